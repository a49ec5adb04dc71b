// The cash-flow windows on the demo books: the item dialog's checks and the
// refusals it shows, the allocation dialog's close rule (agreeing sums save
// without a question; differing ones ask Yes/No/Cancel), text that is no
// number, and the months of the opening data.
#include "uBilCount.h"
#include "uCashData.h"
#include "uCashFlow.h"
#include "uFormulaGuide.h"
#include "uReport.h"
#include "uSysComn.h"

#include "KarstAligrid.h"
#include "KarstOther.h"

#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "ComCtrls.h"
#include "StdCtrls.h"
#include "Menus.h"
#include "uPrintData.h"
#include "LedgerFixture.h"
#include "LedgerOpeners.h"
#include "testing/ClientUiFixture.h"
#include "testing/GridTyping.h"
#include "uOpeners.h"

#include "platform/core/StrUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace ledgertest {
namespace {

using namespace karst::ledger;
using karst::uitest::ProcessEvents;

TEST(CashFlowRules, ItemCodeChecks)
{
    struct Case {
        const char* name;
        const char* code;
        std::string message;
    } cases[] = {
        {"", "01", "项目名称不能为空！"},
        {"收入", " ", "项目编码不能为空！"},
        {"收入", "1", "项目编码最少两位！"},
        {"收入", "123", "项目编码位数必须是偶数！"},
        {"收入", "1A", "项目编码必须是数字！"},
        {"收入", "AB", "项目编码必须是数字！"},
        {"收入", " 21 ", ""},
        {"收入", "2101", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCashItemInput(c.name, c.code), c.message) << c.code;
    EXPECT_EQ(CashFluxMessage('A', -4), "项目编码不能相同！");
    EXPECT_EQ(CashFluxMessage('R', -5), "该项目已被删除！");
    EXPECT_EQ(CashFluxMessage('D', -6), "该项目已被删除！");
    EXPECT_EQ(CashFluxMessage('D', -7), "该项目已经使用，不能删除！");
    EXPECT_EQ(CashFluxMessage('D', -101), "数据库操作失败！");
    EXPECT_EQ(CashFluxMessage('A', 0), "");
}

TEST(CashFlowRules, AllocationCloseRuleAmountsAndMonths)
{
    EXPECT_TRUE(CashAllotAgrees(100, 30, 70));
    EXPECT_TRUE(CashAllotAgrees(0.1 + 0.2, 0, 0.3));
    EXPECT_FALSE(CashAllotAgrees(100, 20, 70));
    EXPECT_FALSE(CashAllotAgrees(0, 0, -0.01));
    EXPECT_EQ(CashAllotQuestion(70, 100, 20),
              "凭证中现金银行类科目借方、贷方差额为70\r而现金流量分配中流入、流出差额为80\r两者不相等，是否继续退出？");
    struct Amount {
        const char* text;
        bool ok;
        double value;
    } amounts[] = {{"", true, 0}, {" 12.5 ", true, 12.5}, {"-3", true, -3}, {"abc", false, 0}, {"1.2.3", false, 0},
                   {"12a", false, 0}, {"-", false, 0}};
    for (const Amount& a : amounts) {
        double v = -99;
        EXPECT_EQ(ParseCashAmount(a.text, v), a.ok) << a.text;
        if (a.ok) {
            EXPECT_DOUBLE_EQ(v, a.value) << a.text;
        }
    }
    EXPECT_TRUE(CashInitMonths("1").empty());
    EXPECT_TRUE(CashInitMonths("").empty());
    EXPECT_TRUE(CashInitMonths("-2").empty());
    EXPECT_EQ(CashInitMonths("4"), (std::vector<std::string>{"1月份", "2月份", "3月份"}));
}

// The demo books are in March; the session's period is put back afterwards.
struct PeriodInMarch {
    int saved = CurrentPeriod;
    PeriodInMarch() { CurrentPeriod = 3; }
    ~PeriodInMarch() { CurrentPeriod = saved; }
};

class CashFlowWindows : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterLedgerOpeners();
    }
    long long Count(const std::string& sql) { return Scalar(sql).isEmptyOrNull() ? 0 : Scalar(sql).toInt64(); }
    double Real(const std::string& sql) { return Scalar(sql).isEmptyOrNull() ? 0 : Scalar(sql).toDouble(); }
    // Types into the cell of a column of a list grid; false when refused.
    static bool Type(TVibGrid* g, const std::string& field, int row, const std::string& text)
    {
        return karst::testing::TypeIntoCell(g->Grid(), g->Columns->ColumnIndex(field), row, text);
    }
    int RowOf(TVibGrid* g, const std::string& code)
    {
        for (int r = 1; r < g->RowCount; ++r)
            if (g->GetCellByName("MPerSonCode", r) == code)
                return r;
        return 0;
    }
    // The first voucher moving cash (its money lines do not cancel, as the
    // demo's bank-to-till transfer's do).
    long long FirstCashVoucher()
    {
        return Count("select min(b.BilId) from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId where"
                     " b.draft = 2 and a.BId = '0000100003' and abs((select sum(x.debit - x.lend) from d_cw_Account x"
                     " where x.BilId = b.BilId and x.BId in ('0000100003', '0000100004'))) >= 0.005");
    }
    // 现金流量数据准备 on months 1 to 3, finished vouchers included.
    TfrmCashData* OpenFirstQuarterWithFinished()
    {
        Modal.ExpectForm("TfrmCashQuery", [](TForm& form) {
            auto& q = static_cast<TfrmCashQuery&>(form);
            q.cbFrom->ItemIndex = 0;
            q.FromChanged();
            q.cbTo->ItemIndex = 2;
            q.cbDone->Checked = true;
            karst::uitest::Click(q.btnOk);
        });
        TfrmCashData* f = OpenCashData();
        Modal.Verify();
        return f;
    }
    // The first row of a voucher in the data window; the row count when the
    // window does not list it.
    static int RowOfVoucher(TfrmCashData* f, long long bil)
    {
        int row = 1;
        while (row < f->Grid->RowCount && f->RowBilId(row) != std::to_string(bil))
            ++row;
        return row;
    }
};

// December's statements finished in January: the working date lies in the
// next year, the books are still in theirs. The statement's caption (the
// name an archived statement is proposed) and the cash-flow data's
// condition line name the year of the books, as the query dialog does;
// they named the working date's year, so December read as next year's.
TEST_F(CashFlowWindows, CaptionsNameTheYearOfTheBooks)
{
    const int books = LoginYear() - 1;
    Exec("update d_SystemData set SValue = '" + std::to_string(books) + "' where SName = 'CurrentYear'");
    const std::string year = std::to_string(books);
    EXPECT_EQ(TfrmReport::PeriodCaption(12), year + "年12月报表");
    EXPECT_EQ(TfrmReport::PeriodCaption(0), year + "年报表");
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->edtCondition->Text).rfind("会计年度：" + year + "年", 0), 0u) << std::string(f->edtCondition->Text);
}

TEST_F(CashFlowWindows, ItemDialogRefusesBadInputAndDuplicates)
{
    const long long before = Count("select count(*) from d_CN_MoneyType");
    TfrmInsertFlux f(Application, 'A', "");
    f.edtName->Text = "新增项目";
    for (const char* code : {"123", "AB", "1"}) {
        f.edtCode->Text = code;
        ExpectMsgDlg("项目编码");
        EXPECT_FALSE(f.Confirm());
        Modal.Verify();
    }
    EXPECT_EQ(Count("select count(*) from d_CN_MoneyType"), before);
    f.edtCode->Text = "2201";
    f.rbOut->Checked = true;
    EXPECT_TRUE(f.Confirm());
    EXPECT_EQ(Scalar("select Direction from d_CN_MoneyType where PerSonCode = '2201'").toString(), "-");
    // The next item starts empty with 流入.
    EXPECT_EQ(std::string(f.edtCode->Text), "");
    EXPECT_TRUE(f.rbIn->Checked);
    f.edtName->Text = "重复";
    f.edtCode->Text = "2201";
    ExpectMsgDlg("项目编码不能相同！");
    EXPECT_FALSE(f.Confirm());
    Modal.Verify();
    EXPECT_EQ(std::string(f.edtCode->Text), "2201"); // the input stays
    EXPECT_EQ(Count("select count(*) from d_CN_MoneyType"), before + 1);
}

TEST_F(CashFlowWindows, ItemListChangesTheItemDoubleClicked)
{
    TfrmCashFlux* f = OpenCashFlux();
    ASSERT_NE(f, nullptr);
    ProcessEvents();
    ASSERT_GT(f->Grid->RowCount, 3);
    const int row = 2;
    const std::string id = f->Grid->GetCellByName("ID", row);
    const std::string code = f->Grid->GetCellByName("PersonCode", row);
    ASSERT_FALSE(id.empty());
    // Names are wide enough to read.
    EXPECT_GE(f->Grid->Grid()->GetColWidths(f->Grid->Columns->ColumnIndex("Name")), 300);
    Modal.ExpectForm("TfrmInsertFlux", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmInsertFlux&>(form);
        EXPECT_EQ(d.Mode, 'R');
        EXPECT_EQ(std::string(d.edtCode->Text), code);
        d.edtName->Text = "";
        karst::uitest::TypeText(d.edtName, "收到的税费返还(改)");
        karst::uitest::Click(d.btnOk);
    });
    TStringKarstGrid* g = f->Grid->Grid();
    const TRect cell = g->CellRect(f->Grid->Columns->ColumnIndex("Name"), row);
    karst::uitest::DoubleClick(g, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Modal.Verify();
    EXPECT_EQ(Scalar("select Name from d_cn_MoneyType where ID = " + id).toString(), "收到的税费返还(改)");
    // The list shows the new name.
    EXPECT_EQ(f->Grid->GetCellByName("Name", row), "收到的税费返还(改)");
}

