// The aligned string grid: attribute look-up order, structure operations
// that keep attributes with their cells, and the cell painter checked on
// rendered images (masked and red cells, the two-level header, the row
// colour of fixed columns, several lines).
#include "KarstAligrid.h"
#include "UiTesting.h"
#include <QApplication>
#include <QMenuBar>
#include <memory>

using namespace karst::uitest;

namespace {

class KarstAligridTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 480);
        form->Show();
        grid = make();
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    TStringKarstGrid* make()
    {
        auto* g = new TStringKarstGrid(form.get());
        g->SetBounds(0, 0, 420, 220);
        g->ColCount = 5;
        g->RowCount = 8;
        return g;
    }
    static QImage cellImage(TStringKarstGrid* g, int c, int r)
    {
        QImage img = g->PaintToImage();
        TRect cr = g->CellRect(c, r);
        return img.copy(cr.Left, cr.Top, cr.Width(), cr.Height());
    }
    std::unique_ptr<TForm> form;
    TStringKarstGrid* grid = nullptr;
};

TEST_F(KarstAligridTest, ClassNamesAndDefaults)
{
    EXPECT_EQ(grid->ClassName(), "TStringKarstGrid");
    EXPECT_EQ(grid->GetAlignment(), TMyAlign::alLeft);
    EXPECT_TRUE(grid->GetEditable());
    EXPECT_EQ(grid->GetSelectedCellColor(), clHighlight);
    EXPECT_EQ(grid->GetSelectedFontColor(), TColor(0xFFFFFF));
    EXPECT_TRUE(grid->GetDrawSelection());
    EXPECT_TRUE(grid->ShowCellHints);
    EXPECT_FALSE(grid->AutoEditNextCell);
    EXPECT_EQ(grid->NextCellEdit, nc_rightdown);
    EXPECT_EQ(grid->NextCellTab, nc_rightdown);
    EXPECT_EQ(grid->AfterLastCellEdit, lc_newcolrow);
    EXPECT_EQ(grid->AfterLastCellTab, lc_first);
    EXPECT_EQ(grid->HintCellCoord(), (TGridCoord{-1, -1}));
    EXPECT_EQ(int(TMyAlign::alCenter), 2);
    EXPECT_EQ(grid->FixedBrush()->GetColor(), grid->GetFixedColor());
    grid->FixedColor = clYellow;
    EXPECT_EQ(grid->FixedBrush()->GetColor(), clYellow);
}

TEST_F(KarstAligridTest, AlignmentLookupOrder)
{
    // Nothing set: the default.
    EXPECT_EQ(grid->GetAlignCell(2, 3), TMyAlign::alLeft);
    grid->Alignment = TMyAlign::alCenter;
    EXPECT_EQ(grid->GetAlignCell(2, 3), TMyAlign::alCenter);
    grid->SetAlignRow(3, TMyAlign::alRight);
    EXPECT_EQ(grid->GetAlignCell(2, 3), TMyAlign::alRight);   // row before default
    grid->SetAlignCol(2, TMyAlign::alLeft);
    EXPECT_EQ(grid->GetAlignCell(2, 3), TMyAlign::alLeft);    // column before row
    grid->SetAlignCell(2, 3, TMyAlign::alCenter);
    EXPECT_EQ(grid->GetAlignCell(2, 3), TMyAlign::alCenter);  // cell before column
    // A fixed cell looks in the fixed lists only.
    EXPECT_EQ(grid->GetAlignCell(2, 0), TMyAlign::alCenter);  // default, not column 2's
    grid->SetFixedAlignRow(0, TMyAlign::alRight);
    EXPECT_EQ(grid->GetAlignCell(2, 0), TMyAlign::alRight);
    grid->SetFixedAlignCol(2, TMyAlign::alLeft);
    EXPECT_EQ(grid->GetAlignCell(2, 0), TMyAlign::alLeft);
    EXPECT_EQ(grid->GetAlignCell(0, 3), TMyAlign::alCenter);  // row 3's list is not the fixed one
}

