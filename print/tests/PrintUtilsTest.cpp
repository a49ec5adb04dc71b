/*
 * Pins down the exact results of the print helpers: amounts and quantities in Chinese capitals,
 * text and bit functions, the configuration file, and file listing. Pure functions are checked
 * against tables of literal results. Tests that touch stored settings or files first create a
 * TempHome, which points PRINT_HOME at an empty folder, so it must come before the first library
 * call of the test. Tests that install a message handler clear it at the end, because it refers to
 * their local variables.
 */
#include "print/core/PrintUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include <unistd.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>

namespace {

// The folder name depends on the process id alone, so two of these must not be alive at once: the
// second would empty the first one's folder.
struct TempHome {
    std::filesystem::path dir;
    TempHome() {
        dir = std::filesystem::temp_directory_path() / ("print_utils_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("PRINT_HOME", dir.c_str(), 1);
    }
    ~TempHome() { std::filesystem::remove_all(dir); }
};

// Binary mode keeps CR LF as stored, so the configuration tests compare exact bytes.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

// The suffix 整 closes amounts without jiao or fen. A skipped place gives one 零, as in 1000.05, but
// 100000.10 has none before its jiao. Rounding is by the decimal value: 1.005 must give one fen
// although its binary form lies slightly below the half. -0.005 keeps its sign, while 0.001 rounds
// to plain zero.
TEST(PrintUtils, AmountToCapitals) {
    const std::pair<double, const char*> cases[] = {
        {0, "零元"},           {10, "壹拾圆整"},        {100, "壹佰圆整"},
        {100000, "壹拾万圆整"}, {0.1, "壹角"},           {-0.05, "负伍分"},
        {15.5, "壹拾伍圆伍角"}, {1005.3, "壹仟零伍圆叁角"}, {1000.05, "壹仟圆零伍分"},
        {0.001, "零元"},        {120000000.5, "壹亿贰仟万圆伍角"},
        {100000000, "壹亿圆整"}, {1000050000, "壹拾亿零伍万圆整"}, {100000001, "壹亿零壹圆整"}, {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰圆叁角肆分"}, {1e-13, "零元"},
        {0.05, "伍分"}, {100000.10, "壹拾万圆壹角"}, {1000000001.01, "壹拾亿零壹圆零壹分"}, {-3.33, "负叁圆叁角叁分"},
        // Half a cent rounds up, as the figure "0.00" beside the capitals.
        {0.125, "壹角叁分"}, {1.005, "壹圆零壹分"}, {2.675, "贰圆陆角捌分"}, {-0.005, "负壹分"}, {0.004, "零元"},
        {999999.995, "壹佰万圆整"}, {1000000004.815, "壹拾亿零肆圆捌角贰分"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(AmountToCapitals(v), want) << v;
    // The capitals name the cents that the figure shows.
    for (const double v : {0.125, 0.135, 1.005, 1.015, 2.675, 10.005, 1234.565, -0.005, -7.125, 99.995})
        EXPECT_EQ(AmountToCapitals(v), AmountToCapitals(AmountTextToFloat(FormatFloat("0.00", v)))) << v << " shown as " << FormatFloat("0.00", v);
}

// Ten is 拾 in 10 and in 123456, but 十万 is written when the ten-thousands digit is zero, as in
// 100000 and 1100000. Decimals are read digit by digit after 点, so 12.25 ends in 贰伍.
TEST(PrintUtils, QuantityToCapitals) {
    const std::pair<double, const char*> cases[] = {
        {0, "零"},       {123456, "壹拾贰万叁仟肆佰伍拾陆"}, {12.5, "壹拾贰点伍"},
        {105, "壹佰零伍"}, {100000, "壹十万"},               {10, "壹拾"},
        {0.5, "零点伍"},  {-3, "负叁"},                      {1230000, "壹佰贰拾叁万"}, {12.25, "壹拾贰点贰伍"},
        // A zero inside the 万 or 亿 group: the group is named once.
        {1020000, "壹佰零贰万"}, {10200000, "壹仟零贰十万"}, {10020000, "壹仟零贰万"}, {10000200, "壹仟万零贰佰"},
        {102000000000, "壹仟零贰十亿"}, {100200000000, "壹仟零贰亿"}, {10200000000, "壹佰零贰亿"},
        {1100000, "壹佰壹十万"}, {10010001, "壹仟零壹万零壹"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(QuantityToCapitals(v), want) << v;
}

// Position 0 is the rightmost digit and the decimal point is skipped, so in "1234.56" position 2
// is the 4. Places beyond the number give the filler, while positions -1 and 10 give an empty
// text. The default filler has to be checked before WriteRegUnicode replaces it.
TEST(PrintUtils, DigitOfCapitalsReadsFromTheRight) {
    TempHome home;
    EXPECT_EQ(DigitOfCapitals("1234.56", 0), "陆");
    EXPECT_EQ(DigitOfCapitals("1234.56", 1), "伍");
    EXPECT_EQ(DigitOfCapitals("1234.56", 2), "肆");
    EXPECT_EQ(DigitOfCapitals("1234.56", 5), "壹");
    EXPECT_EQ(DigitOfCapitals("1234.56", 6), kDefaultFiller);
    EXPECT_EQ(DigitOfCapitals("-5", 3), "负");
    EXPECT_EQ(DigitOfCapitals("5", 10), "");
    EXPECT_EQ(DigitOfCapitals("5", -1), "");
    WriteRegUnicode("＃");
    EXPECT_EQ(DigitOfCapitals("5", 9), "＃");
}

TEST(PrintUtils, NumberAndTextTests) {
    // The flag refuses a leading zero, though "0.5" still passes with it.
    EXPECT_FALSE(IsNumberText("0123", true));
    EXPECT_TRUE(IsNumberText("0123", false));
    EXPECT_TRUE(IsNumberText("0.5", true));
    EXPECT_FALSE(IsNumberText("12a", false));
    EXPECT_TRUE(IsDateText("2026-12-14"));
    EXPECT_FALSE(IsDateText("2026-13-14"));
    EXPECT_EQ(LeadingDigitsToInt("  12ab"), 12);
    EXPECT_EQ(LeadingDigitsToInt("***"), 0);
    EXPECT_EQ(LeadingDigitsToInt("ab"), 0);
    // A number too large for 32 bits stops at the maximum instead of wrapping round.
    EXPECT_EQ(LeadingDigitsToInt("99999999999999"), INT32_MAX);
    EXPECT_TRUE(IsStarsOrBlank(""));
    EXPECT_TRUE(IsStarsOrBlank("   "));
    EXPECT_FALSE(IsStarsOrBlank("* "));
    EXPECT_DOUBLE_EQ(AmountTextToFloat("1,234.5"), 1234.5);
    // A comma must stand at a thousands place; otherwise the result is 0, the same as for text
    // that is no number.
    EXPECT_DOUBLE_EQ(AmountTextToFloat("1,2"), 0);
    EXPECT_DOUBLE_EQ(AmountTextToFloat("abc"), 0);
    EXPECT_EQ(CharPos('c', "abc"), 3);
    EXPECT_EQ(CharPos('x', "abc"), 0);
    std::vector<std::string> parts;
    EXPECT_EQ(SplitText("a,,b", parts, ','), 3);
    EXPECT_EQ(parts[1], "");
    EXPECT_EQ(SplitText("", parts, ','), 0);
    // Reversal goes by characters, so the bytes of 汉 stay in order.
    EXPECT_EQ(ReverseText("ab汉c"), "c汉ba");
    EXPECT_EQ(TrimRightBlanks(" a  "), " a");
    std::string t = "  a b ";
    TrimBlanks(t);
    EXPECT_EQ(t, "a b");
    EXPECT_TRUE(EndsOnCompleteDoubleByte("汉"));
    EXPECT_TRUE(EndsOnCompleteDoubleByte(""));
    EXPECT_FALSE(EndsOnCompleteDoubleByte(std::string("a\xBA", 2)));
    // Results count from 1, and 0 means not found. The last argument makes the comparison
    // case-sensitive; the third bounds the search, so with 1 the "c" in third place is not
    // reached.
    EXPECT_EQ(IndexInList("B", {"a", "b", "c"}, 2, false), 2);
    EXPECT_EQ(IndexInList("B", {"a", "b", "c"}, 2, true), 0);
    EXPECT_EQ(IndexInList("c", {"a", "b", "c"}, 1, true), 0);
}

TEST(PrintUtils, Bits) {
    // Bit positions count from 1 at the lowest bit: 5 is binary 101, so 1 and 3 are set. Position
    // 32 gives false even for -1, whose bits are all set.
    EXPECT_TRUE(IsBitSet(5, 1));
    EXPECT_FALSE(IsBitSet(5, 2));
    EXPECT_TRUE(IsBitSet(5, 3));
    EXPECT_FALSE(IsBitSet(-1, 32));
    EXPECT_FALSE(IsBitSet(-1, 0));
    std::int32_t v = 0;
    SetBit(v, 4, true);
    EXPECT_EQ(v, 8);
    SetBit(v, 4, false);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(IntToBitText(5), std::string(29, '0') + "101");
    EXPECT_EQ(BitTextToInt("101"), 5);
    // The text is 32 digits of two's complement, so a negative number survives the round trip.
    EXPECT_EQ(BitTextToInt(IntToBitText(-7)), -7);
}

TEST(PrintUtils, GetConfigAppendsMissingKeyBeforeEnd) {
    TempHome home;
    const auto cfg = ModuleDir() / "PrintFIG.CFG";
    {
        // The inner block closes the stream, so the content is on disk before GetConfig reads it.
        std::ofstream f(cfg, std::ios::binary);
        f << "PRINTLIMIT=NO  \r\nEND\r\n";
    }
    EXPECT_EQ(GetConfig("printlimit"), "NO");
    EXPECT_EQ(GetConfig("CanSaveTo1"), "");
    // Reading an unknown key adds it with an empty value, spelled as asked, and END stays last.
    // The second read, in other case, must find that line and not add another.
    EXPECT_EQ(ReadAll(cfg), "PRINTLIMIT=NO  \r\nCanSaveTo1=\r\nEND\r\n");
    EXPECT_EQ(GetConfig("CANSAVETO1"), "");
    EXPECT_EQ(ReadAll(cfg), "PRINTLIMIT=NO  \r\nCanSaveTo1=\r\nEND\r\n");
    SetConfig("cansaveto1", "YES");
    EXPECT_EQ(GetConfig("CANSAVETO1"), "YES");
    // Chinese values are GBK on disk.
    SetConfig("PRINTLIMIT", "是");
    EXPECT_NE(ReadAll(cfg).find(gbk::fromUtf8("PRINTLIMIT=是")), std::string::npos);
    EXPECT_EQ(GetConfig("PRINTLIMIT"), "是");
}

TEST(PrintUtils, MissingConfigFileShowsMessageAndGivesEmpty) {
    TempHome home;
    std::vector<std::string> shown;
    SetMessageHandler([&](const std::string& text, const std::string& caption, int) {
        shown.push_back(caption + "|" + text);
        return idOk;
    });
    // A file of another folder that is not there is reported.
    std::string value = "x";
    // The starting value "x" shows that a failed read overwrites the result with an empty text.
    GetConfig("QUICKPRINTENTER", home.dir / "elsewhere" / "PrintFIG.CFG", value);
    EXPECT_EQ(value, "");
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 is a prefix test, which leaves the rest of the message free.
    EXPECT_EQ(shown[0].rfind("云杉系统提示！|提示信息（GetConfig）配置文件", 0), 0u);
    // The handler answers idOk, which counts as consent; with no handler installed the answer is
    // no.
    EXPECT_TRUE(AskOkCancel("?"));
    SetMessageHandler(nullptr);
    EXPECT_FALSE(AskOkCancel("?"));
}

TEST(PrintUtils, LibraryConfigFileIsMadeOnFirstUseWithoutMessage) {
    TempHome home;
    std::vector<std::string> shown;
    SetMessageHandler([&](const std::string& text, const std::string&, int) {
        shown.push_back(text);
        return idOk;
    });
    const auto cfg = ModuleDir() / "PrintFIG.CFG";
    ASSERT_FALSE(std::filesystem::exists(cfg));
    EXPECT_EQ(GetConfig("QUICKPRINTENTER"), "");
    EXPECT_EQ(GetConfig("UPDATEQXV"), "");
    EXPECT_TRUE(shown.empty());
    // UPDATEQXV is among the keys written at creation, so the second read adds no line.
    EXPECT_EQ(ReadAll(cfg), "PRINTLIMIT=\r\nQUICKPRINTENTER=\r\nEnableOldExcel=\r\nUPDATEQXV=\r\nEND\r\n");
    SetConfig("QUICKPRINTENTER", "YES");
    EXPECT_EQ(GetConfig("QUICKPRINTENTER"), "YES");
    // Writes go through a temporary file that is renamed: none is left.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ModuleDir())) ++files;
    EXPECT_EQ(files, 1);
    SetMessageHandler(nullptr);
}

TEST(PrintUtils, FilesAndMasks) {
    TempHome home;
    std::filesystem::create_directories(ModuleDataDir() / "temp" / "sub");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are listed.
    for (const char* n : {"1.tmp", "2.TMP", "x.dat"}) std::ofstream(ModuleDataDir() / "temp" / n) << "x";
    std::vector<std::string> list;
    ListFiles(list, ModuleDataDir() / "temp", "*.tmp");
    EXPECT_EQ(list, (std::vector<std::string>{"1.tmp", "2.TMP"}));
    EXPECT_TRUE(MatchesMask("a.qxv", "?.QXV"));
    EXPECT_FALSE(MatchesMask("ab.qxv", "?.QXV"));
    DeleteFolderFiles(ModuleDataDir() / "temp");
    ListFiles(list, ModuleDataDir() / "temp", "*");
    // The subfolder survives the deletion, and the earlier names are gone because ListFiles
    // replaces the list's content.
    EXPECT_EQ(list, (std::vector<std::string>{"sub"}));
    // An empty path must be accepted without an exception.
    DeleteFolderFiles({});
}