TEST_F(CashFlowWindows, AllocationClosesByItsRule)
{
    const long long bil = FirstCashVoucher();
    ASSERT_GT(bil, 0);
    Exec("delete from D_cn_MoneyData where BilId = " + std::to_string(bil));
    const auto allocated = [&] {
        return Real("select coalesce(sum(InAmount - OutAmount), 0) from D_cn_MoneyData where BilId = " + std::to_string(bil));
    };
    TfrmCashAllot f(Application, static_cast<int>(bil), "2026-03-05", 70);
    f.LoadData();
    ASSERT_EQ(f.Grid->RowCount, 21); // the caption row and the 20 items
    const int in = RowOf(f.Grid, "01"), out = RowOf(f.Grid, "04");
    ASSERT_GT(in, 0);
    ASSERT_GT(out, 0);
    // An amount text that is no number opens nothing.
    std::string date = "2026-03-05", amount = "7O";
    TOpenerArgs args;
    args.BilId = static_cast<int>(bil);
    args.Text1 = &date;
    args.Text2 = &amount;
    EXPECT_FALSE(TOpenerTable::Instance().Open("ShowCashAllot", args));
    Modal.Verify();
    // The amounts are typed; the item's code and name take no typing, and
    // the amount columns take no letters.
    f.Show();
    ProcessEvents();
    for (const char* field : {"MPerSonCode", "MName"}) {
        const std::string before = f.Grid->GetCellByName(field, in);
        EXPECT_FALSE(Type(f.Grid, field, in, "9")) << field;
        EXPECT_EQ(f.Grid->GetCellByName(field, in), before) << field;
    }
    // Differing sums: Cancel keeps it open, No closes without saving.
    ASSERT_TRUE(Type(f.Grid, "InAmount", in, "1O00"));
    ASSERT_TRUE(Type(f.Grid, "OutAmount", out, "20"));
    EXPECT_EQ(f.Grid->GetCellByName("InAmount", in), "100");
    EXPECT_EQ(f.Grid->GetCellByName("OutAmount", out), "20");
    ExpectMsgDlg("两者不相等", "Cancel");
    EXPECT_FALSE(f.TryClose());
    Modal.Verify();
    ExpectMsgDlg("两者不相等", "No");
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_EQ(allocated(), 0.0);
    ExpectMsgDlg("两者不相等", "Yes");
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_NEAR(allocated(), 80, 0.001);
    // 100 in and 30 out against 70: saved without a question.
    ASSERT_TRUE(Type(f.Grid, "OutAmount", out, "30"));
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_NEAR(allocated(), 70, 0.001);
    EXPECT_NEAR(Real("select OutAmount from D_cn_MoneyData where TypeID = 4 and BilId = " + std::to_string(bil)), 30, 0.001);
    // A deleted item is told and skipped; the other rows are saved.
    Exec("update d_CN_MoneyType set deleted = 1 where ID = 4");
    f.Grid->SetCellByName("InAmount", in, "99");
    f.Grid->SetCellByName("OutAmount", out, "29");
    ExpectMsgDlg("项目编码为：【04】已被删除！");
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_NEAR(Real("select InAmount from D_cn_MoneyData where TypeID = 1 and BilId = " + std::to_string(bil)), 99, 0.001);
    EXPECT_NEAR(Real("select OutAmount from D_cn_MoneyData where TypeID = 4 and BilId = " + std::to_string(bil)), 30, 0.001);
}

// Another operator locked the voucher while the allocation was open (the
// voucher window asks before it opens the dialog, not after): closing says
// so once and stores nothing; released, the same allocation is stored.
TEST_F(CashFlowWindows, AllocationOfAVoucherLockedMeanwhileIsRefused)
{
    const long long bil = FirstCashVoucher();
    ASSERT_GT(bil, 0);
    // 张伟 given the allocation's window (the administrator is held to no
    // one's lock).
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select g.GroupId, m.ModuleNo, '" + std::string(51, '1') +
         "' from d_UserGroup g, d_MenuList m where g.Eid = '00001' and m.OnClick = '现金流量数据准备'");
    LoginAs("00001");
    ASSERT_EQ(Trim(OperatorID), "00001");
    const std::string id = std::to_string(bil);
    Exec("delete from D_cn_MoneyData where BilId = " + id);
    TfrmCashAllot f(Application, static_cast<int>(bil), "2026-03-05", 70);
    f.LoadData();
    const int in = RowOf(f.Grid, "01");
    ASSERT_GT(in, 0);
    f.Grid->SetCellByName("InAmount", in, "70");
    Exec("update d_CW_Bilndx set FlowLock = 1, MoneyflowId = '00002' where BilId = " + id);
    ExpectMsgDlg("该凭证正在被其他操作员进行现金流量分配，不能同时分配!");
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + id), 0);
    Exec("update d_CW_Bilndx set FlowLock = 0, MoneyflowId = ' ' where BilId = " + id);
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_NEAR(Real("select InAmount from D_cn_MoneyData where TypeID = 1 and BilId = " + id), 70, 0.001);
}

// The voucher was deleted (or stored again under a new id by its change)
// while its allocation was open: closing says so once, not once per item
// with "数据库操作失败！", and stores nothing for a voucher that is gone.
TEST_F(CashFlowWindows, AllocationOfAVoucherGoneMeanwhileIsToldOnce)
{
    VHead h;
    h.date = Day("03-20");
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100003", 70, 0, "收现"}, {"0000300001", 0, 70, "收现"}}), 0);
    const long long bil = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_GT(bil, 0);
    const std::string id = std::to_string(bil);
    TfrmCashAllot f(Application, static_cast<int>(bil), "2026-03-05", 70);
    f.LoadData();
    const int in = RowOf(f.Grid, "01");
    ASSERT_GT(in, 0);
    ASSERT_GT(f.Grid->RowCount, 3);
    f.Grid->SetCellByName("InAmount", in, "70");
    ASSERT_EQ(DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(bil), Variant("")}), 0);
    ExpectMsgDlg("该凭证已被修改或删除");
    EXPECT_TRUE(f.TryClose());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + id), 0);
}

TEST_F(CashFlowWindows, OpeningDataMonthsFollowTheStart)
{
    ExpectMsgDlg("开账期间是1月，不用做现金流量初始数据！");
    EXPECT_EQ(OpenCashInit(), nullptr);
    Modal.Verify();
    Exec("update d_SystemData set SValue = '4' where SName = 'OpenPeriod'");
    TfrmCashInit* f = OpenCashInit();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cbMonth->Items->Count(), 3);
    EXPECT_EQ(f->cbMonth->Items->Strings(2), "3月份");
    EXPECT_EQ(f->cbMonth->ItemIndex, 2);
    EXPECT_TRUE(f->Grid->Columns->GetVisible("InAmount3"));
    EXPECT_FALSE(f->Grid->Columns->GetVisible("InAmount2"));
    f->cbMonth->ItemIndex = 1;
    f->ShowMonth(2);
    EXPECT_TRUE(f->Grid->Columns->GetVisible("InAmount2"));
    EXPECT_FALSE(f->Grid->Columns->GetVisible("InAmount3"));
    ASSERT_GT(f->Grid->RowCount, 1);
    // Only the shown month's pair takes typing; the hidden months and the
    // item's own columns do not.
    ProcessEvents();
    for (int m = 1; m <= 12; ++m)
        for (const char* pair : {"InAmount", "OutAmount"}) {
            const std::string field = pair + std::to_string(m);
            EXPECT_EQ(f->Grid->Grid()->GetEditCol(f->Grid->Columns->ColumnIndex(field)), m == 2) << field;
        }
    for (const char* field : {"PersonCode", "Name", "szDirection"})
        EXPECT_FALSE(Type(f->Grid, field, 1, "7")) << field;
    ASSERT_TRUE(Type(f->Grid, "InAmount2", 1, "321.5"));
    ASSERT_TRUE(Type(f->Grid, "OutAmount2", 2, "12"));
    // Month 3 again: its pair takes typing and month 2 keeps what was typed.
    f->cbMonth->ItemIndex = 2;
    f->ShowMonth(3);
    EXPECT_FALSE(f->Grid->Grid()->GetEditCol(f->Grid->Columns->ColumnIndex("InAmount2")));
    ASSERT_TRUE(Type(f->Grid, "OutAmount3", 1, "4.25"));
    EXPECT_EQ(f->Grid->GetCellByName("InAmount2", 1), "321.5");
    const std::string id = f->Grid->GetCellByName("ID", 1), id2 = f->Grid->GetCellByName("ID", 2);
    f->Close();
    ProcessEvents();
    EXPECT_NEAR(Real("select InAmount from d_CN_MoneyInit where period = 2 and TypeID = " + id), 321.5, 0.001);
    EXPECT_NEAR(Real("select OutAmount from d_CN_MoneyInit where period = 3 and TypeID = " + id), 4.25, 0.001);
    EXPECT_NEAR(Real("select OutAmount from d_CN_MoneyInit where period = 2 and TypeID = " + id2), 12, 0.001);
    EXPECT_EQ(Count("select count(*) from d_CN_MoneyInit where TypeID = " + id), 12);
}

TEST(CashFlowRules, LockButtons)
{
    struct Case {
        const char* lock;
        const char* holder;
        bool showsLocked, lockEnabled, allotEnabled;
    } cases[] = {
        {"False", "", false, true, true},
        {"False", "00002", false, true, true},
        {"True", "00002", true, false, false},
        {"True", "00000", true, true, false},
        {"True", " 00000 ", true, true, false},
    };
    for (const Case& c : cases) {
        const TCashLockButtons b = CashLockButtons(c.lock, c.holder, "00000");
        EXPECT_EQ(b.showsLocked, c.showsLocked) << c.lock << c.holder;
        EXPECT_EQ(b.lockEnabled, c.lockEnabled) << c.lock << c.holder;
        EXPECT_EQ(b.allotEnabled, c.allotEnabled) << c.lock << c.holder;
    }
}

TEST_F(CashFlowWindows, DataWindowListsVouchersAndLocksRaceFree)
{
    // Cancelling the condition box opens nothing.
    Modal.AnswerForm("TfrmCashQuery", mrCancel);
    EXPECT_EQ(OpenCashData(), nullptr);
    Modal.Verify();
    Modal.ExpectForm("TfrmCashQuery", [](TForm& form) {
        auto& q = static_cast<TfrmCashQuery&>(form);
        // A start after the end moves the end along, and the other way round.
        q.cbFrom->ItemIndex = 2;
        q.FromChanged();
        EXPECT_EQ(q.cbTo->ItemIndex, 2);
        q.cbTo->ItemIndex = 0;
        q.ToChanged();
        EXPECT_EQ(q.cbFrom->ItemIndex, 0);
        q.cbTo->ItemIndex = 2;
        q.cbDone->Checked = true;
        karst::uitest::Click(q.btnOk);
    });
    TfrmCashData* f = OpenCashData();
    Modal.Verify();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PeriodBegin, 1);
    EXPECT_EQ(f->PeriodEnd, 3);
    EXPECT_TRUE(f->IncludeDone);
    EXPECT_EQ(std::string(f->edtCondition->Text).find("会计期间：1月 至 3月") != std::string::npos, true)
        << std::string(f->edtCondition->Text);
    ASSERT_GT(f->Grid->RowCount, 2);
    // The legend names the colour of finished vouchers' rows.
    EXPECT_TRUE(f->BottomPanle->Visible);
    EXPECT_EQ(f->pnlDone->Color, clInactiveCaption);
    EXPECT_EQ(f->pnlUndone->Color, clWindow);
    // The voucher number as every voucher list writes it: type, "-", four digits.
    {
        const auto v = Query("select t.Name, b.No from d_CW_Bilndx b join d_cw_CountType t on t.Id = b.counttype"
                             " where b.BilId = " + f->RowBilId(1)).rows.at(0);
        std::string no = std::to_string(v[1].toInt64());
        no.insert(0, no.size() < 4 ? 4 - no.size() : 0, '0');
        EXPECT_EQ(f->Grid->GetCellByName("TypeName", 1), v[0].toString() + "-" + no);
    }
    // A voucher's date and number on its first line only.
    for (int r = 2; r < f->Grid->RowCount; ++r)
        if (f->RowBilId(r) == f->RowBilId(r - 1)) {
            EXPECT_EQ(f->Grid->GetCellByName("TypeName", r), "") << r;
        }
    f->SelectRow(1);
    const std::string bil = f->RowBilId(1);
    EXPECT_TRUE(f->Buttons.allotEnabled);
    // Locked by this operator: only unlocking.
    EXPECT_EQ(f->ToggleLock(), "");
    f->SelectRow(1);
    EXPECT_TRUE(f->Buttons.showsLocked);
    EXPECT_FALSE(f->Buttons.allotEnabled);
    EXPECT_EQ(Scalar("select MoneyflowId from d_CW_Bilndx where BilId = " + bil).toString(), "00000");
    EXPECT_EQ(f->ToggleLock(), "");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where FlowLock <> 0 and BilId = " + bil), 0);
    // Another operator took it after the list was shown: the lock is refused.
    f->SelectRow(1);
    Exec("update d_CW_Bilndx set FlowLock = 1, MoneyflowId = '00002' where BilId = " + bil);
    EXPECT_EQ(f->ToggleLock(), "该凭证已被其他操作员锁定！");
    EXPECT_EQ(Scalar("select MoneyflowId from d_CW_Bilndx where BilId = " + bil).toString(), "00002");
    f->SelectRow(1);
    EXPECT_TRUE(f->Buttons.showsLocked);
    EXPECT_FALSE(f->Buttons.lockEnabled);
    EXPECT_FALSE(f->Buttons.allotEnabled);
    // Only its owner unlocks it.
    f->Buttons.showsLocked = true;
    EXPECT_EQ(f->ToggleLock(), "该凭证已被其他操作员锁定！");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where FlowLock <> 0 and BilId = " + bil), 1);
}

