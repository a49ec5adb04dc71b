/*
 * Runs the entry window for purchase and sale type bills, adding an invoice kind, a discount, a
 * collection date and payment over one or several accounts to the shared bill form. AccountList
 * holds the money accounts as columns, and each column's ColValue is the amount paid through that
 * account. The account and amount edits, the accounts dialog and a loaded bill write into that
 * list, and settingPayment_ keeps their change handlers quiet while code fills the edits. A grid
 * change refreshes the totals first and then the automatic receipt. Posting checks the payment
 * against the discounted total before saving, and GatherRows turns discount and payments into
 * extra bill lines.
 */
#include "uBilBuySale.h"

#include "uBilStock.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>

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
// Rounds to the number of decimals in the AmountDigit setting, or 2 when that is blank. Totals,
// payments and the lines written for them pass through here, so figures compared with each other
// carry the same precision.
double amountDigits(const std::string& text)
{
    std::string d;
    GetSystemData("AmountDigit", d);
    return StrToFloatDigits(text, IsBlank(d) ? 2 : StrToIntLoose(d));
}
const char* const MultiAccount = "现金银行多账户";

} // namespace

// Flips the LARGESS cell of the current row between 是 and 否. Grids without that column are left
// alone, and the first row is refused with a message. Callers refresh the bill's own totals
// afterwards, since only the grid's are recalculated here.
void ToggleLargess(TVibGridsM* grid)
{
    const int col = grid->Columns->ColumnIndex("LARGESS");
    if (col < 1)
        return;
    const int row = grid->Row;
    if (row == 1) {
        info("第一行的商品不能设置成赠品");
        return;
    }
    if (row < 1)
        return;
    // A cell being typed in ends first: its editor would otherwise put its
    // text (a price) back over the cells set here when it closes.
    if (TInplaceEdit* editor = grid->InplaceEditor(); editor && editor->isVisible())
        grid->HideEditor();
    // Whatever is not 否 becomes 否, so a blank cell needs two toggles to reach 是.
    if (Trim(grid->GetCells(col, row)) != "否") {
        grid->SetCells(col, row, "否");
    } else {
        grid->SetCells(col, row, "是");
        // Setting the mark zeroes every price and amount column of the row. The old figures are
        // not kept, so clearing the mark does not bring them back.
        for (int c = 1; c < grid->Columns->Count(); ++c) {
            TGridColumn* gc = grid->Columns->GetGridColumn(c);
            if (gc && (gc->Kind == colkind::Amount || gc->Kind == colkind::Price))
                grid->SetCells(c, row, "0");
        }
    }
    grid->CalcTotals();
}

// Rebuilds the list from the database, one column per account: FieldName is the account id,
// Caption its full name, Title its code. When the query gives no open data set the list stays
// empty, and every later lookup by id then finds nothing.
void LoadBankAccounts(TColumns& accounts)
{
    accounts.Clear();
    // Every cash and bank account that takes money, at any depth (the flat
    // list of every name): a bank account split into sub-accounts (银行存款
    // into its banks) pays through the sub-accounts, which the top level
    // alone would not list.
    TSClientDataSet ds;
    DmOpenProc("d_Tc_bursary;1", {"@cKind", "@cMode", "@szParID", "@szStr"},
               {Variant("L"), Variant(1), Variant(""), Variant("%")}, &ds);
    if (!ds.Active())
        return;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (TField* s = ds.FindField("SONNUM"); s && s->AsInteger() > 0)
            continue;   // a class of accounts takes no money
        const std::string id = Trim(ds.FieldByName("ID")->AsString());
        accounts.AddColumn(id, Trim(ds.FieldByName("FullName")->AsString()), colkind::Amount, -1, 0, true);
        // The account's code (AddColumn numbers its columns from 1).
        if (TGridColumn* c = accounts.ByName(id))
            c->Title = Trim(ds.FieldByName("PerSonCode")->AsString());
    }
}

