// The test support itself: what a fixture hands a test, a second
// workstation, the loopback host, and set-up failures reported with their
// reason.
#include "testing/ChildRun.h"
#include "testing/ClientFixture.h"

#include "database/TemplateBuilder.h"
#include "uServerApp.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace karst::testing;

namespace {

using FixtureTest = ClientTest<>;

TEST_F(FixtureTest, FreshDemoSetLoggedInAsAdministrator)
{
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(DmClient, dm.get());
    EXPECT_EQ(CurrentDBName, dbName);
    EXPECT_EQ(OperatorID, "00000");
    EXPECT_EQ(OperatorName, "系统管理员");
    EXPECT_TRUE(OperatorIsManager);
    EXPECT_EQ(LoginDateText, std::to_string(karst::database::DemoYear) + "-03-05");
    // The demo company's data, and calls through the client reach the set.
    EXPECT_GT(Scalar("select count(*) from d_LoginUser").toInt(), 1);
    EXPECT_EQ(DmExecuteSQL("update d_Area set Py = 'x' where Id = '00001'"), 1);
    EXPECT_EQ(Scalar("select Py from d_Area where Id = '00001'").toString(), "x");
    EXPECT_EQ(Exec("update d_Area set Py = 'y' where Id = '00001'"), 1);
    EXPECT_EQ(Query("select Py from d_Area where Id = '00001'").rows.at(0).at(0).toString(), "y");
}

TEST_F(FixtureTest, EachTestHasItsOwnAccountSet)
{
    static std::string first;
    // Whichever of the two runs first leaves a mark the other must not see.
    EXPECT_EQ(Scalar("select count(*) from d_SystemData where SName = 'FixtureMark'").toInt(), 0);
    Exec("insert into d_SystemData (SName, SValue) values ('FixtureMark', '1')");
    EXPECT_NE(dbName, first);
    first = dbName;
}

TEST_F(FixtureTest, EachTestHasItsOwnAccountSetToo)
{
    EXPECT_EQ(Scalar("select count(*) from d_SystemData where SName = 'FixtureMark'").toInt(), 0);
    Exec("insert into d_SystemData (SName, SValue) values ('FixtureMark', '1')");
}

TEST_F(FixtureTest, LoginAsAnotherOperatorAndMoveTheDate)
{
    LoginAs("00001");
    EXPECT_EQ(OperatorID, "00001");
    EXPECT_EQ(OperatorName, "张伟");
    SetLoginDate(2004, 3, 15);
    EXPECT_EQ(LoginDate, EncodeDate(2004, 3, 15));
    EXPECT_EQ(LoginDateText, "2004-03-15");
}

TEST_F(FixtureTest, RefusedLoginFailsWithTheReason)
{
    Exec("update d_LoginUser set Password = 'not a hash' where eid = '00001'");
    try {
        LoginAs("00001", "wrong");
        ADD_FAILURE() << "the login went through";
    } catch (const SetupError& e) {
        EXPECT_NE(std::string(e.what()).find("login of operator 00001 was refused"), std::string::npos) << e.what();
    }
    // The session is still the administrator's.
    EXPECT_EQ(OperatorID, "00000");
    try {
        LoginAs("99999");
        ADD_FAILURE() << "an unknown operator logged in";
    } catch (const SetupError& e) {
        EXPECT_NE(std::string(e.what()).find("99999"), std::string::npos) << e.what();
    }
}

TEST_F(FixtureTest, SecondWorkstationActsAsItsOperator)
{
    auto other = OpenWorkstation("00002");
    EXPECT_NE(&other->Dm(), dm.get());
    {
        auto use = other->Activate();
        EXPECT_EQ(DmClient, &other->Dm());
        EXPECT_EQ(OperatorID, "00002");
        EXPECT_EQ(OperatorName, "李娜");
        // (an area: 业务组 keeps them)
        EXPECT_EQ(DmExecuteSQL("insert into d_Area (Id, ParId, SonNum, PersonCode, FullName)"
                               " values ('FromSecond', '00000', 0, 'FS', '2')"),
                  1);
    }
    EXPECT_EQ(DmClient, dm.get());
    EXPECT_EQ(OperatorID, "00000");
    EXPECT_EQ(Scalar("select FullName from d_Area where Id = 'FromSecond'").toString(), "2");
    EXPECT_EQ(SharedServer::Get().monitor.ConnectionCount(), 2);
}

class EmptySetTest : public ClientTest<> {
protected:
    EmptySetTest() { kind = AccountSetKind::Empty; }
};

TEST_F(EmptySetTest, EmptyTemplateHasNoDemoGoods)
{
    EXPECT_EQ(Scalar("select count(*) from d_Goods").toInt(), 0);
    EXPECT_EQ(OperatorID, "00000");
}

class LoopbackTest : public ClientTest<> {
protected:
    LoopbackTest() { transport = Transport::Loopback; }
};

TEST_F(LoopbackTest, DataModuleCrossesSockets)
{
    EXPECT_GT(LoopbackHost::Get().Port(), 0);
    EXPECT_TRUE(AccountSetExists(LoopbackHost::Get().Context(), dbName));
    EXPECT_FALSE(AccountSetExists(SharedServer::Get().context, dbName));
    EXPECT_EQ(DmExecuteSQL("update d_Area set Py = 'net' where Id = '00001'"), 1);
    EXPECT_EQ(Scalar("select Py from d_Area where Id = '00001'").toString(), "net");
    EXPECT_EQ(LoopbackHost::Get().Server().ConnectionCount(), 1);
}

// Whether something listens on the loopback port.
bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return connected;
}

