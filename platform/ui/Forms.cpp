// Forms, the application and the screen: key routing (key preview, default
// and cancel buttons, OnKeyPress), modal runs, closing, MDI children, the
// message box and the exception handler.
#include "Forms.h"
#include "Menus.h"
#include "QtText.h"
#include "StdCtrls.h"
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <vector>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;
using karst::ui::Internal::ControlOf;
using karst::ui::Internal::ShiftFrom;

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace karst::ui {
namespace {
TModalHook* g_hook = nullptr;
// Counts modal runs (forms and message boxes): a key whose handler opened
// one was spent on it.
unsigned g_modalRuns = 0;
std::vector<TForm*>& formRegistry()
{
    static std::vector<TForm*> forms;
    return forms;
}

TForm* formOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* f = dynamic_cast<TForm*>(w)) return f;
    return nullptr;
}

// The form whose keys these are: the target's own window must be the form
// (or lie inside it, as an MDI child does). A window of its own that is not
// a form - a message box, an open drop-down list, a calendar pop-up, a menu -
// handles Enter and Esc itself; the form behind it never sees them.
TForm* keyFormOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<TForm*>(w)) return f;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

// Returns true when the key event was consumed by an event handler.
bool routeKey(QWidget* target, QKeyEvent* ke)
{
    TForm* form = keyFormOf(target);
    if (!form) return false;
    bool press = ke->type() == QEvent::KeyPress;
    WORD key = VirtualKeyOf(ke->key());
    TShiftState shift = ShiftFrom(ke->modifiers());
    if (key && form->DispatchKey(target, key, shift, press)) return true;
    if (press && key == VK_F10 && shift.Empty() && karst::ui::Internal::OpenMenuBar(target)) return true;
    if (press && !ke->text().isEmpty() && ke->text().at(0).isPrint()) {
        char32_t ch = ke->text().toUcs4().value(0);
        char32_t before = ch;
        if (form->DispatchKeyPress(target, ch)) return true;
        if (ch != before) {
            QString t = QString::fromUcs4(&ch, 1);
            QKeyEvent replaced(QEvent::KeyPress, ke->key(), ke->modifiers(), t, ke->isAutoRepeat(), ushort(ke->count()));
            static_cast<QApplication*>(QCoreApplication::instance())->QApplication::notify(target, &replaced);
            return true;
        }
    }
    return false;
}

// The program's QApplication: routes keys to the class-library events and
// turns an exception escaping an event into the application's handler.
class KarstQApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        try {
            if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && receiver->isWidgetType()) {
                if (routeKey(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(e))) return true;
            }
            return QApplication::notify(receiver, e);
        } catch (...) {
            HandleCurrentException();
            return false;
        }
    }
};

// Used when somebody else created the QApplication: the same routing as an
// application event filter, once per key event.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (e == last_ && lastTarget_ && w->isAncestorOf(lastTarget_)) return false;
            last_ = e;
            lastTarget_ = w;
            return routeKey(w, static_cast<QKeyEvent*>(e));
        }
        return false;
    }
private:
    QEvent* last_ = nullptr;
    QPointer<QWidget> lastTarget_;
};

// An MDI frame hides itself while it is maximised or restored, and the
// keyboard, moved out of the hidden window, came back in the control after
// the one it was in. The frame notes that control as it hides and hands the
// keyboard back to it once its new state is in.
class FrameFocusKeeper : public QObject {
public:
    explicit FrameFocusKeeper(QMdiSubWindow* sub) : QObject(sub), sub_(sub) { sub->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == sub_ && e->type() == QEvent::Hide) {
            QWidget* f = QApplication::focusWidget();
            focus_ = f && sub_->isAncestorOf(f) ? f : nullptr;
        }
        return false;
    }
    void Restore()
    {
        QWidget* f = focus_;
        focus_ = nullptr;
        if (!f || !f->isVisible() || !f->isEnabled() || QApplication::focusWidget() == f) return;
        if (!sub_->mdiArea() || sub_->mdiArea()->activeSubWindow() != sub_) return;
        f->setFocus(Qt::OtherFocusReason);
    }

private:
    QMdiSubWindow* sub_;
    QPointer<QWidget> focus_;
};

// The client area of a form: below its menu bar, holds its controls.
class FormClient : public QWidget {
public:
    FormClient(TForm* form) : QWidget(form), form_(form) {}
protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        form_->Realign();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!form_->OnPaint) return;
        QPainter p(this);
        form_->Canvas->Font->Assign(*form_->Font);
        form_->Canvas->Attach(&p);
        Fire(form_->OnPaint, form_);
        form_->Canvas->Detach();
    }
private:
    TForm* form_;
};
} // namespace

void SetModalHook(TModalHook* hook) { g_hook = hook; }
TModalHook* ModalHook() { return g_hook; }

bool Headless()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    QString p = QGuiApplication::platformName();
    return p == QStringLiteral("offscreen") || p == QStringLiteral("minimal");
}

