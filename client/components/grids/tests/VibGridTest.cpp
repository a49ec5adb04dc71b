#include "KarstVibGrid.h"
#include "colDo.h"

#include "ClientDataSet.h"
#include "Forms.h"
#include "KarstOther.h"
#include "UiTesting.h"
#include "testing/GridTyping.h"
#include "uGridNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include <QImage>

namespace fs = std::filesystem;
using karst::uitest::UiTest;

namespace {

// A form with a list grid, and a private program home so that layouts are
// read from and written to a file of this test only.
struct VibGridTest : UiTest {
    std::unique_ptr<TForm> Form;
    TVibGrid* G = nullptr;
    fs::path Home;

    void SetUp() override
    {
        UiTest::SetUp();
        Home = fs::temp_directory_path() /
               ("vibgrid_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Home);
        fs::create_directories(Home / "data");
        setenv("TILLANE_HOME", Home.c_str(), 1);
        SetNumberDigits(2, 2, 2, 2, 2);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 800, 600);
        G = new TVibGrid(Form.get());
        G->SetBounds(0, 0, 780, 560);
    }
    void TearDown() override
    {
        Form.reset();
        fs::remove_all(Home);
        UiTest::TearDown();
    }

    std::string Cell(const char* name, int row) const { return G->GetCellByName(name, row); }
    std::string At(int c, int r) const { return G->GetCellAt(c, r); }
};

// Rows of (name, qty, amount, date) with a FIX column in front.
void DeclareBook(TVibGrid* g)
{
    TColumns& m = *g->Columns;
    m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
    m.AddColumn("Qty", "数量", colkind::Qty, 2, 60, true);
    m.AddColumn("Amount", "金额", colkind::Amount, 2, 80, true);
    m.AddColumn("BillDate", "日期", colkind::Date, -1, 80, true);
}

struct BookRow {
    const char* name;
    double qty;
    double amount;
    const char* date;
};

void FillBook(TClientDataSet& ds, std::initializer_list<BookRow> rows)
{
    ds.FieldDefs().Add("Name", TFieldType::ftString, 40);
    ds.FieldDefs().Add("Qty", TFieldType::ftFloat);
    ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds.FieldDefs().Add("BillDate", TFieldType::ftString, 10);
    ds.CreateDataSet();
    for (const auto& r : rows) ds.AppendRecord({Variant(r.name), Variant(r.qty), Variant(r.amount), Variant(r.date)});
}

TEST_F(VibGridTest, CreationDefaultsAndPropertyRules)
{
    EXPECT_EQ(G->RowCount, 2);
    EXPECT_TRUE(G->DispTotal);
    EXPECT_TRUE(G->GetSort());
    EXPECT_FALSE(G->RedDisplay);
    EXPECT_EQ(G->Columns->DefaultWidth, 70);
    EXPECT_EQ(G->Columns->Grid, G->Grid());
    EXPECT_EQ(G->HeadHeight, 18);
    EXPECT_TRUE(G->Options().Contains(goRowSelect));
    EXPECT_TRUE(G->Options().Contains(goColSizing));
    EXPECT_TRUE(G->Loading());
    EXPECT_EQ(std::string(G->ClassName()), "TVibGrid");

    G->RowCount = 1;   // refused: at least a header and one row
    EXPECT_EQ(G->RowCount, 2);
    G->RowCount = 5;
    G->Row = 3;
    EXPECT_EQ(G->Row, 3);
    G->Row = 0;
    EXPECT_EQ(G->Row, 3);
    G->Row = 5;   // = RowCount
    EXPECT_EQ(G->Row, 3);
    G->DefaultRowHeight = 0;
    EXPECT_EQ(G->DefaultRowHeight, 18);

    G->ShowTwoHead = true;
    EXPECT_EQ(G->Grid()->GetRowHeights(0), 36);
    G->ShowTwoHead = false;
    EXPECT_EQ(G->Grid()->GetRowHeights(0), 18);
}

TEST_F(VibGridTest, CellsAreFormattedByKindAndDecimals)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("P2", "", colkind::Price, 2, 60, true);
    m.AddColumn("Q1", "", colkind::Qty, 1, 60, true);
    m.AddColumn("I", "", colkind::Integer, -1, 60, true);
    m.AddColumn("B", "", colkind::YesNo, -1, 60, true);
    m.AddColumn("R", "", colkind::Rate, -1, 60, true);
    m.AddColumn("D", "", colkind::Date, -1, 60, true);
    m.AddColumn("A0", "", colkind::Float8, 0, 60, true);
    m.AddColumn("DIS", "", colkind::Discount, 0, 60, true);
    m.SetBoolText("B", "  ,√");
    G->ApplyColumns();
    G->RowCount = 3;

    struct Case {
        const char* field;
        const char* value;
        const char* shown;
    } cases[] = {
        {"P2", "12.5", "12.50"}, {"P2", "0", ""},        {"P2", "0.004", ""},      {"P2", "-0.01", "-0.01"},
        {"Q1", "0", "0.0"},      {"Q1", "2.25", "2.3"},  {"I", "12.5", "12.5"},    {"B", "True", "√"},
        {"B", "true", "√"},      {"B", "1", "√"},        {"B", "False", "  "},     {"B", "0", "  "},
        {"R", "5", "5.00%"},     {"R", "12.3", "12.30%"}, {"D", "2004-2-1", "2004-02-01"}, {"D", "", ""},
        {"A0", "1.5", "1.5"},    {"DIS", "0.9", "1"},    {"DIS", "0.000000001", ""},
    };
    for (const auto& c : cases) {
        G->SetCellByName(c.field, 1, c.value);
        EXPECT_EQ(Cell(c.field, 1), c.shown) << c.field << " " << c.value;
    }
    // An unknown name reads empty and writes nothing.
    EXPECT_EQ(Cell("Nope", 1), "");
    G->SetCellByName("Nope", 1, "x");
    EXPECT_EQ(G->FindRow("Nope", "x"), -1);
}

TEST_F(VibGridTest, ApplyColumnsTakesAccountSetDigitsAndMasksCostColumns)
{
    SetNumberDigits(3, 4, 2, 1, 2);
    DeclareBook(G);
    G->Columns->AddColumn("Cost", "成本", colkind::Price, -1, 60, true);
    G->Columns->AddColumn("Hidden", "隐藏", colkind::Text, -1, 60, false);
    G->CostColumns.Add("Cost");
    G->ApplyColumns();
    EXPECT_FALSE(G->Loading());
    EXPECT_TRUE(G->ColumnsApplied());
    EXPECT_EQ(G->Columns->GetDecimals("Qty"), 2);   // declared
    EXPECT_EQ(G->Columns->GetDecimals("Cost"), 4);  // "PriceDigit"
    EXPECT_EQ(G->Grid()->ColCount, 7);
    EXPECT_EQ(G->Grid()->GetColWidths(6), -1);
    EXPECT_EQ(G->Grid()->GetColWidths(0), 30);
    EXPECT_EQ(At(2, 0), "数量");
    ASSERT_EQ(G->Grid()->MaskedCols.Count(), 1);
    EXPECT_EQ(G->Grid()->MaskedCols[0], "5");

    G->RowCount = 3;
    G->SetCellByName("Cost", 1, "3.5");
    EXPECT_EQ(G->GetShownCell(5, 1), "***");
    EXPECT_EQ(Cell("Cost", 1), "3.5000");
    EXPECT_EQ(G->GetShownCell(5, 0), "成本");

    // The operator's right arrives once the window is shown, after the
    // columns were laid out: the painted mask follows it both ways.
    G->SetShowCost(true);
    EXPECT_EQ(G->Grid()->MaskedCols.Count(), 0);
    EXPECT_EQ(G->GetShownCell(5, 1), "3.5000");
    G->SetShowCost(false);
    ASSERT_EQ(G->Grid()->MaskedCols.Count(), 1);
    EXPECT_EQ(G->Grid()->MaskedCols[0], "5");
}

