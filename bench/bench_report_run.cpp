// The report engine: filling and paginating a list of 1,000 rows of eight
// columns (cold and warm), the whole print path from the stored style to a
// PDF file, and the memory a run of 100,000 rows needs beside one of 1,000
// rows (the engine holds one page at a time), the basic style of a book of
// 100,000 rows and 22 text columns, and a run of 50,000 rows whose pages
// break by height (built twice). Figures are printed as
// "name value unit" lines after the benchmark table.
#include "print/C_RPTStream.h"
#include "print/PrintEntry.h"
#include "print/ReportRun.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "print/printer/crPrinters.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

TDataPacket Rows(int n) {
    TDataPacket p;
    const char* names[] = {"商品编号", "商品名称", "规格", "单位", "数量", "单价", "金额", "备注"};
    for (int c = 0; c < 8; ++c)
        p.Columns.push_back({names[c], c >= 4 && c <= 6 ? TFieldType::ftFloat : TFieldType::ftString, c >= 4 && c <= 6 ? 0 : 30});
    p.Rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        p.Rows.push_back({Variant("G" + std::to_string(i)), Variant("商品名称" + std::to_string(i)), Variant(std::string("规格A")),
                          Variant(std::string("台")), Variant(double(i % 17)), Variant(12.5), Variant(12.5 * (i % 17)),
                          Variant(std::string("备注"))});
    return p;
}

TDataPacket Header() {
    TDataPacket p;
    p.Columns = {{"公司名称", TFieldType::ftString, 40}};
    p.Rows = {{Variant(std::string("云杉商贸"))}};
    return p;
}

TMemoryStream TemplateFor(const TDataPacket& body) {
    TDataPacket h = Header();
    TReportModel m;
    Print::BuildDefaultTemplate(&h, &body, "基准报表", m);
    // A page total under the rows, as list reports have.
    TReportLine* total = m.AddLine();
    for (int i = 0; i < m.Line(m.LineCount() - 2)->CellCount(); ++i) {
        TReportCell* c = total->AddCell();
        c->SetCellWidth(m.Line(m.LineCount() - 2)->Cell(i)->CellWidth());
        c->SetCellText(i == 6 ? "!金额" : i == 5 ? "*金额" : i == 4 ? "^金额" : "");
    }
    m.EveryAllTotal = true;
    m.UpdateLayout();
    TMemoryStream s;
    m.SaveToStream(s);
    return s;
}

void BM_FillAndPaginate1000x8(benchmark::State& state) {
    const TDataPacket body = Rows(1000), header = Header();
    TMemoryStream tpl = TemplateFor(body);
    TReportRun run;
    run.LoadTemplate(tpl);
    for (auto _ : state) {
        run.SetData(&header, &body);
        run.BuildPages();
        benchmark::DoNotOptimize(run.PagesWritten());
    }
    state.counters["pages"] = run.PagesWritten();
    state.SetLabel(state.iterations() == 1 ? "cold" : "warm");
}
BENCHMARK(BM_FillAndPaginate1000x8)->Name("BM_FillAndPaginate1000x8_cold")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndPaginate1000x8)->Name("BM_FillAndPaginate1000x8_warm")->Iterations(10)->Unit(benchmark::kMillisecond);

// Stored style -> engine -> pages -> PDF.
void BM_PrintToPdf1000x8(benchmark::State& state) {
    const TDataPacket body = Rows(1000), header = Header();
    const auto home = std::filesystem::temp_directory_path() / ("bench_report_" + std::to_string(::getpid()));
    ::setenv("PRINT_HOME", home.c_str(), 1);
    {
        TRptModeFile store;
        TMemoryStream tpl = TemplateFor(body);
        store.WriteRPTMode(0, "基准报表.KTX", "默认样式", tpl);
    }
    const auto pdf = home / "out.pdf";
    for (auto _ : state) {
        TRptModeFile store;
        TMemoryStream stream;
        int style = store.ReadPTmodeID("基准报表.KTX");
        store.ReadRPTMode(style, "基准报表.KTX", stream, nullptr);
        TReportRun run;
        run.LoadTemplate(stream);
        run.SetData(&header, &body);
        run.BuildPages();
        Print::TReportControl control;
        control.PageFolder = run.PageFolder();
        control.Model().PageCount = run.PageCount;
        control.PrintFileName = pdf.string();
        control.PrintPageFiles("", 1, false, 0);
    }
    std::error_code ec;
    state.counters["pdf_kb"] = static_cast<double>(std::filesystem::file_size(pdf, ec)) / 1024.0;
    std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_PrintToPdf1000x8)->Iterations(3)->Unit(benchmark::kMillisecond);

