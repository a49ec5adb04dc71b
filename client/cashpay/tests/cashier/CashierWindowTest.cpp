// The cashier windows opened through the menu's openers on the demo set:
// refused while the books are set up, opened once they are started; the
// journal's rows against the entries, the entry dialog's refusals, the
// close, the cheque run and the balance statement's verdict.
#include "CashierFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uBankYeBill.h"
#include "uBillManage.h"
#include "uCashBankDaily.h"
#include "uAddCashDaily.h"
#include "uCheckManage.h"
#include "uCloseAccount.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSelectVoucher.h"
#include "uBankCheck.h"
#include "uBankInit.h"
#include "uBursaryCheck.h"
#include "uInterface.h"
#include "uIniCashCN.h"
#include "uSetStartCN.h"
#include "uStartCN.h"

#include "database/procedures/CashierProcedures.h"
#include "platform/core/DateTime.h"

using cashier::SetDateText;
using karst::uitest::Click;

namespace cashtest {
namespace {

bool OpenBy(const char* name, char kind = ' ')
{
    TOpenerArgs a;
    a.Kind = kind;
    return TOpenerTable::Instance().Open(name, a);
}

TEST_F(CashierWindowTest, WindowsRefuseUntilTheBooksAreStarted)
{
    for (const char* name : {"OpenBillManage", "OpenCheckManage", "OpenBankYeBill", "OpenBankCheck", "OpenBursaryCheck", "OpenCloseAccount"}) {
        SCOPED_TRACE(name);
        ExpectMsgDlg("出纳帐还未启用，不能使用本模块！");
        EXPECT_FALSE(OpenBy(name));
    }
    ExpectMsgDlg("出纳帐还未启用，不能使用本模块！");
    EXPECT_FALSE(OpenBy("OpenCashBankDaily", 'C'));
    EXPECT_EQ(Main->MDIChildCount(), 0);
}

// Every function of the cashier's menu through the dispatcher: the set-up
// windows while the books are set up, the others once they are started.
TEST_F(CashierWindowTest, MenuFunctionsOpenTheirWindows)
{
    auto cancel = [](const char* cls) {
        return [cls](TForm& f) {
            EXPECT_EQ(f.ClassName(), cls);
            f.ModalResult = mrCancel;
        };
    };
    auto pickAccount = [](const char* id) {
        return [id](TForm& f) {
            auto* e = f.Find<TSLabelBtnEdit>("edtAccount");
            ASSERT_NE(e, nullptr);
            e->Text = "x";
            e->Typeid = id;
            Click(f.Find<TSBitbtn>("btnOk"));
        };
    };
    auto condBox = [](const char* id) {
        return [id](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            auto* e = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
            ASSERT_NE(e, nullptr);
            e->Text = "x";
            e->Typeid = id;
            Click(box.btnOk);
        };
    };
    for (auto [name, cls] : {std::pair{"设置启用期间", "TfrmSetStartCN"}, {"现金期初录入", "TfrmIniCashCN"}, {"出纳启用", "TfrmStartCN"}}) {
        SCOPED_TRACE(name);
        Modal.ExpectForm(cls, cancel(cls));
        OpenFunctionByCaption(0, 0, name);
        EXPECT_EQ(Modal.Pending(), 0);
    }
    OpenFunctionByCaption(0, 0, "银行期初录入");
    EXPECT_NE(Child<TfrmBankInit>(), nullptr);

    StartInMarch();
    const struct {
        const char* name;
        const char* dialog;
        std::function<void(TForm&)> answer;
        std::function<bool()> opened;
    } cases[] = {
        {"现金流水账", "TfrmCashDailyConditon", pickAccount(kCash), [this] { auto* w = Child<TfrmCashBankDaily>(); return w && w->Kind == 'C'; }},
        {"现金日记账", "TfrmCashDailyConditon", pickAccount(kCash), [this] { auto* w = Child<TfrmCashBankDaily>(); return w && w->Kind == 'C'; }},
        {"银行流水账", "TfrmBankDailyCondition", pickAccount(kBank), [this] { auto* w = Child<TfrmCashBankDaily>(); return w && w->Kind == 'B'; }},
        {"银行对账单", "TfrmBankDailyCondition", pickAccount(kBank),
         [this] {
             auto* w = Child<TfrmCashBankDaily>();
             return w && w->Kind == 'D' && !w->btnVoucher->Visible;
         }},
        {"银行对账", nullptr, nullptr, [this] { return Child<TfrmBankCheck>() != nullptr; }},
        {"余额调节表", "TfrmCondBox", condBox(kBank), [this] { return Child<TfrmBankYeBill>() != nullptr; }},
        {"银行票据管理", nullptr, nullptr, [this] { return Child<TfrmBillManage>() != nullptr; }},
        {"支票管理", "TfrmCheckManageConBox", [](TForm& f) { Click(f.Find<TSBitbtn>("btnOk")); },
         [this] { return Child<TfrmCheckManage>() != nullptr; }},
        {"会计对账", "TfrmCondBox", condBox(kCash), [this] { return Child<TfrmBursaryCheck>() != nullptr; }},
        {"出纳轧账", "TfrmCloseAccount", cancel("TfrmCloseAccount"), [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (Main->MDIChildCount() > 0)
            delete Main->MDIChildren(0);
        if (c.dialog)
            Modal.ExpectForm(c.dialog, c.answer);
        OpenFunctionByCaption(0, 0, c.name);
        EXPECT_EQ(Modal.Pending(), 0);
        EXPECT_TRUE(c.opened());
    }
}

TEST_F(CashierWindowTest, StartPeriodDialogRefusesPeriodsBeforeTheOpeningAndLocksOnceStarted)
{
    SetSystem("OpenPeriod", "3");
    // Esc cancels the dialog like its 取消: nothing is stored.
    const std::string before = System("CNperiod");
    Modal.ExpectForm("TfrmSetStartCN", [](TForm& f) {
        auto& d = dynamic_cast<TfrmSetStartCN&>(f);
        d.cbPeriod->ItemIndex = 3;
        karst::uitest::PressKey(d.GrdMain, VK_ESCAPE);
    });
    OpenBy("OpenSetStartCN");
    EXPECT_EQ(System("CNperiod"), before);
    Modal.ExpectForm("TfrmSetStartCN", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmSetStartCN&>(f);
        EXPECT_EQ(d.cbPeriod->ItemIndex, 2);   // the current period
        d.cbPeriod->ItemIndex = 1;
        ExpectMsgDlg("不能选择系统开账期间(3)前的期间！");
        d.PeriodChanged();
        EXPECT_EQ(d.cbPeriod->ItemIndex, 2);
        d.cbPeriod->ItemIndex = 3;
        d.PeriodChanged();
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenSetStartCN"));
    EXPECT_EQ(System("CNperiod"), "4");
    SetSystem("CNStart", "1");
    Modal.ExpectForm("TfrmSetStartCN", [](TForm& f) {
        auto& d = dynamic_cast<TfrmSetStartCN&>(f);
        EXPECT_EQ(d.cbPeriod->ItemIndex, 3);
        EXPECT_FALSE(d.cbPeriod->Enabled);
        EXPECT_FALSE(d.btnOk->Enabled);
        Click(d.btnCancel);
    });
    ASSERT_TRUE(OpenBy("OpenSetStartCN"));
}

// The ledger balances beside the period list are those the chosen period
// starts from: a cashier who starts in February keys February's openings,
// not March's (bank 306212.12 and cash 23800.00 at February, 264570.74
// and 22600.00 at March).
TEST_F(CashierWindowTest, StartPeriodDialogShowsTheBalancesOfTheChosenPeriod)
{
    ASSERT_NEAR(LedgerAt(kBank, 2), 306212.12, 0.001);
    ASSERT_NEAR(LedgerAt(kBank, 3), 264570.74, 0.001);
    auto shown = [](TfrmSetStartCN& d, const std::string& name) {
        const int r = d.GrdMain->FindRow("FullName", name);
        return r > 0 ? Trim(d.GrdMain->GetCellByName("YE", r)) : std::string("no row");
    };
    Modal.ExpectForm("TfrmSetStartCN", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmSetStartCN&>(f);
        EXPECT_EQ(d.cbPeriod->ItemIndex, 2);
        EXPECT_EQ(shown(d, "银行存款"), "264570.74");
        d.cbPeriod->ItemIndex = 1;
        d.PeriodChanged();
        EXPECT_EQ(shown(d, "银行存款"), "306212.12");
        EXPECT_EQ(shown(d, "现金"), "23800.00");
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenSetStartCN"));
    EXPECT_EQ(System("CNperiod"), "2");
    // Opened again, the list follows the stored period.
    Modal.ExpectForm("TfrmSetStartCN", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmSetStartCN&>(f);
        EXPECT_EQ(d.cbPeriod->ItemIndex, 1);
        EXPECT_EQ(shown(d, "银行存款"), "306212.12");
        Click(d.btnCancel);
    });
    ASSERT_TRUE(OpenBy("OpenSetStartCN"));
}

TEST_F(CashierWindowTest, CashJournalShowsTheEntriesWithDaySubtotals)
{
    StartInMarch();
    ASSERT_EQ(Save({'C', Day("03-02"), 100, 0}), 0);
    ASSERT_EQ(Save({'C', Day("03-02"), 0, 30}), 0);
    ASSERT_EQ(Save({'C', Day("03-04"), 0, 20}), 0);
    Modal.ExpectForm("TfrmCashDailyConditon", [](TForm& f) {
        auto& d = dynamic_cast<TfrmCashDailyConditon&>(f);
        d.edtAccount->Text = "现金";
        d.edtAccount->Typeid = kCash;
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenCashBankDaily", 'C'));
    auto* w = Child<TfrmCashBankDaily>();
    ASSERT_NE(w, nullptr);
    const double open = LedgerAt(kCash, 3);
    TVibGrid* g = w->GrdMain;
    const std::vector<std::pair<std::string, double>> want = {{"上日余额", open},      {"entry", open + 100}, {"entry", open + 70},
                                                              {"本日合计", open + 70}, {"entry", open + 50},  {"本日合计", open + 50},
                                                              {"合计", open + 50}};
    ASSERT_EQ(g->RowCount, static_cast<int>(want.size()) + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const int r = static_cast<int>(i) + 1;
        EXPECT_EQ(Trim(g->GetCellByName("Summary", r)), want[i].first);
        EXPECT_NEAR(StrToFloatDef(Trim(g->GetCellByName("YE", r)), -1), want[i].second, 0.005);
    }
    // Each entry shows its own day, the day after a subtotal included.
    EXPECT_EQ(Trim(g->GetCellByName("Date", 2)), Day("03-02"));
    EXPECT_EQ(Trim(g->GetCellByName("Date", 3)), Day("03-02"));
    EXPECT_EQ(Trim(g->GetCellByName("Date", 5)), Day("03-04"));
    EXPECT_TRUE(Trim(g->GetCellByName("Date", 4)).empty());
    // 调阅凭证: an entry without a voucher says so; one taken from a voucher
    // opens it in the voucher window.
    int opened = -1;
    ReplaceOpener("OpenBilCount", [&opened](const TOpenerArgs& a) {
        opened = a.BilId;
        return true;
    });
    g->Row = 2;
    ExpectMsgDlg("此行流水账没有设置对应的会计凭证!");
    w->ViewVoucher();
    EXPECT_EQ(opened, -1);
    Exec("update d_cn_BankAccount set BilId = 7 where Id = " + Trim(g->GetCellByName("Id", 2)));
    w->LoadData();
    g->Row = 2;
    w->ViewVoucher();
    EXPECT_EQ(opened, 7);

    // A change of a closed day is refused before any dialog.
    SetSystem("CloseAccountCN", Day("03-02"));
    g->Row = 2;
    ExpectMsgDlg("以前的数据已经扎账，不能修改！");
    w->ModifyEntry();
}

// Every figure of a cash journal over a range that starts after the first
// entries, against sums worked out here: the opening carries the entries
// before the range, each entry its running balance, each day a subtotal of
// its own amounts, and the total both days' sums.
TEST_F(CashierWindowTest, CashJournalFiguresAgreeWithHandWorkedSums)
{
    StartInMarch();
    ASSERT_EQ(Save({'C', Day("03-02"), 100, 0}), 0);
    ASSERT_EQ(Save({'C', Day("03-02"), 0, 30.25}), 0);
    ASSERT_EQ(Save({'C', Day("03-03"), 12.34, 0}), 0);
    ASSERT_EQ(Save({'C', Day("03-05"), 0, 20.10, {}, "first"}), 0);
    ASSERT_EQ(Save({'C', Day("03-05"), 7.07, 0, {}, "second"}), 0);
    ASSERT_EQ(Save({'C', Day("03-09"), 0.50, 0, {}, "third"}), 0);
    ASSERT_EQ(Save({'C', Day("03-09"), 0, 40, {}, "fourth"}), 0);
    ASSERT_EQ(Save({'C', Day("04-01"), 999, 0, {}, "after"}), 0);
    const std::string handler = Trim(Scalar("select FullName from d_Employee where Id = '00001'").toString());
    auto w = std::make_unique<TfrmCashBankDaily>(Application, 'C');
    w->AccountId = kCash;
    w->AccountName = "现金";
    w->DateStart = Day("03-05");
    w->DateEnd = Day("03-31");
    w->LoadData();
    const double open = LedgerAt(kCash, 3) + 100 - 30.25 + 12.34;
    EXPECT_NEAR(w->OpeningBalance, open, 0.005);
    struct Want {
        const char* summary;
        const char* date;
        const char* no;
        double debit, lend, balance;   // 0: the cell is blank
    };
    const Want want[] = {
        {"上日余额", "", "", 0, 0, open},
        {"first", "03-05", "1", 0, 20.10, open - 20.10},
        {"second", "03-05", "2", 7.07, 0, open - 20.10 + 7.07},
        {"本日合计", "", "", 7.07, 20.10, open - 20.10 + 7.07},
        {"third", "03-09", "1", 0.50, 0, open - 20.10 + 7.07 + 0.50},
        {"fourth", "03-09", "2", 0, 40, open - 20.10 + 7.07 + 0.50 - 40},
        {"本日合计", "", "", 0.50, 40, open - 20.10 + 7.07 + 0.50 - 40},
        {"合计", "", "", 7.57, 60.10, open - 20.10 + 7.07 + 0.50 - 40},
    };
    TVibGrid* g = w->GrdMain;
    ASSERT_EQ(g->RowCount, static_cast<int>(std::size(want)) + 1);
    auto amount = [g](const char* name, int r) {
        const std::string t = Trim(g->GetCellByName(name, r));
        return t.empty() ? 0.0 : StrToFloatDef(t, -1);
    };
    for (int i = 0; i < static_cast<int>(std::size(want)); ++i) {
        SCOPED_TRACE(i);
        const int r = i + 1;
        const Want& x = want[i];
        const bool entry = *x.date != 0;
        EXPECT_EQ(Trim(g->GetCellByName("FIX", r)), std::to_string(r));
        EXPECT_EQ(Trim(g->GetCellByName("Summary", r)), x.summary);
        EXPECT_EQ(Trim(g->GetCellByName("Date", r)), entry ? Day(x.date) : std::string());
        EXPECT_EQ(Trim(g->GetCellByName("No", r)), x.no);
        EXPECT_EQ(Trim(g->GetCellByName("Period", r)), entry ? "3" : "");
        EXPECT_NEAR(amount("Debit", r), x.debit, 1e-9);
        EXPECT_NEAR(amount("Lend", r), x.lend, 1e-9);
        EXPECT_NEAR(StrToFloatDef(Trim(g->GetCellByName("YE", r)), -1), x.balance, 0.005);
        EXPECT_EQ(Trim(g->GetCellByName("FullName", r)), entry ? handler : std::string());
        EXPECT_EQ(Trim(g->GetCellByName("Eid", r)), entry ? "00001" : "");
        EXPECT_EQ(Trim(g->GetCellByName("Bid", r)), entry ? kCash : "");
        EXPECT_EQ(Trim(g->GetCellByName("ThisBid", r)), entry ? kCash : "");
        EXPECT_EQ(Trim(g->GetCellByName("Id", r)).empty(), !entry);
        EXPECT_EQ(Trim(g->GetCellByName("VoucherNo", r)), "");
    }
    // Each entry's id is the stored entry of its day and number.
    EXPECT_EQ(Trim(g->GetCellByName("Id", 3)),
              Trim(Scalar("select Id from d_cn_BankAccount where Kind = 2 and Date = '" + Day("03-05") + "' and No = 2").toString()));
}

TEST_F(CashierWindowTest, ReconciledBankEntriesAreRefusedBeforeTheCloseDate)
{
    StartInMarch();
    ASSERT_EQ(Save({'B', Day("03-02"), 100, 0}), 0);
    const long long journal = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-03"), 0, 100}), 0);
    ASSERT_EQ(Pair({journal, LastEntry()}, false), 0);
    ASSERT_EQ(Save({'B', Day("03-04"), 0, 30}), 0);
    SetSystem("CloseAccountCN", Day("03-15"));
    Modal.ExpectForm("TfrmBankDailyCondition", [](TForm& f) {
        auto& d = dynamic_cast<TfrmBankDailyCondition&>(f);
        d.edtAccount->Typeid = kBank;
        d.edtAccount->Text = "银行存款";
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenCashBankDaily", 'B'));
    auto* w = Child<TfrmCashBankDaily>();
    ASSERT_NE(w, nullptr);
    TVibGrid* g = w->GrdMain;
    const int paired = g->FindRow("Id", std::to_string(journal));
    ASSERT_GT(paired, 0);
    EXPECT_EQ(Trim(g->GetCellByName("GD", paired)), "手动");
    EXPECT_EQ(Trim(g->GetCellByName("IsCheck", paired)), "1");
    g->Row = paired;
    ExpectMsgDlg("不能修改已勾兑的单据！");
    w->ModifyEntry();
    ExpectMsgDlg("不能删除已勾兑单据！");
    w->DeleteEntry();
    g->Row = g->FindRow("Id", std::to_string(LastEntry()));
    ExpectMsgDlg("以前的数据已经扎账，不能删除！");
    w->DeleteEntry();
    EXPECT_EQ(Entries(), 5);
    // The journal's balance runs debit − credit from its opening.
    EXPECT_NEAR(StrToFloatDef(Trim(g->GetCellByName("YE", g->RowCount - 1)), 0), LedgerAt(kBank, 3) + 70, 0.005);
}

TEST_F(CashierWindowTest, EntryDialogRefusesBadAmountsAndClosedDaysAndSavesTheRest)
{
    StartInMarch();
    SetSystem("CloseAccountCN", Day("03-15"));
    struct Case {
        const char *debit, *lend, *date, *message;
    } cases[] = {{"-5", "0", "03-20", "借方金额和贷方金额都不能为负数！"},
                 {"0", "0", "03-20", "借方金额和贷方金额不能同时为0!"},
                 {"10", "10", "03-20", "借方金额和贷方金额不能同时有值!"},
                 {"10", "", "03-15", "以前的数据已经扎账,不能再录入数据！"}};
    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        for (const Case& c : cases) {
            d.edtDebit->Text = c.debit;
            d.edtLend->Text = c.lend;
            SetDateText(d.dtpDate, Day(c.date));
            ExpectMsgDlg(c.message);
            Click(d.btnOk);
        }
        // Continuous entry: two entries in one showing, the date kept.
        SetDateText(d.dtpDate, Day("03-16"));
        for (const char* amount : {"12", "13"}) {
            d.edtDebit->Text = amount;
            d.edtLend->Text = "";
            d.edtSummary->Text = "零用";
            Click(d.btnOk);
        }
        EXPECT_EQ(DateToStr(d.dtpDate->Date), Day("03-16"));
        Click(d.btnCancel);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Kind = 2"), 2);
    EXPECT_NEAR(Real("select sum(Debit) from d_cn_BankAccount where Kind = 2 and Date = '" + Day("03-16") + "'"), 25, 1e-9);
}

// The entry dialogs are keyed without the mouse: Enter goes on from the
// date, the settlement number, the amounts, a typed voucher number or
// summary (their lists open only on an empty field) and the check box to
// the next field, and from there to 确定, whose Enter saves the entry.
TEST_F(CashierWindowTest, EnterMovesThroughTheCashierDialogsInTheOrderTheyStand)
{
    StartInMarch();
    int picked = 0;
    ReplaceOpener(SelectBaseOpenerName, [&picked](const TOpenerArgs&) {
        ++picked;
        return false;
    });
    const auto focused = [](TForm& f) {
        karst::uitest::ProcessEvents();
        // The innermost of the dialog's controls holding the focus.
        for (QWidget* w = f.Widget()->window()->focusWidget(); w; w = w->parentWidget())
            for (int i = 0; i < f.ComponentCount(); ++i)
                if (auto* c = dynamic_cast<TControl*>(f.Components(i)); c && c->Widget() == w)
                    return c->Name;
        return std::string("(none)");
    };
    // Each step: the control keyed, what is typed into it, where Enter goes.
    struct Step {
        const char *from, *typed, *to;
    };
    const auto keyIn = [&](TForm& f, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.from);
            auto* c = dynamic_cast<TControl*>(f.FindComponent(s.from));
            ASSERT_NE(c, nullptr);
            karst::uitest::Focus(c);
            if (*s.typed)
                karst::uitest::TypeText(&f, s.typed);
            karst::uitest::PressKey(&f, VK_RETURN);
            EXPECT_EQ(focused(f), s.to);
        }
    };
    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        keyIn(f, {{"dtpDate", "", "edtVoucher"},
                  {"edtDebit", "12", "edtLend"},
                  {"edtLend", "", "edtSummary"},
                  {"edtSummary", "零用", "chkContinue"},
                  {"chkContinue", "", "btnOk"}});
        // Saved with 连续输入, the next entry starts from its day again: left
        // on 确定, the next Enter offered the emptied entry.
        karst::uitest::PressKey(&f, VK_RETURN);
        EXPECT_EQ(d.edtDebit->Text(), "");
        EXPECT_EQ(focused(f), "dtpDate");
        Click(d.btnCancel);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    Modal.Verify();
    EXPECT_EQ(picked, 0) << "Enter after a typed summary opened the summaries";
    EXPECT_NEAR(Real("select sum(Debit) from d_cn_BankAccount where Kind = 2"), 12, 1e-9);
    Modal.ExpectForm("TfrmAddBankDaily", [&](TForm& f) {
        keyIn(f, {{"dtpDate", "", "edtVoucher"},
                  {"edtVoucher", "记-3", "edtFootType"},
                  {"edtFootNo", "2041", "edtEmployee"}});
        Click(dynamic_cast<TfrmAddBankDaily&>(f).btnCancel);
    });
    ShowAddBankDaily('A', 'B', kBank, "银行存款", "0");
    // The voucher picker opens on its lines, and Enter takes the one under
    // the cursor (the demo's March cash voucher, 1,200 paid out).
    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        Modal.ExpectForm("TfrmSelectVoucher", [&](TForm& p) {
            auto& s = dynamic_cast<TfrmSelectVoucher&>(p);
            ASSERT_FALSE(Trim(s.GrdMain->GetCellByName("BilCode", s.GrdMain->Row)).empty());
            EXPECT_EQ(focused(p), "GrdMain");
            karst::uitest::PressKey(&p, VK_RETURN);
            if (p.ModalResult() == mrNone)
                Click(s.btnCancel);
        });
        d.PickVoucher();
        EXPECT_FALSE(Trim(d.edtVoucher->Text()).empty());
        EXPECT_NEAR(cashier::Amount(d.edtLend->Text()), 1200, 0.001);
        Click(d.btnCancel);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    // The journals' conditions: Enter after the last one shown goes to
    // 确定, not to 高级选项 (which opened the options instead of the book).
    Modal.ExpectForm("TfrmCashDailyConditon", [&](TForm& f) {
        keyIn(f, {{"dtpStart", "", "dtpEnd"}, {"dtpEnd", "", "btnOk"}});
        Click(dynamic_cast<TfrmCashDailyConditon&>(f).btnCancel);
    });
    TfrmCashDailyConditon(Application).ShowModal();
    Modal.ExpectForm("TfrmBankDailyCondition", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmBankDailyCondition&>(f);
        d.edtFootType->Text = "现金";
        keyIn(f, {{"dtpEnd", "", "edtFootType"}, {"edtFootType", "", "btnOk"}});
        Click(d.btnCancel);
    });
    TfrmBankDailyCondition(Application).ShowModal();
    // The cheque dialogs go through their controls in the order they
    // stand: the status list under 银行名称, the dates' row under 领 用 人
    // (they came after 用    途).
    Modal.ExpectForm("TfrmCheckManageConBox", [&](TForm& f) {
        keyIn(f, {{"cbStatus", "", "dtpFrom"}, {"dtpTo", "", "chkSaveDates"}});
        Click(dynamic_cast<TfrmCheckManageConBox&>(f).btnCancel);
    });
    TParamsList conditions;
    ShowCheckManageConBox(conditions);
    Modal.ExpectForm("TfrmBillUsed", [&](TForm& f) {
        keyIn(f, {{"edtUser", "张伟", "dtpUse"}, {"dtpUse", "", "dtpClose"}, {"dtpClose", "", "edtLimit"}});
        Click(dynamic_cast<TfrmBillUsed&>(f).btnCancel);
    });
    ShowBillUsed('F', "0");
    Modal.Verify();
    EXPECT_EQ(picked, 0);
}

// The entry dialogs open on the first field the cashier keys, the date, not
// on the day's number, which the database gives and no one types; tabbing
// passes over the number and the contra account the picker fills.
TEST_F(CashierWindowTest, EntryDialogsOpenOnTheDate)
{
    StartInMarch();
    const auto focusIn = [](TForm& f, TControl* c) {
        karst::uitest::ProcessEvents();
        QWidget* focus = f.Widget()->window()->focusWidget();
        return focus && (focus == c->Widget() || c->Widget()->isAncestorOf(focus));
    };
    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        EXPECT_TRUE(focusIn(f, d.dtpDate));
        EXPECT_FALSE(d.edtNo->TabStop());
        EXPECT_FALSE(d.edtOtherBid->TabStop());
        Click(d.btnCancel);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    Modal.ExpectForm("TfrmAddBankDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddBankDaily&>(f);
        EXPECT_TRUE(focusIn(f, d.dtpDate));
        Click(d.btnCancel);
    });
    ShowAddBankDaily('A', 'D', kBank, "银行存款", "0");
}

// The amounts of the cashier's dialogs take only what an amount is written
// with: a cashier typing 1,000.50 (or 1 000.50) keys 1000.50, not the 1.00
// the text up to the separator reads as.
TEST_F(CashierWindowTest, AmountsTypedWithSeparatorsAreKeyedWhole)
{
    StartInMarch();
    const struct {
        const char *debit, *lend;
        double want;
    } cases[] = {{"1,000.50", "", 1000.5}, {"", "2 345.6x", 2345.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debit);
        Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
            SetDateText(d.dtpDate, Day("03-16"));
            karst::uitest::TypeText(d.edtDebit, c.debit);
            karst::uitest::TypeText(d.edtLend, c.lend);
            d.edtSummary->Text = "x";
            d.chkContinue->Checked = false;
            Click(d.btnOk);
        });
        ShowAddCashDaily('A', kCash, "现金", nullptr);
        Modal.Verify();
        EXPECT_NEAR(Real("select Debit + Lend from d_cn_BankAccount where Id = " + std::to_string(LastEntry())), c.want, 1e-9);
    }
    // The other amounts of the cashier: openings, notes, cheques and the
    // journal's amount range.
    TfrmBankInit init(nullptr);
    TfrmAddBillManage note(nullptr, 'A', "");
    TfrmBillUsed cheque(nullptr, 'F', "");
    TfrmCashDailyConditon range(nullptr);
    for (TEdit* e : {init.edtJournalOpen, init.edtBankOpen, note.SAmount, cheque.edtLimit, cheque.edtUsed, range.edtAmountStart,
                     range.edtAmountEnd}) {
        SCOPED_TRACE(e->Name);
        e->Text = "";
        karst::uitest::TypeText(e, "1,234.5");
        EXPECT_EQ(e->Text(), "1234.5");
    }
}

TEST_F(CashierWindowTest, CloseTakesTheNextDayAndRefusesAnEarlierOne)
{
    StartInMarch();
    Modal.ExpectForm("TfrmCloseAccount", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmCloseAccount&>(f);
        SetDateText(d.dtpDate, Day("03-15"));
        ExpectMsgDlg("轧账后", "OK");
        Click(d.btnClose);
    });
    ASSERT_TRUE(OpenBy("OpenCloseAccount"));
    EXPECT_EQ(System("CloseAccountCN"), Day("03-15"));
    EXPECT_EQ(Save({'C', Day("03-15"), 1, 0}), karst::database::kCashierClosedDate);
    EXPECT_EQ(Save({'C', Day("03-16"), 1, 0}), 0);
    Modal.ExpectForm("TfrmCloseAccount", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmCloseAccount&>(f);
        SetDateText(d.dtpDate, Day("03-10"));
        ExpectMsgDlg("轧账日期不能小于上次轧账日期:");
        Click(d.btnClose);
        Click(d.btnCancel);
    });
    ASSERT_TRUE(OpenBy("OpenCloseAccount"));
    EXPECT_EQ(System("CloseAccountCN"), Day("03-15"));
}

// Two workstations close the books: the one still at its confirmation
// when the other closes later does not take the close back to its earlier
// day (which would open the days between again); it says why.
TEST_F(CashierWindowTest, ACloseNeverMovesBack)
{
    StartInMarch();
    ASSERT_EQ(Save({'C', Day("03-20"), 10, 0}), 0);
    const long long entry = LastEntry();
    Modal.ExpectForm("TfrmCloseAccount", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmCloseAccount&>(f);
        SetDateText(d.dtpDate, Day("03-15"));
        Modal.ExpectForm("TfrmMessageBox", [this](TForm& box) {
            // Meanwhile the other workstation closes up to the 31st.
            SetSystem("CloseAccountCN", Day("03-31"));
            auto* ok = box.Find<TSBitbtn>("OK");
            ASSERT_NE(ok, nullptr);
            Click(ok);
        });
        ExpectMsgDlg("轧账日期不能小于上次轧账日期:" + Day("03-31"));
        Click(d.btnClose);
        Click(d.btnCancel);
    });
    ASSERT_TRUE(OpenBy("OpenCloseAccount"));
    EXPECT_EQ(System("CloseAccountCN"), Day("03-31"));
    EXPECT_EQ(Save({'C', Day("03-20"), 11, 0}, 'E', entry), karst::database::kCashierClosedDate);
    EXPECT_EQ(Delete('C', entry), karst::database::kCashierClosedDate);
    // Nor does a call of its own: the stored close stays.
    for (const std::string& value : {std::string(), Day("03-30"), std::string("x")}) {
        SCOPED_TRACE(value);
        EXPECT_LT(DmExecuteProc("d_Set_Systemdata;1", {"@szName", "@szValue"}, {Variant("CloseAccountCN"), Variant(value)}), 0);
        EXPECT_EQ(System("CloseAccountCN"), Day("03-31"));
    }
    EXPECT_EQ(DmExecuteProc("d_Set_Systemdata;1", {"@szName", "@szValue"}, {Variant("CloseAccountCN"), Variant(Day("04-30"))}),
              0);
    EXPECT_EQ(System("CloseAccountCN"), Day("04-30"));
}

