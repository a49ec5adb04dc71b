// The registry exchange over a non-blocking socket, every wait bounded by
// poll(): the connect by the connect time limit, sending and reading by the
// answer time limit. The reply has no terminator, so it is read until the
// registry closes, until it is one of the complete replies of the mode, or
// until no byte has come for a short quiet time; a reply split over several
// TCP segments is therefore read whole.
#include "RegistryClient.h"

#include "platform/core/Gbk.h"
#include "platform/core/Host.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class SocketFd {
public:
    explicit SocketFd(int fd) : fd_(fd) {}
    ~SocketFd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// 1: ready, 0: time out, -1: error. EINTR waits again for the time left.
int waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, msLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return -1;
        if (rc == 0) return 0;
        return 1;
    }
}

std::string dotted(const in_addr& a)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&a.s_addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

std::string lookupIPv4(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
    std::string ip;
    for (addrinfo* p = res; p && ip.empty(); p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addr)
            ip = dotted(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr);
    ::freeaddrinfo(res);
    return ip;
}

bool isRegMode(std::string_view mode) { return mode == "Reg" || mode == "UnReg"; }

} // namespace

namespace {
TRegistryOptions& defaults()
{
    static TRegistryOptions options;
    return options;
}
} // namespace

const TRegistryOptions& RegistryDefaults() { return defaults(); }

void SetRegistryDefaults(const TRegistryOptions& options) { defaults() = options; }

bool IsDottedIPv4(std::string_view text)
{
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            if (i - start >= 3 || value > 255) return false;
            ++i;
        }
        const std::size_t len = i - start;
        if (len == 0 || (len > 1 && text[start] == '0')) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

void ResolveHostIP(std::string_view hostName, std::string& out, int timeoutMs)
{
    out.clear();
    if (hostName.empty()) {
        out = karst::LocalIPAddress();
        return;
    }
    const std::string name(hostName);
    in_addr a{};
    if (::inet_pton(AF_INET, name.c_str(), &a) == 1) {
        out = dotted(a);
        return;
    }
    // The name service has no time limit of its own: it runs on a thread of
    // its own, and a late answer is dropped.
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::string ip;
    };
    auto state = std::make_shared<State>();
    try {
        std::thread([state, name] {
            std::string ip = lookupIPv4(name);
            std::lock_guard<std::mutex> lock(state->m);
            state->ip = std::move(ip);
            state->done = true;
            state->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;
    }
    std::unique_lock<std::mutex> lock(state->m);
    if (state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                           [&] { return state->done; }))
        out = state->ip;
}

std::string TfrmRegisterServer::CommandText() const
{
    const std::string names = "{#N}" + Alias + "{##N}{#P}" + Password + "{##P}";
    if (Mode == "Reg") return "{#Connect}" + names;
    if (Mode == "UnReg") return "{#Disconnect}" + names;
    if (Mode == "Get") return "{#GetServerIP}" + names;
    if (Mode == "Kill") return "{#KillServer}";
    if (Mode == "Rest") return "{#RestartServer}";
    return {};
}

std::string TfrmRegisterServer::ReplyResult(std::string_view reply) const
{
    if (Mode == "Reg") {
        if (reply == "{@OK}") return "连接成功";
        if (reply == "{@ERROR}") return "连接错误";
        if (reply == "{@REPEAT}") return "服务器别名重复";
        return "服务器地址不正确";
    }
    if (Mode == "UnReg") {
        if (reply == "{@OK}") return "断开成功";
        if (reply == "{@REPEAT}") return "已经断开";
        if (reply == "{@ERROR}") return "断开出错";
        return Result;
    }
    if (Mode == "Get") {
        // Only an address is handed on to be connected to; "ERROR" and any
        // other text give nothing.
        if (reply == "ERROR" || !IsDottedIPv4(reply)) return {};
        return std::string(reply);
    }
    return Result;
}

bool TfrmRegisterServer::TextsAreSafe() const
{
    return Alias.find("{#") == std::string::npos && Password.find("{#") == std::string::npos;
}

void TfrmRegisterServer::Run(std::string_view registryHost)
{
    const std::string command = CommandText();
    if (command.empty() || !TextsAreSafe()) return;

    const auto connectDeadline = Clock::now() + std::chrono::milliseconds(Options.ConnectTimeoutMs);
    std::string ip;
    ResolveHostIP(registryHost, ip, Options.ConnectTimeoutMs);
    if (ip.empty() || Options.Port <= 0 || Options.Port > 65535) return;

    SocketFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(Options.Port));
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return;
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return;
        if (waitFor(s.get(), POLLOUT, connectDeadline) != 1) return;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return;
    }

    const auto answerDeadline = Clock::now() + std::chrono::milliseconds(Options.AnswerTimeoutMs);
    const std::string bytes = gbk::fromUtf8(command);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (waitFor(s.get(), POLLOUT, answerDeadline) != 1) return;
        const ssize_t n = ::send(s.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
        if (n > 0) sent += std::size_t(n);
    }
    if (Mode == "Kill") return;

    // A reply that has begun may finish its quiet time past the answer
    // limit, but never later than this; a registry that keeps trickling
    // bytes until then has given no usable reply.
    const auto quiet = std::chrono::milliseconds(Options.ReplyQuietMs);
    const auto hardEnd = answerDeadline + quiet;
    std::string reply;
    bool closedByPeer = false;
    char buf[512];
    for (;;) {
        const auto now = Clock::now();
        const bool begun = !reply.empty();
        if (now >= (begun ? hardEnd : answerDeadline)) return;
        const auto until = begun ? std::min(now + quiet, hardEnd) : answerDeadline;
        const int ready = waitFor(s.get(), POLLIN, until);
        if (ready < 0) return;
        if (ready == 0) {
            if (begun && until != hardEnd) break;   // quiet after the reply: it is complete
            return;                                 // no reply, or none that ended in time
        }
        const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n == 0) {
            closedByPeer = true;
            break;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return;   // connection lost: no result
        }
        reply.append(buf, std::size_t(n));
        if (reply.size() > Options.MaxReplyBytes) break;
        const bool complete = isRegMode(Mode) ? (reply == "{@OK}" || reply == "{@ERROR}" || reply == "{@REPEAT}")
                                              : (Mode == "Get" && reply == "ERROR");
        if (complete) break;
    }
    // Nothing at all within the time limit is no answer; a registry that
    // closes without a word has given an empty reply.
    if (reply.empty() && !closedByPeer) return;
    Result = ReplyResult(gbk::toUtf8(reply));
}

void GetServerIPByAlias(std::string_view registryHost, std::string_view alias, std::string_view password,
                        std::string& result, const TRegistryOptions& options)
{
    TfrmRegisterServer exchange;
    exchange.Mode = "Get";
    exchange.Alias = alias;
    exchange.Password = password;
    exchange.Options = options;
    exchange.Run(registryHost);
    result = exchange.Result;
}
