// Reads the version note the build puts into a program or library file and
// offers its standard texts.
//
//     TgsFileVersionInfo info;
//     info.SetFilename("/opt/yunshan/Tillane");   // throws when unreadable
//     info.FileVersion();                          // "2.0.0.57"
#pragma once
#include "platform/core/Exceptions.h"
#include <string>

namespace Print {

// A file that does not exist.
class EFilerError : public Exception {
public:
    using Exception::Exception;
};
// A file without a version note, or a note without a language.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

class TgsFileVersionInfo {
public:
    const std::string& Filename() const { return filename_; }
    // Stores the name and reads the file at once; the errors above reach
    // the caller, and leave the texts empty.
    void SetFilename(const std::string& name);

    const std::string& LanguageInfo() const { return language_; }
    const std::string& CompanyName() const { return values_[0]; }
    const std::string& FileDescription() const { return values_[1]; }
    const std::string& FileVersion() const { return values_[2]; }
    const std::string& InternalName() const { return values_[3]; }
    const std::string& LegalCopyright() const { return values_[4]; }
    const std::string& OriginalFilename() const { return values_[5]; }
    const std::string& ProductName() const { return values_[6]; }
    const std::string& ProductVersion() const { return values_[7]; }
    const std::string& Comments() const { return values_[8]; }
    // The part of FileVersion after its last "."; all of it without one.
    std::string GetBuildOnly() const;

private:
    void Refresh();
    std::string filename_, language_;
    std::string values_[9];
};

// The text of the library's version box for a program file.
std::string VersionBoxText(const std::string& programFile);
// Shows the version box of the host program.
void ShowVersionBox();

} // namespace Print
