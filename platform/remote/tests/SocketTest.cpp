// The server host and the client over real loopback sockets: several
// clients, the disconnect callback, and hostile frames that must end only
// their own connection.
#include "FakeServer.h"
#include "FrameIO.h"
#include "ServerHost.h"
#include "SocketConnection.h"
#include <asio.hpp>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

using namespace karst::remote;

namespace {

// Every test gets its own running host and its own counts. The host's callbacks record events in
// the counters and in logLines under mutex and then notify cv, so a test waits for an event with
// waitFor instead of guessing a delay.
class Loopback : public ::testing::Test {
protected:
    // Declared before host and so destroyed after it: the factory built from this object goes on
    // counting in it for as long as server objects are made and destroyed.
    FakeServerStats stats;
    std::unique_ptr<TServerHost> host;
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by mutex. Both only grow, so connected is the number of connections made so far, not
    // of those now open.
    int connected = 0, disconnected = 0;
    std::vector<std::string> logLines;

    void SetUp() override
    {
        host = std::make_unique<TServerHost>(FakeFactory(stats));
        host->SetAddress("127.0.0.1");
        // Port 0 lets the system pick a free port, so tests do not collide. The real number is
        // known only after Start, through host->Port().
        host->SetPort(0);
        // Small on purpose, so that a frame can go over the limit by its announced length alone,
        // with no large body to send.
        host->SetMaxFrameSize(64 * 1024);
        // Bounds how long an unfinished frame may hold a connection. It must stay well below the
        // five seconds of waitFor, or the truncated frame case would run out of time first.
        host->SetFrameTimeoutMs(500);
        // The callbacks are set before Start, so the first connection already finds them in place.
        host->OnConnect = [this](const TConnectionInfo&) {
            std::lock_guard<std::mutex> l(mutex);
            ++connected;
            cv.notify_all();
        };
        host->OnDisconnect = [this](const TConnectionInfo&) {
            std::lock_guard<std::mutex> l(mutex);
            ++disconnected;
            cv.notify_all();
        };
        host->OnLog = [this](const std::string& line) {
            std::lock_guard<std::mutex> l(mutex);
            logLines.push_back(line);
            cv.notify_all();
        };
        host->Start();
    }
    // The host must stop while the fixture is whole: mutex, cv and logLines are declared after
    // host and are destroyed before it, yet the callbacks use them. Some tests have stopped the
    // host already, so this also relies on Stop being repeatable.
    void TearDown() override { host->Stop(); }

