// The pay items, the allocation rows and checks, paying out and the employee
// pay over several periods, on the demo set (current period March, January
// and February allocated and paid). March's figures are worked out here from
// the demo's staff table and the bracket rule, independently of the
// procedures.
#include "testing/ClientUiFixture.h"

#include "PayrollModel.h"

#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uVoucherTexts.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace paytest;

const TProcNames AllocInfoNames = {"@cMode", "@name", "@kind", "@deleted", "@tax", "@bid", "@id"};
const TProcNames AllocFeeNames = {"@szPayAllot", "@szMode", "@szEid", "@szBid"};
const TProcNames AllocSetNames = {"@szMode", "@szEid", "@szDateBegin", "@szDateEnd"};
const TProcNames AllocAssignNames = {"@szMode", "@szDate", "@szDateBegin", "@szDateEnd", "@szAmount"};
const TProcNames AllocPaymentNames = {"@szMode", "@szDate", "@szAmount"};
const TProcNames AllocEmpNames = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};
const TProcNames AllocPayNames = {"@cMode", "@eid", "@payid", "@amount", "@Period"};

class PayAllocationTest : public karst::testing::ClientUiTest {
protected:
    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadNumberDigits();
    }
    int Info(const char* mode, const std::string& name = "", const char* kind = "", int deleted = 1,
             const std::string& bid = "", const std::string& id = "", TSClientDataSet* ds = nullptr)
    {
        const TProcValues v = {Variant(mode), Variant(name), Variant(kind), Variant(deleted), Variant(1), Variant(bid),
                               Variant(id)};
        return ds ? DmOpenProc("d_GZ_PayInfo;1", AllocInfoNames, v, ds) : DmExecuteProc("d_GZ_PayInfo;1", AllocInfoNames, v);
    }
    // March with February's pay inherited.
    void InheritMarch()
    {
        ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", AllocPayNames,
                                {Variant("C"), Variant(""), Variant(""), Variant(0), Variant("3")}),
                  0);
    }
    // 刘洋's basic pay raised by 1000 in March, with his pension.
    void RaiseLiuYang()
    {
        ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", AllocPayNames,
                                {Variant("W"), Variant("00004"), Variant("0001"), Variant(5800.0), Variant("3")}),
                  1);
        ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", AllocPayNames,
                                {Variant("W"), Variant("00004"), Variant("0004"), Variant(464.0), Variant("3")}),
                  1);
    }
    // March's taxes as the model works them out, stored as the pay data
    // window stores them; the number of changed taxes.
    int StoreTaxes(const MonthModel& m)
    {
        std::string taxes;
        for (const auto& [eid, tax] : m.taxOf)
            taxes += eid + "\t" + std::to_string(tax) + "\n";
        return DmExecuteProc("D_GZ_PayData;1", AllocPayNames, {Variant("X"), Variant(taxes), Variant(""), Variant(0), Variant("3")});
    }
    std::map<std::string, double> Rows(const char* mode, const char* key, const std::string& begin = "2026-03-01",
                                       const std::string& end = "2026-03-31")
    {
        TSClientDataSet ds;
        DmOpenProc("d_Gz_PaySet;1", AllocSetNames, {Variant(mode), Variant(""), Variant(begin), Variant(end)}, &ds);
        std::map<std::string, double> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out[Trim(ds.FieldByName(key)->AsString())] += ds.FieldByName("Amount")->AsFloat();
        return out;
    }
    int Assign(double amount, double* back = nullptr, const std::string& date = "2026-03-31")
    {
        TParams outs;
        const int rc = DmExecuteProc("d_Gz_PayAssign;1", AllocAssignNames,
                                     {Variant("D"), Variant(date), Variant("2026-03-01"), Variant("2026-03-31"),
                                      Variant(amount)},
                                     &outs);
        if (back)
            *back = outs.FindParam("@szAmount") ? outs.FindParam("@szAmount")->Value().toDouble() : 0;
        return rc;
    }
    double Payable(const std::string& start)
    {
        TSClientDataSet ds;
        DmOpenProc("d_Gz_PayPayment;1", AllocPaymentNames, {Variant("S"), Variant(start), Variant(0)}, &ds);
        ds.First();
        EXPECT_EQ(Trim(ds.FieldByName("ID")->AsString()), PayableId);
        return ds.FieldByName("Amount")->AsFloat();
    }
    int PayCheck(const std::string& start, double amount)
    {
        return DmExecuteProc("d_Gz_PayPayment;1", AllocPaymentNames, {Variant("A"), Variant(start), Variant(amount)});
    }
    double Real(const std::string& sql)
    {
        TSClientDataSet ds;
        DmOpenSQL(sql, &ds);
        ds.First();
        return ds.Eof() ? 0 : ds.Fields(0)->AsFloat();
    }
};

