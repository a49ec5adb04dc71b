// Forms: modal runs answered by the responder, modal results, closing,
// key preview with default and cancel buttons, MDI children, exceptions.
#include "Exceptions.h"
#include "Menus.h"
#include "UiTesting.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest-spi.h>
#include <memory>

using namespace karst::uitest;

namespace {
// A small dialog as the forms of the program are written.
class TfrmAsk : public TForm {
public:
    explicit TfrmAsk(TComponent* AOwner) : TForm(AOwner)
    {
        Caption = "输入";
        Position = poScreenCenter;
        BorderStyle = bsDialog;
        edtName = new TEdit(this);
        edtName->Name = "edtName";
        edtName->SetBounds(10, 10, 150, 21);
        btnOk = new TButton(this);
        btnOk->Name = "btnOk";
        btnOk->Caption = "确定";
        btnOk->ModalResult = mrOk;
        btnOk->Default = true;
        btnOk->SetBounds(10, 40, 75, 25);
        btnCancel = new TButton(this);
        btnCancel->Name = "btnCancel";
        btnCancel->Caption = "取消";
        btnCancel->ModalResult = mrCancel;
        btnCancel->Cancel = true;
        btnCancel->SetBounds(90, 40, 75, 25);
        btnSave = new TButton(this);
        btnSave->Name = "btnSave";
        btnSave->ModalResult = 101;
        btnOk->OnClick = [this](TObject*) {
            // Refuse an empty name: keep the dialog open and say why.
            if (edtName->Text().empty()) {
                ModalResult = mrNone;
                Application->MessageBox("请输入名称", "提示", MB_OK | MB_ICONWARNING);
            }
        };
    }
    TEdit* edtName;
    TButton* btnOk;
    TButton* btnCancel;
    TButton* btnSave;
};

// The application's main window as an MDI frame for one test (shown by the
// test), put back and freed when the test ends.
class TfrmTestMain : public TForm {
public:
    using TForm::TForm;
};
struct MdiMainWindow {
    TForm* before = Application->MainForm();
    TfrmTestMain* main = new TfrmTestMain(Application);
    MdiMainWindow(int width, int height)
    {
        Application->SetMainForm(main);
        main->FormStyle = fsMDIForm;
        main->SetBounds(0, 0, width, height);
    }
    ~MdiMainWindow()
    {
        Application->SetMainForm(before);
        delete main;
    }
};

// An MDI child freed when it closes.
class TfrmFreedChild : public TForm {
public:
    explicit TfrmFreedChild(TComponent* o) : TForm(o)
    {
        FormStyle = fsMDIChild;
        OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    }
};
} // namespace

class FormTest : public UiTest {};

TEST_F(FormTest, ModalFormIsDrivenByTheResponder)
{
    TfrmAsk dlg(nullptr);
    bool shown = false;
    dlg.OnShow = [&](TObject*) { shown = true; };
    Modal.ExpectForm("TfrmAsk", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "输入");
        EXPECT_TRUE(f.Modal());
        TypeText(f.Find<TEdit>("edtName"), "张三");
        Click(f.Find<TButton>("btnOk"));
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg.edtName->Text(), "张三");
    EXPECT_FALSE(dlg.Visible);
    ASSERT_EQ(Modal.Seen().size(), 1u);
    EXPECT_EQ(Modal.Seen()[0].Answer, mrOk);
}

TEST_F(FormTest, ModalResultsComeFromButtonsKeysAndTheWindow)
{
    struct Case {
        const char* name;
        std::function<void(TfrmAsk&)> act;
        int expected;
    };
    const Case cases[] = {
        {"enter presses the default button", [](TfrmAsk& f) { f.edtName->Text = "x"; PressKey(f.edtName, VK_RETURN); }, mrOk},
        {"escape presses the cancel button", [](TfrmAsk& f) { PressKey(f.edtName, VK_ESCAPE); }, mrCancel},
        {"a custom result", [](TfrmAsk& f) { Click(f.btnSave); }, 101},
        {"closing the window", [](TfrmAsk& f) { f.Close(); }, mrCancel},
        {"the window's close button", [](TfrmAsk& f) { f.close(); }, mrCancel},
        {"setting the result", [](TfrmAsk& f) { f.ModalResult = mrRetry; }, mrRetry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmAsk dlg(nullptr);
        Modal.ExpectForm("TfrmAsk", [&](TForm&) { c.act(dlg); });
        EXPECT_EQ(dlg.ShowModal(), c.expected);
        Modal.Verify();
    }
}

TEST_F(FormTest, ValidationMessageKeepsTheDialogOpenUntilFixed)
{
    TfrmAsk dlg(nullptr);
    Modal.ExpectForm("TfrmAsk", [&](TForm&) {
        Click(dlg.btnOk);                  // empty name: refused with a message
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        TypeText(dlg.edtName, "李四");
        Click(dlg.btnOk);
    });
    Modal.ExpectMessage("请输入名称", IDOK);
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    ASSERT_EQ(Modal.Seen().size(), 2u);
    EXPECT_EQ(Modal.Seen()[0].Kind, "message");   // the message came while the form was open
    EXPECT_EQ(Modal.Seen()[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(Modal.Seen()[0].Caption, "提示");
}

TEST_F(FormTest, HarnessFailsOnWhatWasNotExpected)
{
    TfrmAsk dlg(nullptr);
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = dlg.ShowModal(), "unexpected modal form: TfrmAsk");
    EXPECT_EQ(result, mrCancel);

    int answer = -1;
    EXPECT_NONFATAL_FAILURE(answer = MessageBox("删除吗？", "确认", MB_YESNO), "unexpected modal message: 删除吗？");
    EXPECT_EQ(answer, IDNO);

    Modal.ExpectForm("TfrmOther", [](TForm&) {});
    EXPECT_NONFATAL_FAILURE(result = dlg.ShowModal(), "expected modal form \"TfrmOther\" but got form: TfrmAsk");
    Modal.Reset();

    Modal.ExpectForm("TfrmAsk", [](TForm&) {});   // does nothing: the dialog would wait forever
    EXPECT_NONFATAL_FAILURE(result = dlg.ShowModal(), "still open after the responder's action");
    EXPECT_EQ(result, mrCancel);

    Modal.ExpectMessage("never shown");
    EXPECT_NONFATAL_FAILURE(Modal.Verify(), "never appeared");
}

TEST_F(FormTest, CloseQueryAndCloseActions)
{
    auto* form = new TForm(nullptr);
    form->Show();
    bool canClose = false;
    TCloseAction action = caHide;
    int closes = 0;
    form->OnCloseQuery = [&](TObject*, bool& can) { can = canClose; };
    form->OnClose = [&](TObject*, TCloseAction& a) { ++closes; a = action; };

    form->Close();
    EXPECT_TRUE(form->Visible);   // refused
    EXPECT_EQ(closes, 0);

    canClose = true;
    action = caNone;
    form->Close();
    EXPECT_TRUE(form->Visible);
    EXPECT_EQ(closes, 1);

    action = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible);

    form->Show();
    action = caFree;
    QPointer<QWidget> alive(form);
    form->Close();
    EXPECT_FALSE(alive.isNull());   // freed once the current event is done
    ProcessEvents();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(FormTest, KeyPreviewSeesKeysBeforeTheControl)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    std::vector<std::string> log;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("edit " + std::to_string(key)); };
    form.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        log.push_back("form " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
        if (key == VK_F9) key = 0;   // handled by the form
    };

    PressKey(edit, VK_F2);
    EXPECT_EQ(log, std::vector<std::string>{"edit 113"});   // no preview: the form does not see it

    log.clear();
    form.KeyPreview = true;
    PressKey(edit, VK_F2);
    PressKey(edit, VK_F9);
    PressKey(edit, 'S', TShiftState(ssCtrl));
    EXPECT_EQ(log, (std::vector<std::string>{"form 113", "edit 113", "form 120", "form 83 ctrl", "edit 83"}));
}

