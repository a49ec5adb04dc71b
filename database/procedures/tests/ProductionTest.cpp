// A small manufacturer's month: goods made from parts costed by every
// method, split goods, a receipt dated back before an assembly, reversals,
// each figure worked out by hand, and the stock books checked against
// their movements after each step.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace postingtest;
using karst::sql::ProcResult;

namespace productiontest {

// Builds a line for goods made: kind 2 marks the output side, against kind 1 for parts used. The
// price is no cost but a weight; num x price sets what share of the parts' total cost the line
// receives.
BillLine pm(const std::string& gid, double num, double price, const std::string& sid = "")
{
    BillLine l{gid, num, price};
    l.kind = 2;
    l.sid = sid;
    return l;
}
// Quantity on hand in one warehouse, summed because stock of one item can lie in several rows,
// such as batches. The coalesce makes an item with no rows left read as zero, so a fully reversed
// item can be compared with 0.
double pNum(Books& b, const std::string& gid, const std::string& sid = "W1")
{
    return b.real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
}
// Book value in the same scope as pNum. The tests check both, since a quantity can return to zero
// while a residue of value stays behind.
double pValue(Books& b, const std::string& gid, const std::string& sid = "W1")
{
    return b.real("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
}
// Cost the bill itself recorded for an item, taken from its detail lines rather than from stock.
// The kind separates parts (1) from goods made (2). Reading it again after a later posting shows
// whether an earlier bill was costed anew.
double pCost(Books& b, long long bil, const std::string& gid, int kind)
{
    return b.real("select sum(CostAmount) from d_BilDetail where Bilid = ? and Gid = ? and Kind = ?",
                  {Variant(bil), Variant(gid), Variant(kind)});
}
// Net value the bill moved over all goods and warehouses. Parts go out negative and goods made
// come in positive, so an assembly that neither creates nor loses value sums to zero.
double pMoved(Books& b, long long bil)
{
    return b.real("select coalesce(sum(Amount), 0) from d_StockMove where BilId = ?", {Variant(bil)});
}

} // namespace productiontest

using namespace productiontest;

TEST(Production, PartsOfEveryMethodMakeGoodsAtTheirCost)
{
    Books b;
    // Two receipts at different prices give each item two layers or batches, so the costing
    // methods yield different figures. A failed posting ends the test here, as each later figure
    // builds on it.
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G2", 10, 4}, {"G3", 10, 6}, batchedLine("G4", 5, 8, "B1")}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {{"G2", 10, 5}, {"G3", 10, 7}, batchedLine("G4", 5, 9, "B2")}), 0);
    // FIFO 10 x 4 + 5 x 5 = 65; LIFO 10 x 7 + 2 x 6 = 82; batch B2 3 x 9 = 27.
    long long a = 0;
    // Parts carry price 0 because their cost comes from stock. The goods made weigh 2 x 50 = 100
    // and 1 x 100 = 100, so they halve the parts' 65 + 82 + 27 = 174 into 87 each.
    ASSERT_EQ(b.post(billHead(23, "01-04"), {{"G2", 15, 0}, {"G3", 12, 0}, batchedLine("G4", 3, 0, "B2"), pm("G5", 2, 50),
                                         pm("G1", 1, 100)},
                     &a),
              0);
    EXPECT_NEAR(pCost(b, a, "G2", 1), 65, 1e-9);
    EXPECT_NEAR(pCost(b, a, "G3", 1), 82, 1e-9);
    EXPECT_NEAR(pCost(b, a, "G4", 1), 27, 1e-9);
    EXPECT_NEAR(pCost(b, a, "G5", 2), 87, 1e-9);
    EXPECT_NEAR(pCost(b, a, "G1", 2), 87, 1e-9);
    EXPECT_NEAR(pMoved(b, a), 0, 1e-9);
    EXPECT_NEAR(pValue(b, "G5"), 87, 1e-9);
    EXPECT_EQ(b.invariants(), "");
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G5", 1, 60}}, &sale), 0);
    // One of the two G5 made for 87 leaves at 87 / 2 = 43.5.
    EXPECT_NEAR(pCost(b, sale, "G5", 1), 43.5, 1e-9);
    // The goods made are partly sold: taking the assembly back is refused.
    EXPECT_EQ(b.reverse(a, "01-06"), -1);
    // The order matters: undoing the sale puts the G5 back in stock, and only then can the
    // assembly be taken back.
    ASSERT_EQ(b.reverse(sale, "01-06"), 0);
    ASSERT_EQ(b.reverse(a, "01-06"), 0);
    // Each part is back at the full value of its two receipts: 40 + 50, 60 + 70 and 40 + 45.
    EXPECT_NEAR(pValue(b, "G2"), 90, 1e-9);
    EXPECT_NEAR(pValue(b, "G3"), 130, 1e-9);
    EXPECT_NEAR(pValue(b, "G4"), 85, 1e-9);
    EXPECT_NEAR(pNum(b, "G5"), 0, 1e-9);
    EXPECT_NEAR(pValue(b, "G5"), 0, 1e-9);
    EXPECT_NEAR(pValue(b, "G1"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Production, AReceiptDatedBeforeAnAssemblyCostsItAndWhatWasMadeAnew)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G1", 10, 10}}), 0);
    long long a = 0, sale = 0;
    // With a single item made, the weight of 80 has no effect: G5 takes the whole 5 x 10 = 50.
    ASSERT_EQ(b.post(billHead(23, "01-07"), {{"G1", 5, 10}, pm("G5", 1, 80)}, &a), 0);
    ASSERT_EQ(b.post(billHead(12, "01-08", "C1"), {{"G5", 1, 99}}, &sale), 0);
    EXPECT_NEAR(pCost(b, sale, "G5", 1), 50, 1e-9);
    // Posted last but dated between the first receipt and the assembly, so the new average must
    // pass through the assembly to G5 and on to the sale of G5.
    ASSERT_EQ(b.post(billHead(2, "01-06", "S1"), {{"G1", 10, 13}}), 0);
    // (100 + 130) / 20 x 5 = 57.50.
    EXPECT_NEAR(pCost(b, a, "G1", 1), 57.5, 1e-9);
    EXPECT_NEAR(pCost(b, a, "G5", 2), 57.5, 1e-9);
    EXPECT_NEAR(pCost(b, sale, "G5", 1), 57.5, 1e-9);
    // 230 received less 57.50 used leaves 172.50 on the 15 remaining.
    EXPECT_NEAR(pValue(b, "G1"), 172.5, 1e-9);
    EXPECT_NEAR(pNum(b, "G5"), 0, 1e-9);
    EXPECT_NEAR(pValue(b, "G5"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Production, SplitIntoAnotherWarehouseAndBack)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 3, 100}}), 0);
    // One G1 (100) into 4 G2 at 10 and 2 G3 at 30: weights 40 and 60.
    BillHead h = billHead(23, "01-03");
    // The second warehouse on the head goes with the W2 given on each line made; G1 still leaves
    // W1.
    h.sid2 = "W2";
    long long a = 0;
    ASSERT_EQ(b.post(h, {{"G1", 1, 0}, pm("G2", 4, 10, "W2"), pm("G3", 2, 30, "W2")}, &a), 0);
    // The weights add up to 100, exactly the cost of the G1 used, so each share equals its weight.
    EXPECT_NEAR(pValue(b, "G2", "W2"), 40, 1e-9);
    EXPECT_NEAR(pValue(b, "G3", "W2"), 60, 1e-9);
    EXPECT_NEAR(pValue(b, "G1"), 200, 1e-9);
    ASSERT_EQ(b.reverse(a, "01-04"), 0);
    EXPECT_NEAR(pValue(b, "G1"), 300, 1e-9);
    EXPECT_NEAR(pNum(b, "G2", "W2"), 0, 1e-9);
    EXPECT_NEAR(pValue(b, "G3", "W2"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

TEST(Production, AShortfallFilledLaterAndAReceiptDatedBackCostWhatWasMade)
{
    Books b(4, true);
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 2, 10}}), 0);
    long long a = 0;
    // 5 G1 wanted, 2 held: 20 + 3 x 10 = 50.
    ASSERT_EQ(b.post(billHead(23, "01-03"), {{"G1", 5, 10}, pm("G2", 2, 30)}, &a), 0);
    EXPECT_NEAR(pCost(b, a, "G2", 2), 50, 1e-9);
    // The whole 5 are issued although 2 were held, so stock stands at -3 until the next receipt.
    EXPECT_NEAR(pNum(b, "G1"), -3, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "01-04", "S1"), {{"G1", 5, 12}}), 0);
    // shortfall filled at 10: 30; the rest 2 at 60 - 30 = 30.
    EXPECT_NEAR(pValue(b, "G1"), 30, 1e-9);
    // G2 made (FIFO) sold; a receipt of G1 dated before the assembly.
    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {{"G2", 1, 40}}, &sale), 0);
    // Half of the 50 that the two G2 cost.
    EXPECT_NEAR(pCost(b, sale, "G2", 1), 25, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 3, 20}}), 0);
    // now the assembly: 2 x 10 + 3 x 20 = 80 -> G2 80, sale 40.
    EXPECT_NEAR(pCost(b, a, "G2", 2), 80, 1e-9);
    EXPECT_NEAR(pCost(b, sale, "G2", 1), 40, 1e-9);
    // The assembly now uses up both receipts dated before it, leaving just the 5 x 12 received on
    // 01-04.
    EXPECT_NEAR(pValue(b, "G1"), 60, 1e-9);
    EXPECT_EQ(b.invariants(), "");
    ASSERT_EQ(b.reverse(sale, "01-06"), 0);
    ASSERT_EQ(b.reverse(a, "01-06"), 0);
    // All three receipts are whole again: 20 + 60 + 60 = 140.
    EXPECT_NEAR(pValue(b, "G1"), 140, 1e-9);
    EXPECT_NEAR(pValue(b, "G2"), 0, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}

