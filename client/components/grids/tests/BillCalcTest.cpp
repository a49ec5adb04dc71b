/*
 * Checks how one bill line is worked out again after a single cell changes. A row of cell texts
 * becomes a TBillLineMap through MakeLine, a Set puts in the entered text, CalcBillLine is told
 * the name of that field and rewrites the dependent cells, and ExpectCells compares the outcome.
 * Set has to come before CalcBillLine, which gets only the field name and takes the new figure
 * from the line. The rounding digits from SetNumberDigits are shared by all lines, so the fixture
 * puts them back around each test. The last test covers BillCellChanged, the rule that tells a
 * real edit from an untouched cell.
 */
#include "uBillCalc.h"

#include "KarstOther.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// The literals below fill this by position, so a member added or moved here shifts the figures of
// every table in the tests. A null pointer belongs in expected lines only: ExpectCells skips it,
// whereas MakeLine hands each member on as it is.
struct Cells {
    const char *num, *price, *amount, *discount, *dprice, *damount, *tax, *tprice, *tamount, *ttotal;
};

// UNITRATE1 and FZNUM start empty, so a test of the second unit has to set the rate itself before
// it calls CalcBillLine.
TBillLineMap MakeLine(const Cells& c)
{
    TBillLineMap l;
    l.Declare("GID", colkind::Text, "00001");
    l.Declare("NUM", colkind::Qty, c.num);
    l.Declare("PRICE", colkind::Price, c.price);
    l.Declare("AMOUNT", colkind::Amount, c.amount);
    l.Declare("DISCOUNT", colkind::Discount, c.discount);
    l.Declare("DISCOUNTPRICE", colkind::Price, c.dprice);
    l.Declare("DISCOUNTAMOUNT", colkind::Amount, c.damount);
    l.Declare("TAX", colkind::TaxRate, c.tax);
    l.Declare("TAXPRICE", colkind::Price, c.tprice);
    l.Declare("TAXAMOUNT", colkind::Amount, c.tamount);
    l.Declare("TAXTOTAL", colkind::Amount, c.ttotal);
    l.Declare("UNITRATE1", colkind::Text, "");
    l.Declare("FZNUM", colkind::Text, "");
    return l;
}

// Compares by value, not by text: "50" and "50.00" are equal, and an empty cell reads as 0 and so
// meets an expected "0". Where that difference matters, a test has to look at the text itself. The
// checks do not stop at a failure, so one run reports all wrong cells of a line, each with the
// name of its case.
void ExpectCells(const TBillLineMap& l, const Cells& want, const std::string& why)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"NUM", want.num},           {"PRICE", want.price},         {"AMOUNT", want.amount},
        {"DISCOUNT", want.discount}, {"DISCOUNTPRICE", want.dprice}, {"DISCOUNTAMOUNT", want.damount},
        {"TAX", want.tax},           {"TAXPRICE", want.tprice},     {"TAXAMOUNT", want.tamount},
        {"TAXTOTAL", want.ttotal}};
    for (const auto& [field, text] : pairs) {
        if (!text) continue;  // not checked
        EXPECT_DOUBLE_EQ(std::atof(l.Get(field).c_str()), std::atof(text)) << why << ": " << field << " = " << l.Get(field);
    }
}

// The digits outlive a test. They are given in the order quantity, price, amount, a fourth figure
// that stays 2 throughout these tests, and discount. TearDown puts two places back so that a test
// with eight places does not change the rounding in whatever runs next.
struct BillCalc : ::testing::Test {
    void SetUp() override { SetNumberDigits(2, 2, 2, 2, 2); }
    void TearDown() override { SetNumberDigits(2, 2, 2, 2, 2); }
};

