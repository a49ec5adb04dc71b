// The printer stand-in: paper table, page metrics and PDF output whose text
// layer carries the Chinese text in the embedded CJK font.
#include "Exceptions.h"
#include "UiTesting.h"
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <zlib.h>

using namespace karst::uitest;

namespace {
// Runs the PDF printer through its paper table, page metrics, document output, a path that cannot
// be written, the save dialog and abort. The fixture puts the object returned by Printer() into a
// known state before each test. A document goes from BeginDoc through drawing on the canvas to
// EndDoc or Abort, after which the tests look at the file on disk. The PDF test reads the finished
// file back, inflates its streams and searches them for the code points of the printed text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// All stream bodies of a PDF, inflated where they are compressed.
std::string inflatedStreams(const std::string& pdf)
{
    std::string out;
    size_t pos = 0;
    // The search word also occurs inside "endstream", so the three characters before a hit tell an
    // opening keyword from a closing one.
    while ((pos = pdf.find("stream", pos)) != std::string::npos) {
        if (pos >= 3 && pdf.compare(pos - 3, 3, "end") == 0) {
            pos += 6;
            continue;
        }
        size_t start = pos + 6;
        // The line end after the keyword, CR LF or LF alone, is not part of the data; left in, it
        // would spoil the zlib header and the body would not inflate.
        if (start < pdf.size() && pdf[start] == '\r') ++start;
        if (start < pdf.size() && pdf[start] == '\n') ++start;
        size_t end = pdf.find("endstream", start);
        if (end == std::string::npos) break;
        std::string body = pdf.substr(start, end - start);
        // The inflated size is not known beforehand, so the buffer is a generous guess: a body of
        // 100 bytes gets 6096. A stream that needs more, or is not zlib data, makes uncompress
        // fail and is appended as it stands.
        std::string buf(body.size() * 20 + 4096, '\0');
        uLongf len = uLongf(buf.size());
        if (uncompress(reinterpret_cast<Bytef*>(buf.data()), &len, reinterpret_cast<const Bytef*>(body.data()), uLong(body.size())) == Z_OK)
            out.append(buf.data(), len);
        else
            out += body;
        // The separator keeps the end of one stream and the start of the next from forming a match
        // together.
        out += '\n';
        pos = end + 9;
    }
    return out;
}

std::string upper(std::string s)
{
    // The cast matters because toupper is undefined for negative values, which bytes of binary
    // streams become where char is signed.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

class PrinterTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the printer is reset, so a test does not depend on
        // settings left by an earlier one. The cleared FileName matters to the save dialog test,
        // where BeginDoc has to ask for a file.
        UiTest::SetUp();
        dir = testing::TempDir() + "/ui_printer";
        std::filesystem::create_directories(dir);
        p = Printer();
        p->PrinterIndex = 0;
        p->PaperSize = DMPAPER_A4;
        p->Orientation = poPortrait;
        p->SetMargins(0, 0, 0, 0);
        p->Resolution = 600;
        p->FileName.clear();
    }
    std::string dir;
    TPrinter* p = nullptr;
};

TEST_F(PrinterTest, PrinterListAndPaperTable)
{
    ASSERT_FALSE(p->Printers().empty());
    EXPECT_EQ(p->Printers()[0], TPrinter::PdfPrinterName());
    EXPECT_TRUE(p->IsPdf());
    // The number of printers is the first index past the end, so this checks the exact limit.
    EXPECT_THROW(p->PrinterIndex = int(p->Printers().size()), Exception);

    struct Case {
        int code;
        double w, h;
    } cases[] = {{DMPAPER_A4, 210, 297}, {DMPAPER_A3, 297, 420}, {DMPAPER_A5, 148, 210},
                 {DMPAPER_B5, 182, 257}, {DMPAPER_LETTER, 215.9, 279.4}, {DMPAPER_P16K, 146, 215}};
    for (auto& c : cases) {
        ASSERT_NE(FindPaper(c.code), nullptr) << c.code;
        EXPECT_DOUBLE_EQ(FindPaper(c.code)->WidthMM, c.w);
        EXPECT_DOUBLE_EQ(FindPaper(c.code)->HeightMM, c.h);
    }
    EXPECT_EQ(FindPaper(4711), nullptr);
    EXPECT_THROW(p->PaperSize = 4711, Exception);
    EXPECT_EQ(p->PaperSize, DMPAPER_A4);   // unchanged

    p->SetMargins(10, 10, 10, 10);
    // 190 / 25.4 * 600 is 4488.19 and 277 / 25.4 * 600 is 6543.3; the expected values are the
    // whole dots.
    EXPECT_EQ(p->PageWidth(), 4488);    // (210 - 20) mm at 600 dpi
    EXPECT_EQ(p->PageHeight(), 6543);   // (297 - 20) mm
    // Turning the page swaps its sides. All four margins are equal, so the new width is exactly
    // the former height of 6543 dots.
    p->Orientation = poLandscape;
    EXPECT_DOUBLE_EQ(p->PaperWidthMM(), 297);
    EXPECT_EQ(p->PageWidth(), 6543);
    // The orientation was landscape until here, yet the width reads back as the 241 passed in and
    // not as 140.
    p->SetCustomPaper(241, 140);
    EXPECT_EQ(p->PaperSize, DMPAPER_USER);
    EXPECT_DOUBLE_EQ(p->PaperWidthMM(), 241);
    EXPECT_THROW(p->SetCustomPaper(0, 100), Exception);
}

