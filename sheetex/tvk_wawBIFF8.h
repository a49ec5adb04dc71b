// BIFF8 writer: saves a workbook model as an Excel 97-2003 file, the record
// stream "Workbook" inside a compound document.
#pragma once
#include "tvk_wawExcel.h"
#include "tvk_wawFormula.h"

#include <string>

class TwawExcelWriter : public TwawCustomWriter {
public:
    // Throws Exception when the workbook does not fit the format (more than
    // 65,536 rows or 256 columns on a sheet) or a formula is malformed,
    // EFileError when the file cannot be written. Nothing is written to the
    // file before the whole stream has been built.
    void Save(TwawXLSWorkbook& workbook, const std::string& fileName) override;

    // The "Workbook" record stream alone.
    std::string BuildStream(TwawXLSWorkbook& workbook);

    // Saving again with the same writer reuses its stream buffer.

private:
    const std::string& Build(TwawXLSWorkbook& workbook);
    TwawExcelFormulaCompiler compiler_;
    std::string buffer_;
};

namespace sheetex::Internal {
// Why a sheet of this name cannot be saved: it reaches past the last row
// or column of an Excel 97-2003 sheet.
std::string SheetBeyondLimitsText(const std::string& sheetName);

// The 56 colours of the default BIFF8 palette (indices 8..63) as Windows
// colours (0x00BBGGRR).
extern const TColor kDefaultPalette[56];
} // namespace sheetex::Internal
