// Editing the grid of the report control: new tables, merges, splits, equal
// widths, fitting to the paper and grids built from a description.
#include "PrintTestSupport.h"
#include "print/control/ReportControl.h"
#include "UiTesting.h"
#include <gtest/gtest.h>

using namespace Print;

namespace {

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        karst::uitest::TestApplication();
        fake = PrintTest::InstallFakePrinters();
    }
    void TearDown() override { SetPrinterSource(nullptr); }

    // A grid whose lines have the given cell widths, texts "r,c".
    static void Grid(TReportControl& c, const std::vector<std::vector<int>>& widths)
    {
        TReportModel& m = c.Model();
        m.ClearLines();
        for (std::size_t r = 0; r < widths.size(); ++r) {
            TReportLine* l = m.AddLine();
            int left = m.LeftMarginPx;
            for (std::size_t k = 0; k < widths[r].size(); ++k) {
                TReportCell* cell = l->AddCell();
                cell->SetCellLeft(left);
                cell->SetCellWidth(widths[r][k]);
                cell->SetCellText(std::to_string(r) + "," + std::to_string(k));
                left += widths[r][k];
            }
        }
        m.UpdateLayout();
    }
    static std::vector<int> Widths(const TReportLine* l)
    {
        std::vector<int> w;
        for (const auto& c : l->CellList) w.push_back(c->CellWidth());
        return w;
    }
    static std::vector<int> Lefts(const TReportLine* l)
    {
        std::vector<int> w;
        for (const auto& c : l->CellList) w.push_back(c->CellLeft());
        return w;
    }
    std::shared_ptr<PrintTest::FakePrinterSource> fake;
};

} // namespace

TEST_F(EditTest, NewTableFillsThePrintableWidth)
{
    TReportControl c;
    c.NewTable(5, 5);
    const TReportModel& m = c.Model();
    ASSERT_EQ(m.LineCount(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Widths(m.Line(r)), std::vector<int>(5, 128)) << r;
        EXPECT_EQ(m.Line(r)->Cell(0)->CellLeft(), 76);
        EXPECT_EQ(Lefts(m.Line(r)).back(), 76 + 4 * 128);
    }
    EXPECT_EQ(m.Line(1)->LineTop(), m.Line(0)->LineTop() + m.Line(0)->GetLineHeight());
    EXPECT_EQ(m.PaperName, "A4");
    EXPECT_EQ(m.PageWidthMM, 2100);

    // On a table that has lines: "no" keeps it, "yes" replaces it.
    PrintTest::MessageLog log;
    SetMessageHandler([&](const std::string& t, const std::string&, int) {
        log.Texts.push_back(t);
        return idCancel;
    });
    c.NewTable(3, 2);
    EXPECT_EQ(c.Model().LineCount(), 5);
    EXPECT_TRUE(log.Has("当前正在编辑状态是否需要关闭当前文件？"));
    SetMessageHandler([](const std::string&, const std::string&, int) { return idOk; });
    c.NewTable(3, 2);
    EXPECT_EQ(c.Model().LineCount(), 2);
    EXPECT_EQ(c.Model().Line(1)->CellCount(), 3);
    SetMessageHandler(nullptr);
}