TEST_F(CashFlowWindows, DataWindowOpensVouchersAndAllocationsOnDoubleClicks)
{
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->Grid->RowCount, 3);
    EXPECT_EQ(std::string(f->btnShowBill->Caption), "调阅凭证");
    // Moving in the list makes the row current, with its allocation.
    int other = 2;
    while (other < f->Grid->RowCount - 1 && f->RowBilId(other) == f->RowBilId(1))
        ++other;
    ASSERT_NE(f->RowBilId(other), f->RowBilId(1));
    f->Grid->Row = other;
    EXPECT_EQ(f->CurrentRow, other);
    const int children = Main->MDIChildCount();
    // A double click on the list opens the row's voucher.
    f->Grid->OnDblClick(f->Grid);
    ASSERT_EQ(Main->MDIChildCount(), children + 1);
    TfrmBilCount* voucher = nullptr;
    for (int i = 0; i < Main->MDIChildCount() && !voucher; ++i)
        voucher = dynamic_cast<TfrmBilCount*>(Main->MDIChildren(i));
    ASSERT_NE(voucher, nullptr);
    EXPECT_EQ(std::to_string(voucher->VoucherId), f->RowBilId(other));
    // A row without a voucher opens nothing.
    f->CurrentRow = f->Grid->RowCount;
    EXPECT_FALSE(f->OpenVoucher());
    EXPECT_EQ(Main->MDIChildCount(), children + 1);

    // The allocation grid's double click opens the allocation while
    // 现金流量 is enabled, and not for a voucher another operator holds.
    f->Grid->Row = 1;
    ASSERT_EQ(f->CurrentRow, 1);
    ASSERT_TRUE(f->btnAllot->Enabled);
    Modal.ExpectForm("TfrmCashAllot", [&](TForm& form) {
        EXPECT_EQ(static_cast<TfrmCashAllot&>(form).BilId, StrToIntLoose(f->RowBilId(1)));
        form.OnCloseQuery = nullptr; // its close rule is a test of its own
        form.ModalResult = mrCancel;
    });
    f->AllotGrid->OnDblClick(f->AllotGrid);
    Modal.Verify();
    Exec("update d_CW_Bilndx set FlowLock = 1, MoneyflowId = '00002' where BilId = " + f->RowBilId(1));
    f->RefreshData();
    f->SelectRow(1);
    EXPECT_FALSE(f->btnAllot->Enabled);
    f->AllotGrid->OnDblClick(f->AllotGrid);
    Modal.Verify();
}

// A voucher opened from the list (调阅凭证) and reversed or deleted there:
// the list shows the vouchers as they are now, the red one with its
// reversal and the deleted one no longer, so 现金流量 is not offered on a
// voucher that is gone.
TEST_F(CashFlowWindows, TheListFollowsVouchersReversedOrDeletedFromIt)
{
    const VHead h;   // dated the day logged in, as its reversal is
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100003", 70, 0, "收现"}, {"0000300001", 0, 70, "收现"}}), 0);
    const std::string reversed = std::to_string(Count("select max(BilId) from d_CW_Bilndx where draft = 2"));
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100004", 0, 40, "付款", "0000100001"}, {"0000200001", 40, 0, "付款", "0000100001"}}), 0);
    const std::string deleted = std::to_string(Count("select max(BilId) from d_CW_Bilndx where draft = 2"));
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    const auto rowOf = [f](const std::string& bil) {
        for (int r = 1; r < f->Grid->RowCount; ++r)
            if (f->RowBilId(r) == bil)
                return r;
        return 0;
    };
    const auto openVoucher = [&](const std::string& bil) -> TfrmBilCount* {
        f->Grid->Row = rowOf(bil);
        EXPECT_EQ(f->RowBilId(f->CurrentRow), bil);
        EXPECT_TRUE(f->OpenVoucher());
        for (int i = 0; i < Main->MDIChildCount(); ++i)
            if (auto* v = dynamic_cast<TfrmBilCount*>(Main->MDIChildren(i)); v && std::to_string(v->VoucherId) == bil)
                return v;
        return nullptr;
    };
    ASSERT_GT(rowOf(reversed), 0);
    ASSERT_GT(rowOf(deleted), 0);
    TfrmBilCount* v = openVoucher(reversed);
    ASSERT_NE(v, nullptr);
    ExpectMsgDlg("红冲成功");
    v->RedClick();
    Modal.Verify();
    const std::string red = std::to_string(Count("select RedBilId from d_CW_Bilndx where BilId = " + reversed));
    ASSERT_NE(red, "0");
    EXPECT_GT(rowOf(red), 0);
    v = openVoucher(deleted);
    ASSERT_NE(v, nullptr);
    ExpectMsgDlg("是否确认删除当前凭证", "Yes");
    v->DeleteVoucherClick();
    Modal.Verify();
    ASSERT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + deleted), 0);
    EXPECT_EQ(rowOf(deleted), 0);
}

// Deleted at another workstation after the list was read, the voucher
// cannot be locked: the window says why, not that another operator holds
// it, and lists the vouchers as they are now.
TEST_F(CashFlowWindows, LockingAVoucherDeletedMeanwhileSaysSo)
{
    const VHead h;
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100003", 70, 0, "收现"}, {"0000300001", 0, 70, "收现"}}), 0);
    const long long bil = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    const int row = RowOfVoucher(f, bil);
    ASSERT_LT(row, f->Grid->RowCount);
    f->SelectRow(row);
    ASSERT_FALSE(f->Buttons.showsLocked);
    ASSERT_EQ(DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(bil), Variant("")}), 0);
    EXPECT_EQ(f->ToggleLock(), "该凭证已被修改或删除，请重新查询！");
    for (int r = 1; r < f->Grid->RowCount; ++r)
        EXPECT_NE(f->RowBilId(r), std::to_string(bil)) << r;
}

// The allocation of a finished voucher stands in the finished vouchers'
// colour, as its line in the list does; an unfinished one's does not.
TEST_F(CashFlowWindows, AFinishedVouchersAllocationIsInTheFinishedColour)
{
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    // Two vouchers allocated in full; the second then only half.
    std::vector<std::string> allocated;
    for (int r = 1; r < f->Grid->RowCount && allocated.size() < 2; ++r) {
        const std::string bil = f->RowBilId(r);
        if (!bil.empty() && (allocated.empty() || allocated.back() != bil) &&
            f->Grid->GetCellByName("IsOver", r) == "0" &&
            Real("select count(*) from D_cn_MoneyData where BilId = " + bil + " and (InAmount <> 0 or OutAmount <> 0)") > 0)
            allocated.push_back(bil);
    }
    ASSERT_EQ(allocated.size(), 2u);
    Exec("update D_cn_MoneyData set InAmount = InAmount / 2, OutAmount = OutAmount / 2 where BilId = " + allocated[1]);
    f->RefreshData();
    const auto rowOf = [f](const std::string& bil) {
        for (int r = 1; r < f->Grid->RowCount; ++r)
            if (f->RowBilId(r) == bil)
                return r;
        return -1;
    };
    const int done = rowOf(allocated[0]), open = rowOf(allocated[1]);
    ASSERT_GT(done, 0);
    ASSERT_GT(open, 0);
    ASSERT_EQ(f->Grid->GetCellByName("IsOver", done), "0");
    ASSERT_EQ(f->Grid->GetCellByName("IsOver", open), "1");
    for (int pass = 0; pass < 2; ++pass) {   // each colour after the other
        f->SelectRow(done);
        ASSERT_GT(f->AllotGrid->RowCount, 1);
        for (int r = 1; r < f->AllotGrid->RowCount; ++r)
            EXPECT_EQ(f->AllotGrid->Grid()->GetColorRow(r), clInactiveCaption) << r;
        f->SelectRow(open);
        ASSERT_GT(f->AllotGrid->RowCount, 1);
        for (int r = 1; r < f->AllotGrid->RowCount; ++r)
            EXPECT_NE(f->AllotGrid->Grid()->GetColorRow(r), clInactiveCaption) << r;
    }
}

class StatementWindow : public CashFlowWindows {};

TEST(StatementRules, GuideComposesRowsWithCodesOnly)
{
    struct Case {
        std::vector<TGuideRow> rows;
        std::string formula;
    } cases[] = {
        {{{"=", "1001", "期初借方"}, {"+", "1002", "期初借方"}}, "=(1001,期初借方)+(1002,期初借方)"},
        {{{"=", "C1", ""}, {"-", "C2", ""}}, "=C1-C2"},
        {{{"=", "1001", "期末借方"}, {"+", "", "期末借方"}, {"-", "", ""}, {"-", "C3", ""}}, "=(1001,期末借方)-C3"},
        {{{"=", "1001", ""}}, "=1001"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeGuideFormula(c.rows), c.formula);
    EXPECT_EQ(GuideTreeLevel("00001", 'B'), 0);
    EXPECT_EQ(GuideTreeLevel(std::string(50, '0'), 'B'), 9);
    EXPECT_EQ(GuideTreeLevel("0000100003", 'C'), 0);
}

TEST_F(StatementWindow, EnterConfirmsTheConditionPeriodNameAndItemDialogs)
{
    using karst::uitest::PressKey;
    using karst::uitest::TypeText;
    const PeriodInMarch march;
    // The range of months of the cash-flow data.
    int from = 2, to = 3;
    bool done = false;
    Modal.ExpectForm("TfrmCashQuery", [](TForm& f) { PressKey(&f, VK_RETURN); });
    EXPECT_TRUE(ShowCashQuery(from, to, done));
    Modal.Verify();
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 3);
    // The month of a statement.
    int month = 2;
    Modal.ExpectForm("TfrmSelecTime", [](TForm& f) { PressKey(&f, VK_RETURN); });
    EXPECT_TRUE(SelectReportPeriod(month));
    Modal.Verify();
    EXPECT_EQ(month, 2);
    // The name of an archived statement, typed and confirmed with Enter.
    int id = 0;
    std::string name, memo;
    Modal.ExpectForm("TfrmReportForm", [](TForm& f) {
        auto& r = dynamic_cast<TfrmReportForm&>(f);
        // The two edits say what they take.
        std::vector<std::string> captions;
        for (int i = 0; i < r.ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TLabel*>(r.Components(i)); l && l->Widget()->isVisible())
                captions.push_back(l->Caption);
        EXPECT_NE(std::find(captions.begin(), captions.end(), "报表名称"), captions.end());
        EXPECT_NE(std::find(captions.begin(), captions.end(), "备注"), captions.end());
        TypeText(r.edtName, "三月资产负债表");
        PressKey(r.edtName, VK_RETURN);
    });
    EXPECT_TRUE(ChooseArchivedStatement('B', id, name, memo, true));
    Modal.Verify();
    EXPECT_EQ(name, "三月资产负债表");
    // A new cash-flow item: Enter stores it and the dialog stays for the next.
    Modal.ExpectForm("TfrmInsertFlux", [](TForm& f) {
        auto& d = dynamic_cast<TfrmInsertFlux&>(f);
        TypeText(d.edtName, "收到的押金");
        TypeText(d.edtCode, "9901");
        PressKey(d.edtCode, VK_RETURN);
        EXPECT_EQ(std::string(d.edtName->Text), "");
        PressKey(&f, VK_ESCAPE);
    });
    ShowCashFluxItem('A', "");
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_cn_MoneyType where PerSonCode = '9901' and Name = '收到的押金'"), 1);
}

