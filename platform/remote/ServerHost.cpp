// The socket server: an Asio acceptor polled by one thread, and one thread
// per connection doing blocking framed reads and writes.
#include "ServerHost.h"
#include "FrameIO.h"
#include "platform/core/MemoryBudget.h"
#include <asio.hpp>
#include <cstdio>
#include <algorithm>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

using namespace karst::remote;

struct TServerHost::Impl {
    asio::io_context io;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
};

struct TServerHost::Conn {
    asio::ip::tcp::socket socket;
    TConnectionInfo info;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> authenticated{false};
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    bool refused = false;   // only told why it is not served, then closed
    std::unique_ptr<Internal::TlsChannel> channel;
    explicit Conn(asio::ip::tcp::socket s) : socket(std::move(s)) {}
};

TServerHost::TServerHost(TServerObjectFactory factory) : factory_(std::move(factory)), impl_(std::make_unique<Impl>()) {}

TServerHost::~TServerHost()
{
    Stop();
}

void TServerHost::SetIdentity(std::string program, std::string version)
{
    identity_.Program = std::move(program);
    identity_.Version = std::move(version);
}

void TServerHost::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logMutex_);
    if (OnLog)
        OnLog(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void TServerHost::Start()
{
    if (running_)
        return;
    try {
        asio::ip::tcp::endpoint ep(asio::ip::make_address(address_), static_cast<unsigned short>(port_));
        auto acc = std::make_unique<asio::ip::tcp::acceptor>(impl_->io);
        acc->open(ep.protocol());
        acc->set_option(asio::socket_base::reuse_address(true));
        acc->bind(ep);
        acc->listen(asio::socket_base::max_listen_connections);
        port_ = acc->local_endpoint().port();
        impl_->acceptor = std::move(acc);
    } catch (const std::exception& e) {
        throw Exception("服务器无法在 " + address_ + ":" + std::to_string(port_) + " 上监听：" + e.what());
    }
    try {
        if (tls_.CertificatePem.empty())
            tls_ = MakeSelfSignedIdentity(identity_.Program);
        tlsContext_ = Internal::MakeServerContext(tls_);
        fingerprint_ = CertificateFingerprint(tls_.CertificatePem);
    } catch (const std::exception& e) {
        impl_->acceptor.reset();
        throw Exception(std::string("服务器无法启用加密通讯：") + e.what());
    }
    stopping_ = false;
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

int TServerHost::MaxConnections() const
{
    if (maxConnections_ > 0)
        return maxConnections_;
    // A connection holds its socket and, once it has chosen an account
    // set, that set's files and the catalog's (three each in WAL mode):
    // leave room for them and for the program's own files.
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return 1000;
    const long n = (static_cast<long>(lim.rlim_cur) - 64) / 8;
    return static_cast<int>(std::clamp(n, 8L, 10000L));
}

int TServerHost::MaxPreLoginConnections() const
{
    return maxPreLogin_ > 0 ? maxPreLogin_ : std::max(8, MaxConnections() / 4);
}

int TServerHost::MaxPreLoginPerAddress() const
{
    return maxPreLoginPerAddress_ > 0 ? maxPreLoginPerAddress_ : std::max(4, MaxPreLoginConnections() / 4);
}

int TServerHost::PreLoginConnections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& c : conns_)
        n += c->done || c->refused || c->authenticated ? 0 : 1;
    return n;
}

std::string TServerHost::admission(const std::string& address, std::string& logLine)
{
    int members = 0, strangers = 0, fromAddress = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& c : conns_) {
            if (c->done || c->refused)
                continue;
            if (c->authenticated) {
                ++members;
            } else {
                ++strangers;
                fromAddress += c->info.PeerAddress == address ? 1 : 0;
            }
        }
    }
    const std::string who = "connection from " + (address.empty() ? std::string("?") : address) + " refused: ";
    if (const int limit = MaxConnections(); members >= limit) {
        logLine = who + "the limit of " + std::to_string(limit) + " connections is reached";
        return "服务器的连接数已达到上限（" + std::to_string(limit) + " 个），请稍后再连接，或请管理员放宽上限。";
    }
    if (const int limit = MaxPreLoginConnections(); strangers >= limit) {
        logLine = who + std::to_string(limit) + " connections are waiting for a login already";
        return "服务器上等待登录的连接太多（" + std::to_string(limit) + " 个），请稍后再连接。";
    }
    if (const int limit = MaxPreLoginPerAddress(); fromAddress >= limit) {
        logLine = who + std::to_string(limit) + " connections from that address are waiting for a login already";
        return "从本机地址等待登录的连接太多（" + std::to_string(limit) + " 个），请先完成登录，或稍后再连接。";
    }
    return {};
}

int TServerHost::OpenConnections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& c : conns_)
        n += c->done || c->refused ? 0 : 1;
    return n;
}

