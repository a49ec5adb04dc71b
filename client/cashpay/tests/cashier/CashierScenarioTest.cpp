// The cashier's year on the demo set through its windows: the start in
// March with the ledger's balances as openings and the bank's open items
// keyed in the bank opening window, March's cash and bank voucher lines
// taken with the picker, the check against the ledger, the statement keyed
// and reconciled by hand and automatically, the balance statement and the
// cancelling of the reconciliation.
#include "CashierFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uAddCashDaily.h"
#include "uBankCheck.h"
#include "uBankInit.h"
#include "uBankYeBill.h"
#include "uBursaryCheck.h"
#include "uCashBankDaily.h"
#include "uIniCashCN.h"
#include "uOpeners.h"
#include "uSelectVoucher.h"
#include "uSetStartCN.h"
#include "uStartCN.h"

#include "testing/GridTyping.h"

#include "platform/core/DateTime.h"

#include <map>

using cashier::SetDateText;
using karst::uitest::Click;

namespace cashtest {
namespace {

class CashierScenario : public CashierWindowTest {
protected:
    // Keys one bank entry (book 'B' or 'D') in the window's entry dialog.
    void KeyBankEntry(TfrmCashBankDaily* w, const std::string& date, const char* debit, const char* lend)
    {
        Modal.ExpectForm("TfrmAddBankDaily", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddBankDaily&>(f);
            SetDateText(d.dtpDate, date);
            d.edtDebit->Text = debit;
            d.edtLend->Text = lend;
            d.chkContinue->Checked = false;
            Click(d.btnOk);
        });
        Click(w->btnAdd);
    }
    // A shown amount; the grid leaves a zero amount blank.
    double Num(const std::string& text) { return Trim(text).empty() ? 0.0 : StrToFloatDef(Trim(text), -99999); }

    // The start through the four windows; `statementOffset` is what the
    // statement opening lies above the journal opening.
    void StartThroughWindows(double statementOffset)
    {
        // 设置启用期间: the list shows the ledger's balances at March.
        std::map<std::string, std::string> shown;
        Modal.ExpectForm("TfrmSetStartCN", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmSetStartCN&>(f);
            for (int r = 1; r < d.GrdMain->RowCount; ++r)
                shown[Trim(d.GrdMain->GetCellByName("FullName", r))] = Trim(d.GrdMain->GetCellByName("YE", r));
            d.cbPeriod->ItemIndex = 2;
            Click(d.btnOk);
        });
        ASSERT_TRUE(OpenBy("OpenSetStartCN"));
        EXPECT_EQ(System("CNperiod"), "3");
        ASSERT_EQ(shown["现金"], FormatFloat("0.00", LedgerAt(kCash, 3)));
        ASSERT_EQ(shown["银行存款"], FormatFloat("0.00", LedgerAt(kBank, 3)));

        // 现金期初录入: the shown balance typed as the opening.
        Modal.ExpectForm("TfrmIniCashCN", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmIniCashCN&>(f);
            ASSERT_EQ(Trim(d.GrdMain->GetCellByName("FullName", 1)), "现金");
            EXPECT_TRUE(karst::testing::TypeIntoCell(d.GrdMain->Grid(), d.GrdMain->Columns->ColumnIndex("Balance"), 1,
                                                     shown["现金"]));
            EXPECT_EQ(d.GrdMain->GetCellByName("Balance", 1), shown["现金"]);
            Click(d.btnOk);
        });
        ASSERT_TRUE(OpenBy("OpenIniCashCN"));
        EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0 and Bid = '0000100003'"), LedgerAt(kCash, 3), 0.001);

