// The detail accounts and the detail book, the bill search, the trend and
// the purchase-price analysis on the demo set after the scripted bills:
// every figure against the posted lines read straight from the books or
// worked out by hand, and the windows from the menu.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "Chart.h"
#include "ParamsList.h"
#include "uBilProfitBook.h"
#include "uBilQuery.h"
#include "uBilBuySale.h"
#include "uBilStock.h"
#include "uBillParent.h"
#include "uCarpetAccount.h"
#include "uClientDM.h"
#include "uGatherBook.h"
#include "uGatherDetail.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uPricePrepare.h"
#include "uSaleDetailBook.h"
#include "uSmallDialogs.h"
#include "uYearMonthDay.h"

#include "database/TemplateBuilder.h"

#include "platform/core/StrUtils.h"

#include <cctype>
#include <cmath>
#include <map>
#include <set>

using karst::uitest::Click;

namespace bookstest {
namespace {

// Each test sets one figure against itself by separate routes: LineSums reads it from the bill
// lines by plain SQL, DetailBook gets it from the stored procedure, and CheckGroups adds it up
// again from a window's grid. A window test queues the answers to the modal boxes, opens the
// window from the menu, sets the period in its Params and loads again before it reads the grid.
// The bills must be posted before any of this, since the expected sums are read from the same
// database.
class SummaryDetail : public BooksTest {
protected:
    // The answer is queued and runs when the condition box appears, so this has to be called
    // before the menu item is opened. The lambda keeps its own copy of the count, because it runs
    // after this method has returned. The count pins how many conditions the book offers.
    void AcceptConditions(std::size_t editors)
    {
        Modal.ExpectForm("TfrmCondBox", [editors](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            EXPECT_EQ(box.Editors.size(), editors);
            Click(box.btnOk);
        });
    }
    // Like AcceptConditions, this must be queued before the click that raises the box. The option
    // is a zero-based index into Radios and is not checked, so Choose(1) takes the second button.
    void Choose(int option)
    {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    }
    // Writes any period, not just March, straight into the window's conditions: 18 is the first
    // day and 19 the last, both included. Nothing is fetched here, so the caller has to follow it
    // with LoadData or the grid keeps the rows of the earlier period.
    static void March(TfrmMDIParent* f, const std::string& begin, const std::string& end)
    {
        f->Params->SetParamValue(18, begin);
        f->Params->SetParamValue(19, end);
    }
    // The signed sums of the posted lines of sales or purchases in the
    // period by a line column ("Gid", "Uid", ...).
    std::map<std::string, double> LineSums(bool sales, const std::string& column, const std::string& begin,
                                           const std::string& end, const char* figure = "DiscountAmount")
    {
        // In each list the middle type is the return, 13 for sales and 3 for purchases, and its
        // lines are subtracted. A sale of 4590 with 612 taken back therefore counts as 3978. The
        // other two types are added with the sign they are stored with.
        const std::string types = sales ? "12, 13, 53" : "2, 3, 43";
        const std::string ret = sales ? "13" : "3";
        TSClientDataSet ds;
        // The column and figure names are pasted into the SQL, so they must be real columns of
        // d_BilDetail. The period is tested on the line's own date, while the posted state (Draft
        // 2) comes from the bill's head through the join.
        DmOpenSQL("select d." + column + " as Code, sum(case when d.BilType = " + ret + " then -d." + figure + " else d." +
                      figure + " end) as S from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid where d.Kind = 1"
                      " and b.Draft = 2 and d.BilType in (" + types + ") and d.Date >= '" + begin + "' and d.Date <= '" +
                      end + "' group by d." + column,
                  &ds);
        // A code without lines in the period gets no entry. Callers that use at() thus insist on
        // its presence, while those that use [] read 0 for it.
        std::map<std::string, double> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out[ds.FieldByName("Code")->AsString()] = ds.FieldByName("S")->AsFloat();
        return out;
    }
    static double Sum(const std::map<std::string, double>& m)
    {
        double t = 0;
        for (const auto& [k, v] : m)
            t += v;
        return t;
    }
    // Runs the detail book procedure without its window. The kind is the single letter of the
    // grouping, lMode is "0" for single lines or "1" for sums by goods, and the bill types travel
    // as a comma list in @Custom1. Of the filters only the client or supplier can be set; goods,
    // employee, department and stock stay empty.
    std::unique_ptr<TSClientDataSet> DetailBook(const std::string& lMode, char kind, const std::string& types,
                                                const std::string& begin, const std::string& end,
                                                const std::string& uid = "")
    {
        // Starts at a value that is not success, so a call that leaves the return code unset fails
        // the check below instead of passing as 0.
        int rc = -9;
        auto ds = Proc("D_Jxc_SaleDetailBook;1",
                       {"@lMode", "@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szStartDate", "@szStopDate", "@Custom1"},
                       {Variant(lMode), Variant(std::string(1, kind)), Variant(""), Variant(uid), Variant(""), Variant(""),
                        Variant(""), Variant(begin), Variant(end), Variant(types)},
                       &rc);
        EXPECT_EQ(rc, 0);
        return ds;
    }
    // Walks a grouped grid: each 小计 against its detail rows, the 合计
    // against the 小计 rows; returns the 合计 (NAN when there is none).
    static double CheckGroups(TVibGrid* g, const char* label, const char* figure)
    {
        // The total starts as NAN so that a grid without a 合计 row can be told from one whose total
        // is 0. The running detail sum is cleared at each 小计: lines of 4590 and -612 must meet a
        // subtotal of 3978, and the next group starts again from 0.
        double details = 0, subtotals = 0, total = NAN;
        for (int r = 1; r < g->RowCount; ++r) {
            const std::string l = Cell(g, label, r);
            if (l == "小计") {
                EXPECT_NEAR(Number(g, figure, r), details, 0.005) << "row " << r;
                subtotals += Number(g, figure, r);
                details = 0;
            } else if (l == "合计") {
                // The 合计 is only remembered here and compared after the loop, against the 小计 rows
                // alone. Adding the details as well would count every amount twice.
                total = Number(g, figure, r);
            } else if (!Cell(g, figure, r).empty()) {
                // Rows with an empty figure cell, such as group headings, are passed over and add
                // nothing to the group.
                details += Number(g, figure, r);
            }
        }
        // A comparison with NAN cannot succeed, so it is left out here. A caller that compares the
        // returned value with a sum still fails when the 合计 is missing.
        if (!std::isnan(total)) {
            EXPECT_NEAR(total, subtotals, 0.005);
        }
        return total;
    }
};

// ---- the detail book procedure -----------------------------------------------------------------

TEST_F(SummaryDetail, DetailBookRowsAreThePostedLinesOfEveryKindSortedByClass)
{
    // A fatal failure inside a helper ends only the helper. The macro ends the test as well, so
    // nothing is compared on half-posted books.
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    struct Case {
        char kind;
        bool sales;
        const char* code;     // the grouping field of the result
        const char* column;   // the line column it stands for
    };
    // Clients and suppliers share the column Uid: 'C' groups sales by it and 'P' purchases. The
    // department is Did in the result but DID on the line, which is why the two names are kept
    // apart.
    const Case cases[] = {{'G', true, "Gid", "Gid"}, {'C', true, "Uid", "Uid"}, {'E', true, "Eid", "Eid"},
                          {'S', true, "Sid", "Sid"}, {'D', true, "Did", "DID"},  {'G', false, "Gid", "Gid"},
                          {'P', false, "Uid", "Uid"}, {'E', false, "Eid", "Eid"}, {'S', false, "Sid", "Sid"},
                          {'D', false, "Did", "DID"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sales ? "sales " : "purchases ") + c.kind);
        const std::string types = c.sales ? "12,13,53" : "2,3,43";
        const auto expected = LineSums(c.sales, c.column, begin, end);
        const auto expectedNum = LineSums(c.sales, c.column, begin, end, "Num");
        // Without this guard an empty period would let every comparison below pass with 0 against
        // 0.
        ASSERT_GT(std::abs(Sum(expected)), 1);
        for (const std::string lMode : {"0", "1"}) {
            SCOPED_TRACE("lMode " + lMode);
            auto ds = DetailBook(lMode, c.kind, types, begin, end);
            std::map<std::string, double> amounts, nums;
            std::string last;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const std::string code = ds->FieldByName(c.code)->AsString();
                // The codes are compared as text, starting from an empty string that sorts before
                // any code. The order keeps the rows of one class side by side, as a group with a
                // single heading and subtotal needs.
                EXPECT_LE(last, code);
                last = code;
                // No sign is applied here although LineSums subtracts returns, so the sums agree
                // only if the procedure already hands back returns as negative amounts and
                // quantities.
                amounts[code] += ds->FieldByName("Amount")->AsFloat();
                nums[code] += ds->FieldByName("Num")->AsFloat();
                // Purchases carry a cost column too.
                EXPECT_NE(ds->FindField("CostAmount"), nullptr);
            }
            for (const auto& [code, amount] : expected) {
                EXPECT_NEAR(amounts[code], amount, 0.005) << code;
                EXPECT_NEAR(nums[code], expectedNum.at(code), 1e-6) << code;
            }
            // The loop above visits only the expected codes. The sum over all returned codes also
            // catches an amount booked under a class that should not be there.
            EXPECT_NEAR(Sum(amounts), Sum(expected), 0.005);
            // The first field after the class pair is text: it carries the
            // headings and labels of the grouping.
            auto grouped = AddGroupSubtotals(ds.get(), c.code, ds->Fields(1)->FieldName(), {"Amount", "Num", "TaxAmount",
                                                                                          "CostAmount"});
            ASSERT_NE(grouped, nullptr);
            // The code and name of the class no longer lead the grouped set, so its first field is
            // the one that came after them: the goods code when summed by goods, the date when
            // lines are listed.
            EXPECT_EQ(grouped->Fields(0)->FieldName(), lMode == "1" ? "PersonCode" : "Date");
            grouped->Last();
            EXPECT_EQ(grouped->Fields(0)->AsString(), "合计");
            // The grand total equals the sum of the lines, which shows that the inserted subtotal
            // rows were not added in again.
            EXPECT_NEAR(grouped->FieldByName("Amount")->AsFloat(), Sum(expected), 0.005);
        }
    }
}

