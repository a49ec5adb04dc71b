// The labelled input controls: label placement, the button edit with its
// keystroke filter, picker request and check on leaving, the empty date,
// the combo box's hidden values and the label label.
#include "KarstLabelCtrls.h"

#include "FigureText.h"
#include "Format.h"
#include "Gbk.h"
#include "KarstOther.h"
#include "LiteralCaption.h"
#include "QtText.h"
#include "StrUtils.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;

namespace {
// Figures are read to the eight places a quantity or a price may keep.
constexpr const char* kNumberFormat = "0.00000000";
// The bounds an edit is made with suit integers; a figure's edit left at
// them holds what the books keep to the cent in fifteen digits, so that an
// amount of tens of billions is not taken as 100,000,000.
constexpr double kDefaultMin = -100000000.0;
// Both defaults must stay equal to the initial minValue_ and maxValue_ of TSBtnEdit: ExitCheck
// recognises an untouched bound by comparing with ==. A bound set by hand to exactly this value
// counts as untouched too.
constexpr double kDefaultMax = 100000000.0;
constexpr double kMostFigure = 9999999999999.99;

// A figure as plain digits: no exponent for a few hundred-millionths.
std::string figureText(double v)
{
    // 0.00000012 lies below the 0.0001 limit and is written through the fixed pattern; 0.5 and 0
    // go to FloatToText.
    if (v != 0 && std::fabs(v) < 0.0001)
        return FormatFloat("0.########", v);
    std::string out;
    FloatToText(out, v);
    return out;
}

// A one-colour strip used as a border line. The fill has to be switched on, since a plain child
// widget does not paint its palette's Window colour by itself, and mouse events pass through to
// what lies beneath.
QWidget* makeLine(QWidget* parent, const QColor& c)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// Asked anew at each layout, so the button's width follows the style in use.
int scrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
} // namespace

// ---- TSEdit -------------------------------------------------------------------------

TSEdit::TSEdit(TComponent* AOwner) : TEdit(AOwner) {}

// `text` is the content before the character goes in, which is how a second point or minus is
// refused: "1.5" takes no further ".". Where the character would land is not looked at; the result
// is read as a whole in TSBtnEdit::ExitCheck.
bool TSEdit::AcceptsChar(TDataType kind, const std::string& text, char32_t ch)
{
    const bool digit = ch >= '0' && ch <= '9';
    switch (kind) {
    case dtAmount:
    case dtPrice:
    case dtTaxRate:
    case dtTaxPrice:
    case dtNum:
    case dtDouble:
        // 8 is backspace. keyPressEvent lets control characters by without asking, so this matters
        // to direct callers.
        if (digit || ch == 8) return true;
        if (ch == '.') return text.find('.') == std::string::npos;
        if (ch == '-') return text.find('-') == std::string::npos;
        return false;
    case dtInteger:
        if (digit || ch == 8) return true;
        if (ch == '-') return text.find('-') == std::string::npos;
        return false;
    case dtIntegerPlus:
        return digit || ch == 8;
    case dtString:
    case dtDate:
    default:
        return true;
    }
}

void TSEdit::keyPressEvent(QKeyEvent* e)
{
    // Only typed characters are filtered; editing keys and shortcuts pass.
    const QString t = e->text();
    // Arrow keys carry no text, and Enter, Tab, Backspace or Ctrl+C carry a control character
    // below 32 (space).
    if (!t.isEmpty() && t.at(0).unicode() >= 32) {
        // Converted to UCS-4 so that a character stored as a surrogate pair is judged as one code
        // point, not by its first half.
        char32_t ch = t.toUcs4().value(0);
        if (!AcceptsChar(dataType_, GetText(), ch)) {
            // Accepted although dropped: an ignored key event would travel on to the parent
            // widget.
            e->accept();
            return;
        }
    }
    TEdit::keyPressEvent(e);
}

// ---- label ----------------------------------------------------------------------------

TSBoundLabel::TSBoundLabel(TControl* AOwner) : TLabel(AOwner)
{
    // A label placed left or above depends on its own size, so it must be placed again when its
    // text resizes it. OnPlaceRequest is still empty until LabelLink sets it.
    OnResize = [this](TObject*) {
        if (OnPlaceRequest) OnPlaceRequest();
    };
}

