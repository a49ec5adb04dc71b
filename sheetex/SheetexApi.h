/* The exports of libsheetex.so, loaded at run time by print. They run on the
 * caller's GUI thread and never let an exception out: a failure is shown
 * and returned as false. The data packets are the project's TDataPacket
 * objects; the library only reads them. */
#pragma once
#include <stdbool.h>

#ifdef __cplusplus
struct TDataPacket;
extern "C" {
#else
typedef struct TDataPacket TDataPacket;
#endif

/* A string grid handed to G_Export_Excel: colCount x rowCount UTF-8 texts,
 * row by row; column 0 is the grid's fixed column. */
typedef struct SheetexGrid {
    int colCount;
    int rowCount;
    const char* const* cells;
} SheetexGrid;

/* The report's header and body packets as tab-separated text ".xls" written
 * to fileName or, when it is null or empty, to a new "Report<time>.xls" in
 * the operator's home folder. appHandle is accepted and not used. */
bool Export_Excel(int appHandle, const struct TDataPacket* headData, const struct TDataPacket* data, bool openFile,
                  const char* fileName);
/* The same as a BIFF8 workbook. */
bool WAWExportExcel(int appHandle, const struct TDataPacket* headData, const struct TDataPacket* data, bool openFile,
                    const char* fileName);
/* table_m1.dbf and Table_b1.dbf of the data folder as ExportExcel.xls. */
bool DBFExportExcel(int appHandle);
/* askFile: write to fileName instead of asking with a dialog (an existing
 * file is replaced only when the operator answers Yes); otherwise
 * ExportExcel.xls of the data folder. */
bool G_Export_Excel(const SheetexGrid* grid, bool askFile, bool openFile, const char* fileName);
/* The page export of print's preview over print's page folder: a dialog,
 * then the chosen pages as a workbook; true when a file was written. */
bool ExportFormatExcel(int appHandle, int pageCount);
/* The same over the page files of pageFolder; the file proposed is
 * "ExcelReport.xls" in dataFolder. */
bool ExportFormatExcelFrom(int appHandle, int pageCount, const char* pageFolder, const char* dataFolder);

#ifdef __cplusplus
}
#endif
