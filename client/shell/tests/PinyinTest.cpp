/*
 * Checks how Chinese text is turned into Latin letters and then into quick-search codes, from the
 * syllable tables through the byte converter and its UTF-8 front to the code maker. The flags add
 * up: 1 writes whole syllables instead of initials, 2 writes "?" for a character without reading,
 * 4 keeps blanks and punctuation. The converter replaces its output, which the wrappers prove by
 * passing in stale text, whereas the code maker appends to what is there.
 */
#include "KarstOther.h"
#include "uPinyin.h"

#include "Gbk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using karst::shell::Internal::gbkBytesToPinyin;

namespace {
std::string pinyin(std::string_view text, int flags, int maxLength = 255)
{
    std::string letters = "stale";
    GbkToPinyin(text, flags, maxLength, letters);
    return letters;
}

// Takes GBK bytes directly, for broken or unassigned pairs that can't be written as UTF-8 text.
std::string pinyinOfBytes(std::string_view bytes, int flags, int maxLength = 255)
{
    std::string letters = "stale";
    gbkBytesToPinyin(bytes, flags, maxLength, letters);
    return letters;
}

// Starts from an empty string because MakePyCode adds to the existing content.
std::string pyCode(std::string_view name)
{
    std::string code;
    MakePyCode(name, code);
    return code;
}
} // namespace