namespace karst::controls::Internal {

// For a control at (100, 50) of 120 x 21, a label of 40 x 15 and spacing 3: left gives (100-40-3,
// 50+(21-15)/2) = (57, 53), above gives (100, 32), right gives (223, 53). An unknown position
// counts as left.
TPoint LabelPlace(TLabelPosition pos, int spacing, int l, int t, int w, int h, int lw, int lh)
{
    switch (pos) {
    case lpAbove: return {l, t - lh - spacing};
    case lpBelow: return {l, t + h + spacing};
    case lpRight: return {l + w + spacing, t + (h - lh) / 2};
    case lpLeft:
    default: return {l - lw - spacing, t + (h - lh) / 2};
    }
}

LabelLink::LabelLink(TControl* control, TSBoundLabel* label, bool enabledFollows)
    : control_(control), label_(label), enabledFollows_(enabledFollows)
{
    label_->FocusControl = control;
    // The callback captures this link, which is why the class cannot be copied and why the
    // destructor deletes the label.
    label_->OnPlaceRequest = [this] { Place(); };
    // Kept hidden until applyVisible finds a parent and a caption; a parentless widget that is
    // shown becomes a window of its own.
    label_->hide();
}

// The parent may have destroyed the label first. The QPointer then reads null and nothing is
// deleted twice.
LabelLink::~LabelLink()
{
    // The label lives on the control's parent, not inside the control.
    if (label_) delete label_.data();
}

// Reads the control's current geometry each time, so repeated calls from SetBounds, the move and
// resize events and the label itself do no harm. It moves the label without resizing it, and so
// does not set off another place request.
void LabelLink::Place()
{
    if (!label_) return;   // a destroyed label ignores position changes
    TPoint p = LabelPlace(pos_, spacing_, control_->GetLeft(), control_->GetTop(), control_->GetWidth(),
                          control_->GetHeight(), label_->width(), label_->height());
    label_->move(p.X, p.Y);
}

// Runs at the end of the TSLabelled constructor and after each SetParent. The label must be a
// sibling of the control before it is placed, because both positions are counted from the same
// parent.
void LabelLink::ParentChanged()
{
    if (!label_) return;
    QWidget* parent = control_->Widget()->parentWidget();
    // Qt hides a widget when its parent is set, so applyVisible has to come after this. An
    // unchanged parent is left alone.
    if (label_->parentWidget() != parent) label_->setParent(parent);
    label_->setLayoutDirection(control_->Widget()->layoutDirection());
    if (enabledFollows_) label_->setEnabled(control_->Widget()->isEnabled());
    // isHidden tells the control's own state; isVisible would also be false while the form around
    // it is not shown yet.
    controlVisible_ = !control_->Widget()->isHidden();
    Place();
    applyVisible();
}

void LabelLink::ControlVisible(bool v)
{
    controlVisible_ = v;
    applyVisible();
}

void LabelLink::ControlEnabled(bool v)
{
    // TSBtnEditRecord passes enabledFollows as false, so the label of a picker edit stays enabled
    // when its edit is disabled.
    if (label_ && enabledFollows_) label_->setEnabled(v);
}

void LabelLink::SetPosition(TLabelPosition p)
{
    pos_ = p;
    Place();
}

void LabelLink::SetSpacing(int s)
{
    spacing_ = s;
    Place();
}

void LabelLink::SetVisibleFlag(bool v)
{
    // Held apart from controlVisible_, so that hiding and showing the control brings the label
    // back as LabelVisible last had it.
    visible_ = v;
    applyVisible();
}

std::string LabelLink::Caption() const { return label_ ? label_->GetCaption() : std::string(); }

void LabelLink::SetCaption(const std::string& c)
{
    if (!label_) return;
    label_->SetCaption(c);
    // The new text may have changed the label's size, and going between empty and non-empty
    // changes whether it shows at all.
    Place();
    applyVisible();
}

void LabelLink::applyVisible()
{
    if (!label_) return;
    // The label shows with its control while LabelVisible is on and is
    // hidden with it; a label without a caption has nothing to show.
    label_->setVisible(visible_ && controlVisible_ && label_->parentWidget() != nullptr &&
                       !label_->GetCaption().empty());
}

// ---- TSBtnEditRecord ------------------------------------------------------------------

TSBtnEditRecord::TSBtnEditRecord(TComponent* AOwner) : TSLabelled<TSBtnEdit>(AOwner, false)
{
    Glyph()->SetImage(BtnEditGlyph());
    button_->GlyphChanged();
}

} // namespace karst::controls::Internal