        // 银行期初录入 with the open items keyed from it: statement credit
        // 200, journal debit 50.
        ASSERT_TRUE(OpenBy("OpenBankInit"));
        auto* init = Child<TfrmBankInit>();
        ASSERT_NE(init, nullptr);
        init->edtAccount->Text = "银行存款";
        init->edtAccount->Typeid = kBank;
        init->LoadAccount();
        const double bank = LedgerAt(kBank, 3);
        init->edtJournalOpen->Text = shown["银行存款"];
        init->edtBankOpen->Text = FormatFloat("0.00", bank + statementOffset);
        ExpectMsgDlg("保存成功!");
        Click(init->btnSave);
        Click(init->btnCompany);
        auto* statement = Child<TfrmCashBankDaily>();
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(statement->Kind, 'D');
        EXPECT_FALSE(statement->btnCondition->Visible);
        KeyBankEntry(statement, Day("02-20"), "", "200");
        statement->Close();
        karst::uitest::ProcessEvents();
        EXPECT_NEAR(Num(init->edtJournalPlus->Text()), 200, 0.001);
        Click(init->btnBank);
        auto* journal = Child<TfrmCashBankDaily>();
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->Kind, 'B');
        KeyBankEntry(journal, Day("02-25"), "50", "");
        journal->Close();
        karst::uitest::ProcessEvents();
        EXPECT_NEAR(Num(init->edtBankPlus->Text()), 50, 0.001);
        EXPECT_NEAR(Num(init->edtJournalAdjusted->Text()), bank + 200, 0.001);
        EXPECT_NEAR(Num(init->edtBankAdjusted->Text()), bank + statementOffset + 50, 0.001);
        init->Close();
        karst::uitest::ProcessEvents();
    }
    // 出纳启用 answered Yes; the refusal's text when there is one.
    void Enable(const char* refusal)
    {
        Modal.ExpectForm("TfrmStartCN", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmStartCN&>(f);
            ExpectMsgDlg("启用后将不能再修改期初,是否继续?", "Yes");
            if (refusal)
                ExpectMsgDlg(refusal);
            Click(d.btnStart);
            if (refusal)
                Click(d.btnClose);
        });
        ASSERT_TRUE(OpenBy("OpenStartCN"));
    }
};

TEST_F(CashierScenario, StartRefusesUnbalancedBankOpeningsAndTakesBalancedOnes)
{
    StartThroughWindows(149.99);
    Enable("期初银行余额调节表不平，不能启用，请检查！");
    EXPECT_EQ(System("CNStart"), "0");
    // The statement opening 150 above the journal balances the two items.
    SetBankOpenings(LedgerAt(kBank, 3), LedgerAt(kBank, 3) + 150);
    Enable(nullptr);
    EXPECT_EQ(System("CNStart"), "1");
    // Afterwards the openings are read-only: typing is refused, and a cell
    // written anyway is not stored.
    Modal.ExpectForm("TfrmIniCashCN", [](TForm& f) {
        auto& d = dynamic_cast<TfrmIniCashCN&>(f);
        EXPECT_TRUE(d.lblStarted->Visible);
        const std::string before = d.GrdMain->GetCellByName("Balance", 1);
        EXPECT_FALSE(karst::testing::TypeIntoCell(d.GrdMain->Grid(), d.GrdMain->Columns->ColumnIndex("Balance"), 1, "1"));
        EXPECT_EQ(d.GrdMain->GetCellByName("Balance", 1), before);
        d.GrdMain->SetCellByName("Balance", 1, "1");
        Click(d.btnOk);
    });
    ASSERT_TRUE(OpenBy("OpenIniCashCN"));
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0"), LedgerAt(kCash, 3), 0.001);
}

