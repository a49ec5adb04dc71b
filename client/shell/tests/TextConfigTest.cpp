/*
 * Checks the shell's text, config and common helpers by calling them directly and comparing the
 * results, often from small case tables whose failure message carries the input. Many helpers
 * return text through an out parameter, so some tests pre-fill it to show that old content is
 * replaced. Tests that touch files first create a TempHome, whose folder then counts as the
 * program folder, so CONFIG.INI and the sample files land there. The calculator test also records
 * message boxes and starts a real shell script, so it depends on a Unix shell and on timing.
 */
#include "KarstCommon.h"
#include "KarstOther.h"
#include "ShellTestSupport.h"

#include "Gbk.h"
#include "IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

TEST(TextHelpers, BlanksSpacesAndDigits)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    // A tab makes the text non-blank: only spaces count as blank here.
    EXPECT_FALSE(IsBlank(" \t "));
    EXPECT_FALSE(IsBlank(" a"));
    std::string out;
    RemoveSpaces(" a b  商 品 ", out);
    EXPECT_EQ(out, "ab商品");
    SpaceStr(3, out);
    EXPECT_EQ(out, "   ");
    // Lengths outside the accepted range give an empty string instead of an error. 254 below is
    // accepted and 255 is not.
    for (int n : {-1, 255, 1000}) {
        // Pre-filled so that an empty result can only come from the call having cleared it.
        out = "x";
        SpaceStr(n, out);
        EXPECT_EQ(out, "") << n;
    }
    SpaceStr(254, out);
    EXPECT_EQ(out.size(), 254u);
    TwoDigitStr(7, out);
    EXPECT_EQ(out, "07");
    TwoDigitStr(12, out);
    EXPECT_EQ(out, "12");
    EXPECT_EQ(IntMax(3, -4), 3);
    EXPECT_EQ(IntMax(-3, -2), -2);
}

TEST(TextHelpers, AppendRepeatedCharAppendsOneMore)
{
    // The count is inclusive: n appends n + 1 characters, so 0 appends one and 100 appends 101.
    // From -1 down nothing is appended.
    struct Case {
        int n;
        size_t appended;
    } cases[] = {{100, 101}, {0, 1}, {-1, 0}, {-5, 0}};
    for (const Case& c : cases) {
        std::string text = "ab";
        AppendRepeatedChar('0', c.n, text);
        EXPECT_EQ(text, "ab" + std::string(c.appended, '0')) << c.n;
    }
}

TEST(TextHelpers, QuotedSqlDoublesInnerQuotes)
{
    std::string out;
    QuotedSQL("abc", out);
    EXPECT_EQ(out, "'abc'");
    QuotedSQL("", out);
    EXPECT_EQ(out, "''");
    // A name with a quote stays one literal and cannot end the statement.
    QuotedSQL("O'Brien", out);
    EXPECT_EQ(out, "'O''Brien'");
    QuotedSQL("x' drop table cs --", out);
    EXPECT_EQ(out, "'x'' drop table cs --'");
    QuotedSQL("''", out);
    // Two inner quotes become four, and the enclosing pair makes six.
    EXPECT_EQ(out, "''''''");
    QuotedSQL("公司'甲", out);
    EXPECT_EQ(out, "'公司''甲'");
}

TEST(TextHelpers, ShortenTextCountsGbkBytes)
{
    // Text of more than 3 bytes is cut to its first 6 bytes and gets "..", even when nothing was
    // cut off, as with "abcd". The length test ignores outer blanks, so " ab " stays as it is, but
    // the cut counts them: "  abcd" keeps both blanks.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"abcd", "abcd.."},
        {" ab ", " ab "},
        {"abc", "abc"},
        {"", ""},
        {"abcdefghij", "abcdef.."},
        {"  abcd", "  abcd.."},
        {"一二三四", "一二三.."},      // 8 bytes: the first 6 are three characters
        {"a一二三", "a一二.."},        // a character is never cut in half
        {"一二", "一二.."},            // 4 bytes is more than 3
        {"一", "一"},
    };
    for (const Case& c : cases) {
        std::string out;
        ShortenText(c.text, out);
        EXPECT_EQ(out, c.expected) << '"' << c.text << '"';
    }
}

