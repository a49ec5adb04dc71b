// The trial balance and general ledger rows built from their procedures on
// the demo quarter (subtotals and 合计 net, the general ledger's periods
// agree with the trial balance of each month), the level filter, and the
// refusals of the condition boxes.
#include "LedgerFixture.h"

#include "LedgerPeriods.h"
#include "LedgerSummaryRows.h"
#include "MultiBookRows.h"
#include "uClientDataSet.h"

#include <cmath>
#include <map>

namespace ledgertest {
namespace {

using karst::ledger::TLedgerAccountFigures;
using karst::ledger::TLedgerLevelFilter;

// Holds the two readers shared by the database tests below. They run a stored procedure against
// the demo and copy its rows into TLedgerAccountFigures, the input of the row builders under test.
// Tests that can make their figures by hand use the plain LedgerSummaryTable suite and don't need
// this class.
class LedgerSummary : public LedgerFixture {
protected:
    // Fills the figures of one date range: the signed opening and closing, the movements D2 and
    // C2, and the year totals DebitLj and LendLj. The monthly arrays stay untouched, so the result
    // suits BuildTrialBalanceRows but not BuildGeneralLedgerRows.
    std::vector<TLedgerAccountFigures> TrialBalance(const std::string& begin, const std::string& end, int include)
    {
        TClientDataSet ds;
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // so doesn't compile in a function that returns a vector. After a failed call the loop
        // below still runs over whatever the dataset holds.
        EXPECT_EQ(DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                             {Variant(begin), Variant(end), Variant(""), Variant(""), Variant(include)}, &ds),
                  0);
        std::vector<TLedgerAccountFigures> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TLedgerAccountFigures a;
            a.Personcode = ds.FieldByName("Personcode")->AsString();
            a.Fullname = ds.FieldByName("Fullname")->AsString();
            a.ID = ds.FieldByName("ID")->AsString();
            a.Sonnum = ds.FieldByName("Sonnum")->AsInteger();
            a.Leveal = ds.FieldByName("Leveal")->AsInteger();
            a.InitAmount = ds.FieldByName("InitAmount")->AsFloat();
            a.D2 = ds.FieldByName("D2")->AsFloat();
            a.C2 = ds.FieldByName("C2")->AsFloat();
            a.DebitLj = ds.FieldByName("DebitLj")->AsFloat();
            a.LendLj = ds.FieldByName("LendLj")->AsFloat();
            a.EndAmount = ds.FieldByName("EndAmount")->AsFloat();
            out.push_back(a);
        }
        return out;
    }
    // Fills the other half of the structure: the year's opening by side, the pair numbered 0 and
    // the twelve months. InitAmount, D2, C2, DebitLj, LendLj and EndAmount are not set here, so
    // compare months with TrialBalance through the built rows, not field by field.
    std::vector<TLedgerAccountFigures> GeneralLedger(int include)
    {
        TClientDataSet ds;
        EXPECT_EQ(DmOpenProc("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                             {Variant(""), Variant(""), Variant(include)}, &ds),
                  0);
        std::vector<TLedgerAccountFigures> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TLedgerAccountFigures a;
            a.Personcode = ds.FieldByName("Personcode")->AsString();
            a.Fullname = ds.FieldByName("Fullname")->AsString();
            a.ID = ds.FieldByName("ID")->AsString();
            a.Sonnum = ds.FieldByName("Sonnum")->AsInteger();
            a.Leveal = ds.FieldByName("Leveal")->AsInteger();
            a.DebitYe0 = ds.FieldByName("DebitYe0")->AsFloat();
            a.LendYe0 = ds.FieldByName("LENDYe0")->AsFloat();
            a.Debit0 = ds.FieldByName("Debit0")->AsFloat();
            a.Lend0 = ds.FieldByName("LEND0")->AsFloat();
            // The months are indexed from 1, matching the column names Debit1 to Debit12 and LEND1
            // to LEND12. The pair numbered 0 goes into the separate members Debit0 and Lend0.
            for (int k = 1; k <= 12; ++k) {
                a.Debit[k] = ds.FieldByName("Debit" + std::to_string(k))->AsFloat();
                a.Lend[k] = ds.FieldByName("LEND" + std::to_string(k))->AsFloat();
            }
            out.push_back(a);
        }
        return out;
    }
};

