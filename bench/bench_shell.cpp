// Quick-search codes of record names and the tolerant number reading that
// every typed amount goes through.
#include "KarstOther.h"
#include "uPinyin.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Thirty characters, the length of a long goods or customer name.
const char* const kLongName = "上海云杉贸易有限公司红富士苹果一级果品冷藏仓库管理中心总部门";

// The first call pays for the GBK tables and the first touch of the
// pinyin table's pages.
void BM_MakePyCode30_Cold(benchmark::State& state)
{
    for (auto _ : state) {
        std::string code;
        MakePyCode(kLongName, code);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_MakePyCode30_Cold)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMicrosecond);

void BM_MakePyCode30_Warm(benchmark::State& state)
{
    std::string code;
    code.reserve(64);
    for (auto _ : state) {
        code.clear();
        MakePyCode(kLongName, code);
        benchmark::DoNotOptimize(code.data());
    }
}
BENCHMARK(BM_MakePyCode30_Warm)->Unit(benchmark::kNanosecond);

void BM_GbkToPinyinWhole30(benchmark::State& state)
{
    std::string letters;
    for (auto _ : state) {
        GbkToPinyin(kLongName, PinyinWholeSyllables, 255, letters);
        benchmark::DoNotOptimize(letters.data());
    }
}
BENCHMARK(BM_GbkToPinyinWhole30)->Unit(benchmark::kNanosecond);

void BM_StrToAmount(benchmark::State& state)
{
    const char* texts[] = {"2.675", "  -1234.5元", "12abc", "1e5", "0.004999"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToAmount(texts[i]));
        i = (i + 1) % 5;
    }
}
BENCHMARK(BM_StrToAmount)->Unit(benchmark::kNanosecond);

void BM_RoundWithFormat(benchmark::State& state)
{
    double x = 2.675;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundWithFormat("0.00", x));
        x += 0.001;
    }
}
BENCHMARK(BM_RoundWithFormat)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
