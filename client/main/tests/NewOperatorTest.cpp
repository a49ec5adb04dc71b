// What a new operator meets in the main window, end to end against Hubrex
// on loopback: a function that rebuilds the menu it was chosen from (twice,
// then the program is left through the menu), a change of operator on the
// status bar, and the wizard's message for a server that refuses.
#include "uInterface.h"
#include "uLogin.h"
#include "uMain.h"
#include "uNavigator.h"

#include "KarstVibGrids.h"
#include "UiTesting.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "uServerApp.h"
#include "uSysComn.h"

#include "testing/TestServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstdlib>
#include <filesystem>

using namespace karst::uitest;
using karst::testing::ScalarOn;

namespace {

std::filesystem::path tempDir(const char* what)
{
    std::string t = (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
    if (!mkdtemp(t.data()))
        throw std::runtime_error("mkdtemp failed");
    return t;
}

// Hubrex with the demo set "demo", once for the program.
struct DemoServer {
    std::filesystem::path home = tempDir("karst-newop-srv");
    std::filesystem::path clientHome = tempDir("karst-newop-cli");
    std::unique_ptr<THubrexServer> server;

    DemoServer()
    {
        setenv("TILLANE_HOME", clientHome.c_str(), 1);
        server = std::make_unique<THubrexServer>(home, nullptr, nullptr);
        if (!server->Lock())
            throw std::runtime_error("server lock");
        server->Prepare();
        TKarstServer maker(server->Context());
        maker.ConnectDB("PC-0", "127.0.0.1");
        if (maker.CreateZT("demo", "1") != 0)
            throw std::runtime_error("account set");
        server->Start("127.0.0.1", 0);
    }
    ~DemoServer()
    {
        server->Stop();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        std::filesystem::remove_all(clientHome, ec);
    }
    static DemoServer& Get()
    {
        static DemoServer s;
        return s;
    }
};

class NewOperator : public UiTest {
protected:
    std::unique_ptr<TDmClient> dm;
    TfrmMain* main = nullptr;
    TForm* previousMain = nullptr;
    int terminated = 0;
    std::vector<std::string> registered;

    void SetUp() override
    {
        UiTest::SetUp();
        DemoServer& srv = DemoServer::Get();
        OperatorID.clear();
        CurrentDBName.clear();
        CurrentZtName.clear();
        dm = std::make_unique<TDmClient>();
        dm->scTillane.SetPort(srv.server->Port());
        dm->scTillane.SetPinnedFingerprint(srv.server->Fingerprint());
        dm->scTillane.SetConnectTimeoutMs(3000);
        main = new TfrmMain(nullptr);
        main->OnTerminate = [this] { ++terminated; };
        previousMain = Application->MainForm();
        Application->SetMainForm(main);
        main->OnShow = nullptr;
        main->Show();
    }
    void TearDown() override
    {
        for (const auto& n : registered)
            TOpenerTable::Instance().Unregister(n);
        Application->SetMainForm(previousMain);
        delete main;
        main = nullptr;
        ProcessEvents();
        if (dm)
            dm->scTillane.Close();
        dm.reset();
        UiTest::TearDown();
    }
    void registerOpener(const std::string& name, std::function<bool(const TOpenerArgs&)> f)
    {
        TOpenerTable::Instance().Register(name, std::move(f));
        registered.push_back(name);
    }
    static int rowOf(TVibGrids* g, const std::string& db)
    {
        for (int r = 1; r < g->RowCount; ++r)
            if (g->Cells(2, r).str() == db)
                return r;
        return -1;
    }
    void logIn()
    {
        Modal.ExpectForm("TfmLogin", [](TForm& f) {
            auto& w = static_cast<TfmLogin&>(f);
            w.ServerName_Edit->Text = "127.0.0.1";
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 2);
            const int r = rowOf(w.MainGrid, "demo");
            ASSERT_GT(r, 0);
            w.MainGrid->Row = r;
            Click(w.btnNext);
            w.DateTimePicker1->Date = double(EncodeDate(YearOf(Date()), 3, 15));   // in the demo set's period (March)
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 0);
            w.cbUser->Text = "系统管理员";
            Click(w.btnNext);
        });
        main->RunLogin();
        ASSERT_EQ(OperatorID, "00000");
    }
    // Opens the top item's drop-down from the menu bar and chooses the
    // entry with Enter, as the operator does.
    void chooseByKeyboard(const std::string& top, const std::string& entry)
    {
        TMenuItem* t = main->mmMainUserMenu->Items->Find(top);
        ASSERT_NE(t, nullptr) << top;
        TMenuItem* e = t->Find(entry);
        ASSERT_NE(e, nullptr) << entry;
        QMenu* menu = t->SubMenu();
        ASSERT_NE(menu, nullptr);
        main->mmMainUserMenu->MenuBar()->setActiveAction(menu->menuAction());
        ProcessEvents();
        if (!menu->isVisible())
            menu->popup(QPoint(0, 0));
        menu->setActiveAction(e->Action());
        QPointer<QMenu> alive(menu);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(menu, &press);
        if (alive) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(menu, &release);
        }
    }
};

