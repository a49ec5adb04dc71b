// The client connection: socket or in-process transport, handshake, calls
// and provider requests; see SocketConnection.h.
#include "SocketConnection.h"
#include "FrameIO.h"
#include <asio.hpp>
#include <chrono>
#include <sys/socket.h>

using namespace karst::remote;

// Runs the client end of the conversation over a TLS socket or an in-process ServerSession:
// connect, handshake, then one request and one answer at a time. Requests are written into tx_ and
// pass through exchange, which returns a view of the answer that must be decoded before the next
// exchange reuses the buffer. connected_ tells whether requests are possible, and session_ grows
// with each successful Open so that a TDispatch from an earlier connection is refused. Once
// connected, a lost transport or malformed answer goes through broken, which closes before it
// throws.
struct TSocketConnection::Impl {
    // Declared first so that it is destroyed last: the socket is bound to this context.
    asio::io_context io;
    std::unique_ptr<asio::ip::tcp::socket> socket;
    // Works on the native handle of the socket above, so it has to go before the socket does.
    std::unique_ptr<Internal::TlsChannel> channel;
    std::unique_ptr<ServerSession> session;   // in-process mode
};

namespace {

std::string notConnectedText()
{
    return "未连接到服务器，无法调用服务器的方法。";
}

} // namespace

// ------------------------------------------------------------ TDispatch

bool TDispatch::Assigned() const
{
    // A handle taken in session 1 is no longer assigned after Close and Open, because session_ is
    // then 2. The handle holds a plain pointer, so the connection must outlive it.
    return conn_ && conn_->connected_ && conn_->session_ == session_;
}

Variant TDispatch::Call(int dispId, std::vector<TArg> args) const
{
    if (!conn_)
        throw ESocketError(notConnectedText());
    return conn_->call(session_, false, dispId, {}, args);
}

Variant TDispatch::CallByName(std::string_view name, std::vector<TArg> args) const
{
    if (!conn_)
        throw ESocketError(notConnectedText());
    return conn_->call(session_, true, -1, name, args);
}

// ------------------------------------------------------------ TSocketConnection

TSocketConnection::TSocketConnection() : impl_(std::make_unique<Impl>()) {}

TSocketConnection::~TSocketConnection()
{
    AfterDisconnect = nullptr;   // the owner may be half destroyed
    Close();
}

void TSocketConnection::SetAddress(std::string a)
{
    // Address and host exclude each other: setting one to a non-empty text clears the other, while
    // setting it to an empty text leaves the other alone.
    if (!a.empty())
        host_.clear();
    address_ = std::move(a);
}

void TSocketConnection::SetHost(std::string h)
{
    if (!h.empty())
        address_.clear();
    host_ = std::move(h);
}

void TSocketConnection::SetClientIdentity(std::string program, std::string version)
{
    clientProgram_ = std::move(program);
    clientVersion_ = std::move(version);
}

void TSocketConnection::SetInProcessServer(TServerObjectFactory factory, THostIdentity identity)
{
    // Read by the next Open, where a factory takes precedence over address and host. An empty
    // factory selects the socket again.
    inProcessFactory_ = std::move(factory);
    inProcessIdentity_ = std::move(identity);
}

TDispatch TSocketConnection::AppServer()
{
    TDispatch d;
    if (connected_) {
        d.conn_ = this;
        d.session_ = session_;
    }
    return d;
}