TEST_F(EditTest, MergingABlockAndRefusingDifferentSpans)
{
    TReportControl c;
    Grid(c, {{40, 50, 60}, {40, 50, 60}, {40, 50, 60}});
    TReportModel& m = c.Model();
    // 2 x 2 block at the top left.
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(0)->Cell(1));
    c.SelectCell(m.Line(1)->Cell(0));
    c.SelectCell(m.Line(1)->Cell(1));
    c.CombineCells();
    TReportCell* top = m.Line(0)->Cell(0);
    TReportCell* bottom = m.Line(1)->Cell(0);
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{90, 60}));
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{90, 60}));
    EXPECT_EQ(top->CellText(), "0,01,0");   // the right-hand texts are dropped
    ASSERT_EQ(top->SlaveCells.size(), 1u);
    EXPECT_EQ(bottom->OwnerCell, top);
    EXPECT_EQ(m.SelectedCells, std::vector<TReportCell*>{top});
    EXPECT_EQ(m.CheckMerges(), "");

    // Different column spans in two lines merge nothing.
    TReportControl d;
    Grid(d, {{30, 30, 30}, {30, 30, 30}});
    TReportModel& n = d.Model();
    d.SelectCell(n.Line(0)->Cell(0));
    d.SelectCell(n.Line(0)->Cell(1));
    d.SelectCell(n.Line(1)->Cell(1));
    d.SelectCell(n.Line(1)->Cell(2));
    d.CombineCells();
    EXPECT_EQ(Widths(n.Line(0)), (std::vector<int>{30, 30, 30}));
    EXPECT_EQ(Widths(n.Line(1)), (std::vector<int>{30, 30, 30}));
    EXPECT_TRUE(n.Line(1)->Cell(1)->OwnerCell == nullptr);

    // Cells of two lines with a line between them are no rectangle either:
    // merged, the block covered the cell of the line between.
    TReportControl g;
    Grid(g, {{30, 30}, {30, 30}, {30, 30}});
    TReportModel& k = g.Model();
    g.SelectCell(k.Line(0)->Cell(0));
    g.SelectCell(k.Line(2)->Cell(0));
    g.CombineCells();
    EXPECT_TRUE(k.Line(0)->Cell(0)->SlaveCells.empty());
    EXPECT_TRUE(k.Line(2)->Cell(0)->OwnerCell == nullptr);

    // An owner with its neighbour in one line only: the spans differ.
    c.ClearSelection();
    c.SelectCell(top);
    c.SelectCell(m.Line(0)->Cell(1));
    c.CombineCells();
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{90, 60}));
    // With the neighbours of both lines the block grows; the ties stay sound.
    c.ClearSelection();
    c.SelectCell(top);
    c.SelectCell(m.Line(0)->Cell(1));
    c.SelectCell(m.Line(1)->Cell(1));
    c.CombineCells();
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{150}));
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{150}));
    EXPECT_EQ(m.CheckMerges(), "");
}

TEST_F(EditTest, SplittingColumns)
{
    struct Case {
        int width, count;
        std::vector<int> pieces;
    } cases[] = {
        {100, 3, {33, 34, 33}},   // the remainder piece stands next to the cell split
        {20, 5, {10, 10}},        // at most one piece per 12 pixels
        {5, 3, {10}},             // narrower than a piece: left whole
        {60, 1, {60}},
    };
    for (const auto& k : cases) {
        TReportControl c;
        Grid(c, {{k.width, 40}});
        c.SelectCell(c.Model().Line(0)->Cell(0));
        c.SplitCellColumns(k.count);
        std::vector<int> want = k.pieces;
        want.push_back(40);
        if (k.width < 10) want.front() = 10;
        EXPECT_EQ(Widths(c.Model().Line(0)), want) << k.width << "/" << k.count;
    }
    // A merged cell splits in both its lines; the pieces below are its slaves.
    TReportControl c;
    Grid(c, {{100, 40}, {100, 40}});
    TReportModel& m = c.Model();
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(1)->Cell(0));
    c.CombineCells();
    c.SplitCellColumns(2);
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{50, 50, 40}));
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{50, 50, 40}));
    EXPECT_EQ(m.Line(1)->Cell(1)->OwnerCell, m.Line(0)->Cell(1));
    EXPECT_EQ(m.CheckMerges(), "");
}

TEST_F(EditTest, SplittingRowsAndUndoingAVerticalMerge)
{
    TReportControl c;
    Grid(c, {{30, 30, 30, 30}});
    TReportModel& m = c.Model();
    TReportCell* split = m.Line(0)->Cell(1);
    c.SelectCell(split);
    c.SplitCellRows(3);
    ASSERT_EQ(m.LineCount(), 3);
    for (int col : {0, 2, 3}) {
        TReportCell* owner = m.Line(0)->Cell(col);
        EXPECT_EQ(owner->SlaveCells.size(), 2u) << col;
        EXPECT_EQ(m.Line(1)->Cell(col)->OwnerCell, owner) << col;
        EXPECT_EQ(m.Line(2)->Cell(col)->OwnerCell, owner) << col;
    }
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m.Line(r)->Cell(1)->OwnerCell, nullptr) << r;
        EXPECT_FALSE(m.Line(r)->Cell(1)->IsOwner()) << r;
    }
    EXPECT_EQ(m.CheckMerges(), "");

    // A cell merged over further lines is unmerged, nothing else.
    c.ClearSelection();
    TReportCell* owner = m.Line(0)->Cell(0);
    c.SelectCell(owner);
    EXPECT_EQ(c.SelectedSlaveCount(), 2);
    c.SplitCellRows(3);
    EXPECT_EQ(m.LineCount(), 3);
    EXPECT_FALSE(owner->IsOwner());
    EXPECT_EQ(m.Line(1)->Cell(0)->OwnerCell, nullptr);
    EXPECT_EQ(m.CheckMerges(), "");
}

