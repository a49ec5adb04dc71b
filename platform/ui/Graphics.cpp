// Colours, font mapping, pictures and the canvas over QPainter.
#include "Graphics.h"
#include "Exceptions.h"
#include "QtText.h"
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <map>
#include <mutex>

using karst::ui::Q;
using karst::ui::QLines;
using karst::ui::S;

namespace karst::ui {

namespace {
// Classic Windows values of COLOR_0 .. COLOR_30 (0x00BBGGRR).
constexpr TColor kSysTable[31] = {
    0xC8D0D4, 0x000000, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0x6A240A, 0xC8D0D4};

// Red sits in the low byte: 0x6A240A gives red 0x0A, green 0x24 and blue 0x6A.
QColor rgbToQ(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Looks a system colour index up in the running program's palette. False leaves `out` untouched;
// ColorToQColor then falls back to the fixed table.
bool paletteColor(int index, QColor& out)
{
    // The cast also fails on a null instance or a plain QCoreApplication, where no GUI palette can
    // be asked for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 4: case 30: out = pal.color(QPalette::Window); return true;            // menu, menu bar
    case 5: out = pal.color(QPalette::Base); return true;                        // window
    case 7: out = pal.color(QPalette::WindowText); return true;                  // menu text
    case 8: out = pal.color(QPalette::Text); return true;                        // window text
    case 12: out = pal.color(QPalette::Dark); return true;                       // app workspace
    case 13: case 29: out = pal.color(QPalette::Highlight); return true;
    case 14: out = pal.color(QPalette::HighlightedText); return true;
    case 15: out = pal.color(QPalette::Button); return true;                     // button face
    case 16: out = pal.color(QPalette::Mid); return true;                        // button shadow
    case 17: out = pal.color(QPalette::Disabled, QPalette::Text); return true;   // gray text
    case 18: out = pal.color(QPalette::ButtonText); return true;
    case 20: out = pal.color(QPalette::Light); return true;                      // button highlight
    case 21: out = pal.color(QPalette::Shadow); return true;
    case 22: out = pal.color(QPalette::Midlight); return true;
    case 23: out = pal.color(QPalette::ToolTipText); return true;
    case 24: out = pal.color(QPalette::ToolTipBase); return true;
    case 26: out = pal.color(QPalette::Link); return true;
    default: return false;
    }
}
} // namespace

// Reads only the fixed table, so the answer does not depend on the palette. Values from 0 up are
// already RGB and pass through; for the rest the low byte is the index, so index 15 gives 0xC8D0D4
// and anything above 30 gives black.
TColor WindowsSysColor(TColor c)
{
    if (c >= 0) return c;
    int index = c & 0xFF;
    return index <= 30 ? kSysTable[index] : clBlack;
}

QColor ColorToQColor(TColor c)
{
    // The two special values are tested before the sign, or they would be taken for an RGB value
    // or a system index. clDefault becomes an invalid QColor, which QColorToColor turns back into
    // clDefault.
    if (c == clNone) return QColor(Qt::transparent);
    if (c == clDefault) return QColor();
    if (c < 0) {
        QColor q;
        if (paletteColor(c & 0xFF, q)) return q;
        return rgbToQ(WindowsSysColor(c));
    }
    return rgbToQ(c);
}

TColor QColorToColor(const QColor& c)
{
    if (!c.isValid()) return clDefault;
    return RGB(c.red(), c.green(), c.blue());
}

// System colours go through ColorToQColor and so follow the live palette, unlike WindowsSysColor.
// Plain colours lose everything above their 24 colour bits.
TColor ColorToRGB(TColor c)
{
    if (c >= 0) return c & 0xFFFFFF;
    return QColorToColor(ColorToQColor(c));
}

std::string CjkFontFamily() { return "WenQuanYi Micro Hei"; }

// Tries the fixed-pitch faces, then the listed CJK faces, then a name prefix, then the installed
// fonts; the CJK family is the last resort, so the result is never empty. The lock guards the
// cache, which keeps each answer for the life of the process.
std::string MapFontFamily(const std::string& faceName)
{
    static std::mutex mu;
    static std::map<std::string, std::string> cache;
    std::lock_guard lock(mu);
    auto it = cache.find(faceName);
    if (it != cache.end()) return it->second;

    std::string face = faceName;
    if (!face.empty() && face[0] == '@') face.erase(0, 1);   // vertical variant
    static const char* const monoFaces[] = {"新宋体", "NSimSun", "Courier New", "Courier", "Fixedsys"};
    static const char* const cjkFaces[] = {
        "宋体", "黑体", "楷体", "楷体_GB2312", "仿宋", "仿宋_GB2312", "微软雅黑", "隶书", "幼圆",
        "SimSun", "SimHei", "KaiTi", "KaiTi_GB2312", "FangSong", "FangSong_GB2312",
        "Microsoft YaHei", "MS Song", "SimSun-ExtB", "细明体", "新细明体", "MingLiU", "PMingLiU"};
    std::string result;
    for (const char* m : monoFaces)
        if (face == m) result = "WenQuanYi Micro Hei Mono";
    if (result.empty()) {
        for (const char* c : cjkFaces)
            if (face == c) result = CjkFontFamily();
    }
    // rfind with position 0 matches only at the start of the name, so one test covers every face
    // with this prefix.
    if (result.empty() && face.rfind("华文", 0) == 0) result = CjkFontFamily();
    if (result.empty()) {
        // The font database needs an application object; without one, or for an empty name, the
        // CJK family is used.
        if (!face.empty() && QCoreApplication::instance() && QFontDatabase::hasFamily(Q(face)))
            result = face;
        else
            result = CjkFontFamily();
    }
    // Stored under the name as passed in, with any '@', because that is the key the lookup above
    // uses.
    cache.emplace(faceName, result);
    return result;
}

namespace {
// A device that is only measured against: it has no paint engine, so nothing can be painted on it,
// but font metrics can take their resolution from it.
class FixedDpiDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }
protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 4000;
        case PdmHeight: return 4000;
        // 254/960 is 25.4 mm per inch over 96 dots. Multiplying first keeps the integer division
        // exact enough: 1016000 / 960 = 1058 mm.
        case PdmWidthMM: return 4000 * 254 / 960;
        case PdmHeightMM: return 4000 * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return MeasureDpi;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this metric as the pixel ratio times its fixed scale factor, so the bare
        // factor means a ratio of 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
};
} // namespace

