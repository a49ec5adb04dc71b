// The login wizard: connect to the application server (by address, host
// name or registry alias), pick an account set of the server's catalog
// (it must carry the data version "ST"), choose the book-keeping date, and
// log in as an operator whose password the server checks (three tries).
// It runs at program start and whenever the operator opens another
// account set; a cancelled later login leaves the running session as it was.
#pragma once

#include "Ui.h"

#include <string>
#include <vector>

class TVibGrids;

// One operator of the login list.
struct TUserLogin {
    std::string EID;
    std::string UserCode;
    std::string Unused;
    std::string FullName;
    bool IsManager = false;
};

class TfmLogin : public TForm {
public:
    explicit TfmLogin(TComponent* AOwner);
    ~TfmLogin() override;

    // Pages, chosen by the Next button's tag: 3 server, 2 account set,
    // 1 date, 0 operator and password.
    TPanel* pnlServer;
    TPanel* pnlAccount;
    TPanel* pnlDate;
    TPanel* pnlPassword;
    TButton* btnNext;
    TButton* btnCancel;
    TButton* btnHelp;
    TLabel* lblErrMsg;

    TEdit* ServerName_Edit;
    TCheckBox* cbRemote;          // "远程服务器": hidden, nothing shows it
    TPanel* pnlRemote;
    TEdit* Edit1;                 // the server's alias at the registry
    TEdit* EpassWord;             // the registration password

    TVibGrids* MainGrid;
    TMemo* memHowTo;              // how to create an account set
    TMemo* memChoose;             // the server was reached; choose a set
    TButton* btnCreate;
    TButton* btnDelete;
    TButton* btnRename;

    TDateTimePicker* DateTimePicker1;

    TComboBox* cbUser;
    TEdit* PSW_Edit;

    std::vector<TUserLogin> Users;
    int TriesLeft = 103;

    // The steps.
    bool ConnectServer(const std::string& address);
    void ListAccountSets();
    bool OpenAccountSet(const std::string& dbName);
    void LoadOperators();
    bool CheckOperator();

    void btnNextClick(TObject* Sender);
    void btnCreateClick(TObject* Sender);
    void btnDeleteClick(TObject* Sender);
    void btnRenameClick(TObject* Sender);
    void cbRemoteClick(TObject* Sender);

    // The page shown (the Next button's tag).
    int Page() const { return btnNext->Tag; }
    // True when ConnectServer opened a new connection.
    bool Reconnected = false;
    // The account set in which the server last accepted an operator's
    // password during this wizard (it holds his login there since).
    std::string AcceptedDb;

private:
    // Runs one step of the Next button. The server closes a connection on
    // which nobody has logged in yet when it idles, so an operator who waits
    // on a page finds it gone at the next step: then the connection is opened
    // again to the same server, set up as the wizard left it (workstation,
    // database) and the step runs once more. A second failure, or a server
    // that cannot be reached again, is raised as the first.
    void runStep(void (TfmLogin::*step)());
    // Opens the connection again and sets it up; false when that fails.
    bool reopenConnection();
    void showPage(int tag);
    void serverStep();
    void accountStep();
    void dateStep();
    void finishStep();
    std::string pendingZtName_;
    // The database the wizard's connection is on ("master" on the catalog
    // page, the chosen set after it).
    std::string wizardDb_ = "master";
};

// Runs the whole wizard; True when an operator logged in.
bool RunLoginWizard();
// The session cannot go on: the error box says why (the server's refusal
// of it, or, when empty, that the server has gone), and the session ends —
// nothing more is done in its operator's name. The caller ends the program.
void EndSessionWithError(const std::string& refusal);
// The wizard's message for a connection that could not be made: the address
// and port tried, and whether they refused (`why` is the transport's text).
std::string ConnectFailedText(const std::string& address, int port, const std::string& why);
// True when the server accepts the password of the operator.
bool CheckOperatorPassword(const std::string& operatorId, const std::string& password);

// The registry host the remote-server option proposes when Config.Ini names
// none.
inline constexpr const char* DefaultRegistryHost = "registry.yunshan-soft.example";
