// The print dialog.
#include "unPrintDlg.h"
#include "DialogRunner.h"
#include "unPageSetup.h"
#include "print/control/ReportControl.h"
#include "print/core/PrintUtils.h"
#include "print/printer/BSpinEdit.h"
#include "print/printer/ResourceManager.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace Print {

namespace {
// Builds the print dialog and carries its choices between a report's model and the operator.
// ControlPrintDialog drives it: it fills the form from the model, calls Prepare, runs the dialog
// and, once accepted, writes the results back. The constructor builds and wires the widgets, while
// Prepare loads the printer list and current values. Printer data comes from the shared
// crPrinter(), which PrinterChanged switches while the dialog is still open, so the printer
// current before must be remembered. CheckOk decides whether OK may close the dialog.
enum : int {   // captions, in the order of the string table
    cForm = rsPrintDialogFirst, cPrinterGroup, cName, cProperties, cStatus, cType, cWhere, cComment, cRange, cAll,
    cFrom, cTo, cPage, cPages, cPagesHint, cPrint, cAllPages, cOddPages, cEvenPages, cCopiesGroup, cCopies, cCollate,
    cScaleGroup, cScalePaper, cScale, cOffsetGroup, cTopOffset, cLeftOffset, cTaoda, cColour, cOk, cCancel, cNoScale
};
QString T(int id) { return QString::fromStdString(LoadStr(id)); }
} // namespace

