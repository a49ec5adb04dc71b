// The report designer: opening a stored template of 500 lines up to its
// first paint, one keystroke in the inline memo (the layout pass and the
// repaint it causes), and saving a style (stream, compress, store) of 30
// and of 500 lines; the compression of the stored format takes nearly all
// of the latter.
// Figures are printed as "name value unit" lines after the benchmark table.
#include "print/C_RPTStream.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "print/designer/DesignForm.h"
#include "print/measure/FontMeasurer.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Default name for both StoreTemplate and Open, so the 500-line template is opened under the name
// it was stored with.
const char* kReport = "基准单.KTX";

TDataPacket Header()
{
    TDataPacket p;
    p.Columns = {{"公司名称", TFieldType::ftString, 40}};
    p.Rows = {{Variant(std::string("云杉商贸"))}};
    return p;
}

// The first column's name is the text that follows # in the cells StoreTemplate writes. Twenty
// rows are enough, since the size that counts here is that of the template.
TDataPacket Body()
{
    TDataPacket p;
    p.Columns = {{"商品名称", TFieldType::ftString, 30}, {"数量", TFieldType::ftFloat, 0}};
    for (int i = 0; i < 20; ++i) p.Rows.push_back({Variant("商品" + std::to_string(i)), Variant(double(i))});
    return p;
}

void StoreTemplate(int lines, const char* report = kReport)
{
    TReportModel m;
    for (int r = 0; r < lines; ++r) {
        TReportLine* l = m.AddLine();
        l->CreateCells(m.LeftMarginPx, 8, 616);
        for (int c = 0; c < 8; ++c) l->Cell(c)->SetCellText(r == 0 ? "标题" + std::to_string(c) : "#商品名称");
    }
    m.UpdateLayout();
    TMemoryStream s;
    m.SaveToStream(s, kTemplateVersion);
    TRptModeFile store;
    store.WriteRPTMode(0, report, "基本", s);
}

// The name is set on both the form and its model before Initialise runs. The packets go in by
// address; the callers declare them before the form, so they outlive it.
std::unique_ptr<Print::TdesignForm> Open(const TDataPacket& h, const TDataPacket& b, const char* report = kReport)
{
    auto f = std::make_unique<Print::TdesignForm>(nullptr);
    f->ReportName = report;
    f->Main_RPT->Model().ReportName = report;
    f->Initialise(&h, &b);
    return f;
}

// Mean milliseconds, written by the benchmarks and printed by main. A benchmark left out by a
// filter keeps its 0.
double gOpenMs = 0, gKeyMs = 0, gSaveMs = 0, gSaveSmallMs = 0;

void BM_OpenTemplate500LinesToFirstPaint(benchmark::State& state)
{
    const TDataPacket h = Header(), b = Body();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        // Timed by hand beside the library's own clock. The form is destroyed after the second
        // reading, so this figure leaves out the teardown that the benchmark table includes.
        const auto t0 = std::chrono::steady_clock::now();
        auto f = Open(h, b);
        // grab renders the widget at once, so the first paint happens inside the timed part
        // without an event loop.
        const QPixmap first = f->Main_RPT->grab(QRect(0, 0, 1024, 768));
        benchmark::DoNotOptimize(first.width());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    gOpenMs = total / n;
}
BENCHMARK(BM_OpenTemplate500LinesToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KeystrokeInTheInlineMemo(benchmark::State& state)
{
    const TDataPacket h = Header(), b = Body();
    auto f = Open(h, b);
    // A cell from the middle of the 500 lines. BeginEdit gets a point 4 to the right of and 3
    // below its top left corner.
    TReportCell* cell = f->Main_RPT->Model().Line(250)->Cell(3);
    f->Main_RPT->BeginEdit(cell->CellRect.Left + 4, cell->CellRect.Top + 3);
    QPlainTextEdit* memo = f->Main_RPT->Memo();
    double total = 0;
    int n = 0;
    // The memo is not cleared between rounds, so its text grows by one letter each time, up to
    // 100.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent delivers the key before it returns, so its handling is part of the measured
        // time.
        QApplication::sendEvent(memo, &press);
        f->Main_RPT->Model().UpdateLayout();
        const QPixmap shot = f->Main_RPT->grab(QRect(0, 0, 1024, 768));
        benchmark::DoNotOptimize(shot.width());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    f->Main_RPT->EndEdit();
    gKeyMs = total / n;
}
BENCHMARK(BM_KeystrokeInTheInlineMemo)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SaveStyle(benchmark::State& state)
{
    const TDataPacket h = Header(), b = Body();
    // The argument picks both the template and the variable for the result: 30 means the small
    // one, other values the 500-line one.
    const bool small = state.range(0) == 30;
    auto f = Open(h, b, small ? "小基准单.KTX" : kReport);
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f->Save();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    (small ? gSaveSmallMs : gSaveMs) = total / n;
}
BENCHMARK(BM_SaveStyle)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, because Qt picks its platform plugin when that is
    // created. A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process id keeps runs going on at the same time out of each other's directories.
    const auto home = std::filesystem::temp_directory_path() / ("bench_designer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("PRINT_HOME", home.c_str(), 1);
    auto* app = new TApplication();
    (void)app;
    Print::InstallFontMeasurer();
    // Answers each message at once, as nobody is there to press a button.
    SetMessageHandler([](const std::string&, const std::string&, int) { return idOk; });
    // The stream on the next line does not create missing directories.
    std::filesystem::create_directories(ModuleDir());
    std::ofstream(ModuleDir() / "PrintFIG.CFG", std::ios::binary) << "CANSAVETO1=YES\r\nEND\r\n";
    StoreTemplate(500);
    // The name has to equal the one BM_SaveStyle passes to Open for 30 lines.
    StoreTemplate(30, "小基准单.KTX");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("designer_open_500_lines_first_paint %.1f ms\n", gOpenMs);
    std::printf("designer_memo_keystroke %.2f ms\n", gKeyMs);
    std::printf("designer_save_style_30_lines %.2f ms\n", gSaveSmallMs);
    std::printf("designer_save_style_500_lines %.2f ms\n", gSaveMs);
    // Done last, since the benchmarks work on the templates stored at the start.
    std::filesystem::remove_all(home);
    return 0;
}
