// A sales manager's month: purchases of two goods at two prices each (one
// costed by moving average, one first in first out), a sale with a discount,
// tax and a gift line, a return, a sale reversed red and a later sale, all in
// 门市部仓库 at the end of March. Every book of the month is read through the
// server's procedures and the windows and checked against the figures worked
// out by hand below, and the books against each other: profit per bill,
// the detail book, the sales summary, the bill statistics and the running
// accounts.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "ParamsList.h"
#include "uBilProfitBook.h"
#include "uBilStatistic.h"
#include "uCarpetAccount.h"
#include "uGatherBook.h"
#include "uGatherDetail.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uSaleDetailBook.h"
#include "uWestBook.h"

#include "uBillData.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>

using karst::uitest::Click;

namespace bookstest {
namespace {

constexpr const char* Desk = "0000100001";    // 云杉商用台式机, moving average, none in 门市部仓库
constexpr const char* Ssd = "0000200002";     // 固态硬盘, first in first out, none in 门市部仓库
constexpr const char* Mouse = "0000200004";   // 无线键鼠套装, moving average, 30 at 95 in 门市部仓库
constexpr const char* School = "0000200002";  // 新城中学
constexpr const char* Maker = "0000100001";   // 华东电子科技有限公司

struct TaxLine {
    std::string gid;
    double num = 0, price = 0, discount = 1;
    bool gift = false;
};

class MonthProfit : public BooksTest {
protected:
    // The figure of the grid's 合计 row (NAN without one).
    static double Total(TVibGrid* g, const char* column)
    {
        for (int r = 1; r < g->RowCount; ++r)
            if (Trim(g->GetCellAt(1, r)) == "合计")
                return Number(g, column, r);
        return NAN;
    }
    static double Cents(double x) { return std::round(x * 100) / 100; }
    // 按单毛利查询's bills of the month (sales and returns), by goods,
    // client, employee and department (empty: all); `rc` the answer.
    std::unique_ptr<TSClientDataSet> ProfitBook(int* rc, const std::string& gid = "", const std::string& uid = "",
                                                const std::string& eid = "", const std::string& did = "")
    {
        return Proc("D_Jxc_BilProfitBook;1",
                    {"@nMode", "@BilID", "@szBeginDate", "@szEndDate", "@GId", "@UId", "@EId", "@DId", "@Number ",
                     "@Custom1"},
                    {Variant(0), Variant(0), Variant(begin), Variant(end), Variant(gid), Variant(uid), Variant(eid),
                     Variant(did), Variant(""), Variant("12,13")},
                    rc);
    }
    void AcceptConditions()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    }
    template <class F> F* OpenMonth(const char* caption)
    {
        AcceptConditions();
        OpenFunctionByCaption(0, 0, caption);
        auto* f = Child<F>();
        if (f) {
            f->Params->SetParamValue(18, begin);
            f->Params->SetParamValue(19, end);
        }
        return f;
    }

    // A bill as the bill window saves it: prices less the discount, 13 % tax
    // on the discounted amount, the tax apart in taxtotal; a gift line has
    // no price. Returns the new bill id (0 when refused).
    int PostTaxed(int type, const std::string& mmdd, const std::string& uid, const std::string& eid,
                  const std::vector<TaxLine>& lines, const std::string& sid = ShopStock)
    {
        karst::documents::TTitleData t;
        t.BilType = type;
        t.Date = Date(mmdd);
        static int serial = 0;
        t.Number = "M-" + std::to_string(type) + "-" + std::to_string(++serial);
        t.Uid = uid;
        t.Eid = eid;
        t.Did = "00004";
        t.Sid = sid;
        t.Period = 3;
        t.InputId = "00000";
        karst::documents::TBilColumns l;
        double total = 0;
        for (const TaxLine& x : lines) {
            auto* r = l.AddRow();
            r->BilType = type;
            r->Date = t.Date;
            r->Period = 3;
            r->Uid = uid;
            r->Eid = eid;
            r->Did = t.Did;
            r->Sid = sid;
            r->Gid = x.gid;
            r->Num = x.num;
            r->largess = x.gift ? 1 : 0;
            const double price = x.gift ? 0 : x.price;
            r->Price = price;
            r->Amount = Cents(x.num * price);
            r->Discount = x.discount;
            r->DiscountPrice = price * x.discount;
            r->DiscountAmount = Cents(x.num * price * x.discount);
            r->Tax = 13;
            r->TaxPrice = r->DiscountPrice * 1.13;
            r->TaxAmount = Cents(r->DiscountAmount * 1.13);
            r->taxtotal = Cents(r->TaxAmount - r->DiscountAmount);
            total += r->TaxAmount;
        }
        t.amount = Cents(total);
        std::string g, u, b, s;
        int id = 0;
        const int rc = DmSaveBil(t, l, g, u, b, s, id, 'S');
        EXPECT_EQ(rc, 0) << "bill type " << type << " of " << mmdd;
        return rc == 0 ? id : 0;
    }

