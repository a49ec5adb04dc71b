// The standard and common controls: the members and event rules forms rely on.
#include "Exceptions.h"
#include "UiTesting.h"
#include <gtest/gtest-spi.h>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <filesystem>
#include <fstream>

using namespace karst::uitest;

class ControlsTest : public UiTest {
protected:
    // Hidden before the harness handles the last events, so that no paint
    // reaches a handler whose captured locals are gone.
    void TearDown() override
    {
        form.Hide();
        UiTest::TearDown();
    }
    // GoogleTest builds a new fixture for each test, so the form starts empty. As a member it
    // outlives the locals of the test body, which handlers capture by reference.
    TForm form{nullptr};
};

TEST_F(ControlsTest, EditLimitsTypingInGbkBytes)
{
    auto* e = new TEdit(&form);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->MaxLength = 5;
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"中文字", "中文"}, {"ab中c", "ab中c"}, {"ab中cd", "ab中c"}, {"abcdefg", "abcde"}, {"a中文", "a中文"}};
    // A Chinese character takes two GBK bytes and an ASCII one takes one. "中文字" needs 6 bytes, so
    // the third character is refused whole and 4 bytes remain, while "a中文" is 1 + 2 + 2 = 5 and
    // just fits.
    for (auto& c : cases) {
        e->Text = "";
        TypeText(e, c.typed);
        EXPECT_EQ(e->Text(), c.kept) << c.typed;
    }
    // The typing above raised the counter, so it restarts here to isolate the single event of the
    // assignment.
    changes = 0;
    e->Text = "一二三四五六";   // an assignment is not limited, and fires OnChange
    EXPECT_EQ(e->Text(), "一二三四五六");
    EXPECT_EQ(changes, 1);
    e->PasswordChar = '*';
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    e->ReadOnly = true;
    TypeText(e, "x");
    EXPECT_EQ(e->Text(), "一二三四五六");
}

TEST_F(ControlsTest, ReadOnlyEditShowsALongTextFromItsBeginning)
{
    // A condition line wider than its edit: the read-only edit shows where
    // it begins; an edit the operator types in keeps the caret at the end.
    const std::string text = "开始时间:2026-03-01  结束时间:2026-03-31  是否审核:所有凭证  是否记账:所有凭证";
    struct Case {
        bool readOnly;
        bool startShown;
    } cases[] = {{true, true}, {false, false}};
    form.SetBounds(0, 0, 300, 100);
    form.Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly ? "read-only" : "editable");
        auto* e = new TEdit(&form);
        e->SetBounds(5, 5, 120, 21);
        e->ReadOnly = c.readOnly;
        e->Text = text;
        ProcessEvents();
        EXPECT_EQ(e->Text(), text);
        // The caret position stands in for the visible part: a line edit scrolls to keep its caret
        // in view, so position 0 means that the beginning is shown.
        EXPECT_EQ(e->cursorPosition() == 0, c.startShown);
        // Both cases use the same bounds on the same form, so the first edit is removed before the
        // second is placed there.
        delete e;
    }
}

TEST_F(ControlsTest, CheckBoxAndRadioButtonsFireOnClickWhenSetInCode)
{
    auto* cb = new TCheckBox(&form);
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    // Unlike a combo box's ItemIndex, setting Checked from code does fire OnClick, but only when
    // the value changes.
    cb->Checked = true;
    cb->Checked = true;   // no change, no event
    EXPECT_EQ(clicks, 1);
    Click(cb);
    EXPECT_FALSE(cb->Checked);
    EXPECT_EQ(clicks, 2);
    cb->AllowGrayed = true;
    cb->State = cbGrayed;
    EXPECT_EQ(cb->State(), cbGrayed);

    auto* r1 = new TRadioButton(&form);
    auto* r2 = new TRadioButton(&form);
    std::vector<TObject*> order;
    // Both buttons share one handler that records the sender, so the log shows which button fired
    // as well as how often.
    r1->OnClick = r2->OnClick = [&](TObject* s) { order.push_back(s); };
    r1->Checked = true;
    Click(r2);
    EXPECT_FALSE(r1->Checked);
    EXPECT_TRUE(r2->Checked);
    // Clicking r2 also unchecks r1, yet r1 appears only once: losing the check to another button
    // raises no OnClick.
    EXPECT_EQ(order, (std::vector<TObject*>{r1, r2}));
    // Code may clear the checked button itself, which leaves the pair with none checked.
    r2->Checked = false;
    EXPECT_FALSE(r2->Checked);

    auto* rg = new TRadioGroup(&form);
    rg->Items->Add("按日");
    rg->Items->Add("按月");
    rg->Columns = 2;
    int groupClicks = 0;
    rg->OnClick = [&](TObject*) { ++groupClicks; };
    EXPECT_EQ(rg->ItemIndex, -1);
    rg->ItemIndex = 1;
    EXPECT_EQ(rg->ItemIndex, 1);
    rg->Buttons(0)->click();
    EXPECT_EQ(rg->ItemIndex, 0);
    // The assignment of ItemIndex and the click on the real button each count once, so a radio
    // group, too, reports changes made in code.
    EXPECT_EQ(groupClicks, 2);
    EXPECT_LT(rg->Buttons(0)->x(), rg->Buttons(1)->x());   // two columns
}

