// TControl: what every visible control has (geometry, Enabled, Visible,
// Align, Color, Font, the mouse and key events), and TControlT<QtWidget>,
// which joins it to a Qt widget class. A control class is
//
//     class TEdit : public TControlT<QLineEdit> { ... };
//
// A control is created with its owner (normally the form):
// `new TEdit(this)` registers it in the owner's component list and places
// it on the owner's client area; `Parent` moves it into a panel, group box
// or tab sheet. Qt deletes it with its parent widget.
#pragma once
#include "Component.h"
#include "Graphics.h"
#include "Property.h"
#include "Types.h"
#include <QRect>
#include <QWidget>
#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPaintEvent>
#include <QContextMenuEvent>

class TForm;
class TControl;
class TPopupMenu;

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// Source is the control being dragged.
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;

namespace karst::ui::Internal {
// The widget a control owned by `owner` is placed on (nullptr when the
// owner is not a control).
QWidget* ParentWidgetOf(TComponent* owner);
// The nearest control that is `w` or contains it.
TControl* ControlOf(QWidget* w);
// A control's widget whose destruction has begun, or one inside such a
// widget: its handlers are not to be called any more.
void MarkTakenDown(QWidget* w);
bool IsTakenDown(const QWidget* w);
// Lay out the aligned children of `container` in `area`; the rest of the
// area is returned (an MDI area or a layout can fill it).
QRect AlignChildren(QWidget* container, QRect area);
void ShowPopup(TPopupMenu* menu, QPoint globalPos);
// Runs the item of the pop-up menu of `c` or of a control around it whose
// short cut is this key (as the menu would, were it open); false when none.
bool PopupMenuKey(TControl* c, WORD key, TShiftState shift);
TShiftState ShiftFrom(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton);
} // namespace karst::ui::Internal

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    virtual QWidget* Widget() const = 0;
    // The window handle of the class library: the widget itself.
    QWidget* Handle() const { return Widget(); }
    // Where child controls go (a scroll box's inner widget, a form's client area).
    virtual QWidget* ClientWidget() const { return Widget(); }

    virtual int GetLeft() const;
    virtual void SetLeft(const int& v);
    virtual int GetTop() const;
    virtual void SetTop(const int& v);
    virtual int GetWidth() const;
    virtual void SetWidth(const int& v);
    virtual int GetHeight() const;
    virtual void SetHeight(const int& v);
    virtual bool GetEnabled() const;
    virtual void SetEnabled(const bool& v);
    virtual bool GetVisible() const;
    virtual void SetVisible(const bool& v);
    virtual std::string GetHint() const;
    virtual void SetHint(const std::string& v);
    TAlign GetAlign() const { return align_; }
    virtual void SetAlign(const TAlign& v);
    virtual TColor GetColor() const { return color_; }
    virtual void SetColor(const TColor& v);
    TControl* GetParent() const;
    virtual void SetParent(TControl* const& p);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(const TCursor& c);
    bool GetTabStop() const;
    void SetTabStop(const bool& v);

    TProperty<&TControl::GetLeft, &TControl::SetLeft> Left{this};
    TProperty<&TControl::GetTop, &TControl::SetTop> Top{this};
    TProperty<&TControl::GetWidth, &TControl::SetWidth> Width{this};
    TProperty<&TControl::GetHeight, &TControl::SetHeight> Height{this};
    TProperty<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
    TProperty<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
    TProperty<&TControl::GetHint, &TControl::SetHint> Hint{this};
    TProperty<&TControl::GetAlign, &TControl::SetAlign> Align{this};
    TProperty<&TControl::GetColor, &TControl::SetColor> Color{this};
    TProperty<&TControl::GetParent, &TControl::SetParent> Parent{this};
    TProperty<&TControl::GetCursor, &TControl::SetCursor> Cursor{this};
    TProperty<&TControl::GetTabStop, &TControl::SetTabStop> TabStop{this};
    bool ShowHint = false;
    // Changing it applies it to the control (children follow unless they
    // have a font of their own).
    TFont* const Font;

    virtual void SetBounds(int l, int t, int w, int h);
    TRect BoundsRect() const { return Bounds(GetLeft(), GetTop(), GetWidth(), GetHeight()); }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;
    void BringToFront();
    void SendToBack();
    void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    // The form the control is on (a form answers itself).
    TForm* ParentForm() const;
    // Fires OnClick (a button also passes its ModalResult to its form).
    virtual void Click();
    void DblClick();
    // Re-applies Align to the children.
    virtual void Realign();
    // The area that aligned children share.
    virtual QRect AlignRect() const;
    // A child control moved, resized or arrived.
    virtual void ChildGeometryChanged() {}
    // True when the control acts on Enter or Esc itself (a grid's cell
    // editor puts back or keeps its text): the form's default and cancel
    // buttons and its key-press handler then leave the key to it.
    virtual bool WantsSpecialKey(WORD /*Key*/) const { return false; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Shown on a right click.
    TPopupMenu* PopupMenu = nullptr;
    // Drag and drop between the program's own controls: with dmAutomatic
    // a press and move starts a drag; the control under the mouse at the
    // release is asked OnDragOver and, when it accepts, gets OnDragDrop.
    TDragMode DragMode = dmManual;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TNotifyEvent OnStartDrag;
    void BeginDrag();
    bool Dragging() const;
    // Drops what this control drags on `target` at (x, y) in the target's
    // coordinates; true when the target accepted it.
    bool DropOn(TControl* target, int x, int y);

    // Called by the layer's event routing.
    void DoMouse(QMouseEvent* e, int kind);
    void DoResized();

protected:
    virtual void ApplyFont();
    void RequestParentRealign();
    bool mouseClicks_ = false;   // a plain mouse click fires OnClick
    TAlign align_ = alNone;
    TColor color_ = clDefault;
    TCursor cursor_ = crDefault;
    bool pressed_ = false;
    QPoint pressPos_;
};

