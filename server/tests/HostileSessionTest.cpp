// What a client's texts and names can reach through the server object and
// its session: SQL functions and connection settings, schema changes and
// upgrade scripts, runaway work, and the files and log lines the server
// writes.
#include "ServerFixture.h"
#include "database/Passwords.h"
#include "database/procedures/AdminProcedures.h"
#include "platform/sql/Internal.h"
#include "platform/sql/Session.h"
#include <sqlite3.h>
#include "platform/remote/Protocol.h"
#include "uLoginThrottle.h"
#include "uServerApp.h"
#include "uWriteQueue.h"
#include "testing/ProcParams.h"
#include <algorithm>
#include <climits>
#include <ctime>
#include <spdlog/spdlog.h>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using karst::testing::ProcParams;

// Named, not anonymous: in a unity build this file shares its unit with
// other tests.
namespace hostile_session {

using namespace servertest;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

class HostileSession : public ::testing::Test {
protected:
    ServerFixture fx;

    // A connection logged in to the set as an operator without any rights.
    std::unique_ptr<TKarstServer> clerkOn(const std::string& db)
    {
        fx.serverOn(db)->ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) "
                                    "values ('00001', NULL, 0, '00001', 'clerk')");
        auto s = fx.newServer();
        s->ConnectDB("PC", "10.0.0.1");
        s->ChangeDB(db);
        Variant out;
        EXPECT_EQ(s->ExecuteProc("d_CheckPassword;1",
                                 ProcParams({{"@szOperatorID", Variant("00001")}, {"@szPassword", Variant("")}}), out),
                  1);
        return s;
    }
    int tableCount(const std::string& db, const std::string& name)
    {
        return fx.scalar(db, "select count(*) from sqlite_schema where name = '" + name + "'").toInt();
    }
};

// --- SQL functions and connection settings ------------------------------------------