namespace {
// An edit that logs the keys that reach it and may keep Enter and Esc for
// itself, as a grid's cell editor does.
class TKeyLogEdit : public TEdit {
public:
    TKeyLogEdit(TComponent* owner, std::vector<std::string>& log) : TEdit(owner), log_(log) {}
    bool Wants = false;
    bool WantsSpecialKey(WORD) const override { return Wants; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        log_.push_back("control " + std::to_string(e->key() == Qt::Key_Escape ? 27 : e->key() == Qt::Key_Return ? 13 : 0));
        TEdit::keyPressEvent(e);
    }

private:
    std::vector<std::string>& log_;
};
} // namespace

TEST_F(FormTest, EnterAndEscReachTheFormsKeyPressUnlessAButtonOrTheControlTakesThem)
{
    struct Case {
        const char* name;
        bool preview, cancelButton, defaultButton, controlWants, swallow;
        WORD key;
        TShiftState shift;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"esc reaches the previewing form, then the control", true, false, false, false, false, VK_ESCAPE, {},
         {"form 27", "control 27"}},
        {"enter reaches the previewing form, then the control", true, false, false, false, false, VK_RETURN, {},
         {"form 13", "control 13"}},
        {"a handler that sets the key to 0 spends it", true, false, false, false, true, VK_ESCAPE, {}, {"form 27"}},
        {"without preview the form does not see it", false, false, false, false, false, VK_ESCAPE, {}, {"control 27"}},
        {"the cancel button takes esc", true, true, false, false, false, VK_ESCAPE, {}, {"cancel"}},
        {"the default button takes enter", true, false, true, false, false, VK_RETURN, {}, {"default"}},
        {"ctrl+enter is no key-press character", true, false, false, false, false, VK_RETURN, TShiftState(ssCtrl),
         {"control 13"}},
        {"a control that acts on esc keeps it from form and button", true, true, false, true, false, VK_ESCAPE, {},
         {"control 27"}},
        {"a control that acts on enter keeps it from form and button", true, false, true, true, false, VK_RETURN, {},
         {"control 13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        TForm form(nullptr);
        form.KeyPreview = c.preview;
        form.OnKeyPress = [&](TObject*, char32_t& key) {
            log.push_back("form " + std::to_string(unsigned(key)));
            if (c.swallow) key = 0;
        };
        auto* edit = new TKeyLogEdit(&form, log);
        edit->Wants = c.controlWants;
        if (c.cancelButton || c.defaultButton) {
            auto* b = new TButton(&form);
            b->Cancel = c.cancelButton;
            b->Default = c.defaultButton;
            b->OnClick = [&](TObject*) { log.push_back(c.cancelButton ? "cancel" : "default"); };
        }
        form.Show();
        ProcessEvents();
        PressKey(edit, c.key, c.shift);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(FormTest, EscInAModalFormWithoutCancelButtonPressesItsOneButtonThatCancels)
{
    // Buttons of a form: their ModalResult, Cancel flag, whether shown and
    // enabled. Each logs its name when pressed.
    struct Btn {
        const char* name;
        int result;
        bool cancel = false, visible = true, enabled = true;
    };
    struct Case {
        const char* name;
        bool modal;
        std::vector<Btn> buttons;
        std::vector<std::string> pressed;   // by Esc
        int answer;                         // the modal result after Esc (mrNone: still open)
    };
    const Case cases[] = {
        {"the one cancelling button", true, {{"ok", mrOk}, {"close", mrCancel}}, {"close"}, mrCancel},
        {"a cancel button comes first", true, {{"quit", mrAbort, true}, {"close", mrCancel}}, {"quit"}, mrAbort},
        {"two cancelling buttons: neither", true, {{"a", mrCancel}, {"b", mrCancel}}, {}, mrNone},
        {"a hidden one: none", true, {{"ok", mrOk}, {"close", mrCancel, false, false}}, {}, mrNone},
        {"a disabled one: none", true, {{"ok", mrOk}, {"close", mrCancel, false, true, false}}, {}, mrNone},
        {"the hidden one left out", true, {{"a", mrCancel, false, false}, {"b", mrCancel}}, {"b"}, mrCancel},
        {"no cancelling button: none", true, {{"ok", mrOk}, {"other", mrNone}}, {}, mrNone},
        {"a form that is not modal: none", false, {{"ok", mrOk}, {"close", mrCancel}}, {}, mrNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pressed;
        std::vector<std::string> keyPress;
        TForm form(nullptr);
        form.KeyPreview = true;
        form.OnKeyPress = [&](TObject*, char32_t& key) { keyPress.push_back(std::to_string(unsigned(key))); };
        auto* edit = new TEdit(&form);
        edit->SetBounds(5, 5, 100, 21);
        int x = 5;
        for (const Btn& b : c.buttons) {
            auto* button = new TButton(&form);
            button->Parent = &form;
            button->Caption = b.name;
            button->ModalResult = b.result;
            button->Cancel = b.cancel;
            button->Visible = b.visible;
            button->Enabled = b.enabled;
            button->SetBounds(x, 40, 60, 25);
            x += 65;
            const std::string name = b.name;
            button->OnClick = [&pressed, name](TObject*) { pressed.push_back(name); };
        }
        int answer = -1;
        if (c.modal) {
            Modal.ExpectForm("TForm", [&](TForm& f) {
                PressKey(edit, VK_ESCAPE);
                answer = f.ModalResult();
                f.ModalResult = mrOk;   // a form Esc left open is closed here
            });
            form.ShowModal();
            Modal.Verify();
        } else {
            form.Show();
            ProcessEvents();
            PressKey(edit, VK_ESCAPE);
            answer = form.ModalResult();
        }
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(answer, c.answer);
        // Esc that no button took still reaches the form's key press.
        EXPECT_EQ(keyPress.size(), c.pressed.empty() ? 1u : 0u);
    }
}

TEST_F(FormTest, EnterInAModalFormWithoutDefaultButtonPressesItsOneButtonThatConfirms)
{
    struct Btn {
        const char* name;
        int result;
        bool isDefault = false, visible = true;
    };
    struct Case {
        const char* name;
        bool keyPressHandler;
        std::vector<Btn> buttons;
        std::vector<std::string> pressed;   // by Enter in the edit
    };
    const Case cases[] = {
        {"the one confirming button", false, {{"ok", mrOk}, {"cancel", mrCancel}}, {"ok"}},
        {"a default button comes first", false, {{"go", mrNone, true}, {"ok", mrOk}}, {"go"}},
        {"two confirming buttons: neither", false, {{"a", mrOk}, {"b", mrOk}}, {}},
        {"a hidden one: none", false, {{"ok", mrOk, false, false}, {"cancel", mrCancel}}, {}},
        {"a form that handles its keys: none", true, {{"ok", mrOk}, {"cancel", mrCancel}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pressed;
        TForm form(nullptr);
        if (c.keyPressHandler) {
            form.KeyPreview = true;
            form.OnKeyPress = [](TObject*, char32_t&) {};
        }
        auto* edit = new TEdit(&form);
        edit->SetBounds(5, 5, 100, 21);
        int x = 5;
        for (const Btn& b : c.buttons) {
            auto* button = new TButton(&form);
            button->Parent = &form;
            button->Caption = b.name;
            button->ModalResult = b.result;
            button->Default = b.isDefault;
            button->Visible = b.visible;
            button->SetBounds(x, 40, 60, 25);
            x += 65;
            const std::string name = b.name;
            button->OnClick = [&pressed, name](TObject*) { pressed.push_back(name); };
        }
        Modal.ExpectForm("TForm", [&](TForm& f) {
            PressKey(edit, VK_RETURN);
            f.ModalResult = mrCancel;   // closed here whatever Enter did
        });
        form.ShowModal();
        Modal.Verify();
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST_F(FormTest, AKeyThatOpenedAWindowIsSpentThere)
{
    // Enter in an edit that opens a picker: the picker takes the key; the
    // form's default button and key press do not act on it afterwards.
    TForm form(nullptr);
    form.KeyPreview = true;
    std::vector<std::string> log;
    form.OnKeyPress = [&](TObject*, char32_t& key) { log.push_back("form " + std::to_string(unsigned(key))); };
    auto* ok = new TButton(&form);
    ok->Default = true;
    ok->OnClick = [&](TObject*) { log.push_back("default"); };
    auto* edit = new TEdit(&form);
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) MessageBox("选择商品", "提示", MB_OK);
    };
    form.Show();
    ProcessEvents();
    Modal.ExpectMessage("选择商品", IDOK);
    PressKey(edit, VK_RETURN);
    Modal.Verify();
    EXPECT_TRUE(log.empty());
    PressKey(edit, VK_ESCAPE);   // no window this time
    EXPECT_EQ(log, std::vector<std::string>{"form 27"});
}

TEST_F(FormTest, AMultiLineEditKeepsEnterButNotEsc)
{
    TForm form(nullptr);
    form.KeyPreview = true;
    std::vector<unsigned> seen;
    form.OnKeyPress = [&](TObject*, char32_t& key) { seen.push_back(unsigned(key)); };
    auto* memo = new TMemo(&form);
    form.Show();
    ProcessEvents();
    PressKey(memo, VK_RETURN);
    EXPECT_TRUE(seen.empty());
    PressKey(memo, VK_ESCAPE);
    EXPECT_EQ(seen, std::vector<unsigned>{27});
}

TEST_F(FormTest, KeyPressCanSwallowOrReplaceCharacters)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->OnKeyPress = [](TObject*, char32_t& key) {
        if (key == U'，') key = U',';                    // a full-width comma becomes ','
        else if (!(key >= '0' && key <= '9') && key != ',') key = 0;
    };
    TypeText(edit, "1a2，3b");
    EXPECT_EQ(edit->Text(), "12,3");
}

TEST_F(FormTest, ExceptionInAnEventHandlerIsShownInTheMessageBox)
{
    TForm form(nullptr);
    auto* b = new TButton(&form);
    b->OnClick = [](TObject*) { throw Exception("库存不足"); };
    Modal.ExpectMessage("库存不足", [](const karst::ui::TMessageBoxRequest& rq) {
        EXPECT_EQ(rq.Caption, "云杉测试");   // the application's title
        EXPECT_EQ(rq.Flags & MB_ICONMASK, MB_ICONSTOP);
        return IDOK;
    });
    Click(b);
    Modal.Verify();

    std::string seen;
    Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
    Click(b);
    Application->OnException = nullptr;
    EXPECT_EQ(seen, "库存不足");
}

TEST_F(FormTest, ScreenCentredDialogAndGeometry)
{
    TfrmAsk dlg(nullptr);
    dlg.SetBounds(0, 0, 300, 120);
    dlg.Position = poScreenCenter;
    dlg.Show();
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint centre = dlg.frameGeometry().center();
    EXPECT_NEAR(centre.x(), screen.center().x(), 2);
    EXPECT_NEAR(centre.y(), screen.center().y(), 2);
    dlg.ClientHeightProp = 200;
    EXPECT_EQ(dlg.ClientHeight(), 200);
    dlg.Hide();
}

TEST_F(FormTest, MdiChildrenLiveInTheMainFormsArea)
{
    class TfrmBaseList : public TForm {
    public:
        explicit TfrmBaseList(TComponent* o) : TForm(o)
        {
            FormStyle = fsMDIChild;
            OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
        }
    };
    class TfrmNavigator : public TForm {
    public:
        explicit TfrmNavigator(TComponent* o) : TForm(o) { FormStyle = fsMDIChild; }
    };
    MdiMainWindow frame(800, 600);
    TForm* main = frame.main;
    auto* bar = new TStatusBar(main);
    bar->Panels->Add()->Width = 100;
    main->Show();

    auto* nav = new TfrmNavigator(Application);
    nav->WindowState = wsMaximized;
    nav->Show();
    auto* list = new TfrmBaseList(Application);
    list->Caption = "商品列表";
    list->Show();

    ASSERT_EQ(main->MDIChildCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < main->MDIChildCount(); ++i) names.push_back(main->MDIChildren(i)->ClassName());
    EXPECT_EQ(names, (std::vector<std::string>{"TfrmNavigator", "TfrmBaseList"}));
    EXPECT_EQ(main->ActiveMDIChild(), list);
    EXPECT_EQ(list->FrameWidget()->windowTitle(), QString::fromUtf8("商品列表"));
    // The MDI area fills what the status bar leaves.
    EXPECT_EQ(main->MdiArea()->geometry().bottom() + 1, bar->Top);

    list->Close();   // caFree
    ProcessEvents();
    ASSERT_EQ(main->MDIChildCount(), 1);
    EXPECT_EQ(main->MDIChildren(0), nav);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);   // the frame went with the form

}

// Closing the main window (its title bar's close box) asks every child
// first: one child refusing (a bill with unsaved lines whose operator
// answers Cancel) keeps the program and all windows open, in front the one
// that asked; the main window's own question comes only after all agreed.
TEST_F(FormTest, ClosingTheMainWindowAsksEveryChildFirst)
{
    MdiMainWindow frame(800, 600);
    TForm* main = frame.main;
    main->Show();
    std::vector<std::string> asked;
    bool billAgrees = false;
    auto* list = new TfrmFreedChild(Application);
    list->Caption = "商品列表";
    list->OnCloseQuery = [&](TObject*, bool& can) { asked.push_back("list"); can = true; };
    list->Show();
    auto* bill = new TfrmFreedChild(Application);
    bill->Caption = "进货单";
    bill->OnCloseQuery = [&](TObject*, bool& can) { asked.push_back("bill"); can = billAgrees; };
    bill->Show();
    auto* other = new TfrmFreedChild(Application);
    other->Caption = "凭证";
    other->OnCloseQuery = [&](TObject*, bool& can) { asked.push_back("other"); can = true; };
    other->Show();
    main->OnCloseQuery = [&](TObject*, bool& can) { asked.push_back("main"); can = false; };
    ASSERT_EQ(main->ActiveMDIChild(), other);

    QCloseEvent e;
    QCoreApplication::sendEvent(main->FrameWidget(), &e);
    ProcessEvents();
    EXPECT_EQ(asked, (std::vector<std::string>{"list", "bill"}));
    EXPECT_TRUE(main->Visible);
    EXPECT_EQ(main->MDIChildCount(), 3);
    EXPECT_EQ(main->ActiveMDIChild(), bill);   // the one that asked is in front

    asked.clear();
    billAgrees = true;
    EXPECT_FALSE(main->CloseQuery());
    EXPECT_EQ(asked, (std::vector<std::string>{"list", "bill", "other", "main"}));
}

// A child opened while another top-level window is the active one (a
// message box that has just closed, before the main window is handed back)
// is the one in front once the main window is active again, not the child
// that had the focus before.
TEST_F(FormTest, MdiChildOpenedWhileTheMainWindowIsInactiveStaysInFront)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    auto* first = new TfrmFreedChild(Application);
    auto* edit = new TEdit(first);
    edit->Parent = first;
    first->Show();
    edit->SetFocus();
    ProcessEvents();
    ASSERT_EQ(main->ActiveMDIChild(), first);

    // Another window takes the activation and closes; the second child
    // opens before the main window is active again.
    TForm other(nullptr);
    other.SetBounds(100, 100, 200, 100);
    other.Show();
    other.FrameWidget()->activateWindow();
    ProcessEvents();
    other.Hide();
    ProcessEvents();
    ASSERT_FALSE(main->FrameWidget()->isActiveWindow());
    auto* second = new TfrmFreedChild(Application);
    second->Show();
    // The main window's focus lies in the new child, where the activation
    // brings it back.
    QWidget* focus = main->FrameWidget()->focusWidget();
    EXPECT_TRUE(focus && second->FrameWidget()->isAncestorOf(focus));
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    ASSERT_TRUE(main->FrameWidget()->isActiveWindow());
    EXPECT_EQ(main->ActiveMDIChild(), second);

}

TEST_F(FormTest, AnMdiChildShownTakesTheKeyboardInItsFirstControl)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    auto* child = new TfrmFreedChild(Application);
    auto* label = new TLabel(child);
    label->Parent = child;
    auto* first = new TEdit(child);
    first->Parent = child;
    first->SetBounds(10, 10, 100, 21);
    auto* second = new TEdit(child);
    second->Parent = child;
    second->SetBounds(10, 40, 100, 21);
    child->Show();
    ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), first->Handle());
    // A window that puts the keyboard somewhere itself keeps it there.
    auto* other = new TfrmFreedChild(Application);
    auto* a = new TEdit(other);
    a->Parent = other;
    auto* b = new TEdit(other);
    b->Parent = other;
    other->OnShow = [b](TObject*) { b->SetFocus(); };
    other->Show();
    ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), b->Handle());
}

