// Pinyin letters of Chinese text by table look-up, for the quick-search
// codes of base records. Every GBK double-byte character has one fixed
// reading in the built-in table (a few have none); the symbol rows of
// numbers, full-width ASCII and Greek letters have their own small tables.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// Flags of GbkToPinyin.
inline constexpr int PinyinWholeSyllables = 1;   // whole syllables, else initials
inline constexpr int PinyinMarkUnknown = 2;      // "?" for a character without reading
inline constexpr int PinyinKeepAll = 4;          // keep every ASCII and full-width character

// The upper-case letters of the text (letters and digits kept, the rest
// by the flags), cut to maxLength bytes. Negative flags give an empty text.
void GbkToPinyin(std::string_view text, int flags, int maxLength, std::string& letters);
// The same for a zero-terminated text, as a new zero-terminated text.
std::unique_ptr<char[]> GbkToPinyinZ(const char* text, int flags, int maxLength);

namespace karst::shell::Internal {

// GbkToPinyin over the GBK bytes themselves (any bytes: broken pairs, a
// lone lead byte at the end).
void gbkBytesToPinyin(std::string_view gbkBytes, int flags, int maxLength, std::string& letters);
// The first letter of GbkToPinyin of the two bytes with flag 1 (what the
// quick-search code takes from each step); 0 when there is none.
char pinyinInitialOfPair(unsigned char first, unsigned char second);

int syllableCount();
// Syllable 1 .. syllableCount(), lower case; "" outside.
const char* syllable(int number);
// Syllable number of a double-byte code; 0 for none or outside the table.
int syllableNumberOf(unsigned char lead, unsigned char trail);
// How many codes of the table have a reading.
int charCodesWithReading();

} // namespace karst::shell::Internal
