// Gross profit per bill, the price analysis and one goods' months on the
// demo set after the scripted bills: the bills' figures against their
// posted lines and against the sales summary, the price analysis's row
// figures worked out by hand, and the windows from the menu.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "ParamsList.h"
#include "uBilProfitBook.h"
#include "uBilStatistic.h"
#include "uGoodsAssay.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uSaleAnalyse.h"

#include "database/TemplateBuilder.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>

using karst::uitest::Click;

namespace bookstest {
namespace {

// The fixture adds one helper for the profit procedure; the demo set, the posting and the query
// helpers come from BooksTest. The tests of the pure calculations, SaleAnalyseRows and
// GoodsAssayTable, are plain TESTs and get their lines by hand, so they need none of this.
class SummaryAnalysis : public BooksTest {
protected:
    // Mode 0 is used for the bills of a date range, mode 1 with a bill's id for the cost lines of
    // that bill. Blank dates, client, number and types stand for no restriction in these calls.
    // The default types take sales (12) and returns (13) together, so a caller who wants sales
    // alone must pass "12".
    std::unique_ptr<TSClientDataSet> Profit(int mode, int bilId, const std::string& begin, const std::string& end,
                                            const std::string& uid = "", const std::string& number = "",
                                            const std::string& types = "12,13")
    {
        // The start value is not 0, so a procedure that never sets its return code fails the check
        // below instead of passing by chance.
        int rc = -9;
        // Names and values are paired by position, ten of each, so a parameter added to one list
        // needs its value at the same place in the other.
        auto ds = Proc("D_Jxc_BilProfitBook;1",
                       {"@nMode", "@BilID", "@szBeginDate", "@szEndDate", "@GId", "@UId", "@EId", "@DId", "@Number ", "@Custom1"},
                       {Variant(mode), Variant(bilId), Variant(begin), Variant(end), Variant(""), Variant(uid), Variant(""),
                        Variant(""), Variant(number), Variant(types)},
                       &rc);
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // does not compile in a function that returns the data set.
        EXPECT_EQ(rc, 0);
        return ds;
    }
};

TEST_F(SummaryAnalysis, ProfitPerBillSumsItsLinesAndAgreesWithTheSalesSummary)
{
    // A fatal failure inside a helper only leaves the helper. The wrapper ends the test too, so
    // that nothing is compared against half-posted bills.
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    auto bills = Profit(0, 0, begin, end);
    double sales = 0, cost = 0;
    int scripted = 0;
    for (bills->First(); !bills->Eof(); bills->Next()) {
        const int id = bills->FieldByName("BILID")->AsInteger();
        SCOPED_TRACE(id);
        // The running totals take the signs as the procedure delivers them: a return must already
        // come out negative here, or the comparison with the books further down fails.
        sales += bills->FieldByName("discountAmount")->AsFloat();
        cost += bills->FieldByName("costamount")->AsFloat();
        // A cost detail sums to its row.
        auto lines = Profit(1, id, "", "", "", "", "");
        double ls = 0, lc = 0;
        for (lines->First(); !lines->Eof(); lines->Next()) {
            ls += lines->FieldByName("discountAmount")->AsFloat();
            lc += lines->FieldByName("costamount")->AsFloat();
        }
        // Money is compared to half a cent, which absorbs the rounding of summed doubles but not a
        // wrong cent. Quantities use 1e-9 in this file.
        EXPECT_NEAR(ls, bills->FieldByName("discountAmount")->AsFloat(), 0.005);
        EXPECT_NEAR(lc, bills->FieldByName("costamount")->AsFloat(), 0.005);
        // The scripted sale of 15 at 340 less 10 %: 4590 sold, 4000 cost.
        if (std::abs(bills->FieldByName("Num")->AsFloat() - 15) < 1e-9 &&
            std::abs(bills->FieldByName("discountAmount")->AsFloat() - 4590) < 0.005) {
            // 15 * 340 = 5100, less 10 % is 4590, which leaves 590 gross profit over the cost of
            // 4000. The hits are counted because the cost check inside the condition would pass
            // unnoticed if no bill matched.
            ++scripted;
            EXPECT_NEAR(bills->FieldByName("costamount")->AsFloat(), 4000, 0.005);
        }
    }
    EXPECT_EQ(scripted, 1);
    // Against the books: the sales and returns of the range, returns negated.
    const std::string range = " and Date >= '" + begin + "' and Date <= '" + end + "'";
    // The detail table holds a return's quantity and amounts as positive figures, so type 13 is
    // negated here. The coalesce turns the null that sum gives over no rows into 0.
    EXPECT_NEAR(sales, Real("select coalesce(sum(case when BilType = 13 then -DiscountAmount else DiscountAmount end), 0)"
                            " from d_BilDetail where Kind = 1 and BilType in (12, 13)" + range), 0.005);
    EXPECT_NEAR(cost, Real("select coalesce(sum(case when BilType = 13 then -CostAmount else CostAmount end), 0)"
                           " from d_BilDetail where Kind = 1 and BilType in (12, 13)" + range), 0.005);
    // Only sales: the returns drop out.
    auto onlySales = Profit(0, 0, begin, end, "", "", "12");
    double s12 = 0;
    for (onlySales->First(); !onlySales->Eof(); onlySales->Next())
        s12 += onlySales->FieldByName("discountAmount")->AsFloat();
    // With type 12 alone no sign has to be turned. A return still in the list would lower the left
    // side and break the equality.
    EXPECT_NEAR(s12, Real("select coalesce(sum(DiscountAmount), 0) from d_BilDetail where Kind = 1 and BilType = 12" + range), 0.005);
}

TEST_F(SummaryAnalysis, NumberTextIsMatchedLiterally)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // The newest sale with Draft = 2 supplies a number that is certain to exist in the books.
    const std::string number = Scalar("select Number from d_Bilndx where BilType = 12 and Draft = 2 order by BilId desc limit 1").toString();
    // A blank number does not filter, so the search below would find bills without proving
    // anything about the match.
    ASSERT_FALSE(number.empty());
    auto hit = Profit(0, 0, "", "", "", number);
    EXPECT_GE(hit->RecordCount(), 1);
    // Put into a LIKE pattern, "%" and "_" would match other text; pasted into the statement, a
    // lone quote would break it and the last text would make the condition true for every row.
    // Matched literally, each of them finds no bill.
    for (const char* text : {"'", "%", "_", "' or '1'='1"}) {
        SCOPED_TRACE(text);
        auto none = Profit(0, 0, "", "", "", text);
        EXPECT_EQ(none->RecordCount(), 0);
    }
}

TEST(SaleAnalyseRows, LowestHighestAndTotalsFromTheLines)
{
    // The price is compared only where hasPrice is true; in a case without one its 0 is just a
    // filler.
    struct Case {
        const char* what;
        std::vector<TSaleAnalyseLine> lines;
        double low, lowNum, high, highNum, num, amount, price;
        bool hasPrice;
    };
    // A line is quantity, price and date. Goods that leave come in with a negative quantity and
    // the result turns the sign. In the first case 10 at 5 and 30 at 7 make 40 for 50 + 210 = 260,
    // an average of 260 / 40 = 6.5. In the last case 3 go out and come back at 4, so quantity and
    // amount cancel to 0 while the lowest and highest still name 3 at 4.
    const Case cases[] = {
        {"two prices", {{-10, 5, "d1"}, {-30, 7, "d2"}}, 5, 10, 7, 30, 40, 260, 6.5, true},
        {"one line", {{-4, 2.5, "d"}}, 2.5, 4, 2.5, 4, 4, 10, 2.5, true},
        {"sold and returned", {{-3, 4, "d1"}, {3, 4, "d2"}}, 4, 3, 4, 3, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TSaleAnalyseRow r = AnalyseSaleLines(c.lines);
        EXPECT_TRUE(r.any);
        EXPECT_DOUBLE_EQ(r.lowPrice, c.low);
        EXPECT_DOUBLE_EQ(r.lowNum, c.lowNum);
        EXPECT_DOUBLE_EQ(r.highPrice, c.high);
        EXPECT_DOUBLE_EQ(r.highNum, c.highNum);
        EXPECT_DOUBLE_EQ(r.num, c.num);
        EXPECT_DOUBLE_EQ(r.amount, c.amount);
        // With a net quantity of 0 there is nothing to divide the amount by. The flag tells such a
        // row from one whose average really is 0.
        EXPECT_EQ(r.hasPrice, c.hasPrice);
        if (c.hasPrice) {
            EXPECT_DOUBLE_EQ(r.price, c.price);
        }
    }
    // Without lines there is no lowest or highest, and callers have to look at this flag before
    // they use the other figures.
    EXPECT_FALSE(AnalyseSaleLines({}).any);
}

TEST_F(SummaryAnalysis, PriceAnalysisLinesComeInAscendingPriceAndMatchTheBooks)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    // Mode "C1" gives one row for each goods the customer dealt in, "C2" the single lines behind
    // those rows. Both calls take the same client and range, so the lines explain the rows.
    auto rows = Proc("D_jxc_SaleAnalyse;1", {"@cMode", "@GId", "@UId", "@szStartDate", "@szStopDate"},
                     {Variant("C1"), Variant(""), Variant(Client), Variant(begin), Variant(end)});
    ASSERT_TRUE(rows->Locate("ID", Variant(Ram)));
    auto lines = Proc("D_jxc_SaleAnalyse;1", {"@cMode", "@GId", "@UId", "@szStartDate", "@szStopDate"},
                      {Variant("C2"), Variant(""), Variant(Client), Variant(begin), Variant(end)});
    std::vector<TSaleAnalyseLine> ram;
    // Any real price is above this start value, so the first line passes the order check.
    double lastPrice = -1e300;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        // The goods parameter was left blank, so the lines of the client's other goods come along
        // and have to be skipped; prices ascend within one goods and need not do so across them.
        if (lines->FieldByName("Gid")->AsString() != Ram)
            continue;
        const double p = lines->FieldByName("DiscountPrice")->AsFloat();
        // Equal neighbours are allowed: the sale of 15 and the return of 2 both stand at 306.
        EXPECT_GE(p, lastPrice);
        lastPrice = p;
        ram.push_back({lines->FieldByName("Num")->AsFloat(), p, lines->FieldByName("Date")->AsString()});
    }
    const TSaleAnalyseRow r = AnalyseSaleLines(ram);
    const std::string where = std::string(" from d_BilDetail where Kind = 1 and BilType in (12, 13) and Gid = '") + Ram +
                              "' and Uid = '" + Client + "' and Date >= '" + begin + "' and Date <= '" + end + "'";
    // The sum of the books has the sign of a sale, the lines have the opposite one. Agreement here
    // shows that AnalyseSaleLines turned the sign exactly once.
    EXPECT_NEAR(r.num, Real("select sum(case when BilType = 13 then -Num else Num end)" + where), 1e-9);
    // The amount is built from quantity times price and not from the stored DiscountAmount,
    // because quantity and price are what the analysis is given.
    EXPECT_NEAR(r.amount, Real("select sum(case when BilType = 13 then -Num * DiscountPrice else Num * DiscountPrice end)" + where),
                0.005);
    // 15 sold at 306, 2 back at 306, 2 at 340 reversed: 13 for 3978.
    EXPECT_NEAR(r.amount, 3978, 0.005);
    // 306 is 340 less 10 %. The undiscounted 340 belongs to the reversed sale and is higher, so it
    // cannot show up as the lowest.
    EXPECT_DOUBLE_EQ(r.lowPrice, 306);
}

