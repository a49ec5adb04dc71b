// The cashier's dialogs on bad input and the mends: a change checked on its
// new date, the voucher link kept or dropped by a change, a close whose
// system value was missing, the opening items' window under the operator's
// rights, and the refusals of openings, notes and cheques that write nothing.
#include "CashierFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uAddCashDaily.h"
#include "uBankInit.h"
#include "uBillManage.h"
#include "uBursaryCheck.h"
#include "uCashBankDaily.h"
#include "uCheckManage.h"
#include "uCloseAccount.h"
#include "uIniCashCN.h"
#include "uInterface.h"
#include "uOpeners.h"
#include "uSelectBaseDlg.h"
#include "uMDIParent.h"
#include "ParamsList.h"

#include "database/procedures/CashierProcedures.h"
#include "testing/GridTyping.h"
#include "platform/core/DateTime.h"

#include <QLabel>

using cashier::SetDateText;
using karst::uitest::Click;

namespace cashtest {
namespace {

class CashierDialogs : public CashierWindowTest {
protected:
    // The bank openings window, on the bank account's openings.
    TfrmBankInit* OpenBankOpenings()
    {
        if (!OpenBy("OpenBankInit"))
            return nullptr;
        auto* init = Child<TfrmBankInit>();
        if (!init)
            return nullptr;
        init->edtAccount->Text = "银行存款";
        init->edtAccount->Typeid = kBank;
        init->LoadAccount();
        return init;
    }
    // The stored openings of the bank account: the journal's and the statement's.
    void ExpectBankOpenings(double journal, double statement)
    {
        const std::string bank = std::string(" and Bid = '") + kBank + "'";
        EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 1" + bank), journal, 0.001);
        EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 2" + bank), statement, 0.001);
    }
    cashier::JournalEntry Row(long long id)
    {
        TSClientDataSet ds;
        List('C', Day("03-01"), Day("03-31"), &ds);
        cashier::JournalEntry e;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("Id")->AsInteger() == id) {
                e.id = std::to_string(id);
                e.date = Trim(ds.FieldByName("Date")->AsString());
                e.no = Trim(ds.FieldByName("No")->AsString());
                e.bilId = Trim(ds.FieldByName("BilId")->AsString());
                e.voucherNo = Trim(ds.FieldByName("VoucherNo")->AsString());
                e.otherBid = Trim(ds.FieldByName("OtherBid")->AsString());
                e.debit = ds.FieldByName("Debit")->AsFloat();
                e.lend = ds.FieldByName("Lend")->AsFloat();
                e.summary = Trim(ds.FieldByName("Summary")->AsString());
            }
        return e;
    }
};

TEST_F(CashierDialogs, AChangeIsCheckedOnItsNewDateAndKeepsOrDropsTheVoucherLink)
{
    StartInMarch();
    const long long line = Count("select min(a.Rec) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                                 "where b.draft = 2 and a.period = 3 and a.BId = '0000100003'");
    const auto l = Query("select debit, lend from d_cw_Account where Rec = " + std::to_string(line));
    ASSERT_EQ(Save({'C', Day("03-20"), l.rows[0][0].toDouble(), l.rows[0][1].toDouble(), {}, "taken", line}), 0);
    const long long id = LastEntry();
    SetSystem("CloseAccountCN", Day("03-15"));
    auto change = [&](const std::function<void(TfrmAddCashDaily&)>& edit) {
        Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
            EXPECT_FALSE(d.chkContinue->Visible);
            edit(d);
        });
        const cashier::JournalEntry row = Row(id);
        ShowAddCashDaily('E', kCash, "现金", &row);
    };
    // Onto the close day: refused in the dialog, the entry unchanged.
    change([&](TfrmAddCashDaily& d) {
        SetDateText(d.dtpDate, Day("03-15"));
        ExpectMsgDlg("以前的数据已经扎账,不能再录入数据！");
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    EXPECT_EQ(Scalar("select Date from d_cn_BankAccount where Id = " + std::to_string(id)).toString(), Day("03-20"));
    // A change without the picker keeps the link.
    change([&](TfrmAddCashDaily& d) {
        d.edtSummary->Text = "changed";
        Click(d.btnOk);
    });
    EXPECT_EQ(Count("select BilCode from d_cn_BankAccount where Id = " + std::to_string(id)), line);
    EXPECT_EQ(Scalar("select Summary from d_cn_BankAccount where Id = " + std::to_string(id)).toString(), "changed");
    // Emptying the voucher field drops it.
    change([&](TfrmAddCashDaily& d) {
        EXPECT_FALSE(Trim(d.edtVoucher->Text()).empty());
        d.edtVoucher->Text = "";
        d.VoucherTextChanged();
        EXPECT_TRUE(Trim(d.edtOtherBid->Text()).empty());
        Click(d.btnOk);
    });
    EXPECT_EQ(Count("select BilId + BilCode from d_cn_BankAccount where Id = " + std::to_string(id)), 0);
}

// An entry must say what it was: with neither a summary nor a voucher it
// is refused and nothing is written; a summary alone will do.
TEST_F(CashierDialogs, AnEntryNeedsASummaryOrAVoucher)
{
    StartInMarch();
    const long long before = Count("select count(*) from d_cn_BankAccount");
    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        SetDateText(d.dtpDate, Day("03-20"));
        d.edtDebit->Text = "25";
        d.edtSummary->Text = "  ";
        ExpectMsgDlg("请输入摘要或选择凭证！");
        Click(d.btnOk);
        EXPECT_EQ(Count("select count(*) from d_cn_BankAccount"), before);
        d.edtSummary->Text = "零用";
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Summary = '零用'"), 1);
}

TEST_F(CashierDialogs, ACloseIsStoredEvenWithoutItsSystemRow)
{
    StartInMarch();
    Exec("delete from d_SystemData where SName = 'CloseAccountCN'");
    Modal.ExpectForm("TfrmCloseAccount", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmCloseAccount&>(f);
        EXPECT_NE(d.lblLast->Caption.get().find("从未轧账"), std::string::npos);
        SetDateText(d.dtpDate, Day("03-15"));
        ExpectMsgDlg("轧账后", "OK");
        Click(d.btnClose);
    });
    ASSERT_TRUE(OpenBy("OpenCloseAccount"));
    EXPECT_EQ(System("CloseAccountCN"), Day("03-15"));
    EXPECT_EQ(Save({'C', Day("03-15"), 1, 0}), karst::database::kCashierClosedDate);
    // Before the start period once a close is stored.
    Modal.ExpectForm("TfrmCloseAccount", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmCloseAccount&>(f);
        SetDateText(d.dtpDate, Day("02-28"));
        ExpectMsgDlg("轧账日期不能小于出纳账启用期间(3月)");
        Click(d.btnClose);
        Click(d.btnCancel);
    });
    ASSERT_TRUE(OpenBy("OpenCloseAccount"));
}

