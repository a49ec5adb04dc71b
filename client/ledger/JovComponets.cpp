/*
 * Edits and paints money amounts as single digits in twelve ruled columns, as on a paper voucher,
 * with a caption strip and some small composite controls around that. The digit model holds the
 * amount as a digit string without its point, and columns count from the right: 1 is 分, 2 is 角, 3
 * is 元. Digit, Backspace and Delete change a copy of the string and pass it through setDigits to
 * SetValue, where the owner can veto it; ShowValue skips both the length check and the veto. The
 * edit control turns keys and clicks into model calls and repaints from the model.
 */
#include "JovComponets.h"

#include "platform/core/Format.h"

#include <QFont>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace karst::ledger {

// Rounds the magnitude to cents before the sign is added, so an amount that rounds to nothing
// carries no minus: -1.5 gives "-1.50", but -0.004 gives "0.00".
std::string JovFixed2(double value)
{
    const double cents = std::round(std::fabs(value) * 100.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4.2f", cents / 100.0);
    std::string s = buf;
    // "%4.2f" pads to four characters; the digit model counts digits only.
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return (value < 0 && cents != 0 ? "-" : "") + s;
}

// ---- digit model ------------------------------------------------------------------

bool TJovVoucherDigits::SetValue(double x)
{
    // Thirteen characters are twelve digits and the point, so 9999999999.99 is the largest amount
    // taken.
    if (JovFixed2(std::fabs(x)).size() > 13)
        return false;
    // The owner sees the amount rounded to cents before anything is stored. If it clears accept,
    // digits, sign and cursor stay as they are here.
    bool accept = true;
    if (OnChange)
        OnChange(accept, std::round(x * 100.0) / 100.0);
    if (!accept)
        return false;
    ShowValue(x);
    return true;
}

void TJovVoucherDigits::ShowValue(double x)
{
    std::string t = JovFixed2(std::fabs(x));
    red_ = x < 0;
    value_ = std::round(x * 100.0) / 100.0;
    t.erase(t.size() - 3, 1);
    digits_ = t;
    // The cursor may stand at most one column left of the leading digit, where a new leading digit
    // can be typed. A shorter figure therefore pulls it back to the right.
    if (cursor_ > std::min(Length() + 1, Columns))
        cursor_ = std::min(Length() + 1, Columns);
}

// A column outside the allowed range is ignored, not clamped; the cursor stays where it was.
void TJovVoucherDigits::SetCursor(int column)
{
    if (column >= 1 && column <= std::min(Length() + 1, Columns))
        cursor_ = column;
}

std::string TJovVoucherDigits::Caption() const
{
    return (red_ ? "-" : "") + digits_.substr(0, digits_.size() - 2) + "." + digits_.substr(digits_.size() - 2);
}

namespace {

// "12345678901.00" as "12,345,678,901.00".
std::string JovThousands(const std::string& plain)
{
    // Expects a figure without a sign, because a minus would be counted as a digit: "-123" would
    // become "-,123". Paint cuts the sign off first.
    const size_t point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole[i];
    }
    return out + (point == std::string::npos ? std::string() : plain.substr(point));
}

} // namespace

// Reads the longest numeric start of the text after dropping the spaces, and gives 0 when that
// holds no digit. "1 234.5abc" gives 1234.5, "1.2.3" gives 1.2, and "1,234" gives 1 because a
// comma ends the number.
double JovParseLoose(const std::string& text)
{
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;
    size_t i = 0;
    std::string num;
    if (i < s.size() && s[i] == '-')
        num += s[i++];
    bool point = false, digits = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == '.' && !point))) {
        if (s[i] == '.')
            point = true;
        else
            digits = true;
        num += s[i++];
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp += s[j++];
        const size_t start = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            exp += s[j++];
        // An exponent counts only with at least one digit, so "12e" and "12e+" both read as 12.
        if (j > start)
            num += exp;
    }
    return std::strtod(num.c_str(), nullptr);
}

