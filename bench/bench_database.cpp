// The account-set template: building the demo set, and the indexed reads
// of the trade and stock books on a set with 1,000,000 posted bill lines.
//
// Setup (not timed): the demo template is copied and filled with 100,000
// bills of 10 lines each over one year, with their stock movements and
// partner movements, in one transaction. Each benchmark then runs the query
// a book runs, with fresh parameters per iteration.
#include "BenchLargeSet.h"
#include "database/IndexUpkeep.h"
#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"
#include "platform/core/Gbk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace karst::bench;
using karst::database::BuildTemplate;
using karst::database::TemplateKind;
using karst::database::TemplateOptions;

void BM_BuildDemoTemplate(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        TemplateOptions o;
        o.kind = TemplateKind::Demo;
        BuildTemplate(tempDir() / ("demo" + std::to_string(i++ % 2) + ".db"), o);
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(tempDir() / "demo0.db")) / (1 << 20);
}
BENCHMARK(BM_BuildDemoTemplate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildEmptyTemplate(benchmark::State& state)
{
    for (auto _ : state)
        BuildTemplate(tempDir() / "empty.db", {});
}
BENCHMARK(BM_BuildEmptyTemplate)->Unit(benchmark::kMillisecond)->Iterations(3);

// Stock detail ledger of one goods over one month.
void BM_StockDetailLedger(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, BilId, BilType, Num, Amount, BalNum, BalAmount FROM d_StockMove "
                     "WHERE Gid = ? AND Date BETWEEN ? AND ? ORDER BY Date, Rec");
    int i = 0, rows = 0;
    for (auto _ : state) {
        const int m = i % 12;
        q.text(1, goodsId(i++ * 7 % GoodsCount)).text(2, dateOf(m * 30)).text(3, dateOf(m * 30 + 29));
        rows += q.rows();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
    state.counters["setup_s"] = set.setupSeconds;
    state.counters["file_MB"] = double(set.fileBytes) / (1 << 20);
}
BENCHMARK(BM_StockDetailLedger)->Unit(benchmark::kMicrosecond);

// Stock of one goods in one warehouse at a date.
void BM_StockAtDate(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT BalNum, BalAmount FROM d_StockMove WHERE Sid = ? AND Gid = ? AND Date <= ? "
                     "ORDER BY Date DESC, Rec DESC LIMIT 1");
    int i = 0;
    for (auto _ : state) {
        q.text(1, stockId(i % Warehouses)).text(2, goodsId(i * 13 % GoodsCount)).text(3, dateOf(i * 11 % 365));
        ++i;
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_StockAtDate)->Unit(benchmark::kMicrosecond);

// The stock status book at a past date: every goods and warehouse's last
// balance on or before the date.
void BM_StockStatusAtDate(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT s.Gid, s.SId, (SELECT m.BalNum FROM d_StockMove m WHERE m.Sid = s.SId AND m.Gid = s.Gid "
                     "AND m.Date <= ? ORDER BY m.Date DESC, m.Rec DESC LIMIT 1) AS Num FROM d_stockGoods s");
    int i = 0, rows = 0;
    for (auto _ : state) {
        q.text(1, dateOf(60 + (i++ * 29) % 300));
        rows = q.rows();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_StockStatusAtDate)->Unit(benchmark::kMillisecond);

// Sales summary by goods over one month (the summary books).
void BM_SalesSummaryByGoodsMonth(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Gid, SUM(Num), SUM(TaxAmount), SUM(CostAmount) FROM d_BilDetail "
                     "WHERE BilType IN (12, 13) AND Date BETWEEN ? AND ? GROUP BY Gid");
    int i = 0;
    for (auto _ : state) {
        const int m = i++ % 12;
        q.text(1, dateOf(m * 30)).text(2, dateOf(m * 30 + 29));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_SalesSummaryByGoodsMonth)->Unit(benchmark::kMillisecond);

// Sales detail of one client over the year (the detail books by partner).
void BM_ClientSalesDetailYear(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, Bilid, Gid, Num, Price, TaxAmount FROM d_BilDetail "
                     "WHERE Uid = ? AND Date BETWEEN '2026-01-01' AND '2026-12-31' AND BilType IN (12, 13) "
                     "ORDER BY Date, Rec");
    int i = 0;
    for (auto _ : state) {
        q.text(1, unitId(i++ * 17 % Units));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_ClientSalesDetailYear)->Unit(benchmark::kMicrosecond);

// A partner's receivable running account over the year.
void BM_ReceivableRunningAccount(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, BilId, BilType, YSAmount FROM d_ArapMove WHERE Uid = ? "
                     "AND Date BETWEEN '2026-01-01' AND '2026-12-31' ORDER BY Date, Rec");
    int i = 0;
    for (auto _ : state) {
        q.text(1, unitId(i++ * 31 % Units));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_ReceivableRunningAccount)->Unit(benchmark::kMicrosecond);

// Navigation and bill search: posted sales bills by number.
void BM_BillNavigationList(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT BILID, Number FROM d_Bilndx WHERE Biltype = 12 AND draft = 2 AND Number > ? "
                     "ORDER BY Number LIMIT 1");
    int i = 0;
    for (auto _ : state) {
        char number[32];
        std::snprintf(number, sizeof number, "XS-2026-%06d", i++ * 37 % Bills);
        q.text(1, number);
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_BillNavigationList)->Unit(benchmark::kMicrosecond);

// What opening a set adds for its indexes: on a set already matched with
// the schema, the check of its stamp; on the large set made by an earlier
// program (its two covering bill-line indexes narrower, no stamp), the
// first opening, which makes them again.
void BM_IndexCheckOfACurrentSet(benchmark::State& state)
{
    static const std::filesystem::path demo = [] {
        TemplateOptions o;
        o.kind = TemplateKind::Demo;
        BuildTemplate(tempDir() / "current.db", o);
        return tempDir() / "current.db";
    }();
    auto s = karst::sql::Session::openFile(demo);
    for (auto _ : state)
        if (karst::database::RefreshIndexes(*s).checked)
            state.SkipWithError("a current set was compared");
}
BENCHMARK(BM_IndexCheckOfACurrentSet)->Unit(benchmark::kMicrosecond);

void BM_IndexUpgradeOfTheLargeSetOnFirstOpening(benchmark::State& state)
{
    const auto file = tempDir() / "older-large.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(LargeSet::get().file(), file, std::filesystem::copy_options::overwrite_existing);
        {
            RawDb older(file);
            older.exec("DROP INDEX ix_BilDetail_UidDate; CREATE INDEX ix_BilDetail_UidDate ON d_BilDetail (Uid, Date);"
                       " DROP INDEX ix_BilDetail_TypeGoodsSums; CREATE INDEX ix_BilDetail_TypeGoodsSums ON d_BilDetail (BilType, Gid);"
                       " DELETE FROM d_SystemData WHERE SName = 'IndexStamp'");
        }
        auto s = karst::sql::Session::openFile(file);
        state.ResumeTiming();
        const auto r = karst::database::RefreshIndexes(*s);
        state.counters["indexes_made"] = r.made;
        if (r.made != 2)
            state.SkipWithError("the two indexes were not made");
    }
}
BENCHMARK(BM_IndexUpgradeOfTheLargeSetOnFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return karst::bench::RunLargeSetBenchmarks(argc, argv); }
