// Ties the report library's window-free parts to the window system: real
// fonts for measuring, the printer layer for page sizes and page settings,
// the page setup and print dialogs, and message boxes on the foreground
// window. The library's entry points call it once before their first
// window.
#pragma once

namespace Print {

void InstallPrintWindowLayer();

} // namespace Print
