// The server under a hostile workstation on loopback: what a connection may
// do before and after a login, what its frames may cost, how password
// guesses are slowed without holding up anybody's saves, and what idle or
// surplus connections are allowed to hold.
#include "ServerFixture.h"
#include "ServerHost.h"
#include "SocketConnection.h"
#include "database/Passwords.h"
#include "platform/core/StrUtils.h"
#include "platform/remote/Wire.h"
#include "uLoginThrottle.h"
#include "uServerApp.h"
#include <asio.hpp>
#include <gtest/gtest.h>
#include <atomic>
#include <dirent.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

// Named, not anonymous: in a unity build this file shares its unit with
// other tests.
namespace hostile_wire {

using namespace servertest;
using namespace karst::remote;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Variant packet(std::vector<std::pair<std::string, Variant>> items)
{
    std::vector<Variant> out;
    for (auto& [name, value] : items)
        out.push_back(Variant::array(std::vector<Variant>{Variant(name), value, Variant(), Variant()}));
    return Variant::array(std::move(out));
}

// A client that speaks the framing by hand.
class RawClient {
public:
    explicit RawClient(int port, bool connectNow = true) : port_(port), socket_(io_)
    {
        socket_.open(asio::ip::tcp::v4());
        if (connectNow)
            connect();
    }
    // Connecting takes no new file handle: the socket has one already.
    void connect()
    {
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)));
    }
    void sendFrame(const std::uint8_t* body, std::size_t size)
    {
        std::vector<std::uint8_t> f(4);
        for (int i = 0; i < 4; ++i)
            f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        f.insert(f.end(), body, body + size);
        asio::error_code ec;
        asio::write(socket_, asio::buffer(f), ec);
    }
    void sendMessage(const std::function<void(Writer&)>& fill)
    {
        FrameBuffer b;
        {
            Writer w(b);
            fill(w);
        }
        sendFrame(b.body(), b.bodySize());
    }
    void hello(const std::string& program = "raw")
    {
        sendMessage([&](Writer& w) {
            w.array(4);
            w.integer(1);
            w.integer(kProtocolVersion);
            w.str(program);
            w.str("0");
        });
        EXPECT_EQ(readAnswer(), static_cast<int>(Msg::Welcome));
    }
    // The kind of the next answer (-1: the connection closed), and an
    // error's text.
    int readAnswer(std::string* text = nullptr)
    {
        std::uint8_t h[4];
        asio::error_code ec;
        asio::read(socket_, asio::buffer(h), ec);
        if (ec)
            return -1;
        std::vector<std::uint8_t> body(ReadLength(h));
        asio::read(socket_, asio::buffer(body), ec);
        if (ec)
            return -1;
        Reader r(body.data(), body.size());
        r.array();
        const int kind = static_cast<int>(r.integer());
        if (kind == static_cast<int>(Msg::Error) && text)
            *text = std::string(r.str());
        return kind;
    }
    bool closedByPeer()
    {
        std::uint8_t b;
        asio::error_code ec;
        socket_.read_some(asio::buffer(&b, 1), ec);
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

private:
    int port_;
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

class HostileWire : public ::testing::Test {
protected:
    ServerFixture fx;
    std::unique_ptr<THubrexServer> server;
    std::mutex logMutex;
    std::vector<std::string> logLines;

    void SetUp() override
    {
        TLoginThrottle::Instance().Reset();
        server = std::make_unique<THubrexServer>(fx.home.path(), &fx.monitor, nullptr);
        ASSERT_TRUE(server->Lock());
        server->Prepare();
        server->Context().registry = &fx.registry;
        server->Context().buildTemplate = fx.context.buildTemplate;
        server->Context().log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        server->Start("127.0.0.1", 0);
    }
    void TearDown() override
    {
        server->Stop();
        TLoginThrottle::Instance().Reset();
    }

    std::string joinedLog()
    {
        std::lock_guard lock(logMutex);
        std::string all;
        for (const auto& l : logLines)
            all += l + "\n";
        return all;
    }
    // A new account set made on the server's side.
    void createSet(const std::string& name)
    {
        TServerContext quiet = server->Context();
        quiet.monitor = nullptr;
        TKarstServer maker(quiet);
        maker.ConnectDB("PC-0", "127.0.0.1");
        ASSERT_EQ(maker.CreateZT(name, "0"), 0);
    }
    // An operator without any rights in the set.
    void addClerk(const std::string& db, const std::string& eid)
    {
        TServerContext quiet = server->Context();
        quiet.monitor = nullptr;
        quiet.requireLogin = false;
        TKarstServer s(quiet);
        s.ConnectDB("PC-0", "127.0.0.1");
        s.ChangeDB(db);
        s.ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('" + eid +
                     "', NULL, 0, '" + eid + "', 'clerk')");
    }
    std::unique_ptr<TSocketConnection> connect(const std::string& db = {})
    {
        auto c = std::make_unique<TSocketConnection>();
        c->SetAddress("127.0.0.1");
        c->SetPort(server->Port());
        c->SetConnectTimeoutMs(3000);
        c->Open();
        TDispatch d = c->AppServer();
        d.CallByName("ConnectDb", {"PC-X", "192.168.1.77"});
        d.CallByName("ChangeDb", {db.empty() ? std::string("master") : db});
        return c;
    }
    static int checkPassword(const TDispatch& d, const std::string& eid, const std::string& password)
    {
        Variant out;
        return d.Call(DISPID_ExecuteProc, {"d_CheckPassword;1",
                                           packet({{"@szOperatorID", Variant(eid)}, {"@szPassword", Variant(password)}}),
                                           ByRef(out)})
            .toInt();
    }
    // The client logged in to the set as the operator (no password).
    std::unique_ptr<TSocketConnection> loggedIn(const std::string& db, const std::string& eid = "00000")
    {
        auto c = connect(db);
        EXPECT_EQ(checkPassword(c->AppServer(), eid, ""), 1);
        return c;
    }
    // The text of the error a call answers with ("" when it succeeds).
    static std::string refusal(const TDispatch& d, int dispId, const std::vector<TArg>& args)
    {
        try {
            d.Call(dispId, args);
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    int catalogRows()
    {
        karst::sql::Session s(fx.home.path());
        return s.scalar("select count(*) from cs").toInt();
    }
};

// --- the gate -------------------------------------------------------------------

TEST_F(HostileWire, ANewSetBeforeLoginOnlyOnAServerWithoutAny)
{
    // The very first set: nobody could log in without it.
    auto first = connect();
    ASSERT_EQ(first->AppServer().Call(DISPID_CreateZT, {"First", "0"}), Variant(0));
    // Afterwards a stranger makes none, whether or not he sits in a set.
    for (const std::string db : {"", "First"}) {
        auto stranger = connect(db);
        EXPECT_EQ(refusal(stranger->AppServer(), DISPID_CreateZT, {"Mine", "0"}), NotLoggedInText) << db;
    }
    // A clerk of a set makes none either; the system administrator does.
    addClerk("First", "00001");
    auto clerk = loggedIn("First", "00001");
    clerk->AppServer().CallByName("ChangeDb", {"master"});
    EXPECT_EQ(refusal(clerk->AppServer(), DISPID_CreateZT, {"Mine", "0"}), SystemOperatorOnlyText);
    auto admin = loggedIn("First");
    admin->AppServer().CallByName("ChangeDb", {"master"});
    EXPECT_EQ(admin->AppServer().Call(DISPID_CreateZT, {"Second", "0"}), Variant(0));
    EXPECT_EQ(catalogRows(), 2);
}

TEST_F(HostileWire, BackupsStayWithinTheSetOfTheLogin)
{
    createSet("Alpha");
    createSet("Beta");
    addClerk("Beta", "00001");
    auto alpha = loggedIn("Alpha");
    ASSERT_EQ(alpha->AppServer().Call(DISPID_BackUpDataBase, {"Alpha", "AlphaBak"}), Variant(0));
    alpha->AppServer().Call(DISPID_ExecuteSQL, {"insert into d_Goods (Gid, Name) values ('SECRET', 'alpha only')"});
    ASSERT_EQ(alpha->AppServer().Call(DISPID_BackUpDataBase, {"Alpha", "AlphaBak2"}), Variant(0));

    int betaBackups = 0;
    for (const std::string eid : {"00001", "00000"}) {
        auto beta = loggedIn("Beta", eid);
        TDispatch d = beta->AppServer();
        ASSERT_EQ(d.Call(DISPID_BackUpDataBase, {"Beta", "BetaBak" + eid}), Variant(0));
        ++betaBackups;
        // The list shows this set's backups only.
        Variant list;
        EXPECT_EQ(d.Call(DISPID_DisplayBackUp, {ByRef(list)}), Variant(betaBackups)) << eid;
        TDataPacket p = VariantToDataPacket(list);
        ASSERT_EQ(p.Rows.size(), static_cast<std::size_t>(betaBackups));
        for (const auto& row : p.Rows)
            EXPECT_EQ(row[1], Variant("Beta"));
        // Another set's backup is neither restored (even when forced) nor
        // deleted from here.
        EXPECT_EQ(d.Call(DISPID_RestoreDataBase, {"AlphaBak2"}).toInt() & 0xFFFF, ErrOtherDatabase);
        EXPECT_EQ(refusal(d, DISPID_RestoreDataBase, {"AlphaBak2", true}), OtherSetBackupText) << eid;
        EXPECT_EQ(refusal(d, DISPID_DeleteBackup, {"AlphaBak"}), OtherSetBackupText) << eid;
        EXPECT_EQ(fx.scalar("Beta", "select count(*) from d_Goods where Gid = 'SECRET'").toInt(), 0);
    }
    EXPECT_EQ(TKarstServer::ReadBackupList(fx.home.path()).size(), 4u);
    // Before any login nothing is listed.
    auto stranger = connect("Beta");
    Variant list;
    EXPECT_EQ(refusal(stranger->AppServer(), DISPID_DisplayBackUp, {ByRef(list)}), NotLoggedInText);
}

TEST_F(HostileWire, MasterOnlyReadsTheCatalogAndItsProceduresAreNotCalledDirectly)
{
    createSet("Alpha");
    createSet("Beta");
    addClerk("Alpha", "00001");
    auto clerk = loggedIn("Alpha", "00001");
    TDispatch d = clerk->AppServer();
    Variant out;
    // The catalog's procedures are the server's own, in any database.
    EXPECT_EQ(refusal(d, DISPID_ExecuteProc, {"Karst_DeleteZt;1", packet({{"@ztId", Variant("2")}}), ByRef(out)}),
              CatalogProcedureText);
    EXPECT_EQ(refusal(d, DISPID_OpenProc, {"karst_insertzt", Variant::null()}), CatalogProcedureText);
    d.CallByName("ChangeDb", {"master"});
    EXPECT_EQ(refusal(d, DISPID_ExecuteProc, {"dbo.Karst_DeleteZt;1", packet({{"@ztId", Variant("2")}}), ByRef(out)}),
              CatalogProcedureText);
    const std::vector<std::pair<int, std::vector<TArg>>> rewrites = {
        {DISPID_ExecuteSQL, {"delete from cs"}},
        {DISPID_ExecuteSQL, {"update cs set dbname = 'Alpha' where dbname = 'Beta'"}},
        {DISPID_OpenSQL, {"select * from cs"}},
        {DISPID_SaveBil, {"delete from cs", "delete from cs", "D", 1, ByRef(out)}},
        {DISPID_ExecuteScript, {"delete from cs", ByRef(out), ByRef(out)}},
        {DISPID_BackUpDataBase, {"master", "MasterBak"}},
    };
    for (const auto& [dispId, args] : rewrites)
        EXPECT_EQ(refusal(d, dispId, args), MasterRefusedText) << dispId;
    EXPECT_EQ(catalogRows(), 2);
    // What the login wizard reads there still works.
    d.Call(DISPID_GetZt, {});
    d.Call(DISPID_OpenProc, {"Karst_GetCS;1", Variant::null()});
    TRecordStore store;
    std::optional<TParams> params;
    clerk->GetRecords(std::string(PV_SpOpenName), TParams(), store, params);
    EXPECT_EQ(store.RecordCount(), 2);
}

// --- frames ---------------------------------------------------------------------

TEST_F(HostileWire, BeforeLoginFramesAreSmallAndCostNoMoreThanTheirSize)
{
    // A frame over 64 KiB ends a connection that has not logged in.
    {
        RawClient raw(server->Port());
        raw.hello();
        std::vector<std::uint8_t> big(64 * 1024 + 1, 0xc0);
        raw.sendFrame(big.data(), big.size());
        std::string text;
        EXPECT_EQ(raw.readAnswer(&text), static_cast<int>(Msg::Error));
        EXPECT_NE(text.find("长度"), std::string::npos) << text;
        EXPECT_TRUE(raw.closedByPeer());
    }
    // A frame of empty arrays within the size: refused for what it would
    // decode to, not decoded into a hundred times its size.
    {
        RawClient raw(server->Port());
        raw.hello();
        FrameBuffer b;
        {
            Writer w(b);
            w.array(4);
            w.integer(static_cast<int>(Msg::CallByNumber));
            w.integer(DISPID_ExecuteSQL);
            const std::uint32_t n = 64 * 1024 - 32;
            w.array(n);
            for (std::uint32_t i = 0; i < n; ++i)
                w.array(0);
            w.array(0);
        }
        ASSERT_LE(b.bodySize(), 64u * 1024u);
        raw.sendFrame(b.body(), b.bodySize());
        std::string text;
        EXPECT_EQ(raw.readAnswer(&text), static_cast<int>(Msg::Error));
        EXPECT_NE(text.find("通讯协议错误"), std::string::npos) << text;
        EXPECT_TRUE(raw.closedByPeer());
    }
    // After the login a large text goes through.
    createSet("Alpha");
    auto c = loggedIn("Alpha");
    const std::string longText = "select count(*) from d_Goods where Gid <> '" + std::string(200 * 1024, 'x') + "'";
    c->AppServer().Call(DISPID_OpenSQL, {longText});
    TRecordStore store;
    std::optional<TParams> params;
    c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
    EXPECT_EQ(store.RecordCount(), 1);
}

TEST(DecodedSize, ABoundReaderRefusesEmptyContainersButReadsOrdinaryMessages)
{
    struct Case {
        const char* what;
        std::function<void(Writer&)> fill;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"a million empty arrays",
         [](Writer& w) {
             w.array(1000000);
             for (int i = 0; i < 1000000; ++i)
                 w.array(0);
         },
         false},
        {"nested single-item arrays",
         [](Writer& w) {
             w.array(300000);
             for (int i = 0; i < 300000; ++i) {
                 w.array(1);
                 w.array(0);
             }
         },
         false},
        {"a parameter packet",
         [](Writer& w) {
             w.variant(packet({{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant("")},
                               {"@n", Variant(5)}, {"@d", Variant::null()}}));
         },
         true},
        {"a long text", [](Writer& w) { w.str(std::string(4u << 20, 'a')); }, true},
        {"rows of ten numbers",
         [](Writer& w) {
             w.array(100000);
             for (int i = 0; i < 100000; ++i) {
                 w.array(10);
                 for (int k = 0; k < 10; ++k)
                     w.integer(1000 + k);
             }
         },
         true},
    };
    for (const auto& c : cases) {
        FrameBuffer b;
        {
            Writer w(b);
            c.fill(w);
        }
        Reader r(b.body(), b.bodySize());
        r.limitDecodedSize(Reader::DecodedSizeFor(b.bodySize()));
        if (c.fits)
            EXPECT_NO_THROW(r.variant()) << c.what;
        else
            EXPECT_THROW(r.variant(), EProtocolError) << c.what;
    }
}

// --- passwords ------------------------------------------------------------------

TEST_F(HostileWire, SavesGoOnWhileAnotherConnectionGuessesPasswords)
{
    createSet("Alpha");
    {
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                           "' where eid = '00000'");
    }
    addClerk("Alpha", "00001");
    auto worker = loggedIn("Alpha", "00001");
    // What one hash costs on this machine now: a save that had to wait for
    // the guessers' hashes would take at least about that long.
    const auto hashStart = Clock::now();
    (void)karst::database::HashPassword("probe");
    const long long hashMs = msSince(hashStart);
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0};
    // Each guess on a new connection at another (unknown) operator: the
    // back-off holds each of them only briefly, the check costs its hash.
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g)
        guessers.emplace_back([&, g] {
            for (int i = 0; !stop; ++i) {
                auto c = connect("Alpha");
                const std::string eid = "G" + std::to_string(g) + "-" + std::to_string(i);
                EXPECT_EQ(checkPassword(c->AppServer(), eid, "guess"), 0);
                ++guesses;
            }
        });
    // Saves while the guessers are at it: each one prompt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TDispatch d = worker->AppServer();
    long long slowest = 0;
    int saves = 0;
    const auto start = Clock::now();
    while (msSince(start) < 2500) {
        const auto t = Clock::now();
        Variant out;
        ASSERT_EQ(d.Call(DISPID_SaveBil, {"insert into d_Bilndx (BilType, Number) values (12, 'XS')",
                                          "insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, 'G1', 1)", "D", 0,
                                          ByRef(out)}),
                  Variant(1));
        slowest = std::max(slowest, msSince(t));
        ++saves;
    }
    stop = true;
    for (auto& t : guessers)
        t.join();
    EXPECT_GT(guesses.load(), 0);
    EXPECT_LT(slowest, std::max<long long>(200, 2 * hashMs)) << saves << " saves, a hash " << hashMs << " ms";
    EXPECT_GE(saves, 20);
    // Each wrong password is in the log with where it came from.
    EXPECT_NE(joinedLog().find("of account set \"Alpha\" from 127.0.0.1"), std::string::npos);
}

