// The database-connection dialog, the list of account sets on this server
// that its "..." button opens, and the remote-registration dialog.
#pragma once
#include "Ui.h"
#include "uServerConfig.h"
#include <filesystem>
#include <functional>
#include <string>

class TfrmDBConnection : public TForm {
public:
    TfrmDBConnection(TComponent* AOwner, std::filesystem::path home);

    TEdit* edtServer;
    TButton* btnBrowse;
    TGroupBox* grpUse;
    TRadioButton* rbWindows;
    TRadioButton* rbSqlServer;
    TEdit* edtLogin;
    TEdit* edtPassword;
    TButton* btnOk;
    TButton* btnCancel;

private:
    void load();
    void useWindows(bool windows, bool focusLogin);
    void save();
    std::filesystem::path home_;
};

// Shows the dialog modally; its modal result.
int ShowDBConnectionDialog(TComponent* owner, const std::filesystem::path& home);

// "选择服务器": the account sets of this server; "确定" answers the chosen one.
class TfrmServerList : public TForm {
public:
    TfrmServerList(TComponent* AOwner, const std::filesystem::path& home);
    TListBox* lstServers;
    TButton* btnOk;
    TButton* btnCancel;
    std::string Selected;
};

// The names the list offers: not empty, without "(LOCAL)" in any case, each once.
std::vector<std::string> ServerListNames(const std::vector<std::string>& names);
// The chosen name, or empty.
std::string SelectSqlServer(TComponent* owner, const std::filesystem::path& home);

class TfrmRemoteConnection : public TForm {
public:
    using TRegisterFn = std::function<void(const std::string& host, const std::string& alias,
                                           const std::string& password, std::string& result)>;
    TfrmRemoteConnection(TComponent* AOwner, std::filesystem::path home);

    TCheckBox* chkUseRemote;
    TGroupBox* grpRemote;
    TEdit* edtAddress;
    TEdit* edtAlias;
    TEdit* edtPassword;
    TCheckBox* chkAutoConnect;
    TButton* btnRegister;
    bool Registered = false;
    // The registration exchange (the registry client by default; tests
    // put a fake in).
    TRegisterFn Register;

    void RegisterServer(int mode);

private:
    void load();
    std::filesystem::path home_;
};
