// The pieces of the trade books' small dialogs: a captioned edit on the
// dialog's main panel and the OK (确定) and Cancel (取消) buttons.
#pragma once

#include "uDialogParent.h"

#include <string>

class TSEdit;

namespace karst::books {

// A caption at the left and an edit after it, `top` pixels down the panel.
TSEdit* TradeDialogEdit(TfrmDialogParent* f, const char* name, const std::string& caption, int top);
// OK and Cancel on the bottom panel, right-aligned; OK closes with mrOk
// unless its OnClick (set by the caller) sets ModalResult to mrNone.
void TradeDialogButtons(TfrmDialogParent* f, TSBitbtn*& ok, TSBitbtn*& cancel);

} // namespace karst::books
