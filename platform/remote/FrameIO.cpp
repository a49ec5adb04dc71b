// Framed socket I/O with time-outs.
#include "FrameIO.h"
#include "Wire.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace karst::remote::Internal {

namespace {

using Clock = std::chrono::steady_clock;

// Reads exactly n bytes. `started` tells whether part of the frame is in.
ReadStatus readExact(Channel& channel, std::uint8_t* out, std::size_t n, bool started, int idleTimeoutMs, int frameTimeoutMs,
                     Clock::time_point& frameStart, std::string& error)
{
    // Loops because one ReadSome may deliver fewer than n bytes; got marks where the next piece
    // goes.
    std::size_t got = 0;
    while (got < n) {
        int timeout;
        if (!started)
            timeout = idleTimeoutMs;
        else if (frameTimeoutMs < 0)
            timeout = -1;
        else {
            // The time left is worked out afresh on each pass, so a peer trickling single bytes
            // can't stretch the limit. With a limit of 30000 ms and 12000 spent, the next wait is
            // 18000; once the limit is used up it is 0, not a negative number, since -1 stands for
            // no bound.
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - frameStart).count();
            timeout = spent >= frameTimeoutMs ? 0 : static_cast<int>(frameTimeoutMs - spent);
        }
        std::size_t r = 0;
        const IoStatus st = channel.ReadSome(out + got, n - got, r, timeout, error);
        if (st == IoStatus::Timeout) {
            error = started ? "frame not completed in time" : "no data in time";
            return ReadStatus::Timeout;
        }
        if (st == IoStatus::Closed) {
            // An end of stream before the first byte falls between frames and is a normal close,
            // so error is left alone.
            if (!started)
                return ReadStatus::Closed;
            error = "connection closed inside a frame";
            return ReadStatus::Truncated;
        }
        if (st != IoStatus::Ok)
            return ReadStatus::Failed;
        // The frame clock starts at the first byte, not at the call, so idle time isn't charged to
        // the frame. Body reads pass started as true and the same frameStart, so header and body
        // share one time budget.
        if (!started) {
            started = true;
            frameStart = Clock::now();
        }
        got += r;
    }
    return ReadStatus::Ok;
}

} // namespace

ReadStatus ReadFrame(Channel& channel, std::vector<std::uint8_t>& body, std::size_t maxFrame, int idleTimeoutMs,
                     int frameTimeoutMs, std::string& error, const std::function<bool(std::uint32_t)>& admit)
{
    std::uint8_t header[kFrameHeaderSize];
    Clock::time_point frameStart = Clock::now();
    ReadStatus s = readExact(channel, header, kFrameHeaderSize, false, idleTimeoutMs, frameTimeoutMs, frameStart, error);
    if (s != ReadStatus::Ok)
        return s;
    std::uint32_t len = ReadLength(header);
    // Checked before admit and before any allocation. The body stays unread, so the stream no
    // longer stands at a header and the caller can't read another frame from it.
    if (len > maxFrame) {
        error = "frame of " + std::to_string(len) + " bytes over the limit of " + std::to_string(maxFrame);
        return ReadStatus::TooLong;
    }
    if (admit && !admit(len)) {
        std::uint8_t skip[64 * 1024];
        // Drains exactly len bytes so that the next read begins at a header: 150000 bytes go as
        // 65536, 65536 and 18928.
        for (std::size_t left = len; left > 0;) {
            const std::size_t n = std::min(left, sizeof skip);
            s = readExact(channel, skip, n, true, idleTimeoutMs, frameTimeoutMs, frameStart, error);
            if (s != ReadStatus::Ok)
                return s;
            left -= n;
        }
        body.clear();
        return ReadStatus::Refused;
    }
    // The body grows as its bytes arrive, so that a header announcing a
    // large frame costs no memory until the data is really there.
    constexpr std::size_t kFirstChunk = 8u * 1024u * 1024u;
    std::size_t got = 0;
    body.clear();
    while (got < len) {
        // The target doubles up to len: a 20 MiB frame is read to 8, 16, then 20 MiB. A length of
        // 0 skips the loop and gives an empty body with Ok.
        std::size_t want = std::min<std::size_t>(len, std::max(kFirstChunk, got * 2));
        body.resize(want);
        s = readExact(channel, body.data() + got, want - got, true, idleTimeoutMs, frameTimeoutMs, frameStart, error);
        if (s != ReadStatus::Ok)
            return s;
        got = want;
    }
    return ReadStatus::Ok;
}

bool WriteAll(Channel& channel, const std::uint8_t* data, std::size_t size, std::string& error)
{
    return channel.WriteAll(data, size, error);
}

void TuneSocket(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // An idle peer is probed after 60 s, then every 10 s; three unanswered probes drop the
    // connection, about 90 s after the last traffic.
    int idle = 60, intvl = 10, cnt = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &cnt, sizeof cnt);
}

} // namespace karst::remote::Internal
