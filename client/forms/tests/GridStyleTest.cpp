// The form root with the program's own grids: styling of list and bill
// grids, the layout key, and the print-data builder reading both grids as
// they are printed.
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "KarstOther.h"
#include "UiTesting.h"
#include "uBaseClass.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/data/ClientDataSet.h"

#include <cstdlib>
#include <filesystem>

using namespace karst::uitest;
namespace fs = std::filesystem;

namespace {
// The grids read and write their layouts in a file of this test only.
class GridStyleTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        home_ = fs::temp_directory_path() / "forms_gridstyle";
        // The directory name is fixed, so leftovers of an interrupted run are cleared before the
        // test starts.
        fs::remove_all(home_);
        fs::create_directories(home_ / "data");
        // Set before a test creates its grids, so that layouts are looked up under this home.
        setenv("TILLANE_HOME", home_.c_str(), 1);
        SetNumberDigits(2, 2, 2, 2, 2);
        // CanViewCost is a global that the tests change; TearDown puts it back for whatever runs
        // next.
        savedCost_ = CanViewCost;
    }
    void TearDown() override
    {
        CanViewCost = savedCost_;
        fs::remove_all(home_);
        UiTest::TearDown();
    }

private:
    fs::path home_;
    bool savedCost_ = false;
};

// Gives both kinds of grid the same columns, so cell column 1 is the name and 2 the cost in
// either. Memo comes last and is declared invisible, which lets the print test drop it without
// shifting the others.
void Declare(TColumns& m)
{
    m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    m.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
    m.AddColumn("Cost", "成本", colkind::Text, -1, 60, true);
    m.AddColumn("Memo", "备注", colkind::Text, -1, 60, false);
}
} // namespace

// The expected key is the grid's name, the form's caption, the module caption and then any suffix,
// joined without separators. Two list grids on one form therefore differ only by their names.
TEST_F(GridStyleTest, ListGridsTakeTheLayoutKeyColoursOptionsAndCostRight)
{
    CanViewCost = true;
    TfrmBaseClass f(nullptr);
    f.Caption = "库存状况表";
    f.ModuleCaption = "商品库存";
    auto* first = new TVibGrid(&f);
    first->Name = "grdFirst";
    auto* list = new TVibGrid(&f);
    list->Name = "grdList";
    auto* bill = new TVibGridsM(&f);
    f.StyleGrids();
    EXPECT_EQ(f.ListGrid, list);  // the last list grid
    EXPECT_EQ(list->Columns->LayoutKey, "grdList库存状况表商品库存");
    EXPECT_EQ(first->Columns->LayoutKey, "grdFirst库存状况表商品库存");
    EXPECT_EQ(list->GridRowColor1, f.RowColor1);
    EXPECT_EQ(list->GridRowColor2, f.RowColor2);
    EXPECT_EQ(list->FixColor, f.FixedColor);
    EXPECT_EQ(TGridOptions(list->Options).Bits, 4239u);
    EXPECT_TRUE(list->ShowCost);
    EXPECT_TRUE(bill->ShowCost);

    // The new suffix must reach the grids' keys at once, without another StyleGrids call.
    f.SetGridKey("B");
    EXPECT_EQ(f.GridKeySuffix, "B");
    EXPECT_EQ(list->Columns->LayoutKey, "grdList库存状况表商品库存B");

    // The cost right is applied when the grids are styled, so changing the flag needs a second
    // StyleGrids.
    CanViewCost = false;
    f.StyleGrids();
    EXPECT_FALSE(list->ShowCost);
    EXPECT_FALSE(bill->ShowCost);
    EXPECT_EQ(list->Columns->LayoutKey, "grdList库存状况表商品库存B");  // the suffix stays
}

TEST_F(GridStyleTest, PrintReadsTheProgramsGridsAsPrintedWithCostsMasked)
{
    CanViewCost = false;
    TRecordingPrintLibrary printer;
    // The recorder lives on the stack, so the previous library is put back before the first
    // ASSERT, which could leave the test early.
    TPrintLibrary* old = SetPrintLibrary(&printer);
    TfrmBaseClass f(nullptr);
    f.Caption = "商品列表";
    auto* list = new TVibGrid(&f);
    Declare(*list->Columns);
    list->CostColumns.Add("Cost");
    f.StyleGrids();
    list->ApplyColumns();
    list->DispTotal = false;
    // Three rows are the heading and two lines, so with the total row off two body rows are
    // expected.
    list->RowCount = 3;
    list->SetCellByName("Name", 1, "钢笔");
    list->SetCellByName("Cost", 1, "3.5");
    list->SetCellByName("Name", 2, "铅笔");
    f.PrintForm(0);

    auto* bill = new TVibGridsM(&f);
    Declare(*bill->Columns);
    bill->CostColumns.Add("Cost");
    bill->ApplyColumns();
    bill->RowCount = 4;  // two lines, then the spare row
    bill->Cells(1, 1) = "毛笔";
    bill->Cells(2, 1) = "9";
    bill->Cells(1, 2) = "墨";
    // Text in the spare row shows that it is left out by position and not because it is empty: of
    // four rows, the heading and this one go, leaving two.
    bill->Cells(1, 3) = "合计";
    delete list;  // the bill grid alone forms the body
    f.PrintForm(10);
    SetPrintLibrary(old);

    // The count must hold before Calls is indexed: the first call printed the list grid, the
    // second the bill grid.
    ASSERT_EQ(printer.Calls.size(), 2u);
    const TDataPacket& a = printer.Calls[0].Body;
    ASSERT_EQ(a.ColumnCount(), 3);  // the hidden column is not exported
    EXPECT_EQ(a.Columns[1].Name, "名称");
    ASSERT_EQ(a.RowCount(), 2);
    // Body rows start at 0 without the heading, so grid row 1 is Rows[0]; the column numbers stay
    // the same.
    EXPECT_EQ(a.Rows[0][1].toString(), "钢笔");
    EXPECT_EQ(a.Rows[0][2].toString(), "***");
    const TDataPacket& b = printer.Calls[1].Body;
    ASSERT_EQ(b.RowCount(), 2);
    EXPECT_EQ(b.Rows[0][1].toString(), "毛笔");
    // The 9 typed into the bill's cost cell must come out masked just as the list's 3.5 did.
    EXPECT_EQ(b.Rows[0][2].toString(), "***");
    EXPECT_EQ(b.Rows[1][1].toString(), "墨");
}
