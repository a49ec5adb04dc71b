// Colours, fonts, pens, brushes, pictures and TCanvas over QPainter.
//
// TCanvas follows GDI's rules: coordinates in device pixels, rectangles
// exclude their right and bottom edge, TextOut's y is the top of the text
// cell, and text is drawn on the brush colour unless Brush->Style is bsClear.
// A canvas that is not bound to a painter still measures text, on a fixed
// device of 96 dots per inch, so that what will be printed is measured the
// same on every machine.
#pragma once
#include "Component.h"
#include "Property.h"
#include "Types.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace karst::ui {
// A TColor (system colours resolved against the application palette).
QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor& c);
// The class library's ColorToRGB: a system colour becomes its RGB value.
TColor ColorToRGB(TColor c);
// The classic Windows value of a system colour, independent of any palette
// (for file formats that store RGB).
TColor WindowsSysColor(TColor c);

// The installed family that stands in for a face name: "宋体" and the other
// CJK faces become the CJK font; an installed family stays; an unknown one
// falls back to the CJK font (it also covers Latin).
std::string MapFontFamily(const std::string& faceName);
// The family used for CJK faces ("WenQuanYi Micro Hei").
std::string CjkFontFamily();

// The fixed 96-dpi device used for measuring.
QPaintDevice* MeasureDevice();
constexpr int MeasureDpi = 96;
} // namespace karst::ui

// ---- fonts ---------------------------------------------------------------
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontStyles {
    unsigned Bits = 0;
    TFontStyles() = default;
    TFontStyles(unsigned b) : Bits(b) {}
    bool Contains(TFontStyle s) const { return (Bits & s) != 0; }
    TFontStyles& operator<<(TFontStyle s) { Bits |= s; return *this; }
    TFontStyles& operator>>(TFontStyle s) { Bits &= ~unsigned(s); return *this; }
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};
using TFontCharset = int;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134;

class TFont : public TObject {
public:
    TFont();
    // Name, style, colour and charset; the height carries over unchanged when
    // both fonts have the same PixelsPerInch, else the point size does.
    void Assign(const TFont& other);
    QFont ToQFont() const;
    void FromQFont(const QFont& f);

    std::string GetName() const { return name_; }
    void SetName(const std::string& v) { name_ = v; Changed(); }
    int GetHeight() const { return height_; }
    void SetHeight(const int& v) { height_ = v; Changed(); }
    int GetSize() const;
    void SetSize(const int& v);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(const TFontStyles& v) { style_ = v; Changed(); }
    TColor GetColor() const { return color_; }
    void SetColor(const TColor& v) { color_ = v; Changed(); }
    TFontCharset GetCharset() const { return charset_; }
    void SetCharset(const TFontCharset& v) { charset_ = v; Changed(); }
    int GetPixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(const int& v) { ppi_ = v > 0 ? v : 96; }

    TProperty<&TFont::GetName, &TFont::SetName> Name{this};
    // Negative: character height in pixels; the class library's sign rule.
    TProperty<&TFont::GetHeight, &TFont::SetHeight> Height{this};
    TProperty<&TFont::GetSize, &TFont::SetSize> Size{this};
    TProperty<&TFont::GetStyle, &TFont::SetStyle> Style{this};
    TProperty<&TFont::GetColor, &TFont::SetColor> Color{this};
    TProperty<&TFont::GetCharset, &TFont::SetCharset> Charset{this};
    TProperty<&TFont::GetPixelsPerInch, &TFont::SetPixelsPerInch> PixelsPerInch{this};

