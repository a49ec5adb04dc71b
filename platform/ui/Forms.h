// TForm, TApplication and TScreen; the system message box stand-in; the
// hook through which the test harness answers modal forms, message boxes,
// file dialogs and "open this document" without a nested event loop.
#pragma once

#include "Controls.h"
#include <QCursor>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <vector>

class QMdiArea;
class QMessageBox;
class QMdiSubWindow;
class QEventLoop;
class TMainMenu;
class TMenuItem;
class TButton;
class TForm;

namespace karst::ui {
struct TMessageBoxRequest {
    std::string Text;
    std::string Caption;
    unsigned Flags = MB_OK;
};

struct TFileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string Filter;       // "文本文件|*.txt|所有文件|*.*"
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    std::string FileName;     // in: proposed name; out: the chosen file
    bool MustExist = false;
    bool OverwritePrompt = false;
};

// Installed by the test harness. While one is installed, ShowModal, the
// message box, the file dialogs and OpenDocument ask it instead of the user.
class TModalHook {
public:
    virtual ~TModalHook() = default;
    // Drives the (shown) modal form; returns when it should be closed. The
    // form's ModalResult then is the answer.
    virtual void RunModalForm(TForm& form) = 0;
    virtual int MessageBox(const TMessageBoxRequest& request) = 0;
    virtual bool FileDialog(TFileDialogRequest& request) = 0;
    virtual bool OpenDocument(const std::string& target) = 0;
};
void SetModalHook(TModalHook* hook);
TModalHook* ModalHook();

QCursor CursorShape(TCursor c);
// The class library's virtual key code of a Qt key (0 for none).
WORD VirtualKeyOf(int qtKey);
int QtKeyOf(WORD vk);
// True when no nested event loop may run (offscreen platform): a modal
// request that no hook answers is then cancelled instead of waiting forever.
bool Headless();
} // namespace karst::ui

namespace karst::ui::Internal {
// A shown control of a form that reaches outside its parent's client area
// (its geometry in the parent, and the parent's size).
struct TOutsideControl {
    TControl* Control = nullptr;
    QRect Geometry;
    QSize Parent;
};
// Every such control of the form (at any depth; controls on scrolled
// areas and on other forms are left out).
std::vector<TOutsideControl> ControlsOutsideParents(const TForm* form);
} // namespace karst::ui::Internal

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TControlT<QWidget> {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    QWidget* ClientWidget() const override;
    int GetLeft() const override;
    int GetTop() const override;
    void SetBounds(int l, int t, int w, int h) override;
    bool GetVisible() const override;
    void SetVisible(const bool& v) override;
    void Realign() override;
    QRect AlignRect() const override;

    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    int GetModalResult() const { return modalResult_; }
    void SetModalResult(const int& v);
    TFormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(const TFormStyle& v);
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(const TFormBorderStyle& v);
    TWindowState GetWindowState() const;
    void SetWindowState(const TWindowState& v);
    TControl* GetActiveControl() const;
    // Gives the keyboard to the first control after `from` in tab order
    // (from the form itself: the first of all) that is this form's own,
    // shown, enabled and reached by Tab; false when there is none.
    bool SelectNextControl(QWidget* from);
    void SetActiveControl(TControl* const& c);
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* const& m);
    int GetClientWidth() const { return ClientWidth(); }
    void SetClientWidth(const int& v);
    int GetClientHeight() const { return ClientHeight(); }
    void SetClientHeight(const int& v);

    TProperty<&TForm::GetCaption, &TForm::SetCaption> Caption{this};
    TProperty<&TForm::GetModalResult, &TForm::SetModalResult> ModalResult{this};
    TProperty<&TForm::GetFormStyle, &TForm::SetFormStyle> FormStyle{this};
    TProperty<&TForm::GetBorderStyle, &TForm::SetBorderStyle> BorderStyle{this};
    TProperty<&TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};
    TProperty<&TForm::GetActiveControl, &TForm::SetActiveControl> ActiveControl{this};
    TProperty<&TForm::GetMenu, &TForm::SetMenu> Menu{this};
    // Named ClientWidthProp/ClientHeightProp beside the ClientWidth()/
    // ClientHeight() readers every control has.
    TProperty<&TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidthProp{this};
    TProperty<&TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeightProp{this};
    TPosition Position = poDesigned;
    // The form sees keys before its controls (OnKeyDown, OnKeyPress).
    bool KeyPreview = false;
    TCanvas* const Canvas;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // Shows the form and waits for a modal result; closing the window
    // answers mrCancel. Under the test harness the responder answers.
    virtual int ShowModal();
    bool Modal() const { return inModal_; }
    // Asks OnCloseQuery and OnClose, then hides, frees or minimises.
    void Close();
    // Deletes the form once the current event is done.
    void Release();
    // OnCloseQuery's answer; an MDI main form asks its children first.
    bool CloseQuery();
    void BringToFront();

    // MDI: the main form (FormStyle fsMDIForm) holds the children.
    QMdiArea* MdiArea() const { return mdiArea_; }
    int MDIChildCount() const;
    TForm* MDIChildren(int i) const;
    // Asks each child's OnCloseQuery in turn; false at the first refusal.
    bool MDIChildrenCloseQuery();
    TForm* ActiveMDIChild() const;
    void Cascade();
    void Tile();
    // The menu item whose list ends with the open MDI children ("1 caption",
    // ..., the active one checked); choosing one brings it to the front.
    TMenuItem* GetWindowMenu() const;
    void SetWindowMenu(TMenuItem* const& v);
    TProperty<&TForm::GetWindowMenu, &TForm::SetWindowMenu> WindowMenu{this};
    // Renews that list (done each time the menu opens).
    void RefreshWindowMenu();
    // The outer window: the MDI sub-window of a child, else the form.
    QWidget* FrameWidget() const;

    // Routing of keys and closing (called by the layer).
    bool DispatchKey(QWidget* target, WORD& key, TShiftState shift, bool press);
    bool DispatchKeyPress(QWidget* target, char32_t& ch);
    TButton* DefaultButton() const;
    TButton* CancelButton() const;
    // Runs OnCloseQuery and OnClose; false when the form stays open.
    bool CloseModalCheck();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void ApplyFont() override;