void TServerHost::logLimited(LimitedLog& kind, const std::string& line)
{
    std::string text = line;
    {
        std::lock_guard<std::mutex> lock(limitedLogMutex_);
        const auto now = std::chrono::steady_clock::now();
        if (now - kind.last < std::chrono::seconds(1)) {
            ++kind.heldBack;
            return;
        }
        kind.last = now;
        if (kind.heldBack > 0)
            text += " (" + std::to_string(kind.heldBack) + " more like it since the last line not logged)";
        kind.heldBack = 0;
    }
    log(text);
}

namespace {
// An Error answer in one frame.
bool sendError(Internal::TlsChannel& ch, const std::string& text)
{
    FrameBuffer f;
    {
        Writer w(f);
        w.array(2);
        w.integer(static_cast<int>(Msg::Error));
        w.str(text);
    }
    f.finish();
    std::string ignore;
    return Internal::WriteAll(ch, f.frame(), f.frameSize(), ignore);
}

// What a request costs while it is decoded and answered, in bytes per byte
// of its frame: the frame, its decoded values, and the texts made from them.
constexpr std::size_t kRequestCost = 4;
} // namespace

void TServerHost::refuse(const std::shared_ptr<Conn>& c, const std::string& text)
{
    // A handful of peers are told at a time; the rest of a flood is closed.
    constexpr int kMaxTold = 8;
    if (refusing_.load() >= kMaxTold) {
        asio::error_code ignore;
        c->socket.close(ignore);
        return;
    }
    ++refusing_;
    c->refused = true;
    std::lock_guard<std::mutex> lock(mutex_);
    conns_.push_back(c);
    c->thread = std::thread([this, c, text] {
        try {
            Internal::TlsChannel ch(tlsContext_, c->socket.native_handle());
            std::string error;
            if (ch.Accept(std::min(frameTimeoutMs_, 2000), error))
                sendError(ch, text);
        } catch (const std::exception&) {
        }
        ::shutdown(c->socket.native_handle(), SHUT_RDWR);
        --refusing_;
        c->done = true;
    });
}

