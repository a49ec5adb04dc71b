/*
 * Shows piece-work pay for one accounting period as a pivot grid. One query gives the orders, each
 * of which becomes a column. A second query gives the amounts, which are spread over employee
 * rows. The period has to be chosen before anything is loaded, because both queries use the begin
 * and end dates that SetPeriod derives from it. OpenPieceRateStat runs that sequence once, and the
 * condition and department buttons repeat parts of it later.
 */
#include "uPieceRateStat.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uPRselectD.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

using namespace karst::cashpay;

namespace {

void pieceRateStatRead(const char* mode, const std::string& did, const std::string& begin, const std::string& end,
                       TClientDataSet* ds)
{
    // Both reads of LoadData come through here: mode L fetches the orders for the columns, mode S
    // the amounts for the rows.
    DmOpenProc("d_Gz_GetWorkList;1", {"@szMode", "@szDid", "@szDateBegin", "@szDateEnd"},
               {Variant(mode), Variant(did), Variant(begin), Variant(end)}, ds);
}

} // namespace

TfrmPieceRateStat::TfrmPieceRateStat(TComponent* AOwner) : TfrmMDIParent("计件工资查询", AOwner)
{
    Name = "frmPieceRateStat";
    btnCondition = PieceRateButton(this, "btnCondition", "查询条件", tbtQueryCond);
    btnDepartment = PieceRateButton(this, "btnDepartment", "选择部门");
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnCondition->OnClick = [this](TObject*) { btnConditionClick(); };
    btnDepartment->OnClick = [this](TObject*) { btnDepartmentClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "计件工资查询", 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmPieceRateStat::ChooseOnOpen()
{
    // The text -1 means the choice was given up. Period and dates then stay as they were, and
    // ConditionAccepted tells OpenPieceRateStat to drop the form.
    const std::string p = Trim(ChoosePeriod());
    ConditionAccepted = p != "-1";
    if (ConditionAccepted)
        SetPeriod(StrToIntLoose(p));
}

void TfrmPieceRateStat::SetPeriod(int period)
{
    Period = period;
    // LoadData queries by these two dates and not by Period, so they must be renewed whenever
    // Period changes.
    GetPeriodDates(Period, DateBegin, DateEnd);
    if (edtCondition)
        edtCondition->Text = "统计期间：" + std::to_string(Period) + "月";
}

void TfrmPieceRateStat::LoadData(const std::string& departmentId)
{
    // Cleared together with the columns, since LoadData uses this list to decide whether an amount
    // has a column to go to.
    OrderIds.clear();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("EPersonCode", "员工编号", colkind::Text, 0, 0, true);
    c.AddColumn("EName", "员工姓名", colkind::Text, 0, 0, true);
    c.AddColumn("DName", "所属部门", colkind::Text, 0, 0, true);
    TSClientDataSet orders;
    pieceRateStatRead("L", "", DateBegin, DateEnd, &orders);
    for (orders.First(); !orders.Eof(); orders.Next()) {
        // The order id doubles as the column's field name, so an amount record can address its
        // cell directly by its own Oid.
        const std::string oid = PieceRateField(&orders, "Oid");
        c.AddColumn(oid, PieceRateField(&orders, "Cname") + "-" + PieceRateField(&orders, "Oname"), colkind::Amount,
                    AmountDecimals, 0, true);
        c.SetSum(oid, true);
        OrderIds.push_back(oid);
    }
    c.AddColumn("SumAmount", "计件工资合计", colkind::Amount, AmountDecimals, 0, true);
    c.SetSum("SumAmount", true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();

    // The department narrows only the rows. The columns were read without it, so an order nobody
    // in the department worked on still shows, with empty cells.
    pieceRateStatRead("S", departmentId, DateBegin, DateEnd, cdsGetRecordSet);
    GrdMain->ClearRows();
    // Data rows start at 1, so a count of 2 leaves one blank row when the query returns nothing.
    GrdMain->RowCount = 2;
    int n = 1;
    // Consecutive records with the same Eid share a row: Eids 7, 7, 9 fill row 1 twice and then
    // row 2. This needs the records of an employee to arrive next to each other.
    for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof();) {
        if (GrdMain->RowCount < n + 1)
            GrdMain->RowCount = n + 1;
        // These values are rewritten by every record of the employee; SumAmount is taken as
        // delivered and not added up here.
        for (const char* f : {"EPersonCode", "EName", "DName", "SumAmount"})
            GrdMain->SetCellByName(f, n, PieceRateField(cdsGetRecordSet, f));
        const std::string oid = PieceRateField(cdsGetRecordSet, "Oid");
        // A record whose order has no column adds nothing to the row.
        if (std::find(OrderIds.begin(), OrderIds.end(), oid) != OrderIds.end())
            GrdMain->SetCellByName(oid, n, PieceRateField(cdsGetRecordSet, "Amount"));
        GrdMain->SetCellByName("FIX", n, std::to_string(n));
        // Remembered before Next moves the cursor, because the row advances only when the
        // following record belongs to someone else.
        const std::string eid = PieceRateField(cdsGetRecordSet, "Eid");
        cdsGetRecordSet->Next();
        if (!cdsGetRecordSet->Eof() && PieceRateField(cdsGetRecordSet, "Eid") != eid)
            ++n;
    }
    GrdMain->CalcTotals();
}

void TfrmPieceRateStat::btnConditionClick()
{
    const std::string p = Trim(ChoosePeriod());
    if (p == "-1")
        return;
    SetPeriod(StrToIntLoose(p));
    // A new period starts again with no department filter.
    LoadData("");
}

void TfrmPieceRateStat::btnDepartmentClick()
{
    std::string did;
    if (OpenPRselectD(did))
        LoadData(did);
}

TfrmPieceRateStat* OpenPieceRateStat()
{
    auto* f = new TfrmPieceRateStat(Application);
    f->ChooseOnOpen();
    // The form has not been shown yet, so giving up the period choice just deletes it and the
    // caller gets null.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData("");
    f->Show();
    f->BringToFront();
    return f;
}
