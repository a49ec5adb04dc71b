// Rows per page follow the paper: one 40-row report whose style still says
// 46 rows per page (as made for A4) is built and printed to PDF on A4, on
// A5 landscape and on a small custom paper. pdftotext must find every row
// exactly once and the page numbers "第n/m页" counting the pages printed;
// a paper where no row fits is refused.
#include "PrintRunFixture.h"
#include "PrintTestSupport.h"
#include "PrinterFixture.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "UiTesting.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

using namespace printtest;

namespace {

class PaginationPdfTest : public PrintTest::PrinterFixture {
};

struct Paper {
    const char* name;
    int width, height;   // 0.1 mm, as the page is turned
    int landscape;
    bool custom;
};

// A title with the page number, the data row and a page total.
void ListTemplate(Tpl& t, const Paper& p)
{
    t.Line({"库存清单", "`总页码"});
    t.Line({"#名称", "#金额"});
    t.Line({"本页合计", "!金额"});
    t.m.MaxDataLines = 46;
    t.m.PaperName = p.name;
    t.m.PageWidthMM = p.width;
    t.m.PageHeightMM = p.height;
    t.m.Borientation = p.landscape;
}

TDataPacket Rows(int n)
{
    TDataPacket b = Packet({Str("名称"), Num("金额")}, {});
    for (int i = 1; i <= n; ++i) b.Rows.push_back({Variant("R" + std::to_string(i)), Variant(static_cast<double>(i))});
    return b;
}

// Prints the run's pages to `pdf` and checks what pdftotext reads: one
// text page per page, each with its "第n/m页", and the rows R1..R<rows>
// each exactly once over all pages.
void ExpectEveryRowOnceInThePdf(const TReportRun& run, const std::filesystem::path& pdf, int rows)
{
    const int pages = run.PageCount;
    TReportControl c;
    c.PageFolder = run.PageFolder();
    c.Model().PageCount = pages;
    c.PrintFileName = pdf.string();
    ASSERT_TRUE(c.PrintPageFiles("1-" + std::to_string(pages), 1, true, 0));
    const auto text = PrintTest::PdfPages(c.PrintFileName);
    ASSERT_EQ(static_cast<int>(text.size()), pages);
    std::map<int, int> seen;
    const std::regex row("\\bR([0-9]+)\\b");
    for (int n = 1; n <= pages; ++n) {
        const std::string& page = text[static_cast<std::size_t>(n - 1)];
        EXPECT_NE(page.find("第" + std::to_string(n) + "/" + std::to_string(pages) + "页"), std::string::npos)
            << "page " << n << ":\n" << page;
        for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) ++seen[std::stoi((*it)[1])];
    }
    ASSERT_EQ(static_cast<int>(seen.size()), rows);
    for (const auto& [r, times] : seen) EXPECT_EQ(times, 1) << "R" << r;
}

} // namespace

TEST_F(PaginationPdfTest, EveryRowPrintsOnceOnAnyPaperWithRightPageNumbers)
{
    const Paper papers[] = {
        {"A4", 2100, 2970, 0, false},
        {"A5", 2100, 1480, 1, false},
        {"自定义纸张", 2400, 933, 0, true},
    };
    const TDataPacket header = Packet({Str("公司名称")}, {{Variant(std::string("云杉商贸"))}});
    const TDataPacket body = Rows(40);
    std::map<std::string, int> pagesOf;
    for (const Paper& p : papers) {
        SCOPED_TRACE(p.name);
        PrintHome home;
        Tpl t;
        ListTemplate(t, p);
        auto s = t.Stream();
        TReportRun run;
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(&header, &body));
        run.BuildPages();
        const int pages = run.PageCount;
        ASSERT_EQ(run.PagesWritten(), pages);
        pagesOf[p.name] = pages;
        // Every page's last line ends above the bottom margin of its paper.
        for (int n = 1; n <= pages; ++n) {
            TReportModel pg;
            ASSERT_TRUE(pg.LoadTempFile(run.PageFile(n)));
            ASSERT_GT(pg.LineCount(), 0);
            const TReportLine* last = pg.Line(pg.LineCount() - 1);
            EXPECT_LE(last->LineTop() + last->GetLineHeight() + pg.BottomMarginPx, TenthMMToPixels(p.height)) << "page " << n;
            // The page is as large as the style's paper, whatever paper the
            // printer had before.
            EXPECT_EQ(pg.Pageheight(), TenthMMToPixels(p.height)) << "page " << n;
            EXPECT_EQ(pg.PageWidth(), TenthMMToPixels(p.width)) << "page " << n;
        }

        ExpectEveryRowOnceInThePdf(run, home.dir / "list.pdf", 40);
    }
    EXPECT_EQ(pagesOf["A4"], 1);
    EXPECT_GT(pagesOf["A5"], 1);
    EXPECT_GT(pagesOf["自定义纸张"], pagesOf["A5"]);
}

