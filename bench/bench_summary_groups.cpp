// Grouped subtotals on the client: AddGroupSubtotals over 100,000 lines in
// 500 groups, three summed fields (an integer, two floats), as the detail
// book and the running accounts call it. Target: at most 0.3 s.
#include "uCarpetAccount.h"
#include "uClientDataSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<TSClientDataSet> groupSource(int rows, int groups)
{
    auto ds = std::make_unique<TSClientDataSet>();
    ds->FieldDefs().Add("Code", TFieldType::ftString, 10);
    ds->FieldDefs().Add("ClassName", TFieldType::ftString, 40);
    ds->FieldDefs().Add("Date", TFieldType::ftString, 10);
    ds->FieldDefs().Add("Number", TFieldType::ftString, 20);
    ds->FieldDefs().Add("Num", TFieldType::ftInteger);
    ds->FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds->FieldDefs().Add("CostAmount", TFieldType::ftFloat);
    ds->CreateDataSet();
    char code[16], number[24];
    for (int i = 0; i < rows; ++i) {
        const int g = i * groups / rows;
        std::snprintf(code, sizeof code, "%05d", g);
        std::snprintf(number, sizeof number, "XS-%06d", i);
        ds->AppendRecord({Variant(code), Variant(std::string("单位") + code), Variant("2026-03-01"), Variant(number),
                          Variant(1 + i % 20), Variant(12.5 * (1 + i % 7)), Variant(10.0 * (1 + i % 7))});
    }
    return ds;
}

void BM_AddGroupSubtotals100k(benchmark::State& state)
{
    auto src = groupSource(100000, 500);
    long long out = 0;
    for (auto _ : state) {
        auto grouped = AddGroupSubtotals(src.get(), "Code", "ClassName", {"Num", "Amount", "CostAmount"});
        out = grouped->RecordCount();
    }
    state.counters["rows_out"] = double(out);
}
BENCHMARK(BM_AddGroupSubtotals100k)->Unit(benchmark::kMillisecond);

} // namespace