TEST_F(ControlsTest, ComboBoxEventsFollowTheClassLibrary)
{
    auto* cb = new TComboBox(&form);
    cb->Style = csDropDownList;
    cb->Items->AddObject("现金", 1);
    cb->Items->AddObject("银行", 2);
    std::vector<std::string> log;
    cb->OnChange = [&](TObject*) { log.push_back("change"); };
    cb->OnClick = [&](TObject*) { log.push_back("click"); };
    EXPECT_EQ(cb->ItemIndex, -1);
    cb->ItemIndex = 1;   // no events from code
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cb->Text(), "银行");
    SelectItem(cb, 0);
    // While no OnSelect is assigned, a choice by the user raises OnClick first and then OnChange.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "change"}));
    EXPECT_EQ(cb->Items->Objects(cb->ItemIndex), 1);
    cb->OnSelect = [&](TObject*) { log.push_back("select"); };
    log.clear();
    SelectItem(cb, 1);
    // Once OnSelect is assigned it takes the place of OnChange. That handler is still set, but
    // "change" is no longer logged.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "select"}));
    // In a drop-down list, assigning Text selects the item with that text, here index 0; setting
    // ItemIndex to -1 then empties Text again.
    cb->Text = "现金";
    EXPECT_EQ(cb->ItemIndex, 0);
    cb->ItemIndex = -1;
    EXPECT_EQ(cb->Text(), "");

    auto* ed = new TComboBox(&form);   // editable
    ed->Items->Add("01");
    ed->MaxLength = 2;
    int changes = 0;
    ed->OnChange = [&](TObject*) { ++changes; };
    TypeText(ed, "123");
    EXPECT_EQ(ed->Text(), "12");
    // The third digit exceeds MaxLength and is refused without an event, so three keys give two
    // changes.
    EXPECT_EQ(changes, 2);
    // An editable box keeps text that matches no item and reports ItemIndex -1. The assignment
    // also goes past MaxLength, which restricts typing only.
    ed->Text = "自由文本";
    EXPECT_EQ(ed->Text(), "自由文本");
    EXPECT_EQ(ed->ItemIndex, -1);
}

TEST_F(ControlsTest, ListBoxesAndCheckListBoxes)
{
    auto* lb = new TListBox(&form);
    lb->Items->Add("甲");
    lb->Items->Add("乙");
    lb->Items->Add("丙");
    int clicks = 0;
    lb->OnClick = [&](TObject*) { ++clicks; };
    lb->ItemIndex = 2;
    // Selecting a row from code is silent; only the user's choice, made through SelectItem(),
    // counts as a click.
    EXPECT_EQ(clicks, 0);
    SelectItem(lb, 0);
    EXPECT_EQ(lb->ItemIndex, 0);
    EXPECT_EQ(clicks, 1);
    lb->Items->Delete(0);
    EXPECT_EQ(lb->Items->Strings(0), "乙");
    lb->MultiSelect = true;
    // With MultiSelect on, the second call adds its row to the selection instead of replacing the
    // first, giving a count of 2.
    lb->SetSelected(0, true);
    lb->SetSelected(1, true);
    EXPECT_EQ(lb->SelCount(), 2);

    auto* cl = new TCheckListBox(&form);
    cl->Items->AddObject("入库单", 21);
    cl->Items->AddObject("出库单", 22);
    int checks = 0;
    cl->OnClickCheck = [&](TObject*) { ++checks; };
    cl->SetChecked(1, true);
    EXPECT_TRUE(cl->Checked(1));
    EXPECT_FALSE(cl->Checked(0));
    // SetChecked() is the route for code and raises nothing. The tick below goes straight to the
    // Qt item, as a user's does, and has to arrive as OnClickCheck.
    EXPECT_EQ(checks, 0);
    cl->item(0)->setCheckState(Qt::Checked);   // the user's tick
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(cl->Items->Objects(1), 22);
}

