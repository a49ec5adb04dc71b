// Creating and deleting an account set: the two small dialogs the login
// wizard opens from its account-set page. The server does the work; the
// dialogs check the name first and turn the server's codes into messages.
#pragma once

#include "Ui.h"

#include <string>

class TfrmCreateAccount : public TForm {
public:
    explicit TfrmCreateAccount(TComponent* AOwner);
    TLabel* Label1 = nullptr;
    TEdit* edtName = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnHelp = nullptr;
    void btnOkClick(TObject* Sender);
};

class TfrmDelZt : public TForm {
public:
    explicit TfrmDelZt(TComponent* AOwner);
    TLabel* lblTip = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* UserName_Edit = nullptr;
    TEdit* Pass_Edit = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    std::string ZtName;
    std::string ZtId;
    void btnOkClick(TObject* Sender);
};

// True when the dialog closed with OK (after a successful creation).
bool OpenCreateAccount();
// Asks the logged-in operator (of the system group) for his password and
// deletes the account set.
void OpenDelZt(const std::string& ztName, const std::string& ztId);