TEST_F(HostileSession, EveryConnectionRefusesCodeLoadingAndPointerFunctions)
{
    auto s = fx.serverOn("Alpha");
    sqlite3* db = s->DbSession()->state().handle();
    struct Setting {
        int op;
        int expected;
    };
    for (const Setting& c : {Setting{SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}, Setting{SQLITE_DBCONFIG_DEFENSIVE, 1},
                             Setting{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, Setting{SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0}}) {
        int value = -1;
        ASSERT_EQ(sqlite3_db_config(db, c.op, -1, &value), SQLITE_OK);
        EXPECT_EQ(value, c.expected) << c.op;
    }
    // Outside the allow list: refused before anything runs.
    for (const char* sql : {"select fts3_tokenizer('simple')",
                            "select hex(fts3_tokenizer('simple'))",
                            "select load_extension('/tmp/x.so')",
                            "select length(zeroblob(1000000000))",
                            "select length(randomblob(1000000000))",
                            "select printf('%.*c', 1000000000, 'x')",
                            "select sqlite_version()",
                            "select Name from d_Goods where Gid = char(65)",
                            "update d_Goods set Name = hex(randomblob(8))"}) {
        const std::string e = errorOf([&] { s->ExecuteSQL(sql); });
        EXPECT_TRUE(e.find("not authorized") != std::string::npos || e.find("not allowed") != std::string::npos)
            << sql << ": " << e;
    }
    // Virtual tables neither, even where the schema may change.
    s->DbSession()->setSchemaChangesAllowed(true);
    EXPECT_THROW(s->ExecuteSQL("create virtual table t using fts3(x)"), std::exception);
    EXPECT_THROW(s->ExecuteSQL("create virtual table t using fts4(x)"), std::exception);
    // The texts of the system still run: the functions the translator
    // writes and the plain ones they use.
    for (const char* sql : {"select count(*), max(Gid), min(Gid), sum(1), avg(1) from d_Goods",
                            "select isnull(Name, ''), substring(Gid, 1, 2), len(Gid), left(Gid, 1), right(Gid, 1), "
                            "charindex('0', Gid), upper(Name), lower(Name), ltrim(rtrim(Name)) from d_Goods",
                            "select getdate(), datediff(day, '2026-01-01', getdate()), dateadd(day, 1, '2026-01-01'), "
                            "convert(varchar(10), getdate(), 120), coalesce(null, 1), abs(-1), round(1.25, 1)",
                            "select Gid from d_Goods where Name like '%a%' and Gid = 00001"}) {
        EXPECT_EQ(errorOf([&] { s->OpenSQL(sql), s->GetRecords(PV_QryOpenName); }), "") << sql;
    }
}

TEST_F(HostileSession, AnUnknownOperatorCostsAsLongAsAKnownOne)
{
    auto setter = fx.serverOn("Alpha");
    setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                       "' where eid = '00000'");
    karst::sql::Session& session = *setter->DbSession();
    // The work a check does is measured as this thread's processor time: the
    // hash runs here, and what other processes of a busy machine take does
    // not count, as it would on the clock.
    const auto threadMicros = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    };
    const auto timeOf = [&](const char* eid) {
        const long long t = threadMicros();
        const auto r = session.callProcedure("d_CheckPassword", {{"@szOperatorID", Variant(eid)},
                                                                 {"@szPassword", Variant("wrong")}});
        EXPECT_EQ(r.returnValue, 0) << eid;
        return threadMicros() - t;
    };
    timeOf("nobody");   // the first one makes the stand-in hash
    // The least of a few tries of each.
    long long known = LLONG_MAX, unknown = LLONG_MAX;
    for (int i = 0; i < 3; ++i) {
        known = std::min(known, timeOf("00000"));
        unknown = std::min(unknown, timeOf("nobody-else"));
    }
    EXPECT_GT(unknown * 2, known) << unknown << " us against " << known << " us";
    // The check reads only: it holds no transaction, so no write lock.
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(HostileSession, PasswordHashesNeverHoldTheWriteLock)
{
    karst::database::RegisterAdminProcedures(fx.registry);
    auto writer = fx.serverOn("Alpha");
    writer->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("secret") +
                       "' where eid = '00000'");
    // A connection of its own that takes the write lock without waiting, over
    // and over while the hash is being worked out: had the check held the
    // lock at any moment, one of the tries would be refused at once. (No
    // timing: a busy machine only makes the tries fewer.)
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(writer->DbSession()->currentFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(raw, 0);
    struct Case {
        const char* procedure;
        karst::sql::NamedValues args;
        int refused;
    };
    const Case cases[] = {
        {"d_CheckPassword", {{"@szOperatorID", Variant("00000")}, {"@szPassword", Variant("wrong")}}, 0},
        {"d_ChangePassword",
         {{"@szOperatorID", Variant("00000")}, {"@szOldPassword", Variant("wrong")}, {"@szNewPassword", Variant("x")}},
         -1},
    };
    for (const Case& c : cases) {
        auto guesser = fx.newServer();
        guesser->ConnectDB("PC", "10.0.0.3");
        guesser->ChangeDB("Alpha");
        std::atomic<int> answer{99};
        std::atomic<bool> done{false};
        std::thread t([&] {
            try {
                answer = guesser->DbSession()->callProcedure(c.procedure, c.args).returnValue;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            done = true;
        });
        int taken = 0, refused = 0;
        while (!done) {
            if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++taken;
                sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
                ++refused;
            }
        }
        t.join();
        EXPECT_EQ(answer.load(), c.refused) << c.procedure;
        EXPECT_GT(taken, 0) << c.procedure;
        EXPECT_EQ(refused, 0) << c.procedure;
    }
    sqlite3_close(raw);
}