QCursor CursorShape(TCursor c)
{
    switch (c) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: case crSQLWait: return QCursor(Qt::WaitCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crDrag: case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: case crHand: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

WORD VirtualKeyOf(int k)
{
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return WORD(VK_F1 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return WORD(k);
    switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    default: return 0;
    }
}

int QtKeyOf(WORD vk)
{
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_SPACE: return Qt::Key_Space;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    default: return 0;
    }
}

void HandleCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(e);
        else
            std::fprintf(stderr, "unhandled exception: %s\n", e.what());
    } catch (...) {
        if (Application)
            Application->ShowException("未知错误");
        else
            std::fprintf(stderr, "unhandled exception\n");
    }
}

} // namespace karst::ui

using namespace karst::ui;

// ---- TForm ---------------------------------------------------------------
namespace {
QWidget* ownerWindow(TComponent* owner)
{
    if (auto* c = dynamic_cast<TControl*>(owner)) return c->Widget();
    return nullptr;
}
} // namespace

TForm::TForm(TComponent* AOwner) : TControlT<QWidget>(AOwner, ownerWindow(AOwner)), Canvas(new TCanvas)
{
    setWindowFlags(Qt::Window);
    hide();
    client_ = new FormClient(this);
    client_->show();
    resize(640, 480);
    ApplyFont();   // the form's font (宋体 9 pt) is what its controls inherit
    formRegistry().push_back(this);
}

TForm::~TForm()
{
    std::erase(formRegistry(), this);
    // The children's frames go with the area: nothing is to be re-maximised.
    if (mdiArea_)
        for (QMdiSubWindow* s : mdiArea_->subWindowList()) QObject::disconnect(s, &QObject::destroyed, mdiArea_, nullptr);
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    if (subWindow_) subWindow_->deleteLater();
    delete Canvas;
}

QWidget* TForm::ClientWidget() const { return client_; }
QWidget* TForm::FrameWidget() const
{
    if (subWindow_) return subWindow_;
    return const_cast<TForm*>(this);
}

int TForm::GetLeft() const { return FrameWidget()->x(); }
int TForm::GetTop() const { return FrameWidget()->y(); }

void TForm::SetBounds(int l, int t, int w, int h)
{
    QWidget* fr = FrameWidget();
    if (fr != this) {
        QSize extra = fr->size() - size();
        if (extra.width() < 0 || extra.height() < 0) extra = QSize(0, 0);
        fr->setGeometry(l, t, w + extra.width(), h + extra.height());
    } else {
        move(l, t);
    }
    applySize(std::max(0, w), std::max(0, h));
    positioned_ = positioned_ || Position == poDesigned;
}

bool TForm::GetVisible() const { return FrameWidget()->isVisible(); }

