/*
 * Shows the cash journal ('C'), the bank journal ('B') or the bank statement ('D') with running
 * balances, and lets entries be added, changed and deleted. A condition dialog writes the account,
 * dates and filters into the window, and LoadData sends them to a stored procedure. The result
 * stays in list_: Entries holds views into it, rows_ points into Entries, and the grid asks
 * CellText for a cell when it needs one. Each layer depends on the one below, so they are dropped
 * from the grid downwards before a new list takes over. Changes go through a dialog or a procedure
 * and end in a fresh LoadData, never in an edit of the rows held.
 */
#include "uCashBankDaily.h"

#include "CashierForms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uAddCashDaily.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace cashier;

namespace {

// Besides heading the window, this text is the name OpenCashBankDailyFrom checks the operator's
// right by, so rewording it also affects the rights.
const char* cbdTitle(char kind) { return kind == 'B' ? "银行流水账" : kind == 'D' ? "银行对账单" : "现金流水账"; }

// The reconciled mark as the window keeps it: "1" or "0" for a Boolean.
std::string CheckMark(std::string text)
{
    // Text that is neither form passes unchanged, so a mark that already comes as "1" or "0" keeps
    // working where it is compared with "1".
    if (text == "True" || text == "true")
        return "1";
    if (text == "False" || text == "false")
        return "0";
    return text;
}



} // namespace

// Builds buttons, grid and columns but loads nothing, because the account and dates are set by the
// caller afterwards.
TfrmCashBankDaily::TfrmCashBankDaily(TComponent* AOwner, char kind) : TfrmMDIParent(cbdTitle(kind), AOwner, kind, nullptr)
{
    Name = "frmCashBankDaily";
    btnAdd = ToolButton(this, "btnAdd", "新增", tbtNew);
    btnModify = ToolButton(this, "btnModify", "修改", tbtEdit);
    btnDelete = ToolButton(this, "btnDelete", "删除", tbtDelete);
    btnVoucher = ToolButton(this, "btnVoucher", "调阅凭证");
    btnCondition = ToolButton(this, "btnCondition", "查询条件");
    btnPrint = ToolButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = ToolButton(this, "btnClose", "退出", tbtClose);
    btnVoucher->Visible = kind != 'D';
    btnAdd->OnClick = [this](TObject*) { AddEntry(); };
    btnModify->OnClick = [this](TObject*) { ModifyEntry(); };
    btnDelete->OnClick = [this](TObject*) { DeleteEntry(); };
    btnVoucher->OnClick = [this](TObject*) { ViewVoucher(); };
    btnCondition->OnClick = [this](TObject*) {
        if (AskConditions())
            LoadData();
    };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = cashier::ListGrid(this, PanelMain, "GrdMain");
    // The double click follows the state of the modify button, so it can't be used to get round a
    // window whose entries may only be viewed.
    GrdMain->OnDblClick = [this](TObject*) {
        if (btnModify->Enabled)
            ModifyEntry();
    };
    DeclareColumns();
}

// The grid reads its rows from the window's: they end before the window's
// members do.
TfrmCashBankDaily::~TfrmCashBankDaily() { GrdMain->ClearRows(); }

