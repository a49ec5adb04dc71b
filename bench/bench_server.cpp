// Load on the application server: 20 client connections over loopback, each
// saving drafts and posting bills in a loop (every tenth post is refused by
// the posting procedure). At the end every committed bill must be in the
// database with its lines and every refused one must have left no row; the
// process's resident memory is sampled after the warm-up and at the end.
//
// One workstation and 20, on disk and on the memory disk (/dev/shm), next
// to raw SQLite writers of the same rows (BM_RawSqliteWriters). Floors: 20
// workstations save at least twice as many bills a second as one does
// (vs_one_client, when the one's run came first in the same program) and
// the 99th percentile of their posts' round trips is at most 50 ms.
//
// KARST_BENCH_SECONDS sets the length of each run (default 30).
#include "BenchTempDir.h"
#include "SocketConnection.h"
#include "database/TemplateBuilder.h"
#include "database/procedures/LoginProcedures.h"
#include "platform/sql/Internal.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "testing/TestServer.h"
#include "testing/WireLogin.h"
#include "uServerApp.h"
#include "uWriteQueue.h"
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

double residentMB()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A fresh server home under $KARST_BENCH_DIR (default: the temporary
// folder) on disk, or under /dev/shm for the memory disk; the disk's fsync
// time bounds the figures.
fs::path benchHome(bool memoryDisk = false)
{
    return karst::bench::MakeBenchDir("bench-server-", memoryDisk ? fs::path("/dev/shm") : fs::path());
}

// A posting that moves the staged lines into the posted ones and marks the
// header posted; a line with a negative quantity is refused (-40).
void registerBenchPosting(ProcedureRegistry& r)
{
    RegisterServerProcedures(r);
    r.add(karst::testing::CreateBillPosting([](ProcCall& c) {
        Session& s = c.session();
        const Variant id = c["@nBilID"];
        const Variant bad = s.scalar("select Gid from d_BakDly where Bilid = ? and Num < 0", {id});
        if (!bad.isEmptyOrNull()) {
            c.set("@szGIDo", bad);
            return -40;
        }
        s.exec("insert into d_BilDetail (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount)"
               " select Bilid, BilType, Date, Gid, Sid, Num, Price, Amount from d_BakDly where Bilid = ?",
               {id});
        s.exec("update d_Bilndx set Draft = 2 where BilId = ?", {id});
        return 0;
    }));
}

struct Totals {
    std::atomic<long> drafts{0}, posted{0}, refused{0}, errors{0};
    std::mutex m;
    std::vector<int> postedIds;
    std::vector<double> postMillis;   // every post's round trip
};

// What the bills name: the empty set's made-up goods, or, on a set made from
// the demo template (posted by the real posting), its own supplier,
// warehouse and goods and a day of its open period.
struct BillNames {
    int type = 12;
    std::string date = "2026-12-14", uid = "0000100001", sid = "00001";
    std::vector<std::string> goods{"G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9"};
    bool refusals = true;   // every tenth post carries a line the posting refuses
};

// The timed window opens once every workstation is connected and logged
// in: a login hashes the password on purpose slowly, and a workstation logs
// in once a day, not once per bill. Twenty logins at once would otherwise
// take the first second or two of the twenty's window and none of the one's.
struct Window {
    explicit Window(int clients) : loggedIn(clients) {}
    std::mutex m;
    std::condition_variable opened;
    int loggedIn;
    bool open = false;
    std::chrono::steady_clock::time_point until;

    void arrive()
    {
        std::lock_guard l(m);
        --loggedIn;
        opened.notify_all();
    }
    void waitForAll()
    {
        std::unique_lock l(m);
        opened.wait(l, [&] { return loggedIn <= 0; });
    }
    std::chrono::steady_clock::time_point waitForOpen()
    {
        std::unique_lock l(m);
        opened.wait(l, [&] { return open; });
        return until;
    }
    void openFor(std::chrono::steady_clock::time_point end)
    {
        std::lock_guard l(m);
        until = end;
        open = true;
        opened.notify_all();
    }
};

void clientLoop(int port, int index, Window& window, Totals& t, const BillNames& names)
{
    TSocketConnection c;
    // The server answers data calls only after an operator's login.
    TDispatch d = karst::testing::WireWorkstation(c, port, "BENCH-" + std::to_string(index),
                                                  "10.0.0." + std::to_string(index + 1), "Load", 100,
                                                  std::chrono::milliseconds(100));
    window.arrive();
    const std::chrono::steady_clock::time_point until = window.waitForOpen();
    std::vector<int> mine;
    std::vector<double> millis;
    const std::string type = std::to_string(names.type);
    for (long n = 0; std::chrono::steady_clock::now() < until; ++n) {
        const bool post = n % 2 == 1;
        const bool refuse = names.refusals && post && n % 20 == 1;
        const std::string number = (refuse ? "F-" : "K-") + std::to_string(index) + "-" + std::to_string(n);
        // The total is what the ten lines come to (2 x 3.5 each), or the post is refused.
        const std::string head = "insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Draft, Amount) values (" + type +
                                 ", '" + names.date + "', '" + number + "', '" + names.uid + "', '" + names.sid + "', 3, 70)";
        std::string lines;
        for (int i = 0; i < 10; ++i)
            lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount, TaxAmount) values (#Bilid#, " +
                     type + ", '" + names.date + "', '" + names.goods[static_cast<std::size_t>(index + i) % names.goods.size()] +
                     "', '" + names.sid + "', " + (refuse && i == 9 ? "-1" : "2") + ", 3.5, 7, 7, 7) ";
        Variant out;
        try {
            const auto t0 = std::chrono::steady_clock::now();
            const int rc = d.Call(5, {head, lines, post ? "S" : "D", 0, ByRef(out)}).toInt();
            if (post)
                millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (!post && rc == 10)
                ++t.drafts;
            else if (post && rc == 0) {
                ++t.posted;
                for (const auto& e : out.items())
                    if (e[0].toString() == "@nBilID")
                        mine.push_back(e[1].toInt());
            } else if (post && rc == -40)
                ++t.refused;
            else
                ++t.errors;
        } catch (const std::exception&) {
            ++t.errors;
        }
    }
    std::lock_guard l(t.m);
    t.postedIds.insert(t.postedIds.end(), mine.begin(), mine.end());
    t.postMillis.insert(t.postMillis.end(), millis.begin(), millis.end());
}

void BM_TwentyClientsSaveAndPost(benchmark::State& state)
{
    const char* env = std::getenv("KARST_BENCH_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 30;
    const int clients = static_cast<int>(state.range(0));
    const bool memoryDisk = state.range(1) == 1;
    const bool demo = state.range(2) == 1;

    const fs::path home = benchHome(memoryDisk);
    ProcedureRegistry registry;
    registerBenchPosting(registry);
    karst::database::RegisterLoginProcedures(registry);
    if (demo)
        RegisterServerProcedures(ProcedureRegistry::global());
    THubrexServer server(home, nullptr, nullptr);
    server.Prepare();
    if (!demo)
        server.Context().registry = &registry;
    server.Start("127.0.0.1", 0);
    {
        TKarstServer admin(server.Context());
        admin.ConnectDB("BENCH", "127.0.0.1");
        if (admin.CreateZT("Load", demo ? "1" : "0") != 0) {
            state.SkipWithError("cannot create the account set");
            return;
        }
    }
    BillNames names;
    if (demo) {
        Session s(home);
        s.ChangeDB("Load");
        names.type = 2;
        names.refusals = false;
        names.date = s.scalar("select EndDate from d_MonthProc where period = (select SValue from d_SystemData"
                              " where SName = 'Period')").toString();
        names.uid = s.scalar("select min(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
        names.sid = s.scalar("select min(Id) from d_Stock where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
        names.goods.clear();
        for (const auto& r : s.query("select Id from d_Goods where SonNum = 0 and deleted = 0 order by Id").rows)
            names.goods.push_back(r[0].toString());
    }

    const WriteQueueFigures queueBefore = WriteQueueFiguresOf(home / "data" / "Load.db");
    Totals t;
    double rssWarm = 0, rssEnd = 0, elapsed = 0, logins = 0;
    for (auto _ : state) {
        Window window(clients);
        const auto connecting = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back(clientLoop, server.Port(), i, std::ref(window), std::ref(t), std::cref(names));
        window.waitForAll();
        const auto start = std::chrono::steady_clock::now();
        logins = std::chrono::duration<double>(start - connecting).count();
        window.openFor(start + std::chrono::seconds(seconds));
        std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 1000 / 5));
        rssWarm = residentMB();
        for (auto& th : threads)
            th.join();
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rssEnd = residentMB();
    }
    server.Stop();

    // Every committed bill is there with its lines; no refused one left a row.
    SessionOptions o;
    o.registry = demo ? nullptr : &registry;
    Session check(home, o);
    check.ChangeDB("Load");
    long lost = 0;
    for (int id : t.postedIds)
        if (check.scalar("select count(*) from d_BilDetail where Bilid = ?", {Variant(id)}).toInt() != 10)
            ++lost;
    const long draftsInDb = check.scalar("select count(*) from d_Bilndx where Draft = 3 and Number like 'K-%'").toInt();
    const long postedInDb = check.scalar("select count(*) from d_Bilndx where Draft = 2 and Number like 'K-%'").toInt();
    const long refusedLeft = check.scalar("select count(*) from d_Bilndx where Number like 'F-%'").toInt();
    const long stagedOfPosted =
        check.scalar("select count(*) from d_BakDly where Bilid in (select BilId from d_Bilndx where Draft = 2)").toInt();

    state.counters["bills_per_s"] = static_cast<double>(t.drafts + t.posted + t.refused) / elapsed;
    state.counters["posted_per_s"] = static_cast<double>(t.posted) / elapsed;
    state.counters["drafts"] = static_cast<double>(t.drafts);
    state.counters["posted"] = static_cast<double>(t.posted);
    state.counters["refused"] = static_cast<double>(t.refused);
    state.counters["errors"] = static_cast<double>(t.errors);
    state.counters["lost"] = static_cast<double>(lost + (postedInDb - t.posted) + (draftsInDb - t.drafts));
    state.counters["refused_left"] = static_cast<double>(refusedLeft + stagedOfPosted);
    state.counters["rss_warm_MB"] = rssWarm;
    state.counters["rss_end_MB"] = rssEnd;
    state.counters["seconds"] = elapsed;
    state.counters["logins_s"] = logins;   // before the window: connecting and logging in
    // One workstation's figure of the same kind of run (same disk, same
    // set) stands next to the many's, with the floors they are held to.
    static std::map<std::pair<bool, bool>, double> oneClient;
    const double billsPerSecond = static_cast<double>(t.drafts + t.posted + t.refused) / elapsed;
    if (clients == 1)
        oneClient[{memoryDisk, demo}] = billsPerSecond;
    else if (auto it = oneClient.find({memoryDisk, demo}); it != oneClient.end() && it->second > 0) {
        state.counters["vs_one_client"] = billsPerSecond / it->second;
        state.counters["floor_vs_one"] = 2.0;
        state.counters["floor_p99_ms"] = 50.0;
    }
    if (!t.postMillis.empty()) {
        std::sort(t.postMillis.begin(), t.postMillis.end());
        auto at = [&](double q) {
            return t.postMillis[std::min(t.postMillis.size() - 1, static_cast<std::size_t>(q * static_cast<double>(t.postMillis.size())))];
        };
        state.counters["post_p50_ms"] = at(0.50);
        state.counters["post_p99_ms"] = at(0.99);
    }
    const WriteQueueFigures queueAfter = WriteQueueFiguresOf(home / "data" / "Load.db");
    if (queueAfter.commits > queueBefore.commits)
        state.counters["saves_per_commit"] = static_cast<double>(queueAfter.saves - queueBefore.saves) /
                                             static_cast<double>(queueAfter.commits - queueBefore.commits);
    state.SetLabel(std::string(memoryDisk ? "memory disk" : "disk") + (demo ? ", demo set, real posting" : ""));
    std::error_code ec;
    fs::remove_all(home, ec);
}

// Raw SQLite with the same rows and indexes, for the ratio: `clients`
// threads, each on a connection of its own to a copy of the same account
// set (WAL, synchronous FULL, a busy timeout), each bill a transaction of
// its own that does what a save and its posting do to the rows: the
// header, ten staged lines, the lines posted, the header marked, the
// staged lines removed; drafts every other bill, as the server run does.
void BM_RawSqliteWriters(benchmark::State& state)
{
    const char* env = std::getenv("KARST_BENCH_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 30;
    const int clients = static_cast<int>(state.range(0));
    const bool memoryDisk = state.range(1) == 1;

    const fs::path home = benchHome(memoryDisk);
    fs::path file;
    {
        ProcedureRegistry registry;
        registerBenchPosting(registry);
        THubrexServer server(home, nullptr, nullptr);
        server.Prepare();
        server.Context().registry = &registry;
        TKarstServer admin(server.Context());
        admin.ConnectDB("BENCH", "127.0.0.1");
        if (admin.CreateZT("Load", "0") != 0) {
            state.SkipWithError("cannot create the account set");
            return;
        }
        file = home / "data" / "Load.db";
    }
    std::atomic<long> bills{0}, posted{0}, errors{0};
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                sqlite3* db = nullptr;
                if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
                    ++errors;
                    return;
                }
                // the schema's text collation and functions, as every connection has them
                karst::sql::Internal::registerCollationAndFunctions(db);
                sqlite3_busy_timeout(db, 10000);
                sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr,
                             nullptr, nullptr);
                auto prep = [&](const char* sql) {
                    sqlite3_stmt* st = nullptr;
                    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
                    return st;
                };
                sqlite3_stmt* head = prep("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Draft) values "
                                          "(12, '2026-12-14', ?, '0000100001', '00001', 3)");
                sqlite3_stmt* line = prep("insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) "
                                          "values (?, 12, '2026-12-14', ?, '00001', 2, 3.5, 7)");
                sqlite3_stmt* post = prep("insert into d_BilDetail (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount)"
                                          " select Bilid, BilType, Date, Gid, Sid, Num, Price, Amount from d_BakDly"
                                          " where Bilid = ?");
                sqlite3_stmt* mark = prep("update d_Bilndx set Draft = 2 where BilId = ?");
                sqlite3_stmt* unstage = prep("delete from d_BakDly where Bilid = ?");
                auto run = [&](sqlite3_stmt* st) {
                    const int rc = sqlite3_step(st);
                    sqlite3_reset(st);
                    return rc == SQLITE_DONE;
                };
                for (long n = 0; std::chrono::steady_clock::now() < until; ++n) {
                    const bool isPost = n % 2 == 1;
                    const std::string number = "R-" + std::to_string(c) + "-" + std::to_string(n);
                    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                    sqlite3_bind_text(head, 1, number.c_str(), -1, SQLITE_TRANSIENT);
                    ok = ok && run(head);
                    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
                    for (int i = 0; ok && i < 10; ++i) {
                        const std::string gid = "G" + std::to_string(i);
                        sqlite3_bind_int64(line, 1, id);
                        sqlite3_bind_text(line, 2, gid.c_str(), -1, SQLITE_TRANSIENT);
                        ok = run(line);
                    }
                    if (ok && isPost) {
                        for (sqlite3_stmt* st : {post, mark, unstage}) {
                            sqlite3_bind_int64(st, 1, id);
                            ok = ok && run(st);
                        }
                    }
                    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
                        ++bills;
                        if (isPost)
                            ++posted;
                    } else {
                        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                        ++errors;
                    }
                }
                for (sqlite3_stmt* st : {head, line, post, mark, unstage})
                    sqlite3_finalize(st);
                sqlite3_close(db);
            });
        for (auto& th : threads)
            th.join();
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["bills_per_s"] = static_cast<double>(bills) / elapsed;
    state.counters["posted_per_s"] = static_cast<double>(posted) / elapsed;
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["seconds"] = elapsed;
    state.SetLabel(memoryDisk ? "memory disk" : "disk");
    std::error_code ec;
    fs::remove_all(home, ec);
}

