/*
 * Checks the report model without printing anything: how lines and cells get their sizes and
 * positions, how merged cells share text and height, and how settings are limited, copied or
 * refused. Most tests build a small grid that is already laid out, change a cell or line, and
 * compare pixel values. Cell setters refresh a cell's required height at once, while line
 * positions and merged rectangles are read after UpdateLayout. Two tests change program-wide
 * state, the wrap switch and the message handler, and put it back before they end.
 */
#include "print/core/ReportModel.h"
#include "print/core/PrintUtils.h"
#include <gtest/gtest.h>

namespace {

// A model of `lines` lines of `cells` cells each, laid out.
std::unique_ptr<TReportModel> Grid(int lines, int cells) {
    auto m = std::make_unique<TReportModel>();
    // The 600 pixels are the width of the whole line, shared among its cells: three cells get 200
    // each.
    for (int i = 0; i < lines; ++i) m->AddLine()->CreateCells(m->LeftMarginPx, cells, 600);
    m->UpdateLayout();
    return m;
}

} // namespace

TEST(ReportModel, DefaultsOfANewModelAndCell) {
    TReportModel m;
    EXPECT_EQ(m.LeftMarginPx, 76);
    EXPECT_EQ(m.BottomMarginPx, 76);
    // The default page size is not the paper size converted to pixels: A4 is 2100 tenths of a
    // millimetre, which converts to 794, yet the width here is 768.
    EXPECT_EQ(m.PageWidth(), 768);
    EXPECT_EQ(m.Pageheight(), 1058);
    EXPECT_EQ(m.PaperName, "A4");
    TReportCell c;
    EXPECT_EQ(c.LogFont().lfHeight, -12);
    EXPECT_EQ(c.LogFont().lfFaceName, "宋体");
    EXPECT_EQ(c.BackColor, clWhite);
    EXPECT_EQ(c.DisplayFormat, -1);
    EXPECT_EQ(c.VertAlign, 1);
}

TEST(ReportModel, SettersClampMarginAndWidth) {
    auto m = Grid(1, 1);
    TReportCell* c = m->Line(0)->Cell(0);
    c->SetTextMargin(3);
    EXPECT_EQ(c->TextMargin(), 5);
    c->SetCellWidth(7);
    EXPECT_EQ(c->CellWidth(), 10);
}

TEST(ReportModel, CellHeights) {
    auto m = Grid(1, 1);
    TReportCell* c = m->Line(0)->Cell(0);
    c->SetCellText("很长的文字很长的文字");
    // The margin of 5 on both sides uses up the whole width of 10, so no room is left for text.
    // The height must still come out as one line: 1 + 14 + 1 = 16.
    c->SetCellWidth(10);
    EXPECT_EQ(c->RequiredHeight, c->TopLineWidth() + 14 + c->BottomLineWidth());
    c->SetCellWidth(200);
    c->SetCellText("");
    EXPECT_EQ(c->RequiredHeight, 12 + 1 + 1 + 2);   // measured as 汉
    TLogFont big = c->LogFont();
    big.lfHeight = -20;
    c->SetLogFont(big);
    // The 4 are the two border lines of 1 pixel and 2 pixels of padding, the same extras as in the
    // 16 of the 12 pixel font.
    EXPECT_EQ(c->RequiredHeight, 20 + 4);
    c->SetLogFont(DefaultLogFont());
    c->SetCellText("ab");
    const int one = c->RequiredHeight;
    // A trailing line break counts as a further line, although no text follows it, and adds
    // another 12 pixels.
    c->SetCellText("ab\r\n");
    EXPECT_EQ(c->RequiredHeight, one + 12);
    c->SetBottomLineWidth(3);
    EXPECT_EQ(c->RequiredHeight, one + 12 + 2);
}

TEST(ReportModel, WrappingNeedsBothSwitches) {
    auto m = Grid(1, 1);
    TReportCell* c = m->Line(0)->Cell(0);
    c->SetCellWidth(60);   // 50 pixels for text: four CJK characters a line
    c->SetCellText("一二三四五六七八九");
    const int single = c->RequiredHeight;
    c->CellWrap = true;
    // CellWrap is a plain field, so setting it measures nothing; the height changes only when
    // CalcHeight runs.
    c->CalcHeight();
    EXPECT_EQ(c->RequiredHeight, single);
    SetReportWrapSwitch(true);
    c->CalcHeight();
    // Nine characters at four a line need three lines, two more than before: 2 × 12 = 24.
    EXPECT_EQ(c->RequiredHeight, single + 24);
    // The switch is global and would change the heights measured by later tests if it stayed on.
    SetReportWrapSwitch(false);
}

