// The pay of a period on the demo set (current period March, January and
// February allocated): what may change and when, inheriting February, the
// totals and the amount subject to tax, and the cross table with the taxes
// stored in one call.
#include "testing/ClientUiFixture.h"

#include "IncomeTax.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "PayrollModel.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The demo's employees: id, basic pay, allowance (January and February).
struct DemoPay {
    const char* eid;
    double basic, allowance;
};
const DemoPay DemoStaff[] = {{"00001", 6000, 800}, {"00002", 5500, 600}, {"00003", 7000, 1000},
                             {"00004", 4800, 400}, {"00005", 5200, 600}, {"00006", 9000, 2000}};

const TProcNames PayNames = {"@cMode", "@eid", "@payid", "@amount", "@Period"};

class PayDataTest : public karst::testing::ClientUiTest {
protected:
    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadNumberDigits();
    }
    int Pay(const char* mode, int period, const std::string& eid = "", const std::string& payid = "",
            double amount = 0, TSClientDataSet* ds = nullptr)
    {
        const TProcValues values = {Variant(mode), Variant(eid), Variant(payid), Variant(amount),
                                    Variant(std::to_string(period))};
        if (ds)
            return DmOpenProc("D_GZ_PayData;1", PayNames, values, ds);
        return DmExecuteProc("D_GZ_PayData;1", PayNames, values);
    }
    // employee -> item -> amount, from "R".
    std::map<std::string, std::map<std::string, double>> Amounts(int period)
    {
        std::map<std::string, std::map<std::string, double>> out;
        TSClientDataSet ds;
        Pay("R", period, "", "", 0, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            out[Trim(ds.FieldByName("eid")->AsString())][Trim(ds.FieldByName("payitemid")->AsString())] =
                ds.FieldByName("amount")->AsFloat();
        return out;
    }
    double Real(const std::string& sql)
    {
        TSClientDataSet ds;
        if (!DmOpenSQL(sql, &ds) || ds.Eof())
            return NAN;
        return ds.Fields(0)->AsFloat();
    }
};

TEST_F(PayDataTest, EditingIsAllowedOnlyInAnOpenUnallocatedPeriod)
{
    TSClientDataSet items;
    EXPECT_NE(Pay("I", 3, "", "", 0, &items), 0);
    std::vector<std::string> ids;
    for (items.First(); !items.Eof(); items.Next())
        ids.push_back(Trim(items.FieldByName("id")->AsString()));
    EXPECT_EQ(ids, (std::vector<std::string>{"0001", "0002", "0003", "0004", "0000"}));
    ASSERT_EQ(DmExecuteSQL("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName) values"
                           " ('00090', '00000', 1, '090', '车间人员'), ('0009000001', '00090', 0, '09001', '车工甲')"),
              2);
    // January and February are allocated and before the current period.
    struct Case {
        const char* mode;
        int period;
        const char* eid;
        const char* payid;
        double amount;
        int rc;
    } cases[] = {
        {"I", 2, "", "", 0, 0},
        {"I", 1, "", "", 0, 0},
        {"W", 2, "00001", "0001", 100, -3},
        {"A", 2, "00001", "", 0, -3},
        {"D", 2, "00001", "", 0, -3},
        {"W", 3, "00001", "0001", -5, -1},      // negative pay
        {"W", 3, "00001", "0002", 300, -1},     // the piece-rate wage is never typed
        {"W", 3, "00001", "0099", 300, -1},     // no such item
        {"W", 13, "00001", "0001", 300, -1},    // no such period
        {"A", 3, "99999", "", 0, -1},           // no such employee
        {"A", 3, "00090", "", 0, -1},           // a class of employees, as the picker's 选中 takes it
        {"C", 1, "", "", 0, -1},                // nothing before January
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.period) + " " + c.eid + " " + c.payid);
        EXPECT_EQ(Pay(c.mode, c.period, c.eid, c.payid, c.amount), c.rc);
    }
    EXPECT_DOUBLE_EQ(Amounts(2)["00001"]["0001"], 6000);
    EXPECT_TRUE(Amounts(3).empty());
}

