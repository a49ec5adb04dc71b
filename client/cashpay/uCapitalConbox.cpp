/*
 * Lets the operator choose a department and an accounting period for a report. The constructor
 * fills the box from the caller's conditions, and Accept writes the choice back only on OK, so
 * cancelling leaves the list unchanged. The list is borrowed: it must not be null and must outlive
 * the dialog.
 */
#include "uCapitalConbox.h"

#include "KarstOther.h"
#include "ParamsList.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cstdio>

TfrmCapitalConbox::TfrmCapitalConbox(TComponent* AOwner, TParamsList* list)
    : TfrmDialogParent(AOwner, ' ', nullptr), Conditions(list)
{
    Name = "frmCapitalConbox";
    NoAutoBind = true;
    SetDialogTitle("查询条件");
    edtDid = new TSLabelBtnEdit(this);
    edtDid->Name = "edtDid";
    edtDid->Parent = MainPanle;
    edtDid->Caption = "部门";
    edtDid->ParaType = bDType;
    edtDid->SetBounds(110, 30, 200, 21);
    edtDid->OnSelectBasic = [this](TObject* s, const std::string& mode, bool& m) { SelectBaseForEdit(s, mode, m); };
    cobPeriod = new TSLabelComboBox(this);
    cobPeriod->Name = "cobPeriod";
    cobPeriod->Parent = MainPanle;
    cobPeriod->Caption = "会计期间";
    cobPeriod->SetBounds(110, 70, 200, 21);
    cobPeriod->Style = csDropDownList;
    cobPeriod->Items->Add("本月");
    // The item index equals the month, since "本月" takes index 0; both the preselection below and
    // Accept depend on this. The buffer of 4 holds two digits and the terminator.
    for (int m = 1; m <= 12; ++m) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02d", m);
        cobPeriod->Items->Add(buf);
    }
    edtDid->Text = list->GetParamText(10);
    edtDid->Typeid = list->GetParamValue(10);
    const int period = StrToIntLoose(list->GetParamValue(14));
    // A stored period of 5 selects "05"; a value outside 0 to 12, such as 13, falls back to "本月".
    cobPeriod->ItemIndex = period >= 0 && period <= 12 ? period : 0;
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(150, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(240, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        Accept();
        ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmCapitalConbox::Accept()
{
    Conditions->SetParamText(10, Trim(std::string(edtDid->Text)));
    // An emptied department text also clears the ID, because Typeid may still hold the one chosen
    // before.
    Conditions->SetParamValue(10, Trim(std::string(edtDid->Text)).empty() ? std::string() : Trim(std::string(edtDid->Typeid)));
    const int index = cobPeriod->ItemIndex;
    // Index 3 gives "3", without a leading zero. "本月" is resolved to the number of the current
    // period here, so the conditions hold a real month and reopening the box shows that month.
    const std::string period = std::to_string(index > 0 ? index : CurrentPeriod);
    Conditions->SetParamValue(14, period);
    // The condition line names the period queried, not the one the report
    // was opened with.
    Conditions->SetParamText(14, period);
}

bool ShowCapitalCondition(TParamsList* list)
{
    TfrmCapitalConbox f(Application, list);
    return f.ShowModal() == mrOk;
}
