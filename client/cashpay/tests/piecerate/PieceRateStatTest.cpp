// The statistics from the menu on the demo set: 工种工序统计表 with its
// detail, 计件工资查询 with the department chooser, and 工资发放明细表's
// 计件工资, every figure against sums worked out here from the records.
#include "PieceRateFixture.h"

#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "uChoicePeriod.h"
#include "uInterface.h"
#include "uPRselectD.h"
#include "uPayData.h"
#include "uPieceRateStat.h"
#include "uWorkListStat.h"

#include <cmath>

using karst::uitest::Click;
using prtest::Num;

namespace {

// Plants one month of piece-rate records and checks the statistics windows against sums kept
// beside them. SetUp stores each March record and adds the same rounded amount to the maps, which
// ClassPay and EmployeePay then total for the tests. A test first queues the answers for the
// period dialog and expected messages, then makes the menu call or click that raises them, and
// reads the grid. The March records come to 61.39 whether added by class or by employee. One April
// record stays outside the maps, so a statistic that mixed periods would show too much.
class PieceRateStatTest : public prtest::PieceRateTest {
protected:
    // The cls field is an index into Classes, not a database id. The id stays 0 until SetUp has
    // inserted the order.
    struct Order {
        const char* code;
        const char* name;
        int cls;
        double price;
        long long id = 0;
    };
    // Three classes (质检 without records, 闲置 without orders) and a
    // month of records; the model sums by employee and order.
    void SetUp() override
    {
        prtest::PieceRateTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // inserts below would run on a half-built demo set.
        if (HasFatalFailure())
            return;
        // This employee becomes the one that the chooser's 其他 entry must find.
        Exec("update d_Employee set Did = '' where Id = '00006'");   // 赵刚: no department
        const char* classNames[] = {"装配", "包装", "质检", "闲置"};
        for (int c = 0; c < 4; ++c)
            Classes[c] = AddClass("C" + std::to_string(c + 1), classNames[c]);
        // The loop takes references because the new ids must land in the Orders member; the
        // records below and the tests look orders up by them. Classes has to be filled first.
        for (Order& o : Orders)
            o.id = AddOrder(o.code, o.name, Classes[o.cls], o.price);
        // The order field is an index into Orders and day is a day of March.
        struct Rec {
            const char* eid;
            int order;
            double num;
            int day;
        };
        const Rec recs[] = {{"00001", 0, 12, 2}, {"00001", 1, 3.5, 3},  {"00001", 3, 7, 9},  {"00002", 0, 20, 4},
                            {"00002", 0, 5, 11}, {"00003", 2, 1, 12},  {"00004", 3, 15, 20}, {"00006", 1, 8, 21},
                            {"00006", 3, 2, 31}, {"00005", 2, 6.25, 17}};
        for (const Rec& r : recs) {
            const Order& o = Orders[r.order];
            // Rounded to cents per record, before any summing: 3.5 × 1.25 = 4.375 is stored as
            // 4.38, and 6.25 × 2.05 = 12.8125 as 12.81. The maps add these stored amounts, so they
            // can be compared with the grids' sums.
            const double amount = std::round(r.num * o.price * 100) / 100;
            // The first eight characters of Begin are the year and month with their dashes; the
            // day is padded to two digits, so 2 becomes 02.
            const std::string day = Begin.substr(0, 8) + (r.day < 10 ? "0" : "") + std::to_string(r.day);
            ASSERT_GT(Piece("A", 0, r.eid, day, o.id, r.num, amount), 0);
            Pay[r.eid][o.id] += amount;
            OrderNum[o.id] += r.num;
            OrderPay[o.id] += amount;
        }
        // April is not March.
        std::string b, e;
        GetPeriodDates(4, b, e);
        // 50 × 0.35 = 17.5, deliberately not added to the maps. The tests that switch to April
        // look for exactly this figure.
        ASSERT_GT(Piece("A", 0, "00001", b, Orders[0].id, 50, 17.5, nullptr, b, e), 0);
    }
    // Call this before the action that opens the dialog, once per opening. Entry 0 leads to March
    // here and entry 4 to April. The index is captured by value because the handler runs after
    // this method has returned.
    void ChoosePeriodEntry(int index)
    {
        Modal.ExpectForm("TfrmChoicePeriod", [index](TForm& f) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
            d.PeriodChoice->ItemIndex = index;
            Click(d.btnOk);
        });
    }
    double ClassPay(int c)
    {
        double s = 0;
        // The count check keeps operator[] from adding a zero entry for an order without records.
        // 包装 gives 14.86 + 19.20 = 34.06; 质检 and 闲置 give exactly 0, which callers compare with ==.
        for (const Order& o : Orders)
            if (o.cls == c && OrderPay.count(o.id))
                s += OrderPay[o.id];
        return s;
    }
    double EmployeePay(const std::string& eid)
    {
        double s = 0;
        // An unknown employee yields 0 and is not inserted. An empty entry in Pay would make the
        // pivot test expect a row for someone without work.
        if (Pay.count(eid))
            for (const auto& [o, a] : Pay[eid])
                s += a;
        return s;
    }

