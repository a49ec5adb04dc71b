// The demo account set is consistent: stock equals its movements, the
// trial balance balances in every period, and the ledger agrees with the
// stock, receivables and payables that the bills left behind.
#include "TemplateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
