// A small trading company's stock side carried over the turn of the year:
// the months closed one by one, the year closed, and the new year's
// openings, settlements and books checked against the old year's closing
// figures worked out by hand.
#include "PostingBooks.h"
#include "database/tests/TemplateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace postingtest;

namespace {

const char* kCash = "0000100003";

BillHead head(int type, const std::string& date, const std::string& uid = "", double amount = 0)
{
    BillHead h;
    h.type = type;
    h.date = date;
    h.uid = uid;
    h.amount = amount;
    return h;
}

BillLine money(double amount)
{
    BillLine l{"", 0, 0, amount};
    l.bid = kCash;
    return l;
}

int closeMonth(Books& b)
{
    return b.s().callProcedure("D_SetMonthOver;1", {{"@nMode", Variant(0)}, {"@ErrorMessage", Variant("")}}).returnValue;
}

int undoMonth(Books& b)
{
    return b.s().callProcedure("D_SetMonthOver;1", {{"@nMode", Variant(1)}, {"@ErrorMessage", Variant("")}}).returnValue;
}

// Closes the months before `month`.
void closeUpTo(Books& b, int month)
{
    while (b.count("select SValue from d_SystemData where SName = 'Period'") < month)
        ASSERT_EQ(closeMonth(b), 0);
}

// Closes the months still open and the year.
void closeTheYear(Books& b)
{
    while (b.count("select SValue from d_SystemData where SName = 'Period'") <= 12)
        ASSERT_EQ(closeMonth(b), 0);
    ASSERT_EQ(b.s().callProcedure("D_JXC_YearClose;1", {{"@nMode", Variant(0)}}).returnValue, 0);
}

// Settles `amount` (in the settled bill's own sense) of `bill` by `payer`,
// as the payment window saves it.
int settle(Books& b, long long payer, long long bill, double amount)
{
    return b.s()
        .callProcedure("d_SaveGathering;1", {{"@szUID", Variant("")}, {"@nBilid", Variant(payer)},
                                             {"@nGatheringBilId", Variant(bill)}, {"@dAmount", Variant(amount)},
                                             {"@nType", Variant(2)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}})
        .returnValue;
}

// What a posted payment or receipt has allocated to other bills, as its
// window lists it (the amounts in each settled bill's own sense).
std::map<long long, double> allocated(Books& b, long long payer)
{
    std::map<long long, double> out;
    const auto r = b.s().callProcedure("d_SaveGathering;1", {{"@szUID", Variant("")}, {"@nBilid", Variant(payer)},
                                                             {"@nGatheringBilId", Variant(0)}, {"@dAmount", Variant(0)},
                                                             {"@nType", Variant(0)}, {"@nMode", Variant(1)},
                                                             {"@Memo", Variant("")}});
    for (const auto& row : r.resultSet.rows)
        out[row[0].toInt64()] += row[8].toDouble();
    return out;
}

double ys(Books& b, const char* uid)
{
    return b.real("select YSamount from d_Utype where Id = ?", {Variant(uid)});
}

} // namespace

