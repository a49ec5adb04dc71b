// End-to-end fixture of the administration windows: a temporary server
// home, account sets built from the real template, the real server object
// behind the in-process connection, the real data module, and the
// offscreen window harness.
#pragma once

#include "uClientDM.h"
#include "uRDB.h"

#include "platform/sql/Procedures.h"
#include "platform/ui/testing/UiTesting.h"

#include <filesystem>
#include <memory>
#include <string>

namespace admintest {

struct SharedServer {
    std::filesystem::path home;
    std::filesystem::path demoTemplate;
    std::filesystem::path emptyTemplate;
    karst::sql::ProcedureRegistry registry;
    TServerMonitorState monitor;
    TServerContext context;
    static SharedServer& Get();
    ~SharedServer();

private:
    SharedServer();
};

class AdminTest : public karst::uitest::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Connects a new data module to the server, in the account set `db`
    // (created from the demo template when it does not exist).
    void Connect(const std::string& db);
    // A scalar read straight from the account set (outside the client).
    Variant Scalar(const std::string& sql, const std::string& db = {});
    // The next modal window is the program's message dialog with a text
    // containing `part`; it is answered with the button of that name.
    void ExpectMsgDlg(const std::string& part, const std::string& button = "OK");
    // The next modal window is a message box with a text containing `part`.
    void ExpectBox(const std::string& part, int answer = IDOK);
    std::unique_ptr<TDmClient> dm;
    std::string dbName;
};

// A fresh account-set name for each test.
std::string NewDbName();

} // namespace admintest
