// The main road end to end: Hubrex listening on loopback with the demo
// account set, the real data module connected over a socket, the login
// wizard driven through its pages, the main window's menu from the
// database, and the module dispatcher with recording openers.
#include "uInterface.h"
#include "uLogin.h"
#include "uMain.h"

#include "KarstVibGrids.h"
#include "UiTesting.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "SystemMessage.h"
#include "uRegistryClient.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "testing/TestServer.h"
#include "uRights.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <set>

using namespace karst::uitest;

namespace {

// The account sets of the program on the loopback host: the demo set
// "demo", and "other" whose data version is not the standard edition's.
karst::testing::LoopbackHost& Host()
{
    using namespace karst::testing;
    static const bool made = [] {
        CreateAccountSet(LoopbackHost::Get().Context(), "demo", AccountSetKind::Demo);
        CreateAccountSet(LoopbackHost::Get().Context(), "other", AccountSetKind::Empty);
        return true;
    }();
    (void)made;
    return LoopbackHost::Get();
}

// Every opener the dispatcher may call records its calls.
struct Recorder {
    struct Call {
        std::string Opener;
        TOpenerArgs Args;
        std::string ModuleCaption;
    };
    std::vector<Call> Calls;
    bool PostResult = true;
    std::set<std::string> Names;

    void Install()
    {
        for (const auto& e : FunctionTable())
            Names.insert(e.Opener);
        for (const char* n : {"OpenCountDialog", "AutoPostBilBuySale", "AutoPostBilMoney", "AutoPostBillProducet",
                              "AutoPostBilCommission", "OpenWarnList"})
            Names.insert(n);
        Names.erase("RunLogin");
        for (const auto& n : Names)
            TOpenerTable::Instance().Register(n, [this, n](const TOpenerArgs& a) {
                Calls.push_back({n, a, CurrentModuleCaption});
                return n.rfind("AutoPost", 0) == 0 ? PostResult : true;
            });
    }
    void Uninstall()
    {
        for (const auto& n : Names)
            TOpenerTable::Instance().Unregister(n);
    }
};

class MainRoad : public UiTest {
protected:
    std::unique_ptr<TDmClient> dm;
    TfrmMain* main = nullptr;
    TForm* previousMain = nullptr;
    bool terminated = false;
    Recorder rec;

    void SetUp() override
    {
        UiTest::SetUp();
        const int port = Host().Port();
        OperatorID.clear();
        CurrentDBName.clear();
        CurrentZtName.clear();
        dm = std::make_unique<TDmClient>();
        dm->scTillane.SetPort(port);
        dm->scTillane.SetPinnedFingerprint(Host().Fingerprint());
        dm->scTillane.SetConnectTimeoutMs(3000);
        main = new TfrmMain(nullptr);
        main->OnTerminate = [this] { terminated = true; };
        // The program's main window (MDI children open in it), on the screen
        // without the first-show login (the tests log in).
        previousMain = Application->MainForm();
        Application->SetMainForm(main);
        main->OnShow = nullptr;
        main->Show();
        rec.Install();
    }
    void TearDown() override
    {
        rec.Uninstall();
        Application->SetMainForm(previousMain);
        delete main;
        main = nullptr;
        if (dm)
            dm->scTillane.Close();
        dm.reset();
        UiTest::TearDown();
    }

    static int rowOf(TVibGrids* g, const std::string& db)
    {
        for (int r = 1; r < g->RowCount; ++r)
            if (g->Cells(2, r).str() == db)
                return r;
        return -1;
    }
    // Drives the wizard to the password page of the set.
    void toPasswordPage(TfmLogin& w, const std::string& db)
    {
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        const int r = rowOf(w.MainGrid, db);
        ASSERT_GT(r, 0);
        w.MainGrid->Row = r;
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 1);
        w.DateTimePicker1->Date = double(EncodeDate(YearOf(Date()), 3, 15));   // in the demo set's period (March)
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 0);
    }
    // A full login of an operator without a password (the administrator
    // unless named) into an account set (the demo set unless named).
    void logIn(const std::string& set = "demo", const std::string& user = "系统管理员", const std::string& id = "00000")
    {
        Modal.ExpectForm("TfmLogin", [this, set, user](TForm& f) {
            auto& w = static_cast<TfmLogin&>(f);
            toPasswordPage(w, set);
            w.cbUser->Text = user;
            Click(w.btnNext);
            EXPECT_EQ(f.ModalResult, mrOk);
        });
        main->RunLogin();
        ASSERT_EQ(OperatorID, id);
    }
    static std::vector<std::string> captions(TMenuItem* m)
    {
        std::vector<std::string> out;
        for (int i = 0; i < m->Count(); ++i)
            out.push_back(m->Items(i)->Caption);
        return out;
    }
    // Whether closing the main window now runs the automatic backup.
    bool closingBacksUp()
    {
        bool ran = false;
        TOpenerTable::Instance().Register("AutoBackupOnExit", [&ran](const TOpenerArgs&) {
            ran = true;
            return true;
        });
        bool canClose = false;
        main->OnCloseQuery(main, canClose);
        TOpenerTable::Instance().Unregister("AutoBackupOnExit");
        EXPECT_TRUE(canClose);
        return ran;
    }
    void expectMsgDlg(const std::string& text)
    {
        Modal.ExpectForm("TfrmMessageBox", [text](TForm& m) {
            EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), text);
            PressKey(&m, VK_RETURN);
        });
    }
};

