// The window-free rules of the books against small tables worked out by
// hand: the movement table's bill-type columns, the roll-up into every
// ancestor, the derived opening, the unchanged filter and a broken tree;
// the detail ledger's period and year totals and its running balance.
#include "GoodDetailRows.h"
#include "KarstOther.h"
#include "StockChangeTable.h"

#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace karst::books;

namespace {

using FT = TFieldType;

// A data set with the named columns (texts unless listed as numbers) and rows.
std::unique_ptr<TClientDataSet> table(const std::vector<std::pair<std::string, FT>>& cols,
                                      const std::vector<std::vector<Variant>>& rows)
{
    auto ds = std::make_unique<TClientDataSet>();
    for (const auto& [n, t] : cols)
        ds->FieldDefs().Add(n, t, t == FT::ftString ? 50 : 0);
    ds->CreateDataSet();
    for (const auto& r : rows)
        ds->AppendRecord(r);
    return ds;
}

// Goods: 00001 (rec 1) > 0000100001 (rec 2) > 000010000100001 (rec 3, a
// goods three levels deep); 00002 (rec 4) a goods at the top.
std::unique_ptr<TClientDataSet> goods(long long cycleParent = 0)
{
    const std::vector<std::pair<std::string, FT>> cols = {
        {"REC", FT::ftInteger}, {"PerSonCode", FT::ftString}, {"FULLNAME", FT::ftString}, {"AREA", FT::ftString},
        {"UNIT1", FT::ftString}, {"STANDARD", FT::ftString}, {"TYPE", FT::ftString}, {"ID", FT::ftString},
        {"PARID", FT::ftString}, {"SONNUM", FT::ftInteger}, {"PARREC", FT::ftInteger}};
    return table(cols, {{1, "01", "整机", "", "", "", "", "00001", "00000", 1, cycleParent},
                        {2, "0101", "台式机", "", "", "", "", "0000100001", "00001", 1, 1},
                        {3, "010101", "商用机", "", "", "", "", "000010000100001", "0000100001", 0, 2},
                        {4, "02", "纸", "", "", "", "", "00002", "00000", 0, 0}});
}

std::unique_ptr<TClientDataSet> lines(const std::vector<std::vector<Variant>>& rows)
{
    return table({{"REC", FT::ftInteger}, {"Biltype", FT::ftInteger}, {"Num", FT::ftFloat}, {"Amount", FT::ftFloat}},
                 rows);
}

TEST(StockChangeModel, EveryBillTypeLandsInItsColumnWithItsSignAndRollsUpThreeLevels)
{
    struct Case {
        int type;
        double num, amount;
        SlotField numSlot;
        double shown;   // the figure the column shows
    };
    const Case cases[] = {
        {2, 4, 40, SlotField::BuyNum, 4},          {3, -4, -40, SlotField::BuyBackNum, 4},
        {12, -4, -40, SlotField::SaleNum, 4},      {13, 4, 40, SlotField::SaleBackNum, 4},
        {21, 4, 40, SlotField::MoveNum, 4},        {21, -4, -40, SlotField::MoveOutNum, 4},
        {22, 4, 40, SlotField::MovePricNum, 4},    {22, -4, -40, SlotField::MovePricOutNum, 4},
        {23, 4, 40, SlotField::ProductInNum, 4},   {23, -4, -40, SlotField::ProductOutNum, 4},
        {24, 4, 40, SlotField::GetNum, 4},         {25, -4, -40, SlotField::PresentNum, 4},
        {27, 4, 40, SlotField::MoreNum, 4},        {28, -4, -40, SlotField::LostNum, 4},
        {29, 4, 40, SlotField::AdjustNum, 4},      {29, -4, -40, SlotField::AdjustOutNum, 4},
        {41, 4, 40, SlotField::CommSNum, 4},       {42, -4, -40, SlotField::CommSRNum, 4},
        {51, -4, -40, SlotField::CommWNum, 4},     {52, 4, 40, SlotField::CommWRNum, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bill type " + std::to_string(c.type) + " num " + std::to_string(c.num));
        TStockChangeTable t;
        t.LoadGoods(goods().get());
        t.AddMovements(lines({{3, c.type, c.num, c.amount}}).get());
        t.Finish();
        const SlotField amountSlot = static_cast<SlotField>(static_cast<int>(c.numSlot) + 1);
        // The goods and both its classes, once each.
        for (long long rec : {3, 2, 1}) {
            EXPECT_DOUBLE_EQ((*t.ByRec(rec))[c.numSlot], c.shown) << rec;
            EXPECT_DOUBLE_EQ((*t.ByRec(rec))[amountSlot], c.shown * 10) << rec;
        }
        EXPECT_DOUBLE_EQ((*t.ByRec(4))[c.numSlot], 0);
        // The top level shows the goods once: its one class row.
        double top = 0;
        for (const auto* r : t.Rows("00000", false, false))
            top += (*r)[c.numSlot];
        EXPECT_DOUBLE_EQ(top, c.shown);
        // Receipts count in the receipt total, issues in the issue total.
        const TStockChangeRow& g = *t.ByRec(3);
        EXPECT_DOUBLE_EQ(g[SlotField::InNum] + g[SlotField::OutNum], c.shown);
        EXPECT_DOUBLE_EQ(g[SlotField::InitNum], 0 - g[SlotField::InNum] + g[SlotField::OutNum]);
    }
}

TEST(StockChangeModel, OpeningIsTheClosingLessTheRangeAndTheLaterMovements)
{
    TStockChangeTable t;
    t.LoadGoods(goods().get());
    // Current stock 10 (and 7 of the paper); a purchase of 4 in the range;
    // after the range 3 more came in.
    t.AddMovements(lines({{3, 2, 4, 40}}).get());
    t.SubtractLater(table({{"REC", FT::ftInteger}, {"Num", FT::ftFloat}, {"AMount", FT::ftFloat}}, {{3, 3, 30}}).get());
    t.AddCurrent(table({{"REC", FT::ftInteger}, {"Num", FT::ftFloat}, {"Amount", FT::ftFloat}},
                       {{3, 13, 130}, {4, 7, 70}})
                     .get());
    t.Finish();
    const TStockChangeRow& g = *t.ByRec(3);
    EXPECT_DOUBLE_EQ(g[SlotField::Num], 10);
    EXPECT_DOUBLE_EQ(g[SlotField::Amount], 100);
    EXPECT_DOUBLE_EQ(g[SlotField::InitNum], 6);
    EXPECT_DOUBLE_EQ(g[SlotField::InitAmount], 60);
    EXPECT_DOUBLE_EQ((*t.ByRec(1))[SlotField::InitNum], 6);
    // The paper did not change: hidden when unchanged goods are left out.
    EXPECT_EQ(t.Rows("00000", false, false).size(), 2u);
    EXPECT_EQ(t.Rows("00000", false, true).size(), 1u);
    // Lists: the goods under a class at every depth, or every goods.
    ASSERT_EQ(t.Rows("00001", true, false).size(), 1u);
    EXPECT_EQ(t.Rows("00001", true, false)[0]->Id, "000010000100001");
    EXPECT_EQ(t.Rows("00000", true, false).size(), 2u);
}

TEST(StockChangeModel, UnchangedIsJudgedAtTheQuantityDigits)
{
    TStockChangeTable t;
    t.LoadGoods(goods().get());
    t.QtyDigits = 4;
    // A change of 0.004 in quantity with amounts kept to 2 digits is a change.
    t.AddMovements(lines({{4, 27, 0.004, 0}}).get());
    t.AddCurrent(table({{"REC", FT::ftInteger}, {"Num", FT::ftFloat}, {"Amount", FT::ftFloat}}, {{4, 1.004, 5}}).get());
    t.Finish();
    EXPECT_EQ(t.Rows("00000", false, true).size(), 1u);
    // A price change without quantity leaves it unchanged.
    TStockChangeTable p;
    p.LoadGoods(goods().get());
    p.AddMovements(lines({{4, 29, 0, 12}}).get());
    p.AddCurrent(table({{"REC", FT::ftInteger}, {"Num", FT::ftFloat}, {"Amount", FT::ftFloat}}, {{4, 5, 62}}).get());
    p.Finish();
    EXPECT_TRUE(p.Rows("00000", false, true).empty());
}

TEST(StockChangeModel, AnUnknownBillTypeIsToldOnceAndABrokenTreeEndsTheWalk)
{
    TStockChangeTable t;
    // The first class names its own goods as parent: 1 -> 3 -> 2 -> 1.
    t.LoadGoods(goods(3).get());
    std::vector<int> told;
    t.OnUnknownType = [&told](int type) { told.push_back(type); };
    t.AddMovements(lines({{3, 99, 1, 1}, {3, 2, 5, 50}}).get());
    t.Finish();
    EXPECT_EQ(told, std::vector<int>{99});
    for (long long rec : {1, 2, 3})
        EXPECT_DOUBLE_EQ((*t.ByRec(rec))[SlotField::BuyNum], 5) << rec;
}

// ---- the detail ledger --------------------------------------------------------------------------

double num(const TDetailRow& r, const char* f)
{
    const std::string t = r.Cell(f);
    return t.empty() ? 0.0 : StrToQty(t);
}

TEST(DetailLedgerModel, PeriodAndYearTotalsAndTheRunningBalance)
{
    SetNumberDigits(2, 2, 2, 2, 2);
    // Opening: 12 in for 120, 2 out for 20 (stock 10, 100).
    const TBeginData b{12, 120, 2, 20};
    std::vector<TDetailRecord> recs = {
        {2, "2026-02-03", "A", "", "进货单", "F", "F", 1, 5, 50},
        {2, "2026-02-09", "B", "", "销售单", "F", "F", 2, -3, -30},
        {3, "2026-03-01", "C", "", "调价单", "F", "F", 3, 0, 12},   // revaluation: a receipt without price
        {3, "2026-03-02", "D", "", "调价单", "F", "F", 4, 0, -2},   // a markdown: an issue
    };
    auto rows = FillDetailRows(b, recs);
    FillDetailBalances(rows, 12, 130);
    // 上期结存, two movements, two totals, two movements, two totals.
    ASSERT_EQ(rows.size(), 9u);
    const char* summaries[] = {"上期结存", "", "", "本期合计", "本年累计", "", "", "本期合计", "本年累计"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Cell("summary"), summaries[i]) << i;
        EXPECT_EQ(rows[i].Cell("FIX"), std::to_string(i + 1));
    }
    // A model: period and year figures and the balance after every row.
    struct Totals {
        double in = 0, inA = 0, out = 0, outA = 0;
    };
    std::map<int, Totals> period;
    Totals year{b.InNum, b.InAmount, b.OutNum, b.OutAmount};
    for (const auto& r : recs) {
        auto& p = period[r.Period];
        if (r.Num > 0 || r.Amount > 0) {
            p.in += r.Num, p.inA += r.Amount, year.in += r.Num, year.inA += r.Amount;
        } else {
            p.out -= r.Num, p.outA -= r.Amount, year.out -= r.Num, year.outA -= r.Amount;
        }
    }
    EXPECT_DOUBLE_EQ(num(rows[3], "aNum"), period[2].in);
    EXPECT_DOUBLE_EQ(num(rows[3], "dAmount"), period[2].outA);
    EXPECT_DOUBLE_EQ(num(rows[8], "aAmount"), year.inA);   // 120 + 50 + 12
    EXPECT_DOUBLE_EQ(num(rows[8], "dNum"), year.out);      // the year counts the opening row
    EXPECT_DOUBLE_EQ(year.out, 5);
    EXPECT_DOUBLE_EQ(num(rows[8], "dAmount"), year.outA);
    EXPECT_EQ(rows[5].Cell("aPrice"), "");                  // no quantity, no price
    EXPECT_DOUBLE_EQ(num(rows[6], "dAmount"), 2);
    // Balances from the end (12, 130) backwards.
    const double balances[][2] = {{10, 100}, {15, 150}, {12, 120}, {12, 120}, {12, 120},
                                  {12, 132}, {12, 130}, {12, 130}, {12, 130}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(num(rows[i], "JNum"), balances[i][0]) << i;
        EXPECT_DOUBLE_EQ(StrToAmount(rows[i].Cell("JAmount")), balances[i][1]) << i;
    }
}

TEST(DetailLedgerModel, NoMovementGivesFourRowsWithTheOpeningBalance)
{
    SetNumberDigits(2, 2, 2, 2, 2);
    auto rows = FillDetailRows(TBeginData{8, 80, 3, 30}, {});
    FillDetailBalances(rows, 5, 50);
    ASSERT_EQ(rows.size(), 3u);   // with the header: four grid rows
    EXPECT_EQ(rows[1].Cell("summary"), "本期合计");
    EXPECT_EQ(rows[2].Cell("summary"), "本年累计");
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(num(r, "JNum"), 5);
    EXPECT_EQ(rows[0].Cell("aPrice"), DetailPriceText(8, 80));
}

} // namespace