// Builds the extra controls and hooks their handlers before Construct runs, because the overrides
// in this class use those controls and DefaultAccountId. Calling Construct from this body also
// lets virtual calls reach those overrides, which they would not do from the base constructor.
TfrmBilBuySale::TfrmBilBuySale(TComponent* AOwner, int ABilType, int ABilId) : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBilBuySale";
    SLabelLabel1 = new TSLabelLabel(this);
    SLabelLabel1->Name = "SLabelLabel1";
    SLabelLabel1->Parent = PanleTop;
    SLabelLabel1->CaptionName = "票据类型";
    SLabelLabel1->SetBounds(300, 58, 70, 15);
    edtBillKind = new TSLabelBtnEdit(this);
    edtBillKind->Name = "edtBillKind";
    edtBillKind->Parent = PanleTop;
    edtBillKind->Caption = "";
    edtBillKind->LabelVisible = false;
    edtBillKind->Text = "自定义";
    edtBillKind->ReadOnly = true;
    edtBillKind->SetBounds(372, 56, 100, 20);
    popBillKind = new TPopupMenu(this);
    popBillKind->Name = "popBillKind";
    // A negative kind makes an entry without a click handler, used for the separator. The click
    // passes kind and not Tag, and the two differ: 税票 has Tag 2 but kind 1, 收据 has Tag 1 but kind
    // 2.
    auto kindItem = [this](const char* name, const char* caption, int tag, int kind) {
        auto* m = new TMenuItem(popBillKind);
        m->Name = name;
        m->Caption = caption;
        m->Tag = tag;
        if (kind >= 0)
            m->OnClick = [this, kind](TObject*) { ChooseBillKind(kind); };
        popBillKind->Items->Add(m);
        return m;
    };
    MenSelfSet = kindItem("MenSelfSet", "自定义", 0, 0);
    N5 = kindItem("N5", "-", 0, -1);
    MenPj = kindItem("MenPj", "税票", 2, 1);
    MenSj = kindItem("MenSj", "收据", 1, 2);
    // The kinds open under the edit.
    edtBillKind->OnBtnClick = [this](TObject*) {
        const TPoint p = edtBillKind->ClientToScreen(Point(0, edtBillKind->Height));
        popBillKind->Popup(p.X, p.Y);
    };

    edtGatheringDate = new TSLabelEmptyDate(this);
    edtGatheringDate->Name = "edtGatheringDate";
    edtGatheringDate->Parent = PanleTop;
    edtGatheringDate->Caption = "收款日期";
    edtGatheringDate->SetBounds(560, 58, 110, 20);
    edtAccount->Caption = "付款账户";
    Nlargess = new TMenuItem(PopGrd);
    Nlargess->Name = "Nlargess";
    Nlargess->Caption = "赠品";
    Nlargess->ShortCut = ShortCut(VK_F4, {});
    Nlargess->OnClick = [this](TObject*) {
        // A bill with nDraft 2 is not changed from the grid; the same test guards the other edits
        // in this window.
        if (nDraft != 2) {
            ToggleLargess(GrdMain);
            ShowBillTotals();
            AutoAmount();
        }
    };
    PopGrd->Items->Add(Nlargess);
    edtAmount->OnBtnClick = [this](TObject*) { OpenAccounts(); };
    edtAmount->OnChange = [this](TObject*) { AmountChanged(); };
    edtAccount->OnChange = [this](TObject*) { AccountChanged(); };
    // A new discount changes the amount due, so the discounted total is shown again and the
    // automatic receipt follows it.
    edtYF->OnChange = [this](TObject*) {
        ShowBillTotals();
        AutoAmount();
    };
    GetSystemData("DefaultAccount", DefaultAccountId);
    DefaultAccountId = Trim(DefaultAccountId);
    SetToolBtn(TTootBarKinds(24255));
    Construct(ABilId);
}

// The accounts are loaded before the default account is looked up, since its name comes from the
// list. A default id that is not in the list leaves the account edit as it was.
void TfrmBilBuySale::SetupForBillType()
{
    TfrmBillParent::SetupForBillType();
    for (const char* c : {"SID", "GID", "NUM", "PRICE", "DISCOUNTPRICE", "TAXPRICE", "AMOUNT", "TAXAMOUNT",
                          "DISCOUNTAMOUNT"})
        GrdMain->Columns->SetRequired(c, true);
    LoadBankAccounts(AccountList);
    if (BilType == 12 && !DefaultAccountId.empty())
        if (TGridColumn* c = AccountList.ByName(DefaultAccountId)) {
            // The flag stops AccountChanged from running between the two assignments, when id and
            // name do not belong together yet.
            settingPayment_ = true;
            edtAccount->Typeid = DefaultAccountId;
            edtAccount->Text = c->Caption;
            settingPayment_ = false;
        }
    edtGatheringDate->Visible = BilType == 12;
}