void TForm::SetVisible(const bool& v)
{
    if (!v) {
        FrameWidget()->hide();
        return;
    }
    if (!FrameWidget()->isVisible()) fitContent();
    if (formStyle_ == fsMDIChild) attachToMdi();
    applyPosition();
    QWidget* fr = FrameWidget();
    if (subWindow_) {
        show();
        subWindow_->show();
        if (QMdiArea* area = subWindow_->mdiArea()) {
            keepInsideMdiArea(area, subWindow_);
            area->setActiveSubWindow(subWindow_);
            // Shown while the main window is not the active one (a message
            // box has just closed and the window manager has not handed the
            // main window back yet), the area does not move the focus: the
            // main window's focus then still lies in the window that had it,
            // which comes back to the front when the main window is active
            // again and hides this one. The focus moves in here now.
            QWidget* had = area->window()->focusWidget();
            if (!had || !subWindow_->isAncestorOf(had)) {
                QWidget* own = focusWidget();
                (own && isAncestorOf(own) ? own : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
            }
        }
    } else {
        fr->show();
        if (!Headless()) fr->raise();
        fr->activateWindow();
    }
}

// The MDI area places a new window beside the others where it overlaps them
// least, which can be partly or wholly outside the area when the windows are
// large; such a window is moved back in (its left and top edges first when
// it is larger than the area).
void TForm::keepInsideMdiArea(QMdiArea* area, QMdiSubWindow* sub)
{
    if (sub->isMaximized() || sub->isMinimized()) return;
    const QRect view = area->viewport()->rect();
    QRect g = sub->geometry();
    const int x = std::max(0, std::min(g.x(), view.width() - g.width()));
    const int y = std::max(0, std::min(g.y(), view.height() - g.height()));
    if (x != g.x() || y != g.y()) sub->move(x, y);
}

void TForm::BringToFront()
{
    QWidget* fr = FrameWidget();
    if (!Headless()) fr->raise();
    if (subWindow_ && subWindow_->mdiArea()) subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
    else fr->activateWindow();
}

void TForm::applyPosition()
{
    if (positioned_ || subWindow_) return;
    positioned_ = true;
    QRect area;
    QWidget* over = nullptr;
    if (Position == poMainFormCenter && Application && Application->MainForm() && Application->MainForm() != this)
        over = Application->MainForm()->FrameWidget();
    if (Position == poOwnerFormCenter) over = ownerWindow(Owner());
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (Position == poScreenCenter || Position == poDesktopCenter || Position == poMainFormCenter || Position == poOwnerFormCenter) {
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    }
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::Realign()
{
    int top = 0;
    if (menu_) {
        if (QWidget* bar = karst::ui::Internal::MenuBarWidget(menu_)) {
            if (bar->parentWidget() != this) bar->setParent(this);
            int h = bar->sizeHint().height();
            bar->setGeometry(0, 0, width(), h);
            bar->show();
            top = h;
        }
    }
    if (client_) {
        client_->setGeometry(0, top, width(), std::max(0, height() - top));
        QRect r = karst::ui::Internal::AlignChildren(client_, client_->rect());
        if (mdiArea_) mdiArea_->setGeometry(r);
    }
}

QRect TForm::AlignRect() const { return client_->rect(); }

std::string TForm::GetCaption() const { return S(windowTitle()); }
void TForm::SetCaption(const std::string& v) { setWindowTitle(Q(v)); }

void TForm::SetModalResult(const int& v)
{
    modalResult_ = v;
    if (inModal_ && v != mrNone && modalLoop_) modalLoop_->quit();
}

void TForm::SetFormStyle(const TFormStyle& v)
{
    formStyle_ = v;
    if (v == fsMDIForm && !mdiArea_) {
        mdiArea_ = new QMdiArea(client_);
        mdiArea_->setBackground(QBrush(karst::ui::ColorToQColor(clAppWorkSpace)));
        // A child that needs more room than the area has (a bill's header
        // at its places) is scrolled to instead of being cut off.
        mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        mdiArea_->show();
        Realign();
    }
    if (v == fsStayOnTop) {
        bool vis = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (vis) show();
    }
}

void TForm::SetBorderStyle(const TFormBorderStyle& v)
{
    borderStyle_ = v;
    bool vis = isVisible();
    Qt::WindowFlags f = Qt::Window;
    switch (v) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow: case bsSizeToolWin: f = Qt::Tool; break;
    default: break;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    if (!subWindow_) setWindowFlags(f);
    if (v == bsSingle || v == bsDialog)
        setFixedSize(size());
    else
        setFixedSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), setMinimumSize(0, 0);
    if (vis) FrameWidget()->show();
}

TWindowState TForm::GetWindowState() const
{
    Qt::WindowStates s = FrameWidget()->windowState();
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(const TWindowState& v)
{
    wantMaximised_ = v == wsMaximized;
    QWidget* fr = FrameWidget();
    Qt::WindowState s = v == wsMinimized ? Qt::WindowMinimized : v == wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState;
    if (fr->isVisible()) {
        if (v == wsMaximized) fr->showMaximized();
        else if (v == wsMinimized) fr->showMinimized();
        else fr->showNormal();
    } else {
        fr->setWindowState(s);
    }
}

TControl* TForm::GetActiveControl() const
{
    QWidget* f = FrameWidget()->window()->focusWidget();
    if (!f || !isAncestorOf(f)) return nullptr;
    TControl* c = ControlOf(f);
    return c == this ? nullptr : c;
}

bool TForm::SelectNextControl(QWidget* from)
{
    // Qt's focus chain is the tab order; an MDI child shares it with the
    // frame and the other children, so only this form's own controls count.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

void TForm::SetActiveControl(TControl* const& c)
{
    if (c) c->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SetMenu(TMainMenu* const& m)
{
    if (menu_ && menu_ != m) {
        if (QWidget* bar = karst::ui::Internal::MenuBarWidget(menu_)) bar->hide();
    }
    menu_ = m;
    Realign();
}

void TForm::applySize(int w, int h)
{
    if (borderStyle_ == bsSingle || borderStyle_ == bsDialog)
        setFixedSize(w, h);
    else
        resize(w, h);
    // A hidden form gets no resize event until shown: lay out now, so that
    // the client size reads back at once.
    if (!isVisible()) Realign();
}

void TForm::SetClientWidth(const int& v) { applySize(v, height()); }
void TForm::SetClientHeight(const int& v)
{
    // The client area's place under the menu bar is current only once laid
    // out (a form not shown yet has not been).
    Realign();
    int menuH = height() - client_->height();
    applySize(width(), v + std::max(0, menuH));
}

namespace {
// Where the keyboard was before a modal form: the control and the MDI child
// holding it. The modal form hands them back when it closes; a control
// hidden meanwhile (a cell editor ended by the modal's choice) gives way to
// its nearest shown ancestor that takes the focus, so the focus never
// wanders into another MDI child and brings that one to the front.
struct FocusBeforeModal {
    QPointer<QWidget> control;
    QPointer<QMdiSubWindow> child;
    std::vector<QPointer<QMdiSubWindow>> children;   // the MDI children there were

    FocusBeforeModal() : control(QApplication::focusWidget())
    {
        for (QWidget* w = control; w; w = w->parentWidget())
            if (auto* s = qobject_cast<QMdiSubWindow*>(w)) {
                child = s;
                break;
            }
        if (QMdiArea* area = child ? child->mdiArea() : nullptr)
            for (QMdiSubWindow* s : area->subWindowList()) children.emplace_back(s);
    }
    void Restore() const
    {
        if (!child || !child->isVisible()) return;
        QMdiArea* area = child->mdiArea();
        // A window the modal form opened keeps the front.
        if (QMdiSubWindow* now = area ? area->activeSubWindow() : nullptr; now && now != child &&
            std::none_of(children.begin(), children.end(), [now](const QPointer<QMdiSubWindow>& c) { return c == now; }))
            return;
        if (QWidget* top = child->window(); top && QApplication::activeWindow() != top) top->activateWindow();
        if (area && area->activeSubWindow() != child)
            area->setActiveSubWindow(child);
        for (QWidget* w = control; w && w != child; w = w->parentWidget())
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
};
} // namespace

int TForm::ShowModal()
{
    if (inModal_) return mrCancel;
    const FocusBeforeModal focusBefore;
    ++karst::ui::g_modalRuns;
    modalResult_ = mrNone;
    inModal_ = true;
    // A modal form offers no minimise button: minimised, it would leave the
    // program waiting on a window the operator no longer sees.
    if (!subWindow_ && !isVisible()) {
        Qt::WindowFlags f = windowFlags();
        if (!(f & Qt::CustomizeWindowHint)) {
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderStyle_ == bsSizeable || borderStyle_ == bsSingle) f |= Qt::WindowMaximizeButtonHint;
        }
        f &= ~Qt::WindowMinimizeButtonHint;
        if (f != windowFlags()) setWindowFlags(f);
    }
    if (TModalHook* hook = ModalHook()) {
        SetVisible(true);
        hook->RunModalForm(*this);
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        if (!releasing_) FrameWidget()->hide();
        inModal_ = false;
        focusBefore.Restore();
        return modalResult_;
    }
    if (Headless()) {
        std::fprintf(stderr, "ShowModal of %s answered mrCancel: no modal responder on a headless display\n",
                     ClassName().c_str());
        inModal_ = false;
        modalResult_ = mrCancel;
        return modalResult_;
    }
    setWindowModality(Qt::ApplicationModal);
    SetVisible(true);
    QEventLoop loop;
    modalLoop_ = &loop;
    QPointer<QWidget> alive(this);
    for (;;) {
        if (modalResult_ == mrNone) loop.exec(QEventLoop::DialogExec);
        if (!alive) return mrCancel;
        if (modalResult_ == mrNone) {
            if (!isVisible()) { modalResult_ = mrCancel; break; }
            continue;
        }
        if (CloseModalCheck()) break;
        modalResult_ = mrNone;
    }
    modalLoop_ = nullptr;
    if (!releasing_) hide();
    setWindowModality(Qt::NonModal);
    inModal_ = false;
    const int result = modalResult_;
    focusBefore.Restore();
    return result;
}

bool TForm::MDIChildrenCloseQuery()
{
    // The one asking comes to the front so the operator sees what it means.
    for (int i = 0; i < MDIChildCount(); ++i) {
        TForm* child = MDIChildren(i);
        if (child->OnCloseQuery && child->Visible) child->BringToFront();
        if (!child->CloseQuery()) return false;
    }
    return true;
}

bool TForm::CloseQuery()
{
    // The main window of MDI children asks each of them first, so that no
    // window holding unsaved work is closed with the program unasked.
    if (formStyle_ == fsMDIForm && !MDIChildrenCloseQuery()) return false;
    bool can = true;
    Fire(OnCloseQuery, this, can);
    return can;
}

bool TForm::CloseModalCheck()
{
    if (!CloseQuery()) return false;
    TCloseAction action = caHide;
    Fire(OnClose, this, action);
    if (action == caNone) return false;
    if (action == caFree) Release();
    return true;
}

void TForm::Close() { doClose(); }

bool TForm::doClose()
{
    if (inModal_) {
        SetModalResult(mrCancel);
        return true;
    }
    if (!CloseQuery()) return false;
    TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
    Fire(OnClose, this, action);
    switch (action) {
    case caNone: return false;
    case caHide: FrameWidget()->hide(); break;
    case caMinimize: FrameWidget()->showMinimized(); break;
    case caFree: Release(); break;
    }
    if (Application && Application->MainForm() == this) Application->Terminate();
    return true;
}

namespace {
constexpr const char* kMaximisedAreaProperty = "karstMaximisedArea";
}

void TForm::Release()
{
    if (releasing_) return;
    releasing_ = true;
    // A maximised child that goes leaves the area maximised: the child that
    // comes to the front fills it too, as the operator had it.
    if (subWindow_ && subWindow_->mdiArea() && subWindow_->isMaximized())
        subWindow_->mdiArea()->setProperty(kMaximisedAreaProperty, true);
    FrameWidget()->hide();
    // The MDI frame goes too, and takes the form with it.
    FrameWidget()->deleteLater();
}

namespace karst::ui::Internal {
std::vector<TOutsideControl> ControlsOutsideParents(const TForm* form)
{
    std::vector<TOutsideControl> out;
    constexpr int slack = 1;   // a control flush with the edge is inside
    for (QWidget* w : form->findChildren<QWidget*>()) {
        auto* c = dynamic_cast<TControl*>(w);
        if (!c || dynamic_cast<TForm*>(w) || !w->isVisibleTo(const_cast<TForm*>(form))) continue;
        QWidget* p = w->parentWidget();
        if (!p) continue;
        bool skip = false;
        for (QWidget* a = p; a && a != form; a = a->parentWidget()) {
            if (dynamic_cast<TForm*>(a) || qobject_cast<QAbstractScrollArea*>(a)) {
                skip = true;
                break;
            }
        }
        if (skip) continue;
        const QRect g = w->geometry();
        if (g.left() < -slack || g.top() < -slack || g.right() >= p->width() + slack ||
            g.bottom() >= p->height() + slack)
            out.push_back({c, g, p->size()});
    }
    return out;
}
} // namespace karst::ui::Internal

namespace {
// True when the control's parent area grows by as much as the form does in
// that direction (the form's client area, or a chain of aligned controls).
bool growsWithForm(const TForm* form, QWidget* parent, bool horizontal)
{
    for (QWidget* p = parent; p;) {
        if (p == form || p == form->ClientWidget()) return true;
        TControl* c = ControlOf(p);
        if (!c || c == form) return c == form;
        const TAlign a = c->Align;
        const bool follows = a == alClient || (horizontal ? (a == alTop || a == alBottom) : (a == alLeft || a == alRight));
        if (!follows) return false;
        p = c->Widget()->parentWidget();
    }
    return false;
}
} // namespace

// Forms are drawn with the program's fonts, not the ones they were laid out
// with: a form whose controls reach past its client area (or past an area
// that grows with it) is made large enough to show them all before it is
// first shown.
void TForm::fitContent()
{
    if (formStyle_ == fsMDIForm || wantMaximised_ || GetWindowState() != wsNormal) return;
    constexpr int margin = 8;
    for (int pass = 0; pass < 4; ++pass) {
        Realign();
        int growW = 0, growH = 0;
        for (const auto& o : karst::ui::Internal::ControlsOutsideParents(this)) {
            QWidget* p = o.Control->Widget()->parentWidget();
            const int dx = o.Geometry.right() + 1 - o.Parent.width();
            const int dy = o.Geometry.bottom() + 1 - o.Parent.height();
            if (dx > 0 && growsWithForm(this, p, true)) growW = std::max(growW, dx + margin);
            if (dy > 0 && growsWithForm(this, p, false)) growH = std::max(growH, dy + margin);
        }
        if (!growW && !growH) break;
        applySize(width() + growW, height() + growH);
    }
    Realign();
}

void TForm::attachToMdi()
{
    if (subWindow_) return;
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this || !main->mdiArea_) return;
    TWindowState st = GetWindowState();
    subWindow_ = main->mdiArea_->addSubWindow(this);
    subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    // A form without border has none in the frame either: no title bar,
    // no buttons to minimise, float or close it.
    if (borderStyle_ == bsNone) subWindow_->setWindowFlags(subWindow_->windowFlags() | Qt::FramelessWindowHint);
    // The MDI area hands the maximised state to whichever child is active,
    // so a child that asked to fill the frame (the start page) loses it to
    // a window opened over it. When a child goes, the one that becomes
    // active fills the frame again if it asked to.
    QPointer<QMdiArea> area = main->mdiArea_;
    QObject::connect(subWindow_, &QObject::destroyed, area, [area](QObject* gone) {
        if (!area) return;
        const auto order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            QMdiSubWindow* s = *it;
            if (static_cast<QObject*>(s) == gone || !s->isVisible()) continue;
            auto* f = dynamic_cast<TForm*>(s->widget());
            if (!f || f->releasing_) continue;
            if ((f->wantMaximised_ || area->property(kMaximisedAreaProperty).toBool()) && !s->isMaximized())
                s->showMaximized();
            area->setActiveSubWindow(s);
            break;
        }
        area->setProperty(kMaximisedAreaProperty, false);
    });
    // The frame's title bar and borders come around the form, as a
    // window manager's do around a top-level form: the form keeps the
    // size it was laid out to (and fitted to) instead of losing them at
    // its bottom and right edges.
    const QMargins frame = subWindow_->contentsMargins();
    const QSize framed = size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    subWindow_->resize(subWindow_->sizeHint().expandedTo(framed));
    // A window shown maximised comes back to the place the area chose for
    // it when it is restored: that place, too, is kept inside the area.
    QMdiSubWindow* sub = subWindow_;
    auto* keeper = new FrameFocusKeeper(sub);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [sub, keeper](Qt::WindowStates, Qt::WindowStates now) {
        if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized)) && sub->mdiArea())
            keepInsideMdiArea(sub->mdiArea(), sub);
        if (!(now & Qt::WindowMinimized)) keeper->Restore();
    });
    if (st == wsMaximized) subWindow_->setWindowState(Qt::WindowMaximized);
}