TEST_F(CashierDialogs, OpeningItemsNeedTheRightToTheirBook)
{
    // The sales clerk's group is given the bank journal, not the statement.
    Exec("delete from d_Right where GroupId = 3 and ModuleNO in (select ModuleNo from d_MenuList"
         " where OnClick in ('银行期初录入', '银行流水账', '银行对账单'))");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '1111111111' from d_MenuList"
         " where OnClick in ('银行期初录入', '银行流水账')");
    LoginAs("00001");
    ASSERT_FALSE(CheckRight("银行对账单"));
    ASSERT_TRUE(CheckRight("银行流水账"));
    auto* init = OpenBankOpenings();
    ASSERT_NE(init, nullptr);
    ExpectMsgDlg(NoRightMessage);
    Click(init->btnCompany);
    EXPECT_EQ(Child<TfrmCashBankDaily>(), nullptr);
    Click(init->btnBank);
    EXPECT_NE(Child<TfrmCashBankDaily>(), nullptr);
}

// The operator types both openings, then keys an open item from 企业未达账
// or 银行未达账 before saving: the window follows the item and keeps the
// openings as typed, so 保存 stores them and the adjusted balances agree.
TEST_F(CashierDialogs, AnOpenItemKeyedBeforeSavingKeepsTheTypedOpenings)
{
    struct Case {
        bool statement;           // 企业未达账 (the statement) or 银行未达账 (the journal)
        const char* debit;
        const char* lend;
        double journalAdjusted;   // worked out: opening + plus - minus on each side
        double bankAdjusted;
    } cases[] = {
        // Statement credit 1000: the bank received what the company has not.
        {true, "", "1000", 20000 + 1000, 21000},
        // Journal credit 1000: the company paid what the bank has not.
        {false, "", "1000", 20000, 21000 - 1000},
    };
    for (const Case& c : cases) {
        Exec("delete from d_cn_BankAccount");
        Exec("delete from d_cn_CashInit where Type <> 0");
        auto* init = OpenBankOpenings();
        ASSERT_NE(init, nullptr);
        karst::uitest::TypeText(init->edtJournalOpen, "20000");
        karst::uitest::TypeText(init->edtBankOpen, "21000");
        Click(c.statement ? init->btnCompany : init->btnBank);
        auto* book = Child<TfrmCashBankDaily>();
        ASSERT_NE(book, nullptr);
        Modal.ExpectForm("TfrmAddBankDaily", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddBankDaily&>(f);
            SetDateText(d.dtpDate, Day("02-20"));
            karst::uitest::TypeText(d.edtDebit, c.debit);
            karst::uitest::TypeText(d.edtLend, c.lend);
            d.chkContinue->Checked = false;
            Click(d.btnOk);
        });
        Click(book->btnAdd);
        Modal.Verify();
        book->Close();
        karst::uitest::ProcessEvents();
        EXPECT_EQ(Trim(init->edtJournalOpen->Text()), "20000") << c.statement;
        EXPECT_EQ(Trim(init->edtBankOpen->Text()), "21000") << c.statement;
        EXPECT_NEAR(StrToFloatDef(Trim(init->edtJournalAdjusted->Text()), -1), c.journalAdjusted, 0.001) << c.statement;
        EXPECT_NEAR(StrToFloatDef(Trim(init->edtBankAdjusted->Text()), -1), c.bankAdjusted, 0.001) << c.statement;
        ExpectMsgDlg("保存成功!");
        Click(init->btnSave);
        Modal.Verify();
        ExpectBankOpenings(20000, 21000);
        init->Close();
        karst::uitest::ProcessEvents();
    }
}