TEST_F(SummaryAnalysis, PriceAnalysisLeavesOutGiftsAndReversedSales)
{
    // The scripted sales of 内存条 to the client: 15 at 306, 2 back at 306,
    // and 2 at 340 reversed red. Then 2 at 320 with 1 more as a gift. The
    // prices dealt are 306 and 320: neither the cancelled 340 nor the
    // gift's 0 is a selling price.
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // The purchase goes in first, so that the shop has 10 more in stock before the sale below
    // takes 3 out.
    ASSERT_EQ(Post(2, "03-30", ShopStock, "", Supplier, {{Ram, 10, 260}}), 0);
    // Post writes the new bill's id here; the update below needs it to find the gift line.
    int sale = 0;
    ASSERT_EQ(Post(12, "03-30", ShopStock, "", Client, {{Ram, 2, 320}, {Ram, 1, 0}}, &sale), 0);
    // The gift mark is set straight in the table after posting. Price = 0 picks out the line of 1
    // and leaves the line of 2 at 320 an ordinary sale.
    Exec("update d_BilDetail set largess = 1 where Bilid = " + std::to_string(sale) + " and Price = 0");
    const std::string begin = Date("03-01"), end = Date("03-31");
    // "C" looks at the goods of one customer, "G" at the customers of one goods. With goods and
    // client both fixed, the two views cover the same lines and must give the same figures.
    for (const char* kind : {"C", "G"}) {
        SCOPED_TRACE(kind);
        auto lines = Proc("D_jxc_SaleAnalyse;1", {"@cMode", "@GId", "@UId", "@szStartDate", "@szStopDate"},
                          {Variant(std::string(kind) + "2"), Variant(Ram), Variant(Client), Variant(begin), Variant(end)});
        std::vector<TSaleAnalyseLine> ram;
        // The column that identifies a line's row changes with the view: the goods id when looking
        // by customer, the customer id when looking by goods.
        for (lines->First(); !lines->Eof(); lines->Next())
            if (lines->FieldByName(kind[0] == 'C' ? "Gid" : "Uid")->AsString() == (kind[0] == 'C' ? Ram : Client))
                ram.push_back({lines->FieldByName("Num")->AsFloat(), lines->FieldByName("DiscountPrice")->AsFloat(),
                               lines->FieldByName("Date")->AsString()});
        const TSaleAnalyseRow r = AnalyseSaleLines(ram);
        EXPECT_DOUBLE_EQ(r.lowPrice, 306);
        EXPECT_DOUBLE_EQ(r.highPrice, 320);
        // The gift of 1 would make this 3 if it were counted with the line at 320.
        EXPECT_DOUBLE_EQ(r.highNum, 2);
        // The 13 left from the scripted bills plus the 2 sold at 320; with the gift it would be
        // 16.
        EXPECT_DOUBLE_EQ(r.num, 15);
        // 2 * 320 = 640 on top of 13 * 306 = 3978, together 4618.
        EXPECT_NEAR(r.amount, 3978 + 640, 0.005);
    }
}

