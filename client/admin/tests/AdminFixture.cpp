/*
 * Builds one temporary server for the whole test process and gives each test its own account set
 * on it. The first Get() creates the home directory, both template databases, the procedure
 * registry and the server context. SetUp then picks a new name, and Connect creates the set if its
 * file is absent, replaces the data module and logs the administrator in. Scalar goes round that
 * client connection with a session of its own. The Expect functions only queue an answer, so they
 * must be called before the action that opens the window.
 */
#include "AdminFixture.h"

#include "database/TemplateBuilder.h"
#include "procedures/ServerProcedures.h"
#include "uMsgDlg.h"
#include "uServerConfig.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <atomic>
#include <cstdlib>

using namespace karst::sql;
using namespace karst::uitest;

namespace admintest {

// The counter gives admintest1, admintest2 and so on. Names must not repeat within a run, because
// all sets share one home and Connect reuses a file that already exists.
std::string NewDbName()
{
    static std::atomic<int> seq{0};
    return "admintest" + std::to_string(++seq);
}

SharedServer::SharedServer()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "karst-admin-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, which is why tmpl is a writable string and home is
    // taken from it only afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    home = tmpl;
    // The client's own files (CONFIG.INI) go into the temporary home too.
    setenv("TILLANE_HOME", (home / "client").string().c_str(), 1);
    std::filesystem::create_directories(home / "client");
    demoTemplate = home / "demo-template.db";
    emptyTemplate = home / "empty-template.db";
    karst::database::TemplateOptions o;
    o.kind = karst::database::TemplateKind::Demo;
    karst::database::BuildTemplate(demoTemplate, o);
    o.kind = karst::database::TemplateKind::Empty;
    karst::database::BuildTemplate(emptyTemplate, o);

    // Every procedure of the program, the server's catalog procedures and,
    // where the program has none yet, stand-ins for the login procedures.
    const ProcedureRegistry& global = ProcedureRegistry::global();
    for (const auto& name : global.names())
        if (const ProcedureDef* def = global.find(name))
            registry.add(*def);
    RegisterServerProcedures(registry);

    context.home = home;
    context.monitor = &monitor;
    context.registry = &registry;
    // Both templates serve every later account set, so remove is always false here. The lambda
    // holds this, and copies of the context still point to this object.
    context.buildTemplate = [this](bool demo, bool& remove) {
        remove = false;
        return demo ? demoTemplate : emptyTemplate;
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
    // The error_code overload does not throw on a file system error; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

SharedServer& SharedServer::Get()
{
    static SharedServer s;
    return s;
}

void AdminTest::SetUp()
{
    UiTest::SetUp();
    dbName = NewDbName();
    Connect(dbName);
}

void AdminTest::Connect(const std::string& db)
{
    SharedServer& srv = SharedServer::Get();
    std::error_code ec;
    // An existing set is kept as it is, so a second Connect with the same name sees what the test
    // has stored so far.
    if (!std::filesystem::exists(srv.home / "data" / (db + ".db"), ec)) {
        TKarstServer maker(srv.context);
        maker.ConnectDB("PC-TEST", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(db, "1"), 0);
    }
    if (dm)
        dm->scTillane.Close();
    // Destroying the old module first means two never exist together; plain assignment would
    // construct the new one before deleting the old.
    dm.reset();
    dm = std::make_unique<TDmClient>();
    ASSERT_EQ(DmClient, dm.get());
    // The factory owns a copy of the context, but the monitor and registry in it are still
    // pointers into SharedServer.
    const TServerContext ctx = srv.context;
    dm->scTillane.SetInProcessServer([ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
    dm->scTillane.Open();
    ASSERT_TRUE(dm->AppServerDisp.Assigned());
    dm->AppServerDisp.CallByName("ConnectDb", {"PC-TEST", "127.0.0.1"});
    ASSERT_TRUE(dm->AppServerDisp.CallByName("ChangeDb", {db}).toBool());
    // The administrator logs in (empty password in the template).
    ASSERT_EQ(DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant("00000"), Variant("")}), 1);
    // No login window runs here, so the session globals are set by hand. Each Connect resets them,
    // including an OperatorID changed by a test.
    CurrentDBName = db;
    CurrentZtName = db;
    OperatorID = "00000";
    OperatorName = "系统管理员";
    OperatorIsManager = true;
    LoginDateText = "2026-03-05";
    LoginDate = EncodeDate(karst::database::DemoYear, 3, 5);
}

void AdminTest::TearDown()
{
    // dm is null if Connect stopped at a failed assertion before creating it.
    if (dm)
        dm->scTillane.Close();
    dm.reset();
    UiTest::TearDown();
}

Variant AdminTest::Scalar(const std::string& sql, const std::string& db)
{
    SessionOptions o;
    o.registry = &SharedServer::Get().registry;
    Session s(SharedServer::Get().home, o);
    // An empty db means the set of the current test.
    s.ChangeDB(db.empty() ? dbName : db);
    return s.scalar(sql);
}

void AdminTest::ExpectMsgDlg(const std::string& part, const std::string& button)
{
    // The handler runs after this function has returned, hence the captures by value. A failed
    // ASSERT leaves only the handler, without clicking.
    Modal.ExpectForm("TfrmMessageBox", [part, button](TForm& f) {
        auto* msg = f.Find<TLabel>("Message");
        ASSERT_NE(msg, nullptr);
        EXPECT_NE(std::string(msg->Caption).find(part), std::string::npos)
            << "message: " << std::string(msg->Caption) << " expected: " << part;
        auto* b = f.Find<TSBitbtn>(button);
        ASSERT_NE(b, nullptr) << button;
        Click(b);
    });
}

void AdminTest::ExpectBox(const std::string& part, int answer) { Modal.ExpectMessage(part, answer); }

} // namespace admintest
