/*
 * Keeps one temporary server home for the whole test process and gives each test an account set
 * and a connected client of its own. The shared part is built on first use, with the template, the
 * procedure registry and the saved connection settings, and is deleted at exit. Set-up then
 * creates a numbered account set through a short-lived server object, connects the data module to
 * a second one, selects the account set and logs in, in that order. Scalar bypasses the client
 * with its own session, so a test can compare what the client reports with what the database
 * holds.
 */
#include "DmFixture.h"

#include "database/TemplateBuilder.h"
#include "procedures/ServerProcedures.h"
#include "database/procedures/LoginProcedures.h"
#include "database/procedures/ShellProcedures.h"
#include "uServerConfig.h"
#include "uSysComn.h"

#include "platform/sql/Session.h"

#include <atomic>
#include <cstdlib>

using namespace karst::sql;

namespace dmtest {
namespace {

// A posting for the tests of the bill save: answers -13 with the four
// record ids set when a staged line's goods id is "BAD13", -1 for "BAD1",
// and posts (0) otherwise.
void RegisterTestPosting(ProcedureRegistry& r)
{
    r.add({"D_createbill",
           {{"@nBilID", DataType::Integer, 0, ParamDirection::InputOutput},
            {"@szGIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szUIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szBIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szSIDo", DataType::String, 50, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id = c["@nBilID"];
               // The minimum turns the staged lines into one value. It is null when nothing is
               // staged, and such a bill is posted.
               const Variant gid = s.scalar("select min(Gid) from d_BakDly where BilId = ?", {id});
               if (!gid.isEmptyOrNull() && gid.toString() == "BAD13") {
                   c.set("@szGIDo", Variant("G13"));
                   c.set("@szUIDo", Variant("U13"));
                   c.set("@szBIDo", Variant("B13"));
                   c.set("@szSIDo", Variant("S13"));
                   return -13;
               }
               // Only the goods id is set here; the other three parameters keep what the caller
               // sent.
               if (!gid.isEmptyOrNull() && gid.toString() == "BAD1") {
                   c.set("@szGIDo", Variant("G1"));
                   return -1;
               }
               s.exec("update d_Bilndx set Draft = 2 where BilId = ?", {id});
               return 0;
           }});
    // The return value 3 differs from the row count 1, so a test can tell which of the two a
    // wrapper hands back.
    r.add({"t_NoInput", {}, {{"N", DataType::Integer}}, [](ProcCall& c) {
               c.addRow({Variant(1)});
               return 3;
           }});
    // Rows, an input, an in/out and an output parameter.
    r.add({"t_RowsAndOut",
           {{"@in", DataType::Integer, 0, ParamDirection::Input, Variant(2)},
            {"@io", DataType::String, 20, ParamDirection::InputOutput},
            {"@out", DataType::String, 20, ParamDirection::Output}},
           {{"N", DataType::Integer}},
           [](ProcCall& c) {
               const int n = c["@in"].toInt();
               for (int i = 0; i < n; ++i)
                   c.addRow({Variant(i)});
               // The input is part of the answer: "a" comes back as "a!", which shows that the
               // value travelled both ways.
               c.set("@io", Variant(c["@io"].toString() + "!"));
               c.set("@out", Variant(std::to_string(n) + " rows"));
               return 7;
           }});
}

} // namespace

SharedServer::SharedServer()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "karst-dm-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and tmpl
    // holds the real path only afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    home = tmpl;
    demoTemplate = home / "demo-template.db";
    karst::database::TemplateOptions o;
    o.kind = karst::database::TemplateKind::Demo;
    karst::database::BuildTemplate(demoTemplate, o);

    RegisterServerProcedures(registry);
    karst::database::RegisterShellProcedures(registry);
    karst::database::RegisterLoginProcedures(registry);
    RegisterTestPosting(registry);

    context.home = home;
    // The context points into this object, so each copy of it is valid only while the shared
    // server lives.
    context.monitor = &monitor;
    context.registry = &registry;
    context.requireLogin = true;
    // The same template file serves each new account set, so the caller is told not to remove it.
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

SharedServer::~SharedServer()
{
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the process.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

SharedServer& SharedServer::Get()
{
    static SharedServer s;
    return s;
}

void DmTest::SetUp()
{
    // The account sets share one home, so the counter keeps their names apart: dmtest1, dmtest2
    // and so on.
    static std::atomic<int> seq{0};
    SharedServer& srv = SharedServer::Get();
    dbName = "dmtest" + std::to_string(++seq);
    {
        TKarstServer maker(srv.context);
        maker.ConnectDB("PC-TEST", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(dbName, "1"), 0);
    }
    dm = std::make_unique<TDmClient>();
    // Constructing the module has set the global DmClient, which the wrappers rely on because they
    // take no module argument.
    ASSERT_EQ(DmClient, dm.get());
    // Copied into the factory by value, so the lambda holds no reference to a local of this
    // function.
    const TServerContext ctx = srv.context;
    dm->scTillane.SetInProcessServer([ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
    dm->scTillane.Open();
    ASSERT_TRUE(dm->AppServerDisp.Assigned());
    dm->AppServerDisp.CallByName("ConnectDb", {"PC-TEST", "127.0.0.1"});
    ASSERT_TRUE(dm->AppServerDisp.CallByName("ChangeDb", {dbName}).toBool());
    // The server answers data calls only after an operator's login.
    ASSERT_EQ(DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant("00000"), Variant("")}), 1);
    OperatorID = "00000";
    OperatorName = "系统管理员";
    LoginDate = EncodeDate(karst::database::DemoYear, 3, 5);
}

void DmTest::TearDown()
{
    // TearDown also runs after a fatal assertion in SetUp, when the module may not have been made
    // yet.
    if (dm)
        dm->scTillane.Close();
    dm.reset();
}

// Opens a new session on each call, on the same home and account set, and needs no connected
// client.
Variant DmTest::Scalar(const std::string& sql)
{
    SessionOptions o;
    o.registry = &SharedServer::Get().registry;
    Session s(SharedServer::Get().home, o);
    s.ChangeDB(dbName);
    return s.scalar(sql);
}

} // namespace dmtest
