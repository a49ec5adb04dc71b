/*
 * Sets up the servers that tests run against, one shared in-process server and one loopback host
 * that listens on a port, with helpers that create account sets and run SQL on them.
 * SharedServer::Get builds a temporary home, two templates, a procedure registry and a context on
 * first use. LoopbackHost::Get builds on that, with a home of its own but the same registry and
 * templates, so the host has to end before the shared server does. A suite's procedures must be
 * added before the first Get, because the registry is filled once.
 */
#include "TestServer.h"

#include "database/TemplateBuilder.h"
#include "procedures/ServerProcedures.h"
#include "uServerApp.h"
#include "uServerConfig.h"

#include "platform/sql/Session.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#ifdef KARST_TESTING_WITH_GTEST
#include <gtest/gtest.h>
#endif

using namespace karst::sql;

namespace karst::testing {
namespace {

// The shared server once it is made (LoopbackHost::Stop must not make it).
std::atomic<SharedServer*> madeShared{nullptr};

#ifdef KARST_TESTING_WITH_GTEST
// A test program ends the loopback host when its last test has run, while
// main() is still running.
class StopHostAtProgramEnd : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override { LoopbackHost::Stop(); }
};
#endif

// A local static is built on the first call, so adders can be registered from another source
// file's static initialisers, whatever order those run in.
std::vector<std::function<void(ProcedureRegistry&)>>& TestProcedureAdders()
{
    static std::vector<std::function<void(ProcedureRegistry&)>> adders;
    return adders;
}

void BuildTemplateOrFail(const std::filesystem::path& file, AccountSetKind kind)
{
    karst::database::TemplateOptions o;
    o.kind = kind == AccountSetKind::Demo ? karst::database::TemplateKind::Demo : karst::database::TemplateKind::Empty;
    try {
        karst::database::BuildTemplate(file, o);
    } catch (const std::exception& e) {
        throw SetupError(std::string("the ") + (kind == AccountSetKind::Demo ? "demo" : "empty") +
                         " account-set template cannot be built: " + e.what());
    }
}

// Opens the database directly, without a TKarstServer, so no operator login is involved.
std::unique_ptr<Session> OpenOn(const TServerContext& ctx, const std::string& db)
{
    SessionOptions o;
    o.registry = ctx.registry;
    auto s = std::make_unique<Session>(ctx.home, o);
    s->ChangeDB(db);
    return s;
}

} // namespace

