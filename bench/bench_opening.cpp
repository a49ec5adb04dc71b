// Figures of the opening state: one level of 10,000 goods with their
// opening stock, starting the books with 10,000 goods in 5 warehouses and
// 2,000 partners with openings, the price list of 10,000 goods, the price
// generator's write of 10,000 prices against a raw SQLite transaction of the
// same updates in the same run, and the rebuild of a set with 1,000,000
// posted bill lines (with the process's peak memory before and after).
#include "BenchTempDir.h"
#include "BenchBooksCheck.h"
#include "database/TemplateBuilder.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

// Measures the opening-state procedures on one generated set, and a rebuild on a separate large
// one. The generated set is built once in a temporary directory. Benchmarks that only read open it
// directly, while those that write work on a copy, so they cannot change what the others see. The
// two price benchmarks and the rebuild also leave figures in file-level variables, which main
// turns into a ratio and a memory growth before it deletes the directory.
constexpr int Goods = 10000;
constexpr int Warehouses = 5;
constexpr int Partners = 2000;

// One directory per process, made on the first call and removed by main with everything in it.
fs::path tempDir()
{
    static const fs::path dir = karst::bench::MakeBenchDir("bench-opening-");
    return dir;
}

// Pads to five digits, so 7 becomes 00007 and ids up to 99999 sort as text in number order. The
// buffer has room for any int.
std::string id5(int n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%05d", n);
    return b;
}
// A child's id is its parent's id followed by five digits of its own: item 0 is 0000100001 and
// item 9999 is 0000110000.
std::string goodsId(int g) { return "00001" + id5(1 + g); }

// An empty set with one class of 10,000 goods (half moving average, half
// first in first out), 5 warehouses with an opening of every goods item in
// each, 2,000 partners with openings, and the capital that balances them.
const fs::path& openingSet()
{
    // Runs once. The session is local to the lambda and ends on return, so the data is committed
    // and the session gone before a caller opens or copies the file.
    static const fs::path file = [] {
        const fs::path f = tempDir() / "openings.db";
        karst::database::BuildTemplate(f, {});
        auto s = Session::openFile(f);
        // One transaction for some 62,000 inserts; a commit for each would dominate the set-up.
        s->begin();
        s->exec("update d_SystemData set SValue = '4' where SName = 'costmode'");
        // SonNum matches the number of goods inserted beneath the class. Its Rec of 1 is the
        // ParRec they point back to, and their own Rec values start at 2.
        s->exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values ('00001', '00000', 1, ?, 'C', '类')",
                {Variant(Goods)});
        for (int g = 0; g < Goods; ++g)
            s->exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, CostKind, Price1, RetailPrice)"
                    " values (?, '00001', ?, 1, 0, ?, ?, ?, ?, ?)",
                    {Variant(goodsId(g)), Variant(2 + g), Variant("G" + std::to_string(g)), Variant("goods"),
                     Variant(g % 2), Variant(10.0 + g % 7), Variant(12.0)});
        for (int w = 1; w <= Warehouses; ++w)
            s->exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values (?, '00000', 0, ?, ?)",
                    {Variant(id5(w)), Variant(id5(w)), Variant("W" + std::to_string(w))});
        // Gives 50,000 rows of 10 pieces at 2.5 each, hence the amount of 25 that the capital
        // below counts on.
        for (int g = 0; g < Goods; ++g)
            for (int w = 1; w <= Warehouses; ++w)
                s->exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, block) values (?, ?, 10, 2.5, 25, 'B')",
                        {Variant(goodsId(g)), Variant(id5(w))});
        // Odd partners are clients with a receivable of 100, even ones carry a payable of 50,
        // which makes 1,000 of each.
        for (int u = 0; u < Partners; ++u)
            s->exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, YSamount00, YFamount00)"
                    " values (?, '00000', 0, ?, 'u', ?, ?, ?)",
                    {Variant(id5(1 + u)), Variant(id5(1 + u)), Variant(u % 2), Variant(u % 2 ? 100.0 : 0.0),
                     Variant(u % 2 ? 0.0 : 50.0)});
        // The openings balance: the paid-in capital stands against the
        // stock and the receivables less the payables.
        const double capital = Goods * Warehouses * 25.0 + (Partners / 2) * 100.0 - (Partners / 2) * 50.0;
        // Stock of 10,000 x 5 x 25 = 1,250,000, plus receivables of 100,000, less payables of
        // 50,000, gives a capital of 1,300,000. A change to an opening above has to be carried
        // into this sum, or the set no longer balances.
        s->exec("update d_Bursary set LendYe0 = ? where Id = '0000500001' and SonNum = 0", {Variant(capital)});
        s->commit();
        return f;
    }();
    return file;
}