// The books are started from another workstation while the openings
// window is open: its 保存 no longer rewrites the openings the start was
// checked on (the journal would run from another balance and the
// reconciliation no longer agree).
TEST_F(CashierDialogs, OpeningsAreNotSavedOnceAnotherWorkstationStartedTheBooks)
{
    ASSERT_EQ(SetStart(3), 0);
    SetBankOpenings(1000, 1000);
    auto* init = OpenBankOpenings();
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init->btnSave->Enabled);
    ASSERT_EQ(StartBooks(), 0);
    karst::uitest::TypeText(init->edtJournalOpen, "5000");
    ExpectMsgDlg("出纳账已启用，期初数据不能再修改！");
    Click(init->btnSave);
    Modal.Verify();
    EXPECT_FALSE(init->btnSave->Enabled);
    ExpectBankOpenings(1000, 1000);
    init->Close();
    karst::uitest::ProcessEvents();
}

// The same for the cash openings: the dialog says the books are started
// (not that the opening is wrong) and then closes.
TEST_F(CashierDialogs, CashOpeningsRefusedOnceStartedSaySo)
{
    ASSERT_EQ(SetStart(3), 0);
    ASSERT_EQ(SetCash("100"), 0);
    Modal.ExpectForm("TfrmIniCashCN", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmIniCashCN&>(f);
        ASSERT_EQ(StartBooks(), 0);
        ASSERT_TRUE(karst::testing::TypeIntoCell(d.GrdMain->Grid(), d.GrdMain->Columns->ColumnIndex("Balance"), 1, "250"));
        ExpectMsgDlg("已启用,期初余额不能再修改!");
        Click(d.btnOk);
        EXPECT_TRUE(d.lblStarted->Visible);
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenIniCashCN"));
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0"), 100, 1e-6);
}

// The cash openings are keyed at once: the dialog opens on the first
// account's figure, so what the cashier types there is the opening.
TEST_F(CashierDialogs, CashOpeningsOpenOnTheFigure)
{
    Modal.ExpectForm("TfrmIniCashCN", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmIniCashCN&>(f);
        TStringKarstGrid* g = d.GrdMain->Grid();
        EXPECT_EQ(f.ActiveControl, static_cast<TControl*>(g));
        EXPECT_EQ(g->GetRow(), 1);
        ASSERT_EQ(g->GetCol(), d.GrdMain->Columns->ColumnIndex("Balance"));
        karst::uitest::Focus(g);   // the dialog is the active window
        karst::uitest::TypeText(g, "5");
        karst::uitest::ProcessEvents();
        auto* editor = dynamic_cast<TNewInplaceEdit*>(g->InplaceEditor());
        ASSERT_NE(editor, nullptr);
        karst::uitest::TypeText(editor, "00");
        karst::uitest::PressKey(editor, VK_RETURN);
        karst::uitest::ProcessEvents();
        EXPECT_EQ(Trim(d.GrdMain->GetCellByName("Balance", 1)), "500");
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenIniCashCN"));
    Modal.Verify();
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0"), 500, 1e-6);
}

// 会计对账's condition box from the keyboard: it opens on the account, Enter
// there asks the picker and then moves on to the dates, as in the other
// condition boxes; 确定 is not pressed on an empty account.
TEST_F(CashierDialogs, LedgerCheckConditionsAreKeyedFieldByField)
{
    StartInMarch();
    int picks = 0;
    ReplaceOpener("SelectBase", [&picks](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        TCRecord r;
        r.ID = kCash;
        r.FullName = "现金";
        request->Result.push_back(r);
        ++picks;
        return true;
    });
    Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
        ASSERT_NE(account, nullptr);
        QWidget* at = f.Widget()->window()->focusWidget();
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(at == account->Widget() || account->Widget()->isAncestorOf(at));
        karst::uitest::PressKey(&f, VK_RETURN);
        karst::uitest::ProcessEvents();
        EXPECT_EQ(picks, 1);
        EXPECT_EQ(Trim(std::string(account->Typeid)), kCash);
        QWidget* next = f.Widget()->window()->focusWidget();
        TControl* begin = box.Editors.at(1).Control;
        EXPECT_TRUE(next && (next == begin->Widget() || begin->Widget()->isAncestorOf(next)));
        karst::uitest::PressKey(&f, VK_RETURN);   // 开始时间
        karst::uitest::PressKey(&f, VK_RETURN);   // 结束时间
        karst::uitest::ProcessEvents();
        if (f.Visible)
            Click(box.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenBursaryCheck"));
    Modal.Verify();
    auto* w = Child<TfrmBursaryCheck>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Params->GetParamValue(1), kCash);
}

TEST_F(CashierDialogs, BadOpeningsNotesAndChequesAreRefusedAndWriteNothing)
{
    // A 13-character cash opening, typed as the operator does.
    Modal.ExpectForm("TfrmIniCashCN", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmIniCashCN&>(f);
        const int balance = d.GrdMain->Columns->ColumnIndex("Balance");
        ASSERT_TRUE(karst::testing::TypeIntoCell(d.GrdMain->Grid(), balance, 1, "1234567890.12"));
        EXPECT_EQ(d.GrdMain->GetCellByName("Balance", 1), "1234567890.12");
        ExpectMsgDlg("现金 的期初值超过长度限制！");
        Click(d.btnOk);
        ASSERT_TRUE(karst::testing::TypeIntoCell(d.GrdMain->Grid(), balance, 1, "123456789.12"));
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenIniCashCN"));
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0"), 123456789.12, 1e-6);

    StartInMarch();
    // Notes: the checks of the dialog in their order, then a duplicate.
    ASSERT_EQ(DmExecuteProc("d_cn_BillManage;1", {"@cMode", "@szEndDate", "@UName", "@ID", "@BillNo", "@Amount", "@Memo", "@Finish"},
                            {Variant("A"), Variant(Day("03-31")), Variant("客户甲"), Variant(""), Variant("N1"), Variant(100.0),
                             Variant(""), Variant("")}),
              0);
    const struct {
        const char *no, *unit, *amount, *message;
    } notes[] = {{"", "客户甲", "5", "票号不能为空！"},
                 {"N2", "", "5", "往来单位不能为空！"},
                 {"N2", "客户甲", "0", "金额不能为空、零和负数！"},
                 {"N2", "客户甲", "-3", "金额不能为空、零和负数！"},
                 {"N2", "客户甲", "", "金额不能为空、零和负数！"},
                 {"N1", "客户甲", "5", "数据库中存在该票号，不能添加！"}};
    Modal.ExpectForm("TfrmAddBillManage", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddBillManage&>(f);
        for (const auto& n : notes) {
            d.sBillNo->Text = n.no;
            d.SUName->Text = n.unit;
            d.SAmount->Text = n.amount;
            ExpectMsgDlg(n.message);
            Click(d.btnOk);
        }
        Click(d.btnCancel);
    });
    EXPECT_FALSE(OpenAddBillManage('A', ""));
    EXPECT_EQ(Count("select count(*) from d_cn_BankBill"), 1);

    // Cheques: a run of non-digits, then an issue over the limit.
    Modal.ExpectForm("TfrmShopCheck", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmShopCheck&>(f);
        d.edtFirst->Text = "0001";
        d.edtLast->Text = "0002";
        ExpectMsgDlg("必须选择银行名称！");
        Click(d.btnOk);
        d.edtBank->Text = "银行存款";
        d.edtBank->Typeid = kBank;
        d.edtFirst->Text = "a001";
        ExpectMsgDlg("输入的支票起始号必须是0～9之间的数字！");
        Click(d.btnOk);
        d.edtFirst->Text = "0001";
        Click(d.btnOk);
    });
    ASSERT_TRUE(ShowShopCheck());
    const std::string cheque = std::to_string(Count("select min(Rec) from d_cn_Cheque"));
    Modal.ExpectForm("TfrmBillUsed", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmBillUsed&>(f);
        EXPECT_EQ(Trim(d.edtNo->Text()), "0001");
        ExpectMsgDlg("请输入领用人！");
        Click(d.btnOk);
        d.edtUser->Text = "张伟";
        d.edtLimit->Text = "500";
        d.edtUsed->Text = "600";
        ExpectMsgDlg("您的使用金额大于该支票的使用限额");
        Click(d.btnOk);
        d.edtUsed->Text = "500";
        SetDateText(d.dtpUse, Day("03-01"));
        ExpectMsgDlg("领用日期不能小于购买日期！");
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    EXPECT_FALSE(ShowBillUsed('F', cheque));
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where Status <> 0 or UserName <> ''"), 0);
}

TEST_F(CashierDialogs, NotesAndChequesThroughTheirWindows)
{
    StartInMarch();
    ASSERT_TRUE(OpenBy("OpenBillManage"));
    auto* notes = Child<TfrmBillManage>();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->edtCondition->Text(), "完成情况：全部  ");
    for (auto [no, due] : {std::pair{"N1", "03-01"}, {"N2", "04-30"}}) {
        Modal.ExpectForm("TfrmAddBillManage", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddBillManage&>(f);
            EXPECT_FALSE(d.SFinish->Enabled);
            d.sBillNo->Text = no;
            d.SUName->Text = "客户甲";
            d.SAmount->Text = "100";
            SetDateText(d.SToDate, Day(due));
            Click(d.btnOk);
        });
        Click(notes->btnAdd);
    }
    ASSERT_EQ(notes->GrdMain->RowCount, 4);   // two notes, the totals row, the title row
    // Due and unfinished on the login date (03-05): N1 only.
    Modal.ExpectForm("TfrmFindBillManage", [](TForm& f) {
        auto& d = dynamic_cast<TfrmFindBillManage&>(f);
        EXPECT_TRUE(d.rbAll->Checked);
        d.rbDue->Checked = true;
        Click(d.btnOk);
    });
    Click(notes->btnFind);
    EXPECT_EQ(notes->edtCondition->Text(), "完成情况：到期未完成的  ");
    ASSERT_EQ(Trim(notes->GrdMain->GetCellByName("billno", 1)), "N1");
    EXPECT_EQ(notes->GrdMain->RowCount, 3);   // N1 and the totals row
    notes->GrdMain->Row = 1;
    Click(notes->btnFinish);
    notes->FinishFilter = '2';
    notes->LoadNotes();
    notes->GrdMain->Row = 1;
    ExpectMsgDlg("已经完成的票据不能修改！");
    Click(notes->btnModify);
    ExpectMsgDlg("已经完成的票据不能删除！");
    Click(notes->btnDelete);
    EXPECT_EQ(Count("select count(*) from d_cn_BankBill where Finish = 1"), 1);

    // The cheque register: opened under its conditions, a run bought, one
    // cheque issued and written off.
    Modal.ExpectForm("TfrmCheckManageConBox", [](TForm& f) { Click(dynamic_cast<TfrmCheckManageConBox&>(f).btnOk); });
    ASSERT_TRUE(OpenBy("OpenCheckManage"));
    auto* cheques = Child<TfrmCheckManage>();
    ASSERT_NE(cheques, nullptr);
    Modal.ExpectForm("TfrmShopCheck", [](TForm& f) {
        auto& d = dynamic_cast<TfrmShopCheck&>(f);
        d.edtBank->Text = "银行存款";
        d.edtBank->Typeid = kBank;
        d.edtFirst->Text = "009";
        d.edtLast->Text = "011";
        Click(d.btnOk);
    });
    Click(cheques->btnBuy);
    ASSERT_EQ(cheques->GrdMain->FindRow("checkno", "010") > 0, true);
    cheques->GrdMain->Row = cheques->GrdMain->FindRow("checkno", "010");
    Modal.ExpectForm("TfrmBillUsed", [](TForm& f) {
        auto& d = dynamic_cast<TfrmBillUsed&>(f);
        EXPECT_EQ(d.Caption.get(), "支票领用");
        // Every caption of the dialog shows whole.
        for (QLabel* l : d.Widget()->findChildren<QLabel*>()) {
            if (l->isVisible() && !l->text().isEmpty()) {
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
            }
        }
        d.edtUser->Text = "张伟";
        d.edtLimit->Text = "500";
        d.edtUsed->Text = "450";
        SetDateText(d.dtpUse, Day("03-06"));
        Click(d.btnOk);
    });
    Click(cheques->btnIssue);
    cheques->GrdMain->Row = cheques->GrdMain->FindRow("checkno", "010");
    Modal.ExpectForm("TfrmBillUsed", [](TForm& f) {
        auto& d = dynamic_cast<TfrmBillUsed&>(f);
        EXPECT_EQ(Trim(d.edtUser->Text()), "张伟");
        d.edtCloser->Text = "李娜";
        SetDateText(d.dtpClose, Day("03-07"));
        Click(d.btnOk);
    });
    Click(cheques->btnWriteOff);
    const int row = cheques->GrdMain->FindRow("checkno", "010");
    EXPECT_EQ(Trim(cheques->GrdMain->GetCellByName("status", row)), "核销");
    cheques->GrdMain->Row = row;
    cheques->RowClicked();
    EXPECT_FALSE(cheques->btnIssue->Enabled);
    EXPECT_FALSE(cheques->btnVoid->Enabled);
    ExpectMsgDlg("该支票已经使用，不能删除！");
    Click(cheques->btnDelete);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque"), 3);
    // The status 核销 lists the written-off cheque alone.
    Modal.ExpectForm("TfrmCheckManageConBox", [](TForm& f) {
        auto& d = dynamic_cast<TfrmCheckManageConBox&>(f);
        d.cbStatus->ItemIndex = 3;
        Click(d.btnOk);
    });
    Click(cheques->btnCondition);
    EXPECT_EQ(cheques->Params->GetParamValue(42), "3");
    EXPECT_EQ(Trim(cheques->GrdMain->GetCellByName("checkno", 1)), "010");
    EXPECT_EQ(cheques->GrdMain->FindRow("checkno", "009"), -1);
}