TEST_F(CashierWindowTest, ChequeRunIsStoredWholeOrNotAtAll)
{
    StartInMarch();
    Exec("insert into d_cn_Cheque (Bid, ChequeNo, BuyDate) values ('0000100004', '0003', '" + Day("03-01") + "')");
    Modal.ExpectForm("TfrmShopCheck", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmShopCheck&>(f);
        d.edtBank->Text = "银行存款";
        d.edtBank->Typeid = kBank;
        d.edtFirst->Text = "0001";
        d.edtLast->Text = "0051";
        ExpectMsgDlg("一次购入支票数量不能大于50张");
        Click(d.btnOk);
        d.edtLast->Text = "0005";
        ExpectMsgDlg("支票号【0003】已经存在！");
        Click(d.btnOk);
        d.edtFirst->Text = "0004";
        d.edtLast->Text = "0008";
        Click(d.btnOk);
    });
    EXPECT_TRUE(ShowShopCheck());
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque"), 6);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where ChequeNo in ('0001', '0002')"), 0);
}

// Shown, a collapsed condition dialog keeps its height and hides its
// advanced options; expanding shows them, collapsing hides them again.
TEST_F(CashierWindowTest, ConditionDialogsShowTheirAdvancedOptionsOnlyExpanded)
{
    auto check = [](TfrmDialogParent& d, TSBitbtn* advance, TSBitbtn* cancel, const std::vector<TControl*>& options,
                    int collapsed, int expanded) {
        auto shown = [&] {
            int n = 0;
            for (TControl* c : options)
                n += c->Widget()->isVisible() ? 1 : 0;
            return n;
        };
        EXPECT_EQ(d.Height, collapsed);
        EXPECT_EQ(shown(), 0);
        Click(advance);
        EXPECT_EQ(d.Height, expanded);
        EXPECT_EQ(shown(), static_cast<int>(options.size()));
        Click(advance);
        EXPECT_EQ(d.Height, collapsed);
        EXPECT_EQ(shown(), 0);
        Click(cancel);
    };
    TfrmCashDailyConditon cash(Application);
    Modal.ExpectForm("TfrmCashDailyConditon", [&](TForm&) {
        check(cash, cash.btnAdvance, cash.btnCancel,
              {cash.cbPeriodStart, cash.cbPeriodEnd, cash.edtAmountStart, cash.edtAmountEnd, cash.rbDebit, cash.rbLend,
               cash.rbAll},
              186, 369);
    });
    EXPECT_EQ(cash.ShowModal(), mrCancel);
    TfrmBankDailyCondition bank(Application);
    Modal.ExpectForm("TfrmBankDailyCondition", [&](TForm&) {
        check(bank, bank.btnAdvance, bank.btnCancel, {bank.rbPayed, bank.rbOpen, bank.rbAll}, 242, 302);
    });
    EXPECT_EQ(bank.ShowModal(), mrCancel);
}

