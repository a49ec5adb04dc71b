// The layout's text measurement with real fonts (Qt, offscreen).
#include "crModel.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TextMeasure, QtFontMetricsWhenAGuiApplicationRuns)
{
    // Must come before the QGuiApplication, which picks its platform when constructed. The final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "sheetex_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    auto m = sheetex::DefaultTextMeasurer();
    sheetex::TLogFont f;
    f.lfHeight = -12;
    f.SetFaceName("宋体");
    int one = m->TextHeight(f, "汉", 200, 0, false, 0);
    EXPECT_GE(one, 10);
    EXPECT_LE(one, 24);
    const std::string longText(60, 'x');
    EXPECT_EQ(m->TextHeight(f, longText, 50, 0, false, 0), m->TextHeight(f, "x", 50, 0, false, 0));   // one line unless wrapping
    // Twenty characters about 12 pixels wide need some 240 pixels, or roughly five lines of 50;
    // three is the lower bound.
    EXPECT_GE(m->TextHeight(f, "一二三四五六七八九十一二三四五六七八九十", 50, 0, true, 1), 3 * one);
    f.lfHeight = -24;
    EXPECT_GT(m->TextHeight(f, "汉", 200, 0, false, 0), one);
}
