// The payroll windows end to end on the demo set (current period March,
// allocation by employee): March's pay inherited with a piece-rate record,
// allocated into one voucher with its mark, paid out in two parts, the
// allocation refused while a voucher is audited and taken back after; the
// allocation by hand; the settings, the pay items and the employee pay
// report. Every figure is checked against the test's own model of the
// month, and the books' check runs after every test.
#include "PayrollFixture.h"

#include "LedgerChecker.h"
#include "PayrollModel.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "ParamsList.h"
#include "SGrids.h"
#include "PayGrid.h"
#include "uBilCount.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uEmployeePay.h"
#include "uFeeSet.h"
#include "uInterface.h"
#include "uOpeners.h"
#include "uPayData.h"
#include "uPayInfo.h"
#include "uPayPutOut.h"
#include "uPaySet.h"

#include "testing/GridTyping.h"
#include "uPaymentPay.h"
#include "uSelectBase.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include <QCursor>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using karst::uitest::Click;
using namespace paytest;

namespace {

class PayrollWindowTest : public PayrollTest {
protected:
    // The employee pay report opened on what the step chooses in its
    // conditions dialog; null when it did not open.
    TfrmEmployeePay* OpenEmployeePay(std::function<void(TfrmEmployeePayCond&)> choose)
    {
        Modal.ExpectForm("TfrmEmployeePayCond",
                         [choose](TForm& form) { choose(dynamic_cast<TfrmEmployeePayCond&>(form)); });
        EXPECT_TRUE(TOpenerTable::Instance().Open("OpenEmployeePay"));
        return Child<TfrmEmployeePay>();
    }
    void PrepareClient() override
    {
        PayrollTest::PrepareClient();
        LoadCurrentPeriod();
        // The voucher window (1000: as a dialog) is the ledger's: the test
        // records what opens.
        ReplaceOpener("OpenBilCount", [this](const TOpenerArgs& a) {
            Opened.emplace_back(a.BilId, 0);
            return true;
        });
        ReplaceOpener("OpenCountDialog", [this](const TOpenerArgs& a) {
            Opened.emplace_back(a.BilId, 1000);
            return true;
        });
    }
    void AfterMainClosed() override
    {
        if (!HasFatalFailure() && dm)
            CheckBooks();
    }
    // The allocation settings, opened as from the menu.
    TfrmFeeSet* OpenFeeSettings()
    {
        return TOpenerTable::Instance().Open("OpenFeeSet") ? Child<TfrmFeeSet>() : nullptr;
    }
    void CheckBooks()
    {
        for (const auto& f : ledgertest::CheckLedger([this](const std::string& sql) { return Query(sql); }, Period()))
            ADD_FAILURE() << f;
    }
    void ChoosePeriodEntry(int index)
    {
        Modal.ExpectForm("TfrmChoicePeriod", [index](TForm& f) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
            d.PeriodChoice->ItemIndex = index;
            Click(d.btnOk);
        });
    }
    // March with February's pay, a piece-rate record of 张伟 and the taxes
    // stored by a load of the pay-data window.
    void PrepareMarch()
    {
        ASSERT_GT(DmExecuteSQL("insert into d_Gz_PieceRate (Eid, [Date], period, Oid, Num, Price, Amount) "
                               "values ('00001', '2026-03-15', 3, 1, 10, 25.5, 255)"),
                  0);
        TfrmPayData* data = OpenPayData(3, true);
        ASSERT_NE(data, nullptr);
        const int row = data->GrdMain->FindRow("eid", "00001");
        ASSERT_GT(row, 0);
        EXPECT_NEAR(Num(data->GrdMain, "0002", row), 255, 0.005);
        data->Close();
    }
    // 王芳 hands the allocation in, dated `date`.
    static void SetHandler(TfrmPaySet* f, const std::string& date)
    {
        f->edtInput->Text = "王芳";
        f->edtInput->Typeid = "00003";
        f->edtDate->Date = StrToDate(date);
    }
    // The allocation voucher made from the window, dated `date`.
    void MakeAllocation(TfrmPaySet* f, const std::string& date = "2026-03-31")
    {
        SetHandler(f, date);
        ExpectMsgDlg("过账成功!");
        Click(f->btnBilCount);
        Modal.Verify();
    }
    // The pay-data window of the period entry `index`, its taxes stored by
    // the load; `inherit`: the month takes the month before over.
    TfrmPayData* OpenPayData(int index, bool inherit = false)
    {
        ChoosePeriodEntry(index);
        if (inherit)
            ExpectMsgDlg("继承上月工资数据");
        if (!TOpenerTable::Instance().Open("OpenPayData"))
            return nullptr;
        return Child<TfrmPayData>();
    }
    TfrmPaySet* OpenPaySet(int index = 3)
    {
        ChoosePeriodEntry(index);
        if (!TOpenerTable::Instance().Open("OpenPaySet"))
            return nullptr;
        return Child<TfrmPaySet>();
    }
    // An employee whose name holds a quote, as handler.
    void AddHandler()
    {
        ASSERT_EQ(DmExecuteSQL("insert into d_Employee (Id, ParId, PersonCode, FullName, Did) "
                               "values ('00099', '00000', '099', 'O''Brien', '00002')"),
                  1);
    }
    static double Num(TVibGrid* g, const char* col, int row)
    {
        return StrToFloatLoose(Trim(g->GetCellByName(col, row)), "0.0000");
    }
    double Real(const std::string& sql)
    {
        const Variant v = Scalar(sql);
        return v.isEmptyOrNull() ? 0 : v.toDouble();
    }
    // Debit less credit of an account on the vouchers of a kind in March.
    double Net(const std::string& bid, int source)
    {
        return Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId "
                    "where h.Type = '2' and h.SourceBilId = " + std::to_string(source) +
                    " and h.period = 3 and a.BId = '" + bid + "'");
    }
    // Pays `amount` out of the bank at 支付工资 on `date`, the window
    // offering `payable` before and `left` after (when given).
    void PayOut(double payable, const std::string& amount, const char* date = "2026-03-31", double left = NAN)
    {
        Modal.ExpectForm("TfrmPaymentPay", [&](TForm& form) {
            auto& p = dynamic_cast<TfrmPaymentPay&>(form);
            EXPECT_NEAR(p.Payable, payable, 0.005);
            p.LbDate->Date = StrToDate(date);
            p.EdtAccount->Text = "银行存款";
            p.EdtAccount->Typeid = BankId;
            p.EdtEname->Text = "王芳";
            p.EdtEname->Typeid = "00003";
            p.EdtAmount->Text = amount;
            ExpectMsgDlg("过账成功!");
            Click(p.btnVoucher);
            if (!std::isnan(left))
                EXPECT_NEAR(p.Payable, left, 0.005);
            Click(p.btnClose);
        });
        ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
        Modal.Verify();
    }
    std::vector<std::pair<int, int>> Opened;
};