// Two changes of one operator's password from the same old password at the
// same moment: the second one made must find the old password gone, so one
// answers done and the stored password is that one's, the other is refused.
TEST_F(HostileSession, TwoChangesOfOnePasswordAtOnceLetOnlyOneStand)
{
    karst::database::RegisterAdminProcedures(fx.registry);
    auto admin = fx.serverOn("Alpha");
    admin->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("old") +
                      "' where eid = '00000'");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string old = round == 0 ? "old" : "won" + std::to_string(round - 1);
        std::vector<std::unique_ptr<TKarstServer>> changers;
        for (int i = 0; i < 2; ++i) {
            changers.push_back(fx.newServer());
            changers.back()->ConnectDB("PC", "10.0.0." + std::to_string(4 + i));
            changers.back()->ChangeDB("Alpha");
        }
        std::atomic<int> ready{0};
        int answers[2] = {99, 99};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < 2) {
                }
                answers[i] = changers[i]->DbSession()->callProcedure(
                    "d_ChangePassword", {{"@szOperatorID", Variant("00000")}, {"@szOldPassword", Variant(old)},
                                         {"@szNewPassword", Variant("new" + std::to_string(i))}}).returnValue;
            });
        for (auto& t : threads)
            t.join();
        ASSERT_EQ((answers[0] == 0) + (answers[1] == 0), 1) << answers[0] << " " << answers[1];
        EXPECT_EQ(answers[0] + answers[1], -1);
        const int winner = answers[0] == 0 ? 0 : 1;
        const std::string stored =
            admin->DbSession()->query("select Password from d_LoginUser where eid = '00000'").rows[0][0].toString();
        EXPECT_TRUE(karst::database::VerifyPassword(stored, "new" + std::to_string(winner)));
        EXPECT_FALSE(karst::database::VerifyPassword(stored, "new" + std::to_string(1 - winner)));
        admin->ExecuteSQL("update d_LoginUser set Password = '" +
                          karst::database::HashPassword("won" + std::to_string(round)) + "' where eid = '00000'");
    }
}