int TForm::MDIChildCount() const
{
    if (!mdiArea_) return 0;
    int n = 0;
    for (QMdiSubWindow* s : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        auto* f = dynamic_cast<TForm*>(s->widget());
        if (f && !f->releasing_) ++n;
    }
    return n;
}

TForm* TForm::MDIChildren(int i) const
{
    if (!mdiArea_ || i < 0) return nullptr;
    for (QMdiSubWindow* s : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        auto* f = dynamic_cast<TForm*>(s->widget());
        if (f && !f->releasing_ && i-- == 0) return f;
    }
    return nullptr;
}

TForm* TForm::ActiveMDIChild() const
{
    if (!mdiArea_) return nullptr;
    QMdiSubWindow* s = mdiArea_->currentSubWindow();
    if (!s) s = mdiArea_->activeSubWindow();
    auto* f = s ? dynamic_cast<TForm*>(s->widget()) : nullptr;
    return f && !f->releasing_ ? f : nullptr;
}

void TForm::Cascade()
{
    if (mdiArea_) mdiArea_->cascadeSubWindows();
}

void TForm::Tile()
{
    if (mdiArea_) mdiArea_->tileSubWindows();
}

TButton* TForm::DefaultButton() const
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        auto* tb = dynamic_cast<TButton*>(b);
        if (tb && tb->Default && b->isVisible() && b->isEnabled() && formOf(b) == this) return tb;
    }
    return nullptr;
}