// An ID grows by five characters per level. Ten characters give 2 * (2 - 1) = 2 blanks and fifteen
// give 4. The test for more than one level also protects the unsigned subtraction: an empty ID
// would otherwise compute 0 - 1 and ask for an enormous string.
std::string TwoBlanksPerLevel(const std::string& id) { return std::string(id.size() / 5 > 1 ? 2 * (id.size() / 5 - 1) : 0, ' '); }

TEST_F(LedgerSummary, TrialBalanceRowsSubtotalLeavesAndNet)
{
    // The same expectations must hold for both values of @nInclude. The trace names the value in a
    // failure message.
    for (int include : {1, 0}) {
        SCOPED_TRACE(include);
        const auto accounts = TrialBalance(Day("01-01"), Day("03-31"), include);
        const auto rows = karst::ledger::BuildTrialBalanceRows(accounts, TLedgerLevelFilter{}, TwoBlanksPerLevel);
        // An empty trial balance already yields two rows, so three is the least that shows
        // accounts came through. It also makes rows.back() below valid.
        ASSERT_GE(rows.size(), 3u);
        const auto& total = rows.back();
        EXPECT_EQ(total.Personcode, "合计");
        EXPECT_EQ(total.DC1, "平");
        // The opening and closing are signed, debit positive and credit negative, so over all
        // accounts they cancel to zero and the direction reads 平. The movements are kept by side,
        // so there the two sides must equal each other instead.
        EXPECT_NEAR(total.InitAmount, 0, 0.005);
        EXPECT_EQ(total.DC2, "平");
        EXPECT_NEAR(total.EndAmount, 0, 0.005);
        EXPECT_NEAR(total.DNow, total.CNow, 0.005);
        EXPECT_NEAR(total.DebitLj, total.LendLj, 0.005);
        // Each subtotal adds only the leaves of its category.
        std::map<std::string, double> leafD;
        // Works the expected subtotals out independently of the builder. Accounts with
        // sub-accounts are skipped because their figures already contain the leaves. Keying by
        // caption rather than by first digit puts all codes captioned 其他类小计 into one sum, as they
        // share that caption.
        for (const auto& a : accounts)
            if (a.Sonnum == 0)
                leafD[karst::ledger::LedgerCategoryCaption(a.Personcode.substr(0, 1))] += a.D2;
        double sum = 0;
        // An empty ID marks the rows that are not accounts, that is the subtotals and 合计.
        for (const auto& r : rows)
            if (r.ID.empty() && r.Personcode != "合计") {
                // The map lookup yields 0 for a caption without leaves, so such a subtotal is
                // expected to be zero.
                EXPECT_NEAR(r.DNow, leafD[r.Personcode], 0.005) << r.Personcode;
                sum += r.DNow;
            }
        // The subtotals together must make the total, which would fail if a category were left out
        // or counted twice.
        EXPECT_NEAR(sum, total.DNow, 0.005);
        // Names indented by level.
        for (const auto& r : rows)
            if (r.ID.size() == 15) {
                // Fifteen characters are three levels, for which TwoBlanksPerLevel returns four
                // blanks.
                EXPECT_EQ(r.Fullname.substr(0, 4), "    ");
            }
    }
}

