// The order list (purchase or sales orders of the period) with deletion,
// forced completion and a new order.
#pragma once
#include "TradeBookGrid.h"

class TfrmOrderBil : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderBil(TComponent* AOwner, int buyOrSale);
    int BuyOrSale = 0;   // 0 purchase, 1 sales orders
    std::string BeginDate, EndDate;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnOver = nullptr;
    void Refresh() override;
    // Deletes ('D') or completes ('O') the current order; the procedure's answer.
    int OrderDo(char kind);
    void AddClick();
};

// The text for an answer of the order deletion ('D') or forced completion
// ('O'); empty when there is nothing to tell.
std::string OrderDoText(char kind, int result);

TfrmOrderBil* OpenOrderBil(int buyOrSale);
