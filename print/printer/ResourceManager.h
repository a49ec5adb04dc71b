// The library's string table and the one object through which the printer
// layer, the printing of the report control and the page setup and print
// dialogs take their texts by number, and switch groups of controls on and
// off with matching colours.
#pragma once
#include <string>
#include <vector>

class QWidget;

namespace Print {

enum : int {
    rsDefaultPrinter = 45040,
    rsVirtualPrinter = 45041,
    rsSettingWhilePrinting = 45042,
    rsPrintJobTitle = 45043,
    rsPrintingReport = 45044,
    rsPageFileError = 45045,
    rsDialogFontName = 45050,
    rsDialogFontSize = 45051,
    rsDialogCharset = 45052,
    // page setup dialog
    rsPageSetupFirst = 45100,
    // print dialog
    rsPrintDialogFirst = 45200,
    rsPageNumberError = 45240,
    rsWarning = 45241,
    rsMarginQuestion = 45242,
    // printer status words
    rsStatusPrinting = 45300,
    rsStatusIdle = 45301,
    rsStatusFirst = 45302,   // one per status bit, lowest bit first
    rsJobsWaiting = 45330,
    // paper names
    rsFirstPaperName = 47008,      // .. 47074
    rsFirstProgramPaper = 47490,   // .. 47496
    rsDefaultBin = 47497,
};

// The text of string-table entry `id`; empty when there is none.
std::string LoadStr(int id);

class TCRResourceManager {
public:
    std::string LoadStr(int id) const { return Print::LoadStr(id); }
    // Sets the named text property ("Caption": a window's title, a label's
    // or button's text, a group's title) when the entry has a text; else
    // nothing changes.
    void SetCaption(QWidget* control, const std::string& propertyName, int id) const;
    // A label's text turns window-text or grey; any other control's colour
    // turns window or button face; every control is enabled or disabled.
    void EnableControls(const std::vector<QWidget*>& controls, bool enabled) const;
};

// The one instance, made on first use.
TCRResourceManager& CRResourceManager();

} // namespace Print