// One line, one entered cell, the whole line afterwards (nullptr: not checked).
TEST_F(BillCalc, EachEntryRecomputesTheLine)
{
    struct Case {
        const char* why;
        Cells before;
        const char* field;
        const char* entered;
        Cells after;
    };
    // A line that agrees with itself: 10 x 5 = 50, x 0.9 = 45, x 1.17 = 52.65, tax 52.65 - 45 =
    // 7.65. The tax price shows 5.27 but is 4.5 x 1.17 = 5.265; working from the shown figure
    // would give 52.70 instead of 52.65.
    const Cells base{"10", "5", "50", "0.9", "4.5", "45", "17", "5.27", "52.65", "7.65"};
    // Entries further down the line are worked backwards. The discount amount 36 gives 36 / 0.9 =
    // 40 and the price 40 / 10 = 4; the tax amount 117 gives 117 / 1.17 = 100 and the price 10. In
    // every row TAXTOTAL equals the rounded tax amount less the discount amount, as in 15.8 - 13.5
    // = 2.3. When the quantity goes to 0 the prices stay, but a discount amount entered on a
    // quantity of 0 has no price to give and clears the money cells.
    const Case cases[] = {
        {"quantity keeps the prices", {"10", "5", "", "0.9", "9", "", "17", "9", "", ""}, "NUM", "10",
         {"10", "5", "50", "0.9", "9", "45", "17", "9", "52.65", "7.65"}},
        // 99.99 typed on a price of 108 gave the discount 0.93, which times
        // 108 is 100.44: the typed price stands, not 0.93 x 108.
        {"a discounted price typed stays when the quantity changes",
         {"20", "108", "2160", "0.93", "99.99", "1999.8", "13", "112.99", "2259.77", "259.97"}, "NUM", "100",
         {"100", "108", "10800", "0.93", "99.99", "9999", "13", "112.99", "11298.87", "1299.87"}},
        {"a discounted price typed stays when the tax rate changes",
         {"20", "108", "2160", "0.93", "99.99", "1999.8", "13", "112.99", "2259.77", "259.97"}, "TAX", "17",
         {"20", "108", "2160", "0.93", "99.99", "1999.8", "17", "116.99", "2339.77", "339.97"}},
        {"price uses the unrounded tax price", base, "PRICE", "6",
         {"10", "6", "60", "0.9", "5.4", "54", "17", "6.32", "63.18", "9.18"}},
        {"negative quantity is made positive", base, "NUM", "-3",
         {"3", "5", "15", "0.9", nullptr, "13.5", "17", nullptr, "15.8", "2.3"}},  // 3 x 5.265 = 15.795
        {"amount gives the price", base, "AMOUNT", "80",
         {"10", "8", "80", "0.9", "7.2", "72", "17", "8.42", "84.24", "12.24"}},
        {"discount", base, "DISCOUNT", "0.8",
         {"10", "5", "50", "0.8", "4", "40", "17", "4.68", "46.8", "6.8"}},
        {"discount 0 means none", base, "DISCOUNT", "0",
         {"10", "5", "50", "1", "5", "50", "17", "5.85", "58.5", "8.5"}},
        {"discount price gives the discount", base, "DISCOUNTPRICE", "4",
         {"10", "5", "50", "0.8", "4", "40", "17", "4.68", "46.8", "6.8"}},
        {"discount amount gives amount and price", base, "DISCOUNTAMOUNT", "36",
         {"10", "4", "40", "0.9", "3.6", "36", "17", "4.21", "42.12", "6.12"}},
        {"tax rate", base, "TAX", "13",
         {"10", "5", "50", "0.9", "4.5", "45", "13", "5.09", "50.85", "5.85"}},  // 4.5 x 1.13 = 5.085
        {"tax price", {"10", "5", "50", "1", "5", "50", "17", "5.85", "58.5", "8.5"}, "TAXPRICE", "11.7",
         {"10", "10", "100", "1", "10", "100", "17", "11.7", "117", "17"}},
        {"tax amount", {"10", "5", "50", "1", "5", "50", "17", "5.85", "58.5", "8.5"}, "TAXAMOUNT", "117",
         {"10", "10", "100", "1", "10", "100", "17", "11.7", "117", "17"}},
        {"zero quantity zeroes the amounts", base, "NUM", "0",
         {"0", "5", "0", "0.9", "4.5", "0", "17", "5.27", "0", "0"}},
        {"zero price zeroes every money cell", base, "PRICE", "0",
         {"10", "0", "0", "0.9", "0", "0", "17", "0", "0", "0"}},
        {"discount amount without quantity zeroes the line", {"0", "5", "50", "0.9", "4.5", "45", "17", "5.27", "52.65", "7.65"},
         "DISCOUNTAMOUNT", "36", {"0", "0", "0", "0.9", "0", "0", "17", "0", "0", "0"}},
        {"red line: a negative amount gives a negative price", base, "AMOUNT", "-50",
         {"10", "-5", "-50", "0.9", "-4.5", "-45", "17", "-5.27", "-52.65", "-7.65"}},
    };
    for (const Case& c : cases) {
        TBillLineMap l = MakeLine(c.before);
        l.Set(c.field, c.entered);
        // True means that the field takes part in a rule; the false answer for other fields is
        // checked in SecondUnitQuantityAndUnknownFields.
        EXPECT_TRUE(CalcBillLine(l, c.field)) << c.why;
        ExpectCells(l, c.after, c.why);
    }
}

