/*
 * Shows the pay of one period as a grid of employees by pay items, and edits one employee's
 * amounts in a dialog. All server work goes through one procedure, whose mode letter selects the
 * action. DeclareColumns must run before LoadData, because it asks for the period's items and sets
 * Editable and TaxItemId, which LoadData uses for the tax. CheckInherit comes between them, so
 * that amounts taken over from last month are already there when the rows are read. Changes are
 * not patched into the grid: the handlers write to the server and load again.
 */
#include "uPayData.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uPrintData.h"
#include "uSelectBase.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

namespace {

// payDataValues returns its values in this same order; a change to one needs the same change in
// the other.
const TProcNames PayDataNames = {"@cMode", "@eid", "@payid", "@amount", "@Period"};

// Callers give only what their mode needs; the rest goes as empty text and an amount of 0. Note
// that the period is the second argument here but the last value sent.
TProcValues payDataValues(const char* mode, const std::string& period, const std::string& eid = {},
                          const std::string& payid = {}, const Variant& amount = Variant(0))
{
    return {Variant(mode), Variant(eid), Variant(payid), amount, Variant(period)};
}

// A missing field and a null one both read as empty text, so callers need no check of their own.
std::string payDataField(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

void payDataInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

} // namespace

// Only builds the window and shows the period. The grid stays unfilled until the caller runs
// DeclareColumns, CheckInherit and LoadData, as OpenPayData does.
TfrmPayData::TfrmPayData(TComponent* AOwner, const std::string& period) : TfrmMDIParent("工资发放明细表", AOwner)
{
    Name = "frmPayData";
    btnCondition = AddToolButton(this, "btnCondition", "查询条件");
    btnSave = AddToolButton(this, "btnSave", "修改");
    btnAddEmployee = AddToolButton(this, "btnAddEmployee", "增加职员");
    btnDelEmployee = AddToolButton(this, "btnDelEmployee", "减少职员");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint, 14);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnExit = AddToolButton(this, "btnExit", "关闭", TBtnType::tbtClose);
    btnCondition->OnClick = [this](TObject*) { btnConditionClick(); };
    btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
    btnAddEmployee->OnClick = [this](TObject*) { btnAddEmployeeClick(); };
    btnDelEmployee->OnClick = [this](TObject*) { btnDelEmployeeClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "工资发放明细表", 'P', 0); };
    btnExit->OnClick = [this](TObject*) {
        ItemIds.clear();
        Close();
    };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    // A double click is the same as the edit button, and is tied to its Enabled state so that a
    // locked period cannot be edited this way.
    GrdMain->OnDblClick = [this](TObject*) {
        if (btnSave->Enabled)
            btnSaveClick();
    };
    Period = Trim(period);
    PayShowPeriod(this, Period);
}