TEST_F(EditTest, LinesAndCellsAddedInsertedDeleted)
{
    TReportControl c;
    Grid(c, {{30, 40}, {50, 60, 70}});
    TReportModel& m = c.Model();
    c.AddLine();
    ASSERT_EQ(m.LineCount(), 3);
    EXPECT_EQ(Widths(m.Line(2)), (std::vector<int>{50, 60, 70}));
    EXPECT_EQ(m.Line(2)->Cell(0)->CellText(), "");

    c.SelectCell(m.Line(0)->Cell(1));
    c.InsertLine();
    ASSERT_EQ(m.LineCount(), 4);
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{30, 40}));
    EXPECT_EQ(m.Line(1)->Cell(0)->CellText(), "0,0");
    // Two selected cells: no line is added.
    c.SelectCell(m.Line(3)->Cell(0));
    c.AddLine();
    EXPECT_EQ(m.LineCount(), 4);

    c.ClearSelection();
    c.SelectCell(m.Line(1)->Cell(0));
    c.AddCell();
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{30, 40, 40}));
    c.InsertCell();
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{30, 30, 40, 40}));

    c.ClearSelection();
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(0)->Cell(1));
    c.DeleteCells();   // a line left without cells goes
    EXPECT_EQ(m.LineCount(), 3);
    EXPECT_TRUE(m.SelectedCells.empty());

    c.SelectCell(m.Line(2)->Cell(1));
    c.DeleteLines();
    EXPECT_EQ(m.LineCount(), 2);
    EXPECT_EQ(m.CheckMerges(), "");

    // Deleting a merged owner takes its slaves; the lines above stay.
    Grid(c, {{30, 30}, {30, 30}});
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(1)->Cell(0));
    c.CombineCells();
    c.DeleteCells();
    EXPECT_EQ(Widths(m.Line(0)), std::vector<int>{30});
    EXPECT_EQ(Widths(m.Line(1)), std::vector<int>{30});
    EXPECT_EQ(m.CheckMerges(), "");
}

TEST_F(EditTest, EqualWidthsHeightsAndFitting)
{
    TReportControl c;
    Grid(c, {{30, 51, 20}, {40, 40, 40}});
    TReportModel& m = c.Model();
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(0)->Cell(1));
    c.SetCellsWidthEqual();
    EXPECT_EQ(Widths(m.Line(0)), (std::vector<int>{40, 41, 20}));
    EXPECT_TRUE(m.SelectedCells.empty());

    m.Line(0)->SetLineHeight(20);
    m.Line(1)->SetLineHeight(31);
    m.UpdateLayout();
    c.SelectCell(m.Line(0)->Cell(0));
    c.SelectCell(m.Line(1)->Cell(0));
    c.SetLinesHeightEqual();
    EXPECT_EQ(m.Line(0)->LineHeight(), 25);
    EXPECT_EQ(m.Line(1)->LineHeight(), 25);
    c.SelectCell(m.Line(1)->Cell(2));
    c.ChangeLineHeight(+1);
    EXPECT_EQ(m.Line(1)->LineHeight(), 26);
    c.ChangeLineHeight(-1);
    EXPECT_EQ(m.Line(1)->LineHeight(), 25);
    c.SetLineHeight(40);
    EXPECT_EQ(m.Line(1)->LineHeight(), 40);
    EXPECT_EQ(c.FirstSelectedLineHeight(), 40);

    // Fitting: a line at the printable width is unchanged; a wider one
    // shrinks in proportion; no cell ever gets narrower than 10 pixels.
    const int printable = m.PageWidth() - m.LeftMarginPx - m.RightMarginPx;
    Grid(c, {{printable - 200, 200}, {printable * 2 - 100, 100}, {printable + 400, 5, 5}});
    const auto before = Widths(m.Line(0));
    c.FitToPaper(false);
    EXPECT_EQ(Widths(m.Line(0)), before);
    EXPECT_EQ(Widths(m.Line(1)), (std::vector<int>{printable - 50, 50}));
    for (int w : Widths(m.Line(2))) EXPECT_GE(w, 10);
    EXPECT_EQ(m.Line(1)->Cell(1)->CellLeft() + m.Line(1)->Cell(1)->CellWidth(), m.PageWidth() - m.RightMarginPx);
}