TEST_F(VibGridTest, LoadNumbersRowsKeepsBlankRowsAndMarksClassRows)
{
    TColumns& m = *G->Columns;
    m.AddColumn("Fix", "", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "", colkind::Text, -1, 60, true);
    m.AddColumn("SONNUM", "", colkind::Integer, -1, 60, true);
    m.AddColumn("NotInData", "", colkind::Text, -1, 60, true);
    G->DispTotal = false;
    G->BlankRowCount = 2;
    G->GridRowColor1 = TColor(0xEEEEEE);
    G->GridRowColor2 = TColor(0xDDFFDD);
    G->ApplyColumns();

    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
    ds.FieldDefs().Add("SONNUM", TFieldType::ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({Variant("甲"), Variant(0)});
    ds.AppendRecord({Variant("乙"), Variant(2)});
    ds.AppendRecord({Variant("丙"), Variant(0)});
    ds.Last();   // the load starts from the first record whatever the cursor
    G->LoadFromDataSet(&ds);

    EXPECT_EQ(G->RowCount, 6);
    EXPECT_EQ(At(0, 1), "1");
    EXPECT_EQ(At(0, 2), "2..");
    EXPECT_EQ(At(1, 3), "丙");
    EXPECT_EQ(At(0, 4), "");
    EXPECT_EQ(At(0, 5), "5");
    EXPECT_EQ(G->Grid()->GetColorRow(1), TColor(0xEEEEEE));
    EXPECT_EQ(G->Grid()->GetColorRow(2), TColor(0xDDFFDD));
    EXPECT_EQ(G->Grid()->GetColorRow(3), TColor(0xEEEEEE));
    EXPECT_TRUE(m.GetInDataSet(1));
    EXPECT_FALSE(m.GetInDataSet(3));
    EXPECT_EQ(G->FieldNames.Count(), 2);
    G->Row = 2;
    EXPECT_EQ(G->SonNum(), 2);
    EXPECT_EQ(G->szId(), "");
    EXPECT_EQ(G->FindRow("Name", " 乙 "), 2);
    G->LocateRow("Name", "丙");
    EXPECT_EQ(G->Row, 3);

    // Sorting by name descending keeps the class mark with its row.
    G->Sort(1, 1, 1);
    EXPECT_EQ(At(1, 1), "乙");   // GBK order: 丙 < 甲 < 乙
    EXPECT_EQ(At(0, 1), "1..");

    TClientDataSet empty;
    empty.FieldDefs().Add("Name", TFieldType::ftString, 20);
    empty.CreateDataSet();
    G->LoadFromDataSet(&empty);
    EXPECT_EQ(G->RowCount, 2);
    EXPECT_EQ(At(1, 1), "");
}

TEST_F(VibGridTest, TotalsRowWithAndWithoutDispTotal)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"a", 1, 10, ""}, {"b", 2, 20.5, ""}, {"c", 3, -5, ""}, {"d", 4, 0, ""}, {"e", 5, 100, ""}});
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RowCount, 7);
    EXPECT_EQ(At(0, 6), "6");
    EXPECT_EQ(At(1, 6), "合计");
    EXPECT_EQ(Cell("Qty", 6), "15.00");
    EXPECT_EQ(Cell("Amount", 6), "125.50");   // the last data row is counted
    EXPECT_EQ(Cell("Amount", 4), "");          // zero shows empty
    EXPECT_DOUBLE_EQ(G->Columns->ByName("Amount")->Total, 125.5);

    // Running the totals again neither sums the totals row nor appends one.
    G->CalcTotals();
    G->CalcTotals();
    EXPECT_EQ(G->RowCount, 7);
    EXPECT_EQ(Cell("Amount", 6), "125.50");

    // Rows filled by the form itself, last row left empty for the totals.
    G->RowCount = 4;
    G->ClearRows();
    G->SetCellByName("Amount", 1, "1.25");
    G->SetCellByName("Amount", 2, "2");
    G->SetCellAt(0, 1, "1");
    G->SetCellAt(0, 2, "2");
    G->CalcTotals();
    EXPECT_EQ(G->RowCount, 4);
    EXPECT_EQ(At(1, 3), "合计");
    EXPECT_EQ(Cell("Amount", 3), "3.25");

    // Without a totals row: every row is a data row and nothing is appended.
    G->DispTotal = false;
    G->LoadFromDataSet(&ds);
    EXPECT_EQ(G->RowCount, 6);
    EXPECT_EQ(At(1, 5), "e");
    G->CalcTotals();
    EXPECT_EQ(G->RowCount, 6);
}

TEST_F(VibGridTest, FormulaAndBalanceColumns)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("Num", "", colkind::Qty, 2, 60, true);
    m.AddColumn("Price", "", colkind::Price, 2, 60, true);
    m.AddColumn("Amount", "", colkind::Amount, 2, 60, true);
    m.AddColumn("Num#*Price", "", colkind::Amount, 2, 60, true);
    m.AddColumn("Amount#/Num", "", colkind::Price, 2, 60, true);
    m.AddColumn("Num#*Price#+Amount", "", colkind::Amount, 2, 60, true);
    m.AddColumn("Num#%Price#-Nope", "", colkind::Amount, 2, 60, true);
    m.AddColumn("Amount@100", "", colkind::Amount, 2, 60, true);
    G->ReverseType = dDown;
    G->ApplyColumns();

    TClientDataSet ds;
    ds.FieldDefs().Add("Num", TFieldType::ftFloat);
    ds.FieldDefs().Add("Price", TFieldType::ftFloat);
    ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(2.0), Variant(3.5), Variant(10.0)});
    ds.AppendRecord({Variant(0.0), Variant(4.0), Variant(0.0)});
    ds.AppendRecord({Variant(4.0), Variant(1.0), Variant(-30.0)});
    G->LoadFromDataSet(&ds);

    EXPECT_EQ(Cell("Num#*Price", 1), "7.00");
    EXPECT_EQ(Cell("Amount#/Num", 1), "5.00");
    EXPECT_EQ(Cell("Amount#/Num", 2), "");   // division by 0 gives 0
    EXPECT_EQ(Cell("Num#*Price#+Amount", 1), "17.00");
    EXPECT_EQ(Cell("Num#%Price#-Nope", 1), "2.00");   // bad operator, unknown operand: no change
    // The balance runs down from 100; a row without movement keeps its cell.
    EXPECT_EQ(Cell("Amount@100", 1), "110.00");
    EXPECT_EQ(Cell("Amount@100", 2), "");
    EXPECT_EQ(Cell("Amount@100", 3), "80.00");
    EXPECT_EQ(Cell("Num#*Price", 4), "11.00");   // formula columns of kind 2 are summed
    EXPECT_EQ(Cell("Amount@100", 4), "");         // the totals row is no movement

    // Upwards the opening value is the closing balance of the last row.
    G->ReverseType = dUp;
    G->LoadFromDataSet(&ds);
    EXPECT_EQ(Cell("Amount@100", 3), "100.00");
    EXPECT_EQ(Cell("Amount@100", 1), "130.00");
}

