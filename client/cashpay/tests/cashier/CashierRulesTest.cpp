// The window-free cashier rules from tables of cases: the journal's rows,
// automatic and manual pairing, cheque runs and the ledger check's balances.
#include "CashierRules.h"

#include <gtest/gtest.h>

namespace {

using namespace cashier;

// The date is only a label such as "d1": entries that share it make up one day in the expected
// rows, so no real date is needed.
JournalEntry E(const char* date, double debit, double lend)
{
    JournalEntry e;
    e.date = date;
    e.debit = debit;
    e.lend = lend;
    e.summary = "x";
    return e;
}

// One expected row. The summary also picks the check: with text, the row must carry that text and
// no entry; when null, it must point at the next entry of the case.
struct RowWant {
    const char* summary;   // nullptr: an entry
    double debit, lend, balance;
};

TEST(CashierRules, FillRowsSubtotalsEachDayAndRunsTheBalanceOfTheBook)
{
    // The kind decides which side raises the balance: from an opening of 50, a credit of 100 gives
    // 150 for 'D' but -50 for 'B'. Expected rows run opening, entries, a subtotal after each day,
    // then the grand total; an empty range yields the opening row alone, with no total.
    const struct Case {
        const char* name;
        char kind;
        double opening;
        std::vector<JournalEntry> entries;
        std::vector<RowWant> rows;
    } cases[] = {
        {"empty range", 'C', 50, {}, {{"上日余额", 0, 0, 50}}},
        {"one day, two entries", 'C', 50, {E("d1", 100, 0), E("d1", 0, 30)},
         {{"上日余额", 0, 0, 50}, {nullptr, 100, 0, 150}, {nullptr, 0, 30, 120}, {"本日合计", 100, 30, 120}, {"合计", 100, 30, 120}}},
        {"statement credit raises", 'D', 50, {E("d1", 0, 100)},
         {{"上日余额", 0, 0, 50}, {nullptr, 0, 100, 150}, {"本日合计", 0, 100, 150}, {"合计", 0, 100, 150}}},
        {"journal credit lowers", 'B', 50, {E("d1", 0, 100)},
         {{"上日余额", 0, 0, 50}, {nullptr, 0, 100, -50}, {"本日合计", 0, 100, -50}, {"合计", 0, 100, -50}}},
        {"three days", 'C', 0, {E("d1", 1, 0), E("d1", 2, 0), E("d2", 0, 4), E("d3", 8, 0)},
         {{"上日余额", 0, 0, 0},
          {nullptr, 1, 0, 1},
          {nullptr, 2, 0, 3},
          {"本日合计", 3, 0, 3},
          {nullptr, 0, 4, -1},
          {"本日合计", 0, 4, -1},
          {nullptr, 8, 0, 7},
          {"本日合计", 8, 0, 7},
          {"合计", 11, 4, 7}}},
        // The balance runs on the shown (rounded) figures.
        {"shown balances", 'C', 0, {E("d1", 0.004, 0), E("d1", 0.004, 0), E("d1", 0.004, 0)},
         {{"上日余额", 0, 0, 0}, {nullptr, 0.004, 0, 0}, {nullptr, 0.004, 0, 0}, {nullptr, 0.004, 0, 0}, {"本日合计", 0.012, 0, 0},
          {"合计", 0.012, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 2 decimals, each 0.004 in the last case adds to a balance of 0 and is rounded back
        // to 0, so the balance stays 0 while the debit total still reaches 0.012. Carrying the
        // unrounded sum would end at 0.01.
        const auto rows = FillRows(c.kind, c.opening, c.entries, 2);
        // Stops the case here on a mismatch, because the loop indexes the expected rows by the
        // position of the actual ones.
        ASSERT_EQ(rows.size(), c.rows.size());
        size_t entry = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const RowWant& w = c.rows[i];
            if (w.summary) {
                EXPECT_EQ(rows[i].summary, w.summary);
                EXPECT_EQ(rows[i].entry, nullptr);
            } else {
                // Compares addresses, not contents: a row points into the caller's entries, so
                // that vector must outlive the rows. The counter moves only on entry rows, which
                // also checks their order.
                ASSERT_EQ(rows[i].entry, &c.entries[entry++]);
            }
            EXPECT_NEAR(rows[i].debit, w.debit, 1e-9);
            EXPECT_NEAR(rows[i].lend, w.lend, 1e-9);
            EXPECT_NEAR(rows[i].balance, w.balance, 1e-9);
        }
        // Catches entries that never got a row.
        EXPECT_EQ(entry, c.entries.size());
    }
}

// The defaults make a row that is open and shares its date and empty number with the others, so a
// case spells out only what it tests.
PairingRow P(const char* id, double debit, double lend, const char* no = "", const char* date = "d", const char* checked = "")
{
    PairingRow r;
    r.id = id;
    r.debit = debit;
    r.lend = lend;
    r.footNo = no;
    r.date = date;
    r.checked = checked;
    return r;
}

TEST(CashierRules, AutoPairTakesTheFirstOpenMatchOnce)
{
    // A journal debit pairs with a statement credit and the reverse, so equal amounts on the same
    // side do not match. The first condition flag demands equal dates, the third equal settlement
    // numbers, compared case-sensitively. The ids come back as journal id, then statement id, each
    // followed by a comma.
    const struct Case {
        const char* name;
        std::vector<PairingRow> journal, statement;
        PairingConditions cond;
        const char* ids;
        std::vector<std::string> statementMarks;
    } cases[] = {
        {"first of two equal statement rows", {P("1", 100, 0)}, {P("7", 0, 100), P("8", 0, 100)}, {}, "1,7,", {"自动", ""}},
        {"each statement row pairs once", {P("1", 100, 0), P("2", 100, 0), P("3", 100, 0)}, {P("7", 0, 100), P("8", 0, 100)}, {},
         "1,7,2,8,", {"自动", "自动"}},
        {"credit against debit", {P("1", 0, 40)}, {P("7", 0, 40), P("8", 40, 0)}, {}, "1,8,", {"", "自动"}},
        {"settlement numbers differ in case", {P("1", 100, 0, "A1")}, {P("7", 0, 100, "a1")}, {false, false, true}, "", {""}},
        {"settlement numbers ignored", {P("1", 100, 0, "A1")}, {P("7", 0, 100, "a1")}, {}, "1,7,", {"自动"}},
        {"dates must agree", {P("1", 100, 0, "", "d1")}, {P("7", 0, 100, "", "d2"), P("8", 0, 100, "", "d1")}, {true, false, false},
         "1,8,", {"", "自动"}},
        {"chosen rows take no part", {P("1", 100, 0, "", "d", "√")}, {P("7", 0, 100), P("8", 0, 100, "", "d", "手动")}, {}, "", {"", "手动"}},
        {"half a cent", {P("1", 0.3, 0)}, {P("7", 0, 0.1 + 0.2)}, {}, "1,7,", {"自动"}},
        {"no match", {P("1", 100, 0)}, {P("7", 100, 0)}, {}, "", {""}},
    };
    // Taken by copy because AutoPair writes its marks into the statement rows, and the table is
    // const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutoPair(c.journal, c.statement, c.cond), c.ids);
        ASSERT_EQ(c.statement.size(), c.statementMarks.size());
        for (size_t i = 0; i < c.statement.size(); ++i)
            EXPECT_EQ(c.statement[i].checked, c.statementMarks[i]) << i;
    }
}

TEST(CashierRules, ManualSumsCompareWithinHalfACent)
{
    // Only rows marked "√" count; one marked "手动" is passed over. Debits of 100 and 50 balance a
    // credit of 150, but debit 100 against debit 100 does not. With nothing chosen the sums are 0
    // and 0, so the result is balanced as well as empty: a caller has to test for empty
    // separately.
    const struct Case {
        const char* name;
        std::vector<PairingRow> journal, statement;
        bool empty, balanced;
        const char* ids;
    } cases[] = {
        {"two debits against one credit", {P("1", 100, 0, "", "", "√"), P("2", 50, 0, "", "", "√")}, {P("7", 0, 150, "", "", "√")},
         false, true, "1,2,7,"},
        {"debit against debit", {P("1", 100, 0, "", "", "√")}, {P("7", 100, 0, "", "", "√")}, false, false, "1,7,"},
        {"nothing chosen", {P("1", 100, 0)}, {P("7", 0, 100, "", "", "手动")}, true, true, ""},
        {"0.1 + 0.2 against 0.3", {P("1", 0.1, 0, "", "", "√"), P("2", 0.2, 0, "", "", "√")}, {P("7", 0, 0.3, "", "", "√")}, false,
         true, "1,2,7,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManualSums m = SumChosen(c.journal, c.statement);
        EXPECT_EQ(m.Empty(), c.empty);
        EXPECT_EQ(m.Balanced(), c.balanced);
        EXPECT_EQ(m.ids, c.ids);
    }
}

TEST(CashierRules, ChequeRunsKeepTheWidthAndRefuseBadRanges)
{
    // Both ends count, so 009 to 011 is three cheques, and 50 is the largest run allowed. The
    // 20-digit cases go past what a 64-bit integer holds, and 2147483647 to 2147483649 crosses the
    // signed 32-bit limit, so numbers must not be squeezed into such types. A refused run has a
    // message and no numbers.
    const struct Case {
        const char *first, *last;
        size_t count;
        const char *front, *back, *error;
    } cases[] = {
        {"0001", "0050", 50, "0001", "0050", ""},
        {"0001", "0051", 0, "", "", "一次购入支票数量不能大于50张，请重新输入购入支票号码段！"},
        {"1", "10", 0, "", "", "支票起始号和结束号位数不相同！"},
        {"009", "011", 3, "009", "011", ""},
        {"00098", "00102", 5, "00098", "00102", ""},
        {"a12", "999", 0, "", "", "输入的支票起始号必须是0～9之间的数字！"},
        {" 12", "999", 0, "", "", "输入的支票起始号必须是0～9之间的数字！"},
        {"123", "12x", 0, "", "", "输入的支票结束号必须是0～9之间的数字！"},
        {"", "1", 0, "", "", "必须输入支票起始号！"},
        {"1", "", 0, "", "", "必须输入支票结束号！"},
        {"5", "4", 0, "", "", "支票起始号不能大于支票结束号！"},
        {"12345678901234567890", "12345678901234567899", 10, "12345678901234567890", "12345678901234567899", ""},
        {"99999999999999999990", "99999999999999999999", 10, "99999999999999999990", "99999999999999999999", ""},
        {"123456789012345678901", "123456789012345678902", 0, "", "", "支票起始号和结束号位数不能大于20位！"},
        {"2147483647", "2147483649", 3, "2147483647", "2147483649", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        const ChequeRun run = MakeChequeRun(c.first, c.last);
        EXPECT_EQ(run.error, c.error);
        ASSERT_EQ(run.numbers.size(), c.count);
        // A refused run is empty, and front() or back() on an empty vector is undefined.
        if (c.count) {
            EXPECT_EQ(run.numbers.front(), c.front);
            EXPECT_EQ(run.numbers.back(), c.back);
        }
    }
}

TEST(CashierRules, LedgerCheckBalancesRunFromTheOpenings)
{
    // The amounts not set below count as zero in the expected balances.
    std::vector<LedgerCheckDay> days(2);
    days[0].cnDebit = 100;
    days[0].cwDebit = 100;
    days[1].cnLend = 30;
    days[1].cwLend = 20;
    ComputeCheckBalances(1000, 900, days, 2);
    EXPECT_DOUBLE_EQ(days[0].cnBalance, 1100);
    EXPECT_DOUBLE_EQ(days[0].cwBalance, 1000);
    // The day's amounts agree, yet the margin is 100: it compares running balances, so the gap
    // between the openings 1000 and 900 carries on.
    EXPECT_DOUBLE_EQ(days[0].margin, 100);
    EXPECT_DOUBLE_EQ(days[1].cnBalance, 1070);
    EXPECT_DOUBLE_EQ(days[1].cwBalance, 980);
    // The cashier paid 30 and the ledger 20, so the gap shrinks by 10: 1070 - 980 = 90.
    EXPECT_DOUBLE_EQ(days[1].margin, 90);
}

} // namespace
