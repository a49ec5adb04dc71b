// The posting wizard, the carry-forward and the month close dialogs opened
// from the menu's openers on the demo's open March, offscreen: audit-cancel,
// post and undo through the wizard's pages, carry forward with immediate
// posting, the month close refused and then made, and its undo. The books'
// check runs after every test.
#include "platform/sql/Database.h"
#include "LedgerChecker.h"
#include "LedgerOpeners.h"
#include "MasterDataOpeners.h"
#include "uBilCount.h"
#include "uLedgerChecke.h"
#include "uLedgerClose.h"
#include "uLedgerConBox.h"
#include "uAssistantBook.h"
#include "ParamsList.h"
#include "uAccountCite.h"
#include "uClientDataSet.h"
#include "uMDIParent.h"
#include "KarstVibGrid.h"
#include "KarstToolBar.h"

#include "KarstOther.h"
#include "testing/ClientUiFixture.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cmath>

#include "database/TemplateBuilder.h"

namespace ledgertest {
namespace {

using karst::ledger::TfrmAccounter;
using karst::ledger::TfrmJZSY;
using karst::ledger::TfrmSetMonthOver;
using karst::ledger::TfrmYearClose;
using namespace karst::uitest;

class LedgerCloseWindow : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterMasterDataOpeners();
        RegisterLedgerOpeners();
        LoadSystemSwitches();
        LoadCurrentPeriod();
        OperatorID = "00000";
        LoginDateText = std::to_string(karst::database::DemoYear) + "-03-31";
    }
    void AfterMainClosed() override
    {
        if (!HasFatalFailure() && dm) {
            const int period = static_cast<int>(Scalar("select SValue from d_SystemData where SName = 'Period'").toInt64());
            for (const auto& f : CheckLedger([this](const std::string& sql) { return Query(sql); }, period))
                ADD_FAILURE() << f;
        }
    }
    long long Count(const std::string& sql) { return Scalar(sql).isEmptyOrNull() ? 0 : Scalar(sql).toInt64(); }
    // The books after a step: the ledger holds, and every partner's
    // auxiliary book of 应收账款 / 应付账款 ends on its balance of
    // receivables / payables (all its bills being cited), as of the
    // current period's end.
    void ExpectBooks(const std::string& step)
    {
        SCOPED_TRACE(step);
        const int period = static_cast<int>(Scalar("select SValue from d_SystemData where SName = 'Period'").toInt64());
        for (const auto& f : CheckLedger([this](const std::string& sql) { return Query(sql); }, period))
            ADD_FAILURE() << f;
        std::string start, end;
        GetPeriodDates(std::min(period, 12), start, end);
        const struct {
            const char* kind;
            const char* account;
            const char* balance;
        } books[] = {{"C", "0000100005", "YSAmount"}, {"P", "0000200001", "-YFAmount"}};
        for (const auto& b : books) {
            TSClientDataSet ds;
            ASSERT_EQ(DmOpenProc("D_CW_FeiYongBook;1",
                                 {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                                 {Variant(b.kind), Variant(b.account), Variant(""), Variant(""), Variant(""),
                                  Variant(start), Variant(end), Variant("1")},
                                 &ds),
                      0);
            int partners = 0;
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const std::string uid = Trim(ds.FieldByName("ID")->AsString());
                const double closing = ds.FieldByName("Amount")->AsFloat() + ds.FieldByName("Debit")->AsFloat() -
                                       ds.FieldByName("Credit")->AsFloat();
                const double owed = Scalar(std::string("select ifnull(sum(") + b.balance + "), 0) from d_ArapMove where Uid = '" +
                                           uid + "' and Date <= '" + end + "'")
                                        .toDouble();
                EXPECT_NEAR(closing, owed, 0.005) << b.kind << " " << uid;
                partners += std::fabs(owed) > 0.005 ? 1 : 0;
            }
            EXPECT_GT(partners, 0) << b.kind;
        }
    }
    // 期末结账 from the menu with 是 to the depreciation question: the
    // server's answer `message`; true when the dialog closed with the month.
    bool MonthClose(const char* message)
    {
        bool closed = false;
        Modal.ExpectForm("TfrmSetMonthOver", [this, message, &closed](TForm& form) {
            auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
            ExpectMsgDlg("计提折旧", "Yes");
            ExpectMsgDlg(message);
            Click(f.btnOK);
            closed = f.ModalResult == mrOk;
            if (!closed)
                f.ModalResult = mrCancel;
        });
        EXPECT_TRUE(Open("OpenSetMonthOver", 'C'));
        Modal.Verify();
        return closed;
    }
    // Every month left to December audited, posted, carried forward and
    // closed through the server.
    void CloseEveryMonth()
    {
        for (int m = CurrentPeriod; m <= 12; ++m) {
            Exec("update d_CW_Bilndx set Checke = '00000', Accounter = '00000' where draft = 2 and Accounter = ''");
            TParams out;
            const int carry = DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                                            {Variant(1), Variant(""), Variant("00000"), Variant(0), Variant("")}, &out);
            ASSERT_TRUE(carry == 0 || carry == -2) << m;
            Exec("update d_CW_Bilndx set Checke = '00000', Accounter = '00000' where draft = 2 and Accounter = ''");
            ASSERT_EQ(DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(0), Variant("")}, &out), 0) << m;
        }
        LoadCurrentPeriod();
        ASSERT_EQ(CurrentPeriod, 13);
    }
    bool Open(const char* opener, char kind)
    {
        TOpenerArgs a;
        a.Kind = kind;
        return TOpenerTable::Instance().Open(opener, a);
    }
    // Drives the wizard through its pages with its buttons and runs the
    // operation over the whole period.
    void Wizard(char kind, const std::string& message)
    {
        Modal.ExpectForm("TfrmAccounter", [this, message](TForm& form) {
            auto& f = dynamic_cast<TfrmAccounter&>(form);
            EXPECT_EQ(f.Page, 1);
            Click(f.Next_Button);
            EXPECT_EQ(f.Page, 2);
            EXPECT_TRUE(f.ListLoaded);
            EXPECT_GT(f.ListedVouchers(), 0);
            Click(f.Next_Button);
            EXPECT_EQ(f.Page, 3);
            ExpectMsgDlg(message);
            Click(f.Next_Button);
            EXPECT_EQ(f.Page, 4);
            EXPECT_EQ(std::string(f.Cancel_Button->Caption), "确定(&X)");
            EXPECT_NE(std::string(f.Return_Label2->Caption).find("其中成功"), std::string::npos);
            Click(f.Cancel_Button);
        });
        EXPECT_TRUE(Open("OpenAccounter", kind));
        Modal.Verify();
    }
};

