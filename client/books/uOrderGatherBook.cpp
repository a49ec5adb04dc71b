#include "uOrderGatherBook.h"

#include "KarstVibGrid.h"
#include "uSysComn.h"

using namespace karst::books;

namespace {

std::vector<TTradeColumn> orderGroupColumns(const char* amount)
{
    return {{"Num", "订货数量", colkind::Qty, true},     {amount, "订货金额", colkind::Amount, true},
            {"Num1", "执行数量", colkind::Qty, true},    {"DiscountAmount1", "执行金额", colkind::Amount, true},
            {"Num2", "未执行数量", colkind::Qty, true},  {"DiscountAmount2", "未执行金额", colkind::Amount, true}};
}

} // namespace

TfrmOrderGatherBook::TfrmOrderGatherBook(TComponent* AOwner, int buyOrSale)
    : TfrmTradeGrid(buyOrSale == 1 ? "销售订单汇总表" : "进货订单汇总表", AOwner), BuyOrSale(buyOrSale == 1 ? 1 : 0)
{
    Name = "frmOrderGatherBook";
    ReportName = BuyOrSale == 1 ? "销售订单表" : "进货订单表";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    std::vector<TTradeColumn> cols{{"PersonCode", "编号", colkind::Text}, {"FullName", "全名", colkind::Text}};
    for (auto [f, cap, sum] : {std::tuple{"Num", "订货数量", true}, {"Amount", "订货金额", true},
                               {"Num1", "执行数量", true}, {"Amount1", "执行金额", true},
                               {"Num2", "未执行数量", true}, {"Amount2", "未执行金额", true}})
        cols.push_back({f, cap, std::string(f).rfind("Num", 0) == 0 ? colkind::Qty : colkind::Amount, sum,
                        std::string(f).rfind("Num", 0) == 0 || BuyOrSale == 1 || CanViewCost});
    cols.push_back({"ID", "ID", colkind::Text, false, false});
    SetColumns(cols);
}

void TfrmOrderGatherBook::Refresh()
{
    Load("D_Jxc_OrderGatherBook;1",
         {"@cMode", "@ButOrSale", "@islie", "@UId", "@GID", "@EId", "@szBeginDate", "@szEndDate"},
         {Variant(std::string(1, Mode)), Variant(BuyOrSale), Variant(1), Variant(""), Variant(""), Variant(""),
          Variant(BeginDate), Variant(EndDate)});
}

TfrmOrderDetailBook::TfrmOrderDetailBook(TComponent* AOwner, int buyOrSale)
    : TfrmTradeGrid(buyOrSale == 1 ? "销售订单明细表" : "进货订单明细表", AOwner), BuyOrSale(buyOrSale == 1 ? 1 : 0)
{
    Name = "frmOrderDetailBook";
    ReportName = BuyOrSale == 1 ? "销售订单表" : "进货订单表";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    std::vector<TTradeColumn> cols{{"DATE", "日期", colkind::Text},
                                   {"NUMBER", "单据编号", colkind::Text},
                                   {"UFullName", buyOrSale == 1 ? "客户" : "供应商", colkind::Text},
                                   {"FullName", "商品全名", colkind::Text}};
    // Purchase order amounts are costs: shown only with the right to see them.
    for (TTradeColumn c : orderGroupColumns("DiscountAmount")) {
        c.Visible = c.Kind == colkind::Qty || BuyOrSale == 1 || CanViewCost;
        cols.push_back(c);
    }
    cols.push_back({"BilID", "BilID", colkind::Text, false, false});
    SetColumns(cols);
}

void TfrmOrderDetailBook::Refresh()
{
    Load("D_Jxc_OrderDetailBook;1",
         {"@cMode", "@ButOrSale", "@UId", "@GID", "@EId", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
         {Variant("O"), Variant(BuyOrSale), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
          Variant(BeginDate), Variant(EndDate)});
}

TfrmOrderGatherBook* OpenOrderGatherBook(int buyOrSale)
{
    auto* f = new TfrmOrderGatherBook(Application, buyOrSale);
    f->Refresh();
    f->Show();
    return f;
}

TfrmOrderDetailBook* OpenOrderDetailBook(int buyOrSale)
{
    auto* f = new TfrmOrderDetailBook(Application, buyOrSale);
    f->Refresh();
    f->Show();
    return f;
}
