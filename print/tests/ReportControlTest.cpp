// The report control: drawing of cells, selection, the mouse, typing, page
// lists and margins.
#include "PrintTestSupport.h"
#include "print/control/CellPainter.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "UiTesting.h"
#include <QPlainTextEdit>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <fstream>
#include <gtest/gtest.h>

using namespace Print;

namespace {

void Send(QWidget* w, QEvent::Type t, Qt::KeyboardModifiers mods, QPoint p)
{
    const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, QPointF(p), QPointF(p), b, held, mods);
    QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, Qt::KeyboardModifiers m, QPoint p) { Send(w, QEvent::MouseButtonPress, m, p); }
void Release(QWidget* w, Qt::KeyboardModifiers m, QPoint p) { Send(w, QEvent::MouseButtonRelease, m, p); }
void Click(QWidget* w, Qt::KeyboardModifiers m, QPoint p)
{
    Press(w, m, p);
    Release(w, m, p);
}

struct Op {
    std::string Kind;
    int X1, Y1, X2, Y2;
    TColor Color;
    int Width, Style;
    std::string Text;
    double Squeeze = 1.0;
};

class RecordingCanvas : public ICellCanvas {
public:
    std::vector<Op> Ops;
    void Save() override {}
    void Restore() override {}
    void FillRect(const TRect& r, TColor c) override { Ops.push_back({"fill", r.Left, r.Top, r.Right, r.Bottom, c, 0, 0, {}}); }
    void Line(int x1, int y1, int x2, int y2, TColor c, int w, int s) override { Ops.push_back({"line", x1, y1, x2, y2, c, w, s, {}}); }
    void TextLine(int x, int y, const std::string& t, const TLogFont&, TColor c, int, double squeeze) override
    {
        Ops.push_back({"text", x, y, 0, 0, c, 0, 0, t, squeeze});
    }
    void Picture(const TRect& r, const QImage&) override { Ops.push_back({"picture", r.Left, r.Top, r.Right, r.Bottom, 0, 0, 0, {}}); }
    // Lines drawn in a colour (background bands of the top edge left out).
    std::vector<Op> Lines(TColor c) const
    {
        std::vector<Op> v;
        for (const auto& o : Ops)
            if (o.Kind == "line" && o.Color == c) v.push_back(o);
        return v;
    }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        karst::uitest::TestApplication();
        fake = PrintTest::InstallFakePrinters();
    }
    void TearDown() override { SetPrinterSource(nullptr); }
    // A grid of rows x cols cells 60 wide (the first line starts at the
    // margin), borders hidden when `bare`.
    void Grid(TReportControl& c, int rows, int cols, bool bare)
    {
        TReportModel& m = c.Model();
        m.ClearLines();
        for (int r = 0; r < rows; ++r) {
            TReportLine* l = m.AddLine();
            l->CreateCells(m.LeftMarginPx, cols, 60 * cols);
            if (bare)
                for (int k = 0; k < cols; ++k) {
                    TReportCell* cell = l->Cell(k);
                    cell->SetLeftLine(false);
                    cell->SetTopLine(false);
                    cell->SetRightLine(false);
                    cell->SetBottomLine(false);
                }
        }
        m.UpdateLayout();
        c.UpdatePageSize();
    }
    std::shared_ptr<PrintTest::FakePrinterSource> fake;
};

} // namespace

