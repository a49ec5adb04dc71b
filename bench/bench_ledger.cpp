// Voucher figures: a 10-line voucher saved through the server's SaveCount
// (texts as the voucher window renders them, D_CW_CreateAccountAgin moving
// the lines and updating the balances of every account and ancestor) against
// a raw SQLite transaction writing the same header, lines and balance
// updates, in the same run, on disk and on tmpfs, with their ratio; and a
// stored voucher of 10 and of 1,000 lines loaded as the window loads it.
#include "BenchTempDir.h"
#include "database/TemplateBuilder.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

// Argument 0: the temporary folder (disk); 1: /dev/shm (tmpfs).
fs::path benchDir(int where)
{
    // The static map gives each `where` one directory for the whole process. Repetitions therefore
    // find the databases left by earlier ones, and main's cleanup removes the same paths the
    // benchmarks used.
    static std::map<int, fs::path> dirs;
    auto it = dirs.find(where);
    if (it != dirs.end())
        return it->second;
    // An empty base leaves the choice of place to MakeBenchDir; argument 1 also gets it when
    // /dev/shm does not exist.
    const fs::path base = where == 1 && fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::path();
    return dirs[where] = karst::bench::MakeBenchDir("bench-ledger-", base);
}

const fs::path& templateFile()
{
    // The lambda runs on the first call only, so the template is built once and shared by the
    // servers and the raw benchmark. It stays in directory 0 even when the databases made from it
    // live on tmpfs.
    static const fs::path f = [] {
        auto p = benchDir(0) / "empty.db";
        karst::database::BuildTemplate(p, {});
        return p;
    }();
    return f;
}

void prepare(Session& s)
{
    // Period is set to 1 to agree with the vouchers, which are all written with period 1 and a
    // date of 15 January.
    s.exec("update d_SystemData set SValue = '1' where SName in ('Iniover', 'Period')");
}

std::string year(Session& s) { return s.scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString(); }

// Ten leaf accounts of class 00001: five debited, five credited.
std::string account(int i)
{
    // The first five digits are the parent's id, and i = 0..9 gives 0000100002 to 0000100011. Ten
    // characters and the terminator fit the buffer.
    char id[16];
    std::snprintf(id, sizeof id, "00001%05d", 2 + i);
    return id;
}

std::string title(const std::string& date)
{
    // The date is pasted into the SQL between quotes, so it must not contain a quote itself. The
    // header goes in with draft 3 and Amount 0, as the lines are still to be moved by the storing
    // procedure.
    return " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,"
           "  InPutId, draft, sheet, Amount, RedBilId)VALUES(81,'1',0,'" +
           date + "','bench',1,0,1,'F','F','00000',3,0,0,0)";
}

std::string lines(const std::string& date, int count)
{
    // #Bilid# stays in the text as a placeholder because the header has no id yet when the lines
    // are built. Debit and credit alternate, so an even count balances: 10 lines give 5 x 10.5 =
    // 52.5 on each side. An odd count would leave 10.5 over. Accounts repeat after ten lines, and
    // as ten is even each account stays on one side.
    std::string out;
    for (int i = 0; i < count; ++i) {
        const bool debit = i % 2 == 0;
        out += " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend, memo,"
               " Amount, DebitNum, LendNum, Kindtype)VALUES(#Bilid#,'" +
               account(i % 10) + "','','','',81,'" + date + "',1,''," + (debit ? "10.5" : "0") + "," +
               (debit ? "0" : "10.5") + ",'line',0,0,0,0)";
    }
    return out;
}

// Runs an in-process server on one named account set under the benchmark directory. Constructing
// it again with the same place and name reopens the existing set, so vouchers from earlier
// repetitions remain. The context is declared before the server and so is destroyed after it.
struct ServerOn {
    explicit ServerOn(int where, const std::string& name) : home(benchDir(where) / "home")
    {
        fs::create_directories(home);
        RegisterServerProcedures(ProcedureRegistry::global());
        context.home = home;
        // The flag is cleared because the returned file is the shared template, which later
        // account sets and the raw benchmark still need.
        context.buildTemplate = [](bool, bool& remove) {
            remove = false;
            return templateFile();
        };
        server = std::make_unique<TKarstServer>(context);
        server->ConnectDB("BENCH", "127.0.0.1");
        if (!server->DbSession()->home().exists(name))
            server->CreateZT(name, "0");
        server->ChangeDB(name);
        // Both calls must follow ChangeDB, since they write to and read from the chosen account
        // set. Taking the year from there keeps the voucher date inside the set's current year.
        prepare(*server->DbSession());
        date = year(*server->DbSession()) + "-01-15";
    }
    fs::path home;
    TServerContext context;
    std::unique_ptr<TKarstServer> server;
    std::string date;
};

