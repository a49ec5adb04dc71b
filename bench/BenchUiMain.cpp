// The main of the benchmarks that need the window layer: the application
// object, offscreen unless a platform is chosen, then the benchmarks.
#include "BenchTeardown.h"
#include "Forms.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives to the end of the process; what the benchmarks
    // kept (widgets among them) is destroyed before main returns.
    auto* app = new TApplication();
    (void)app;
    return karst::bench::RunBenchmarks(argc, argv);
}
