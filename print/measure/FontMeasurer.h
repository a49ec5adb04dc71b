// Text measured and broken with the real fonts at the fixed 96 pixels per
// inch of the design grid. One object serves the report model's layout pass
// (as its ITextMeasurer), the report engine's pagination and the drawing of
// cells, so that the lines a cell was measured with are the lines drawn.
//
//     Print::InstallFontMeasurer();            // model and engine measure with real fonts
//     auto lines = Print::FontMeasurer().BreakLines(font, text, width, wrap, extra);
#pragma once
#include "print/core/ReportModel.h"
#include <QFont>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Print {

class TFontTextMeasurer final : public ITextMeasurer {
public:
    // ITextMeasurer: lines x line height.
    int TextHeight(const TLogFont& font, std::string_view text, int width, bool multiLine, int charExtra) override;

    // The lines a cell text breaks into.
    std::vector<std::string> BreakLines(const TLogFont& font, std::string_view text, int width, bool multiLine,
                                        int charExtra);
    // Height of one line and width of a text (one line) in grid pixels.
    int LineHeight(const TLogFont& font);
    int TextWidth(const TLogFont& font, std::string_view text, int charExtra);

    // The Qt font of a LOGFONT: the face mapped to an installed family, the
    // pixel size from the height (a positive height counts the internal
    // leading, as the system's fonts do), weight, italic, underline and
    // strike-out.
    static QFont MakeFont(const TLogFont& font);

private:
    struct Metrics;
    Metrics& MetricsFor(const TLogFont& font);
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Metrics>> cache_;
    TLogFont lastFont_;
    Metrics* last_ = nullptr;
};

// The library's one measurer over real fonts.
TFontTextMeasurer& FontMeasurer();
// Makes the report model (and so the engine) measure with FontMeasurer().
// Needs a Qt GUI application (fonts); does nothing without one.
void InstallFontMeasurer();

} // namespace Print
