// Hand-worked postings: costs by method, whole issues, rounding, negative
// stock, price adjustment, backdating, reversal, consignment, payments and
// the refusals, each checked against figures worked out by hand.
#include "PostingBooks.h"
#include "database/tests/TemplateFixture.h"
#include "platform/core/StrUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

using namespace postingtest;


namespace {

double lineCost(Books& b, long long bil, int nth = 0)
{
    return b.real("select CostAmount from d_BilDetail where Bilid = ? and Gid <> '' order by Rec limit 1 offset " +
                      std::to_string(nth),
                  {Variant(bil)});
}

// The vouchers of every posted bill not yet in one.
void citeAll(Books& b)
{
    for (const auto& r : b.s().query("select BilId from d_Bilndx where Draft = 2 and VchBilId = 0 order by BilId").rows)
        EXPECT_EQ(VoucherOf(b, r[0].toInt64()), 0) << "bill " << r[0].toString();
}

// Each movement of a goods in a warehouse carries the balance after it,
// summed over the movements in date order and, within a day, in the order
// they were written; empty when every one does.
std::string runningBalances(Books& b, const std::string& gid, const std::string& sid = "W1")
{
    std::string out;
    double q = 0, v = 0;
    for (const auto& r : b.s()
                             .query("select Rec, Num, Amount, BalNum, BalAmount from d_StockMove where Gid = ? and Sid = ?"
                                    " order by Date, Rec",
                                    {Variant(gid), Variant(sid)})
                             .rows) {
        q += r[1].toDouble();
        v += r[2].toDouble();
        if (std::fabs(q - r[3].toDouble()) > 1e-6 || std::fabs(v - r[4].toDouble()) >= 0.005)
            out += "movement " + r[0].toString() + " carries " + r[3].toString() + "/" + r[4].toString() + " after " +
                   std::to_string(q) + "/" + std::to_string(v) + "; ";
    }
    return out;
}

// Closes every month of the year (no vouchers wait) and the year.
void closeYear(Books& b)
{
    b.s().exec("update d_MonthProc set Closed = 1 where period between 1 and 12");
    b.s().exec("update d_SystemData set SValue = '13' where SName = 'Period'");
    ASSERT_EQ(b.s().callProcedure("D_JXC_YearClose;1", {{"@nMode", Variant(0)}}).returnValue, 0);
}

// A line of money paid (or of the discount) through account bid.
BillLine accountLine(const std::string& bid, double amount)
{
    BillLine l{"", 0, 0, amount};
    l.bid = bid;
    return l;
}

// A sale to C1 of num G1 at 20 (from the order line when given) on 01-03
// and a return of `back` of them made from its line on 01-04.
struct SaleAndReturn {
    long long sale = 0, line = 0, ret = 0;
};
SaleAndReturn saleAndReturn(Books& b, double num, double back, long long orderLine = 0)
{
    SaleAndReturn x;
    BillHead s = billHead(12, "01-03", "C1");
    s.amount = num * 20;
    BillLine l{"G1", num, 20};
    if (orderLine) {
        s.sourceType = 11;
        l.source = orderLine;
    }
    EXPECT_EQ(b.post(s, {l}, &x.sale), 0);
    x.line = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(x.sale)});
    BillHead r = billHead(13, "01-04", "C1");
    r.sourceType = 12;
    r.amount = back * 20;
    BillLine bl{"G1", back, 20};
    bl.source = x.line;
    EXPECT_EQ(b.post(r, {bl}, &x.ret), 0);
    return x;
}

} // namespace

TEST(Posting, IssueCostByMethod)
{
    // 10 @ 10, then 10 @ 13, then an issue of 15.
    struct Case { const char* gid; double cost, leftValue; };
    for (const Case& c : {Case{"G1", 172.50, 57.50}, Case{"G2", 165.00, 65.00}, Case{"G3", 180.00, 50.00}}) {
        SCOPED_TRACE(c.gid);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{c.gid, 10, 10}}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{c.gid, 10, 13}}), 0);
        long long sale = 0;
        ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{c.gid, 15, 20}}, &sale), 0);
        EXPECT_NEAR(lineCost(b, sale), c.cost, 0.001);
        EXPECT_NEAR(stockNum(b, c.gid), 5, 1e-9);
        EXPECT_NEAR(stockValue(b, c.gid), c.leftValue, 0.001);
        EXPECT_EQ(b.invariants(), "");
    }
}

TEST(Posting, WholeIssueTakesTheWholeValueAndThirdsRound)
{
    // 3 for 10.00 issued one by one: the moving average re-prices after each
    // issue (6.67 / 2 = 3.335); layers keep 3.333...; the last issue takes
    // what is left.
    struct Case { const char* gid; double first, second, third; };
    for (const Case& k : {Case{"G1", 3.33, 3.34, 3.33}, Case{"G2", 3.33, 3.33, 3.34}, Case{"G3", 3.33, 3.33, 3.34}}) {
        SCOPED_TRACE(k.gid);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{k.gid, 3, 0, 10.00}}), 0);
        long long a = 0, c = 0, d = 0;
        ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{k.gid, 1, 5}}, &a), 0);
        ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{k.gid, 1, 5}}, &c), 0);
        ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{k.gid, 1, 5}}, &d), 0);
        EXPECT_NEAR(lineCost(b, a), k.first, 1e-9);
        EXPECT_NEAR(lineCost(b, c), k.second, 1e-9);
        EXPECT_NEAR(lineCost(b, d), k.third, 1e-9);
        EXPECT_NEAR(stockValue(b, k.gid), 0, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
    // An issue of the whole stock in one line takes the whole value.
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 3, 0, 10.00}}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 4, 0, 10.01}}), 0);
    long long all = 0;
    ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{"G1", 7, 5}}, &all), 0);
    EXPECT_NEAR(lineCost(b, all), 20.01, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 0, 1e-9);
}

TEST(Posting, ShortfallRefusedOrLeftAtTheLastCost)
{
    {
        Books b(4, false);
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
        const std::string before = b.fingerprint();
        std::string named;
        EXPECT_EQ(b.post(billHead(12, "01-03", "C1"), {{"G1", 15, 20}}, nullptr, &named), -1);
        EXPECT_EQ(named, "G1");
        EXPECT_EQ(b.fingerprint(), before);
    }
    for (const char* gid : {"G1", "G2"}) {
        SCOPED_TRACE(gid);
        Books b(4, true);
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{gid, 10, 10}}), 0);
        long long sale = 0;
        ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{gid, 15, 20}}, &sale), 0);
        EXPECT_NEAR(lineCost(b, sale), 150, 1e-9);
        EXPECT_NEAR(stockNum(b, gid), -5, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), -50, 1e-9);
        // The next receipt fills the shortfall first.
        ASSERT_EQ(b.post(billHead(2, "01-04", "S1"), {{gid, 10, 12}}), 0);
        EXPECT_NEAR(stockNum(b, gid), 5, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 70, 1e-9);
        long long next = 0;
        ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{gid, 5, 20}}, &next), 0);
        EXPECT_NEAR(lineCost(b, next), 70, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
    // Nothing in stock and no cost known: the line's cost price, else -5.
    Books b(4, true);
    std::string named;
    EXPECT_EQ(b.post(billHead(12, "01-03", "C1"), {{"G1", 2, 20}}, nullptr, &named), -5);
    EXPECT_EQ(named, "G1");
    BillLine l{"G1", 2, 20};
    l.costPrice = 7;
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {l}, &sale), 0);
    EXPECT_NEAR(lineCost(b, sale), 14, 1e-9);
}

TEST(Posting, PriceAdjustmentSetsTheValue)
{
    for (const char* gid : {"G1", "G2"}) {
        SCOPED_TRACE(gid);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{gid, 4, 10}}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{gid, 6, 12}}), 0);
        EXPECT_EQ(b.post(billHead(29, "01-03"), {{gid, 9, 15}}), -29);
        ASSERT_EQ(b.post(billHead(29, "01-03"), {{gid, 10, 15}}), 0);
        EXPECT_NEAR(stockNum(b, gid), 10, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 150, 1e-9);
        long long sale = 0;
        ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{gid, 3, 20}}, &sale), 0);
        EXPECT_NEAR(lineCost(b, sale), 45, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

TEST(Posting, BackdatedReceiptRecostsLaterIssues)
{
    struct Case { const char* gid; double before, after; };
    for (const Case& c : {Case{"G1", 50, 57.50}, Case{"G2", 50, 50}, Case{"G3", 50, 65}}) {
        SCOPED_TRACE(c.gid);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{c.gid, 10, 10}}), 0);
        long long sale = 0;
        ASSERT_EQ(b.post(billHead(12, "01-10", "C1"), {{c.gid, 5, 20}}, &sale), 0);
        EXPECT_NEAR(lineCost(b, sale), c.before, 1e-9);
        ASSERT_EQ(b.post(billHead(2, "01-07", "S1"), {{c.gid, 10, 13}}), 0);
        EXPECT_NEAR(lineCost(b, sale), c.after, 1e-9);
        EXPECT_NEAR(stockValue(b, c.gid), 230 - c.after, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
    // A backdated issue that leaves a later balance below zero: -40.
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(billHead(12, "01-10", "C1"), {{"G1", 8, 20}}), 0);
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.post(billHead(12, "01-06", "C1"), {{"G1", 5, 20}}), -40);
    EXPECT_EQ(b.fingerprint(), before);
    // A later bill already in a voucher may not change its cost: -17.
    long long sale = b.count("select max(BilId) from d_Bilndx where BilType = 12 and Draft = 2");
    b.s().exec("update d_Bilndx set VchBilId = 99 where BilId = ?", {Variant(sale)});
    EXPECT_EQ(b.post(billHead(2, "01-07", "S1"), {{"G1", 10, 13}}), -17);
    EXPECT_EQ(b.post(billHead(2, "01-11", "S1"), {{"G1", 10, 13}}), 0);
}

TEST(Posting, SpecificBatchTakesTheNamedLayer)
{
    Books b;
    BillLine a{"G4", 5, 10};
    a.block = "A";
    BillLine c{"G4", 5, 20};
    c.block = "B";
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {a, c}), 0);
    BillLine take{"G4", 3, 30};
    take.block = "B";
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {take}, &sale), 0);
    EXPECT_NEAR(lineCost(b, sale), 60, 1e-9);
    BillLine tooMany{"G4", 6, 30};
    tooMany.block = "A";
    EXPECT_EQ(b.post(billHead(12, "01-03", "C1"), {tooMany}), -1);
    ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{"G4", 6, 30}}, &sale), 0);   // none named: oldest first
    EXPECT_NEAR(lineCost(b, sale), 5 * 10 + 1 * 20, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, LayeredStreamsIssueFromTheirOpenLayersAfterManyUsedUpOnes)
{
    // Twenty receipts used up on the same day, then 3 @ 50 and 4 @ 60 and
    // an issue of 5: FIFO takes 3 @ 50 + 2 @ 60, LIFO 4 @ 60 + 1 @ 50.
    struct Case { const char* gid; double cost, leftValue; };
    for (const Case& c : {Case{"G2", 270, 120}, Case{"G3", 290, 100}}) {
        SCOPED_TRACE(c.gid);
        Books b;
        for (int k = 0; k < 20; ++k) {
            ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{c.gid, 2, 10.0 + k}}), 0);
            ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{c.gid, 2, 40}}), 0);
        }
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{c.gid, 3, 50}}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{c.gid, 4, 60}}), 0);
        long long sale = 0;
        ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{c.gid, 5, 80}}, &sale), 0);
        EXPECT_NEAR(lineCost(b, sale), c.cost, 1e-9);
        EXPECT_NEAR(stockNum(b, c.gid), 2, 1e-9);
        EXPECT_NEAR(stockValue(b, c.gid), c.leftValue, 1e-9);
        EXPECT_EQ(b.count("select count(*) from d_StockBatch where Gid = ? and Num = 0", {Variant(c.gid)}), 21);
        EXPECT_EQ(b.count("select count(*) from d_StockBatch where Gid = ? and Num <> 0", {Variant(c.gid)}), 1);
        EXPECT_EQ(b.invariants(), "");
    }
    // The posting's reads of a stream's layers (the open ones, the short
    // ones) go through the indexes of open and of short layers, not over
    // the used-up ones.
    Books b;
    const karst::database::test::Db db(b.s().currentFile());
    for (const auto& [read, index] : {std::pair{"(Num > 0.0000001 or Num < -0.0000001)", "INDEX ix_StockBatch_Open"},
                                      std::pair{"Num < -0.0000001", "INDEX ix_StockBatch_Short"}}) {
        std::string plan;
        for (const auto& row : db.rows(std::string("explain query plan select Rec, Date, Num, Price, Block, BlockNo"
                                                   " from d_StockBatch where Gid = 'G2' and Sid = 'W1' and ") +
                                       read + " order by Date, Rec"))
            plan += row.back() + "\n";
        EXPECT_NE(plan.find(index), std::string::npos) << read << "\n" << plan;
    }
}

