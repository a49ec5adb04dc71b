// Many workstations saving into one account set at once: the saves queue in
// the server and are committed in groups. Checked over real sockets on
// loopback: no call fails with a lock error while others post and log in,
// every acknowledged bill is complete, every refused one left nothing; a
// save that cannot get its turn in time is told the account set is busy;
// and a server killed in the middle of the load loses no acknowledged bill
// and leaves no partial one.
#include "SocketConnection.h"
#include "database/procedures/LoginProcedures.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "testing/ChildRun.h"
#include "testing/TestServer.h"
#include "testing/WireLogin.h"
#include "uLoginThrottle.h"
#include "uServerApp.h"
#include "uWriteQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

constexpr int kWqLines = 10;

void WqRegisterProbes(ProcedureRegistry& r);

// A posting that moves the staged lines into the posted ones and marks the
// header posted; a line with a negative quantity refuses the bill (-40)
// after the lines were written, so a refusal has something to undo.
// The threads the postings ran on (for the test of saves run back to back).
std::mutex wqPostingThreadsMutex;
std::set<std::thread::id> wqPostingThreads;

void WqRegister(ProcedureRegistry& r)
{
    RegisterServerProcedures(r);
    karst::database::RegisterLoginProcedures(r);
    WqRegisterProbes(r);
    r.add(karst::testing::CreateBillPosting([](ProcCall& c) {
        {
            std::lock_guard lock(wqPostingThreadsMutex);
            wqPostingThreads.insert(std::this_thread::get_id());
        }
        Session& s = c.session();
        const Variant id = c["@nBilID"];
        s.exec("insert into d_BilDetail (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount)"
               " select Bilid, BilType, Date, Gid, Sid, Num, Price, Amount from d_BakDly where Bilid = ?",
               {id});
        const Variant bad = s.scalar("select Gid from d_BakDly where Bilid = ? and Num < 0", {id});
        if (!bad.isEmptyOrNull()) {
            c.set("@szGIDo", bad);
            return -40;
        }
        s.exec("update d_Bilndx set Draft = 2 where BilId = ?", {id});
        return 0;
    }));
}

// Procedures that are not marked as readers: one only reads, one reads and
// then writes (and swallows any error of its write, as careless code does).
std::atomic<int> wqWriterRuns{0};

void WqRegisterProbes(ProcedureRegistry& r)
{
    ProcedureDef count;
    count.name = "wq_Count";
    count.body = [](ProcCall& c) {
        return static_cast<int>(c.session().scalar("select count(*) from d_Bilndx").toInt());
    };
    r.add(count);
    ProcedureDef write;
    write.name = "wq_Write";
    write.body = [](ProcCall& c) {
        ++wqWriterRuns;
        const int before = static_cast<int>(c.session().scalar("select count(*) from d_Bilndx").toInt());
        try {
            c.session().exec("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'W', 3)");
        } catch (...) {
        }
        return before;
    };
    r.add(write);
}

struct WqOutcome {
    std::mutex m;
    std::set<std::string> acknowledged;   // numbers of posted bills
    std::set<std::string> refused;        // numbers of refused bills (nothing may be left)
    std::vector<std::string> errors;      // texts of calls that failed
    std::atomic<long> logins{0};
};

TDispatch WqLogIn(TSocketConnection& c, int port, int index)
{
    return karst::testing::WireWorkstation(c, port, "WS-" + std::to_string(index), "10.0.0." + std::to_string(index + 1), "Load", 20,
                           std::chrono::milliseconds(50));
}