TButton* TForm::CancelButton() const
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        auto* tb = dynamic_cast<TButton*>(b);
        if (tb && tb->Cancel && b->isVisible() && b->isEnabled() && formOf(b) == this) return tb;
    }
    return nullptr;
}

namespace {
// The one shown, enabled button of a modal form whose ModalResult is
// `result` (none when there are several: the choice is left to the user).
// Esc takes the mrCancel one when the form has no cancel button; Enter the
// mrOk one when it has no default button and no key-press handler of its own.
TButton* modalButtonOf(const TForm* form, int result)
{
    if (!form->Modal()) return nullptr;
    TButton* found = nullptr;
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        auto* tb = dynamic_cast<TButton*>(b);
        if (!tb || tb->ModalResult != result || !b->isVisible() || !b->isEnabled() || formOf(b) != form) continue;
        if (found) return nullptr;
        found = tb;
    }
    return found;
}
} // namespace

bool TForm::DispatchKey(QWidget* target, WORD& key, TShiftState shift, bool press)
{
    const unsigned modalsBefore = karst::ui::g_modalRuns;
    // The short cuts of the pop-up menus of the control and those around it
    // come before the key events.
    if (press && karst::ui::Internal::PopupMenuKey(ControlOf(target), key, shift)) return true;
    const TKeyEvent& formHandler = press ? OnKeyDown : OnKeyUp;
    if ((KeyPreview || target == this || target == client_) && formHandler) {
        Fire(formHandler, this, key, shift);
        if (key == 0) return true;
    }
    TControl* c = ControlOf(target);
    if (c && c != this) {
        const TKeyEvent& h = press ? c->OnKeyDown : c->OnKeyUp;
        if (h) {
            Fire(h, c, key, shift);
            if (key == 0) return true;
        }
    }
    if (!press) return false;
    if (key != VK_RETURN && key != VK_ESCAPE) return false;
    // A handler that opened a window with the key (a picker on Enter) spent
    // it there: neither a button nor the form's key press acts on it again.
    if (karst::ui::g_modalRuns != modalsBefore) return true;
    // A control that acts on Enter or Esc itself keeps them.
    if (c && c != this && c->WantsSpecialKey(key)) return false;
    const bool plain = !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
    const bool multiLine = qobject_cast<QPlainTextEdit*>(target) || qobject_cast<QTextEdit*>(target) ||
                           (target->parentWidget() && (qobject_cast<QPlainTextEdit*>(target->parentWidget()) ||
                                                       qobject_cast<QTextEdit*>(target->parentWidget())));
    if (key == VK_RETURN && plain) {
        if (auto* b = qobject_cast<QPushButton*>(target); b && dynamic_cast<TButton*>(b)) {
            dynamic_cast<TButton*>(b)->Click();
            return true;
        }
        if (!multiLine) {
            if (TButton* d = DefaultButton()) {
                d->Click();
                return true;
            }
            if (TButton* d = OnKeyPress ? nullptr : modalButtonOf(this, mrOk)) {
                d->Click();
                return true;
            }
        }
    }
    if (key == VK_ESCAPE) {
        if (TButton* cb = CancelButton()) {
            cb->Click();
            return true;
        }
        if (TButton* cb = modalButtonOf(this, mrCancel)) {
            cb->Click();
            return true;
        }
    }
    // Enter and Esc that no button took arrive at the form's key-press
    // handler as the characters #13 and #27, as typed characters do (a
    // multi-line edit keeps its Enter for a new line). The control itself
    // then gets the key unless the handler set it to 0.
    if (!plain || (key == VK_RETURN && multiLine)) return false;
    if ((KeyPreview || target == this || target == client_) && OnKeyPress) {
        char32_t ch = key == VK_RETURN ? U'\r' : char32_t(27);
        Fire(OnKeyPress, this, ch);
        if (ch == 0) return true;
    }
    return false;
}

