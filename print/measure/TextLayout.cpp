// Line breaking of cell text for measuring and drawing alike.
#include "TextLayout.h"

namespace Print {

namespace {

bool IsBreakChar(char c) { return c == '\r' || c == '\n'; }

// Appends the paragraph `p` (no line ends inside) broken at `width`.
void BreakParagraph(std::string_view p, int width, int charExtra, const TCharWidth& cw, std::vector<std::string>& out)
{
    std::string line;
    int x = 0;
    auto flush = [&] {
        out.push_back(line);
        line.clear();
        x = 0;
    };
    std::size_t i = 0;
    while (i < p.size()) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ' ') {
            // A blank never starts a line break by itself: it stays on the
            // line even past the width.
            x += cw(p.substr(i, 1)) + charExtra;
            line += ' ';
            ++i;
            continue;
        }
        if (c < 0x80) {
            std::size_t j = i;
            int w = 0;
            while (j < p.size() && static_cast<unsigned char>(p[j]) < 0x80 && p[j] != ' ') {
                w += cw(p.substr(j, 1)) + charExtra;
                ++j;
            }
            if (x > 0 && x + w > width) flush();
            if (w <= width || width <= 0) {
                line.append(p.substr(i, j - i));
                x += w;
            } else {
                for (std::size_t k = i; k < j; ++k) {
                    const int cwk = cw(p.substr(k, 1)) + charExtra;
                    if (x > 0 && x + cwk > width) flush();
                    line += p[k];
                    x += cwk;
                }
            }
            i = j;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Utf8Length(c)), p.size() - i);
        const std::string_view ch = p.substr(i, n);
        const int w = cw(ch) + charExtra;
        if (x > 0 && x + w > width) flush();
        line.append(ch);
        x += w;
        i += n;
    }
    out.push_back(line);
}

} // namespace

std::vector<std::string> BreakTextLines(std::string_view text, int width, bool multiLine, int charExtra,
                                        const TCharWidth& charWidth)
{
    std::vector<std::string> out;
    if (!multiLine) {
        std::string one;
        for (char c : text)
            if (!IsBreakChar(c)) one += c;
        out.push_back(std::move(one));
        return out;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsBreakChar(text[i])) continue;
        // A line end at the very end of the text opens no further line.
        if (i == text.size() && start == i && !out.empty()) break;
        BreakParagraph(text.substr(start, i - start), width, charExtra, charWidth, out);
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return out;
}

} // namespace Print