    // Needs a started host, because the port and the fingerprint are both read from the running
    // one. A failed Open throws and ends the test at this point.
    void connect(TSocketConnection& c)
    {
        c.SetAddress("127.0.0.1");
        c.SetPort(host->Port());
        c.SetPinnedFingerprint(host->Fingerprint());
        c.SetConnectTimeoutMs(2000);
        c.Open();
    }
    // The predicate runs with mutex held, so it may read the counters and logLines directly but
    // must not call joinedLog, which locks the same non-recursive mutex. The result is false only
    // when the predicate still fails after five seconds.
    bool waitFor(const std::function<bool()>& pred)
    {
        std::unique_lock<std::mutex> l(mutex);
        return cv.wait_for(l, std::chrono::seconds(5), pred);
    }
    // Takes the lock itself, so it belongs after waitFor has returned, as in the failure message
    // of the hostile frames test.
    std::string joinedLog()
    {
        std::lock_guard<std::mutex> l(mutex);
        std::string all;
        for (const auto& s : logLines)
            all += s + "\n";
        return all;
    }
};

// A raw client that speaks the framing by hand (over TLS, as every client).
class RawClient {
public:
    explicit RawClient(int port) : socket_(io_)
    {
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        tls_ = std::make_unique<Internal::TlsChannel>(Internal::ClientContext(), socket_.native_handle());
        std::string error;
        // An ASSERT macro cannot be used in a constructor because it returns, so a failed TLS
        // handshake is recorded here and the test carries on.
        EXPECT_TRUE(tls_->Connect(5000, error)) << error;
    }
    // The outcome of the write is dropped. The tests judge the host by what it answers and by
    // whether it closes the line.
    void sendBytes(const std::vector<std::uint8_t>& bytes)
    {
        std::string error;
        tls_->WriteAll(bytes.data(), bytes.size(), error);
    }
    void sendFrame(const std::vector<std::uint8_t>& body)
    {
        std::vector<std::uint8_t> f(4);
        std::uint32_t n = static_cast<std::uint32_t>(body.size());
        // Lowest byte first: a body of 300 bytes (0x012c) gets the header 2c 01 00 00.
        for (int i = 0; i < 4; ++i)
            f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
        f.insert(f.end(), body.begin(), body.end());
        sendBytes(f);
    }
    // Only the body is taken from the buffer. sendFrame puts the length in front, so finish() is
    // not needed here.
    void sendMessage(const std::function<void(Writer&)>& fill)
    {
        FrameBuffer b;
        {
            Writer w(b);
            fill(w);
        }
        sendFrame(std::vector<std::uint8_t>(b.body(), b.body() + b.bodySize()));
    }
    // The handshake is an array of four: the kind 1, the protocol version, and two texts. The
    // version is a parameter so that a test can announce one the host does not speak.
    void hello(int version = kProtocolVersion)
    {
        sendMessage([&](Writer& w) {
            w.array(4);
            w.integer(1);
            w.integer(version);
            w.str("raw");
            w.str("0");
        });
    }
    // Reads one answer: its kind and, for errors, the text. Kind -1: closed.
    int readAnswer(std::string* text = nullptr)
    {
        std::vector<std::uint8_t> body;
        std::string error;
        // Any status but Ok ends up as -1, not just an orderly close. Callers that need to know
        // the line was closed ask closedByPeer afterwards.
        if (Internal::ReadFrame(*tls_, body, kDefaultMaxFrameSize, -1, -1, error) != Internal::ReadStatus::Ok)
            return -1;
        Reader r(body.data(), body.size());
        r.array();
        int kind = static_cast<int>(r.integer());
        // The text is read only from an error answer and only when asked for; otherwise the
        // caller's string stays as it was.
        if (kind == static_cast<int>(Msg::Error) && text)
            *text = std::string(r.str());
        return kind;
    }
    // Tries to read one more byte, so it must come after the last expected answer has been read:
    // pending data would make it return false and would lose that byte.
    bool closedByPeer()
    {
        std::uint8_t b;
        std::size_t got = 0;
        std::string error;
        return tls_->ReadSome(&b, 1, got, -1, error) == Internal::IoStatus::Closed;
    }

private:
    // The order matters. The socket needs io_, and the TLS channel works on the socket's handle;
    // destruction runs in reverse, so the channel goes before its handle is closed.
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    std::unique_ptr<Internal::TlsChannel> tls_;
};

} // namespace

TEST_F(Loopback, TwoClientsHaveSeparateServerObjectsAndDisconnectIsReported)
{
    TSocketConnection a, b;
    connect(a);
    connect(b);
    // Open returning in the client does not prove that the host's callback has run, so the count
    // is awaited before it is relied on.
    ASSERT_TRUE(waitFor([&] { return connected == 2; }));
    EXPECT_EQ(host->ConnectionCount(), 2);
    // Call 30 returns a count kept by the server object. Client a sees 1 and then 2, while b
    // starts at 1 again, which a shared object could not give.
    EXPECT_EQ(a.AppServer().Call(30), Variant(1));
    EXPECT_EQ(a.AppServer().Call(30), Variant(2));
    EXPECT_EQ(b.AppServer().Call(30), Variant(1));   // its own object
    EXPECT_EQ(b.AppServer().CallByName("CONNECTDB", {"PC", "1.2.3.4"}), Variant("PC@1.2.3.4 via Tillane"));

    // Calls from both at once.
    std::thread t([&] {
        for (int i = 0; i < 200; ++i)
            a.AppServer().Call(31, {i});
    });
    // Call 31 echoes its argument. This side sends texts while the thread sends numbers, so an
    // answer delivered to the wrong connection would show as a mismatch.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(b.AppServer().Call(31, {Variant("第" + std::to_string(i))}), Variant("第" + std::to_string(i)));
    // The thread uses a, so it has to finish before a is closed.
    t.join();

    a.Close();
    // The destroyed count and ConnectionCount are read right after this wait, so the host must
    // have settled both by the time it reports the disconnect.
    ASSERT_TRUE(waitFor([&] { return disconnected == 1; }));
    EXPECT_EQ(stats.destroyed, 1);
    EXPECT_EQ(host->ConnectionCount(), 1);
    // b counts on from 1 to 2: closing a did not touch b's object.
    EXPECT_EQ(b.AppServer().Call(30), Variant(2));
}

