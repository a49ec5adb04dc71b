// Printing page files to PDF: page lists, copies and collation, a page
// setting that changes between pages, missing pages and unwritable files;
// the PDF is read back with poppler's pdftotext and pdfinfo.
#include "PrintTestSupport.h"
#include "PrinterFixture.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "UiTesting.h"
#include <QImage>
#include <gtest/gtest.h>
#include <sstream>

using namespace Print;
using PrintTest::PdfPages;
using PrintTest::PdfPageSizes;

namespace {

// Prints reports to PDF through TReportControl and checks the file that comes out, not the calls
// made on the way. Most tests write numbered page files to a temporary folder, set PageFolder,
// PageCount and PrintFileName on a control, print, and read the PDF's text or page sizes back.
// PrintToFileTest leaves PrintFileName empty, so that the save dialog has to supply it. The last
// tests print nothing: they render the control into an image and look at its pixels, which depends
// on UpdateLayout and UpdatePageSize having run first.
class PrintingTest : public PrintTest::PrinterFixture {
protected:
    // Pages "第1页".."第n页" in the folder.
    void Pages(const std::filesystem::path& dir, int n)
    {
        // Numbers start at 1, as in the page lists; page 2 is the file "2.tmp".
        for (int i = 1; i <= n; ++i) PrintTest::WritePage(dir, i, {"第" + std::to_string(i) + "页"});
    }
    // The page numbers the PDF's pages show, in order.
    static std::vector<int> Shown(const std::filesystem::path& pdf)
    {
        std::vector<int> v;
        for (const std::string& p : PdfPages(pdf)) {
            const auto a = p.find("第"), b = p.find("页", a);
            // 第 takes three bytes in UTF-8, so the digits begin at a + 3. In "第12页" a is 0 and b
            // is 5, which cuts out two bytes, "12". A page without both marks gives 0, which is no
            // page number, so the comparison fails visibly.
            v.push_back(a == std::string::npos || b == std::string::npos ? 0 : std::stoi(p.substr(a + 3, b - a - 3)));
        }
        return v;
    }
};

} // namespace