// What is left to settle crosses the year whole: an advance not yet
// allocated is still there to settle the new year's sales, and a bill kept
// open keeps what settled it, what those receipts allocated and the
// returns made from it, so the settlement books read in the new year as
// they did on the last day of the old one.
TEST(YearTurn, WhatIsLeftToSettleCrossesTheYearWhole)
{
    Books b;
    ASSERT_EQ(b.post(head(2, "01-03", "S1", 200), {{"G1", 20, 10}}), 0);
    ASSERT_NO_FATAL_FAILURE(closeUpTo(b, 11));
    // C2 pays 300 in advance; nothing is allocated yet.
    long long advance = 0;
    ASSERT_EQ(b.post(head(14, "11-20", "C2", 300), {money(300)}, &advance), 0);
    // C1 buys 7 for 140, returns 2 of them (40), and pays 100 that settles
    // 120 of the sale and the whole return: 20 of the sale stays open, and
    // 20 of the receipt is not allocated.
    long long sale = 0, ret = 0, receipt = 0;
    ASSERT_NO_FATAL_FAILURE(closeUpTo(b, 12));
    ASSERT_EQ(b.post(head(12, "12-01", "C1", 140), {{"G1", 7, 20}}, &sale), 0);
    BillHead rh = head(13, "12-02", "C1", 40);
    rh.sourceType = 12;
    BillLine rl{"G1", 2, 20};
    rl.source = b.count("select min(Rec) from d_BilDetail where Bilid = ?", {Variant(sale)});
    ASSERT_EQ(b.post(rh, {rl}, &ret), 0);
    b.s().exec("update d_Bilndx set SourceBilid = ? where BilId = ?", {Variant(sale), Variant(ret)});
    ASSERT_EQ(b.post(head(14, "12-03", "C1", 100), {money(100)}, &receipt), 0);
    ASSERT_EQ(settle(b, receipt, ret, -40), 0);
    ASSERT_EQ(settle(b, receipt, sale, 120), 0);
    // A sale settled in full by another receipt goes with the year.
    long long paidSale = 0, paidReceipt = 0;
    ASSERT_EQ(b.post(head(12, "12-04", "C1", 60), {{"G1", 3, 20}}, &paidSale), 0);
    ASSERT_EQ(b.post(head(14, "12-05", "C1", 60), {money(60)}, &paidReceipt), 0);
    ASSERT_EQ(settle(b, paidReceipt, paidSale, 60), 0);

    // What the settlement window and book show on the last day.
    const std::map<long long, double> receiptAllocated = {{sale, 120}, {ret, -40}};
    EXPECT_EQ(allocated(b, receipt), receiptAllocated);
    auto balanceBook = [&](const std::string& from, const std::string& to) {
        std::map<long long, std::tuple<double, double, double>> out; // settled, amount, returned
        const auto r = b.s().callProcedure("d_Jxc_BalanceQuery;1", {{"@Uid", Variant("C1")}, {"@StartDate", Variant(from)},
                                                                    {"@EndDate", Variant(to)}, {"@ckind", Variant("S")}});
        for (const auto& row : r.resultSet.rows)
            out[row[10].toInt64()] = {row[6].toDouble(), row[8].toDouble(), row[9].toDouble()};
        return out;
    };
    const std::string oldYear = std::to_string(b.year);
    const auto lastDay = balanceBook(oldYear + "-12-01", oldYear + "-12-31");
    EXPECT_NEAR(std::get<2>(lastDay.at(sale)), 40, 1e-9);
    EXPECT_NEAR(ys(b, "C1"), 140 - 40 - 100 + 60 - 60, 1e-9);
    EXPECT_NEAR(ys(b, "C2"), -300, 1e-9);

    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    EXPECT_EQ(b.invariants(), "");
    EXPECT_NEAR(ys(b, "C1"), 0, 1e-9);
    EXPECT_NEAR(ys(b, "C2"), -300, 1e-9);
    // The bills still open and everything tied to them stay; the sale
    // settled in full and its receipt go.
    for (long long id : {advance, sale, ret, receipt})
        EXPECT_EQ(b.count("select count(*) from d_Bilndx where BilId = ? and Draft = 2", {Variant(id)}), 1) << id;
    for (long long id : {paidSale, paidReceipt})
        EXPECT_EQ(b.count("select count(*) from d_Bilndx where BilId = ?", {Variant(id)}), 0) << id;
    EXPECT_EQ(allocated(b, receipt), receiptAllocated);
    EXPECT_EQ(balanceBook(oldYear + "-12-01", oldYear + "-12-31").at(sale), lastDay.at(sale));

    // In the new year C2's advance settles a new sale; C1 pays the 20
    // left of the sale.
    const std::string next = std::to_string(b.year + 1);
    long long newSale = 0, newReceipt = 0;
    ASSERT_EQ(b.post(head(12, next + "-01-10", "C2", 250), {{"G1", 5, 50}}, &newSale), 0);
    // A receipt that went with the old year settles nothing any more.
    EXPECT_EQ(settle(b, paidReceipt, newSale, 10), -2);
    EXPECT_EQ(settle(b, advance, newSale, 250), 0);
    EXPECT_NEAR(b.real("select BalanceAmount from d_view_VchBalance where BilId = ?", {Variant(newSale)}), 0, 1e-9);
    ASSERT_EQ(b.post(head(14, next + "-01-11", "C1", 20), {money(20)}, &newReceipt), 0);
    EXPECT_EQ(settle(b, newReceipt, sale, 20), 0);
    EXPECT_EQ(b.count("select count(*) from d_view_VchBalance where Uid in ('C1', 'C2') and IsFinished = 0"), 0);
    EXPECT_NEAR(ys(b, "C1"), -20, 1e-9);
    EXPECT_NEAR(ys(b, "C2"), -50, 1e-9);
    EXPECT_EQ(b.invariants(), "");

    // Where payments are not settled bill by bill, no receipt is ever
    // allocated: none is kept for it.
    Books byAmount;
    byAmount.s().exec("update d_SystemData set SValue = '1' where SName = 'PayGetKind'");
    ASSERT_EQ(byAmount.post(head(14, "01-20", "C2", 300), {money(300)}), 0);
    ASSERT_NO_FATAL_FAILURE(closeTheYear(byAmount));
    EXPECT_EQ(byAmount.count("select count(*) from d_Bilndx"), 0);
    EXPECT_NEAR(ys(byAmount, "C2"), -300, 1e-9);
    EXPECT_EQ(byAmount.invariants(), "");
}