// Rows given one colour share a brush, yet a row's brush still changes
// alone: the brush a row is handed keeps the colour and its change reaches
// no other row; colouring a row that has its own brush changes that brush;
// an inserted row moves the colours along with their rows.
TEST_F(KarstAligridTest, RowColoursAreSharedYetChangeRowByRow)
{
    for (int r = 1; r <= 6; ++r)
        grid->SetColorRow(r, r % 2 ? clAqua : clYellow);
    EXPECT_EQ(grid->GetCellBrush(1, 1), grid->GetCellBrush(1, 5));
    TMyBrush* own = grid->GetBrushRow(3);
    EXPECT_EQ(own->GetColor(), clAqua);
    EXPECT_TRUE(own->IsChanged());
    EXPECT_NE(grid->GetCellBrush(1, 3), grid->GetCellBrush(1, 1));
    own->Color = clRed;
    const TColor want[] = {clAqua, clYellow, clRed, clYellow, clAqua, clYellow};
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(grid->GetColorRow(r), want[r - 1]) << r;
    EXPECT_EQ(grid->GetColorRow(7), grid->GetColor());
    EXPECT_EQ(grid->GetBrushRow(3), own);
    grid->SetColorRow(3, clLime);
    EXPECT_EQ(own->GetColor(), clLime);
    grid->SetColorRow(1, clYellow);
    grid->SetColorRow(5, clLime);
    EXPECT_EQ(grid->GetColorRow(1), clYellow);
    EXPECT_EQ(grid->GetColorRow(3), clLime);
    EXPECT_EQ(grid->GetColorRow(5), clLime);
    EXPECT_EQ(grid->GetColorCell(2, 2), clYellow);
    // A fresh brush of a row never coloured starts as the grid's, unchanged.
    EXPECT_FALSE(grid->GetBrushRow(7)->IsChanged());
    EXPECT_EQ(grid->GetColorRow(7), grid->GetColor());

    grid->InsertRow(2);
    EXPECT_EQ(grid->GetColorRow(1), clYellow);
    EXPECT_EQ(grid->GetColorRow(2), grid->GetColor());
    EXPECT_EQ(grid->GetColorRow(3), clYellow);
    EXPECT_EQ(grid->GetColorRow(4), clLime);
    EXPECT_EQ(grid->GetBrushRow(4), own);
    EXPECT_EQ(grid->GetColorRow(6), clLime);
}

TEST_F(KarstAligridTest, OtherFamiliesFollowTheSameOrder)
{
    EXPECT_TRUE(grid->GetEditCell(1, 1));
    grid->Editable = false;
    EXPECT_FALSE(grid->GetEditCell(1, 1));
    grid->SetEditRow(1, true);
    EXPECT_TRUE(grid->GetEditCell(1, 1));
    grid->SetEditCol(1, false);
    EXPECT_FALSE(grid->GetEditCell(1, 1));
    EXPECT_FALSE(grid->GetEditCol(1));
    EXPECT_TRUE(grid->GetEditCol(3));   // no own value
    grid->SetEditCell(1, 1, true);
    EXPECT_TRUE(grid->GetEditCell(1, 1));

    // Fonts: the look-up never creates; an own font starts as the grid's.
    EXPECT_EQ(grid->GetCellFont(2, 2), grid->Font);
    TMyFont* rowFont = grid->GetFontRow(2);
    EXPECT_FALSE(rowFont->IsChanged());
    rowFont->Color = clRed;
    EXPECT_TRUE(rowFont->IsChanged());
    EXPECT_EQ(grid->GetCellFont(2, 2), rowFont);
    EXPECT_EQ(grid->GetCellFont(2, 0), grid->Font);   // fixed cell: fixed lists only
    TMyFont* cellFont = grid->GetFontCell(2, 2);
    EXPECT_EQ(grid->GetCellFont(2, 2), cellFont);
    grid->ResetFontCell(2, 2);
    EXPECT_EQ(grid->GetCellFont(2, 2), rowFont);

    // Brushes and colours.
    EXPECT_EQ(grid->GetColorCell(2, 2), grid->GetColor());
    EXPECT_EQ(grid->GetColorCell(0, 2), grid->GetFixedColor());
    grid->SetColorRow(2, clAqua);
    EXPECT_EQ(grid->GetColorRow(2), clAqua);
    EXPECT_EQ(grid->GetColorRow(3), grid->GetColor());
    EXPECT_EQ(grid->GetColorCell(2, 2), clAqua);
    grid->GetBrushCol(2)->Color = clLime;
    EXPECT_EQ(grid->GetColorCell(2, 2), clLime);
    grid->SetColorCell(2, 2, clYellow);
    EXPECT_EQ(grid->GetColorCell(2, 2), clYellow);
    grid->GetBrushFixedRow(0)->Color = clGray;
    EXPECT_EQ(grid->GetColorCell(3, 0), clGray);

    EXPECT_EQ(grid->GetSelectedColorCell(1, 1), clHighlight);
    grid->SetSelectedColorRow(1, clGreen);
    grid->SetSelectedColorCol(1, clNavy);
    EXPECT_EQ(grid->GetSelectedColorCell(1, 1), clNavy);
    EXPECT_EQ(grid->GetSelectedColorCell(2, 1), clGreen);

    EXPECT_EQ(grid->GetHintCell(1, 1), "");
    grid->SetHintCell(1, 1, "提示");
    EXPECT_EQ(grid->GetHintCell(1, 1), "提示");
    EXPECT_EQ(grid->GetHintCell(99, 99), "");   // past the lists: no value
}

