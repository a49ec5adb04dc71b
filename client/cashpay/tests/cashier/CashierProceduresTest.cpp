// The cashier's procedures through the client's calls on the demo set:
// the start with its openings, keying and its refusals, the balances of the
// three books, picking voucher lines, reconciliation and the balance
// reconciliation statement, the check against the ledger, bank notes and
// cheques. Figures are worked out here from the rules and the stored rows.
#include "CashierFixture.h"

#include "CashierRules.h"

#include "database/procedures/CashierProcedures.h"

#include <cmath>
#include <map>
#include <set>

namespace cashtest {
namespace {

using namespace karst::database;

// The steps follow the life of the openings: the start period is chosen, cash and bank openings
// are typed, the books are started, and only then are the locks tried. Starting is one-way here,
// so everything that needs unstarted books has to come before the successful StartBooks.
TEST_F(CashierProcTest, StartShowsLedgerBalancesAndRefusesUnbalancedBankOpenings)
{
    // The start-period list: the cash and bank leaves with the ledger's
    // balance at the start of the stored period.
    ASSERT_EQ(SetStart(3), 0);
    EXPECT_EQ(System("CNperiod"), "3");
    TSClientDataSet ds;
    DmOpenProc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"}, {Variant("R"), Variant("")}, &ds);
    // Keyed by account id, so the size check of 2 together with the two lookups proves that
    // exactly the cash and bank accounts are listed. A further account would raise the size, and a
    // missing one would lower it.
    std::map<std::string, std::string> shown;
    for (ds.First(); !ds.Eof(); ds.Next())
        shown[Trim(ds.FieldByName("Id")->AsString())] = Trim(ds.FieldByName("YE")->AsString());
    ASSERT_EQ(shown.size(), 2u);
    // The list delivers its balance as text, so the ledger figure is put into the same two-decimal
    // form and compared as a string. A change of the procedure's number format fails here even if
    // the amount is right.
    EXPECT_EQ(shown[kCash], FormatFloat("0.00", LedgerAt(kCash, 3)));
    EXPECT_EQ(shown[kBank], FormatFloat("0.00", LedgerAt(kBank, 3)));
    // Guards the two comparisons above: if the cash balance were equal in periods 1 and 3, a list
    // that ignored the stored start period would pass unnoticed.
    EXPECT_NE(LedgerAt(kCash, 3), LedgerAt(kCash, 1));   // the demo has cash lines in January and February

    // The start period has to lie within 1 to 12, so 0 and 13 are tried as the nearest values
    // outside. With OpenPeriod raised to 3, period 2 is refused as well, although it is a valid
    // month. The stored 3 has to survive all three refusals.
    EXPECT_LT(SetStart(0), 0);
    EXPECT_LT(SetStart(13), 0);
    SetSystem("OpenPeriod", "3");
    EXPECT_LT(SetStart(2), 0);
    EXPECT_EQ(System("CNperiod"), "3");

    // Cash openings: as typed up to 12 characters, a wrong account -101.
    EXPECT_EQ(SetCash("123456789.12"), 0);
    // 123456789.12 is exactly 12 characters long and is accepted; 1234567890.12 on the next call
    // has 13 and is refused. The limit is on the typed text, not on the size of the amount.
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0 and Bid = '0000100003'"), 123456789.12, 1e-6);
    EXPECT_LT(SetCash("1234567890.12"), 0);
    EXPECT_LT(SetCash("12a"), 0);
    EXPECT_EQ(SetCash("1", kBank), -101);
    EXPECT_EQ(SetCash("1", "0000100099"), -101);
    // Read again after the four refusals: the amount is unchanged and there is still one row, so a
    // refused call neither overwrites the opening nor leaves a row for the account that was turned
    // down.
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0 and Bid = '0000100003'"), 123456789.12, 1e-6);
    EXPECT_EQ(Count("select count(*) from d_cn_CashInit"), 1);

    // Bank: journal 1000 with an open statement credit 200 = 1200; statement
    // opening S with an open journal debit 50 = S + 50: balanced at 1150,
    // refused a cent off either way.
    ASSERT_EQ(Save({'D', Day("02-20"), 0, 200}), 0);
    ASSERT_EQ(Save({'B', Day("02-25"), 50, 0}), 0);
    // Entries saved while the books are not started become opening items, stored with Period 0
    // whatever their date. This is why the two saves must come before StartBooks; the later
    // balance tests rely on the same mark to tell opening items from running entries.
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Period = 0"), 2);
    const struct {
        double statement;
        int rc;
    } cases[] = {{1149.99, -2}, {1150.01, -2}, {1100, -2}, {1150.004, 0}};
    // The one accepted case must stay last, because a successful start locks the openings. 1149.99
    // + 50 = 1199.99 and 1150.01 + 50 = 1200.01 each miss 1200 by a cent and give -2, while
    // 1150.004 misses by 0.004, less than a cent, and passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        SetBankOpenings(1000, c.statement);
        EXPECT_EQ(StartBooks(), c.rc);
        // A refused start has to leave CNStart at 0; otherwise the next round would meet books
        // that count as started and its openings could no longer be rewritten.
        EXPECT_EQ(System("CNStart"), c.rc == 0 ? "1" : "0");
    }
    // Once started: no second start, the openings and start period stay,
    // also through the option procedure (the same value again is no change).
    EXPECT_LT(StartBooks(), 0);
    EXPECT_LT(SetStart(4), 0);
    EXPECT_LT(SetCash("5"), 0);
    // Goes through the general option procedure instead of the cashier's own calls, since the same
    // two settings can be reached that way. The lock has to hold on both paths, or the start could
    // be taken back by writing CNStart = 0.
    auto option = [](const char* name, const char* value) {
        return DmExecuteProc("d_Set_Systemdata;1", {"@szName", "@szValue"}, {Variant(name), Variant(value)});
    };
    EXPECT_LT(option("CNStart", "0"), 0);
    EXPECT_LT(option("CNperiod", "4"), 0);
    EXPECT_EQ(option("CNperiod", "3"), 0);
    EXPECT_EQ(option("CNStart", "1"), 0);
    EXPECT_EQ(System("CNStart"), "1");
    EXPECT_EQ(System("CNperiod"), "3");
}

// The bank openings are rewritten by one text of three statements: when a
// later one fails, the earlier delete is undone too.
TEST_F(CashierProcTest, BankOpeningsAreRewrittenWholeOrNotAtAll)
{
    SetBankOpenings(1000, 1150);
    // The delete and the first insert (amount 5) can succeed by themselves; the second insert
    // repeats type 1 for the same account and is the statement expected to fail. The whole text
    // goes in one call, so it has to succeed or be undone as one unit.
    EXPECT_ANY_THROW(DmExecuteSQL(std::string("Delete  from  d_cn_CashInit where type<>0  and  Bid='") + kBank +
                                  "' Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'" + kBank +
                                  "',5,0) Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'" + kBank + "',6,0)"));
    // 1000 rather than 5 shows that the first insert was undone, and the type 2 row still holding
    // 1150 shows that the delete of both rows was undone too.
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 1"), 1000, 1e-9);
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 2"), 1150, 1e-9);
}

TEST_F(CashierProcTest, StartNeedsAPeriod)
{
    // No SetStart call comes before this one, so the start has no period to work from. The code -1
    // differs from the -2 given for openings that do not balance, and the started flag stays at 0.
    EXPECT_EQ(StartBooks(), -1);
    EXPECT_EQ(System("CNStart"), "0");
}

// Entries of all three books are saved with overlapping days, so that a number or balance leaking
// from one book into another would show. The lists then read each book back over different date
// ranges.
TEST_F(CashierProcTest, EntriesAreNumberedPerDayAndBalancesRunByBook)
{
    StartInMarch();
    const double cashOpen = LedgerAt(kCash, 3);
    const double bankOpen = LedgerAt(kBank, 3);
    ASSERT_EQ(Save({'C', Day("03-02"), 100, 0}), 0);
    ASSERT_EQ(Save({'C', Day("03-02"), 0, 30}), 0);
    // Sent with a time part on purpose. The entry must be filed under the plain day, which the
    // list further down checks by comparing its Date with 03-03; kept with its time, it could miss
    // day comparisons and the numbering per day.
    ASSERT_EQ(Save({'C', Day("03-03 00:00:00"), 0, 20}), 0);
    ASSERT_EQ(Save({'C', Day("03-10"), 5, 0}), 0);
    ASSERT_EQ(Save({'B', Day("03-02"), 0, 40}), 0);
    ASSERT_EQ(Save({'D', Day("03-02"), 0, 70}), 0);
    ASSERT_EQ(Save({'D', Day("03-02"), 10, 0}), 0);

    TSClientDataSet ds;
    double before = 0;
    List('C', Day("03-03"), Day("03-31"), &ds, &before);
    // The balance handed back is the one just before the first listed day, not the book's opening.
    // With the range starting on 03-03, the two entries of 03-02 are already in it: opening + 100
    // - 30.
    EXPECT_NEAR(before, cashOpen + 100 - 30, 0.001);
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(Trim(ds.FieldByName("Date")->AsString()), Day("03-03"));
    EXPECT_EQ(ds.FieldByName("Period")->AsInteger(), 3);

    List('C', Day("03-01"), Day("03-31"), &ds, &before);
    EXPECT_NEAR(before, cashOpen, 0.001);
    std::vector<std::pair<std::string, int>> numbers;
    for (ds.First(); !ds.Eof(); ds.Next())
        numbers.emplace_back(Trim(ds.FieldByName("Date")->AsString()), ds.FieldByName("No")->AsInteger());
    // Numbers restart each day within a book: the cash entries of 03-02 take 1 and 2, and 03-03
    // and 03-10 both begin at 1. The bank entries of 03-02 do not push the cash numbers up.
    const std::vector<std::pair<std::string, int>> want = {{Day("03-02"), 1}, {Day("03-02"), 2}, {Day("03-03"), 1}, {Day("03-10"), 1}};
    EXPECT_EQ(numbers, want);

    // The statement runs credit − debit; the opening items stay out.
    List('D', Day("04-01"), Day("04-30"), &ds, &before);
    // The opening of the statement is 150 above the journal's, because bankOpen + 200 has to equal
    // it + 50. The March movement adds 70 - 10, so the balance before April is bankOpen + 210; the
    // opening credit of 200 is not added again.
    EXPECT_NEAR(before, bankOpen + 150 + 70 - 10, 0.001);
    List('B', Day("04-01"), Day("04-30"), &ds, &before);
    // The journal runs the other way round, debit minus credit, so its single credit of 40 lowers
    // the balance. The opening debit of 50 is left out here as well.
    EXPECT_NEAR(before, bankOpen - 40, 0.001);
    // Empty dates list the opening items of the book with its opening.
    List('D', "", "", &ds, &before);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_NEAR(ds.FieldByName("Lend")->AsFloat(), 200, 0.001);
    EXPECT_NEAR(before, bankOpen + 150, 0.001);

    // One entry read for the change dialog, sent without "@Kind".
    const long long stmtEntry = Count("select max(Id) from d_cn_BankAccount where Kind = 1");
    DmOpenProc("d_cn_GetBankDaily;1", {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
               {Variant("O"), Variant(stmtEntry), Variant(""), Variant(""), Variant(""), Variant(""), Variant(0), Variant(0)}, &ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_NEAR(ds.FieldByName("Debit")->AsFloat(), 10, 0.001);
    EXPECT_EQ(Trim(ds.FieldByName("No")->AsString()), "2");

    // A change to another day takes the next number there.
    List('C', Day("03-10"), Day("03-10"), &ds);
    const long long id = ds.FieldByName("Id")->AsInteger();
    ASSERT_EQ(Save({'C', Day("03-02"), 5, 0}, 'E', id), 0);
    EXPECT_EQ(Count("select No from d_cn_BankAccount where Id = " + std::to_string(id)), 3);
}

// The entries are prepared while their dates are still open, then the close date is set and the
// stored rows are recorded. The refused calls are compared with that record at the end, so a
// return code alone is not enough to pass.
TEST_F(CashierProcTest, BadEntriesAndClosedDatesWriteNothing)
{
    StartInMarch();
    ASSERT_EQ(Save({'C', Day("03-15"), 10, 0}), 0);
    const long long onClose = LastEntry();
    ASSERT_EQ(Save({'C', Day("03-16"), 10, 0}), 0);
    const long long afterClose = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-20"), 10, 0}), 0);
    const long long bankEntry = LastEntry();
    // Opening items are recognised by Period 0. Once the books are started they can be neither
    // deleted nor changed, since the balanced start was worked out from them.
    const long long opening = Count("select min(Id) from d_cn_BankAccount where Period = 0");
    EXPECT_EQ(Delete('B', opening), kCashierOpeningLocked);
    EXPECT_EQ(Save({'B', Day("02-26"), 50, 0}, 'E', opening), kCashierOpeningLocked);
    // Must come after the entry of 03-15 has been saved, because the close date itself counts as
    // closed and the save would then be refused. The entry of 03-16 is the first one past the
    // close.
    SetSystem("CloseAccountCN", Day("03-15"));
    const auto before = Snapshot();

    // Each row holds one attempt with its expected code; adds carry id 0, changes the id of a
    // stored entry. For a change both dates count: moving the entry of 03-15 to the open 03-20 is
    // refused for its stored date, and moving that of 03-16 to 03-15 for its new one. The NaN and
    // infinite amounts are listed separately because neither is caught by a plain test for
    // negative or zero.
    struct Case {
        const char* name;
        Entry e;
        char mode;
        long long id;
        int rc;
    } cases[] = {
        {"negative debit", {'C', Day("03-20"), -5, 0}, 'A', 0, kCashierBadAmount},
        {"negative credit", {'B', Day("03-20"), 0, -5}, 'A', 0, kCashierBadAmount},
        {"both zero", {'C', Day("03-20"), 0, 0}, 'A', 0, kCashierBadAmount},
        {"both set", {'D', Day("03-20"), 10, 10}, 'A', 0, kCashierBadAmount},
        {"not a number", {'C', Day("03-20"), std::nan(""), 0}, 'A', 0, kCashierBadAmount},
        {"endless", {'C', Day("03-20"), 0, HUGE_VAL}, 'A', 0, kCashierBadAmount},
        {"cash into a bank book", {'B', Day("03-20"), 1, 0, kCash}, 'A', 0, kCashierBadAccount},
        {"bank into the cash book", {'C', Day("03-20"), 1, 0, kBank}, 'A', 0, kCashierBadAccount},
        {"a class", {'C', Day("03-20"), 1, 0, "00001"}, 'A', 0, kCashierBadAccount},
        {"last year", {'C', std::to_string(karst::database::DemoYear - 1) + "-12-31", 1, 0}, 'A', 0, kCashierOutsideYear},
        {"no date", {'C', "", 1, 0}, 'A', 0, kCashierOutsideYear},
        {"not a date", {'C', Day("02-30"), 1, 0}, 'A', 0, kCashierOutsideYear},
        {"add on the close day", {'C', Day("03-15"), 1, 0}, 'A', 0, kCashierClosedDate},
        {"change of a closed entry", {'C', Day("03-20"), 1, 0}, 'E', onClose, kCashierClosedDate},
        {"change onto the close day", {'C', Day("03-15"), 1, 0}, 'E', afterClose, kCashierClosedDate},
        {"change of a missing entry", {'C', Day("03-20"), 1, 0}, 'E', 999999, kCashierNoEntry},
        {"another account", {'B', Day("03-21"), 1, 0, "0000100004"}, 'E', afterClose, kCashierNoEntry},
        {"a line of another account", {'C', Day("03-20"), 1, 0, {}, "x", 999999}, 'A', 0, kCashierBadVoucherLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Save(c.e, c.mode, c.id), c.rc);
    }
    EXPECT_EQ(Delete('C', onClose), kCashierClosedDate);
    // Reconciled entries and opening items once started stay as they are.
    ASSERT_EQ(Save({'D', Day("03-21"), 0, 10}), 0);
    const long long stmt = LastEntry();
    // Both sides carry 10, a journal debit against a statement credit, so the pair balances and is
    // accepted. From here on the two entries are reconciled, and a change or delete is refused
    // although their dates lie after the close.
    ASSERT_EQ(Pair({bankEntry, stmt}, false), 0);
    EXPECT_EQ(Save({'B', Day("03-22"), 10, 0}, 'E', bankEntry), kCashierReconciled);
    EXPECT_EQ(Delete('D', stmt), kCashierReconciled);
    // The filter leaves out the statement line saved after the record was taken; the older rows
    // must match it exactly. The three successful calls below come after this comparison because
    // they do alter the rows.
    EXPECT_EQ(Snapshot("Id < " + std::to_string(stmt)), before);
    // The day after the close is open.
    EXPECT_EQ(Save({'C', Day("03-16"), 7, 0}), 0);
    EXPECT_EQ(Save({'C', Day("03-17"), 8, 0}, 'E', afterClose), 0);
    EXPECT_EQ(Delete('C', afterClose), 0);
}

// The books started in March open with March's balances: an entry dated
// before the start would be counted a second time after an opening that
// already holds it, so it is refused, added or moved there, and the books
// stay with the ledger.
TEST_F(CashierProcTest, EntriesBeforeTheStartPeriodAreRefused)
{
    StartInMarch();
    const double cashOpen = LedgerAt(kCash, 3);
    ASSERT_EQ(Save({'C', Day("03-02"), 100, 0}), 0);
    const long long march = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-02"), 0, 40}), 0);
    const long long bankMarch = LastEntry();
    const auto before = Snapshot();
    // All three books are covered. 02-28 is tried as the day next to the boundary, and the two 'E'
    // rows change only the date of the March entries, so the date is the only ground for refusing
    // them.
    const struct {
        const char* name;
        Entry e;
        char mode;
        long long id;
    } cases[] = {
        {"cash in February", {'C', Day("02-10"), 100, 0}, 'A', 0},
        {"cash on the last day before the start", {'C', Day("02-28"), 0, 5}, 'A', 0},
        {"bank journal in January", {'B', Day("01-15"), 10, 0}, 'A', 0},
        {"bank statement in February", {'D', Day("02-27"), 0, 10}, 'A', 0},
        {"cash moved to February", {'C', Day("02-10"), 100, 0}, 'E', march},
        {"bank moved to February", {'B', Day("02-10"), 0, 40}, 'E', bankMarch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Save(c.e, c.mode, c.id), kCashierBeforeStart);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(cashier::EntrySaveMessage(kCashierBeforeStart, ""), "录入日期在出纳账启用期间之前，不能录入！");

    // March runs on from its opening, and the journal agrees with the
    // ledger's opening of the range.
    TSClientDataSet ds;
    double opening = 0;
    List('C', Day("03-03"), Day("03-31"), &ds, &opening);
    EXPECT_NEAR(opening, cashOpen + 100, 0.001);
    TParams out;
    // @CNIni and @CWIni go in as 0 and come back filled: the journal's and the ledger's balance at
    // the start of the range. Were a February entry accepted, the journal's figure would hold it
    // twice and the two would part.
    DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
               {Variant(kCash), Variant(Day("03-01")), Variant(Day("03-31")), Variant(1), Variant(0), Variant(0)}, &ds, &out);
    EXPECT_NEAR(out.ParamByName("@CNIni").AsFloat(), out.ParamByName("@CWIni").AsFloat(), 0.001);
    // The first day of the start period is open.
    EXPECT_EQ(Save({'C', Day("03-01"), 1, 0}), 0);
}

TEST_F(CashierProcTest, PickerListsMarchLinesAndTheContraIsTheLargestOtherLine)
{
    StartInMarch();
    struct Line {
        long long rec, bil;
        double debit, lend;
    };
    // The expected lines come straight from the ledger: rec identifies the voucher line and bil
    // the voucher it belongs to. An entry later stores both, so the two must not be mixed up when
    // reading the checks below.
    std::vector<Line> march;
    for (const auto& r : Query("select a.Rec, a.BilId, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                               "where b.draft = 2 and a.period = 3 and a.BId like '0000100003%' order by a.Rec").rows)
        march.push_back({r[0].toInt64(), r[1].toInt64(), r[2].toDouble(), r[3].toDouble()});
    // Without this the loop over the lines would run zero times and pass without testing anything,
    // and march.front() below would have no element to return.
    ASSERT_FALSE(march.empty());

    // Asks the picker for the cash lines of period 3 and collects their line ids from BilCode.
    // With hide = 1, lines already taken by an entry are left out; with 0 they are listed as well.
    // A set is returned, so the order of the list is not checked.
    auto listed = [&](int hide) {
        TSClientDataSet ds;
        DmOpenProc("d_cn_GetVoucherList;1", {"@Bid", "@Period", "@HaveSelected"}, {Variant(kCash), Variant(3), Variant(hide)}, &ds);
        std::set<long long> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.insert(ds.FieldByName("BilCode")->AsInteger());
        return out;
    };
    std::set<long long> all;
    for (const auto& l : march)
        all.insert(l.rec);
    EXPECT_EQ(listed(1), all);

    // The contra code: the largest line on the other side, worked out here.
    for (const auto& l : march) {
        SCOPED_TRACE(l.rec);
        const bool debit = std::fabs(l.debit) > 0.001;
        std::string want;
        double best = -1;
        // Looks only at the side opposite to the line: for a cash debit the credits of the same
        // voucher, and the other way round. Amounts are compared by absolute size, so negative
        // lines count too. The strict comparison keeps the first of equals: credits of 300, 500
        // and 500 give the first 500 in line order.
        for (const auto& r : Query("select p.PersonCode, a.debit, a.lend from d_cw_Account a join d_Bursary p on p.Id = a.BId "
                                   "where a.BilId = " + std::to_string(l.bil) + " order by a.LineNo, a.Rec").rows) {
            const double amount = debit ? r[2].toDouble() : r[1].toDouble();
            if (std::fabs(amount) > 0.001 && std::fabs(amount) > best) {
                best = std::fabs(amount);
                want = Trim(r[0].toString());
            }
        }
        TParams out;
        DmExecuteProc("d_cn_GetOtherBid;1", {"@BilCode", "@ThisBid", "@OtherPersonCode"},
                      {Variant(l.rec), Variant(kCash), Variant("")}, &out);
        EXPECT_EQ(Trim(out.ParamByName("@OtherPersonCode").AsString()), want);
        // Two empty texts would also compare as equal, so this makes sure that every March cash
        // line really has a contra account to be found.
        EXPECT_FALSE(want.empty());
    }

    // Taking a line: the entry keeps voucher and line; hidden when asked.
    const Line& l = march.front();
    // The empty braces leave the account at the entry's default, and the last value names the
    // voucher line. Only the line is sent; the voucher id checked below has to be looked up by the
    // save itself.
    ASSERT_EQ(Save({'C', Day("03-20"), l.debit, l.lend, {}, "taken", l.rec}), 0);
    const long long id = LastEntry();
    EXPECT_EQ(Count("select BilId from d_cn_BankAccount where Id = " + std::to_string(id)), l.bil);
    std::set<long long> rest = all;
    rest.erase(l.rec);
    EXPECT_EQ(listed(1), rest);
    EXPECT_EQ(listed(0), all);

    // A change without the picker (0) keeps the link; the clearing code
    // drops it.
    ASSERT_EQ(Save({'C', Day("03-21"), l.debit, l.lend, {}, "changed", 0}, 'E', id), 0);
    // The change also moved the entry to 03-21, so the link has to survive a real update and not
    // merely a call that altered nothing.
    EXPECT_EQ(Count("select BilCode from d_cn_BankAccount where Id = " + std::to_string(id)), l.rec);
    TSClientDataSet ds;
    List('C', Day("03-21"), Day("03-21"), &ds);
    // The names shift between table and list: the list's BilId shows the line id stored as
    // BilCode, while its VoucherId shows the stored BilId. Reading BilId from the list as the
    // voucher would point at the wrong record.
    EXPECT_EQ(ds.FieldByName("BilId")->AsInteger(), l.rec);
    EXPECT_EQ(ds.FieldByName("VoucherId")->AsInteger(), l.bil);
    EXPECT_FALSE(Trim(ds.FieldByName("VoucherNo")->AsString()).empty());
    ASSERT_EQ(Save({'C', Day("03-21"), l.debit, l.lend, {}, "cleared", kCashierClearVoucher}, 'E', id), 0);
    // One sum covers both links, since the ids are positive and the total is 0 only when both are
    // cleared. The line then appears again in the picker even with taken lines hidden.
    EXPECT_EQ(Count("select BilId + BilCode from d_cn_BankAccount where Id = " + std::to_string(id)), 0);
    EXPECT_EQ(listed(1), all);
}

// The lists' texts of each entry, worked out here from the stored rows: the
// voucher number (the voucher type's short name, a dash, the number's last
// four digits with zeros in front; blank without a voucher), the handler's
// name, the contra account's code (the stored text when no account has that
// id) and the settlement way's name.
TEST_F(CashierProcTest, ListsShowTheVoucherNumberAndTheNamesOfEachEntry)
{
    StartInMarch();
    // March's first cash line, and a bank line of another voucher.
    std::vector<Variant> cashLine, bankLine;
    // Takes the first March line whose account id begins with the cash id and the first that
    // begins with the bank id. The two must belong to different vouchers, as one voucher gets a
    // long number below and the other a type without a name.
    for (auto& r : Query("select a.Rec, a.BilId, a.debit, a.lend, a.BId from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                         "where b.draft = 2 and a.period = 3 order by a.Rec").rows) {
        const std::string bid = r[4].toString();
        if (bid.rfind(kCash, 0) == 0 && cashLine.empty())
            cashLine = r;
        else if (bid.rfind(kBank, 0) == 0 && bankLine.empty())
            bankLine = r;
    }
    ASSERT_FALSE(cashLine.empty());
    ASSERT_FALSE(bankLine.empty());
    ASSERT_NE(cashLine[1].toInt64(), bankLine[1].toInt64());
    // A number beyond four digits, and a voucher type without a name.
    Exec("update d_CW_Bilndx set No = 12345 where BilId = " + cashLine[1].toString());
    Exec("update d_CW_Bilndx set counttype = 99 where BilId = " + bankLine[1].toString());
    // Type 99 must not exist, or the voucher would get a name after all and the case of a number
    // that begins with the dash would not be tested.
    ASSERT_EQ(Count("select count(*) from d_cw_CountType where Id = 99"), 0);
    const std::string footId = Trim(Scalar("select min(Id) from d_FootKind where SonNum = 0").toString());
    ASSERT_FALSE(footId.empty());

    // Saves the entry and then writes the handler's id directly into the new row. LastEntry has to
    // be read straight after the save, before another entry is added.
    auto save = [&](Entry e, const std::string& eid) {
        ASSERT_EQ(Save(e), 0);
        Exec("update d_cn_BankAccount set Eid = '" + eid + "' where Id = " + std::to_string(LastEntry()));
    };
    Entry c1{'C', Day("03-20"), cashLine[2].toDouble(), cashLine[3].toDouble(), {}, "first", cashLine[0].toInt64()};
    // The contra and settlement fields are filled to cover both outcomes of a lookup. An unknown
    // contra account shows its stored text "NO-SUCH", whereas an unknown settlement way, as in the
    // statement entry below, shows blank.
    c1.other = kBank;
    save(c1, "00001");
    Entry c2{'C', Day("03-20"), 0, 7, {}, "second"};
    c2.other = "NO-SUCH";
    save(c2, "");
    save({'C', Day("03-21"), 5, 0, {}, "third"}, "99999");
    Entry b1{'B', Day("03-20"), bankLine[2].toDouble(), bankLine[3].toDouble(), {}, "bank", bankLine[0].toInt64()};
    b1.other = kCash;
    b1.footType = footId;
    b1.footNo = "A1";
    save(b1, "00001");
    Entry d1{'D', Day("03-22"), 0, 30, {}, "statement"};
    d1.footType = "NO-SUCH";
    save(d1, "");

    // Gives an empty text both when no row is found and when the value is null, which is how the
    // lists are expected to show a missing name.
    auto text = [this](const std::string& sql) {
        const auto r = Query(sql);
        return r.rows.empty() || r.rows[0][0].isEmptyOrNull() ? std::string() : r.rows[0][0].toString();
    };
    for (char kind : {'C', 'B', 'D'}) {
        SCOPED_TRACE(kind);
        TSClientDataSet ds;
        List(kind, Day("03-01"), Day("03-31"), &ds);
        int seen = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++seen) {
            const std::string id = ds.FieldByName("Id")->AsString();
            SCOPED_TRACE(id);
            const auto row = Query("select BilId, Eid, OtherBid, FootType from d_cn_BankAccount where Id = " + id).rows.at(0);
            std::string voucher;
            if (row[0].toInt64() > 0 && Count("select count(*) from d_CW_Bilndx where BilId = " + row[0].toString()) > 0) {
                // Four zeros are put in front and the last four characters kept: 7 becomes "00007"
                // and then "0007", while 12345 becomes "000012345" and then "2345". Longer numbers
                // thus lose their leading digits in the list.
                const std::string no = "0000" + text("select No from d_CW_Bilndx where BilId = " + row[0].toString());
                voucher = text("select t.Name from d_CW_Bilndx b join d_cw_CountType t on t.Id = b.counttype where b.BilId = " +
                               row[0].toString()) +
                          "-" + no.substr(no.size() - 4);
            }
            // The cash list calls the column VoucherNo and the two bank lists call it VoucherStr,
            // though the text is built alike. The settlement way is compared for the bank books
            // only.
            EXPECT_EQ(ds.FieldByName(kind == 'C' ? "VoucherNo" : "VoucherStr")->AsString(), voucher);
            const std::string eid = row[1].toString(), other = row[2].toString(), foot = row[3].toString();
            EXPECT_EQ(ds.FieldByName("FullName")->AsString(),
                      eid.empty() ? std::string() : text("select FullName from d_Employee where Id = '" + eid + "'"));
            const std::string code = other.empty() ? std::string() : text("select PersonCode from d_Bursary where Id = '" + other + "'");
            EXPECT_EQ(ds.FieldByName("OtherBid")->AsString(), code.empty() ? other : code);
            if (kind != 'C') {
                EXPECT_EQ(ds.FieldByName("FFullName")->AsString(),
                          foot.empty() ? std::string() : text("select FullName from d_FootKind where Id = '" + foot + "'"));
            }
        }
        // Three cash entries, one journal and one statement entry were saved in March. The count
        // catches a list that drops rows, which the checks inside the loop could not notice; the
        // opening items do not belong to this range.
        EXPECT_EQ(seen, kind == 'C' ? 3 : 1);
    }
    // The cases the texts turn on, as they show.
    TSClientDataSet cash, bank;
    List('C', Day("03-20"), Day("03-20"), &cash);
    ASSERT_EQ(cash.RecordCount(), 2);
    cash.First();
    const std::string first = cash.FieldByName("VoucherNo")->AsString();
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first.substr(first.size() - 5), "-2345");
    EXPECT_NE(first.substr(0, 1), "-");
    EXPECT_EQ(cash.FieldByName("OtherBid")->AsString(), text(std::string("select PersonCode from d_Bursary where Id = '") + kBank + "'"));
    EXPECT_FALSE(cash.FieldByName("FullName")->AsString().empty());
    cash.Next();
    EXPECT_EQ(cash.FieldByName("VoucherNo")->AsString(), "");
    EXPECT_EQ(cash.FieldByName("OtherBid")->AsString(), "NO-SUCH");
    EXPECT_EQ(cash.FieldByName("FullName")->AsString(), "");
    List('B', Day("03-20"), Day("03-20"), &bank);
    ASSERT_EQ(bank.RecordCount(), 1);
    const std::string unnamed = bank.FieldByName("VoucherStr")->AsString();
    // With no type name only the dash and four digits remain, five characters in all. The dash
    // stays even when nothing stands before it.
    ASSERT_EQ(unnamed.size(), 5u);
    EXPECT_EQ(unnamed.substr(0, 1), "-");
    EXPECT_FALSE(bank.FieldByName("FFullName")->AsString().empty());
}

// The cash journal made of March's cash lines equals the ledger day by day.
TEST_F(CashierProcTest, JournalOfTheLedgerLinesAgreesWithTheLedger)
{
    StartInMarch();
    std::map<std::string, std::pair<double, double>> ledgerDays;
    // The lines taken are those of the account 0000100004; they are saved to book 'B' and checked
    // for kBank. Amounts are summed per day because a day may hold several lines, while the check
    // returns its figures by day.
    for (const auto& r : Query("select a.Rec, a.Date, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                               "where b.draft = 2 and a.period = 3 and a.BId like '0000100004%' order by a.Rec").rows) {
        ASSERT_EQ(Save({'B', r[1].toString(), r[2].toDouble(), r[3].toDouble(), {}, "from the ledger", r[0].toInt64()}), 0);
        ledgerDays[r[1].toString()].first += r[2].toDouble();
        ledgerDays[r[1].toString()].second += r[3].toDouble();
    }
    ASSERT_FALSE(ledgerDays.empty());
    // Runs the check for March and hands back the two openings through cn and cw. Each day maps to
    // four figures in fixed order: journal debit, journal credit, ledger debit, ledger credit. The
    // later checks depend on these positions.
    auto run = [&](int withUnposted, double& cn, double& cw) {
        TSClientDataSet ds;
        TParams out;
        DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
                   {Variant(kBank), Variant(Day("03-01")), Variant(Day("03-31")), Variant(withUnposted), Variant(0), Variant(0)},
                   &ds, &out);
        cn = out.ParamByName("@CNIni").AsFloat();
        cw = out.ParamByName("@CWIni").AsFloat();
        std::map<std::string, std::vector<double>> rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows[Trim(ds.FieldByName("Date")->AsString())] = {ds.FieldByName("CNDebit")->AsFloat(), ds.FieldByName("CNLend")->AsFloat(),
                                                             ds.FieldByName("CWDebit")->AsFloat(), ds.FieldByName("CWLend")->AsFloat()};
        return rows;
    };
    double cn = 0, cw = 0;
    auto rows = run(1, cn, cw);
    EXPECT_NEAR(cn, LedgerAt(kBank, 3), 0.001);
    EXPECT_NEAR(cw, cn, 0.001);
    ASSERT_EQ(rows.size(), ledgerDays.size());
    for (const auto& [day, v] : ledgerDays) {
        SCOPED_TRACE(day);
        EXPECT_NEAR(rows[day][0], v.first, 0.001);
        EXPECT_NEAR(rows[day][1], v.second, 0.001);
        EXPECT_NEAR(rows[day][2], v.first, 0.001);
        EXPECT_NEAR(rows[day][3], v.second, 0.001);
    }
    // March is not posted in the demo: without unposted vouchers the ledger
    // side of March is empty while the journal keeps its days.
    rows = run(0, cn, cw);
    // The number of days must not shrink: a day known only to the journal still has its row, with
    // 0 on the ledger side, so entries without a posted voucher remain visible as differences.
    ASSERT_EQ(rows.size(), ledgerDays.size());
    for (const auto& [day, v] : rows) {
        EXPECT_EQ(v[2], 0);
        EXPECT_EQ(v[3], 0);
    }
}

// The entries are chosen so that one group of three, one pair and one lone statement credit are
// left to work with. A journal debit answers a statement credit and the reverse, since the two
// books see the same money from opposite sides.
TEST_F(CashierProcTest, PairingGroupsAndTheBalanceStatementAdjustsBothSidesAlike)
{
    StartInMarch();
    const double bankOpen = LedgerAt(kBank, 3);
    ASSERT_EQ(Save({'B', Day("03-02"), 0.1, 0}), 0);
    const long long j1 = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-02"), 0.2, 0}), 0);
    const long long j2 = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-03"), 0, 0.3}), 0);
    const long long s1 = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-04"), 0, 80}), 0);
    const long long j3 = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-05"), 80, 0}), 0);
    const long long s2 = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-06"), 0, 500}), 0);
    const long long s3 = LastEntry();
    const long long jOpen = Count("select Id from d_cn_BankAccount where Period = 0 and Kind = 0");
    const long long sOpen = Count("select Id from d_cn_BankAccount where Period = 0 and Kind = 1");

    // Unequal sides are refused and nothing is marked; 0.1 + 0.2 = 0.3 pairs.
    EXPECT_EQ(Pair({j1, s2}, false), -1);
    // In binary floating point 0.1 + 0.2 comes to slightly more than 0.3, so the sides must be
    // compared with rounding or a tolerance; an exact comparison would refuse this group.
    EXPECT_EQ(Pair({j1, j2, s1}, false, Day("03-20")), 0);
    EXPECT_EQ(Pair({j1, s1}, false), -3);   // already reconciled
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1 and Checked = '手动' and CheckDate = '" +
                    Day("03-20") + "'"),
              3);
    EXPECT_EQ(Count("select count(distinct CheckGroup) from d_cn_BankAccount where IsCheck = 1"), 1);
    // Automatic pairs: each pair a group of its own; the opening journal
    // item (debit 50) is left without partner.
    EXPECT_EQ(Pair({j3, s2, jOpen, sOpen}, true, Day("03-25")), -1);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1"), 3);
    EXPECT_EQ(Pair({j3, s2}, true, Day("03-25")), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Checked = '自动'"), 2);

    // The statement, modelled here: balances without the opening items, the
    // open items of both sides (the opening items included).
    auto statement = [&] {
        TSClientDataSet ds;
        DmOpenProc("d_CN_BankBalance;1", {"@szBid", "@szEndDate"}, {Variant(kBank), Variant("")}, &ds);
        std::vector<std::pair<double, double>> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.emplace_back(StrToFloatDef(Trim(ds.FieldByName("CoTotal")->AsString()), -1),
                             StrToFloatDef(Trim(ds.FieldByName("BankTotal")->AsString()), -1));
        return out;
    };
    // Rebuilds the four rows from the stored entries: the balances, the other side's credits and
    // debits still to be added, those to be deducted, and the adjusted totals. Opening items
    // (Period 0) do not move the balances, as the openings stand for them, but they count as open
    // until reconciled. With both groups paired, the journal gives bankOpen - 79.7 + 700 and the
    // bank bankOpen + 570.3 + 50, both bankOpen + 620.3.
    auto model = [&] {
        double journal = bankOpen, bank = bankOpen + 150, jd = 0, jl = 0, sd = 0, sl = 0;
        for (const auto& r : Query("select Kind, Period, Debit, Lend, IsCheck from d_cn_BankAccount where Bid = '0000100004'").rows) {
            const bool stmt = r[0].toInt64() == 1;
            const double d = r[2].toDouble(), l = r[3].toDouble();
            if (r[1].toInt64() > 0)
                (stmt ? bank : journal) += stmt ? l - d : d - l;
            if (r[4].toInt64() == 0) {
                (stmt ? sd : jd) += d;
                (stmt ? sl : jl) += l;
            }
        }
        return std::vector<std::pair<double, double>>{{journal, bank}, {sl, jd}, {sd, jl}, {journal + sl - sd, bank + jd - jl}};
    };
    auto expectStatement = [&] {
        const auto got = statement();
        const auto want = model();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].first, want[i].first, 0.005);
            EXPECT_NEAR(got[i].second, want[i].second, 0.005);
        }
        // Compares the procedure's own two adjusted totals with each other. This is the point of
        // the statement: once the open items of each side are allowed for, both must arrive at the
        // same balance.
        EXPECT_NEAR(got.back().first, got.back().second, 0.005);
    };
    expectStatement();
    // The open 500 credit of the statement and the opening items show up.
    EXPECT_NEAR(statement()[1].first, 700, 0.005);
    EXPECT_NEAR(statement()[1].second, 50, 0.005);
    (void)s3;