TEST_F(ControlsTest, MemoLinesAndByteLimit)
{
    auto* m = new TMemo(&form);
    m->Lines->Add("第一行");
    m->Lines->Add("second");
    m->Lines->Insert(1, "中间");
    ASSERT_EQ(m->Lines->Count(), 3);
    EXPECT_EQ(m->Lines->Strings(1), "中间");
    // The memo's own Text() puts line breaks between lines and none after the last, unlike Text()
    // of a combo box's Items.
    EXPECT_EQ(m->Text(), "第一行\n中间\nsecond");
    m->Lines->Delete(0);
    EXPECT_EQ(m->Lines->Count(), 2);
    m->Clear();
    // A cleared memo reports zero lines, not one empty line.
    EXPECT_EQ(m->Lines->Count(), 0);
    m->MaxLength = 6;
    TypeText(m, "一二三四");
    // The same byte limit as in TEdit: 6 bytes hold three two-byte characters, and the fourth is
    // refused.
    EXPECT_EQ(m->Text(), "一二三");

    auto* rich = new TRichEdit(&form);
    // ReadOnly is set before any line is added, because it must not stop lines added from code.
    rich->ReadOnly = true;
    rich->AddLine("修改记录", clRed, true);
    rich->Lines->Add("第二条");
    EXPECT_EQ(rich->Lines->Count(), 2);
    EXPECT_EQ(rich->Lines->Strings(0), "修改记录");
}

TEST_F(ControlsTest, AlignLaysOutPanelsToolBarsAndStatusBars)
{
    form.SetBounds(0, 0, 400, 300);
    auto* tb = new TToolBar(&form);          // alTop
    auto* sb = new TStatusBar(&form);        // alBottom
    auto* left = new TPanel(&form);
    left->Width = 80;
    left->Align = alLeft;
    // Controls with the same Align are placed in creation order, so the splitter has to be created
    // after the panel to end up on its right edge.
    auto* split = new TSplitter(&form);      // alLeft, after the panel
    auto* client = new TPanel(&form);
    client->Align = alClient;
    form.Show();
    EXPECT_EQ(tb->Top, 0);
    EXPECT_EQ(tb->Width, form.ClientWidth());
    EXPECT_EQ(sb->Top + sb->Height, form.ClientHeight());
    // The tool bar claims its strip across the full width first; the left panel starts below it.
    EXPECT_EQ(left->Top, tb->Height);
    EXPECT_EQ(split->Left, 80);
    // The panel is 80 wide and the splitter 3, so the client area begins at 83.
    EXPECT_EQ(client->Left, 83);
    EXPECT_EQ(client->Width, form.ClientWidth() - 83);
    EXPECT_EQ(client->Height, form.ClientHeight() - tb->Height - sb->Height);

    // Dragging resizes the panel beside the splitter, 80 + 20 = 100, and the client follows to 100
    // + 3 = 103.
    split->DragBy(20);
    EXPECT_EQ(left->Width, 100);
    EXPECT_EQ(client->Left, 103);

    form.SetBounds(0, 0, 500, 300);   // resizing re-aligns
    EXPECT_EQ(client->Width, 500 - 103);
    // A hidden control gives up its aligned space, so the splitter moves from 100 to the left
    // edge.
    left->Visible = false;
    EXPECT_EQ(split->Left, 0);
}

TEST_F(ControlsTest, PageControlAndOwnerDrawnTabControl)
{
    auto* pc = new TPageControl(&form);
    auto* p1 = new TTabSheet(&form);
    p1->Caption = "基本信息";
    // Assigning PageControl is what adds the sheet to the tabs; its owner remains the form. The
    // first sheet added becomes the active page.
    p1->PageControl = pc;
    auto* p2 = new TTabSheet(&form);
    p2->Caption = "其他";
    p2->PageControl = pc;
    auto* onPage = new TEdit(&form);
    onPage->Parent = p2;
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePageIndex, 0);
    pc->ActivePage = p2;
    EXPECT_EQ(changes, 0);   // from code
    EXPECT_EQ(pc->ActivePageIndex, 1);
    EXPECT_EQ(pc->FindPage("其他"), p2);
    EXPECT_EQ(onPage->GetParent(), p2);
    // p2 is the last page, so moving on wraps round to p1. This counts as a user action and fires
    // OnChange, while the assignment to ActivePage did not.
    pc->SelectNextPage();   // as the user does
    EXPECT_EQ(pc->ActivePage(), p1);
    EXPECT_EQ(changes, 1);
    // Moves p2 in front of p1, so page indexes taken earlier no longer hold.
    p2->PageIndex = 0;
    EXPECT_EQ(pc->Pages(0), p2);
    p1->TabVisible = false;
    // A hidden tab is still a page of the control: indexOf() must find p1 before its visibility
    // can be asked.
    EXPECT_FALSE(pc->isTabVisible(pc->indexOf(p1)));

    auto* tc = new TTabControl(&form);
    tc->SetBounds(0, 0, 300, 100);
    tc->Tabs->Add("全部");
    tc->Tabs->Add("未审核");
    tc->OwnerDraw = true;
    tc->Canvas->Brush->Color = clBtnFace;
    std::vector<std::string> drawn;
    tc->OnDrawTab = [&](TObject*, int i, TRect r, bool active) {
        tc->Canvas->FillRect(r);
        tc->Canvas->TextOut(r.Left + 4, r.Top + 2, tc->Tabs->Strings(i));
        // The asterisk marks the tab passed as active, so one list checks both the drawing order
        // and the active flag.
        drawn.push_back(tc->Tabs->Strings(i) + (active ? "*" : ""));
    };
    int tabChanges = 0;
    tc->OnChange = [&](TObject*) { ++tabChanges; };
    tc->TabIndex = 0;
    tc->ClickTab(1);
    // Setting TabIndex from code stays silent, so the one change comes from ClickTab().
    EXPECT_EQ(tabChanges, 1);
    form.Show();
    // grab() renders the tab bar at once, which calls OnDrawTab for both tabs. The exact
    // comparison below allows one pass only, as a second would add more entries.
    tc->TabBar()->grab();
    EXPECT_EQ(drawn, (std::vector<std::string>{"全部", "未审核*"}));
    // The handler refers to locals of this test, so it is detached before they go out of scope.
    tc->OnDrawTab = nullptr;
}

