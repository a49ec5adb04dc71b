// Line breaking of cell text, shared by measuring and drawing so that a
// cell breaks its text at the same places on screen, in a PDF and on a
// printer. Window-free: character widths come from the caller.
//
// Rules (those of the system's word-breaking text drawing, with edit-control
// breaking): a line end (CR LF, CR or LF) always ends a line; a Chinese
// character (any character outside ASCII) may start a new line wherever it
// stands; an ASCII word moves to the next line as a whole when it does not
// fit and is cut only when it is wider than the line; blanks at a break stay
// at the end of the line before it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Print {

// Width in pixels of one character (a UTF-8 sequence).
using TCharWidth = std::function<int(std::string_view ch)>;

// The lines of `text` in a box `width` pixels wide; charExtra pixels follow
// every character. Without multiLine the text is one line (line ends kept
// out of the result). An empty text is one empty line.
std::vector<std::string> BreakTextLines(std::string_view text, int width, bool multiLine, int charExtra,
                                        const TCharWidth& charWidth);

// Byte length of the UTF-8 sequence that starts with `lead`.
inline int Utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

} // namespace Print
