/*
 * Runs the order window and the stock bill window as thin layers over TfrmBillParent. Each
 * constructor prepares its own controls and toolbar set first and calls Construct last. Edited
 * cells pass through GridAfterEdit, which renews the grid totals. On posting, the base's
 * PostCurrentBill and CheckBill must both accept before SaveCurrentBill runs, with 'O' for orders
 * and 'S' for stock bills. AutoPostBilStock builds a window just to post one bill and deletes it
 * again.
 */
#include "uBilStock.h"

#include "uBilBuySale.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

std::string priceText(double x)
{
    std::string s;
    PriceToStr(s, x);
    return s;
}
std::string amountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

void hideTotals(TfrmBillParent* f)
{
    f->lblYF->Visible = false;
    f->edtAccount->Visible = false;
    f->edtAmount->Visible = false;
    f->edtYF->Visible = false;
}

} // namespace

// ---- orders -----------------------------------------------------------------------------------

TfrmbilOrder::TfrmbilOrder(TComponent* AOwner, int ABilType, int ABilId) : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmbilOrder";
    edtGatheringDate = new TSLabelEmptyDate(this);
    edtGatheringDate->Name = "edtGatheringDate";
    edtGatheringDate->Parent = PanleTop;
    edtGatheringDate->Caption = ABilType == 11 ? "交货日期" : "到货日期";
    edtGatheringDate->SetBounds(560, 58, 110, 20);
    Nlargess = new TMenuItem(PopGrd);
    Nlargess->Name = "Nlargess";
    Nlargess->Caption = "赠品";
    Nlargess->ShortCut = ShortCut(VK_F4, {});
    Nlargess->OnClick = [this](TObject*) {
        if (nDraft != 2)
            ToggleLargess(GrdMain);
    };
    PopGrd->Items->Add(Nlargess);
    hideTotals(this);
    SetToolBtn(TTootBarKinds(21007));
    // Runs last and from this class's own constructor, so virtual calls made from it reach the
    // overrides here and find edtGatheringDate created; ShowBillTitle and ClearForNewBill use that
    // edit without a null check.
    Construct(ABilId);
}

bool TfrmbilOrder::GatherTitle()
{
    if (!TfrmBillParent::GatherTitle())
        return false;
    // The delivery date comes from the date edit; a layout that also shows
    // the field as a header edit keeps what was typed there when the date
    // edit is left empty.
    const std::string date = edtGatheringDate->DateStr;
    // Without a TODATE header edit an empty date is stored as empty, so clearing the date edit
    // clears the header field too.
    if (!date.empty() || !HeaderEdit("TODATE"))
        Header.todate = date;
    return true;
}

bool TfrmbilOrder::ShowBillTitle()
{
    if (!TfrmBillParent::ShowBillTitle())
        return false;
    if (TField* f = Loaded()->FindField("todate"))
        edtGatheringDate->DateStr = Trim(f->AsString());
    return true;
}

void TfrmbilOrder::ClearForNewBill()
{
    TfrmBillParent::ClearForNewBill();
    edtGatheringDate->DateStr = "";
}

bool TfrmbilOrder::PostCurrentBill()
{
    if (!TfrmBillParent::PostCurrentBill() || !CheckBill())
        return false;
    // An order counts as saved on a result above 0, whereas TfrmBilStock takes exactly 0 as
    // success.
    const bool ok = SaveCurrentBill('O') > 0;
    ClosePostResult = ok ? 1 : 0;
    return ok;
}

void TfrmbilOrder::GridDblClick()
{
    TfrmBillParent::GridDblClick();
    TGridColumn* c = GrdMain->Columns->GetGridColumn(GrdMain->Col);
    if (c && c->FieldName == "LARGESS" && nDraft != 2)
        ToggleLargess(GrdMain);
}

void TfrmbilOrder::GridAfterEdit(int col, int row)
{
    TfrmBillParent::GridAfterEdit(col, row);
    GrdMain->CalcTotals();
    ShowBillTotals();
}

