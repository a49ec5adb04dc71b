/*
 * Shows the piece-rate pay of one period per work class, with a second window that lists the work
 * orders of a chosen class. OpenWorkListStat asks for the period first and gives up the window if
 * none is accepted; after that SetPeriod turns the period into dates and LoadData reads the rows.
 * Double-clicking a row or pressing the detail button passes the period and the class on to
 * OpenWorkListDetail. Both windows read through workListStatRead and differ in the class ID they
 * pass.
 */
#include "uWorkListStat.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

constexpr const char* WorkListStatBeforeOpening = "不能选择开账日期之前的月份！";

// The summary passes an empty cid and gets rows per class; the detail window passes its ClassId
// and gets that class's work orders.
void workListStatRead(const std::string& cid, const std::string& begin, const std::string& end, TClientDataSet* ds)
{
    DmOpenProc("d_Gz_WorkListStat;1", {"@szCid", "@szDateBegin", "@szDateEnd"},
               {Variant(cid), Variant(begin), Variant(end)}, ds);
}

int workListStatOpenPeriod()
{
    std::string v;
    GetSystemData("OpenPeriod", v);
    return StrToIntLoose(v);
}

} // namespace

TfrmWorkListStat::TfrmWorkListStat(TComponent* AOwner) : TfrmMDIParent("工种工序统计表", AOwner)
{
    Name = "frmWorkListStat";
    btnCondition = PieceRateButton(this, "btnCondition", "查询条件", tbtQueryCond);
    btnDetail = PieceRateButton(this, "btnDetail", "工序明细");
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnCondition->OnClick = [this](TObject*) { btnConditionClick(); };
    btnDetail->OnClick = [this](TObject*) { btnDetailClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "工种工序统计表", 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { btnDetailClick(); };
}

void TfrmWorkListStat::ChooseOnOpen()
{
    // Cleared first, so that each early return below leaves the choice refused and
    // OpenWorkListStat drops the window.
    ConditionAccepted = false;
    const std::string p = Trim(ChoosePeriod());
    if (p == "-1")
        return;
    // Periods compare as plain numbers: with an opening period of 202401, 202312 is refused and
    // 202401 itself is accepted.
    if (StrToIntLoose(p) < workListStatOpenPeriod()) {
        PieceRateInfo(WorkListStatBeforeOpening);
        return;
    }
    SetPeriod(StrToIntLoose(p));
    ConditionAccepted = true;
}

// Period, DateBegin and DateEnd must agree, because LoadData queries by the dates while the
// caption and the detail window use Period. Change them together through this method.
void TfrmWorkListStat::SetPeriod(int period)
{
    Period = period;
    GetPeriodDates(Period, DateBegin, DateEnd);
    if (edtCondition)
        edtCondition->Text = "会计期间：" + std::to_string(Period) + "月";
}

void TfrmWorkListStat::LoadData()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "工种名称", colkind::Text, 0, 0, true);
    c.AddColumn("Wnum", "工序数", colkind::Text, 0, 0, true);
    c.AddColumn("SAmount", "应计工资", colkind::Amount, AmountDecimals, 0, true);
    // Hidden column from which btnDetailClick takes the class to open.
    c.AddColumn("WId", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetSum("SAmount", true);
    GrdMain->DispTotal = true;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
    workListStatRead("", DateBegin, DateEnd, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// Unlike the choice on opening, a cancelled or refused period leaves the window as it is, with its
// former period and rows.
void TfrmWorkListStat::btnConditionClick()
{
    const std::string p = Trim(ChoosePeriod());
    if (p == "-1")
        return;
    if (StrToIntLoose(p) < workListStatOpenPeriod()) {
        PieceRateInfo(WorkListStatBeforeOpening);
        return;
    }
    SetPeriod(StrToIntLoose(p));
    LoadData();
}

void TfrmWorkListStat::btnDetailClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const std::string wid = Trim(GrdMain->GetCellByName("WId", row));
    const std::string amount = Trim(GrdMain->GetCellByName("SAmount", row));
    // A row without a class ID or without an amount has no detail to show.
    if (wid.empty() || amount.empty())
        return;
    // CanPrint is handed on, so the detail window starts with the print right of this one.
    OpenWorkListDetail(Period, wid, Trim(GrdMain->GetCellByName("FullName", row)), CanPrint);
}

TfrmWorkListStat* OpenWorkListStat()
{
    auto* f = new TfrmWorkListStat(Application);
    f->ChooseOnOpen();
    // The window has not been shown yet, so it can be deleted directly; callers must expect
    // nullptr when the period was cancelled or lies before the opening period.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}

// ---- 工序明细表 ------------------------------------------------------------------

TfrmWorkListDetail::TfrmWorkListDetail(TComponent* AOwner) : TfrmMDIParent("工序明细表", AOwner)
{
    Name = "frmWorkListDetail";
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "工序明细表", 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    boxNumZero = new TSCheckBox(this);
    boxNumZero->Name = "boxNumZero";
    boxNumZero->Parent = ToolBar;
    boxNumZero->Caption = "不显示工序数量为零的工序";
    boxNumZero->Width = 190;
    // Each click reads the rows again, and LoadData then applies the new state of the box.
    boxNumZero->OnClick = [this](TObject*) { LoadData(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmWorkListDetail::LoadData()
{
    if (edtCondition)
        edtCondition->Text = "会计期间：" + std::to_string(Period) + "月" + "    " + "工种名称：" + ClassName;
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PerSonCode", "工序编号", colkind::Text, 0, 0, true);
    c.AddColumn("name", "工序名称", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "工序数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("Price", "工序单价", colkind::Price, PriceDecimals, 0, true);
    c.AddColumn("Amount", "应计工资合计", colkind::Amount, AmountDecimals, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetSum("Num", true);
    c.SetSum("Amount", true);
    GrdMain->DispTotal = true;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
    // The dataset is reused between loads, so the filter of the former load is switched off before
    // new rows are read; otherwise clearing the box would leave the zero rows hidden.
    cdsGetRecordSet->SetFiltered(false);
    workListStatRead(ClassId, DateBegin, DateEnd, cdsGetRecordSet);
    if (boxNumZero->Checked) {
        // A work order with Num 0 is left out of the grid, while one with a negative Num stays.
        cdsGetRecordSet->SetFilter("Num <> 0");
        cdsGetRecordSet->SetFiltered(true);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

TfrmWorkListDetail* OpenWorkListDetail(int period, const std::string& classId, const std::string& className,
                                       bool canPrint)
{
    auto* f = new TfrmWorkListDetail(Application);
    f->CanPrint = canPrint;
    f->Period = period;
    GetPeriodDates(period, f->DateBegin, f->DateEnd);
    f->ClassId = Trim(classId);
    f->ClassName = Trim(className);
    // LoadData uses the dates, ClassId and ClassName, so they have to be set before this call.
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
