// TControl: geometry, visibility, alignment, colour, font and mouse events
// of every control; TCustomControl's painting through TCanvas.
#include "Controls.h"
#include "Forms.h"
#include "QtText.h"
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <set>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;

namespace karst::ui::Internal {

// Children go into the owner's client widget, which need not be the owner's own widget. A null
// owner, or one that is not a control, gives null, so the new widget starts without a parent.
QWidget* ParentWidgetOf(TComponent* owner)
{
    if (auto* c = dynamic_cast<TControl*>(owner)) return c->ClientWidget();
    return nullptr;
}

// Climbs from any Qt widget to the nearest control around it, so an inner widget such as a
// viewport or corner resolves to the control that contains it.
TControl* ControlOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* c = dynamic_cast<TControl*>(w)) return c;
    return nullptr;
}

namespace {
constexpr const char* kTakenDown = "karstTakenDown";
}

void MarkTakenDown(QWidget* w) { w->setProperty(kTakenDown, true); }

bool IsTakenDown(const QWidget* w)
{
    // Looks at the widget and all its ancestors, so marking one container covers everything inside
    // it. A widget that was never marked has no such property, which reads as false.
    for (; w; w = w->parentWidget())
        if (w->property(kTakenDown).toBool()) return true;
    return false;
}

TShiftState ShiftFrom(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    TShiftState s;
    if (m & Qt::ShiftModifier) s << ssShift;
    if (m & Qt::ControlModifier) s << ssCtrl;
    if (m & Qt::AltModifier) s << ssAlt;
    if (b & Qt::LeftButton) s << ssLeft;
    if (b & Qt::RightButton) s << ssRight;
    if (b & Qt::MiddleButton) s << ssMiddle;
    return s;
}

// Lays out the aligned children of container within r and returns what is left. In a 200 x 100
// area, a top child 20 high takes (0, 0, 200, 20), a left child 50 wide then gets (0, 20, 50, 80),
// and a client child the remaining (50, 20, 150, 80).
QRect AlignChildren(QWidget* container, QRect r)
{
    // Setting a child's geometry can raise resize events that lead back here for the same
    // container. The set stops that recursion, and the inner call returns r unchanged. It needs no
    // lock because Qt widgets belong to the GUI thread.
    static std::set<QWidget*> busy;
    if (!container || busy.count(container)) return r;
    busy.insert(container);
    std::vector<std::pair<QWidget*, TControl*>> kids;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        auto* c = dynamic_cast<TControl*>(w);
        if (c && c->GetAlign() != alNone) kids.emplace_back(w, c);
    }
    // The order of the passes decides who gets the corners: top and bottom take the full width
    // before left and right share the remaining height. Within a pass the children follow Qt's
    // child order.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (auto& [w, c] : kids) {
            if (c->GetAlign() != pass) continue;
            switch (pass) {
            case alTop:
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case alBottom:
                // QRect::bottom() is the last row inside, hence the + 1. With bottom 99 and height
                // 20 the child starts at 80, and the rest then ends at 79.
                w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case alLeft:
                w->setGeometry(r.left(), r.top(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
                break;
            case alRight:
                w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
                r.setRight(r.right() - w->width());
                break;
            case alClient:
                // Leaves r as it is, so several client children would all get the same rectangle.
                w->setGeometry(r);
                break;
            default: break;
            }
        }
    }
    busy.erase(container);
    return r;
}

} // namespace karst::ui::Internal

using namespace karst::ui::Internal;

namespace {
TControl* g_dragSource = nullptr;
}

// ---- TControl ------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), Font(new TFont)
{
    Font->OnChange = [this] { ApplyFont(); };
}

TControl::~TControl()
{
    // A control destroyed in the middle of a drag must not stay behind as the source.
    if (g_dragSource == this) g_dragSource = nullptr;
    // The callback holds a pointer to this control, so it is cut before the font is deleted.
    Font->OnChange = nullptr;
    delete Font;
}

