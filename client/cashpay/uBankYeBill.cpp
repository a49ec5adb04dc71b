/*
 * Shows the reconciliation of one bank account and judges whether it balances. The condition
 * dialog fills Params, and LoadData passes the account and end date to a stored procedure, copies
 * the rows into the grid and compares the two totals of the last row. The verdict goes to
 * lblResult, which stays blank until a load returns rows.
 */
#include "uBankYeBill.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <tuple>

using namespace cashier;

TfrmBankYeBill::TfrmBankYeBill(TComponent* AOwner) : TfrmMDIParent("余额调节表", AOwner)
{
    Name = "frmBankYeBill";
    btnCondition = ToolButton(this, "btnCondition", "查询条件");
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", tbtPrint);
    btnClose = ToolButton(this, "btnClose", "退出", tbtClose);
    lblResult = new TLabel(this);
    lblResult->Name = "lblResult";
    // The label falls back to PanelMain when there is no PanleTop; the cast gives both branches of
    // the conditional a common pointer type.
    lblResult->Parent = PanleTop ? static_cast<TControl*>(PanleTop) : PanelMain;
    lblResult->SetBounds(420, 8, 220, 17);
    lblResult->Caption = "";
    GrdMain = cashier::ListGrid(this, PanelMain, "GrdMain");
    btnCondition->OnClick = [this](TObject*) {
        if (ShowConditionDialog())
            LoadData();
    };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    AddParamTerms({bBtype});
    Params->SetParamCaption(bBtype, "银行科目");
    Params->SetEditKind(bBtype, 2);
    Params->SetSelectOptions(bBtype, TBaseSelectOptions{});
    Params->SetSubjectType(bBtype, stBank);
    Params->SetCheckSpace(bBtype, true);
}

void TfrmBankYeBill::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    // Wide enough for the longest line label ("银行存款日记账余额") and
    // for amounts in the millions, so no line is cut off.
    for (auto [f, cap, width] : {std::tuple{"CoItem", "企业", 160}, {"CoTotal", "金额", 110}, {"BankItem", "银行", 160},
                                 {"BankTotal", "金额", 110}})
        c.AddColumn(f, cap, colkind::Text, 0, width, true);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmBankYeBill::LoadData()
{
    // Names and values pair up by position, so the two lists must keep the same order and length.
    DmOpenProc("d_CN_BankBalance;1", {"@szBid", "@szEndDate"}, {Variant(Params->GetParamValue(1)), Variant(Params->GetParamValue(19))},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    if (cdsGetRecordSet->RecordCount() == 0)
        return;
    // The verdict rests on the procedure returning its adjusted totals as the final row; a row
    // added after them would be compared instead. The tolerance is half a cent: 100.00 against
    // 100.004 counts as balanced, while 100.00 against 100.01 does not.
    cdsGetRecordSet->Last();
    const double co = Amount(cdsGetRecordSet->FieldByName("CoTotal")->AsString());
    const double bank = Amount(cdsGetRecordSet->FieldByName("BankTotal")->AsString());
    // An unbalanced statement is shown in red, a balanced one in green.
    if (std::fabs(co - bank) >= 0.005) {
        lblResult->Caption = "对不起，余额调节不平";
        lblResult->Font->Color = clRed;
    } else {
        lblResult->Caption = "恭喜你，余额调节已平衡";
        lblResult->Font->Color = clGreen;
    }
}

TfrmBankYeBill* OpenBankYeBill() { return OpenReportWindow<TfrmBankYeBill>(); }
