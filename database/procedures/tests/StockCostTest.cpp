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

double costOfLine(Books& b, long long bil)
{
    return b.real("select CostAmount from d_BilDetail where Bilid = ? and Gid <> '' order by Rec limit 1", {Variant(bil)});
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
        // A layer received keeps what it received.
        if (c.gid != std::string("G1")) {
            EXPECT_EQ(b.count("select count(*) from d_StockBatch where BilId = ? and abs(InNum - 5) < 0.0000001", {Variant(tr)}), 2);
        }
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
        if (c.sold > 0) {
            ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{c.gid, c.sold, 30}}), 0);
        }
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

// A month of every kind of stock bill under each goods' cost method, each
// bill booked by its voucher: after every step the ledger's stock account
// holds the value of the stock. The month is closed and the next one goes on
// from the stock it left, with a bill backdated before a bill already booked
// and a bill of the closed month reversed.
TEST(StockCost, TheLedgerHoldsTheStockValueAcrossAMonthEnd)
{
    Books b;
    std::vector<long long> bills;
    auto post = [&](BillHead h, const std::vector<BillLine>& lines) {
        long long id = 0;
        const int rc = b.post(h, lines, &id);
        if (rc == 0) {
            bills.push_back(id);
            // A transfer at the same price makes no voucher; an assembly
            // moves value between goods only and leaves no line to book.
            EXPECT_EQ(VoucherOf(b, id), h.type == 21 ? -1001 : h.type == 23 ? -1005 : 0) << "bill " << id;
        }
        EXPECT_EQ(LedgerAgainstBooks(b), "") << "after bill type " << h.type << " of " << h.date;
        return rc == 0 ? id : -rc;
    };
    auto withUid = [](BillHead h, double amount) {
        h.amount = amount;
        return h;
    };
    const long long buy1 = post(withUid(billHead(2, "01-02", "S1"), 500),
                                {{"G1", 10, 10}, {"G2", 10, 10}, {"G3", 10, 10}, batchedLine("G4", 10, 10, "A"), {"G5", 10, 10}});
    const long long buy2 = post(withUid(billHead(2, "01-03", "S1"), 800),
                                {{"G1", 10, 20}, {"G2", 10, 20}, {"G3", 10, 20}, batchedLine("G4", 10, 20, "B")});
    const long long sale = post(withUid(billHead(12, "01-04", "C1"), 600),
                                {{"G1", 5, 30}, {"G2", 5, 30}, {"G3", 5, 30}, batchedLine("G4", 5, 30, "B")});
    // Costs of the sale by hand: average 75, FIFO 50, LIFO 100, batch B 100.
    const double saleCosts[] = {75, 50, 100, 100};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ? order by Rec limit 1 offset " + std::to_string(i),
                           {Variant(sale)}),
                    saleCosts[i], 1e-9);
    auto firstLine = [&](long long bill, int nth) {
        return b.count("select Rec from d_BilDetail where Bilid = ? order by Rec limit 1 offset " + std::to_string(nth),
                       {Variant(bill)});
    };
    BillHead ret = withUid(billHead(13, "01-05", "C1"), 60);
    ret.sourceType = 12;
    BillLine back{"G2", 2, 30};
    back.source = firstLine(sale, 1);
    post(ret, {back});
    BillHead pret = withUid(billHead(3, "01-06", "S1"), 60);
    pret.sourceType = 2;
    BillLine sent{"G3", 3, 20};
    sent.source = firstLine(buy2, 2);
    const long long pr = post(pret, {sent});
    EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(pr)}), 60, 1e-9);
    BillHead t = billHead(21, "01-07");
    t.sid2 = "W2";
    post(t, {{"G2", 6, 0}});
    t.type = 22;
    t.date = "01-08";
    post(t, {{"G1", 4, 25}});
    BillLine made{"G5", 1, 10};
    made.kind = 2;
    post(billHead(23, "01-09"), {{"G3", 2, 0}, batchedLine("G4", 1, 0, "A"), made});
    post(billHead(27, "01-10"), {{"G1", 1, 12}});
    const long long loss = post(billHead(28, "01-10"), {{"G2", 1, 0}});
    post(billHead(25, "01-10"), {{"G3", 1, 0}});
    post(billHead(24, "01-10"), {{"G5", 2, 8}});
    const double g5 = b.real("select Num from d_stockGoods where Gid = 'G5' and SId = 'W1'");
    post(billHead(29, "01-11"), {{"G5", g5, 11}});
    post(billHead(51, "01-12", "C2"), {{"G1", 2, 0}});
    post(billHead(52, "01-13", "C2"), {{"G1", 1, 0}});
    post(withUid(billHead(53, "01-14", "C2"), 40), {{"G1", 1, 40}});
    // A purchase backdated before the sale (no voucher is affected yet: the
    // sale's cost would change, so it is refused).
    EXPECT_EQ(post(withUid(billHead(2, "01-03", "S2"), 100), {{"G3", 10, 10}}), 17);

    // January closes; February opens on the stock January left.
    const double stockAtClose = b.real("select sum(Amount) from d_stockGoods");
    b.s().exec("update d_MonthProc set Closed = 1 where period = 1");
    b.s().exec("update d_SystemData set SValue = '2' where SName = 'Period'");
    double num = 0, amount = 0;
    for (const char* g : {"G1", "G2", "G3", "G4", "G5"}) {
        const karst::sql::ProcResult r = b.s().callProcedure("d_GetOneGoodCurrent;1", {{"@szGId", Variant(g)}, {"@szSId", Variant("")},
                                                                         {"@szEndDate", Variant(b.date("01-31"))}});
        num += r.param("@dNum").toDouble();
        amount += r.param("@dAmount").toDouble();
    }
    EXPECT_NEAR(amount, stockAtClose, 0.005);
    post(withUid(billHead(12, "02-05", "C1"), 90), {{"G3", 3, 30}});
    // A receipt backdated before a sale already booked whose cost it would
    // change (last in, first out) is refused; one that changes no booked
    // cost posts and re-costs nothing.
    EXPECT_EQ(post(withUid(billHead(2, "02-02", "S2"), 25), {{"G3", 5, 5}}), 17);
    EXPECT_GT(post(withUid(billHead(2, "02-02", "S2"), 50), {{"G1", 5, 10}}), 0);
    // Bills of the closed month reversed in February: the purchase whose
    // layers were drawn on cannot go back, the loss can, and its reversal
    // is booked by its own voucher.
    EXPECT_EQ(b.reverse(buy1, "02-07"), -1006);
    long long red = 0;
    ASSERT_EQ(b.reverse(loss, "02-07", &red), 0);
    EXPECT_EQ(VoucherOf(b, red), 0);
    EXPECT_EQ(LedgerAgainstBooks(b), "");
}

