// Colours, font mapping, text measurement on the 96-dpi device, and drawing
// through TCanvas.
#include "Exceptions.h"
#include "UiTesting.h"
#include <QFontInfo>
#include <QPalette>
#include <filesystem>

using namespace karst::uitest;
using karst::ui::ColorToQColor;

// Adds nothing to UiTest; it gives these tests their suite name while they share its application
// and modal hook.
class CanvasTest : public UiTest {};

TEST_F(CanvasTest, ColoursUseTheBgrEncodingAndThePalette)
{
    // A TColor holds blue in the high byte and red in the low one, so 0x00A0B0C0 means red C0,
    // green B0, blue A0.
    struct Case {
        TColor c;
        QColor q;
    } cases[] = {{clRed, QColor(255, 0, 0)}, {clBlue, QColor(0, 0, 255)}, {clNavy, QColor(0, 0, 128)},
                 {RGB(250, 254, 253), QColor(250, 254, 253)}, {clSkyBlue, QColor(166, 202, 240)},
                 {TColor(0x00A0B0C0), QColor(0xC0, 0xB0, 0xA0)}};
    for (auto& c : cases) EXPECT_EQ(ColorToQColor(c.c), c.q) << std::hex << c.c;
    EXPECT_LT(clBtnFace, 0);   // system colours are negative
    // System colours are compared with the palette in force at run time, so the test does not
    // depend on the desktop theme.
    const QPalette pal = QGuiApplication::palette();
    EXPECT_EQ(ColorToQColor(clBtnFace), pal.color(QPalette::Button));
    EXPECT_EQ(ColorToQColor(clWindow), pal.color(QPalette::Base));
    EXPECT_EQ(ColorToQColor(clHighlight), pal.color(QPalette::Highlight));
    EXPECT_EQ(ColorToQColor(clWindowText), pal.color(QPalette::Text));
    EXPECT_EQ(karst::ui::ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(karst::ui::ColorToRGB(clBtnFace), karst::ui::QColorToColor(pal.color(QPalette::Button)));
    // WindowsSysColor is held to fixed values, unlike ColorToQColor, which follows the palette for
    // the same constant.
    EXPECT_EQ(karst::ui::WindowsSysColor(clBtnFace), RGB(212, 208, 200));
    EXPECT_EQ(karst::ui::WindowsSysColor(clWindow), clWhite);
    EXPECT_EQ(karst::ui::QColorToColor(QColor(1, 2, 3)), RGB(1, 2, 3));
}

TEST_F(CanvasTest, FaceNamesMapToInstalledFonts)
{
    const std::string cjk = "WenQuanYi Micro Hei";
    // The cases cover the rules of the mapping: a leading "@" makes no difference, Chinese face
    // names go to the CJK family, 新宋体 goes to its monospaced variant, and unknown or empty names
    // fall back to the CJK family. DejaVu Sans keeps its own name.
    struct Case {
        const char* face;
        std::string family;
    } cases[] = {{"宋体", cjk}, {"@宋体", cjk}, {"黑体", cjk}, {"楷体_GB2312", cjk}, {"SimSun", cjk},
                 {"新宋体", "WenQuanYi Micro Hei Mono"}, {"Arial", cjk}, {"No Such Font 123", cjk}, {"", cjk},
                 {"DejaVu Sans", "DejaVu Sans"}};
    for (auto& c : cases) EXPECT_EQ(karst::ui::MapFontFamily(c.face), c.family) << c.face;

    // The face that actually renders is the CJK font.
    TFont f;
    f.Name = "宋体";
    // QFontInfo reports the font Qt resolved, not the one requested, so this fails on a machine
    // where the CJK font is not installed.
    EXPECT_EQ(QFontInfo(f.ToQFont()).family().toStdString(), cjk);
}

TEST_F(CanvasTest, FontSizeAndHeightFollowPixelsPerInch)
{
    TFont f;
    f.Size = 9;
    // Height is negative when it gives the character height in pixels: 9 * 96 / 72 = 12.
    EXPECT_EQ(f.Height, -12);   // 9 pt at 96 dpi
    f.Height = -16;
    // The reverse conversion: 16 * 72 / 96 = 12 points.
    EXPECT_EQ(f.Size, 12);
    TFont printerFont;
    printerFont.PixelsPerInch = 600;
    printerFont.Assign(f);   // different resolution: the point size carries over
    EXPECT_EQ(printerFont.Size, 12);
    // 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels. Copying the height of -16 instead would
    // give tiny print.
    EXPECT_EQ(printerFont.Height, -100);
    f.Style = TFontStyles() << fsBold << fsUnderline;
    QFont q = f.ToQFont();
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());
    // f itself is still at 96 dpi, so its pixel size comes from the height of -16 and is
    // unaffected by the printer font.
    EXPECT_EQ(q.pixelSize(), 16);
}