// Goods sent out on consignment and settled with the customer were sold to
// it at the settlement's price: 3 sent at 300, 2 settled at 400, then 1
// sold at 350. The customer's goods and the goods' customers show the
// settlement beside the sale: lowest 350 for 1, highest 400 for 2, 3 sold
// for 1150.
TEST_F(SummaryAnalysis, PriceAnalysisCountsConsignmentSettlementsAsSales)
{
    // The goods sent out are no sale yet. If this line were counted, the lowest price would be 300
    // and the quantity 6 instead of 3.
    ASSERT_EQ(Post(51, "03-20", MainStock, "", Client, {{Ram, 3, 300}}), 0);
    ASSERT_EQ(Post(53, "03-21", MainStock, "", Client, {{Ram, 2, 400}}), 0);
    ASSERT_EQ(Post(12, "03-22", MainStock, "", Client, {{Ram, 1, 350}}), 0);
    const std::vector<std::string> names = {"@cMode", "@GId", "@UId", "@szStartDate", "@szStopDate"};
    // The range runs from the day of the sending to the day of the sale, so that the sending lies
    // inside it and must be left out by its type, not by its date.
    const std::string begin = Date("03-20"), end = Date("03-22");
    for (const char* kind : {"C", "G"}) {
        SCOPED_TRACE(kind);
        const bool byCustomer = kind[0] == 'C';
        auto rows = Proc("D_jxc_SaleAnalyse;1", names,
                         {Variant(std::string(kind) + "1"), Variant(Ram), Variant(Client), Variant(begin), Variant(end)});
        // The row list has to know the pair as well: a settlement seen in the lines but not in the
        // rows would never reach the window.
        EXPECT_TRUE(rows->Locate("ID", Variant(byCustomer ? Ram : Client)));
        auto lines = Proc("D_jxc_SaleAnalyse;1", names,
                          {Variant(std::string(kind) + "2"), Variant(Ram), Variant(Client), Variant(begin), Variant(end)});
        std::vector<TSaleAnalyseLine> mine;
        for (lines->First(); !lines->Eof(); lines->Next())
            if (lines->FieldByName(byCustomer ? "Gid" : "Uid")->AsString() == (byCustomer ? Ram : Client))
                mine.push_back({lines->FieldByName("Num")->AsFloat(), lines->FieldByName("DiscountPrice")->AsFloat(),
                                lines->FieldByName("Date")->AsString()});
        const TSaleAnalyseRow r = AnalyseSaleLines(mine);
        // Nothing below means anything for an empty result, so the test stops here if no line was
        // found.
        ASSERT_TRUE(r.any);
        EXPECT_DOUBLE_EQ(r.lowPrice, 350);
        EXPECT_DOUBLE_EQ(r.lowNum, 1);
        EXPECT_DOUBLE_EQ(r.highPrice, 400);
        EXPECT_DOUBLE_EQ(r.highNum, 2);
        // The date of the highest price is the settlement's day, not the day the goods were sent
        // out.
        EXPECT_EQ(r.highDate, Date("03-21"));
        EXPECT_DOUBLE_EQ(r.num, 3);
        // 2 * 400 + 1 * 350 = 1150.
        EXPECT_NEAR(r.amount, 1150, 0.005);
    }
}