    long long Classes[4] = {};
    Order Orders[5] = {{"A1", "拧螺丝", 0, 0.35}, {"A2", "上盖", 0, 1.25}, {"B1", "装箱", 1, 2.05},
                       {"B2", "封箱", 1, 0.8},    {"Q1", "抽检", 2, 3.3}};
    // Pay maps employee to order to amount. A key exists just where a March record does, and the
    // tests use that presence to tell a blank cell from a figure.
    std::map<std::string, std::map<long long, double>> Pay;
    std::map<long long, double> OrderNum, OrderPay;
};

TEST_F(PieceRateStatTest, WorkClassStatisticsAndTheirDetailEqualTheRecords)
{
    ChoosePeriodEntry(0);
    OpenFunctionByCaption(0, 0, "工种工序统计表");
    auto* f = Child<TfrmWorkListStat>();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    // Pins the class order, since the loop below takes class c to stand in row c + 1.
    ASSERT_EQ(g->GetCellByName("FullName", 4), "闲置");
    double total = 0;
    for (int c = 0; c < 4; ++c) {
        const int row = c + 1;
        const int orders = static_cast<int>(std::count_if(std::begin(Orders), std::end(Orders),
                                                          [c](const Order& o) { return o.cls == c; }));
        EXPECT_EQ(Num(g->GetCellByName("Wnum", row)), orders) << row;
        // A class without pay must show a blank cell, not a zero.
        if (ClassPay(c) == 0) {
            EXPECT_EQ(Trim(g->GetCellByName("SAmount", row)), "") << row;
        } else {
            EXPECT_NEAR(Num(g->GetCellByName("SAmount", row)), ClassPay(c), 1e-9) << row;
        }
        total += ClassPay(c);
    }
    EXPECT_EQ(g->GetCellByName("FullName", 5), "合计");
    EXPECT_NEAR(Num(g->GetCellByName("SAmount", 5)), total, 1e-9);

    // No drill-down on a class without pay or on the totals row.
    for (int row : {3, 4, 5}) {
        g->Row = row;
        Click(f->btnDetail);
    }
    EXPECT_EQ(Child<TfrmWorkListDetail>(), nullptr);

    g->Row = 2;
    Click(f->btnDetail);
    auto* d = Child<TfrmWorkListDetail>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->edtCondition->Text), "会计期间：3月    工种名称：包装");
    // Clicking back to false shows that the box can be undone. Both 包装 orders have records, so the
    // same two rows and totals are expected in each state.
    for (bool hideZero : {false, true, false}) {
        if (d->boxNumZero->Checked != hideZero)
            Click(d->boxNumZero);
        TVibGrid* dg = d->GrdMain;
        double num = 0, pay = 0;
        int rows = 0;
        for (const Order& o : Orders) {
            if (o.cls != 1 || (hideZero && !OrderNum.count(o.id)))
                continue;
            const int row = dg->FindRow("ID", std::to_string(o.id));
            ASSERT_GT(row, 0) << o.name;
            EXPECT_NEAR(Num(dg->GetCellByName("Num", row)), OrderNum[o.id], 1e-9);
            EXPECT_DOUBLE_EQ(Num(dg->GetCellByName("Price", row)), o.price);
            EXPECT_NEAR(Num(dg->GetCellByName("Amount", row)), OrderPay[o.id], 1e-9);
            num += OrderNum[o.id];
            pay += OrderPay[o.id];
            ++rows;
        }
        const int last = dg->RowCount - 1;
        // Row 0 is the header and the last row the totals, so two orders put the totals in row 3.
        EXPECT_EQ(last, rows + 1) << hideZero;
        EXPECT_NEAR(Num(dg->GetCellByName("Amount", last)), pay, 1e-9);
        EXPECT_NEAR(Num(dg->GetCellByName("Num", last)), num, 1e-9);
        EXPECT_NEAR(pay, ClassPay(1), 1e-9);
    }
    // The class 质检 has an order without records: shown only while zero orders are shown.
    TfrmWorkListDetail* q = OpenWorkListDetail(3, std::to_string(Classes[2]), "质检");
    const std::string check = std::to_string(Orders[4].id);
    EXPECT_EQ(q->GrdMain->FindRow("ID", check), 1);
    Click(q->boxNumZero);
    EXPECT_LE(q->GrdMain->FindRow("ID", check), 0);
    Click(q->boxNumZero);
    EXPECT_EQ(q->GrdMain->FindRow("ID", check), 1);
}