// Quantities kept to eight places: the line is worked with the quantity as
// the set keeps it, below a ten-thousandth as well.
TEST_F(BillCalc, EightPlaceQuantitiesAreWorkedToTheirLastPlace)
{
    // With only four places 0.00004 would round to 0, and the first case would end like the third,
    // with its amounts at 0.
    SetNumberDigits(8, 2, 2, 2, 2);
    struct Case {
        const char* why;
        Cells before;
        const char* field;
        const char* entered;
        Cells after;
    };
    // In the second case the discount follows from the typed price, 20000 / 25000 = 0.8. AMOUNT is
    // left unchecked there.
    const Case cases[] = {
        // 0.00004 x 50,000 = 2.00; x 56,500 (13 % on) = 2.26
        {"a quantity below a ten-thousandth is no empty line", {"1", "50000", "50000", "1", "50000", "50000", "13", "56500", "56500", "6500"},
         "NUM", "0.00004", {"0.00004", "50000", "2", "1", "50000", "2", "13", "56500", "2.26", "0.26"}},
        // 1,000.00005 x 20,000 = 20,000,001.00; x 22,600 = 22,600,001.13
        {"a discounted price works with the whole quantity", {"1000.00005", "25000", "25000001.25", "1", "25000", "25000001.25", "13", "28250", "28250001.41", "3250000.16"},
         "DISCOUNTPRICE", "20000", {"1000.00005", "25000", nullptr, "0.8", "20000", "20000001", "13", "22600", "22600001.13", "2600000.13"}},
        {"zero is still zero", {"1", "50000", "50000", "1", "50000", "50000", "13", "56500", "56500", "6500"},
         "NUM", "0", {"0", "50000", "0", "1", "50000", "0", "13", "56500", "0", "0"}},
    };
    for (const Case& c : cases) {
        TBillLineMap l = MakeLine(c.before);
        l.Set(c.field, c.entered);
        EXPECT_TRUE(CalcBillLine(l, c.field)) << c.why;
        ExpectCells(l, c.after, c.why);
    }
}

