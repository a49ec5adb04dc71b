/*
 * Saves warehouse records through the shared small dialog, sending a short name as well; loading
 * and checking stay in the base classes.
 */
#include "uBaseS.h"

#include "KarstLabelCtrls.h"

TfrmBaseS::TfrmBaseS(TComponent* AOwner, char mode) : TfrmBaseSmall(AOwner, mode, 'S', "仓库", true, true)
{
    Caption = "仓  库";
    lblTitle->Caption = "仓库";
}

int TfrmBaseS::SaveCall(const std::string& py, std::string& msg)
{
    // DefaultShortName has already run, so a blank edtName now holds up to ten characters of the
    // full name.
    return Execute("D_BAS_insertS;1",
                   {"@kind", "@Parid", "@ID", "@FullName", "@name", "@PersonCode", "@Memo", "@Py", "@deleted", "@Msg"},
                   {Variant(ModeText()), Variant(ParentID), IdValue(), TextOf(edtFullName), TextOf(edtName),
                    TextOf(edtPersonCode), Variant(std::string(edtMemo->Text)), Variant(py), StopFlag(), Variant("")},
                   Adding(), msg);
}

void OpenBaseS(const std::string& recordId, const std::string& parentId, char mode)
{
    RunSmallDialog<TfrmBaseS>(recordId, parentId, mode, [](TfrmBaseS&) {});
}