TEST_F(LedgerCloseWindow, PostCarryForwardAndCloseTheMonthFromTheMenu)
{
    // The month's bills are cited first, as the accountant does, through
    // the cite window: one voucher each.
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    ASSERT_TRUE(Open("OpenAccountCite", ' '));
    Modal.Verify();
    auto* cite = dynamic_cast<karst::ledger::TfrmAccountCite*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(cite, nullptr);
    if (cite->DataRows() > 0) {
        ExpectMsgDlg("您确定要将作了标记的单据引入至凭证吗？", "Yes");
        ExpectMsgDlg("引入凭证完成");
        EXPECT_GT(cite->CiteVouchers(), 0);
        Modal.Verify();
    }
    cite->Close();
    ProcessEvents();
    EXPECT_EQ(Count("select count(*) from d_ArapMove m join d_Bilndx b on b.BilId = m.BilId where b.VchBilId = 0"), 0);
    ExpectBooks("bills cited");

    // Audit the period's vouchers, then refuse the month close with them
    // unposted.
    for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
        ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                {Variant(11), row[0], Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
                  0);
    // Declining the depreciation question closes the dialog, month open.
    Modal.ExpectForm("TfrmSetMonthOver", [this](TForm& form) {
        auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
        ExpectMsgDlg("计提折旧", "No");
        // Enter answers as 确定 does.
        EXPECT_EQ(f.DefaultButton(), f.btnOK);
        PressKey(f.btnOK, VK_RETURN);
        EXPECT_EQ(f.ModalResult, mrCancel);
    });
    EXPECT_TRUE(Open("OpenSetMonthOver", 'C'));
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1 and period = 3"), 0);
    EXPECT_FALSE(MonthClose("未记账"));

    Wizard('C', "本次撤销审核操作成功！");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Checke <> ''"), 0);
    ExpectBooks("audit cancelled");
    for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and CheckError = ''").rows)
        ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                {Variant(11), row[0], Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
                  0);
    Wizard('W', "本次记账操作成功！");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter = ''"), 0);
    ExpectBooks("posted");

    // Everything posted, but income and costs not carried forward: the
    // close is refused and names the step that is missing.
    ASSERT_GT(Count("select count(*) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"
                    " and (abs(DebitYe3) > 0.001 or abs(LendYe3) > 0.001)"),
              0);
    EXPECT_FALSE(MonthClose("请先结转损益"));
    EXPECT_EQ(CurrentPeriod, 3);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1 and period = 3"), 0);
    ExpectBooks("close refused");

    // Carry forward with immediate posting: the voucher opens posted.
    Modal.ExpectForm("TfrmJZSY", [this](TForm& form) {
        auto& f = dynamic_cast<TfrmJZSY&>(form);
        f.SCheckBox1->Checked = true;
        ExpectMsgDlg("结转损益成功");
        Click(f.btnOK);
        EXPECT_EQ(f.ModalResult, mrOk);
    });
    EXPECT_TRUE(Open("OpenJZSY", ' '));
    Modal.Verify();
    const long long carried = Count("select max(BilId) from d_CW_Bilndx where SourceBilId = -3");
    ASSERT_GT(carried, 0);
    // The new voucher is the window in front once the dialog is gone.
    ProcessEvents();
    auto* shown = dynamic_cast<karst::ledger::TfrmBilCount*>(Main->ActiveMDIChild());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->VoucherId, carried);
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(carried)).toString(), "00000");
    EXPECT_EQ(Count("select count(*) from d_Bursary where (Id like '00003%' or Id like '00004%')"
                    " and (abs(DebitYe3) > 0.001 or abs(LendYe3) > 0.001)"),
              0);
    ExpectBooks("carried forward");

    EXPECT_TRUE(MonthClose("月结存成功！"));
    EXPECT_EQ(CurrentPeriod, 4);
    ExpectBooks("closed");

    // Another workstation closes or reopens a month while the dialog is
    // open: 确定 acts on no other period than the one the dialog shows.
    const auto otherWorkstation = [this](int mode) {
        TParams out;
        ASSERT_EQ(DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(mode), Variant("")}, &out), 0);
    };
    const auto closed = [this] {
        return Query("select period from d_MonthProc where Closed = 1 order by period").rows.size();
    };
    const std::size_t closedMonths = closed();
    Modal.ExpectForm("TfrmSetMonthOver", [&](TForm& form) {
        auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
        EXPECT_NE(std::string(f.Label2->Caption).find("4月"), std::string::npos);
        otherWorkstation(1);
        ExpectMsgDlg("不是窗口显示的4月");
        Click(f.btnOK);
        EXPECT_NE(f.ModalResult, mrOk);
        f.ModalResult = mrCancel;
    });
    EXPECT_TRUE(Open("OpenSetMonthOver", 'U'));
    Modal.Verify();
    EXPECT_EQ(closed(), closedMonths - 1);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1 and period = 2"), 1);
    LoadCurrentPeriod();
    EXPECT_EQ(CurrentPeriod, 3);
    Modal.ExpectForm("TfrmSetMonthOver", [&](TForm& form) {
        auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
        EXPECT_NE(std::string(f.Label2->Caption).find("3月"), std::string::npos);
        otherWorkstation(0);
        ExpectMsgDlg("计提折旧", "Yes");
        ExpectMsgDlg("不是窗口显示的3月");
        Click(f.btnOK);
        EXPECT_NE(f.ModalResult, mrOk);
        f.ModalResult = mrCancel;
    });
    EXPECT_TRUE(Open("OpenSetMonthOver", 'C'));
    Modal.Verify();
    EXPECT_EQ(closed(), closedMonths);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1 and period = 4"), 0);
    LoadCurrentPeriod();
    EXPECT_EQ(CurrentPeriod, 4);
    ExpectBooks("closed elsewhere meanwhile");

    Modal.ExpectForm("TfrmSetMonthOver", [this](TForm& form) {
        auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
        ExpectMsgDlg("撤销月结存成功！");
        Click(f.btnOK);
    });
    EXPECT_TRUE(Open("OpenSetMonthOver", 'U'));
    Modal.Verify();
    EXPECT_EQ(CurrentPeriod, 3);
    ExpectBooks("close undone");

    // Undoing the posting keeps the posted carry-forward... until it is
    // unposted: then it is removed.
    Wizard('U', "本次撤销记账操作成功！");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(carried)), 0);
    ExpectBooks("posting undone");

    // Post and carry forward again, close again: the books hold in April.
    Wizard('W', "本次记账操作成功！");
    Modal.ExpectForm("TfrmJZSY", [this](TForm& form) {
        auto& f = dynamic_cast<TfrmJZSY&>(form);
        f.SCheckBox1->Checked = true;
        ExpectMsgDlg("结转损益成功");
        Click(f.btnOK);
    });
    EXPECT_TRUE(Open("OpenJZSY", ' '));
    Modal.Verify();
    EXPECT_TRUE(MonthClose("月结存成功！"));
    EXPECT_EQ(CurrentPeriod, 4);
    ExpectBooks("closed again");
}