TEST_F(PayAllocationTest, PayItemsKeepTheirRulesAndRefuseBadInput)
{
    TSClientDataSet ds;
    Info("I", "", "", 0, "", "", &ds);
    ds.First();
    EXPECT_EQ(Trim(ds.FieldByName("ID")->AsString()), PayableId);
    EXPECT_EQ(Trim(ds.FieldByName("fullname")->AsString()), "应付工资");

    // An addition always takes the default account, whatever is sent.
    EXPECT_EQ(Info("A", "交通补贴", "I", 0, AdminId), 0);
    EXPECT_EQ(Info("A", "Bonus", "I", 1, ""), 0);
    EXPECT_EQ(Info("A", "工会会费", "D", 0, PensionId), 0);
    Info("R", "", "", 1, "", "", &ds);
    std::map<std::string, std::vector<std::string>> items;
    for (ds.First(); !ds.Eof(); ds.Next())
        items[Trim(ds.FieldByName("name")->AsString())] = {
            Trim(ds.FieldByName("ID")->AsString()), Trim(ds.FieldByName("kind")->AsString()),
            Trim(ds.FieldByName("deleted")->AsString()), Trim(ds.FieldByName("bid")->AsString())};
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items["交通补贴"][3], PayableId);
    EXPECT_EQ(items["Bonus"][2], "暂停使用");
    EXPECT_EQ(items["工会会费"][1], "减项");
    EXPECT_EQ(items["工会会费"][3], PensionId);

    struct Case {
        const char* mode;
        const char* name;
        const char* kind;
        std::string bid, id;
        int rc;
    } cases[] = {
        {"A", "交通补贴", "I", "", "", -1},                 // the name exists
        {"A", "1号补贴", "I", "", "", -2},                  // starts with a digit
        {"A", "", "I", "", "", -2},                         // blank
        {"A", "扣款", "D", "", "", -5},                     // a deduction needs an account
        {"A", "扣款", "D", "00002", "", -5},                // a class, not a leaf
        {"A", "扣款", "D", PayableId, "", -8},              // a deduction left on the wages payable
        {"E", "个人所得税", "D", PayableId, "0000", -8},    // the income tax as well
        {"E", "基本工资2", "I", "", "0001", -3},            // system items
        {"E", "计件2", "I", "", "0002", -3},
        {"E", "交通补贴", "I", "", "0003", -1},             // renamed onto another item
        {"E", "岗位津贴", "D", PensionId, "0003", -6},      // January and February paid it as an addition
        {"D", "", "", "", "0000", -2},
        {"D", "", "", "", "0001", -3},
        {"D", "", "", "", "0002", -4},
        {"D", "", "", "", "0003", -6},                      // January's and February's pay hold it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.name + " " + c.id);
        EXPECT_EQ(Info(c.mode, c.name, c.kind, 0, c.bid, c.id), c.rc);
    }
    // The income tax keeps its name and kind: only its account changes.
    EXPECT_EQ(Info("E", "税", "I", 1, PensionId, "0000"), 0);
    Info("R", "", "", 1, "", "0000", &ds);
    ds.First();
    EXPECT_EQ(Trim(ds.FieldByName("name")->AsString()), "个人所得税");
    EXPECT_EQ(Trim(ds.FieldByName("kind")->AsString()), "减项");
    EXPECT_EQ(Trim(ds.FieldByName("bid")->AsString()), PensionId);

    // An amount in the open month: in use; none at all: deleted.
    InheritMarch();
    const std::string bonus = items["交通补贴"][0];
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", AllocPayNames,
                            {Variant("W"), Variant("00001"), Variant(bonus), Variant(100.0), Variant("3")}),
              1);
    EXPECT_EQ(Info("D", "", "", 1, "", bonus), -5);
    EXPECT_EQ(Info("D", "", "", 1, "", items["工会会费"][0]), 0);

    // Up to 15 items: 7 now, 8 more fit, the 16th is refused.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Info("A", "项目" + std::string(1, static_cast<char>('A' + i)), "I", 0), 0);
    EXPECT_EQ(Info("A", "第十六项", "I", 0), -111);
    EXPECT_EQ(Real("select count(*) from d_GZ_PayItem"), 15);
}