    // The month, by hand (tax 13 % on every amount):
    //   P1 26th  4 desks at 3,000, 5 disks at 400          (desks 12,000, disks layer 5 @ 400)
    //   P2 26th  6 desks at 3,200, 5 disks at 500          (desks 10 for 31,200: 3,120 each; layer 5 @ 500)
    //   S1 27th  明远: 5 desks at 4,000 less 10 % (18,000, cost 5 × 3,120 = 15,600),
    //            7 disks at 600 (4,200, cost 5 × 400 + 2 × 500 = 3,000), 2 mice given (cost 2 × 95 = 190)
    //            sales 22,200, cost 18,790, profit 3,410, tax 2,886, before discount 24,200
    //   S2 28th  明远 returns 1 desk at 3,600 (cost 3,120): sales -3,600, cost -3,120, profit -480, tax -468
    //   S3 29th  新城中学: 2 disks at 650 (1,300, cost 2 × 500 = 1,000), reversed red on the 30th
    //   S4 30th  新城中学: 2 desks at 3,900 (7,800, cost 2 × 3,120 = 6,240), profit 1,560, tax 1,014
    // The month's sales 26,400, cost 21,910, profit 4,490, tax 3,432.
    void PostMonth()
    {
        ASSERT_GT(PostTaxed(2, "03-26", Maker, "00002", {{Desk, 4, 3000}, {Ssd, 5, 400}}), 0);
        ASSERT_GT(PostTaxed(2, "03-26", Maker, "00002", {{Desk, 6, 3200}, {Ssd, 5, 500}}), 0);
        s1 = PostTaxed(12, "03-27", Client, "00001", {{Desk, 5, 4000, 0.9}, {Ssd, 7, 600}, {Mouse, 2, 0, 1, true}});
        ASSERT_GT(s1, 0);
        s2 = PostTaxed(13, "03-28", Client, "00001", {{Desk, 1, 3600}});
        ASSERT_GT(s2, 0);
        s3 = PostTaxed(12, "03-29", School, "00005", {{Ssd, 2, 650}});
        ASSERT_GT(s3, 0);
        ASSERT_EQ(Red(s3, "03-30"), 0);
        s3red = static_cast<int>(Scalar("select BilId from d_Bilndx where Red = 'T' and RedBilId = " + std::to_string(s3)).toInt());
        ASSERT_GT(s3red, 0);
        s4 = PostTaxed(12, "03-30", School, "00005", {{Desk, 2, 3900}});
        ASSERT_GT(s4, 0);
    }
    int s1 = 0, s2 = 0, s3 = 0, s3red = 0, s4 = 0;
    const std::string begin = Date("03-26"), end = Date("03-31");

