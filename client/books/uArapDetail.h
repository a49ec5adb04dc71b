// One trading unit's receivable or payable movements in the period, with
// the running balance from its opening.
#pragma once
#include "TradeBookGrid.h"

struct TArapRow {
    int Period = 0;
    std::string Date, Number, BilName, Summary;
    double Debit = 0, Credit = 0;
    int BilId = 0;
};
// A line of the detail: a movement (Kind 0) with the balance after it, or
// after the last movement of a period its 本月合计 (1) and 本年累计 (2)
// lines, the year's totals counting `yearDebit`/`yearCredit` from before
// the first row.
struct TArapLine {
    int Kind = 0;
    TArapRow Row;
    double Balance = 0;
};
std::vector<TArapLine> ArapDetailLines(bool receivable, double opening, double yearDebit, double yearCredit,
                                       const std::vector<TArapRow>& rows);

class TfrmArapDetail : public karst::books::TfrmTradeGrid {
public:
    TfrmArapDetail(TComponent* AOwner, bool receivable, const std::string& uid, const std::string& name);
    bool Receivable = true;
    std::string Uid, BeginDate, EndDate;
    double Opening = 0;
    std::vector<TArapLine> Shown;
    void Refresh() override;
    // 调单 and the double click: the bill of the current row; the opening
    // and total lines have none.
    bool OpenBillClick();
    // The balance after the last row (the opening when there is none).
    double Closing() const;
};

TfrmArapDetail* OpenArapDetail(bool receivable, const std::string& uid, const std::string& name,
                               const std::string& beginDate, const std::string& endDate);
