/*
 * Shows the pay of one period as a read-only cross table, with a row per employee or department
 * and a column per pay item. DeclareColumns asks the server for the items of the period and builds
 * the columns; LoadData then pivots the amount records into them and adds the stored totals. Both
 * depend on View and Period, so a change of either runs the two again in that order. The slip kind
 * differs in its title, its print name and the missing view button.
 */
#include "uPayPutOut.h"

#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

namespace {

// Both procedures used here take these five parameters, so one list serves them; values are
// matched by position.
const TProcNames PutOutNames = {"@cMode", "@eid", "@payid", "@amount", "@Period"};

const char* putOutTitle(char kind) { return kind == 'P' ? "打印工资条" : "工资发放表"; }

} // namespace

// Any kind other than 'P' is taken as 'O', for the base class as well as for PayKind.
TfrmPayPutOut::TfrmPayPutOut(TComponent* AOwner, char kind, const std::string& period)
    : TfrmMDIParent(putOutTitle(kind), AOwner, kind == 'P' ? 'P' : 'O', nullptr),
      PayKind(kind == 'P' ? 'P' : 'O'),
      Period(Trim(period))
{
    Name = "frmPayPutOut";
    btnCondition = AddToolButton(this, "btnCondition", "查询条件");
    btnSee = AddToolButton(this, "btnSee", "按部门查看");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint, 14);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", TBtnType::tbtClose);
    // View starts as 'E' and only this button changes it, so the slips stay per employee.
    btnSee->Visible = PayKind == 'O';
    btnCondition->OnClick = [this](TObject*) { btnConditionClick(); };
    btnSee->OnClick = [this](TObject*) { btnSeeClick(); };
    // The two kinds print under their own names, so each has its template.
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, putOutTitle(PayKind), 'P', 0); };
    btnClose->OnClick = [this](TObject*) {
        ItemIds.clear();
        Close();
    };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    PayShowPeriod(this, Period);
}

void TfrmPayPutOut::DeclareColumns()
{
    // The item columns vary with the period, so the ids, columns and cost columns of the last one
    // are dropped first.
    ItemIds.clear();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    GrdMain->CostColumns.Clear();
    PayLeadColumns(GrdMain, View);
    TSClientDataSet items;
    DmOpenProc("D_GZ_PayData;1", PutOutNames, {Variant("I"), Variant(""), Variant(""), Variant(0), Variant(Period)},
               &items);
    PayItemColumns(GrdMain, &items, ItemIds);
    c.AddColumn("EID", "EID", colkind::Text, 0, 0, false);
    c.AddColumn("dID", "dID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Two reads share cdsGetRecordSet: the pivot must be finished before the second one replaces the
// records. The last grid row is the total, so the loops stop at RowCount - 2: with 5 rows, row 0
// is the heading, 1 to 3 hold data and 4 the total.
void TfrmPayPutOut::LoadData()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = 2;
    const Variant period(Period);
    if (View == 'D') {
        DmOpenProc("D_GZ_PayPutOut;1", PutOutNames, {Variant("E"), Variant(""), Variant(""), Variant(0), period},
                   cdsGetRecordSet);
        cdsGetRecordSet->First();
        PivotPayRows("did", "id", "amount", cdsGetRecordSet, {"did", "fullname", "personcode"}, GrdMain);
        GrdMain->SetCellByName("personcode", GrdMain->RowCount - 1, "合计");
        // FillPayTotals looks rows up by "eid", so the department id is copied there to let the
        // same call serve both views.
        for (int row = 1; row <= GrdMain->RowCount - 2; ++row)
            GrdMain->SetCellByName("eid", row, GrdMain->GetCellByName("did", row));
    } else {
        DmOpenProc("D_GZ_PayData;1", PutOutNames, {Variant("R"), Variant(""), Variant(""), Variant(0), period},
                   cdsGetRecordSet);
        cdsGetRecordSet->First();
        PivotPayRows("eid", "payitemid", "amount", cdsGetRecordSet, {"eid", "Dname", "personcode", "ename", "bankbill"},
                     GrdMain);
        GrdMain->SetCellByName("Dname", GrdMain->RowCount - 1, "合计");
    }
    DmOpenProc("D_GZ_PayPutOut;1", PutOutNames,
               {Variant("F"), Variant(View == 'D' ? "D" : "E"), Variant(""), Variant(0), period}, cdsGetRecordSet);
    cdsGetRecordSet->First();
    FillPayTotals("eid", cdsGetRecordSet, GrdMain, false, " ", " ");
    for (int row = 1; row <= GrdMain->RowCount - 2; ++row)
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
    GrdMain->CalcTotals();
}

void TfrmPayPutOut::btnSeeClick()
{
    View = View == 'E' ? 'D' : 'E';
    // The caption names the view the next click leads to, not the one shown.
    btnSee->Caption = View == 'D' ? "按职员查看" : "按部门查看";
    DeclareColumns();
    LoadData();
}

void TfrmPayPutOut::btnConditionClick()
{
    const std::string p = Trim(ChoosePeriod());
    // "-1" means the choice was cancelled; the period and table stay as they are.
    if (p == "-1")
        return;
    Period = p;
    PayShowPeriod(this, Period);
    DeclareColumns();
    LoadData();
}

// Returns nullptr when the period choice is cancelled, before any window is made.
TfrmPayPutOut* OpenPayPutOut(char kind)
{
    const std::string period = ChoosePeriod();
    if (Trim(period) == "-1")
        return nullptr;
    auto* f = new TfrmPayPutOut(Application, kind, period);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