// An operator who may audit and carry forward but not post ticks
// 结转损益凭证立即记账: the voucher is made, the posting's refusal is told,
// and the dialog closes on the voucher as it does when the posting runs.
TEST_F(LedgerCloseWindow, ACarryForwardWhosePostingIsRefusedStillOpensItsVoucher)
{
    for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
        ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                {Variant(11), row[0], Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
                  0);
    Wizard('W', "本次记账操作成功！");
    for (const char* function : {"结转损益", "审核", "凭证录入"})
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select g.GroupId, m.ModuleNo, '" + std::string(51, '1') +
             "' from d_UserGroup g, d_MenuList m where g.Eid = '00001' and m.Caption = '" + function + "'");
    Exec("delete from d_Right where GroupId = (select GroupId from d_UserGroup where Eid = '00001') and ModuleNO ="
         " (select ModuleNo from d_MenuList where Caption = '记账')");
    LoginAs("00001");
    const long long before = Count("select count(*) from d_CW_Bilndx where SourceBilId = -3");
    Modal.ExpectForm("TfrmJZSY", [this](TForm& form) {
        auto& f = dynamic_cast<TfrmJZSY&>(form);
        f.SCheckBox1->Checked = true;
        ExpectMsgDlg("结转损益成功");
        ExpectMsgDlg("没有【记账】的权限");
        Click(f.btnOK);
        EXPECT_EQ(f.ModalResult, mrOk);
        if (f.ModalResult != mrOk)
            f.ModalResult = mrCancel;
    });
    EXPECT_TRUE(Open("OpenJZSY", ' '));
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where SourceBilId = -3"), before + 1);
    const long long carried = Count("select max(BilId) from d_CW_Bilndx where SourceBilId = -3");
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(carried)).toString(), "");
    ProcessEvents();
    auto* shown = dynamic_cast<karst::ledger::TfrmBilCount*>(Main->ActiveMDIChild());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->VoucherId, carried);
    LoginAs("00000");
    ExpectBooks("carried forward, unposted");
}