TEST_F(SummaryDetail, DetailBookOfTheClientHoldsTheScriptedBillsWorkedOutByHand)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // The scripted days alone: a sale of 15 at 340 less 10 % (4590), 2
    // taken back at 306 (-612), a sale of 2 at 340 and its reversal.
    auto ds = DetailBook("0", 'C', "12,13,53", Date("03-28"), Date("03-31"), Client);
    std::vector<double> amounts;
    double cost = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Rows without a goods name are skipped. The rate check below divides by the amount, so
        // each row that gets there needs an amount other than 0.
        if (ds->FieldByName("FullName")->AsString().empty())
            continue;
        amounts.push_back(ds->FieldByName("Amount")->AsFloat());
        cost += ds->FieldByName("CostAmount")->AsFloat();
        const double a = ds->FieldByName("Amount")->AsFloat(), k = ds->FieldByName("CostAmount")->AsFloat();
        // The margin rate of a line: profit in per cent of the amount.
        EXPECT_NEAR(ds->FieldByName("Rate")->AsFloat(), (a - k) * 100 / a, 1e-4);
    }
    double total = 0;
    for (double a : amounts)
        total += a;
    // This comes to 3978: the sale of 2 and its reversal cancel, and the return takes 612 off the
    // 4590.
    EXPECT_NEAR(total, 4590 - 612 + 680 - 680, 0.005);
    // Summed by goods the client's Ram lines make one row with the same
    // figures.
    auto byGoods = DetailBook("1", 'C', "12,13,53", Date("03-28"), Date("03-31"), Client);
    // The summed row is found by the goods' PersonCode, so Ram's id is first translated through
    // d_Goods. A failed search has to end the test, because the figures below are read from the
    // row the cursor stands on.
    ASSERT_TRUE(byGoods->Locate("PersonCode", Variant(Scalar(std::string("select PersonCode from d_Goods where Id = '") +
                                                              Ram + "'").toString())));
    EXPECT_NEAR(byGoods->FieldByName("Amount")->AsFloat(), 3978, 0.005);
    // 15 sold, 2 taken back, then 2 sold and reversed: 15 - 2 + 2 - 2 = 13.
    EXPECT_NEAR(byGoods->FieldByName("Num")->AsFloat(), 13, 1e-9);
    EXPECT_NEAR(byGoods->FieldByName("CostAmount")->AsFloat(), cost, 0.005);
    // The price of a summed row is derived from its own totals: 3978 / 13 = 306, which is also the
    // 340 list price less 10 %.
    EXPECT_NEAR(byGoods->FieldByName("Price")->AsFloat(), 3978.0 / 13, 1e-4);
    // Only the bill types asked for: the sales alone, without the return.
    auto salesOnly = DetailBook("0", 'C', "12", Date("03-28"), Date("03-31"), Client);
    double sales = 0;
    for (salesOnly->First(); !salesOnly->Eof(); salesOnly->Next())
        sales += salesOnly->FieldByName("Amount")->AsFloat();
    // The return of 612 is type 13 and stays out. The sale of 2 and its reversal add 680 and take
    // it off again, so 4590 is left.
    EXPECT_NEAR(sales, 4590, 0.005);
}

// ---- the detail book window --------------------------------------------------------------------

TEST_F(SummaryDetail, ClientDetailBookGroupsSubtotalsAndSwitchesToGoodsTotals)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    AcceptConditions(8);
    OpenFunctionByCaption(0, 0, "客户销售明细表");
    auto* book = Child<TfrmSaleDetailBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, "客户销售明细表");
    EXPECT_TRUE(book->SCheckBox1->Visible);
    March(book, begin, end);
    book->LoadData();
    const double sales = Sum(LineSums(true, "Uid", begin, end));
    EXPECT_NEAR(CheckGroups(book->GrdMain, "Date", "Amount"), sales, 0.005);
    // LastValues holds what the window last sent, in the same order as the arguments in
    // DetailBook: 0 is @lMode, 1 is @cMode and 9 is @Custom1.
    EXPECT_EQ(book->LastValues[0].toString(), "0");
    EXPECT_EQ(book->LastValues[1].toString(), "C");
    EXPECT_TRUE(book->tbtBill->Visible);
    // The client's own column is its group heading, not a column.
    EXPECT_LT(book->GrdMain->Columns->ColumnIndex("UFullName"), 0);
    EXPECT_GE(book->GrdMain->Columns->ColumnIndex("CostAmount"), 0);

    // Ticking the box is followed by LoadData before anything is read, since the title, the
    // columns and the mode sent are checked as they stand after a load.
    book->SCheckBox1->Checked = true;
    book->LoadData();
    EXPECT_EQ(book->Title, "客户销售明细表(按商品汇总)");
    EXPECT_EQ(book->LastValues[0].toString(), "1");
    EXPECT_FALSE(book->tbtBill->Visible);
    for (const char* gone : {"Date", "NUMBER", "summary", "BilName"})
        EXPECT_LT(book->GrdMain->Columns->ColumnIndex(gone), 0) << gone;
    // Summing by goods changes the rows but not the total, so the same sales figure is expected.
    // The labels are now looked for in PersonCode, because the Date column that carried them is
    // gone.
    EXPECT_NEAR(CheckGroups(book->GrdMain, "PersonCode", "Amount"), sales, 0.005);
    // No bill behind a summed row.
    EXPECT_FALSE(book->BillClick());

    book->SCheckBox1->Checked = false;
    book->LoadData();
    EXPECT_EQ(book->Title, "客户销售明细表");
    // No queued dialog answer is left over, so every box the test expected did appear.
    EXPECT_EQ(Modal.Pending(), 0);
}