// 保存查询时间 in the cheque register's box: the next box opens on the saved
// dates, not on the current period's.
TEST_F(CashierDialogs, TheChequeBoxOpensOnTheSavedDates)
{
    StartInMarch();
    auto dates = [](TForm& f) {
        std::vector<TSLabelDate*> out;
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* d = dynamic_cast<TSLabelDate*>(f.Components(i)))
                out.push_back(d);
        return out;
    };
    Modal.ExpectForm("TfrmCheckManageConBox", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmCheckManageConBox&>(f);
        const auto both = dates(f);
        ASSERT_EQ(both.size(), 2u);
        both[0]->Date = EncodeDate(karst::database::DemoYear, 2, 1);
        both[1]->Date = EncodeDate(karst::database::DemoYear, 2, 20);
        d.chkSaveDates->Checked = true;
        Click(d.btnOk);
    });
    TParamsList first;
    ASSERT_TRUE(ShowCheckManageConBox(first));
    Modal.Verify();
    EXPECT_EQ(System("bDateBegin"), Day("02-01"));
    Modal.ExpectForm("TfrmCheckManageConBox", [&](TForm& f) {
        const auto both = dates(f);
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(DateToStr(both[0]->Date), Day("02-01"));
        EXPECT_EQ(DateToStr(both[1]->Date), Day("02-20"));
        Click(dynamic_cast<TfrmCheckManageConBox&>(f).btnOk);
    });
    TParamsList next;
    ASSERT_TRUE(ShowCheckManageConBox(next));
    Modal.Verify();
    EXPECT_EQ(next.GetParamValue(18), Day("02-01"));
    EXPECT_EQ(next.GetParamValue(19), Day("02-20"));
}

