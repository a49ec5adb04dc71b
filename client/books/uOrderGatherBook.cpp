/*
 * Builds and runs the order summary, its flat list and the order lines behind a summary row, for
 * sales and purchases alike. One kind letter picks title, conditions and columns through
 * orderGatherKind. The summary passes its class and conditions to the stored procedure through
 * CallValues; a double click first tries to go down a level and otherwise opens the lines. List
 * and detail windows get their conditions at construction and load only when the opener calls
 * Refresh, so IsList and CurrentClassId must be set before that call.
 */
#include "uOrderGatherBook.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cctype>

using namespace karst::books;

namespace karst::books {

// The side is folded into the letter's case: (true, 2) gives 'U' and (false, 2) gives 'u'. A
// choice other than 2 or 3 counts as goods.
char OrderKindOf(bool sale, int choice)
{
    const char k = choice == 2 ? 'U' : choice == 3 ? 'E' : 'G';
    return sale ? k : static_cast<char>(std::tolower(static_cast<unsigned char>(k)));
}

// Units differ by side, 6 for 'U' and 5 for 'u', while goods and employees use one term for both.
// The literals must agree with the Og constants below: DetailClick stores the row's id under this
// term and the detail window reads it back under those constants.
int OrderDimensionTerm(char kind)
{
    switch (kind) {
    case 'G': case 'g': return TermGoods;
    case 'U': return 6;
    case 'u': return 5;
    default: return 8;
    }
}

} // namespace karst::books

namespace {

constexpr int OgCustomer = 6, OgSupplier = 5, OgEmployee = 8, OgDept = 10;

struct OrderGatherKind {
    char kind;
    const char* title;
    const char* detailTitle;
    // The dimension's own term is absent from its entry, because CallValues fills that parameter
    // with the class id.
    std::vector<int> terms;
};

// An unknown letter falls back to index 3, the 'g' entry, so the table's order matters. The
// constructors take Kind from the entry and not from their argument, which keeps title, side and
// columns in step: 'x' becomes 'g' with BuyOrSale 0.
const OrderGatherKind& orderGatherKind(char kind)
{
    static const OrderGatherKind kinds[] = {
        {'G', "商品销售订单汇总表", "商品销售订单明细账", {OgCustomer, OgEmployee, TermDateBegin, TermDateEnd}},
        {'U', "客户销售订单汇总表", "客户销售订单明细账", {TermGoods, OgEmployee, TermDateBegin, TermDateEnd}},
        {'E', "职员销售订单汇总表", "职员销售订单明细账", {TermGoods, OgCustomer, TermDateBegin, TermDateEnd}},
        {'g', "商品进货订单汇总表", "商品进货订单明细账", {OgSupplier, OgEmployee, TermDateBegin, TermDateEnd}},
        {'u', "供应商进货订单汇总表", "供应商进货订单明细账", {TermGoods, OgEmployee, TermDateBegin, TermDateEnd}},
        {'e', "职员进货订单汇总表", "职员进货订单明细账", {TermGoods, OgSupplier, TermDateBegin, TermDateEnd}},
    };
    for (const auto& k : kinds)
        if (k.kind == kind)
            return k;
    return kinds[3];
}

// The upper header texts of the three groups.
TStringList orderGroupHead(bool sale)
{
    TStringList head;
    head.Add("订货");
    head.Add(sale ? "发货" : "收货");
    head.Add(sale ? "未发货" : "未收货");
    return head;
}

// A missing list gives an empty string. Only the two dates fall back to the parameter's text when
// their value is empty; other conditions stay empty.
std::string orderTerm(const TParamsList* p, int kind)
{
    if (!p)
        return {};
    const std::string v = p->GetParamValue(kind);
    if (v.empty() && (kind == TermDateBegin || kind == TermDateEnd))
        return p->GetParamText(kind);
    return v;
}

// An empty or non-numeric cell reads as 0 and is refused along with negative ids. The side picks
// the function number, 11 for sales and 1 for purchases.
bool openOrderOfRow(TVibGrid* grid, const char* field, bool sale)
{
    const int id = StrToIntDef(RowCell(grid, field), 0);
    if (id <= 0)
        return false;
    OpenFunctionByCaption(id, sale ? 11 : 1, "");
    return true;
}

} // namespace

