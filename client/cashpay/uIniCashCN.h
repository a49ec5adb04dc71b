// The opening balance of every cash account, editable while the cashier
// books are set up.
#pragma once
#include "uDialogParent.h"

class TVibGrid;
class TSClientDataSet;

class TfrmIniCashCN : public TfrmDialogParent {
public:
    explicit TfrmIniCashCN(TComponent* AOwner);
    ~TfrmIniCashCN() override;
    bool Started = false;
    TLabel* lblStarted = nullptr;
    TVibGrid* GrdMain = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    TSClientDataSet* Data = nullptr;
    // Stores every row; true when the dialog may close.
    bool SaveAll();
    // Opens on the first account's figure, ready for typing.
    void FormShow(TObject* Sender) override;
};

bool OpenIniCashCN();
