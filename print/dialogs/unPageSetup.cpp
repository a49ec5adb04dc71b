// The page setup dialog.
#include "unPageSetup.h"
#include "DialogRunner.h"
#include "print/control/ReportControl.h"
#include "print/core/PrintUtils.h"
#include "print/printer/BSpinEdit.h"
#include "print/printer/ResourceManager.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace Print {

namespace {
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }
enum : int {   // captions, in the order of the string table
    cForm = rsPageSetupFirst, cPaperPage, cMarginPage, cOtherPage, cSourcePage, cPrinter, cSize, cWidth, cHeight,
    cOrientation, cPortrait, cLandscape, cLeft, cTop, cRight, cBottom, cOptions, cPrevPage, cDoublePass, cTaoda,
    cColour, cNewPage, cSavePrinter, cSource, cTitle, cPreview, cOk, cCancel
};
} // namespace

TCRPageImage::TCRPageImage(TCRPageSetupForm* form, QWidget* parent) : QWidget(parent), form_(form)
{
    setMinimumSize(120, 140);
}

void TCRPageImage::Redraw() { update(); }

void TCRPageImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const TcrPageSetting& s = form_->Setting;
    if (s.Width <= 0 || s.Height <= 0) return;
    const double r = static_cast<double>(s.Width) / s.Height;
    int h = height();
    int w = Nearest(h * r);
    while (w >= width() && h > 20) {
        h -= 20;
        w = Nearest(h * r);
    }
    const int x = (width() - w) / 2, y = (height() - h) / 2;
    PageRect = QRect(x, y, w, h);
    p.fillRect(x + 5, y + 5, w, h, QColor(128, 128, 128));
    p.fillRect(PageRect, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(PageRect);
    const double perTenth = static_cast<double>(w) / s.Width;
    QPen dots(Qt::black);
    dots.setStyle(Qt::DotLine);
    p.setPen(dots);
    const auto m = [&](TCRSpinEdit* e) { return Nearest(e->Value() * 100 * perTenth); };
    p.drawRect(QRect(QPoint(x + m(form_->spnLeft), y + m(form_->spnTop)),
                     QPoint(x + w - m(form_->spnRight), y + h - m(form_->spnBottom))));
}

