/*
 * Shows what one bill type moved, by goods, with the rows coming from the procedure
 * D_jxc_BilStatistic;1. The bill type picks the columns, the conditions asked and the filter of
 * the list window. The same call serves both windows: @isLie 0 loads the level under ClassId into
 * the tree window, 1 fetches the rows handed to a separate list window. Double click and 上一级 move
 * ClassId and load again. Opening runs in a fixed order: type chosen, conditions accepted inside
 * the constructor, then the first load.
 */
#include "uBilStatistic.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSmallDialogs.h"

#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// Condition kinds: handed to AddParamTerms to be asked, and read back by the same number through
// Params in CallValues.
constexpr int BsSupplier = 5, BsCustomer = 6, BsEmployee = 8, BsStock = 9, BsDept = 10, BsStock2 = 24;

struct BsKind {
    const char* choice;
    int type;
    const char* title;
};
// The position in this table is the kind digit. OpenBilStatistic offers the choices in this order,
// so the third choice becomes '2' and type 12. A new row also needs the bounds 9 in
// BilStatisticType and '8' in the constructor moved.
const BsKind BsKinds[] = {
    {"进货单", 2, " 进货单统计 "},       {"进货退货单", 3, "进货退货单统计"}, {"销售单", 12, "销售单统计"},
    {"销售退货单", 13, "销售退货单统计"}, {"报溢", 27, "报溢统计"},           {"报损", 28, "报损统计"},
    {"同价调拨单", 21, "同价调拨单统计"}, {"变价调拨单", 22, "变价调拨单统计"}, {"生产组装单", 23, "生产组装单统计"},
};

// These types carry an incoming and an outgoing figure per goods, so they get paired columns, two
// warehouse conditions and a filter on both quantities.
bool bsTwoWay(int type) { return type == 21 || type == 22 || type == 23; }

// Run by both windows before their rows are loaded. Columns, cost columns and calculated
// expressions are cleared first, so a repeated load does not pile them up.
void declareStatisticColumns(TVibGrid* grid, TSClientDataSet* ds, int type, bool costs)
{
    TColumns& c = *grid->Columns;
    c.Clear();
    SessionDigits(c);
    grid->CostColumns.Clear();
    auto col = [&](const char* f, const char* cap, TColKind k, int dec = 0) { c.AddColumn(f, cap, k, dec, 0, true); };
    col("FIX", "行号", colkind::Text);
    col("PersonCode", "商品编号", colkind::Text);
    col("FullName", "商品全名", colkind::Text);
    col("Standard", "规格", colkind::Text);
    col("Type", "型号", colkind::Text);
    col("Area", "产地", colkind::Text);
    col("Unit1", "单位", colkind::Text);
    col("Unit2", "辅助单位", colkind::Text);
    col("UnitRate1", "单位关系", colkind::Text);
    ds->CalcExprList.Clear();
    if (bsTwoWay(type)) {
        col("innum", "入库数量", colkind::Qty);
        col("Price1", "入库单价", colkind::Price, PriceDecimals);
        col("inamount", "入库金额", colkind::Amount);
        col("outnum", "出库数量", colkind::Qty);
        col("Price2", "出库单价", colkind::Price, PriceDecimals);
        col("outamount", "出库金额", colkind::Amount);
        for (const char* f : {"innum", "inamount", "outnum", "outamount"})
            c.SetSum(f, true);
        // Unit prices are worked out from the row's own amount and quantity: 300 over 20 gives 15.
        // They get no sum, since adding up prices means nothing.
        ds->CalcExprList.Add("Price1;inamount/innum");
        ds->CalcExprList.Add("Price2;outamount/outnum");
    } else {
        // Types 2 and 13 bring goods in. Types 27 and 28 have captions of their own, and what is
        // left here, 3 and 12, falls through to the outgoing captions.
        const bool in = type == 2 || type == 13;
        const char* numCap = in ? "入库数量" : type == 27 ? "报溢数量" : type == 28 ? "报损数量" : "出库数量";
        const char* amountCap = in ? "入库金额" : type == 27 ? "报溢金额" : type == 28 ? "报损金额" : "出库金额";
        col("num", numCap, colkind::Qty);
        col("Price", "单价", colkind::Price, PriceDecimals);
        col("amount", amountCap, colkind::Amount);
        c.SetSum("num", true);
        c.SetSum("amount", true);
        ds->CalcExprList.Add("Price;Amount/Num");
    }
    // Row keys rather than figures; GridDblClick and ListClick read ID from the current row to
    // know which class to open.
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // Purchase, loss and transfer figures are costs; so are the list's
    // (masked there as well: the list shows the same figures).
    if (costs && type != 12 && type != 13)
        for (const char* f : {"Price", "Amount", "innum", "Price1", "inamount", "outnum", "Price2", "outamount"})
            grid->CostColumns.Add(f);
    grid->ApplyColumns();
}

} // namespace