TEST_F(CanvasTest, MeasuringUsesTheFixed96DpiDevice)
{
    TCanvas c;   // not bound: measures
    c.Font->Name = "宋体";
    c.Font->Height = -12;
    EXPECT_EQ(c.PixelsPerInch(), 96);
    int han = c.TextWidth("汉");
    // A Han character is about as wide as the font is high, here 12 pixels. One pixel either way
    // is left for rounding.
    EXPECT_GE(han, 11);
    EXPECT_LE(han, 13);
    // The exact multiple shows that advances are whole pixels, with no fraction building up over a
    // string.
    EXPECT_EQ(c.TextWidth("汉汉汉汉"), 4 * han);
    EXPECT_LT(c.TextWidth("A"), han);
    EXPECT_GE(c.TextHeight("W"), 12);
    EXPECT_EQ(c.TextWidth(""), 0);

    // Word wrap in a rectangle: three lines of CJK text in a narrow box.
    TRect r = Rect(0, 0, 6 * han, 0);
    int lineH = c.TextHeight("汉");
    // DT_CALCRECT draws nothing and adjusts r to the text. Six characters fit on a line, so the
    // fifteen here need three lines, and the return value equals the new height.
    int h = c.TextRect(r, "一二三四五六七八九十一二三四五", DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, r.Height());
    EXPECT_GE(h, 3 * lineH - 1);
    EXPECT_LE(r.Width(), 6 * han);
    TRect single = Rect(0, 0, 10, 0);
    EXPECT_LE(c.TextRect(single, "一二三四五六七八九十", DT_SINGLELINE | DT_CALCRECT), lineH + 1);
    // A single line is not wrapped at the given 10 pixels; the rectangle widens to hold all ten
    // characters.
    EXPECT_GE(single.Width(), 10 * han - 1);

    // The same font measures the same whatever screen the program runs on:
    // a bitmap canvas at 96 dpi agrees with the measuring device.
    TBitmap bmp;
    bmp.SetSize(10, 10);
    bmp.Canvas->Font->Assign(*c.Font);
    // Both canvases must agree exactly, because layouts measured on the unbound canvas are drawn
    // on bound ones.
    EXPECT_EQ(bmp.Canvas->TextWidth("合计金额"), c.TextWidth("合计金额"));
}

