// A printing system for the tests: printers with the capabilities a test
// gives them, a default printer and a state per printer. The PDF printer
// is listed as the real source lists it.
#pragma once
#include "print/printer/crPrinters.h"
#include <map>

namespace PrintTest {

class FakePrinterSource : public Print::IPrinterSource {
public:
    std::vector<std::string> Names;
    std::string Default;
    std::map<std::string, Print::TPrinterCapabilities> Caps;
    std::map<std::string, Print::TPrinterState> States;

    std::vector<std::string> PrinterNames() override { return Names; }
    std::string DefaultPrinter() override { return Default; }
    bool Capabilities(const std::string& p, Print::TPrinterCapabilities& c) override
    {
        if (p == Print::PdfPrinterName()) return Print::SystemPrinterSource()->Capabilities(p, c);
        auto it = Caps.find(p);
        if (it == Caps.end()) return false;
        c = it->second;
        return true;
    }
    Print::TPrinterState State(const std::string& p) override
    {
        auto it = States.find(p);
        return it != States.end() ? it->second : Print::TPrinterState{};
    }
    bool IsPdf(const std::string& p) override { return p == Print::PdfPrinterName(); }
};

// Installs a fresh fake (PDF printer only, the default) and returns it.
inline std::shared_ptr<FakePrinterSource> InstallFakePrinters(bool withPdf = true)
{
    auto f = std::make_shared<FakePrinterSource>();
    if (withPdf) {
        f->Names = {Print::PdfPrinterName()};
        f->Default = Print::PdfPrinterName();
    }
    Print::SetPrinterSource(f);
    return f;
}

} // namespace PrintTest
