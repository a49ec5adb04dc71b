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
    // List of every unit (1), or one level of the unit tree under ParentId (0).
    int IsList = 1;
    std::string ParentId = "00000";
    TKarstTButton* btnReturn = nullptr;
    void Refresh() override;
    // A class row walks down one level, a unit row opens its detail.
    void GridDblClick();
    void GoUp();
};

TfrmApapBOOK* OpenApapBook(char kind);
