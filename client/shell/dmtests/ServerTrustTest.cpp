// The workstation's trust in servers over real TLS connections: asked once
// on first contact, pinned in CONFIG.INI, refused with the address named
// when the certificate changes, asked again once the pin is removed.
#include "KarstOther.h"
#include "ServerHost.h"
#include "SocketConnection.h"
#include "testing/TestServer.h"
#include "uServerTrust.h"
#include <gtest/gtest.h>

namespace server_trust {

using namespace karst::remote;

class PingObject : public TServerObject {
public:
    PingObject() { RegisterMethod(1, "Ping", [](std::vector<Variant>&) { return Variant(1); }); }
};

TEST(ServerTrust, FirstContactAsksOncePinsAndAChangedCertificateIsRefused)
{
    karst::testing::SharedServer::Get();   // the client's CONFIG.INI lives in a temporary home
    int port = 0;
    std::vector<std::string> questions;
    bool answer = true;
    const auto connect = [&](const TTlsIdentity& id) -> std::string {
        TServerHost host([](const TConnectionInfo&) { return std::make_unique<PingObject>(); });
        host.SetAddress("127.0.0.1");
        host.SetPort(port);
        host.SetTlsIdentity(id);
        host.OnLog = [](const std::string&) {};
        host.Start();
        port = host.Port();
        TSocketConnection c;
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        karst::shell::UsePinnedServers(c, [&](const std::string& q) {
            questions.push_back(q);
            return answer;
        });
        std::string refused;
        try {
            c.Open();
            EXPECT_EQ(c.AppServer().Call(1), Variant(1));
        } catch (const EServerTrustError& e) {
            refused = e.what();
            EXPECT_FALSE(c.Connected());
        }
        host.Stop();
        return refused;
    };
    const TTlsIdentity first = MakeSelfSignedIdentity("first");
    const TTlsIdentity second = MakeSelfSignedIdentity("second");
    const std::string firstPrint = CertificateFingerprint(first.CertificatePem);
    const std::string secondPrint = CertificateFingerprint(second.CertificatePem);

    // Declined: nothing is pinned and the connection does not go on.
    answer = false;
    std::string refused = connect(first);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(refused, karst::shell::NotTrustedText(where));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(karst::shell::PinnedServerFingerprint(where), "");

    // Trusted once: asked with the address and the fingerprint, then pinned;
    // the next connection is not asked.
    answer = true;
    questions.clear();
    EXPECT_EQ(connect(first), "");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], karst::shell::FirstContactText(where, firstPrint));
    EXPECT_EQ(questions[0].rfind("首次连接服务器 " + where, 0), 0u);
    EXPECT_NE(questions[0].find(firstPrint.substr(0, 47)), std::string::npos);
    EXPECT_NE(questions[0].find("是否信任"), std::string::npos);
    EXPECT_EQ(karst::shell::PinnedServerFingerprint(where), firstPrint);
    EXPECT_EQ(connect(first), "");
    EXPECT_EQ(questions.size(), 1u);

    // Another certificate at the same address: refused without a question,
    // the address named, until the pin is removed.
    refused = connect(second);
    EXPECT_EQ(refused, karst::shell::ChangedFingerprintText(where, firstPrint, secondPrint));
    EXPECT_NE(refused.find("服务器 " + where), std::string::npos);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(karst::shell::PinnedServerFingerprint(where), firstPrint);
    WriteConfigIni("SERVERCERT", where, "");
    EXPECT_EQ(connect(second), "");
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(karst::shell::PinnedServerFingerprint(where), secondPrint);
}

} // namespace server_trust
