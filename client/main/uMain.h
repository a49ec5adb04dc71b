// The main window: the MDI frame in which every list, book and bill window
// opens. It runs the login, builds its menu from the account set's function
// tree after each login, loads the session settings, shows the account set,
// operator and period in its status bar, keeps the server connection alive
// with a heartbeat once a minute, polls for new short messages and blinks
// the status bar while some wait, and hands each menu click to the module
// dispatcher with the function name of the clicked row.
#pragma once

#include "Ui.h"
#include "uClientDataSet.h"

#include <functional>
#include <string>
#include <vector>

class TFrmGraphFace;

// One row of the menu procedure.
struct TMenuRow {
    int FunctionNo = 0;
    int ParentNo = 0;
    std::string Caption;
    std::string SonNum;
    std::string OnClick;
};

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* AOwner);
    ~TfrmMain() override;

    TMainMenu* mmMainSystemMenu;
    TMainMenu* mmMainUserMenu;
    TMenuItem* mmSystem;        // "系统"
    TMenuItem* mmTools;         // "工具"
    TMenuItem* mmWindowView;    // "窗口"
    TMenuItem* mniMainCloseMDI;
    TMenuItem* mmHelp;          // "帮助"
    TMenuItem* mniMainHelp;
    TMenuItem* mniMainVersion;
    TMenuItem* mniMainNetTarvik;
    TMenuItem* mmCurrentFunc;   // "常用功能"
    TStatusBar* StatusBar1;
    TTimer* Timer1;             // heartbeat and new-message poll, 60 s
    TTimer* Timer2;             // status-bar blink, 500 ms
    TSClientDataSet cdsExecSQL;
    // The menu rows of the last build.
    std::vector<TMenuRow> MenuRows;
    TFrmGraphFace* Navigator = nullptr;

    bool Shown = false;
    bool LoggingIn = false;
    int NewMessageCount = 0;

    // Runs the login; a cancelled first login ends the program.
    void RunLogin();
    // Rebuilds the menu and the windows that depend on the books' state.
    void ReloadMenu();
    // Reloads the period values and rewrites the status bar.
    void RefreshStatusBar();
    // The session values loaded after each login.
    void LoadSessionSettings();
    // The steps of the window, also reached by tests.
    void FormShow(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void StatusBarClick(int x);
    void MenuItemClick(TObject* Sender);
    int PollNewMessages();

    // Builds the user menu from rows (the procedure's result, in order).
    void BuildMenu(const std::vector<TMenuRow>& rows);

    // What the program does to end itself (tests replace it).
    std::function<void()> OnTerminate;

private:
    bool fillSubMenu(TMenuItem* parent, const std::vector<TMenuRow>& rows, int depth);
    void terminate();
    bool blinkOn_ = false;
};

// Routes the shell's window-free messages at start-up: those that speak as
// the program itself (an information without caption, such as the answer
// of a red reversal or a function not built yet) go to the program's own
// message dialog, every other one to the system message box.
void InstallProgramMessages();

// The program's main window (created second at start-up).
extern TfrmMain* frmMain;

// The product page behind "网上《云杉》".
inline constexpr const char* ProductWebPage = "https://www.yunshan-soft.example/";
// The main window's caption once it has been shown.
inline constexpr const char* MainWindowCaption = "云杉标准版V2.0正式版";