TempHome::TempHome(const std::string& prefix)
{
    // mkdtemp writes the real name over the X's in place, so the buffer must be writable and holds
    // the final path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw SetupError("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempHome::~TempHome()
{
    // With an error code, a file that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The constant true lets a suite make this call as the initialiser of a static variable, ahead of
// the first test.
bool AddTestProcedures(std::function<void(ProcedureRegistry&)> add)
{
    TestProcedureAdders().push_back(std::move(add));
    return true;
}

void SaveTestConnectionString(const std::filesystem::path& home, const std::string& login, const std::string& password,
                              const std::string& windows)
{
    TConnectionString cs;
    cs.ServerName = "127.0.0.1";
    cs.LoginName = login;
    cs.Password = password;
    cs.WindowsSecurity = windows;
    SaveConnectionString(home, cs);
}

// Sends each parameter as [name, value, empty, empty]. Only the answer 1 counts as accepted, so an
// answer of 0 ends in SetupError; the output packet is dropped.
void LogInServerObject(TKarstServer& server, const std::string& eid, const std::string& password)
{
    Variant out;
    const int rc = server.ExecuteProc(
        "d_CheckPassword;1",
        Variant::array(std::vector<Variant>{
            Variant::array(std::vector<Variant>{Variant("@szOperatorID"), Variant(eid), Variant(), Variant()}),
            Variant::array(std::vector<Variant>{Variant("@szPassword"), Variant(password), Variant(), Variant()})}),
        out);
    if (rc != 1)
        throw SetupError("the login of operator " + eid + " was refused (d_CheckPassword answered " +
                         std::to_string(rc) + ")");
}

ProcedureDef CreateBillPosting(ProcBody body)
{
    return {"D_createbill",
            {{"@nBilID", DataType::Integer, 0, ParamDirection::InputOutput},
             {"@szGIDo", DataType::String, 50, ParamDirection::InputOutput},
             {"@szUIDo", DataType::String, 50, ParamDirection::InputOutput},
             {"@szBIDo", DataType::String, 50, ParamDirection::InputOutput},
             {"@szSIDo", DataType::String, 50, ParamDirection::InputOutput}},
            {},
            std::move(body)};
}

TServerContext MakeTestContext(const std::filesystem::path& home, const ProcedureRegistry* registry,
                               IServerMonitor* monitor, std::filesystem::path demoTemplate,
                               std::filesystem::path emptyTemplate)
{
    TServerContext c;
    c.home = home;
    // Registry and monitor are held as plain pointers, so both must outlive the context and its
    // copies.
    c.monitor = monitor;
    c.registry = registry;
    c.requireLogin = true;
    // The template paths are captured by value, and remove stays false because the same files
    // serve later account sets too.
    c.buildTemplate = [demoTemplate, emptyTemplate](bool demo, bool& remove) {
        remove = false;
        return demo ? demoTemplate : emptyTemplate;
    };
    return c;
}

std::string NewDbName(const std::string& prefix)
{
    // One counter serves every prefix: if the first name asked for ends in 1, the next ends in 2
    // even under another prefix.
    static std::atomic<int> seq{0};
    return prefix + std::to_string(++seq);
}

void CreateAccountSet(const TServerContext& ctx, const std::string& name, AccountSetKind kind)
{
    TKarstServer maker(ctx);
    maker.ConnectDB("PC-TEST", "127.0.0.1");
    // Here 0 means success, unlike the password check, where 1 does.
    const int rc = maker.CreateZT(name, kind == AccountSetKind::Demo ? "1" : "0");
    if (rc != 0)
        throw SetupError("the account set " + name + " cannot be created (CreateZT answered " + std::to_string(rc) +
                         ")");
}

std::string NewAccountSet(const TServerContext& ctx, AccountSetKind kind)
{
    std::string name = NewDbName();
    CreateAccountSet(ctx, name, kind);
    return name;
}

// Looks for the file itself, for example data/T1.db under the home for the name T1; a lookup that
// fails counts as absent.
bool AccountSetExists(const TServerContext& ctx, const std::string& name)
{
    std::error_code ec;
    return std::filesystem::exists(ctx.home / "data" / (name + ".db"), ec);
}

// Each call opens a session and drops it at the end of the statement, so state held by a session
// does not carry over to the next call. QueryOn and ExecOn work the same way.
Variant ScalarOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                 const std::vector<Variant>& params)
{
    return OpenOn(ctx, db)->scalar(sql, params);
}

ResultSet QueryOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                  const std::vector<Variant>& params)
{
    return OpenOn(ctx, db)->query(sql, params);
}

long long ExecOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                 const std::vector<Variant>& params)
{
    return OpenOn(ctx, db)->exec(sql, params);
}

// ---- the shared server ---------------------------------------------------------