TEST_F(PrintingTest, PageListsCopiesAndCollation)
{
    PrintTest::TempFolder dir("copies");
    Pages(dir.Path, 5);
    TReportControl c;
    c.PageFolder = dir.Path;
    // The count closes open ranges and cuts long ones: with 5 pages "3-" ends at 5, and "5-7"
    // yields only 5.
    c.Model().PageCount = 5;
    c.PrintFileName = (dir.Path / "out.pdf").string();
    // In filter, 0 keeps all pages of the range, 1 the odd and 2 the even page numbers. The filter
    // goes by page number and not by position: 2-5 with filter 1 gives 3 and 5.
    struct Case {
        const char* name;
        std::string range;
        int copies;
        bool collate;
        int filter;
        std::vector<int> pages;
    } cases[] = {
        {"list", "1,3,5-7", 1, true, 0, {1, 3, 5}},
        {"open end", "3-", 1, true, 0, {3, 4, 5}},
        {"odd of 2-5", "2-5", 1, true, 1, {3, 5}},
        {"even", "1-5", 1, true, 2, {2, 4}},
        {"collated", "1-3", 3, true, 0, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"uncollated", "1-3", 3, false, 0, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {"no copies counts one", "2", 0, false, 0, {2}},
        // Every collated copy, and every copy into a file, is a pass over
        // the pages: a count past the most a print takes prints the most.
        {"copies past the most", "2", TReportControl::kMostCopies + 1, true, 0,
         std::vector<int>(TReportControl::kMostCopies, 2)},
    };
    for (const auto& k : cases) {
        // Without this a case that wrote nothing could pass on the file of the case before.
        std::filesystem::remove(c.PrintFileName);
        ASSERT_TRUE(c.PrintPageFiles(k.range, k.copies, k.collate, k.filter)) << k.name;
        EXPECT_EQ(Shown(c.PrintFileName), k.pages) << k.name;
        // All five pages share one paper, so copies and repeated passes stay within a single
        // document.
        EXPECT_EQ(crPrinter().DocumentCount(), 1) << k.name;
    }
}

TEST_F(PrintingTest, ChineseCellsReadBackInPageOrder)
{
    PrintTest::TempFolder dir("chinese");
    const std::vector<std::vector<std::string>> pages = {
        {"科目", "借方金额", "应收账款", "1,234.50"}, {"库存商品", "贷方金额", "合计", "壹万元整"}};
    for (std::size_t i = 0; i < pages.size(); ++i) PrintTest::WritePage(dir.Path, static_cast<int>(i) + 1, pages[i], 2);
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 2;
    c.PrintFileName = (dir.Path / "cn.pdf").string();
    ASSERT_TRUE(c.PrintPageFiles("1-2", 1, true, 0));
    const auto text = PdfPages(c.PrintFileName);
    // Has to stop the test on a mismatch, since the loop below indexes text by page.
    ASSERT_EQ(text.size(), 2u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Each search starts where the previous cell ended, so a cell that is present but out of
        // order fails as well.
        std::size_t at = 0;
        for (const std::string& cell : pages[i]) {
            const auto f = text[i].find(cell, at);
            ASSERT_NE(f, std::string::npos) << cell << " on page " << i + 1 << ":\n" << text[i];
            at = f + cell.size();
        }
    }
}

TEST_F(PrintingTest, ChangedPaperStartsANewDocumentInTheSameFile)
{
    PrintTest::TempFolder dir("papers");
    PrintTest::WritePage(dir.Path, 1, {"第1页"});
    PrintTest::WritePage(dir.Path, 2, {"第2页"});
    // 240 x 93.3 mm on the custom paper, unlike the two pages before it.
    PrintTest::WritePage(dir.Path, 3, {"第3页"}, 1, "自定义纸张", 2400, 933, true);
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 3;
    c.PrintFileName = (dir.Path / "mixed.pdf").string();
    ASSERT_TRUE(c.PrintPageFiles("1-3", 1, true, 0));
    // Pages 1 and 2 share a setting and form the first document; page 3 opens the second. Both end
    // up in one PDF.
    EXPECT_EQ(crPrinter().DocumentCount(), 2);
    EXPECT_EQ(Shown(c.PrintFileName), (std::vector<int>{1, 2, 3}));
    const auto sizes = PdfPageSizes(c.PrintFileName);
    ASSERT_EQ(sizes.size(), 3u) << PrintTest::RunText("pdfinfo -f 1 -l 9 " + c.PrintFileName);
    // pdfinfo gives sizes in points, 72 to the inch: 210 / 25.4 x 72 = 595.28. Only the whole
    // points are compared, so the number of decimals does not matter.
    EXPECT_EQ(sizes[0].substr(0, 3), "595");   // A4: 595.28 x 841.89
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2].substr(0, 3), "680");   // 240 x 93.3 mm: 680.3 x 264.5
    // The control shows its own grid again afterwards.
    EXPECT_EQ(c.Model().PageCount, 3);
}

TEST_F(PrintingTest, MissingPageIsReportedAndLaterPagesPrinted)
{
    PrintTest::TempFolder dir("missing");
    Pages(dir.Path, 4);
    std::filesystem::remove(dir.Path / "2.tmp");
    // Has to exist before printing starts, so that it collects the messages shown meanwhile.
    PrintTest::MessageLog log;
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 4;
    c.PrintFileName = (dir.Path / "gap.pdf").string();
    // The result is not checked; the message, the pages and the document count describe the
    // outcome.
    c.PrintPageFiles("1-4", 1, true, 0);
    EXPECT_TRUE(log.Has("打印页面2出错,指定的文件不存在或者是格式不正确。"));
    EXPECT_EQ(Shown(c.PrintFileName), (std::vector<int>{1, 3, 4}));
    // Page 3 began a new document after the aborted one.
    EXPECT_EQ(crPrinter().DocumentCount(), 2);
}

TEST_F(PrintingTest, UnwritablePdfIsReportedWithoutAFile)
{
    PrintTest::TempFolder dir("unwritable");
    Pages(dir.Path, 2);
    PrintTest::MessageLog log;
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 2;
    // None of these folders exists, so the file cannot be created.
    c.PrintFileName = (dir.Path / "no" / "such" / "folder" / "x.pdf").string();
    EXPECT_FALSE(c.PrintPageFiles("1-2", 1, true, 0));
    EXPECT_FALSE(log.Texts.empty());
    EXPECT_FALSE(std::filesystem::exists(c.PrintFileName));
    // A failed start must not leave the printer inside a document.
    EXPECT_FALSE(crPrinter().Printing());
    // A bad page list ends the printing with a message and no file.
    log.Texts.clear();
    // This path can be written, so a failure now comes from the list alone: ";" is not a
    // separator.
    c.PrintFileName = (dir.Path / "y.pdf").string();
    EXPECT_FALSE(c.PrintPageFiles("1;2", 1, true, 0));
    EXPECT_FALSE(log.Texts.empty());
    EXPECT_FALSE(std::filesystem::exists(c.PrintFileName));
    // A list that names no page of the report prints nothing, rather than
    // every page.
    for (auto [range, filter] : {std::pair<const char*, int>{"3", 0}, {"9-12", 0}, {"2-1", 0}, {"2", 1}}) {
        // Cleared each round, so that a message belongs to its own case. With two pages, "3" and
        // "9-12" lie past the end, "2-1" runs backwards, and filter 1 removes the even page 2.
        log.Texts.clear();
        EXPECT_FALSE(c.PrintPageFiles(range, 1, true, filter)) << range;
        EXPECT_FALSE(log.Texts.empty()) << range;
        EXPECT_FALSE(std::filesystem::exists(c.PrintFileName)) << range;
    }
}

