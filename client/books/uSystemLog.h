// The system log: who did what on which computer over a date range, with
// clearing the range and exporting the shown entries to a text file.
#pragma once
#include "TradeBookGrid.h"

class TfrmSystemLog : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmSystemLog(TComponent* AOwner);
    std::string BeginDate, EndDate;
    TKarstTButton* btnExport = nullptr;
    TKarstTButton* btnClear = nullptr;
    void Refresh() override;
    void ReadConditions() override;
    // Asks first; true when the range was cleared.
    bool ClearClick();
    void ExportClick();
    // The export's bytes: "系统日志", then every grid row from the title row
    // on, cells joined by ",", in GBK with CR LF line ends.
    std::string ExportText() const;
};

TfrmSystemLog* OpenSystemLog();
