// The cashier's registers kept through a month on the demo set: the check
// of the cash journal against the ledger day by day (before and after the
// ledger's vouchers are changed), the balance reconciliation statement at a
// date, the cheque register with runs, issues, write-offs and voids, and
// the bank-note register's totals. Every figure is worked out by hand here
// from the demo's March (cash 22600.00 at the start of March, the ledger's
// one March cash line a credit of 1200.00 on 03-10).
#include "CashierFixture.h"

#include "LedgerFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uBillManage.h"
#include "uBursaryCheck.h"
#include "uCheckManage.h"
#include "uOpeners.h"

#include "platform/core/DateTime.h"

using cashier::SetDateText;
using karst::uitest::Click;

namespace cashtest {
namespace {

class CashierRegisters : public CashierWindowTest {
protected:
    // A shown amount; the grid leaves a zero amount blank.
    static double Num(const std::string& text) { return Trim(text).empty() ? 0.0 : cashier::Amount(text); }

    // A March voucher moving cash by `amount` (a receipt when positive, a
    // payment when negative) against the main income; its id. With `oldId`
    // the voucher is rewritten.
    static ledgertest::VLine Line(const std::string& bid, double debit, double lend)
    {
        ledgertest::VLine l;
        l.bid = bid;
        l.debit = debit;
        l.lend = lend;
        l.memo = "cash";
        return l;
    }
    long long CashVoucher(const std::string& date, double amount, long long oldId = 0)
    {
        ledgertest::VHead h;
        h.date = date;
        h.summary = "cash";
        const double in = amount > 0 ? amount : 0, out = amount < 0 ? -amount : 0;
        std::string error;
        EXPECT_EQ(ledgertest::SaveTestVoucher(h, {Line(kCash, in, out), Line("0000300001", out, in)},
                                              static_cast<int>(oldId), &error),
                  0)
            << error;
        return oldId ? oldId : Count("select max(BilId) from d_CW_Bilndx");
    }

    // 会计对账 on the cash account over a range.
    TfrmBursaryCheck* OpenLedgerCheck(int fromDay, int toDay)
    {
        Modal.ExpectForm("TfrmCondBox", [=](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            auto* account = dynamic_cast<TSLabelBtnEdit*>(box.Editors.at(0).Control);
            ASSERT_NE(account, nullptr);
            account->Typeid = kCash;
            account->Text = "现金";
            dynamic_cast<TSLabelDate&>(*box.Editors.at(1).Control).Date = EncodeDate(karst::database::DemoYear, 3, fromDay);
            dynamic_cast<TSLabelDate&>(*box.Editors.at(2).Control).Date = EncodeDate(karst::database::DemoYear, 3, toDay);
            Click(box.btnOk);
        });
        if (!OpenBy("OpenBursaryCheck"))
            return nullptr;
        return Child<TfrmBursaryCheck>();
    }

    // One day of the check as it should show: the date and the nine amounts.
    struct CheckDay {
        const char* date;
        double cnDebit, cwDebit, debitMargin, cnLend, cwLend, lendMargin, cnYe, cwYe, yeMargin;
    };
    void ExpectCheck(TfrmBursaryCheck* w, const std::vector<CheckDay>& want)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->GrdMain->RowCount - 1, static_cast<int>(want.size()));
        static const char* fields[] = {"CNDebit", "CWDebit", "DebitMargin", "CNLend", "CWLend",
                                       "LendMargin", "CNYe",    "CWYe",        "YeMargin"};
        for (size_t i = 0; i < want.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            SCOPED_TRACE(want[i].date);
            EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Date", r)), Day(want[i].date));
            const double values[] = {want[i].cnDebit, want[i].cwDebit, want[i].debitMargin, want[i].cnLend, want[i].cwLend,
                                     want[i].lendMargin, want[i].cnYe, want[i].cwYe, want[i].yeMargin};
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(Num(w->GrdMain->GetCellByName(fields[k], r)), values[k], 0.001) << fields[k];
        }
    }
};

