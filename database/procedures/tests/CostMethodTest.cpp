// The cost of goods sold under each cost method, as the cost accountant
// checks it: every sale's cost, the stock left and the books against each
// other, worked out by hand from the method's rule.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace postingtest;

// A batch that came in with two receipts (two deliveries of one batch) is
// all of its goods: a sale naming it takes them oldest first, each at what
// it cost, and is refused only beyond what the batch holds in all.
TEST(CostMethod, ASpecificBatchIsAllOfItsReceipts)
{
    Books b;
    ASSERT_EQ(b.post(billHead(2, "01-02", "S1"), {batchedLine("G4", 5, 10, "A")}), 0);
    ASSERT_EQ(b.post(billHead(2, "01-03", "S1"), {batchedLine("G4", 5, 20, "B")}), 0);
    long long again = 0;
    ASSERT_EQ(b.post(billHead(2, "01-04", "S1"), {batchedLine("G4", 5, 12, "A")}, &again), 0);

    const std::string before = b.fingerprint();
    EXPECT_EQ(b.post(billHead(12, "01-05", "C1"), {batchedLine("G4", 11, 30, "A")}), -1);
    EXPECT_EQ(b.fingerprint(), before);

    long long sale = 0;
    ASSERT_EQ(b.post(billHead(12, "01-05", "C1"), {batchedLine("G4", 8, 30, "A")}, &sale), 0);
    EXPECT_NEAR(goodsCost(b, sale), 5 * 10 + 3 * 12, 1e-9);
    EXPECT_NEAR(stockValue(b, "G4"), 5 * 20 + 2 * 12, 1e-9);
    EXPECT_EQ(openLayers(b, "G4"), "5@20.00/B 2@12.00/A");
    EXPECT_EQ(b.invariants(), "");

    // Reversed, the goods go back to the receipts they left.
    ASSERT_EQ(b.reverse(sale, "01-06"), 0);
    EXPECT_EQ(openLayers(b, "G4"), "5@10.00/A 5@20.00/B 5@12.00/A");
    EXPECT_NEAR(stockValue(b, "G4"), 210, 1e-9);
    EXPECT_EQ(b.invariants(), "");

    // Sent back from the second delivery, the batch's goods are that
    // delivery's, whatever case the batch number is typed in.
    BillHead r = billHead(3, "01-07", "S1");
    r.sourceType = 2;
    BillLine back = batchedLine("G4", 3, 12, "a ");
    back.source = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(again)});
    long long ret = 0;
    ASSERT_EQ(b.post(r, {back}, &ret), 0);
    EXPECT_NEAR(goodsCost(b, ret), 36, 1e-9);
    EXPECT_EQ(openLayers(b, "G4"), "5@10.00/A 5@20.00/B 2@12.00/A");
    EXPECT_EQ(b.invariants(), "");
}

namespace {

double cmR2(double x)
{
    const double r = std::floor(std::fabs(x) * 100 + 0.5 + 1e-9) / 100;
    return x < 0 ? -r : r;
}

// The opening windows' save of one opening row of W1.
int cmOpening(Books& b, const char* mode, const std::string& gid, double num, double price, const std::string& block)
{
    return b.s()
        .callProcedure("d_inisavegoods;1",
                       {{"@Fid", Variant(0)}, {"@costmode", Variant(mode)}, {"@stockid", Variant("W1")},
                        {"@goodsid", Variant(gid)}, {"@number", Variant(num)}, {"@price", Variant(price)},
                        {"@amount", Variant(num * price)}, {"@block", Variant(block)}, {"@OutFactoryDate", Variant("")},
                        {"@blockno", Variant(0)}})
        .returnValue;
}

// One goods' stock in W1 by its cost method, written from the methods'
// rules: the moving average, or layers taken oldest first (first in first
// out, and specific batch where the line names none), newest first (last in
// first out), or those of the batch named. A piece of an issue is its
// quantity at its layer's price, in cents; an issue of all that is held
// takes all that is left of the value.
struct CmStock {
    struct Layer {
        double num, price;
        std::string block;
    };
    struct Piece {
        int layer;
        double n, a;
    };
    int method = 0;
    double q = 0, v = 0;
    std::vector<Layer> layers;   // by date, then as received

