// The cost of goods sold under each cost method, as the cost accountant
// checks it: every sale's cost, the stock left and the books against each
// other, worked out by hand from the method's rule.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace postingtest;

namespace {

double cmLineCost(Books& b, long long bil)
{
    return b.real("select coalesce(sum(CostAmount), 0) from d_BilDetail where Bilid = ? and Gid <> ''", {Variant(bil)});
}

double cmStockValue(Books& b, const std::string& gid)
{
    return b.real("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = ?", {Variant(gid)});
}

// The open layers of W1 as "num@price/block" in their order.
std::string cmOpenLayers(Books& b, const std::string& gid)
{
    std::string out;
    for (const auto& r : b.s().query("select Num, Price, Block from d_StockBatch where Gid = ? and Sid = 'W1'"
                                     " and abs(Num) > 0.0000001 order by Date, Rec",
                                     {Variant(gid)})
                             .rows) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g@%.2f", r[0].toDouble(), r[1].toDouble());
        out += (out.empty() ? "" : " ") + std::string(buf) + "/" + r[2].toString();
    }
    return out;
}

} // namespace

// A batch that came in with two receipts (two deliveries of one batch) is
// all of its goods: a sale naming it takes them oldest first, each at what
// it cost, and is refused only beyond what the batch holds in all.
TEST(CostMethod, ASpecificBatchIsAllOfItsReceipts)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine("G4", 5, 10, "A")}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine("G4", 5, 20, "B")}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-04", "S1"), {batchedLine("G4", 5, 12, "A")}), 0);

    const std::string before = b.fingerprint();
    EXPECT_EQ(b.post(billHead(12, "01-05", "C1"), {batchedLine("G4", 11, 30, "A")}), -1);
    EXPECT_EQ(b.fingerprint(), before);

    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {batchedLine("G4", 8, 30, "A")}, &sale), 0);
    EXPECT_NEAR(cmLineCost(b, sale), 5 * 10 + 3 * 12, 1e-9);
    EXPECT_NEAR(cmStockValue(b, "G4"), 5 * 20 + 2 * 12, 1e-9);
    EXPECT_EQ(cmOpenLayers(b, "G4"), "5@20.00/B 2@12.00/A");
    EXPECT_EQ(b.invariants(), "");

    // Reversed, the goods go back to the receipts they left.
    ASSERT_EQ(b.reverse(sale, "01-06"), 0);
    EXPECT_EQ(cmOpenLayers(b, "G4"), "5@10.00/A 5@20.00/B 5@12.00/A");
    EXPECT_NEAR(cmStockValue(b, "G4"), 210, 1e-9);
    EXPECT_EQ(b.invariants(), "");
}
