// The cashier close (出纳轧账): no journal entry on or before the close date
// can be added, changed or deleted afterwards.
#pragma once
#include "uDialogParent.h"

class TfrmCloseAccount : public TfrmDialogParent {
public:
    explicit TfrmCloseAccount(TComponent* AOwner);
    TLabel* lblLast = nullptr;
    TDateTimePicker* dtpDate = nullptr;
    TSBitbtn *btnClose = nullptr, *btnCancel = nullptr;
    // The checks, the question and the write; true when closed.
    bool CloseBooks();
};

bool OpenCloseAccount();
