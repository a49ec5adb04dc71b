// The version note reader.
#include "unGetFileVersionInfo.h"
#include "print/core/PrintUtils.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace Print {

namespace {
// The note's marker with every byte shifted by one (see VersionNote.cpp.in).
std::string Marker()
{
    // This string ends up in the programs that use the reader. Refresh takes the first match in a
    // file, so an unshifted copy could be found in place of the real note.
    static const char shifted[] = "\x02LBSTU.WFSTJPO.OPUF\x02";
    std::string m(shifted);
    for (char& c : m) c = static_cast<char>(c - 1);
    return m;
}
// The order is fixed by the accessors, which read values_ by number: "FileVersion" is entry 2 here
// and values_[2] there.
const char* const kKeys[9] = {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                              "OriginalFilename", "ProductName", "ProductVersion", "Comments"};
} // namespace

void TgsFileVersionInfo::SetFilename(const std::string& name)
{
    filename_ = name;
    Refresh();
}

void TgsFileVersionInfo::Refresh()
{
    // Cleared before the first check, so that a throw further down leaves no texts of the previous
    // file.
    for (auto& v : values_) v.clear();
    language_.clear();
    std::error_code ec;
    // With the error code argument a failed lookup returns false instead of throwing, so it ends
    // in EFilerError too, as does a folder.
    if (!std::filesystem::is_regular_file(filename_, ec)) throw EFilerError(filename_ + "文件不存在!");
    std::ifstream in(filename_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find(Marker());
    if (at == std::string::npos) throw EReadError(filename_ + "文件中没有发现版本信息 ！");
    std::map<std::string, std::string> note;
    std::size_t pos = at + Marker().size();
    // Entries end in a zero byte and an empty entry ends the note; a last entry without its zero
    // is dropped.
    while (pos < bytes.size() && bytes[pos] != '\0') {
        const std::size_t end = bytes.find('\0', pos);
        if (end == std::string::npos) break;
        const std::string entry = bytes.substr(pos, end - pos);
        const auto eq = entry.find('=');
        // Only the first "=" splits, so "Comments=a=b" gives "a=b"; of two entries with one key
        // the later wins.
        if (eq != std::string::npos) note[entry.substr(0, eq)] = entry.substr(eq + 1);
        pos = end + 1;
    }
    const auto lang = note.find("Translation");
    if (lang == note.end() || lang->second.size() < 8) throw EReadError(filename_ + "文件中不存在语言信息！");
    language_ = lang->second.substr(0, 8);
    for (int k = 0; k < 9; ++k) {
        const auto it = note.find(kKeys[k]);
        // A missing or empty entry reads "n/a", so an empty text appears only before a successful
        // read or after a failed one.
        values_[k] = it != note.end() && !it->second.empty() ? it->second : "n/a";
    }
}

std::string TgsFileVersionInfo::GetBuildOnly() const
{
    const auto dot = FileVersion().rfind('.');
    // A version of "n/a" has no dot and comes back whole.
    return dot == std::string::npos ? FileVersion() : FileVersion().substr(dot + 1);
}

std::string VersionBoxText(const std::string& programFile)
{
    TgsFileVersionInfo info;
    info.SetFilename(programFile);
    return PrintResourceText(rsPrintManagerTitle) + "\n" + std::string(40, '-') + "\n当前版本：" + info.FileVersion() +
           "\n发布日斯：" + info.FileDescription() + "\n备注：" + info.Comments();
}

void ShowVersionBox()
{
    std::error_code ec;
    // If the link can't be read the path is empty, SetFilename throws, and the box shows that
    // message instead.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    try {
        ShowInfoBox(VersionBoxText(self));
    } catch (const std::exception& e) {
        ShowInfoBox(e.what());
    }
}

} // namespace Print