TEST_F(KarstAligridTest, InsertColumnKeepsAttributesWithTheirCells)
{
    grid->Cells(1, 2) = "a";
    grid->Cells(2, 2) = "b";
    grid->SetAlignCol(1, TMyAlign::alRight);
    grid->SetAlignCell(2, 2, TMyAlign::alCenter);
    grid->InsertColumn(0);   // below the fixed columns: goes in at 1
    EXPECT_EQ(grid->GetColCount(), 6);
    EXPECT_EQ(grid->GetCells(1, 2), "");
    EXPECT_EQ(grid->GetCells(2, 2), "a");
    EXPECT_EQ(grid->GetCells(3, 2), "b");
    EXPECT_EQ(grid->GetAlignCell(1, 2), TMyAlign::alLeft);
    EXPECT_EQ(grid->GetAlignCell(2, 2), TMyAlign::alRight);
    EXPECT_EQ(grid->GetAlignCell(3, 2), TMyAlign::alCenter);

    grid->SetColorRow(3, clAqua);
    grid->Cells(1, 3) = "r3";
    grid->InsertRow(3);
    EXPECT_EQ(grid->GetRowCount(), 9);
    EXPECT_EQ(grid->GetCells(1, 3), "");
    EXPECT_EQ(grid->GetCells(1, 4), "r3");
    EXPECT_EQ(grid->GetColorRow(4), clAqua);
    EXPECT_EQ(grid->GetColorRow(3), grid->GetColor());
    EXPECT_EQ(grid->GetAlignCell(3, 2), TMyAlign::alCenter);   // row 2 above the insert stays

    grid->ExchangeCols(2, 3);
    EXPECT_EQ(grid->GetCells(2, 2), "b");
    EXPECT_EQ(grid->GetCells(3, 2), "a");
    EXPECT_EQ(grid->GetAlignCell(2, 2), TMyAlign::alCenter);
    EXPECT_EQ(grid->GetAlignCell(3, 2), TMyAlign::alRight);

    grid->RowMoved(4, 1);
    EXPECT_EQ(grid->GetCells(1, 1), "r3");
    EXPECT_EQ(grid->GetColorRow(1), clAqua);
    grid->ColumnMoved(3, 1);
    EXPECT_EQ(grid->GetCells(1, 3), "a");
    EXPECT_EQ(grid->GetAlignCell(1, 3), TMyAlign::alRight);
}

TEST_F(KarstAligridTest, MaskedAndRedCellsOnTheRenderedImage)
{
    TStringKarstGrid* ref = make();
    grid->Col = 4;
    grid->Row = 7;
    ref->Col = 4;
    ref->Row = 7;
    grid->Cells(2, 0) = "成本";
    grid->Cells(2, 1) = "12.5";
    grid->Cells(2, 2) = "  ";
    grid->MaskedCols.Add("2");
    ref->Cells(2, 0) = "成本";
    ref->Cells(2, 1) = "***";
    ref->Cells(2, 2) = "  ";
    EXPECT_EQ(cellImage(grid, 2, 0), cellImage(ref, 2, 0));   // header keeps its title
    EXPECT_EQ(cellImage(grid, 2, 1), cellImage(ref, 2, 1));   // data shows ***
    EXPECT_NE(cellImage(grid, 2, 1), cellImage(ref, 2, 0));
    EXPECT_EQ(cellImage(grid, 2, 2), cellImage(ref, 2, 2));   // blank stays blank

    // Red display: the number negated in its shortest form, nothing for a
    // text that is no number, "0" for an empty cell.
    grid->OnCheckRedDispaly = [](TObject*, int c, int, bool& red, int&) { red = c == 3; };
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {{"-7.50", "7.5"}, {"12.5", "-12.5"}, {"-3", "3"}, {"1,000", ""}, {"", "0"}};
    int row = 1;
    for (const auto& c : cases) {
        grid->Cells(3, row) = c.text;
        ref->Cells(3, row) = c.shown;
        EXPECT_EQ(cellImage(grid, 3, row), cellImage(ref, 3, row)) << c.text;
        ++row;
    }
    EXPECT_NE(cellImage(grid, 3, 1), cellImage(ref, 3, 4));   // the image does show text
}

TEST_F(KarstAligridTest, ShowTwoHeadLeavesRowZeroToTheOwner)
{
    std::vector<int> drawnRows;
    grid->OnDrawCell = [&](TObject*, int, int r, TRect, TGridDrawState) { drawnRows.push_back(r); };
    grid->Cells(1, 0) = "标题";
    grid->ShowTwoHead = true;
    TStringKarstGrid* ref = make();
    QImage withHead = cellImage(grid, 1, 0);
    EXPECT_EQ(withHead, cellImage(ref, 1, 0));   // the empty fixed cell, no title
    EXPECT_EQ(std::count(drawnRows.begin(), drawnRows.end(), 0), 0);
    EXPECT_GT(std::count(drawnRows.begin(), drawnRows.end(), 1), 0);
}

