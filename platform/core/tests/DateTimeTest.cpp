/*
 * Pins down the date and time functions with fixed dates: encoding to a day count and back, month
 * arithmetic, format patterns and text parsing. Formatting and parsing run over tables whose rows
 * are compared one by one, with the pattern or text printed on failure. The expected dates are
 * mostly built with EncodeDate, so the encoding checks are the base for the rest.
 */
#include "DateTime.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodeDecode)
{
    // Day 0 is 1899-12-30, which puts 1900-01-01 at 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    auto p = DecodeDate(45000.0);
    EXPECT_EQ(p.Year, 2023);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 15);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    // Just before midnight rounds into the next day, never to 24:00.
    auto t = DecodeTime(EncodeDate(2024, 1, 1) + 0.9999999999);
    EXPECT_EQ(t.Hour, 0);
    EXPECT_EQ(DecodeDate(EncodeDate(2024, 1, 1) + 0.9999999999).Day, 2);
    // Days count from Sunday as 1, so Monday is 2.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2);  // a Monday
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    // Thirteen months back from March 2024 is February 2023, which has no day 31, so the day is
    // cut to 28.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -13), EncodeDate(2023, 2, 28));
    EXPECT_EQ(EndOfTheMonth(EncodeDate(2023, 2, 10)), EncodeDate(2023, 2, 28));
}

TEST(DateTime, FormatPatterns)
{
    // One-digit month, day, minute and second show the difference between padded and plain
    // patterns; 45 milliseconds must print as 045.
    const TDateTime dt = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct Case {
        const char* fmt;
        const char* want;
    } cases[] = {
        {"yyyy-mm-dd", "2026-03-05"},
        {"yyyymmdd", "20260305"},
        {"yyyy/mm/dd hh:nn:ss", "2026-03-05 14:07:09"},
        {"yy-m-d", "26-3-5"},
        {"hh:mm", "14:07"},  // m after h is minutes
        {"h:n:s.zzz", "14:7:9.045"},
        {"hh:nn am/pm", "02:07 pm"},
        {"yyyy'年'mm'月'dd'日'", "2026年03月05日"},
        {"\"NO.\"yyyymm", "NO.202603"},
        {"c", "2026-03-05 14:07:09"},
        {"ddddd", "2026-03-05"},
        {"mmmm", "三月"},
        {"dddd", "星期四"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, dt), c.want) << c.fmt;
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 5)), "2026-03-05");
    // At exactly midnight the time part is left out.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5)), "2026-03-05");
}

TEST(DateTime, Parsing)
{
    struct Case {
        const char* text;
        bool ok;
        TDateTime want;
    } cases[] = {
        {"2026-03-05", true, EncodeDate(2026, 3, 5)},
        {" 2026/3/5 ", true, EncodeDate(2026, 3, 5)},
        {"20260305", true, EncodeDate(2026, 3, 5)},
        {"2026-03-05 14:07:09", true, EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 0)},
        {"2026-02-30", false, 0},
        {"2026-03", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"2026-03-05 25:00", false, 0},
    };
    for (auto& c : cases) {
        TDateTime got = -1;
        EXPECT_EQ(TryStrToDateTime(c.text, got), c.ok) << c.text;
        // The output is compared only for rows that should parse; what a failed call leaves in it
        // is not tested.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(got, c.want) << c.text;
        }
    }
    EXPECT_THROW(StrToDate("x"), EConvertError);
    EXPECT_EQ(StrToDateDef("x", 7.0), 7.0);
    // StrToDate accepts a time after the date but returns only the whole day.
    EXPECT_EQ(StrToDate("2026-03-05 10:00"), EncodeDate(2026, 3, 5));
}
