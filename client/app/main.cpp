// Entry of the operator's client Tillane: the data module first, then the
// main window, which runs the login wizard when it is first shown and then
// builds its menu from the account set.
//
// Options: --port N (the application server's port; else CONFIG.INI
// [SERVER] PORT, else 211).
#include "KarstHelp.h"
#include "KarstOther.h"
#include "SystemMessage.h"
#include "uClientDM.h"
#include "uMain.h"
#include "uMsgDlg.h"

#include "platform/core/Format.h"
#include "platform/ui/Forms.h"

#ifdef KARST_HAVE_SYSTEM_OPENERS
#include "SystemOpeners.h"
#endif
#ifdef KARST_HAVE_ADMIN_OPENERS
#include "AdminOpeners.h"
#endif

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

// The shell's window-free helpers tell the operator things through the
// system message box; the ones that speak as the program itself (an
// information without caption: the red reversal's answer, a function not
// built yet) use the program's own message dialog.
void routeShellMessages()
{
    InstallShellMessageBox();
    auto systemBox = karst::shell::SetSystemMessageHandler({});
    karst::shell::SetSystemMessageHandler([systemBox](const karst::shell::SystemMessage& m) {
        if (m.Caption.empty() && m.Icon == karst::shell::MessageIcon::Information)
            ShowMsgDlg(m.Text, "", mkInformation, {mbOK});
        else if (systemBox)
            systemBox(m);
    });
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    SetExeDirProgram(karst::Program::Tillane);
    Application->Title = "云杉标准版";
    routeShellMessages();
#ifdef KARST_HAVE_SYSTEM_OPENERS
    RegisterSystemOpeners();
#endif
#ifdef KARST_HAVE_ADMIN_OPENERS
    RegisterAdminOpeners();
#endif

    TDmClient dm;
    dm.scTillane.SetPort(serverPort(argc, argv));
    Application->CreateForm<TfrmMain>();
    const int rc = Application->Run();
    dm.scTillane.Close();
    return rc;
}
