// The spin edit.
#include "BSpinEdit.h"
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace Print {

// Keeps a number as the text of a line edit, so Value parses that text on each call and SetValue
// clamps and formats it back. Buttons and arrow keys meet in Step, while typed characters pass
// IsValidChar first. Range is not checked during typing, only by SetValue and on losing focus, so
// Value can lie outside the limits meanwhile.
TCRSpinEdit::TCRSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(up_, &QToolButton::clicked, this, [this] { UpClick(); });
    QObject::connect(down_, &QToolButton::clicked, this, [this] { DownClick(); });
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
    setMinimumHeight(std::max(minimumSizeHint().height(), fontMetrics().height() + 9));
}

void TCRSpinEdit::SetDecimal(int d)
{
    // The value is read before the format changes and then written anew, which rounds it: "2.54"
    // with one decimal becomes "2.5".
    const double v = Value();
    decimal_ = std::clamp(d, 0, 18);
    SetValue(v);
}

void TCRSpinEdit::SetValueType(TCRValueType t)
{
    const double v = Value();
    type_ = t;
    if (t == crvtInteger) {
        Increment = std::round(Increment);
        // An increment of 0.1 rounds to 0, which would make the buttons do nothing, so it becomes
        // 1.
        if (Increment == 0) Increment = 1;
    }
    SetValue(v);
}

double TCRSpinEdit::Value() const
{
    const QString t = text().trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    if (type_ == crvtInteger) {
        const qlonglong v = t.toLongLong(&ok);
        return ok ? static_cast<double>(v) : std::trunc(MinValue);
    }
    const double v = t.toDouble(&ok);
    return ok ? v : MinValue;
}

void TCRSpinEdit::SetValue(double v)
{
    // std::clamp needs its lower bound first, so limits set the wrong way round are sorted.
    v = std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    if (type_ == crvtInteger) setText(QString::number(static_cast<long long>(std::llround(v))));
    else setText(QString::number(v, 'f', decimal_));
}

void TCRSpinEdit::Beep()
{
    ++Beeps;
    QApplication::beep();
}

void TCRSpinEdit::Step(double delta, bool up)
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    const QString before = text();
    // Signals are blocked so that textChanged does not call OnChange as well; it is called once
    // below, and only if the text differs. At a limit the text stays the same, yet OnTopClick or
    // OnBottomClick still runs.
    blockSignals(true);
    SetValue(Value() + delta);
    blockSignals(false);
    if (text() != before) {
        setModified(true);
        if (OnChange) OnChange(this);
    }
    if (up && OnTopClick) OnTopClick(this);
    if (!up && OnBottomClick) OnBottomClick(this);
}

void TCRSpinEdit::UpClick() { Step(Increment, true); }
void TCRSpinEdit::DownClick() { Step(-Increment, false); }

bool TCRSpinEdit::IsValidChar(QChar c) const
{
    // Control characters pass, except backspace (8) when the editor is disabled.
    if (c.unicode() < 32) return EditorEnabled || c.unicode() != 8;
    if (!EditorEnabled) return false;
    if (c == QLatin1Char('+') || c == QLatin1Char('-') || c.isDigit()) return true;
    if (type_ == crvtFloat) {
        if (c == QLatin1Char('.')) return !text().contains(QLatin1Char('.'));
        if (c == QLatin1Char('e') || c == QLatin1Char('E')) return !text().contains(QLatin1Char('E'), Qt::CaseInsensitive);
    }
    return false;
}

void TCRSpinEdit::keyPressEvent(QKeyEvent* e)
{
    if (ArrowKeys && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        e->key() == Qt::Key_Up ? UpClick() : DownClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Dialog keys go to the form (default and cancel buttons).
        e->ignore();
        return;
    }
    if ((e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) && (!EditorEnabled || isReadOnly())) {
        Beep();
        return;
    }
    const QString t = e->text();
    // Ctrl combinations skip the character test so that shortcuts such as copy reach the line
    // edit.
    if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
        for (QChar c : t)
            if (!IsValidChar(c)) {
                Beep();
                return;
            }
    }
    QLineEdit::keyPressEvent(e);
}

void TCRSpinEdit::focusOutEvent(QFocusEvent* e)
{
    const double v = Value();
    if (v < MinValue || v > MaxValue) SetValue(v);
    QLineEdit::focusOutEvent(e);
}

void TCRSpinEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    // Buttons take a third of the width, at most 15 pixels: 10 at width 30, 15 at width 60. The
    // lower one gets the odd pixel, and the text margin keeps digits out from under them.
    const int w = std::min(15, width() / 3), h = height();
    up_->setGeometry(width() - w, 0, w, h / 2);
    down_->setGeometry(width() - w, h / 2, w, h - h / 2);
    setTextMargins(0, 0, w + 2, 0);
}

void TCRSpinEdit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        up_->setEnabled(isEnabled());
        down_->setEnabled(isEnabled());
    }
    QLineEdit::changeEvent(e);
}

} // namespace Print