TEST_F(CashierWindowTest, CashConditionDialogCollapsesAndChecksInOrder)
{
    TfrmCashDailyConditon d(Application);
    EXPECT_EQ(d.Height, 186);
    // Expanding sets both periods to the current one; collapsing resets the
    // hidden options.
    d.ToggleAdvanced();
    EXPECT_EQ(d.Height, 369);
    EXPECT_EQ(d.btnAdvance->Caption.get(), "高级选项∧");
    EXPECT_EQ(d.cbPeriodStart->ItemIndex, 2);
    EXPECT_EQ(d.cbPeriodEnd->ItemIndex, 2);
    d.edtAmountStart->Text = "10";
    d.edtAmountEnd->Text = "20";
    d.rbDebit->Checked = true;
    d.ToggleAdvanced();
    EXPECT_EQ(d.Height, 186);
    EXPECT_EQ(d.edtAmountStart->Text(), "0");
    EXPECT_EQ(d.edtAmountEnd->Text(), "0");
    EXPECT_TRUE(d.rbAll->Checked);
    EXPECT_EQ(d.cbPeriodStart->ItemIndex, 0);
    EXPECT_EQ(d.cbPeriodEnd->ItemIndex, 11);
    // An end period before the start period pulls the start along.
    d.cbPeriodStart->ItemIndex = 4;
    d.cbPeriodEnd->ItemIndex = 2;
    d.cbPeriodEnd->OnChange(d.cbPeriodEnd);
    EXPECT_EQ(d.cbPeriodStart->ItemIndex, 2);
    EXPECT_EQ(cashier::DateText(d.dtpStart), Day("03-01"));
    EXPECT_EQ(cashier::DateText(d.dtpEnd), Day("03-31"));
    // A bank account is no cash account.
    d.edtAccount->Typeid = kBank;
    ExpectMsgDlg("必须选择现金科目！");
    d.edtAccount->Text = "银行存款";
    EXPECT_TRUE(d.edtAccount->Typeid().empty());
    EXPECT_TRUE(d.edtAccount->Text().empty());
    // The checks of 确定 in their order.
    ExpectMsgDlg("请选择科目");
    EXPECT_FALSE(d.Check());
    d.edtAccount->Typeid = kCash;
    SetDateText(d.dtpStart, Day("03-10"));
    SetDateText(d.dtpEnd, Day("03-09"));
    ExpectMsgDlg("开始日期不能能大于结束日期！");
    EXPECT_FALSE(d.Check());
    SetDateText(d.dtpStart, Day("02-27"));
    ExpectMsgDlg("开始日期不能小于会计期间的日期范围！");
    EXPECT_FALSE(d.Check());
    SetDateText(d.dtpStart, Day("03-01"));
    EXPECT_TRUE(d.Check());
    EXPECT_EQ(Modal.Pending(), 0);
}

