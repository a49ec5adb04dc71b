/*
 * Lists the sales or purchase lines of a period, grouped by goods, partner, employee, warehouse or
 * department with subtotals. One letter, Kind, drives the window: its case tells sales from
 * purchases, and the letter picks the title, the grouping fields and the columns. LoadData sets
 * the title and columns for the current mode, runs the procedure, has the rows grouped and hands
 * the result to the grid. The check box switches to a summary by goods, in which no bill can be
 * opened.
 */
#include "uSaleDetailBook.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "SummaryTerms.h"
#include "uCarpetAccount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cctype>

using namespace karst::books;

namespace {

// One window kind: its letter, its title, and the id and name fields by which AddGroupSubtotals
// groups the rows.
struct SdKind {
    char kind;
    const char* title;
    const char* code;
    const char* name;
};

// Upper case letters are sales and lower case ones purchases; Sales() relies on this. The partner
// is 'C' for customers but 'p' for suppliers, so these two differ by more than their case.
const SdKind SdKinds[] = {
    {'G', "商品销售明细表", "Gid", "FullName"},   {'C', "客户销售明细表", "Uid", "UFullName"},
    {'E', "职员销售明细表", "Eid", "EFullName"},  {'S', "仓库销售明细表", "Sid", "SFullName"},
    {'D', "部门销售明细表", "Did", "DFullName"},  {'g', "商品进货明细表", "Gid", "FullName"},
    {'p', "供应商进货明细表", "Uid", "UFullName"}, {'e', "职员进货明细表", "Eid", "EFullName"},
    {'s', "仓库进货明细表", "Sid", "SFullName"},  {'d', "部门进货明细表", "Did", "DFullName"},
};

const SdKind& sdKind(char k)
{
    for (const auto& s : SdKinds)
        if (s.kind == k)
            return s;
    // An unknown letter gives the first entry, 'G'. The constructor passes the kind of the entry
    // found, so Kind is always a letter of the table.
    return SdKinds[0];
}

constexpr const char* SdByGoods = "按商品汇总";

} // namespace

TfrmSaleDetailBook::TfrmSaleDetailBook(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, sdKind(AKind).kind, nullptr)
{
    Name = "frmSaleDetailBook";
    SetTitle(sdKind(Kind).title);
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = AddCheckStrip(this);
    SCheckBox1 = AddStripCheckBox(this, strip, "SCheckBox1", SdByGoods, 8, 200, false);
    // Switching the mode runs the whole query again, as the procedure itself is told which mode to
    // return.
    SCheckBox1->OnClick = [this](TObject*) { LoadData(); };
    // A window already grouped by goods has no use for the summary by goods.
    SCheckBox1->Visible = Kind != 'G' && Kind != 'g';

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { BillClick(); };
    // The grouped rows carry their own subtotals and total; their order is
    // the groups', so the header does not sort.
    GrdMain->DispTotal = false;
    GrdMain->SetSort(false);
    // Terms 6 and 5 are the customer and the supplier. Only the one that fits the window is added,
    // and LoadData relies on that when it looks for the partner.
    AddParamTerms({TermGoods, TermStock, Sales() ? 6 : 5, 8, 10, TermDateBegin, TermDateEnd});
    AddBillTypeTerm(*Params, "选择单据", Sales() ? "12,13,53" : "2,3,43");
    UseConditionEditors(*Params);
    ShowConditionDialog();
}

// The cast matters because isupper is undefined for a negative char.
bool TfrmSaleDetailBook::Sales() const { return std::isupper(static_cast<unsigned char>(Kind)) != 0; }

