// Tool buttons with standard captions, the push and speed buttons of the
// dialogs, the flat button edit with its drop-down list, and the pictures
// of the button kinds.
#include "KarstToolBar.h"

#include "QtText.h"
#include "StrUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;

// ---- tool button -------------------------------------------------------------------

void TKarstTButton::SetBtnType(const TBtnType& v)
{
    // The kind is stored first because applyCaption reads it from the field.
    btnType_ = v;
    applyCaption();
}

void TKarstTButton::SetDefaultCaption(const bool& v)
{
    // The caption depends on both this flag and the kind, so each setter runs applyCaption again.
    defaultCaption_ = v;
    applyCaption();
}

void TKarstTButton::applyCaption()
{
    const std::string standard = GetBtnCaption(btnType_);
    if (IsCustomCaption(standard)) return;   // custom kinds keep their caption
    if (defaultCaption_) {
        if (remembered_ != standard) remembered_ = GetCaption();
        SetCaption(standard);
    } else {
        SetCaption(remembered_);
    }
}

bool ApplyToolBarRights(TToolBar* bar, const std::function<bool(int)>& hasRight)
{
    // Printing is decided before the bar is looked at, so a caller without a bar still gets the
    // answer. An empty hasRight means everything is allowed.
    const bool canPrint = hasRight ? hasRight(10) : true;
    if (!bar) return canPrint;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        TToolButton* b = bar->Buttons(i);
        // Buttons already hidden are passed over, so this function can hide buttons but never
        // shows one. Running it again with wider rights does not bring back what an earlier run
        // hid.
        if (!b || !b->GetVisible()) continue;
        auto* kb = dynamic_cast<TKarstTButton*>(b);
        bool allowed;
        // A print button follows right 10 whatever its Tag says.
        if (kb && kb->GetBtnType() == tbtPrint) allowed = canPrint;
        else allowed = b->Tag == 0 || !hasRight || hasRight(b->Tag);
        b->SetVisible(allowed);
    }
    return canPrint;
}

namespace karst::controls::Internal {
// Works out the caption for a newly set kind, for the newer and older buttons alike. The empty
// kind clears it, a standard kind replaces it, and a custom kind leaves the caller's own caption
// alone.
void ApplyKindCaption(std::string& caption, const std::string& standard, bool none)
{
    if (none) {
        caption.clear();
        return;
    }
    if (!IsCustomCaption(standard)) caption = standard;
}
} // namespace karst::controls::Internal

// ---- push and speed buttons -------------------------------------------------------------

TSBitbtn::TSBitbtn(TComponent* AOwner) : TBitBtn(AOwner) { setMouseTracking(true); }

void TSBitbtn::SetBtntype(const TBtnType& v)
{
    btntype_ = v;
    applyKind(GetBtnCaption(v), v == tbtNone, GetBtnImageIndex(v));
    // A 取消 button of a dialog answers Esc, as the dialogs' cancel buttons do.
    if (v == tbtCancel)
        Cancel = true;
}

void TSBitbtn::applyKind(const std::string& standard, bool none, int tag)
{
    BtnTag = tag;
    // The caption is read, adjusted and written back, so that a custom kind writes back exactly
    // what was there.
    std::string caption = GetCaption();
    karst::controls::Internal::ApplyKindCaption(caption, standard, none);
    SetCaption(caption);
}

void TSBitbtn::mouseMoveEvent(QMouseEvent* e)
{
    // Mouse tracking from the constructor brings these moves without a pressed button, so the
    // handler can run many times during one pass over the button.
    Fire(OnHintEvent, this);
    TBitBtn::mouseMoveEvent(e);
}

TSSpeedBtn::TSSpeedBtn(TComponent* AOwner) : TSpeedButton(AOwner) { setMouseTracking(true); }

void TSSpeedBtn::SetBtntype(const TBtnType& v)
{
    btntype_ = v;
    // Unlike TSBitbtn, a speed button gets no Esc handling for the cancel kind.
    applyKind(GetBtnCaption(v), v == tbtNone, GetBtnImageIndex(v));
}