// A kind missing from this list accepts free text, so a new picker kind has to be added here.
// ExitCheck consults it for texts only, not for the number and date types.
bool IsPickerOnlyKind(TPararType kind)
{
    switch (kind) {
    case bBtype:
    case bGtype:
    case bUtype:
    case bPtype:
    case bCType:
    case bBrand:
    case bEType:
    case bDType:
    case bArea:
    case bOperator:
    case bSType2:
    case bSummary:
    case bType:
    case bFBType:
        return true;
    default:
        return false;
    }
}

QImage BtnEditGlyph()
{
    QImage img(12, 12, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // Three dots of 2 x 2 pixels at columns 1, 5 and 9, rows 8 and 9. Without a pen drawRect
    // covers exactly that size; an outline would widen each dot.
    for (int x : {1, 5, 9}) p.drawRect(x, 8, 2, 2);
    return img;
}

// ---- TSBtnEdit ---------------------------------------------------------------------------

TSBtnEdit::TSBtnEdit(TComponent* AOwner) : TControlT<QWidget>(AOwner)
{
    edit_ = new TSEdit(this);
    edit_->Name = "Edit";
    button_ = new TSpeedButton(this);
    // A click must not take the focus from the edit: that would run editExit, and with it
    // ExitCheck, before the picker is asked for.
    button_->setFocusPolicy(Qt::NoFocus);
    topLine_ = makeLine(this, QColor(128, 128, 128));
    bottomLine_ = makeLine(this, QColor(255, 255, 255));
    // A child of the edit, not of this control, so its position in LayoutParts counts from the
    // edit's corner.
    underline_ = makeLine(edit_, QColor(0, 0, 0));
    setFocusProxy(edit_);
    // Without tracking, mouse moves arrive only while a button is held, and OnHintEvent would not
    // follow plain hovering.
    edit_->setMouseTracking(true);

    edit_->OnEnter = [this](TObject*) { editEnter(); };
    edit_->OnExit = [this](TObject*) { editExit(); };
    edit_->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { editKeyDown(key, shift); };
    edit_->OnDblClick = [this](TObject*) { editDblClick(); };
    edit_->OnChange = [this](TObject*) { textChanged(); };
    edit_->OnMouseMove = [this](TObject*, TShiftState, int, int) { Fire(OnHintEvent, this); };
    edit_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        // Raised on release and only inside the edit, so a press dragged out of it is no click.
        if (b == mbLeft && edit_->rect().contains(x, y)) Fire(OnClick, this);
    };
    button_->OnClick = [this](TObject*) { buttonClicked(); };

    savedColor_ = color_;
    edit_->SetColor(color_);
    // Comes last because it runs LayoutParts, which touches each of the parts created above.
    SetBounds(GetLeft(), GetTop(), 120, 21);
}

TSBtnEdit::~TSBtnEdit() = default;

std::string TSBtnEdit::GetText() const { return edit_->GetText(); }

// A blank text drops the record's id with it, even if the edit reports no change. Any other text
// leaves Typeid as it was, so a handler that writes a picked record sets both.
void TSBtnEdit::SetText(const std::string& v)
{
    edit_->SetText(v);
    if (Trim(v).empty()) typeid_.clear();
}

void TSBtnEdit::SetTypeid(const std::string& v)
{
    // A short text of the class library: at most 255 bytes.
    typeid_ = v.size() > 255 ? gbk::leftBytes(v, 255) : v;
}

TDataType TSBtnEdit::GetDataType() const { return edit_->GetDataType(); }
void TSBtnEdit::SetDataType(const TDataType& v) { edit_->SetDataType(v); }

