// The server's window: the number of client connections, this computer's
// address, the list of workstations that connected since the start, the
// settings menu and the tray icon. Closing the window hides it in the tray
// (minimises it where there is no tray); only "退出系统" (or SIGTERM) ends
// the program.
#pragma once
#include "Ui.h"
#include "uServerMonitor.h"
#include "uServerWindow.h"
#include <csignal>
#include <filesystem>
#include <string>

class QSystemTrayIcon;
class QMenu;

class TfrmMain : public TForm, public IServerMonitor {
public:
    TfrmMain(TComponent* AOwner, std::filesystem::path home);
    ~TfrmMain() override;

    TLabel* lblVersionInfo;
    TLabel* lblCurrentCount;
    TLabel* Label3;
    TLabel* lblMemory;        // the calls' memory in use, of the limit (every second)
    TLabel* lblFingerprint;   // the certificate's SHA-256 fingerprint, in two lines
    TListView* grdConnectList;
    TMainMenu* mnuMain;
    TMenuItem* miSetDBConnection;
    TMenuItem* miSetRemoteConnection;
    TMenuItem* miShrink;
    TMenuItem* miExit;

    // Called from the connections' threads; carried over to the window's.
    void AddConnection(const std::string& computerName, const std::string& address) override;
    void ChangeConnectionCount(int delta) override;

    // The actions of the menus.
    void acSetDBConnection();
    void acSetRemoteConnction();
    void acShinkToTrayIcon();
    void acRetoreDisplay();
    void acExit();

    void ShowMemoryUse();
    // Shows the fingerprint the clients are asked to trust.
    void ShowFingerprint(const std::string& fingerprint);
    // The work of the two monitor calls, on the window's thread.
    void DoAddConnection(const std::string& computerName, const std::string& address, const std::string& time);
    void DoChangeConnectionCount(int delta);
    int Count() const { return FCount; }
    bool Ending() const { return endMark_; }
    bool HasTrayIcon() const { return tray_ != nullptr; }
    // The tray menu (恢复显示 and 缩为图标 shown as they apply).
    QMenu* TrayMenu() const { return trayMenu_; }
    void UpdateTrayMenu();

private:
    std::filesystem::path home_;
    TConnectionList list_;
    int FCount = 0;
    bool endMark_ = false;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    class QAction* trayRestore_ = nullptr;
    class QAction* trayShrink_ = nullptr;
};
