// The logged-in operator's password change, and the switch to another
// operator without restarting the program. Passwords are checked and
// stored by the server; the client never sees a stored one.
#pragma once

#include "uDialogParent.h"

#include <string>
#include <vector>

namespace karst::admin::Internal {
// One operator who may log in.
struct TUserLogin {
    std::string EID;
    std::string UserCode;
    std::string FullName;
    bool IsManager = false;
};
} // namespace karst::admin::Internal

class TfrmChangePass : public TfrmDialogParent {
public:
    explicit TfrmChangePass(TComponent* AOwner);
    TEdit* edtOldPassWord = nullptr;
    TEdit* edtNewPassWord = nullptr;
    TEdit* edtReply = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnExit = nullptr;
    void btnOkClick(TObject* Sender);
};

class TfrChangOperator : public TForm {
public:
    explicit TfrChangOperator(TComponent* AOwner);
    TComboBox* cbUser = nullptr;     // Tag: the tries left
    TEdit* edtPassWord = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    std::vector<karst::admin::Internal::TUserLogin> Users;
    void LoadUsers();
    void btnOkClick(TObject* Sender);

private:
    void refused(const std::string& text);
};

void OpenChangePass();
// True when another operator was accepted.
bool OpenChangOperator();
