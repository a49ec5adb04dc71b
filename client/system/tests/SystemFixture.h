// End-to-end fixture of the system functions: a temporary server home, a
// fresh demo account set per test, the real server object behind the
// in-process connection, the real data module, and the offscreen window
// harness with its modal responder.
#pragma once

#include "UiTesting.h"
#include "uClientDM.h"
#include "uRDB.h"

#include "platform/sql/Procedures.h"

#include <filesystem>
#include <memory>
#include <string>

namespace systemtest {

struct SharedServer {
    std::filesystem::path home;
    std::filesystem::path demoTemplate;
    karst::sql::ProcedureRegistry registry;
    TServerMonitorState monitor;
    TServerContext context;
    static SharedServer& Get();
    ~SharedServer();

private:
    SharedServer();
};

class SystemTest : public karst::uitest::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs the data module in as this operator (the session values and,
    // where the server asks for it, the server's login).
    void LoginAs(const std::string& eid, const std::string& name);
    // A scalar read straight from the account set (outside the client).
    Variant Scalar(const std::string& sql);
    // Expects the program's message dialog with a text holding `part` and
    // answers it with its first (Enter) button.
    void ExpectMsg(const std::string& part);
    std::unique_ptr<TDmClient> dm;
    std::string dbName;
};

} // namespace systemtest
