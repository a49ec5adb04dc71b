/*
 * Adapts the common bill window to the consignment bill types: the constructor picks the toolbar,
 * SetupForBillType shows the account edits for settlements only, and GatherRows completes the
 * lines for saving. A settlement's payment travels as an extra line of Kind 2 behind the goods
 * lines of Kind 1. Posting runs its checks before the save and leaves the outcome in
 * ClosePostResult. The functions at the end open the window for a user or post a bill without one,
 * and both are entered by name in the opener table.
 */
#include "uBilCommission.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uCommissionQuery.h"
#include "uBillProducet.h"
#include "uIniCommission.h"
#include "uProductAssemble.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace {

// Types 43 and 53 get both KCount and KProcess, while 54 gets neither.
TTootBarKinds commissionToolKinds(int billType)
{
    TTootBarKinds set{KFirst, KNext, KPrev, KLast, KRed, KPrint, KSaveAs, KSave, KNew};
    if (billType != 54)
        set << KCount;
    if (billType == 43 || billType == 53)
        set << KProcess;
    return set;
}

} // namespace

TfrmBilCommission::TfrmBilCommission(TComponent* AOwner, int ABilType, int ABilId)
    : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBilCommission";
    SetToolBtn(commissionToolKinds(ABilType));
    Construct(ABilId);
}

void TfrmBilCommission::SetupForBillType()
{
    TfrmBillParent::SetupForBillType();
    const bool settle = IsSettlement();
    edtAccount->Visible = settle;
    edtAmount->Visible = settle;
    // The settlement pays through the one account chosen: its amount is
    // typed, no account list lies behind it.
    edtAmount->BtnVisible = false;
    edtYF->Visible = false;
    lblYF->Visible = false;
    if (BilType == 53) {
        edtAccount->Caption = "收款账户";
        edtAmount->Caption = "收款金额";
    } else if (BilType == 43) {
        edtAccount->Caption = "付款帐户";
        edtAmount->Caption = "付款金额";
    }
}

void TfrmBilCommission::GatherRows()
{
    TfrmBillParent::GatherRows();
    for (int i = 0; i < Lines.Count(); ++i) {
        karst::documents::TDetailData* d = Lines.GetRow(i);
        d->Kind = 1;
        // A line without a discounted amount is completed as undiscounted: price 10 and amount 50
        // give Discount 1, DiscountPrice 10 and DiscountAmount 50.
        if (d->DiscountAmount == 0 && d->Amount != 0) {
            d->Discount = 1;
            d->DiscountPrice = d->Price;
            d->DiscountAmount = d->Amount;
        }
        if (d->TaxAmount == 0 && d->Amount != 0) {
            d->TaxPrice = d->Price;
            d->TaxAmount = d->Amount;
        }
    }
    // The payment of a settlement: one account line.
    const std::string account = Trim(std::string(edtAccount->Typeid));
    const double paid = StrToAmount(std::string(edtAmount->Text));
    // Added after the loop above, which would otherwise turn its Kind into 1. Without an account
    // or with a zero amount no payment line is made.
    if (IsSettlement() && !account.empty() && paid != 0) {
        karst::documents::TDetailData* d = Lines.AddRow();
        d->Bid = account;
        d->BilId = Header.BilId;
        d->BilType = Header.BilType;
        d->Did = Header.Did;
        d->Eid = Header.Eid;
        d->Uid = Header.Uid;
        d->Date = Header.Date;
        d->Period = GetCurrentPeriod();
        d->Kind = 2;
        d->Amount = paid;
    }
}

bool TfrmBilCommission::PostCurrentBill()
{
    if (!TfrmBillParent::PostCurrentBill() || !CheckBill())
        return false;
    int rc = SaveCurrentBill('S');
    // A result of -5 is tried once more; a second one counts as a failure like any other non-zero
    // result.
    if (rc == -5)
        rc = SaveCurrentBill('S');
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

void TfrmBilCommission::GridAfterEdit(int col, int row)
{
    TfrmBillParent::GridAfterEdit(col, row);
    // The base handles the edit first, so the totals are summed over the cells as it leaves them.
    GrdMain->CalcTotals();
    ShowBillTotals();
}

void TfrmBilCommission::GridDblClick()
{
    TfrmBillParent::GridDblClick();
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount - 1 || nDraft == 2)
        return;
    TGridColumn* c = GrdMain->Columns->GetGridColumn(GrdMain->Col);
    if (!c || c->FieldName != "PRICE")
        return;
    std::string gid = Trim(GrdMain->GetCellByName("GID", row));
    if (gid.empty())
        return;
    // The price chooser writes the chosen price into Text1.
    std::string price;
    TOpenerArgs a;
    a.BilType = BilType;
    a.Text1 = &price;
    a.Text2 = &gid;
    // An empty price means nothing was chosen, and the line stays as it was.
    if (!TOpenerTable::Instance().Open("SelectGoodsPrice", a) || price.empty())
        return;
    GrdMain->SetCellByName("PRICE", row, price);
    // The current column is PRICE by the test above, so the line is worked out again from its new
    // price.
    RecalcLineFrom(GrdMain->Col, row);
    GrdMain->CalcTotals();
    ShowBillTotals();
}

TfrmBilCommission* OpenBilCommission(int billType, int bilId)
{
    if (!((billType >= 41 && billType <= 44) || (billType >= 51 && billType <= 54)))
        return nullptr;
    return OpenBillWindow<TfrmBilCommission>(billType, bilId);
}

bool AutoPostBilCommission(int billType, int bilId)
{
    // The window lives only for this call and is deleted on both ways out.
    auto* f = new TfrmBilCommission(Application, billType, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    f->Silent = true;
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}

void RegisterAssemblyOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBilCommission", [](const TOpenerArgs& a) { return OpenBilCommission(a.BilType, a.BilId) != nullptr; });
    t.Register("AutoPostBilCommission", [](const TOpenerArgs& a) { return AutoPostBilCommission(a.BilType, a.BilId); });
    RegisterCommissionQueryOpeners();
    RegisterIniCommissionOpeners();
    RegisterProducetOpeners();
    RegisterProductAssembleOpeners();
}