TEST_F(BillCalc, RoundsByTheAccountSetFormats)
{
    // The second case shows that the rounded quantity is the one multiplied: 3 x 1.2345 = 3.7035
    // gives 3.7, while 2.6 x 1.2345 would give 3.21. In the third the same product, kept to whole
    // units, becomes 4.
    struct Case { int qty, price, amount, discount; const char* num; const char* price_in; const char* amount_out; const char* price_out; };
    for (const Case& c : {Case{2, 2, 2, 2, "3", "1.005", "3", "1"},         // 1.005 lies below 1.005
                          Case{0, 4, 2, 2, "2.6", "1.2345", "3.7", "1.2345"}, // quantity rounds to 3
                          Case{2, 4, 0, 2, "3", "1.2345", "4", "1.2345"},     // amount in whole units
                          Case{3, 3, 3, 2, "1.5", "0.3333", "0.5", "0.333"}}) {
        // The arguments are not in the order of the struct: discount comes fifth, after the fixed
        // 2.
        SetNumberDigits(c.qty, c.price, c.amount, 2, c.discount);
        TBillLineMap l = MakeLine({c.num, "", "", "1", "", "", "0", "", "", ""});
        l.Set("PRICE", c.price_in);
        CalcBillLine(l, "PRICE");
        EXPECT_EQ(std::atof(l.Get("PRICE").c_str()), std::atof(c.price_out)) << c.price_in;
        EXPECT_DOUBLE_EQ(std::atof(l.Get("AMOUNT").c_str()), std::atof(c.amount_out)) << c.price_in << " " << l.Get("AMOUNT");
    }
}

// A figure that comes out exactly on half of its last place rounds away from
// zero, as worked by hand, at every digit option: the double nearest to such
// a product often lies just below it (2,999.5 x 1.13 is 3,389.4349999...).
TEST_F(BillCalc, AFigureOnAHalfRoundsAwayFromZero)
{
    struct Case {
        const char* why;
        int qty, price, amount, discount;
        Cells before;
        const char* field;
        const char* entered;
        Cells after;
    };
    // The rows that enter PRICE start with empty money cells, so the whole line is filled from
    // quantity, discount and tax rate. Each has a product ending on a half: 2999.5 x 1.13 =
    // 3389.435, 3 x 1.005 = 3.015 and 2.01 x 0.5 = 1.005. With three price places the tax price
    // keeps 3389.435 and only the amount goes up to 3389.44.
    const Case cases[] = {
        {"tax-inclusive price and amount on a half cent", 2, 2, 2, 2,
         {"1", "", "", "1", "", "", "13", "", "", ""}, "PRICE", "2999.5",
         {"1", "2999.5", "2999.5", "1", "2999.5", "2999.5", "13", "3389.44", "3389.44", "389.94"}},
        {"three price places keep the half cent, the amount rounds up", 2, 3, 2, 2,
         {"1", "", "", "1", "", "", "13", "", "", ""}, "PRICE", "2999.5",
         {"1", "2999.5", "2999.5", "1", "2999.5", "2999.5", "13", "3389.435", "3389.44", "389.94"}},
        {"quantity times a three-place price", 2, 3, 2, 2,
         {"3", "", "", "1", "", "", "0", "", "", ""}, "PRICE", "1.005",
         {"3", "1.005", "3.02", "1", "1.005", "3.02", "0", "1.005", "3.02", "0"}},
        {"discounted price", 2, 2, 2, 2,
         {"1", "", "", "0.5", "", "", "0", "", "", ""}, "PRICE", "2.01",
         {"1", "2.01", "2.01", "0.5", "1.01", "1.01", "0", "1.01", "1.01", "0"}},
        {"a red line rounds away from zero as well", 2, 2, 2, 2,
         {"1", "2999.5", "2999.5", "1", "2999.5", "2999.5", "13", "3389.44", "3389.44", "389.94"}, "AMOUNT", "-2999.5",
         {"1", "-2999.5", "-2999.5", "1", "-2999.5", "-2999.5", "13", "-3389.44", "-3389.44", "-389.94"}},
    };
    for (const Case& c : cases) {
        SetNumberDigits(c.qty, c.price, c.amount, 2, c.discount);
        TBillLineMap l = MakeLine(c.before);
        l.Set(c.field, c.entered);
        EXPECT_TRUE(CalcBillLine(l, c.field)) << c.why;
        ExpectCells(l, c.after, c.why);
    }
    // 2.01 in a unit of 2: 1.005 of the second unit.
    SetNumberDigits(2, 2, 2, 2, 2);
    TBillLineMap l = MakeLine({"2.01", "", "", "1", "", "", "0", "", "", ""});
    l.Set("UNITRATE1", "2");
    CalcBillLine(l, "NUM");
    // Compared as text, so the form of the figure counts here as well as its value.
    EXPECT_EQ(l.Get("FZNUM"), "1.01");
}