// There is one static device, and TCanvas::PixelsPerInch compares against its address to tell
// whether a real device is in use.
QPaintDevice* MeasureDevice()
{
    static FixedDpiDevice dev;
    return &dev;
}

QImage LoadPictureFile(const std::string& path)
{
    QFileInfo fi(Q(path));
    if (path.empty() || !fi.exists() || !fi.isFile())
        throw EFileError("图片文件不存在：" + path);
    QImage img;
    // The format comes from the file's content, so a JPEG under another extension still goes to
    // ReadJpeg. An unrecognised file falls through to the reader below, which supplies the error
    // text.
    QByteArray fmt = QImageReader::imageFormat(fi.filePath());
    if (fmt == "jpeg" || fmt == "jpg") {
        std::string err;
        if (!ReadJpeg(path, img, err)) throw EFileError("无法读取图片文件：" + path + "（" + err + "）");
        return img;
    }
    QImageReader reader(fi.filePath());
    if (!reader.read(&img) || img.isNull())
        throw EFileError("无法读取图片文件：" + path + "（" + S(reader.errorString()) + "）");
    return img;
}

} // namespace karst::ui

using namespace karst::ui;

// ---- TFont ---------------------------------------------------------------
TFont::TFont() = default;

// Heights are stored as negative pixels: at 96 pixels per inch a height of -12 is 12 * 72 / 96 = 9
// points. Rounding hides small differences: 10 points is stored as -13, which is 9.75 and reads
// back as 10.
int TFont::GetSize() const { return int(std::lround(-double(height_) * 72.0 / ppi_)); }
void TFont::SetSize(const int& v)
{
    height_ = -int(std::lround(double(v) * ppi_ / 72.0));
    Changed();
}

void TFont::Changed()
{
    if (OnChange) OnChange();
}