// Without 成本查看 the sales detail book shows no cost of a line, nor its
// margin rate (the amount beside it gives the cost: 30 % on 3,000 is 2,100);
// the quantities and amounts stand.
TEST_F(SummaryDetail, ClientDetailBookMasksTheMarginRateWithTheCost)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // A clerk of the business group, who holds the book but not 成本查看.
    LoginAs("00001");
    AcceptConditions(8);
    OpenFunctionByCaption(0, 0, "客户销售明细表");
    // A precondition: if this login could see costs, the cells below would rightly show figures
    // and the test would say nothing about the mask.
    ASSERT_FALSE(CanViewCost);
    auto* book = Child<TfrmSaleDetailBook>();
    ASSERT_NE(book, nullptr);
    March(book, Date("03-01"), Date("03-31"));
    book->LoadData();
    TVibGrid* g = book->GrdMain;
    // GetShownCell takes a column number and gives the text as displayed, whereas Cell takes a
    // field name. The numbers are therefore looked up once, ahead of the loop.
    const int rate = g->Columns->ColumnIndex("Rate"), cost = g->Columns->ColumnIndex("CostAmount"),
              amount = g->Columns->ColumnIndex("Amount");
    ASSERT_GE(rate, 0);
    int lines = 0;
    for (int r = 1; r < g->RowCount; ++r) {
        // Only rows with a bill id are lines. Headings, 小计 and 合计 carry none and are left out of
        // the check.
        if (Cell(g, "BILID", r).empty())
            continue;
        ++lines;
        EXPECT_EQ(g->GetShownCell(rate, r), "***") << r;
        EXPECT_EQ(g->GetShownCell(cost, r), "***") << r;
        EXPECT_NE(g->GetShownCell(amount, r), "***") << r;
    }
    // The loop would pass without checking anything if the grid held no lines, so at least one is
    // required.
    EXPECT_GT(lines, 0);
}

TEST_F(SummaryDetail, SupplierDetailBookAsksForPurchasesAndAnEmptyPeriodHasNoTotal)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    AcceptConditions(8);
    OpenFunctionByCaption(0, 0, "供应商进货明细表");
    auto* book = Child<TfrmSaleDetailBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, "供应商进货明细表");
    const std::string begin = Date("03-01"), end = Date("03-31");
    March(book, begin, end);
    book->LoadData();
    // The same window class serves both sides: 'P' with the types 2, 3 and 43 makes it a purchase
    // book by supplier, where the client book sent 'C'.
    EXPECT_EQ(book->LastValues[1].toString(), "P");
    EXPECT_EQ(book->LastValues[9].toString(), "2,3,43");
    EXPECT_LT(book->GrdMain->Columns->ColumnIndex("UFullName"), 0);
    EXPECT_NEAR(CheckGroups(book->GrdMain, "Date", "Amount"), Sum(LineSums(false, "Uid", begin, end)), 0.005);

    // A period without bills: an empty book, no 合计.
    March(book, Date("03-01"), Date("03-01"));
    // Deleting that day's lines makes the period empty whatever the demo set holds for it. It
    // comes after the March comparison above, whose sums would otherwise change.
    Exec("delete from d_BilDetail where Date = '" + Date("03-01") + "'");
    book->LoadData();
    // RowOf gives -1 when no row matches, which here means that no total row was drawn at all, not
    // one showing 0.
    EXPECT_EQ(RowOf(book->GrdMain, "Date", "合计"), -1);
    // The goods book offers no summing by goods.
    AcceptConditions(8);
    OpenFunctionByCaption(0, 0, "商品进货明细表");
    auto* goods = Child<TfrmSaleDetailBook>();
    ASSERT_NE(goods, nullptr);
    // The supplier book is still open and has the same class, so Child must have returned the
    // newer window. Otherwise the check box looked at below would be the wrong one.
    ASSERT_NE(goods, book);
    EXPECT_FALSE(goods->SCheckBox1->Visible);
}

// ---- the detail accounts of the summaries ------------------------------------------------------

TEST_F(SummaryDetail, SalesSummaryRowOpensItsDetailAccountWithTheRowsFigures)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    AcceptConditions(6);
    OpenFunctionByCaption(0, 0, "商品销售汇总表");
    auto* book = Child<TfrmsaleGatherBook>();
    ASSERT_NE(book, nullptr);
    March(book, begin, end);
    book->LoadData();
    // Ram is not looked for at the level the summary opens on. Double-clicking class 00002 steps
    // down into it, and only then is Ram's row selected.
    SelectRow(book->GrdMain, "ID", "00002");
    book->GridDblClick();
    SelectRow(book->GrdMain, "ID", Ram);
    const double rowAmount = Number(book->GrdMain, "Amount", book->GrdMain->Row);
    // The print right is taken away before the detail is opened, because the detail gets it from
    // the summary at that moment. The hidden print button below shows that it was handed on.
    book->CanPrint = false;
    book->DetailClick();
    auto* detail = dynamic_cast<TfrmSaleGatherDetail*>(book->LastDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Title, "商品销售明细账");
    EXPECT_FALSE(detail->btnPrint->Visible);
    EXPECT_EQ(detail->LastValues[3].toString(), Ram);   // @GId
    // The detail account orders its arguments differently from the detail book: the mode comes
    // first as a number, and the goods id stands at 3.
    EXPECT_EQ(detail->LastValues[0].toInt64(), 2);
    double lines = 0;
    // The total row has to be left out of the sum, or the result would be twice the amount. If
    // there were none, RowOf would give -1, no row number would equal it, and all rows would be
    // added.
    const int totals = RowOf(detail->GrdMain, "DATE", "合计");
    for (int r = 1; r < detail->GrdMain->RowCount; ++r)
        if (r != totals)
            lines += Number(detail->GrdMain, "Amount", r);
    EXPECT_NEAR(lines, rowAmount, 0.005);
    // Closes the circle: the lines of the detail equal the summary row, and the row equals the
    // posted lines of Ram.
    EXPECT_NEAR(rowAmount, LineSums(true, "Gid", begin, end)[Ram], 0.005);
    // The detail is the window's own: it outlives the summary.
    book->Close();
    EXPECT_NE(Child<TfrmSaleGatherDetail>(), nullptr);
}