    struct Figures {
        double sales, cost, num;
    };
    // The bills of the month by hand: sales, cost, quantity.
    std::map<int, Figures> ByHand() const
    {
        return {{s1, {22200, 18790, 14}}, {s2, {-3600, -3120, -1}}, {s3, {1300, 1000, 2}},
                {s3red, {-1300, -1000, -2}}, {s4, {7800, 6240, 2}}};
    }
};

TEST_F(MonthProfit, ProfitPerBillIsTheSaleLessTheCostAsPosted)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    const auto hand = ByHand();
    // The cost as posted: what the bills took out of stock (returns put
    // back), bill by bill.
    for (const auto& [id, f] : hand) {
        SCOPED_TRACE(id);
        EXPECT_NEAR(-Real("select sum(Amount) from d_StockMove where BilId = " + std::to_string(id)), f.cost, 0.005);
    }
    int rc = -9;
    auto bills = ProfitBook(&rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(bills->RecordCount(), 5);
    double profit = 0;
    for (bills->First(); !bills->Eof(); bills->Next()) {
        const int id = bills->FieldByName("BILID")->AsInteger();
        SCOPED_TRACE(id);
        ASSERT_EQ(hand.count(id), 1u);
        const Figures& f = hand.at(id);
        EXPECT_NEAR(bills->FieldByName("discountAmount")->AsFloat(), f.sales, 0.005);
        EXPECT_NEAR(bills->FieldByName("costamount")->AsFloat(), f.cost, 0.005);
        EXPECT_NEAR(bills->FieldByName("Num")->AsFloat(), f.num, 1e-9);
        profit += bills->FieldByName("discountAmount")->AsFloat() - bills->FieldByName("costamount")->AsFloat();
    }
    EXPECT_NEAR(profit, 4490, 0.005);
}


// The books of the month against the hand figures and each other: the
// detail book's groups, the sales summary by client, the bill statistics.
TEST_F(MonthProfit, DetailBookSummaryAndStatisticsAgreeWithTheBills)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    struct Sums {
        double sales, cost, num, taxed;
    };
    // By client: 明远 S1 and S2, 新城中学 S3, its reversal and S4.
    const std::map<std::string, Sums> byClient = {{Client, {18600, 15670, 13, 21018}}, {School, {7800, 6240, 2, 8814}}};
    // By goods: desks 5 - 1 + 2, disks 7 + 2 - 2, mice 2 given.
    const std::map<std::string, Sums> byGoods = {{Desk, {22200, 18720, 6, 25086}},
                                                 {Ssd, {4200, 3000, 7, 4746}},
                                                 {Mouse, {0, 190, 2, 0}}};
    struct Case {
        char kind;
        const char* code;
        const char* name;
        const std::map<std::string, Sums>* want;
    };
    for (const Case& c : {Case{'C', "Uid", "UFullName", &byClient}, Case{'G', "Gid", "FullName", &byGoods}}) {
        for (const char* lMode : {"0", "1"}) {
            SCOPED_TRACE(std::string(1, c.kind) + " lMode " + lMode);
            int rc = -9;
            auto ds = Proc("D_Jxc_SaleDetailBook;1",
                           {"@lMode", "@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szStartDate", "@szStopDate",
                            "@Custom1"},
                           {Variant(lMode), Variant(std::string(1, c.kind)), Variant(""), Variant(""), Variant(""),
                            Variant(""), Variant(""), Variant(begin), Variant(end), Variant("12,13,53")},
                           &rc);
            ASSERT_EQ(rc, 0);
            std::map<std::string, Sums> got;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                Sums& x = got[ds->FieldByName(c.code)->AsString()];
                x.sales += ds->FieldByName("Amount")->AsFloat();
                x.cost += ds->FieldByName("CostAmount")->AsFloat();
                x.num += ds->FieldByName("Num")->AsFloat();
                x.taxed += ds->FieldByName("TaxAmount")->AsFloat();
            }
            ASSERT_EQ(got.size(), c.want->size());
            for (const auto& [code, w] : *c.want) {
                SCOPED_TRACE(code);
                EXPECT_NEAR(got[code].sales, w.sales, 0.005);
                EXPECT_NEAR(got[code].cost, w.cost, 0.005);
                EXPECT_NEAR(got[code].num, w.num, 1e-9);
                EXPECT_NEAR(got[code].taxed, w.taxed, 0.005);
            }
            // Grouped: each 小计 is its group's, 合计 the month's.
            auto grouped = AddGroupSubtotals(ds.get(), c.code, c.name, {"Amount", "Num", "TaxAmount", "CostAmount"});
            ASSERT_NE(grouped, nullptr);
            std::vector<double> subtotals;
            for (grouped->First(); !grouped->Eof(); grouped->Next())
                if (grouped->Fields(0)->AsString() == "小计")
                    subtotals.push_back(grouped->FieldByName("Amount")->AsFloat());
            std::vector<double> want;
            for (const auto& [code, w] : *c.want)
                want.push_back(w.sales);
            ASSERT_EQ(subtotals.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(subtotals[i], want[i], 0.005);
            grouped->Last();
            EXPECT_EQ(grouped->Fields(0)->AsString(), "合计");
            EXPECT_NEAR(grouped->FieldByName("Amount")->AsFloat(), 26400, 0.005);
            EXPECT_NEAR(grouped->FieldByName("CostAmount")->AsFloat(), 21910, 0.005);
            EXPECT_NEAR(grouped->FieldByName("TaxAmount")->AsFloat(), 29832, 0.005);
            EXPECT_NEAR(grouped->FieldByName("Num")->AsFloat(), 15, 1e-9);
        }
    }