// Runs through SetValue, so a text whose amount is too long or vetoed leaves the old figure
// standing.
void TJovVoucherDigits::SetCaption(const std::string& text) { SetValue(JovParseLoose(text)); }

// Puts the point back before the last two digits and applies the current red sign: "1250" becomes
// 12.50, or -12.50 in red. Leading zeros disappear when ShowValue formats the amount again.
bool TJovVoucherDigits::setDigits(const std::string& digits)
{
    const std::string text = digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
    const double v = std::strtod(text.c_str(), nullptr);
    return SetValue(red_ ? -v : v);
}

// In the two decimal columns typing overwrites, so the figure keeps its length; from 元 leftwards
// it inserts to the right of the cursor's digit. From 0.00 with the cursor on 元, 1 makes "0100",
// shown as 1.00, and then 2 makes "1200", 12.00.
bool TJovVoucherDigits::Digit(int digit)
{
    const char ch = static_cast<char>('0' + digit);
    std::string d = digits_;
    const int n = Length();
    if (cursor_ == 1) {
        d[static_cast<size_t>(n - 1)] = ch;
    } else if (cursor_ == 2) {
        // The old 角 digit moves to 分 and the cursor follows, so the next digit typed fills 分: from
        // 0.00, the keys 5 and 7 give 0.50 and then 0.57.
        d[static_cast<size_t>(n - 1)] = d[static_cast<size_t>(n - 2)];
        d[static_cast<size_t>(n - 2)] = ch;
        cursor_ = 1;
    } else if (n >= Columns) {
        // With all columns in use an insertion would exceed the limit of SetValue, so the digit
        // under the cursor is replaced.
        d[static_cast<size_t>(n - cursor_)] = ch;
    } else {
        // One column left of the leading digit the index is 0: in "100" with the cursor on 4,
        // typing 5 gives "5100", which is 51.00.
        d.insert(static_cast<size_t>(n - cursor_ + 1), 1, ch);
    }
    return setDigits(d);
}

bool TJovVoucherDigits::Backspace()
{
    const int n = Length();
    // No digit stands to the left of the cursor, so there is nothing to remove.
    if (cursor_ >= n)
        return false;
    std::string d = digits_;
    if (cursor_ >= 3) {
        // Removes the digit to the left of the cursor, not the one under it: "12300" with the
        // cursor on 3 becomes "1300". As the cursor is below n here, at least three digits remain.
        d.erase(static_cast<size_t>(n - cursor_ - 1), 1);
    } else if (cursor_ == 1) {
        // The 分 digit replaces the 角 digit and the cursor moves with it: 12.57 becomes 12.70. On 角
        // itself the key does nothing, since the digit to its left lies across the decimal point.
        d[static_cast<size_t>(n - 2)] = d[static_cast<size_t>(n - 1)];
        d[static_cast<size_t>(n - 1)] = '0';
        cursor_ = 2;
    } else {
        return false;
    }
    const bool changed = setDigits(d);
    if (value_ == 0)
        cursor_ = 3;
    return changed;
}

bool TJovVoucherDigits::Delete()
{
    const int n = Length();
    if (cursor_ > n)
        return false;
    std::string d = digits_;
    if (cursor_ == 1) {
        d[static_cast<size_t>(n - 1)] = '0';
    } else if (cursor_ == 2) {
        d[static_cast<size_t>(n - 2)] = d[static_cast<size_t>(n - 1)];
        d[static_cast<size_t>(n - 1)] = '0';
    } else if (n == 3) {
        // The single digit before the point is zeroed instead of erased, which keeps the three
        // digits that setDigits and Caption rely on.
        d[0] = '0';
    } else {
        d.erase(static_cast<size_t>(n - cursor_), 1);
    }
    const bool changed = setDigits(d);
    // Reformatting can drop several leading digits at once: deleting the 1 of 105.00 with the
    // cursor on 5 leaves "0500", shown as "500", and the cursor goes to 3.
    cursor_ = std::min(cursor_, Length());
    return changed;
}

