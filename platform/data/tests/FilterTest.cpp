/*
 * Checks the filter language of TClientDataSet and its link to the view. A table pairs filter
 * texts with the records of GoodsPacket they should leave visible, and a list of broken texts must
 * raise without disturbing the filter in force. Setting the text and switching Filtered on are
 * separate steps, and the tests cover both orders as well as a filter set before the data arrives.
 * LikeMatch, the pattern matcher, is also tested directly.
 */
#include "ClientDataSet.h"
#include "DataTestFixture.h"
#include "Filter.h"
#include <gtest/gtest.h>

namespace {

// Pairs a filter text with its result. An empty list means that the text is valid but no record
// passes, as for "BilType=-1".
struct FilterCase {
    const char* filter;
    std::vector<std::string> gids;   // visible records, in order
};

// Gives the Gid of a record by its number in GoodsPacket, counted from 1. The index is not
// checked, so i has to be 1 to 5.
std::string G(int i)
{
    static const char* all[] = {"0000100001", "0000100002", "0000100003", "0000200001", "0000200002"};
    return all[i - 1];
}

} // namespace

TEST(ClientDataSetFilter, FilterTexts)
{
    // Records: 1 苹果 12.5 bt2 F/F 2024-03-01 chk; 2 香蕉 0 bt3 T/F 03-05; 3 apple Null bt12 F/T 04-01;
    // 4 Banana -3 bt13 F/F 02-29 chk; 5 O'Brien 7 bt2 F/F 03-01 12:00.
    const FilterCase cases[] = {
        {"", {G(1), G(2), G(3), G(4), G(5)}},
        {"    Biltype=2", {G(1), G(5)}},
        {"BilType=2 or  BilType=3", {G(1), G(2), G(5)}},
        {"BilType <> 3 and BilType <> 13", {G(1), G(3), G(5)}},
        {"Red <>'T'and RedOld <>'T'", {G(1), G(4), G(5)}},
        {"Red <>'T'and RedOld <>'T'and BilType = 2", {G(1), G(5)}},
        {"red <> 't' AND redold <> 't'", {G(1), G(4), G(5)}},   // keywords, names and texts ignore case
        {"Num<>0", {G(1), G(4), G(5)}},                          // Null is not "<> 0"
        {"Num = 0", {G(2)}},
        {"Num > 0", {G(1), G(5)}},
        {"Num <> Null", {G(1), G(2), G(4), G(5)}},
        {"Num = Null", {G(3)}},
        {"Num is null", {G(3)}},
        {"Num is not null and Num < 1", {G(2), G(4)}},
        {"BilType in (2, 12)", {G(1), G(3), G(5)}},
        {"BilType  in (3,13) ", {G(2), G(4)}},
        {"BilType not in (2, 12)", {G(2), G(4)}},
        {"Gid LIKE '00001%'", {G(1), G(2), G(3)}},
        {"Gid like '0000_00001'", {G(1), G(4)}},
        {"Name like 'b%'", {G(4)}},
        {"Name like '%果'", {G(1)}},
        {"Name not like '%a%'", {G(1), G(2), G(5)}},
        {"Name = 'o''brien'", {G(5)}},
        {"Name = \"apple\"", {G(3)}},
        {"Name='APPLE   '", {G(3)}},                             // collation: case and trailing blanks ignored
        {"Name > '苹'", {G(1), G(2)}},
        {"BilType='12'", {G(3)}},                                // a number against a quoted number
        {"Gid=0000100003", {G(3)}},                              // a text against a number
        {"Date >= '2024-03-01' and Date < '2024-03-02'", {G(1), G(5)}},
        {"Date='2024-02-29'", {G(4)}},
        {"IsCheck=0", {G(2), G(3), G(5)}},
        {"IsCheck", {G(1), G(4)}},
        {"IsCheck = True and not (Num < 0)", {G(1)}},
        {"Num * 2 > 20", {G(1)}},
        {"Num / 0 = 1", {}},                                     // division by zero is Null
        {"BilType - 10 >= 2 or Num + 1 = 1", {G(2), G(3), G(4)}},
        {"-Num = 3", {G(4)}},
        {"BilType=-1", {}},
        {"(BilType = 2 or BilType = 3) and IsCheck = 1", {G(1)}},
        {"not BilType = 2", {G(2), G(3), G(4)}},
        {"[Gid] = '0000200002'", {G(5)}},
        {"Name + Red = 'appleF'", {G(3)}},
    };
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        // While Filtered is off, SetFilter takes the text without applying it. Switching it off
        // and on again makes the new text take effect through SetFiltered in each case.
        ds.SetFiltered(false);
        ds.SetFilter(c.filter);
        ds.SetFiltered(true);
        EXPECT_EQ(VisibleGids(ds), c.gids);
        // RecordCount counts the records that pass the filter, not those in the store.
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.gids.size()));
    }
}

