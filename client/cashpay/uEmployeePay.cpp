/*
 * Reports pay over a range of accounting periods, with one column per pay item, and opens a
 * per-month detail for one employee. The report's constructor runs the condition dialog, and
 * runConditions turns the chosen periods into the dates that the later queries use. Each grid is
 * built in two steps: DeclareColumns lays out the columns for the range, then LoadData fills rows
 * and totals by column name, so the columns must come first. The report, its item columns and the
 * detail share one stored procedure, told apart by its first two arguments.
 */
#include "uEmployeePay.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "LedgerPeriods.h"
#include "ParamsList.h"
#include "PayGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPrintData.h"
#include "uSelectBase.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

namespace {

// Each call lists its six values in this order. The first selects the result: "I" for the pay item
// columns, "E" for the amounts, "F" for the totals.
const TProcNames EmployeePayNames = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};

// The condition kinds of the report and of the detail.
constexpr int EmpDepartment = 10, EmpEmployee = 8, EmpFirstPeriod = 42, EmpLastPeriod = 43;
// The detail has kind numbers of its own and reads only these, so btnDetailClick has to translate
// the report's conditions into them.
constexpr int EmpDetailName = 44, EmpDetailDepartment = 45, EmpDetailBegin = 46, EmpDetailEnd = 47;

// Takes a zero-based index: 0 gives "01", 8 gives "09" and 11 gives "12". The fixed width lets
// btnOkClick compare two entries as text.
std::string employeePayMonth(int index) { return (index < 9 ? "0" : "") + std::to_string(index + 1); }

// One amount column per pay item of the range, then the totals.
void employeePayItemColumns(TVibGrid* grid, std::vector<std::string>& ids, const std::string& begin,
                            const std::string& end)
{
    TSClientDataSet items;
    // Kind, employee and department are sent blank, so the request for the columns depends on the
    // date range alone. The result goes into a local dataset and leaves the form's own record set
    // untouched.
    DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames,
               {Variant("I"), Variant(""), Variant(""), Variant(""), Variant(begin), Variant(end)}, &items);
    PayItemColumns(grid, &items, ids);
}

TVibGrid* employeePayGrid(TfrmMDIParent* f)
{
    // The form owns the grid and frees it with itself.
    auto* g = new TVibGrid(f);
    g->Name = "GrdMain";
    g->Parent = f->PanelMain;
    g->Align = alClient;
    return g;
}

} // namespace

// ---- 职员工资报表 --------------------------------------------------------------------

TfrmEmployeePay::TfrmEmployeePay(TComponent* AOwner) : TfrmMDIParent("职员工资报表", AOwner)
{
    Name = "frmEmployeePay";
    btnCondition = PayToolButton(this, "btnCondition", "查询条件");
    btnSee = PayToolButton(this, "btnSee", "按部门统计");
    btnDetail = PayToolButton(this, "btnDetail", "个人明细");
    btnPrint = PayToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = PayToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnClose = PayToolButton(this, "btnClose", "关闭", 0, TBtnType::tbtClose);
    btnCondition->OnClick = [this](TObject*) { btnConditionClick(); };
    btnSee->OnClick = [this](TObject*) { btnSeeClick(); };
    btnDetail->OnClick = [this](TObject*) { btnDetailClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "职员工资报表", 'P', 0); };
    btnClose->OnClick = [this](TObject*) {
        ItemIds.clear();
        Close();
    };
    GrdMain = employeePayGrid(this);
    GrdMain->OnDblClick = [this](TObject*) {
        // A double-click does not pass through the button, so the button's disabled state in the
        // department view has to be tested here as well.
        if (btnDetail->Enabled)
            btnDetailClick();
    };
    // The dialog appears while the window is still being constructed. A cancel cannot stop the
    // constructor; it leaves ConditionAccepted false for OpenEmployeePay to act on.
    runConditions();
}

