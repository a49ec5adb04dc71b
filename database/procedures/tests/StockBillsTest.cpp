// A storekeeper's stock bills under each cost method: price adjustments,
// gifts given and received, losses and overages, transfers at a changed
// price and their red reversals. Each case is worked out by hand from the
// cost method's rule; the books are checked against each other after it
// (stock = the sums of its movements and layers, the stock account of the
// ledger = the value of the stock).
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace postingtest;

namespace stockbills {

struct Stock {
    double num = 0, amount = 0;
};

Stock stockOf(Books& b, const std::string& gid, const std::string& sid = "W1")
{
    return {b.real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)}),
            b.real("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)})};
}

// The open layers of a stream as "num@price" in their order.
std::string layersOf(Books& b, const std::string& gid, const std::string& sid = "W1")
{
    std::string out;
    for (const auto& r : b.s().query("select Num, Price from d_StockBatch where Gid = ? and Sid = ?"
                                     " and abs(Num) > 0.0000001 order by Date, Rec",
                                     {Variant(gid), Variant(sid)})
                             .rows) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g@%.2f", r[0].toDouble(), r[1].toDouble());
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

// Cites every posted bill that makes a voucher, one voucher each.
void citeAll(Books& b)
{
    for (const auto& r : b.s().query("select b.BilId from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType"
                                     " where b.Draft = 2 and b.VchBilId = 0 and t.CreateVoucher = 1 order by b.BilId")
                             .rows)
        ASSERT_EQ(VoucherOf(b, r[0].toInt64()), 0) << "bill " << r[0].toInt64();
}

BillLine adjustTo(const std::string& gid, double num, double value)
{
    BillLine l{gid, num, value / num};
    l.amount = value;
    return l;
}

} // namespace stockbills

using namespace stockbills;

