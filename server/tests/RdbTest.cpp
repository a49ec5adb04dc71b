// The server object's data calls, providers, saves and connection methods,
// called directly.
#include "ServerFixture.h"
#include "database/procedures/LoginProcedures.h"
#include "platform/core/StrUtils.h"
#include "testing/ProcParams.h"
#include <gtest/gtest.h>

using karst::testing::OutParam;

using namespace servertest;

namespace {

Variant packet(std::vector<std::pair<std::string, Variant>> items)
{
    std::vector<Variant> v;
    for (auto& [n, x] : items)
        v.push_back(Variant::array({Variant(n), x, Variant(0), Variant(0)}));
    return Variant::array(std::move(v));
}


class RdbTest : public ::testing::Test {
protected:
    ServerFixture fx;
};

} // namespace

TEST_F(RdbTest, MethodsByNumberAndByNameIgnoringCase)
{
    auto s = fx.newServer();
    EXPECT_EQ(s->GetIDOfName("ConnectDb"), DISPID_ConnectDB);
    EXPECT_EQ(s->GetIDOfName("changedb"), DISPID_ChangeDB);
    EXPECT_EQ(s->GetIDOfName("Getzt"), DISPID_GetZt);
    EXPECT_EQ(s->GetIDOfName("UPDATEDATA"), 19);
    EXPECT_EQ(s->GetIDOfName("Refresh"), 20);
    EXPECT_EQ(s->GetIDOfName("NoSuchMethod"), -1);

    std::vector<Variant> args{Variant("PC1"), Variant("10.1.1.1")};
    EXPECT_EQ(s->InvokeByName("ConnectDb", args), Variant(true));
    args = {Variant("master")};
    EXPECT_EQ(s->InvokeByName("ChangeDb", args), Variant(true));
    args = {};
    EXPECT_EQ(s->InvokeByName("Getzt", args), Variant(0));
    EXPECT_EQ(s->Invoke(DISPID_Refresh, args), Variant());

    EXPECT_THROW(s->Invoke(17, args), Exception);
    EXPECT_THROW(s->Invoke(99, args), Exception);
    args = {Variant("only one")};
    EXPECT_THROW(s->Invoke(DISPID_SaveBil, args), Exception);   // wrong count
}

TEST_F(RdbTest, ConnectionCountAndWorkstationList)
{
    {
        auto a = fx.newServer();
        auto b = fx.newServer();
        EXPECT_EQ(fx.monitor.ConnectionCount(), 2);
        a->ConnectDB("PC-A", "10.0.0.1");
        b->ConnectDB("PC-B", "10.0.0.2");
        a->ConnectDB("PC-A", "10.0.0.7");   // the same workstation from elsewhere
    }
    EXPECT_EQ(fx.monitor.ConnectionCount(), 0);
    auto rows = fx.monitor.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ComputerName, "PC-A");
    EXPECT_EQ(rows[1].ComputerName, "PC-B");
}

TEST(ConnectionList, RowsAreFoundByNameOrAddressWithoutGaps)
{
    TConnectionList l;
    EXPECT_EQ(l.Add("A", "1.1.1.1", "t1"), 0);
    EXPECT_EQ(l.Add("B", "1.1.1.2", "t2"), 1);
    EXPECT_EQ(l.Add("A", "9.9.9.9", "t3"), 0);   // same name, new address
    EXPECT_EQ(l.Add("C", "1.1.1.2", "t4"), 1);   // same address, new name
    EXPECT_EQ(l.Add("D", "1.1.1.4", "t5"), 2);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Rows()[0].LoginTime, "t3");
    EXPECT_EQ(l.Rows()[1].LoginTime, "t4");
    EXPECT_EQ(l.Rows()[1].ComputerName, "B");
}