TEST_F(ControlTest, DrawCellBordersPerView)
{
    TReportControl c;
    Grid(c, 2, 2, true);
    TReportModel& m = c.Model();
    struct Case {
        int line, cell, mode;
        int grey;   // grey lines expected
    } cases[] = {
        {0, 0, 1, 0},   // print view: no shown border, no line
        {1, 1, 1, 0},
        {0, 0, 0, 4},   // design view, first line and column: all four grey
        {0, 1, 0, 3},   // first line only: top, right, bottom
        {1, 0, 0, 3},   // first column only: left, right, bottom
        {1, 1, 0, 2},   // elsewhere: right and bottom
    };
    for (const auto& k : cases) {
        RecordingCanvas rc;
        DrawCell(*m.Line(k.line)->Cell(k.cell), rc, k.mode);
        EXPECT_EQ(static_cast<int>(rc.Lines(kGreyLine).size()), k.grey) << k.line << "," << k.cell << " mode " << k.mode;
        EXPECT_TRUE(rc.Lines(clBlack).empty());
    }
    // Shown borders: black in both views; the right and bottom ones always.
    TReportCell* cell = m.Line(1)->Cell(1);
    cell->SetRightLine(true);
    cell->SetBottomLine(true);
    for (int mode : {0, 1}) {
        RecordingCanvas rc;
        DrawCell(*cell, rc, mode);
        ASSERT_EQ(rc.Lines(clBlack).size(), 2u) << mode;
        const TRect& r = cell->CellRect;
        EXPECT_EQ(rc.Lines(clBlack)[0].X1, r.Right);
        EXPECT_EQ(rc.Lines(clBlack)[1].Y1, r.Bottom);
        EXPECT_TRUE(rc.Lines(kGreyLine).empty());
    }
}

TEST_F(ControlTest, DashedBorderIsDrawnOnePixelWideAndTheModelKeepsItsWidth)
{
    TReportControl c;
    Grid(c, 1, 1, false);
    TReportCell* cell = c.Model().Line(0)->Cell(0);
    cell->SetBottomLineStyle(1);
    cell->SetBottomLineWidth(3);
    cell->SetLeftLineWidth(3);
    RecordingCanvas rc;
    DrawCell(*cell, rc, 1);
    const auto black = rc.Lines(clBlack);
    ASSERT_EQ(black.size(), 4u);
    EXPECT_EQ(black[0].Width, 3);   // solid left border keeps its width
    EXPECT_EQ(black[3].Width, 1);   // dashed bottom drawn one pixel wide
    EXPECT_EQ(black[3].Style, 1);
    EXPECT_EQ(cell->BottomLineWidth(), 3);
    // The top edge is laid over a band of the background first.
    EXPECT_EQ(rc.Lines(clWhite).size(), 1u);
}

