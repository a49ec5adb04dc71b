// The labelled input controls driven as an operator drives them: typing,
// leaving, Enter, button clicks, label placement and the empty date.
#include "KarstLabelCtrls.h"

#include "UiTesting.h"

#include <QTextDocument>

#include <memory>
#include <vector>

using namespace karst::uitest;

namespace {
// Each test gets a fresh form of 500 by 300 with a plain edit, `other`, placed clear of the
// controls under test. A test makes its controls with the form as owner, so it does not delete
// them, then drives the inner edit and reads the outer control's properties. Checks on numbers,
// dates and picker-only kinds run when the edit loses the focus, so the helpers end by focusing
// `other`; an expected message box has to be announced before that step.
class LabelCtrlsTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the form exists and torn down after the form is gone,
        // so the form lives wholly inside it; keep TearDown the mirror of this order.
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 300);
        other = new TEdit(form.get());
        other->SetBounds(300, 200, 80, 21);
    }
    void TearDown() override
    {
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    // DataType alone differs from the defaults, so a test shows only the settings it makes itself.
    // Repeated calls stack controls at the same place; that does no harm where the tests focus the
    // inner edit directly.
    TSLabelBtnEdit* edit(TDataType kind)
    {
        auto* e = new TSLabelBtnEdit(form.get());
        e->SetBounds(100, 20, 120, 21);
        e->DataType = kind;
        return e;
    }
    // Type into the edit and leave it.
    void typeAndLeave(TSBtnEdit* e, const std::string& text)
    {
        // The text goes in key by key and so passes the keystroke filter; use setAndLeave for text
        // the filter would drop.
        Focus(e->InnerEdit());
        TypeText(e->InnerEdit(), text);
        Focus(other);
    }
    void setAndLeave(TSBtnEdit* e, const std::string& text)
    {
        Focus(e->InnerEdit());
        // Assigning Text bypasses the keystroke filter, which is how letters such as "abc" get
        // into an amount edit and reach the check made on leaving.
        e->Text = text;   // as a paste would put it
        Focus(other);
    }
    std::unique_ptr<TForm> form;
    // Owned by the form, so it must not be used once TearDown has reset `form`.
    TEdit* other = nullptr;
};
} // namespace

TEST_F(LabelCtrlsTest, ClassNamesAreTheBindingNames)
{
    struct Case {
        TObject* obj;
        const char* name;
    };
    TForm& f = *form;
    // Each class has to answer with its own name; one that passed on the name of its parent class
    // would fail its row.
    std::vector<Case> cases = {
        {new TSLabelBtnEdit(&f), "TSLabelBtnEdit"}, {new TSLabelDate(&f), "TSLabelDate"},
        {new TSLabelEmptyDate(&f), "TSLabelEmptyDate"}, {new TSLabelComboBox(&f), "TSLabelComboBox"},
        {new TSLabelMemo(&f), "TSLabelMemo"},       {new TSLabelLabel(&f), "TSLabelLabel"},
        {new TSCheckBox(&f), "TSCheckBox"},         {new TSRadioButton(&f), "TSRadioButton"},
        {new TSRadioGroup(&f), "TSRadioGroup"},     {new TSGroupBox(&f), "TSGroupBox"},
        {new TSEdit(&f), "TSEdit"},                 {new TSBtnEdit(&f), "TSBtnEdit"},
        {new TSCustomLabelBtnEdit(&f), "TSCustomLabelBtnEdit"}, {new TSEmptyDate(&f), "TSEmptyDate"},
        {new TSCustomLabelComBox(&f), "TSCustomLabelComBox"}, {new TSCustomLabelMemo(&f), "TSCustomLabelMemo"},
    };
    for (auto& c : cases) EXPECT_EQ(c.obj->ClassName(), c.name);
    // The inner parts are not components of the form.
    for (int i = 0; i < f.ComponentCount(); ++i) EXPECT_NE(f.Components(i)->ClassName(), "TSBoundLabel");
}

