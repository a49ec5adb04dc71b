// The shared vocabulary: captions, names and ordinals, the option set and
// the leading-integer parse.
#include "KarstTypes.h"

#include <gtest/gtest.h>

// Pins down captions, names, ordinals, option bits and number parsing that other code shares. Most
// checks go through small tables or loops over a whole enumeration, printing the ordinal or text
// that failed. A change in the order of an enumeration shows up here first.
TEST(Vocabulary, CaptionsFollowTheTable)
{
    struct Case {
        TBtnType kind;
        const char* caption;
    };
    const Case cases[] = {
        {tbtNone, ""},          {tbtOk, "确定"},          {tbtPrint, "打印"},
        {tbtReturn, "上一级"},  {tbtPType, "商    品"},   {tbtOperator, "操 作 员"},
        {tbtCompare, "比    较"}, {tbtToDraft, "生成草稿"}, {tbtCustom01, "自定义1"},
        {tbtCustom07, "自定义7"}, {tbtCustom30, "自定义30"}, {tbtRed, "红冲"},
        {tbtTaskDecompose, "任务单分解"}, {btBlockNo, "批号"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetBtnCaption(c.kind), c.caption) << int(c.kind);
    // An ordinal outside the enumeration gives an empty caption rather than reading past the
    // table.
    EXPECT_EQ(GetBtnCaption(TBtnType(200)), "");
}

// These fixed numbers catch a constant inserted in the middle, which would shift each one after
// it.
TEST(Vocabulary, OrdinalsAreTheStoredOnes)
{
    EXPECT_EQ(int(tbtReturn), 35);
    EXPECT_EQ(int(tbtCustom01), 62);
    EXPECT_EQ(int(tbtRed), 92);
    EXPECT_EQ(int(btBlockNo), 135);
    EXPECT_EQ(int(bGtype), 3);
    EXPECT_EQ(int(bDateBegin), 18);
    EXPECT_EQ(int(bCustom01), 42);
    EXPECT_EQ(int(bLastSalePrice), 72);
    EXPECT_EQ(int(bSummary), 79);
    EXPECT_EQ(int(bFBType), 111);
    EXPECT_EQ(int(bFoot), 152);
    EXPECT_EQ(int(dtIntegerPlus), 9);
    EXPECT_EQ(int(stBank), 21);
}

TEST(Vocabulary, KindsLoadByNameWhateverTheirOrdinal)
{
    for (int i = 0; i < BtnTypeCount; ++i) {
        // Each ordinal goes to its name and back, so two kinds sharing a name would fail at the
        // second one.
        auto back = BtnTypeFromName(BtnTypeName(TBtnType(i)));
        ASSERT_TRUE(back.has_value()) << i;
        EXPECT_EQ(int(*back), i);
    }
    for (int i = 0; i < PararTypeCount; ++i) {
        auto back = PararTypeFromName(PararTypeName(TPararType(i)));
        ASSERT_TRUE(back.has_value()) << i;
        EXPECT_EQ(int(*back), i);
    }
    EXPECT_EQ(BtnTypeFromName("btBlockNo"), btBlockNo);
    // Names must match exactly: this one has a different prefix from the constant, and "bgtype"
    // below differs in one letter's case.
    EXPECT_FALSE(BtnTypeFromName("tbtBlockNo").has_value());
    EXPECT_EQ(PararTypeFromName("bGtype"), bGtype);
    EXPECT_FALSE(PararTypeFromName("bgtype").has_value());
}

TEST(Vocabulary, ImageIndexIsZeroForEveryKind)
{
    for (int i = 0; i < BtnTypeCount; ++i) EXPECT_EQ(GetBtnImageIndex(TBtnType(i)), 0);
}

TEST(Vocabulary, SelectOptionsAreTwoBytesBitPerOption)
{
    // Option number n is bit n: pSelectClass gives 8, pAllSelect 16, and their sum is 24.
    EXPECT_EQ((TBaseSelectOptions{pSelectClass, pAllSelect}).Bits(), 24);
    EXPECT_EQ((TBaseSelectOptions{pSelectClass}).Bits(), 8);
    EXPECT_EQ((TBaseSelectOptions{pZeroGoods}).Bits(), 1 << 12);
    TBaseSelectOptions s;
    EXPECT_TRUE(s.Empty());
    s << pInsert << pMultiSelect;
    EXPECT_TRUE(s.Contains(pMultiSelect));
    s >> pMultiSelect;
    EXPECT_EQ(s, TBaseSelectOptions{pInsert});
    // There are thirteen options, bits 0 to 12, so the three upper bits of 0xFFFF are dropped.
    EXPECT_EQ(TBaseSelectOptions::FromBits(0xFFFF).Bits(), 0x1FFF);
}

TEST(Vocabulary, LeadingInt)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit. A sign
    // counts as such a character, so "-12" and "+5" both give 0.
    const Case cases[] = {
        {"  42abc", 42}, {"abc", 0}, {"-12", 0}, {"", 0}, {"   ", 0},
        {"7", 7},        {"12 34", 12}, {"+5", 0}, {"123456789", 123456789},
        {"1234567890123", 123456789},   // only the first nine characters are read
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
}

TEST(Vocabulary, CustomCaptionsAreRecognised)
{
    EXPECT_TRUE(IsCustomCaption(GetBtnCaption(tbtCustom03)));
    EXPECT_FALSE(IsCustomCaption(GetBtnCaption(tbtPrint)));
}