int TControl::GetLeft() const { return Widget()->x(); }
// The four single setters read the other three values and go through SetBounds, so each one may
// realign the parent. Call SetBounds directly to change several at once.
void TControl::SetLeft(const int& v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
int TControl::GetTop() const { return Widget()->y(); }
void TControl::SetTop(const int& v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
int TControl::GetWidth() const { return Widget()->width(); }
void TControl::SetWidth(const int& v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
int TControl::GetHeight() const { return Widget()->height(); }
void TControl::SetHeight(const int& v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }

void TControl::SetBounds(int l, int t, int w, int h)
{
    QWidget* wd = Widget();
    wd->setGeometry(l, t, std::max(0, w), std::max(0, h));
    // The parent has the last word on an aligned control. One with alTop keeps the height set
    // here, but its position and width are computed again.
    if (align_ != alNone) RequestParentRealign();
    if (TControl* p = GetParent()) p->ChildGeometryChanged();
}

bool TControl::GetEnabled() const { return Widget()->isEnabled(); }
void TControl::SetEnabled(const bool& v) { Widget()->setEnabled(v); }
// Asks for the control's own hidden state, not whether it is on screen. A shown child of a form
// that is not open yet still answers true.
bool TControl::GetVisible() const { return !Widget()->isHidden(); }
void TControl::SetVisible(const bool& v)
{
    Widget()->setVisible(v);
    // AlignChildren skips hidden children, so the neighbours have to close the gap or make room
    // again.
    if (align_ != alNone) RequestParentRealign();
}
std::string TControl::GetHint() const { return S(Widget()->toolTip()); }
void TControl::SetHint(const std::string& v) { Widget()->setToolTip(Q(v)); }

void TControl::SetAlign(const TAlign& v)
{
    align_ = v;
    // Needed for alNone too, as the siblings may then take the space this control gives up.
    RequestParentRealign();
}

void TControl::SetColor(const TColor& v)
{
    color_ = v;
    QWidget* w = Widget();
    QPalette pal = w->palette();
    if (v == clDefault) {
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
        return;
    }
    QColor c = karst::ui::ColorToQColor(v);
    // Different widgets fill from different roles: plain ones from Window, edits and lists from
    // Base, and buttons from Button.
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

TControl* TControl::GetParent() const
{
    QWidget* p = Widget()->parentWidget();
    // A window can have a Qt parent too, but it is not placed inside it, so it counts as having
    // none.
    if (!p || Widget()->isWindow()) return nullptr;
    return ControlOf(p);
}

void TControl::SetParent(TControl* const& p)
{
    QWidget* w = Widget();
    // QWidget::setParent hides the widget and moves it to (0, 0), so visibility and geometry are
    // read first and restored afterwards. The old parent must also be read before the move. With a
    // null parent the widget stays hidden.
    bool vis = !w->isHidden();
    QRect g = w->geometry();
    TControl* old = GetParent();
    w->setParent(p ? p->ClientWidget() : nullptr);
    w->setGeometry(g);
    if (vis && p) w->show();
    if (old) old->Realign();
    if (p) {
        p->Realign();
        p->ChildGeometryChanged();
    }
}

void TControl::SetCursor(const TCursor& c)
{
    cursor_ = c;
    Widget()->setCursor(karst::ui::CursorShape(c));
}

bool TControl::GetTabStop() const { return Widget()->focusPolicy() & Qt::TabFocus; }
void TControl::SetTabStop(const bool& v)
{
    // Turning the tab stop off still leaves focus by click, so CanFocus() can remain true.
    Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

int TControl::ClientWidth() const { return ClientWidget()->width(); }
int TControl::ClientHeight() const { return ClientWidget()->height(); }

TPoint TControl::ClientToScreen(TPoint p) const
{
    QPoint q = ClientWidget()->mapToGlobal(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    QPoint q = ClientWidget()->mapFromGlobal(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

void TControl::SetFocus()
{
    QWidget* w = Widget();
    if (QWidget* win = w->window()) {
        // Keyboard input goes to the active window only, so the window is activated first, unless
        // it is not visible.
        if (!win->isActiveWindow() && win->isVisible()) win->activateWindow();
    }
    w->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const
{
    QWidget* f = QApplication::focusWidget();
    QWidget* w = Widget();
    // Focus on an inner Qt widget of this control counts as its own. If a nested control holds the
    // focus, ControlOf answers that one and this container is not focused.
    return f && (f == w || w->isAncestorOf(f)) && ControlOf(f) == this;
}

bool TControl::CanFocus() const
{
    QWidget* w = Widget();
    return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

void TControl::BringToFront() { Widget()->raise(); }
void TControl::SendToBack() { Widget()->lower(); }
void TControl::Invalidate() { Widget()->update(); }
void TControl::Repaint() { Widget()->repaint(); }

TForm* TControl::ParentForm() const
{
    for (QWidget* w = Widget(); w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<TForm*>(w)) return f;
    }
    return nullptr;
}

void TControl::Click() { Fire(OnClick, this); }
void TControl::DblClick() { Fire(OnDblClick, this); }

QRect TControl::AlignRect() const { return ClientWidget()->contentsRect(); }

void TControl::Realign() { AlignChildren(ClientWidget(), AlignRect()); }

void TControl::RequestParentRealign()
{
    if (TControl* p = GetParent()) p->Realign();
}

void TControl::ApplyFont()
{
    QWidget* w = Widget();
    w->setFont(Font->ToQFont());
    QPalette pal = w->palette();
    QColor c = karst::ui::ColorToQColor(Font->Color);
    // The font's colour is that of an enabled control; a disabled one keeps
    // the grey text of the desktop, as disabled buttons and edits show.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(g, r, c);
    w->setPalette(pal);
}

void TControl::BeginDrag()
{
    // Set before the event, so Dragging() is already true inside OnStartDrag.
    g_dragSource = this;
    Fire(OnStartDrag, this);
}

bool TControl::Dragging() const { return g_dragSource == this; }

bool TControl::DropOn(TControl* target, int x, int y)
{
    // The drag ends before the target is asked, so Dragging() is false in both handlers. Accept
    // starts false and is handed on by reference: a target without OnDragOver refuses, and the
    // drop follows only if the handler sets it.
    if (g_dragSource == this) g_dragSource = nullptr;
    if (!target) return false;
    bool accept = false;
    if (target->OnDragOver) Fire(target->OnDragOver, target, this, x, y, dsDragMove, accept);
    if (!accept) return false;
    Fire(target->OnDragDrop, target, this, x, y);
    return true;
}

// The kinds are 0 for press, 1 for release, 2 for move and 3 for double click. A drop is settled
// before OnMouseUp fires, and Click() comes after OnMouseUp.
void TControl::DoMouse(QMouseEvent* e, int kind)
{
    if (kind == 2 && DragMode == dmAutomatic && (e->buttons() & Qt::LeftButton) && !Dragging() &&
        (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance())
        BeginDrag();
    if (kind == 1 && Dragging()) {
        QPoint g = e->globalPosition().toPoint();
        // While a button is held, Qt sends mouse events to the widget where it was pressed, so the
        // target has to be found from the screen position.
        QWidget* under = QApplication::widgetAt(g);
        TControl* target = under ? ControlOf(under) : nullptr;
        if (target) {
            QPoint local = target->Widget()->mapFromGlobal(g);
            DropOn(target, local.x(), local.y());
        } else {
            g_dragSource = nullptr;
        }
    }
    if (kind == 0) pressPos_ = e->position().toPoint();
    TMouseButton b = e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    QPoint p = e->position().toPoint();
    // On release, buttons() no longer contains the released button. Adding button() keeps it in
    // the shift state that OnMouseUp gets.
    TShiftState s = ShiftFrom(e->modifiers(), e->buttons() | e->button());
    switch (kind) {
    case 0:
        pressed_ = e->button() == Qt::LeftButton;
        Fire(OnMouseDown, this, b, s, p.x(), p.y());
        break;
    case 1:
        Fire(OnMouseUp, this, b, s, p.x(), p.y());
        // A click needs a left press and a left release inside the widget. Dragging out and
        // letting go there cancels it.
        if (mouseClicks_ && pressed_ && e->button() == Qt::LeftButton && Widget()->rect().contains(p)) Click();
        pressed_ = false;
        break;
    case 2: Fire(OnMouseMove, this, ShiftFrom(e->modifiers(), e->buttons()), p.x(), p.y()); break;
    case 3:
        if (e->button() == Qt::LeftButton) DblClick();
        break;
    }
}

void TControl::DoResized()
{
    // Children are laid out first, so an OnResize handler sees their new positions.
    Realign();
    Fire(OnResize, this);
}

// ---- TCustomControl --------------------------------------------------------
TCustomControl::TCustomControl(TComponent* AOwner) : TControlT<QWidget>(AOwner), Canvas(new TCanvas)
{
    // A plain QWidget has no click of its own, so DoMouse produces it from press and release.
    mouseClicks_ = true;
}

TCustomControl::~TCustomControl() { delete Canvas; }

void TCustomControl::Paint() { Fire(OnPaint, this); }

void TCustomControl::ApplyFont()
{
    TControl::ApplyFont();
    Canvas->Font->Assign(*Font);
}

void TCustomControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Copied again for each paint, so font changes that a handler made on Canvas last time do not
    // carry over.
    Canvas->Font->Assign(*Font);
    Canvas->Attach(&p);
    try {
        Paint();
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    // The painter is local, so the canvas must let go of it before it is destroyed. The catch
    // above makes sure this line is reached after a failing Paint().
    Canvas->Detach();
}

QImage TCustomControl::PaintToImage()
{
    // At least 1 x 1, because an image without area is null and can't be painted on.
    QImage img(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Window));
    QPainter p(&img);
    Canvas->Font->Assign(*Font);
    Canvas->Attach(&p);
    try {
        Paint();
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    Canvas->Detach();
    return img;
}

// ---- TCustomScrollControl ---------------------------------------------------

TCustomScrollControl::TCustomScrollControl(TComponent* AOwner) : TControlT<QAbstractScrollArea>(AOwner), Canvas(new TCanvas)
{
    mouseClicks_ = true;
    viewport()->setMouseTracking(false);
    // The square where the two scroll bars meet is painted like the bars;
    // left to itself it shows whatever the window system had there.
    auto* corner = new QWidget(this);
    corner->setAutoFillBackground(true);
    corner->setBackgroundRole(QPalette::Button);
    setCornerWidget(corner);
}

TCustomScrollControl::~TCustomScrollControl() { delete Canvas; }

void TCustomScrollControl::ApplyFont()
{
    TControl::ApplyFont();
    Canvas->Font->Assign(*Font);
}

void TCustomScrollControl::SetScrollRange(int horzMax, int vertMax)
{
    // A limit below zero becomes zero: content of 300 in a view of 400 may give -100, which means
    // there is nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, horzMax));
    verticalScrollBar()->setRange(0, std::max(0, vertMax));
}

int TCustomScrollControl::HorzPosition() const { return horizontalScrollBar()->value(); }
int TCustomScrollControl::VertPosition() const { return verticalScrollBar()->value(); }
void TCustomScrollControl::SetHorzPosition(int v) { horizontalScrollBar()->setValue(v); }
void TCustomScrollControl::SetVertPosition(int v) { verticalScrollBar()->setValue(v); }

void TCustomScrollControl::scrollContentsBy(int, int)
{
    // Repaints the whole viewport instead of shifting pixels, so Paint() must draw from the
    // current scroll positions. The paint is only queued, so OnScroll runs before it.
    viewport()->update();
    Fire(OnScroll, this);
}

void TCustomScrollControl::Paint() { Fire(OnPaint, this); }

void TCustomScrollControl::paintEvent(QPaintEvent*)
{
    // In a QAbstractScrollArea the paint event belongs to the viewport, so the painter has to open
    // on that and not on this.
    QPainter p(viewport());
    Canvas->Font->Assign(*Font);
    Canvas->Attach(&p);
    try {
        Paint();
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    Canvas->Detach();
}

QImage TCustomScrollControl::PaintToImage()
{
    QSize s = viewport()->size().expandedTo(QSize(1, 1));
    QImage img(s, QImage::Format_RGB32);
    // A new image holds undefined pixels. Base is the role a scroll area's viewport uses for its
    // background by default.
    img.fill(palette().color(QPalette::Base));
    QPainter p(&img);
    Canvas->Font->Assign(*Font);
    Canvas->Attach(&p);
    try {
        Paint();
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    Canvas->Detach();
    return img;
}