// The window: lowest, highest and totals under their three upper headers,
// no totals row and no header sort, the customer's goods row worked out
// from the sales lines.
TEST_F(SummaryAnalysis, PriceAnalysisWindowGroupsLowestHighestAndTotals)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // The answer is queued before the window is made, because the constructor itself brings up the
    // condition box. It is cancelled, and the conditions are set by hand below.
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    auto* f = new TfrmSaleAnalyse(Application, 'C');
    Modal.Verify();
    f->Params->SetParamValue(6, Client);
    f->Params->SetParamValue(karst::books::TermDateBegin, Date("03-01"));
    f->Params->SetParamValue(karst::books::TermDateEnd, Date("03-31"));
    // The steps the cancelled box left out are done here in order: the conditions first, then the
    // columns, then the load that fills them.
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    EXPECT_TRUE(f->GrdMain->ShowTwoHead);
    ASSERT_EQ(f->GrdMain->TopHead.Count(), 3);
    EXPECT_EQ(f->GrdMain->TopHead[0], "最低价");
    EXPECT_EQ(f->GrdMain->TopHead[1], "最高价");
    EXPECT_EQ(f->GrdMain->TopHead[2], "合计");
    // The number is the index into TopHead, so "LDate" stands under the lowest price and "Amount"
    // under the totals. -1 means a column without an upper header, as the goods' name has.
    const std::pair<const char*, int> groups[] = {{"LDate", 0}, {"LNum", 0}, {"LPrice", 0}, {"BDate", 1}, {"BNum", 1},
                                                  {"BPrice", 1}, {"Num", 2},  {"Price", 2},  {"Amount", 2}, {"FullName", -1}};
    for (const auto& [field, group] : groups)
        EXPECT_EQ(f->GrdMain->Columns->GetGroup(field), group) << field;
    EXPECT_FALSE(f->GrdMain->DispTotal);
    EXPECT_FALSE(f->GrdMain->GetSort());
    const int row = RowOf(f->GrdMain, "PersonCode",
                          Scalar(std::string("select PersonCode from d_Goods where Id = '") + Ram + "'").toString());
    // Row 0 is the header and RowOf gives -1 for a missing value, so a data row is above 0.
    ASSERT_GT(row, 0);
    // 15 sold at 306, 2 back at 306, 2 at 340 reversed: 13 for 3978.
    EXPECT_DOUBLE_EQ(Number(f->GrdMain, "LPrice", row), 306);
    EXPECT_DOUBLE_EQ(Number(f->GrdMain, "Num", row), 13);
    EXPECT_NEAR(Number(f->GrdMain, "Amount", row), 3978, 0.005);
    // 3978 / 13 = 306: both the sale and the return that are left stand at that price, so the
    // average equals the lowest.
    EXPECT_NEAR(Number(f->GrdMain, "Price", row), 306, 0.005);
    // DispTotal is only the switch. This looks at the row labels themselves, so a totals row
    // written in some other way is found too.
    for (int r = 1; r < f->GrdMain->RowCount; ++r)
        EXPECT_NE(Cell(f->GrdMain, "FIX", r), "合计");
    f->Close();
}

TEST_F(SummaryAnalysis, GoodsMonthsSumToTheSalesSummary)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // A blank kind asks for the goods alone, "C" for its class and "A" for everything. The goods'
    // id is passed each time, and for "C" the procedure has to find the class 00002 from it.
    for (const char* kind : {" ", "C", "A"}) {
        SCOPED_TRACE(kind);
        auto months = Proc("d_Jxc_GoodsAssay;1", {"@cKind", "@szId"}, {Variant(kind), Variant(Ram)});
        double num = 0, amount = 0, ml = 0;
        for (months->First(); !months->Eof(); months->Next()) {
            num += months->FieldByName("Num")->AsFloat();
            amount += months->FieldByName("DiscountAmount")->AsFloat();
            ml += months->FieldByName("Ml")->AsFloat();
        }
        // No dates are given to the procedure and none are set here, so the months must take in
        // every posted line of these types. Settlements (53) count as sales.
        std::string where = " from d_BilDetail where Kind = 1 and BilType in (12, 13, 53)";
        if (std::string(kind) == " ")
            where += std::string(" and Gid = '") + Ram + "'";
        else if (std::string(kind) == "C")
            where += " and Gid like '00002%'";
        // The brackets matter for the profit, where col is a difference: for a return of 100 that
        // cost 60, -(100 - 60) is -40, while -100 - 60 would be -160.
        auto signedSum = [&](const std::string& col) {
            return Real("select coalesce(sum(case when BilType = 13 then -(" + col + ") else " + col + " end), 0)" + where);
        };
        EXPECT_NEAR(num, signedSum("Num"), 1e-9);
        EXPECT_NEAR(amount, signedSum("DiscountAmount"), 0.005);
        EXPECT_NEAR(ml, signedSum("DiscountAmount - CostAmount"), 0.005);
    }
}

