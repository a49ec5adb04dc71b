/*
 * Starts the cashier books after a confirmation. StartBooks runs the server procedure, turns its
 * negative results into messages, and on success reads the start period back into the shared
 * CashierStartPeriod before closing the dialog. The start button is enabled only while the books
 * are not yet started.
 */
#include "uStartCN.h"

#include "CashierForms.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmStartCN::TfrmStartCN(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmStartCN";
    SetDialogTitle("出纳账启用");
    lblNote = Label(this, MainPanle, "注意:出纳启用后,将不能再修改期初!         ", 20, 20, 320);
    btnStart = Button(this, BottomPanle, "btnStart", "启用", 120, 8);
    btnClose = Button(this, BottomPanle, "btnClose", "退出", 205, 8);
    btnStart->Enabled = !CashierStarted();
    btnStart->OnClick = [this](TObject*) { StartBooks(); };
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmStartCN::StartBooks()
{
    const int answer = ShowMsgDlg("启用后将不能再修改期初,是否继续?", "确认", mkConfirmation, {mbYes, mbNo, mbCancel});
    // Cancel leaves the whole dialog, while No only drops the question and keeps the dialog open.
    if (answer == mrCancel) {
        ModalResult = mrCancel;
        return;
    }
    if (answer != mrYes)
        return;
    const int rc = DmExecuteProcNoParams("d_cn_StartCN;1");
    // The codes -1 and -2 must be tested before the general negative case, which would otherwise
    // report them as already started.
    if (rc == -1) {
        Info("请设置好出纳期间才能启用");
        return;
    }
    if (rc == -2) {
        Info("期初银行余额调节表不平，不能启用，请检查！");
        return;
    }
    if (rc < 0) {
        Info("出纳账已经启用！");
        return;
    }
    std::string v;
    // The period is read back from the system data so that the running program works with the
    // stored value; unreadable text gives 0.
    GetSystemData("CNperiod", v);
    CashierStartPeriod = static_cast<int>(StrToInt64Def(Trim(v), 0));
    ModalResult = mrOk;
}

bool OpenStartCN()
{
    TfrmStartCN f(Application);
    f.ShowModal();
    return true;
}
