/*
 * Runs system tests against a real server object inside the test process. The first test to ask
 * for it builds one shared server home with a demo template and a full procedure registry, and
 * later tests reuse it. Each SetUp creates a numbered database there, connects a new data module,
 * selects the database and logs in, in that order, because the server takes no data calls before a
 * login. Scalar reads the same database through a session of its own, past the client.
 */
#include "SystemFixture.h"

#include "database/TemplateBuilder.h"
#include "database/procedures/ShellProcedures.h"
#include "database/procedures/SystemProcedures.h"
#include "procedures/ServerProcedures.h"
#include "uServerConfig.h"
#include "uSysComn.h"

#include "platform/sql/Session.h"

#include <atomic>
#include <cstdlib>

using namespace karst::sql;
using namespace karst::uitest;

namespace systemtest {

SharedServer::SharedServer()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "karst-system-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl holds the real directory name
    // afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    home = tmpl;
    demoTemplate = home / "demo-template.db";
    karst::database::TemplateOptions o;
    o.kind = karst::database::TemplateKind::Demo;
    karst::database::BuildTemplate(demoTemplate, o);

    // Every procedure the programs have, then the server's and ours again
    // so that a test registry never misses them.
    for (const auto& name : ProcedureRegistry::global().names())
        if (const ProcedureDef* d = ProcedureRegistry::global().find(name))
            registry.add(*d);
    RegisterServerProcedures(registry);
    karst::database::RegisterShellProcedures(registry);
    karst::database::RegisterSystemProcedures(registry);

    context.home = home;
    // As the real server: no data calls before an operator has logged in.
    context.requireLogin = true;
    // The context holds plain pointers to members of this object, and copies of it point there
    // too, so the shared server must outlive every server made from it.
    context.monitor = &monitor;
    context.registry = &registry;
    context.buildTemplate = [this](bool, bool& remove) {
        // The same template file serves every database created later, so it must not be removed
        // after use.
        remove = false;
        return demoTemplate;
    };
    TConnectionString cs;
    cs.ServerName = "127.0.0.1";
    cs.LoginName = "sa";
    cs.Password = "Secret1";
    cs.WindowsSecurity = "False";
    SaveConnectionString(home, cs);
}

SharedServer::~SharedServer()
{
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

SharedServer& SharedServer::Get()
{
    static SharedServer s;
    return s;
}

void SystemTest::SetUp()
{
    UiTest::SetUp();
    static std::atomic<int> seq{0};
    SharedServer& srv = SharedServer::Get();
    // All tests share one home, so the counter gives each its own database: systest1, systest2 and
    // so on.
    dbName = "systest" + std::to_string(++seq);
    {
        // The block ends this server object before the client connects with another one.
        TKarstServer maker(srv.context);
        maker.ConnectDB("PC-TEST", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(dbName, "1"), 0);
    }
    dm = std::make_unique<TDmClient>();
    ASSERT_EQ(DmClient, dm.get());
    const TServerContext ctx = srv.context;
    // The factory copies the context, yet the monitor and registry in it remain the shared ones.
    dm->scTillane.SetInProcessServer([ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
    dm->scTillane.Open();
    ASSERT_TRUE(dm->AppServerDisp.Assigned());
    dm->AppServerDisp.CallByName("ConnectDb", {"PC-TEST", "127.0.0.1"});
    ASSERT_TRUE(dm->AppServerDisp.CallByName("ChangeDb", {dbName}).toBool());
    LoginAs("00000", "系统管理员");
    // A fixed day, 5 March of the demo year, keeps results independent of the real date.
    LoginDate = EncodeDate(karst::database::DemoYear, 3, 5);
    LoginDateText = FormatDateTime("yyyy-mm-dd", LoginDate);
}

void SystemTest::TearDown()
{
    // TearDown also runs when SetUp stopped early, and dm is then still null.
    if (dm)
        dm->scTillane.Close();
    dm.reset();
    UiTest::TearDown();
}

void SystemTest::LoginAs(const std::string& eid, const std::string& name)
{
    // The demo operators have no passwords.
    ASSERT_EQ(DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant(eid), Variant("")}), 1);
    // Reached only after the server accepted the login; on failure the assertion leaves the
    // previous operator in place.
    OperatorID = eid;
    OperatorName = name;
}

Variant SystemTest::Scalar(const std::string& sql)
{
    SessionOptions o;
    o.registry = &SharedServer::Get().registry;
    Session s(SharedServer::Get().home, o);
    s.ChangeDB(dbName);
    return s.scalar(sql);
}

void SystemTest::ExpectMsg(const std::string& part)
{
    // The handler runs later, when the dialog opens, so it keeps its own copy of part. Call this
    // before the action that shows the message.
    Modal.ExpectForm("TfrmMessageBox", [part](TForm& f) {
        auto* label = f.Find<TLabel>("Message");
        ASSERT_NE(label, nullptr);
        const std::string text = label->Caption;
        EXPECT_NE(text.find(part), std::string::npos) << "message: " << text << " expected: " << part;
        PressKey(&f, VK_RETURN);
    });
}

} // namespace systemtest
