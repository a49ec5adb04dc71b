/*
 * Checks how typed text becomes a number and how numbers are rounded and written back. The readers
 * differ in what they do with bad text: the loose ones give 0, the mask ones raise when a scanned
 * text can't be converted, and the import reader reports a kind. Rounding differs too: typed text
 * is rounded by its decimal digits, a double by the value it really stores. The digit counts are
 * shared global state, so tests that use them run in the fixture, which puts two decimals back
 * afterwards.
 */
#include "KarstOther.h"
#include "KarstOtherInternal.h"
#include "ShellTestSupport.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using NumberHelpers = NumberFormatTest;

TEST_F(NumberHelpers, TolerantScanTable)
{
    // Leading blanks are skipped, then a minus, digits, a point and an exponent are taken until a
    // character doesn't fit. A plus sign, a tab or a leading "e" therefore gives 0. "3e5e2" is 0
    // and not 300000, because the second exponent is scanned in and the whole then fails to
    // convert. "1e" still gives 1, while "1e-" gives 0.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"  -3.5kg", -3.5}, {"12abc", 12},  {"1.2.3", 1.2},     {"1e5", 100000}, {"1e", 1},
        {"+5", 0},          {"e5", 0},      {"E5", 0},          {"", 0},         {"   ", 0},
        {"abc", 0},         {"-", 0},       {"-abc", 0},        {"1e-", 0},      {".", 0},
        {".5", 0.5},        {"5.", 5},      {"1.5e2x", 150},    {"2E-2", 0.02},  {"007", 7},
        {"  12 34", 12},    {"1,234", 1},   {"１２", 0},        {"12元", 12},    {"-0", 0},
        {"1e+2", 100},      {"3e5e2", 0},   {"1e999", 0},       {"\t5", 0},
    };
    // Eight decimals leave the table's values unchanged, so a mismatch points to the scan and not
    // to the rounding.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatLoose(c.text, "0.00000000"), c.value) << '"' << c.text << '"';
}

TEST_F(NumberHelpers, MaskRaisesWhereLooseGivesZero)
{
    // These texts scan to something that is not empty but is no number, which is the one case
    // where the two readers part.
    for (const char* text : {"1e-", ".", "-.", "1e+", "3e5e2"}) {
        EXPECT_EQ(StrToFloatLoose(text, "0.00"), 0.0) << text;
        EXPECT_THROW(StrToFloatMask(text, "0.00"), EConvertError) << text;
    }
    // Texts that scan to nothing are 0 without a conversion.
    for (const char* text : {"", "  ", "abc", "+5", "e5", "-"})
        EXPECT_EQ(StrToFloatMask(text, "0.00"), 0.0) << text;
    EXPECT_DOUBLE_EQ(StrToFloatMask(" 2.675kg", "0.00"), 2.68);
    EXPECT_DOUBLE_EQ(StrToFloatDigits("3.14159", 3), 3.142);
    // Halves go away from zero: 3.5 becomes 4. A negative digit count acts as 0, so -3.5 with -2
    // gives -4, not a rounding to hundreds.
    EXPECT_DOUBLE_EQ(StrToFloatDigits("3.5", 0), 4.0);
    EXPECT_DOUBLE_EQ(StrToFloatDigits("-3.5", -2), -4.0);
}

TEST_F(NumberHelpers, TypedTextRoundsAsWrittenButDoubleAsStored)
{
    // The typed 2.675 rounds up; the double 2.675 lies below 2.675.
    EXPECT_DOUBLE_EQ(StrToAmount("2.675"), 2.68);
    // The sign does not change the size of the result: the half goes away from zero on both sides.
    EXPECT_DOUBLE_EQ(StrToAmount("-2.675"), -2.68);
    EXPECT_DOUBLE_EQ(RoundWithFormat("0.00", 2.675), 2.67);
    EXPECT_DOUBLE_EQ(RoundWithFormat("0.00", -2.675), -2.67);
    // 15 significant digits first: seventeen typed digits that sit just
    // below the half still round up, as the short text does.
    EXPECT_DOUBLE_EQ(StrToFloatLoose("2.6749999999999999", "0.00"), 2.68);
    // The mask reader has no 15-digit step, so the typed digits stay below the half. As a double
    // this text equals 2.675, which the same reader rounds to 2.68, so the result must come from
    // the text itself.
    EXPECT_DOUBLE_EQ(StrToFloatMask("2.6749999999999999", "0.00"), 2.67);
}