TEST_F(PrintingTest, PrintCurrentGridAsOnePage)
{
    PrintTest::TempFolder dir("current");
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(c.Model().LeftMarginPx, 1, 200);
    l->Cell(0)->SetCellText("当前页内容");
    // Gives the cells their rectangles. The grid exists only in memory here; no page file or
    // PageFolder is involved.
    c.Model().UpdateLayout();
    c.PrintFileName = (dir.Path / "one.pdf").string();
    ASSERT_TRUE(c.PrintCurrent());
    const auto pages = PdfPages(c.PrintFileName);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("当前页内容"), std::string::npos);
}

TEST_F(PrintingTest, TheDialogIsSkippedWithOnlyTheBuiltInPrinters)
{
    // Replaces the fixture's source, which lists the PDF printer, with one that lists none.
    PrintTest::InstallFakePrinters(false);
    int asked = 0;
    // Answers false as a cancelled dialog would, so the result alone could not show that the
    // dialog was skipped; the counter does.
    PrintDialogs().Print = [&](TReportControl&, std::string&, int&, bool&, int&) {
        ++asked;
        return false;
    };
    TReportControl c;
    EXPECT_FALSE(c.PrintWithDialog());
    EXPECT_EQ(asked, 0);
    // The hook holds a reference to the local counter and would outlive it. The checks above are
    // EXPECTs, so a failed one still reaches this line.
    PrintDialogs().Print = nullptr;
}

namespace {
// Takes the same steps as PrinterFixture, but on top of UiTest, whose Modal answers the file
// dialog.
class PrintToFileTest : public karst::uitest::UiTest {
protected:
    void SetUp() override
    {
        karst::uitest::UiTest::SetUp();
        InstallFontMeasurer();
        PrintTest::InstallFakePrinters();
        InstallPrinterHooks();
    }
    // Undoes the set-up in reverse: the printing parts go first and the base class, set up first,
    // goes last.
    void TearDown() override
    {
        SetPrinterHooks({});
        SetPrinterSource(nullptr);
        SetTextMeasurer(nullptr);
        karst::uitest::UiTest::TearDown();
    }
};
} // namespace