// A pair the database refuses (its statement entry was reconciled from
// another workstation meanwhile) is reported, and nothing is marked.
TEST_F(CashierWindowTest, ARefusedPairingIsReported)
{
    StartInMarch();
    ASSERT_EQ(Save({'B', Day("03-02"), 100, 0}), 0);
    const long long journal = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-03"), 0, 100}), 0);
    const long long statement = LastEntry();
    ASSERT_TRUE(OpenBy("OpenBankCheck"));
    auto* w = Child<TfrmBankCheck>();
    ASSERT_NE(w, nullptr);
    w->edtAccount->Text = "银行存款";
    w->edtAccount->Typeid = kBank;
    w->LoadData();
    // In a window of 1200 the journal has half the width and shows its
    // amounts whole.
    w->SetBounds(0, 0, 1200, 600);
    karst::uitest::ProcessEvents();
    EXPECT_NEAR(w->GrdJournal->Width, w->GrdStatement->Width, 20);
    // Each side says which book it shows: the company's journal left, the
    // bank's statement right.
    const auto bookOf = [](TControl* grid) {
        for (TControl* c = grid->GetParent(); c; c = c->GetParent())
            if (auto* g = dynamic_cast<TGroupBox*>(c))
                return g->Caption();
        return std::string();
    };
    EXPECT_EQ(bookOf(w->GrdJournal), "银行流水账");
    EXPECT_EQ(bookOf(w->GrdStatement), "银行对账单");
    {
        TStringKarstGrid* shown = w->GrdJournal->Grid();
        int right = 0;
        for (int c = 0; c <= w->GrdJournal->Columns->ColumnIndex("Lend"); ++c)
            right += shown->GetColWidths(c);
        EXPECT_LE(right, w->GrdJournal->Width);
    }
    const int j = w->GrdJournal->FindRow("Id", std::to_string(journal));
    const int st = w->GrdStatement->FindRow("Id", std::to_string(statement));
    ASSERT_GT(j, 0);
    ASSERT_GT(st, 0);
    w->ToggleChosen(w->GrdJournal, j);
    w->ToggleChosen(w->GrdStatement, st);
    EXPECT_EQ(Trim(w->GrdJournal->GetCellByName("Checked", j)), "√");
    Exec("update d_cn_BankAccount set IsCheck = 1, Checked = '手动' where Id = " + std::to_string(statement));
    Modal.ExpectForm("TfrmCheckTip", [](TForm& f) { Click(dynamic_cast<TfrmCheckTip&>(f).btnOk); });
    ExpectMsgDlg("对账未能保存，请重新对账！");
    w->ManualCheck();
    EXPECT_EQ(Count("select IsCheck from d_cn_BankAccount where Id = " + std::to_string(journal)), 0);
    EXPECT_EQ(w->GrdJournal->FindRow("Id", std::to_string(journal)) > 0, true);
    EXPECT_TRUE(Trim(w->GrdJournal->GetCellByName("Checked", w->GrdJournal->FindRow("Id", std::to_string(journal)))).empty());
    // A cash account is refused; the grids keep their rows.
    const int rows = w->GrdJournal->RowCount;
    w->edtAccount->Typeid = kCash;
    ExpectMsgDlg("必须选择银行科目！");
    w->edtAccount->Text = "现金";
    EXPECT_TRUE(w->edtAccount->Typeid().empty());
    EXPECT_EQ(w->GrdJournal->RowCount, rows);
    EXPECT_GT(w->GrdJournal->FindRow("Id", std::to_string(journal)), 0);
}