// The three kinds share one layout with parts left out: no tick column in the cash journal, no
// voucher or opposite account in the statement. FillGrid finds the columns by these names, so the
// two must be changed together.
void TfrmCashBankDaily::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    const char k = Kind;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    if (k != 'C')
        c.AddColumn("GD", "勾兑", colkind::Text, 0, 0, true);
    c.AddColumn("Date", k == 'C' ? "日期" : "结算日期", colkind::Text, 0, 0, true);
    c.AddColumn("No", "序号", colkind::Text, 0, 0, true);
    c.AddColumn("Period", "期间", colkind::Text, 0, 0, true);
    c.AddColumn("Summary", "摘要", colkind::Text, 0, 0, true);
    if (k != 'D') {
        c.AddColumn("VoucherNo", "凭证号", colkind::Text, 0, 0, true);
        c.AddColumn("OtherBid", "对方科目编号", colkind::Text, 0, 0, true);
    }
    if (k == 'B') {
        c.AddColumn("BalanceType", "结算方式", colkind::Text, 0, 0, true);
        c.AddColumn("BalanceNo", "结算号", colkind::Text, 0, 0, true);
    }
    // The statement shows the same two facts as the bank journal under other column names;
    // FillGrid feeds both pairs from the same fields.
    if (k == 'D') {
        c.AddColumn("FFullName", "结算方式", colkind::Text, 0, 0, true);
        c.AddColumn("FooteNo", "结算号", colkind::Text, 0, 0, true);
    }
    c.AddColumn("Debit", "借方金额", colkind::Amount, 0, 0, true);
    c.AddColumn("Lend", "贷方金额", colkind::Amount, 0, 0, true);
    c.AddColumn("YE", "余额", colkind::Amount, 0, 0, true);
    c.AddColumn("FullName", "经办人", colkind::Text, 0, 0, true);
    // Hidden columns that carry ids for the row. CurrentEntry reads Id and ViewVoucher reads
    // VoucherId through the grid, so they are needed although they aren't seen.
    for (const char* h : {"Eid", "BilId", "Bid", "ThisBid", "Id", "VoucherId", "IsCheck"})
        c.AddColumn(h, h, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Fetches the entries for the window's conditions, replaces all that was held of the former list,
// and rebuilds grid and condition text. It also runs after each add, change or delete.
void TfrmCashBankDaily::LoadData()
{
    TParams out;
    // A list of its own: the rows shown read from the list before, until
    // this one has come.
    auto list = std::make_unique<TSClientDataSet>();
    // Cash and bank have separate procedures. The bank one serves both bank kinds and tells them
    // apart by @Kind, 1 for the statement and 0 for the journal.
    if (Kind == 'C')
        DmOpenProc("d_cn_GetCashDaily;1",
                   {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@AmountStart", "@AmountEnd",
                    "@Direction", "@BeforYE"},
                   {Variant("A"), Variant(0), Variant(AccountId), Variant(DateStart), Variant(DateEnd), Variant(PeriodStart),
                    Variant(PeriodEnd), Variant(Amount(AmountStart)), Variant(Amount(AmountEnd)), Variant(Direction), Variant(0)},
                   list.get(), &out);
    else
        DmOpenProc("d_cn_GetBankDaily;1",
                   {"@cMode", "@Id", "@Kind", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
                   {Variant("A"), Variant(0), Variant(Kind == 'D' ? 1 : 0), Variant(AccountId), Variant(DateStart), Variant(DateEnd),
                    Variant(FootTypeId), Variant(PayedState), Variant(0)},
                   list.get(), &out);
    // The balance before the first entry comes back as an output parameter. Without it the running
    // balance starts from 0.
    const TParam* p = out.FindParam("@BeforYE");
    OpeningBalance = p ? p->AsFloat() : 0.0;
    // The grid's rows point into the entries, and they into the list.
    GrdMain->ClearRows();
    rows_.clear();
    Entries.clear();
    made_.clear();
    // The former list is destroyed by this assignment, so the views and pointers into it must be
    // gone by now. That is why the clearing above comes first.
    list_ = std::move(list);
    TSClientDataSet* ds = list_.get();
    // Reset first, because the old field pointers belonged to the former list; if the new one
    // isn't active they stay at their defaults.
    fields_ = ListFields{};
    if (ds->Active()) {
        // The values fill the structure by position, so their order must follow the order of its
        // members. The voucher number has a different field name in the cash list and in the bank
        // lists.
        fields_ = {ds->FindField("Date"),      ds->FindField("No"),       ds->FindField("Period"),
                   ds->FindField("Summary"),   ds->FindField(Kind == 'C' ? "VoucherNo" : "VoucherStr"),
                   ds->FindField("OtherBid"),  ds->FindField("Debit"),    ds->FindField("Lend"),
                   ds->FindField("FullName"),  ds->FindField("Eid"),      ds->FindField("BilId"),
                   ds->FindField("Bid"),       ds->FindField("ThisBid"),  ds->FindField("Id"),
                   ds->FindField("VoucherId"), ds->FindField("Checked"),  ds->FindField("FFullName"),
                   ds->FindField("FooteNo"),   ds->FindField("IsCheck")};
    }
    // The entries are the list's records in the order they came (the list
    // is neither sorted nor filtered). A text stored as a text is taken in
    // place; the others (a day stored as a date) are made once and kept
    // while the next entry's is the same: the entries come by date.
    const TRecordStore& store = ds->Store();
    // The smaller of the two counts is taken so that no index runs past either, and an inactive
    // list gives no entries.
    const size_t count = ds->Active() ? std::min<size_t>(store.RecordCount(), static_cast<size_t>(ds->RecordCount())) : 0;
    // Gives -1 for a field that is absent or calculated. Such a field has no column to read in the
    // store, and the helpers below then go through the field itself.
    auto columnOf = [](TField* f) { return f && !f->Calculated() ? f->StoreColumn() : -1; };
    const int cDate = columnOf(fields_.date), cSummary = columnOf(fields_.summary), cDebit = columnOf(fields_.debit),
              cLend = columnOf(fields_.lend);
    // A text as it lies in the list, or made and kept with the window.
    auto keep = [this, &store](TField* f, int col, TRecordStore::RecId rec) -> std::string_view {
        if (col >= 0 && store.Kind(col) == TStorageKind::Text)
            return store.IsNull(rec, col) ? std::string_view() : store.GetText(rec, col);
        std::string t = EntryText(f, rec);
        // Only the last made text is compared, which is enough when equal values follow each
        // other; a value that returns later is simply made again.
        if (made_.empty() || made_.back() != t)
            made_.push_back(std::move(t));
        return made_.back();
    };
    // Gives 0 for a missing field or a null. A number is read straight from the store, which
    // avoids moving the list's current record for each entry.
    auto amount = [&store, ds](TField* f, int col, TRecordStore::RecId rec) {
        if (!f)
            return 0.0;
        if (col >= 0 && store.Kind(col) != TStorageKind::Text)
            return store.IsNull(rec, col) ? 0.0 : store.GetFloat(rec, col);
        // Kept as a text (or calculated): converted as the field converts it.
        ds->SetRecNo(static_cast<int>(rec) + 1);
        return f->AsFloat();
    };
    // Sized once before filling. The rows made later point at these elements, so Entries must not
    // grow or shrink while rows_ is in use.
    Entries.resize(count);
    // The entries come by date: a day stored as a date is made a text once
    // and kept while the day stays the same.
    bool haveDay = false;
    double lastDay = 0;
    std::string_view dayText;
    for (size_t i = 0; i < count; ++i) {
        const auto rec = static_cast<TRecordStore::RecId>(i);
        ListedEntry& e = Entries[i];
        if (cDate >= 0 && !store.IsNull(rec, cDate) && store.Kind(cDate) == TStorageKind::Float) {
            const double day = store.GetFloat(rec, cDate);
            // With 300 entries spread over 20 days in date order, the day is turned into text 20
            // times instead of 300.
            if (!haveDay || day != lastDay) {
                haveDay = true;
                lastDay = day;
                dayText = made_.emplace_back(fields_.date->AsStringAt(rec));
            }
            e.date = dayText;
        } else {
            e.date = keep(fields_.date, cDate, rec);
        }
        e.summary = keep(fields_.summary, cSummary, rec);
        e.debit = amount(fields_.debit, cDebit, rec);
        e.lend = amount(fields_.lend, cLend, rec);
    }
    // FillRows works out the balance rows from the opening balance. Amounts are taken to the
    // digits set for the grid, or to 2 when that setting is 0 or less.
    FillGrid(FillRows(Kind, OpeningBalance, Entries, GrdMain->Columns->AmountDigits > 0 ? GrdMain->Columns->AmountDigits : 2));
    // Comes after the load so that the condition text describes the rows now shown.
    BuildConditions();
}

// Takes over the rows and tells the grid how to ask for their texts. Entries and fields_ must
// already belong to the new list, since the cells are read through them.
void TfrmCashBankDaily::FillGrid(std::vector<Row> rows)
{
    GrdMain->ClearRows();
    rows_ = std::move(rows);
    // One more than the rows because row 0 is the header: 3 rows give a RowCount of 4 and occupy
    // grid rows 1 to 3.
    GrdMain->RowCount = static_cast<int>(rows_.size()) + 1;
    // A year's journal has a hundred thousand rows: the grid holds none of
    // their texts but asks for the cells it shows (CellText), so what each
    // column shows is settled here once.
    const TColumns& cols = *GrdMain->Columns;
    // One slot for each declared column, indexed as the grid numbers them, so CellText needs no
    // search by name while painting.
    cellOf_.assign(static_cast<size_t>(std::max(0, cols.Count())), ColumnShows{});
    // A name that isn't among the declared columns is passed over, so an entry for a column that
    // this kind lacks does no harm.
    auto show = [this, &cols](const char* name, RowCell what, TField* field = nullptr) {
        const int c = cols.ColumnIndex(name);
        if (c >= 0 && c < static_cast<int>(cellOf_.size()))
            cellOf_[static_cast<size_t>(c)] = {what, field};
    };
    show("FIX", RowCell::LineNo);
    show("Summary", RowCell::Summary);
    show("Debit", RowCell::Debit);
    show("Lend", RowCell::Lend);
    show("YE", RowCell::Balance);
    show("Date", RowCell::Date);
    // Columns whose text is read from the list on demand. The third value leaves out those that
    // the kind doesn't declare.
    const struct {
        const char* column;
        TField* field;
        bool shown;
    } entryTexts[] = {
        {"No", fields_.no, true},
        {"Period", fields_.period, true},
        {"VoucherNo", fields_.voucherNo, Kind != 'D'},
        {"OtherBid", fields_.otherBid, Kind != 'D'},
        {"FullName", fields_.fullName, true},
        {"Eid", fields_.eid, true},
        {"BilId", fields_.bilId, true},
        {"Bid", fields_.bid, true},
        {"ThisBid", fields_.thisBid, true},
        {"Id", fields_.id, true},
        {"VoucherId", fields_.voucherId, true},
        {"GD", fields_.checked, Kind != 'C'},
        {Kind == 'B' ? "BalanceType" : "FFullName", fields_.footName, Kind != 'C'},
        {Kind == 'B' ? "BalanceNo" : "FooteNo", fields_.footNo, Kind != 'C'},
    };
    for (const auto& t : entryTexts)
        if (t.shown)
            show(t.column, RowCell::EntryText, t.field);
    // Kept apart from the table because its text goes through CheckMark, so that the cell holds
    // "1" or "0" for a Boolean.
    if (Kind != 'C')
        show("IsCheck", RowCell::IsCheck, fields_.isCheck);
    // The callback uses this window's rows each time a cell is wanted. The grid must therefore
    // drop its rows before rows_ is replaced or the window goes.
    GrdMain->SetRowSource(1, static_cast<int>(rows_.size()) + 1, [this](int c, int r) { return CellText(c, r); });
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // Colours alternate from RowColor1 on row 1 and RowColor2 on row 2. The last row is left
        // out and keeps the grid's own colour, unless it is the only one.
        if (i + 1 < rows_.size() || rows_.size() == 1)
            GrdMain->SetRowColor(r, (r % 2) ? RowColor1 : RowColor2);
    }
}

// Answers the grid for one cell. The column's slot in cellOf_ says what to show and the grid row
// less 1 gives the row, so grid row 1 reads rows_[0]. A cell outside either range is empty.
std::string TfrmCashBankDaily::CellText(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= static_cast<int>(cellOf_.size()) || ARow < 1 || ARow > static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<size_t>(ARow) - 1];
    const ColumnShows& shows = cellOf_[static_cast<size_t>(ACol)];
    switch (shows.what) {
    case RowCell::Blank: return {};
    case RowCell::LineNo: return std::to_string(ARow);
    case RowCell::Summary: return row.summary;
    // A row without amounts leaves debit and lend empty instead of showing a zero, while the
    // balance is shown in each row.
    case RowCell::Debit: return row.hasAmounts ? GrdMain->NumberText(ACol, row.debit) : std::string();
    case RowCell::Lend: return row.hasAmounts ? GrdMain->NumberText(ACol, row.lend) : std::string();
    case RowCell::Balance: return GrdMain->NumberText(ACol, row.balance);
    default: break;
    }
    // Rows that stand for no entry, such as balances and totals, have nothing further to show, and
    // the lines below would follow a null pointer.
    if (!row.entry)
        return {};
    // The distance from the start of Entries is the entry's index, and as the entries keep the
    // list's order it is the record's index too. This holds only while row.entry points into
    // Entries.
    const size_t index = static_cast<size_t>(row.entry - Entries.data());
    switch (shows.what) {
    case RowCell::Date: return std::string(row.entry->date);
    case RowCell::IsCheck: return CheckMark(EntryText(shows.field, index));
    default: return EntryText(shows.field, index);
    }
}

