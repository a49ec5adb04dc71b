// The voucher interchange wizard: 'E' writes the vouchers of a date range to
// the interchange file, 'I' reads such a file, checks its codes and names
// against the account set and writes its vouchers.
#pragma once

#include "uDialogParent.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TVibGridsM;
class TEdit;
class TLabel;
class TButton;
class TCheckBox;
class TRadioButton;
class TListBox;

namespace karst::ledger {

class TfrmExportAccount : public TfrmDialogParent {
public:
    TfrmExportAccount(TComponent* AOwner, char kind);

    char WizardKind;
    // 'E': "0" the dates, "2" the list; 'I': "00" the file, "2" the list.
    std::string Page;
    TEdit* btnDateBegin = nullptr;
    TEdit* btnDateEnd = nullptr;
    TEdit* edtFileName = nullptr;
    TLabel* lblCount = nullptr;
    // The caption of the first page's date range or file name.
    TLabel* lblFirst = nullptr;
    TVibGridsM* GrdMain = nullptr;
    TButton* btnUp = nullptr;
    TButton* btnNext = nullptr;
    TButton* btnStart = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnCheck = nullptr;
    TCheckBox* chkSingle = nullptr;
    TRadioButton* rbList = nullptr;
    TRadioButton* rbErrors = nullptr;
    TListBox* lstErrors = nullptr;

    // The folder the export file goes to (the program's folder).
    std::string ExportFolder;
    // The file written by the last export.
    std::string LastFile;
    std::vector<std::string> ErrorList;
    // Vouchers written by the last import.
    int Imported = 0;

    void NextClick();
    void UpClick();
    void StartClick();
    // 数据检查: true when every row passes.
    bool CheckRows();
    // Export.
    void LoadExport();
    bool WriteExportFile();
    // Import.
    bool ReadImportFile();
    int ImportVouchers();
    // A record picked for a cell of column user<n>: the text into the cell,
    // the id into userID<n>, and, unless 单个修改, into every row whose cell
    // held the same text.
    void ApplyPicked(int n, int row, const std::string& text, const std::string& id);
    int DataRows() const;

private:
    // A figure of the file, or of the books on export, that the grid
    // showed otherwise (a quantity column turns "x" into 0 and 1.2345 into
    // 1.23): the check and the file read the figure's own text while the
    // cell still shows what the grid made of it.
    struct TFileFigure {
        std::string Text, Shown;
    };
    std::map<std::pair<int, int>, TFileFigure> fileFigures_;   // (row, n)
    std::string figureText(int n, int row) const;
    void addError(const std::string& text);
    void setupColumns();
    void showPage(const std::string& page);
    void markCell(int n, int row, bool bad);
};

void RegisterExportAccountOpener();

} // namespace karst::ledger