TEST_F(VibGridTest, SortIsStableNumericOrTextAndKeepsTheTotalsRowLast)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"b", 10, 1, "2004-02-01"}, {"a", 9.5, 2, "2004-01-15"}, {"b", 100, 3, "2004-03-01"},
                  {"a", 10, 4, "2004-01-01"}});
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RowCount, 6);

    auto column = [&](int c) {
        std::vector<std::string> v;
        for (int r = 1; r < G->RowCount; ++r) v.push_back(At(c, r));
        return v;
    };
    G->GridDblClick(2, 0);   // header of Qty: ascending, by number
    EXPECT_EQ(column(2), (std::vector<std::string>{"9.50", "10.00", "10.00", "100.00", "129.50"}));
    EXPECT_EQ(column(3), (std::vector<std::string>{"2.00", "1.00", "4.00", "3.00", "10.00"}));   // stable
    EXPECT_EQ(G->SortDirection(), 0);
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

    G->GridDblClick(2, 0);   // again: the exact reverse
    EXPECT_EQ(column(3), (std::vector<std::string>{"3.00", "4.00", "1.00", "2.00", "10.00"}));
    EXPECT_EQ(At(1, 5), "合计");

    G->Sort(4, 1, 0);   // dates
    EXPECT_EQ(column(4)[0], "2004-01-01");
    EXPECT_EQ(column(4)[3], "2004-03-01");
    G->Sort(1, 1, 0);   // text, stable on equal names
    EXPECT_EQ(column(1), (std::vector<std::string>{"a", "a", "b", "b", "合计"}));
    EXPECT_EQ(column(4)[0], "2004-01-01");
}

TEST_F(VibGridTest, MouseDoubleClickOnAHeaderSortsAndShowsTheMark)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"b", 2, 1, ""}, {"a", 1, 2, ""}, {"c", 3, 3, ""}});
    G->LoadFromDataSet(&ds);
    Form->Show();
    karst::uitest::ProcessEvents();
    const TRect r = G->Grid()->CellRect(1, 0);
    karst::uitest::DoubleClick(G->Grid(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(G->SortDirection(), 0);
    EXPECT_EQ(At(1, 1), "a");
    EXPECT_TRUE(G->MarkShown(true));
    EXPECT_FALSE(G->MarkShown(false));
    karst::uitest::DoubleClick(G->Grid(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(At(1, 1), "c");
    EXPECT_TRUE(G->MarkShown(false));
    EXPECT_FALSE(G->MarkShown(true));
    Modal.AnswerForm("TcolDoFrm", mrCancel);
    G->ShowColumnSet();   // cancelled: the rows stay, the marks go
    EXPECT_EQ(At(1, 1), "c");
    EXPECT_FALSE(G->MarkShown(false));
}

TEST_F(VibGridTest, TwoLevelHeaderSpansAGroupWithItsCaption)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "名称", colkind::Text, -1, 80, true);
    m.AddColumn("InQty", "数量", colkind::Qty, 2, 60, true);
    m.AddColumn("InAmount", "金额", colkind::Amount, 2, 60, true);
    m.SetGroup("InQty", 0);
    m.SetGroup("InAmount", 0);
    TStringList head;
    head.Add("入库");
    G->SetTopHead(head);
    G->ShowTwoHead = true;
    G->ApplyColumns();
    G->Grid()->FixedColor = clBtnFace;
    const QImage img = G->Grid()->PaintToImage();
    const TRect a = G->Grid()->CellRect(2, 0), b = G->Grid()->CellRect(3, 0);
    const int lineY = a.Top + a.Height() / 2 - 1;
    // The line under the group caption runs across both columns of the group.
    for (int x : {a.Left + 5, b.Right - 5}) EXPECT_EQ(img.pixel(x, lineY) & 0xFFFFFF, 0x000000u) << x;
    // A column without group has no such line.
    const TRect n = G->Grid()->CellRect(1, 0);
    EXPECT_NE(img.pixel(n.Left + 5, n.Top + n.Height() / 2 - 1) & 0xFFFFFF, 0x000000u);
}

TEST_F(VibGridTest, DoubleClickTogglesSelectAndRaisesTheEvent)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "", colkind::Text, -1, 60, true);
    m.AddColumn("SELECT", "", colkind::Text, -1, 60, true);
    G->DispTotal = false;
    G->ApplyColumns();
    G->RowCount = 4;
    G->Row = 2;
    int events = 0;
    G->OnDblClick = [&](TObject* s) {
        EXPECT_EQ(s, G);
        ++events;
    };
    G->GridDblClick(2, 2);
    EXPECT_EQ(Cell("SELECT", 2), "√");
    G->GridDblClick(2, 2);
    EXPECT_EQ(Cell("SELECT", 2), "");
    G->GridDblClick(1, 2);   // another column: only the event
    EXPECT_EQ(Cell("SELECT", 2), "");
    EXPECT_EQ(events, 3);
    G->GridDblClick(1, 0);   // a header sorts without the event
    EXPECT_EQ(events, 3);
    G->SetSort(false);
    G->GridDblClick(1, 0);
    EXPECT_EQ(events, 4);
}

TEST_F(VibGridTest, NumericFiltersRespectSignAndFractions)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"a", 9.99, 1, ""}, {"b", 10, 1, ""}, {"c", 15.5, 1, ""}, {"d", 20, 1, ""},
                  {"e", 20.9, 1, ""}, {"f", 21, 1, ""}, {"g", -50, 1, ""}, {"h", -0.5, 1, ""}});
    G->LoadFromDataSet(&ds);
    auto names = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount; ++r)
            if (At(1, r) != "合计" && !At(1, r).empty()) s += At(1, r);
        return s;
    };
    struct Case {
        const char* from;
        const char* to;
        const char* kept;
    } cases[] = {
        {"10", "20", "bcd"},       // 20.9 is above 20, 9.99 below 10
        {"", "20", "abcdgh"},      // open lower bound, negatives included
        {"-60", "-1", "g"},        // -50 is not 0
        {"-1", "0", "h"},          // -0.5 is not 0 either
        {"20.5", "", "ef"},
        // As typed with groups or a Chinese input method's full-width digits.
        {"10", "2,000", "bcdef"},
        {"１０", "２０．５", "bcd"},
        {"－６０", "－１", "g"},
        {"", "1,000", "abcdefgh"},
    };
    for (const auto& c : cases) {
        G->Columns->FilterField = "Qty";
        G->Columns->FilterFrom = c.from;
        G->Columns->FilterTo = c.to;
        G->Columns->FilterScope = 0;   // from all rows
        ASSERT_TRUE(G->ApplyFilter());
        EXPECT_EQ(names(), c.kept) << c.from << ".." << c.to;
        EXPECT_TRUE(G->Columns->FilterActive);
        // Numbered rows, the totals row last.
        EXPECT_EQ(At(0, 1), "1");
        EXPECT_EQ(At(1, G->RowCount - 1), "合计");
    }
    G->Columns->FilterFrom = "20";
    G->Columns->FilterTo = "21";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(Cell("Qty", G->RowCount - 1), "61.90");

    // Restore brings back every row.
    G->Columns->FilterRestore = true;
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(names(), "abcdefgh");
    EXPECT_FALSE(G->Columns->FilterRestore);

    // Nothing to filter by: nothing happens.
    G->Columns->FilterFrom.clear();
    G->Columns->FilterTo.clear();
    EXPECT_FALSE(G->ApplyFilter());
    G->Columns->FilterField = "FIX";
    G->Columns->FilterFrom = "1";
    EXPECT_FALSE(G->ApplyFilter());
}

