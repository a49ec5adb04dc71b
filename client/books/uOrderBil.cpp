#include "uOrderBil.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uOpeners.h"

using namespace karst::books;

std::string OrderDoText(char kind, int result)
{
    if (result == -3)
        return "该订单已经不存在！";
    if (kind == 'D') {
        if (result == -1)
            return "已经完成，不能再删除！";
        if (result == -2)
            return "订单已经到货,不能再删除！";
    } else if (result == -1) {
        return "已经完成，不能再强制完成！";
    }
    return {};
}

TfrmOrderBil::TfrmOrderBil(TComponent* AOwner, int buyOrSale)
    : TfrmTradeGrid(buyOrSale == 1 ? "销售订单管理" : "进货订单管理", AOwner), BuyOrSale(buyOrSale == 1 ? 1 : 0)
{
    Name = "frmOrderBil";
    ReportName = BuyOrSale == 1 ? "销售订单管理" : "进货订单管理";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    btnAdd = ToolButton(this, "btnAdd", "新增", 0, tbtNone);
    btnDelete = ToolButton(this, "btnDelete", "删除", 0, tbtNone);
    btnOver = ToolButton(this, "btnOver", "强制完成", 0, tbtNone);
    btnAdd->OnClick = [this](TObject*) { AddClick(); };
    btnDelete->OnClick = [this](TObject*) { OrderDo('D'); };
    btnOver->OnClick = [this](TObject*) { OrderDo('O'); };
    SetColumns({{"Date", "制单日期", colkind::Text},
                {"NUMBER", "单据编号", colkind::Text},
                {"uFullName", BuyOrSale == 1 ? "客户全名" : "供应商全名", colkind::Text},
                {"eFullName", "经办人", colkind::Text},
                {"InputName", "制单人", colkind::Text},
                {"ToDate", "交货日期", colkind::Text},
                {"isOver", "完成", colkind::YesNo},
                {"summary", "摘要", colkind::Text},
                {"BilID", "BilID", colkind::Text, false, false}});
    GrdMain->OnDblClick = [this](TObject*) {
        const std::string id = RowCell(GrdMain, "BilID");
        if (!id.empty())
            OpenBillOfRow(std::stoi(id));
    };
}

void TfrmOrderBil::Refresh()
{
    Load("D_Jxc_OrderBil;1", {"@nMode", "@BuyOrSale", "@UID", "@EID", "@ToDate", "@szBeginDate", "@szEndDate"},
         {Variant(0), Variant(BuyOrSale), Variant(""), Variant(""), Variant(""), Variant(BeginDate), Variant(EndDate)});
}

int TfrmOrderBil::OrderDo(char kind)
{
    const std::string id = RowCell(GrdMain, "BilID");
    if (id.empty())
        return 0;
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_OrderDo;1", {"@BilId", "@ckind"},
                                 {Variant(std::stoi(id)), Variant(std::string(1, kind))}, &outs);
    const std::string text = OrderDoText(kind, rc);
    if (!text.empty())
        BookInfo(text);
    Refresh();
    return rc;
}

void TfrmOrderBil::AddClick()
{
    TOpenerArgs a;
    a.BilType = BuyOrSale == 1 ? 11 : 1;
    TOpenerTable::Instance().Open("OpenBilOrder", a);
}

TfrmOrderBil* OpenOrderBil(int buyOrSale)
{
    auto* f = new TfrmOrderBil(Application, buyOrSale);
    f->Refresh();
    f->Show();
    return f;
}
