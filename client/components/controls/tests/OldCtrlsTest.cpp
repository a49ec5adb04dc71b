// The older generation: its vocabulary, buttons, number texts and edits.
#include "KarstOldCtrls.h"

#include "KarstOther.h"
#include "UiTesting.h"

#include <memory>

using namespace karst::uitest;

namespace {
// Each test gets a fresh form with a spare edit, `other`, whose only job is to take the focus away
// from the control under test. The form owns the controls made on it, so tests do not delete them.
// Vocabulary and number texts need no window and use plain TEST without this fixture.
class OldCtrlsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        other = new TEdit(form.get());
        other->SetBounds(300, 200, 80, 21);
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    void setAndLeave(TSBtnEdit* e, const std::string& text)
    {
        Focus(e->InnerEdit());
        // Assigned and not typed, so the text reaches the check made on leaving without passing a
        // keystroke filter.
        e->Text = text;
        Focus(other);
    }
    std::unique_ptr<TForm> form;
    TEdit* other = nullptr;
};
} // namespace

TEST(OldVocabulary, KindsAndCaptions)
{
    // The numbers themselves are pinned, since a button hands its kind on as BtnTag; a kind
    // inserted in the middle of the list would shift those after it.
    EXPECT_EQ(int(older::gbtStockList), 35);
    EXPECT_EQ(older::GetBtnCaption(older::gbtStockList), "库存列表");
    EXPECT_EQ(older::GetBtnCaption(older::gbtCancel), "取消");
    // The caption carries the number without its leading zero.
    EXPECT_EQ(older::GetBtnCaption(older::gbtCustom07), "自定义7");
    EXPECT_EQ(int(older::gbtBlockNo), 135);
    EXPECT_EQ(older::GetBtnImageIndex(older::gbtOk), 1);
    EXPECT_EQ(older::GetBtnImageIndex(older::gbtCustom01), 62);
    EXPECT_EQ(older::GetBtnImageIndex(older::gbtNone), 0);
    EXPECT_EQ(int(older::btKtype), 8);
    EXPECT_EQ(int(older::btCustom01), 41);
    EXPECT_EQ(int(older::btEType2), 79);
    EXPECT_EQ(int(older::btClerk), 148);
    EXPECT_EQ(int(older::dtQty), 4);
    EXPECT_EQ(int(older::bopZeroGoods), 13);
}

TEST(OldVocabulary, NumberTexts)
{
    // The older text is rounded to four decimals, while FloatToText keeps all six digits of the
    // same number.
    EXPECT_EQ(older::FloatToStrOld(2.123456), "2.1235");
    std::string newer;
    FloatToText(newer, 2.123456);
    EXPECT_EQ(newer, "2.123456");
    // The leading number is read, the letters after it are ignored, and the result is rounded to
    // four decimals: 1.23456 becomes 1.2346. Text with no number in front gives 0.
    EXPECT_DOUBLE_EQ(older::StrToFloatOld("1.23456abc"), 1.2346);
    EXPECT_DOUBLE_EQ(older::StrToFloatOld("x"), 0);
}

TEST_F(OldCtrlsTest, ClassNames)
{
    TForm& f = *form;
    EXPECT_EQ((new older::TGBitbtn(&f))->ClassName(), "TGBitbtn");
    EXPECT_EQ((new older::TGSpeedBtn(&f))->ClassName(), "TGSpeedBtn");
    EXPECT_EQ((new older::TGGroupBox(&f))->ClassName(), "TGGroupBox");
    EXPECT_EQ((new older::TGCheckBox(&f))->ClassName(), "TGCheckBox");
    EXPECT_EQ((new older::TLabelLabel(&f))->ClassName(), "TLabelLabel");
    EXPECT_EQ((new older::TLabelComboBox(&f))->ClassName(), "TLabelComboBox");
    EXPECT_EQ((new older::TCustomLabelEdit(&f))->ClassName(), "TCustomLabelEdit");
    EXPECT_EQ((new older::TCustomLabelMemo(&f))->ClassName(), "TCustomLabelMemo");
    EXPECT_EQ((new older::TLabelDate(&f))->ClassName(), "TLabelDate");
    EXPECT_EQ((new older::TEmptyDate(&f))->ClassName(), "TEmptyDate");
    EXPECT_EQ((new older::TLabelEmptyDate(&f))->ClassName(), "TLabelEmptyDate");
    EXPECT_EQ((new older::TQelEdit(&f))->ClassName(), "TQelEdit");
    EXPECT_EQ((new older::TQelBtnEdit(&f))->ClassName(), "TQelBtnEdit");
    auto* be = new older::TCustomLabelBtnEdit(&f);
    EXPECT_EQ(be->ClassName(), "TCustomLabelBtnEdit");
    // The older edit's label answers "TBoundLabel", not the "TSBoundLabel" of the newer controls.
    EXPECT_EQ(be->BoundLabel()->ClassName(), "TBoundLabel");
}