// Called at each load, since the check box changes the set of columns. Columns that would repeat
// the record the window is grouped by are left out, such as the warehouse name for 'S' and 's'.
void TfrmSaleDetailBook::DeclareColumns()
{
    const bool goodsKind = Kind == 'G' || Kind == 'g';
    const bool byGoods = SCheckBox1->Checked && !goodsKind;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(Kind)));
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, TColKind kind, bool shown = true) { c.AddColumn(f, cap, kind, 0, 0, shown); };
    col("FIX", "行号", colkind::Text);
    // A summary row stands for several bills, so it has no date, number, summary or bill type of
    // its own.
    if (!byGoods) {
        col("Date", "日期", colkind::Text);
        col("NUMBER", "单据编号", colkind::Text);
        col("summary", "摘要", colkind::Text);
        col("BilName", "单据类型", colkind::Text);
    }
    if (!goodsKind) {
        col("PersonCode", "商品编号", colkind::Text);
        col("FullName", "商品全名", colkind::Text);
        col("Standard", "规格", colkind::Text);
        col("Type", "型号", colkind::Text);
        col("Area", "产地", colkind::Text);
    }
    col("Unit1", "单位", colkind::Text);
    col("Num", "数量", colkind::Qty);
    col("Price", "单价", colkind::Price);
    col("Amount", "金额", colkind::Amount);
    col("TaxPrice", "含税单价", colkind::Price);
    col("TaxAmount", "价税合计", colkind::Amount);
    if (Sales()) {
        col("CostAmount", "成本金额", colkind::Amount);
        col("Rate", "毛利率", colkind::Rate);
        if (upper != 'C')
            col("UFullName", "客户全名", colkind::Text);
    } else if (upper != 'P') {
        col("UFullName", "供应商全名", colkind::Text);
    }
    if (upper != 'E')
        col("eFullName", "经办人", colkind::Text);
    if (upper != 'S')
        col("SFullName", "仓库全名", colkind::Text);
    if (upper != 'D')
        col("dFullName", "部门全名", colkind::Text);
    // Hidden columns that only carry data; BillClick reads the bill id from BILID.
    col("Red", "Red", colkind::Text, false);
    col("RedOld", "RedOld", colkind::Text, false);
    col("BILID", "Id", colkind::Text, false);
    c.SetFixed("FIX", true);
    for (const char* f : {"Num", "Amount", "TaxAmount"})
        c.SetRedColumn(f, true);
    // A reversal's lines (Red) are red.
    GrdMain->RedDisplay = !byGoods;
    GrdMain->RedOnReversal = true;
    // Emptied first because this method runs again at each load. In a purchase window the prices
    // and amounts are themselves the cost, so all four of them are listed.
    GrdMain->CostColumns.Clear();
    // The margin rate gives the cost with the amount beside it.
    if (Sales()) {
        GrdMain->CostColumns.Add("CostAmount");
        GrdMain->CostColumns.Add("Rate");
    } else
        for (const char* f : {"Price", "Amount", "TaxAmount", "TaxPrice"})
            GrdMain->CostColumns.Add(f);
    GrdMain->ApplyColumns();
}

// The title is set before StyleGrids and DeclareColumns, as the layout follows it. For 'C' it
// changes between 客户销售明细表 and 客户销售明细表(按商品汇总).
void TfrmSaleDetailBook::LoadData()
{
    const bool byGoods = SCheckBox1->Checked && SCheckBox1->Visible;
    // Each mode keeps its own title and so its own column layout.
    std::string title = Title;
    if (!byGoods) {
        // Cuts off the suffix of the summary mode. The test in the other branch keeps a repeated
        // load from adding it twice.
        if (const auto at = title.find('('); at != std::string::npos)
            title = title.substr(0, at);
    } else if (title.find(SdByGoods) == std::string::npos) {
        title += std::string("(") + SdByGoods + ")";
    }
    SetTitle(title);
    StyleGrids();
    DeclareColumns();
    // The button's visibility is also the flag by which BillClick refuses to open a bill.
    tbtBill->Visible = !byGoods;

    auto v = [this](int kind) { return Params->GetParamValue(kind); };
    // Supplier and customer share the one parameter @UId, so whichever is filled is passed.
    std::string partner = v(5);
    if (partner.empty())
        partner = v(6);
    std::string types = Trim(v(13));
    // Blank or "0" stands for all types and is replaced by the window's full list, the same one
    // the constructor gives to the bill type term; the two have to be changed together.
    if (types.empty() || types == "0")
        types = Sales() ? "12,13,53" : "2,3,43";
    // Kinds 'E' and 'e' both reach the procedure as "E". Only the bill types in @Custom1 then tell
    // sales from purchases, which is why that list is not sent empty.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(Kind)));
    LastNames = {"@lMode", "@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szStartDate", "@szStopDate", "@Custom1"};
    // Values pair with LastNames by position, so both lists must be changed in step.
    LastValues = {Variant(byGoods ? "1" : "0"), Variant(std::string(1, upper)), Variant(v(TermGoods)), Variant(partner),
                  Variant(v(8)), Variant(v(10)), Variant(v(TermStock)), Variant(v(TermDateBegin)),
                  Variant(v(TermDateEnd)), Variant(types)};
    TSClientDataSet rows;
    DmOpenProc("D_Jxc_SaleDetailBook;1", LastNames, LastValues, &rows);
    const SdKind& k = sdKind(Kind);
    std::unique_ptr<TSClientDataSet> grouped;
    // If the grouping fails, its message is shown and cdsGetRecordSet keeps its former data.
    try {
        grouped = AddGroupSubtotals(&rows, k.code, k.name, {"Amount", "Num", "TaxAmount", "CostAmount"});
    } catch (const std::exception& e) {
        ShowMsgDlg(e.what(), "", mkError, {mbOK});
        return;
    }
    if (!grouped)
        return;
    cdsGetRecordSet->SetData(grouped->Data());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmSaleDetailBook::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

// Serves both the button and a double click on the grid. A blank or non-numeric id, as a row
// without a bill may have, is passed on as 0.
bool TfrmSaleDetailBook::BillClick()
{
    if (!tbtBill->Visible)
        return false;
    return OpenBillOfRow(static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0)));
}

// Returns nullptr when the conditions were not accepted; otherwise the first load is done before
// the window is shown.
TfrmSaleDetailBook* OpenSaleDetailBook(char kind)
{
    auto* f = new TfrmSaleDetailBook(Application, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