bool TForm::DispatchKeyPress(QWidget* target, char32_t& ch)
{
    if (KeyPreview && OnKeyPress) {
        Fire(OnKeyPress, this, ch);
        if (ch == 0) return true;
    }
    TControl* c = ControlOf(target);
    if (c && c != this && c->OnKeyPress) {
        Fire(c->OnKeyPress, c, ch);
        if (ch == 0) return true;
    }
    return false;
}

void TForm::showEvent(QShowEvent* e)
{
    TControlT<QWidget>::showEvent(e);
    if (!e->spontaneous()) {
        Realign();
        // Once per showing: the MDI area re-shows a child whose frame it
        // maximises, which is no new showing of the form.
        if (shownFired_) return;
        shownFired_ = true;
        Fire(OnShow, this);
        // A window shown with no control of its own holding the keyboard
        // gives it to its first control in tab order, so that the operator
        // can type at once (a focus set while the window was hidden does
        // not hold in an MDI child's frame).
        if (FormStyle == fsMDIChild && isVisible() && !GetActiveControl())
            SelectNextControl(this);
    }
}

void TForm::hideEvent(QHideEvent* e)
{
    TControlT<QWidget>::hideEvent(e);
    if (!e->spontaneous()) {
        shownFired_ = false;
        Fire(OnHide, this);
    }
}