// Rebuilds the columns from the pay items of the period and decides whether the period may be
// changed. The item's id serves as the field name of its column, so ItemIds can be used directly
// to address the columns.
void TfrmPayData::DeclareColumns()
{
    ItemIds.clear();
    TaxItemId.clear();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    GrdMain->CostColumns.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"Dname", "部门"}, {"personcode", "职员编码"}, {"ename", "职员姓名"},
                          {"bankbill", "银行账号"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    TSClientDataSet items;
    // The result is kept for the end of the method: 0 means the period is locked, anything else
    // leaves it editable.
    const int rc = DmOpenProc("D_GZ_PayData;1", PayDataNames, payDataValues("I", Period), &items);
    for (items.First(); !items.Eof(); items.Next()) {
        const std::string id = Trim(payDataField(&items, "id"));
        const std::string name = Trim(payDataField(&items, "name"));
        if (name == "个人所得税")
            TaxItemId = id;
        // An item that comes twice gets one column, since two columns under the same id could not
        // be told apart by name.
        if (std::find(ItemIds.begin(), ItemIds.end(), id) != ItemIds.end())
            continue;
        c.AddColumn(id, name, colkind::Amount, 0, 0, true);
        ItemIds.push_back(id);
    }
    for (auto [f, cap] : {std::pair{"YFtotal", "应发合计"}, {"YKtotal", "应扣合计"}, {"SFtotal", "实发合计"}}) {
        c.AddColumn(f, cap, colkind::Amount, 0, 0, true);
        c.SetSum(f, true);
        GrdMain->CostColumns.Add(f);
    }
    for (const std::string& id : ItemIds)
        c.SetSum(id, true);
    // Hidden, but needed: the edit, add and delete handlers find the employee of a row through it.
    c.AddColumn("EID", "EID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
    // Set again on each call, so declaring the columns anew is also how the window learns that a
    // period has been locked meanwhile.
    Editable = rc != 0;
    btnSave->Enabled = Editable;
    btnAddEmployee->Enabled = Editable;
    btnDelEmployee->Enabled = Editable;
}

// Offers to take over last month's pay. The question is asked only when the server answers -2 to
// mode B; with any other answer nothing is copied.
void TfrmPayData::CheckInherit()
{
    if (DmExecuteProc("D_GZ_PayData;1", PayDataNames, payDataValues("B", Period)) != -2)
        return;
    if (ShowMsgDlg("    如果本月工资数据需要继承上月工资数据请点击【确定】，否则点击【取消】！", "提示", mkInformation,
                   {mbOK, mbCancel}) != mrOk)
        return;
    if (DmExecuteProc("D_GZ_PayData;1", PayDataNames, payDataValues("C", Period)) == -1)
        payDataInfo("上个月的工资数据为空，不能继承！");
}

// Fills the grid in two passes over the same shared dataset: mode R gives the amounts, which are
// pivoted into one row per employee, then mode F gives the data for the totals. The pivot must be
// finished before the second call replaces the records.
void TfrmPayData::LoadData()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = 2;
    DmOpenProc("D_GZ_PayData;1", PayDataNames, payDataValues("R", Period), cdsGetRecordSet);
    cdsGetRecordSet->First();
    PivotPayRows("eid", "payitemid", "amount", cdsGetRecordSet, {"eid", "Dname", "personcode", "ename", "bankbill"},
                 GrdMain);
    // The last row is the total line. With RowCount 5 it is row 4, and the employees in rows 1 to
    // 3 get the line numbers.
    const int last = GrdMain->RowCount - 1;
    GrdMain->SetCellByName("Dname", last, "合计");
    for (int row = 1; row <= last - 1; ++row)
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
    DmOpenProc("D_GZ_PayData;1", PayDataNames, payDataValues("F", Period), cdsGetRecordSet);
    cdsGetRecordSet->First();
    // The tax is computed and stored only while the period may be changed;
    // otherwise the stored tax is shown.
    if (Editable) {
        FillPayTotals("eid", cdsGetRecordSet, GrdMain, true, TaxItemId, Period);
    } else {
        FillPayTotals("eid", cdsGetRecordSet, GrdMain, false, TaxItemId, Period);
    }
    // Comes last, so that the column sums include the totals and the tax filled in just above.
    GrdMain->CalcTotals();
}

// Switches an open window to another period with the same order of steps that OpenPayData uses for
// a new one.
void TfrmPayData::SetPeriod(const std::string& period)
{
    Period = Trim(period);
    PayShowPeriod(this, Period);
    DeclareColumns();
    CheckInherit();
    LoadData();
}

void TfrmPayData::btnConditionClick()
{
    const std::string p = ChoosePeriod();
    if (Trim(p) == "-1")
        return;
    SetPeriod(p);
}

void TfrmPayData::btnSaveClick()
{
    const int row = GrdMain->Row;
    // Leaves out the heading (row 0) and the total line (RowCount - 1): neither belongs to an
    // employee.
    if (row < 1 || row >= GrdMain->RowCount - 1)
        return;
    const std::string eid = Trim(GrdMain->GetCellByName("eid", row));
    if (eid.empty())
        return;
    const int result = ShowEditPayData(eid, Period);
    // Three outcomes: mrAbort also declares the columns again, which turns the buttons off and
    // makes the reload show the stored tax; mrOk only reloads; a cancel leaves the grid untouched.
    if (result == mrAbort) {
        // The month can no longer change: shown as it now stands, read-only.
        DeclareColumns();
        LoadData();
        showEmployee(eid);
    } else if (result == mrOk) {
        LoadData();
        showEmployee(eid);
    }
}