TEST(ClientDataSetFilter, SyntaxErrorsRaiseAndKeepThePreviousFilter)
{
    const char* bad[] = {
        "BilType=",                 // the empty bill-type list case
        "BilType = 2 and",
        "Name = 'open",
        "BilType in 2",
        "BilType in ()",
        "(BilType = 2",
        "BilType = 2)",
        "Nope = 1",                 // unknown field
        "BilType ? 2",
        "and BilType = 2",
        "Num is 0",
        "[Gid = 1",
    };
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // Sets up a working filter that shows records 1 and 5. After each bad text below, both this
    // text and the count of 2 must still stand.
    ds.SetFilter("BilType=2");
    ds.SetFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 2);
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        EXPECT_THROW(ds.SetFilter(f), EDatabaseError);
        EXPECT_EQ(ds.Filter(), "BilType=2");
        EXPECT_EQ(ds.RecordCount(), 2);
    }

    // Switching Filtered on with a bad text raises and leaves it off.
    TClientDataSet other;
    other.SetData(GoodsPacket());
    // With Filtered off even a faulty text is accepted here; the error appears only when the
    // filter is switched on.
    other.SetFilter("BilType = = 2");
    EXPECT_THROW(other.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(other.Filtered());
    EXPECT_EQ(other.RecordCount(), 5);
}

TEST(ClientDataSetFilter, FilterSetBeforeOpenAppliesOnOpenAndPostedRecordsAreFiltered)
{
    TClientDataSet ds;
    // No fields exist yet at this point, so the name Red can be resolved only when the packet is
    // opened. Only the second record has Red T, which leaves four.
    ds.SetFilter("Red <>'T'");
    ds.SetFiltered(true);
    ds.SetData(GoodsPacket());
    EXPECT_EQ(ds.RecordCount(), 4);

    ds.Append();
    ds.FieldByName("Gid")->SetAsString("R");
    ds.FieldByName("Red")->SetAsString("T");
    ds.Post();   // does not pass the filter: it leaves the view
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.SetFiltered(false);
    // The posted record was hidden, not lost: the store holds the five loaded records and the new
    // one.
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST(ClientDataSetFilter, LikeMatching)
{
    using karst::data::Internal::LikeMatch;
    // The percent sign stands for any run of characters, an empty one included, and the underscore
    // for exactly one character. A hanzi counts as one, whatever its length in bytes. The pattern
    // must cover the whole text, so a matching beginning alone is not enough.
    EXPECT_TRUE(LikeMatch("0000100001", "00001%"));
    EXPECT_TRUE(LikeMatch("abc", "%"));
    EXPECT_TRUE(LikeMatch("", "%"));
    EXPECT_FALSE(LikeMatch("", "_"));
    EXPECT_TRUE(LikeMatch("ABC", "a_c"));
    EXPECT_TRUE(LikeMatch("商品编码", "商_编%"));
    EXPECT_FALSE(LikeMatch("商品", "商"));
    // The first percent sign takes "aX" and the second takes "X", after which c meets the end of
    // the text. With a final d there is nothing left for c to match.
    EXPECT_TRUE(LikeMatch("aXbXc", "%b%c"));
    EXPECT_FALSE(LikeMatch("aXbXd", "%b%c"));
}
