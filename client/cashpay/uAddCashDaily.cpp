/*
 * Builds one entry dialog for three books and saves what the cashier keys. The constructor lays
 * out the fields by Book, and a field that the book lacks stays a null pointer, which later code
 * must respect. The Show functions create the dialog on the stack, set the account, fill the
 * fields for a change and run it modally. 确定 goes to SaveEntry, which checks the input and calls
 * one of two stored procedures; PickedLine carries the voucher link from the picker to that call.
 * After an added entry the dialog either closes or is emptied for the next one.
 */
#include "uAddCashDaily.h"

#include "CashierForms.h"
#include "uBankInit.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSelectBase.h"
#include "uSelectVoucher.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

// Any mode other than 'E' becomes 'A', so later code can test for one letter. AccountId and
// EntryId are still empty here; the callers set them before the dialog is shown.
TfrmAddDailyBase::TfrmAddDailyBase(TComponent* AOwner, char mode, char book)
    : TfrmDialogParent(AOwner), Mode(mode == 'E' ? 'E' : 'A'), Book(book)
{
    SetDialogTitle(book == 'B' ? "银行流水账" : book == 'D' ? "银行对账单" : "现金流水账");
    SetClientSize(460, book == 'D' ? 354 : 330);
    lblAccount = Label(this, MainPanle, "现金科目 : ", 10, 5, 400);
    Label(this, MainPanle, "当日序号", 10, 30);
    edtNo = Edit(this, MainPanle, "edtNo", 100, 30, 80);
    edtNo->ReadOnly = true;
    // The database gives the number: tabbing passes over it.
    edtNo->TabStop = false;
    Label(this, MainPanle, "录单日期", 220, 30);
    dtpDate = DatePicker(this, MainPanle, "dtpDate", 300, 30);
    // y is the running row: each optional block uses it and adds 30, so the fields below close up.
    // 经办人 therefore stands at 90 for cash and for the statement, which have one optional block
    // each, and at 120 for the bank journal, which has both.
    int y = 60;
    // A statement line has no voucher and no opposite account, so edtVoucher and edtOtherBid stay
    // null for book 'D'.
    if (book != 'D') {
        edtVoucher = new TSLabelBtnEdit(this);
        edtVoucher->Name = "edtVoucher";
        edtVoucher->Parent = MainPanle;
        edtVoucher->Caption = "凭 证 号";
        edtVoucher->SetBounds(100, y, 120, 22);
        edtVoucher->BtnVisible = true;
        // Enter opens the list only on an empty field; after a voucher
        // number it goes on, as from every field.
        edtVoucher->OnSelectBasic = [this](TObject*, const std::string& mode, bool& done) {
            done = true;
            if (mode != "KEYDOWN" || Trim(edtVoucher->Text()).empty())
                PickVoucher();
        };
        edtVoucher->OnChange = [this](TObject*) { VoucherTextChanged(); };
        Label(this, MainPanle, "对方科目代码", 230, y);
        edtOtherBid = Edit(this, MainPanle, "edtOtherBid", 320, y, 120);
        edtOtherBid->ReadOnly = true;
        edtOtherBid->TabStop = false;
        y += 30;
    }
    // Cash has no settlement fields: edtFootType and edtFootNo stay null for book 'C'.
    if (book != 'C') {
        edtFootType = new TSLabelBtnEdit(this);
        edtFootType->Name = "edtFootType";
        edtFootType->Parent = MainPanle;
        edtFootType->Caption = "结算方式";
        edtFootType->ParaType = bSettleType;
        edtFootType->SetBounds(100, y, 120, 22);
        edtFootType->ReadOnly = true;
        Label(this, MainPanle, "结算号", 230, y);
        edtFootNo = Edit(this, MainPanle, "edtFootNo", 320, y, 120);
        y += 30;
    }
    edtEmployee = new TSLabelBtnEdit(this);
    edtEmployee->Name = "edtEmployee";
    edtEmployee->Parent = MainPanle;
    edtEmployee->Caption = "经 办 人";
    edtEmployee->ParaType = bEType;
    edtEmployee->SetBounds(100, y, 120, 22);
    y += 30;
    Label(this, MainPanle, "借方金额", 10, y);
    edtDebit = AmountEdit(this, MainPanle, "edtDebit", 100, y, 120);
    Label(this, MainPanle, "贷方金额", 230, y);
    edtLend = AmountEdit(this, MainPanle, "edtLend", 320, y, 120);
    y += 30;
    edtSummary = new TSLabelBtnEdit(this);
    edtSummary->Name = "edtSummary";
    edtSummary->Parent = MainPanle;
    edtSummary->Caption = "摘要";
    edtSummary->SetBounds(100, y, 340, 22);
    edtSummary->BtnVisible = true;
    edtSummary->OnSelectBasic = [this](TObject*, const std::string& mode, bool& done) {
        done = true;
        // A key press opens the list only on a blank summary. Any other mode opens it even over
        // text, which a choice then replaces.
        if (mode == "KEYDOWN" && !Trim(edtSummary->Text()).empty())
            return;
        // Only the first chosen record counts, and only its FullName is copied: the summary is
        // plain text and keeps no id.
        TCArray chosen;
        if (karst::forms::Internal::PickBaseRecords(11, "", "", stAll, TBaseSelectOptions{}, chosen, ' ') && !chosen.empty())
            edtSummary->Text = chosen.front().FullName;
    };
    chkContinue = new TCheckBox(this);
    chkContinue->Name = "chkContinue";
    chkContinue->Parent = BottomPanle;
    chkContinue->Caption = "连续输入";
    chkContinue->Checked = true;
    // A change concerns one stored entry, so the box is hidden. It stays checked all the same,
    // which is why the handler of 确定 tests Mode as well.
    chkContinue->Visible = Mode == 'A';
    chkContinue->SetBounds(10, 10, 90, 20);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 250, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 340, 8);
    btnOk->OnClick = [this](TObject*) {
        if (!SaveEntry())
            return;
        if (Mode == 'E' || !chkContinue->Checked)
            ModalResult = mrOk;
        else {
            ClearForNext();
            // The next entry is keyed from its day, as the first was: left
            // on 确定, Enter would offer the emptied entry for saving.
            dtpDate->SetFocus();
        }
    };
    // Leaving after continued input still gives mrOk once something was saved, so the caller of
    // ShowAddBankDaily learns that the data changed. With two entries saved and a third abandoned,
    // Saved is 2 and the result is mrOk.
    btnCancel->OnClick = [this](TObject*) { ModalResult = Saved > 0 ? mrOk : mrCancel; };
    // The cashier starts with the entry's day.
    ActiveControl = dtpDate;
}

