/*
 * Sets which account each employee's pay is charged to, or that the allocation is done by hand.
 * Mode holds the choice on screen, "0" by hand and "1" by employee, while storedMode reads the
 * saved one; their difference, or Changed, marks unsaved work. Choosing a mode reloads the grid, a
 * double-click on an account cell replaces that account, and Save checks the rows and writes them
 * in one call. FormClose uses the same test for unsaved work and offers to save.
 */
#include "uFeeSet.h"

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uPrintData.h"
#include "uSelectBase.h"

#include "platform/core/StrUtils.h"

namespace {

const TProcNames FeeSetNames = {"@szPayAllot", "@szMode", "@szEid", "@szBid"};

} // namespace

TfrmFeeSet::TfrmFeeSet(TComponent* AOwner) : TfrmMDIParent("工资分配设置", AOwner)
{
    Name = "frmFeeSet";
    auto* modes = new TSGroupBox(this);
    modes->Name = "grpMode";
    modes->Parent = PanelMain;
    modes->Align = alTop;
    modes->Height = 44;
    modes->Caption = "";
    btnHandwork = new TSRadioButton(this);
    btnHandwork->Name = "btnHandwork";
    btnHandwork->Parent = modes;
    btnHandwork->Caption = "手工分配";
    btnHandwork->SetBounds(20, 14, 100, 20);
    btnEmployeework = new TSRadioButton(this);
    btnEmployeework->Name = "btnEmployeework";
    btnEmployeework->Parent = modes;
    btnEmployeework->Caption = "按员工分配";
    btnEmployeework->SetBounds(140, 14, 120, 20);
    btnSave = PayToolButton(this, "btnSave", "保存");
    btnPrint = PayToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = PayToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnClose = PayToolButton(this, "btnClose", "关闭", 0, TBtnType::tbtClose);
    btnSave->OnClick = [this](TObject*) { Save(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "工资分配设置", 'P', 0); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The condition edit is not used by this window, and it is tested for null before being
    // hidden.
    if (edtCondition)
        edtCondition->Visible = false;
    // Mode is read before the radio buttons are set, since it decides which of them starts
    // checked.
    Mode = storedMode();
    btnHandwork->OnClick = [this](TObject*) {
        Mode = "0";
        LoadData();
    };
    btnEmployeework->OnClick = [this](TObject*) {
        Mode = "1";
        LoadData();
    };
    if (Mode != "0")
        btnEmployeework->Checked = true;
    else
        btnHandwork->Checked = true;
}

// Reduces the stored setting to "0" or "1", so that it can be compared with Mode directly. A
// missing or blank setting counts as "0" and other text as "1".
std::string TfrmFeeSet::storedMode() const
{
    std::string v;
    GetSystemData("PayAllotSetup", v);
    v = Trim(v);
    return v.empty() || v == "0" ? "0" : "1";
}

// Rebuilds the columns and rows from the database for the current Mode, replacing whatever the
// grid held. EID and BID are hidden, but Save reads them to pair employee with account.
void TfrmFeeSet::LoadData()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    for (auto [f, cap, shown] : {std::tuple{"FIX", "行号", true}, {"EName", "员工姓名", true}, {"DName", "所属部门", true},
                                 {"BTypeName", "工资费用分配科目", true}, {"EID", "EID", false}, {"BID", "BID", false}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, shown);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    DmOpenProc("d_Gz_GetFeeSet;1", FeeSetNames, {Variant(Mode), Variant("S"), Variant(""), Variant("")}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    btnPrint->Enabled = Mode != "0";
}

void TfrmFeeSet::GridDblClick()
{
    const int row = GrdMain->Row;
    // The grid selects whole rows and keeps its first column current: the
    // column double-clicked is the one under the mouse.
    int col = -1, mouseRow = -1;
    if (!GrdMain->CellAtCursor(col, mouseRow))
        col = GrdMain->Col();
    // Only the account column reacts; a double-click on the heading row or another column does
    // nothing.
    if (row < 1 || col < 0 || col != GrdMain->Columns->ColumnIndex("BTypeName"))
        return;
    if (Trim(GrdMain->GetCellByName("EID", row)).empty())
        return;
    if (Mode == "0") {
        PayInform("选择手工分配，列表中数据将不能操作！");
        return;
    }
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(0, "", "", stAll, {pInsert}, chosen) || chosen.empty())
        return;
    // The name and the id change together: Save tests the name for being filled in but sends the
    // id.
    GrdMain->SetCellByName("BTypeName", row, chosen.front().FullName);
    GrdMain->SetCellByName("BID", row, chosen.front().ID);
    Changed = true;
}

bool TfrmFeeSet::Save()
{
    // Switching the mode is a change in itself, even when no account was edited.
    if (!Changed && Mode == storedMode()) {
        PayInform("没有改变设置！");
        return false;
    }
    // By hand, only the mode is stored; the employees' accounts are neither checked nor written.
    if (Mode == "0") {
        SetSystemData("PayAllotSetup", "0");
        PayInform("工资分配数据保存成功！");
        Changed = false;
        LoadData();
        return true;
    }
    // Every row is checked before any is written.
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const std::string eid = Trim(GrdMain->GetCellByName("EID", row));
        if (eid.empty())
            continue;
        const std::string name = Trim(GrdMain->GetCellByName("BTypeName", row));
        if (name.empty()) {
            PayInform("在按员工分配的情况下，需要为每个员工分配会计科目！");
            return false;
        }
        // The "C" call asks about a single account. Results -5 and -4 refuse the save, and any
        // other result lets the row through.
        const int rc = DmExecuteProc("d_Gz_GetFeeSet;1", FeeSetNames,
                                     {Variant(Mode), Variant("C"), Variant(""),
                                      Variant(Trim(GrdMain->GetCellByName("BID", row)))});
        if (rc == -5) {
            PayInform("员工：【" + Trim(GrdMain->GetCellByName("EName", row)) + "】的工资费用分配科目〖" + name + "〗" +
                      "\r" + "不是会计科目的成本类或支出类，不能保存！");
            return false;
        }
        if (rc == -4) {
            PayInform("会计科目〖" + name + "〗已被删除！");
            return false;
        }
    }
    // All rows are written in one call, so that a failure leaves none.
    std::string lines;
    // Each employee becomes one line of id, tab, account id and line break: employee 12 with
    // account 34 adds "12\t34\n". Rows without an employee are skipped, as in the check above.
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const std::string eid = Trim(GrdMain->GetCellByName("EID", row));
        if (!eid.empty())
            lines += eid + "\t" + Trim(GrdMain->GetCellByName("BID", row)) + "\n";
    }
    if (DmExecuteProc("d_Gz_GetFeeSet;1", FeeSetNames, {Variant(Mode), Variant("X"), Variant(lines), Variant("")}) != 0) {
        PayInform("数据库操作失败！");
        return false;
    }
    PayInform("工资分配数据保存成功！");
    // The mode is stored only after the rows were written, so a failed write leaves the earlier
    // mode in force.
    SetSystemData("PayAllotSetup", "1");
    LoadData();
    Changed = false;
    return true;
}

// The base handler runs first, so that the caNone set below is not overwritten by it.
void TfrmFeeSet::FormClose(TObject* Sender, TCloseAction& Action)
{
    TfrmMDIParent::FormClose(Sender, Action);
    if (!Changed && Mode == storedMode())
        return;
    const int answer = ShowMsgDlg("数据已改变，是否保存？", "提示", mkInformation, {mbYes, mbNo, mbCancel});
    if (answer == mrCancel) {
        // caNone keeps the window open. Answering no falls through, and the window closes without
        // saving.
        Action = caNone;
        return;
    }
    // A refused save keeps the window and its change, to be put right.
    if (answer == mrYes && !Save())
        Action = caNone;
}

TfrmFeeSet* OpenFeeSet()
{
    auto* f = new TfrmFeeSet(Application);
    // The constructor does not load the rows itself, so they are loaded here before the window is
    // shown.
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
