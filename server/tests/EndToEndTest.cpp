// The server program end to end: THubrexServer listening on loopback, the
// client's TSocketConnection calling by dispatch number and by name, data
// packets through the providers, and the in-process mode of the same
// connection. Hostile input must end only its own connection.
#include "ServerFixture.h"
#include "ServerHost.h"
#include "SocketConnection.h"
#include "platform/core/StrUtils.h"
#include "platform/remote/Wire.h"
#include "platform/sql/Internal.h"
#include "testing/WireLogin.h"
#include "uServerApp.h"
#include "uWriteQueue.h"
#include <asio.hpp>
#include <fstream>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <thread>

using namespace servertest;

namespace {

class EndToEnd : public ::testing::Test {
protected:
    ServerFixture fx;
    std::unique_ptr<THubrexServer> server;

    void SetUp() override
    {
        server = std::make_unique<THubrexServer>(fx.home.path(), &fx.monitor, nullptr);
        ASSERT_TRUE(server->Lock());
        server->Prepare();
        server->Context().registry = &fx.registry;
        server->Context().buildTemplate = fx.context.buildTemplate;
        server->Start("127.0.0.1", 0);
    }
    void TearDown() override { server->Stop(); }

    // A client logged in the way the login wizard does it.
    std::unique_ptr<TSocketConnection> client(const std::string& db, const std::string& pc = "PC-1",
                                             const std::string& address = "192.168.1.10")
    {
        auto c = std::make_unique<TSocketConnection>();
        c->SetAddress("127.0.0.1");
        c->SetPort(server->Port());
        c->SetPinnedFingerprint(server->Fingerprint());
        c->SetConnectTimeoutMs(3000);
        c->Open();
        TDispatch d = c->AppServer();
        EXPECT_EQ(d.CallByName("ConnectDb", {pc, address}), Variant(true));
        EXPECT_EQ(d.CallByName("ChangeDb", {"master"}), Variant(true));
        d.CallByName("Getzt");
        if (!db.empty()) {
            EXPECT_EQ(d.CallByName("ChangeDb", {db}), Variant(true));
            logIn(d);
        }
        return c;
    }
    // The administrator's login in the current account set, as the login
    // wizard's last step makes it.
    static void logIn(const TDispatch& d)
    {
        EXPECT_EQ(karst::testing::WireCheckPassword(d, "00000", ""), Variant(1));
    }
    TDataPacket openSql(TSocketConnection& c, const std::string& sql)
    {
        c.AppServer().Call(DISPID_OpenSQL, {sql});
        TRecordStore store;
        std::optional<TParams> params;
        c.GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
        TDataPacket p;
        p.Columns = store.Columns();
        for (TRecordStore::RecId r = 0; r < store.RecordCount(); ++r) {
            std::vector<Variant> row;
            for (int col = 0; col < store.ColumnCount(); ++col)
                row.push_back(store.GetValue(r, col));
            p.Rows.push_back(std::move(row));
        }
        return p;
    }
    int count(TSocketConnection& c, const std::string& sql) { return openSql(c, sql).Rows.at(0).at(0).toInt(); }
    // A new account set, made on the server's side (no client is logged in
    // anywhere yet).
    void createSet(const std::string& name)
    {
        TServerContext quiet = server->Context();
        quiet.monitor = nullptr;
        TKarstServer maker(quiet);
        maker.ConnectDB("PC-0", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(name, "0"), 0);
    }
};

Variant outParam(const Variant& p, const std::string& name)
{
    if (p.isArray())
        for (const auto& e : p.items())
            if (SameText(e[0].toString(), name))
                return e[1];
    return {};
}

} // namespace