TEST_F(PrintToFileTest, TheSaveDialogProposesTheReportsName)
{
    PrintTest::TempFolder dir("savedialog");
    PrintTest::WritePage(dir.Path, 1, {"甲"});
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 1;
    // The folder part must not reach the proposed name: "/reports/销售单" becomes "销售单.pdf".
    c.Model().ReportName = "/reports/销售单";
    const std::string chosen = (dir.Path / "chosen.pdf").string();
    // The answer has to be in place before printing, because the dialog opens and closes inside
    // PrintPageFiles.
    Modal.ExpectFileDialog(chosen);
    ASSERT_TRUE(c.PrintPageFiles("1", 1, true, 0));
    ASSERT_EQ(Modal.Seen().size(), 1u);
    EXPECT_EQ(Modal.Seen()[0].Text, "销售单.pdf");
    EXPECT_TRUE(std::filesystem::exists(chosen));
    // Cancelling the dialog prints nothing.
    Modal.ExpectFileDialog("");
    // Removes the first print's file, so that the last check speaks for the cancelled print.
    std::filesystem::remove(chosen);
    EXPECT_FALSE(c.PrintPageFiles("1", 1, true, 0));
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(PrintToFileTest, BothPrintCommandsProposeTheReportsNameWithoutItsTemplateExtension)
{
    // The preview's 打印 (all pages) and 打印当前页 (the page shown) propose
    // the same file for a template name as the windows pass it.
    PrintTest::TempFolder dir("savename");
    PrintTest::WritePage(dir.Path, 1, {"甲"});
    struct Case {
        const char* Name;
        bool Current;
    };
    for (const Case& k : {Case{"销售单.KTX", false}, Case{"销售单.KTX", true}, Case{"/reports/销售单.KTX", true}, Case{"销售单", true}}) {
        TReportControl c;
        c.PageFolder = dir.Path;
        // Fills the grid that PrintCurrent prints; PrintPageFiles takes its page from PageFolder
        // instead.
        c.LoadTempFile(dir.Path / "1.tmp");
        c.Model().PageCount = 1;
        // Set after the load, so the name under test holds whatever the page file brings into the
        // model.
        c.Model().ReportName = k.Name;
        const std::string chosen = (dir.Path / "chosen.pdf").string();
        Modal.ExpectFileDialog(chosen);
        ASSERT_TRUE(k.Current ? c.PrintCurrent() : c.PrintPageFiles("1", 1, true, 0)) << k.Name;
        ASSERT_FALSE(Modal.Seen().empty());
        // The last entry is this round's dialog, even if those of earlier rounds are still listed.
        EXPECT_EQ(Modal.Seen().back().Text, "销售单.pdf") << k.Name << (k.Current ? " current" : " all");
        EXPECT_TRUE(std::filesystem::exists(chosen));
        // Lets the next round's check for the file start from nothing.
        std::filesystem::remove(chosen);
    }
}

TEST_F(PrintingTest, WrappedChineseBreaksInThePdfAsMeasured)
{
    PrintTest::TempFolder dir("wrap");
    TReportModel m;
    m.Wrap = true;
    // Three settings work together here: the model's Wrap, this program-wide switch and the cell's
    // CellWrap. The switch outlasts the model, so it is turned off again after printing.
    SetReportWrapSwitch(true);
    TReportLine* l = m.AddLine();
    l->CreateCells(m.LeftMarginPx, 1, 70);
    const std::string text = "应收账款明细余额调节表本月合计";
    l->Cell(0)->CellWrap = true;
    l->Cell(0)->SetCellText(text);
    m.UpdateLayout();
    // Breaks the text at the width of the text rectangle, not of the cell, and only after
    // UpdateLayout has set that rectangle.
    const auto lines = FontMeasurer().BreakLines(l->Cell(0)->LogFont(), text, l->Cell(0)->TextRect.Width(), true, 0);
    // Guards the comparison: a text that fitted on one line would match without any wrapping.
    ASSERT_GE(lines.size(), 3u);
    ASSERT_TRUE(SaveTempPage(m, 1, dir.Path));
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 1;
    c.PrintFileName = (dir.Path / "wrap.pdf").string();
    ASSERT_TRUE(c.PrintPageFiles("1", 1, true, 0));
    SetReportWrapSwitch(false);
    const auto pages = PdfPages(c.PrintFileName);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> got;
    std::istringstream in(pages[0]);
    for (std::string s; std::getline(in, s);) {
        const auto a = s.find_first_not_of(' ');
        // The text read back may be padded with spaces to mimic the page; they are trimmed and
        // blank lines dropped. The sample text has no spaces of its own, so nothing real is lost.
        if (a != std::string::npos) got.push_back(s.substr(a, s.find_last_not_of(' ') - a + 1));
    }
    EXPECT_EQ(got, lines);
}

TEST_F(PrintingTest, PaintingAtZoom)
{
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(c.Model().LeftMarginPx, 1, 200);
    c.Model().UpdateLayout();
    c.UpdatePageSize();
    // Cell rectangles stay in full-size pixels at any zoom, so one copy serves all three rounds.
    const TRect r = l->Cell(0)->CellRect;
    for (int zoom : {100, 50, 200}) {
        c.SetZoom(zoom);
        // Adding 50 before dividing rounds to the nearest pixel: a page 795 wide at zoom 50 gives
        // 39800 / 100 = 398.
        EXPECT_EQ(c.width(), (c.Model().PageWidth() * zoom + 50) / 100) << zoom;
        QImage img(c.size(), QImage::Format_RGB32);
        c.render(&img);
        // The cell's left border at the zoomed place, white beside it.
        const int x = r.Left * zoom / 100, y = (r.Top + r.Bottom) / 2 * zoom / 100;
        int darkest = 255;
        // Scaling can put the border a pixel to either side, so the darkest of three neighbours
        // counts.
        for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, qGray(img.pixel(x + dx, y)));
        EXPECT_LE(darkest, 160) << zoom;
        EXPECT_GT(qGray(img.pixel(x + 6, y)), 200) << zoom;
    }
}

