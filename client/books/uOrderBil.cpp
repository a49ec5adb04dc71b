/*
 * Lists purchase or sales orders and lets the operator open, add, delete or force-complete them.
 * BuyOrSale, fixed at construction, picks the titles, the partner condition, the query argument
 * and the bill type used for opening and adding. ReadConditions fills the members that Refresh
 * sends to the procedure. OrderDo handles both deletion and completion, told apart by a letter,
 * and reloads the list when the procedure answers 0.
 */
#include "uOrderBil.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uOpeners.h"

#include "platform/core/Format.h"

using namespace karst::books;

// Answer -3 reads the same for both actions, and -1 is worded per action. Answer -2, goods already
// arrived, has a text only for 'D'. Any other answer gives an empty string, which OrderDo takes as
// nothing to show.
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

// Any value other than 1 becomes 0, purchase, so later code can rely on BuyOrSale being 0 or 1.
// The base class is built before that member, which is why its title tests the parameter.
TfrmOrderBil::TfrmOrderBil(TComponent* AOwner, int buyOrSale)
    : TfrmTradeGrid(buyOrSale == 1 ? "销售订单查询" : "进货订单查询", AOwner), BuyOrSale(buyOrSale == 1 ? 1 : 0)
{
    Name = "frmOrderBil";
    ReportName = BuyOrSale == 1 ? "销售订单管理" : "进货订单管理";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    btnOpenBill = ToolButton(this, "btnOpenBill", "调阅单据", 4, tbtNone);
    btnAdd = ToolButton(this, "btnAdd", "新增", 1, tbtNone);
    btnDelete = ToolButton(this, "btnDelete", "删除", 2, tbtNone);
    btnOver = ToolButton(this, "btnOver", "终止执行", 3, tbtNone);
    btnOpenBill->OnClick = [this](TObject*) { OpenBillClick(); };
    btnAdd->OnClick = [this](TObject*) { AddClick(); };
    btnDelete->OnClick = [this](TObject*) { OrderDo('D'); };
    btnOver->OnClick = [this](TObject*) { OrderDo('O'); };
    SetColumns({{"Date", "日期", colkind::Text},
                {"NUMBER", "单据编号", colkind::Text},
                {"uFullName", BuyOrSale == 1 ? "客户全名" : "供应商全名", colkind::Text},
                {"eFullName", "经办人全名", colkind::Text},
                {"InputName", "制单人", colkind::Text},
                {"ToDate", "交货日期", colkind::Text},
                {"isOver", "是否完成", colkind::YesNo},
                {"summary", "摘要", colkind::Text},
                {"BilID", "Id", colkind::Text, false, false}});
    GrdMain->Columns->SetBoolText("isOver", "否,是");
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    DeclareConditions({BuyOrSale == 1 ? 6 : 5, 8, 17, TermDateBegin, TermDateEnd});
    Params->SetParamCaption(17, "交货日期");
    // The delivery date starts blank, so ToDate goes to the procedure empty unless the operator
    // enters one.
    Params->SetParamText(17, "");
}

// The window declares either term 6 (sales) or term 5 (purchase), so the fallback picks up
// whichever one it has.
void TfrmOrderBil::ReadConditions()
{
    Uid = Term(6);
    if (Uid.empty())
        Uid = Term(5);
    Eid = Term(8);
    ToDate = Term(17);
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

void TfrmOrderBil::Refresh()
{
    Load("D_Jxc_OrderBil;1", {"@nMode", "@BuyOrSale", "@UID", "@EID", "@ToDate", "@szBeginDate", "@szEndDate"},
         {Variant(0), Variant(BuyOrSale), Variant(Uid), Variant(Eid), Variant(ToDate), Variant(BeginDate),
          Variant(EndDate)});
}

bool TfrmOrderBil::OpenBillClick()
{
    // An empty or non-numeric id becomes 0 and opens nothing.
    const int id = StrToIntDef(RowCell(GrdMain, "BilID"), 0);
    if (id <= 0)
        return false;
    OpenFunctionByCaption(id, BuyOrSale == 1 ? 11 : 1, "");
    return true;
}

bool TfrmOrderBil::GridDblClick()
{
    // The double click does not pass through the button, so the button's right has to be checked
    // here.
    if (!HasRight(btnOpenBill->Tag))
        return false;
    return OpenBillClick();
}

// The value 1 stands for "nothing was done": no row or no confirmation. Otherwise the procedure's
// own answer is returned, after its text, if there is one, has been shown.
int TfrmOrderBil::OrderDo(char kind)
{
    const std::string id = RowCell(GrdMain, "BilID");
    if (id.empty())
        return 1;
    if (ShowMsgDlg(kind == 'D' ? OrderDeleteQuestion : OrderOverQuestion, "提示", mkConfirmation,
                   TMsgBoxButtons{mbOK, mbCancel}) != mrOk)
        return 1;
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_OrderDo;1", {"@BilId", "@ckind"},
                                 {Variant(std::stoi(id)), Variant(std::string(1, kind))}, &outs);
    const std::string text = OrderDoText(kind, rc);
    if (!text.empty())
        BookInfo(text);
    if (rc == 0)
        Refresh();
    return rc;
}

void TfrmOrderBil::AddClick()
{
    // Uses the same bill types as OpenBillClick, 11 for sales and 1 for purchase; the two must
    // stay in step.
    TOpenerArgs a;
    a.BilType = BuyOrSale == 1 ? 11 : 1;
    TOpenerTable::Instance().Open("OpenBilOrder", a);
}

TfrmOrderBil* OpenOrderBil(int buyOrSale) { return OpenAskingConditions(new TfrmOrderBil(Application, buyOrSale)); }
