// The console table as usual, and each run's adjusted real and processor
// time kept by name, so that a benchmark program can print its ratios after
// the table. With repetitions only the aggregate named (the mean unless told
// otherwise) stands for a run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karst::bench {

struct RunTime {
    double real = 0;
    double cpu = 0;
};

class TimesReporter : public benchmark::ConsoleReporter {
public:
    explicit TimesReporter(std::string aggregate = "mean") : aggregate_(std::move(aggregate)) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != aggregate_)
                continue;
            times_.emplace_back(r.benchmark_name(), RunTime{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()});
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The last run whose name holds `part`; zeros when none did.
    RunTime Of(std::string_view part) const
    {
        RunTime t;
        for (const auto& [name, time] : times_)
            if (name.find(part) != std::string::npos)
                t = time;
        return t;
    }

private:
    std::string aggregate_;
    std::vector<std::pair<std::string, RunTime>> times_;
};

// Runs the benchmarks the command line names through `reporter`; false for
// arguments it does not know (told on the console).
inline bool RunBenchmarks(int argc, char** argv, TimesReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace karst::bench