// 包装 stopped after March's work was entered on it, and 闲置 stopped
// without any: the statistics still count what was done on 包装 in March,
// so that their total is the month's piece-rate pay; 闲置 is left out.
TEST_F(PieceRateStatTest, AStoppedClassKeepsTheMonthsPayInTheStatistics)
{
    // Without March pay on 包装, stopping it would prove nothing.
    ASSERT_GT(ClassPay(1), 0);
    Exec("update d_Gz_WorkClass set deleted = 1 where Id in (" + std::to_string(Classes[1]) + ", " +
         std::to_string(Classes[3]) + ")");
    ChoosePeriodEntry(0);
    OpenFunctionByCaption(0, 0, "工种工序统计表");
    auto* f = Child<TfrmWorkListStat>();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    // Header, three classes and the totals row: the stopped 包装 stays and 闲置 goes.
    ASSERT_EQ(g->RowCount, 5);
    double total = 0;
    for (int c : {0, 1, 2}) {
        const int row = g->FindRow("WId", std::to_string(Classes[c]));
        ASSERT_GT(row, 0) << c;
        if (ClassPay(c) != 0)
            EXPECT_NEAR(Num(g->GetCellByName("SAmount", row)), ClassPay(c), 1e-9) << c;
        total += ClassPay(c);
    }
    EXPECT_LE(g->FindRow("WId", std::to_string(Classes[3])), 0);
    // Adding the same records by employee cross-checks the class sums. Were 包装 dropped, the total
    // would be 27.33 instead of 61.39.
    double paid = 0;
    for (const char* eid : {"00001", "00002", "00003", "00004", "00005", "00006"})
        paid += EmployeePay(eid);
    EXPECT_NEAR(total, paid, 1e-9);
    EXPECT_NEAR(Num(g->GetCellByName("SAmount", g->RowCount - 1)), total, 1e-9);
}