    // The sales summary of the clients' class: the same figures, and the
    // discount given (before less after) 2,000 on the desks of S1.
    int rc = -9;
    auto sum = Proc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                    {Variant("C"), Variant(""), Variant("00002"), Variant(""), Variant(""), Variant(""), Variant(begin),
                     Variant(end)},
                    &rc);
    ASSERT_EQ(rc, 0);
    double before = 0, sales = 0, cost = 0, tax = 0;
    for (sum->First(); !sum->Eof(); sum->Next()) {
        const std::string id = sum->FieldByName("ID")->AsString();
        before += sum->FieldByName("AmountBefore")->AsFloat();
        sales += sum->FieldByName("Amount")->AsFloat();
        cost += sum->FieldByName("CostAmount")->AsFloat();
        tax += sum->FieldByName("TaxTotal")->AsFloat();
        if (byClient.count(id)) {
            SCOPED_TRACE(id);
            EXPECT_NEAR(sum->FieldByName("Amount")->AsFloat(), byClient.at(id).sales, 0.005);
            EXPECT_NEAR(sum->FieldByName("CostAmount")->AsFloat(), byClient.at(id).cost, 0.005);
            EXPECT_NEAR(sum->FieldByName("TaxAmount")->AsFloat(), byClient.at(id).taxed, 0.005);
        }
    }
    EXPECT_NEAR(sales, 26400, 0.005);
    EXPECT_NEAR(cost, 21910, 0.005);
    EXPECT_NEAR(before - sales, 2000, 0.005);
    EXPECT_NEAR(tax, 3432, 0.005);

    // Bill statistics by goods, per type: sales 12 and returns 13 apart;
    // sales less returns make the detail book's month.
    struct Stat {
        int type;
        std::map<std::string, std::pair<double, double>> goods;   // num, amount
    };
    const Stat stats[] = {{12, {{Desk, {7, 25800}}, {Ssd, {7, 4200}}, {Mouse, {2, 0}}}}, {13, {{Desk, {1, 3600}}}}};
    double net = 0;
    for (const Stat& st : stats) {
        SCOPED_TRACE(st.type);
        auto ds = Proc("D_jxc_BilStatistic;1",
                       {"@isLie", "@BilType", "@szBId", "@szGID", "@szUID", "@szEID", "@szSID", "@szSId2", "@szDID",
                        "@szBeginDate", "@szEndDate"},
                       {Variant(1), Variant(st.type), Variant(""), Variant("00000"), Variant(""), Variant(""), Variant(""),
                        Variant(""), Variant(""), Variant(begin), Variant(end)},
                       &rc);
        ASSERT_EQ(rc, 0);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const std::string id = ds->FieldByName("ID")->AsString();
            const double num = ds->FieldByName("num")->AsFloat(), amount = ds->FieldByName("amount")->AsFloat();
            net += st.type == 13 ? -amount : amount;
            const auto it = st.goods.find(id);
            if (it == st.goods.end()) {
                EXPECT_NEAR(num, 0, 1e-9) << id;
                continue;
            }
            EXPECT_NEAR(num, it->second.first, 1e-9) << id;
            EXPECT_NEAR(amount, it->second.second, 0.005) << id;
        }
    }
    EXPECT_NEAR(net, 26400, 0.005);
}


