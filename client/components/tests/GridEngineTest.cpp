// The grid engine driven headless: geometry and its refusals, sparse
// storage, keys, clicks, the wheel and the scroll bars, and the behaviours
// where the program's grids differ from the class library's.
#include "SGrids.h"
#include "UiTesting.h"
#include <QApplication>
#include <QMenuBar>
#include <QScrollBar>
#include <memory>
#include <set>

using namespace karst::uitest;

namespace {

// A string grid that records the engine's notifications and repaints.
class TProbeGrid : public TSStringGrid {
public:
    using TSStringGrid::TSStringGrid;
    int VScrolls = 0, HScrolls = 0;
    std::set<int> PaintedRows;
    bool Recording = false;
    void AfterVScroll() override { ++VScrolls; }
    void AfterHScroll() override { ++HScrolls; }
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override
    {
        if (Recording) PaintedRows.insert(ARow);
        TSStringGrid::DrawCell(ACol, ARow, ARect, AState);
    }
    // Paints what is pending right now and returns the data rows painted.
    std::set<int> Repainted()
    {
        PaintedRows.clear();
        Recording = true;
        ProcessEvents();
        Recording = false;
        std::set<int> r;
        for (int row : PaintedRows)
            if (row >= GetFixedRows()) r.insert(row);
        return r;
    }
};

class GridEngineTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 480);
        grid = new TProbeGrid(form.get());
        grid->SetBounds(0, 0, 400, 24 * 6 + 6 + grid->HorzScrollBar()->sizeHint().height());
        grid->ColCount = 6;
        grid->RowCount = 50;
        form->Show();
        ProcessEvents();
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<TForm> form;
    TProbeGrid* grid = nullptr;
};

TEST_F(GridEngineTest, DefaultsAreThoseOfTheClassLibrary)
{
    TProbeGrid g(form.get());
    EXPECT_EQ(g.ClassName(), "TProbeGrid");
    EXPECT_EQ(g.GetColCount(), 5);
    EXPECT_EQ(g.GetRowCount(), 5);
    EXPECT_EQ(g.GetFixedCols(), 1);
    EXPECT_EQ(g.GetFixedRows(), 1);
    EXPECT_EQ(g.GetDefaultColWidth(), 64);
    EXPECT_EQ(g.GetDefaultRowHeight(), 24);
    EXPECT_EQ(g.GetGridLineWidth(), 1);
    EXPECT_TRUE(g.GetDefaultDrawing());
    EXPECT_EQ(g.GetFixedColor(), clBtnFace);
    EXPECT_EQ(g.GetColor(), clWindow);
    EXPECT_EQ(g.GetScrollBars(), ssBoth);
    EXPECT_EQ(g.GetOptions(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect}));
    EXPECT_EQ(g.GetCol(), 1);
    EXPECT_EQ(g.GetRow(), 1);
    EXPECT_FALSE(g.ColWidthsStored());
    g.SetColWidths(2, 80);
    EXPECT_TRUE(g.ColWidthsStored());
    EXPECT_EQ(g.GetColWidths(1), 64);
    EXPECT_EQ(g.GetColWidths(2), 80);
    TSStringGrid plain(form.get());
    EXPECT_EQ(plain.ClassName(), "TSStringGrid");
}

