// The demo account set is consistent: stock equals its movements, the
// trial balance balances in every period, and the ledger agrees with the
// stock, receivables and payables that the bills left behind.
#include "TemplateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <string>
#include <vector>

using namespace karst::database;
using namespace karst::database::test;

namespace {

constexpr double Cent = 0.005;   // half a unit of the last digit of an amount

std::string col(const char* name, int n)
{
    return name + std::to_string(n);
}

} // namespace

TEST(Demo, BuildsAndStaysSmall)
{
    const auto file = DemoTemplate();
    EXPECT_LT(std::filesystem::file_size(file), 20u * 1024 * 1024);
    Db db(file);
    EXPECT_EQ(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'Iniover'"), "1");
    EXPECT_EQ(db.text("SELECT SValue FROM d_SystemData WHERE SName = 'CurrentYear'"), std::to_string(DemoYear));
    EXPECT_GE(db.integer("SELECT COUNT(*) FROM d_Bilndx WHERE Draft = 2"), 20);
    EXPECT_GE(db.integer("SELECT COUNT(*) FROM d_CW_Bilndx WHERE draft = 2"), 30);
    // Nothing is left in the staging tables of a posted set.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_BakDly") + db.integer("SELECT COUNT(*) FROM d_cw_BakDly"), 0);
}

TEST(Demo, StockEqualsTheSumOfItsMovements)
{
    Db db(DemoTemplate());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_stockGoods s WHERE ABS(s.Num - (SELECT SUM(m.Num) FROM d_StockMove m "
                         "WHERE m.Gid = s.Gid AND m.Sid = s.SId)) > 1e-6 OR ABS(s.Amount - (SELECT SUM(m.Amount) "
                         "FROM d_StockMove m WHERE m.Gid = s.Gid AND m.Sid = s.SId)) > 0.005"),
              0);
    // Every goods and warehouse that moved has a stock row, and its last
    // running balance is that row.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM (SELECT DISTINCT Gid, Sid FROM d_StockMove) m WHERE NOT EXISTS "
                         "(SELECT 1 FROM d_stockGoods s WHERE s.Gid = m.Gid AND s.SId = m.Sid)"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_stockGoods s JOIN d_StockMove m ON m.Rec = (SELECT MAX(Rec) FROM "
                         "d_StockMove x WHERE x.Gid = s.Gid AND x.Sid = s.SId) WHERE ABS(m.BalNum - s.Num) > 1e-6 OR "
                         "ABS(m.BalAmount - s.Amount) > 0.005"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_StockMove WHERE BalNum < 0"), 0);
    // Batch-costed goods: the open layers hold exactly the stock.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_stockGoods s JOIN d_Goods g ON g.Id = s.Gid WHERE g.CostKind IN (1, 2) "
                         "AND (ABS(s.Num - (SELECT COALESCE(SUM(b.Num), 0) FROM d_StockBatch b WHERE b.Gid = s.Gid "
                         "AND b.Sid = s.SId)) > 1e-6 OR ABS(s.Amount - (SELECT COALESCE(SUM(b.Num * b.Price), 0) "
                         "FROM d_StockBatch b WHERE b.Gid = s.Gid AND b.Sid = s.SId)) > 0.05)"),
              0);
    // The stock quantity look-up of the client answers.
    EXPECT_GT(db.real(" select Num from d_stockGoods where Gid='0000100001' and SId='00001'"), 0.0);
    // Lines and movements name existing leaf goods and warehouses.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_StockMove m WHERE NOT EXISTS (SELECT 1 FROM d_Goods g WHERE g.Id = "
                         "m.Gid AND g.SonNum = 0) OR NOT EXISTS (SELECT 1 FROM d_Stock s WHERE s.Id = m.Sid AND "
                         "s.SonNum = 0)"),
              0);
}

