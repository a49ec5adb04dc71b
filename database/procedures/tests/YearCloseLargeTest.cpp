// The year close of a set of 100,000 posted bill lines, made by a generator
// of its own: 10,000 purchases and sales of ten lines each over the year,
// their stock and partner movements, settlements of two bills in three.
// The close is one savepoint far larger than the database keeps in memory;
// it must finish, and the new year must open with the stock, the partner
// balances and the open bills the generator's own model holds.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

using karst::sql::Session;
using postingtest::Books;

namespace yearclosetest {

constexpr int kLines = 100000;
constexpr int kBills = 10800;   // about; sales find no stock now and then
constexpr int kLinesPerBill = 10;
constexpr int kGoods = 200;
const char* const kWarehouses[] = {"W1", "W2"};
const char* const kPartners[] = {"S1", "S2", "C1", "C2"};

std::string yearGoodsId(int g)
{
    char b[16];
    std::snprintf(b, sizeof b, "L%04d", g);
    return b;
}

double yearCents(double v) { return std::round(v * 100) / 100; }

struct YearModel {
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> stock;   // num, value
    std::map<std::string, std::pair<double, double>> partners;                        // receivable, payable
    std::set<long long> openBills;
};

// Writes the year's bills as posting leaves them, straight into the tables,
// and returns what the books hold afterwards.
YearModel generateYear(Session& s, int year)
{
    YearModel m;
    std::mt19937 rng(7);
    s.begin();
    for (int g = 0; g < kGoods; ++g)
        s.exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName, CostKind) values (?, '00000', ?, 0, ?, ?, 0)",
               {Variant(yearGoodsId(g)), Variant(20000 + g), Variant(yearGoodsId(g)), Variant("goods " + yearGoodsId(g))});
    int lines = 0;
    for (int b = 0; lines < kLines; ++b) {
        const int day = std::min(364, b * 365 / kBills);
        // Day of the year as a date; days past the 28th fall on the 28th.
        const int month = 1 + day * 12 / 365;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, std::min(28, 1 + day - (month - 1) * 365 / 12));
        // Purchases first, so that sales find stock.
        const bool purchase = b < kBills / 5 || b % 3 == 0;
        const int type = purchase ? 2 : 12;
        const std::string uid = kPartners[(purchase ? 0 : 2) + static_cast<int>(rng() % 2)];
        const std::string sid = kWarehouses[rng() % 2];
        s.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values (?, ?, ?, ?, ?, ?, 2, 0)",
               {Variant(type), Variant(date), Variant("N" + std::to_string(b)), Variant(uid), Variant(sid), Variant(month)});
        const long long bil = s.lastIdentity();
        double total = 0;
        for (int l = 0; l < kLinesPerBill; ++l) {
            const std::string gid = yearGoodsId(static_cast<int>(rng() % kGoods));
            auto& st = m.stock[{gid, sid}];
            double num = 1 + rng() % 9;
            if (!purchase && st.first < num)
                num = st.first;   // sell what is there
            if (num <= 0 || lines == kLines)
                continue;
            ++lines;
            const double price = 10 + rng() % 90;
            const double amount = yearCents(num * price);
            const double cost = purchase ? amount : (num == st.first ? st.second : yearCents(st.second / st.first * num));
            st.first += purchase ? num : -num;
            st.second = yearCents(st.second + (purchase ? cost : -cost));
            total += amount;
            s.exec("insert into d_BilDetail (Bilid, BilType, Date, Period, Uid, Sid, Gid, Num, Price, Amount, DiscountPrice,"
                   " DiscountAmount, TaxAmount, CostAmount) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {Variant(bil), Variant(type), Variant(date), Variant(month), Variant(uid), Variant(sid), Variant(gid),
                    Variant(num), Variant(price), Variant(amount), Variant(price), Variant(amount), Variant(amount),
                    Variant(cost)});
            const long long line = s.lastIdentity();
            s.exec("insert into d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Uid, Num, Price, Amount, BalNum,"
                   " BalAmount) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {Variant(bil), Variant(type), Variant(line), Variant(date), Variant(month), Variant(gid), Variant(sid),
                    Variant(uid), Variant(purchase ? num : -num), Variant(yearCents(cost / num)),
                    Variant(purchase ? cost : -cost), Variant(st.first), Variant(st.second)});
        }
        total = yearCents(total);
        s.exec("update d_Bilndx set Amount = ? where BilId = ?", {Variant(total), Variant(bil)});
        auto& p = m.partners[uid];
        const double ys = purchase ? 0 : total, yf = purchase ? total : 0;
        s.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount) values (?, ?, ?, ?, ?, ?, ?)",
               {Variant(bil), Variant(type), Variant(date), Variant(month), Variant(uid), Variant(ys), Variant(yf)});
        if (b % 3 != 2) {   // paid on posting
            s.exec("insert into d_Gathering (BilId, GatherBilId, Uid, Date, Type, Amount) values (?, ?, ?, ?, ?, ?)",
                   {Variant(bil), Variant(bil), Variant(uid), Variant(date), Variant(purchase ? 1 : 2), Variant(total)});
            s.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount) values (?, ?, ?, ?, ?, ?, ?)",
                   {Variant(bil), Variant(type), Variant(date), Variant(month), Variant(uid), Variant(-ys), Variant(-yf)});
        } else {
            m.openBills.insert(bil);
            p.first = yearCents(p.first + ys);
            p.second = yearCents(p.second + yf);
        }
    }
    for (const auto& [key, v] : m.stock)
        s.exec("insert into d_stockGoods (Gid, SId, Num, Amount, Price) values (?, ?, ?, ?, ?)",
               {Variant(key.first), Variant(key.second), Variant(v.first), Variant(v.second),
                Variant(v.first > 0 ? v.second / v.first : 0.0)});
    for (const auto& [uid, v] : m.partners)
        s.exec("update d_Utype set YSamount = ?, YFamount = ? where Id = ?", {Variant(v.first), Variant(v.second), Variant(uid)});
    // The year is ready to close: every month closed, no vouchers.
    s.exec("update d_MonthProc set Closed = 1 where period between 1 and 12");
    s.exec("update d_SystemData set SValue = '13' where SName = 'Period'");
    s.commit();
    return m;
}

} // namespace yearclosetest

