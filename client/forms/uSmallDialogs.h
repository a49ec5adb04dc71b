// The two small dialogs every part of the client uses: a choice among a
// few options shown as radio buttons, and the input of one value.
#pragma once
#include "KarstTypes.h"
#include "uDialogParent.h"

#include <string>
#include <vector>

#include "KarstLabelCtrls.h"

// OK (确定, the default button) and Cancel (取消) on a dialog's bottom
// panel; PlaceOkCancel right-aligns them once the dialog has its size.
void AddOkCancel(TfrmDialogParent* f, TSBitbtn*& ok, TSBitbtn*& cancel);
void PlaceOkCancel(TfrmDialogParent* f, TSBitbtn* ok, TSBitbtn* cancel);

class TfrmMultiRadioBox : public TfrmDialogParent {
public:
    TfrmMultiRadioBox(TComponent* AOwner, const std::string& title, const std::vector<std::string>& options,
                      int defaultOption);
    TImage* imgTitle = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    std::vector<TRadioButton*> Radios;
    // The Tag of the radio button clicked last; 0 before any.
    int Chosen = 0;
};

class TfrmInputBox : public TfrmDialogParent {
public:
    TfrmInputBox(TComponent* AOwner, const std::string& title, const std::string& label, const std::string& value,
                 TDataType dataType);
    TSEdit* edtInput = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // The checks of the OK button: false (after telling the operator)
    // when the text cannot be taken.
    bool CheckInput();

private:
    TDataType dataType_;
};

// What is typed into the edit replaces the value shown, as in every amount
// field: its text is selected now and whenever the edit takes the focus.
void SelectTextOnEntry(TEdit* edit);
// The same for an edit with a button (its inner edit's entry is the
// control's own, which it reports as the control's OnEnter).
void SelectTextOnEntry(TSBtnEdit* edit);

// The 1-based number of the option chosen with OK; -1 when cancelled; 0
// when OK is pressed while no option was ever chosen.
int ChooseOneOf(const std::string& title, const std::vector<std::string>& options, int defaultOption);
// True on OK, with `value` holding the edited text; Cancel leaves `value`.
bool InputOneValue(const std::string& title, const std::string& label, std::string& value, TDataType dataType);