TEST_F(LedgerCloseWindow, PostingWizardShowsOnePageAtATimeAndPostsTheChosenNumbers)
{
    // The administrator, who may open vouchers.
    OperatorID = "00000";
    for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
        ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                {Variant(11), row[0], Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
                  0);
    const long long vouchers = Count("select count(*) from d_CW_Bilndx where period = 3 and draft = 2");
    const long long toPost = Count("select count(*) from d_CW_Bilndx where period = 3 and draft = 2 and No between 1 and 2"
                                   " and Checke <> '' and CheckError = '' and Accounter = ''");
    const long long postedBefore = Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter <> ''");
    const long long postedBeyond = Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter <> '' and No > 2");
    ASSERT_GT(toPost, 0);
    ASSERT_LT(postedBefore + toPost, vouchers);
    Modal.ExpectForm("TfrmAccounter", [&](TForm& form) {
        auto& f = dynamic_cast<TfrmAccounter&>(form);
        const auto shown = [&f] {
            return std::vector<bool>{f.Panel1->Visible, f.Panel2->Visible, f.Panel3->Visible, f.Panel4->Visible};
        };
        // Page 1: what posting does, with the warning in blue.
        EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
        EXPECT_TRUE(f.RecordLabel3->Visible);
        EXPECT_FALSE(f.Load_Button->Enabled);
        EXPECT_FALSE(f.Up_Button->Enabled);
        // Page 2: the period's vouchers; 调阅凭证 opens the current one as a dialog.
        Click(f.Next_Button);
        EXPECT_EQ(shown(), (std::vector<bool>{false, true, false, false}));
        EXPECT_TRUE(f.Load_Button->Enabled);
        EXPECT_EQ(f.ListedVouchers(), vouchers);
        EXPECT_EQ(f.GrdMain->RowCount, vouchers + 1);
        EXPECT_EQ(f.GrdMain->GetCellByName("checkeName", 1), "√");
        EXPECT_EQ(f.GrdMain->GetCellByName("Date", 1).substr(5, 2), "03");
        f.GrdMain->Row = 2;
        const int forms = Screen->FormCount();
        Click(f.Load_Button);
        ASSERT_EQ(Screen->FormCount(), forms + 1);
        karst::ledger::TfrmCountDialog* voucher = nullptr;
        for (int i = 0; i < Screen->FormCount() && !voucher; ++i)
            voucher = dynamic_cast<karst::ledger::TfrmCountDialog*>(Screen->Forms(i));
        ASSERT_NE(voucher, nullptr);
        EXPECT_EQ(voucher->VoucherId, StrToIntLoose(f.GrdMain->GetCellByName("BilId", 2)));
        // Above the modal wizard, the voucher takes the input.
        EXPECT_EQ(voucher->windowModality(), Qt::ApplicationModal);
        delete voucher;
        // Back and forth: the list stays as it was.
        Click(f.Up_Button);
        EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
        EXPECT_FALSE(f.Load_Button->Enabled);
        Click(f.Next_Button);
        EXPECT_EQ(f.ListedVouchers(), vouchers);
        // Page 3: the period's dates, numbers 1 to 2 of every type.
        Click(f.Next_Button);
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false}));
        EXPECT_FALSE(f.Load_Button->Enabled);
        std::string start, end;
        GetPeriodDates(3, start, end);
        EXPECT_EQ(f.StartDate_Edit->DateText(), start);
        EXPECT_EQ(f.EndDate_Edit->DateText(), end);
        EXPECT_EQ(std::string(f.cbCountType->Text), "全部凭证");
        TypeText(f.StartNumber_Edit, "1");
        TypeText(f.EndNumber_Edit, "2");
        ExpectMsgDlg("本次记账操作成功！");
        Click(f.Next_Button);
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true}));
        EXPECT_EQ(std::string(f.Return_Label1->Caption), "本期共有凭证：" + std::to_string(vouchers) + " 张");
        EXPECT_EQ(std::string(f.Return_Label2->Caption), "其中成功记账：" + std::to_string(toPost) + " 张");
        EXPECT_FALSE(f.Next_Button->Enabled);
        EXPECT_FALSE(f.Up_Button->Enabled);
        PressKey(&f, VK_ESCAPE);
        EXPECT_EQ(f.ModalResult, mrCancel);
    });
    EXPECT_TRUE(Open("OpenAccounter", 'W'));
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter <> ''"), postedBefore + toPost);
    // Numbers beyond the range stay as they were.
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter <> '' and No > 2"), postedBeyond);
    // Undoing the posting warns of nothing in blue.
    Modal.ExpectForm("TfrmAccounter", [](TForm& form) {
        auto& f = dynamic_cast<TfrmAccounter&>(form);
        EXPECT_EQ(std::string(f.RecordLabel2->Caption), "账,撤销记账后系统将自动删除未记账的结转损益凭证！");
        EXPECT_FALSE(f.RecordLabel3->Visible);
        Click(f.Cancel_Button);
    });
    EXPECT_TRUE(Open("OpenAccounter", 'U'));
    Modal.Verify();
}

