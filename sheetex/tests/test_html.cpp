/*
 * Renders small workbooks as HTML and checks the markup. SheetText returns one sheet's page as
 * UTF-8 in memory, so tests of layout, styles and escaping compare strings directly. Save writes a
 * frameset file and a folder of pages beside it in GBK, so tests that save convert either the
 * bytes read back or the wanted text before comparing. They work in a folder from FreshDir and
 * remove it at the end.
 */
#include "TestDir.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Gbk.h"
#include "tvk_wawWriters.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
// Reads in binary so that line ends and GBK bytes arrive unchanged. A file that can't be opened
// gives an empty string, which then shows up as a failed search in the caller.
std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
} // namespace

TEST(HtmlWriter, SheetWithoutSpansStartsWithRowZero)
{
    // The expected pixel sizes rest on these shared metrics: a default column is 72 pixels wide at
    // 8 pixels a character, so two columns make the table's 144.
    wawmetrics::SetMetrics(8, 96);
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    TwawXLSRange* r = s->GetRange(0, 0, 0, 0);
    r->SetText("a  b<");
    // With the same line on all four edges the style sheet gets one short border rule; differing
    // edges are written side by side, as a later test shows.
    for (int k : {wawfmt::wawEdgeLeft, wawfmt::wawEdgeRight, wawfmt::wawEdgeTop, wawfmt::wawEdgeBottom})
        r->Borders()[k].LineStyle = 1;
    s->GetRange(1, 0, 1, 0)->SetFloat(12.5);
    // Class c0 belongs to the table and c1 is the font both cells share; c2 is the bordered cell
    // and c3 the plain one. Without merged cells the first row carries the column widths itself,
    // so no sizing row appears.
    const std::string want =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\r\n"
        "<HTML>\r\n"
        "<HEAD>\r\n"
        " <META http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">\r\n"
        " <TITLE>\r\n"
        "  Sheet1\r\n"
        " </TITLE>\r\n"
        "  <STYLE>\r\n"
        ".c0 { border-collapse:collapse } \r\n"
        ".c1 { font-family : '宋体'; font-size : 10pt; font-weight : normal; font-style : normal;  text-decoration : none ; color : #000000 } \r\n"
        ".c2 { border:.5pt solid #000000;  vertical-align:text-bottom;  } \r\n"
        ".c3 {   vertical-align:text-bottom;  } \r\n"
        "  </STYLE>\r\n"
        "</HEAD>\r\n"
        "<BODY>\r\n"
        "<FORM>\r\n"
        "<TABLE style=\"width:144px;height:19px\" class=c0 >\r\n"
        " <TR style=\"height:19px\" >\r\n"
        "  <TD style=\"width:72px\" CLASS=c2>\r\n"
        "  <SPAN CLASS=c1>a &nbsp;b&lt;</SPAN>\r\n"
        "  </TD>\r\n"
        "  <TD style=\"width:72px\" CLASS=c3>\r\n"
        "  <SPAN CLASS=c1>12.5</SPAN>\r\n"
        "  </TD>\r\n"
        " </TR>\r\n"
        " </TABLE>\r\n"
        "</FORM>\r\n"
        "</BODY>\r\n"
        "</HTML>\r\n";
    EXPECT_EQ(TwawHTMLWriter::SheetText(*s), want);
}

TEST(HtmlWriter, SheetWithASpanHasASizingRow)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    // The arguments are left, top, right, bottom, so this is one block of two columns by two rows.
    s->GetRange(0, 0, 1, 1)->SetText("m");
    s->Cols(1)->SetPixelWidth(40);
    std::string t = TwawHTMLWriter::SheetText(*s);
    // The merged cell has no width of its own, so a row of height 0 sets the columns to 72 and 40
    // pixels. The last row has no cells because the block covers it, but it must be there for
    // rowspan=2 to have a second row to span.
    const std::string rows =
        " <TR style=\"height:0px\" >\r\n"
        "  <TD style=\"width:72px\">\r\n"
        "  </TD>\r\n"
        "  <TD style=\"width:40px\">\r\n"
        "  </TD>\r\n"
        " </TR>\r\n"
        " <TR style=\"height:19px\" >\r\n"
        "  <TD rowspan=2 colspan=2 CLASS=c2>\r\n"
        "  <SPAN CLASS=c1>m</SPAN>\r\n"
        "  </TD>\r\n"
        " </TR>\r\n"
        " <TR style=\"height:19px\" >\r\n"
        " </TR>\r\n";
    EXPECT_NE(t.find(rows), std::string::npos) << t;
}