void TForm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (!releasing_) doClose();
}

void TForm::paintEvent(QPaintEvent* e) { TControlT<QWidget>::paintEvent(e); }

void TForm::ApplyFont()
{
    TControl::ApplyFont();
    Canvas->Font->Assign(*Font);   // the form's canvas measures in the form's font
}

void TForm::changeEvent(QEvent* e)
{
    TControlT<QWidget>::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Fire(OnActivate, this);
    // A modal form minimised all the same (a window manager that keeps the
    // button) comes straight back: the program waits on it.
    if (e->type() == QEvent::WindowStateChange && inModal_ && !subWindow_ && isMinimized()) {
        QPointer<TForm> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->inModal_ || !self->isMinimized()) return;
            self->showNormal();
            self->raise();
            self->activateWindow();
        });
    }
}

// ---- TScreen -------------------------------------------------------------
int TScreen::GetWidth() const
{
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 1024;
}

int TScreen::GetHeight() const
{
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 768;
}

int TScreen::WorkAreaWidth() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().width() : GetWidth();
}

int TScreen::WorkAreaHeight() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : GetHeight();
}

int TScreen::ScrollBarWidth() const { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TScreen::SetCursor(const TCursor& c)
{
    cursor_ = c;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (c == crDefault) {
        if (overridden_) QGuiApplication::restoreOverrideCursor();
        overridden_ = false;
        return;
    }
    if (overridden_)
        QGuiApplication::changeOverrideCursor(CursorShape(c));
    else
        QGuiApplication::setOverrideCursor(CursorShape(c));
    overridden_ = true;
}

TForm* TScreen::ActiveForm() const
{
    QWidget* w = QApplication::activeWindow();
    return w ? formOf(w) : nullptr;
}

int TScreen::FormCount() const { return int(formRegistry().size()); }

TForm* TScreen::Forms(int i) const
{
    auto& v = formRegistry();
    return i >= 0 && i < int(v.size()) ? v[size_t(i)] : nullptr;
}

// ---- TApplication ----------------------------------------------------------
TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr)
{
    if (!QCoreApplication::instance()) ownApp_ = std::make_unique<KarstQApplication>(argc, argv);
    install();
}

TApplication::TApplication() : TComponent(nullptr)
{
    if (!QCoreApplication::instance()) {
        static char name[] = "karst";
        argvStore_[0] = name;
        ownApp_ = std::make_unique<KarstQApplication>(argcStore_, argvStore_);
    }
    install();
}

