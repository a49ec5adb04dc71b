/*
 * Shows the bill lines of one consignment figure in a grid and recomputes the running balances on
 * the client. OpenCommissionDetail drives it: the constructor settles the conditions in Params,
 * the condition box may change them, then DeclareColumns must lay out the grid before LoadData
 * fills it. QueryType and KindChar, fixed at construction, choose the columns, the procedure's
 * arguments and which balances are recomputed. The red filter works on the record set already
 * fetched, so each change of it reloads the grid and then recomputes the balances.
 */
#include "uCommissionDetail.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace {

// Text that the conversion rejects with a std::exception counts as 0, so one unreadable cell does
// not stop the running columns.
double cdNumber(const std::string& text)
{
    try {
        return StrToFloatMask(Trim(text), "0.0000");
    } catch (const std::exception&) {
        return 0;
    }
}

std::string cdAmountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string cdQtyText(double x)
{
    std::string s;
    QtyToStr(s, x);
    return s;
}

} // namespace

// For example, with today "2024-03-05" a books' start of "2023-12-26" is returned as it is, while
// "2025-01-01" lies after today and gives "2024-01-01".
std::string CommissionYearStart(const std::string& today)
{
    const std::string start = BooksYearStart();
    // Both dates are yyyy-mm-dd, so comparing them as text compares them as dates. The length test
    // keeps out an empty or short start, which would otherwise sort before today and be returned.
    if (start.size() == 10 && start <= today)
        return start;
    return today.substr(0, 4) + "-01-01";
}

