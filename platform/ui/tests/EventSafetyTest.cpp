// What a user meets from the keyboard: a menu whose chosen function
// rebuilds that very menu, Esc on an open drop-down list, Enter on a
// message box standing over a dialog, and separators drawn as lines.
#include "UiTesting.h"
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace karst::uitest;

namespace {

class EventSafety : public UiTest {};

// A key press (and its release, when the receiver is still there) as the
// window system delivers it.
void deliverKey(QWidget* w, int qtKey, const QString& text)
{
    QPointer<QWidget> alive(w);
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    if (!alive) return;
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Opens the item's drop-down from the menu bar and chooses `entry` in it
// with Enter, as a user does.
void chooseByKeyboard(TMainMenu* mm, TMenuItem* top, TMenuItem* entry)
{
    QMenuBar* bar = mm->MenuBar();
    ASSERT_NE(top->SubMenu(), nullptr);
    bar->setActiveAction(top->SubMenu()->menuAction());
    ProcessEvents();
    QMenu* menu = top->SubMenu();
    if (!menu->isVisible()) menu->popup(QPoint(0, 0));
    ProcessEvents();
    menu->setActiveAction(entry->Action());
    deliverKey(menu, Qt::Key_Return, QStringLiteral("\r"));
}

// What a modal message box does inside a handler: an event loop of its own.
void nestedLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST_F(EventSafety, AMenuRebuiltByItsOwnChoiceIsFreedAfterTheChoice)
{
    TForm form(nullptr);
    auto* mm = new TMainMenu(&form);
    int chosen = 0;
    int quit = 0;
    std::function<void()> build = [&] {
        // What the program does after closing a year: the whole menu again.
        TMenuItem* top = mm->Items;
        while (top->Count())
            top->Delete(top->Count() - 1);
        auto* sys = new TMenuItem(&form);
        sys->Caption = "系统维护";
        top->Add(sys);
        auto* close = new TMenuItem(&form);
        close->Caption = "年结存";
        close->OnClick = [&](TObject*) {
            ++chosen;
            nestedLoop();
            build();
        };
        sys->Add(close);
        auto* line = new TMenuItem(&form);
        line->Caption = "-";
        sys->Add(line);
        auto* window = new TMenuItem(&form);
        window->Caption = "窗口";
        top->Add(window);
        auto* exit = new TMenuItem(&form);
        exit->Caption = "退出系统";
        exit->ShortCut = ShortCut('Q', TShiftState{ssCtrl});
        exit->OnClick = [&](TObject*) { ++quit; };
        window->Add(exit);
    };
    build();
    form.Menu = mm;
    form.Show();
    const int components = form.ComponentCount();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TMenuItem* sys = mm->Items->Find("系统维护");
        ASSERT_NE(sys, nullptr);
        QPointer<QMenu> oldMenu = sys->SubMenu();
        chooseByKeyboard(mm, sys, sys->Find("年结存"));
        EXPECT_EQ(chosen, round + 1);
        // The new menu is in place at once; the old one lives until the
        // choice is over (its key handling still runs) and is gone after it.
        EXPECT_NE(mm->Items->Find("系统维护"), sys);
        EXPECT_FALSE(oldMenu.isNull());
        ProcessEvents();
        EXPECT_TRUE(oldMenu.isNull());
        EXPECT_EQ(form.ComponentCount(), components);
    }
    TMenuItem* window = mm->Items->Find("窗口");
    ASSERT_NE(window, nullptr);
    chooseByKeyboard(mm, window, window->Find("退出系统"));
    EXPECT_EQ(quit, 1);
    form.Hide();
}

TEST_F(EventSafety, AnItemFreedOutsideAChoiceGoesAtOnce)
{
    TForm form(nullptr);
    auto* mm = new TMainMenu(&form);
    auto* a = new TMenuItem(&form);
    a->Caption = "文件";
    mm->Items->Add(a);
    const int before = form.ComponentCount();
    mm->Items->Delete(0);
    EXPECT_EQ(form.ComponentCount(), before - 1);
    EXPECT_EQ(mm->Items->Count(), 0);
    EXPECT_FALSE(TMenuItem::Choosing());

}

TEST_F(EventSafety, SeparatorsCarryNoText)
{
    TForm form(nullptr);
    auto* mm = new TMainMenu(&form);
    auto* top = new TMenuItem(&form);
    top->Caption = "系统";
    mm->Items->Add(top);
    auto* line = new TMenuItem(&form);
    line->Caption = "-";
    top->Add(line);
    EXPECT_TRUE(line->IsLine());
    EXPECT_EQ(std::string(line->Caption), "-");
    EXPECT_TRUE(line->Action()->isSeparator());
    EXPECT_TRUE(line->Action()->text().isEmpty());
    auto* pm = new TPopupMenu(&form);
    auto* pline = new TMenuItem(&form);
    pline->Caption = "-";
    pm->Items->Add(pline);
    EXPECT_TRUE(pline->Action()->isSeparator());
    EXPECT_TRUE(pline->Action()->text().isEmpty());
}

namespace {
// A dialog with a drop-down list and default and cancel buttons.
class TfrmPick : public TForm {
public:
    explicit TfrmPick(TComponent* AOwner) : TForm(AOwner)
    {
        cbUser = new TComboBox(this);
        cbUser->Name = "cbUser";
        cbUser->SetBounds(10, 10, 150, 21);
        cbUser->Items->Add("系统管理员");
        cbUser->Items->Add("张伟");
        btnOk = new TButton(this);
        btnOk->Name = "btnOk";
        btnOk->Caption = "确定";
        btnOk->Default = true;
        btnOk->SetBounds(10, 40, 75, 25);
        btnOk->OnClick = [this](TObject*) { ++okClicks; };
        btnCancel = new TButton(this);
        btnCancel->Name = "btnCancel";
        btnCancel->Caption = "取消";
        btnCancel->Cancel = true;
        btnCancel->SetBounds(90, 40, 75, 25);
        btnCancel->OnClick = [this](TObject*) { ++cancelClicks; };
    }
    TComboBox* cbUser;
    TButton* btnOk;
    TButton* btnCancel;
    int okClicks = 0;
    int cancelClicks = 0;
};
} // namespace

TEST_F(EventSafety, EscOnAnOpenDropDownClosesTheListOnly)
{
    TfrmPick f(nullptr);
    f.Show();
    Focus(f.cbUser);
    auto* combo = static_cast<QComboBox*>(f.cbUser->Widget());
    combo->showPopup();
    ProcessEvents();
    QWidget* list = combo->view();
    ASSERT_TRUE(list->window()->isVisible());
    deliverKey(list, Qt::Key_Escape, QString(QChar(0x1b)));
    ProcessEvents();
    EXPECT_EQ(f.cancelClicks, 0);
    EXPECT_TRUE(f.Visible);
    EXPECT_FALSE(list->window()->isVisible());
    // With the list closed, Esc is the dialog's again.
    PressKey(f.cbUser, VK_ESCAPE);
    EXPECT_EQ(f.cancelClicks, 1);
    f.Hide();
}

TEST_F(EventSafety, KeysOnAWindowOverADialogStayWithThatWindow)
{
    TfrmPick f(nullptr);
    f.Show();
    // A message box of the window system standing over the dialog (its
    // parent), as the wizard's "connection failed" is.
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("连接失败"), QMessageBox::Ok, &f);
    int answered = 0;
    QObject::connect(&box, &QMessageBox::finished, [&](int) { ++answered; });
    box.show();
    ProcessEvents();
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    ok->setFocus();
    deliverKey(ok, Qt::Key_Return, QStringLiteral("\r"));
    ProcessEvents();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(f.okClicks, 0);
    box.show();
    deliverKey(box.button(QMessageBox::Ok), Qt::Key_Escape, QString(QChar(0x1b)));
    EXPECT_EQ(f.cancelClicks, 0);
    // The dialog's own keys still work.
    PressKey(f.cbUser, VK_RETURN);
    EXPECT_EQ(f.okClicks, 1);
    f.Hide();
}