int TJovVoucherDigits::ColumnAt(int x, int width) const
{
    if (width <= 0)
        return 0;
    // In a field 120 wide with twelve columns, x = 95 falls in the tenth box from the left, which
    // is column 3. A click further left than one column past the leading digit gives 0.
    const int column = Columns - (x * Columns) / width;
    if (column < 1 || column > std::min(Length() + 1, Columns))
        return 0;
    return column;
}

// ---- drawing --------------------------------------------------------------------

void JovDrawColumns(TCanvas* canvas, int width, int height, TColor border, TColor splitter, TColor kilo, TColor decimal)
{
    canvas->Pen->Color = border;
    canvas->Brush->Style = bsClear;
    canvas->Rectangle(0, 0, width, height);
    for (int i = 1; i <= 11; ++i) {
        const int x = static_cast<int>(std::lround(static_cast<double>(i) * width / 12.0));
        canvas->Pen->Color = (i == 1 || i == 4 || i == 7) ? kilo : i == 10 ? decimal : splitter;
        canvas->MoveTo(x, 1);
        canvas->LineTo(x, height - 1);
    }
}

TJovVoucherEdit::TJovVoucherEdit(TComponent* AOwner) : TCustomControl(AOwner), timer_(new TTimer(this))
{
    SetBounds(0, 0, 110, 42);
    setFocusPolicy(Qt::StrongFocus);
    Color = clWhite;
    timer_->Enabled = false;
    timer_->Interval = FlashTime;
    timer_->OnTimer = [this](TObject*) {
        cursorOn_ = !cursorOn_;
        Invalidate();
    };
    // Passes the model's question on to the control's own OnChange, so the owner can veto typed
    // digits as well as assigned values.
    Model.OnChange = [this](bool& accept, double v) {
        if (OnChange)
            OnChange(this, accept, v);
    };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { KeyDown(key, shift); };
    OnKeyPress = [this](TObject*, char32_t& key) { KeyPress(key); };
    OnEnter = [this](TObject*) {
        Model.SetCursor(3);
        timer_->Interval = FlashTime;
        timer_->Enabled = true;
        Invalidate();
    };
    OnExit = [this](TObject*) {
        timer_->Enabled = false;
        cursorOn_ = false;
        Invalidate();
    };
    OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        // Focus has to come before the column is set, because OnEnter puts the cursor on 元 and
        // would otherwise undo the click.
        SetFocus();
        const int column = Model.ColumnAt(x, Width);
        if (column > 0)
            Model.SetCursor(column);
        Invalidate();
        // The handler gets the column in place of x, with 0 when the click hit no usable column.
        if (OnMouseDownSelf)
            OnMouseDownSelf(this, button, shift, column, y);
    };
}

TJovVoucherEdit::~TJovVoucherEdit() = default;

void TJovVoucherEdit::SetValue(double v)
{
    if (Model.SetValue(v))
        Invalidate();
}

void TJovVoucherEdit::ShowValue(double v)
{
    Model.ShowValue(v);
    Invalidate();
}

void TJovVoucherEdit::SetRedWord(bool v)
{
    Model.SetRedWord(v);
    Invalidate();
}

void TJovVoucherEdit::SetCaption(const std::string& v)
{
    Model.SetCaption(v);
    Invalidate();
}