// The windows show what the procedures gave: the profit book's rows and
// 合计, a bill's cost detail, the detail book's and the running account's
// groups.
TEST_F(MonthProfit, WindowsShowTheMonthsFigures)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    auto* book = OpenMonth<TfrmBilProfitBook>("按单毛利查询");
    ASSERT_NE(book, nullptr);
    book->LoadData();
    TVibGrid* g = book->GrdMain;
    const auto hand = ByHand();
    int rows = 0;
    for (int r = 1; r < g->RowCount; ++r) {
        const std::string id = Cell(g, "BILID", r);
        if (id.empty())
            continue;
        ++rows;
        const Figures& f = hand.at(std::stoi(id));
        EXPECT_NEAR(Number(g, "discountAmount", r), f.sales, 0.005) << id;
        EXPECT_NEAR(Number(g, "costamount", r), f.cost, 0.005) << id;
        EXPECT_NEAR(Number(g, "MaoLi", r), f.sales - f.cost, 0.005) << id;
    }
    EXPECT_EQ(rows, 5);
    EXPECT_NEAR(Total(g, "MaoLi"), 4490, 0.005);
    EXPECT_NEAR(Total(g, "discountAmount"), 26400, 0.005);
    EXPECT_NEAR(Total(g, "costamount"), 21910, 0.005);

    // S1's goods: desks 18,000 less 15,600, disks 4,200 less 3,000, the
    // mice given away less their 190.
    SelectRow(g, "BILID", std::to_string(s1));
    auto* detail = book->CostClick();
    ASSERT_NE(detail, nullptr);
    std::map<std::string, double> profit;
    for (int r = 1; r < detail->GrdMain->RowCount; ++r)
        if (!Cell(detail->GrdMain, "BILID", r).empty())
            profit[Cell(detail->GrdMain, "FullName", r)] += Number(detail->GrdMain, "MaoLi", r);
    EXPECT_NEAR(profit["云杉商用台式机"], 2400, 0.005);
    EXPECT_NEAR(profit["固态硬盘"], 1200, 0.005);
    EXPECT_NEAR(profit["无线键鼠套装"], -190, 0.005);
    EXPECT_NEAR(Total(detail->GrdMain, "MaoLi"), 3410, 0.005);
    EXPECT_EQ(Modal.Pending(), 0);
}

// A purchase entered late, dated before the month's sales, changes what
// the goods cost: the sales are costed again and every book follows.
// Desks: 4 at 3,000, 6 at 3,200 and now 10 at 2,000 on the 26th: 20 for
// 51,200, 2,560 each; S1 costs 5 × 2,560, the return and S4 the same.
TEST_F(MonthProfit, APurchaseEnteredLateCostsTheSalesAgainInEveryBook)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    ASSERT_GT(PostTaxed(2, "03-26", Maker, "00002", {{Desk, 10, 2000}}), 0);
    const double desk = 2560;
    const std::map<int, Figures> hand = {{s1, {22200, 5 * desk + 3000 + 190, 14}},
                                         {s2, {-3600, -desk, -1}},
                                         {s3, {1300, 1000, 2}},
                                         {s3red, {-1300, -1000, -2}},
                                         {s4, {7800, 2 * desk, 2}}};
    double cost = 0;
    for (const auto& [id, f] : hand) {
        SCOPED_TRACE(id);
        EXPECT_NEAR(-Real("select sum(Amount) from d_StockMove where BilId = " + std::to_string(id)), f.cost, 0.005);
        EXPECT_NEAR(Real("select sum(case when BilType = 13 then -CostAmount else CostAmount end) from d_BilDetail"
                         " where Gid <> '' and Bilid = " + std::to_string(id)),
                    f.cost, 0.005);
        cost += f.cost;
    }
    int rc = -9;
    auto bills = ProfitBook(&rc);
    double booked = 0;
    for (bills->First(); !bills->Eof(); bills->Next())
        booked += bills->FieldByName("costamount")->AsFloat();
    EXPECT_NEAR(booked, cost, 0.005);
    auto sum = Proc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                    {Variant("G"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(begin), Variant(end)},
                    &rc);
    double summary = 0;
    for (sum->First(); !sum->Eof(); sum->Next())
        summary += sum->FieldByName("CostAmount")->AsFloat();
    EXPECT_NEAR(summary, cost, 0.005);
}