// One workstation: logs in, posts bills until `until` (every fifth one is
// refused by its posting), and every few bills logs in again on a new
// connection. Each makes two bills at least, with a login between them,
// however slow the machine. With stopOnError it ends at the first failed
// call (the server is gone).
void WqWorkstation(int port, int index, std::chrono::steady_clock::time_point until, WqOutcome& o,
                   bool stopOnError)
{
    std::unique_ptr<TSocketConnection> c;
    TDispatch d;
    for (long n = 0; n < 2 || std::chrono::steady_clock::now() < until; ++n) {
        const bool refuse = n % 5 == 4;
        const std::string number = (refuse ? "F-" : "K-") + std::to_string(index) + "-" + std::to_string(n);
        try {
            // Every workstation logs in again early (and then every seventh
            // bill), so logins run alongside the saves even on a slow machine.
            if (!c || n == 1 || n % 7 == 0) {
                c = std::make_unique<TSocketConnection>();
                d = WqLogIn(*c, port, index);
                ++o.logins;
            }
            const std::string head =
                "insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Draft) values (12, '2026-12-14', '" + number +
                "', '0000100001', '00001', 3)";
            std::string lines;
            for (int i = 0; i < kWqLines; ++i)
                lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (#Bilid#, 12, "
                         "'2026-12-14', 'G" + std::to_string(i) + "', '00001', " + (refuse && i == 9 ? "-1" : "2") +
                         ", 3.5, 7) ";
            Variant out;
            const int rc = d.Call(DISPID_SaveBil, {head, lines, "S", 0, ByRef(out)}).toInt();
            std::lock_guard l(o.m);
            if (rc == 0 && !refuse)
                o.acknowledged.insert(number);
            else if (rc == -40 && refuse)
                o.refused.insert(number);
            else
                o.errors.push_back(number + ": answer " + std::to_string(rc));
        } catch (const std::exception& e) {
            {
                std::lock_guard l(o.m);
                o.errors.push_back(number + ": " + e.what());
                o.refused.insert(number);   // not acknowledged: it must be all there or not at all
            }
            if (stopOnError)
                return;
            c.reset();
        }
    }
}

// What the file holds: every acknowledged bill posted with all its lines,
// no refused one, and no bill of the load half there.
void WqCheckFile(const fs::path& home, const WqOutcome& o, bool everyBillAcknowledged)
{
    SessionOptions opts;
    Session check(home, opts);
    check.ChangeDB("Load");
    for (const std::string& number : o.acknowledged) {
        const ResultSet h = check.query("select BilId, Draft from d_Bilndx where Number = ?", {Variant(number)});
        ASSERT_EQ(h.rows.size(), 1u) << number;
        EXPECT_EQ(h.rows[0][1].toInt(), 2) << number;
        EXPECT_EQ(check.scalar("select count(*) from d_BilDetail where Bilid = ?", {h.rows[0][0]}).toInt(), kWqLines)
            << number;
    }
    for (const std::string& number : o.refused) {
        if (!everyBillAcknowledged && number.rfind("K-", 0) == 0) {
            // A call cut off by the crash may or may not have been committed,
            // but never in part.
            const ResultSet h = check.query("select BilId, Draft from d_Bilndx where Number = ?", {Variant(number)});
            if (h.rows.empty())
                continue;
            EXPECT_EQ(h.rows[0][1].toInt(), 2) << number;
            EXPECT_EQ(check.scalar("select count(*) from d_BilDetail where Bilid = ?", {h.rows[0][0]}).toInt(), kWqLines)
                << number;
            continue;
        }
        EXPECT_EQ(check.scalar("select count(*) from d_Bilndx where Number = ?", {Variant(number)}).toInt(), 0) << number;
    }
    // Nothing of the load is left half-done: no staged lines, no header
    // without its lines, no lines without a header.
    EXPECT_EQ(check.scalar("select count(*) from d_BakDly").toInt(), 0);
    EXPECT_EQ(check.scalar("select count(*) from d_Bilndx where Number like 'K-%' and Draft <> 2").toInt(), 0);
    EXPECT_EQ(check.scalar("select count(*) from d_Bilndx h where (Number like 'K-%' or Number like 'F-%') and "
                           "(select count(*) from d_BilDetail d where d.Bilid = h.BilId) <> ?",
                           {Variant(kWqLines)})
                  .toInt(),
              0);
    EXPECT_EQ(check.scalar("select count(*) from d_BilDetail d where not exists "
                           "(select 1 from d_Bilndx h where h.BilId = d.Bilid)")
                  .toInt(),
              0);
    if (everyBillAcknowledged) {
        EXPECT_EQ(check.scalar("select count(*) from d_Bilndx where Number like 'K-%' or Number like 'F-%'").toInt(),
                  static_cast<long long>(o.acknowledged.size()));
    }
}

struct WqServer {
    karst::testing::TempHome home{"karst-wq"};
    ProcedureRegistry registry;
    std::unique_ptr<THubrexServer> server;

    WqServer()
    {
        WqRegister(registry);
        server = std::make_unique<THubrexServer>(home.path(), nullptr, nullptr);
        server->Prepare();
        server->Context().registry = &registry;
    }
    // A session on the account set with the options every server session
    // has (the saves that join its group run on it).
    std::unique_ptr<Session> ServerLikeSession()
    {
        SessionOptions o;
        o.registry = &registry;
        auto session = std::make_unique<Session>(home.path(), o);
        session->ChangeDB("Load");
        return session;
    }
    // Two tables with a deferred foreign key: a row of t_child naming no
    // parent makes the commit of its transaction fail.
    void AddDeferredReference()
    {
        auto setup = ServerLikeSession();
        setup->exec("create table t_parent (id integer primary key)");
        setup->exec("create table t_child (p integer references t_parent (id) deferrable initially deferred)");
    }
    void CreateLoadSet()
    {
        TKarstServer admin(server->Context());
        admin.ConnectDB("WQ", "127.0.0.1");
        ASSERT_EQ(admin.CreateZT("Load", "0"), 0);
    }
};

} // namespace