// Whatever levels are listed, the subtotals and 合计 are the range's: a
// leaf above the first level listed (现金 from level 2 on) still counts,
// an account on the last level listed counts for its sub-accounts.
TEST_F(LedgerSummary, TotalsAreTheRangesWhateverLevelsAreListed)
{
    // The accounts are read once and reused, so any difference between the listings below comes
    // from the filter alone.
    const auto accounts = TrialBalance(Day("01-01"), Day("03-31"), 1);
    const auto whole = karst::ledger::BuildTrialBalanceRows(accounts, TLedgerLevelFilter{});
    // Closing balances of the unfiltered listing by caption, with 合计 among them, as the yardstick
    // for the filtered ones.
    std::map<std::string, double> wholeEnd;
    for (const auto& r : whole)
        if (r.ID.empty())
            wholeEnd[r.Personcode] = r.EndAmount;
    // The filter's members are a flag, the first level and the last level. The ranges cover a cut
    // at the top (1..8 and 2..8), a cut at the bottom (0..0) and both at once (1..1).
    for (const TLedgerLevelFilter f : {TLedgerLevelFilter{false, 1, 8}, TLedgerLevelFilter{false, 1, 1},
                                       TLedgerLevelFilter{false, 0, 0}, TLedgerLevelFilter{false, 2, 8}}) {
        SCOPED_TRACE(std::to_string(f.startLevel) + ".." + std::to_string(f.endLevel));
        const auto rows = karst::ledger::BuildTrialBalanceRows(accounts, f);
        const auto& total = rows.back();
        ASSERT_EQ(total.Personcode, "合计");
        EXPECT_NEAR(total.InitAmount, 0, 0.005);
        EXPECT_NEAR(total.EndAmount, 0, 0.005);
        EXPECT_NEAR(total.DNow, whole.back().DNow, 0.005);
        EXPECT_NEAR(total.CNow, whole.back().CNow, 0.005);
        EXPECT_NEAR(total.DebitLj, whole.back().DebitLj, 0.005);
        for (const auto& r : rows)
            if (r.ID.empty()) {
                EXPECT_NEAR(r.EndAmount, wholeEnd[r.Personcode], 0.005) << r.Personcode;
            } else {
                // Filter level 0 stands for accounts with ten-character IDs, two segments, hence
                // the offset of 2. With the range 1..1 both bounds become 3, so just the
                // fifteen-character IDs may be listed.
                EXPECT_GE(static_cast<int>(r.ID.size() / 5), f.startLevel + 2) << r.Personcode;
                EXPECT_LE(static_cast<int>(r.ID.size() / 5), f.endLevel + 2) << r.Personcode;
            }
    }
}

