// The messages of the transport. Every message body is a msgpack array whose
// first item is the message kind.
//
//   client -> server
//     Hello        [1, protocol version, program name, program version]
//     CallByNumber [2, dispatch number, [args...], [indexes passed by reference]]
//     CallByName   [3, method name, [args...], [indexes passed by reference]]
//     GetRecords   [4, provider name, parameter list or nil]
//     ApplyUpdates [5, provider name, delta, maximum errors]
//   server -> client
//     Welcome      [16, protocol version, program name, program version]
//     Result       [17, result, [values of the by-reference arguments, in order]]
//     Error        [18, message text]
//     Packet       [19, data packet]
//
// Hello is the first exchange of a connection: a server answers anything
// else, or a protocol version it does not speak, with an Error and closes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace karst::remote {

constexpr int kProtocolVersion = 1;
constexpr int kDefaultPort = 211;
// Frames above this size end the connection (configurable). Answers carry
// whole data packets, so the client accepts large frames; requests carry
// texts, parameters and deltas (attachments up to a few MiB), so the server
// keeps a smaller bound on what a peer can make it decode.
constexpr std::size_t kDefaultMaxFrameSize = 256u * 1024u * 1024u;
constexpr std::size_t kDefaultServerMaxFrameSize = 32u * 1024u * 1024u;
// Once the first byte of a frame has arrived, the rest must follow within
// this time (server side; configurable).
constexpr int kDefaultFrameTimeoutMs = 30000;

enum class Msg : int {
    Hello = 1,
    CallByNumber = 2,
    CallByName = 3,
    GetRecords = 4,
    ApplyUpdates = 5,
    Welcome = 16,
    Result = 17,
    Error = 18,
    Packet = 19,
};

} // namespace karst::remote
