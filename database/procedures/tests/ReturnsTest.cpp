// Returns and red reversals as a shop owner corrects the month's mistakes:
// goods sent back to the supplier and taken back from customers, bills
// reversed after later bills moved the cost of their goods. Each case is
// worked out by hand from the cost method's rule, and the books are checked
// against each other after it.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace postingtest;

namespace {

using Bills = std::vector<std::pair<BillHead, std::vector<BillLine>>>;

BillHead withAmount(BillHead h, double amount)
{
    h.amount = amount;
    return h;
}

} // namespace

// A reversal takes back its bill's movements at their own costs. Once the
// average has moved, that can be more value than the goods left hold (a
// purchase entered at a wrong price, reversed after some goods were sold at
// the average it made), or value whose goods are gone (a price adjustment
// reversed after the goods were sold): what stayed would be goods valued
// below nothing, or a value without goods, that no later issue could take.
// Such a reversal is refused, writes nothing, and the goods go on being
// sold at their average.
TEST(Returns, AReversalLeavesNoGoodsValuedAgainstThem)
{
    struct Case {
        const char* what;
        Bills bills;
        std::size_t reversed;
        double num, value;   // the stock of G1 in W1, by hand, before and after the refusal
        int code = -110;
        const char* msg = "红冲后库存数量与金额将不符（数值反号或无数量而有金额），不能红冲！";
    };
    BillHead back = billHead(13, "01-04", "C1");
    const Case cases[] = {
        // 20 for 1090 (54.50 each); 2 sold for 109; taking back 10 at 990
        // would leave 8 valued -9.
        {"a purchase at 99 for 10, reversed after a sale",
         {{billHead(2, "01-02", "S1"), {{"G1", 10, 10}}},
          {billHead(2, "01-03", "S1"), {{"G1", 10, 99}}},
          {billHead(12, "01-04", "C1"), {{"G1", 2, 20}}}},
         1, 18, 981},
        // 10 revalued from 100 to 150 and sold for 150: taking back the 50
        // would leave -50 with nothing in stock. Refused before, as goods
        // left at the value the adjustment gave them.
        {"a price adjustment reversed after its goods were sold",
         {{billHead(2, "01-02", "S1"), {{"G1", 10, 10}}},
          {billHead(29, "01-03"), {{"G1", 10, 0, 150}}},
          {billHead(12, "01-04", "C1"), {{"G1", 10, 20}}}},
         1, 0, 0, -1006, "调价后商品已出库或再次调价，请先红冲其后的单据！"},
        // 10 at 30 sold; 5 taken back at the last cost, 30 (150); 10 bought
        // at 3: 15 for 180 (12 each); 9 sold for 108 leave 6 for 72. Sending
        // the 5 out again at 150 would leave 1 valued -78.
        {"a sale return reversed after the average fell",
         {{billHead(2, "01-02", "S1"), {{"G1", 10, 30}}},
          {billHead(12, "01-03", "C1"), {{"G1", 10, 40}}},
          {back, {{"G1", 5, 40}}},
          {billHead(2, "01-05", "S1"), {{"G1", 10, 3}}},
          {billHead(12, "01-06", "C1"), {{"G1", 9, 40}}}},
         2, 6, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        std::vector<long long> ids;
        ASSERT_EQ(b.postEach(c.bills, ids), 0);
        ASSERT_NEAR(stockNum(b, "G1"), c.num, 1e-9);
        ASSERT_NEAR(stockValue(b, "G1"), c.value, 0.005);
        const std::string before = b.fingerprint();
        const auto [rc, msg] = reverseAsTheWindowDoes(b, ids[c.reversed], "01-10");
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(b.fingerprint(), before);
        EXPECT_EQ(b.count("select count(*) from d_Bilndx where RedOld = 'T' or Red = 'T'"), 0);
        if (c.num > 0) {
            long long sale = 0;
            ASSERT_EQ(b.post(billHead(12, "01-11", "C2"), {{"G1", 1, 100}}, &sale), 0);
            EXPECT_NEAR(goodsCost(b, sale), c.value / c.num, 0.005);
        }
        EXPECT_EQ(b.invariants(), "");
    }
}

// Reversed in the order they came (the sale first), the purchase entered at
// the wrong price goes back whole, and the books are those of the right
// purchase alone.
TEST(Returns, BillsReversedLatestFirstLeaveTheBooksOfTheBillsThatStand)
{
    Books b;
    long long wrong = 0, sale = 0;
    ASSERT_EQ(b.post(withAmount(billHead(2, "01-02", "S1"), 100), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(withAmount(billHead(2, "01-03", "S1"), 990), {{"G1", 10, 99}}, &wrong), 0);
    ASSERT_EQ(b.post(withAmount(billHead(12, "01-04", "C1"), 40), {{"G1", 2, 20}}, &sale), 0);
    EXPECT_EQ(b.reverse(wrong, "01-10"), -110);
    ASSERT_EQ(b.reverse(sale, "01-10"), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 20, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 1090, 0.005);
    ASSERT_EQ(b.reverse(wrong, "01-10"), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 100, 0.005);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 100, 0.005);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 0.005);
    EXPECT_EQ(b.invariants(), "");
}

