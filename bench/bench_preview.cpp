// The preview and printing of a filled report: turning a preview page, and
// printing 34 pages of a 1,000-row report to one PDF file.
#include "print/control/ReportControl.h"
#include "print/core/TemplateStream.h"
#include "print/measure/FontMeasurer.h"
#include "print/preview/Preview.h"
#include "print/printer/crPrinters.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Creates the one QApplication on the first call and returns the same object after that. The
// argument variables are static because QApplication keeps references to them for its whole life.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_preview";
    static char* argv[] = {name, nullptr};
    // The last argument 0 leaves a platform already set in the environment in force. The variable
    // has to be set before the application object is constructed, since Qt picks its platform
    // there.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    static bool ready = false;
    if (!ready) {
        Print::InstallFontMeasurer();
        Print::InstallPrinterHooks();
        ready = true;
    }
    return app;
}

// 34 pages of a 1,000-row report, six columns: a title line, a header
// line and up to 30 rows per page.
const std::filesystem::path& Pages()
{
    // The folder and its 34 files are made once per process, on the first call. The process id in
    // the name keeps two runs at the same time apart.
    static const std::filesystem::path dir = [] {
        App();
        auto d = std::filesystem::temp_directory_path() / ("bench_preview_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        int row = 0;
        for (int page = 1; page <= 34; ++page) {
            TReportModel m;
            TReportLine* title = m.AddLine();
            title->CreateCells(m.LeftMarginPx, 1, 616);
            title->Cell(0)->SetCellText("商品销售明细表");
            title->Cell(0)->HorzAlign = 1;
            TReportLine* head = m.AddLine();
            head->CreateCells(m.LeftMarginPx, 6, 616);
            const char* heads[] = {"品名", "规格", "数量", "单价", "金额", "备注"};
            for (int k = 0; k < 6; ++k) head->Cell(k)->SetCellText(heads[k]);
            // The row number runs on across pages: pages 1 to 33 take 990 rows, and page 34 gets
            // the last ten, 990 to 999.
            for (int r = 0; r < 30 && row < 1000; ++r, ++row) {
                TReportLine* l = m.AddLine();
                l->CreateCells(m.LeftMarginPx, 6, 616);
                l->Cell(0)->SetCellText("商品" + std::to_string(row));
                l->Cell(1)->SetCellText("规格" + std::to_string(row % 7));
                l->Cell(2)->SetCellText(std::to_string(row % 50 + 1));
                l->Cell(3)->SetCellText("12.50");
                // std::to_string writes six decimals, so row 0 with quantity 1 shows 12.500000 and
                // row 49 with quantity 50 shows 625.000000.
                l->Cell(4)->SetCellText(std::to_string((row % 50 + 1) * 12.5));
                l->Cell(5)->SetCellText(row % 3 ? "" : "促销");
            }
            m.UpdateLayout();
            SaveTempPage(m, page, d);
        }
        return d;
    }();
    return dir;
}

// Each iteration is one page turn plus one painting into an image in memory. Writing the page
// files and opening the form happen before the timed loop.
void BM_PreviewPageTurn(benchmark::State& state)
{
    App();
    Print::TPreviewForm f;
    f.Open("商品销售明细表", 34, Pages());
    f.resize(1024, 768);
    f.show();
    bool forward = true;
    QImage screen(f.preview_rpt->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (forward) f.Next();
        else f.Prior();
        // the page is painted as the operator sees it
        f.preview_rpt->render(&screen);
        // Turning round at either end keeps a page to turn to: after page 34 the next step is
        // Prior, after page 1 it is Next.
        if (f.CurrentPage == 34 || f.CurrentPage == 1) forward = !forward;
    }
}
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

void BM_Print34PagesToPdf(benchmark::State& state)
{
    App();
    Print::TReportControl c;
    c.PageFolder = Pages();
    // The count is set by hand to match the files written by Pages(). That call also builds them
    // here, before timing starts.
    c.Model().PageCount = 34;
    c.PrintFileName = (Pages() / "out.pdf").string();
    for (auto _ : state) benchmark::DoNotOptimize(c.PrintPageFiles("1-34", 1, true, 0));
}
BENCHMARK(BM_Print34PagesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
