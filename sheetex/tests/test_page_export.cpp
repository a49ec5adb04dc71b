// The page export: page files become worksheets; the workbooks are read
// back with xlrd, an independent reader.
#include "BiffReader.h"
#include "CompoundReader.h"
#include "MessageCapture.h"
#include "PageFileBuilder.h"
#include "TestDir.h"
#include "print/printer/BSpinEdit.h"
#include "tvk_ExportXlsfrm.h"
#include "tvk_wawBIFF8.h"
#include "platform/core/FileIO.h"
#include "platform/core/Gbk.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>

using namespace sheetex;

namespace {

// A window system for the dialog while one test runs; none is left behind,
// so tests that need the library without one keep working in any order.
class AppScope {
public:
    AppScope()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[14] = "sheetex_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

std::string Run(const std::string& cmd)
{
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// What xlrd reads, one fact a line.
std::vector<std::string> Read(const std::filesystem::path& xls)
{
    const std::string py = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string out = Run(py + " '" + SHEETEX_TEST_DATA + "/../read_book.py' '" + xls.string() + "' 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}
bool Has(const std::vector<std::string>& facts, const std::string& f)
{
    return std::find(facts.begin(), facts.end(), f) != facts.end();
}
std::string Dump(const std::vector<std::string>& facts)
{
    std::string s;
    for (const auto& f : facts) s += f + "\n";
    return s;
}

void WritePage(const std::filesystem::path& dir, int n, const PageFileBuilder& b)
{
    std::ofstream f(dir / (std::to_string(n) + ".tmp"), std::ios::binary);
    f << b.Build();
}

// A line of cells, each `w` wide from x, with these texts.
PfLine Row(int top, int x, int w, std::vector<std::string> texts, int height = 30)
{
    PfLine l;
    l.top = top;
    l.minHeight = height;
    for (auto& t : texts) {
        PfCell c;
        c.left = x;
        c.width = w;
        c.lineMinHeight = height;
        c.required = height;
        c.text = t;
        l.cells.push_back(c);
        x += w;
    }
    return l;
}

struct Options {
    std::string file;
    bool multi = false;
    int from = 0, to = 0;   // 0: all pages
};

// Runs the export dialog as an operator would: file, options, OK.
bool Export(int pageCount, const std::filesystem::path& pages, const Options& o, TwawXLSWorkbook** keep = nullptr)
{
    AppScope app;
    SetDialogDriver([&](QDialog& d) {
        auto& dlg = static_cast<TDlgExportXls&>(d);
        dlg.EdtFile->setText(QString::fromStdString(o.file));
        dlg.cbOpenExcel->setChecked(false);
        dlg.CBMultSheet->setChecked(o.multi);
        if (o.from) {
            dlg.RB2->setChecked(true);
            dlg.SptFrom->SetValue(o.from);
            dlg.SptEnd->SetValue(o.to);
        }
        dlg.btOkClick();
        if (keep) *keep = nullptr;
        return dlg.result();
    });
    const bool ok = ExportFormatExcel(pageCount, pages, pages);
    SetDialogDriver(nullptr);
    return ok;
}

} // namespace

TEST(PageExport, CellValuesGridAndStrips)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-values");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"12.50", "-3", "007"}), Row(106, 76, 100, {"1,234", "", "1e5"}),
               Row(136, 76, 100, {"3000000000", "合计", "2.0"})};
    WritePage(dir, 1, b);
    const auto file = dir / "values.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    const auto f = Read(file);
    EXPECT_TRUE(Has(f, "sheet 第1页")) << Dump(f);
    // Column 0 and row 0 are the strips left of and above the first edge.
    EXPECT_TRUE(Has(f, "cell 1 1 number 12.5")) << Dump(f);
    EXPECT_TRUE(Has(f, "cell 1 2 number -3.0"));
    EXPECT_TRUE(Has(f, "cell 1 3 text 007"));
    EXPECT_TRUE(Has(f, "cell 2 1 number 1234.0"));
    EXPECT_TRUE(Has(f, "cell 2 2 text  "));   // an empty cell becomes one blank
    EXPECT_TRUE(Has(f, "cell 2 3 number 100000.0"));
    EXPECT_TRUE(Has(f, "cell 3 1 number 3000000000.0"));
    EXPECT_TRUE(Has(f, "cell 3 2 text 合计"));
    for (const auto& x : f) EXPECT_EQ(x.rfind("merge", 0), std::string::npos) << x;
    EXPECT_TRUE(msgs.shown.empty());
}

// A sheet shows each number as the page does: the decimals, thousands
// separators and currency sign of the report's format; bold where the page
// is bold and normal weight elsewhere.
TEST(PageExport, NumbersKeepThePageFormatAndFontsTheirWeight)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-formats");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"商品", "数量", "金额"}),
               Row(106, 76, 100, {"25.00", "37.50", "1,234.50"}),
               Row(136, 76, 100, {"-3", "\xEF\xBF\xA5" "1,234,567.00", "0.125"}),
               Row(166, 76, 100, {"1,234", "12,34", "1e5"})};
    for (auto& c : b.lines[0].cells) c.weight = 700;
    WritePage(dir, 1, b);
    const auto file = dir / "formats.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    const auto f = Read(file);
    struct Case {
        const char* cell;
        const char* value;
        const char* format;
    } cases[] = {
        {"2 1", "number 25.0", "0.00"},          {"2 2", "number 37.5", "0.00"},
        {"2 3", "number 1234.5", "#,##0.00"},    {"3 1", "number -3.0", "General"},
        {"3 2", "number 1234567.0", "\"\xEF\xBF\xA5\"#,##0.00"}, {"3 3", "number 0.125", "0.000"},
        {"4 1", "number 1234.0", "#,##0"},       {"4 3", "number 100000.0", "General"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Has(f, std::string("cell ") + c.cell + " " + c.value)) << c.cell << "\n" << Dump(f);
        EXPECT_TRUE(Has(f, std::string("format ") + c.cell + " " + c.format)) << c.cell << "\n" << Dump(f);
    }
    // A comma that does not group thousands is no number.
    EXPECT_TRUE(Has(f, "cell 4 2 text 12,34"));
    for (int col = 1; col <= 3; ++col) {
        EXPECT_TRUE(Has(f, "font 1 " + std::to_string(col) + " 700 1")) << Dump(f);
        EXPECT_TRUE(Has(f, "font 2 " + std::to_string(col) + " 400 0")) << Dump(f);
    }
    EXPECT_TRUE(msgs.shown.empty());
    // The reader check shows the workbook to an office suite as well.
    std::filesystem::copy_file(file, FixtureDir() / "page_formats.xls", std::filesystem::copy_options::overwrite_existing);
}