// Every kind but 'W' is taken as 'S'. The caller's conditions are kept, and only what is absent
// gets a default.
TfrmCommissionDetail::TfrmCommissionDetail(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmMDIParent(AOwner, AKind, AList), KindChar(AKind == 'W' ? 'W' : 'S')
{
    Name = "frmCommissionDetail";
    // The lines below use Params without testing it, so there must be a list even when the base
    // class made none.
    if (!Params)
        Params = std::make_unique<TParamsList>();
    SetTitle(Params->GetParamValue(bCustom01));
    QueryType = UpperCase(Trim(Params->GetParamValue(bCustom02)));
    if (QueryType.empty())
        QueryType = "A";
    // The period, when the caller gave none: the year so far.
    const std::string today = FormatDateTime("yyyy-mm-dd", LoginDate);
    // The two dates are tested separately, so a caller may give just one. A term that is present
    // but empty counts as given and is not replaced.
    if (!Params->FindTerm(bDateBegin)) {
        const std::string yearStart = CommissionYearStart(today);
        Params->AddTerm(bDateBegin, "开始时间", yearStart, yearStart);
    }
    if (!Params->FindTerm(bDateEnd))
        Params->AddTerm(bDateEnd, "结束时间", today, today);
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件", TBtnType::tbtQueryCond);
    tbtCondition->OnClick = [this](TObject*) { ConditionClick(); };
    tbtBill = AddToolButton(this, "tbtBill", "调阅单据", TBtnType::tbtViewBill);
    tbtBill->OnClick = [this](TObject*) { OpenBillClick(); };
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtClose->OnClick = [this](TObject*) { Close(); };
    chkFilterRed = new TCheckBox(this);
    chkFilterRed->Name = "chkFilterRed";
    chkFilterRed->Parent = PanleTop;
    chkFilterRed->Caption = "过滤红冲";
    // Ticking the box only filters the rows already fetched; the procedure is not run again.
    chkFilterRed->OnClick = [this](TObject*) { SetFilterRed(chkFilterRed->Checked); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->RedDisplay = true;
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
}

// Starts from cleared columns and cost columns, so it can be run again without doubling them. Kind
// W adds the cost figures to types A and B; type D has them for both kinds.
void TfrmCommissionDetail::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.PriceDigits = PriceDecimals;
    c.AmountDigits = AmountDecimals;
    GrdMain->CostColumns.Clear();
    const bool w = KindChar == 'W';
    const auto text = [&c](const char* f, const char* cap) { c.AddColumn(f, cap, colkind::Text, 0, 0, true); };
    const auto qty = [&c](const char* f, const char* cap) { c.AddColumn(f, cap, colkind::Qty, QtyDecimals, 0, true); };
    const auto amt = [&c](const char* f, const char* cap) {
        c.AddColumn(f, cap, colkind::Amount, AmountDecimals, 0, true);
    };
    text("FIX", "行号");
    if (QueryType == "C") {
        text("Date", "日期");
        text("Number", "单据编号");
        text("Summary", "摘要");
        amt("Increase", "增加金额");
        amt("Reduce", "减少金额");
        amt("YE", "余额");
        c.SetSum("Increase", true);
        c.SetSum("Reduce", true);
        for (const char* f : {"Increase", "Reduce", "YE"})
            GrdMain->CostColumns.Add(f);
    } else if (QueryType == "B") {
        text("sFullName", "仓库全名");
        text("PersonCode", "商品编号");
        text("gFullName", "商品全名");
        text("Standard", "规格");
        text("Type", "型号");
        text("Area", "产地");
        text("uFullName", "单位全名");
        text("Number", "单据编号");
        qty("Num", "数量");
        amt("Amount", "结算金额");
        if (w)
            amt("CostAmount", "成本金额");
        c.SetSum("Num", true);
        c.SetSum("Amount", true);
        if (w)
            c.SetSum("CostAmount", true);
        GrdMain->CostColumns.Add("Amount");
        GrdMain->CostColumns.Add("CostAmount");
    } else if (QueryType == "D") {
        text("PersonCode", "商品编号");
        text("Number", "单据编号");
        text("gFullName", "商品全名");
        text("Standard", "规格");
        text("Type", "型号");
        text("Area", "产地");
        text("uFullName", "单位全名");
        qty("Num", "数量");
        amt("Amount", "结算金额");
        amt("CostAmount", "成本金额");
        for (const char* f : {"Num", "Amount", "CostAmount"})
            c.SetSum(f, true);
        GrdMain->CostColumns.Add("Amount");
        GrdMain->CostColumns.Add("CostAmount");
    } else {
        text("PersonCode", "商品编号");
        text("Number", "单据编号");
        text("gFullName", "商品全名");
        text("uFullName", "单位全名");
        text("Standard", "规格");
        text("Type", "型号");
        text("Area", "产地");
        qty("Num", "数量");
        amt("Amount", "结算金额");
        qty("JsNum", "结存数量");
        amt("JsAmount", "结存结算金额");
        if (w) {
            amt("CostAmount", "成本金额");
            amt("JsCostAmount", "结存成本金额");
        }
        c.SetSum("Num", true);
        c.SetSum("Amount", true);
        if (w)
            c.SetSum("CostAmount", true);
        for (const char* f : {"Amount", "JsAmount", "CostAmount", "JsCostAmount"})
            GrdMain->CostColumns.Add(f);
    }
    // BilId must stay declared although it is no column for the reader: DataRowCount finds the
    // last data row by it and OpenBillClick takes the bill from it.
    c.AddColumn("BilId", "BilId", colkind::Text, 0, 0, false);
    c.AddColumn("Red", "Red", colkind::Text, 0, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

// Runs the procedure with the conditions now in Params. When it fails, the method returns before
// the grid is touched, so the grid keeps its former rows.
void TfrmCommissionDetail::LoadData()
{
    cdsGetRecordSet->SetFiltered(false);
    if (DmOpenProc("d_jxc_CommissionDetail;1",
                   {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                   {Variant(QueryType), Variant(std::string(1, KindChar)), Variant(Params->GetParamValue(bGtype)),
                    Variant(Params->GetParamValue(bUtype)), Variant(Params->GetParamValue(bDateBegin)),
                    Variant(Params->GetParamValue(bDateEnd))},
                   cdsGetRecordSet) < 0)
        return;
    // The box keeps its tick over a reload, so the filter has to be set again here, before the
    // grid copies the rows.
    if (chkFilterRed->Checked) {
        cdsGetRecordSet->SetFilter("Red <>'T' and RedOld <>'T'");
        cdsGetRecordSet->SetFiltered(true);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    RecomputeRunning();
}

// Reloading the grid brings back the procedure's own balances; the recomputing must follow,
// because rows left out or put back change every later sum.
void TfrmCommissionDetail::SetFilterRed(bool on)
{
    if (on) {
        cdsGetRecordSet->SetFilter("Red <>'T' and RedOld <>'T'");
        cdsGetRecordSet->SetFiltered(true);
    } else {
        cdsGetRecordSet->SetFiltered(false);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    RecomputeRunning();
}

// Gives the number of the last row that has a BilId, not how many have one: with BilId in rows 1,
// 2 and 4 it returns 4. Rows after that one, which carry no bill, stay out of the balances. An
// empty grid gives 0.
int TfrmCommissionDetail::DataRowCount() const
{
    int n = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!Trim(GrdMain->GetCellByName("BilId", r)).empty())
            n = r;
    return n;
}

// Works from the top down, since each row reads the balance just written above it. Type A: JsNum
// 10 in row 1 and Num -3, then 5, give 7 and 12. Type C: YE 100, then Increase 50 and Reduce 20,
// give 130. Types B and D have no running columns and are left alone.
void TfrmCommissionDetail::RecomputeRunning()
{
    const int last = DataRowCount();
    // Row 1 keeps the procedure's running values; each later row follows
    // from the one above.
    for (int r = 2; r <= last; ++r) {
        const auto cell = [this](const char* f, int row) { return cdNumber(GrdMain->GetCellByName(f, row)); };
        if (QueryType == "A") {
            GrdMain->SetCellByName("JsNum", r, cdQtyText(cell("JsNum", r - 1) + cell("Num", r)));
            GrdMain->SetCellByName("JsAmount", r, cdAmountText(cell("JsAmount", r - 1) + cell("Amount", r)));
            // JsCostAmount is declared for kind W only.
            if (KindChar == 'W')
                GrdMain->SetCellByName("JsCostAmount", r,
                                       cdAmountText(cell("JsCostAmount", r - 1) + cell("CostAmount", r)));
        } else if (QueryType == "C") {
            GrdMain->SetCellByName("YE", r,
                                   cdAmountText(cell("YE", r - 1) + cell("Increase", r) - cell("Reduce", r)));
        }
    }
}

void TfrmCommissionDetail::SetConditionEditors()
{
    // The goods and the partner are picked, the period is two dates.
    if (Params->FindTerm(bGtype))
        Params->SetEditKind(bGtype, 2);
    if (Params->FindTerm(bUtype))
        Params->SetEditKind(bUtype, 2);
    // The constructor made sure of both date terms, so unlike the goods and the partner they need
    // no test.
    Params->SetEditKind(bDateBegin, 6);
    Params->SetEditKind(bDateEnd, 6);
}

// LoadData reads the conditions from Params again, so nothing is copied here. A cancel leaves the
// grid as it was.
bool TfrmCommissionDetail::ConditionClick()
{
    SetConditionEditors();
    if (!ShowConditionDialog())
        return false;
    LoadData();
    return true;
}

// Returns false, opening nothing, for a row outside the data or a BilId that is not a positive
// number.
bool TfrmCommissionDetail::OpenBillClick()
{
    const int r = GrdMain->Row;
    if (r < 1 || r > DataRowCount())
        return false;
    const int bilId = StrToIntLoose(Trim(GrdMain->GetCellByName("BilId", r)));
    if (bilId <= 0)
        return false;
    OpenFunctionByCaption(bilId, 0, "");
    return true;
}

TfrmCommissionDetail* OpenCommissionDetail(char kind, const TParamsList* list)
{
    auto* f = new TfrmCommissionDetail(Application, kind, list);
    if (f->QueryType == "D") {
        // No condition box runs for type D, so what accepting it would settle is set by hand.
        f->ConditionAccepted = true;
        f->ShowConditionText();
    } else {
        f->SetConditionEditors();
        if (!f->ShowConditionDialog()) {
            // Application owns the form, so without the delete a cancelled ledger would live on
            // unseen until the program ends.
            delete f;
            return nullptr;
        }
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