template <class Q>
class TControlT : public Q, public TControl {
public:
    explicit TControlT(TComponent* AOwner) : TControlT(AOwner, karst::ui::Internal::ParentWidgetOf(AOwner)) {}
    TControlT(TComponent* AOwner, QWidget* parentWidget) : Q(parentWidget), TControl(AOwner)
    {
        if (parentWidget) Q::show();
    }
    // By now the parts of the control below this one are gone: the focus
    // leaving it (or a child) while Qt takes the widget down fires no
    // OnExit/OnEnter into them.
    ~TControlT() override { karst::ui::Internal::MarkTakenDown(this); }
    QWidget* Widget() const override { return const_cast<TControlT*>(this); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        Q::mousePressEvent(e);
        DoMouse(e, 0);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        Q::mouseReleaseEvent(e);
        DoMouse(e, 1);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        Q::mouseMoveEvent(e);
        DoMouse(e, 2);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        Q::mouseDoubleClickEvent(e);
        DoMouse(e, 3);
        // The control under the mouse takes the double click: passed on to
        // the container, it would act a second time there.
        e->accept();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        Q::resizeEvent(e);
        DoResized();
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        if (PopupMenu) {
            karst::ui::Internal::ShowPopup(PopupMenu, e->globalPos());
            e->accept();
            return;
        }
        Q::contextMenuEvent(e);
    }
};

// A control that paints itself on its Canvas: override Paint(), or set
// OnPaint. The canvas is bound while painting; outside of it the canvas
// still measures text.
class TCustomControl : public TControlT<QWidget> {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* const Canvas;
    TNotifyEvent OnPaint;
    // Paint into an image instead of the screen (snapshots, tests).
    QImage PaintToImage();

protected:
    virtual void Paint();
    void paintEvent(QPaintEvent* e) override;
    void ApplyFont() override;
};

// A control that paints itself in a scrolling area (grids): Paint() draws
// the visible part of the viewport on Canvas; the scroll bars are Qt's.
class TCustomScrollControl : public TControlT<QAbstractScrollArea> {
public:
    explicit TCustomScrollControl(TComponent* AOwner);
    ~TCustomScrollControl() override;
    TCanvas* const Canvas;
    TNotifyEvent OnPaint;
    // The scroll ranges (0 .. max) and positions in pixels or rows, as the
    // control counts them.
    void SetScrollRange(int horzMax, int vertMax);
    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int v);
    void SetVertPosition(int v);
    TNotifyEvent OnScroll;
    QImage PaintToImage();

protected:
    virtual void Paint();
    void paintEvent(QPaintEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void ApplyFont() override;
};

// The class library's paint box: a TCustomControl that only has OnPaint.
class TPaintBox : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};