TEST_F(GridEngineTest, BadIndexesRaiseClearErrors)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* message;
    };
    const Case cases[] = {
        {"width past the count", [&] { grid->SetColWidths(6, 10); }, "Grid index out of range"},
        {"negative width index", [&] { grid->GetColWidths(-1); }, "Grid index out of range"},
        {"height past the count", [&] { grid->GetRowHeights(50); }, "Grid index out of range"},
        {"fixed columns = count", [&] { grid->FixedCols = 6; }, "Fixed column count must be less than column count"},
        {"fixed rows = count", [&] { grid->FixedRows = 50; }, "Fixed row count must be less than row count"},
        {"zero columns", [&] { grid->ColCount = 0; }, "Grid index out of range"},
        {"negative row", [&] { grid->Row = -1; }, "Grid index out of range"},
        {"column past the count", [&] { grid->Col = 6; }, "Grid index out of range"},
        {"too large", [&] { grid->RowCount = 1'000'000'000; }, "Grid too large for operation"},
    };
    for (const auto& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInvalidGridOperation& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // Cell storage refuses with its own error; nothing is written.
    EXPECT_THROW(grid->SetCells(-1, 0, "x"), EListError);
    EXPECT_THROW(grid->GetCells(0, 50), EListError);
    EXPECT_THROW(grid->SetObjects(6, 0, nullptr), EListError);
    EXPECT_EQ(grid->GetRowCount(), 50);
    EXPECT_EQ(grid->GetColCount(), 6);
}

TEST_F(GridEngineTest, FixedCountsAreCutWhenTheCountShrinks)
{
    grid->FixedCols = 3;
    grid->ColCount = 3;
    EXPECT_EQ(grid->GetFixedCols(), 2);
    grid->RowCount = 1;
    EXPECT_EQ(grid->GetFixedRows(), 0);
}

TEST_F(GridEngineTest, SparseCellsReadEmptyAndMoveWithTheirRowsAndColumns)
{
    EXPECT_EQ(grid->GetCells(3, 40), "");
    TObject tag;
    grid->Cells(1, 2) = "a";
    grid->Cells(2, 2) = "b";
    grid->SetObjects(2, 2, &tag);
    grid->Cells(1, 5) = "c";
    EXPECT_EQ(grid->Cells(1, 2).str(), "a");
    // Row 2 to row 4: rows 3 and 4 move up.
    grid->RowMoved(2, 4);
    EXPECT_EQ(grid->GetCells(1, 4), "a");
    EXPECT_EQ(grid->GetObjects(2, 4), &tag);
    EXPECT_EQ(grid->GetCells(1, 2), "");
    EXPECT_EQ(grid->GetCells(1, 5), "c");
    grid->ColumnMoved(2, 0);
    EXPECT_EQ(grid->GetCells(0, 4), "b");
    EXPECT_EQ(grid->GetObjects(0, 4), &tag);
    EXPECT_EQ(grid->GetCells(2, 4), "a");
    // A row as a list; clearing it empties the cells.
    TStrings* row = grid->Rows(4);
    EXPECT_EQ(row->Count(), 6);
    EXPECT_EQ(row->Get(2), "a");
    row->Clear();
    EXPECT_EQ(grid->GetCells(2, 4), "");
    EXPECT_EQ(grid->GetObjects(0, 4), nullptr);
    TStrings* col = grid->Cols(1);
    col->Clear();
    col->Add("t0");
    col->Add("t1");
    grid->Cells(3, 5) = "d";
    EXPECT_EQ(grid->GetCells(1, 0), "t0");
    EXPECT_EQ(grid->GetCells(1, 1), "t1");
    // Deleting a row moves the texts below it up.
    grid->DeleteRow(1);
    EXPECT_EQ(grid->GetRowCount(), 49);
    EXPECT_EQ(grid->GetCells(3, 4), "d");
}

// Rows read from a source show its texts until a cell of theirs is written;
// a written row keeps the source's other texts; moves and clears behave as
// they do for stored rows.
TEST_F(GridEngineTest, RowsFromASourceReadLikeStoredRows)
{
    int asked = 0;
    auto source = [&asked](int c, int r) {
        ++asked;
        return "r" + std::to_string(r) + "c" + std::to_string(c);
    };
    TObject tag;
    grid->Cells(1, 3) = "old";
    grid->SetObjects(1, 3, &tag);
    grid->Cells(1, 20) = "below";
    grid->SetRowSource(2, 10, source);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(grid->GetCells(1, 1), "");
    EXPECT_EQ(grid->GetCells(1, 3), "r3c1");     // what the row held before is dropped
    EXPECT_EQ(grid->GetObjects(1, 3), nullptr);
    EXPECT_EQ(grid->GetCells(5, 9), "r9c5");
    EXPECT_EQ(grid->GetCells(1, 10), "");
    EXPECT_EQ(grid->GetCells(1, 20), "below");
    EXPECT_EQ(grid->Rows(4)->Get(2), "r4c2");
    // A written cell stores its row with the source's texts around it.
    grid->Cells(2, 5) = "x";
    grid->SetObjects(0, 6, &tag);
    EXPECT_EQ(grid->GetCells(2, 5), "x");
    EXPECT_EQ(grid->GetCells(3, 5), "r5c3");
    EXPECT_EQ(grid->GetCells(3, 6), "r6c3");
    EXPECT_EQ(grid->GetObjects(0, 6), &tag);
    // Moving a row moves what it shows; the rows stay as they read.
    grid->RowMoved(2, 8);
    EXPECT_EQ(grid->GetCells(0, 8), "r2c0");
    EXPECT_EQ(grid->GetCells(2, 4), "x");
    EXPECT_EQ(grid->GetCells(0, 2), "r3c0");
    asked = 0;
    EXPECT_EQ(grid->GetCells(0, 9), "r9c0");
    EXPECT_EQ(asked, 0);                         // stored by the move
    grid->ColumnMoved(0, 5);
    EXPECT_EQ(grid->GetCells(5, 9), "r9c0");
    // Clearing from a row inside the range blanks the rest of it.
    grid->SetRowSource(2, 10, source);
    grid->ClearRowTexts(6);
    EXPECT_EQ(grid->GetCells(1, 5), "r5c1");
    EXPECT_EQ(grid->GetCells(1, 6), "");
    EXPECT_EQ(grid->GetCells(1, 9), "");
    grid->ClearRowTexts(1);
    EXPECT_EQ(grid->GetCells(1, 5), "");
}

TEST_F(GridEngineTest, KeyboardNavigationTable)
{
    struct Step {
        WORD key;
        TShiftState shift;
        int col, row;
    };
    // The grid shows 5 full rows of 24 pixels below its header.
    const int page = grid->VisibleRowCount();
    ASSERT_GT(page, 1);
    const Step steps[] = {
        {VK_RIGHT, {}, 2, 1},  {VK_DOWN, {}, 2, 2},       {VK_END, {}, 5, 2},       {VK_HOME, {}, 1, 2},
        {VK_LEFT, {}, 1, 2},   {VK_UP, {}, 1, 1},         {VK_UP, {}, 1, 1},        {VK_NEXT, {}, 1, 1 + page},
        {VK_PRIOR, {}, 1, 1},  {VK_END, ssCtrl, 5, 49},   {VK_DOWN, {}, 5, 49},     {VK_HOME, ssCtrl, 1, 1},
    };
    for (const auto& s : steps) {
        PressKey(grid, s.key, s.shift);
        EXPECT_EQ(grid->GetCol(), s.col) << "key " << s.key;
        EXPECT_EQ(grid->GetRow(), s.row) << "key " << s.key;
    }
    // The last row scrolled into view and back.
    PressKey(grid, VK_END, ssCtrl);
    EXPECT_EQ(grid->TopRow(), 49 - page + 1);
    PressKey(grid, VK_HOME, ssCtrl);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(GridEngineTest, ShiftExtendsTheSelectionWithRangeSelect)
{
    PressKey(grid, VK_DOWN, ssShift);
    PressKey(grid, VK_RIGHT, ssShift);
    EXPECT_EQ(grid->GetSelection(), (TGridRect{1, 1, 2, 2}));
    PressKey(grid, VK_DOWN);
    EXPECT_EQ(grid->GetSelection(), (TGridRect{2, 3, 2, 3}));
}

TEST_F(GridEngineTest, AfterVScrollOnPageKeysAndUpButNeverDown)
{
    struct Case {
        int startRow;
        WORD key;
        int calls;
    };
    const Case cases[] = {
        {1, VK_UP, 1},    // nothing moves, still called
        {5, VK_UP, 1},   {5, VK_DOWN, 0}, {49, VK_DOWN, 0}, {5, VK_NEXT, 1},
        {5, VK_PRIOR, 1}, {5, VK_LEFT, 0}, {5, VK_RIGHT, 0},
    };
    for (const auto& c : cases) {
        grid->Row = c.startRow;
        grid->VScrolls = 0;
        PressKey(grid, c.key);
        EXPECT_EQ(grid->VScrolls, c.calls) << "row " << c.startRow << " key " << c.key;
    }
}

TEST_F(GridEngineTest, WheelStepMovesTheRowAndAlwaysNotifies)
{
    grid->Row = 48;
    EXPECT_TRUE(grid->WheelStep(+1));
    EXPECT_EQ(grid->GetRow(), 49);
    EXPECT_EQ(grid->VScrolls, 1);
    // On the last row nothing moves, AfterVScroll still runs, step handled.
    EXPECT_TRUE(grid->WheelStep(+1));
    EXPECT_EQ(grid->GetRow(), 49);
    EXPECT_EQ(grid->VScrolls, 2);
    grid->Row = 1;
    EXPECT_TRUE(grid->WheelStep(-1));
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->VScrolls, 3);
    // A handler that takes the step keeps the row and the notification.
    grid->OnMouseWheelDown = [](TObject*, TShiftState, TPoint, bool& handled) { handled = true; };
    EXPECT_TRUE(grid->WheelStep(+1));
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->VScrolls, 3);
}

TEST_F(GridEngineTest, AGridThatGrowsShowsTheRowsScrolledAboveItsTop)
{
    grid->RowCount = 11;
    grid->Row = 8;   // below the six rows the grid shows: it scrolls
    ASSERT_GT(grid->TopRow(), 1);
    grid->SetBounds(0, 0, 400, 24 * 14 + 6 + grid->HorzScrollBar()->sizeHint().height());
    ProcessEvents();
    EXPECT_EQ(grid->TopRow(), 1);   // all ten fit now
    EXPECT_EQ(grid->GetRow(), 8);
    // Grown only part of the way, the grid keeps its last row at the bottom.
    grid->SetBounds(0, 0, 400, 24 * 6 + 6 + grid->HorzScrollBar()->sizeHint().height());
    ProcessEvents();
    grid->Row = 10;
    const int top = grid->TopRow();
    grid->SetBounds(0, 0, 400, 24 * 8 + 6 + grid->HorzScrollBar()->sizeHint().height());
    ProcessEvents();
    EXPECT_LT(grid->TopRow(), top);
    EXPECT_GE(grid->TopRow(), 1);
}

TEST_F(GridEngineTest, VerticalBarRepaintsTopRowsEvenWhenNothingScrolls)
{
    grid->Repainted();
    grid->VScrollAction(QAbstractSlider::SliderMove, grid->TopRow());   // the thumb where it is
    EXPECT_EQ(grid->VScrolls, 1);
    std::set<int> rows = grid->Repainted();
    EXPECT_EQ(rows, (std::set<int>{1, 2}));
    grid->VScrollAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid->TopRow(), 1 + grid->VisibleRowCount());
    EXPECT_EQ(grid->VScrolls, 2);
    grid->HScrollAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->HScrolls, 1);
    EXPECT_EQ(grid->VScrolls, 2);
}