// A reversal dated before a bill already booked replays that bill; where its
// cost would change the reversal is refused and says why.
TEST(StockCost, AReversalThatWouldRecostABookedBillSaysWhy)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G2", 10, 10}}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G2", 10, 20}}), 0);
    long long first = 0, booked = 0;
    ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{"G2", 5, 30}}, &first), 0);
    // The second sale takes the first purchase's other 5 and 5 of the
    // second: 150; with the first sale reversed before it, 100.
    ASSERT_EQ(b.post(billHead(12, "01-06", "C1"), {{"G2", 10, 30}}, &booked), 0);
    ASSERT_EQ(VoucherOf(b, booked), 0);
    const std::string before = b.fingerprint();
    b.s().begin();
    const karst::sql::ProcResult r =
        b.s().callProcedure("D_CreateRedBil;1", {{"@date", Variant(b.date("01-05"))}, {"@nBilID", Variant(first)},
                                                 {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}});
    b.s().rollback();
    EXPECT_EQ(r.returnValue, -17);
    EXPECT_EQ(r.param("@Msg").toString(), "此日期之后有已生成凭证的单据，成本将改变，不能红冲！");
    EXPECT_EQ(b.fingerprint(), before);
    EXPECT_NEAR(costOfLine(b, booked), 150, 1e-9);
}