TEST_F(LabelCtrlsTest, ButtonEditDefaults)
{
    auto* e = new TSLabelBtnEdit(form.get());
    e->Name = "edtGoods";
    e->SetBounds(10, 10, 120, 21);
    // The inner edit's name follows the control's: "edtGoods" with "Edit" appended.
    EXPECT_EQ(e->InnerEdit()->Name, "edtGoodsEdit");
    EXPECT_EQ(e->ParaType, bNo);
    EXPECT_EQ(e->DataType, dtString);
    // For figures these two defaults do not act as limits: FiguresKeepWhatTheBooksKeep has an
    // amount of 98765432109.87 pass with them in place, while an integer is cut to 100000000.
    EXPECT_EQ(e->MinValue, -100000000.0);
    EXPECT_EQ(e->MaxValue, 100000000.0);
    EXPECT_TRUE(e->BtnVisible);
    EXPECT_TRUE(e->RunSelectBasic);
    EXPECT_TRUE(e->SelectNextC);
    EXPECT_EQ(e->SelectOptions, TBaseSelectOptions{pInsert});
    EXPECT_EQ(e->LabelPosition, lpLeft);
    EXPECT_EQ(e->LabelSpacing, 3);
    EXPECT_EQ(e->Width, 120);
    EXPECT_EQ(e->Height, 21);
    EXPECT_EQ(e->Glyph()->Width(), 12);
    EXPECT_EQ(e->SubjectType, stAll);
}

TEST_F(LabelCtrlsTest, NumberKeystrokeFilter)
{
    struct Case {
        TDataType kind;
        const char* typed;
        const char* shown;
    };
    // The second point and the second minus are dropped, not the whole text: "12.3.4" gives
    // "12.34" and "-1-2ab" gives "-12". dtInteger also drops the point, so "-12.5" becomes "-125",
    // and dtIntegerPlus drops the minus as well. Text and date kinds let these characters through.
    const Case cases[] = {
        {dtAmount, "12.3.4", "12.34"}, {dtAmount, "-1-2ab", "-12"}, {dtPrice, "x9.5", "9.5"},
        {dtInteger, "-12.5", "-125"},  {dtIntegerPlus, "-12.5", "125"}, {dtString, "a.b-c", "a.b-c"},
        {dtDate, "2004-02-29", "2004-02-29"},
    };
    for (const Case& c : cases) {
        auto* e = edit(c.kind);
        Focus(e->InnerEdit());
        TypeText(e->InnerEdit(), c.typed);
        // Text is read while the edit still has the focus, so this shows the filter alone, without
        // the check made on leaving.
        EXPECT_EQ(e->Text, c.shown) << c.typed;
    }
}

TEST_F(LabelCtrlsTest, NumbersAreReadAndHeldInRangeOnLeaving)
{
    struct Case {
        TDataType kind;
        double min, max;
        const char* text;
        const char* after;
    };
    // On leaving, the text is read as a number, held between the bounds and written back without
    // an exponent. "12.123456789" is rounded to eight places, giving "12.12345679". An integer
    // beyond 32 bits stops at the bound instead of wrapping. "-7" in a dtInteger edit becomes 0
    // although the minimum would admit it, and a maximum of 20.9 turns 99 into 20 because the
    // bound loses its fraction.
    const Case cases[] = {
        {dtAmount, -1e8, 100, "250", "100"},
        {dtAmount, -1e8, 1e8, "abc", "0"},          // pasted letters read 0, no message
        {dtAmount, -1e8, 1e8, "-", "0"},
        {dtAmount, -1e8, 1e8, ".", "0"},
        {dtAmount, -1e8, 1e8, "1e400", "0"},        // out of range for a double: unreadable
        {dtAmount, -1e8, 1e9, "99999999999999999999999", "1000000000"},
        // A figure pasted grouped, or in a Chinese input method's full-width
        // digits, is the number it shows: 1,234 read as 1 before.
        {dtNum, -1e8, 1e8, "1,234", "1234"},
        {dtAmount, -1e8, 1e8, "1,234.50", "1234.5"},
        {dtPrice, -1e8, 1e8, "12,345,678.9", "12345678.9"},
        {dtAmount, -1e8, 1e8, "１２３４．５", "1234.5"},
        {dtAmount, -1e8, 1e8, "－１２，０００", "-12000"},
        {dtInteger, -1e8, 1e8, "1,000", "1000"},
        {dtIntegerPlus, -1e8, 1e8, "３０", "30"},
        {dtAmount, -1e8, 100, "1,000", "100"},      // held in the range as typed plainly
        {dtAmount, -1e8, 1e8, "12.34567", "12.34567"},
        {dtPrice, -1e8, 1e8, "12.123456789", "12.12345679"},
        {dtDouble, 5, 1e8, "1", "5"},
        {dtAmount, -1e8, 1e8, "-5", "-5"},          // negatives pass without CheckNegative
        {dtInteger, -1e8, 1e8, "-7", "0"},
        {dtInteger, -1e8, 1e8, "1234567890123", "100000000"},
        {dtInteger, -1e8, 1e8, "123456789", "100000000"},
        {dtIntegerPlus, -1e8, 1e8, "  42x", "42"},
        {dtInteger, 10, 20.9, "3", "10"},
        {dtInteger, 10, 20.9, "99", "20"},
    };
    for (const Case& c : cases) {
        auto* e = edit(c.kind);
        // Both bounds are in place before the edit is left, since that is when the number is held
        // to them.
        e->MinValue = c.min;
        e->MaxValue = c.max;
        setAndLeave(e, c.text);
        EXPECT_EQ(e->Text, c.after) << c.text;
    }
}