TEST_F(GridEngineTest, PageDownRepaintsTheRowOnePageBelowTheOldTop)
{
    grid->Row = 3;
    int page = grid->VisibleRowCount();
    grid->Repainted();
    PressKey(grid, VK_NEXT);
    EXPECT_EQ(grid->TopRow(), 1 + page);
    // The whole view changed, so the row is among those repainted.
    EXPECT_TRUE(grid->Repainted().count(1 + page));
}

TEST_F(GridEngineTest, ClickOnColumnOneCountsAsDataWithTwoFixedColumns)
{
    grid->FixedCols = 2;
    grid->Row = 3;
    int clicks = 0;
    grid->OnClick = [&](TObject*) { ++clicks; };
    TRect r = grid->CellRect(1, 2);
    ASSERT_GT(r.Width(), 0);
    ClickAt(grid, r.Left + 5, r.Top + 5);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(clicks, 1);
    TRect r0 = grid->CellRect(0, 4);
    ClickAt(grid, r0.Left + 5, r0.Top + 5);
    EXPECT_EQ(grid->GetRow(), 2);
    TRect rh = grid->CellRect(3, 0);
    ClickAt(grid, rh.Left + 5, rh.Top + 5);
    EXPECT_EQ(grid->GetRow(), 2);
}

TEST_F(GridEngineTest, SelectCellMayRefuseAMove)
{
    int clicks = 0;
    grid->OnClick = [&](TObject*) { ++clicks; };
    grid->OnSelectCell = [](TObject*, int c, int, bool& can) { can = c != 3; };
    grid->Col = 3;
    EXPECT_EQ(grid->GetCol(), 1);
    grid->Col = 2;
    PressKey(grid, VK_RIGHT);   // refused
    EXPECT_EQ(grid->GetCol(), 2);
    grid->Col = 2;              // already current: nothing, no OnClick
    EXPECT_EQ(clicks, 3);       // the two setters and the refused key each raise it
}