TEST_F(VibGridTest, TextAndDateFiltersFromAllOrCurrentRows)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"北京一", 1, 1, "2004-01-05"}, {"上海", 2, 1, "2004-01-31"}, {"北京二", 3, 1, "2004-02-01"},
                  {"天津", 4, 1, "2003-12-31"}});
    G->LoadFromDataSet(&ds);
    auto rows = [&] { return G->RowCount - 2; };   // less header and totals row

    G->Columns->FilterField = "Name";
    G->Columns->FilterFrom = "北京";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(rows(), 2);
    // Again from all rows: the full set saved by the first filter.
    G->Columns->FilterFrom = "天津";
    G->Columns->FilterScope = 0;
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(At(1, 1), "天津");

    G->Columns->FilterField = "BillDate";
    G->Columns->FilterFrom = "2004-01-01";
    G->Columns->FilterTo = "2004-01-31";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(At(1, 1), "北京一");
    EXPECT_EQ(At(1, 2), "上海");
    // From the current rows only.
    G->Columns->FilterField = "Name";
    G->Columns->FilterFrom = "北京";
    G->Columns->FilterTo.clear();
    G->Columns->FilterScope = 1;
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(rows(), 1);
    // An empty text matches nothing.
    G->Columns->FilterFrom.clear();
    G->Columns->FilterTo = "x";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(rows(), 0);
}

// 从全部筛选 and 恢复 work on every row of the load, whatever was done to
// the shown rows between two filters.
TEST_F(VibGridTest, FilteringFromAllRowsAndRestoringTakeEveryRowOfTheLoad)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet four;
    FillBook(four, {{"北京一", 1, 10, ""}, {"上海", 2, 20, ""}, {"北京二", 3, 30, ""}, {"天津", 4, 40, ""}});
    TClientDataSet two;
    FillBook(two, {{"广州", 5, 50, ""}, {"深圳", 6, 60, ""}});
    // The names of the shown rows, in order, and the figure of the totals row.
    auto shown = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount - 1; ++r) s += Cell("Name", r) + ",";
        return s + "=" + Cell("Amount", G->RowCount - 1);
    };
    auto filter = [&](const char* text, int scope) {
        G->Columns->FilterField = "Name";
        G->Columns->FilterFrom = text;
        G->Columns->FilterTo.clear();
        G->Columns->FilterScope = scope;
        ASSERT_TRUE(G->ApplyFilter());
    };
    auto restore = [&] {
        G->Columns->FilterRestore = true;
        ASSERT_TRUE(G->ApplyFilter());
    };
    struct Case {
        const char* what;
        std::function<void()> between;   // after a first filter by 北京
        std::function<void()> then;
        const char* rows;
    } cases[] = {
        {"restore after sorting the filtered rows", [&] { G->Sort(1, 1, 1); }, restore,
         "北京一,上海,北京二,天津,=100.00"},
        {"restore after a cancelled column set",
         [&] {
             Modal.AnswerForm("TcolDoFrm", mrCancel);
             G->ShowColumnSet();
         },
         restore, "北京一,上海,北京二,天津,=100.00"},
        {"from all after filtering from the current rows", [&] { filter("一", 1); }, [&] { filter("天津", 0); },
         "天津,=40.00"},
        {"from all after a reload with fewer rows", [&] { G->LoadFromDataSet(&two); }, [&] { filter("天津", 0); },
         "="},   // nothing of the earlier load
        {"restore after a reload with fewer rows", [&] { G->LoadFromDataSet(&two); }, restore, "广州,深圳,=110.00"},
        {"restore after amounts were moved before names",
         [&] {
             Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
                 auto& frm = static_cast<TcolDoFrm&>(f);
                 frm.Gridcol->Row = 4;   // 金额 above 数量, then above 名称
                 karst::uitest::Click(frm.btnup);
                 karst::uitest::Click(frm.btnup);
                 karst::uitest::Click(frm.btnChangOk);
             });
             G->ShowColumnSet();
             ASSERT_EQ(G->Columns->Strings(1), "Amount");
         },
         restore, "北京一,上海,北京二,天津,=100.00"},   // last: it keeps its layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G->LoadFromDataSet(&four);
        filter("北京", 0);
        ASSERT_EQ(shown(), "北京一,北京二,=40.00");
        c.between();
        c.then();
        EXPECT_EQ(shown(), c.rows);
        // The columns as declared again for the next case.
        G->Columns->Clear();
        DeclareBook(G);
        G->ApplyColumns();
    }
}

struct RedBook : VibGridTest {
    TClientDataSet ds;
    void SetUp() override
    {
        VibGridTest::SetUp();
        TColumns& m = *G->Columns;
        m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
        m.AddColumn("Name", "", colkind::Text, -1, 60, true);
        m.AddColumn("Amount", "", colkind::Amount, 2, 60, true);
        m.AddColumn("Red", "", colkind::Text, -1, 20, true);
        m.AddColumn("RedOld", "", colkind::Text, -1, 20, true);
        m.SetRedColumn("Amount", true);
        G->RedDisplay = true;
        G->UserRedFilter = true;
        G->UserZeroFileter = true;
        G->ZeroColumns.Add("Amount");
        G->ApplyColumns();
        ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
        ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
        ds.FieldDefs().Add("Red", TFieldType::ftString, 1);
        ds.FieldDefs().Add("RedOld", TFieldType::ftString, 1);
        ds.CreateDataSet();
        ds.AppendRecord({Variant("a"), Variant(10.0), Variant("F"), Variant("F")});
        ds.AppendRecord({Variant("b"), Variant(-10.0), Variant("T"), Variant("T")});
        ds.AppendRecord({Variant("c"), Variant(0.0), Variant("F"), Variant("F")});
        ds.AppendRecord({Variant("d"), Variant(5.0), Variant("T"), Variant("F")});
    }
};

TEST_F(RedBook, RedRowsArePaintedAndFilteredAway)
{
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(G->RedRows.Count(), 1);
    EXPECT_EQ(G->RedRows[0], "2");
    EXPECT_TRUE(G->IsRedCell(2, 2));
    EXPECT_FALSE(G->IsRedCell(1, 2));
    EXPECT_FALSE(G->IsRedCell(2, 1));
    EXPECT_EQ(G->Grid()->GetCellFont(2, 2)->Color, clRed);
    G->ClearRedDisplay();
    EXPECT_EQ(G->Grid()->GetCellFont(2, 2)->Color, clWindowText);
    EXPECT_EQ(G->RedRows.Count(), 1);

    G->RedFilter = true;
    ASSERT_EQ(G->RowCount, 5);   // a, c, d and the totals row
    EXPECT_EQ(At(1, 3), "d");
    EXPECT_EQ(At(0, 3), "3");
    EXPECT_EQ(Cell("Amount", 4), "15.00");
    EXPECT_TRUE(G->RedRows.Empty());

    G->RedFilter = false;
    ASSERT_EQ(G->RowCount, 6);
    EXPECT_EQ(At(1, 2), "b");
    EXPECT_EQ(Cell("Amount", 5), "5.00");
    ASSERT_EQ(G->RedRows.Count(), 1);
    EXPECT_EQ(G->Grid()->GetCellFont(2, 2)->Color, clRed);

    // Without the user switch the setter does nothing.
    G->UserRedFilter = false;
    G->RedFilter = true;
    EXPECT_FALSE(G->RedFilter);

    // A reload starts a new all-rows copy: no rows of the earlier load come back.
    TClientDataSet one;
    one.FieldDefs().Add("Name", TFieldType::ftString, 20);
    one.FieldDefs().Add("Amount", TFieldType::ftFloat);
    one.FieldDefs().Add("Red", TFieldType::ftString, 1);
    one.FieldDefs().Add("RedOld", TFieldType::ftString, 1);
    one.CreateDataSet();
    one.AppendRecord({Variant("z"), Variant(1.0), Variant("F"), Variant("F")});
    G->LoadFromDataSet(&one);
    G->ZeroFilter = true;
    G->ZeroFilter = false;
    EXPECT_EQ(G->RowCount, 3);
    EXPECT_EQ(At(1, 1), "z");
}