TEST_F(SummaryAnalysis, BillStatisticsByTypeAgreeWithTheLinesAndTheHandFigures)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    // lie = 1 lists the goods below the given class, lie = 0 gives the rows of one level of the
    // tree. sid and sid2 are the store the goods leave and the store they enter; blank means any.
    auto stat = [&](int lie, int type, const std::string& gid, const std::string& sid = "", const std::string& sid2 = "") {
        int rc = -9;
        auto ds = Proc("D_jxc_BilStatistic;1",
                       {"@isLie", "@BilType", "@szBId", "@szGID", "@szUID", "@szEID", "@szSID", "@szSId2", "@szDID",
                        "@szBeginDate", "@szEndDate"},
                       {Variant(lie), Variant(type), Variant(""), Variant(gid), Variant(""), Variant(""), Variant(sid),
                        Variant(sid2), Variant(""), Variant(begin), Variant(end)},
                       &rc);
        EXPECT_EQ(rc, 0);
        return ds;
    };
    // A goods that is not listed reads as 0. The check on transfers in the opposite direction
    // relies on this, since no row and a row with 0 are equally right there.
    auto field = [](TSClientDataSet* ds, const std::string& id, const char* name) {
        return ds->Locate("ID", Variant(id)) ? ds->FieldByName(name)->AsFloat() : 0.0;
    };
    // By hand for the memory in March: bought 20 for 5400, sold 15 for
    // 4590 (the reversed sale of 2 nets out), 2 back, 3 moved from the shop
    // to the main store, 1 lost.
    struct Case {
        int type;
        const char* num;
        double want;
    };
    // Returns are positive here, unlike in the profit list, because each type is counted by
    // itself. A transfer (21) has a column for each direction, and the same 3 must show in both.
    const Case cases[] = {{2, "num", 20}, {12, "num", 15}, {13, "num", 2}, {28, "num", 1}, {21, "outnum", 3}, {21, "innum", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + c.num);
        auto list = stat(1, c.type, "00000");
        EXPECT_NEAR(field(list.get(), Ram, c.num), c.want, 1e-9);
        // Every class row at the top equals its goods, and the top the lines.
        auto top = stat(0, c.type, "");
        // Adding up the top level shows that no goods is lost or counted twice between the
        // classes: the sum has to equal the posted lines of that type.
        double all = 0;
        for (top->First(); !top->Eof(); top->Next())
            all += top->FieldByName(c.num)->AsFloat();
        EXPECT_NEAR(all, Real("select coalesce(sum(Num), 0) from d_BilDetail where Kind = 1 and BilType = " + std::to_string(c.type) +
                              " and Date >= '" + begin + "' and Date <= '" + end + "'"),
                    1e-9);
    }
    // The data set is a temporary that lives until the end of the statement. This is enough
    // because field hands back a plain number and keeps no pointer into it.
    EXPECT_NEAR(field(stat(1, 2, "00000").get(), Ram, "amount"), Real("select coalesce(sum(DiscountAmount), 0) from d_BilDetail"
                " where BilType = 2 and Kind = 1 and Gid = '" + std::string(Ram) + "' and Date >= '" + begin + "' and Date <= '" + end + "'"), 0.005);
    // Transfers out of the shop into the main store; none the other way.
    EXPECT_NEAR(field(stat(1, 21, "00000", ShopStock, MainStock).get(), Ram, "outnum"), 3, 1e-9);
    EXPECT_NEAR(field(stat(1, 21, "00000", MainStock, ShopStock).get(), Ram, "outnum"), 0, 1e-9);
    // A type without statistics answers nothing.
    int rc = 0;
    // Here the code starts at 0, so that the procedure has to write a negative one itself for the
    // check to pass.
    auto none = Proc("D_jxc_BilStatistic;1", {"@isLie", "@BilType"}, {Variant(0), Variant(4)}, &rc);
    EXPECT_LT(rc, 0);
}

TEST_F(SummaryAnalysis, BillStatisticsWindowForSalesWalksItsTreeAndLists)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    // This queues the answer to the next choice box and does not open it. The option is captured
    // by value because the inner function runs after choose has returned.
    auto choose = [this](int option) {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    };
    // Both answers must be queued before the menu call, which asks for the bill type and then for
    // the conditions before it returns.
    choose(2);   // 销售单
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "单据统计");
    auto* f = Child<TfrmBilStatistic>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "销售单统计");
    EXPECT_EQ(f->BilType, 12);
    // Sales statistics show sales figures, so no column has to be hidden as a cost.
    EXPECT_EQ(f->GrdMain->CostColumns.Count(), 0);
    f->Params->SetParamValue(18, Date("03-01"));
    f->Params->SetParamValue(19, Date("03-31"));
    f->LoadData();
    const std::string range = " and Date >= '" + Date("03-01") + "' and Date <= '" + Date("03-31") + "'";
    const int cls = RowOf(f->GrdMain, "ID", "00002");
    ASSERT_GT(cls, 0);
    // The class row has to contain its whole subtree, which the prefix 00002% collects from the
    // lines.
    EXPECT_NEAR(Number(f->GrdMain, "num", cls),
                Real("select coalesce(sum(Num), 0) from d_BilDetail where Kind = 1 and BilType = 12 and Gid like '00002%'" + range), 1e-9);
    // The double click acts on the current row, so the row is set first.
    f->GrdMain->Row = cls;
    f->GridDblClick();
    // The window has gone down one level: the class is now the parent and its goods are the rows.
    // The memory shows 15, the reversed sale of 2 having cancelled itself out.
    EXPECT_EQ(f->ClassId, "00002");
    EXPECT_NEAR(Number(f->GrdMain, "num", RowOf(f->GrdMain, "ID", Ram)), 15, 1e-9);
    // 部分列表 on a goods row is refused; 全部列表 lists; the check box
    // keeps the goods that moved.
    SelectRow(f->GrdMain, "ID", Ram);
    choose(0);
    // The message has to be expected before the click, as it comes up while ListClick runs; the
    // refusal also shows in its false result.
    ExpectMsg("只能对一类进行部分列表");
    EXPECT_FALSE(f->ListClick());
    choose(1);
    ASSERT_TRUE(f->ListClick());
    auto* list = f->LastList;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Title, "销售单统计列表");
    // The row count is taken before the box is checked, because the filter changes the same grid.
    const int all = list->GrdMain->RowCount;
    list->SCheckBox1->Checked = true;
    // The handler is called here by hand after the box is set. Fewer rows afterwards show that the
    // goods without movement went, and the memory's unchanged 15 that the filter left the figures
    // alone.
    list->CheckClick();
    EXPECT_LT(list->GrdMain->RowCount, all);
    EXPECT_NEAR(Number(list->GrdMain, "num", RowOf(list->GrdMain, "ID", Ram)), 15, 1e-9);
    f->ReturnClick();
    // One step back reaches the root 00000. There is nothing above it, so the button is off.
    EXPECT_EQ(f->ClassId, "00000");
    EXPECT_FALSE(f->btnReturn->Enabled);
    // A box that was queued but never came up would still be waiting here.
    EXPECT_EQ(Modal.Pending(), 0);
}