// The flag is raised before the base class clears its fields, so that emptying them neither writes
// into AccountList nor starts the automatic receipt. It must be lowered again at the end, or later
// typing would no longer reach the accounts.
void TfrmBilBuySale::ClearForNewBill()
{
    settingPayment_ = true;
    TfrmBillParent::ClearForNewBill();
    ClearAccountAmounts();
    if (BilType == 12 && !DefaultAccountId.empty())
        if (TGridColumn* c = AccountList.ByName(DefaultAccountId)) {
            edtAccount->Typeid = DefaultAccountId;
            edtAccount->Text = c->Caption;
        }
    edtGatheringDate->DateStr = "";
    // The invoice kind stays with the next bill: its edit keeps naming it.
    edtBillKind->Text = nBillKind == 1 ? "税票" : nBillKind == 2 ? "收据" : "自定义";
    settingPayment_ = false;
}

// The invoice kind can be chosen only while the bill has no data; ChooseBillKind tests for rows
// itself as well.
void TfrmBilBuySale::SetBhaveData(bool value)
{
    if (value == BhaveData)
        return;
    TfrmBillParent::SetBhaveData(value);
    for (TMenuItem* m : {MenSelfSet, N5, MenPj, MenSj})
        m->Enabled = !value;
}

bool TfrmBilBuySale::ShowBillTitle()
{
    if (!TfrmBillParent::ShowBillTitle())
        return false;
    if (BilType == 12)
        if (TField* f = Loaded()->FindField("GatheringDate"))
            edtGatheringDate->DateStr = Trim(f->AsString());
    edtBillKind->Text = nBillKind == 1 ? "税票" : nBillKind == 2 ? "收据" : "自定义";
    return true;
}

// Loads payments with mode A and the discount with mode Y, after the base class has shown the
// goods lines. settingPayment_ stays set throughout, so filling the discount edit does not let
// AutoAmount replace the stored receipt.
void TfrmBilBuySale::ShowBillRows()
{
    TfrmBillParent::ShowBillRows();
    settingPayment_ = true;
    TSClientDataSet acc;
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("A"), Variant(BilType), Variant(OperatorID)}, &acc);
    double total = 0;
    if (acc.Active() && acc.RecordCount() > 0) {
        std::string lastBid;
        for (acc.First(); !acc.Eof(); acc.Next()) {
            const std::string bid = Trim(acc.FieldByName("Bid")->AsString());
            const double a = acc.FieldByName("Amount")->AsFloat();
            SetAccountAmount(bid, floatText(a));
            total += a;
            lastBid = bid;
        }
        acc.First();
        // Several payments are recognised by this fixed text and not by Typeid, which then merely
        // holds the last row's account. Rows of 60 and 35 show the fixed text and an amount of 95.
        edtAccount->Text = acc.RecordCount() < 2 ? Trim(acc.FieldByName("bFullName")->AsString()) : std::string(MultiAccount);
        edtAccount->Typeid = lastBid;
        edtAmount->Text = floatText(total);
    }
    TSClientDataSet y;
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("Y"), Variant(BilType), Variant(OperatorID)}, &y);
    if (y.Active() && y.RecordCount() > 0) {
        y.First();
        // The discount is shown without its sign, whichever sign it was stored with.
        edtYF->Text = amountText(std::fabs(y.FieldByName("Amount")->AsFloat()));
    }
    settingPayment_ = false;
    ShowBillTotals();
}