TEST(Posting, TransfersAssemblyAndGifts)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}, {"G2", 10, 4}}), 0);
    BillHead t = billHead(21, "01-03");
    t.sid2 = "W2";
    long long tr = 0;
    ASSERT_EQ(b.post(t, {{"G1", 4, 99}}, &tr), 0);
    EXPECT_NEAR(stockValue(b, "G1", "W2"), 40, 1e-9);
    EXPECT_NEAR(b.real("select Amount from d_BilDetail where Bilid = ?", {Variant(tr)}), 40, 1e-9);
    // The posted line names the header's warehouses it was staged without.
    EXPECT_EQ(b.count("select count(*) from d_BilDetail where Bilid = ? and Sid = 'W1' and Sid2 = 'W2'", {Variant(tr)}), 1);
    t.type = 22;
    ASSERT_EQ(b.post(t, {{"G1", 2, 15}}), 0);
    EXPECT_NEAR(stockValue(b, "G1", "W2"), 70, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 40, 1e-9);
    // From an empty warehouse: -13.
    BillHead back = billHead(21, "01-03");
    back.sid = "W2";
    back.sid2 = "W1";
    EXPECT_EQ(b.post(back, {{"G2", 1, 4}}), -13);
    // Assembly: 2 x G2 (8) and 1 x G1 (10) make G5 and G3 shared by Num x Price.
    BillLine in1{"G5", 1, 30};
    in1.kind = 2;
    BillLine in2{"G3", 2, 10};
    in2.kind = 2;
    long long asm_ = 0;
    ASSERT_EQ(b.post(billHead(23, "01-04"), {{"G2", 2, 0}, {"G1", 1, 0}, in1, in2}, &asm_), 0);
    EXPECT_NEAR(stockValue(b, "G5"), 10.80, 1e-9);
    EXPECT_NEAR(stockValue(b, "G3"), 7.20, 1e-9);
    // Gifts: received at the entered amount, given at cost.
    ASSERT_EQ(b.post(billHead(24, "01-05"), {{"G5", 1, 5}}), 0);
    EXPECT_NEAR(stockValue(b, "G5"), 15.80, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A transfer into the warehouse it leaves, by its header or by one line's
// own warehouse, is refused and writes nothing: at a changed price it would
// revalue stock that never moved.
TEST(Posting, ATransferIntoTheWarehouseItLeavesIsRefused)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    BillHead intoW2 = billHead(2, "01-02", "S1");
    intoW2.sid = "W2";
    ASSERT_EQ(b.post(intoW2, {{"G1", 10, 10}}), 0);
    const std::string before = b.fingerprint();
    for (int type : {21, 22}) {
        BillHead same = billHead(type, "01-03");
        same.sid2 = "W1";
        EXPECT_EQ(b.post(same, {{"G1", 4, 30}}), -137) << type;
        // W1 to W2 by the header, the second line from W2 itself.
        BillHead h = billHead(type, "01-03");
        h.sid2 = "W2";
        BillLine own{"G1", 4, 30};
        own.sid = "W2";
        EXPECT_EQ(b.post(h, {{"G1", 1, 10}, own}), -137) << type;
        EXPECT_EQ(b.fingerprint(), before) << type;
    }
    EXPECT_NEAR(stockValue(b, "G1"), 100, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1", "W2"), 100, 1e-9);
    // Between two warehouses at the same price the total value stays.
    BillHead t = billHead(21, "01-03");
    t.sid2 = "W2";
    ASSERT_EQ(b.post(t, {{"G1", 4, 30}}), 0);
    EXPECT_NEAR(stockValue(b, "G1") + stockValue(b, "G1", "W2"), 200, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// Lines that name no warehouse take the header's, and the header's
// warehouses are held to what a line's are: one that is not there, stopped
// or a class is refused and nothing is written; goods never land in a
// warehouse that the books do not list.
TEST(Posting, TheHeadersWarehousesAreCheckedAsTheLinesAre)
{
    Books b;
    b.s().exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, deleted) values ('W3', '00000', 0, 'W3', 'W3', 1)");
    b.s().exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('W9', '00000', 2, 'W9', 'W9')");
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    const std::string before = b.fingerprint();
    // A bill of 4 of G1 at 10 whose one line names no warehouse.
    auto post = [&b](int type, const char* sid, const char* sid2, long long* id = nullptr) {
        Session& x = b.s();
        x.begin();
        x.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Sid2, Period, Draft, Amount) values (?,?,'N',?,?,?,1,3,40)",
               {Variant(type), Variant(b.date("01-03")), Variant(type == 2 ? "S1" : ""), Variant(sid), Variant(sid2)});
        const long long bil = x.lastIdentity();
        x.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Sid, Sid2, Gid, Num, Price, Amount, Discount, DiscountPrice,"
               " DiscountAmount, TaxAmount, Kind) values (?,?,?,1,'','','G1',4,10,40,1,10,40,40,1)",
               {Variant(bil), Variant(type), Variant(b.date("01-03"))});
        const int rc = x.callProcedure("D_createbill;1", {{"@nBilID", Variant(bil)}}).returnValue;
        if (rc == 0)
            x.commit();
        else
            x.rollback();
        if (id)
            *id = bil;
        return rc;
    };
    struct Case {
        int type;
        const char* sid;
        const char* sid2;
    };
    for (const Case& c : {Case{2, "NOPE", ""}, Case{2, "W3", ""}, Case{2, "W9", ""}, Case{28, "NOPE", ""},
                          Case{27, "W9", ""}, Case{21, "NOPE", "W2"}, Case{21, "W1", "NOPE"}, Case{21, "W1", "W3"},
                          Case{22, "W1", "W9"}, Case{21, "W1", ""}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.sid + " -> " + c.sid2);
        EXPECT_EQ(post(c.type, c.sid, c.sid2), -135);
        EXPECT_EQ(b.fingerprint(), before);
    }
    // The header's warehouses, when they are there, are the lines'.
    long long id = 0;
    ASSERT_EQ(post(21, "W1", "W2", &id), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 6, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1", "W2"), 40, 1e-9);
    EXPECT_EQ(b.count("select count(*) from d_BilDetail where Bilid = ? and Sid = 'W1' and Sid2 = 'W2'", {Variant(id)}), 1);
    EXPECT_EQ(b.invariants(), "");
}

// A draft saved before another bill of the same day and posted after it
// comes after it in the stock's running balance, as it was posted: the
// stock at that day is what both moved, and a bill backdated later goes on
// from it. The draft's older number once put it first, so the day's stock
// was read from the other bill's balance (without the draft's goods) and a
// later backdated post rebuilt the stock without them.
TEST(Posting, ADraftPostedAfterABillOfItsDayComesAfterItInTheBalances)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    // The draft: 5 bought at 16 on 01-05, saved and not yet posted.
    Session& x = b.s();
    x.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values (2, ?, 'D', 'S1', 'W1', 1, 3, 80)",
           {Variant(b.date("01-05"))});
    const long long draft = x.lastIdentity();
    x.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Uid, Sid, Gid, Num, Price, Amount, Discount, DiscountPrice,"
           " DiscountAmount, TaxAmount, Kind) values (?, 2, ?, 1, 'S1', 'W1', 'G1', 5, 16, 80, 1, 16, 80, 80, 1)",
           {Variant(draft), Variant(b.date("01-05"))});
    // 4 sold on 01-05 (40 at the average of 10), then the draft posted: 11
    // for 140.
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G1", 4, 20}}), 0);
    x.begin();
    ASSERT_EQ(x.callProcedure("D_createbill;1", {{"@nBilID", Variant(draft)}}).returnValue, 0);
    x.commit();
    auto stockAt = [&x](const std::string& date) {
        const karst::sql::ProcResult r = x.callProcedure(
            "d_GetOneGoodCurrent;1", {{"@szGId", Variant("G1")}, {"@szSId", Variant("W1")}, {"@szEndDate", Variant(date)}});
        return std::make_pair(r.param("@dNum").toDouble(), r.param("@dAmount").toDouble());
    };
    EXPECT_EQ(stockAt(b.date("01-05")), std::make_pair(11.0, 140.0));
    // 2 sold on 01-08 at 140/11 (25.45), then 1 bought at 20 backdated to
    // 01-06: 12 for 160, and the sale recosted at 160/12 (26.67).
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-08", "C1"), {{"G1", 2, 20}}, &sale), 0);
    EXPECT_NEAR(lineCost(b, sale), 25.45, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "01-06", "S1"), {{"G1", 1, 20}}), 0);
    EXPECT_NEAR(lineCost(b, sale), 26.67, 1e-9);
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 133.33, 1e-9);
    EXPECT_EQ(stockAt(b.date("01-06")), std::make_pair(12.0, 160.0));
    EXPECT_EQ(stockAt(b.date("01-31")), std::make_pair(10.0, 133.33));
    EXPECT_EQ(b.invariants(), "");
}