TEST_F(EndToEnd, TwoClientsAtOnceOnDifferentAccountSets)
{
    createSet("Alpha");
    createSet("Beta");
    auto a = client("Alpha", "PC-A");
    auto b = client("Beta", "PC-B", "192.168.1.11");
    // Interleaved prepares and fetches stay with their own server object.
    a->AppServer().Call(DISPID_ExecuteSQL, {"insert into d_Goods (Gid, Name) values ('A1', '阿尔法')"});
    b->AppServer().Call(DISPID_ExecuteSQL, {"insert into d_Goods (Gid, Name) values ('B1', 'x') insert into d_Goods (Gid, Name) values ('B2', 'y')"});
    a->AppServer().Call(DISPID_OpenSQL, {"select Name from d_Goods"});
    TDataPacket pb = openSql(*b, "select count(*) from d_Goods");
    TRecordStore store;
    std::optional<TParams> params;
    a->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
    ASSERT_EQ(store.RecordCount(), 1u);
    EXPECT_EQ(store.GetValue(0, 0), Variant("阿尔法"));
    EXPECT_EQ(pb.Rows[0][0].toInt(), 2);

    // The catalog through the procedure provider, as the login wizard reads it.
    auto m = client("");
    m->AppServer().Call(DISPID_OpenProc, {"Karst_GetCS;1", Variant::null()});
    TRecordStore cs;
    m->GetRecords(std::string(PV_SpOpenName), TParams(), cs, params);
    EXPECT_EQ(cs.RecordCount(), 2u);
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->Items(0).ParamType(), TParamType::ptResult);

    EXPECT_EQ(fx.monitor.ConnectionCount(), 3);
    // The list shows where the connections really come from (all from this
    // machine here), not the address a workstation claims.
    ASSERT_GE(fx.monitor.Rows().size(), 1u);
    for (const auto& row : fx.monitor.Rows())
        EXPECT_EQ(row.Address, "127.0.0.1") << row.ComputerName;
}

TEST_F(EndToEnd, SaveBilDraftThenPostRoundTrip)
{
    createSet("Acme");
    auto c = client("Acme");
    TDispatch d = c->AppServer();
    Variant out;
    const std::string head = "insert into d_Bilndx (BilType, Number) values (12, 'XS-0001')";
    const std::string lines = "insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, 'G1', 2) "
                              "insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, 'G2', 3)";
    EXPECT_EQ(d.Call(DISPID_SaveBil, {head, lines, "D", 0, ByRef(out)}), Variant(2));
    const int draft = count(*c, "select max(BilId) from d_Bilndx");
    EXPECT_EQ(count(*c, "select count(*) from d_BakDly where Bilid = " + std::to_string(draft)), 2);

    EXPECT_EQ(d.Call(DISPID_SaveBil, {head, lines, "S", draft, ByRef(out)}), Variant(0));
    const int posted = outParam(out, "@nBilID").toInt();
    EXPECT_GT(posted, draft);
    EXPECT_EQ(count(*c, "select count(*) from d_BilDetail where Bilid = " + std::to_string(posted)), 2);
    EXPECT_EQ(count(*c, "select count(*) from d_BakDly where Bilid = " + std::to_string(posted)), 0);
    EXPECT_EQ(count(*c, "select sum(Num) from d_BilDetail"), 5);

    // A failing line text: everything rolled back, the fixed text with the
    // database's own reaches the client.
    try {
        d.Call(DISPID_SaveBil, {head, lines + " insert into d_Missing (x) values (1)", "S", 0, ByRef(out)});
        FAIL() << "no error";
    } catch (const ERemoteError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("单据处理时发生错误，错误信息如下：\r   ", 0), 0u) << e.what();
    }
    EXPECT_EQ(count(*c, "select count(*) from d_Bilndx"), 2);
    EXPECT_EQ(count(*c, "select count(*) from d_BakDly"), 2);
    // A line text that writes nothing is not posted.
    EXPECT_EQ(d.Call(DISPID_SaveBil, {head, "delete from d_BakDly where 1=0", "S", 0, ByRef(out)}), Variant(SaveFailed));
    EXPECT_EQ(count(*c, "select count(*) from d_Bilndx"), 2);
}