void TApplication::install()
{
    Application = this;
    static TScreen screen;
    Screen = &screen;
    if (!dynamic_cast<KarstQApplication*>(QCoreApplication::instance())) {
        static KeyFilter* filter = nullptr;
        if (!filter) {
            filter = new KeyFilter;
            QCoreApplication::instance()->installEventFilter(filter);
        }
    }
    // The program speaks Chinese; so do Qt's own texts (an edit box's menu,
    // the file, colour and font dialogs) where the system has their
    // translation.
    static QPointer<QTranslator> qtTexts;
    if (!qtTexts) {
        auto* t = new QTranslator(qApp);
        if (t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(t);
            qtTexts = t;
        } else {
            delete t;
        }
    }
    TFont f;
    QApplication::setFont(f.ToQFont());
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* oldW, QWidget* newW) {
        TControl* o = oldW && !Internal::IsTakenDown(oldW) ? ControlOf(oldW) : nullptr;
        TControl* n = newW && !Internal::IsTakenDown(newW) ? ControlOf(newW) : nullptr;
        if (o == n) return;
        if (o && !dynamic_cast<TForm*>(o)) Fire(o->OnExit, o);
        if (n && !dynamic_cast<TForm*>(n)) Fire(n->OnEnter, n);
    });
    QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, [] {});
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    QObject::disconnect(qApp, &QApplication::focusChanged, qApp, nullptr);
    std::vector<TComponent*> owned = ComponentList();
    for (TComponent* c : owned) {
        auto* f = dynamic_cast<TForm*>(c);
        if (f && !f->parent()) delete f;
    }
    mainForm_ = nullptr;
    if (Application == this) Application = nullptr;
    if (Screen) Screen->SetCursor(crDefault);
    ownApp_.reset();
}

void TApplication::SetTitle(const std::string& v)
{
    title_ = v;
    QCoreApplication::setApplicationName(Q(v));
}

int TApplication::Run()
{
    if (mainForm_) mainForm_->Show();
    if (terminated_) return 0;
    return QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::quit();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Twice: deleting a form can post the deletion of its frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ::MessageBox(QApplication::activeWindow(), text, caption, flags);
}

void TApplication::HandleException(const std::exception& e)
{
    if (OnException) {
        try {
            OnException(this, e);
        } catch (...) {
            std::fprintf(stderr, "exception in OnException\n");
        }
        return;
    }
    ShowException(e.what());
}

void TApplication::ShowException(const std::string& message)
{
    ::MessageBox(QApplication::activeWindow(), message, title_, MB_OK | MB_ICONSTOP);
}

std::string TApplication::ExeName() const { return S(QCoreApplication::applicationFilePath()); }

// ---- the message box -------------------------------------------------------
namespace {
int headlessAnswer(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}
} // namespace

void FitCaption(QMessageBox& box)
{
    // The window manager draws the title in a face of its own, often bold and
    // larger: a third more than the text in the box's font, and room for the
    // icon and the three title buttons.
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 4 / 3 + 96;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags)
{
    TMessageBoxRequest rq{text, caption, flags};
    ++karst::ui::g_modalRuns;
    if (TModalHook* h = ModalHook()) return h->MessageBox(rq);
    if (Headless()) {
        std::fprintf(stderr, "message box \"%s\" (%s) answered without a responder\n", text.c_str(), caption.c_str());
        return headlessAnswer(flags);
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, Q(caption), Q(text), QMessageBox::NoButton, parent);
    std::vector<std::pair<QPushButton*, int>> buttons;
    auto add = [&](const char* label, QMessageBox::ButtonRole role, int id) {
        buttons.emplace_back(box.addButton(QString::fromUtf8(label), role), id);
    };
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: add("确定", QMessageBox::AcceptRole, IDOK); add("取消", QMessageBox::RejectRole, IDCANCEL); break;
    case MB_ABORTRETRYIGNORE:
        add("中止(&A)", QMessageBox::RejectRole, IDABORT);
        add("重试(&R)", QMessageBox::AcceptRole, IDRETRY);
        add("忽略(&I)", QMessageBox::AcceptRole, IDIGNORE);
        break;
    case MB_YESNOCANCEL:
        add("是(&Y)", QMessageBox::YesRole, IDYES);
        add("否(&N)", QMessageBox::NoRole, IDNO);
        add("取消", QMessageBox::RejectRole, IDCANCEL);
        break;
    case MB_YESNO: add("是(&Y)", QMessageBox::YesRole, IDYES); add("否(&N)", QMessageBox::NoRole, IDNO); break;
    case MB_RETRYCANCEL: add("重试(&R)", QMessageBox::AcceptRole, IDRETRY); add("取消", QMessageBox::RejectRole, IDCANCEL); break;
    default: add("确定", QMessageBox::AcceptRole, IDOK); break;
    }
    size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
    if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FitCaption(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [b, id] : buttons)
        if (b == clicked) return id;
    // Closed by its window: Cancel where there is one, else the only answer.
    for (auto& [b, id] : buttons)
        if (id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].second : IDCANCEL;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    QWidget* parent = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    return MessageBox(parent, text, caption, flags);
}
