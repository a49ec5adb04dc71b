/*
 * Exercises the host name and address, the program home directory with its settings store, and the
 * single-instance lock. The tests use real temporary directories with the process id in their
 * names, so parallel runs do not collide.
 */
#include "Host.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(Host, NamesAndAddresses)
{
    EXPECT_FALSE(karst::ComputerName().empty());
    std::string ip = karst::LocalIPAddress();
    EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3);
}

TEST(Host, HomesAndPaths)
{
    auto dir = std::filesystem::temp_directory_path() / ("karst_home_" + std::to_string(::getpid()));
    ::setenv("HUBREX_HOME", dir.c_str(), 1);
    EXPECT_EQ(karst::ProgramHome(karst::Program::Hubrex), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Backslash paths are resolved below the home directory. Paths that climb out of it or name a
    // drive give an empty path.
    EXPECT_EQ(karst::HomePath(karst::Program::Hubrex, "\\temp\\1.tmp"), dir / "temp" / "1.tmp");
    EXPECT_TRUE(karst::HomePath(karst::Program::Hubrex, "..\\etc\\passwd").empty());
    EXPECT_TRUE(karst::HomePath(karst::Program::Hubrex, "c:\\x").empty());

    karst::TSettingsStore s(dir / "settings.ini");
    s.WriteString("Software\\Karst\\Hubrex", "Port", "211");
    EXPECT_EQ(s.ReadInteger("software\\karst\\hubrex", "port", 0), 211);
}

TEST(Host, SingleInstanceLock)
{
    auto dir = std::filesystem::temp_directory_path() / ("karst_lock_" + std::to_string(::getpid()));
    {
        karst::TInstanceLock first(dir, "Hubrex");
        EXPECT_TRUE(first.Acquired());
        // The lock is refused even within the same process while the first holder lives; leaving
        // the block releases it for the third try.
        karst::TInstanceLock second(dir, "Hubrex");
        EXPECT_FALSE(second.Acquired());
    }
    karst::TInstanceLock again(dir, "Hubrex");
    EXPECT_TRUE(again.Acquired());
}