// What a partner holds keeps a value of its sign the same way: goods
// received on consignment at 300, revalued to 400 and sent back at 400 hold
// nothing; taking the 100 back would leave -100 held with no goods.
TEST(Returns, AReversalLeavesNoValueHeldWithoutGoods)
{
    Books b;
    long long revalued = 0;
    ASSERT_EQ(b.post(billHead(41, "01-02", "S2"), {{"G3", 10, 30}}), 0);
    ASSERT_EQ(b.post(billHead(44, "01-03", "S2"), {{"G3", 10, 40}}, &revalued), 0);
    ASSERT_EQ(b.post(billHead(42, "01-04", "S2"), {{"G3", 10, 0}}), 0);
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.reverse(revalued, "01-05"), -110);
    EXPECT_EQ(b.fingerprint(), before);
    // Received again, the goods are held at what they came at.
    long long back = 0;
    ASSERT_EQ(b.post(billHead(41, "01-06", "S2"), {{"G3", 2, 30}}), 0);
    ASSERT_EQ(b.post(billHead(42, "01-06", "S2"), {{"G3", 1, 0}}, &back), 0);
    EXPECT_NEAR(goodsCost(b, back), 30, 0.005);
    EXPECT_NEAR(b.real("select CostAmount from d_Commission where Type = 1 and Uid = 'S2' and Gid = 'G3'"), 30, 0.005);
    EXPECT_EQ(b.invariants(), "");
}

// A sale backdated before a reversal replays it: where the reversal would
// then leave the goods valued against them, the sale is refused and writes
// nothing. 10 at 10 and 10 at 50; the second purchase reversed on 01-05
// leaves 10 for 100. A sale of 5 on 01-04 would take 150 of 20 for 600,
// and the reversal 500 of the 15 for 450 left.
TEST(Returns, ASaleBackdatedBeforeAReversalIsHeldToTheSameRule)
{
    Books b;
    long long dear = 0;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G1", 10, 50}}, &dear), 0);
    ASSERT_EQ(b.reverse(dear, "01-05"), 0);
    EXPECT_NEAR(stockValue(b, "G1"), 100, 0.005);
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.post(billHead(12, "01-04", "C1"), {{"G1", 5, 60}}), -110);
    EXPECT_EQ(b.fingerprint(), before);
    // Dated after the reversal, it sells at the average left.
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-06", "C1"), {{"G1", 5, 60}}, &sale), 0);
    EXPECT_NEAR(goodsCost(b, sale), 50, 0.005);
    EXPECT_EQ(b.invariants(), "");
}

namespace {

// The id of the nth goods line of a posted bill.
long long lineOf(Books& b, long long bil, int nth = 0)
{
    return b.count("select Rec from d_BilDetail where Bilid = ? and Gid <> '' order by Rec limit 1 offset " + std::to_string(nth),
                   {Variant(bil)});
}

BillLine from(BillLine l, long long source)
{
    l.source = source;
    return l;
}

BillLine paidInCash(double amount)
{
    BillLine l;
    l.amount = amount;
    l.bid = "0000100003";
    return l;
}

} // namespace