TEST(PageExport, MergesAcrossColumnsAndDownAVerticalBlock)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-merge");
    PageFileBuilder b;
    // Line 0: one cell over the two columns below it. Lines 1-2: the first
    // cell of line 1 covers the first cell of line 2.
    b.lines = {Row(76, 76, 200, {"标题"}), Row(106, 76, 100, {"品名", "数量"}), Row(136, 76, 100, {"", "5"})};
    b.lines[1].cells[0].slaves = {{2, 0}};
    b.lines[2].cells[0].owner = {1, 0};
    WritePage(dir, 1, b);
    const auto file = dir / "merge.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    const auto f = Read(file);
    EXPECT_TRUE(Has(f, "merge 1 1 1 2")) << Dump(f);
    EXPECT_TRUE(Has(f, "cell 1 1 text 标题"));
    // The block is one range over its two rows.
    EXPECT_TRUE(Has(f, "merge 2 3 1 1")) << Dump(f);
    EXPECT_TRUE(Has(f, "cell 2 1 text 品名"));
    EXPECT_TRUE(Has(f, "cell 3 2 number 5.0"));
}

TEST(PageExport, EachBorderSideFromItsOwnLine)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-borders");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"边框"})};
    PfCell& c = b.lines[0].cells[0];
    c.styles = {2, 0, 1, 4};                 // top dot, left solid, right dash, bottom dash-dot-dot
    c.present = {true, true, true, false};
    WritePage(dir, 1, b);
    const auto file = dir / "borders.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    // xlrd: top 4 dotted, left 1 thin, right 3 dashed, bottom 0 none.
    const auto f = Read(file);
    EXPECT_TRUE(Has(f, "border 1 1 4 1 3 0")) << Dump(f);
    EXPECT_EQ(Internal::BorderStyle({true, 2, 0}), 2);
    EXPECT_EQ(Internal::BorderStyle({true, 1, 3}), 9);
    EXPECT_EQ(Internal::BorderStyle({true, 1, 4}), 12);
    EXPECT_EQ(Internal::BorderStyle({true, 1, 7}), 0);
}