// Reads one field of one record as text, the index counting from 0; a missing field or list gives
// an empty text.
std::string TfrmCashBankDaily::EntryText(TField* field, size_t index) const
{
    if (!field || !list_)
        return {};
    if (!field->Calculated())
        return field->AsStringAt(static_cast<TRecordStore::RecId>(index));
    // A calculated field has a value only for the current record, so the list is moved there
    // first. Though the method is const, it leaves the list on that record.
    list_->SetRecNo(static_cast<int>(index) + 1);
    return field->AsString();
}

// Puts together one whole entry. LoadData takes only date, summary and the two amounts for each
// record, and the rest is read from the list here, when a single entry is wanted. An index past
// the end gives an entry with nothing filled in.
JournalEntry TfrmCashBankDaily::EntryAt(size_t index) const
{
    JournalEntry e;
    if (index >= Entries.size())
        return e;
    const ListedEntry& listed = Entries[index];
    e.date = listed.date;
    e.summary = listed.summary;
    e.debit = listed.debit;
    e.lend = listed.lend;
    const ListFields& f = fields_;
    e.no = EntryText(f.no, index);
    e.period = EntryText(f.period, index);
    e.voucherNo = EntryText(f.voucherNo, index);
    e.otherBid = EntryText(f.otherBid, index);
    e.fullName = EntryText(f.fullName, index);
    e.eid = EntryText(f.eid, index);
    e.bilId = EntryText(f.bilId, index);
    e.bid = EntryText(f.bid, index);
    e.thisBid = EntryText(f.thisBid, index);
    e.id = EntryText(f.id, index);
    e.voucherId = EntryText(f.voucherId, index);
    e.checked = EntryText(f.checked, index);
    e.footName = EntryText(f.footName, index);
    e.footNo = EntryText(f.footNo, index);
    // Brought to "1" or "0" here because ModifyEntry and DeleteEntry test for "1".
    e.isCheck = CheckMark(EntryText(f.isCheck, index));
    return e;
}