TEST_F(MainRoad, AdministratorLogsInAndTheMenuComesFromTheDatabase)
{
    logIn();
    EXPECT_FALSE(main->LoggingIn);
    EXPECT_EQ(CurrentDBName, "demo");
    EXPECT_EQ(OperatorName, "系统管理员");
    EXPECT_EQ(main->Menu.get(), main->mmMainUserMenu);
    const auto top = captions(main->mmMainUserMenu->Items);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top.front(), "系统维护");
    EXPECT_EQ(top[top.size() - 2], "窗口");
    EXPECT_EQ(top.back(), "帮助");
    // Every function name of the menu is one the dispatcher knows.
    std::function<void(TMenuItem*)> walk = [&](TMenuItem* m) {
        for (int i = 0; i < m->Count(); ++i) {
            TMenuItem* c = m->Items(i);
            if (c == main->mmWindowView || c == main->mmHelp)
                continue;
            for (const auto& r : main->MenuRows) {
                if (r.FunctionNo == c->Tag && !r.OnClick.empty() && r.OnClick != "业务录入") {
                    EXPECT_NE(FindFunction(r.OnClick), nullptr) << r.OnClick;
                }
            }
            walk(c);
        }
    };
    walk(main->mmMainUserMenu->Items);
    TMenuItem* system = main->mmMainUserMenu->Items->Find("系统维护");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->Find("打开账套"), nullptr);
    // The demo books are started: the status bar shows the period.
    EXPECT_TRUE(BooksOpened);
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(0)->Text), "当前账套：" + CurrentZtName);
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(1)->Text), "操作员：系统管理员");
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(2)->Text).rfind("会计期间: ", 0), 0u);

    // A menu click reaches the opener of its function name.
    TMenuItem* goods = main->mmMainUserMenu->Items->Find("基本资料")->Find("商品");
    ASSERT_NE(goods, nullptr);
    goods->Click();
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "OpenBaseList");
    EXPECT_EQ(rec.Calls[0].Args.Kind, 'G');
    EXPECT_EQ(rec.Calls[0].ModuleCaption, "商品");

    // A name nobody serves: the program's message, nothing opens.
    rec.Calls.clear();
    expectMsgDlg("该功能正在开发中...");
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "没有这个功能", nullptr));
    EXPECT_TRUE(rec.Calls.empty());

    // The heartbeat reaches the server.
    main->Timer1->Trigger();
    EXPECT_FALSE(terminated);

    // A server that has gone: the message, and the program ends.
    dm->scTillane.Close();
    Modal.ExpectMessage("服务器已经退出，本系统不能再使用，系统将被强制关闭。");
    main->Timer1->Trigger();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(main->Timer1->Enabled);
}

// An operator deleted by the administrator while his workstation is open:
// the server logs his connection out, and the heartbeat says so (not that
// the server has gone) and ends the program.
TEST_F(MainRoad, TheHeartbeatOfAnOperatorDeletedSinceHisLoginSaysSo)
{
    using namespace karst::testing;
    static const bool made = [] {
        CreateAccountSet(Host().Context(), "deleted", AccountSetKind::Demo);
        return true;
    }();
    (void)made;
    logIn("deleted", "张伟", "00001");
    if (HasFatalFailure())
        return;
    main->Timer1->Trigger();
    ASSERT_FALSE(terminated);

    ExecOn(Host().Context(), "deleted", "delete from d_UserGroup where Eid = '00001'");
    ExecOn(Host().Context(), "deleted", "delete from d_LoginUser where eid = '00001'");
    BumpRightsGeneration();
    Modal.ExpectMessage("当前操作员已被系统管理员删除，服务器已将其退出登录。\n\n本系统不能再使用，系统将被强制关闭。");
    main->Timer1->Trigger();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(main->Timer1->Enabled);
    // Its close makes no automatic backup in the name of the ended session.
    EXPECT_FALSE(closingBacksUp());
}

