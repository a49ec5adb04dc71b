/*
 * Drives the purchase and sales summary windows from two tables of kinds; one kind letter decides
 * the titles, columns, offered conditions and procedure argument a window uses. The open functions
 * build a book, whose constructor asks for the conditions, then declare its columns, load it and
 * show it, in that order. ClassId holds the tree level on screen: drilling down and going up
 * change it and reload, and CallValues merges it with Params into the procedure's arguments. The
 * flat list takes a copy of the rows the book has just fetched, and both windows open detail
 * accounts through the same helper.
 */
#include "uGatherBook.h"

#include "BookRecipe.h"
#include "SummaryTerms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uGatherDetail.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <map>

using namespace karst::books;

namespace {

// Condition kinds of the summaries.
constexpr int GtGoods = 3, GtSupplier = 5, GtCustomer = 6, GtEmployee = 8, GtStock = 9, GtDept = 10;

// One summary per entry. The kind letter is also sent to the procedures as @cMode, checkCaption
// labels the box that brings back rows whose Num is zero, and code and name head the PersonCode
// and FullName columns.
struct GatherKind {
    char kind;
    const char* title;
    const char* checkCaption;
    const char* code;
    const char* name;
};

// The first entry doubles as the fallback of gatherKind, so the goods summary has to stay on top
// in both tables.
const GatherKind BuyKinds[] = {
    {'G', "商品进货汇总表", "显示所有的商品", "商品编号", "商品全名"},
    {'P', "供应商进货汇总表", "显示所有的供应商", "供应商编号", "供应商全名"},
    {'E', "职员进货汇总表", "显示所有的职员", "职员编号", "职员全名"},
    {'D', "部门进货汇总表", "显示所有的部门", "部门编号", "部门全名"},
    {'S', "仓库进货汇总表", "显示所有的仓库", "仓库编号", "仓库全名"},
};
// B and A carry an empty checkCaption because the constructor hides the check box for them.
const GatherKind SaleKinds[] = {
    {'G', "商品销售汇总表", "显示所有的商品", "商品编号", "商品全名"},
    {'C', "客户销售汇总表", "显示所有的客户", "客户编号", "客户全名"},
    {'E', "职员销售汇总表", "显示所有的职员", "职员编号", "职员全名"},
    {'D', "部门销售汇总表", "显示所有的部门", "部门编号", "部门全名"},
    {'S', "仓库销售汇总表", "显示所有的仓库", "仓库编号", "仓库全名"},
    {'B', "品牌销售汇总表", "", "品牌编号", "品牌全名"},
    {'A', "地区销售汇总表", "", "地区编号", "地区全名"},
};

// Searches the table of the given side. A letter that side lacks yields the first entry instead of
// failing: 'C' asked of the purchases gives the goods summary 'G'.
const GatherKind& gatherKind(bool sales, char kind)
{
    if (sales) {
        for (const auto& k : SaleKinds)
            if (k.kind == kind)
                return k;
        return SaleKinds[0];
    }
    for (const auto& k : BuyKinds)
        if (k.kind == kind)
            return k;
    return BuyKinds[0];
}

// The conditions a kind offers, in the order they are added.
std::vector<int> gatherTerms(bool sales, char kind)
{
    const int partner = sales ? GtCustomer : GtSupplier;
    // own is the condition that the rows themselves stand for. It is not offered, because
    // CallValues puts the class id in that argument and would overwrite the user's choice; -1
    // matches no condition.
    const int own = kind == 'G' ? GtGoods : kind == 'P' || kind == 'C' ? partner : kind == 'E' ? GtEmployee
                  : kind == 'D' ? GtDept : kind == 'S' ? GtStock : -1;
    if (kind == 'B' || kind == 'A')
        return {TermDateBegin, TermDateEnd};
    std::vector<int> out;
    // For sales by employee own is 8, so goods 3, warehouse 9, customer 6 and department 10
    // remain, followed by the two dates.
    for (int t : {GtGoods, GtStock, partner, GtEmployee, GtDept})
        if (t != own)
            out.push_back(t);
    out.push_back(TermDateBegin);
    out.push_back(TermDateEnd);
    return out;
}

// The columns and calculated fields of a book and of its list.
void declareGatherColumns(TVibGrid* grid, TSClientDataSet* ds, bool sales, char kind)
{
    // Book and list share this setup so that their columns agree. Columns, cost columns and
    // expressions are each cleared before being filled, so a second call on the same grid does not
    // double them.
    const GatherKind& k = gatherKind(sales, kind);
    TColumns& c = *grid->Columns;
    c.Clear();
    SessionDigits(c);
    grid->CostColumns.Clear();
    auto col = [&](const char* f, const char* cap, TColKind kk, int dec = 0) { c.AddColumn(f, cap, kk, dec, 0, true); };
    col("FIX", "行号", colkind::Text);
    col("PersonCode", k.code, colkind::Text);
    col("FullName", k.name, colkind::Text);
    const bool goods = kind == 'G';
    if (goods) {
        col("Standard", "规格", colkind::Text);
        col("Type", "型号", colkind::Text);
        col("Area", "产地", colkind::Text);
        col("Unit1", "单位", colkind::Text);
        col("Unit2", "辅助单位", colkind::Text);
        col("UnitRate1", "单位关系", colkind::Text);
        col("fzNum", "辅助数量1", colkind::Text);
        col("fzNum2", "辅助数量2", colkind::Qty, QtyDecimals);
    }
    // An expression names its target field before the first semicolon: "Price;Amount/Num" fills
    // Price from the row's totals, so it is an average and not a price from some bill.
    ds->CalcExprList.Clear();
    if (!sales) {
        col("Num", "进货数量", colkind::Qty);
        if (goods)
            col("Price", "进货单价", colkind::Price, PriceDecimals);
        col("Amount", "进货金额", colkind::Amount);
        if (goods)
            col("TaxPrice", "含税单价", colkind::Price, PriceDecimals);
        col("TaxAmount", "价税合计", colkind::Amount);
        col("TaxTotal", "税额", colkind::Amount);
        col("rate", "进货比重", colkind::Rate);
        for (const char* f : {"Price", "Amount", "TaxAmount", "TaxPrice"})
            grid->CostColumns.Add(f);
        // A goods row with Num 4, Amount 100 and TaxAmount 113 gets Price 25 and TaxPrice 28.25.
        if (goods)
            for (const char* e : {"fzNum;#Unit1;Unit2;Num;UnitRate1", "fzNum2;Num/UnitRate1", "Price;Amount/Num",
                                  "TaxPrice;TaxAmount/Num"})
                ds->CalcExprList.Add(e);
    } else {
        const bool brandArea = kind == 'B' || kind == 'A';
        // Only the employee summary takes the amount decimals here. MLAmount ends up with
        // TaxDecimals in all the other sales kinds, and the share column of the goods summary is
        // given 0 instead.
        const int rateDigits = kind == 'E' ? AmountDecimals : TaxDecimals;
        col("Num", "销售数量", colkind::Qty);
        col("Price", "销售均价", colkind::Price, PriceDecimals);
        if (!brandArea) {
            col("AmountBefore", "折前金额", colkind::Amount);
            col("DisCountAmount", "折扣额", colkind::Amount);
        }
        col("Amount", "销售收入", colkind::Amount);
        col("TaxPrice", "含税均价", colkind::Price, PriceDecimals);
        col("TaxAmount", "价税合计", colkind::Amount);
        col("CostPrice", "成本均价", colkind::Price, PriceDecimals);
        col("CostAmount", "销售成本", colkind::Amount);
        col("TaxTotal", "销项税额", colkind::Amount);
        if (!brandArea)
            col("rate", "销售比重", colkind::Rate, goods ? 0 : rateDigits);
        if (goods)
            col("MlPrice", "单位毛利", colkind::Price, PriceDecimals);
        col("MLAmount", "销售毛利", colkind::Amount, goods || brandArea ? TaxDecimals : rateDigits);
        if (goods || brandArea)
            col("MLRate", "销售毛利率", colkind::Rate, TaxDecimals);
        // The margin columns belong with the cost columns, since Amount less MLAmount gives the
        // cost back. MLRate and MlPrice are named for every kind, though some kinds do not declare
        // them.
        for (const char* f : {"CostPrice", "CostAmount", "MLAmount", "MLRate", "MlPrice"})
            grid->CostColumns.Add(f);
        // With Num 10, Amount 100 and CostAmount 80 a row gets MLAmount 20, Price 10 and CostPrice
        // 8; for goods MlPrice follows as 10 - 8 = 2.
        for (const char* e : {"MLAmount;Amount-CostAmount", "Price;Amount/Num", "CostPrice;CostAmount/Num",
                              "TaxPrice;TaxAmount/Num"})
            ds->CalcExprList.Add(e);
        if (goods)
            for (const char* e : {"fzNum;#Unit1;Unit2;Num;UnitRate1", "fzNum2;Num/UnitRate1", "MlPrice;Amount/Num-CostAmount/Num",
                                  "DisCountAmount;AmountBefore-Amount"})
                ds->CalcExprList.Add(e);
        else if (!brandArea)
            ds->CalcExprList.Add("DisCountAmount;AmountBefore-Amount");
    }
    // Hidden, but needed: double click, detail and partial list read the row's ID from the grid.
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    // The list covers both sides and all kinds, so a column is summed only where it was declared.
    // Unit prices and MLRate are left out because adding averages or ratios gives no meaningful
    // total.
    for (const char* f : {"fzNum2", "Num", "AmountBefore", "DisCountAmount", "Amount", "TaxAmount", "CostAmount",
                          "TaxTotal", "MLAmount", "rate"})
        if (c.ColumnIndex(f) >= 0)
            c.SetSum(f, true);
    c.SetFixed("FIX", true);
    grid->ApplyColumns();
}

// The detail account of a row: a copy of the conditions with the row's
// record as a visible condition of its kind, then the detail window.
TfrmMDIParent* openGatherDetailOfRow(char kind, bool sales, const std::string& id, const std::string& name,
                                     const TParamsList* conditions, bool canPrint)
{
    // A total row has no id, and a detail account without one would cover every record.
    if (id.empty())
        return nullptr;
    // The row's record goes into a copy, so the conditions of the summary window stay as the user
    // set them.
    TParamsList copy;
    if (conditions)
        copy.Assign(*conditions);
    // Area and customer share condition 6, brand and goods share condition 3; the kind letter
    // passed along tells the detail window which of the two the id means.
    static const std::map<char, std::pair<int, const char*>> rowTerm = {
        {'A', {GtCustomer, "地区"}}, {'B', {GtGoods, "品牌"}}, {'C', {GtCustomer, "客户"}}, {'P', {GtSupplier, "供应商"}},
        {'D', {GtDept, "部门"}},     {'E', {GtEmployee, "职员"}}, {'G', {GtGoods, "商品"}},  {'S', {GtStock, "仓库"}}};
    if (const auto it = rowTerm.find(kind); it != rowTerm.end()) {
        copy.AddTerm(it->second.first, it->second.second, name, id, true);
        copy.SetParamCaption(it->second.first, it->second.second);
        copy.SetParamText(it->second.first, name);
        copy.SetParamValue(it->second.first, id);
        copy.SetParamVisible(it->second.first, true);
    }
    if (sales)
        return OpenSaleGatherDetail(id, &copy, kind, canPrint);
    return OpenBuyGatherDetail(id, &copy, kind, canPrint);
}

} // namespace