// A bill dated before a day of later bills replays that day's bills in the
// order they were posted, the order their movements were written and the
// balances are summed in, not by bill number. A bill saved as a draft before
// the day's other bill and posted after it comes after it again: a sale of
// 12 drafted before a purchase of 5 and posted after it was replayed first
// when 1 was bought dated before the day, and the purchase refused (-40)
// though the stock never went below nothing; a sale already in a voucher
// took another cost (-17); FIFO and LIFO layers of the day were taken in
// another order, with other costs.
TEST(Posting, ABackdatedBillReplaysTheBillsOfALaterDayInTheOrderTheyWerePosted)
{
    struct Case {
        const char* name;
        BillLine opening;     // bought on 01-02
        int draftType;        // saved on 01-05 first, posted last of the day
        BillLine drafted;
        BillLine bought;      // bought on 01-05 and posted between
        double laterSale;     // sold on 01-06 (0: none)
        bool voucher;         // the bill watched is in a voucher
        BillLine backdated;   // bought on 01-04, last of all
        // The bill watched (the later sale, else the draft) costs, before
        // and after the backdated bill; the stock after. By hand:
        double before, after, num, value;
    };
    for (const Case& c : {
             // 10 + 5 = 15 for 180, 12 issued at 12 = 144; then 11 for 110,
             // 16 for 190, 12 x 190 / 16 = 142.50, 4 left for 47.50.
             Case{"average", {"G1", 10, 10}, 12, {"G1", 12, 20}, {"G1", 5, 16}, 0, false, {"G1", 1, 10}, 144, 142.50, 4, 47.50},
             // 20 for 260, 5 at 13 = 65; then 20 for 230, 30 for 390: 65
             // again, 25 for 325.
             Case{"average, in a voucher", {"G1", 10, 10}, 12, {"G1", 5, 20}, {"G1", 10, 16}, 0, true, {"G1", 10, 13}, 65, 65,
                  25, 325},
             // Layers 2 @ 10, 5 @ 14, 5 @ 20: 5 issued = 20 + 42 = 62; then
             // 2 @ 10, 1 @ 12, 5 @ 14, 5 @ 20: 20 + 12 + 28 = 60, 3 @ 14 +
             // 5 @ 20 = 142 left.
             Case{"FIFO", {"G2", 2, 10}, 2, {"G2", 5, 20}, {"G2", 5, 14}, 5, false, {"G2", 1, 12}, 62, 60, 8, 142},
             // Layers 10 @ 10, 5 @ 16: 5 issued last in = 80; then 10 @ 10,
             // 1 @ 12, 5 @ 16: 80 again, 10 @ 10 + 1 @ 12 = 112 left.
             Case{"LIFO", {"G3", 10, 10}, 12, {"G3", 5, 20}, {"G3", 5, 16}, 0, false, {"G3", 1, 12}, 80, 80, 11, 112},
         }) {
        SCOPED_TRACE(c.name);
        const std::string gid = c.opening.gid;
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {c.opening}), 0);
        const long long draft = b.draft(billHead(c.draftType, "01-05", c.draftType == 2 ? "S1" : "C1"), {c.drafted});
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {c.bought}), 0);
        ASSERT_EQ(b.postDraft(draft), 0);
        long long watched = draft;
        if (c.laterSale > 0)
            ASSERT_EQ(b.post(billHead(12, "01-06", "C1"), {{gid, c.laterSale, 30}}, &watched), 0);
        EXPECT_NEAR(lineCost(b, watched), c.before, 1e-9);
        if (c.voucher)
            ASSERT_EQ(VoucherOf(b, watched), 0);
        EXPECT_EQ(b.post(billHead(2, "01-04", "S1"), {c.backdated}), 0);
        EXPECT_NEAR(lineCost(b, watched), c.after, 1e-9);
        EXPECT_NEAR(stockNum(b, gid), c.num, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), c.value, 1e-9);
        EXPECT_EQ(runningBalances(b, gid), "");
        EXPECT_EQ(b.invariants(), "");
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// The same for the bills of a day that move no stock of their own and for
// reversals: a settlement of 5 goods held on consignment, drafted before
// the 5 came and posted after, was replayed before them when one more came
// dated before the day, and refused (-111); a sale reversed on its day
// before a drafted purchase was posted took its cost again after that
// purchase.
TEST(Posting, ABackdatedBillReplaysHoldingsAndReversalsOfALaterDayInTheOrderTheyWerePosted)
{
    {
        Books b;
        BillHead settle = billHead(43, "01-05", "S2");
        settle.amount = 60;
        const long long draft = b.draft(settle, {{"G1", 5, 12}});
        ASSERT_EQ(b.post(billHead(41, "01-05", "S2"), {{"G1", 5, 8}}), 0);
        ASSERT_EQ(b.postDraft(draft), 0);
        EXPECT_NEAR(lineCost(b, draft), 40, 1e-9);
        // 1 more at 10 dated 01-04: 6 held for 50, the 5 settled at
        // 5 x 50 / 6 = 41.67, 1 held for 8.33.
        EXPECT_EQ(b.post(billHead(41, "01-04", "S2"), {{"G1", 1, 10}}), 0);
        EXPECT_NEAR(lineCost(b, draft), 41.67, 1e-9);
        const auto held = b.s().query("select Num, Amount, CostAmount from d_Commission where Type = 1 and Uid = 'S2' and Gid = 'G1'");
        ASSERT_EQ(held.rows.size(), 1u);
        EXPECT_NEAR(held.rows[0][0].toDouble(), 1, 1e-9);
        EXPECT_NEAR(held.rows[0][1].toDouble(), 8.33, 1e-9);
        EXPECT_NEAR(held.rows[0][2].toDouble(), 8.33, 1e-9);
        EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S2'"), 60, 1e-9);
        EXPECT_NEAR(stockNum(b, "G1"), 0, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
    {
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
        const long long draft = b.draft(billHead(2, "01-05", "S1"), {{"G1", 10, 16}});
        long long sale = 0, red = 0;
        ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G1", 5, 20}}, &sale), 0);
        ASSERT_EQ(b.reverse(sale, "01-05", &red), 0);
        ASSERT_EQ(b.postDraft(draft), 0);
        EXPECT_NEAR(lineCost(b, sale), 50, 1e-9);
        // 10 more at 10 dated 01-04: the sale takes 5 of 20 for 200 = 50
        // again, its reversal brings them back, then the purchase: 30 for
        // 360.
        EXPECT_EQ(b.post(billHead(2, "01-04", "S1"), {{"G1", 10, 10}}), 0);
        EXPECT_NEAR(lineCost(b, sale), 50, 1e-9);
        EXPECT_NEAR(lineCost(b, red), -50, 1e-9);
        EXPECT_NEAR(stockNum(b, "G1"), 30, 1e-9);
        EXPECT_NEAR(stockValue(b, "G1"), 360, 1e-9);
        EXPECT_EQ(runningBalances(b, "G1"), "");
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// Goods taken into stock at the value their line names - a transfer at a
// changed price, a gain, a gift received - never arrive valued below
// nothing: 4 moved to W2 at -10 left W2 holding 4 valued -40, whose every
// issue was then refused, and a gain of 4 at -10 took 40 out of the value
// of goods that grew. Such a line is refused and nothing is written; at
// nothing (a gift) or at a price the goods come in as before.
TEST(Posting, GoodsReceivedAtTheirLinesValueNeverArriveBelowNothing)
{
    struct Case {
        int type;
        double price;
        int code;
        double w1Num, w1Value, w2Num, w2Value;   // by hand, after the bill
    };
    for (const Case& c : {Case{22, -10, -1210, 10, 100, 0, 0}, Case{27, -10, -1210, 10, 100, 0, 0},
                          Case{24, -10, -1210, 10, 100, 0, 0}, Case{22, 12.5, 0, 6, 60, 4, 50},
                          Case{27, 12.5, 0, 14, 150, 0, 0}, Case{24, 0, 0, 14, 100, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.price));
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
        const std::string before = b.fingerprint();
        BillHead h = billHead(c.type, "01-03");
        if (c.type == 22)
            h.sid2 = "W2";
        EXPECT_EQ(b.post(h, {{"G1", 4, c.price}}), c.code);
        if (c.code != 0)
            EXPECT_EQ(b.fingerprint(), before);
        EXPECT_NEAR(stockNum(b, "G1"), c.w1Num, 1e-9);
        EXPECT_NEAR(stockValue(b, "G1"), c.w1Value, 1e-9);
        EXPECT_NEAR(stockNum(b, "G1", "W2"), c.w2Num, 1e-9);
        EXPECT_NEAR(stockValue(b, "G1", "W2"), c.w2Value, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

// Goods held on consignment at the value their line names - received from
// a consignor, or revalued on either side - never stand below nothing: 5
// received at -8 were held valued -40, and the consigned-in account of the
// ledger went negative with them. Such a line is refused and nothing is
// written; at nothing or at a price the holding takes the line's value.
TEST(Posting, GoodsHeldOnConsignmentAtTheirLinesValueNeverStandBelowNothing)
{
    struct Case {
        int type;
        double price;
        int code;
        double heldNum, heldAmount, heldCost;   // by hand, after the bill
    };
    // Before each bill 5 are held from S2 at 8 (40) and 4 sent to C1 at 15
    // (60, costing 40).
    for (const Case& c : {Case{41, -8, -1210, 5, 40, 40}, Case{44, -2, -1210, 5, 40, 40}, Case{54, -3, -1210, 4, 60, 40},
                          Case{41, 0, 0, 10, 40, 40}, Case{44, 0, 0, 5, 0, 0}, Case{44, 9, 0, 5, 45, 45},
                          Case{54, 0, 0, 4, 0, 40}, Case{54, 16, 0, 4, 64, 40}}) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.price));
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
        ASSERT_EQ(b.post(billHead(41, "01-02", "S2"), {{"G1", 5, 8}}), 0);
        ASSERT_EQ(b.post(billHead(51, "01-02", "C1"), {{"G1", 4, 15}}), 0);
        const std::string before = b.fingerprint();
        const bool out = c.type == 54;
        const double num = c.type == 41 ? 5 : out ? 4 : 5;
        EXPECT_EQ(b.post(billHead(c.type, "01-03", out ? "C1" : "S2"), {{"G1", num, c.price}}), c.code);
        if (c.code != 0)
            EXPECT_EQ(b.fingerprint(), before);
        const std::string held = std::string(" from d_Commission where Type = ") + (out ? "2 and Uid = 'C1'" : "1 and Uid = 'S2'") +
                                 " and Gid = 'G1'";
        EXPECT_NEAR(b.real("select Num" + held), c.heldNum, 1e-9);
        EXPECT_NEAR(b.real("select Amount" + held), c.heldAmount, 1e-9);
        EXPECT_NEAR(b.real("select CostAmount" + held), c.heldCost, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

// A loss, a gift given or a transfer at cost entered at the window's
// estimate (the average of the day it was typed) and dated back: the posted
// bill carries the cost it really moved, in its line's amounts after any
// discount and with tax and in its header, which the waste book and the
// bill lists show; so does the red bill that takes it back, and so does
// the bill after a receipt dated before it costs it anew.
TEST(Posting, ABillPricedAtCostCarriesItsCostInItsTotals)
{
    for (int type : {28, 25, 21}) {
        SCOPED_TRACE(type);
        Books b;
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
        ASSERT_EQ(b.post(billHead(2, "01-10", "S1"), {{"G1", 10, 20}}), 0);
        // Typed on 01-10 at the average 15, dated 01-07 when it was 10.
        BillHead h = billHead(type, "01-07", type == 25 ? "C1" : "");
        h.amount = 75;
        if (type == 21)
            h.sid2 = "W2";
        long long id = 0;
        ASSERT_EQ(b.post(h, {{"G1", 5, 15}}, &id), 0);
        auto totals = [&](long long bil) {
            return std::vector<double>{
                b.real("select Amount from d_BilDetail where Bilid = ?", {Variant(bil)}),
                b.real("select DiscountAmount from d_BilDetail where Bilid = ?", {Variant(bil)}),
                b.real("select TaxAmount from d_BilDetail where Bilid = ?", {Variant(bil)}),
                b.real("select Amount from d_Bilndx where BilId = ?", {Variant(bil)})};
        };
        EXPECT_EQ(totals(id), std::vector<double>(4, 50));
        EXPECT_NEAR(b.real("select DiscountPrice from d_BilDetail where Bilid = ?", {Variant(id)}), 10, 1e-9);
        EXPECT_NEAR(b.real("select TaxPrice from d_BilDetail where Bilid = ?", {Variant(id)}), 10, 1e-9);
        // The waste book lists the bill at its cost.
        ProcResult book = b.s().callProcedure(
            "D_Jxc_wastebook;1", {{"@cMode", Variant("T")}, {"@szUID", Variant("")}, {"@szDID", Variant("")},
                                  {"@szEID", Variant("")}, {"@szSID", Variant("")}, {"@szBeginDate", Variant(b.date("01-07"))},
                                  {"@szEndDate", Variant(b.date("01-07"))}, {"@bilType", Variant("")}});
        ASSERT_EQ(book.resultSet.rows.size(), 1u);
        EXPECT_NEAR(book.resultSet.rows[0][4].toDouble(), 50, 1e-9);
        // A receipt dated before it costs it anew: (100 + 130) / 20 x 5.
        ASSERT_EQ(b.post(billHead(2, "01-06", "S1"), {{"G1", 10, 13}}), 0);
        EXPECT_EQ(totals(id), std::vector<double>(4, 57.50));
        long long red = 0;
        ASSERT_EQ(b.reverse(id, "01-11", &red), 0);
        EXPECT_EQ(totals(red), std::vector<double>(4, -57.50));
        EXPECT_EQ(b.invariants(), "");
    }
    // An assembly: the goods taken out carry their cost, the goods made
    // keep the amounts that share it (here all of it).
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-10", "S1"), {{"G1", 10, 20}}), 0);
    BillHead h = billHead(23, "01-07");
    h.amount = 75;
    BillLine made{"G5", 1, 80};
    made.kind = 2;
    long long id = 0;
    ASSERT_EQ(b.post(h, {{"G1", 5, 15}, made}, &id), 0);
    auto line = [&](const char* column, int kind) {
        return b.real(std::string("select ") + column + " from d_BilDetail where Bilid = ? and Kind = ?",
                      {Variant(id), Variant(kind)});
    };
    for (const char* column : {"Amount", "DiscountAmount", "TaxAmount", "CostAmount"}) {
        SCOPED_TRACE(column);
        EXPECT_NEAR(line(column, 1), 50, 1e-9);
        EXPECT_NEAR(line(column, 2), std::string(column) == "CostAmount" ? 50 : 80, 1e-9);
    }
    EXPECT_NEAR(b.real("select Amount from d_Bilndx where BilId = ?", {Variant(id)}), 50, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// The cost method is fixed once the books are started: stock received
// under one method has no layers for another, so a switch by a direct call
// would leave every later issue refused. The options dialog stores the
// value it shows again, which stays allowed; before the start any method
// may be chosen.
TEST(Posting, TheCostMethodIsFixedOnceTheBooksAreStarted)
{
    Books b(0);
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
    auto set = [&](const std::string& value) {
        return b.s()
            .callProcedure("d_Set_Systemdata;1", {{"@szName", Variant("costmode")}, {"@szValue", Variant(value)}})
            .returnValue;
    };
    auto stored = [&] {
        return b.s().scalar("select SValue from d_SystemData where SName = 'costmode'").toString();
    };
    for (const char* other : {"1", "2", "3", "4", " 1"}) {
        SCOPED_TRACE(other);
        EXPECT_LT(set(other), 0);
        EXPECT_EQ(stored(), "0");
    }
    EXPECT_EQ(set("0"), 0);
    EXPECT_EQ(b.post(billHead(12, "01-06", "C1"), {{"G1", 2, 20}}), 0);
    // Nor does a call mark the books as not started (only their opening and
    // rebuilding do), which would open the way to the switch.
    auto option = [&](const char* name, const char* value) {
        return b.s()
            .callProcedure("d_Set_Systemdata;1", {{"@szName", Variant(name)}, {"@szValue", Variant(value)}})
            .returnValue;
    };
    EXPECT_LT(option("Iniover", "0"), 0);
    EXPECT_LT(option("INIOVER ", ""), 0);
    EXPECT_EQ(b.s().scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "1");
    EXPECT_LT(set("1"), 0);
    // Other options are still stored after the start.
    EXPECT_EQ(option("Iniover", "1"), 0);
    EXPECT_EQ(option("BackDays", "9"), 0);
    b.s().exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    EXPECT_EQ(set("1"), 0);
    EXPECT_EQ(stored(), "1");
}

// The chart's code lengths, the voucher types and the summing of the
// openings are fixed with the books as the cost method is: a call changing
// one once the books are started is refused and the option stays, the value
// the options dialog shows again is stored as no change, and before the
// start every one may change.
TEST(Posting, TheChartsCodeLengthsAndVoucherTypesAreFixedOnceTheBooksAreStarted)
{
    Books b(0);
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
    auto set = [&](const std::string& name, const std::string& value) {
        return b.s().callProcedure("d_Set_Systemdata;1", {{"@szName", Variant(name)}, {"@szValue", Variant(value)}}).returnValue;
    };
    auto stored = [&](const std::string& name) {
        return b.s().scalar("select SValue from d_SystemData where SName = ?", {Variant(name)}).toString();
    };
    const struct {
        const char* name;
        const char* kept;
        const char* other;
    } options[] = {{"Length1", "4", "3"}, {"Length2", "2", "4"}, {"counttype", "1", "3"}, {"AuToSum", "0", "1"}};
    for (const auto& o : options) {
        SCOPED_TRACE(o.name);
        ASSERT_EQ(set(o.name, o.kept), 0);
        EXPECT_LT(set(o.name, o.other), 0);
        EXPECT_EQ(stored(o.name), o.kept);
        EXPECT_EQ(set(o.name, o.kept), 0);
    }
    EXPECT_EQ(set("BackDays", "9"), 0);
    EXPECT_EQ(stored("BackDays"), "9");
    b.s().exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    for (const auto& o : options) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(set(o.name, o.other), 0);
        EXPECT_EQ(stored(o.name), o.other);
    }
}

// A bill of many lines: every posted line carries its own cost, and where
// the price follows the cost (a transfer at cost) its price and amount.
TEST(Posting, ALongBillPostsEveryLineWithItsCost)
{
    Books b;
    std::vector<BillLine> buy, move;
    for (int i = 0; i < 230; ++i) {
        buy.push_back({"G1", 1, 10.0 + (i % 2)});   // 115 at 10 and 115 at 11
        move.push_back({"G1", 2, 99});
    }
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), buy), 0);
    BillHead t = billHead(21, "01-03");
    t.sid2 = "W2";
    long long tr = 0;
    ASSERT_EQ(b.post(t, std::vector<BillLine>(move.begin(), move.begin() + 115), &tr), 0);
    // 230 in stock worth 2415: each 2 at the average 10.50 is 21.00.
    EXPECT_EQ(b.count("select count(*) from d_BilDetail where Bilid = ?", {Variant(tr)}), 115);
    EXPECT_EQ(b.count("select count(*) from d_BilDetail where Bilid = ? and abs(CostAmount - 21) < 0.001"
                      " and abs(Amount - 21) < 0.001 and abs(Price - 10.5) < 0.0001 and abs(CostPrice - 10.5) < 0.0001",
                      {Variant(tr)}),
              115);
    EXPECT_NEAR(stockValue(b, "G1", "W2"), 2415, 1e-6);
    EXPECT_NEAR(stockNum(b, "G1"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, ReversalNetsToZeroOnce)
{
    Books b;
    long long buy = 0, sale = 0;
    BillHead p = billHead(2, "01-02", "S1");
    p.amount = 100;
    ASSERT_EQ(b.post(p, {{"G2", 10, 10}, {"", 0, 0, 30, "", 1, 0, 0, "", 0, "0000100003"}}, &buy), 0);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 70, 1e-9);
    BillHead s = billHead(12, "01-03", "C1");
    s.amount = 60;
    ASSERT_EQ(b.post(s, {{"G2", 3, 20}}, &sale), 0);
    long long red = 0;
    ASSERT_EQ(b.reverse(sale, "01-04", &red), 0);
    EXPECT_NEAR(stockNum(b, "G2"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G2"), 100, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
    EXPECT_EQ(b.reverse(sale, "01-04"), -4);
    EXPECT_EQ(b.reverse(red, "01-04"), -4);
    ASSERT_EQ(b.reverse(buy, "01-04"), 0);
    EXPECT_NEAR(stockNum(b, "G2"), 0, 1e-9);
    EXPECT_NEAR(stockValue(b, "G2"), 0, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 0, 1e-9);
    EXPECT_EQ(b.count("select count(*) from d_Gathering"), 0);
    EXPECT_EQ(b.count("select count(*) from d_StockBatch where Num <> 0"), 0);
    EXPECT_EQ(b.invariants(), "");
    // A receipt whose layer was partly issued cannot be reversed without
    // negative stock.
    long long buy2 = 0;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G2", 4, 10}}, &buy2), 0);
    ASSERT_EQ(b.post(billHead(12, "01-06", "C1"), {{"G2", 1, 20}}), 0);
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.reverse(buy2, "01-06"), -1);
    EXPECT_EQ(b.fingerprint(), before);
    // A reversal dated before its bill is refused: it would stand before
    // the movements it takes back.
    long long sale2 = 0;
    ASSERT_EQ(b.post(billHead(12, "01-09", "C1"), {{"G2", 1, 20}}, &sale2), 0);
    const std::string beforeEarly = b.fingerprint();
    EXPECT_EQ(b.reverse(sale2, "01-08"), -1002);
    EXPECT_EQ(b.fingerprint(), beforeEarly);
    ASSERT_EQ(b.reverse(sale2, "01-09"), 0);
    EXPECT_NEAR(stockNum(b, "G2"), 3, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A bill of a closed year that stays open into the next (unpaid) has had
// its movements carried into the openings: a reversal would take nothing
// back, yet mark the bill reversed and drop it from the open bills, so it is
// refused and the books stay as they are.
TEST(Posting, BillsOfAClosedYearAreNotReversed)
{
    Books b;
    long long buy = 0, sale = 0;
    BillHead p = billHead(2, "01-10", "S1");
    p.amount = 100;
    ASSERT_EQ(b.post(p, {{"G1", 10, 10}}, &buy), 0);
    BillHead s = billHead(12, "01-11", "C1");
    s.amount = 60;
    ASSERT_EQ(b.post(s, {{"G1", 3, 20}}, &sale), 0);
    ASSERT_NO_FATAL_FAILURE(closeYear(b));
    const std::string next = std::to_string(b.year + 1) + "-01-05";
    const std::string before = b.fingerprint();
    for (long long id : {buy, sale}) {
        EXPECT_EQ(b.reverse(id, next), -1003) << id;
        EXPECT_EQ(b.fingerprint(), before) << id;
        EXPECT_EQ(b.count("select count(*) from d_view_VchBalance where BilId = ?", {Variant(id)}), 1) << id;
    }
    EXPECT_NEAR(stockNum(b, "G1"), 7, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 70, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 60, 1e-9);
    EXPECT_EQ(b.invariants(), "");
    // A bill of the new year reverses as before.
    long long buy2 = 0;
    ASSERT_EQ(b.post(billHead(2, next, "S1"), {{"G1", 2, 10}}, &buy2), 0);
    ASSERT_EQ(b.reverse(buy2, next), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 7, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// The same bills cannot make vouchers in the new year either: their stock
// and partner movements are in the openings, so a voucher would book only
// what was paid, a second time, against 待处理财产损溢.
TEST(Posting, BillsOfAClosedYearMakeNoVoucher)
{
    Books b;
    long long buy = 0, sale = 0;
    BillHead p = billHead(2, "01-10", "S1");
    p.amount = 100;
    ASSERT_EQ(b.post(p, {{"G1", 10, 10}, {"", 0, 0, 30, "", 1, 0, 0, "", 0, "0000100003"}}, &buy), 0);
    BillHead s = billHead(12, "01-11", "C1");
    s.amount = 60;
    ASSERT_EQ(b.post(s, {{"G1", 3, 20}}, &sale), 0);
    auto citeOne = [&](long long id) {
        return b.s()
            .callProcedure("D_Cw_CreateAccount;1", {{"@nBilID", Variant(std::to_string(id))}, {"@szBIDo", Variant("")}})
            .returnValue;
    };
    ASSERT_EQ(citeOne(buy), 0);
    b.s().exec("update d_CW_Bilndx set Checke = 'A', Accounter = 'A'");
    ASSERT_NO_FATAL_FAILURE(closeYear(b));
    const std::string next = std::to_string(b.year + 1) + "-01-15";
    auto listed = [&] {
        return b.s()
            .callProcedure("d_Cw_GetCiteBil;1", {{"@szBEGINDate", Variant("")}, {"@szENDDate", Variant("")}, {"@szBiltype", Variant("")},
                                                 {"@szEID", Variant("")}, {"@szUID", Variant("")}, {"@szDID", Variant("")},
                                                 {"@szBilNum", Variant("0")}})
            .resultSet.rows.size();
    };
    EXPECT_EQ(listed(), 0u);
    for (long long id : {buy, sale}) {
        EXPECT_NE(citeOne(id), 0) << id;
        karst::sql::ProcResult r = b.s().callProcedure(
            "D_Cw_CreateCiteAccount;1", {{"@szBilID", Variant(std::to_string(id))}, {"@szDate", Variant(next)},
                                         {"@szBilNumber", Variant("")}, {"@nPeriod", Variant(1)}, {"@InPutID", Variant("")}});
        EXPECT_EQ(r.returnValue, -1006) << id;
        EXPECT_EQ(r.param("@szBilNumber").toString(), "N") << id;
        EXPECT_EQ(b.count("select count(*) from d_CW_Bilndx"), 0) << id;
    }
    // A bill of the new year makes its voucher as before.
    long long buy2 = 0;
    BillHead p2 = billHead(2, next, "S1");
    p2.amount = 20;
    ASSERT_EQ(b.post(p2, {{"G1", 2, 10}}, &buy2), 0);
    EXPECT_EQ(listed(), 1u);
    EXPECT_EQ(citeOne(buy2), 0);
}

// The goods' sales of the month and of the year are this year's: an unpaid
// sale of last year that the year close kept open is not counted again in
// the same month of the new year nor in its year.
TEST(Posting, TheGoodsSalesOfTheMonthAndYearLeaveOutBillsOfAClosedYear)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-10", "S1"), {{"G1", 10, 10}}), 0);
    BillHead s = billHead(12, "01-11", "C1");
    s.amount = 60;
    ASSERT_EQ(b.post(s, {{"G1", 3, 20}}), 0);
    ASSERT_NO_FATAL_FAILURE(closeYear(b));
    const std::string next = std::to_string(b.year + 1) + "-01-15";
    BillHead s2 = billHead(12, next, "C1");
    s2.amount = 50;
    ASSERT_EQ(b.post(s2, {{"G1", 2, 25}}), 0);
    // The week sent as the day before it and its last day.
    const karst::sql::ResultSet r =
        b.s()
            .callProcedure("d_Jxc_GoodsFB;1", {{"@cKind", Variant("W")}, {"@szGid", Variant("G1")}, {"@period", Variant(1)},
                                              {"@StartDate", Variant(std::to_string(b.year + 1) + "-01-14")},
                                              {"@EndDate", Variant(next)}})
            .resultSet;
    std::map<std::string, std::pair<double, double>> kinds;
    for (const auto& row : r.rows)
        kinds[row[0].toString()] = {row[1].toDouble(), row[2].toDouble()};
    for (const char* k : {"W", "M", "Y"}) {
        EXPECT_NEAR(kinds[k].first, 2, 1e-9) << k;
        EXPECT_NEAR(kinds[k].second, 50, 1e-9) << k;
    }
}

// The goods distribution's latest purchase and sale prices are prices
// dealt: a bill cancelled by a red reversal and a gift line (given at no
// price) leave them at the last line that stands.
TEST(Posting, TheGoodsLatestPricesAreOfLinesThatStand)
{
    struct Case {
        const char* name;
        double buyPrice, salePrice;   // the later purchase and sale
        bool gift, reversed;
        double wantBuy, wantSale;
    };
    const Case cases[] = {
        {"standing", 12, 30, false, false, 12 * 0.9, 30 * 0.8},
        {"reversed", 99, 77, false, true, 10 * 0.9, 20 * 0.8},
        {"gift", 0, 0, true, false, 10 * 0.9, 20 * 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        BillLine buy{"G1", 10, 10};
        buy.discount = 0.9;
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {buy}), 0);
        BillLine sale{"G1", 2, 20};
        sale.discount = 0.8;
        ASSERT_EQ(b.post(billHead(12, "01-06", "C1"), {sale}), 0);
        BillLine laterBuy{"G1", 5, c.buyPrice};
        BillLine laterSale{"G1", 1, c.salePrice};
        laterBuy.largess = laterSale.largess = c.gift ? 1 : 0;
        if (!c.gift) {
            laterBuy.discount = 0.9;
            laterSale.discount = 0.8;
        }
        long long buyId = 0, saleId = 0;
        ASSERT_EQ(b.post(billHead(2, "01-07", "S1"), {laterBuy}, &buyId), 0);
        ASSERT_EQ(b.post(billHead(12, "01-08", "C1"), {laterSale}, &saleId), 0);
        if (c.reversed) {
            ASSERT_EQ(b.reverse(saleId, "01-09"), 0);
            ASSERT_EQ(b.reverse(buyId, "01-09"), 0);
        }
        const karst::sql::ResultSet r =
            b.s()
                .callProcedure("d_Jxc_GoodsFB;1", {{"@cKind", Variant("W")}, {"@szGid", Variant("G1")},
                                                  {"@period", Variant(1)}, {"@StartDate", Variant(b.date("01-01"))},
                                                  {"@EndDate", Variant(b.date("01-31"))}})
                .resultSet;
        bool found = false;
        for (const auto& row : r.rows)
            if (row[0].toString() == "P") {
                found = true;
                EXPECT_NEAR(row[1].toDouble(), c.wantBuy, 1e-9);
                EXPECT_NEAR(row[2].toDouble(), c.wantSale, 1e-9);
            }
        EXPECT_TRUE(found);
        EXPECT_EQ(b.invariants(), "");
    }
}

TEST(Posting, ReversalAndReplayMovementsNameTheirLines)
{
    Books b;
    long long buy = 0, red = 0;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 4, 10}, {"G1", 6, 12}}, &buy), 0);
    ASSERT_EQ(b.reverse(buy, "01-08", &red), 0);
    auto expectLinesNamed = [&](const char* step) {
        SCOPED_TRACE(step);
        // Per red line, its movements carry its quantity and value.
        const auto lines = b.s().query("select l.Num, l.CostAmount, coalesce(sum(m.Num), 0), coalesce(sum(m.Amount), 0)"
                                       " from d_BilDetail l left join d_StockMove m on m.DlyRec = l.Rec and m.BilId = l.Bilid"
                                       " where l.Bilid = ? group by l.Rec order by l.Rec",
                                       {Variant(red)});
        ASSERT_EQ(lines.rows.size(), 2u);
        const double want[2][2] = {{-4, -40}, {-6, -72}};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(lines.rows[i][0].toDouble(), want[i][0], 1e-9);
            EXPECT_NEAR(lines.rows[i][2].toDouble(), want[i][0], 1e-9);
            EXPECT_NEAR(lines.rows[i][3].toDouble(), want[i][1], 1e-9);
        }
        // The goods detail ledger shows the reversal's two lines apart.
        const auto ledger = b.s().callProcedure("d_getOneGoodDetal;1", {{"@szGId", Variant("G1")}, {"@szSId", Variant("")},
                                                                       {"@szbeginDate", Variant("")}, {"@szendDate", Variant("")}});
        std::vector<double> redRows;
        for (const auto& row : ledger.resultSet.rows)
            if (row[9].toInt64() == red)
                redRows.push_back(row[5].toDouble());
        EXPECT_EQ(redRows, (std::vector<double>{-4, -6}));
        EXPECT_EQ(b.invariants(), "");
    };
    expectLinesNamed("reversed");
    // A backdated receipt replays the reversal after it.
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G1", 2, 9}}), 0);
    expectLinesNamed("replayed");
}

TEST(Posting, ConsignmentHoldings)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(billHead(51, "01-03", "C1"), {{"G1", 6, 15}}), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 4, 1e-9);
    EXPECT_NEAR(b.real("select CostAmount from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 60, 1e-9);
    EXPECT_EQ(b.post(billHead(52, "01-04", "C1"), {{"G1", 7, 10}}), -111);
    ASSERT_EQ(b.post(billHead(52, "01-04", "C1"), {{"G1", 2, 10}}), 0);
    EXPECT_NEAR(stockValue(b, "G1"), 60, 1e-9);
    BillHead settle = billHead(53, "01-05", "C1");
    settle.amount = 90;
    EXPECT_EQ(b.post(settle, {{"G1", 5, 18}}), -111);
    long long st = 0;
    settle.amount = 72;
    ASSERT_EQ(b.post(settle, {{"G1", 4, 18}}, &st), 0);
    EXPECT_NEAR(lineCost(b, st), 40, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 72, 1e-9);
    EXPECT_NEAR(b.real("select Num from d_Commission where Type = 2 and Uid = 'C1'"), 0, 1e-9);
    // Goods received on consignment never enter own stock.
    ASSERT_EQ(b.post(billHead(41, "01-05", "S2"), {{"G3", 5, 8}}), 0);
    EXPECT_EQ(b.post(billHead(42, "01-06", "S2"), {{"G3", 6, 8}}), -111);
    EXPECT_NEAR(stockNum(b, "G3"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, PaymentsMustAddUp)
{
    Books b;
    BillHead pay = billHead(4, "01-02", "S1");
    pay.amount = 100;
    BillLine cash{"", 0, 0, 60};
    cash.bid = "0000100003";
    EXPECT_EQ(b.post(pay, {cash}), -8);
    BillLine bank{"", 0, 0, 40};
    bank.bid = "0000100004";
    BillLine disc{"", 0, 0, 5};
    disc.bid = "0000400003";
    ASSERT_EQ(b.post(pay, {cash, bank, disc}), 0);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), -105, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, DiscountOnAnAccountBelowTheDiscountAccountIsNoPayment)
{
    // The discount account split into two: the bill windows store the
    // first leaf below it on a bill's discount line.
    Books b;
    b.s().exec("update d_Bursary set SonNum = 2 where Id = '0000400003'");
    for (const char* id : {"000040000300001", "000040000300002"})
        b.s().exec("insert into d_Bursary (Id, ParId, SonNum, FullName, Name, leveal) select ?, Id, 0, FullName || ?, Name, 3"
                   " from d_Bursary where Id = '0000400003'",
                   {Variant(std::string(id)), Variant(std::string(id).substr(12))});
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    // A sale of 100 with 优惠 10 and 30 received: 90 due, 60 still open.
    BillHead sale = billHead(12, "01-03", "C1");
    sale.amount = 90;
    long long id = 0;
    ASSERT_EQ(b.post(sale, {{"G1", 5, 20}, accountLine("000040000300001", 10), accountLine("0000100003", 30)}, &id), 0);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 60, 1e-9);
    EXPECT_NEAR(b.real("select sum(Amount) from d_Gathering where BilId = ?", {Variant(id)}), 30, 1e-9);
    // Loaded again, the bill shows the discount as its 优惠 and the cash
    // alone as the money received.
    for (const auto& [mode, want] : {std::pair<const char*, const char*>{"Y", "000040000300001"}, {"A", "0000100003"}}) {
        const auto loaded = b.s().callProcedure("d_LoadBil;1", {{"@BilId", Variant(id)}, {"@cMode", Variant(mode)},
                                                                {"@Biltype", Variant(12)}, {"@Eid", Variant("00000")}});
        ASSERT_EQ(loaded.resultSet.rows.size(), 1u) << mode;
        EXPECT_EQ(loaded.resultSet.rows[0][0].toString(), want) << mode;
    }
    // A receipt of 50 with a discount of 5 on the other leaf takes 55 off.
    BillHead receipt = billHead(14, "01-04", "C1");
    receipt.amount = 50;
    ASSERT_EQ(b.post(receipt, {accountLine("0000100003", 50), accountLine("000040000300002", 5)}), 0);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 5, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, RefusalsInTheirOrderWriteNothing)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    const std::string before = b.fingerprint();
    struct Case { const char* name; BillHead h; std::vector<BillLine> lines; int code; };
    BillHead farYear = billHead(12, std::to_string(b.year + 1) + "-01-05", "C1");
    BillHead later = billHead(12, "02-05", "C1");
    BillHead quoted = billHead(12, "01-05", "C1");
    quoted.memo = "O'Brien #bilid#";
    BillHead gone = billHead(12, "01-05", "C1");
    gone.uid = "NOBODY";
    BillHead windowless = billHead(61, "01-05", "C1");
    const std::vector<Case> cases = {
        {"other year", farYear, {{"G1", 1, 5}}, -203},
        {"after the period", later, {{"G1", 1, 5}}, -16},
        {"unknown goods", billHead(12, "01-05", "C1"), {{"NOPE", 1, 5}}, -132},
        {"deleted goods", billHead(12, "01-05", "C1"), {{"GX", 1, 5}}, -132},
        {"unknown partner", gone, {{"G1", 1, 5}}, -133},
        {"zero quantity", billHead(12, "01-05", "C1"), {{"G1", 0, 5}}, -1001},
        {"negative quantity", billHead(12, "01-05", "C1"), {{"G1", -2, 5}}, -1001},
        {"windowless type", windowless, {{"G1", 1, 5}}, -1001},
        {"quoted text, too much", quoted, {{"G1", 11, 5}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.post(c.h, c.lines), c.code);
        EXPECT_EQ(b.fingerprint(), before);
    }
    // A bill already posted is not posted a second time.
    const long long done = b.count("select min(BilId) from d_Bilndx where Draft = 2");
    b.s().begin();
    EXPECT_EQ(b.s().callProcedure("D_createbill;1", {{"@nBilID", Variant(done)}}).returnValue, -1001);
    b.s().rollback();
    EXPECT_EQ(b.fingerprint(), before);
    // Text with quotes and the placeholder is stored as typed.
    long long id = 0;
    ASSERT_EQ(b.post(quoted, {{"G1", 1, 5}}, &id), 0);
    EXPECT_EQ(b.s().scalar("select MEMO from d_Bilndx where BilId = ?", {Variant(id)}).toString(), "O'Brien #bilid#");
    // Books not started, a closed period, a date before the current one.
    b.s().exec("update d_MonthProc set Closed = 1 where period = 1");
    b.s().exec("update d_SystemData set SValue = '2' where SName = 'Period'");
    EXPECT_EQ(b.post(billHead(12, "01-20", "C1"), {{"G1", 1, 5}}), -12);
    b.s().exec("update d_MonthProc set Closed = 0 where period = 1");
    EXPECT_EQ(b.post(billHead(12, "01-20", "C1"), {{"G1", 1, 5}}), -202);
    b.s().exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    EXPECT_EQ(b.post(billHead(12, "02-03", "C1"), {{"G1", 1, 5}}), -11);
}

TEST(Posting, ABillIsReversedOnlyAfterTheReturnsMadeFromIt)
{
    // 10 bought at 10, sold at 20, 3 of them returned from the sale.
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    const auto [sale, line, ret] = saleAndReturn(b, 10, 3);
    // Reversing the sale first would take the 3 back a second time: 13 in
    // stock of the 10 ever bought, and 60 owed to the customer.
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.reverse(sale, "01-05"), -1004);
    EXPECT_EQ(b.fingerprint(), before);
    b.s().begin();
    const auto refused = b.s().callProcedure("D_CreateRedBil;1", {{"@date", Variant(b.date("01-05"))}, {"@nBilID", Variant(sale)},
                                                                  {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}});
    b.s().rollback();
    EXPECT_EQ(refused.param("@Msg").toString(), "单据已有退货，请先红冲其退货单！");
    // After the return is reversed the sale is, and the books are as
    // before the sale.
    ASSERT_EQ(b.reverse(ret, "01-05"), 0);
    ASSERT_EQ(b.reverse(sale, "01-05"), 0);
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 100, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, ACopyOfABillMadeFromAnotherExecutesNothingOfIt)
{
    // A sales order of 10; a sale of 6 from it, and 2 returned from the sale.
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 20, 10}}), 0);
    b.s().exec("insert into d_Order (BilType, Date, Number, Uid) values (11, ?, 'XD-1', 'C1')", {Variant(b.date("01-02"))});
    const long long order = b.s().lastIdentity();
    b.s().exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num) values (?, 11, 'G1', 10)", {Variant(order)});
    const long long orderLine = b.s().lastIdentity();
    const auto [sale, saleLine, ret] = saleAndReturn(b, 6, 2, orderLine);
    // Each copied to a draft and posted: the copies are bills of their own.
    for (long long source : {sale, ret}) {
        ASSERT_EQ(b.s().callProcedure("d_jxc_CopyToDraft;1", {{"@SourceBilId", Variant(source)}, {"@SourceBilType", Variant(0)},
                                                               {"@Biltype", Variant(0)}, {"@szEid", Variant("00000")}})
                      .returnValue,
                  0);
        const long long copy = b.count("select max(BilId) from d_Bilndx");
        b.s().exec("update d_Bilndx set Number = 'COPY' where BilId = ?", {Variant(copy)});
        b.s().begin();
        ASSERT_EQ(b.s().callProcedure("D_createbill;1", {{"@nBilID", Variant(copy)}}).returnValue, 0);
        b.s().commit();
    }
    EXPECT_NEAR(b.real("select toNum from d_OrderDetail where Rec = ?", {Variant(orderLine)}), 6, 1e-9);
    EXPECT_EQ(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 2, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, AReturnTakesNoMoreThanIsLeftOfTheLinesItIsMadeFrom)
{
    // 20 bought at 10 from S1, 10 sold at 20 to C1. Returns are made from the
    // sale's line over the weeks, some drafted while more was left than when
    // they are posted; and returns to S1 from the purchase line.
    Books b;
    long long purchase = 0;
    BillHead buy = billHead(2, "01-02", "S1");
    buy.amount = 200;
    ASSERT_EQ(b.post(buy, {{"G1", 20, 10}}, &purchase), 0);
    const long long buyLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(purchase)});
    BillHead sale = billHead(12, "01-03", "C1");
    sale.amount = 200;
    long long saleId = 0;
    ASSERT_EQ(b.post(sale, {{"G1", 10, 20}}, &saleId), 0);
    const long long saleLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(saleId)});
    auto fromLine = [&](int type, const std::string& mmdd, const std::string& uid, long long source,
                        std::vector<double> nums, double price, long long* id) {
        BillHead h = billHead(type, mmdd, uid);
        h.sourceType = type == 13 ? 12 : 2;
        std::vector<BillLine> lines;
        for (double n : nums) {
            BillLine l{"G1", n, price};
            l.source = source;
            lines.push_back(l);
            h.amount += n * price;
        }
        return b.post(h, lines, id);
    };
    long long firstReturn = 0;
    ASSERT_EQ(fromLine(13, "01-05", "C1", saleLine, {6}, 20, &firstReturn), 0);
    // What is left of the sale's line is 4: a return of 6 drafted when 10
    // were left, two lines of 3 from the one line, or 5 are refused and
    // write nothing.
    const std::string before = b.fingerprint();
    struct Refused {
        const char* name;
        std::vector<double> nums;
    };
    for (const Refused& r : {Refused{"6 of 4 left", {6}}, Refused{"3 and 3 of 4 left", {3, 3}}, Refused{"5 of 4 left", {5}}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fromLine(13, "01-08", "C1", saleLine, r.nums, 20, nullptr), -1215);
        EXPECT_EQ(b.fingerprint(), before);
    }
    b.s().begin();
    const long long staged = [&] {
        b.s().exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, SourceBilType, Draft, Amount)"
                   " values (13, ?, 'TH', 'C1', 'W1', 1, 12, 3, 100)",
                   {Variant(b.date("01-08"))});
        const long long id = b.s().lastIdentity();
        b.s().exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Sid, Gid, Num, Price, Amount, Discount,"
                   " DiscountPrice, DiscountAmount, TaxAmount, Kind, SourceBilCode)"
                   " values (?, 13, ?, 1, '0000100001', 'C1', 'W1', 'G1', 5, 20, 100, 1, 20, 100, 100, 1, ?)",
                   {Variant(id), Variant(b.date("01-08")), Variant(saleLine)});
        return id;
    }();
    const auto refused = b.s().callProcedure("D_createbill;1", {{"@nBilID", Variant(staged)}});
    b.s().rollback();
    EXPECT_EQ(refused.returnValue, -1215);
    EXPECT_EQ(refused.param("@szMsg").toString(), "第1行退货数量5大于原单可退数量4，不能过账！");
    // The 4 left are returned; then nothing is left.
    ASSERT_EQ(fromLine(13, "01-09", "C1", saleLine, {1, 3}, 20, nullptr), 0);
    EXPECT_EQ(fromLine(13, "01-10", "C1", saleLine, {1}, 20, nullptr), -1215);
    // A reversed return gives back what it took: its 6 may be returned again.
    ASSERT_EQ(b.reverse(firstReturn, "01-12"), 0);
    EXPECT_EQ(fromLine(13, "01-13", "C1", saleLine, {7}, 20, nullptr), -1215);
    ASSERT_EQ(fromLine(13, "01-13", "C1", saleLine, {6}, 20, nullptr), 0);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 10, 1e-9);
    // Everything sold came back: 20 in stock at 10, C1 owes nothing.
    EXPECT_NEAR(stockNum(b, "G1"), 20, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 200, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
    // The purchase's line the same way: 15 of 20 back to S1, then 6 refused.
    ASSERT_EQ(fromLine(3, "01-14", "S1", buyLine, {15}, 10, nullptr), 0);
    const std::string bought = b.fingerprint();
    EXPECT_EQ(fromLine(3, "01-14", "S1", buyLine, {6}, 10, nullptr), -1215);
    EXPECT_EQ(b.fingerprint(), bought);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(buyLine)}), 15, 1e-9);
    EXPECT_NEAR(stockNum(b, "G1"), 5, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 50, 1e-9);
    // A reversed sale has nothing left to return: a return drafted from it
    // before its reversal is refused.
    BillHead late = billHead(12, "01-15", "C1");
    late.amount = 60;
    long long lateSale = 0;
    ASSERT_EQ(b.post(late, {{"G1", 3, 20}}, &lateSale), 0);
    const long long lateLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(lateSale)});
    ASSERT_EQ(b.reverse(lateSale, "01-16"), 0);
    const std::string reversed = b.fingerprint();
    EXPECT_EQ(fromLine(13, "01-17", "C1", lateLine, {1}, 20, nullptr), -1215);
    EXPECT_EQ(b.fingerprint(), reversed);
    EXPECT_NEAR(stockNum(b, "G1"), 5, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// 20 bought at 10 from S1 and 10 sold at 20 to C1 (each bill 200), on the
// days given; the ids of the purchase's and the sale's lines.
void boughtAndSold(Books& b, const char* buyDay, const char* saleDay, long long& buyLine, long long& saleLine)
{
    long long purchase = 0, sale = 0;
    BillHead buy = billHead(2, buyDay, "S1");
    buy.amount = 200;
    ASSERT_EQ(b.post(buy, {{"G1", 20, 10}}, &purchase), 0);
    BillHead sell = billHead(12, saleDay, "C1");
    sell.amount = 200;
    ASSERT_EQ(b.post(sell, {{"G1", 10, 20}}, &sale), 0);
    buyLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(purchase)});
    saleLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(sale)});
}