TEST(TextHelpers, LevelIndentTwoBlanksPerLevel)
{
    // A tree id has five characters per level and the first level is not indented. The odd lengths
    // show rounding to the nearest level: 7 characters count as one level and give 0 blanks, 8
    // count as two and give 2.
    struct Case {
        const char* id;
        size_t blanks;
    } cases[] = {{"", 0}, {"00001", 0}, {"0000100002", 2}, {"000010000200003", 4}, {"0000100", 0},
                 {"00001000", 2}};
    for (const Case& c : cases) {
        std::string out = "x";
        LevelIndent(c.id, out);
        EXPECT_EQ(out, std::string(c.blanks, ' ')) << c.id;
    }
}

TEST(ConfigHelpers, FoldersAndConfigFile)
{
    TempHome home;
    std::string dir;
    GetExeDir(dir);
    EXPECT_EQ(fs::path(dir), home.dir());
    // No trailing slash, because callers append "/data" and the like themselves.
    EXPECT_NE(dir.back(), '/');
    std::string data;
    GetDataDir(data);
    EXPECT_EQ(data, dir + "/data");

    std::string value;
    // Nothing has been written yet, so the default passed in comes back.
    ReadServerConfig("REMOTESERVER", "127.0.0.1", value);
    EXPECT_EQ(value, "127.0.0.1");
    WriteServerConfig("REMOTESERVER", "server1");
    WriteServerConfig("账套一", "张三");
    // Keys are found regardless of case: this one was written in capitals.
    ReadServerConfig("remoteserver", "", value);
    EXPECT_EQ(value, "server1");
    ReadServerConfig("账套一", "", value);
    EXPECT_EQ(value, "张三");
    // Reading the same value through the general reader shows that the server settings live in
    // section SERVER.
    ReadConfigIni("SERVER", "REMOTESERVER", value);
    EXPECT_EQ(value, "server1");
    ReadConfigIni("IPSPIRIT", "REMOTESERVERIP", value);
    EXPECT_EQ(value, "");
    // The file is the program's CONFIG.INI, in GBK.
    TIniFile ini(home.dir() / "CONFIG.INI");
    EXPECT_EQ(ini.ReadString("SERVER", "账套一", ""), "张三");
}

TEST(ConfigHelpers, FileSizeOfFirstMatch)
{
    TempHome home;
    auto write = [&](const char* name, size_t size) {
        // The temporary stream is closed at the end of the statement, so the full size is on disk
        // before FileSizeOf looks.
        std::ofstream(home.dir() / name) << std::string(size, 'x');
    };
    // b.txt is created before a.txt so that creation order and name order differ. The wildcard
    // checks below expect a.txt, the first by name, with 10 bytes.
    write("b.txt", 20);
    write("a.txt", 10);
    write("c.dat", 30);
    write("noext", 5);
    fs::create_directory(home.dir() / "sub");
    const std::string d = home.dir().string();
    EXPECT_EQ(FileSizeOf(d + "/b.txt"), 20);
    EXPECT_EQ(FileSizeOf(d + "/*.txt"), 10);
    EXPECT_EQ(FileSizeOf(d + "/?.dat"), 30);
    EXPECT_EQ(FileSizeOf(d + "/*.*"), 10);
    EXPECT_EQ(FileSizeOf(d + "/noe*"), 5);
    EXPECT_EQ(FileSizeOf(d + "/missing.txt"), 0);
    EXPECT_EQ(FileSizeOf(d + "/*.none"), 0);
    // A folder counts as no match and gives 0, the same as a missing file.
    EXPECT_EQ(FileSizeOf(d + "/sub"), 0);
    EXPECT_EQ(FileSizeOf(d + "/nodir/*.txt"), 0);
    EXPECT_EQ(FileSizeOf(""), 0);
}

