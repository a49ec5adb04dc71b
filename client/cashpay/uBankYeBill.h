// The balance reconciliation statement of one bank account, with a label
// that says whether the adjusted balances agree.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmBankYeBill : public TfrmMDIParent {
public:
    explicit TfrmBankYeBill(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TLabel* lblResult = nullptr;
    TKarstTButton *btnCondition = nullptr, *btnHelp = nullptr, *btnPrint = nullptr, *btnClose = nullptr;
    void DeclareColumns();
    void LoadData();
};

TfrmBankYeBill* OpenBankYeBill();