// Does nothing when already connected. A failure up to the end of the handshake throws and leaves
// the connection closed.
void TSocketConnection::Open()
{
    if (connected_)
        return;
    closeAfterReply_ = false;
    if (inProcessFactory_) {
        TConnectionInfo info;
        info.Id = 0;
        info.PeerAddress = "in-process";
        impl_->session = std::make_unique<ServerSession>(inProcessFactory_, info, inProcessIdentity_);
    } else {
        const std::string target = !address_.empty() ? address_ : host_;
        if (target.empty())
            throw ESocketError("没有指定服务器的地址或主机名。");
        const std::string where = target + ":" + std::to_string(port_);
        asio::error_code ec;
        asio::ip::tcp::resolver resolver(impl_->io);
        auto endpoints = resolver.resolve(target, std::to_string(port_), ec);
        if (ec)
            throw ESocketError("无法连接到服务器 " + where + "：" + ec.message());
        auto sock = std::make_unique<asio::ip::tcp::socket>(impl_->io);
        // would_block stands for "the handler has not run yet"; the handler overwrites it with the
        // real outcome, and the test after run_for relies on that.
        asio::error_code cec = asio::error::would_block;
        asio::async_connect(*sock, endpoints,
                            [&cec](const asio::error_code& e, const asio::ip::tcp::endpoint&) { cec = e; });
        // An io_context that has run out of work stays stopped, and run_for would return at once
        // on a second Open without this.
        impl_->io.restart();
        impl_->io.run_for(std::chrono::milliseconds(connectTimeoutMs_));
        if (cec == asio::error::would_block) {
            asio::error_code ignore;
            // Closing aborts the pending connect, but its handler still has to run. It refers to
            // the local cec, so the context is run until the handler is done, before the throw
            // ends the lifetime of cec and the socket.
            sock->close(ignore);
            impl_->io.restart();
            impl_->io.run();
            throw ESocketError("连接服务器 " + where + " 超时。");
        }
        if (cec)
            throw ESocketError("无法连接到服务器 " + where + "：" + cec.message());
        Internal::TuneSocket(sock->native_handle());
        auto channel = std::make_unique<Internal::TlsChannel>(Internal::ClientContext(), sock->native_handle());
        std::string error;
        // The time limit is given to each stage separately: the connect above, TLS here and the
        // answer to Hello later. Name resolution is not covered by it, so Open can take longer
        // than connectTimeoutMs_.
        if (!channel->Connect(connectTimeoutMs_, error)) {
            asio::error_code ignore;
            sock->close(ignore);
            throw ESocketError("无法与服务器 " + where + " 建立加密连接：" + error);
        }
        // An empty refusal means the server is accepted. A pinned fingerprint decides alone, and
        // VerifyServer is asked only when none is set; with neither, the connection is refused.
        // VerifyServer returns the text of its refusal, or an empty string to accept.
        std::string refusal;
        const std::string fingerprint = channel->PeerFingerprint();
        if (fingerprint.empty())
            refusal = "服务器 " + where + " 没有出示证书，已拒绝连接。";
        else if (!pinnedFingerprint_.empty())
            refusal = fingerprint == pinnedFingerprint_ ? std::string()
                                                        : "服务器 " + where + " 的证书指纹与预期的不同，已拒绝连接。";
        else if (VerifyServer)
            refusal = VerifyServer(where, fingerprint);
        else
            refusal = "无法确认服务器 " + where + " 的身份，已拒绝连接。";
        if (!refusal.empty()) {
            channel.reset();
            asio::error_code ignore;
            sock->shutdown(asio::ip::tcp::socket::shutdown_both, ignore);
            sock->close(ignore);
            throw EServerTrustError(refusal);
        }
        serverFingerprint_ = fingerprint;
        // The members take over the transport only after the certificate is accepted, and before
        // any frame, Hello included, is sent.
        impl_->socket = std::move(sock);
        impl_->channel = std::move(channel);
    }
    connected_ = true;   // the handshake needs the transport; closed again on failure
    try {
        handshake();
    } catch (...) {
        // exchange may already have closed everything through broken; a second pass does no harm,
        // since closeTransport tests or resets each pointer.
        closeTransport();
        connected_ = false;
        throw;
    }
    // Raised before AfterConnect, so that a handle obtained from AppServer inside the handler
    // carries the current number.
    ++session_;
    if (AfterConnect)
        AfterConnect(this);
}

void TSocketConnection::handshake()
{
    tx_.clear();
    {
        Writer w(tx_);
        w.array(4);
        w.integer(static_cast<int>(Msg::Hello));
        w.integer(kProtocolVersion);
        w.str(clientProgram_);
        w.str(clientVersion_);
    }
    Reply rep = exchange(connectTimeoutMs_);
    try {
        Reader r(rep.data, rep.size);
        std::uint32_t items = r.array();
        if (items < 2)
            r.fail("answer of " + std::to_string(items) + " items");
        std::int64_t kind = r.integer();
        // A refused handshake is thrown as ESocketError, whereas answerKind reports error answers
        // to later requests as ERemoteError.
        if (kind == static_cast<int>(Msg::Error))
            throw ESocketError(std::string(r.str()));
        if (kind != static_cast<int>(Msg::Welcome) || items < 4)
            r.fail("handshake answer expected");
        std::int64_t version = r.integer();
        serverProgram_ = std::string(r.str());
        serverVersion_ = std::string(r.str());
        if (version != kProtocolVersion)
            throw ESocketError(VersionMismatchText(kProtocolVersion, static_cast<int>(version)));
    } catch (const EProtocolError& e) {
        throw ESocketError(std::string("通讯协议错误：") + e.what());
    }
}