// The single-goods analysis shows this year's months: a sale of last year
// kept open over the year close is not counted again in the same month of
// the new year.
TEST(YearTurn, TheGoodsMonthsOfTheNewYearLeaveOutLastYearsBills)
{
    Books b;
    ASSERT_EQ(b.post(head(2, "01-02", "S1", 100), {{"G1", 10, 10}}), 0);
    BillLine sold{"G1", 4, 20};
    ASSERT_EQ(b.post(head(12, "01-10", "C1", 80), {sold}), 0);
    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    ASSERT_EQ(b.count("select count(*) from d_Bilndx where BilType = 12"), 1);
    ASSERT_EQ(b.post(head(12, std::to_string(b.year + 1) + "-01-20", "C1", 50), {{"G1", 2, 25}}), 0);
    for (const char* kind : {" ", "C", "A"}) {
        const auto r = b.s().callProcedure("d_Jxc_GoodsAssay;1", {{"@cKind", Variant(kind)}, {"@szId", Variant("G1")}});
        ASSERT_EQ(r.resultSet.rows.size(), 1u) << kind;
        const auto& row = r.resultSet.rows[0];
        EXPECT_EQ(row[0].toInt64(), 1) << kind;
        EXPECT_NEAR(row[1].toDouble(), 2, 1e-9) << kind;
        EXPECT_NEAR(row[2].toDouble(), 50, 1e-9) << kind;
        EXPECT_NEAR(row[3].toDouble(), 50 - 20, 1e-9) << kind;
    }
}

// A year of stock work in two warehouses, with its months closed (one of
// them undone for a late bill and closed again), carried into the new
// year: each stream opens on its closing quantity and value, layered goods
// issue from last year's layers at their costs, consigned goods are held
// as they were, and dates in a closed month or the closed year are
// refused.
TEST(YearTurn, StockOpensOnLastYearsClosingByCostMethod)
{
    Books b;
    // G1 average, G2 FIFO, G3 LIFO.
    ASSERT_EQ(b.post(head(2, "01-05", "S1", 100 + 40 + 20), {{"G1", 10, 10}, {"G2", 5, 8}, {"G3", 4, 5}}), 0);
    ASSERT_EQ(b.post(head(2, "01-06", "S1", 60 + 28), {{"G2", 5, 12}, {"G3", 4, 7}}), 0);
    BillHead w2 = head(2, "01-07", "S2", 78);
    w2.sid = "W2";
    ASSERT_EQ(b.post(w2, {{"G1", 6, 13}}), 0);
    ASSERT_EQ(b.post(head(12, "01-10", "C1", 80 + 45), {{"G1", 4, 20}, {"G2", 3, 15}}), 0);
    BillHead move = head(21, "01-11");
    move.sid2 = "W2";
    ASSERT_EQ(b.post(move, {{"G2", 1, 1}}), 0);
    ASSERT_EQ(b.post(head(28, "01-12"), {{"G3", 1, 1}}), 0);
    ASSERT_EQ(b.post(head(51, "01-13", "C2"), {{"G1", 2, 15}}), 0);
    ASSERT_EQ(closeMonth(b), 0);
    // January is closed: a late bill is refused until the close is undone.
    EXPECT_EQ(b.post(head(2, "01-20", "S1", 32), {{"G1", 2, 16}}), -12);
    ASSERT_EQ(undoMonth(b), 0);
    ASSERT_EQ(b.post(head(2, "01-20", "S1", 32), {{"G1", 2, 16}}), 0);
    ASSERT_EQ(closeMonth(b), 0);
    EXPECT_EQ(b.invariants(), "");

    // Closing figures per goods and warehouse, worked by hand.
    // G1/W1: 10 at 10, 4 sold (40), 2 consigned (20), 2 at 16 -> 6, 72.
    // G2/W1: 5 at 8 and 5 at 12, 3 sold and 1 moved from the 8s -> 1 at 8, 5 at 12.
    // G3/W1: 4 at 5 and 4 at 7, 1 lost from the 7s -> 4 at 5, 3 at 7.
    const std::map<std::pair<std::string, std::string>, std::pair<double, double>> closing = {
        {{"G1", "W1"}, {6, 72}}, {{"G1", "W2"}, {6, 78}}, {{"G2", "W1"}, {6, 68}},
        {{"G2", "W2"}, {1, 8}},  {{"G3", "W1"}, {7, 41}}};
    auto expectStock = [&](const char* step) {
        SCOPED_TRACE(step);
        std::map<std::pair<std::string, std::string>, std::pair<double, double>> held;
        for (const auto& row : b.s().query("select Gid, SId, Num, Amount from d_stockGoods where abs(Num) > 1e-9").rows)
            held[{row[0].toString(), row[1].toString()}] = {row[2].toDouble(), row[3].toDouble()};
        EXPECT_EQ(held, closing);
        EXPECT_EQ(b.invariants(), "");
    };
    expectStock("last day");
    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    expectStock("first day");
    // The new year's stock book opens on the closing figures.
    const std::string next = std::to_string(b.year + 1);
    for (const auto& [key, figures] : closing) {
        const auto r = b.s().callProcedure("d_GetGoodBeginData;1", {{"@szGId", Variant(key.first)}, {"@szSId", Variant(key.second)},
                                                                   {"@szbeginDate", Variant(next + "-01-01")}});
        EXPECT_NEAR(r.param("@inNum").toDouble() - r.param("@outNum").toDouble(), figures.first, 1e-9) << key.first << key.second;
        EXPECT_NEAR(r.param("@inAmount").toDouble() - r.param("@outAmount").toDouble(), figures.second, 1e-9)
            << key.first << key.second;
    }
    EXPECT_NEAR(b.real("select CostAmount from d_Commission where Type = 2 and Uid = 'C2' and Gid = 'G1'"), 20, 1e-9);

    // Dates of the closed year are refused, and so are those of a closed
    // month of the new year.
    const std::string before = b.fingerprint();
    EXPECT_EQ(b.post(head(2, std::to_string(b.year) + "-12-31", "S1", 10), {{"G1", 1, 10}}), -203);
    EXPECT_EQ(b.fingerprint(), before);

    // The first issues of the new year take last year's layers at their costs.
    long long sale = 0;
    BillHead s = head(12, next + "-01-15", "C1", 2 * 20 + 4 * 15 + 4 * 30);
    ASSERT_EQ(b.post(s, {{"G2", 2, 20}, {"G3", 4, 15}, {"G1", 4, 30}}, &sale), 0);
    const auto costs = b.s().query("select Gid, CostAmount from d_BilDetail where Bilid = ? order by Rec", {Variant(sale)});
    ASSERT_EQ(costs.rows.size(), 3u);
    EXPECT_NEAR(costs.rows[0][1].toDouble(), 8 + 12, 1e-9);     // FIFO: the last 8, then a 12
    EXPECT_NEAR(costs.rows[1][1].toDouble(), 3 * 7 + 5, 1e-9);  // LIFO: the three 7s, then a 5
    EXPECT_NEAR(costs.rows[2][1].toDouble(), 4 * 12, 1e-9);     // average 72 / 6
    // Consigned goods settle at their cost of last year.
    long long settled = 0;
    ASSERT_EQ(b.post(head(53, next + "-01-16", "C2", 36), {{"G1", 2, 18}}, &settled), 0);
    EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ? and Gid <> ''", {Variant(settled)}), 20, 1e-9);
    ASSERT_EQ(closeMonth(b), 0);
    EXPECT_EQ(b.post(head(2, next + "-01-31", "S1", 10), {{"G1", 1, 10}}), -12);
    EXPECT_EQ(b.invariants(), "");
}

