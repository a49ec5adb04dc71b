// Drawing of report cells with the same line breaks as their measurement.
#include "CellPainter.h"
#include "print/core/PrintUtils.h"
#include "print/measure/FontMeasurer.h"
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace karst::ui {
// Draws one report cell onto an abstract canvas and supplies the canvas that maps those calls to a
// Qt painter. DrawCell paints back to front: background, borders, diagonals, text, then the
// picture, so a later layer covers an earlier one. Text is broken and measured through the shared
// font measurer, and the painter canvas builds its font with the same class. Picture names pass
// through the path check before any file is opened, and a null image simply draws nothing.
QImage LoadPictureFile(const std::string& path);
}

namespace Print {

namespace {
// The red channel sits in the lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
Qt::PenStyle PenStyle(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}
// Halves go up: a cell from 10 to 31 has its middle at 20.5, which gives 21.
int Round(double v) { return static_cast<int>(std::trunc(v + 0.5)); }
} // namespace

void TPainterCellCanvas::Save() { p_.save(); }
void TPainterCellCanvas::Restore() { p_.restore(); }

void TPainterCellCanvas::FillRect(const TRect& r, TColor color)
{
    p_.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Q(color));
}

void TPainterCellCanvas::Line(int x1, int y1, int x2, int y2, TColor color, int width, int style)
{
    QPen pen(Q(color));
    // Qt treats a pen of width 0 as cosmetic, one device pixel at any scale, so the width is kept
    // at 1 or more.
    pen.setWidth(std::max(1, width));
    pen.setStyle(PenStyle(style));
    // A flat cap ends the line at its end points; Qt's default square cap would run half the pen
    // width past them.
    pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
    p_.drawLine(x1, y1, x2, y2);
}

void TPainterCellCanvas::TextLine(int x, int y, const std::string& text, const TLogFont& font, TColor color, int charExtra,
                                  double squeeze)
{
    QFont f = TFontTextMeasurer::MakeFont(font);
    if (charExtra) f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra);
    p_.setFont(f);
    p_.setPen(Q(color));
    const QFontMetricsF fm(f);
    if (squeeze >= 1.0) {
        // Qt places text by its baseline while callers pass the top of the line, hence the added
        // ascent.
        p_.drawText(QPointF(x, y + fm.ascent()), QString::fromStdString(text));
        return;
    }
    p_.save();
    // Moving the origin to the line's start before scaling keeps x fixed; scaling alone at 0.5
    // would put a line meant for x = 100 at 50.
    p_.translate(x, y + fm.ascent());
    p_.scale(squeeze, 1.0);
    p_.drawText(QPointF(0, 0), QString::fromStdString(text));
    p_.restore();
}

void TPainterCellCanvas::Clip(const TRect& r)
{
    // Intersecting means a cell can narrow a clip already in force but never widen it.
    p_.setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
}

void TPainterCellCanvas::Picture(const TRect& r, const QImage& image)
{
    p_.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image);
}

QImage LoadBmpPicture(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return {};
    QImageReader reader(QString::fromStdString(fileName));
    // The format comes from the file's bytes, so a PNG stored under a .bmp name still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (!img.isNull()) return img;
    try {
        return karst::ui::LoadPictureFile(fileName);
    } catch (...) {
        return {};
    }
}

std::filesystem::path LibraryPicturePath(const std::string& name)
{
    if (name.empty()) return {};
    // Pictures live in the library's folder: a template names them there and
    // never reaches other files through the name it stores.
    const std::filesystem::path p(name);
    // Joining a folder with an absolute path yields the absolute path alone, which would drop
    // ModuleDir().
    if (p.has_root_path()) return {};
    // Whole path components are compared, so "a..b.bmp" is accepted while "sub/../x.bmp" is
    // refused.
    for (const auto& part : p)
        if (part == "..") return {};
    return ModuleDir() / p;
}

void DrawBitmapStretched(ICellCanvas& canvas, const TRect& r, const QImage& image)
{
    if (image.isNull()) return;
    // With Left 10 and Right 50 the picture covers columns 11 to 49, leaving one-pixel borders at
    // 10 and 50 visible.
    canvas.Picture({r.Left + 1, r.Top + 1, r.Right, r.Bottom}, image);
}