TEST_F(PayrollWindowTest, MarchIsAllocatedPaidInTwoPartsAndReallocated)
{
    PrepareMarch();
    AddHandler();
    // O'Brien joins March's pay through the pay-data window with 3000 basic
    // pay and 240 pension (no tax).
    PickRecord("00099", "O'Brien");
    TfrmPayData* data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    Click(data->btnAddEmployee);
    const int added = data->GrdMain->FindRow("eid", "00099");
    ASSERT_GT(added, 0);
    data->GrdMain->Row = added;
    Modal.ExpectForm("TfrmEditPayDate", [](TForm& form) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(form);
        e.Edits[0]->Text = "3000";
        e.Edits[2]->Text = "240";
        Click(e.btnOk);
    });
    Click(data->btnSave);
    data->Close();
    MonthModel m = ModelMonth({}, {{"00001", 255}});
    m.gross += 3000;
    m.pension += 240;
    m.admin += 3000;
    m.grossOf["00099"] = 3000;
    const std::vector<std::string> before =
        ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); });

    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Mode, "1");
    EXPECT_TRUE(f->btnView->Visible);
    EXPECT_TRUE(f->btnBilCount->Enabled);
    // The credit side: the wages payable with the net pay, then the pension
    // and the income tax; the debit side each employee's pay.
    TVibGrid* credit = f->GrdMain;
    ASSERT_EQ(credit->RowCount, 4);
    EXPECT_EQ(Trim(credit->GetCellByName("BID", 1)), PayableId);
    EXPECT_NEAR(Num(credit, "Amount", 1), m.net(), 0.005);
    EXPECT_EQ(Trim(credit->GetCellByName("BID", 2)), PensionId);
    EXPECT_NEAR(Num(credit, "Amount", 2), m.pension, 0.005);
    EXPECT_EQ(Trim(credit->GetCellByName("BID", 3)), IncomeTaxId);
    EXPECT_NEAR(Num(credit, "Amount", 3), m.tax, 0.005);
    TVibGridsM* debit = f->GrdDetail;
    // Allocated by the settings: no debit cell takes typing.
    for (const char* field : {"ENAME", "BTYPENAME", "AMOUNT"})
        EXPECT_FALSE(karst::testing::TypeIntoCell(debit, debit->Columns->ColumnIndex(field), 1, "5")) << field;
    for (const auto& [eid, gross] : m.grossOf) {
        const int row = debit->FindRow("EID", eid);
        ASSERT_GT(row, 0) << eid;
        EXPECT_NEAR(StrToAmount(Trim(debit->GetCellByName("AMOUNT", row))), gross, 0.005) << eid;
    }
    Click(f->btnView);
    EXPECT_EQ(std::string(f->btnView->Caption), "按人员查看");
    EXPECT_NEAR(StrToAmount(Trim(debit->GetCellByName("AMOUNT", debit->FindRow("BID", SellingId)))), m.selling, 0.005);
    // O'Brien has no cost account yet: his pay stands apart.
    EXPECT_NEAR(StrToAmount(Trim(debit->GetCellByName("AMOUNT", debit->FindRow("BID", AdminId)))), m.admin - 3000, 0.005);
    EXPECT_NEAR(StrToAmount(Trim(debit->GetCellByName("AMOUNT", 1))), 3000, 0.005);
    EXPECT_EQ(Trim(debit->GetCellByName("BID", 1)), "");

    // O'Brien has no cost account yet: his line is refused.
    SetHandler(f, "2026-03-31");
    Click(f->btnView);
    ExpectMsgDlg("借方工资分配科目不能为空，请修改！");
    Click(f->btnBilCount);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where period = 3 and Type = '2'"), 0);
    ASSERT_EQ(DmExecuteProc("d_Gz_GetFeeSet;1", {"@szPayAllot", "@szMode", "@szEid", "@szBid"},
                            {Variant("1"), Variant("R"), Variant("00099"), Variant(AdminId)}),
              0);
    Click(f->btnView);
    EXPECT_NEAR(StrToAmount(Trim(debit->GetCellByName("AMOUNT", debit->FindRow("BID", AdminId)))), m.admin, 0.005);
    f->edtInput->Text = "";
    f->edtInput->Typeid = "";
    // Refusals before anything is written.
    ExpectMsgDlg("请选择经办人！");
    Click(f->btnBilCount);
    f->edtInput->Text = "O'Brien";
    f->edtInput->Typeid = "00099";
    f->edtDate->Date = StrToDate("2026-04-01");
    ExpectMsgDlg("制单日期只能在当前会计期间内！");
    Click(f->btnBilCount);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where period = 3 and Type = '2'"), 0);

    // The voucher and its mark.
    f->edtDate->Date = StrToDate("2026-03-31");
    ExpectMsgDlg("过账成功!");
    Click(f->btnBilCount);
    const int allocation = static_cast<int>(
        Real("select BilId from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = 3"));
    ASSERT_GT(allocation, 0);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened.back(), std::make_pair(allocation, 0));
    EXPECT_EQ(Scalar("select summary from d_CW_Bilndx where BilId = " + std::to_string(allocation)).toString(),
              "2026年3月工资费用分配O'Brien");
    EXPECT_NEAR(Net(SellingId, -1), m.selling, 0.005);
    EXPECT_NEAR(Net(AdminId, -1), m.admin, 0.005);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
    EXPECT_NEAR(Net(PensionId, -1), -m.pension, 0.005);
    EXPECT_NEAR(Net(IncomeTaxId, -1), -m.tax, 0.005);
    EXPECT_NEAR(Real("select sum(debit) from d_cw_Account where BilId = " + std::to_string(allocation)),
                Real("select sum(lend) from d_cw_Account where BilId = " + std::to_string(allocation)), 0.001);
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), m.net(), 0.005);
    CheckBooks();

    // A second allocation only shows the voucher.
    ExpectMsgDlg("本月工资已经分配，只能查看费用分配凭证！");
    Click(f->btnBilCount);
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = 3"), 1);

    // Paying out: an amount above what is payable is refused naming it,
    // then 10000 and the rest.
    Opened.clear();
    const double rest = ModelR2(m.net() - 10000);
    Modal.ExpectForm("TfrmPaymentPay", [&](TForm& form) {
        auto& p = dynamic_cast<TfrmPaymentPay&>(form);
        EXPECT_EQ(std::string(p.month->Text), "03");
        EXPECT_TRUE(p.btnVoucher->Enabled);
        EXPECT_NEAR(p.Payable, m.net(), 0.005);
        EXPECT_EQ(std::string(p.EdtBrusary->Typeid), PayableId);
        p.LbDate->Date = StrToDate("2026-03-31");
        p.EdtEname->Text = "O'Brien";
        p.EdtEname->Typeid = "00099";
        ExpectMsgDlg("账户名称不能为空！");
        Click(p.btnVoucher);
        p.EdtAccount->Text = "银行存款";
        p.EdtAccount->Typeid = BankId;
        for (const char* bad : {"0", "-5"}) {
            p.EdtAmount->Text = bad;
            ExpectMsgDlg(std::string(bad) == "0" ? "金额不能为零！" : "金额不能小于零！");
            Click(p.btnVoucher);
        }
        p.EdtAmount->Text = PayAmountText(m.net() + 0.01);
        ExpectMsgDlg("应发工资总额为：" + PayAmountText(m.net()));
        Click(p.btnVoucher);
        EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId = -2 and period = 3"), 0);
        p.EdtAmount->Text = "10000";
        ExpectMsgDlg("过账成功!");
        Click(p.btnVoucher);
        EXPECT_NEAR(p.Payable, rest, 0.005);
        p.EdtAmount->Text = PayAmountText(rest);
        ExpectMsgDlg("过账成功!");
        Click(p.btnVoucher);
        EXPECT_NEAR(p.Payable, 0, 0.005);
        ExpectMsgDlg("该月工资已经全部发放，将显示支付工资的记账凭证！");
        Click(p.btnVoucher);
        Click(p.btnClose);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
    const karst::sql::ResultSet payments = Query("select BilId, summary from d_CW_Bilndx where Type = '2' and SourceBilId = -2 "
                                     "and period = 3 order by BilId");
    ASSERT_EQ(payments.rowCount(), 2u);
    const int first = static_cast<int>(payments.value(0, 0).toInt64());
    const int second = static_cast<int>(payments.value(1, 0).toInt64());
    EXPECT_EQ(payments.value(0, 1).toString(), "2026年03月支付工资O'Brien");
    ASSERT_EQ(Opened.size(), 3u);
    EXPECT_EQ(Opened[0], std::make_pair(first, 1000));
    EXPECT_EQ(Opened[1], std::make_pair(second, 1000));
    EXPECT_EQ(Opened[2], std::make_pair(second, 1000));
    // Each payment's mark names its own voucher.
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-4' and PayItemId = '" + std::to_string(-first) + "'"),
                10000, 0.001);
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-4' and PayItemId = '" + std::to_string(-second) + "'"),
                rest, 0.001);
    EXPECT_NEAR(Net(PayableId, -2), m.net(), 0.005);
    EXPECT_NEAR(Net(BankId, -2), -m.net(), 0.005);
    CheckBooks();

    // 重新分配: a cancelled question changes nothing.
    ExpectMsgDlg("重新分配会删除财务系统的工资分配和支付的凭证", "Cancel");
    Click(f->btnRePay);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 3);
    // Refused while a voucher is audited; after un-auditing, the
    // vouchers and the marks go and the books are as before.
    ASSERT_EQ(Exec("update d_CW_Bilndx set Checke = '00006' where BilId = " + std::to_string(second)), 1);
    ExpectMsgDlg("重新分配会删除财务系统的工资分配和支付的凭证");
    ExpectMsgDlg("已经审核，不能再做重新分配！");
    Click(f->btnRePay);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 3);
    ASSERT_EQ(Exec("update d_CW_Bilndx set Checke = '' where BilId = " + std::to_string(second)), 1);
    ExpectMsgDlg("重新分配会删除财务系统的工资分配和支付的凭证");
    ExpectMsgDlg("您现在可以重新分配本月工资！");
    Click(f->btnRePay);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = '2026-03-01'"), 0);
    EXPECT_EQ(ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); }), before);
    // Open again for another allocation.
    EXPECT_TRUE(f->btnBilCount->Enabled);
}

