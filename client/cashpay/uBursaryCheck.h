// The cashier's journal of one cash or bank account against the ledger,
// day by day, with both running balances and their difference.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmBursaryCheck : public TfrmMDIParent {
public:
    explicit TfrmBursaryCheck(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TCheckBox* chkVoucher = nullptr;
    TKarstTButton *btnCondition = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    double CashierOpening = 0, LedgerOpening = 0;
    void DeclareColumns();
    // Puts 包含未记账凭证 on the tool bar right of its buttons (the bar lays
    // out only its buttons, so the box would otherwise cover the first one).
    void PlaceVoucherBox();
    void LoadData();
    void ComputeBalances();
};

TfrmBursaryCheck* OpenBursaryCheck();