TEST_F(RdbTest, CallsBeforeConnectAndUnknownDatabasesFailWithText)
{
    auto s = fx.newServer();
    EXPECT_THROW(s->ChangeDB("master"), Exception);
    EXPECT_THROW(s->ExecuteSQL("select 1"), Exception);
    Variant out;
    EXPECT_EQ(s->SaveBil("x", "y", "D", 0, out), SaveFailed);
    EXPECT_EQ(s->SaveCount("x", "y", 0, out), SaveFailed);
    s->ConnectDB("PC", "1.2.3.4");
    try {
        s->ChangeDB("NoSuchSet");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchSet"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s->CurrentDatabase(), "master");
    for (const char* bad : {"../etc", "a/b", "x\\y"})
        EXPECT_THROW(s->ChangeDB(bad), Exception) << bad;
}

TEST_F(RdbTest, OpenSqlThenProviderAndExecuteSql)
{
    auto s = fx.serverOn("acme");
    EXPECT_EQ(s->ExecuteSQL("insert into d_Goods (Gid, Name) values ('1', '甲') insert into d_Goods (Gid, Name) values ('2', '乙')"), 2);
    EXPECT_EQ(s->OpenSQL("select Gid, Name from d_Goods order by Gid"), 0);
    TDataPacket p = s->GetRecords(PV_QryOpenName);
    ASSERT_EQ(p.RowCount(), 2);
    EXPECT_EQ(p.Columns[1].Name, "Name");
    EXPECT_EQ(p.Columns[1].DataType, TFieldType::ftString);
    EXPECT_EQ(p.Rows[1][1], Variant("乙"));
    EXPECT_FALSE(p.Params.has_value());
    EXPECT_THROW(s->GetRecords("pv_nothing"), Exception);
    EXPECT_THROW(s->GetRecords(PV_QryExecuteName), Exception);
    // A syntax error comes back as an error and the object keeps serving.
    EXPECT_THROW(s->ExecuteSQL("selectt * frm"), Exception);
    EXPECT_EQ(s->ExecuteSQL("delete from d_Goods where Gid = '1'"), 1);
}

TEST_F(RdbTest, ProcedureParametersMatchByNameIgnoringCase)
{
    auto s = fx.serverOn("acme");
    Variant out;
    // Name case differs; @a is not named, so it gets its default (7), not a
    // value left over from another parameter.
    EXPECT_EQ(s->ExecuteProc("T_ECHO;1", packet({{"@B", Variant("x")}}), out), 42);
    EXPECT_EQ(OutParam(out, "@c"), Variant("7/x"));
    ASSERT_TRUE(out.isArray());
    EXPECT_EQ(out.count(), 1);                       // only outputs and in/outs
    EXPECT_EQ(out[0][3], Variant(static_cast<int>(TParamType::ptOutput)));

    // A procedure without outputs gives Null; the Null packet of "@@" works
    // when the procedure has no inputs, and fails when it has some.
    EXPECT_EQ(s->ExecuteProc("t_NoInput", Variant::null(), out), 3);
    EXPECT_TRUE(out.isNull());
    try {
        s->ExecuteProc("t_Echo", Variant::null(), out);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Variant is not an array");
    }
    EXPECT_THROW(s->OpenProc("t_Echo", Variant::null()), Exception);
    EXPECT_THROW(s->ExecuteProc("no_such_proc", Variant::null(), out), Exception);

    // Prepare, then fetch through the procedure provider: rows and the whole
    // parameter list with the return value first.
    EXPECT_EQ(s->OpenProc("t_echo", packet({{"@a", Variant("5")}, {"@b", Variant("y")}})), 0);
    TDataPacket p = s->GetRecords(PV_SpOpenName);
    ASSERT_EQ(p.RowCount(), 1);
    EXPECT_EQ(p.Rows[0][0], Variant(5));
    ASSERT_TRUE(p.Params.has_value());
    EXPECT_EQ(p.Params->Items(0).ParamType(), TParamType::ptResult);
    EXPECT_EQ(p.Params->Items(0).Value().toInt(), 42);
    EXPECT_EQ(p.Params->ParamByName("@C").Value(), Variant("5/y"));
}

TEST(FindParamValue, FirstMatchInUpperCaseElseUnchanged)
{
    Variant p = packet({{"@x", Variant(1)}, {"@X", Variant(2)}});
    Variant v = Variant("keep");
    EXPECT_TRUE(FindParamValue(p, "@X", v));
    EXPECT_EQ(v, Variant(1));
    v = Variant("keep");
    EXPECT_FALSE(FindParamValue(p, "@y", v));
    EXPECT_EQ(v, Variant("keep"));
    EXPECT_THROW(FindParamValue(Variant::null(), "@x", v), EVariantError);
}

TEST_F(RdbTest, AppliedInsertsGoToTheQueryTableInOneTransaction)
{
    auto s = fx.serverOn("acme");
    s->OpenSQL("select FileId, Name, Size from [d_File] where 1=0");
    TDelta d;
    d.Columns = {{"Name", TFieldType::ftString, 100}, {"Size", TFieldType::ftInteger}};
    d.Rows.push_back({TUpdateKind::ukInsert, {}, {Variant("a.txt"), Variant(10)}});
    d.Rows.push_back({TUpdateKind::ukInsert, {}, {Variant("b.txt"), Variant(20)}});
    EXPECT_EQ(s->ApplyUpdates(std::string(PV_QryOpenName), d, 0), 0);
    EXPECT_EQ(fx.scalar("acme", "select sum(Size) from d_File").toInt(), 30);
    // A bad row undoes the good one before it; hostile column names are refused.
    d.Rows[1].NewValues[1] = Variant("not a number");
    d.Columns[0].Name = "Name) values (1,1); drop table d_File; --";
    EXPECT_THROW(s->ApplyUpdates(std::string(PV_QryOpenName), d, 0), Exception);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_File").toInt(), 2);
}

// A row a text of the client's may never insert (a bill marked posted) does
// not go in as an inserted row of the provider either; the rows applied
// with it are undone.
TEST_F(RdbTest, AppliedInsertsMarkNoBillPosted)
{
    fx.serverOn("acme").reset();
    {
        karst::sql::Session schema(fx.home.path());
        schema.ChangeDB("acme");
        schema.executeScript("alter table d_Bilndx add column Draft integer not null default 3");
    }
    auto s = fx.serverOn("acme");
    s->OpenSQL("select BilType, Number, Draft from d_Bilndx where 1=0");
    TDelta d;
    d.Columns = {{"BilType", TFieldType::ftInteger}, {"Number", TFieldType::ftString, 50}, {"Draft", TFieldType::ftInteger}};
    d.Rows.push_back({TUpdateKind::ukInsert, {}, {Variant(12), Variant("XS-D"), Variant(3)}});
    d.Rows.push_back({TUpdateKind::ukInsert, {}, {Variant(12), Variant("XS-P"), Variant("2")}});
    std::string refusal;
    try {
        s->ApplyUpdates(std::string(PV_QryOpenName), d, 0);
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    EXPECT_NE(refusal.find("已过账的单据只能由服务器的过程改写"), std::string::npos) << refusal;
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Bilndx").toInt(), 0);
    d.Rows.pop_back();
    EXPECT_EQ(s->ApplyUpdates(std::string(PV_QryOpenName), d, 0), 0);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Bilndx where Draft = 3").toInt(), 1);
}

// --- SaveBil ----------------------------------------------------------------------

namespace {
const std::string Header = "insert into d_Bilndx (BilType, Number) values (12, 'XS-1')";
std::string lines(int n, const std::string& gid = "G1")
{
    std::string t;
    for (int i = 0; i < n; ++i)
        t += "insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, '" + gid + "', " + std::to_string(i + 1) + ") ";
    return t;
}
} // namespace

TEST_F(RdbTest, SaveBilDraftOrderAndPost)
{
    auto s = fx.serverOn("acme");
    Variant out = Variant("stale");
    // New draft: rows of the last text; the id is put in for #Bilid# in any case.
    EXPECT_EQ(s->SaveBil(Header, "insert into d_BakDly (Bilid, Gid) values (#BILID#, 'G1') " + lines(2), "D", 0, out), 3);
    EXPECT_TRUE(out.isEmpty());
    const int draftId = fx.scalar("acme", "select max(BilId) from d_Bilndx").toInt();
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly where Bilid = " + std::to_string(draftId)).toInt(), 3);

    // Existing draft: the header update and the lines.
    const std::string upd = "update d_Bilndx set Number = 'XS-1b' where BilId = " + std::to_string(draftId);
    const std::string relines = "delete from d_BakDly where Bilid = " + std::to_string(draftId) +
                                " insert into d_BakDly (Bilid, Gid) values (" + std::to_string(draftId) + ", 'G2')";
    // A saved draft answers the lines it holds now (not the rows its texts
    // touched, which count the old lines deleted too).
    EXPECT_EQ(s->SaveBil(upd, relines, "D", draftId, out), 1);
    // An existing id whose header is gone: nothing saved, and -201 (the
    // draft could not be saved), never 0, which reads as "posted".
    EXPECT_EQ(s->SaveBil("update d_Bilndx set Number = 'x' where BilId = 999", relines, "D", 999, out), -201);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly").toInt(), 1);

    // Order.
    EXPECT_EQ(s->SaveBil("insert into d_Order (Number) values ('DD-1')",
                         "insert into d_OrderDetail (Bilid, Gid) values (#Bilid#, 'G9')", "O", 77, out), 1);

    // Post: a new header whatever id is sent, the posting procedure, the
    // staged lines removed, committed.
    EXPECT_EQ(s->SaveBil(Header, lines(2), "S", draftId, out), 0);
    const int postedId = fx.scalar("acme", "select max(BilId) from d_Bilndx").toInt();
    EXPECT_NE(postedId, draftId);
    EXPECT_EQ(OutParam(out, "@nBilID").toInt(), postedId);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BilDetail where Bilid = " + std::to_string(postedId)).toInt(), 2);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly where Bilid = " + std::to_string(postedId)).toInt(), 0);
}

