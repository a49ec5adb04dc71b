// Framed reads and writes on a connection's TLS channel (internal to
// platform/remote). Waits use poll(2) so that a frame that stops half-way
// ends with a time-out instead of holding the thread for ever.
#pragma once
#include "Tls.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace karst::remote::Internal {

enum class ReadStatus { Ok, Closed, Truncated, TooLong, Timeout, Failed, Refused };

// Reads one frame into `body`. idleTimeoutMs bounds the wait for the first
// byte (-1: no bound); frameTimeoutMs bounds the rest once it began.
// Closed: the peer closed between frames. Truncated: it closed inside one.
// When `admit` is given, it is asked with the frame's length before the body
// is read; when it says no, the body is read past without being kept and
// the answer is Refused (the connection can go on).
ReadStatus ReadFrame(Channel& channel, std::vector<std::uint8_t>& body, std::size_t maxFrame, int idleTimeoutMs,
                     int frameTimeoutMs, std::string& error,
                     const std::function<bool(std::uint32_t)>& admit = nullptr);

// Sends the bytes with as few writes as the kernel allows (one for a frame
// that fits the socket buffer). False with `error` set on failure.
bool WriteAll(Channel& channel, const std::uint8_t* data, std::size_t size, std::string& error);

// TCP_NODELAY and keep-alive on a connected socket.
void TuneSocket(int fd);

} // namespace karst::remote::Internal
