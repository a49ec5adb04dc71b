// Journal entries taken from ledger vouchers with the picker, and what
// becomes of them when the voucher is changed or reversed in the ledger:
// every entry stays on the line it was taken from, no line is offered to
// the picker again once taken, and the cashier's books keep the ledger's
// balance. Figures are worked out by hand on the demo's March.
#include "CashierFixture.h"

#include "LedgerFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uAddCashDaily.h"
#include "uSelectVoucher.h"

using cashier::SetDateText;
using karst::uitest::Click;

namespace cashtest {
namespace {

class CashierVoucherLinks : public CashierWindowTest {
protected:
    static ledgertest::VLine Line(const std::string& bid, double debit, double lend)
    {
        ledgertest::VLine l;
        l.bid = bid;
        l.debit = debit;
        l.lend = lend;
        l.memo = "bank";
        return l;
    }
    // Saves a March voucher (rewrites `oldId` when given); its id.
    long long Voucher(int no, const std::vector<ledgertest::VLine>& lines, long long oldId = 0)
    {
        ledgertest::VHead h;
        h.date = Day("03-12");
        h.no = no;
        h.summary = "bank";
        std::string error;
        EXPECT_EQ(ledgertest::SaveTestVoucher(h, lines, static_cast<int>(oldId), &error), 0) << error;
        return Count("select max(BilId) from d_CW_Bilndx");
    }
    // The line of the voucher on `bid` with those amounts.
    long long LineOf(long long voucher, const std::string& bid, double debit, double lend)
    {
        return Count("select Rec from d_cw_Account where BilId = " + std::to_string(voucher) + " and BId = '" + bid +
                     "' and abs(debit - " + std::to_string(debit) + ") < 0.001 and abs(lend - " + std::to_string(lend) +
                     ") < 0.001");
    }
    // The lines the picker offers for the bank in March (taken ones left out).
    std::vector<long long> Offered(const std::string& bid)
    {
        TClientDataSet ds;
        DmOpenProc("d_cn_GetVoucherList;1", {"@Bid", "@Period", "@HaveSelected"}, {Variant(bid), Variant(3), Variant(1)}, &ds);
        std::vector<long long> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back(ds.FieldByName("BilCode")->AsInteger());
        return out;
    }
};

// A voucher with two lines on the bank, both taken into the bank journal;
// the accountant then puts a fee line in front of them. Each entry stays on
// its own line (300 on 300, 200 on 200), and neither line is offered again.
// Swapping the two bank lines likewise keeps each entry on its amount.
TEST_F(CashierVoucherLinks, AChangedVoucherKeepsEachEntryOnItsOwnLine)
{
    StartInMarch();
    const std::string income = "0000300001", fee = "0000400008";
    long long v = Voucher(81, {Line(kBank, 300, 0), Line(kBank, 200, 0), Line(income, 0, 500)});
    const long long l300 = LineOf(v, kBank, 300, 0), l200 = LineOf(v, kBank, 200, 0);
    ASSERT_GT(l300, 0);
    ASSERT_GT(l200, 0);
    ASSERT_EQ(Save({'B', Day("03-12"), 300, 0, {}, "in 300", l300}), 0);
    const long long e300 = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-12"), 200, 0, {}, "in 200", l200}), 0);
    const long long e200 = LastEntry();
    const std::vector<long long> before = Offered(kBank);
    for (long long taken : {l300, l200})
        EXPECT_EQ(std::count(before.begin(), before.end(), taken), 0);

    struct Change {
        const char* what;
        std::vector<ledgertest::VLine> lines;
    };
    const std::vector<Change> changes{
        {"a fee line put in front", {Line(fee, 10, 0), Line(kBank, 300, 0), Line(kBank, 200, 0), Line(income, 0, 510)}},
        {"the bank lines swapped", {Line(kBank, 200, 0), Line(kBank, 300, 0), Line(fee, 10, 0), Line(income, 0, 510)}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        v = Voucher(81, c.lines, v);
        const long long n300 = LineOf(v, kBank, 300, 0), n200 = LineOf(v, kBank, 200, 0);
        ASSERT_GT(n300, 0);
        ASSERT_GT(n200, 0);
        EXPECT_EQ(Count("select BilCode from d_cn_BankAccount where Id = " + std::to_string(e300)), n300);
        EXPECT_EQ(Count("select BilCode from d_cn_BankAccount where Id = " + std::to_string(e200)), n200);
        EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where BilId = " + std::to_string(v)), 2);
        // Neither bank line of the voucher is offered to be taken a second time.
        const std::vector<long long> offered = Offered(kBank);
        for (long long line : {n300, n200})
            EXPECT_EQ(std::count(offered.begin(), offered.end(), line), 0) << line;
    }
}

// A cash receipt of 500 taken into the cash journal, then reversed red in
// the ledger on 03-20: the red voucher's cash line is a debit of −500. The
// cashier takes it with the picker: the money went out, so the entry is a
// credit of 500 (the dialog refuses negative amounts), it stays on the red
// line, and the check against the ledger shows no difference on either day.
TEST_F(CashierVoucherLinks, ARedVoucherLineIsTakenAsMoneyGoingTheOtherWay)
{
    StartInMarch();
    const std::string income = "0000300001";
    ledgertest::VHead h;
    h.date = Day("03-12");
    h.no = 82;
    h.summary = "cash in";
    std::string error;
    ASSERT_EQ(ledgertest::SaveTestVoucher(h, {Line(kCash, 500, 0), Line(income, 0, 500)}, 0, &error), 0) << error;
    const long long v = Count("select max(BilId) from d_CW_Bilndx");
    const long long line = LineOf(v, kCash, 500, 0);
    ASSERT_GT(line, 0);
    ASSERT_EQ(Save({'C', Day("03-12"), 500, 0, {}, "cash in", line}), 0);
    TParams out;
    ASSERT_EQ(DmExecuteProc("D_CW_CreateAccountAginRed;1", {"@nBilID", "@NewDate", "@InPutID", "@ErrorMessage"},
                            {Variant(v), Variant(Day("03-20")), Variant(OperatorID), Variant("")}, &out),
              0);
    const long long red = Count("select max(BilId) from d_CW_Bilndx");
    ASSERT_NE(red, v);
    const long long redLine = LineOf(red, kCash, -500, 0);
    ASSERT_GT(redLine, 0);

    Modal.ExpectForm("TfrmAddCashDaily", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmAddCashDaily&>(f);
        Modal.ExpectForm("TfrmSelectVoucher", [&](TForm& p) {
            auto& s = dynamic_cast<TfrmSelectVoucher&>(p);
            int row = 0;
            for (int r = 1; r < s.GrdMain->RowCount; ++r)
                if (Trim(s.GrdMain->GetCellByName("BilCode", r)) == std::to_string(redLine))
                    row = r;
            ASSERT_GT(row, 0);
            s.GrdMain->Row = row;
            Click(s.btnOk);
        });
        d.PickVoucher();
        EXPECT_EQ(cashier::Amount(d.edtDebit->Text()), 0.0);
        EXPECT_NEAR(cashier::Amount(d.edtLend->Text()), 500, 0.001);
        EXPECT_EQ(DateText(d.dtpDate), Day("03-20"));
        d.chkContinue->Checked = false;
        Click(d.btnOk);
    });
    ShowAddCashDaily('A', kCash, "现金", nullptr);
    const auto taken = Query("select Date, Debit, Lend, BilId from d_cn_BankAccount where BilCode = " + std::to_string(redLine));
    ASSERT_EQ(taken.rows.size(), 1u);
    EXPECT_EQ(taken.rows[0][0].toString(), Day("03-20"));
    EXPECT_EQ(taken.rows[0][1].toDouble(), 0.0);
    EXPECT_NEAR(taken.rows[0][2].toDouble(), 500, 0.001);
    EXPECT_EQ(taken.rows[0][3].toInt64(), red);

    // The check day by day (the demo moves no cash on either day): 500 in
    // on 03-12 and 500 out on 03-20 on both sides, no difference.
    for (const char* day : {"03-12", "03-20"}) {
        SCOPED_TRACE(day);
        TClientDataSet ds;
        TParams io;
        DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
                   {Variant(kCash), Variant(Day(day)), Variant(Day(day)), Variant(true), Variant(0), Variant(0)}, &ds, &io);
        ds.First();
        ASSERT_FALSE(ds.Eof());
        const double in = std::string(day) == "03-12" ? 500 : 0, outgo = 500 - in;
        EXPECT_NEAR(ds.FieldByName("CNDebit")->AsFloat(), in, 0.001);
        EXPECT_NEAR(ds.FieldByName("CWDebit")->AsFloat(), in, 0.001);
        EXPECT_NEAR(ds.FieldByName("CNLend")->AsFloat(), outgo, 0.001);
        EXPECT_NEAR(ds.FieldByName("CWLend")->AsFloat(), outgo, 0.001);
    }
}

} // namespace
} // namespace cashtest
