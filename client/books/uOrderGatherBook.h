// The order summary: purchase or sales orders of the period totalled per
// goods, unit or employee, in three groups: ordered, executed and
// outstanding.
#pragma once
#include "TradeBookGrid.h"

class TfrmOrderGatherBook : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderGatherBook(TComponent* AOwner, int buyOrSale);
    int BuyOrSale = 0;
    char Mode = 'G';   // 'G' goods, 'U' unit, 'E' employee
    std::string BeginDate, EndDate;
    void Refresh() override;
};

// The order lines in the same groups, one row per line.
class TfrmOrderDetailBook : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderDetailBook(TComponent* AOwner, int buyOrSale);
    int BuyOrSale = 0;
    std::string BeginDate, EndDate;
    void Refresh() override;
};

TfrmOrderGatherBook* OpenOrderGatherBook(int buyOrSale);
TfrmOrderDetailBook* OpenOrderDetailBook(int buyOrSale);
