// The work behind the exports (PrintApi.h), as C++: name completion, the
// preview and print run, the launcher run, and the default style built
// from the packets for a report that has none yet.
#pragma once
#include "print/ReportRun.h"
#include "print/core/ReportModel.h"
#include "platform/data/DataPacket.h"

#include <filesystem>
#include <string>

namespace Print {

// RunPrint: ".KTX" when the file-name part (after the last "/" or "\")
// has no extension.
std::string CompleteLauncherName(const std::string& name);
// Run_PriveFrm: ".KTX" when the name holds no "." anywhere.
std::string CompletePreviewName(const std::string& name);

// A packet that is missing (nullptr or no columns).
bool MissingPacket(const TDataPacket* p);

int RunPreviewOrPrint(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, int mode);
int RunLauncher(const TDataPacket* header, const TDataPacket* body, const std::string& reportName);

// A basic style for the packets: the title, the company and the page
// variables 日期 and 总页码, column titles over one line of body fields
// sized to the page (landscape when portrait is too narrow), the header
// repeated on every page, as many rows per page as fit.
void BuildDefaultTemplate(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, TReportModel& model);

// The folder of libprint.so (where libsheetex.so is looked for).
std::filesystem::path LibraryFolder();

// The engine's printing and preview through the report control and the
// preview window.
void InstallPrintHost();
// The above, the real-font measurer, the printer hooks and the print and
// page setup dialogs; once.
void InstallPrinting();

// Installs the library's message boxes (captioned "云杉系统提示！") over the
// window layer.
void InstallMessageBoxes();

} // namespace Print