// A month of cash: the cashier keys what the vouchers hold, one voucher the
// cashier never keyed, a cent and an amount near a hundred million. The
// check agrees day by day; after a voucher is cut from 800 to 750 and the
// cent's voucher is deleted, the differences are exactly those.
TEST_F(CashierRegisters, CashMonthAgainstTheLedgerShowsTheRealDifferences)
{
    StartInMarch();
    const double open = 22600;
    ASSERT_NEAR(LedgerAt(kCash, 3), open, 0.001);
    for (const Entry& e : {Entry{'C', Day("03-05"), 800, 0}, Entry{'C', Day("03-10"), 0, 1200}, Entry{'C', Day("03-15"), 0, 0.01},
                           Entry{'C', Day("03-31"), 99999999.99, 0}})
        ASSERT_EQ(Save(e), 0);
    const long long sale = CashVoucher(Day("03-05"), 800);
    const long long cent = CashVoucher(Day("03-15"), -0.01);
    CashVoucher(Day("03-20"), -300);
    CashVoucher(Day("03-31"), 99999999.99);

    auto* w = OpenLedgerCheck(1, 31);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->CashierOpening, open, 0.001);
    EXPECT_NEAR(w->LedgerOpening, open, 0.001);
    ExpectCheck(w, {
                       {"03-05", 800, 800, 0, 0, 0, 0, 23400, 23400, 0},
                       {"03-10", 0, 0, 0, 1200, 1200, 0, 22200, 22200, 0},
                       {"03-15", 0, 0, 0, 0.01, 0.01, 0, 22199.99, 22199.99, 0},
                       {"03-20", 0, 0, 0, 0, 300, -300, 22199.99, 21899.99, 300},
                       {"03-31", 99999999.99, 99999999.99, 0, 0, 0, 0, 100022199.98, 100021899.98, 300},
                   });

    CashVoucher(Day("03-05"), 750, sale);
    ASSERT_EQ(DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(cent), Variant("")}), 0);
    w->LoadData();
    ExpectCheck(w, {
                       {"03-05", 800, 750, 50, 0, 0, 0, 23400, 23350, 50},
                       {"03-10", 0, 0, 0, 1200, 1200, 0, 22200, 22150, 50},
                       {"03-15", 0, 0, 0, 0.01, 0, 0.01, 22199.99, 22150, 49.99},
                       {"03-20", 0, 0, 0, 0, 300, -300, 22199.99, 21850, 349.99},
                       {"03-31", 99999999.99, 99999999.99, 0, 0, 0, 0, 100022199.98, 100021849.99, 349.99},
                   });
    w->Close();
    karst::uitest::ProcessEvents();

    // From the 11th: each side opens with what it held before.
    w = OpenLedgerCheck(11, 31);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->CashierOpening, 22200, 0.001);
    EXPECT_NEAR(w->LedgerOpening, 22150, 0.001);
    ExpectCheck(w, {
                       {"03-15", 0, 0, 0, 0.01, 0, 0.01, 22199.99, 22150, 49.99},
                       {"03-20", 0, 0, 0, 0, 300, -300, 22199.99, 21850, 349.99},
                       {"03-31", 99999999.99, 99999999.99, 0, 0, 0, 0, 100022199.98, 100021849.99, 349.99},
                   });
}

// The check called without a start date: each side opens where its book
// opens (the cashier's at the start of March, the ledger's at the start
// of the year) and every entry counts once, so the last balances are the
// two books' balances.
TEST_F(CashierRegisters, LedgerCheckWithoutAStartDateOpensWhereEachBookOpens)
{
    StartInMarch();
    ASSERT_EQ(Save({'C', Day("03-05"), 800, 0}), 0);
    ASSERT_EQ(Save({'C', Day("03-10"), 0, 1200}), 0);
    TSClientDataSet ds;
    TParams out;
    DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
               {Variant(kCash), Variant(""), Variant(""), Variant(true), Variant(0), Variant(0)}, &ds, &out);
    EXPECT_NEAR(out.ParamByName("@CNIni").AsFloat(), 22600, 0.001);
    EXPECT_NEAR(out.ParamByName("@CWIni").AsFloat(), 20000, 0.001);
    double cn = out.ParamByName("@CNIni").AsFloat(), cw = out.ParamByName("@CWIni").AsFloat();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        cn += ds.FieldByName("CNDebit")->AsFloat() - ds.FieldByName("CNLend")->AsFloat();
        cw += ds.FieldByName("CWDebit")->AsFloat() - ds.FieldByName("CWLend")->AsFloat();
    }
    EXPECT_NEAR(cn, 22600 + 800 - 1200, 0.001);
    EXPECT_NEAR(cw, 21400, 0.001);

    // The cash journal asked up to a day without a start: it opens at the
    // book's opening and lists both entries.
    TSClientDataSet journal;
    TParams listed;
    DmOpenProc("d_cn_GetCashDaily;1",
               {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@AmountStart", "@AmountEnd",
                "@Direction", "@BeforYE"},
               {Variant("A"), Variant(0), Variant(kCash), Variant(""), Variant(Day("03-31")), Variant(0), Variant(0),
                Variant(0.0), Variant(0.0), Variant(0), Variant(0)},
               &journal, &listed);
    double balance = listed.ParamByName("@BeforYE").AsFloat();
    EXPECT_NEAR(balance, 22600, 0.001);
    for (journal.First(); !journal.Eof(); journal.Next())
        balance += journal.FieldByName("Debit")->AsFloat() - journal.FieldByName("Lend")->AsFloat();
    EXPECT_NEAR(balance, 22600 + 800 - 1200, 0.001);
}