// Copies the look but keeps this font's own resolution and OnChange handler, then reports the
// change once.
void TFont::Assign(const TFont& o)
{
    name_ = o.name_;
    style_ = o.style_;
    color_ = o.color_;
    charset_ = o.charset_;
    // Between different resolutions the point size is kept, not the pixel height: -12 at 96 is 9
    // points, which becomes -75 at 600. It passes through the rounded point size, so the height is
    // not scaled exactly.
    if (o.ppi_ == ppi_)
        height_ = o.height_;
    else
        height_ = -int(std::lround(double(o.GetSize()) * ppi_ / 72.0));
    Changed();
}

QFont TFont::ToQFont() const
{
    QFont f;
    QString fam = Q(MapFontFamily(name_));
    f.setFamilies({fam, Q(CjkFontFamily())});
    // The sign of the height is dropped and 0 stands for 12 pixels, since Qt accepts only pixel
    // sizes above zero.
    f.setPixelSize(std::max(1, std::abs(height_ == 0 ? 12 : height_)));
    f.setBold(style_.Contains(fsBold));
    f.setItalic(style_.Contains(fsItalic));
    f.setUnderline(style_.Contains(fsUnderline));
    f.setStrikeOut(style_.Contains(fsStrikeOut));
    return f;
}

void TFont::FromQFont(const QFont& f)
{
    name_ = S(f.family());
    // Qt reports a pixel size of -1 for a font that was set in points; its size is then converted
    // at this font's resolution. Colour and charset have no counterpart in QFont and stay as they
    // were.
    if (f.pixelSize() > 0)
        height_ = -f.pixelSize();
    else
        height_ = -int(std::lround(f.pointSizeF() * ppi_ / 72.0));
    TFontStyles s;
    if (f.bold()) s << fsBold;
    if (f.italic()) s << fsItalic;
    if (f.underline()) s << fsUnderline;
    if (f.strikeOut()) s << fsStrikeOut;
    style_ = s;
    Changed();
}

// ---- pictures ------------------------------------------------------------
TBitmap::TBitmap() : Canvas(new TCanvas)
{
    // The painter is opened by the first drawing call and stays open for later ones until
    // endPaint. An empty bitmap gives no painter, and the canvas then skips its drawing.
    Canvas->PainterProvider = [this]() -> QPainter* {
        if (img_.isNull()) return nullptr;
        if (!painter_) painter_ = std::make_unique<QPainter>(&img_);
        return painter_.get();
    };
}

TBitmap::~TBitmap()
{
    // The painter must end before the image it paints on is destroyed with the other members.
    endPaint();
    delete Canvas;
}

// Must run before img_ is replaced or handed out, as a QPainter may not stay active on an image
// that changes under it. It does nothing when no painter is open.
void TBitmap::endPaint() const
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

// Ending the painter here means the next canvas call opens a new one, so a clip set through the
// canvas does not survive a call to Image.
const QImage& TBitmap::Image() const
{
    endPaint();
    return img_;
}

void TBitmap::SetImage(const QImage& img)
{
    endPaint();
    // A picture with transparent parts (an icon, a glyph) keeps them: made
    // opaque they would show black.
    img_ = img.isNull()               ? QImage()
           : img.hasAlphaChannel()    ? img.convertToFormat(QImage::Format_ARGB32)
                                      : img.convertToFormat(QImage::Format_RGB32);
    if (OnChange) OnChange();
}

// Keeps the old picture at the top left, cropped when shrinking and with white in the new area
// when growing. The result is opaque, so transparent parts end up over white. A width or height of
// zero or less empties the bitmap.
void TBitmap::SetSize(int w, int h)
{
    endPaint();
    if (w <= 0 || h <= 0) {
        img_ = QImage();
        if (OnChange) OnChange();
        return;
    }
    QImage n(w, h, QImage::Format_RGB32);
    n.fill(Qt::white);
    if (!img_.isNull()) {
        QPainter p(&n);
        p.drawImage(0, 0, img_);
    }
    img_ = n;
    if (OnChange) OnChange();
}

void TBitmap::LoadFromFile(const std::string& path) { SetImage(LoadPictureFile(path)); }

void TBitmap::SaveToFile(const std::string& path) const
{
    QString p = Q(path);
    bool ok;
    // The extension alone picks the writer: JPEG goes to WriteJpeg at quality 90, and for the rest
    // Qt chooses the format from the file name.
    if (p.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) || p.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive)) {
        std::string err;
        ok = WriteJpeg(path, Image(), 90, err);
    } else {
        ok = Image().save(p);
    }
    if (!ok) throw EFileError("无法写入图片文件：" + path);
}