TEST_F(PrintingTest, ZoomedOutPaintingDrawsTheWholePage)
{
    // Cells on the right and at the foot of the page are painted when the
    // page is shown smaller than full size, not only those that lie within
    // the zoomed window's own size.
    TReportControl c;
    TReportModel& m = c.Model();
    const int right = m.PageWidth() - m.RightMarginPx, bottom = m.Pageheight() - m.BottomMarginPx;
    TReportLine* top = m.AddLine();
    // Four equal cells across the printable width, so the last one begins three quarters of the
    // way along it.
    top->CreateCells(m.LeftMarginPx, 4, right - m.LeftMarginPx);
    TReportLine* gap = m.AddLine();
    gap->CreateCells(m.LeftMarginPx, 1, 40);
    // Takes up the printable height less two ordinary lines, the one above and the one below,
    // which puts the foot line right above the bottom margin.
    gap->SetLineHeight(bottom - m.TopMarginPx - 2 * top->GetLineHeight());
    TReportLine* foot = m.AddLine();
    foot->CreateCells(m.LeftMarginPx, 1, 200);
    m.UpdateLayout();
    c.UpdatePageSize();
    const TRect far = top->Cell(3)->CellRect, low = foot->Cell(0)->CellRect;
    // Ensures that the test means something: past half the page, these edges lie outside the
    // window's own size at zoom 50 and 20 when taken in full-size pixels.
    ASSERT_GT(far.Left, m.PageWidth() / 2);
    ASSERT_GT(low.Top, m.Pageheight() / 2);
    for (int zoom : {75, 50, 20}) {
        c.SetZoom(zoom);
        QImage img(c.size(), QImage::Format_RGB32);
        c.render(&img);
        struct Edge {
            const char* what;
            int x, y;
        };
        for (const Edge& e : {Edge{"right cell's left border", far.Left, (far.Top + far.Bottom) / 2},
                              Edge{"foot cell's top border", (low.Left + low.Right) / 2, low.Top}}) {
            // Scaled by plain truncation, so the line may be painted one pixel away; the loops
            // below look at the 3 x 3 pixels around the point.
            const int x = e.x * zoom / 100, y = e.y * zoom / 100;
            int darkest = 255;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(img.pixel(x + dx, y + dy)));
            // a thin line at 20 % is light grey, but never the white page
            EXPECT_LE(darkest, 230) << e.what << " at zoom " << zoom;
        }
    }
}

TEST_F(PrintingTest, ATextWiderThanItsCellIsCutAtTheCellsEdge)
{
    // A long value in a narrow cell (a long condition in a header field)
    // stays within its cell: it neither runs over the next cell nor off the
    // page, on screen and on paper alike.
    TReportControl c;
    TReportModel& m = c.Model();
    TReportLine* l = m.AddLine();
    // Two cells share the 400 pixels, 200 each, far too little for the text that follows.
    l->CreateCells(m.LeftMarginPx, 2, 400);
    TReportCell* narrow = l->Cell(0);
    narrow->SetCellText("进货订单,进货单,进货退货单,付款单,销售订单,销售单,销售退货单,收款单");
    for (int i = 0; i < 2; ++i) {
        // With all borders hidden, a dark pixel can only come from the text.
        l->Cell(i)->SetTopLine(false);
        l->Cell(i)->SetBottomLine(false);
        l->Cell(i)->SetLeftLine(false);
        l->Cell(i)->SetRightLine(false);
    }
    // The print view leaves hidden borders out; the design view would still draw them in grey.
    m.PaintMode = 1;
    m.UpdateLayout();
    c.UpdatePageSize();
    c.SetZoom(100);
    QImage img(c.size(), QImage::Format_RGB32);
    c.render(&img);
    const TRect a = narrow->CellRect, b = l->Cell(1)->CellRect;
    // Counts dark pixels from column x1 up to but not including x2. The rows come from the first
    // cell and suit the second too, as both are on one line.
    auto inkIn = [&](int x1, int x2) {
        int dark = 0;
        for (int x = x1; x < x2; ++x)
            for (int y = a.Top + 1; y < a.Bottom; ++y)
                if (qGray(img.pixel(x, y)) < 160) ++dark;
        return dark;
    };
    // Without this check the zero below would also hold for a page on which no text was drawn at
    // all.
    EXPECT_GT(inkIn(a.Left, a.Right), 20);          // the text is drawn
    EXPECT_EQ(inkIn(b.Left + 1, b.Right - 1), 0);   // and not beside it
}
