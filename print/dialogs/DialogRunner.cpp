// Modal runs of the dialogs.
#include "DialogRunner.h"
#include "print/printer/ResourceManager.h"
#include <QFont>

namespace Print {

namespace {
TDialogDriver& Driver()
{
    static TDialogDriver d;
    return d;
}
} // namespace

void SetDialogDriver(TDialogDriver driver) { Driver() = std::move(driver); }

int RunDialog(QDialog& dlg) { return Driver() ? Driver()(dlg) : dlg.exec(); }

void ApplyDialogFont(QWidget& w)
{
    QFont f(QString::fromStdString(LoadStr(rsDialogFontName)));
    f.setPointSize(std::stoi(LoadStr(rsDialogFontSize)));
    w.setFont(f);
}

} // namespace Print
