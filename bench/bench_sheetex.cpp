// Workbook writing: 100,000 rows x 10 columns (five texts, five numbers),
// which takes two sheets since a BIFF8 sheet holds 65,536 rows. Figures:
// filling the model, saving it (BIFF8 stream plus compound document), and
// the peak resident memory of the process. The warm save reuses one
// writer (and its stream buffer); the cold one makes a new writer each time.
// The saves also print the size of the file written (file_MB, in MiB, and
// file_bytes): texts shown once are kept in their cells, shared ones in the
// string table, numbers in RK form where they come back exactly.
#include "tvk_wawBIFF8.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;

std::unique_ptr<TwawXLSWorkbook> MakeBook()
{
    auto book = std::make_unique<TwawXLSWorkbook>();
    TwawXLSWorksheet* sheet = nullptr;
    int base = 0;
    for (int r = 0; r < kRows; ++r) {
        if (r % wawfmt::kMaxRows == 0) {
            sheet = book->AddSheet();
            base = r;
        }
        const int row = r - base;
        for (int c = 0; c < kCols; ++c) {
            TwawXLSRange* rg = sheet->GetRange(c, row, c, row);
            if (c < 5) rg->SetText("商品" + std::to_string(r) + "-" + std::to_string(c));
            else rg->SetFloat(r * 1.25 + c);
        }
    }
    return book;
}

std::string OutFile()
{
    return (std::filesystem::temp_directory_path() / "bench_sheetex.xls").string();
}

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void SizeCounters(benchmark::State& state, const std::string& file)
{
    const auto bytes = static_cast<double>(std::filesystem::file_size(file));
    state.counters["file_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["file_bytes"] = benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1000);
}

void BM_FillModel_100k_x10(benchmark::State& state)
{
    for (auto _ : state) {
        auto book = MakeBook();
        benchmark::DoNotOptimize(book.get());
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_SaveWorkbook_100k_x10(benchmark::State& state)
{
    auto book = MakeBook();
    const std::string file = OutFile();
    TwawExcelWriter w;
    w.Save(*book, file);     // warm-up: first touch of the stream buffer and the file
    for (auto _ : state) w.Save(*book, file);
    SizeCounters(state, file);
    state.counters["peak_rss_MB"] = PeakRssMb();
    std::filesystem::remove(file);
}

// A new writer per save: its stream buffer is touched for the first time.
void BM_SaveWorkbookColdWriter_100k_x10(benchmark::State& state)
{
    auto book = MakeBook();
    const std::string file = OutFile();
    for (auto _ : state) {
        TwawExcelWriter w;
        w.Save(*book, file);
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
    std::filesystem::remove(file);
}

void BM_FillAndSave_100k_x10(benchmark::State& state)
{
    const std::string file = OutFile();
    for (auto _ : state) {
        auto book = MakeBook();
        TwawExcelWriter w;
        w.Save(*book, file);
    }
    SizeCounters(state, file);
    state.counters["peak_rss_MB"] = PeakRssMb();
    std::filesystem::remove(file);
}

} // namespace

BENCHMARK(BM_FillModel_100k_x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWorkbook_100k_x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWorkbookColdWriter_100k_x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndSave_100k_x10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
