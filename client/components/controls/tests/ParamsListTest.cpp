// The condition set: one condition per kind (the first wins), lookups by
// kind, deep copies; the display list with its code capacity.
#include "ParamsList.h"

#include <gtest/gtest.h>

namespace {
// Checks a set of conditions looked up by kind and a display list whose codes have a limited
// number of slots. The helper makes a free-standing condition, needed where a test looks at who
// owns it after AddItem(). Conditions made through AddTerm() belong to the list from the start,
// and FindTerm() or TermAt() give plain pointers into it.
std::unique_ptr<ToneTerm> term(int kind, const std::string& caption)
{
    auto t = std::make_unique<ToneTerm>();
    t->SetKind(kind);
    t->Caption = caption;
    return t;
}
} // namespace

TEST(ParamsList, NewConditionHasItsDefaults)
{
    ToneTerm t;
    EXPECT_EQ(t.Kind, 0);
    EXPECT_EQ(t.Key, 0);
    EXPECT_TRUE(t.Visible);
    EXPECT_FALSE(t.CheckSpace);
    EXPECT_EQ(t.SubjectType, stAll);
    EXPECT_TRUE(t.SelectOptions.Empty());
    // SetKind() sets Kind and Key together, which is why the lookups by key below find a condition
    // by its kind.
    t.SetKind(bGtype);
    EXPECT_EQ(t.Kind, 3);
    EXPECT_EQ(t.Key, 3);
}

TEST(ParamsList, FirstConditionOfAKindWins)
{
    TParamsList list;
    list.AddTerm(bGtype, "商品", "电视机", "0000100001", true);
    // The second condition of the same kind is dropped whole: neither its caption, text and value
    // nor its Visible setting of false reaches the first one.
    list.AddTerm(bGtype, "货品", "冰箱", "0000100002", false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetParamCaption(bGtype), "商品");
    EXPECT_EQ(list.GetParamText(bGtype), "电视机");
    EXPECT_EQ(list.GetParamValue(bGtype), "0000100001");
    EXPECT_TRUE(list.FindTerm(bGtype)->Visible);

    auto dup = term(bGtype, "x");
    ToneTerm* raw = dup.get();
    // AddItem() takes the pointer by reference and empties it just on success. A refused condition
    // stays with the caller, an accepted one leaves the caller's pointer null.
    EXPECT_FALSE(list.AddItem(dup));
    EXPECT_EQ(dup.get(), raw);   // still the caller's
    auto other = term(bDateBegin, "开始时间");
    EXPECT_TRUE(list.AddItem(other));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TermAt(1)->Caption, "开始时间");
}

// Reading a kind that is not in the list gives empty results, and setting or removing it changes
// nothing. In particular a setter does not create the condition: the count stays at 1.
TEST(ParamsList, GettersAndSettersOnAbsentKinds)
{
    TParamsList list;
    EXPECT_EQ(list.GetParamCaption(bGtype), "");
    EXPECT_EQ(list.GetParamText(bGtype), "");
    EXPECT_EQ(list.GetParamValue(bGtype), "");
    EXPECT_TRUE(list.GetSelectOptions(bGtype).Empty());
    EXPECT_EQ(list.FindTerm(bGtype), nullptr);
    list.AddTerm(bStype, "仓库", "", "", true);
    list.SetParamValue(bGtype, "x");
    list.SetParamText(bGtype, "x");
    list.SetCheckSpace(bGtype, true);
    list.Remove(bGtype);
    EXPECT_EQ(list.GetParamValue(bGtype), "");
    EXPECT_EQ(list.Count(), 1);
}

TEST(ParamsList, SettersReachTheConditionOfTheirKind)
{
    TParamsList list;
    list.AddTerm(bStype, "仓库", "", "", true);
    list.AddTerm(bBtype, "会计科目", "", "", true);
    list.SetParamCaption(bStype, "入库仓库");
    list.SetParamText(bStype, "总仓");
    list.SetParamValue(bStype, "00001");
    list.SetEditKind(bStype, 2);
    list.SetSelectOptions(bStype, {pSelectClass, pAllSelect});
    list.SetCheckSpace(bStype, true);
    list.SetParamVisible(bStype, false);
    list.SetSubjectType(bBtype, stCash);
    const ToneTerm* t = list.FindTerm(bStype);
    EXPECT_EQ(t->Caption, "入库仓库");
    EXPECT_EQ(t->Text, "总仓");
    EXPECT_EQ(t->Value, "00001");
    EXPECT_EQ(t->EditKind, 2);
    // One bit per option: pSelectClass is 8 and pAllSelect is 16, together 24.
    EXPECT_EQ(list.GetSelectOptions(bStype).Bits(), 24);
    EXPECT_TRUE(t->CheckSpace);
    EXPECT_FALSE(t->Visible);
    EXPECT_EQ(list.FindTerm(bBtype)->SubjectType, stCash);
    // FindTerm hands out the condition itself.
    list.FindTerm(bBtype)->Value = "00006";
    EXPECT_EQ(list.GetParamValue(bBtype), "00006");
}

