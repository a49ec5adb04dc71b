// Registration with the server-name registry over a blocking socket with a
// time limit.
#include "uRegisterClient.h"
#include "platform/core/Gbk.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

std::string ResolveHostIP(const std::string& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (hostName.empty() || getaddrinfo(hostName.c_str(), nullptr, &hints, &res) != 0 || !res)
        return {};
    const auto* a = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&a->sin_addr.s_addr);
    std::string ip = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                     std::to_string(b[3]);
    freeaddrinfo(res);
    return ip;
}

std::string RegReplyText(const std::string& reply)
{
    if (reply == "{@OK}")
        return "连接成功";
    if (reply == "{@ERROR}")
        return "连接错误";
    if (reply == "{@REPEAT}")
        return "服务器别名重复";
    return "服务器地址不正确";
}

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc;
    do
        rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

} // namespace

void RegisterServerAlias(const std::string& registryHost, const std::string& alias, const std::string& password,
                         std::string& result, int port, int timeoutMs)
{
    result.clear();
    const std::string ip = ResolveHostIP(registryHost);
    if (ip.empty())
        return;
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0)
        return;
    ::fcntl(s.get(), F_SETFL, ::fcntl(s.get(), F_GETFL) | O_NONBLOCK);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1)
        return;
    if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS || !waitFor(s.get(), POLLOUT, timeoutMs))
            return;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return;
    }
    const std::string command = gbk::fromUtf8("{#Connect}{#N}" + alias + "{##N}{#P}" + password + "{##P}");
    std::size_t sent = 0;
    while (sent < command.size()) {
        if (!waitFor(s.get(), POLLOUT, timeoutMs))
            return;
        const ssize_t n = ::send(s.get(), command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    // One read: whatever has arrived is the reply.
    if (!waitFor(s.get(), POLLIN, timeoutMs))
        return;
    char buf[4096];
    const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0)
        return;
    result = RegReplyText(gbk::toUtf8(std::string(buf, static_cast<std::size_t>(n))));
}