TEST_F(HostileWire, WrongPasswordsWaitLongerAndLongerPerConnectionAndPerOperator)
{
    createSet("Alpha");
    {
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                           "' where eid = '00000'");
    }
    auto a = connect("Alpha");
    TDispatch d = a->AppServer();
    // The answers to three wrong passwords wait 250, 500 and 1000 ms on top
    // of the checks.
    auto t = Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(checkPassword(d, "00000", "wrong"), 0);
    EXPECT_GE(msSince(t), 1750);
    // Another connection guessing the same operator waits as long (2 s
    // after the fourth wrong password).
    auto b = connect("Alpha");
    t = Clock::now();
    EXPECT_EQ(checkPassword(b->AppServer(), "00000", "wrong"), 0);
    EXPECT_GE(msSince(t), 1900);
    // The right password still opens the set, and ends the back-off.
    EXPECT_EQ(checkPassword(d, "00000", "secret"), 1);
    t = Clock::now();
    EXPECT_EQ(checkPassword(connect("Alpha")->AppServer(), "00000", "wrong"), 0);
    EXPECT_LT(msSince(t), 2000);
    // A connection without a login cannot ask to delete a set at all; the
    // password that confirms a deletion backs off the same way.
    EXPECT_THROW(connect()->AppServer().Call(DISPID_DeleteZT, {"1", "Alpha", "guess"}), ERemoteError);
    d.CallByName("ChangeDb", {"master"});
    t = Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.Call(DISPID_DeleteZT, {"1", "Alpha", "guess"}), Variant(-1));
    EXPECT_GE(msSince(t), 1750);
    EXPECT_EQ(catalogRows(), 1);
    EXPECT_NE(joinedLog().find("wrong password for operator \"00000\" of account set \"Alpha\" from 127.0.0.1"),
              std::string::npos);
}

