/*
 * Tests conversion between UTF-8 and GBK and the text functions that work on GBK bytes. Known
 * codes and a full round trip check the mapping, then bad input, byte-limited cutting, collation
 * and recognition of GBK bytes follow. Texts are UTF-8 in the source, while GBK input is written
 * as byte escapes or produced with gbk::fromUtf8.
 */
#include "Gbk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

TEST(Gbk, KnownCodes)
{
    EXPECT_EQ(gbk::fromUtf8("商品"), "\xC9\xCC\xC6\xB7");
    EXPECT_EQ(gbk::fromUtf8("丂"), "\x81\x40");
    EXPECT_EQ(gbk::toUtf8("\xC9\xCC\xC6\xB7"), "商品");
    EXPECT_EQ(gbk::fromUtf8("abc 123"), "abc 123");
}

TEST(Gbk, RoundTripOfEveryGbkCharacter)
{
    // Every two-byte code that decodes must encode back to the same bytes.
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // 0x7F is not a valid second byte in GBK.
            if (trail == 0x7F)
                continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string u = gbk::toUtf8(pair);
            // A pair with no character decodes to the replacement character U+FFFD, which cannot
            // lead back to the original bytes.
            if (u == "\xEF\xBF\xBD")
                continue;
            ASSERT_EQ(gbk::fromUtf8(u), pair) << std::hex << lead << trail;
            ++checked;
        }
    // Guards the loop itself: if decoding failed for nearly all pairs, they would be skipped and
    // the test would pass without checking much.
    EXPECT_GT(checked, 21000);
}

TEST(Gbk, BadBytesAreReplacedAndTheRestSurvives)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"lone lead byte at end", std::string("ab\xC9"), "ab\xEF\xBF\xBD"},
        {"lead byte before a blank", std::string("\xC9 商"), std::string("\xEF\xBF\xBD ") + "\xE5\x95\x86"},
        {"0xFF byte", std::string("x\xFFy"), "x\xEF\xBF\xBDy"},
        {"valid after invalid", std::string("\xFF\xC9\xCC"), "\xEF\xBF\xBD商"},
    };
    for (auto& c : cases) {
        std::string in = c.in;
        // The row with 商 holds it as UTF-8, but toUtf8 needs GBK input, so that row's input is
        // rebuilt here with the character's GBK bytes.
        if (in.find("商") != std::string::npos)
            in = std::string("\xC9 ") + gbk::fromUtf8("商");
        EXPECT_EQ(gbk::toUtf8(in), c.out) << c.name;
    }
    // Malformed UTF-8 and characters GBK lacks become '?'.
    EXPECT_EQ(gbk::fromUtf8("a\xC3(b"), "a?(b");
    // The emoji takes four bytes in UTF-8 but yields a single '?'.
    EXPECT_EQ(gbk::fromUtf8("x😀y"), "x?y");
}

TEST(Gbk, ByteLengthAndCutting)
{
    // Two hanzi at two bytes each plus two ASCII characters make 6.
    EXPECT_EQ(gbk::byteLength("商品A1"), 6u);
    EXPECT_EQ(gbk::byteLength(""), 0u);
    EXPECT_EQ(gbk::byteLength("😀"), 1u);  // becomes '?'
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    } cases[] = {
        {"商品A1", 0, ""},      {"商品A1", 1, ""},        {"商品A1", 2, "商"},
        {"商品A1", 3, "商"},    {"商品A1", 4, "商品"},    {"商品A1", 5, "商品A"},
        {"商品A1", 99, "商品A1"}, {"A商", 2, "A"},        {"A商", 3, "A商"},
    };
    // A limit that falls inside a hanzi drops the whole character: 3 bytes of 商品A1 leave 商 alone.
    for (auto& c : cases)
        EXPECT_EQ(gbk::leftBytes(c.text, c.max), c.want) << c.text << " " << c.max;
    EXPECT_EQ(gbk::midBytes("A商品B", 1, 4), "商品");
    // Offsets are zero-based GBK bytes: A is 0, 商 is 1-2, 品 is 3-4 and B is 5. Starting at 2 lands
    // in the middle of 商.
    EXPECT_EQ(gbk::midBytes("A商品B", 2, 4), "品B");  // the cut 商 is left out
    EXPECT_EQ(gbk::midBytes("A商品B", 9, 4), "");
}

TEST(Gbk, CollationOrder)
{
    // Letter case and trailing blanks do not count, so these compare equal.
    EXPECT_EQ(gbk::collate("ABC", "abc "), 0);
    EXPECT_EQ(gbk::collate("ab ", "ab"), 0);
    EXPECT_LT(gbk::collate("ab", "abc"), 0);
    EXPECT_LT(gbk::collate("Z", "商品"), 0);        // ASCII before hanzi
    // GBK puts 商 (C9CC) before 上 (C9CF): same syllable, code order.
    EXPECT_LT(gbk::collate("商品", "上海"), 0);
    EXPECT_GT(gbk::collate("上海", "商品"), 0);
    EXPECT_LT(gbk::collate("阿", "北"), 0);          // a before bei
    std::vector<std::string> names = {"商品", "abc", "上海", "ab ", "ABC", "ab"};
    // The sort must be stable because "ab " and "ab", like "abc" and "ABC", compare equal; the
    // expected list relies on them keeping their input order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return gbk::collate(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"ab ", "ab", "abc", "ABC", "商品", "上海"}));
}

TEST(Gbk, SanitizeTakesGbkBytesAsGbk)
{
    EXPECT_TRUE(gbk::isUtf8("商品"));
    EXPECT_FALSE(gbk::isUtf8("\xC9\xCC"));
    // These bytes are not valid UTF-8, so they are read as GBK; valid UTF-8 such as "ok" passes
    // unchanged.
    EXPECT_EQ(gbk::sanitizeUtf8("\xC9\xCC\xC6\xB7"), "商品");
    EXPECT_EQ(gbk::sanitizeUtf8("ok"), "ok");
}
