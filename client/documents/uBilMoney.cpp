/*
 * Payment and receipt window: divides the money over cash and bank accounts and, when SettleByBill
 * is set, allocates it to the partner's open bills listed in the grid. The ColValue of each
 * AccountList column holds that account's amount and is what GatherRows turns into bill lines; the
 * header edits BID and AMOUNT are its short form. Loading mutes the change handlers while code
 * fills those edits. The account lines are saved as the bill, and AfterPosting stores the grid's
 * allocations separately under the bill's id. A posted bill can be settled anew through Reopened,
 * which adds the old allocations back to the open balances until a single batch replaces them.
 */
#include "uBilMoney.h"

#include "uBilBuySale.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <QWidget>

#include <cmath>
#include <exception>

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }
std::string amountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string floatText(double x)
{
    std::string s;
    FloatToText(s, x);
    return s;
}
// Yields a complete SQL string literal, quotes included, so callers append it to a statement
// without adding their own.
std::string quoted(const std::string& v)
{
    std::string s;
    QuotedSQL(v, s);
    return s;
}
// Shown in the account edit when several accounts carry money. AmountOrAccountChanged also tests
// the edit against it, so the text doubles as a state marker.
const char* const MultiAccount = "现金银行多账户";

} // namespace

TfrmBilMoney::TfrmBilMoney(TComponent* AOwner, int ABilType, int ABilId) : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBilMoney";
    std::string kind;
    GetSystemData("PayGetKind", kind);
    // ShowBillTitle and ShowBillRows depend on this flag, so it is read before the bill is
    // displayed. Any value other than "0" leaves open bills out of the window.
    SettleByBill = Trim(kind) == "0";
    // SetupForBillType, ReadBill and ShowBillTitle use the combo box and the two buttons without a
    // null test, so they are made before Construct.
    cmbKind = new TSLabelComboBox(this);
    cmbKind->Name = "cmbKind";
    cmbKind->Parent = PanleTop;
    cmbKind->Caption = "伏款类型";
    cmbKind->SetBounds(372, 56, 100, 20);
    cmbKind->Visible = false;
    cmbKind->OnChange = [this](TObject*) {
        if (Loading)
            return;
        if (cmbKind->ItemIndex == 0) {
            if (SettleByBill)
                LoadOpenBills();
        } else {
            // The second kind is an advance, which settles no bill, so the list is emptied and
            // nothing is left to allocate.
            GrdMain->ClearRows();
        }
    };
    btnAuto = new TSBitbtn(this);
    btnAuto->Name = "btnAuto";
    btnAuto->Parent = PnlTotal;
    btnAuto->Caption = "自动分配";
    btnAuto->SetBounds(700, 26, 80, 24);
    btnAuto->OnClick = [this](TObject*) { btnAutoClick(); };
    btnRGathering = new TSBitbtn(this);
    btnRGathering->Name = "btnRGathering";
    btnRGathering->Parent = PnlTotal;
    btnRGathering->Caption = "重新结算";
    btnRGathering->SetBounds(790, 26, 80, 24);
    btnRGathering->Visible = false;
    btnRGathering->OnClick = [this](TObject*) { btnRGatheringClick(); };
    // After the discount the keyboard goes on to 自动分配 (and 重新结算).
    QWidget::setTabOrder(edtYF->InnerEdit()->Handle(), btnAuto->Handle());
    QWidget::setTabOrder(btnAuto->Handle(), btnRGathering->Handle());
    for (TControl* c : {static_cast<TControl*>(lblYF), static_cast<TControl*>(lblNum),
                        static_cast<TControl*>(lblAmountZQ), static_cast<TControl*>(edtAccount),
                        static_cast<TControl*>(edtAmount)})
        c->Visible = false;
    edtYF->OnChange = [this](TObject*) { UpdateAvailable(); };
    SetToolBtn(TTootBarKinds(24223));
    Construct(ABilId);
    // The header's money edits react once the layout made them.
    if (TSLabelBtnEdit* a = HeaderEdit("AMOUNT")) {
        a->OnChange = [this, a](TObject*) {
            // Assigning OnChange replaces any earlier handler, so the base's HeaderEditChange is
            // called by hand, and before the window's own reaction.
            HeaderEditChange(a);
            AmountOrAccountChanged();
        };
        a->OnDblClick = [this](TObject*) { OpenAccounts(); };
        a->OnBtnClick = [this](TObject*) { OpenAccounts(); };
    }
    if (TSLabelBtnEdit* b = HeaderEdit("BID"))
        b->OnChange = [this, b](TObject*) {
            HeaderEditChange(b);
            AmountOrAccountChanged();
        };
    if (TSLabelBtnEdit* u = HeaderEdit("UID"))
        u->OnChange = [this, u](TObject*) {
            HeaderEditChange(u);
            // Another partner has other open bills. While a bill is being loaded the reload is
            // held back, because ShowBillRows decides what the grid lists.
            if (!Loading && SettleByBill)
                LoadOpenBills();
        };
    OnCloseQuery = [this](TObject* s, bool& canClose) {
        // The question about an unfinished re-settlement is asked only if the base already agrees
        // to close.
        FormCloseQuery(s, canClose);
        if (canClose)
            MoneyCloseQuery(canClose);
    };
}

