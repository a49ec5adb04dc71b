// The small controls of the voucher form: the amount field drawn as twelve
// digit boxes (TJovVoucherEdit, with its digit model TJovVoucherDigits kept
// apart from the painting), the digit-place caption strip (TJovVCHHeader),
// the flat edit with a button (TJovBtnEdit), the foreign-currency amount
// (TOutMoneyEdit) and the coloured back panel (TCWBackPanel).
#pragma once

#include "platform/ui/Ui.h"

#include <functional>
#include <string>

namespace karst::ledger {

// Text of an amount: two decimals, rounded half away from zero.
std::string JovFixed2(double value);

// The longest leading number of a text (blanks removed): an optional "-",
// digits with one ".", an optional exponent; 0 when there is none.
double JovParseLoose(const std::string& text);

// The digit model of an amount field: the digit string D (|value| with two
// decimals and no point, "000" for 0), the sign (RedWord) and the cursor
// column counted from the right (1 = 分, 2 = 角, 3 = 元 ...).
class TJovVoucherDigits {
public:
    static constexpr int Columns = 12;

    // Asked before every change; clearing Accept keeps the old value.
    std::function<void(bool& Accept, double NewValue)> OnChange;

    double Value() const { return value_; }
    // False when refused (OnChange, or more than ten integer digits).
    bool SetValue(double x);
    // Shows x whatever its size, without asking OnChange: a figure the
    // field only displays (the totals of a stored voucher may be wider than
    // the boxes).
    void ShowValue(double x);
    // More digits than the boxes hold.
    bool Wide() const { return Length() > Columns; }
    bool RedWord() const { return red_; }
    void SetRedWord(bool red) { SetValue(red ? -std::abs(value_) : std::abs(value_)); }
    const std::string& Digits() const { return digits_; }
    int Length() const { return static_cast<int>(digits_.size()); }
    int Cursor() const { return cursor_; }
    void SetCursor(int column);
    // D with a point before its last two digits, "-" first when red.
    std::string Caption() const;
    void SetCaption(const std::string& text);

    // Editing keys; each returns true when it changed or moved something.
    bool Digit(int digit);
    void Point() { cursor_ = 2; }
    void Negate() { SetValue(-value_); }
    bool Backspace();
    bool Delete();
    void Home() { cursor_ = std::min(Length() + 1, Columns); }
    void End() { cursor_ = 1; }
    void Left() { cursor_ = std::min(cursor_ + 1, std::min(Length() + 1, Columns)); }
    void Right() { cursor_ = std::max(cursor_ - 1, 1); }
    // The column under x in a field `width` wide, or 0 when it lies beyond
    // the digits and the one column left of them.
    int ColumnAt(int x, int width) const;

private:
    bool setDigits(const std::string& digits);
    double value_ = 0;
    bool red_ = false;
    std::string digits_ = "000";
    int cursor_ = 3;
};

class TJovVoucherEdit : public TCustomControl {
public:
    explicit TJovVoucherEdit(TComponent* AOwner);
    ~TJovVoucherEdit() override;

    TColor BorderColor = clBlack;
    TColor SpliterColor = clSilver;
    TColor KiloBitColor = clGray;
    TColor DecimalColor = clRed;
    TColor CursorColor = clBlack;
    bool NeedDrawZero = false;
    int CursorHeight = 2;
    int FlashTime = 220;
    bool ReadOnly = false;

    TJovVoucherDigits Model;

    double GetValue() const { return Model.Value(); }
    void SetValue(double v);
    // A figure only shown (TJovVoucherDigits::ShowValue): one wider than the
    // boxes is written as a whole across the field.
    void ShowValue(double v);
    bool GetRedWord() const { return Model.RedWord(); }
    void SetRedWord(bool v);
    std::string GetCaption() const { return Model.Caption(); }
    void SetCaption(const std::string& v);

    std::function<void(TObject* Sender, bool& Accept, double NewValue)> OnChange;
    TNotifyEvent OnSpaceKey;
    TNotifyEvent OnEqualKey;
    // Tab, Enter, Up and Down go to the owner (the grid moves the cell).
    std::function<void(TObject* Sender, WORD Key)> OnControlKeyDown;
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int Column, int Y)> OnMouseDownSelf;

    // The keyboard, as the window routes it (also used by tests).
    void KeyDown(WORD& Key, TShiftState Shift);
    void KeyPress(char32_t& Key);
    bool CursorShown() const { return cursorOn_; }

protected:
    void Paint() override;

private:
    TTimer* timer_;
    bool cursorOn_ = false;
};

// The twelve digit-place names over a money column.
class TJovVCHHeader : public TCustomControl {
public:
    explicit TJovVCHHeader(TComponent* AOwner);
    static const char* const Captions[12];
    TColor BorderColor = clBlack;
    TColor SpliterColor = clSilver;
    TColor KiloBitColor = clGray;
    TColor DecimalColor = clRed;
    TColor FontColor = clBlack;
    std::string GetFontName() const { return fontName_; }
    // Empty restores "宋体".
    void SetFontName(const std::string& name);

protected:
    void Paint() override;

private:
    std::string fontName_ = "宋体";
};

// The dividing lines shared by the amount field and the caption strip.
void JovDrawColumns(TCanvas* canvas, int width, int height, TColor border, TColor splitter, TColor kilo, TColor decimal);

// A flat edit with a button at its right and a line under it.
class TJovBtnEdit : public TPanel {
public:
    explicit TJovBtnEdit(TComponent* AOwner);
    TEdit* Edit;
    TSpeedButton* Button;
    TPanel* BottomLine;
    TNotifyEvent OnButtonClick;
    std::function<void(TObject* Sender, WORD Key)> OnCtrlKeyDown;
    TKeyEvent OnEditKeyDown;
    std::string GetText() const { return Edit->Text; }
    void SetText(const std::string& t) { Edit->Text = t; }
    void SetReadOnly(bool ro);
    bool GetReadOnly() const { return readOnly_; }
    void SetBounds(int l, int t, int w, int h) override;

private:
    bool readOnly_ = false;
};

// A foreign-currency amount: the amount field over a strip with the
// currency name and the exchange rate.
class TOutMoneyEdit : public TPanel {
public:
    explicit TOutMoneyEdit(TComponent* AOwner);
    TJovVoucherEdit* Money;
    TLabel* KindLabel;
    TLabel* RateLabel;
    TNotifyEvent OnOutRateClick;
    void SetOutKind(const std::string& kind) { KindLabel->Caption = kind; }
    double GetOutRate() const { return rate_; }
    void SetOutRate(double rate);
    void SetCaption(const std::string& text);
    static std::string RateText(double rate);
    void SetBounds(int l, int t, int w, int h) override;

private:
    double rate_ = 0;
};

enum TTarvikVersion { tvCW, tvHH };

class TCWBackPanel : public TPanel {
public:
    explicit TCWBackPanel(TComponent* AOwner);
    TTarvikVersion GetVersion() const { return version_; }
    void SetVersion(TTarvikVersion v);

private:
    TTarvikVersion version_ = tvCW;
};

} // namespace karst::ledger