TEST(Demo, TrialBalanceBalancesInEveryPeriod)
{
    Db db(DemoTemplate());
    // Every voucher balances.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM (SELECT BilId, SUM(debit) - SUM(lend) AS d FROM d_cw_Account GROUP "
                         "BY BilId) WHERE ABS(d) > 0.005"),
              0);
    const std::string leaves = " FROM d_Bursary WHERE SonNum = 0";
    // Opening balances.
    EXPECT_NEAR(db.real("SELECT SUM(DebitYe0) - SUM(LendYe0)" + leaves), 0.0, Cent);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_NEAR(db.real("SELECT SUM(" + col("Debit", n) + ") - SUM(" + col("Lend", n) + ")" + leaves), 0.0, Cent)
            << "period " << n;
        EXPECT_NEAR(db.real("SELECT SUM(" + col("DebitYe", n) + ") - SUM(" + col("LendYe", n) + ")" + leaves), 0.0,
                    Cent)
            << "period " << n;
    }
    // The period columns of every account are the sums of its vouchers
    // (a class sums its children).
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Bursary b WHERE ABS(b." + col("Debit", n) +
                             " - (SELECT COALESCE(SUM(a.debit), 0) FROM d_cw_Account a WHERE a.period = " +
                             std::to_string(n) + " AND a.BId LIKE b.Id || '%')) > 0.005 OR ABS(b." + col("Lend", n) +
                             " - (SELECT COALESCE(SUM(a.lend), 0) FROM d_cw_Account a WHERE a.period = " +
                             std::to_string(n) + " AND a.BId LIKE b.Id || '%')) > 0.005"),
                  0)
            << "period " << n;
    }
    // Closing = opening + movements, on the account's side.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Bursary WHERE ABS((DebitYe3 - LendYe3) - (DebitYe0 - LendYe0 + "
                         "Debit1 - Lend1 + Debit2 - Lend2 + Debit3 - Lend3)) > 0.005"),
              0);
    // Profit and loss accounts were carried forward in the closed periods.
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Bursary WHERE (Id LIKE '00003%' OR Id LIKE '00004%') AND ABS(" +
                             col("DebitYe", n) + " - " + col("LendYe", n) + ") > 0.005"),
                  0)
            << "period " << n;
    // Vouchers are numbered 1.. in each period without gaps.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM (SELECT period, COUNT(*) AS c, MAX(No) AS m FROM d_CW_Bilndx GROUP BY "
                         "period) WHERE c <> m"),
              0);
}

TEST(Demo, LedgerAgreesWithStockReceivablesAndPayables)
{
    Db db(DemoTemplate());
    EXPECT_NEAR(db.real("SELECT DebitYe3 FROM d_Bursary WHERE Id = '0000100001'"),
                db.real("SELECT SUM(Amount) FROM d_stockGoods"), Cent);
    EXPECT_NEAR(db.real("SELECT DebitYe3 FROM d_Bursary WHERE Id = '0000100005'"),
                db.real("SELECT SUM(YSamount) FROM d_Utype WHERE SonNum = 0"), Cent);
    EXPECT_NEAR(db.real("SELECT LendYe3 FROM d_Bursary WHERE Id = '0000200001'"),
                db.real("SELECT SUM(YFamount) FROM d_Utype WHERE SonNum = 0"), Cent);
    // A partner's balance is its opening plus its movements.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Utype u WHERE SonNum = 0 AND (ABS(u.YSamount - (SELECT "
                         "COALESCE(SUM(YSAmount), 0) FROM d_ArapMove m WHERE m.Uid = u.Id)) > 0.005 OR ABS(u.YFamount "
                         "- (SELECT COALESCE(SUM(YFAmount), 0) FROM d_ArapMove m WHERE m.Uid = u.Id)) > 0.005 OR "
                         "ABS(u.YSamount00 - (SELECT COALESCE(SUM(YSAmount), 0) FROM d_ArapMove m WHERE m.Uid = u.Id "
                         "AND m.BilType = 0)) > 0.005)"),
              0);
    // Every posted bill that moves stock value or a partner's balance has its voucher.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Bilndx b WHERE b.Draft = 2 AND b.BilType <> 21 AND NOT EXISTS "
                         "(SELECT 1 FROM d_CW_Bilndx v WHERE v.BilId = b.VchBilId AND v.Type = '0' AND v.SourceBilId "
                         "= b.BilId)"),
              0);
    // Cash-flow sums are the allocations.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_CN_MoneyType t WHERE ABS(t.InAmount - (SELECT COALESCE(SUM(InAmount), "
                         "0) FROM D_cn_MoneyData d WHERE d.TypeID = t.ID)) > 0.005 OR ABS(t.OutAmount - (SELECT "
                         "COALESCE(SUM(OutAmount), 0) FROM D_cn_MoneyData d WHERE d.TypeID = t.ID)) > 0.005"),
              0);
}