TEST_F(GridEngineTest, ScrollBarClickScrollsAPage)
{
    QScrollBar* bar = grid->VertScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 50 - grid->VisibleRowCount());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ProcessEvents();
    EXPECT_EQ(grid->TopRow(), 1 + grid->VisibleRowCount());
    EXPECT_EQ(bar->value(), grid->TopRow());
    EXPECT_EQ(grid->VScrolls, 1);
}

TEST_F(GridEngineTest, RowSelectKeepsColumnOne)
{
    grid->FixedCols = 3;
    grid->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    PressKey(grid, VK_DOWN);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetCol(), 1);
    grid->Row = 7;
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetSelection().Right, 5);
}

// A click in a row-select grid selects the row and reports the clicked
// column, to the click handler too; a key moves back to column 1.
TEST_F(GridEngineTest, RowSelectClickReportsTheClickedColumn)
{
    grid->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    std::vector<std::pair<int, int>> clicked;
    grid->OnClick = [&](TObject*) { clicked.emplace_back(grid->GetCol(), grid->GetRow()); };
    for (int col : {3, 1, 4}) {
        const TRect r = grid->CellRect(col, 4);
        ASSERT_GT(r.Width(), 0) << col;
        ClickAt(grid, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
        EXPECT_EQ(grid->GetCol(), col);
        EXPECT_EQ(grid->GetRow(), 4);
        EXPECT_EQ(grid->GetSelection().Left, 1);   // the whole row stays selected
        EXPECT_EQ(grid->GetSelection().Right, grid->ColCount - 1);
    }
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{3, 4}, {1, 4}, {4, 4}}));
    PressKey(grid, VK_DOWN);
    EXPECT_EQ(grid->GetRow(), 5);
    EXPECT_EQ(grid->GetCol(), 1);
}

