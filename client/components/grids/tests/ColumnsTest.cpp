/*
 * Checks the column model in memory, without a grid or a layout file. The first fixture declares
 * four columns of different kinds, and the tests change them through the setters and read back the
 * derived values: alignment, sum flag, decimals, order and ranges. Columns are looked up by name
 * or by an index from 0, while orders count from 1. The last test needs the UI fixture, since a
 * failed lookup may show a message.
 */
#include "uGridCommType.h"

#include "StringList.h"
#include "UiTesting.h"

#include <gtest/gtest.h>

namespace {

struct Declared : ::testing::Test {
    TColumns M;
    void SetUp() override
    {
        // The default width must be set before the columns are added, because Qty is declared with
        // width 0 and takes 70 from it.
        M.DefaultWidth = 70;
        M.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
        M.AddColumn("Qty", "数量", colkind::Qty, -1, 0, true);
        M.AddColumn("Price", "单价", colkind::Price, 4, 60, true);
        M.AddColumn("Total", "金额", colkind::Amount, -1, 80, true);
    }
};

TEST_F(Declared, AddColumnAppliesKindRulesAndDefaults)
{
    // A name of blanks is refused with -1 and adds nothing.
    EXPECT_EQ(M.AddColumn("  ", "x", colkind::Text, 0, 10, true), -1);
    EXPECT_EQ(M.Count(), 4);

    const auto* q = M.ByName("qty");  // lookups ignore case
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Width, 70);
    EXPECT_EQ(q->Order, 2);
    EXPECT_TRUE(q->Sum);
    EXPECT_EQ(q->Alignment, 1);
    EXPECT_EQ(q->Decimals, 0);  // digit fields are 0
    EXPECT_EQ(q->Caption, "数量");
    EXPECT_EQ(q->Title, "数量");

    const auto* p = M.ByName("Price");
    EXPECT_FALSE(p->Sum);
    EXPECT_EQ(p->GetDecimals(), 4);
    EXPECT_EQ(M.GetGridColumn(0)->Alignment, 0);
    EXPECT_EQ(M.GetGridColumn(4), nullptr);
    EXPECT_EQ(M.GetGridColumn(-1), nullptr);

    // The result is 5, the number of columns after the call, although the new column's index is 4.
    // An empty caption is stored as two blanks.
    EXPECT_EQ(M.AddColumn("Memo", "", colkind::Text, -1, 5, true), 5);
    EXPECT_EQ(M.ByName("Memo")->Caption, "  ");
}

TEST_F(Declared, DigitFieldsFillUndeclaredDecimals)
{
    TColumns m;
    m.QtyDigits = 3;
    m.PriceDigits = 4;
    m.AmountDigits = 2;
    m.AddColumn("Q", "", colkind::Qty, -1, 10, true);
    // A declared 0 is filled from the price digits just like -1, giving 4, whereas the amount
    // column's declared 1 is kept over the 2 set here.
    m.AddColumn("P", "", colkind::Price, 0, 10, true);
    m.AddColumn("A", "", colkind::Amount, 1, 10, true);
    m.AddColumn("I", "", colkind::Integer, -1, 10, true);
    EXPECT_EQ(m.GetDecimals("Q"), 3);
    EXPECT_EQ(m.GetDecimals("P"), 4);
    EXPECT_EQ(m.GetDecimals("A"), 1);
    EXPECT_EQ(m.GetDecimals("I"), 0);
    EXPECT_EQ(m.GetDecimals("nothing"), -1);
}

TEST_F(Declared, KindAndSumSetters)
{
    // Changing the kind sets the alignment and the sum flag anew. Price starts without a sum but
    // accepts one; Date aligns left and ignores the request.
    M.SetKind("Name", colkind::Price);
    EXPECT_EQ(M.ByName("Name")->Alignment, 1);
    EXPECT_FALSE(M.GetSum("Name"));
    M.SetSum("Name", true);
    EXPECT_TRUE(M.GetSum("Name"));
    M.SetKind("Name", colkind::Date);
    EXPECT_EQ(M.ByName("Name")->Alignment, 0);
    M.SetSum("Name", true);
    EXPECT_FALSE(M.GetSum("Name"));
    // Every kind: the sum flag given by the kind and the one a setter may add.
    for (int k = 0; k <= 11; ++k) {
        // A new column for each kind keeps the sum flag of the previous round out of the check.
        // Kind 3 alone starts without the flag and still accepts it.
        TGridColumn c;
        c.SetKind(static_cast<TColKind>(k));
        EXPECT_EQ(c.Sum, k == 1 || k == 2 || k == 5 || k == 7) << k;
        c.SetSum(true);
        EXPECT_EQ(c.Sum, k == 1 || k == 2 || k == 3 || k == 5 || k == 7) << k;
        EXPECT_EQ(KindAlignsLeft(c.Kind), k == 0 || k == 4 || k == 6 || k == 8 || k == 9) << k;
    }
}