// A working date outside the set's current period (the demo set works in
// March), where no bill can be posted, is warned about when the login
// completes; 取消 goes back to the date page, and a date in the period then
// logs in without a word.
TEST_F(MainRoad, AWorkingDateOutsideTheCurrentPeriodIsWarnedAboutAndCanBePickedAgain)
{
    const int year = YearOf(Date());
    Modal.ExpectForm("TfmLogin", [this, year](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        w.MainGrid->Row = rowOf(w.MainGrid, "demo");
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 1);
        struct Case {
            int month, day;
        };
        // The day after the period, the last day of the closed February.
        for (const Case& c : {Case{4, 1}, Case{2, 28}}) {
            w.DateTimePicker1->Date = double(EncodeDate(year, c.month, c.day));
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 0);
            w.cbUser->Text = "系统管理员";
            Modal.ExpectMessage(FormatDateTime("yyyy-mm-dd", EncodeDate(year, c.month, c.day)) + "不在当前会计期间（" +
                                    std::to_string(year) + "-03-01至" + std::to_string(year) + "-03-31）内",
                                IDCANCEL);
            Click(w.btnNext);
            EXPECT_EQ(f.ModalResult, mrNone);
            ASSERT_EQ(w.Page(), 1);
            EXPECT_EQ(std::string(f.Caption), "登录向导");
            EXPECT_EQ(std::string(w.btnNext->Caption), "下一步&N >");
        }
        w.DateTimePicker1->Date = double(EncodeDate(year, 3, 31));
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 0);
        Click(w.btnNext);
        EXPECT_EQ(f.ModalResult, mrOk);
    });
    main->RunLogin();
    Modal.Verify();
    ASSERT_EQ(OperatorID, "00000");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", LoginDate), std::to_string(year) + "-03-31");
}

TEST_F(MainRoad, ThreeWrongPasswordsCloseTheWizardAndEndTheProgram)
{
    Modal.ExpectForm("TfmLogin", [this](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        toPasswordPage(w, "demo");
        w.cbUser->Text = "系统管理员";
        w.PSW_Edit->Text = "wrong";
        for (int i = 0; i < 3; ++i) {
            Modal.ExpectMessage("用户密码录入错误！");
            Click(w.btnNext);
            if (i < 2) {
                EXPECT_EQ(f.ModalResult, mrNone);
            }
        }
        EXPECT_EQ(f.ModalResult, mrCancel);
    });
    main->RunLogin();
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(OperatorID.empty());
}

TEST_F(MainRoad, WrongDataVersionAndRefusingServerKeepTheWizardOpen)
{
    karst::testing::ExecOn(Host().Context(), "other", "update d_SystemData set SValue = 'st' where SName = 'DataVerison'");
    Modal.ExpectForm("TfmLogin", [this](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        // A port where nobody listens: the connection is refused at once.
        const int port = dm->scTillane.Port();
        dm->scTillane.SetPort(1);
        w.ServerName_Edit->Text = "127.0.0.1";
        Modal.ExpectMessage("连接失败：127.0.0.1 端口 1 拒绝连接");
        Click(w.btnNext);
        EXPECT_EQ(w.Page(), 3);
        EXPECT_TRUE(w.lblErrMsg->Visible);
        dm->scTillane.SetPort(port);
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        // "st" is not "ST": refused, and the wizard is back in the catalog.
        w.MainGrid->Row = rowOf(w.MainGrid, "other");
        expectMsgDlg("你连接的不是标准版账套!");
        Click(w.btnNext);
        EXPECT_EQ(w.Page(), 2);
        EXPECT_TRUE(CurrentDBName.empty());
        EXPECT_TRUE(CurrentZtName.empty());
        w.ListAccountSets();   // the catalog still reads from "master"
        EXPECT_GT(rowOf(w.MainGrid, "demo"), 0);
        Click(w.btnCancel);
    });
    main->RunLogin();
    EXPECT_TRUE(terminated);
}