void TfrmBilMoney::SetupForBillType()
{
    TfrmBillParent::SetupForBillType();
    if (TSLabelBtnEdit* b = HeaderEdit("BID"))
        b->SubjectType = stBankroll;
    // Amounts are later looked up and stored by account id in these columns, so the list has to be
    // filled before a bill's title is shown.
    LoadBankAccounts(AccountList);
    cmbKind->Items->Clear();
    if (BilType == 4) {
        cmbKind->Caption = "付款类型";
        cmbKind->Items->Add("应付款");
        cmbKind->Items->Add("预付款");
    } else {
        cmbKind->Caption = "收款类型";
        cmbKind->Items->Add("应收款");
        cmbKind->Items->Add("预收款");
    }
    cmbKind->ItemIndex = 0;
    GrdMain->isSum = false;
}

double TfrmBilMoney::AmountValue() const
{
    TSLabelBtnEdit* a = HeaderEdit("AMOUNT");
    return a ? StrToAmount(std::string(a->Text)) : 0.0;
}

// The discount settles debt just as money does: 950 paid with a discount of 50 can be allocated to
// bills worth 1000.
void TfrmBilMoney::UpdateAvailable()
{
    lblAmountZF->Caption = "可分配金额 : " + amountText(AmountValue() + StrToAmount(std::string(edtYF->Text)));
}

void TfrmBilMoney::ShowBillTotals() { UpdateAvailable(); }

// Fills the grid with the partner's unfinished bills, each with nothing allocated, then adds back
// what Reopened holds. Without a partner the query is skipped and the grid is left empty apart
// from reopened bills.
void TfrmBilMoney::LoadOpenBills()
{
    const std::string uid = GetTitleValue("UID", false);
    TSClientDataSet ds;
    const bool any = !uid.empty() &&
                     DmOpenSQL("select NUMBER,Date,'" + std::string(4, ' ') + "'" +
                                   " as Memo,summary,Amount,BalanceAmount, 0 as GatherAmount,BilId,Biltype  FROM  "
                                   "d_view_VchBalance  Where  Uid=" + quoted(uid) + "and IsFinished=0" +
                                   // The bills of this window's side only: a partner we also buy from
                                   // (or sell to) has bills a receipt (payment) does not settle.
                                   (BilType == 4 ? " and Biltype in (2, 3, 43)" : " and Biltype in (12, 13, 53)") +
                                   "  order by BilId",
                               &ds);
    GrdMain->ClearRows();
    if (any) {
        ds.First();
        GrdMain->LoadFromDataSet(&ds);
    }
    // While re-settling, what this payment settled counts as open again.
    for (const auto& [bill, amount] : Reopened) {
        int r = GrdMain->FindRow("BILID", std::to_string(bill));
        // A bill this payment settled completely is finished and so missing from the query above;
        // it is fetched by its id and given a row of its own.
        if (r < 1) {
            TSClientDataSet one;
            if (!DmOpenSQL("select BilId, Biltype, Number, Date, summary, Amount, BalanceAmount from d_view_VchBalance"
                           " where BilId=" + std::to_string(bill),
                           &one))
                continue;
            r = LastDataRow() + 1;
            GrdMain->InsertRow(GrdMain->RowCount - 1);
            // The new row sits just before the grid's last row, which makes it RowCount - 2 after
            // the insertion.
            r = GrdMain->RowCount - 2;
            GrdMain->SetCellByName("BILID", r, std::to_string(bill));
            GrdMain->SetCellByName("BILTYPE", r, one.FieldByName("Biltype")->AsString());
            GrdMain->SetCellByName("NUMBER", r, one.FieldByName("Number")->AsString());
            GrdMain->SetCellByName("DATE", r, one.FieldByName("Date")->AsString());
            GrdMain->SetCellByName("SUMMARY", r, one.FieldByName("summary")->AsString());
            GrdMain->SetCellByName("AMOUNT", r, one.FieldByName("Amount")->AsString());
            GrdMain->SetCellByName("BALANCEAMOUNT", r, one.FieldByName("BalanceAmount")->AsString());
        }
        // The view's balance is already reduced by this payment. A bill of 1000 of which the
        // payment settled 300 shows 700 there and becomes 1000 again, the most it may now be
        // allocated.
        const double balance = StrToAmount(GrdMain->GetCellByName("BALANCEAMOUNT", r)) + amount;
        GrdMain->SetCellByName("BALANCEAMOUNT", r, amountText(balance));
        GrdMain->SetCellByName("GATHERAMOUNT", r, "0");
    }
}