TEST_F(PayAllocationTest, ItemsMoveUpAndDownInTheColumnOrder)
{
    auto order = [this] {
        TSClientDataSet ds;
        Info("R", "", "", 1, "", "", &ds);
        std::string ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids += Trim(ds.FieldByName("ID")->AsString()) + " ";
        return ids;
    };
    EXPECT_EQ(order(), "0001 0002 0003 0004 0000 ");
    Info("U", "", "", 1, "", "0003");
    EXPECT_EQ(order(), "0001 0003 0002 0004 0000 ");
    Info("W", "", "", 1, "", "0001");
    EXPECT_EQ(order(), "0003 0001 0002 0004 0000 ");
    Info("U", "", "", 1, "", "0003");   // the first stays first
    Info("W", "", "", 1, "", "0000");   // the last stays last
    EXPECT_EQ(order(), "0003 0001 0002 0004 0000 ");
}

TEST_F(PayAllocationTest, CostAccountsPerEmployeeAreCheckedAndStored)
{
    TSClientDataSet ds;
    DmOpenProc("d_Gz_GetFeeSet;1", AllocFeeNames, {Variant("1"), Variant("S"), Variant(""), Variant("")}, &ds);
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++n) {
        const std::string eid = Trim(ds.FieldByName("EID")->AsString());
        const bool sales = eid == "00001" || eid == "00005";
        EXPECT_EQ(Trim(ds.FieldByName("BID")->AsString()), sales ? SellingId : AdminId) << eid;
    }
    EXPECT_EQ(n, 6);
    ASSERT_EQ(DmExecuteSQL("update d_Bursary set deleted = 1 where Id = '0000400009'"), 1);
    struct Case {
        const char* bid;
        int rc;
    } cases[] = {{"0000600002", 0}, {AdminId, 0}, {"0000100004", -5}, {PayableId, -5},
                 {"00004", -5},     {"0000400009", -4}, {"9999", -4}, {"", -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bid);
        EXPECT_EQ(DmExecuteProc("d_Gz_GetFeeSet;1", AllocFeeNames, {Variant("1"), Variant("C"), Variant(""), Variant(c.bid)}),
                  c.rc);
        // Storing checks the same way and writes only a good account.
        EXPECT_EQ(DmExecuteProc("d_Gz_GetFeeSet;1", AllocFeeNames,
                                {Variant("1"), Variant("R"), Variant("00002"), Variant(c.bid)}),
                  c.rc);
    }
    EXPECT_EQ(Real("select count(*) from d_GZ_EmployeeFee where Eid = '00002' and BId = '0000400007'"), 1);
    // Many employees in one call: one bad line and none is written.
    auto many = [](const std::string& lines) {
        return DmExecuteProc("d_Gz_GetFeeSet;1", AllocFeeNames, {Variant("1"), Variant("X"), Variant(lines), Variant("")});
    };
    EXPECT_EQ(many("00001\t0000600002\n00003\t0000100004\n"), -5);
    EXPECT_EQ(many("00001\t0000600002\n00077\t0000400007\n"), -101);
    EXPECT_EQ(Real("select count(*) from d_GZ_EmployeeFee where BId = '0000600002'"), 0);
    EXPECT_EQ(many("00001\t0000600002\n00003\t0000600002\n"), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_EmployeeFee where BId = '0000600002'"), 2);
}