void TSocketConnection::closeTransport()
{
    // The channel goes first because it uses the handle that is closed below.
    impl_->channel.reset();
    serverFingerprint_.clear();
    if (impl_->socket) {
        asio::error_code ignore;
        impl_->socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignore);
        impl_->socket->close(ignore);
        impl_->socket.reset();
    }
    if (impl_->session) {
        impl_->session->End();
        impl_->session.reset();
    }
    // Clearing a vector keeps its capacity; swapping with a temporary gives the memory back.
    // Buffers up to 16 MiB are kept for the next connection.
    if (rx_.capacity() > 16u * 1024u * 1024u)
        std::vector<std::uint8_t>().swap(rx_);
    tx_.shrink(64 * 1024);
}

void TSocketConnection::Close()
{
    if (!connected_)
        return;
    closeTransport();
    // Cleared before the handler runs, so that a Close from inside AfterDisconnect returns at once
    // and an Open from there can proceed.
    connected_ = false;
    if (AfterDisconnect)
        AfterDisconnect(this);
}

// Never returns normally. With sent false the request could not be written completely; with sent
// true it went out and only the answer is missing, so the server may have carried it out.
// EAnswerLost lets a caller tell this apart before repeating a request that changes data.
void TSocketConnection::broken(const std::string& why, bool sent)
{
    Close();
    if (sent)
        throw EAnswerLost("与服务器的连接已断开：" + why);
    throw ESocketError("与服务器的连接已断开：" + why);
}

TSocketConnection::Reply TSocketConnection::exchange(int idleTimeoutMs)
{
    if (!connected_)
        throw ESocketError(notConnectedText());
    tx_.finish();
    if (impl_->session) {
        std::string reason;
        auto out = impl_->session->Handle(tx_.body(), tx_.bodySize(), inProcessReply_, reason);
        // In process there is no peer to close the connection, so the outcome is remembered and
        // answerKind closes after it has read the error text.
        closeAfterReply_ = out == ServerSession::Outcome::Close;
        return Reply{inProcessReply_.body(), inProcessReply_.bodySize()};
    }
    Internal::TlsChannel& ch = *impl_->channel;
    std::string error;
    if (!Internal::WriteAll(ch, tx_.frame(), tx_.frameSize(), error))
        broken(error);
    // Done between sending and waiting, so that a large request does not hold its memory for the
    // length of the call.
    if (tx_.capacity() > 32u * 1024u * 1024u)
        tx_.shrink(64 * 1024);
    auto st = Internal::ReadFrame(ch, rx_, maxFrame_, idleTimeoutMs, idleTimeoutMs, error);
    switch (st) {
    case Internal::ReadStatus::Ok: break;
    // broken throws, so this case and the next do not fall through.
    case Internal::ReadStatus::Closed: broken("服务器关闭了连接", true);
    case Internal::ReadStatus::Timeout: broken("等待服务器应答超时", true);
    default: broken(error, true);
    }
    // Points into rx_, without a copy: valid until the next exchange or until the connection
    // closes.
    return Reply{rx_.data(), rx_.size()};
}

void TSocketConnection::checkSession(std::uint64_t session) const
{
    if (!connected_ || session != session_)
        throw ESocketError(notConnectedText());
}

std::int64_t TSocketConnection::answerKind(Reader& r, std::uint32_t& items)
{
    items = r.array();
    if (items < 2)
        r.fail("answer of " + std::to_string(items) + " items");
    std::int64_t kind = r.integer();
    if (kind == static_cast<int>(Msg::Error)) {
        // Made a string of its own before Close, which may free the buffer that the Reader works
        // on.
        std::string text(r.str());
        if (closeAfterReply_)
            Close();
        throw ERemoteError(text);
    }
    return kind;
}