// Keeps AccountList in step with the header edits. With a single account the whole amount goes to
// its column and the others are emptied. With several, the division made in OpenAccounts is kept
// until the amount is emptied, which drops both the division and the account.
void TfrmBilMoney::AmountOrAccountChanged()
{
    if (Loading)
        return;
    TSLabelBtnEdit* a = HeaderEdit("AMOUNT");
    TSLabelBtnEdit* b = HeaderEdit("BID");
    if (a && b) {
        auto clear = [this] {
            for (int i = 0; i < AccountList.Count(); ++i)
                AccountList.GetGridColumn(i)->ColValue.clear();
        };
        if (std::string(b->Text) != MultiAccount) {
            clear();
            if (TGridColumn* c = AccountList.ByName(std::string(b->Typeid)))
                c->ColValue = a->Text;
        } else if (std::string(a->Text).empty()) {
            // Changing the account edit would call this method again through its OnChange; Loading
            // makes that call return at once.
            Loading = true;
            b->Text = "";
            b->Typeid = "";
            Loading = false;
            clear();
        }
    }
    UpdateAvailable();
}

void TfrmBilMoney::OpenAccounts()
{
    // The opener works directly on AccountList through Params: 'R' for a posted bill, 'E' for one
    // still to be edited. If it returns false the header edits are left alone.
    TOpenerArgs args;
    args.Params = &AccountList;
    args.Kind = nDraft == 2 ? 'R' : 'E';
    if (!TOpenerTable::Instance().Open("OpenMoreAccountIO", args))
        return;
    // Without this the assignments below would run AmountOrAccountChanged, which could clear the
    // division just entered.
    Loading = true;
    TSLabelBtnEdit* a = HeaderEdit("AMOUNT");
    TSLabelBtnEdit* b = HeaderEdit("BID");
    int count = 0;
    double sum = 0;
    for (int i = 0; i < AccountList.Count(); ++i) {
        TGridColumn* c = AccountList.GetGridColumn(i);
        const double v = StrToFloatLoose(std::string(c->ColValue), "0.0000");
        if (v > 0) {
            ++count;
            sum += v;
            // Each account with money overwrites the one before, which is right when there is only
            // one; several are relabelled after the loop.
            if (b) {
                b->Text = c->Caption;
                b->Typeid = c->FieldName;
            }
        }
    }
    // With 300 in one account and 200 in another, count is 2 and the amount becomes 500. Only the
    // text turns into the marker; Typeid stays that of the last account found.
    if (b && count > 1)
        b->Text = MultiAccount;
    if (b && count == 0) {
        b->Text = "";
        b->Typeid = "";
    }
    if (a)
        a->Text = amountText(sum);
    Loading = false;
    UpdateAvailable();
}

