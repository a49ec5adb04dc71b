// The stock figures of the books against each other and against figures
// worked out by hand, after the scripted bills: the status book, the sums of
// the stock movements, the detail ledger (opening + rows), the stock at a
// date and the movement table's opening and closing, per goods and
// warehouse, per class and in all.
#include "BooksFixture.h"

#include "GoodDetailRows.h"
#include "KarstOther.h"
#include "StockChangeTable.h"
#include "uClientDM.h"

#include <cmath>
#include <map>

using namespace karst::books;

namespace bookstest {
namespace {

struct Figure {
    double num = 0, amount = 0;
};

class StockFigures : public BooksTest {
protected:
    // The status book's rows (mode 0) for a warehouse: every goods (list) or
    // one level.
    std::map<std::string, Figure> Status(const std::string& sid, const std::string& parent, int list)
    {
        std::map<std::string, Figure> out;
        int rc = 0;
        auto ds = Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                       {Variant(sid), Variant(parent), Variant(0), Variant(list)}, &rc);
        EXPECT_GE(rc, 0);
        for (ds->First(); !ds->Eof(); ds->Next())
            out[ds->FieldByName("ID")->AsString()] = {ds->FieldByName("Num")->AsFloat(),
                                                      ds->FieldByName("Amount")->AsFloat()};
        return out;
    }
    Figure Moves(const std::string& gid, const std::string& sid, const std::string& upTo = "9999-12-31")
    {
        const auto [num, amount] = MovedSums(gid, sid, upTo);
        return {num, amount};
    }
    Figure Current(const std::string& gid, const std::string& sid, const std::string& date)
    {
        TParams outs;
        DmExecuteProc("d_GetOneGoodCurrent;1", {"@szGId", "@szSId", "@szEndDate", "@dNum", "@dAmount"},
                      {Variant(gid), Variant(sid), Variant(date), Variant(0), Variant(0)}, &outs);
        return {outs.ParamByName("@dNum").AsFloat(), outs.ParamByName("@dAmount").AsFloat()};
    }
    TBeginData Begin(const std::string& gid, const std::string& sid, const std::string& date)
    {
        TParams outs;
        DmExecuteProc("d_GetGoodBeginData;1",
                      {"@szGId", "@szSId", "@szbeginDate", "@inNum", "@inAmount", "@outNum", "@outAmount"},
                      {Variant(gid), Variant(sid), Variant(date), Variant(0), Variant(0), Variant(0), Variant(0)}, &outs);
        return {outs.ParamByName("@inNum").AsFloat(), outs.ParamByName("@inAmount").AsFloat(),
                outs.ParamByName("@outNum").AsFloat(), outs.ParamByName("@outAmount").AsFloat()};
    }
    std::vector<TDetailRecord> Detail(const std::string& gid, const std::string& sid, const std::string& b,
                                      const std::string& e)
    {
        auto ds = Proc("d_getOneGoodDetal;1", {"@szGId", "@szSId", "@szbeginDate", "@szendDate"},
                       {Variant(gid), Variant(sid), Variant(b), Variant(e)});
        return ReadDetailRecords(ds.get());
    }
};

bool near(double a, double b) { return std::abs(a - b) < 0.005; }

TEST_F(StockFigures, EveryBookAgreesPerGoodsAndWarehouseAndInAll)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31"), dayBefore = Date("02-28");
    for (const std::string sid : {"", MainStock, ShopStock}) {
        SCOPED_TRACE("warehouse '" + sid + "'");
        const auto status = Status(sid, "00000", 1);
        ASSERT_EQ(status.size(), 10u);   // every goods of the demo set
        TStockChangeTable table;
        CalcStockMovements(table, sid, begin, end);
        Figure all;
        for (const auto& [gid, st] : status) {
            SCOPED_TRACE(gid);
            const Figure m = Moves(gid, sid);
            EXPECT_TRUE(near(st.num, m.num)) << st.num << " " << m.num;
            EXPECT_TRUE(near(st.amount, m.amount)) << st.amount << " " << m.amount;
            // The ledger: opening (receipts − issues before the range) plus
            // the rows of the range.
            const TBeginData b = Begin(gid, sid, begin);
            Figure ledger{b.InNum - b.OutNum, b.InAmount - b.OutAmount};
            for (const auto& r : Detail(gid, sid, begin, end)) {
                ledger.num += r.Num;
                ledger.amount += r.Amount;
            }
            EXPECT_TRUE(near(ledger.num, st.num)) << ledger.num;
            EXPECT_TRUE(near(ledger.amount, st.amount)) << ledger.amount;
            const Figure cur = Current(gid, sid, end);
            EXPECT_TRUE(near(cur.num, st.num));
            EXPECT_TRUE(near(cur.amount, st.amount));
            // The movement table's closing and opening.
            const long long rec = Scalar("select Rec from d_Goods where Id = '" + gid + "'").toInt64();
            const TStockChangeRow* row = table.ByRec(rec);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(near((*row)[SlotField::Num], st.num));
            EXPECT_TRUE(near((*row)[SlotField::Amount], st.amount));
            const Figure before = Current(gid, sid, dayBefore);
            const Figure movedBefore = Moves(gid, sid, dayBefore);
            EXPECT_TRUE(near(before.num, movedBefore.num));
            EXPECT_TRUE(near((*row)[SlotField::InitNum], before.num)) << (*row)[SlotField::InitNum] << " " << before.num;
            EXPECT_TRUE(near((*row)[SlotField::InitAmount], before.amount));
            // Opening + receipts − issues = closing.
            EXPECT_TRUE(near((*row)[SlotField::InitNum] + (*row)[SlotField::InNum] - (*row)[SlotField::OutNum],
                             (*row)[SlotField::Num]));
            all.num += st.num;
            all.amount += st.amount;
        }
        // A range that ends before later movements: its closing is the stock
        // moved up to its end, its opening what moved before its start.
        TStockChangeTable early;
        CalcStockMovements(early, sid, Date("02-10"), Date("03-05"));
        for (const auto& [gid, st] : status) {
            const TStockChangeRow* row =
                early.ByRec(Scalar("select Rec from d_Goods where Id = '" + gid + "'").toInt64());
            EXPECT_TRUE(near((*row)[SlotField::Num], Moves(gid, sid, Date("03-05")).num)) << gid;
            EXPECT_TRUE(near((*row)[SlotField::Amount], Moves(gid, sid, Date("03-05")).amount)) << gid;
            EXPECT_TRUE(near((*row)[SlotField::InitAmount], Moves(gid, sid, Date("02-09")).amount)) << gid;
        }
        // Classes hold the sums of their goods, the top level the total.
        const auto top = Status(sid, "", 0);
        Figure topSum;
        for (const auto& [cls, f] : top) {
            Figure under;
            for (const auto& [gid, g] : status)
                if (gid.compare(0, cls.size(), cls) == 0) {
                    under.num += g.num;
                    under.amount += g.amount;
                }
            EXPECT_TRUE(near(f.num, under.num)) << cls;
            EXPECT_TRUE(near(f.amount, under.amount)) << cls;
            topSum.num += f.num;
            topSum.amount += f.amount;
            const TStockChangeRow* row = table.ByRec(Scalar("select Rec from d_Goods where Id = '" + cls + "'").toInt64());
            EXPECT_TRUE(near((*row)[SlotField::Num], f.num)) << cls;
        }
        EXPECT_TRUE(near(topSum.num, all.num));
        EXPECT_TRUE(near(topSum.amount, all.amount));
        EXPECT_TRUE(near(all.amount, Real("select coalesce(sum(Amount), 0) from d_StockMove" +
                                          std::string(sid.empty() ? "" : " where Sid = '" + sid + "'"))));
    }
}