TEST_F(EditTest, AttributesOfTheSelection)
{
    TReportControl c;
    Grid(c, {{60, 60}});
    TReportModel& m = c.Model();
    TReportCell* a = m.Line(0)->Cell(0);
    TReportCell* b = m.Line(0)->Cell(1);
    c.SelectCell(a);
    c.SelectCell(b);
    c.SetCellAlign(2, 0);
    c.SetCellColor(0x0000FF, 0x00FF00);
    c.SetCellDiagonal(0x101);
    c.SetCellLines({false, 0, 1}, {true, 1, 2}, {true, 0, 3}, {false, 0, 1});
    c.SetCellText("合计");
    c.SetCellFormat(2, true);
    c.SetCellsWrap(true);
    for (TReportCell* x : {a, b}) {
        EXPECT_EQ(x->HorzAlign, 2);
        EXPECT_EQ(x->VertAlign, 0);
        EXPECT_EQ(x->TextColor, 0x0000FF);
        EXPECT_EQ(x->Diagonals, 0x101);
        EXPECT_FALSE(x->LeftLine());
        EXPECT_EQ(x->TopLineStyle(), 1);
        EXPECT_EQ(x->RightLineWidth(), 3);
        EXPECT_TRUE(x->CellWrap);
    }
    EXPECT_TRUE(m.Wrap);
    // Text and format go to the first selected cell only.
    EXPECT_EQ(a->CellText(), "合计");
    EXPECT_EQ(b->CellText(), "0,1");
    EXPECT_EQ(a->DisplayFormat, 2);
    EXPECT_TRUE(a->AccountFormat);
    EXPECT_EQ(b->DisplayFormat, -1);
}

TEST_F(EditTest, GridFromADescription)
{
    Tcell cells[] = {
        {"标题", 65536, 16, 0, 1, 0, 1, 0, 1, 0, 1, 0, -1, 1, 1},
        {"品名", 200, 9, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 0, 2},
        {"#数量", 150, 9, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 2, 1},
    };
    TLineDescription lines[] = {{30, 1, &cells[0]}, {20, 2, &cells[1]}};
    TReportDescription d{"进货单.KTX", 20, 20, 20, 20, 0, 2, lines};
    TReportControl c;
    ASSERT_TRUE(c.BuildFromDescription(d));
    const TReportModel& m = c.Model();
    ASSERT_EQ(m.LineCount(), 2);
    EXPECT_EQ(m.LeftMarginPx, 76);
    EXPECT_EQ(m.Line(0)->Cell(0)->CellWidth(), 768 - 152 - 28);
    EXPECT_EQ(m.Line(0)->LineHeight(), 30);
    const TReportCell* p = m.Line(1)->Cell(0);
    EXPECT_EQ(p->CellText(), "品名");
    EXPECT_EQ(p->LeftLineWidth(), 2);
    EXPECT_TRUE(p->CellWrap);
    EXPECT_EQ(p->DisplayFormat, 2);
    EXPECT_EQ(p->VertAlign, 2);
    EXPECT_EQ(p->LogFont().lfCharSet, 134);
    EXPECT_EQ(p->LogFont().lfHeight, -12);
    EXPECT_EQ(m.Line(1)->Cell(1)->HorzAlign, 2);

    // Landscape swaps the page; an empty list of lines fails.
    TReportDescription land{"x.KTX", 10, 10, 10, 10, 1, 0, nullptr};
    TReportControl e;
    EXPECT_FALSE(e.BuildFromDescription(land));
    EXPECT_EQ(e.Model().PageWidth(), 1058);
    EXPECT_EQ(e.Model().Borientation, 1);

    // A record outside the line is refused.
    try {
        GetCellRecord(lines[1], 2);
        FAIL() << "no error";
    } catch (const std::exception& ex) {
        EXPECT_STREQ(ex.what(), "超出系统范围！");
    }
}