void TSBtnEdit::SetBtnVisible(const bool& v)
{
    btnVisible_ = v;
    LayoutParts();
}

bool TSBtnEdit::GetBtnEnabled() const { return button_->GetEnabled(); }
void TSBtnEdit::SetBtnEnabled(const bool& v) { button_->SetEnabled(v); }
std::string TSBtnEdit::GetBtnCaption() const { return button_->GetCaption(); }
void TSBtnEdit::SetBtnCaption(const std::string& v) { button_->SetCaption(v); }
TBitmap* TSBtnEdit::Glyph() const { return button_->Glyph; }

void TSBtnEdit::SetFlat(const bool& v)
{
    flat_ = v;
    // Overwrites the border style, so a BorderStyle of one's own has to be set after Flat.
    edit_->SetBorderStyle(v ? bsNone : bsSingle);
    LayoutParts();
}

// Reports the colour the control has without the focus, even while the edit is showing
// focusColor_.
TColor TSBtnEdit::GetColor() const { return focused_ ? savedColor_ : color_; }

void TSBtnEdit::SetColor(const TColor& v)
{
    // The new colour waits in savedColor_ and is applied by editExit; the edit keeps its focus
    // colour until then.
    if (focused_) {
        savedColor_ = v;
        return;
    }
    color_ = v;
    savedColor_ = v;
    edit_->SetColor(v);
}

TFormBorderStyle TSBtnEdit::GetBorderStyle() const { return edit_->GetBorderStyle(); }
void TSBtnEdit::SetBorderStyle(const TFormBorderStyle& v) { edit_->SetBorderStyle(v); }
bool TSBtnEdit::GetEnabled() const { return edit_->GetEnabled(); }

// The state lives in the two parts, and GetEnabled reads it from the edit. This also overrides an
// earlier SetBtnEnabled.
void TSBtnEdit::SetEnabled(const bool& v)
{
    edit_->SetEnabled(v);
    button_->SetEnabled(v);
}

bool TSBtnEdit::GetReadOnly() const { return edit_->GetReadOnly(); }
void TSBtnEdit::SetReadOnly(const bool& v) { edit_->SetReadOnly(v); }
int TSBtnEdit::GetMaxLength() const { return edit_->GetMaxLength(); }
void TSBtnEdit::SetMaxLength(const int& v) { edit_->SetMaxLength(v); }

void TSBtnEdit::SetFocus()
{
    TControl::SetFocus();
    edit_->SetFocus();
}

// Lays out at once, since Qt holds back the resize event of a widget that is not shown.
// resizeEvent covers size changes that do not come through here.
void TSBtnEdit::SetBounds(int l, int t, int w, int h)
{
    TControlT<QWidget>::SetBounds(l, t, w, h);
    LayoutParts();
}

void TSBtnEdit::resizeEvent(QResizeEvent* e)
{
    TControlT<QWidget>::resizeEvent(e);
    LayoutParts();
}

// With a width of 120, a height of 21 and a 17 pixel scroll bar, the button starts at 103 and the
// edit is 104 wide, so they overlap by one pixel; raising the button at the end keeps its edge on
// top.
void TSBtnEdit::LayoutParts()
{
    edit_->Name = Name + "Edit";   // the inner edit is named after its control
    const int w = GetWidth(), h = GetHeight();
    const int bw = scrollBarWidth();
    const int ew = btnVisible_ ? w - bw + 1 : w;
    button_->SetBounds(w - bw, 2, bw, std::max(0, h - 4));
    edit_->SetBounds(0, flat_ ? 3 : 0, ew, h);
    topLine_->setGeometry(flat_ ? w + 2 : 0, 0, w, 1);
    bottomLine_->setGeometry(0, h - 1, w, 1);
    // In the flat look the edit starts 3 pixels down, so row h - 5 of the edit is row h - 2 of the
    // control: 16 becomes 19 for a height of 21.
    underline_->setGeometry(flat_ ? 0 : w + 10, h - 5, std::max(0, ew - 2), 1);
    // The flat button shows only with the focus, which is why editEnter and editExit lay out again
    // when flat_ is set.
    const bool showButton = btnVisible_ && (!flat_ || focused_);
    button_->SetVisible(showButton);
    topLine_->setVisible(btnVisible_ && !flat_);
    bottomLine_->setVisible(btnVisible_ && !flat_);
    underline_->setVisible(flat_);
    button_->raise();
}