// Shows the condition dialog and derives BeginDate and EndDate from its answer. On cancel it
// returns before touching the dates, so an open report keeps the range it was loaded with.
void TfrmEmployeePay::runConditions()
{
    AddParamTerms({EmpDepartment, EmpEmployee, EmpFirstPeriod, EmpLastPeriod});
    Params->SetEditKind(EmpFirstPeriod, 4);
    Params->SetEditKind(EmpLastPeriod, 4);
    ConditionAccepted = ShowEmployeePayCond(*Params);
    if (!ConditionAccepted)
        return;
    ShowConditionText();
    std::string ignored;
    // The period conditions hold list indexes from 0, while GetPeriodDates is called with periods
    // from 1. Indexes 0 and 2 therefore mean periods 1 to 3: the start of period 1 and the end of
    // period 3 are kept, and the other two dates go into a throwaway.
    GetPeriodDates(StrToIntLoose(Params->GetParamValue(EmpFirstPeriod)) + 1, BeginDate, ignored);
    GetPeriodDates(StrToIntLoose(Params->GetParamValue(EmpLastPeriod)) + 1, ignored, EndDate);
    // Only the first ten characters, the yyyy-mm-dd part, are kept, without any time after it.
    BeginDate = BeginDate.substr(0, 10);
    EndDate = EndDate.substr(0, 10);
}

void TfrmEmployeePay::DeclareColumns()
{
    // The view switch runs this again on the same grid, so the item ids, columns and cost columns
    // of the previous layout are all emptied before new ones are added.
    ItemIds.clear();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    GrdMain->CostColumns.Clear();
    PayLeadColumns(GrdMain, View);
    employeePayItemColumns(GrdMain, ItemIds, BeginDate, EndDate);
    // These two hidden columns carry the row keys. LoadData matches totals by them and
    // btnDetailClick reads the employee from them, so they must stay although nobody sees them.
    c.AddColumn("EID", "EID", colkind::Text, 0, 0, false);
    c.AddColumn("did", "dID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Fills the grid in two passes: the first query's records are pivoted into one row per employee or
// department, then a second query supplies the totals for those rows. Both passes use
// cdsGetRecordSet, so the pivot has to be finished before the second query replaces its records.
void TfrmEmployeePay::LoadData()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = 2;
    const Variant eid(Params->GetParamValue(EmpEmployee));
    const Variant did(Params->GetParamValue(EmpDepartment));
    const Variant begin(BeginDate), end(EndDate);
    if (View == 'D') {
        DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames, {Variant("E"), Variant("D"), eid, did, begin, end},
                   cdsGetRecordSet);
        cdsGetRecordSet->First();
        PivotPayRows("did", "id", "amount", cdsGetRecordSet, {"did", "fullname", "personcode"}, GrdMain);
        GrdMain->SetCellByName("personcode", GrdMain->RowCount - 1, "合计");
        // FillPayTotals below is given "eid" as its key in both views, so in the department view
        // the department id is copied into that column. The last row is left out because it holds
        // the 合计 line.
        for (int row = 1; row <= GrdMain->RowCount - 2; ++row)
            GrdMain->SetCellByName("eid", row, GrdMain->GetCellByName("did", row));
    } else {
        DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames, {Variant("E"), Variant("E"), eid, did, begin, end},
                   cdsGetRecordSet);
        cdsGetRecordSet->First();
        PivotPayRows("eid", "payitemid", "amount", cdsGetRecordSet, {"eid", "Dname", "personcode", "ename", "bankbill"},
                     GrdMain);
        GrdMain->SetCellByName("Dname", GrdMain->RowCount - 1, "合计");
    }
    DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames,
               {Variant("F"), Variant(View == 'D' ? "D" : "E"), eid, did, begin, end}, cdsGetRecordSet);
    cdsGetRecordSet->First();
    FillPayTotals("eid", cdsGetRecordSet, GrdMain, false, " ", " ");
    // Row 0 is the heading and the last row the total, so with a RowCount of 5 the rows 1 to 3 are
    // numbered.
    for (int row = 1; row <= GrdMain->RowCount - 2; ++row)
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
    // Runs last, when the pivoted amounts and the queried totals are both in their cells.
    GrdMain->CalcTotals();
}