TEST_F(SummaryDetail, PurchaseListOpensDetailsOfRecordsOnlyWithTheBooksConditions)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string begin = Date("03-01"), end = Date("03-31");
    AcceptConditions(6);
    OpenFunctionByCaption(0, 0, "商品进货汇总表");
    auto* book = Child<TfrmBuyGatherBook>();
    ASSERT_NE(book, nullptr);
    March(book, begin, end);
    // The supplier chosen in the box goes with the goods row's id.
    book->Params->SetParamValue(5, Supplier);
    book->SCheckBox1->Checked = true;
    book->LoadData();
    // Queued ahead of ListClick, which raises the radio box before it can build the list.
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    auto* list = dynamic_cast<TfrmBuyGatherBookList*>(book->LastList);
    ASSERT_NE(list, nullptr);
    // The book is closed before the list is used, so the supplier and the dates found in the
    // detail's arguments below must have been kept by the list itself.
    book->Close();

    // The 合计 row names no record: nothing opens.
    list->GrdMain->Row = list->GrdMain->RowCount - 1;
    // A precondition: the last row must really be one without an id, or the click below would test
    // an ordinary record.
    ASSERT_EQ(karst::books::RowCell(list->GrdMain, "ID"), "");
    list->DetailClick();
    EXPECT_EQ(list->LastDetail, nullptr);

    SelectRow(list->GrdMain, "ID", Ram);
    const double rowAmount = Number(list->GrdMain, "Amount", list->GrdMain->Row);
    list->DetailClick();
    auto* detail = dynamic_cast<TfrmBuyGatherDetail*>(list->LastDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Title, "商品进货明细账");
    // The arguments are collected by name, so the checks do not depend on their order. A name that
    // was not sent makes at() throw and the test fail.
    const std::map<std::string, std::string> sent = [&] {
        std::map<std::string, std::string> m;
        for (std::size_t i = 0; i < detail->LastNames.size(); ++i)
            m[detail->LastNames[i]] = detail->LastValues[i].toString();
        return m;
    }();
    EXPECT_EQ(sent.at("@GId"), Ram);
    EXPECT_EQ(sent.at("@UId"), Supplier);
    EXPECT_EQ(sent.at("@Custom1"), "2,3,43,63");
    EXPECT_EQ(sent.at("@szStartDate"), begin);
    const int totals = RowOf(detail->GrdMain, "DATE", "合计");
    // RowOf gives -1 for a missing row, so this has to hold before the amount is read from it.
    ASSERT_GT(totals, 0);
    EXPECT_NEAR(Number(detail->GrdMain, "Amount", totals), rowAmount, 0.005);
    // 5400 bought from the supplier by the scripted bills, and the list's
    // row holds the supplier's purchases of Ram only.
    const auto bySupplier = LineSums(false, "Gid", begin, end);
    // The map is keyed by goods and covers the purchases from every supplier, so it can serve only
    // as an upper limit for the row of this one supplier.
    EXPECT_LE(rowAmount, bySupplier.at(Ram) + 0.005);
    // The lower limit is worked out from the scripted purchases: 10 at 260 and 10 at 280 make 2600
    // + 2800 = 5400.
    EXPECT_GE(rowAmount, 5400 - 0.005);
}

// ---- conditions and margins -------------------------------------------------------------------

TEST_F(SummaryDetail, UntouchedConditionsStayEmptyAndANumberZeroIsSearchedAsText)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // One sale whose number holds no "0": a search for "0" leaves it out.
    Exec("update d_Bilndx set Number = 'XS-NINE' where BilId = (select max(BilId) from d_Bilndx where Draft = 2 and BilType = 12)");
    // Captured by reference in the handler below, which runs while the window is being opened. The
    // string therefore has to stay alive beyond that call.
    std::string typed = "0";
    Modal.ExpectForm("TfrmCondBox", [&typed](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        int pickers = 0;
        for (const auto& e : box.Editors)
            if (auto* edit = dynamic_cast<TSLabelBtnEdit*>(e.Control)) {
                // 42 is the bill number, the one free text among these editors, so it must have no
                // list button. The typed "0" has to reach the search as text and not be taken for
                // an untouched condition.
                if (edit->ParaType == 42) {
                    EXPECT_FALSE(edit->BtnVisible);
                    edit->Text = typed;
                } else {
                    pickers += edit->BtnVisible ? 1 : 0;
                }
            }
        // Goods, customer, employee and department are picked from lists.
        EXPECT_EQ(pickers, 4);
        Click(box.btnOk);
    });
    OpenFunctionByCaption(0, 0, "按单毛利查询");
    auto* book = Child<TfrmBilProfitBook>();
    ASSERT_NE(book, nullptr);
    // Conditions the user left alone must be empty strings. A "0" in them would be
    // indistinguishable from a value that was typed, as the number condition shows.
    for (int kind : {3, 6, 8, 10})
        EXPECT_EQ(book->Params->GetParamValue(kind), "") << kind;
    EXPECT_EQ(book->Params->GetParamText(42), "0");
    // The bill types are preset without any input: sales and returns.
    EXPECT_EQ(book->Params->GetParamValue(13), "12,13");
    const std::string begin = Date("03-01"), end = Date("03-31");
    March(book, begin, end);
    book->LoadData();
    const std::string where = " from d_Bilndx where Draft = 2 and BilType in (12, 13) and Date >= '" + begin +
                              "' and Date <= '" + end + "'";
    const int withZero = static_cast<int>(Scalar("select count(*)" + where + " and Number like '%0%'").toInt64());
    // At least one bill must hold a "0" and at least one must not. If all of them did, a search
    // that ignored the number would return the same count and pass.
    ASSERT_GT(withZero, 0);
    ASSERT_LT(withZero, Scalar("select count(*)" + where).toInt64());
    EXPECT_EQ(book->cdsGetRecordSet->RecordCount(), withZero);
}

TEST_F(SummaryDetail, MarginRateIsBlankWithoutSalesAndTheProfitShareOtherwise)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // Called for a single day, so that some goods have sales and others none. Both kinds of row
    // are needed below.
    auto ds = Proc("D_Jxc_SaleGatherBookLie;1",
                   {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"},
                   {Variant("G"), Variant("00000"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(Date("03-28")),
                    Variant(Date("03-28"))});
    int blank = 0, sold = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double amount = ds->FieldByName("Amount")->AsFloat(), cost = ds->FieldByName("CostAmount")->AsFloat();
        // Without an amount there is nothing to divide by, so the rate must be null and not 0. The
        // amount is a floating-point sum, hence the small limit instead of a comparison with 0.
        if (std::abs(amount) < 1e-9) {
            EXPECT_TRUE(ds->FieldByName("MLRate")->IsNull()) << ds->FieldByName("ID")->AsString();
            ++blank;
        } else {
            EXPECT_NEAR(ds->FieldByName("MLRate")->AsFloat(), 100 - 100 * cost / amount, 1e-6);
            ++sold;
        }
    }
    // Both branches of the loop must have been taken, or one of the two rules was never tested.
    EXPECT_GT(blank, 0);
    EXPECT_GT(sold, 0);
    // The book shows the blank; Ram's row: (4590 - 4000) / 4590.
    AcceptConditions(6);
    OpenFunctionByCaption(0, 0, "商品销售汇总表");
    auto* book = Child<TfrmsaleGatherBook>();
    ASSERT_NE(book, nullptr);
    March(book, Date("03-28"), Date("03-28"));
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    TVibGrid* g = dynamic_cast<TfrmsaleGatherBookList*>(book->LastList)->GrdMain;
    // 590 / 4590 is 0.12854, shown as a percentage with two decimals.
    EXPECT_EQ(Cell(g, "MLRate", RowOf(g, "ID", Ram)), "12.85%");
    for (int r = 1; r < g->RowCount; ++r) {
        // The total row has no id and is left out. The other rows without sales must show an empty
        // cell, not "0.00%".
        if (Cell(g, "ID", r) != "" && Number(g, "Amount", r) == 0) {
            EXPECT_EQ(Cell(g, "MLRate", r), "") << Cell(g, "ID", r);
        }
    }
}

// ---- the bill search ---------------------------------------------------------------------------

class BillSearch : public SummaryDetail {
protected:
    // Calls the search procedure without its window. An empty argument sets no condition:
    // Search("") is expected to return every posted bill and order. Number and summary are passed
    // as plain text, so any escaping of wildcards or quotes is up to the procedure.
    std::unique_ptr<TSClientDataSet> Search(const std::string& number, const std::string& types = "",
                                            const std::string& begin = "", const std::string& end = "",
                                            const std::string& summary = "")
    {
        int rc = -9;
        auto ds = Proc("D_jxc_BilQuery;1",
                       {"@cMode", "@lMode", "@szUID", "@szEID", "@szGID", "@szDID", "@szSID", "@BilType", "@szBillNumber",
                        "@szSummary", "@szComment", "@szBeginDate", "@szEndDate"},
                       {Variant("Y"), Variant(2), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                        Variant(types), Variant(number), Variant(summary), Variant(""), Variant(begin), Variant(end)},
                       &rc);
        EXPECT_EQ(rc, 0);
        return ds;
    }
    // Writes a posted order straight into its table, without the posting procedure, for the
    // scripted client and an amount of 100. The id is read back as the highest in d_Order, which
    // is the new one as long as nothing else inserts in between.
    long long AddOrder(int type, const std::string& mmdd, const std::string& number)
    {
        Exec("insert into d_Order (BilType, Date, Number, Uid, draft, Amount) values (" + std::to_string(type) + ", '" +
             Date(mmdd) + "', '" + number + "', '" + Client + "', 2, 100)");
        return Scalar("select max(BilId) from d_Order").toInt64();
    }
};

