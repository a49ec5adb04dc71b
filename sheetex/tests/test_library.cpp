/*
 * Loads the built library with dlopen and calls its C functions through pointers looked up by
 * name, so it checks the exported symbols as well as the results.
 */
#include "SheetexApi.h"
#include "TestDir.h"
#include "platform/core/Gbk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>

TEST(Library, ExportsTheCFunctionsAndNothingElse)
{
    void* lib = dlopen(SHEETEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"Export_Excel", "WAWExportExcel", "G_Export_Excel", "DBFExportExcel", "ExportFormatExcel"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "_ZN7sheetex14CleanCellTextESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);

    auto gridExport = reinterpret_cast<decltype(&G_Export_Excel)>(dlsym(lib, "G_Export_Excel"));
    auto dir = FreshDir("lib");
    const char* cells[] = {"", "名称", "数量", "1", "苹果", "012"};
    SheetexGrid grid{3, 2, cells};
    std::string file = (dir / "grid.xls").string();
    EXPECT_TRUE(gridExport(&grid, true, false, file.c_str()));
    std::ifstream f(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    // The grid is 3 columns by 2 rows, and its first column ("" and "1") is not written. The
    // literal is split after \x1B because a hex escape would otherwise run on into the digits 012.
    EXPECT_EQ(bytes, gbk::fromUtf8("名称\t数量\r\n苹果\t\x1B" "012\r\n"));
    EXPECT_FALSE(gridExport(nullptr, true, false, file.c_str()));
    auto pageExport = reinterpret_cast<decltype(&ExportFormatExcel)>(dlsym(lib, "ExportFormatExcel"));
    EXPECT_FALSE(pageExport(0, 1));
    std::filesystem::remove_all(dir);
    dlclose(lib);
}