TEST_F(CashierWindowTest, BalanceStatementSaysWhetherItBalances)
{
    StartInMarch();
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        ASSERT_EQ(box.Editors.size(), 1u);
        auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors[0].Control);
        ASSERT_NE(account, nullptr);
        account->Text = "银行存款";
        account->Typeid = kBank;
        Click(box.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenBankYeBill"));
    auto* w = Child<TfrmBankYeBill>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblResult->Caption.get(), "恭喜你，余额调节已平衡");
    EXPECT_EQ(w->lblResult->Font->Color, clGreen);
    // Every line's label and amount is shown whole in its column.
    TStringKarstGrid* grid = w->GrdMain->Grid();
    ASSERT_GE(w->GrdMain->RowCount, 5);
    for (const char* field : {"CoItem", "CoTotal", "BankItem", "BankTotal"}) {
        const int col = w->GrdMain->Columns->ColumnIndex(field);
        ASSERT_GE(col, 0) << field;
        for (int r = 1; r <= 4; ++r) {
            const std::string text = w->GrdMain->GetCellByName(field, r);
            ASSERT_FALSE(Trim(text).empty()) << field << " row " << r;
            EXPECT_GT(grid->GetColWidths(col), grid->Canvas->TextWidth(text)) << field << ": " << text;
        }
    }
    // An unbalanced opening (statement one cent off) turns it red. The
    // books are started, so no workstation changes the opening any more:
    // it is changed on the file.
    Exec("update d_cn_CashInit set Debit = " + FormatFloat("0.00", LedgerAt(kBank, 3) + 150.01) +
         " where Type = 2 and Bid = '" + kBank + "'");
    w->LoadData();
    EXPECT_EQ(w->lblResult->Caption.get(), "对不起，余额调节不平");
    EXPECT_EQ(w->lblResult->Font->Color, clRed);
}

} // namespace
} // namespace cashtest