void DrawCell(const TReportCell& cell, ICellCanvas& c, int mode)
{
    if (cell.IsSlave()) return;
    c.Save();
    const TRect& r = cell.CellRect;
    // Borders are drawn on r.Right and r.Bottom themselves, so the fill reaches one pixel further
    // to lie under them. A white cell is not filled, and what is already on the canvas stays.
    if (cell.BackColor != clWhite) c.FillRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1}, cell.BackColor);
    const bool design = mode == 0;
    const bool firstInLine = cell.CellIndex == 0;
    const bool firstLine = cell.OwnerLine && cell.OwnerLine->LineIndex == 0;
    auto border = [&](bool shown, int width, int style, bool greyWhenHidden, int x1, int y1, int x2, int y2) {
        if (shown) c.Line(x1, y1, x2, y2, clBlack, cell.DrawnLineWidth(style, width), style);
        else if (design && greyWhenHidden) c.Line(x1, y1, x2, y2, kGreyLine, 1, 0);
    };
    // left, top (over a band of the background first), right, bottom
    border(cell.LeftLine(), cell.LeftLineWidth(), cell.LeftLineStyle(), firstInLine, r.Left, r.Top, r.Left, r.Bottom);
    if (cell.TopLine() || (design && firstLine)) {
        // The band lets the gaps of a dashed or dotted top line show this cell's background
        // instead of whatever was drawn along that edge before.
        c.Line(r.Left, r.Top, r.Right, r.Top, cell.BackColor, cell.TopLineWidth(), 0);
        border(cell.TopLine(), cell.TopLineWidth(), cell.TopLineStyle(), firstLine, r.Left, r.Top, r.Right, r.Top);
    }
    border(cell.RightLine(), cell.RightLineWidth(), cell.RightLineStyle(), true, r.Right, r.Top, r.Right, r.Bottom);
    border(cell.BottomLine(), cell.BottomLineWidth(), cell.BottomLineStyle(), true, r.Left, r.Bottom, r.Right, r.Bottom);
    // diagonals
    const int midY = Round((r.Top + r.Bottom) / 2.0), midX = Round((r.Left + r.Right) / 2.0);
    // Low bits start at the top left corner and the 0x100 group at the top right; each group can
    // reach the opposite corner, the middle of the far side or the middle of the bottom edge. The
    // bits combine: 0x101 draws a full cross.
    const int d = cell.Diagonals;
    if (d & 0x1) c.Line(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, clBlack, 1, 0);
    if (d & 0x2) c.Line(r.Left + 1, r.Top + 1, r.Right - 1, midY, clBlack, 1, 0);
    if (d & 0x4) c.Line(r.Left + 1, r.Top + 1, midX, r.Bottom - 1, clBlack, 1, 0);
    if (d & 0x100) c.Line(r.Right - 1, r.Top + 1, r.Left + 1, r.Bottom - 1, clBlack, 1, 0);
    if (d & 0x200) c.Line(r.Right - 1, r.Top + 1, r.Left + 1, midY, clBlack, 1, 0);
    if (d & 0x400) c.Line(r.Right - 1, r.Top + 1, midX, r.Bottom - 1, clBlack, 1, 0);
    // text, broken as it was measured and cut at the text rectangle, so
    // that a text too long for its cell never covers its neighbours
    if (!cell.CellText().empty()) {
        const TRect& t = cell.TextRect;
        c.Save();
        c.Clip(t);
        // Wrapping needs both the global switch and the cell's own flag. Wrapped text starts at
        // the top of the rectangle; otherwise the line is centred vertically, so height 20 and
        // line height 14 start it 3 below the top.
        const bool multi = ReportWrapSwitch() && cell.CellWrap;
        TFontTextMeasurer& m = FontMeasurer();
        const auto lines = m.BreakLines(cell.LogFont(), cell.CellText(), t.Width(), multi, cell.CharacterExtra);
        const int lh = m.LineHeight(cell.LogFont());
        int y = t.Top;
        if (!multi) y = t.Top + (t.Height() - lh) / 2;
        for (const std::string& line : lines) {
            const int w = m.TextWidth(cell.LogFont(), line, cell.CharacterExtra);
            int x = t.Left;
            double squeeze = 1.0;
            // Aligned right or centred, a line wider than the rectangle
            // began left of it and lost its beginning (a figure its leading
            // digits): it is drawn narrower from the left edge instead.
            if (w > t.Width() && w > 0) squeeze = std::max(static_cast<double>(std::max(t.Width(), 0)) / w, kLeastSqueeze);
            else if (cell.HorzAlign == 1) x = t.Left + (t.Width() - w) / 2;
            else if (cell.HorzAlign == 2) x = t.Right - w;
            c.TextLine(x, y, line, cell.LogFont(), cell.TextColor, cell.CharacterExtra, squeeze);
            y += lh;
        }
        // Ends the text clip, which would otherwise also cut the picture to the text rectangle.
        c.Restore();
    }
    // picture from the library's folder
    if (const auto file = LibraryPicturePath(cell.PictureFile); !file.empty())
        DrawBitmapStretched(c, r, LoadBmpPicture(file.string()));
    c.Restore();
}

} // namespace Print