using namespace yearclosetest;

TEST(YearCloseLarge, AHundredThousandBillLinesCloseIntoTheOpeningsOfTheNextYear)
{
    Books books(0);
    Session& s = books.s();
    const YearModel m = generateYear(s, books.year);
    ASSERT_EQ(books.count("select count(*) from d_BilDetail"), kLines);
    ASSERT_EQ(books.invariants(), "");

    s.begin();
    const int rc = s.callProcedure("D_JXC_YearClose;1", {{"@nMode", Variant(0)}}).returnValue;
    s.commit();
    ASSERT_EQ(rc, 0);

    EXPECT_EQ(books.count("select SValue from d_SystemData where SName = 'CurrentYear'"), books.year + 1);
    EXPECT_EQ(books.invariants(), "");
    // One opening per stream with stock, holding the model's figures.
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> opened;
    for (const auto& r : s.query("select Gid, Sid, sum(Num), sum(Amount), count(*), max(BilType) from d_StockMove"
                                 " group by Gid, Sid").rows) {
        EXPECT_EQ(r[4].toInt64(), 1);
        EXPECT_EQ(r[5].toInt64(), 0);
        opened[{r[0].toString(), r[1].toString()}] = {r[2].toDouble(), r[3].toDouble()};
    }
    std::size_t streams = 0;
    for (const auto& [key, v] : m.stock) {
        if (std::fabs(v.first) < 1e-7 && std::fabs(v.second) < 0.005)
            continue;
        ++streams;
        EXPECT_NEAR(opened[key].first, v.first, 1e-6) << key.first << "/" << key.second;
        EXPECT_NEAR(opened[key].second, v.second, 0.005) << key.first << "/" << key.second;
    }
    EXPECT_EQ(opened.size(), streams);
    // Partners open with what the open bills leave; only those bills stay.
    for (const auto& [uid, v] : m.partners) {
        EXPECT_NEAR(books.real("select sum(YSAmount) from d_ArapMove where Uid = ?", {Variant(uid)}), v.first, 0.005) << uid;
        EXPECT_NEAR(books.real("select sum(YFAmount) from d_ArapMove where Uid = ?", {Variant(uid)}), v.second, 0.005) << uid;
    }
    EXPECT_EQ(books.count("select count(*) from d_ArapMove where BilType <> 0"), 0);
    std::set<long long> kept;
    for (const auto& r : s.query("select BilId from d_Bilndx").rows)
        kept.insert(r[0].toInt64());
    EXPECT_EQ(kept, m.openBills);
    EXPECT_EQ(books.count("select count(*) from d_BilDetail where Bilid not in (select BilId from d_Bilndx)"), 0);
    EXPECT_GT(books.count("select count(*) from d_BilDetail"), 0);
}
