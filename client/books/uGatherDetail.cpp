/*
 * Shows the bill lines behind one row of a summary. A table of kinds gives each letter its titles
 * and the condition number that carries the record on either side. The open functions trim and
 * check the id and kind, and the constructor writes the id into a private set of conditions.
 * LoadData then turns those conditions into arguments of one procedure shared by purchases and
 * sales. A double click or the toolbar button leads on to the bill itself.
 */
#include "uGatherDetail.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// An empty title and a term of 0 mark a side on which the kind does not exist, such as purchases
// by area.
struct GdKind {
    char kind;
    const char* buyTitle;
    const char* saleTitle;
    int buyTerm;    // the condition that carries the record, purchases
    int saleTerm;   // and sales
    const char* word;
};

// A and C share sales term 6, B and G share term 3. The id alone would be ambiguous, so LoadData
// also sends the letter as @cMode.
const GdKind GdKinds[] = {
    {'A', "", "地区销售明细账", 0, 6, "地区"},
    {'B', "", "品牌销售明细账", 0, 3, "品牌"},
    {'C', "", "客户销售明细账", 0, 6, "客户"},
    {'P', "供应商进货明细账", "", 5, 0, "供应商"},
    {'D', "部门进货明细账", "部门销售明细账", 10, 10, "部门"},
    {'E', "职员进货明细账", "职员销售明细账", 8, 8, "职员"},
    {'G', "商品进货明细账", "商品销售明细账", 3, 3, "商品"},
    {'S', "仓库进货明细账", "仓库销售明细账", 9, 9, "仓库"},
};

// Returns null for an unknown letter; there is no fallback entry, and openGatherDetail relies on
// this to refuse the call.
const GdKind* gdKind(char k)
{
    for (const auto& g : GdKinds)
        if (g.kind == k)
            return &g;
    return nullptr;
}

} // namespace

TfrmGatherDetailBase::TfrmGatherDetailBase(TComponent* AOwner, char AKind, bool sales, const std::string& id,
                                           const TParamsList* list, bool canPrint)
    : TfrmMDIParent(AOwner, AKind, list), Sales(sales)
{
    Name = sales ? "frmSaleGatherDetail" : "frmBuyGatherDetail";
    const GdKind* k = gdKind(AKind);
    SetTitle(k ? (sales ? k->saleTitle : k->buyTitle) : "");
    CanPrint = canPrint;
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    btnPrint->Visible = canPrint;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { BillClick(); };
    // LoadData reads Params without a check, so an empty list is created when the caller gave no
    // conditions.
    if (!Params)
        Params = std::make_unique<TParamsList>();
    // The record's id in the kind's own condition, whatever the summary's
    // conditions held there.
    if (const int term = k ? (sales ? k->saleTerm : k->buyTerm) : 0; term > 0 && !id.empty()) {
        // The term may be missing because the summaries do not offer a condition of their own
        // kind. The value is set in both cases, so a value already held there gives way to the id.
        if (!Params->FindTerm(term))
            Params->AddTerm(term, k->word, id, id, true);
        Params->SetParamValue(term, id);
    }
    // Has to follow the change above, so that the text is built from the conditions that LoadData
    // will use.
    ShowConditionText();
}

void TfrmGatherDetailBase::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, TColKind kind, bool shown = true) { c.AddColumn(f, cap, kind, 0, 0, shown); };
    col("FIX", "行号", colkind::Text);
    col("DATE", "日期", colkind::Text);
    col("NUMBER", "单据编号", colkind::Text);
    col("Summary", "摘  要", colkind::Text);
    col("Memo", "明细摘要", colkind::Text);
    col("FullName", "商品全名", colkind::Text);
    col("sFullName", "仓库全名", colkind::Text);
    col("UFullName", Sales ? "客户全名" : "供应商全名", colkind::Text);
    col("eFullName", "职员全名", colkind::Text);
    col("Num", "数量", colkind::Qty);
    col("Price", "单价", colkind::Price);
    col("Amount", Sales ? "销售收入" : "进货金额", colkind::Amount);
    col("TAXPRICE", "含税单价", colkind::Price);
    col("TaxAmount", "含税金额", colkind::Amount);
    // The reversal marks are declared for purchases only, where RedDisplay is switched on; they
    // stay hidden because they serve the colouring.
    if (!Sales) {
        col("Red", "Red", colkind::Text, false);
        col("RedOld", "RedOld", colkind::Text, false);
    }
    // Hidden, but BillClick reads the bill's id from it.
    col("BilID", "BilID", colkind::Text, false);
    for (const char* f : {"Num", "Amount", "TaxAmount"})
        c.SetSum(f, true);
    c.SetFixed("FIX", true);
    // Sales lines show selling prices, so the list of cost columns stays empty for them; purchase
    // prices and amounts are added below.
    GrdMain->CostColumns.Clear();
    // Purchases: a reversal's lines (Red) are red.
    GrdMain->RedDisplay = !Sales;
    GrdMain->RedOnReversal = true;
    if (!Sales) {
        for (const char* f : {"Num", "TaxAmount", "Amount"})
            c.SetRedColumn(f, true);
        for (const char* f : {"Price", "Amount", "TaxAmount", "TaxPrice"})
            GrdMain->CostColumns.Add(f);
    }
    GrdMain->ApplyColumns();
}

void TfrmGatherDetailBase::LoadData()
{
    auto v = [this](int kind) { return Params->GetParamValue(kind); };
    // Names and values pair up by position, and the order differs from that of the summary books:
    // partner comes before goods, then warehouse, department and employee. Sales of area X send
    // "A" as @cMode and X as @UId, read from condition 6.
    LastNames = {"@lMode", "@cMode", "@UId", "@GId", "@SId", "@DId", "@EId", "@szStartDate", "@szStopDate", "@Custom1"};
    LastValues = {Variant(Sales ? 2 : 0), Variant(std::string(1, Kind)), Variant(v(Sales ? 6 : 5)), Variant(v(3)),
                  Variant(v(9)), Variant(v(10)), Variant(v(8)), Variant(v(TermDateBegin)), Variant(v(TermDateEnd)),
                  Variant(Sales ? "12,13,53,73" : "2,3,43,63")};
    DmOpenProc("D_Jxc_SaleDetailBook;1", LastNames, LastValues, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

bool TfrmGatherDetailBase::BillClick()
{
    // An empty or non-numeric cell, as on a total row, becomes 0.
    return OpenBillOfRow(static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BilID"), 0)));
}

namespace {
template <class F> F* openGatherDetail(const std::string& id, const TParamsList* list, char kind, bool canPrint)
{
    // A blank id or unknown kind is turned away before a window exists, so no query runs without a
    // record.
    if (Trim(id).empty() || !gdKind(kind))
        return nullptr;
    // F picks the side: its constructor passes the sales flag that titles, columns and arguments
    // depend on.
    auto* f = new F(Application, kind, Trim(id), list, canPrint);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
} // namespace

TfrmBuyGatherDetail* OpenBuyGatherDetail(const std::string& id, const TParamsList* list, char kind, bool canPrint)
{
    return openGatherDetail<TfrmBuyGatherDetail>(id, list, kind, canPrint);
}

TfrmSaleGatherDetail* OpenSaleGatherDetail(const std::string& id, const TParamsList* list, char kind, bool canPrint)
{
    return openGatherDetail<TfrmSaleGatherDetail>(id, list, kind, canPrint);
}