TEST_F(LedgerCloseWindow, YearCloseRunsOnlyAfterABackupWasMade)
{
    EXPECT_EQ(karst::ledger::YearCloseBackupName("ZT01", "2026-12-31", "2026-12-31 14:05:09"), "JC_ZT012026-12-31@14-05-09");
    // A long database name is cut (at a whole character) so that the
    // server takes the backup's name, the date and time kept whole.
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "云";
    const std::string cut = karst::ledger::YearCloseBackupName(longName, "2026-12-31", "2026-12-31 14:05:09");
    EXPECT_NO_THROW(karst::sql::CheckBackupName(cut)) << cut;
    EXPECT_EQ(cut.substr(0, 6), "JC_云");
    EXPECT_EQ(cut.substr(cut.size() - 19), "2026-12-31@14-05-09");
    const std::string year = Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString();
    struct Case {
        int backup;
        const char* message;
    } cases[] = {
        {-2, "Windows身份验证"},
        {-1, "自动备份失败"},
        {5, "自动备份失败"},
    };
    for (const Case& c : cases) {
        TfrmYearClose f(nullptr);
        std::string name;
        f.BackUp = [&](const std::string&, const std::string& n) {
            name = n;
            return c.backup;
        };
        ExpectMsgDlg(c.message);
        EXPECT_FALSE(f.Run()) << c.backup;
        Modal.Verify();
        EXPECT_EQ(name.rfind("JC_", 0), 0u);
    }
    // A backup made: the server's refusal (March is open) is reported.
    TfrmYearClose f(nullptr);
    f.BackUp = [](const std::string&, const std::string&) { return 0; };
    ExpectMsgDlg("自动备份");
    ExpectMsgDlg("12月份还没有期末结账，请期末结账后再进行年结存！");
    EXPECT_FALSE(f.Run());
    Modal.Verify();
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString(), year);
    EXPECT_EQ(karst::ledger::YearCloseMessage(-1002), "没有开帐，不需要进行年结存！");
    EXPECT_EQ(karst::ledger::YearCloseMessage(-7), "未知错误，请与开发商联系！");
}