TEST_F(PayDataTest, MarchInheritsFebruaryAndTotalsFollowTheItemKinds)
{
    ASSERT_EQ(Pay("B", 3), -2);
    // A piece-rate record of March shows as 计件工资 once March has pay.
    ASSERT_GT(DmExecuteSQL("insert into d_Gz_PieceRate (Eid, [Date], period, Oid, Num, Price, Amount) "
                           "select '00002', StartDate, 3, 1, 10, 12.5, 125 from d_MonthProc where period = 3"),
              0);
    EXPECT_EQ(Pay("C", 3), 0);
    EXPECT_EQ(Pay("B", 3), 0);
    EXPECT_EQ(Pay("C", 3), -3);   // March has pay now: nothing copied twice
    auto march = Amounts(3);
    ASSERT_EQ(march.size(), std::size(DemoStaff));
    for (const DemoPay& e : DemoStaff) {
        SCOPED_TRACE(e.eid);
        EXPECT_DOUBLE_EQ(march[e.eid]["0001"], e.basic);
        EXPECT_DOUBLE_EQ(march[e.eid]["0003"], e.allowance);
        EXPECT_DOUBLE_EQ(march[e.eid]["0004"], std::round(e.basic * 8) / 100);
        EXPECT_DOUBLE_EQ(march[e.eid]["0002"], std::string(e.eid) == "00002" ? 125 : 0);
    }
    // An edit is kept; the pension takes part in the tax from now on.
    EXPECT_EQ(Pay("W", 3, "00003", "0003", 1234.5), 1);
    ASSERT_EQ(DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("J"), Variant("0004")}), 0);
    TSClientDataSet totals;
    Pay("F", 3, "", "", 0, &totals);
    int seen = 0;
    for (totals.First(); !totals.Eof(); totals.Next(), ++seen) {
        const std::string eid = Trim(totals.FieldByName("eid")->AsString());
        SCOPED_TRACE(eid);
        const auto& a = march[eid];
        const double allowance = eid == "00003" ? 1234.5 : a.at("0003");
        const double gross = a.at("0001") + a.at("0002") + allowance;
        EXPECT_NEAR(totals.FieldByName("YFamount")->AsFloat(), gross, 1e-9);
        EXPECT_NEAR(totals.FieldByName("YKamount")->AsFloat(), a.at("0004"), 1e-9);
        EXPECT_NEAR(totals.FieldByName("Amount1")->AsFloat(), gross - a.at("0004"), 1e-9);
    }
    EXPECT_EQ(seen, static_cast<int>(std::size(DemoStaff)));
}

TEST_F(PayDataTest, CrossTableShowsEveryEmployeeAndStoresTheTaxesInOneCall)
{
    ASSERT_EQ(Pay("C", 3), 0);
    ASSERT_EQ(DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("J"), Variant("0004")}), 0);
    // An added employee is kept with nothing to pay; a removed one is gone.
    EXPECT_EQ(Pay("D", 3, "00006"), 1);
    EXPECT_EQ(Pay("A", 3, "00006"), 1);
    EXPECT_EQ(Pay("A", 3, "00006"), -2);
    TVibGrid grid(nullptr);
    TColumns& c = *grid.Columns;
    for (const char* f : {"FIX", "Dname", "personcode", "ename", "bankbill"})
        c.AddColumn(f, f, colkind::Text, 0, 0, true);
    for (const char* f : {"0001", "0002", "0003", "0004", "0000", "YFtotal", "YKtotal", "SFtotal"})
        c.AddColumn(f, f, colkind::Amount, 0, 0, true);
    c.AddColumn("eid", "EID", colkind::Text, 0, 0, false);
    grid.ApplyColumns();
    grid.ClearRows();
    grid.RowCount = 2;
    TSClientDataSet rows;
    Pay("R", 3, "", "", 0, &rows);
    rows.First();
    PivotPayRows("eid", "payitemid", "amount", &rows, {"eid", "Dname", "personcode", "ename", "bankbill"}, &grid);
    ASSERT_EQ(grid.RowCount, static_cast<int>(std::size(DemoStaff)) + 2);
    TSClientDataSet totals;
    Pay("F", 3, "", "", 0, &totals);
    totals.First();
    FillPayTotals("eid", &totals, &grid, true, "0000", "3");
    double netSum = 0;
    for (const DemoPay& e : DemoStaff) {
        SCOPED_TRACE(e.eid);
        const int row = grid.FindRow("eid", e.eid);
        ASSERT_GT(row, 0);
        const bool added = std::string(e.eid) == "00006";
        const double gross = added ? 0 : e.basic + e.allowance;
        const double pension = added ? 0 : std::round(e.basic * 8) / 100;
        const double tax = paytest::ModelTax(gross - pension);
        const double net = gross - pension - tax;
        netSum += net;
        EXPECT_NEAR(StrToFloatLoose(grid.GetCellByName("0000", row), "0.00"), tax, 0.0051);
        EXPECT_NEAR(StrToFloatLoose(grid.GetCellByName("YKtotal", row), "0.00"), pension + tax, 0.0051);
        EXPECT_NEAR(StrToFloatLoose(grid.GetCellByName("SFtotal", row), "0.00"), net, 0.0051);
        EXPECT_NEAR(Amounts(3)[e.eid]["0000"], tax, 0.0051);
    }
    EXPECT_NEAR(Real("select sum(Amount) from d_GZ_BaseSalary where PayItemId = '0000' and Date = (select StartDate "
                     "from d_MonthProc where period = 3)"),
                [] {
                    double t = 0;
                    for (const DemoPay& e : DemoStaff)
                        if (std::string(e.eid) != "00006")
                            t += paytest::ModelTax(e.basic + e.allowance - std::round(e.basic * 8) / 100);
                    return t;
                }(),
                0.011);
    // A second load changes nothing: no tax differs.
    TSClientDataSet again;
    Pay("F", 3, "", "", 0, &again);
    std::string list;
    for (again.First(); !again.Eof(); again.Next())
        list += again.FieldByName("eid")->AsString() + "\t0\n";
    EXPECT_GT(netSum, 0);
    // Allocated: the taxes of the period are no longer written.
    ASSERT_GT(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) select '-1', '-1', StartDate, 1 "
                           "from d_MonthProc where period = 3"),
              0);
    EXPECT_EQ(DmExecuteProc("D_GZ_PayData;1", PayNames,
                            {Variant("X"), Variant(list), Variant("0000"), Variant(0.0), Variant("3")}),
              -3);
    EXPECT_EQ(Pay("I", 3), 0);
}

