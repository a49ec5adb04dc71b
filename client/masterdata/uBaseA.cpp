/*
 * Adds or edits an area record on the shared small form, by passing its boxes to one stored
 * procedure that serves both cases and is told the mode through @kind.
 */
#include "uBaseA.h"

#include "KarstLabelCtrls.h"

TfrmuBaseA::TfrmuBaseA(TComponent* AOwner, char mode) : TfrmBaseSmall(AOwner, mode, 'A', "地区", true, false)
{
    Caption = "地区";
    ShowTitle = "地区";
}

int TfrmuBaseA::SaveCall(const std::string& py, std::string& msg)
{
    // An edit names the root as the parent; the procedure never moves a
    // record on an edit.
    return Execute("d_BAS_InsertA;1",
                   {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Msg"},
                   {Variant(ModeText()), IdValue(), Variant(Adding() ? ParentID : std::string(BaseRootId)),
                    TextOf(edtFullName), TextOf(edtPersonCode), Variant(std::string(edtMemo->Text)), Variant(py),
                    StopFlag(), Variant("")},
                   Adding(), msg);
}

void OpenBaseA(const std::string& recordId, const std::string& parentId, char mode)
{
    // Nothing needs setting up before this form is shown, so the callback is empty; OpenBaseD
    // fills the same slot.
    RunSmallDialog<TfrmuBaseA>(recordId, parentId, mode, [](TfrmuBaseA&) {});
}
