/*
 * Connects client data modules to a test server, logs operators in and fills the client's global
 * session values. ClientSession::Start makes an account set and calls Connect, which replaces the
 * data module, logs in and then sets those globals; a Workstation holds a further connection of
 * its own. Calls that go through the global DmClient are steered by ActiveDataModule guards, which
 * put the earlier pointer back when they end. The SQL helpers bypass the data module and use the
 * transport's server context.
 */
#include "ClientFixture.h"

#include "database/TemplateBuilder.h"
#include "uSysComn.h"

#include "platform/data/ClientDataSet.h"

using karst::sql::ResultSet;

namespace karst::testing {

const TServerContext& ContextOf(Transport t)
{
    return t == Transport::Loopback ? LoopbackHost::Get().Context() : SharedServer::Get().context;
}

std::unique_ptr<TDmClient> ConnectDataModule(const std::string& db, Transport transport,
                                             const std::string& workstation)
{
    auto dm = std::make_unique<TDmClient>();
    try {
        if (transport == Transport::Loopback) {
            dm->scTillane.SetPort(LoopbackHost::Get().Port());
            dm->scTillane.SetPinnedFingerprint(LoopbackHost::Get().Fingerprint());
            dm->scTillane.SetConnectTimeoutMs(3000);
        } else {
            // The factory captures a copy of the context, as it may run after this function has
            // returned. Each call makes a server object of its own.
            const TServerContext ctx = SharedServer::Get().context;
            dm->scTillane.SetInProcessServer(
                [ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
        }
        dm->scTillane.Open();
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError("the data module cannot connect to the server: " + std::string(e.what()));
    }
    if (!dm->AppServerDisp.Assigned())
        throw SetupError("the data module has no server object after connecting");
    // A refusal can come as an exception or as a false answer; both end in SetupError.
    bool opened = false;
    try {
        dm->AppServerDisp.CallByName("ConnectDb", {workstation, "127.0.0.1"});
        opened = dm->AppServerDisp.CallByName("ChangeDb", {db}).toBool();
    } catch (const std::exception& e) {
        throw SetupError("the server does not open the account set " + db + ": " + e.what());
    }
    if (!opened)
        throw SetupError("the server does not open the account set " + db);
    return dm;
}

// Guards nest: each remembers the pointer it found, so they must end in the reverse order of their
// making.
ActiveDataModule::ActiveDataModule(TDmClient* dm) : previous_(DmClient) { DmClient = dm; }

ActiveDataModule::~ActiveDataModule() { DmClient = previous_; }

void LogInDataModule(TDmClient& dm, const std::string& eid, const std::string& password)
{
    ActiveDataModule use(&dm);
    const int rc = DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant(eid), Variant(password)});
    if (rc != 1)
        throw SetupError("the login of operator " + eid + " was refused (d_CheckPassword answered " +
                         std::to_string(rc) + ")");
}

// Reads the operator list row by row and assigns the globals only on a match, so an unknown
// operator leaves them as they were.
void SetSessionOperator(TDmClient& dm, const std::string& eid)
{
    ActiveDataModule use(&dm);
    TClientDataSet ds;
    DmOpenProcNoParams("d_LoadLoginUser;1", &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.FieldByName("EID")->AsString() != eid)
            continue;
        OperatorID = eid;
        // The login wizard's names: the administrator has no employee record.
        OperatorName = eid == "00000" ? std::string("系统管理员") : ds.FieldByName("EFULLNAME")->AsString();
        OperatorCode = ds.FieldByName("eUserCode")->AsString();
        OperatorIsManager = ds.FieldByName("IsManager")->AsInteger() == 1;
        return;
    }
    throw SetupError("the operator " + eid + " is not in the account set");
}

void SetSessionAccountSet(const std::string& db)
{
    CurrentDBName = db;
    CurrentZtName = db;
}

void SetSessionLoginDate(int year, int month, int day)
{
    LoginDate = EncodeDate(year, month, day);
    LoginDateText = FormatDateTime("yyyy-mm-dd", LoginDate);
}

// ---- a second workstation -------------------------------------------------------

Workstation::Workstation(const std::string& db, const std::string& eid, Transport transport,
                         const std::string& password)
    : eid_(eid)
{
    // The counter is raised before use, so the first name is PC-TEST-2 and differs from the
    // default PC-TEST of ConnectDataModule.
    static int seq = 1;
    dm_ = ConnectDataModule(db, transport, "PC-TEST-" + std::to_string(++seq));
    LogInDataModule(*dm_, eid, password);
}

Workstation::~Workstation()
{
    if (dm_)
        dm_->scTillane.Close();
}

// dm_ is declared first, so DmClient switches first; the old operator values are copied before the
// body overwrites them. When the operator is not found the constructor throws, and dm_'s
// destructor gives DmClient back.
Workstation::Active::Active(Workstation& w)
    : dm_(&w.Dm()), id_(OperatorID), name_(OperatorName), code_(OperatorCode), manager_(OperatorIsManager)
{
    SetSessionOperator(w.Dm(), w.OperatorId());
}

// The operator values return here; DmClient follows when dm_ is destroyed after the body.
Workstation::Active::~Active()
{
    OperatorID = id_;
    OperatorName = name_;
    OperatorCode = code_;
    OperatorIsManager = manager_;
}

// ---- the fixture ------------------------------------------------------------------

void ClientSession::Start()
{
    dbName = NewAccountSet(ContextOf(transport), kind);
    Connect(dbName);
}

void ClientSession::Stop()
{
    if (dm)
        dm->scTillane.Close();
    dm.reset();
}

// Leaves dbName alone: after connecting to another set, OpenWorkstation and the SQL helpers called
// without a db still use dbName.
void ClientSession::Connect(const std::string& db)
{
    const TServerContext& ctx = ContextOf(transport);
    if (!AccountSetExists(ctx, db))
        CreateAccountSet(ctx, db, AccountSetKind::Demo);
    // The old module goes first, since the new one has to be DmClient for the check below.
    Stop();
    dm = ConnectDataModule(db, transport);
    if (DmClient != dm.get())
        throw SetupError("another data module is the program's DmClient");
    LogInDataModule(*dm, operatorId, operatorPassword);
    SetSessionAccountSet(db);
    SetSessionOperator(*dm, operatorId);
    SetSessionLoginDate(karst::database::DemoYear, 3, 5);
}

void ClientSession::LoginAs(const std::string& eid, const std::string& password)
{
    if (!dm)
        throw SetupError("LoginAs without a connection");
    // A refused login throws here, before the session's operator changes.
    LogInDataModule(*dm, eid, password);
    SetSessionOperator(*dm, eid);
}

Variant ClientSession::Scalar(const std::string& sql, const std::string& db) const
{
    return ScalarOn(ContextOf(transport), db.empty() ? dbName : db, sql);
}

ResultSet ClientSession::Query(const std::string& sql, const std::string& db) const
{
    return QueryOn(ContextOf(transport), db.empty() ? dbName : db, sql);
}

long long ClientSession::Exec(const std::string& sql, const std::string& db) const
{
    return ExecOn(ContextOf(transport), db.empty() ? dbName : db, sql);
}

std::unique_ptr<Workstation> ClientSession::OpenWorkstation(const std::string& eid, const std::string& password)
{
    return std::make_unique<Workstation>(dbName, eid, transport, password);
}

} // namespace karst::testing