void TJovVoucherEdit::KeyDown(WORD& Key, TShiftState)
{
    switch (Key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
        if (OnControlKeyDown)
            OnControlKeyDown(this, Key);
        // These keys are consumed even without a handler, so they do not go on to other key
        // handling.
        Key = 0;
        return;
    case VK_LEFT: Model.Left(); break;
    case VK_RIGHT: Model.Right(); break;
    case VK_HOME: Model.Home(); break;
    case VK_END: Model.End(); break;
    case VK_BACK:
        if (!ReadOnly)
            Model.Backspace();
        break;
    case VK_DELETE:
        if (!ReadOnly)
            Model.Delete();
        break;
    case VK_SPACE:
        if (!ReadOnly && OnSpaceKey)
            OnSpaceKey(this);
        break;
    // Other keys keep their value, so that digits and signs can arrive in KeyPress.
    default: return;
    }
    Key = 0;
    Invalidate();
}

void TJovVoucherEdit::KeyPress(char32_t& Key)
{
    // A read-only field leaves the character untouched; otherwise even characters without a
    // meaning here are consumed below.
    if (ReadOnly)
        return;
    if (Key >= U'0' && Key <= U'9')
        Model.Digit(static_cast<int>(Key - U'0'));
    else if (Key == U'.')
        Model.Point();
    else if (Key == U'-')
        Model.Negate();
    else if (Key == U'=') {
        if (OnEqualKey)
            OnEqualKey(this);
    }
    Key = 0;
    Invalidate();
}

void TJovVoucherEdit::Paint()
{
    const int w = Width, h = Height;
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = Color;
    Canvas->FillRect(TRect{0, 0, w, h});
    JovDrawColumns(Canvas, w, h, BorderColor, SpliterColor, KiloBitColor, DecimalColor);
    if (Model.Wide()) {
        // Wider than the boxes: the figure as a whole, with its thousands,
        // in a font small enough to fit, over a plain field.
        Canvas->Brush->Style = bsSolid;
        Canvas->Brush->Color = Color;
        Canvas->FillRect(TRect{1, 1, w - 1, h - 1});
        Canvas->Brush->Style = bsClear;
        Canvas->Font->Color = Model.RedWord() ? clRed : clBlack;
        const std::string text = (Model.RedWord() ? "-" : "") + JovThousands(Model.Caption().substr(Model.RedWord() ? 1 : 0));
        int size = -std::max(6, h / 2);
        Canvas->Font->Height = size;
        // The height is negative, so counting up makes the font smaller: a field 42 high starts at
        // -21 and stops at -6 even if the text is still too wide.
        while (Canvas->TextWidth(text) > w - 4 && size < -6)
            Canvas->Font->Height = ++size;
        // Right-aligned with a small margin, so the last digit is the one that stays in view when
        // the text does not fit.
        Canvas->TextRect(TRect{1, 1, w - 1, h - 1}, w - 2 - Canvas->TextWidth(text), (h - Canvas->TextHeight(text)) / 2, text);
    } else if (NeedDrawZero || Model.Value() != 0 || Focused()) {
        Canvas->Brush->Style = bsClear;
        Canvas->Font->Color = Model.RedWord() ? clRed : clBlack;
        const std::string& d = Model.Digits();
        for (int i = 0; i < Model.Length() && i < 12; ++i) {
            const int column = Model.Length() - i;   // from the right
            // Both edges are rounded from the same formula as the ruled lines, so digits stay
            // within their boxes at widths not divisible by 12. At width 120 the leading digit of
            // "1250" is in column 4, from 80 to 90.
            const int left = static_cast<int>(std::lround((12.0 - column) * w / 12.0));
            const int right = static_cast<int>(std::lround((13.0 - column) * w / 12.0));
            const std::string ch(1, d[static_cast<size_t>(i)]);
            const int x = left + (right - left - Canvas->TextWidth(ch)) / 2;
            const int y = (h - Canvas->TextHeight(ch)) / 2;
            Canvas->TextRect(TRect{left, 1, right, h - 1}, x, y, ch);
        }
    }
    if (cursorOn_) {
        const int column = Model.Cursor();
        const int left = static_cast<int>(std::lround((12.0 - column) * w / 12.0));
        const int right = static_cast<int>(std::lround((13.0 - column) * w / 12.0));
        Canvas->Brush->Style = bsSolid;
        Canvas->Brush->Color = CursorColor;
        Canvas->FillRect(TRect{left + 1, h - 1 - CursorHeight, right, h - 1});
    }
}