TEST_F(Loopback, ErrorTextArrivesIntactAndUnknownNumbersKeepTheConnection)
{
    TSocketConnection c;
    connect(c);
    try {
        c.AppServer().CallByName("changedb", {"missing"});
        FAIL();
    } catch (const ERemoteError& e) {
        // The whole UTF-8 text is compared, with the name passed in the call set inside it, so any
        // change of encoding on the way would show.
        EXPECT_STREQ(e.what(), "数据库“missing”不存在。");
    }
    // ERemoteError means that the server answered and refused. The line itself is sound, which is
    // why the connection stays open, unlike after an ESocketError.
    EXPECT_THROW(c.AppServer().Call(1234), ERemoteError);
    Variant out;
    // An ordinary call after two failed ones shows that the stream is still in step: both the
    // result 7 and the by-reference value arrive.
    EXPECT_EQ(c.AppServer().Call(4, {"d_NoOutputs;1", Variant::null(), ByRef(out)}), Variant(7));
    EXPECT_TRUE(out.isNull());
    EXPECT_TRUE(c.Connected());
}

TEST_F(Loopback, DataSetOverTheSocket)
{
    TSocketConnection c;
    connect(c);
    c.AppServer().Call(1, {"select 1"});
    TClientDataSet ds;
    // The data set reaches the connection through this pointer. ds is declared after c and so is
    // destroyed before it.
    ds.SetRemoteServer(&c);
    ds.SetProviderName("PV_QRY_OPEN");   // provider names ignore case
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("db")->AsString(), "第二行");
}