TEST_F(ControlsTest, TreeViewNodesDataAndDragDrop)
{
    auto* tv = new TTreeView(&form);
    int ids[] = {1, 2, 3};
    // A null parent makes a top-level node. Data holds the bare pointer, so the ids array must
    // live as long as it is read through the nodes.
    TTreeNode* root = tv->Items->AddObject(nullptr, "全部科目", &ids[0]);
    TTreeNode* a = tv->Items->AddChildObject(root, "资产", &ids[1]);
    TTreeNode* b = tv->Items->AddChildObject(root, "负债", &ids[2]);
    TTreeNode* a1 = tv->Items->AddChild(a, "现金");
    EXPECT_EQ(tv->Items->Count(), 4);
    // Nodes are numbered as the tree reads from top to bottom, not by time of creation: root 0, a
    // 1, a1 2, b 3, although b was added before a1.
    EXPECT_EQ(tv->Items->Item(2), a1);
    EXPECT_EQ(a1->Level(), 2);
    EXPECT_EQ(b->AbsoluteIndex(), 3);
    EXPECT_EQ(a->getNextSibling(), b);
    EXPECT_EQ(a1->Parent(), a);
    EXPECT_EQ(*static_cast<int*>(b->Data), 3);
    TTreeNode* changed = nullptr;
    tv->OnChange = [&](TObject*, TTreeNode* n) { changed = n; };
    // Selecting a node from code does fire OnChange, unlike ItemIndex on a combo box or list box.
    tv->Selected = b;
    EXPECT_EQ(changed, b);
    tv->FullExpand();
    EXPECT_TRUE(a->Expanded);
    a->Delete();
    // Deleting a node takes its children along: a and a1 go, root and b remain. The pointers a and
    // a1 must not be used afterwards.
    EXPECT_EQ(tv->Items->Count(), 2);

    auto* target = new TPaintBox(&form);
    std::string dropped;
    // The target decides by the source of the drag: accept becomes true for the tree only, so the
    // cast to TTreeView in OnDragDrop holds.
    target->OnDragOver = [&](TObject*, TObject* src, int, int, TDragState, bool& accept) { accept = src == tv; };
    target->OnDragDrop = [&](TObject*, TObject* src, int x, int) {
        dropped = static_cast<TTreeView*>(src)->Selected()->Text() + "@" + std::to_string(x);
    };
    tv->DragMode = dmAutomatic;
    // DropOn() asks OnDragOver first and calls OnDragDrop only if accepted. It returns that answer
    // and passes on x, here 12.
    EXPECT_TRUE(tv->DropOn(target, 12, 3));
    EXPECT_EQ(dropped, "负债@12");
    auto* other = new TEdit(&form);
    EXPECT_FALSE(other->DropOn(target, 1, 1));   // refused by OnDragOver
}

TEST_F(ControlsTest, ListViewColumnsAndItems)
{
    auto* lv = new TListView(&form);
    lv->AddColumn("编号", 60);
    lv->AddColumn("名称", 120);
    lv->AddColumn("数量", 60, taRightJustify);
    TListItem* it = lv->AddItem("001");
    it->SubItems->Add("螺丝");
    it->SubItems->Add("12");
    it->Data = it;
    lv->AddItem("002")->SubItems->Add("螺母");
    EXPECT_EQ(lv->ItemCount(), 2);
    EXPECT_EQ(lv->Item(0)->SubItems->Strings(1), "12");
    // The caption fills column 0, so SubItems index 1 is column 2 in Qt's numbering.
    EXPECT_EQ(lv->Item(0)->text(2), QStringLiteral("12"));
    TListItem* selected = nullptr;
    lv->OnSelectItem = [&](TObject*, TListItem* i, bool on) {
        // The event also reports rows that lose their selection, with on false; those must not
        // overwrite the result.
        if (on) selected = i;
    };
    lv->ItemIndex = 1;
    EXPECT_EQ(selected, lv->Item(1));
    lv->DeleteItem(0);
    // The remaining row moves up to index 0. The deleted row was the one it pointed to, so that
    // pointer is no longer valid.
    EXPECT_EQ(lv->Item(0)->Caption(), "002");
}

