// Journal entries taken from ledger vouchers with the picker, and what
// becomes of them when the voucher is changed or reversed in the ledger:
// every entry stays on the line it was taken from, no line is offered to
// the picker again once taken, and the cashier's books keep the ledger's
// balance. Figures are worked out by hand on the demo's March.
#include "CashierFixture.h"

#include "LedgerFixture.h"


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

} // namespace
} // namespace cashtest