// A figure's edit left at its default bounds takes a wholesaler's figures
// as typed: an amount of tens of billions (it became 100,000,000), a
// quantity or a price of eight places (cut to four) and a few
// hundred-thousandths of a unit written without an exponent; integers keep
// their bounds.
TEST_F(LabelCtrlsTest, FiguresKeepWhatTheBooksKeep)
{
    struct Case {
        TDataType kind;
        const char* text;
        const char* after;
    };
    // An amount still has a ceiling at the default bounds: the 23 nines come down to
    // 9999999999999.99, the largest figure in the table.
    const Case cases[] = {
        {dtAmount, "98765432109.87", "98765432109.87"},
        {dtAmount, "-98765432109.87", "-98765432109.87"},
        {dtAmount, "9999999999999.99", "9999999999999.99"},
        {dtAmount, "99999999999999999999999", "9999999999999.99"},
        {dtNum, "0.00012345", "0.00012345"},
        {dtNum, "0.00005", "0.00005"},
        {dtNum, "0.00000001", "0.00000001"},
        {dtNum, "-0.0000005", "-0.0000005"},
        {dtPrice, "8000000.12345678", "8000000.12345678"},
        {dtDouble, "0.0001", "0.0001"},
        {dtInteger, "123456789", "100000000"},
    };
    for (const Case& c : cases) {
        auto* e = edit(c.kind);
        setAndLeave(e, c.text);
        EXPECT_EQ(e->Text, c.after) << c.text;
    }
    // A bound the form gives holds, on either side.
    auto* limit = edit(dtAmount);
    // Only the minimum is given here. The maximum keeps its default, so 98765432109.87 still
    // passes below: each bound is judged on its own.
    limit->MinValue = 0;
    setAndLeave(limit, "-5");
    EXPECT_EQ(limit->Text, "0");
    setAndLeave(limit, "98765432109.87");
    EXPECT_EQ(limit->Text, "98765432109.87");
    // This maximum differs from the default and therefore binds: 98765432109.87 becomes
    // 5000000000, again written without an exponent.
    limit->MaxValue = 5e9;
    setAndLeave(limit, "98765432109.87");
    EXPECT_EQ(limit->Text, "5000000000");
}

TEST_F(LabelCtrlsTest, NegativeRefusedWithWarning)
{
    auto* e = edit(dtAmount);
    e->CheckNegative = true;
    // The box comes up inside the focus change, so the expected message and its answer are
    // registered before the edit is left.
    Modal.ExpectMessage("不能录入负数！", [](const karst::ui::TMessageBoxRequest& r) {
        EXPECT_EQ(r.Caption, "错误");
        // The mask keeps only the button bits of the flags, so an icon flag in the request does
        // not affect the comparison.
        EXPECT_EQ(r.Flags & MB_TYPEMASK, MB_OK);
        return IDOK;
    });
    // The filter lets a leading minus through, so "-5" can be typed; the refusal comes on leaving
    // and puts 0 in its place.
    typeAndLeave(e, "-5");
    EXPECT_EQ(e->Text, "0");
    // A positive number passes without a word.
    typeAndLeave(e, "3");
    EXPECT_EQ(e->Text, "3");
}

