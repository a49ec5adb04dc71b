// The client connection against the fake server object, in-process (the
// same encoder as the socket, no socket).
#include "FakeServer.h"
#include "SocketConnection.h"
#include <gtest/gtest.h>

namespace {

class InProcess : public ::testing::Test {
protected:
    FakeServerStats stats;
    TSocketConnection conn;
    int connects = 0, disconnects = 0;

    void SetUp() override
    {
        conn.SetInProcessServer(FakeFactory(stats));
        conn.AfterConnect = [this](TSocketConnection*) { ++connects; };
        conn.AfterDisconnect = [this](TSocketConnection*) { ++disconnects; };
        conn.Open();
    }
};

// What the client's wrapper does for a procedure with names and values.
Variant packNames(const std::vector<std::string>& names, const std::vector<Variant>& values)
{
    TParams ps;
    if (!names.empty() && Trim(names[0]) != "@@")
        for (std::size_t i = 0; i < names.size(); ++i)
            ps.CreateParam(TFieldType::ftUnknown, names[i], TParamType::ptUnknown).SetValue(values[i]);
    return PackageParams(ps);
}

} // namespace

TEST_F(InProcess, HandshakeAndLifecycle)
{
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(conn.ServerProgram(), "Hubrex");
    EXPECT_EQ(stats.created, 1);
    TDispatch app = conn.AppServer();
    EXPECT_TRUE(app.Assigned());

    conn.Close();
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(stats.destroyed, 1);   // the server object goes with the connection
    EXPECT_FALSE(app.Assigned());
    EXPECT_FALSE(conn.AppServer().Assigned());
    EXPECT_THROW(app.Call(20), ESocketError);           // a call on a closed connection
    EXPECT_THROW(TDispatch().Call(20), ESocketError);   // an empty dispatch interface

    conn.Open();
    EXPECT_EQ(stats.created, 2);
    EXPECT_THROW(app.Call(20), ESocketError);           // a handle from before the reconnect stays dead
    EXPECT_NO_THROW(conn.AppServer().Call(20));
}

TEST_F(InProcess, CallsByNumberAndByNameIgnoringCase)
{
    TDispatch app = conn.AppServer();
    EXPECT_EQ(app.Call(1, {"select 1"}), Variant(0));
    EXPECT_EQ(app.CallByName("ChangeDb", {"master"}), Variant(true));
    EXPECT_EQ(app.CallByName("connectdb", {"PC-01", "192.168.0.9"}), Variant("PC-01@192.168.0.9 via Tillane"));
    EXPECT_EQ(app.Call(2, {"abcd"}), Variant(4));
    EXPECT_EQ(app.Call(30), Variant(1));
    EXPECT_EQ(app.Call(30), Variant(2));   // the object keeps its state between calls

    // Every kind of Variant survives the trip.
    Variant nested = VarArrayOf({Variant(static_cast<long long>(1) << 40), Variant::fromDate(45000.5),
                                 Variant(Bytes{9, 8}), Variant::empty(), Variant::null()});
    EXPECT_EQ(app.Call(31, {nested}), nested);
}

TEST_F(InProcess, ErrorsComeBackWithTheirTextAndTheConnectionStays)
{
    TDispatch app = conn.AppServer();
    try {
        app.CallByName("ChangeDb", {"missing"});
        FAIL() << "no error";
    } catch (const ERemoteError& e) {
        EXPECT_STREQ(e.what(), "数据库“missing”不存在。");
    }
    try {
        app.Call(99);
        FAIL() << "no error";
    } catch (const ERemoteError& e) {
        EXPECT_STREQ(e.what(), UnknownDispIdText(99).c_str());
    }
    EXPECT_THROW(app.CallByName("NoSuchMethod"), ERemoteError);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(app.Call(30), Variant(1));
}