TEST_F(PieceRateStatTest, APeriodBeforeTheOpeningIsRefused)
{
    // With the opening moved to period 2, entry 1 falls before it.
    Exec("update d_SystemData set SValue = '2' where SName = 'OpenPeriod'");
    ChoosePeriodEntry(1);
    ExpectMsgDlg("不能选择开账日期之前的月份！");
    OpenFunctionByCaption(0, 0, "工种工序统计表");
    EXPECT_EQ(Child<TfrmWorkListStat>(), nullptr);

    ChoosePeriodEntry(4);
    OpenFunctionByCaption(0, 0, "工种工序统计表");
    auto* f = Child<TfrmWorkListStat>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Period, 4);
    // A refusal inside the open window must leave both the period and the figures as they were,
    // hence the April 17.5 checked again below.
    ChoosePeriodEntry(1);
    ExpectMsgDlg("不能选择开账日期之前的月份！");
    Click(f->btnCondition);
    EXPECT_EQ(f->Period, 4);
    EXPECT_NEAR(Num(f->GrdMain->GetCellByName("SAmount", 1)), 17.5, 1e-9);
}

TEST_F(PieceRateStatTest, ThePivotHasAColumnPerOrderWorkedAndARowPerEmployee)
{
    ChoosePeriodEntry(0);
    OpenFunctionByCaption(0, 0, "计件工资查询");
    auto* f = Child<TfrmPieceRateStat>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->edtCondition->Text), "统计期间：3月");
    // 抽检 has no record: no column.
    ASSERT_EQ(f->OrderIds.size(), 4u);
    // Pivot columns are named by the order id as text; -1 means there is no such column.
    EXPECT_EQ(f->GrdMain->Columns->ColumnIndex(std::to_string(Orders[4].id)), -1);
    const int col = f->GrdMain->Columns->ColumnIndex(std::to_string(Orders[2].id));
    ASSERT_GE(col, 0);
    EXPECT_EQ(f->GrdMain->Columns->GetGridColumn(col)->Caption, "包装-装箱");

    // Expected department of each employee, with 00006 blank because SetUp cleared it. The filter
    // below is worked out from this table, not from the database.
    const std::map<std::string, std::string> dept = {{"00001", "00004"}, {"00002", "00003"}, {"00003", "00002"},
                                                     {"00004", "00005"}, {"00005", "00004"}, {"00006", ""}};
    const std::map<std::string, std::string> code = {{"00001", "001"}, {"00002", "002"}, {"00003", "003"},
                                                     {"00004", "004"}, {"00005", "005"}, {"00006", "006"}};
    struct View {
        const char* chosen;   // FullName of the chooser's row; nullptr: as opened
        std::string did;
    };
    // The views run one after another in the same window, so each choice must replace the one
    // before, and 全部 must bring everyone back after 销售部.
    for (const View& v : {View{nullptr, ""}, View{"其他", "00000"}, View{"销售部", "00004"}, View{"全部", "%"}}) {
        if (v.chosen) {
            // Capturing v by reference is sound because the click below runs the handler within
            // the same pass of the loop.
            Modal.ExpectForm("TfrmPRselectD", [&](TForm& form) {
                auto& d = dynamic_cast<TfrmPRselectD&>(form);
                EXPECT_EQ(d.GrdMain->GetCellByName("FullName", d.GrdMain->RowCount - 1), "全部");
                EXPECT_EQ(d.GrdMain->GetCellByName("ID", d.GrdMain->RowCount - 2), "00000");
                d.GrdMain->Row = d.GrdMain->FindRow("FullName", v.chosen);
                Click(d.btnOk);
            });
            Click(f->btnDepartment);
        }
        TVibGrid* g = f->GrdMain;
        std::map<long long, double> columnTotals;
        double total = 0;
        int rows = 0;
        for (const auto& [eid, orders] : Pay) {
            // An empty did means no choice yet and % means everyone; 00000 takes those without a
            // department. So 其他 leaves 00006 with 11.60, and 00004 leaves 00001 and 00005 with
            // 14.18 + 12.81 = 26.99.
            if (!(v.did.empty() || v.did == "%" || (v.did == "00000" && dept.at(eid).empty()) || v.did == dept.at(eid)))
                continue;
            ++rows;
            const int row = g->FindRow("EPersonCode", code.at(eid));
            ASSERT_GT(row, 0) << eid << " " << v.did;
            for (const Order& o : Orders) {
                if (o.id == Orders[4].id)
                    continue;
                const std::string cell = Trim(g->GetCellByName(std::to_string(o.id), row));
                if (orders.count(o.id)) {
                    EXPECT_NEAR(Num(cell), orders.at(o.id), 1e-9) << eid << " " << o.name;
                    // Summed over the employees in this view, so the totals row is held to the
                    // chosen department and not to the whole month.
                    columnTotals[o.id] += orders.at(o.id);
                } else {
                    EXPECT_EQ(cell, "") << eid << " " << o.name;
                }
            }
            EXPECT_NEAR(Num(g->GetCellByName("SumAmount", row)), EmployeePay(eid), 1e-9) << eid;
            total += EmployeePay(eid);
        }
        const int last = g->RowCount - 1;
        EXPECT_EQ(last, rows + 1) << v.did;
        EXPECT_NEAR(Num(g->GetCellByName("SumAmount", last)), total, 1e-9) << v.did;
        for (const auto& [oid, sum] : columnTotals)
            EXPECT_NEAR(Num(g->GetCellByName(std::to_string(oid), last)), sum, 1e-9) << v.did;
    }

    // Another period has its own columns.
    ChoosePeriodEntry(4);
    Click(f->btnCondition);
    // April has a single record, so one order column remains and row 1 carries its 17.5.
    ASSERT_EQ(f->OrderIds.size(), 1u);
    EXPECT_NEAR(Num(f->GrdMain->GetCellByName("SumAmount", 1)), 17.5, 1e-9);
}