    // Cancelling by the date of the reconciliation drops whole groups.
    EXPECT_EQ(Unpair(Day("03-21"), Day("03-31")), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1"), 3);
    EXPECT_EQ(Unpair(Day("03-01"), Day("03-31")), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where IsCheck = 1 or Checked <> '' or CheckDate <> ''"), 0);
    // With every item open again the statement must still balance: bankOpen - 79.7 + 700.3 - 80
    // for the journal and bankOpen + 570.3 + 50.3 - 80 for the bank, both bankOpen + 540.6.
    expectStatement();
}

// An entry named twice in one pairing counts once: a journal debit of 50
// named twice does not stand for the statement's credit of 100, and the
// statement's 100 stays open until a second 50 comes; automatic pairs
// naming one entry twice are refused whole.
TEST_F(CashierProcTest, AnEntryNamedTwiceInAPairingCountsOnce)
{
    StartInMarch();
    ASSERT_EQ(Save({'B', Day("03-02"), 50, 0}), 0);
    const long long j1 = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-03"), 0, 100}), 0);
    const long long s1 = LastEntry();
    ASSERT_EQ(Save({'B', Day("03-04"), 50, 0}), 0);
    const long long j2 = LastEntry();
    ASSERT_EQ(Save({'D', Day("03-05"), 0, 50}), 0);
    const long long s2 = LastEntry();
    // Counts an entry as marked if either the flag or the text is set, so a half-written mark
    // after a refusal is found too.
    const auto marked = [&] { return Count("select count(*) from d_cn_BankAccount where IsCheck = 1 or Checked <> ''"); };

    // Added up as named, 50 + 50 would equal the statement's 100 and look balanced. The repeat is
    // tried both next to the first naming and apart from it, so comparing neighbours only would
    // not be enough.
    EXPECT_LT(Pair({j1, j1, s1}, false), 0);
    EXPECT_LT(Pair({j1, s1, j1}, false), 0);
    EXPECT_EQ(marked(), 0);
    // Both pairs balance by themselves at 50 against 50, so the repetition is the only ground for
    // refusal, and not even the first pair may stay marked.
    EXPECT_LT(Pair({j1, s2, j1, s2}, true), 0);
    EXPECT_EQ(marked(), 0);

    EXPECT_EQ(Pair({j1, j2, s1}, false), 0);
    EXPECT_EQ(marked(), 3);
    // s2 has the same amount as j1 and j2 but was not named in the accepted call, so it must still
    // be open.
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Id = " + std::to_string(s2) + " and IsCheck = 0"), 1);
}

TEST_F(CashierProcTest, BankNotesThroughTheirLife)
{
    auto call = [&](const char* mode, const std::string& id, const std::string& no, double amount, const std::string& due = "",
                    const std::string& unit = "客户甲", const std::string& finish = "") {
        // One procedure serves all steps and the mode letter picks the action; the full parameter
        // list is sent each time. The values follow the order of the parameter names, so the due
        // date and unit come before the id.
        return DmExecuteProc("d_cn_BillManage;1", {"@cMode", "@szEndDate", "@UName", "@ID", "@BillNo", "@Amount", "@Memo", "@Finish"},
                             {Variant(mode), Variant(due), Variant(unit), Variant(id), Variant(no), Variant(amount), Variant("m"),
                              Variant(finish)});
    };
    // Reads with mode "R"; an empty filter value leaves that filter out. Each note is returned as
    // its number followed by its finish text, so an unfinished one shows the bare number.
    auto list = [&](const std::string& finish, const std::string& date, const std::string& unit) {
        TSClientDataSet ds;
        DmOpenProc("d_cn_BillManage;1", {"@cMode", "@szEndDate", "@UName", "@ID", "@BillNo", "@Amount", "@Memo", "@Finish"},
                   {Variant("R"), Variant(date), Variant(unit), Variant(""), Variant(""), Variant(0), Variant(""), Variant(finish)}, &ds);
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back(Trim(ds.FieldByName("BillNo")->AsString()) + Trim(ds.FieldByName("Finish")->AsString()));
        return out;
    };
    EXPECT_EQ(call("A", "", "N1", 100, Day("03-10")), 0);
    EXPECT_EQ(call("A", "", "N2", 200, Day("04-10"), "客户乙"), 0);
    // The number alone decides: N1 is refused with -1 although the amount differs from the stored
    // note. The calls after it need an amount above zero, a number and a unit, and the count of 2
    // shows that none of them was stored.
    EXPECT_EQ(call("A", "", "N1", 50, Day("03-10")), -1);
    for (double bad : {0.0, -5.0})
        EXPECT_LT(call("A", "", "N3", bad), 0);
    EXPECT_LT(call("A", "", "", 5), 0);
    EXPECT_LT(call("A", "", "N3", 5, "", ""), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankBill"), 2);
    const std::string n1 = std::to_string(Count("select Rec from d_cn_BankBill where BillNo = 'N1'"));
    // A change keeps number and unit.
    EXPECT_EQ(call("E", n1, "N9", 150, Day("03-12"), "别人"), 0);
    EXPECT_EQ(Query("select BillNo || UName || Amount || DueDate from d_cn_BankBill where Rec = " + n1).rows[0][0].toString(),
              "N1客户甲150.0" + Day("03-12"));
    EXPECT_EQ(list("", "", ""), (std::vector<std::string>{"N1", "N2"}));
    // Unfinished notes due by 03-31: N1 is due on 03-12 and listed, N2 on 04-10 and left out.
    EXPECT_EQ(list("0", Day("03-31"), ""), (std::vector<std::string>{"N1"}));
    EXPECT_EQ(list("", "", "客户乙"), (std::vector<std::string>{"N2"}));
    EXPECT_EQ(call("F", n1, "", 0), 0);
    EXPECT_EQ(list("1", "", ""), (std::vector<std::string>{"N1完成"}));
    EXPECT_EQ(list("0", "", ""), (std::vector<std::string>{"N2"}));
    // Finishing is final for the note: it can be neither changed nor deleted afterwards, even with
    // its own number and a valid amount. N2 was never finished, so its delete further down goes
    // through.
    EXPECT_LT(call("E", n1, "N1", 10), 0);
    EXPECT_LT(call("D", n1, "", 0), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankBill"), 2);
    const std::string n2 = std::to_string(Count("select Rec from d_cn_BankBill where BillNo = 'N2'"));
    EXPECT_EQ(call("D", n2, "", 0), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankBill"), 1);
}

TEST_F(CashierProcTest, ChequesThroughTheirLife)
{
    auto call = [&](const char* mode, const std::string& id, const std::vector<std::string>& v, TParams* out = nullptr) {
        // v: bankID, bankName, type, CheckNo, BUYER, BUYTIME, BUYTIMES, USED, uselimit
        return DmExecuteProc("d_cn_CheckManage;1",
                             {"@cMode", "@bankID", "@bankName", "@type", "@CheckNo", "@BUYER", "@BUYTIME", "@BUYTIMES", "@ID", "@USED",
                              "@uselimit", "@status", "@deleted"},
                             {Variant(mode), Variant(v[0]), Variant(v[1]), Variant(v[2]), Variant(v[3]), Variant(v[4]), Variant(v[5]),
                              Variant(v[6]), Variant(id), Variant(v[7]), Variant(v[8]), Variant(mode[0] == 'A' ? "0" : ""),
                              Variant(mode[0] == 'A' ? "0" : "")},
                             out);
    };
    const std::string buy = Day("03-05");
    auto buyRun = [&](const std::string& numbers, TParams* out = nullptr) {
        return call("A", "", {kBank, "银行存款", "1", numbers, "会计主管", buy, "", "", ""}, out);
    };
    // Too large for a signed 64-bit integer, so the number has to be kept as text to come back
    // unchanged. One digit more, 21 in all, is refused below, as is a number with a letter.
    const std::string big = "12345678901234567890";   // 20 digits
    EXPECT_EQ(buyRun("0001,0002,"), 0);
    EXPECT_EQ(buyRun(big + ","), 0);
    // A run meeting a number that exists is stored not at all.
    TParams out;
    // 0003 comes before the clash and would be stored if the run were written number by number.
    // The count staying at 3 shows that it was not, and @CheckNo returns the number that clashed
    // so that the user can be told.
    EXPECT_EQ(buyRun("0003,0002,0004,", &out), -1);
    EXPECT_EQ(Trim(out.ParamByName("@CheckNo").AsString()), "0002");
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque"), 3);
    for (const std::string& bad : {std::string("12a,"), big + "1,"})
        EXPECT_LT(buyRun(bad), 0) << bad;
    EXPECT_LT(call("A", "", {kCash, "", "0", "0009", "x", buy, "", "", ""}), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque"), 3);

    const std::string c1 = std::to_string(Count("select Rec from d_cn_Cheque where ChequeNo = '0001'"));
    const std::string c2 = std::to_string(Count("select Rec from d_cn_Cheque where ChequeNo = '0002'"));
    // issue: user, amount used, payee, use date, limit
    auto issue = [&](const char* mode, const std::string& id, const std::string& user, const std::string& used,
                     const std::string& useDate, const std::string& limit, const std::string& closer = "",
                     const std::string& closeDate = "") {
        // The procedure's parameters change meaning outside buying: @bankID carries the closer,
        // @bankName the amount used, @CheckNo the payee, @BUYER the user, @BUYTIME the use date,
        // @BUYTIMES the close date and @USED the purpose. Reordering this list by the parameter
        // names would put values in the wrong fields.
        return call(mode, id, {closer, used, "", "收款人", user, useDate, closeDate, "用途", limit});
    };
    // The cheque was bought on 03-05. A blank limit does not mean unlimited: even 1 is over it.
    // The purchase date is tested before the issue date: a close on 03-04 precedes both and gives
    // -3 or -5, while 03-05 precedes only the issue on 03-06 and gives -4 or -6.
    const struct {
        const char* name;
        const char* mode;
        std::string user, used, useDate, limit, closer, closeDate;
        int rc;
    } refusals[] = {
        {"no user", "F", "", "10", Day("03-06"), "100", "", "", -11},
        {"over the limit", "F", "张伟", "600", Day("03-06"), "500", "", "", -13},
        {"blank limit", "F", "张伟", "1", Day("03-06"), "", "", "", -13},
        {"issued before bought", "F", "张伟", "10", Day("03-04"), "100", "", "", -2},
        {"write-off without closer", "X", "张伟", "10", Day("03-06"), "100", "", Day("03-07"), -11},
        {"written off before bought", "X", "张伟", "10", Day("03-06"), "100", "李娜", Day("03-04"), -3},
        {"written off before issued", "X", "张伟", "10", Day("03-06"), "100", "李娜", Day("03-05"), -4},
        {"voided before bought", "Y", "张伟", "10", Day("03-06"), "100", "李娜", Day("03-04"), -5},
        {"voided before issued", "Y", "张伟", "10", Day("03-06"), "100", "李娜", Day("03-05"), -6},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(issue(r.mode, c1, r.user, r.used, r.useDate, r.limit, r.closer, r.closeDate), r.rc);
    }
    // All refusals above used the same cheque, so this also shows that each of them started from
    // an unused one and none left a user or status behind.
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque where Status <> 0 or UserName <> ''"), 0);
    // A used amount of 0 passes with a blank limit. The second issue of the same cheque is
    // accepted too, so an issued one can still be altered, and 500 against a limit of 500 shows
    // that the limit itself is allowed.
    EXPECT_EQ(issue("F", c1, "张伟", "0", Day("03-06"), ""), 0);
    EXPECT_EQ(issue("F", c1, "张伟", "500", Day("03-06"), "500"), 0);
    // An issued cheque can no longer be deleted, only written off or voided. Once it is written
    // off, voiding it and issuing it again are both refused.
    EXPECT_LT(call("D", c1, {"", "", "", "", "", "", "", "", ""}), 0);
    EXPECT_EQ(issue("X", c1, "张伟", "500", Day("03-06"), "500", "李娜", Day("03-08")), 0);
    EXPECT_LT(issue("Y", c1, "张伟", "500", Day("03-06"), "500", "李娜", Day("03-08")), 0);
    EXPECT_LT(issue("F", c1, "张伟", "500", Day("03-06"), "500"), 0);
    // c2 was never issued, so voiding works straight from the unused state, with user and use date
    // given in the same call.
    EXPECT_EQ(issue("Y", c2, "王芳", "0", Day("03-06"), "0", "李娜", Day("03-09")), 0);

    TSClientDataSet ds;
    // For reading, @BUYTIME and @BUYTIMES are the two ends of the purchase date range, and the
    // bank is chosen by its name while @bankID stays blank. An empty status lists every state.
    auto list = [&](const std::string& status) {
        DmOpenProc("d_cn_CheckManage;1",
                   {"@cMode", "@bankID", "@bankName", "@type", "@CheckNo", "@BUYER", "@BUYTIME", "@BUYTIMES", "@ID", "@USED",
                    "@uselimit", "@status", "@deleted"},
                   {Variant("R"), Variant(""), Variant("银行存款"), Variant(""), Variant(""), Variant(""), Variant(Day("03-01")),
                    Variant(Day("03-31")), Variant(""), Variant(""), Variant(""), Variant(status), Variant("")},
                   &ds);
        std::vector<std::string> rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows.push_back(Trim(ds.FieldByName("checkno")->AsString()) + Trim(ds.FieldByName("status")->AsString()));
        return rows;
    };
    // One cheque in each of three states, in order of number. The filter codes behind the shown
    // texts are 2 for the written-off cheque and 0 for the unused one.
    EXPECT_EQ(list(""), (std::vector<std::string>{"0001核销", "0002作废", big + "未使用"}));
    EXPECT_EQ(list("2"), (std::vector<std::string>{"0001核销"}));
    EXPECT_EQ(list("0"), (std::vector<std::string>{big + "未使用"}));
    const std::string c3 = std::to_string(Count("select Rec from d_cn_Cheque where ChequeNo = '" + big + "'"));
    // The only cheque still unused is also the only one that can be deleted; the written-off and
    // the voided one remain on record, which leaves 2.
    EXPECT_EQ(call("D", c3, {"", "", "", "", "", "", "", "", ""}), 0);
    EXPECT_EQ(Count("select count(*) from d_cn_Cheque"), 2);
}

} // namespace
} // namespace cashtest