// The operator maximises a bill window: closing it leaves the next window
// in front maximised (not restored to a small tile), and the window opened
// after that is maximised as well.
TEST_F(FormTest, ClosingAMaximisedChildLeavesTheNextOneMaximised)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    ProcessEvents();
    auto* list = new TfrmFreedChild(Application);
    list->SetBounds(0, 0, 300, 200);
    list->Show();
    auto* bill = new TfrmFreedChild(Application);
    bill->SetBounds(0, 0, 300, 200);
    bill->Show();
    ProcessEvents();
    bill->WindowState = wsMaximized;
    ProcessEvents();
    ASSERT_TRUE(bill->FrameWidget()->isMaximized());
    bill->Close();
    ProcessEvents();
    ASSERT_EQ(main->MDIChildCount(), 1);
    EXPECT_EQ(main->ActiveMDIChild(), list);
    EXPECT_TRUE(list->FrameWidget()->isMaximized());
    auto* next = new TfrmFreedChild(Application);
    next->SetBounds(0, 0, 300, 200);
    next->Show();
    ProcessEvents();
    EXPECT_TRUE(next->FrameWidget()->isMaximized());
    EXPECT_EQ(next->FrameWidget()->width(), main->MdiArea()->viewport()->width());
}

// A child that needs more width than the area has keeps its width, maximised
// or not, and the area scrolls to it instead of cutting it off.
TEST_F(FormTest, AChildWiderThanTheAreaIsScrolledToNotCut)
{
    MdiMainWindow frame(500, 400);
    TForm* main = frame.main;
    main->Show();
    ProcessEvents();
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        auto* wide = new TfrmFreedChild(Application);
        wide->setMinimumWidth(800);
        wide->SetBounds(0, 0, 800, 200);
        wide->Show();
        if (maximised) wide->WindowState = wsMaximized;
        ProcessEvents();
        EXPECT_GE(wide->width(), 800);
        EXPECT_TRUE(main->MdiArea()->horizontalScrollBar()->isVisible());
        EXPECT_GT(main->MdiArea()->horizontalScrollBar()->maximum(), 0);
        delete wide;
        ProcessEvents();
    }
}

