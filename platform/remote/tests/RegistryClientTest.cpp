// The registry client against fake registries on loopback: the exact
// command bytes, the reply tables, replies that arrive in pieces, and
// registries that refuse, close, or never answer (each must end within its
// time limit).
#include "RegistryClient.h"

#include "platform/core/Gbk.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since t0, rounded down. The steady clock does not follow changes of the
// system time, so the limits asserted below hold regardless of them.
long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// A registry on a loopback port that accepts one connection, reads the
// command (until 100 ms pass without more bytes) and then plays its script:
// pieces of reply with pauses before them, then closes or keeps the
// connection open without a word until the test ends.
class FakeRegistry {
public:
    // The pause comes before the bytes: {40, "12."} waits 40 ms and then sends.
    struct Piece {
        int PauseMs = 0;
        std::string Bytes;
    };

    // The socket is listening before the constructor returns, so a client may connect at once; the
    // connection waits in the backlog until the thread accepts it.
    FakeRegistry(std::vector<Piece> script, bool closeAfter) : script_(std::move(script)), closeAfter_(closeAfter)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which makes the system choose a free one; getsockname then tells
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listen_, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started in the body, when m_, cv_ and the flags are already initialised, although they
        // are declared after thread_.
        thread_ = std::thread([this] { serve(); });
    }
    // Ends the script wherever it stands. The join has to come before the close, because the
    // thread may still be polling listen_.
    ~FakeRegistry()
    {
        {
            // Setting the flag under the mutex keeps a waiter from checking it and then going to
            // sleep just past the notification.
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    // What the client sent; waits for the fake to have read it.
    std::string Received()
    {
        std::unique_lock<std::mutex> lock(m_);
        // If the fake has read nothing within 5 s, the result is an empty string rather than a
        // hang.
        cv_.wait_for(lock, std::chrono::seconds(5), [&] { return readDone_ || stop_; });
        return received_;
    }
    // At most 1, as serve() accepts once and never returns to the listening socket.
    int Connections() const { return connections_; }

private:
    // True once the destructor has asked for the end, false when ms have passed first. With 0 it
    // merely looks at the flag.
    bool waitStop(int ms)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; });
    }
    void serve()
    {
        int c = -1;
        // Polls in slices of 50 ms, so that a registry nobody connects to can still be destroyed.
        while (c < 0) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) c = ::accept(listen_, nullptr, nullptr);
            else if (waitStop(0)) return;
        }
        ++connections_;
        std::string got;
        char buf[256];
        for (;;) {
            pollfd p{c, POLLIN, 0};
            // The command carries no terminator, so silence marks its end. An open connection
            // therefore gets its first reply byte no sooner than 100 ms after the command.
            if (::poll(&p, 1, 100) <= 0) break;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, std::size_t(n));
        }
        {
            // Published before the script plays, so Received() need not wait for the replies.
            std::lock_guard<std::mutex> lock(m_);
            received_ = got;
            readDone_ = true;
        }
        cv_.notify_all();
        // The client may hang up in mid-script, as with the trickling reply; MSG_NOSIGNAL makes
        // such a send fail instead of ending the test process with SIGPIPE.
        for (const Piece& piece : script_) {
            if (piece.PauseMs > 0 && waitStop(piece.PauseMs)) break;
            ::send(c, piece.Bytes.data(), piece.Bytes.size(), MSG_NOSIGNAL);
        }
        // The minute is only an upper bound; the destructor cuts the wait short.
        if (!closeAfter_) waitStop(60000);
        ::close(c);
    }

    std::vector<Piece> script_;
    bool closeAfter_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    // Guards stop_, readDone_ and received_.
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool readDone_ = false;
    std::string received_;
    std::atomic<int> connections_{0};
};

TRegistryOptions fastOptions(int port)
{
    TRegistryOptions o;
    o.Port = port;
    o.ConnectTimeoutMs = 1000;
    o.AnswerTimeoutMs = 1000;
    // Longer than the 40 and 50 ms pauses in the scripts, so none of them ends a reply early, yet
    // short enough that a reply on an open connection is soon taken as complete.
    o.ReplyQuietMs = 150;
    return o;
}