void TfrmAddDailyBase::PickVoucher()
{
    // Before the books are started there is no voucher to take: the bank dialogs say so, the cash
    // dialog simply returns.
    if (!CashierStarted()) {
        if (Book != 'C')
            Info("出纳期初没有凭证!");
        return;
    }
    TfrmSelectVoucher::Picked p;
    // Without a choice every field stays as it was.
    if (!SelectCashierVoucher(AccountId, p))
        return;
    edtVoucher->Typeid = p.line;
    edtVoucher->Text = p.voucherNo;
    // Set after the text: a blank voucher number may run VoucherTextChanged, which clears the
    // link, and this line then puts it back.
    PickedLine = StrToInt64Def(p.line, 0);
    edtOtherBid->Text = p.otherCode;
    edtDebit->Text = AmountText(p.debit);
    edtLend->Text = AmountText(p.lend);
    edtSummary->Text = p.summary;
    // The entry records the voucher's movement: on the voucher's day.
    if (!p.date.empty())
        SetDateText(dtpDate, p.date);
}

void TfrmAddDailyBase::VoucherTextChanged()
{
    // Acts only when the text has become blank, so the number that PickVoucher writes does not
    // undo its own link. The pointer is tested because the statement has no voucher field.
    if (!edtVoucher || !Trim(edtVoucher->Text()).empty())
        return;
    // The id and the opposite account came with the voucher, so they go with it; the amounts and
    // the summary are kept.
    edtVoucher->Typeid = "";
    if (edtOtherBid)
        edtOtherBid->Text = "";
    // In a change an emptied voucher field drops the stored link.
    PickedLine = Mode == 'E' ? -1 : 0;
}

