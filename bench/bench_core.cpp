// GBK conversion, FormatFloat and the collation compare.
#include "Format.h"
#include "Gbk.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// About 1 MB of mixed text as it appears in bills: names, codes, amounts.
const std::string& mixedUtf8()
{
    // Built on the first call and kept, so the encode and decode benchmarks convert the same text
    // and its making stays outside their loops.
    static const std::string text = [] {
        std::string s;
        const char* parts[] = {"商品编码A1001 ", "上海云杉贸易有限公司", " 数量12.50 单价3.20 ",
                               "红富士苹果（一级）", " 2026-03-05 ", "仓库：总仓 "};
        // Whole rounds are appended, so the text ends a little past 1 MiB and no character is cut.
        while (s.size() < (1u << 20))
            for (const char* p : parts)
                s += p;
        return s;
    }();
    return text;
}

void BM_GbkEncode(benchmark::State& state)
{
    const std::string& in = mixedUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(gbk::fromUtf8(in));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_GbkEncode);

void BM_GbkDecode(benchmark::State& state)
{
    // The GBK input is made before the loop, so only the way back is timed.
    const std::string in = gbk::fromUtf8(mixedUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(gbk::toUtf8(in));
    // Bytes are counted on the GBK side, where a Chinese character takes two instead of three in
    // UTF-8, so this rate and the encoder's have different bases.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_GbkDecode);

void BM_CollateChinese20(benchmark::State& state)
{
    const std::string a = "上海云杉贸易有限公司红富士苹果一级品";   // 20 characters
    // Differs from the first text only in its last character, so the common prefix is as long as
    // possible.
    const std::string b = "上海云杉贸易有限公司红富士苹果一级货";
    for (auto _ : state)
        benchmark::DoNotOptimize(gbk::collate(a, b));
}
BENCHMARK(BM_CollateChinese20);

void BM_FormatFloatAmount(benchmark::State& state)
{
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat("#,0.00", v));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatFloatAmount);

void BM_FloatToStr(benchmark::State& state)
{
    double v = 12.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(v));
        // A quarter is exact in binary, so the values stay short (12.5, 12.75, 13) without
        // rounding drift.
        v += 0.25;
    }
}
BENCHMARK(BM_FloatToStr);

} // namespace

BENCHMARK_MAIN();
