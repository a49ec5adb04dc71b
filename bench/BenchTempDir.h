// The folders the benchmarks make their sets and server homes in.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace karst::bench {

// Where benchmark folders go: $KARST_BENCH_DIR, or the temporary folder.
inline std::filesystem::path BenchBaseDir()
{
    const char* dir = std::getenv("KARST_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// A new, empty folder "<prefix>XXXXXX" under `base` (default: BenchBaseDir()).
inline std::filesystem::path MakeBenchDir(const std::string& prefix, const std::filesystem::path& base = {})
{
    std::string t = ((base.empty() ? BenchBaseDir() : base) / (prefix + "XXXXXX")).string();
    if (!mkdtemp(t.data()))
        throw std::runtime_error("cannot make the benchmark folder " + t);
    return t;
}

} // namespace karst::bench