TEST_F(FormTest, AnMdiChildIsShownOnceBesideAMaximisedOne)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    ProcessEvents();
    // A maximised child in front, as the start page is: the area maximises
    // each new child too, showing its frame again.
    auto* start = new TForm(Application);
    start->FormStyle = fsMDIChild;
    start->Show();
    start->WindowState = wsMaximized;
    ProcessEvents();
    for (bool asks : {false, true}) {
        auto* child = new TForm(Application);
        child->FormStyle = fsMDIChild;
        int shown = 0;
        child->OnShow = [&](TObject*) { ++shown; };
        if (asks) {
            // A window that asks its conditions in a box before it shows.
            TForm box(nullptr);
            Modal.ExpectForm(box.ClassName(), [](TForm& f) { f.ModalResult = mrOk; });
            box.ShowModal();
        }
        child->Show();
        ProcessEvents();
        EXPECT_EQ(shown, 1) << asks;
        child->Hide();
        ProcessEvents();
        child->Show();
        ProcessEvents();
        EXPECT_EQ(shown, 2) << asks;   // shown again after a hide
        delete child;
    }
}

TEST_F(FormTest, AnMdiChildShowsAllItsControlsInTheAreaNormalOrRestored)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    ProcessEvents();
    // A window laid out to its height, its last line at the bottom edge;
    // opened alone, or beside a maximised one (so it opens maximised) and
    // then restored by the operator.
    for (bool besideMaximised : {false, true}) {
        TForm* start = nullptr;
        if (besideMaximised) {
            start = new TForm(Application);
            start->FormStyle = fsMDIChild;
            start->Show();
            start->WindowState = wsMaximized;
            ProcessEvents();
        }
        auto* child = new TForm(Application);
        child->FormStyle = fsMDIChild;
        child->SetBounds(0, 0, 400, 300);
        auto* footer = new TLabel(child);
        footer->Name = "lblFooter";
        footer->Parent = child;
        footer->SetBounds(20, 270, 200, 18);
        child->Show();
        ProcessEvents();
        EXPECT_EQ(child->GetWindowState(), besideMaximised ? wsMaximized : wsNormal);
        child->WindowState = wsNormal;
        ProcessEvents();
        EXPECT_EQ(ControlsOutside(*child), std::vector<std::string>{}) << besideMaximised;
        EXPECT_GE(child->ClientHeight(), 288) << besideMaximised;
        EXPECT_GE(child->ClientWidth(), 400) << besideMaximised;
        delete child;
        delete start;
        ProcessEvents();
    }
}