// The allocation and the payment vouchers opened and saved again in the
// voucher window stay the payroll's: the payment mark follows the new
// voucher, and 重新分配 still takes both away with their marks.
TEST_F(PayrollWindowTest, VouchersSavedAgainInTheVoucherWindowStayThePayrolls)
{
    PrepareMarch();
    const std::vector<std::string> before =
        ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); });
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    Modal.ExpectForm("TfrmPaymentPay", [this](TForm& form) {
        auto& p = dynamic_cast<TfrmPaymentPay&>(form);
        // The account paid from is asked first.
        EXPECT_EQ(p.ActiveControl, static_cast<TControl*>(p.EdtAccount->InnerEdit()));
        p.LbDate->Date = StrToDate("2026-03-31");
        p.EdtAccount->Text = "银行存款";
        p.EdtAccount->Typeid = BankId;
        p.EdtEname->Text = "王芳";
        p.EdtEname->Typeid = "00003";
        p.EdtAmount->Text = "10000";
        ExpectMsgDlg("过账成功!");
        Click(p.btnVoucher);
        Click(p.btnClose);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
    Modal.Verify();
    const auto voucherOf = [this](int source) {
        return static_cast<int>(Real("select BilId from d_CW_Bilndx where Type = '2' and SourceBilId = " +
                                     std::to_string(source) + " and period = 3"));
    };
    for (const int source : {-1, -2}) {
        SCOPED_TRACE(source);
        const int id = voucherOf(source);
        ASSERT_GT(id, 0);
        karst::ledger::TfrmBilCount* w = karst::ledger::OpenBilCount(id, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->VoucherId, id);
        ExpectMsgDlg("保存成功!");
        Click(w->tbtSave);
        Modal.Verify();
        w->Close();
        const int saved = voucherOf(source);
        EXPECT_GT(saved, id);
        EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(id)), 0);
        if (source == -2) {
            EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-4' and PayItemId = '" +
                             std::to_string(-saved) + "'"),
                        10000, 0.001);
        }
    }
    CheckBooks();
    ExpectMsgDlg("重新分配会删除财务系统的工资分配和支付的凭证");
    ExpectMsgDlg("您现在可以重新分配本月工资！");
    Click(f->btnRePay);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = '2026-03-01'"), 0);
    EXPECT_EQ(ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); }), before);
}

// A payment voucher changed in the voucher window pays what it books: 10,000
// paid, then the voucher changed to 9,000 on both lines. The wages payable
// account holds the net pay less 9,000 and the pay-out dialog offers the
// same, which it pays in full.
TEST_F(PayrollWindowTest, APaymentChangedInTheVoucherWindowPaysWhatItBooks)
{
    PrepareMarch();
    const MonthModel m = ModelMonth({}, {{"00001", 255}});
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    PayOut(m.net(), "10000");
    const int id =
        static_cast<int>(Real("select BilId from d_CW_Bilndx where Type = '2' and SourceBilId = -2 and period = 3"));
    ASSERT_GT(id, 0);
    karst::ledger::TfrmBilCount* w = karst::ledger::OpenBilCount(id, 0);
    ASSERT_NE(w, nullptr);
    w->Grid->SetCells_Debit(1, 9000);
    w->Grid->SetCells_Lend(2, 9000);
    ExpectMsgDlg("保存成功!");
    Click(w->tbtSave);
    Modal.Verify();
    w->Close();
    EXPECT_NEAR(Net(PayableId, -2), 9000, 0.005);
    const double left = m.net() - 9000;
    EXPECT_NEAR(-(Net(PayableId, -1) + Net(PayableId, -2)), left, 0.005);
    PayOut(left, PayAmountText(left));
    EXPECT_NEAR(Net(PayableId, -1) + Net(PayableId, -2), 0, 0.005);
    EXPECT_NEAR(Net(BankId, -2), -m.net(), 0.005);
    CheckBooks();
}

// An allocation changed in the voucher window allocates what it books: the
// wages payable credited 1,000 less, and one employee's cost line with it.
// The month's mark, the pay-out dialog and the wages payable account all
// hold the net pay less 1,000, which is then paid in full.
TEST_F(PayrollWindowTest, AnAllocationChangedInTheVoucherWindowAllocatesWhatItBooks)
{
    PrepareMarch();
    const MonthModel m = ModelMonth({}, {{"00001", 255}});
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    const int id =
        static_cast<int>(Real("select BilId from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = 3"));
    ASSERT_GT(id, 0);
    karst::ledger::TfrmBilCount* w = karst::ledger::OpenBilCount(id, 0);
    ASSERT_NE(w, nullptr);
    // Line 1 credits the wages payable with the whole pay; the first line
    // with a debit is an employee's cost.
    ASSERT_NEAR(w->Grid->Cells_Lend(1), m.gross, 0.005);
    int cost = 2;
    while (cost <= w->Grid->RowCount() && !(w->Grid->Cells_Debit(cost) > 1000))
        ++cost;
    ASSERT_LE(cost, w->Grid->RowCount());
    const double costBefore = w->Grid->Cells_Debit(cost);
    w->Grid->SetCells_Lend(1, m.gross - 1000);
    w->Grid->SetCells_Debit(cost, costBefore - 1000);
    ExpectMsgDlg("保存成功!");
    Click(w->tbtSave);
    Modal.Verify();
    w->Close();
    const double allocated = ModelR2(m.net() - 1000);
    EXPECT_NEAR(Net(PayableId, -1), -allocated, 0.005);
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and Date = '2026-03-01'"),
                allocated, 0.005);
    PayOut(allocated, PayAmountText(allocated), "2026-03-31", 0);
    EXPECT_NEAR(Net(PayableId, -1) + Net(PayableId, -2), 0, 0.005);
    EXPECT_NEAR(Net(BankId, -2), -allocated, 0.005);
    EXPECT_NEAR(Net(SellingId, -1) + Net(AdminId, -1), m.selling + m.admin - 1000, 0.005);
    CheckBooks();
}

