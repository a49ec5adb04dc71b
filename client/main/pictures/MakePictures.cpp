// Draws the navigator's pictures and writes them as JPEG files named after
// the hints of the navigator's controls ("<hint>.jpg"; the highlighted form
// "<hint>HOT.jpg"). Run it again after changing a picture:
//
//   g++ -std=c++20 -fPIC MakePictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/makepictures
//   QT_QPA_PLATFORM=offscreen /tmp/makepictures client/main/pictures
#include "../NavigatorFlows.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <cstdio>

namespace {

// Set once in main before the first picture is written, as save builds each path from it.
QString outDir;

// A failed write is reported on stderr and returned, so the caller can go on with the remaining
// pictures.
bool save(const QImage& img, const QString& hint)
{
    QImageWriter w(outDir + "/" + hint + ".jpg", "jpg");
    w.setQuality(85);
    if (!w.write(img)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(hint), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

QFont font(int px, bool bold)
{
    QFont f("WenQuanYi Micro Hei");
    // Pixels rather than points keep the text the same size on the card whatever the screen
    // resolution.
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A rounded card with the text in the middle; the highlighted form is
// lighter and framed.
QImage card(int w, int h, QColor face, const QString& text, bool hot, int px)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels and JPEG has no transparency, so the area outside the
    // rounded corners needs a colour of its own.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = hot ? face.lighter(135) : face;
    p.setPen(QPen(hot ? QColor(255, 140, 0) : face.darker(130), hot ? 3 : 1));
    p.setBrush(fill);
    // The pen is centred on the outline, so the 3-pixel frame reaches 1.5 pixels outwards; the
    // inset of 2 keeps it within the image.
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 9, 9);
    p.setPen(Qt::white);
    p.setFont(font(px, true));
    p.drawText(QRect(4, 4, w - 8, h - 8), Qt::AlignCenter | Qt::TextWordWrap, text);
    return img;
}

QImage arrow(bool right)
{
    const int w = right ? 40 : 20, h = right ? 20 : 40;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 110, 140));
    QPolygon poly;
    // Both shapes have a shaft 6 pixels wide and a head 16 wide; the downward one has the same
    // corners with x and y swapped.
    if (right) poly << QPoint(2, 7) << QPoint(26, 7) << QPoint(26, 2) << QPoint(38, 10) << QPoint(26, 18) << QPoint(26, 13) << QPoint(2, 13);
    else poly << QPoint(7, 2) << QPoint(13, 2) << QPoint(13, 26) << QPoint(18, 26) << QPoint(10, 38) << QPoint(2, 26) << QPoint(7, 26);
    p.drawPolygon(poly);
    return img;
}

struct Page {
    const char* hint;
    const char* title;
    QColor color;
};

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts can be used to draw text.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: makepictures <folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    // The order matters: the flow pictures find their colour by position in this array.
    const Page pages[] = {
        {"BuyMenu", "进货", QColor(46, 117, 182)},    {"SaleMenu", "销售", QColor(84, 150, 60)},
        {"StockMenu", "库存", QColor(191, 120, 40)},  {"CWMenu", "总账", QColor(120, 80, 160)},
        {"CNMenu", "出纳", QColor(40, 140, 140)},     {"PayMenu", "工资", QColor(180, 70, 90)},
        {"GDMenu", "固定资产", QColor(100, 100, 60)}, {"SystemMenu", "系统", QColor(80, 90, 110)},
    };
    // The &= does not short-circuit, so one failure does not stop the later pictures from being
    // made.
    bool ok = true;
    for (const Page& p : pages) {
        ok &= save(card(96, 44, p.color, QString::fromUtf8(p.title), false, 16), p.hint);
        ok &= save(card(96, 44, p.color, QString::fromUtf8(p.title), true, 16), QString(p.hint) + "HOT");
    }
    for (const TNavigatorFlow& f : NavigatorFlows) {
        // The tens digit of the tag picks the page: 62 / 10 - 1 = 5 gives the PayMenu colour. Tags
        // must therefore lie between 10 and 89.
        const QColor color = pages[f.Tag / 10 - 1].color;
        const QString hint = QString("Flow%1").arg(f.Tag);
        ok &= save(card(88, 64, color, QString::fromUtf8(f.Function), false, 13), hint);
        ok &= save(card(88, 64, color, QString::fromUtf8(f.Function), true, 13), hint + "HOT");
    }
    ok &= save(arrow(true), "ArrowRight");
    ok &= save(arrow(false), "ArrowDown");
    ok &= save(card(48, 44, QColor(60, 120, 200), QString::fromUtf8("主页"), false, 13), "Home");
    ok &= save(card(48, 44, QColor(60, 160, 100), QString::fromUtf8("帮助"), false, 13), "Help");
    // A failed picture gives exit code 1, a missing folder argument 2.
    return ok ? 0 : 1;
}
