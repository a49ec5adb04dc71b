// An edit box for a number with a small up/down button at its right edge:
// margins, paper sizes, print offsets, copies and page ranges in the page
// setup, print and export dialogs. The value is held as the box's text.
#pragma once
#include <QLineEdit>
#include <functional>

class QToolButton;

namespace Print {

enum TCRValueType { crvtInteger, crvtFloat };

class TCRSpinEdit : public QLineEdit {
public:
    explicit TCRSpinEdit(QWidget* parent = nullptr);

    bool ArrowKeys = true;
    bool EditorEnabled = true;
    double Increment = 1;
    double MaxValue = 2147483647;
    double MinValue = 0;

    int Decimal() const { return decimal_; }
    void SetDecimal(int d);
    TCRValueType ValueType() const { return type_; }
    void SetValueType(TCRValueType t);
    // Empty text reads 0; text that is not a number reads MinValue.
    double Value() const;
    // Clamped to MinValue..MaxValue; a whole number, or fixed with Decimal
    // decimals for crvtFloat.
    void SetValue(double v);
    int AsInteger() const { return static_cast<int>(Value()); }

    void UpClick();
    void DownClick();
    std::function<void(TCRSpinEdit*)> OnTopClick, OnBottomClick;
    // Called when the text changes (typing or a step).
    std::function<void(TCRSpinEdit*)> OnChange;
    // Refused keys and steps (each would beep).
    int Beeps = 0;
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool IsValidChar(QChar c) const;
    void Step(double delta, bool up);
    void Beep();
    int decimal_ = 2;
    TCRValueType type_ = crvtInteger;
    QToolButton *up_ = nullptr, *down_ = nullptr;
};

} // namespace Print
