// Piece rates on the demo books grown by one month of 50,000 records in
// March (500 employees in 10 departments × 100 work orders in 10 work
// classes): the period's list as the entry window reads it, the data of
// the employee pivot (计件工资查询), the work-class statistics
// (工种工序统计表), and a template of 100 lines entered record by record.
// The same month is then loaded by the three windows over the in-process
// server: the entry list with its price column, the pivot and the
// statistics, each from the server call to the filled grid.
#include "BenchTempDir.h"
#include "BenchClient.h"
#include "uPieceRate.h"
#include "uPieceRateStat.h"
#include "uWorkListStat.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "platform/ui/Forms.h"

#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

// These sizes drive both the inserts and the row counts that the benchmarks check, in the direct
// books and in the window set alike. Each employee gets one record for each order, so 500 × 100
// gives the 50,000 rows.
constexpr int PieceEmployees = 500;
constexpr int PieceOrders = 100;
constexpr int PieceClasses = 10;

// The folder is made on the first call and the same path comes back afterwards, so the database
// file and the clean-up in main agree on it.
const fs::path& pieceDir()
{
    static const fs::path d = karst::bench::MakeBenchDir("bench-piecerate-");
    return d;
}

// Employee 7 becomes "90007". The window set relies on this form: it picks the new employees by
// the leading 9 and recovers the number from the digits after it.
std::string pieceEid(int e)
{
    char b[16];
    std::snprintf(b, sizeof b, "9%04d", e);
    return b;
}

// The day is padded to two digits, so that the dates sort as text in calendar order.
std::string pieceDay(int d)
{
    char b[16];
    std::snprintf(b, sizeof b, "%d-03-%02d", karst::database::DemoYear, d);
    return b;
}

// The static initializer builds and fills the set once. Later calls return the same open session,
// so whatever one benchmark writes is there for the next.
Session& pieceBooks()
{
    static std::unique_ptr<Session> s = [] {
        const fs::path file = pieceDir() / "demo.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(file, o);
        auto session = Session::openFile(file);
        // One transaction spans all the inserts; without it SQLite would commit each of the 50,000
        // records on its own.
        session->begin();
        for (int d = 0; d < 10; ++d)
            session->exec("insert into d_Department (Id, ParId, SonNum, PersonCode, FullName) values (?, '00000', 0, ?, ?)",
                          {Variant("8" + std::to_string(1000 + d)), Variant("D" + std::to_string(d)),
                           Variant("车间" + std::to_string(d))});
        // The department comes from e % 10, which spreads 50 employees over each: employee 123 has
        // Id "90123" and department "81003".
        for (int e = 0; e < PieceEmployees; ++e)
            session->exec("insert into d_Employee (Id, PersonCode, FullName, Did) values (?, ?, ?, ?)",
                          {Variant(pieceEid(e)), Variant("P" + pieceEid(e)), Variant("工人" + std::to_string(e)),
                           Variant("8" + std::to_string(1000 + e % 10))});
        for (int c = 0; c < PieceClasses; ++c)
            session->exec("insert into d_Gz_WorkClass (Id, PerSonCode, FullName) values (?, ?, ?)",
                          {Variant(c + 1), Variant("C" + std::to_string(c)), Variant("工种" + std::to_string(c))});
        // Orders go round the classes, ten to each. For k = 23 the order has id 24, class 4 and
        // price 0.73.
        for (int k = 0; k < PieceOrders; ++k)
            session->exec("insert into d_Gz_WorkOrder (id, Wid, PerSonCode, name, Price) values (?, ?, ?, ?, ?)",
                          {Variant(k + 1), Variant(k % PieceClasses + 1), Variant("O" + std::to_string(1000 + k)),
                           Variant("工序" + std::to_string(k)), Variant(0.5 + k * 0.01)});
        for (int e = 0; e < PieceEmployees; ++e)
            for (int k = 0; k < PieceOrders; ++k) {
                // Quantities run from 1 to 40. Employee 3 with k = 25 gives 1 + 46 % 40 = 7, at
                // 0.75 each, so an amount of 5.25.
                const double num = 1 + (e * 7 + k) % 40;
                const double price = 0.5 + k * 0.01;
                // The day wraps at 28, so every date falls in March, in line with the fixed period
                // 3. Quantities are whole and prices have two decimals, so adding 0.5 and
                // truncating to cents only clears the binary rounding noise.
                session->exec("insert into d_Gz_PieceRate (Eid, Did, Date, period, Wid, Oid, Num, Price, Amount)"
                              " values (?, ?, ?, 3, ?, ?, ?, ?, ?)",
                              {Variant(pieceEid(e)), Variant("8" + std::to_string(1000 + e % 10)),
                               Variant(pieceDay(1 + (e + k) % 28)), Variant(k % PieceClasses + 1), Variant(k + 1),
                               Variant(num), Variant(price), Variant(static_cast<double>(static_cast<long long>(num * price * 100 + 0.5)) / 100)});
            }
        session->commit();
        return session;
    }();
    return *s;
}