TEST_F(MainRoad, ARegistryThatNeverAnswersEndsWithTheMessageInTime)
{
    // A registry that accepts the connection and then says nothing.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const TRegistryOptions saved = RegistryDefaults();
    TRegistryOptions quick = saved;
    quick.Port = ntohs(a.sin_port);
    quick.ConnectTimeoutMs = 500;
    quick.AnswerTimeoutMs = 500;
    SetRegistryDefaults(quick);

    Modal.ExpectForm("TfmLogin", [this](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.cbRemote->Checked = true;
        EXPECT_TRUE(w.pnlRemote->Visible);
        w.ServerName_Edit->Text = "127.0.0.1";
        // Without an alias the wizard does not ask the registry at all.
        w.Edit1->Text = "";
        Modal.ExpectMessage("如果使用Internet远程服务器，必须录入远程服务器别名！");
        Click(w.btnNext);
        w.Edit1->Text = "总公司";
        Modal.ExpectMessage("没有找到远程服务器，请让公司服务器先到岚舟服务器上注册！");
        const auto start = std::chrono::steady_clock::now();
        Click(w.btnNext);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(w.Page(), 3);
        Click(w.btnCancel);
    });
    main->RunLogin();
    SetRegistryDefaults(saved);
    ::close(fd);
    EXPECT_TRUE(terminated);
}

// The menu rebuilt after a month close (or its undo) leaves the window the
// operator works in at the front: the navigator made at the login stays
// behind it.
TEST_F(MainRoad, TheMenuRebuiltAfterAMonthCloseKeepsTheWorkingWindowInFront)
{
    logIn();
    ASSERT_NE(main->Navigator, nullptr);
    EXPECT_EQ(main->ActiveMDIChild(), main->Navigator);
    auto* work = new TForm(Application);
    work->FormStyle = fsMDIChild;
    work->SetBounds(0, 0, 500, 300);
    work->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    work->Show();
    ProcessEvents();
    ASSERT_EQ(main->ActiveMDIChild(), work);
    main->ReloadMenu();
    ProcessEvents();
    EXPECT_EQ(main->ActiveMDIChild(), work);
    delete work;
    ProcessEvents();
}

TEST_F(MainRoad, CancelledReloginKeepsTheSession)
{
    logIn();
    const std::string zt = CurrentZtName;
    Modal.ExpectForm("TfmLogin", [this](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        w.MainGrid->Row = rowOf(w.MainGrid, "other");
        expectMsgDlg("你连接的不是标准版账套!");
        Click(w.btnNext);
        Click(w.btnCancel);
    });
    rec.Calls.clear();
    // The navigator of the started books is the one window allowed.
    ASSERT_NE(main->Navigator, nullptr);
    OpenFunctionByCaption(0, 0, "打开账套", nullptr);
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(main->LoggingIn);
    EXPECT_EQ(CurrentDBName, "demo");
    EXPECT_EQ(CurrentZtName, zt);
    // The session still reads its account set.
    std::string version;
    GetSystemData("DataVerison", version);
    EXPECT_EQ(version, "ST");
    EXPECT_TRUE(CheckRight("商品"));
}

// The password page proposes the operator who last logged in to that set
// on this workstation, as typed.
TEST_F(MainRoad, ThePasswordPageProposesTheSetsLastOperator)
{
    logIn("demo", "张伟", "00001");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(closingBacksUp());   // a session that is on backs up as it closes
    std::string proposed = "?";
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        toPasswordPage(w, "demo");
        proposed = w.cbUser->Text;
        Click(w.btnCancel);
    });
    OpenFunctionByCaption(0, 0, "打开账套", nullptr);
    Modal.Verify();
    EXPECT_EQ(proposed, "张伟");
}

// The set restored by another workstation while this one's operator looks
// through the catalog in 打开账套 (outside the set, so the restore was not
// refused): giving the wizard up does not carry the session on into the
// restored books on its old login with what it read before; it says so and
// the program ends, as the restorer's own does.
TEST_F(MainRoad, ASetRestoredWhileTheWizardWasOpenEndsTheSessionGivenUp)
{
    using namespace karst::testing;
    static const bool made = [] {
        CreateAccountSet(Host().Context(), "restored", AccountSetKind::Demo);
        return true;
    }();
    (void)made;
    auto restorer = std::make_unique<TKarstServer>(Host().Context());
    restorer->ConnectDB("PC-ADMIN", "10.0.0.2");
    restorer->ChangeDB("restored");
    LogInServerObject(*restorer);
    const std::string backup = "Friday" + std::to_string(::getpid());
    ASSERT_EQ(restorer->BackUpDataBase("restored", backup), 0);
    restorer->ChangeDB("master");

    logIn("restored");
    if (HasFatalFailure())
        return;
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        restorer->ChangeDB("restored");
        EXPECT_EQ(restorer->RestoreDataBase(backup), 0);
        restorer->ChangeDB("master");
        Click(w.btnCancel);
    });
    Modal.ExpectMessage("账套在登录以后已被恢复或替换，原来的登录已经失效");
    OpenFunctionByCaption(0, 0, "打开账套", nullptr);
    Modal.Verify();
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(OperatorID.empty());
    // Nor does it back the restored set up on its way out (which failed on
    // the ended login with a second message).
    EXPECT_FALSE(closingBacksUp());
}