TEST_F(FormTest, AnMdiChildKeepsItsFocusWhenMaximisedOrRestored)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    auto* child = new TfrmFreedChild(Application);
    child->SetBounds(0, 0, 400, 300);
    auto* number = new TEdit(child);
    number->Parent = child;
    number->SetBounds(10, 10, 100, 21);
    auto* date = new TEdit(child);
    date->Parent = child;
    date->SetBounds(10, 40, 100, 21);
    child->Show();
    number->SetFocus();
    ProcessEvents();
    ASSERT_TRUE(number->Focused());
    // The operator maximises the window, restores it, maximises it again:
    // the keyboard stays in the edit it was in.
    for (TWindowState state : {wsMaximized, wsNormal, wsMaximized, wsNormal}) {
        child->WindowState = state;
        ProcessEvents();
        EXPECT_EQ(child->GetWindowState(), state);
        EXPECT_TRUE(number->Focused()) << int(state);
    }
    child->Close();
    ProcessEvents();
}

TEST_F(FormTest, AModalFormOffersNoMinimiseButton)
{
    // Minimised, a modal form would leave the program waiting on a window
    // the operator no longer sees: neither a dialog nor a sizeable form run
    // modally has the button; a dialog has none shown on its own either.
    for (TFormBorderStyle style : {bsDialog, bsSizeable, bsSingle}) {
        TForm f(nullptr);
        f.BorderStyle = style;
        f.SetBounds(100, 100, 300, 200);
        if (style == bsDialog) {
            EXPECT_TRUE(f.FrameWidget()->windowFlags() & Qt::CustomizeWindowHint);
            EXPECT_FALSE(f.FrameWidget()->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(f.FrameWidget()->windowFlags() & Qt::WindowMaximizeButtonHint);
        }
        Modal.ExpectForm(f.ClassName(), [style](TForm& shown) {
            const Qt::WindowFlags flags = shown.FrameWidget()->windowFlags();
            EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << int(style);
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << int(style);
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << int(style);
            // Minimised all the same, it comes back at once.
            shown.FrameWidget()->setWindowState(Qt::WindowMinimized);
            ProcessEvents();
            EXPECT_FALSE(shown.FrameWidget()->isMinimized()) << int(style);
            shown.ModalResult = mrOk;
        });
        EXPECT_EQ(f.ShowModal(), mrOk);
    }
}

TEST_F(FormTest, AModalFormGivesTheKeyboardBackUnlessItOpenedAWindow)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    main->Show();
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    auto* back = new TfrmFreedChild(Application);   // behind, as the start page is
    back->Show();
    auto* bill = new TfrmFreedChild(Application);
    auto* cell = new TEdit(bill);
    cell->Parent = bill;
    bill->Show();
    cell->SetFocus();
    ProcessEvents();
    ASSERT_EQ(main->ActiveMDIChild(), bill);

    // A picker that, while it runs, sees the edit it came from hidden and
    // the window behind activated (as a window manager does when the focus
    // has nowhere to go): closed, it hands the keyboard back to its window.
    TForm picker(nullptr);
    picker.SetBounds(100, 100, 200, 100);
    Modal.ExpectForm(picker.ClassName(), [&](TForm& f) {
        cell->Visible = false;
        auto* area = main->FrameWidget()->findChild<QMdiArea*>();
        ASSERT_NE(area, nullptr);
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub == back->FrameWidget() || sub->isAncestorOf(back->FrameWidget()))
                area->setActiveSubWindow(sub);
        ASSERT_EQ(main->ActiveMDIChild(), back);
        f.ModalResult = mrOk;
    });
    picker.ShowModal();
    ProcessEvents();
    EXPECT_EQ(main->ActiveMDIChild(), bill);

    // A dialog that opens a window of its own leaves that one in front.
    cell->Visible = true;
    main->FrameWidget()->activateWindow();
    ProcessEvents();
    cell->SetFocus();
    ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), cell->Handle());
    TfrmFreedChild* opened = nullptr;
    TForm dialog(nullptr);
    dialog.SetBounds(100, 100, 200, 100);
    Modal.ExpectForm(dialog.ClassName(), [&](TForm& f) {
        opened = new TfrmFreedChild(Application);
        opened->Show();
        f.ModalResult = mrOk;
    });
    dialog.ShowModal();
    ProcessEvents();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(main->ActiveMDIChild(), opened);

}