// The stock on the last day of the closed year, read in the new year, is
// what the new year opened with: the openings lie before every day of the
// new year's books, so the stock at a date, what moved after it (the
// stock count's book quantity), the movement table's closing and the
// best sellers' stock before the range read them as such.
TEST(YearTurn, TheStockOfTheLastDayIsTheNewYearsOpening)
{
    Books b;
    BillHead w2 = head(2, "01-05", "S1", 40);
    w2.sid = "W2";
    ASSERT_EQ(b.post(w2, {{"G2", 5, 8}}), 0);
    ASSERT_EQ(b.post(head(2, "01-05", "S1", 100), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(head(12, "01-06", "C1", 80), {{"G1", 4, 20}}), 0);
    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    const std::string last = std::to_string(b.year) + "-12-31";
    const std::string next = std::to_string(b.year + 1);
    ASSERT_EQ(b.post(head(2, next + "-01-05", "S1", 32), {{"G1", 2, 16}}), 0);

    for (const auto& [sid, date, num, amount] : std::vector<std::tuple<std::string, std::string, double, double>>{
             {"W1", last, 6, 60}, {"", last, 6, 60}, {"W1", next + "-01-04", 6, 60}, {"W1", next + "-01-05", 8, 92}}) {
        const auto r = b.s().callProcedure("d_GetOneGoodCurrent;1", {{"@szGId", Variant("G1")}, {"@szSId", Variant(sid)},
                                                                    {"@szEndDate", Variant(date)}});
        EXPECT_NEAR(r.param("@dNum").toDouble(), num, 1e-9) << sid << " " << date;
        EXPECT_NEAR(r.param("@dAmount").toDouble(), amount, 1e-9) << sid << " " << date;
    }
    // A count of the last day entered in the new year: its book stock.
    const auto moved = b.s().callProcedure("d_CheckCountNum;1", {{"@szSid", Variant("W1")}, {"@szGid", Variant("G1")},
                                                                 {"@szDate", Variant(last)}});
    EXPECT_NEAR(moved.param("@Num").toDouble(), 2, 1e-9);
    EXPECT_NEAR(moved.param("@Amount").toDouble(), 32, 1e-9);
    const auto counted = b.s().callProcedure("d_Jxc_CheckCountDetail;1", {{"@nMid", Variant(0)}, {"@Sid", Variant("W1")},
                                                                          {"@Gid", Variant("")}, {"@cKind", Variant("G")},
                                                                          {"@szDate", Variant(last)}});
    std::map<std::string, std::pair<double, double>> book;
    for (const auto& row : counted.resultSet.rows)
        book[row[0].toString()] = {row[9].toDouble(), row[10].toDouble()};
    EXPECT_EQ(book["G1"], std::make_pair(6.0, 60.0));
    EXPECT_EQ(book["G2"], std::make_pair(0.0, 0.0));
    // The movement table up to the last day: what moved after it.
    const auto later = b.s().callProcedure("d_jxc_StockChangeBil;1", {{"@lMode", Variant("2")}, {"@szBeginDate", Variant("")},
                                                                      {"@enddate", Variant(last)}, {"@szSId", Variant("")}});
    const long long g1 = b.count("select Rec from d_Goods where Id = 'G1'");
    std::map<long long, std::pair<double, double>> after;
    for (const auto& row : later.resultSet.rows)
        if (std::fabs(row[1].toDouble()) > 1e-9 || std::fabs(row[2].toDouble()) > 0.005)
            after[row[0].toInt64()] = {row[1].toDouble(), row[2].toDouble()};
    EXPECT_EQ(after, (std::map<long long, std::pair<double, double>>{{g1, {2.0, 32.0}}}));
    // Best sellers of January, by the stock before it.
    const auto sellers = b.s().callProcedure("d_jxc_salable;1", {{"@szSid", Variant("")}, {"@cMode", Variant("N")},
                                                                 {"@dNum", Variant(0.0)}, {"@szBeginDate", Variant(next + "-01-01")},
                                                                 {"@szEndDate", Variant(next + "-01-31")}});
    std::map<std::string, double> before;
    for (const auto& row : sellers.resultSet.rows)
        before[row[1].toString()] = row[2].toDouble();
    EXPECT_NEAR(before["goods G1"], 6, 1e-9);
    EXPECT_NEAR(before["goods G2"], 5, 1e-9);
}

// The year after a close starts on the day after the closed year ended
// and runs for a year with no day left out: after a first year that began
// inside January, the next starts on January 1; after a same-day chain
// ending on the 28th, the days up to December 31 are the next year's
// first; a February of a leap year keeps its 29th. Each case: the
// closed year's periods, the first and last day of the next year and a
// day of it that must take a bill.
TEST(YearTurn, TheNextYearStartsTheDayAfterTheClosedOneEnds)
{
    auto day = [](int year, int month, int d) {
        char out[32];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, d);
        return std::string(out);
    };
    struct Case {
        const char* name;
        int year;
        std::vector<std::pair<std::string, std::string>> periods;
        std::string first, last, billDay;
    };
    std::vector<Case> cases;
    {
        // Begun on January 15, then calendar months.
        Case c{"begun inside January", 2026, {}, "2027-01-01", "2027-12-31", "2027-01-05"};
        c.periods.push_back({"2026-01-15", "2026-01-31"});
        const int ends[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int m = 2; m <= 12; ++m)
            c.periods.push_back({day(2026, m, 1), day(2026, m, ends[m])});
        cases.push_back(c);
    }
    {
        // The chain from January 30: January 31 to February 28, then the
        // 1st or 29th to the 28th; the next year holds February 29.
        Case c{"same-day chain from January 30", 2027, {}, "2027-12-29", "2028-12-28", "2028-01-02"};
        c.periods.push_back({"2027-01-01", "2027-01-30"});
        c.periods.push_back({"2027-01-31", "2027-02-28"});
        c.periods.push_back({"2027-03-01", "2027-03-28"});
        for (int m = 4; m <= 12; ++m)
            c.periods.push_back({day(2027, m - 1, 29), day(2027, m, 28)});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        b.s().exec("delete from d_MonthProc");
        for (size_t i = 0; i < c.periods.size(); ++i)
            b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (?, ?, ?, 0)",
                       {Variant(static_cast<long long>(i + 1)), Variant(c.periods[i].first), Variant(c.periods[i].second)});
        b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (13, ?, ?, 0)",
                   {Variant(c.periods.back().second), Variant(c.periods.back().second)});
        ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
        const auto next = b.s().query("select period, StartDate, EndDate from d_MonthProc where period between 1 and 12"
                                      " order by period");
        ASSERT_EQ(next.rows.size(), 12u);
        EXPECT_EQ(next.rows.front()[1].toString(), c.first);
        EXPECT_EQ(next.rows.back()[2].toString(), c.last);
        // Each period starts on the day after the one before ends.
        for (size_t i = 1; i < next.rows.size(); ++i) {
            const std::string end = next.rows[i - 1][2].toString();
            const std::string start = next.rows[i][1].toString();
            const int y = std::stoi(end.substr(0, 4)), m = std::stoi(end.substr(5, 2)), d = std::stoi(end.substr(8, 2));
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            const int monthDays[] = {0, 31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const std::string after = d < monthDays[m] ? day(y, m, d + 1) : m < 12 ? day(y, m + 1, 1) : day(y + 1, 1, 1);
            EXPECT_EQ(start, after) << "period " << i + 1;
        }
        EXPECT_EQ(b.post(head(2, c.billDay, "S1", 10), {{"G1", 1, 10}}), 0);
        EXPECT_EQ(b.invariants(), "");
    }
}

