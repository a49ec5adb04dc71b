/*
 * Tests TIniFile against real files in a temporary directory: lookup without regard to case, GBK
 * text on disk, tolerance of malformed lines and file permissions. Each test gets its path from
 * tempFile and then writes through TIniFile or puts raw bytes in place before reading back.
 */
#include "FileIO.h"
#include "Gbk.h"
#include "IniFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
std::filesystem::path tempFile(const char* name)
{
    auto dir = std::filesystem::temp_directory_path() / ("karst_core_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    // A file left by an earlier run is removed, so each test starts without one.
    std::filesystem::remove(p);
    return p;
}
} // namespace

TEST(IniFile, CaseInsensitiveNamesAndGbkOnDisk)
{
    auto path = tempFile("config.ini");
    {
        // The writer goes out of scope before the file is read raw and reopened, so the checks see
        // what reached the disk.
        TIniFile ini(path);
        ini.WriteString("SERVER", "Address", "127.0.0.1");
        ini.WriteInteger("SERVER", "Port", 211);
        ini.WriteString("公司", "名称", "云杉商贸");
    }
    std::string raw;
    ASSERT_TRUE(karst::ReadWholeFile(path, raw));
    EXPECT_NE(raw.find(gbk::fromUtf8("云杉商贸")), std::string::npos);  // GBK bytes on disk
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("server", "ADDRESS", ""), "127.0.0.1");
    EXPECT_EQ(ini.ReadInteger("Server", "port", 0), 211);
    EXPECT_EQ(ini.ReadString("公司", "名称", ""), "云杉商贸");
    EXPECT_EQ(ini.ReadString("SERVER", "missing", "dflt"), "dflt");
    ini.WriteString("server", "PORT", "212");  // replaces, keeps one line
    TStringList keys;
    ini.ReadSection("Server", keys);
    // Still Address and Port: writing PORT replaced the existing line instead of adding a third
    // key.
    EXPECT_EQ(keys.Count(), 2);
    EXPECT_EQ(ini.ReadInteger("SERVER", "Port", 0), 212);
    ini.EraseSection("server");
    EXPECT_FALSE(ini.SectionExists("SERVER"));
}

TEST(IniFile, MalformedLinesAreIgnored)
{
    auto path = tempFile("bad.ini");
    // Mixes an unclosed section header, a comment, a line without an equals sign and one without a
    // name around a valid Port. Its quotes and trailing blank must be stripped for 211 to parse.
    karst::WriteWholeFile(path, "garbage line\r\n[SERVER\r\n[SERVER]\r\n ; comment=1\r\nno equals\r\n"
                                "Port = \"211\" \r\n=novalue\r\n[Other]\r\nPort=9\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("SERVER", "Port", 0), 211);
    EXPECT_EQ(ini.ReadString("SERVER", "comment", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("SERVER", "bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Other", "Port", 0), 9);
    TStringList sections;
    ini.ReadSections(sections);
    // Only the two properly closed headers count as sections.
    EXPECT_EQ(sections.Count(), 2);
}

TEST(IniFile, PrivateFileIsOwnerOnly)
{
    auto path = tempFile("secret.ini");
    TIniFile ini(path);
    ini.SetPrivate(true);
    ini.WriteString("DB", "Key", "x");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
