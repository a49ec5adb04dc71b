// TIniFile: a Windows-style INI file kept in GBK on disk. Section and key
// names match without regard to case; values keep their case. Every write
// goes to disk at once, as the original profile functions did. A line that
// is neither a section, a key=value pair, a comment nor blank is kept as
// it is and otherwise ignored.
#pragma once
#include "StringList.h"
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::filesystem::path path, bool gbkFile = true);

    const std::filesystem::path& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;   // "0" false, other numbers true
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);     // "1"/"0"

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    void ReadSections(TStringList& out) const;
    void ReadSection(std::string_view section, TStringList& keys) const;
    void ReadSectionValues(std::string_view section, TStringList& lines) const;  // "key=value"
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // File mode for a file holding secrets: only the owner may read it.
    void SetPrivate(bool ownerOnly) { private_ = ownerOnly; }

    // Re-read the file (another process may have written it).
    void Reload();

private:
    std::filesystem::path path_;
    bool gbk_ = true;
    bool private_ = false;
    std::vector<std::string> lines_;
    int findSection(std::string_view section) const;             // line index or -1
    int findKey(int sectionLine, std::string_view key) const;    // line index or -1
    int sectionEnd(int sectionLine) const;
    void save() const;
};
