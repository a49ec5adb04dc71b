// The page export: 34 previewed pages of a 1,000-row report to one sheet
// of a BIFF8 workbook.
#include "../sheetex/tests/PageFileBuilder.h"
#include "SheetexCommon.h"
#include "tvk_ExportXlsfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Builds 34 page files once and times the export dialog that turns them into a workbook. The Qt
// application must exist before the first dialog, so the benchmark calls App first. Pages gives
// the folder handed to the dialog, which also receives the output file.
QApplication& App()
{
    // QApplication keeps hold of argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "bench_page_export";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

const std::filesystem::path& Pages()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("bench_export_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // Runs on across the pages: 33 pages take 30 rows each and the last takes the remaining
        // 10.
        int row = 0;
        for (int page = 1; page <= 34; ++page) {
            PageFileBuilder b;
            int top = 76;
            // Adds a line of equally wide cells from x = 76 and moves 20 down. The title's 600
            // spans the six columns of 100.
            auto line = [&](std::vector<std::string> texts, int w) {
                PfLine l;
                l.top = top;
                int x = 76;
                for (auto& t : texts) {
                    PfCell c;
                    c.left = x;
                    c.width = w;
                    c.text = t;
                    l.cells.push_back(c);
                    x += w;
                }
                b.lines.push_back(l);
                top += 20;
            };
            line({"商品销售明细表"}, 600);
            line({"品名", "规格", "数量", "单价", "金额", "备注"}, 100);
            for (int r = 0; r < 30 && row < 1000; ++r, ++row)
                line({"商品" + std::to_string(row), "规格", std::to_string(row % 50 + 1), "12.50",
                      std::to_string((row % 50 + 1) * 12.5), row % 3 ? "" : "促销"},
                     100);
            std::ofstream(d / (std::to_string(page) + ".tmp"), std::ios::binary) << b.Build();
        }
        return d;
    }();
    return dir;
}

void BM_Export34PagesToXls(benchmark::State& state)
{
    App();
    // Answers a message at once, where a real box would wait for a user.
    sheetex::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return sheetex::IDOK; });
    for (auto _ : state) {
        sheetex::TDlgExportXls dlg(34, Pages(), Pages());
        dlg.cbOpenExcel->setChecked(false);
        dlg.EdtFile->setText(QString::fromStdString((Pages() / "out.xls").string()));
        dlg.btOkClick();
        benchmark::DoNotOptimize(dlg.Exported);
    }
}
BENCHMARK(BM_Export34PagesToXls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