TEST_F(HostileWire, ThePasswordCheckThroughTheProviderWaitsAndIsLoggedAsWell)
{
    createSet("Alpha");
    auto c = connect("Alpha");
    TDispatch d = c->AppServer();
    auto viaProvider = [&](const std::string& password) {
        d.Call(DISPID_OpenProc, {"d_CheckPassword;1",
                                 packet({{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant(password)}})});
        TRecordStore store;
        std::optional<TParams> params;
        c->GetRecords(std::string(PV_SpOpenName), TParams(), store, params);
        return params ? params->ParamByName("@RETURN_VALUE").Value().toInt() : -1;
    };
    EXPECT_EQ(viaProvider("x"), 0);
    const auto t = Clock::now();
    EXPECT_EQ(viaProvider("y"), 0);
    EXPECT_GE(msSince(t), 500);
    EXPECT_NE(joinedLog().find("wrong password for operator \"00000\" of account set \"Alpha\" from 127.0.0.1"),
              std::string::npos);
    // The right one logs in.
    EXPECT_EQ(viaProvider(""), 1);
    d.Call(DISPID_OpenSQL, {"select count(*) from d_Goods"});
}

// --- connections ------------------------------------------------------------------

// A server object whose peer has or has not logged in.
class GateObject : public TServerObject {
public:
    explicit GateObject(bool known) : known_(known)
    {
        RegisterMethod(1, "Ping", [](std::vector<Variant>&) { return Variant(1); });
    }
    bool Authenticated() const override { return known_; }

private:
    bool known_;
};

