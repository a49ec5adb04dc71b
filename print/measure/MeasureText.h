// Text measurement with the real fonts for code that keeps its own font
// record (the spreadsheet library's page loader): the same fonts and line
// breaks as the report library's measurer, without its model types.
#pragma once
#include <string>
#include <string_view>

namespace Print {

struct TFontSpec {
    std::string Face;     // UTF-8
    int Height = -12;     // LOGFONT height
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
};

// Lines x line height of `text` laid `width` pixels wide (one line unless
// multiLine).
int MeasureTextHeight(const TFontSpec& font, std::string_view text, int width, bool multiLine, int charExtra);

} // namespace Print