// Switches between the employee and department views. The button's caption names the view that the
// next click will bring, not the one on show.
void TfrmEmployeePay::btnSeeClick()
{
    if (View == 'E') {
        View = 'D';
        btnSee->Caption = "按职员查看";
    } else {
        View = 'E';
        btnSee->Caption = "按部门查看";
    }
    // In the department view the eid cells hold department ids, which the detail would take for an
    // employee, so it is available only by employee.
    btnDetail->Enabled = View == 'E';
    btnCondition->Enabled = View == 'E';
    // The leading columns depend on View, so they are declared again before the rows are loaded
    // into them.
    DeclareColumns();
    LoadData();
}

void TfrmEmployeePay::btnConditionClick()
{
    runConditions();
    if (ConditionAccepted)
        LoadData();
}

void TfrmEmployeePay::btnDetailClick()
{
    const int row = GrdMain->Row;
    // Row 0 is the heading and cannot be opened.
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const std::string eid = Trim(GrdMain->GetCellByName("eid", row));
    const std::string name = Trim(GrdMain->GetCellByName("ename", row));
    // The blank row of an empty grid has no eid, so there is nothing to open.
    if (eid.empty())
        return;
    TParamsList list;
    // The text and the value differ on purpose: the condition line shows the employee's name,
    // while the detail's query reads the value, which is the id.
    list.AddTerm(EmpDetailName, "职员名称", name, eid, false);
    // The report's department condition goes along, so the detail is queried under the same
    // restriction as the row it was opened from.
    list.AddTerm(EmpDetailDepartment, "部门名称", Params->GetParamText(EmpDepartment),
                 Params->GetParamValue(EmpDepartment), false);
    list.AddTerm(EmpDetailBegin, "开始时间", BeginDate, BeginDate, false);
    list.AddTerm(EmpDetailEnd, "结束时间", EndDate, EndDate, false);
    OpenEmployeeDetail(list, CanPrint);
}

// ---- 查询条件 ----------------------------------------------------------------------

TfrmEmployeePayCond::TfrmEmployeePayCond(TComponent* AOwner, const TParamsList* list)
    : TfrmDialogParent(AOwner, ' ', list)
{
    Name = "frmEmployeePayCond";
    // This dialog moves its conditions itself, through ShowParams and ReadParams.
    NoAutoBind = true;
    SetDialogTitle("查询条件");
    SetClientSize(360, 230);
    auto* group = new TSGroupBox(this);
    group->Name = "grpCondition";
    group->Parent = MainPanle;
    group->Caption = "请选择查询条件";
    group->SetBounds(10, 5, 330, 120);
    auto picker = [this, group](const char* name, const char* caption, int top, int kind) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = group;
        e->Caption = caption;
        e->BtnVisible = true;
        e->ReadOnly = true;
        e->SetBounds(90, top, 200, 21);
        // The handler runs long after this lambda has returned, so it holds the edit pointer and
        // the kind by value.
        e->OnSelectBasic = [e, kind](TObject*, const std::string&, bool& done) {
            done = true;
            TCArray chosen;
            // A cancelled or empty pick leaves the previous text and id in place. On a pick the
            // two are set together, since ReadParams stores both and the query uses only the id.
            if (karst::forms::Internal::PickBaseRecords(kind, "", "", stAll, {pSelectClass}, chosen) && !chosen.empty()) {
                e->Text = chosen.front().FullName;
                e->Typeid = chosen.front().ID;
            }
        };
        return e;
    };
    // The record pickers' kinds: 7 departments, 6 employees.
    edtDepartment = picker("edtDepartment", "公司部门：", 20, 7);
    edtEmployee = picker("edtEmployee", "公司职员：", 50, 6);
    auto box = [this, group](const char* name, const char* caption, int left) {
        auto* b = new TSLabelComboBox(this);
        b->Name = name;
        b->Parent = group;
        b->Caption = caption;
        b->Style = csDropDownList;
        // The months are added in order, so ItemIndex is the period less one; ShowParams and
        // ReadParams exchange that index.
        for (int i = 0; i < 12; ++i)
            b->Items->Add(employeePayMonth(i));
        b->SetBounds(left, 80, 60, 21);
        return b;
    };
    BoxBegin = box("BoxBegin", "会计期间：", 90);
    BoxEnd = box("BoxEnd", "到", 190);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(100, 8, 75, 25);
    btnCancal = new TSBitbtn(this);
    btnCancal->Name = "btnCancal";
    btnCancal->Parent = BottomPanle;
    btnCancal->Caption = "取消";
    btnCancal->Cancel = true;
    btnCancal->SetBounds(190, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) { btnOkClick(); };
    btnCancal->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Comes last because it writes into the edits and boxes created above.
    ShowParams();
}

