// Entry of the operator's client Tillane: the data module first, then the
// main window, which runs the login wizard when it is first shown and then
// builds its menu from the account set.
//
// Options: --port N (the application server's port; else CONFIG.INI
// [SERVER] PORT, else 211).
#include "KarstOther.h"
#include "uClientDM.h"
#include "uMain.h"
#include "uServerTrust.h"

#include "platform/core/Format.h"
#include "platform/ui/Forms.h"

#include "AppOpeners.h"
#ifdef KARST_HAVE_PRINT_LIBRARY
#include "print/PrintLibrary.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int serverPort(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--port") == 0)
            return StrToIntDef(argv[i + 1], 211);
    std::string port;
    ReadServerConfig("PORT", "211", port);
    return StrToIntDef(port, 211);
}

constexpr const char* Usage =
    "usage: Tillane [--port N]\n"
    "       Tillane --help\n"
    "\n"
    "  --port N  the port of the application server Hubrex (default: CONFIG.INI\n"
    "            [SERVER] PORT, else 211); the server itself is chosen in the\n"
    "            login wizard\n"
    "  --help    print this text and end\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is touched.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
    TApplication app(argc, argv);
    SetExeDirProgram(karst::Program::Tillane);
    Application->Title = "云杉标准版";
    InstallProgramMessages();
#ifdef KARST_SECOND_BUILD
    RegisterProgramOpeners(true);
#else
    RegisterProgramOpeners(false);
#endif

#ifdef KARST_HAVE_PRINT_LIBRARY
    // Lists and bills print and preview through libprint.so.
    static TPrintApiLibrary printLibrary;
    SetPrintLibrary(&printLibrary);
#endif

    TDmClient dm;
    dm.scTillane.SetPort(serverPort(argc, argv));
    // A server is trusted by the fingerprint pinned on first contact, when
    // the operator compared it with the server's window.
    karst::shell::UsePinnedServers(dm.scTillane, [](const std::string& question) {
        return ::MessageBox(question, "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    });
    Application->CreateForm<TfrmMain>();
    const int rc = Application->Run();
    dm.scTillane.Close();
    return rc;
}
