// The bill-number pattern: preset styles and their samples, recognition of
// a stored pattern, splitting and joining, and the bracket check of a save.
#include "uBillNumberFormat.h"

#include <gtest/gtest.h>

using namespace karst::system;

namespace {

// Counter keeps its default, which the samples print as 1: "[000]" gives "001".
TBillNumberContext Context(int y, int m, int d)
{
    TBillNumberContext c;
    c.Date = EncodeDate(y, m, d);
    c.ComputerName = "PC1";
    c.Prefix = "XS";
    c.OperatorName = "张伟";
    return c;
}

// Fills the tokens from the front. The index is not checked, so the list may hold no more texts
// than TBillNumberTokens has places.
TBillNumberTokens Tokens(std::initializer_list<const char*> list)
{
    TBillNumberTokens t;
    int i = 0;
    for (const char* s : list)
        t[i++] = s;
    return t;
}

} // namespace

TEST(BillNumberFormat, PresetStylesGiveTheirSamplesAndAreRecognised)
{
    // In the order of BillNumberStyles(), since sample i is compared with style i.
    const char* const samples[] = {"XS-2004-01-01-00001", "XS-2004-00001", "XS-01-01-00001", "XS-20040101-00001",
                                   // the caption shows a separator between the names; the pattern has none
                                   "PC1XS-2004-01-01-00001"};
    const auto& styles = BillNumberStyles();
    ASSERT_EQ(styles.size(), 5u);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_EQ(BillNumberSample(styles[i].Tokens, Context(2004, 1, 1)), samples[i]) << i;
        EXPECT_EQ(MatchBillNumberStyle(styles[i].Tokens), static_cast<int>(i)) << i;
    }
    EXPECT_EQ(styles[4].Caption, "样式五     PC1-XS-2004-01-01-00001");
}

TEST(BillNumberFormat, StoredFiveLinePatternIsStyleTwo)
{
    // A separator is a line of its own, so the counter is the fifth token, t[4]. The result 1
    // below is style two, counted from 0.
    const TBillNumberTokens t = SplitBillNumberPattern("\"单据前缀\"\r-\ryyyy\r-\r[00000]");
    EXPECT_EQ(t[0], TokenPrefix);
    EXPECT_EQ(t[4], "[00000]");
    EXPECT_EQ(t[5], "");
    EXPECT_EQ(MatchBillNumberStyle(t), 1);
    // The pattern names only the year, so 5 March leaves no trace in the number.
    EXPECT_EQ(BillNumberSample(t, Context(2004, 3, 5)), "XS-2004-00001");
    // LF and CR LF split as well; the eleventh line is dropped
    const TBillNumberTokens u = SplitBillNumberPattern("a\r\nb\nc\rd\re\rf\rg\rh\ri\rj\rk");
    // CR LF is one break: were it two, u[1] would be empty instead of "b". Ten tokens fit, so "j"
    // is the last and "k" is lost.
    EXPECT_EQ(u[0], "a");
    EXPECT_EQ(u[1], "b");
    EXPECT_EQ(u[9], "j");
    EXPECT_EQ(SplitBillNumberPattern(JoinBillNumberPattern(u)), u);
    // Joining writes all ten places: four breaks between the five used tokens and five more for
    // the empty ones.
    EXPECT_EQ(JoinBillNumberPattern(t), "\"单据前缀\"\r-\ryyyy\r-\r[00000]\r\r\r\r\r");
}

TEST(BillNumberFormat, SampleCountersNamesAndBrackets)
{
    struct Case {
        TBillNumberTokens tokens;
        const char* expected;
    };
    // On 2004-03-05 "yy" gives 04, and the counter 1 is padded with zeros to the digits within its
    // brackets.
    const Case cases[] = {
        {Tokens({"\"操作员\"", "-", "[000]"}), "张伟-001"},
        {Tokens({"yyyy", "mm", "dd"}), "20040305"},                  // no "[": no counter
        {Tokens({"]", "yy", "["}), "]04["},                           // "]" before "[" stays
        {Tokens({"[00]", "-", "[000]"}), "01-[000]"},                 // only the first counter
        {Tokens({"\"机器名\"", "\"单据前缀\"", "[0000]"}), "PC1XS0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillNumberSample(c.tokens, Context(2004, 3, 5)), c.expected) << c.expected;
    TBillNumberContext big = Context(2004, 3, 5);
    // The sample prints the counter as it is, not the one after it: 41 in three digits is "041".
    big.Counter = 41;
    EXPECT_EQ(BillNumberSample(Tokens({"[000]"}), big), "041");
    // A pattern equal to no preset gives -1, which cannot be mistaken for a style index from 0.
    EXPECT_EQ(MatchBillNumberStyle(Tokens({"yyyy"})), -1);
}

TEST(BillNumberFormat, UnbalancedBracketsAreRefusedBeforeSaving)
{
    struct Case {
        TBillNumberTokens tokens;
        bool ok;
    };
    // Equal numbers of brackets are not enough: "]" before "[" is refused, and so is a second "["
    // before the first is closed.
    const Case cases[] = {
        {Tokens({"\"单据前缀\"", "-", "[00000]"}), true},
        {Tokens({"yyyy"}), true},
        {Tokens({"[00000"}), false},
        {Tokens({"00000]"}), false},
        {Tokens({"]", "["}), false},
        {Tokens({"[0", "[00]"}), false},
        {Tokens({"\"[\"", "-"}), true},   // inside quotes it is text
    };
    // The check returns the complaint as text, so an empty result means the pattern may be saved.
    for (const Case& c : cases)
        EXPECT_EQ(CheckBillNumberBrackets(c.tokens).empty(), c.ok) << c.tokens[0];
}