TEST_F(StatementWindow, PeriodAndArchiveDialogs)
{
    const PeriodInMarch march;
    {
        TfrmSelecTime d(Application, 5);
        EXPECT_TRUE(d.rbMonth->Checked);
        ExpectMsgDlg("超过当前会计期间不能进行计算");
        EXPECT_FALSE(d.Accept());
        Modal.Verify();
        d.cbMonth->ItemIndex = 1;
        EXPECT_TRUE(d.Accept());
        EXPECT_EQ(d.Result, 2);
        d.rbYear->Checked = true;
        EXPECT_TRUE(d.Accept());
        EXPECT_EQ(d.Result, 0);
    }
    {
        TfrmSelecTime d(Application, -3);
        EXPECT_FALSE(d.rbYear->Enabled);
        EXPECT_EQ(d.cbMonth->ItemIndex, 2);
        TfrmSelecTime y(Application, 13);
        EXPECT_TRUE(y.rbYear->Checked);
    }
    {
        TfrmReportForm d(Application, 'B', true, " ", "");
        ExpectMsgDlg("报表名称不能为空！");
        EXPECT_FALSE(d.Accept());
        Modal.Verify();
    }
    // 计算 through the period dialog, then the archive through its dialogs.
    TfrmReport* f = OpenReport('G');
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FormulaGrid->GetCells(1, 1), "项目");
    EXPECT_EQ(f->FormulaGrid->GetCells(2, 1), "行次");
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 1), "本月数");
    EXPECT_EQ(f->FormulaGrid->GetCells(4, 1), "本年累计数");
    Modal.ExpectForm("TfrmSelecTime", [](TForm& form) {
        auto& d = static_cast<TfrmSelecTime&>(form);
        d.rbYear->Checked = true;
        karst::uitest::Click(d.btnOk);
    });
    f->btnSumClick();
    Modal.Verify();
    EXPECT_EQ(f->Sum.ReportPeriod, 0);
    EXPECT_EQ(f->Sum.MonthCount, 12);
    EXPECT_EQ(StrToAmount(f->StatementGrid->GetCells(3, 1)), 0.0);
    EXPECT_NE(StrToAmount(f->StatementGrid->GetCells(4, 1)), 0.0);
    const long long archives = Count("select count(*) from d_CW_ReportMain");
    Modal.ExpectForm("TfrmReportForm", [](TForm& form) {
        auto& d = static_cast<TfrmReportForm&>(form);
        EXPECT_EQ(std::string(d.edtName->Text).find("年"), 4u);
        karst::uitest::Click(d.btnOk);
    });
    f->btnCheckClick();
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_ReportMain"), archives + 1);
    EXPECT_EQ(Count("select count(*) from d_CW_ReportDetail where Mid = (select max(Id) from d_CW_ReportMain)"), 16);
}

// Each statement computed for the year proposes the year at the next 计算;
// a month chosen is proposed again. The balance sheet of the year reads
// period 12: proposing month 12 in March made 确定 refuse with
// "超过当前会计期间不能进行计算" until the operator picked 本年度 again.
TEST_F(StatementWindow, TheNextComputationProposesWhatWasChosen)
{
    const PeriodInMarch march;
    for (char kind : {'B', 'G', 'C'}) {
        SCOPED_TRACE(std::string(1, kind));
        TfrmReport* f = OpenReport(kind);
        ASSERT_NE(f, nullptr);
        struct Step {
            bool year;      // 本年度 chosen
            int month;      // else this month
        } steps[] = {{true, 0}, {true, 0}, {false, 2}, {false, 2}, {true, 0}};
        bool wantYear = false;
        int wantMonth = 3;
        for (const Step& step : steps) {
            Modal.ExpectForm("TfrmSelecTime", [&](TForm& form) {
                auto& d = static_cast<TfrmSelecTime&>(form);
                EXPECT_EQ(d.rbYear->Checked, wantYear);
                if (!wantYear)
                    EXPECT_EQ(d.cbMonth->ItemIndex + 1, wantMonth);
                // What was chosen before is accepted as it stands.
                if (d.rbYear->Checked == wantYear)
                    EXPECT_TRUE(d.Accept());
                if (step.year)
                    d.rbYear->Checked = true;
                else {
                    d.rbMonth->Checked = true;
                    d.cbMonth->ItemIndex = step.month - 1;
                }
                karst::uitest::Click(d.btnOk);
            });
            f->btnSumClick();
            Modal.Verify();
            EXPECT_EQ(std::string(f->tsReport->Caption).find("年报表") != std::string::npos, step.year);
            wantYear = step.year;
            wantMonth = step.month;
        }
        f->Close();
    }
}

// An item given a new code while the statement is open: the window's
// formulas follow it, so computing counts the item and 保存公式 does not
// write the old code back over the one the change stored.
TEST_F(StatementWindow, AnOpenStatementFollowsAnItemsNewCode)
{
    TfrmReport* f = OpenReport('C');
    ASSERT_NE(f, nullptr);
    int row = 0;
    for (int r = 2; r < f->FormulaGrid->RowCount && !row; ++r)
        if (f->FormulaGrid->GetCells(3, r) == "=(3,流入)-(3,流出)")
            row = r;
    ASSERT_GT(row, 0);
    // As the wizard writes it: by code.
    ASSERT_EQ(f->EditFormula(3, row, "=C2+(03,流入)-(03,流出)"), "");
    ASSERT_EQ(f->SaveFormulas(), "保存成功！");
    const auto stored = [&] {
        return Scalar("select C from d_CW_ReportDetail where Mid = 3 and RowNo = (select RowNo from d_CW_ReportDetail"
                      " where Mid = 3 and A = '" + f->FormulaGrid->GetCells(1, row) + "')")
            .toString();
    };
    ASSERT_EQ(stored(), "=C2+(03,流入)-(03,流出)");
    f->SumFor(3);
    const std::string amount = f->StatementGrid->GetCells(3, row - 1);
    ASSERT_EQ(DmExecuteProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                            {Variant("R"), Variant("3"), Variant("39"), Variant("收到的其他与经营活动有关的现金"), Variant("+")}),
              0);
    ASSERT_EQ(stored(), "=C2+(39,流入)-(39,流出)");
    // The old code taken by a new item: it is not the line's.
    ASSERT_EQ(DmExecuteProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                            {Variant("A"), Variant(""), Variant("03"), Variant("收到的押金"), Variant("+")}),
              0);
    f->SumFor(3);
    EXPECT_EQ(f->FormulaGrid->GetCells(3, row), "=C2+(39,流入)-(39,流出)");
    EXPECT_EQ(f->StatementGrid->GetCells(3, row - 1), amount);
    EXPECT_EQ(f->SaveFormulas(), "保存成功！");
    EXPECT_EQ(stored(), "=C2+(39,流入)-(39,流出)");
    // Changed again while nothing is computed: saving follows it too.
    ASSERT_EQ(DmExecuteProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                            {Variant("R"), Variant("3"), Variant("41"), Variant("收到的其他与经营活动有关的现金"), Variant("+")}),
              0);
    EXPECT_EQ(f->SaveFormulas(), "保存成功！");
    EXPECT_EQ(stored(), "=C2+(41,流入)-(41,流出)");
    EXPECT_EQ(f->FormulaGrid->GetCells(3, row), "=C2+(41,流入)-(41,流出)");
}

TEST_F(StatementWindow, GuideSplitsGrowsAndChecks)
{
    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    std::string formula = "=(1001,期初借方)";
    for (int i = 2; i <= 20; ++i)
        formula += "+C" + std::to_string(i);
    TfrmFormulaGuide g(Application, 'B', &accounts, formula, " 货币资金 ");
    EXPECT_EQ(std::string(g.lblLine->Caption), "设置货币资金");
    EXPECT_EQ(g.Grid->RowCount, 21);
    EXPECT_EQ(std::string(g.edtResult->Text), formula);
    EXPECT_GT(g.Tree->Items->Count(), 30);
    std::string msg;
    EXPECT_TRUE(g.Confirm(msg)) << msg;
    for (int i = 0; i < 10; ++i)
        g.DeleteRow(2);
    EXPECT_EQ(g.Grid->RowCount, 18);
    EXPECT_EQ(std::string(g.edtResult->Text), "=(1001,期初借方)+C12+C13+C14+C15+C16+C17+C18+C19+C20");
    // A code without an amount type is neither a cell nor an account term.
    g.PutCode(12, "1002");
    EXPECT_EQ(g.Grid->GetCells(1, 12), "+");
    EXPECT_FALSE(g.Confirm(msg));
    EXPECT_EQ(msg, "\"1002\"不存再！");
    g.Grid->SetCells(4, 12, "期初借方");
    g.Compose();
    EXPECT_TRUE(g.Confirm(msg)) << msg;
    // A code typed into its cell gives the formula when the edit ends; the
    // amount type takes no typing.
    g.Show();
    ProcessEvents();
    ASSERT_NE(std::string(g.edtResult->Text).find("+(1002,期初借方)"), std::string::npos) << g.edtResult->Text();
    EXPECT_FALSE(karst::testing::TypeIntoCell(g.Grid, 4, 12, "x"));
    EXPECT_EQ(g.Grid->GetCells(4, 12), "期初借方");
    ASSERT_TRUE(karst::testing::TypeIntoCell(g.Grid, 2, 12, "1001"));
    EXPECT_EQ(g.Grid->GetCells(2, 12), "1001");
    EXPECT_EQ(std::string(g.edtResult->Text).find("1002"), std::string::npos) << g.edtResult->Text();
    EXPECT_NE(std::string(g.edtResult->Text).find("+(1001,期初借方)"), std::string::npos) << g.edtResult->Text();
    EXPECT_TRUE(g.Confirm(msg)) << msg;
    g.Hide();
}

