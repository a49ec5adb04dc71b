// The statement cell formulas on a small hand-made chart: evaluation with
// precedence and the amount types, the check and its messages, the split
// into guide rows, the conversion between ids and codes, and the trace of
// referred accounts (no caps on terms or traced accounts).
#include "uReportSum.h"

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "UiTesting.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Formats an expected value with AmountToStr, so the string comparisons below test the amount and
// not a spelling of it fixed by hand.
std::string Amt(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

// One row of the balance data set. The tests fill the leading members by brace initialisers, so
// their order counts: code, id, dc and name are all strings, and swapping two of them would still
// compile.
struct Acct {
    std::string code, id, dc, name;
    int sons = 0;
    double debitYe0 = 0, lendYe0 = 0, debit0 = 0, lend0 = 0, debitYe3 = 0, lendYe3 = 0;
    // Index 0 holds month 1: debit[0] goes into Debit1 and lend[2] into Lend3.
    double debit[3] = {0, 0, 0}, lend[3] = {0, 0, 0};
    double debitLend = 0;
};

// Builds the balance table in memory. AppendRecord passes values by position, so its list must
// keep the order of the field definitions: fullname stands before DC there, while Acct has dc
// before name. Rows stay in the order given, and the trace tests rely on it when they address
// accounts by row number.
void FillAccounts(TClientDataSet& ds, const std::vector<Acct>& rows)
{
    ds.FieldDefs().Add("PerSonCode", TFieldType::ftString, 20);
    ds.FieldDefs().Add("ID", TFieldType::ftString, 60);
    ds.FieldDefs().Add("SONNUM", TFieldType::ftInteger);
    ds.FieldDefs().Add("fullname", TFieldType::ftString, 40);
    ds.FieldDefs().Add("DC", TFieldType::ftString, 1);
    // The closing balances exist for period 3 alone (DebitYe3, LendYe3), which is why the tests
    // that read a closing balance keep ReportPeriod at 3.
    for (const char* f : {"DebitYe0", "LendYe0", "DEBIT0", "LEND0", "DebitYe3", "LendYe3", "Debit1", "Debit2", "Debit3",
                          "Lend1", "Lend2", "Lend3", "DebitLend"})
        ds.FieldDefs().Add(f, TFieldType::ftFloat);
    ds.CreateDataSet();
    for (const Acct& a : rows)
        ds.AppendRecord({Variant(a.code), Variant(a.id), Variant(a.sons), Variant(a.name), Variant(a.dc),
                         Variant(a.debitYe0), Variant(a.lendYe0), Variant(a.debit0), Variant(a.lend0), Variant(a.debitYe3),
                         Variant(a.lendYe3), Variant(a.debit[0]), Variant(a.debit[1]), Variant(a.debit[2]),
                         Variant(a.lend[0]), Variant(a.lend[1]), Variant(a.lend[2]), Variant(a.debitLend)});
    // Appending leaves the cursor at the last record; the calculation gets the set positioned on
    // the first.
    ds.First();
}

class ReportSumTest : public ::testing::Test {
protected:
    // The application object has to exist before a grid is created, so the grids are made in
    // SetUp, which runs after this constructor.
    ReportSumTest() { karst::uitest::TestApplication(); }
    void SetUp() override
    {
        // The hierarchy lies in the ids: "00001" is the prefix of 0000100003 and 0000100004, which
        // makes cash and bank the two sons of "1". Income and equity have other prefixes and stay
        // outside it.
        Acct assets{"1", "00001", "D", "资产类", 2};
        Acct cash{"1001", "0000100003", "D", "现金"};
        cash.debitYe0 = -50;
        cash.debitYe3 = 740;
        Acct bank{"1002", "0000100004", "D", "银行存款"};
        // The opening debit of 1002 takes all four of these fields: 1000 - 200 - 30 + 5 = 775.
        bank.debitYe0 = 1000;
        bank.lendYe0 = 200;
        bank.debit0 = 30;
        bank.lend0 = 5;
        Acct income{"5101", "0000300001", "C", "主营业务收入"};
        // Three different months and a separate adjustment let a sum show which parts went into
        // it: 400 is month 3 alone, 330 is months 1 and 2 plus the 30.
        income.lend[0] = 100;
        income.lend[1] = 200;
        income.lend[2] = 400;
        income.debitLend = 30;
        Acct equity{"3101", "0000500001", "C", "实收资本"};
        equity.lendYe0 = 900;
        equity.debitYe0 = -100;
        FillAccounts(accounts, {assets, cash, bank, income, equity});
        grid = std::make_unique<TStringKarstGrid>(nullptr);
        // Grid column 3 is the letter C, so nine columns reach from the fixed column 0 up to H.
        // Six rows end at row 5, which puts C9 outside the grid.
        grid->ColCount = 9;
        grid->RowCount = 6;
        grid->SetCells(3, 1, "10");
        grid->SetCells(3, 2, "3");
        grid->SetCells(8, 3, "-4.5");
        trace = std::make_unique<TStringKarstGrid>(nullptr);
        trace->ColCount = 16;
        // TReportSum is handed plain pointers; the fixture keeps ownership of the data set and
        // both grids.
        sum.Balances = &accounts;
        sum.ResultGrid = grid.get();
        sum.TraceGrid = trace.get();
        sum.ReportPeriod = 3;
        sum.MonthCount = 3;
    }

    TClientDataSet accounts;
    std::unique_ptr<TStringKarstGrid> grid, trace;
    // Declared last and so destroyed first, while the data set and grids it points to still exist.
    TReportSum sum;
};

// With C1 = 10, C2 = 3 and H3 = -4.5 the wrong grouping would show: 10 + 3 * 2 is 16 and not 26,
// and 10 / 3 * 3 is 10, whereas 10 / (3 * 3) would give 1.11. Division by zero, cells outside the
// grid, unknown accounts and unknown amount words count as 0, and text without a leading "=" comes
// back unchanged.
TEST_F(ReportSumTest, EvaluatesWithPrecedenceAndAmountTypes)
{
    struct Case {
        char kind;
        int period, months;
        const char* formula;
        std::string expected;
    } cases[] = {
        {'B', 3, 3, "=C1+C2*2", Amt(16)},
        {'B', 3, 3, "=C1-C2*2+C1/2", Amt(9)},
        {'B', 3, 3, "=C1/C2*3", Amt(10)},         // one level groups to the left
        {'B', 3, 3, "=C1-C2-1", Amt(6)},
        {'B', 3, 3, "=C1/0", Amt(0)},
        {'B', 3, 3, "= 100 ", Amt(100)},
        {'B', 3, 3, "=h3+c1", Amt(5.5)},           // lower-case cell letters
        {'B', 3, 3, "=C9", Amt(0)},                // beyond the grid
        {'B', 3, 3, "=(1001,期初借方)", Amt(-50)}, // DebitYe0 -50 moves to the credit side
        {'B', 3, 3, "=(1002,期初借方)", Amt(1000 - 200 - 30 + 5)},
        {'B', 3, 3, "=(1002,期初贷方)", Amt(0)},
        {'B', 3, 3, "=(3101,期初贷方)", Amt(1000)}, // debit -100 turned into credit
        {'B', 3, 3, "=(1001,期末借方)", Amt(740)},  // DebitYe3
        {'B', 3, 3, "=(1001,期末借方)+(1002,期初借方)*2", Amt(740 + 2 * 775)},
        {'G', 3, 3, "=(5101,本期贷方累计)", Amt(400)},
        {'G', 3, 2, "=(5101,本年贷方累计)", Amt(100 + 200 + 30)},
        {'G', 3, 0, "=(5101,本年贷方累计)", Amt(30)}, // no months: the DebitLend adjustment only
        {'G', 0, 12, "=(5101,本期贷方累计)", Amt(0)},  // the year has no current-period values
        {'G', 3, 3, "=(5101,本年借方累计)", Amt(0)},  // credit account, DebitLend >= 0: no adjustment
        {'G', 3, 3, "=(9999,本期贷方累计)+(1001,不知道)", Amt(0)},
        {'B', 3, 3, "plain text", "plain text"},
        {'B', 3, 3, "", ""},
    };
    // The cases share one TReportSum, so kind, period and month count are set anew each time;
    // otherwise a case would depend on the one before it.
    for (const Case& c : cases) {
        sum.StatementKind = c.kind;
        sum.ReportPeriod = c.period;
        sum.MonthCount = c.months;
        EXPECT_EQ(sum.EvaluateCellFormula(c.formula), c.expected) << c.formula;
    }
}

// The check is narrower than the evaluation: "*" is refused here although EvaluateCellFormula
// computes it. The amount words depend on the statement kind, so 期初借方 passes for 'B' and fails for
// 'G'. Where two codes are in doubt, as in the last case, the message names the one further left.
TEST_F(ReportSumTest, CheckNamesTheFirstFault)
{
    struct Case {
        char kind;
        const char* formula;
        bool valid;
        std::string message;
    } cases[] = {
        {'B', "", true, ""},
        {'B', "=(1001,期初借方)+C5", true, ""},
        {'B', "=(1001, 期末借方 )-(1002,期末贷方)", true, ""},
        {'G', "=(1001,期初借方)", false, "金额类型“期初借方\"没找到！"},
        {'B', "=C1*C2", false, "系统只支持下+-符号！"},
        {'B', "=(10A1,期初借方)", false, "科目编码“10A1“必须是数字！"},
        {'B', "=(1999,期初借方)", false, "科目编码“1999“没找到！"},
        {'B', "=(1001,期初借方)+1001", false, "\"1001\"不存再！"},
        {'B', "=(1001,本月)", false, "金额类型“本月\"没找到！"},
        {'B', "=-C5", false, "公式不完整：运算符的前后都必须有单元格或科目！"},
        {'B', "=C1+", false, "公式不完整：运算符的前后都必须有单元格或科目！"},
        {'B', "=C1++C2", false, "公式不完整：运算符的前后都必须有单元格或科目！"},
        {'B', "+(1001,期初借方)", false, "公式不完整：运算符的前后都必须有单元格或科目！"},
        {'B', "=Cx", false, "\"Cx\"不存再！"},
        {'B', "=(1001,期初借方)+C5a", false, "\"C5a\"不存再！"},
        {'C', "=(77,流入)-(1001,流出)", false, "科目编码“77“没找到！"},
    };
    for (const Case& c : cases) {
        sum.StatementKind = c.kind;
        // Starting from a non-empty text proves that the message is also cleared when the formula
        // is valid.
        std::string msg = "stale";
        EXPECT_EQ(sum.CheckCellFormula(c.formula, msg), c.valid) << c.formula;
        EXPECT_EQ(msg, c.message) << c.formula;
    }
    // Without a balance data set the code is accepted.
    sum.Balances = nullptr;
    // The last case of the table left the kind at 'C', for which 期初借方 is not the wording under
    // test.
    sum.StatementKind = 'B';
    std::string msg;
    EXPECT_TRUE(sum.CheckCellFormula("=(1999,期初借方)", msg));
}

TEST_F(ReportSumTest, WhatTheCheckLetsPassComputesTheAccountsItNames)
{
    // A formula the check accepts gives the balances of the accounts it
    // names; one that would give anything else is refused. Cash 1001 closes
    // at 740, bank 1002 at 0.
    sum.StatementKind = 'B';
    // The amount stays empty for refused formulas, because the loop evaluates accepted ones alone.
    struct Case {
        const char* formula;
        bool valid;
        std::string message, amount;
    } cases[] = {
        {"=(1001,期末借方)", true, "", Amt(740)},
        {"=(1001,期末借方) ", true, "", Amt(740)},
        // Without the parentheses the code still names the account.
        {"=1001,期末借方", true, "", Amt(740)},
        {"=(1002,期末借方)+1001,期末借方", true, "", Amt(740)},
        // Operators the split does not know join two terms into one.
        {"=(1001,期末借方)＋(1002,期末借方)", false, "\"(1001,期末借方)＋(1002,期末借方)\"不存再！", ""},
        {"=(1002,期末借方)=(1001,期末借方)", false, "\"(1002,期末借方)=(1001,期末借方)\"不存再！", ""},
        {"=(1002,期末借方)(1001,期末借方)", false, "\"(1002,期末借方)(1001,期末借方)\"不存再！", ""},
        {"=C1+(1002,期末借方)x", false, "\"(1002,期末借方)x\"不存再！", ""},
    };
    for (const Case& c : cases) {
        std::string msg = "stale";
        EXPECT_EQ(sum.CheckCellFormula(c.formula, msg), c.valid) << c.formula;
        EXPECT_EQ(msg, c.message) << c.formula;
        if (c.valid)
            EXPECT_EQ(sum.EvaluateCellFormula(c.formula), c.amount) << c.formula;
    }
}

// SplitFormulaToGuide writes into ResultGrid, so a guide grid takes the place of the statement
// grid here. Terms start at row 1, with the columns number, operator, code or cell, one left
// blank, and amount word. The first term takes "=" as its operator, and blanks inside the
// parentheses are dropped.
TEST_F(ReportSumTest, SplitsIntoGuideRowsGrowingTheGrid)
{
    TStringKarstGrid guide(nullptr);
    guide.ColCount = 5;
    guide.RowCount = 3;
    sum.ResultGrid = &guide;
    sum.SplitFormulaToGuide("=(1001,期初借方)-C5+(1002, 期末借方)");
    // Three terms need rows 1 to 3 below row 0, one more than the three rows set above. The
    // assertion stops the test before cells of a missing row are read.
    ASSERT_EQ(guide.RowCount, 4);
    const char* expected[3][5] = {{"1", "=", "1001", "", "期初借方"}, {"2", "-", "C5", "", ""}, {"3", "+", "1002", "", "期末借方"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(guide.GetCells(c, r + 1), expected[r][c]) << r << "," << c;
    std::string formula = "=C1";
    // Twenty terms, C1 to C20, need 21 rows, and the last one must land in row 20.
    for (int i = 2; i <= 20; ++i)
        formula += "+C" + std::to_string(i);
    sum.SplitFormulaToGuide(formula);
    EXPECT_EQ(guide.RowCount, 21);
    EXPECT_EQ(guide.GetCells(2, 20), "C20");
}

// The second argument names what the formula holds now: "ID" turns ids into codes, "personcode"
// turns codes into ids. The flag reports whether every account was found; cell terms such as C5
// pass through and do not affect it.
TEST_F(ReportSumTest, ConvertsBetweenIdsAndCodes)
{
    sum.StatementKind = 'B';
    bool all = false;
    EXPECT_EQ(sum.ConvertFormulaAccounts("=(0000100003,期初借方)+C5-(0000100004,期末借方)", "ID", all),
              "=(1001,期初借方)+C5-(1002,期末借方)");
    EXPECT_TRUE(all);
    EXPECT_EQ(sum.ConvertFormulaAccounts("=(1001,期初借方)+C5-(1002,期末借方)", "personcode", all),
              "=(0000100003,期初借方)+C5-(0000100004,期末借方)");
    EXPECT_TRUE(all);
    // Blanks the check lets pass around a code or a word do not keep the
    // code in place of the id, or the next opening would miss the account.
    EXPECT_EQ(sum.ConvertFormulaAccounts("=( 1001 ,期初借方)+C5-(1002 , 期末借方 )", "personcode", all),
              "=(0000100003,期初借方)+C5-(0000100004,期末借方)");
    EXPECT_TRUE(all);
    EXPECT_EQ(sum.ConvertFormulaAccounts("=( 0000100003 ,期初借方)", "ID", all), "=(1001,期初借方)");
    EXPECT_TRUE(all);
    // A missing account and the operator after it are left out.
    EXPECT_EQ(sum.ConvertFormulaAccounts("=(1001,期初借方)+(7777,期初借方)-C2", "personcode", all), "=(0000100003,期初借方)+C2");
    EXPECT_FALSE(all);
    EXPECT_EQ(sum.ConvertFormulaAccounts("", "ID", all), "");
    // The previous call left the flag false, so this shows that it is set afresh even for an empty
    // formula.
    EXPECT_TRUE(all);
    EXPECT_EQ(sum.ConvertFormulaAccounts("text", "ID", all), "text");
    // Cash-flow terms pass as they are.
    sum.StatementKind = 'C';
    EXPECT_EQ(sum.ConvertFormulaAccounts("=(1,流入)+C2", "personcode", all), "=(1,流入)+C2");
    EXPECT_TRUE(all);
}

// RenameFormulaCodes is a free function that needs no balances or grids, hence no fixture. The
// swap catches renaming one code after the other: 1001 would become 1002 and then 1001 again,
// leaving both terms on the same account. Whole codes are compared, so 100101 and 0301 stay, and a
// renamed term loses the blanks around its code.
TEST(ReportSumRename, FollowsNewCodesTermByTerm)
{
    // Two codes swapped, a third moved; cells, numbers, a code holding an
    // old code and texts that are no formula stay.
    const std::map<std::string, std::string> renames{{"1001", "1002"}, {"1002", "1001"}, {"03", "39"}};
    struct Case {
        const char* text;
        const char* renamed;
    } cases[] = {
        {"=(1001,期初借方)-(1002,期初借方)", "=(1002,期初借方)-(1001,期初借方)"},
        {"=C5+( 1001 ,期末借方)*2", "=C5+(1002,期末借方)*2"},
        {"=(100101,期初借方)+(03,流入)-(0301,流出)", "=(100101,期初借方)+(39,流入)-(0301,流出)"},
        {"= C5 + 100", "= C5 + 100"},
        {"(1001,期初借方)", "(1001,期初借方)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenameFormulaCodes(c.text, renames), c.renamed) << c.text;
    EXPECT_EQ(RenameFormulaCodes("=(1001,期初借方)", {}), "=(1001,期初借方)");
}

TEST_F(ReportSumTest, TraceCountsReferencesAndMissingCodesOnce)
{
    sum.StatementKind = 'B';
    // Makes one trace row per balance record, in the order of the data set and without a heading
    // row: row 0 is "1", row 1 is 1001, row 2 is 1002.
    sum.FillTraceGrid();
    ASSERT_EQ(trace->RowCount, 5);
    EXPECT_EQ(trace->GetCells(10, 1), "1001");
    EXPECT_EQ(trace->GetCells(12, 1), "0000100003");
    // Evaluation counts references while this flag is set, and CellName is the text it enters in
    // column 9, so the name has to be set before each formula.
    sum.Tracing = true;
    sum.CellName = "C2";
    // Opening debit is counted in column 1 and closing debit in column 3. The reference to "1"
    // also reaches 1001 and 1002; the formula for D2 then names 1001 directly, so its row lists
    // both cells.
    sum.EvaluateCellFormula("=(1,期初借方)+(4444,期初借方)+C1");
    sum.CellName = "D2";
    sum.EvaluateCellFormula("=(1001,期末借方)+(4444,期末借方)");
    sum.Tracing = false;
    // The parent's own counter rises by 2, each child's by 1.
    EXPECT_EQ(trace->GetCells(1, 0), "2");
    EXPECT_EQ(trace->GetCells(1, 1), "1");
    EXPECT_EQ(trace->GetCells(1, 2), "1");
    EXPECT_EQ(trace->GetCells(3, 1), "1");
    EXPECT_EQ(trace->GetCells(9, 1), "C2,D2");
    EXPECT_EQ(trace->GetCells(1, 3), ""); // 5101 is not under 1
    // The missing code is one appended row naming both cells.
    ASSERT_EQ(trace->RowCount, 6);
    EXPECT_EQ(trace->GetCells(10, 5), "4444");
    EXPECT_EQ(trace->GetCells(12, 5), "4444");
    EXPECT_EQ(trace->GetCells(13, 5), "D");
    EXPECT_EQ(trace->GetCells(9, 5), "C2,D2");
    // Clearing takes away the appended row for 4444 and empties counters and cell names, but the
    // rows made by FillTraceGrid keep their codes.
    sum.ClearTrace();
    EXPECT_EQ(trace->RowCount, 5);
    EXPECT_EQ(trace->GetCells(1, 0), "");
    EXPECT_EQ(trace->GetCells(9, 1), "");
    EXPECT_EQ(trace->GetCells(10, 1), "1001");
}

// The son 5401 (id 0000400001) is in row 2, above its parent "6" (id 00004) in row 3, so a search
// that only went down from the parent would miss it. The code gives no hint either, as 5401 begins
// with 5; the id prefix decides.
TEST_F(ReportSumTest, TraceFindsSubAccountsCodedBeforeTheirParent)
{
    // Ordered by code, as the window loads them: the expense class "6" comes
    // after its account 5401, which follows the income class "5".
    TClientDataSet ds;
    FillAccounts(ds, {{"5", "00003", "C", "损益类(收入)", 1},
                      {"5101", "0000300001", "C", "主营业务收入"},
                      {"5401", "0000400001", "D", "主营业务成本"},
                      {"6", "00004", "D", "损益类(费用)", 1}});
    TStringKarstGrid t(nullptr);
    sum.Balances = &ds;
    sum.TraceGrid = &t;
    sum.StatementKind = 'G';
    sum.FillTraceGrid();
    sum.Tracing = true;
    sum.CellName = "C3";
    sum.EvaluateCellFormula("=(6,本期借方累计)");
    sum.Tracing = false;
    const struct {
        int row;
        const char* count;
        const char* cells;
    } rows[] = {{0, "", ""}, {1, "", ""}, {2, "1", "C3"}, {3, "2", "C3"}};
    for (const auto& r : rows) {
        EXPECT_EQ(t.GetCells(5, r.row), r.count) << r.row;
        EXPECT_EQ(t.GetCells(9, r.row), r.cells) << r.row;
    }
}

TEST_F(ReportSumTest, ThreeHundredTracedAccountsAndLongFormulas)
{
    std::vector<Acct> rows;
    double total = 0;
    for (int i = 0; i < 300; ++i) {
        // Codes run from 2000 to 2299, so row r of the trace belongs to code 2000 + r.
        Acct a{std::to_string(2000 + i), "00009" + std::to_string(10000 + i), "D", "acct"};
        // Each balance differs and none is zero, so an account left out changes the total, which
        // is 44850 + 75 = 44925.
        a.debitYe3 = i + 0.25;
        total += a.debitYe3;
        rows.push_back(a);
    }
    TClientDataSet ds;
    FillAccounts(ds, rows);
    TStringKarstGrid trace(nullptr);
    // This local object and the trace grid above hide the fixture members of the same names; of
    // the fixture, just the statement grid is used.
    TReportSum sum;
    sum.ResultGrid = grid.get();
    sum.Balances = &ds;
    sum.TraceGrid = &trace;
    sum.ReportPeriod = 3;
    sum.StatementKind = 'B';
    sum.FillTraceGrid();
    std::string first = "=", second = "=";
    // The first formula covers 2000 to 2149 and the second 2150 to 2299, so together they name
    // each account once.
    for (int i = 0; i < 150; ++i) {
        first += (i ? "+(" : "(") + std::to_string(2000 + i) + ",期末借方)";
        second += (i ? "+(" : "(") + std::to_string(2150 + i) + ",期末借方)";
    }
    std::string msg;
    EXPECT_TRUE(sum.CheckCellFormula(first, msg)) << msg;
    sum.Tracing = true;
    sum.CellName = "D2";
    const double a = StrToAmount(sum.EvaluateCellFormula(first));
    sum.CellName = "D3";
    const double b = StrToAmount(sum.EvaluateCellFormula(second));
    // The amounts have passed through text, so they are compared to within half a cent.
    EXPECT_NEAR(a + b, total, 0.005);
    // Still 300 rows: no code was taken for a missing one and appended.
    ASSERT_EQ(trace.RowCount, 300);
    // Checks both ends, the border between the two formulas (149 and 150) and rows 255 and 256,
    // where a limit of 256 entries or a one-byte index would show.
    for (int r : {0, 149, 150, 255, 256, 299}) {
        EXPECT_EQ(trace.GetCells(3, r), "1") << r;
        EXPECT_EQ(trace.GetCells(9, r), r < 150 ? "D2" : "D3") << r;
    }
}

} // namespace