// The range covers the whole of March, although the generated records stop at the 28th.
const std::string PieceBegin = pieceDay(1);
const std::string PieceEnd = pieceDay(31);

void BM_PieceRateListOfAPeriod(benchmark::State& state)
{
    Session& s = pieceBooks();
    for (auto _ : state) {
        auto r = s.callProcedure("d_Gz_PieceRate;1", {{"@szMode", Variant("S")}, {"@szID", Variant(0)},
                                                      {"@szDateBegin", Variant(PieceBegin)}, {"@szDateEnd", Variant(PieceEnd)}});
        // The count must match exactly; otherwise the run is marked as failed instead of giving a
        // time for a shorter or longer list.
        if (r.resultSet.rowCount() != PieceEmployees * PieceOrders)
            state.SkipWithError(("rows: " + std::to_string(r.resultSet.rowCount())).c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PieceRateListOfAPeriod)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration times two calls together: mode "L", which must give one row per order (100), and
// mode "S", which must give one row per record (50,000).
void BM_PieceRatePivotData(benchmark::State& state)
{
    Session& s = pieceBooks();
    for (auto _ : state) {
        auto l = s.callProcedure("d_Gz_GetWorkList;1", {{"@szMode", Variant("L")}, {"@szDid", Variant("")},
                                                        {"@szDateBegin", Variant(PieceBegin)}, {"@szDateEnd", Variant(PieceEnd)}});
        auto r = s.callProcedure("d_Gz_GetWorkList;1", {{"@szMode", Variant("S")}, {"@szDid", Variant("%")},
                                                        {"@szDateBegin", Variant(PieceBegin)}, {"@szDateEnd", Variant(PieceEnd)}});
        if (l.resultSet.rowCount() != PieceOrders || r.resultSet.rowCount() != PieceEmployees * PieceOrders)
            state.SkipWithError("pivot rows missing");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PieceRatePivotData)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PieceRateWorkClassStatistics(benchmark::State& state)
{
    Session& s = pieceBooks();
    for (auto _ : state) {
        auto r = s.callProcedure("d_Gz_WorkListStat;1", {{"@szCid", Variant("")}, {"@szDateBegin", Variant(PieceBegin)},
                                                         {"@szDateEnd", Variant(PieceEnd)}});
        if (r.resultSet.rowCount() != PieceClasses)
            state.SkipWithError("classes missing");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PieceRateWorkClassStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

// A template of 100 lines entered: one 'A' call per line, as the dialog saves them.
void BM_PieceRateTemplateOf100Lines(benchmark::State& state)
{
    // These calls write to the session whose rows the list and pivot benchmarks count exactly.
    // Benchmarks run in the order they are registered, so this one has to stay after those two.
    Session& s = pieceBooks();
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // The round shifts the employees by one, so a line pairs its order with another
            // employee each time. Five rounds reach employee 99 + 4 = 103, well within the 500.
            auto r = s.callProcedure("d_Gz_PieceRate;1",
                                     {{"@szMode", Variant("A")}, {"@szID", Variant(0)}, {"@szEID", Variant(pieceEid(i + round))},
                                      {"@szDateBegin", Variant(PieceBegin)}, {"@szDateEnd", Variant(PieceEnd)},
                                      {"@szDate", Variant(pieceDay(15))}, {"@szOID", Variant(1 + i % PieceOrders)},
                                      {"@szNum", Variant(3.0)}, {"@szAmount", Variant(1.5)}});
            if (r.returnValue <= 0)
                state.SkipWithError(("refused: " + std::to_string(r.returnValue)).c_str());
        }
        ++round;
    }
}
BENCHMARK(BM_PieceRateTemplateOf100Lines)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- the windows --------------------------------------------------------------

// The demo set of the in-process server with the same month of records.
struct PieceWindowEnv : karst::bench::BenchClient {

    // This set is separate from the direct books but must hold the same month, so its ids, prices
    // and formulas have to change together with those in pieceBooks.
    PieceWindowEnv()
    {
        LoadCurrentPeriod();
        LoadNumberDigits();
        // One statement per base row; the records by crossing the new
        // employees with the orders.
        for (int d = 0; d < 10; ++d)
            session.Exec("insert into d_Department (Id, ParId, SonNum, PersonCode, FullName) values ('8" +
                         std::to_string(1000 + d) + "', '00000', 0, 'D" + std::to_string(d) + "', '车间" +
                         std::to_string(d) + "')");
        for (int e = 0; e < PieceEmployees; ++e)
            session.Exec("insert into d_Employee (Id, PersonCode, FullName, Did) values ('" + pieceEid(e) + "', 'P" +
                         pieceEid(e) + "', '工人" + std::to_string(e) + "', '8" + std::to_string(1000 + e % 10) + "')");
        for (int c = 0; c < PieceClasses; ++c)
            session.Exec("insert into d_Gz_WorkClass (Id, PerSonCode, FullName) values (" + std::to_string(c + 1) +
                         ", 'C" + std::to_string(c) + "', '工种" + std::to_string(c) + "')");
        for (int k = 0; k < PieceOrders; ++k)
            session.Exec("insert into d_Gz_WorkOrder (id, Wid, PerSonCode, name, Price) values (" +
                         std::to_string(k + 1) + ", " + std::to_string(k % PieceClasses + 1) + ", 'O" +
                         std::to_string(1000 + k) + "', '工序" + std::to_string(k) + "', " +
                         std::to_string(0.5 + k * 0.01) + ")");
        const std::string month = std::to_string(karst::database::DemoYear) + "-03-";
        // The SQL repeats the formulas of pieceBooks, with o.id - 1 in the place of k. For "90003"
        // and order 26 the day is 1 + 28 % 28 = 1, padded to "01", and the quantity is 1 + 46 % 40
        // = 7. Only the employees are filtered, so the total of 50,000 rests on the order table
        // holding just the hundred orders added above.
        session.Exec("insert into d_Gz_PieceRate (Eid, Did, Date, period, Wid, Oid, Num, Price, Amount)"
                     " select e.Id, e.Did, '" + month + "' || substr('0' || (1 + (cast(substr(e.Id, 2) as integer) + o.id - 1) % 28), -2),"
                     " 3, o.Wid, o.id, 1 + (cast(substr(e.Id, 2) as integer) * 7 + o.id - 1) % 40, o.Price,"
                     " round((1 + (cast(substr(e.Id, 2) as integer) * 7 + o.id - 1) % 40) * o.Price, 2)"
                     " from d_Employee e cross join d_Gz_WorkOrder o where e.Id like '9%'");
    }
    // The set is built on the first call and then shared by the three window benchmarks.
    static PieceWindowEnv& Get()
    {
        static PieceWindowEnv env;
        return env;
    }
};

void BM_PieceRateListWindow(benchmark::State& state)
{
    PieceWindowEnv::Get();
    // The form is created and its period set before the loop, so the time covers only LoadList,
    // which from the second iteration on refills a grid already loaded.
    TfrmPieceRate f(Application);
    f.SetPeriod("3");
    for (auto _ : state) {
        f.LoadList();
        if (f.GrdMain->RowCount < PieceEmployees * PieceOrders)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_PieceRateListWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PieceRatePivotWindow(benchmark::State& state)
{
    PieceWindowEnv::Get();
    TfrmPieceRateStat f(Application);
    f.SetPeriod(3);
    for (auto _ : state) {
        f.LoadData("");
        // The grid must have at least one row more than there are employees, while the order list
        // must hold exactly the 100 orders.
        if (f.GrdMain->RowCount < PieceEmployees + 1 || f.OrderIds.size() != PieceOrders)
            state.SkipWithError("pivot incomplete");
    }
}
BENCHMARK(BM_PieceRatePivotWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PieceRateStatisticsWindow(benchmark::State& state)
{
    PieceWindowEnv::Get();
    TfrmWorkListStat f(Application);
    f.SetPeriod(3);
    for (auto _ : state) {
        f.LoadData();
        // As in the pivot, at least one row beyond the classes is expected, so 11 or more.
        if (f.GrdMain->RowCount < PieceClasses + 1)
            state.SkipWithError("classes missing");
    }
}
BENCHMARK(BM_PieceRateStatisticsWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Both sets are built before the first benchmark starts, even when a command-line filter
    // selects benchmarks that need only one of them. A failure while building therefore ends the
    // program before anything is measured.
    pieceBooks();
    PieceWindowEnv::Get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The static session still has demo.db open here; a Unix system lets an open file be unlinked.
    // The error code overload keeps a failed removal from throwing, and the result is ignored.
    fs::remove_all(pieceDir(), ec);
    return 0;
}