// December closed, the year not yet: 期末结账 and 撤销结账 show December
// (the status bar's month) and the close asks nothing about depreciation,
// there being no month left to depreciate; the server's answer says to
// close the year. They showed "13月" and asked whether to close without the
// depreciation of that month. After the year close January is shown and
// asked about as any month.
TEST_F(LedgerCloseWindow, WithEveryMonthClosedTheDialogsShowDecember)
{
    CloseEveryMonth();
    if (HasFatalFailure())
        return;
    // The demo's cards are not depreciated in any month of the year.
    ASSERT_GT(Count("select count(*) from d_GD_Captial where deleted = 0 and kind <> 1"), 0);
    const auto dialog = [&](char kind, const char* month, const std::vector<std::pair<const char*, const char*>>& messages,
                            bool closes) {
        SCOPED_TRACE(std::string(1, kind) + month);
        Modal.ExpectForm("TfrmSetMonthOver", [&](TForm& form) {
            auto& f = dynamic_cast<TfrmSetMonthOver&>(form);
            EXPECT_EQ(std::string(f.Label2->Caption), std::string("（当前会计期间：") + month + "）");
            for (const auto& [text, button] : messages)
                ExpectMsgDlg(text, button);
            Click(f.btnOK);
            EXPECT_EQ(f.ModalResult == mrOk, closes);
            if (f.ModalResult == mrNone)
                f.ModalResult = mrCancel;
        });
        EXPECT_TRUE(Open("OpenSetMonthOver", kind));
        Modal.Verify();
    };
    dialog('C', "12月", {{"本年的会计期间已全部结账,请年结存!", "OK"}}, false);
    EXPECT_EQ(Count("select SValue from d_SystemData where SName = 'Period'"), 13);
    dialog('U', "12月", {{"撤销月结存成功！", "OK"}}, true);
    EXPECT_EQ(CurrentPeriod, 12);
    dialog('C', "12月", {{"计提折旧", "Yes"}, {"月结存成功！", "OK"}}, true);
    EXPECT_EQ(CurrentPeriod, 13);

    TfrmYearClose y(nullptr);
    y.BackUp = [](const std::string&, const std::string&) { return 0; };
    ExpectMsgDlg("自动备份");
    ExpectMsgDlg("年结存成功");
    ExpectMsgDlg("登陆时间不在开账期间(1)内");
    EXPECT_TRUE(y.Run());
    Modal.Verify();
    EXPECT_EQ(CurrentPeriod, 1);
    dialog('C', "1月", {{"计提折旧", "No"}}, false);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1"), 0);
}