// An accounting year whose months run from the 26th to the 25th starts in
// the December before its calendar year: those days are days of its first
// period, for bills and their vouchers alike, in the first year and in
// every year after the close; the days after its last period belong to the
// next year. The trend book of the year reads the same days.
TEST(YearTurn, AYearFromThe26thTo25thTakesItsDaysOfDecember)
{
    Books b;
    const int y = b.year;
    auto day = [](int year, int month, int d) {
        char out[32];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, d);
        return std::string(out);
    };
    b.s().exec("delete from d_MonthProc");
    for (int m = 1; m <= 12; ++m)
        b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (?, ?, ?, 0)",
                   {Variant(m), Variant(m == 1 ? day(y - 1, 12, 26) : day(y, m - 1, 26)), Variant(day(y, m, 25))});
    b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (13, ?, ?, 0)",
               {Variant(day(y, 12, 25)), Variant(day(y, 12, 25))});
    auto cite = [&](long long bill, const std::string& date) {
        return b.s()
            .callProcedure("D_Cw_CreateCiteAccount;1", {{"@szBilID", Variant(std::to_string(bill))}, {"@szDate", Variant(date)},
                                                        {"@szBilNumber", Variant("")}, {"@nPeriod", Variant(1)},
                                                        {"@InPutID", Variant("")}})
            .returnValue;
    };
    long long first = 0;
    ASSERT_EQ(b.post(head(2, day(y - 1, 12, 28), "S1", 100), {{"G1", 10, 10}}, &first), 0);
    EXPECT_EQ(cite(first, day(y - 1, 12, 28)), 0);
    b.s().exec("update d_CW_Bilndx set Checke = 'A', Accounter = 'A'");
    EXPECT_EQ(b.post(head(12, day(y, 1, 26), "C1", 20), {{"G1", 1, 20}}), -16);
    ASSERT_NO_FATAL_FAILURE(closeUpTo(b, 13));
    // The days after the last period are the next year's.
    EXPECT_EQ(b.post(head(2, day(y, 12, 27), "S1", 10), {{"G1", 1, 10}}), -203);
    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    EXPECT_EQ(b.s().scalar("select StartDate from d_MonthProc where period = 1").toString(), day(y, 12, 26));
    long long next = 0;
    ASSERT_EQ(b.post(head(2, day(y, 12, 27), "S1", 12), {{"G1", 1, 12}}, &next), 0);
    EXPECT_EQ(cite(next, day(y, 12, 27)), 0);
    // The days of the closed year are refused.
    EXPECT_EQ(b.post(head(2, day(y, 12, 25), "S1", 10), {{"G1", 1, 10}}), -203);
    const auto trend = b.s().callProcedure("d_Jxc_YearMonthDay;1", {{"@szUID", Variant("")}, {"@szEID", Variant("")},
                                                                   {"@szGID", Variant("")}, {"@szDId", Variant("")},
                                                                   {"@szSId", Variant("")}, {"@cKind", Variant("I")}});
    ASSERT_EQ(trend.resultSet.rows.size(), 1u);
    EXPECT_EQ(trend.resultSet.rows[0][7].toInt64(), next);
    EXPECT_EQ(b.invariants(), "");
}

