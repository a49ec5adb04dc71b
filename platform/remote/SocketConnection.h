// TSocketConnection: the client's connection to the application server. It
// opens by Address (dotted) or Host (name) and Port (default 211), performs
// the protocol handshake, and hands out AppServer(), through which the
// client calls the server object's methods by dispatch number or by name
// with Variant arguments (ByRef(v) for in/out ones). Client data sets fetch
// provider packets and send deltas through it (TCustomRemoteServer).
//
// Every socket connection is TLS 1.3. The server's certificate is accepted
// when its SHA-256 fingerprint is the pinned one (SetPinnedFingerprint) or
// when VerifyServer says so; otherwise Open refuses the server.
//
// In-process mode (SetInProcessServer) talks to a server object made in the
// same process through the same encoder, without a socket.
//
// Errors: an error raised by the server object arrives as ERemoteError whose
// message is the server's text; a connection that cannot be opened, breaks,
// sends a malformed answer, or is used while closed raises ESocketError. A
// broken connection is closed (AfterDisconnect fires) before the raise.
// Calls block the calling thread; one thread uses a connection at a time.
#pragma once
#include "Protocol.h"
#include "ServerObject.h"
#include "ServerSession.h"
#include "Wire.h"
#include "platform/data/ClientDataSet.h"
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TSocketConnection;

// An error raised by the server object; the message is its text.
class ERemoteError : public Exception {
public:
    using Exception::Exception;
};

// The connection failed, broke, is closed, or the peer broke the protocol.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};

// The call went out whole and its answer never came: the server may have
// done what was asked (a save may be in the set).
class EAnswerLost : public ESocketError {
public:
    using ESocketError::ESocketError;
};

// The server's certificate is not trusted: it differs from the pinned one,
// or the operator did not trust it. The message names the server and says
// what to do.
class EServerTrustError : public ESocketError {
public:
    using ESocketError::ESocketError;
};

struct TVarRef {
    Variant* ref;
};
// Passes a variable by reference: its value goes to the server and the
// server's value comes back into it.
inline TVarRef ByRef(Variant& v) { return TVarRef{&v}; }

// One argument of a call: a value, or a variable passed by reference.
class TArg {
public:
    TArg(const Variant& v) : value_(v) {}
    TArg(Variant&& v) : value_(std::move(v)) {}
    template <class T>
        requires(std::constructible_from<Variant, T> && !std::same_as<std::remove_cvref_t<T>, Variant>)
    TArg(T&& v) : value_(Variant(std::forward<T>(v)))
    {
    }
    TArg(TVarRef r) : value_(*r.ref), ref_(r.ref) {}

    const Variant& Value() const { return value_; }
    Variant* Ref() const { return ref_; }

private:
    Variant value_;
    Variant* ref_ = nullptr;
};

// The dispatch interface of the connected server object. Empty (not
// Assigned) when taken from a closed connection; a handle taken before a
// reconnect stays dead.
class TDispatch {
public:
    TDispatch() = default;
    bool Assigned() const;
    Variant Call(int dispId, std::vector<TArg> args = {}) const;
    Variant CallByName(std::string_view name, std::vector<TArg> args = {}) const;

private:
    friend class TSocketConnection;
    TSocketConnection* conn_ = nullptr;
    std::uint64_t session_ = 0;
};

class TSocketConnection : public TCustomRemoteServer {
public:
    TSocketConnection();
    ~TSocketConnection() override;
    TSocketConnection(const TSocketConnection&) = delete;
    TSocketConnection& operator=(const TSocketConnection&) = delete;

    // Setting a non-empty Address clears Host and the other way round.
    const std::string& Address() const { return address_; }
    void SetAddress(std::string a);
    const std::string& Host() const { return host_; }
    void SetHost(std::string h);
    int Port() const { return port_; }
    void SetPort(int p) { port_ = p; }
    // The server class the client asks for; kept for the client's settings.
    const std::string& ServerName() const { return serverName_; }
    void SetServerName(std::string n) { serverName_ = std::move(n); }
    const std::string& ServerGUID() const { return serverGuid_; }
    void SetServerGUID(std::string g) { serverGuid_ = std::move(g); }