// A year's book as a window's grid hands it over: 22 columns, every value a
// text (dates, numbers, names, figures with two decimals).
TDataPacket YearBook(int n) {
    TDataPacket p;
    const char* texts[] = {"日期", "单据编号", "单据类型", "摘要", "商品编号", "商品名称", "规格型号", "单位", "仓库", "往来单位"};
    const char* figures[] = {"入库数量", "入库单价", "入库金额", "出库数量", "出库单价", "出库金额",
                             "结存数量", "结存单价", "结存金额", "成本", "毛利", "税额"};
    for (const char* c : texts) p.Columns.push_back({c, TFieldType::ftString, 40});
    for (const char* c : figures) p.Columns.push_back({c, TFieldType::ftString, 20});
    p.Rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<Variant> r;
        r.push_back(Variant("2026-" + std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 18)));
        r.push_back(Variant("XS-2026-" + std::to_string(100000 + i)));
        r.push_back(Variant(std::string(i % 2 ? "销售出库单" : "进货入库单")));
        r.push_back(Variant("客户订货发出商品第" + std::to_string(i) + "批"));
        r.push_back(Variant("00001" + std::to_string(10000 + i % 500)));
        r.push_back(Variant("不锈钢螺丝钉M" + std::to_string(i % 40)));
        r.push_back(Variant(std::string("10*20mm")));
        r.push_back(Variant(std::string("盒")));
        r.push_back(Variant(std::string("总仓库")));
        r.push_back(Variant("上海云杉商贸有限公司" + std::to_string(i % 30)));
        for (int k = 0; k < 12; ++k) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", double((i * 7 + k * 13) % 100000) + 0.25 * k);
            r.push_back(Variant(std::string(buf)));
        }
        p.Rows.push_back(std::move(r));
    }
    return p;
}

// The basic style of a report without one: every value of the book is
// measured for the column widths.
void BM_BasicStyleOfABook100000x22(benchmark::State& state) {
    const TDataPacket body = YearBook(100000), header = Header();
    for (auto _ : state) {
        TReportModel m;
        Print::BuildDefaultTemplate(&header, &body, "商品库存明细账", m);
        benchmark::DoNotOptimize(m.MaxDataLines);
    }
}
BENCHMARK(BM_BasicStyleOfABook100000x22)->Iterations(3)->Unit(benchmark::kMillisecond);

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Peak memory of a run over its input: the input packet is made first, so
// that what grows is what the engine holds.
double RunPeakGrowthMb(int rows, double& ms, int& pages) {
    const TDataPacket body = Rows(rows), header = Header();
    TMemoryStream tpl = TemplateFor(body);
    const long before = PeakRssKb();
    const auto t0 = std::chrono::steady_clock::now();
    {
        TReportRun run;
        run.LoadTemplate(tpl);
        run.SetData(&header, &body);
        run.BuildPages();
        pages = run.PagesWritten();
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(PeakRssKb() - before) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new TApplication();
    (void)app;
    Print::InstallFontMeasurer();
    Print::InstallPrinterHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The memory figures: a small run first, then the large one; the growth
    // of the peak over each run's own input.
    double smallMs = 0, largeMs = 0;
    int smallPages = 0, largePages = 0;
    const double small = RunPeakGrowthMb(1000, smallMs, smallPages);
    const double large = RunPeakGrowthMb(100000, largeMs, largePages);
    {
        const TDataPacket book = YearBook(100000), header = Header();
        const auto t0 = std::chrono::steady_clock::now();
        TReportModel m;
        Print::BuildDefaultTemplate(&header, &book, "商品库存明细账", m);
        std::printf("report_run_basic_style_100000x22 %.0f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    {
        // A book whose style was made for its short rows, with one row in
        // fifty carrying a summary that wraps over many lines: the pages
        // break by height and the run counts them before writing them.
        TDataPacket book = YearBook(50000);
        const TDataPacket header = Header();
        TReportModel m;
        Print::BuildDefaultTemplate(&header, &book, "商品库存明细账", m);
        TMemoryStream tpl;
        m.SaveToStream(tpl);
        std::string tall;
        for (int k = 0; k < 3; ++k) tall += "客户订货发出商品按合同约定分三次发货本次为第二次发货余款月底结清运费由我方承担";
        for (std::size_t i = 3; i < book.Rows.size(); i += 50) book.Rows[i][3] = Variant(tall);
        const auto t0 = std::chrono::steady_clock::now();
        TReportRun run;
        run.LoadTemplate(tpl);
        run.SetData(&header, &book);
        run.BuildPages();
        std::printf("report_run_build_50000_rows_breaking_by_height %.0f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::printf("report_run_pages_50000_rows_breaking_by_height %d pages\n", run.PagesWritten());
    }
    std::printf("report_run_build_100000_rows %.0f ms\n", largeMs);
    std::printf("report_run_pages_100000_rows %d pages\n", largePages);
    std::printf("report_run_peak_growth_1000_rows %.1f MB\n", small);
    std::printf("report_run_peak_growth_100000_rows %.1f MB\n", large);
    std::printf("report_run_peak_growth_difference %.1f MB\n", large - small);
    return 0;
}
