// The grid engine's hot paths: one frame of scrolling and repainting a
// 100,000 x 20 grid (only the visible cells are painted), writing a million
// cell texts, and the memory that 100,000 x 20 short texts take.
#include "BenchTeardown.h"
#include "KarstAligrid.h"
#include <benchmark/benchmark.h>
#include <QImage>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

std::unique_ptr<TStringKarstGrid> filledGrid(int rows, int cols)
{
    auto g = std::make_unique<TStringKarstGrid>(nullptr);
    g->SetBounds(0, 0, 1280, 800);
    g->ColCount = cols;
    g->RowCount = rows;
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c < cols; ++c) g->SetCells(c, r, std::to_string(r * 7 + c) + ".25");
    return g;
}

// One frame: a page down on the scroll bar, then the visible cells painted.
void BM_ScrollAndRepaintFrame(benchmark::State& state)
{
    TStringKarstGrid* grid = &karst::bench::Kept<TStringKarstGrid>([] { return filledGrid(100'000, 20).release(); });
    grid->SetAlignCol(3, TMyAlign::alRight);
    grid->MaskedCols.Add("5");
    grid->Show();
    for (auto _ : state) {
        if (grid->TopRow() > 99'000) grid->VScrollAction(QAbstractSlider::SliderToMinimum);
        grid->VScrollAction(QAbstractSlider::SliderPageStepAdd);
        QImage img = grid->PaintToImage();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["visible_rows"] = grid->VisibleRowCount();
}
BENCHMARK(BM_ScrollAndRepaintFrame)->Unit(benchmark::kMillisecond);

// A million cell texts written into a shown grid.
void BM_SetMillionCells(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<TStringKarstGrid>(nullptr);
        g->SetBounds(0, 0, 1280, 800);
        g->ColCount = 20;
        g->RowCount = 50'001;
        g->Show();
        state.ResumeTiming();
        for (int r = 1; r <= 50'000; ++r)
            for (int c = 0; c < 20; ++c) g->SetCells(c, r, "12.50");
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory taken by 100,000 x 20 short texts.
void BM_MemoryOfShortTexts(benchmark::State& state)
{
    double mb = 0;
    for (auto _ : state) {
        long before = residentBytes();
        auto g = filledGrid(100'000, 20);
        mb = double(residentBytes() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(g.get());
    }
    state.counters["resident_MB"] = mb;
}
BENCHMARK(BM_MemoryOfShortTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