// The payment voucher opened from the modal pay-out dialog is a dialog over
// it, in the middle of the main window, that takes input at once (a window
// beside a running modal dialog would take none until the dialog closed).
TEST_F(PayrollWindowTest, PaymentVoucherOpensAsADialogOverThePayOut)
{
    PrepareMarch();
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    ReplaceOpener("OpenCountDialog", [](const TOpenerArgs& a) {
        return karst::ledger::OpenCountDialog(a.BilId, a.BilType) != nullptr;
    });
    const MonthModel m = ModelMonth({}, {{"00001", 255}});
    // A main window larger than the voucher, as on the operator's screen.
    Main->SetBounds(0, 0, 1200, 800);
    int shown = 0;
    Modal.ExpectForm("TfrmPaymentPay", [&](TForm& form) {
        auto& p = dynamic_cast<TfrmPaymentPay&>(form);
        p.LbDate->Date = StrToDate("2026-03-31");
        p.EdtAccount->Text = "银行存款";
        p.EdtAccount->Typeid = BankId;
        p.EdtEname->Text = "王芳";
        p.EdtEname->Typeid = "00003";
        p.EdtAmount->Text = PayAmountText(m.net());
        ExpectMsgDlg("过账成功!");
        Click(p.btnVoucher);
        // Over the modal pay-out the voucher takes the input itself, in the
        // middle of the main window.
        karst::ledger::TfrmCountDialog* v = nullptr;
        for (int i = 0; i < Screen->FormCount() && !v; ++i)
            v = dynamic_cast<karst::ledger::TfrmCountDialog*>(Screen->Forms(i));
        ASSERT_NE(v, nullptr);
        shown = v->VoucherId;
        EXPECT_EQ(v->windowModality(), Qt::ApplicationModal);
        EXPECT_NEAR(v->Left + v->Width / 2, Main->Left + Main->Width / 2, 20);
        EXPECT_NEAR(v->Top + v->Height / 2, Main->Top + Main->Height / 2, 20);
        delete v;
        Click(p.btnClose);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
    Modal.Verify();
    EXPECT_GT(shown, 0);
    EXPECT_EQ(shown, static_cast<int>(Real("select BilId from d_CW_Bilndx where Type = '2' and SourceBilId = -2 "
                                            "and period = 3")));
}

// Two workstations pay March's wages at the same moment: each window has
// checked what is left to pay before either saves its voucher. The wages
// are paid once; the second payment is refused and writes nothing.
TEST_F(PayrollWindowTest, WagesPaidFromTwoWindowsAtOnceArePaidOnce)
{
    PrepareMarch();
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    f->edtInput->Text = "王芳";
    f->edtInput->Typeid = "00003";
    f->edtDate->Date = StrToDate("2026-03-31");
    ExpectMsgDlg("过账成功!");
    Click(f->btnBilCount);
    const MonthModel m = ModelMonth({}, {{"00001", 255}});
    std::vector<std::unique_ptr<TfrmPaymentPay>> windows;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<TfrmPaymentPay>(Application);
        p->LoadData();
        EXPECT_NEAR(p->Payable, m.net(), 0.005);
        p->LbDate->Date = StrToDate("2026-03-31");
        p->EdtAccount->Text = "银行存款";
        p->EdtAccount->Typeid = BankId;
        p->EdtEname->Text = "王芳";
        p->EdtEname->Typeid = "00003";
        windows.push_back(std::move(p));
    }
    ExpectMsgDlg("过账成功!");
    EXPECT_GT(windows[0]->SaveVoucher(m.net()), 0);
    Modal.Verify();
    std::string refusal;
    try {
        windows[1]->SaveVoucher(m.net());
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    Modal.Verify();
    EXPECT_NE(refusal.find("支付的工资大于应发工资总额"), std::string::npos) << refusal;
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId = -2 and period = 3"), 1);
    EXPECT_NEAR(Real("select sum(Amount) from d_GZ_BaseSalary where Eid = '-4' and Date = '2026-03-01'"), m.net(), 0.005);
    EXPECT_NEAR(Net(PayableId, -2), m.net(), 0.005);
    EXPECT_NEAR(Net(BankId, -2), -m.net(), 0.005);
    CheckBooks();
}

// Two workstations allocate March's wages at the same moment: both windows
// found the month not yet allocated. One allocation stands; the other is
// told that the month is allocated already.
TEST_F(PayrollWindowTest, WagesAllocatedFromTwoWindowsAtOnceAreAllocatedOnce)
{
    PrepareMarch();
    for (int i = 0; i < 2; ++i) {
        ChoosePeriodEntry(3);
        ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaySet"));
    }
    std::vector<TfrmPaySet*> windows;
    for (int i = 0; i < Main->MDIChildCount(); ++i)
        if (auto* f = dynamic_cast<TfrmPaySet*>(Main->MDIChildren(i))) {
            f->edtInput->Text = "王芳";
            f->edtInput->Typeid = "00003";
            f->edtDate->Date = StrToDate("2026-03-31");
            windows.push_back(f);
        }
    ASSERT_EQ(windows.size(), 2u);
    ExpectMsgDlg("过账成功!");
    EXPECT_TRUE(windows[0]->SaveVoucher());
    Modal.Verify();
    std::string refusal;
    try {
        windows[1]->SaveVoucher();
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    Modal.Verify();
    EXPECT_NE(refusal.find("本月工资已经分配"), std::string::npos) << refusal;
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = 3"), 1);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 1);
    CheckBooks();
}

// 赵刚's allowance cut to 223.05 in March makes his pay subject to tax
// 9,223.05 − 720 = 8,503.05: 3,503.05 × 10 % − 210 = 140.305, 140.31 by
// hand. The pay data window stores that tax, and the allocation, whose
// check works the month's taxes out anew, books it without calling the
// month changed since.
TEST_F(PayrollWindowTest, AHalfCentOfTaxIsStoredAndAllocatedAsByHand)
{
    const TProcNames names = {"@cMode", "@eid", "@payid", "@amount", "@Period"};
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names, {Variant("C"), Variant(""), Variant(""), Variant(0), Variant("3")}),
              0);
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names,
                            {Variant("W"), Variant("00006"), Variant("0003"), Variant(223.05), Variant("3")}),
              1);
    TfrmPayData* data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    const int row = data->GrdMain->FindRow("eid", "00006");
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Num(data->GrdMain, "0000", row), 140.31, 0.001);
    data->Close();
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '00006' and PayItemId = '0000' "
                     "and Date = '2026-03-01'"),
                140.31, 0.001);

    MonthModel m = ModelMonth();
    m.gross += 223.05 - 2000;
    m.admin += 223.05 - 2000;
    m.tax += 140.31 - m.taxOf["00006"];
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), m.net(), 0.005);
    MakeAllocation(f);
    EXPECT_NEAR(Net(IncomeTaxId, -1), -m.tax, 0.005);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
    EXPECT_NEAR(Net(PensionId, -1), -m.pension, 0.005);
    EXPECT_NEAR(Net(SellingId, -1), m.selling, 0.005);
    EXPECT_NEAR(Net(AdminId, -1), m.admin, 0.005);
}

// The allocation window stays open while the month's pay or an employee's
// cost account changes elsewhere in a way that leaves the net pay as it
// was (刘洋's allowance and pension each 100 more; 李娜 moved to the
// selling costs): 生成凭证 does not book the figures the window read
// before, it reads the month again and books it once the clerk has seen it.
TEST_F(PayrollWindowTest, AllocationBooksThePayAsItIsWhenTheVoucherIsMade)
{
    PrepareMarch();
    MonthModel m = ModelMonth({}, {{"00001", 255}});
    const std::vector<std::function<void()>> changes = {
        [&] {
            const TProcNames names = {"@cMode", "@eid", "@payid", "@amount", "@Period"};
            ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names,
                                    {Variant("W"), Variant("00004"), Variant("0003"), Variant(500.0), Variant("3")}),
                      1);
            ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names,
                                    {Variant("W"), Variant("00004"), Variant("0004"), Variant(484.0), Variant("3")}),
                      1);
            m.gross += 100;
            m.pension += 100;
            m.admin += 100;
        },
        [&] {
            ASSERT_EQ(DmExecuteProc("d_Gz_GetFeeSet;1", {"@szPayAllot", "@szMode", "@szEid", "@szBid"},
                                    {Variant("1"), Variant("R"), Variant("00002"), Variant(SellingId)}),
                      0);
            m.selling += m.grossOf["00002"];
            m.admin -= m.grossOf["00002"];
        },
    };
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    SetHandler(f, "2026-03-31");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        ExpectMsgDlg("已经改变");
        Click(f->btnBilCount);
        Modal.Verify();
        EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 0);
        // The window shows the month as it is now.
        EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), m.net(), 0.005);
        EXPECT_NEAR(Num(f->GrdMain, "Amount", 2), m.pension, 0.005);
        const int liu = f->GrdDetail->FindRow("EID", "00004");
        ASSERT_GT(liu, 0);
        EXPECT_NEAR(StrToAmount(Trim(f->GrdDetail->GetCellByName("AMOUNT", liu))), m.grossOf["00004"] + 100, 0.005);
        const int sun = f->GrdDetail->FindRow("EID", "00002");
        ASSERT_GT(sun, 0);
        EXPECT_EQ(Trim(f->GrdDetail->GetCellByName("BID", sun)), i == 0 ? AdminId : SellingId);
    }
    ExpectMsgDlg("过账成功!");
    Click(f->btnBilCount);
    Modal.Verify();
    EXPECT_NEAR(Net(SellingId, -1), m.selling, 0.005);
    EXPECT_NEAR(Net(AdminId, -1), m.admin, 0.005);
    EXPECT_NEAR(Net(PensionId, -1), -m.pension, 0.005);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
}

