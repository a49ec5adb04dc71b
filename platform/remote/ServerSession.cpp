// The server side of one connection's conversation; see ServerSession.h and
// the message shapes in Protocol.h.
#include "ServerSession.h"
#include "Protocol.h"
#include <limits>

namespace karst::remote {

namespace {
// Answers one request body at a time: decodes it, runs it against the connection's server object
// and leaves a finished frame in the reply. Whether object_ exists is the state of the
// conversation: while it is null only a Hello is accepted, and a good Hello creates it through the
// factory. Later requests go to that object. Malformed input surfaces as EProtocolError, which
// Handle turns into an error answer and Close, while an exception thrown by the object's method
// becomes an error answer and the conversation goes on.
std::string oneLine(std::string_view text)
{
    std::string out(text.substr(0, 200));
    // The cast matters where char is signed: byte 0xE4 would be -28 there, below 0x20, and UTF-8
    // text would turn into question marks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}
} // namespace

std::string VersionMismatchText(int clientVersion, int serverVersion)
{
    return "客户端与服务器的通讯协议版本不一致（客户端 " + std::to_string(clientVersion) + "，服务器 " +
           std::to_string(serverVersion) + "），请使用相同版本的程序。";
}

std::string HandshakeFirstText()
{
    return "通讯协议错误：连接的第一条消息必须是握手。";
}

ServerSession::ServerSession(TServerObjectFactory factory, TConnectionInfo info, THostIdentity identity)
    : factory_(std::move(factory)), info_(std::move(info)), identity_(std::move(identity))
{
}

ServerSession::~ServerSession() = default;

void ServerSession::errorReply(FrameBuffer& reply, const std::string& text)
{
    // An answer may be half written when an exception arrives here, so the error frame has to
    // start from an empty buffer.
    reply.clear();
    Writer w(reply);
    w.array(2);
    w.integer(static_cast<int>(Msg::Error));
    w.str(text);
    reply.finish();
}

// Each request is decoded to its end before the server object sees it. The reason is set only on
// paths that return Close.
ServerSession::Outcome ServerSession::Handle(const std::uint8_t* body, std::size_t size, FrameBuffer& reply,
                                             std::string& reason)
{
    reply.clear();
    // Drops the packet of an earlier records request if the driver has not already done so.
    ReleaseSent();
    try {
        Reader r(body, size);
        // What a peer's message may cost in memory is bounded by its size.
        r.limitDecodedSize(Reader::DecodedSizeFor(size));
        std::uint32_t items = r.array();
        if (items < 1)
            r.fail("empty message");
        std::int64_t kind = r.integer();
        if (!Welcomed()) {
            if (kind != static_cast<int>(Msg::Hello)) {
                reason = "the first message was not the handshake";
                errorReply(reply, HandshakeFirstText());
                return Outcome::Close;
            }
            // Kind, protocol version, program and program version are required. Further items are
            // skipped below: a Hello of 6 items skips two, at i = 4 and 5.
            if (items < 4)
                r.fail("handshake of " + std::to_string(items) + " items");
            std::int64_t version = r.integer();
            // They go to the log: one line each, whatever the peer sent.
            info_.ClientProgram = oneLine(r.str());
            info_.ClientVersion = oneLine(r.str());
            for (std::uint32_t i = 4; i < items; ++i)
                r.skip();
            if (!r.atEnd())
                r.fail("bytes after the message");
            // Compared only after the whole Hello is read, so info_ already holds the client's
            // names when a version is refused.
            if (version != kProtocolVersion) {
                reason = "protocol version " + std::to_string(version) + " refused";
                errorReply(reply, VersionMismatchText(static_cast<int>(version), kProtocolVersion));
                return Outcome::Close;
            }
            try {
                object_ = factory_(info_);
                // A null object takes the same way out as a factory that throws. object_ stays
                // null, so Welcomed() remains false.
                if (!object_)
                    throw Exception("服务器对象创建失败");
            } catch (const std::exception& e) {
                reason = std::string("the server object could not be created: ") + e.what();
                errorReply(reply, e.what());
                return Outcome::Close;
            }
            Writer w(reply);
            w.array(4);
            w.integer(static_cast<int>(Msg::Welcome));
            w.integer(kProtocolVersion);
            w.str(identity_.Program);
            w.str(identity_.Version);
            reply.finish();
            return Outcome::Continue;
        }
        switch (static_cast<Msg>(kind)) {
        case Msg::CallByNumber:
        case Msg::CallByName:
            if (items != 4)
                r.fail("call of " + std::to_string(items) + " items");
            return handleCall(r, kind == static_cast<int>(Msg::CallByName), reply);
        case Msg::GetRecords: {
            if (items != 3)
                r.fail("records request of " + std::to_string(items) + " items");
            std::string provider(r.str());
            std::optional<TParams> params = r.params();
            // Tested before the server object runs, so that a malformed request has no effect on
            // it. Updates and calls keep the same order.
            if (!r.atEnd())
                r.fail("bytes after the message");
            try {
                TDataPacket packet = object_->GetRecords(provider, params ? *params : TParams());
                Writer w(reply);
                w.array(2);
                w.integer(static_cast<int>(Msg::Packet));
                w.dataPacket(packet);
                reply.finish();
                sent_ = std::move(packet);
            } catch (const std::exception& e) {
                errorReply(reply, e.what());
            } catch (...) {
                errorReply(reply, "服务器对象发生未知错误");
            }
            return Outcome::Continue;
        }
        case Msg::ApplyUpdates: {
            if (items != 4)
                r.fail("update request of " + std::to_string(items) + " items");
            std::string provider(r.str());
            TDelta delta = r.delta();
            std::int64_t maxErrors = r.integer();
            if (!r.atEnd())
                r.fail("bytes after the message");
            try {
                int errors = object_->ApplyUpdates(provider, delta, static_cast<int>(maxErrors));
                Writer w(reply);
                w.array(3);
                w.integer(static_cast<int>(Msg::Result));
                // An update is answered in the shape of a call result: the error count as the
                // value, then an empty by-reference list.
                w.variant(Variant(errors));
                w.array(0);
                reply.finish();
            } catch (const std::exception& e) {
                errorReply(reply, e.what());
            } catch (...) {
                errorReply(reply, "服务器对象发生未知错误");
            }
            return Outcome::Continue;
        }
        default:
            // A second Hello after the welcome also ends here, as its kind has no case above.
            r.fail("unknown message kind " + std::to_string(kind));
        }
    } catch (const EProtocolError& e) {
        reason = e.what();
        errorReply(reply, std::string("通讯协议错误：") + e.what());
        return Outcome::Close;
    }
}

bool ServerSession::Authenticated() const
{
    return object_ && object_->Authenticated();
}

ServerSession::Outcome ServerSession::handleCall(Reader& r, bool byName, FrameBuffer& reply)
{
    int dispId = -1;
    std::string name;
    if (byName)
        name = std::string(r.str());
    else {
        std::int64_t n = r.integer();
        // Checked while still 64 bits wide: narrowed first, 4294967297 would become 1 and run a
        // different method.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            r.fail("dispatch number out of range");
        dispId = static_cast<int>(n);
    }
    std::uint32_t argc = r.array();
    std::vector<Variant> args;
    args.reserve(argc);
    for (std::uint32_t i = 0; i < argc; ++i)
        args.push_back(r.variant());
    // Each by-reference argument comes back once: an index named twice
    // would have the answer carry its argument again for every mention.
    std::uint32_t refc = r.array();
    std::vector<std::uint32_t> refs;
    // One flag per argument, so a repeated index is found without searching refs.
    std::vector<bool> named(argc, false);
    for (std::uint32_t i = 0; i < refc; ++i) {
        std::int64_t at = r.integer();
        if (at < 0 || at >= static_cast<std::int64_t>(argc))
            r.fail("by-reference index " + std::to_string(at) + " outside the arguments");
        if (named[static_cast<std::size_t>(at)])
            r.fail("by-reference index " + std::to_string(at) + " named twice");
        named[static_cast<std::size_t>(at)] = true;
        refs.push_back(static_cast<std::uint32_t>(at));
    }
    if (!r.atEnd())
        r.fail("bytes after the message");

    try {
        if (byName) {
            dispId = object_->GetIDOfName(name);
            // Any negative number counts as unknown here, so a method registered under one can be
            // reached by number only.
            if (dispId < 0) {
                errorReply(reply, UnknownNameText(name));
                return Outcome::Continue;
            }
        }
        Variant result = object_->Invoke(dispId, args);
        Writer w(reply);
        w.array(3);
        w.integer(static_cast<int>(Msg::Result));
        w.variant(result);
        w.array(static_cast<std::uint32_t>(refs.size()));
        // The indexes were checked against the arguments as received, but the method may have
        // shrunk the vector since. With three arguments, index 2 and a vector cut to one element,
        // an empty value is sent, so the answer still has one value per index.
        for (std::uint32_t at : refs)
            w.variant(at < args.size() ? args[at] : Variant::empty());
        reply.finish();
    } catch (const std::exception& e) {
        errorReply(reply, e.what());
    } catch (...) {
        errorReply(reply, "服务器对象发生未知错误");
    }
    return Outcome::Continue;
}

} // namespace karst::remote