void TServerHost::acceptLoop()
{
    const int lfd = impl_->acceptor->native_handle();
    int backoffMs = 0;
    while (!stopping_) {
        pollfd p{lfd, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        reap(false);
        if (r <= 0)
            continue;
        asio::error_code ec;
        asio::ip::tcp::socket s(impl_->io);
        impl_->acceptor->accept(s, ec);
        if (ec) {
            if (stopping_)
                continue;
            // Out of file handles the listening socket stays readable: wait
            // (longer each time) instead of spinning, and log once a second.
            logLimited(acceptLog_, "accept failed: " + ec.message());
            backoffMs = std::min(backoffMs ? backoffMs * 2 : 10, 1000);
            for (int waited = 0; waited < backoffMs && !stopping_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        backoffMs = 0;
        asio::error_code ec2;
        const auto peer = s.remote_endpoint(ec2);
        const std::string address = ec2 ? std::string() : peer.address().to_string();
        std::string logLine;
        const std::string refusal = admission(address, logLine);
        if (!refusal.empty()) {
            LimitedLog& kind = logLine.find("the limit of") != std::string::npos ? fullLog_
                               : logLine.find("that address") != std::string::npos ? addressLog_
                                                                                    : preLoginLog_;
            logLimited(kind, logLine);
            refuse(std::make_shared<Conn>(std::move(s)), refusal);
            continue;
        }
        auto c = std::make_shared<Conn>(std::move(s));
        c->info.Id = nextId_++;
        if (!ec2) {
            c->info.PeerAddress = address;
            c->info.PeerPort = peer.port();
        }
        Internal::TuneSocket(c->socket.native_handle());
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            asio::error_code ignore;
            c->socket.close(ignore);
            break;
        }
        conns_.push_back(c);
        c->thread = std::thread([this, c] { serve(c); });
    }
}

void TServerHost::serve(const std::shared_ptr<Conn>& c)
{
    serveFrames(c);
    ::shutdown(c->socket.native_handle(), SHUT_RDWR);
    c->done = true;
}

void TServerHost::serveFrames(const std::shared_ptr<Conn>& c)
{
    const std::string who = "connection " + std::to_string(c->info.Id) + " (" + c->info.PeerAddress + ":" +
                            std::to_string(c->info.PeerPort) + ")";
    using Clock = std::chrono::steady_clock;
    const auto loginDeadline = c->since + std::chrono::milliseconds(loginDeadlineMs_);
    const auto msToLogin = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(loginDeadline - Clock::now()).count()));
    };
    try {
        c->channel = std::make_unique<Internal::TlsChannel>(tlsContext_, c->socket.native_handle());
        std::string error;
        if (!c->channel->Accept(std::min(frameTimeoutMs_, msToLogin()), error)) {
            if (!stopping_)
                log(who + " ended: " + error);
            return;
        }
    } catch (const std::exception& e) {
        log(who + " ended: " + e.what());
        return;
    }
    Internal::TlsChannel& ch = *c->channel;
    // A peer that stops reading its answers is given up as one that stops
    // sending a frame is: its thread, its answer's memory and its server
    // object are not held for it.
    ch.SetWriteStallLimitMs(frameTimeoutMs_ > 0 ? frameTimeoutMs_ : -1);
    karst::TMemoryHold hold;
    ServerSession session(factory_, c->info, identity_);
    std::vector<std::uint8_t> body;
    FrameBuffer reply;
    bool connected = false;
    try {
        for (;;) {
            std::string error;
            // The handshake must come soon; later frames may be minutes apart
            // once the peer has logged in. Until then its frames are small
            // and the login must come within the deadline counted from the
            // connection, however often the peer sends.
            const bool known = session.Authenticated();
            c->authenticated = known;
            int idleMs = -1, frameMs = frameTimeoutMs_;
            // Whether this read waits no longer than the login may still take:
            // its running out is then the login deadline passing (the waits
            // are counted in whole milliseconds and may end a little early).
            bool waitsForLogin = false;
            if (!known) {
                const int left = msToLogin();
                if (left == 0) {
                    logLimited(deadlineLog_, who + " ended: no login within " + std::to_string(loginDeadlineMs_) +
                                                 " ms of connecting");
                    break;
                }
                idleMs = connected ? left : std::min(frameTimeoutMs_, left);
                frameMs = std::min(frameTimeoutMs_, left);
                waitsForLogin = idleMs == left || frameMs == left;
            }
            const std::size_t frameLimit = known ? maxFrame_ : std::min(maxFrame_, unauthenticatedMaxFrame_);
            // The request and its answer take from the server's memory
            // budget until the answer is sent; a request it has no room
            // for is read past and answered busy.
            hold.Release();
            const auto admit = [&hold](std::uint32_t len) {
                return hold.Grow(std::size_t(len) * kRequestCost, karst::MemoryWaitMs);
            };
            Internal::ReadStatus st = Internal::ReadFrame(ch, body, frameLimit, idleMs, frameMs, error, admit);
            if (st == Internal::ReadStatus::Closed)
                break;
            if (st == Internal::ReadStatus::Refused) {
                logLimited(memoryLog_, who + ": a call was refused, the memory limit is reached");
                if (!sendError(ch, karst::MemoryBusyText()))
                    break;
                continue;
            }
            if (st != Internal::ReadStatus::Ok) {
                if (!known && st == Internal::ReadStatus::Timeout && (waitsForLogin || msToLogin() == 0))
                    logLimited(deadlineLog_, who + " ended: no login within " + std::to_string(loginDeadlineMs_) +
                                                 " ms of connecting");
                else if (!stopping_)
                    log(who + " ended: " + error);
                // Say why before closing; the rest of the frame is not read.
                if (st == Internal::ReadStatus::TooLong)
                    sendError(ch, "通讯协议错误：消息长度超过上限");
                break;
            }
            std::string reason;
            ServerSession::Outcome out = session.Handle(body.data(), body.size(), reply, reason);
            // Counted among the logged-in before the peer hears so.
            c->authenticated = session.Authenticated();
            if (!connected && session.Welcomed()) {
                connected = true;
                ++connectionCount_;
                if (OnConnect) {
                    try {
                        OnConnect(session.Info());
                    } catch (const std::exception& e) {
                        log(std::string("connect handler failed: ") + e.what());
                    }
                }
            }
            hold.Force(reply.frameSize());
            std::string werr;
            bool sent = Internal::WriteAll(ch, reply.frame(), reply.frameSize(), werr);
            session.ReleaseSent();
            // Buffers stay warm for the next answer unless this one was huge.
            if (reply.capacity() > 32u * 1024u * 1024u)
                reply.shrink(64 * 1024);
            if (body.capacity() > 32u * 1024u * 1024u)
                std::vector<std::uint8_t>().swap(body);
            hold.Release();
            if (out == ServerSession::Outcome::Close) {
                log(who + " ended: " + reason);
                break;
            }
            if (!sent) {
                if (!stopping_)
                    log(who + " ended: " + werr);
                break;
            }
        }
    } catch (const std::exception& e) {
        log(who + " ended by an error: " + e.what());
    } catch (...) {
        log(who + " ended by an unknown error");
    }
    session.End();   // the server object goes with the connection
    if (connected) {
        --connectionCount_;
        if (OnDisconnect) {
            try {
                OnDisconnect(session.Info());
            } catch (const std::exception& e) {
                log(std::string("disconnect handler failed: ") + e.what());
            }
        }
    }
}

void TServerHost::reap(bool all)
{
    std::list<std::shared_ptr<Conn>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = conns_.begin(); it != conns_.end();) {
            if (all || (*it)->done) {
                finished.push_back(*it);
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable())
            c->thread.join();
        asio::error_code ignore;
        c->socket.close(ignore);
    }
}

void TServerHost::Stop()
{
    if (!running_)
        return;
    stopping_ = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& c : conns_)
            ::shutdown(c->socket.native_handle(), SHUT_RDWR);
    }
    reap(true);
    asio::error_code ignore;
    if (impl_->acceptor)
        impl_->acceptor->close(ignore);
    impl_->acceptor.reset();
    running_ = false;
}
