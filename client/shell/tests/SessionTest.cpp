/*
 * Checks the global session values of the client: their empty start, the bounds of the switch
 * table and a few constants.
 */
#include "uSysComn.h"

#include <gtest/gtest.h>

// No other test here touches these values.
TEST(Session, StartsEmpty)
{
    EXPECT_EQ(OperatorID, "");
    EXPECT_EQ(CurrentDBName, "");
    EXPECT_EQ(CurrentPeriod, 0);
    EXPECT_FALSE(BooksOpened);
    EXPECT_FALSE(CanViewCost);
    EXPECT_FALSE(OperatorIsManager);
}

TEST(Session, SwitchesOutsideTheTableAreOff)
{
    // With all switches on, a false for 0, 201 or -1 can only come from the range check.
    SystemSwitches.fill(true);
    EXPECT_TRUE(SystemSwitch(1));
    EXPECT_TRUE(SystemSwitch(200));
    EXPECT_FALSE(SystemSwitch(0));
    EXPECT_FALSE(SystemSwitch(201));
    EXPECT_FALSE(SystemSwitch(-1));
    SystemSwitches.fill(false);
    SystemSwitches[13] = true;
    EXPECT_TRUE(SystemSwitch(13));
    EXPECT_FALSE(SystemSwitch(14));
    // The table is global, so it is left switched off.
    SystemSwitches.fill(false);
}

TEST(Session, ConstantsAndPickerResult)
{
    EXPECT_STREQ(UpgradeScriptName, "KarstUpdate");
    EXPECT_STREQ(DataVersionCode, "KTXST200000");
    // New elements start with zero numbers and empty text.
    TCArray chosen(1);
    EXPECT_EQ(chosen[0].SonNum, 0);
    EXPECT_EQ(chosen[0].UnitRate1, 0.0);
    EXPECT_TRUE(chosen[0].ID.empty());
}