// Twenty workstations post and log in for a few seconds. `groupLimit`
// (0: the server's own) below twenty fills groups while saves still wait in
// line: each full group is committed and the line goes on into the next.
void WqTwentyWorkstations(int groupLimit)
{
    WqServer s;
    s.CreateLoadSet();
    s.server->Start("127.0.0.1", 0);
    const int port = s.server->Port();
    const fs::path file = s.home.path() / "data" / "Load.db";
    SetWriteGroupLimit(file, groupLimit);
    const WriteQueueFigures before = WriteQueueFiguresOf(file);

    WqOutcome o;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i)
        threads.emplace_back(WqWorkstation, port, i, until, std::ref(o), false);
    for (auto& t : threads)
        t.join();
    s.server->Stop();

    EXPECT_TRUE(o.errors.empty()) << o.errors.size() << " calls failed, the first: " << o.errors.front();
    EXPECT_GT(o.acknowledged.size(), 20u);
    EXPECT_GT(o.logins.load(), 20);
    WqCheckFile(s.home.path(), o, true);
    // Saves that came together were committed together, no more of them
    // to a commit than the limit. Whether any came together here depends on
    // the machine's pace (on a loaded one each save may find the line
    // empty); that saves in line share a commit is held by the tests below
    // that line them up.
    const WriteQueueFigures after = WriteQueueFiguresOf(file);
    const auto saves = after.saves - before.saves;
    const auto commits = after.commits - before.commits;
    EXPECT_EQ(saves, o.acknowledged.size() + o.refused.size());
    EXPECT_LE(commits, saves);
    EXPECT_GE(commits * static_cast<std::uint64_t>(groupLimit > 0 ? groupLimit : WriteGroupLimit), saves);
    EXPECT_EQ(after.waiting, 0u);
    ::testing::Test::RecordProperty("saves", std::to_string(saves));
    ::testing::Test::RecordProperty("commits", std::to_string(commits));
    ::testing::Test::RecordProperty("logins", std::to_string(o.logins.load()));
}

TEST(WriteQueue, TwentyWorkstationsPostAndLogInWithoutLockErrors)
{
    WqTwentyWorkstations(0);
}

TEST(WriteQueue, TwentyWorkstationsFillGroupsOfThreeAndEverySaveIsAnswered)
{
    WqTwentyWorkstations(3);
}

// A save that does not get its turn within the call time limit is told the
// account set is busy, and has written nothing; the one holding the turn
// is not disturbed.
TEST(WriteQueue, ASaveThatWaitsPastTheTimeLimitIsToldTheAccountSetIsBusy)
{
    WqServer s;
    s.CreateLoadSet();
    s.server->Context().callTimeLimitMs = 300;

    TKarstServer ws(s.server->Context());
    ws.ConnectDB("WS", "127.0.0.1");
    ws.ChangeDB("Load");
    karst::testing::LogInServerObject(ws);
    const std::string head = "insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'LATE', 3)";
    const std::string lines = "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values "
                              "(#Bilid#, 12, '2026-12-14', 'G', '00001', 1, 1, 1)";

    // Another save holds the turn.
    auto holder = s.ServerLikeSession();
    auto turn = std::make_unique<TWriteTurn>(holder, 0);
    holder->exec("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'HOLD', 3)");

    const auto start = std::chrono::steady_clock::now();
    try {
        Variant out;
        ws.SaveBil(head, lines, "D", 0, out);
        ADD_FAILURE() << "the save went through while another held the turn";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), WriteQueueBusyText("Load", 300));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(5));

    // Any other write of a workstation queues the same way and gets the
    // same answer, never the database's lock text after its long wait.
    {
        // (from a thread of its own, as a workstation's call comes)
        std::string answer;
        const auto t0 = std::chrono::steady_clock::now();
        std::thread([&] {
            std::vector<Variant> args{Variant("update d_Bilndx set Number = 'X' where Number = 'none'")};
            try {
                ws.Invoke(DISPID_ExecuteSQL, args);
                answer = "went through";
            } catch (const std::exception& e) {
                answer = e.what();
            }
        }).join();
        EXPECT_EQ(answer, WriteQueueBusyText("Load", 300));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    }
    // A procedure not marked as a reader that only reads does not wait
    // either; one that writes queues like any write.
    {
        Session& own = *ws.DbSession();
        int counted = -1;
        std::string writeAnswer;
        const auto t0 = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration readTook{};
        std::thread([&] {
            own.setCallTimeLimit(300);
            counted = own.callProcedure("wq_Count").returnValue;
            readTook = std::chrono::steady_clock::now() - t0;
            try {
                own.callProcedure("wq_Write");
                writeAnswer = "went through";
            } catch (const std::exception& e) {
                writeAnswer = e.what();
            }
            own.setCallTimeLimit(0);
        }).join();
        EXPECT_EQ(counted, 0);
        EXPECT_LT(readTook, std::chrono::milliseconds(250));
        EXPECT_EQ(writeAnswer.rfind("账套“Load”正忙", 0), 0u) << writeAnswer;
        EXPECT_FALSE(own.inTransaction());
    }
    // Readers do not wait: they see the last committed state at once.
    {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(ws.DbSession()->scalar("select count(*) from d_Bilndx where Number = 'HOLD'").toInt(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    }

    turn->commit();
    turn.reset();
    EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_Bilndx where Number = 'HOLD'").toInt(), 1);
    EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_Bilndx where Number = 'LATE'").toInt(), 0);
    // Once the turn is free the same save goes through.
    Variant out;
    EXPECT_EQ(ws.SaveBil(head, lines, "D", 0, out), 1);
    // Without a queue ahead the writing procedure runs once: its first
    // write takes the turn and makes its reads part of a write transaction.
    wqWriterRuns = 0;
    EXPECT_EQ(ws.DbSession()->callProcedure("wq_Write").returnValue, 2);
    EXPECT_EQ(wqWriterRuns.load(), 1);
    // When another writer commits between its reads and its write, it runs
    // again as a writer, and its write still lands once.
    {
        ProcedureDef racing;
        racing.name = "wq_Racing";
        racing.body = [&s](ProcCall& c) {
            ++wqWriterRuns;
            c.session().scalar("select count(*) from d_Bilndx");
            if (wqWriterRuns == 1)   // someone else commits now
                karst::testing::ExecOn(s.server->Context(), "Load",
                                       "insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'OTHER', 3)");
            c.session().exec("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'RACE', 3)");
            return 0;
        };
        s.registry.add(racing);
        wqWriterRuns = 0;
        EXPECT_EQ(ws.DbSession()->callProcedure("wq_Racing").returnValue, 0);
        EXPECT_EQ(wqWriterRuns.load(), 2);
        EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_Bilndx where Number in ('RACE', 'OTHER')").toInt(), 2);
    }
    EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_Bilndx where Number = 'W'").toInt(), 1);
}

// Waits (at most 10 s) until `n` writers stand in line for the file's
// turn; returns how many do.
std::size_t WqWaitInLine(const fs::path& file, std::size_t n)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WriteQueueFiguresOf(file).waiting < n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return WriteQueueFiguresOf(file).waiting;
}

