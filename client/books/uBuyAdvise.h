// Purchase advice: per goods its sales, daily sales, safety stock, stock,
// open purchase orders and the quantity advised, at the last purchase
// price, for the goods' default supplier.
#pragma once
#include "TradeBookGrid.h"

class TfrmBuyAdvise : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmBuyAdvise(TComponent* AOwner);
    std::string BeginDate, EndDate, GoodsId, SupplierId;
    void Refresh() override;
};

TfrmBuyAdvise* OpenBuyAdvise();