TEST(HtmlWriter, EscapingAndStyleTexts)
{
    // A blank at the start or after another blank becomes &nbsp;, since a browser would drop or
    // merge it; a single blank between words stays.
    EXPECT_EQ(TwawHTMLWriter::Escape(" a  b\"&<>"), "&nbsp;a &nbsp;b&quot;&amp;&lt;&gt;");
    // CR LF, a lone LF and a lone CR each count as one break, so the pair must not yield two <BR>.
    EXPECT_EQ(TwawHTMLWriter::Escape("x\r\ny\nz\r"), "x<BR>\ny<BR>z<BR>");
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    TwawXLSRange* r = s->GetRange(0, 0, 0, 0);
    r->Font().Bold = true;
    r->Font().Underline = true;
    r->Font().StrikeOut = true;
    // Colours hold red in the lowest byte, the reverse of HTML order: 0x0000FF comes out as
    // #ff0000, and the border's 0xFF0000 below as #0000ff.
    r->Font().Color = 0x0000FF;
    r->Style().FillPattern = 17;
    r->Style().PatternColor = 0x00FFFF;
    r->Style().HorizontalAlignment = 3;
    r->Style().VerticalAlignment = 1;
    r->Borders()[wawfmt::wawEdgeTop].LineStyle = 2;
    r->Borders()[wawfmt::wawEdgeLeft].LineStyle = 6;
    r->Borders()[wawfmt::wawEdgeLeft].Color = 0xFF0000;
    s->GetRange(1, 0, 1, 0)->Font().Bold = true;    // same font text, plain cell: classes shared
    std::string t = TwawHTMLWriter::SheetText(*s);
    EXPECT_NE(t.find(".c1 { font-family : '宋体'; font-size : 10pt; font-weight : bold; font-style : normal;  "
                     "text-decoration : underline line-through  ; color : #ff0000 } "),
              std::string::npos);
    // Only the edges that were set are listed, left before top whatever the order of assignment.
    // The pattern colour 0x00FFFF becomes the background #ffff00.
    EXPECT_NE(t.find(".c2 { border-left: 2.0pt double #0000ff;border-top: 1.0pt solid #000000; "
                     "background-color:#ffff00; vertical-align:middle; text-align:right; } "),
              std::string::npos)
        << t;
    // The second cell's font is bold but neither underlined nor red, so it differs from c1 and
    // gets c3. Its cell style has no border or fill, so it gets c4 rather than c2.
    EXPECT_NE(t.find("  <TD style=\"width:72px\" CLASS=c4>\r\n  <SPAN CLASS=c3>"), std::string::npos) << t;
}

TEST(HtmlWriter, SavesFramesetFolderAndPagesInGbk)
{
    auto dir = FreshDir("html");
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    s->SetName("第1页<");
    s->GetRange(0, 0, 0, 0)->SetText("汉字");
    b.AddSheet();
    TwawHTMLWriter w;
    // The folder takes the file's name without its extension plus _files. Pages are numbered from
    // 0 by sheet position, so the "<" in the first sheet's name does not reach a file name.
    w.Save(b, (dir / "rep.htm").string());
    ASSERT_TRUE(std::filesystem::exists(dir / "rep_files" / "header.htm"));
    ASSERT_TRUE(std::filesystem::exists(dir / "rep_files" / "Sheet0.htm"));
    ASSERT_TRUE(std::filesystem::exists(dir / "rep_files" / "Sheet1.htm"));
    std::string frames = Slurp(dir / "rep.htm");
    EXPECT_NE(frames.find("<FRAME name=\"header\" src=\"rep_files/header.htm\" marginwidth=0 marginheight=0>"), std::string::npos);
    EXPECT_NE(frames.find("src=\"rep_files/Sheet0.htm\""), std::string::npos);
    std::string header = gbk::toUtf8(Slurp(dir / "rep_files" / "header.htm"));
    EXPECT_NE(header.find("<font face=\"Arial\">第1页&lt;</FONT>"), std::string::npos);   // tab strip: escaped too
    std::string sheet0 = Slurp(dir / "rep_files" / "Sheet0.htm");
    EXPECT_NE(sheet0.find(gbk::fromUtf8("第1页&lt;")), std::string::npos);
    EXPECT_NE(sheet0.find(gbk::fromUtf8("汉字")), std::string::npos);
    EXPECT_NE(sheet0.find("charset=GBK"), std::string::npos);
    // Characters GBK lacks (a name's rare hanzi, the euro sign, one beyond
    // the basic plane) are written as character references, not as "?".
    s->GetRange(0, 1, 0, 1)->SetText("刘䶮 €5 𠮷?");
    // Saving again to the same path replaces the earlier pages, so the file read next holds the
    // new text.
    w.Save(b, (dir / "rep.htm").string());
    sheet0 = gbk::toUtf8(Slurp(dir / "rep_files" / "Sheet0.htm"));
    // References give the code point in decimal: U+4DAE is 19886 and U+20BB7 is 134071. The euro
    // sign comes back from the page as itself, and the question mark typed in the cell stays one.
    EXPECT_NE(sheet0.find("刘&#19886; €5 &#134071;?"), std::string::npos) << sheet0;
    // Save does not create the missing parent folder; it reports the failure as an EFileError.
    EXPECT_THROW(w.Save(b, (dir / "missing" / "x.htm").string()), EFileError);
    std::filesystem::remove_all(dir);
}

