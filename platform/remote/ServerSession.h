// One connection's conversation on the server side, apart from any socket:
// the handshake, then calls and provider requests answered by the
// connection's server object. The socket host and the in-process connection
// both drive it, so both go through the same encoder.
#pragma once
#include "ServerObject.h"
#include "Wire.h"
#include <memory>
#include <string>

namespace karst::remote {

struct THostIdentity {
    std::string Program = "Hubrex";
    std::string Version;
};

class ServerSession {
public:
    ServerSession(TServerObjectFactory factory, TConnectionInfo info, THostIdentity identity);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    enum class Outcome { Continue, Close };
    // Answers one request body. The answer is left in `reply` as a finished
    // frame. Close means: send the answer, then end the connection; `reason`
    // then says why (for the log).
    Outcome Handle(const std::uint8_t* body, std::size_t size, FrameBuffer& reply, std::string& reason);

    bool Welcomed() const { return object_ != nullptr; }
    // Whether the server object's peer has proved who it is (see
    // IServerObject::Authenticated); false before the handshake.
    bool Authenticated() const;
    const TConnectionInfo& Info() const { return info_; }
    // Destroys the server object (the connection is going away).
    void End()
    {
        sent_ = TDataPacket();
        object_.reset();
    }
    // Frees the last data packet once its frame is on the way, so that
    // freeing it does not delay the answer.
    void ReleaseSent() { sent_ = TDataPacket(); }

private:
    Outcome handleCall(Reader& r, bool byName, FrameBuffer& reply);
    void errorReply(FrameBuffer& reply, const std::string& text);

    TServerObjectFactory factory_;
    TConnectionInfo info_;
    THostIdentity identity_;
    std::unique_ptr<IServerObject> object_;
    TDataPacket sent_;
};

// Texts of the handshake.
std::string VersionMismatchText(int clientVersion, int serverVersion);
std::string HandshakeFirstText();

} // namespace karst::remote
