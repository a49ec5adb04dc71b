/*
 * Drives a TVibGridsM on a form of its own through its public calls: column set-up, loading from a
 * data set, row operations, key handling, sorting and the line arithmetic with its totals. Columns
 * are declared in G->Columns first and ApplyColumns then carries them over to the grid; after that
 * the cells are reached by column name. Row 0 holds the headings and the lines start at row 1,
 * with the last row kept for the totals while DispTotal is on. The rounding digits and the Beep
 * hook are shared beyond the grid, so the fixture sets them for each test.
 */
#include "KarstVibGridsM.h"

#include "ClientDataSet.h"
#include "Forms.h"
#include "KarstOther.h"
#include "UiTesting.h"

#include <gtest/gtest.h>

using karst::uitest::UiTest;

namespace {

// Each test gets a new form and grid, so columns and rows do not carry over. G is created with
// Form as its owner and is not deleted here; it must not be used once Form is reset.
struct BillGridTest : UiTest {
    std::unique_ptr<TForm> Form;
    TVibGridsM* G = nullptr;
    int Beeps = 0;
    std::function<void()> SavedBeep;

    void SetUp() override
    {
        UiTest::SetUp();
        SetNumberDigits(2, 2, 2, 2, 2);
        // Saved before it is replaced, so that TearDown can put the same hook back.
        SavedBeep = karst::components::Internal::Beep;
        // The hook holds a pointer to this fixture and has to be taken out again before the
        // fixture is destroyed.
        karst::components::Internal::Beep = [this] { ++Beeps; };
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 1200, 500);
        G = new TVibGridsM(Form.get());
        G->SetBounds(0, 0, 1180, 400);
    }
    void TearDown() override
    {
        // The form and its grid go first, while the counting hook and the base fixture they may
        // still use are in place.
        Form.reset();
        karst::components::Internal::Beep = SavedBeep;
        UiTest::TearDown();
    }

    // The columns of a sales bill's lines.
    void DeclareLines()
    {
        // The order fixes the column indexes: FIX is 0, GID 1, NUM 2, PRICE 3. Tests use some of
        // these numbers directly, so further columns belong at the end. The caller still has to
        // call ApplyColumns.
        TColumns& m = *G->Columns;
        m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
        m.AddColumn("GID", "商品", colkind::Text, -1, 60, true);
        const struct {
            const char* name;
            TColKind kind;
        } cols[] = {{"NUM", colkind::Qty},           {"PRICE", colkind::Price},
                    {"AMOUNT", colkind::Amount},     {"DISCOUNT", colkind::Discount},
                    {"DISCOUNTPRICE", colkind::Price}, {"DISCOUNTAMOUNT", colkind::Amount},
                    {"TAX", colkind::TaxRate},       {"TAXPRICE", colkind::Price},
                    {"TAXAMOUNT", colkind::Amount},  {"TAXTOTAL", colkind::Amount},
                    {"INVOCEAMOUNT", colkind::Amount}, {"UNITRATE1", colkind::Qty},
                    {"FZNUM", colkind::Qty},         {"BILLDATE", colkind::Date}};
        for (const auto& c : cols) {
            m.AddColumn(c.name, c.name, c.kind, -1, 60, true);
            // Columns are read-only until this is called; GID is left that way, and
            // ApplyColumnsNumbersRowsAndLabelsTheTotalsRow checks that it cannot be edited.
            m.SetReadOnly(c.name, false);
        }
    }

    // An unknown column name gives an empty text as well, so a misspelt name in a check for ""
    // would pass unnoticed.
    std::string Cell(const char* name, int row) const { return G->GetCellByName(name, row); }
};

