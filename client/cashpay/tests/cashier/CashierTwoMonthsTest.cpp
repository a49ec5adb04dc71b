// A cashier's first two months on the demo set: started in March with the
// ledger's balances, March keyed by hand and from vouchers, the month
// closed, April keyed, the bank reconciled against its statement with an
// item left open on each side, and the books held against each other and
// the ledger. Every figure is worked out by hand from the demo (cash
// 22600.00 and bank 264570.74 at the start of March; the ledger's March
// cash line a credit of 1200.00 on 03-10, its bank lines a debit of
// 44115.20 on 03-18 and a credit of 51415.00 on 03-20).
#include "CashierFixture.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uCashBankDaily.h"

#include "database/procedures/CashierProcedures.h"

using karst::uitest::Click;

namespace cashtest {
namespace {

class CashierTwoMonths : public CashierWindowTest {
protected:
    // The voucher line of the demo on `bid` dated `day`.
    long long DemoLine(const std::string& bid, const char* day)
    {
        return Count("select a.Rec from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId where b.draft = 2 and a.BId = '" +
                     bid + "' and a.Date = '" + Day(day) + "'");
    }
    // A book's rows over a range as (debit, credit), and its "@BeforYE".
    std::vector<std::pair<double, double>> Rows(char kind, const char* from, const char* to, double& before)
    {
        TClientDataSet ds;
        List(kind, Day(from), Day(to), &ds, &before);
        std::vector<std::pair<double, double>> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.emplace_back(ds.FieldByName("Debit")->AsFloat(), ds.FieldByName("Lend")->AsFloat());
        return out;
    }
    long long EntryOf(char kind, const char* day, double debit, double lend)
    {
        const int k = kind == 'C' ? 2 : kind == 'B' ? 0 : 1;
        return Count("select Id from d_cn_BankAccount where Kind = " + std::to_string(k) + " and Date = '" + Day(day) +
                     "' and abs(Debit - " + std::to_string(debit) + ") < 0.001 and abs(Lend - " + std::to_string(lend) +
                     ") < 0.001");
    }
};

TEST_F(CashierTwoMonths, OpeningsCarryIntoAprilAndTheBooksAgree)
{
    StartInMarch();   // statement opens 150 above the journal: item credit 200, item debit 50
    const double cash0 = 22600.00, bank0 = 264570.74, statement0 = bank0 + 150;
    ASSERT_NEAR(LedgerAt(kCash, 3), cash0, 0.001);
    ASSERT_NEAR(LedgerAt(kBank, 3), bank0, 0.001);

    // March: the ledger's lines taken from their vouchers, one cash receipt
    // of 300 by hand.
    const long long cashLine = DemoLine(kCash, "03-10"), inLine = DemoLine(kBank, "03-18"), outLine = DemoLine(kBank, "03-20");
    ASSERT_GT(cashLine, 0);
    ASSERT_GT(inLine, 0);
    ASSERT_GT(outLine, 0);
    ASSERT_EQ(Save({'C', Day("03-10"), 0, 1200, {}, "office", cashLine}), 0);
    ASSERT_EQ(Save({'C', Day("03-15"), 300, 0, {}, "by hand"}), 0);
    ASSERT_EQ(Save({'B', Day("03-18"), 44115.20, 0, {}, "received", inLine}), 0);
    ASSERT_EQ(Save({'B', Day("03-20"), 0, 51415.00, {}, "paid", outLine}), 0);
    ASSERT_EQ(Save({'D', Day("03-19"), 0, 44115.20}), 0);
    ASSERT_EQ(Save({'D', Day("03-21"), 51415.00, 0}), 0);
    ASSERT_EQ(Save({'D', Day("03-25"), 0, 50}), 0);

    // The month closed at its last day.
    SetSystemData("CloseAccountCN", Day("03-31"));
    ASSERT_EQ(System("CloseAccountCN"), Day("03-31"));
    const auto march = Snapshot();
    const long long byHand = EntryOf('C', "03-15", 300, 0);
    ASSERT_GT(byHand, 0);
    // Nothing of March can be added, changed or deleted, nor an April
    // entry moved into it.
    using namespace karst::database;
    EXPECT_EQ(Save({'C', Day("03-31"), 5, 0}), kCashierClosedDate);
    EXPECT_EQ(Save({'B', Day("03-01"), 0, 5}), kCashierClosedDate);
    EXPECT_EQ(Save({'C', Day("03-15"), 301, 0}, 'E', byHand), kCashierClosedDate);
    EXPECT_EQ(Save({'C', Day("04-15"), 300, 0}, 'E', byHand), kCashierClosedDate);
    EXPECT_EQ(Delete('C', byHand), kCashierClosedDate);
    EXPECT_EQ(Delete('D', EntryOf('D', "03-25", 0, 50)), kCashierClosedDate);
    EXPECT_EQ(Snapshot(), march);

    // April.
    ASSERT_EQ(Save({'C', Day("04-02"), 1000, 0}), 0);
    ASSERT_EQ(Save({'C', Day("04-05"), 0, 250.55}), 0);
    ASSERT_EQ(Save({'C', Day("04-05"), 0.45, 0}), 0);
    const long long moved = LastEntry();
    EXPECT_EQ(Save({'C', Day("03-31"), 0.45, 0}, 'E', moved), kCashierClosedDate);
    ASSERT_EQ(Save({'B', Day("04-03"), 0, 3000}), 0);
    ASSERT_EQ(Save({'D', Day("04-04"), 3000, 0}), 0);
    ASSERT_EQ(Save({'D', Day("04-28"), 12.50, 0}), 0);   // the bank's fee, not booked

    // Each book's balance before each month and its rows, by hand.
    double before = 0;
    EXPECT_EQ(Rows('C', "03-01", "03-31", before), (std::vector<std::pair<double, double>>{{0, 1200}, {300, 0}}));
    EXPECT_NEAR(before, cash0, 0.001);
    EXPECT_EQ(Rows('C', "04-01", "04-30", before),
              (std::vector<std::pair<double, double>>{{1000, 0}, {0, 250.55}, {0.45, 0}}));
    EXPECT_NEAR(before, cash0 - 1200 + 300, 0.001);   // 21700.00
    EXPECT_EQ(Rows('C', "05-01", "05-31", before).size(), 0u);
    EXPECT_NEAR(before, 21700.00 + 1000 - 250.55 + 0.45, 0.001);   // 22449.90
    EXPECT_EQ(Rows('B', "04-01", "04-30", before).size(), 1u);
    EXPECT_NEAR(before, bank0 + 44115.20 - 51415.00, 0.001);   // 257270.94, the ledger's at April
    EXPECT_NEAR(before, LedgerAt(kBank, 4), 0.001);
    EXPECT_EQ(Rows('D', "04-01", "04-30", before).size(), 2u);
    EXPECT_NEAR(before, statement0 + 44115.20 - 51415.00 + 50, 0.001);   // 257470.94
    Rows('D', "05-01", "05-31", before);
    const double statementEnd = 257470.94 - 3000 - 12.50;   // 254458.44
    EXPECT_NEAR(before, statementEnd, 0.001);
    Rows('B', "05-01", "05-31", before);
    const double journalEnd = 257270.94 - 3000;   // 254270.94
    EXPECT_NEAR(before, journalEnd, 0.001);

    // Reconciled: each journal entry against its statement line, the
    // opening journal item of 50 against the bank's 50 of 03-25. Left open:
    // the bank's opening credit of 200 and its fee of 12.50.
    const long long j50 = Count("select Id from d_cn_BankAccount where Kind = 0 and Period = 0");
    ASSERT_GT(j50, 0);
    ASSERT_EQ(Pair({EntryOf('B', "03-18", 44115.20, 0), EntryOf('D', "03-19", 0, 44115.20)}, false, Day("03-31")), 0);
    ASSERT_EQ(Pair({EntryOf('B', "03-20", 0, 51415.00), EntryOf('D', "03-21", 51415.00, 0), j50, EntryOf('D', "03-25", 0, 50)},
                   false, Day("03-31")),
              0);
    ASSERT_EQ(Pair({EntryOf('B', "04-03", 0, 3000), EntryOf('D', "04-04", 3000, 0)}, true, Day("04-30")), 0);
    TClientDataSet ds;
    DmOpenProc("d_CN_BankBalance;1", {"@szBid", "@szEndDate"}, {Variant(kBank), Variant("")}, &ds);
    std::vector<std::vector<std::string>> statement;
    for (ds.First(); !ds.Eof(); ds.Next())
        statement.push_back({Trim(ds.FieldByName("CoItem")->AsString()), Trim(ds.FieldByName("CoTotal")->AsString()),
                             Trim(ds.FieldByName("BankItem")->AsString()), Trim(ds.FieldByName("BankTotal")->AsString())});
    const std::vector<std::vector<std::string>> want{
        {"银行存款日记账余额", "254270.94", "银行对账单余额", "254458.44"},
        {"加：银收企未收", "200.00", "加：企收银未收", "0.00"},
        {"减：银付企未付", "12.50", "减：企付银未付", "0.00"},
        {"调整后余额", "254458.44", "调整后余额", "254458.44"},
    };
    EXPECT_EQ(statement, want);
    EXPECT_NEAR(journalEnd + 200 - 12.50, statementEnd, 0.001);

    // Against the ledger: March agrees day by day but for the 300 by hand;
    // April opens 300 apart and the ledger moves no cash in April.
    TParams io;
    DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
               {Variant(kCash), Variant(Day("03-01")), Variant(Day("04-30")), Variant(true), Variant(0), Variant(0)}, &ds, &io);
    EXPECT_NEAR(io.FindParam("@CNIni")->AsFloat(), cash0, 0.001);
    EXPECT_NEAR(io.FindParam("@CWIni")->AsFloat(), cash0, 0.001);
    struct Day5 {
        std::string date;
        double cnDebit, cnLend, cwDebit, cwLend;
    };
    const std::vector<Day5> days{{Day("03-10"), 0, 1200, 0, 1200},
                                 {Day("03-15"), 300, 0, 0, 0},
                                 {Day("04-02"), 1000, 0, 0, 0},
                                 {Day("04-05"), 0.45, 250.55, 0, 0}};
    std::vector<Day5> got;
    for (ds.First(); !ds.Eof(); ds.Next())
        got.push_back({Trim(ds.FieldByName("Date")->AsString()).substr(0, 10), ds.FieldByName("CNDebit")->AsFloat(),
                       ds.FieldByName("CNLend")->AsFloat(), ds.FieldByName("CWDebit")->AsFloat(), ds.FieldByName("CWLend")->AsFloat()});
    ASSERT_EQ(got.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(days[i].date);
        EXPECT_EQ(got[i].date, days[i].date);
        EXPECT_NEAR(got[i].cnDebit, days[i].cnDebit, 0.001);
        EXPECT_NEAR(got[i].cnLend, days[i].cnLend, 0.001);
        EXPECT_NEAR(got[i].cwDebit, days[i].cwDebit, 0.001);
        EXPECT_NEAR(got[i].cwLend, days[i].cwLend, 0.001);
    }
    DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
               {Variant(kCash), Variant(Day("04-01")), Variant(Day("04-30")), Variant(true), Variant(0), Variant(0)}, &ds, &io);
    EXPECT_NEAR(io.FindParam("@CNIni")->AsFloat(), 21700.00, 0.001);
    EXPECT_NEAR(io.FindParam("@CWIni")->AsFloat(), 21400.00, 0.001);
}

// A bank account may open overdrawn: the journal runs from a negative
// opening, and its credits take it further down.
TEST_F(CashierTwoMonths, AnOverdrawnOpeningRunsNegative)
{
    ASSERT_EQ(SetStart(3), 0);
    ASSERT_EQ(SetCash("-120.50"), 0);
    SetBankOpenings(-1000, -1000);
    ASSERT_EQ(StartBooks(), 0);
    ASSERT_EQ(Save({'C', Day("03-02"), 0, 79.50}), 0);
    ASSERT_EQ(Save({'B', Day("03-02"), 0, 500}), 0);
    ASSERT_EQ(Save({'D', Day("03-03"), 500, 0}), 0);
    double before = 0;
    TClientDataSet ds;
    List('C', Day("04-01"), Day("04-30"), &ds, &before);
    EXPECT_NEAR(before, -200.00, 0.001);
    List('B', Day("04-01"), Day("04-30"), &ds, &before);
    EXPECT_NEAR(before, -1500.00, 0.001);
    List('D', Day("04-01"), Day("04-30"), &ds, &before);
    EXPECT_NEAR(before, -1500.00, 0.001);   // the bank's side: its debit lowers it
}

} // namespace
} // namespace cashtest
