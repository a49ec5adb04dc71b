// A temporary server home with a small account-set template, a procedure
// registry with posting procedures that really post, and a server object
// factory bound to them.
#pragma once
#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include "uServerMonitor.h"
#include "testing/TestServer.h"
#include <filesystem>
#include <memory>
#include <string>

namespace servertest {

using TempDir = karst::testing::TempHome;

// Builds the test template: a bill header and line table, the posted-lines
// table, a voucher header and line table, system values and an attachment
// table.
void BuildTestTemplate(const std::filesystem::path& file, bool demo);

// Registers the server's procedures and test posting procedures:
// "D_createbill" moves the staged lines of a bill into d_BilDetail and
// answers -5 with @szGIDo set when a line's goods id is "BAD";
// "D_CW_CreateAccountAgin" answers -1013 for a voucher line of amount 0;
// "D_CW_ModifyAccount" deletes the old voucher, or answers -1 with a message
// when it does not exist. "t_Echo" (@a int, @b varchar, @c out) and
// "t_NoInput" help with the parameter tests.
void RegisterTestProcedures(karst::sql::ProcedureRegistry& r);

// Overwrites the type byte of a table's root page in the file, as a faulty
// disk would (no connection may hold the file).
void DamageTablePage(const std::filesystem::path& file, const std::string& table);

class ServerFixture {
public:
    ServerFixture();
    TServerContext context;
    TServerMonitorState monitor;
    karst::sql::ProcedureRegistry registry;
    TempDir home;
    std::filesystem::path emptyTemplate, demoTemplate;

    std::unique_ptr<TKarstServer> newServer() const { return std::make_unique<TKarstServer>(context); }
    // Logs the administrator (no password) in to the current account set, as
    // the login wizard does.
    static void logIn(TKarstServer& s);
    // A connected and logged-in server object on a new account set of that name.
    std::unique_ptr<TKarstServer> serverOn(const std::string& dbName);
    void setLogin(const std::string& login, const std::string& password, const std::string& windows = "False");
    // A scalar read through a session of its own.
    Variant scalar(const std::string& db, const std::string& sql);
};

} // namespace servertest
