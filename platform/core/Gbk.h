// GBK at the boundaries. Inside the programs every text is UTF-8; files and
// wire formats whose bytes are GBK go through these functions. Conversion is
// table driven (tables built once from the C library's iconv) and tolerant:
// a byte or character that does not convert becomes a replacement and the
// rest of the text survives.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace gbk {

// UTF-8 to GBK bytes. A character GBK lacks becomes '?'; a malformed UTF-8
// sequence becomes '?' too.
std::string fromUtf8(std::string_view utf8);

// True when GBK holds every character of the UTF-8 text: it comes back from
// GBK as it went in (a malformed sequence does not).
bool holds(std::string_view utf8);

// GBK bytes to UTF-8. A byte pair that is not GBK, or a lone lead byte,
// becomes U+FFFD; the following bytes are decoded as usual.
std::string toUtf8(std::string_view gbkBytes);

// How many bytes the UTF-8 text takes in GBK (2 for every non-ASCII
// character, 1 for ASCII).
std::size_t byteLength(std::string_view utf8);

// The longest prefix of the UTF-8 text whose GBK form is at most maxBytes
// long; a character is never cut in half.
std::string leftBytes(std::string_view utf8, std::size_t maxBytes);

// The part of the text from GBK byte offset `start` (0-based) on, `count`
// bytes long; a character cut by either edge is left out.
std::string midBytes(std::string_view utf8, std::size_t start, std::size_t count);

// The database's text order on UTF-8 texts: ASCII letters compare without
// regard to case, trailing blanks are ignored, and the rest is ordered by
// GBK bytes (common hanzi then fall in pinyin order). <0, 0, >0.
int collate(std::string_view a, std::string_view b);

// True when the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// Make the text well-formed UTF-8: text that is not UTF-8 as a whole is
// taken as GBK (a byte that does not decode becomes U+FFFD).
std::string sanitizeUtf8(std::string_view bytes);

} // namespace gbk