// Rebuilds the list of conditions from the window's members and displays it. The members are what
// the query uses; Params here only describes them, so a changed condition belongs in the member.
void TfrmCashBankDaily::BuildConditions()
{
    Params = std::make_unique<TParamsList>();
    Params->AddTerm(1, "科目", AccountName, "");
    Params->AddTerm(18, "开始时间", DateStart, "");
    Params->AddTerm(19, "结束时间", DateEnd, "");
    // Pads to two digits, so periods 3 and 12 read 03至12.
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    Params->AddTerm(42, "会计期间", Kind == 'C' ? two(PeriodStart) + "至" + two(PeriodEnd) : std::string(), "");
    // An amount range counts as set when either end is not 0; with both at 0 the condition stays
    // blank.
    const bool amounts = Kind == 'C' && (Amount(AmountStart) != 0 || Amount(AmountEnd) != 0);
    Params->AddTerm(43, "金额", amounts ? AmountStart + "至" + AmountEnd : std::string(), "");
    // The codes are those ShowCashDailyCondition stores: 1 for debit, 2 for credit, anything else
    // for both.
    Params->AddTerm(44, "借贷方向", Kind == 'C' ? (Direction == 1 ? "借方" : Direction == 2 ? "贷方" : "全部") : "", "");
    Params->AddTerm(45, "结算方式", FootTypeName, "");
    Params->AddTerm(46, "是否达账", PayedState == 1 ? "已达账" : PayedState == 2 ? "未达账" : "全部", "");
    ShowConditionText();
}

