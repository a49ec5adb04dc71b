#include "uBillHelperCommon.h"

#include "uMsgDlg.h"

namespace karst::documents {

TKarstTButton* HelperToolButton(TControl* bar, TComponent* owner, const char* name, const char* caption)
{
    return AddToolButton(owner, bar, name, caption);
}

TSBitbtn* HelperDialogButton(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 10, 75, 25);
    return b;
}

void HelperInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

bool HelperConfirm(const std::string& text, const std::string& caption)
{
    return ShowMsgDlg(text, caption, mkConfirmation, {mbOK, mbCancel}) == mrOk;
}

} // namespace karst::documents