    std::function<void()> OnChange;

private:
    void Changed();
    std::string name_ = "宋体";
    int height_ = -12;
    int ppi_ = 96;
    TFontStyles style_;
    TColor color_ = clWindowText;
    TFontCharset charset_ = GB2312_CHARSET;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen : public TObject {
public:
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    void Assign(const TPen& o) { Color = o.Color; Width = o.Width; Style = o.Style; Mode = o.Mode; }
};

class TBrush : public TObject {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    void Assign(const TBrush& o) { Color = o.Color; Style = o.Style; }
};

// ---- pictures ------------------------------------------------------------
class TCanvas;

class TGraphic : public TObject {
public:
    virtual const QImage& Image() const = 0;
    int Width() const { return Image().width(); }
    int Height() const { return Image().height(); }
    bool Empty() const { return Image().isNull(); }
};

// A bitmap with its own canvas for off-screen drawing.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    const QImage& Image() const override;
    void SetImage(const QImage& img);
    void SetSize(int w, int h);
    void SetWidth(int w) { SetSize(w, img_.height()); }
    void SetHeight(int h) { SetSize(img_.width(), h); }
    // BMP, PNG, JPEG (through libjpeg), GIF; raises EFileError with the
    // file name when the file is missing or not a picture.
    void LoadFromFile(const std::string& path);
    // The format follows the extension (".bmp", ".png", ".jpg").
    void SaveToFile(const std::string& path) const;
    TCanvas* const Canvas;
    // Called when the picture is replaced or resized.
    std::function<void()> OnChange;

private:
    void endPaint() const;
    mutable QImage img_;
    mutable std::unique_ptr<QPainter> painter_;
};

// JPEG through libjpeg.
class TJPEGImage : public TGraphic {
public:
    const QImage& Image() const override { return img_; }
    void Assign(const TGraphic& g) { img_ = g.Image(); }
    void LoadFromFile(const std::string& path);   // EFileError on failure
    void SaveToFile(const std::string& path) const;
    int CompressionQuality = 90;

private:
    QImage img_;
};

class TPicture : public TObject {
public:
    TPicture() = default;
    void LoadFromFile(const std::string& path);   // EFileError on failure
    void SaveToFile(const std::string& path) const;
    void Assign(const TGraphic* g);
    void Clear() { bmp_.SetImage(QImage()); Changed(); }
    TBitmap* Bitmap() { return &bmp_; }
    const TGraphic* Graphic() const { return &bmp_; }
    int Width() const { return bmp_.Width(); }
    int Height() const { return bmp_.Height(); }
    bool Empty() const { return bmp_.Empty(); }
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TBitmap bmp_;
};

namespace karst::ui {
// libjpeg; false with a reason on failure.
bool ReadJpeg(const std::string& path, QImage& out, std::string& error);
bool WriteJpeg(const std::string& path, const QImage& img, int quality, std::string& error);
// Any supported picture; raises EFileError naming the file on failure.
QImage LoadPictureFile(const std::string& path);
} // namespace karst::ui

// ---- the canvas ----------------------------------------------------------
struct TSize {
    int cx = 0, cy = 0;
};

class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;

    // Borrow a painter (paint event, printer page); the canvas applies its
    // pen, brush and font to it at each call.
    void Attach(QPainter* p);
    void Detach();
    QPainter* Painter() const;
    bool Bound() const { return Painter() != nullptr; }
    // The device of the painter, or the 96-dpi measuring device.
    QPaintDevice* Device() const;
    int PixelsPerInch() const;
    // A painter opened on demand (the canvas of a bitmap).
    std::function<QPainter*()> PainterProvider;

    TFont* const Font;
    TPen* const Pen;
    TBrush* const Brush;
    TPoint PenPos;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& pts);
    void Polygon(const std::vector<TPoint>& pts);
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void Ellipse(int l, int t, int r, int b);
    void RoundRect(int l, int t, int r, int b, int w, int h);
    void TextOut(int x, int y, const std::string& text);
    // Text at (x, y) clipped to the rectangle, which is filled first unless
    // the brush is clear.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // Aligned and optionally word-wrapped text (DT_* flags); with
    // DT_CALCRECT the rectangle is set to the size the text needs and
    // nothing is drawn. Returns the height of the text.
    int TextRect(TRect& r, const std::string& text, unsigned flags);
    int DrawText(const std::string& text, TRect& r, unsigned flags) { return TextRect(r, text, flags); }
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    TSize TextExtent(const std::string& text) const;
    void Draw(int x, int y, const TGraphic& g);
    void StretchDraw(const TRect& r, const TGraphic& g);
    TRect ClipRect() const;
    void SetClipRect(const TRect& r);
    void ResetClip();
    void SetPixel(int x, int y, TColor c);

private:
    QPainter* ready(bool forText = false);
    QFont currentFont() const;
    QPainter* painter_ = nullptr;
};
