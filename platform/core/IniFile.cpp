// INI files with the rules of the Windows profile functions: names match
// without regard to case, values are trimmed and lose one pair of enclosing
// quotes, lines before the first section and lines that are neither
// sections nor key=value pairs are kept but never match.
#include "IniFile.h"

#include "Exceptions.h"
#include "FileIO.h"
#include "Format.h"
#include "Gbk.h"
#include "StrUtils.h"

namespace {

// The section name of a "[name]" line, or false.
bool sectionName(std::string_view line, std::string_view& name)
{
    // The name ends at the first ']' and anything after it is ignored: "[ Main ] x" gives "Main".
    // "[]" counts as a section with an empty name.
    std::string_view t = line;
    // The cast matters where char is signed: the bytes of Chinese text would be negative there and
    // be trimmed like blanks.
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    if (t.empty() || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = t.substr(1, close - 1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return true;
}

// Splits "key = value"; false for comments and lines without '='.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    size_t b = 0;
    while (b < line.size() && static_cast<unsigned char>(line[b]) <= ' ')
        ++b;
    if (b == line.size() || line[b] == ';' || line[b] == '#')
        return false;
    // The first '=' splits the line, so later ones belong to the value: "u = a=b" gives "u" and
    // "a=b".
    size_t eq = line.find('=', b);
    if (eq == std::string_view::npos)
        return false;
    key = line.substr(b, eq - b);
    while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ')
        key.remove_suffix(1);
    value = line.substr(eq + 1);
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ')
        value.remove_prefix(1);
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ')
        value.remove_suffix(1);
    // The size test keeps a lone quote from counting as both ends of a pair. Trimming is already
    // done here, so blanks inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return !key.empty();
}

} // namespace

TIniFile::TIniFile(std::filesystem::path path, bool gbkFile) : path_(std::move(path)), gbk_(gbkFile)
{
    Reload();
}

// Replaces the lines in memory with what the file holds now. They are cleared first, so a file
// that cannot be read leaves no stale lines behind.
void TIniFile::Reload()
{
    lines_.clear();
    std::string bytes;
    if (!karst::ReadWholeFile(path_, bytes))
        return;  // a missing file reads as empty
    std::string text;
    // A UTF-8 byte order mark outranks gbk_. It is cut off, or it would stick to the first line
    // and hide a section header there.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = gbk::sanitizeUtf8(std::string_view(bytes).substr(3));
    else
        text = gbk_ ? gbk::toUtf8(bytes) : gbk::sanitizeUtf8(bytes);
    TStringList l;
    l.SetText(text);
    lines_ = l.lines();
}

// Returns the first section that matches, so when a name occurs twice, reads and writes work on
// the earlier one. Outer spaces are stripped here just as sectionName strips them from the header.
int TIniFile::findSection(std::string_view section) const
{
    std::string_view want = section;
    while (!want.empty() && want.front() == ' ')
        want.remove_prefix(1);
    while (!want.empty() && want.back() == ' ')
        want.remove_suffix(1);
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (sectionName(lines_[i], name) && SameText(name, want))
            return static_cast<int>(i);
    }
    return -1;
}

int TIniFile::sectionEnd(int sectionLine) const
{
    size_t i = static_cast<size_t>(sectionLine) + 1;
    std::string_view name;
    while (i < lines_.size() && !sectionName(lines_[i], name))
        ++i;
    return static_cast<int>(i);
}

// Passes on the -1 of a failed findSection, so callers can nest the two calls without a test
// between them. The first matching line wins, and a blank key finds nothing because keyValue
// rejects empty keys.
int TIniFile::findKey(int sectionLine, std::string_view key) const
{
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    std::string want = Trim(key);
    for (int i = sectionLine + 1; i < end; ++i) {
        std::string_view k, v;
        if (keyValue(lines_[static_cast<size_t>(i)], k, v) && SameText(k, want))
            return i;
    }
    return -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    int line = findKey(findSection(section), key);
    if (line < 0)
        return std::string(def);
    std::string_view k, v;
    keyValue(lines_[static_cast<size_t>(line)], k, v);
    return std::string(v);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    return StrToIntDef(ReadString(section, key, ""), def);
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    return StrToFloatDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // def travels through ReadInteger as 1 or 0, so a value that is no number, such as "yes",
    // falls back to it.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Checked before lines_ is touched. keyValue would reject a line with an empty key, and a key
    // "a=b" would be read back as "a".
    std::string k = Trim(key);
    if (k.empty() || k.find('=') != std::string::npos)
        throw Exception("Invalid key name \"" + std::string(key) + "\"");
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';  // one value never spans lines
    std::string line = k + "=" + v;
    int sec = findSection(section);
    if (sec < 0) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + Trim(section) + "]");
        lines_.push_back(line);
    } else {
        int at = findKey(sec, k);
        if (at >= 0) {
            // The whole line is replaced, so its old spacing, quotes and key spelling give way to
            // the new ones.
            lines_[static_cast<size_t>(at)] = line;
        } else {
            // After the section's last non-blank line.
            int end = sectionEnd(sec);
            // Steps back over blank lines so that the gap before the next header stays below the
            // new key. With "[A]", "x=1", "", "[B]" end goes from 3 to 2, and the key lands right
            // after "x=1".
            while (end - 1 > sec && Trim(lines_[static_cast<size_t>(end - 1)]).empty())
                --end;
            lines_.insert(lines_.begin() + end, line);
        }
    }
    save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const { return findSection(section) >= 0; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return findKey(findSection(section), key) >= 0;
}

void TIniFile::ReadSections(TStringList& out) const
{
    out.Clear();
    for (const auto& l : lines_) {
        std::string_view name;
        if (sectionName(l, name))
            out.Add(std::string(name));
    }
}

void TIniFile::ReadSection(std::string_view section, TStringList& keys) const
{
    keys.Clear();
    int sec = findSection(section);
    if (sec < 0)
        return;
    const int end = sectionEnd(sec);
    for (int i = sec + 1; i < end; ++i) {
        std::string_view k, v;
        if (keyValue(lines_[static_cast<size_t>(i)], k, v))
            keys.Add(std::string(k));
    }
}

void TIniFile::ReadSectionValues(std::string_view section, TStringList& out) const
{
    out.Clear();
    int sec = findSection(section);
    if (sec < 0)
        return;
    const int end = sectionEnd(sec);
    for (int i = sec + 1; i < end; ++i) {
        std::string_view k, v;
        if (keyValue(lines_[static_cast<size_t>(i)], k, v))
            out.Add(std::string(k) + "=" + std::string(v));
    }
}

void TIniFile::EraseSection(std::string_view section)
{
    int sec = findSection(section);
    if (sec < 0)
        return;
    while (sec >= 0) {
        // Comments in the section's body go with it. Indexes shift with each erase, so the section
        // is searched afresh; each pass removes at least the header, which ends the loop.
        lines_.erase(lines_.begin() + sec, lines_.begin() + sectionEnd(sec));
        sec = findSection(section);  // a duplicated section goes too
    }
    save();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    int at = findKey(findSection(section), key);
    if (at < 0)
        return;
    lines_.erase(lines_.begin() + at);
    save();
}

// Writes all lines back with CRLF after each, the last included, and without a byte order mark.
// The text in memory is UTF-8 and is converted when gbk_ is set. private_ goes along with each
// save, so it has to be set before the write it is meant for.
void TIniFile::save() const
{
    std::string text;
    for (const auto& l : lines_) {
        text += l;
        text += "\r\n";
    }
    karst::WriteWholeFile(path_, gbk_ ? gbk::fromUtf8(text) : text, private_);
}