// 会计对账 on 其他货币资金, which the picker offers among the money accounts:
// the cashier keeps no journal of it, and the window says so instead of
// showing an empty row as if the books agreed.
TEST_F(CashierDialogs, LedgerCheckOfAnAccountWithoutACashierJournalSaysSo)
{
    StartInMarch();
    const std::string other = Trim(Scalar("select Id from d_Bursary where PersonCode = '1009'").toString());
    ASSERT_FALSE(other.empty());
    Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
        ASSERT_NE(account, nullptr);
        account->Typeid = other;
        account->Text = "其他货币资金";
        Click(box.btnOk);
    });
    ExpectMsgDlg("\"其他货币资金\"不是现金或银行存款科目，出纳账中没有它的记录，不能对账！");
    ASSERT_TRUE(OpenBy("OpenBursaryCheck"));
    Modal.Verify();
    // Cash is compared without a word.
    auto* w = Child<TfrmBursaryCheck>();
    ASSERT_NE(w, nullptr);
    w->Params->SetParamValue(1, "0000100003");
    w->Params->SetParamText(1, "现金");
    w->LoadData();
    Modal.Verify();
}

// 会计对账 over a range without entries: the one empty row still gets both
// openings and their difference.
TEST_F(CashierDialogs, LedgerCheckWithoutEntriesShowsTheOpenings)
{
    StartInMarch();
    ASSERT_EQ(Save({'B', Day("03-10"), 40, 0}), 0);   // the journal only
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
        ASSERT_NE(account, nullptr);
        account->Typeid = kBank;
        account->Text = "银行存款";
        dynamic_cast<TSLabelDate&>(*box.Editors.at(1).Control).Date = EncodeDate(karst::database::DemoYear, 4, 1);
        dynamic_cast<TSLabelDate&>(*box.Editors.at(2).Control).Date = EncodeDate(karst::database::DemoYear, 4, 30);
        Click(box.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenBursaryCheck"));
    auto* w = Child<TfrmBursaryCheck>();
    ASSERT_NE(w, nullptr);
    const double cashier = LedgerAt(kBank, 3) + 40, ledger = LedgerAt(kBank, 4);
    EXPECT_NEAR(w->CashierOpening, cashier, 0.001);
    EXPECT_NEAR(w->LedgerOpening, ledger, 0.001);
    auto num = [](const std::string& t) { return Trim(t).empty() ? 0.0 : StrToFloatDef(Trim(t), -1); };
    EXPECT_NEAR(num(w->GrdMain->GetCellByName("CNYe", 1)), cashier, 0.005);
    EXPECT_NEAR(num(w->GrdMain->GetCellByName("CWYe", 1)), ledger, 0.005);
    EXPECT_NEAR(num(w->GrdMain->GetCellByName("YeMargin", 1)), cashier - ledger, 0.005);
    // The two-level header: each book's figure and the difference under
    // 借方金额, 贷方金额 and 余额.
    EXPECT_TRUE(w->GrdMain->ShowTwoHead);
    ASSERT_GE(w->GrdMain->TopHead.Count(), 3);
    const std::pair<const char*, const char*> heads[] = {{"CNDebit", "借方金额"}, {"CWDebit", "借方金额"}, {"DebitMargin", "借方金额"},
                                                         {"CNLend", "贷方金额"},  {"CWLend", "贷方金额"},  {"LendMargin", "贷方金额"},
                                                         {"CNYe", "余额"},        {"CWYe", "余额"},        {"YeMargin", "余额"}};
    for (const auto& [field, head] : heads) {
        const TGridColumn* col = w->GrdMain->Columns->ByName(field);
        ASSERT_NE(col, nullptr) << field;
        ASSERT_GE(col->Group, 0) << field;
        EXPECT_EQ(w->GrdMain->TopHead[col->Group], head) << field;
    }
    EXPECT_LT(w->GrdMain->Columns->ByName("Date")->Group, 0);
    // 包含未记账凭证 sits on the tool bar beside the buttons, covering none.
    karst::uitest::ProcessEvents();
    ASSERT_TRUE(w->chkVoucher->isVisible());
    const QRect box = w->chkVoucher->geometry();
    for (TKarstTButton* b : {w->btnCondition, w->btnHelp, w->btnClose}) {
        ASSERT_TRUE(b->isVisible());
        EXPECT_FALSE(box.intersects(b->geometry())) << b->GetCaption();
    }
    EXPECT_LE(box.right(), w->ToolBar->width());
    // Without unposted vouchers the ledger's opening leaves March out: the
    // operator clicks the box and the window reloads.
    Click(w->chkVoucher);
    ASSERT_FALSE(w->chkVoucher->Checked);
    EXPECT_NEAR(w->LedgerOpening, LedgerAt(kBank, 3), 0.001);
}

} // namespace
} // namespace cashtest
