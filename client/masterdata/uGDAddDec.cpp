/*
 * Builds a modal dialog in code and wraps it in one call, OpenGDAddDec, which fills the controls
 * from the caller's values, shows the form and copies the edits back only after OK. The radio
 * group decides whether the account box is shown, and BtnOkClick applies the same test, so an
 * account is demanded only for an increase. The dialog itself stores nothing.
 */
#include "uGDAddDec.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uMsgDlg.h"

#include "StrUtils.h"

TfrmGDAddDec::TfrmGDAddDec(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Caption = "固定资产增减方式";
    SetClientSize(360, 240);
    edtFullName = new TSLabelBtnEdit(this);
    edtFullName->Name = "edtFullName";
    edtFullName->Parent = MainPanle;
    edtFullName->Caption = "增减方式名称";
    edtFullName->BtnVisible = false;
    edtFullName->RunSelectBasic = false;
    edtFullName->SetBounds(100, 10, 240, 21);
    SRadioGroup1 = new TSRadioGroup(this);
    SRadioGroup1->Name = "SRadioGroup1";
    SRadioGroup1->Parent = MainPanle;
    SRadioGroup1->Caption = "增减方式";
    SRadioGroup1->Columns = 2;
    SRadioGroup1->Items->Add("固定资产增加");
    SRadioGroup1->Items->Add("固定资产减少");
    SRadioGroup1->ItemIndex = 0;
    SRadioGroup1->SetBounds(20, 40, 320, 44);
    // Wired after ItemIndex is set, because the handler uses edtBtype, which is still null at this
    // point.
    SRadioGroup1->OnClick = [this](TObject* s) { SRadioGroup1Click(s); };
    edtBtype = new TSLabelBtnEdit(this);
    edtBtype->Name = "edtBtype";
    edtBtype->Parent = MainPanle;
    edtBtype->Caption = "增减科目";
    edtBtype->ParaType = bBtype;
    edtBtype->SetBounds(100, 96, 240, 21);
    BtnOk = new TSBitbtn(this);
    BtnOk->Name = "BtnOk";
    BtnOk->Parent = BottomPanle;
    BtnOk->Caption = "确定";
    BtnOk->SetBounds(200, 8, 68, 25);
    BtnOk->OnClick = [this](TObject* s) { BtnOkClick(s); };
    BtnCanCle = new TSBitbtn(this);
    BtnCanCle->Name = "BtnCanCle";
    BtnCanCle->Parent = BottomPanle;
    BtnCanCle->Caption = "取消";
    BtnCanCle->Cancel = true;
    BtnCanCle->SetBounds(276, 8, 68, 25);
    BtnCanCle->OnClick = [this](TObject* s) { BtnCanCleClick(s); };
}

void TfrmGDAddDec::SRadioGroup1Click(TObject*) { edtBtype->Visible = SRadioGroup1->ItemIndex == 0; }

void TfrmGDAddDec::BtnOkClick(TObject*)
{
    // A decrease (index 1) skips this test, since its account box is hidden.
    if (SRadioGroup1->ItemIndex == 0 && std::string(edtBtype->Text).empty()) {
        ShowMsgDlg("增减科目不能为空！", "", mkInformation, {mbOK});
        return;
    }
    if (Trim(std::string(edtFullName->Text)).empty()) {
        ShowMsgDlg("增减方式名称不能为空！", "", mkInformation, {mbOK});
        return;
    }
    ModalResult = mrOk;
}

void TfrmGDAddDec::BtnCanCleClick(TObject*) { ModalResult = mrCancel; }

bool OpenGDAddDec(std::string& name, const std::string& accountName, std::string& accountId, int& way)
{
    TfrmGDAddDec dlg(nullptr);
    dlg.edtFullName->Text = name;
    dlg.edtBtype->Text = accountName;
    dlg.edtBtype->LastText = accountName;
    dlg.edtBtype->Typeid = accountId;
    // Any way other than 1 opens as an increase, so 0 and an unexpected 5 both select the first
    // button.
    dlg.SRadioGroup1->ItemIndex = way == 1 ? 1 : 0;
    // Set directly, so that a decrease opens without the account box whether or not assigning
    // ItemIndex runs the click handler.
    dlg.edtBtype->Visible = dlg.SRadioGroup1->ItemIndex == 0;
    dlg.SetDialogTitle("固定资产增减方式");
    if (dlg.ShowModal() != mrOk) return false;
    name = std::string(dlg.edtFullName->Text);
    accountId = std::string(dlg.edtBtype->Typeid);
    way = dlg.SRadioGroup1->ItemIndex;
    return true;
}