// Saves that queue while one holds the turn join its group: each runs in
// a savepoint of its own, the refused one is undone alone and answered
// with its own code, and the group is committed once for all of them -
// or, with a group limit (`groupLimit`, 0: the server's own), in as many
// groups as `commits`, each committed once it is full.
void WqQueuedSavesJoinTheGroup(int groupLimit, std::uint64_t commits)
{
    WqServer s;
    s.CreateLoadSet();
    const fs::path file = s.home.path() / "data" / "Load.db";
    SetWriteGroupLimit(file, groupLimit);

    auto holder = s.ServerLikeSession();
    const WriteQueueFigures before = WriteQueueFiguresOf(file);
    auto turn = std::make_unique<TWriteTurn>(holder, 0);
    holder->exec("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'FIRST', 3)");

    struct Bill {
        std::string number;
        bool refuse;
        int answer = 99;
    };
    std::vector<Bill> bills{{"G-1", false}, {"B-1", true}, {"G-2", false}, {"G-3", false}};
    std::vector<std::unique_ptr<TKarstServer>> stations;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        stations.push_back(std::make_unique<TKarstServer>(s.server->Context()));
        stations.back()->ConnectDB("WS" + std::to_string(i), "127.0.0.1");
        stations.back()->ChangeDB("Load");
        karst::testing::LogInServerObject(*stations.back());
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        threads.emplace_back([&, i] {
            Bill& b = bills[i];
            std::string lines;
            for (int k = 0; k < kWqLines; ++k)
                lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (#Bilid#, 12, "
                         "'2026-12-14', 'G" + std::to_string(k) + "', '00001', " + (b.refuse && k == 3 ? "-1" : "2") +
                         ", 3.5, 7) ";
            Variant out;
            b.answer = stations[i]->SaveBil("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', '" +
                                                b.number + "', 3)",
                                            lines, "S", 0, out);
        });
        // each in line before the next comes
        ASSERT_EQ(WqWaitInLine(file, i + 1), i + 1);
    }
    turn->commit();   // the holder's save is answered only once the group is committed
    turn.reset();
    for (auto& t : threads)
        t.join();

    const WriteQueueFigures after = WriteQueueFiguresOf(file);
    EXPECT_EQ(after.saves - before.saves, 5u);
    EXPECT_EQ(after.commits - before.commits, commits);
    const auto& ctx = s.server->Context();
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_Bilndx where Number = 'FIRST'").toInt(), 1);
    for (const Bill& b : bills) {
        SCOPED_TRACE(b.number);
        if (b.refuse) {
            EXPECT_EQ(b.answer, -40);
            EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_Bilndx where Number = ?", {Variant(b.number)}).toInt(), 0);
        } else {
            EXPECT_EQ(b.answer, 0);
            const ResultSet h = karst::testing::QueryOn(ctx, "Load", "select BilId, Draft from d_Bilndx where Number = ?", {Variant(b.number)});
            ASSERT_EQ(h.rows.size(), 1u);
            EXPECT_EQ(h.rows[0][1].toInt(), 2);
            EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BilDetail where Bilid = ?", {h.rows[0][0]}).toInt(), kWqLines);
        }
    }
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BakDly").toInt(), 0);
}

