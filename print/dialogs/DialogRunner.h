// How the library's dialogs run modally: the event loop, or a driver that
// tests install to work the dialog as an operator would.
#pragma once
#include <QDialog>
#include <functional>

namespace Print {

using TDialogDriver = std::function<int(QDialog&)>;
void SetDialogDriver(TDialogDriver driver);
// Runs `dlg` modally (through the driver when one is installed).
int RunDialog(QDialog& dlg);

// The dialogs' font: the resource manager's face, size and character set.
void ApplyDialogFont(QWidget& w);

} // namespace Print