// A template of 2 G5 from 1 G1 and 4 G2, called for 3: every line scaled by
// 3 / 2, the goods taken out at their cost now (G1 10, G2 3), the goods made
// sharing that estimate: 1.5 x 10 + 6 x 3 = 33 over 3 = 11 each.
TEST(Production, ADraftFromATemplateScalesItsLines)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {{"G1", 10, 10}, {"G2", 10, 3}}), 0);
    b.s().exec("insert into d_Product (PersonCode, FullName, Kind, Memo) values ('M1', 'table', 0, '')");
    const long long mid = b.count("select max(MId) from d_Product");
    // Type 0 is the item made and type 1 a part. The item made is stored first, while the draft is
    // expected to list the parts first.
    b.s().exec("insert into d_ProductDetail (GId, Num, MId, Type) values ('G5', 2, ?, 0), ('G1', 1, ?, 1), ('G2', 4, ?, 1)",
               {Variant(mid), Variant(mid), Variant(mid)});
    ProcResult r = b.s().callProcedure("d_ProductToBakDly;1", {{"@Mid", Variant(mid)}, {"@Num", Variant(3.0)},
                                                               {"@Date", Variant(b.date("01-03"))}, {"@NumBer", Variant("X1")},
                                                               {"@EId", Variant("00000")}, {"@period", Variant(1)},
                                                               {"@BilId", Variant(0)}});
    ASSERT_EQ(r.returnValue, 0);
    // The procedure hands the new draft's id back through @BilId, which went in as 0.
    const long long id = r.param("@BilId").toInt64();
    struct Want { const char* gid; int kind; double num, price, amount; };
    const Want want[] = {{"G1", 1, 1.5, 10, 15}, {"G2", 1, 6, 3, 18}, {"G5", 2, 3, 11, 33}};
    const auto rows = b.s().query("select Gid, Kind, Num, Price, Amount from d_BakDly where Bilid = ? order by Rec", {Variant(id)}).rows;
    // Stops the test on a wrong row count, since the loop below indexes want by row.
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].gid);
        EXPECT_EQ(rows[i][0].toString(), want[i].gid);
        EXPECT_EQ(rows[i][1].toInt64(), want[i].kind);
        EXPECT_NEAR(rows[i][2].toDouble(), want[i].num, 1e-9);
        EXPECT_NEAR(rows[i][3].toDouble(), want[i].price, 1e-9);
        EXPECT_NEAR(rows[i][4].toDouble(), want[i].amount, 1e-9);
    }
    // The head carries one side of the draft, 15 + 18 = 33, not the sum of all three lines.
    EXPECT_NEAR(b.real("select Amount from d_Bilndx where BilId = ? and Draft = 3", {Variant(id)}), 33, 1e-9);
}