// A later login given up after its password was accepted (the working
// date lay outside the period, the operator went back to pick another and
// then cancelled) leaves the session on its own working date, switches and
// period, and never shows one operator while the server holds another's
// login: after a login to another set the session's operator stays; in the
// session's own set the server holds the login of the operator whose
// password it accepted, and he is the session's operator, on the bar too.
TEST_F(MainRoad, AReloginGivenUpAfterItsPasswordKeepsTheSessionConsistent)
{
    if (!karst::testing::AccountSetExists(Host().Context(), "demo2"))
        karst::testing::CreateAccountSet(Host().Context(), "demo2", karst::testing::AccountSetKind::Demo);
    struct Case {
        const char* set;
        const char* operatorId;   // of the session afterwards
        const char* operatorName;
    };
    for (const Case& c : {Case{"demo2", "00000", "系统管理员"}, Case{"demo", "00001", "张伟"}}) {
        SCOPED_TRACE(c.set);
        logIn();
        const TDateTime sessionDate = LoginDate;
        // The demo sets' options differ only where this one is changed.
        karst::testing::ExecOn(Host().Context(), "demo2", "update d_SystemCon set stats = 1 - stats where conid = 13");
        const bool switch13 = SystemSwitch(13);
        Modal.ExpectForm("TfmLogin", [&](TForm& f) {
            auto& w = static_cast<TfmLogin&>(f);
            w.ServerName_Edit->Text = "127.0.0.1";
            Click(w.btnNext);
            w.MainGrid->Row = rowOf(w.MainGrid, c.set);
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 1);
            w.DateTimePicker1->Date = double(EncodeDate(YearOf(Date()), 4, 1));
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 0);
            w.cbUser->Text = "张伟";
            Modal.ExpectMessage("不在当前会计期间", IDCANCEL);
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 1);
            Click(w.btnCancel);
        });
        OpenFunctionByCaption(0, 0, "打开账套", nullptr);
        Modal.Verify();
        EXPECT_FALSE(terminated);
        EXPECT_EQ(CurrentDBName, "demo");
        EXPECT_EQ(double(LoginDate), double(sessionDate));
        EXPECT_EQ(SystemSwitch(13), switch13);
        EXPECT_EQ(OperatorID, c.operatorId);
        EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(1)->Text), std::string("操作员：") + c.operatorName);
        // The server holds the login of the operator the session shows: his
        // own password changes (empty to empty) without 权限管理, which
        // 张伟 of the business group has not, and so do his rights.
        EXPECT_EQ(DmExecuteProc("d_ChangePassword", {"@szOperatorID", "@szOldPassword", "@szNewPassword"},
                                {Variant(OperatorID), Variant(""), Variant("")}),
                  0);
        EXPECT_EQ(CheckRight("总分类账"), OperatorID == "00000");
        karst::testing::ExecOn(Host().Context(), "demo2", "update d_SystemCon set stats = 1 - stats where conid = 13");
    }
}