TEST_F(PieceRateStatTest, ThePayDataShowsEachEmployeesPieceRatePay)
{
    ChoosePeriodEntry(0);
    ExpectMsgDlg("继承上月工资数据");
    OpenFunctionByCaption(0, 0, "工资发放明细表");
    auto* f = Child<TfrmPayData>();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    int seen = 0;
    // Skips the header and the totals row, which has no employee id and is checked on its own at
    // the end.
    for (int row = 1; row < g->RowCount - 1; ++row) {
        const std::string eid = Trim(g->GetCellByName("eid", row));
        ASSERT_FALSE(eid.empty());
        EXPECT_NEAR(Num(g->GetCellByName("0002", row)), EmployeePay(eid), 1e-9) << eid;
        ++seen;
    }
    // Guards against an empty grid, for which the loop above would pass without comparing
    // anything.
    EXPECT_EQ(seen, 6);
    double all = 0;
    for (const auto& [eid, m] : Pay)
        all += EmployeePay(eid);
    EXPECT_NEAR(Num(g->GetCellByName("0002", g->RowCount - 1)), all, 1e-9);
}

} // namespace

namespace {

TEST_F(PieceRateStatTest, TheDepartmentChooserWithoutDepartmentsKeepsOneEmptyRow)
{
    Exec("delete from d_Department");
    Modal.ExpectForm("TfrmPRselectD", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPRselectD&>(form);
        EXPECT_EQ(d.Caption, "部门选择");
        // Header, one blank row, 其他 and 全部.
        ASSERT_EQ(d.GrdMain->RowCount, 4);
        EXPECT_EQ(Trim(d.GrdMain->GetCellByName("FullName", 1)), "");
        EXPECT_EQ(d.GrdMain->GetCellByName("FullName", 2), "其他");
        EXPECT_EQ(d.GrdMain->GetCellByName("FIX", 3), "3");
        d.GrdMain->Row = 1;
        Click(d.btnOk);
    });
    // A marker value tells an id written by the dialog from one left alone: confirming the blank
    // row must overwrite it with an empty id, while cancelling must keep it.
    std::string did = "unchanged";
    EXPECT_TRUE(OpenPRselectD(did));
    EXPECT_EQ(did, "");
    Modal.AnswerForm("TfrmPRselectD", mrCancel);
    did = "unchanged";
    EXPECT_FALSE(OpenPRselectD(did));
    EXPECT_EQ(did, "unchanged");
}

} // namespace