TCRPageSetupForm::TCRPageSetupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCRPageSetupForm"));
    ApplyDialogFont(*this);
    TCRResourceManager& rm = CRResourceManager();
    rm.SetCaption(this, "Caption", cForm);
    auto* v = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    v->addWidget(tabs);
    auto label = [&](QWidget* parentW, int id) {
        auto* l = new QLabel(parentW);
        rm.SetCaption(l, "Caption", id);
        return l;
    };
    auto spin = [](QWidget* p, const char* name, double min) {
        auto* s = new TCRSpinEdit(p);
        s->setObjectName(QString::fromLatin1(name));
        s->SetValueType(crvtFloat);
        s->MinValue = min;
        s->Increment = 0.1;
        return s;
    };

    // paper page
    auto* paper = new QWidget(tabs);
    tabs->addTab(paper, QString::fromStdString(LoadStr(cPaperPage)));
    auto* pf = new QFormLayout(paper);
    cmbPrinters = new QComboBox(paper);
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    lblPrinter = label(paper, cPrinter);
    pf->addRow(lblPrinter, cmbPrinters);
    cmbPaperNames = new QComboBox(paper);
    cmbPaperNames->setObjectName(QStringLiteral("cmbPaperNames"));
    pf->addRow(label(paper, cSize), cmbPaperNames);
    spnWidth = spin(paper, "spnWidth", 0);
    spnHeight = spin(paper, "spnHeight", 0);
    pf->addRow(label(paper, cWidth), spnWidth);
    pf->addRow(label(paper, cHeight), spnHeight);
    auto* orient = new QGroupBox(paper);
    rm.SetCaption(orient, "Caption", cOrientation);
    auto* oh = new QHBoxLayout(orient);
    rdbPortrait = new QRadioButton(orient);
    rdbLandscape = new QRadioButton(orient);
    rm.SetCaption(rdbPortrait, "Caption", cPortrait);
    rm.SetCaption(rdbLandscape, "Caption", cLandscape);
    oh->addWidget(rdbPortrait);
    oh->addWidget(rdbLandscape);
    pf->addRow(orient);
    // margins page
    auto* margins = new QWidget(tabs);
    tabs->addTab(margins, QString::fromStdString(LoadStr(cMarginPage)));
    auto* mf = new QFormLayout(margins);
    spnLeft = spin(margins, "spnLeft", 0);
    spnTop = spin(margins, "spnTop", 0);
    spnRight = spin(margins, "spnRight", 0);
    spnBottom = spin(margins, "spnBottom", 0);
    mf->addRow(label(margins, cLeft), spnLeft);
    mf->addRow(label(margins, cTop), spnTop);
    mf->addRow(label(margins, cRight), spnRight);
    mf->addRow(label(margins, cBottom), spnBottom);
    auto* previewGroup = new QGroupBox(margins);
    rm.SetCaption(previewGroup, "Caption", cPreview);
    auto* pv = new QVBoxLayout(previewGroup);
    PageImage = new TCRPageImage(this, previewGroup);
    pv->addWidget(PageImage);
    mf->addRow(previewGroup);
    // other page
    auto* other = new QWidget(tabs);
    tabs->addTab(other, QString::fromStdString(LoadStr(cOtherPage)));
    auto* ov = new QVBoxLayout(other);
    auto box = [&](const char* name, int id, bool visible) {
        auto* c = new QCheckBox(other);
        c->setObjectName(QString::fromLatin1(name));
        rm.SetCaption(c, "Caption", id);
        c->setVisible(visible);
        ov->addWidget(c);
        return c;
    };
    chkPrintToPrevPage = box("chkPrintToPrevPage", cPrevPage, false);
    chkDoublePass = box("chkDoublePass", cDoublePass, false);
    chkTaoda = box("chkTaoda", cTaoda, false);
    chkColorPrint = box("chkColorPrint", cColour, false);
    chkNewPage = box("chkNewPage", cNewPage, false);
    chkSavePrintName = box("chkSavePrintName", cSavePrinter, true);
    edtTitle = new QLineEdit(other);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtTitle->setVisible(false);
    ov->addWidget(edtTitle);
    // source page
    auto* source = new QWidget(tabs);
    tabs->addTab(source, QString::fromStdString(LoadStr(cSourcePage)));
    auto* sv = new QVBoxLayout(source);
    sv->addWidget(label(source, cSource));
    lstBinNames = new QListWidget(source);
    lstBinNames->setObjectName(QStringLiteral("lstBinNames"));
    sv->addWidget(lstBinNames);

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(this);
    btnCancel = new QPushButton(this);
    rm.SetCaption(btnOk, "Caption", cOk);
    rm.SetCaption(btnCancel, "Caption", cCancel);
    btnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    QObject::connect(cmbPrinters, &QComboBox::activated, this, [this](int) { PrinterChanged(); });
    QObject::connect(cmbPaperNames, &QComboBox::activated, this, [this](int i) { PaperChosen(i); });
    QObject::connect(rdbPortrait, &QRadioButton::clicked, this, [this] { OrientationClicked(false); });
    QObject::connect(rdbLandscape, &QRadioButton::clicked, this, [this] { OrientationClicked(true); });
    QObject::connect(lstBinNames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_ && info_ && row >= 0) Setting.PaperSource = info_->BinCode(row + 0);
    });
    auto sizeChanged = [this](TCRSpinEdit*) {
        if (updating_ || btnCancel->hasFocus()) return;
        Setting.Width = Nearest(spnWidth->Value() * 100);
        Setting.Height = Nearest(spnHeight->Value() * 100);
        UpdateControls();
    };
    spnWidth->OnChange = sizeChanged;
    spnHeight->OnChange = sizeChanged;
    auto marginChanged = [this](TCRSpinEdit*) {
        // While the controls are being filled the spins are not yet all set.
        if (updating_ || btnCancel->hasFocus()) return;
        Setting.SetMargin(0, spnLeft->Value() * 10);
        Setting.SetMargin(1, spnTop->Value() * 10);
        Setting.SetMargin(2, spnRight->Value() * 10);
        Setting.SetMargin(3, spnBottom->Value() * 10);
        PageImage->Redraw();
    };
    for (TCRSpinEdit* s : {spnLeft, spnTop, spnRight, spnBottom}) s->OnChange = marginChanged;
    auto flag = [](QCheckBox* c, bool& f) { QObject::connect(c, &QCheckBox::toggled, c, [&f](bool on) { f = on; }); };
    flag(chkTaoda, Setting.NoBackground);
    flag(chkPrintToPrevPage, Setting.PrintToPrevPage);
    flag(chkSavePrintName, Setting.KeepPrinterName);
    flag(chkDoublePass, Setting.DoublePass);
    flag(chkColorPrint, Setting.ColorPrint);
    flag(chkNewPage, Setting.AutoPageLength);
    QObject::connect(edtTitle, &QLineEdit::editingFinished, this, [this] {
        if (!btnCancel->hasFocus()) Setting.Title = edtTitle->text().toStdString();
    });
    QObject::connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!CheckPaperSize()) return;
        Accept();
        accept();
    });
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TCRPageSetupForm::Prepare()
{
    if (Setting.Copies < 1) Setting.Copies = 1;
    cmbPrinters->clear();
    for (const std::string& n : crPrinters().Printers) cmbPrinters->addItem(QString::fromStdString(n));
    cmbPrinters->setCurrentIndex(crPrinter().PrinterIndex());
    edtTitle->setText(QString::fromStdString(Setting.Title));
    PrinterChanged();
}