// ---- caption strip ------------------------------------------------------------------

const char* const TJovVCHHeader::Captions[12] = {"十", "亿", "千", "百", "十", "万", "千", "百", "十", "元", "角", "分"};

TJovVCHHeader::TJovVCHHeader(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 110, 21);
    Color = clWhite;
}

void TJovVCHHeader::SetFontName(const std::string& name)
{
    fontName_ = name.empty() ? std::string("宋体") : name;
    Invalidate();
}

void TJovVCHHeader::Paint()
{
    const int w = Width, h = Height;
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = Color;
    Canvas->FillRect(TRect{0, 0, w, h});
    JovDrawColumns(Canvas, w, h, BorderColor, SpliterColor, KiloBitColor, DecimalColor);
    Canvas->Brush->Style = bsClear;
    Canvas->Font->Name = fontName_;
    Canvas->Font->Color = FontColor;
    Canvas->Font->Height = -std::max(6, h * 3 / 4);
    // The captions are full-width characters about as wide as they are
    // high, and a column is much narrower than the strip is high: the font
    // is narrowed by the strip's height over the column's width (with its
    // two lines) so that each caption fits its column.
    QPainter* painter = Canvas->Painter();
    QFont narrow = Canvas->Font->ToQFont();
    // At the default 110 by 21 the ratio is 21 / 11.17, about 1.88, and the font is stretched to
    // 53 percent. Wide columns give a ratio of 1 or less and keep the normal width.
    const double ratio = h / (w / 12.0 + 2.0);
    if (ratio > 1.0)
        narrow.setStretch(std::clamp(static_cast<int>(100.0 / ratio), 1, 100));
    for (int i = 0; i < 12; ++i) {
        const int left = static_cast<int>(std::lround(i * w / 12.0));
        const int right = static_cast<int>(std::lround((i + 1) * w / 12.0));
        const std::string c = Captions[i];
        if (painter) {
            // Saving and restoring keeps the clip of one caption from cutting off the next.
            painter->save();
            painter->setFont(narrow);
            painter->setPen(karst::ui::ColorToQColor(FontColor));
            painter->setClipRect(QRect(left, 1, right - left, std::max(0, h - 2)));
            painter->drawText(QRect(left, 0, right - left, h), Qt::AlignCenter, QString::fromStdString(c));
            painter->restore();
        } else {
            Canvas->TextRect(TRect{left, 1, right, h - 1}, left + (right - left - Canvas->TextWidth(c)) / 2,
                             (h - Canvas->TextHeight(c)) / 2, c);
        }
    }
}

// ---- edit with a button ----------------------------------------------------------------

TJovBtnEdit::TJovBtnEdit(TComponent* AOwner)
    : TPanel(AOwner), Edit(new TEdit(this)), Button(new TSpeedButton(this)), BottomLine(new TPanel(this))
{
    BevelOuter = bvNone;
    Edit->Parent = this;
    Button->Parent = this;
    BottomLine->Parent = this;
    BottomLine->BevelOuter = bvNone;
    BottomLine->Color = clGray;
    Button->Caption = "...";
    Button->Flat = true;
    Button->OnClick = [this](TObject*) {
        if (OnButtonClick && !readOnly_)
            OnButtonClick(this);
    };
    Edit->OnDblClick = [this](TObject*) {
        if (OnButtonClick && !readOnly_)
            OnButtonClick(this);
    };
    Edit->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        // The owner's handler runs first and gets the key by reference, so by setting it to 0 it
        // can keep a moving key from OnCtrlKeyDown.
        if (OnEditKeyDown)
            OnEditKeyDown(sender, key, shift);
        // The moving keys go to the owner that moves with them (the grid's
        // editor); an edit whose owner takes none lets Tab move the keyboard
        // on as in any other field instead of holding it.
        if (OnCtrlKeyDown && (key == VK_TAB || key == VK_RETURN || key == VK_UP || key == VK_DOWN)) {
            OnCtrlKeyDown(this, key);
            key = 0;
        }
    };
    // The panel hands its focus to the inner edit, where the typing takes place.
    OnEnter = [this](TObject*) { Edit->SetFocus(); };
    SetBounds(0, 0, 160, 19);
}