// Unlike LoadPictureFile, this hands the file to ReadJpeg whatever its content, so other picture
// formats are not tried.
void TJPEGImage::LoadFromFile(const std::string& path)
{
    std::string err;
    QFileInfo fi(Q(path));
    if (!fi.exists()) throw EFileError("图片文件不存在：" + path);
    if (!ReadJpeg(path, img_, err)) throw EFileError("无法读取图片文件：" + path + "（" + err + "）");
}

void TJPEGImage::SaveToFile(const std::string& path) const
{
    std::string err;
    if (!WriteJpeg(path, img_, CompressionQuality, err)) throw EFileError("无法写入图片文件：" + path + "（" + err + "）");
}

void TPicture::LoadFromFile(const std::string& path)
{
    bmp_.SetImage(LoadPictureFile(path));
    Changed();
}

void TPicture::SaveToFile(const std::string& path) const { bmp_.SaveToFile(path); }

void TPicture::Assign(const TGraphic* g)
{
    // A null graphic clears the picture.
    bmp_.SetImage(g ? g->Image() : QImage());
    Changed();
}

// ---- TCanvas -------------------------------------------------------------
namespace {
Qt::PenStyle qtPenStyle(TPenStyle s)
{
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}
Qt::BrushStyle qtBrushStyle(TBrushStyle s)
{
    switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::BDiagPattern;
    case bsBDiagonal: return Qt::FDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}
// TRect's Right and Bottom lie just outside the area, while QRect counts its last pixel as inside,
// so the width and height are passed: 0 to 10 gives 10 pixels, 0 to 9.
QRect qrect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
// Raster operations (not-xor drag lines, inverted selections) work where
// the painter draws pixels: images, pixmaps and widgets, not PDF pages.
bool isRaster(QPainter* p)
{
    if (!p->device()) return false;
    int t = p->device()->devType();
    return t == QInternal::Image || t == QInternal::Pixmap || t == QInternal::Widget;
}
} // namespace

TCanvas::TCanvas() : Font(new TFont), Pen(new TPen), Brush(new TBrush) {}

TCanvas::~TCanvas()
{
    delete Font;
    delete Pen;
    delete Brush;
}

// The painter is borrowed, never deleted here. It has to be set before the font's resolution,
// because PixelsPerInch reads it through Device.
void TCanvas::Attach(QPainter* p)
{
    painter_ = p;
    Font->SetPixelsPerInch(PixelsPerInch());
}

void TCanvas::Detach() { painter_ = nullptr; }

// An attached painter takes precedence over the provider. Null means there is nothing to draw on,
// and callers must check for it.
QPainter* TCanvas::Painter() const
{
    if (painter_) return painter_;
    if (PainterProvider) return PainterProvider();
    return nullptr;
}

// Looks only at the attached painter, not at the provider, so measuring text on a bitmap's canvas
// does not open a painter on it; the measuring device answers instead.
QPaintDevice* TCanvas::Device() const
{
    QPainter* p = painter_;
    if (p && p->device()) return p->device();
    return MeasureDevice();
}

int TCanvas::PixelsPerInch() const
{
    QPaintDevice* d = Device();
    return d == MeasureDevice() ? MeasureDpi : d->logicalDpiY();
}

QFont TCanvas::currentFont() const { return Font->ToQFont(); }

// Loads the current Font, or Pen and Brush, into the painter before each drawing call, so property
// changes need no notification. Text is drawn in the pen colour in Qt, hence the font colour goes
// into the pen. Returns null without a painter.
QPainter* TCanvas::ready(bool forText)
{
    QPainter* p = Painter();
    if (!p) return nullptr;
    if (forText) {
        p->setFont(currentFont());
        p->setPen(ColorToQColor(Font->Color));
    } else {
        int w = Pen->Width;
        // Patterned pens are drawn one pixel wide whatever Width says: psDash with Width 3 gives
        // 1.
        if (Pen->Style != psSolid && Pen->Style != psInsideFrame) w = 1;
        QPen pen(ColorToQColor(Pen->Color), std::max(0, w), qtPenStyle(Pen->Style));
        // A cosmetic pen stays one pixel wide even when the painter is scaled.
        if (w <= 1) pen.setCosmetic(true);
        p->setPen(pen);
        p->setBrush(QBrush(ColorToQColor(Brush->Color), qtBrushStyle(Brush->Style)));
    }
    // The mode is set on every call, also back to normal, because the painter outlives the call.
    // With pmNotXor, drawing the same thing twice restores the pixels: black over 0x12 gives 0xED,
    // and again gives 0x12.
    if (isRaster(p)) {
        switch (Pen->Mode) {
        case pmNot: p->setCompositionMode(QPainter::RasterOp_NotDestination); break;
        case pmXor: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case pmNotXor: p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
        default: p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
        }
    }
    return p;
}