// 确定 on a formula the check refuses tells why: a leading operator (the
// first row's, or the next row's when the first has no code) and a cell
// name that is no cell each name their fault, none shows an empty box.
TEST_F(StatementWindow, TheWizardSaysWhyItRefusesAFormula)
{
    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    struct Case {
        const char* op1;
        const char* code1;
        const char* code2;
        const char* formula;
        const char* message;
    } cases[] = {
        {"+", "1001", "", "+(1001,期初借方)", "公式不完整：运算符的前后都必须有单元格或科目！"},
        {"=", "", "1002", "+(1002,期初借方)", "公式不完整：运算符的前后都必须有单元格或科目！"},
        {"=", "C5a", "", "=C5a", "\"C5a\"不存再！"},
    };
    for (const Case& c : cases) {
        TfrmFormulaGuide g(Application, 'B', &accounts, "", "货币资金");
        g.Grid->SetCells(1, 1, c.op1);
        g.Grid->SetCells(2, 1, c.code1);
        if (std::string(c.code1) == "1001")
            g.Grid->SetCells(4, 1, "期初借方");
        if (*c.code2) {
            g.PutCode(2, c.code2);
            g.Grid->SetCells(4, 2, "期初借方");
        }
        g.Compose();
        ASSERT_EQ(std::string(g.edtResult->Text), c.formula);
        ExpectMsgDlg(c.message);
        karst::uitest::Click(g.btnOk);
        Modal.Verify();
        EXPECT_NE(g.ModalResult, mrOk) << c.formula;
    }
}

TEST_F(StatementWindow, GuideTreeHangsEveryAccountUnderItsParent)
{
    // The accounts come ordered by code, and a code need not begin with its
    // parent's: the expense class "6" comes after its accounts 5401..5701,
    // which follow the income class "5" and its accounts.
    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    // Code of each id, and parent id of each code.
    std::map<std::string, std::string> codeOfId, parentOfCode;
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        codeOfId[accounts.FieldByName("ID")->AsString()] = accounts.FieldByName("PerSonCode")->AsString();
        parentOfCode[accounts.FieldByName("PerSonCode")->AsString()] = accounts.FieldByName("ParId")->AsString();
    }
    TfrmFormulaGuide g(Application, 'G', &accounts, "", "管理费用");
    ASSERT_EQ(g.Tree->Items->Count(), static_cast<int>(codeOfId.size()));
    for (int i = 0; i < g.Tree->Items->Count(); ++i) {
        TTreeNode* n = g.Tree->Items->Item(i);
        const std::string code = TfrmFormulaGuide::NodeCode(n->Text);
        const std::string parId = parentOfCode[code];
        const std::string expected = parId == "00000" ? std::string() : codeOfId[parId];
        EXPECT_EQ(n->Parent() ? TfrmFormulaGuide::NodeCode(n->Parent()->Text) : std::string(), expected) << code;
    }
}