// A reversal is drawn red in the books that list bills or their lines,
// its negated figures shown as red ink; the bill it reverses (RedOld) and
// every other row stand black as they are: the detail book, the running
// accounts and the purchase detail account.
TEST_F(MonthProfit, ReversalsAreDrawnRedAndTheBillsTheyReverseAsTheyStand)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    const int bought = PostTaxed(2, "03-31", Maker, "00002", {{Mouse, 3, 90}});
    ASSERT_GT(bought, 0);
    ASSERT_EQ(Red(bought, "03-31"), 0);
    SetLoginDate(karst::database::DemoYear, 3, 31);
    // Every row of a bill: red exactly when the bill is a reversal, and
    // then drawn as the figure negated (a reversal's figures are stored
    // negative); a reversed bill's rows show their figures as stored.
    // Returns how many rows are red.
    auto check = [this](TVibGrid* g, const char* idColumn, const char* figure) {
        const int col = g->Columns->ColumnIndex(figure);
        EXPECT_GE(col, 0) << figure;
        int red = 0;
        for (int r = 1; r < g->RowCount; ++r) {
            const std::string id = Cell(g, idColumn, r);
            const bool known = !id.empty() && id != "0";
            const bool marked = known && Real("select count(*) from d_Bilndx where BilId = " + id + " and Red = 'T'") > 0;
            const bool reversed = known && Real("select count(*) from d_Bilndx where BilId = " + id + " and RedOld = 'T'") > 0;
            EXPECT_EQ(g->IsRedCell(col, r), marked) << "row " << r << " bill " << id;
            const double stored = StrToFloatLoose(Trim(g->Grid()->GetCells(col, r)), "0.00");
            const std::string shown = g->Grid()->DisplayText(col, r);
            if (marked)
                EXPECT_NEAR(StrToFloatLoose(shown, "0.00"), -stored, 0.005) << "row " << r << " bill " << id;
            if (reversed) {
                EXPECT_EQ(shown, g->Grid()->GetCells(col, r)) << "row " << r << " bill " << id;
                EXPECT_GE(stored, 0) << "row " << r << " bill " << id;
            }
            red += marked;
        }
        return red;
    };

    auto* detail = OpenMonth<TfrmSaleDetailBook>("客户销售明细表");
    ASSERT_NE(detail, nullptr);
    detail->LoadData();
    EXPECT_EQ(check(detail->GrdMain, "BILID", "Amount"), 1);   // S3's reversal

    auto* running = OpenMonth<TfrmWestBook>("客户流水账");
    ASSERT_NE(running, nullptr);
    running->LoadData();
    EXPECT_EQ(check(running->GrdMain, "BILID", "Amount"), 1);

    auto* all = OpenMonth<TfrmWestBook>("时间段流水账");
    ASSERT_NE(all, nullptr);
    all->LoadData();
    EXPECT_EQ(check(all->GrdMain, "BILID", "Amount"), 2);   // and the purchase's reversal

    auto* bought2 = OpenMonth<TfrmBuyGatherBook>("供应商进货汇总表");
    ASSERT_NE(bought2, nullptr);
    bought2->SCheckBox1->Checked = true;
    bought2->LoadData();
    SelectRow(bought2->GrdMain, "ID", "00001");
    bought2->GridDblClick();
    SelectRow(bought2->GrdMain, "ID", Maker);
    bought2->DetailClick();
    auto* account = dynamic_cast<TfrmBuyGatherDetail*>(bought2->LastDetail);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(check(account->GrdMain, "BilID", "Amount"), 1);
    EXPECT_EQ(Modal.Pending(), 0);
}