void TfrmEmployeePayCond::ShowParams()
{
    if (!Params)
        return;
    edtDepartment->Text = Params->GetParamText(EmpDepartment);
    edtDepartment->Typeid = Params->GetParamValue(EmpDepartment);
    edtEmployee->Text = Params->GetParamText(EmpEmployee);
    edtEmployee->Typeid = Params->GetParamValue(EmpEmployee);
    // A period not chosen yet: from the first period to the current one.
    const std::string first = Trim(Params->GetParamValue(EmpFirstPeriod));
    const std::string last = Trim(Params->GetParamValue(EmpLastPeriod));
    BoxBegin->ItemIndex = first.empty() ? 0 : std::clamp(StrToIntLoose(first), 0, 11);
    // CurrentPeriod counts from 1 and the list from 0, so period 3 selects index 2, shown as "03".
    // The clamp keeps an out-of-range number on a real entry: a current period of 0 gives index 0.
    BoxEnd->ItemIndex = last.empty() ? std::clamp(CurrentPeriod - 1, 0, 11) : std::clamp(StrToIntLoose(last), 0, 11);
}

void TfrmEmployeePayCond::ReadParams()
{
    if (!Params)
        return;
    Params->SetParamText(EmpDepartment, std::string(edtDepartment->Text));
    Params->SetParamValue(EmpDepartment, std::string(edtDepartment->Typeid));
    Params->SetParamText(EmpEmployee, std::string(edtEmployee->Text));
    Params->SetParamValue(EmpEmployee, std::string(edtEmployee->Typeid));
    // The period terms are named as the box names them, so that the
    // report's condition line reads "会计期间:01  到:03".
    Params->SetParamCaption(EmpFirstPeriod, "会计期间");
    Params->SetParamText(EmpFirstPeriod, std::string(BoxBegin->Text));
    // The stored value is the index and the stored text the label: choosing "03" stores the value
    // "2". runConditions adds the 1 back, so the two must change together.
    Params->SetParamValue(EmpFirstPeriod, std::to_string(BoxBegin->ItemIndex));
    Params->SetParamCaption(EmpLastPeriod, "到");
    Params->SetParamText(EmpLastPeriod, std::string(BoxEnd->Text));
    Params->SetParamValue(EmpLastPeriod, std::to_string(BoxEnd->ItemIndex));
}

void TfrmEmployeePayCond::btnOkClick()
{
    // Text comparison is enough because the entries have two digits, so "02" sorts before "10".
    // Equal entries pass and give a range of one period.
    if (std::string(BoxBegin->Text) > std::string(BoxEnd->Text)) {
        PayInform("开始会计期间大于结束会计期间，请修改！");
        // ModalResult stays unset, so the dialog remains open with the choices as they were.
        return;
    }
    ModalResult = mrOk;
}

// The caller's list changes only on OK. The controls are read into the dialog's own list first and
// that list is then copied out, which has to happen while the dialog still exists.
bool ShowEmployeePayCond(TParamsList& list)
{
    TfrmEmployeePayCond f(Application, &list);
    if (f.ShowModal() != mrOk)
        return false;
    f.ReadParams();
    list.Assign(*f.Params);
    return true;
}

// ---- 个人工资明细 --------------------------------------------------------------------

TfrmEmployeeDetail::TfrmEmployeeDetail(TComponent* AOwner, const TParamsList* list)
    : TfrmMDIParent("个人工资明细", AOwner, ' ', list)
{
    Name = "frmEmployeeDetail";
    btnPrint = PayToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = PayToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnClose = PayToolButton(this, "btnClose", "关闭", 0, TBtnType::tbtClose);
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "个人工资明细", 'P', 0); };
    btnClose->OnClick = [this](TObject*) {
        ItemIds.clear();
        Close();
    };
    GrdMain = employeePayGrid(this);
}

