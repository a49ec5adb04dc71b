// The page export's save dialog, through the window layer's dialog (which
// the test harness answers).
#include "ExportFileDialog.h"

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
    return dlg.Execute() ? dlg.FileName : std::string();
}

} // namespace sheetex::Internal
