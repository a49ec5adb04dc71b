// Stock costs followed through transfers, month ends and the ledger: each
// case worked out by hand from the cost method's rule, and the books checked
// against each other after it.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace postingtest;

namespace {

BillHead billHead(int type, const std::string& mmdd, const std::string& uid = "")
{
    BillHead h;
    h.type = type;
    h.date = mmdd;
    h.uid = uid;
    return h;
}

BillLine batchedLine(const std::string& gid, double num, double price, const std::string& block)
{
    BillLine l{gid, num, price};
    l.block = block;
    return l;
}

double costOfLine(Books& b, long long bil)
{
    return b.real("select CostAmount from d_BilDetail where Bilid = ? and Gid <> '' order by Rec limit 1", {Variant(bil)});
}

// The open layers of a stream as "num@price/block" in their order.
std::string openLayers(Books& b, const std::string& gid, const std::string& sid)
{
    std::string out;
    for (const auto& r : b.s().query("select Num, Price, Block from d_StockBatch where Gid = ? and Sid = ?"
                                     " and abs(Num) > 0.0000001 order by Date, Rec",
                                     {Variant(gid), Variant(sid)})
                             .rows) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g@%.2f", r[0].toDouble(), r[1].toDouble());
        out += (out.empty() ? "" : " ") + std::string(buf) + "/" + r[2].toString();
    }
    return out;
}

} // namespace

// Goods moved to another warehouse keep the cost of the receipts they came
// from: the layers they leave are the layers they arrive as, with their
// prices, batches and order, so that the next issue there takes the cost its
// method names.
TEST(StockCost, ATransferCarriesTheLayersItTakes)
{
    // 5 @ 10 (batch A) on 01-02 and 5 @ 20 (batch B) on 01-03 into W1; all
    // ten moved to W2 on 01-04; five sold from W2 on 01-05.
    struct Case {
        const char* gid;
        const char* soldBlock;   // the batch the sale names
        double saleCost;         // by the method's rule
        const char* w2After;     // the layers left in W2
    };
    for (const Case& c : {Case{"G1", "", 75, ""}, Case{"G2", "", 50, "5@20.00/B"}, Case{"G3", "", 100, "5@10.00/A"},
                          Case{"G4", "B", 100, "5@10.00/A"}, Case{"G4", "", 50, "5@20.00/B"}}) {
        SCOPED_TRACE(std::string(c.gid) + " " + c.soldBlock);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine(c.gid, 5, 10, "A")}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine(c.gid, 5, 20, "B")}), 0);
        BillHead t = billHead(21, "01-04");
        t.sid2 = "W2";
        long long tr = 0;
        ASSERT_EQ(b.post(t, {{c.gid, 10, 0}}, &tr), 0);
        EXPECT_NEAR(costOfLine(b, tr), 150, 1e-9);
        EXPECT_NEAR(b.real("select Amount from d_stockGoods where Gid = ? and SId = 'W2'", {Variant(c.gid)}), 150, 1e-9);
        BillHead s = billHead(12, "01-05", "C1");
        s.sid = "W2";
        s.amount = 150;
        long long sale = 0;
        ASSERT_EQ(b.post(s, {batchedLine(c.gid, 5, 30, c.soldBlock)}, &sale), 0);
        EXPECT_NEAR(costOfLine(b, sale), c.saleCost, 1e-9);
        EXPECT_NEAR(b.real("select Amount from d_stockGoods where Gid = ? and SId = 'W2'", {Variant(c.gid)}), 150 - c.saleCost,
                    1e-9);
        EXPECT_EQ(openLayers(b, c.gid, "W2"), c.w2After);
        EXPECT_EQ(b.invariants(), "");
    }
}

// A purchase return made from a purchase line sends back those goods: with
// layers it takes the layer that purchase opened first, at what the goods
// cost, and the rest (what that layer no longer holds) by the method; the
// moving average issues at the average.
TEST(StockCost, APurchaseReturnTakesTheGoodsOfItsPurchase)
{
    // 10 @ 10 on 01-02, 10 @ 20 on 01-03 (the purchase returned from), a
    // sale of `sold` on 01-04, then 5 back to the supplier from the second
    // purchase on 01-05.
    struct Case {
        const char* gid;
        double sold;
        double returnCost;   // by hand
        const char* left;    // the layers left
    };
    for (const Case& c : {Case{"G1", 0, 75, ""}, Case{"G2", 0, 100, "10@10.00/ 5@20.00/"},
                          Case{"G3", 0, 100, "10@10.00/ 5@20.00/"}, Case{"G4", 0, 100, "10@10.00/ 5@20.00/"},
                          // FIFO sold the first purchase's goods: the second's layer is whole.
                          Case{"G2", 8, 100, "2@10.00/ 5@20.00/"},
                          // LIFO sold 8 of the second purchase: its 2 left, then 3 of the first.
                          Case{"G3", 8, 70, "7@10.00/"}}) {
        SCOPED_TRACE(std::string(c.gid) + " sold " + std::to_string(c.sold));
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{c.gid, 10, 10}}), 0);
        long long buy = 0;
        BillHead h = billHead(2, "01-03", "S1");
        h.amount = 200;
        ASSERT_EQ(b.post(h, {{c.gid, 10, 20}}, &buy), 0);
        if (c.sold > 0)
            ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{c.gid, c.sold, 30}}), 0);
        BillHead r = billHead(3, "01-05", "S1");
        r.sourceType = 2;
        r.amount = 100;
        BillLine back{c.gid, 5, 20};
        back.source = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(buy)});
        long long ret = 0;
        ASSERT_EQ(b.post(r, {back}, &ret), 0);
        EXPECT_NEAR(costOfLine(b, ret), c.returnCost, 1e-9);
        EXPECT_NEAR(b.real("select Amount from d_stockGoods where Gid = ? and SId = 'W1'", {Variant(c.gid)}),
                    300 - (c.sold > 0 ? (c.gid == std::string("G2") ? 80 : 160) : 0) - c.returnCost, 1e-9);
        EXPECT_EQ(openLayers(b, c.gid, "W1"), c.left);
        EXPECT_EQ(b.invariants(), "");
    }
}