void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }

void TCanvas::LineTo(int x, int y)
{
    if (QPainter* p = ready()) p->drawLine(PenPos.X, PenPos.Y, x, y);
    // The position moves even when there is no painter, so a chain of LineTo calls stays
    // consistent.
    PenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& pts)
{
    QPainter* p = ready();
    if (!p || pts.empty()) return;
    QVector<QPoint> q;
    for (auto& pt : pts) q.push_back(QPoint(pt.X, pt.Y));
    p->drawPolyline(q.data(), int(q.size()));
}

void TCanvas::Polygon(const std::vector<TPoint>& pts)
{
    QPainter* p = ready();
    if (!p || pts.empty()) return;
    QVector<QPoint> q;
    for (auto& pt : pts) q.push_back(QPoint(pt.X, pt.Y));
    p->drawPolygon(q.data(), int(q.size()));
}

// Right and bottom are exclusive. The fill runs first and the outline goes over it; an empty or
// reversed rectangle draws nothing.
void TCanvas::Rectangle(int l, int t, int r, int b)
{
    QPainter* p = ready();
    if (!p || r <= l || b <= t) return;
    if (Brush->Style != bsClear) p->fillRect(QRect(l, t, r - l, b - t), p->brush());
    if (Pen->Style != psClear) {
        p->setBrush(Qt::NoBrush);
        // drawRect's outline reaches one pixel beyond the given size, so one is taken off: for 0
        // to 10 the fill covers 0 to 9 and a one-pixel outline runs along 0 and 9.
        p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
}

void TCanvas::FillRect(const TRect& r)
{
    QPainter* p = ready();
    if (!p || Brush->Style == bsClear) return;
    p->fillRect(qrect(r), p->brush());
}

void TCanvas::FrameRect(const TRect& r)
{
    QPainter* p = ready();
    if (!p || r.Width() <= 0 || r.Height() <= 0) return;
    // The frame takes the brush's colour, not the pen's, and is one pixel wide whatever the pen
    // width.
    p->setPen(QPen(ColorToQColor(Brush->Color), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::Ellipse(int l, int t, int r, int b)
{
    if (QPainter* p = ready()) p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::RoundRect(int l, int t, int r, int b, int w, int h)
{
    // w and h are the full diameters of the corner ellipse, while Qt wants radii: 8 becomes 4.
    if (QPainter* p = ready()) p->drawRoundedRect(QRectF(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
}

// y is the top of the line; Qt draws from the baseline, so the ascent is added. The width is
// measured even without a painter, because PenPos moves to the end of the text either way.
void TCanvas::TextOut(int x, int y, const std::string& text)
{
    QPainter* p = ready(true);
    QFontMetricsF fm(currentFont(), Device());
    QString s = Q(text);
    int w = int(std::ceil(fm.horizontalAdvance(s)));
    if (p) {
        if (Brush->Style != bsClear)
            p->fillRect(QRectF(x, y, w, fm.height()), ColorToQColor(Brush->Color));
        p->drawText(QPointF(x, y + fm.ascent()), s);
    }
    PenPos = {x + w, y};
}

// r sets the background and the clip only; the text's place comes from x and y. PenPos does not
// move, and save and restore keep the clip from reaching later calls.
void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
    QPainter* p = ready(true);
    if (!p) return;
    QFontMetricsF fm(currentFont(), Device());
    p->save();
    if (Brush->Style != bsClear) p->fillRect(qrect(r), ColorToQColor(Brush->Color));
    // Intersecting keeps an outer clip in force; with none active, the rectangle becomes the clip
    // itself.
    p->setClipRect(qrect(r), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p->drawText(QPointF(x, y + fm.ascent()), Q(text));
    p->restore();
}

// Translates the DT_ flags to Qt's and returns the text height. With DT_CALCRECT it draws nothing
// and changes only Right and Bottom of r.
int TCanvas::TextRect(TRect& r, const std::string& text, unsigned flags)
{
    int qf = 0;
    if (flags & DT_CENTER) qf |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT) qf |= Qt::AlignRight;
    else qf |= Qt::AlignLeft;
    // Vertical centring and bottom alignment count only together with DT_SINGLELINE; other text
    // starts at the top.
    if (flags & DT_SINGLELINE) {
        qf |= Qt::TextSingleLine;
        if (flags & DT_VCENTER) qf |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM) qf |= Qt::AlignBottom;
        else qf |= Qt::AlignTop;
    } else {
        qf |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK) qf |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS) qf |= Qt::TextExpandTabs;
    if (!(flags & DT_NOPREFIX)) qf |= Qt::TextShowMnemonic;
    QString s = flags & DT_SINGLELINE ? Q(text) : QLines(text);
    QFont font = currentFont();
    QFontMetrics fm(font, Device());
    if (flags & DT_CALCRECT) {
        // Wrapping uses the caller's width, at least 1; otherwise 1 << 20 pixels serves as
        // practically unlimited.
        int width = (flags & DT_WORDBREAK) ? std::max(1, r.Width()) : 1 << 20;
        // Only the size of the box is used, so the alignment flags are removed and the text is
        // measured from the origin, not somewhere within the huge rectangle.
        QRect br = fm.boundingRect(QRect(0, 0, width, 1 << 20), qf & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
        // Empty text still counts as one line high.
        if (s.isEmpty()) br.setHeight(fm.height());
        r.Right = r.Left + br.width();
        r.Bottom = r.Top + br.height();
        return br.height();
    }
    QString shown = s;
    if (flags & DT_END_ELLIPSIS) shown = fm.elidedText(s, Qt::ElideRight, r.Width());
    QRect br = fm.boundingRect(qrect(r), qf, shown);
    QPainter* p = ready(true);
    if (p) {
        p->save();
        if (!(flags & DT_NOCLIP)) p->setClipRect(qrect(r), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p->drawText(qrect(r), qf, shown);
        p->restore();
    }
    return br.height();
}

int TCanvas::TextWidth(const std::string& text) const
{
    QFontMetricsF fm(currentFont(), Device());
    return int(std::ceil(fm.horizontalAdvance(Q(text))));
}

// The text is ignored: the answer is the height of one line, rounded up, even for text with line
// breaks.
int TCanvas::TextHeight(const std::string&) const
{
    QFontMetricsF fm(currentFont(), Device());
    return int(std::ceil(fm.height()));
}

TSize TCanvas::TextExtent(const std::string& text) const { return {TextWidth(text), TextHeight(text)}; }

void TCanvas::Draw(int x, int y, const TGraphic& g)
{
    if (QPainter* p = Painter(); p && !g.Empty()) p->drawImage(QPoint(x, y), g.Image());
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& g)
{
    if (QPainter* p = Painter(); p && !g.Empty()) p->drawImage(qrect(r), g.Image());
}

// Gives the active clip, else the whole device, else an empty rectangle at 0, 0 when there is no
// painter.
TRect TCanvas::ClipRect() const
{
    QPainter* p = Painter();
    QRect q;
    if (p && p->hasClipping())
        q = p->clipBoundingRect().toAlignedRect();
    else if (p && p->device())
        q = QRect(0, 0, p->device()->width(), p->device()->height());
    // Left plus width gives the exclusive edge TRect uses; QRect::right() would be one less.
    return {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
}

// Replaces any clip already set, where TextRect narrows it.
void TCanvas::SetClipRect(const TRect& r)
{
    if (QPainter* p = Painter()) p->setClipRect(qrect(r));
}

void TCanvas::ResetClip()
{
    if (QPainter* p = Painter()) p->setClipping(false);
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    // Filling a 1 x 1 rectangle leaves the painter's pen and brush as they are.
    if (QPainter* p = Painter()) p->fillRect(QRect(x, y, 1, 1), ColorToQColor(c));
}
