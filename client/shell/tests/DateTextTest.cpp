/*
 * Checks the date text helpers with tables of texts and the verdict, day number or normalised text
 * each must give. The strict check reads fixed positions and tests them against the calendar,
 * while the reader with a default takes short forms such as "3-5", so a text can pass one and fail
 * the other. Where messages to the operator matter, a recorder lives for the whole test and its
 * count adds up from call to call. Expectations that depend on the current year are computed from
 * today's date.
 */
#include "KarstOther.h"
#include "KarstOtherInternal.h"
#include "ShellTestSupport.h"

#include "DateTime.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

TEST(DateHelpers, StrictDateCheckTable)
{
    // Counting from 1, the year sits in positions 1 to 4, the month in 6 and 7, the day in 9 and
    // 10. What stands between or after them is ignored, so "2023x01x10" and a trailing time pass.
    // In "20230110" positions 6 and 7 hold "10", a valid month, but there is no day. 1900 and 2100
    // are no leap years, being divisible by 100 but not by 400; 2000 is one.
    struct Case {
        const char* text;
        bool bad;
    } cases[] = {
        {"2004-02-29", false}, {"2004/01/05", false}, {"1900-02-29", true},  {"2004-2-09", true},
        {"2000-02-29", false}, {"2100-02-29", true},  {"2023-02-28", false}, {"2023-02-29", true},
        {"2023-04-30", false}, {"2023-04-31", true},  {"2023-12-31", false}, {"2023-13-01", true},
        {"2023-00-10", true},  {"2023-10-1x", true},  {"2023-10-05", false}, {"2023-10-5 ", true},
        {"0000-01-01", true},  {"9999-12-31", false}, {"", true},            {"2023", true},
        {"2023-01", true},     {"2023-01-0", true},   {"2023-01-00", true},  {"2023-01-32", true},
        {"2023-01-10 12:00", false}, {"2023x01x10", false}, {"20230110", true},
        {" 2023-01-10", true},  // positions shift: month "-0" is not a month
        {"2023年1-10", true},   // a double-byte character fills positions 5 and 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBadDateText(c.text), c.bad) << '"' << c.text << '"';
}

TEST(DateHelpers, CheckDateTextTellsTheOperatorOnlyWhenAsked)
{
    // Created before the first call, so the later check for no messages covers both silent cases:
    // a good date with telling on and a bad date with telling off.
    MessageRecorder recorder;
    EXPECT_FALSE(CheckDateText("2004-01-01", true));
    EXPECT_TRUE(CheckDateText("2004-1-01", false));
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(CheckDateText("2004-1-01", true));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].Text, "日期输入错误，正确格式应该是：2004-01-01");
    EXPECT_EQ(recorder.messages[0].Caption, "错误");
}

TEST(DateHelpers, DayNumbersAndTexts)
{
    // Day 0 is 1899-12-30, and the other day numbers count from there.
    std::string out;
    DayNumberToDateText(0, out);
    EXPECT_EQ(out, "1899-12-30");
    DayNumberToDateText(45000, out);
    EXPECT_EQ(out, "2023-03-15");
    // The fraction 0.75 is 18:00 on that day; the text keeps only the date.
    DateToText(out, EncodeDate(2004, 1, 5) + 0.75);
    EXPECT_EQ(out, "2004-01-05");
    EXPECT_EQ(DateTextToDayNumber("2023-03-15"), 45000);
    EXPECT_EQ(DateTextToDayNumber("2023/03/15"), 45000);   // separators are not read
    EXPECT_EQ(DateTextToDayNumber("1899-12-29"), -1);
    ToLocalDateText("2004/01/05", out);
    EXPECT_EQ(out, "2004-01-05");
    // The text is cut by position without a date check: month and day come out empty, yet both
    // separators are still written.
    ToLocalDateText("2004", out);
    EXPECT_EQ(out, "2004--");
}

TEST(DateHelpers, DayNumberOfBadTextRaisesAndBlankTextComplainsFirst)
{
    MessageRecorder recorder;
    // Well-formed but impossible dates and non-digits raise silently. Only blank text shows a
    // message as well, and it still raises afterwards.
    EXPECT_THROW(DateTextToDayNumber("2023-02-30"), EConvertError);
    EXPECT_THROW(DateTextToDayNumber("abcd-ef-gh"), EConvertError);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_THROW(DateTextToDayNumber("  "), EConvertError);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].Text, "ERROR EMPTY DATESTRING!");
    EXPECT_EQ(recorder.messages[0].Caption, "TTT");
}

TEST(DateHelpers, StrToDateDefaultFollowsTheShortDateRules)
{
    // Day 12345 falls in 1933, far from the dates expected below, so a fallback can't be mistaken
    // for a parsed date.
    const TDateTime def = 12345;
    // "3-5" has no year and takes the current one, so its expected value has to follow the clock.
    const int year = YearOf(Date());
    struct Case {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"2004-01-05", EncodeDate(2004, 1, 5)},
        {"2004-1-5", EncodeDate(2004, 1, 5)},
        {" 2004-01-05  ", EncodeDate(2004, 1, 5)},
        {"2004 - 01 - 05", EncodeDate(2004, 1, 5)},
        {"3-5", EncodeDate(year, 3, 5)},
        {"2004-02-30", def},
        {"2004/01/05", def},
        {"2004-01-05 10:00", def},
        {"2004-01-05x", def},
        {"20040105", def},
        {"", def},
        {"abc", def},
        {"12345-01-01", def},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToDateDefault(c.text, def), c.expected) << '"' << c.text << '"';
}

TEST(DateHelpers, TwoDigitYearsFallWithinFiftyYearsOfToday)
{
    using karst::shell::Internal::parseShortDate;
    // The window runs from year - 50 up to but not including year + 50. Those are exactly 100
    // years, so each two-digit year has one match. In 2025 the window is 1975 to 2074: 99 becomes
    // 1999 and 50 becomes 2050.
    const int year = YearOf(Date());
    for (int yy : {0, 10, 49, 50, 51, 99}) {
        TDateTime d;
        ASSERT_TRUE(parseShortDate(std::to_string(yy) + "-06-01", d)) << yy;
        const int got = YearOf(d);
        EXPECT_EQ(got % 100, yy);
        EXPECT_GE(got, year - 50) << yy;
        EXPECT_LT(got, year + 50) << yy;
    }
}