// Works like the report's layout, but takes the range from the detail's own conditions, which
// btnDetailClick filled with dates and not with period indexes.
void TfrmEmployeeDetail::DeclareColumns()
{
    ItemIds.clear();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    GrdMain->CostColumns.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("month", "月份", colkind::Text, 0, 0, true);
    employeePayItemColumns(GrdMain, ItemIds, Params->GetParamValue(EmpDetailBegin), Params->GetParamValue(EmpDetailEnd));
    // The hidden date is the row key: the pivot and the totals both match on it, and LoadData
    // works out the visible month from it.
    c.AddColumn("date", "date", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Loads one employee's pay with a row per pay date, adds the totals, then labels each row with its
// accounting period.
void TfrmEmployeeDetail::LoadData()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = 2;
    // The name condition's value is the employee id, as btnDetailClick stored it, so it can go in
    // as @eid.
    const TProcValues values = {Variant("E"),
                                Variant("M"),
                                Variant(Params->GetParamValue(EmpDetailName)),
                                Variant(Params->GetParamValue(EmpDetailDepartment)),
                                Variant(Params->GetParamValue(EmpDetailBegin)),
                                Variant(Params->GetParamValue(EmpDetailEnd))};
    DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames, values, cdsGetRecordSet);
    cdsGetRecordSet->First();
    PivotPayRows("date", "payitemid", "amount", cdsGetRecordSet, {"date"}, GrdMain);
    GrdMain->SetCellByName("month", GrdMain->RowCount - 1, "合计");
    // The totals reuse the same arguments with only the mode changed, so they cover the same
    // employee, department and dates as the rows.
    TProcValues totals = values;
    totals[0] = Variant("F");
    DmOpenProc("D_GZ_EmployeePay;1", EmployeePayNames, totals, cdsGetRecordSet);
    cdsGetRecordSet->First();
    FillPayTotals("date", cdsGetRecordSet, GrdMain, false, " ", " ");
    // A month's pay is dated on its period's first day, which need not be
    // the first of a calendar month: a period from December 26 to January 25
    // is the year's first month, shown 01 and not 12.
    karst::ledger::TLedgerPeriodTable periods;
    periods.Load();
    for (int row = 1; row <= GrdMain->RowCount - 2; ++row) {
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
        const std::string date = Trim(GrdMain->GetCellByName("date", row)).substr(0, 10);
        const int period = periods.IndexOfDate(date);
        std::string start;
        // The period label is used only when the row's date is exactly the first day of a period
        // from 1 to 12. Any other date shows its own month: "2024-03-15" gives "03", and text
        // under seven characters leaves the cell blank. The range test comes first, so StartOf is
        // not asked about a period outside 1 to 12.
        const bool periodStart = period >= 1 && period <= 12 && periods.StartOf(period, 0, start) && start == date;
        GrdMain->SetCellByName("month", row,
                               periodStart         ? employeePayMonth(period - 1)
                               : date.size() >= 7 ? date.substr(5, 2)
                                                  : std::string());
    }
    GrdMain->CalcTotals();
}

TfrmEmployeeDetail* OpenEmployeeDetail(const TParamsList& list, bool canPrint)
{
    auto* f = new TfrmEmployeeDetail(Application, &list);
    f->CanPrint = canPrint;
    // The columns must exist before LoadData, which writes its cells by column name.
    f->DeclareColumns();
    f->LoadData();
    f->ShowConditionText();
    f->Show();
    f->BringToFront();
    return f;
}

// Returns null when the condition dialog was cancelled, so callers must test the result. Otherwise
// the window is shown without waiting for it to close.
TfrmEmployeePay* OpenEmployeePay()
{
    auto* f = new TfrmEmployeePay(Application);
    if (!f->ConditionAccepted) {
        // The constructor has already asked for the conditions, so a cancelled report is deleted
        // here before it was ever shown.
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