TEST_F(PayAllocationTest, AllocationRowsFollowTheItemsAndEachEmployeesCostAccount)
{
    InheritMarch();
    // 刘洋's raise; a piece-rate record of 张伟.
    RaiseLiuYang();
    ASSERT_GT(DmExecuteSQL("insert into d_Gz_PieceRate (Eid, [Date], period, Oid, Num, Price, Amount) "
                           "values ('00001', '2026-03-15', 3, 1, 10, 25.5, 255)"),
              0);
    const MonthModel m = ModelMonth({{"00004", 1000}}, {{"00001", 255}});
    // Only 张伟's and 刘洋's taxes change.
    ASSERT_EQ(StoreTaxes(m), 2);

    const auto credit = Rows("L", "BID");
    ASSERT_EQ(credit.size(), 3u);
    EXPECT_NEAR(credit.at(PayableId), m.net(), 0.005);
    EXPECT_NEAR(credit.at(PensionId), m.pension, 0.005);
    EXPECT_NEAR(credit.at(IncomeTaxId), m.tax, 0.005);
    double creditSum = 0;
    for (const auto& [_, v] : credit)
        creditSum += v;
    EXPECT_NEAR(creditSum, m.gross, 0.005);

    // Row 1 is the wages payable.
    TSClientDataSet ds;
    DmOpenProc("d_Gz_PaySet;1", AllocSetNames, {Variant("L"), Variant(""), Variant("2026-03-01"), Variant("2026-03-31")},
               &ds);
    ds.First();
    EXPECT_EQ(Trim(ds.FieldByName("BID")->AsString()), PayableId);
    EXPECT_EQ(Trim(ds.FieldByName("FullName")->AsString()), "应付工资");

    const auto byAccount = Rows("S", "Bid");
    ASSERT_EQ(byAccount.size(), 2u);
    EXPECT_NEAR(byAccount.at(SellingId), m.selling, 0.005);
    EXPECT_NEAR(byAccount.at(AdminId), m.admin, 0.005);
    const auto byEmployee = Rows("B", "Eid");
    ASSERT_EQ(byEmployee.size(), 6u);
    for (const auto& [eid, gross] : m.grossOf)
        EXPECT_NEAR(byEmployee.at(eid), gross, 0.005) << eid;

    // The check: the net of the pay data, to half a cent.
    double back = 0;
    EXPECT_EQ(Assign(m.net() + 0.01, &back), -5);
    EXPECT_NEAR(back, m.net(), 0.005);
    EXPECT_EQ(Assign(m.net() - 0.004), 0);
    EXPECT_EQ(Assign(m.net(), nullptr, "2026-04-01"), -1013);
    EXPECT_EQ(Assign(m.net(), nullptr, "2026-02-28"), -1013);
    // Nothing was recorded: the month is still open and editable.
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 0);
    // Once the mark exists the month counts as allocated.
    ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-1', '-1', '2026-03-01', " +
                           std::to_string(m.net()) + ")"),
              1);
    EXPECT_EQ(Assign(m.net()), -4);
}