// The balance reconciliation statement at the end of March and at the
// end: a deposit reconciled in March, a payment reconciled only in April
// (so open at the end of March), a bank fee nobody keyed, an April deposit
// and the two opening items. Worked by hand from the journal opening J.
TEST_F(CashierRegisters, BalanceStatementAtAMonthEndCountsWhatWasOpenThen)
{
    StartInMarch();
    const double j = LedgerAt(kBank, 3);
    ASSERT_EQ(Save({'B', Day("03-05"), 1000, 0}), 0);
    const long long deposit = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-08"), 0, 1000}), 0);
    const long long deposited = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-20"), 0, 300}), 0);
    const long long paid = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-25"), 12.5, 0}), 0);
    ASSERT_EQ(Save({'B', Day("04-02"), 70, 0}), 0);
    ASSERT_EQ(Save({'D', Day("04-03"), 300, 0}), 0);
    const long long cleared = LastEntry();
    ASSERT_EQ(Pair({deposit, deposited}, false, Day("03-10")), 0);
    ASSERT_EQ(Pair({paid, cleared}, false, Day("04-05")), 0);

    auto statement = [&](const std::string& end) {
        TSClientDataSet ds;
        EXPECT_EQ(DmOpenProc("d_CN_BankBalance;1", {"@szBid", "@szEndDate"}, {Variant(kBank), Variant(end)}, &ds), 0);
        std::vector<std::vector<std::string>> rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows.push_back({Trim(ds.FieldByName("CoItem")->AsString()), Trim(ds.FieldByName("CoTotal")->AsString()),
                            Trim(ds.FieldByName("BankItem")->AsString()), Trim(ds.FieldByName("BankTotal")->AsString())});
        return rows;
    };
    auto money = [](double x) { return FormatFloat("0.00", x); };
    using Rows = std::vector<std::vector<std::string>>;
    // At 03-31: journal J + 1000 − 300, statement J + 150 + 1000 − 12.5;
    // open then: the journal's opening 50 and the payment 300, the
    // statement's opening 200 and the fee 12.5.
    EXPECT_EQ(statement(Day("03-31")), (Rows{{"银行存款日记账余额", money(j + 700), "银行对账单余额", money(j + 1137.5)},
                                             {"加：银收企未收", "200.00", "加：企收银未收", "50.00"},
                                             {"减：银付企未付", "12.50", "减：企付银未付", "300.00"},
                                             {"调整后余额", money(j + 887.5), "调整后余额", money(j + 887.5)}}));
    // At the end: the April deposit 70 is open, the payment is cleared.
    EXPECT_EQ(statement(""), (Rows{{"银行存款日记账余额", money(j + 770), "银行对账单余额", money(j + 837.5)},
                                   {"加：银收企未收", "200.00", "加：企收银未收", "120.00"},
                                   {"减：银付企未付", "12.50", "减：企付银未付", "0.00"},
                                   {"调整后余额", money(j + 957.5), "调整后余额", money(j + 957.5)}}));
}

