// Calculated columns of TSClientDataSet over a data set made in memory.
#include "uClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// Builds the packet through a second data set: define the columns, create it, append the rows,
// take its data. A name starting with "Unit" gets a text column and the rest get float ones.
// UnitRate1 falls under that prefix too, so a rate reaches the calculation as text.
TDataPacket Packet(const std::vector<std::string>& names, const std::vector<std::vector<Variant>>& rows)
{
    TClientDataSet src;
    for (const auto& n : names)
        src.FieldDefs().Add(n, n.rfind("Unit", 0) == 0 ? TFieldType::ftString : TFieldType::ftFloat, 20);
    src.CreateDataSet();
    for (const auto& r : rows)
        src.AppendRecord(r);
    return src.Data();
}

// Runs one definition over a one-row packet and returns the calculated text. The text before the
// first semicolon names the result column. A column that is missing after SetData comes back as
// "<dropped>", which keeps a refused definition apart from one that yields "0" or an empty text.
std::string CalcOne(const std::string& def, const std::vector<std::string>& names, const std::vector<Variant>& row)
{
    TSClientDataSet ds;
    // The definition goes in before SetData, as the calculated columns are looked up as soon as
    // the data is loaded.
    ds.CalcExprList.Add(def);
    ds.SetData(Packet(names, {row}));
    const std::string name = def.substr(0, def.find(';'));
    TField* f = ds.FindField(name);
    if (!f)
        return "<dropped>";
    ds.First();
    return f->AsString();
}

