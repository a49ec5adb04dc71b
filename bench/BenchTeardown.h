// What a benchmark keeps from one run to the next and that owns widgets or
// needs the application object: made on first use, and destroyed by
// EndBenchmarks() in the reverse order while the application still exists.
// (A function-static object would be destroyed after main returns, when
// Qt's thread data may already be gone, and crash the program at exit.)
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <utility>
#include <vector>

namespace karst::bench {

inline std::vector<std::function<void()>>& EndActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

// The one object of type T made by make(), for this call site's `make`.
template <class T, class Make>
T& Kept(Make make)
{
    static T* kept = [&] {
        T* p = make();
        EndActions().push_back([p] { delete p; });
        return p;
    }();
    return *kept;
}

template <class T>
T& Kept()
{
    return Kept<T>([] { return new T(); });
}

// Destroys what Kept made, newest first.
inline void EndBenchmarks()
{
    auto& a = EndActions();
    while (!a.empty()) {
        auto f = std::move(a.back());
        a.pop_back();
        f();
    }
}

// main() of a benchmark program whose kept objects must go before the
// application: runs the benchmarks, then EndBenchmarks().
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndBenchmarks();
    return 0;
}

} // namespace karst::bench