bool TfrmBilMoney::GatherTitle()
{
    if (!TfrmBillParent::GatherTitle())
        return false;
    // The header carries the money alone; the discount goes into a line of its own in GatherRows.
    Header.amount = AmountValue();
    return true;
}

// The base's version is not called, because the grid lists bills to settle and not lines of this
// bill. Lines come from the accounts and the discount: 300 and 200 in two accounts with a discount
// of 50 make three lines. Each line copies its keys and date from Header, which must be filled
// beforehand.
void TfrmBilMoney::GatherRows()
{
    Lines.Clear();
    auto line = [this](const std::string& bid, double amount) {
        karst::documents::TDetailData* d = Lines.AddRow();
        d->Bid = bid;
        d->BilId = Header.BilId;
        d->BilType = Header.BilType;
        d->Did = Header.Did;
        d->Eid = Header.Eid;
        d->Uid = Header.Uid;
        d->Date = Header.Date;
        d->Period = Header.Period;
        d->Amount = amount;
    };
    for (int i = 0; i < AccountList.Count(); ++i) {
        TGridColumn* c = AccountList.GetGridColumn(i);
        const double v = StrToAmount(std::string(c->ColValue));
        if (std::fabs(v) > 0.00001)
            line(c->FieldName, v);
    }
    const double yf = StrToAmount(std::string(edtYF->Text));
    // The discount is booked like an account, under DiscountAccountId; without that id no line is
    // made for it.
    if (yf != 0 && !DiscountAccountId.empty())
        line(DiscountAccountId, yf);
}

// What counts as a row here is an amount in an account; allocations in the grid do not make a bill
// non-empty.
bool TfrmBilMoney::BillHasRows()
{
    for (int i = 0; i < AccountList.Count(); ++i)
        if (StrToAmount(AccountList.GetGridColumn(i)->ColValue) != 0)
            return true;
    return false;
}

// Guards both posting and 保存结算. It refuses a zero total, an allocation beyond a bill's open
// balance and allocations that together exceed the money available; leaving part of the money
// unallocated is allowed.
bool TfrmBilMoney::CheckSettlement()
{
    const double total = AmountValue() + StrToAmount(std::string(edtYF->Text));
    if (std::fabs(total) < 0.00001) {
        ShowMsgDlg(std::string("【") + (BilType == 4 ? "付款帐户" : "收款帐户") + "】金额不能为零！", "", mkError, {mbOK});
        FocusTitleEdit("AMOUNT");
        return false;
    }
    // A negative total passes without a look at the grid, as there is no money to allocate.
    if (total < 0)
        return true;
    double sum = 0;
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (Trim(GrdMain->GetCellByName("BILID", r)).empty())
            continue;
        const double balance = StrToAmount(GrdMain->GetCellByName("BALANCEAMOUNT", r));
        const double gather = StrToAmount(GrdMain->GetCellByName("GATHERAMOUNT", r));
        // The limit follows the sign of the balance: a bill open at 500 takes at most 500, and a
        // credit of -200 can be used down to -200, so -250 is refused.
        if ((balance > 0 && gather > balance) || (balance < 0 && gather < balance)) {
            ShowMsgDlg("结算金额不能大于未结算金额！", "", mkWarning, {mbOK});
            GrdMain->Row = r;
            return false;
        }
        sum += gather;
    }
    // The difference is formatted and read back as an amount, so that a tiny floating point
    // remainder does not refuse a matching allocation. With 1000 available, allocations of 1200
    // and -200 pass, while 1200 alone does not.
    if (StrToAmount(amountText(total - sum)) < 0) {
        ShowMsgDlg("可分配金额不能小于实际结算金额之和，不能过帐，请调整你的数据！", "", mkWarning, {mbOK});
        return false;
    }
    return true;
}