TEST(Posting, AReturnIsMadeOnlyFromItsOwnPartnersBill)
{
    // 20 bought at 10 from S1, 10 sold at 20 to C1. A return made from those
    // lines whose partner was then changed to C2 (or S2) would credit C2 with
    // 40 for goods he never bought and leave C1's line standing 2 returned:
    // it is refused and writes nothing. The same return for C1 and S1 posts.
    Books b;
    long long buyLine = 0, saleLine = 0;
    ASSERT_NO_FATAL_FAILURE(boughtAndSold(b, "01-02", "01-03", buyLine, saleLine));
    struct Case {
        int type;
        const char* uid;
        long long line;
        double price;
        int rc;
    };
    for (const Case& c : {Case{13, "C2", saleLine, 20, -1216}, Case{3, "S2", buyLine, 10, -1216},
                          Case{13, "C1", saleLine, 20, 0}, Case{3, "S1", buyLine, 10, 0}}) {
        SCOPED_TRACE(std::string(c.uid) + " " + std::to_string(c.type));
        const std::string before = b.fingerprint();
        BillHead h = billHead(c.type, "01-05", c.uid);
        h.sourceType = c.type == 13 ? 12 : 2;
        h.amount = 2 * c.price;
        BillLine l{"G1", 2, c.price};
        l.source = c.line;
        EXPECT_EQ(b.post(h, {l}, nullptr), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(b.fingerprint(), before);
        }
    }
    // Only the own partners' returns count: 2 back of each line, C1 owes
    // 200 - 40, S1 is owed 200 - 20, C2 and S2 nothing; 20 - 10 + 2 - 2 = 10
    // in stock.
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 2, 1e-9);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(buyLine)}), 2, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 160, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 180, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C2'"), 0, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S2'"), 0, 1e-9);
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A purchase order of 10 G1 from S1 and a sales order of 10 G1 to C1, of
// 01-02: the ids of their lines by order type (1, 11).
std::map<int, long long> ordersOfTenG1(Books& b)
{
    std::map<int, long long> orderLine;
    for (int type : {1, 11}) {
        b.s().exec("insert into d_Order (BilType, Date, Number, Uid) values (?, ?, 'DD', ?)",
                   {Variant(type), Variant(b.date("01-02")), Variant(type == 1 ? "S1" : "C1")});
        const long long order = b.s().lastIdentity();
        b.s().exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num) values (?, ?, 'G1', 10)", {Variant(order), Variant(type)});
        orderLine[type] = b.s().lastIdentity();
    }
    return orderLine;
}

