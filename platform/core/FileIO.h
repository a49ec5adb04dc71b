// Whole-file reads and writes used by the text-file classes. A write goes to
// a temporary file in the same folder that is then renamed over the target,
// so a crash never leaves a half-written settings file.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace karst {

// False when the file does not exist or cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
// Raises EFileError with the path and the reason when the write fails.
// ownerOnly: the file gets mode 0600.
void WriteWholeFile(const std::filesystem::path& path, std::string_view data, bool ownerOnly = false);

// A file name that came from elsewhere (another workstation, a stored
// record) as it may be written under in a folder of the operator's: its
// last part only, without control characters, colons, surrounding blanks
// or leading dots (no folders of the sender's choosing, no hidden file);
// `fallback` when nothing is left.
std::string BareFileName(std::string_view name, std::string_view fallback);

} // namespace karst