// Sets DiscountedTotal, which GatherRows and PostCurrentBill rely on: with AmountZF 100 and a
// discount of 5 it is 95. Masking hides the figure in the label only; the field keeps the real
// value.
void TfrmBilBuySale::ShowBillTotals()
{
    TfrmBillParent::ShowBillTotals();
    DiscountedTotal = amountDigits(floatText(AmountZF)) - amountDigits(std::string(edtYF->Text));
    lblYF->Caption = "优惠后金额 : " + (TotalsMasked() ? std::string("***") : floatText(DiscountedTotal));
}

// Adds the money lines behind the goods lines gathered by the base class. For goods of 100, a
// discount of 5, and 60 and 35 paid through two accounts, the header amount becomes 95 and three
// lines of 5, 60 and 35 are added. It uses DiscountedTotal as last computed, so ShowBillTotals has
// to run first.
void TfrmBilBuySale::GatherRows()
{
    TfrmBillParent::GatherRows();
    const double yf = StrToAmount(std::string(edtYF->Text));
    const bool discounted = edtYF->Visible && yf != 0 && !DiscountAccountId.empty();
    // The bill's amount is what is due after the discount: nothing when
    // the discount takes the whole discounted total.
    if (discounted || std::fabs(DiscountedTotal) > 1e-9)
        Header.amount = DiscountedTotal;
    // Each money line repeats the header's keys, date and period, and names its account in Bid.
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
    if (discounted)
        line(DiscountAccountId, yf);
    for (int i = 0; i < AccountList.Count(); ++i) {
        TGridColumn* c = AccountList.GetGridColumn(i);
        const double a = amountDigits(std::string(c->ColValue));
        // Accounts with a blank or zero amount, or one that rounds to zero, get no line.
        if (a > 0)
            line(c->FieldName, a);
    }
}

