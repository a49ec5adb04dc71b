/*
 * Opens the client dialog modally, setting its caption before the rights and its ids before the
 * record load.
 */
#include "uBaseK.h"

#include <memory>

void OpenBaseK(const std::string& recordId, const std::string& parentId, char mode)
{
    auto dlg = std::make_unique<TfrmBaseK>(nullptr, mode);
    dlg->ModuleCaption = "客户";
    dlg->LoadRights();
    dlg->SetDialogTitle("客户");
    dlg->SetIds(recordId, parentId);
    dlg->LoadRecord();
    dlg->ApplyMode();
    dlg->ShowModal();
}