// 修改 on the account-set page renames through the server: refused before
// anybody has logged in and for a set the operator has not logged in to,
// done for the set of the administrator's login. The catalog shows the new
// name; the database name stays.
TEST_F(MainRoad, TheWizardRenamesOnlyASetOfTheLoggedInAdministrator)
{
    // Types the name into the input box; `refusal`, when given, is the
    // message expected afterwards.
    const auto rename = [this](TfmLogin& w, const std::string& db, const std::string& name,
                               const std::string& refusal = {}) {
        w.MainGrid->Row = rowOf(w.MainGrid, db);
        Modal.ExpectForm("TfrmInputBox", [name](TForm& b) {
            auto& box = dynamic_cast<TfrmInputBox&>(b);
            box.edtInput->Text = name;
            Click(box.btnOk);
        });
        if (!refusal.empty())
            expectMsgDlg(refusal);
        Click(w.btnRename);
    };
    const auto fullName = [this](TfmLogin& w, const std::string& db) {
        return w.MainGrid->Cells(1, rowOf(w.MainGrid, db)).str();
    };
    std::string demoName;
    // No login yet.
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        demoName = fullName(w, "demo");
        rename(w, "demo", "改名公司", NotLoggedInText);
        EXPECT_EQ(fullName(w, "demo"), demoName);
        Click(w.btnCancel);
    });
    EXPECT_FALSE(RunLoginWizard());

    logIn();
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        // Not logged in to "other".
        const std::string otherName = fullName(w, "other");
        rename(w, "other", "改名公司", RenameRightText);
        EXPECT_EQ(fullName(w, "other"), otherName);
        // Another set's name, in other letter case, is refused by the wizard.
        rename(w, "demo", UpperCase(otherName), "帐套名【" + UpperCase(otherName) + "】已经存在！");
        EXPECT_EQ(fullName(w, "demo"), demoName);
        // The set of his login: renamed, the list reloaded.
        rename(w, "demo", " 改名公司 ");
        EXPECT_EQ(fullName(w, "demo"), "改名公司");
        rename(w, "demo", demoName);
        EXPECT_EQ(fullName(w, "demo"), demoName);
        Click(w.btnCancel);
    });
    EXPECT_FALSE(RunLoginWizard());
    EXPECT_EQ(CurrentDBName, "demo");
    EXPECT_EQ(OperatorID, "00000");
}

TEST_F(MainRoad, EveryFunctionNameReachesItsOpenerWithItsArgument)
{
    logIn();
    rec.Calls.clear();
    int n = 0;
    for (const auto& e : FunctionTable()) {
        const std::string name = e.Name;
        if (name == "打开账套" || name == "更换操作员" || name == "系统重建")
            continue;   // window-count rules, below
        rec.Calls.clear();
        SCOPED_TRACE(name);
        OpenFunctionByCaption(0, 0, name, nullptr);
        ASSERT_EQ(rec.Calls.size(), 1u);
        EXPECT_EQ(rec.Calls[0].Opener, e.Opener);
        EXPECT_EQ(rec.Calls[0].Args.Kind, e.Kind);
        EXPECT_EQ(rec.Calls[0].Args.BilType, e.BilType);
        EXPECT_EQ(rec.Calls[0].ModuleCaption, name);
        ++n;
    }
    EXPECT_GE(n, 200);
    // The voucher dialog variant.
    rec.Calls.clear();
    OpenFunctionByCaption(7, 1000, "凭证录入", nullptr);
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "OpenCountDialog");
    EXPECT_EQ(rec.Calls[0].Args.BilId, 7);
}

TEST_F(MainRoad, StoredBillsOpenByTheirTypeAndAutoPostsOrOpens)
{
    logIn();
    DmExecuteSQL("insert into d_Bilndx (BilType, Number, Date, Draft) values (26, 'T1', '2026-01-05', 3)");
    DmExecuteSQL("insert into d_Bilndx (BilType, Number, Date, Draft) values (1, 'T2', '2026-01-05', 3)");
    TSClientDataSet ds;
    DmOpenSQL("select BilId, BilType from d_Bilndx where Number in ('T1', 'T2') order by Number", &ds);
    const int stockBill = ds.FieldByName("BilId")->AsInteger();
    ds.Next();
    const int orderBill = ds.FieldByName("BilId")->AsInteger();

    rec.Calls.clear();
    EXPECT_FALSE(OpenFunctionByCaption(stockBill, 0, "", nullptr));
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "OpenBilStock");
    EXPECT_EQ(rec.Calls[0].Args.BilType, 26);
    EXPECT_EQ(rec.Calls[0].Args.BilId, stockBill);

    // Silent post of a stock bill: through the purchase-and-sale post.
    rec.Calls.clear();
    rec.PostResult = true;
    EXPECT_TRUE(OpenFunctionByCaption(stockBill, 0, "Auto", nullptr));
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "AutoPostBilBuySale");
    EXPECT_NE(rec.Calls[0].ModuleCaption, "Auto");

    // An order is opened, not posted, under its own module key.
    rec.Calls.clear();
    EXPECT_FALSE(OpenFunctionByCaption(orderBill, 0, "Auto", nullptr));
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "OpenBilOrder");
    EXPECT_NE(rec.Calls[0].ModuleCaption, "Auto");
    EXPECT_FALSE(rec.Calls[0].ModuleCaption.empty());

    // A bill the index does not know opens nothing.
    rec.Calls.clear();
    EXPECT_FALSE(OpenFunctionByCaption(987654, 0, "", nullptr));
    EXPECT_TRUE(rec.Calls.empty());
}