// The cheque register of two bank accounts through a month: runs with the
// same numbers at each bank, an overlapping run refused whole, issues of a
// cent and of nearly a hundred million, a write-off and a void; the totals
// row sums the limits and the amounts written, for all banks and for one.
TEST_F(CashierRegisters, ChequeMonthOfTwoBanksAddsUp)
{
    const std::string icbc = std::string(kBank) + "00001", ccb = std::string(kBank) + "00002";
    Exec(std::string("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, leveal) values ('") + icbc + "', '" +
         kBank + "', 0, '100201', '工商银行', '工商银行', 2), ('" + ccb + "', '" + kBank +
         "', 0, '100202', '建设银行', '建设银行', 2)");
    Exec(std::string("update d_Bursary set SonNum = 2 where Id = '") + kBank + "'");
    SetSystem("CNStart", "1");

    Modal.ExpectForm("TfrmCheckManageConBox", [](TForm& f) { Click(dynamic_cast<TfrmCheckManageConBox&>(f).btnOk); });
    ASSERT_TRUE(OpenBy("OpenCheckManage"));
    auto* w = Child<TfrmCheckManage>();
    ASSERT_NE(w, nullptr);
    auto buy = [&](const std::string& bid, const char* bank, const char* first, const char* last, const char* refusal) {
        Modal.ExpectForm("TfrmShopCheck", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmShopCheck&>(f);
            d.edtBank->Typeid = bid;
            d.edtBank->Text = bank;
            d.cbKind->ItemIndex = 1;
            d.edtFirst->Text = first;
            d.edtLast->Text = last;
            if (refusal) {
                ExpectMsgDlg(refusal);
                Click(d.btnOk);
                Click(d.btnCancel);
            } else {
                Click(d.btnOk);
            }
        });
        Click(w->btnBuy);
        Modal.Verify();
    };
    buy(icbc, "工商银行", "00098", "00102", nullptr);
    buy(icbc, "工商银行", "00101", "00105", "支票号【00101】已经存在！");
    buy(ccb, "建设银行", "00098", "00100", nullptr);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where Bid = '" + icbc + "'"), 5);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where Bid = '" + ccb + "'"), 3);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where ChequeNo > '00102'"), 0);

    const auto rowOf = [&](const std::string& bid, const char* no) {
        for (int r = 1; r < w->GrdMain->RowCount; ++r)
            if (Trim(w->GrdMain->GetCellByName("bankid", r)) == bid && Trim(w->GrdMain->GetCellByName("checkno", r)) == no)
                return r;
        return -1;
    };
    struct Use {
        const std::string& bid;
        const char* no;
        char mode;
        const char *user, *limit, *used, *closer;
    };
    const Use uses[] = {{icbc, "00098", 'F', "张伟", "500", "499.99", ""},
                        {icbc, "00099", 'F', "张伟", "0.01", "0.01", ""},
                        {ccb, "00098", 'F', "李娜", "100000000", "99999999.99", ""},
                        {icbc, "00098", 'X', "", "", "", "李娜"},
                        {icbc, "00100", 'Y', "王芳", "", "", "李娜"}};
    for (const Use& u : uses) {
        SCOPED_TRACE(std::string(u.no) + u.mode);
        const int r = rowOf(u.bid, u.no);
        ASSERT_GT(r, 0);
        w->GrdMain->Row = r;
        w->RowClicked();
        Modal.ExpectForm("TfrmBillUsed", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmBillUsed&>(f);
            if (*u.user) {
                d.edtUser->Text = u.user;
                d.edtLimit->Text = u.limit;
                d.edtUsed->Text = u.used;
                SetDateText(d.dtpUse, Day("03-06"));
            }
            if (*u.closer) {
                d.edtCloser->Text = u.closer;
                SetDateText(d.dtpClose, Day("03-07"));
            }
            Click(d.btnOk);
        });
        Click(u.mode == 'F' ? w->btnIssue : u.mode == 'X' ? w->btnWriteOff : w->btnVoid);
        Modal.Verify();
    }
    const std::pair<const char*, const char*> states[] = {{"00098", "核销"}, {"00099", "领用"}, {"00100", "作废"},
                                                          {"00101", "未使用"}, {"00102", "未使用"}};
    for (const auto& [no, status] : states)
        EXPECT_EQ(Trim(w->GrdMain->GetCellByName("status", rowOf(icbc, no))), status) << no;
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("status", rowOf(ccb, "00098"))), "领用");
    const int total = w->GrdMain->RowCount - 1;
    EXPECT_NEAR(Num(w->GrdMain->GetCellByName("uselimit", total)), 500 + 0.01 + 100000000, 0.001);
    EXPECT_NEAR(Num(w->GrdMain->GetCellByName("usemoney", total)), 499.99 + 0.01 + 99999999.99, 0.001);

    // One bank chosen in the box: its three cheques and its sums alone.
    Modal.ExpectForm("TfrmCheckManageConBox", [&](TForm& f) {
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* e = dynamic_cast<TSLabelBtnEdit*>(f.Components(i))) {
                e->Typeid = ccb;
                e->Text = "建设银行";
            }
        Click(dynamic_cast<TfrmCheckManageConBox&>(f).btnOk);
    });
    Click(w->btnCondition);
    ASSERT_EQ(w->GrdMain->RowCount, 5);   // title, three cheques, totals
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(Trim(w->GrdMain->GetCellByName("bankid", r)), ccb);
    EXPECT_NEAR(Num(w->GrdMain->GetCellByName("uselimit", 4)), 100000000, 0.001);
    EXPECT_NEAR(Num(w->GrdMain->GetCellByName("usemoney", 4)), 99999999.99, 0.001);
}