// The clerk's March and April: March's pay allocated, paid out in full and
// the month closed; April takes March's pay over, 刘洋 gets his raise, and
// April is allocated and paid as well. Each month's vouchers book the pay
// the model works out, March stays as it was booked, and the books hold.
TEST_F(PayrollWindowTest, MarchIsClosedAndAprilTakesItsPayOver)
{
    PrepareMarch();
    const auto allocate = [this](int entry, const char* date) {
        TfrmPaySet* f = OpenPaySet(entry);
        ASSERT_NE(f, nullptr);
        MakeAllocation(f, date);
        f->Close();
    };
    const auto payOut = [this](const char* date, double amount) { PayOut(amount, PayAmountText(amount), date); };
    // Debit less credit of an account on the payroll's vouchers of a month.
    const auto net = [this](const char* bid, int source, int period) {
        return Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                    " where h.Type = '2' and h.SourceBilId = " + std::to_string(source) +
                    " and h.period = " + std::to_string(period) + " and a.BId = '" + bid + "'");
    };
    const auto expectBooked = [&](const MonthModel& m, int period) {
        SCOPED_TRACE(period);
        EXPECT_NEAR(net(SellingId, -1, period), m.selling, 0.005);
        EXPECT_NEAR(net(AdminId, -1, period), m.admin, 0.005);
        EXPECT_NEAR(net(PayableId, -1, period), -m.net(), 0.005);
        EXPECT_NEAR(net(PensionId, -1, period), -m.pension, 0.005);
        EXPECT_NEAR(net(IncomeTaxId, -1, period), -m.tax, 0.005);
        EXPECT_NEAR(net(PayableId, -2, period), m.net(), 0.005);
        EXPECT_NEAR(net(BankId, -2, period), -m.net(), 0.005);
    };

    const MonthModel march = ModelMonth({}, {{"00001", 255}});
    allocate(3, "2026-03-31");
    payOut("2026-03-31", march.net());
    expectBooked(march, 3);
    CheckBooks();
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    LoadCurrentPeriod();
    ASSERT_EQ(CurrentPeriod, 4);

    // April takes March's pay over (the piece-rate wage is April's own:
    // none), then 刘洋's raise with its pension.
    TfrmPayData* data = OpenPayData(0, true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Period, "4");
    const int liu = data->GrdMain->FindRow("eid", "00004");
    ASSERT_GT(liu, 0);
    data->GrdMain->Row = liu;
    Modal.ExpectForm("TfrmEditPayDate", [](TForm& form) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(form);
        ASSERT_EQ(e.EditItemIds, (std::vector<std::string>{"0001", "0003", "0004"}));
        e.Edits[0]->Text = "5800";
        e.Edits[2]->Text = "464";
        Click(e.btnOk);
    });
    Click(data->btnSave);
    Modal.Verify();
    const MonthModel april = ModelMonth({{"00004", 1000}});
    for (const auto& [eid, tax] : april.taxOf) {
        const int row = data->GrdMain->FindRow("eid", eid);
        ASSERT_GT(row, 0) << eid;
        EXPECT_NEAR(Num(data->GrdMain, "0000", row), tax, 0.005) << eid;
        EXPECT_NEAR(Num(data->GrdMain, "0002", row), 0, 0.005) << eid;
    }
    EXPECT_NEAR(Num(data->GrdMain, "SFtotal", data->GrdMain->RowCount - 1), april.net(), 0.005);
    data->Close();

    allocate(0, "2026-04-30");
    payOut("2026-04-30", april.net());
    expectBooked(april, 4);
    // March stays as it was booked and paid, and can no longer change.
    expectBooked(march, 3);
    EXPECT_EQ(DmExecuteProc("D_GZ_PayData;1", {"@cMode", "@eid", "@payid", "@amount", "@Period"},
                            {Variant("W"), Variant("00004"), Variant("0001"), Variant(9999.0), Variant("3")}),
              -3);
    CheckBooks();
}

// A company that keeps its amounts in whole yuan (金额保留小数位数 0): the
// pay data stores each tax in whole yuan, and the allocation, whose check
// works the taxes out again, books the month instead of calling it changed
// since its pay was entered.
TEST_F(PayrollWindowTest, AMonthKeptInWholeYuanIsAllocated)
{
    SetSystemData("AmountDigit", "0");
    LoadNumberDigits();
    PrepareMarch();
    // By hand, each tax to the yuan: 张伟 1,575 × 3 % = 47.25, 李娜 19.80,
    // 王芳 73.20, 刘洋 none, 陈静 11.52, 赵刚 5,280 × 10 % − 210 = 318.
    const std::map<std::string, double> taxes = {{"00001", 47}, {"00002", 20}, {"00003", 73},
                                                 {"00004", 0},  {"00005", 12}, {"00006", 318}};
    double tax = 0;
    for (const auto& [eid, t] : taxes) {
        EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where PayItemId = '0000' and Date = '2026-03-01'"
                         " and Eid = '" + eid + "'"),
                    t, 0.001)
            << eid;
        tax += t;
    }
    MonthModel m = ModelMonth({}, {{"00001", 255}});
    m.tax = tax;
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    EXPECT_NEAR(Net(IncomeTaxId, -1), -tax, 0.005);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
    EXPECT_NEAR(Net(SellingId, -1) + Net(AdminId, -1), m.gross, 0.005);
}

// In whole yuan the pay typed is kept to the yuan as well, half away from
// zero, as the piece-rate wage and the taxes are: 赵刚's allowance typed as
// 2,223.50 is 2,224, the grid, the tax and the allocation all read 2,224,
// and the month is allocated instead of being refused as changed.
TEST_F(PayrollWindowTest, PayTypedInCentsIsKeptInWholeYuan)
{
    SetSystemData("AmountDigit", "0");
    LoadNumberDigits();
    PrepareMarch();
    TfrmPayData* data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    const int zhao = data->GrdMain->FindRow("eid", "00006");
    ASSERT_GT(zhao, 0);
    data->GrdMain->Row = zhao;
    Modal.ExpectForm("TfrmEditPayDate", [](TForm& form) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(form);
        ASSERT_EQ(e.EditItemIds, (std::vector<std::string>{"0001", "0003", "0004"}));
        e.Edits[1]->Text = "2223.5";
        Click(e.btnOk);
    });
    Click(data->btnSave);
    Modal.Verify();
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '00006' and PayItemId = '0003'"
                     " and Date = '2026-03-01'"),
                2224, 0.0001);
    // 赵刚: 9,000 + 2,224 − 720 pension = 10,504; (10,504 − 5,000) × 10 % − 210 = 340.40, 340 to the yuan.
    const int row = data->GrdMain->FindRow("eid", "00006");
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Num(data->GrdMain, "0003", row), 2224, 0.0001);
    EXPECT_NEAR(Num(data->GrdMain, "YFtotal", row), 11224, 0.0001);
    EXPECT_NEAR(Num(data->GrdMain, "0000", row), 340, 0.0001);
    data->Close();
    // The other taxes to the yuan, as by hand (see the whole-yuan month above).
    const double tax = 47 + 20 + 73 + 0 + 12 + 340;
    MonthModel m = ModelMonth({}, {{"00001", 255}});
    m.gross += 224;
    m.admin += 224;
    m.tax = tax;
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), m.net(), 0.0001);
    MakeAllocation(f);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
    EXPECT_NEAR(Net(IncomeTaxId, -1), -tax, 0.005);
    EXPECT_NEAR(Net(SellingId, -1) + Net(AdminId, -1), m.gross, 0.005);
    EXPECT_NEAR(Real("select Amount from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), m.net(), 0.005);
}

TEST_F(PayrollWindowTest, PastPeriodsAreOnlyShown)
{
    TfrmPaySet* f = OpenPaySet(2);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnBilCount->Enabled);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), ModelMonth().net(), 0.005);
    ExpectMsgDlg("只能重新分配本会计期间的工资费用！");
    Click(f->btnRePay);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 2"), 2);
    // A past month is paid out in full: the dialog shows its payment.
    Modal.ExpectForm("TfrmPaymentPay", [&](TForm& form) {
        auto& p = dynamic_cast<TfrmPaymentPay&>(form);
        p.month->SelectByUser(1);
        EXPECT_FALSE(p.btnVoucher->Enabled);
        EXPECT_NEAR(p.Payable, 0, 0.001);
        Click(p.btnClose);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
}

TEST_F(PayrollWindowTest, AMonthWithoutPayMakesNoVoucher)
{
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), 0, 0.001);
    SetHandler(f, "2026-03-25");
    ExpectMsgDlg("没有可以分配的工资，不能生成凭证！");
    Click(f->btnBilCount);
    EXPECT_TRUE(Opened.empty());
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '2026-03-01'"), 0);
}

TEST_F(PayrollWindowTest, AllocationByHandChecksBothSides)
{
    PrepareMarch();
    SetSystemData("PayAllotSetup", "0");
    const MonthModel m = ModelMonth({}, {{"00001", 255}});
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnView->Visible);
    TVibGridsM* d = f->GrdDetail;
    ASSERT_EQ(d->RowCount, 4);
    SetHandler(f, "2026-03-25");
    // By hand the debit amounts are typed; the account name takes no typing.
    const auto type = [d](const char* field, int row, const std::string& text) {
        return karst::testing::TypeIntoCell(d, d->Columns->ColumnIndex(field), row, text);
    };
    EXPECT_FALSE(type("BTYPENAME", 1, "x"));
    ASSERT_TRUE(type("AMOUNT", 1, PayAmountText(m.selling)));
    EXPECT_EQ(Trim(d->GetCellByName("AMOUNT", 1)), PayAmountText(m.selling));
    ExpectMsgDlg("借方工资分配科目不能为空，请修改！");
    Click(f->btnBilCount);
    d->SetCellByName("BTYPENAME", 1, "营业费用");
    d->SetCellByName("BID", 1, SellingId);
    ASSERT_TRUE(type("AMOUNT", 2, PayAmountText(m.admin + 0.01)));
    d->SetCellByName("BTYPENAME", 2, "管理费用");
    d->SetCellByName("BID", 2, AdminId);
    ExpectMsgDlg("借贷方金额不等，请修改！");
    Click(f->btnBilCount);
    ASSERT_TRUE(type("AMOUNT", 2, PayAmountText(m.admin - 0.01)));
    ExpectMsgDlg("借贷方金额不等，请修改！");
    Click(f->btnBilCount);
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and period = 3"), 0);
    ASSERT_TRUE(type("AMOUNT", 2, PayAmountText(m.admin)));
    ExpectMsgDlg("过账成功!");
    Click(f->btnBilCount);
    EXPECT_NEAR(Net(SellingId, -1), m.selling, 0.005);
    EXPECT_NEAR(Net(AdminId, -1), m.admin, 0.005);
    EXPECT_NEAR(Net(PayableId, -1), -m.net(), 0.005);
}