namespace {
// What is wrong with the merged blocks: a lower cell of a block that does
// not stand under its owner, or two of a block's cells on one line.
std::string BlockFault(const TReportModel& m)
{
    for (const auto& l : m.Lines)
        for (const auto& c : l->CellList) {
            std::vector<const TReportLine*> seen;
            for (const TReportCell* s : c->SlaveCells) {
                if (s->CellLeft() != c->CellLeft() || s->CellWidth() != c->CellWidth())
                    return "lower cell at " + std::to_string(s->CellLeft()) + "/" + std::to_string(s->CellWidth()) +
                           " under its owner at " + std::to_string(c->CellLeft()) + "/" + std::to_string(c->CellWidth());
                if (std::find(seen.begin(), seen.end(), s->OwnerLine) != seen.end()) return "two cells of a block on one line";
                seen.push_back(s->OwnerLine);
            }
        }
    return m.CheckMerges();
}
} // namespace

// Edits beside a block merged over two lines keep the block in its
// columns: it covered cells of the lower line it does not hold, and its
// own lower cell lay elsewhere, hidden.
TEST_F(EditTest, ABlockMergedOverLinesKeepsItsColumnsThroughEdits)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> grid;
        std::pair<int, int> block;   // the block's column on line 0 and on line 1
        std::function<void(TReportControl&)> edit;
        std::vector<int> line0, line1;
    };
    auto select = [](TReportControl& c, std::initializer_list<std::pair<int, int>> cells) {
        c.ClearSelection();
        for (auto [l, k] : cells) c.SelectCell(c.Model().Line(l)->Cell(k));
    };
    const Case cases[] = {
        // The lower line goes on to the right of the block: the piece split
        // off below stands next to the block's lower cell, not at the end.
        {"split in columns", {{100, 100}, {100, 100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{0, 1}}); c.SplitCellColumns(2); }, {100, 50, 50}, {100, 50, 50, 100}},
        // A cell added after the block's lower cell is a cell of that line,
        // not a second lower cell of the block.
        {"cell added", {{100, 100}, {100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{1, 0}}); c.AddCell(); }, {100, 100}, {100, 100, 100}},
        // Equal widths give the block's lower cell its new width too.
        {"equal widths", {{100, 200}, {100, 200}}, {0, 0},
         [&](TReportControl& c) { select(c, {{0, 0}, {0, 1}}); c.SetCellsWidthEqual(); }, {150, 150}, {150, 200}},
        // A cell inserted or deleted on the owner's line alone would move
        // the owner and not its lower cell: nothing is done.
        {"cell inserted before the block", {{100, 100}, {100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{0, 0}}); c.InsertCell(); }, {100, 100}, {100, 100}},
        {"cell inserted before the owner", {{100, 100}, {100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{0, 1}}); c.InsertCell(); }, {100, 100}, {100, 100}},
        {"cell deleted before the block", {{100, 100}, {100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{0, 0}}); c.DeleteCells(); }, {100, 100}, {100, 100}},
        // Fitted to the paper, the block's edges scale alike on both lines:
        // each width rounded on its own left the block a pixel off its
        // lower cell.
        {"fitted to the paper", {{60, 251}, {30, 30, 251}}, {1, 2},
         [&](TReportControl& c) { c.FitToPaper(false); }, {119, 497}, {59, 60, 497}},
        // Cells of both lines go, and the block moves as one.
        {"column deleted", {{100, 100}, {100, 100}}, {1, 1},
         [&](TReportControl& c) { select(c, {{0, 0}, {1, 0}}); c.DeleteCells(); }, {100}, {100}},
    };
    for (const Case& k : cases) {
        TReportControl c;
        Grid(c, k.grid);
        TReportModel& m = c.Model();
        select(c, {{0, k.block.first}, {1, k.block.second}});
        c.CombineCells();
        ASSERT_EQ(BlockFault(m), "") << k.name;
        TReportCell* owner = c.Model().SelectedCells.front();
        k.edit(c);
        EXPECT_EQ(BlockFault(m), "") << k.name;
        EXPECT_EQ(Widths(m.Line(0)), k.line0) << k.name;
        EXPECT_EQ(Widths(m.Line(1)), k.line1) << k.name;
        // The block reaches to the foot of its lower line, no further.
        EXPECT_EQ(owner->CellRect.Bottom, m.Line(1)->LineTop() + m.Line(1)->GetLineHeight()) << k.name;
    }
}
