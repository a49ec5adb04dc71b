// Shared helpers of the report library's tests: test data files and a
// deterministic random source.
#pragma once
#include "print/core/MemoryStream.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace PrintTest {

inline std::filesystem::path DataDir() {
    const char* root = std::getenv("KARST_SOURCE_DIR");
    std::filesystem::path base = root ? root : KARST_TEST_SOURCE_DIR;
    return base / "print" / "tests" / "data";
}

inline Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(std::size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(alphabet));
    return b;
}

} // namespace PrintTest