// The focus comes first so that editEnter has stored lastText_ before the handler writes a new
// text. For a picker-only kind the handler must set LastText as well as Text, or ExitCheck puts
// the old text back. The answer in modifyed is not used here, and OnBtnClick follows in either
// case.
void TSBtnEdit::buttonClicked()
{
    edit_->SetFocus();
    bool modifyed = false;
    Fire(OnSelectBasic, this, std::string("BTNCLICK"), modifyed);
    Fire(OnBtnClick, this);
}

void TSBtnEdit::editEnter()
{
    lastText_ = GetText();
    // A second enter without an exit must not overwrite a colour that SetColor has left in
    // savedColor_ meanwhile.
    if (!focused_) {
        focused_ = true;
        savedColor_ = color_;
        edit_->SetColor(focusColor_);
    }
    if (flat_) LayoutParts();
    Fire(OnHintEvent, this);
    Fire(OnEnter, this);
}

void TSBtnEdit::editExit()
{
    // Checked before OnExit is raised, so its handlers read the corrected text.
    ExitCheck();
    if (focused_) {
        focused_ = false;
        color_ = savedColor_;
        edit_->SetColor(color_);
    }
    if (flat_) LayoutParts();
    Fire(OnExit, this);
}

void TSBtnEdit::editKeyDown(WORD& key, TShiftState shift)
{
    // Starts true so that Enter moves on to the next control when no picker handler is set. With a
    // handler it is reset, and the move depends on the answer: true raises OnSelectNextC and uses
    // up the key, false stays here and leaves the key as it is.
    bool modifyed = true;
    bool picked = false;
    if (key == VK_RETURN && OnSelectBasic) {
        modifyed = false;
        Fire(OnSelectBasic, this, std::string("KEYDOWN"), modifyed);
        picked = modifyed;
    }
    Fire(OnKeyDown, this, key, shift);
    if (key == VK_RETURN && SelectNextC && modifyed) Fire(OnSelectNextC, this);
    // Enter that resolved a pick is spent on it: the window's default
    // button and key handler do not act on it as well (a condition box
    // would be confirmed before its other fields are filled in).
    if (key == VK_RETURN && picked) key = 0;
}

void TSBtnEdit::editDblClick()
{
    bool modifyed = false;
    // No picker is requested while the button is hidden or the edit disabled; OnDblClick is raised
    // regardless.
    if (btnVisible_ && GetEnabled()) Fire(OnSelectBasic, this, std::string("DBLCLICK"), modifyed);
    Fire(OnDblClick, this);
}

void TSBtnEdit::textChanged()
{
    // Cleared before OnChange, so a handler does not see the old id beside an empty text.
    if (Trim(GetText()).empty()) typeid_.clear();
    Fire(OnChange, this);
}

bool TSBtnEdit::PickerOnly() const { return IsPickerOnlyKind(paraType_); }