bool TfrmBilMoney::PostCurrentBill()
{
    // The allocations are checked before the save, since they are stored only after the bill
    // itself and would come too late to stop it.
    if (!TfrmBillParent::PostCurrentBill() || !CheckBill() || !CheckSettlement())
        return false;
    const int rc = SaveCurrentBill('S');
    // The account amounts go only after a successful save; after a refusal they are still needed
    // for another attempt.
    if (rc == 0)
        for (int i = 0; i < AccountList.Count(); ++i)
            AccountList.GetGridColumn(i)->ColValue.clear();
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

void TfrmBilMoney::AfterPosting(int newBilId)
{
    // A negative amount brings no money to settle with, so no allocation is stored.
    if (AmountValue() < 0)
        return;
    const std::string uid = Header.Uid.empty() ? GetTitleValue("UID", false) : Header.Uid;
    // The credits (returns) first: they add to what the payment brings, and
    // the server settles no bill beyond what the payment has brought so far.
    for (const bool credits : {true, false})
        for (int r = 1; r <= LastDataRow(); ++r) {
            const int src0 = StrToIntLooseSigned(GrdMain->GetCellByName("BILID", r));
            if (src0 == 0)
                continue;
            double amount = StrToAmount(GrdMain->GetCellByName("GATHERAMOUNT", r));
            if ((amount < 0) != credits)
                continue;
            // Rows with a negative id are passed on with source 0, and their amount keeps its sign
            // even for types 3 and 13.
            const int source = src0 < 0 ? 0 : src0;
            const int type = StrToIntLoose(GrdMain->GetCellByName("BILTYPE", r));
            // The grid shows returns as negative, but SaveGathering is given them with the sign
            // turned: -200 against a bill of type 13 goes out as 200.
            if (source != 0 && (type == 3 || type == 13))
                amount = -amount;
            SaveGathering(uid, GrdMain->GetCellByName("MEMO", r), newBilId, source, type, amount);
        }
}

// Distributes the available money in grid order, in two passes. Credits are used in full first and
// enlarge the money, then the positive balances are paid until it runs out. With 1000 available
// and balances of -200, 700 and 800, the first pass raises the money to 1200, and the second
// allocates 700 and then the remaining 500.
void TfrmBilMoney::btnAutoClick()
{
    double money = AmountValue() + StrToAmount(std::string(edtYF->Text));
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (Trim(GrdMain->GetCellByName("BILID", r)).empty())
            continue;
        const double balance = StrToAmount(GrdMain->GetCellByName("BALANCEAMOUNT", r));
        if (balance > 0) {
            // Earlier allocations are wiped here, so pressing the button again starts afresh.
            GrdMain->SetCellByName("GATHERAMOUNT", r, "0");
            continue;
        }
        money += std::fabs(balance);
        if (std::fabs(money) < 1e-9)
            break;
        GrdMain->SetCellByName("GATHERAMOUNT", r, amountText(balance));
    }
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (Trim(GrdMain->GetCellByName("BILID", r)).empty())
            continue;
        const double balance = StrToAmount(GrdMain->GetCellByName("BALANCEAMOUNT", r));
        if (balance < 0)
            continue;
        // The bill that uses up the money gets just the rest. The loop goes on with zero, so every
        // later positive balance is given 0.
        if (balance >= money) {
            GrdMain->SetCellByName("GATHERAMOUNT", r, amountText(money));
            money = 0;
        } else {
            GrdMain->SetCellByName("GATHERAMOUNT", r, amountText(balance));
            money -= balance;
        }
    }
}

void TfrmBilMoney::ReadBill()
{
    TfrmBillParent::ReadBill();
    // A red bill offers neither allocation nor re-settlement. This comes after the base's reading
    // because ShowBillTitle can make both buttons visible.
    if (DispState == dRed || RedDisp) {
        btnAuto->Visible = false;
        btnRGathering->Visible = false;
    }
    // The caption tells btnRGatheringClick which of its two steps comes next, so a freshly read
    // bill has to start at the first.
    btnRGathering->Caption = "重新结算";
}