TEST_F(BillGridTest, ApplyColumnsNumbersRowsAndLabelsTheTotalsRow)
{
    DeclareLines();
    G->Columns->AddColumn("COST", "成本", colkind::Price, -1, 60, true);
    G->Columns->AddColumn("HIDDEN", "", colkind::Text, -1, 60, false);
    // Cost columns are listed by name, while MaskedCols holds the resulting column indexes as
    // text. It is filled by ApplyColumns, so the name has to be added before that call.
    G->CostColumns.Add("COST");
    G->DispTotal = true;
    G->RowCount = 6;
    G->ApplyColumns();
    EXPECT_EQ(Cell("FIX", 1), "1");
    EXPECT_EQ(Cell("FIX", 4), "4");
    EXPECT_EQ(Cell("FIX", 5), "合计");
    EXPECT_TRUE(G->GetEditCol(2));     // NUM is editable
    EXPECT_FALSE(G->GetEditCol(1));    // GID keeps ReadOnly
    EXPECT_EQ(G->GetColWidths(0), 30);
    // A hidden column stays in the grid with the width -1, so the indexes of the model and of the
    // grid remain the same.
    EXPECT_EQ(G->GetColWidths(G->Columns->ColumnIndex("HIDDEN")), -1);
    ASSERT_EQ(G->MaskedCols.Count(), 1);
    EXPECT_EQ(G->MaskedCols[0], std::to_string(G->Columns->ColumnIndex("COST")));
    EXPECT_EQ(G->GetCells(2, 0), "NUM");

    // Name access upper-cases the name and normalises the text by kind.
    G->SetCellByName("num", 1, "12.345");
    // With two quantity places 12.345 is stored as 12.35. The text column below keeps its blanks,
    // and a write to an unknown name is dropped.
    EXPECT_EQ(Cell("Num", 1), "12.35");
    G->SetCellByName("GID", 1, " 00001 ");
    EXPECT_EQ(Cell("GID", 1), " 00001 ");
    G->SetCellByName("NOPE", 1, "1");
    EXPECT_EQ(Cell("NOPE", 1), "");
}

TEST_F(BillGridTest, TotalsCountEveryLineWithAndWithoutATotalsRow)
{
    DeclareLines();
    G->ApplyColumns();
    TClientDataSet ds;
    ds.FieldDefs().Add("GID", TFieldType::ftString, 10);
    ds.FieldDefs().Add("NUM", TFieldType::ftFloat);
    ds.FieldDefs().Add("AMOUNT", TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.AppendRecord({Variant("g1"), Variant(1.0), Variant(10.0)});
    ds.AppendRecord({Variant("g2"), Variant(2.0), Variant(20.0)});
    ds.AppendRecord({Variant("g3"), Variant(3.5), Variant(30.25)});

    // With a totals row: lines 1 to 3, totals in row 4.
    G->DispTotal = true;
    // Loading begins at the data set's current record, so each load needs First before it; without
    // it the lines before the cursor would be left out.
    ds.First();
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RowCount, 5);
    G->CalcTotals();
    EXPECT_DOUBLE_EQ(G->Amount, 60.25);
    EXPECT_DOUBLE_EQ(G->Num, 6.5);
    EXPECT_EQ(Cell("FIX", 4), "合计");
    EXPECT_EQ(Cell("AMOUNT", 4), "60.25");
    EXPECT_EQ(Cell("NUM", 4), "6.5");
    // The data set has no TAXAMOUNT field, so the column is empty in every line and its total is
    // written as 0.
    EXPECT_EQ(Cell("TAXAMOUNT", 4), "0");

    // Without one: the last line is a line like the others.
    G->DispTotal = false;
    ds.First();
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RowCount, 4);
    G->CalcTotals();
    // If the last row were still left out as a totals row, the sums would be 30 and 3 instead of
    // 60.25 and 6.5.
    EXPECT_DOUBLE_EQ(G->Amount, 60.25);
    EXPECT_DOUBLE_EQ(G->Num, 6.5);
    EXPECT_EQ(Cell("NUM", 3), "3.5");

    // Spare empty rows below the lines add nothing, nor does a figure typed
    // into a row that holds no goods (it is no line of the bill).
    G->RowCount = 30;
    G->SetCellByName("AMOUNT", 10, "99");
    G->SetCellByName("NUM", 10, "7");
    G->CalcTotals();
    EXPECT_DOUBLE_EQ(G->Amount, 60.25);
    EXPECT_DOUBLE_EQ(G->Num, 6.5);
}