// Checks in turn the collection date, the base class's conditions, the payment and the discount,
// and then saves. A failed check returns false with nothing saved by this method, and those made
// here put the focus on the edit concerned where possible. The payment is settled into AccountList
// before the totals are compared, because GatherRows takes the money from that list.
bool TfrmBilBuySale::PostCurrentBill()
{
    GatheringDateText = edtGatheringDate->DateStr;
    // Money is not due before the sale it is for.
    if (BilType == 12 && !Trim(GatheringDateText).empty() && Trim(GatheringDateText) < GetBillDate()) {
        info("收款日期不能早于单据日期！");
        if (edtGatheringDate->CanFocus())
            edtGatheringDate->SetFocus();
        return false;
    }
    if (!TfrmBillParent::PostCurrentBill())
        return false;
    // No account takes money below zero (the accounts dialog refuses it
    // too): the bill would be posted with nothing paid and then settled by
    // the negative figure.
    if (StrToAmount(std::string(edtAmount->Text)) < 0) {
        info("现金银行科目不能小于0！");
        edtAmount->SetFocus();
        return false;
    }
    if (!std::string(edtAccount->Typeid).empty() && StrToAmount(std::string(edtAmount->Text)) != 0 &&
        std::string(edtAccount->Text) != MultiAccount) {
        // With a single account the list is rebuilt from the two edits, so that exactly the amount
        // shown is posted to the account shown.
        ClearAccountAmounts();
        SetAccountAmount(edtAccount->Typeid, edtAmount->Text);
        // An account that takes no money (a class of accounts, or one that
        // is gone) would drop the payment while the bill is settled by it.
        if (!AccountList.ByName(std::string(edtAccount->Typeid))) {
            info(std::string(edtAccount->Caption) + "【" + std::string(edtAccount->Text) + "】不是现金或银行的明细科目，不能过账！");
            edtAccount->SetFocus();
            return false;
        }
    }
    // Over several accounts the amount shown is typed freely, and the
    // accounts keep theirs: the accounts take the money, and the bill is
    // settled by the amount shown, so the two must be the same figure.
    if (std::string(edtAccount->Text) == MultiAccount &&
        std::fabs(AccountsTotal() - StrToAmount(std::string(edtAmount->Text))) >= 0.005) {
        info("收付款金额不等!");
        edtAmount->SetFocus();
        return false;
    }
    // An edit still open in the grid is taken in first, then the grid totals, then
    // DiscountedTotal. The two comparisons below would otherwise work on old figures.
    RecalcPendingEdit();
    GrdMain->CalcTotals();
    ShowBillTotals();
    if (amountDigits(floatText(AmountZF)) < StrToAmount(std::string(edtYF->Text))) {
        info("优惠金额不能大于折后金额！");
        edtYF->SetFocus();
        return false;
    }
    // Paying less than the amount due is allowed, paying more is not: with 95 due, 95.01 is
    // refused. The margin of 0.005 absorbs floating point residue while still catching a
    // difference of one hundredth.
    if (AccountsTotal() - DiscountedTotal >= 0.005) {
        info(std::string(edtAmount->Caption) + "不能大于优惠后金额！");
        edtAmount->SetFocus();
        return false;
    }
    if (!CheckBill())
        return false;
    int rc = SaveCurrentBill('S');
    // Result -5 is tried once more; a second failure of any sort counts as not posted.
    if (rc == -5)
        rc = SaveCurrentBill('S');
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

// Returns true when the user does not confirm a stock warning, and false when there is nothing to
// ask or the answer is yes. Bill types 2 and 13 are checked against the upper limit, 3 and 12
// against the lower one; other types, and result codes other than -1 and -2, pass without a
// question.
bool TfrmBilBuySale::CheckPickedGoods(const std::string& goodsId, const std::string& stockId, const std::string& name,
                                      char)
{
    if (!SystemSwitch(34))
        return false;
    std::string kind;
    if (BilType == 2 || BilType == 13)
        kind = "U";
    else if (BilType == 3 || BilType == 12)
        kind = "D";
    else
        return false;
    TParams out;
    const int rc = DmExecuteProc("d_jxc_StockWarnOne;1", {"@ckind", "@szSid", "@szGid", "@Num", "@War"},
                                 {Variant(kind), Variant(stockId), Variant(goodsId), Variant(0), Variant(0)}, &out);
    if (rc != -1 && rc != -2)
        return false;
    // Reads an output parameter as text, giving "0" when the procedure did not return it.
    auto value = [&out](const char* n) {
        TParam* p = out.FindParam(n);
        return p ? floatText(p->AsFloat()) : std::string("0");
    };
    const std::string text = (rc == -1 ? "所选商品的余量超过上限报警,请确定是否要继续?" : "所选商品的余量超过下限报警,请确定是否要继续?") +
                             std::string("\r商品全名：") + name + "\r当前出库存：" + value("@Num") +
                             (rc == -1 ? "\r报警上限:" : "\r报警下限:") + value("@War");
    return ShowMsgDlg(text, "提示", mkConfirmation, {mbYes, mbNo}) != mrYes;
}

// AutoAmount comes last because it works from AmountZF, which has to reflect the edited cell by
// then.
void TfrmBilBuySale::GridAfterEdit(int col, int row)
{
    TfrmBillParent::GridAfterEdit(col, row);
    GrdMain->CalcTotals();
    ShowBillTotals();
    AutoAmount();
}

// A deleted line changes the total, and with it the receipt that follows
// the total (switch 71), as an edited line does.
void TfrmBilBuySale::DeleteCurrentLine()
{
    TfrmBillParent::DeleteCurrentLine();
    AutoAmount();
}

// Lines taken from a source bill (选单) or picked change the total as an
// edited line does.
void TfrmBilBuySale::LinesTaken() { AutoAmount(); }

void TfrmBilBuySale::GridKeyEnter()
{
    TGridColumn* c = GrdMain->Columns->GetGridColumn(GrdMain->Col);
    const std::string name = c ? c->FieldName : std::string();
    // What was typed in a warehouse cell becomes the search text for the warehouse picker, before
    // the base class handles the key.
    if (name == "SPERSONCODE" || name == "SFULLNAME")
        PickLineWarehouse(GrdMain->GetCells(GrdMain->Col, GrdMain->Row));
    TfrmBillParent::GridKeyEnter();
}

void TfrmBilBuySale::GridDblClick()
{
    TfrmBillParent::GridDblClick();
    const int row = GrdMain->Row;
    // Row 0 and the last row are left out: with a RowCount of 10, rows 1 to 8 respond.
    if (row < 1 || row >= GrdMain->RowCount - 1)
        return;
    TGridColumn* c = GrdMain->Columns->GetGridColumn(GrdMain->Col);
    const std::string name = c ? c->FieldName : std::string();
    if (name == "PRICE" && nDraft != 2 && !Trim(GrdMain->GetCellByName("GID", row)).empty() && !SystemSwitch(15)) {
        // The price chooser writes the chosen price into Text1.
        std::string price, gid = GrdMain->GetCellByName("GID", row);
        TOpenerArgs a;
        a.BilType = BilType;
        a.Text1 = &price;
        a.Text2 = &gid;
        if (TOpenerTable::Instance().Open("SelectGoodsPrice", a) && !price.empty()) {
            GrdMain->SetCellByName("PRICE", row, price);
            // The rest of the line is worked out from the new price before the totals are added
            // up.
            RecalcLineFrom(GrdMain->Col, row);
            GrdMain->CalcTotals();
            ShowBillTotals();
            AutoAmount();
        }
    } else if (name == "SPERSONCODE" || name == "SFULLNAME") {
        PickLineWarehouse("");
    } else if (name == "LARGESS" && nDraft != 2) {
        ToggleLargess(GrdMain);
        ShowBillTotals();
        AutoAmount();
    }
}

// Ignored once the bill has rows. The numbers match the texts shown elsewhere for nBillKind: 0
// 自定义, 1 税票, 2 收据.
void TfrmBilBuySale::ChooseBillKind(int kind)
{
    static const char* const names[3] = {"自定义", "税票", "收据"};
    if (kind < 0 || kind > 2 || BillHasRows())
        return;
    edtBillKind->Text = names[kind];
    SetnBillKind(kind);
}

// Puts a picked warehouse into the current row, taking the first record if several come back. Id,
// code and name are written together so the row's SID agrees with what it displays. Nothing
// changes when system switch 5 is off or the picker is left without a choice.
void TfrmBilBuySale::PickLineWarehouse(const std::string& search)
{
    if (nDraft == 2)
        return;
    if (!SystemSwitch(5)) {
        info("在用户配置启用了进货销售单使用仓库后才能更改表格中仓库!");
        return;
    }
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(5, search, "", stAll, TBaseSelectOptions{}, chosen) || chosen.empty())
        return;
    const int r = GrdMain->Row;
    GrdMain->SetCellByName("SID", r, chosen[0].ID);
    GrdMain->SetCellByName("SPERSONCODE", r, chosen[0].PersonCode);
    GrdMain->SetCellByName("SFULLNAME", r, chosen[0].FullName);
    GoodsJustPicked = true;
}