void TSSpeedBtn::applyKind(const std::string& standard, bool none, int tag)
{
    BtnTag = tag;
    std::string caption = GetCaption();
    karst::controls::Internal::ApplyKindCaption(caption, standard, none);
    SetCaption(caption);
}

void TSSpeedBtn::mouseMoveEvent(QMouseEvent* e)
{
    Fire(OnHintEvent, this);
    TSpeedButton::mouseMoveEvent(e);
}

// ---- the drop-down list -----------------------------------------------------------------------

TccPopupListbox::TccPopupListbox(TComponent* AOwner) : TListBox(AOwner)
{
    // Floats above the form without a parent window and never takes the
    // activation from it.
    setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Typing has to stay in the edit while the list is open: its key handlers steer the list, and
    // losing the focus there would close it.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    hide();
    // The clock is a replaceable function giving milliseconds. The timer is static, so all lists
    // share it, and it starts at the first call.
    TickCount = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return std::int64_t(timer.elapsed());
    };
}

// Finds an item by typed letters. True means the character was used up, and the edit then drops
// it; false lets it through to the edit.
bool TccPopupListbox::SearchKey(char32_t ch)
{
    // Backspace (8) and Esc (27) forget the typed prefix but are not consumed.
    if (ch == 8 || ch == 27) {
        search_.clear();
        return false;
    }
    if (ch < 32) return false;
    const std::int64_t now = TickCount ? TickCount() : 0;
    // The pause is measured from the previous key, not from the first. "a" and "b" in quick
    // succession search for "ab"; after more than SearchResetMs between them, only "b" is searched
    // for.
    if (now - lastKey_ > SearchResetMs) search_.clear();
    lastKey_ = now;
    QString s = Q(search_);
    // The length is taken from the QString, so the limit counts UTF-16 units and not the bytes of
    // search_. At the limit a further character is swallowed without lengthening the prefix.
    if (s.size() < MaxSearch) search_ += S(QString::fromUcs4(&ch, 1));
    const QString prefix = Q(search_);
    for (int i = 0; i < count(); ++i) {
        // The first item with the prefix wins, ignoring case. If none fits, the selection stays
        // and the key still counts as used.
        if (item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            SetItemIndex(i);
            break;
        }
    }
    return true;
}

// ---- the flat button edit ------------------------------------------------------------------------

TKarstBtnEdit::TKarstBtnEdit(TComponent* AOwner) : TControlT<QWidget>(AOwner)
{
    edit_ = new TEdit(this);
    edit_->Name = "Edit";
    edit_->SetBorderStyle(bsNone);
    edit_->SetBounds(0, 0, 144, 18);
    button_ = new TSpeedButton(this);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->Cursor = crArrow;
    // Focus given to the whole control lands in the edit, where the key handlers below are
    // attached.
    setFocusProxy(edit_);

    edit_->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        // The order matters: the drop-down has first claim, then OnCtrlKeyDown, and OnEditKeyDown
        // fires only if the key has not been set to 0 by then.
        if (DropDownKey(key, shift)) {
            key = 0;
            return;
        }
        if (OnCtrlKeyDown) Fire(OnCtrlKeyDown, this, static_cast<TControl*>(edit_), key, shift);
        if (key && OnEditKeyDown) Fire(OnEditKeyDown, this);
    };
    edit_->OnKeyPress = [this](TObject*, char32_t& ch) {
        // Characters search the list only while it is open; setting ch to 0 keeps a used one out
        // of the text.
        if (dropped_ && list_ && list_->SearchKey(ch)) ch = 0;
    };
    edit_->OnExit = [this](TObject*) {
        // Leaving the edit closes the list without taking its selection.
        if (dropped_) CloseUp(false);
    };
    edit_->OnDblClick = [this](TObject*) {
        // With no popup kind a double click in the text acts as a click on the button.
        if (popupKind_ == 0) Fire(buttonClick_, this);
    };
    button_->OnClick = [this](TObject*) { Fire(buttonClick_, this); };
    // This comes last because SetBounds lays out the edit and the button, which must exist by
    // then.
    SetBounds(GetLeft(), GetTop(), 160, 19);
}

TKarstBtnEdit::~TKarstBtnEdit()
{
    // The list floats without a parent widget: it goes with the control.
    delete list_;
}