TCRPrintDialogForm::TCRPrintDialogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCRPrintDialogForm"));
    ApplyDialogFont(*this);
    setWindowTitle(T(cForm));
    auto* v = new QVBoxLayout(this);
    // The boxes start as children of the dialog. Those put into a group's layout move to that
    // group, while the scale and offset boxes stay outside any layout and are hidden.
    auto spin = [this](const char* name, double min) {
        auto* s = new TCRSpinEdit(this);
        s->setObjectName(QString::fromLatin1(name));
        s->MinValue = min;
        return s;
    };
    // printer
    auto* g1 = new QGroupBox(T(cPrinterGroup), this);
    auto* pg = new QGridLayout(g1);
    cmbPrinters = new QComboBox(g1);
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    btnPrinterProp = new QPushButton(T(cProperties), g1);
    // Drivers' own dialogs have no counterpart here.
    btnPrinterProp->setEnabled(false);
    pg->addWidget(new QLabel(T(cName), g1), 0, 0);
    pg->addWidget(cmbPrinters, 0, 1);
    pg->addWidget(btnPrinterProp, 0, 2);
    lblStatus = new QLabel(g1);
    lblType = new QLabel(g1);
    lblPosition = new QLabel(g1);
    lblCommon = new QLabel(g1);
    int row = 1;
    // Captions go in column 0 of rows 1 to 4. Each value label spans columns 1 and 2, so it also
    // uses the width below the properties button.
    for (auto [caption, value] : {std::pair{cStatus, lblStatus}, std::pair{cType, lblType}, std::pair{cWhere, lblPosition},
                                  std::pair{cComment, lblCommon}}) {
        pg->addWidget(new QLabel(T(caption), g1), row, 0);
        pg->addWidget(value, row++, 1, 1, 2);
    }
    v->addWidget(g1);
    // pages
    auto* g2 = new QGroupBox(T(cRange), this);
    auto* rg = new QGridLayout(g2);
    rdbPrintAll = new QRadioButton(T(cAll), g2);
    rbdPrintCurPage = new QRadioButton(T(cFrom), g2);
    rbdPrintPapges = new QRadioButton(T(cPages), g2);
    spnFrom = spin("spnFrom", 1);
    spnTo = spin("spnTo", 1);
    edtPages = new QLineEdit(g2);
    edtPages->setObjectName(QStringLiteral("edtPages"));
    rg->addWidget(rdbPrintAll, 0, 0);
    rg->addWidget(rbdPrintCurPage, 1, 0);
    rg->addWidget(spnFrom, 1, 1);
    rg->addWidget(new QLabel(T(cTo), g2), 1, 2);
    rg->addWidget(spnTo, 1, 3);
    rg->addWidget(new QLabel(T(cPage), g2), 1, 4);
    rg->addWidget(rbdPrintPapges, 2, 0);
    rg->addWidget(edtPages, 2, 1, 1, 4);
    rg->addWidget(new QLabel(T(cPagesHint), g2), 3, 0, 1, 5);
    cmbPrintAll = new QComboBox(g2);
    // The order matters: ControlPrintDialog hands the index out as the filter, 0 for all pages, 1
    // for odd and 2 for even.
    cmbPrintAll->addItems({T(cAllPages), T(cOddPages), T(cEvenPages)});
    rg->addWidget(new QLabel(T(cPrint), g2), 4, 0);
    rg->addWidget(cmbPrintAll, 4, 1);
    v->addWidget(g2);
    // copies
    auto* g3 = new QGroupBox(T(cCopiesGroup), this);
    auto* cg = new QHBoxLayout(g3);
    spnCopies = spin("spnCopies", 1);
    spnCopies->MaxValue = TReportControl::kMostCopies;
    chkCollate = new QCheckBox(T(cCollate), g3);
    chkCollate->setChecked(true);
    imgCollate = new QLabel(g3);
    cg->addWidget(new QLabel(T(cCopies), g3));
    cg->addWidget(spnCopies);
    cg->addWidget(chkCollate);
    cg->addWidget(imgCollate);
    v->addWidget(g3);
    // scaling
    auto* g4 = new QGroupBox(T(cScaleGroup), this);
    auto* sg = new QHBoxLayout(g4);
    cmbScalePapers = new QComboBox(g4);
    cmbScalePapers->setObjectName(QStringLiteral("cmbScalePapers"));
    sg->addWidget(new QLabel(T(cScalePaper), g4));
    sg->addWidget(cmbScalePapers);
    // Hidden and preset to 100, so Scale() yields 100 unless code sets another value.
    spnScale = spin("spnScale", 1);
    spnScale->SetValue(100);
    spnScale->setVisible(false);
    v->addWidget(g4);
    // offsets (hidden)
    spnTop = spin("spnTop", -2147483647);
    spnLeft = spin("spnLeft", -2147483647);
    for (TCRSpinEdit* s : {spnTop, spnLeft}) {
        s->SetValueType(crvtFloat);
        s->Increment = 0.1;
        s->setVisible(false);
    }
    // The box holds millimetres and the field tenths of them: 1.5 becomes 15.
    spnTop->OnChange = [this](TCRSpinEdit* s) { OffsetTop = static_cast<int>(std::lround(s->Value() * 10)); };
    spnLeft->OnChange = [this](TCRSpinEdit* s) { OffsetLeft = static_cast<int>(std::lround(s->Value() * 10)); };
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(T(cOk), this);
    btnCancel = new QPushButton(T(cCancel), this);
    btnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    // The activated signal comes only from the operator's choice, not from setCurrentIndex, which
    // is why Prepare calls PrinterChanged itself.
    QObject::connect(cmbPrinters, &QComboBox::activated, this, [this](int) { PrinterChanged(); });
    // Typing a page list selects its radio button. textEdited ignores setText, so the trimming in
    // CheckOk does not change the selection.
    QObject::connect(edtPages, &QLineEdit::textEdited, this, [this] { rbdPrintPapges->setChecked(true); });
    QObject::connect(rbdPrintPapges, &QRadioButton::clicked, this, [this] { edtPages->setFocus(); });
    // Toggled fires only on a change, so Prepare has to set the first text itself.
    QObject::connect(chkCollate, &QCheckBox::toggled, this, [this](bool on) {
        imgCollate->setText(on ? QStringLiteral("123 123") : QStringLiteral("112233"));
    });
    QObject::connect(btnOk, &QPushButton::clicked, this, [this] {
        if (CheckOk()) accept();
    });
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] {
        Cancel();
        reject();
    });
}