// The general ledger of periods 1-3: one 期初余额 and three pairs per
// account; each 本期合计 equals that month's trial balance movements, its
// balance the month's closing, and 本年累计 the trial balance's year totals.
TEST_F(LedgerSummary, GeneralLedgerMatchesMonthlyTrialBalances)
{
    const auto gl = GeneralLedger(1);
    const auto rows = karst::ledger::BuildGeneralLedgerRows(gl, TLedgerLevelFilter{}, 1, 3);
    size_t shown = 0;
    for (const auto& a : gl)
        if (TLedgerLevelFilter{}.passes(a))
            ++shown;
    // One opening row plus two rows for each of three periods makes seven per account; ten listed
    // accounts would give 70 rows.
    ASSERT_EQ(rows.size(), shown * 7);
    // February is taken to end on the 28th, as the period table test at the end also expects. A
    // demo year that is a leap year would need both changed.
    const char* ends[] = {"01-31", "02-28", "03-31"};
    const char* begins[] = {"01-01", "02-01", "03-01"};
    for (int k = 1; k <= 3; ++k) {
        // One trial balance is taken per month and keyed by ID. The lookup below uses at(), so an
        // account the general ledger lists but the trial balance lacks throws and fails the test
        // instead of being compared with zeros.
        std::map<std::string, TLedgerAccountFigures> tb;
        for (const auto& a : TrialBalance(Day(begins[k - 1]), Day(ends[k - 1]), 1))
            tb[a.ID] = a;
        for (const auto& r : rows) {
            // This also passes over the opening rows, whose Month must lie outside 1 to 3.
            // Otherwise they would reach the else branch, which accepts nothing but 本年累计.
            if (r.Month != k)
                continue;
            const auto& t = tb.at(r.ID);
            if (r.Summary == "本期合计") {
                EXPECT_NEAR(r.Debit, t.D2, 0.005) << r.ID << " " << k;
                EXPECT_NEAR(r.Lend, t.C2, 0.005) << r.ID << " " << k;
                // A row shows the balance as a positive amount with its side beside it, so the
                // signed closing is split in two: its size is checked here and its sign through
                // LedgerSumDirection.
                EXPECT_NEAR(r.Ye, std::fabs(t.EndAmount), 0.005) << r.ID << " " << k;
                EXPECT_EQ(r.DC, karst::ledger::LedgerSumDirection(t.EndAmount)) << r.ID;
                // The leading zero is pasted on, which is right while k has a single digit.
                EXPECT_EQ(r.Period, "0" + std::to_string(k) + "月");
            } else {
                EXPECT_EQ(r.Summary, "本年累计");
                EXPECT_NEAR(r.Debit, t.DebitLj, 0.005) << r.ID << " " << k;
                EXPECT_NEAR(r.Lend, t.LendLj, 0.005) << r.ID << " " << k;
                EXPECT_FALSE(r.hasBalance);
            }
        }
    }
    // A later range keeps the opening of the year and shows only its periods.
    const auto later = karst::ledger::BuildGeneralLedgerRows(gl, TLedgerLevelFilter{}, 3, 5);
    // Periods 3 to 5 are again three, so the count stays at seven rows per account. In the first
    // account's block, index 0 is the opening, 1 and 2 belong to period 3, 3 and 4 to period 4,
    // and 5 and 6 to period 5.
    EXPECT_EQ(later.size(), shown * 7);
    EXPECT_EQ(later[0].Summary, "期初余额");
    EXPECT_EQ(later[1].Month, 3);
    EXPECT_EQ(later[5].Month, 5);
}