TEST_F(FormTest, MdiChildrenOpenInsideTheArea)
{
    class TfrmChild : public TForm {
    public:
        explicit TfrmChild(TComponent* o) : TForm(o) { FormStyle = fsMDIChild; }
    };
    MdiMainWindow frame(1000, 700);
    TForm* main = frame.main;
    main->Show();

    // Windows nearly as wide as the area: there is no free place beside the
    // first, and the next must still open where the operator can reach it.
    const QRect area = main->MdiArea()->viewport()->rect();
    std::vector<TfrmChild*> children;
    for (int i = 0; i < 3; ++i) {
        auto* c = new TfrmChild(Application);
        c->SetBounds(0, 0, area.width() - 120, area.height() - 150);
        c->Show();
        ProcessEvents();
        children.push_back(c);
        const QRect g = c->FrameWidget()->geometry();
        EXPECT_TRUE(area.contains(g)) << i << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    // Wider than the area: its left edge stays visible.
    auto* wide = new TfrmChild(Application);
    wide->SetBounds(0, 0, area.width() + 200, 200);
    wide->Show();
    ProcessEvents();
    EXPECT_EQ(wide->FrameWidget()->geometry().left(), 0);

    // Shown maximised, then restored by the operator: inside as well.
    auto* big = new TfrmChild(Application);
    big->SetBounds(0, 0, area.width() - 100, area.height() - 100);
    big->WindowState = wsMaximized;
    big->Show();
    ProcessEvents();
    big->FrameWidget()->setWindowState(Qt::WindowNoState);
    ProcessEvents();
    EXPECT_TRUE(area.contains(big->FrameWidget()->geometry()));

}

TEST_F(FormTest, WindowMenuListsTheOpenChildrenAndBringsOneToTheFront)
{
    MdiMainWindow frame(900, 600);
    TForm* main = frame.main;
    auto* menu = new TMainMenu(main);
    auto* window = new TMenuItem(main);
    window->Caption = "窗口";
    auto* quit = new TMenuItem(main);
    quit->Caption = "退出系统";
    window->Add(quit);
    menu->Items->Add(window);
    main->Menu = menu;
    main->WindowMenu = window;
    main->Show();

    const auto captions = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < window->Count(); ++i)
            out.push_back(std::string(window->Items(i)->Caption) + (window->Items(i)->Checked ? " *" : ""));
        return out;
    };
    // No child: the menu holds its own items only.
    main->RefreshWindowMenu();
    EXPECT_EQ(captions(), (std::vector<std::string>{"退出系统"}));

    auto* a = new TfrmFreedChild(Application);
    a->Caption = "库存状况表";
    a->Show();
    auto* b = new TfrmFreedChild(Application);
    b->Caption = "计提折旧";
    b->Show();
    ProcessEvents();
    // Opening the menu twice lists each child once, the active one checked.
    main->RefreshWindowMenu();
    main->RefreshWindowMenu();
    EXPECT_EQ(captions(), (std::vector<std::string>{"退出系统", "-", "&1 库存状况表", "&2 计提折旧 *"}));

    // Choosing the first brings it to the front, restored when minimised.
    a->WindowState = wsMinimized;
    ProcessEvents();
    window->Items(2)->Click();
    ProcessEvents();
    EXPECT_EQ(main->ActiveMDIChild(), a);
    EXPECT_NE(a->WindowState, wsMinimized);

    // A closed child leaves the list; the last one gone takes the line too.
    b->Close();
    ProcessEvents();
    main->RefreshWindowMenu();
    EXPECT_EQ(captions(), (std::vector<std::string>{"退出系统", "-", "&1 库存状况表 *"}));
    a->Close();
    ProcessEvents();
    main->RefreshWindowMenu();
    EXPECT_EQ(captions(), (std::vector<std::string>{"退出系统"}));

}