    // Receives n for `amount`; the layer opened (-1 for the average). A
    // layer received back dated before others goes before them.
    int receive(double n, double amount, const std::string& block = "", int at = -1)
    {
        q += n;
        v = cmR2(v + amount);
        if (method == 0)
            return -1;
        const Layer l{n, amount / n, block};
        if (at < 0) {
            layers.push_back(l);
            return static_cast<int>(layers.size()) - 1;
        }
        layers.insert(layers.begin() + at, l);
        return at;
    }

    // Issues n; the pieces taken (one for the average).
    std::vector<Piece> issue(double n, const std::string& block = "", int first = -1)
    {
        std::vector<Piece> out;
        const bool whole = std::fabs(n - q) < 1e-9;
        if (method == 0) {
            const double a = whole ? v : cmR2(n * v / q);
            out.push_back({-1, n, a});
        } else {
            std::vector<int> order;
            if (first >= 0 && layers[static_cast<std::size_t>(first)].num > 1e-9)
                order.push_back(first);
            for (int i = 0; i < static_cast<int>(layers.size()); ++i) {
                const int k = method == 2 ? static_cast<int>(layers.size()) - 1 - i : i;
                if (k != first && (block.empty() || layers[static_cast<std::size_t>(k)].block == block))
                    order.push_back(k);
            }
            double rest = n, sum = 0;
            for (int k : order) {
                Layer& l = layers[static_cast<std::size_t>(k)];
                if (rest < 1e-9)
                    break;
                if (l.num < 1e-9)
                    continue;
                const double take = std::min(rest, l.num);
                rest -= take;
                const double a = whole && rest < 1e-9 ? cmR2(v - sum) : cmR2(take * l.price);
                sum = cmR2(sum + a);
                out.push_back({k, take, a});
            }
            EXPECT_LT(rest, 1e-9) << "the model issues beyond its stock";
        }
        for (const Piece& p : out) {
            if (p.layer >= 0)
                layers[static_cast<std::size_t>(p.layer)].num -= p.n;
            q -= p.n;
            v = cmR2(v - p.a);
        }
        return out;
    }

    // Takes back what `pieces` moved (signed as they moved it: + into stock).
    void takeBack(const std::vector<Piece>& pieces, double sign)
    {
        for (const Piece& p : pieces) {
            if (p.layer >= 0)
                layers[static_cast<std::size_t>(p.layer)].num -= sign * p.n;
            q -= sign * p.n;
            v = cmR2(v - sign * p.a);
        }
    }

    static double cost(const std::vector<Piece>& pieces)
    {
        double c = 0;
        for (const Piece& p : pieces)
            c = cmR2(c + p.a);
        return c;
    }
};

} // namespace