bool TfrmBilMoney::ShowBillTitle()
{
    if (!TfrmBillParent::ShowBillTitle())
        return false;
    // Filling BID and AMOUNT would otherwise run AmountOrAccountChanged, which clears the account
    // columns being loaded here.
    Loading = true;
    TSClientDataSet acc;
    // The same procedure is called twice: mode "A" brings the account lines and mode "Y", further
    // down, the discount.
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("A"), Variant(BilType), Variant(OperatorID)}, &acc);
    double total = 0;
    TSLabelBtnEdit* b = HeaderEdit("BID");
    TSLabelBtnEdit* a = HeaderEdit("AMOUNT");
    if (acc.Active() && acc.RecordCount() > 0) {
        for (acc.First(); !acc.Eof(); acc.Next()) {
            const std::string bid = Trim(acc.FieldByName("Bid")->AsString());
            const double v = acc.FieldByName("Amount")->AsFloat();
            if (TGridColumn* c = AccountList.ByName(bid))
                c->ColValue = floatText(v);
            total += v;
            if (b) {
                b->Typeid = bid;
                b->Text = Trim(acc.FieldByName("bFullName")->AsString());
            }
        }
        // The loop leaves the last account in the edit, which is correct for one line; from two
        // lines on the marker replaces its name.
        if (b && acc.RecordCount() >= 2)
            b->Text = MultiAccount;
    }
    if (a)
        a->Text = floatText(total);
    TSClientDataSet y;
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("Y"), Variant(BilType), Variant(OperatorID)}, &y);
    if (y.Active() && y.RecordCount() == 1) {
        y.First();
        // Shown without its sign, whichever sign the stored line has.
        edtYF->Text = amountText(std::fabs(y.FieldByName("Amount")->AsFloat()));
    }
    Loading = false;
    if (SettleByBill) {
        btnAuto->Visible = true;
        // A draft is settled when it is posted: its allocation is still to make.
        btnAuto->Enabled = nDraft != 2;
        // Settling anew needs settlements already stored, so it is offered for a posted bill only.
        btnRGathering->Visible = nDraft == 2;
        btnRGathering->Enabled = true;
    }
    UpdateAvailable();
    return true;
}

