/*
 * Puts the windows of the system functions into the process-wide opener table, each under its own
 * name. An entry is a lambda that opens its window and returns true, so registering opens nothing.
 */
#include "SystemOpeners.h"

#include "uBaseConfigSet.h"
#include "uBilVchConfig.h"
#include "uBillNuberSet.h"
#include "uGetPostMsg.h"
#include "uOpeners.h"
#include "uShortMessages.h"
#include "uSystemSet.h"

void RegisterSystemOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenShortMessages", [](const TOpenerArgs&) {
        OpenShortMessages();
        return true;
    });
    // "短消息" writes a new message: every other argument empty.
    t.Register("OpenGetPostMsg", [](const TOpenerArgs& a) {
        // A Kind of one blank counts as none given and becomes 'W', the write mode; another kind
        // passes through as the mode.
        OpenGetPostMsg(a.Kind == ' ' ? 'W' : a.Kind, "", "", "", "", "", "", "", "");
        return true;
    });
    t.Register("OpenSystemSet", [](const TOpenerArgs&) {
        OpenSystemSet();
        return true;
    });
    t.Register("OpenBaseConfigSet", [](const TOpenerArgs&) {
        OpenBaseConfigSet();
        return true;
    });
    t.Register("OpenBilVchConfig", [](const TOpenerArgs&) {
        OpenBilVchConfig();
        return true;
    });
    t.Register("OpenBillNuberSet", [](const TOpenerArgs&) {
        OpenBillNuberSet();
        return true;
    });
}
