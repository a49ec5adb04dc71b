// A client of the in-process server on the demo set for the window
// benchmarks: the application object (offscreen), the modal reporter
// hooked in, and a session started. A benchmark's set-up derives from it
// and adds its own rows.
#pragma once

#include "BenchModalReporter.h"

#include "platform/ui/Forms.h"
#include "testing/ClientFixture.h"

#include <cstdlib>
#include <memory>

namespace karst::bench {

struct BenchClient {
    BenchModalReporter reporter;
    std::unique_ptr<TApplication> app;
    karst::testing::ClientSession session;

    explicit BenchClient(bool reportBoxes = false) : reporter(reportBoxes)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<TApplication>();
        SetModalHook(&reporter);
        session.Start();
    }
};

} // namespace karst::bench