TEST(WriteQueue, SavesThatQueueTogetherCommitOnceAndARefusedOneIsUndoneAlone)
{
    WqQueuedSavesJoinTheGroup(0, 1);
}

// The holder and the first in line fill a group of two, which is committed
// while three still wait; they fill the next two (two, then one).
TEST(WriteQueue, SavesInLineBeyondAFullGroupGoIntoTheNextGroups)
{
    WqQueuedSavesJoinTheGroup(2, 3);
}

// The saves waiting in line run one after another on the thread that gets
// the turn, each still answered on its own: a save that fails part-way
// (its lines are not valid SQL) gets its own error and leaves nothing, the
// ones before and after it are kept, and one commit holds them all.
TEST(WriteQueue, SavesInLineRunBackToBackAndAFailingOneAnswersAlone)
{
    WqServer s;
    s.CreateLoadSet();
    const fs::path file = s.home.path() / "data" / "Load.db";

    auto holder = s.ServerLikeSession();
    const WriteQueueFigures before = WriteQueueFiguresOf(file);
    auto turn = std::make_unique<TWriteTurn>(holder, 0);

    struct Bill {
        std::string number;
        bool broken;
        int answer = 99;
        std::string error;
    };
    std::vector<Bill> bills{{"L-1", false, 99, {}}, {"L-2", false, 99, {}}, {"L-BAD", true, 99, {}}, {"L-3", false, 99, {}}};
    std::vector<std::unique_ptr<TKarstServer>> stations;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        stations.push_back(std::make_unique<TKarstServer>(s.server->Context()));
        stations.back()->ConnectDB("WS" + std::to_string(i), "127.0.0.1");
        stations.back()->ChangeDB("Load");
        karst::testing::LogInServerObject(*stations.back());
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        threads.emplace_back([&, i] {
            Bill& b = bills[i];
            std::string lines;
            for (int k = 0; k < kWqLines; ++k)
                lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (#Bilid#, 12, "
                         "'2026-12-14', 'G" + std::to_string(k) + "', '00001', 2, 3.5, 7) ";
            if (b.broken)
                lines += "insert into d_BakDly (Bilid, Nowhere) values (#Bilid#, 1)";
            Variant out;
            try {
                b.answer = stations[i]->SaveBil("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', '" +
                                                    b.number + "', 3)",
                                                lines, "S", 0, out);
            } catch (const std::exception& e) {
                b.error = e.what();
            }
        });
        ASSERT_EQ(WqWaitInLine(file, i + 1), i + 1);
    }
    wqPostingThreads.clear();
    turn->commit();
    turn.reset();
    for (auto& t : threads)
        t.join();

    const WriteQueueFigures after = WriteQueueFiguresOf(file);
    EXPECT_EQ(after.saves - before.saves, 5u);
    EXPECT_EQ(after.commits - before.commits, 1u);
    // The three postings ran on one thread, one after another.
    {
        std::lock_guard lock(wqPostingThreadsMutex);
        EXPECT_EQ(wqPostingThreads.size(), 1u);
    }
    const auto& ctx = s.server->Context();
    for (const Bill& b : bills) {
        SCOPED_TRACE(b.number);
        const ResultSet h = karst::testing::QueryOn(ctx, "Load", "select BilId, Draft from d_Bilndx where Number = ?", {Variant(b.number)});
        if (b.broken) {
            EXPECT_EQ(b.answer, 99);
            EXPECT_EQ(b.error.rfind("单据处理时发生错误", 0), 0u) << b.error;
            EXPECT_NE(b.error.find("Nowhere"), std::string::npos) << b.error;
            EXPECT_TRUE(h.rows.empty());
        } else {
            EXPECT_EQ(b.answer, 0) << b.error;
            ASSERT_EQ(h.rows.size(), 1u);
            EXPECT_EQ(h.rows[0][1].toInt(), 2);
            EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BilDetail where Bilid = ?", {h.rows[0][0]}).toInt(), kWqLines);
        }
    }
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BakDly").toInt(), 0);
}

