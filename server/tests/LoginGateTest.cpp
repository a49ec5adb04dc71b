// The server object's login: what a connection may call before an
// operator's password has been accepted, and which account set a login
// opens. Calls go through Invoke, the way the transport delivers them.
#include "ServerFixture.h"
#include "database/Passwords.h"
#include "testing/TestServer.h"
#include "uWriteQueue.h"
#include "testing/ProcParams.h"
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using karst::testing::ProcParams;

using namespace servertest;

namespace {

class LoginGate : public ::testing::Test {
protected:
    ServerFixture fx;
    std::unique_ptr<TKarstServer> s;

    void SetUp() override
    {
        s = fx.serverOn("Alpha");   // made and logged in by the fixture
        fx.serverOn("Beta");
        // A fresh connection, not logged in.
        s = fx.newServer();
        call(DISPID_ConnectDB, {Variant("PC"), Variant("10.0.0.1")});
        call(DISPID_ChangeDB, {Variant("Alpha")});
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                           "' where eid = '00000'");
    }
    Variant call(int dispId, std::vector<Variant> args) { return s->Invoke(dispId, args); }
    int checkPassword(const std::string& password)
    {
        Variant out;
        return call(DISPID_ExecuteProc, {Variant("d_CheckPassword;1"),
                                         ProcParams({{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant(password)}}),
                                         out})
            .toInt();
    }
    bool refused(int dispId, std::vector<Variant> args)
    {
        try {
            s->Invoke(dispId, args);
            return false;
        } catch (const std::exception& e) {
            return std::string(e.what()) == NotLoggedInText;
        }
    }
};

TEST_F(LoginGate, DataCallsAreRefusedUntilThePasswordIsAccepted)
{
    Variant out;
    EXPECT_TRUE(refused(DISPID_ExecuteSQL, {Variant("delete from d_Goods")}));
    EXPECT_TRUE(refused(DISPID_OpenSQL, {Variant("select * from d_Goods")}));
    EXPECT_TRUE(refused(DISPID_OpenProc, {Variant("t_Echo"), Variant::null()}));
    EXPECT_TRUE(refused(DISPID_ExecuteProc, {Variant("t_Echo"), Variant::null(), out}));
    EXPECT_TRUE(refused(DISPID_SaveBil, {Variant("x"), Variant("y"), Variant("D"), Variant(0), out}));
    EXPECT_TRUE(refused(DISPID_BackUpDataBase, {Variant("Alpha"), Variant("b1")}));
    EXPECT_TRUE(refused(DISPID_GetUserPass, {out, out, out, out, out}));
    EXPECT_THROW(s->GetRecords(PV_QryOpenName), Exception);
    // Only the one system value of the data version can be read.
    EXPECT_TRUE(refused(DISPID_ExecuteProc, {Variant("d_Get_Systemdata;1"),
                                             ProcParams({{"@prm_Name", Variant("Company")}}), out}));

    // A wrong password changes nothing; the right one opens the set.
    EXPECT_EQ(checkPassword("wrong"), 0);
    EXPECT_EQ(checkPassword("secret "), 0);   // compared as typed
    EXPECT_TRUE(refused(DISPID_OpenSQL, {Variant("select * from d_Goods")}));
    EXPECT_EQ(checkPassword("secret"), 1);
    EXPECT_TRUE(s->LoggedIn());
    EXPECT_EQ(s->LoginOperator(), "00000");
    call(DISPID_OpenSQL, {Variant("select count(*) from d_Goods")});
    EXPECT_EQ(s->GetRecords(PV_QryOpenName).RowCount(), 1);
}

TEST_F(LoginGate, WhatTheWizardNeedsStaysOpen)
{
    call(DISPID_ChangeDB, {Variant("master")});
    call(DISPID_GetZt, {});
    call(DISPID_OpenProc, {Variant("Karst_GetCS;1"), Variant::null()});
    EXPECT_EQ(s->GetRecords(PV_SpOpenName).RowCount(), 2);
    call(DISPID_ChangeDB, {Variant("Alpha")});
    call(DISPID_OpenProc, {Variant("d_LoadLoginUser;1"), Variant::null()});
    EXPECT_EQ(s->GetRecords(PV_SpOpenName).RowCount(), 1);
    call(DISPID_Refresh, {});
    EXPECT_TRUE(refused(DISPID_OpenProc, {Variant("t_NoInput"), Variant::null()}));
    // Where account sets exist, no new one is made before a login (only a
    // server without any needs that).
    call(DISPID_ChangeDB, {Variant("master")});
    EXPECT_TRUE(refused(DISPID_CreateZT, {Variant("Gamma"), Variant("0")}));
    EXPECT_TRUE(refused(DISPID_OpenSQL, {Variant("select * from d_Goods")}));
}

