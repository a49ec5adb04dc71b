// Client data set figures: a filter and a sort over 100,000 records.
#include "ClientDataSet.h"
#include "platform/core/DateTime.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// One data set serves all the benchmarks here and is filled on the first call only. Whoever sets a
// filter or an order must clear it again, or the next benchmark starts from a changed set.
TClientDataSet& dataSet()
{
    static TClientDataSet ds;
    if (!ds.Active()) {
        TDataPacket p;
        // The values of each row below follow this column order, so a column added or moved here
        // needs the same change there.
        p.Columns = {{"Id", TFieldType::ftInteger, 0, 0, false},   {"Gid", TFieldType::ftString, 20, 0, false},
                     {"Name", TFieldType::ftString, 40, 0, false},  {"Num", TFieldType::ftFloat, 0, 0, false},
                     {"Price", TFieldType::ftFloat, 0, 0, false},   {"Amount", TFieldType::ftBCD, 0, 4, false},
                     {"Date", TFieldType::ftDateTime, 0, 0, false}, {"BilType", TFieldType::ftInteger, 0, 0, false},
                     {"Red", TFieldType::ftString, 1, 0, false},    {"IsCheck", TFieldType::ftBoolean, 0, 0, false}};
        const char* names[] = {"红富士苹果", "香蕉", "上海云杉贸易有限公司", "Apple", "商品", "梨", "apple"};
        TDateTime d0 = EncodeDate(2024, 1, 1);
        std::uint32_t seed = 12345;
        for (int i = 0; i < 100000; ++i) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
            // records on every run.
            seed = seed * 1103515245u + 12345u;
            // Quarter steps from 0 to 249.75: a remainder of 201 gives 50.25, the first value that
            // passes Num > 50.
            double num = static_cast<double>((seed >> 8) % 1000) / 4.0;
            // Seven names with suffixes 0 to 99 make at most 700 different texts, so a sort by
            // Name meets many equal keys. Odd rows get BilType 2, even rows 12, and every seventh
            // row from the first has Red 'T'.
            p.Rows.push_back({Variant(i), Variant("0000" + std::to_string(100000 + (seed >> 4) % 90000)),
                              Variant(std::string(names[(seed >> 12) % 7]) + std::to_string(seed % 100)),
                              Variant(num), Variant(3.25), Variant(num * 3.25), Variant::fromDate(d0 + i % 365),
                              Variant(i % 2 ? 2 : 12), Variant(i % 7 ? "F" : "T"), Variant(i % 3 == 0)});
        }
        ds.SetData(p);
    }
    return ds;
}

void runFilter(benchmark::State& state, const char* filter)
{
    TClientDataSet& ds = dataSet();
    ds.SetIndexFieldNames("");
    ds.SetFilter(filter);
    for (auto _ : state) {
        ds.SetFiltered(true);
        benchmark::DoNotOptimize(ds.RecordCount());
        // Switching the filter off is not timed; it makes the next pass filter the full set again.
        state.PauseTiming();
        ds.SetFiltered(false);
        state.ResumeTiming();
    }
    // Applied once more after the loop only to count the records that pass, then switched off for
    // the next user of the set.
    ds.SetFiltered(true);
    state.counters["visible"] = ds.RecordCount();
    ds.SetFiltered(false);
}

// The first filter and the first sort of the process: their memory is
// touched for the first time (the data set itself is built before).
void BM_FilterAndSort100kCold(benchmark::State& state)
{
    TClientDataSet& ds = dataSet();
    for (auto _ : state) {
        ds.SetFilter("BilType = 2 and Num > 50");
        ds.SetFiltered(true);
        ds.SetFiltered(false);
        ds.SetIndexFieldNames("Name");
        benchmark::DoNotOptimize(ds.RecNo());
    }
    ds.SetIndexFieldNames("");
}
// Benchmarks run in the order they are registered, so this one has to stay first to find the
// memory untouched. A second iteration would already be warm.
BENCHMARK(BM_FilterAndSort100kCold)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_Filter100kNumbers(benchmark::State& state)
{
    runFilter(state, "BilType = 2 and Num > 50");
}
BENCHMARK(BM_Filter100kNumbers)->Unit(benchmark::kMillisecond);

void BM_Filter100kTexts(benchmark::State& state)
{
    runFilter(state, "Red <>'T'and Name like '香蕉%' or Gid in ('0000100001', '0000100002')");
}
BENCHMARK(BM_Filter100kTexts)->Unit(benchmark::kMillisecond);

void runSort(benchmark::State& state, const char* fields)
{
    TClientDataSet& ds = dataSet();
    ds.SetFiltered(false);
    for (auto _ : state) {
        state.PauseTiming();
        // Dropping the order outside the timing makes each pass sort from the unindexed state, not
        // from the result of the pass before.
        ds.SetIndexFieldNames("");
        state.ResumeTiming();
        ds.SetIndexFieldNames(fields);
        benchmark::DoNotOptimize(ds.RecNo());
    }
    ds.SetIndexFieldNames("");
}

void BM_Sort100kText(benchmark::State& state)
{
    runSort(state, "Name");
}
BENCHMARK(BM_Sort100kText)->Unit(benchmark::kMillisecond);

void BM_Sort100kNumberThenDate(benchmark::State& state)
{
    // Num has at most 1,000 different values, so about 100 records share each one and Date has to
    // settle their order.
    runSort(state, "Num;Date");
}
BENCHMARK(BM_Sort100kNumberThenDate)->Unit(benchmark::kMillisecond);

void BM_Locate100kLast(benchmark::State& state)
{
    // Id runs from 0 in load order, so 99999 is in the last record as long as no filter or order
    // is left on.
    TClientDataSet& ds = dataSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(ds.Locate("Id", Variant(99999)));
}
BENCHMARK(BM_Locate100kLast)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