TEST_F(InProcess, NullPacketForNoParametersAndOutputPacketShapes)
{
    TDispatch app = conn.AppServer();
    // "@@" (trimmed) means no parameters: a Null packet.
    Variant none = packNames({"  @@ "}, {Variant(0)});
    EXPECT_TRUE(none.isNull());

    // A procedure without outputs answers Null in the output packet and its return value.
    Variant out = Variant("untouched");
    EXPECT_EQ(app.Call(4, {"d_NoOutputs;1", none, ByRef(out)}), Variant(7));
    EXPECT_TRUE(out.isNull());

    // A procedure that reads an input fails on the Null packet with the variant error text.
    out = Variant();
    try {
        app.Call(4, {"d_Get_Systemdata;1", none, ByRef(out)});
        FAIL() << "no error";
    } catch (const ERemoteError& e) {
        EXPECT_STREQ(e.what(), "Variant is not an array");
    }

    // Names matched without regard to case; outputs as [name, value, type, kind].
    Variant packet = packNames({"@PRM_name", "@prm_Return"}, {Variant("Period"), Variant("")});
    ASSERT_TRUE(packet.isArray());
    EXPECT_EQ(packet[0][2], Variant(static_cast<int>(TFieldType::ftString)));
    EXPECT_EQ(packet[0][3], Variant(0));
    EXPECT_EQ(app.Call(4, {"d_Get_Systemdata;1", packet, ByRef(out)}), Variant(0));
    ASSERT_TRUE(out.isArray());
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ(out[0].count(), 4);
    EXPECT_EQ(out[0][0], Variant("@prm_Return"));
    EXPECT_EQ(out[0][1], Variant("值:Period"));
    EXPECT_EQ(out[0][3], Variant(static_cast<int>(TParamType::ptInputOutput)));
    TParams outList;
    UnpackParams(out, outList);
    EXPECT_EQ(outList.ParamByName("@PRM_RETURN").AsString(), "值:Period");

    // SaveBil: five arguments, the last one out.
    Variant saveOut;
    EXPECT_EQ(app.Call(5, {"insert ...", "insert ... #Bilid#", "S", 0, ByRef(saveOut)}), Variant(0));
    UnpackParams(saveOut, outList);
    EXPECT_EQ(outList.ParamByName("@nBilID").AsInteger(), 123);
}

TEST_F(InProcess, DataSetOpensOnProvidersPrepareThenFetch)
{
    TDispatch app = conn.AppServer();
    TClientDataSet ds;
    ds.SetRemoteServer(&conn);
    ds.SetProviderName("pv_qry_Open");
    EXPECT_THROW(ds.Open(), ERemoteError);   // nothing prepared yet
    EXPECT_FALSE(ds.Active());

    app.CallByName("ChangeDb", {"账套01"});
    app.Call(1, {"select * from d_goods"});
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("SQL")->AsString(), "select * from d_goods");
    EXPECT_EQ(ds.FieldByName("db")->AsString(), "账套01");
    EXPECT_EQ(ds.FieldByName("id")->DataType(), TFieldType::ftInteger);
    EXPECT_TRUE(ds.FieldByName("id")->ReadOnly());
    ds.FetchParams();
    EXPECT_EQ(ds.Params().Count(), 0);   // a query provider has no parameters

    // Procedure provider: the rows and the parameters, parameter 0 the return value.
    ds.Close();
    ds.SetProviderName("pv_sp_Open");
    app.Call(3, {"d_GetRightDetail;1", packNames({"@Caption", "@Eid"}, {Variant("商品信息"), Variant(1)})});
    ds.Open();
    ds.FetchParams();
    ASSERT_EQ(ds.Params().Count(), 3);
    EXPECT_EQ(ds.Params()[0].ParamType(), TParamType::ptResult);
    EXPECT_EQ(ds.Params()[0].AsInteger(), 1);
    EXPECT_EQ(ds.Params()[1].AsString(), "商品信息");
    EXPECT_EQ(ds.Params().ParamByName("@msg").AsString(), "完成");
    EXPECT_EQ(ds.FieldByName("Detail")->AsString(), "d_GetRightDetail;1");
}

TEST_F(InProcess, ApplyUpdatesSendsInsertedRowsToTheProvider)
{
    conn.AppServer().Call(1, {"select * from d_File where 1=0"});
    TClientDataSet ds;
    ds.SetRemoteServer(&conn);
    ds.SetProviderName("pv_qry_Open");
    ds.Open();
    ds.Append();
    ds.FieldByName("sql")->SetAsString(std::string(1 << 20, 'a'));   // a 1 MiB memo
    ds.FieldByName("db")->SetAsString("附件");
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
    std::lock_guard<std::mutex> lock(stats.mutex);
    ASSERT_EQ(stats.deltas.size(), 1u);
    const TDelta& d = stats.deltas[0];
    ASSERT_EQ(d.Rows.size(), 1u);
    EXPECT_EQ(d.Rows[0].Kind, TUpdateKind::ukInsert);
    EXPECT_TRUE(d.Rows[0].NewValues[0].isNull());
    EXPECT_EQ(d.Rows[0].NewValues[1].toString().size(), 1u << 20);
    EXPECT_EQ(d.Rows[0].NewValues[2], Variant("附件"));
    EXPECT_EQ(d.Columns.size(), 3u);
}

TEST(Connection, OpenWithoutAddressOrHostRaises)
{
    TSocketConnection conn;
    EXPECT_THROW(conn.Open(), ESocketError);
    conn.SetAddress("127.0.0.1");
    conn.SetHost("server");
    EXPECT_EQ(conn.Address(), "");   // Host clears Address and the other way round
    conn.SetAddress("10.0.0.1");
    EXPECT_EQ(conn.Host(), "");
    EXPECT_EQ(conn.Port(), 211);
}