void TfrmBilMoney::ShowBillRows()
{
    // A draft has settled nothing yet: it lists the partner's open bills,
    // as a new payment or receipt does, so that posting it settles them.
    if (nDraft != 2 && SettleByBill) {
        LoadOpenBills();
        return;
    }
    TSClientDataSet ds;
    // With 1 in @nMode and zero amounts the procedure serves as a query here: it returns the
    // settlements of this bill, which fill the grid.
    DmOpenProc("d_SaveGathering;1",
               {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode", "@Memo"},
               {Variant(""), Variant(BilId), Variant(0), Variant(0), Variant(0), Variant(1), Variant("")}, &ds);
    GrdMain->ClearRows();
    if (ds.Active() && ds.RecordCount() > 0) {
        ds.First();
        GrdMain->LoadFromDataSet(&ds);
    }
}

// One button with two steps, told apart by its caption. The first reopens the stored settlements
// for editing, the second checks them and writes them back.
void TfrmBilMoney::btnRGatheringClick()
{
    if (std::string(btnRGathering->Caption) == "重新结算") {
        // Nothing is deleted yet: the stored settlements count as open
        // until 保存结算 replaces them.
        Reopened.clear();
        for (int r = 1; r <= LastDataRow(); ++r) {
            const int bill = StrToIntLoose(GrdMain->GetCellByName("BILID", r));
            if (bill > 0)
                Reopened[bill] += StrToAmount(GrdMain->GetCellByName("GATHERAMOUNT", r));
        }
        // Reloading empties the grid and reads Reopened, so the stored amounts must have been
        // collected before this call.
        LoadOpenBills();
        btnAuto->Enabled = true;
        TGridOptions o = GrdMain->GetOptions();
        o << goEditing;
        GrdMain->SetOptions(o);
        // Opens the allocation column for typing, so the amounts can also be set by hand instead
        // of through 自动分配.
        GrdMain->SetEditCol(GrdMain->Columns->ColumnIndex("GATHERAMOUNT"), true);
        btnRGathering->Caption = "保存结算";
        return;
    }
    // On a refusal the caption stays at 保存结算, so the next click tries the second step again.
    if (!CheckSettlement())
        return;
    // One batch: the old settlements go and the new ones come, or nothing changes.
    std::string batch = "delete from d_Gathering where BilId=" + std::to_string(BilId);
    const std::string uid = GetTitleValue("UID", false);
    // The credits (returns) first, as after posting: the server settles no
    // bill beyond what the payment has brought so far.
    if (AmountValue() >= 0)
        for (const bool credits : {true, false})
            for (int r = 1; r <= LastDataRow(); ++r) {
                const int bill = StrToIntLooseSigned(GrdMain->GetCellByName("BILID", r));
                const double g = StrToAmount(GrdMain->GetCellByName("GATHERAMOUNT", r));
                // Anything under half a hundredth would be written as 0 by the rounding below, so
                // it makes no row. The sign test puts each remaining row in exactly one of the two
                // passes.
                if (bill <= 0 || std::fabs(g) < 0.005 || (g < 0) != credits)
                    continue;
                const int type = StrToIntLoose(GrdMain->GetCellByName("BILTYPE", r));
                // Type 1 marks the purchase side and 2 the sales side. It follows the settled
                // bill's own type, and only an unlisted type falls back on the kind of this
                // window.
                const int side = type == 2 || type == 3 || type == 43 ? 1 : type == 12 || type == 13 || type == 53 ? 2 : (BilType == 4 ? 1 : 2);
                batch += " insert into d_Gathering (BilId, GatherBilId, Uid, Date, Type, Amount, Memo) values (" +
                         std::to_string(BilId) + "," + std::to_string(bill) + "," + quoted(uid) + "," +
                         quoted(GetBillDate()) + "," + std::to_string(side) + "," + floatText(std::round(g * 100) / 100) +
                         "," + quoted(GrdMain->GetCellByName("MEMO", r)) + ")";
            }
    // The server holds each settlement to its rule as the batch writes it
    // (a bill listed open may have been settled from another workstation
    // meanwhile): a refusal changes nothing and the window stays in
    // 保存结算 to be corrected.
    try {
        DmExecuteSQL(batch);
    } catch (const std::exception& e) {
        ShowMsgDlg(e.what(), "", mkWarning, {mbOK});
        return;
    }
    // The new settlements are stored now; keeping the old amounts would add them to the balances
    // again at the next LoadOpenBills.
    Reopened.clear();
    info("重新结算成功！");
    btnRGathering->Caption = "重新结算";
    btnAuto->Enabled = false;
}

// Asks only while a re-settlement is begun but not saved. Answering no lets the window close with
// the stored settlements untouched, since the first step deletes nothing.
void TfrmBilMoney::MoneyCloseQuery(bool& canClose)
{
    if (!btnRGathering->Visible || std::string(btnRGathering->Caption) != "保存结算")
        return;
    const int answer = ShowMsgDlg("“" + BillTypeInfo.Name + "”数据已经发生改变，是否存盘？按[取消]键将不做任何处理返回到录入窗口",
                                  "", mkConfirmation, {mbSave, mbNo, mbCancel});
    if (answer == mrCancel) {
        canClose = false;
        return;
    }
    if (answer == mrSave) {
        // The caption still reads 保存结算 at this point, so this call runs the saving step.
        btnRGatheringClick();
        // A re-settlement the server refused keeps the window open.
        canClose = std::string(btnRGathering->Caption) != "保存结算";
    }
}

void TfrmBilMoney::tbtnNewClick()
{
    TfrmBillParent::tbtnNewClick();
    // The amounts of the bill shown before would otherwise be posted as lines of the new one.
    for (int i = 0; i < AccountList.Count(); ++i)
        AccountList.GetGridColumn(i)->ColValue.clear();
    if (SettleByBill)
        btnRGathering->Visible = false;
    btnAuto->Visible = true;
    btnAuto->Enabled = true;
    // Otherwise the next list of open bills would include those reopened for the previous payment.
    Reopened.clear();
}

TfrmBilMoney* OpenBilMoney(int billType, int bilId)
{
    auto* f = OpenBillWindow<TfrmBilMoney>(billType, bilId);
    if (!f)
        return nullptr;
    f->MLookBil->Visible = false;
    f->btnAuto->Visible = f->SettleByBill;
    // Re-settling is offered only for a posted bill that is not red, and only where settlement
    // goes by bill.
    f->btnRGathering->Visible = f->nDraft == 2 && f->SettleByBill && f->DispState != dRed && !f->RedDisp;
    return f;
}

// Posts a stored bill without opening it for the user. False means either that it could not be
// loaded or that a check or the save refused it; the window is deleted in each case.
bool AutoPostBilMoney(int billType, int bilId)
{
    auto* f = new TfrmBilMoney(Application, billType, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}