TEST_F(CanvasTest, DrawingFollowsGdiRules)
{
    TBitmap bmp;
    bmp.SetSize(60, 40);
    TCanvas* c = bmp.Canvas;
    c->Brush->Color = clWhite;
    c->FillRect(Rect(0, 0, 60, 40));
    c->Brush->Color = clRed;
    c->FillRect(Rect(10, 10, 20, 20));   // right and bottom edges excluded
    c->Pen->Color = clBlue;
    // Rectangle fills with the current brush, so without bsClear the inside would turn red and the
    // check at (40, 15) would fail.
    c->Brush->Style = bsClear;
    c->Rectangle(30, 5, 50, 25);
    c->MoveTo(0, 35);
    c->LineTo(59, 35);
    const QImage& img = bmp.Image();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    // The filled square covers pixels 10 to 19 in both directions, so (19, 19) is red and (20, 20)
    // is still white.
    EXPECT_EQ(img.pixelColor(19, 19), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(30, 5), QColor(0, 0, 255));
    // The outline of a rectangle ending at (50, 25) has its last pixel at (49, 24).
    EXPECT_EQ(img.pixelColor(49, 24), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(40, 15), QColor(255, 255, 255));   // clear brush: inside untouched
    EXPECT_EQ(img.pixelColor(30, 35), QColor(0, 0, 255));
    // LineTo leaves the pen at the end point it was given, where a following LineTo would start.
    EXPECT_EQ(c->PenPos, Point(59, 35));

    // Text on an opaque brush fills its cell; on a clear brush it does not.
    TBitmap t;
    t.SetSize(80, 30);
    t.Canvas->Brush->Color = clWhite;
    t.Canvas->FillRect(Rect(0, 0, 80, 30));
    t.Canvas->Brush->Color = clYellow;
    t.Canvas->Brush->Style = bsSolid;
    t.Canvas->Font->Color = clBlack;
    t.Canvas->TextOut(0, 0, "中");
    // The corner pixel belongs to the text cell rather than to the character, so its yellow comes
    // from the brush.
    EXPECT_EQ(t.Image().pixelColor(0, 0), QColor(255, 255, 0));
    t.Canvas->Brush->Style = bsClear;
    t.Canvas->TextOut(40, 0, "中");
    EXPECT_EQ(t.Image().pixelColor(40, 0), QColor(255, 255, 255));
    // Counts dark pixels instead of comparing shapes, so the check tolerates differences in
    // antialiasing between font versions.
    int dark = 0;
    for (int x = 40; x < 55; ++x)
        for (int y = 0; y < 15; ++y) dark += t.Image().pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 5);   // the character itself is drawn
}

TEST_F(CanvasTest, PaintedControlDrawsThroughItsCanvas)
{
    TForm form(nullptr);
    auto* box = new TPaintBox(&form);
    box->SetBounds(0, 0, 50, 20);
    box->OnPaint = [box](TObject*) {
        box->Canvas->Brush->Color = clGreen;
        box->Canvas->FillRect(box->ClientRect());
    };
    // PaintToImage runs the OnPaint handler, and during it the box's canvas draws into the
    // returned image.
    QImage img = box->PaintToImage();
    EXPECT_EQ(img.pixelColor(25, 10), QColor(0, 128, 0));
    // Outside a paint event the canvas measures but draws nothing.
    box->Canvas->FillRect(Rect(0, 0, 5, 5));
    EXPECT_GT(box->Canvas->TextWidth("汉"), 0);
}

TEST_F(CanvasTest, ChineseLabelRendersInTheCjkFontInASnapshot)
{
    TForm form(nullptr);
    // The form's 200 by 60 size is what the saved picture is compared with at the end.
    form.SetBounds(0, 0, 200, 60);
    auto* l = new TLabel(&form);
    l->Font->Name = "宋体";
    l->Font->Height = -16;
    l->Caption = "中文标签";
    form.Show();
    // Asks the label's Qt font, which shows that changes to the Font property have reached the
    // widget.
    EXPECT_EQ(QFontInfo(l->font()).family().toStdString(), "WenQuanYi Micro Hei");
    QImage img = Snapshot(l);
    int dark = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) dark += img.pixelColor(x, y).lightness() < 100;
    // A blank label would give no dark pixels; four characters at 16 pixels give well over 40.
    EXPECT_GT(dark, 40);
    std::string path = SaveSnapshot(&form, "chinese_label");
    EXPECT_FALSE(path.empty());
    // Reading the file back shows that a complete PNG was written and that the snapshot covers the
    // whole form.
    QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.size(), QSize(200, 60));
}