// The year closed on its last day, the session goes on in the new year:
// the login date, the default date of new bills and vouchers, moves to the
// new year's first day and the operator is told. The session kept the
// closed year's date, which the server refused until the next login.
TEST_F(LedgerCloseWindow, AfterTheYearCloseTheSessionWorksInTheNewYear)
{
    const std::string next = std::to_string(karst::database::DemoYear + 1);
    karst::testing::SetSessionLoginDate(karst::database::DemoYear, 12, 31);
    CloseEveryMonth();
    if (HasFatalFailure())
        return;
    TfrmYearClose y(nullptr);
    y.BackUp = [](const std::string&, const std::string&) { return 0; };
    ExpectMsgDlg("自动备份");
    ExpectMsgDlg("年结存成功，点击确认退出！");
    ExpectMsgDlg("登陆时间不在开账期间(1)内，系统将自动将登陆时间调整到开账期间的第一天（" + next + "-01-01）！");
    EXPECT_TRUE(y.Run());
    Modal.Verify();
    EXPECT_EQ(CurrentPeriod, 1);
    EXPECT_EQ(PeriodStartDate.substr(0, 10), next + "-01-01");
    EXPECT_EQ(LoginDateText, next + "-01-01");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", LoginDate), next + "-01-01");

    // The closed year's lines now stand only in the new year's openings: a
    // book from a day of the closed year showed those openings as that
    // day's and none of the movements since (the detail ledger of 银行存款
    // from December 1st opened at the balance of January 1st). The boxes
    // refuse such a start and stay open; the new year's first day is taken.
    const std::string closed = std::to_string(karst::database::DemoYear) + "-12-01";
    const auto ask = [&](const char* form, const std::string& from, const char* refusal, auto&& run) {
        SCOPED_TRACE(std::string(form) + " from " + from);
        bool taken = false;
        Modal.ExpectForm(form, [&](TForm& f) {
            if (*refusal)
                ExpectMsg(refusal);
            f.ModalResult = mrNone;
            if (auto* box = dynamic_cast<TfrmLedgerConBoxParent*>(&f)) {
                // By dates, the start typed as the operator would.
                box->RbDate->Checked = true;
                box->edtStartDate->Date = StrToDate(from);
                box->OkClick();
            }
            taken = f.ModalResult == mrOk;
            if (!taken)
                f.ModalResult = mrCancel;
        });
        run(from);
        Modal.Verify();
        EXPECT_EQ(taken, !*refusal);
    };
    for (const auto& [from, refusal] : {std::pair<std::string, const char*>{closed, "开始时间不在本年内！"}, {next + "-01-01", ""}}) {
        ask("TfrmCWConBox", from, refusal, [&](const std::string& day) {
            TParamsList c;
            c.AddTerm(85, "会计科目", "银行存款", "0000100004");
            c.AddTerm(15, "开始时间", day, day);
            c.AddTerm(16, "结束时间", next + "-01-31", next + "-01-31");
            AskLedgerCondition('0', c);
        });
        ask("TfrmZConbox", from, refusal, [&](const std::string& day) {
            TParamsList z;
            z.AddTerm(15, "开始时间", day, day);
            z.AddTerm(16, "结束时间", next + "-01-31", next + "-01-31");
            z.AddTerm(1, "开始科目", "现金", "0000100003");
            z.AddTerm(2, "结束科目", "银行存款", "0000100004");
            AskRangeCondition(z, '0');
        });
    }

    // The client book of 应收账款 for January, its box asked again from a
    // day of the closed year, then from the year's first day.
    TParamsList c;
    c.AddTerm(1, "会计科目", "应收账款", "0000100005");
    c.AddTerm(18, "开始时间", next + "-01-01", next + "-01-01");
    c.AddTerm(19, "结束时间", next + "-01-31", next + "-01-31");
    TfrmAssistantBook* book = OpenAssistantBook('C', &c);
    ASSERT_NE(book, nullptr);
    for (const auto& [from, refusal] : {std::pair<std::string, const char*>{closed, "开始时间不在本年内！"}, {next + "-01-01", ""}}) {
        SCOPED_TRACE("TfrmCondBox from " + from);
        bool taken = false;
        Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            for (const auto& e : box.Editors)
                if (auto* d = dynamic_cast<TSLabelDate*>(e.Control); d && d->Paratype == 18)
                    d->Date = StrToDate(from);
            if (*refusal)
                ExpectMsg(refusal);
            Click(box.btnOk);
            taken = box.ModalResult == mrOk;
            if (!taken)
                box.ModalResult = mrCancel;
        });
        Click(book->tbtCondition);
        Modal.Verify();
        EXPECT_EQ(taken, !*refusal);
        EXPECT_EQ(book->Params->GetParamValue(18).substr(0, 10), *refusal ? next + "-01-01" : from);
    }
    book->Close();
}

