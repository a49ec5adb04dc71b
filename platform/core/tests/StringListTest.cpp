/*
 * Pins down how TStringList orders, finds, splits and joins its lines, and how the free text
 * helpers quote, trim, replace and change case. The tests build their own lists, so none depends
 * on another. The sample strings mix ASCII with Chinese text.
 */
#include "Exceptions.h"
#include "StrUtils.h"
#include "StringList.h"

#include <gtest/gtest.h>

TEST(StringList, SortedWithDuplicates)
{
    TStringList l;
    l.SetSorted(true);
    l.Add("商品");
    l.Add("abc");
    l.Add("上海");
    EXPECT_EQ(l.Add("ABC"), 0);  // ignored duplicate returns the existing index
    EXPECT_EQ(l.Count(), 3);
    // Plain code point order would put 上海 (U+4E0A) ahead of 商品 (U+5546); the list's own order puts
    // 商品 first.
    EXPECT_EQ(l[1], "商品");
    EXPECT_EQ(l.IndexOf("Abc"), 0);
    l.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(l.Add("abc"), EListError);
    // A sorted list chooses positions itself, so an insert at a given index is refused.
    EXPECT_THROW(l.Insert(0, "x"), EListError);
    EXPECT_THROW(l[5], EListError);
}

TEST(StringList, NamesValues)
{
    TStringList l;
    l.Add("Server=127.0.0.1");
    l.Add("port=211");
    EXPECT_EQ(l.Values("PORT"), "211");
    EXPECT_EQ(l.Names(0), "Server");
    l.SetValue("Port", "212");
    EXPECT_EQ(l[1], "Port=212");  // the line takes the name as given
    l.SetValue("user", "张三");
    EXPECT_EQ(l.Count(), 3);
    // An empty value removes the line instead of leaving "user=".
    l.SetValue("user", "");
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Values("missing"), "");
}

TEST(StringList, CommaText)
{
    TStringList l;
    l.Add("a");
    l.Add("b c");
    l.Add("say \"hi\"");
    l.Add("");
    EXPECT_EQ(l.CommaText(), "a,\"b c\",\"say \"\"hi\"\"\",");
    TStringList r;
    r.SetCommaText(l.CommaText());
    EXPECT_EQ(r.lines(), l.lines());
    r.SetCommaText("x y,z,");  // blanks split too, a trailing comma adds an empty line
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"x", "y", "z", ""}));
}

TEST(StringList, TextLines)
{
    TStringList l;
    l.SetText("a\r\nb\nc\r\n");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Text(), "a\nb\nc\n");
}

TEST(StrUtils, QuotingAndCase)
{
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(AnsiDequotedStr("'O''Brien'", '\''), "O'Brien");
    EXPECT_EQ(UpperCase("ab商c"), "AB商C");
    EXPECT_TRUE(SameText("Select", "SELECT"));
    EXPECT_EQ(Trim("  x \t"), "x");
    EXPECT_EQ(StringReplace("a#Bilid#b#BILID#", "#bilid#", "7", true, true), "a7b7");
    // The empty part between the two commas counts.
    EXPECT_EQ(SplitString("a,,b", ',').size(), 3u);
}
