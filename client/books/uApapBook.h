// The receivable (kind '1') and payable (kind '0') book: per trading unit
// its opening, raises, lowers and closing balance in the period, with the
// credit limit and what exceeds it; a row opens the unit's detail.
#pragma once
#include "TradeBookGrid.h"

class TfrmApapBOOK : public karst::books::TfrmTradeGrid {
public:
    TfrmApapBOOK(TComponent* AOwner, char kind);
    char Kind = '1';
    std::string BeginDate, EndDate;
    void Refresh() override;
    void GridDblClick();
};

TfrmApapBOOK* OpenApapBook(char kind);
