// The server's window and settings dialogs, driven offscreen.
#include "ServerFixture.h"
#include "UiTesting.h"
#include "uDBConnection.h"
#include "uMain.h"
#include "uServerConfig.h"
#include <thread>

using namespace karst::uitest;
using servertest::TempDir;

namespace {

class ServerWindowTest : public UiTest {
protected:
    TempDir home;
};

} // namespace

TEST_F(ServerWindowTest, ConnectionListAndCountFromOtherThreads)
{
    TfrmMain f(nullptr, home.path());
    EXPECT_EQ(f.Caption(), "云杉服务器");
    EXPECT_EQ(f.lblVersionInfo->Caption(), "Build 2.0.0");
    std::thread t([&] {
        f.ChangeConnectionCount(+1);
        f.ChangeConnectionCount(+1);
        f.AddConnection("PC-A", "10.0.0.1");
        f.AddConnection("PC-B", "10.0.0.2");
        f.AddConnection("PC-A", "10.0.0.9");   // reconnects elsewhere: same row
        f.ChangeConnectionCount(-1);
    });
    t.join();
    ProcessEvents();
    EXPECT_EQ(f.lblCurrentCount->Caption(), "1");
    ASSERT_EQ(f.grdConnectList->ItemCount(), 2);
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(f.grdConnectList->Item(0)->Caption(), "PC-A");
    EXPECT_EQ(f.grdConnectList->Item(1)->SubItems->Get(0), "10.0.0.2");
    EXPECT_EQ(f.grdConnectList->Item(0)->SubItems->Get(1).size(), 19u);
}

// Closing (or 缩为图标) puts the window in the tray; where there is no tray
// (a desktop without one, as here), it goes to the task bar: hidden, the
// window of the running server could not be shown again, nor 退出系统 be
// reached.
TEST_F(ServerWindowTest, ClosingHidesOnlyExitEnds)
{
    TfrmMain f(nullptr, home.path());
    f.Show();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        if (way == 0)
            f.Close();
        else
            f.acShinkToTrayIcon();
        ProcessEvents();
        if (f.HasTrayIcon()) {
            EXPECT_FALSE(f.GetVisible());
        } else {
            EXPECT_TRUE(f.GetVisible());
            EXPECT_EQ(f.WindowState(), wsMinimized);
        }
        EXPECT_FALSE(f.Ending());
        f.acRetoreDisplay();
        ProcessEvents();
        EXPECT_TRUE(f.GetVisible());
        EXPECT_EQ(f.WindowState(), wsNormal);
    }
    // 设置远程连接参数 is in the tray menu; without a tray (as here) that menu
    // cannot be opened, and the window's own menu offers it.
    EXPECT_EQ(f.miSetRemoteConnection->Visible(), !f.HasTrayIcon());
    f.UpdateTrayMenu();
    f.acExit();
    EXPECT_TRUE(f.Ending());
}

TEST_F(ServerWindowTest, DatabaseConnectionDialogSavesTrimmed)
{
    Modal.ExpectForm("TfrmDBConnection", [](TForm& form) {
        auto& f = static_cast<TfrmDBConnection&>(form);
        f.edtServer->Text = "  db-host ";
        Click(f.rbSqlServer);
        EXPECT_TRUE(f.edtLogin->Enabled());
        f.edtLogin->Text = " sa ";
        f.edtPassword->Text = " Secret1 ";
        Click(f.btnOk);
    });
    EXPECT_EQ(ShowDBConnectionDialog(nullptr, home.path()), mrOk);
    TConnectionString cs = GetConnectionString(home.path());
    EXPECT_EQ(cs.ServerName, "db-host");
    EXPECT_EQ(cs.LoginName, "sa");
    EXPECT_EQ(cs.Password, "Secret1");
    EXPECT_EQ(cs.WindowsSecurity, "False");
    EXPECT_EQ(ReadServerConfig(home.path(), "FirstUser"), "NO");

    // Windows authentication stores no login, so deleting a set is refused.
    Modal.ExpectForm("TfrmDBConnection", [](TForm& form) {
        auto& f = static_cast<TfrmDBConnection&>(form);
        EXPECT_EQ(f.edtLogin->Text(), "sa");
        Click(f.rbWindows);
        EXPECT_FALSE(f.edtLogin->Enabled());
        EXPECT_EQ(f.edtLogin->Text(), "");
        Click(f.btnOk);
    });
    ShowDBConnectionDialog(nullptr, home.path());
    cs = GetConnectionString(home.path());
    EXPECT_EQ(cs.WindowsSecurity, "True");
    EXPECT_EQ(cs.LoginName, "");
    EXPECT_EQ(cs.Password, "");


    // Cancel saves nothing.
    Modal.AnswerForm("TfrmDBConnection", mrCancel, [](TForm& form) {
        static_cast<TfrmDBConnection&>(form).edtServer->Text = "other";
    });
    ShowDBConnectionDialog(nullptr, home.path());
    EXPECT_EQ(GetConnectionString(home.path()).ServerName, "db-host");
}

TEST_F(ServerWindowTest, ServerListOffersEachNameOnceWithoutLocal)
{
    EXPECT_EQ(ServerListNames({"A", "", "x(local)", "(LOCAL)\\SQL", "B", "A"}), (std::vector<std::string>{"A", "B"}));
    // The list holds this server's account sets; nothing chosen, nothing taken.
    karst::sql::ServerHome h(home.path());
    Modal.ExpectForm("TfrmServerList", [](TForm& form) {
        auto& f = static_cast<TfrmServerList&>(form);
        EXPECT_FALSE(f.btnOk->Enabled());
        Click(f.btnCancel);
    });
    EXPECT_EQ(SelectSqlServer(nullptr, home.path()), "");
}

TEST_F(ServerWindowTest, RemoteRegistrationChecksTheAlias)
{
    TfrmRemoteConnection f(nullptr, home.path());
    EXPECT_EQ(f.edtAddress->Text(), "");   // no built-in registry address
    EXPECT_FALSE(f.grpRemote->Enabled());
    Click(f.chkUseRemote);
    EXPECT_TRUE(f.grpRemote->Enabled());
    int calls = 0;
    std::string answer = "连接成功";
    f.Register = [&](const std::string& host, const std::string& alias, const std::string&, std::string& result) {
        ++calls;
        EXPECT_EQ(host, "reg.example");
        EXPECT_EQ(alias, "云杉公司总部");
        result = answer;
    };
    f.edtAddress->Text = "reg.example";
    f.edtAlias->Text = "云杉公司总";   // five characters, ten bytes
    Modal.ExpectMessage("服务器别名长度太短！");
    Click(f.btnRegister);
    EXPECT_EQ(calls, 0);

    f.edtAlias->Text = "云杉公司总部";   // six characters, twelve bytes
    f.edtPassword->Text = "pw";
    Modal.ExpectMessage("连接成功");
    Click(f.btnRegister);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(f.Registered);
    TRemoteSettings s = LoadRemoteSettings(home.path());
    EXPECT_EQ(s.Alias, "云杉公司总部");
    EXPECT_EQ(s.Password, "pw");

    answer.clear();
    Modal.ExpectMessage("注册失败，请先连接云杉公司服务器！");
    Click(f.btnRegister);

    f.edtAddress->Text = "";
    Modal.ExpectMessage("没有录入注册信息！");
    Click(f.btnRegister);
    EXPECT_EQ(calls, 2);

    Click(f.chkAutoConnect);
    EXPECT_EQ(ReadServerConfig(home.path(), "AUTOCONNECT"), "1");
}