// A loopback port on which nobody listens.
int deadPort()
{
    // The socket is bound but never listens, and is then closed, so a connect to its port is
    // refused at once. The port is only known to be free at that moment, so the number is for
    // immediate use.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

// Kill and Rest carry neither alias nor password, and an unknown mode gives an empty command.
TEST(RegistryClient, CommandTextsOfEveryMode)
{
    TfrmRegisterServer x;
    x.Alias = "总部";
    x.Password = "p1";
    const struct {
        const char* mode;
        const char* text;
    } cases[] = {
        {"Reg", "{#Connect}{#N}总部{##N}{#P}p1{##P}"},
        {"UnReg", "{#Disconnect}{#N}总部{##N}{#P}p1{##P}"},
        {"Get", "{#GetServerIP}{#N}总部{##N}{#P}p1{##P}"},
        {"Kill", "{#KillServer}"},
        {"Rest", "{#RestartServer}"},
        {"Other", ""},
    };
    for (const auto& c : cases) {
        x.Mode = c.mode;
        EXPECT_EQ(x.CommandText(), c.text) << c.mode;
    }
}

// Replies match exactly: a trailing blank or lower case makes "{@OK}" unknown. An unknown reply
// yields the wrong-address text for Reg but nothing for UnReg, and Get passes on only a
// well-formed dotted address.
TEST(RegistryClient, ReplyTables)
{
    const struct {
        const char* mode;
        const char* reply;
        const char* result;
    } cases[] = {
        {"Reg", "{@OK}", "连接成功"},
        {"Reg", "{@ERROR}", "连接错误"},
        {"Reg", "{@REPEAT}", "服务器别名重复"},
        {"Reg", "", "服务器地址不正确"},
        {"Reg", "{@OK} ", "服务器地址不正确"},
        {"Reg", "{@ok}", "服务器地址不正确"},
        {"UnReg", "{@OK}", "断开成功"},
        {"UnReg", "{@REPEAT}", "已经断开"},
        {"UnReg", "{@ERROR}", "断开出错"},
        {"UnReg", "what", ""},
        {"Get", "ERROR", ""},
        {"Get", "192.168.1.20", "192.168.1.20"},
        {"Get", "0.0.0.0", "0.0.0.0"},
        // Not an address: nothing to connect to.
        {"Get", "hello", ""},
        {"Get", "1.2.3", ""},
        {"Get", "1.2.3.4.5", ""},
        {"Get", "256.1.1.1", ""},
        {"Get", "01.2.3.4", ""},
        {"Get", "1.2.3.4\r\n", ""},
        {"Get", "1.2.3.4;rm", ""},
        {"Get", "", ""},
    };
    for (const auto& c : cases) {
        TfrmRegisterServer x;
        x.Mode = c.mode;
        // The brackets make blanks and empty replies visible in a failure message.
        EXPECT_EQ(x.ReplyResult(c.reply), c.result) << c.mode << " [" << c.reply << "]";
    }
}

TEST(RegistryClient, DottedAddressesAndHostNamesResolve)
{
    std::string out;
    ResolveHostIP("127.0.0.1", out);
    EXPECT_EQ(out, "127.0.0.1");
    ResolveHostIP("10.1.2.3", out);
    EXPECT_EQ(out, "10.1.2.3");
    ResolveHostIP("localhost", out);
    EXPECT_EQ(out.substr(0, 4), "127.");
    ResolveHostIP("", out);   // this computer (a machine without a name service may have none)
    if (!out.empty()) {
        EXPECT_TRUE(IsDottedIPv4(out)) << out;
    }
    const auto t0 = Clock::now();
    // The .invalid domain is reserved and never resolves. The lookup gets 1000 ms, and the check
    // below allows slack on top.
    ResolveHostIP("no-such-host.invalid", out, 1000);
    EXPECT_EQ(out, "");
    EXPECT_LT(msSince(t0), 3000);
}

TEST(RegistryClient, GetSendsTheCommandInGbkAndReturnsTheAddress)
{
    // The registry keeps the connection open after its reply, so the client has to recognise the
    // end by the quiet time, not by a close.
    FakeRegistry reg({{0, "192.168.10.7"}}, false);
    // The old value shows that the call really writes its result; the failure tests rely on the
    // same trick to prove that it is cleared.
    std::string result = "stale";
    GetServerIPByAlias("127.0.0.1", "云杉总部", "密码", result, fastOptions(reg.Port()));
    EXPECT_EQ(result, "192.168.10.7");
    const std::string sent = reg.Received();
    EXPECT_EQ(sent, gbk::fromUtf8("{#GetServerIP}{#N}云杉总部{##N}{#P}密码{##P}"));
    EXPECT_EQ(sent.find('\n'), std::string::npos);
}

TEST(RegistryClient, ReplyInPiecesIsReadWhole)
{
    // The address comes in three TCP writes; a single read would take
    // "10.0." for the reply.
    FakeRegistry reg({{0, "10.0."}, {40, "12."}, {40, "200"}}, false);
    std::string result;
    GetServerIPByAlias("localhost", "a", "b", result, fastOptions(reg.Port()));
    EXPECT_EQ(result, "10.0.12.200");

    // The split falls inside the marker, so neither piece matches the reply table; only
    // "{@REPEAT}" joined does.
    FakeRegistry reg2({{0, "{@RE"}, {40, "PEAT}"}}, false);
    TfrmRegisterServer x;
    x.Mode = "Reg";
    x.Alias = "a";
    x.Password = "b";
    x.Options = fastOptions(reg2.Port());
    x.Run("127.0.0.1");
    EXPECT_EQ(x.Result, "服务器别名重复");
}

TEST(RegistryClient, RegistryOutcomesOverTheWire)
{
    // A close without a reply still goes through the reply table, where Reg turns the empty text
    // into the wrong-address result. Running out of answer time bypasses the table and leaves
    // Result empty, which is what sets the trickling case apart.
    const struct {
        const char* name;
        const char* mode;
        std::vector<FakeRegistry::Piece> script;
        bool closeAfter;
        const char* result;
    } cases[] = {
        {"error reply", "Get", {{0, "ERROR"}}, false, ""},
        {"not an address", "Get", {{0, "welcome to the registry"}}, true, ""},
        {"closes silently", "Get", {}, true, ""},
        {"reg ok", "Reg", {{0, "{@OK}"}}, false, "连接成功"},
        {"reg closes silently", "Reg", {}, true, "服务器地址不正确"},
        {"reg unknown", "Reg", {{0, "{@BUSY}"}}, true, "服务器地址不正确"},
        {"reg overlong", "Reg", {{0, std::string(3000, 'x')}}, false, "服务器地址不正确"},
        {"unreg ok", "UnReg", {{0, "{@OK}"}}, false, "断开成功"},
        // A byte every 50 ms, never a pause long enough to end the reply:
        // the answer time limit ends it without a result.
        {"reg trickles", "Reg", std::vector<FakeRegistry::Piece>(60, {50, "{"}), false, ""},
    };
    for (const auto& c : cases) {
        // A fresh registry for each case, because one serves a single connection.
        FakeRegistry reg(c.script, c.closeAfter);
        TfrmRegisterServer x;
        x.Mode = c.mode;
        x.Alias = "alias";
        x.Password = "pw";
        x.Options = fastOptions(reg.Port());
        const auto t0 = Clock::now();
        x.Run("127.0.0.1");
        EXPECT_EQ(x.Result, c.result) << c.name;
        // The trickle script lasts 60 x 50 = 3000 ms, so staying under 1800 shows that the 1000 ms
        // answer limit cut it off.
        EXPECT_LT(msSince(t0), 1800) << c.name;
    }
}

TEST(RegistryClient, KillSendsAndEndsAtOnce)
{
    FakeRegistry reg({}, false);
    TfrmRegisterServer x;
    x.Mode = "Kill";
    x.Options = fastOptions(reg.Port());
    const auto t0 = Clock::now();
    x.Run("127.0.0.1");
    // The registry neither answers nor closes, so a client that waited for a reply would use up
    // the 1000 ms answer limit and miss this bound.
    EXPECT_LT(msSince(t0), 500);
    // Run may return before the fake has read the command; Received() waits for that.
    EXPECT_EQ(reg.Received(), "{#KillServer}");
    EXPECT_EQ(x.Result, "");
}

TEST(RegistryClient, SilentRegistryEndsWithinTheAnswerTimeLimit)
{
    FakeRegistry reg({}, false);   // accepts, reads, never answers
    TRegistryOptions o = fastOptions(reg.Port());
    o.AnswerTimeoutMs = 700;
    std::string result = "stale";
    const auto t0 = Clock::now();
    GetServerIPByAlias("127.0.0.1", "a", "b", result, o);
    const auto ms = msSince(t0);
    EXPECT_EQ(result, "");
    // The lower bound proves that the client waited for an answer rather than giving up early; 600
    // leaves some tolerance below the 700 ms limit.
    EXPECT_GE(ms, 600);
    EXPECT_LT(ms, 2500);
}

TEST(RegistryClient, RefusedOrUnreachableRegistryGivesNothing)
{
    std::string result = "stale";
    const auto t0 = Clock::now();
    GetServerIPByAlias("127.0.0.1", "a", "b", result, fastOptions(deadPort()));
    EXPECT_EQ(result, "");
    // A refusal has to be reported at once, without using up the 1000 ms connect limit.
    EXPECT_LT(msSince(t0), 1000);

    // An address that does not answer a connect (or a network that is not
    // there): the connect time limit ends it.
    TRegistryOptions o = fastOptions(RegistryServerPort);
    o.ConnectTimeoutMs = 500;
    const auto t1 = Clock::now();
    GetServerIPByAlias("10.255.255.1", "a", "b", result, o);
    EXPECT_EQ(result, "");
    EXPECT_LT(msSince(t1), 2000);

    const auto t2 = Clock::now();
    GetServerIPByAlias("no-such-host.invalid", "a", "b", result, o);
    EXPECT_EQ(result, "");
    EXPECT_LT(msSince(t2), 2000);
}

TEST(RegistryClient, MarkerTextInAliasOrPasswordIsNotSent)
{
    // The first alias would close its own field and open a password field; the second password
    // would append a whole command.
    for (const auto& [alias, password] : std::vector<std::pair<std::string, std::string>>{
             {"a{##N}{#P}x{##P}", "pw"}, {"a", "pw{##P}{#KillServer}"}}) {
        // The scripted reply is a valid address, so an empty result cannot come from the
        // registry's answer.
        FakeRegistry reg({{0, "1.2.3.4"}}, false);
        std::string result = "stale";
        GetServerIPByAlias("127.0.0.1", alias, password, result, fastOptions(reg.Port()));
        EXPECT_EQ(result, "");
        // Gives the fake's thread time to accept a connection, if there was one, before the count
        // is taken as final.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(reg.Connections(), 0);
    }
    // Braces alone are ordinary text.
    FakeRegistry reg({{0, "1.2.3.4"}}, false);
    std::string result;
    GetServerIPByAlias("127.0.0.1", "{公司}", "p{w}", result, fastOptions(reg.Port()));
    EXPECT_EQ(result, "1.2.3.4");
}

TEST(RegistryClient, ProgramDefaultsReachCallsWithoutOptions)
{
    FakeRegistry reg({}, false);   // never answers
    // The defaults are shared by the whole program, so they are put back right after the call,
    // before any check, and later tests see the usual values.
    const TRegistryOptions saved = RegistryDefaults();
    TRegistryOptions o = fastOptions(reg.Port());
    o.AnswerTimeoutMs = 400;
    SetRegistryDefaults(o);
    std::string result = "stale";
    const auto t0 = Clock::now();
    GetServerIPByAlias("127.0.0.1", "a", "b", result);
    SetRegistryDefaults(saved);
    EXPECT_EQ(result, "");
    EXPECT_LT(msSince(t0), 2000);
    // Shows that the call without options took the port from the defaults and reached this
    // registry.
    EXPECT_EQ(reg.Connections(), 1);
    // Checks that the restore took effect, not merely that the call succeeded with other values.
    EXPECT_EQ(RegistryDefaults().Port, 2828);
    EXPECT_EQ(RegistryDefaults().ConnectTimeoutMs, 5000);
}
