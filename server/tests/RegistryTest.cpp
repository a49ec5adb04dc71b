// Registering the server's alias with a fake registry on loopback.
#include "platform/core/Gbk.h"
#include "uRegisterClient.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Accepts one connection, records what it was sent, answers `reply`.
class FakeRegistry {
public:
    explicit FakeRegistry(std::string reply) : reply_(std::move(reply))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[512];
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n > 0)
                received_.assign(buf, static_cast<std::size_t>(n));
            if (!reply_.empty())
                ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(c);
        });
    }
    ~FakeRegistry()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    std::string received() { thread_.join(); thread_ = std::thread([] {}); return received_; }

private:
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

} // namespace

TEST(Registry, RegisterSendsTheCommandInGbk)
{
    FakeRegistry reg("{@OK}");
    std::string result;
    RegisterServerAlias("127.0.0.1", "云杉公司总部", "pw", result, reg.port(), 3000);
    EXPECT_EQ(result, "连接成功");
    EXPECT_EQ(reg.received(), gbk::fromUtf8("{#Connect}{#N}云杉公司总部{##N}{#P}pw{##P}"));
}

TEST(Registry, SilentCloseIsAnUnknownReplyAndNoRegistryGivesNothing)
{
    int port = 0;
    {
        FakeRegistry gone("");
        port = gone.port();
        std::string r;
        RegisterServerAlias("127.0.0.1", "x", "y", r, port, 3000);   // closes without a reply
        EXPECT_EQ(r, "服务器地址不正确");
    }
    std::string result = "stale";
    RegisterServerAlias("127.0.0.1", "x", "y", result, port, 1000);   // nobody listens
    EXPECT_EQ(result, "");
}
