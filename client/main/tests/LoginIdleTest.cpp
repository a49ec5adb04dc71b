// The login wizard against a Hubrex host that closes connections idling
// before a login after two seconds: an operator who waits on a page goes on
// without noticing, and a server that has really gone is reported.
#include "uLogin.h"

#include "KarstVibGrids.h"
#include "uAccountSet.h"
#include "uOpeners.h"
#include "UiTesting.h"
#include "uClientDM.h"
#include "uServerApp.h"
#include "uSysComn.h"

#include "testing/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace karst::uitest;

namespace {

// The new connection a step goes on over must see the step through within
// the limit too (its reopening and the step run again): a second is too
// short for that on a slow machine, such as a sanitizer build under load.
constexpr int kIdleTestLimitMs = 2000;

// Counts what the server tells its window: "ConnectDb" calls (one per
// set-up of a connection) and server objects ended.
class TIdleCountingMonitor : public IServerMonitor {
public:
    void AddConnection(const std::string&, const std::string&) override { ++setUps; }
    void ChangeConnectionCount(int delta) override
    {
        if (delta < 0)
            ++ended;
    }
    std::atomic<int> setUps{0};
    std::atomic<int> ended{0};
};

class LoginIdle : public UiTest {
protected:
    karst::testing::TempHome home{"karst-idle"};
    TIdleCountingMonitor monitor;
    std::unique_ptr<THubrexServer> server;
    std::unique_ptr<TDmClient> dm;
    // Whether the server holds the demo set (a new server holds none).
    bool withDemoSet = true;

    void SetUp() override
    {
        UiTest::SetUp();
        using namespace karst::testing;
        SharedServer& shared = SharedServer::Get();
        server = std::make_unique<THubrexServer>(home.path(), &monitor, nullptr);
        ASSERT_TRUE(server->Lock());
        server->Prepare();
        TServerContext& ctx = server->Context();
        ctx.registry = &shared.registry;
        ctx.buildTemplate = [&shared](bool demo, bool& remove) {
            remove = false;
            return demo ? shared.demoTemplate : shared.emptyTemplate;
        };
        ctx.loginIdleLimitMs = kIdleTestLimitMs;
        SaveTestConnectionString(home.path());
        server->Start("127.0.0.1", 0);
        if (withDemoSet)
            CreateAccountSet(server->Context(), "demo", AccountSetKind::Demo);

        OperatorID.clear();
        CurrentDBName.clear();
        CurrentZtName.clear();
        dm = std::make_unique<TDmClient>();
        dm->scTillane.SetPort(server->Port());
        dm->scTillane.SetPinnedFingerprint(server->Fingerprint());
        dm->scTillane.SetConnectTimeoutMs(3000);
    }
    void TearDown() override
    {
        if (dm)
            dm->scTillane.Close();
        dm.reset();
        if (server)
            server->Stop();
        server.reset();
        UiTest::TearDown();
    }

