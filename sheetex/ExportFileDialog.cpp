// The page export's save dialog, through the window layer's dialog (which
// the test harness answers).
#include "ExportFileDialog.h"

#include "SheetexCommon.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cctype>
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
    // A name is a workbook unless it ends in ".xls" or names a web page: a
    // dot inside the name ("科目余额表2026.03") is no extension of either,
    // and such a name was written as web pages under a name no program
    // opens. The dialog asked about the name as typed, so a workbook already
    // under the full name is asked about.
    std::string file = dlg.FileName;
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".xls" && ext != ".htm" && ext != ".html") {
        file += ".xls";
        std::error_code ec;
        if (std::filesystem::exists(file, ec) &&
            MessageBox("文件已存在是否需要覆盖？", "提示信息！", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return {};
    }
    return file;
}

} // namespace sheetex::Internal