// A price adjustment gives the goods a new value and leaves them where they
// are: a purchase repriced by one (or two) still holds its goods, and its
// reversal takes them back at what they are worth now, whatever the cost
// method. Goods of the purchase issued since stay refused, as before.
TEST(StockBills, APurchaseRepricedByAnAdjustmentIsReversedAtItsNewValue)
{
    struct Case {
        const char* gid;
        double secondValue;      // a second adjustment of all 15 (0: none)
        double sold;             // sold after the adjustments, before the reversal
        int code;
        Stock after;             // the stock once the first purchase is reversed
        const char* layersAfter; // its layers
        double redCost;          // the reversal's line cost
    };
    // 10 @ 10 (batch A) and 5 @ 20 (batch B) bought, all 15 adjusted to 300
    // (20 each), the first purchase reversed: its 10 leave at 20 from the
    // layers that the adjustment put in place of theirs. At the moving
    // average a reversal takes back what the purchase brought (100).
    // Adjusted again to 330 (22 each): they leave at 22.
    const Case cases[] = {
        {"G1", 0, 0, 0, {5, 200}, "", -100},       {"G2", 0, 0, 0, {5, 100}, "5@20.00", -200},
        {"G3", 0, 0, 0, {5, 100}, "5@20.00", -200}, {"G4", 0, 0, 0, {5, 100}, "5@20.00", -200},
        {"G1", 330, 0, 0, {5, 230}, "", -100},     {"G2", 330, 0, 0, {5, 110}, "5@22.00", -220},
        {"G3", 330, 0, 0, {5, 110}, "5@22.00", -220}, {"G4", 330, 0, 0, {5, 110}, "5@22.00", -220},
        // FIFO sells 2 of the purchase's goods: they are not there to take
        // back. LIFO sells 2 of the later purchase's: all 10 are.
        {"G2", 0, 2, -1006, {13, 260}, "8@20.00 5@20.00", 0}, {"G3", 0, 2, 0, {3, 60}, "3@20.00", -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gid << " " << c.secondValue << " " << c.sold);
        Books b;
        long long first = 0;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine(c.gid, 10, 10, "A")}, &first), 0);
        ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine(c.gid, 5, 20, "B")}), 0);
        ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo(c.gid, 15, 300)}), 0);
        if (c.secondValue > 0)
            ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo(c.gid, 15, c.secondValue)}), 0);
        if (c.sold > 0) {
            BillHead sale = billHead(12, "01-05", "C1");
            sale.amount = 60;
            ASSERT_EQ(b.post(sale, {{c.gid, c.sold, 30}}), 0);
        }
        long long red = 0;
        ASSERT_EQ(b.reverse(first, "01-06", &red), c.code);
        const Stock s = stockOf(b, c.gid);
        EXPECT_NEAR(s.num, c.after.num, 1e-9);
        EXPECT_NEAR(s.amount, c.after.amount, 1e-9);
        EXPECT_EQ(layersOf(b, c.gid), c.layersAfter);
        if (c.code == 0)
            EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(red)}), c.redCost, 1e-9);
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// A price adjustment moves value, not goods, whatever the cost method: the
// movement table shows it under 调价 with no quantity (its value added a
// receipt, taken away an issue), and the openings of the detail ledger count
// no goods received or issued by it, as for goods at the moving average.
TEST(StockBills, AnAdjustmentMovesNoGoodsInTheBooksUnderEveryMethod)
{
    for (const char* gid : {"G1", "G2", "G3", "G4"}) {
        SCOPED_TRACE(gid);
        Books b;
        // 10 @ 10 and 5 @ 20 bought (200), raised to 260 on 01-04, lowered
        // to 230 on 01-05, 3 sold on 01-06.
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine(gid, 10, 10, "A")}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine(gid, 5, 20, "B")}), 0);
        ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo(gid, 15, 260)}), 0);
        ASSERT_EQ(b.post(billHead(29, "01-05"), {adjustTo(gid, 15, 230)}), 0);
        BillHead sale = billHead(12, "01-06", "C1");
        sale.amount = 90;
        ASSERT_EQ(b.post(sale, {{gid, 3, 30}}), 0);
        const long long rec = b.count("select Rec from d_Goods where Id = ?", {Variant(gid)});
        // type -> (num, amount) of receipts and of issues
        struct Row {
            int type;
            double num, amount;
        };
        std::vector<Row> rows;
        const auto moved = b.s().callProcedure("d_jxc_StockChangeBil;1", {{"@lMode", Variant("1")},
                                                                          {"@szBeginDate", Variant(b.date("01-04"))},
                                                                          {"@enddate", Variant(b.date("01-05"))},
                                                                          {"@szSId", Variant("")}});
        for (const auto& r : moved.resultSet.rows)
            if (r[0].toInt64() == rec)
                rows.push_back({static_cast<int>(r[1].toInt64()), r[2].toDouble(), r[3].toDouble()});
        ASSERT_EQ(rows.size(), 2u);
        for (const Row& r : rows) {
            EXPECT_EQ(r.type, 29);
            EXPECT_NEAR(r.num, 0, 1e-9);
        }
        // One receipt of 60, one issue of 30, in either order.
        EXPECT_NEAR(std::max(rows[0].amount, rows[1].amount), 60, 1e-9);
        EXPECT_NEAR(std::min(rows[0].amount, rows[1].amount), -30, 1e-9);

        // Before 01-06: received 15 goods worth 200 and 60 of value; issued
        // no goods and 30 of value.
        const auto begin = b.s().callProcedure("d_GetGoodBeginData;1", {{"@szGId", Variant(gid)}, {"@szSId", Variant("")},
                                                                        {"@szbeginDate", Variant(b.date("01-06"))},
                                                                        {"@inNum", Variant(0.0)}, {"@inAmount", Variant(0.0)},
                                                                        {"@outNum", Variant(0.0)}, {"@outAmount", Variant(0.0)}});
        EXPECT_NEAR(begin.param("@inNum").toDouble(), 15, 1e-9);
        EXPECT_NEAR(begin.param("@inAmount").toDouble(), 260, 1e-9);
        EXPECT_NEAR(begin.param("@outNum").toDouble(), 0, 1e-9);
        EXPECT_NEAR(begin.param("@outAmount").toDouble(), 30, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

// A purchase return made from a purchase line sends back that purchase's
// goods while they are in stock, also once a price adjustment has put them
// in a new layer at the new price.
TEST(StockBills, AReturnAfterAnAdjustmentSendsBackItsPurchasesGoods)
{
    struct Case {
        const char* gid;
        double cost;             // of the 3 sent back
        const char* layersAfter;
    };
    // 10 @ 10 (A) and 5 @ 20 (B) bought, all 15 adjusted to 300 (20 each),
    // 5 @ 30 (C) bought, 3 of the first purchase sent back: they are 3 of
    // A's goods at 20, whatever the method would take first (at the moving
    // average, 3 of 20 worth 450).
    for (const Case& c : {Case{"G1", 3 * 450 / 20.0, ""}, Case{"G2", 60, "7@20.00 5@20.00 5@30.00"},
                          Case{"G3", 60, "7@20.00 5@20.00 5@30.00"}, Case{"G4", 60, "7@20.00 5@20.00 5@30.00"}}) {
        SCOPED_TRACE(c.gid);
        Books b;
        long long first = 0;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine(c.gid, 10, 10, "A")}, &first), 0);
        ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine(c.gid, 5, 20, "B")}), 0);
        ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo(c.gid, 15, 300)}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {batchedLine(c.gid, 5, 30, "C")}), 0);
        BillLine back{c.gid, 3, 10};
        back.source = b.count("select Rec from d_BilDetail where Bilid = ?", {Variant(first)});
        BillHead h = billHead(3, "01-06", "S1");
        h.amount = 30;
        long long ret = 0;
        ASSERT_EQ(b.post(h, {back}, &ret), 0);
        EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(ret)}), c.cost, 1e-9);
        EXPECT_EQ(layersOf(b, c.gid), c.layersAfter);
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// A same-price transfer makes no voucher: moving goods between warehouses
// never changes what they are worth, and neither does its reversal. It
// moves back the value it takes out of the warehouse the goods went to.
TEST(StockBills, AReversedSamePriceTransferChangesNoValue)
{
    struct Case {
        const char* gid;
        int code;
        Stock w1;   // after the reversal
        double redCost;
    };
    // 10 @ 10 bought into W1 and moved to W2; 5 @ 20 bought into W2 and 5
    // sold from it; the transfer reversed. At the moving average W2's 10
    // are worth 200 × 10/15 = 133.33, all of which goes back to W1. LIFO
    // sold the dearer 5 and the transfer's goods go back as they came; FIFO
    // (and batches taken first in) sold 5 of them: refused.
    for (const Case& c : {Case{"G1", 0, {10, 133.33}, -133.33}, Case{"G2", -1006, {0, 0}, 0}, Case{"G3", 0, {10, 100}, -100},
                          Case{"G4", -1006, {0, 0}, 0}}) {
        SCOPED_TRACE(c.gid);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{c.gid, 10, 10}}), 0);
        BillHead t = billHead(21, "01-03");
        t.sid2 = "W2";
        long long tr = 0;
        ASSERT_EQ(b.post(t, {{c.gid, 10, 10}}, &tr), 0);
        BillHead p = billHead(2, "01-04", "S1");
        p.sid = "W2";
        p.amount = 100;
        ASSERT_EQ(b.post(p, {{c.gid, 5, 20}}), 0);
        BillHead sale = billHead(12, "01-05", "C1");
        sale.sid = "W2";
        sale.amount = 150;
        ASSERT_EQ(b.post(sale, {{c.gid, 5, 30}}), 0);
        long long red = 0;
        ASSERT_EQ(b.reverse(tr, "01-06", &red), c.code);
        if (c.code == 0) {
            const Stock w1 = stockOf(b, c.gid, "W1"), w2 = stockOf(b, c.gid, "W2");
            EXPECT_NEAR(w1.num, c.w1.num, 1e-9);
            EXPECT_NEAR(w1.amount, c.w1.amount, 1e-9);
            EXPECT_NEAR(w2.num, 0, 1e-9);
            EXPECT_NEAR(w2.amount, 0, 1e-9);
            EXPECT_NEAR(b.real("select sum(Amount) from d_StockMove where BilId = ?", {Variant(red)}), 0, 1e-9);
            EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(red)}), c.redCost, 1e-9);
        }
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// A price adjustment at the moving average sets the value of the goods in
// stock then; its reversal takes that change back only while it is still
// the value of those goods. Once some left at it, or a later adjustment set
// the value again, the rest would be left at a price no bill gave them (2
// goods bought at 10 worth 30 each): the reversal is refused until the
// later bills are reversed. Goods received since, a sale reversed since and
// a sale dated after the reversal (costed again behind it) leave it free.
TEST(StockBills, AnAdjustmentIsReversedOnlyWhileItsValueStands)
{
    enum Since { Nothing, Sold, Bought, SoldAndReversed, AdjustedAgain };
    struct Case {
        const char* what;
        double value;      // 10 @ 10 adjusted to this on 01-04
        Since since;       // on 01-05
        const char* on;    // the reversal's date
        int code;
        Stock after;
        double saleCost;   // of the sale, when there is one
    };
    const Case cases[] = {
        {"nothing since", 150, Nothing, "01-06", 0, {10, 100}, 0},
        {"4 sold since", 150, Sold, "01-06", -1006, {6, 90}, 60},
        {"8 sold since, adjusted down", 50, Sold, "01-06", -1006, {2, 10}, 40},
        {"adjusted again since", 150, AdjustedAgain, "01-06", -1006, {10, 120}, 0},
        {"10 bought at 10 since", 150, Bought, "01-06", 0, {20, 200}, 0},
        {"4 sold and the sale reversed since", 150, SoldAndReversed, "01-06", 0, {10, 100}, 0},
        // Reversed on the adjustment's day: the sale of 01-05 comes after
        // it and takes its goods at 10 again.
        {"4 sold after the reversal's date", 150, Sold, "01-04", 0, {6, 60}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine("G1", 10, 10, "A")}), 0);
        long long adj = 0, sale = 0;
        ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo("G1", 10, c.value)}, &adj), 0);
        if (c.since == Sold || c.since == SoldAndReversed) {
            const double n = c.value < 100 ? 8 : 4;
            BillHead h = billHead(12, "01-05", "C1");
            h.amount = n * 30;
            ASSERT_EQ(b.post(h, {{"G1", n, 30}}, &sale), 0);
            if (c.since == SoldAndReversed)
                ASSERT_EQ(b.reverse(sale, "01-05"), 0);
        }
        if (c.since == Bought)
            ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {batchedLine("G1", 10, 10, "B")}), 0);
        if (c.since == AdjustedAgain)
            ASSERT_EQ(b.post(billHead(29, "01-05"), {adjustTo("G1", 10, 120)}), 0);
        EXPECT_EQ(b.reverse(adj, c.on), c.code);
        const Stock s = stockOf(b, "G1");
        EXPECT_NEAR(s.num, c.after.num, 1e-9);
        EXPECT_NEAR(s.amount, c.after.amount, 1e-9);
        if (c.saleCost > 0)
            EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(sale)}), c.saleCost, 1e-9);
        EXPECT_EQ(b.count("select count(*) from d_Bilndx where RedOld = 'T' and BilId = ?", {Variant(adj)}),
                  c.code == 0 ? 1 : 0);
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
        EXPECT_EQ(b.invariants(), "");
    }
}