    // Waits until the server has closed `n` connections in all (or a
    // generous while), then a little more so the close reaches the client.
    void waitPastIdleLimit(int n)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * kIdleTestLimitMs);
        while (monitor.ended < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(monitor.ended.load(), n) << "the server did not close the idle connection";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    static void chooseSet(TfmLogin& w, const std::string& db)
    {
        for (int r = 1; r < w.MainGrid->RowCount; ++r)
            if (w.MainGrid->Cells(2, r).str() == db)
                w.MainGrid->Row = r;
    }
};

// Waits past the limit before each step after the connection: the account
// set, the operator list and two password checks (a wrong one, then the
// right one) each find the connection closed and go on over a new one.
TEST_F(LoginIdle, EveryStepAfterAnIdleWaitGoesOnOverANewConnection)
{
    // The account set's creation in SetUp used server objects of its own.
    const int setUpsBefore = monitor.setUps;
    const int endedBefore = monitor.ended;
    Modal.ExpectForm("TfmLogin", [this, setUpsBefore, endedBefore](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        EXPECT_EQ(monitor.setUps - setUpsBefore, 1);

        // Account set: ChangeDb and the data version.
        waitPastIdleLimit(endedBefore + 1);
        chooseSet(w, "demo");
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 1);
        EXPECT_EQ(CurrentDBName, "demo");
        w.DateTimePicker1->Date = double(EncodeDate(YearOf(Date()), 3, 15));   // in the demo set's period (March)

        // Date: the operator list of the chosen set (the new connection
        // must be on "demo", not on "master").
        waitPastIdleLimit(endedBefore + 2);
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 0);
        ASSERT_FALSE(w.Users.empty());
        EXPECT_EQ(w.Users[0].EID, "00000");

        // A wrong password after a wait: refused once, counted once.
        waitPastIdleLimit(endedBefore + 3);
        w.cbUser->Text = "系统管理员";
        w.PSW_Edit->Text = "wrong";
        Modal.ExpectMessage("用户密码录入错误！");
        Click(w.btnNext);
        EXPECT_EQ(w.TriesLeft, 102);
        EXPECT_EQ(f.ModalResult, mrNone);

        // The right one after another wait logs in.
        waitPastIdleLimit(endedBefore + 4);
        w.PSW_Edit->Text = "";
        Click(w.btnNext);
        EXPECT_EQ(w.TriesLeft, 101);
        EXPECT_EQ(f.ModalResult, mrOk);
        EXPECT_TRUE(w.Reconnected);
    });
    ASSERT_TRUE(RunLoginWizard());
    EXPECT_EQ(OperatorID, "00000");
    EXPECT_EQ(CurrentDBName, "demo");
    // Each of the four waits cost one connection, each new one was set up
    // again for the workstation.
    EXPECT_EQ(monitor.setUps - setUpsBefore, 5);
    EXPECT_EQ(monitor.ended - endedBefore, 4);

    // The logged-in connection is on the demo set and is not closed when it
    // idles.
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleTestLimitMs + 500));
    std::string version;
    GetSystemData("DataVerison", version);
    EXPECT_EQ(version, "ST");
    EXPECT_TRUE(dm->scTillane.Connected());
}

// A server that has stopped is not there to reconnect to: the step reports
// the broken connection as it always did and the wizard stays on its page.
TEST_F(LoginIdle, AServerThatHasGoneIsReportedOnThePageOfTheStep)
{
    struct Case {
        const char* name;
        int stopOnPage;
    };
    for (const Case c : {Case{"account set page", 2}, Case{"password page", 0}}) {
        SCOPED_TRACE(c.name);
        if (!server->Port()) {
            // The previous case stopped it: a fresh one on the same home.
            server->Start("127.0.0.1", 0);
            dm->scTillane.SetPort(server->Port());
        }
        dm->scTillane.Close();
        Modal.ExpectForm("TfmLogin", [this, c](TForm& f) {
            auto& w = static_cast<TfmLogin&>(f);
            w.ServerName_Edit->Text = "127.0.0.1";
            Click(w.btnNext);
            ASSERT_EQ(w.Page(), 2);
            if (c.stopOnPage == 0) {
                chooseSet(w, "demo");
                Click(w.btnNext);
                Click(w.btnNext);
                ASSERT_EQ(w.Page(), 0);
                w.cbUser->Text = "系统管理员";
            }
            server->Stop();
            chooseSet(w, "demo");
            Modal.ExpectMessage("与服务器的连接已断开");
            Click(w.btnNext);
            EXPECT_EQ(w.Page(), c.stopOnPage);
            EXPECT_EQ(f.ModalResult, mrNone);
            EXPECT_FALSE(dm->scTillane.Connected());
            if (c.stopOnPage == 0) {
                EXPECT_EQ(w.TriesLeft, 102);   // the try counts, as it always did
            }
            f.ModalResult = mrCancel;
        });
        EXPECT_FALSE(RunLoginWizard());
        EXPECT_TRUE(OperatorID.empty());
        Modal.Verify();
    }
}

