/*
 * Checks number formatting, number parsing and decimal rounding against known results. Tables of
 * value and expected text cover the format patterns and the shortest float form, and single checks
 * cover parsing limits and error text. Ties are expected to round away from zero on the decimal
 * value, both in FormatFloat and in RoundTo.
 */
#include "Exceptions.h"
#include "Format.h"

#include <gtest/gtest.h>

TEST(Format, FormatFloatTable)
{
    // The rows cover optional and required digits, thousands grouping, quoted text, exponents and
    // up to three sections split by semicolons for positive, negative and zero.
    struct Case {
        const char* fmt;
        double v;
        const char* want;
    } cases[] = {
        {"0.00", 1234.5, "1234.50"},
        {"#,0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.00", 2.675, "2.68"},       // half away from zero on the decimal value
        {"0.00", -2.675, "-2.68"},
        {"0.00", 0.005, "0.01"},
        {"0.00", -0.001, "0.00"},      // no negative zero
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#.##", 0.5, ".5"},
        {"0.##", 1.0, "1"},
        {"0.##", 1.2, "1.2"},
        {"0.####", 3.14159, "3.1416"},
        {"#", 0, ""},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;-0.00;零", 0, "零"},
        {"0.00元", 12, "12.00元"},
        {"'￥'#,0.00", 1000, "￥1,000.00"},
        {"000", 7, "007"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"", 12.5, "12.5"},
        {"#,0", 999999.5, "1,000,000"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatFloat(c.fmt, c.v), c.want) << c.fmt << " " << c.v;
}

TEST(Format, FloatToStrShortestForm)
{
    // Output is held to 15 significant digits, so 0.1 + 0.2, stored as 0.30000000000000004, prints
    // as 0.3. Exponents appear from 1E15 upwards and already at 0.00001, but not at 0.0001.
    struct Case {
        double v;
        const char* want;
    } cases[] = {
        {0, "0"},          {0.1, "0.1"},         {12.5, "12.5"},      {-0.5, "-0.5"},
        {100, "100"},      {1e15, "1E15"},       {123456789012345.0, "123456789012345"},
        {0.00001, "1E-5"}, {0.0001, "0.0001"},   {1.5e-7, "1.5E-7"},  {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"}, {2.5e20, "2.5E20"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FloatToStr(c.v), c.want) << c.v;
}

TEST(Format, ParsingAndDefaults)
{
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -7 "), -7);
    // A leading $ marks hexadecimal: 1F is 31.
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_THROW(StrToInt("4.2"), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
    // One above the largest 32-bit integer, so it must raise here and pass in StrToInt64 below.
    EXPECT_THROW(StrToInt("2147483648"), EConvertError);
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToIntDef("abc", -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloat("1.5e3"), 1500.0);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
    EXPECT_THROW(StrToFloat("nan"), EConvertError);
    EXPECT_THROW(StrToFloat("1e999"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 2.0), 2.0);
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand; FAIL() covers
    // the case where nothing is thrown.
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

TEST(Format, RoundTo)
{
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67.
    EXPECT_DOUBLE_EQ(RoundTo(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(RoundTo(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(RoundTo(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(RoundTo(0.5, 0), 1.0);
    // Negative digits round left of the point: -2 means hundreds, and the tie 1250 goes up to
    // 1300.
    EXPECT_DOUBLE_EQ(RoundTo(1250, -2), 1300);
}
