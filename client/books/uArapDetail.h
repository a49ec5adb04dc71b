// One trading unit's receivable or payable movements in the period, with
// the running balance from its opening.
#pragma once
#include "TradeBookGrid.h"

class TfrmArapDetail : public karst::books::TfrmTradeGrid {
public:
    TfrmArapDetail(TComponent* AOwner, bool receivable, const std::string& uid, const std::string& name);
    bool Receivable = true;
    std::string Uid, BeginDate, EndDate;
    double Opening = 0;
    void Refresh() override;
    // The balance after the last row (the opening when there is none).
    double Closing() const;
};

TfrmArapDetail* OpenArapDetail(bool receivable, const std::string& uid, const std::string& name,
                               const std::string& beginDate, const std::string& endDate);
