// The older grid: its creation values, row deletion and Left/Right keys.
#include "KarstVibGrids.h"

#include "UiTesting.h"

#include <memory>

using namespace karst::uitest;

namespace {
// Checks a grid's creation values, the deletion of a row and how Left and Right move the view or
// the cell. The fixture places the grid 300 pixels wide, and the key tests compare column widths
// with that width. Those tests also show the form and focus the grid before sending keys.
class VibGridsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 600, 400);
        grid = new TVibGrids(form.get());
        grid->SetBounds(0, 0, 300, 200);
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<TForm> form;
    TVibGrids* grid = nullptr;
};
} // namespace

TEST_F(VibGridsTest, CreationValues)
{
    EXPECT_EQ(grid->ClassName(), "TVibGrids");
    EXPECT_EQ(grid->Steps, 5);
    // Too large a value is cut to 100, while 0 below goes back to the starting value of 5.
    grid->Steps = 1000;
    EXPECT_EQ(grid->Steps, 100);
    grid->Steps = 0;
    EXPECT_EQ(grid->Steps, 5);
    EXPECT_EQ(grid->DefaultRowHeight, 20);
    EXPECT_EQ(grid->GetColWidths(0), 30);
    TGridOptions o = grid->Options;
    EXPECT_TRUE(o.Contains(goRowMoving));
    EXPECT_TRUE(o.Contains(goColMoving));
    EXPECT_TRUE(o.Contains(goEditing));
    EXPECT_TRUE(o.Contains(goTabs));
}

TEST_F(VibGridsTest, DeleteRowMovesTheRowsBelowUpWithTheirAttributes)
{
    grid->ColCount = 3;
    grid->RowCount = 3;
    grid->FixedRows = 0;
    // Rows 0 to 2 get "a", "b" and "c" in column 1; deleting row 1 must bring "c" and its red
    // colour up to row 1.
    for (int r = 0; r < 3; ++r) grid->Cells(1, r) = std::string(1, char('a' + r));
    grid->SetColorRow(2, clRed);
    grid->DeleteRow(1);
    EXPECT_EQ(grid->RowCount, 2);
    EXPECT_EQ(grid->Cells(1, 0).str(), "a");
    EXPECT_EQ(grid->Cells(1, 1).str(), "c");
    EXPECT_EQ(grid->GetColorRow(1), clRed);
    grid->DeleteRow(5);   // outside the rows: nothing happens
    EXPECT_EQ(grid->RowCount, 2);
}

TEST_F(VibGridsTest, WholeRowSelectionScrollsOnlyWhileColumnsDoNotFit)
{
    grid->ColCount = 3;
    grid->RowCount = 5;
    grid->Options = TGridOptions(grid->Options) << goRowSelect;
    grid->SetColWidths(1, 100);
    grid->SetColWidths(2, 100);
    form->Show();
    Focus(grid);
    PressKey(grid, VK_RIGHT);
    EXPECT_EQ(grid->LeftCol, 1);   // 30 + 100 + 100 fits in 300

    // Now 30 + 200 + 200 = 430 exceeds 300, so Right scrolls by one column and stops once the last
    // column is leftmost.
    grid->SetColWidths(1, 200);
    grid->SetColWidths(2, 200);
    PressKey(grid, VK_RIGHT);
    EXPECT_EQ(grid->LeftCol, 2);
    PressKey(grid, VK_RIGHT);
    EXPECT_EQ(grid->LeftCol, 2);   // the left column is the last
    PressKey(grid, VK_LEFT);
    EXPECT_EQ(grid->LeftCol, 1);
    // Column 0 is fixed, so scrolling back ends at column 1.
    PressKey(grid, VK_LEFT);
    EXPECT_EQ(grid->LeftCol, 1);
}

TEST_F(VibGridsTest, CellSelectionWalksColumns)
{
    grid->ColCount = 5;
    grid->RowCount = 5;
    for (int c = 1; c < 5; ++c) grid->SetColWidths(c, 100);
    form->Show();
    Focus(grid);
    // Column 3 runs from 230 to 330 and is cut by the border at 300; column 4 is the first to lie
    // wholly beyond it.
    EXPECT_EQ(grid->FirstColumnBeyondBorder(), 4);
    EXPECT_EQ(grid->Col, 1);
    PressKey(grid, VK_RIGHT);
    EXPECT_EQ(grid->Col, 2);
    PressKey(grid, VK_LEFT);
    EXPECT_EQ(grid->Col, 1);
    PressKey(grid, VK_LEFT);   // at the fixed columns' edge nothing moves
    EXPECT_EQ(grid->Col, 1);
    EXPECT_EQ(grid->LeftCol, 1);
}
