/*
 * Checks the progress window's tick arithmetic as a pure function, then its showing and closing
 * with and without an application.
 */
#include "fuProgressbar.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ProgressWindow, TimerTicks)
{
    using sheetex::NextProgressTick;
    // max 100: 20 -> 30 ... ; past max - 1 back to 1 then a step
    sheetex::TProgressTick t{20, 1};
    t = NextProgressTick(t, 100);
    EXPECT_EQ(t.position, 30);
    EXPECT_EQ(t.dots, 2);
    // 99 is not past max - 1, so it steps to 109 and is held at 100; dots wrap from 5 to 1.
    t = {99, 5};
    t = NextProgressTick(t, 100);
    EXPECT_EQ(t.position, 100);
    EXPECT_EQ(t.dots, 1);
    t = NextProgressTick(t, 100);
    EXPECT_EQ(t.position, 11);
    EXPECT_EQ(t.dots, 2);
}

TEST(ProgressWindow, ShownOnlyWithAGuiApplication)
{
    // Must run before the QApplication below exists, with none left by an earlier test.
    sheetex::ShowProgress(100);
    EXPECT_FALSE(sheetex::ProgressShown());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "sheetex_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    sheetex::ShowProgress(100);
    EXPECT_TRUE(sheetex::ProgressShown());
    sheetex::CloseProgress();
    EXPECT_FALSE(sheetex::ProgressShown());
    sheetex::CloseProgress();
}
