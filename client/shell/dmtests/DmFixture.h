// End-to-end fixture: a temporary server home, the demo account set built
// from the template, the real server object behind the in-process
// connection and the real data module connected to it.
#pragma once

#include "uClientDM.h"
#include "uRDB.h"

#include "platform/sql/Procedures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace dmtest {

// What the shared parts of every test hold: the server home with the demo
// template and the procedure registry (server procedures, the shell's, and
// test postings).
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

// A connected data module on a fresh copy of the demo account set.
class DmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A scalar read straight from the account set (outside the client).
    Variant Scalar(const std::string& sql);
    std::unique_ptr<TDmClient> dm;
    std::string dbName;
};

} // namespace dmtest
