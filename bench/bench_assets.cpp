// Fixed-asset figures on a set of 10,000 straight-line cards: a whole
// depreciation run as the 计提折旧 window makes it (one 'A' call per marked
// card, the closing 'Z' that books the voucher, the list loaded again) with
// its ratio to a raw SQLite transaction of the rows it writes, the run list
// alone, and the depreciation table of 10,000 cards with twelve
// depreciated periods each: its rows read by the procedure, and those rows
// written into the report's grid with the totals of each card.
#include "BenchTempDir.h"
#include "AssetQueryRows.h"
#include "BenchTeardown.h"
#include "Forms.h"
#include "KarstVibGrid.h"
#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"
#include "uClientDataSet.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

// The row counts checked below are all derived from this number, so it can be changed in this one
// place.
constexpr int Cards = 10000;

// The folder of the sets, removed when the program ends.
struct AssetBenchDir {
    fs::path path;
    AssetBenchDir()
    {
        path = karst::bench::MakeBenchDir("bench-assets-");
    }
    ~AssetBenchDir()
    {
        // The error code keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

fs::path assetBenchDir()
{
    // Being static, the folder outlives the benchmarks, which close their sets when they return;
    // it is removed only at exit.
    static const AssetBenchDir dir;
    return dir.path;
}

// A started set in period `period` with 10,000 cards entered in period 1.
std::unique_ptr<Session> assetSet(const char* name, int period)
{
    // Each benchmark passes its own file name, so the changes one makes to its cards do not reach
    // another.
    const fs::path f = assetBenchDir() / name;
    karst::database::BuildTemplate(f, {});
    auto s = Session::openFile(f);
    s->begin();
    s->exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    s->exec("update d_SystemData set SValue = ? where SName = 'Period'", {Variant(std::to_string(period))});
    // The cards agree with themselves: 12,000 over 120 months is 100 a month, so a card used for
    // 59 months has 5,900 accumulated. With at most 59 months used, each one still has months left
    // to depreciate.
    for (int i = 0; i < Cards; ++i)
        s->exec("insert into d_GD_Captial (PersonCode, FullName, KindId, WayId, StateId, Did, InDate, Life, UsedMonths,"
                " OriAmount, AddupAmount, BId, kind, DisKind, IsList, Period) values"
                " (?, ?, 1, 5, 13, '', '', 120, ?, 12000, ?, '0000400007', 0, '平均年限法', 1, 1)",
                {Variant("A" + std::to_string(100000 + i)), Variant("资产" + std::to_string(i)), Variant(i % 60),
                 Variant(100.0 * (i % 60))});
    s->commit();
    return s;
}

std::string periodDay(Session& s, int period)
{
    // Keeps the first ten characters, the "yyyy-mm-dd" part, in case the stored value carries a
    // time as well.
    return s.scalar("select StartDate from d_MonthProc where period = ?", {Variant(period)}).toString().substr(0, 10);
}

NamedValues disArgs(const char* kind, int period, long long id, const std::string& date)
{
    // The three kinds of call share these arguments; only 'A' names its own card in @Id, while 'Z'
    // is given the last card and 'D' is given 0.
    return {{"@ckind", Variant(kind)}, {"@Period", Variant(period)}, {"@Id", Variant(id)},
            {"@Eid", Variant("00000")},  {"@Date", Variant(date)},     {"@Msg", Variant("")}};
}

// Seconds of the raw SQLite transaction below, for the run's ratio.
double assetRawSeconds = 0;

// The rows a run writes (10,000 depreciation rows and card updates) in one
// raw SQLite transaction, the floor the run is compared with.
void BM_RawTransactionOfTheRunsRows(benchmark::State& state)
{
    const fs::path file = assetBenchDir() / "raw.db";
    // Builds the set and closes its session at once, so the raw handle below is the only
    // connection to the file.
    assetSet("raw.db", 2).reset();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    for (auto _ : state) {
        // A clock of its own beside the library's, because the run benchmark needs this figure
        // later; the last iteration's time is the one kept.
        const auto t0 = std::chrono::steady_clock::now();
        // Takes the write lock at the start instead of at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_stmt* upd = nullptr;
        sqlite3_prepare_v2(db, "insert into d_GD_CapitalDisCount (Cid, period, Amount, Rate) values (?, 2, 100, 0.8333)", -1,
                           &ins, nullptr);
        sqlite3_prepare_v2(db, "update d_GD_Captial set AddupAmount = AddupAmount + 100, UsedMonths = UsedMonths + 1 where Id = ?",
                           -1, &upd, nullptr);
        // Relies on the card ids being 1 to Cards without gaps; an id that does not exist would
        // update nothing and make the floor too low.
        for (int id = 1; id <= Cards; ++id) {
            sqlite3_bind_int(ins, 1, id);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            sqlite3_bind_int(upd, 1, id);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(upd);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        assetRawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Emptying the table is not timed and gives each iteration the same start. The card
        // updates stay, which changes their values but not the number of rows written.
        state.PauseTiming();
        sqlite3_exec(db, "delete from d_GD_CapitalDisCount", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_close(db);
}
// Registered before the run benchmark, which divides by the time measured here.
BENCHMARK(BM_RawTransactionOfTheRunsRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunOfTenThousandMarkedCards(benchmark::State& state)
{
    auto s = assetSet("run.db", 2);
    const std::string date = periodDay(*s, 2);
    // The ids are read before the timing starts, as the window already has its marked cards when
    // the run begins.
    std::vector<long long> ids;
    for (const auto& r : s->query("select Id from d_GD_Captial order by Id").rows)
        ids.push_back(r[0].toInt64());
    // Time and count are summed by hand, since the ratio below needs the mean while the benchmark
    // is still running.
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (long long id : ids)
            if (s->callProcedure("d_GD_CapitalDisDo;1", disArgs("A", 2, id, date)).returnValue != 0)
                state.SkipWithError("a card was refused");
        // The closing call must follow all the card calls, as it books what they have depreciated.
        if (s->callProcedure("d_GD_CapitalDisDo;1", disArgs("Z", 2, ids.back(), date)).returnValue != 0)
            state.SkipWithError("the run was refused");
        const auto list = s->callProcedure("d_GD_CapitalList;1", {{"@cKind", Variant("Z")}, {"@nId", Variant(2)}});
        benchmark::DoNotOptimize(list.resultSet.rows.size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        // Takes the run back outside the timing, so that each iteration depreciates period 2 from
        // the same state.
        state.PauseTiming();
        if (s->callProcedure("d_GD_CapitalDisDo;1", disArgs("D", 2, 0, date)).returnValue != 0)
            state.SkipWithError("the reversal was refused");
        state.ResumeTiming();
    }
    // Mean time of a run over the raw time: 6 seconds in 3 runs against 0.05 raw gives 40. When
    // the raw benchmark was not selected its time is 0 and the counter is left out.
    if (assetRawSeconds > 0 && runs > 0)
        state.counters["vs_raw_transaction"] = seconds / runs / assetRawSeconds;
}
BENCHMARK(BM_RunOfTenThousandMarkedCards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunListOfTenThousandCards(benchmark::State& state)
{
    auto s = assetSet("list.db", 2);
    for (auto _ : state) {
        const auto list = s->callProcedure("d_GD_CapitalList;1", {{"@cKind", Variant("Z")}, {"@nId", Variant(2)}});
        // The list has one row per card; a shorter one would look fast without doing the work, so
        // it fails the benchmark.
        if (list.resultSet.rows.size() != Cards)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_RunListOfTenThousandCards)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DepreciationTableTenThousandByTwelve(benchmark::State& state)
{
    auto s = assetSet("table.db", 12);
    s->begin();
    // Twelve statements write 10,000 rows each, 120,000 in all, in one transaction before the
    // timing starts.
    for (int p = 1; p <= 12; ++p)
        s->exec("insert into d_GD_CapitalDisCount (Cid, period, Amount, Rate) select Id, ?, 100, 0.8333 from d_GD_Captial",
                {Variant(p)});
    s->commit();
    for (auto _ : state) {
        const auto table = s->callProcedure("d_GD_QueryTotal;1",
                                            {{"@cKind", Variant("D")}, {"@Period", Variant(12)}, {"@Did", Variant("")}});
        if (table.resultSet.rows.size() != static_cast<std::size_t>(Cards) * 12)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_DepreciationTableTenThousandByTwelve)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows of that table (10,000 cards, 12 periods each) written into the
// report's grid with the opening and two total rows of every card.
void BM_DepreciationTableIntoGrid(benchmark::State& state)
{
    // The records are made in memory without a session, so the loop times the filling of the grid
    // and no query.
    TSClientDataSet ds;
    const std::pair<const char*, TFieldType> fields[] = {
        {"ID", TFieldType::ftString},        {"PerSonCode", TFieldType::ftString}, {"FullName", TFieldType::ftString},
        {"Date", TFieldType::ftString},      {"PreMonth", TFieldType::ftFloat},    {"Evermonth", TFieldType::ftFloat},
        {"OriAmount", TFieldType::ftFloat},  {"AddUpAmount", TFieldType::ftFloat}, {"Period", TFieldType::ftInteger},
        {"Amount", TFieldType::ftFloat},     {"MonthRate", TFieldType::ftFloat}};
    for (const auto& [name, type] : fields)
        ds.FieldDefs().Add(name, type, type == TFieldType::ftString ? 20 : 0);
    ds.CreateDataSet();
    // AppendRecord takes its values by position, so their order must follow the list of fields
    // above.
    for (int card = 0; card < Cards; ++card)
        for (int p = 1; p <= 12; ++p)
            ds.AppendRecord({Variant(std::to_string(card + 1)), Variant("A" + std::to_string(100000 + card)),
                             Variant("资产"), Variant("2026-01-01"), Variant(120.0), Variant(12.0), Variant(12000.0),
                             Variant(1200.0), Variant(p), Variant(100.0), Variant(0.8333)});
    TForm form(nullptr);
    form.SetBounds(0, 0, 1280, 800);
    TVibGrid grid(&form);
    grid.SetBounds(0, 0, 1260, 780);
    for (const char* f : {"FIX", "PerSoncode", "FullName", "Date", "OriAmount", "PreMonth", "Evermonth", "MonthRate",
                          "Period", "Amount", "ID"})
        grid.Columns->AddColumn(f, f, colkind::Text, 0, 0, true);
    grid.ApplyColumns();
    for (auto _ : state) {
        karst::assets::FillDepreciationTable(&ds, &grid);
        // Each card takes 15 rows: one opening, twelve periods and two totals. With two more for
        // the whole grid that makes 150,002.
        if (grid.RowCount != Cards * 15 + 2)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_DepreciationTableIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