// '2' gives index 2 and so type 12; ':' gives 9, past the table, and so 0. A character below '0'
// gives a negative index and also ends as 0.
int BilStatisticType(char kind)
{
    const int i = kind - '0';
    return i >= 0 && i < 9 ? BsKinds[i].type : 0;
}

TfrmBilStatistic::TfrmBilStatistic(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind, nullptr)
{
    Name = "frmBilStatistic";
    // Any other kind falls back to the first table row here, unlike BilStatisticType, which
    // answers 0.
    const int i = Kind >= '0' && Kind <= '8' ? Kind - '0' : 0;
    BilType = BsKinds[i].type;
    SetTitle(BsKinds[i].title);
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtList = ToolButton(this, "tbtList", "列表", 0, TBtnType::tbtList);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtList->OnClick = [this](TObject*) { ListClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // Types 27 and 28 match no branch and keep just the four common terms added below.
    std::vector<int> terms;
    if (BilType == 2 || BilType == 3)
        terms = {BsStock, BsSupplier};
    else if (BilType == 12 || BilType == 13)
        terms = {BsStock, BsCustomer};
    else if (bsTwoWay(BilType))
        terms = {BsStock, BsStock2};
    for (int t : {BsEmployee, BsDept, TermDateBegin, TermDateEnd})
        terms.push_back(t);
    AddParamTerms(terms);
    if (bsTwoWay(BilType)) {
        // For two-way types the first warehouse is the one goods leave and the second the one they
        // enter, so @szSID is the source and @szSId2 the destination.
        Params->SetParamCaption(BsStock, "出库仓库");
        Params->SetParamCaption(BsStock2, "入库仓库");
    }
    // Comes last because the dialog asks the terms declared above. OpenBilStatistic then looks at
    // ConditionAccepted to keep or drop the form.
    ShowConditionDialog();
}

// Builds the values in the order of BsNames; the two lists are paired by position and must change
// together. A condition of "0" counts as not chosen and is sent empty. Supplier and customer share
// @szUID, the supplier winning if filled.
std::vector<Variant> TfrmBilStatistic::CallValues(int lie, const std::string& gid) const
{
    auto v = [this](int kind) {
        const std::string x = Params->GetParamValue(kind);
        return x == "0" ? std::string() : x;
    };
    std::string partner = v(BsSupplier);
    if (partner.empty())
        partner = v(BsCustomer);
    return {Variant(lie), Variant(BilType), Variant(""), Variant(gid), Variant(partner), Variant(v(BsEmployee)),
            Variant(v(BsStock)), Variant(v(BsStock2)), Variant(v(BsDept)), Variant(v(TermDateBegin)), Variant(v(TermDateEnd))};
}

static const std::vector<std::string> BsNames = {"@isLie", "@BilType", "@szBId", "@szGID", "@szUID", "@szEID",
                                                  "@szSID", "@szSId2", "@szDID", "@szBeginDate", "@szEndDate"};

void TfrmBilStatistic::LoadData()
{
    declareStatisticColumns(GrdMain, cdsGetRecordSet, BilType, true);
    DmOpenProc("D_jxc_BilStatistic;1", BsNames, CallValues(0, ClassId), cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    btnReturn->Enabled = CanGoUp(ClassId);
}

// ClassId is left as it is, so new conditions apply to the class being viewed. A cancelled dialog
// keeps the rows shown.
void TfrmBilStatistic::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

void TfrmBilStatistic::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    // A row without children is a goods item, not a class, and cannot be opened.
    if (id.empty() || GrdMain->SonNum() < 1)
        return;
    ClassId = id;
    LoadData();
}

void TfrmBilStatistic::ReturnClick()
{
    if (!CanGoUp(ClassId))
        return;
    ClassId = ParentOf(ClassId);
    LoadData();
}

bool TfrmBilStatistic::ListClick()
{
    const ListScope scope = ChooseListScope("列表选择", "部分列表", "全部列表");
    if (scope == ListScope::Cancelled)
        return false;
    // "00000" stands for the whole tree; a partial list replaces it with the current row's class
    // and is refused on a row without children.
    std::string listId = "00000";
    if (scope == ListScope::Part) {
        if (GrdMain->SonNum() <= 0) {
            BookInfo(OnlyClassListMessage);
            return false;
        }
        listId = RowCell(GrdMain, "ID");
    }
    DmOpenProc("D_jxc_BilStatistic;1", BsNames, CallValues(1, listId), cdsGetRecordSet);
    LastList = OpenBilStatisticList(Trim(Title) + "列表", BilType, cdsGetRecordSet, CanPrint);
    return LastList != nullptr;
}

TfrmBilStatisticList::TfrmBilStatisticList(TComponent* AOwner, const std::string& title, int bilType,
                                           TSClientDataSet* rows, bool canPrint)
    : TfrmMDIParent(AOwner), BilType(bilType)
{
    Name = "frmBilStatisticList";
    CanPrint = canPrint;
    SetTitle(title);
    edtCondition->Visible = false;
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    btnPrint->Visible = canPrint;
    tbtClose->OnClick = [this](TObject*) { Close(); };
    auto* strip = AddCheckStrip(this);
    SCheckBox1 = AddStripCheckBox(this, strip, "SCheckBox1", "只显示有变化的商品     ", 8, 220, false);
    SCheckBox1->OnClick = [this](TObject*) { CheckClick(); };
    GrdMain = AddMainGrid(this);
    declareStatisticColumns(GrdMain, cdsGetRecordSet, bilType, true);
    // The rows are taken into this window's own dataset, so ticking the box filters here and not
    // in the statistics window.
    cdsGetRecordSet->SetData(rows->Data());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmBilStatisticList::CheckClick()
{
    if (SCheckBox1->Checked) {
        // A two-way row stays if either side moved: innum 0 with outnum 5 is kept, 0 and 0 is
        // dropped. The grid is filled from the dataset and has to be reloaded after either change.
        cdsGetRecordSet->SetFilter(bsTwoWay(BilType) ? "innum<>0 or outnum<>0" : "num<>0");
        cdsGetRecordSet->SetFiltered(true);
    } else {
        cdsGetRecordSet->SetFiltered(false);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

TfrmBilStatistic* OpenBilStatistic()
{
    std::vector<std::string> options;
    for (const auto& k : BsKinds)
        options.emplace_back(k.choice);
    const int choice = ChooseOneOf("请选择单据类型", options, 1);
    if (choice < 1)
        return nullptr;
    auto* f = new TfrmBilStatistic(Application, static_cast<char>('0' + choice - 1));
    // The form already exists when the conditions are refused, so it is deleted here before it was
    // loaded or shown.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}

TfrmBilStatisticList* OpenBilStatisticList(const std::string& title, int bilType, TSClientDataSet* rows, bool canPrint)
{
    auto* f = new TfrmBilStatisticList(Application, title, bilType, rows, canPrint);
    f->Show();
    return f;
}
