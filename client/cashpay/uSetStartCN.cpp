/*
 * Lets the user choose the period in which the cashier books start and shows the account balances
 * for it. OpenSetStartCN finishes what the constructor begins: it adds the grid columns, selects a
 * period, loads the balances and then runs the dialog. Later changes go through PeriodChanged,
 * which turns back periods before the system's opening period and reloads. Once the books are
 * started the dialog is for viewing only.
 */
#include "uSetStartCN.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmSetStartCN::TfrmSetStartCN(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSetStartCN";
    SetDialogTitle("设置出纳账启用期间");
    SetClientSize(420, 320);
    Enabled0 = CashierStarted();
    std::string v;
    GetSystemData("OpenPeriod", v);
    // A missing or unreadable setting counts as period 1, which rules out no period in the list.
    OpenPeriod = static_cast<int>(StrToInt64Def(Trim(v), 1));
    GrdMain = cashier::ListGrid(this, MainPanle, "GrdMain");
    Label(this, BottomPanle, "启用期间", 10, 8, 60);
    cbPeriod = new TComboBox(this);
    cbPeriod->Name = "cbPeriod";
    cbPeriod->Parent = BottomPanle;
    cbPeriod->Style = csDropDownList;
    for (int i = 1; i <= 12; ++i)
        cbPeriod->Items->Add((i < 10 ? "0" : "") + std::to_string(i));
    cbPeriod->SetBounds(75, 8, 60, 22);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 240, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 325, 8);
    Data = std::make_unique<TSClientDataSet>().release();
    cbPeriod->OnChange = [this](TObject*) { PeriodChanged(); };
    btnOk->OnClick = [this](TObject*) {
        // The same procedure serves both directions: mode S sends the chosen period, mode R in
        // LoadBalances reads.
        DmExecuteProc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"}, {Variant("S"), Variant(cbPeriod->ItemIndex + 1)});
        ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmSetStartCN::PeriodChanged()
{
    // With OpenPeriod 4, index 2 means period 3 and is turned back to the current period. The
    // balances loaded below are then those of the replacement.
    if (cbPeriod->ItemIndex + 1 < OpenPeriod) {
        Info("不能选择系统开账期间(" + std::to_string(OpenPeriod) + ")前的期间！");
        cbPeriod->ItemIndex = GetCurrentPeriod() - 1;
    }
    LoadBalances();
}

void TfrmSetStartCN::LoadBalances()
{
    const int period = cbPeriod->ItemIndex + 1;
    DmOpenProc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"},
               {Variant("R"), Variant(period >= 1 && period <= 12 ? std::to_string(period) : std::string())}, Data);
    GrdMain->LoadFromDataSet(Data);
}

bool OpenSetStartCN()
{
    TfrmSetStartCN f(Application);
    TColumns& c = *f.GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "科目名称", colkind::Text, 0, 0, true);
    c.AddColumn("YE", "会计账余额", colkind::Text, 0, 0, true);
    c.SetFixed("FIX", true);
    f.GrdMain->DispTotal = false;
    f.GrdMain->ApplyColumns();
    std::string v;
    GetSystemData("CNperiod", v);
    const int stored = static_cast<int>(StrToInt64Def(Trim(v), 0));
    // A stored 5 selects index 4. A missing value reads as 0, fails the range test and gives way
    // to the current period.
    f.cbPeriod->ItemIndex = (stored >= 1 && stored <= 12 ? stored : GetCurrentPeriod()) - 1;
    f.LoadBalances();
    if (f.Enabled0) {
        f.cbPeriod->Enabled = false;
        f.btnOk->Enabled = false;
    }
    f.ShowModal();
    // True says only that the dialog was run, not that a period was stored.
    return true;
}

TfrmSetStartCN::~TfrmSetStartCN()
{
    delete Data;
}