// Three goods bought for 100 and sold, then taken back one at a time (one
// return reversed on the way, the last two on one bill): the goods are back
// in stock at the 100 they cost and the sale leaves no cost of sales, where
// each third taken back at 33.33 left 99.99 and a cent of cost behind.
TEST(Returns, ASaleTakenBackInPartsGivesBackItsWholeCost)
{
    for (const char* gid : {"G1", "G2", "G3", "G4"}) {
        SCOPED_TRACE(gid);
        Books b;
        ASSERT_EQ(b.post(withAmount(billHead(2, "01-02", "S1"), 100), {{gid, 3, 0, 100}}), 0);
        long long sale = 0;
        ASSERT_EQ(b.post(withAmount(billHead(12, "01-03", "C1"), 150), {{gid, 3, 50}}, &sale), 0);
        ASSERT_NEAR(goodsCost(b, sale), 100, 1e-9);
        const long long sold = lineOf(b, sale);
        BillHead back = withAmount(billHead(13, "01-04", "C1"), 50);
        back.sourceType = 12;
        long long first = 0, second = 0, last = 0;
        ASSERT_EQ(b.post(back, {from({gid, 1, 50}, sold)}, &first), 0);
        ASSERT_EQ(b.post(back, {from({gid, 1, 50}, sold)}, &second), 0);
        EXPECT_NEAR(goodsCost(b, first), 33.33, 1e-9);
        EXPECT_NEAR(goodsCost(b, second), 33.33, 1e-9);
        ASSERT_EQ(b.reverse(second, "01-05"), 0);
        back.date = "01-06";
        back.amount = 100;
        ASSERT_EQ(b.post(back, {from({gid, 1, 50}, sold), from({gid, 1, 50}, sold)}, &last), 0);
        EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Rec = ?", {Variant(lineOf(b, last, 0))}), 33.33, 1e-9);
        EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Rec = ?", {Variant(lineOf(b, last, 1))}), 33.34, 1e-9);
        EXPECT_NEAR(stockNum(b, gid), 3, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 100, 1e-9);
        // The cost of sales of the sale and its returns that stand.
        EXPECT_NEAR(b.real("select sum(case when BilType = 12 then CostAmount else -CostAmount end) from d_BilDetail"
                           " where BilType in (12, 13) and Gid <> ''"),
                    0, 1e-9);
        EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

// A shop's month of returns under each goods' cost method (G1 average, G2
// first in first out, G3 last in first out), every bill booked by its
// voucher: goods taken back from a customer with part of the money paid
// back in cash, goods sent back to the supplier at a price of their own and
// set against what is owed him, that return reversed, a transfer and more
// sales. Each cost is worked out by hand; after every bill the ledger holds
// the stock, the receivables and the payables.
TEST(Returns, AMonthOfReturnsAgreesWithTheLedger)
{
    Books b;
    auto booked = [&b](long long id, int voucher = 0) {
        EXPECT_EQ(VoucherOf(b, id), voucher) << "bill " << id;
        EXPECT_EQ(LedgerAgainstBooks(b), "") << "after bill " << id;
        return id;
    };
    auto post = [&](const BillHead& h, const std::vector<BillLine>& lines) {
        long long id = 0;
        EXPECT_EQ(b.post(h, lines, &id), 0) << "bill type " << h.type << " of " << h.date;
        return id;
    };
    const long long p1 = booked(post(withAmount(billHead(2, "01-02", "S1"), 300), {{"G1", 10, 10}, {"G2", 10, 10}, {"G3", 10, 10}}));
    const long long p2 = booked(post(withAmount(billHead(2, "01-03", "S1"), 600), {{"G1", 10, 20}, {"G2", 10, 20}, {"G3", 10, 20}}));
    (void)p1;
    // 8 of each sold: the average 15 (120), the first 8 at 10 (80), the
    // last 8 at 20 (160).
    const long long sale = booked(post(withAmount(billHead(12, "01-04", "C1"), 720), {{"G1", 8, 30}, {"G2", 8, 30}, {"G3", 8, 30}}));
    EXPECT_NEAR(goodsCost(b, sale), 360, 1e-9);
    // 3 of each back from the sale at what they cost there, 15, 10 and 20
    // (135); 100 of the 270 paid back in cash.
    BillHead back = withAmount(billHead(13, "01-05", "C1"), 270);
    back.sourceType = 12;
    const long long taken = booked(post(back, {from({"G1", 3, 30}, lineOf(b, sale, 0)), from({"G2", 3, 30}, lineOf(b, sale, 1)),
                                               from({"G3", 3, 30}, lineOf(b, sale, 2)), paidInCash(100)}));
    EXPECT_NEAR(goodsCost(b, taken), 135, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 550, 1e-9);
    // 4 of each sent back to S1 from the second purchase at 18, set against
    // what is owed him (216): the average 15 (60); the purchase's own layer
    // at 20 (80); of the last in, the 2 left of that layer and 2 of the 3
    // taken back at 20 (80).
    BillHead sent = withAmount(billHead(3, "01-06", "S1"), 216);
    sent.sourceType = 2;
    const long long returned = booked(post(sent, {from({"G1", 4, 18}, lineOf(b, p2, 0)), from({"G2", 4, 18}, lineOf(b, p2, 1)),
                                                  from({"G3", 4, 18}, lineOf(b, p2, 2))}));
    EXPECT_NEAR(goodsCost(b, returned), 220, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 684, 1e-9);
    // 5 of G2 to W2: the first in, 2 at 10 and 3 at 20 (80); 4 sold there:
    // 2 at 10 and 2 at 20 (60).
    BillHead move = billHead(21, "01-07");
    move.sid2 = "W2";
    booked(post(move, {{"G2", 5, 0}}), -1001);
    BillHead there = withAmount(billHead(12, "01-08", "C2"), 120);
    there.sid = "W2";
    const long long soldThere = booked(post(there, {{"G2", 4, 30}}));
    EXPECT_NEAR(goodsCost(b, soldThere), 60, 1e-9);
    // The return to S1 reversed: its goods go back to the layers they left,
    // and S1 is owed the 216 again.
    long long red = 0;
    ASSERT_EQ(b.reverse(returned, "01-09", &red), 0);
    booked(red);
    EXPECT_NEAR(goodsCost(b, red), -220, 1e-9);
    // 5 of G1 at the average 15 (75); the last 5 of G3 in, all at 20 (100).
    const long long late = booked(post(withAmount(billHead(12, "01-10", "C1"), 300), {{"G1", 5, 30}, {"G3", 5, 30}}));
    EXPECT_NEAR(goodsCost(b, late), 175, 1e-9);
    BillHead receipt = withAmount(billHead(14, "01-11", "C1"), 500);
    booked(post(receipt, {paidInCash(500)}));
    BillHead payment = withAmount(billHead(4, "01-11", "S1"), 600);
    booked(post(payment, {paidInCash(600)}));

    struct Stock {
        const char* gid;
        const char* sid;
        double num, value;
    };
    for (const Stock& s : {Stock{"G1", "W1", 10, 150}, Stock{"G2", "W1", 10, 170}, Stock{"G3", "W1", 10, 100},
                           Stock{"G2", "W2", 1, 20}}) {
        SCOPED_TRACE(std::string(s.gid) + " in " + s.sid);
        EXPECT_NEAR(stockNum(b, s.gid, s.sid), s.num, 1e-9);
        EXPECT_NEAR(stockValue(b, s.gid, s.sid), s.value, 1e-9);
    }
    // Bought 900, cost of sales 360 - 135 + 60 + 175 = 460, stock 440.
    EXPECT_NEAR(LedgerNet(b, "0000100001"), 440, 1e-9);
    EXPECT_NEAR(LedgerNet(b, "0000400001"), 460, 1e-9);
    // Sold 720 - 270 + 120 + 300 = 870; cash 500 in, 100 and 600 out.
    EXPECT_NEAR(LedgerNet(b, "0000300001"), -870, 1e-9);
    EXPECT_NEAR(LedgerNet(b, "0000100003"), -200, 1e-9);
    // C1 720 - 170 + 300 - 500, C2 120, S1 900 - 216 + 216 - 600.
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 350, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C2'"), 120, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 300, 1e-9);
    // What the return to S1 made of its price against its cost (216 for
    // 220) went to the suspense account and came back with its reversal.
    EXPECT_NEAR(LedgerNet(b, "0000100018"), 0, 1e-9);
    EXPECT_EQ(LedgerAgainstBooks(b), "");
}

// With negative stock allowed a shop sells before the goods come: 5 at 10
// in stock, 8 sold (the 3 beyond at the last cost, 10), then 10 bought for
// 120, which fill the 3 at 10 (30) and bring 7 for 90. That purchase,
// entered against the wrong supplier, is reversed: the 3 are short again at
// 10, and the right purchase fills them as the first did. Under every cost
// method, where goods costed by layers were refused as negative stock.
TEST(Returns, WithNegativeStockAReceiptThatFilledAShortfallIsReversed)
{
    for (const char* gid : {"G1", "G2", "G3", "G4"}) {
        SCOPED_TRACE(gid);
        Books b(4, true);
        ASSERT_EQ(b.post(withAmount(billHead(2, "01-02", "S1"), 50), {{gid, 5, 10}}), 0);
        long long sale = 0, wrong = 0;
        ASSERT_EQ(b.post(withAmount(billHead(12, "01-03", "C1"), 160), {{gid, 8, 20}}, &sale), 0);
        EXPECT_NEAR(goodsCost(b, sale), 80, 1e-9);
        ASSERT_EQ(b.post(withAmount(billHead(2, "01-04", "S2"), 120), {{gid, 10, 12}}, &wrong), 0);
        EXPECT_NEAR(stockNum(b, gid), 7, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 90, 1e-9);
        long long red = 0;
        ASSERT_EQ(b.reverse(wrong, "01-05", &red), 0);
        EXPECT_NEAR(goodsCost(b, red), -120, 1e-9);
        EXPECT_NEAR(stockNum(b, gid), -3, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), -30, 1e-9);
        EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S2'"), 0, 1e-9);
        ASSERT_EQ(b.post(withAmount(billHead(2, "01-05", "S1"), 110), {{gid, 10, 11}}), 0);
        EXPECT_NEAR(stockNum(b, gid), 7, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 80, 1e-9);
        EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 160, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

// Goods sent on consignment (or received) that the partner has since
// settled or sent back are no longer held: the sending cannot be taken back
// over them. The refusal says why and what to reverse first, and writes
// nothing; reversed latest first, the bills give the stock, the holding and
// the receivable back whole.
TEST(Returns, AConsignmentBillIsReversedOnlyAfterWhatWasSettledOrReturnedOfIt)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    long long sent = 0, settled = 0, returned = 0, received = 0;
    ASSERT_EQ(b.post(billHead(51, "01-03", "C1"), {{"G1", 6, 15}}, &sent), 0);
    ASSERT_EQ(b.post(withAmount(billHead(53, "01-04", "C1"), 36), {{"G1", 2, 18}}, &settled), 0);
    ASSERT_EQ(b.post(billHead(52, "01-05", "C1"), {{"G1", 1, 0}}, &returned), 0);
    ASSERT_EQ(b.post(billHead(41, "01-03", "S2"), {{"G3", 5, 8}}, &received), 0);
    ASSERT_EQ(b.post(withAmount(billHead(43, "01-04", "S2"), 20), {{"G3", 2, 10}}), 0);
    // Held with C1: 3 of the 6 (sent for 90 at a cost of 60), worth 45 at a
    // cost of 30; 5 in stock for 50; C1 owes the 36 settled.
    const auto held = [&b](const char* uid, const char* gid, const char* col) {
        return b.real(std::string("select coalesce(sum(") + col + "), 0) from d_Commission where Uid = ? and Gid = ?",
                      {Variant(uid), Variant(gid)});
    };
    EXPECT_NEAR(held("C1", "G1", "Num"), 3, 1e-9);
    EXPECT_NEAR(held("C1", "G1", "Amount"), 45, 0.005);
    EXPECT_NEAR(held("C1", "G1", "CostAmount"), 30, 0.005);
    EXPECT_NEAR(stockNum(b, "G1"), 5, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 50, 0.005);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 36, 0.005);

    const std::string before = b.fingerprint();
    const struct {
        long long bill;
        const char* side;
    } refused[] = {{sent, "委托"}, {received, "受托"}};
    for (const auto& r : refused) {
        const auto [rc, msg] = reverseAsTheWindowDoes(b, r.bill, "01-06");
        EXPECT_EQ(rc, -111) << r.side;
        EXPECT_EQ(msg, std::string(r.side) + "的数量小于红冲的数量（商品已退回或结算），请先红冲其退货单或结算单！");
    }
    EXPECT_EQ(b.fingerprint(), before);

    for (long long bill : {returned, settled, sent})
        ASSERT_EQ(reverseAsTheWindowDoes(b, bill, "01-06").first, 0) << bill;
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 100, 0.005);
    for (const char* col : {"Num", "Amount", "CostAmount"})
        EXPECT_NEAR(held("C1", "G1", col), 0, 0.005) << col;
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 0.005);
    // The holdings are their openings and movements.
    EXPECT_EQ(b.count("select count(*) from d_Commission c where abs(c.Num - coalesce(c.IniNum, 0) - coalesce((select sum(m.Num)"
                      " from d_CommissionMove m where m.Type = c.Type and m.Uid = c.Uid and m.Gid = c.Gid), 0)) > 1e-9"
                      " or abs(c.Amount - coalesce(c.IniAmount, 0) - coalesce((select sum(m.Amount) from d_CommissionMove m"
                      " where m.Type = c.Type and m.Uid = c.Uid and m.Gid = c.Gid), 0)) > 0.005"),
              0);
    EXPECT_EQ(b.invariants(), "");
}

