// The data module's road for a list: DmOpenProc of a procedure returning
// 10,000 rows into a TSClientDataSet with two calculated columns (a price
// from amount and quantity, and a unit display), through the in-process
// connection to the real server object. Setup (template, account set,
// connection) is outside the timed part; the first open is reported apart.
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "testing/ClientFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace karst::sql;
using namespace karst::testing;

namespace {

constexpr int Rows = 10000;

const bool added = AddTestProcedures([](ProcedureRegistry& registry) {
    static ResultSet rows = [] {
        ResultSet r;
        r.columns = {{"Gid", DataType::String, 10}, {"Num", DataType::Float}, {"Amount", DataType::Float},
                     {"UnitRate1", DataType::Float}, {"Unit1", DataType::String, 10},
                     {"Unit2", DataType::String, 10}};
        for (int i = 0; i < Rows; ++i)
            r.rows.push_back({Variant("G" + std::to_string(i)), Variant(double(i % 97)),
                              Variant(i * 1.25), Variant(12.0), Variant("个"), Variant("箱")});
        return r;
    }();
    registry.add({"b_Rows",
                  {{"@n", DataType::Integer}},
                  rows.columns,
                  [](ProcCall& c) {
                      c.setResult(rows);
                      return 0;
                  }});
});

// The shared test server with an empty account set, the data module on it
// logged in.
struct Env {
    std::unique_ptr<TDmClient> dm;
    Env()
    {
        dm = ConnectDataModule(SharedServer::Get().NewAccountSet(AccountSetKind::Empty), Transport::InProcess);
        LogInDataModule(*dm);
    }
};

Env& env()
{
    static Env e;
    return e;
}

void OpenOnce(TSClientDataSet& ds)
{
    ds.CalcExprList.Clear();
    ds.CalcExprList.Add("Price1;Amount/Num");
    ds.CalcExprList.Add("fzNum;#Unit1;Unit2;Num;UnitRate1");
    DmOpenProc("b_Rows", {"@n"}, {Variant(Rows)}, &ds);
    if (ds.RecordCount() != Rows)
        std::abort();
}

void BM_DmOpenProc10kCalc_First(benchmark::State& state)
{
    env();
    for (auto _ : state) {
        TSClientDataSet ds;   // a fresh data set: cold buffers
        OpenOnce(ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DmOpenProc10kCalc_First)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DmOpenProc10kCalc_Warm(benchmark::State& state)
{
    env();
    TSClientDataSet ds;
    OpenOnce(ds);   // untimed warm-up
    for (auto _ : state) {
        OpenOnce(ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DmOpenProc10kCalc_Warm)->Unit(benchmark::kMillisecond);

// The same open without calculated columns: what the transport and the
// data set cost apart from the calculation.
void BM_DmOpenProc10kPlain_Warm(benchmark::State& state)
{
    env();
    TSClientDataSet ds;
    DmOpenProc("b_Rows", {"@n"}, {Variant(Rows)}, &ds);
    for (auto _ : state) {
        DmOpenProc("b_Rows", {"@n"}, {Variant(Rows)}, &ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DmOpenProc10kPlain_Warm)->Unit(benchmark::kMillisecond);

// The calculation alone: a packet of the same 10,000 rows opened locally
// into the data set with and without the two calculated columns.
void CalcOnly(benchmark::State& state, bool calc)
{
    env();
    TSClientDataSet src;
    DmOpenProc("b_Rows", {"@n"}, {Variant(Rows)}, &src);
    const TDataPacket packet = src.Data();
    TSClientDataSet ds;
    for (auto _ : state) {
        ds.Close();
        ds.CalcExprList.Clear();
        if (calc) {
            ds.CalcExprList.Add("Price1;Amount/Num");
            ds.CalcExprList.Add("fzNum;#Unit1;Unit2;Num;UnitRate1");
        }
        ds.SetData(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
void BM_LocalOpen10kWithCalc(benchmark::State& state) { CalcOnly(state, true); }
void BM_LocalOpen10kWithoutCalc(benchmark::State& state) { CalcOnly(state, false); }
BENCHMARK(BM_LocalOpen10kWithCalc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalOpen10kWithoutCalc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