TEST_F(PaginationPdfTest, APaperWithoutRoomForARowIsRefused)
{
    PrintHome home;
    Tpl t;
    ListTemplate(t, {"自定义纸张", 2400, 420, 0, true});
    auto s = t.Stream();
    TReportRun run;
    ASSERT_TRUE(run.LoadTemplate(s));
    const TDataPacket header = Packet({Str("公司名称")}, {{Variant(std::string("云杉商贸"))}});
    const TDataPacket body = Rows(3);
    ASSERT_TRUE(run.SetData(&header, &body));
    run.BuildPages();
    EXPECT_EQ(run.PagesWritten(), 0);
    EXPECT_TRUE(home.Saw(NoRowFitsMessage));
    EXPECT_EQ(RowsThatFit(run.Template()), 0);
}

// Rows taller than the style's (wrapped names) start a new page when the
// next one would end below the printable area: no row lost or cut, the page
// numbers count the pages printed and the page totals add up to the whole.
TEST_F(PaginationPdfTest, TallWrappedRowsBreakThePageByHeight)
{
    PrintHome home;
    Tpl t;
    ListTemplate(t, {"A5", 2100, 1480, 1, false});
    t.m.Wrap = true;
    t.Cell(1, 0)->CellWrap = true;
    TDataPacket body = Packet({Str("名称"), Num("金额")}, {});
    double total = 0;
    for (int i = 1; i <= 40; ++i) {
        std::string name = "R" + std::to_string(i);
        if (i % 4 == 0) name += " 很长的商品名称需要折成好几行才能放得下";
        body.Rows.push_back({Variant(name), Variant(static_cast<double>(i))});
        total += i;
    }
    const TDataPacket header = Packet({Str("公司名称")}, {{Variant(std::string("云杉商贸"))}});
    auto s = t.Stream();
    TReportRun run;
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(&header, &body));
    run.BuildPages();
    SetReportWrapSwitch(false);
    const int pages = run.PageCount;
    ASSERT_EQ(run.PagesWritten(), pages);
    ASSERT_GT(pages, 1);
    double pageTotals = 0;
    for (int n = 1; n <= pages; ++n) {
        TReportModel pg;
        ASSERT_TRUE(pg.LoadTempFile(run.PageFile(n)));
        const TReportLine* last = pg.Line(pg.LineCount() - 1);
        EXPECT_LE(last->LineTop() + last->GetLineHeight() + pg.BottomMarginPx, TenthMMToPixels(1480)) << "page " << n;
        ASSERT_EQ(last->Cell(0)->CellText(), "本页合计");
        pageTotals += std::stod(last->Cell(1)->CellText());
        EXPECT_EQ(pg.Line(0)->Cell(1)->CellText(), "第" + std::to_string(n) + "/" + std::to_string(pages) + "页");
    }
    EXPECT_DOUBLE_EQ(pageTotals, total);

    ExpectEveryRowOnceInThePdf(run, home.dir / "tall.pdf", 40);
}

// One tall row early in a report moves a row of every page on, but the last
// page still holds the rest: the pages come out as many as counted, and
// every one of them is written, numbered and totalled.
TEST_F(PaginationPdfTest, ATallRowThatLeavesThePageCountAsItWasWritesEveryPage)
{
    PrintHome home;
    auto run = [](const TDataPacket& body, TReportRun& r) {
        Tpl t;
        ListTemplate(t, {"A5", 2100, 1480, 1, false});
        t.m.Wrap = true;
        t.Cell(1, 0)->CellWrap = true;
        const TDataPacket header = Packet({Str("公司名称")}, {{Variant(std::string("云杉商贸"))}});
        auto s = t.Stream();
        ASSERT_TRUE(r.LoadTemplate(s));
        ASSERT_TRUE(r.SetData(&header, &body));
        r.BuildPages();
    };
    TReportRun plain;
    run(Rows(200), plain);
    const int perPage = plain.DataLine;
    ASSERT_GT(perPage, 2);
    TDataPacket body = Rows(2 * perPage + 1);
    body.Rows[1][0] = Variant(std::string("R2 很长的商品名称需要折成好几行才能放得下"));
    double total = 0;
    for (int i = 1; i <= 2 * perPage + 1; ++i) total += i;
    TReportRun r;
    run(body, r);
    SetReportWrapSwitch(false);
    ASSERT_EQ(r.PageCount, 3);
    ASSERT_EQ(r.PagesWritten(), 3);
    double pageTotals = 0;
    for (int n = 1; n <= 3; ++n) {
        TReportModel pg;
        ASSERT_TRUE(pg.LoadTempFile(r.PageFile(n))) << "page " << n;
        EXPECT_EQ(pg.Line(0)->Cell(1)->CellText(), "第" + std::to_string(n) + "/3页");
        const TReportLine* last = pg.Line(pg.LineCount() - 1);
        ASSERT_EQ(last->Cell(0)->CellText(), "本页合计");
        pageTotals += std::stod(last->Cell(1)->CellText());
    }
    EXPECT_DOUBLE_EQ(pageTotals, total);
    // The tall row took the room of more than one: page 1 holds fewer rows.
    TReportModel first;
    ASSERT_TRUE(first.LoadTempFile(r.PageFile(1)));
    EXPECT_LT(first.LineCount(), plain.DataLine + 2);
}