// Times per iteration in microseconds, keyed by the benchmark argument (0 disk, 1 tmpfs).
// LedgerReporter fills them and main prints them after the run.
std::map<int, double> g_save, g_raw;
// The same on the processor's clock (time spent waiting for a busy machine's
// processor left out), printed beside the figures above.
std::map<int, double> g_saveCpu, g_rawCpu;

void BM_Voucher10LinesThroughSaveCount(benchmark::State& state)
{
    const int where = static_cast<int>(state.range(0));
    ServerOn on(where, "ledger" + std::to_string(where));
    // Both texts are built once before the loop, so the timing covers SaveCount and not the string
    // building.
    const std::string head = title(on.date), body = lines(on.date, 10);
    Variant out;
    for (auto _ : state) {
        if (on.server->SaveCount(head, body, 0, out) != 0)
            state.SkipWithError("save refused");
    }
}
// The iteration count is fixed at the same 300 as the raw benchmark, because each iteration adds a
// voucher and the two databases should grow equally: nine repetitions make 2,700 vouchers in each
// place.
BENCHMARK(BM_Voucher10LinesThroughSaveCount)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The same rows and balance updates written straight: the header, ten
// lines, and per touched account (ten leaves and their class) one update of
// the period's movements and of the closings of periods 1..13.
void BM_Raw10LineVoucherTransaction(benchmark::State& state)
{
    const int where = static_cast<int>(state.range(0));
    // Kept across repetitions, as the server's account set is: both grow alike.
    const fs::path file = benchDir(where) / "raw.db";
    // Copied only when absent: copy_file throws if the target already exists, and the vouchers of
    // earlier repetitions must be kept.
    if (!fs::exists(file))
        fs::copy_file(templateFile(), file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // SQLite collations belong to a connection, so this one has to register CHS itself before
    // preparing statements that may depend on it. SQLite passes lengths with text that need not be
    // terminated, hence the sized views.
    sqlite3_create_collation(db, "CHS", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
        return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                            std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
    });
    // In WAL mode, synchronous=FULL syncs the log at every commit, so the disk figure includes the
    // wait for storage.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* head = nullptr;
    sqlite3_stmt* ln = nullptr;
    sqlite3_stmt* bal = nullptr;
    sqlite3_prepare_v2(db, "insert into d_CW_Bilndx (Biltype, Type, Date, summary, counttype, No, period, InPutId, draft, Amount)"
                           " values (81, '1', '2026-01-15', 'bench', 1, ?, 1, '00000', 2, 52.5)",
                       -1, &head, nullptr);
    sqlite3_prepare_v2(db, "insert into d_cw_Account (BilId, LineNo, BId, Biltype, Date, period, debit, lend, memo)"
                           " values (?, ?, ?, 81, '2026-01-15', 1, ?, ?, 'line')",
                       -1, &ln, nullptr);
    // Each pass adds one term, for m = 1 ", DebitYe1 = DebitYe1 + ?1 - ?2". A movement in period 1
    // shifts the closing of that period and of all later ones: a debit of 10.5 raises them by
    // 10.5, a credit lowers them. The numbered parameters let two bound amounts feed all sixteen
    // assignments.
    std::string closings;
    for (int m = 1; m <= 13; ++m)
        closings += ", DebitYe" + std::to_string(m) + " = DebitYe" + std::to_string(m) + " + ?1 - ?2";
    const std::string balSql = "update d_Bursary set Debit1 = Debit1 + ?1, Lend1 = Lend1 + ?2" + closings +
                               ", DebitYe = DebitYe + ?1 - ?2 where Id = ?3";
    sqlite3_prepare_v2(db, balSql.c_str(), -1, &bal, nullptr);
    // A failed prepare leaves its statement null, so this one test covers all three before
    // anything is bound.
    if (!head || !ln || !bal) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    static std::map<int, int> numbers; // voucher numbers go on across repetitions
    int& n = numbers[where];
    for (auto _ : state) {
        // One transaction holds all 31 statements (1 header, 10 lines, 20 balance updates), so
        // there is a single commit per voucher. IMMEDIATE takes the write lock at the start
        // instead of at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(head, 1, ++n);
        if (sqlite3_step(head) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        // A statement that has been stepped must be reset before its parameters can be bound again
        // in the next pass.
        sqlite3_reset(head);
        // Read before the first line is inserted, because later inserts on this connection change
        // the value.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int i = 0; i < 10; ++i) {
            const std::string bid = account(i);
            const bool debit = i % 2 == 0;
            sqlite3_bind_int64(ln, 1, id);
            sqlite3_bind_int(ln, 2, i + 1);
            sqlite3_bind_text(ln, 3, bid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ln, 4, debit ? 10.5 : 0);
            sqlite3_bind_double(ln, 5, debit ? 0 : 10.5);
            if (sqlite3_step(ln) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(ln);
            // Every line updates its leaf and then the class. Over a voucher, the class gains 52.5
            // in both Debit1 and Lend1, while its closings end where they began, as five rises of
            // 10.5 meet five falls.
            for (const std::string& acc : {bid, std::string("00001")}) {
                sqlite3_bind_double(bal, 1, debit ? 10.5 : 0);
                sqlite3_bind_double(bal, 2, debit ? 0 : 10.5);
                // SQLITE_TRANSIENT makes SQLite copy the text, so the binding that survives the
                // reset does not point into a string the loop has destroyed.
                sqlite3_bind_text(bal, 3, acc.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(bal) != SQLITE_DONE)
                    state.SkipWithError(sqlite3_errmsg(db));
                sqlite3_reset(bal);
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    }
    // The statements go first, since sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    sqlite3_finalize(head);
    sqlite3_finalize(ln);
    sqlite3_finalize(bal);
    sqlite3_close(db);
}
BENCHMARK(BM_Raw10LineVoucherTransaction)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The storing procedure alone (timed with its commit): the header and lines
// are staged with bound statements outside the timing.
void BM_StoreProcedureAlone(benchmark::State& state)
{
    ServerOn on(1, "proc");
    Session& s = *on.server->DbSession();
    for (auto _ : state) {
        state.PauseTiming();
        // The transaction opens while the clock is stopped and is committed while it runs, so the
        // timed commit also writes out the staged header and lines.
        s.begin();
        s.exec("insert into d_CW_Bilndx (Biltype, Type, Date, summary, counttype, No, period, InPutId, draft)"
               " values (81, '1', ?, 'bench', 1, 0, 1, '00000', 3)",
               {Variant(on.date)});
        const long long id = s.lastIdentity();
        for (int i = 0; i < 10; ++i)
            s.exec("insert into d_cw_BakDly (BilId, Bid, Biltype, DATE, period, debit, lend, memo) values (?, ?, 81, ?, 1, ?, ?, 'line')",
                   {Variant(id), Variant(account(i)), Variant(on.date), Variant(i % 2 == 0 ? 10.5 : 0.0),
                    Variant(i % 2 == 0 ? 0.0 : 10.5)});
        state.ResumeTiming();
        const int rc = s.callProcedure("D_CW_CreateAccountAgin;1", {{"@nBilID", Variant(id)}}).returnValue;
        s.commit();
        if (rc != 0)
            state.SkipWithError("store refused");
    }
}
BENCHMARK(BM_StoreProcedureAlone)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Loading a stored voucher as the window does: the header, then the lines.
void BM_LoadStoredVoucher(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ServerOn on(0, "load" + std::to_string(count));
    Variant out;
    if (on.server->SaveCount(title(on.date), lines(on.date, count), 0, out) != 0) {
        state.SkipWithError("save refused");
        return;
    }
    Session& s = *on.server->DbSession();
    // The set may hold vouchers from earlier repetitions; the highest id is taken as the one just
    // saved.
    const Variant id = s.scalar("select max(BilId) from d_CW_Bilndx");
    for (auto _ : state) {
        auto head = s.callProcedure("d_cw_LoadCount;1", {{"@BilId", id}, {"@SourceBiLid", Variant(0)}, {"@cKind", Variant("T")}});
        auto body = s.callProcedure("d_cw_LoadCount;1", {{"@BilId", id}, {"@SourceBiLid", Variant(0)}, {"@cKind", Variant("D")}});
        // Kind T must return exactly the one header and kind D all the lines, so a partial load is
        // reported as an error and not as a fast time.
        if (head.resultSet.rowCount() != 1 || static_cast<int>(body.resultSet.rowCount()) != count)
            state.SkipWithError("voucher not loaded");
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_LoadStoredVoucher)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Milliseconds keyed by the number of lines. g_proc below is in microseconds, and its 0 means the
// benchmark did not run, in which case main prints nothing for it.
std::map<int, double> g_load;
double g_proc = 0;

// Picks the figures out of the runs by parts of their names, then hands all runs to the console
// reporter. Renaming a benchmark means changing the matching text here. Single runs are stored
// too, but the library reports aggregates after them, so the median is what remains.
class LedgerReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With repetitions, the figures below are the medians.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const std::string name = r.benchmark_name();
            // The fixed iteration count adds a suffix, as in "/1/iterations:300", so the argument
            // is enclosed by slashes and "/10/" does not match.
            const int arg = name.find("/1/") != std::string::npos ? 1 : 0;
            if (name.find("SaveCount") != std::string::npos) {
                g_save[arg] = r.GetAdjustedRealTime();
                g_saveCpu[arg] = r.GetAdjustedCPUTime();
            }
            if (name.find("Raw10") != std::string::npos) {
                g_raw[arg] = r.GetAdjustedRealTime();
                g_rawCpu[arg] = r.GetAdjustedCPUTime();
            }
            if (name.find("ProcedureAlone") != std::string::npos)
                g_proc = r.GetAdjustedRealTime();
            if (name.find("LoadStored") != std::string::npos)
                g_load[name.find("/1000") != std::string::npos ? 1000 : 10] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The ratios compare runs made one after another on a shared machine:
    // unless told otherwise, nine repetitions of each, run in random order,
    // so that a change of load weighs on both sides alike (medians taken).
    std::vector<char*> args(argv, argv + argc);
    // Compares only the start of each argument, so "--benchmark_repetitions=3" counts as given and
    // the default is left out.
    auto given = [&](std::string_view flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).substr(0, flag.size()) == flag)
                return true;
        return false;
    };
    // Named strings, because args keeps pointers into their buffers and they must live until
    // Initialize has parsed them.
    std::string repetitions = "--benchmark_repetitions=9", interleaving = "--benchmark_enable_random_interleaving=true";
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleaving.data());
    // Initialize removes the flags it knows and lowers count; anything left over is unknown and
    // ends the program with 1.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    LedgerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    const char* where[] = {"disk", "tmpfs"};
    // A filtered run may have only one side of the pair, so a ratio needs both, and a raw time
    // above zero to divide by. For example, 600 us over 200 us prints 3.00. The count tests come
    // first because operator[] would insert missing keys.
    for (int w = 0; w < 2; ++w)
        if (g_save.count(w) && g_raw.count(w) && g_raw[w] > 0) {
            std::printf("ledger_savecount_10_lines_%s  %.1f  us\n", where[w], g_save[w]);
            std::printf("ledger_raw_10_lines_%s  %.1f  us\n", where[w], g_raw[w]);
            std::printf("ledger_savecount_over_raw_%s  %.2f  x\n", where[w], g_save[w] / g_raw[w]);
            if (g_rawCpu[w] > 0)
                std::printf("ledger_savecount_over_raw_cpu_%s  %.2f  x\n", where[w], g_saveCpu[w] / g_rawCpu[w]);
        }
    if (g_proc > 0)
        std::printf("ledger_store_procedure_and_commit_tmpfs  %.1f  us\n", g_proc);
    for (const auto& [n, ms] : g_load)
        std::printf("ledger_load_%d_lines  %.2f  ms\n", n, ms);
    for (int w = 0; w < 2; ++w) {
        // With an error_code, a directory that cannot be removed does not throw and the program
        // still ends with 0.
        std::error_code ec;
        fs::remove_all(benchDir(w), ec);
    }
    return 0;
}