TEST_F(SummaryAnalysis, TrendBillsSumToTheLinesAndGrossProfitAgrees)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // "S" follows the sales and "I" the purchases. The two sides differ in their bill types and in
    // which type is the return: 13 for sales, 3 for purchases.
    for (const char* kind : {"S", "I"}) {
        SCOPED_TRACE(kind);
        const bool sales = std::string(kind) == "S";
        auto bills = Proc("d_Jxc_YearMonthDay;1", {"@szUID", "@szEID", "@szGID", "@szDId", "@szSId", "@cKind"},
                          {Variant(""), Variant(""), Variant(Ram), Variant(""), Variant(""), Variant(kind)});
        double amount = 0, cost = 0;
        for (bills->First(); !bills->Eof(); bills->Next()) {
            amount += bills->FieldByName("DiscountAmount")->AsFloat();
            cost += bills->FieldByName("CostAmount")->AsFloat();
        }
        // The trend covers the books' current year, so the comparison takes the year from the same
        // books instead of fixing one here.
        const std::string year = Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString();
        const std::string where = std::string(" from d_BilDetail where Kind = 1 and Gid = '") + Ram + "' and BilType in (" +
                                  (sales ? "12, 13, 53" : "2, 3, 43") + ") and Date like '" + year + "-%'";
        const std::string ret = sales ? "13" : "3";
        EXPECT_NEAR(amount, Real("select coalesce(sum(case when BilType = " + ret + " then -DiscountAmount else DiscountAmount end), 0)" + where), 0.005);
        EXPECT_NEAR(cost, Real("select coalesce(sum(case when BilType = " + ret + " then -CostAmount else CostAmount end), 0)" + where), 0.005);
        if (sales) {
            // The trend's gross profit equals the months' of the goods.
            auto months = Proc("d_Jxc_GoodsAssay;1", {"@cKind", "@szId"}, {Variant(" "), Variant(Ram)});
            double ml = 0;
            for (months->First(); !months->Eof(); months->Next())
                ml += months->FieldByName("Ml")->AsFloat();
            // Two procedures arrive at the profit in different ways, one as amount less cost over
            // bills, the other as a ready figure for each month.
            EXPECT_NEAR(amount - cost, ml, 0.005);
        } else {
            // The 20 pieces bought in March for 5400 are the least that must be there. It is a
            // lower bound because other purchases of the year count too.
            EXPECT_GE(amount, 5400 - 0.005);
        }
    }
}

TEST(GoodsAssayTable, PercentsAndTheFixedTable)
{
    struct P {
        double x, y;
        const char* want;
    };
    // 10 / 30 is cut to two places as 33.33%, while whole results drop the decimals. A zero on
    // either side gives a bare "0" without the sign, which also avoids dividing by 0, and a loss
    // keeps its minus.
    for (const P& p : {P{10, 50, "20%"}, P{10, 30, "33.33%"}, P{0, 30, "0"}, P{30, 0, "0"}, P{7, 7, "100%"}, P{-2, 8, "-25%"}})
        EXPECT_EQ(AssayPercent(p.x, p.y, 2), p.want) << p.x << "/" << p.y;

    // No sales: every cell "0", the year shares too.
    const TAssayTable none = GoodsAssayTable({}, {{3, 5, 50, 10, "5", "50", "10"}}, {}, 2, 2, 2);
    // The class has sales in March and the goods has none, so this also covers shares of a base
    // that is not 0.
    for (const auto& row : none)
        for (const auto& cell : row)
            EXPECT_EQ(cell, "0");

    // March 50.00 with 10.00 profit, May 30.00 with 10.00; the class sells
    // in April without the goods; the goods is all of its class in March.
    const std::vector<TAssayMonth> goods = {{3, 5, 50, 10, "5", "50", "10"}, {5, 3, 30, 10, "3", "30", "10"}};
    // A month is its number, quantity, amount and profit, followed by the same three as text. The
    // texts are filled for the goods alone, since the other two lists serve as bases for the
    // shares.
    const std::vector<TAssayMonth> cls = {{3, 5, 50, 10, "", "", ""}, {4, 2, 20, 4, "", "", ""}, {5, 6, 60, 20, "", "", ""}};
    const std::vector<TAssayMonth> all = {{3, 10, 100, 20, "", "", ""}, {4, 2, 20, 4, "", "", ""}, {5, 6, 60, 20, "", "", ""}};
    const TAssayTable t = GoodsAssayTable(goods, cls, all, 2, 2, 2);
    // Column 0 is the year and column 3 is March. The first three rows are quantity 5 + 3, amount
    // 50 + 30 and profit 10 + 10.
    EXPECT_EQ(t[0][0], "8");
    EXPECT_EQ(t[1][0], "80");
    EXPECT_EQ(t[2][0], "20");
    EXPECT_EQ(t[3][3], "20%");
    EXPECT_EQ(t[3][5], "33.33%");
    // The year's margin is worked out from the sums, 20 / 80 = 25%. It is not the mean of the
    // months' 20% and 33.33%.
    EXPECT_EQ(t[3][0], "25%");
    EXPECT_EQ(t[4][3], "100%");
    EXPECT_EQ(t[5][3], "100%");
    EXPECT_EQ(t[4][4], "0");   // the class sold, the goods did not
    // May in the class: 30 of 60. The row three further down takes all goods as its base, so March
    // there is 50 of 100.
    EXPECT_EQ(t[5][5], "50%");
    EXPECT_EQ(t[8][3], "50%");
    // The class total includes April, in which the goods sold nothing: 50 + 20 + 60 = 130.
    EXPECT_EQ(t[5][0], AssayPercent(80, 130, 2));
    // Each month's part of the goods' own year: 50 / 80 = 62.5% and 30 / 80 = 37.5%, together
    // 100%.
    EXPECT_EQ(t[11][3], "62.5%");
    EXPECT_EQ(t[11][5], "37.5%");
    EXPECT_EQ(t[12][0], "100%");
    EXPECT_EQ(t[0][1], "0");
}

