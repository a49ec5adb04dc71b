// The demo company's quarter posted again from its opening: every bill is
// turned back into a staged bill and posted in date order through
// "D_createbill"; the stock movements (per bill, goods and warehouse), the
// line costs, the stock and the partner balances come out as the demo set
// holds them.
#include "database/tests/TemplateFixture.h"
#include "platform/sql/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

using karst::sql::ResultSet;
using karst::sql::Session;

namespace {

// Runs a query whose first column is a text key and whose next two are numbers, and keeps them as
// key -> (first, second). A key met twice would keep its later row, so the movement and line
// queries group by the columns their key is made of.
std::map<std::string, std::pair<double, double>> sums(Session& s, const std::string& sql)
{
    std::map<std::string, std::pair<double, double>> out;
    for (const auto& r : s.query(sql).rows)
        out[r[0].toString()] = {r[1].toDouble(), r[2].toDouble()};
    return out;
}

// Lists where two results part, or gives an empty string when they agree. A key missing from `got`
// is taken as 0/0, so a wanted row of zeros may be absent, and an extra row counts only when it
// holds something. The first number may differ by 1e-6, the second by less than 0.005: a wanted
// 10/100.00 accepts 10/100.004 and reports 10/100.01.
std::string differences(const std::map<std::string, std::pair<double, double>>& want,
                        const std::map<std::string, std::pair<double, double>>& got, const char* what)
{
    std::ostringstream o;
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        const auto g = it == got.end() ? std::pair<double, double>{0, 0} : it->second;
        if (std::fabs(g.first - v.first) > 1e-6 || std::fabs(g.second - v.second) >= 0.005)
            o << what << " " << k << ": " << g.first << "/" << g.second << " vs " << v.first << "/" << v.second << "; ";
    }
    for (const auto& [k, v] : got)
        if (!want.count(k) && (std::fabs(v.first) > 1e-6 || std::fabs(v.second) >= 0.005))
            o << what << " " << k << " extra; ";
    return o.str();
}

} // namespace