// Lets the dialog work directly on AccountList, then derives the two edits from it. One account
// with money shows its own name; 60 and 35 over two accounts show the multi-account text and 95.
void TfrmBilBuySale::OpenAccounts()
{
    TOpenerArgs a;
    a.Params = &AccountList;
    // A bill with nDraft 2 opens the dialog with kind R, others with kind E.
    a.Kind = nDraft == 2 ? 'R' : 'E';
    if (!TOpenerTable::Instance().Open("OpenMoreAccountIO", a))
        return;
    // Without the flag, AmountChanged could clear the amounts just entered in the dialog and put
    // the sum on a single account.
    settingPayment_ = true;
    int count = 0;
    double sum = 0;
    TGridColumn* one = nullptr;
    for (int i = 0; i < AccountList.Count(); ++i) {
        TGridColumn* c = AccountList.GetGridColumn(i);
        const double v = StrToFloatLoose(std::string(c->ColValue), "0.0000");
        if (v > 0) {
            ++count;
            sum += v;
            one = c;
        }
    }
    if (count >= 2) {
        edtAccount->Text = MultiAccount;
    } else if (count == 1) {
        edtAccount->Typeid = one->FieldName;
        edtAccount->Text = one->Caption;
    } else {
        edtAmount->Text = "";
    }
    edtAmount->Text = amountText(sum);
    settingPayment_ = false;
}

void TfrmBilBuySale::ClearAccountAmounts()
{
    for (int i = 0; i < AccountList.Count(); ++i)
        AccountList.GetGridColumn(i)->ColValue.clear();
}

