// Line breaking and real-font measurement of cell text.
#include "print/measure/FontMeasurer.h"
#include "print/measure/TextLayout.h"
#include "UiTesting.h"
#include <gtest/gtest.h>

using namespace Print;

namespace {
// Every ASCII character 5 wide, every other one 10.
int FixedWidth(std::string_view ch) { return static_cast<unsigned char>(ch[0]) < 0x80 ? 5 : 10; }
} // namespace

TEST(TextLayout, BreaksLikeTheSystemsWordBreakingDrawing)
{
    // Widths follow FixedWidth: 5 for an ASCII character, 10 for a Chinese one, whatever its
    // number of UTF-8 bytes. A width of 20 thus holds two Chinese characters or four letters.
    struct Case {
        const char* name;
        std::string text;
        int width;
        bool multi;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line ignores the width", "一二三四五", 20, false, {"一二三四五"}},
        {"one line drops line ends", "ab\r\ncd", 100, false, {"abcd"}},
        {"Chinese breaks between any two characters", "一二三四五", 20, true, {"一二", "三四", "五"}},
        {"an ASCII word moves whole", "ab cdef", 30, true, {"ab ", "cdef"}},
        {"a word wider than the line is cut", "abcdefgh", 20, true, {"abcd", "efgh"}},
        {"CR LF, CR and LF end lines", "a\r\nb\rc\nd", 100, true, {"a", "b", "c", "d"}},
        {"a line end at the end opens no line", "合计\r\n", 100, true, {"合计"}},
        {"empty text is one empty line", "", 100, true, {""}},
        {"an ASCII word after Chinese moves whole", "金额12.50元", 40, true, {"金额", "12.50元"}},
    };
    // Traced for "ab cdef" at 30: "ab " takes 15 and "cdef" 20, together 35, so the break falls
    // before the word and the blank stays on the first line. For "金额12.50元" at 40, 20 + 25 is too
    // wide, while "12.50元" needs 35 and fits the second line.
    for (const auto& c : cases) EXPECT_EQ(BreakTextLines(c.text, c.width, c.multi, 0, FixedWidth), c.lines) << c.name;
    // Character spacing counts after every character.
    EXPECT_EQ(BreakTextLines("一二三", 25, true, 3, FixedWidth), (std::vector<std::string>{"一", "二", "三"}));
}

class FontMeasure : public ::testing::Test {
protected:
    void SetUp() override { karst::uitest::TestApplication(); }
};

TEST_F(FontMeasure, HeightIsLinesTimesLineHeightAndFollowsTheBreaks)
{
    TFontTextMeasurer& m = FontMeasurer();
    TLogFont f = DefaultLogFont();
    const int lh = m.LineHeight(f);
    EXPECT_GE(lh, 12);
    EXPECT_LE(lh, 20);
    // The measured width serves as the unit for the boxes below, so the expected breaks hold for
    // whichever font is installed.
    const int han = m.TextWidth(f, "汉", 0);
    EXPECT_GE(han, 11);
    // Four characters in a box three characters wide: two lines.
    const std::string text = "汉字汉字";
    EXPECT_EQ(m.BreakLines(f, text, han * 3, true, 0).size(), 2u);
    EXPECT_EQ(m.TextHeight(f, text, han * 3, true, 0), 2 * lh);
    // Without multi-line the same text counts as one line, though it is wider than the box.
    EXPECT_EQ(m.TextHeight(f, text, han * 3, false, 0), lh);
    // A larger font is taller and wider.
    TLogFont big = f;
    // As in a Windows LOGFONT, a negative height asks for the character height rather than the
    // cell height.
    big.lfHeight = -24;
    EXPECT_GT(m.LineHeight(big), lh);
    EXPECT_GT(m.TextWidth(big, "汉", 0), han);
}

TEST_F(FontMeasure, InstalledMeasurerLaysOutTheModel)
{
    InstallFontMeasurer();
    TReportModel model;
    TReportLine* line = model.AddLine();
    line->CreateCells(0, 1, 40);
    // Wrapping needs setting in two places here, the report-wide switch and the cell's own flag.
    // The switch outlives the model, so it is turned off again at the end.
    SetReportWrapSwitch(true);
    line->Cell(0)->CellWrap = true;
    line->Cell(0)->SetCellText("一二三四五六七八九十");
    model.UpdateLayout();
    const int lh = FontMeasurer().LineHeight(line->Cell(0)->LogFont());
    const int lines = static_cast<int>(FontMeasurer().BreakLines(line->Cell(0)->LogFont(), "一二三四五六七八九十", 30, true, 0).size());
    EXPECT_GE(lines, 3);
    // The height is the text lines plus 2 above and 2 below: five lines of 15 would need 79. The
    // line count comes from breaking at 30, not at the cell's full 40.
    EXPECT_EQ(line->Cell(0)->RequiredHeight, lines * lh + 2 + 2);
    SetReportWrapSwitch(false);
    SetTextMeasurer(nullptr);
}
