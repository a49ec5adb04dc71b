// The set-up the printing, preview and pagination tests share: the
// offscreen application, the font measurer, the fake printers and the
// printer hooks, undone after each test.
#pragma once
#include "PrinterFake.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "UiTesting.h"
#include <gtest/gtest.h>

namespace PrintTest {

class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace Print;
        karst::uitest::TestApplication();
        InstallFontMeasurer();
        InstallFakePrinters();
        InstallPrinterHooks();
    }
    void TearDown() override
    {
        using namespace Print;
        SetPrinterHooks({});
        SetPrinterSource(nullptr);
        SetTextMeasurer(nullptr);
    }
};

} // namespace PrintTest