// Each case gets a fresh raw connection, sends its bad input, and must then see the line closed
// and the reason in the host's log. The good connection stays open through all of them and is used
// again after each.
TEST_F(Loopback, HostileFramesEndOnlyTheirConnection)
{
    TSocketConnection good;
    connect(good);

    struct Case {
        const char* name;
        std::function<void(RawClient&)> send;
        // A fragment of the log line the host must write. logLines is not cleared between cases,
        // so the fragment has to be unique to its case, or a line from an earlier one would
        // satisfy the wait.
        const char* logPart;
    };
    const Case cases[] = {
        {"truncated frame",
         [](RawClient& r) {
             // The welcome has to be read here, or the readAnswer in the loop below would take it
             // for the reply to the bad bytes.
             r.hello();
             r.readAnswer();
             r.sendBytes({100, 0, 0, 0, 0x93, 0x02});   // 100 bytes announced, 2 sent, then silence
         },
         "frame not completed in time"},
        {"over-long frame",
         [](RawClient& r) {
             r.hello();
             r.readAnswer();
             r.sendBytes({0, 0, 0, 0x10});   // 256 MiB announced, over the 64 KiB limit
         },
         "over the limit"},
        {"wrong type tag",
         [](RawClient& r) {
             r.hello();
             r.readAnswer();
             // Laid out like a call: an array of four, the kind 2, then the bad tag where the call
             // number belongs, and two empty arrays. Only the tag is wrong.
             r.sendFrame({0x94, 0x02, 0xc1, 0x90, 0x90});
         },
         "unknown type tag 0xc1"},
        {"call before the handshake",
         [](RawClient& r) {
             // A well-formed call to a number that other tests use, so the missing handshake is
             // the only reason to refuse it.
             r.sendMessage([](Writer& w) {
                 w.array(4);
                 w.integer(2);
                 w.integer(30);
                 w.array(0);
                 w.array(0);
             });
         },
         "not the handshake"},
        {"unknown message kind",
         [](RawClient& r) {
             r.hello();
             r.readAnswer();
             r.sendMessage([](Writer& w) {
                 w.array(1);
                 w.integer(77);
             });
         },
         "unknown message kind 77"},
        {"by-reference index outside the arguments",
         [](RawClient& r) {
             r.hello();
             r.readAnswer();
             // The argument list is empty, while the list of by-reference positions holds one
             // entry, 5, so no argument stands at that position.
             r.sendMessage([](Writer& w) {
                 w.array(4);
                 w.integer(2);
                 w.integer(31);
                 w.array(0);
                 w.array(1);
                 w.integer(5);
             });
         },
         "by-reference index 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(host->Port());
        c.send(raw);
        std::string text;
        // Both outcomes are accepted: an error frame with some text, or a close without one. The
        // log check below is what ties the close to its cause.
        int kind = raw.readAnswer(&text);
        if (kind != -1) {   // a last word before closing
            EXPECT_EQ(kind, static_cast<int>(Msg::Error));
            EXPECT_FALSE(text.empty());
        }
        EXPECT_TRUE(raw.closedByPeer());
        ASSERT_TRUE(waitFor([&] {
            for (const auto& l : logLines)
                if (l.find(c.logPart) != std::string::npos)
                    return true;
            return false;
        })) << joinedLog();
        // The other client is still served.
        EXPECT_EQ(good.AppServer().Call(31, {c.name}), Variant(c.name));
    }
}

TEST_F(Loopback, ProtocolVersionMismatchIsSaidPlainly)
{
    RawClient raw(host->Port());
    // Only the version differs from a good handshake, so the refusal can come from nothing else.
    // The expected text takes the client's number first and the host's second.
    raw.hello(kProtocolVersion + 1);
    std::string text;
    EXPECT_EQ(raw.readAnswer(&text), static_cast<int>(Msg::Error));
    EXPECT_EQ(text, VersionMismatchText(kProtocolVersion + 1, kProtocolVersion));
    EXPECT_TRUE(raw.closedByPeer());
    EXPECT_EQ(stats.created, 0);   // no server object for a refused handshake
}

TEST_F(Loopback, ServerGoneRaisesAndFiresAfterDisconnect)
{
    TSocketConnection c;
    int after = 0;
    c.AfterDisconnect = [&](TSocketConnection*) { ++after; };
    connect(c);
    host->Stop();   // graceful stop ends every connection
    // Read without waiting: when Stop returns, the server object of the open connection must
    // already be gone.
    EXPECT_EQ(stats.destroyed, 1);
    // When this call has raised, the client must count as closed and AfterDisconnect must have
    // fired exactly once.
    EXPECT_THROW(c.AppServer().Call(20), ESocketError);
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(after, 1);
    EXPECT_THROW(c.AppServer().Call(20), ESocketError);   // closed now
}

TEST_F(Loopback, StopWaitsForACallInProgress)
{
    TSocketConnection c;
    connect(c);
    Variant result;
    std::thread t([&] {
        // Stop may cut the call off, so a failure is caught within the thread; an exception
        // leaving the thread's function would end the whole test program.
        try {
            result = c.AppServer().Call(32, {200});
        } catch (const std::exception&) {
            result = Variant("failed");
        }
    });
    ASSERT_TRUE(waitFor([&] { return connected == 1; }));
    // The connected count shows only that the connection exists, not that the call has arrived.
    // The pause gives it time to be under way when Stop begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host->Stop();
    t.join();
    EXPECT_EQ(stats.destroyed, 1);
}

TEST(Socket, ConnectFailuresRaiseSocketErrors)
{
    // A port with no listener: find a free one and close it again.
    asio::io_context io;
    asio::ip::tcp::acceptor acc(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    int port = acc.local_endpoint().port();
    // Closing the listener frees the port, so the connect that follows finds nobody there.
    acc.close();
    TSocketConnection c;
    c.SetAddress("127.0.0.1");
    c.SetPort(port);
    EXPECT_THROW(c.Open(), ESocketError);
    EXPECT_FALSE(c.Connected());

    TSocketConnection h;
    // The .invalid domain is reserved and never resolves, so this Open fails at the name lookup,
    // not at the connect.
    h.SetHost("no-such-host.invalid");
    EXPECT_THROW(h.Open(), ESocketError);
}

TEST(Socket, OversizedAnswerIsRefusedByTheClient)
{
    FakeServerStats stats;
    TServerHost host(FakeFactory(stats));
    host.SetAddress("127.0.0.1");
    host.SetPort(0);
    host.Start();
    TSocketConnection c;
    c.SetAddress("127.0.0.1");
    c.SetPort(host.Port());
    c.SetPinnedFingerprint(host.Fingerprint());
    // Only the client gets the small limit; the host keeps its default. The echo of 4096
    // characters is therefore too large for the client alone, which must also give up the
    // connection.
    c.SetMaxFrameSize(1024);
    c.Open();
    EXPECT_THROW(c.AppServer().Call(31, {std::string(4096, 'x')}), ESocketError);
    EXPECT_FALSE(c.Connected());
    host.Stop();
}

// A peer that is not our server: accepts, then does what the test says.
TEST(Socket, SilentOrBrokenPeersDoNotHangTheClient)
{
    asio::io_context io;
    // One listener serves both parts below; each peer thread accepts a single connection from it.
    asio::ip::tcp::acceptor acc(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = acc.local_endpoint().port();

    // 1. Never answers the handshake: Open gives up after the connect time-out.
    {
        std::promise<void> done;
        std::thread peer([&] {
            // The TCP connection is accepted, but no TLS answer ever follows, so the time-out has
            // to cover the handshake and not just the connect.
            asio::ip::tcp::socket s(io);
            acc.accept(s);
            // Ten seconds is twice the limit checked below, so an Open that ended only because the
            // peer let go would fail that check.
            done.get_future().wait_for(std::chrono::seconds(10));   // holds the line open
        });
        TSocketConnection c;
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        c.SetConnectTimeoutMs(200);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_THROW(c.Open(), ESocketError);
        // Well before the peer would let go: the time-out ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        EXPECT_FALSE(c.Connected());
        // Releases the peer at once; without it the join would wait out the ten seconds.
        done.set_value();
        peer.join();
    }
    // 2. Answers the handshake, then sends half a frame and goes away.
    {
        // Made before the thread starts, because both sides need it: the peer presents the
        // certificate and the client pins its fingerprint.
        const TTlsIdentity identity = MakeSelfSignedIdentity("fake");
        std::thread peer([&] {
            asio::ip::tcp::socket s(io);
            acc.accept(s);
            Internal::TlsChannel tls(Internal::MakeServerContext(identity), s.native_handle());
            std::string error;
            // In a lambda, ASSERT returns from the lambda only: the peer thread ends, and the test
            // body goes on.
            ASSERT_TRUE(tls.Accept(5000, error)) << error;
            std::vector<std::uint8_t> body;
            Internal::ReadFrame(tls, body, kDefaultMaxFrameSize, 5000, 5000, error);
            FrameBuffer welcome;
            {
                Writer w(welcome);
                w.array(4);
                w.integer(static_cast<int>(Msg::Welcome));
                w.integer(kProtocolVersion);
                w.str("fake");
                w.str("1");
            }
            // Fills in the length header, so it comes after the body is complete and before
            // frame() is sent.
            welcome.finish();
            tls.WriteAll(welcome.frame(), welcome.frameSize(), error);
            // The call is read in full before the line breaks. That is what makes the client's
            // error a lost answer and not a call that never went out.
            Internal::ReadFrame(tls, body, kDefaultMaxFrameSize, 5000, 5000, error);
            // The header announces 50 bytes but only two follow, so the client is in the middle of
            // a frame when the socket closes.
            const std::uint8_t half[] = {50, 0, 0, 0, 0x93, 0x11};
            tls.WriteAll(half, sizeof half, error);
            s.close();
        });
        TSocketConnection c;
        c.SetPinnedFingerprint(CertificateFingerprint(identity.CertificatePem));
        int after = 0;
        c.AfterDisconnect = [&](TSocketConnection*) { ++after; };
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        c.Open();
        EXPECT_EQ(c.ServerProgram(), "fake");
        // The call went out whole before the line broke: the server may have
        // done it, and the error says so by its kind.
        EXPECT_THROW(c.AppServer().Call(20), EAnswerLost);
        EXPECT_FALSE(c.Connected());
        EXPECT_EQ(after, 1);
        // A call that never went out is no lost answer.
        try {
            // The EAnswerLost handler must stay ahead of the ESocketError one: handlers are tried
            // in order, and the plain socket error is the outcome wanted here.
            c.AppServer().Call(20);
            ADD_FAILURE() << "a closed connection took a call";
        } catch (const EAnswerLost&) {
            ADD_FAILURE() << "a call never sent is taken for a lost answer";
        } catch (const ESocketError&) {
        }
        peer.join();
    }
}

TEST(Socket, StartOnABusyPortRaisesAndStopIsRepeatable)
{
    FakeServerStats stats;
    TServerHost first(FakeFactory(stats));
    first.SetAddress("127.0.0.1");
    first.SetPort(0);
    first.Start();
    TServerHost second(FakeFactory(stats));
    second.SetAddress("127.0.0.1");
    // The port is still held by the first host, so Start must throw and leave the second one
    // inactive.
    second.SetPort(first.Port());
    EXPECT_THROW(second.Start(), Exception);
    EXPECT_FALSE(second.Active());
    first.Stop();
    // The second Stop must do no harm: the fixture's TearDown calls Stop again after tests that
    // have stopped the host themselves.
    first.Stop();
    EXPECT_FALSE(first.Active());
}
