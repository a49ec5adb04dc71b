/*
 * Adds or edits a department on the shared small form and gives it a button for the files attached
 * to the record. OpenBaseD supplies the IDs and mode, and its callback sets the module caption,
 * rights and title. SaveCall then hands the boxes to the stored procedure.
 */
#include "uBaseD.h"

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"

TfrmBaseD::TfrmBaseD(TComponent* AOwner, char mode) : TfrmBaseSmall(AOwner, mode, 'D', "部门", true, false)
{
    Caption = "部门";
    ShowTitle = "部门";
    btnAnnex = new TSBitbtn(this);
    btnAnnex->Name = "btnAnnex";
    btnAnnex->Parent = BottomPanle;
    btnAnnex->Caption = "附件";
    btnAnnex->SetBounds(184, 8, 50, 25);
    btnAnnex->Visible = false;
    btnAnnex->OnClick = [this](TObject* s) { btnAnnexClick(s); };
}

void TfrmBaseD::btnAnnexClick(TObject*) { OpenRecordFiles("OpenAttachments", "d_Department"); }

// ParentID is sent on an edit as well as on an add, unlike in the area dialog.
int TfrmBaseD::SaveCall(const std::string& py, std::string& msg)
{
    return Execute("D_BAS_insertD;1",
                   {"@kind", "@Parid", "@ID", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Msg"},
                   {Variant(ModeText()), Variant(ParentID), IdValue(), TextOf(edtFullName), TextOf(edtPersonCode),
                    Variant(std::string(edtMemo->Text)), Variant(py), StopFlag(), Variant("")},
                   Adding(), msg);
}

void OpenBaseD(const std::string& recordId, const std::string& parentId, char mode)
{
    RunSmallDialog<TfrmBaseD>(recordId, parentId, mode, [](TfrmBaseD& d) {
        d.ModuleCaption = "部门";
        d.LoadRights();
        d.SetDialogTitle("部门");
    });
}