TEST_F(BillSearch, FreeTextsMatchLiterallyAndTypesAndOrdersAreListed)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const long long order = AddOrder(11, "03-26", "XD-100%_A");
    // The lowest and highest posted bills get numbers with special characters, so that it is known
    // exactly where each one occurs. The doubled quotes in the next statement store a single one:
    // O'Brien_1.
    Exec("update d_Bilndx set Number = 'JH-50%' where BilId = (select min(BilId) from d_Bilndx where Draft = 2)");
    Exec("update d_Bilndx set Number = 'O''Brien_1', Summary = 'a_b%c' where BilId = (select max(BilId) from d_Bilndx "
         "where Draft = 2)");
    struct Case {
        const char* number;
        const char* summary;
        long long rows;   // -1: as counted by the literal SQL below
    };
    // "%" occurs in the order's number and in JH-50%, and "_" in the order's number and in
    // O'Brien_1, hence 2 each. "0%_" fits only XD-100%_A, since JH-50% has no underscore. Taken as
    // a wildcard, "%" would match every row instead.
    const Case cases[] = {{"%", "", 2}, {"_", "", 2}, {"'", "", 1}, {"O'Brien", "", 1}, {"", "_b%", 1}, {"0%_", "", 1},
                          {"nothing like it", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + "|" + c.summary);
        EXPECT_EQ(Search(c.number, "", "", "", c.summary)->RecordCount(), c.rows);
    }
    // Every posted bill and posted order, nothing else.
    const long long posted = Scalar("select count(*) from d_Bilndx where Draft = 2").toInt64() +
                             Scalar("select count(*) from d_Order where draft = 2").toInt64();
    auto all = Search("");
    EXPECT_EQ(all->RecordCount(), posted);
    // Bills and orders live in separate tables and may have the same id, so a row is identified
    // only by id and type together.
    ASSERT_TRUE(all->Locate("BILID;Biltype", Variant::array({Variant(order), Variant(11)})));
    EXPECT_EQ(all->FieldByName("Red")->AsString(), "F");
    // A type list picks its types; the quantity is the bill's goods lines.
    auto sales = Search("", "12,13", Date("03-28"), Date("03-31"));
    for (sales->First(); !sales->Eof(); sales->Next()) {
        const long long t = sales->FieldByName("Biltype")->AsInteger();
        EXPECT_TRUE(t == 12 || t == 13) << t;
        // The coalesce gives 0 for a bill without goods lines, where the plain sum would be null.
        EXPECT_NEAR(sales->FieldByName("Num")->AsFloat(),
                    Real("select coalesce(sum(Num), 0) from d_BilDetail where Kind = 1 and Bilid = " +
                         sales->FieldByName("BILID")->AsString()),
                    1e-9);
    }
    // The loop above proves only that the listed rows are right. The count shows that none is
    // missing.
    EXPECT_EQ(sales->RecordCount(),
              Scalar("select count(*) from d_Bilndx where Draft = 2 and BilType in (12, 13) and Date >= '" + Date("03-28") +
                     "' and Date <= '" + Date("03-31") + "'")
                  .toInt64());
}

TEST_F(BillSearch, WindowReversesASaleRestoringStockRefusesOrdersAndHidesRedBills)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    AddOrder(11, "03-28", "XD-1");
    // The reversal takes the login date: after the sale.
    SetLoginDate(karst::database::DemoYear, 3, 31);
    AcceptConditions(11);
    OpenFunctionByCaption(0, 0, "单据查找");
    auto* f = Child<TfrmBilQuery>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "单据查找");
    March(f, Date("03-28"), Date("03-28"));
    f->LoadData();
    TVibGrid* g = f->GrdMain;

    // 红冲 of an order: refused, nothing written.
    SelectRow(g, "NUMBER", "XD-1");
    // Taken before the refused reversal: a reversal is a bill of its own, so an unchanged count
    // shows that none was written.
    const long long bills = Scalar("select count(*) from d_Bilndx").toInt64();
    ExpectMsg("订单不能红冲！");
    EXPECT_FALSE(f->RedClick());
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx").toInt64(), bills);

    // 红冲 of the scripted sale of 15: the stock comes back.
    int sale = -1;
    // The sale is known by its type and quantity, not by its row number, because other bills of
    // the day are listed too. The row stays -1 if none fits, and the assertion below then ends the
    // test.
    for (int r = 1; r < g->RowCount; ++r)
        if (Cell(g, "Biltype", r) == "12" && std::abs(Number(g, "Num", r) - 15) < 1e-9)
            sale = r;
    ASSERT_GT(sale, 0);
    g->Row = sale;
    // The id is kept before the click, since the bill is looked up in the database by it once the
    // reversal is made.
    const std::string saleId = Cell(g, "BILID", sale);
    const std::string stock = std::string("select Num from d_stockGoods where Gid = '") + Ram + "' and SId = '" + ShopStock + "'";
    const double before = Real(stock);
    EXPECT_TRUE(f->RedClick());
    EXPECT_NEAR(Real(stock), before + 15, 1e-9);
    // Two flags are in play: RedOld marks the bill that was cancelled, Red the reversal that
    // cancels it.
    EXPECT_EQ(Scalar("select RedOld from d_Bilndx where BilId = " + saleId).toString(), "T");

    // The reversal is dated today's login date: search it there too, then
    // hide every red bill.
    March(f, Date("03-01"), Date("12-31"));
    f->LoadData();
    // The reversal is drawn red, the reversed sale as it stands.
    int red = 0;
    const int num = g->Columns->ColumnIndex("Num");
    for (int r = 1; r < g->RowCount; ++r) {
        const bool marked = Cell(g, "Red", r) == "T";
        // The flag adds 1 for each reversal, and the count is checked after the loop so that the
        // colour test cannot pass on a grid without any.
        red += marked;
        EXPECT_EQ(g->IsRedCell(num, r), marked) << r;
        if (Cell(g, "RedOld", r) == "T")
            EXPECT_EQ(g->Grid()->DisplayText(num, r), g->Grid()->GetCells(num, r)) << r;
    }
    EXPECT_GE(red, 1);
    // Hiding red bills takes out both halves of the pair, the reversal and the bill it cancelled.
    f->cbpassred->Checked = true;
    f->LoadData();
    for (int r = 1; r < g->RowCount; ++r) {
        EXPECT_NE(Cell(g, "Red", r), "T") << r;
        EXPECT_NE(Cell(g, "RedOld", r), "T") << r;
    }
    EXPECT_EQ(Modal.Pending(), 0);
}