TEST(PageExport, SheetsPerPageAndStackedPages)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-pages");
    for (int n = 1; n <= 5; ++n) {
        PageFileBuilder b;
        b.lines = {Row(76, 76, 100, {"第" + std::to_string(n) + "页", "x"}), Row(106, 76, 100, {"a", "b"})};
        WritePage(dir, n, b);
    }
    // Pages 3 to 5 on sheets of their own: named by the export's count.
    const auto multi = dir / "multi.xls";
    ASSERT_TRUE(Export(5, dir, {multi.string(), true, 3, 5}));
    auto f = Read(multi);
    EXPECT_TRUE(Has(f, "sheet 第1页") && Has(f, "sheet 第2页") && Has(f, "sheet 第3页")) << Dump(f);
    EXPECT_FALSE(Has(f, "sheet 第4页"));
    EXPECT_TRUE(Has(f, "cell 1 1 text 第5页"));
    // Three pages on one sheet: each below the last after a page break.
    const auto one = dir / "one.xls";
    ASSERT_TRUE(Export(3, dir, {one.string()}));
    f = Read(one);
    EXPECT_TRUE(Has(f, "cell 1 1 text 第1页")) << Dump(f);
    EXPECT_TRUE(Has(f, "cell 4 1 text 第2页"));
    EXPECT_TRUE(Has(f, "cell 7 1 text 第3页"));
    EXPECT_TRUE(Has(f, "break 3"));
    EXPECT_TRUE(Has(f, "break 6"));
}

TEST(PageExport, PagesOfDifferentLayoutsKeepTheirCellsInPlace)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-layouts");
    PageFileBuilder p1, p2;
    p1.lines = {Row(10, 76, 100, {"甲", "乙"}), Row(30, 76, 100, {"丙", "丁"})};
    // Page 2: a row edge page 1 did not have (40) and other column edges.
    p2.lines = {Row(10, 76, 150, {"合计"}, 30), Row(40, 76, 50, {"一", "二", "三", "四"}, 10)};
    WritePage(dir, 1, p1);
    WritePage(dir, 2, p2);
    const auto file = dir / "layouts.xls";
    ASSERT_TRUE(Export(2, dir, {file.string()}));
    const auto f = Read(file);
    // Columns of both pages: 76, 126, 176, 226, 276 -> columns 1..4.
    EXPECT_TRUE(Has(f, "cell 1 1 text 甲")) << Dump(f);
    EXPECT_TRUE(Has(f, "merge 1 1 1 2"));         // 甲 spans 76..176
    EXPECT_TRUE(Has(f, "cell 1 3 text 乙"));
    EXPECT_TRUE(Has(f, "cell 2 1 text 丙"));
    // Page 2 starts below page 1 (3 row edges: rows 0..2) and runs down.
    EXPECT_TRUE(Has(f, "cell 4 1 text 合计"));
    EXPECT_TRUE(Has(f, "merge 4 4 1 3"));         // 76..226
    EXPECT_TRUE(Has(f, "cell 5 1 text 一"));
    EXPECT_TRUE(Has(f, "cell 5 4 text 四"));
    for (const auto& x : f) {
        int a, b2, c, d;
        if (std::sscanf(x.c_str(), "merge %d %d %d %d", &a, &b2, &c, &d) == 4) {
            EXPECT_LE(a, b2) << x;
            EXPECT_LE(c, d) << x;
        }
    }
}

TEST(PageExport, MarginsInInches)
{
    AppScope app;
    MessageCapture msgs;
    auto dir = FreshDir("export-margins");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"甲"})};
    WritePage(dir, 1, b);
    TDlgExportXls dlg(1, dir, dir);
    dlg.cbOpenExcel->setChecked(false);
    dlg.EdtFile->setText(QString::fromStdString((dir / "margins.xls").string()));
    ASSERT_TRUE(dlg.btOkClick());
    ASSERT_TRUE(dlg.Exported);
    // The page file's 20 mm margins are 0.787 inch, not 0.2.
    const std::string stream = TwawExcelWriter().BuildStream(dlg.Workbook);
    for (std::uint16_t id : {0x0026, 0x0027, 0x0028, 0x0029}) {
        const auto rec = OfId(SplitRecords(stream), id);
        ASSERT_EQ(rec.size(), 1u) << id;
        EXPECT_NEAR(F64(rec[0].data, 0), 20 / 25.4, 1e-9) << id;
    }
    EXPECT_TRUE(msgs.shown.empty());
}