// Rounds each account before adding, as GatherRows does when it writes the lines, so the total
// checked matches the money posted.
double TfrmBilBuySale::AccountsTotal() const
{
    double paid = 0;
    for (int i = 0; i < AccountList.Count(); ++i)
        paid += amountDigits(std::string(AccountList.GetGridColumn(i)->ColValue));
    return paid;
}

double TfrmBilBuySale::AccountAmount(const std::string& accountId) const
{
    TGridColumn* c = AccountList.ByName(accountId);
    return c ? StrToAmount(std::string(c->ColValue)) : 0.0;
}

// An id that is not in the list is ignored without notice, which is why PostCurrentBill looks the
// account up again before saving.
void TfrmBilBuySale::SetAccountAmount(const std::string& accountId, const std::string& amount)
{
    if (TGridColumn* c = AccountList.ByName(accountId))
        c->ColValue = amount;
}

// With one account the typed amount replaces everything in the list. With several, typing leaves
// their shares alone and PostCurrentBill compares the sums later; emptying the amount drops all
// shares and the account, which returns the bill to single-account entry.
void TfrmBilBuySale::AmountChanged()
{
    if (settingPayment_)
        return;
    if (std::string(edtAccount->Text) != MultiAccount) {
        ClearAccountAmounts();
        SetAccountAmount(edtAccount->Typeid, edtAmount->Text);
    } else if (std::string(edtAmount->Text).empty()) {
        settingPayment_ = true;
        edtAccount->Text = "";
        edtAccount->Typeid = "";
        settingPayment_ = false;
        ClearAccountAmounts();
    }
}

// Moves the whole amount shown to the newly chosen account, clearing the one that held it before.
void TfrmBilBuySale::AccountChanged()
{
    if (settingPayment_ || std::string(edtAccount->Text) == MultiAccount)
        return;
    ClearAccountAmounts();
    SetAccountAmount(edtAccount->Typeid, edtAmount->Text);
}

// Keeps the receipt equal to the total less the discount, for instance 100 - 5 = 95, on bills of
// type 12 with switch 71 on. It steps back as soon as another account or several accounts are
// chosen, so a payment arranged by hand is not overwritten.
void TfrmBilBuySale::AutoAmount()
{
    // A bill being loaded or cleared keeps the receipt it holds: the
    // discount shown on loading a draft would set it to the whole total.
    if (settingPayment_ || nDraft == 2 || !SystemSwitch(71) || BilType != 12)
        return;
    if (std::string(edtAccount->Typeid) != DefaultAccountId || std::string(edtAccount->Text) == MultiAccount)
        return;
    // Setting the text goes through AmountChanged, which carries the new figure into AccountList.
    edtAmount->Text = floatText(AmountZF - StrToAmount(std::string(edtYF->Text)));
}

TfrmBilBuySale* OpenBilBuySale(int billType, int bilId)
{
    auto* f = OpenBillWindow<TfrmBilBuySale>(billType, bilId);
    if (!f)
        return nullptr;
    // Without a discount account there is nowhere to book a discount, so its edit and label are
    // hidden; GatherRows tests the same id before writing that line.
    if (DiscountAccountId.empty()) {
        f->edtYF->Visible = false;
        f->lblYF->Visible = false;
    }
    std::string tax;
    GetSystemData("DefaultTax", tax);
    f->GrdMain->ATax = StrToTaxRate(tax);
    // The constructor labels the account as a paying one; types 3 and 12 take money in, and the
    // amount's caption also appears in the overpayment message.
    if (billType == 3 || billType == 12) {
        f->edtAccount->Caption = "收款账户";
        f->edtAmount->Caption = "收款金额";
    }
    return f;
}

// Posts a stored bill through a window of its own and reports whether that worked. Types 21 to 29
// go to the stock bill routine. The window is created here and deleted on both paths, whether it
// failed to open or went on to post.
bool AutoPostBilBuySale(int billType, int bilId)
{
    // Stock bills are posted as their own window gathers them.
    if (billType >= 21 && billType <= 29)
        return AutoPostBilStock(billType, bilId);
    auto* f = new TfrmBilBuySale(Application, billType, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    f->Silent = true;
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}