TEST(Demo, SettlementsOrdersAndLookups)
{
    Db db(DemoTemplate());
    // A fully settled sale is finished; an unsettled one shows its whole amount.
    const auto settled = db.rows("SELECT IsFinished, BalanceAmount FROM d_view_VchBalance v WHERE EXISTS (SELECT 1 FROM "
                                 "d_Gathering g WHERE g.GatherBilId = v.BilId)");
    ASSERT_FALSE(settled.empty());
    for (const auto& r : settled)
        EXPECT_EQ(r[0], "1");
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM d_view_VchBalance WHERE IsFinished = 0 AND ABS(BalanceAmount - Amount) "
                         "< 0.005"),
              0);
    // A return counts against the partner: negative in the list of open bills.
    EXPECT_LT(db.real("SELECT BalanceAmount FROM d_view_VchBalance WHERE Biltype = 13"), 0.0);
    // The payment window's query of a partner's open bills runs as written.
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM (select NUMBER,Date,'    ' as Memo,summary,Amount,BalanceAmount, 0 as "
                         "GatherAmount,BilId,Biltype  FROM  d_view_VchBalance  Where  Uid='0000200003'and IsFinished=0  "
                         "order by BilId)"),
              0);
    // The executed purchase order is complete, the sales order open.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_OrderDetail WHERE BilId IN (SELECT BilId FROM d_Order WHERE BilType = "
                         "1) AND ToNum < Num"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Order WHERE BilType = 11 AND orderover = 0"), 1);
    // The bill dispatcher finds a stored bill's type; navigation lists posted bills by number.
    EXPECT_EQ(db.text("select  Biltype  FROM  d_Bilndx  Where  BilId=1"), "2");
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM (SELECT BILID,Number FROM  d_Bilndx  where Biltype=12   and  draft=2 "
                         "order by Number)"),
              3);
    // The relation look-ups give the leaf accounts the client expects.
    EXPECT_EQ(db.text("SELECT id FROM d_bursary WHERE id LIKE (SELECT sysid FROM d_cw_ralation WHERE namecn = "
                      "'应收账款') || '%' AND sonnum = 0 LIMIT 1"),
              "0000100005");
    // Operators of the demo: the chief accountant and two clerks besides the administrator.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_LoginUser"), 4);
    EXPECT_EQ(db.text("SELECT eid FROM d_LoginUser WHERE IsManager = 1 AND eid <> '00000'"), "00003");
    // Goods records keep dense record numbers chained to their parents.
    EXPECT_EQ(db.integer("SELECT MAX(Rec) - COUNT(*) FROM d_Goods"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_Goods g WHERE ParRec <> 0 AND NOT EXISTS (SELECT 1 FROM d_Goods p "
                         "WHERE p.Rec = g.ParRec AND p.Id = g.ParId)"),
              0);
}

namespace {

// Evaluates the statement formulas of the template the way the statement
// window does, on the demo's balances: account terms "(id,word)", cell
// references C/D/G/H + line, and the operators + and -.
class StatementCalc {
public:
    StatementCalc(const Db& db, int mid, int period, int months) : db_(db), period_(period), months_(months)
    {
        for (const auto& r : db.rows("SELECT B, C, D, G, H FROM d_CW_ReportDetail WHERE Mid = " +
                                     std::to_string(mid) + " ORDER BY RowNo"))
            lines_.push_back(r);
        cells_.assign(lines_.size() + 1, {0, 0, 0, 0});
        for (std::size_t i = 0; i < lines_.size(); ++i)
            for (int c = 0; c < 4; ++c)
                cells_[i + 1][c] = eval(lines_[i][1 + c]);
    }
    // Column 0..3 = C, D, G, H of line n.
    double cell(int line, int column) const { return cells_[line][column]; }

private:
    double eval(const std::string& text)
    {
        if (text.empty() || text[0] != '=')
            return 0;
        double total = 0;
        int sign = 1;
        std::string term;
        auto flush = [&] {
            if (!term.empty())
                total += sign * term_(term);
            term.clear();
        };
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char ch = text[i];
            if (ch == '+' || ch == '-') {
                flush();
                sign = ch == '+' ? 1 : -1;
            } else {
                term += ch;
            }
        }
        flush();
        return total;
    }