TfrmOrderGatherBook::TfrmOrderGatherBook(TComponent* AOwner, char kind)
    : TfrmTradeGrid(orderGatherKind(kind).title, AOwner), Kind(orderGatherKind(kind).kind),
      BuyOrSale(OrderKindIsSale(orderGatherKind(kind).kind) ? 1 : 0)
{
    Name = "frmOrderGatherBook";
    ReportName = BuyOrSale == 1 ? "销售订单表" : "进货订单表";
    const bool sale = BuyOrSale == 1;
    const char dim = static_cast<char>(std::toupper(static_cast<unsigned char>(Kind)));
    std::vector<TTradeColumn> cols;
    if (dim == 'G')
        cols = {{"PersonCode", "商品编号", colkind::Text}, {"FullName", "商品全名", colkind::Text},
                {"Standard", "规格", colkind::Text},      {"Type", "型号", colkind::Text},
                {"Area", "产地", colkind::Text},          {"Unit1", "单位", colkind::Text}};
    else if (dim == 'U')
        cols = {{"PersonCode", sale ? "客户编号" : "供应商编号", colkind::Text},
                {"FullName", sale ? "客户全名" : "供应商全名", colkind::Text}};
    else
        cols = {{"PersonCode", "职员编号", colkind::Text}, {"FullName", "职员全名", colkind::Text}};
    // Purchase order amounts are costs: shown only with the right to see them.
    const bool amounts = sale || CanViewCost;
    static const char* const suffix[] = {"", "1", "2"};
    // Static, because the columns are given c_str() pointers, which must not outlive the strings
    // they point into.
    static const std::string names[3][4] = {{"Num", "Price", "Amount", "TaxAmount"},
                                            {"Num1", "Price1", "Amount1", "TaxAmount1"},
                                            {"Num2", "Price2", "Amount2", "TaxAmount2"}};
    // The index g ties four columns to the heading at the same position in orderGroupHead, so both
    // must keep the same group order.
    for (int g = 0; g < 3; ++g) {
        cols.push_back({names[g][0].c_str(), "数量", colkind::Qty, true, true, g});
        cols.push_back({names[g][1].c_str(), "单价", colkind::Price, false, amounts, g});
        cols.push_back({names[g][2].c_str(), "金额", colkind::Amount, true, amounts, g});
        cols.push_back({names[g][3].c_str(), "价税合计", colkind::Amount, true, amounts, g});
        // The price is derived from the other fields of its group: g = 1 gives
        // "Price1;Amount1/Num1", the target first and the quotient after the semicolon.
        cdsGetRecordSet->CalcExprList.Add(std::string("Price") + suffix[g] + ";Amount" + suffix[g] + "/Num" + suffix[g]);
    }
    cols.push_back({"ID", "ID", colkind::Text, false, false});
    cols.push_back({"ParId", "ParId", colkind::Text, false, false});
    cols.push_back({"SONNUM", "SONNUM", colkind::Text, false, false});
    SetColumns(cols);
    GrdMain->SetTopHead(orderGroupHead(sale));
    GrdMain->ShowTwoHead = true;
    btnDetail = ToolButton(this, "btnDetail", "明细账", 0, tbtNone);
    btnList = ToolButton(this, "btnList", "列表", 0, TBtnType::tbtList);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    btnDetail->OnClick = [this](TObject*) { DetailClick(); };
    btnList->OnClick = [this](TObject*) { ListClick(); };
    btnReturn->OnClick = [this](TObject*) { GoUp(); };
    btnReturn->Enabled = false;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    DeclareConditions(orderGatherKind(Kind).terms);
}

