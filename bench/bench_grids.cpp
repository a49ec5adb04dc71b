// The column layout file and the arithmetic of one bill line.
#include "uBillCalc.h"
#include "uGridCommType.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

TBillLineMap Line()
{
    TBillLineMap l;
    l.Declare("GID", colkind::Text, "00001");
    l.Declare("NUM", colkind::Qty, "10");
    l.Declare("PRICE", colkind::Price, "5");
    l.Declare("AMOUNT", colkind::Amount, "50");
    l.Declare("DISCOUNT", colkind::Discount, "0.9");
    l.Declare("DISCOUNTPRICE", colkind::Price, "4.5");
    l.Declare("DISCOUNTAMOUNT", colkind::Amount, "45");
    l.Declare("TAX", colkind::TaxRate, "17");
    l.Declare("TAXPRICE", colkind::Price, "5.27");
    l.Declare("TAXAMOUNT", colkind::Amount, "52.65");
    l.Declare("TAXTOTAL", colkind::Amount, "7.65");
    l.Declare("UNITRATE1", colkind::Text, "4");
    l.Declare("FZNUM", colkind::Text, "");
    return l;
}

// Target: one line recomputed in under 10 microseconds.
void BM_RecomputeBillLine(benchmark::State& state)
{
    const char* fields[] = {"NUM", "PRICE", "TAXAMOUNT", "DISCOUNTAMOUNT"};
    TBillLineMap l = Line();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcBillLine(l, fields[i++ & 3]));
    }
}
BENCHMARK(BM_RecomputeBillLine);

void BM_LayoutSaveLoad58(benchmark::State& state)
{
    const auto path = (std::filesystem::temp_directory_path() / "bench_ktxcfg.dat").string();
    std::filesystem::remove(path);
    TColumns m;
    m.LayoutKey = "wide";
    for (int i = 0; i < 58; ++i) m.AddColumn("F" + std::to_string(i), "列", colkind::Qty, -1, 60, true);
    for (auto _ : state) {
        m.SaveColumnLayout(path);
        m.LoadColumnLayout(path);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LayoutSaveLoad58);

}  // namespace

BENCHMARK_MAIN();