// The keys 1, 11 and 111 begin alike, so a lookup that matched on part of the key would return a
// wrong value here.
TEST(ParamsList, LookupIsByExactDecimalKey)
{
    TParamsList list;
    list.AddTerm(1, "a", "", "1", true);
    list.AddTerm(11, "b", "", "11", true);
    list.AddTerm(111, "c", "", "111", true);
    EXPECT_EQ(list.GetParamValue(1), "1");
    EXPECT_EQ(list.GetParamValue(11), "11");
    EXPECT_EQ(list.GetParamValue(111), "111");
    // A kind is one byte: 256 + 11 looks up 11.
    EXPECT_EQ(list.GetParamValue(256 + 11), "11");
    list.Remove(11);
    EXPECT_EQ(list.GetParamValue(11), "");
    EXPECT_EQ(list.Count(), 2);
    // Removing the middle condition closes the gap: the one with key 111 moves from position 2 to
    // position 1.
    EXPECT_EQ(list.TermAt(1)->Caption, "c");
}

TEST(ParamsList, TermAtOutsideGivesNone)
{
    TParamsList list;
    list.AddTerm(bGtype, "商品", "", "", true);
    EXPECT_EQ(list.TermAt(-1), nullptr);
    // Count() is the first position past the end, so it gives null just as -1 does.
    EXPECT_EQ(list.TermAt(list.Count()), nullptr);
    EXPECT_NE(list.TermAt(0), nullptr);
}

TEST(ParamsList, AssignMakesADeepCopyInOrderAndKeepsTitle)
{
    TParamsList source;
    source.Title = "源";
    source.AddTerm(bDateEnd, "结束时间", "2004-03-31", "2004-03-31", true);
    source.AddTerm(bGtype, "商品", "电视机", "0000100001", true);
    source.AddTerm(bBilType, "单据类型", "销售单", "12", false);
    // The fields AddTerm() does not take are set through the pointer, so that the copy is compared
    // on them as well.
    ToneTerm* s = source.FindTerm(bBilType);
    s->EditKind = 9;
    s->ExtraText = "12,13";
    s->Advanced = 1;
    s->CheckSpace = true;
    s->SelectOptions = {pMultiSelect};
    s->SubjectType = stYs;

    TParamsList target;
    target.Title = "目标";
    // The target starts with five conditions, more than the source's three and partly of the same
    // kinds. Assign() must drop them first, or the rule that the first of a kind wins would keep
    // the old ones.
    for (int k : {1, 3, 4, 5, 6}) target.AddTerm(k, "旧", "", "", true);
    target.Assign(source);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Title, "目标");
    EXPECT_EQ(target.TermAt(0)->Kind, bDateEnd);
    EXPECT_EQ(target.TermAt(1)->Text, "电视机");
    const ToneTerm* c = target.TermAt(2);
    EXPECT_EQ(c->Key, bBilType);
    EXPECT_EQ(c->EditKind, 9);
    EXPECT_EQ(c->ExtraText, "12,13");
    EXPECT_EQ(c->Advanced, 1);
    EXPECT_TRUE(c->CheckSpace);
    EXPECT_FALSE(c->Visible);
    EXPECT_EQ(c->SelectOptions, TBaseSelectOptions{pMultiSelect});
    EXPECT_EQ(c->SubjectType, stYs);

    target.SetParamText(bGtype, "冰箱");
    // Separate objects on both sides: the new text in the target leaves the source at its own
    // text.
    EXPECT_NE(target.FindTerm(bGtype), source.FindTerm(bGtype));
    EXPECT_EQ(source.GetParamText(bGtype), "电视机");
    EXPECT_EQ(source.Count(), 3);
}

TEST(ParamsList, ClearKeepsTitle)
{
    TParamsList list;
    list.Title = "t";
    list.AddTerm(bGtype, "商品", "", "", true);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Title, "t");
}

TEST(DispList, CodesAreKeptBelowCapacityAndThreeHundred)
{
    TDispList small(200);
    // All 260 texts are accepted, but codes have 200 slots here: c199 is the last one kept, and
    // c200 onwards is dropped without an error.
    for (int i = 0; i < 260; ++i) small.AddItem("t" + std::to_string(i), "c" + std::to_string(i));
    EXPECT_EQ(small.Count(), 260);
    EXPECT_EQ(small.GetCode(199), "c199");
    EXPECT_EQ(small.GetCode(200), "");
    EXPECT_EQ(small.GetCode(250), "");
    EXPECT_EQ(small.IndexOfCode("c150"), 150);
    EXPECT_EQ(small.IndexOfCode("c250"), -1);

    // A capacity above 300 does not help: of 350 codes the last one kept is number 299.
    TDispList big(400);
    for (int i = 0; i < 350; ++i) big.AddItem("t", "c" + std::to_string(i));
    EXPECT_EQ(big.GetCode(299), "c299");
    EXPECT_EQ(big.GetCode(300), "");
    EXPECT_EQ(big.GetCode(-1), "");
}

TEST(DispList, IndexOfEmptyCodeFindsFirstEmptySlot)
{
    TDispList list(3);
    list.AddItem("甲", "1");
    // Slots that were never filled count as empty codes, so the search answers 1 although the list
    // holds one item.
    EXPECT_EQ(list.IndexOfCode(""), 1);   // never filled
    list.AddItem("乙", "");
    list.AddItem("丙", "3");
    EXPECT_EQ(list.IndexOfCode(""), 1);   // filled with an empty code
    TDispList full(2);
    full.AddItem("a", "1");
    full.AddItem("b", "2");
    // Both slots of this list hold a code, so there is no empty one to find.
    EXPECT_EQ(full.IndexOfCode(""), -1);
    EXPECT_EQ(full.IndexOfCode(" 1"), -1);   // blanks count
    full.Clear();
    EXPECT_EQ(full.Count(), 0);
    EXPECT_EQ(full.GetCode(0), "");
    // Clear() empties the code slots too, so slot 0 is the first empty one again.
    EXPECT_EQ(full.IndexOfCode(""), 0);
}