TEST_F(ControlsTest, MenusBuiltAtRunTime)
{
    auto* mm = new TMainMenu(&form);
    form.Menu = mm;
    auto* file = new TMenuItem(&form);
    file->Caption = "系统(&S)";
    mm->Items->Add(file);
    std::vector<std::string> clicked;
    auto add = [&](TMenuItem* parent, const std::string& caption, const std::string& sc, int tag) {
        auto* i = new TMenuItem(&form);
        i->Caption = caption;
        i->ShortCut = TextToShortCut(sc);
        i->Tag = tag;
        // i is captured by value because the local pointer ends when add returns, whereas clicked
        // lives as long as the test and can be held by reference.
        i->OnClick = [&clicked, i](TObject*) { clicked.push_back(i->Caption()); };
        parent->Add(i);
        return i;
    };
    TMenuItem* relogin = add(file, "重新登录", "Ctrl+U", 1);
    // A caption of "-" makes the item a separator line, which still counts as an item and takes
    // index 1.
    add(file, "-", "", 0);
    TMenuItem* quit = add(file, "退出", "Ctrl+Q", 2);
    TMenuItem* window = add(mm->Items, "窗口", "", 0);
    TMenuItem* sub = add(window, "层叠", "F9", 3);

    EXPECT_EQ(mm->Items->Count(), 2);
    EXPECT_EQ(file->Count(), 3);
    EXPECT_TRUE(file->Items(1)->IsLine());
    // A shortcut is the key code combined with modifier bits, so it can be compared as one number.
    EXPECT_EQ(relogin->ShortCut(), TShortCut(scCtrl | 'U'));
    EXPECT_EQ(mm->MenuBar()->actions().size(), 2);
    EXPECT_EQ(file->SubMenu()->actions().size(), 3);
    // Find() searches the items below the one it is called on, not the item itself, so file does
    // not find its own caption.
    EXPECT_EQ(file->Find("系统(S)"), nullptr);
    EXPECT_EQ(mm->Items->Find("系统(S)"), file);   // '&' ignored

    Click(quit);
    Click(sub);
    EXPECT_EQ(clicked, (std::vector<std::string>{"退出", "层叠"}));

    file->Remove(quit);   // taken out, not freed
    EXPECT_EQ(file->Count(), 2);
    // The detached item is used again in another menu. At index 0 it pushes sub to index 1, the
    // one deleted below.
    window->Insert(0, quit);
    EXPECT_EQ(window->Items(0), quit);
    EXPECT_EQ(window->SubMenu()->actions().size(), 2);
    QPointer<QObject> alive(sub);
    // Delete() frees the item where Remove() only detaches it, so sub must not be used after this;
    // the QPointer shows that it is gone.
    window->Delete(1);
    EXPECT_TRUE(alive.isNull());
    relogin->Enabled = false;
    // Click() reports a test failure when the item cannot be clicked. The macro expects exactly
    // one such failure with this text, so the test passes only if the click was refused.
    EXPECT_NONFATAL_FAILURE(Click(relogin), "disabled or hidden");

    auto* pm = new TPopupMenu(&form);
    add(pm->Items, "帮助", "F1", 14);
    int popups = 0;
    pm->OnPopup = [&](TObject*) { ++popups; };
    // The call returns without waiting for a choice, so the handler count can be checked right
    // away.
    pm->Popup(10, 10);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(pm->Menu()->actions().size(), 1);
}

// Needs no form or controls, so it is a plain TEST without the fixture.
TEST(ShortCutTest, TextRoundTrip)
{
    struct Case {
        const char* text;
        TShortCut value;
    } cases[] = {{"Ctrl+U", TShortCut(scCtrl | 'U')}, {"F9", VK_F9}, {"Ctrl+Del", TShortCut(scCtrl | VK_DELETE)},
                 {"Alt+Ins", TShortCut(scAlt | VK_INSERT)}, {"Shift+Ctrl+S", TShortCut(scShift | scCtrl | 'S')},
                 {"Enter", VK_RETURN}, {"Ctrl+Right", TShortCut(scCtrl | VK_RIGHT)}, {"F13", 0}, {"Hyper+X", 0}, {"", 0}};
    for (auto& c : cases) {
        EXPECT_EQ(TextToShortCut(c.text), c.value) << c.text;
        // Unknown or empty text gives 0, which cannot be turned back into the text, so only real
        // shortcuts are checked in reverse. For those the spelling must match exactly, modifier
        // order included: "Shift+Ctrl+S".
        if (c.value) {
            EXPECT_EQ(ShortCutToText(c.value), c.text);
        }
    }
}