Variant TSocketConnection::call(std::uint64_t session, bool byName, int dispId, std::string_view name,
                                std::vector<TArg>& args)
{
    // A handle from an earlier connection must not reach the new server object, which knows
    // nothing of the old one's state.
    checkSession(session);
    tx_.clear();
    {
        Writer w(tx_);
        w.array(4);
        if (byName) {
            w.integer(static_cast<int>(Msg::CallByName));
            w.str(name);
        } else {
            w.integer(static_cast<int>(Msg::CallByNumber));
            w.integer(dispId);
        }
        w.array(static_cast<std::uint32_t>(args.size()));
        std::uint32_t refs = 0;
        for (const TArg& a : args) {
            w.variant(a.Value());
            if (a.Ref())
                ++refs;
        }
        // The indexes follow their count. For the arguments 5, x and y with the last two by
        // reference this writes 2, then 1 and 2, and the answer must bring back two values in that
        // order.
        w.array(refs);
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i].Ref())
                w.integer(static_cast<std::int64_t>(i));
    }
    Reply rep = exchange(callTimeoutMs_);
    try {
        Reader r(rep.data, rep.size);
        std::uint32_t items;
        std::int64_t kind = answerKind(r, items);
        if (kind != static_cast<int>(Msg::Result) || items != 3)
            r.fail("call answer expected");
        Variant result = r.variant();
        std::uint32_t outs = r.array();
        // Values are gathered first and assigned only after the whole answer has been checked, so
        // a malformed one leaves the caller's variables unchanged.
        std::vector<Variant> values;
        for (std::uint32_t i = 0; i < outs; ++i)
            values.push_back(r.variant());
        if (!r.atEnd())
            r.fail("bytes after the answer");
        std::size_t k = 0;
        for (TArg& a : args)
            if (a.Ref())
                ++k;
        if (k != values.size())
            r.fail("answer carries " + std::to_string(values.size()) + " by-reference values for " +
                   std::to_string(k));
        // Now serves as the position in values, which advances only at by-reference arguments.
        k = 0;
        for (TArg& a : args)
            if (a.Ref())
                *a.Ref() = std::move(values[k++]);
        return result;
    } catch (const EProtocolError& e) {
        // Only malformed answers end the connection here; an ERemoteError from answerKind passes
        // through.
        broken(std::string("通讯协议错误：") + e.what(), true);
    }
}

void TSocketConnection::GetRecords(const std::string& providerName, const TParams& params, TRecordStore& store,
                                   std::optional<TParams>& outParams)
{
    // Takes no session number, unlike call: the request goes to whichever connection is open now.
    if (!connected_)
        throw ESocketError(notConnectedText());
    tx_.clear();
    {
        Writer w(tx_);
        w.array(3);
        w.integer(static_cast<int>(Msg::GetRecords));
        w.str(providerName);
        w.params(params);
    }
    Reply rep = exchange(callTimeoutMs_);
    try {
        Reader r(rep.data, rep.size);
        std::uint32_t items;
        std::int64_t kind = answerKind(r, items);
        if (kind != static_cast<int>(Msg::Packet) || items != 2)
            r.fail("data packet expected");
        r.dataPacket(store, outParams);
        if (!r.atEnd())
            r.fail("bytes after the data packet");
    } catch (const EProtocolError& e) {
        broken(std::string("通讯协议错误：") + e.what(), true);
    }
    // Released only now because the Reader decoded straight from this buffer. One large packet
    // would otherwise keep its memory for as long as the connection lasts.
    if (rx_.capacity() > 32u * 1024u * 1024u)
        std::vector<std::uint8_t>().swap(rx_);
}

int TSocketConnection::ApplyUpdates(const std::string& providerName, const TDelta& delta, int maxErrors)
{
    if (!connected_)
        throw ESocketError(notConnectedText());
    tx_.clear();
    {
        Writer w(tx_);
        w.array(4);
        w.integer(static_cast<int>(Msg::ApplyUpdates));
        w.str(providerName);
        w.delta(delta);
        w.integer(maxErrors);
    }
    Reply rep = exchange(callTimeoutMs_);
    try {
        Reader r(rep.data, rep.size);
        std::uint32_t items;
        std::int64_t kind = answerKind(r, items);
        if (kind != static_cast<int>(Msg::Result) || items != 3)
            r.fail("update answer expected");
        Variant result = r.variant();
        // Passes over the by-reference list, which ServerSession sends empty for updates.
        r.skip();
        return result.toInt();
    } catch (const EProtocolError& e) {
        broken(std::string("通讯协议错误：") + e.what(), true);
    }
}
