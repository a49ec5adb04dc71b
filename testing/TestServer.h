// Test support: the server side shared by every test program that talks to
// a server (library karst_testing; the client side is ClientFixture.h).
//
//   SharedServer::Get()      one per test program, made on first use and
//                            removed at exit: a temporary server home, the
//                            demo and the empty account-set templates built
//                            once, a procedure registry with every procedure
//                            the program links (plus the server's own and
//                            what the suite adds with AddTestProcedures), and
//                            the server context bound to them. Logins are
//                            required as on the real server. $TILLANE_HOME
//                            points into the temporary home as well.
//   LoopbackHost::Get()      the real Hubrex host listening on 127.0.0.1 (a
//                            free port), on a home of its own, with the same
//                            templates and registry, for tests that must
//                            cross sockets; ended by LoopbackHost::Stop()
//                            (a test program's own after its last test).
//   NewAccountSet(kind)      a fresh copy of the demo (or empty) set under a
//                            new name; Scalar/Query/Exec run SQL straight on
//                            an account-set file, outside any client/login.
//   TempHome, SaveTestConnectionString, LogInServerObject: the small pieces
//                            the server's own tests and the benchmarks reuse.
//
// Failures to set up (a template that cannot be built, a refused login)
// raise SetupError with the reason; the test fails with that text. When the
// shared server could not be made, every later Get() raises the same error
// at once instead of building again.
#pragma once

#include "uRDB.h"

#include "platform/core/Variant.h"
#include "platform/sql/Procedures.h"
#include "platform/sql/SqlTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class THubrexServer;

namespace karst::testing {

class LoopbackHost;

// The test's set-up could not be made; what() says why.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new temporary folder ("<prefix>-XXXXXX"), removed with the object.
class TempHome {
public:
    explicit TempHome(const std::string& prefix = "karst-test");
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

enum class AccountSetKind { Demo, Empty };

// Adds procedures (test postings, stand-ins) to the registry of the shared
// server and the loopback host. Call it at namespace scope of a test file:
//   const bool added = karst::testing::AddTestProcedures([](auto& r) { ... });
// They are added after every procedure of the program, so they replace
// procedures of the same name.
bool AddTestProcedures(std::function<void(karst::sql::ProcedureRegistry&)> add);

// Writes the server's database login (CONFIG.INI of the server home).
void SaveTestConnectionString(const std::filesystem::path& home, const std::string& login = "sa",
                              const std::string& password = "Secret1", const std::string& windows = "False");

// Logs an operator in on a server object (connected, on its account set) as
// the login wizard does; SetupError when the server refuses.
void LogInServerObject(TKarstServer& server, const std::string& eid = "00000", const std::string& password = "");

// The bill save's posting procedure ("D_createbill" with its record id and
// the four in/out ids of a refused line) with a test's own body.
karst::sql::ProcedureDef CreateBillPosting(karst::sql::ProcBody body);

// A server context on a test home: the registry and monitor given, logins
// required as on the real server, CreateZT copying the two templates (kept
// for the next set).
TServerContext MakeTestContext(const std::filesystem::path& home, const karst::sql::ProcedureRegistry* registry,
                               IServerMonitor* monitor, std::filesystem::path demoTemplate,
                               std::filesystem::path emptyTemplate);

// A fresh account-set name: "<prefix><n>", n counting up in the program.
std::string NewDbName(const std::string& prefix = "testset");

// Account sets and SQL on the server of a context.
std::string NewAccountSet(const TServerContext& ctx, AccountSetKind kind = AccountSetKind::Demo);
void CreateAccountSet(const TServerContext& ctx, const std::string& name, AccountSetKind kind = AccountSetKind::Demo);
bool AccountSetExists(const TServerContext& ctx, const std::string& name);
Variant ScalarOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                 const std::vector<Variant>& params = {});
karst::sql::ResultSet QueryOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                              const std::vector<Variant>& params = {});
long long ExecOn(const TServerContext& ctx, const std::string& db, const std::string& sql,
                 const std::vector<Variant>& params = {});

struct SharedServer {
    std::filesystem::path home;
    std::filesystem::path clientHome;     // $TILLANE_HOME of the program
    std::filesystem::path demoTemplate;
    std::filesystem::path emptyTemplate;
    karst::sql::ProcedureRegistry registry;
    TServerMonitorState monitor;
    TServerContext context;

    // SetupError when the server could not be made.
    static SharedServer& Get();
    ~SharedServer();

    std::unique_ptr<TKarstServer> NewServerObject() const { return std::make_unique<TKarstServer>(context); }
    std::string NewAccountSet(AccountSetKind kind = AccountSetKind::Demo) const
    {
        return testing::NewAccountSet(context, kind);
    }
    Variant Scalar(const std::string& db, const std::string& sql, const std::vector<Variant>& params = {}) const
    {
        return ScalarOn(context, db, sql, params);
    }

private:
    friend class LoopbackHost;
    SharedServer();
    std::unique_ptr<LoopbackHost> host;   // made by LoopbackHost::Get
    std::string hostFailure;
};

// The Hubrex host on loopback. Its account sets live in its own home.
class LoopbackHost {
public:
    // SetupError when the host cannot be started.
    static LoopbackHost& Get();
    // Ends the host, if there is one: its connections are closed and the
    // threads that served them have ended when it returns; a later Get()
    // makes a new host. It must run before main() returns: a connection
    // still served at exit meets the program's static objects (the register
    // of open database files, the TLS library) already destroyed, and the
    // program crashes or hangs. A test program does it by itself when its
    // last test has run; any other program calls it.
    static void Stop();
    ~LoopbackHost();
    int Port() const;
    // The fingerprint of the host's certificate, for clients to pin.
    const std::string& Fingerprint() const;
    const std::filesystem::path& Home() const;
    THubrexServer& Server() { return *server_; }
    const TServerContext& Context() const;

private:
    LoopbackHost();
    TempHome home_{"karst-host"};
    std::unique_ptr<THubrexServer> server_;
};

} // namespace karst::testing