void TSBtnEdit::ExitCheck()
{
    const std::string text = GetText();
    switch (GetDataType()) {
    case dtAmount:
    case dtPrice:
    case dtTaxRate:
    case dtTaxPrice:
    case dtNum:
    case dtDouble: {
        // A text that is no number reads 0, then is held in the range. A
        // figure pasted grouped (1,234.50) or in full-width digits reads as
        // the number it shows, not as its first digits (1).
        double v = StrToFloatLoose(PlainFigureText(text), kNumberFormat);
        // With untouched bounds 150,000,000 stays as typed; with MaxValue at 100, 250 becomes 100.
        const double lo = minValue_ == kDefaultMin ? -kMostFigure : minValue_;
        const double hi = maxValue_ == kDefaultMax ? kMostFigure : maxValue_;
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        // Tested after the range, so a MinValue of 0 or more turns a negative figure into the
        // minimum without this message.
        if (CheckNegative && v < 0) {
            PlainMessageBox("不能录入负数！", "错误");
            v = 0;
        }
        edit_->SetText(figureText(v));
        break;
    }
    case dtInteger:
    case dtIntegerPlus: {
        std::int64_t v = LeadingInt(PlainFigureText(text));
        // Whole numbers keep the bounds as set, without the widening above: 150,000,000 becomes
        // 100,000,000 by default. Fractions of a bound are cut, so 0.5 to 10.9 allows 0 to 10.
        // std::clamp requires that MinValue is not above MaxValue.
        v = std::clamp<std::int64_t>(v, std::int64_t(std::trunc(minValue_)), std::int64_t(std::trunc(maxValue_)));
        edit_->SetText(std::to_string(v));
        break;
    }
    case dtDate: {
        // An empty date is allowed and raises no message.
        if (IsBlank(text) || Trim(text).empty()) {
            edit_->SetText("");
        } else if (IsBadDateText(text)) {
            edit_->SetText("");
            PlainMessageBox("日期格式输入错误!", "提示");
        } else {
            std::string out;
            ToLocalDateText(text, out);
            edit_->SetText(out);
        }
        break;
    }
    case dtString:
    default:
        // Typing "abc" over "Shop" gives "Shop" again on leaving, while emptying the field is kept
        // and removes the chosen record's id.
        if (PickerOnly()) {
            if (!text.empty()) edit_->SetText(lastText_);
            else typeid_.clear();
        }
        break;
    }
}

// ---- TSEmptyDate --------------------------------------------------------------------------

TSEmptyDate::TSEmptyDate(TComponent* AOwner) : TControlT<QWidget>(AOwner)
{
    mask_ = new TEdit(this);
    mask_->Name = "MaskEdit";
    // Each 9 demands a digit, and the part after the semicolon makes "_" the sign for an unfilled
    // place.
    mask_->setInputMask(QStringLiteral("9999-99-99;_"));
    calendar_ = new TDateTimePicker(this);
    // As with the clear button, using the calendar button leaves the focus in the mask edit, so
    // maskExit does not run in between.
    calendar_->setFocusPolicy(Qt::NoFocus);
    clear_ = new TSpeedButton(this);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->Caption = "清";
    topLine_ = makeLine(this, QColor(128, 128, 128));
    bottomLine_ = makeLine(this, QColor(255, 255, 255));
    rightLine_ = makeLine(this, QColor(255, 255, 255));
    setFocusProxy(mask_);

    // The calendar and the clear button both write into the mask edit, so this one handler reports
    // their changes as well as typing.
    mask_->OnChange = [this](TObject*) { Fire(OnChange, this); };
    mask_->OnExit = [this](TObject*) { maskExit(); };
    calendar_->OnChange = [this](TObject*) { ChooseDate(calendar_->GetDate()); };
    clear_->OnClick = [this](TObject*) { ClearDate(); };
    SetBounds(GetLeft(), GetTop(), 120, 22);
}

std::string TSEmptyDate::GetDateStr() const
{
    std::string t = mask_->GetText();
    // An untouched mask still yields its separators, which count as empty here. One digit is
    // enough to return the whole text, so a half-filled date comes back as it stands and is judged
    // in maskExit.
    for (char c : t)
        if (c != '-' && c != ' ' && c != '_') return t;
    return {};
}

void TSEmptyDate::SetDateStr(const std::string& v) { mask_->SetText(v); }

bool TSEmptyDate::GetTabStopAll() const { return mask_->GetTabStop(); }

// The clear button is left out; GetTabStopAll answers for both from the mask edit.
void TSEmptyDate::SetTabStopAll(const bool& v)
{
    mask_->SetTabStop(v);
    calendar_->SetTabStop(v);
}

void TSEmptyDate::ChooseDate(double date)
{
    std::string out;
    DateToText(out, TDateTime(date));
    mask_->SetText(out);
}

void TSEmptyDate::ClearDate() { mask_->SetText(""); }

void TSEmptyDate::maskExit()
{
    const std::string t = GetDateStr();
    // Unlike the date check of the button edit, a bad date is removed without a message.
    if (!t.empty() && IsBadDateText(t)) mask_->SetText("");
}