// A double click on an employee's cost account picks another account.
TEST_F(PayrollWindowTest, SettingsTakeTheAccountPickedOnADoubleClick)
{
    int asked = 0;
    ReplaceOpener(SelectBaseOpenerName, [&asked](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        ++asked;
        EXPECT_EQ(request->PickKind, 0);
        TCRecord chosen;
        chosen.ID = SellingId;
        chosen.FullName = "营业费用";
        request->Result.push_back(chosen);
        return true;
    });
    TfrmFeeSet* f = OpenFeeSettings();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    const int li = g->FindRow("EID", "00002");
    ASSERT_GT(li, 0);
    const auto doubleClick = [g](const char* field, int row) {
        const TRect cell = g->Grid()->CellRect(g->Columns->ColumnIndex(field), row);
        ASSERT_GT(cell.Right, cell.Left);
        const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        QCursor::setPos(g->Grid()->Widget()->mapToGlobal(at));
        karst::uitest::DoubleClick(g->Grid(), at.x(), at.y());
    };
    // On the name nothing opens; on the account the picker does.
    doubleClick("EName", li);
    EXPECT_EQ(asked, 0);
    doubleClick("BTypeName", li);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g->GetCellByName("BTypeName", li), "营业费用");
    EXPECT_EQ(g->GetCellByName("BID", li), SellingId);
    EXPECT_TRUE(f->Changed);
    ExpectMsgDlg("工资分配数据保存成功！");
    Click(f->btnSave);
    EXPECT_EQ(Scalar("select BId from d_GZ_EmployeeFee where Eid = '00002'").toString(), SellingId);
}

TEST_F(PayrollWindowTest, SettingsRefuseAnAccountOutsideTheCostsAndSaveAllOrNothing)
{
    TfrmFeeSet* f = OpenFeeSettings();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->btnEmployeework->Checked);
    EXPECT_TRUE(f->btnPrint->Enabled);
    ExpectMsgDlg("没有改变设置！");
    Click(f->btnSave);
    TVibGrid* g = f->GrdMain;
    const int zhang = g->FindRow("EID", "00001");
    const int li = g->FindRow("EID", "00002");
    ASSERT_GT(zhang, 0);
    ASSERT_GT(li, 0);
    g->SetCellByName("BID", zhang, "0000600002");
    g->SetCellByName("BTypeName", zhang, "制造费用");
    g->SetCellByName("BID", li, BankId);
    g->SetCellByName("BTypeName", li, "银行存款");
    f->Changed = true;
    ExpectMsgDlg("不是会计科目的成本类或支出类，不能保存！");
    Click(f->btnSave);
    EXPECT_EQ(Scalar("select BId from d_GZ_EmployeeFee where Eid = '00001'").toString(), SellingId);
    g->SetCellByName("BID", li, AdminId);
    ExpectMsgDlg("工资分配数据保存成功！");
    Click(f->btnSave);
    EXPECT_EQ(Scalar("select BId from d_GZ_EmployeeFee where Eid = '00001'").toString(), "0000600002");
    EXPECT_FALSE(f->Changed);
    // By hand: the grid is closed to changes and printing.
    f->btnHandwork->Checked = true;
    EXPECT_EQ(f->Mode, "0");
    EXPECT_FALSE(f->btnPrint->Enabled);
    ExpectMsgDlg("工资分配数据保存成功！");
    Click(f->btnSave);
    std::string mode;
    GetSystemData("PayAllotSetup", mode);
    EXPECT_EQ(mode, "0");
    // Closing with a change asks: Cancel keeps the window, No closes it
    // without saving.
    f->btnEmployeework->Checked = true;
    ExpectMsgDlg("数据已改变，是否保存？", "Cancel");
    Click(f->btnClose);
    ASSERT_EQ(Child<TfrmFeeSet>(), f);
    ExpectMsgDlg("数据已改变，是否保存？", "No");
    Click(f->btnClose);
    Application->ProcessMessages();
    EXPECT_EQ(Child<TfrmFeeSet>(), nullptr);
    GetSystemData("PayAllotSetup", mode);
    EXPECT_EQ(mode, "0");
}

// Closing with a change and answering 是 to the save question: a save that
// is refused keeps the window open with the change, so that the operator
// can put it right instead of losing it.
TEST_F(PayrollWindowTest, ClosingKeepsTheSettingsWhenTheirSaveIsRefused)
{
    TfrmFeeSet* f = OpenFeeSettings();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    const int li = g->FindRow("EID", "00002");
    ASSERT_GT(li, 0);
    g->SetCellByName("BID", li, BankId);
    g->SetCellByName("BTypeName", li, "银行存款");
    f->Changed = true;
    ExpectMsgDlg("数据已改变，是否保存？", "Yes");
    ExpectMsgDlg("不是会计科目的成本类或支出类，不能保存！");
    Click(f->btnClose);
    Modal.Verify();
    Application->ProcessMessages();
    ASSERT_EQ(Child<TfrmFeeSet>(), f) << "the refused settings were closed away";
    EXPECT_TRUE(f->Changed);
    EXPECT_EQ(g->GetCellByName("BID", li), BankId);
    // Put right, 是 saves them and closes.
    g->SetCellByName("BID", li, AdminId);
    g->SetCellByName("BTypeName", li, "管理费用");
    ExpectMsgDlg("数据已改变，是否保存？", "Yes");
    ExpectMsgDlg("工资分配数据保存成功！");
    Click(f->btnClose);
    Application->ProcessMessages();
    EXPECT_EQ(Child<TfrmFeeSet>(), nullptr);
    EXPECT_EQ(Scalar("select BId from d_GZ_EmployeeFee where Eid = '00002'").toString(), AdminId);
}

TEST_F(PayrollWindowTest, PayItemsWindowGuardsTheSystemItems)
{
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPayInfo"));
    TfrmPayInfo* f = Child<TfrmPayInfo>();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 6);
    g->Row = g->FindRow("name", "基本工资");
    ExpectMsgDlg("不能修改【基本工资】项目！");
    Click(f->btnEdit);
    // The income tax: only its account may change.
    g->Row = g->FindRow("name", "个人所得税");
    ExpectMsgDlg("只能修改分配科目");
    Modal.ExpectForm("TfrmAddPayInfo", [](TForm& form) {
        auto& d = dynamic_cast<TfrmAddPayInfo&>(form);
        EXPECT_FALSE(d.szName->Enabled);
        EXPECT_FALSE(d.AddCheck->Enabled);
        EXPECT_TRUE(d.ReduceCheck->Checked);
        EXPECT_TRUE(d.szBname->Enabled);
        Click(d.btnCancel);
    });
    Click(f->btnEdit);
    // A new item: a digit first is refused; a deduction turned addition
    // takes the default account.
    Modal.ExpectForm("TfrmAddPayInfo", [this](TForm& form) {
        auto& d = dynamic_cast<TfrmAddPayInfo&>(form);
        EXPECT_TRUE(d.AddCheck->Checked);
        EXPECT_TRUE(d.Using->Checked);
        EXPECT_EQ(std::string(d.szBname->Typeid), PayableId);
        d.szName->Text = "9号津贴";
        ExpectMsgDlg("工资项目的第一个字符不能是数字！");
        Click(d.btnOk);
        d.szName->Text = "";
        ExpectMsgDlg("请输入工资项目信息！");
        Click(d.btnOk);
        d.ReduceCheck->Checked = true;
        EXPECT_TRUE(d.szBname->Enabled);
        d.szBname->Typeid = PensionId;
        d.AddCheck->Checked = true;
        EXPECT_EQ(std::string(d.szBname->Typeid), PayableId);
        d.szName->Text = "交通补贴";
        Click(d.btnOk);
    });
    Click(f->btnAdd);
    ASSERT_EQ(g->RowCount, 7);
    const int row = g->FindRow("name", "交通补贴");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Trim(g->GetCellByName("bid", row)), PayableId);
    // Moved up above 个人所得税 and 养老保险.
    g->Row = row;
    Click(f->btnUp);
    EXPECT_EQ(Trim(g->GetCellByName("name", row - 1)), "交通补贴");
    EXPECT_EQ(g->Row, row - 1);
    // A used item cannot be deleted.
    g->Row = g->FindRow("name", "岗位津贴");
    ExpectMsgDlg("确实要删除该条记录吗");
    ExpectMsgDlg("工资项目已经使用,不能删除！");
    Click(f->btnDelete);
    EXPECT_GT(g->FindRow("name", "岗位津贴"), 0);
    // Nor does it turn into a deduction: the months paid with it keep it
    // as an addition. A new item may still change its kind.
    for (const char* name : {"岗位津贴", "交通补贴"}) {
        SCOPED_TRACE(name);
        g->Row = g->FindRow("name", name);
        const bool used = std::string(name) == "岗位津贴";
        Modal.ExpectForm("TfrmAddPayInfo", [this, used](TForm& form) {
            auto& d = dynamic_cast<TfrmAddPayInfo&>(form);
            d.ReduceCheck->Checked = true;
            d.szBname->Text = "其他应付款";
            d.szBname->Typeid = PensionId;
            if (used)
                ExpectMsgDlg("工资项目已经使用,不能修改增减类型！");
            Click(d.btnOk);
            if (used)
                Click(d.btnCancel);
        });
        Click(f->btnEdit);
        Modal.Verify();
        EXPECT_EQ(Trim(g->GetCellByName("kind", g->FindRow("name", name))), used ? "增项" : "减项");
    }
}