TEST_F(ControlsTest, ToolBarButtonsImagesAndStatusPanels)
{
    std::string dir = testing::TempDir() + "/ui_toolbar";
    std::filesystem::create_directories(dir);
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/new.png")));

    auto* images = new TImageList(&form);
    // AddFromFile() returns the index of the new picture, the number a button's ImageIndex refers
    // to. A missing file throws instead of giving an index.
    EXPECT_EQ(images->AddFromFile(dir + "/new.png"), 0);
    EXPECT_THROW(images->AddFromFile(dir + "/missing.png"), EFileError);
    auto* tb = new TToolBar(&form);
    tb->Images = images;
    tb->ShowCaptions = true;
    auto* bNew = new TToolButton(&form);
    bNew->Parent = tb;
    bNew->Caption = "新增";
    bNew->ImageIndex = 0;
    bNew->Tag = 3;
    auto* sep = new TToolButton(&form);
    sep->Parent = tb;
    sep->Style = tbsSeparator;
    auto* bPrint = new TToolButton(&form);
    bPrint->Parent = tb;
    bPrint->Caption = "打印";
    bPrint->Tag = 10;
    // The separator is a button too and counts here, so loops over Buttons() will meet it.
    EXPECT_EQ(tb->ButtonCount(), 3);
    EXPECT_EQ(bNew->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    int clicks = 0;
    bNew->OnClick = [&](TObject*) { ++clicks; };
    Click(bNew);
    EXPECT_EQ(clicks, 1);
    // The form root hides buttons by their right number (Tag).
    for (int i = 0; i < tb->ButtonCount(); ++i)
        if (tb->Buttons(i)->Tag == 10) tb->Buttons(i)->Visible = false;
    EXPECT_FALSE(bPrint->Visible);

    auto* sb = new TStatusBar(&form);
    sb->SetBounds(0, 0, 400, 19);
    auto* p0 = sb->Panels->Add();
    p0->Width = 120;
    sb->Panels->Add()->Width = 100;
    sb->Panels->Add()->Width = 50;
    p0->Text = "操作员：张三";
    EXPECT_EQ(sb->Panels->Items(0)->Text(), "操作员：张三");
    // The panels start at 0, 120 and 220, so x = 10 is in the first and x = 130 in the second. The
    // third is only 50 wide by its own setting, yet x = 390 still belongs to it.
    EXPECT_EQ(sb->PanelAt(10), 0);
    EXPECT_EQ(sb->PanelAt(130), 1);
    EXPECT_EQ(sb->PanelAt(390), 2);   // the last panel takes the rest
    EXPECT_THROW(sb->Panels->Items(3), EListError);
    int x = -1;
    sb->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int) { x = X; };
    ClickAt(sb, 300, 5);
    EXPECT_EQ(x, 300);
}

// A date typed whole, separators and all, is the date typed: the year's
// fourth digit (or a month that takes no second digit) moves on by itself,
// and the separator typed after it must not move on once more (2026-04-02
// was kept as 2026-03-04, the month typed into the day).
TEST_F(ControlsTest, DatePickerTakesADateTypedWithItsSeparators)
{
    // Keyed as the keyboard does, into the picker (which passes them on
    // to its text).
    const auto type = [](TDateTimePicker* p, const char* text) {
        for (const char* c = text; *c; ++c) {
            // Digits map onto Qt's number keys, '4' becoming Qt::Key_0 + 4. For '-' and ':' the Qt
            // key code equals the character code, so they pass unchanged.
            const int key = *c >= '0' && *c <= '9' ? Qt::Key_0 + (*c - '0') : int(*c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(*c)));
            // sendEvent() delivers at once, so each key has been handled in full before the next
            // one is sent.
            QApplication::sendEvent(p, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(p, &release);
        }
    };
    auto* dp = new TDateTimePicker(&form);
    const struct {
        // The cases differ in how a section ends: "2026-4-12" closes a one-digit month with its
        // separator, "20260402" relies on moving on by itself, and in "2026-11-30" the first 1
        // must wait for a second digit.
        const char *typed, *want;
    } cases[] = {{"2026-04-02", "2026-04-02"}, {"2026-4-12", "2026-04-12"}, {"2026-1-5", "2026-01-05"},
                 {"20260402", "2026-04-02"},   {"2026-11-30", "2026-11-30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same known date, so a digit left over from the previous case
        // cannot pass for a right answer.
        dp->Date = 36526.0;   // 2000-01-01
        Focus(dp);
        dp->setSelectedSection(QDateTimeEdit::YearSection);
        type(dp, c.typed);
        EXPECT_EQ(dp->DateText(), c.want);
    }
    // Selected whole and typed over, the date typed replaces the one shown,
    // its year too.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("over the whole date: ") + c.typed);
        dp->Date = 36526.0;   // 2000-01-01
        Focus(dp);
        // The current section is the day on purpose: with the whole text selected, typing must
        // still begin at the year.
        dp->setSelectedSection(QDateTimeEdit::DaySection);
        dp->findChild<QLineEdit*>()->selectAll();
        type(dp, c.typed);
        EXPECT_EQ(dp->DateText(), c.want);
    }
    // A time the same way.
    auto* tp = new TDateTimePicker(&form);
    tp->Kind = dtkTime;
    tp->Time = 0.0;
    Focus(tp);
    tp->setSelectedSection(QDateTimeEdit::HourSection);
    type(tp, "10:30:15");
    EXPECT_EQ(tp->time(), QTime(10, 30, 15));
}

