// The C exports of libprint.so: each converts its arguments, runs the C++
// work and catches everything, so that no exception ever crosses into the
// caller. They are the library's only visible symbols.
#include "PrintApi.h"
#include "PrintEntry.h"
#include "print/core/PrintUtils.h"
#include "print/designer/DesignForm.h"

#include <QPointer>
#include <QWidget>

#define PRINT_EXPORT __attribute__((visibility("default")))

namespace {

// Dialogs of the library are owned by the caller's window while a call runs.
QPointer<QWidget>& OwnerWindow() {
    static QPointer<QWidget> w;
    return w;
}

void TakeOwner(void* appHandle) {
    if (appHandle && appHandle != reinterpret_cast<void*>(-1)) OwnerWindow() = static_cast<QWidget*>(appHandle);
}

std::string NameOf(const char* reportName) { return reportName ? std::string(reportName) : std::string(); }

template <class F>
int Guarded(const char* failure, F&& f) {
    try {
        Print::InstallMessageBoxes();
        Print::InstallPrinting();
        return f();
    } catch (const std::exception& e) {
        try {
            ShowInfoBox(std::string(failure) + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowInfoBox(failure);
        } catch (...) {
        }
    }
    return 0;
}

} // namespace

extern "C" {

PRINT_EXPORT int RunPrint(void* appHandle, const TDataPacket* header, const TDataPacket* body, const char* reportName) {
    return Guarded("打印失败原因：", [&] {
        TakeOwner(appHandle);
        return Print::RunLauncher(header, body, NameOf(reportName));
    });
}

PRINT_EXPORT int Run_PriveFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body, const char* reportName, int mode) {
    return Guarded("打印预览时出错！", [&] {
        TakeOwner(appHandle);
        return Print::RunPreviewOrPrint(header, body, NameOf(reportName), mode);
    });
}

PRINT_EXPORT int Run_DesignFrmGrd(void*, const TDataPacket*, const TDataPacket*, const char*) { return 0; }

PRINT_EXPORT int Run_DesignFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body, const char* reportName,
                               int mode) {
    return Guarded("打印失败原因：", [&] {
        TakeOwner(appHandle);
        return Print::RunDesigner(header, body, NameOf(reportName), mode);
    });
}

PRINT_EXPORT int DesignFrmStru(const TReportDescription* description) {
    return Guarded("打印失败原因：", [&] { return Print::DesignFromDescription(description); });
}

} // extern "C"
