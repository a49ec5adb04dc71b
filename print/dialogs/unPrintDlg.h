// The print dialog: printer (with its driver, port, comment and status),
// pages, odd or even pages, copies and collation, and a paper to scale to.
#pragma once
#include "print/printer/crPrinters.h"
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Print {

class TCRSpinEdit;
class TReportControl;

class TCRPrintDialogForm : public QDialog {
public:
    explicit TCRPrintDialogForm(QWidget* parent = nullptr);

    // Printers listed without the virtual printer: list index 0 is printer
    // 0, list index k >= 1 printer k + 1.
    static int PrinterOfListIndex(int listIndex) { return listIndex == 0 ? 0 : listIndex + 1; }
    static int ListIndexOfPrinter(int printer) { return printer > 1 ? printer - 1 : 0; }

    void Prepare();
    void PrinterChanged();
    void RefreshStatus();
    // The status text of a printer state.
    static std::string StatusText(const TPrinterState& state);
    // The OK check: false (the dialog stays) for a page list that does not
    // start with 1..9 or holds a character other than digits, "," and "-".
    bool CheckOk();
    // Cancel: the printer current on Prepare comes back.
    void Cancel();

    void SetCopies(int n);
    void SetPageCount(int n);
    int Copies() const;
    int FromPage() const;
    int ToPage() const;
    int Scale() const;
    // Code -1 when "无缩放" is chosen.
    void ScalePaper(int& width, int& height, int& code) const;
    int OffsetTop = 0, OffsetLeft = 0;   // 0.1 mm
    bool PropertiesChanged = false;

    QComboBox* cmbPrinters = nullptr;
    QPushButton* btnPrinterProp = nullptr;
    QLabel *lblStatus = nullptr, *lblType = nullptr, *lblPosition = nullptr, *lblCommon = nullptr;
    QRadioButton *rdbPrintAll = nullptr, *rbdPrintCurPage = nullptr, *rbdPrintPapges = nullptr;
    TCRSpinEdit *spnFrom = nullptr, *spnTo = nullptr, *spnCopies = nullptr, *spnScale = nullptr, *spnTop = nullptr,
                *spnLeft = nullptr;
    QLineEdit* edtPages = nullptr;
    QComboBox* cmbPrintAll = nullptr;
    QCheckBox* chkCollate = nullptr;
    QLabel* imgCollate = nullptr;
    QComboBox* cmbScalePapers = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    int startPrinter_ = 0;
};

// The print dialog of a report control (installed as its print dialog).
bool ControlPrintDialog(TReportControl& control, std::string& range, int& copies, bool& collate, int& filter);

// Makes the report controls use these dialogs.
void InstallPrintDialogs();

} // namespace Print