TEST(PageExport, FileKindsAndBadInput)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-kinds");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"甲"})};
    WritePage(dir, 1, b);
    // ".XLS" is BIFF8 (a compound file), ".htm" the HTML frameset.
    ASSERT_TRUE(Export(1, dir, {(dir / "upper.XLS").string()}));
    std::ifstream x(dir / "upper.XLS", std::ios::binary);
    std::string head(8, '\0');
    x.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    ASSERT_TRUE(Export(1, dir, {(dir / "report.htm").string()}));
    EXPECT_TRUE(std::filesystem::exists(dir / "report_files"));

    // Blank name and reversed range: a message and the dialog stays.
    {
        AppScope app;
        TDlgExportXls dlg(3, dir, dir);
        dlg.EdtFile->setText(QStringLiteral("  "));
        EXPECT_FALSE(dlg.btOkClick());
        dlg.EdtFile->setText(QStringLiteral("a.xls"));
        dlg.RB2->setChecked(true);
        dlg.SptFrom->SetValue(3);
        dlg.SptEnd->SetValue(2);
        EXPECT_FALSE(dlg.btOkClick());
        ASSERT_EQ(msgs.shown.size(), 2u);
        EXPECT_EQ(msgs.shown[0].text, "请输入文件名!");
        EXPECT_EQ(msgs.shown[1].text, "请正确输入选定页面。");
        EXPECT_TRUE(dlg.SptFrom->isEnabled());
    }
    // An unwritable file: the message, no file, and the export is false.
    msgs.shown.clear();
    const auto bad = dir / "no" / "such" / "x.xls";
    EXPECT_FALSE(Export(1, dir, {bad.string()}));
    ASSERT_FALSE(msgs.shown.empty());
    EXPECT_EQ(msgs.shown[0].text.rfind("导出到Excel时出错!", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_FALSE(std::filesystem::exists(bad.string() + ".part"));
}

TEST(PageExport, NumberTexts)
{
    struct Case {
        const char* text;
        Internal::TCellValueKind kind;
        double value;
    } cases[] = {
        {"12.50", Internal::TCellValueKind::Float, 12.5}, {"-3", Internal::TCellValueKind::Integer, -3},
        {"007", Internal::TCellValueKind::Text, 0},       {"1,234", Internal::TCellValueKind::Integer, 1234},
        {" ", Internal::TCellValueKind::Text, 0},         {"1e5", Internal::TCellValueKind::Float, 100000},
        {"2147483647", Internal::TCellValueKind::Integer, 2147483647.0},
        {"2147483648", Internal::TCellValueKind::Float, 2147483648.0},
        {"-99999999999", Internal::TCellValueKind::Float, -99999999999.0},
        // Beyond the 15 digits a number keeps, or beyond its range: text.
        {"123456789012345", Internal::TCellValueKind::Float, 123456789012345.0},
        {"0.000123456789012345", Internal::TCellValueKind::Float, 0.000123456789012345},
        {"6222021234567890123", Internal::TCellValueKind::Text, 0},
        {"1234567890123456", Internal::TCellValueKind::Text, 0},
        {"1,234,567,890,123,456", Internal::TCellValueKind::Text, 0},
        {"1234567890.123456", Internal::TCellValueKind::Text, 0},
        {"1e400", Internal::TCellValueKind::Text, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(Internal::CellValueKind(c.text, v), c.kind) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

// A spreadsheet shows a number in the general format with at most 11
// digits. A whole number of more (a bar code, an identity number of the
// page) gets the format that shows every digit instead of 6.90123E+12; a
// shorter one keeps the general format, and an amount keeps its own.
TEST(PageExport, WholeNumbersLongerThanTheGeneralFormatShowsKeepTheirDigitsShown)
{
    struct Case {
        const char* text;
        const char* format;
    } cases[] = {
        {"6901234567890", "0"}, {"123456789012", "0"},         {"-123456789012", "0"},
        {"12345678901", ""},    {"-12345678901", ""},          {"1,234,567,890,123", "#,##0"},
        {"12345678901.25", "0.00"}, {"1e12", ""},              {"2147483647", ""},
    };
    for (const auto& c : cases) {
        double v = 0;
        std::string format;
        Internal::CellValueKind(c.text, v, format);
        EXPECT_EQ(format, c.format) << c.text;
    }

    // The bar code read back from the file: its cell's format record.
    MessageCapture msgs;
    auto dir = FreshDir("export-long-numbers");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 120, {"条码", "数量"}), Row(106, 76, 120, {"6901234567890", "12"})};
    WritePage(dir, 1, b);
    const auto file = dir / "codes.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    std::string bytes;
    ASSERT_TRUE(karst::ReadWholeFile(file, bytes));
    const std::string stream = compound::Stream(bytes, "Workbook");
    const BiffFormats formats = ReadBiffFormats(stream);
    auto formatOf = [&](const BiffCell& c) { return formats.Of(c); };
    const auto cells = ReadBiffCells(stream);
    const BiffCell& code = cells.at({0, 2, 1});
    ASSERT_EQ(code.kind, BiffCell::Number);
    EXPECT_EQ(code.number, 6901234567890.0);
    EXPECT_TRUE(formatOf(code) == u"0") << QString::fromStdU16String(formatOf(code)).toStdString();
    const BiffCell& count = cells.at({0, 2, 2});
    EXPECT_EQ(count.number, 12.0);
    EXPECT_TRUE(formatOf(count) == u"General");
    EXPECT_TRUE(msgs.shown.empty());
}

// A percentage the page shows ("82.83%") is a number in the sheet, shown
// with its percent sign and decimals, so that it can be summed and sorted.
TEST(PageExport, PercentagesAreNumbersShownAsPercentages)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-percent");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"商品", "进货比重", "毛利率"}),
               Row(106, 76, 100, {"电脑整机", "82.83%", "-1.5%"}),
               Row(136, 76, 100, {"电脑配件", "50%", "%"}),
               Row(166, 76, 100, {"合计", "1,250.5%", "完成率100%"})};
    WritePage(dir, 1, b);
    const auto file = dir / "percent.xls";
    ASSERT_TRUE(Export(1, dir, {file.string()}));
    const auto f = Read(file);
    struct Case {
        const char* cell;
        const char* value;
        const char* format;
    } cases[] = {
        {"2 2", "number 0.8283", "0.00%"}, {"2 3", "number -0.015", "0.0%"},
        {"3 2", "number 0.5", "0%"},       {"4 2", "number 12.505", "#,##0.0%"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Has(f, std::string("cell ") + c.cell + " " + c.value)) << c.cell << "\n" << Dump(f);
        EXPECT_TRUE(Has(f, std::string("format ") + c.cell + " " + c.format)) << c.cell << "\n" << Dump(f);
    }
    EXPECT_TRUE(Has(f, "cell 3 3 text %")) << Dump(f);
    EXPECT_TRUE(Has(f, "cell 4 3 text 完成率100%")) << Dump(f);
    EXPECT_TRUE(msgs.shown.empty());
}

// A web page holds texts only: an export to HTML shows each figure as the
// page does ("1,234.50", "25.00", "82.83%"), not as the number behind it.
TEST(PageExport, AnHtmlExportShowsTheFiguresAsThePageDoes)
{
    MessageCapture msgs;
    auto dir = FreshDir("export-html-figures");
    PageFileBuilder b;
    b.lines = {Row(76, 76, 100, {"金额", "数量", "比重"}), Row(106, 76, 100, {"1,234.50", "25.00", "82.83%"})};
    WritePage(dir, 1, b);
    ASSERT_TRUE(Export(1, dir, {(dir / "report.htm").string()}));
    std::string page;
    ASSERT_TRUE(karst::ReadWholeFile(dir / "report_files" / "Sheet0.htm", page));
    page = gbk::toUtf8(page);
    for (const char* shown : {">1,234.50<", ">25.00<", ">82.83%<"}) EXPECT_NE(page.find(shown), std::string::npos) << shown;
    for (const char* number : {">1234.5<", ">25<", ">0.8283<"}) EXPECT_EQ(page.find(number), std::string::npos) << number;
    EXPECT_TRUE(msgs.shown.empty());
}