TEST_F(NumberHelpers, RoundWithFormatTable)
{
    // The format counts only through its decimals: "0.", "0" and an empty format all round to
    // whole numbers. 0.1 + 0.2 is stored as 0.30000000000000004 and eight decimals bring it back
    // to 0.3. 1e20 is beyond a 64-bit integer and must still come through unchanged.
    struct Case {
        const char* format;
        double x;
        double expected;
    } cases[] = {
        {"0.00", 1.005, 1.0},     // 1.00499999999999989...
        {"0.00", 1.125, 1.13},    // exact binary half: away from zero
        {"0.00", -1.125, -1.13},
        {"0.00", 0.005, 0.01},
        {"0.00", 0.004, 0.0},
        {"0.00", 99.995, 100.0},  // 99.99500000000000455
        {"0.", 2.5, 3.0},
        {"0.", -2.5, -3.0},
        {"0", 0.49, 0.0},
        {"", 7.6, 8.0},
        {"0.0000", 1.23456789, 1.2346},
        {"0.00000000", 0.1 + 0.2, 0.3},
        {"0.00", 1e20, 1e20},
        {"0.00", 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundWithFormat(c.format, c.x), c.expected) << c.format << " " << c.x;
    // A plain comparison treats -0.0 and 0.0 as equal, so the sign bit is tested directly.
    EXPECT_FALSE(std::signbit(RoundWithFormat("0.00", -0.001)));   // no negative zero
    // NaN passes through instead of becoming 0. It is unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(RoundWithFormat("0.00", std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(NumberHelpers, LetterFormatsFollowTheDigitCounts)
{
    // The counts are for quantity, price, amount, tax and discount, in that order. They all
    // differ, so a helper that used the wrong one would show a different result.
    SetNumberDigits(3, 4, 2, 1, 0);
    EXPECT_EQ(QtyFormat, "0.000");
    EXPECT_EQ(PriceFormat, "0.0000");
    EXPECT_EQ(AmountFormat, "0.00");
    EXPECT_EQ(TaxFormat, "0.0");
    EXPECT_EQ(DiscountFormat, "0.");
    EXPECT_EQ(DiscountDecimals, 0);
    EXPECT_DOUBLE_EQ(StrToQty("1.23456"), 1.235);
    EXPECT_DOUBLE_EQ(StrToPrice("1.23456"), 1.2346);
    EXPECT_DOUBLE_EQ(StrToAmount("1.23456"), 1.23);
    // With 0 discount decimals 0.85 rounds to a whole 1.
    EXPECT_DOUBLE_EQ(StrToDiscount("0.85"), 1.0);
    EXPECT_DOUBLE_EQ(StrToTaxRate("16.5"), 17.0);   // tax rates use D, not T

    // The preset text proves that an unknown letter leaves the output alone instead of clearing
    // it.
    std::string out = "kept";
    RoundByKindToStr('X', out, 1.5);
    EXPECT_EQ(out, "kept");
    RoundByKindToStr('a', out, 1.5);   // letters are upper case only
    EXPECT_EQ(out, "kept");
    struct Case {
        char letter;
        const char* text;
    } cases[] = {{'N', "1.235"}, {'P', "1.2346"}, {'A', "1.23"}, {'T', "1.2"}, {'D', "1"}};
    for (const Case& c : cases) {
        RoundByKindToStr(c.letter, out, 1.23456);
        EXPECT_EQ(out, c.text) << c.letter;
    }
    // Trailing zeros are dropped: three decimals limit the rounding but do not pad the text to
    // "2.000".
    QtyToStr(out, 2.0);
    EXPECT_EQ(out, "2");
    PriceToStr(out, 0.00005);
    EXPECT_EQ(out, "0.0001");
    // A double goes in here, so the stored value just short of the half decides: -2.67, where the
    // typed "-2.675" gives -2.68.
    AmountToStr(out, -2.675);
    EXPECT_EQ(out, "-2.67");
    DiscountToStr(out, 0.5);
    EXPECT_EQ(out, "1");
    // 0.25 is exact in binary, a true half at one decimal, and goes up to 0.3.
    TaxToStr(out, 0.25);
    EXPECT_EQ(out, "0.3");
    // Scans like the loose reader, then rounds with the letter's format: the blank and "abc" fall
    // away, and four price decimals turn 3.14159 into 3.1416.
    NormalizeNumberText(" 3.14159abc", 'P', out);
    EXPECT_EQ(out, "3.1416");
    out = "same";
    NormalizeNumberText("3", 'Q', out);
    EXPECT_EQ(out, "same");

    // A negative count is taken as 0 decimals. The fixture restores all five counts after the
    // test.
    SetNumberDigits(-1, 2, 2, 2, 2);
    EXPECT_EQ(QtyFormat, "0.");
}

TEST_F(NumberHelpers, RatiosDigitsAndIntegerParts)
{
    std::string out = "x";
    // A zero divisor gives empty text, not an error and not the old content.
    RatioQtyToStr(out, 1, 0);
    EXPECT_EQ(out, "");
    RatioQtyToStr(out, 1, 3);
    EXPECT_EQ(out, "0.33");
    // 2.0625 is exact in binary, so this is a true half at three decimals and goes up.
    RoundToDigitsStr(3, out, 2.0625);
    EXPECT_EQ(out, "2.063");
    EXPECT_DOUBLE_EQ(RoundToDigits(0, 2.5), 3.0);
    EXPECT_DOUBLE_EQ(RoundToDigits(-3, 2.4), 2.0);
    FloatToText(out, 0.1 + 0.2);
    EXPECT_EQ(out, "0.3");
    // From this size on the text changes to exponent form, with a capital E and no plus sign.
    FloatToText(out, 1e15);
    EXPECT_EQ(out, "1E15");
    // The fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(FloatIntPart(12.9), 12);
    EXPECT_EQ(FloatIntPart(-12.9), 0);   // the "-" is no digit
    EXPECT_EQ(FloatIntPart(7), 7);
}

TEST(IntegerHelpers, LooseAndStrictIntegers)
{
    struct Case {
        const char* text;
        // The loose reader takes leading digits after blanks and ignores the rest. The signed one
        // also takes a minus, but only as the very first character, so " -5" is 0. ValInt wants
        // the whole text to be a number: even the blank after "12 " makes it 0, but it knows "+",
        // "$" and "0x". Hex may fill all 32 bits, so $FFFFFFFF is -1, while $100000000 needs 33
        // and gives 0. The smallest int is written as a difference because 2147483648 does not fit
        // an int.
        int loose, signedLoose, val;
    } cases[] = {
        {" 12ab", 12, 12, 0},
        {"-5", 0, -5, -5},
        {" -5", 0, 0, -5},
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"2147483647", 2147483647, 2147483647, 2147483647},
        {"2147483648", 0, 0, 0},
        {"-2147483648", 0, 0, -2147483647 - 1},
        {"99999999999999999999", 0, 0, 0},
        {"0042", 42, 42, 42},
        {"$1F", 0, 0, 31},
        {"-$10", 0, 0, -16},
        {"0x10", 0, 0, 16},
        {"$FFFFFFFF", 0, 0, -1},
        {"-$80000000", 0, 0, -2147483647 - 1},
        {"$100000000", 0, 0, 0},
        {"12 ", 12, 12, 0},
        {"+7", 0, 0, 7},
        {"$", 0, 0, 0},
        {"-", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToIntLoose(c.text), c.loose) << '"' << c.text << '"';
        EXPECT_EQ(StrToIntLooseSigned(c.text), c.signedLoose) << '"' << c.text << '"';
        EXPECT_EQ(ValInt(c.text), c.val) << '"' << c.text << '"';
    }
}

TEST(DecimalRounding, CarriesAndLimits)
{
    using namespace karst::shell::Internal;
    Decimal d;
    // Rounding up the last 9 carries through all the digits and makes the number one place longer.
    ASSERT_TRUE(parseDecimal("999.995", d));
    EXPECT_DOUBLE_EQ(roundDecimal(d, 18, 2), 1000.0);
    ASSERT_TRUE(parseDecimal("-0.000123", d));
    // Leading zeros go into the exponent and the point stands before the first digit: 0.123 times
    // 10 to the -3 is 0.000123.
    EXPECT_EQ(d.digits, "123");
    EXPECT_EQ(d.exponent, -3);
    EXPECT_DOUBLE_EQ(roundDecimal(d, 18, 4), -0.0001);
    // An exponent far below the range of a double still parses; the value only becomes 0 when it
    // is rounded.
    ASSERT_TRUE(parseDecimal("1e-99999", d));
    EXPECT_EQ(roundDecimal(d, 18, 8), 0.0);
    EXPECT_FALSE(parseDecimal(".", d));
    // The parser refuses an exponent without digits, although the loose reader gives 1 for the
    // same text.
    EXPECT_FALSE(parseDecimal("1e", d));
    EXPECT_EQ(formatDecimals("0.000"), 3);
    EXPECT_EQ(formatDecimals("0."), 0);
    // Only the places after the point count; grouping and "#" before it do not matter.
    EXPECT_EQ(formatDecimals("#,##0.00"), 2);
}

// The quick rounding of amounts agrees with the decimal rounding it stands
// for, across magnitudes and right at powers of ten and of two, where the
// first guess of the decimal exponent is one off.
TEST(DecimalRounding, QuickRoundingAgreesWithTheDecimalRounding)
{
    using namespace karst::shell::Internal;
    std::vector<double> values;
    for (int k = -9; k <= 14; ++k) {
        const double p = std::pow(10.0, k);
        // nextafter gives the closest double on each side, so every power of ten is tried just
        // below, exactly and just above, where the decimal exponent changes.
        for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p * 1.5, p * 9.995, p * 0.5})
            values.push_back(x);
    }
    // Slightly above each power of two, from about 2e-9 to 6e14, the same span as the powers of
    // ten above.
    for (int k = -29; k <= 49; ++k)
        values.push_back(std::ldexp(1.0, k) * 1.0000001);
    for (double x : {2.675, 1.005, 999.995, 0.125, 123456789.125, 5e-10, 99999999999999.9})
        values.push_back(x);
    const char* formats[] = {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000"};
    for (double x : values)
        for (int d = 0; d < 6; ++d)
            for (double v : {x, -x}) {
                const double decimal = roundDecimal(decimalOf(v, 18), 18, d);
                // Compared exactly, without tolerance: both ways must end on the same double.
                EXPECT_EQ(RoundWithFormat(formats[d], v), decimal == 0.0 ? 0.0 : decimal) << v << " to " << d;
            }
}

