// The condition box of the fixed-asset reports: an accounting period and a
// department.
#pragma once
#include "uDialogParent.h"

#include "KarstLabelCtrls.h"

class TParamsList;

class TfrmCapitalConbox : public TfrmDialogParent {
public:
    TfrmCapitalConbox(TComponent* AOwner, TParamsList* list);

    TParamsList* Conditions = nullptr;
    TSLabelBtnEdit* edtDid = nullptr;
    TSLabelComboBox* cobPeriod = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    // Writes the box into the conditions (department 10, period 14).
    void Accept();
};

// The box over `list`; true (and the list changed) when confirmed.
bool ShowCapitalCondition(TParamsList* list);