TEST_F(PrinterTest, PdfCarriesTheChineseTextInTheCjkFont)
{
    p->FileName = dir + "/report.pdf";
    p->Title = "销售日报";
    ASSERT_TRUE(p->BeginDoc());
    EXPECT_TRUE(p->Printing());
    // The pointer is kept across NewPage, so the test relies on the canvas staying the same object
    // for the whole document.
    TCanvas* c = p->Canvas;
    EXPECT_EQ(c->PixelsPerInch(), 600);
    c->Font->Name = "宋体";
    c->Font->Size = 12;
    c->Brush->Style = bsClear;
    c->TextOut(300, 300, "中文合计 ABC");
    c->Rectangle(250, 250, 3000, 600);
    p->Orientation = poLandscape;   // from the next page on
    p->NewPage();
    c->TextOut(300, 300, "第二页");
    EXPECT_EQ(p->PageNumber(), 2);
    p->EndDoc();
    EXPECT_FALSE(p->Printing());

    std::string pdf = readFile(p->FileName);
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("WenQuanYi"), std::string::npos) << "the CJK font is embedded";
    // The class [^s] keeps the page tree node "/Type /Pages" out of the count, leaving one match
    // per page object.
    std::regex page(R"(/Type\s*/Page[^s])");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 2);
    // The text layer maps glyphs back to 中 (U+4E2D) and 页 (U+9875).
    std::string streams = upper(inflatedStreams(pdf));
    // Upper-casing the streams first lets the hex digits match whichever case the PDF writer used.
    EXPECT_NE(streams.find("4E2D"), std::string::npos);
    EXPECT_NE(streams.find("9875"), std::string::npos);
    // The second page lies landscape.
    std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+))");
    std::vector<std::pair<double, double>> boxes;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        boxes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    // Fatal on purpose: the lines below index both boxes and must not run with fewer.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LT(boxes[0].first, boxes[0].second);
    EXPECT_GT(boxes[1].first, boxes[1].second);
}

TEST_F(PrinterTest, UnwritablePathIsAClearErrorAndNothingStarts)
{
    p->FileName = "/nonexistent-folder/sub/out.pdf";
    // A try block instead of EXPECT_THROW gives access to the message, which has to name the path.
    // Another exception type would escape the handler and fail the test.
    try {
        p->BeginDoc();
        ADD_FAILURE() << "BeginDoc started";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/sub/out.pdf"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(p->Printing());
    EXPECT_THROW(p->NewPage(), Exception);
}

TEST_F(PrinterTest, SaveDialogChoosesTheFileAndAbortRemovesIt)
{
    // An empty answer stands for a cancelled dialog; BeginDoc then returns false without throwing.
    Modal.ExpectFileDialog("");   // cancelled
    EXPECT_FALSE(p->BeginDoc());
    EXPECT_FALSE(p->Printing());

    std::string chosen = dir + "/chosen";
    Modal.ExpectFileDialog(chosen);
    ASSERT_TRUE(p->BeginDoc());
    p->Canvas->TextOut(10, 10, "x");
    p->EndDoc();
    EXPECT_TRUE(std::filesystem::exists(chosen + ".pdf"));   // the default extension was added

    // With a file name set, BeginDoc is expected to start without a dialog, so none is queued.
    p->FileName = dir + "/aborted.pdf";
    ASSERT_TRUE(p->BeginDoc());
    p->Canvas->TextOut(10, 10, "x");
    p->Abort();
    EXPECT_TRUE(p->Aborted());
    EXPECT_FALSE(std::filesystem::exists(dir + "/aborted.pdf"));
}