TEST_F(StatementWindow, GuideListsMenusKeysAndDragging)
{
    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    TfrmFormulaGuide g(Application, 'G', &accounts, "=(5101,本期贷方累计)", "主营业务收入");
    g.Show();
    ASSERT_EQ(g.cbType->Items->Count(), 5);
    EXPECT_EQ(g.cbType->Items->Strings(0), "");
    EXPECT_EQ(g.cbType->Items->Strings(4), "本年贷方累计");
    const auto node = [&](const std::string& code) -> TTreeNode* {
        for (int i = 0; i < g.Tree->Items->Count(); ++i)
            if (TfrmFormulaGuide::NodeCode(g.Tree->Items->Item(i)->Text) == code)
                return g.Tree->Items->Item(i);
        return nullptr;
    };
    ASSERT_NE(node("5102"), nullptr);
    const auto result = [&] { return std::string(g.edtResult->Text); };

    // The lists follow the current cell.
    g.Grid->Col = 2;
    g.Grid->Col = 1;
    ASSERT_EQ(g.Grid->Row, 1);
    EXPECT_TRUE(g.cbOperator->Visible);
    EXPECT_FALSE(g.cbType->Visible);
    EXPECT_EQ(g.cbOperator->Items->Strings(g.cbOperator->ItemIndex), "=");
    g.Grid->Col = 4;
    EXPECT_FALSE(g.cbOperator->Visible);
    EXPECT_TRUE(g.cbType->Visible);
    EXPECT_EQ(g.cbType->Items->Strings(g.cbType->ItemIndex), "本期贷方累计");
    g.Grid->Col = 2;
    EXPECT_FALSE(g.cbType->Visible);

    // 选择科目 puts the selected node's code into the current row.
    g.Grid->Row = 2;
    g.Tree->Selected = node("5102");
    karst::uitest::Click(g.miSelect);
    EXPECT_EQ(g.Grid->GetCells(1, 2), "+");
    EXPECT_EQ(result(), "=(5101,本期贷方累计)+5102");
    // In the amount-type list Shift+Down steps through the words; the other
    // keys move in the grid and are not passed on.
    g.Grid->Col = 4;
    ASSERT_TRUE(g.cbType->Visible);
    struct Key {
        WORD key;
        TShiftState shift;
        int col, row;
        const char* word;
    } keys[] = {
        {VK_DOWN, TShiftState{ssShift}, 4, 2, "本期借方累计"},
        {VK_DOWN, TShiftState{ssShift}, 4, 2, "本期贷方累计"},
        {VK_UP, TShiftState{ssShift}, 4, 2, "本期借方累计"},
        {VK_LEFT, {}, 2, 2, "本期借方累计"},
        {VK_RIGHT, {}, 1, 2, "本期借方累计"},
        {VK_DOWN, {}, 3, 3, "本期借方累计"},
        {VK_UP, {}, 3, 1, "本期借方累计"},
        {VK_UP, {}, 3, 1, "本期借方累计"},
        {VK_TAB, {}, 1, 2, "本期借方累计"},
        {VK_TAB, TShiftState{ssShift}, 2, 2, "本期借方累计"},
    };
    for (const Key& k : keys) {
        if (k.key == VK_TAB && !k.shift.Contains(ssShift))
            g.Grid->Row = 1;
        else if (k.key == VK_UP && !k.shift.Contains(ssShift) && g.Grid->Row == 3)
            g.Grid->Row = 2;
        if (g.Grid->Col != 4)
            g.Grid->Col = 4;
        WORD key = k.key;
        g.TypeListKey(key, k.shift);
        EXPECT_EQ(key, 0) << k.key;
        EXPECT_EQ(g.Grid->Col, k.col) << k.key;
        EXPECT_EQ(g.Grid->Row, k.row) << k.key;
        EXPECT_EQ(g.Grid->GetCells(4, 2), k.word) << k.key;
    }
    WORD other = 'A';
    g.TypeListKey(other, {});
    EXPECT_EQ(other, 'A');
    EXPECT_EQ(result(), "=(5101,本期贷方累计)+(5102,本期借方累计)");
    // The operator list writes its choice.
    g.Grid->Row = 2;
    g.Grid->Col = 1;
    g.cbOperator->ItemIndex = g.cbOperator->Items->IndexOf("-");
    g.OperatorChanged();
    EXPECT_EQ(result(), "=(5101,本期贷方累计)-(5102,本期借方累计)");

    // Dragging a node onto a data row puts its code there; onto the
    // captions nothing happens.
    g.Tree->Selected = node("5101");
    const auto centre = [&](int col, int row) {
        const TRect r = g.Grid->CellRect(col, row);
        return std::pair<int, int>{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    g.Tree->BeginDrag();
    EXPECT_EQ(g.DragCode, "5101");
    auto [x0, y0] = centre(2, 0);
    EXPECT_FALSE(g.Tree->DropOn(g.Grid, x0, y0));
    EXPECT_EQ(g.DragCode, "");
    g.Tree->BeginDrag();
    auto [x, y] = centre(2, 3);
    EXPECT_TRUE(g.Tree->DropOn(g.Grid, x, y));
    EXPECT_EQ(g.Grid->GetCells(2, 3), "5101");
    EXPECT_EQ(g.Grid->GetCells(1, 3), "+");
    EXPECT_EQ(result(), "=(5101,本期贷方累计)-(5102,本期借方累计)+5101");
    EXPECT_EQ(g.DragCode, "");

    // The grid menu: rows added, inserted and deleted, never fewer than 18.
    g.Grid->Row = 2;
    karst::uitest::Click(g.N2);
    EXPECT_EQ(g.Grid->RowCount, 19);
    EXPECT_EQ(g.Grid->GetCells(2, 2), "");
    EXPECT_EQ(g.Grid->GetCells(2, 3), "5102");
    EXPECT_EQ(g.Grid->GetCells(0, 18), "18");
    EXPECT_EQ(result(), "=(5101,本期贷方累计)-(5102,本期借方累计)+5101");
    karst::uitest::Click(g.N1);
    EXPECT_EQ(g.Grid->RowCount, 20);
    EXPECT_EQ(g.Grid->GetCells(0, 19), "19");
    for (int i = 0; i < 4; ++i)
        karst::uitest::Click(g.N3);
    EXPECT_EQ(g.Grid->RowCount, 18);
    EXPECT_EQ(result(), "=(5101,本期贷方累计)");
    // The tree menu opens and closes every node.
    karst::uitest::Click(g.N5);
    EXPECT_TRUE(node("5101")->Parent() == nullptr || node("5101")->Parent()->Expanded);
    int expanded = 0;
    for (int i = 0; i < g.Tree->Items->Count(); ++i)
        expanded += g.Tree->Items->Item(i)->childCount() > 0 && g.Tree->Items->Item(i)->Expanded ? 1 : 0;
    EXPECT_GT(expanded, 0);
    karst::uitest::Click(g.N6);
    for (int i = 0; i < g.Tree->Items->Count(); ++i)
        EXPECT_FALSE(g.Tree->Items->Item(i)->Expanded) << i;
}

TEST(StatementRules, MonthAfterTheCurrentPeriodIsRefused)
{
    EXPECT_EQ(CheckReportMonth(5, 3), "超过当前会计期间不能进行计算");
    EXPECT_EQ(CheckReportMonth(3, 3), "");
    EXPECT_EQ(CheckReportMonth(0, 3), "");
    EXPECT_EQ(ReportSetOfKind('C'), 3);
}

// The cash-flow statement of March tells how many vouchers move cash or
// bank without an allocation and by how much (worked out here line by
// line), and opens the allocation on them; an allocated voucher leaves the
// count.
TEST_F(StatementWindow, CashFlowStatementSaysWhatNobodyAllocated)
{
    auto unallotted = [this](int period) {
        std::map<long long, double> cash, flow;
        for (const auto& r : Query("select a.BilId, a.BId, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx b"
                                   " on b.BilId = a.BilId where b.draft = 2 and b.period = " + std::to_string(period))
                                 .rows) {
            const std::string bid = r[1].toString();
            if (bid.rfind("0000100003", 0) == 0 || bid.rfind("0000100004", 0) == 0)
                cash[r[0].toInt64()] += r[2].toDouble() - r[3].toDouble();
        }
        for (const auto& r : Query("select BilId, InAmount, OutAmount from D_cn_MoneyData").rows)
            flow[r[0].toInt64()] += r[1].toDouble() - r[2].toDouble();
        std::pair<int, double> out{0, 0.0};
        for (const auto& [id, c] : cash)
            if (std::fabs(c - flow[id]) >= 0.005) {
                ++out.first;
                out.second += std::fabs(c - flow[id]);
            }
        return out;
    };
    // Two cash vouchers nobody allocated: an office expense paid in cash and
    // a selling cost paid from the bank.
    VHead h;
    h.date = Day("03-21");
    ASSERT_EQ(SaveTestVoucher(h, {{"0000400007", 350.5, 0, "办公"}, {"0000100003", 0, 350.5, "办公"}}), 0);
    ASSERT_EQ(SaveTestVoucher(h, {{"0000400006", 8000, 0, "广告费"}, {"0000100004", 0, 8000, "广告费"}}), 0);
    TfrmReport* f = OpenReport('C');
    ASSERT_NE(f, nullptr);
    f->SumFor(3);
    const auto [vouchers, amount] = unallotted(3);
    ASSERT_GE(amount, 8350.5 - 0.005);
    ASSERT_GT(vouchers, 0);
    std::string shown;
    AmountToStr(shown, amount);
    EXPECT_EQ(std::string(f->lblUnallotted->Caption),
              "有" + std::to_string(vouchers) + "张凭证的现金流量未分配，金额" + shown + "元，未计入本表");
    EXPECT_TRUE(f->btnAllot->Enabled);
    const int before = Main->MDIChildCount();
    karst::uitest::Click(f->btnAllot);
    ASSERT_EQ(Main->MDIChildCount(), before + 1);
    auto* data = dynamic_cast<TfrmCashData*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->PeriodBegin, 3);
    EXPECT_EQ(data->PeriodEnd, 3);
    EXPECT_FALSE(data->IncludeDone);
    std::set<std::string> listed;
    for (int r = 1; r < data->Grid->RowCount; ++r)
        if (!Trim(data->Grid->GetCellByName("BilID", r)).empty())
            listed.insert(Trim(data->Grid->GetCellByName("BilID", r)));
    EXPECT_EQ(static_cast<int>(listed.size()), vouchers);
    data->Close();

    // One voucher allocated in full to an inflow or outflow item.
    const long long id = std::stoll(*listed.begin());
    const double net = Real("select sum(debit - lend) from d_cw_Account where BilId = " + std::to_string(id) +
                            " and (BId like '0000100003%' or BId like '0000100004%')");
    const std::string date = Scalar("select Date from d_CW_Bilndx where BilId = " + std::to_string(id)).toString();
    ASSERT_EQ(DmExecuteProc("d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
                            {Variant(std::to_string(id)), Variant(date), Variant(net > 0 ? net : 0.0),
                             Variant(net < 0 ? -net : 0.0), Variant("1"), Variant("R")}),
              0);
    f->SumFor(3);
    EXPECT_EQ(unallotted(3).first, vouchers - 1);
    EXPECT_EQ(std::string(f->lblUnallotted->Caption).find("有" + std::to_string(vouchers - 1) + "张凭证"), 0u)
        << std::string(f->lblUnallotted->Caption);
}

// A cash sale of 70 reversed before anyone allocated it: the voucher and
// its reversal net to nothing in money and take no allocation. The list
// shows both finished, 现金流量 on either says why it refuses (as the
// voucher window does) and opens nothing, and the March statement does not
// count them among the vouchers left unallocated.
TEST_F(StatementWindow, AReversedPairIsNeitherAllocatedNorLeftUnallocated)
{
    TfrmReport* report = OpenReport('C');
    ASSERT_NE(report, nullptr);
    report->SumFor(3);
    const int vouchers = report->UnallottedVouchers;
    const double amount = report->UnallottedAmount;
    const VHead h;   // dated the day logged in, as its reversal is
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100003", 70, 0, "收现"}, {"0000300001", 0, 70, "收现"}}), 0);
    const long long sale = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    TParams out;
    ASSERT_EQ(DmExecuteProc("D_CW_CreateAccountAginRed;1", {"@nBilID", "@NewDate", "@InPutID", "@ErrorMessage"},
                            {Variant(sale), Variant(h.date), Variant(OperatorID), Variant("")}, &out),
              0);
    const long long red = Count("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(sale));
    ASSERT_GT(red, sale);
    report->SumFor(3);
    EXPECT_EQ(report->UnallottedVouchers, vouchers);
    EXPECT_NEAR(report->UnallottedAmount, amount, 0.005);

    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    const long long rows = Count("select count(*) from D_cn_MoneyData");
    for (long long bil : {sale, red}) {
        SCOPED_TRACE(bil);
        const int row = RowOfVoucher(f, bil);
        ASSERT_LT(row, f->Grid->RowCount);
        f->SelectRow(row);
        EXPECT_EQ(f->Grid->GetCellByName("IsOver", row), "0");
        ASSERT_TRUE(f->btnAllot->Enabled);
        ExpectMsgDlg("红冲，标错作废的凭证不能进行现金流量分配!");
        karst::uitest::Click(f->btnAllot);
        Modal.Verify();
    }
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData"), rows);
}

// A voucher marked as wrong stays among the unfinished, and 现金流量 says at
// once that it takes no allocation instead of refusing what was keyed.
TEST_F(StatementWindow, AVoucherMarkedWrongSaysSoBeforeAnAllocationIsKeyed)
{
    const VHead h;
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100003", 90, 0, "收现"}, {"0000300001", 0, 90, "收现"}}), 0);
    const long long sale = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                            {Variant(7), Variant(sale), Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
              0);
    TfrmCashData* f = OpenFirstQuarterWithFinished();
    ASSERT_NE(f, nullptr);
    const int row = RowOfVoucher(f, sale);
    ASSERT_LT(row, f->Grid->RowCount);
    f->SelectRow(row);
    EXPECT_EQ(f->Grid->GetCellByName("IsOver", row), "1");
    ASSERT_TRUE(f->btnAllot->Enabled);
    const long long rows = Count("select count(*) from D_cn_MoneyData");
    ExpectMsgDlg("红冲，标错作废的凭证不能进行现金流量分配!");
    karst::uitest::Click(f->btnAllot);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData"), rows);
}

// Money that moves against an item's direction belongs to that item's
// line: a refund paid to a customer comes off the cash received from
// sales, a refund received from a supplier off the cash paid for goods.
// Worked by hand: the refund of 300 and the repayment of 200 move line 2
// by -300, line 6 by -200, the subtotals with them and the net increase
// by -300 + 200 = -100, the change of cash and bank the two vouchers make;
// the formula check finds every item named once each way.
TEST_F(StatementWindow, CashFlowLinesNetMoneyAllocatedAgainstTheItemsDirection)
{
    TfrmReport* f = OpenReport('C');
    ASSERT_NE(f, nullptr);
    f->SumFor(3);
    const auto cell = [f](int line) { return StrToAmount(f->StatementGrid->GetCells(3, line)); };
    std::map<int, double> before;
    for (int line : {2, 5, 6, 10, 11, 33})
        before[line] = cell(line);
    const double unallotted = f->UnallottedAmount;

    VHead h;
    h.date = Day("03-22");
    ASSERT_EQ(SaveTestVoucher(h, {{"0000300001", 300, 0, "销售退回退款"}, {"0000100003", 0, 300, "销售退回退款"}}), 0);
    const long long refund = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100004", 200, 0, "供应商退回货款"}, {"0000100001", 0, 200, "供应商退回货款"}}), 0);
    const long long repaid = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    const auto allot = [](long long bil, const char* item, double in, double out) {
        return DmExecuteProc("d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
                             {Variant(std::to_string(bil)), Variant(Day("03-22")), Variant(in), Variant(out), Variant(item),
                              Variant("R")});
    };
    ASSERT_EQ(allot(refund, "1", 0, 300), 0);
    ASSERT_EQ(allot(repaid, "4", 200, 0), 0);
    f->SumFor(3);

    const std::map<int, double> moved{{2, -300}, {5, -300}, {6, -200}, {10, -200}, {11, -100}, {33, -100}};
    for (const auto& [line, by] : moved)
        EXPECT_NEAR(cell(line) - before[line], by, 0.005) << "line " << line;
    // Both vouchers are allocated in full: nothing more is left out.
    EXPECT_NEAR(f->UnallottedAmount, unallotted, 0.005);

    std::vector<std::string> parents, missing, uneven;
    f->FormalCheck(parents, missing, uneven);
    EXPECT_TRUE(parents.empty());
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(uneven.empty()) << uneven.size() << " " << (uneven.empty() ? "" : uneven.front());
    // An item named for its inflow only is named unevenly.
    f->FormulaGrid->SetCells(3, 3, "=(01,流入)");
    f->FormalCheck(parents, missing, uneven);
    EXPECT_EQ(uneven, std::vector<std::string>{"01"});
}

TEST_F(StatementWindow, BalanceSheetComputesSavesLocksAndArchives)
{
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->LineCount, 19);
    // Codes are shown, ids stored.
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 2).rfind("=(1001,期初借方)", 0), 0u) << f->FormulaGrid->GetCells(3, 2);
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 1), "年初数");
    f->SumFor(2);
    const auto cell = [&](int col, int row) { return StrToAmount(f->StatementGrid->GetCells(col, row)); };
    // Amounts with the set's decimals, right-aligned: 43000 shows 43000.00.
    for (int r = 1; r <= f->LineCount; ++r)
        for (int c : {3, 4, 7, 8}) {
            const std::string t = f->StatementGrid->GetCells(c, r);
            ASSERT_FALSE(t.empty()) << c << "," << r;
            EXPECT_EQ(t.size() - t.find('.'), static_cast<size_t>(AmountDecimals + 1)) << c << "," << r << " " << t;
        }
    EXPECT_EQ(f->StatementGrid->Columns->ByName("C")->Alignment, 1);
    EXPECT_GT(cell(4, 19), 0.0);
    EXPECT_NEAR(cell(4, 19), cell(8, 19), 0.005);
    EXPECT_NEAR(cell(3, 19), cell(7, 19), 0.005);
    // Saved and loaded again unchanged.
    const auto stored = [&] {
        std::vector<std::string> rows;
        for (const auto& r : Query("select C || '|' || D || '|' || G || '|' || H from d_CW_ReportDetail where Mid = 1 order by RowNo").rows)
            rows.push_back(r[0].toString());
        return rows;
    };
    const auto before = stored();
    EXPECT_EQ(f->SaveFormulas(), "保存成功！");
    EXPECT_EQ(stored(), before);
    // Typed formulas: checked, a refused one leaves the cell as it was.
    const std::string c2 = f->FormulaGrid->GetCells(3, 2);
    struct Typed {
        const char* text;
        bool stored;
    } typed[] = {{"=C1*2", false}, {"=-C5", false}, {"=(1001,本期借方累计)", false}, {"=(1001,期初借方)+C5", true}};
    for (const Typed& t : typed) {
        f->FormulaGrid->SetCells(3, 2, c2);
        const std::string msg = f->EditFormula(3, 2, t.text);
        EXPECT_EQ(msg.empty(), t.stored) << t.text << " " << msg;
        EXPECT_EQ(f->FormulaGrid->GetCells(3, 2), t.stored ? std::string(t.text) : c2) << t.text;
    }
    f->FormulaGrid->SetCells(3, 2, c2);
    // A faulty formula is refused and nothing is written.
    f->FormulaGrid->SetCells(3, 2, "=(10A1,期初借方)");
    EXPECT_EQ(f->SaveFormulas(), "科目编码“10A1“必须是数字！");
    EXPECT_EQ(stored(), before);
    // The check names a missing code once for both cells using it.
    f->FormulaGrid->SetCells(3, 2, "=(1999,期初借方)");
    f->FormulaGrid->SetCells(4, 2, "=(1999,期末借方)");
    std::vector<std::string> parents, missing, uneven;
    f->FormalCheck(parents, missing, uneven);
    EXPECT_EQ(missing, std::vector<std::string>{"1999"});
    // Locked: saving is refused; another operator's lock is not taken over.
    ASSERT_TRUE(f->FormulasEditable);
    EXPECT_TRUE(f->ToggleLock());
    EXPECT_FALSE(f->FormulasEditable);
    EXPECT_EQ(f->SaveFormulas(), "公式已锁定，不能被修改！");
    EXPECT_TRUE(f->ToggleLock());
    EXPECT_TRUE(f->FormulasEditable);
    Exec("update d_CW_ReportMain set LockEid = '00002' where Id = 1");
    EXPECT_FALSE(f->ToggleLock());
    EXPECT_FALSE(f->FormulasEditable);
    EXPECT_EQ(Scalar("select LockEid from d_CW_ReportMain where Id = 1").toString(), "00002");
    Exec("update d_CW_ReportMain set LockEid = '' where Id = 1");
    // Defaults restored; an archive reopened.
    ASSERT_TRUE(f->RestoreDefaults());
    EXPECT_EQ(stored(), before);
    f->SumFor(2);
    const std::string total = f->StatementGrid->GetCells(4, 19);
    const int id = f->Archive("2月报表", "制表单位:O'Neil");
    ASSERT_GT(id, 0);
    f->StatementGrid->SetCells(4, 19, "");
    f->OpenArchive(id);
    EXPECT_EQ(f->StatementGrid->GetCells(4, 19), total);
}