// One server object called directly: the cost of a save on the server
// alone (a 10-line draft, or a post of it), without the transport.
void BM_SaveBilDirect(benchmark::State& state)
{
    const bool post = state.range(0) == 1;
    const fs::path home = benchHome();
    ProcedureRegistry registry;
    registerBenchPosting(registry);
    THubrexServer server(home, nullptr, nullptr);
    server.Prepare();
    server.Context().registry = &registry;
    TKarstServer s(server.Context());
    s.ConnectDB("BENCH", "127.0.0.1");
    s.CreateZT("Load", "0");
    s.ChangeDB("Load");
    long n = 0;
    for (auto _ : state) {
        const std::string head = "insert into d_Bilndx (BilType, Date, Number, Draft, Amount) values (12, '2026-12-14', 'N-" +
                                 std::to_string(++n) + "', 3, 70)";
        std::string lines;
        for (int i = 0; i < 10; ++i)
            lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount, TaxAmount)"
                     " values (#Bilid#, 12, '2026-12-14', 'G" + std::to_string(i) + "', '00001', 2, 3.5, 7, 7, 7) ";
        Variant out;
        benchmark::DoNotOptimize(s.SaveBil(head, lines, post ? "S" : "D", 0, out));
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

} // namespace

BENCHMARK(BM_SaveBilDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Arguments: workstations, 0 on disk or 1 on the memory disk, and 1 for a
// set made from the demo template with the real posting (purchases, so no
// post lacks stock). The server's figures stand next to raw SQLite's of the
// same shape; post_p50_ms and post_p99_ms are the posts' round trips.
BENCHMARK(BM_TwentyClientsSaveAndPost)
    ->Args({1, 0, 0})->Args({20, 0, 0})->Args({1, 1, 0})->Args({20, 1, 0})->Args({1, 0, 1})->Args({20, 0, 1})
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RawSqliteWriters)
    ->Args({1, 0})->Args({20, 0})->Args({1, 1})->Args({20, 1})
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