// Pins the filter down on made-up accounts, without the database.
TEST(LedgerSummaryTable, LevelFilter)
{
    auto acc = [](int level, int sons) {
        TLedgerAccountFigures a;
        a.Leveal = level;
        a.Sonnum = sons;
        return a;
    };
    struct Case {
        TLedgerLevelFilter f;
        TLedgerAccountFigures a;
        bool passes;
    };
    // Leveal runs two ahead of the filter's levels: an account of Leveal 2 passes 0..8 but not
    // 1..1, while Leveal 3 passes 1..1 but not 0..0. With the flag set, sub-accounts decide
    // instead of levels: a leaf of Leveal 3 passes even 0..0, and an account with two sub-accounts
    // is refused inside 0..8.
    const Case cases[] = {
        {{false, 0, 8}, acc(1, 5), false}, // the class rows are not accounts
        {{false, 0, 8}, acc(2, 0), true},  {{false, 0, 0}, acc(3, 0), false},
        {{false, 1, 1}, acc(3, 0), true},  {{false, 1, 1}, acc(2, 2), false},
        {{true, 0, 0}, acc(3, 0), true},   {{true, 0, 8}, acc(2, 2), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.f.passes(k.a), k.passes) << k.a.Leveal << " " << k.a.Sonnum << " " << k.f.startLevel << ".." << k.f.endLevel;
}

TEST(LedgerSummaryTable, EmptyTrialBalanceAndCategories)
{
    const auto rows = karst::ledger::BuildTrialBalanceRows({}, TLedgerLevelFilter{});
    // Without accounts the builder still returns a row with an empty code and the 合计 row, so
    // callers may rely on a last row being there. Its zero opening reads 平.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Personcode, "");
    EXPECT_EQ(rows[1].Personcode, "合计");
    EXPECT_EQ(rows[1].DC1, "平");
    struct Case {
        const char* code;
        const char* caption;
    };
    // Digits 1 to 5 have captions of their own; 6 and 9 stand for the rest, which share one.
    for (const Case& k : {Case{"1", "资产类小计"}, Case{"2", "负债类小计"}, Case{"3", "权益类小计"}, Case{"4", "成本类小计"},
                          Case{"5", "损益类小计"}, Case{"6", "其他类小计"}, Case{"9", "其他类小计"}})
        EXPECT_EQ(karst::ledger::LedgerCategoryCaption(k.code), k.caption);
}

// The checks return the message to show, and an empty string means the condition is accepted.
TEST(LedgerSummaryTable, BoxRefusals)
{
    using namespace karst::ledger;
    struct Case {
        std::string got, want;
    };
    // Several cases fix the order of the checks. Levels 3 to 2 with reversed dates and no accounts
    // report the levels, and with the levels in order the dates come before the accounts. Equal
    // dates pass, and so does a start with a time part on the year's first day. With the flag
    // false, CheckMultiBookCondition compares periods and lets a date before the year through. A
    // start account below the end account is accepted (100201 to 1002), although its longer ID
    // sorts after it. An empty end number counts as smaller than 3.
    const Case cases[] = {
        {CheckLedgerCondition("", "会计科目", "2026-03-01", "2026-03-31"), "\"会计科目\"不能为空！"},
        {CheckLedgerCondition("0000100004", "会计科目", "2026-04-01", "2026-03-31"), "开始时间不能小于结束时间！"},
        {CheckLedgerCondition("0000100004", "会计科目", "2026-03-01", "2026-03-01"), ""},
        // A start before the books' year, whose lines the year close has
        // folded into the openings.
        {CheckLedgerCondition("0000100004", "会计科目", "2025-12-31", "2026-03-31", "2026-01-01"), "开始时间不在本年内！"},
        {CheckLedgerCondition("0000100004", "会计科目", "2026-01-01 00:00:00", "2026-03-31", "2026-01-01"), ""},
        {CheckRangeCondition(2, 2, "2025-12-01", "2026-03-31", "x", "y", "", "", "2026-01-01"), "开始时间不在本年内！"},
        {CheckRangeCondition(2, 2, "2026-01-01", "2026-03-31", "x", "y", "", "", "2026-01-01"), ""},
        {CheckMultiBookCondition("0000200007", true, "2025-12-01", "2026-03-31", 0, 0, "2026-01-01"), "开始时间不在本年内！"},
        {CheckMultiBookCondition("0000200007", false, "2025-12-01", "2026-03-31", 0, 2, "2026-01-01"), ""},
        {CheckRangeCondition(3, 2, "2026-04-01", "2026-03-31", "", ""), "开始科目级次不能大于结束科目级次！"},
        {CheckRangeCondition(2, 2, "2026-04-01", "2026-03-31", "", ""), "开始时间不能大于结束时间！"},
        {CheckRangeCondition(2, 2, "2026-03-01", "2026-03-31", "", "x"), "请选择开始科目！"},
        {CheckRangeCondition(2, 2, "2026-03-01", "2026-03-31", "x", ""), "请选择结束科目！"},
        {CheckRangeCondition(2, 2, "2026-03-01", "2026-03-31", "x", "y"), ""},
        {CheckRangeCondition(0, 8, "2026-03-01", "2026-03-31", "0000100004", "0000100003", "1002", "1001"), "开始科目不能大于结束科目！"},
        {CheckRangeCondition(0, 8, "2026-03-01", "2026-03-31", "000010000400001", "0000100004", "100201", "1002"), ""},
        {CheckRangeCondition(0, 8, "2026-03-01", "2026-03-31", "0000100003", "0000100004", "1001", "1002"), ""},
        {CheckSearchCondition("3", "", "2026-03-01", "2026-03-31"), "凭证的开始编号不能大于结束编号！"},
        {CheckSearchCondition("", "", "2026-04-01", "2026-03-31"), "查询条件的开始时间不能大于结束时间！"},
        {CheckSearchCondition("2", "9", "2026-03-01", "2026-03-31"), ""},
        {CheckMultiBookAccount(0), "多栏账的会计科目必须选择类科目,即含有子科目的科目!"},
        {CheckMultiBookAccount(2), ""},
        {CheckMultiBookCondition("", true, "", "", 0, 0), "请选择会计科目!"},
        {CheckMultiBookCondition("x", true, "2026-04-01", "2026-03-01", 0, 0), "开始时间不能大于结束时间!"},
        {CheckMultiBookCondition("x", false, "", "", 3, 2), "开始会计期间不能大于结束会计期间!"},
        {CheckMultiBookCondition("x", false, "", "", 2, 3), ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.want);
}

// The multi-column ledger of 应交税金 from February to March on the demo
// (with a voucher of two lines of one sub-account): each voucher row's
// columns sum to its amount on the side, month totals follow each month,
// and the closing is the trial balance's.
TEST_F(LedgerSummary, MultiColumnRowsAddUp)
{
    VHead h;
    h.date = Day("03-29");
    // The voucher balances, 10 + 5 debit against 15 credit, and falls in the second month of the
    // range. If its two debits share a row, that column must hold -15; keeping just the last line
    // would give -5 and break the column sum checked below.
    ASSERT_EQ(Save(h, {{"000020000700001", 10, 0, "", "", "", ""}, {"000020000700001", 5, 0, "", "", "", ""},
                       {"0000100003", 0, 15, "", "", "", ""}}),
              0);
    TClientDataSet ds, ye;
    TParams out, yeOut;
    // @YE and @Direction are passed with placeholder values; the real ones come back in `out` and
    // are read below as the opening and the account's side.
    ASSERT_EQ(DmOpenProc("d_cw_MultiBook;1",
                         {"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE", "@Direction"},
                         {Variant("A"), Variant("0000200007"), Variant(Day("02-01")), Variant(Day("03-31")), Variant(1), Variant(1),
                          Variant(1), Variant(0.0), Variant("")},
                         &ds, &out),
              0);
    // Supplies what lies before the range: the openings of the sub-accounts as rows, and the
    // earlier debits and credits as output parameters. Without these, 本年累计 would lack January.
    ASSERT_EQ(DmOpenProc("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
                         {Variant("0000200007"), Variant(Day("02-01")), Variant(1), Variant(1), Variant(0.0), Variant(0.0)}, &ye,
                         &yeOut),
              0);
    karst::ledger::TMultiBookInput in;
    in.opening = out.FindParam("@YE")->AsFloat();
    in.sideWord = out.FindParam("@Direction")->AsString();
    in.earlierDebit = yeOut.FindParam("@Debit")->AsFloat();
    in.earlierLend = yeOut.FindParam("@Lend")->AsFloat();
    for (ye.First(); !ye.Eof(); ye.Next())
        in.subOpenings[ye.FieldByName("Id")->AsString()] = ye.FieldByName("YE")->AsFloat();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        karst::ledger::TMultiBookRecord r;
        // Pairs each text column with the member it fills. The first element spells out std::pair
        // because a list made purely of nested braces gives the compiler no type to deduce. The
        // pointers refer to this iteration's r, so they must be used before r is copied into the
        // records.
        for (auto [field, target] : {std::pair{"Id", &r.Id}, {"FullName", &r.FullName}, {"BilCode", &r.BilCode}, {"Date", &r.Date},
                                     {"TypeName", &r.TypeName}, {"Memo", &r.Memo}})
            *target = ds.FieldByName(field)->AsString();
        r.ADebit = ds.FieldByName("ADebit")->AsFloat();
        r.ALend = ds.FieldByName("ALend")->AsFloat();
        r.Debit = ds.FieldByName("Debit")->AsFloat();
        r.Lend = ds.FieldByName("Lend")->AsFloat();
        r.BilId = ds.FieldByName("BilId")->AsInteger();
        in.records.push_back(r);
    }
    // The columns are derived from the records alone, so this holds only if the procedure's
    // records name every direct sub-account of the account.
    EXPECT_EQ(static_cast<long long>(karst::ledger::MultiBookColumns(in.records).size()),
              Count("select count(*) from d_Bursary where ParId = '0000200007'"));
    const auto rows = karst::ledger::BuildMultiBookRows(in);
    std::vector<std::string> totals;
    for (const auto& r : rows) {
        double sum = 0;
        // Columns are signed towards the account's own side. On this credit-side account a debit
        // of 15 appears as -15, which is why the sum is compared with credit minus debit.
        for (const auto& [id, v] : r.columns)
            sum += v;
        if (!r.total) {
            EXPECT_NEAR(sum, r.ALend - r.ADebit, 0.005) << r.TypeName; // a credit-side account
        } else if (r.Memo != "上期余额") {
            // The captions are collected in order, leaving the opening row out, so that the list
            // shows one pair of totals for February and one for March.
            totals.push_back(r.Memo);
        }
    }
    EXPECT_EQ(totals, (std::vector<std::string>{"本月合计", "本年累计", "本月合计", "本年累计"}));
    TClientDataSet tb;
    ASSERT_EQ(DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                         {Variant(Day("02-01")), Variant(Day("03-31")), Variant("0000200007"), Variant("0000200007"), Variant(1)},
                         &tb),
              0);
    const double end = tb.FieldByName("EndAmount")->AsFloat();
    // The last row is March's 本年累计. It must carry the closing balance, unsigned, and the debits of
    // the whole year rather than those of the two months read.
    EXPECT_NEAR(rows.back().YE, std::fabs(end), 0.005);
    // A zero balance is expected on the account's own side, here 贷, and not as 平 as in the trial
    // balance.
    EXPECT_EQ(rows.back().Direction, end > 0 ? "借" : "贷");
    EXPECT_NEAR(rows.back().ADebit, tb.FieldByName("DebitLj")->AsFloat(), 0.005);
}

