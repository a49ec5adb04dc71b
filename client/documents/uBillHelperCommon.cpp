/*
 * Thin wrappers that give the bill helpers' windows uniformly built buttons and message boxes,
 * plus one routine that forces a query's bill-type condition into a fixed shape.
 */
#include "uBillHelperCommon.h"

#include "ParamsList.h"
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

void UseBillTypeList(TParamsList& list, const char* caption, const char* types)
{
    if (!list.FindTerm(bBilType))
        list.AddTerm(bBilType, caption, types, types, true);
    // The settings below are written on each call, so a term already in the list loses its earlier
    // caption and choice and starts again with all of the types chosen.
    ToneTerm* t = list.FindTerm(bBilType);
    t->Caption = caption;
    t->Text = types;
    t->Value = types;
    t->ExtraText = types;
    t->EditKind = 9;
    t->Advanced = 1;
    t->Visible = true;
}

} // namespace karst::documents