TEST_F(LedgerCloseWindow, AuditListShowsFirstLinesAndAuditsInBulk)
{
    // A voucher marked in error is listed but refused by the batch audit.
    const long long marked = Count("select min(BilId) from d_CW_Bilndx where period = 3 and Checke = ''");
    ASSERT_GT(marked, 0);
    ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                            {Variant(7), Variant(marked), Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
              0);
    const long long lines = Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                  " where b.period = 3 and b.Checke = ''");
    const long long vouchers = Count("select count(*) from d_CW_Bilndx where period = 3 and Checke = ''");
    Modal.ExpectForm("TForm", [](TForm& f) {
        EXPECT_EQ(std::string(f.Caption), "凭证审核条件选择框");
        // A dialog in the middle of the screen, not in its top left corner.
        EXPECT_EQ(f.Position, poScreenCenter);
        EXPECT_GT(f.Left, 0);
        EXPECT_GT(f.Top, 0);
        EXPECT_EQ(f.DefaultButton(), f.Find<TButton>("btnOk"));
        EXPECT_EQ(f.CancelButton(), f.Find<TButton>("btnCanCle"));
        Click(f.Find<TButton>("btnOk"));
    });
    ASSERT_TRUE(Open("OpenChecke", ' '));
    Modal.Verify();
    auto* w = dynamic_cast<karst::ledger::TfrmChecke*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GrdMain->RowCount, lines + 1);
    long long firstLines = 0;
    for (int r = 1; r < w->GrdMain->RowCount; ++r)
        firstLines += w->GrdMain->GetCellByName("Name", r).empty() ? 0 : 1;
    EXPECT_EQ(firstLines, vouchers);
    // 调阅凭证 asks for the right to 凭证录入, as the search does: refused
    // to one who is no operator, the voucher window for the accountant.
    w->GrdMain->Row = 1;
    auto* open = w->Find<TKarstTButton>("tbtOpen");
    ASSERT_NE(open, nullptr);
    const std::string operatorBefore = OperatorID;
    const int windows = Main->MDIChildCount();
    OperatorID = "00005";
    ExpectMsgDlg("你没有这个功能的权限");
    Click(open);
    Modal.Verify();
    EXPECT_EQ(Main->MDIChildCount(), windows);
    OperatorID = "00003";
    Click(open);
    ProcessEvents();
    ASSERT_EQ(Main->MDIChildCount(), windows + 1);
    auto* shown = dynamic_cast<karst::ledger::TfrmBilCount*>(Main->ActiveMDIChild());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->VoucherId, StrToIntLoose(w->GrdMain->GetCellByName("BilId", 1)));
    shown->Close();
    ProcessEvents();
    OperatorID = operatorBefore;
    ExpectMsgDlg("标错");
    w->AuditAll();
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Checke = ''"), 1);
    EXPECT_EQ(Scalar("select Checke from d_CW_Bilndx where BilId = " + std::to_string(marked)).toString(), "");
}

TEST_F(LedgerCloseWindow, CashierListSignsCashVouchersInBulk)
{
    const long long cashVouchers = Count("select count(*) from d_CW_Bilndx b where b.period = 3 and b.Casher = ''"
                                         " and b.CheckError = '' and b.Accounter = '' and exists (select 1 from d_cw_Account a"
                                         " where a.BilId = b.BilId and (a.BId like '0000100003%' or a.BId like '0000100004%'))");
    ASSERT_GT(cashVouchers, 0);
    Modal.ExpectForm("TForm", [](TForm& f) {
        EXPECT_EQ(std::string(f.Caption), "出纳签字条件选择框");
        Click(f.Find<TButton>("btnOk"));
    });
    ASSERT_TRUE(Open("OpenChasher", ' '));
    Modal.Verify();
    auto* w = dynamic_cast<karst::ledger::TfrmChasher*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->GrdMain->RowCount, 1);
    EXPECT_EQ(w->GrdMain->GetCellByName("Month", 1), "03");
    // The totals row under the lines sums what the stored lines say.
    const std::string unsignedCash = "select sum(a.debit), sum(a.lend) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                     " where b.period = 3 and b.Casher = '' and exists (select 1 from d_cw_Account x"
                                     " where x.BilId = b.BilId and (x.BId like '0000100003%' or x.BId like '0000100004%'))";
    const auto totals = Query(unsignedCash).rows.at(0);
    const int last = w->GrdMain->RowCount - 1;
    EXPECT_EQ(w->GrdMain->GetCellByName("Month", last), "合计");
    EXPECT_NEAR(StrToFloatDigits(w->GrdMain->GetCellByName("Debit", last), 2), totals[0].toDouble(), 0.005);
    EXPECT_NEAR(StrToFloatDigits(w->GrdMain->GetCellByName("Lend", last), 2), totals[1].toDouble(), 0.005);
    EXPECT_GT(totals[0].toDouble(), 0);
    w->SignAll();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx b where b.period = 3 and b.Casher = '00000'"), cashVouchers);
    // Signed vouchers leave the list of unsigned ones.
    EXPECT_EQ(w->GrdMain->GetCellByName("Name", 1), "");
}

} // namespace
} // namespace ledgertest
