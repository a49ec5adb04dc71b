// The page setup dialog: printer, paper, orientation, paper source and
// margins of a template, edited on a page-setting object.
#pragma once
#include "print/printer/crPrinters.h"
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace Print {

class TCRSpinEdit;
class TReportControl;
class TCRPageSetupForm;

// The page drawn in the dialog's preview group.
class TCRPageImage : public QWidget {
public:
    explicit TCRPageImage(TCRPageSetupForm* form, QWidget* parent);
    // The page rectangle of the last drawing (for the tests).
    QRect PageRect;
    void Redraw();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TCRPageSetupForm* form_;
};

class TCRPageSetupForm : public QDialog {
public:
    explicit TCRPageSetupForm(QWidget* parent = nullptr);

    TcrPageSetting Setting;

    // What the dialog shows when it opens.
    void Prepare();
    void PrinterChanged();
    void UpdateControls();
    void PaperChosen(int index);
    void OrientationClicked(bool landscape);
    // The OK button: applies the setting to the printer, stores margins,
    // paper and printer names, asks about margins outside the printable
    // area; the dialog then closes.
    void Accept();
    // A custom paper needs a width and a height: false (after telling the
    // operator) keeps the dialog open.
    bool CheckPaperSize();

    QComboBox* cmbPrinters = nullptr;
    QComboBox* cmbPaperNames = nullptr;
    TCRSpinEdit *spnWidth = nullptr, *spnHeight = nullptr;
    TCRSpinEdit *spnTop = nullptr, *spnBottom = nullptr, *spnLeft = nullptr, *spnRight = nullptr;
    QRadioButton *rdbPortrait = nullptr, *rdbLandscape = nullptr;
    QListWidget* lstBinNames = nullptr;
    QCheckBox *chkTaoda = nullptr, *chkPrintToPrevPage = nullptr, *chkSavePrintName = nullptr, *chkDoublePass = nullptr,
              *chkColorPrint = nullptr, *chkNewPage = nullptr;
    QLineEdit* edtTitle = nullptr;
    QLabel* lblPrinter = nullptr;
    TCRPageImage* PageImage = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    bool updating_ = false;
    TcrPrinterInfo* info_ = nullptr;
};

// The page setup of a report control (installed as its page-setup dialog).
bool ControlPageSetup(TReportControl& control);

} // namespace Print