std::string TKarstBtnEdit::GetText() const { return edit_->GetText(); }
void TKarstBtnEdit::SetText(const std::string& v) { edit_->SetText(v); }
std::string TKarstBtnEdit::GetBtnCaption() const { return button_->GetCaption(); }
void TKarstBtnEdit::SetBtnCaption(const std::string& v) { button_->SetCaption(v); }
bool TKarstBtnEdit::GetButtonEnabled() const { return button_->GetEnabled(); }
void TKarstBtnEdit::SetButtonEnabled(const bool& v) { button_->SetEnabled(v); }
TColor TKarstBtnEdit::GetBKColor() const { return edit_->GetColor(); }

void TKarstBtnEdit::SetBKColor(const TColor& v)
{
    // The edit and the area around it are painted separately, so both take the colour; GetBKColor
    // reads the edit's.
    edit_->SetColor(v);
    TControl::SetColor(v);
}

void TKarstBtnEdit::SetBottomLineColor(const TColor& v)
{
    bottomLineColor_ = v;
    update();
}

TBitmap* TKarstBtnEdit::Glyph() const { return button_->Glyph; }

void TKarstBtnEdit::SetOnButtonClick(TNotifyEvent handler) { buttonClick_ = std::move(handler); }

// The result is null until popup kind 2 has been set once, so set the kind before filling the
// items.
TStrings* TKarstBtnEdit::Items() const { return list_ ? list_->Items : nullptr; }

void TKarstBtnEdit::SetPopupKind(int kind)
{
    if (kind == popupKind_) return;
    popupKind_ = kind;
    if (kind == 2) {
        // The list is made on first need and kept when the kind changes, so its items survive a
        // switch away from kind 2 and back.
        if (!list_) {
            list_ = new TccPopupListbox(this);
            list_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
                // A left release inside the list takes the selected item; one outside it closes
                // the list and keeps the old text.
                if (b == mbLeft && dropped_) CloseUp(list_->rect().contains(x, y));
            };
        }
    } else if (list_) {
        // An open list is closed properly first, so that dropped_ does not stay true for a list
        // that can no longer be used.
        if (dropped_) CloseUp(false);
        list_->hide();
    }
    const bool arrow = kind != 0;
    SetCursor(arrow ? crArrow : crDefault);
    edit_->SetCursor(arrow ? crArrow : crIBeam);
}

void TKarstBtnEdit::DropDown()
{
    if (popupKind_ != 2 || !list_ || dropped_) return;
    list_->SetColor(edit_->GetColor());
    // The font has to be set before the metrics below are taken, as width and height are both
    // computed from it.
    list_->Font->Assign(*Font);
    // The old selection is cleared so that the loop can pick the first item equal to the current
    // text, ignoring case. If none matches, nothing is selected.
    list_->SetItemIndex(-1);
    const QString text = Q(GetText());
    int widest = 0;
    QFontMetrics fm(list_->font());
    for (int i = 0; i < list_->count(); ++i) {
        QString t = list_->item(i)->text();
        widest = std::max(widest, fm.horizontalAdvance(t) + 8);
        if (list_->GetItemIndex() < 0 && t.compare(text, Qt::CaseInsensitive) == 0) list_->SetItemIndex(i);
    }
    // The list is at least as wide as the control and grows to fit its longest item.
    const int w = std::max(GetWidth(), widest + 2 * list_->frameWidth());
    // An empty list still shows one row, and 20 items show 8. With 5 items, a font height of 16
    // and a frame of 1, the height below is 5 * 16 + 2 = 82.
    const int rows = std::clamp(list_->count(), 1, 8);
    const int h = rows * std::max(11, fm.height()) + 2 * list_->frameWidth();
    QPoint below = mapToGlobal(QPoint(0, height()));
    QScreen* screen = this->screen();
    // If the list would run past the bottom of the screen it opens upwards, starting h above the
    // control so that its lower edge meets the control's top.
    if (screen && below.y() + h > screen->geometry().bottom()) below = mapToGlobal(QPoint(0, -h));
    list_->setGeometry(below.x(), below.y(), w, h);
    list_->show();
    dropped_ = true;
    // The edit needs the focus because the list takes none, and the edit's handlers pass the keys
    // on.
    edit_->SetFocus();
}