TEST(ConfigHelpers, MachineNameAndAddress)
{
    std::string name, ip;
    GetComputerNameText(name);
    EXPECT_FALSE(name.empty());
    GetLocalIP(ip);
    // A machine without a network may have no address, so the form is checked only when there is
    // one.
    if (!ip.empty()) {
        int a, b, c, d;
        char rest;
        // The trailing %c would raise the count to 5 if anything followed the fourth number, so 4
        // means exactly four numbers and no more.
        EXPECT_EQ(std::sscanf(ip.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest), 4) << ip;
    }
}

TEST(CommonHelpers, ParamKindToPickerKind)
{
    // The last three rows are numbers without a mapping of their own; they fall back to picker
    // kind 1.
    struct Case {
        int param, pick;
    } cases[] = {{1, 0},  {2, 0},  {3, 1},  {4, 2},  {5, 4},  {6, 3},   {7, 12},  {8, 6},
                 {80, 6}, {81, 6}, {82, 6}, {9, 5},  {24, 5}, {10, 7},  {13, 9},  {20, 10},
                 {79, 11}, {152, 18}, {100, 1}, {0, 1}, {-1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParamTypeToPickKind(c.param), c.pick) << c.param;
}

TEST(CommonHelpers, BillColumnParamKinds)
{
    // For UID the kind depends on the bill type, with 4 as the fallback. Field names are matched
    // with case, so "Sid2" and "uid" give 0 like any unknown field.
    struct Case {
        const char* field;
        int billType, kind;
    } cases[] = {
        {"DID", 12, 10}, {"EID", 2, 8},  {"UID", 1, 5},   {"UID", 4, 5},  {"UID", 42, 5},
        {"UID", 44, 5},  {"UID", 11, 6}, {"UID", 14, 6},  {"UID", 52, 6}, {"UID", 54, 6},
        {"UID", 21, 4},  {"UID", 0, 4},  {"UID", 45, 4},  {"BID", 4, 1},  {"SID", 2, 9},
        {"SID2", 21, 9}, {"Sid2", 21, 0}, {"uid", 2, 0},  {"GID", 2, 0},  {"", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillColumnParamType(c.field, c.billType), c.kind) << c.field << " " << c.billType;
}

TEST(CommonHelpers, ButtonImages)
{
    // A button type without an image gives -1.
    struct Case {
        int btn, image;
    } cases[] = {{2, 10}, {3, 0},  {4, 1},  {5, 2},  {6, 3},  {14, 11},
                 {23, 21}, {33, 46}, {34, 47}, {0, -1}, {1, -1}, {99, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(BtnTypeImageIndex(c.btn), c.image) << c.btn;
}

TEST(CommonHelpers, CalculatorNeedsAConfiguredProgram)
{
    TempHome home;
    // Must exist before the first RunCalculator, so that the message boxes end up in its list.
    MessageRecorder recorder;
    RunCalculator();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_NE(recorder.messages[0].Text.find("CALCULATOR"), std::string::npos);

    TIniFile ini(home.dir() / "CONFIG.INI");
    // A path that cannot be started leads to the error box, not to the message about the missing
    // setting.
    ini.WriteString("TOOLS", "CALCULATOR", (home.dir() / "no-such-calculator").string());
    RunCalculator();
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[1].Text, "运行《计算器》出错，系统资源不够或Windows安装不全。");
    EXPECT_EQ(recorder.messages[1].Caption, "错误");

    // A running calculator is not started a second time.
    const fs::path script = home.dir() / "calc.sh";
    const fs::path marker = home.dir() / "starts";
    // Each start appends one line to the marker file, and the sleep keeps the script running while
    // RunCalculator is called again.
    std::ofstream(script) << "#!/bin/sh\necho x >> '" << marker.string() << "'\nsleep 2\n";
    fs::permissions(script, fs::perms::owner_all);
    ini.WriteString("TOOLS", "CALCULATOR", script.string());
    RunCalculator();
    RunCalculator();
    EXPECT_EQ(recorder.messages.size(), 2u);
    // Long enough for the script to write its line, and shorter than its two-second sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream in(marker);
    std::string line;
    int starts = 0;
    while (std::getline(in, line))
        ++starts;
    EXPECT_EQ(starts, 1);
}