TEST(PostingDemo, TheQuarterPostedAgainFromItsOpeningGivesTheDemoBooks)
{
    const auto file = karst::database::test::TempDir() / "demo-repost.db";
    std::filesystem::copy_file(karst::database::test::DemoTemplate(), file, std::filesystem::copy_options::overwrite_existing);
    auto session = Session::openFile(file);
    Session& s = *session;
    const char* moves = "select BilId || '/' || Gid || '/' || Sid, sum(Num), sum(Amount) from d_StockMove where BilId > 0"
                        " group by BilId, Gid, Sid";
    const char* lines = "select Bilid || '/' || Gid || '/' || Sid || '/' || Kind, sum(Num), sum(CostAmount) from d_BilDetail"
                        " where Gid <> '' group by Bilid, Gid, Sid, Kind";
    const char* stock = "select Gid || '/' || SId, Num, Amount from d_stockGoods";
    const char* partners = "select Id, YSamount, YFamount from d_Utype";
    // Read before anything is changed, since the same database file is wound back and posted over
    // below.
    const auto wantMoves = sums(s, moves), wantLines = sums(s, lines), wantStock = sums(s, stock), wantPartners = sums(s, partners);
    // With no movements to compare, the check at the end would pass on nothing.
    ASSERT_FALSE(wantMoves.empty());

    // Back to the opening: only the BilId 0 movements and layers remain.
    s.begin();
    s.exec("delete from d_StockMove where BilId > 0");
    s.exec("delete from d_StockBatch where BilId > 0");
    // Has to follow the two deletes: what it sums are the movements left, so a layer goes back to
    // the quantity those give it.
    s.exec("update d_StockBatch set Num = (select coalesce(sum(m.Num), 0) from d_StockMove m where m.BatchRec = d_StockBatch.Rec)");
    // Price goes to 0 here and is worked out after the commit as Amount / Num for the rows that
    // hold goods: 4 pieces worth 50 get 12.5.
    s.exec("update d_stockGoods set Num = coalesce((select sum(m.Num) from d_StockMove m where m.Gid = d_stockGoods.Gid"
           " and m.Sid = d_stockGoods.SId), 0), Amount = coalesce((select sum(m.Amount) from d_StockMove m"
           " where m.Gid = d_stockGoods.Gid and m.Sid = d_stockGoods.SId), 0), Price = 0");
    s.exec("delete from d_ArapMove where BilId > 0");
    s.exec("update d_Utype set YSamount = YSamount00, YFamount = YFamount00");
    s.exec("delete from d_CommissionMove");
    s.exec("update d_Commission set Num = IniNum, Amount = IniAmount, CostAmount = IniCostAmount");
    s.exec("update d_OrderDetail set toNum = 0");
    s.exec("update d_BilDetail set ToNum = 0");
    s.exec("update d_MonthProc set Closed = 0");
    s.commit();
    // The stream prices as the opening left them.
    for (const auto& r : s.query("select Gid, SId, Num, Amount from d_stockGoods").rows)
        if (r[2].toDouble() > 0)
            s.exec("update d_stockGoods set Price = ? where Gid = ? and SId = ?",
                   {Variant(r[3].toDouble() / r[2].toDouble()), r[0], r[1]});

    // Read while the bills still carry Draft 2. The staging loop sets them to 3, and both loops
    // then walk this list. BilId settles the order within a day.
    const ResultSet bills = s.query("select BilId, Date, Period from d_Bilndx where Draft = 2 order by Date, BilId");
    // Every bill staged again as the save leaves it before posting. Lines
    // get new numbers when posted again, so the returns' SourceBilCode is
    // carried over to them.
    std::map<long long, std::vector<long long>> oldRecs;
    s.begin();
    for (const auto& b : bills.rows) {
        const long long id = b[0].toInt64();
        // The line numbers are noted in Rec order before the lines are deleted. The staged copy is
        // made in the same order, so that position i can pair an old line with its new one.
        for (const auto& r : s.query("select Rec from d_BilDetail where Bilid = ? order by Rec", {Variant(id)}).rows)
            oldRecs[id].push_back(r[0].toInt64());
        s.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, Red, DID, Custom1, Custom2,"
               " Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice,"
               " DiscountAmount, CostAmount, CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind, SourceBilCode, largess,"
               " taxtotal, debit, Lend) select Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, Red, DID, Custom1,"
               " Custom2, Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, Price, Amount, Discount,"
               " DiscountPrice, DiscountAmount, CostAmount, CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,"
               " SourceBilCode, largess, taxtotal, debit, Lend from d_BilDetail where Bilid = ? order by Rec",
               {Variant(id)});
        // Comes after the copy above, which reads these very rows.
        s.exec("delete from d_BilDetail where Bilid = ?", {Variant(id)});
        s.exec("update d_Bilndx set Draft = 3 where BilId = ?", {Variant(id)});
    }
    s.commit();
    int posted = 0;
    for (const auto& b : bills.rows) {
        const long long id = b[0].toInt64();
        s.begin();
        // The list runs over bills of different periods, so the current period is set to the
        // bill's own before it is posted.
        s.exec("update d_SystemData set SValue = ? where SName = 'Period'", {Variant(b[2].toInt64())});
        const auto r = s.callProcedure("D_createbill;1", {{"@nBilID", Variant(id)}});
        ASSERT_EQ(r.returnValue, 0) << "bill " << id << " of " << b[1].toString() << " goods " << r.param("@szGIDo").toString();
        const ResultSet now = s.query("select Rec from d_BilDetail where Bilid = ? order by Rec", {Variant(id)});
        // The pairing below goes by position and needs as many new lines as there were old ones.
        ASSERT_EQ(now.rowCount(), oldRecs[id].size());
        for (std::size_t i = 0; i < now.rowCount(); ++i)
            s.exec("update d_BakDly set SourceBilCode = ? where SourceBilCode = ?", {now.rows[i][0], Variant(oldRecs[id][i])});
        s.commit();
        ++posted;
    }
    EXPECT_EQ(posted, static_cast<int>(bills.rowCount()));
    // The same four queries as at the start, read now from the books just posted.
    EXPECT_EQ(differences(wantMoves, sums(s, moves), "movements"), "");
    EXPECT_EQ(differences(wantLines, sums(s, lines), "line costs"), "");
    EXPECT_EQ(differences(wantStock, sums(s, stock), "stock"), "");
    EXPECT_EQ(differences(wantPartners, sums(s, partners), "partner"), "");
}
