// The fixed-asset increase/decrease way dialog (固定资产增减方式): a way's
// name, whether it increases or decreases assets, and for an increase the
// account it is booked against. The base tree list stores what it returns.
#pragma once
#include "uDialogParent.h"

#include <string>

class TSLabelBtnEdit;
class TSRadioGroup;
class TSBitbtn;

class TfrmGDAddDec : public TfrmDialogParent {
public:
    explicit TfrmGDAddDec(TComponent* AOwner);

    TSLabelBtnEdit* edtFullName = nullptr;
    TSRadioGroup* SRadioGroup1 = nullptr;
    TSLabelBtnEdit* edtBtype = nullptr;
    TSBitbtn* BtnOk = nullptr;
    TSBitbtn* BtnCanCle = nullptr;

    void BtnOkClick(TObject* Sender);
    void BtnCanCleClick(TObject* Sender);
    void SRadioGroup1Click(TObject* Sender);
};

// Shows the way; true after 确定, with the name (untrimmed), the account id
// and the way (0 increase, 1 decrease) written back. False leaves them.
bool OpenGDAddDec(std::string& name, const std::string& accountName, std::string& accountId, int& way);
