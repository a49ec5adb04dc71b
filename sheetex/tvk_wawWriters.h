// HTML writer: saves a workbook model as HTML 4.0 pages: a frameset under
// the chosen name, and beside it a folder <name>_files with a tab strip
// (header.htm) and one page per sheet (Sheet0.htm, ...). Pages are GBK and
// say so in a charset declaration.
#pragma once
#include "tvk_wawExcel.h"

#include <string>

class TwawHTMLWriter : public TwawCustomWriter {
public:
    // Throws EFileError when a file or the folder cannot be written.
    void Save(TwawXLSWorkbook& workbook, const std::string& fileName) override;

    // The texts of the pages (UTF-8), for the tests.
    static std::string FramesetText(const std::string& base, const std::string& folderName);
    static std::string HeaderText(const TwawXLSWorkbook& workbook, const std::string& base);
    static std::string SheetText(const TwawXLSWorksheet& sheet);
    static std::string Escape(std::string_view text);
};