// A month of one goods under each cost method, as the cost accountant
// follows it: an opening stock in batches, purchases at different prices,
// sales that take several layers, a purchase return and a sales return made
// from their bills, a purchase dated before sales already posted (their
// costs worked again), a sale naming its batch, and a sale and a sales
// return reversed. Every sale's cost, the stock and the gross profit are
// those of the method's rules, worked out here; and once every bill is in a
// voucher, the ledger's stock and cost of sales are the stock and the
// sales' costs.
TEST(CostMethod, AMonthOfOneGoodsUnderEachMethod)
{
    struct Method {
        const char* gid;
        int method;
    };
    for (const Method& m : {Method{"G1", 0}, Method{"G2", 1}, Method{"G3", 2}, Method{"G4", 3}}) {
        SCOPED_TRACE(m.gid);
        const std::string g = m.gid;
        Books b;
        b.s().exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
        if (m.method == 0) {
            ASSERT_EQ(cmOpening(b, "M", g, 10, 8.6, ""), 0);
        } else {
            ASSERT_EQ(cmOpening(b, "N", g, 4, 8, "O1"), 0);
            ASSERT_EQ(cmOpening(b, "N", g, 6, 9, "O2"), 0);
        }
        b.s().exec("update d_Bursary set LendYe0 = 86 where Id = '0000500001'");
        karst::sql::ProcResult started = b.s().callProcedure("D_initover;1", {{"@nOver", Variant(1)}, {"@Msg", Variant("")}});
        ASSERT_EQ(started.returnValue, 0) << started.param("@Msg").toString();

        // The bills, in the order they are posted; each sale's revenue is
        // its quantity at 20.
        long long p1 = 0, p2 = 0, s1 = 0, r1 = 0, t1 = 0, p3 = 0, s2 = 0, s3 = 0;
        auto lineRec = [&](long long bil) { return b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(bil)}); };
        ASSERT_EQ(b.post(billHead(2, "01-05", "S1"), {batchedLine(g, 10, 10, "A")}, &p1), 0);
        ASSERT_EQ(b.post(billHead(2, "01-08", "S1"), {batchedLine(g, 10, 12, "B")}, &p2), 0);
        ASSERT_EQ(b.post(billHead(12, "01-10", "C1"), {{g, 15, 20}}, &s1), 0);
        BillHead ret = billHead(3, "01-12", "S1");
        ret.sourceType = 2;
        BillLine back = batchedLine(g, 3, 12, "B");
        back.source = lineRec(p2);
        ASSERT_EQ(b.post(ret, {back}, &r1), 0);
        BillHead sret = billHead(13, "01-14", "C1");
        sret.sourceType = 12;
        BillLine sback{g, 2, 20};
        sback.source = lineRec(s1);
        ASSERT_EQ(b.post(sret, {sback}, &t1), 0);
        // Dated before the sale of 01-10, posted after it.
        ASSERT_EQ(b.post(billHead(2, "01-06", "S1"), {batchedLine(g, 5, 6, "C")}, &p3), 0);
        ASSERT_EQ(b.post(billHead(12, "01-15", "C1"), {batchedLine(g, 6, 20, m.method == 3 ? "B" : "")}, &s2), 0);
        long long t1red = 0, s2red = 0;
        ASSERT_EQ(b.reverse(s2, "01-16", &s2red), 0);
        ASSERT_EQ(b.reverse(t1, "01-16", &t1red), 0);
        const double left = b.real("select Num from d_stockGoods where Gid = ? and SId = 'W1'", {Variant(g)});
        ASSERT_EQ(b.post(billHead(12, "01-17", "C1"), {{g, left, 20}}, &s3), 0);
        EXPECT_EQ(b.invariants(), "");

        // The model, replayed in date order.
        CmStock st;
        st.method = m.method;
        if (m.method == 0) {
            st.receive(10, 86);
        } else {
            st.receive(4, 32, "O1");
            st.receive(6, 54, "O2");
        }
        st.receive(10, 100, "A");                       // 01-05
        st.receive(5, 30, "C", m.method == 0 ? -1 : 3); // 01-06, before B
        const int lB = st.receive(10, 120, "B");        // 01-08
        const auto sale1 = st.issue(15);                // 01-10
        const double cost1 = CmStock::cost(sale1);
        const auto pret = st.issue(3, "", m.method == 0 ? -1 : lB);   // 01-12
        const double retUnit = cost1 / 15;
        const double cost2 = cmR2(2 * retUnit);
        const int lT = st.receive(2, cost2);            // 01-14
        const auto sale2 = st.issue(6, m.method == 3 ? "B" : "");   // 01-15
        const double costS2 = CmStock::cost(sale2);
        // 01-16: the sale and the sales return taken back.
        st.takeBack(sale2, -1);
        st.takeBack({{lT, 2, cost2}}, 1);
        const auto sale3 = st.issue(st.q);              // 01-17
        const double cost3 = CmStock::cost(sale3);

        EXPECT_NEAR(goodsCost(b, s1), cost1, 1e-9);
        EXPECT_NEAR(goodsCost(b, r1), CmStock::cost(pret), 1e-9);
        EXPECT_NEAR(goodsCost(b, t1), cost2, 1e-9);
        EXPECT_NEAR(goodsCost(b, s2), costS2, 1e-9);
        EXPECT_NEAR(goodsCost(b, s3), cost3, 1e-9);
        EXPECT_NEAR(left, 10 + 10 + 10 + 5 - 15 - 3, 1e-9);
        EXPECT_NEAR(stockValue(b, g), 0, 1e-9);

        // The gross profit of each bill: its sales amount less its cost.
        const double revenue = 15 * 20 - 2 * 20 + 6 * 20 + left * 20 - 6 * 20 + 2 * 20;
        const double cogs = cost1 - cost2 + costS2 + cost3 - costS2 + cost2;
        karst::sql::ProcResult book = b.s().callProcedure(
            "D_Jxc_BilProfitBook;1", {{"@nMode", Variant(0)}, {"@BilID", Variant(0)}, {"@szBeginDate", Variant("")},
                                      {"@szEndDate", Variant("")}, {"@GId", Variant("")}, {"@UId", Variant("")},
                                      {"@EId", Variant("")}, {"@DId", Variant("")}, {"@Number ", Variant("")},
                                      {"@Custom1", Variant("12,13")}});
        double sales = 0, costs = 0;
        for (const auto& row : book.resultSet.rows) {
            sales += row[5].toDouble();
            costs += row[6].toDouble();
        }
        EXPECT_NEAR(sales, revenue, 1e-6);
        EXPECT_NEAR(costs, cogs, 1e-6);

        for (long long bill : {p1, p2, s1, r1, t1, p3, s2, t1red, s2red, s3})
            EXPECT_EQ(VoucherOf(b, bill), 0) << bill;
        EXPECT_NEAR(LedgerNet(b, "0000400001"), cogs, 1e-6);
        EXPECT_NEAR(LedgerNet(b, "0000100001") + 86, stockValue(b, g), 1e-6);
        EXPECT_EQ(LedgerAgainstBooks(b).find("trial"), std::string::npos);
    }
}