TEST_F(BillGridTest, LoadTranslatesCodedColumnsAndSkipsAbsentOnes)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("GID", "", colkind::Text, -1, 60, true);
    m.AddColumn("ISGIFT", "", colkind::Text, -1, 60, true);
    m.AddColumn("FZNUM", "", colkind::Qty, -1, 60, true);
    m.AddColumn("RETAILAMOUNT", "", colkind::Amount, -1, 60, true);
    m.AddColumn("ABSENT", "", colkind::Text, -1, 60, true);
    // -1 marks the column as coded. Loading then looks the field's value up in DisplayList, whose
    // items are given as shown text first and stored value second.
    m.ByName("ISGIFT")->LookupState = -1;
    G->DisplayList.AddItem("否", "False");
    G->DisplayList.AddItem("是", "True");
    G->ApplyColumns();

    TClientDataSet ds;
    ds.FieldDefs().Add("GID", TFieldType::ftString, 10);
    ds.FieldDefs().Add("ISGIFT", TFieldType::ftString, 10);
    ds.FieldDefs().Add("FZNUM", TFieldType::ftFloat);
    ds.FieldDefs().Add("RETAILAMOUNT", TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.AppendRecord({Variant("g0"), Variant("False"), Variant(0.0), Variant(1.0)});
    ds.AppendRecord({Variant("g1"), Variant("True"), Variant(2.456), Variant(9.0)});
    ds.AppendRecord({Variant("g2"), Variant("Maybe"), Variant(1.0), Variant(9.0)});
    ds.First();
    ds.Next();   // the lines start at the data set's current record
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RowCount, 4);
    EXPECT_EQ(Cell("GID", 1), "g1");
    EXPECT_EQ(Cell("ISGIFT", 1), "是");
    EXPECT_EQ(Cell("ISGIFT", 2), "Maybe");   // not in the list: shown as it is
    EXPECT_EQ(Cell("FZNUM", 1), "2.46");
    // The field exists and holds 9, yet the cell stays empty: loading does not fill this column.
    EXPECT_EQ(Cell("RETAILAMOUNT", 1), "");
    EXPECT_EQ(Cell("FIX", 2), "2");
    EXPECT_EQ(Cell("GID", 3), "");
    // After a load LookupState tells the three cases apart: -2 for a column the data set has no
    // field for, -1 for a coded one, 0 for one taken over directly.
    EXPECT_EQ(m.ByName("ABSENT")->LookupState, -2);
    EXPECT_EQ(m.ByName("ISGIFT")->LookupState, -1);
    EXPECT_EQ(m.ByName("GID")->LookupState, 0);
    EXPECT_EQ(G->FieldNames().Count(), 4);
}

TEST_F(BillGridTest, RowOperations)
{
    DeclareLines();
    G->RowCount = 5;
    G->ApplyColumns();
    for (int r = 1; r <= 4; ++r) G->SetCellByName("GID", r, "g" + std::to_string(r));
    // All four lines are filled, so the grid grows by one row and returns it. The second call
    // finds that row still empty and adds no other.
    EXPECT_EQ(G->FirstEmptyRow("GID"), 5);
    EXPECT_EQ(G->RowCount, 6);
    EXPECT_EQ(G->FirstEmptyRow("GID"), 5);
    EXPECT_EQ(G->FirstEmptyRow("FIX"), -1);   // column 0
    EXPECT_EQ(G->FirstEmptyRow("NOPE"), -1);
    EXPECT_EQ(G->FindRow("GID", "g3"), 3);
    EXPECT_EQ(G->FindRow("GID", " g3"), -1);   // exact

    G->InsertRow(2);
    EXPECT_EQ(G->RowCount, 7);
    EXPECT_EQ(Cell("GID", 1), "g1");
    EXPECT_EQ(Cell("GID", 2), "");
    EXPECT_EQ(Cell("GID", 3), "g2");
    G->DeleteRow(2);
    EXPECT_EQ(G->RowCount, 6);
    EXPECT_EQ(Cell("GID", 2), "g2");
    EXPECT_EQ(Cell("GID", 4), "g4");
    // Growing again brings row 6 back into view. Text left there by the shift of the rows would
    // show up as a line nobody entered.
    G->RowCount = 7;   // the removed row left nothing behind
    EXPECT_EQ(Cell("GID", 6), "");

    G->ResetRow(3);
    EXPECT_EQ(Cell("GID", 3), "");
    // Resetting empties the line but keeps its number, as FIX belongs to the row and not to the
    // goods.
    EXPECT_EQ(Cell("FIX", 3), "3");
    G->ClearRows();
    EXPECT_EQ(Cell("GID", 1), "");

    G->DefaultRowCount = 9;
    EXPECT_EQ(G->RowCount, 9);
    // Values above 100 are cut to 100.
    G->Steps = 500;
    EXPECT_EQ(G->Steps, 100);
}

