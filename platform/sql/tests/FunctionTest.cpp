// The original server's functions as the translator writes them: one T-SQL
// expression in, the value the original server gave out.
#include "SqlFixture.h"

#include <cstring>

using namespace karst::sql;
using karst::sql::testing::TempDir;

namespace {

// Both fields point at string literals. The expected text "NULL" stands for a Null result, so a
// case cannot tell a Null from a text that reads "NULL".
struct Case {
    const char* expr;
    const char* expected;   // as text; "NULL" for Null
};

// The cases pin down the rules that are easy to get wrong. DATEDIFF counts boundaries crossed, not
// time elapsed: one second over midnight is already 1 day, and 31 January to 1 February is 1
// month. DATEADD falls back to the last day of a shorter month, so 2024-01-31 plus one month is
// 2024-02-29. A varchar length counts bytes, two for a Chinese character, so varchar(4) keeps two
// of them, while len, left, right and substring count characters.
const Case kCases[] = {
    // CONVERT to text with the date styles
    {"convert(varchar(10), '2024-03-05 14:07:09', 120)", "2024-03-05"},
    {"convert(varchar(19), '2024-03-05 14:07:09', 120)", "2024-03-05 14:07:09"},
    {"convert(varchar, '2024-03-05', 23)", "2024-03-05"},
    {"convert(varchar(8), '2024-03-05', 112)", "20240305"},
    {"convert(varchar(10), '2024-03-05', 111)", "2024/03/05"},
    {"convert(varchar(10), '2024-03-05', 102)", "2024.03.05"},
    {"convert(varchar(10), '2024-03-05', 101)", "03/05/2024"},
    {"convert(varchar(10), '2024-03-05', 103)", "05/03/2024"},
    {"convert(varchar(8), '2024-03-05 14:07:09', 108)", "14:07:09"},
    {"convert(char(7), '2024-03-05', 120)", "2024-03"},
    {"convert(varchar(5), 12345678)", "12345"},
    {"convert(varchar(4), '中文字')", "中文"},
    {"convert(varchar(10), 12.5)", "12.5"},
    {"convert(varchar(10), null, 120)", "NULL"},
    // CONVERT to numbers, dates and bits
    {"convert(int, ' 42 ')", "42"},
    {"convert(int, 12.9)", "12"},
    {"convert(int, '')", "0"},
    {"convert(float, '1.25')", "1.25"},
    {"convert(decimal(10,2), 2.675)", "2.68"},
    {"convert(money, 1.23456)", "1.2346"},
    {"convert(datetime, '2024-03-05')", "2024-03-05 00:00:00"},
    {"convert(datetime, '20240305')", "2024-03-05 00:00:00"},
    {"convert(bit, 'true')", "1"},
    // DATEDIFF and DATEADD
    {"datediff(day, '2024-01-01', '2024-01-31') + 1", "31"},
    {"datediff(dd, '2024-01-31 23:59:59', '2024-02-01 00:00:00')", "1"},
    {"datediff(month, '2024-01-31', '2024-02-01')", "1"},
    {"datediff(year, '2023-12-31', '2024-01-01')", "1"},
    {"datediff(day, '2024-03-01', '2024-02-01')", "-29"},
    {"datediff(day, null, '2024-02-01')", "NULL"},
    {"dateadd(day, 1, '2024-02-28')", "2024-02-29"},
    {"dateadd(month, 1, '2024-01-31')", "2024-02-29"},
    {"dateadd(year, -1, '2024-02-29')", "2023-02-28"},
    {"dateadd(day, 1, '2024-12-31 10:00:00')", "2025-01-01 10:00:00"},
    // text functions count characters
    {"len('abc  ')", "3"},
    {"len('  中文 ')", "4"},
    {"len('')", "0"},
    {"len(null)", "NULL"},
    {"charindex('B', 'abcb')", "2"},
    {"charindex('b', 'abcb', 3)", "4"},
    {"charindex('文', '中文')", "2"},
    {"charindex('x', 'abc')", "0"},
    {"substring('中文字符', 2, 2)", "文字"},
    {"left('中文字', 2)", "中文"},
    {"right('中文字', 2)", "文字"},
    {"right('abc', 0)", ""},
    {"left('abc', 10)", "abc"},
    {"ltrim('  a ') + '|'", "a |"},
    {"rtrim('  a ') + '|'", "  a|"},
    {"isnull(null, 'x')", "x"},
    {"'a' + convert(varchar(3), 12) + 'b'", "a12b"},
};

TEST(Functions, GiveTheOriginalServersValues)
{
    // Declared before the session, so it is destroyed after it; the database file lies in this
    // directory.
    TempDir dir;
    auto s = Session::openFile(dir.path() / "f.db");
    for (const auto& c : kCases) {
        // An expression that throws is reported under its own text, and the loop goes on to the
        // next case.
        try {
            auto r = s->open(std::string("select ") + c.expr);
            // ASSERT, unlike EXPECT, leaves the whole test, because the next line reads row 0 and
            // must not run without it.
            ASSERT_EQ(r.rowCount(), 1u) << c.expr;
            const Variant& v = r.rows[0][0];
            std::string got = v.isNull() ? "NULL" : v.toString();
            EXPECT_EQ(got, c.expected) << c.expr;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.expr << ": " << e.what();
        }
    }
}

TEST(Functions, BadArgumentsRaise)
{
    TempDir dir;
    auto s = Session::openFile(dir.path() / "f.db");
    // Unreadable text, a negative length, a date part and a type that are not supported must all
    // raise SqlError rather than yield Null or a guessed value. Another exception type fails the
    // test as well.
    for (const char* e : {"convert(int, 'abc')", "convert(datetime, 'soon')", "datediff(week, '2024-01-01', '2024-02-01')",
                          "left('abc', -1)", "convert(xml, 'a')", "datediff(day, 'x', '2024-01-01')"})
        EXPECT_THROW(s->open(std::string("select ") + e), SqlError) << e;
}

TEST(Functions, GetdateIsNow)
{
    TempDir dir;
    auto s = Session::openFile(dir.path() / "f.db");
    auto v = s->open("select getdate(), datediff(day, getdate(), dateadd(day, 2, getdate()))");
    // 19 characters is the full "2024-03-05 14:07:09" form, date and time without fractions.
    EXPECT_EQ(v.rows[0][0].asString().size(), 19u);
    EXPECT_EQ(v.rows[0][1].toInt(), 2);
}

// karst_round2 is a faster round(x, 2): the same value, bit for bit, for
// amounts in cents with the error sums leave, for values between cents
// (halves included) and for values too large to round.
TEST(Functions, Round2IsTheDatabasesRoundToCents)
{
    TempDir dir;
    auto s = Session::openFile(dir.path() / "f.db");
    // Binds x once for each of the four placeholders, so both functions and both typeof calls see
    // the same value. Comparing typeof catches an integer returned where round gives a real, even
    // when the numbers are equal.
    auto same = [&](const Variant& x) {
        const auto r = s->query("select round(?, 2), karst_round2(?), typeof(round(?, 2)), typeof(karst_round2(?))",
                                {x, x, x, x});
        const Variant& a = r.rows[0][0];
        const Variant& b = r.rows[0][1];
        EXPECT_EQ(r.rows[0][2].toString(), r.rows[0][3].toString()) << x.toString();
        // Once one side is Null the other must be too, and there is no number left to compare.
        if (a.isNull() || b.isNull()) {
            EXPECT_EQ(a.isNull(), b.isNull()) << x.toString();
            return;
        }
        const double da = a.toDouble(), db = b.toDouble();
        // Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
        EXPECT_EQ(0, std::memcmp(&da, &db, sizeof da)) << x.toString() << ": " << da << " vs " << db;
    };
    // Halves such as 1.005 have no exact binary form, so the stored value lies slightly to one
    // side of the half. 0.3 - 0.1 - 0.2 leaves a tiny remainder instead of zero. 4503599627370497
    // is 2^52 + 1, where a double has no fraction bits left to round.
    for (double x : {0.0, -0.0, 10.5, -10.5, 0.07, 1.005, 1.115, 2.675, 0.285, -1.005, -0.285, 0.125, 0.005, -0.005,
                     1e-12, -1e-12, 0.1 + 0.2, 0.3 - 0.1 - 0.2, 123456789.99, -98765432.01, 999999999999.99, 1e12 + 0.5,
                     1e15 + 0.25, 4503599627370497.0, -4503599627370497.0, 1e300, 33.333333, -66.666666})
        same(Variant(x));
    // Null, integers and texts, numeric or not, must also come out the same in value and in type.
    for (const Variant& x : {Variant(), Variant(5), Variant(-7), Variant("10.505"), Variant("abc"), Variant("  3.14159")})
        same(x);
    // Sums of cents as the books make them, amounts between cents, and
    // amounts of every size, each also negative.
    const auto mismatches = s->scalar(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000),"
        " v(x) as (select i / 100.0 + (i % 7) / 100.0 - 0.1 * (i % 3) from n"
        " union all select i * 0.001 from n union all select i * 0.0005 from n"
        " union all select i * 1234.5678901 from n union all select 1.0 / i from n)"
        " select count(*) from v where round(x, 2) is not karst_round2(x) or round(-x, 2) is not karst_round2(-x)");
    // The recursion counts i from 1 to 20000 and five selects each derive one x from it, which
    // gives 100000 values. For i = 8 the first is 0.08 + 0.01 - 0.2 = -0.11. The query compares
    // with "is not" because "<>" yields Null when one side is Null, and such a mismatch would go
    // uncounted.
    EXPECT_EQ(mismatches.toInt(), 0);
}

} // namespace
