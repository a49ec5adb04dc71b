/*
 * Wraps the application server's account-set methods as plain functions, each one fetching the
 * data module's connection, calling by dispatch number and turning the Variant answer into an int
 * or a string. Without a connection the call ends in an exception before anything is sent. Beside
 * these calls stands one shared set of hooks with default actions that other client parts can
 * replace.
 */
#include "uAdminServer.h"

#include "uAdminRules.h"
#include "uClientDM.h"
#include "uOpeners.h"

#include "platform/remote/SocketConnection.h"
#include "platform/remote/Wire.h"
#include "platform/core/Exceptions.h"
#include "Ui.h"

namespace karst::admin {
namespace {

// Looks the connection up afresh for each call, so a connection opened again is picked up without
// further steps.
const TDispatch& server()
{
    if (!DmClient || !DmClient->AppServerDisp.Assigned())
        throw Exception("没有连接到云杉服务器。");
    return DmClient->AppServerDisp;
}

// An empty or null answer reads as 0 instead of going through a conversion.
int intOf(const Variant& v) { return v.isEmptyOrNull() ? 0 : v.toInt(); }
std::string textOf(const Variant& v) { return v.isEmptyOrNull() ? std::string() : v.toString(); }

} // namespace

int CallCreateZT(const std::string& dbName, const std::string& isDemo)
{
    return intOf(server().Call(AdminDispId::CreateZT, {dbName, isDemo}));
}

int CallDeleteZT(const std::string& id, const std::string& loginSet, const std::string& password)
{
    return intOf(server().Call(AdminDispId::DeleteZT, {id, loginSet, password}));
}

int CallBackUpDataBase(const std::string& ztName, const std::string& backupName)
{
    return intOf(server().Call(AdminDispId::BackUpDataBase, {ztName, backupName}));
}

void CallDeleteBackup(const std::string& backupName) { server().Call(AdminDispId::DeleteBackup, {backupName}); }

int CallRestoreDataBase(const std::string& backupName)
{
    return intOf(server().Call(AdminDispId::RestoreDataBase, {backupName}));
}

int CallDisplayBackUp(TDataPacket& packet)
{
    Variant list;
    const int n = intOf(server().Call(AdminDispId::DisplayBackUp, {ByRef(list)}));
    // The packet is replaced in either case, so rows from an earlier call do not survive an empty
    // answer.
    packet = list.isEmptyOrNull() ? TDataPacket{} : karst::remote::VariantToDataPacket(list);
    return n;
}

void CallUpdateData(const std::string& scriptName, int& result, std::string& errorText)
{
    // The caller's current values travel to the server as starting values. They are written back
    // only after the call returns, so an exception leaves them unchanged.
    Variant r(result), text(errorText);
    server().Call(AdminDispId::UpdateData, {scriptName, ByRef(r), ByRef(text)});
    result = intOf(r);
    errorText = textOf(text);
}

void CallExecuteScript(const std::string& scriptText, int& result, std::string& errorText)
{
    Variant r(0);
    // Braces are needed: with round brackets this line would declare a function.
    Variant text{std::string()};
    server().Call(AdminDispId::ExecuteScript, {scriptText, ByRef(r), ByRef(text)});
    result = intOf(r);
    errorText = textOf(text);
}

std::string ServerSecurityFlag()
{
    // The method fills five values by reference; only the last one is used.
    Variant s[5];
    server().Call(AdminDispId::GetUserPass, {ByRef(s[0]), ByRef(s[1]), ByRef(s[2]), ByRef(s[3]), ByRef(s[4])});
    return textOf(s[4]);
}

TAdminHooks& Hooks()
{
    // Built once, at the first call, and handed out by reference, so a replaced hook is seen by
    // every later caller. SelectEmployees stays unset and must be tested before use, because
    // calling an empty std::function throws.
    static TAdminHooks hooks = [] {
        TAdminHooks h;
        h.EndProgram = [] {
            if (Application)
                Application->Terminate();
        };
        h.RefreshStatusBar = [] {};
        return h;
    }();
    return hooks;
}

} // namespace karst::admin
