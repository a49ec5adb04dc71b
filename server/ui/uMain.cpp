// The server's window and the windowed run of the program.
#include "uMain.h"
#include "platform/core/DateTime.h"
#include "platform/core/Host.h"
#include "platform/core/MemoryBudget.h"
#include "uDBConnection.h"
#include "uServerApp.h"
#include "uServerConfig.h"
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <atomic>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <thread>

namespace {

// Builds the server's window and runs the program around it. RunServerWindow takes the lock,
// prepares the server, creates the window, starts the server and then stays in the event loop
// until acExit or a stop signal ends it. Connection threads reach the window through AddConnection
// and ChangeConnectionCount, which queue the work so that the list and the labels change on the
// window's own thread. Two members steer closing: endMark_ tells a real exit from a mere hide, and
// a null tray_ means minimising instead of hiding.
TLabel* label(TForm* f, const std::string& name, const std::string& text, int l, int t, int w = 100)
{
    auto* lb = new TLabel(f);
    lb->Name = name;
    lb->Caption = text;
    lb->SetBounds(l, t, w, 17);
    return lb;
}

// An empty shortCut sets none, and a null action leaves OnClick unset, as the "-" separators need.
// The action is copied into the handler, so it outlives this call.
TMenuItem* item(TComponent* owner, TMenuItem* parent, const std::string& caption, const std::string& shortCut,
                std::function<void()> action)
{
    auto* mi = new TMenuItem(owner);
    mi->Caption = caption;
    if (!shortCut.empty())
        mi->ShortCut = TextToShortCut(shortCut);
    if (action)
        mi->OnClick = [action](TObject*) { action(); };
    parent->Add(mi);
    return mi;
}

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

} // namespace

