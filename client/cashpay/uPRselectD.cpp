/*
 * Lets the user pick one department, or one of two fixed entries, in a modal grid. OpenPRselectD
 * fills the grid through LoadData before showing it and reads the pick through ChosenId after OK.
 * The id travels in a hidden column, so the fixed entries are read back just like departments.
 */
#include "uPRselectD.h"

#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

TfrmPRselectD::TfrmPRselectD(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmPRselectD";
    SetDialogTitle("部门选择");
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
    karst::cashpay::PieceRateOkCancel(this, 150, btnOk, btnCancel);
    SetClientSize(340, 360);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Owned by the dialog and freed in its destructor.
    ds_ = new TSClientDataSet();
}

TfrmPRselectD::~TfrmPRselectD() { delete ds_; }

void TfrmPRselectD::LoadData()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PerSonCode", "部门编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "部门名称", colkind::Text, 0, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
    DmOpenSQL("select id,PerSonCode,FullName from d_Department where sonnum = 0", ds_);
    GrdMain->LoadFromDataSet(ds_);
    // With no department the grid keeps its one empty row before the two.
    int row = GrdMain->RowCount;
    // The fixed rows go below what was loaded: with RowCount 4 they become rows 4 and 5, and
    // RowCount ends at 6.
    for (auto [name, id] : {std::pair{"其他", "00000"}, {"全部", "%"}}) {
        GrdMain->RowCount = row + 1;
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
        GrdMain->SetCellByName("PerSonCode", row, "");
        GrdMain->SetCellByName("FullName", row, name);
        GrdMain->SetCellByName("ID", row, id);
        ++row;
    }
}

std::string TfrmPRselectD::ChosenId() const
{
    const int row = GrdMain->Row;
    // Row 0 is the heading; it and a row past the end give an empty id.
    if (row < 1 || row >= GrdMain->RowCount)
        return {};
    return Trim(GrdMain->GetCellByName("ID", row));
}

bool OpenPRselectD(std::string& departmentId)
{
    TfrmPRselectD f(Application);
    f.LoadData();
    if (f.ShowModal() != mrOk)
        return false;
    // Written only after OK, so a cancel leaves the caller's value as it was.
    departmentId = f.ChosenId();
    return true;
}