TEST_F(RdbTest, SaveBilNeverReportsAFailureAsSuccess)
{
    auto s = fx.serverOn("acme");
    Variant out;
    const int before = fx.scalar("acme", "select count(*) from d_Bilndx").toInt();
    struct Case {
        const char* what;
        std::string title, detail, kind;
        int bilId;
        int expected;
    };
    const std::vector<Case> cases = {
        {"post whose lines write nothing", Header, "delete from d_BakDly where 1=0", "S", 0, SaveFailed},
        {"draft whose lines write nothing", Header, "delete from d_BakDly where 1=0", "D", 0, -201},
        {"header that inserts nothing", "update d_Bilndx set Number = Number where 1=0", lines(1), "D", 0, SaveFailed},
        {"unknown kind", Header, lines(1), "X", 0, SaveFailed},
        {"empty kind", Header, lines(1), "", 0, SaveFailed},
        {"negative draft id", Header, lines(1), "D", -4, SaveFailed},
        {"posting refused", Header, lines(1, "BAD"), "S", 0, -5},
    };
    for (const auto& c : cases) {
        out = Variant();
        EXPECT_EQ(s->SaveBil(c.title, c.detail, c.kind, c.bilId, out), c.expected) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Bilndx").toInt(), before) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly").toInt(), 0) << c.what;
    }
    // The refusal hands back the goods id that made it.
    EXPECT_EQ(OutParam(out, "@szGIDo"), Variant("BAD"));
    EXPECT_FALSE(s->DbSession()->inTransaction());
}