// A credit-side account whose balance crosses zero; no movements.
TEST(LedgerSummaryTable, MultiColumnDirection)
{
    karst::ledger::TMultiBookInput in;
    in.opening = 50;
    in.sideWord = "贷方";
    auto rec = [](const char* code, const char* date, const char* sub, double d, double l) {
        karst::ledger::TMultiBookRecord r;
        r.BilCode = code;
        r.Date = date;
        r.Id = sub;
        r.Debit = d;
        r.Lend = l;
        r.ADebit = d;
        r.ALend = l;
        return r;
    };
    // The credit balance runs 50 - 30 = 20, then 20 - 40 = -20, shown as 20 on the debit side,
    // then -20 + 5 = -15, shown as 15 still in debit.
    in.records = {rec("1", "2026-03-02", "A", 30, 0), rec("2", "2026-03-05", "A", 40, 0), rec("3", "2026-04-01", "B", 0, 5)};
    const auto rows = karst::ledger::BuildMultiBookRows(in);
    // One opening row, two March vouchers with their two totals, one April voucher with its two
    // totals: 1 + 2 + 2 + 1 + 2 = 8. The first April voucher is therefore at index 5.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1].Direction, "贷");
    EXPECT_NEAR(rows[1].YE, 20, 1e-9);
    EXPECT_EQ(rows[2].Direction, "借");
    EXPECT_NEAR(rows[2].YE, 20, 1e-9);
    EXPECT_EQ(rows[3].Memo, "本月合计");
    // Sub-account A was debited 30 and 40, and debits count negative on a credit-side account.
    EXPECT_NEAR(rows[3].columns.at("A"), -70, 1e-9);
    EXPECT_EQ(rows[5].Direction, "借");
    EXPECT_NEAR(rows[5].YE, 15, 1e-9);
    in.records.clear();
    // With the records gone and the flag off, the opening row stands alone, without month totals.
    in.movements = false;
    EXPECT_EQ(karst::ledger::BuildMultiBookRows(in).size(), 1u);
}