TEST_F(RedBook, ZeroFilterHidesRowsWhoseColumnsAreAllZero)
{
    G->LoadFromDataSet(&ds);
    G->ZeroFilter = true;
    ASSERT_EQ(G->RowCount, 5);   // a, b, d and the totals row
    EXPECT_EQ(At(1, 3), "d");
    EXPECT_EQ(At(0, 3), "3");
    EXPECT_EQ(Cell("Amount", 4), "5.00");
    G->ZeroFilter = false;
    ASSERT_EQ(G->RowCount, 6);
    EXPECT_EQ(At(1, 3), "c");
    EXPECT_EQ(Cell("Amount", 5), "5.00");   // the totals row is not a data row of the copy
}

// A wholesaler keeping quantities to eight places: the rows of a stock list
// whose quantities lie below a ten-thousandth.
TEST_F(VibGridTest, QuantitiesBelowATenThousandthAreNoZeroToTheFilterOrTheSort)
{
    SetNumberDigits(8, 2, 2, 2, 2);
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
    m.AddColumn("Qty", "数量", colkind::Qty, 8, 90, true);
    G->UserZeroFileter = true;
    G->ZeroColumns.Add("Qty");
    G->ApplyColumns();
    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Qty", TFieldType::ftFloat);
    ds.CreateDataSet();
    for (const auto& [name, qty] : std::vector<std::pair<const char*, double>>{
             {"粉", 0.00004}, {"沙", 0}, {"灰", 0.00000001}, {"石", -0.00003}, {"土", 0.00002}})
        ds.AppendRecord({Variant(name), Variant(qty)});
    G->LoadFromDataSet(&ds);
    auto names = [&] {
        std::vector<std::string> v;
        for (int r = 1; r < G->RowCount - 1; ++r) v.push_back(At(1, r));
        return v;
    };

    G->ZeroFilter = true;
    EXPECT_EQ(names(), (std::vector<std::string>{"粉", "灰", "石", "土"}));
    // 0.00004 + 0.00000001 - 0.00003 + 0.00002 = 0.00003001
    EXPECT_EQ(Cell("Qty", G->RowCount - 1), "0.00003001");

    G->ZeroFilter = false;
    G->Sort(2, 1, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"石", "沙", "灰", "土", "粉"}));
    G->Sort(2, 1, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"粉", "土", "灰", "沙", "石"}));
}

TEST_F(VibGridTest, ZeroFilterDoesNothingBeforeTheColumnsAreApplied)
{
    G->UserZeroFileter = true;
    G->ZeroFilter = true;
    EXPECT_FALSE(G->ZeroFilter);
}

TEST_F(VibGridTest, LocateNextSearchesDownAndUp)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("Code", "", colkind::Text, -1, 60, true);
    G->DispTotal = false;
    G->ApplyColumns();
    G->RowCount = 9;
    const char* codes[] = {"", "A1x", "B", "C", "xA1", "E", "A1", "G", "a1"};
    for (int r = 1; r < 9; ++r) G->SetCellAt(1, r, codes[r]);
    m.LocateField = "Code";
    m.LocateText = "A1";
    m.LocateScope = 1;
    G->Row = 5;
    m.LocateNext(false);
    EXPECT_EQ(G->Row, 6);
    G->Row = 5;
    m.LocateScope = 2;
    m.LocateNext(false);
    EXPECT_EQ(G->Row, 4);
    // Whole range from the first row on the first search.
    m.LocateScope = 0;
    m.LocateFirst = true;
    m.LocateNext(false);
    EXPECT_EQ(G->Row, 1);
    EXPECT_FALSE(m.LocateFirst);
    // F3 searches on from the current row.
    WORD key = VK_F3;
    G->GridKeyDown(key, {});
    EXPECT_EQ(G->Row, 4);
    G->Row = 6;
    Modal.ExpectMessage("没找到符合条件的数据");
    m.LocateNext(true);   // "a1" does not match: the search is case-sensitive
    EXPECT_EQ(G->Row, 6);
    G->Row = 1;
    m.LocateScope = 2;
    Modal.ExpectMessage("没找符合条件的数据");
    m.LocateNext(false);
    EXPECT_EQ(G->Row, 1);
}

TEST_F(VibGridTest, AWidthChangeSavesTheLayoutThatTheNextApplyLoads)
{
    DeclareBook(G);
    G->Columns->LayoutKey = "TVibGrid1列表测试";
    G->ApplyColumns();
    G->Grid()->SetColWidths(2, 120);
    G->GridColWidthsChanged(2, 1);
    EXPECT_EQ(G->Columns->ByName("Qty")->Width, 120);
    EXPECT_TRUE(fs::exists(Home / "data" / "Ktxcfg.dat"));

    // Too wide: cut to the grid's width less 65.
    G->Grid()->SetColWidths(3, 5000);
    G->GridColWidthsChanged(3, 1);
    EXPECT_EQ(G->Columns->ByName("Amount")->Width, G->Grid()->ClientWidth() - 65);

    auto* other = new TVibGrid(Form.get());
    DeclareBook(other);
    other->Columns->LayoutKey = "TVibGrid1列表测试";
    other->Columns->SetReadOnly("Amount", false);
    other->ApplyColumns();
    EXPECT_EQ(other->Grid()->GetColWidths(2), 120);
    // The saved layout keeps the widths; which columns are typed in stays
    // the program's.
    EXPECT_FALSE(other->Columns->ByName("Amount")->ReadOnly);
    EXPECT_TRUE(other->Columns->ByName("Qty")->ReadOnly);
    EXPECT_TRUE(other->EditsByColumns());
    EXPECT_TRUE(other->Grid()->GetEditCol(other->Columns->ColumnIndex("Amount")));
    EXPECT_FALSE(other->Grid()->GetEditCol(other->Columns->ColumnIndex("Qty")));
}

}  // namespace