TEST_F(BillGridTest, InputRuleFollowsTheColumnKindAndTheAccountSetDigits)
{
    SetNumberDigits(3, 4, 2, 1, 0);
    TColumns& m = *G->Columns;
    const TColKind kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    // All twelve columns get the same fourth argument 3, yet the expected decimals run from 0 to
    // 8: the kind and the digits set above decide, not this argument.
    for (TColKind k : kinds) m.AddColumn("K" + std::to_string(int(k)), "", k, 3, 30, true);
    G->ApplyColumns();
    struct Want {
        const char* chars;
        bool number;
        int decimals;
    } want[] = {
        {"", false, -1},           {"01234567890.", true, 3}, {"01234567890.", true, 2}, {"01234567890.", true, 4},
        {"01234567890.", true, 4}, {"01234567890", true, 0},  {"01234567890-", false, -1}, {"01234567890.", true, 8},
        {"", false, -1},           {"01234567890.", true, 4}, {"01234567890", true, 0},  {"01234567890.", true, 1},
    };
    for (int k = 0; k < 12; ++k) {
        // The rule is asked for the current column; FIX takes column 0, so kind k sits in column k
        // + 1.
        G->Col = k + 1;
        // Preset to a text no rule gives, so that a call which leaves chars untouched fails even
        // where "" is expected.
        std::string chars = "unset";
        bool number = false;
        int decimals = -1;
        G->GetInputRule(chars, number, decimals);
        EXPECT_EQ(chars, want[k].chars) << "kind " << k;
        EXPECT_EQ(number, want[k].number) << "kind " << k;
        if (want[k].number) {
            EXPECT_EQ(decimals, want[k].decimals) << "kind " << k;
        }
    }
}

TEST_F(BillGridTest, EnterChecksDatesAndWalksOn)
{
    DeclareLines();
    G->RowCount = 4;
    G->DispTotal = true;
    G->ApplyColumns();
    const int date = G->Columns->ColumnIndex("BILLDATE"), num = G->Columns->ColumnIndex("NUM");
    G->Row = 1;
    G->Col = date;
    G->SetCells(date, 1, "2004-13-01");
    // Has to be announced before the key is sent, because the message comes up inside KeyPress.
    Modal.ExpectMessage("日期输入错误，正确格式应该是：2004-01-01");
    char32_t key = 13;
    G->KeyPress(key);
    // A key set to 0 counts as used up. The month 13 is refused: the cell is emptied, the cursor
    // stays on it, one beep sounds and EnterPressed remains false, so that the date can be typed
    // again.
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(G->GetCells(date, 1), "");
    EXPECT_EQ(G->Col, date);
    EXPECT_EQ(Beeps, 1);
    EXPECT_FALSE(G->EnterPressed);

    G->Col = num;
    key = 13;
    G->KeyPress(key);
    EXPECT_EQ(G->Col, num + 1);
    // EnterPressed tells that the last key was an Enter that moved on; the next ordinary key takes
    // it back.
    EXPECT_TRUE(G->EnterPressed);
    key = '5';
    G->KeyPress(key);
    EXPECT_FALSE(G->EnterPressed);

    // The totals row takes no key.
    G->Row = 3;
    key = '7';
    G->KeyPress(key);
    EXPECT_EQ(key, 0u);
}

TEST_F(BillGridTest, LeftAndRightWalkAcrossTheLines)
{
    DeclareLines();
    G->RowCount = 4;
    G->ApplyColumns();
    const int last = G->Columns->LastVisibleIndex();
    G->Row = 2;
    G->Col = 1;
    WORD key = VK_LEFT;
    G->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(G->Row, 1);
    // Left from column 1 passes over the number column and ends in the last column of the line
    // above.
    EXPECT_EQ(G->Col, G->ColCount - 1);

    G->Row = 1;
    G->Col = 2;
    key = VK_RIGHT;
    G->KeyDown(key, {});
    EXPECT_EQ(G->Col, 3);
    key = VK_LEFT;
    G->KeyDown(key, {});
    EXPECT_EQ(G->Col, 2);

    // Past the last visible column the cursor goes to the next line.
    G->Col = last;
    key = VK_RIGHT;
    G->KeyDown(key, {});
    EXPECT_EQ(G->Row, 2);
    // The next line is entered at column 1, since column 0 holds the row numbers.
    EXPECT_EQ(G->Col, 1);
}