TEST_F(CanvasTest, ClippingAndStretchedPictures)
{
    TBitmap pic;
    pic.SetSize(2, 2);
    pic.Canvas->Brush->Color = clBlue;
    pic.Canvas->FillRect(Rect(0, 0, 2, 2));

    TBitmap bmp;
    bmp.SetSize(40, 40);
    TCanvas* c = bmp.Canvas;
    c->Brush->Color = clWhite;
    c->FillRect(Rect(0, 0, 40, 40));
    // The clip covers x from 0 to 19, so of the stretched picture (10, 35) turns blue while (25,
    // 10) stays white.
    c->SetClipRect(Rect(0, 0, 20, 40));
    EXPECT_EQ(c->ClipRect(), Rect(0, 0, 20, 40));
    c->StretchDraw(Rect(0, 0, 40, 40), pic);   // only the left half lands
    // Has to come before the next Draw, whose target at x = 30 lies outside the clip.
    c->ResetClip();
    c->Draw(30, 30, pic);
    const QImage& img = bmp.Image();
    EXPECT_EQ(img.pixelColor(10, 35), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(25, 10), QColor(255, 255, 255));
    // Draw keeps the picture's own size: 2 by 2 pixels at (30, 30) cover 30 and 31, so (33, 33)
    // stays white.
    EXPECT_EQ(img.pixelColor(31, 31), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(33, 33), QColor(255, 255, 255));

    // A picture saved and loaded again through each format.
    std::string dir = testing::TempDir() + "/ui_canvas";
    std::filesystem::create_directories(dir);
    for (const char* name : {"p.bmp", "p.png", "p.jpg"}) {
        bmp.SaveToFile(dir + "/" + name);
        TBitmap back;
        back.LoadFromFile(dir + "/" + name);
        EXPECT_EQ(back.Width(), 40) << name;
        // JPEG is lossy, so the blue pixel is only required to have little red. White would have
        // 255 and fail.
        EXPECT_LT(back.Image().pixelColor(10, 35).red(), 60) << name;
    }
    EXPECT_THROW(bmp.SaveToFile("/nonexistent-folder/x.png"), EFileError);
}

TEST_F(CanvasTest, NotXorPenDrawsAndErasesDragLines)
{
    TBitmap bmp;
    bmp.SetSize(20, 20);
    bmp.Canvas->Brush->Color = clWhite;
    bmp.Canvas->FillRect(Rect(0, 0, 20, 20));
    // This mode stores the inverse of pen XOR screen. Black over white gives not(00 xor FF) = 00,
    // black; the same line again gives not(00 xor 00) = FF, white.
    bmp.Canvas->Pen->Mode = pmNotXor;
    bmp.Canvas->Pen->Color = clBlack;
    bmp.Canvas->MoveTo(0, 10);
    bmp.Canvas->LineTo(19, 10);
    EXPECT_EQ(bmp.Image().pixelColor(5, 10), QColor(0, 0, 0));
    bmp.Canvas->MoveTo(0, 10);
    bmp.Canvas->LineTo(19, 10);   // the same line again takes it away
    EXPECT_EQ(bmp.Image().pixelColor(5, 10), QColor(255, 255, 255));
}

TEST_F(CanvasTest, ScrollingControlPaintsItsViewport)
{
    TForm form(nullptr);
    auto* grid = new TCustomScrollControl(&form);
    grid->SetBounds(0, 0, 120, 80);
    grid->SetScrollRange(0, 100);
    int scrolls = 0, clicks = 0, downY = -1;
    grid->OnScroll = [&](TObject*) { ++scrolls; };
    grid->OnClick = [&](TObject*) { ++clicks; };
    grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int y) { downY = y; };
    grid->OnPaint = [grid](TObject*) {
        // Row stripes that move with the vertical position.
        for (int r = 0; r < 10; ++r) {
            // The stripe colour depends on the row plus the scroll position. The pixel at (5, 5)
            // is in row 0, so it is white at position 0 and silver at position 1.
            grid->Canvas->Brush->Color = (r + grid->VertPosition()) % 2 ? clSilver : clWhite;
            grid->Canvas->FillRect(Rect(0, r * 10, 200, r * 10 + 10));
        }
    };
    QImage a = grid->PaintToImage();
    grid->SetVertPosition(1);
    // Setting the position from code also fires OnScroll, exactly once for one change.
    EXPECT_EQ(scrolls, 1);
    QImage b = grid->PaintToImage();
    EXPECT_NE(a.pixelColor(5, 5), b.pixelColor(5, 5));
    ClickAt(grid, 10, 25);
    EXPECT_EQ(clicks, 1);
    // The control is scrolled to position 1 by now, yet the handler gets the plain 25, with no
    // scroll offset added.
    EXPECT_EQ(downY, 25);   // viewport coordinates
    grid->Font->Height = -20;
    EXPECT_EQ(grid->Canvas->Font->Height, -20);   // the canvas measures in the control's font
}
