#include "uBilGetReturn.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

using namespace karst::books;

TfrmBilGetReturn::TfrmBilGetReturn(TComponent* AOwner, char kind)
    : TfrmTradeGrid(kind == 'B' ? "应付按单结算查询" : "应收按单结算查询", AOwner), Kind(kind == 'B' ? 'B' : 'S')
{
    Name = "frmBilGetReturn";
    ReportName = Kind == 'S' ? "应收按单结算查询" : "应付按单结算查询";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    SetColumns({{"BilName", "单据类型", colkind::Text},
                {"NUMBER", "单据编号", colkind::Text},
                {"Date", "日期", colkind::Text},
                {"UFullName", Kind == 'S' ? "客户" : "供应商", colkind::Text},
                {"Amount", "单据金额", colkind::Amount, true},
                {"YFAmount", "已结算金额", colkind::Amount, true},
                {"BackAmount", "退货金额", colkind::Amount, true},
                {"Ye", "余额", colkind::Amount, true},
                {"BilID", "BilID", colkind::Text, false, false}});
    cdsGetRecordSet->CalcExprList.Add("Ye;Amount-YFAmount-BackAmount");
    cdsDetail = std::make_unique<TSClientDataSet>();
    GrdDetail = new TVibGrid(this);
    GrdDetail->Name = "GrdDetail";
    GrdDetail->Parent = PanelMain;
    GrdDetail->Align = alBottom;
    GrdDetail->Height = 160;
    auto* settled = ToolButton(this, "btnSettled", "结算明细", 0, tbtNone);
    auto* returns = ToolButton(this, "btnReturns", "退货明细", 0, tbtNone);
    settled->OnClick = [this](TObject*) { ShowDetail(0); };
    returns->OnClick = [this](TObject*) { ShowDetail(1); };
    DeclareConditions({Kind == 'B' ? 5 : 6, TermDateBegin, TermDateEnd});
}

void TfrmBilGetReturn::ReadConditions()
{
    Uid = Term(Kind == 'B' ? 5 : 6);
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

void TfrmBilGetReturn::Refresh()
{
    Load("d_Jxc_BalanceQuery;1", {"@Uid", "@StartDate", "@EndDate", "@ckind"},
         {Variant(Uid == "00000" ? std::string() : Uid), Variant(BeginDate), Variant(EndDate),
          Variant(std::string(1, Kind))});
}

void TfrmBilGetReturn::ShowDetail(int kind)
{
    const std::string id = RowCell(GrdMain, "BilID");
    TColumns& c = *GrdDetail->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("BilName", "单据类型", colkind::Text, 0, 0, true);
    c.AddColumn("NUMBER", "单据编号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn(kind == 1 ? "Amount" : "GatheringAmount", kind == 1 ? "退货金额" : "结算金额", colkind::Amount, 0, 0,
                true);
    GrdDetail->ApplyColumns();
    if (id.empty()) {
        GrdDetail->ClearRows();
        return;
    }
    DmOpenProc("d_Jxc_BalanceDetail;1", {"@kind", "@uid", "@BilId"},
               {Variant(std::to_string(kind)), Variant(""), Variant(std::stoi(id))}, cdsDetail.get());
    GrdDetail->LoadFromDataSet(cdsDetail.get());
}

TfrmBilGetReturn* OpenBilGetReturn(char kind)
{
    return OpenAskingConditions(new TfrmBilGetReturn(Application, kind));
}