// ---- stock bills --------------------------------------------------------------------------------

TfrmBilStock::TfrmBilStock(TComponent* AOwner, int ABilType, int ABilId) : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBilStock";
    hideTotals(this);
    TTootBarKinds set(24223);
    if (ABilType == 21)
        set >> KCount;
    if (ABilType == 29)
        set >> KRed;
    SetToolBtn(set);
    Construct(ABilId);
}

void TfrmBilStock::GridAfterEdit(int col, int row)
{
    TGridColumn* c = GrdMain->Columns->GetGridColumn(col);
    const bool num = c && c->FieldName == "NUM";
    // A typed quantity reprices the line at cost, except for types 22 and 29, and for 24 while
    // switch 72 is on. A quantity of 3 with a cost of -2.5 gives price 2.5 and amount 7.5, since
    // fabs drops the sign of the cost but not that of the quantity. The amount uses the
    // unformatted cost, not the PRICE text.
    if (num && BilType != 22 && BilType != 29 && !(BilType == 24 && SystemSwitch(72)) && row > 0) {
        const double qty = StrToQty(GrdMain->GetCellByName("NUM", row));
        const double cost = std::fabs(GetCostPrice(GrdMain->GetCellByName("GID", row), GetTitleValue("SID", false),
                                                   StrToIntLoose(GrdMain->GetCellByName("COSTKIND", row)), qty));
        GrdMain->SetCellByName("PRICE", row, priceText(cost));
        GrdMain->SetCellByName("AMOUNT", row, amountText(cost * qty));
        // The cost just taken is a new price: the line is worked out from
        // it even when the quantity was left as it was.
        GrdMain->EditStartText.clear();
    }
    TfrmBillParent::GridAfterEdit(col, row);
    GrdMain->CalcTotals();
    ShowBillTotals();
}

bool TfrmBilStock::GatherTitle()
{
    if (!TfrmBillParent::GatherTitle())
        return false;
    Header.amount = GrdMain->Amount;
    return true;
}

void TfrmBilStock::GatherRows()
{
    TfrmBillParent::GatherRows();
    // Replaces whatever gift flag the base gathered, with the same value on each line: 1 for type
    // 24 with switch 72 or type 25 with switch 73, otherwise 0.
    const int gift = (BilType == 24 && SystemSwitch(72)) || (BilType == 25 && SystemSwitch(73)) ? 1 : 0;
    for (int i = 0; i < Lines.Count(); ++i) {
        karst::documents::TDetailData* d = Lines.GetRow(i);
        // Price and amount pass unchanged through the discount and tax fields: price 5 and amount
        // 10 give DiscountPrice and TaxPrice 5, DiscountAmount and TaxAmount 10.
        d->Discount = 1;
        d->DiscountPrice = d->Price;
        d->DiscountAmount = d->Amount;
        d->Tax = 0;
        d->taxtotal = 0;
        d->TaxPrice = d->Price;
        d->TaxAmount = d->Amount;
        d->largess = gift;
    }
}

bool TfrmBilStock::PostCurrentBill()
{
    if (!TfrmBillParent::PostCurrentBill() || !CheckBill())
        return false;
    int rc = SaveCurrentBill('S');
    // A result of -5 earns one more try; the second result is final, even if it is -5 again.
    if (rc == -5)
        rc = SaveCurrentBill('S');
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

TfrmbilOrder* OpenBilOrder(int billType, int bilId)
{
    auto* f = OpenBillWindow<TfrmbilOrder>(billType, bilId);
    if (f) {
        std::string tax;
        GetSystemData("DefaultTax", tax);
        f->GrdMain->ATax = StrToTaxRate(tax);
    }
    return f;
}

TfrmBilStock* OpenBilStock(int billType, int bilId) { return OpenBillWindow<TfrmBilStock>(billType, bilId); }

bool AutoPostBilStock(int billType, int bilId)
{
    auto* f = new TfrmBilStock(Application, billType, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    // Set after construction, so it covers the posting but not the opening of the bill.
    f->Silent = true;
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}
