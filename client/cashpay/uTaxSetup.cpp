#include "uTaxSetup.h"

#include "IncomeTax.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

namespace {

constexpr const char* TaxMark = "√";

} // namespace

TfrmTaxSetup::TfrmTaxSetup(TComponent* AOwner) : TfrmMDIParent("个人所得税设置", AOwner)
{
    Name = "frmTaxSetup";
    btnTax = AddToolButton(this, "btnTax", "税率计算");
    btnSave = AddToolButton(this, "btnSave", "保存");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint, 14);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    btnTax->OnClick = [this](TObject*) { btnTaxClick(); };
    btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
    btnPrint->OnClick = [this](TObject*) { btnPrintClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    if (edtCondition)
        edtCondition->Visible = false;
    StartAmount = new TSLabelBtnEdit(this);
    StartAmount->Name = "StartAmount";
    StartAmount->Parent = PanleTop;
    StartAmount->Caption = "起征金额：";
    // An amount typed in, not a record picked; its caption stands to its
    // left inside the panel.
    StartAmount->BtnVisible = false;
    StartAmount->DataType = dtAmount;
    StartAmount->SetBounds(80, 4, 140, 21);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnClick = [this](TObject*) { GrdMainClick(); };
}

void TfrmTaxSetup::LoadSetup()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("name", "工资项目", colkind::Text, 0, 0, true);
    c.AddColumn("tax", "参加所得税计算", colkind::Text, 0, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    std::string start;
    GetSystemData("StartAmount", start);
    StartAmount->Text = start;
    DmOpenProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("R"), Variant("")}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmTaxSetup::ToggleRow(int row)
{
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    if (Trim(GrdMain->GetCellByName("ID", row)).empty())
        return;
    const bool marked = !Trim(GrdMain->GetCellByName("tax", row)).empty();
    GrdMain->SetCellByName("tax", row, marked ? std::string() : std::string(TaxMark));
}

void TfrmTaxSetup::GrdMainClick() { ToggleRow(GrdMain->Row); }

bool TfrmTaxSetup::btnSaveClick()
{
    // The marks of all items go in one call, so that a refusal leaves every
    // mark as it was.
    std::string marks;
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const std::string id = Trim(GrdMain->GetCellByName("ID", row));
        // The grid's empty last row has no item to mark.
        if (id.empty())
            continue;
        marks += id + "\t" + (Trim(GrdMain->GetCellByName("tax", row)).empty() ? "N" : "J") + "\n";
    }
    if (DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("S"), Variant(marks)}) != 0)
        return false;
    SetSystemData("StartAmount", Trim(std::string(StartAmount->Text)));
    ShowMsgDlg("保存设置完成！", "", mkInformation, {mbOK});
    return true;
}

void TfrmTaxSetup::btnTaxClick() { ComputeIncomeTax("", ""); }

void TfrmTaxSetup::btnPrintClick() { PrintFormData(this, "个人所得税设置", 'P', 0); }

TfrmTaxSetup* OpenTaxSetup()
{
    auto* f = new TfrmTaxSetup(Application);
    f->LoadSetup();
    f->Show();
    f->BringToFront();
    return f;
}