// The opening row shows its balance as the other rows do: the amount under
// the side it stands on, never a minus sign (a credit-side account opening
// in debit shows 借), the account's side at zero; the next voucher's balance
// goes on from it.
TEST(LedgerSummaryTable, MultiColumnOpeningDirection)
{
    // The opening is signed towards the account's own side, so a negative one stands on the
    // opposite side. For 贷方, -443.3 shows as 借 443.3, and a credit of 500 then brings it to 56.7
    // on 贷. For 借方, -20 shows as 贷 20, and a debit of 30 turns it into 借 10.
    const struct {
        const char* side;
        double opening;
        const char* direction;
        double ye;
        double debit, lend; // the next voucher's movement
        const char* nextDirection;
        double nextYE;
    } cases[] = {
        {"贷方", 50, "贷", 50, 0, 20, "贷", 70},
        {"贷方", -443.3, "借", 443.3, 0, 500, "贷", 56.7},
        {"借方", 120, "借", 120, 0, 20, "借", 100},
        {"借方", -20, "贷", 20, 30, 0, "借", 10},
        {"借方", 0, "借", 0, 0, 0, "借", 0},
        {"贷方", 0, "贷", 0, 5, 0, "借", 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.side) + " " + std::to_string(k.opening));
        karst::ledger::TMultiBookInput in;
        in.opening = k.opening;
        in.sideWord = k.side;
        in.movements = false;
        // Built first without movements, then again with one voucher, since the opening row must
        // look the same in both cases.
        const auto alone = karst::ledger::BuildMultiBookRows(in);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].Direction, k.direction);
        EXPECT_NEAR(alone[0].YE, k.ye, 1e-9);
        karst::ledger::TMultiBookRecord r;
        r.BilCode = "1";
        r.Date = "2026-03-02";
        r.Id = "A";
        r.ADebit = r.Debit = k.debit;
        r.ALend = r.Lend = k.lend;
        in.records = {r};
        // The flag was switched off for the first build and has to be on again for the voucher to
        // count as movement.
        in.movements = true;
        const auto rows = karst::ledger::BuildMultiBookRows(in);
        // The opening, the voucher and the month's two totals.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].Direction, k.direction);
        EXPECT_NEAR(rows[0].YE, k.ye, 1e-9);
        EXPECT_EQ(rows[1].Direction, k.nextDirection);
        EXPECT_NEAR(rows[1].YE, k.nextYE, 1e-9);
    }
}

