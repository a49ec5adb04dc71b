// The spin edit: reading, writing, stepping and the key filter.
#include "print/printer/BSpinEdit.h"
#include "UiTesting.h"
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Print;

namespace {
// Sends one key press per character with key code 0, so the filter can judge only the text.
// sendEvent delivers before it returns, so the result can be checked at once.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
// The press carries no text, so the box reacts to the key code alone, as for the arrows.
void Key(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}
} // namespace

TEST(SpinEdit, ReadingAndWriting)
{
    // Qt needs its application object before the first widget is constructed.
    karst::uitest::TestApplication();
    struct Case {
        const char* name;
        TCRValueType type;
        int decimals;
        double min, max;
        const char* text;   // nullptr: write `write`
        double write;
        double value;
        const char* shown;
    } cases[] = {
        {"not a number reads the minimum", crvtInteger, 2, 1, 100, "abc", 0, 1, "abc"},
        {"empty reads 0", crvtInteger, 2, 1, 100, "", 0, 0, ""},
        {"float shows its decimals", crvtFloat, 2, 0, 100, nullptr, 2.5, 2.5, "2.50"},
        {"integer rounds", crvtInteger, 2, 0, 100, nullptr, 2.6, 3, "3"},
        {"clamped to the maximum", crvtInteger, 2, 1, 12, nullptr, 15, 12, "12"},
        {"clamped to the minimum", crvtFloat, 1, 0, 10, nullptr, -3, 0, "0.0"},
        {"float text", crvtFloat, 2, 0, 100, "1e1", 0, 10, "1e1"},
    };
    for (const auto& k : cases) {
        TCRSpinEdit s;
        s.SetValueType(k.type);
        s.SetDecimal(k.decimals);
        // The limits go in before the value because SetValue clamps against them: 15 with a
        // maximum of 12 is stored as 12. A text set directly is neither clamped nor reformatted,
        // so "abc" stays visible while Value gives the minimum.
        s.MinValue = k.min;
        s.MaxValue = k.max;
        if (k.text) s.setText(QString::fromUtf8(k.text));
        else s.SetValue(k.write);
        EXPECT_DOUBLE_EQ(s.Value(), k.value) << k.name;
        EXPECT_EQ(s.text().toStdString(), k.shown) << k.name;
    }
}

TEST(SpinEdit, SteppingAndKeys)
{
    karst::uitest::TestApplication();
    TCRSpinEdit s;
    s.MaxValue = 12;
    // One below the maximum, so the first step reaches it and the second runs into it. The
    // handlers are attached afterwards, which keeps this write out of the counts.
    s.SetValue(11);
    int ups = 0, changes = 0;
    s.OnTopClick = [&](TCRSpinEdit*) { ++ups; };
    s.OnChange = [&](TCRSpinEdit*) { ++changes; };
    s.UpClick();
    EXPECT_EQ(s.AsInteger(), 12);
    s.UpClick();   // stays at the maximum; no change, the event still fires
    EXPECT_EQ(s.AsInteger(), 12);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(changes, 1);
    Key(&s, Qt::Key_Down);
    EXPECT_EQ(s.AsInteger(), 11);
    s.setReadOnly(true);
    s.UpClick();
    EXPECT_EQ(s.AsInteger(), 11);
    // Beeps is a running total, so the 1 also shows that the step at the maximum made no sound.
    EXPECT_EQ(s.Beeps, 1);
    s.setReadOnly(false);

    // Letters are refused; a second decimal separator too.
    TCRSpinEdit f;
    f.SetValueType(crvtFloat);
    f.clear();
    // The second point and the x are dropped with one beep each, and typing goes on after them,
    // leaving "1.52".
    Type(&f, QStringLiteral("1.5.x2"));
    EXPECT_EQ(f.text().toStdString(), "1.52");
    EXPECT_EQ(f.Beeps, 2);
    // Integer boxes take no separator; changing to integer makes the step whole.
    f.Increment = 0.4;
    f.SetValueType(crvtInteger);
    // The step of 0.4 becomes 1, not 0, which would leave the arrows without effect.
    EXPECT_EQ(f.Increment, 1);
    f.clear();
    // Only the point is dropped, so the digits close up to 34 instead of stopping at 3.
    Type(&f, QStringLiteral("3.4"));
    EXPECT_EQ(f.text().toStdString(), "34");
    // Typing off: dropped, but the arrows still step.
    f.EditorEnabled = false;
    Type(&f, QStringLiteral("5"));
    EXPECT_EQ(f.text().toStdString(), "34");
    Key(&f, Qt::Key_Up);
    EXPECT_EQ(f.text().toStdString(), "35");
    // Disabled box, disabled buttons.
    f.setEnabled(false);
    EXPECT_FALSE(f.UpButton()->isEnabled());
}