void BM_IniGoodsLevelOf10000(benchmark::State& state)
{
    auto s = Session::openFile(openingSet());
    for (auto _ : state) {
        const ProcResult r = s->callProcedure("d_GetIniGoodsStock;1", {{"@szParID", Variant("00001")},
                                                                      {"@szStockID", Variant("00000")},
                                                                      {"@outStockID", Variant("")},
                                                                      {"@outSFullName", Variant("")}});
        // The level holds exactly the goods of the one class, so another count means that the
        // timed work was not the intended listing.
        if (r.resultSet.rowCount() != Goods)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_IniGoodsLevelOf10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartBooks10000Goods5Warehouses2000Partners(benchmark::State& state)
{
    const fs::path file = tempDir() / "start.db";
    fs::copy_file(openingSet(), file, fs::copy_options::overwrite_existing);
    auto s = Session::openFile(file);
    for (auto _ : state) {
        // Begin and commit lie inside the timed part, so the figure includes the cost of the
        // commit.
        s->begin();
        const int rc = s->callProcedure("D_initover;1", {{"@nOver", Variant(1)}, {"@Msg", Variant("a")}}).returnValue;
        s->commit();
        state.PauseTiming();
        // Checked off the clock, and only when the start was accepted; -1 stands for a check that
        // was not made.
        const long long faults = rc == 0 ? karst::bench::BooksFaults(*s) : -1;
        state.counters["books_faults"] = double(faults);
        if (rc != 0 || faults != 0) {
            state.SkipWithError(rc != 0 ? "start refused" : "books check failed after the start");
            break;
        }
        // Takes the start back off the clock, so that the next run starts the same books again. A
        // failed run has left the loop before this point.
        s->begin();
        s->callProcedure("D_initover;1", {{"@nOver", Variant(0)}, {"@Msg", Variant("a")}});
        s->commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartBooks10000Goods5Warehouses2000Partners)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PriceListOf10000Goods(benchmark::State& state)
{
    auto s = Session::openFile(openingSet());
    for (auto _ : state) {
        const ProcResult r = s->callProcedure("D_SetGoodsPrice;1", {{"@nMode", Variant(1)}});
        if (r.resultSet.rowCount() != Goods)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_PriceListOf10000Goods)->Unit(benchmark::kMillisecond)->Iterations(5);

// Makes one tab-separated line per item. The round shifts the pattern, so an item's price always
// differs from the previous round's: item 0 gets 11.1 in round 1 and 12.2 in round 2, item 10 gets
// 10.0 and then 11.1.
std::string generatorLines(int round)
{
    std::string lines;
    for (int g = 0; g < Goods; ++g)
        lines += goodsId(g) + "\tprice2\t" + std::to_string(10.0 + (g + round) % 11 * 1.1) + "\n";
    return lines;
}

// Mean seconds per run of the two price benchmarks, kept for main; a raw figure of zero there
// means that there is nothing to compare with.
double generatorSeconds = 0, rawSeconds = 0;

void BM_GeneratorWrites10000Prices(benchmark::State& state)
{
    const fs::path file = tempDir() / "prices.db";
    fs::copy_file(openingSet(), file, fs::copy_options::overwrite_existing);
    auto s = Session::openFile(file);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string lines = generatorLines(++round);
        state.ResumeTiming();
        // A clock of its own beside the library's, because main needs the plain seconds of both
        // writers for the ratio.
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = s->callProcedure("D_SetGoodsPrice;1", {{"@nMode", Variant(2)}, {"@szPrices", Variant(lines)}})
                           .returnValue;
        generatorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The return value is compared with the full number of goods, so a partial write counts as
        // a failure.
        if (rc != Goods)
            state.SkipWithError("prices not written");
    }
    generatorSeconds /= static_cast<double>(state.iterations());
}
BENCHMARK(BM_GeneratorWrites10000Prices)->Unit(benchmark::kMillisecond)->Iterations(5);

// SQLite passes lengths in bytes and text that need not end in a null, so the views are built from
// pointer and length.
int noCaseCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

void BM_RawTransactionOf10000PriceUpdates(benchmark::State& state)
{
    const fs::path file = tempDir() / "raw.db";
    fs::copy_file(openingSet(), file, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A collation is registered per connection and is not stored in the file; SQLite refuses a
    // statement that needs CHS on a connection without it.
    sqlite3_create_collation(db, "CHS", SQLITE_UTF8, nullptr, noCaseCompare);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once outside the timing and reused for every update.
    sqlite3_prepare_v2(db, "update d_Goods set price2 = ? where Id = ?", -1, &st, nullptr);
    int round = 0;
    for (auto _ : state) {
        ++round;
        const auto t0 = std::chrono::steady_clock::now();
        // Takes the write lock at the start and puts all 10,000 updates under a single commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int g = 0; g < Goods; ++g) {
            const std::string id = goodsId(g);
            // The same formula as in generatorLines, so both writers store the same pattern of
            // prices.
            sqlite3_bind_double(st, 1, 10.0 + (g + round) % 11 * 1.1);
            // SQLITE_TRANSIENT makes SQLite keep its own copy, as the binding outlives the local
            // string.
            sqlite3_bind_text(st, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    rawSeconds /= static_cast<double>(state.iterations());
    // Finalized first, since sqlite3_close refuses to close a connection that still has prepared
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_RawTransactionOf10000PriceUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long rebuildPeakBefore = 0, rebuildPeakAfter = 0;

// The demo set with 100,000 posted bills of 10 lines, each line with its
// stock movement.
void BM_RebuildOf1000000Lines(benchmark::State& state)
{
    const fs::path file = tempDir() / "large.db";
    {
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(file, o);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_create_collation(db, "CHS", SQLITE_UTF8, nullptr, noCaseCompare);
        // Bills get the ids 1000001 to 1100000. For the lines, i / 10 is an integer division: i
        // from 0 to 9 gives bill 1000001 and i = 999999 gives 1100000, so each bill has ten lines.
        // Ten lines of 10 make up the bill's amount of 100, and each has a movement of -1 piece
        // and -10.
        const char* sql =
            "BEGIN;"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
            " insert into d_Bilndx (BilId, BilType, Date, Number, Uid, Sid, Period, Draft, Amount)"
            " select 1000000 + i, 12, '2026-03-10', 'B' || i, '0000200001', '00001', 3, 2, 100 from n;"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999)"
            " insert into d_BilDetail (Bilid, BilType, Date, Period, Uid, Sid, Gid, Num, Price, Amount)"
            " select 1000001 + i / 10, 12, '2026-03-10', 3, '0000200001', '00001', '0000100001', 1, 10, 10 from n;"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999)"
            " insert into d_StockMove (BilId, BilType, Date, Period, Gid, Sid, Num, Price, Amount)"
            " select 1000001 + i / 10, 12, '2026-03-10', 3, '0000100001', '00001', -1, 10, -10 from n;"
            "COMMIT;";
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied first, because the message is SQLite's memory and is freed on the next line.
            std::string m = err ? err : "error";
            sqlite3_free(err);
            sqlite3_close(db);
            throw std::runtime_error(m);
        }
        sqlite3_close(db);
    }
    auto s = Session::openFile(file);
    // The load above is already in the peak, so only what the rebuild takes beyond it counts as
    // growth.
    rebuildPeakBefore = peakKb();
    for (auto _ : state) {
        const int rc = s->callProcedure("D_initRebuild;1", {{"@Delebase", Variant(0)},
                                                            {"@DeleGoods", Variant(0)},
                                                            {"@DeleDraft", Variant(0)},
                                                            {"@DeleOrder", Variant(0)},
                                                            {"@DelCn", Variant(0)}})
                           .returnValue;
        if (rc != 0)
            state.SkipWithError("rebuild failed");
    }
    rebuildPeakAfter = peakKb();
}
BENCHMARK(BM_RebuildOf1000000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // For example, 0.30 s for the generator against 0.20 s for the raw updates prints 1.50 x.
    if (rawSeconds > 0)
        std::printf("generator_vs_raw_transaction_ratio %.2f x\n", generatorSeconds / rawSeconds);
    // Both figures are in KiB, so a growth of 51,200 prints as 50.0.
    if (rebuildPeakAfter > 0)
        std::printf("rebuild_peak_memory_growth %.1f MB\n", (rebuildPeakAfter - rebuildPeakBefore) / 1024.0);
    std::error_code ec;
    // This form reports a failure through ec instead of throwing, so clean-up does not upset a
    // finished run.
    fs::remove_all(tempDir(), ec);
    return 0;
}