TEST_F(EndToEnd, SaveCountInProcess)
{
    createSet("Acme");
    TSocketConnection c;
    TServerContext ctx = server->Context();
    c.SetInProcessServer([ctx](const TConnectionInfo&) { return std::make_unique<TKarstServer>(ctx); });
    c.Open();
    TDispatch d = c.AppServer();
    d.CallByName("ConnectDb", {"PC", "1.1.1.1"});
    d.CallByName("ChangeDb", {"Acme"});
    logIn(d);
    const std::string head = "insert into d_cw_Accountndx (Number) values ('记-1')";
    const std::string body = "insert into d_cw_AccountDly (Bilid, Amount) values (#Bilid#, 10)";
    Variant out;
    EXPECT_EQ(d.Call(DISPID_SaveCount, {head, body, 0, ByRef(out)}), Variant(0));
    const int id = count(c, "select max(BilId) from d_cw_Accountndx");
    EXPECT_EQ(d.Call(DISPID_SaveCount, {head, body, id, ByRef(out)}), Variant(0));
    EXPECT_EQ(outParam(out, "@ErrorMessage"), Variant("OK"));
    EXPECT_EQ(count(c, "select count(*) from d_cw_Accountndx"), 1);
    EXPECT_EQ(d.Call(DISPID_SaveCount, {head, body, 424242, ByRef(out)}), Variant(-1));
    EXPECT_EQ(outParam(out, "@ErrorMessage"), Variant("凭证不存在"));
}

TEST_F(EndToEnd, CreateBackUpRestoreAndDeleteAnAccountSet)
{
    // The catalog is maintained by an operator who has logged in.
    createSet("Seed");
    auto c = client("Seed");
    TDispatch d = c->AppServer();
    d.CallByName("ChangeDb", {"master"});
    ASSERT_EQ(d.Call(DISPID_CreateZT, {"Acme", "1"}), Variant(0));
    EXPECT_EQ(d.Call(DISPID_CreateZT, {"Acme", "0"}).toInt() & 0xFFFF, 3142);
    d.CallByName("ChangeDb", {"Acme"});
    logIn(d);
    EXPECT_EQ(count(*c, "select count(*) from d_Goods"), 1);   // the demo template
    EXPECT_EQ(d.Call(DISPID_BackUpDataBase, {"演示账套", "Bak1"}), Variant(0));
    d.Call(DISPID_ExecuteSQL, {"delete from d_Goods"});
    Variant list;
    EXPECT_EQ(d.Call(DISPID_DisplayBackUp, {ByRef(list)}), Variant(1));
    TDataPacket p = karst::remote::VariantToDataPacket(list);
    EXPECT_EQ(p.Rows.at(0).at(0), Variant("演示账套"));

    // Refused while another workstation works in the set.
    auto other = client("Acme", "PC-2");
    EXPECT_EQ(d.Call(DISPID_RestoreDataBase, {"Bak1"}).toInt() & 0xFFFF, 3101);
    EXPECT_EQ(count(*c, "select count(*) from d_Goods"), 0);
    other->Close();
    // The other connection's object goes with its socket (a busy machine
    // may take a while to get to it).
    for (int i = 0; i < 500 && TKarstServer::HoldersOf("Acme") > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(d.Call(DISPID_RestoreDataBase, {"Bak1"}), Variant(0));
    EXPECT_EQ(count(*c, "select count(*) from d_Goods"), 1);

    d.Call(DISPID_DeleteBackup, {"Bak1"});
    EXPECT_EQ(d.Call(DISPID_DisplayBackUp, {ByRef(list)}), Variant(0));

    d.CallByName("ChangeDb", {"master"});
    d.Call(DISPID_OpenProc, {"Karst_GetCS;1", Variant::null()});
    TRecordStore cs;
    std::optional<TParams> params;
    c->GetRecords(std::string(PV_SpOpenName), TParams(), cs, params);
    ASSERT_EQ(cs.RecordCount(), 2u);
    const TRecordStore::RecId acme = cs.GetValue(0, 1).toString() == "Acme" ? 0 : 1;
    ASSERT_EQ(cs.GetValue(acme, 1).toString(), "Acme");
    const std::string id = cs.GetValue(acme, 2).toString();
    // The administrator logged in to "Seed" confirms with his password there.
    EXPECT_EQ(d.Call(DISPID_DeleteZT, {id, "Seed", "wrong"}), Variant(-1));
    EXPECT_EQ(d.Call(DISPID_DeleteZT, {id, "Seed", ""}), Variant(0));
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "data" / "Acme.db"));
}