// A bill reversed from the search while its own window is open: the window
// shows the "已红冲" mark at once, as after a reversal made in it, and
// offers no second reversal as if the first had not happened; a window of
// another bill is left as it is.
TEST_F(BillSearch, AReversalFromTheSearchIsShownInTheBillsOpenWindow)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    AcceptConditions(11);
    OpenFunctionByCaption(0, 0, "单据查找");
    auto* f = Child<TfrmBilQuery>();
    ASSERT_NE(f, nullptr);
    March(f, Date("03-27"), Date("03-30"));
    f->LoadData();
    TVibGrid* g = f->GrdMain;
    // Picks the lowest posted bill of that type and day that is neither a reversal nor already
    // reversed, so that it can still be reversed. The callers check that one was found.
    auto idOf = [&](int type, const std::string& mmdd) {
        return static_cast<int>(Scalar("select min(BilId) from d_Bilndx where Draft = 2 and RedOld = 'F' and Red = 'F'"
                                       " and BilType = " + std::to_string(type) + " and Date = '" + Date(mmdd) + "'")
                                    .toInt64());
    };
    const int other = idOf(2, "03-27");
    // A QPointer becomes null when the window it points to is destroyed. The later checks of it
    // therefore mean that the window is still open, not just that it once was.
    QPointer<TfrmBillParent> untouched = OpenBilBuySale(2, other);
    ASSERT_TRUE(untouched);
    struct Case {
        int type;
        const char* date;
    };
    for (const Case c : {Case{12, "03-28"}, Case{21, "03-29"}, Case{28, "03-30"}}) {
        SCOPED_TRACE(c.type);
        const int id = idOf(c.type, c.date);
        ASSERT_GT(id, 0);
        // Sales and purchases open in one kind of window, the stock bills 21 and 28 in another.
        // Both are handled through their common base TfrmBillParent, which holds the mark that is
        // checked below.
        QPointer<TfrmBillParent> w = c.type == 12 ? static_cast<TfrmBillParent*>(OpenBilBuySale(c.type, id))
                                                  : static_cast<TfrmBillParent*>(OpenBilStock(c.type, id));
        ASSERT_TRUE(w);
        ASSERT_EQ(w->DispState, dNo);
        SelectRow(g, "BILID", std::to_string(id));
        ASSERT_TRUE(f->RedClick());
        ASSERT_EQ(Scalar("select RedOld from d_Bilndx where BilId = " + std::to_string(id)).toString(), "T");
        // The window must survive the reversal and go on showing the original bill. Being closed,
        // or switched to the new reversal, would both be wrong.
        ASSERT_TRUE(w);
        EXPECT_EQ(w->BilId, id);
        EXPECT_EQ(w->DispState, dRed);
        EXPECT_TRUE(w->PnlMark->Visible);
        EXPECT_EQ(Trim(std::string(w->lblMark->Caption)), "已红冲");
        // The reversed bill stays a posted one: only the mark changes, not its state.
        EXPECT_EQ(w->nDraft, 2);
        // The search lists the reversal it just made (dated the login day,
        // outside the days asked) and the reversed bill marked.
        const int row = RowOf(g, "BILID", std::to_string(id));
        ASSERT_GT(row, 0);
        EXPECT_EQ(Cell(g, "RedOld", row), "T");
        w->Close();
    }
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->BilId, other);
    EXPECT_EQ(untouched->DispState, dNo);
    EXPECT_EQ(Modal.Pending(), 0);
}

// With the conditions as they come (every type on the type line) the search
// lists every posted bill of the period: the transfers, assemblies and the
// stock-count gains and losses as well as the purchases and sales.
TEST_F(BillSearch, EveryTypeOnTheTypeLineIsListed)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // Adds a bill of type 27 on top of the scripted ones, so that this type has a row to be
    // listed. Post returns 0 on success.
    ASSERT_EQ(Post(27, "03-30", ShopStock, "", "", {{Ram, 1, 0}}), 0);
    AcceptConditions(11);
    OpenFunctionByCaption(0, 0, "单据查找");
    auto* f = Child<TfrmBilQuery>();
    ASSERT_NE(f, nullptr);
    March(f, Date("03-01"), Date("03-31"));
    f->LoadData();
    TVibGrid* g = f->GrdMain;
    // A multiset keeps repeats, so the comparison covers how many bills of each type are listed
    // and not just which types occur.
    std::multiset<std::string> listed;
    for (int r = 1; r < g->RowCount; ++r)
        if (!Cell(g, "BILID", r).empty())
            listed.insert(Cell(g, "Biltype", r));
    std::multiset<std::string> posted;
    // "union all" keeps equal rows. A plain union would fold all bills of one type into a single
    // row and spoil the count.
    const auto rows = Query("select BilType from d_Bilndx where Draft = 2 and Date >= '" + Date("03-01") +
                            "' and Date <= '" + Date("03-31") + "' union all select BilType from d_Order where draft = 2 "
                            "and Date >= '" + Date("03-01") + "' and Date <= '" + Date("03-31") + "'");
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        posted.insert(rows.value(r, 0).toString());
    EXPECT_EQ(listed, posted);
    // The comparison above already covers these types. Naming them singly tells which one is
    // missing when it fails.
    for (const char* type : {"21", "27", "28"})
        EXPECT_EQ(listed.count(type), posted.count(type)) << type;
    EXPECT_GE(listed.count("21"), 1u);
}

TEST_F(BillSearch, CopyMakesDraftsOfBillsAndSaysWhyOthersAreSkipped)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string day = "03-26";
    // The day has to be free of other bills and orders, because the messages below quote row
    // numbers. With the four entries made here the order stands in row 3, which is asserted once
    // the grid is loaded.
    ASSERT_EQ(Scalar("select count(*) from d_Bilndx where Date = '" + Date(day) + "'").toInt64(), 0);
    Exec("delete from d_Order where Date = '" + Date(day) + "'");
    ASSERT_EQ(Post(2, day, ShopStock, "", Supplier, {{Ram, 1, 250}}), 0);
    ASSERT_EQ(Post(2, day, ShopStock, "", Supplier, {{Ram, 2, 250}}), 0);
    AddOrder(11, day, "XD-2");
    ASSERT_EQ(Post(12, day, ShopStock, "", Client, {{Ram, 1, 300}}), 0);
    AcceptConditions(11);
    OpenFunctionByCaption(0, 0, "单据查找");
    auto* f = Child<TfrmBilQuery>();
    ASSERT_NE(f, nullptr);
    March(f, Date(day), Date(day));
    f->LoadData();
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(Cell(g, "NUMBER", 3), "XD-2");
    const long long drafts = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64();
    ExpectMsg("第3行是订单不能复制成草稿！");
    ExpectMsg("共有2行记录复制成草稿成功！");
    // Rows 2 to 4 are the second purchase, the order and the sale. The order is skipped with its
    // message and the copying goes on, so 2 is returned and two drafts (Draft 3) are added.
    EXPECT_EQ(f->CopyRows(2, 4), 2);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64(), drafts + 2);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3 and BilType = 12 and Amount = 300").toInt64(), 1);

    // A red reversal is not copied; the bill it cancelled is.
    March(f, Date("03-30"), Date("03-31"));
    f->LoadData();
    // Red finds the reversal and RedOld the bill it cancelled. Only the first is refused, as a
    // copy of the second is an ordinary bill again.
    const int redRow = RowOf(g, "Red", "T");
    const int cancelled = RowOf(g, "RedOld", "T");
    ASSERT_GT(redRow, 0);
    ASSERT_GT(cancelled, 0);
    ExpectMsg("第" + std::to_string(redRow) + "行是红冲单据单不能复制成草稿！");
    EXPECT_EQ(f->CopyRows(redRow, redRow), 0);
    ExpectMsg("共有1行记录复制成草稿成功！");
    EXPECT_EQ(f->CopyRows(cancelled, cancelled), 1);

    // A bill deleted since the search: reported, nothing made.
    const int first = 1;
    // Removed behind the window's back: the grid still shows the row, so the copy has to find out
    // for itself that the bill is gone.
    Exec("delete from d_Bilndx where BilId = " + Cell(g, "BILID", first));
    const long long now = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64();
    ExpectMsg("没有找到第1行记录，可能已被其他用户删除！");
    EXPECT_EQ(f->CopyRows(first, first), 0);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64(), now);
    EXPECT_EQ(Modal.Pending(), 0);
}