// The program run by the test below in a child process (this program
// started again with KARST_FIXTURE_CHILD set): its workstation on the
// loopback host is still connected when its last test ends.
TEST(LoopbackHostEnd, ChildProgram)
{
    if (!std::getenv("KARST_FIXTURE_CHILD"))
        GTEST_SKIP() << "runs only as the child process of the test below";
    const std::string db = NewAccountSet(LoopbackHost::Get().Context());
    static Workstation* left = new Workstation(db, "00000", Transport::Loopback);   // never closed
    (void)left;
    EXPECT_EQ(LoopbackHost::Get().Server().ConnectionCount(), 1);
    // Run once main() has returned, before the static objects made so far
    // are destroyed: the host must be gone by then.
    static const int port = LoopbackHost::Get().Port();
    std::atexit([] {
        if (acceptsConnections(port))
            _exit(5);
    });
}

// A test program whose workstation is still connected at its end ends at
// once and cleanly: the host's connections are ended while main() runs, not
// served on while the program's static objects are destroyed.
TEST(LoopbackHostEnd, AProgramEndsCleanlyWithAWorkstationStillConnected)
{
    karst::testing::ChildRun run("LoopbackHostEnd.ChildProgram", "KARST_FIXTURE_CHILD=1");
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, run.self.c_str(), nullptr, nullptr, run.argv, run.envp.data()), 0);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the program did not end within 60 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "(5: the host still took connections after main() had returned)";
}

TEST(FixtureFailures, UnknownAccountSetIsReported)
{
    try {
        ConnectDataModule("no_such_set", Transport::InProcess);
        ADD_FAILURE() << "connected to a missing account set";
    } catch (const SetupError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_set"), std::string::npos) << e.what();
    }
}

// Asks twice for a server that cannot be made (no temporary folder) and
// exits with 3 when both asks raise the same reason, printed.
[[noreturn]] void AskForServerWithoutTemporaryFolder()
{
    setenv("TMPDIR", "/nonexistent/karst-no-such-folder", 1);
    std::string reasons[2];
    for (auto& reason : reasons) {
        try {
            SharedServer::Get();
        } catch (const SetupError& e) {
            reason = e.what();
        }
    }
    std::fprintf(stderr, "[%s]", reasons[0].c_str());
    std::exit(!reasons[0].empty() && reasons[0] == reasons[1] ? 3 : 4);
}

// A server that cannot be made fails the test that asks for it with the
// reason, and every later one at once with the same reason. Run in a fresh
// process, before that program made its server.
TEST(FixtureFailuresDeathTest, ServerThatCannotBeMadeGivesTheReasonEveryTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AskForServerWithoutTemporaryFolder(), ::testing::ExitedWithCode(3),
                "the test server cannot be made: .*temp");
}

} // namespace