TEST_F(EndToEnd, BadInputNeverStopsTheServer)
{
    createSet("Acme");
    auto good = client("Acme");
    // Unknown methods and SQL errors come back as errors.
    EXPECT_THROW(good->AppServer().Call(17), ERemoteError);
    EXPECT_THROW(good->AppServer().CallByName("DropEverything"), ERemoteError);
    EXPECT_THROW(good->AppServer().Call(DISPID_ExecuteSQL, {"select * from nowhere"}), ERemoteError);
    EXPECT_THROW(good->AppServer().Call(DISPID_ExecuteSQL, {"ATTACH DATABASE '/tmp/x.db' AS x"}), ERemoteError);

    {
        // Garbage after the handshake, and an over-long frame header. The
        // wire speaks TLS, so the server may close on the first bytes: a
        // write that then fails is no fault of the server's.
        asio::error_code ignored;
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->Port())});
        const std::uint8_t junk[] = {5, 0, 0, 0, 0xc1, 0xc1, 0xc1, 0xc1, 0xc1};
        asio::write(s, asio::buffer(junk), ignored);
        asio::ip::tcp::socket t(io);
        t.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->Port())});
        const std::uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f};
        asio::write(t, asio::buffer(huge), ignored);
    }
    {
        // A client that vanishes in the middle of a save: it sends the call
        // and goes before the answer.
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->Port())});
        auto send = [&](const std::function<void(karst::remote::Writer&)>& fill) {
            karst::remote::FrameBuffer b;
            {
                karst::remote::Writer w(b);
                fill(w);
            }
            b.finish();
            asio::error_code ignored;   // the server may have closed already
            asio::write(s, asio::buffer(b.frame(), b.frameSize()), ignored);
        };
        send([](karst::remote::Writer& w) {
            w.array(4);
            w.integer(1);
            w.integer(karst::remote::kProtocolVersion);
            w.str("raw");
            w.str("0");
        });
        auto call = [&](int id, std::vector<Variant> args) {
            send([&](karst::remote::Writer& w) {
                w.array(4);
                w.integer(2);
                w.integer(id);
                w.array(static_cast<std::uint32_t>(args.size()));
                for (const auto& a : args)
                    w.variant(a);
                w.array(0);
            });
        };
        call(DISPID_ConnectDB, {Variant("PC-GONE"), Variant("10.9.9.9")});
        call(DISPID_ChangeDB, {Variant("Acme")});
        call(DISPID_SaveBil, {Variant("insert into d_Bilndx (Number) values ('gone')"),
                              Variant("insert into d_BakDly (Bilid, Gid) values (#Bilid#, 'G')"), Variant("D"),
                              Variant(0), Variant()});
        s.close();
    }
    // The others go on: a write needs the lock no vanished call may hold.
    auto again = client("Acme", "PC-3");
    Variant out;
    EXPECT_EQ(again->AppServer().Call(DISPID_SaveBil, {"insert into d_Bilndx (Number) values ('ok')",
                                                       "insert into d_BakDly (Bilid, Gid) values (#Bilid#, 'G')", "D",
                                                       0, ByRef(out)}),
              Variant(1));
    EXPECT_EQ(good->AppServer().Call(DISPID_ExecuteSQL, {"update d_Goods set Name = Name"}), Variant(0));
}