namespace {
class TfrmFrame : public TForm {
public:
    using TForm::TForm;
};
class TfrmStart : public TForm {
public:
    explicit TfrmStart(TComponent* o) : TForm(o)
    {
        FormStyle = fsMDIChild;
        BorderStyle = bsNone;
        WindowState = wsMaximized;
    }
};
class TfrmChild : public TForm {
public:
    explicit TfrmChild(TComponent* o) : TForm(o)
    {
        FormStyle = fsMDIChild;
        OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    }
};
} // namespace

TEST_F(EventSafety, TheStartPageFillsTheFrameAgainAfterAMaximisedChildCloses)
{
    auto* main = new TfrmFrame(Application);
    TForm* before = Application->MainForm();
    Application->SetMainForm(main);
    main->FormStyle = fsMDIForm;
    main->SetBounds(0, 0, 900, 650);
    main->Show();
    auto* start = new TfrmStart(Application);
    start->Show();
    ProcessEvents();
    ASSERT_EQ(start->WindowState, wsMaximized);
    const QSize full = start->FrameWidget()->size();

    // A list window maximised by the operator, then closed; then one left
    // at its own size and closed.
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        auto* child = new TfrmChild(Application);
        child->SetBounds(10, 10, 300, 200);
        child->Show();
        if (maximised)
            child->WindowState = wsMaximized;
        ProcessEvents();
        child->Close();
        ProcessEvents();
        ASSERT_EQ(main->MDIChildCount(), 1);
        EXPECT_EQ(start->WindowState, wsMaximized);
        EXPECT_EQ(start->FrameWidget()->size(), full);
        EXPECT_EQ(main->ActiveMDIChild(), start);
    }
    // A start page the operator restored stays restored.
    start->WindowState = wsNormal;
    auto* child = new TfrmChild(Application);
    child->Show();
    child->Close();
    ProcessEvents();
    EXPECT_EQ(start->WindowState, wsNormal);

    Application->SetMainForm(before);
    delete main;
}