void TJovBtnEdit::SetReadOnly(bool ro)
{
    readOnly_ = ro;
    Edit->ReadOnly = ro;
    Button->Enabled = !ro;
}

void TJovBtnEdit::SetBounds(int l, int t, int w, int h)
{
    TPanel::SetBounds(l, t, w, h);
    const int ew = std::max(0, w - 17), eh = std::max(0, h - 2);
    Edit->SetBounds(0, 0, ew, eh);
    Button->SetBounds(ew, 0, 17, eh);
    BottomLine->SetBounds(0, eh, w, 2);
}

// ---- foreign-currency amount -------------------------------------------------------------

TOutMoneyEdit::TOutMoneyEdit(TComponent* AOwner)
    : TPanel(AOwner), Money(new TJovVoucherEdit(this)), KindLabel(new TLabel(this)), RateLabel(new TLabel(this))
{
    BevelOuter = bvNone;
    Money->Parent = this;
    KindLabel->Parent = this;
    RateLabel->Parent = this;
    RateLabel->Font->Color = clBlue;
    RateLabel->OnClick = [this](TObject*) {
        if (OnOutRateClick)
            OnOutRateClick(this);
    };
    SetOutRate(0);
    SetBounds(0, 0, 110, 48);
}

// Rounds to six decimals, so 7.12345678 shows as 7.123457; a rate of practically zero shows as
// "0.00".
std::string TOutMoneyEdit::RateText(double rate)
{
    if (std::fabs(rate) < 0.0000001)
        return "0.00";
    return FloatToStr(std::round(rate * 1e6) / 1e6);
}

void TOutMoneyEdit::SetOutRate(double rate)
{
    rate_ = rate;
    RateLabel->Caption = RateText(rate);
}

void TOutMoneyEdit::SetCaption(const std::string& text)
{
    Money->SetCaption(text);
    // The colour follows the amount the field now holds, not the text, since the model may have
    // refused the text and kept its old value.
    Money->Font->Color = Money->GetValue() < 0 ? clRed : clBlack;
}

void TOutMoneyEdit::SetBounds(int l, int t, int w, int h)
{
    TPanel::SetBounds(l, t, w, h);
    Money->SetBounds(0, 0, w, h / 2);
    // The amount takes the upper half; below it the kind label gets a quarter of the width and the
    // rate the rest. At 110 by 48 the split is at 27, giving labels 24 and 77 wide.
    const int line = w * 3 / 12;
    KindLabel->SetBounds(2, h / 2 + 1, std::max(0, line - 3), h - h / 2 - 2);
    RateLabel->SetBounds(line + 5, h / 2 + 1, std::max(0, w - line - 6), h - h / 2 - 2);
}

// ---- back panel ---------------------------------------------------------------------------

TCWBackPanel::TCWBackPanel(TComponent* AOwner) : TPanel(AOwner)
{
    BevelOuter = bvNone;
    BevelInner = bvNone;
    SetVersion(tvCW);
}

void TCWBackPanel::SetVersion(TTarvikVersion v)
{
    version_ = v;
    // A TColor has red in its lowest byte, so this is red 224, green 224, blue 216.
    Color = v == tvCW ? static_cast<TColor>(224 | (224 << 8) | (216 << 16)) : clBtnFace;
}

} // namespace karst::ledger