// The gross profit is a cost figure: without the right to see costs its
// row, the margin and the profit's shares read "***" in every cell, the
// quantities, amounts and their shares as they are.
TEST(GoodsAssayTable, WithoutCostViewTheProfitRowsReadStars)
{
    const std::vector<TAssayMonth> goods = {{3, 5, 50, 10, "5", "50", "10"}, {5, 3, 30, 10, "3", "30", "10"}};
    const std::vector<TAssayMonth> cls = {{3, 10, 100, 20, "", "", ""}, {5, 6, 60, 20, "", "", ""}};
    // The last argument is the right to see costs, and leaving it out shows them. The goods has no
    // sales here, so this proves that the stars stand even where the figure would be 0.
    const TAssayTable none = GoodsAssayTable({}, cls, cls, 2, 2, 2, false);
    const TAssayTable shown = GoodsAssayTable(goods, cls, cls, 2, 2, 2);
    const TAssayTable hidden = GoodsAssayTable(goods, cls, cls, 2, 2, 2, false);
    for (std::size_t row = 0; row < hidden.size(); ++row) {
        // These are the profit itself, the margin, and the profit's share of the class, of all
        // goods and of the year. A new row in the table means this list has to be checked again.
        const bool profit = row == 2 || row == 3 || row == 6 || row == 9 || row == 12;
        for (std::size_t col = 0; col < hidden[row].size(); ++col) {
            EXPECT_EQ(hidden[row][col], profit ? std::string("***") : shown[row][col]) << row << "," << col;
            EXPECT_EQ(none[row][col], profit ? "***" : "0") << row << "," << col;
        }
    }
    // A real figure is checked once by value, as two tables that are equally wrong would agree
    // with each other above.
    EXPECT_EQ(hidden[1][0], "80");
}

TEST_F(SummaryAnalysis, GoodsAssayWindowAsksForTheGoodsAndFillsRowThree)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // The picker cancelled: nothing opens.
    Record(SelectBaseOpenerName, false);
    OpenFunctionByCaption(0, 0, "单品分析");
    EXPECT_EQ(Child<TfrmGoodsAssay>(), nullptr);
    Record(SelectBaseOpenerName, true, [](const TOpenerArgs& a) {
        auto* r = static_cast<TSelectBaseRequest*>(a.Params);
        TCRecord rec;
        rec.ID = Ram;
        rec.FullName = "内存条";
        r->Result = {rec};
    });
    OpenFunctionByCaption(0, 0, "单品分析");
    auto* f = Child<TfrmGoodsAssay>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "单品分析");
    EXPECT_EQ(f->GoodsId, Ram);
    // The grid's row 0 is its header, so row 3 here is row 2 of the table from GoodsAssayTable.
    EXPECT_EQ(Cell(f->GrdMain, "Item", 3), "销售毛利");
    // Row 3's year: the goods' gross profit, sales less cost of its lines.
    EXPECT_NEAR(StrToFloatDef(Cell(f->GrdMain, "YearTotal", 3), -1),
                Real(std::string("select coalesce(sum(case when BilType = 13 then -(DiscountAmount - CostAmount) else DiscountAmount - CostAmount end), 0)"
                                 " from d_BilDetail where Kind = 1 and BilType in (12, 13, 53) and Gid = '") + Ram + "'"),
                0.005);
    EXPECT_EQ(Cell(f->GrdMain, "YearTotal", 11), "100%");

    // An operator without 成本查看 reads the goods' sales, not its profit.
    CanViewCost = false;
    // The right is read during the load, so it is taken away just for that call and given back at
    // once, before any check could end the test and leave it off for others.
    f->LoadData();
    CanViewCost = true;
    const std::string sold = Cell(f->GrdMain, "YearTotal", 2);
    // The amount is neither empty nor starred, so the load did find sales and the stars below come
    // from the missing right.
    EXPECT_NE(sold, "0");
    EXPECT_NE(sold, "***");
    // These are the profit rows of the table, 2, 3, 6, 9 and 12, moved down by one for the header.
    // The year and March are looked at because both hold figures.
    for (int row : {3, 4, 7, 10, 13})
        for (const char* col : {"YearTotal", "M3"})
            EXPECT_EQ(Cell(f->GrdMain, col, row), "***") << row << " " << col;
}