// A group whose commit fails (here a deferred foreign key broken by the
// first save) loses every save it held: each is told that its batch was
// undone and to save again, none leaves a row behind, and the next save
// goes through on its own.
TEST(WriteQueue, EverySaveOfAGroupWhoseCommitFailsIsToldItWasNotKept)
{
    WqServer s;
    s.CreateLoadSet();
    const fs::path file = s.home.path() / "data" / "Load.db";
    s.AddDeferredReference();
    auto holder = s.ServerLikeSession();
    auto turn = std::make_unique<TWriteTurn>(holder, 0);
    holder->exec("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'FIRST', 3)");
    holder->exec("insert into t_child (p) values (5)");

    std::vector<std::unique_ptr<TKarstServer>> stations;
    std::vector<std::string> errors(3);
    std::vector<int> answers(3, 99);
    for (std::size_t i = 0; i < errors.size(); ++i) {
        stations.push_back(std::make_unique<TKarstServer>(s.server->Context()));
        stations.back()->ConnectDB("WS" + std::to_string(i), "127.0.0.1");
        stations.back()->ChangeDB("Load");
        karst::testing::LogInServerObject(*stations.back());
    }
    auto save = [&](std::size_t i, const std::string& number) {
        Variant out;
        try {
            answers[i] = stations[i]->SaveBil("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', '" +
                                                  number + "', 3)",
                                              "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values "
                                              "(#Bilid#, 12, '2026-12-14', 'G0', '00001', 2, 3.5, 7)",
                                              "S", 0, out);
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        threads.emplace_back(save, i, "LOST-" + std::to_string(i));
        ASSERT_EQ(WqWaitInLine(file, i + 1), i + 1);
    }
    std::string holderError;
    try {
        turn->commit();
    } catch (const std::exception& e) {
        holderError = e.what();
    }
    turn.reset();
    for (auto& t : threads)
        t.join();

    EXPECT_NE(holderError.find("整批已撤销"), std::string::npos) << holderError;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i], 99);
        EXPECT_NE(errors[i].find("整批已撤销"), std::string::npos) << errors[i];
    }
    const auto& ctx = s.server->Context();
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_Bilndx where Number = 'FIRST' or Number like 'LOST-%'").toInt(), 0);
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BilDetail").toInt(), 0);
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BakDly").toInt(), 0);
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from t_child").toInt(), 0);

    save(0, "AFTER");
    EXPECT_EQ(answers[0], 0) << errors[0];
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_Bilndx where Number = 'AFTER' and Draft = 2").toInt(), 1);
}