TEST_F(KarstAligridTest, SecondFixedColumnTakesTheRowColour)
{
    grid->FixedCols = 2;
    grid->Row = 2;
    grid->SetColorRow(4, clYellow);
    QImage img = grid->PaintToImage();
    auto colourAt = [&](int c, int r) {
        TRect cr = grid->CellRect(c, r);
        return img.pixelColor(cr.Left + cr.Width() / 2, cr.Top + cr.Height() / 2).rgb();
    };
    EXPECT_EQ(colourAt(1, 4), karst::ui::ColorToQColor(clYellow).rgb());
    EXPECT_EQ(colourAt(1, 2), karst::ui::ColorToQColor(clHighlight).rgb());   // the current row
    EXPECT_EQ(colourAt(1, 3), karst::ui::ColorToQColor(grid->GetColor()).rgb());
    EXPECT_EQ(colourAt(0, 4), karst::ui::ColorToQColor(grid->GetFixedColor()).rgb());
}

TEST_F(KarstAligridTest, CarriageReturnsSplitLines)
{
    grid->DefaultRowHeight = 44;
    TStringKarstGrid* ref = make();
    ref->DefaultRowHeight = 44;
    grid->Col = 4;
    ref->Col = 4;
    grid->Cells(1, 1) = "A\r\nB";
    ref->Cells(1, 1) = "A\rB";
    grid->Cells(2, 1) = "AB";
    EXPECT_EQ(cellImage(grid, 1, 1), cellImage(ref, 1, 1));   // the line feed is dropped
    EXPECT_NE(cellImage(grid, 1, 1), cellImage(grid, 2, 1));
    // Right alignment moves the text, centring too.
    ref->Cells(2, 1) = "AB";
    ref->SetAlignCol(2, TMyAlign::alRight);
    EXPECT_NE(cellImage(grid, 2, 1), cellImage(ref, 2, 1));
}

TEST_F(KarstAligridTest, PaintNotificationsAfterScrolling)
{
    std::string kinds;
    grid->RowCount = 100;
    grid->OnPaint = [&](TObject*, const std::string& k) {
        kinds += k;
        if (k == "H") throw Exception("swallowed");
    };
    grid->VScrollAction(QAbstractSlider::SliderSingleStepAdd);
    grid->HScrollAction(QAbstractSlider::SliderSingleStepAdd);
    PressKey(grid, VK_UP);
    EXPECT_EQ(kinds, "THT");
}

TEST_F(KarstAligridTest, DestroyingOneGridKeepsTheOthersHints)
{
    TStringKarstGrid* other = make();
    other->SetHintCell(1, 1, "仍在");
    delete grid;
    grid = nullptr;
    EXPECT_EQ(other->GetHintCell(1, 1), "仍在");
    TRect r = other->CellRect(1, 1);
    QHelpEvent help(QEvent::ToolTip, QPoint(r.Left + 3, r.Top + 3), other->mapToGlobal(QPoint(r.Left + 3, r.Top + 3)));
    QApplication::sendEvent(other, &help);
    EXPECT_EQ(other->HintCellCoord(), (TGridCoord{1, 1}));
}

} // namespace

TEST_F(KarstAligridTest, AFigureWiderThanItsCellKeepsItsLeadingDigitsAndSign)
{
    // A year's total in a column left narrow: drawn right-aligned, the clip
    // took the sign and the leading digits, and -344438836.81 read as
    // 44438836.81.
    grid->SetColWidths(2, 40);
    grid->SetAlignCol(2, TMyAlign::alRight);
    grid->SetAlignCol(3, TMyAlign::alCenter);
    TStringKarstGrid* left = make();
    left->SetColWidths(2, 40);
    const char* figures[] = {"-344438836.81", "344438836.81", "44438836.81"};
    for (int i = 0; i < 3; ++i) {
        grid->Cells(2, i + 1) = figures[i];
        left->Cells(2, i + 1) = figures[i];
    }
    // Cut at its end, as a left-aligned text is.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(cellImage(grid, 2, r), cellImage(left, 2, r)) << figures[r - 1];
    // A centred text too wide for its cell starts at the left edge as well.
    grid->SetColWidths(3, 40);
    left->SetColWidths(3, 40);
    grid->Cells(3, 1) = "-344438836.81";
    left->Cells(3, 1) = "-344438836.81";
    EXPECT_EQ(cellImage(grid, 3, 1), cellImage(left, 3, 1));
    // A figure that fits stays right-aligned.
    grid->Cells(2, 4) = "5.00";
    left->Cells(2, 4) = "5.00";
    EXPECT_NE(cellImage(grid, 2, 4), cellImage(left, 2, 4));
}