// A clerk copies three bills of a day, one of a type that is not his to
// make: the server refuses that one, the other two are copied all the same,
// and the count and the list say so.
TEST_F(BillSearch, CopyGoesOnPastABillTheServerRefuses)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string day = "03-26";
    ASSERT_EQ(Post(2, day, ShopStock, "", Supplier, {{Ram, 1, 250}}), 0);
    ASSERT_EQ(Post(12, day, ShopStock, "", Client, {{Ram, 1, 300}}), 0);
    ASSERT_EQ(Post(2, day, ShopStock, "", Supplier, {{Ram, 2, 250}}), 0);
    Exec("delete from d_Order where Date = '" + Date(day) + "'");
    // The sales bill is taken from the clerk's group before the login, so the session starts
    // without that right.
    Exec("delete from d_Right where GroupId = 3 and ModuleNO = (select ModuleNo from d_MenuList where Caption = '销售单')");
    LoginAs("00001");
    AcceptConditions(11);
    OpenFunctionByCaption(0, 0, "单据查找");
    auto* f = Child<TfrmBilQuery>();
    ASSERT_NE(f, nullptr);
    March(f, Date(day), Date(day));
    f->LoadData();
    TVibGrid* g = f->GrdMain;
    const int sale = RowOf(g, "Biltype", "12");
    ASSERT_GT(sale, 0);
    // The header and three bills, so CopyRows(1, 3) below covers the whole list and the refused
    // sale is one of the three.
    ASSERT_EQ(g->RowCount, 4);
    const long long drafts = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64();
    // Only the row part of the message is given here; the reason that follows it is the server's.
    ExpectMsg("第" + std::to_string(sale) + "行：");
    ExpectMsg("共有2行记录复制成草稿成功！");
    EXPECT_EQ(f->CopyRows(1, 3), 2);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt64(), drafts + 2);
    // The drafts belong to the clerk who copied them, not to the user who posted the originals.
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3 and BilType = 2 and InputId = '00001'").toInt64(), 2);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3 and BilType = 12 and InputId = '00001'").toInt64(), 0);
    EXPECT_EQ(Modal.Pending(), 0);
}

// ---- the trend ---------------------------------------------------------------------------------

TEST_F(SummaryDetail, TrendYearMonthAndDayViewsSumTheBillsExactly)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    AcceptConditions(5);
    OpenFunctionByCaption(0, 0, "销售趋势表");
    auto* f = Child<TfrmYearMonthDay>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "销售趋势表--年报");
    TVibGrid* g = f->GrdMain;
    const std::string year = std::to_string(karst::database::DemoYear);
    // The shared tail of the queries below. It ends inside the where clause, so that a further
    // condition can be added as " and ...".
    const std::string lines = "from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid where d.Kind = 1 and d.BilType in "
                              "(12, 13, 53) and d.Date >= '" + year + "-01-01' and d.Date <= '" + year + "-12-31'";
    // Only type 13 is subtracted here; 12 and 53 are added as stored. A period without bills gives
    // 0 through the coalesce, which is what its row in the grid must show.
    auto signedSum = [&](const std::string& figure, const std::string& where) {
        return Real("select coalesce(sum(case when d.BilType = 13 then -d." + figure + " else d." + figure + " end), 0) " +
                    lines + where);
    };
    // The year's twelve periods, not the adjustment period after its last day.
    ASSERT_EQ(Scalar("select count(*) from d_MonthProc where period = 13").toInt64(), 1);
    const int months = 12;
    EXPECT_EQ(g->RowCount, months + 2);   // the header, the periods and 合计
    for (int r = 1; r <= months; ++r) {
        EXPECT_EQ(Cell(g, "Month", r), std::to_string(r));
        const std::string period = Cell(g, "Month", r);
        SCOPED_TRACE(period);
        const double sales = signedSum("DiscountAmount", " and b.Period = " + period);
        const double cost = signedSum("CostAmount", " and b.Period = " + period);
        EXPECT_NEAR(Number(g, "DiscountAmount", r), sales, 0.005);
        EXPECT_NEAR(Number(g, "ML", r), sales - cost, 0.005);
    }
    const int totals = months + 1;
    EXPECT_EQ(Cell(g, "Month", totals), "合计");
    // The total is compared more loosely than the single periods, which leaves room for the
    // roundings of twelve rows to add up.
    EXPECT_NEAR(Number(g, "ML", totals), signedSum("DiscountAmount", "") - signedSum("CostAmount", ""), 0.02);
    g->Row = totals;
    f->GridDblClick();
    // The total row stands for no period, so the double-click on it must leave the view at the
    // year.
    EXPECT_EQ(f->View, 'Y');

    // March by day: its days, the scripted sale's day holds its bills.
    g->Row = RowOf(g, "Month", "3");
    // A double-click goes down one level, from year to month to day, and ReturnClick goes up one
    // level at a time. Both act on the same window and grid, so the rows are different after each
    // step.
    f->GridDblClick();
    ASSERT_EQ(f->View, 'M');
    // Datediff counts the steps between two dates, so the first day has to be added: 1 to 31 March
    // gives 30 + 1 = 31.
    const int days = static_cast<int>(Scalar("select Datediff(day, StartDate, EndDate) + 1 from d_MonthProc where period = 3")
                                          .toInt64());
    EXPECT_EQ(g->RowCount, days + 2);
    const int day28 = RowOf(g, "Date", Date("03-28"));
    ASSERT_GT(day28, 0);
    g->Row = day28;
    EXPECT_NEAR(Number(g, "DiscountAmount", day28), signedSum("DiscountAmount", " and b.Date = '" + Date("03-28") + "'"),
                0.005);
    f->GridDblClick();
    ASSERT_EQ(f->View, 'D');
    EXPECT_EQ(f->Title, "销售趋势表--日报");
    // The day view has one row for each bill, however many goods lines it has, hence the distinct.
    // The header and the 合计 are taken off the row count.
    EXPECT_EQ(g->RowCount - 2, Scalar("select count(distinct b.BilId) " + lines + " and b.Date = '" + Date("03-28") + "'")
                                   .toInt64());
    f->ReturnClick();
    EXPECT_EQ(f->View, 'M');
    EXPECT_EQ(Cell(g, "Date", g->RowCount - 1), "合计");
    f->ReturnClick();
    EXPECT_EQ(f->View, 'Y');

    // Two bills of 0.006 on one day: the day shows their sum, 0.01.
    TSClientDataSet tiny;
    // All fields must be defined before CreateDataSet, and in this order, because AppendRecord
    // below fills them by position: five texts, four figures and the bill id.
    for (const char* n : {"period", "Date", "Number", "Red", "RedOld"})
        tiny.FieldDefs().Add(n, TFieldType::ftString, 20);
    for (const char* n : {"DiscountAmount", "TaxTotal", "TaxAmount", "CostAmount"})
        tiny.FieldDefs().Add(n, TFieldType::ftFloat);
    tiny.FieldDefs().Add("BilID", TFieldType::ftInteger);
    tiny.CreateDataSet();
    for (int i = 0; i < 2; ++i)
        tiny.AppendRecord({Variant("3"), Variant(Date("03-05")), Variant("N"), Variant("F"), Variant("F"), Variant(0.006),
                           Variant(0.0), Variant(0.006), Variant(0.0), Variant(i + 1)});
    // Replaces the records the window holds, so that ShowMonth works from these two rows without
    // going back to the server.
    f->cdsGetRecordSet->SetData(tiny.Data());
    f->ShowMonth("3");
    // 0.006 + 0.006 = 0.012, which is rounded to 0.01. Rounding each bill first would give 0.01 +
    // 0.01 = 0.02.
    EXPECT_EQ(Cell(g, "DiscountAmount", RowOf(g, "Date", Date("03-05"))), "0.01");
}

// ---- the purchase prices -----------------------------------------------------------------------

