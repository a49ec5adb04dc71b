// The account-set methods of the application server as the administration
// windows call them (by dispatch number on the data module's connection),
// and the few services of other client parts these windows lean on, as
// replaceable hooks.
#pragma once

#include "uSysComn.h"

#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"

#include <functional>
#include <string>

namespace karst::admin {

int CallCreateZT(const std::string& dbName, const std::string& isDemo);
// Deletes the set of the catalog id; the operator logged in to `loginSet`
// confirms with his password.
int CallDeleteZT(const std::string& id, const std::string& loginSet, const std::string& password);
int CallBackUpDataBase(const std::string& ztName, const std::string& backupName);
void CallDeleteBackup(const std::string& backupName);
int CallRestoreDataBase(const std::string& backupName);
// The number of backups; `packet` gets the list (ZTNAME, DATABASENAME,
// DATE, BACKUPNAME).
int CallDisplayBackUp(TDataPacket& packet);
void CallUpdateData(const std::string& scriptName, int& result, std::string& errorText);
// Runs a script text in the open account set, all of it or nothing.
void CallExecuteScript(const std::string& scriptText, int& result, std::string& errorText);
// The Windows-security flag of the server's settings ("True"/"False").
std::string ServerSecurityFlag();

struct TAdminHooks {
    // The base-record picker for employees (kind 6): true with the chosen
    // records. Unset: the operator is told that the picker is missing.
    std::function<bool(bool multiSelect, TCArray& chosen)> SelectEmployees;
    // Ends the program (after a successful restore).
    std::function<void()> EndProgram;
    // Renews the main window's status bar (after an operator switch).
    std::function<void()> RefreshStatusBar;
};
TAdminHooks& Hooks();

} // namespace karst::admin