TEST_F(OldCtrlsTest, ButtonsTakeOlderCaptionsAndOrdinalTags)
{
    auto* b = new older::TGBitbtn(form.get());
    b->Btntype = older::gbtCancel;
    EXPECT_EQ(b->Caption, "取消");
    EXPECT_EQ(b->BtnTag, 16);
    // A caption that came from the type is replaced when the type changes, and does not count as a
    // custom one.
    b->Btntype = older::gbtStockList;
    EXPECT_EQ(b->Caption, "库存列表");
    EXPECT_FALSE(b->ShowCustomCaption);
    auto* s = new older::TGSpeedBtn(form.get());
    // The caption is set before the type on purpose: a caption given by hand survives the later
    // change of type, while BtnTag still follows the type.
    s->Caption = "自定";
    s->Btntype = older::gbtCustom02;
    EXPECT_EQ(s->Caption, "自定");
    EXPECT_EQ(s->BtnTag, 63);
    EXPECT_TRUE(s->ShowCaption);
}

TEST_F(OldCtrlsTest, OlderAmountEditKeepsNegativesAndRoundsToFourDecimals)
{
    auto* e = new older::TCustomLabelBtnEdit(form.get());
    e->DataType = older::dtTotal;
    e->CheckNegative = true;   // the older edit never refuses negatives
    setAndLeave(e, "-5");
    EXPECT_EQ(e->Text, "-5");
    // The newer amount edit keeps "12.34567" as it is; this one rounds to four decimals on
    // leaving.
    setAndLeave(e, "2.123456");
    EXPECT_EQ(e->Text, "2.1235");
    e->MaxValue = 100;
    setAndLeave(e, "250");
    EXPECT_EQ(e->Text, "100");
}

TEST_F(OldCtrlsTest, OlderPickerOnlyKinds)
{
    auto* store = new older::TQelBtnEdit(form.get());
    store->BasicType = older::btKtype;   // warehouse: picker only in the older set
    // Text set by the program stands as the picked value and is what comes back when typed words
    // are refused.
    store->Text = "总仓";
    setAndLeave(store, "乱打");
    EXPECT_EQ(store->Text, "总仓");
    auto* plain = new older::TQelBtnEdit(form.get());
    plain->BasicType = older::btSummary;   // not among the older picker-only kinds
    setAndLeave(plain, "摘要文字");
    EXPECT_EQ(plain->Text, "摘要文字");
    Modal.ExpectMessage("日期格式输入错误!", IDOK);
    // The same control is switched to dates after use, so the kind of check is chosen when the
    // edit is left, not when it is created.
    plain->DataType = older::dtDate;
    setAndLeave(plain, "2003-02-29");
    EXPECT_EQ(plain->Text, "");
}

TEST_F(OldCtrlsTest, OlderEmptyDate)
{
    auto* d = new older::TLabelEmptyDate(form.get());
    // The calendar button is out of the tab order from the start.
    EXPECT_FALSE(d->Calendar()->GetTabStop());
    d->TabStop = false;
    EXPECT_FALSE(d->MaskEdit()->GetTabStop());
    // Turning TabStop back on reaches the mask edit alone; the calendar button stays out of the
    // tab order.
    d->TabStop = true;
    EXPECT_TRUE(d->MaskEdit()->GetTabStop());
    EXPECT_FALSE(d->Calendar()->GetTabStop());
    std::vector<WORD> keys;
    d->OnKeyDown = [&](TObject* s, WORD& k, TShiftState) {
        // The key is pressed in the inner mask edit, but the handler must be given the outer
        // control as sender, because that is the object a form knows.
        EXPECT_EQ(s, d);
        keys.push_back(k);
    };
    Focus(d->MaskEdit());
    PressKey(d->MaskEdit(), VK_F3);
    EXPECT_EQ(keys, std::vector<WORD>{VK_F3});
}