// A refused reversal says why: a bill already reversed, the reversal itself
// (which is no bill to reverse), an adjustment whose goods left since.
TEST(StockBills, ARefusedReversalSaysWhy)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine("G1", 10, 10, "A")}), 0);
    long long first = 0, second = 0, red = 0;
    ASSERT_EQ(b.post(billHead(29, "01-03"), {adjustTo("G1", 10, 150)}, &first), 0);
    ASSERT_EQ(b.reverse(first, "01-03", &red), 0);
    ASSERT_EQ(b.post(billHead(29, "01-04"), {adjustTo("G1", 10, 120)}, &second), 0);
    BillHead sale = billHead(12, "01-05", "C1");
    sale.amount = 60;
    ASSERT_EQ(b.post(sale, {{"G1", 2, 30}}), 0);
    const std::pair<long long, std::pair<int, std::string>> cases[] = {
        {first, {-4, "单据已经红冲"}},
        {red, {-4, "红冲单据不能再红冲"}},
        {second, {-1006, "调价后商品已出库或再次调价，请先红冲其后的单据！"}},
    };
    for (const auto& [bill, want] : cases) {
        SCOPED_TRACE(bill);
        EXPECT_EQ(reverseAsTheWindowDoes(b, bill, "01-06"), want);
    }
    EXPECT_EQ(b.invariants(), "");
}