TEST(ReportModel, OwnerSpansItsSlavesLines) {
    auto m = Grid(3, 2);
    TReportCell* owner = m->Line(0)->Cell(0);
    owner->SetCellText("A");
    m->Line(1)->Cell(0)->SetCellText("B");
    owner->AddSlave(m->Line(1)->Cell(0));
    owner->AddSlave(m->Line(2)->Cell(0));
    m->UpdateLayout();
    // The owner collects the text of its slaves behind its own, and the slave is left empty, so
    // the text is not held twice.
    EXPECT_EQ(owner->CellText(), "AB");
    EXPECT_EQ(m->Line(1)->Cell(0)->CellText(), "");
    const int h = m->Line(0)->GetLineHeight() + m->Line(1)->GetLineHeight() + m->Line(2)->GetLineHeight();
    EXPECT_EQ(owner->CellRect.Bottom, m->Line(0)->LineTop() + h);
    EXPECT_EQ(m->CheckMerges(), "");
    owner->RemoveSlave(m->Line(2)->Cell(0));
    EXPECT_EQ(m->Line(2)->Cell(0)->OwnerCell, nullptr);
    EXPECT_EQ(owner->SlaveCells.size(), 1u);
}

TEST(ReportModel, MergedBlockGrowsOnlyItsLowestLine) {
    auto m = Grid(3, 2);
    TReportCell* owner = m->Line(0)->Cell(0);
    owner->AddSlave(m->Line(1)->Cell(0));
    owner->AddSlave(m->Line(2)->Cell(0));
    TLogFont huge = owner->LogFont();
    // The owner now needs 100 + 4 = 104 pixels. The upper two lines keep their 16 each and the
    // lowest takes the rest, 104 - 32 = 72.
    huge.lfHeight = -100;
    owner->SetLogFont(huge);
    m->UpdateLayout();
    EXPECT_EQ(m->Line(0)->GetLineHeight(), 16);
    EXPECT_EQ(m->Line(1)->GetLineHeight(), 16);
    EXPECT_GT(m->Line(2)->GetLineHeight(), 16);
    EXPECT_EQ(m->Line(0)->GetLineHeight() + m->Line(1)->GetLineHeight() + m->Line(2)->GetLineHeight(),
              owner->MergedTextHeight);
}

TEST(ReportModel, AddSlaveTakesOverTheSlavesOfASlave) {
    auto m = Grid(3, 1);
    TReportCell* a = m->Line(0)->Cell(0);
    TReportCell* b = m->Line(1)->Cell(0);
    TReportCell* c = m->Line(2)->Cell(0);
    // The order matters: b must already own c when a takes b. The result is flat, with a owning
    // both, because a slave may not keep slaves of its own.
    b->AddSlave(c);
    a->AddSlave(b);
    EXPECT_EQ(a->SlaveCells, (std::vector<TReportCell*>{b, c}));
    EXPECT_TRUE(b->SlaveCells.empty());
    EXPECT_EQ(c->OwnerCell, a);
    EXPECT_EQ(m->CheckMerges(), "");
}

TEST(ReportModel, LayoutStacksLinesFromTheTopMargin) {
    auto m = Grid(3, 3);
    EXPECT_EQ(m->Line(0)->LineTop(), 76);
    EXPECT_EQ(m->Line(1)->LineTop(), 76 + 16);
    const TReportLine* l = m->Line(2);
    EXPECT_EQ(l->Cell(0)->CellLeft(), 76);
    EXPECT_EQ(l->Cell(1)->CellLeft(), 76 + 200);
    EXPECT_EQ(l->LineRect, (TRect{76, 76 + 32, 76 + 600, 76 + 48}));
    // A height set by hand above the 16 the content needs survives the next layout and pushes the
    // following line down.
    m->Line(1)->SetLineHeight(40);
    std::vector<TRect> invalid;
    // Hooked up after Grid has done its first layout, so only rectangles reported from here on are
    // collected.
    m->OnInvalidate = [&](const TRect& r) { invalid.push_back(r); };
    m->UpdateLayout();
    EXPECT_EQ(m->Line(2)->LineTop(), 76 + 16 + 40);
    EXPECT_FALSE(invalid.empty());
}

TEST(ReportModel, ZoomAndPageSize) {
    TReportModel m;
    m.SetZoom(75);
    EXPECT_EQ(m.ControlWidth, 576);
    // 1058 × 0.75 = 793.5, rounded up.
    EXPECT_EQ(m.ControlHeight, 794);
    m.ContinuousPaper = true;
    m.PageWidthMM = 2410;
    m.PageHeightMM = 2794;
    // The zoom is set again after the paper fields, which are plain members, so that the control
    // size is worked out from the new page.
    m.SetZoom(100);
    EXPECT_EQ(m.PageWidth(), TenthMMToPixels(2410));
    EXPECT_EQ(TenthMMToPixels(2100), 794);
    EXPECT_EQ(m.ControlWidth, m.PageWidth());
}

TEST(ReportModel, FieldListAssignmentHasNoEffect) {
    TReportModel m;
    m.FieldListForUpdate().Add("A");
    TStringList other;
    other.Add("B");
    // Assigning a list is ignored; entries get in through FieldListForUpdate, so "A" stays and "B"
    // never arrives.
    m.SetFieldList(other);
    ASSERT_EQ(m.FieldList().Count(), 1);
    EXPECT_EQ(m.FieldList()[0], "A");
}