SharedServer::SharedServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "karst-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw SetupError("cannot make a temporary folder " + pattern);
    home = pattern;
    // A constructor that throws gets no destructor call, so the catch below has to remove the
    // folder itself.
    try {
        // The client's own files (CONFIG.INI and the like) stay out of the
        // user's home as well.
        clientHome = home / "client";
        std::filesystem::create_directories(clientHome);
        setenv("TILLANE_HOME", clientHome.c_str(), 1);

        demoTemplate = home / "demo-template.db";
        emptyTemplate = home / "empty-template.db";
        BuildTemplateOrFail(demoTemplate, AccountSetKind::Demo);
        BuildTemplateOrFail(emptyTemplate, AccountSetKind::Empty);

        // Every procedure the program links, the server's own, then the
        // suite's.
        const ProcedureRegistry& global = ProcedureRegistry::global();
        for (const auto& name : global.names())
            if (const ProcedureDef* def = global.find(name))
                registry.add(*def);
        RegisterServerProcedures(registry);
        // The suite's adders come last and so receive a registry that already holds the others.
        for (const auto& add : TestProcedureAdders())
            add(registry);

        // As the real server: no data calls before an operator's login.
        context = MakeTestContext(home, &registry, &monitor, demoTemplate, emptyTemplate);
        SaveTestConnectionString(home);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        throw;
    }
}

SharedServer::~SharedServer()
{
    // The host's connections use the registry and templates.
    host.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

SharedServer& SharedServer::Get()
{
    // A failure is kept: the tests after the first fail at once with the
    // same reason.
    static std::optional<std::string> failure;
    static std::unique_ptr<SharedServer> server;
    static std::once_flag once;
    // The exception is caught inside the lambda: if it left call_once, the next caller would run
    // the whole set-up again.
    std::call_once(once, [] {
        try {
            server.reset(new SharedServer());
            madeShared = server.get();
        } catch (const std::exception& e) {
            failure = std::string("the test server cannot be made: ") + e.what();
        }
    });
    if (failure)
        throw SetupError(*failure);
    return *server;
}

// ---- the loopback host -----------------------------------------------------------

LoopbackHost::LoopbackHost()
{
    SharedServer& shared = SharedServer::Get();
    server_ = std::make_unique<THubrexServer>(home_.path(), nullptr, nullptr);
    if (!server_->Lock())
        throw SetupError("the loopback host's home is locked: " + home_.path().string());
    server_->Prepare();
    // The templates and procedures of the shared server.
    TServerContext& ctx = server_->Context();
    ctx.registry = &shared.registry;
    // Holding shared by reference is enough, since ~SharedServer ends the host first.
    ctx.buildTemplate = [&shared](bool demo, bool& remove) {
        remove = false;
        return demo ? shared.demoTemplate : shared.emptyTemplate;
    };
    SaveTestConnectionString(home_.path());
    try {
        // Port 0 lets the system pick a free port, which clients then learn through Port().
        server_->Start("127.0.0.1", 0);
    } catch (const std::exception& e) {
        throw SetupError(std::string("the loopback host cannot listen: ") + e.what());
    }
}

LoopbackHost::~LoopbackHost()
{
    // The server is stopped and destroyed in the body, before home_ is destroyed as a member.
    if (server_)
        server_->Stop();
    server_.reset();
}

LoopbackHost& LoopbackHost::Get()
{
    SharedServer& shared = SharedServer::Get();
    // Made once; a failure is kept as for the shared server.
    if (!shared.host && shared.hostFailure.empty()) {
        try {
            shared.host.reset(new LoopbackHost());
        } catch (const std::exception& e) {
            shared.hostFailure = std::string("the loopback host cannot be made: ") + e.what();
        }
#ifdef KARST_TESTING_WITH_GTEST
        // The static makes sure the listener is appended once, even if the host is made again;
        // gtest's listener list owns it.
        static const bool stopAtEnd = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new StopHostAtProgramEnd);
            return true;
        }();
        (void)stopAtEnd;
#endif
    }
    if (!shared.host)
        throw SetupError(shared.hostFailure);
    return *shared.host;
}

void LoopbackHost::Stop()
{
    if (SharedServer* shared = madeShared.load())
        shared->host.reset();
}

int LoopbackHost::Port() const { return server_->Port(); }

const std::string& LoopbackHost::Fingerprint() const { return server_->Fingerprint(); }

const std::filesystem::path& LoopbackHost::Home() const { return home_.path(); }

const TServerContext& LoopbackHost::Context() const { return server_->Context(); }

} // namespace karst::testing
