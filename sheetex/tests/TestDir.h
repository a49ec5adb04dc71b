// Test helper: a fresh folder under the system's temporary folder.
#pragma once
#include <filesystem>
#include <random>
#include <string>

inline std::filesystem::path FreshDir(const std::string& tag)
{
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() / ("sheetex-" + tag + "-" + std::to_string(rd()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// Where the workbook fixtures go: $SHEETEX_XLRD_OUT when the reader check
// runs us, else a temporary folder.
inline std::filesystem::path FixtureDir()
{
    if (const char* d = std::getenv("SHEETEX_XLRD_OUT")) {
        std::filesystem::create_directories(d);
        return d;
    }
    static std::filesystem::path p = FreshDir("fixtures");
    return p;
}
