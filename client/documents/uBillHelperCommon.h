// Small pieces shared by the bill helpers' windows: tool buttons, dialog
// buttons, an information box and the check mark of list rows.
#pragma once

#include "KarstToolBar.h"
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

namespace karst::documents {

inline constexpr const char* CheckMark = "√";

TKarstTButton* HelperToolButton(TControl* bar, TComponent* owner, const char* name, const char* caption);
TSBitbtn* HelperDialogButton(TfrmDialogParent* f, const char* name, const char* caption, int left);
void HelperInfo(const std::string& text);
// True when the operator answers OK.
bool HelperConfirm(const std::string& text, const std::string& caption = "提示");

} // namespace karst::documents