namespace {

// Number fields take a shortcut past their text on load; the cells must be
// those that the field's text gives through SetCellAt.
TEST_F(VibGridTest, NumberFieldsLoadAsTheirTextsWouldShow)
{
    const TColKind kinds[] = {1, 2, 3, 10, 11, 5, 7, 9, 1, 2};
    const int decimals[] = {2, 1, 4, 0, 3, 2, 8, 2, 8, 5};
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    TClientDataSet ds;
    for (int i = 0; i < 10; ++i) {
        m.AddColumn("N" + std::to_string(i), "", kinds[i], decimals[i], 40, true);
        ds.FieldDefs().Add("N" + std::to_string(i), i == 9 ? TFieldType::ftCurrency : TFieldType::ftFloat);
    }
    G->DispTotal = false;
    G->ApplyColumns();
    ds.CreateDataSet();
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> mag(-10, 16);
    std::vector<Variant> row(10);
    for (int r = 0; r < 400; ++r) {
        for (int i = 0; i < 10; ++i) {
            double x = unit(rng) * std::pow(10.0, mag(rng));
            if (r % 4 == 0) x = std::round(x * 100) / 100;
            if (r % 9 == 0) x = (std::floor(x * 1000) + 0.5) / 1000;
            row[std::size_t(i)] = r % 17 == 5 ? Variant::null() : Variant(x);
        }
        ds.AppendRecord(row);
    }
    G->LoadFromDataSet(&ds);
    auto* ref = new TVibGrid(Form.get());
    ref->DispTotal = false;
    ref->Columns->AssignColumns(m);
    ref->ApplyColumns();
    ref->RowCount = 401;
    ds.First();
    for (int r = 1; !ds.Eof(); ds.Next(), ++r)
        for (int i = 0; i < 10; ++i) {
            ref->SetCellAt(i + 1, r, ds.Fields(i)->AsString());
            ASSERT_EQ(At(i + 1, r), ref->GetCellAt(i + 1, r)) << "row " << r << " field " << i << " value "
                                                              << ds.Fields(i)->AsString();
        }
}

// Rows filled in bulk show what writing them cell by cell shows: a number
// made into its cell straight from its value equals the cell SetCellAt makes
// of the value's text, whole rows replace what a row held, the header stays,
// and the all-rows copy behind the red and zero filters gets the rows too.
TEST_F(VibGridTest, BulkRowsShowWhatCellByCellWritingShows)
{
    const TColKind kinds[] = {colkind::Amount, colkind::Qty,    colkind::Price,   colkind::Discount, colkind::TaxRate,
                              colkind::Amount, colkind::Float8, colkind::Integer, colkind::Rate,     colkind::Price,
                              colkind::Price};
    const int decimals[] = {2, 1, 4, 0, 3, 8, 0, -1, -1, 6, 5};
    const int numbers = 11;
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    for (int i = 0; i < numbers; ++i)
        m.AddColumn("N" + std::to_string(i), "", kinds[i], decimals[i], 40, true);
    m.AddColumn("T", "", colkind::Text, -1, 40, true);
    G->DispTotal = false;
    G->ApplyColumns();
    auto* ref = new TVibGrid(Form.get());
    ref->DispTotal = false;
    ref->Columns->AssignColumns(m);
    ref->ApplyColumns();

    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> mag(-10, 14);
    std::vector<double> values = {0.0, -0.0, 0.005, -0.005, 0.004999999, 1.005, 2.675, 0.125, -1234.565, 1e-9, 99999999.995};
    // Values at or near numbers of a few decimals, as amounts and their sums
    // are, from either side of the tolerance of the direct path.
    for (double base : {0.01, 0.05, 1.23, -0.07, 1234.5, -98765.43, 0.000123, 12.345678, 999999999.99, 123456789.123456}) {
        for (double off : {0.0, 1e-10, -1e-10, 9e-10, -9e-10, 1.1e-9, -1.1e-9, 5e-9, 4e-8, -6e-8})
            values.push_back(base + off);
    }
    values.push_back(0.1 + 0.2);
    values.push_back(1e9 - 0.01);
    values.push_back(-1e9 + 0.01);
    for (int k = 0; k < 300; ++k) {
        double x = unit(rng) * std::pow(10.0, mag(rng));
        if (k % 3 == 0) x = std::round(x * 100) / 100;
        if (k % 7 == 0) x = (std::floor(x * 1000) + 0.5) / 1000;
        values.push_back(x);
    }
    const int rows = static_cast<int>(values.size());
    G->RowCount = rows + 1;
    ref->RowCount = rows + 1;
    for (int r = 1; r <= rows; ++r) {
        const double x = values[static_cast<std::size_t>(r - 1)];
        std::vector<std::string> cells(static_cast<std::size_t>(numbers + 2));
        cells[0] = std::to_string(r);
        ref->SetCellAt(0, r, cells[0]);
        for (int i = 1; i <= numbers; ++i) {
            cells[static_cast<std::size_t>(i)] = G->NumberText(i, x);
            ref->SetCellAt(i, r, karst::grids::Internal::FloatText(x));
        }
        cells.back() = "text " + std::to_string(r);
        ref->SetCellAt(numbers + 1, r, cells.back());
        G->SetRowTexts(r, std::move(cells));
    }
    for (int r = 1; r <= rows; ++r)
        for (int i = 0; i <= numbers + 1; ++i)
            ASSERT_EQ(At(i, r), ref->GetCellAt(i, r)) << "row " << r << " column " << i << " value " << values[std::size_t(r - 1)];

    // A shorter row leaves the rest blank; a longer one is refused.
    G->SetRowTexts(2, {"2", "x"});
    EXPECT_EQ(At(1, 2), "x");
    EXPECT_EQ(At(2, 2), "");
    EXPECT_EQ(At(numbers + 1, 2), "");
    EXPECT_ANY_THROW(G->SetRowTexts(3, std::vector<std::string>(static_cast<std::size_t>(numbers + 3), "y")));
    EXPECT_EQ(At(numbers + 1, 3), "text 3");

    // A reload of fewer rows shows nothing of the earlier rows; the header stays.
    const std::string header = At(1, 0);
    G->ClearRows();
    G->RowCount = 3;
    G->SetRowTexts(1, {"1", G->NumberText(1, 7)});
    EXPECT_EQ(At(0, 0), ref->GetCellAt(0, 0));
    EXPECT_EQ(At(1, 0), header);
    EXPECT_EQ(At(1, 1), "7.00");
    EXPECT_EQ(At(numbers + 1, 1), "");
    for (int i = 0; i <= numbers + 1; ++i)
        EXPECT_EQ(At(i, 2), "") << i;
    G->RowCount = rows + 1;
    for (int r = 2; r <= rows; ++r)
        ASSERT_EQ(At(numbers + 1, r), "") << r;

    // With the red or zero filter in use, the all-rows copy holds the rows.
    G->UserZeroFileter = true;
    G->SetRowTexts(4, {"4", G->NumberText(1, -3.5)});
    EXPECT_EQ(G->AllRowsGrid()->GetCells(1, 4), "-3.50");
    EXPECT_EQ(At(1, 4), "-3.50");
}

}  // namespace

namespace {
// True when every row number in rows [from, to] of the grid's first column
// shows whole: its text and the 2-pixel margins fit the column.
::testing::AssertionResult RowNumbersShowWhole(TStringKarstGrid* g, int col, int from, int to)
{
    const int width = g->GetColWidths(col);
    for (int r = from; r <= to; ++r) {
        const std::string text = g->GetCells(col, r);
        g->Canvas->Font->Assign(*g->GetCellFont(col, r));
        if (g->Canvas->TextWidth(text) + 4 > width)
            return ::testing::AssertionFailure() << "row " << r << " \"" << text << "\" in a column " << width << " wide";
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(VibGridTest, TheRowNumberColumnWidensToItsWidestNumberWhenPainted)
{
    TColumns& m = *G->Columns;
    m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
    m.AddColumn("SONNUM", "", colkind::Integer, -1, 60, true);
    G->DispTotal = false;
    G->ApplyColumns();
    TStringKarstGrid* g = G->Grid();
    auto load = [&](int rows) {
        TClientDataSet ds;
        ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
        ds.FieldDefs().Add("SONNUM", TFieldType::ftInteger);
        ds.CreateDataSet();
        for (int i = 1; i <= rows; ++i)
            ds.AppendRecord({Variant("n" + std::to_string(i)), Variant(i == rows ? 3 : 0)});
        G->LoadFromDataSet(&ds);
    };
    Form->Show();
    load(3);
    g->grab();   // paints
    EXPECT_EQ(g->GetColWidths(0), 30);   // "3.." fits the standard width
    EXPECT_TRUE(RowNumbersShowWhole(g, 0, 1, 3));

    // 12,000 rows, the last one a class row: "12000.." shows whole at once,
    // and the rows in view after a scroll too.
    load(12000);
    EXPECT_EQ(At(0, 12000), "12000..");
    g->grab();
    EXPECT_GT(g->GetColWidths(0), 30);
    EXPECT_TRUE(RowNumbersShowWhole(g, 0, 1, g->RowCount - 1));
    g->Row = 9990;   // scrolled into view
    g->grab();
    ASSERT_GT(g->TopRow(), 1);
    EXPECT_TRUE(RowNumbersShowWhole(g, 0, g->TopRow(), std::min(g->TopRow() + g->VisibleRowCount(), 12000)));

    // A narrower list keeps the width; a wider one the operator gave stays.
    const int wide = g->GetColWidths(0);
    load(5);
    g->grab();
    EXPECT_EQ(g->GetColWidths(0), wide);
    g->SetColWidths(0, wide + 40);
    load(12000);
    g->grab();
    EXPECT_EQ(g->GetColWidths(0), wide + 40);
}

// A column that is not read-only takes typing through the in-place editor,
// with the keystroke rule of its kind; the other columns refuse it. Made
// read-only again, the grid is the list grid it was.
TEST_F(VibGridTest, ColumnsThatAreNotReadOnlyTakeTyping)
{
    using karst::testing::TypeIntoCell;
    DeclareBook(G);
    G->Columns->SetReadOnly("Amount", false);
    G->DispTotal = false;
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"a", 1, 10, "2004-01-02"}, {"b", 2, 20, "2004-01-03"}});
    G->LoadFromDataSet(&ds);
    Form->Show();
    karst::uitest::ProcessEvents();
    EXPECT_TRUE(G->EditsByColumns());
    EXPECT_TRUE(G->Options().Contains(goEditing));
    EXPECT_FALSE(G->Options().Contains(goRowSelect));

