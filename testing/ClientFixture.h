// Test support: the client side (library karst_testing; the server side is
// TestServer.h). Every client suite that talks to a server uses these.
//
//   ClientTest<Base>          fixture: each test gets a fresh copy of the demo
//                             (or empty: `kind`) account set `dbName` and a
//                             connected data module `dm` (the program's
//                             DmClient) logged in as `operatorId` (default
//                             "00000", the administrator), the session values
//                             set (account set, operator, login date
//                             DemoYear-03-05). `transport` picks the in-process
//                             connection (default) or the loopback Hubrex host.
//                             Set kind/operatorId/transport in the derived
//                             fixture's constructor. Base is ::testing::Test or
//                             the offscreen window harness (ClientUiTest in
//                             ClientUiFixture.h).
//     Connect(db)             a new data module on `db` (made from the demo
//                             template when missing), logged in again
//     LoginAs(eid, pw)        the server's login as another operator on `dm`
//     SetLoginDate(y, m, d)   moves the login date (LoginDate, LoginDateText)
//     Scalar/Query/Exec(sql[, db])  SQL straight on the account-set file
//     OpenWorkstation(eid)    a second connection (another workstation)
//
//   Workstation               one more data module on the same account set,
//                             logged in as its own operator; Activate() makes
//                             it the program's DmClient (and its operator the
//                             session's) until the returned guard ends.
//
// Set-up failures raise SetupError (TestServer.h) with the reason; gtest
// reports it as the test's failure. Connections never wait for ever: the
// in-process one does not wait at all, the loopback one gives up after 3 s.
#pragma once

#include "testing/TestServer.h"

#include "uClientDM.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace karst::testing {

enum class Transport { InProcess, Loopback };

// The server context of a transport (the shared server's, or the host's).
const TServerContext& ContextOf(Transport t);

// A new data module connected to the account set `db` (ConnectDb and
// ChangeDb done), not logged in yet. The first one made in the program is
// the program's DmClient. SetupError when it cannot connect.
std::unique_ptr<TDmClient> ConnectDataModule(const std::string& db, Transport transport,
                                             const std::string& workstation = "PC-TEST");
// The server's login of the operator on that data module; SetupError when
// refused.
void LogInDataModule(TDmClient& dm, const std::string& eid = "00000", const std::string& password = "");
// The session values of the operator as the login wizard sets them
// (OperatorID, OperatorName, OperatorCode, OperatorIsManager), read through
// that data module.
void SetSessionOperator(TDmClient& dm, const std::string& eid);
// The session values of the open account set and the login date.
void SetSessionAccountSet(const std::string& db);
void SetSessionLoginDate(int year, int month, int day);

// Makes a data module the program's DmClient for its life, and back.
class ActiveDataModule {
public:
    explicit ActiveDataModule(TDmClient* dm);
    ~ActiveDataModule();
    ActiveDataModule(const ActiveDataModule&) = delete;
    ActiveDataModule& operator=(const ActiveDataModule&) = delete;

private:
    TDmClient* previous_;
};

class Workstation {
public:
    Workstation(const std::string& db, const std::string& eid, Transport transport = Transport::InProcess,
                const std::string& password = "");
    ~Workstation();
    TDmClient& Dm() { return *dm_; }
    const std::string& OperatorId() const { return eid_; }

    // While the guard lives, the client's wrappers and windows go through
    // this workstation and the session's operator is its operator.
    class Active {
    public:
        explicit Active(Workstation& w);
        ~Active();
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        ActiveDataModule dm_;
        std::string id_, name_, code_;
        bool manager_;
    };
    std::unique_ptr<Active> Activate() { return std::make_unique<Active>(*this); }

private:
    std::unique_ptr<TDmClient> dm_;
    std::string eid_;
};

// The non-template part of ClientTest.
class ClientSession {
public:
    AccountSetKind kind = AccountSetKind::Demo;
    std::string operatorId = "00000";
    std::string operatorPassword;
    Transport transport = Transport::InProcess;

    std::unique_ptr<TDmClient> dm;
    std::string dbName;

    void Start();   // a new account set and Connect(dbName)
    void Stop();
    void Connect(const std::string& db);
    void LoginAs(const std::string& eid, const std::string& password = "");
    void SetLoginDate(int year, int month, int day) { SetSessionLoginDate(year, month, day); }
    Variant Scalar(const std::string& sql, const std::string& db = {}) const;
    karst::sql::ResultSet Query(const std::string& sql, const std::string& db = {}) const;
    long long Exec(const std::string& sql, const std::string& db = {}) const;
    std::unique_ptr<Workstation> OpenWorkstation(const std::string& eid = "00000", const std::string& password = "");
};

template <class Base = ::testing::Test>
class ClientTest : public Base, protected ClientSession {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        Start();
    }
    void TearDown() override
    {
        Stop();
        Base::TearDown();
    }
};

} // namespace karst::testing
