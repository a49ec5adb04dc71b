// Tool buttons with standard captions, rights on a tool bar, push and
// speed buttons, the flat button edit's drop-down and its search.
#include "KarstToolBar.h"

#include "UiTesting.h"

#include <memory>

using namespace karst::uitest;

namespace {
// Drives tool buttons, a tool bar's rights, push and speed buttons and an edit with a button or
// drop-down list, through properties and through synthetic key and mouse events. Each test gets
// its own form, which owns the controls made with new. Tests that send events show the form first,
// and those that type give the inner edit the focus.
class ToolBarTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 300);
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<TForm> form;
};
} // namespace

TEST_F(ToolBarTest, ClassNames)
{
    EXPECT_EQ((new TKarstToolBar(form.get()))->ClassName(), "TKarstToolBar");
    EXPECT_EQ((new TKarstTButton(form.get()))->ClassName(), "TKarstTButton");
    EXPECT_EQ((new TSBitbtn(form.get()))->ClassName(), "TSBitbtn");
    EXPECT_EQ((new TSSpeedBtn(form.get()))->ClassName(), "TSSpeedBtn");
    EXPECT_EQ((new TKarstBtnEdit(form.get()))->ClassName(), "TKarstBtnEdit");
}

TEST_F(ToolBarTest, ToolButtonCaptions)
{
    auto* bar = new TKarstToolBar(form.get());
    auto* b = new TKarstTButton(form.get());
    b->Parent = bar;
    b->Caption = "设计时";
    // Choosing a kind replaces the caption by the standard one but remembers the text set before
    // it. DefaultCaption then switches between the two without losing either.
    b->BtnType = tbtPrint;
    EXPECT_EQ(b->Caption, "打印");
    EXPECT_EQ(b->RememberedCaption(), "设计时");
    b->DefaultCaption = false;
    EXPECT_EQ(b->Caption, "设计时");
    b->DefaultCaption = true;
    EXPECT_EQ(b->Caption, "打印");
    EXPECT_EQ(b->RememberedCaption(), "设计时");

    auto* custom = new TKarstTButton(form.get());
    custom->Caption = "我的按钮";
    // The custom kinds leave a caption of one's own alone, whether DefaultCaption is on or off.
    custom->BtnType = tbtCustom03;
    EXPECT_EQ(custom->Caption, "我的按钮");
    custom->DefaultCaption = false;
    EXPECT_EQ(custom->Caption, "我的按钮");

    auto* none = new TKarstTButton(form.get());
    none->Caption = "x";
    // tbtNone has an empty standard caption, so the button's text is cleared.
    none->BtnType = tbtNone;
    EXPECT_EQ(none->Caption, "");
}

TEST_F(ToolBarTest, RightsHideButtonsByTag)
{
    auto* bar = new TKarstToolBar(form.get());
    auto add = [&](TBtnType kind, int tag, bool visible = true) {
        auto* b = new TKarstTButton(form.get());
        b->Parent = bar;
        b->BtnType = kind;
        b->Tag = tag;
        b->Visible = visible;
        return b;
    };
    auto* look = add(tbtView, 0);
    auto* addSame = add(tbtNew, 1);
    auto* edit = add(tbtEdit, 2);
    auto* del = add(tbtDelete, 3);
    auto* print = add(tbtPrint, 14);
    // Hidden before the rights are applied and with Tag 0, which needs no right: it must stay
    // hidden, since applying rights does not show a button.
    auto* hidden = add(tbtRefresh, 0, false);
    // Right n is character n + 1 of the detail-rights text.
    const std::string rights = "01011111111";
    // Numbers up to 0 and from 101 on need no right. Otherwise character n decides: in this text
    // position 2 is '0', so the button with Tag 2 goes, while 1, 3 and 10 are '1'.
    auto hasRight = [&](int n) { return n <= 0 || n >= 101 || rights.empty() || rights[std::size_t(n)] == '1'; };
    // The result goes with right 10 in both runs: true here, false below where that character is
    // '0'.
    EXPECT_TRUE(ApplyToolBarRights(bar, hasRight));
    EXPECT_TRUE(look->GetVisible());
    EXPECT_TRUE(addSame->GetVisible());
    EXPECT_FALSE(edit->GetVisible());
    EXPECT_TRUE(del->GetVisible());
    EXPECT_TRUE(print->GetVisible());   // print buttons go by right 10, not their Tag
    EXPECT_FALSE(hidden->GetVisible());

    // Right 2 is granted in this text and right 10 is not, so the second run shows both that print
    // goes and that the edit button does not come back.
    const std::string noPrint = "01111111110";
    auto hasRight2 = [&](int n) { return n <= 0 || n >= 101 || noPrint[std::size_t(n)] == '1'; };
    EXPECT_FALSE(ApplyToolBarRights(bar, hasRight2));
    EXPECT_FALSE(print->GetVisible());
    EXPECT_TRUE(look->GetVisible());   // Tag 0 whatever the rights
    EXPECT_FALSE(edit->GetVisible());  // stays hidden once hidden
}

TEST_F(ToolBarTest, PushAndSpeedButtonKinds)
{
    auto* b = new TSBitbtn(form.get());
    b->Caption = "x";
    b->Btntype = tbtCancel;
    EXPECT_EQ(b->Caption, "取消");
    EXPECT_TRUE(b->Cancel);   // answers Esc
    EXPECT_EQ(b->BtnTag, 0);
    EXPECT_TRUE(b->ShowCaption);
    b->Caption = "自己的";
    // A custom kind keeps the caption set just before it, whereas tbtNone below clears it.
    b->Btntype = tbtCustom01;
    EXPECT_EQ(b->Caption, "自己的");
    b->Btntype = tbtNone;
    EXPECT_EQ(b->Caption, "");

    auto* s = new TSSpeedBtn(form.get());
    s->Btntype = tbtOperator;
    EXPECT_EQ(s->Caption, "操 作 员");
    int hints = 0;
    s->OnHintEvent = [&](TObject*) { ++hints; };
    form->Show();
    // The event is sent straight to the button, so the hint count does not depend on where the
    // real cursor is.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    EXPECT_EQ(hints, 1);
}

