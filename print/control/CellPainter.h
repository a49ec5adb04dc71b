// Drawing of one report cell, in the design view (mode 0) or the print view
// (mode 1), on any cell canvas: the window, a printer page, or a recording
// canvas in tests. Drawing never changes the model.
#pragma once
#include "print/core/ReportModel.h"
#include <QImage>
#include <filesystem>
#include <string>

class QPainter;

namespace Print {

// What drawing a cell needs of a device. Pen styles are those of the page
// file (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
class ICellCanvas {
public:
    virtual ~ICellCanvas() = default;
    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void FillRect(const TRect& r, TColor color) = 0;
    virtual void Line(int x1, int y1, int x2, int y2, TColor color, int width, int style) = 0;
    // One line of text whose top left corner is (x, y), drawn `squeeze`
    // times its natural width (1 draws it as it is).
    virtual void TextLine(int x, int y, const std::string& text, const TLogFont& font, TColor color, int charExtra,
                          double squeeze) = 0;
    virtual void Picture(const TRect& r, const QImage& image) = 0;
    // Limits what is drawn until the next Restore to `r`.
    virtual void Clip(const TRect&) {}
};

// A canvas over a painter in page units.
class TPainterCellCanvas final : public ICellCanvas {
public:
    explicit TPainterCellCanvas(QPainter& p) : p_(p) {}
    void Save() override;
    void Restore() override;
    void FillRect(const TRect& r, TColor color) override;
    void Line(int x1, int y1, int x2, int y2, TColor color, int width, int style) override;
    void TextLine(int x, int y, const std::string& text, const TLogFont& font, TColor color, int charExtra,
                  double squeeze) override;
    void Picture(const TRect& r, const QImage& image) override;
    void Clip(const TRect& r) override;

private:
    QPainter& p_;
};

inline constexpr TColor kGreyLine = 0xC0C0C0;

// Draws `cell` (nothing for a slave). Mode 0 shows hidden borders grey
// (left and top only in the first column and line); mode 1 draws only the
// borders that are set. A border that is not solid is drawn one pixel wide.
// A line of text wider than the cell's text rectangle is drawn narrower, at
// the rectangle's left edge, so that it shows whole; one that would have to
// shrink below kLeastSqueeze is drawn at that and cut at its end. Either way
// its beginning shows: a figure never loses its leading digits.
inline constexpr double kLeastSqueeze = 0.5;
void DrawCell(const TReportCell& cell, ICellCanvas& canvas, int mode);

// The file of a cell's picture: `name` within the library's folder, or an
// empty path when the name would lead out of it (an absolute path, "..").
std::filesystem::path LibraryPicturePath(const std::string& name);

// A cell picture: BMP, PNG, JPEG, GIF or ICO; a null image when the file is
// missing or not a picture.
QImage LoadBmpPicture(const std::string& fileName);
// The picture stretched from one pixel inside the cell's top left corner
// over the cell's width and height.
void DrawBitmapStretched(ICellCanvas& canvas, const TRect& cellRect, const QImage& image);

} // namespace Print