TEST_F(PayAllocationTest, PayChangedAfterItsTaxWasStoredIsNotAllocated)
{
    // The pay data window stores March's taxes; then a piece-rate record
    // of 张伟, a raise of 刘洋's basic pay and a new bracket table come in
    // before the allocation, each changing what the tax of the month is.
    InheritMarch();
    ASSERT_GE(StoreTaxes(ModelMonth()), 0);
    const auto rowOne = [this] { return Rows("L", "BID").at(PayableId); };
    EXPECT_NEAR(rowOne(), ModelMonth().net(), 0.005);
    EXPECT_EQ(Assign(rowOne()), 0);

    struct Step {
        const char* what;
        std::function<void()> change;
        MonthModel model;   // the month with its taxes worked out anew
    };
    const std::vector<Step> steps = {
        {"a piece-rate record",
         [this] {
             ASSERT_GT(DmExecuteSQL("insert into d_Gz_PieceRate (Eid, [Date], period, Oid, Num, Price, Amount) "
                                    "values ('00001', '2026-03-15', 3, 1, 200, 25, 5000)"),
                       0);
         },
         ModelMonth({}, {{"00001", 5000}})},
        {"a raise", [this] { RaiseLiuYang(); },
         ModelMonth({{"00004", 1000}}, {{"00001", 5000}})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Refused with the net pay the present pay gives, until the pay
        // data stores the month's taxes again.
        double back = 0;
        EXPECT_EQ(Assign(rowOne(), &back), -5);
        EXPECT_NEAR(back, step.model.net(), 0.005);
        ASSERT_GE(StoreTaxes(step.model), 0);
        EXPECT_NEAR(rowOne(), step.model.net(), 0.005);
        EXPECT_EQ(Assign(rowOne()), 0);
    }
    // A start amount raised to 6000 after the taxes were stored.
    SetSystemData("StartAmount", "6000");
    ASSERT_EQ(Real("select SValue from d_SystemData where SName = 'StartAmount'"), 6000);
    double back = 0;
    EXPECT_EQ(Assign(rowOne(), &back), -5);
    EXPECT_GT(back, rowOne() + 1);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 0);
}

TEST_F(PayAllocationTest, AMarkSavedWithARefusedVoucherIsNotKept)
{
    // The allocation mark rides in the voucher's save: when the books
    // refuse the voucher (unbalanced here), the mark goes too.
    karst::ledger::TTitleCount title;
    karst::ledger::TAccounCols lines;
    title.Date = "2026-03-31";
    title.Type = "2";
    title.counttype = 1;
    title.period = 3;
    title.InPutId = "00000";
    title.draft = 3;
    title.Biltype = 81;
    title.SourceBilId = -1;
    for (auto [bid, debit, lend] : {std::tuple{AdminId, 100.0, 0.0}, {PayableId, 0.0, 99.0}}) {
        auto& l = lines.AddRow();
        l.Bid = bid;
        l.debit = debit;
        l.lend = lend;
        l.Biltype = 81;
        l.DATE = title.Date;
        l.period = 3;
    }
    std::string head, detail, error;
    title.GetStrTitle(head);
    lines.GetStrDetail(detail);
    detail += " INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES('-1', '-1', '2026-03-01', 99)";
    EXPECT_NE(DmSaveCount(head, detail, 0, error), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 0);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where period = 3 and Type = '2'"), 0);
    // Balanced, both are kept.
    lines.GetRow(1).lend = 100;
    lines.GetStrDetail(detail);
    detail += " INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES('-1', '-1', '2026-03-01', 100)";
    EXPECT_EQ(DmSaveCount(head, detail, 0, error), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 1);
}

TEST_F(PayAllocationTest, PayingOutGoesUpToTheAllocatedNetPay)
{
    const MonthModel m = ModelMonth();
    // January and February are paid out in full; March is not allocated.
    EXPECT_NEAR(Payable("2026-02-01"), 0, 0.001);
    EXPECT_EQ(PayCheck("2026-02-01", 100), -5);
    EXPECT_NEAR(Payable("2026-03-01"), 0, 0.001);
    EXPECT_EQ(PayCheck("2026-03-01", 100), -4);

    InheritMarch();
    ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-1', '-1', '2026-03-01', " +
                           std::to_string(m.net()) + ")"),
              1);
    EXPECT_NEAR(Payable("2026-03-01"), m.net(), 0.001);
    EXPECT_EQ(PayCheck("2026-03-01", m.net() + 0.01), -6);
    EXPECT_EQ(PayCheck("2026-03-01", m.net()), 0);
    ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-4', '-900', '2026-03-01', 10000)"),
              1);
    EXPECT_NEAR(Payable("2026-03-01"), ModelR2(m.net() - 10000), 0.001);
    EXPECT_EQ(PayCheck("2026-03-01", ModelR2(m.net() - 10000) + 0.01), -6);
    ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-4', '-901', '2026-03-01', " +
                           std::to_string(ModelR2(m.net() - 10000)) + ")"),
              1);
    EXPECT_EQ(PayCheck("2026-03-01", 1), -5);
}