// The bank-note register's totals row under each filter, from a cent to
// nearly a hundred million; a note due on the login day counts as due.
TEST_F(CashierRegisters, NoteRegisterTotalsFollowTheFilter)
{
    StartInMarch();
    const struct {
        const char *no, *unit, *due;
        double amount;
    } notes[] = {{"N1", "客户甲", "03-01", 0.01},
                 {"N2", "客户甲", "03-05", 99999999.99},
                 {"N3", "客户甲", "04-30", 250.5},
                 {"N4", "客户乙", "02-28", 100}};
    for (const auto& n : notes)
        ASSERT_EQ(DmExecuteProc("d_cn_BillManage;1", {"@cMode", "@szEndDate", "@UName", "@ID", "@BillNo", "@Amount", "@Memo", "@Finish"},
                                {Variant("A"), Variant(Day(n.due)), Variant(n.unit), Variant(""), Variant(n.no), Variant(n.amount),
                                 Variant(""), Variant("")}),
                  0);
    ASSERT_TRUE(OpenBy("OpenBillManage"));
    auto* w = Child<TfrmBillManage>();
    ASSERT_NE(w, nullptr);
    w->GrdMain->Row = w->GrdMain->FindRow("billno", "N1");
    Click(w->btnFinish);
    const struct {
        char finish;
        const char* partner;
        int notes;
        double total;
    } filters[] = {{'1', "", 4, 0.01 + 99999999.99 + 250.5 + 100},
                   {'2', "", 1, 0.01},
                   {'3', "", 3, 99999999.99 + 250.5 + 100},
                   {'4', "", 2, 99999999.99 + 100},
                   {'1', "客户乙", 1, 100}};
    for (const auto& f : filters) {
        SCOPED_TRACE(std::string(1, f.finish) + f.partner);
        w->FinishFilter = f.finish;
        w->PartnerFilter = f.partner;
        w->LoadNotes();
        ASSERT_EQ(w->GrdMain->RowCount, f.notes + 2);
        EXPECT_NEAR(Num(w->GrdMain->GetCellByName("Amount", f.notes + 1)), f.total, 0.001);
    }
    // Opening a note and confirming it unchanged keeps its amount to the cent.
    w->FinishFilter = '1';
    w->PartnerFilter.clear();
    w->LoadNotes();
    for (const char* no : {"N2", "N3"}) {
        SCOPED_TRACE(no);
        const double before = Real(std::string("select Amount from d_cn_BankBill where BillNo = '") + no + "'");
        w->GrdMain->Row = w->GrdMain->FindRow("billno", no);
        Modal.ExpectForm("TfrmAddBillManage", [](TForm& f) { Click(dynamic_cast<TfrmAddBillManage&>(f).btnOk); });
        Click(w->btnModify);
        Modal.Verify();
        EXPECT_EQ(Real(std::string("select Amount from d_cn_BankBill where BillNo = '") + no + "'"), before);
    }
}

} // namespace
} // namespace cashtest