void TfrmPayData::showEmployee(const std::string& eid)
{
    // The reload starts again at the first row: the employee the clerk
    // worked on stays current, so that he goes on from there.
    const int row = GrdMain->FindRow("eid", eid);
    if (row > 0)
        GrdMain->Row = row;
}

void TfrmPayData::btnAddEmployeeClick()
{
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(6, "", "", stAll, {pSelectClass}, chosen) || chosen.empty()) {
        LoadData();
        return;
    }
    // Only the first picked record counts. An employee already in the grid is refused here, before
    // the server is called.
    if (GrdMain->FindRow("eid", chosen[0].ID) > 0) {
        payDataInfo("已经存在职员:【" + chosen[0].FullName + "】，不能添加！");
        return;
    }
    DmExecuteProc("D_GZ_PayData;1", PayDataNames, payDataValues("A", Period, chosen[0].ID));
    LoadData();
    showEmployee(chosen[0].ID);
}

void TfrmPayData::btnDelEmployeeClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount - 1)
        return;
    const std::string eid = Trim(GrdMain->GetCellByName("eid", row));
    if (eid.empty())
        return;
    if (ShowMsgDlg("    确实要删除该职员吗？  请确认！", "提示", mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    DmExecuteProc("D_GZ_PayData;1", PayDataNames, payDataValues("D", Period, eid));
    // Reloads rather than removing the row, so that line numbers and totals are worked out again.
    LoadData();
}

// ---- 修改工资数据 ----------------------------------------------------------------------

TfrmEditPayDate::TfrmEditPayDate(TComponent* AOwner, const std::string& eid, const std::string& period)
    : TfrmDialogParent(AOwner), Eid(eid), Period(period)
{
    Name = "frmEditPayDate";
    SetDialogTitle("修改工资数据");
    auto label = [this](const std::string& caption, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = caption;
        l->SetBounds(10, top + 3, 80, 15);
    };
    label("职员全名：", 10);
    label("职员编码：", 38);
    edtName = new TSEdit(this);
    edtName->Name = "edtName";
    edtName->Parent = MainPanle;
    edtName->SetBounds(95, 10, 160, 21);
    edtCode = new TSEdit(this);
    edtCode->Name = "edtCode";
    edtCode->Parent = MainPanle;
    edtCode->SetBounds(95, 38, 160, 21);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->SetBounds(60, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(150, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        if (SaveAmounts())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Makes one amount field per pay item, then fills in the employee's stored figures. Has to run
// before the dialog is shown, and once only, as it appends to Edits and EditItemIds.
void TfrmEditPayDate::BuildEdits()
{
    TSClientDataSet items;
    DmOpenProc("D_GZ_PayData;1", PayDataNames, payDataValues("I", Period), &items);
    int top = 70;
    for (items.First(); !items.Eof(); items.Next()) {
        const std::string name = Trim(payDataField(&items, "name"));
        // The income tax is computed and the piece-rate wage comes from the
        // piece-rate records: neither is typed here.
        if (name == "个人所得税" || name == "计件工资" || Edits.size() >= 50)
            continue;
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = name;
        l->SetBounds(10, top + 3, 80, 15);
        auto* e = new TSEdit(this);
        e->Name = "edtPay" + std::to_string(Edits.size() + 1);
        e->Parent = MainPanle;
        e->DataType = dtAmount;
        e->SetBounds(95, top, 100, 21);
        // Edits and EditItemIds grow together: the same index means the same item in both, and
        // SaveAmounts relies on it.
        Edits.push_back(e);
        EditItemIds.push_back(Trim(payDataField(&items, "id")));
        top += 26;
    }
    // Enter goes on to the next amount, its figure selected so that a typed
    // one replaces it; only Enter after the last amount saves them all.
    for (std::size_t i = 0; i + 1 < Edits.size(); ++i) {
        TSEdit* next = Edits[i + 1];
        Edits[i]->OnKeyDown = [next](TObject*, WORD& key, TShiftState) {
            if (key != VK_RETURN)
                return;
            // Clearing the key uses up the Enter, which would otherwise go on to the default
            // button, btnOk.
            key = 0;
            next->SetFocus();
            next->SelectAll();
        };
    }
    TSClientDataSet amounts;
    DmOpenProc("D_GZ_PayData;1", PayDataNames, payDataValues("R", Period, Eid), &amounts);
    for (amounts.First(); !amounts.Eof(); amounts.Next()) {
        if (!Trim(payDataField(&amounts, "ename")).empty()) {
            edtName->Text = payDataField(&amounts, "ename");
            edtCode->Text = payDataField(&amounts, "personcode");
            edtName->Enabled = false;
            edtCode->Enabled = false;
        }
        const std::string id = Trim(payDataField(&amounts, "id"));
        // Matched by item id, not by position, so the rows may come in any order. An amount whose
        // item has no field here, such as the income tax, is passed over.
        for (std::size_t i = 0; i < Edits.size(); ++i)
            if (EditItemIds[i] == id) {
                std::string text;
                AmountToStr(text, StrToFloatLoose(payDataField(&amounts, "amount"), "0.0000"));
                Edits[i]->Text = text;
            }
    }
    // Grows by 26 for each field, the same step as top above: 10 fields give 260 + 260 = 520.
    Height = static_cast<int>(Edits.size()) * 26 + 50 + 140 + 70;
}

void TfrmEditPayDate::FormShow(TObject* Sender)
{
    // The focus is set here and not in BuildEdits, because a control can take it only once its
    // window is showing.
    TfrmDialogParent::FormShow(Sender);
    // The first amount takes the focus with its figure selected, so that a
    // typed amount replaces it.
    if (!Edits.empty()) {
        Edits.front()->SetFocus();
        Edits.front()->SelectAll();
    }
}

bool TfrmEditPayDate::SaveAmounts()
{
    // Every amount is checked before any is written.
    std::vector<double> values;
    for (TSEdit* e : Edits) {
        const double v = StrToFloatLoose(Trim(std::string(e->Text)), "0.0000");
        if (v < 0) {
            payDataInfo("不能输入负数，请重新输入！");
            e->SetFocus();
            return false;
        }
        values.push_back(v);
    }
    // Starts at 1 so that a dialog without amount fields counts as saved.
    int rc = 1;
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        rc = DmExecuteProc("D_GZ_PayData;1", PayDataNames,
                           payDataValues("W", Period, Eid, EditItemIds[i], Variant(values[i])));
        // The first refusal ends the writing, and its code is the one judged below.
        if (rc <= 0)
            break;
    }
    if (rc == -3) {
        // The month was allocated or closed (from another workstation)
        // since the window showed it open: nothing was stored.
        payDataInfo("本月工资已经分配或已经结账，不能再修改工资数据！");
        // Closes the dialog although false is returned: the OK handler sets mrOk only on true, so
        // mrAbort stands and reaches the caller of ShowEditPayData.
        ModalResult = mrAbort;
        return false;
    }
    return rc > 0;
}

int ShowEditPayData(const std::string& eid, const std::string& period)
{
    TfrmEditPayDate f(Application, eid, period);
    f.BuildEdits();
    return f.ShowModal();
}

// Reduces the result to saved or not: a locked month and a cancel both give false. Callers that
// must tell them apart use ShowEditPayData.
bool EditPayData(const std::string& eid, const std::string& period) { return ShowEditPayData(eid, period) == mrOk; }

TfrmPayData* OpenPayData()
{
    const std::string period = ChoosePeriod();
    // Cancelled at the choice of period: no window is created, so the caller must expect a null
    // pointer.
    if (Trim(period) == "-1")
        return nullptr;
    auto* f = new TfrmPayData(Application, period);
    f->DeclareColumns();
    f->CheckInherit();
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