TEST_F(CashierScenario, MarchTakenWithThePickerAgreesWithTheLedgerAndReconciles)
{
    StartThroughWindows(150);
    Enable(nullptr);
    ASSERT_EQ(System("CNStart"), "1");

    // Every March line of both accounts taken through the entry dialog and
    // the picker, journal by journal.
    for (const char* bid : {kCash, kBank}) {
        SCOPED_TRACE(bid);
        const auto lines = Query(std::string("select a.Rec, a.Date from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                                             "where b.draft = 2 and a.period = 3 and a.BId like '") + bid + "%' order by a.Rec");
        ASSERT_FALSE(lines.rows.empty());
        const bool cash = std::string(bid) == kCash;
        Modal.ExpectForm(cash ? "TfrmAddCashDaily" : "TfrmAddBankDaily", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddDailyBase&>(f);
            for (const auto& line : lines.rows) {
                Modal.ExpectForm("TfrmSelectVoucher", [&](TForm& p) {
                    auto& s = dynamic_cast<TfrmSelectVoucher&>(p);
                    // Taken lines drop out: the next one is always on top.
                    ASSERT_GT(s.GrdMain->RowCount, 1);
                    EXPECT_EQ(Trim(s.GrdMain->GetCellByName("BilCode", 1)), line[0].toString());
                    s.GrdMain->Row = 1;
                    Click(s.btnOk);
                });
                d.PickVoucher();
                EXPECT_FALSE(Trim(d.edtOtherBid->Text()).empty());
                // The entry takes the voucher's date.
                EXPECT_EQ(DateText(d.dtpDate), line[1].toString().substr(0, 10));
                Click(d.btnOk);
            }
            Click(d.btnCancel);
        });
        if (cash)
            ShowAddCashDaily('A', bid, "现金", nullptr);
        else
            ShowAddBankDaily('A', 'B', bid, "银行存款", "0");
        // The journal is the ledger's lines: same amounts, voucher and line.
        const auto model = Query(std::string("select a.Rec, a.BilId, a.debit, a.lend, a.Date from d_cw_Account a join d_CW_Bilndx b "
                                             "on b.BilId = a.BilId where b.draft = 2 and a.period = 3 and a.BId like '") +
                                 bid + "%' order by a.Rec");
        const auto book = Query(std::string("select BilCode, BilId, Debit, Lend, Date from d_cn_BankAccount where Period = 3 and Bid = '") +
                                bid + "' order by BilCode");
        ASSERT_EQ(book.rows.size(), model.rows.size());
        for (size_t i = 0; i < model.rows.size(); ++i)
            for (size_t c = 0; c < 5; ++c)
                EXPECT_EQ(book.rows[i][c].toString(), model.rows[i][c].toString()) << i << "," << c;

        // 会计对账 over March: no difference on any day, balances equal.
        Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
            ASSERT_NE(account, nullptr);
            account->Text = cash ? "现金" : "银行存款";
            account->Typeid = bid;
            ASSERT_EQ(box.Editors.size(), 3u);
            dynamic_cast<TSLabelDate&>(*box.Editors[1].Control).Date = EncodeDate(karst::database::DemoYear, 3, 1);
            dynamic_cast<TSLabelDate&>(*box.Editors[2].Control).Date = EncodeDate(karst::database::DemoYear, 3, 31);
            Click(box.btnOk);
        });
        ASSERT_TRUE(OpenBy("OpenBursaryCheck"));
        auto* check = Child<TfrmBursaryCheck>();
        ASSERT_NE(check, nullptr);
        TVibGrid* g = check->GrdMain;
        ASSERT_GT(g->RowCount, 1);
        for (int r = 1; r < g->RowCount; ++r) {
            SCOPED_TRACE(r);
            for (const char* col : {"DebitMargin", "LendMargin", "YeMargin"})
                EXPECT_NEAR(Num(g->GetCellByName(col, r)), 0, 0.001) << col;
            EXPECT_NEAR(Num(g->GetCellByName("CNYe", r)), Num(g->GetCellByName("CWYe", r)), 0.001);
        }
        EXPECT_NEAR(Num(g->GetCellByName("CNYe", g->RowCount - 1)), LedgerAt(bid, 4), 0.001);
        check->Close();
        karst::uitest::ProcessEvents();
    }

    // The statement keyed: the bank's side of March's bank lines, plus one
    // credit the company has not booked.
    const auto bankLines =
        Query("select a.Date, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
              "where b.draft = 2 and a.period = 3 and a.BId like '0000100004%' order by a.Rec");
    for (const auto& l : bankLines.rows)
        ASSERT_EQ(Save({'D', l[0].toString(), l[2].toDouble(), l[1].toDouble()}), 0);
    ASSERT_EQ(Save({'D', Day("03-30"), 0, 75.5}), 0);

    ASSERT_TRUE(OpenBy("OpenBankCheck"));
    auto* rec = Child<TfrmBankCheck>();
    ASSERT_NE(rec, nullptr);
    rec->edtAccount->Text = "银行存款";
    rec->edtAccount->Typeid = kBank;
    rec->LoadData();
    // By hand: the opening items (journal debit 50, statement credit 200)
    // do not agree; the verdict says so and nothing is stored.
    auto rowOf = [](TVibGrid* g, double debit, double lend) {
        for (int r = 1; r < g->RowCount; ++r)
            if (std::fabs(StrToFloatDef(Trim(g->GetCellByName("Debit", r)), 0) - debit) < 0.001 &&
                std::fabs(StrToFloatDef(Trim(g->GetCellByName("Lend", r)), 0) - lend) < 0.001)
                return r;
        return 0;
    };
    const int j50 = rowOf(rec->GrdJournal, 50, 0), s200 = rowOf(rec->GrdStatement, 0, 200);
    ASSERT_GT(j50, 0);
    ASSERT_GT(s200, 0);
    rec->ToggleChosen(rec->GrdJournal, j50);
    rec->ToggleChosen(rec->GrdStatement, s200);
    Modal.ExpectForm("TfrmCheckTip", [](TForm& f) {
        auto& t = dynamic_cast<TfrmCheckTip&>(f);
        EXPECT_EQ(t.lblVerdict->Caption.get(), "流水账和对账单金额不符,对账失败!");
        Click(t.btnOk);
    });
    rec->ManualCheck();
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1"), 0);
    rec->ToggleChosen(rec->GrdJournal, j50);
    rec->ToggleChosen(rec->GrdStatement, s200);
    // Automatically: every March line pairs with its statement entry.
    ExpectMsgDlg("自动对账完成!");
    Click(rec->btnAuto);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Checked = '自动'"), 2 * static_cast<long long>(bankLines.rows.size()));
    // By hand: one more journal debit of 75.5 against the bank's credit.
    ASSERT_EQ(Save({'B', Day("03-31"), 75.5, 0}), 0);
    rec->LoadData();
    rec->ToggleChosen(rec->GrdJournal, rowOf(rec->GrdJournal, 75.5, 0));
    rec->ToggleChosen(rec->GrdStatement, rowOf(rec->GrdStatement, 0, 75.5));
    Modal.ExpectForm("TfrmCheckTip", [](TForm& f) {
        auto& t = dynamic_cast<TfrmCheckTip&>(f);
        EXPECT_EQ(t.lblVerdict->Caption.get(), "流水账和对账单金额相符,对账成功!");
        Click(t.btnOk);
    });
    rec->ManualCheck();
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Checked = '手动'"), 2);

    // 余额调节表: the adjusted balances agree with each other and with the
    // balances moved by the open items, worked out here.
    auto statementRows = [&] {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
            account->Text = "银行存款";
            account->Typeid = kBank;
            Click(box.btnOk);
        });
        EXPECT_TRUE(OpenBy("OpenBankYeBill"));
        auto* w = Child<TfrmBankYeBill>();
        std::vector<std::pair<double, double>> rows;
        for (int r = 1; w && r < w->GrdMain->RowCount; ++r)
            if (!Trim(w->GrdMain->GetCellByName("CoItem", r)).empty())
                rows.emplace_back(Num(w->GrdMain->GetCellByName("CoTotal", r)), Num(w->GrdMain->GetCellByName("BankTotal", r)));
        const std::string verdict = w ? std::string(w->lblResult->Caption.get()) : std::string();
        if (w) {
            w->Close();
            karst::uitest::ProcessEvents();
        }
        return std::make_pair(rows, verdict);
    };
    const double bank = LedgerAt(kBank, 3);
    double journal = bank + 75.5, stmt = bank + 150 + 75.5;
    for (const auto& l : bankLines.rows) {
        journal += l[1].toDouble() - l[2].toDouble();
        stmt += l[1].toDouble() - l[2].toDouble();
    }
    auto [rows, verdict] = statementRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[0].first, journal, 0.005);
    EXPECT_NEAR(rows[0].second, stmt, 0.005);
    EXPECT_NEAR(rows[1].first, 200, 0.005);    // the bank's open credit
    EXPECT_NEAR(rows[1].second, 50, 0.005);    // the company's open debit
    EXPECT_NEAR(rows[3].first, journal + 200, 0.005);
    EXPECT_NEAR(rows[3].second, stmt + 50, 0.005);
    EXPECT_NEAR(rows[3].first, rows[3].second, 0.005);
    EXPECT_EQ(verdict, "恭喜你，余额调节已平衡");

    // Cancelling the day's reconciliation reopens every pair of it.
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    ExpectMsgDlg("取消该银行科目的对账后将不可恢复", "OK");
    Click(rec->btnCancelCheck);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1"), 0);
    std::tie(rows, verdict) = statementRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[3].first, rows[3].second, 0.005);
    EXPECT_GT(rows[1].first, 200);
}

} // namespace
} // namespace cashtest