// Builds the toolbar, strip and grid, then registers the kind's conditions and asks for them.
// Nothing is loaded here: the open functions check ConditionAccepted first.
TfrmGatherBookBase::TfrmGatherBookBase(TComponent* AOwner, char AKind, bool sales)
    : TfrmMDIParent(AOwner, AKind, nullptr), Sales(sales)
{
    // Stores the letter of the entry found, not the one passed in, so that title, columns and
    // @cMode agree after a fallback. BookTitle reads Kind, hence the assignment before SetTitle.
    Kind = gatherKind(sales, AKind).kind;
    Name = sales ? "frmsaleGatherBook" : "frmBuyGatherBook";
    SetTitle(BookTitle());
    bbtnCondit = ToolButton(this, "bbtnCondit", "查询条件", 0, TBtnType::tbtQueryCond);
    ListButton = ToolButton(this, sales ? "btnList" : "bbtnList", "列表", 0, TBtnType::tbtList);
    DetailButton = ToolButton(this, sales ? "bbtnDetial" : "bbtnDetail", "明细账", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    bbtnCondit->OnClick = [this](TObject*) { QueryClick(); };
    ListButton->OnClick = [this](TObject*) { ListClick(); };
    DetailButton->OnClick = [this](TObject*) { DetailClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = AddCheckStrip(this);
    SCheckBox1 = AddStripCheckBox(this, strip, "SCheckBox1", gatherKind(sales, Kind).checkCaption, 8, 200, sales);
    SCheckBox1->OnClick = [this](TObject*) { LoadData(); };
    const bool brandArea = sales && (Kind == 'B' || Kind == 'A');
    // Brand and area have neither the zero filter nor a flat list; ListClick repeats the test for
    // callers that do not come through the button.
    if (brandArea) {
        SCheckBox1->Visible = false;
        ListButton->Visible = false;
    }
    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The terms must be in Params before the editors are attached and the dialog is shown.
    AddParamTerms(gatherTerms(sales, Kind));
    UseConditionEditors(*Params);
    ShowConditionDialog();
}

std::string TfrmGatherBookBase::BookTitle() const { return gatherKind(Sales, Kind).title; }

int TfrmGatherBookBase::OwnTerm() const
{
    // Brand and area answer 0 here although CallValues sends their id in the goods and the partner
    // argument.
    switch (Kind) {
    case 'G': return GtGoods;
    case 'P': return GtSupplier;
    case 'C': return GtCustomer;
    case 'E': return GtEmployee;
    case 'D': return GtDept;
    case 'S': return GtStock;
    default: return 0;
    }
}

std::vector<Variant> TfrmGatherBookBase::CallValues(const std::string& ownId) const
{
    // Starts from the user's conditions and then replaces the one argument that belongs to the
    // kind. A sales book by customer at class X sends "C", the goods condition, X, then employee,
    // department, warehouse and the two dates.
    auto term = [this](int kind) { return Params ? Params->GetParamValue(kind) : std::string(); };
    std::string g = term(GtGoods), u = term(Sales ? GtCustomer : GtSupplier), e = term(GtEmployee), d = term(GtDept),
                s = term(GtStock);
    switch (Kind) {
    case 'G': case 'B': g = ownId; break;     // a brand drills through the goods parameter
    case 'P': case 'C': case 'A': u = ownId; break;  // an area through the partner parameter
    case 'E': e = ownId; break;
    case 'D': d = ownId; break;
    case 'S': s = ownId; break;
    default: break;
    }
    // This order must match the parameter names in LoadData and ListClick, which are paired with
    // the values by position.
    return {Variant(std::string(1, Kind)), Variant(g), Variant(u), Variant(e), Variant(d), Variant(s),
            Variant(term(TermDateBegin)), Variant(term(TermDateEnd))};
}

void TfrmGatherBookBase::DeclareColumns()
{
    SetGridKey(std::string(1, Kind));
    declareGatherColumns(GrdMain, cdsGetRecordSet, Sales, Kind);
}

void TfrmGatherBookBase::applyNumFilter()
{
    // DeclareColumns and the dialog may come before the first load, when there is nothing to
    // filter yet.
    if (!cdsGetRecordSet->Active())
        return;
    // A hidden check box counts as checked, otherwise brand and area would lose their rows with
    // Num 0 and offer no way to bring them back.
    const bool all = SCheckBox1->Checked || !SCheckBox1->Visible;
    if (all) {
        cdsGetRecordSet->SetFiltered(false);
    } else {
        cdsGetRecordSet->SetFilter("Num<>0");
        cdsGetRecordSet->SetFiltered(true);
    }
}

void TfrmGatherBookBase::LoadData()
{
    // The sales side turns the root id "00000" into an empty one here; for purchases ReturnClick
    // does it before calling. Climbing to the top therefore ends with an empty ClassId in both
    // books.
    if (Sales && ClassId == "00000")
        ClassId.clear();
    // The two procedures spell their id parameters differently (@GId, @szGId) but take them in the
    // same order, so CallValues serves both.
    if (Sales)
        DmOpenProc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                   CallValues(ClassId), cdsGetRecordSet);
    else
        DmOpenProc("D_Jxc_BuyGatherBook;1",
                   {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"},
                   CallValues(ClassId), cdsGetRecordSet);
    // The filter has to be in place before the grid is filled from the dataset.
    applyNumFilter();
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    btnReturn->Enabled = CanGoUp(ClassId);
}

void TfrmGatherBookBase::QueryClick()
{
    // ClassId is kept, so new conditions apply to the class on screen and not to the top level.
    if (ShowConditionDialog())
        LoadData();
}

void TfrmGatherBookBase::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A row without children is a single record and has no level below it, so its detail account
    // opens instead.
    if (GrdMain->SonNum() < 1) {
        DetailClick();
        return;
    }
    ClassId = id;
    LoadData();
}

void TfrmGatherBookBase::ReturnClick()
{
    if (!CanGoUp(ClassId))
        return;
    ClassId = ParentOf(ClassId);
    if (!Sales && ClassId == "00000")
        ClassId.clear();
    LoadData();
}

void TfrmGatherBookBase::DetailClick()
{
    // Works for class rows too, as the children are not checked here; the toolbar button thus
    // reaches the detail account of a whole class.
    std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // Rows collected under id "0" are passed to the detail procedure as 其它.
    if (id == "0")
        id = "其它";
    LastDetail = openGatherDetailOfRow(Kind, Sales, id, RowCell(GrdMain, "FullName"), Params.get(), CanPrint);
}

bool TfrmGatherBookBase::ListClick()
{
    if (Sales && (Kind == 'B' || Kind == 'A'))
        return false;
    const ListScope scope = ChooseListScope("列表选择", "部分列表", "全部列表");
    if (scope == ListScope::Cancelled)
        return false;
    // The root id stands for the full list; a partial list replaces it with the id of the current
    // row, which must have children.
    std::string listId = "00000";
    if (scope == ListScope::Part) {
        if (GrdMain->SonNum() <= 0) {
            BookInfo(OnlyClassListMessage);
            return false;
        }
        listId = RowCell(GrdMain, "ID");
    }
    // The list procedures of both sides use the @sz spelling, unlike the sales book's own
    // procedure in LoadData.
    DmOpenProc(Sales ? "D_Jxc_SaleGatherBookLie;1" : "D_Jxc_BuyGatherBookLie;1",
               {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"},
               CallValues(listId), cdsGetRecordSet);
    // The list window copies this filter along with the rows, so the check box of the book decides
    // there as well whether zero rows appear.
    applyNumFilter();
    const std::string title = Trim(BookTitle()) + "列表";
    TfrmGatherBookListBase* list = nullptr;
    if (Sales)
        list = new TfrmsaleGatherBookList(Application, Kind, Params.get(), title, cdsGetRecordSet, GrdMain, CanPrint);
    else
        list = new TfrmBuyGatherBookList(Application, Kind, Params.get(), title, cdsGetRecordSet, GrdMain, CanPrint);
    list->Show();
    LastList = list;
    return true;
}

// ---- the list window -------------------------------------------------------------------------

TfrmGatherBookListBase::TfrmGatherBookListBase(TComponent* AOwner, char AKind, const TParamsList* AList,
                                               const std::string& title, TSClientDataSet* rows, const TVibGrid* bookGrid,
                                               bool canPrint)
    : TfrmMDIParent(AOwner, AKind, AList)
{
    Name = "frmGatherBookList";
    SetTitle(title);
    CanPrint = canPrint;
    edtCondition->Visible = false;
    DetailButton = ToolButton(this, "bbtnDetail", "明细账", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    DetailButton->OnClick = [this](TObject*) { DetailClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    btnPrint->Visible = canPrint;
    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { DetailClick(); };
    (void)bookGrid;
    // No flag for the side is passed in. CostAmount is a field of the sales rows only, so its
    // presence tells which columns to declare.
    const bool sales = rows->FindField("CostAmount") != nullptr;
    declareGatherColumns(GrdMain, cdsGetRecordSet, sales, AKind);
    // The rows are the book's: copied, so the book may reload.
    cdsGetRecordSet->SetData(rows->Data());
    // Data and filter are taken over separately; without this step the list would show the zero
    // rows that the book hides.
    if (rows->Filtered()) {
        cdsGetRecordSet->SetFilter(rows->Filter());
        cdsGetRecordSet->SetFiltered(true);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// Finds the side from the fields as the constructor does. On a row without id the helper returns
// null, which also clears LastDetail.
void TfrmGatherBookListBase::DetailClick()
{
    // The list's rows name records; the 合计 row has no id and opens
    // nothing, nor does the row "0" turn into 其它 here.
    const bool sales = cdsGetRecordSet->FindField("CostAmount") != nullptr;
    LastDetail = openGatherDetailOfRow(Kind, sales, RowCell(GrdMain, "ID"), RowCell(GrdMain, "FullName"), Params.get(),
                                       CanPrint);
}

TfrmBuyGatherBook* OpenBuyGatherBook(char kind)
{
    // The dialog has already run when the constructor returns. If it was cancelled, the window is
    // deleted before any query and the caller gets null.
    auto* f = new TfrmBuyGatherBook(Application, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

TfrmsaleGatherBook* OpenSaleGatherBook(char kind)
{
    auto* f = new TfrmsaleGatherBook(Application, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    // Columns come before the load because they also register the calculated fields on the dataset
    // that LoadData fills.
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