TEST_F(SummaryDetail, PriceAnalysisPerSupplierAndTheCurvesPointsAndToggles)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string day = Date("03-27");
    int rc = -9;
    auto rows = Proc("d_Priceprepare;1", {"@szGid", "@szBeginDate", "@szEndDate"}, {Variant(Ram), Variant(day), Variant(day)},
                     &rc);
    EXPECT_EQ(rc, 0);
    // The scripted purchases of the day: 10 at 260, then 10 at 280, the
    // demo's own lines of that day added as they stand.
    const double demoLines = Real(std::string("select count(*) from d_BilDetail where BilType in (2, 43) and Gid = '") + Ram +
                                  "' and Date = '" + day + "'");
    ASSERT_TRUE(rows->Locate("PersonCode", Variant(Scalar(std::string("select PersonCode from d_Utype where Id = '") +
                                                          Supplier + "'").toString())));
    // The query above counts all of Ram's purchase lines on that day, the scripted ones included.
    // Exactly 2 means that no others are mixed into the prices expected below.
    ASSERT_EQ(demoLines, 2);
    {
        for (const char* p : {"", "D", "T"}) {
            SCOPED_TRACE(p);
            EXPECT_NEAR(rows->FieldByName(std::string(p) + "minprice")->AsFloat(), 260, 1e-9);
            // (10 * 260 + 10 * 280) / 20 = 270. The lowest price is that of the first purchase and
            // the newest that of the second, and for these two bills the three column groups show
            // the same figures.
            EXPECT_NEAR(rows->FieldByName(std::string(p) + "avgprice")->AsFloat(), 270, 1e-9);
            EXPECT_NEAR(rows->FieldByName(std::string(p) + "newprice")->AsFloat(), 280, 1e-9);
        }
    }

    AcceptConditions(3);
    OpenFunctionByCaption(0, 0, "进价分析");
    auto* analysis = Child<TfrmPricePrepare>();
    ASSERT_NE(analysis, nullptr);
    analysis->Params->SetParamValue(3, Ram);
    analysis->Params->SetParamText(3, "内存条");
    March(analysis, Date("03-01"), Date("03-31"));
    analysis->LoadData();
    const int supplierRow = RowOf(analysis->GrdMain, "minprice", "260");
    EXPECT_GT(supplierRow, 0);
    // Purchase prices are cost figures: masked without the cost-view right.
    for (const bool canSee : {true, false}) {
        // Switched on the loaded grid without another load: the mask is applied when a cell is
        // shown, and the figure behind it stays.
        analysis->GrdMain->ShowCost = canSee;
        for (const char* f : {"minprice", "Davgprice", "Tnewprice"})
            EXPECT_EQ(analysis->GrdMain->GetShownCell(analysis->GrdMain->Columns->ColumnIndex(f), supplierRow) == "***",
                      !canSee)
                << f;
        EXPECT_NE(analysis->GrdMain->GetShownCell(analysis->GrdMain->Columns->ColumnIndex("FullName"), supplierRow), "***");
    }
    auto* curve = analysis->CurveClick();
    ASSERT_NE(curve, nullptr);
    // Closed at once, so everything checked from here on shows that the curve window has its own
    // conditions and data.
    analysis->Close();
    EXPECT_EQ(curve->Title, "进价分析曲线");
    EXPECT_EQ(curve->Params->GetParamValue(3), Ram);
    // Both a reversed purchase and its reversal are left out, so a cancelled price makes no point
    // on the curve.
    const long long purchases = Scalar(std::string("select count(*) from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid "
                                                   "where d.BilType in (2, 43) and b.Red <> 'T' and b.RedOld <> 'T' and "
                                                   "d.Gid = '") + Ram + "' and d.Date >= '" + Date("03-01") +
                                       "' and d.Date <= '" + Date("03-31") + "'")
                                    .toInt64();
    // The three series run over the same purchases, so each must have one point for each of them.
    ASSERT_EQ(curve->Chart1->SeriesCount(), 3);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(curve->Chart1->Series(s)->Count(), purchases);
    // The points in order of the list's rows, labelled with their dates.
    for (int i = 0; i < purchases; ++i) {
        // Points count from 0 while the grid's row 0 is its header, so point i belongs to row i +
        // 1.
        EXPECT_EQ(curve->Chart1->Series(0)->Label(i), Cell(curve->GrdMain, "date", i + 1));
        EXPECT_NEAR(curve->Chart1->Series(1)->Value(i), Number(curve->GrdMain, "DiscountPrice", i + 1), 1e-9);
    }
    // The window starts with the chart in 3D and its list hidden, and the clicks below are toggles
    // that build on this state.
    EXPECT_TRUE(curve->Chart1->View3D());
    EXPECT_FALSE(curve->GrdMain->Visible);
    Click(curve->cb3D);
    EXPECT_FALSE(curve->Chart1->View3D());
    Click(curve->cbMarks);
    EXPECT_TRUE(curve->Chart1->Series(2)->MarksVisible());
    // Only the second series is switched off; the first must stay as it was.
    Click(curve->cbSeries[1]);
    EXPECT_FALSE(curve->Chart1->Series(1)->Active());
    EXPECT_TRUE(curve->Chart1->Series(0)->Active());
    // The list and back: the boxes keep their states, locked meanwhile.
    curve->ListClick();
    // The button names the view it leads to, not the one on show: 图形 while the list is open and 列表
    // while the chart is.
    EXPECT_EQ(std::string(curve->tbtList->Caption), "图形");
    EXPECT_TRUE(curve->GrdMain->Visible);
    EXPECT_FALSE(curve->cbSeries[0]->Enabled);
    curve->ListClick();
    EXPECT_EQ(std::string(curve->tbtList->Caption), "列表");
    EXPECT_TRUE(curve->cbSeries[0]->Enabled);
    EXPECT_FALSE(curve->cb3D->Checked);
    EXPECT_FALSE(curve->cbSeries[1]->Checked);
    EXPECT_EQ(Modal.Pending(), 0);
}

TEST_F(SummaryDetail, GiftLinesAreNoPurchasePrices)
{
    // A purchase of 10 at 300 with 2 more as a gift (price 0), the gift the
    // bill's last line: the supplier's prices are those of the 10 bought.
    const std::string day = Date("03-29");
    int bill = 0;
    // The bill's id comes back through the last argument and is needed to mark its gift line. The
    // order of the lines matters, as the gift has to be the latest one.
    ASSERT_EQ(Post(2, "03-29", ShopStock, "", Supplier, {{Ram, 10, 300}, {Ram, 2, 0}}, &bill), 0);
    // Post is given no gift flag, so it is set afterwards. The price of 0 picks out the gift among
    // the bill's two lines.
    Exec("update d_BilDetail set largess = 1 where Bilid = " + std::to_string(bill) + " and Price = 0");
    int rc = -9;
    auto rows = Proc("d_Priceprepare;1", {"@szGid", "@szBeginDate", "@szEndDate"}, {Variant(Ram), Variant(day), Variant(day)},
                     &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(rows->RecordCount(), 1);
    for (const char* p : {"", "D", "T"}) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(rows->FieldByName(std::string(p) + "minprice")->AsFloat(), 300, 1e-9);
        // With the gift counted, the average would be 3000 / 12 = 250, and both the lowest and the
        // newest price would be 0.
        EXPECT_NEAR(rows->FieldByName(std::string(p) + "avgprice")->AsFloat(), 300, 1e-9);
        EXPECT_NEAR(rows->FieldByName(std::string(p) + "newprice")->AsFloat(), 300, 1e-9);
    }
    auto points = Proc("d_GetPriceprepare;1", {"@szGid", "@szBeginDate", "@szEndDate"},
                       {Variant(Ram), Variant(day), Variant(day)}, &rc);
    // The procedure that supplies the single prices must leave the gift out too, or there would be
    // a second point at 0.
    ASSERT_EQ(points->RecordCount(), 1);
    EXPECT_NEAR(points->FieldByName("price")->AsFloat(), 300, 1e-9);
}

} // namespace
} // namespace bookstest