// The values must stay in the order of the names in Refresh. The unit is looked up as customer,
// then as supplier, since an entry of the kind table asks for at most one of them. classId then
// replaces the dimension's own value: kind 'u' at class X sends mode U, side 0 and X as the unit,
// with goods and employee from the conditions.
std::vector<Variant> TfrmOrderGatherBook::CallValues(const std::string& classId) const
{
    std::string uid = Term(OgCustomer);
    if (uid.empty())
        uid = Term(OgSupplier);
    std::string gid = Term(TermGoods), eid = Term(OgEmployee);
    const char dim = static_cast<char>(std::toupper(static_cast<unsigned char>(Kind)));
    (dim == 'G' ? gid : dim == 'U' ? uid : eid) = classId;
    return {Variant(std::string(1, dim)), Variant(BuyOrSale), Variant(IsList), Variant(uid), Variant(gid),
            Variant(eid), Variant(Term(TermDateBegin)), Variant(Term(TermDateEnd))};
}

// The way up is worked out again after each load; a list window keeps the button disabled whatever
// class it starts from.
void TfrmOrderGatherBook::Refresh()
{
    Load("D_Jxc_OrderGatherBook;1",
         {"@cMode", "@ButOrSale", "@islie", "@UId", "@GID", "@EId", "@szBeginDate", "@szEndDate"},
         CallValues(CurrentClassId));
    btnReturn->Enabled = IsList == 0 && CanGoUp(CurrentClassId);
}

// A row without an id does nothing. EnterClassRow is asked first, and the order lines open only
// when it returns false.
void TfrmOrderGatherBook::GridDblClick()
{
    if (RowCell(GrdMain, "ID").empty() || EnterClassRow(CurrentClassId, IsList))
        return;
    DetailClick();
}

void TfrmOrderGatherBook::GoUp() { LeaveClass(CurrentClassId, IsList); }

bool TfrmOrderGatherBook::ListClick()
{
    std::string id;
    if (!ChooseListRoot(id))
        return false;
    auto* list = new TfrmOrderGatherBooklist(Application, Kind, Params.get(), id, Title);
    list->CanPrint = CanPrint;
    list->Refresh();
    list->Show();
    LastList = list;
    return true;
}

// The row's id becomes the condition of the dimension, for instance term 5 on a purchase unit row,
// and the detail window's Refresh reads it under that same term.
bool TfrmOrderGatherBook::DetailClick()
{
    std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return false;
    // The row of the lines of no record of the kind.
    if (id == "0")
        id = "其它";
    static const char* const captions[] = {"商品", "客户", "供应商", "职员"};
    const int term = OrderDimensionTerm(Kind);
    const char* caption = term == TermGoods ? captions[0] : term == 6 ? captions[1] : term == 5 ? captions[2] : captions[3];
    // The extra condition goes into a copy, so this window's own Params stay as they were. The
    // detail constructor assigns the copy to its own list, so a local object is enough.
    TParamsList copy;
    if (Params)
        copy.Assign(*Params);
    AddHiddenTerm(copy, term, caption, RowCell(GrdMain, "FullName"), id);
    copy.SetParamVisible(term, true);
    auto* detail = new TfrmOrderGatherDetail(Application, Kind, &copy);
    detail->CanPrint = CanPrint;
    detail->Refresh();
    detail->Show();
    LastDetail = detail;
    return true;
}

// The base constructor has already built columns, buttons and conditions; this one only adjusts
// them and loads nothing, which is left to ListClick.
TfrmOrderGatherBooklist::TfrmOrderGatherBooklist(TComponent* AOwner, char kind, const TParamsList* conditions,
                                                 const std::string& classId, const std::string& title)
    : TfrmOrderGatherBook(AOwner, kind)
{
    Name = "frmOrderGatherBooklist";
    SetTitle(Trim(title) + "列表  ");
    if (conditions)
        Params->Assign(*conditions);
    IsList = 1;
    CurrentClassId = classId;
    btnList->Visible = false;
    btnReturn->Visible = false;
    btnCondition->Visible = false;
}

