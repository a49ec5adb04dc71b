// Enabling the cashier books (出纳启用) and the cashier close (出纳轧账 is in
// uCloseAccount).
#pragma once
#include "uDialogParent.h"

class TfrmStartCN : public TfrmDialogParent {
public:
    explicit TfrmStartCN(TComponent* AOwner);
    TLabel* lblNote = nullptr;
    TSBitbtn *btnStart = nullptr, *btnClose = nullptr;
    void StartBooks();
};

bool OpenStartCN();