TEST_F(LabelCtrlsTest, DatesAreCheckedOnLeaving)
{
    auto* e = edit(dtDate);
    Modal.ExpectMessage("日期格式输入错误!", [](const karst::ui::TMessageBoxRequest& r) {
        EXPECT_EQ(r.Caption, "提示");
        return IDOK;
    });
    // The text has the shape of a date, but February 2004 ends on the 29th. The check therefore
    // has to go by the calendar, leap years included, and not by the pattern alone.
    setAndLeave(e, "2004-02-30");
    EXPECT_EQ(e->Text, "");
    setAndLeave(e, "2004-02-29");
    EXPECT_EQ(e->Text, "2004-02-29");
    // 2003 is not a leap year, so the day accepted for 2004 is refused here. The second bad date
    // raises a second box and gets its own expectation.
    Modal.ExpectMessage("日期格式输入错误!", IDOK);
    setAndLeave(e, "2003-02-29");
    EXPECT_EQ(e->Text, "");
    // Blanks count as no date: the text is emptied and no message is expected.
    setAndLeave(e, "   ");
    EXPECT_EQ(e->Text, "");
}

TEST_F(LabelCtrlsTest, PickerOnlyKindsPutTypedTextBack)
{
    auto* goods = edit(dtString);
    goods->ParaType = bGtype;
    // Text and Typeid together stand for a picked item. When typed words are put back, the code
    // must still belong to the text on show, or a query would use a code the operator does not
    // see.
    goods->Text = "电视机";
    goods->Typeid = "0000100001";
    setAndLeave(goods, "乱打的字");
    EXPECT_EQ(goods->Text, "电视机");
    EXPECT_EQ(goods->Typeid, "0000100001");
    // Empty text is the one change accepted without a pick: it clears the condition, text and code
    // together.
    setAndLeave(goods, "");
    EXPECT_EQ(goods->Text, "");
    EXPECT_EQ(goods->Typeid, "");

    auto* store = edit(dtString);
    store->ParaType = bStype;   // not a picker-only kind
    setAndLeave(store, "总仓");
    EXPECT_EQ(store->Text, "总仓");
}

TEST_F(LabelCtrlsTest, BlankTextEmptiesTypeid)
{
    auto* e = edit(dtString);
    e->Typeid = "00001";
    // Text made up of blanks counts as empty, and the code goes at once, without the edit having
    // been entered or left.
    e->Text = "   ";
    EXPECT_EQ(e->Typeid, "");
    e->Typeid = "00001";
    Focus(e->InnerEdit());
    // The same rule holds when the inner edit is changed directly, as typing does, and not through
    // the outer Text property.
    e->InnerEdit()->Text = "";
    EXPECT_EQ(e->Typeid, "");
}

TEST_F(LabelCtrlsTest, MaxLengthCountsGbkBytes)
{
    auto* e = edit(dtString);
    e->MaxLength = 5;
    Focus(e->InnerEdit());
    TypeText(e->InnerEdit(), "商品名A");
    // Each Chinese character takes two bytes in GBK. The first two use four of the five bytes, the
    // third would make six and is refused, and "A" still fits as the fifth.
    EXPECT_EQ(e->Text, "商品A");
}

TEST_F(LabelCtrlsTest, EnterRaisesPickerRequestThenMovesOn)
{
    auto* e = edit(dtString);
    int next = 0;
    e->OnSelectNextC = [&](TObject*) { ++next; };
    Focus(e->InnerEdit());
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(next, 1);   // no picker handler: Enter moves on

    std::vector<std::string> modes;
    // The handler captures this by reference, so the test can change the reply between key presses
    // without replacing the handler.
    bool answer = false;
    e->OnSelectBasic = [&](TObject* s, const std::string& mode, bool& modifyed) {
        EXPECT_EQ(s, e);
        // The flag arrives false, so a handler that does nothing has declined, and Enter does not
        // move on.
        EXPECT_FALSE(modifyed);
        modes.push_back(mode);
        modifyed = answer;
    };
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(next, 1);   // the handler left Modifyed off
    answer = true;
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(next, 2);
    // With SelectNextC off the handler is still asked, hence the third "KEYDOWN" below, but a
    // successful pick no longer moves on.
    e->SelectNextC = false;
    PressKey(e->InnerEdit(), VK_RETURN);
    EXPECT_EQ(next, 2);
    // Four Enters were pressed but three are logged, because the first came before a picker
    // handler was set.
    EXPECT_EQ(modes, (std::vector<std::string>{"KEYDOWN", "KEYDOWN", "KEYDOWN"}));
}