// The entry of the grid's current row, found by its id (the rows may have
// been sorted); none for balance and total rows.
std::optional<JournalEntry> TfrmCashBankDaily::CurrentEntry() const
{
    // The id is taken from the hidden column of the displayed row, not from the row's number.
    const std::string id = Trim(GrdMain->GetCellByName("Id", GrdMain->Row));
    if (id.empty())
        return std::nullopt;
    // Walks the entries until the id matches, both sides trimmed, and only then builds the full
    // entry. The cost grows with the list, which is acceptable for one click.
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Trim(EntryText(fields_.id, i)) == id)
            return EntryAt(i);
    return std::nullopt;
}

// The list is loaded again whatever the operator did in the dialog, as its outcome isn't looked
// at.
void TfrmCashBankDaily::AddEntry()
{
    if (Kind == 'C')
        ShowAddCashDaily('A', AccountId, AccountName, nullptr);
    else
        ShowAddBankDaily('A', Kind, AccountId, AccountName, "0");
    LoadData();
}

// Opens the current entry for editing unless it is reconciled or its date lies in a closed period.
// The reconciled mark is tested first, so an entry that is both gets that message.
void TfrmCashBankDaily::ModifyEntry()
{
    const std::optional<JournalEntry> e = CurrentEntry();
    if (!e)
        return;
    if (e->isCheck == "1") {
        Info("不能修改已勾兑的单据！");
        return;
    }
    if (!DateIsOpen(e->date)) {
        Info(CloseDate() + "以前的数据已经扎账，不能修改！");
        return;
    }
    // The cash dialog gets the whole entry by address, which is valid only during the call; the
    // bank dialog gets the id alone.
    const JournalEntry copy = *e;
    if (Kind == 'C')
        ShowAddCashDaily('E', AccountId, AccountName, &copy);
    else
        ShowAddBankDaily('E', Kind, AccountId, AccountName, copy.id);
    LoadData();
}