void TSEmptyDate::SetBounds(int l, int t, int w, int h)
{
    TControlT<QWidget>::SetBounds(l, t, w, h);
    LayoutParts();
}

void TSEmptyDate::resizeEvent(QResizeEvent* e)
{
    TControlT<QWidget>::resizeEvent(e);
    LayoutParts();
}

// For a width of 120 the clear button starts at 102, the calendar at 81, and the mask edit is 83
// wide, reaching two pixels under the calendar.
void TSEmptyDate::LayoutParts()
{
    const int w = GetWidth(), h = GetHeight();
    clear_->SetBounds(w - 17 - 1, 2, 17, 17);
    calendar_->SetBounds(w - 17 - 21 - 1, 0, 21, h);
    mask_->SetBounds(0, 0, std::max(0, w - 17 - 21 + 1), h);
    topLine_->setGeometry(0, 0, w, 1);
    bottomLine_->setGeometry(0, h - 1, w, 1);
    rightLine_->setGeometry(w, 0, 1, h);
    clear_->raise();
}

// ---- combo box and memo ---------------------------------------------------------------------

TSCustomLabelComBox::TSCustomLabelComBox(TComponent* AOwner) : TSLabelled(AOwner) {}

std::string TSCustomLabelComBox::GetItemValue(int column, int index) const
{
    if (column < 0 || column >= ValueColumns) return {};
    // Looked up with find, so reading a cell that was not written adds nothing to the map.
    auto it = values_[std::size_t(column)].find(index);
    return it == values_[std::size_t(column)].end() ? std::string() : it->second;
}

// Writes outside the columns or with a negative index are dropped silently. Values are keyed by
// item position and this class does not shift them, so they have to be written again when items
// are inserted or removed.
void TSCustomLabelComBox::SetItemValue(int column, int index, const std::string& value)
{
    if (column < 0 || column >= ValueColumns || index < 0) return;
    values_[std::size_t(column)][index] = value;
}

void TSCustomLabelComBox::mousePressEvent(QMouseEvent* e)
{
    // Raised before the base class handles the press, which may open the list.
    Fire(OnHintEvent, this);
    TSLabelled::mousePressEvent(e);
}

void TSCustomLabelMemo::mousePressEvent(QMouseEvent* e)
{
    Fire(ONHintEvent, this);
    TSLabelled::mousePressEvent(e);
}

// ---- label label ------------------------------------------------------------------------------

TSLabelLabel::TSLabelLabel(TComponent* AOwner) : TLabel(AOwner) { recompute(); }

void TSLabelLabel::SetCaptionName(const std::string& v)
{
    name_ = v;
    recompute();
}

void TSLabelLabel::SetCaptionDevide(const std::string& v)
{
    devide_ = v;
    recompute();
}

// The one setter that raises OnAfterChange, after the caption is rebuilt and also when the value
// is the same as before. With the name "Unit" and the value "A&B" the label reads "Unit : A&B", or
// just "A&B" while LabelVisible is off.
void TSLabelLabel::SetCaptionValue(const std::string& v)
{
    value_ = v;
    recompute();
    Fire(OnAfterChange, this);
}

void TSLabelLabel::SetLabelVisible(const bool& v)
{
    labelVisible_ = v;
    recompute();
}

// The label shows a value (a partner, a summary, an operator): an "&" in it
// is shown, not taken for an accelerator.
void TSLabelLabel::recompute() { SetCaption(LiteralCaption(labelVisible_ ? name_ + devide_ + value_ : value_)); }

// ---- check boxes and groups -------------------------------------------------------------------

void TSCheckBox::mousePressEvent(QMouseEvent* e)
{
    // Comes before the box changes: Qt toggles it on release, so a handler still finds the old
    // state.
    Fire(OnHintEvent, this);
    TCheckBox::mousePressEvent(e);
}

void TSRadioButton::mousePressEvent(QMouseEvent* e)
{
    Fire(OnHintEvent, this);
    TRadioButton::mousePressEvent(e);
}

void TSRadioGroup::mousePressEvent(QMouseEvent* e)
{
    // The hint is raised first here too, then the group handles the press as usual.
    Fire(OnHintEvent, this);
    TRadioGroup::mousePressEvent(e);
}
