#include "AdminOpeners.h"

#include "uAccountSet.h"
#include "uBackUp.h"
#include "uBilCheckSet.h"
#include "uChangePass.h"
#include "uOpeners.h"
#include "uRightSet.h"
#include "uUpdate.h"

void RegisterAdminOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    const auto plain = [&t](const char* name, void (*open)()) {
        t.Register(name, [open](const TOpenerArgs&) {
            open();
            return true;
        });
    };
    plain("OpenBackUpData", OpenBackUpData);        // 备份
    plain("OpenResToreBak", OpenResToreBak);        // 恢复
    plain("OpenUpdateSQL", OpenUpdateSQL);          // 升级补丁
    plain("OpenRightSet", OpenRightSet);            // 权限管理
    plain("OpenChangePass", OpenChangePass);        // 修改口令
    plain("OpenBilCheckSet", OpenBilCheckSet);      // 单据审核设置
    t.Register("OpenUpdate", [](const TOpenerArgs&) { return OpenUpdate(); });              // 账套修复
    // Run by the main window's close query.
    t.Register("AutoBackupOnExit", [](const TOpenerArgs&) { return AutoBackupOnExit(); });
    t.Register("OpenChangOperator", [](const TOpenerArgs&) { return OpenChangOperator(); }); // 更换操作员
    // Opened by the login wizard: the new account set, and the deletion of
    // the account set named by Text1 with the id in Text2.
    t.Register("OpenCreateAccount", [](const TOpenerArgs&) { return OpenCreateAccount(); });
    t.Register("OpenDelZt", [](const TOpenerArgs& a) {
        OpenDelZt(a.Text1 ? *a.Text1 : std::string(), a.Text2 ? *a.Text2 : std::string());
        return true;
    });
}
