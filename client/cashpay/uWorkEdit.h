// The dialog of a work class (kind 'C') or work order (kind 'O'): added
// (mode 'A', the dialog stays open for the next one) or changed (mode 'R').
// After each save every open TfrmWorkList is loaded again.
#pragma once
#include "uDialogParent.h"

#include <string>

class TSLabelBtnEdit;
class TSLabelComboBox;
class TSBitbtn;

class TfrmWorkEdit : public TfrmDialogParent {
public:
    TfrmWorkEdit(TComponent* AOwner, char kind);

    TKarstkPanel* PanelClass = nullptr;
    TKarstkPanel* PanelOrder = nullptr;
    TSLabelBtnEdit* edtCPerson = nullptr;
    TSLabelBtnEdit* edtCName = nullptr;
    TSLabelBtnEdit* edtCMemo = nullptr;
    TSLabelBtnEdit* btnOPersonCode = nullptr;
    TSLabelBtnEdit* btnOName = nullptr;
    TSLabelBtnEdit* btnOPrice = nullptr;
    TSLabelComboBox* boxCName = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    char EditKind = 'C';
    char Mode = 'A';
    std::string RecordId;

    void Init(char mode, const std::string& id);
    void btnOkClick();

private:
    bool checkFields();
    void clearFields();
};

bool OpenWorkEdit(char kind, char mode, const std::string& id);