struct HostLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    int count(const std::string& part)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
};

TEST(HostLimits, IdleStrangersAreClosedAndSurplusConnectionsRefused)
{
    std::atomic<bool> known{false};
    TServerHost host([&](const TConnectionInfo&) { return std::make_unique<GateObject>(known.load()); });
    HostLog log;
    host.OnLog = [&](const std::string& l) {
        std::lock_guard lock(log.mutex);
        log.lines.push_back(l);
    };
    host.SetAddress("127.0.0.1");
    host.SetPort(0);
    host.SetUnauthenticatedLimits(64 * 1024, 300);
    host.SetMaxConnections(3);
    host.Start();

    // A stranger that says nothing after the handshake is let go; a peer
    // that has logged in may idle.
    {
        RawClient stranger(host.Port());
        stranger.hello();
        known = true;
        RawClient member(host.Port());
        member.hello();
        known = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(stranger.closedByPeer());
        member.sendMessage([](Writer& w) {
            w.array(4);
            w.integer(static_cast<int>(Msg::CallByNumber));
            w.integer(1);
            w.array(0);
            w.array(0);
        });
        EXPECT_EQ(member.readAnswer(), static_cast<int>(Msg::Result));
    }
    // The fourth connection at once is told why and closed.
    for (int i = 0; i < 100 && host.OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    known = true;
    std::vector<std::unique_ptr<RawClient>> three;
    for (int i = 0; i < 3; ++i) {
        three.push_back(std::make_unique<RawClient>(host.Port()));
        three.back()->hello();
    }
    RawClient fourth(host.Port());
    std::string text;
    EXPECT_EQ(fourth.readAnswer(&text), static_cast<int>(Msg::Error));
    EXPECT_NE(text.find("连接数已达到上限（3 个）"), std::string::npos) << text;
    EXPECT_TRUE(fourth.closedByPeer());
    EXPECT_EQ(log.count("refused: the limit of 3 connections"), 1);
    // Once one goes, a new one is served.
    three.pop_back();
    for (int i = 0; i < 100 && host.OpenConnections() > 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RawClient next(host.Port());
    next.hello();
    host.Stop();
}

int highestFileHandle()
{
    int highest = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            highest = std::max(highest, std::atoi(e->d_name));
        closedir(d);
    }
    return highest;
}

TEST(HostLimits, OutOfFileHandlesTheAcceptLoopWaitsAndLogsOnceASecond)
{
    TServerHost host([](const TConnectionInfo&) { return std::make_unique<GateObject>(true); });
    HostLog log;
    host.OnLog = [&](const std::string& l) {
        std::lock_guard lock(log.mutex);
        log.lines.push_back(l);
    };
    host.SetAddress("127.0.0.1");
    host.SetPort(0);
    host.SetMaxConnections(1000);
    host.Start();
    // The clients' sockets exist before the process runs out of handles;
    // their connections then wait in the listen queue.
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < 4; ++i)
        waiting.push_back(std::make_unique<RawClient>(host.Port(), false));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(highestFileHandle() + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;   // every free handle below the limit taken
    for (int fd; (fd = ::dup(0)) >= 0;)
        fillers.push_back(fd);
    for (auto& c : waiting)
        c->connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    for (int fd : fillers)
        ::close(fd);
    const int failures = log.count("accept failed");
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 3);
    // With handles back, the waiting connections are served.
    for (auto& c : waiting)
        c->hello();
    host.Stop();
}

