// The page export's save dialog, through the window layer's dialog (which
// the test harness answers).
#include "ExportFileDialog.h"

#include "SheetexCommon.h"
#include "platform/ui/Dialogs.h"

#include <filesystem>

namespace sheetex::Internal {

std::string AskExportFile(const std::string& proposed)
{
    TSaveDialog dlg(nullptr);
    dlg.Filter = "Excel文档(*.xls)|*.xls|Html文档(*.htm)|*.htm";
    dlg.DefaultExt = "xls";
    dlg.FileName = proposed;
    dlg.InitialDir = std::filesystem::path(proposed).parent_path().string();
    if (!dlg.Execute()) return {};
    // A name is a workbook unless it ends in ".xls" or names a web page:
    // such a name was written as web pages under a name no program opens.
    return karst::ui::ChosenFileOfType(dlg.FileName, ".xls", {".htm", ".html"}, sheetex::MessageBox);
}

} // namespace sheetex::Internal