void TCRPrintDialogForm::Prepare()
{
    cmbPrinters->clear();
    const auto& names = crPrinters().Printers;
    // Index 1, the virtual printer, is left out. Printers 0, 2 and 3 land at list indexes 0, 1 and
    // 2, which is the mapping PrinterOfListIndex undoes.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i != 1) cmbPrinters->addItem(QString::fromStdString(names[i]));
    // Must be saved before PrinterChanged below, which already switches the shared printer.
    startPrinter_ = crPrinter().PrinterIndex();
    cmbPrinters->setCurrentIndex(ListIndexOfPrinter(startPrinter_));
    // An index beyond the list leaves the combo box at -1, so the first entry is taken. With an
    // empty list it stays -1, which PrinterOfListIndex turns into 0.
    if (cmbPrinters->currentIndex() < 0) cmbPrinters->setCurrentIndex(0);
    imgCollate->setText(chkCollate->isChecked() ? QStringLiteral("123 123") : QStringLiteral("112233"));
    cmbPrintAll->setCurrentIndex(0);
    PrinterChanged();
    // OffsetTop and OffsetLeft must be set before Prepare is called: 15 goes into the box as 1.5,
    // and CheckOk reads it back as 15.
    spnTop->SetValue(OffsetTop / 10.0);
    spnLeft->SetValue(OffsetLeft / 10.0);
}

void TCRPrintDialogForm::PrinterChanged()
{
    // Comes first because both the status labels and the paper list below are read from the
    // current printer.
    crPrinter().SetPrinterIndex(PrinterOfListIndex(cmbPrinters->currentIndex()));
    RefreshStatus();
    cmbScalePapers->clear();
    // This entry takes index 0, so paper i sits at list index i + 1. ScalePaper relies on that
    // shift.
    cmbScalePapers->addItem(T(cNoScale));
    if (TcrPrinterInfo* info = crPrinter().PrinterInfo()) {
        const auto papers = info->PaperNames();
        // The last paper name is left out: four names give three entries. Writing the test as i +
        // 1 < size also keeps an empty list from wrapping the unsigned size.
        for (std::size_t i = 0; i + 1 < papers.size(); ++i) cmbScalePapers->addItem(QString::fromStdString(papers[i]));
    }
    cmbScalePapers->setCurrentIndex(0);
}

std::string TCRPrintDialogForm::StatusText(const TPrinterState& s)
{
    std::string text = LoadStr(s.Jobs > 0 ? rsStatusPrinting : rsStatusIdle);
    // A status text replaces the printing or idle text only when exactly one of the bits 0 to 22
    // is set. Status 4 is bit 2 and loads rsStatusFirst + 2, while 6 has two bits and keeps the
    // first text.
    if (s.Status != 0)
        for (int bit = 0; bit < 23; ++bit)
            if (s.Status == (1u << bit)) text = LoadStr(rsStatusFirst + bit);
    if (s.Jobs > 0) {
        if (!text.empty()) text += ":";
        std::string jobs = LoadStr(rsJobsWaiting);
        // The string must contain "%d": without it find returns npos and replace throws
        // std::out_of_range.
        jobs.replace(jobs.find("%d"), 2, std::to_string(s.Jobs));
        text += jobs;
    }
    return text;
}

void TCRPrintDialogForm::RefreshStatus()
{
    // Cleared before the early returns, so a printer without information or with an unknown state
    // shows blanks instead of the previous printer's data.
    for (QLabel* l : {lblStatus, lblType, lblPosition, lblCommon}) l->clear();
    TcrPrinterInfo* info = crPrinter().PrinterInfo();
    if (!info) return;
    const TPrinterState s = PrinterSource().State(info->DeviceName);
    if (!s.Known) return;
    lblType->setText(QString::fromStdString(s.Driver));
    lblPosition->setText(QString::fromStdString(s.Port));
    lblCommon->setText(QString::fromStdString(s.Comment));
    lblStatus->setText(QString::fromStdString(StatusText(s)));
}

bool TCRPrintDialogForm::CheckOk()
{
    const QString pages = edtPages->text().trimmed();
    // The trimmed text is written back because ControlPrintDialog later reads the range from this
    // box.
    edtPages->setText(pages);
    // An empty list passes. A wrong first character, as in "0-3" or "-5", only moves the focus to
    // the box, while a bad character further on, as in "1;3", also brings up a message.
    if (!pages.isEmpty() && !(pages[0] >= QLatin1Char('1') && pages[0] <= QLatin1Char('9'))) {
        edtPages->setFocus();
        return false;
    }
    OffsetTop = static_cast<int>(std::lround(spnTop->Value() * 10));
    OffsetLeft = static_cast<int>(std::lround(spnLeft->Value() * 10));
    for (QChar c : pages)
        if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('-')) {
            ShowMsgBox(LoadStr(rsPageNumberError), mbIconError);
            edtPages->setFocus();
            return false;
        }
    return true;
}