TEST_F(EndToEnd, AServerObjectGoneMidTransactionRollsBack)
{
    createSet("Acme");
    {
        TKarstServer s(server->Context());
        s.ConnectDB("PC", "1");
        s.ChangeDB("Acme");
        s.DbSession()->begin();
        s.DbSession()->execute("insert into d_Goods (Gid) values ('half')");
    }
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 0);
}

TEST_F(EndToEnd, SecondInstanceOnTheSameHomeIsRefused)
{
    THubrexServer second(fx.home.path(), nullptr, nullptr);
    EXPECT_FALSE(second.Lock());
    EXPECT_EQ(AlreadyRunningText(), "云杉云杉服务器服务程序已经启动,\r\n不能在本机器上再次运行。");
    for (const char* d : {"backup", "data", "remote/mendown", "remote/menup", "remote/men"})
        EXPECT_TRUE(std::filesystem::is_directory(fx.home.path() / d)) << d;
    EXPECT_TRUE(std::filesystem::exists(fx.home.path() / "data" / "KarstUpdate.sql"));
}

TEST(RealTemplate, CreateFromTheSchemaAndRepairWithTheShippedScript)
{
    TempDir home;
    THubrexServer server(home.path(), nullptr, nullptr);
    server.Prepare();
    TKarstServer s(server.Context());
    s.ConnectDB("PC", "1.1.1.1");
    ASSERT_EQ(s.CreateZT("Real", "0"), 0);
    // No template is left behind.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "data" / "templates") &&
                 !std::filesystem::is_empty(home.path() / "data" / "templates"));
    s.ChangeDB("Real");
    ServerFixture::logIn(s);
    s.DbSession()->exec("update d_SystemData set SValue = 'OLD' where SName = 'Versionno'");
    int rc = 1;
    std::string err;
    s.UpdateData("KarstUpdate", rc, err);
    EXPECT_EQ(rc, 0) << err;
    s.OpenSQL("select SValue from d_SystemData where SName = 'Versionno'");
    TDataPacket p = s.GetRecords(PV_QryOpenName);
    ASSERT_EQ(p.RowCount(), 1);
    EXPECT_EQ(p.Rows[0][0], Variant("KTXST200000"));
    s.DbSession()->exec("delete from d_SystemData where SName = 'Versionno'");
    s.UpdateData("KarstUpdate", rc, err);
    EXPECT_EQ(rc, 0) << err;
    p = s.GetRecords(PV_QryOpenName);
    ASSERT_EQ(p.RowCount(), 1);
    EXPECT_EQ(p.Rows[0][0], Variant("KTXST200000"));
    // A set of a later version (restored from a later program's backup) was
    // marked as this version and the repair said "数据库升级成功！": it keeps
    // its own, and the repair window shows the two versions.
    for (const char* later : {"KTXST300000", "ktxst200001"}) {
        s.DbSession()->exec(std::string("update d_SystemData set SValue = '") + later + "' where SName = 'Versionno'");
        s.UpdateData("KarstUpdate", rc, err);
        EXPECT_EQ(rc, 0) << err;
        p = s.GetRecords(PV_QryOpenName);
        ASSERT_EQ(p.RowCount(), 1);
        EXPECT_EQ(p.Rows[0][0].toString(), later);
    }
}

namespace {

// Runs `sql` on the set's file with the index left out of the schema, so
// that the index keeps what the table had before: an index that lost rows
// and kept old ones, as a crash or a faulty disk leaves it.
void changeBehindTheIndex(const std::filesystem::path& file, const std::string& index, const std::string& sql)
{
    const auto run = [&file](const std::string& text) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        karst::sql::Internal::registerCollationAndFunctions(db);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << text;
        sqlite3_free(err);
        sqlite3_close(db);
    };
    run("PRAGMA writable_schema = ON; create table saved_index as select * from sqlite_schema where name = '" + index +
        "'; delete from sqlite_schema where name = '" + index + "'");
    run(sql);
    run("PRAGMA writable_schema = ON; insert into sqlite_schema select * from saved_index; drop table saved_index");
}

