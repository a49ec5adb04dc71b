// Small pieces shared by the bill helpers' windows: tool buttons, dialog
// buttons, an information box and the check mark of list rows.
#pragma once

#include "KarstToolBar.h"
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TParamsList;

namespace karst::documents {

inline constexpr const char* CheckMark = "√";

TKarstTButton* HelperToolButton(TControl* bar, TComponent* owner, const char* name, const char* caption);
TSBitbtn* HelperDialogButton(TfrmDialogParent* f, const char* name, const char* caption, int left);
void HelperInfo(const std::string& text);
// True when the operator answers OK.
bool HelperConfirm(const std::string& text, const std::string& caption = "提示");

// Makes the list's bill-type condition (added when missing) a list of check
// boxes offering `types` ("12,13,53"), all of them chosen at first and
// shown in the advanced part of the condition box; the query gets the
// chosen types as a list.
void UseBillTypeList(TParamsList& list, const char* caption, const char* types);

} // namespace karst::documents