// PrinterChanged has switched the shared printer on each choice, so the index saved by Prepare is
// set again.
void TCRPrintDialogForm::Cancel() { crPrinter().SetPrinterIndex(startPrinter_); }

void TCRPrintDialogForm::SetCopies(int n) { spnCopies->SetValue(n); }

// Limits both boxes to n and preselects the whole document, from 1 to n.
void TCRPrintDialogForm::SetPageCount(int n)
{
    spnFrom->MaxValue = n;
    spnTo->MaxValue = n;
    spnFrom->SetValue(1);
    spnTo->SetValue(n);
}

// With the limits set in the constructor, a typed 0 gives 1 and anything above kMostCopies gives
// kMostCopies.
int TCRPrintDialogForm::Copies() const
{
    // The box's text as typed: OK may be pressed before leaving the box
    // brought it within its bounds.
    return static_cast<int>(std::clamp(spnCopies->Value(), spnCopies->MinValue, spnCopies->MaxValue));
}
int TCRPrintDialogForm::FromPage() const { return spnFrom->AsInteger(); }
int TCRPrintDialogForm::ToPage() const { return spnTo->AsInteger(); }
int TCRPrintDialogForm::Scale() const { return std::max(1, spnScale->AsInteger()); }

void TCRPrintDialogForm::ScalePaper(int& width, int& height, int& code) const
{
    const int i = cmbScalePapers->currentIndex();
    TcrPrinterInfo* info = crPrinter().PrinterInfo();
    // With no scaling chosen, nothing selected or no printer information, only code is set; width
    // and height keep the caller's values.
    if (i <= 0 || !info) {
        code = -1;
        return;
    }
    // Steps over the no-scaling entry: list index 3 is paper 2 of the current printer.
    code = info->PaperCode(i - 1);
    width = info->PaperWidth(i - 1);
    height = info->PaperHeight(i - 1);
}

bool ControlPrintDialog(TReportControl& control, std::string& range, int& copies, bool& collate, int& filter)
{
    TReportModel& m = control.Model();
    // Taken before the dialog runs, since choosing a printer there changes the current one at
    // once.
    const int before = crPrinter().PrinterIndex();
    TCRPrintDialogForm dlg(&control);
    dlg.rdbPrintAll->setChecked(true);
    dlg.chkCollate->setChecked(m.Collate);
    dlg.OffsetTop = m.PrintOffsetTop;
    dlg.OffsetLeft = m.PrintOffsetLeft;
    dlg.SetPageCount(m.PageCount);
    dlg.SetCopies(1);
    dlg.Prepare();
    // Leaving here keeps the model and all output parameters as they were.
    if (RunDialog(dlg) != QDialog::Accepted) return false;
    const int chosen = crPrinter().PrinterIndex();
    if (chosen != before) {
        // The old printer is made current again first, so that ChangePrinter starts from it and
        // carries out the switch for the control itself.
        crPrinter().SetPrinterIndex(before);
        control.ChangePrinter(before, chosen);
    }
    m.Collate = dlg.chkCollate->isChecked();
    m.PrintScale = dlg.Scale();
    m.PrintOffsetTop = dlg.OffsetTop;
    m.PrintOffsetLeft = dlg.OffsetLeft;
    dlg.ScalePaper(m.PrintPaperWidth, m.PrintPaperHeight, m.PrintPaperCode);
    // The range is handed over as text: all of 12 pages is "1-12", boxes holding 3 and 5 give
    // "3-5", and a typed list goes through as CheckOk left it.
    if (dlg.rdbPrintAll->isChecked()) range = "1-" + std::to_string(m.PageCount);
    else if (dlg.rbdPrintCurPage->isChecked()) range = std::to_string(dlg.FromPage()) + "-" + std::to_string(dlg.ToPage());
    else range = dlg.edtPages->text().toStdString();
    copies = dlg.Copies();
    collate = dlg.chkCollate->isChecked();
    filter = dlg.cmbPrintAll->currentIndex();
    return true;
}

// Sets the two dialog hooks, which has to happen before a report control asks for either dialog.
void InstallPrintDialogs()
{
    PrintDialogs().PageSetup = &ControlPageSetup;
    PrintDialogs().Print = &ControlPrintDialog;
}

} // namespace Print