void TCRPageSetupForm::PrinterChanged()
{
    info_ = crPrinters().GetPrinterInfo(cmbPrinters->currentIndex());
    if (!info_) return;
    updating_ = true;
    cmbPaperNames->clear();
    for (const std::string& n : info_->PaperNames()) cmbPaperNames->addItem(QString::fromStdString(n));
    lstBinNames->clear();
    for (const std::string& n : info_->BinNames()) lstBinNames->addItem(QString::fromStdString(n));
    updating_ = false;
    int found = info_->PaperCount() - 1;
    for (int i = 0; i < info_->PaperCount(); ++i) {
        int w = info_->PaperWidth(i), h = info_->PaperHeight(i);
        if (Setting.Landscape) std::swap(w, h);
        if (std::abs(w - Setting.Width) <= 1 && std::abs(h - Setting.Height) <= 1) {
            found = i;
            break;
        }
    }
    Setting.PaperCode = static_cast<short>(info_->PaperCode(found));
    UpdateControls();
}

void TCRPageSetupForm::UpdateControls()
{
    if (updating_ || !info_) return;
    updating_ = true;
    spnLeft->SetValue(Setting.Margins[0] / 10);
    spnTop->SetValue(Setting.Margins[1] / 10);
    spnRight->SetValue(Setting.Margins[2] / 10);
    spnBottom->SetValue(Setting.Margins[3] / 10);
    chkTaoda->setChecked(Setting.NoBackground);
    chkPrintToPrevPage->setChecked(Setting.PrintToPrevPage);
    chkSavePrintName->setChecked(Setting.KeepPrinterName);
    chkDoublePass->setChecked(Setting.DoublePass);
    chkColorPrint->setChecked(Setting.ColorPrint);
    chkNewPage->setChecked(Setting.AutoPageLength);
    rdbPortrait->setChecked(!Setting.Landscape);
    rdbLandscape->setChecked(Setting.Landscape);
    // A box that already reads the setting's size keeps its text: the
    // operator may be typing in it, and writing the value back would turn
    // "4" into "4.00" with the caret behind the decimals.
    for (auto [box, size] : {std::pair{spnWidth, Setting.Width}, std::pair{spnHeight, Setting.Height}})
        if (Nearest(box->Value() * 100) != size) box->SetValue(size / 100.0);
    lstBinNames->setCurrentRow(info_->IndexOfBinCode(Setting.PaperSource));
    const int paper = info_->IndexOfPaperCode(Setting.PaperCode);
    cmbPaperNames->setCurrentIndex(paper);
    const bool custom = paper == info_->PaperCount() - 1;
    CRResourceManager().EnableControls({spnWidth, spnHeight}, custom);
    if (custom) {
        Setting.Width = Nearest(spnWidth->Value() * 100);
        Setting.Height = Nearest(spnHeight->Value() * 100);
    }
    updating_ = false;
    PageImage->Redraw();
}