// Goods held by a consignee over the year end are settled in the new year
// at the cost they left stock with, and what is still held stays in the
// holding at its share of that cost.
TEST(YearTurn, GoodsHeldByAConsigneeAreSettledInTheNewYearAtTheirCost)
{
    Books b;
    ASSERT_EQ(b.post(head(2, "01-02", "S1", 100), {{"G1", 10, 10}}), 0);
    ASSERT_EQ(b.post(head(2, "01-03", "S1", 70), {{"G1", 5, 14}}), 0);
    // 6 sent at an agreed 20 each; they leave stock at the average 11.33.
    ASSERT_EQ(b.post(head(51, "01-10", "C1", 120), {{"G1", 6, 20}}), 0);
    const double cost = b.real("select CostAmount from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'");
    EXPECT_NEAR(cost, 68, 0.005);
    ASSERT_NO_FATAL_FAILURE(closeTheYear(b));
    EXPECT_NEAR(b.real("select IniCostAmount from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 68, 0.005);
    EXPECT_NEAR(b.real("select IniNum from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 6, 1e-9);

    const std::string next = std::to_string(b.year + 1);
    long long settled = 0;
    ASSERT_EQ(b.post(head(53, next + "-01-15", "C1", 100), {{"G1", 4, 25}}, &settled), 0);
    EXPECT_NEAR(b.real("select CostAmount from d_BilDetail where Bilid = ?", {Variant(settled)}), 45.33, 0.005);
    EXPECT_NEAR(b.real("select Num from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 2, 1e-9);
    EXPECT_NEAR(b.real("select CostAmount from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 68 - 45.33, 0.005);
    EXPECT_NEAR(ys(b, "C1"), 100, 0.005);
    EXPECT_EQ(b.invariants(), "");
}

// A year of months from the 26th to the 25th in a leap year, February 29
// inside the third month: each bill dated on a month's edge is the month it
// falls in everywhere (the bill, its stock and partner movements, its
// voucher and the ledger's period totals, the trend book), the trial
// balance of a whole month read from the period totals agrees with the
// same days read from the lines, and the months close one by one into a
// year whose months start on the same days.
TEST(YearTurn, BillsOnTheEdgesOfMonthsFromThe26thFallInTheirMonths)
{
    Books b;
    b.s().exec("update d_SystemData set SValue = '2028' where SName = 'CurrentYear'");
    b.s().exec("delete from d_MonthProc");
    auto day = [](int year, int month, int d) {
        char out[32];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, d);
        return std::string(out);
    };
    for (int m = 1; m <= 12; ++m)
        b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (?, ?, ?, 0)",
                   {Variant(m), Variant(m == 1 ? day(2027, 12, 26) : day(2028, m - 1, 26)), Variant(day(2028, m, 25))});
    b.s().exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (13, '2028-12-25', '2028-12-25', 0)");
    struct Bill {
        int type;
        std::string date, uid;
        double num, price;
        int period;
    };
    // Purchases from S1 and sales to C1 of one goods, on the edges.
    const Bill bills[] = {
        {2, "2027-12-26", "S1", 10, 10, 1}, {12, "2028-01-25", "C1", 4, 25, 1}, {2, "2028-01-26", "S1", 10, 13, 2},
        {12, "2028-02-25", "C1", 6, 25, 2}, {12, "2028-02-26", "C1", 5, 30, 3}, {12, "2028-02-29", "C1", 2, 30, 3},
    };
    // A month closes once its result is carried to the year's profit.
    auto closeWithResult = [&b]() {
        const int carried = b.s()
                                .callProcedure("D_CW_JieZhanShunYi;1", {{"@nMode", Variant(1)}, {"@Date", Variant("")},
                                                                       {"@InPutID", Variant("A")}, {"@NewBilID", Variant(0)},
                                                                       {"@ErrorMessage", Variant("")}})
                                .returnValue;
        EXPECT_TRUE(carried == 0 || carried == -2) << carried;
        b.s().exec("update d_CW_Bilndx set Checke = 'A', Accounter = 'A'");
        return closeMonth(b);
    };
    auto closeUpToWithResults = [&](int month) {
        while (b.count("select SValue from d_SystemData where SName = 'Period'") < month)
            ASSERT_EQ(closeWithResult(), 0);
    };
    for (const Bill& x : bills) {
        SCOPED_TRACE(x.date);
        // Bills are posted in the current month only.
        ASSERT_NO_FATAL_FAILURE(closeUpToWithResults(x.period));
        long long id = 0;
        ASSERT_EQ(b.post(head(x.type, x.date, x.uid, x.num * x.price), {{"G1", x.num, x.price}}, &id), 0);
        ASSERT_EQ(VoucherOf(b, id), 0);
        const Variant bid(id);
        EXPECT_EQ(b.count("select Period from d_Bilndx where BilId = ?", {bid}), x.period);
        EXPECT_EQ(b.count("select count(*) from d_StockMove where BilId = ? and Period <> ?", {bid, Variant(x.period)}), 0);
        EXPECT_EQ(b.count("select count(*) from d_ArapMove where BilId = ? and Period <> ?", {bid, Variant(x.period)}), 0);
        EXPECT_EQ(b.count("select count(*) from d_CW_Bilndx where SourceBilId = ? and period = ?", {bid, Variant(x.period)}), 1);
        b.s().exec("update d_CW_Bilndx set Checke = 'A', Accounter = 'A'");
    }
    EXPECT_EQ(LedgerAgainstBooks(b), "");
    // Sales per month in the trend book: 100, 150, then 150 + 60.
    const auto trend = b.s().callProcedure("d_Jxc_YearMonthDay;1", {{"@szUID", Variant("")}, {"@szEID", Variant("")},
                                                                   {"@szGID", Variant("")}, {"@szDId", Variant("")},
                                                                   {"@szSId", Variant("")}, {"@cKind", Variant("S")}});
    std::map<std::string, double> salesOf;
    for (const auto& r : trend.resultSet.rows)
        salesOf[r[0].toString()] += r[3].toDouble();
    EXPECT_EQ(salesOf, (std::map<std::string, double>{{"1", 100}, {"2", 150}, {"3", 210}}));
    // The receivable account's movements of each month, from the period
    // totals of the chart, against the partner's movements of its days.
    const std::string receivable = "0000100005";
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        const std::string p = std::to_string(m);
        const std::string from = b.s().scalar("select StartDate from d_MonthProc where period = ?", {Variant(m)}).toString();
        const std::string to = b.s().scalar("select EndDate from d_MonthProc where period = ?", {Variant(m)}).toString();
        const double partner = b.real("select coalesce(sum(YSAmount), 0) from d_ArapMove where Uid = 'C1' and Date >= ?"
                                      " and Date <= ?",
                                      {Variant(from), Variant(to)});
        EXPECT_NEAR(b.real("select Debit" + p + " - Lend" + p + " from d_Bursary where Id = ?", {Variant(receivable)}), partner,
                    0.005);
        // The trial balance of the whole month (period totals) and of its
        // days split at the 29th (the lines) agree.
        auto balance = [&](const std::string& begin, const std::string& end) {
            const auto r = b.s().callProcedure("D_CW_AccountBalance;1",
                                               {{"@szBeginDate", Variant(begin)}, {"@szEndDate", Variant(end)},
                                                {"@szBaccount", Variant(receivable)}, {"@szEaccount", Variant(receivable)},
                                                {"@nInclude", Variant(0)}});
            EXPECT_EQ(r.resultSet.rows.size(), 1u);
            return r.resultSet.rows.empty() ? std::vector<double>{}
                                            : std::vector<double>{r.resultSet.rows[0][4].toDouble(), r.resultSet.rows[0][5].toDouble(),
                                                                  r.resultSet.rows[0][6].toDouble(), r.resultSet.rows[0][9].toDouble()};
        };
        const auto whole = balance(from, to);
        ASSERT_EQ(whole.size(), 4u);
        if (m == 3) {
            const auto head28 = balance(from, "2028-02-28"), tail29 = balance("2028-02-29", to);
            ASSERT_EQ(head28.size(), 4u);
            ASSERT_EQ(tail29.size(), 4u);
            EXPECT_NEAR(whole[0], head28[0], 0.005);
            EXPECT_NEAR(whole[1], head28[1] + tail29[1], 0.005);
            EXPECT_NEAR(whole[3], tail29[3], 0.005);
            EXPECT_NEAR(whole[1], 210, 0.005);
        }
        EXPECT_NEAR(whole[1] - whole[2], partner, 0.005);
    }
    // The receivable book of the third month: 250 owed at its start.
    const auto book = b.s().callProcedure("D_APAPBOOK;1", {{"@mode", Variant("1")}, {"@islie", Variant(1)}, {"@UId", Variant("")},
                                                           {"@szBeginDate", Variant("2028-02-26")},
                                                           {"@szEndDate", Variant("2028-03-25")}});
    bool seen = false;
    for (const auto& r : book.resultSet.rows)
        if (r[0].toString() == "C1") {
            seen = true;
            EXPECT_NEAR(r[5].toDouble(), 250, 0.005);
            EXPECT_NEAR(r[6].toDouble(), 210, 0.005);
            EXPECT_NEAR(r[8].toDouble(), 460, 0.005);
        }
    EXPECT_TRUE(seen);
    ASSERT_NO_FATAL_FAILURE(closeUpToWithResults(13));
    ASSERT_EQ(b.s().callProcedure("D_JXC_YearClose;1", {{"@nMode", Variant(0)}}).returnValue, 0);
    EXPECT_EQ(b.s().scalar("select StartDate from d_MonthProc where period = 1").toString(), "2028-12-26");
    EXPECT_EQ(b.s().scalar("select StartDate from d_MonthProc where period = 3").toString(), "2029-02-26");
    EXPECT_EQ(b.s().scalar("select EndDate from d_MonthProc where period = 2").toString(), "2029-02-25");
    EXPECT_EQ(b.s().scalar("select EndDate from d_MonthProc where period = 12").toString(), "2029-12-25");
    // The new year opens on what C1 owes, in the partner and in the ledger.
    EXPECT_NEAR(ys(b, "C1"), 460, 0.005);
    EXPECT_NEAR(b.real("select DebitYe0 - LendYe0 from d_Bursary where Id = ?", {Variant(receivable)}), 460, 0.005);
    EXPECT_EQ(b.invariants(), "");
}