TEST_F(BillCalc, SecondUnitQuantityAndUnknownFields)
{
    TBillLineMap l = MakeLine({"12", "1", "", "1", "", "", "0", "", "", ""});
    l.Set("UNITRATE1", "4");
    CalcBillLine(l, "NUM");
    EXPECT_EQ(std::atof(l.Get("FZNUM").c_str()), 3.0);
    // A rate of 0 leaves the second unit cell empty instead of dividing by it; the 3 from the call
    // before must not stay behind.
    l.Set("UNITRATE1", "0");
    CalcBillLine(l, "NUM");
    EXPECT_EQ(l.Get("FZNUM"), "");

    // The packs follow the quantity whatever cell the line is worked out
    // from: other goods of another pack size placed on the line (their
    // price set), or the quantity taken to 0.
    struct Step { const char* field; const char* rate; const char* entered; const char* packs; };
    // The steps build on one another in the same line. The quantity 20 from the first step serves
    // the next two: 20 / 5 = 4, 20 / 10 = 2, 20 / 4 = 5, and then 0 / 4 = 0.
    TBillLineMap k = MakeLine({"20", "1", "", "1", "", "", "0", "", "", ""});
    for (const Step& s : {Step{"NUM", "5", "20", "4"}, Step{"PRICE", "10", "3", "2"}, Step{"TAX", "4", "13", "5"},
                          Step{"NUM", "4", "0", "0"}}) {
        k.Set("UNITRATE1", s.rate);
        k.Set(s.field, s.entered);
        CalcBillLine(k, s.field);
        EXPECT_EQ(std::atof(k.Get("FZNUM").c_str()), std::atof(s.packs)) << s.field << " " << s.entered;
        // An empty cell also reads as 0, so only this check tells the written "0" of the last step
        // from a cell that was cleared.
        EXPECT_FALSE(k.Get("FZNUM").empty()) << s.field << " " << s.entered;
    }

    // Other fields, and names not in upper case, take part in no rule.
    TBillLineMap m = MakeLine({"10", "5", "50", "1", "5", "50", "0", "5", "50", "0"});
    EXPECT_FALSE(CalcBillLine(m, "GID"));
    m.Set("PRICE", "7");
    EXPECT_FALSE(CalcBillLine(m, "Price"));
    // 10 x 7 would be 70; the 50 still there shows that a refused call writes nothing to the
    // amount.
    EXPECT_EQ(std::atof(m.Get("AMOUNT").c_str()), 50.0);
}

TEST_F(BillCalc, ChangedCellRule)
{
    struct Case { TColKind kind; const char* text; const char* start; bool changed; };
    // Blanks around the same figure are no change. An empty start text counts as a change even if
    // the cell is empty too, but the kind comes first: Text and Date cells answer false although
    // their texts differ, since no arithmetic hangs on them.
    for (const Case& c : {Case{colkind::Qty, " 10 ", "10", false}, Case{colkind::Qty, "11", "10", true},
                          Case{colkind::Price, "", "", true}, Case{colkind::Text, "11", "10", false},
                          Case{colkind::Date, "1", "", false}, Case{colkind::TaxRate, "13", "17", true},
                          Case{colkind::Integer, "2", "1", true}, Case{colkind::Float8, "2", "1", true}}) {
        EXPECT_EQ(BillCellChanged(c.kind, c.text, c.start), c.changed) << int(c.kind) << " " << c.text;
    }
}

}  // namespace
