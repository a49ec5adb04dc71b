// The preview window: the page files of a filled report, one page at a
// time, with zoom, paging, printing of the current or all pages, editing of
// the page shown and the export of all pages to a workbook.
#pragma once
#include <QDialog>
#include <filesystem>
#include <string>

class QComboBox;
class QLabel;
class QScrollArea;
class QStatusBar;
class QToolButton;

namespace Print {

class TReportControl;

class TPreviewForm : public QDialog {
public:
    explicit TPreviewForm(QWidget* parent = nullptr);

    // Sets up the window for a report of `pageCount` pages whose page files
    // lie in `pageFolder`, and shows page 1.
    void Open(const std::string& reportName, int pageCount, const std::filesystem::path& pageFolder);

    int PageCount = 0;
    int CurrentPage = 1;
    bool EditAllowed = false;

    // Actions of the tool bar.
    void First();
    void Prior();
    void Next();
    void Last();
    void ChooseZoom(int itemIndex);      // the zoom list's item
    void ClickEmptyArea();               // a click beside the page
    void ToggleEdit(bool down);
    bool PrintCurrent();
    bool PrintAll();
    // Loads libsheetex.so from this library's folder and runs its page
    // export on the page folder; false when it did not export.
    bool ExportExcel();
    void Recentre();

    TReportControl* preview_rpt = nullptr;
    QScrollArea* Scrbox = nullptr;
    QComboBox* ScaleComboBox = nullptr;
    QComboBox* cmb_printStyle = nullptr;
    QLabel* LbPageCount = nullptr;
    QToolButton *Tbtn_PrintAll = nullptr, *Tbtn_printCurrent = nullptr, *Tbtn_first = nullptr, *TBtn_prior = nullptr,
                *TBtn_Next = nullptr, *Tbtn_End = nullptr, *Tbtn_save = nullptr, *Tbtn_Close = nullptr,
                *Tbtn_CanEdit = nullptr, *Tbtn_Excel = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::filesystem::path PageFolder;
    std::string ReportName;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowPage();
};

// Shows the preview modally; true when it closed with OK. `pageFolder`
// empty: the library's page folder.
bool ShowPreview(const std::string& reportName, int pageCount, const std::filesystem::path& pageFolder = {});

// The library file that holds the page export, next to this library.
std::filesystem::path SheetexLibraryPath();
// Points the export at another library file (tests); empty: next to this
// library.
void SetSheetexLibraryPath(const std::filesystem::path& file);

} // namespace Print