TEST_F(PayAllocationTest, ReallocationRefusesLockedVouchersAndUndoesAllOrNothing)
{
    const TProcNames names = {"@szDateBegin", "@szDateEnd", "@Msg"};
    auto re = [&](const std::string& b, const std::string& e) {
        return DmExecuteProc("d_Gz_RePayAssign;1", names, {Variant(b), Variant(e), Variant("")});
    };
    EXPECT_EQ(re("2026-03-01", "2026-03-31"), -4);
    // February's vouchers are audited and posted: refused, nothing removed.
    EXPECT_EQ(re("2026-02-01", "2026-02-28"), -5);
    ASSERT_EQ(Exec("update d_CW_Bilndx set Accounter = '' where Type = '2' and period = 2"), 2);
    EXPECT_EQ(re("2026-02-01", "2026-02-28"), -6);
    ASSERT_EQ(Exec("update d_CW_Bilndx set Checke = '', Casher = '00003' where Type = '2' and period = 2"), 2);
    EXPECT_EQ(re("2026-02-01", "2026-02-28"), -7);
    ASSERT_EQ(Exec("update d_CW_Bilndx set Casher = '' where Type = '2' and period = 2"), 2);
    // Unlocked but of a past period: refused with a text.
    EXPECT_EQ(re("2026-02-01", "2026-02-28"), -8);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 2"), 2);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = '2026-02-01'"), 2);
}

TEST_F(PayAllocationTest, EmployeePayOverPeriodsSumsTheStoredPay)
{
    const TProcValues ids = {Variant("I"), Variant(""), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-02-28")};
    TSClientDataSet ds;
    DmOpenProc("D_GZ_EmployeePay;1", AllocEmpNames, ids, &ds);
    std::string items;
    for (ds.First(); !ds.Eof(); ds.Next())
        items += Trim(ds.FieldByName("id")->AsString()) + " ";
    EXPECT_EQ(items, "0001 0002 0003 0004 0000 ");
    // Only plain dates reach the sums.
    for (const char* bad : {"2026-01'--x", "2026-1-1", ""})
        EXPECT_EQ(DmOpenProc("D_GZ_EmployeePay;1", AllocEmpNames,
                             {Variant("F"), Variant("E"), Variant(""), Variant(""), Variant(bad), Variant("2026-03-31")}, &ds),
                  -1)
            << bad;

    struct Case {
        const char* kind;
        const char* eid;
        const char* did;
        const char* key;
        std::string sql;   // the same sums straight from the stored pay
    } cases[] = {
        {"E", "", "", "eid", "select b.Eid, b.PayItemId, sum(b.Amount) from d_GZ_BaseSalary b where b.Eid not like '-%' group by 1, 2"},
        {"E", "", "00004", "eid",
         "select b.Eid, b.PayItemId, sum(b.Amount) from d_GZ_BaseSalary b join d_Employee e on e.Id = b.Eid "
         "where e.Did = '00004' group by 1, 2"},
        {"E", "00003", "", "eid", "select b.Eid, b.PayItemId, sum(b.Amount) from d_GZ_BaseSalary b where b.Eid = '00003' group by 1, 2"},
        {"D", "", "", "did",
         "select e.Did, b.PayItemId, sum(b.Amount) from d_GZ_BaseSalary b join d_Employee e on e.Id = b.Eid group by 1, 2"},
        {"M", "00006", "", "date",
         "select b.Date, b.PayItemId, sum(b.Amount) from d_GZ_BaseSalary b where b.Eid = '00006' group by 1, 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::string(" ") + c.eid + c.did);
        std::map<std::string, std::map<std::string, double>> want, got;
        DmOpenSQL(c.sql, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            want[Trim(ds.Fields(0)->AsString()).substr(0, 10)][Trim(ds.Fields(1)->AsString())] = ds.Fields(2)->AsFloat();
        DmOpenProc("D_GZ_EmployeePay;1", AllocEmpNames,
                   {Variant("E"), Variant(c.kind), Variant(c.eid), Variant(c.did), Variant("2026-01-01"), Variant("2026-03-31")},
                   &ds);
        const char* itemField = std::string(c.kind) == "D" ? "id" : "payitemid";
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const double v = ds.FieldByName("amount")->AsFloat();
            if (v != 0)
                got[Trim(ds.FieldByName(c.key)->AsString()).substr(0, 10)][Trim(ds.FieldByName(itemField)->AsString())] = v;
        }
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [key, amounts] : want)
            for (const auto& [item, v] : amounts)
                EXPECT_NEAR(got[key][item], v, 0.005) << key << " " << item;
        // The totals: gross = additions, deductions but the tax, the tax.
        DmOpenProc("D_GZ_EmployeePay;1", AllocEmpNames,
                   {Variant("F"), Variant(c.kind), Variant(c.eid), Variant(c.did), Variant("2026-01-01"), Variant("2026-03-31")},
                   &ds);
        const char* totalKey = std::string(c.kind) == "M" ? "date" : "eid";
        int rows = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++rows) {
            auto& a = want[Trim(ds.FieldByName(totalKey)->AsString()).substr(0, 10)];
            EXPECT_NEAR(ds.FieldByName("YFamount")->AsFloat(), a["0001"] + a["0002"] + a["0003"], 0.005);
            EXPECT_NEAR(ds.FieldByName("YKamount")->AsFloat(), a["0004"], 0.005);
            EXPECT_NEAR(ds.FieldByName("Amount1")->AsFloat(), a["0000"], 0.005);
        }
        EXPECT_EQ(rows, static_cast<int>(want.size()));
    }
}

} // namespace