    TStringKarstGrid* g = G->Grid();
    const int name = G->Columns->ColumnIndex("Name"), qty = G->Columns->ColumnIndex("Qty"),
              amount = G->Columns->ColumnIndex("Amount"), date = G->Columns->ColumnIndex("BillDate");
    ASSERT_TRUE(TypeIntoCell(g, amount, 2, "35.5"));
    EXPECT_EQ(Cell("Amount", 2), "35.5");
    EXPECT_EQ(Cell("Amount", 1), "10.00");
    // A letter and a third decimal are refused by the amount rule.
    ASSERT_TRUE(TypeIntoCell(g, amount, 1, "7x.125"));
    EXPECT_EQ(Cell("Amount", 1), "7.12");
    for (int col : {name, qty, date}) {
        const std::string before = At(col, 1);
        EXPECT_FALSE(TypeIntoCell(g, col, 1, "9")) << col;
        EXPECT_EQ(At(col, 1), before) << col;
    }
    // The typed amounts stay through a sort by another column.
    G->Sort(name, 1, 1);
    EXPECT_EQ(Cell("Name", 1), "b");
    EXPECT_EQ(Cell("Amount", 1), "35.5");

    // A window styling its list grids afterwards does not switch typing off;
    // the options it gives come back once no column is typed in.
    TGridOptions listOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goRowSelect};
    G->Options = listOptions;
    EXPECT_TRUE(G->Options().Contains(goEditing));
    EXPECT_FALSE(G->Options().Contains(goRowSelect));
    ASSERT_TRUE(TypeIntoCell(g, amount, 2, "36"));
    EXPECT_EQ(Cell("Amount", 2), "36");

    G->Columns->SetReadOnly("Amount", true);
    G->ApplyColumns();
    EXPECT_FALSE(G->EditsByColumns());
    EXPECT_TRUE(G->Options().Contains(goColSizing));
    EXPECT_FALSE(G->Options().Contains(goEditing));
    EXPECT_TRUE(G->Options().Contains(goRowSelect));
    EXPECT_FALSE(TypeIntoCell(g, amount, 1, "3"));
    EXPECT_EQ(Cell("Amount", 1), "35.5");
}

// A grid whose columns are all read-only is left as its window set it up:
// a window that switches typing on itself keeps it when the columns are
// laid out again, and a plain list grid stays a row-select list.
TEST_F(VibGridTest, AllReadOnlyColumnsLeaveTheGridsOptionsAlone)
{
    using karst::testing::TypeIntoCell;
    DeclareBook(G);
    G->DispTotal = false;
    G->ApplyColumns();
    EXPECT_FALSE(G->EditsByColumns());
    EXPECT_TRUE(G->Options().Contains(goRowSelect));
    EXPECT_FALSE(G->Options().Contains(goEditing));
    TClientDataSet ds;
    FillBook(ds, {{"a", 1, 10, ""}});
    G->LoadFromDataSet(&ds);
    Form->Show();
    karst::uitest::ProcessEvents();
    TStringKarstGrid* g = G->Grid();
    const int qty = G->Columns->ColumnIndex("Qty");
    EXPECT_FALSE(TypeIntoCell(g, qty, 1, "4"));

    TGridOptions o = g->Options;
    o << goEditing;
    o >> goRowSelect;
    g->Options = o;
    for (int c = 0; c < G->Columns->Count(); ++c) g->SetEditCol(c, c == qty);
    G->ApplyColumns();
    EXPECT_TRUE(G->Options().Contains(goEditing));
    EXPECT_FALSE(G->Options().Contains(goRowSelect));
    ASSERT_TRUE(TypeIntoCell(g, qty, 1, "4"));
    EXPECT_EQ(Cell("Qty", 1), "4");
    EXPECT_FALSE(TypeIntoCell(g, G->Columns->ColumnIndex("Amount"), 1, "4"));
}

// 恢复 at the filter dialog brings back every row whatever its boxes hold,
// and is spent by it: the next 确定 filters by what it says.
TEST_F(VibGridTest, RestoreAtTheFilterDialogIsSpentAndTheNextFilterApplies)
{
    DeclareBook(G);
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"北京一", 5, 10, ""}, {"上海", 20, 20, ""}, {"北京二", 30, 30, ""}, {"天津", 40, 40, ""}});
    G->LoadFromDataSet(&ds);
    auto shown = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount - 1; ++r) s += Cell("Name", r) + ",";
        return s + "=" + Cell("Amount", G->RowCount - 1);
    };
    // The dialog as the operator leaves it: a column, its boxes, a button.
    auto dialog = [&](int column, const char* text, const char* from, const char* to,
                      TButton* TcolDoFrm::*button) {
        Modal.ExpectForm("TcolDoFrm", [=](TForm& f) {
            auto& frm = static_cast<TcolDoFrm&>(f);
            karst::uitest::SelectItem(frm.cbxfilter, column);
            frm.editfilter->Text = text;
            frm.Editx->Text = from;
            frm.editd->Text = to;
            karst::uitest::Click(frm.*button);
        });
        G->ShowFilter();
    };
    // cbxfilter lists 名称, 数量, 金额, 日期.
    struct Case {
        const char* what;
        int column;
        const char* text;
        const char* from;
    } restores[] = {
        {"the name box empty", 0, "", ""},
        {"the quantity boxes emptied", 1, "", ""},
        {"the quantity boxes as the filter left them", 1, "", "10"},
    };
    for (const Case& c : restores) {
        SCOPED_TRACE(c.what);
        dialog(1, "", "10", "35", &TcolDoFrm::bbfilter);
        ASSERT_EQ(shown(), "上海,北京二,=50.00");
        dialog(c.column, c.text, c.from, "", &TcolDoFrm::btnRestore);
        EXPECT_EQ(shown(), "北京一,上海,北京二,天津,=100.00");
        dialog(0, "北京", "", "", &TcolDoFrm::bbfilter);
        EXPECT_EQ(shown(), "北京一,北京二,=40.00");
        // A name filter emptied has nothing to filter by, whatever bound a
        // quantity filter left: the rows stay.
        dialog(0, "", "", "", &TcolDoFrm::bbfilter);
        EXPECT_EQ(shown(), "北京一,北京二,=40.00");
    }
}

