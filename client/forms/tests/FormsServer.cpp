/*
 * Gives each test a real client data module talking to an in-process server over an account set of
 * its own. The costly parts, a server home, a demo template and the registered procedures, are
 * built on first use and kept for the whole process. SetUp creates a numbered account set through
 * a short-lived server object, then opens the client's connection and switches it to that set.
 * TearDown closes the connection before the module goes, and Scalar reads the same set through a
 * separate session.
 */
#include "FormsServer.h"

#include "database/TemplateBuilder.h"
#include "database/procedures/ShellProcedures.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include "uServerConfig.h"
#include "uSysComn.h"

#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace formstest {
namespace {

// The server home shared by the tests of this program: the demo template
// built once, the server's and the shell's procedures.
struct SharedServer {
    std::filesystem::path home;
    std::filesystem::path demoTemplate;
    karst::sql::ProcedureRegistry registry;
    TServerMonitorState monitor;
    TServerContext context;

    static SharedServer& Get()
    {
        static SharedServer s;
        return s;
    }
    ~SharedServer()
    {
        // With an error code, a failed removal is ignored instead of throwing out of a destructor
        // at program exit.
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

private:
    SharedServer()
    {
        // mkdtemp replaces the X's in place, so the path has to be a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "karst-forms-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        home = tmpl;
        demoTemplate = home / "demo-template.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(demoTemplate, o);
        RegisterServerProcedures(registry);
        karst::database::RegisterShellProcedures(registry);
        context.home = home;
        context.monitor = &monitor;
        context.registry = &registry;
        // Each account set starts from the same file, so remove is cleared to keep it for the next
        // one.
        context.buildTemplate = [this](bool, bool& remove) {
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
};

} // namespace

void FormsServerTest::SetUp()
{
    UiTest::SetUp();
    // The home outlives a single test, so names must not repeat: formstest1, then formstest2.
    static std::atomic<int> seq{0};
    SharedServer& srv = SharedServer::Get();
    dbName = "formstest" + std::to_string(++seq);
    {
        TKarstServer maker(srv.context);
        maker.ConnectDB("PC-TEST", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(dbName, "1"), 0);
    }
    dm = std::make_unique<TDmClient>();
    ASSERT_EQ(DmClient, dm.get());
    // The copied context still points at the shared monitor and registry, which outlive the
    // module.
    const TServerContext ctx = srv.context;
    dm->scTillane.SetInProcessServer([ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
    dm->scTillane.Open();
    ASSERT_TRUE(dm->AppServerDisp.Assigned());
    dm->AppServerDisp.CallByName("ConnectDb", {"PC-TEST", "127.0.0.1"});
    ASSERT_TRUE(dm->AppServerDisp.CallByName("ChangeDb", {dbName}).toBool());
    OperatorID = "00000";
    OperatorName = "系统管理员";
    LoginDate = EncodeDate(2004, 3, 15);
    PeriodStartDate = "2004-03-01";
    PeriodEndDate = "2004-03-31";
    CurrentModuleCaption.clear();
}

void FormsServerTest::TearDown()
{
    // TearDown also runs when an assertion ended SetUp early, when dm may still be null.
    if (dm) dm->scTillane.Close();
    dm.reset();
    UiTest::TearDown();
}

Variant FormsServerTest::Scalar(const std::string& sql)
{
    karst::sql::SessionOptions o;
    o.registry = &SharedServer::Get().registry;
    karst::sql::Session s(SharedServer::Get().home, o);
    s.ChangeDB(dbName);
    return s.scalar(sql);
}

} // namespace formstest