TEST(Production, AcrossTheMonthEndAReversalGivesItsLayersBack)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {{"G2", 10, 4}, {"G1", 10, 10}}), 0);
    long long a1 = 0, a2 = 0;
    ASSERT_EQ(b.post(billHead(23, "01-20"), {{"G2", 5, 0}, {"G1", 2, 0}, pm("G5", 1, 40)}, &a1), 0);
    // 5 x 4 + 2 x 10 = 40, leaving a G2 layer of 5 at 4 to carry into the next month.
    EXPECT_NEAR(pCost(b, a1, "G5", 2), 40, 1e-9);
    // Closes the first month and moves the current period on directly in the tables, so later
    // bills fall in period 2.
    b.s().exec("update d_MonthProc set Closed = 1 where period = 1");
    b.s().exec("update d_SystemData set SValue = '2' where SName = 'Period'");
    ASSERT_EQ(b.post(billHead(2, "02-03", "S1"), {{"G2", 10, 6}}), 0);
    ASSERT_EQ(b.post(billHead(23, "02-05"), {{"G2", 8, 0}, pm("G3", 2, 1)}, &a2), 0);
    // The 5 left at 4 go first, then 3 at 6: 20 + 18 = 38.
    EXPECT_NEAR(pCost(b, a2, "G3", 2), 38, 1e-9);
    // A reversal dated inside the closed month is refused with -12; the same reversal dated in the
    // open month passes.
    EXPECT_EQ(b.reverse(a1, "01-25"), -12);
    ASSERT_EQ(b.reverse(a1, "02-06"), 0);
    EXPECT_NEAR(pValue(b, "G1"), 100, 1e-9);
    EXPECT_NEAR(pValue(b, "G5"), 0, 1e-9);
    ASSERT_EQ(b.post(billHead(2, "02-04", "S1"), {{"G2", 10, 5}}), 0);
    // The receipt dated 02-04 makes this assembly cost anew, yet it stays at 38: the layer at 6 is
    // older than the one at 5, and the 5 at 4 given back on 02-06 come too late for it.
    EXPECT_NEAR(pCost(b, a2, "G3", 2), 38, 1e-9);
    EXPECT_NEAR(pNum(b, "G2"), 22, 1e-9);
    // Layers now held: 5 at 4, 7 at 6 and 10 at 5, so 20 + 42 + 50 = 112 on 22 pieces.
    EXPECT_NEAR(pValue(b, "G2"), 112, 1e-9);
    // The next issue of G2 takes the layer the reversal gave back first.
    long long s = 0;
    ASSERT_EQ(b.post(billHead(12, "02-07", "C1"), {{"G2", 6, 9}}, &s), 0);
    EXPECT_NEAR(pCost(b, s, "G2", 1), 5 * 4 + 6, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}
