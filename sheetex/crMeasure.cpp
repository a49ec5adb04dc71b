// Text measurement for the page layout: Qt's font metrics when a GUI
// application is running, else an estimate from the font size.
#include "crModel.h"
#include "print/measure/MeasureText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include <cmath>

namespace sheetex {

namespace {

int PixelHeight(const TLogFont& f)
{
    int h = std::abs(f.lfHeight);
    return h == 0 ? 12 : h;
}

// Real fonts with the report library's line breaking, so that a page is
// laid out here as print laid it out and drew it.
class QtMeasurer : public TcrTextMeasurer {
public:
    int TextHeight(const TLogFont& lf, const std::string& text, int width, int charSpacing, bool wordWrap,
                   int) override
    {
        Print::TFontSpec spec;
        spec.Face = lf.FaceName();
        spec.Height = lf.lfHeight == 0 ? -PixelHeight(lf) : lf.lfHeight;
        spec.Weight = lf.lfWeight;
        spec.Italic = lf.lfItalic != 0;
        spec.Underline = lf.lfUnderline != 0;
        spec.StrikeOut = lf.lfStrikeOut != 0;
        return Print::MeasureTextHeight(spec, text, std::max(width, 1), wordWrap, charSpacing);
    }
};

class EstimateMeasurer : public TcrTextMeasurer {
public:
    int TextHeight(const TLogFont& lf, const std::string& text, int width, int charSpacing, bool wordWrap,
                   int) override
    {
        const int h = PixelHeight(lf);
        int lines = 1, x = 0;
        for (std::size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\n') {
                ++lines;
                x = 0;
                ++i;
                continue;
            }
            int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            int w = (c < 0x80 ? h / 2 : h) + charSpacing;
            if (wordWrap && x > 0 && x + w > width) {
                ++lines;
                x = 0;
            }
            x += w;
            i += static_cast<std::size_t>(len);
        }
        return lines * (h + 2);
    }
};

} // namespace

namespace Internal {
void ProcessMessages()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) QCoreApplication::processEvents();
}
} // namespace Internal

std::unique_ptr<TcrTextMeasurer> DefaultTextMeasurer()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::make_unique<QtMeasurer>();
    return std::make_unique<EstimateMeasurer>();
}

} // namespace sheetex
