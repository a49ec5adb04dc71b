// The start period of the cashier books, shown over the cash and bank
// accounts with their ledger balances.
#pragma once
#include "uDialogParent.h"

class TVibGrid;
class TSClientDataSet;

class TfrmSetStartCN : public TfrmDialogParent {
public:
    explicit TfrmSetStartCN(TComponent* AOwner);
    ~TfrmSetStartCN() override;
    bool Enabled0 = false;   // the books are started
    int OpenPeriod = 1;
    TVibGrid* GrdMain = nullptr;
    TComboBox* cbPeriod = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    TSClientDataSet* Data = nullptr;
    void PeriodChanged();
    // The ledger balances at the start of the period chosen in the list.
    void LoadBalances();
};

bool OpenSetStartCN();