// The figures of the bill and voucher imports: a whole decimal number,
// finite and below the limit on both sides of it.
TEST(ImportNumbers, ReadImportNumberTable)
{
    // Blank text counts as a valid 0, but anything left over after the number makes it no number,
    // unlike the loose readers. The limit itself is already out of range. "1e400" overflows a
    // double and is still reported as out of range, since its form is right.
    struct Case {
        const char* text;
        TImportNumber kind;
        double value;
    } cases[] = {
        {"", TImportNumber::Ok, 0},
        {"  ", TImportNumber::Ok, 0},
        {" 12.5 ", TImportNumber::Ok, 12.5},
        {"-3", TImportNumber::Ok, -3},
        {"1e3", TImportNumber::Ok, 1000},
        {"999999999999.99", TImportNumber::Ok, 999999999999.99},
        {"-999999999999.99", TImportNumber::Ok, -999999999999.99},
        {"1000000000000", TImportNumber::OutOfRange, 0},
        {"-1e12", TImportNumber::OutOfRange, 0},
        {"1e26", TImportNumber::OutOfRange, 0},
        {"1e400", TImportNumber::OutOfRange, 0},
        {"x", TImportNumber::NotNumber, 0},
        {"1O", TImportNumber::NotNumber, 0},
        {"12,5", TImportNumber::NotNumber, 0},
        {"inf", TImportNumber::NotNumber, 0},
        {"nan", TImportNumber::NotNumber, 0},
        {"0x10", TImportNumber::NotNumber, 0},
        {"5元", TImportNumber::NotNumber, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the expected 0 on failure proves the reader writes the value even
        // then.
        double v = -1;
        EXPECT_EQ(ReadImportNumber(c.text, v), c.kind) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(ImportNumberLimit, 1e12);
}

TEST(ImportNumbers, CalendarDates)
{
    for (const char* good : {"2026-01-31", "2024-02-29", "2026-12-31", "0001-01-01"})
        EXPECT_TRUE(IsCalendarDate(good)) << good;
    // Stricter than IsBadDateText: the separators must be "-" and nothing may follow the day. Year
    // 0000 is refused, while 0001 is the first good one.
    for (const char* bad : {"2026-13-45", "2026-02-29", "2026-04-31", "2026-00-10", "2026-01-00", "0000-01-01", "2026/01/31",
                            "2026-1-31", "2026-01-31 ", "26-01-31", "", "２０２６-01-31"})
        EXPECT_FALSE(IsCalendarDate(bad)) << bad;
}
