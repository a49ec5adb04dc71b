// The server under a hostile workstation on loopback: what a connection may
// do before and after a login, what its frames may cost, how password
// guesses are slowed without holding up anybody's saves, and what idle or
// surplus connections are allowed to hold.
#include "ServerFixture.h"
#include "FrameIO.h"
#include "ServerHost.h"
#include "SocketConnection.h"
#include "database/Passwords.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/StrUtils.h"
#include "platform/remote/Wire.h"
#include "uLoginThrottle.h"
#include "uServerApp.h"
#include "uWriteQueue.h"
#include "testing/ProcParams.h"
#include "testing/WireLogin.h"
#include <asio.hpp>
#include <gtest/gtest.h>
#include <atomic>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using karst::testing::ProcParams;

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

// A client that speaks the framing by hand (over TLS, as every client).
class RawClient {
public:
    // `local`: the loopback address the client comes from (127.0.0.1 when empty).
    explicit RawClient(int port, bool connectNow = true, const std::string& local = {}) : port_(port), socket_(io_)
    {
        socket_.open(asio::ip::tcp::v4());
        if (!local.empty())
            socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address(local), 0));
        if (connectNow)
            connect();
    }
    // Connecting takes no new file handle: the socket has one already.
    void connect()
    {
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)));
        socket_.set_option(asio::ip::tcp::no_delay(true));
    }
    // The TLS handshake, at the first frame sent or read.
    Internal::TlsChannel* tls()
    {
        if (!tls_ && !failed_) {
            tls_ = std::make_unique<Internal::TlsChannel>(Internal::ClientContext(), socket_.native_handle());
            std::string error;
            if (!tls_->Connect(5000, error)) {
                tls_.reset();
                failed_ = true;
            }
        }
        return tls_.get();
    }
    void sendFrame(const std::uint8_t* body, std::size_t size)
    {
        std::vector<std::uint8_t> f(4);
        for (int i = 0; i < 4; ++i)
            f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        f.insert(f.end(), body, body + size);
        std::string error;
        if (tls())
            tls_->WriteAll(f.data(), f.size(), error);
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
    // A call by name, its by-reference arguments given by index; the answer
    // is read with readAnswer.
    void call(const std::string& name, const std::vector<Variant>& args, const std::vector<int>& refs = {})
    {
        sendMessage([&](Writer& w) {
            w.array(4);
            w.integer(static_cast<int>(Msg::CallByName));
            w.str(name);
            w.array(static_cast<std::uint32_t>(args.size()));
            for (const Variant& a : args)
                w.variant(a);
            w.array(static_cast<std::uint32_t>(refs.size()));
            for (int r : refs)
                w.integer(r);
        });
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
        std::vector<std::uint8_t> body;
        std::string error;
        if (!tls() || Internal::ReadFrame(*tls_, body, kDefaultMaxFrameSize, -1, -1, error) != Internal::ReadStatus::Ok)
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
        std::size_t got = 0;
        std::string error;
        return !tls() || tls_->ReadSome(&b, 1, got, -1, error) == Internal::IoStatus::Closed;
    }

private:
    int port_;
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    std::unique_ptr<Internal::TlsChannel> tls_;
    bool failed_ = false;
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
    // An operator of the set holding only the functions named (in a group
    // of his own).
    void addClerk(const std::string& db, const std::string& eid, const std::vector<std::string>& functions = {})
    {
        TServerContext quiet = server->Context();
        quiet.monitor = nullptr;
        quiet.requireLogin = false;
        TKarstServer s(quiet);
        s.ConnectDB("PC-0", "127.0.0.1");
        s.ChangeDB(db);
        s.ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('" + eid +
                     "', NULL, 0, '" + eid + "', 'clerk')");
        if (functions.empty())
            return;
        s.ExecuteSQL("insert into d_Group (Id, Name, SysId, Memo) values (50, 'clerks', 0, '')");
        s.ExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('" + eid + "', 50)");
        for (const auto& f : functions)
            s.ExecuteSQL("insert into d_Right (GroupId, ModuleNO, Detail) select 50, ModuleNo, '" + std::string(51, '1') +
                         "' from d_MenuList where OnClick = '" + f + "'");
    }
    std::unique_ptr<TSocketConnection> connect(const std::string& db = {})
    {
        auto c = std::make_unique<TSocketConnection>();
        c->SetAddress("127.0.0.1");
        c->SetPort(server->Port());
        c->SetPinnedFingerprint(server->Fingerprint());
        c->SetConnectTimeoutMs(3000);
        c->Open();
        TDispatch d = c->AppServer();
        d.CallByName("ConnectDb", {"PC-X", "192.168.1.77"});
        d.CallByName("ChangeDb", {db.empty() ? std::string("master") : db});
        return c;
    }
    static int checkPassword(const TDispatch& d, const std::string& eid, const std::string& password)
    {
        return karst::testing::WireCheckPassword(d, eid, password).toInt();
    }
    // The client logged in to the set as the operator (no password).
    std::unique_ptr<TSocketConnection> loggedIn(const std::string& db, const std::string& eid = "00000")
    {
        auto c = connect(db);
        EXPECT_EQ(checkPassword(c->AppServer(), eid, ""), 1);
        return c;
    }
    // The text of the error a call answers with ("" when it succeeds).
    // Runs `endless` (a write that is to be stopped; it returns its refusal)
    // on a thread of its own while `saver` saves a bill behind it: the
    // refusal, and how long after the start the write was stopped and the
    // save answered.
    struct WriteBehind {
        std::string why;
        long long stoppedAfter = -1;
        long long savedAfter = -1;
    };
    static WriteBehind saveBehind(TSocketConnection& saver, const std::function<std::string()>& endless)
    {
        WriteBehind r;
        const auto start = Clock::now();
        std::thread writing([&] {
            r.why = endless();
            r.stoppedAfter = msSince(start);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Variant out;
        EXPECT_EQ(saver.AppServer().Call(DISPID_SaveBil,
                                         {"insert into d_Bilndx (BilType, Number) values (12, 'XS')",
                                          "insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, 'G1', 1)", "D", 0,
                                          ByRef(out)}),
                  Variant(1));
        r.savedAfter = msSince(start);
        writing.join();
        return r;
    }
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
    addClerk("Beta", "00001", {"备份", "恢复"});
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
    EXPECT_EQ(refusal(d, DISPID_ExecuteProc, {"Karst_DeleteZt;1", ProcParams({{"@ztId", Variant("2")}}), ByRef(out)}),
              CatalogProcedureText);
    EXPECT_EQ(refusal(d, DISPID_OpenProc, {"karst_insertzt", Variant::null()}), CatalogProcedureText);
    d.CallByName("ChangeDb", {"master"});
    EXPECT_EQ(refusal(d, DISPID_ExecuteProc, {"dbo.Karst_DeleteZt;1", ProcParams({{"@ztId", Variant("2")}}), ByRef(out)}),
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
             w.variant(ProcParams({{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant("")},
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
    addClerk("Alpha", "00001", {"销售单"});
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
                // Refused once the address's back-off runs too far ahead.
                const std::string why = refusal(c->AppServer(), DISPID_ExecuteProc,
                                                {"d_CheckPassword;1",
                                                 ProcParams({{"@szOperatorID", Variant(eid)}, {"@szPassword", "guess"}}),
                                                 Variant()});
                EXPECT_TRUE(why.empty() || why == TooManyGuessesText || why == ServerBusyCheckingText) << why;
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
    // The guesses still waiting for their turn end at once, as when the
    // server stops.
    TLoginThrottle::Instance().Interrupt(true);
    for (auto& t : guessers)
        t.join();
    TLoginThrottle::Instance().Interrupt(false);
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

TEST_F(HostileWire, NoTextChecksAPassword)
{
    // Named in a text, a password check ran past the throttle: no wait
    // after a wrong guess, no bound on the memory-hard checks at once, and
    // nothing in the log.
    createSet("Alpha");
    {
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                           "' where eid = '00000'");
    }
    addClerk("Alpha", "00001");
    auto clerk = loggedIn("Alpha", "00001");
    TDispatch d = clerk->AppServer();
    for (const std::string text : {"exec d_CheckPassword '00000', 'guess'",
                                   "exec d_CheckPassword @szOperatorID = '00000', @szPassword = 'guess'",
                                   "select 1 exec D_CHECKPASSWORD;1 '00000', 'guess'",
                                   "exec d_ChangePassword '00001', '', 'new'"}) {
        EXPECT_EQ(refusal(d, DISPID_ExecuteSQL, {text}), PasswordInTextText) << text;
        d.Call(DISPID_OpenSQL, {text});
        TRecordStore store;
        std::optional<TParams> params;
        try {
            clerk->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
            ADD_FAILURE() << text;
        } catch (const ERemoteError& e) {
            EXPECT_EQ(std::string(e.what()), PasswordInTextText) << text;
        }
    }
    // Called on its own the check goes on as before.
    EXPECT_EQ(checkPassword(d, "00000", "secret"), 1);
}

TEST_F(HostileWire, ThePasswordCheckThroughTheProviderWaitsAndIsLoggedAsWell)
{
    createSet("Alpha");
    auto c = connect("Alpha");
    TDispatch d = c->AppServer();
    auto viaProvider = [&](const std::string& password) {
        d.Call(DISPID_OpenProc, {"d_CheckPassword;1",
                                 ProcParams({{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant(password)}})});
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

TEST_F(HostileWire, AWriteWithoutEndStopsAtTheWriteLimitAndTheSaveBehindItGoesOn)
{
    createSet("Alpha");
    server->Context().writeTimeLimitMs = 600;
    auto writer = loggedIn("Alpha");
    auto saver = loggedIn("Alpha");
    // A save waits behind it, and goes on once it is stopped.
    const auto [why, stoppedAfter, savedAfter] = saveBehind(*saver, [&] {
        return refusal(writer->AppServer(), DISPID_ExecuteSQL,
                       {"insert into d_Goods (Gid, Name) select 'X', (with recursive n(x) as (select 1 union all "
                        "select x + 1 from n) select count(*) from n)"});
    });
    EXPECT_EQ(why, WriteTimeLimitText(600));
    EXPECT_GE(stoppedAfter, 500);
    EXPECT_LT(stoppedAfter, 5000);
    EXPECT_GE(savedAfter, 450);   // it did wait for the write's turn
    EXPECT_LT(savedAfter, 5000);
    // Nothing of the stopped write stays; the connection goes on.
    EXPECT_EQ(writer->AppServer().Call(DISPID_ExecuteSQL, {"delete from d_Goods where Gid = 'X'"}), Variant(0));
}

// The texts a workstation sends with a bill or voucher save are held to the
// same write limit: an endless text as a bill's header held the save's turn,
// and every save behind it, up to the call's limit of minutes.
TEST_F(HostileWire, ASaveWhoseTextsRunWithoutEndStopsAtTheWriteLimit)
{
    createSet("Alpha");
    server->Context().writeTimeLimitMs = 600;
    server->Context().callTimeLimitMs = 20000;
    auto writer = loggedIn("Alpha");
    auto saver = loggedIn("Alpha");
    const std::string endless = "(with recursive n(x) as (select 1 union all select x + 1 from n) select count(*) from n)";
    struct Case {
        const char* what;
        int dispId;
        std::vector<Variant> args;   // the last is the output packet
    };
    const Case cases[] = {
        {"a bill's header", DISPID_SaveBil,
         {Variant("insert into d_Bilndx (BilType, Number) select 12, " + endless),
          Variant("insert into d_BakDly (Bilid, Gid, Num) values (#Bilid#, 'G1', 1)"), Variant("D"), Variant(0), Variant()}},
        {"a bill's lines", DISPID_SaveBil,
         {Variant("insert into d_Bilndx (BilType, Number) values (12, 'XS-E')"),
          Variant("insert into d_BakDly (Bilid, Gid, Num) select #Bilid#, 'G1', " + endless), Variant("S"), Variant(0),
          Variant()}},
        {"a voucher's lines", DISPID_SaveCount,
         {Variant("insert into d_cw_Accountndx (Number) values ('1')"),
          Variant("insert into d_cw_AccountDly (Bilid, Amount) select #Bilid#, " + endless), Variant(0), Variant()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [why, stoppedAfter, savedAfter] = saveBehind(*saver, [&] {
            std::vector<TArg> args(c.args.begin(), c.args.end() - 1);
            Variant out;
            args.push_back(ByRef(out));
            return refusal(writer->AppServer(), c.dispId, args);
        });
        EXPECT_NE(why.find(WriteTimeLimitText(600)), std::string::npos) << why;
        EXPECT_LT(stoppedAfter, 5000);
        EXPECT_LT(savedAfter, 5000);
    }
}

TEST_F(HostileWire, LargeTextsAndAnswersStayWithinTheMemoryLimit)
{
    createSet("Alpha");
    karst::TMemoryBudget& budget = karst::TMemoryBudget::Instance();
    const std::size_t limit = 48u << 20;
    budget.SetLimit(limit);
    budget.ResetPeak();
    // 24 operators each send one 8 MB text at once: each takes 32 MB of the
    // budget while it is decoded and run, so only one fits at a time.
    std::vector<std::unique_ptr<TSocketConnection>> operators;
    for (int i = 0; i < 24; ++i)
        operators.push_back(loggedIn("Alpha"));
    const std::string text = "update d_Goods set Name = '" + std::string(8u << 20, 'x') + "' where 1 = 0";
    std::atomic<int> done{0}, busy{0}, other{0};
    std::vector<std::thread> calls;
    for (auto& c : operators)
        calls.emplace_back([&, d = c->AppServer()] {
            const std::string why = refusal(d, DISPID_ExecuteSQL, {text});
            (why.empty() ? done : why == karst::MemoryBusyText() ? busy : other)++;
            if (!why.empty() && why != karst::MemoryBusyText())
                ADD_FAILURE() << why;
        });
    for (auto& t : calls)
        t.join();
    EXPECT_EQ(done + busy, 24);
    EXPECT_GE(done.load(), 1);
    EXPECT_LE(budget.Peak(), limit);
    // The server serves on, and everything taken was given back.
    EXPECT_EQ(refusal(operators.front()->AppServer(), DISPID_ExecuteSQL, {"update d_Goods set Name = Name where 1 = 0"}),
              "");
    // An answer whose rows would pass the limit is refused while it is
    // being built.
    TSocketConnection& reader = *operators.back();
    reader.AppServer().Call(DISPID_OpenSQL, {"with recursive n(x) as (select 1 union all select x + 1 from n "
                                             "where x < 3000000) select x, 'a row of a report' as t from n"});
    TRecordStore store;
    std::optional<TParams> params;
    try {
        reader.GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
        ADD_FAILURE() << "the answer was built";
    } catch (const ERemoteError& e) {
        EXPECT_EQ(std::string(e.what()), karst::MemoryBusyText());
    }
    EXPECT_LE(budget.Peak(), limit);
    operators.clear();
    EXPECT_EQ(budget.Used(), 0u);
    budget.SetLimit(0);
}

TEST_F(HostileWire, ATextOfMillionsOfShortTermsTakesItsMemoryFromTheLimit)
{
    createSet("Alpha");
    karst::TMemoryBudget& budget = karst::TMemoryBudget::Instance();
    budget.SetLimit(256u << 20);
    auto c = loggedIn("Alpha");
    // 8 MB of ",1": four million terms, which the translation and the
    // database's parse of them turn into more than a gigabyte, where the
    // frame itself is counted at 32 MB.
    std::string terms = "select 1";
    terms.reserve(8u << 20);
    while (terms.size() < (8u << 20))
        terms += ",1";
    const auto start = Clock::now();
    EXPECT_EQ(refusal(c->AppServer(), DISPID_ExecuteSQL, {terms}), karst::MemoryBusyText());
    EXPECT_LT(msSince(start), 10000);
    // A long list of an ordinary text goes through.
    std::string list = "select count(*) from d_Goods where Gid in ('x'";
    for (int i = 0; i < 100000; ++i)
        list += ",'g" + std::to_string(i) + "'";
    list += ")";
    c->AppServer().Call(DISPID_OpenSQL, {list});
    TRecordStore store;
    std::optional<TParams> params;
    c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
    EXPECT_EQ(store.RecordCount(), 1);
    c.reset();
    budget.SetLimit(0);
}

TEST_F(HostileWire, WhatTheDatabaseBuildsForACallTakesItsMemoryFromTheLimit)
{
    createSet("Alpha");
    karst::TMemoryBudget& budget = karst::TMemoryBudget::Instance();
    budget.SetLimit(256u << 20);
    auto c = loggedIn("Alpha");
    // A short text whose one row holds forty texts of 8 MB: 320 MB in the
    // database's memory before the row is read (forty columns of 32 MB
    // took 2.7 GB, and two thousand columns would take what the machine has).
    std::string columns;
    for (int i = 0; i < 40; ++i)
        columns += std::string(i ? ", " : "") + "x || '" + std::to_string(i) + "'";
    const std::string text = "with recursive r(x, n) as (select 'aaaaaaaa', 0 union all select x || x, n + 1 from r "
                             "where n < 20) select " + columns + " from r where n = 20";
    c->AppServer().Call(DISPID_OpenSQL, {text});
    TRecordStore store;
    std::optional<TParams> params;
    try {
        c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
        ADD_FAILURE() << "the row was built";
    } catch (const ERemoteError& e) {
        EXPECT_EQ(std::string(e.what()), karst::MemoryBusyText());
    }
    EXPECT_LE(budget.Peak(), 256u << 20);
    // The connection goes on, and a text of ordinary size is answered.
    c->AppServer().Call(DISPID_OpenSQL, {"select count(*) from d_Goods"});
    c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
    EXPECT_EQ(store.RecordCount(), 1);
    c.reset();
    budget.SetLimit(0);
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
    // Keeps the host's log lines here and sets it to listen on a free
    // loopback port.
    void attach(TServerHost& host)
    {
        host.OnLog = [this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        };
        host.SetAddress("127.0.0.1");
        host.SetPort(0);
    }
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
    log.attach(host);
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

TEST(HostLimits, ConnectionsThatNeverLogInLeaveARealClientServed)
{
    // The peer at 127.0.0.1 logs in with its handshake; the others never do.
    TServerHost host([](const TConnectionInfo& i) { return std::make_unique<GateObject>(i.PeerAddress == "127.0.0.1"); });
    HostLog log;
    log.attach(host);
    host.SetMaxConnections(10);
    host.SetPreLoginLimits(30, 8);
    // The deadline to log in leaves a slow machine time to open all sixty
    // before the first are closed.
    host.SetUnauthenticatedLimits(64 * 1024, 3000);
    host.Start();
    const auto ping = [](RawClient& r) {
        r.sendMessage([](Writer& w) {
            w.array(4);
            w.integer(static_cast<int>(Msg::CallByNumber));
            w.integer(1);
            w.array(0);
            w.array(0);
        });
    };
    // Sixty strangers from three addresses: eight of each get in, the
    // others are refused, and places are left for others.
    std::vector<std::unique_ptr<RawClient>> admitted;
    int refused = 0;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        auto r = std::make_unique<RawClient>(host.Port(), true, "127.0.0." + std::to_string(2 + i % 3));
        r->sendMessage([](Writer& w) {
            w.array(4);
            w.integer(1);
            w.integer(kProtocolVersion);
            w.str("raw");
            w.str("0");
        });
        std::string why;
        if (r->readAnswer(&why) == static_cast<int>(Msg::Welcome)) {
            admitted.push_back(std::move(r));
        } else {
            ++refused;
            if (!why.empty())
                text = why;
        }
    }
    EXPECT_EQ(admitted.size(), 24u);
    EXPECT_EQ(refused, 36);
    EXPECT_NE(text.find("从本机地址等待登录的连接太多（8 个）"), std::string::npos) << text;
    EXPECT_EQ(host.PreLoginConnections(), 24);
    // A real client is served all the same.
    const auto start = Clock::now();
    TSocketConnection real;
    real.SetAddress("127.0.0.1");
    real.SetPort(host.Port());
    real.SetPinnedFingerprint(host.Fingerprint());
    real.Open();
    EXPECT_EQ(real.AppServer().Call(1), Variant(1));
    // Calling all the time does not keep a stranger beyond the deadline to
    // log in, counted from its connection.
    std::size_t closed = 0;
    while (msSince(start) < 8000 && closed < admitted.size()) {
        closed = 0;
        for (auto& r : admitted) {
            ping(*r);
            closed += r->readAnswer() == -1 ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(closed, admitted.size());
    EXPECT_GE(msSince(start), 500);
    EXPECT_EQ(real.AppServer().Call(1), Variant(1));
    // The refusals and closings are logged at most once a second per kind
    // (a closing's line may follow the closed socket by a moment).
    const auto logged = [&] { return log.count("refused:") + log.count("no login within"); };
    for (const auto waitFrom = Clock::now(); logged() < 2 && msSince(waitFrom) < 2000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int lines = logged();
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 12);
    host.Stop();
}

// A server object that answers its arguments: "Echo" gives back its first
// argument (and its by-reference ones as they came), "Big" a text of the
// size asked.
class EchoObject : public GateObject {
public:
    explicit EchoObject(bool known) : GateObject(known)
    {
        RegisterMethod(2, "Echo", [](std::vector<Variant>& a) { return a.empty() ? Variant() : a[0]; });
        RegisterMethod(3, "Big", [](std::vector<Variant>& a) { return Variant(std::string(a.at(0).toInt(), 'b')); });
    }
};

void sendCall(RawClient& r, int dispId, const std::vector<Variant>& args, const std::vector<int>& refs)
{
    r.sendMessage([&](Writer& w) {
        w.array(4);
        w.integer(static_cast<int>(Msg::CallByNumber));
        w.integer(dispId);
        w.array(static_cast<std::uint32_t>(args.size()));
        for (const Variant& a : args)
            w.variant(a);
        w.array(static_cast<std::uint32_t>(refs.size()));
        for (int at : refs)
            w.integer(at);
    });
}

TEST(HostLimits, AnArgumentComesBackOnceHoweverOftenTheCallNamesIt)
{
    // Before any login: a 16 KiB call that names its one 8 KB argument
    // by reference 8,000 times would have the server build an answer of
    // 64 MB (and a frame of 64 KiB one of 1 GB).
    TServerHost host([](const TConnectionInfo&) { return std::make_unique<EchoObject>(false); });
    HostLog log;
    log.attach(host);
    host.SetUnauthenticatedLimits(64 * 1024, 10000);
    host.Start();
    const Variant arg(std::string(8000, 'a'));
    {
        RawClient raw(host.Port());
        raw.hello();
        sendCall(raw, 2, {arg}, std::vector<int>(8000, 0));
        std::string text;
        EXPECT_EQ(raw.readAnswer(&text), static_cast<int>(Msg::Error));
        EXPECT_NE(text.find("通讯协议错误"), std::string::npos) << text;
        EXPECT_TRUE(raw.closedByPeer());
    }
    // More indexes than arguments, or one twice, likewise.
    for (const std::vector<int>& refs : {std::vector<int>{0, 1, 0}, std::vector<int>{1, 1}}) {
        RawClient raw(host.Port());
        raw.hello();
        sendCall(raw, 2, {arg, Variant(1)}, refs);
        EXPECT_EQ(raw.readAnswer(), static_cast<int>(Msg::Error));
        EXPECT_TRUE(raw.closedByPeer());
    }
    // Every argument by reference, each once, as the client sends them.
    RawClient raw(host.Port());
    raw.hello();
    sendCall(raw, 2, {arg, Variant(1)}, {1, 0});
    EXPECT_EQ(raw.readAnswer(), static_cast<int>(Msg::Result));
    host.Stop();
}

TEST(HostLimits, APeerThatStopsReadingItsAnswersIsClosed)
{
    // A logged-in peer asks for answers of 8 MB and reads none of them:
    // once the socket's buffers are full the server's thread waits on it,
    // holding the answer's memory and the connection's server object.
    TServerHost host([](const TConnectionInfo&) { return std::make_unique<EchoObject>(true); });
    HostLog log;
    log.attach(host);
    host.SetFrameTimeoutMs(500);
    host.Start();
    karst::TMemoryBudget& budget = karst::TMemoryBudget::Instance();
    RawClient raw(host.Port());
    raw.hello();
    for (int i = 0; i < 8; ++i)
        sendCall(raw, 3, {Variant(8 << 20)}, {});
    const auto start = Clock::now();
    while (host.OpenConnections() > 0 && msSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(host.OpenConnections(), 0);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_EQ(budget.Used(), 0u);
    // A peer that reads is served as before.
    RawClient reader(host.Port());
    reader.hello();
    sendCall(reader, 3, {Variant(8 << 20)}, {});
    EXPECT_EQ(reader.readAnswer(), static_cast<int>(Msg::Result));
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
    log.attach(host);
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

// The most memory the process has held (since the peak was last reset).
long peakResidentKb()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

TEST_F(HostileWire, AFloodOfGuessesWaitsInLineAndTheAdministratorStillLogsIn)
{
    createSet("Alpha");
    {
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                           "' where eid = '00000'");
    }
    // What one round of checks (as many hashes at once as may run) costs on
    // this machine now: the administrator waits for about one in front of
    // his own.
    long long roundMs = 0;
    {
        const auto r = Clock::now();
        std::vector<std::thread> round;
        for (int i = 0; i < TLoginThrottle::Instance().MaxChecks(); ++i)
            round.emplace_back([] { (void)karst::database::HashPassword("probe"); });
        for (auto& th : round)
            th.join();
        roundMs = msSince(r);
    }
    // The process's peak memory from here on (each check's hash takes
    // 64 MiB: a hundred at once would take over 6 GB).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long baseKb = peakResidentKb();
    // 100 fresh connections from ten other addresses, each with one guess at
    // a made-up operator, all sent before any is answered.
    std::vector<std::unique_ptr<RawClient>> guessers;
    for (int i = 0; i < 100; ++i) {
        guessers.push_back(std::make_unique<RawClient>(server->Port(), true, "127.0.0." + std::to_string(2 + i % 10)));
        RawClient& g = *guessers.back();
        g.hello();
        g.call("ConnectDb", {Variant("PC-G"), Variant("10.9.9.9")});
        EXPECT_EQ(g.readAnswer(), static_cast<int>(Msg::Result));
        g.call("ChangeDb", {Variant("Alpha")});
        EXPECT_EQ(g.readAnswer(), static_cast<int>(Msg::Result));
    }
    for (int i = 0; i < 100; ++i)
        guessers[static_cast<std::size_t>(i)]->call(
            "ExecuteProc",
            {Variant("d_CheckPassword;1"),
             ProcParams({{"@szOperatorID", Variant("X" + std::to_string(i))}, {"@szPassword", Variant("guess")}}),
             Variant()},
            {2});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The administrator, from an address of his own, is not held behind them.
    const auto t = Clock::now();
    auto admin = connect("Alpha");
    EXPECT_EQ(checkPassword(admin->AppServer(), "00000", "secret"), 1);
    EXPECT_LT(msSince(t), std::max<long long>(2000, 3 * roundMs)) << "a round of checks " << roundMs << " ms";
    // The first guesses are answered (wrong, or refused as too many or the
    // server busy); the checks never ran more at once than the cap.
    int answered = 0;
    for (int i = 0; i < 10; ++i)
        answered += guessers[static_cast<std::size_t>(i)]->readAnswer() != -1;
    EXPECT_EQ(answered, 10);
    EXPECT_LE(TLoginThrottle::Instance().PeakChecks(), TLoginThrottle::Instance().MaxChecks());
    guessers.clear();
    const long grownMb = (peakResidentKb() - baseKb) / 1024;
    EXPECT_LT(grownMb, 1536) << "MB";
    // The server still serves.
    EXPECT_EQ(checkPassword(connect("Alpha")->AppServer(), "00000", "secret"), 1);
}

// --- the wire -------------------------------------------------------------------------

// A relay between one client and the server that keeps what crosses it, as
// a machine on the path would.
class CaptureRelay {
public:
    explicit CaptureRelay(int serverPort)
        : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this, serverPort] { run(serverPort); });
    }
    ~CaptureRelay() { finish(); }
    int Port() const { return port_; }
    // Waits until both sides have closed; then the captures are complete.
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<std::uint8_t> fromClient, fromServer;

private:
    void run(int serverPort)
    {
        asio::ip::tcp::socket in(io_), out(io_);
        acceptor_.accept(in);
        out.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(serverPort)));
        pollfd p[2] = {{in.native_handle(), POLLIN, 0}, {out.native_handle(), POLLIN, 0}};
        std::vector<std::uint8_t>* kept[2] = {&fromClient, &fromServer};
        std::uint8_t buf[65536];
        for (bool open = true; open && ::poll(p, 2, 10000) > 0;) {
            for (int i = 0; i < 2 && open; ++i) {
                if (!p[i].revents)
                    continue;
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    open = false;
                    break;
                }
                kept[i]->insert(kept[i]->end(), buf, buf + n);
                ::send(p[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
    }
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    std::thread thread_;
};

bool holds(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(HostileWire, ACapturedLoginShowsNoSecretAndReplayedDoesNotLogIn)
{
    createSet("Alpha");
    const std::string password = "Geheim-密码-4711";
    const std::string newPassword = "Neues-口令-0815";
    const std::string row = "Confidential customer 机密客户";
    {
        auto setter = fx.serverOn("Alpha");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword(password) +
                           "' where eid = '00000'");
        setter->ExecuteSQL("insert into d_Goods (Gid, Name) values ('ZZ-1', '" + row + "')");
    }
    CaptureRelay relay(server->Port());
    {
        auto c = std::make_unique<TSocketConnection>();
        c->SetAddress("127.0.0.1");
        c->SetPort(relay.Port());
        c->SetPinnedFingerprint(server->Fingerprint());
        c->Open();
        TDispatch d = c->AppServer();
        d.CallByName("ConnectDb", {"PC-X", "192.168.1.77"});
        d.CallByName("ChangeDb", {"Alpha"});
        ASSERT_EQ(checkPassword(d, "00000", password), 1);
        d.Call(DISPID_OpenSQL, {"select Name from d_Goods where Gid = 'ZZ-1'"});
        TRecordStore store;
        std::optional<TParams> params;
        c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
        ASSERT_EQ(store.RecordCount(), 1);
        d.Call(DISPID_ExecuteSQL, {"update d_LoginUser set ECOMMENT = '" + newPassword + "' where eid = '00000'"});
    }
    relay.finish();
    ASSERT_GT(relay.fromClient.size(), 100u);
    for (const std::string& secret : {password, newPassword, std::string("d_LoginUser"), std::string("00000"),
                                      std::string("d_CheckPassword")})
        EXPECT_FALSE(holds(relay.fromClient, secret)) << secret;
    for (const std::string& secret : {row, std::string("ZZ-1"), std::string("Hubrex")})
        EXPECT_FALSE(holds(relay.fromServer, secret)) << secret;

    // The same bytes sent again on a new connection: the handshake fails and
    // nobody is served, let alone logged in.
    for (int i = 0; i < 100 && server->ConnectionCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server->ConnectionCount(), 0);
    asio::io_context io;
    asio::ip::tcp::socket replay(io);
    replay.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->Port())));
    asio::error_code ec;
    asio::write(replay, asio::buffer(relay.fromClient), ec);
    std::vector<std::uint8_t> answer;
    std::uint8_t buf[4096];
    for (;;) {
        const std::size_t n = replay.read_some(asio::buffer(buf), ec);
        if (ec)
            break;
        answer.insert(answer.end(), buf, buf + n);
    }
    EXPECT_FALSE(holds(answer, "Hubrex"));
    EXPECT_EQ(server->ConnectionCount(), 0);
}

TEST(HostLimits, ACertificateOtherThanThePinnedOneIsRefused)
{
    const TTlsIdentity first = MakeSelfSignedIdentity("first");
    const TTlsIdentity second = MakeSelfSignedIdentity("second");
    const std::string pinned = CertificateFingerprint(first.CertificatePem);
    int port = 0;
    for (const TTlsIdentity* id : {&first, &second}) {
        TServerHost host([](const TConnectionInfo&) { return std::make_unique<GateObject>(true); });
        host.SetAddress("127.0.0.1");
        host.SetPort(port);
        host.SetTlsIdentity(*id);
        host.OnLog = [](const std::string&) {};
        host.Start();
        port = host.Port();
        TSocketConnection c;
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        c.SetPinnedFingerprint(pinned);
        if (id == &first) {
            c.Open();
            EXPECT_EQ(c.ServerFingerprint(), pinned);
            EXPECT_EQ(c.AppServer().Call(1), Variant(1));
        } else {
            try {
                c.Open();
                ADD_FAILURE() << "a changed certificate was accepted";
            } catch (const EServerTrustError& e) {
                EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)), std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(c.Connected());
        }
        host.Stop();
    }
}

} // namespace hostile_wire