TEST_F(FormTest, TimersFireOnTrigger)
{
    TForm form(nullptr);
    auto* t = new TTimer(&form);
    int n = 0;
    t->OnTimer = [&](TObject*) { ++n; };
    t->Interval = 60000;
    EXPECT_TRUE(t->isActive());
    t->Trigger();
    EXPECT_EQ(n, 1);
    t->Enabled = false;
    EXPECT_FALSE(t->isActive());
    t->Interval = 10;
    EXPECT_FALSE(t->isActive());   // stays off while disabled
}

TEST(HeadlessTest, NoResponderMeansCancelNotAHang)
{
    TestApplication();
    karst::ui::SetModalHook(nullptr);
    TForm form(nullptr);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(MessageBox("x", "y", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox("x", "y", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox("x", "y", MB_OK), IDOK);
    TOpenDialog dlg(nullptr);
    EXPECT_FALSE(dlg.Execute());
}

TEST_F(FormTest, PopupMenuShortCutsActWhileTheMenuIsClosed)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->Parent = &form;
    panel->SetBounds(0, 0, 200, 100);
    auto* edit = new TEdit(&form);
    edit->Parent = panel;
    std::vector<std::string> log;
    const auto item = [&](TPopupMenu* menu, const char* caption, TShortCut sc) {
        auto* m = new TMenuItem(&form);
        m->Caption = caption;
        m->ShortCut = sc;
        m->OnClick = [&log, caption](TObject*) { log.push_back(caption); };
        menu->Items->Add(m);
        return m;
    };
    auto* own = new TPopupMenu(&form);
    item(own, "赠品", ShortCut(VK_F4, {}));
    edit->PopupMenu = own;
    auto* outer = new TPopupMenu(&form);
    auto* del = item(outer, "删除一行", ShortCut(VK_DELETE, TShiftState{ssCtrl}));
    auto* sub = new TMenuItem(&form);
    sub->Caption = "更多";
    outer->Items->Add(sub);
    auto* goods = new TMenuItem(&form);
    goods->Caption = "商品";
    goods->ShortCut = ShortCut('G', TShiftState{ssCtrl});
    goods->OnClick = [&log](TObject*) { log.push_back("商品"); };
    sub->Add(goods);
    int popups = 0;
    outer->OnPopup = [&](TObject*) {
        ++popups;
        del->Enabled = !edit->ReadOnly;   // the menu's set-up decides
    };
    panel->PopupMenu = outer;
    int keyDowns = 0;
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
    form.Show();
    Focus(edit);

    PressKey(edit, VK_F4);                              // the control's own menu
    PressKey(edit, VK_DELETE, TShiftState{ssCtrl});     // the panel's menu
    PressKey(edit, 'G', TShiftState{ssCtrl});           // an item of a submenu
    EXPECT_EQ(log, (std::vector<std::string>{"赠品", "删除一行", "商品"}));
    EXPECT_EQ(keyDowns, 0);
    EXPECT_EQ(popups, 2);

    // Set up as disabled by the menu: the key is spent, nothing runs.
    edit->ReadOnly = true;
    PressKey(edit, VK_DELETE, TShiftState{ssCtrl});
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(keyDowns, 0);
    // Keys no item holds reach the control as before.
    PressKey(edit, VK_F5);
    PressKey(edit, VK_DELETE);
    EXPECT_EQ(keyDowns, 2);
    EXPECT_EQ(log.size(), 3u);
    form.Hide();
}

TEST_F(FormTest, FocusMovesFireOnExitAndOnEnter)
{
    TForm form(nullptr);
    auto* a = new TEdit(&form);
    auto* b = new TEdit(&form);
    b->Top = 30;
    std::vector<std::string> log;
    a->OnEnter = [&](TObject*) { log.push_back("enter a"); };
    a->OnExit = [&](TObject*) { log.push_back("exit a"); };
    b->OnEnter = [&](TObject*) { log.push_back("enter b"); };
    form.Show();
    Focus(a);
    Focus(b);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
    EXPECT_EQ(form.ActiveControl(), b);
    EXPECT_TRUE(b->Focused());
    form.ActiveControl = a;
    EXPECT_EQ(form.ActiveControl(), a);
    form.Hide();
}

// A control that keys through an edit of its own, as the labelled edits do:
// the edit's handlers call into the control that holds it.
struct EditHolder : TPanel {
    TEdit* edit;
    std::vector<std::string>* log;
    std::string name = "holder";
    EditHolder(TComponent* owner, std::vector<std::string>& l) : TPanel(owner), edit(new TEdit(this)), log(&l)
    {
        edit->OnExit = [this](TObject*) { log->push_back("exit " + name); };
        setFocusProxy(edit);
    }
};

// A window taken down while the keyboard is in an edit of a control of it
// calls nothing of the controls already gone: the focus leaves the edit
// only once its holder is half destroyed.
TEST_F(FormTest, TakingDownAControlThatHoldsTheFocusCallsNothingOfIt)
{
    std::vector<std::string> log;
    auto* form = new TForm(nullptr);
    auto* holder = new EditHolder(form, log);
    auto* other = new TEdit(form);
    other->Top = 40;
    form->Show();
    Focus(holder->edit);
    Focus(other);
    EXPECT_EQ(log, (std::vector<std::string>{"exit holder"}));   // a focus move still tells it
    Focus(holder->edit);
    log.clear();
    delete holder;
    EXPECT_TRUE(log.empty());
    Focus(other);
    delete form;
    EXPECT_TRUE(log.empty());
}

TEST_F(FormTest, MenuBarSitsAboveTheClientArea)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* top = new TPanel(&form);
    top->Align = alTop;
    auto* mm = new TMainMenu(&form);
    auto* item = new TMenuItem(&form);
    item->Caption = "文件";
    mm->Items->Add(item);
    int before = form.ClientHeight();
    form.Menu = mm;
    EXPECT_TRUE(mm->MenuBar()->isVisibleTo(&form));
    EXPECT_GT(mm->MenuBar()->height(), 0);
    EXPECT_EQ(form.ClientHeight(), before - mm->MenuBar()->height());
    EXPECT_EQ(top->Top, 0);   // control coordinates start below the menu
    EXPECT_EQ(top->Widget()->mapTo(&form, QPoint(0, 0)).y(), mm->MenuBar()->height());
}