private:
    bool doClose();
    void applySize(int w, int h);
    void fitContent();
    static void keepInsideMdiArea(QMdiArea* area, QMdiSubWindow* sub);
    void attachToMdi();
    void applyPosition();
    QWidget* client_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;
    TMainMenu* menu_ = nullptr;
    QPointer<TMenuItem> windowMenu_;
    std::vector<TMenuItem*> windowMenuItems_;
    QEventLoop* modalLoop_ = nullptr;
    int modalResult_ = mrNone;
    bool inModal_ = false;
    bool positioned_ = false;
    bool releasing_ = false;
    bool shownFired_ = false;   // OnShow fired for the current showing
    // Set by WindowState: the form asked to be maximised (an MDI child
    // keeps filling the frame once the windows opened over it are gone).
    bool wantMaximised_ = false;
    TFormStyle formStyle_ = fsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
};

class TScreen : public TObject {
public:
    void SetIgnored(const int&) {}
    int GetWidth() const;
    int GetHeight() const;
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(const TCursor& c);
    int GetPixelsPerInch() const { return 96; }
    TProperty<&TScreen::GetWidth, &TScreen::SetIgnored> Width{this};
    TProperty<&TScreen::GetHeight, &TScreen::SetIgnored> Height{this};
    // crHourGlass while busy, crDefault to go back.
    TProperty<&TScreen::GetCursor, &TScreen::SetCursor> Cursor{this};
    TProperty<&TScreen::GetPixelsPerInch, &TScreen::SetIgnored> PixelsPerInch{this};
    TForm* ActiveForm() const;
    int FormCount() const;
    TForm* Forms(int i) const;
    int WorkAreaWidth() const;
    int WorkAreaHeight() const;
    // Width of a vertical scroll bar (GetSystemMetrics(SM_CXVSCROLL)).
    int ScrollBarWidth() const;

private:
    TCursor cursor_ = crDefault;
    bool overridden_ = false;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    // Creates the program's QApplication (once per process).
    TApplication(int& argc, char** argv);
    // Uses the QApplication already there, or creates one without arguments.
    TApplication();
    ~TApplication() override;

    std::string GetTitle() const { return title_; }
    void SetTitle(const std::string& v);
    TProperty<&TApplication::GetTitle, &TApplication::SetTitle> Title{this};

    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* f) { mainForm_ = f; }
    // Creates a form owned by the application; the first becomes MainForm.
    template <class F, class... A>
    F* CreateForm(A&&... args)
    {
        F* f = new F(this, std::forward<A>(args)...);
        if (!mainForm_) mainForm_ = f;
        return f;
    }
    // Shows the main form and runs the event loop until it closes.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles pending events (and deferred deletes) and returns.
    void ProcessMessages();

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
    // Shows the error text in the message box, or calls OnException.
    void HandleException(const std::exception& e);
    void ShowException(const std::string& message);
    TExceptionEvent OnException;

    std::string ExeName() const;
    // Help topics are "<HelpFolder>/<topic>.htm" (or .html).
    std::filesystem::path HelpFolder;
    // Opens the topic in the help viewer; a missing topic says so in a
    // message box. False when the topic was not shown.
    bool HelpShow(const std::string& topic);

private:
    void install();
    std::unique_ptr<class QApplication> ownApp_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    int argcStore_ = 1;
    char* argvStore_[2] = {nullptr, nullptr};
};

extern TApplication* Application;
extern TScreen* Screen;

// The system message box: Windows flags (MB_*), answers IDOK .. IDNO.
int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags);
// Widens a message box so that its title bar shows the whole caption, as the
// system's own boxes do (a short text under a long caption cut it to "选…").
void FitCaption(QMessageBox& box);
int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