TEST_F(ControlsTest, DatePickerSpinProgressScrollBox)
{
    auto* dp = new TDateTimePicker(&form);
    int changes = 0;
    dp->OnChange = [&](TObject*) { ++changes; };
    dp->Date = 38047.0;   // 2004-03-01
    EXPECT_EQ(dp->DateText(), "2004-03-01");
    EXPECT_DOUBLE_EQ(dp->Date(), 38047.0);
    // Assigning Date from code is silent; only the change made through Qt below, like one by the
    // user, raises OnChange.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(dp->calendarPopup());
    dp->setDate(QDate(2004, 3, 2));   // as the calendar does
    EXPECT_EQ(changes, 1);
    // The whole part counts days and the fraction is the time of day, so .5 is noon. The round
    // trip must keep it, and the next line fixes day 0 at 1899-12-30.
    EXPECT_DOUBLE_EQ(karst::ui::DateTimeFromQt(karst::ui::QtFromDateTime(38047.5)), 38047.5);
    EXPECT_DOUBLE_EQ(karst::ui::DateTimeFromQt(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);

    auto* sp = new TSpinEdit(&form);
    sp->MaxValue = 100000;
    sp->Increment = 10;
    sp->Value = 50;
    // One step adds Increment to the value: 50 + 10 = 60.
    sp->stepUp();
    EXPECT_EQ(sp->Value, 60);

    auto* pb = new TProgressBar(&form);
    pb->Max = 25;
    pb->StepIt();
    pb->StepIt();
    pb->StepIt();
    // Position stops at Max, so repeated steps cannot carry it beyond 25.
    EXPECT_EQ(pb->Position, 25);

    auto* box = new TScrollBox(&form);
    box->SetBounds(0, 0, 100, 100);
    auto* far = new TEdit(&form);
    far->Parent = box;
    far->SetBounds(300, 400, 50, 20);
    // The content grows to hold a control placed outside the 100 x 100 box: 300 + 50 = 350 across
    // and 400 + 20 = 420 down.
    EXPECT_GE(box->ClientWidget()->width(), 350);
    EXPECT_GE(box->ClientWidget()->height(), 420);
}

TEST_F(ControlsTest, ImagesLoadPicturesAndReportBadFiles)
{
    std::string dir = testing::TempDir() + "/ui_images";
    std::filesystem::create_directories(dir);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    std::string err;
    ASSERT_TRUE(karst::ui::WriteJpeg(dir + "/nav.jpg", img, 95, err)) << err;
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/nav.bmp")));
    { std::ofstream(dir + "/broken.jpg") << "\xFF\xD8\xFF\xE0 not really a jpeg"; }

    auto* im = new TImage(&form);
    im->AutoSize = true;
    for (const char* name : {"nav.jpg", "nav.bmp"}) {
        im->Picture->LoadFromFile(dir + "/" + name);
        // With AutoSize on, the control takes the width of the loaded picture.
        EXPECT_EQ(im->Width, 40) << name;
        QRgb px = im->Picture->Bitmap()->Image().pixel(20, 10);
        // JPEG is lossy, so the colour is checked against bounds instead of for exact blue; the
        // pixel is taken from the middle, away from the edges.
        EXPECT_GT(qBlue(px), 200) << name;
        EXPECT_LT(qRed(px), 40) << name;
    }
    // broken.jpg begins with the bytes of a JPEG header but goes on as plain text, so recognising
    // the header alone is not enough to load it.
    for (const char* name : {"missing.jpg", "broken.jpg"}) {
        try {
            im->Picture->LoadFromFile(dir + "/" + name);
            // Reached only if the load did not throw. ADD_FAILURE() records that and lets the loop
            // go on to the next name.
            ADD_FAILURE() << name << " loaded";
        } catch (const EFileError& e) {
            // The message has to contain the file name, so that whoever reads it can tell which
            // picture failed.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(im->Width, 40);   // the last good picture stays

    TJPEGImage jpg;
    jpg.LoadFromFile(dir + "/nav.jpg");
    EXPECT_EQ(jpg.Width(), 40);
    EXPECT_THROW(jpg.LoadFromFile(dir + "/broken.jpg"), EFileError);
}

TEST_F(ControlsTest, ButtonsWithPicturesAndSpeedButtonGroups)
{
    std::string dir = testing::TempDir() + "/ui_glyph";
    std::filesystem::create_directories(dir);
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/ok.bmp")));

    auto* bb = new TBitBtn(&form);
    bb->Kind = bkOK;
    EXPECT_EQ(bb->Caption(), "确定");
    EXPECT_EQ(bb->ModalResult, mrOk);
    EXPECT_TRUE(bb->Default);
    // Kind sets the caption, the modal result and the default flag, but brings no picture of its
    // own.
    EXPECT_TRUE(bb->icon().isNull());
    bb->Glyph->LoadFromFile(dir + "/ok.bmp");
    EXPECT_FALSE(bb->icon().isNull());
    EXPECT_THROW(bb->Glyph->LoadFromFile(dir + "/missing.bmp"), EFileError);
    EXPECT_FALSE(bb->icon().isNull());   // the old picture stays

    auto* s1 = new TSpeedButton(&form);
    auto* s2 = new TSpeedButton(&form);
    // Sharing a group index other than 0 is what makes the two buttons exclude each other.
    s1->GroupIndex = s2->GroupIndex = 1;
    s1->Down = true;
    Click(s2);
    EXPECT_TRUE(s2->Down);
    EXPECT_FALSE(s1->Down);
    Click(s2);   // without AllowAllUp one button stays down
    EXPECT_TRUE(s2->Down);
    // A speed button does not take the focus, so clicking it leaves the focus where it was.
    EXPECT_EQ(s1->focusPolicy(), Qt::NoFocus);
}

TEST_F(ControlsTest, UpDownStepsItsAssociatedEdit)
{
    auto* e = new TEdit(&form);
    e->SetBounds(10, 10, 60, 21);
    auto* ud = new TUpDown(&form);
    ud->Min = 1;
    ud->Max = 12;
    ud->Position = 11;
    ud->Associate = e;
    // Associating writes the current Position into the edit and places the buttons at its right
    // edge: 10 + 60 = 70.
    EXPECT_EQ(e->Text(), "11");
    EXPECT_EQ(ud->Left, 70);
    std::vector<TUDBtnType> clicks;
    ud->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
    ud->Step(btNext);
    ud->Step(btNext);   // stops at Max
    EXPECT_EQ(e->Text(), "12");
    e->Text = "5";      // typed by the user
    // The step starts from the text in the edit, not from the last Position: 5 - 1 = 4, where the
    // old value 12 would have given 11.
    ud->Step(btPrev);
    EXPECT_EQ(ud->Position, 4);
    ud->Wrap = true;
    ud->Position = 1;
    // With Wrap on, a step below Min goes round to Max: from 1 to 12.
    ud->Step(btPrev);
    EXPECT_EQ(ud->Position, 12);
    // All four steps fire OnClick, including the one that could not go past Max.
    EXPECT_EQ(clicks.size(), 4u);
}

TEST_F(ControlsTest, ADoubleClickReachesOnlyTheControlUnderTheMouse)
{
    // A control inside another one: the inner one takes the double click,
    // and its container does not act on it a second time.
    auto* outer = new TPanel(&form);
    outer->Parent = &form;
    outer->SetBounds(0, 0, 200, 120);
    auto* inner = new TPanel(&form);
    inner->Parent = outer;
    // In the outer panel's coordinates this covers x 10 to 109 and y 10 to 69, so the later double
    // click at (150, 100) falls outside it.
    inner->SetBounds(10, 10, 100, 60);
    form.SetBounds(0, 0, 240, 160);
    form.Show();
    ProcessEvents();
    int innerClicks = 0, outerClicks = 0;
    inner->OnDblClick = [&](TObject*) { ++innerClicks; };
    outer->OnDblClick = [&](TObject*) { ++outerClicks; };
    DoubleClick(inner, 20, 20);
    ProcessEvents();
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outerClicks, 0);
    // Outside the inner one, the container has it.
    DoubleClick(outer, 150, 100);
    ProcessEvents();
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outerClicks, 1);
}

TEST_F(ControlsTest, DisabledControlsDrawGreyTextWhateverTheFontColour)
{
    auto* bar = new TToolBar(&form);
    bar->Parent = &form;
    auto* tool = new TToolButton(&form);
    tool->Parent = bar;
    tool->Caption = "企业未达账";
    auto* button = new TButton(&form);
    button->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = &form;
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    // Guards the test itself: if the disabled grey were the same navy as the font, the comparisons
    // below could not tell them apart.
    ASSERT_NE(grey, QColor(Qt::darkBlue));
    for (TControl* c : std::initializer_list<TControl*>{tool, button, label}) {
        c->Font->Color = clNavy;
        const QPalette pal = c->Widget()->palette();
        // Text may be drawn from any of these three palette roles depending on the widget, so the
        // font colour must reach all three in the active group and none in the disabled group.
        for (QPalette::ColorRole r : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
            EXPECT_EQ(pal.color(QPalette::Active, r), QColor(0, 0, 0x80)) << c->ClassName();
            EXPECT_EQ(pal.color(QPalette::Disabled, r), QApplication::palette().color(QPalette::Disabled, r))
                << c->ClassName();
        }
    }
}
