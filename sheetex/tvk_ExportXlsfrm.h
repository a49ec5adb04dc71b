// The page export: previewed report pages (page files in the folder print
// passes) become worksheets of a workbook, saved as BIFF8 (".xls") or HTML.
// Each page's grid is rebuilt from the cells' pixel rectangles: every
// distinct cell edge is a column or row boundary, so column widths and row
// heights reproduce the page and cells spanning boundaries become merged
// ranges.
//
// Pages are converted one by one. On one sheet the pages stack one below
// the other with a page break between them; every page uses the columns of
// all exported pages together and rows of its own, so pages of different
// layouts never give misplaced or inverted ranges.
#pragma once
#include "crModel.h"
#include "tvk_wawExcel.h"

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace Print {
class TCRSpinEdit;
}

namespace sheetex {

class TDlgExportXls : public QDialog {
public:
    TDlgExportXls(int pageCount, std::filesystem::path pageFolder, std::filesystem::path dataFolder,
                  QWidget* parent = nullptr);
    ~TDlgExportXls() override;

    QLineEdit* EdtFile = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* cbOpenExcel = nullptr;
    QCheckBox* CBMultSheet = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* RB2 = nullptr;
    Print::TCRSpinEdit* SptFrom = nullptr;
    Print::TCRSpinEdit* SptEnd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* BitBtn2 = nullptr;

    int PageCount = 0;
    std::filesystem::path PageFolder;
    TwawXLSWorkbook Workbook;
    // True once a file was written.
    bool Exported = false;

    // The "..." button: the save dialog; the chosen file replaces the
    // text of EdtFile.
    void ChooseFile();
    // The OK button: false (and the dialog stays) for a blank name or a
    // reversed range; otherwise exports and ends the dialog.
    bool btOkClick();
    // Saves as BIFF8 for ".xls" (any case), else as HTML. Writes nothing
    // under the name unless the whole file could be written.
    void SaveFile(const std::string& fileName);

    // Converts one loaded page. `columnEdges`: the column boundaries the
    // sheet uses (the page's own when empty).
    void AddPage(TcrModel& page, const std::vector<int>& columnEdges);

private:
    int rowOffset_ = 0;
    int pageNo_ = 1;
    bool firstPage_ = true;
    bool textsOnly_ = false;   // a web page: every cell as the page shows it
};

// Shows the dialog over the page files of `pageFolder`; true when a file
// was written. The proposed file is "ExcelReport.xls" in `dataFolder`.
bool ExportFormatExcel(int pageCount, const std::filesystem::path& pageFolder, const std::filesystem::path& dataFolder);

// Runs a modal dialog: tests drive it instead of the event loop (returns
// the dialog's result).
using TDialogDriver = std::function<int(QDialog&)>;
void SetDialogDriver(TDialogDriver driver);

namespace Internal {
// The value a cell text gets: text, a 64-bit float or a 32-bit integer.
// An amount written with thousands separators or a currency sign
// ("¥1,234.50") is a number; `format` is the sheet format that shows the
// number as the page text does (decimals, thousands, currency), empty for
// general.
enum class TCellValueKind { Text, Float, Integer };
TCellValueKind CellValueKind(const std::string& text, double& number);
TCellValueKind CellValueKind(const std::string& text, double& number, std::string& format);
// Border style of a cell line: 1 thin, 2 medium, 3 dashed, 4 dotted, 9 thin
// dash-dot, 12 medium dash-dot-dot, 0 none.
int BorderStyle(const TcrCellLine& line);
} // namespace Internal

} // namespace sheetex