TEST_F(ControlTest, DiagonalsTextAndBackground)
{
    TReportControl c;
    Grid(c, 1, 1, true);
    TReportCell* cell = c.Model().Line(0)->Cell(0);
    cell->Diagonals = 0x1 | 0x2 | 0x4 | 0x100 | 0x200 | 0x400;
    cell->BackColor = 0x00FFFF;
    cell->SetCellText("合计");
    cell->HorzAlign = 2;
    c.Model().UpdateLayout();
    RecordingCanvas rc;
    DrawCell(*cell, rc, 1);
    const TRect& r = cell->CellRect;
    const int midY = (r.Top + r.Bottom + 1) / 2, midX = (r.Left + r.Right + 1) / 2;
    std::vector<std::array<int, 4>> want = {
        {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, {r.Left + 1, r.Top + 1, r.Right - 1, midY},
        {r.Left + 1, r.Top + 1, midX, r.Bottom - 1},        {r.Right - 1, r.Top + 1, r.Left + 1, r.Bottom - 1},
        {r.Right - 1, r.Top + 1, r.Left + 1, midY},         {r.Right - 1, r.Top + 1, midX, r.Bottom - 1},
    };
    std::vector<std::array<int, 4>> got;
    for (const auto& o : rc.Lines(clBlack)) got.push_back({o.X1, o.Y1, o.X2, o.Y2});
    EXPECT_EQ(got, want);
    ASSERT_EQ(rc.Ops.front().Kind, "fill");
    EXPECT_EQ(rc.Ops.front().X2, r.Right + 1);
    EXPECT_EQ(rc.Ops.front().Y2, r.Bottom + 1);
    const Op& text = rc.Ops.back();
    EXPECT_EQ(text.Text, "合计");
    EXPECT_EQ(text.X1 + FontMeasurer().TextWidth(cell->LogFont(), "合计", 0), cell->TextRect.Right);
    // A slave draws nothing.
    RecordingCanvas none;
    TReportCell slave;
    slave.OwnerCell = cell;
    DrawCell(slave, none, 0);
    EXPECT_TRUE(none.Ops.empty());
}

// A figure wider than its column: aligned right or centred it began left of
// the cell and was cut there, so 1,234,567.89 printed as "34,567.89". A
// line too wide is drawn narrower from the left edge of its rectangle; one
// that would have to shrink past half its width is cut at its end, its
// leading digits still shown.
TEST_F(ControlTest, AFigureWiderThanItsCellKeepsItsLeadingDigits)
{
    InstallFontMeasurer();
    TReportControl c;
    const std::string figure = "1,234,567.89";
    struct Case {
        const char* what;
        int align;
        double widthOfText;   // the text rectangle as a share of the figure's width
    } cases[] = {
        {"right, a little too narrow", 2, 0.8},  {"centred, a little too narrow", 1, 0.8},
        {"left, a little too narrow", 0, 0.8},   {"right, far too narrow", 2, 0.3},
        {"right, room to spare", 2, 1.5},        {"centred, room to spare", 1, 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Grid(c, 1, 1, true);
        TReportCell* cell = c.Model().Line(0)->Cell(0);
        cell->HorzAlign = k.align;
        cell->SetCellText(figure);
        const int w = FontMeasurer().TextWidth(cell->LogFont(), figure, 0);
        cell->SetCellWidth(static_cast<int>(w * k.widthOfText) + cell->CellWidth() - cell->TextRect.Width());
        c.Model().UpdateLayout();
        const TRect& t = cell->TextRect;
        RecordingCanvas rc;
        DrawCell(*cell, rc, 1);
        ASSERT_EQ(rc.Ops.back().Kind, "text");
        const Op& text = rc.Ops.back();
        EXPECT_EQ(text.Text, figure);
        EXPECT_GE(text.X1, t.Left) << "the figure begins inside its cell";
        if (w <= t.Width()) {
            EXPECT_EQ(text.Squeeze, 1.0);
            const int want = k.align == 2 ? t.Right - w : t.Left + (t.Width() - w) / 2;
            EXPECT_EQ(text.X1, want) << "a figure that fits is placed as before";
        } else if (t.Width() >= w * kLeastSqueeze) {
            EXPECT_EQ(text.X1, t.Left);
            EXPECT_NEAR(text.Squeeze * w, t.Width(), 0.5) << "drawn whole, as wide as the cell";
        } else {
            EXPECT_EQ(text.X1, t.Left);
            EXPECT_EQ(text.Squeeze, kLeastSqueeze) << "no narrower than half, cut at its end";
        }
    }

    // The painter draws the squeezed line at that width: its ink lies in the
    // cell and is the width of the whole figure's ink times the squeeze.
    auto ink = [&](int cellWidth, int align, int& left, int& right) {
        Grid(c, 1, 1, true);
        TReportCell* cell = c.Model().Line(0)->Cell(0);
        cell->HorzAlign = align;
        cell->SetCellText(figure);
        cell->SetCellWidth(cellWidth);
        c.Model().UpdateLayout();
        QImage img(1000, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TPainterCellCanvas canvas(p);
            DrawCell(*cell, canvas, 1);
        }
        left = img.width();
        right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return cell->TextRect;
    };
    Grid(c, 1, 1, true);
    const int w = FontMeasurer().TextWidth(c.Model().Line(0)->Cell(0)->LogFont(), figure, 0);
    int l0 = 0, r0 = 0, l1 = 0, r1 = 0;
    ink(w + 40, 0, l0, r0);
    const TRect t = ink(w * 3 / 4 + 10, 2, l1, r1);
    ASSERT_GT(r0, l0);
    ASSERT_GT(r1, l1);
    EXPECT_GE(l1, t.Left);
    EXPECT_LE(r1, t.Right);
    EXPECT_NEAR(r1 - l1, (r0 - l0) * static_cast<double>(t.Width()) / w, 3.0);
    SetTextMeasurer(nullptr);
}

TEST_F(ControlTest, PicturesOfEveryOfferedFormat)
{
    PrintTest::TempFolder dir("pictures");
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (const char* ext : {"bmp", "png", "jpg", "ico"}) {
        const auto file = dir.Path / (std::string("p.") + ext);
        ASSERT_TRUE(img.save(QString::fromStdString(file.string()))) << ext;
        const QImage back = LoadBmpPicture(file.string());
        EXPECT_FALSE(back.isNull()) << ext;
        EXPECT_EQ(back.width(), 8) << ext;
    }
    // A GIF of one pixel, written byte for byte (Qt reads GIF, it does not write it).
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, ',', 0, 0, 0, 0,
                                 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    {
        std::ofstream f(dir.Path / "p.gif", std::ios::binary);
        f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    EXPECT_EQ(LoadBmpPicture((dir.Path / "p.gif").string()).width(), 1);
    // A picture under a misleading extension is still read by its content.
    std::filesystem::copy_file(dir.Path / "p.png", dir.Path / "q.bmp");
    EXPECT_EQ(LoadBmpPicture((dir.Path / "q.bmp").string()).width(), 8);
    EXPECT_TRUE(LoadBmpPicture((dir.Path / "missing.bmp").string()).isNull());
}

TEST_F(ControlTest, AWrappedTextIsMeasuredAtTheWidthItIsDrawnIn)
{
    // A wrapping cell is as high as its text broken at its text rectangle,
    // where it is drawn: measured a pixel or two wider, a text just wider
    // than the rectangle counted one line, was drawn on two and lost the
    // second below the cell (a 规格 of "24寸" printed as "24").
    InstallFontMeasurer();
    const bool wrapBefore = ReportWrapSwitch();
    SetReportWrapSwitch(true);
    TReportControl c;
    Grid(c, 2, 2, false);
    TReportModel& m = c.Model();
    const std::string text = "24寸Y300";
    const int w = FontMeasurer().TextWidth(m.Line(0)->Cell(0)->LogFont(), text, 0);
    const int lh = FontMeasurer().LineHeight(m.Line(0)->Cell(0)->LogFont());
    struct Case { const char* what; int extra; bool merged; } cases[] = {
        {"the text as wide as the cell less its margins", 10, false},
        {"one pixel more", 11, false},
        {"two pixels more: one line", 12, false},
        {"a merged block as wide as its text and margins", 10, true},
        {"a merged block one pixel wider", 11, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Grid(c, 2, 2, false);
        TReportCell* cell = m.Line(0)->Cell(0);
        if (k.merged) cell->AddSlave(m.Line(1)->Cell(0));
        cell->CellWrap = true;
        cell->SetCellText(text);
        cell->SetCellWidth(w + k.extra);
        m.UpdateLayout();
        RecordingCanvas rc;
        DrawCell(*cell, rc, 1);
        std::string drawn;
        int lines = 0;
        for (const auto& o : rc.Ops) {
            if (o.Kind != "text") continue;
            drawn += o.Text;
            ++lines;
            EXPECT_LE(o.Y1 + lh, cell->TextRect.Bottom) << "line " << lines << " \"" << o.Text << "\" below the text rectangle";
        }
        EXPECT_EQ(drawn, text);
        EXPECT_EQ(lines, cell->TextRect.Width() >= w ? 1 : 2);
    }
    SetReportWrapSwitch(wrapBefore);
    SetTextMeasurer(nullptr);
}

TEST_F(ControlTest, PicturesComeOnlyFromTheLibraryFolder)
{
    // A template names its pictures in the library's folder; a name that
    // leads out of it (an absolute path, "..") draws nothing, so a style file
    // from outside cannot put other files of the operator on the page.
    PrintTest::TempFolder root("picroot");
    const auto home = root.Path / "lib";
    std::filesystem::create_directories(home / "sub");
    const char* before = std::getenv("PRINT_HOME");
    const std::string saved = before ? before : "";
    ::setenv("PRINT_HOME", home.c_str(), 1);
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (const auto& f : {home / "logo.png", home / "sub" / "mark.png", root.Path / "private.png"})
        ASSERT_TRUE(img.save(QString::fromStdString(f.string())));
    TReportControl c;
    Grid(c, 1, 1, true);
    TReportCell* cell = c.Model().Line(0)->Cell(0);
    struct Case { std::string name; bool drawn; } cases[] = {
        {"logo.png", true},
        {"sub/mark.png", true},
        {"missing.png", false},
        {"", false},
        {(root.Path / "private.png").string(), false},
        {"../private.png", false},
        {"sub/../../private.png", false},
    };
    for (const auto& k : cases) {
        cell->PictureFile = k.name;
        RecordingCanvas rc;
        DrawCell(*cell, rc, 1);
        const bool drawn = std::any_of(rc.Ops.begin(), rc.Ops.end(), [](const Op& o) { return o.Kind == "picture"; });
        EXPECT_EQ(drawn, k.drawn) << k.name;
    }
    if (before) ::setenv("PRINT_HOME", saved.c_str(), 1);
    else ::unsetenv("PRINT_HOME");
}

TEST_F(ControlTest, MouseSelectionZoomAndShift)
{
    TReportControl c;
    Grid(c, 3, 3, false);
    TReportModel& m = c.Model();
    const TRect r = m.Line(1)->Cell(1)->CellRect;
    const QPoint inside(r.Left + 20, r.Top + 5);
    Click(&c, Qt::NoModifier, inside);
    ASSERT_EQ(m.SelectedCells.size(), 1u);
    EXPECT_EQ(m.SelectedCells[0], m.Line(1)->Cell(1));
    // Shift-click (grid not locked) inside the printable area changes nothing.
    const TRect r2 = m.Line(2)->Cell(2)->CellRect;
    Click(&c, Qt::ShiftModifier, QPoint(r2.Left + 20, r2.Top + 5));
    ASSERT_EQ(m.SelectedCells.size(), 1u);
    // At zoom 50 a click only restores zoom 100.
    c.SetZoom(50);
    Click(&c, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(c.Zoom(), 100);
    EXPECT_EQ(m.SelectedCells.size(), 1u);
    // Rubber band over two lines.
    c.MouseDownX = m.Line(0)->Cell(0)->CellRect.Left + 2;
    c.MouseDownY = m.Line(0)->Cell(0)->CellRect.Top + 2;
    c.SelectCellsInRect(m.Line(1)->Cell(1)->CellRect.Left + 2, m.Line(1)->Cell(1)->CellRect.Top + 2, false);
    EXPECT_EQ(m.SelectedCells.size(), 4u);
    // Read only: nothing happens.
    c.ClearSelection();
    c.SetReadOnly(true);
    Click(&c, Qt::NoModifier, inside);
    EXPECT_TRUE(m.SelectedCells.empty());
}

TEST_F(ControlTest, ColumnBorderDragKeepsTenPixels)
{
    TReportControl c;
    Grid(c, 2, 3, false);
    TReportModel& m = c.Model();
    TReportCell* a = m.Line(0)->Cell(0);
    const int left = a->CellLeft(), right = a->CellRect.Right, y = a->CellRect.Top + 5;
    // Dragged far left: the cell keeps 10 pixels; far right: its neighbour does.
    Press(&c, Qt::NoModifier, QPoint(right - 2, y));
    ASSERT_TRUE(c.Dragging());
    EXPECT_FALSE(c.DraggingLineBorder());
    QMouseEvent move(QEvent::MouseMove, QPointF(left - 50, y), QPointF(left - 50, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    EXPECT_EQ(c.DragPosition(), left + 10);
    Release(&c, Qt::NoModifier, QPoint(left - 50, y));
    EXPECT_EQ(a->CellWidth(), 10);
    EXPECT_EQ(m.Line(1)->Cell(0)->CellWidth(), 10);   // every line moves together
    EXPECT_EQ(m.Line(0)->Cell(1)->CellLeft(), left + 10);
    EXPECT_EQ(m.Line(0)->Cell(1)->CellWidth(), 110);
    TReportCell* b = m.Line(0)->Cell(1);
    const int bRight = b->CellRect.Right;
    const int nRight = m.Line(0)->Cell(2)->CellRect.Right;
    Press(&c, Qt::NoModifier, QPoint(bRight - 2, y));
    QMouseEvent far(QEvent::MouseMove, QPointF(nRight + 40, y), QPointF(nRight + 40, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &far);
    EXPECT_EQ(c.DragPosition(), nRight - 10);
    Release(&c, Qt::NoModifier, QPoint(nRight + 40, y));
    EXPECT_EQ(m.Line(0)->Cell(2)->CellWidth(), 10);
}

TEST_F(ControlTest, ColumnDragBesideAMergedBlockChangesNothing)
{
    TReportControl c;
    Grid(c, 2, 2, false);
    TReportModel& m = c.Model();
    // Cell 1 of line 0 covers cell 1 of line 1.
    m.Line(0)->Cell(1)->AddSlave(m.Line(1)->Cell(1));
    m.UpdateLayout();
    TReportCell* a = m.Line(1)->Cell(0);
    const int w = a->CellWidth();
    const int y = a->CellRect.Top + 3;
    // With the cell selected, only its own line moves: its right neighbour
    // is a slave, so nothing changes.
    c.SelectCell(a);
    Press(&c, Qt::NoModifier, QPoint(a->CellRect.Right - 2, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(a->CellRect.Right - 20, y), QPointF(a->CellRect.Right - 20, y), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    Release(&c, Qt::NoModifier, QPoint(a->CellRect.Right - 20, y));
    EXPECT_EQ(a->CellWidth(), w);
    EXPECT_EQ(m.Line(0)->Cell(0)->CellWidth(), w);
}

TEST_F(ControlTest, LineBorderWinsNearTheCornerAndTypingNeedsElevenPixels)
{
    TReportControl c;
    Grid(c, 2, 2, false);
    TReportModel& m = c.Model();
    TReportCell* a = m.Line(0)->Cell(0);
    const TRect r = a->CellRect;
    Press(&c, Qt::NoModifier, QPoint(r.Right - 1, r.Bottom - 1));
    EXPECT_TRUE(c.DraggingLineBorder());
    QMouseEvent move(QEvent::MouseMove, QPointF(r.Right - 1, r.Bottom + 30), QPointF(r.Right - 1, r.Bottom + 30), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    Release(&c, Qt::NoModifier, QPoint(r.Right - 1, r.Bottom + 30));
    EXPECT_EQ(m.Line(0)->LineHeight(), r.Bottom + 30 - r.Top);

    // Double click types into a cell; a cell 10 wide refuses.
    TReportCell* b = m.Line(1)->Cell(1);
    EXPECT_TRUE(c.BeginEdit(b->CellRect.Left + 20, b->CellRect.Top + 5));
    EXPECT_EQ(c.EditingCell(), b);
    c.Memo()->setPlainText(QStringLiteral("新文字"));
    EXPECT_EQ(b->CellText(), "新文字");
    c.EndEdit();
    EXPECT_EQ(c.EditingCell(), nullptr);
    b->SetCellWidth(10);
    m.UpdateLayout();
    EXPECT_FALSE(c.BeginEdit(b->CellRect.Left + 5, b->CellRect.Top + 5));
    EXPECT_EQ(c.EditingCell(), nullptr);
}

TEST_F(ControlTest, PageLists)
{
    TReportControl c;
    c.Model().PageCount = 9;
    struct Case {
        const char* range;
        std::vector<int> pages;
    } cases[] = {
        {"1,3,5-7", {1, 3, 5, 6, 7}},
        {"3-", {3, 4, 5, 6, 7, 8, 9}},
        {" 2 , 4 ", {2, 4}},
        {"", {}},
        {"7-5", {}},
        {"8-12,15", {8, 9}},                           // pages past the last are dropped
        {"1-999999999", {1, 2, 3, 4, 5, 6, 7, 8, 9}},   // and cost nothing
    };
    for (const auto& k : cases) EXPECT_EQ(c.ParsePageRange(k.range), k.pages) << k.range;
    EXPECT_THROW(c.ParsePageRange("1;3"), Exception);
    EXPECT_THROW(c.ParsePageRange("a-3"), Exception);
}

TEST_F(ControlTest, MarginsInMillimetres)
{
    TReportControl c;
    EXPECT_EQ(c.Model().LeftMarginPx, 76);
    c.SetMargins(20, 20, 20, 20);
    EXPECT_EQ(c.Model().LeftMarginPx, 76);   // unchanged values: nothing stored
    c.SetMargins(20, 20, 20, 21);
    EXPECT_EQ(c.Model().LeftMarginPx, 80);
    EXPECT_EQ(c.Model().TopMarginPx, 80);
    EXPECT_EQ(c.Model().BottomMarginPx, 80);
    EXPECT_EQ(c.Model().BottomMarginMM, 21);
}

TEST_F(ControlTest, PaperCodeByNameBySizeOrCustom)
{
    TReportControl c;
    TReportModel& m = c.Model();
    m.PaperName = "A3 297 x 420 mm";
    EXPECT_EQ(c.GetPaperCode(), 8);
    m.PaperName = "no such paper";
    m.PageWidthMM = 1481;
    m.PageHeightMM = 2099;
    EXPECT_EQ(c.GetPaperCode(), 11);
    m.PageWidthMM = 1483;
    EXPECT_EQ(c.GetPaperCode(), 256);
    m.PaperName = "A4 210 x 297 mm";
    m.ContinuousPaper = true;
    EXPECT_EQ(c.GetPaperCode(), 256);
    EXPECT_EQ(m.PaperName, "自定义纸张");
}

TEST_F(ControlTest, LockedGridFramesAndCursors)
{
    TReportControl c;
    Grid(c, 2, 2, false);
    TReportModel& m = c.Model();
    c.SelectCell(m.Line(0)->Cell(0));
    c.SetLockGrid(true);
    EXPECT_TRUE(m.SelectedCells.empty());   // locking clears the selection
    const TRect r = m.Line(1)->Cell(1)->CellRect;
    auto move = [&](int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&c, &e);
    };
    move(r.Left + 20, r.Top + 5);
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
    c.SetLockGrid(false);
    struct Case {
        int x, y;
        Qt::CursorShape shape;
    } cases[] = {
        {r.Right - 2, r.Top + 5, Qt::SizeHorCursor},
        {r.Left + 20, r.Bottom - 2, Qt::SizeVerCursor},
        {r.Left + 20, r.Top + 8, Qt::IBeamCursor},
        {5, 5, Qt::ArrowCursor},
    };
    for (const auto& k : cases) {
        move(k.x, k.y);
        EXPECT_EQ(c.cursor().shape(), k.shape) << k.x << "," << k.y;
    }
    c.SetReadOnly(true);
    move(r.Left + 20, r.Top + 5);
    EXPECT_EQ(c.cursor().shape(), Qt::SizeAllCursor);
}
