// TServerHost: accepts client connections on an address and port (default
// 211), runs each connection on its own thread with its own server object
// made by the factory after the handshake, and destroys that object when the
// peer goes. A frame over the size limit, a frame that stops half-way or a
// malformed body ends that connection only, with a logged reason.
// Every connection is TLS 1.3: the host proves itself with its identity
// (SetTlsIdentity), or with a key and certificate of its own made at Start.
#pragma once
#include "Protocol.h"
#include "ServerObject.h"
#include "ServerSession.h"
#include "Tls.h"
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TServerHost {
public:
    explicit TServerHost(TServerObjectFactory factory);
    ~TServerHost();
    TServerHost(const TServerHost&) = delete;
    TServerHost& operator=(const TServerHost&) = delete;

    // Settings, read by Start.
    void SetAddress(std::string address) { address_ = std::move(address); }   // default "0.0.0.0"
    const std::string& Address() const { return address_; }
    void SetPort(int port) { port_ = port; }        // 0 picks a free port; Port() then tells it
    int Port() const { return port_; }
    void SetMaxFrameSize(std::size_t n) { maxFrame_ = n; }
    std::size_t MaxFrameSize() const { return maxFrame_; }
    // A frame once begun must arrive within this time, and a peer that
    // takes no byte of an answer for this long is closed.
    void SetFrameTimeoutMs(int ms) { frameTimeoutMs_ = ms; }
    // Until its server object counts the peer as authenticated, a
    // connection's frames are at most maxFrame large, and it is closed when
    // that has not happened within deadlineMs of its connecting (however
    // often it sends).
    void SetUnauthenticatedLimits(std::size_t maxFrame, int deadlineMs)
    {
        unauthenticatedMaxFrame_ = maxFrame;
        loginDeadlineMs_ = deadlineMs;
    }
    void SetLoginDeadlineMs(int deadlineMs) { loginDeadlineMs_ = deadlineMs; }
    // The most connections of logged-in peers served at once; a connection
    // that comes when they are all taken is refused with a message. 0 (the
    // default) derives it from the process's limit of open files.
    void SetMaxConnections(int n) { maxConnections_ = n; }
    int MaxConnections() const;
    // Connections whose peer has not logged in yet have places of their own,
    // so that they never take those of logged-in peers: at most `total` at
    // once, `perAddress` of them from one peer address. 0 derives them from
    // MaxConnections (a quarter of it, and a quarter of that per address).
    void SetPreLoginLimits(int total, int perAddress)
    {
        maxPreLogin_ = total;
        maxPreLoginPerAddress_ = perAddress;
    }
    int MaxPreLoginConnections() const;
    int MaxPreLoginPerAddress() const;
    // Connections whose peer has not logged in yet (in the handshake or after).
    int PreLoginConnections();
    void SetIdentity(std::string program, std::string version);
    // The certificate and key the host proves itself with; without one, Start
    // makes a self-signed pair that lasts as long as the host.
    void SetTlsIdentity(karst::remote::TTlsIdentity identity) { tls_ = std::move(identity); }
    // The SHA-256 fingerprint of the host's certificate (after Start).
    const std::string& Fingerprint() const { return fingerprint_; }

    // Binds and listens; raises Exception when the address cannot be bound.
    void Start();
    // Stops accepting, ends every connection (a call in progress finishes
    // first) and waits for their threads.
    void Stop();
    bool Active() const { return running_; }
    int ConnectionCount() const { return connectionCount_; }
    // Connections with a thread of their own now (served or in the handshake).
    int OpenConnections();

    // Called on the connection's thread after the handshake and after the
    // server object is gone. Keep them short and thread-safe.
    std::function<void(const TConnectionInfo&)> OnConnect;
    std::function<void(const TConnectionInfo&)> OnDisconnect;
    // One line per event worth keeping (refused handshakes, bad frames).
    // Without a handler the lines go to standard error.
    std::function<void(const std::string&)> OnLog;

private:
    struct Conn;
    void acceptLoop();
    void serve(const std::shared_ptr<Conn>& c);
    void serveFrames(const std::shared_ptr<Conn>& c);
    void log(const std::string& line);
    void reap(bool all);
    // Tells a surplus peer why it is not served (over TLS, within a short
    // time, on a thread of its own) and closes; when too many are being told
    // already, closes at once.
    void refuse(const std::shared_ptr<Conn>& c, const std::string& text);
    // Logs at most one line a second per kind; the lines held back are counted.
    struct LimitedLog {
        std::chrono::steady_clock::time_point last{};
        int heldBack = 0;
    };
    void logLimited(LimitedLog& kind, const std::string& line);
    // Why a new connection from `address` cannot be served now (empty: it
    // can), with the log line.
    std::string admission(const std::string& address, std::string& logLine);

    TServerObjectFactory factory_;
    std::string address_ = "0.0.0.0";
    int port_ = karst::remote::kDefaultPort;
    std::size_t maxFrame_ = karst::remote::kDefaultServerMaxFrameSize;
    int frameTimeoutMs_ = karst::remote::kDefaultFrameTimeoutMs;
    std::size_t unauthenticatedMaxFrame_ = 64u * 1024u;
    int loginDeadlineMs_ = 60000;
    int maxConnections_ = 0;
    int maxPreLogin_ = 0;
    int maxPreLoginPerAddress_ = 0;
    LimitedLog acceptLog_, fullLog_, preLoginLog_, addressLog_, deadlineLog_, memoryLog_;
    std::mutex limitedLogMutex_;
    karst::remote::THostIdentity identity_;
    karst::remote::TTlsIdentity tls_;
    std::string fingerprint_;
    std::shared_ptr<karst::remote::Internal::TlsContext> tlsContext_;
    std::atomic<int> refusing_{0};

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connectionCount_{0};
    std::atomic<int> nextId_{1};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::shared_ptr<Conn>> conns_;
    std::mutex logMutex_;
};