std::string integrityOf(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    karst::sql::Internal::registerCollationAndFunctions(db);
    sqlite3_stmt* st = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            text += reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + std::string("\n");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

} // namespace

// 账套修复 on a set whose goods-code index lost a change: the goods could
// not be found under its code, before the repair and after it (the repair
// said "数据库升级成功！"). The repair builds the indexes again; a set
// whose file is damaged is not reported as repaired. A home that holds the
// repair script of an earlier program gets the program's own at start.
TEST(RealTemplate, TheRepairBuildsTheIndexesAgainAndDoesNotPassADamagedFile)
{
    TempDir home;
    const auto script = home.path() / "data" / "KarstUpdate.sql";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script, std::ios::binary)
        << "-- Repairs an account set: brings its data version up to date.\r\n"
           "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\n"
           "GO\r\n"
           "insert into d_SystemData (SName, SValue, Memo) select 'Versionno', 'KTXST200000', 'data version after upgrades'"
           " where not exists (select SName from d_SystemData where SName = 'Versionno')\r\n"
           "GO\r\n";
    THubrexServer server(home.path(), nullptr, nullptr);
    server.Prepare();
    {
        std::ifstream in(script, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), KarstUpdateScript);
    }
    std::filesystem::path file;
    const auto open = [&](const std::string& db) {
        auto s = std::make_unique<TKarstServer>(server.Context());
        s->ConnectDB("PC", "1.1.1.1");
        s->ChangeDB(db);
        ServerFixture::logIn(*s);
        return s;
    };
    const auto count = [](TKarstServer& s, const std::string& sql) {
        s.OpenSQL(sql);
        return s.GetRecords(PV_QryOpenName).Rows.at(0).at(0).toInt();
    };
    {
        TKarstServer s(server.Context());
        s.ConnectDB("PC", "1.1.1.1");
        ASSERT_EQ(s.CreateZT("Real", "0"), 0);
        ASSERT_EQ(s.CreateZT("Other", "0"), 0);
        s.ChangeDB("Real");
        ServerFixture::logIn(s);
        s.DbSession()->exec("insert into d_Goods (Id, Rec, PersonCode, FullName) values ('G1', 901, 'OLD-1', '复印纸')");
        file = s.DbSession()->currentFile();
    }
    ReleaseIdleWriteSessions();
    changeBehindTheIndex(file, "ix_Goods_Code", "update d_Goods set PersonCode = 'NEW-1' where Id = 'G1'");
    ASSERT_NE(integrityOf(file), "ok\n");
    {
        auto s = open("Real");
        EXPECT_EQ(count(*s, "select count(*) from d_Goods where PersonCode = 'NEW-1'"), 0);   // the fault
        int rc = 1;
        std::string err;
        s->UpdateData("KarstUpdate", rc, err);
        EXPECT_EQ(rc, 0) << err;
        EXPECT_EQ(count(*s, "select count(*) from d_Goods where PersonCode = 'NEW-1'"), 1);
        EXPECT_EQ(count(*s, "select count(*) from d_Goods where PersonCode = 'OLD-1'"), 0);
    }
    ReleaseIdleWriteSessions();
    EXPECT_EQ(integrityOf(file), "ok\n");

    // A table page the disk spoilt: the repair names the damage.
    DamageTablePage(file, "d_Goods");
    ASSERT_NE(integrityOf(file), "ok\n");
    {
        auto s = open("Real");
        int rc = 1;
        std::string err;
        s->UpdateData("KarstUpdate", rc, err);
        EXPECT_EQ(rc, -104);
        EXPECT_NE(err.find("账套文件已损坏"), std::string::npos) << err;
        // Another set is repaired as before.
        auto other = open("Other");
        other->UpdateData("KarstUpdate", rc, err);
        EXPECT_EQ(rc, 0) << err;
    }
}