TEST(ReportModel, ExpressionIndexOutOfRangeIsRefused) {
    TReportModel m;
    std::vector<std::string> shown;
    // Stands in for the message box and answers OK, keeping the texts in call order. It refers to
    // the local vector, so it must be removed before the test returns.
    SetMessageHandler([&](const std::string& t, const std::string&, int) { shown.push_back(t); return idOk; });
    m.SetExpressionCount(2);
    EXPECT_TRUE(m.SetExpressions(1, {"F", "A*B", 6}));
    TExpressInfo e;
    EXPECT_TRUE(m.GetExPressions(1, e));
    EXPECT_EQ(e.Expression, "A*B");
    // A count of 2 allows the indexes 0 and 1; the refused call reports one message and returns
    // false.
    EXPECT_FALSE(m.GetExPressions(2, e));
    EXPECT_FALSE(m.SetExpressions(-1, e));
    EXPECT_EQ(shown, (std::vector<std::string>{"GetExPressions 超出范围！", "SetExpressions 超出范围！"}));
    SetMessageHandler(nullptr);
}

TEST(ReportModel, AssignAndCopyFormat) {
    auto m = Grid(2, 1);
    TReportCell* src = m->Line(0)->Cell(0);
    src->SetCellText("x");
    src->SetTopLineStyle(2);
    src->CellExpression = "*2";
    src->CharacterExtra = 3;
    TReportCell a, b;
    a.Assign(*src);
    // Assign carries over formatting and the expression, but neither the text nor the position.
    EXPECT_EQ(a.CellText(), "");
    EXPECT_EQ(a.TopLineStyle(), 2);
    EXPECT_EQ(a.CellExpression, "*2");
    EXPECT_EQ(a.CellRect, TRect{});
    // With false, CopyFormat leaves out line styles, the expression and the character spacing,
    // which keep their defaults.
    b.CopyFormat(*src, false);
    EXPECT_EQ(b.TopLineStyle(), 0);
    EXPECT_EQ(b.CellExpression, "");
    EXPECT_EQ(b.CharacterExtra, 0);
    // Joining a merged block puts the copy just before the source slave.
    TReportCell* slave = m->Line(1)->Cell(0);
    src->AddSlave(slave);
    TReportLine extra(m.get());
    TReportCell* j = extra.AddCell();
    j->CopyFormat(*slave, true);
    EXPECT_EQ(src->SlaveCells, (std::vector<TReportCell*>{j, slave}));
    EXPECT_EQ(j->OwnerCell, src);
    // The extra line is destroyed before the model, so its cell leaves the block first and src
    // keeps no pointer to it.
    src->RemoveSlave(j);
}

TEST(ReportModel, DrawingWidthsLeaveTheModelAlone) {
    TReportCell c;
    c.SetLeftLineStyle(1);
    c.SetLeftLineWidth(3);
    // A line of style 1 is drawn 1 pixel wide whatever width is stored, while style 0 keeps its 3.
    EXPECT_EQ(c.DrawnLineWidth(c.LeftLineStyle(), c.LeftLineWidth()), 1);
    EXPECT_EQ(c.LeftLineWidth(), 3);
    EXPECT_EQ(c.DrawnLineWidth(0, 3), 3);
}

TEST(ReportModel, SplitWidthsNeverDivideByZero) {
    // The division's remainder goes to the last cell: 100 = 33 + 33 + 34.
    EXPECT_EQ(CellSplitWidths(100, 3), (std::vector<int>{33, 33, 34}));
    // No cell becomes narrower than 10, so 20 pixels give two cells instead of the five asked for.
    // A width below 10 stays one cell.
    EXPECT_EQ(CellSplitWidths(20, 5), (std::vector<int>{10, 10}));
    EXPECT_EQ(CellSplitWidths(5, 4), (std::vector<int>{5}));
    EXPECT_EQ(CellSplitWidths(0, 4), (std::vector<int>{0}));
}

TEST(ReportModel, MergeMadeBeforeTheFirstLayoutGrowsTheLowestLine) {
    TReportModel m;
    // Built by hand instead of with Grid, because the merge has to happen while no line has been
    // laid out yet.
    for (int i = 0; i < 3; ++i) m.AddLine()->CreateCells(m.LeftMarginPx, 1, 300);
    TReportCell* owner = m.Line(0)->Cell(0);
    owner->AddSlave(m.Line(1)->Cell(0));
    owner->AddSlave(m.Line(2)->Cell(0));
    TLogFont huge = owner->LogFont();
    huge.lfHeight = -100;
    owner->SetLogFont(huge);
    m.UpdateLayout();
    EXPECT_EQ(m.Line(0)->GetLineHeight(), 16);
    EXPECT_EQ(m.Line(1)->GetLineHeight(), 16);
    EXPECT_EQ(m.Line(2)->GetLineHeight(), 104 - 32);
}
