// The amount field's digit model: typing, point, sign, backspace, delete and
// cursor moves on the twelve digit columns, the limit of ten integer digits,
// and a refused change keeping the old value.
#include "JovComponets.h"

#include <gtest/gtest.h>

namespace karst::ledger {
namespace {

// Runs a key script on a fresh field: digits, '.', '-', 'B' backspace,
// 'D' delete, 'H' home, 'E' end, '<' left, '>' right.
TJovVoucherDigits Typed(const std::string& keys, double start = 0, int cursor = 3)
{
    TJovVoucherDigits m;
    m.SetValue(start);
    m.SetCursor(cursor);
    for (char k : keys) {
        if (k >= '0' && k <= '9')
            m.Digit(k - '0');
        else if (k == '.')
            m.Point();
        else if (k == '-')
            m.Negate();
        else if (k == 'B')
            m.Backspace();
        else if (k == 'D')
            m.Delete();
        else if (k == 'H')
            m.Home();
        else if (k == 'E')
            m.End();
        else if (k == '<')
            m.Left();
        else if (k == '>')
            m.Right();
    }
    return m;
}

TEST(JovDigits, KeyScripts)
{
    const struct {
        const char* keys;
        double start;
        int cursor;
        const char* caption;
        int cursorAfter;
    } cases[] = {
        {"", 0, 3, "0.00", 3},
        {"123", 0, 3, "123.00", 3},
        {"123.45", 0, 3, "123.45", 1},
        {"7", 0, 1, "0.07", 1},              // 分 replaced
        {"7", 12.34, 2, "12.73", 1},         // 角: old 角 moves into 分
        {"9", 12.34, 4, "192.34", 4},        // inserted at the cursor column
        {"5", 123456789.12, 3, "1234567895.12", 3},   // eleven digits: still inserted
        {"5", 1234567891.23, 3, "1234567895.23", 3},  // twelve digits: replaced at the cursor
        {"-", 50, 3, "-50.00", 3},
        {"--", 50, 3, "50.00", 3},
        {"B", 123.45, 3, "13.45", 3},        // the digit left of the cursor goes
        {"B", 123.45, 1, "123.50", 2},       // 分 moves into 角
        {"B", 123.45, 2, "123.45", 2},       // 角: nothing
        {"B", 1, 4, "1.00", 4},              // cursor beyond the digits: nothing
        {"B", 10, 3, "0.00", 3},             // down to 0: cursor on 元
        {"D", 123.45, 3, "12.45", 3},        // the digit at the cursor goes
        {"D", 123.45, 1, "123.40", 1},
        {"D", 123.45, 2, "123.50", 2},
        {"D", 5, 3, "0.00", 3},              // a single integer digit becomes 0
        {"H", 123.45, 1, "123.45", 6},
        {"E", 123.45, 4, "123.45", 1},
        {"<<<<<<", 123.45, 3, "123.45", 6},  // at most one beyond the digits
        {">>>>", 123.45, 3, "123.45", 1},
        {"B", -123.45, 3, "-13.45", 3},      // the sign stays
    };
    for (const auto& c : cases) {
        const TJovVoucherDigits m = Typed(c.keys, c.start, c.cursor);
        EXPECT_EQ(m.Caption(), c.caption) << c.keys << " from " << c.start;
        EXPECT_EQ(m.Cursor(), c.cursorAfter) << c.keys << " from " << c.start;
    }
}

TEST(JovDigits, ValueDigitsAndLimits)
{
    TJovVoucherDigits m;
    EXPECT_EQ(m.Digits(), "000");
    ASSERT_TRUE(m.SetValue(-50));
    EXPECT_EQ(m.Digits(), "5000");
    EXPECT_TRUE(m.RedWord());
    EXPECT_EQ(m.Caption(), "-50.00");
    m.SetRedWord(false);
    EXPECT_EQ(m.Value(), 50);
    // Eleven integer digits do not fit the twelve columns.
    EXPECT_FALSE(m.SetValue(12345678901.00));
    EXPECT_EQ(m.Value(), 50);
    EXPECT_TRUE(m.SetValue(9999999999.99));
    EXPECT_EQ(m.Length(), 12);
    EXPECT_TRUE(m.SetValue(12.345));
    EXPECT_EQ(m.Caption(), "12.35");
    m.SetCaption(" 1 2.5abc");
    EXPECT_EQ(m.Value(), 12.5);
    m.SetCaption("x");
    EXPECT_EQ(m.Value(), 0);
    m.SetCaption("1.5e2");
    EXPECT_EQ(m.Value(), 150);
}

TEST(JovDigits, RefusedChangeKeepsTheValue)
{
    TJovVoucherDigits m;
    m.SetValue(12);
    m.OnChange = [](bool& accept, double v) { accept = v < 100; };
    m.SetCursor(3);
    m.Digit(9);   // 129: refused
    EXPECT_EQ(m.Value(), 12);
    EXPECT_EQ(m.Caption(), "12.00");
    m.SetCursor(1);
    m.Digit(5);
    EXPECT_EQ(m.Value(), 12.05);
}

TEST(JovDigits, ClickColumns)
{
    TJovVoucherDigits m;
    m.SetValue(123.45);   // five digits: columns 1..6 may be clicked
    EXPECT_EQ(m.ColumnAt(119, 120), 1);
    EXPECT_EQ(m.ColumnAt(100, 120), 2);
    EXPECT_EQ(m.ColumnAt(60, 120), 6);
    EXPECT_EQ(m.ColumnAt(0, 120), 0);
}

TEST(JovDigits, CaptionsAndRates)
{
    EXPECT_STREQ(TJovVCHHeader::Captions[0], "十");
    EXPECT_STREQ(TJovVCHHeader::Captions[9], "元");
    EXPECT_STREQ(TJovVCHHeader::Captions[11], "分");
    EXPECT_EQ(TOutMoneyEdit::RateText(0.00000009), "0.00");
    EXPECT_EQ(TOutMoneyEdit::RateText(-0.00000009), "0.00");
    EXPECT_EQ(TOutMoneyEdit::RateText(6.8274), "6.8274");
    EXPECT_EQ(TOutMoneyEdit::RateText(1.23456789), "1.234568");
    EXPECT_EQ(JovFixed2(0.125), "0.13");
    EXPECT_EQ(JovFixed2(-2.5), "-2.50");
}

} // namespace
} // namespace karst::ledger