TEST_F(StockFigures, TheScriptedBillsGiveTheFiguresWorkedOutByHand)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // 门市部仓库: 10 at 260 and 10 at 280 in; the sale of 15 takes 10 at 260
    // and 5 at 280 (4000); the return comes back at 280; the transfer of 3
    // and the loss of 1 leave at 280; the reversed sale nets to nothing.
    const auto shop = Status(ShopStock, "00000", 1);
    EXPECT_TRUE(near(shop.at(Ram).num, 3));
    EXPECT_TRUE(near(shop.at(Ram).amount, 840));
    const auto main = Status(MainStock, "00000", 1);
    EXPECT_TRUE(near(main.at(Ram).num, 73));
    EXPECT_TRUE(near(main.at(Ram).amount, 19440));

    TStockChangeTable table;
    CalcStockMovements(table, ShopStock, Date("03-01"), Date("03-31"));
    const TStockChangeRow& r = *table.ByRec(Scalar(std::string("select Rec from d_Goods where Id = '") + Ram + "'").toInt64());
    struct Expect {
        SlotField f;
        double v;
    };
    const Expect expected[] = {
        {SlotField::InitNum, 0},      {SlotField::InitAmount, 0},      {SlotField::BuyNum, 20},
        {SlotField::BuyAmount, 5400}, {SlotField::SaleNum, 15},        {SlotField::SaleAmount, 4000},
        {SlotField::SaleBackNum, 2},  {SlotField::SaleBackAmount, 560}, {SlotField::MoveOutNum, 3},
        {SlotField::MoveOutAmount, 840}, {SlotField::LostNum, 1},      {SlotField::LostAmount, 280},
        {SlotField::InNum, 22},       {SlotField::InAmount, 5960},     {SlotField::OutNum, 19},
        {SlotField::OutAmount, 5120}, {SlotField::Num, 3},             {SlotField::Amount, 840},
        {SlotField::MoveNum, 0},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(near(r[e.f], e.v)) << SlotFieldName(e.f) << " = " << r[e.f] << ", expected " << e.v;

    // The transfer is a receipt in 总仓.
    TStockChangeTable mainTable;
    CalcStockMovements(mainTable, MainStock, Date("03-01"), Date("03-31"));
    const TStockChangeRow& m = *mainTable.ByRec(Scalar(std::string("select Rec from d_Goods where Id = '") + Ram + "'").toInt64());
    EXPECT_TRUE(near(m[SlotField::MoveNum], 3));
    EXPECT_TRUE(near(m[SlotField::MoveAmount], 840));

    // The ledger of 门市部仓库 lists one row per bill line, the red pair
    // marked, and 41/42-free.
    const auto rows = Detail(Ram, ShopStock, Date("03-01"), Date("03-31"));
    const double nums[] = {10, 10, -15, 2, -3, -1, -2, 2};
    const double amounts[] = {2600, 2800, -4000, 560, -840, -280, -560, 560};
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(near(rows[i].Num, nums[i])) << i;
        EXPECT_TRUE(near(rows[i].Amount, amounts[i])) << i;
    }
    EXPECT_EQ(rows[6].RedOld, "T");
    EXPECT_EQ(rows[7].Red, "T");
}

