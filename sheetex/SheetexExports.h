// The exports of Sheetex that turn tabular data into a spreadsheet without a
// dialog: the report's header and body data packets as tab-separated text
// (ExportExcelText) or as a BIFF8 workbook (WAWExportExcel), two dBASE
// tables as a workbook (DBFExportExcel) and a string grid as tab-separated
// text (GExportExcel). The report exports write the file they are given, or
// a new "Report<time>.xls" in the operator's home folder, never into the
// program's folders; the others go to the library's data folder unless a
// name is given. A failure to write is shown and returned as false.
#pragma once
#include "platform/data/DataPacket.h"

#include <functional>
#include <string>

namespace sheetex {

// What the last export wrote (for the caller and the tests).
std::string LastExportFile();

// Tab-separated text, GBK, lines ended by CR LF, saved as `fileName` or, when
// it is empty, as a new "Report<time>.xls" in the operator's home folder.
// A null packet or one without columns becomes the placeholder data set.
bool ExportExcelText(const TDataPacket* head, const TDataPacket* body, bool openFile, const std::string& fileName = {});
// The same data as a BIFF8 workbook with one sheet "导出数据".
bool WAWExportExcel(const TDataPacket* head, const TDataPacket* body, bool openFile, const std::string& fileName = {});
// "table_m1.dbf" (titles and rows) and "Table_b1.dbf" (header lines) of the
// data folder as the workbook "ExportExcel.xls".
bool DBFExportExcel();

// The caller's string grid: its last column and row index and its cells.
struct TStringGridSource {
    int ColBound = -1;
    int RowBound = -1;
    std::function<std::string(int col, int row)> Cells;
};
// askFile: write to `fileName` (".xls" added when it has another
// extension); an existing file is replaced only when the operator answers
// Yes. Otherwise "ExportExcel.xls" of the data folder.
bool GExportExcel(const TStringGridSource& grid, bool askFile, const std::string& fileName, bool openFile);

// The exports show TfmProgressBar while they work; a hosting program may
// put its own progress display in its place with these hooks (empty: the
// library's window).
void SetProgressHandlers(std::function<void(int max)> show, std::function<void()> close);

namespace Internal {
// One field of a tab-separated line: tabs removed and every line break
// made a blank, so a value cannot split its row or shift its columns.
std::string TsvField(std::string_view text);
// The given name, or "Report" + time + ".xls" in the operator's home
// folder, made unique.
std::string ReportFileName(const std::string& given = {});
// Lets the hosting program's event loop run (no-op without one).
void ProcessMessages();
} // namespace Internal

} // namespace sheetex
