// The C exports of libsheetex.so over the exports of sheetex_core.
#include "SheetexApi.h"

#include "SheetexCommon.h"
#include "SheetexExports.h"
#include "tvk_ExportXlsfrm.h"
#include "platform/core/Host.h"

#include <exception>
#include <string>

// Offers the exports to C callers as functions that return true or false. Each one runs its work
// as a lambda inside Guarded, which turns an exception into a message box and false. Pointers from
// the caller are checked or given a default before they become C++ strings or paths, and the
// unnamed int parameters are ignored.
#define SHEETEX_EXPORT __attribute__((visibility("default")))

namespace {
// An exception must not leave through the C functions, whose callers may be unable to catch it.
// The result of the lambda passes through unchanged.
template <class F>
bool Guarded(F f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        sheetex::MessageBox(e.what(), "系统提示", sheetex::MB_OK | sheetex::MB_ICONERROR);
    } catch (...) {
        sheetex::MessageBox("导出时发生未知错误", "系统提示", sheetex::MB_OK | sheetex::MB_ICONERROR);
    }
    return false;
}
} // namespace

extern "C" {

SHEETEX_EXPORT bool Export_Excel(int, const TDataPacket* headData, const TDataPacket* data, bool openFile,
                                 const char* fileName)
{
    // A null name becomes an empty one, for which the export picks a new report file itself.
    return Guarded([&] { return sheetex::ExportExcelText(headData, data, openFile, fileName ? fileName : ""); });
}

SHEETEX_EXPORT bool WAWExportExcel(int, const TDataPacket* headData, const TDataPacket* data, bool openFile,
                                   const char* fileName)
{
    return Guarded([&] { return sheetex::WAWExportExcel(headData, data, openFile, fileName ? fileName : ""); });
}

SHEETEX_EXPORT bool DBFExportExcel(int)
{
    return Guarded([&] { return sheetex::DBFExportExcel(); });
}

SHEETEX_EXPORT bool G_Export_Excel(const SheetexGrid* grid, bool askFile, bool openFile, const char* fileName)
{
    return Guarded([&] {
        if (!grid || !grid->cells || grid->colCount < 0 || grid->rowCount < 0) return false;
        // Counts become last indexes, and cells are stored row by row: with 4 columns and 3 rows
        // the bounds are 3 and 2, and column 1 of row 2 is cells[9]. The lambda keeps only the
        // pointer, so the grid must outlive the call.
        sheetex::TStringGridSource src{grid->colCount - 1, grid->rowCount - 1, [grid](int c, int r) {
                                           const char* t = grid->cells[r * grid->colCount + c];
                                           return std::string(t ? t : "");
                                       }};
        // The name comes before openFile here, the reverse of this function's own parameters.
        return sheetex::GExportExcel(src, askFile, fileName ? fileName : "", openFile);
    });
}

SHEETEX_EXPORT bool ExportFormatExcel(int, int pageCount)
{
    // The pages of print's own page folder (in print's home, never this
    // library's install folder).
    return Guarded([&] {
        const std::filesystem::path data = karst::ProgramHome(karst::Program::Print) / "data";
        return sheetex::ExportFormatExcel(pageCount, data / "temp", data);
    });
}

SHEETEX_EXPORT bool ExportFormatExcelFrom(int, int pageCount, const char* pageFolder, const char* dataFolder)
{
    return Guarded([&] {
        // Neither folder has a default, and a path cannot be built from null.
        if (!pageFolder || !dataFolder) return false;
        return sheetex::ExportFormatExcel(pageCount, pageFolder, dataFolder);
    });
}

} // extern "C"