TEST_F(MainRoad, WindowCountAndRightsRefusals)
{
    logIn();
    // One more window beside the navigator.
    auto* child = new TForm(main);
    child->FormStyle = fsMDIChild;
    child->Show();
    expectMsgDlg("请关闭功能模块窗口,再更换账套。");
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "打开账套", nullptr));
    expectMsgDlg("请关闭功能模块窗口,再更换操作员。");
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "更换操作员", nullptr));
    expectMsgDlg("请关闭其他功能模块窗口,再系统重建。");
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "系统重建", nullptr));
    delete child;
    ProcessEvents();

    // An operator of the business group has no right for the ledger.
    OperatorID = "00001";
    rec.Calls.clear();
    expectMsgDlg(NoRightMessage);
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "总分类账", nullptr));
    EXPECT_TRUE(rec.Calls.empty());
    // The password dialog needs no right.
    OpenFunctionByCaption(0, 0, "修改口令", nullptr);
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].Opener, "OpenChangePass");
    OperatorID = "00000";
}

// 成本查看 given or taken by the administrator while an operator works
// holds from the next window he opens, a book or a bill: a window opened
// on the login's answer showed the costs the server withholds since as
// nothing (a sale's whole amount as its profit), or hid those just given.
TEST_F(MainRoad, TheCostRightChangedSinceTheLoginHoldsFromTheNextWindow)
{
    logIn();
    // An operator of the business group, which holds the sales, the
    // profit book and the stock books but not 成本查看.
    OperatorID = "00001";
    CanViewCost = CheckRight("成本查看");
    ASSERT_FALSE(CanViewCost);
    TSClientDataSet ds;
    DmOpenSQL("select ModuleNo from d_MenuList where Caption = '成本查看'", &ds);
    ASSERT_FALSE(ds.IsEmpty());
    const int costModule = ds.FieldByName("ModuleNo")->AsInteger();
    DmExecuteSQL("insert into d_Bilndx (BilType, Number, Date, Draft) values (12, 'C1', '2026-01-05', 3)");
    DmOpenSQL("select BilId from d_Bilndx where Number = 'C1'", &ds);
    const int sale = ds.FieldByName("BilId")->AsInteger();

    struct Step {
        const char* change;   // d_AddRight's kind for 成本查看 in the group
        int billId;
        int billType;
        const char* function;
        const char* opener;
        bool costs;
    };
    const Step steps[] = {
        {"A", 0, 0, "按单毛利查询", "OpenBilProfitBook", true},
        {"D", 0, 0, "按单毛利查询", "OpenBilProfitBook", false},
        {"A", 0, 12, "销售单", "OpenBilBuySale", true},
        {"D", sale, 0, "", "OpenBilBuySale", false},
        {"A", 0, 0, "库存状况表", "OpenGoodsStatus", true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.change) + " " + st.opener);
        ASSERT_EQ(DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"},
                                {Variant(3), Variant(costModule), Variant(st.change)}),
                  0);
        rec.Calls.clear();
        OpenFunctionByCaption(st.billId, st.billType, st.function, nullptr);
        ASSERT_EQ(rec.Calls.size(), 1u);
        EXPECT_EQ(rec.Calls[0].Opener, st.opener);
        EXPECT_EQ(CanViewCost, st.costs);
    }
    DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"},
                  {Variant(3), Variant(costModule), Variant("D")});
    DmExecuteSQL("delete from d_Bilndx where BilId = " + std::to_string(sale));
    OperatorID = "00000";
}

// Enter in the password field logs in, as 完成 does: a wrong password is
// refused there, the right one ends the wizard.
TEST_F(MainRoad, EnterAfterThePasswordLogsIn)
{
    Modal.ExpectForm("TfmLogin", [this](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        toPasswordPage(w, "demo");
        w.cbUser->Text = "系统管理员";
        Focus(w.PSW_Edit);
        TypeText(w.PSW_Edit, "wrong");
        Modal.ExpectMessage("用户密码录入错误！");
        PressKey(w.PSW_Edit, VK_RETURN);
        EXPECT_EQ(f.ModalResult, mrNone);
        w.PSW_Edit->Text = "";
        Focus(w.PSW_Edit);
        PressKey(w.PSW_Edit, VK_RETURN);
        EXPECT_EQ(f.ModalResult, mrOk);
    });
    main->RunLogin();
    EXPECT_EQ(OperatorID, "00000");
}