TEST_F(SummaryAnalysis, ProfitBookFromTheMenuOpensTheCostDetail)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    // A cancelled box closes the book instead of listing.
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    OpenFunctionByCaption(0, 0, "按单毛利查询");
    EXPECT_EQ(Child<TfrmBilProfitBook>(), nullptr);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "按单毛利查询");
    auto* book = Child<TfrmBilProfitBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, "销售按单毛利查询");
    book->Params->SetParamValue(18, Date("03-01"));
    book->Params->SetParamValue(19, Date("03-31"));
    book->LoadData();
    // -1 stays if no row matches, and the check after the loop stops the test then. Amount and
    // quantity are both compared, since another bill could share one of them.
    int row = -1;
    for (int r = 1; r < book->GrdMain->RowCount; ++r)
        if (std::abs(Number(book->GrdMain, "discountAmount", r) - 4590) < 0.005 && std::abs(Number(book->GrdMain, "Num", r) - 15) < 1e-9)
            row = r;
    ASSERT_GT(row, 0);
    // 4590 - 4000 = 590.
    EXPECT_NEAR(Number(book->GrdMain, "MaoLi", row), 590, 0.005);
    book->GrdMain->Row = row;
    // The sale's receipt lines (cash, a discount) are no goods: the detail
    // lists its goods lines only.
    const std::string sale = Cell(book->GrdMain, "BILID", row);
    // An account without children is taken, as the receipt lines below are booked on it.
    const auto account = Query("select Id from d_Bursary where SonNum = 0 limit 1");
    ASSERT_FALSE(account.empty());
    // These lines carry an account and a blank goods id, with quantity 0. If the detail took them
    // in, it would list rows without a goods code.
    for (const char* amount : {"2000", "-90"})
        Exec("insert into d_BilDetail (Bilid, BilType, Date, Gid, Bid, Kind, Num, Amount, DiscountAmount) values (" + sale +
             ", 12, '" + Date("03-28") + "', '', '" + account.value(0, 0).toString() + "', 1, 0, " + amount + ", " +
             amount + ")");
    auto* detail = book->CostClick();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Title, "商品销售成本详情");
    const int goodsLines = static_cast<int>(
        Real("select count(*) from d_BilDetail where Kind = 1 and Gid <> '' and Bilid = " + sale));
    int listed = 0;
    // Rows with a blank bill id are no lines of the sale and are passed over, so only filled rows
    // are counted against the books.
    for (int r = 1; r < detail->GrdMain->RowCount; ++r)
        if (!Cell(detail->GrdMain, "BILID", r).empty()) {
            ++listed;
            EXPECT_FALSE(Cell(detail->GrdMain, "PersonCode", r).empty()) << r;
        }
    EXPECT_EQ(listed, goodsLines);
    // Profit in the detail is sales less cost, as in the book.
    EXPECT_NEAR(Number(detail->GrdMain, "MaoLi", RowOf(detail->GrdMain, "PersonCode",
                                                       Scalar(std::string("select PersonCode from d_Goods where Id = '") + Ram + "'").toString())),
                590, 0.005);
    // No bill on a row outside the data: nothing opens.
    book->GrdMain->Row = book->GrdMain->RowCount - 1;
    // The last row is used for this only if it holds no bill; when the list fills the grid to its
    // end, there is no empty row to try.
    if (karst::books::RowCell(book->GrdMain, "BILID").empty()) {
        EXPECT_EQ(book->CostClick(), nullptr);
    }
}

TEST_F(SummaryAnalysis, PriceAnalysisWindowForOneCustomer)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    // The customer is picked in the box, which refuses to close while it
    // is blank; with the scripted client the window opens.
    Modal.ExpectForm("TfrmCondBox", [this](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        EXPECT_EQ(box.Editors.size(), 3u);
        TSLabelBtnEdit* customer = nullptr;
        // The editor is found by its type and not by its place, so another order in the box does
        // not break the test.
        for (const auto& e : box.Editors)
            if (auto* edit = dynamic_cast<TSLabelBtnEdit*>(e.Control); edit && edit->ParaType == bCType)
                customer = edit;
        ASSERT_NE(customer, nullptr);
        EXPECT_TRUE(customer->BtnVisible);
        // The first click is made with the customer still blank. The message is queued before it,
        // and the box must stay open afterwards for the second try.
        ExpectMsgDlg("不能为空");
        Click(box.btnOk);
        EXPECT_TRUE(box.Visible);
        // The id is what the window receives as its parameter; the text is what the user would see
        // in the field.
        customer->Typeid = Client;
        customer->Text = "客户";
        Click(box.btnOk);
    });
    OpenFunctionByCaption(0, 0, "客户价格分析");
    auto* f = Child<TfrmSaleAnalyse>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "客户价格分析");
    EXPECT_EQ(f->Params->GetParamValue(bCType), Client);

    // The scripted client over March: the memory's row as worked out.
    f->Params->SetParamValue(6, Client);
    f->Params->SetParamValue(18, Date("03-01"));
    f->Params->SetParamValue(19, Date("03-31"));
    f->LoadData();
    const std::string code = Scalar(std::string("select PersonCode from d_Goods where Id = '") + Ram + "'").toString();
    const int row = RowOf(f->GrdMain, "PersonCode", code);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(f->GrdMain, "Amount", row), 3978, 0.005);
    EXPECT_NEAR(Number(f->GrdMain, "Num", row), 13, 1e-9);
    EXPECT_NEAR(Number(f->GrdMain, "LPrice", row), 306, 0.005);

    // A customer without sales in the range empties the grid.
    f->Params->SetParamValue(6, "0000200002");
    f->Params->SetParamValue(18, Date("03-28"));
    f->Params->SetParamValue(19, Date("03-28"));
    f->LoadData();
    // -1 means the row is gone. The earlier load had filled it, so this shows that a load without
    // results clears the old rows and does not leave them standing.
    EXPECT_EQ(RowOf(f->GrdMain, "PersonCode", code), -1);
    EXPECT_EQ(Modal.Pending(), 0);
}

} // namespace
} // namespace bookstest