TEST_F(GridEngineTest, CellRectAndMouseToCellAgree)
{
    grid->SetColWidths(2, 100);
    grid->SetColWidths(3, -1);   // hidden
    TRect r = grid->CellRect(2, 1);
    EXPECT_EQ(r, (TRect{130, 25, 230, 49}));
    int c = 0, rr = 0;
    grid->MouseToCell(r.Left + 1, r.Top + 1, c, rr);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(rr, 1);
    grid->MouseToCell(231, 26, c, rr);   // the hidden column takes no room
    EXPECT_EQ(c, 4);
    EXPECT_EQ(grid->CellRect(3, 1), TRect{});
    grid->MouseToCell(2000, 10, c, rr);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(rr, -1);
    EXPECT_EQ(grid->CellRect(2, 40), TRect{});   // below the view
}

TEST_F(GridEngineTest, ColumnSizingByMouseWhenEnabled)
{
    grid->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing};
    int changed = 0;
    TRect r = grid->CellRect(1, 0);
    QWidget* w = grid->Widget();
    auto send = [&](QEvent::Type t, int x, Qt::MouseButtons bs) {
        QMouseEvent e(t, QPointF(x, 5), w->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, bs, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    (void)changed;
    send(QEvent::MouseButtonPress, r.Right, Qt::LeftButton);
    EXPECT_EQ(grid->GridState(), gsColSizing);
    send(QEvent::MouseButtonRelease, r.Right + 30, Qt::NoButton);
    EXPECT_EQ(grid->GetColWidths(1), 94);
}

TEST_F(GridEngineTest, RaisedFrameOnColumnZeroOnlyBesideTheScrollingRows)
{
    grid->FixedCols = 2;
    grid->Row = 20;   // the view scrolls, so the fixed band starts below row 0
    ASSERT_GT(grid->TopRow(), 0);
    QImage img = grid->PaintToImage();
    QColor light = karst::ui::ColorToQColor(clBtnHighlight);
    QColor face = karst::ui::ColorToQColor(clBtnFace);
    ASSERT_NE(light.rgb(), face.rgb());
    TRect c0 = grid->CellRect(0, grid->TopRow() + 1);
    TRect c1 = grid->CellRect(1, grid->TopRow() + 1);
    TRect h1 = grid->CellRect(1, 0);
    EXPECT_EQ(img.pixelColor(c0.Left + 5, c0.Top).rgb(), light.rgb());
    EXPECT_EQ(img.pixelColor(c1.Left + 5, c1.Top).rgb(), face.rgb());
    EXPECT_EQ(img.pixelColor(h1.Left + 5, h1.Top).rgb(), light.rgb());
}

} // namespace

TEST_F(GridEngineTest, TheSquareBetweenTheScrollBarsIsPaintedLikeAButton)
{
    grid->ColCount = 30;   // both bars shown
    ProcessEvents();
    ASSERT_LT(grid->ClientWidth(), grid->width());
    ASSERT_LT(grid->ClientHeight(), grid->height());
    const QImage shot = grid->grab().toImage();
    const QColor corner = shot.pixelColor(grid->width() - 2, grid->height() - 2);
    const TColor face = karst::ui::ColorToRGB(clBtnFace);
    EXPECT_EQ(corner, QColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF));
}
