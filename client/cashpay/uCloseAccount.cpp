/*
 * Sets the date up to which the cashier's books are closed. The dialog shows the stored close
 * date, and its close button runs CloseBooks, which checks the chosen date, asks for confirmation,
 * writes the date and reads it back. The dialog ends with mrOk only when that succeeds; otherwise
 * it stays open for another try.
 */
#include "uCloseAccount.h"

#include "CashierForms.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmCloseAccount::TfrmCloseAccount(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmCloseAccount";
    SetDialogTitle("出纳轧账");
    Label(this, MainPanle, "请注意 : 扎账后，扎账日期前的任何数据都不能再修改！", 10, 10, 380);
    const std::string last = CloseDate();
    lblLast = Label(this, MainPanle, "上一次扎账 : " + (last.empty() ? std::string("从未轧账") : last), 10, 40, 300);
    Label(this, MainPanle, "扎账日期", 10, 70, 70);
    dtpDate = DatePicker(this, MainPanle, "dtpDate", 90, 70);
    btnClose = Button(this, BottomPanle, "btnClose", "扎账", 150, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 235, 8);
    btnClose->OnClick = [this](TObject*) {
        if (CloseBooks())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

bool TfrmCloseAccount::CloseBooks()
{
    const std::string chosen = DateText(dtpDate);
    const std::string stored = CloseDate();
    if (!stored.empty()) {
        std::string year, period;
        GetSystemData("CurrentYear", year);
        GetSystemData("CNperiod", period);
        const int p = static_cast<int>(StrToInt64Def(Trim(period), 0));
        // Year 2024 and period 3 give "2024-03-01". The padded zero matters because dates are
        // compared as text here, which follows date order only when months have two digits.
        const std::string first = Trim(year) + "-" + (p < 10 ? "0" : "") + std::to_string(p) + "-01";
        if (first > chosen) {
            Info("轧账日期不能小于出纳账启用期间(" + Trim(period) + "月)");
            return false;
        }
        // Closing again on the stored date itself is allowed; only an earlier day is refused.
        if (stored > chosen) {
            Info("轧账日期不能小于上次轧账日期:" + stored);
            return false;
        }
    }
    if (!Confirm("轧账后，轧账日期之前的数据不能再修改，确认吗？"))
        return false;
    // The value is written whether or not its row exists, and read back:
    // a close that did not take is reported.
    SetSystemData("CloseAccountCN", chosen);
    const std::string now = CloseDate();
    // With "2024-03-31" chosen, reading back "2024-04-30" gives the message about the earlier
    // close, while an empty or older value gives the failure message.
    if (now != chosen) {
        // Another workstation closed to a later day meanwhile.
        Info(now > chosen ? "轧账日期不能小于上次轧账日期:" + now : "轧账失败，请重试！");
        return false;
    }
    return true;
}

bool OpenCloseAccount()
{
    if (!RequireCashierStarted())
        return false;
    TfrmCloseAccount f(Application);
    // The dialog's result is not passed on: true means that it was shown, not that the books were
    // closed.
    f.ShowModal();
    return true;
}