TEST(LoginThrottle, GuessesQueueAtMostHalfAMinuteAndStopWithTheServer)
{
    TLoginThrottle& throttle = TLoginThrottle::Instance();
    throttle.Reset();
    for (int i = 0; i < 6; ++i)
        throttle.Failed("k");   // 8 s between guesses from now on
    std::atomic<int> refusedAtOnce{0}, interrupted{0};
    const auto start = Clock::now();
    std::vector<std::thread> guesses;
    for (int i = 0; i < 6; ++i)
        guesses.emplace_back([&] {
            try {
                throttle.BeforeCheck("k");
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()), TooManyGuessesText);
                ++(msSince(start) < 500 ? refusedAtOnce : interrupted);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Turns at 8, 16, 24 s fit in the half minute; the rest are refused.
    EXPECT_EQ(refusedAtOnce.load(), 3);
    const auto stop = Clock::now();
    throttle.Interrupt(true);
    for (auto& t : guesses)
        t.join();
    throttle.Interrupt(false);
    EXPECT_LT(msSince(stop), 500);
    EXPECT_EQ(interrupted.load(), 3);
    throttle.Reset();
}

// --- schema changes and upgrade scripts ------------------------------------------------

TEST_F(HostileSession, ClientTextsNeverChangeTheSchema)
{
    auto clerk = clerkOn("Alpha");
    const std::vector<std::string> changes = {
        "drop table d_LoginUser",
        "create trigger t_plant after insert on d_Goods begin delete from d_LoginUser; end",
        "create table x (a int)",
        "create temp table x (a int)",
        "create index ix_x on d_Goods (Name)",
        "create view v_x as select * from d_LoginUser",
        "alter table d_Goods add column Planted int",
        "alter table d_Goods rename to d_Gone",
        "update d_Goods set Name = 'x' drop table d_Goods",
    };
    for (const auto& sql : changes) {
        EXPECT_NE(errorOf([&] { clerk->ExecuteSQL(sql); }), "") << sql;
        EXPECT_NE(errorOf([&] { clerk->OpenSQL(sql), clerk->GetRecords(PV_QryOpenName); }), "") << sql;
    }
    Variant out;
    EXPECT_NE(errorOf([&] { clerk->SaveBil("drop table d_LoginUser", "drop table d_Goods", "D", 1, out); }), "");
    EXPECT_EQ(tableCount("Alpha", "d_LoginUser"), 1);
    EXPECT_EQ(tableCount("Alpha", "d_Goods"), 1);
    EXPECT_EQ(fx.scalar("Alpha", "select count(*) from sqlite_schema where type in ('trigger', 'view')").toInt(), 0);
    // The operator can still log in.
    auto again = fx.newServer();
    again->ConnectDB("PC", "10.0.0.2");
    again->ChangeDB("Alpha");
    EXPECT_EQ(again->ExecuteProc("d_CheckPassword;1",
                                 ProcParams({{"@szOperatorID", Variant("00001")}, {"@szPassword", Variant("")}}), out),
              1);
}

TEST_F(HostileSession, UpgradeScriptsRunOnlyForAnOperatorWithTheRight)
{
    auto clerk = clerkOn("Alpha");
    int result = 0;
    std::string text;
    clerk->ExecuteScript("create table d_Planted (a int)\r\nGO\r\n", result, text);
    EXPECT_EQ(result, -104);
    EXPECT_EQ(text, UpgradeRightText);
    std::vector<Variant> args{Variant("KarstUpdate"), Variant(), Variant()};
    clerk->Invoke(DISPID_UpdateData, args);
    EXPECT_EQ(args[1], Variant(-104));
    EXPECT_EQ(tableCount("Alpha", "d_Planted"), 0);
    EXPECT_FALSE(clerk->MayUpgrade());

    // The administrator's script changes the schema; his texts afterwards
    // do not.
    auto admin = fx.serverOn("Alpha");
    EXPECT_TRUE(admin->MayUpgrade());
    admin->ExecuteScript("create table d_Added (a int)\r\nGO\r\ninsert into d_Added (a) values (1)\r\nGO\r\n", result,
                         text);
    EXPECT_EQ(result, 0) << text;
    EXPECT_EQ(tableCount("Alpha", "d_Added"), 1);
    EXPECT_THROW(admin->ExecuteSQL("drop table d_Added"), std::exception);
    EXPECT_EQ(tableCount("Alpha", "d_Added"), 1);
}

// --- runaway work ------------------------------------------------------------------------

const char* const Endless = "with recursive n(x) as (select 1 union all select x + 1 from n) select count(*) from n";

TEST_F(HostileSession, ACallStopsAtItsTimeLimitAndTheConnectionGoesOn)
{
    fx.context.callTimeLimitMs = 300;
    auto s = fx.serverOn("Alpha");
    const auto t = Clock::now();
    std::vector<Variant> args{Variant(Endless)};
    EXPECT_EQ(errorOf([&] { s->Invoke(DISPID_ExecuteSQL, args); }), CallTimeLimitText(300));
    EXPECT_LT(msSince(t), 3000);
    EXPECT_NE(CallTimeLimitText(300).find("1 秒"), std::string::npos);
    // Through a provider as well.
    std::vector<Variant> open{Variant(Endless)};
    s->Invoke(DISPID_OpenSQL, open);
    EXPECT_EQ(errorOf([&] { s->GetRecords(PV_QryOpenName); }), CallTimeLimitText(300));
    // The next call has its own time.
    std::vector<Variant> quick{Variant("insert into d_Goods (Gid) values ('n1')")};
    EXPECT_EQ(s->Invoke(DISPID_ExecuteSQL, quick), Variant(1));
}

// Inserted rows a workstation applies through the query provider hold the
// account set's write turn no longer than its texts may: a large enough
// batch of rows held it, and every save waiting behind it, up to the call's
// limit of minutes.
TEST_F(HostileSession, AppliedRowsHoldTheWriteTurnNoLongerThanATextMay)
{
    fx.context.writeTimeLimitMs = 100;
    auto s = fx.serverOn("Alpha");
    s->OpenSQL("select Gid, Name from d_Goods where 1 = 0");
    TDelta d;
    d.Columns = {{"Gid", TFieldType::ftString, 50}, {"Name", TFieldType::ftString, 100}};
    for (int i = 0; i < 400000; ++i)
        d.Rows.push_back({TUpdateKind::ukInsert, {}, {Variant("g" + std::to_string(i)), Variant("applied")}});
    const auto t = Clock::now();
    EXPECT_EQ(errorOf([&] { s->ApplyUpdates(std::string(PV_QryOpenName), d, 0); }), WriteTimeLimitText(100));
    EXPECT_LT(msSince(t), 3000);
    EXPECT_EQ(fx.scalar("Alpha", "select count(*) from d_Goods where Name = 'applied'").toInt(), 0);
    // A batch of ordinary size goes in.
    d.Rows.resize(100);
    EXPECT_EQ(s->ApplyUpdates(std::string(PV_QryOpenName), d, 0), 0);
    EXPECT_EQ(fx.scalar("Alpha", "select count(*) from d_Goods where Name = 'applied'").toInt(), 100);
}

TEST_F(HostileSession, StoppingTheProgramInterruptsRunningStatements)
{
    fx.context.callTimeLimitMs = 0;
    auto s = fx.serverOn("Alpha");
    std::atomic<bool> ended{false};
    std::thread runaway([&] {
        std::vector<Variant> args{Variant(Endless)};
        errorOf([&] { s->Invoke(DISPID_ExecuteSQL, args); });
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(ended.load());
    const auto t = Clock::now();
    karst::sql::InterruptAllSessions(true);
    runaway.join();
    karst::sql::InterruptAllSessions(false);
    EXPECT_LT(msSince(t), 2000);
    EXPECT_EQ(s->ExecuteSQL("insert into d_Goods (Gid) values ('n1')"), 1);
}

TEST_F(HostileSession, ResultsLargerThanTheClientTakesAreRefusedOnTheServer)
{
    fx.context.maxResultBytes = 1u << 20;
    auto s = fx.serverOn("Alpha");
    s->OpenSQL("with recursive n(x) as (select 1 union all select x + 1 from n limit 100000) "
               "select x, '" + std::string(100, 'w') + "' from n");
    EXPECT_EQ(errorOf([&] { s->GetRecords(PV_QryOpenName); }), karst::sql::ResultTooLargeText(1u << 20));
    s->OpenSQL("with recursive n(x) as (select 1 union all select x + 1 from n limit 1000) select x from n");
    EXPECT_EQ(s->GetRecords(PV_QryOpenName).RowCount(), 1000);
    // The limit is the answer's size: 30,000 rows of two small numbers take
    // well under a megabyte to send, though more than one in memory.
    s->OpenSQL("with recursive n(x) as (select 1 union all select x + 1 from n limit 30000) select x, x % 7 from n");
    EXPECT_EQ(s->GetRecords(PV_QryOpenName).RowCount(), 30000);
}

TEST_F(HostileSession, ATextBuildsNoValueLargerThanAWorkstationCouldSend)
{
    auto s = fx.serverOn("Alpha");
    // A text of a hundred bytes that doubles a text 24 times holds a value
    // of 128 MB (two steps on, of half a gigabyte) in the server's memory
    // before anything is answered.
    s->OpenSQL("with recursive r(x, n) as (select 'aaaaaaaa', 0 union all select x || x, n + 1 from r where n < 24) "
               "select max(length(x)) from r");
    const std::string e = errorOf([&] { s->GetRecords(PV_QryOpenName); });
    EXPECT_NE(e.find("too big"), std::string::npos) << e;
    // A value as large as a workstation's request may carry goes through.
    const std::string big(8u << 20, 'x');
    s->OpenSQL("select length('" + big + "') as n");
    EXPECT_EQ(s->GetRecords(PV_QryOpenName).Rows.at(0).at(0).toInt(), 8 << 20);
    EXPECT_GE(karst::sql::MaxValueBytes, static_cast<int>(karst::remote::kDefaultServerMaxFrameSize));
}

TEST(TranslatorCache, IsBoundedInBytes)
{
    karst::sql::Translator t(4096, 1u << 20);
    for (int i = 0; i < 200; ++i)
        t.translate("select " + std::to_string(i) + " where 'x' <> '" + std::string(30 * 1024, 'y') + "'");
    EXPECT_LE(t.cacheBytes(), 1u << 20);
    EXPECT_GT(t.cacheSize(), 0u);
    // A text too large for the cache is translated and not kept.
    const std::size_t before = t.cacheSize();
    t.translate("select '" + std::string(512 * 1024, 'z') + "'");
    EXPECT_EQ(t.cacheSize(), before);
}

// --- names, files and the log ----------------------------------------------------------------

TEST_F(HostileSession, NoBackupTakesTheNameOfTheList)
{
    auto s = fx.serverOn("Alpha");
    ASSERT_EQ(s->BackUpDataBase("Alpha", "Good"), 0);
    for (const char* name : {"BackUp.INI", "backup.ini", "BACKUP.INI"}) {
        EXPECT_EQ(s->BackUpDataBase("Alpha", name) & 0xFFFF, ErrBackupDevice) << name;
        EXPECT_EQ(s->RestoreDataBase(name, true), -1) << name;
    }
    const auto list = TKarstServer::ReadBackupList(fx.home.path());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].BackupName, "Good");
}

TEST_F(HostileSession, NamesFromTheWorkstationAreOneLogLineEach)
{
    auto s = fx.newServer();
    s->ConnectDB("PC-9\n2026-01-01 12:00:00 [info] workstation BOSS (10.0.0.1) connected", "10.0.0.9\r\n");
    const auto rows = fx.monitor.Rows();
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        EXPECT_EQ(r.ComputerName.find_first_of("\r\n"), std::string::npos) << r.ComputerName;
        EXPECT_EQ(r.Address.find_first_of("\r\n"), std::string::npos) << r.Address;
    }
    EXPECT_EQ(LogSafe("a\nb\tc\x7f"), "a?b?c?");
}

