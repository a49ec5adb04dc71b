// The save dialog of the page export's "..." button. Kept apart from the
// workbook model: the window layer names some colours the same way.
#pragma once
#include <string>

namespace sheetex::Internal {
// Asks where the export goes, proposing `proposed`; the chosen file, with
// ".xls" added to a name typed without an extension (every name but
// ".xls" is written as web pages); empty when cancelled.
std::string AskExportFile(const std::string& proposed);
} // namespace sheetex::Internal