TfrmOrderGatherDetail::TfrmOrderGatherDetail(TComponent* AOwner, char kind, const TParamsList* conditions)
    : TfrmTradeGrid(orderGatherKind(kind).detailTitle, AOwner), Kind(orderGatherKind(kind).kind),
      BuyOrSale(OrderKindIsSale(orderGatherKind(kind).kind) ? 1 : 0)
{
    Name = "frmOrderGatherDetail";
    ReportName = BuyOrSale == 1 ? "销售订单表" : "进货订单表";
    const bool sale = BuyOrSale == 1;
    if (conditions) {
        Params = std::make_unique<TParamsList>();
        Params->Assign(*conditions);
    }
    std::vector<TTradeColumn> cols{{"BilID", "BilID", colkind::Text, false, false},
                                   {"DATE", "日期", colkind::Text},
                                   {"NUMBER", "单据编号", colkind::Text},
                                   {"Summary", "摘  要", colkind::Text},
                                   {"Memo", "明细摘要", colkind::Text},
                                   {"FullName", "商品全名", colkind::Text},
                                   {"sFullName", "仓库全名", colkind::Text},
                                   {"UFullName", sale ? "客户全名" : "供应商全名", colkind::Text},
                                   {"eFullName", "职员全名", colkind::Text},
                                   {"unit1", "单位", colkind::Text}};
    const bool amounts = sale || CanViewCost;
    // The fields are shifted against the summary: here 金额 is DiscountAmount and 价税合计 is Amount,
    // where the summary uses Amount and TaxAmount. The price expression therefore divides
    // DiscountAmount by Num.
    static const std::string names[3][4] = {{"Num", "Price", "DiscountAmount", "Amount"},
                                            {"Num1", "Price1", "DiscountAmount1", "Amount1"},
                                            {"Num2", "Price2", "DiscountAmount2", "Amount2"}};
    static const char* const suffix[] = {"", "1", "2"};
    for (int g = 0; g < 3; ++g) {
        cols.push_back({names[g][0].c_str(), "数量", colkind::Qty, true, true, g});
        cols.push_back({names[g][1].c_str(), "单价", colkind::Price, false, amounts, g});
        cols.push_back({names[g][2].c_str(), "金额", colkind::Amount, true, amounts, g});
        cols.push_back({names[g][3].c_str(), "价税合计", colkind::Amount, true, amounts, g});
        cdsGetRecordSet->CalcExprList.Add(std::string("Price") + suffix[g] + ";DiscountAmount" + suffix[g] + "/Num" +
                                          suffix[g]);
    }
    SetColumns(cols);
    GrdMain->SetTopHead(orderGroupHead(sale));
    GrdMain->ShowTwoHead = true;
    auto* open = ToolButton(this, "btnOpenBill", "调阅单据", 0, tbtNone);
    open->OnClick = [this](TObject*) { OpenBillClick(); };
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
    ShowConditionText();
}

// Names and values pair by position, nine of each. Unlike CallValues, this reads the unit only
// from the term of the current side. Department and stock are empty unless the conditions handed
// over carry them.
void TfrmOrderGatherDetail::Refresh()
{
    const TParamsList* p = Params.get();
    std::string uid = orderTerm(p, BuyOrSale == 1 ? OgCustomer : OgSupplier);
    Load("D_Jxc_OrderDetailBook;1",
         {"@cMode", "@ButOrSale", "@UId", "@GID", "@EId", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
         {Variant("O"), Variant(BuyOrSale), Variant(uid), Variant(orderTerm(p, TermGoods)),
          Variant(orderTerm(p, OgEmployee)), Variant(orderTerm(p, OgDept)), Variant(orderTerm(p, TermStock)),
          Variant(orderTerm(p, TermDateBegin)), Variant(orderTerm(p, TermDateEnd))});
}

bool TfrmOrderGatherDetail::OpenBillClick() { return openOrderOfRow(GrdMain, "BilID", BuyOrSale == 1); }

// The answers count from 1, as OrderKindOf expects; anything lower ends here before a window is
// created.
TfrmOrderGatherBook* OpenOrderGatherBook(int buyOrSale)
{
    const bool sale = buyOrSale == 1;
    const int choice = ChooseOneOf("请选择汇总方式", {"商品", sale ? "客户" : "供应商", "职员"}, 1);
    if (choice < 1)
        return nullptr;
    return OpenAskingConditions(new TfrmOrderGatherBook(Application, OrderKindOf(sale, choice)));
}