// Goods received that a later bill has issued (last in, first out takes
// them first; first in, first out once the older goods are gone) cannot be
// taken back by reversing their receipt while that bill stands, though the
// stock holds as many: the refusal says so, not that stock would go below
// nothing, and writes nothing. Reversing the later bill first lets it go.
TEST(CostMethod, AReceiptWhoseGoodsLeftSinceIsReversedAfterTheirIssue)
{
    struct Case {
        const char* gid;
        std::vector<std::pair<BillHead, std::vector<BillLine>>> bills;   // the last issues the receipt's goods
        std::size_t receipt;
        double stockBefore;
    };
    const Case cases[] = {
        {"G3",
         {{billHead(2, "01-02", "S1"), {{"G3", 10, 10}}},
          {billHead(2, "01-03", "S1"), {{"G3", 2, 20}}},
          {billHead(12, "01-04", "C1"), {{"G3", 2, 30}}}},
         1, 10},
        {"G2",
         {{billHead(2, "01-02", "S1"), {{"G2", 10, 10}}},
          {billHead(12, "01-03", "C1"), {{"G2", 5, 30}}},
          {billHead(2, "01-04", "S1"), {{"G2", 10, 20}}}},
         0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        Books b;
        std::vector<long long> ids;
        ASSERT_EQ(b.postEach(c.bills, ids), 0);
        EXPECT_NEAR(stockNum(b, c.gid), c.stockBefore, 1e-9);
        const std::string before = b.fingerprint();
        const auto [rc, msg] = reverseAsTheWindowDoes(b, ids[c.receipt], "01-05");
        EXPECT_EQ(rc, -1006);
        EXPECT_EQ(msg, "单据入库的商品已被其后的单据出库（按成本算法先发出），请先红冲其后出库的单据！");
        EXPECT_EQ(b.fingerprint(), before);

        // The sale reversed first, the receipt's goods are back in its layer.
        const long long sale = c.receipt == 1 ? ids[2] : ids[1];
        ASSERT_EQ(reverseAsTheWindowDoes(b, sale, "01-05").first, 0);
        ASSERT_EQ(reverseAsTheWindowDoes(b, ids[c.receipt], "01-05").first, 0);
        EXPECT_EQ(b.invariants(), "");
    }
}