// 计算 reads the books as they are now: March's profit carried forward
// while the balance sheet stays open moves it into 未分配利润, and the sheet
// computed again balances.
TEST_F(StatementWindow, ComputingAgainReadsTheBooksAsTheyAreNow)
{
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    f->SumFor(3);
    const auto cell = [&](int col, int row) { return StrToAmount(f->StatementGrid->GetCells(col, row)); };
    const double retained = cell(8, 17);
    // March's profit is not carried yet: the sheet cannot balance.
    ASSERT_GT(std::fabs(cell(4, 19) - cell(8, 19)), 1.0);
    TParams out;
    ASSERT_EQ(DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                            {Variant(1), Variant(Day("03-31")), Variant("00000"), Variant(0), Variant("")}, &out),
              0);
    const double carried = Real("select coalesce(sum(lend - debit), 0) from d_cw_Account where BId = '0000500004' and BilId = " +
                                std::to_string(out.FindParam("@NewBilID")->AsInteger()));
    ASSERT_GT(std::fabs(carried), 1.0);
    f->SumFor(3);
    EXPECT_NEAR(cell(8, 17), retained + carried, 0.005);
    EXPECT_NEAR(cell(4, 19), cell(8, 19), 0.005);
}

// An account added while the sheet is open: 计算 reads it, and the formula
// check that follows counts every reference against the account it names.
TEST_F(StatementWindow, TheFormulaCheckFollowsTheAccountsComputedWith)
{
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(DmExecuteProc("d_BAS_InsertB;1",
                   {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Name", "@DC",
                    "@CashWater", "@Msg"},
                   {Variant("A"), Variant(""), Variant("00001"), Variant("应收股利"), Variant("1121"), Variant(""),
                    Variant(""), Variant(0), Variant("应收股利"), Variant(0), Variant(0), Variant("")}),
              0);
    f->SumFor(3);
    std::vector<int> parents, missing, uneven;
    f->FormalCheckRows(parents, missing, uneven);
    const int accounts = f->cdsBursary->RecordCount();
    ASSERT_EQ(f->TraceGrid->RowCount, accounts);
    int r = 0;
    for (f->cdsBursary->First(); !f->cdsBursary->Eof(); f->cdsBursary->Next(), ++r) {
        const std::string code = f->cdsBursary->FieldByName("PerSonCode")->AsString();
        ASSERT_EQ(f->TraceGrid->GetCells(10, r), code) << r;
        // Every balance-sheet account of the demo chart is named at the
        // year's start and at the end, on its own side: 1131 (应收账款) by
        // C4 and D4 of the formula grid's row 5.
        if (code == "1131") {
            EXPECT_EQ(f->TraceGrid->GetCells(1, r), "1");
            EXPECT_EQ(f->TraceGrid->GetCells(3, r), "1");
            EXPECT_EQ(f->TraceGrid->GetCells(9, r), "C5,D5");
        }
    }
    // The new account is named by no formula.
    std::vector<std::string> p, m, u;
    f->FormalCheck(p, m, u);
    EXPECT_NE(std::find(u.begin(), u.end(), "1121"), u.end());
    EXPECT_TRUE(m.empty());
}

// An account stopped (停用) while it holds a balance keeps that balance in
// the sheet, and the sheet still computes.
TEST_F(StatementWindow, AStoppedAccountWithABalanceStaysInTheSheet)
{
    // 待处理财产损溢 (1911) closes March at 201.46 in the demo books.
    const double held = Real("select DebitYe3 from d_Bursary where Id = '0000100018'");
    ASSERT_GT(held, 1.0);
    TfrmReport* before = OpenReport('B');
    ASSERT_NE(before, nullptr);
    before->SumFor(3);
    const std::string total = before->StatementGrid->GetCells(4, 19);
    EXPECT_NEAR(StrToAmount(before->StatementGrid->GetCells(4, 15)), held, 0.005);
    // Stopped as the account dialog's 停用 stores it.
    Exec("update d_Bursary set deleted = 1 where Id = '0000100018'");
    ASSERT_EQ(Count("select count(*) from d_Bursary where Id = '0000100018' and deleted = 1"), 1);

    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    std::string msg;
    int col = 0, row = 0;
    EXPECT_TRUE(f->CheckAll(msg, col, row)) << msg;
    f->SumFor(3);
    EXPECT_NEAR(StrToAmount(f->StatementGrid->GetCells(4, 15)), held, 0.005);
    EXPECT_EQ(f->StatementGrid->GetCells(4, 19), total);
}

TEST_F(StatementWindow, PagesEditSwitchHighlightAndFormulaEdits)
{
    const std::string year = std::to_string(LoginYear());
    EXPECT_EQ(TfrmReport::PeriodCaption(3), year + "年03月报表");
    EXPECT_EQ(TfrmReport::PeriodCaption(12), year + "年12月报表");
    EXPECT_EQ(TfrmReport::PeriodCaption(0), year + "年报表");
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->CurrentPage(), 0);
    EXPECT_EQ(std::string(f->tsReport->Caption), TfrmReport::PeriodCaption(f->Sum.ReportPeriod));
    EXPECT_EQ(std::string(f->tsFormula->Caption), "计算公式");
    EXPECT_EQ(std::string(f->lblUnit->Caption), "制表单位：" + CompanyName);
    // The wizard works on the formula page only.
    ExpectMsgDlg("请选择公式页才能进行公式设置！");
    f->btnGuideClick();
    Modal.Verify();

    f->ShowPage(1);
    ASSERT_EQ(f->CurrentPage(), 1);
    // The current cell: its name, its formula, the fixed cells of its row and
    // column highlighted; the previous ones put back.
    f->FormulaGrid->Col = 3;
    f->FormulaGrid->Row = 6;
    EXPECT_EQ(std::string(f->pnlCell->Caption), "C5");
    EXPECT_EQ(std::string(f->edtFormat->Text), f->FormulaGrid->GetCells(3, 6));
    EXPECT_EQ(f->FormulaGrid->GetColorCell(0, 6), clGray);
    EXPECT_EQ(f->FormulaGrid->GetColorCell(3, 0), clGray);
    f->FormulaGrid->Col = 8;
    f->FormulaGrid->Row = 20;
    EXPECT_EQ(std::string(f->pnlCell->Caption), "H19");
    EXPECT_EQ(f->FormulaGrid->GetColorCell(0, 20), clGray);
    EXPECT_EQ(f->FormulaGrid->GetColorCell(8, 0), clGray);
    EXPECT_NE(f->FormulaGrid->GetColorCell(0, 6), clGray);
    EXPECT_NE(f->FormulaGrid->GetColorCell(3, 0), clGray);

    // Typing needs both the unlocked formulas and the switch down.
    ASSERT_TRUE(f->FormulasEditable);
    EXPECT_FALSE(f->btnEdit->Down);
    EXPECT_TRUE(f->edtFormat->ReadOnly);
    EXPECT_FALSE(f->FormulaGrid->GetOptions().Contains(goEditing));
    karst::uitest::Click(f->btnEdit);
    ASSERT_TRUE(f->btnEdit->Down);
    EXPECT_FALSE(f->edtFormat->ReadOnly);
    EXPECT_TRUE(f->FormulaGrid->GetOptions().Contains(goEditing));
    EXPECT_TRUE(f->FormulaGrid->GetEditCell(3, 2));
    EXPECT_TRUE(f->FormulaGrid->GetEditCell(8, 20));
    EXPECT_FALSE(f->FormulaGrid->GetEditCell(1, 2));
    EXPECT_FALSE(f->FormulaGrid->GetEditCell(5, 2));
    EXPECT_FALSE(f->FormulaGrid->GetEditCell(3, 1));
    ASSERT_TRUE(f->ToggleLock());
    EXPECT_TRUE(f->edtFormat->ReadOnly);
    EXPECT_FALSE(f->FormulaGrid->GetEditCell(3, 2));
    ASSERT_TRUE(f->ToggleLock());
    EXPECT_FALSE(f->edtFormat->ReadOnly);

    // A grid edit: a formula failing the check is told and the old text put
    // back; a valid one stays trimmed.
    f->FormulaGrid->Col = 3;
    f->FormulaGrid->Row = 6;
    const std::string c5 = f->FormulaGrid->GetCells(3, 6);
    const auto gridEdit = [&](const std::string& text) {
        f->FormulaGrid->SendGridMessage(WM_CELLBEGIN, 3, 6);
        f->FormulaGrid->SetCells(3, 6, text);
        f->FormulaGrid->SendGridMessage(WM_CELLDONE, 3, 6);
    };
    // A dangling operator is refused, saying why.
    ExpectMsgDlg("公式不完整：运算符的前后都必须有单元格或科目！");
    gridEdit("=C1+");
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), c5);
    ExpectMsgDlg("科目编码“10A1“必须是数字！");
    gridEdit("=(10A1,期初借方)");
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), c5);
    gridEdit(" =C1+C2 ");
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=C1+C2");
    EXPECT_EQ(std::string(f->edtFormat->Text), "=C1+C2");
    // The same typed into the cell with the keys: a valid formula stays, a
    // faulty one is told and the cell gets its formula back; the names of
    // the lines take no typing.
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->FormulaGrid, 3, 6, "=C1+C3"));
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=C1+C3");
    ExpectMsgDlg("科目编码“10A1“必须是数字！");
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->FormulaGrid, 3, 6, "=(10A1,期初借方)"));
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=C1+C3");
    const std::string name = f->FormulaGrid->GetCells(1, 6);
    EXPECT_FALSE(karst::testing::TypeIntoCell(f->FormulaGrid, 1, 6, "x"));
    EXPECT_EQ(f->FormulaGrid->GetCells(1, 6), name);
    f->FormulaGrid->Col = 3;
    f->FormulaGrid->Row = 6;
    // The formula edit: a valid text goes into the current cell on leaving
    // it, a faulty one is told and the cell keeps its formula.
    f->edtFormat->Text = "=(1001,期末借方)";
    EXPECT_TRUE(f->CommitFormatEdit());
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=(1001,期末借方)");
    f->edtFormat->Text = "=(1001,本期借方累计)";
    ExpectMsgDlg("金额类型“本期借方累计");
    EXPECT_FALSE(f->CommitFormatEdit());
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=(1001,期末借方)");
    // With the switch up the formula edit changes nothing.
    karst::uitest::Click(f->btnEdit);
    EXPECT_FALSE(f->btnEdit->Down);
    f->edtFormat->Text = "=C1";
    EXPECT_TRUE(f->CommitFormatEdit());
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=(1001,期末借方)");

    // 计算 with a faulty formula shows the formula page at that cell.
    f->FormulaGrid->SetCells(4, 9, "=(10A1,期末借方)");
    f->ShowPage(0);
    ExpectMsgDlg("必须是数字");
    f->btnSumClick();
    Modal.Verify();
    EXPECT_EQ(f->CurrentPage(), 1);
    EXPECT_EQ(f->FormulaGrid->Col, 4);
    EXPECT_EQ(f->FormulaGrid->Row, 9);
    EXPECT_EQ(std::string(f->pnlCell->Caption), "D8");
}