// Applies the same two refusals as ModifyEntry before asking, so the operator confirms only a
// deletion that may go ahead.
void TfrmCashBankDaily::DeleteEntry()
{
    const std::optional<JournalEntry> e = CurrentEntry();
    if (!e)
        return;
    if (e->isCheck == "1") {
        Info("不能删除已勾兑单据！");
        return;
    }
    if (!DateIsOpen(e->date)) {
        Info(CloseDate() + "以前的数据已经扎账，不能删除！");
        return;
    }
    if (!Confirm("删除数据将不可恢复，确定要删除吗？"))
        return;
    // Deletion uses the save procedures in their 'D' mode, where the id names the entry and the
    // other values are left blank or 0. The bank call sends @Kind 0 for both bank kinds.
    int rc = 0;
    if (Kind == 'C')
        rc = DmExecuteProc("d_cn_SaveCashDaily;1",
                           {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                           {Variant("D"), Variant(e->id), Variant(""), Variant(0), Variant(""), Variant(""), Variant(""), Variant(""),
                            Variant(0), Variant(0)});
    else
        rc = DmExecuteProc("d_cn_SaveBankDaily;1",
                           {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                            "@Lend", "@FootType", "@FootNo"},
                           {Variant("D"), Variant(0), Variant(e->id), Variant(""), Variant(0), Variant(""), Variant(""), Variant(""),
                            Variant(""), Variant(0), Variant(0), Variant(""), Variant("")});
    // A negative result is explained to the operator, and the list is loaded again in either case
    // so that it shows what the database now holds.
    if (rc < 0)
        Info(EntrySaveMessage(rc, CloseDate()));
    LoadData();
}

void TfrmCashBankDaily::ViewVoucher()
{
    // Taken straight from the hidden cell, without CurrentEntry, because only the number is
    // needed. A 0 means that no voucher belongs to the row.
    const int id = StrToIntLoose(Trim(GrdMain->GetCellByName("VoucherId", GrdMain->Row)));
    if (id == 0) {
        Info("此行流水账没有设置对应的会计凭证!");
        return;
    }
    OpenFunctionByCaption(id, 0, "凭证录入");
}

// The dialogs write into this window only when confirmed, so a false result leaves the earlier
// conditions in force.
bool TfrmCashBankDaily::AskConditions()
{
    return Kind == 'C' ? ShowCashDailyCondition(*this) : ShowBankDailyCondition(*this);
}

// ---- condition dialogs ------------------------------------------------------

namespace {
// The dialog at its collapsed or expanded height, centred vertically, with
// its advanced options shown only when expanded: a form grows on showing to
// hold every control it shows, so options left below a collapsed dialog's
// edge would open it expanded.
void cbdFitHeight(TForm* f, int height, const std::vector<TControl*>& advanced, bool expanded)
{
    for (TControl* c : advanced)
        c->Visible = expanded;
    f->Height = height;
    // Half of the remaining height goes above the dialog: on a screen 1080 high, a height of 186
    // gives a top of 447.
    f->Top = (int(Screen->Height) - height) / 2;
}
} // namespace

// Builds the cash conditions with the advanced ones hidden. Each advanced control has to be put in
// Advanced, or it would stay visible when the dialog is folded.
TfrmCashDailyConditon::TfrmCashDailyConditon(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmCashDailyConditon";
    SetDialogTitle("现金流水账查询条件");
    edtAccount = AccountEdit(this, MainPanle, "edtAccount", "科目", stCash, 90, 10);
    edtAccount->OnChange = [this](TObject*) {
        const std::string id = edtAccount->Typeid;
        // Cash accounts are known by the first ten characters of their id, and a shorter id fails
        // the comparison as well. An empty id passes here because Check refuses it on OK.
        if (!id.empty() && id.substr(0, 10) != "0000100003") {
            Info("必须选择现金科目！");
            edtAccount->Text = "";
            edtAccount->Typeid = "";
        }
    };
    Label(this, MainPanle, "登记日期", 10, 40);
    dtpStart = DatePicker(this, MainPanle, "dtpStart", 90, 40);
    Label(this, MainPanle, "至", 215, 40, 20);
    dtpEnd = DatePicker(this, MainPanle, "dtpEnd", 240, 40);
    // The dates begin as those of the current period; ShowCashDailyCondition replaces them when
    // the window already has dates.
    SetCurrentPeriodDates(dtpStart, dtpEnd);
    Advanced.push_back(Label(this, MainPanle, "会计期间", 10, 80));
    cbPeriodStart = new TComboBox(this);
    cbPeriodEnd = new TComboBox(this);
    int x = 90;
    for (TComboBox* cb : {cbPeriodStart, cbPeriodEnd}) {
        cb->Parent = MainPanle;
        cb->Style = csDropDownList;
        for (int i = 1; i <= 12; ++i)
            cb->Items->Add((i < 10 ? "0" : "") + std::to_string(i));
        cb->SetBounds(x, 80, 60, 22);
        x += 150;
    }
    cbPeriodStart->Name = "cbPeriodStart";
    cbPeriodEnd->Name = "cbPeriodEnd";
    // Items 0 and 11 are periods 01 and 12, so the whole year is the default. They are set before
    // the handlers are attached, which leaves the date pickers alone.
    cbPeriodStart->ItemIndex = 0;
    cbPeriodEnd->ItemIndex = 11;
    // Choosing a first period moves the start date to the first day of that period; list index 4,
    // for instance, is period 5.
    cbPeriodStart->OnChange = [this](TObject*) {
        std::string s, e;
        GetPeriodDates(cbPeriodStart->ItemIndex + 1, s, e);
        SetDateText(dtpStart, s);
    };
    cbPeriodEnd->OnChange = [this](TObject*) {
        std::string s, e;
        GetPeriodDates(cbPeriodEnd->ItemIndex + 1, s, e);
        SetDateText(dtpEnd, e);
        // An end before the start pulls the start back with it: with 05 to 03 chosen, the start
        // becomes 03. Its handler is called directly so that the start date follows.
        if (cbPeriodEnd->ItemIndex < cbPeriodStart->ItemIndex) {
            cbPeriodStart->ItemIndex = cbPeriodEnd->ItemIndex;
            cbPeriodStart->OnChange(cbPeriodStart);
        }
    };
    Advanced.push_back(Label(this, MainPanle, "金额", 10, 110));
    edtAmountStart = AmountEdit(this, MainPanle, "edtAmountStart", 90, 110, 100);
    edtAmountEnd = AmountEdit(this, MainPanle, "edtAmountEnd", 240, 110, 100);
    edtAmountStart->Text = "0";
    edtAmountEnd->Text = "0";
    rbDebit = new TRadioButton(this);
    rbLend = new TRadioButton(this);
    rbAll = new TRadioButton(this);
    x = 90;
    for (auto [rb, cap] : {std::pair{rbDebit, "借方"}, {rbLend, "贷方"}, {rbAll, "全部"}}) {
        rb->Parent = MainPanle;
        rb->Caption = cap;
        rb->SetBounds(x, 140, 60, 20);
        x += 70;
    }
    rbAll->Checked = true;
    for (TControl* c : std::initializer_list<TControl*>{cbPeriodStart, cbPeriodEnd, edtAmountStart, edtAmountEnd, rbDebit,
                                                        rbLend, rbAll})
        Advanced.push_back(c);
    // 高级选项 last in the focus order: Enter after the last condition goes
    // to 确定.
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 200, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 285, 8);
    btnAdvance = Button(this, BottomPanle, "btnAdvance", "高级选项∨", 10, 8, 90);
    btnAdvance->OnClick = [this](TObject*) { ToggleAdvanced(); };
    cbdFitHeight(this, 186, Advanced, false);
    btnOk->OnClick = [this](TObject*) {
        // ModalResult is set only when the check passes, so after a refusal the dialog stays open
        // with what was entered.
        if (Check())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Switches between the short and the full dialog. Opening offers the current period; folding puts
// the options back to values that exclude nothing, so hidden ones can't narrow the query unseen.
void TfrmCashDailyConditon::ToggleAdvanced()
{
    Expanded = !Expanded;
    btnAdvance->Caption = Expanded ? "高级选项∧" : "高级选项∨";
    cbdFitHeight(this, Expanded ? 369 : 186, Advanced, Expanded);
    if (Expanded) {
        // The list counts from 0 and periods from 1, so period 5 is item 4.
        cbPeriodStart->ItemIndex = GetCurrentPeriod() - 1;
        cbPeriodEnd->ItemIndex = GetCurrentPeriod() - 1;
    } else {
        cbPeriodStart->ItemIndex = 0;
        cbPeriodEnd->ItemIndex = 11;
        edtAmountStart->Text = "0";
        edtAmountEnd->Text = "0";
        rbAll->Checked = true;
    }
}

// Tests the conditions in order and stops at the first fault with a message, which leaves the
// dialog open.
bool TfrmCashDailyConditon::Check()
{
    if (Trim(edtAccount->Typeid()).empty()) {
        Info("请选择科目");
        return false;
    }
    if (dtpEnd->Date < dtpStart->Date) {
        Info("开始日期不能能大于结束日期！");
        return false;
    }
    std::string s, e;
    GetPeriodDates(cbPeriodStart->ItemIndex + 1, s, e);
    // Compares texts, which orders dates properly only if both are written alike with year, month
    // and day in that order. With the dialog folded the first period is 01, so the start date
    // can't precede the first period. If the period has no dates, the test is skipped.
    if (!s.empty() && DateText(dtpStart) < s) {
        Info("开始日期不能小于会计期间的日期范围！");
        return false;
    }
    return true;
}

// The bank counterpart of the cash dialog. The settlement type is always in view, and only the
// choice of reconciled state is folded away.
TfrmBankDailyCondition::TfrmBankDailyCondition(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmBankDailyCondition";
    SetDialogTitle("查询条件");
    edtAccount = AccountEdit(this, MainPanle, "edtAccount", "科目", stBank, 90, 10);
    edtAccount->OnChange = [this](TObject*) {
        const std::string id = edtAccount->Typeid;
        // The same test as for cash, with the ten characters that bank accounts begin with.
        if (!id.empty() && id.substr(0, 10) != "0000100004") {
            Info("必须选择银行科目！");
            edtAccount->Text = "";
            edtAccount->Typeid = "";
        }
    };
    Label(this, MainPanle, "开始时间", 10, 40);
    dtpStart = DatePicker(this, MainPanle, "dtpStart", 90, 40);
    Label(this, MainPanle, "结束时间", 10, 70);
    dtpEnd = DatePicker(this, MainPanle, "dtpEnd", 90, 70);
    SetCurrentPeriodDates(dtpStart, dtpEnd);
    edtFootType = new TSLabelBtnEdit(this);
    edtFootType->Name = "edtFootType";
    edtFootType->Parent = MainPanle;
    edtFootType->Caption = "结算方式";
    edtFootType->ParaType = bSettleType;
    edtFootType->SetBounds(90, 100, 180, 22);
    // The text can't be typed over, which keeps it from drifting apart from the id stored beside
    // it.
    edtFootType->ReadOnly = true;
    rbPayed = new TRadioButton(this);
    rbOpen = new TRadioButton(this);
    rbAll = new TRadioButton(this);
    int x = 90;
    for (auto [rb, cap] : {std::pair{rbPayed, "已达账"}, {rbOpen, "未达账"}, {rbAll, "全部"}}) {
        rb->Parent = MainPanle;
        rb->Caption = cap;
        rb->SetBounds(x, 135, 70, 20);
        x += 80;
    }
    rbAll->Checked = true;
    Advanced = {rbPayed, rbOpen, rbAll};
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 200, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 285, 8);
    btnAdvance = Button(this, BottomPanle, "btnAdvance", "高级选项∨", 10, 8, 90);
    btnAdvance->OnClick = [this](TObject*) {
        Expanded = !Expanded;
        btnAdvance->Caption = Expanded ? "高级选项∧" : "高级选项∨";
        // Only the height and the three options change: 302 when open, 242 when folded.
        cbdFitHeight(this, Expanded ? 302 : 242, Advanced, Expanded);
    };
    cbdFitHeight(this, 242, Advanced, false);
    btnOk->OnClick = [this](TObject*) {
        if (Check())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// An account and a start no later than the end are all that is required; one day as both start and
// end is allowed.
bool TfrmBankDailyCondition::Check()
{
    if (Trim(edtAccount->Typeid()).empty()) {
        Info("请选择银行科目！");
        return false;
    }
    if (dtpEnd->Date < dtpStart->Date) {
        Info("开始日期不能大于结束日期！");
        return false;
    }
    return true;
}

// Fills the dialog from the window, runs it, and copies the answers back on OK. Nothing is loaded
// here; the caller does that on true.
bool ShowCashDailyCondition(TfrmCashBankDaily& w)
{
    TfrmCashDailyConditon d(Application);
    d.edtAccount->Text = w.AccountName;
    d.edtAccount->Typeid = w.AccountId;
    // Without earlier dates the pickers keep the current period that the dialog's constructor gave
    // them.
    if (!w.DateStart.empty()) {
        SetDateText(d.dtpStart, w.DateStart);
        SetDateText(d.dtpEnd, w.DateEnd);
    }
    // Leaving before the first assignment keeps all the window's conditions as they were, with no
    // mixture of old and new.
    if (d.ShowModal() != mrOk)
        return false;
    w.AccountName = d.edtAccount->Text;
    w.AccountId = d.edtAccount->Typeid;
    w.DateStart = DateText(d.dtpStart);
    w.DateEnd = DateText(d.dtpEnd);
    w.AmountStart = d.edtAmountStart->Text;
    w.AmountEnd = d.edtAmountEnd->Text;
    // Stored as period numbers from 1 to 12, one more than the list index.
    w.PeriodStart = d.cbPeriodStart->ItemIndex + 1;
    w.PeriodEnd = d.cbPeriodEnd->ItemIndex + 1;
    // 1 is debit, 2 is credit and 0 is both, the codes that LoadData sends and BuildConditions
    // puts into words.
    w.Direction = d.rbDebit->Checked ? 1 : d.rbLend->Checked ? 2 : 0;
    return true;
}

// Works as ShowCashDailyCondition does, for both bank kinds, and also carries the settlement type
// in, so that a second query starts from the last choice.
bool ShowBankDailyCondition(TfrmCashBankDaily& w)
{
    TfrmBankDailyCondition d(Application);
    d.edtAccount->Text = w.AccountName;
    d.edtAccount->Typeid = w.AccountId;
    d.edtFootType->Text = w.FootTypeName;
    d.edtFootType->Typeid = w.FootTypeId;
    if (!w.DateStart.empty()) {
        SetDateText(d.dtpStart, w.DateStart);
        SetDateText(d.dtpEnd, w.DateEnd);
    }
    if (d.ShowModal() != mrOk)
        return false;
    w.AccountName = d.edtAccount->Text;
    w.AccountId = d.edtAccount->Typeid;
    w.FootTypeId = d.edtFootType->Typeid;
    w.FootTypeName = d.edtFootType->Text;
    w.DateStart = DateText(d.dtpStart);
    w.DateEnd = DateText(d.dtpEnd);
    // 1 is reconciled, 2 is open and 0 is both; BuildConditions words the same codes.
    w.PayedState = d.rbPayed->Checked ? 1 : d.rbOpen->Checked ? 2 : 0;
    return true;
}

TfrmCashBankDaily* OpenCashBankDaily(char kind)
{
    // A letter other than 'B' or 'D' opens the cash journal, so the rest of the window can count
    // on one of three kinds.
    if (kind != 'B' && kind != 'D')
        kind = 'C';
    auto* f = new TfrmCashBankDaily(Application, kind);
    // The start of the books is tested first, so the conditions aren't asked for when it fails.
    // The window already exists because the dialog stores its answers in it; it is deleted here
    // before being shown.
    if (!RequireCashierStarted() || !f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}

// Opens the book for an account given by the caller, without asking for conditions, so the other
// conditions keep the window's initial values.
TfrmCashBankDaily* OpenCashBankDailyFrom(char kind, const std::string& accountId, const std::string& accountName)
{
    // Opened from the bank openings, the book still needs the operator's
    // right to it, and takes that function's rights.
    if (!CheckRight(cbdTitle(kind))) {
        Info(NoRightMessage);
        return nullptr;
    }
    auto* f = new TfrmCashBankDaily(Application, kind);
    // Set before LoadRights, and to the same text that CheckRight was asked about, so that the
    // rights loaded are those of that book.
    f->ModuleCaption = cbdTitle(kind);
    f->LoadRights();
    f->AccountId = accountId;
    f->AccountName = accountName;
    f->btnVoucher->Visible = false;
    // The account is fixed by the caller, so the operator isn't offered a way to choose another.
    f->btnCondition->Visible = false;
    // Once the books are started the opening items can only be viewed.
    if (CashierStarted()) {
        // Done after LoadRights, so loading the rights can't switch these buttons on again.
        // Disabling btnModify also stops the double click from opening an entry.
        f->btnAdd->Enabled = false;
        f->btnDelete->Enabled = false;
        f->btnModify->Enabled = false;
    }
    f->LoadData();
    f->Show();
    return f;
}