// 窗口→退出系统 with a window holding unsaved work (a bill whose operator
// answers Cancel to its question) leaves the program running; once every
// window agrees the program ends.
// 退出系统 closes the program as closing its window does: the windows with
// unsaved work are asked first, then the automatic backup runs as the
// set's BackDays ask (it was left out, so an office that always left by
// the menu never had one).
TEST_F(MainRoad, ExitAsksEveryWindowWithUnsavedWorkFirstAndMakesTheAutomaticBackup)
{
    logIn();
    int backups = 0;
    TOpenerTable::Instance().Register("AutoBackupOnExit", [&backups](const TOpenerArgs&) {
        ++backups;
        return true;
    });
    int asked = 0;
    bool agrees = false;
    auto* bill = new TForm(main);
    bill->FormStyle = fsMDIChild;
    bill->Caption = "销售单";
    bill->OnCloseQuery = [&](TObject*, bool& can) { ++asked; can = agrees; };
    bill->Show();
    ProcessEvents();

    Click(main->mniMainCloseMDI);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(backups, 0);
    EXPECT_FALSE(terminated);

    agrees = true;
    Click(main->mniMainCloseMDI);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(terminated);
    TOpenerTable::Instance().Unregister("AutoBackupOnExit");
    delete bill;
    ProcessEvents();
}

// ---- the program's messages ------------------------------------------------------

class ProgramMessages : public UiTest {
protected:
    void TearDown() override
    {
        karst::shell::SetSystemMessageHandler({});
        UiTest::TearDown();
    }
};

TEST_F(ProgramMessages, InformationWithoutCaptionUsesTheProgramsDialog)
{
    InstallProgramMessages();
    // The red reversal's answer and a function not built yet.
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
        EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), "红冲成功！");
        EXPECT_EQ(std::string(m.Caption), "");
        PressKey(&m, VK_RETURN);
    });
    karst::shell::ShowSystemMessage("红冲成功！", "", karst::shell::MessageIcon::Information);
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { PressKey(&m, VK_RETURN); });
    TOpenerTable::Instance().Open("OpenBankCheck");
    // A message with its own caption stays with the system message box.
    Modal.ExpectMessage("日期输入错误", [](const karst::ui::TMessageBoxRequest& r) {
        EXPECT_EQ(r.Caption, "错误");
        return IDOK;
    });
    karst::shell::ShowSystemMessage("日期输入错误，正确格式应该是：2004-01-01", "错误");
}

// ---- the menu from rows, without a server ------------------------------------

TEST(MainMenu, SeparatorOnlyAndChildlessBranchesAreDropped)
{
    TestApplication();
    TfrmMain m(nullptr);
    std::vector<TMenuRow> rows = {
        {1, 1000, "文件", "2", ""},
        {11, 1, "打开", "0", "商品"},
        {12, 1, "-", "0", ""},
        {13, 1, "空分支", "3", ""},          // SONNUM > "0" without rows: left out
        {2, 1000, "只有分隔", "2", ""},
        {21, 2, "-", "0", ""},
        {22, 2, "-", "0", ""},
        {3, 1000, "没有下级", "0", ""},
        {4, 1000, "报表", "1", ""},
        {41, 4, "明细", "1", ""},
        {411, 41, "库存明细表", "0", "库存明细表"},
    };
    m.BuildMenu(rows);
    TMenuItem* top = m.mmMainUserMenu->Items;
    ASSERT_EQ(top->Count(), 4);   // 文件, 报表, 窗口, 帮助
    EXPECT_EQ(std::string(top->Items(0)->Caption), "文件");
    EXPECT_EQ(std::string(top->Items(1)->Caption), "报表");
    EXPECT_EQ(top->Items(2), m.mmWindowView);
    EXPECT_EQ(top->Items(3), m.mmHelp);
    EXPECT_EQ(top->Items(0)->Count(), 2);   // 打开 and the separator
    EXPECT_EQ(top->Items(1)->Items(0)->Items(0)->Tag, 411);
    EXPECT_FALSE(m.mmCurrentFunc->Visible);
    // A second build starts again from the rows.
    m.BuildMenu(rows);
    EXPECT_EQ(top->Count(), 4);
}

} // namespace