// The server's log tells what became of a save: one whose group's commit
// failed after its own work was done (and logged as posted) is logged as
// failed afterwards, so that the log does not leave it posted.
TEST(WriteQueue, ASaveWhoseGroupIsUndoneIsLoggedAsFailed)
{
    WqServer s;
    s.CreateLoadSet();
    std::mutex logMutex;
    std::vector<std::string> lines;
    s.server->Context().log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        lines.push_back(line);
    };
    const fs::path file = s.home.path() / "data" / "Load.db";
    s.AddDeferredReference();
    auto holder = s.ServerLikeSession();
    auto turn = std::make_unique<TWriteTurn>(holder, 0);
    holder->exec("insert into t_child (p) values (5)");

    TKarstServer station(s.server->Context());
    station.ConnectDB("WS-LOG", "127.0.0.1");
    station.ChangeDB("Load");
    karst::testing::LogInServerObject(station);
    std::string error;
    std::thread saver([&] {
        std::vector<Variant> args{Variant("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', 'LOGGED', 3)"),
                                  Variant("insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values "
                                          "(#Bilid#, 12, '2026-12-14', 'G0', '00001', 2, 3.5, 7)"),
                                  Variant("S"), Variant(0), Variant()};
        try {
            station.Invoke(DISPID_SaveBil, args);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    ASSERT_EQ(WqWaitInLine(file, 1), 1u);
    try {
        turn->commit();
    } catch (const std::exception&) {
    }
    turn.reset();
    saver.join();

    ASSERT_NE(error.find("整批已撤销"), std::string::npos) << error;
    EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_Bilndx where Number = 'LOGGED'").toInt(), 0);
    std::string last;
    {
        std::lock_guard lock(logMutex);
        for (const auto& line : lines)
            if (line.find("WS-LOG") != std::string::npos && line.find("SaveBil") != std::string::npos)
                last = line;
    }
    EXPECT_NE(last.find("失败"), std::string::npos) << last;
    EXPECT_EQ(last.find("已过账"), std::string::npos) << last;
}

namespace {
// A client whose texts may write every table but one. Both clients of the
// test answer the same generation, as two operators' policies may.
struct AllButOneTable : ClientTextPolicy {
    std::string refused;
    explicit AllButOneTable(std::string table) : refused(std::move(table)) {}
    bool mayWrite(std::string_view table, std::string& refusal) override
    {
        if (!refused.empty() && SameText(table, refused)) {
            refusal = "no right to write " + refused;
            return false;
        }
        return true;
    }
    bool mayRead(std::string_view, std::string_view) override { return true; }
    void checkProcedure(std::string_view, const karst::sql::NamedValues&) override {}
    std::uint64_t generation() const override { return 7; }
};
} // namespace

// A save that runs on the session of the group it joins (another
// workstation's) is held to its own client's rights there, not to those of
// the workstation whose session it borrows, whichever of the two may write
// more; and the borrowed session has its own rights again afterwards.
TEST(WriteQueue, ASaveOnAnotherWorkstationsSessionKeepsItsOwnRights)
{
    WqServer s;
    s.CreateLoadSet();
    const fs::path file = s.home.path() / "data" / "Load.db";
    const std::string staged = "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values "
                               "(1, 12, '2026-12-14', 'G', '00001', 1, 1, 1)";
    struct Case {
        const char* name;
        std::string holderRefuses, joinerRefuses;
        bool joinerWrites;
    };
    const Case cases[] = {
        {"a restricted client joins the group of one that may write", "", "d_BakDly", false},
        {"a client that may write joins the group of a restricted one", "d_BakDly", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllButOneTable holderRights(c.holderRefuses), joinerRights(c.joinerRefuses);
        auto holder = s.ServerLikeSession();
        holder->setClientPolicy(&holderRights);
        auto joiner = s.ServerLikeSession();
        joiner->setClientPolicy(&joinerRights);

        // The holder opens the group, and its own text of the same
        // statement is prepared on the group's session first.
        Session* holdersOwn = holder.get();
        auto turn = std::make_unique<TWriteTurn>(holder, 0);
        try {
            holder->execute(staged);
        } catch (const std::exception&) {
        }
        std::string joinerError;
        int answer = 99;
        std::thread station([&] {
            answer = RunSaveInTurn(joiner, 0, [&](TWriteTurn& t) -> int {
                EXPECT_EQ(joiner->clientPolicy(), &joinerRights);
                try {
                    joiner->execute(staged);
                } catch (const std::exception& e) {
                    joinerError = e.what();
                    t.rollback();
                    return 1;
                }
                t.commit();
                return 0;
            });
        });
        ASSERT_EQ(WqWaitInLine(file, 1), 1u);
        turn->rollback();   // the joiner's save runs in the group the holder opened
        turn.reset();
        station.join();

        EXPECT_EQ(answer, c.joinerWrites ? 0 : 1) << joinerError;
        EXPECT_EQ(joinerError.empty(), c.joinerWrites) << joinerError;
        if (!c.joinerWrites) {
            EXPECT_NE(joinerError.find("no right to write d_BakDly"), std::string::npos) << joinerError;
        }
        EXPECT_EQ(holder.get(), holdersOwn);
        EXPECT_EQ(holder->clientPolicy(), &holderRights);
        EXPECT_EQ(joiner->clientPolicy(), &joinerRights);
        // And the holder's own texts are held to its own rights again.
        std::string holderError;
        try {
            holder->execute("delete from d_BakDly");
        } catch (const std::exception& e) {
            holderError = e.what();
        }
        EXPECT_EQ(holderError.empty(), c.holderRefuses.empty()) << holderError;
        EXPECT_EQ(karst::testing::ScalarOn(s.server->Context(), "Load", "select count(*) from d_BakDly").toInt(),
                  c.joinerWrites ? 1 : 0);
        s.ServerLikeSession()->exec("delete from d_BakDly");
    }
}

// @@identity answers the last row a workstation's own texts inserted: the
// save that ran on another workstation's session leaves that session's own
// last row there, and takes its own rows' last one back to its workstation.
TEST(WriteQueue, ASaveOnAnotherWorkstationsSessionLeavesEachItsOwnLastIdentity)
{
    WqServer s;
    s.CreateLoadSet();
    const fs::path file = s.home.path() / "data" / "Load.db";
    auto holder = s.ServerLikeSession();
    auto joiner = s.ServerLikeSession();
    const auto header = [](const char* number) {
        return std::string("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', '") + number +
               "', 3)";
    };
    const auto identity = [](Session& session) { return session.open("select @@identity").rows.at(0).at(0).toInt64(); };

    auto turn = std::make_unique<TWriteTurn>(holder, 0);
    const std::int64_t holderRow = holder->execute(header("H")).lastIdentity;
    std::int64_t joinerRow = 0;
    std::thread station([&] {
        RunSaveInTurn(joiner, 0, [&](TWriteTurn& t) -> int {
            joinerRow = joiner->execute(header("J")).lastIdentity;
            t.commit();
            return 0;
        });
    });
    ASSERT_EQ(WqWaitInLine(file, 1), 1u);
    turn->commit();   // the joiner's save runs in the group the holder opened
    turn.reset();
    station.join();

    ASSERT_GT(joinerRow, holderRow);
    EXPECT_EQ(identity(*holder), holderRow);
    EXPECT_EQ(identity(*joiner), joinerRow);
}

// Every workstation's saves are written through one connection the queue
// keeps for the account set; like the workstations' own, it lets go of the
// file when the set is restored or removed with no workstation on it.
TEST(WriteQueue, ASetSavedIntoIsRestoredAndRemovedOnceItsWorkstationsHaveLeft)
{
    WqServer s;
    s.CreateLoadSet();
    const auto& ctx = s.server->Context();
    const fs::path file = s.home.path() / "data" / "Load.db";
    const fs::path backup = s.home.path() / "before-the-bills.bak";
    s.ServerLikeSession()->backupDatabase(backup);
    const auto post = [&](const std::string& number) {
        TKarstServer station(ctx);
        station.ConnectDB("WS", "127.0.0.1");
        station.ChangeDB("Load");
        karst::testing::LogInServerObject(station);
        Variant out;
        return station.SaveBil("insert into d_Bilndx (BilType, Date, Number, Draft) values (12, '2026-12-14', '" + number +
                                   "', 3)",
                               "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values "
                               "(#Bilid#, 12, '2026-12-14', 'G0', '00001', 2, 3.5, 7)",
                               "S", 0, out);
    };
    const auto count = [&](const char* number) {
        return karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_Bilndx where Number = ?", {Variant(number)}).toInt();
    };
    ASSERT_EQ(post("BEFORE"), 0);
    ASSERT_EQ(count("BEFORE"), 1);

    SessionOptions o;
    o.registry = &s.registry;
    Session admin(s.home.path(), o);
    ASSERT_NO_THROW(admin.restoreDatabase("Load", backup));
    EXPECT_EQ(count("BEFORE"), 0);
    // The saves after it go into the restored set.
    ASSERT_EQ(post("AFTER"), 0);
    EXPECT_EQ(count("AFTER"), 1);
    EXPECT_EQ(karst::testing::ScalarOn(ctx, "Load", "select count(*) from d_BilDetail").toInt(), 1);

    ASSERT_NO_THROW(admin.deleteDatabase("Load"));
    EXPECT_FALSE(fs::exists(file));
}

TEST(WriteQueue, TheDatabasesLockTextIsRecognisedWhateverItsForm)
{
    struct Case {
        std::function<void()> raise;
        bool busy;
    };
    const Case cases[] = {
        {[] { throw SqlError("database is locked", 5); }, true},
        {[] { throw SqlError("database is locked", 5 | (2 << 8)); }, true},   // BUSY_SNAPSHOT
        {[] { throw SqlError("database table is locked", 6); }, true},
        {[] { throw Exception("单据处理时发生错误，错误信息如下：\r   database is locked"); }, true},
        {[] { throw SqlError("no such table: x", 1); }, false},
        {[] { throw Exception("单据编号已经存在"); }, false},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(IsDatabaseBusyError(e), c.busy) << e.what();
        }
    }
}

// The server process itself: run by the crash test below in a child
// process (this program started again with KARST_WQ_CHILD_HOME set).
TEST(WriteQueue, ChildServer)
{
    const char* home = std::getenv("KARST_WQ_CHILD_HOME");
    if (!home)
        GTEST_SKIP() << "runs only as the crash test's child process";
    ProcedureRegistry registry;
    WqRegister(registry);
    THubrexServer server(home, nullptr, nullptr);
    server.Prepare();
    server.Context().registry = &registry;
    server.Start("127.0.0.1", 0);
    {
        std::ofstream f(fs::path(home) / "port.tmp");
        f << server.Port();
    }
    fs::rename(fs::path(home) / "port.tmp", fs::path(home) / "port");
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// kill -9 in the middle of the load: every acknowledged bill is in the
// file, complete, and nothing is there in part.
TEST(WriteQueue, AServerKilledMidLoadLosesNoAcknowledgedBill)
{
    WqServer s;
    s.CreateLoadSet();
    s.server.reset();

    // Everything the child needs is made before the fork: between fork and
    // exec it only calls execve.
    karst::testing::ChildRun run("WriteQueue.ChildServer", "KARST_WQ_CHILD_HOME=" + s.home.path().string());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execve(run.self.c_str(), run.argv, run.envp.data());
        _exit(127);
    }
    const fs::path portFile = s.home.path() / "port";
    const auto started = std::chrono::steady_clock::now();
    while (!fs::exists(portFile) && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(portFile)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the child server did not start";
    }
    int port = 0;
    std::ifstream(portFile) >> port;

    WqOutcome o;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(WqWorkstation, port, i, until, std::ref(o), true);
    // Kill once the load is well under way.
    const auto loadStart = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard l(o.m);
        if (o.acknowledged.size() >= 40 || std::chrono::steady_clock::now() - loadStart > std::chrono::seconds(5))
            break;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(WIFSIGNALED(status));
    RecordProperty("acknowledged", std::to_string(o.acknowledged.size()));
    RecordProperty("cut_off", std::to_string(o.errors.size()));
    EXPECT_FALSE(o.acknowledged.empty());
    WqCheckFile(s.home.path(), o, false);
}