TEST_F(BillGridTest, HeaderDoubleClickSortsAndRenewsTheTotals)
{
    DeclareLines();
    G->DispTotal = true;
    G->RowCount = 5;
    G->ApplyColumns();
    // The first entry only fills index 0, so that the index equals the row. The figures tell the
    // two ways of sorting apart: by value 9.5 comes before 10 and 100, as text it would come last.
    const char* nums[] = {"", "10", "9.5", "100"};
    for (int r = 1; r <= 3; ++r) {
        G->SetCellByName("GID", r, "g" + std::to_string(r));
        G->SetCellByName("NUM", r, nums[r]);
    }
    const int num = G->Columns->ColumnIndex("NUM");
    G->DblClickAt(num, 0);
    EXPECT_EQ(Cell("NUM", 1), "9.5");
    EXPECT_EQ(Cell("NUM", 3), "100");
    EXPECT_EQ(Cell("GID", 1), "g2");
    EXPECT_EQ(Cell("FIX", 1), "1");
    EXPECT_EQ(Cell("NUM", 4), "119.5");
    EXPECT_EQ(Cell("FIX", 4), "合计");
    EXPECT_TRUE(G->MarkShown(false));   // ascending shows the down mark
    EXPECT_FALSE(G->MarkShown(true));
    G->DblClickAt(num, 0);
    EXPECT_EQ(Cell("NUM", 1), "100");
    // The totals row takes no part in the sort. Its 119.5 is the largest figure and would
    // otherwise move to row 1 in this descending order.
    EXPECT_EQ(Cell("NUM", 4), "119.5");
    EXPECT_TRUE(G->MarkShown(true));
    // Hides the mark only; the lines stay in the order they were sorted into.
    G->HideImage = true;
    EXPECT_FALSE(G->MarkShown(true));
    G->DblClickAt(num, 1);   // a data cell does not sort
    EXPECT_EQ(Cell("NUM", 1), "100");
}

// The line arithmetic through the grid: the changed cell, the handshake
// with the bill form and the totals.
TEST_F(BillGridTest, CalcRowRecomputesTheLineAndTheTotals)
{
    DeclareLines();
    G->RowCount = 4;
    G->ApplyColumns();
    G->Row = 1;
    G->SetCellByName("GID", 1, "00001");
    G->SetCellByName("NUM", 1, "10");
    G->SetCellByName("PRICE", 1, "5");
    G->SetCellByName("TAX", 1, "17");
    const int num = G->Columns->ColumnIndex("NUM"), price = G->Columns->ColumnIndex("PRICE");

    // An empty discount gets AdDisCount first.
    G->CalcRow(num, 1);
    EXPECT_EQ(Cell("DISCOUNT", 1), "1");
    EXPECT_EQ(Cell("AMOUNT", 1), "50");
    EXPECT_EQ(Cell("TAXAMOUNT", 1), "58.5");
    EXPECT_EQ(Cell("TAXTOTAL", 1), "8.5");
    EXPECT_DOUBLE_EQ(G->Amount, 50);
    EXPECT_DOUBLE_EQ(G->TaxAmount, 58.5);

    G->SetCellByName("DISCOUNT", 1, "0.9");
    G->SetCellByName("PRICE", 1, "6");
    G->Col = price;
    // With 0, 0 the grid's own Col and Row are used, hence the price column set just above. 5.4 x
    // 1.17 = 6.318 shows as 6.32, while the tax amount is 10 x 6.318 = 63.18 and the tax 63.18 -
    // 54 = 9.18.
    G->CalcRow(0, 0);   // the current cell
    EXPECT_EQ(Cell("DISCOUNTPRICE", 1), "5.4");
    EXPECT_EQ(Cell("AMOUNT", 1), "60");
    EXPECT_EQ(Cell("TAXPRICE", 1), "6.32");
    EXPECT_EQ(Cell("TAXAMOUNT", 1), "63.18");
    EXPECT_EQ(Cell("TAXTOTAL", 1), "9.18");

    // Leaving a cell unchanged recomputes nothing.
    G->SetCellByName("AMOUNT", 1, "1");
    G->EditStartText = "6";
    G->CalcRow(price, 1);
    EXPECT_EQ(Cell("AMOUNT", 1), "1");
    // Cleared so that the calls below are not stopped by the unchanged-cell rule, which would hide
    // what they check.
    G->EditStartText.clear();

    // Neither a line without goods nor a grid with the arithmetic off.
    G->SetCellByName("NUM", 2, "3");
    G->SetCellByName("PRICE", 2, "2");
    // 3 x 2 would give 6, but row 2 has no GID yet, so its AMOUNT stays empty. The same call gives
    // 6 further down, once the goods are set.
    G->CalcRow(num, 2);
    EXPECT_EQ(Cell("AMOUNT", 2), "");
    G->isSum = false;
    G->CalcRow(price, 1);
    EXPECT_EQ(Cell("AMOUNT", 1), "1");
    G->isSum = true;

    // A second line: the totals follow both.
    G->SetCellByName("GID", 2, "00002");
    G->CalcRow(num, 2);
    EXPECT_EQ(Cell("AMOUNT", 2), "6");
    EXPECT_DOUBLE_EQ(G->Amount, 7);

    // Zero quantity clears the amounts.
    G->SetCellByName("NUM", 2, "0");
    G->CalcRow(num, 2);
    EXPECT_EQ(Cell("AMOUNT", 2), "0");
    EXPECT_EQ(Cell("PRICE", 2), "2");
}

}  // namespace