// A price adjustment of goods at the moving average moves value without
// quantity: raising the value is a receipt (调价 under 本期入), lowering it
// an issue (调价 under 本期出), each shown as a positive figure, as the
// ledger tells them apart.
TEST_F(StockFigures, ARevaluationWithoutQuantityIsAReceiptOrAnIssueByItsValue)
{
    const std::string gid = "0000200001";   // 液晶显示器, moving average
    const std::string sid = Scalar("select SId from d_stockGoods where Gid = '" + gid + "' and Num > 0 order by SId").toString();
    ASSERT_FALSE(sid.empty());
    const Figure before = Moves(gid, sid);
    ASSERT_GT(before.num, 0);
    // Up by 120.00, then down by 50.00: the new values over the quantity.
    ASSERT_EQ(Post(29, "03-20", sid, "", "", {{gid, before.num, (before.amount + 120) / before.num}}), 0);
    ASSERT_EQ(Post(29, "03-21", sid, "", "", {{gid, before.num, (before.amount + 70) / before.num}}), 0);
    EXPECT_TRUE(near(Moves(gid, sid).amount, before.amount + 70));
    EXPECT_TRUE(near(Moves(gid, sid).num, before.num));

    TStockChangeTable table;
    CalcStockMovements(table, sid, Date("03-20"), Date("03-21"));
    const TStockChangeRow& r = *table.ByRec(Scalar("select Rec from d_Goods where Id = '" + gid + "'").toInt64());
    struct Expect {
        SlotField f;
        double v;
    };
    const Expect expected[] = {
        {SlotField::AdjustNum, 0},   {SlotField::AdjustAmount, 120}, {SlotField::AdjustOutNum, 0},
        {SlotField::AdjustOutAmount, 50}, {SlotField::InNum, 0},     {SlotField::InAmount, 120},
        {SlotField::OutNum, 0},      {SlotField::OutAmount, 50},     {SlotField::InitNum, before.num},
        {SlotField::InitAmount, before.amount}, {SlotField::Num, before.num}, {SlotField::Amount, before.amount + 70},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(near(r[e.f], e.v)) << SlotFieldName(e.f) << " = " << r[e.f] << ", expected " << e.v;

    // The ledger of the two days: one receipt of 120.00, one issue of 50.00.
    const auto rows = Detail(gid, sid, Date("03-20"), Date("03-21"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(near(rows[0].Amount, 120));
    EXPECT_TRUE(near(rows[1].Amount, -50));
}

// The bill statistics of the bills that move stock at cost agree with the
// movement table's columns of the same bills, per warehouse: an overage of
// 2 at 300 and the loss of 1 reversed red on top of the scripted bills.
TEST_F(StockFigures, BillStatisticsAgreeWithTheMovementTable)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    ASSERT_EQ(Post(27, "03-30", ShopStock, "", "", {{Ram, 2, 300}}), 0);
    const long long loss = Scalar("select max(BilId) from d_Bilndx where BilType = 28 and Draft = 2").toInt64();
    ASSERT_EQ(Red(loss, "03-31"), 0);
    const std::string begin = Date("03-01"), end = Date("03-31");
    auto stat = [&](int type, const std::string& sid, const std::string& sid2, const char* field) {
        auto ds = Proc("D_jxc_BilStatistic;1",
                       {"@isLie", "@BilType", "@szBId", "@szGID", "@szUID", "@szEID", "@szSID", "@szSId2", "@szDID",
                        "@szBeginDate", "@szEndDate"},
                       {Variant(1), Variant(type), Variant(""), Variant("00000"), Variant(""), Variant(""), Variant(sid),
                        Variant(sid2), Variant(""), Variant(begin), Variant(end)});
        return ds->Locate("ID", Variant(Ram)) ? ds->FieldByName(field)->AsFloat() : 0.0;
    };
    const long long rec = Scalar(std::string("select Rec from d_Goods where Id = '") + Ram + "'").toInt64();
    TStockChangeTable shop, main;
    CalcStockMovements(shop, ShopStock, begin, end);
    CalcStockMovements(main, MainStock, begin, end);
    struct Case {
        int type;
        const char* field;
        bool intoMain;   // the receipt of a transfer, read in 总仓
        SlotField slot;
        double byHand;
    };
    const Case cases[] = {
        {2, "num", false, SlotField::BuyNum, 20},          {2, "amount", false, SlotField::BuyAmount, 5400},
        {27, "num", false, SlotField::MoreNum, 2},         {27, "amount", false, SlotField::MoreAmount, 600},
        {28, "num", false, SlotField::LostNum, 0},         {28, "amount", false, SlotField::LostAmount, 0},
        {21, "outnum", false, SlotField::MoveOutNum, 3},   {21, "outamount", false, SlotField::MoveOutAmount, 840},
        {21, "innum", true, SlotField::MoveNum, 3},        {21, "inamount", true, SlotField::MoveAmount, 840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.field);
        const double statistic = c.type == 21 ? stat(c.type, ShopStock, MainStock, c.field)
                                              : stat(c.type, ShopStock, "", c.field);
        const double table = (*(c.intoMain ? main : shop).ByRec(rec))[c.slot];
        EXPECT_TRUE(near(statistic, c.byHand)) << statistic;
        EXPECT_TRUE(near(table, c.byHand)) << table;
    }
}

// A keeper's March of 硒鼓 (moving average) in both warehouses, worked out by
// hand: 总仓 opens with 33 worth 10,046.67 (45 in for 13,700, 12 out for
// 3,653.33); 100 bought at 100 on 03-05 and, entered last, 10 at 90 on 03-06
// (143 for 20,946.67); 30 sold on 03-08 (4,394.41); 20 moved to 门市部 on
// 03-10 (2,929.60); an overage of 3 at 100 on 03-14; 50 bought at 110 on
// 03-18: 146 for 19,422.66. 门市部 loses 2 on 03-12 (292.96) and sells 5 on
// 03-15 (732.40), reversed on 03-16: 18 for 2,636.64. The ledger of a range
// that cuts the month opens with what moved before it, runs its balance row
// by row and closes on the status book; the distribution and the prices dealt
// with each partner agree.
TEST_F(StockFigures, AKeepersMonthInTwoWarehousesAgreesWithTheFiguresByHand)
{
    const std::string toner = "0000300003";
    ASSERT_EQ(Post(2, "03-05", MainStock, "", Supplier, {{toner, 100, 100}}), 0);
    ASSERT_EQ(Post(12, "03-08", MainStock, "", Client, {{toner, 30, 150}}), 0);
    ASSERT_EQ(Post(21, "03-10", MainStock, ShopStock, "", {{toner, 20, 0}}), 0);
    ASSERT_EQ(Post(28, "03-12", ShopStock, "", "", {{toner, 2, 0}}), 0);
    ASSERT_EQ(Post(27, "03-14", MainStock, "", "", {{toner, 3, 100}}), 0);
    int sale = 0;
    ASSERT_EQ(Post(12, "03-15", ShopStock, "", Client, {{toner, 5, 160}}, &sale), 0);
    ASSERT_EQ(Red(sale, "03-16"), 0);
    ASSERT_EQ(Post(2, "03-18", MainStock, "", Supplier, {{toner, 50, 110}}), 0);
    ASSERT_EQ(Post(2, "03-06", MainStock, "", Supplier, {{toner, 10, 90}}), 0);

    const struct {
        std::string sid;
        Figure closing;
        TBeginData before;                  // what moved before 03-09
        std::vector<Figure> rows;           // 03-09 .. 03-15
    } books[] = {
        {MainStock, {146, 19422.66}, {155, 24600, 42, 8047.74}, {{-20, -2929.60}, {3, 300}}},
        {ShopStock, {18, 2636.64}, {0, 0, 0, 0}, {{20, 2929.60}, {-2, -292.96}, {-5, -732.40}}},
        {"", {164, 22059.30}, {155, 24600, 42, 8047.74},
         {{-20, -2929.60}, {20, 2929.60}, {-2, -292.96}, {3, 300}, {-5, -732.40}}},
    };
    for (const auto& b : books) {
        SCOPED_TRACE("warehouse '" + b.sid + "'");
        const auto status = Status(b.sid, "00003", 1);
        EXPECT_TRUE(near(status.at(toner).num, b.closing.num)) << status.at(toner).num;
        EXPECT_TRUE(near(status.at(toner).amount, b.closing.amount)) << status.at(toner).amount;
        EXPECT_TRUE(near(Moves(toner, b.sid).num, b.closing.num));
        EXPECT_TRUE(near(Moves(toner, b.sid).amount, b.closing.amount));
        const TBeginData before = Begin(toner, b.sid, Date("03-09"));
        EXPECT_TRUE(near(before.InNum, b.before.InNum) && near(before.InAmount, b.before.InAmount) &&
                    near(before.OutNum, b.before.OutNum) && near(before.OutAmount, b.before.OutAmount))
            << before.InNum << " " << before.InAmount << " " << before.OutNum << " " << before.OutAmount;
        const auto records = Detail(toner, b.sid, Date("03-09"), Date("03-15"));
        ASSERT_EQ(records.size(), b.rows.size());
        auto rows = FillDetailRows(before, records);
        const Figure end = Current(toner, b.sid, Date("03-15"));
        FillDetailBalances(rows, end.num, end.amount);
        // Opening, then each row the balance before it plus the row.
        Figure running{before.InNum - before.OutNum, before.InAmount - before.OutAmount};
        EXPECT_TRUE(near(StrToQty(rows[0].Cell("JNum")), running.num));
        EXPECT_TRUE(near(StrToAmount(rows[0].Cell("JAmount")), running.amount));
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(near(records[i].Num, b.rows[i].num)) << records[i].Num;
            EXPECT_TRUE(near(records[i].Amount, b.rows[i].amount)) << records[i].Amount;
            running.num += b.rows[i].num;
            running.amount += b.rows[i].amount;
            EXPECT_TRUE(near(StrToQty(rows[i + 1].Cell("JNum")), running.num));
            EXPECT_TRUE(near(StrToAmount(rows[i + 1].Cell("JAmount")), running.amount));
        }
        EXPECT_TRUE(near(running.num, end.num) && near(running.amount, end.amount));
        EXPECT_TRUE(near(end.num, Moves(toner, b.sid, Date("03-15")).num));
    }
    // The distribution of the class: one column pair per warehouse.
    auto fb = Proc("D_GoodsFenbu ;1", {"@szParID", "@szIsLiebiao"}, {Variant("00003"), Variant("F")});
    ASSERT_TRUE(fb->Locate("ID", Variant(toner)));
    EXPECT_TRUE(near(fb->FieldByName("Num00001")->AsFloat(), 146));
    EXPECT_TRUE(near(fb->FieldByName("Amount00001")->AsFloat(), 19422.66));
    EXPECT_TRUE(near(fb->FieldByName("Num00002")->AsFloat(), 18));
    EXPECT_TRUE(near(fb->FieldByName("Amount00002")->AsFloat(), 2636.64));
    // The prices dealt: the latest-dated purchase, not the one entered last;
    // the reversed sale gives back the one before it.
    auto price = [&](const std::string& uid) {
        return Real("select Price from d_Price where Gid = '" + toner + "' and Uid = '" + uid + "'");
    };
    EXPECT_DOUBLE_EQ(price(Supplier), 110);
    EXPECT_DOUBLE_EQ(price(Client), 150);
}

TEST_F(StockFigures, PriceModesValueTheQuantityAtTheGoodsPrices)
{
    // 液晶显示器 (0000200001): 39 in stock; its prices by mode.
    const std::string gid = "0000200001";
    const double qty = Moves(gid, "").num;
    ASSERT_GT(qty, 0);
    const char* columns[] = {nullptr, "Price1", "Price2", "Price3", "Price4", "Price5", "recSalePrice", "recBuyPrice"};
    for (int mode = 0; mode <= 7; ++mode) {
        SCOPED_TRACE(mode);
        // The book sends the mode as a number, the list as a one-character text.
        for (const Variant& sent : {Variant(mode), Variant(std::string(1, static_cast<char>('0' + mode)))}) {
            int rc = 0;
            auto ds = Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                           {Variant(""), Variant("00002"), sent, Variant(1)}, &rc);
            ASSERT_EQ(rc, 0);
            ASSERT_TRUE(ds->Locate("ID", Variant(gid)));
            const double expected = mode == 0 ? Moves(gid, "").amount
                                              : qty * Real(std::string("select ") + columns[mode] +
                                                           " from d_Goods where Id = '" + gid + "'");
            EXPECT_NEAR(ds->FieldByName("Amount")->AsFloat(), expected, 0.005);
            EXPECT_NEAR(ds->FieldByName("Num")->AsFloat(), qty, 1e-9);
        }
    }
    // An unknown mode is refused; the list of a class holds its goods only.
    int rc = 0;
    Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
         {Variant(""), Variant("00002"), Variant(8), Variant(1)}, &rc);
    EXPECT_LT(rc, 0);
    auto list = Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                     {Variant(""), Variant("00002"), Variant(0), Variant(1)});
    EXPECT_EQ(list->RecordCount(), 4);
}

} // namespace
} // namespace bookstest