TEST_F(NewOperator, AFunctionThatRebuildsTheMenuCanBeChosenAgainAndTheProgramLeft)
{
    logIn();
    int yearEnds = 0;
    // The year-end function tells the operator something and returns; the
    // main window then rebuilds its menu.
    registerOpener("OpenYearClose", [&](const TOpenerArgs&) {
        ++yearEnds;
        ::MessageBox("年结存完成", "提示", MB_OK);
        return true;
    });
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TMenuItem* before = main->mmMainUserMenu->Items->Find("系统维护");
        QPointer<QMenu> oldMenu = before->SubMenu();
        Modal.ExpectMessage("年结存完成");
        chooseByKeyboard("系统维护", "年结存");
        EXPECT_EQ(yearEnds, round);
        // The menu is new; the one the choice came from goes after it.
        EXPECT_NE(main->mmMainUserMenu->Items->Find("系统维护"), before);
        EXPECT_FALSE(oldMenu.isNull());
        ProcessEvents();
        EXPECT_TRUE(oldMenu.isNull());
    }
    chooseByKeyboard("窗口", "退出系统");
    EXPECT_EQ(terminated, 1);
}

TEST_F(NewOperator, AChangeOfOperatorShowsTheNewOperatorAndTheirMessages)
{
    logIn();
    // What an operator's unread messages are, read straight from the set.
    const auto unreadOf = [](const char* eid) {
        return static_cast<int>(ScalarOn(DemoServer::Get().server->Context(), "demo",
                                         "select count(*) from d_ShortMessage where REid = ? and Status = 0"
                                         " and RDeleted = 0",
                                         {Variant(eid)})
                                    .toInt64());
    };
    const int unread = unreadOf("00001");
    ASSERT_GT(unread, 0);   // the demo set holds one for 张伟
    main->NewMessageCount = 0;
    main->StatusBar1->Panels->Items(3)->Text = "";

    // The change-of-operator dialog checks the password (the server logs the
    // operator in) and sets the session.
    registerOpener("OpenChangOperator", [](const TOpenerArgs&) {
        EXPECT_EQ(DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant("00001"), Variant("")}),
                  1);
        OperatorID = "00001";
        OperatorName = "张伟";
        return true;
    });
    OpenFunctionByCaption(0, 0, "更换操作员", nullptr);
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(1)->Text), "操作员：张伟");
    EXPECT_EQ(main->NewMessageCount, unread);
    main->Timer2->Trigger();
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(3)->Text), "您有" + std::to_string(unread) + "条新短消息");

    // And back: nothing of 张伟 stays on the bar.
    registerOpener("OpenChangOperator", [](const TOpenerArgs&) {
        EXPECT_EQ(DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant("00000"), Variant("")}),
                  1);
        OperatorID = "00000";
        OperatorName = "系统管理员";
        return true;
    });
    OpenFunctionByCaption(0, 0, "更换操作员", nullptr);
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(1)->Text), "操作员：系统管理员");
    EXPECT_EQ(main->NewMessageCount, unreadOf("00000"));
    if (main->NewMessageCount == 0) {
        main->Timer2->Trigger();
        EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(3)->Text), "");
    }
    // A cancelled change leaves everything as it was.
    registerOpener("OpenChangOperator", [](const TOpenerArgs&) { return false; });
    OpenFunctionByCaption(0, 0, "更换操作员", nullptr);
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(1)->Text), "操作员：系统管理员");
}