TEST_F(PayrollWindowTest, EmployeePayReportSumsTheStoredPayAndShowsTheMonths)
{
    // A first period after the last one is refused inside the dialog.
    TfrmEmployeePay* f = OpenEmployeePay([this](TfrmEmployeePayCond& d) {
        d.BoxBegin->ItemIndex = 2;
        d.BoxEnd->ItemIndex = 0;
        ExpectMsgDlg("开始会计期间大于结束会计期间，请修改！");
        Click(d.btnOk);
        d.BoxBegin->ItemIndex = 0;
        d.BoxEnd->ItemIndex = 1;
        Click(d.btnOk);
    });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->BeginDate, "2026-01-01");
    EXPECT_EQ(f->EndDate, "2026-02-28");
    const MonthModel m = ModelMonth();
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 8);
    for (const auto& s : ModelStaff) {
        const int row = g->FindRow("eid", s.eid);
        ASSERT_GT(row, 0) << s.eid;
        const double pension = ModelR2(s.basic * 0.08);
        EXPECT_NEAR(Num(g, "YFtotal", row), 2 * m.grossOf.at(s.eid), 0.005) << s.eid;
        EXPECT_NEAR(Num(g, "SFtotal", row), 2 * (m.grossOf.at(s.eid) - pension - m.taxOf.at(s.eid)), 0.005) << s.eid;
    }
    EXPECT_NEAR(Num(g, "SFtotal", g->RowCount - 1), 2 * m.net(), 0.01);
    EXPECT_NEAR(Num(g, "SFtotal", g->RowCount - 1),
                Real("select sum(case when b.PayItemId in ('0001', '0002', '0003') then b.Amount else -b.Amount end) "
                     "from d_GZ_BaseSalary b where b.Eid not like '-%'"),
                0.01);

    // 个人明细 of 赵刚: one row per month.
    g->Row = g->FindRow("eid", "00006");
    Click(f->btnDetail);
    auto* detail = Child<TfrmEmployeeDetail>();
    ASSERT_NE(detail, nullptr);
    TVibGrid* dg = detail->GrdMain;
    ASSERT_EQ(dg->RowCount, 4);
    EXPECT_EQ(dg->GetCellByName("month", 1), "01");
    EXPECT_EQ(dg->GetCellByName("month", 2), "02");
    EXPECT_NEAR(Num(dg, "YFtotal", 1), m.grossOf.at("00006"), 0.005);
    EXPECT_NEAR(Num(dg, "0000", 2), m.taxOf.at("00006"), 0.005);

    // Per department; 个人明细 and 查询条件 are then closed.
    Click(f->btnSee);
    EXPECT_EQ(f->View, 'D');
    EXPECT_FALSE(f->btnDetail->Enabled);
    EXPECT_FALSE(f->btnCondition->Enabled);
    const int sales = g->FindRow("eid", "00004");
    ASSERT_GT(sales, 0);
    EXPECT_NEAR(Num(g, "YFtotal", sales), 2 * m.selling, 0.005);
}

// A company whose months run from the 26th to the 25th keeps each month's
// pay on its period's first day (December 26 for the first): the personal
// detail names the months by their periods, 01 and 02, not by the calendar
// months of those days.
TEST_F(PayrollWindowTest, EmployeePayDetailNamesTheMonthsOfPeriodsFromThe26th)
{
    for (int m = 1; m <= 12; ++m) {
        char start[16], end[16];
        std::snprintf(start, sizeof start, "%04d-%02d-26", m == 1 ? 2025 : 2026, m == 1 ? 12 : m - 1);
        std::snprintf(end, sizeof end, "2026-%02d-25", m);
        Exec("update d_GZ_BaseSalary set Date = '" + std::string(start) +
             "' where Date = (select StartDate from d_MonthProc where period = " + std::to_string(m) + ")");
        Exec("update d_MonthProc set StartDate = '" + std::string(start) + "', EndDate = '" + end +
             "' where period = " + std::to_string(m));
    }
    ASSERT_EQ(Scalar("select count(*) from d_GZ_BaseSalary where Date = '2025-12-26'").toInt(),
              Scalar("select count(*) from d_GZ_BaseSalary where Date = '2026-01-26'").toInt());
    TfrmEmployeePay* f = OpenEmployeePay([](TfrmEmployeePayCond& d) {
        d.BoxBegin->ItemIndex = 0;
        d.BoxEnd->ItemIndex = 1;
        Click(d.btnOk);
    });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->BeginDate, "2025-12-26");
    EXPECT_EQ(f->EndDate, "2026-02-25");
    const MonthModel m = ModelMonth();
    f->GrdMain->Row = f->GrdMain->FindRow("eid", "00006");
    Click(f->btnDetail);
    auto* detail = Child<TfrmEmployeeDetail>();
    ASSERT_NE(detail, nullptr);
    TVibGrid* dg = detail->GrdMain;
    ASSERT_EQ(dg->RowCount, 4);
    for (int row : {1, 2}) {
        EXPECT_EQ(dg->GetCellByName("month", row), row == 1 ? "01" : "02");
        EXPECT_NEAR(Num(dg, "YFtotal", row), m.grossOf.at("00006"), 0.005);
    }
}

// The department condition is picked from the departments: the report
// then holds that department's staff alone, with their stored pay.
TEST_F(PayrollWindowTest, EmployeePayReportByDepartmentPicksADepartment)
{
    // The picker answers as the operator would from the list it shows:
    // 销售部 among the departments, the one supplier among the suppliers.
    std::vector<int> asked;
    ReplaceOpener(SelectBaseOpenerName, [&asked](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        asked.push_back(request->PickKind);
        TCRecord chosen;
        chosen.ID = request->PickKind == 7 ? "00004" : "00001";
        chosen.FullName = request->PickKind == 7 ? "销售部" : "供应商";
        request->Result.push_back(chosen);
        return true;
    });
    TfrmEmployeePay* f = OpenEmployeePay([](TfrmEmployeePayCond& d) {
        Click(d.edtDepartment->Button());
        EXPECT_EQ(std::string(d.edtDepartment->Text), "销售部");
        d.BoxBegin->ItemIndex = 0;
        d.BoxEnd->ItemIndex = 1;
        Click(d.btnOk);
    });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(asked, std::vector<int>{7});
    EXPECT_EQ(std::string(f->edtCondition->Text), "部门:销售部  会计期间:01  到:02  ");
    const MonthModel m = ModelMonth();
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 2 + 2);
    for (const char* eid : {"00001", "00005"}) {
        const int row = g->FindRow("eid", eid);
        ASSERT_GT(row, 0) << eid;
        EXPECT_NEAR(Num(g, "YFtotal", row), 2 * m.grossOf.at(eid), 0.005) << eid;
    }
    EXPECT_NEAR(Num(g, "YFtotal", g->RowCount - 1), 2 * m.selling, 0.01);
}

TEST_F(PayrollWindowTest, CancelledConditionsOpenNoReport)
{
    Modal.ExpectForm("TfrmEmployeePayCond", [](TForm& form) { Click(dynamic_cast<TfrmEmployeePayCond&>(form).btnCancal); });
    EXPECT_FALSE(TOpenerTable::Instance().Open("OpenEmployeePay"));
    EXPECT_EQ(Child<TfrmEmployeePay>(), nullptr);
}

} // namespace