TEST_F(LoginGate, ALoginBelongsToItsAccountSet)
{
    ASSERT_EQ(checkPassword("secret"), 1);
    call(DISPID_ChangeDB, {Variant("Beta")});
    EXPECT_FALSE(s->LoggedIn());
    EXPECT_TRUE(refused(DISPID_ExecuteSQL, {Variant("delete from d_Goods")}));
    // The catalog is maintained by an operator who has logged in.
    call(DISPID_ChangeDB, {Variant("master")});
    EXPECT_TRUE(s->LoggedIn());
    // Back in the set of the login (a cancelled re-login) the session holds.
    call(DISPID_ChangeDB, {Variant("Alpha")});
    EXPECT_TRUE(s->LoggedIn());
    // ConnectDB again (the wizard of a running session) keeps the login of
    // the connection; a new connection has none.
    call(DISPID_ConnectDB, {Variant("PC"), Variant("10.0.0.1")});
    call(DISPID_ChangeDB, {Variant("Alpha")});
    EXPECT_TRUE(s->LoggedIn());
    auto other = fx.newServer();
    other->ConnectDB("PC", "10.0.0.2");
    other->ChangeDB("Alpha");
    EXPECT_FALSE(other->LoggedIn());
}

// Writes go through the server's gate; the first one that waits there meets
// a change of rights made meanwhile by another workstation (as when it
// waits in line behind the administrator's save of the rights window).
struct RightsChangeWhileWaiting : karst::sql::WriteGate {
    std::function<void()> change;
    bool enter(karst::sql::Session& session) override
    {
        if (auto c = std::exchange(change, nullptr))
            c();
        return ServerWriteGate().enter(session);
    }
    void leave(karst::sql::Session& session) override { ServerWriteGate().leave(session); }
};

// A call works with the rights read as it began. A change of rights that
// lands while it runs holds from the next call on: a statement the call
// prepared under the rights it began with is not kept as if prepared under
// the new ones.
TEST(RightsOfACall, AStatementPreparedWhileRightsChangeIsNotKeptForTheNextCall)
{
    ServerFixture fx;
    {
        auto admin = fx.serverOn("Alpha");
        admin->ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) "
                          "values ('00001', NULL, 0, '00001', 'clerk')");
        admin->ExecuteSQL("insert into d_Group (Id, Name, SysId) values (3, '业务组', 0)");
        admin->ExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('00001', 3)");
        admin->ExecuteSQL("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 40009, '1')");
    }
    auto clerk = fx.newServer();
    clerk->ConnectDB("PC", "10.0.0.1");
    clerk->ChangeDB("Alpha");
    karst::testing::LogInServerObject(*clerk, "00001", "");
    auto write = [&](const std::string& number) {
        std::vector<Variant> a{Variant("insert into d_Bilndx (BilType, Number) values (12, '" + number + "')")};
        try {
            clerk->Invoke(DISPID_ExecuteSQL, a);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    ASSERT_EQ(write("B1"), "");

    RightsChangeWhileWaiting gate;
    gate.change = [&] {
        karst::testing::ExecOn(fx.context, "Alpha", "delete from d_Right where GroupId = 3");
        BumpRightsGeneration();
    };
    clerk->DbSession()->setWriteGate(&gate);
    EXPECT_EQ(write("B2"), "");   // began while the right was held
    EXPECT_NE(write("B3").find("的权限"), std::string::npos);
    clerk->DbSession()->setWriteGate(&ServerWriteGate());
    EXPECT_EQ(fx.scalar("Alpha", "select count(*) from d_Bilndx where Number = 'B3'").toInt(), 0);
}

} // namespace