// The voucher of a reversed bill is the red image of the bill's own: every
// line on the account and side it has there, at the negative amount, so the
// two vouchers add up to nothing line by line and the reversal's total is
// the bill's total negated. A sale of 6,000 with 1,000 paid in cash was
// reversed as cash and stock credited, receivable and cost of sales
// debited at their amounts, revenue and tax negative on their own side: the
// balances were right, but the voucher read 702 where the sale's read
// 6,102. A reversed return is the image of the return's red lines: the
// sale's sides at the amounts the return took away.
TEST(Returns, AReversedBillsVoucherIsTheRedImageOfTheBillsVoucher)
{
    struct Side {
        double debit = 0, lend = 0;
    };
    auto voucherOf = [](Books& b, long long bill) {
        std::map<std::string, Side> lines;
        for (const auto& r : b.s()
                                 .query("select a.BId, a.Uid, a.debit, a.lend from d_cw_Account a join d_Bilndx x"
                                        " on x.VchBilId = a.BilId where x.BilId = ?",
                                        {Variant(bill)})
                                 .rows) {
            Side& s = lines[r[0].toString() + "/" + r[1].toString()];
            s.debit += r[2].toDouble();
            s.lend += r[3].toDouble();
        }
        return lines;
    };
    const struct {
        const char* what;
        BillHead head;
        std::vector<BillLine> lines;
        bool fromSale;
    } cases[] = {
        {"a sale part paid in cash", withAmount(billHead(12, "01-04", "C1"), 6000), {{"G1", 10, 600}, paidInCash(1000)}, false},
        {"a purchase part paid in cash", withAmount(billHead(2, "01-04", "S1"), 900), {{"G2", 6, 150}, paidInCash(300)}, false},
        {"a sale return paid back in cash", withAmount(billHead(13, "01-04", "C1"), 300), {{"G1", 2, 150}, paidInCash(100)}, true},
        {"a purchase return", withAmount(billHead(3, "01-04", "S1"), 80), {{"G3", 4, 20}}, false},
        {"a loss", billHead(28, "01-04"), {{"G1", 3, 0}}, false},
        {"a gift given", billHead(25, "01-04"), {{"G2", 2, 0}}, false},
        {"a gift received", billHead(24, "01-04"), {{"G3", 2, 12}}, false},
        {"a receipt", withAmount(billHead(14, "01-04", "C1"), 500), {paidInCash(500)}, false},
        {"a payment", withAmount(billHead(4, "01-04", "S1"), 400), {paidInCash(400)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        long long bought = 0, sale = 0, bill = 0, red = 0;
        ASSERT_EQ(b.post(withAmount(billHead(2, "01-02", "S1"), 600), {{"G1", 20, 10}, {"G2", 20, 10}, {"G3", 20, 10}}, &bought), 0);
        ASSERT_EQ(b.post(withAmount(billHead(12, "01-03", "C1"), 1000), {{"G1", 5, 200}}, &sale), 0);
        ASSERT_EQ(VoucherOf(b, bought), 0);
        ASSERT_EQ(VoucherOf(b, sale), 0);
        std::vector<BillLine> lines = c.lines;
        if (c.fromSale)
            lines[0].source = lineOf(b, sale);
        ASSERT_EQ(b.post(c.head, lines, &bill), 0);
        ASSERT_EQ(VoucherOf(b, bill), 0);
        ASSERT_EQ(b.reverse(bill, "01-05", &red), 0);
        ASSERT_EQ(VoucherOf(b, red), 0);
        const auto own = voucherOf(b, bill), image = voucherOf(b, red);
        ASSERT_FALSE(own.empty());
        std::map<std::string, Side> negated;
        for (const auto& [key, s] : own)
            negated[key] = {-s.debit, -s.lend};
        ASSERT_EQ(image.size(), negated.size());
        for (const auto& [key, s] : negated) {
            ASSERT_TRUE(image.count(key)) << key;
            EXPECT_NEAR(image.at(key).debit, s.debit, 0.005) << key;
            EXPECT_NEAR(image.at(key).lend, s.lend, 0.005) << key;
        }
        const char* total = "select v.Amount from d_CW_Bilndx v join d_Bilndx x on x.VchBilId = v.BilId where x.BilId = ?";
        EXPECT_NEAR(b.real(total, {Variant(red)}), -b.real(total, {Variant(bill)}), 0.005);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// 4 goods bought at 10 are sent to C1 (cost 40), 2 more bought at 11.875
// are sent after them (23.75): C1 holds 6 at an average of 10.625. C1 then
// settles 2 (cost 21.25) or sends 2 back (into stock at 21.25), and the
// first sending is reversed: the 4 still held come back with the 42.5 they
// are held at, not the 40 they left with. Every goods bought is then in
// stock or sold, and the 63.75 paid for them is in stock and the cost of
// sales; the 2.5 had been left on the suspense account (待处理财产损溢)
// with stock short of it. Goods costed by layers come back in a layer at
// that cost, and leave it again at it.
TEST(Returns, AConsignmentSendingTakenBackBringsItsGoodsBackAtTheCostTheyAreHeldAt)
{
    const struct {
        const char* gid;
        int back;               // 53 settled, 52 sent back
        double stockNum, stockValue, costOfSales;
    } cases[] = {
        {"G1", 53, 4, 42.5, 21.25},
        {"G1", 52, 6, 63.75, 0},
        {"G2", 53, 4, 42.5, 21.25},
        {"G2", 52, 6, 63.75, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gid) + (c.back == 53 ? " settled" : " sent back"));
        Books b;
        std::vector<long long> ids;
        ASSERT_EQ(b.postEach({{withAmount(billHead(2, "01-02", "S1"), 40), {{c.gid, 4, 10}}},
                              {billHead(51, "01-03", "C1"), {{c.gid, 4, 15}}},
                              {withAmount(billHead(2, "01-04", "S1"), 23.75), {{c.gid, 2, 11.875}}},
                              {billHead(51, "01-05", "C1"), {{c.gid, 2, 15}}},
                              c.back == 53 ? std::make_pair(withAmount(billHead(53, "01-06", "C1"), 36),
                                                            std::vector<BillLine>{{c.gid, 2, 18}})
                                           : std::make_pair(billHead(52, "01-06", "C1"), std::vector<BillLine>{{c.gid, 2, 0}})},
                             ids),
                  0);
        EXPECT_NEAR(goodsCost(b, ids[4]), 21.25, 1e-9);
        long long red = 0;
        ASSERT_EQ(b.reverse(ids[1], "01-07", &red), 0);
        EXPECT_NEAR(goodsCost(b, red), -42.5, 1e-9);
        EXPECT_NEAR(stockNum(b, c.gid), c.stockNum, 1e-9);
        EXPECT_NEAR(stockValue(b, c.gid), c.stockValue, 1e-9);
        for (const char* col : {"Num", "Amount", "CostAmount"})
            EXPECT_NEAR(b.real(std::string("select coalesce(sum(") + col + "), 0) from d_Commission"), 0, 1e-9) << col;
        for (long long id : ids)
            ASSERT_EQ(VoucherOf(b, id), 0);
        ASSERT_EQ(VoucherOf(b, red), 0);
        EXPECT_NEAR(LedgerNet(b, "0000100001"), c.stockValue, 1e-9);
        EXPECT_NEAR(LedgerNet(b, "0000400001"), c.costOfSales, 1e-9);
        EXPECT_NEAR(LedgerNet(b, "0000100018"), 0, 1e-9);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
        // What came back leaves stock again at what it came back with.
        long long sold = 0;
        ASSERT_EQ(b.post(withAmount(billHead(12, "01-08", "C2"), c.stockNum * 20), {{c.gid, c.stockNum, 20}}, &sold), 0);
        EXPECT_NEAR(goodsCost(b, sold), c.stockValue, 1e-9);
        EXPECT_NEAR(stockValue(b, c.gid), 0, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}