// A peer that connects again and again without a workstation name (it may,
// before any login) is one row of the server's connection list, not a row
// more at every connect.
TEST_F(HostileSession, AWorkstationWithoutANameIsOneRowOfTheConnectionList)
{
    auto s = std::make_unique<TKarstServer>(fx.context, "10.0.0.5:4000");
    const std::size_t before = fx.monitor.Rows().size();
    for (int i = 0; i < 50; ++i)
        s->ConnectDB("", "10.0.0.5");
    EXPECT_EQ(fx.monitor.Rows().size(), before + 1);
    // Rows are found by whichever of name and address is given.
    TConnectionList l;
    EXPECT_EQ(l.Add("", "1.1.1.1", "t1"), 0);
    EXPECT_EQ(l.Add("", "1.1.1.1", "t2"), 0);
    EXPECT_EQ(l.Add("A", "", "t3"), 1);
    EXPECT_EQ(l.Add("A", "", "t4"), 1);
    EXPECT_EQ(l.Add("", "1.1.1.2", "t5"), 2);
    EXPECT_EQ(l.Add("B", "1.1.1.1", "t6"), 0);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Rows()[0].LoginTime, "t6");
}

TEST_F(HostileSession, SetsBackupsAndTheLogAreTheServersUsersAlone)
{
    auto s = fx.serverOn("Alpha");
    ASSERT_EQ(s->BackUpDataBase("Alpha", "B1"), 0);
    auto log = OpenServerLog(fx.home.path(), false);
    log->info("a line");
    const auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    const auto& h = fx.home.path();
    for (const auto& dir : {h, h / "data", h / "backup", h / "log"})
        EXPECT_EQ(mode(dir), 0700u) << dir;
    for (const auto& file : {h / "data" / "Alpha.db", h / "data" / "master.db", h / "backup" / "B1",
                             h / "backup" / "BackUp.INI", h / "log" / "hubrex.log"})
        EXPECT_EQ(mode(file), 0600u) << file;
}

TEST_F(HostileSession, CreateOnAFullDiskAnswersItsCodeAndKeepsTheCatalog)
{
    auto s = fx.serverOn("Alpha");
    const int before = fx.scalar("master", "select count(*) from cs").toInt();
    // Files of the process may not grow past 16 KiB: the catalog cannot be
    // opened from a set, or the copy of the template fails, as on a full
    // disk.
    for (const std::string from : {"Alpha", "master"}) {
        s->ChangeDB(from);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = 16 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        int rc = 0;
        const std::string e = errorOf([&] { rc = s->CreateZT("Full", "0"); });
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(e, "") << from;
        EXPECT_EQ(rc & 0xFFFF, ErrBackupFailed) << from;
        EXPECT_EQ(fx.scalar("master", "select count(*) from cs").toInt(), before) << from;
        EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "data" / "Full.db")) << from;
        EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "data" / "Full.db.part")) << from;
    }
    // With room again the same name is made.
    EXPECT_EQ(s->CreateZT("Full", "0"), 0);
    EXPECT_EQ(fx.scalar("master", "select count(*) from cs").toInt(), before + 1);
}

} // namespace hostile_session