// The menu bar is worked from the keyboard: F10 opens the first menu a
// window offers (a form's own F10 handler keeps the key), and Alt puts the
// bar under the keyboard with its current title drawn as such.
TEST_F(FormTest, TheMenuBarIsReachedFromTheKeyboardAndShowsWhereItIs)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* edit = new TEdit(&form);
    auto* mm = new TMainMenu(&form);
    std::vector<TMenuItem*> titles;
    for (const char* caption : {"隐藏", "系统维护", "基本资料"}) {
        auto* title = new TMenuItem(&form);
        title->Caption = caption;
        auto* sub = new TMenuItem(&form);
        sub->Caption = std::string(caption) + "一";
        title->Add(sub);
        mm->Items->Add(title);
        titles.push_back(title);
    }
    titles[0]->Visible = false;
    form.Menu = mm;
    form.Show();
    Focus(edit);
    QMenuBar* bar = mm->MenuBar();

    PressKey(edit, VK_F10);
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction()->text().toStdString(), "系统维护");
    ASSERT_NE(bar->activeAction()->menu(), nullptr);
    EXPECT_TRUE(bar->activeAction()->menu()->isVisible());
    bar->activeAction()->menu()->hide();
    bar->setActiveAction(nullptr);
    ProcessEvents();

    bool formTook = false;
    form.KeyPreview = true;
    form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        if (key == VK_F10) {
            formTook = true;
            key = 0;
        }
    };
    PressKey(edit, VK_F10);
    EXPECT_TRUE(formTook);
    EXPECT_EQ(bar->activeAction(), nullptr);
    form.OnKeyDown = nullptr;

    // The title the bar is on without its menu open (after Alt) is drawn
    // unlike the others, as the title of an open menu is.
    const auto draw = [&](QStyle::State state) {
        QStyleOptionMenuItem option;
        option.initFrom(bar);
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.text = QString::fromUtf8("系统维护");
        option.rect = QRect(0, 0, 80, 24);
        option.state = QStyle::State_Enabled | state;
        QImage image(80, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        bar->style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, bar);
        return image;
    };
    const QImage plain = draw({}), current = draw(QStyle::State_Selected),
                 open = draw(QStyle::State_Selected | QStyle::State_Sunken);
    EXPECT_NE(current, plain) << "the title under the keyboard is drawn as any other";
    EXPECT_EQ(current, open);
}

// Qt draws some texts itself (an edit box's menu, its file and colour
// dialogs); an operator reads them in Chinese like the rest of the program.
TEST_F(FormTest, QtsOwnTextsAreInChinese)
{
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_FALSE(texts.join('|').contains("Paste")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8("粘贴"))) << texts.join('|').toStdString();
}

// A short message under a long caption: the box is as wide as its title bar
// needs, so the caption is not cut to its first character.
TEST_F(FormTest, AMessageBoxIsWideEnoughForItsCaption)
{
    for (const char* caption : {"选择错误", "基本信息错误", "该凭证已被其他操作员修改或删除"}) {
        QMessageBox box(QMessageBox::Information, QString::fromUtf8(caption), QStringLiteral("请选择仓库!"));
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        FitCaption(box);
        box.show();
        QApplication::processEvents();
        const int title = box.fontMetrics().horizontalAdvance(box.windowTitle());
        EXPECT_GE(box.width(), title * 4 / 3 + 96) << caption;
        box.hide();
    }
}