TEST_F(ToolBarTest, PicturesForEveryKind)
{
    TImageList list(form.get());
    LoadBtnTypeImages(&list);
    EXPECT_EQ(list.Count(), BtnTypeCount);
    for (TBtnType k : {tbtOk, tbtPrint, tbtNew, tbtDelete, tbtSave, tbtHelp, tbtExit, tbtSearch, tbtCustom05})
        EXPECT_FALSE(BtnTypePicture(k).isNull()) << int(k);
    // Guards against one shared picture standing in for different kinds.
    EXPECT_NE(BtnTypePicture(tbtPrint), BtnTypePicture(tbtDelete));
}

TEST_F(ToolBarTest, BtnEditModeZeroDoubleClickRunsButton)
{
    auto* e = new TKarstBtnEdit(form.get());
    EXPECT_EQ(e->Width, 160);
    EXPECT_EQ(e->Height, 19);
    // The button takes 17 of the 160 pixels, leaving 143 for the edit; the button starts one pixel
    // further on, at 144.
    EXPECT_EQ(e->InnerEdit()->Width, 160 - 17);
    EXPECT_EQ(e->InnerEdit()->Height, 17);
    EXPECT_EQ(e->Button()->Left, 160 - 17 + 1);
    int clicks = 0;
    e->SetOnButtonClick([&](TObject*) { ++clicks; });
    form->Show();
    ClickAt(e, 150, 18);
    EXPECT_EQ(e->PopupList(), nullptr);   // mode 0: no list
    // With no list to open, a double click in the text does the same as a click on the button.
    DoubleClick(e->InnerEdit());
    EXPECT_EQ(clicks, 1);
    Click(e->Button());
    EXPECT_EQ(clicks, 2);
}

TEST_F(ToolBarTest, BtnEditDropDownAcceptAndCancel)
{
    auto* e = new TKarstBtnEdit(form.get());
    e->SetPopupKind(2);
    ASSERT_NE(e->PopupList(), nullptr);
    e->Items()->Add("收据");
    e->Items()->Add("税票");
    form->Show();
    Focus(e->InnerEdit());

    e->DropDown();
    EXPECT_TRUE(e->Dropped());
    EXPECT_EQ(e->PopupList()->GetItemIndex(), -1);   // empty text selects nothing
    // Return with nothing selected closes the list and leaves the text empty.
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_FALSE(e->Dropped());
    EXPECT_EQ(e->Text, "");

    PressKey(e->InnerEdit(), VK_DOWN, TShiftState{ssAlt});
    EXPECT_TRUE(e->Dropped());
    PressKey(e->InnerEdit(), VK_DOWN);
    // From no selection the first Down reaches item 0 and the second item 1, which Return takes
    // over.
    PressKey(e->InnerEdit(), VK_DOWN);
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(e->Text, "税票");

    e->DropDown();
    EXPECT_EQ(e->PopupList()->GetItemIndex(), 1);   // the item equal to the text
    // Up moves the selection to item 0, but Escape closes the list without taking it.
    PressKey(e->InnerEdit(), VK_UP);
    PressKey(e->InnerEdit(), VK_ESCAPE);
    EXPECT_FALSE(e->Dropped());
    EXPECT_EQ(e->Text, "税票");

    e->InnerEdit()->ReadOnly = true;
    e->DropDown();
    PressKey(e->InnerEdit(), VK_UP);
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(e->Text, "税票");   // read-only: the choice is not taken
    e->SetPopupKind(0);
    EXPECT_FALSE(e->PopupList()->isVisible());
}

TEST_F(ToolBarTest, IncrementalSearchResetsAfterTwoSeconds)
{
    TccPopupListbox list(form.get());
    list.Items->Add("Apple");
    list.Items->Add("Banana");
    list.Items->Add("Berry");
    // The list reads the time through TickCount, so the test moves a variable instead of waiting.
    std::int64_t now = 10000;
    list.TickCount = [&] { return now; };
    EXPECT_TRUE(list.SearchKey('b'));
    EXPECT_EQ(list.GetItemIndex(), 1);
    now += 500;
    // Half a second later the letter is added to the search: "bE" matches Berry, letter case
    // ignored, and the selection moves from 1 to 2.
    list.SearchKey('E');
    EXPECT_EQ(list.SearchText(), "bE");
    EXPECT_EQ(list.GetItemIndex(), 2);
    // 2500 ms is more than the two seconds allowed between keys, so the next letter starts a new
    // search.
    now += 2500;
    list.SearchKey('a');
    EXPECT_EQ(list.SearchText(), "a");
    EXPECT_EQ(list.GetItemIndex(), 0);
    // Key 8 is Backspace: it takes off the last letter.
    list.SearchKey(8);
    EXPECT_EQ(list.SearchText(), "");
    // Letters beyond MaxSearch are dropped, so 40 of them leave a text of exactly that length.
    for (int i = 0; i < 40; ++i) list.SearchKey('x');
    EXPECT_EQ(list.SearchText().size(), std::size_t(TccPopupListbox::MaxSearch));
}