TEST(CalcFields, ArithmeticTable)
{
    // The rows fix the order of evaluation: 1+2*3 is 7, 10-3-2 is 5 and 8/2*3 is 12, so products
    // bind first and equal ranks run left to right. A zero divisor gives 0, while a literal zero
    // factor or an unknown column drops the whole definition.
    struct Case {
        const char* def;
        std::vector<std::string> names;
        std::vector<Variant> row;
        const char* expected;
    } cases[] = {
        {"P;Amount/Num", {"Amount", "Num"}, {Variant(10.0), Variant(0.0)}, "0"},
        {"P;Amount/Num", {"Amount", "Num"}, {Variant(10.0), Variant(4.0)}, "2.5"},
        {"X;A+B*C", {"A", "B", "C"}, {Variant(1.0), Variant(2.0), Variant(3.0)}, "7"},
        {"X;A-B-C", {"A", "B", "C"}, {Variant(10.0), Variant(3.0), Variant(2.0)}, "5"},
        {"X;A/B*C", {"A", "B", "C"}, {Variant(8.0), Variant(2.0), Variant(3.0)}, "12"},
        {"X;Num*1.5", {"Num"}, {Variant(2.0)}, "3"},
        {"X;A*0", {"A"}, {Variant(2.0)}, "<dropped>"},
        {"X;A*Nope", {"A"}, {Variant(2.0)}, "<dropped>"},
        {"X; A * 2 ", {"A"}, {Variant(1.23456)}, "2.46912"},
        {"X;A-B", {"A", "B"}, {Variant(1.0), Variant(3.0)}, "-2"},
        {"X;A/B", {"A", "B"}, {Variant(1.0), Variant(0.0001)}, "10000"},
        // Column values take part with the eight decimals a quantity or a
        // price may have: a stock of 0.0001 t worth 9,876.54 is priced at
        // 98,765,400 (it was priced 0, the divisor taken as nothing), one of
        // 0.00012345 t worth 12.35 at 12.35 / 0.00012345, not 12.35 / 0.0001.
        {"Price0;Amount/Num", {"Amount", "Num"}, {Variant(9876.54), Variant(0.0001)}, "98765400"},
        {"Price0;Amount/Num", {"Amount", "Num"}, {Variant(12.35), Variant(0.00012345)}, "100040.502227623"},
        {"Price0;Amount/Num", {"Amount", "Num"}, {Variant(0.01), Variant(0.00000001)}, "1000000"},
        {"fzNum2;Num/UnitRate1", {"Num", "UnitRate1"}, {Variant(0.00005), Variant(0.5)}, "0.0001"},
        {"fzNum2;Num/UnitRate1", {"Num", "UnitRate1"}, {Variant(1.23456789), Variant(1.0)}, "1.23456789"},
        // A tens-of-billions amount and a price of eight decimals.
        {"X;Amount/Num", {"Amount", "Num"}, {Variant(98765432109.87), Variant(12345.6789)}, "8000000.07369947"},
        {"X;Num*Price", {"Num", "Price"}, {Variant(3.0), Variant(0.12345678)}, "0.37037034"},
        // What a sum of binary fractions leaves over nothing divides by nothing.
        {"P;Amount/Num", {"Amount", "Num"}, {Variant(10.0), Variant(0.1 + 0.2 - 0.3)}, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcOne(c.def, c.names, c.row), c.expected) << c.def;
}

TEST(CalcFields, ExistingColumnBecomesCalculatedAlsoTheFirst)
{
    // A arrives as a stored column holding 100, at index 0. The definition of the same name takes
    // it over, so it reads 3 * 2 = 6.
    TSClientDataSet ds;
    ds.CalcExprList.Add("A;B*2");
    ds.SetData(Packet({"A", "B"}, {{Variant(100.0), Variant(3.0)}}));
    ds.First();
    EXPECT_TRUE(ds.FieldByName("A")->Calculated());
    EXPECT_EQ(ds.FieldByName("A")->AsString(), "6");
}

TEST(CalcFields, UnitDisplayTable)
{
    // 27 at a rate of 12 is 2 whole boxes with 3 pieces left, and a part that is zero is left out.
    // The sign is written once, in front. Rates 1 and 0 give the plain quantity. Below 1 the roles
    // swap: 2.5 at 0.5 is 2 whole pieces, and the remaining 0.5 makes 1 box.
    struct Case {
        double qty, rate;
        const char* expected;
    } cases[] = {
        {27, 12, "2箱3个"}, {24, 12, "2箱"}, {5, 12, "5个"}, {-27, 12, "-2箱3个"},
        {27, 1, "27"}, {27, 0, "27"}, {2.5, 0.5, "2个1箱"},
        {35.9999, 12, "3箱"},   // the quotient 2.99999 reads back as 3 with four decimals
    };
    for (const auto& c : cases) {
        TSClientDataSet ds;
        // The # form names its columns by position: first unit, second unit, quantity, rate.
        ds.CalcExprList.Add("fzNum1;#Unit1;Unit2;Num;UnitRate1");
        ds.SetData(Packet({"Unit1", "Unit2", "Num", "UnitRate1"},
                          {{Variant("个"), Variant("箱"), Variant(c.qty), Variant(c.rate)}}));
        ds.First();
        EXPECT_EQ(ds.FieldByName("fzNum1")->AsString(), c.expected) << c.qty << " / " << c.rate;
    }
}

TEST(CalcFields, InvalidLinesAreRemovedAndEventFires)
{
    TSClientDataSet ds;
    ds.CalcExprList.Add("Good;A*2");
    ds.CalcExprList.Add("Bad;A*Missing");
    ds.CalcExprList.Add("NoSemicolon");
    int fired = 0;
    ds.SetCalFiled = [&](TSClientDataSet* s) {
        EXPECT_EQ(s, &ds);
        ++fired;
    };
    ds.SetData(Packet({"A"}, {{Variant(4.0)}, {Variant(5.0)}}));
    // Once for the whole load, although there are two rows and three definitions.
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(ds.CalcExprList.Count(), 1);
    EXPECT_EQ(ds.CalcExprList[0], "Good;A*2");
    // The second row holds 5, so the surviving definition gives 10 there.
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Good")->AsString(), "10");
}

TEST(CalcFields, TooManyOperandsAreRefused)
{
    // One A plus MaxOperands further ones is exactly one operand over the limit. The definition is
    // dropped as a whole, not cut short.
    std::string expr = "A";
    for (int i = 0; i < TSClientDataSet::MaxOperands; ++i)
        expr += "+A";
    EXPECT_EQ(CalcOne("X;" + expr, {"A"}, {Variant(1.0)}), "<dropped>");
}

} // namespace
