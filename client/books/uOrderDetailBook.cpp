/*
 * Shows order lines grouped by goods, trading partner or employee, for sales or purchase, with
 * ordered, delivered and outstanding figures side by side. A kind letter carries both choices: the
 * letter itself names the grouping, and its case the direction, upper for sales and lower for
 * purchase. The constructor lays out the columns from it. Refresh queries into a temporary data
 * set, has subtotals added by the kind's code and name fields, and only then replaces the data
 * behind the grid.
 */
#include "uOrderDetailBook.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uCarpetAccount.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uOrderGatherBook.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

#include <cctype>

using namespace karst::books;

namespace {

struct OrderDetailKind {
    char kind;
    const char* title;
    const char* code;   // the grouping pair of the procedure's rows
    const char* name;
};

// An unknown letter falls back to entry 3, 'g', purchase orders by goods. The index depends on the
// order of the table, so new entries belong at its end.
const OrderDetailKind& orderDetailKind(char kind)
{
    static const OrderDetailKind kinds[] = {
        {'G', "商品销售订单明细表", "Id", "FullName"},    {'U', "客户销售订单明细表", "Uid", "UFullName"},
        {'E', "职员销售订单明细表", "Eid", "EFullName"},  {'g', "商品进货订单明细表", "Id", "FullName"},
        {'u', "供应商进货订单明细表", "Uid", "UFullName"}, {'e', "职员进货订单明细表", "Eid", "EFullName"},
    };
    for (const auto& k : kinds)
        if (k.kind == kind)
            return k;
    return kinds[3];
}

} // namespace

// Kind is taken from the table entry and not from the argument, so it is one of the six known
// letters even when the argument was not. Title, Kind and BuyOrSale thus all come from the same
// entry.
TfrmOrderDetailBook::TfrmOrderDetailBook(TComponent* AOwner, char kind)
    : TfrmTradeGrid(orderDetailKind(kind).title, AOwner), Kind(orderDetailKind(kind).kind),
      BuyOrSale(OrderKindIsSale(orderDetailKind(kind).kind) ? 1 : 0)
{
    Name = "frmOrderDetailBook";
    ReportName = BuyOrSale == 1 ? "销售订单表" : "进货订单表";
    const bool sale = BuyOrSale == 1;
    // Drops the direction and keeps the grouping: 'g' and 'G' both become 'G' and share one column
    // layout.
    const char dim = static_cast<char>(std::toupper(static_cast<unsigned char>(Kind)));
    const char* unitCaption = sale ? "客户全名" : "供应商全名";
    std::vector<TTradeColumn> cols{{"Date", "日期", colkind::Text},
                                   {"NUMBER", "单据编号", colkind::Text},
                                   {"summary", "摘要", colkind::Text}};
    const std::vector<TTradeColumn> goods{{"PersonCode", "商品编号", colkind::Text}, {"FullName", "商品全名", colkind::Text},
                                          {"Standard", "规格", colkind::Text},      {"Type", "型号", colkind::Text},
                                          {"Area", "产地", colkind::Text},          {"Unit1", "单位", colkind::Text}};
    // Each layout leaves out what the rows are grouped by, as the group heading names it already:
    // no employee column for 'E', no goods columns for 'G', no partner column for 'U'.
    if (dim == 'E') {
        cols.push_back({"uFullName", unitCaption, colkind::Text});
        cols.push_back({"sFullname", "仓库全名", colkind::Text});
        cols.insert(cols.end(), goods.begin(), goods.end());
    } else if (dim == 'G') {
        cols.push_back({"uFullName", unitCaption, colkind::Text});
        cols.push_back({"eFullName", "经办人", colkind::Text});
        cols.push_back({"sFullname", "仓库全名", colkind::Text});
    } else {
        cols.push_back({"eFullName", "经办人", colkind::Text});
        cols.push_back({"sFullname", "仓库全名", colkind::Text});
        cols.insert(cols.end(), goods.begin(), goods.end());
    }
    // Purchase order amounts are costs: shown only with the right to see them.
    const bool amounts = sale || CanViewCost;
    // Static, so the character pointers handed to the columns below stay valid after the loop.
    static const std::string names[3][3] = {{"Num", "Price", "DiscountAmount"},
                                            {"Num1", "Price1", "DiscountAmount1"},
                                            {"Num2", "Price2", "DiscountAmount2"}};
    static const char* const suffix[] = {"", "1", "2"};
    // One pass per heading group: 0 ordered, 1 delivered or received, 2 outstanding. The field
    // names differ by the suffix, so group 1 uses Num1, Price1 and DiscountAmount1.
    for (int g = 0; g < 3; ++g) {
        cols.push_back({names[g][0].c_str(), "数量", colkind::Qty, false, true, g});
        if (dim != 'G')
            cols.push_back({names[g][1].c_str(), "单价", colkind::Price, false, amounts, g});
        cols.push_back({names[g][2].c_str(), "金额", colkind::Amount, false, amounts, g});
        // The price is calculated from the row's amount and quantity: an amount of 250 for 10
        // pieces gives 25. Refresh sums quantities and amounts but not prices, since a sum of
        // prices would mean nothing.
        cdsGetRecordSet->CalcExprList.Add(std::string("Price") + suffix[g] + ";DiscountAmount" + suffix[g] + "/Num" +
                                          suffix[g]);
    }
    cols.push_back({"BILID", "Id", colkind::Text, false, false});
    cols.push_back({"Red", "Red", colkind::Text, false, false});
    cols.push_back({"RedOld", "RedOld", colkind::Text, false, false});
    SetColumns(cols);
    // The grouped rows carry their own subtotals and total.
    GrdMain->DispTotal = false;
    // The headings, 小计 and 合计 rows stand among the lines: a sort by a
    // header would scatter them.
    GrdMain->SetSort(false);
    // The order of these headings has to match the group numbers 0, 1 and 2 given to the columns
    // above.
    TStringList head;
    head.Add("订货");
    head.Add(sale ? "发货" : "收货");
    head.Add(sale ? "未发货" : "未收货");
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    auto* open = ToolButton(this, "btnOpenBill", "调阅单据", 0, tbtNone);
    open->OnClick = [this](TObject*) { OpenBillClick(); };
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
    DeclareConditions({TermStock, sale ? 6 : 5, 8, 10, TermGoods, TermDateBegin, TermDateEnd});
}