    double term_(const std::string& t)
    {
        static const std::string letters = "CDGH";
        if (letters.find(t[0]) != std::string::npos) {
            const int line = std::stoi(t.substr(1));
            return cells_[line][letters.find(t[0])];
        }
        const auto comma = t.find(',');
        const std::string id = t.substr(1, comma - 1);
        const std::string word = t.substr(comma + 1, t.size() - comma - 2);
        const std::string n = std::to_string(period_);
        if (word == "流入" || word == "流出") {
            const std::string f = (word == "流入" ? "InAmount" : "OutAmount") + (period_ == 13 ? std::string() : n);
            return db_.real("SELECT " + f + " FROM d_CN_MoneyType WHERE ID = " + id);
        }
        const auto r = db_.rows("SELECT DC, DebitYe0, LendYe0, Debit0, Lend0, DebitYe" + n + ", LendYe" + n + ", Debit" +
                                n + ", Lend" + n + " FROM d_Bursary WHERE Id = '" + id + "'");
        EXPECT_EQ(r.size(), 1u) << "formula names a missing account " << id;
        if (r.empty())
            return 0;
        const auto v = [&](int i) { return std::atof(r[0][std::size_t(i)].c_str()); };
        const bool debitSide = r[0][0] == "D";
        double d0 = v(1), l0 = v(2);
        if (d0 < 0) { l0 -= d0; d0 = 0; }
        if (l0 < 0) { d0 -= l0; l0 = 0; }
        if (word == "期初借方") return debitSide ? (d0 - l0) - v(3) + v(4) : 0;
        if (word == "期初贷方") return debitSide ? 0 : (l0 - d0) - v(4) + v(3);
        if (word == "期末借方") return v(5);
        if (word == "期末贷方") return v(6);
        if (word == "本期借方累计") return v(7);
        if (word == "本期贷方累计") return v(8);
        if (word == "本年借方累计" || word == "本年贷方累计") {
            double sum = 0;
            for (int m = 1; m <= months_; ++m)
                sum += db_.real(std::string("SELECT ") + (word == "本年借方累计" ? "Debit" : "Lend") +
                                std::to_string(m) + " FROM d_Bursary WHERE Id = '" + id + "'");
            return sum;
        }
        ADD_FAILURE() << "unknown amount word " << word;
        return 0;
    }

    const Db& db_;
    int period_;
    int months_;
    std::vector<std::vector<std::string>> lines_;
    std::vector<std::array<double, 4>> cells_;
};

} // namespace

TEST(Demo, DefaultStatementsAddUpOnTheDemo)
{
    Db db(DemoTemplate());
    // Balance sheet after the close of February: total assets equal
    // liabilities plus equity, at the opening and at the period's end.
    StatementCalc bs(db, 1, 2, 2);
    EXPECT_GT(bs.cell(19, 1), 0.0);
    EXPECT_NEAR(bs.cell(19, 0), bs.cell(19, 2), Cent);
    EXPECT_NEAR(bs.cell(19, 1), bs.cell(19, 3), Cent);
    // Income statement for January and February: the net profit is what the
    // carry-forward moved to 本年利润.
    StatementCalc is(db, 2, 2, 2);
    EXPECT_NEAR(is.cell(16, 1), db.real("SELECT LendYe2 - DebitYe2 FROM d_Bursary WHERE Id = '0000500004'"), Cent);
    EXPECT_NE(is.cell(1, 1), 0.0);
    // Cash-flow statement for the year so far: the net increase is the change
    // of cash and bank.
    StatementCalc cf(db, 3, 13, 12);
    EXPECT_NEAR(cf.cell(33, 0),
                db.real("SELECT SUM(DebitYe3 - DebitYe0) FROM d_Bursary WHERE Id IN ('0000100003', '0000100004')"),
                Cent);
    // The defaults that 取默认公式 restores are the same lines.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM d_CW_ReportDetail a JOIN d_CW_ReportDetail b ON b.Mid = -a.Mid AND "
                         "b.RowNo = a.RowNo AND b.C = a.C AND b.D = a.D AND b.G = a.G AND b.H = a.H WHERE a.Mid > 0"),
              db.integer("SELECT COUNT(*) FROM d_CW_ReportDetail WHERE Mid > 0"));
}
