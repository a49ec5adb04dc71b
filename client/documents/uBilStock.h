// The order window (进货订单 1, 销售订单 11) and the stock bill window (同价调拨单
// 21, 变价调拨单 22, 获赠单 24, 赠送单 25, 报溢单 27, 报损单 28, 调价单 29). An
// order is saved, never posted; a stock bill is posted at cost, without
// payment, discount or tax.
#pragma once

#include "uBillParent.h"

class TfrmbilOrder : public TfrmBillParent {
public:
    TfrmbilOrder(TComponent* AOwner, int ABilType, int ABilId);

    TSLabelEmptyDate* edtGatheringDate = nullptr;
    TMenuItem* Nlargess = nullptr;

    bool GatherTitle() override;
    void ClearForNewBill() override;
    bool ShowBillTitle() override;
    bool PostCurrentBill() override;
    void GridDblClick() override;
    // A typed quantity, price or discount renews the totals under the grid.
    void GridAfterEdit(int col, int row) override;
};

class TfrmBilStock : public TfrmBillParent {
public:
    TfrmBilStock(TComponent* AOwner, int ABilType, int ABilId);

    bool GatherTitle() override;
    void GatherRows() override;
    bool PostCurrentBill() override;
    void GridAfterEdit(int col, int row) override;
};

TfrmbilOrder* OpenBilOrder(int billType, int bilId);
TfrmBilStock* OpenBilStock(int billType, int bilId);
bool AutoPostBilStock(int billType, int bilId);