TEST_F(EventSafety, PicturesKeepTheirTransparencyAndTheCalendarSpeaksChinese)
{
    // A glyph drawn on a transparent ground (a picker's three dots, an icon).
    QImage glyph(12, 12, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    glyph.setPixel(5, 8, qRgb(0, 0, 0));
    TBitmap bmp;
    bmp.SetImage(glyph);
    EXPECT_EQ(qAlpha(bmp.Image().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(bmp.Image().pixel(5, 8)), 255);
    // An opaque picture stays as it was.
    QImage photo(4, 4, QImage::Format_RGB888);
    photo.fill(qRgb(10, 20, 30));
    bmp.SetImage(photo);
    EXPECT_FALSE(bmp.Image().hasAlphaChannel());
    EXPECT_EQ(bmp.Image().pixel(1, 1), qRgb(10, 20, 30));

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TForm f(nullptr);
    auto* picker = new TDateTimePicker(&f);
    ASSERT_NE(picker->calendarWidget(), nullptr);
    EXPECT_EQ(picker->calendarWidget()->locale().language(), QLocale::Chinese);
    QLocale::setDefault(before);
}

TEST_F(EventSafety, AFormGrowsToShowControlsPlacedForNarrowerFonts)
{
    // A dialog laid out for a narrower face: its last button and a panel's
    // edit reach past the right edge, a row past the bottom.
    TForm f(nullptr);
    f.BorderStyle = bsDialog;
    f.SetBounds(0, 0, 300, 120);
    auto* bottom = new TPanel(&f);
    bottom->Align = alBottom;
    bottom->Height = 40;
    auto* main = new TPanel(&f);
    main->Align = alClient;
    auto* quit = new TButton(&f);
    quit->Parent = bottom;
    quit->Caption = "取消";
    quit->SetBounds(270, 8, 75, 25);
    auto* time = new TEdit(&f);
    time->Parent = main;
    time->SetBounds(180, 10, 150, 21);
    auto* third = new TEdit(&f);
    third->Parent = main;
    third->SetBounds(10, 70, 100, 21);
    // A group box keeps its size: what lies outside it is reported.
    auto* group = new TGroupBox(&f);
    group->Parent = main;
    group->SetBounds(10, 36, 120, 30);
    auto* inGroup = new TEdit(&f);
    inGroup->Name = "edtCut";
    inGroup->Parent = group;
    inGroup->SetBounds(60, 4, 100, 21);
    ASSERT_FALSE(ControlsOutside(f).empty());

    f.Show();
    ProcessEvents();
    EXPECT_GE(f.ClientWidth(), 345);
    EXPECT_GE(main->Height, 91);
    const auto faults = ControlsOutside(f);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("edtCut (TEdit)"), std::string::npos) << faults[0];
    inGroup->Visible = false;
    EXPECT_TRUE(ControlsOutside(f).empty());
    f.Hide();
}

TEST_F(EventSafety, LabelsShowTheirAcceleratorWithoutTheAmpersand)
{
    TForm f(nullptr);
    auto* edit = new TEdit(&f);
    const struct {
        std::string caption;
        bool buddy;
        QString shown;
    } cases[] = {
        {"服务器名称(&S)", false, QStringLiteral("服务器名称(<u>S</u>)")},
        {"A&&B <c>", false, QStringLiteral("A&amp;B &lt;c&gt;")},
        {"没有加速键", false, QStringLiteral("没有加速键")},
        {"用户名(&L)", true, QStringLiteral("用户名(&L)")},   // Qt draws it for the buddy
    };
    for (const auto& c : cases) {
        auto* l = new TLabel(&f);
        if (c.buddy)
            l->FocusControl = edit;
        l->Caption = c.caption;
        EXPECT_EQ(std::string(l->Caption), c.caption);
        EXPECT_EQ(l->text(), c.shown) << c.caption;
    }
}

TEST_F(EventSafety, ClientSizeSetBeforeTheFormIsShownIsTheSizeShown)
{
    // The about box: a fixed dialog sized by its client area, with and
    // without a menu bar.
    for (bool withMenu : {false, true}) {
        SCOPED_TRACE(withMenu);
        TForm f(nullptr);
        f.BorderStyle = bsDialog;
        if (withMenu) {
            auto* mm = new TMainMenu(&f);
            auto* m = new TMenuItem(&f);
            m->Caption = "设置(&S)";
            mm->Items->Add(m);
            f.Menu = mm;
        }
        f.ClientWidthProp = 380;
        f.ClientHeightProp = 190;
        EXPECT_EQ(f.ClientWidth(), 380);
        EXPECT_EQ(f.ClientHeight(), 190);
        f.Show();
        ProcessEvents();
        EXPECT_EQ(f.ClientHeight(), 190);
        if (!withMenu) {
            EXPECT_EQ(f.FrameWidget()->height(), 190);
        }
        f.Hide();
    }
}