// A header text that writes into the other index than the save's kind
// (an order's header sent as a draft or a post, a bill's sent as an order)
// is refused with nothing written: its new id named an unrelated row of the
// index the save goes on with, whose lines it took, or which it posted.
TEST_F(RdbTest, SaveBilRefusesAHeaderWrittenToTheOtherIndex)
{
    auto s = fx.serverOn("acme");
    Variant out;
    ASSERT_EQ(s->SaveBil(Header, lines(2), "D", 0, out), 2);
    const std::string draft = fx.scalar("acme", "select max(BilId) from d_Bilndx").toString();
    ASSERT_EQ(fx.scalar("acme", "select count(*) from d_Order").toInt(), 0) << "the order's next id is the draft's";
    const std::string orderHeader = "insert into d_Order (Number) values ('XD-1')";
    const std::string orderLines = "insert into d_OrderDetail (Bilid, Gid) values (#Bilid#, 'G9')";
    struct Case {
        const char* what;
        std::string title, detail, kind;
    } cases[] = {
        {"an order's header as a draft", orderHeader, lines(1), "D"},
        {"an order's header as a post", orderHeader, lines(1), "S"},
        {"a bill's header as an order", Header, orderLines, "O"},
    };
    for (const Case& c : cases) {
        out = Variant();
        EXPECT_EQ(s->SaveBil(c.title, c.detail, c.kind, 0, out), SaveFailed) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Order").toInt(), 0) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_OrderDetail").toInt(), 0) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Bilndx").toInt(), 1) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly where Bilid = " + draft).toInt(), 2) << c.what;
        EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BilDetail").toInt(), 0) << c.what;
    }
    // Sent as what they are, both go in.
    EXPECT_EQ(s->SaveBil(orderHeader, orderLines, "O", 0, out), 1);
    EXPECT_EQ(s->SaveBil(Header, lines(1), "D", 0, out), 1);
    EXPECT_FALSE(s->DbSession()->inTransaction());
}

TEST_F(RdbTest, SaveBilErrorRollsBackWithTheFixedText)
{
    auto s = fx.serverOn("acme");
    Variant out;
    try {
        s->SaveBil(Header, lines(1) + " insert into d_NoSuchTable values (1)", "D", 0, out);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        const std::string t = e.what();
        EXPECT_EQ(t.rfind("单据处理时发生错误，错误信息如下：\r   ", 0), 0u) << t;
        EXPECT_NE(t.find("d_NoSuchTable"), std::string::npos) << t;
    }
    EXPECT_FALSE(s->DbSession()->inTransaction());
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_Bilndx").toInt(), 0);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_BakDly").toInt(), 0);
    // The object goes on serving.
    EXPECT_EQ(s->SaveBil(Header, lines(1), "D", 0, out), 1);
}