// Rows go through a local data set first, so the grid's own data stays untouched until the
// grouping has succeeded.
void TfrmOrderDetailBook::Refresh()
{
    // One of the terms 6 and 5 is declared, depending on the direction; the other gives nothing.
    std::string uid = Term(6);
    if (uid.empty())
        uid = Term(5);
    TSClientDataSet rows;
    // The procedure gets the grouping in upper case and the direction separately: kind 'u' is sent
    // as "U" with 0.
    DmOpenProc("D_Jxc_OrderDetaiL;1",
               {"@cMode", "@ButOrSale", "@UId", "@EId", "@GID", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
               {Variant(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(Kind))))),
                Variant(BuyOrSale), Variant(uid), Variant(Term(8)), Variant(Term(TermGoods)), Variant(Term(10)),
                Variant(Term(TermStock)), Variant(Term(TermDateBegin)), Variant(Term(TermDateEnd))},
               &rows);
    const OrderDetailKind& k = orderDetailKind(Kind);
    std::unique_ptr<TSClientDataSet> grouped;
    try {
        // The code field separates the groups and the name field labels them. The six summed
        // fields are the quantities and amounts of the three heading groups.
        grouped = AddGroupSubtotals(&rows, k.code, k.name,
                                    {"Num", "Num1", "Num2", "DiscountAmount", "DiscountAmount1", "DiscountAmount2"});
    } catch (const Exception& e) {
        // The grid keeps the rows it showed.
        BookInfo(e.what());
        return;
    }
    // Without a grouped result the grid also keeps what it showed.
    if (!grouped)
        return;
    cdsGetRecordSet->SetData(grouped->Data());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

bool TfrmOrderDetailBook::OpenBillClick()
{
    // A row whose id is empty or not a positive number opens nothing, and the double click shares
    // this test.
    const int id = StrToIntDef(RowCell(GrdMain, "BILID"), 0);
    if (id <= 0)
        return false;
    OpenFunctionByCaption(id, BuyOrSale == 1 ? 11 : 1, "");
    return true;
}

// Asks for the grouping first and then for the conditions. A choice below 1 ends it with null
// before any window is created.
TfrmOrderDetailBook* OpenOrderDetailBook(int buyOrSale)
{
    const bool sale = buyOrSale == 1;
    const int choice = ChooseOneOf("请选择方式", {"商品", sale ? "客户" : "供应商", "职员"}, 1);
    if (choice < 1)
        return nullptr;
    return OpenAskingConditions(new TfrmOrderDetailBook(Application, OrderKindOf(sale, choice)));
}
