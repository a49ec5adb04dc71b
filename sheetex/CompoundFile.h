// Compound document (OLE2 structured storage) writer: one file holding one
// stream, as Excel 97-2003 workbooks are stored. Version 3, 512-byte
// sectors; a stream under 4096 bytes goes into the mini stream, a file whose
// allocation table outgrows the header's 109 slots gets DIFAT sectors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sheetex::Internal {

// Writes `path` as a compound document with the single stream `streamName`
// holding `data`. An existing file is replaced. Throws EFileError naming the
// file and the system's reason when it cannot be created or written; a file
// left half written is removed.
void WriteCompoundFile(const std::string& path, std::string_view streamName, std::string_view data);

// The compound document as bytes (used by the file writer and the tests).
std::string BuildCompoundFile(std::string_view streamName, std::string_view data);

inline constexpr std::uint32_t kMiniStreamCutoff = 4096;

} // namespace sheetex::Internal