// The tray part comes before the visibility of miSetRemoteConnection is set, because that depends
// on whether tray_ was created. trayMenu_ is built in either case, so TrayMenu() and
// UpdateTrayMenu() work without a tray too.
TfrmMain::TfrmMain(TComponent* AOwner, std::filesystem::path home) : TForm(AOwner), home_(std::move(home))
{
    Name = "frmMain";
    Caption = ServerTitle;
    BorderStyle = bsSingle;
    Position = poDesktopCenter;
    SetBounds(0, 0, 380, 490);

    label(this, "lblTitle", "云杉标准版服务器", 16, 12, 200);
    label(this, "lblVersion", "版本信息:", 16, 36);
    lblVersionInfo = label(this, "lblVersionInfo", ServerVersionText, 120, 36);
    label(this, "lblCount", "当前连接数：", 16, 58);
    lblCurrentCount = label(this, "lblCurrentCount", "0", 120, 58);
    label(this, "lblAddress", "本机IP地址:", 16, 80);
    Label3 = label(this, "Label3", "", 120, 80, 200);
    label(this, "lblMemoryTitle", "调用占用内存:", 16, 102);
    lblMemory = label(this, "lblMemory", "", 120, 102, 240);
    label(this, "lblFingerprintTitle", "证书指纹(SHA-256):", 16, 124, 200);
    lblFingerprint = label(this, "lblFingerprint", "", 16, 142, 348);
    // label() gives a height of 17, one line; the fingerprint is shown in two, hence 34.
    lblFingerprint->SetBounds(16, 142, 348, 34);
    label(this, "lblList", "当前连接列表", 16, 180);
    grdConnectList = new TListView(this);
    grdConnectList->Name = "grdConnectList";
    grdConnectList->SetBounds(16, 200, 348, 250);
    grdConnectList->AddColumn("机器名", 76);
    grdConnectList->AddColumn("IP地址", 138);
    grdConnectList->AddColumn("登录时间", 129);
    grdConnectList->ApplyColumns();

    mnuMain = new TMainMenu(this);
    auto* settings = new TMenuItem(this);
    settings->Caption = "设置(&S)";
    mnuMain->Items->Add(settings);
    miSetDBConnection = item(this, settings, "设置数据库连接参数(&D)...", "Ctrl+D", [this] { acSetDBConnection(); });
    miSetRemoteConnection = item(this, settings, "设置远程连接参数(&R)...", "Ctrl+R", [this] { acSetRemoteConnction(); });
    item(this, settings, "-", "", nullptr);
    miShrink = item(this, settings, "缩为图标(&K)", "Ctrl+K", [this] { acShinkToTrayIcon(); });
    item(this, settings, "-", "", nullptr);
    miExit = item(this, settings, "退出系统(&X)", "Alt+F4", [this] { acExit(); });
    Menu = mnuMain;

    Label3->Caption = karst::LocalIPAddress();
    // Fills the label at once, since the timer's first tick comes a second later. The timer's Qt
    // parent is the window's widget, so it goes away with it.
    ShowMemoryUse();
    auto* memoryTimer = new QTimer(Widget());
    QObject::connect(memoryTimer, &QTimer::timeout, [this] { ShowMemoryUse(); });
    memoryTimer->start(1000);

    // The tray icon and its menu, where a tray exists.
    trayMenu_ = new QMenu(Widget());
    trayRestore_ = trayMenu_->addAction(q("恢复显示(&P)"), [this] { acRetoreDisplay(); });
    trayShrink_ = trayMenu_->addAction(q("缩为图标(&K)"), [this] { acShinkToTrayIcon(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(q("设置数据库连接参数(&D)..."), [this] { acSetDBConnection(); });
    trayMenu_->addAction(q("设置远程连接参数(&R)..."), [this] { acSetRemoteConnction(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(q("退出系统(&X)"), [this] { acExit(); });
    // The window can also be hidden or restored by its own menu, its close button or a double
    // click, so the two entries are set afresh each time the menu opens.
    QObject::connect(trayMenu_, &QMenu::aboutToShow, [this] { UpdateTrayMenu(); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(Widget());
        tray_->setIcon(QApplication::windowIcon().isNull()
                           ? Widget()->style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon());
        tray_->setContextMenu(trayMenu_);
        tray_->setToolTip(q(lblVersionInfo->Caption()));
        QObject::connect(tray_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick) {
                if (GetVisible())
                    acShinkToTrayIcon();
                else
                    acRetoreDisplay();
            }
        });
        tray_->show();
    }
    // In the tray menu only; without a tray that menu cannot be opened, and
    // the alias could never be registered: the window's menu shows it then.
    miSetRemoteConnection->Visible = tray_ == nullptr;

    // Closing hides the window; only 退出系统 ends the program.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        // Refusing the close keeps the form alive while the server goes on working. endMark_ is
        // never reset, so after acExit each later close passes too.
        if (!endMark_) {
            canClose = false;
            acShinkToTrayIcon();
        }
    };
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::UpdateTrayMenu()
{
    const bool visible = GetVisible();
    trayRestore_->setVisible(!visible);
    trayShrink_->setVisible(visible);
}

// The time is taken here, on the caller's thread, so that the list shows when the client connected
// and not when the window got round to it. The strings are captured by value because the caller's
// may be gone when the queued call runs. In the format, nn is the minutes, as mm is the month.
void TfrmMain::AddConnection(const std::string& computerName, const std::string& address)
{
    const std::string now = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
    QMetaObject::invokeMethod(
        Widget(), [this, computerName, address, now] { DoAddConnection(computerName, address, now); },
        Qt::QueuedConnection);
}

// Sends the change and not a total: the window's thread applies the queued steps one after
// another, so two connections changing the count together cannot overwrite each other.
void TfrmMain::ChangeConnectionCount(int delta)
{
    QMetaObject::invokeMethod(Widget(), [this, delta] { DoChangeConnectionCount(delta); }, Qt::QueuedConnection);
}

// Relies on list_ and the grid having the same rows in the same order. With 3 rows shown, an
// answer of 3 appends a row and makes FCount 4, while an answer of 1 only renews the time in the
// second row.
void TfrmMain::DoAddConnection(const std::string& computerName, const std::string& address, const std::string& time)
{
    const int row = list_.Add(computerName, address, time);
    if (row >= grdConnectList->ItemCount()) {
        FCount = row + 1;
        TListItem* it = grdConnectList->AddItem(computerName);
        it->SubItems->Add(address);
        it->SubItems->Add(time);
    } else {
        TListItem* it = grdConnectList->Item(row);
        // Sub-item 0 is the address and 1 the time; the machine name is the item itself.
        it->SubItems->Put(1, time);
    }
}

// The label's caption is the counter: "3" with a delta of -1 becomes "2". A caption that is not a
// number counts as 0, so nothing but a plain number should be written there.
void TfrmMain::DoChangeConnectionCount(int delta)
{
    int n = 0;
    try {
        n = std::stoi(lblCurrentCount->Caption());
    } catch (...) {
    }
    lblCurrentCount->Caption = std::to_string(n + delta);
}

void TfrmMain::acSetDBConnection() { ShowDBConnectionDialog(this, home_); }

void TfrmMain::acSetRemoteConnction()
{
    TfrmRemoteConnection f(this, home_);
    f.ShowModal();
}

void TfrmMain::acShinkToTrayIcon()
{
    // Without a tray icon to bring it back from, a hidden window could be
    // reached no more (nor the settings, nor 退出系统) while the server
    // runs on: it goes to the task bar instead.
    if (tray_)
        FrameWidget()->hide();
    else
        WindowState = wsMinimized;
}

// Undoes both forms of acShinkToTrayIcon: Show for a hidden window, wsNormal for a minimised one.
void TfrmMain::acRetoreDisplay()
{
    Show();
    if (WindowState() == wsMinimized)
        WindowState = wsNormal;
    BringToFront();
}

void TfrmMain::acExit()
{
    // Must be set before Close, or OnCloseQuery would refuse and only hide the window.
    endMark_ = true;
    Close();
}

void TfrmMain::ShowMemoryUse()
{
    const auto& budget = karst::TMemoryBudget::Instance();
    // Adding half a megabyte before the shift rounds to the nearest: 1.5 MB shows as "2 MB",
    // 500,000 bytes as "0 MB".
    const auto mb = [](std::size_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; };
    const std::size_t limit = budget.Limit();
    lblMemory->Caption = mb(budget.Used()) + " / " + (limit ? mb(limit) : std::string("不限"));
}

void TfrmMain::ShowFingerprint(const std::string& fingerprint)
{
    // 32 pairs: 16 on each line, so that it fits the window and reads aloud.
    const std::size_t half = fingerprint.size() > 48 ? 48 : fingerprint.size();
    // 32 pairs with separators are 95 characters: the first line takes 47, the separator at index
    // 47 is dropped, and the second line takes the other 47. A text of up to 48 characters stays
    // whole on one line.
    lblFingerprint->Caption =
        half < fingerprint.size() ? fingerprint.substr(0, half - 1) + "\n" + fingerprint.substr(half) : fingerprint;
}

// Returns 1 when the lock is not obtained, 2 when Prepare or Start throws, otherwise the event
// loop's result. The caller must have blocked stopSignals in all threads, and the set must contain
// SIGTERM, because the shutdown below uses it to wake the waiting thread.
int RunServerWindow(int argc, char** argv, const std::filesystem::path& home, const std::string& address, int port,
                    sigset_t& stopSignals)
{
    TApplication app(argc, argv);
    app.Title = ServerTitle;
    // Otherwise closing a settings dialog while the main window is hidden in the tray could end
    // the event loop, and with it the server.
    QApplication::setQuitOnLastWindowClosed(false);
    // Errors on the window's thread are logged, never shown as boxes.
    auto log = OpenServerLog(home, false);
    app.OnException = [log](TObject*, const std::exception& e) { log->error("{}", e.what()); };

    THubrexServer server(home, nullptr, log);
    if (!server.Lock()) {
        MessageBox(AlreadyRunningText(), ServerTitle, MB_OK | MB_ICONWARNING);
        return 1;
    }
    try {
        server.Prepare();
    } catch (const std::exception& e) {
        MessageBox(e.what(), ServerTitle, MB_OK | MB_ICONERROR);
        return 2;
    }
    auto* form = app.CreateForm<TfrmMain>(home);
    // Set before Start, so that the first connection already finds the window to report to.
    server.Context().monitor = form;
    try {
        server.Start(address, port);
    } catch (const std::exception& e) {
        MessageBox(e.what(), ServerTitle, MB_OK | MB_ICONERROR);
        return 2;
    }
    form->ShowFingerprint(server.Fingerprint());

    // A stop signal ends the program as 退出系统 does.
    std::atomic<bool> leaving{false};
    // sigwait blocks, so it needs a thread of its own, and that thread may not touch widgets: it
    // queues acExit to the window's thread. The captured references stay valid because the thread
    // is joined before this function returns.
    std::thread sigThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (!leaving)
            QMetaObject::invokeMethod(form->Widget(), [form] { form->acExit(); }, Qt::QueuedConnection);
    });

    // The first start asks nothing: the account sets live in files of this
    // server's home, which needs no settings. The settings dialog stays in
    // the menu.
    int rc = 0;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Starts in the tray.
        rc = QApplication::exec();
    } else {
        rc = app.Run();
    }
    // Set before the SIGTERM below, which then merely releases sigwait without queuing another
    // acExit. The monitor is cleared only after Stop has returned, so reports made during Stop
    // still find the window.
    leaving = true;
    server.Stop();
    server.Context().monitor = nullptr;
    pthread_kill(sigThread.native_handle(), SIGTERM);
    sigThread.join();
    return rc;
}
