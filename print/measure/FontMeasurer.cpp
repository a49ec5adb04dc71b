// Real-font text measurement at 96 pixels per inch, with a width cache per
// font so that laying out a long report measures each character once.
#include "FontMeasurer.h"
#include "TextLayout.h"
#include "MeasureText.h"
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace karst::ui {
// Turns logical fonts into Qt fonts and answers width, height and line-break questions in whole
// pixels. BreakLines, LineHeight and TextWidth lock the mutex, fetch the font's Metrics through
// MetricsFor and work from it, filling its width cache as new characters turn up. The free
// functions at the end share the single measurer returned by FontMeasurer.
std::string MapFontFamily(const std::string& faceName);
}

namespace Print {

struct TFontTextMeasurer::Metrics {
    // -1 marks an unmeasured character because 0 is a valid width.
    explicit Metrics(const QFont& f) : fm(f) { std::fill(std::begin(ascii), std::end(ascii), -1); }
    QFontMetricsF fm;
    std::unordered_map<std::string, int> widths;
    // Single-byte characters (figures, codes) by their byte; -1 not yet measured.
    int ascii[128];
    // Each character is rounded on its own, so a text's width is a sum of whole pixels: three
    // characters of 6.4 give 18, not 19.
    int CharWidth(std::string_view ch)
    {
        if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 128) {
            int& w = ascii[static_cast<unsigned char>(ch[0])];
            if (w < 0) w = static_cast<int>(std::lround(fm.horizontalAdvance(QString(QChar(static_cast<char16_t>(ch[0]))))));
            return w;
        }
        auto it = widths.find(std::string(ch));
        if (it != widths.end()) return it->second;
        const int w = static_cast<int>(std::lround(fm.horizontalAdvance(QString::fromUtf8(ch.data(), static_cast<int>(ch.size())))));
        widths.emplace(std::string(ch), w);
        return w;
    }
};

namespace {
// Holds every field MakeFont reads. A field added there must be added here too, or different fonts
// would share one set of widths.
std::string FontKey(const TLogFont& f)
{
    return f.lfFaceName + '|' + std::to_string(f.lfHeight) + '|' + std::to_string(f.lfWeight) + '|' +
           std::to_string(f.lfItalic) + std::to_string(f.lfUnderline) + std::to_string(f.lfStrikeOut);
}
} // namespace

QFont TFontTextMeasurer::MakeFont(const TLogFont& lf)
{
    QFont font(QString::fromStdString(karst::ui::MapFontFamily(lf.lfFaceName)));
    // A negative height is the pixel size itself, a positive one is scaled down, and zero means
    // 12: -16 gives 16, and 20 gives 17.
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? static_cast<int>(std::lround(lf.lfHeight * 0.86)) : 12;
    font.setPixelSize(std::max(1, px));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? 400 : lf.lfWeight, 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Kerning would make a width depend on the neighbouring character, and the cached single
    // widths could no longer be added up.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Call with mutex_ held, as it changes the cache and the last font. The reference outlives later
// insertions because each Metrics is a separate heap object.
TFontTextMeasurer::Metrics& TFontTextMeasurer::MetricsFor(const TLogFont& font)
{
    // A layout measures cell after cell in one font: the font of the last
    // call is found without building its key.
    if (last_ && font == lastFont_) return *last_;
    const std::string key = FontKey(font);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, std::make_unique<Metrics>(MakeFont(font))).first;
    lastFont_ = font;
    last_ = it->second.get();
    return *last_;
}

std::vector<std::string> TFontTextMeasurer::BreakLines(const TLogFont& font, std::string_view text, int width,
                                                       bool multiLine, int charExtra)
{
    std::lock_guard lock(mutex_);
    Metrics& m = MetricsFor(font);
    // The lock stays held during the breaking, since the callback may add widths to the cache.
    return BreakTextLines(text, width, multiLine, charExtra, [&m](std::string_view ch) { return m.CharWidth(ch); });
}

int TFontTextMeasurer::LineHeight(const TLogFont& font)
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ceil(MetricsFor(font).fm.height()));
}

int TFontTextMeasurer::TextWidth(const TLogFont& font, std::string_view text, int charExtra)
{
    std::lock_guard lock(mutex_);
    Metrics& m = MetricsFor(font);
    int w = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Limits the step to the bytes left, so a character cut off at the end is not read past
        // the text.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Utf8Length(static_cast<unsigned char>(text[i]))), text.size() - i);
        // charExtra follows the last character too: three characters of 7 with 2 extra give 27.
        w += m.CharWidth(text.substr(i, n)) + charExtra;
        i += n;
    }
    return w;
}

int TFontTextMeasurer::TextHeight(const TLogFont& font, std::string_view text, int width, bool multiLine, int charExtra)
{
    // No lock is taken here because BreakLines and LineHeight each take it themselves.
    const auto lines = BreakLines(font, text, width, multiLine, charExtra);
    return static_cast<int>(lines.size()) * LineHeight(font);
}

TFontTextMeasurer& FontMeasurer()
{
    static TFontTextMeasurer m;
    return m;
}

int MeasureTextHeight(const TFontSpec& spec, std::string_view text, int width, bool multiLine, int charExtra)
{
    TLogFont f;
    f.lfFaceName = spec.Face;
    f.lfHeight = spec.Height;
    f.lfWeight = spec.Weight;
    f.lfItalic = spec.Italic;
    f.lfUnderline = spec.Underline;
    f.lfStrikeOut = spec.StrikeOut;
    return FontMeasurer().TextHeight(f, text, width, multiLine, charExtra);
}

void InstallFontMeasurer()
{
    // Font metrics need a QGuiApplication, so without one the measurer set so far stays in place.
    // Call this after the application object exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // The model keeps a shared pointer; the measurer itself lives for the
    // whole program.
    SetTextMeasurer(std::shared_ptr<ITextMeasurer>(&FontMeasurer(), [](ITextMeasurer*) {}));
}

} // namespace Print