bool TfrmAddDailyBase::SaveEntry()
{
    // Exactly one of the two amounts must be positive. 50 and 0 pass; 0 and 0, 20 and 50, or -5
    // and 0 are turned down. Each failed check returns before the database is called and leaves
    // the fields filled for correction.
    const double debit = Amount(edtDebit->Text()), lend = Amount(edtLend->Text());
    if (debit < 0 || lend < 0) {
        Info("借方金额和贷方金额都不能为负数！");
        return false;
    }
    if (debit == 0 && lend == 0) {
        Info("借方金额和贷方金额不能同时为0!");
        return false;
    }
    if (debit != 0 && lend != 0) {
        Info("借方金额和贷方金额不能同时有值!");
        return false;
    }
    // The new date is checked in a change too, so no entry moves into the
    // closed days.
    const std::string date = DateText(dtpDate);
    if (!DateIsOpen(date)) {
        Info(CloseDate() + "以前的数据已经扎账,不能再录入数据！");
        return false;
    }
    // A journal entry says what it was: a summary, or the voucher it comes
    // from (the bank's statement lines and the opening items, which have no
    // voucher to pick, may go without).
    if (Book != 'D' && CashierStarted() && Trim(edtSummary->Text()).empty() &&
        (!edtVoucher || Trim(edtVoucher->Text()).empty())) {
        Info("请输入摘要或选择凭证！");
        return false;
    }
    const long long line = PickedLine;
    int rc = 0;
    // Both procedures take names and values as two lists matched by position, so a new parameter
    // needs its value at the same place. An added entry sends "0" as @Id. The statement sends 0 as
    // @BilId whatever PickedLine holds.
    if (Book == 'C')
        rc = DmExecuteProc("d_cn_SaveCashDaily;1",
                           {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                           {Variant(std::string(1, Mode)), Variant(Mode == 'E' ? EntryId : std::string("0")), Variant(date),
                            Variant(line), Variant(AccountId), Variant(Trim(edtOtherBid->Text())), Variant(Trim(edtEmployee->Typeid())),
                            Variant(edtSummary->Text.get()), Variant(debit), Variant(lend)});
    else
        rc = DmExecuteProc("d_cn_SaveBankDaily;1",
                           {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                            "@Lend", "@FootType", "@FootNo"},
                           {Variant(std::string(1, Mode)), Variant(Book == 'D' ? 1 : 0),
                            Variant(Mode == 'E' ? EntryId : std::string("0")), Variant(date), Variant(Book == 'D' ? 0LL : line),
                            Variant(AccountId), Variant(edtOtherBid ? Trim(edtOtherBid->Text()) : std::string()),
                            Variant(Trim(edtEmployee->Typeid())), Variant(edtSummary->Text.get()), Variant(debit), Variant(lend),
                            Variant(Trim(edtFootType->Typeid())), Variant(Trim(edtFootNo->Text()))});
    // A negative result is a refusal by the procedure: the fields stay filled for another try and
    // Saved does not grow. Zero and above count as saved.
    if (rc < 0) {
        Info(EntrySaveMessage(rc, CloseDate()));
        return false;
    }
    ++Saved;
    // The bank opening windows show sums of bank entries, so they are read again after a bank
    // save; a cash entry does not appear in them.
    if (Book != 'C')
        RefreshOpenBankInits();
    return true;
}

// Empties what belongs to a single entry and leaves the account and the date, so several entries
// of one day need the date only once.
void TfrmAddDailyBase::ClearForNext()
{
    if (edtVoucher) {
        edtVoucher->Text = "";
        edtVoucher->Typeid = "";
        edtOtherBid->Text = "";
    }
    // Reset outright and not left to the change handler, so the next entry cannot go out with the
    // previous voucher's line.
    PickedLine = 0;
    edtEmployee->Text = "";
    edtEmployee->Typeid = "";
    edtDebit->Text = "";
    edtLend->Text = "";
    edtSummary->Text = "";
    if (edtFootType) {
        edtFootType->Text = "";
        edtFootType->Typeid = "";
        edtFootNo->Text = "";
    }
}

// Reads the entry by EntryId, which must be set beforehand. It writes the settlement fields
// without a test and so suits only the books 'B' and 'D'.
void TfrmAddBankDaily::LoadEntry()
{
    TSClientDataSet ds;
    DmOpenProc("d_cn_GetBankDaily;1", {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
               {Variant("O"), Variant(EntryId), Variant(""), Variant(""), Variant(""), Variant(""), Variant(0), Variant(0)}, &ds);
    ds.First();
    if (ds.Eof())
        return;
    // A column that the result lacks reads as empty text. The two amounts below are read through
    // FieldByName, without such a test.
    auto text = [&ds](const char* n) {
        TField* f = ds.FindField(n);
        return f ? Trim(f->AsString()) : std::string();
    };
    SetDateText(dtpDate, text("Date"));
    edtNo->Text = text("No");
    if (edtVoucher) {
        edtVoucher->Typeid = text("VoucherId");
        edtVoucher->Text = text("VoucherStr");
        edtOtherBid->Text = text("OtherBid");
    }
    edtFootType->Typeid = text("FId");
    edtFootType->Text = text("FFullName");
    edtFootNo->Text = text("FooteNo");
    edtEmployee->Typeid = text("Eid");
    edtEmployee->Text = text("EFullName");
    edtDebit->Text = AmountText(ds.FieldByName("Debit")->AsFloat());
    edtLend->Text = AmountText(ds.FieldByName("Lend")->AsFloat());
    edtSummary->Text = text("Summary");
    // Filling the fields is not a new pick, so the link is 0. The order matters: an entry without
    // a voucher sets a blank text, for which VoucherTextChanged would hold -1 and so ask for the
    // link to be dropped.
    PickedLine = 0;
}

void ShowAddCashDaily(char mode, const std::string& accountId, const std::string& accountName, const cashier::JournalEntry* row)
{
    TfrmAddCashDaily f(Application, mode);
    f.AccountId = accountId;
    f.AccountName = accountName;
    f.lblAccount->Caption = "现金科目 : " + accountName;
    // Tests the dialog's Mode and not the argument, because the constructor has reduced it to 'A'
    // or 'E'. The fields come from the row the caller holds, with no query, whereas the bank
    // dialog reads its entry by id.
    if (f.Mode == 'E' && row) {
        f.EntryId = row->id;
        SetDateText(f.dtpDate, row->date);
        f.edtNo->Text = row->no;
        f.edtVoucher->Typeid = row->bilId;
        f.edtVoucher->Text = row->voucherNo;
        f.edtOtherBid->Text = row->otherBid;
        f.edtEmployee->Typeid = row->eid;
        f.edtEmployee->Text = row->fullName;
        f.edtDebit->Text = AmountText(row->debit);
        f.edtLend->Text = AmountText(row->lend);
        f.edtSummary->Text = row->summary;
        f.PickedLine = 0;
    }
    f.ShowModal();
}

bool ShowAddBankDaily(char mode, char book, const std::string& accountId, const std::string& accountName, const std::string& entryId)
{
    // Any book but 'D' is opened as 'B', so the layout without settlement fields never reaches
    // LoadEntry from here.
    TfrmAddBankDaily f(Application, mode, book == 'D' ? 'D' : 'B');
    f.AccountId = accountId;
    f.AccountName = accountName;
    f.EntryId = entryId;
    f.lblAccount->Caption = "现金科目 : " + accountName;
    if (f.Mode == 'E')
        f.LoadEntry();
    return f.ShowModal() == mrOk;
}

void RefreshOpenBankInits()
{
    // Once the books are started the openings are fixed, and there is nothing to refresh.
    if (CashierStarted())
        return;
    TForm* main = Application->MainForm();
    if (!main)
        return;
    // The cast picks the bank opening windows out of all MDI children. The argument true keeps
    // openings that were typed there but not saved yet.
    for (int i = 0; i < main->MDIChildCount(); ++i)
        if (auto* w = dynamic_cast<TfrmBankInit*>(main->MDIChildren(i)))
            w->LoadAccount(true);
}