TEST(Pinyin, WholeSyllablesAndInitials)
{
    // Plain letters are raised to upper case and digits kept. "-" and blanks vanish without flag
    // 4, so "商品A-1" gives SPA1 with flags 0; flags 5 are whole syllables with the blank kept.
    struct Case {
        const char* text;
        int flags;
        const char* letters;
    } cases[] = {
        {"中国", 1, "ZHONGGUO"},
        {"中国", 0, "ZG"},
        {"商品A-1", 0, "SPA1"},
        {"商品A-1", 1, "SHANGPINA1"},
        {"商品a-1", 4, "SPA-1"},
        {"仓库 银行", 5, "CANGKU YINHANG"},
        {"", 7, ""},
        {"abc", 0, "ABC"},
        {"a b", 0, "AB"},
        {"a b", 4, "A B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinyin(c.text, c.flags), c.letters) << c.text << " flags " << c.flags;
}

TEST(Pinyin, FixedReadingsOfCharactersWithSeveralReadings)
{
    // A character has one fixed reading whatever its neighbours are. Changing one changes the
    // codes users type to find a name.
    struct Case {
        const char* ch;
        const char* syllable;
    } cases[] = {
        // The readings that quick-search codes rely on.
        {"行", "HANG"}, {"长", "ZHANG"}, {"重", "ZHONG"}, {"还", "HUAN"}, {"都", "DOU"},
        {"厦", "SHA"},  {"了", "LE"},    {"乐", "LE"},    {"单", "DAN"},  {"调", "TIAO"},
        {"会", "HUI"},  {"朝", "CHAO"},  {"便", "BIAN"},  {"曾", "CENG"}, {"仇", "CHOU"},
        {"沈", "SHEN"},
        {"啊", "A"},    {"中", "ZHONG"}, {"国", "GUO"},   {"仓", "CANG"}, {"库", "KU"},
        {"商", "SHANG"}, {"品", "PIN"},  {"银", "YIN"},   {"丂", "YU"},   {"亍", "CHU"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pinyin(c.ch, 1), c.syllable) << c.ch;
        // The initial is a single letter, even where the syllable starts with two: ZHONG gives Z,
        // not ZH.
        EXPECT_EQ(pinyin(c.ch, 0), std::string(1, c.syllable[0])) << c.ch;
    }
}

TEST(Pinyin, CharactersWithoutReading)
{
    for (const char* ch : {"佛", "给", "髟"}) {
        EXPECT_EQ(pinyin(ch, 0), "") << ch;
        EXPECT_EQ(pinyin(ch, 1), "") << ch;
        // Flag 2 alone decides about the "?"; flag 1 makes no difference when there is no
        // syllable.
        EXPECT_EQ(pinyin(ch, 2), "?") << ch;
        EXPECT_EQ(pinyin(ch, 3), "?") << ch;
    }
    EXPECT_EQ(pinyin("给中国", 2), "?ZG");
    // Punctuation of the double-byte rows has no reading either.
    EXPECT_EQ(pinyin("、", 0), "");
    EXPECT_EQ(pinyin("、", 2), "?");
}

TEST(Pinyin, NumberRow)
{
    // Numbered signs give their value in digits, up to 20, not a syllable or its initial.
    struct Case {
        const char* text;
        const char* letters;
    } cases[] = {
        {"①", "1"}, {"⑩", "10"}, {"⒈", "1"}, {"⒛", "20"}, {"⑴", "1"},  {"⒇", "20"},
        {"ⅰ", "1"}, {"ⅹ", "10"}, {"Ⅰ", "1"}, {"Ⅻ", "12"}, {"㈠", "1"}, {"㈩", "10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pinyin(c.text, 0), c.letters) << c.text;   // whole even without flag 1
        EXPECT_EQ(pinyin(c.text, 1), c.letters) << c.text;
    }
    // The gaps of the row give nothing, even with "?" asked for.
    EXPECT_EQ(pinyinOfBytes("\xA2\xAB", 2), "");
    EXPECT_EQ(pinyinOfBytes("\xA2\xE3", 2), "");
    EXPECT_EQ(pinyinOfBytes("\xA2\xFD", 2), "");
    // A trail at or below 0xA0 is a character without reading.
    EXPECT_EQ(pinyinOfBytes("\xA2\x80", 2), "?");
    EXPECT_EQ(pinyinOfBytes("\xA2\x80", 0), "");
    // The limit counts letters written, not characters read.
    EXPECT_EQ(pinyin("①②③", 0, 2), "12");
}

TEST(Pinyin, FullWidthAsciiKeepsItsCase)
{
    // Full-width letters become plain ones but keep their case, unlike plain letters, which are
    // raised: "Ｐｃ" stays Pc while "p-1" becomes P1. The full-width plus is punctuation and needs
    // flag 4.
    EXPECT_EQ(pinyin("Ｐｃ", 0), "Pc");
    EXPECT_EQ(pinyin("１２", 0), "12");
    EXPECT_EQ(pinyin("Ａ＋Ｂ", 0), "AB");
    EXPECT_EQ(pinyin("Ａ＋ｂ", 4), "A+b");
    EXPECT_EQ(pinyin("p-1", 0), "P1");
    EXPECT_EQ(pinyin("p-1", 4), "P-1");
    // Bytes that are no full-width character are a character without reading.
    EXPECT_EQ(pinyinOfBytes("\xA3\x40", 4), "");
    EXPECT_EQ(pinyinOfBytes("\xA3\x40", 2), "?");
}

TEST(Pinyin, GreekLetters)
{
    // Small and capital letters both give upper case. Some give two letters, as TH for θ, and
    // these stay whole even when only initials are asked for.
    struct Case {
        const char* text;
        const char* letters;
    } cases[] = {{"α", "A"},  {"θ", "TH"}, {"Θ", "TH"}, {"φ", "PH"}, {"χ", "KH"}, {"ψ", "PS"},
                 {"Ω", "O"},  {"ω", "O"},  {"Α", "A"},  {"η", "E"},  {"γδ", "GD"}};
    for (const Case& c : cases) {
        EXPECT_EQ(pinyin(c.text, 0), c.letters) << c.text;
        EXPECT_EQ(pinyin(c.text, 1), c.letters) << c.text;
    }
    EXPECT_EQ(pinyinOfBytes("\xA6\xB9", 2), "?");   // between the two ranges
    EXPECT_EQ(pinyinOfBytes("\xA6\xB9", 0), "");
}

TEST(Pinyin, FlagsAndLengthLimits)
{
    // Negative flags give an empty result, even though -1 has all the flag bits set.
    EXPECT_EQ(pinyin("中国", -1), "");
    // The limit may cut a syllable in the middle; zero and negative limits give nothing.
    EXPECT_EQ(pinyin("中国", 1, 3), "ZHO");
    EXPECT_EQ(pinyin("中国", 1, 0), "");
    EXPECT_EQ(pinyin("中国", 1, -5), "");
    EXPECT_EQ(pinyin("⑩", 0, 1), "1");
    EXPECT_EQ(pinyin("中国", 0, 1), "Z");
}

TEST(Pinyin, BrokenBytesNeverCrash)
{
    struct Case {
        // A std::string and not a char pointer, because two rows hold a zero byte that would end a
        // C string. A lead byte without a proper trail is used up alone, so the blank after 0x81
        // is still seen as a character of its own: flags 6 give "? A".
        std::string bytes;
        int flags;
        const char* letters;
    } cases[] = {
        {"\x81", 2, "?"},                 // a lone lead byte at the end
        {"\x81", 4, ""},
        {"\xD6\xD0\x81", 2, "Z?"},        // 中 and a lone lead byte
        {"\x81\x20" "A", 0, "A"},         // a lead byte before a blank
        {"\x81\x20" "A", 6, "? A"},
        {"\xFF\xFF", 2, "?"},             // outside the table
        {"\xFE\xFF", 2, "?"},
        {"\xFF\x40", 3, "?"},
        {"\x80", 2, "?"},
        {std::string("\0A", 2), 0, "A"},
        {std::string("\0", 1), 4, ""},
        {"\xD6", 0, ""},
    };
    for (const Case& c : cases) {
        std::string expected = c.letters;
        // With flag 4 a zero byte is kept. The table's char pointer can't express that, so the
        // expected text is set here.
        if (c.bytes == std::string("\0", 1))
            expected = std::string("\0", 1);
        EXPECT_EQ(pinyinOfBytes(c.bytes, c.flags), expected) << c.flags;
    }
    // Every pair of bytes, with every flag, stays within the letters.
    std::string letters;
    for (int lead = 0; lead < 256; ++lead)
        for (int trail = 0; trail < 256; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            gbkBytesToPinyin(std::string_view(bytes, 2), 7, 255, letters);
            // Flags 7 allow whole syllables, and the longest, such as ZHUANG, has six letters.
            ASSERT_LE(letters.size(), 6u);
            for (char c : letters)
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << lead << " " << trail;
        }
    // Text that is not UTF-8 is taken character by character as "?".
    EXPECT_EQ(pinyin("\xFF\xFE" "ab", 0), "AB");
}

TEST(Pinyin, ZeroTerminatedCopy)
{
    auto z = GbkToPinyinZ("中国", 1, 255);
    ASSERT_TRUE(z);
    EXPECT_STREQ(z.get(), "ZHONGGUO");
    // A null text is treated as empty: the result is still an allocated, zero-ended string, not
    // null.
    auto empty = GbkToPinyinZ(nullptr, 1, 255);
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
    // The temporary owner lives until the end of the statement, so its pointer is valid for the
    // comparison.
    EXPECT_STREQ(GbkToPinyinZ("佛", 2, 1).get(), "?");
}

TEST(Pinyin, QuickSearchCodes)
{
    // Each step takes one character pair or two plain bytes and adds at most one letter. "华为P40手机"
    // steps as 华, 为, "P4", "0", 手, 机 and gives HWP0SJ: the 4 is lost behind the P, and the 0
    // stands alone because a Chinese character follows. Characters without reading add nothing, so
    // "佛山给力" is SL.
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"商品A", "SP"},        // the odd last byte is not converted
        {"A", ""},
        {"AB", "A"},            // one two-byte step, one letter
        {"", ""},
        {"商品", "SP"},
        {"中国银行", "ZGYH"},
        {"AB商品", "ASP"},
        {"①号仓库", "1HCK"},
        {"⑩号", "1H"},
        {"佛山给力", "SL"},
        {"α", "A"},
        {"Ｐｃ", "Pc"},
        // A single-byte character before a Chinese one is a step of its
        // own: the steps after it stay on the characters' bytes, so the code
        // holds the initials of the name's own characters and of none it
        // lacks.
        {"a商", "AS"},
        {"A商品", "ASP"},
        {"U盘", "UP"},
        {"X光片", "XGP"},
        {"华为P40手机", "HWP0SJ"},
        {"3M胶带", "3JD"},
        {"联想 E14笔记本", "LXE1BJB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pyCode(c.name), c.code) << c.name;

    std::string code = "X";
    // The X already there stays in front of the new letters.
    MakePyCode("商品", code);
    EXPECT_EQ(code, "XSP");
    // A long name; 行 reads hang.
    EXPECT_EQ(pyCode("中国银行股份有限公司上海分行第一营业部商品仓库管理中心"),
              "ZGYHGFYXGSSHFHDYYYBSPCKGLZX");
}

TEST(PinyinTables, SyllableList)
{
    using namespace karst::shell::Internal;
    ASSERT_EQ(syllableCount(), 405);
    std::set<std::string> all;
    // Syllables are numbered from 1; number 0 is kept for "no reading".
    for (int i = 1; i <= syllableCount(); ++i) {
        const std::string s = syllable(i);
        ASSERT_FALSE(s.empty()) << i;
        ASSERT_LE(s.size(), 6u) << s;
        for (char c : s)
            ASSERT_TRUE(c >= 'a' && c <= 'z') << s;
        all.insert(s);
    }
    // The set drops repeats, so a full count proves that all syllables differ.
    EXPECT_EQ(all.size(), 405u);
    // The letter v stands for ü.
    for (const char* s : {"lv", "nv", "jv", "qv", "xv", "m", "n", "ei", "dia", "cen", "nou", "zhuang"})
        EXPECT_TRUE(all.count(s)) << s;
    // Numbers just outside the list give an empty string, not null.
    EXPECT_STREQ(syllable(0), "");
    EXPECT_STREQ(syllable(406), "");
}

TEST(PinyinTables, EveryUnifiedIdeographHasOneReadingButThree)
{
    using namespace karst::shell::Internal;
    const std::set<std::string> without = {"佛", "给", "髟"};
    int ideographs = 0, withReading = 0;
    // Runs over the whole GBK lead and trail range. Pairs that are no ideograph of the block are
    // sorted out by the two checks below.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string ch = gbk::toUtf8(std::string_view(bytes, 2));
            if (ch.size() != 3)
                continue;
            const auto* u = reinterpret_cast<const unsigned char*>(ch.data());
            // Puts the code point together from three UTF-8 bytes: 中 is E4 B8 AD, which gives
            // 4E2D.
            const int cp = ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F);
            if (cp < 0x4E00 || cp > 0x9FA5)
                continue;
            ++ideographs;
            const bool has = syllableNumberOf(static_cast<unsigned char>(lead),
                                              static_cast<unsigned char>(trail)) != 0;
            withReading += has;
            EXPECT_EQ(has, !without.count(ch)) << ch;
        }
    // 4E00 to 9FA5 are 20902 code points, so each of them was reached through some pair; less the
    // three without reading that leaves 20899.
    EXPECT_EQ(ideographs, 20902);
    EXPECT_EQ(withReading, 20899);
    // Only a lower bound, since codes outside this block may have a reading too.
    EXPECT_GE(charCodesWithReading(), withReading);
}