// The frames find their pages whatever the chosen file is called: a name
// with "#", "%", "?", a blank or a quote is written into the links as a
// link spells it, so that a browser does not take "#1_files/header.htm" for
// a place in the page or end the link at the quote.
TEST(HtmlWriter, FramesLinkTheirPagesWhateverTheFileName)
{
    auto dir = FreshDir("html");
    TwawXLSWorkbook b;
    b.AddSheet()->GetRange(0, 0, 0, 0)->SetText("x");
    TwawHTMLWriter w;
    // Characters with a meaning in a link are percent-escaped, the percent sign included: "100%"
    // becomes 100%25. Hanzi that GBK holds stay readable, while 䶮 becomes its three UTF-8 bytes,
    // %E4%B6%AE.
    const struct {
        const char* file;
        const char* link;
    } cases[] = {
        {"3月#1.htm", "3月%231_files"},
        {"利润 100%.htm", "利润%20100%25_files"},
        {"a?b\"c&d.htm", "a%3Fb%22c%26d_files"},
        {"plain.htm", "plain_files"},
        // characters GBK lacks: their UTF-8 bytes escaped, not "?"
        {"刘䶮.htm", "刘%E4%B6%AE_files"},
        {"报表😀.htm", "报表%F0%9F%98%80_files"},
    };
    for (const auto& c : cases) {
        w.Save(b, (dir / c.file).string());
        const std::string frames = gbk::toUtf8(Slurp(dir / c.file));
        EXPECT_NE(frames.find(std::string("src=\"") + c.link + "/header.htm\""), std::string::npos) << c.file << frames;
        EXPECT_NE(frames.find(std::string("src=\"") + c.link + "/Sheet0.htm\""), std::string::npos) << c.file;
        std::string folder = c.file;
        // On disk the folder keeps the name as typed and only the link is escaped. The 4
        // characters cut off are ".htm".
        folder = folder.substr(0, folder.size() - 4) + "_files";
        EXPECT_TRUE(std::filesystem::exists(dir / folder / "Sheet0.htm")) << c.file;
    }
    std::filesystem::remove_all(dir);
}

TEST(HtmlWriter, AFontNameCannotPutMarkupIntoThePage)
{
    // A face name read from a page file goes into the page's style sheet:
    // it cannot close the quotes, the rule or the STYLE element there.
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    TwawXLSRange* r = s->GetRange(0, 0, 0, 0);
    r->SetText("x");
    r->Font().Name = "宋体'}</STYLE><SCRIPT>alert(\"1\");</SCRIPT>";
    const std::string t = TwawHTMLWriter::SheetText(*s);
    EXPECT_EQ(t.find("<SCRIPT"), std::string::npos) << t;
    // The page has a </STYLE> of its own, followed by a line break. Searching for the tag with "<"
    // right behind it finds only one that came from the font name.
    EXPECT_EQ(t.find("</STYLE><"), std::string::npos) << t;
    // Quotes, angle brackets, the brace and the semicolon are dropped, while letters, slashes and
    // parentheses remain as part of the quoted name.
    EXPECT_NE(t.find(".c1 { font-family : '宋体/STYLESCRIPTalert(1)/SCRIPT'; font-size : 10pt;"), std::string::npos) << t;
    // ordinary names stay as they are
    r->Font().Name = "Times New Roman";
    EXPECT_NE(TwawHTMLWriter::SheetText(*s).find("font-family : 'Times New Roman';"), std::string::npos);
}