// A new server holds no account set: the first one is made from the
// wizard's account-set page, before anybody can log in.
class LoginIdleFirstSet : public LoginIdle {
protected:
    LoginIdleFirstSet() { withDemoSet = false; }
    void SetUp() override
    {
        LoginIdle::SetUp();
        TOpenerTable::Instance().Register("OpenCreateAccount", [](const TOpenerArgs&) { return OpenCreateAccount(); });
    }
    void TearDown() override
    {
        TOpenerTable::Instance().Unregister("OpenCreateAccount");
        LoginIdle::TearDown();
    }
};

// The operator takes his time over the new set's name, longer than the
// server keeps a connection nobody has logged in on: the set is still made
// (over a new connection, set up as the wizard's was), it is listed, and
// the wizard goes on into it.
TEST_F(LoginIdleFirstSet, TheFirstSetIsMadeAfterAnIdleWaitOverANewConnection)
{
    const int setUpsBefore = monitor.setUps;
    const int endedBefore = monitor.ended;
    const std::string name = "新公司";
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        EXPECT_TRUE(w.memHowTo->Visible);
        Modal.ExpectForm("TfrmCreateAccount", [&](TForm& d) {
            auto& dlg = static_cast<TfrmCreateAccount&>(d);
            dlg.edtName->Text = name;
            waitPastIdleLimit(endedBefore + 1);
            Click(dlg.btnOk);
            EXPECT_EQ(dlg.ModalResult, mrOk);
            if (dlg.ModalResult != mrOk)
                Click(dlg.btnCancel);
        });
        Modal.ExpectMessage("创建账套成功!");
        Click(w.btnCreate);
        EXPECT_FALSE(w.lblErrMsg->Visible) << std::string(w.lblErrMsg->Caption);
        EXPECT_EQ(w.MainGrid->Cells(1, 1).str(), name);

        // The new connection is on the catalog, where the wizard left off.
        w.MainGrid->Row = 1;
        Click(w.btnNext);
        EXPECT_EQ(w.Page(), 1);
        EXPECT_EQ(CurrentDBName, w.MainGrid->Cells(2, 1).str());
        f.ModalResult = mrCancel;
    });
    EXPECT_FALSE(RunLoginWizard());
    Modal.Verify();
    EXPECT_GE(monitor.setUps - setUpsBefore, 2);
}

// A server that has stopped while the name was typed is not there to
// reconnect to: the dialog says the connection is broken and stays open,
// and the wizard says the set could not be made.
TEST_F(LoginIdleFirstSet, AServerThatHasGoneIsReportedByTheCreationDialog)
{
    Modal.ExpectForm("TfmLogin", [&](TForm& f) {
        auto& w = static_cast<TfmLogin&>(f);
        w.ServerName_Edit->Text = "127.0.0.1";
        Click(w.btnNext);
        ASSERT_EQ(w.Page(), 2);
        Modal.ExpectForm("TfrmCreateAccount", [&](TForm& d) {
            auto& dlg = static_cast<TfrmCreateAccount&>(d);
            dlg.edtName->Text = "新公司";
            server->Stop();
            Modal.ExpectMessage("创建账套失败：与服务器的连接已断开");
            Click(dlg.btnOk);
            EXPECT_EQ(dlg.ModalResult, mrNone);
            EXPECT_FALSE(dm->scTillane.Connected());
            Click(dlg.btnCancel);
        });
        Click(w.btnCreate);
        EXPECT_TRUE(w.lblErrMsg->Visible);
        EXPECT_EQ(std::string(w.lblErrMsg->Caption), "创建账套出错，请同管理员联系。");
        f.ModalResult = mrCancel;
    });
    EXPECT_FALSE(RunLoginWizard());
}

} // namespace