// A list without a totals row (the bill search, the detail books): a filter
// that drops one row shows as many rows as the load had; the row dropped
// still comes back.
TEST_F(VibGridTest, ARowDroppedByAFilterOfAListWithoutTotalsComesBack)
{
    DeclareBook(G);
    G->DispTotal = false;
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"北京一", 1, 10, ""}, {"上海", 2, 20, ""}, {"北京二", 3, 30, ""}, {"天津", 4, 40, ""}});
    auto shown = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount; ++r)
            if (!Cell("Name", r).empty()) s += Cell("Name", r) + ",";
        return s;
    };
    auto filter = [&](const char* text, bool restore = false) {
        G->Columns->FilterField = "Name";
        G->Columns->FilterFrom = text;
        G->Columns->FilterScope = 0;
        G->Columns->FilterRestore = restore;
        ASSERT_TRUE(G->ApplyFilter());
    };
    struct Case {
        const char* what;
        const char* second;
        bool restore;
        const char* rows;
    } cases[] = {
        {"恢复", "北", true, "北京一,上海,北京二,天津,"},
        {"from all rows", "天津", false, "天津,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G->LoadFromDataSet(&ds);
        // Quantities 1 to 3: all but 天津.
        G->Columns->FilterField = "Qty";
        G->Columns->FilterFrom = "1";
        G->Columns->FilterTo = "3";
        G->Columns->FilterScope = 0;
        ASSERT_TRUE(G->ApplyFilter());
        ASSERT_EQ(shown(), "北京一,上海,北京二,");
        G->Columns->FilterTo.clear();
        filter(c.second, c.restore);
        EXPECT_EQ(shown(), c.rows);
    }
}

// A grouped book (no totals row of the grid's own): its label, subtotal and
// total rows came with the records. A filter keeps records only, the
// subtotals being the sums of rows it may drop; 恢复 brings the book back
// whole, its total too.
TEST_F(VibGridTest, AGroupedBookFiltersItsRecordsAndRestoresItsSubtotalsAndTotal)
{
    DeclareBook(G);
    G->DispTotal = false;
    G->ApplyColumns();
    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 40);
    ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds.CreateDataSet();
    const Variant none = Variant::null();
    for (const auto& [name, amount] : std::vector<std::pair<const char*, Variant>>{
             {"甲客户", none}, {"a", Variant(30.0)}, {"b", Variant(10.0)}, {"c", Variant(-5.0)},
             {"小计", Variant(35.0)}, {"", none}, {"乙客户", none}, {"d", Variant(50.0)}, {"小计", Variant(50.0)},
             {"", none}, {"合计", Variant(85.0)}})
        ds.AppendRecord({Variant(name), amount});
    G->LoadFromDataSet(&ds);
    auto shown = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount; ++r)
            if (!Cell("Name", r).empty()) s += Cell("Name", r) + Cell("Amount", r) + ",";
        return s;
    };
    const std::string whole = "甲客户,a30.00,b10.00,c-5.00,小计35.00,乙客户,d50.00,小计50.00,合计85.00,";
    ASSERT_EQ(shown(), whole);
    G->Columns->FilterField = "Amount";
    G->Columns->FilterFrom = "20";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(shown(), "a30.00,d50.00,");
    G->Columns->FilterRestore = true;
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(shown(), whole);
    EXPECT_EQ(Cell("Name", 6), "");   // the space between the groups
    G->Columns->FilterField = "Name";
    G->Columns->FilterFrom = "小计";
    ASSERT_TRUE(G->ApplyFilter());
    EXPECT_EQ(shown(), "");
}

// An operator without the cost right sees "***" in a cost column: its
// filter, its sort and a search in it go by what is shown and tell nothing
// of the figures behind.
TEST_F(VibGridTest, AMaskedCostColumnIsFilteredSortedAndSearchedAsShown)
{
    DeclareBook(G);
    G->CostColumns.Add("Amount");
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"a", 1, 30, ""}, {"b", 2, 10, ""}, {"c", 3, 50, ""}});
    auto names = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount; ++r)
            if (Cell("Name", r) != "合计" && !Cell("Name", r).empty()) s += Cell("Name", r);
        return s;
    };
    for (const bool showCost : {false, true}) {
        SCOPED_TRACE(showCost ? "with the right" : "without it");
        G->SetShowCost(showCost);
        G->LoadFromDataSet(&ds);
        G->Sort(G->Columns->ColumnIndex("Amount"), 1, 0);
        EXPECT_EQ(names(), showCost ? "bac" : "abc");
        G->Columns->LocateField = "Amount";
        G->Columns->LocateText = "50";
        G->Columns->LocateScope = 0;
        G->Columns->LocateFirst = true;
        G->Row = 1;
        if (!showCost) Modal.ExpectMessage("没找到符合条件的数据");
        G->Columns->LocateNext(false);
        EXPECT_EQ(Cell("Name", G->Row), showCost ? "c" : "a");
        G->Columns->FilterField = "Amount";
        G->Columns->FilterFrom = "20";
        G->Columns->FilterTo.clear();
        G->Columns->FilterScope = 0;
        ASSERT_TRUE(G->ApplyFilter());
        EXPECT_EQ(names(), showCost ? "ac" : "");
    }
}

// Rows without a record (a list's blank last row, an empty result's one
// row) are no data: a filter does not keep them, 恢复 does not copy them
// into the rows, and a sort leaves them below the records.
TEST_F(VibGridTest, BlankRowsAreNeitherFilteredInNorRestoredNorSortedFirst)
{
    auto rows = [&] {
        std::string s;
        for (int r = 1; r < G->RowCount; ++r) s += At(0, r) + ":" + At(1, r) + ",";
        return s;
    };
    auto filter = [&](const char* field, const char* from, const char* to, bool restore = false) {
        G->Columns->FilterField = field;
        G->Columns->FilterFrom = from;
        G->Columns->FilterTo = to;
        G->Columns->FilterScope = 0;
        G->Columns->FilterRestore = restore;
        ASSERT_TRUE(G->ApplyFilter());
    };
    DeclareBook(G);
    G->DispTotal = false;
    G->BlankRowCount = 1;
    G->ApplyColumns();
    TClientDataSet ds;
    FillBook(ds, {{"乙", 5, 1, ""}, {"甲", 20, 1, ""}});
    G->LoadFromDataSet(&ds);
    ASSERT_EQ(rows(), "1:乙,2:甲,3:,");
    filter("Qty", "", "10");
    EXPECT_EQ(rows(), "1:乙,:,");
    filter("Name", "甲", "", true);
    EXPECT_EQ(rows(), "1:乙,2:甲,:,");
    G->Sort(1, 1, 0);   // GBK: 甲 before 乙
    EXPECT_EQ(rows(), "1:甲,2:乙,:,");

    G->LoadFromDataSet(&ds);
    G->Sort(1, 1, 0);
    EXPECT_EQ(rows(), "1:甲,2:乙,3:,");

    // An empty result filtered: no numbered blank row above the totals.
    TClientDataSet none;
    FillBook(none, {});
    G->DispTotal = true;
    G->BlankRowCount = 0;
    G->LoadFromDataSet(&none);
    filter("Qty", "", "10");
    EXPECT_EQ(rows(), "1:合计,");
}