// The bar blinks while the operator has new messages, and says nothing once
// he has none left (he deleted the new one from the message list): the text
// of the last blink does not stay behind, claiming a message there is not.
TEST_F(NewOperator, TheBarStopsAnnouncingMessagesOnceNoneIsNew)
{
    logIn();
    const TServerContext& ctx = DemoServer::Get().server->Context();
    ASSERT_EQ(ScalarOn(ctx, "demo", "select count(*) from d_ShortMessage where REid = '00000' and Status = 0 and RDeleted = 0")
                  .toInt64(),
              0);
    karst::testing::ExecOn(ctx, "demo",
           "insert into d_ShortMessage (PEid, REid, SendTime, Data, Kind, Status, FileId)"
           " values ('00001', '00000', '2026-03-15 09:00:00', 'bar test', '', 0, 0)");
    main->Shown = true;   // the poll runs once the window has been shown
    main->Timer1->Trigger();
    EXPECT_EQ(main->NewMessageCount, 1);
    main->Timer2->Trigger();
    if (std::string(main->StatusBar1->Panels->Items(3)->Text).empty())
        main->Timer2->Trigger();
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(3)->Text), "您有1条新短消息");
    // Deleted from the receiver's list: nothing new is left.
    karst::testing::ExecOn(ctx, "demo", "update d_ShortMessage set RDeleted = 1 where Data = 'bar test'");
    main->Timer1->Trigger();
    EXPECT_EQ(main->NewMessageCount, 0);
    main->Timer2->Trigger();
    EXPECT_EQ(std::string(main->StatusBar1->Panels->Items(3)->Text), "");
    karst::testing::ExecOn(ctx, "demo", "delete from d_ShortMessage where Data = 'bar test'");
}

TEST_F(NewOperator, HomeAndTheProductPageOpenOneAddress)
{
    EXPECT_EQ(std::string(ProductWebPage), std::string(NavigatorHomePage));
    Click(main->mniMainNetTarvik);
    ASSERT_EQ(Modal.OpenedDocuments().size(), 1u);
    EXPECT_EQ(Modal.OpenedDocuments().back(), NavigatorHomePage);
    EXPECT_TRUE(OpenWebPage(NavigatorHomePage));
    EXPECT_EQ(Modal.OpenedDocuments().size(), 2u);
}

TEST(ConnectFailed, TheMessageNamesTheAddressAndPortTried)
{
    const struct {
        std::string why;
        bool refused;
    } cases[] = {
        {"无法连接到服务器 127.0.0.1:2110：Connection refused", true},
        {"无法连接到服务器 10.0.0.9:2110：拒绝连接", true},
        {"连接服务器 10.0.0.9:2110 超时。", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string text = ConnectFailedText("10.0.0.9", 2110, c.why);
        EXPECT_EQ(text.rfind("连接失败", 0), 0u) << c.why;
        EXPECT_NE(text.find("10.0.0.9 端口 2110"), std::string::npos) << c.why;
        EXPECT_EQ(text.find("拒绝连接") != std::string::npos, c.refused) << c.why;
        // A refusal is not blamed on the server name.
        EXPECT_EQ(text.find("服务器名") == std::string::npos, c.refused) << c.why;
    }
}

} // namespace
