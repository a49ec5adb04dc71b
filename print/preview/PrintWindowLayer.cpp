// The window-system side of the report library.
#include "PrintWindowLayer.h"
#include "print/control/ReportControl.h"
#include "print/core/PrintUtils.h"
#include "print/dialogs/unPrintDlg.h"
#include "print/measure/FontMeasurer.h"
#include <QApplication>
#include <QMessageBox>

namespace Print {

// Connects fonts, printer hooks, dialogs and message boxes to the library, once per process; a
// call made before a QApplication exists leaves done unset, so a later call can still install
// them.
void InstallPrintWindowLayer()
{
    static bool done = false;
    if (done || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    done = true;
    InstallFontMeasurer();
    InstallPrinterHooks();
    InstallPrintDialogs();
    SetMessageHandler([](const std::string& text, const std::string& caption, int flags) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(text));
        // Bits 4 to 7 of the flags choose the icon and the low four bits the buttons, so each part
        // is masked out before it is compared.
        const int icon = flags & 0xF0;
        box.setIcon(icon == mbIconError ? QMessageBox::Critical
                    : icon == mbIconQuestion ? QMessageBox::Question
                                             : QMessageBox::Information);
        if ((flags & 0xF) == mbOkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            return box.exec() == QMessageBox::Ok ? idOk : idCancel;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return idOk;
    });
}

} // namespace Print