namespace {

// 岗位津贴 and 养老保险 paused in March: the allocation window still shows
// February, allocated and paid with both, as its voucher booked it, the
// credit side per account and the debit side per employee and per cost
// account; March, still open, leaves both out.
TEST_F(PayAllocationTest, AnAllocatedMonthShowsTheAllocationItsVoucherBooked)
{
    InheritMarch();
    ASSERT_EQ(Info("E", "岗位津贴", "I", 1, "", "0003"), 0);
    ASSERT_EQ(Info("E", "养老保险", "D", 1, PensionId, "0004"), 0);
    // February by the model: the demo's staff, allowance and pension.
    const MonthModel feb = ModelMonth();
    // Debit less credit of an account on February's allocation voucher.
    const auto booked = [this](const std::string& bid) {
        return Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                    " where h.Type = '2' and h.SourceBilId = -1 and h.period = 2 and a.BId = '" + bid + "'");
    };
    ASSERT_NEAR(booked(PensionId), -feb.pension, 0.005);
    ASSERT_NEAR(booked(PayableId), -feb.net(), 0.005);

    const auto credit = Rows("L", "BID", "2026-02-01", "2026-02-28");
    ASSERT_EQ(credit.size(), 3u);
    for (const char* bid : {PayableId, PensionId, IncomeTaxId})
        EXPECT_NEAR(credit.count(bid) ? credit.at(bid) : 0, -booked(bid), 0.005) << bid;
    const auto byAccount = Rows("S", "Bid", "2026-02-01", "2026-02-28");
    ASSERT_EQ(byAccount.size(), 2u);
    for (const char* bid : {SellingId, AdminId})
        EXPECT_NEAR(byAccount.count(bid) ? byAccount.at(bid) : 0, booked(bid), 0.005) << bid;
    EXPECT_NEAR(booked(SellingId), feb.selling, 0.005);
    const auto byEmployee = Rows("B", "Eid", "2026-02-01", "2026-02-28");
    ASSERT_EQ(byEmployee.size(), 6u);
    for (const auto& [eid, gross] : feb.grossOf)
        EXPECT_NEAR(byEmployee.at(eid), gross, 0.005) << eid;

    // March: the basic pay alone, no pension row.
    const auto march = Rows("L", "BID");
    EXPECT_EQ(march.count(PensionId), 0u);
    double basic = 0;
    for (const StaffPay& s : ModelStaff)
        basic += s.basic;
    double debit = 0;
    for (const auto& [_, v] : Rows("S", "Bid"))
        debit += v;
    EXPECT_NEAR(debit, basic, 0.005);
}

} // namespace