TEST_F(Declared, VisibilityGroupsAndCounts)
{
    M.SetVisible("Qty", false);
    // Hiding through the setter also sends the column to order 500, behind the shown ones.
    EXPECT_EQ(M.ByName("Qty")->Order, 500);
    EXPECT_FALSE(M.GetVisible("Qty"));
    // An unknown name counts as visible, but an index out of range does not.
    EXPECT_TRUE(M.GetVisible("unknown"));
    M.SetVisible("unknown", false);  // nothing
    EXPECT_FALSE(M.GetVisibleAt(1));
    EXPECT_FALSE(M.GetVisibleAt(9));

    M.SetGroup("Qty", 1);
    M.SetGroup("Price", 1);
    M.SetGroup("Total", 1);
    M.SetWidth("Total", 0);
    int first = -1, last = -1;
    // A member has to be visible and have a width to count. Of indices 1, 2 and 3 only Price at 2
    // qualifies, so it is both ends of the range.
    ASSERT_TRUE(M.GroupRange(1, first, last));
    EXPECT_EQ(first, 2);  // Qty is hidden, Total has no width
    EXPECT_EQ(last, 2);
    // With no match the outputs are still written: both go from 2 to 0, so the caller must test
    // the result.
    EXPECT_FALSE(M.GroupRange(7, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    M.SetFixed("Name", true);
    M.SetFixed("Price", true);
    EXPECT_EQ(M.FixedCount(), 2);
    // Total at index 3 has width 0 but is still visible, so it counts here, unlike in the group
    // range.
    EXPECT_EQ(M.LastVisibleIndex(), 3);

    M.SetRedColumn("Total", true);
    M.SetRedColumn("Price", true);
    M.SetWidth("Price", -1);
    TStringList red;
    // The old entry proves that the list is emptied first. The list receives indices as text:
    // Price is left out for its width of -1, while Total with width 0 stays in as "3".
    red.Add("stale");
    M.GetRedColumns(red);
    ASSERT_EQ(red.Count(), 1);
    EXPECT_EQ(red[0], "3");
}

TEST_F(Declared, ClearTextsModes)
{
    struct Case { int mode; bool caption, title, value, locate; };
    // Mode 1 clears captions and titles, 2 titles, 3 values and the locate text, 4 all four, and 5
    // none of them.
    for (const Case& c : {Case{1, true, true, false, false}, Case{2, false, true, false, false},
                          Case{3, false, false, true, true}, Case{4, true, true, true, true},
                          Case{5, false, false, false, false}}) {
        // Setting the caption also restores the title. Mode 3 relies on this, since mode 2 has
        // just cleared the title and it must be found filled.
        M.SetCaption("Name", "名称");
        M.SetColValue(0, "v");
        M.LocateText = "x";
        M.ClearTexts(c.mode);
        const auto* n = M.GetGridColumn(0);
        EXPECT_EQ(n->Caption.empty(), c.caption) << c.mode;
        EXPECT_EQ(n->Title.empty(), c.title) << c.mode;
        EXPECT_EQ(M.GetColValue(0).empty(), c.value) << c.mode;
        EXPECT_EQ(M.LocateText.empty(), c.locate) << c.mode;
    }
}

TEST_F(Declared, AssignColumnsCopiesTheListedFieldsOnly)
{
    // The red mark, the texts for a boolean and the running total are set so that their absence in
    // the copy can be seen; the other changes must arrive.
    M.SetRedColumn("Total", true);
    M.SetBoolText("Name", "  ,√");
    M.ByName("Total")->Total = 12;
    M.ByName("Qty")->SpareFlag = true;
    M.SetRequired("Qty", true);
    M.SetReadOnly("Qty", false);
    M.ByName("Name")->Title = "标题";
    TColumns copy;
    copy.AssignColumns(M);
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.GetGridColumn(0)->Caption, "名称");
    EXPECT_EQ(copy.GetGridColumn(0)->Title, "标题");
    EXPECT_TRUE(copy.GetGridColumn(1)->SpareFlag);
    EXPECT_TRUE(copy.GetGridColumn(1)->Required);
    EXPECT_FALSE(copy.GetGridColumn(1)->ReadOnly);
    EXPECT_EQ(copy.GetGridColumn(1)->Decimals, 0);  // GetDecimals of the source
    EXPECT_FALSE(copy.GetGridColumn(3)->RedColumn);
    EXPECT_EQ(copy.GetGridColumn(3)->Total, 0);
    EXPECT_TRUE(copy.GetGridColumn(0)->BoolText.empty());

    // Copying a single column follows the same rule and leaves the red mark behind.
    TGridColumn a;
    a.Assign(*M.GetGridColumn(3));
    EXPECT_EQ(a.FieldName, "Total");
    EXPECT_FALSE(a.RedColumn);
}

TEST_F(Declared, ExchangeSwapsColumns)
{
    // The columns trade places as a whole, so a lookup by name gives the new index.
    M.Exchange(0, 3);
    EXPECT_EQ(M.Strings(0), "Total");
    EXPECT_EQ(M.Strings(3), "Name");
    EXPECT_EQ(M.ColumnIndex("name"), 3);
}

struct NotFound : karst::uitest::UiTest {};

TEST_F(NotFound, SetWidthAlwaysReportsOthersOnlyWithShowNotFound)
{
    TColumns m;
    m.AddColumn("A", "", 0, -1, 10, true);
    // The flag is still off here, yet SetWidth reports the missing column. The message is queued
    // before the call that shows it.
    Modal.ExpectMessage("没找到\"B\"", IDOK);
    m.SetWidth("B", 10);
    m.SetCaption("B", "x");  // silent
    m.ShowNotFound = true;
    Modal.ExpectMessage("没找到\"C\"", IDOK);
    EXPECT_EQ(m.FindColumn("C"), -1);
    EXPECT_EQ(m.ColumnIndex("C"), -1);  // never reports
}

}  // namespace