    int ConnectTimeoutMs() const { return connectTimeoutMs_; }
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    // Bound on the wait for an answer; -1 (default) waits as long as the
    // server works (queries may run for minutes).
    void SetCallTimeoutMs(int ms) { callTimeoutMs_ = ms; }
    void SetMaxFrameSize(std::size_t n) { maxFrame_ = n; }
    // The program name and version sent in the handshake.
    void SetClientIdentity(std::string program, std::string version);
    // Talk to a server object of this process instead of a socket; an empty
    // factory switches back to sockets. Takes effect at the next Open.
    void SetInProcessServer(TServerObjectFactory factory, karst::remote::THostIdentity identity = {});
    bool InProcess() const { return static_cast<bool>(inProcessFactory_); }

    // The fingerprint the server's certificate must have (see Tls.h); when
    // empty, VerifyServer decides.
    void SetPinnedFingerprint(std::string fingerprint) { pinnedFingerprint_ = std::move(fingerprint); }
    // Asked after the TLS handshake when no fingerprint is pinned, with
    // "address:port" and the server certificate's fingerprint: an empty
    // answer trusts the server, any other text refuses it with that text.
    std::function<std::string(const std::string& where, const std::string& fingerprint)> VerifyServer;
    // The fingerprint of the server this connection talks to (empty when
    // closed or in-process).
    const std::string& ServerFingerprint() const { return serverFingerprint_; }

    void Open();
    void Close();
    bool Connected() const { return connected_; }
    void SetConnected(bool v) { v ? Open() : Close(); }
    // The server's program name and version from the handshake.
    const std::string& ServerProgram() const { return serverProgram_; }
    const std::string& ServerVersion() const { return serverVersion_; }

    TDispatch AppServer();

    std::function<void(TSocketConnection*)> AfterConnect;
    std::function<void(TSocketConnection*)> AfterDisconnect;

    // TCustomRemoteServer
    void GetRecords(const std::string& providerName, const TParams& params, TRecordStore& store,
                    std::optional<TParams>& outParams) override;
    int ApplyUpdates(const std::string& providerName, const TDelta& delta, int maxErrors) override;

private:
    friend class TDispatch;
    struct Impl;
    struct Reply {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    Variant call(std::uint64_t session, bool byName, int dispId, std::string_view name, std::vector<TArg>& args);
    void checkSession(std::uint64_t session) const;
    // Sends the request in tx_ and returns the answer's body (valid until
    // the next exchange). Raises ESocketError after closing on failure.
    Reply exchange(int idleTimeoutMs);
    // Reads the kind of an answer; an Error answer raises ERemoteError.
    std::int64_t answerKind(karst::remote::Reader& r, std::uint32_t& items);
    [[noreturn]] void broken(const std::string& why, bool sent = false);
    void handshake();
    void closeTransport();

    std::string address_;
    std::string host_;
    int port_ = karst::remote::kDefaultPort;
    std::string serverName_;
    std::string serverGuid_;
    int connectTimeoutMs_ = 15000;
    int callTimeoutMs_ = -1;
    std::size_t maxFrame_ = karst::remote::kDefaultMaxFrameSize;
    std::string clientProgram_ = "Tillane";
    std::string clientVersion_;
    TServerObjectFactory inProcessFactory_;
    karst::remote::THostIdentity inProcessIdentity_;

    std::string pinnedFingerprint_;
    std::string serverFingerprint_;
    std::unique_ptr<Impl> impl_;
    bool connected_ = false;
    bool closeAfterReply_ = false;
    std::uint64_t session_ = 0;
    std::string serverProgram_;
    std::string serverVersion_;
    karst::remote::FrameBuffer tx_;
    karst::remote::FrameBuffer inProcessReply_;
    std::vector<std::uint8_t> rx_;
};