// Enter in a picker edit goes to the pick when the handler took it; only
// an Enter the pick left alone reaches the form's default button and its
// key-press handler.
TEST_F(LabelCtrlsTest, EnterSpentOnAPickDoesNotPressTheDefaultButton)
{
    struct Case {
        const char* name;
        bool hasPicker;
        bool picks;
        int defaultClicks;   // also the Enters the form's handler sees
    };
    // The last column serves both halves of the loop: clicks on the default button, and Enters
    // seen by the form's key-press handler.
    const Case cases[] = {
        {"typed pick resolved", true, true, 0},
        {"picker left it alone", true, false, 1},
        {"no picker at all", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own form, so the default button and the handlers of one case cannot
        // answer the Enter of another.
        TForm f(nullptr);
        f.SetBounds(0, 0, 400, 200);
        auto* e = new TSLabelBtnEdit(&f);
        e->SetBounds(100, 20, 120, 21);
        auto* next = new TEdit(&f);
        next->SetBounds(100, 60, 120, 21);
        auto* ok = new TButton(&f);
        ok->SetBounds(100, 120, 80, 25);
        ok->Default = true;
        int clicks = 0;
        ok->OnClick = [&](TObject*) { ++clicks; };
        int moved = 0;
        e->OnSelectNextC = [&](TObject*) { ++moved; };
        if (c.hasPicker)
            e->OnSelectBasic = [&c](TObject*, const std::string&, bool& modifyed) { modifyed = c.picks; };
        f.Show();
        ProcessEvents();
        Focus(e->InnerEdit());
        TypeText(e->InnerEdit(), "01");
        PressKey(e->InnerEdit(), VK_RETURN);
        ProcessEvents();
        EXPECT_EQ(clicks, c.defaultClicks);
        // Moving on and pressing the default button are separate results. A pick moves on without
        // a click, a declined pick clicks without moving on, and with no picker both happen.
        EXPECT_EQ(moved, c.picks || !c.hasPicker ? 1 : 0);

        // The same on a form without a default button whose key-press
        // handler acts on Enter (a list window opens its current row).
        ok->Default = false;
        ok->Visible = false;
        int formEnters = 0;
        // With KeyPreview on, the form sees key presses before the focused control does. The
        // picker is asked at key down, so an Enter spent on a pick must be stopped before its key
        // press gets here.
        f.KeyPreview = true;
        f.OnKeyPress = [&](TObject*, char32_t& k) {
            if (k == U'\r') ++formEnters;
        };
        Focus(e->InnerEdit());
        PressKey(e->InnerEdit(), VK_RETURN);
        ProcessEvents();
        EXPECT_EQ(formEnters, c.defaultClicks);
        f.Hide();
    }
}

TEST_F(LabelCtrlsTest, ButtonAndDoubleClickRaisePickerRequest)
{
    auto* e = edit(dtString);
    std::vector<std::string> log;
    e->OnSelectBasic = [&](TObject*, const std::string& mode, bool& modifyed) {
        log.push_back(mode);
        modifyed = true;
    };
    e->OnBtnClick = [&](TObject*) { log.push_back("btn"); };
    e->OnDblClick = [&](TObject*) { log.push_back("dbl"); };
    form->Show();
    // The focus starts elsewhere, so the last check proves that using the button and the double
    // click brought it to the inner edit.
    Focus(other);
    Click(e->Button());
    DoubleClick(e->InnerEdit());
    // A hidden button also turns off the picker request of a double click; the control's own
    // OnDblClick still fires, which gives the lone final "dbl".
    e->BtnVisible = false;
    DoubleClick(e->InnerEdit());
    // The picker request comes before the control's own event, for the button and for the double
    // click alike.
    EXPECT_EQ(log, (std::vector<std::string>{"BTNCLICK", "btn", "DBLCLICK", "dbl", "dbl"}));
    EXPECT_TRUE(e->InnerEdit()->Focused());
}

TEST_F(LabelCtrlsTest, EnterAndExitEventsAndFocusColour)
{
    auto* e = edit(dtString);
    e->Color = clYellow;
    e->FocusColor = clWhite;
    std::vector<std::string> log;
    e->OnEnter = [&](TObject*) { log.push_back("enter"); };
    e->OnExit = [&](TObject*) { log.push_back("exit"); };
    e->OnHintEvent = [&](TObject*) { log.push_back("hint"); };
    // The text is set before the focus arrives, because LastText is expected to hold what the edit
    // contained on entry.
    e->Text = "甲";
    Focus(e->InnerEdit());
    EXPECT_EQ(e->LastText, "甲");
    EXPECT_EQ(e->InnerEdit()->Color, clWhite);
    Focus(other);
    EXPECT_EQ(e->InnerEdit()->Color, clYellow);
    // The hint is raised ahead of OnEnter; a handler that relies on the order of the two would
    // notice a swap.
    EXPECT_EQ(log, (std::vector<std::string>{"hint", "enter", "exit"}));
}

TEST_F(LabelCtrlsTest, FlatShowsButtonOnlyWhileFocused)
{
    auto* e = edit(dtString);
    form->Show();
    e->Flat = true;
    // isVisibleTo asks whether the part would show if `e` were shown, so the answer concerns the
    // part itself and not the windows around it.
    EXPECT_FALSE(e->Button()->isVisibleTo(e));
    EXPECT_TRUE(e->Underline()->isVisibleTo(e));
    EXPECT_EQ(e->InnerEdit()->Top, 3);
    Focus(e->InnerEdit());
    EXPECT_TRUE(e->Button()->isVisibleTo(e));
    Focus(other);
    EXPECT_FALSE(e->Button()->isVisibleTo(e));
    e->Flat = false;
    // Without Flat the button is back at once, although the focus is still on `other`.
    EXPECT_TRUE(e->Button()->isVisibleTo(e));
    EXPECT_FALSE(e->Underline()->isVisibleTo(e));
    EXPECT_EQ(e->InnerEdit()->Top, 0);
}

TEST_F(LabelCtrlsTest, ButtonLayoutFollowsWidth)
{
    auto* e = edit(dtString);
    // The button's width is read from the control, so the sums below hold whatever width it has.
    const int bw = e->Button()->Width;
    e->SetBounds(10, 10, 200, 25);
    EXPECT_EQ(e->Button()->Left, 200 - bw);
    EXPECT_EQ(e->Button()->Height, 21);
    // The edit runs one pixel under the button, hence the + 1. The button keeps its height of 21
    // in a control 25 high.
    EXPECT_EQ(e->InnerEdit()->Width, 200 - bw + 1);
    e->BtnVisible = false;
    EXPECT_EQ(e->InnerEdit()->Width, 200);
}

TEST_F(LabelCtrlsTest, EnabledReachesEditAndButtonNotLabel)
{
    auto* e = edit(dtString);
    e->Caption = "商品";
    e->Enabled = false;
    EXPECT_FALSE(e->InnerEdit()->GetEnabled());
    EXPECT_FALSE(e->Button()->GetEnabled());
    // The two controls differ: a disabled button edit leaves its label enabled, while a disabled
    // combo box disables its label too.
    EXPECT_TRUE(e->BoundLabel()->GetEnabled());
    auto* c = new TSLabelComboBox(form.get());
    c->Enabled = false;
    EXPECT_FALSE(c->BoundLabel()->GetEnabled());
}

TEST_F(LabelCtrlsTest, LabelKeepsItsSideAndSpacing)
{
    auto* e = edit(dtString);
    e->Caption = "商品";
    TSBoundLabel* l = e->BoundLabel();
    // With AutoSize off the label stays at 40 by 15, so the expected places do not depend on the
    // font or the caption.
    l->AutoSize = false;
    l->SetBounds(0, 0, 40, 15);
    e->SetBounds(100, 50, 120, 21);
    struct Case {
        TLabelPosition pos;
        int left, top;
    };
    // For the control at 100, 50 with size 120 by 21 the label's places are 57, 53 on the left,
    // 223, 53 on the right, 100, 32 above and 100, 74 below. Beside the control it is centred in
    // height; above and below it shares the left edge.
    const Case cases[] = {
        {lpLeft, 100 - 40 - 3, 50 + (21 - 15) / 2},
        {lpRight, 100 + 120 + 3, 50 + 3},
        {lpAbove, 100, 50 - 15 - 3},
        {lpBelow, 100, 50 + 21 + 3},
    };
    for (const Case& c : cases) {
        e->LabelPosition = c.pos;
        EXPECT_EQ(l->Left, c.left) << int(c.pos);
        EXPECT_EQ(l->Top, c.top) << int(c.pos);
    }
    e->LabelPosition = lpLeft;
    // Moving the control or changing the spacing re-places the label at once: 150 - 40 - 3 is 107,
    // and with a spacing of 10 it is 100.
    e->Left = 150;
    EXPECT_EQ(l->Left, 150 - 43);
    e->LabelSpacing = 10;
    EXPECT_EQ(l->Left, 150 - 50);
    // A label taller than the control sits above its top by half the difference.
    l->SetBounds(l->Left, l->Top, 40, 30);
    e->SetBounds(150, 50, 120, 21);
    // Integer division cuts toward zero: (21 - 30) / 2 is -4, so the top is 46. The direct call
    // below has (20 - 25) / 2, which is -2; rounding down would give -3 and fail.
    EXPECT_EQ(l->Top, 50 + (21 - 30) / 2);
    EXPECT_EQ(karst::controls::Internal::LabelPlace(lpLeft, 3, 0, 0, 10, 20, 5, 25).Y, -2);
}

TEST_F(LabelCtrlsTest, LabelFollowsVisibilityAndParent)
{
    auto* panel = new TPanel(form.get());
    panel->SetBounds(0, 100, 300, 100);
    auto* e = edit(dtString);
    e->Caption = "仓库";
    form->Show();
    EXPECT_TRUE(e->BoundLabel()->isVisibleTo(form.get()));
    // The label is not a child of the control but shares its parent, so hiding the control does
    // not hide it by itself; the control has to pass the change on.
    e->Visible = false;
    EXPECT_FALSE(e->BoundLabel()->isVisibleTo(form.get()));
    e->Visible = true;
    e->LabelVisible = false;
    EXPECT_FALSE(e->BoundLabel()->isVisibleTo(form.get()));
    e->LabelVisible = true;
    e->Parent = panel;
    // The label must change parent along with the control, since its position is worked out in the
    // same parent's coordinates.
    EXPECT_EQ(e->BoundLabel()->parentWidget(), e->Widget()->parentWidget());
    EXPECT_TRUE(e->BoundLabel()->isVisibleTo(form.get()));
    // Clicking... the label's accelerator focuses its control.
    EXPECT_EQ(e->BoundLabel()->FocusControl(), e);
}

TEST_F(LabelCtrlsTest, EmptyDate)
{
    auto* d = new TSLabelEmptyDate(form.get());
    d->SetBounds(100, 20, 120, 22);
    int changes = 0;
    d->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(d->DateStr, "");
    d->DateStr = "2004-02-29";
    EXPECT_EQ(d->DateStr, "2004-02-29");
    d->ClearDate();
    EXPECT_EQ(d->DateStr, "");
    // The number is a day count from 1899-12-30: 2004-01-01 is 37987, and 59 days later is 29
    // February.
    d->ChooseDate(38046);   // 2004-02-29
    EXPECT_EQ(d->DateStr, "2004-02-29");
    // Setting, clearing and choosing must each be reported; the test allows more than one report
    // for a step.
    EXPECT_GE(changes, 3);
    // Leaving with a date that does not exist empties it, silently.
    Focus(d->MaskEdit());
    d->MaskEdit()->Text = "2004-02-30";
    Focus(other);
    EXPECT_EQ(d->DateStr, "");
    // Layout.
    EXPECT_EQ(d->ClearButton()->Left, 120 - 18);
    // The parts are placed from the right edge. At a width of 120 the clear button starts at 102
    // and the calendar button at 81, and the mask edit is 83 wide.
    EXPECT_EQ(d->Calendar()->Left, 120 - 17 - 21 - 1);
    EXPECT_EQ(d->MaskEdit()->Width, 120 - 17 - 21 + 1);
    // The outer TabStop has to reach both inner parts, or Tab would still stop inside the control.
    d->TabStop = false;
    EXPECT_FALSE(d->MaskEdit()->GetTabStop());
    EXPECT_FALSE(d->Calendar()->GetTabStop());
}

TEST_F(LabelCtrlsTest, ComboHiddenValues)
{
    auto* c = new TSLabelComboBox(form.get());
    c->Items->Add("收据");
    c->Items->Add("税票");
    c->SetItemValue(0, 1, "B");
    // The list has only two items, yet row 8 takes a value: hidden values are stored by row
    // number, whether or not an item exists there. Rows 9 and -1 read as empty.
    c->SetItemValue(8, 0, "last");
    EXPECT_EQ(c->GetItemValue(0, 1), "B");
    EXPECT_EQ(c->GetItemValue(8, 0), "last");
    EXPECT_EQ(c->GetItemValue(1, 1), "");
    EXPECT_EQ(c->GetItemValue(9, 0), "");
    EXPECT_EQ(c->GetItemValue(-1, 0), "");
    c->SetItemValue(9, 0, "ignored");
    // The new item is now row 0 and so answers with "B", which was set for the item pushed down to
    // row 1. Code that inserts items has to set the values again.
    c->Items->Insert(0, "现金");
    EXPECT_EQ(c->GetItemValue(0, 1), "B");   // values stay at their row numbers
    c->Caption = "票据";
    EXPECT_EQ(c->Caption, "票据");
}

TEST_F(LabelCtrlsTest, LabelLabelText)
{
    auto* l = new TSLabelLabel(form.get());
    // The caption is name, separator and value joined; with name and value empty only the
    // separator is left.
    EXPECT_EQ(l->Caption, " : ");
    int after = 0;
    l->OnAfterChange = [&](TObject*) { ++after; };
    l->CaptionName = "往来单位";
    l->CaptionValue = "甲公司";
    EXPECT_EQ(l->Caption, "往来单位 : 甲公司");
    // Setting the name does not raise OnAfterChange; setting the value does.
    EXPECT_EQ(after, 1);
    // Hiding the label part drops the separator along with the name, leaving the bare value.
    l->LabelVisible = false;
    EXPECT_EQ(l->Caption, "甲公司");
    l->LabelVisible = true;
    l->CaptionDevide = "=";
    EXPECT_EQ(l->Caption, "往来单位=甲公司");
    EXPECT_TRUE(l->ParamIsID);
}

// What a label shows, as the operator reads it: a rich-text caption (the
// one that underlines an accelerator) is read through its document.
static std::string ShownText(const QLabel* l)
{
    // Any other format is returned as stored, so an ampersand doubled for escaping would show up
    // in the comparison.
    if (l->textFormat() != Qt::RichText) return l->text().toStdString();
    QTextDocument doc;
    doc.setHtml(l->text());
    return doc.toPlainText().toStdString();
}

TEST_F(LabelCtrlsTest, ALabelLabelShowsAnAmpersandInItsValueAsItIs)
{
    // A partner, a summary or an operator's name holding "&" is data, not
    // an accelerator: it showed as PG明远贸易 with G underlined.
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"P&G明远贸易", "往来单位 : P&G明远贸易"},
        {"运费&&杂费", "往来单位 : 运费&&杂费"},
        {"A&", "往来单位 : A&"},
        {"&", "往来单位 : &"},
        {"甲公司", "往来单位 : 甲公司"},
    };
    auto* l = new TSLabelLabel(form.get());
    l->CaptionName = "往来单位";
    for (const auto& c : cases) {
        l->CaptionValue = c.value;
        EXPECT_EQ(ShownText(l), c.shown) << c.value;
        // The property gives back exactly what was set; whatever is done to the text for display
        // must not leak into the data.
        EXPECT_EQ(std::string(l->CaptionValue), c.value);
        EXPECT_FALSE(l->text().contains(QStringLiteral("<u>"))) << c.value;
    }
    // Without the name the caption is composed differently, so the value alone is checked for the
    // same treatment.
    l->LabelVisible = false;
    l->CaptionValue = "P&G";
    EXPECT_EQ(ShownText(l), "P&G");
}

TEST_F(LabelCtrlsTest, HintOnMousePress)
{
    auto* cb = new TSCheckBox(form.get());
    auto* rb = new TSRadioButton(form.get());
    // Moved down so that it does not lie over the check box and take its click.
    rb->Top = 30;
    int hints = 0;
    cb->OnHintEvent = [&](TObject*) { ++hints; };
    rb->OnHintEvent = [&](TObject*) { ++hints; };
    form->Show();
    ClickAt(cb, 5, 5);
    ClickAt(rb, 5, 5);
    EXPECT_EQ(hints, 2);
    // Raising the hint must not use up the mouse press: the box is still ticked.
    EXPECT_TRUE(cb->Checked);
}

TEST_F(LabelCtrlsTest, MemoKeepsItsLabelAndEmptyTxt)
{
    auto* m = new TSLabelMemo(form.get());
    m->Caption = "备注";
    EXPECT_EQ(m->EditLabel()->Caption, "备注");
    m->Text = "x";
    // txt() does not follow Text: it stays empty after Text has been set.
    EXPECT_EQ(m->txt(), "");
}
