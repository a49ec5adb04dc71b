// One trading unit's receivable or payable movements in the period, with
// the running balance from its opening and the month and year total lines.
#pragma once
#include "TradeBookGrid.h"

class TParamsList;

struct TArapRow {
    int Period = 0;
    std::string Date, Number, BilName, Summary;
    double Debit = 0, Credit = 0;
    int BilId = 0;
    std::string UFullName, Red, RedOld;
};
// A line of the detail: a movement (Kind 0) with the balance after it, or
// at the close of a period its 本月合计 (1) and 本年累计 (2) lines, the
// year's totals counting `yearDebit`/`yearCredit` from before the first
// row. Without movements the one period closes with zero totals.
struct TArapLine {
    int Kind = 0;
    TArapRow Row;
    double Balance = 0;
};
std::vector<TArapLine> ArapDetailLines(bool receivable, double opening, double yearDebit, double yearCredit,
                                       const std::vector<TArapRow>& rows);

class TfrmArapDetail : public karst::books::TfrmTradeGrid {
public:
    // `kind` '1' receivables, '0' payables.
    TfrmArapDetail(TComponent* AOwner, char kind);
    char Kind = '1';
    bool Receivable = true;
    std::string Uid, BeginDate, EndDate;
    // The opening balance as the book showed it.
    std::string OpeningText;
    double Opening = 0;
    std::vector<TArapLine> Shown;
    TKarstTButton* btnOpenBill = nullptr;
    TKarstTButton* btnHelp = nullptr;
    void DeclareColumns();
    // The opening line, the movements with the running balance, and the
    // month and year lines.
    void Fill();
    // 调单 and the double click: the bill of the current row; the opening
    // and total lines have none.
    bool OpenBillClick();
    // The balance after the last row (the opening when there is none).
    double Closing() const;
};

// The detail of unit `uid` over the period of the conditions `terms` (the
// book's or the list's), from the opening balance text the book showed.
TfrmArapDetail* OpenArapDetail(const std::string& uid, const std::string& openingText, const TParamsList* terms,
                               char kind, bool canPrint);