namespace {

// March takes February over, 岗位津贴 is paused and March allocated without
// it (the allowances, 5,400 in all, were not paid); 岗位津贴 is then taken
// into use again. March, allocated, stays as its voucher booked it: the
// pay list, the slips and the pay data show no allowance and the net pay
// the voucher credits to the wages payable.
TEST_F(PayrollWindowTest, AnItemPausedWhenTheMonthIsAllocatedStaysOutOfItWhenResumed)
{
    const TProcNames names = {"@cMode", "@eid", "@payid", "@amount", "@Period"};
    const TProcNames info = {"@cMode", "@name", "@kind", "@deleted", "@tax", "@bid", "@id"};
    const auto allowance = [&](int paused) {
        return DmExecuteProc("d_GZ_PayInfo;1", info,
                             {Variant("E"), Variant("岗位津贴"), Variant("I"), Variant(paused), Variant(1), Variant(""),
                              Variant("0003")});
    };
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names, {Variant("C"), Variant(""), Variant(""), Variant(0), Variant("3")}),
              0);
    ASSERT_EQ(allowance(1), 0);
    TfrmPayData* data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    data->Close();
    // Without the allowances: basic pay less the pension, each tax on it.
    double gross = 0, net = 0;
    std::map<std::string, double> netOf;
    for (const StaffPay& e : ModelStaff) {
        const double pension = ModelR2(e.basic * 0.08);
        netOf[e.eid] = ModelR2(e.basic - pension - ModelTax(e.basic - pension));
        gross += e.basic;
        net += netOf[e.eid];
    }
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), net, 0.005);
    MakeAllocation(f);
    f->Close();
    EXPECT_NEAR(Net(PayableId, -1), -net, 0.005);
    ASSERT_EQ(allowance(0), 0);

    for (char kind : {'O', 'P'}) {
        SCOPED_TRACE(kind);
        ChoosePeriodEntry(3);
        TOpenerArgs args;
        args.Kind = kind;
        ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPayPutOut", args));
        auto* list = Child<TfrmPayPutOut>();
        ASSERT_NE(list, nullptr);
        TVibGrid* g = list->GrdMain;
        for (const StaffPay& e : ModelStaff) {
            SCOPED_TRACE(e.eid);
            const int row = g->FindRow("eid", e.eid);
            ASSERT_GT(row, 0);
            EXPECT_NEAR(Num(g, "0003", row), 0, 0.005);
            EXPECT_NEAR(Num(g, "YFtotal", row), e.basic, 0.005);
            EXPECT_NEAR(Num(g, "SFtotal", row), netOf[e.eid], 0.005);
        }
        EXPECT_NEAR(Num(g, "YFtotal", g->RowCount - 1), gross, 0.005);
        EXPECT_NEAR(Num(g, "SFtotal", g->RowCount - 1), net, 0.005);
        list->Close();
    }
    data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    EXPECT_NEAR(Num(data->GrdMain, "SFtotal", data->GrdMain->RowCount - 1), net, 0.005);
    data->Close();
}

} // namespace

namespace {

// A deduction added with 减项 and no account picked stayed on the wages
// payable: 刘洋's loan of 6000 taken back from his March pay (net −1184)
// left the voucher crediting 应付工资 the gross less the pension and the
// tax, and 支付工资 offered 6000 more than the month's net pay. The
// deduction is refused there and saved on the account picked; the month
// then pays out exactly its net pay.
TEST_F(PayrollWindowTest, ADeductionIsBookedToAnAccountOfItsOwnAndPaysOutTheNetPay)
{
    const TProcNames names = {"@cMode", "@eid", "@payid", "@amount", "@Period"};
    const char* receivable = "0000100006";   // 其他应收款
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names, {Variant("C"), Variant(""), Variant(""), Variant(0), Variant("3")}),
              0);
    const double items = Real("select count(*) from d_GZ_PayItem");
    const auto addLoan = [this](const char* account) {
        Modal.ExpectForm("TfrmAddPayInfo", [account](TForm& form) {
            auto& d = dynamic_cast<TfrmAddPayInfo&>(form);
            d.szName->Text = "借款扣回";
            d.ReduceCheck->Checked = true;
            Click(d.ReduceCheck);
            if (account) {
                d.szBname->Text = "其他应收款";
                d.szBname->Typeid = account;
            }
            Click(d.btnOk);
            if (!account)
                Click(d.btnCancel);
        });
        if (!account)
            ExpectMsgDlg("减项的分配科目不能是应付工资，请选择其他科目！");
        AddPayInfo('A', "");
        Modal.Verify();
    };
    addLoan(nullptr);
    EXPECT_EQ(Real("select count(*) from d_GZ_PayItem"), items);
    addLoan(receivable);
    const std::string loan = Trim(Scalar("select ID from d_GZ_PayItem where name = '借款扣回'").toString());
    ASSERT_FALSE(loan.empty());
    EXPECT_EQ(Trim(Scalar("select bid from d_GZ_PayItem where ID = '" + loan + "'").toString()), receivable);
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", names,
                            {Variant("W"), Variant("00004"), Variant(loan), Variant(6000.0), Variant("3")}),
              1);

    // By hand: 刘洋 5200 gross, 384 pension, no tax (taxable −1184),
    // net 5200 − 384 − 6000 = −1184; the others as the model has them.
    MonthModel m = ModelMonth();
    TfrmPayData* data = OpenPayData(3);
    ASSERT_NE(data, nullptr);
    TVibGrid* g = data->GrdMain;
    const int liu = g->FindRow("eid", "00004");
    ASSERT_GT(liu, 0);
    EXPECT_EQ(Trim(g->GetCellByName("0000", liu)), "");
    EXPECT_NEAR(Num(g, "YKtotal", liu), 6384, 0.005);
    EXPECT_NEAR(Num(g, "SFtotal", liu), -1184, 0.005);
    const double net = ModelR2(m.net() - 6000);
    EXPECT_NEAR(Num(g, "SFtotal", g->RowCount - 1), net, 0.005);
    data->Close();

    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("BID", 1)), PayableId);
    EXPECT_NEAR(Num(f->GrdMain, "Amount", 1), net, 0.005);
    MakeAllocation(f);
    f->Close();
    EXPECT_NEAR(Net(PayableId, -1), -net, 0.005);
    EXPECT_NEAR(Net(receivable, -1), -6000, 0.005);
    EXPECT_NEAR(Net(SellingId, -1) + Net(AdminId, -1), m.gross, 0.005);

    // The wages payable owes the month's net pay, and no more is paid out.
    PayOut(net, PayAmountText(net), "2026-03-31", 0);
    EXPECT_NEAR(Net(PayableId, -1) + Net(PayableId, -2), 0, 0.005);
    EXPECT_NEAR(Net(BankId, -2), -net, 0.005);
}

} // namespace

namespace {

// 应付工资 picked as the account the wages are paid from: the voucher
// debited and credited the wages payable alike, so the ledger still owed
// March's pay while 支付工资 counted it paid ("该月工资已经全部发放"). The
// account is refused before anything is written; paid from the bank, the
// wages payable is cleared.
TEST_F(PayrollWindowTest, WagesAreNotPaidFromTheWagesAccountItself)
{
    PrepareMarch();
    TfrmPaySet* f = OpenPaySet();
    ASSERT_NE(f, nullptr);
    MakeAllocation(f);
    f->Close();
    const double net = ModelMonth({}, {{"00001", 255}}).net();
    Modal.ExpectForm("TfrmPaymentPay", [&](TForm& form) {
        auto& p = dynamic_cast<TfrmPaymentPay&>(form);
        EXPECT_NEAR(p.Payable, net, 0.005);
        p.LbDate->Date = StrToDate("2026-03-31");
        p.EdtAccount->Text = "应付工资";
        p.EdtAccount->Typeid = PayableId;
        p.EdtEname->Text = "王芳";
        p.EdtEname->Typeid = "00003";
        ExpectMsgDlg("账户名称不能是工资科目，请选择支付工资的账户！");
        Click(p.btnVoucher);
        EXPECT_NEAR(p.Payable, net, 0.005);
        Click(p.btnClose);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenPaymentPay"));
    Modal.Verify();
    EXPECT_EQ(Real("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId = -2 and period = 3"), 0);
    EXPECT_EQ(Real("select count(*) from d_GZ_BaseSalary where Eid = '-4' and Date = '2026-03-01'"), 0);
    PayOut(net, PayAmountText(net), "2026-03-31", 0);
    EXPECT_NEAR(Net(PayableId, -1) + Net(PayableId, -2), 0, 0.005);
    EXPECT_NEAR(Net(BankId, -2), -net, 0.005);
}

} // namespace