// Inheriting February leaves out an employee deleted since, as adding him
// would be refused. A piece worker the month's pay does not list is paid
// his piece-rate records all the same: in the pay, its totals, the cost
// allocation and the pay over periods. The income tax the window stores
// for what it lists before March takes over February does not stand in the
// way of taking it over.
TEST_F(PayDataTest, InheritingSkipsDeletedStaffAndPieceWorkIsPaidToEveryoneWhoDidIt)
{
    ASSERT_GT(DmExecuteSQL("update d_Employee set deleted = 1 where Id = '00005'"), 0);
    // 00005 left after working in March.
    const std::map<std::string, double> piece = {{"00005", 9000}, {"00006", 125}, {"00002", 125}};
    for (const auto& [eid, amount] : piece)
        ASSERT_GT(DmExecuteSQL("insert into d_Gz_PieceRate (Eid, [Date], period, Oid, Num, Price, Amount) select '" + eid +
                               "', StartDate, 3, 1, " + std::to_string(amount / 12.5) + ", 12.5, " +
                               std::to_string(amount) + " from d_MonthProc where period = 3"),
                  0);
    EXPECT_EQ(Amounts(3).size(), piece.size());
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", PayNames,
                            {Variant("X"), Variant("00005\t745\n00006\t0\n00002\t0\n"), Variant("0000"), Variant(0.0),
                             Variant("3")}),
              1);
    ASSERT_EQ(Pay("B", 3), -2);
    ASSERT_EQ(Pay("C", 3), 0);
    auto march = Amounts(3);
    EXPECT_EQ(march.size(), std::size(DemoStaff));
    EXPECT_EQ(march["00005"]["0001"], 0);
    EXPECT_EQ(march["00005"]["0000"], 745);
    EXPECT_EQ(Pay("A", 3, "00005"), -1);

    // 00006 is taken off March's pay.
    ASSERT_EQ(Pay("D", 3, "00006"), 1);
    march = Amounts(3);
    for (const auto& [eid, amount] : piece) {
        SCOPED_TRACE(eid);
        ASSERT_EQ(march.count(eid), 1u);
        EXPECT_DOUBLE_EQ(march[eid]["0002"], amount);
    }
    EXPECT_DOUBLE_EQ(march["00006"]["0001"], 0);
    TSClientDataSet totals;
    Pay("F", 3, "", "", 0, &totals);
    std::map<std::string, double> gross;
    for (totals.First(); !totals.Eof(); totals.Next())
        gross[Trim(totals.FieldByName("eid")->AsString())] = totals.FieldByName("YFamount")->AsFloat();
    EXPECT_DOUBLE_EQ(gross["00006"], 125);
    EXPECT_DOUBLE_EQ(gross["00005"], 9000);
    EXPECT_DOUBLE_EQ(gross["00002"], 5500 + 600 + 125);
    // The allocation debits each employee's additions.
    std::string begin, end;
    GetPeriodDates(3, begin, end);
    TSClientDataSet alloc;
    DmOpenProc("d_Gz_PaySet;1", {"@szMode", "@szEid", "@szDateBegin", "@szDateEnd"},
               {Variant("B"), Variant(""), Variant(begin), Variant(end)}, &alloc);
    std::map<std::string, double> allocated;
    for (alloc.First(); !alloc.Eof(); alloc.Next())
        allocated[Trim(alloc.FieldByName("Eid")->AsString())] = alloc.FieldByName("Amount")->AsFloat();
    EXPECT_EQ(allocated, gross);
    // The pay over periods agrees with the month's pay.
    TSClientDataSet over;
    DmOpenProc("D_GZ_EmployeePay;1", {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"},
               {Variant("F"), Variant("E"), Variant(""), Variant(""), Variant(begin), Variant(end)}, &over);
    std::map<std::string, double> overGross;
    for (over.First(); !over.Eof(); over.Next())
        overGross[Trim(over.FieldByName("eid")->AsString())] = over.FieldByName("YFamount")->AsFloat();
    EXPECT_EQ(overGross, gross);
}

} // namespace