// The conditions narrow each book to exactly the lines or bills they name:
// a client, a class of clients, an employee, a department, a warehouse, a
// goods class; the month's figures by hand for each.
TEST_F(MonthProfit, ConditionsKeepExactlyTheirBills)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    struct Case {
        const char* what;
        std::string uid, eid, did, sid, gid;
        double profitSales, profitCost;   // profit book: whole bills
        int bills;
        double detailSales, detailCost;   // detail book: the lines
    };
    const Case cases[] = {
        {"all", "", "", "", "", "", 26400, 21910, 5, 26400, 21910},
        {"clients' class", "00002", "", "", "", "", 26400, 21910, 5, 26400, 21910},
        {"明远", Client, "", "", "", "", 18600, 15670, 2, 18600, 15670},
        {"新城中学", School, "", "", "", "", 7800, 6240, 3, 7800, 6240},
        {"陈静", "", "00005", "", "", "", 7800, 6240, 3, 7800, 6240},
        {"张伟", "", "00001", "", "", "", 18600, 15670, 2, 18600, 15670},
        {"销售部", "", "", "00004", "", "", 26400, 21910, 5, 26400, 21910},
        {"采购部", "", "", "00003", "", "", 0, 0, 0, 0, 0},
        // The disks and mice (电脑配件): the bills holding them whole in
        // the profit book, their lines alone in the detail book.
        {"电脑配件", "", "", "", "", "00002", 22200 + 1300 - 1300, 18790 + 1000 - 1000, 3, 4200, 3190},
        {"总仓", "", "", "", MainStock, "", 26400, 21910, 5, 0, 0},
        {"门市部仓库", "", "", "", ShopStock, "", 26400, 21910, 5, 26400, 21910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The profit book has no warehouse condition.
        int rc = -9;
        auto bills = ProfitBook(&rc, c.gid, c.uid, c.eid, c.did);
        ASSERT_EQ(rc, 0);
        double sales = 0, cost = 0;
        for (bills->First(); !bills->Eof(); bills->Next()) {
            sales += bills->FieldByName("discountAmount")->AsFloat();
            cost += bills->FieldByName("costamount")->AsFloat();
        }
        if (c.sid.empty()) {
            EXPECT_EQ(bills->RecordCount(), c.bills);
            EXPECT_NEAR(sales, c.profitSales, 0.005);
            EXPECT_NEAR(cost, c.profitCost, 0.005);
        }
        for (const char* kind : {"C", "G", "E", "S", "D"}) {
            SCOPED_TRACE(kind);
            auto ds = Proc("D_Jxc_SaleDetailBook;1",
                           {"@lMode", "@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szStartDate", "@szStopDate",
                            "@Custom1"},
                           {Variant("0"), Variant(kind), Variant(c.gid), Variant(c.uid), Variant(c.eid), Variant(c.did),
                            Variant(c.sid), Variant(begin), Variant(end), Variant("12,13")},
                           &rc);
            ASSERT_EQ(rc, 0);
            double ls = 0, lc = 0;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                ls += ds->FieldByName("Amount")->AsFloat();
                lc += ds->FieldByName("CostAmount")->AsFloat();
            }
            EXPECT_NEAR(ls, c.detailSales, 0.005);
            EXPECT_NEAR(lc, c.detailCost, 0.005);
        }
    }
}

// Goods sent on consignment and settled: the settlement is a sale in the
// detail book and the sales summary (at the cost the goods were sent at),
// and the goods sent but not settled are no sale. 5 mice sent to 新城中学
// on the 29th (at 95), 3 settled at 150 on the 30th: sales 450, cost 285.
TEST_F(MonthProfit, AConsignmentSettlementIsASaleAtTheCostTheGoodsWereSentAt)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    ASSERT_GT(PostTaxed(51, "03-29", School, "00005", {{Mouse, 5, 150}}), 0);
    ASSERT_GT(PostTaxed(53, "03-30", School, "00005", {{Mouse, 3, 150}}, "9999999997"), 0);
    EXPECT_NEAR(Real(std::string("select Num from d_stockGoods where Gid = '") + Mouse + "' and Sid = '" + ShopStock + "'"),
                30 - 2 - 5, 1e-9);
    EXPECT_NEAR(Real(std::string("select Num from d_Commission where Type = 2 and Uid = '") + School + "' and Gid = '" + Mouse + "'"),
                2, 1e-9);
    int rc = -9;
    auto ds = Proc("D_Jxc_SaleDetailBook;1",
                   {"@lMode", "@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szStartDate", "@szStopDate", "@Custom1"},
                   {Variant("0"), Variant("C"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(begin),
                    Variant(end), Variant("12,13,53")},
                   &rc);
    ASSERT_EQ(rc, 0);
    std::map<std::string, std::pair<double, double>> detail;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto& x = detail[ds->FieldByName("Uid")->AsString()];
        x.first += ds->FieldByName("Amount")->AsFloat();
        x.second += ds->FieldByName("CostAmount")->AsFloat();
    }
    EXPECT_NEAR(detail[School].first, 7800 + 450, 0.005);
    EXPECT_NEAR(detail[School].second, 6240 + 285, 0.005);
    EXPECT_NEAR(detail[Client].first, 18600, 0.005);
    auto sum = Proc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                    {Variant("C"), Variant(""), Variant("00002"), Variant(""), Variant(""), Variant(""), Variant(begin),
                     Variant(end)},
                    &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(sum->Locate("ID", Variant(School)));
    EXPECT_NEAR(sum->FieldByName("Amount")->AsFloat(), 7800 + 450, 0.005);
    EXPECT_NEAR(sum->FieldByName("CostAmount")->AsFloat(), 6240 + 285, 0.005);
    EXPECT_NEAR(sum->FieldByName("TaxTotal")->AsFloat(), 1014 + 58.5, 0.005);
}

} // namespace
} // namespace bookstest
