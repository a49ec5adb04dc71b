// The version note the build puts into programs and libraries, read back.
#include "PrintTestSupport.h"
#include "print/version/unGetFileVersionInfo.h"
#include <gtest/gtest.h>
#include <fstream>

using namespace Print;

namespace {
// A file holding a note with these entries (the marker is made at run time
// so that this program's own file holds only its real note).
std::filesystem::path NoteFile(const std::filesystem::path& dir, const std::string& name, const std::vector<std::string>& entries)
{
    // This must give the same bytes as Marker() in the reader, which searches the file for them;
    // one wrong byte and Refresh reports no version note.
    std::string marker = "\x02LBSTU.WFSTJPO.OPUF\x02";
    for (char& c : marker) c = static_cast<char>(c - 1);
    // The literal is split because a hex escape takes every hex digit that follows, so "\x7fELF"
    // would swallow the E.
    std::string bytes = "\x7f" "ELF some code before the note";
    bytes += marker;
    for (const auto& e : entries) bytes += e + '\0';
    // This extra zero byte forms an empty entry, which is where the reader's loop ends.
    bytes += '\0';
    const auto p = dir / name;
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the caller reads it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}
} // namespace

TEST(VersionInfo, TheBuildsNoteOfThisProgramAndOfTheLibrary)
{
    TgsFileVersionInfo info;
    info.SetFilename(std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(info.LanguageInfo(), "080403A8");
    EXPECT_EQ(info.FileDescription(), "测试程序");
    EXPECT_EQ(info.InternalName(), "print_preview_tests");
    EXPECT_EQ(info.Comments(), "n/a");
    // With start position 0, rfind can match only at the beginning, so this is a prefix test and
    // the last number may change from build to build.
    EXPECT_EQ(info.FileVersion().rfind("2.0.0.", 0), 0u);
    EXPECT_EQ(info.ProductName(), "云杉标准版");
    TgsFileVersionInfo lib;
    lib.SetFilename(SHEETEX_LIBRARY);
    EXPECT_EQ(lib.InternalName(), "sheetex");
    EXPECT_EQ(lib.OriginalFilename(), "libsheetex.so");
    const std::string box = VersionBoxText(SHEETEX_LIBRARY);
    EXPECT_NE(box.find(std::string(40, '-') + "\n当前版本：" + lib.FileVersion() + "\n发布日斯："), std::string::npos) << box;
}

TEST(VersionInfo, NotesAndTheirErrors)
{
    PrintTest::TempFolder dir("version");
    TgsFileVersionInfo info;
    struct Build {
        const char* version;
        const char* build;
    } builds[] = {{"2.1.0.57", "57"}, {"3", "3"}, {"1.2.", ""}};
    // One reader object serves all rounds and a.so is rewritten each time, so values left over
    // from an earlier file would show. "1.2." ends in its dot, so the build part is empty.
    for (const auto& b : builds) {
        info.SetFilename(NoteFile(dir.Path, "a.so", {"Translation=080403A8", std::string("FileVersion=") + b.version}).string());
        EXPECT_EQ(info.GetBuildOnly(), b.build) << b.version;
        EXPECT_EQ(info.CompanyName(), "n/a");
    }
    // No such file, no note, a note without a language: errors, texts empty.
    const std::string missing = (dir.Path / "none.so").string();
    try {
        info.SetFilename(missing);
        FAIL();
    } catch (const EFilerError& e) {
        EXPECT_EQ(std::string(e.what()), missing + "文件不存在!");
    }
    // The name is stored before the file is read, so it stays after the error, while the version
    // of the last good file is gone.
    EXPECT_EQ(info.Filename(), missing);
    EXPECT_EQ(info.FileVersion(), "");
    const auto plain = dir.Path / "plain.so";
    std::ofstream(plain) << "no note here";
    try {
        info.SetFilename(plain.string());
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(std::string(e.what()), plain.string() + "文件中没有发现版本信息 ！");
    }
    // The marker is found here, so this error comes from the missing Translation entry, and the
    // FileVersion already parsed must not show.
    const auto nolang = NoteFile(dir.Path, "b.so", {"FileVersion=1.0"});
    EXPECT_THROW(info.SetFilename(nolang.string()), EReadError);
    EXPECT_EQ(info.FileVersion(), "");
    // The reader stays usable.
    info.SetFilename(NoteFile(dir.Path, "c.so", {"Translation=080403A8", "Comments=说明"}).string());
    EXPECT_EQ(info.Comments(), "说明");
}