namespace {

// 岗位津贴 paused in March: January and February, allocated and paid with
// it, keep it in their columns, their totals, the pay list and the pay over
// the months, as their vouchers booked it; March, still open, leaves it out.
TEST_F(PayDataTest, APausedItemStaysInTheMonthsPaidWithIt)
{
    ASSERT_EQ(Pay("C", 3), 0);
    ASSERT_EQ(DmExecuteProc("d_GZ_PayInfo;1", {"@cMode", "@name", "@kind", "@deleted", "@tax", "@bid", "@id"},
                            {Variant("E"), Variant("岗位津贴"), Variant("I"), Variant(1), Variant(1), Variant(""),
                             Variant("0003")}),
              0);
    const auto ids = [](TSClientDataSet& ds) {
        std::string out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out += Trim(ds.FieldByName("id")->AsString()) + " ";
        return out;
    };
    // employee (or department) -> gross, from the totals of a call.
    const auto gross = [](TSClientDataSet& ds) {
        std::map<std::string, double> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out[Trim(ds.FieldByName("eid")->AsString())] += ds.FieldByName("YFamount")->AsFloat();
        return out;
    };
    TSClientDataSet ds;
    Pay("I", 2, "", "", 0, &ds);
    EXPECT_EQ(ids(ds), "0001 0002 0003 0004 0000 ");
    Pay("I", 3, "", "", 0, &ds);
    EXPECT_EQ(ids(ds), "0001 0002 0004 0000 ");
    const auto february = Amounts(2);
    const auto march = Amounts(3);
    Pay("F", 2, "", "", 0, &ds);
    const auto febGross = gross(ds);
    Pay("F", 3, "", "", 0, &ds);
    const auto marGross = gross(ds);
    DmOpenProc("D_GZ_PayPutOut;1", PayNames, {Variant("F"), Variant("E"), Variant(""), Variant(0), Variant("2")}, &ds);
    const auto listGross = gross(ds);
    DmOpenProc("D_GZ_PayPutOut;1", PayNames, {Variant("F"), Variant("D"), Variant(""), Variant(0), Variant("2")}, &ds);
    double departments = 0;
    for (const auto& [_, v] : gross(ds))
        departments += v;
    const TProcNames empNames = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};
    DmOpenProc("D_GZ_EmployeePay;1", empNames,
               {Variant("I"), Variant(""), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-03-31")}, &ds);
    EXPECT_EQ(ids(ds), "0001 0002 0003 0004 0000 ");
    DmOpenProc("D_GZ_EmployeePay;1", empNames,
               {Variant("F"), Variant("E"), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-03-31")}, &ds);
    const auto quarter = gross(ds);
    double total = 0;
    for (const DemoPay& e : DemoStaff) {
        SCOPED_TRACE(e.eid);
        EXPECT_DOUBLE_EQ(february.at(e.eid).at("0003"), e.allowance);
        EXPECT_EQ(march.at(e.eid).count("0003"), 0u);
        EXPECT_NEAR(febGross.at(e.eid), e.basic + e.allowance, 0.005);
        EXPECT_NEAR(listGross.at(e.eid), e.basic + e.allowance, 0.005);
        EXPECT_NEAR(marGross.at(e.eid), e.basic, 0.005);
        EXPECT_NEAR(quarter.at(e.eid), 2 * (e.basic + e.allowance) + e.basic, 0.005);
        total += e.basic + e.allowance;
    }
    EXPECT_NEAR(departments, total, 0.005);
    // February's gross is what its allocation booked to the cost accounts.
    EXPECT_NEAR(Real("select sum(a.debit) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                     " where h.Type = '2' and h.SourceBilId = -1 and h.period = 2 and a.BId like '00004%'"),
                total, 0.005);
}

} // namespace
