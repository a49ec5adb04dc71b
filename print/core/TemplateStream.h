// The stream primitives of the report library's formats (templates and
// page files), all little-endian: a byte (Booleans 0/1), a 32-bit integer
// (written under two names, Int and Long, with the same bytes), a counted
// GBK string (32-bit length, then the bytes), the 60-byte LOGFONT and the
// 16-byte rectangle. Readers raise EReportStreamError when the data ends
// before the value, so a truncated file is refused instead of read as zeros.
#pragma once
#include "MemoryStream.h"
#include "ReportModel.h"
#include <cstdint>
#include <string>

inline constexpr int kTemplateVersion = 0xAB65;    // current template layout
inline constexpr int kLegacyLastVersion = 0xAA63;  // newest legacy layout
inline constexpr int kLegacyFirstVersion = 0xAA55;
inline constexpr int kPageFileVersion = 0xAA62;

std::uint8_t ReadStreamByte(TMemoryStream& s);
std::int32_t ReadStreamInt(TMemoryStream& s);
inline std::int32_t ReadStreamLong(TMemoryStream& s) { return ReadStreamInt(s); }
std::string ReadStreamString(TMemoryStream& s);     // UTF-8; a length of 0 or less is the empty text
TLogFont ReadStreamLogFont(TMemoryStream& s);
TRect ReadStreamRect(TMemoryStream& s);

void WriteStreamByte(TMemoryStream& s, std::uint8_t v);
void WriteStreamInt(TMemoryStream& s, std::int32_t v);
inline void WriteStreamLong(TMemoryStream& s, std::int32_t v) { WriteStreamInt(s, v); }
void WriteStreamString(TMemoryStream& s, const std::string& utf8);
void WriteStreamLogFont(TMemoryStream& s, const TLogFont& f);
void WriteStreamRect(TMemoryStream& s, const TRect& r);

// Format("...%x...") of the wrong-version message, upper-case hex.
std::string WrongFormatMessage(int found, int wanted);

// Writes `page` as the page file <folder>/<pageNumber>.tmp (the folder is
// created when missing, one level) and then frees the page's lines. When
// the folder cannot be made, says so and keeps the lines.
bool SaveTempPage(TReportModel& page, int pageNumber, const std::filesystem::path& folder);
