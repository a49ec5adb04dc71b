// The consignment bill window: goods received on consignment (受托收货单 41,
// 受托退货单 42, 受托结算单 43, 受托调价单 44) and sent on consignment
// (委托发货单 51, 委托退货单 52, 委托结算单 53, 委托调价单 54). The settlement
// bills carry a payment (or receipt) account and amount.
#pragma once

#include "uBillParent.h"

class TfrmBilCommission : public TfrmBillParent {
public:
    TfrmBilCommission(TComponent* AOwner, int ABilType, int ABilId);

    bool IsSettlement() const { return BilType == 43 || BilType == 53; }

    void SetupForBillType() override;
    void GatherRows() override;
    bool PostCurrentBill() override;
    void GridAfterEdit(int col, int row) override;
    // A double click on a line's price, while the bill is not posted, offers
    // the goods' stored prices.
    void GridDblClick() override;
};

TfrmBilCommission* OpenBilCommission(int billType, int bilId);
bool AutoPostBilCommission(int billType, int bilId);

// Registers the consignment and production openers.
void RegisterAssemblyOpeners();