TEST_F(RdbTest, PostingPlaceholderPostsNothing)
{
    ServerFixture plain;
    plain.registry.clear();
    RegisterServerProcedures(plain.registry);
    karst::database::RegisterLoginProcedures(plain.registry);
    auto s = plain.serverOn("acme");
    Variant out;
    EXPECT_EQ(s->SaveBil(Header, lines(2), "S", 0, out), NotPosted);
    EXPECT_EQ(plain.scalar("acme", "select count(*) from d_Bilndx").toInt(), 0);
    EXPECT_EQ(s->SaveCount("insert into d_cw_Accountndx (Number) values ('1')",
                           "insert into d_cw_AccountDly (Bilid, Amount) values (#Bilid#, 5)", 0, out),
              NotPosted);
    EXPECT_EQ(plain.scalar("acme", "select count(*) from d_cw_Accountndx").toInt(), 0);
    out = Variant();
    EXPECT_EQ(s->ExecuteProc("D_CW_ModifyAccount;1",
                             packet({{"@nBilID", Variant(3)}, {"@nNewBilID", Variant("4")}}), out),
              NotPosted);
    EXPECT_FALSE(OutParam(out, "@ErrorMessage").toString().empty());
    // Input is checked: no id, no call.
    EXPECT_THROW(s->ExecuteProc("D_createbill", packet({{"@nBilID", Variant("")}}), out), Exception);
}

// --- SaveCount --------------------------------------------------------------------

TEST_F(RdbTest, SaveCountNewAndExistingVoucher)
{
    auto s = fx.serverOn("acme");
    const std::string head = "insert into d_cw_Accountndx (Number) values ('记-1')";
    const std::string body = "insert into d_cw_AccountDly (Bilid, Amount) values (#bilid#, 100) "
                             "insert into d_cw_AccountDly (Bilid, Amount) values (#Bilid#, -100)";
    Variant out = Variant("as it came");
    EXPECT_EQ(s->SaveCount(head, body, 0, out), 0);
    EXPECT_EQ(out, Variant("as it came"));   // a new voucher hands back nothing
    const int first = fx.scalar("acme", "select max(BilId) from d_cw_Accountndx").toInt();

    // Changing it stores it under a new id; old and new ids reach the
    // procedure, and @ErrorMessage comes back.
    EXPECT_EQ(s->SaveCount(head, body, first, out), 0);
    EXPECT_EQ(OutParam(out, "@ErrorMessage"), Variant("OK"));
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_cw_Accountndx").toInt(), 1);
    EXPECT_GT(fx.scalar("acme", "select max(BilId) from d_cw_Accountndx").toInt(), first);

    // Refused by the procedure: rolled back, its message back.
    EXPECT_EQ(s->SaveCount(head, body, 9999, out), -1);
    EXPECT_EQ(OutParam(out, "@ErrorMessage"), Variant("凭证不存在"));
    EXPECT_EQ(s->SaveCount(head, "insert into d_cw_AccountDly (Bilid, Amount) values (#Bilid#, 0)", 0, out), -1013);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_cw_Accountndx").toInt(), 1);

    // Lines that write nothing are not "saved".
    EXPECT_EQ(s->SaveCount(head, "delete from d_cw_AccountDly where 1=0", 0, out), SaveFailed);
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_cw_Accountndx").toInt(), 1);
}

TEST_F(RdbTest, SaveCountRollsBackOnError)
{
    auto s = fx.serverOn("acme");
    Variant out;
    EXPECT_THROW(s->SaveCount("insert into d_cw_Accountndx (Number) values ('1')", "insert into d_Nothing values (1)",
                              0, out),
                 Exception);
    EXPECT_FALSE(s->DbSession()->inTransaction());
    EXPECT_EQ(fx.scalar("acme", "select count(*) from d_cw_Accountndx").toInt(), 0);
    // No lock is left behind: another connection writes at once.
    auto other = fx.serverOn("acme");
    EXPECT_EQ(other->ExecuteSQL("insert into d_Goods (Gid) values ('x')"), 1);
}

TEST(PeerHost, TheConnectionListShowsWhereAConnectionComesFrom)
{
    const struct {
        const char* peer;
        const char* fallback;
        const char* shown;
    } cases[] = {
        {"127.0.0.1:39272", "192.0.2.2", "127.0.0.1"},
        {"[::1]:5000", "192.0.2.2", "::1"},
        {"in-process", "10.0.0.5", "10.0.0.5"},
        {"", "10.0.0.5", "10.0.0.5"},
        {"host-without-port", "x", "host-without-port"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerHost(c.peer, c.fallback), c.shown) << c.peer;
}
