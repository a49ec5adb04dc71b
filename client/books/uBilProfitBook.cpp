/*
 * Shows the gross profit of each sales bill and opens a second window with the goods lines of one
 * bill. Both lists come from the same stored procedure: mode 0 sends the conditions, mode 1 just a
 * bill id. The profit is a calculated field, and its expression is registered on a data set before
 * rows are put into it. The constructor already shows the condition box, so the opener checks the
 * outcome before it declares the columns and loads.
 */
#include "uBilProfitBook.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "SummaryTerms.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// Term numbers used both to declare the conditions and to read them back, so the two places must
// agree. BpBillType is only read here; its term is added by AddBillTypeTerm.
constexpr int BpGoods = 3, BpCustomer = 6, BpEmployee = 8, BpBillType = 13, BpDept = 10, BpNumber = 42;

} // namespace

TfrmBilProfitBook::TfrmBilProfitBook(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmBilProfitBook";
    SetTitle("销售按单毛利查询");
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    tbtCost = ToolButton(this, "tbtCost", "成本详情", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    tbtCost->OnClick = [this](TObject*) { CostClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { BillClick(); };
    // Owned by this window and deleted in its destructor. It holds the detail rows apart from the
    // list in cdsGetRecordSet.
    cdsDetail = new TSClientDataSet();
    AddParamTerms({BpGoods, BpCustomer, BpEmployee, BpDept, BpNumber, TermDateBegin, TermDateEnd});
    Params->SetParamCaption(BpNumber, "单据编号");
    AddBillTypeTerm(*Params, "选择单据", "12,13");
    UseConditionEditors(*Params);
    // The result is not used here, because a constructor can't return it; OpenBilProfitBook looks
    // at ConditionAccepted instead.
    ShowConditionDialog();
}

TfrmBilProfitBook::~TfrmBilProfitBook() { delete cdsDetail; }

void TfrmBilProfitBook::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("NUMBER", "单据编号", colkind::Text, 0, 0, true);
    c.AddColumn("summary", "摘要", colkind::Text, 0, 0, true);
    c.AddColumn("BilName", "单据类型", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("discountAmount", "销售金额", colkind::Amount, 0, 0, true);
    c.AddColumn("costamount", "销售成本", colkind::Amount, 0, 0, true);
    c.AddColumn("MaoLi", "毛利", colkind::Amount, 0, 0, true);
    c.AddColumn("Red", "Red", colkind::Text, 0, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, 0, 0, false);
    c.AddColumn("BILID", "Id", colkind::Text, 0, 0, false);
    for (const char* f : {"Num", "discountAmount", "costamount", "MaoLi"})
        c.SetSum(f, true);
    c.SetFixed("FIX", true);
    // The cost and the profit are cost figures: masked for an operator
    // without the cost-view right as in the other books.
    GrdMain->CostColumns.Clear();
    GrdMain->CostColumns.Add("costamount");
    GrdMain->CostColumns.Add("MaoLi");
    GrdMain->ApplyColumns();
    // The entry gives the field name, a semicolon and the formula: sales of 1000 at a cost of 700
    // give a MaoLi of 300. Clearing first keeps a second call from registering it twice.
    cdsGetRecordSet->CalcExprList.Clear();
    cdsGetRecordSet->CalcExprList.Add("MaoLi;discountAmount-costamount");
}

void TfrmBilProfitBook::LoadData()
{
    auto v = [this](int kind) { return Variant(Params->GetParamValue(kind)); };
    // The number is a plain edit: untouched it is empty, and "0" is a
    // number like any other.
    const std::string number = Trim(Params->GetParamText(BpNumber));
    std::string types = Trim(Params->GetParamValue(BpBillType));
    // No choice, whether empty or "0", means both types the condition offers, so the list must
    // match the one given to AddBillTypeTerm.
    if (types.empty() || types == "0")
        types = "12,13";
    DmOpenProc("D_Jxc_BilProfitBook;1",
               {"@nMode", "@BilID", "@szBeginDate", "@szEndDate", "@GId", "@UId", "@EId", "@DId", "@Number ", "@Custom1"},
               {Variant(0), Variant(0), v(TermDateBegin), v(TermDateEnd), v(BpGoods), v(BpCustomer), v(BpEmployee),
                v(BpDept), Variant(number), Variant(types)},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// A cancelled box leaves the listed rows alone. The columns are not declared again, as they do not
// depend on the conditions.
void TfrmBilProfitBook::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

// A BILID cell that is empty or not a number counts as 0, the value for a row without a bill.
bool TfrmBilProfitBook::BillClick() { return OpenBillOfRow(static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0))); }

TfrmSaleCostDetail* TfrmBilProfitBook::CostClick()
{
    const long long id = StrToInt64Def(RowCell(GrdMain, "BILID"), 0);
    if (id <= 0)
        return nullptr;
    // The detail's profit is the sales amount less the cost, as in the book.
    cdsDetail->CalcExprList.Clear();
    cdsDetail->CalcExprList.Add("MaoLi;discountAmount-costamount");
    // Mode 1 picks by the bill id alone, so the conditions go out empty and the detail covers the
    // whole bill whatever the list was narrowed to.
    DmOpenProc("D_Jxc_BilProfitBook;1",
               {"@nMode", "@BilID", "@szBeginDate", "@szEndDate", "@GId", "@UId", "@EId", "@DId", "@Number ", "@Custom1"},
               {Variant(1), Variant(id), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                Variant(""), Variant("")},
               cdsDetail);
    // Hands on this window's print right, so the detail can't be printed by someone barred from
    // printing the book.
    return OpenSaleCostDetail(cdsDetail, CanPrint);
}

// Builds the whole window in one go, with columns declared before the rows are loaded. `rows` is
// only read during construction and stays the caller's.
TfrmSaleCostDetail::TfrmSaleCostDetail(TComponent* AOwner, TSClientDataSet* rows) : TfrmMDIParent(AOwner)
{
    Name = "frmSaleCostDetail";
    SetTitle("商品销售成本详情");
    edtCondition->Visible = false;
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = AddMainGrid(this);
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("TNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("discountPrice", "销售单价", colkind::Price, 0, 0, true);
    c.AddColumn("CostPrice", "成本单价", colkind::Price, 0, 0, true);
    c.AddColumn("MaoLi", "毛利", colkind::Amount, 0, 0, true);
    c.AddColumn("Red", "Red", colkind::Text, 0, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, 0, 0, false);
    c.AddColumn("BILID", "Id", colkind::Text, 0, 0, false);
    c.SetSum("TNum", true);
    c.SetSum("MaoLi", true);
    c.SetFixed("FIX", true);
    // The profit is registered along with the cost price: next to the quantity and sales price, it
    // would let the cost be worked out. 5 pieces at 10 with a profit of 20 cost 6 each.
    GrdMain->CostColumns.Clear();
    GrdMain->CostColumns.Add("CostPrice");
    GrdMain->CostColumns.Add("MaoLi");
    GrdMain->ApplyColumns();
    // A copy of the rows: the book reloads its data set for the next bill.
    cdsGetRecordSet->CalcExprList.Clear();
    // The calculated field has to be set up again, since this data set is not the one that
    // CostClick prepared.
    cdsGetRecordSet->CalcExprList.Add("MaoLi;discountAmount-costamount");
    cdsGetRecordSet->SetData(rows->Data());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

TfrmBilProfitBook* OpenBilProfitBook()
{
    auto* f = new TfrmBilProfitBook(Application);
    // A cancelled box closes the window rather than listing with
    // conditions the operator turned down.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

// The print right is set after construction but before the window is shown. The caller may reuse
// `rows` as soon as this returns.
TfrmSaleCostDetail* OpenSaleCostDetail(TSClientDataSet* rows, bool canPrint)
{
    auto* f = new TfrmSaleCostDetail(Application, rows);
    f->CanPrint = canPrint;
    f->Show();
    return f;
}