void TCRPageSetupForm::PaperChosen(int index)
{
    if (!info_ || index < 0) return;
    Setting.PaperCode = static_cast<short>(info_->PaperCode(index));
    Setting.PaperName = cmbPaperNames->itemText(index).toStdString();
    if (index != info_->PaperCount() - 1) {
        int w = info_->PaperWidth(index), h = info_->PaperHeight(index);
        if (Setting.Landscape) std::swap(w, h);
        Setting.Width = w;
        Setting.Height = h;
    }
    UpdateControls();
}

void TCRPageSetupForm::OrientationClicked(bool landscape)
{
    Setting.SetLandscape(landscape);
    UpdateControls();
}

bool TCRPageSetupForm::CheckPaperSize()
{
    // A size of 0 would be stored and the printer's own paper used in its
    // place, without a word.
    if (Setting.Width > 0 && Setting.Height > 0) return true;
    ShowMsgBox("纸张的宽度和高度必须大于0！", mbIconError);
    (Setting.Width > 0 ? spnHeight : spnWidth)->setFocus();
    return false;
}

void TCRPageSetupForm::Accept()
{
    TcrPrinter& p = crPrinter();
    p.SetPrinterIndex(cmbPrinters->currentIndex());
    p.SetPageSetting(Setting.PaperCode, Setting.Width, Setting.Height, Setting.PaperSource, Setting.Landscape, false);
    double minimum[4];
    p.UnprintableMargins(minimum);
    Setting.SetMargin(0, spnLeft->Value() * 10);
    Setting.SetMargin(1, spnTop->Value() * 10);
    Setting.SetMargin(2, spnRight->Value() * 10);
    Setting.SetMargin(3, spnBottom->Value() * 10);
    Setting.PaperName = cmbPaperNames->currentText().toStdString();
    Setting.PrinterName = cmbPrinters->currentText().toStdString();
    bool below = false;
    for (int k = 0; k < 4; ++k) below |= Setting.Margins[k] < minimum[k];
    if (below && AskOkCancel(LoadStr(rsMarginQuestion)))
        for (int k = 0; k < 4; ++k)
            if (Setting.Margins[k] < minimum[k]) Setting.Margins[k] = minimum[k] + 0.5;
}

bool ControlPageSetup(TReportControl& control)
{
    TReportModel& m = control.Model();
    TcrPrinter& p = crPrinter();
    const int before = p.PrinterIndex();
    TCRPageSetupForm dlg(&control);
    dlg.Setting.PrinterName = m.PrinterName;
    dlg.Setting.Title = m.ReportName;
    if (m.CanSavePrinterName) {
        const int i = crPrinters().IndexOf(m.PrinterName);
        if (i >= 0) p.SetPrinterIndex(i);
    }
    dlg.Setting.SetMargin(0, m.LeftMarginMM);
    dlg.Setting.SetMargin(1, m.TopMarginMM);
    dlg.Setting.SetMargin(2, m.RightMarginMM);
    dlg.Setting.SetMargin(3, m.BottomMarginMM);
    dlg.Setting.Landscape = m.Borientation != 0;
    dlg.Setting.Width = m.PageWidthMM;
    dlg.Setting.Height = m.PageHeightMM;
    dlg.Setting.PaperSource = p.PaperSource;
    dlg.Setting.PaperCode = static_cast<short>(control.GetPaperCode());
    dlg.Setting.KeepPrinterName = m.CanSavePrinterName;
    dlg.Prepare();
    if (RunDialog(dlg) != QDialog::Accepted) {
        // Cancel leaves the printer as it was.
        if (p.PrinterIndex() != before) p.SetPrinterIndex(before);
        return false;
    }
    if (dlg.cmbPrinters->currentIndex() != before) control.ChangePrinter(before, dlg.cmbPrinters->currentIndex());
    const TcrPageSetting& s = dlg.Setting;
    m.PageWidthMM = s.Width;
    m.PageHeightMM = s.Height;
    m.Borientation = s.Landscape ? 1 : 0;
    m.PaperName = s.PaperName;
    m.CanSavePrinterName = s.KeepPrinterName;
    if (s.KeepPrinterName) m.PrinterName = s.PrinterName;
    p.Title = s.Title;
    control.SetMargins(Nearest(s.Margins[0]), Nearest(s.Margins[1]), Nearest(s.Margins[2]), Nearest(s.Margins[3]));
    return true;
}

} // namespace Print