void TKarstBtnEdit::CloseUp(bool accept)
{
    if (!list_ || !dropped_) return;
    const int i = list_->GetItemIndex();
    const std::string chosen = i >= 0 ? list_->Items->Get(i) : std::string();
    list_->hide();
    // The state is reset before the text is set, so code reacting to the new text already finds
    // the list closed.
    dropped_ = false;
    // With nothing selected, or a read-only edit, accepting changes nothing.
    if (accept && i >= 0 && !edit_->GetReadOnly()) SetText(chosen);
}

// Handles a key for the drop-down and returns true when it is used up; on false the edit's handler
// offers it to the control's own events.
bool TKarstBtnEdit::DropDownKey(WORD key, TShiftState shift)
{
    if (popupKind_ != 2 || !list_) return false;
    const bool alt = shift.Contains(ssAlt);
    // Alt with Up or Down opens a closed list and closes an open one, taking the selection.
    if (alt && (key == VK_UP || key == VK_DOWN)) {
        if (dropped_) CloseUp(true);
        else DropDown();
        return true;
    }
    if (!dropped_) return false;
    if (key == VK_RETURN && !alt) {
        CloseUp(true);
        return true;
    }
    if (key == VK_ESCAPE && !alt) {
        CloseUp(false);
        return true;
    }
    // Other keys go to the list, so the arrows move its selection.
    const int n = list_->count();
    // The index is -1 when nothing is selected, so in a filled list Down then goes to item 0.
    int i = list_->GetItemIndex();
    switch (key) {
    case VK_UP: i = std::max(0, i - 1); break;
    case VK_DOWN: i = std::min(n - 1, i + 1); break;
    case VK_HOME: i = n > 0 ? 0 : -1; break;
    case VK_END: i = n - 1; break;
    case VK_PRIOR: i = std::max(0, i - 8); break;
    // A page is 8 items, the most rows DropDown shows. In a list of 20, paging down from item 15
    // stops at 19.
    case VK_NEXT: i = std::min(n - 1, i + 8); break;
    // Letters end up here: they are left alone as keys and reach SearchKey later as characters.
    default: return false;
    }
    list_->SetItemIndex(i);
    // Even at either end of the list the key counts as used, so the edit's caret does not move.
    return true;
}

void TKarstBtnEdit::SetBounds(int l, int t, int w, int h)
{
    TControlT<QWidget>::SetBounds(l, t, w, h);
    LayoutParts();
}

void TKarstBtnEdit::resizeEvent(QResizeEvent* e)
{
    TControlT<QWidget>::resizeEvent(e);
    // Resizes made by Qt itself do not call SetBounds, so the parts are laid out here too.
    LayoutParts();
}

void TKarstBtnEdit::LayoutParts()
{
    edit_->Name = Name + "Edit";   // the inner edit is named after its control
    const int cw = ClientWidth(), ch = ClientHeight();
    // The right 17 pixels are kept for the button and the bottom 2 for the line. A client area of
    // 160 by 19 gives an edit of 143 by 17 and a button starting at 144.
    const int ew = std::max(0, cw - 17), eh = std::max(0, ch - 2);
    edit_->SetBounds(0, 0, ew, eh);
    // The button is as wide as the style's scroll bar, so its width can differ from the space kept
    // for it.
    button_->SetBounds(ew + 1, 0, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), eh);
    update();
}

void TKarstBtnEdit::mousePressEvent(QMouseEvent* e)
{
    TControlT<QWidget>::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && popupKind_ == 2 && !dropped_) DropDown();
}

void TKarstBtnEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (popupKind_ != 0) return;   // double clicks are ignored with a drop-down
    TControlT<QWidget>::mouseDoubleClickEvent(e);
}

void TKarstBtnEdit::paintEvent(QPaintEvent*)
{
    // The two-pixel line along the bottom.
    QPainter p(this);
    const int top = std::max(0, ClientHeight() - 2) + 1;
    QColor c = karst::ui::ColorToQColor(bottomLineColor_);
    p.fillRect(0, top, ClientWidth(), 2, c);
}