// The boxes' copy of the period table on the demo: dates and periods follow
// each other; 本月 is the current period; a date outside every period
// leaves the combo unchanged.
TEST_F(LedgerSummary, PeriodTableLinksDatesAndPeriods)
{
    karst::ledger::TLedgerPeriodTable t;
    t.Load();
    struct Case {
        std::string date;
        int index;
    };
    // The last day of a period still belongs to it, as 03-31 shows. The first day of the following
    // year lies in no period and gives -1.
    for (const Case& k : {Case{Day("01-01"), 1}, Case{Day("03-15"), 3}, Case{Day("03-31"), 3}, Case{Day("12-31"), 12},
                          Case{std::to_string(karst::database::DemoYear + 1) + "-01-01", -1}})
        EXPECT_EQ(t.IndexOfDate(k.date), k.index) << k.date;
    std::string d;
    // Index 0 stands for the current period, passed as the second argument, so 0 with 3 gives
    // March. A real index such as 2 below ignores that argument.
    ASSERT_TRUE(t.StartOf(0, 3, d));
    EXPECT_EQ(d, Day("03-01"));
    ASSERT_TRUE(t.EndOf(2, 3, d));
    EXPECT_EQ(d, Day("02-28"));
    // A marker value, to show that a refused index leaves the caller's string alone as well as
    // returning false.
    d = "unchanged";
    EXPECT_FALSE(t.StartOf(14, 3, d));
    EXPECT_EQ(d, "unchanged");
}

} // namespace
} // namespace ledgertest
