// The engine's printing and preview through the report control and the
// preview window, and the real-font measurer and printer hooks, installed
// once by the exports before their first run.
#include "PrintEntry.h"
#include "print/dialogs/unPrintDlg.h"
#include "print/ReportRun.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "print/preview/Preview.h"
#include "print/printer/crPrinters.h"

namespace Print {

void InstallPrintHost() {
    TPrintHost host;
    host.PrintPages = [](const std::string& reportName, const std::filesystem::path& folder, int pageCount, bool quickPrint) {
        TReportControl control;
        control.PageFolder = folder;
        control.LoadTempFile(folder / "1.tmp");
        control.Model().ReportName = reportName;
        control.Model().PageCount = pageCount;
        control.Model().QuickPrint = quickPrint;
        // The print dialog chooses the pages; without one (or quick
        // printing) every page is printed.
        if (PrintDialogs().Print && !quickPrint) return control.PrintWithDialog();
        return control.PrintPageFiles("", 1, control.Model().Collate, 0);
    };
    host.ShowPreview = [](const std::string& reportName, const std::filesystem::path& folder, int pageCount) {
        ShowPreview(reportName, pageCount, folder);
    };
    host.PrinterReady = [] { return crPrinter().Ready(); };
    SetPrintHost(std::move(host));
}

void InstallPrinting() {
    static bool done = false;
    if (done) return;
    done = true;
    InstallFontMeasurer();
    InstallPrinterHooks();
    // The print dialog (printer, pages, copies) and the page setup dialog:
    // without them printing would skip the operator's choice and the
    // preview's and designer's print and page setup commands would do
    // nothing.
    InstallPrintDialogs();
    InstallPrintHost();
}

} // namespace Print
