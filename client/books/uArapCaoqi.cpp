/*
 * Lists overdue receivables and lets the user open a bill or switch off its alarm. The mode,
 * customer and date kept in the form are the arguments of each load, so a change to them shows
 * after the next Refresh. Grouping by customer reloads the grid and turns off the two bill
 * buttons. Cancelling an alarm writes to the bill index and then reloads.
 */
#include "uArapCaoqi.h"

#include "BookRecipe.h"
#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

using namespace karst::books;

TfrmArapCaoqi::TfrmArapCaoqi(TComponent* AOwner) : TfrmTradeGrid("超期应收款查询", AOwner)
{
    Name = "frmArapCaoqi";
    ReportName = "超期应收款查询";
    Date = LoginDateText;
    SetColumns({{"Number", "单据编号", colkind::Text},
                {"UFullName", "客户全名", colkind::Text},
                {"eFullName", "经办人", colkind::Text},
                {"dFullName", "部  门", colkind::Text},
                {"date", "业务发生时间", colkind::Text},
                {"gatheringdate", "货款到期时间", colkind::Text},
                {"Amount", "销售金额", colkind::Amount, true},
                {"JsAmount", "已结算金额", colkind::Amount, true},
                {"BalanceAmount", "欠款金额", colkind::Amount, true},
                {"BilID", "BilId", colkind::Text, false, false}});
    // The settled amount is worked out from the two other amounts: a sale of 500 with 120 still
    // owed shows 380.
    cdsGetRecordSet->CalcExprList.Add("JsAmount;Amount-BalanceAmount");
    btnOpenBill = ToolButton(this, "btnOpenBill", "调单", 0, tbtNone);
    btnCancelAlarm = ToolButton(this, "btnCancelAlarm", "取消报警", 0, tbtNone);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    auto* strip = AddCheckStrip(this);
    cbGroup = AddStripCheckBox(this, strip, "cbGroup", "按客户分组", 8, 120, false);
    cbGroup->OnClick = [this](TObject*) { SetGroupMode(cbGroup->Checked ? 1 : 0); };
    btnOpenBill->OnClick = [this](TObject*) { GridDblClick(); };
    btnCancelAlarm->OnClick = [this](TObject*) { CancelAlarm(); };
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The condition declared here as 6 is the one ReadConditions takes into Uid, so the two
    // numbers must stay equal.
    DeclareConditions({6, TermDateEnd});
}

void TfrmArapCaoqi::ReadConditions()
{
    Uid = Term(6);
    Date = Term(TermDateEnd);
}

void TfrmArapCaoqi::SetGroupMode(int mode)
{
    // Any value but 1 falls back to the per-bill mode.
    Mode = mode == 1 ? 1 : 0;
    btnOpenBill->Enabled = Mode == 0;
    btnCancelAlarm->Enabled = Mode == 0;
    Refresh();
}

bool TfrmArapCaoqi::CancelAlarm()
{
    // Tested here as well as through the disabled button, because the method is public and can be
    // called directly.
    if (Mode != 0)
        return false;
    const std::string id = RowCell(GrdMain, "BilID");
    // An empty cell counts as bill 0, which ends the call before the user is asked anything.
    const int bil = id.empty() ? 0 : std::stoi(id);
    if (bil <= 0)
        return false;
    if (ShowMsgDlg(CancelAlarmQuestion, "提示", mkConfirmation, TMsgBoxButtons{mbOK, mbCancel}) != mrOk)
        return false;
    // The due date is blanked, not the bill removed. Only a negative result counts as failure; an
    // update that touches no row still goes on to the reload.
    if (DmExecuteSQL("update d_bilndx set GatheringDate =  '' where BilID =  " + std::to_string(bil)) < 0) {
        BookInfo("取消报警失败！");
        return false;
    }
    Refresh();
    return true;
}

void TfrmArapCaoqi::Refresh()
{
    Load("D_ARAPCaoQi;1", {"@nMode", "@szUid", "@Date"}, {Variant(Mode), Variant(Uid), Variant(Date)});
}

// Both the open button and the double click come through here, so the right is checked in one
// place.
void TfrmArapCaoqi::GridDblClick()
{
    // Opening the bill needs the right of the overdue list itself.
    if (!CheckRight("超期应收款")) {
        BookInfo("你没有超期应收款这个功能的权限,不能打开！");
        return;
    }
    // The grouped lines carry no bill.
    OpenBillOfRow(StrToIntDef(RowCell(GrdMain, "BilID"), 0));
}

TfrmArapCaoqi* OpenArapCaoqi()
{
    return OpenAskingConditions(new TfrmArapCaoqi(Application));
}