TEST(Posting, ABillIsMadeOnlyFromItsOwnPartnersOrder)
{
    // A purchase order of 10 G1 from S1 and a sales order of 10 G1 to C1.
    // A purchase from S2 or a sale to C2 made from those lines (the partner
    // changed after the order was taken over) would mark S1's or C1's order
    // received or delivered for goods they never had: it is refused and
    // writes nothing. The same bills for S1 and C1 post and execute them.
    Books b;
    BillHead bought = billHead(2, "01-02", "S1");
    bought.amount = 200;
    ASSERT_EQ(b.post(bought, {{"G1", 20, 10}}), 0);
    std::map<int, long long> orderLine = ordersOfTenG1(b);
    struct Case {
        int type;
        const char* uid;
        double price;
        int rc;
    };
    for (const Case& c : {Case{12, "C2", 20, -1216}, Case{2, "S2", 10, -1216}, Case{12, "C1", 20, 0}, Case{2, "S1", 10, 0}}) {
        SCOPED_TRACE(std::string(c.uid) + " " + std::to_string(c.type));
        const std::string before = b.fingerprint();
        BillHead h = billHead(c.type, "01-05", c.uid);
        h.sourceType = c.type - 1;
        h.amount = 3 * c.price;
        BillLine l{"G1", 3, c.price};
        l.source = orderLine[c.type - 1];
        EXPECT_EQ(b.post(h, {l}, nullptr), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(b.fingerprint(), before);
        }
    }
    // Only the own partners' bills count: 3 of each order executed; C1 owes
    // 60, S1 is owed 200 + 30, C2 and S2 nothing; 20 + 3 - 3 = 20 in stock.
    for (int type : {1, 11})
        EXPECT_NEAR(b.real("select toNum from d_OrderDetail where Rec = ?", {Variant(orderLine[type])}), 3, 1e-9) << type;
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 60, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 230, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C2'"), 0, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S2'"), 0, 1e-9);
    EXPECT_NEAR(stockNum(b, "G1"), 20, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, AReturnIsDatedNoEarlierThanItsBill)
{
    // 20 bought at 10 from S1 on 01-05, 10 sold at 20 to C1 on 01-10. A
    // return of 2 dated the day before its bill would take the goods back
    // before they came or went, the bill replayed after it: it is refused
    // and writes nothing. On the bill's own day or later it posts.
    Books b;
    long long buyLine = 0, saleLine = 0;
    ASSERT_NO_FATAL_FAILURE(boughtAndSold(b, "01-05", "01-10", buyLine, saleLine));
    struct Case {
        const char* what;
        int type;
        const char* date;
        int rc;
    };
    for (const Case& c : {Case{"sales return the day before the sale", 13, "01-09", -1217},
                          Case{"purchase return the day before the purchase", 3, "01-04", -1217},
                          Case{"sales return on the sale's day", 13, "01-10", 0},
                          Case{"purchase return on the purchase's day", 3, "01-05", 0},
                          Case{"sales return after the sale", 13, "01-11", 0},
                          Case{"purchase return after the purchase", 3, "01-12", 0}}) {
        SCOPED_TRACE(c.what);
        const bool sales = c.type == 13;
        const std::string before = b.fingerprint();
        BillHead h = billHead(c.type, c.date, sales ? "C1" : "S1");
        h.sourceType = sales ? 12 : 2;
        h.amount = sales ? 40 : 20;
        BillLine l{"G1", 2, sales ? 20.0 : 10.0};
        l.source = sales ? saleLine : buyLine;
        EXPECT_EQ(b.post(h, {l}, nullptr), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(b.fingerprint(), before);
        }
    }
    // Two returns of 2 posted from each line: 4 back of each. In stock
    // 20 - 10 + 4 - 4 = 10 at 10 (the sale's goods come back at their cost
    // of 10); C1 owes 200 - 4 x 20 = 120, S1 is owed 200 - 4 x 10 = 160.
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 4, 1e-9);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(buyLine)}), 4, 1e-9);
    EXPECT_EQ(b.count("select count(*) from d_Bilndx where BilType in (3, 13) and Draft = 2"), 4);
    EXPECT_NEAR(stockNum(b, "G1"), 10, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 100, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 120, 1e-9);
    EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 160, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, ALineWhoseGoodsWereChangedIsMadeFromNoLine)
{
    // 10 of G1 bought at 10 and 10 of G5 at 30; a sales order of 10 G1.
    // A sale and a return are made by 选单 and the goods of a line changed
    // to G5 afterwards: the line still names the G1 line it came from.
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}, {"G5", 10, 30}}), 0);
    b.s().exec("insert into d_Order (BilType, Date, Number, Uid) values (11, ?, 'XD-1', 'C1')", {Variant(b.date("01-02"))});
    const long long order = b.s().lastIdentity();
    b.s().exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num) values (?, 11, 'G1', 10)", {Variant(order)});
    const long long orderLine = b.s().lastIdentity();
    BillHead fromOrder = billHead(12, "01-03", "C1");
    fromOrder.sourceType = 11;
    fromOrder.amount = 150;
    BillLine other{"G5", 3, 50};
    other.source = orderLine;
    ASSERT_EQ(b.post(fromOrder, {other}), 0);
    // No G1 was delivered: the order line is as it was, the order open.
    EXPECT_NEAR(b.real("select toNum from d_OrderDetail where Rec = ?", {Variant(orderLine)}), 0, 1e-9);
    EXPECT_EQ(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    // 4 G1 sold at 20; a return of 1 G5 named after that line comes back at
    // G5's own cost (7 left at 30 after the sale of 3), not at G1's 10, and
    // returns nothing of the G1 line.
    BillHead sale = billHead(12, "01-04", "C1");
    sale.amount = 80;
    long long saleId = 0;
    ASSERT_EQ(b.post(sale, {{"G1", 4, 20}}, &saleId), 0);
    const long long saleLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(saleId)});
    BillHead back = billHead(13, "01-05", "C1");
    back.sourceType = 12;
    back.amount = 50;
    BillLine g5{"G5", 1, 50};
    g5.source = saleLine;
    long long ret = 0;
    ASSERT_EQ(b.post(back, {g5}, &ret), 0);
    EXPECT_NEAR(lineCost(b, ret), 30, 1e-9);
    EXPECT_NEAR(stockNum(b, "G5"), 8, 1e-9);
    EXPECT_NEAR(stockValue(b, "G5"), 240, 1e-9);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 0, 1e-9);
    // Its reversal takes nothing back from the G1 line either.
    ASSERT_EQ(b.reverse(ret, "01-06"), 0);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(saleLine)}), 0, 1e-9);
    EXPECT_NEAR(stockValue(b, "G5"), 210, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 230, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, AnOrderDeliveredOverTheWeeksReversedAndEndedByHand)
{
    // A sales order to C1 of 10 G1 at 20 and 4 G5 at 50 (13% tax); 20 G1 and
    // 10 G5 bought at 10 and 30. Week 1 delivers 6 G1 and the 4 G5, week 2
    // the 4 G1 left; week 3 reverses week 2's sale, week 4 ends the order.
    Books b;
    BillHead buy = billHead(2, "01-02", "S1");
    buy.amount = 500;
    ASSERT_EQ(b.post(buy, {{"G1", 20, 10}, {"G5", 10, 30}}), 0);
    b.s().exec("insert into d_Order (BilType, Date, Number, Uid) values (11, ?, 'XD-9', 'C1')", {Variant(b.date("01-02"))});
    const long long order = b.s().lastIdentity();
    std::map<std::string, long long> orderLine;
    for (const auto& [gid, num, price] : {std::tuple{"G1", 10.0, 20.0}, std::tuple{"G5", 4.0, 50.0}}) {
        b.s().exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num, price, Amount, discount, DiscountPrice, discountAmount,"
                   " tax, TaxPrice, TaxAmount) values (?, 11, ?, ?, ?, ?, 1, ?, ?, 13, ?, ?)",
                   {Variant(order), Variant(gid), Variant(num), Variant(price), Variant(num * price), Variant(price),
                    Variant(num * price), Variant(price * 1.13), Variant(num * price * 1.13)});
        orderLine[gid] = b.s().lastIdentity();
    }
    auto deliver = [&](const std::string& mmdd, const std::vector<std::pair<std::string, double>>& lines, long long* id) {
        BillHead h = billHead(12, mmdd, "C1");
        h.sourceType = 11;
        std::vector<BillLine> out;
        for (const auto& [gid, num] : lines) {
            BillLine l{gid, num, gid == "G1" ? 20.0 : 50.0};
            l.source = orderLine[gid];
            h.amount += l.num * l.price;
            out.push_back(l);
        }
        return b.post(h, out, id);
    };
    // Per order line: ordered, delivered and left in quantity, amount and
    // amount with tax, from the order detail book.
    struct Book {
        double num, amount, tax, done, doneAmount, doneTax, left, leftAmount, leftTax;
    };
    auto book = [&] {
        const ProcResult r = b.s().callProcedure(
            "D_Jxc_OrderDetailBook;1", {{"@cMode", Variant("G")}, {"@ButOrSale", Variant(1)}, {"@UId", Variant("")},
                                        {"@GID", Variant("")}, {"@EId", Variant("")}, {"@DID", Variant("")},
                                        {"@SID", Variant("")}, {"@szBeginDate", Variant(b.date("01-01"))},
                                        {"@szEndDate", Variant(b.date("01-31"))}});
        std::vector<Book> rows;
        for (const auto& row : r.resultSet.rows) {
            Book x{};
            double* f = &x.num;
            for (int i = 0; i < 9; ++i)
                f[i] = row[static_cast<std::size_t>(10 + i)].toDouble();
            rows.push_back(x);
        }
        return rows;
    };
    auto expectBook = [&](double g1Done, bool open) {
        const std::vector<Book> rows = book();
        ASSERT_EQ(rows.size(), 2u);
        const double done[] = {g1Done, 4};
        const double price[] = {20, 50};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "G1" : "G5");
            const Book& x = rows[static_cast<std::size_t>(i)];
            const double left = open ? x.num - done[i] : 0;
            EXPECT_NEAR(x.done, done[i], 1e-9);
            EXPECT_NEAR(x.doneAmount, done[i] * price[i], 0.005);
            EXPECT_NEAR(x.doneTax, std::round(done[i] * price[i] * 113) / 100, 0.005);
            EXPECT_NEAR(x.left, left, 1e-9);
            EXPECT_NEAR(x.leftAmount, left * price[i], 0.005);
            EXPECT_NEAR(x.leftTax, left * price[i] * 1.13, 0.005);
            if (open) {
                EXPECT_NEAR(x.done + x.left, x.num, 1e-9);
                EXPECT_NEAR(x.doneAmount + x.leftAmount, x.amount, 0.005);
                EXPECT_NEAR(x.doneTax + x.leftTax, x.tax, 0.005);
            }
        }
    };
    ASSERT_EQ(deliver("01-05", {{"G1", 6}, {"G5", 4}}, nullptr), 0);
    expectBook(6, true);
    EXPECT_EQ(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    long long second = 0;
    ASSERT_EQ(deliver("01-12", {{"G1", 4}}, &second), 0);
    expectBook(10, true);
    EXPECT_NE(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    // The reversal gives the 4 back to the order, which is open again.
    ASSERT_EQ(b.reverse(second, "01-19"), 0);
    expectBook(6, true);
    EXPECT_EQ(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    // Ended by hand: nothing is left to deliver and the picker no longer
    // offers it; what was delivered stays.
    auto offered = [&] {
        const ProcResult picker = b.s().callProcedure(
            "d_SelectBil;1", {{"@Biltype", Variant(11)}, {"@cMode", Variant("T")}, {"@BilID", Variant(0)},
                              {"@cKind", Variant("S")}, {"@DispAll", Variant(0)}});
        for (const auto& row : picker.resultSet.rows)
            if (row[2].toInt64() == order)
                return true;
        return false;
    };
    EXPECT_TRUE(offered());
    ASSERT_EQ(b.s().callProcedure("d_Jxc_OrderDo;1", {{"@BilId", Variant(order)}, {"@ckind", Variant("O")}}).returnValue, 0);
    expectBook(6, false);
    EXPECT_FALSE(offered());
    // The stock and C1's balance are those of the first week's sale alone.
    EXPECT_NEAR(stockNum(b, "G1"), 14, 1e-9);
    EXPECT_NEAR(stockValue(b, "G1"), 140, 1e-9);
    EXPECT_NEAR(stockNum(b, "G5"), 6, 1e-9);
    EXPECT_NEAR(stockValue(b, "G5"), 180, 1e-9);
    EXPECT_NEAR(b.real("select YSamount from d_Utype where Id = 'C1'"), 320, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, SourcesAndLatestPrices)
{
    Books b;
    b.s().exec("insert into d_Order (BilType, Date, Number, Uid) values (1, ?, 'CG-1', 'S1')", {Variant(b.date("01-01"))});
    const long long order = b.s().lastIdentity();
    b.s().exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num) values (?, 1, 'G1', 10)", {Variant(order)});
    const long long orderLine = b.s().lastIdentity();
    BillHead fromOrder = billHead(2, "01-05", "S1");
    fromOrder.sourceType = 1;
    BillLine part{"G1", 6, 11};
    part.source = orderLine;
    long long first = 0;
    ASSERT_EQ(b.post(fromOrder, {part}, &first), 0);
    EXPECT_NEAR(b.real("select toNum from d_OrderDetail where Rec = ?", {Variant(orderLine)}), 6, 1e-9);
    EXPECT_EQ(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);   // BIT reads as a Boolean
    part.num = 4;
    ASSERT_EQ(b.post(fromOrder, {part}), 0);
    EXPECT_NE(b.count("select orderover from d_Order where BilId = ?", {Variant(order)}), 0);
    // The latest-dated purchase sets the last prices; an earlier-dated one
    // posted later does not.
    EXPECT_NEAR(b.real("select recBuyPrice from d_Goods where Id = 'G1'"), 11, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G1", 1, 9}}), 0);
    EXPECT_NEAR(b.real("select recBuyPrice from d_Goods where Id = 'G1'"), 11, 1e-9);
    EXPECT_NEAR(b.real("select Price from d_Price where Gid = 'G1' and Uid = 'S1'"), 11, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "01-06", "S1"), {{"G1", 1, 12}}), 0);
    EXPECT_NEAR(b.real("select recBuyPrice from d_Goods where Id = 'G1'"), 12, 1e-9);
    EXPECT_NEAR(b.real("select Price from d_Price where Gid = 'G1' and Uid = 'S1'"), 12, 1e-9);
    // A return names the purchase line it returns: its ToNum grows, and a
    // reversal of the return takes it back.
    const long long line = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(first)});
    BillLine back{"G1", 2, 11};
    back.source = line;
    long long ret = 0;
    ASSERT_EQ(b.post(billHead(3, "01-07", "S1"), {back}, &ret), 0);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(line)}), 2, 1e-9);
    ASSERT_EQ(b.reverse(ret, "01-08"), 0);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(line)}), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, ABillExecutesOnlyTheOrderOrBillLinesItsTypeIsMadeFrom)
{
    // 20 G1 bought at 10; a purchase order and a sales order of 10 G1 each.
    Books b;
    long long purchase = 0;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 20, 10}}, &purchase), 0);
    const long long purchaseLine = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(purchase)});
    std::map<int, long long> orderLine = ordersOfTenG1(b);
    const auto executed = [&b](long long rec) { return b.real("select toNum from d_OrderDetail where Rec = ?", {Variant(rec)}); };
    // Bills naming a line of what their type is not made from.
    struct Case {
        const char* what;
        int type, sourceType;
        const char* uid;
        long long source;
    } cases[] = {
        {"a purchase naming the sales order", 2, 11, "S1", orderLine[11]},
        {"a sale naming the purchase order", 12, 11, "C1", orderLine[1]},
        {"a sales return naming the purchase", 13, 12, "C1", purchaseLine},
        {"a gain naming the sales order", 27, 11, "", orderLine[11]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BillHead h = billHead(c.type, "01-05", c.uid);
        h.sourceType = c.sourceType;
        BillLine l{"G1", 3, c.type == 2 || c.type == 27 ? 10.0 : 20.0};
        l.source = c.source;
        h.amount = c.type == 27 ? 0 : l.num * l.price;
        ASSERT_EQ(b.post(h, {l}), 0);
    }
    EXPECT_NEAR(executed(orderLine[1]), 0, 1e-9);
    EXPECT_NEAR(executed(orderLine[11]), 0, 1e-9);
    EXPECT_NEAR(b.real("select ToNum from d_BilDetail where Rec = ?", {Variant(purchaseLine)}), 0, 1e-9);
    // The sale made from the sales order delivers against it.
    BillHead sale = billHead(12, "01-06", "C1");
    sale.sourceType = 11;
    sale.amount = 80;
    BillLine l{"G1", 4, 20};
    l.source = orderLine[11];
    ASSERT_EQ(b.post(sale, {l}), 0);
    EXPECT_NEAR(executed(orderLine[11]), 4, 1e-9);
    EXPECT_NEAR(executed(orderLine[1]), 0, 1e-9);
    // Reversed, it gives them back. Each order line's executed quantity is
    // the sum of the lines of its side's bills made from it, the red ones
    // included.
    const long long saleId = b.count("select max(BilId) from d_Bilndx where BilType = 12 and Red = 'F'");
    ASSERT_EQ(b.reverse(saleId, "01-07"), 0);
    EXPECT_NEAR(executed(orderLine[11]), 0, 1e-9);
    for (int type : {1, 11})
        EXPECT_NEAR(executed(orderLine[type]),
                    b.real("select coalesce(sum(l.Num), 0) from d_BilDetail l join d_Bilndx h on h.BilId = l.Bilid"
                           " where l.SourceBilCode = ? and h.SourceBilType = ? and h.BilType = ?",
                           {Variant(orderLine[type]), Variant(type), Variant(type + 1)}),
                    1e-9)
            << type;
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, ThePartnersLastPriceKeepsTheDiscountOfTheLine)
{
    // The price is stored at the price digits while the amounts follow the
    // unrounded price worked back from a tax-included one: 100 at 0.10
    // with 13 % tax is 8.85 before tax at a price shown as 0.09. The
    // partner's last discount is the one dealt at, not 8.85 / 9.00.
    struct Case {
        const char* what;
        int type;
        const char* uid;
        BillLine line;
        double price, discount;
    };
    BillLine taxIncluded{"G1", 100, 0.09, 8.85};
    BillLine discounted{"G1", 10, 5, 50};
    discounted.discount = 0.9;
    BillLine roundedAndDiscounted{"G1", 1000, 0.86, 858.41};
    roundedAndDiscounted.discount = 0.95;
    const std::vector<Case> cases = {
        {"a purchase at a tax-included price", 2, "S1", taxIncluded, 0.09, 1},
        {"a sale at a tax-included price", 12, "C1", taxIncluded, 0.09, 1},
        {"a purchase with a discount", 2, "S1", discounted, 5, 0.9},
        {"a sale with a discount", 12, "C1", discounted, 5, 0.9},
        {"a rounded price with a discount", 2, "S1", roundedAndDiscounted, 0.86, 0.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        if (c.type == 12) {
            ASSERT_EQ(b.post(billHead(2, "01-02", "S2"), {{"G1", 2000, 0.5}}), 0);
        }
        ASSERT_EQ(b.post(billHead(c.type, "01-03", c.uid), {c.line}), 0);
        EXPECT_NEAR(b.real("select Price from d_Price where Gid = 'G1' and Uid = ?", {Variant(c.uid)}), c.price, 1e-9);
        EXPECT_NEAR(b.real("select disCount from d_Price where Gid = 'G1' and Uid = ?", {Variant(c.uid)}), c.discount, 1e-9);
        EXPECT_NEAR(b.real(std::string("select ") + (c.type == 2 ? "recBuyPrice" : "recSalePrice") +
                           " from d_Goods where Id = 'G1'"),
                    c.price, 1e-9);
        EXPECT_EQ(b.invariants(), "");
    }
}

TEST(Posting, AReversedBillGivesBackTheLastPricesItSet)
{
    // A purchase and a sale entered at a wrong price and reversed: the last
    // prices are again those of the bills that stand. A reversal of an
    // earlier bill leaves the prices of a later one alone.
    Books b;
    auto price = [&b](const char* sql) { return b.real(sql); };
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}}), 0);
    long long wrongBuy = 0, wrongSale = 0;
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G1", 10, 15}}, &wrongBuy), 0);
    ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{"G1", 2, 20}}), 0);
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G1", 1, 200}}, &wrongSale), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 15, 1e-9);
    ASSERT_EQ(b.reverse(wrongBuy, "01-05"), 0);
    ASSERT_EQ(b.reverse(wrongSale, "01-05"), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 10, 1e-9);
    EXPECT_NEAR(price("select Price from d_Price where Gid = 'G1' and Uid = 'S1'"), 10, 1e-9);
    EXPECT_NEAR(price("select recSalePrice from d_Goods where Id = 'G1'"), 20, 1e-9);
    EXPECT_NEAR(price("select Price from d_Price where Gid = 'G1' and Uid = 'C1'"), 20, 1e-9);
    // A bill dated before the reversed one is now the latest that stands.
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 1, 11}}), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 11, 1e-9);

    long long first = 0;
    ASSERT_EQ(b.post(billHead(2, "01-06", "S2"), {{"G1", 5, 8}}, &first), 0);
    ASSERT_EQ(b.post(billHead(2, "01-07", "S2"), {{"G1", 5, 12}}), 0);
    ASSERT_EQ(b.reverse(first, "01-07"), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 12, 1e-9);
    EXPECT_NEAR(price("select Price from d_Price where Gid = 'G1' and Uid = 'S2'"), 12, 1e-9);

    // Of a day's bills the one posted last set the price, though drafted
    // first (its number is the older): a reversal gives its price back.
    const long long drafted = b.draft(billHead(2, "01-08", "S2"), {{"G1", 1, 12}});
    ASSERT_EQ(b.post(billHead(2, "01-08", "S2"), {{"G1", 1, 15}}), 0);
    ASSERT_EQ(b.postDraft(drafted), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 12, 1e-9);
    long long last = 0;
    ASSERT_EQ(b.post(billHead(2, "01-08", "S2"), {{"G1", 1, 20}}, &last), 0);
    ASSERT_EQ(b.reverse(last, "01-08"), 0);
    EXPECT_NEAR(price("select recBuyPrice from d_Goods where Id = 'G1'"), 12, 1e-9);
    EXPECT_NEAR(price("select Price from d_Price where Gid = 'G1' and Uid = 'S2'"), 12, 1e-9);
    // The goods distribution's latest purchase price says the same.
    const karst::sql::ResultSet fb =
        b.s()
            .callProcedure("d_Jxc_GoodsFB;1", {{"@cKind", Variant("W")}, {"@szGid", Variant("G1")}, {"@period", Variant(1)},
                                              {"@StartDate", Variant(b.date("01-01"))}, {"@EndDate", Variant(b.date("01-08"))}})
            .resultSet;
    ASSERT_FALSE(fb.rows.empty());
    EXPECT_EQ(fb.rows.back()[0].toString(), "P");
    EXPECT_NEAR(fb.rows.back()[1].toDouble(), 12, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A customer's only sale of a goods, entered at a wrong price and reversed,
// leaves no price of his that stands; the sale entered again in its place,
// dated the day before, is his last price, as it is the goods' last sale
// price. The reversed sale's date kept the partner's price at the wrong 200
// though no line of his at that price stood.
TEST(Posting, ABillDatedBeforeAReversedOneSetsThePartnersLastPrice)
{
    for (const int type : {2, 12}) {
        SCOPED_TRACE(type);
        Books b;
        const char* uid = type == 2 ? "S1" : "C1";
        const char* goodsPrice = type == 2 ? "select recBuyPrice from d_Goods where Id = 'G1'"
                                           : "select recSalePrice from d_Goods where Id = 'G1'";
        ASSERT_EQ(b.post(billHead(2, "01-02", "S2"), {{"G1", 10, 10}}), 0);
        long long wrong = 0;
        ASSERT_EQ(b.post(billHead(type, "01-05", uid), {{"G1", 1, 200}}, &wrong), 0);
        ASSERT_EQ(b.reverse(wrong, "01-05"), 0);
        ASSERT_EQ(b.post(billHead(type, "01-04", uid), {{"G1", 1, 20}}), 0);
        EXPECT_NEAR(b.real(goodsPrice), 20, 1e-9);
        EXPECT_NEAR(b.real("select Price from d_Price where Gid = 'G1' and Uid = ?", {Variant(uid)}), 20, 1e-9);
        // One dated before a line that stands leaves the later price.
        ASSERT_EQ(b.post(billHead(type, "01-03", uid), {{"G1", 1, 30}}), 0);
        EXPECT_NEAR(b.real("select Price from d_Price where Gid = 'G1' and Uid = ?", {Variant(uid)}), 20, 1e-9);
    }
}

TEST(Posting, ZeroCostAndOppositeSignsAreRefused)
{
    Books b;
    // Goods received for nothing have no cost to issue at.
    ASSERT_EQ(b.post(billHead(27, "01-02"), {{"G1", 5, 0, 0.001}}), 0);
    b.s().exec("update d_stockGoods set Amount = 0 where Gid = 'G1'");
    b.s().exec("update d_StockMove set Amount = 0 where Gid = 'G1'");
    const std::string before = b.fingerprint();
    std::string named;
    EXPECT_EQ(b.post(billHead(12, "01-03", "C1"), {{"G1", 1, 9}}, nullptr, &named), -74);
    EXPECT_EQ(named, "G1");
    EXPECT_EQ(b.post(billHead(25, "01-03"), {{"G1", 1, 0}}), -73);
    BillLine gift{"G1", 1, 0};
    gift.largess = 1;
    EXPECT_EQ(b.post(billHead(12, "01-03", "C1"), {gift}), -73);
    EXPECT_EQ(b.fingerprint(), before);
    // A value set below zero leaves quantity and value of opposite signs:
    // nothing may leave until it is repriced.
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G5", 4, 10}}), 0);
    ASSERT_EQ(b.post(billHead(29, "01-04"), {{"G5", 4, 0, -8}}), 0);
    EXPECT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G5", 1, 9}}), -110);
    ASSERT_EQ(b.post(billHead(29, "01-05"), {{"G5", 4, 5}}), 0);
    EXPECT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G5", 1, 9}}), 0);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Posting, PartnerBalancesAreStoredAtTheAmountDigits)
{
    // 0.1 + 0.2 is no binary fraction: summed as it comes, the balance
    // would be stored as 0.30000000000000004.
    Books b;
    b.s().exec("update d_Utype set YFamount = 0.1 where Id = 'S1'");
    BillHead buy = billHead(2, "01-02", "S1");
    buy.amount = 0.2;
    long long id = 0;
    ASSERT_EQ(b.post(buy, {{"G1", 1, 0.2}}, &id), 0);
    EXPECT_EQ(b.real("select YFamount from d_Utype where Id = 'S1'"), 0.3);
    ASSERT_EQ(b.reverse(id, "01-03"), 0);
    EXPECT_EQ(b.real("select YFamount from d_Utype where Id = 'S1'"), 0.1);
}

// A company that keeps its amounts in whole yuan (amount digits 0) has its
// costs, stock values and balances stored in whole yuan: 4 at 41 on average,
// one sold costs 41 / 4 = 10.25, stored as 10, and 31 stay in stock.
TEST(Posting, AmountsInWholeYuanAreStoredInWholeYuan)
{
    Books b;
    b.s().exec("update d_SystemData set SValue = '0' where SName = 'AmountDigit'");
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 3, 10}}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G1", 1, 11}}), 0);
    EXPECT_NEAR(b.real("select sum(Amount) from d_stockGoods where Gid = 'G1'"), 41, 1e-9);
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{"G1", 1, 20}}, &sale), 0);
    EXPECT_DOUBLE_EQ(b.real("select sum(CostAmount) from d_BilDetail where BilId = ?", {Variant(sale)}), 10);
    EXPECT_DOUBLE_EQ(b.real("select sum(Amount) from d_stockGoods where Gid = 'G1'"), 31);
    EXPECT_NEAR(b.real("select sum(Num) from d_stockGoods where Gid = 'G1'"), 3, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A company that turns to whole yuan (amount digits 0) with stock bought in
// cents: 3 for 30.99 bought before, one sold costs 10 (10.33 rounded), and
// the two sold last take what is left, 20.99, so that no value stays with
// no stock; a purchase of 3 for 10.50 each then stores 32 (31.50 rounded
// half away from zero), the supplier is owed 30.99 + 32, and the books agree
// with each other (stock = its movements, the ledger's stock and payable
// accounts = the stock and the partners' balances), by every cost method.
TEST(Posting, WholeYuanAfterCentsLeavesNoValueWithoutStock)
{
    for (const char* gid : {"G1", "G2", "G3"}) {
        SCOPED_TRACE(gid);
        Books b;
        BillHead cents = billHead(2, "01-02", "S1");
        cents.amount = 30.99;
        ASSERT_EQ(b.post(cents, {{gid, 3, 0, 30.99}}), 0);
        b.s().exec("update d_SystemData set SValue = '0' where SName = 'AmountDigit'");
        long long one = 0, two = 0, bought = 0;
        ASSERT_EQ(b.post(billHead(12, "01-03", "C1"), {{gid, 1, 20}}, &one), 0);
        EXPECT_NEAR(lineCost(b, one), 10, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 20.99, 1e-9);
        ASSERT_EQ(b.post(billHead(12, "01-04", "C1"), {{gid, 2, 20}}, &two), 0);
        EXPECT_NEAR(lineCost(b, two), 20.99, 1e-9);
        EXPECT_NEAR(stockNum(b, gid), 0, 1e-9);
        EXPECT_NEAR(stockValue(b, gid), 0, 1e-9);
        BillHead yuan = billHead(2, "01-05", "S1");
        yuan.amount = 31.5;
        ASSERT_EQ(b.post(yuan, {{gid, 3, 10.5}}, &bought), 0);
        EXPECT_NEAR(stockValue(b, gid), 32, 1e-9);
        // What the company owes the supplier: 30.99 from before and 32 now.
        EXPECT_NEAR(b.real("select YFamount from d_Utype where Id = 'S1'"), 62.99, 1e-9);
        EXPECT_EQ(b.invariants(), "");
        citeAll(b);
        EXPECT_EQ(LedgerAgainstBooks(b), "");
    }
}

// The digit options take a whole number of places up to what their figures
// keep (cents for amounts), or nothing for the default; every procedure
// reads a value stored otherwise (a set from before the check) as 2.
TEST(Posting, TheDigitOptionsHoldPlacesTheBooksCanKeep)
{
    Books b;
    auto set = [&](const std::string& name, const std::string& value) {
        return b.s().callProcedure("d_Set_Systemdata;1", {{"@szName", Variant(name)}, {"@szValue", Variant(value)}}).returnValue;
    };
    const struct {
        const char* name;
        const char* value;
        bool taken;
    } cases[] = {{"AmountDigit", "0", true},  {"AmountDigit", " 1 ", true}, {"AmountDigit", "", true},
                 {"AmountDigit", "3", false}, {"AmountDigit", "-1", false}, {"AmountDigit", "1.5", false},
                 {"AmountDigit", "x", false}, {"NumDigit", "8", true},      {"NumDigit", "9", false},
                 {"PriceDigit", "4", true},   {"TaxDigit", "12", false},    {"DiscountDigit", "0", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " = '" + k.value + "'");
        b.s().exec("update d_SystemData set SValue = '2' where SName = ?", {Variant(k.name)});
        EXPECT_EQ(set(k.name, k.value), k.taken ? 0 : -1);
        EXPECT_EQ(Trim(b.s().scalar("select SValue from d_SystemData where SName = ?", {Variant(k.name)}).toString()),
                  k.taken ? Trim(k.value) : "2");
    }

    // 10 at 10.37 is 103.70; an amount option of -1 rounded the stock book's
    // figure to tens (100) where the posting kept cents.
    b.s().exec("update d_SystemData set SValue = '-1' where SName = 'AmountDigit'");
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10.37}}), 0);
    EXPECT_NEAR(b.real("select sum(Amount) from d_stockGoods where Gid = 'G1'"), 103.7, 1e-9);
    const auto r = b.s().callProcedure("d_GetOneGoodCurrent;1",
                                       {{"@szGId", Variant("G1")}, {"@szSId", Variant("")}, {"@szEndDate", Variant("")}});
    EXPECT_NEAR(r.param("@dAmount").toDouble(), 103.7, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A reversal that takes back all that is in stock or held on consignment
// takes all its value: goods revalued since the receipt (调价单, 受托调价单,
// 委托调价单) or an average moved by a later bill left value behind with
// no goods (a purchase of 10 at 10 revalued to 150 and reversed left 50 in
// stock at quantity 0).
TEST(Posting, AReversalTakingBackAllLeavesNoValueWithoutGoods)
{
    struct Case {
        const char* what;
        std::vector<std::pair<BillHead, std::vector<BillLine>>> bills;
        std::size_t reversed;        // the bill reversed
        double num, value, redCost;  // the stock left, the reversal's line cost
    };
    const Case cases[] = {
        {"purchase revalued", {{billHead(2, "01-02", "S1"), {{"G1", 10, 10}}}, {billHead(29, "01-03"), {{"G1", 10, 0, 150}}}}, 0, 0, 0,
         -150},
        {"average moved by a sale",
         {{billHead(2, "01-02", "S1"), {{"G1", 10, 10}}},
          {billHead(2, "01-03", "S1"), {{"G1", 10, 12}}},
          {billHead(12, "01-04", "C1"), {{"G1", 10, 20}}}},
         1, 0, 0, -110},
        {"received on consignment, revalued",
         {{billHead(41, "01-02", "S2"), {{"G3", 10, 30}}}, {billHead(44, "01-03", "S2"), {{"G3", 10, 40}}}}, 0, 0, 0, -300},
        {"sent on consignment, revalued",
         {{billHead(2, "01-02", "S1"), {{"G5", 10, 10}}}, {billHead(51, "01-03", "C1"), {{"G5", 10, 15}}},
          {billHead(54, "01-04", "C1"), {{"G5", 10, 20}}}},
         1, 10, 100, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        std::vector<long long> ids;
        ASSERT_EQ(b.postEach(c.bills, ids), 0);
        long long red = 0;
        ASSERT_EQ(b.reverse(ids[c.reversed], "01-10", &red), 0);
        EXPECT_NEAR(b.real("select coalesce(sum(Num), 0) from d_stockGoods"), c.num, 1e-9);
        EXPECT_NEAR(b.real("select coalesce(sum(Amount), 0) from d_stockGoods"), c.value, 0.005);
        EXPECT_NEAR(b.real("select coalesce(sum(abs(Num) + abs(Amount) + abs(CostAmount)), 0) from d_Commission"), 0, 0.005);
        EXPECT_NEAR(lineCost(b, red), c.redCost, 0.005);
        EXPECT_EQ(b.invariants(), "");
    }
}