// ---- pictures ----------------------------------------------------------------------------------

namespace {
QImage standardPicture(QStyle::StandardPixmap sp)
{
    // Icons come from the running application's style, so a QApplication must exist, and a style
    // without the icon may give a null image.
    return QApplication::style()->standardIcon(sp).pixmap(16, 16).toImage();
}

QImage drawnPicture(TBtnType kind)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case tbtPrint:
    case tbtPreview:
    // The three printing kinds share one picture, painted from back to front: paper, printer body,
    // then the printed sheet over it. Preview adds a blue circle.
    case tbtPrinterSetup:
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(4, 1, 8, 6);   // paper
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(1, 6, 14, 6);  // printer
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(4, 10, 8, 5);
        if (kind == tbtPreview) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0, 0, 160), 1.5));
            p.drawEllipse(8, 8, 5, 5);
        }
        break;
    case tbtNew:
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(2, 1, 10, 14);
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(11, 5, 11, 13);
        p.drawLine(7, 9, 15, 9);
        break;
    case tbtEdit:
        p.setPen(QPen(QColor(180, 120, 0), 3));
        p.drawLine(3, 13, 13, 3);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawLine(2, 14, 4, 12);
        break;
    case tbtDelete:
    case tbtDeleteRow:
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case tbtSearch:
    case tbtFilter:
    case tbtLocate:
    case tbtView:
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawEllipse(2, 2, 8, 8);
        p.drawLine(9, 9, 14, 14);
        break;
    // Every kind without a drawing of its own gets the same grey rounded square.
    default:
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(210, 210, 210));
        p.drawRoundedRect(2, 2, 12, 12, 2, 2);
        break;
    }
    return img;
}
} // namespace

// Picks the style's icon where one fits and a drawing otherwise. Related kinds share an icon, so
// the picture alone does not identify a kind.
QImage BtnTypePicture(TBtnType kind)
{
    switch (kind) {
    case tbtOk: return standardPicture(QStyle::SP_DialogOkButton);
    case tbtCancel: return standardPicture(QStyle::SP_DialogCancelButton);
    case tbtSave:
    case tbtSaveAs:
    case tbtSaveToDraft:
    case tbtExport: return standardPicture(QStyle::SP_DialogSaveButton);
    case tbtHelp: return standardPicture(QStyle::SP_DialogHelpButton);
    case tbtExit:
    case tbtClose: return standardPicture(QStyle::SP_DialogCloseButton);
    case tbtYes: return standardPicture(QStyle::SP_DialogYesButton);
    case tbtNo: return standardPicture(QStyle::SP_DialogNoButton);
    case tbtRefresh: return standardPicture(QStyle::SP_BrowserReload);
    case tbtMoveUp: return standardPicture(QStyle::SP_ArrowUp);
    case tbtMoveDown: return standardPicture(QStyle::SP_ArrowDown);
    case tbtReturn: return standardPicture(QStyle::SP_FileDialogToParent);
    case tbtFirst: return standardPicture(QStyle::SP_MediaSkipBackward);
    case tbtPrev: return standardPicture(QStyle::SP_ArrowBack);
    case tbtNext: return standardPicture(QStyle::SP_ArrowForward);
    case tbtLast: return standardPicture(QStyle::SP_MediaSkipForward);
    case tbtList:
    case tbtColumnSet: return standardPicture(QStyle::SP_FileDialogDetailedView);
    case tbtAbort: return standardPicture(QStyle::SP_BrowserStop);
    default: return drawnPicture(kind);
    }
}

void LoadBtnTypeImages(TImageList* list)
{
    if (!list) return;
    // Images are added in the order of the ordinals, so in a list that starts empty, image n
    // belongs to kind n. Skipping a kind would shift all the later ones.
    for (int i = 0; i < BtnTypeCount; ++i) {
        QImage img = BtnTypePicture(TBtnType(i));
        // A missing style icon is replaced by the plain square, which keeps the count at one image
        // per kind.
        if (img.isNull()) img = drawnPicture(tbtNone);
        // Images are stretched to the list's own size; if that is not square, the proportions are
        // not kept.
        list->AddImage(img.scaled(list->Width, list->Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