// A formula typed below the statement's last line makes a new line: it is
// computed, checked and saved with the others, and the statement opened
// again shows it.
TEST_F(StatementWindow, AFormulaTypedBelowTheLastLineIsANewLine)
{
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->LineCount, 19);
    f->SumFor(3);
    const int archived = f->Archive("3月报表", "");
    ASSERT_GT(archived, 0);
    f->ShowPage(1);
    karst::uitest::Click(f->btnEdit);
    ASSERT_TRUE(f->btnEdit->Down);
    // A check line under 资产总计: total assets less liabilities and equity.
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->FormulaGrid, 3, 21, "=C19-G19"));
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->FormulaGrid, 4, 21, "=D19-H19"));
    ASSERT_EQ(f->FormulaGrid->GetCells(4, 21), "=D19-H19");
    f->SumFor(3);
    const auto cell = [&](int col, int row) { return StrToAmount(f->StatementGrid->GetCells(col, row)); };
    ASSERT_EQ(f->LineCount, 20);
    // March's profit is not carried yet: the check line shows it.
    EXPECT_GT(std::fabs(cell(4, 20)), 1.0);
    EXPECT_NEAR(cell(4, 20), cell(4, 19) - cell(8, 19), 0.005);
    EXPECT_NEAR(cell(3, 20), 0, 0.005);
    // A faulty formula on the new line stops the save like any other.
    f->FormulaGrid->SetCells(3, 21, "=(10A1,期初借方)");
    EXPECT_EQ(f->SaveFormulas(), "科目编码“10A1“必须是数字！");
    f->FormulaGrid->SetCells(3, 21, "=C19-G19");
    EXPECT_EQ(f->SaveFormulas(), "保存成功！");
    EXPECT_EQ(Count("select count(*) from d_CW_ReportDetail where Mid = 1"), 20);
    EXPECT_EQ(Scalar("select D from d_CW_ReportDetail where Mid = 1 and RowNo = 20").toString(), "=D19-H19");
    TfrmReport* again = OpenReport('B');
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->LineCount, 20);
    EXPECT_EQ(again->FormulaGrid->GetCells(4, 21), "=D19-H19");
    again->SumFor(3);
    EXPECT_EQ(again->StatementGrid->GetCells(1, 20), "");
    EXPECT_EQ(again->StatementGrid->GetCells(4, 20), f->StatementGrid->GetCells(4, 20));
    // Two more lines, named on no line: an archive of the old nineteen lines
    // opened, then computed again, shows the lines of the formulas.
    ASSERT_TRUE(again->EditFormula(3, 22, "=C1").empty());
    ASSERT_TRUE(again->EditFormula(3, 23, "=C2").empty());
    again->SumFor(3);
    ASSERT_EQ(again->LineCount, 22);
    again->OpenArchive(archived);
    EXPECT_EQ(again->StatementGrid->RowCount, 21);
    again->SumFor(3);
    ASSERT_EQ(again->StatementGrid->RowCount, 24);
    EXPECT_EQ(again->StatementGrid->GetCells(1, 19), "资产总计");
    EXPECT_EQ(again->StatementGrid->GetCells(4, 20), f->StatementGrid->GetCells(4, 20));
    EXPECT_EQ(again->StatementGrid->GetCells(3, 22), again->StatementGrid->GetCells(3, 2));
    EXPECT_EQ(again->StatementGrid->GetCells(3, 23), "");
}

// The formula edit shows the current cell's formula after 取默认公式 and
// after the wizard changed it: leaving the edit stored the text it still
// held, so the formula typed before took the restored default's (or the
// wizard's) place again.
TEST_F(StatementWindow, TheFormulaEditFollowsDefaultsAndTheWizard)
{
    TfrmReport* f = OpenReport('G');
    ASSERT_NE(f, nullptr);
    f->ShowPage(1);
    karst::uitest::Click(f->btnEdit);
    ASSERT_TRUE(f->btnEdit->Down);
    f->FormulaGrid->Col = 3;
    f->FormulaGrid->Row = 5;
    const std::string byDefault = f->FormulaGrid->GetCells(3, 5);
    ASSERT_EQ(byDefault, "=C1-C2-C3");
    f->edtFormat->Text = "=C1-C2";
    ASSERT_TRUE(f->CommitFormatEdit());
    ASSERT_EQ(f->FormulaGrid->GetCells(3, 5), "=C1-C2");
    ASSERT_EQ(f->SaveFormulas(), "保存成功！");
    ASSERT_TRUE(f->RestoreDefaults());
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 5), byDefault);
    EXPECT_EQ(std::string(f->edtFormat->Text), byDefault);
    EXPECT_TRUE(f->CommitFormatEdit());
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 5), byDefault);

    Modal.ExpectForm("TfrmFormulaGuide", [&](TForm& form) {
        static_cast<TfrmFormulaGuide&>(form).edtResult->Text = "=C1";
        form.ModalResult = mrOk;
    });
    f->btnGuideClick();
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 5), "=C1");
    EXPECT_EQ(std::string(f->edtFormat->Text), "=C1");
    EXPECT_TRUE(f->CommitFormatEdit());
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 5), "=C1");
    EXPECT_EQ(f->StatementGrid->GetCells(3, 4), f->StatementGrid->GetCells(3, 1));
}

TEST_F(StatementWindow, FormulaEditChecksOnlyWhenTheFocusMovesWithinTheWindow)
{
    TfrmReport* f = OpenReport('B');
    ASSERT_NE(f, nullptr);
    f->ShowPage(1);
    ProcessEvents();
    karst::uitest::Click(f->btnEdit);
    ASSERT_TRUE(f->btnEdit->Down);
    f->FormulaGrid->Col = 3;
    f->FormulaGrid->Row = 6;
    const std::string c5 = f->FormulaGrid->GetCells(3, 6);
    f->edtFormat->SetFocus();
    ProcessEvents();
    ASSERT_TRUE(f->edtFormat->Widget()->hasFocus());
    f->edtFormat->Text = "=(1001,本期借方累计)";
    // Another window takes the focus and gives it back (as the message box
    // does): the edit is still the window's own, nothing is checked, so a
    // faulty formula is told once and not again and again.
    TForm other(nullptr);
    auto* otherEdit = new TEdit(&other);
    otherEdit->Parent = &other;
    other.Show();
    otherEdit->SetFocus();
    ProcessEvents();
    ASSERT_TRUE(otherEdit->Widget()->hasFocus());
    other.Hide();
    f->edtFormat->SetFocus();
    ProcessEvents();
    ASSERT_TRUE(f->edtFormat->Widget()->hasFocus());
    Modal.Verify();
    // Leaving it for the grid checks it: told, the cell keeps its formula.
    ExpectMsgDlg("金额类型“本期借方累计");
    f->FormulaGrid->SetFocus();
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), c5);
    // Corrected and left: the cell takes it.
    f->edtFormat->Text = "=C1+C2";
    f->edtFormat->SetFocus();
    ProcessEvents();
    f->FormulaGrid->SetFocus();
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(f->FormulaGrid->GetCells(3, 6), "=C1+C2");
}

TEST_F(StatementWindow, PrintsTheCurrentPageAndShowsTheCheckWindow)
{
    TfrmReport* f = OpenReport('G');
    ASSERT_NE(f, nullptr);
    f->SumFor(2);
    ASSERT_EQ(f->CurrentPage(), 0);
    TRecordingPrintLibrary printer;
    TPrintLibrary* previous = SetPrintLibrary(&printer);
    f->btnPrintClick();
    f->ShowPage(1);
    f->btnPrintClick();
    SetPrintLibrary(previous);
    ASSERT_EQ(printer.Calls.size(), 2u);
    EXPECT_EQ(printer.Calls[0].ReportName, "利润表1.KTX");
    EXPECT_EQ(printer.Calls[1].ReportName, "利润表2.KTX");
    const auto at = [](const TDataPacket& body, int row, const char* field) {
        const int c = body.IndexOfColumn(field);
        return c < 0 || row >= body.RowCount() ? std::string("<none>") : body.Rows[size_t(row)][size_t(c)].toString();
    };
    // Page 1: every computed line, the last one too; no hidden column.
    const TDataPacket& lines = printer.Calls[0].Body;
    ASSERT_EQ(lines.RowCount(), 16);
    EXPECT_EQ(at(lines, 0, "项目"), "一、主营业务收入");
    EXPECT_EQ(at(lines, 15, "本年累计数"), f->StatementGrid->GetCells(4, 16));
    EXPECT_EQ(lines.IndexOfColumn("E"), -1);
    // Page 2: the captions row, then the formulas as shown.
    const TDataPacket& formulas = printer.Calls[1].Body;
    ASSERT_GE(formulas.RowCount(), 17);
    EXPECT_EQ(at(formulas, 0, "C"), "本月数");
    EXPECT_EQ(at(formulas, 1, "D"), f->FormulaGrid->GetCells(4, 2));
    EXPECT_EQ(at(formulas, 1, "D"), "=(5101,本年贷方累计)-(5403,本年借方累计)");

    // The check window: two codes not found both listed, one more row than
    // entries; the minimum rows of the other lists.
    f->FormulaGrid->SetCells(3, 2, "=(1999,本期贷方累计)+(1998,本期贷方累计)");
    const int before = Screen->FormCount();
    f->btnCheckFormalClick();
    ASSERT_EQ(Screen->FormCount(), before + 1);
    TfrmFormalCheck* check = nullptr;
    for (int i = 0; i < Screen->FormCount() && !check; ++i)
        check = dynamic_cast<TfrmFormalCheck*>(Screen->Forms(i));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(std::string(check->Caption), "公式检测结果");
    ASSERT_EQ(check->gdMissing->RowCount, 1 + 4);
    EXPECT_EQ(check->gdMissing->GetCells(1, 1), "1999");
    EXPECT_EQ(check->gdMissing->GetCells(1, 2), "1998");
    EXPECT_EQ(check->gdMissing->GetCells(TfrmFormalCheck::CellsColumn, 1), "C2");
    EXPECT_EQ(check->gdMissing->GetCells(1, 3), "");
    EXPECT_EQ(check->gdMissing->GetColWidths(2), -1);
    EXPECT_NE(check->gdUneven->GetColWidths(2), -1);
    EXPECT_GE(check->gdParents->RowCount, 1 + 4);
    EXPECT_GE(check->gdUneven->RowCount, 1 + 8);
    EXPECT_EQ(check->gdUneven->GetCells(3, 0), "本期借方累计");
    EXPECT_EQ(check->gdUneven->GetCells(6, 0), "本年贷方累计");
    check->Close();
    ProcessEvents();
}

} // namespace
} // namespace ledgertest