// --- stopping -----------------------------------------------------------------------

TEST_F(HostileWire, StopEndsARunawayQueryWithinSeconds)
{
    createSet("Alpha");
    server->Context().callTimeLimitMs = 0;   // no limit: only the stop ends it
    auto c = loggedIn("Alpha");
    std::atomic<bool> ended{false};
    std::thread runaway([&] {
        try {
            c->AppServer().Call(DISPID_ExecuteSQL, {"with recursive n(x) as (select 1 union all select x + 1 from n) "
                                                    "select count(*) from n"});
        } catch (const std::exception&) {
        }
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(ended.load());
    const auto t = Clock::now();
    server->Stop();
    EXPECT_LT(msSince(t), 3000);
    runaway.join();
    EXPECT_TRUE(ended.load());
}

// --- log lines ------------------------------------------------------------------------

TEST_F(HostileWire, NamesFromThePeerCannotForgeLogLines)
{
    // The handshake's program name is one line in the connection list.
    std::string program;
    {
        TServerHost host([](const TConnectionInfo&) { return std::make_unique<GateObject>(true); });
        std::mutex m;
        host.OnConnect = [&](const TConnectionInfo& i) {
            std::lock_guard lock(m);
            program = i.ClientProgram;
        };
        host.SetAddress("127.0.0.1");
        host.SetPort(0);
        host.Start();
        RawClient raw(host.Port());
        raw.hello("Tillane\n2026-01-01 [info] connection 9 from 10.0.0.1");
        host.Stop();
    }
    EXPECT_EQ(program.find('\n'), std::string::npos);
    EXPECT_EQ(program.rfind("Tillane?", 0), 0u) << program;
}

} // namespace hostile_wire
