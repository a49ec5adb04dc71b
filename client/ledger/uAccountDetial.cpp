/*
 * Shows three account books, the detail ledger, the account journal and the cashier's journal,
 * with one shared window class that varies by book kind. An opener creates the window, fills its
 * conditions, asks for them unless a drill-down brought them, declares the columns and then loads
 * the rows. Loading calls one stored procedure three times, for the opening balance, the year's
 * totals and the voucher lines, and hands the results to BuildLedgerBookRows. The condition list
 * is the state shared by these steps; columns must be declared before loading because cells are
 * placed by column name.
 */
#include "uAccountDetial.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "LedgerSummaryRows.h"
#include "uBilCount.h"
#include "uLedgerConBox.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uGridNumbers.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::ledger;

namespace {

// Condition kinds of the ledger books.
constexpr int kTermBegin = 15, kTermEnd = 16, kTermInclude = 42, kTermOther = 43, kTermGiven = 45, kTermAccount = 85;

// The amount's text in the amount format, blank for zero; the grids' fast
// number text gives the same text as AmountToStr.
std::string ledgerBookAmount(double x)
{
    // Amounts under half a cent count as zero, so a rounding remainder such as 0.004 or -0.004
    // leaves the cell blank, while 0.01 is formatted.
    if (std::fabs(x) < 0.005)
        return std::string();
    return karst::grids::Internal::RoundedText(AmountFormat, x);
}

const char* ledgerBookTitle(TLedgerBookKind k)
{
    return k == TLedgerBookKind::Detail ? "明细分类账" : k == TLedgerBookKind::AccountJournal ? "科目日记账" : "出纳日记账";
}

} // namespace

TfrmLedgerBookParent::TfrmLedgerBookParent(const std::string& title, TComponent* AOwner, TLedgerBookKind kind,
                                           const TParamsList* conditions)
    : TfrmMDIParent(title, AOwner), BookKind(kind)
{
    // The window works on a list of its own. The caller's conditions are copied in, so the box and
    // the removal of a term in OpenAccountDetial change only this list.
    Params = std::make_unique<TParamsList>();
    if (conditions)
        Params->Assign(*conditions);
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件");
    tbtVoucher = AddToolButton(this, "tbtVoucher", "调阅凭证");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "退出", TBtnType::tbtClose);
    tbtCondition->OnClick = [this](TObject*) {
        if (AskConditions()) {
            // The columns are declared again before loading, because the answer on 对方科目 decides
            // whether that column shows in a journal.
            DeclareColumns();
            LoadBook();
        }
    };
    tbtVoucher->OnClick = [this](TObject*) { OpenVoucherOfRow(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenVoucherOfRow(); };
    // The voucher type names are read once per window and passed on with each load. If the query
    // fails the map stays empty and the window still opens.
    TSClientDataSet ds;
    DmOpenSQL("select Id,Name from  d_cw_CountType order by Id", &ds);
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            typeNames_[ds.FieldByName("Id")->AsInteger()] = Trim(ds.FieldByName("Name")->AsString());
}

// The include term has the same kind for all books but another caption for the cashier's journal.
// The term for the other account is left out of the detail ledger, whose column for it is always
// visible.
void TfrmLedgerBookParent::AddDefaultConditions()
{
    Params->AddTerm(kTermBegin, "开始时间", PeriodStartDate, PeriodStartDate);
    Params->AddTerm(kTermEnd, "结束时间", PeriodEndDate, PeriodEndDate);
    Params->AddTerm(kTermAccount, "会计科目", "", "");
    Params->AddTerm(kTermInclude, BookKind == TLedgerBookKind::CashierJournal ? "包括未签字凭证" : "包括未记账凭证", "否", "0");
    if (BookKind != TLedgerBookKind::Detail)
        Params->AddTerm(kTermOther, "对方科目", "不展开", "0");
}

std::string TfrmLedgerBookParent::AccountId() const { return Params->GetParamValue(kTermAccount); }

// The box edits Params directly. Its kind code is '0' for the detail ledger, '1' for the account
// journal and '3' for the cashier's journal; the condition text is renewed only when the box is
// accepted.
bool TfrmLedgerBookParent::AskConditions()
{
    const char kind = BookKind == TLedgerBookKind::Detail ? '0' : BookKind == TLedgerBookKind::AccountJournal ? '1' : '3';
    if (!AskLedgerCondition(kind, *Params))
        return false;
    ShowConditionText();
    return true;
}

void TfrmLedgerBookParent::DeclareColumns()
{
    const bool journal = BookKind != TLedgerBookKind::Detail;
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto text = [&c](const char* f, const char* cap, bool visible = true, int width = 0) {
        c.AddColumn(f, cap, colkind::Text, 0, width, visible);
    };
    auto amount = [&c](const char* f, const char* cap) { c.AddColumn(f, cap, colkind::Amount, 2, 0, true); };
    text("FIX", "行号");
    text("Month", "月", true, 22);
    text("Date", "日", true, 22);
    text("Name", "凭证编号");
    text("Summary", "凭证摘要");
    // Visible without condition in the detail ledger; in a journal it is hidden while the term is
    // "0", the default. The column exists either way, so LoadBook can fill it.
    text("Other", "对方科目", !journal || Params->GetParamValue(kTermOther) != "0");
    amount("Debit", "借方");
    amount("Lend", "贷方");
    text("DC", "方向");
    // The balance is an amount column in the journals and a text column in the detail ledger,
    // though LoadBook formats its value in the same way for both.
    if (journal)
        amount("Amount", "余额");
    else
        text("Amount", "余额");
    if (BookKind == TLedgerBookKind::CashierJournal)
        text("Casher", "出纳");
    // Hidden columns for the code: OpenVoucherOfRow reads BilId to find the voucher of the current
    // row.
    for (const char* f : {"BilId", "accounter", "Red", "RedOld"})
        text(f, f, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->RedDisplay = true;
    GrdMain->ApplyColumns();
}

// Collects the input for BuildLedgerBookRows, then writes the rows it returns to the grid. The
// columns must have been declared by then.
void TfrmLedgerBookParent::LoadBook()
{
    const char* proc = BookKind == TLedgerBookKind::CashierJournal ? "D_CW_CashDly;1" : "D_CW_SubAccount;1";
    const TProcNames names{"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"};
    // The three queries differ only in the mode: 1 for the opening balance, 2 for the year's
    // totals, 0 for the lines. Sharing the other arguments keeps them on the same account, dates
    // and include setting.
    auto call = [&](int mode, TClientDataSet& ds) {
        DmOpenProc(proc, names,
                   {Variant(AccountId()), Variant(Params->GetParamValue(kTermBegin)), Variant(Params->GetParamValue(kTermEnd)),
                    Variant(static_cast<int>(StrToIntLoose(Params->GetParamValue(kTermInclude)))), Variant(mode)},
                   &ds);
    };
    TLedgerBookInput in;
    in.kind = BookKind;
    in.beginDate = Params->GetParamValue(kTermBegin);
    in.otherMode = static_cast<int>(StrToIntLoose(Params->GetParamValue(kTermOther)));
    in.typeNames = typeNames_;
    TSClientDataSet open, year, lines;
    call(1, open);
    // With no record the side and the opening balance keep the defaults of TLedgerBookInput; the
    // year's totals below are handled alike.
    if (open.Active() && open.RecordCount() > 0) {
        in.side = Trim(open.FieldByName("DC")->AsString());
        in.QC = open.FieldByName("QC")->AsFloat();
    }
    call(2, year);
    if (year.Active() && year.RecordCount() > 0) {
        in.yearDebit = year.FieldByName("Debit")->AsFloat();
        in.yearLend = year.FieldByName("Lend")->AsFloat();
    }
    call(0, lines);
    if (lines.Active()) {
        // The fields are found once; each reads the current record.
        TField* const fPeriod = lines.FieldByName("period");
        TField* const fDate = lines.FieldByName("Date");
        TField* const fType = lines.FieldByName("counttype");
        TField* const fNo = lines.FieldByName("No");
        TField* const fMemo = lines.FieldByName("MemoAssistant");
        TField* const fDebit = lines.FieldByName("Debit");
        TField* const fLend = lines.FieldByName("Lend");
        TField* const fBilId = lines.FieldByName("BilID");
        TField* const fOther = lines.FieldByName("DFAccount");
        TField* const fOtherAll = lines.FieldByName("DFAccountAll");
        TField* const fRed = lines.FieldByName("Red");
        TField* const fRedOld = lines.FieldByName("RedOld");
        // Looked up with FindField and tested for null in the loop, because the result need not
        // have this field; CasherName is then left at its default.
        TField* const fCasher = lines.FindField("CasherName");
        in.lines.reserve(static_cast<size_t>(lines.RecordCount()));
        for (lines.First(); !lines.Eof(); lines.Next()) {
            TLedgerBookLine l;
            l.period = fPeriod->AsInteger();
            l.Date = Trim(fDate->AsString());
            l.counttype = fType->AsInteger();
            l.No = fNo->AsInteger();
            l.MemoAssistant = fMemo->AsString();
            l.Debit = fDebit->AsFloat();
            l.Lend = fLend->AsFloat();
            l.BilID = fBilId->AsInteger();
            l.DFAccount = fOther->AsString();
            l.DFAccountAll = fOtherAll->AsString();
            l.Red = fRed->AsString();
            l.RedOld = fRedOld->AsString();
            if (fCasher)
                l.CasherName = fCasher->AsString();
            in.lines.push_back(std::move(l));
        }
    }
    auto rows = BuildLedgerBookRows(in);
    // One row more than the data, for the header in row 0; data row i goes to grid row i + 1.
    GrdMain->RowCount = static_cast<int>(rows.size()) + 1;
    // Columns are found by name once, not for every cell.
    const TColumns& c = *GrdMain->Columns;
    const int cFix = c.FindColumn("FIX"), cMonth = c.FindColumn("Month"), cDate = c.FindColumn("Date"),
              cName = c.FindColumn("Name"), cSummary = c.FindColumn("Summary"), cOther = c.FindColumn("Other"),
              cDebit = c.FindColumn("Debit"), cLend = c.FindColumn("Lend"), cDC = c.FindColumn("DC"),
              cAmount = c.FindColumn("Amount"), cBilId = c.FindColumn("BilId"), cRed = c.FindColumn("Red"),
              cRedOld = c.FindColumn("RedOld"),
              cCasher = BookKind == TLedgerBookKind::CashierJournal ? c.FindColumn("Casher") : -1;
    // A book has a hundred thousand rows: each is handed to the grid whole,
    // its amounts formatted as SetCellAt would show them.
    const size_t width = static_cast<size_t>(c.Count());
    for (size_t i = 0; i < rows.size(); ++i) {
        TLedgerBookRow& r = rows[i];
        std::vector<std::string> cells(width);
        // A column index of -1 is skipped, which is how the cashier's cell drops out in the other
        // two books.
        auto put = [&cells](int col, std::string v) {
            if (col >= 0 && static_cast<size_t>(col) < cells.size())
                cells[static_cast<size_t>(col)] = std::move(v);
        };
        auto amount = [this](int col, const std::string& v) { return col >= 0 ? GrdMain->CellText(col, v) : std::string(); };
        // The texts are moved out of the row to avoid copying them, so r must not be read for
        // these fields afterwards.
        put(cFix, std::move(r.FIX));
        put(cMonth, std::move(r.Month));
        put(cDate, std::move(r.Date));
        put(cName, std::move(r.Name));
        put(cSummary, std::move(r.Summary));
        put(cOther, std::move(r.Other));
        put(cDebit, amount(cDebit, ledgerBookAmount(r.Debit)));
        put(cLend, amount(cLend, ledgerBookAmount(r.Lend)));
        put(cDC, std::move(r.DC));
        // The balance does not pass through ledgerBookAmount, so a zero balance is handed on as a
        // formatted number where a zero debit or credit is blank.
        put(cAmount, amount(cAmount, karst::grids::Internal::RoundedText(AmountFormat, r.Amount)));
        // An id of 0 is written as a blank cell; OpenVoucherOfRow relies on this to tell rows
        // without a voucher.
        put(cBilId, r.BilId ? std::to_string(r.BilId) : std::string());
        put(cRed, std::move(r.Red));
        put(cRedOld, std::move(r.RedOld));
        put(cCasher, std::move(r.Casher));
        GrdMain->SetRowTexts(static_cast<int>(i) + 1, std::move(cells));
    }
    GrdMain->RefreshRedRows();
    }

bool TfrmLedgerBookParent::OpenVoucherOfRow()
{
    const int row = GrdMain->Row;
    // The header row and rows with a blank BilId end up as id 0 and get the message instead of a
    // window.
    const long long id = row > 0 ? StrToIntLoose(Trim(GrdMain->GetCellByName("BilId", row))) : 0;
    if (id == 0) {
        ShowMsgDlg("请将光标移到有凭证的数据行上,再调阅凭证！", "", mkInformation, {mbOK});
        return false;
    }
    // The account journal opens the voucher through OpenBilCount, the other two books through the
    // dispatcher with the caption of the voucher window.
    if (BookKind == TLedgerBookKind::AccountJournal)
        karst::ledger::OpenBilCount(static_cast<int>(id), 0);
    else
        OpenFunctionByCaption(static_cast<int>(id), 0, "凭证录入");
    return true;
}

TfrmAccountDetial::TfrmAccountDetial(TComponent* AOwner, const TParamsList* conditions)
    : TfrmLedgerBookParent(ledgerBookTitle(TLedgerBookKind::Detail), AOwner, TLedgerBookKind::Detail, conditions)
{
    Name = "frmAccountDetial";
}

TfrmAccountDayDetial::TfrmAccountDayDetial(TComponent* AOwner)
    : TfrmLedgerBookParent(ledgerBookTitle(TLedgerBookKind::AccountJournal), AOwner, TLedgerBookKind::AccountJournal, nullptr)
{
    Name = "frmAccountDayDetial";
}

TfrmCasherDayDetail::TfrmCasherDayDetail(TComponent* AOwner)
    : TfrmLedgerBookParent(ledgerBookTitle(TLedgerBookKind::CashierJournal), AOwner, TLedgerBookKind::CashierJournal, nullptr)
{
    Name = "frmCasherDayDetail";
}

namespace {

// A template so that each opener gets its own window type back. On cancel the window is deleted
// before columns or data are touched, and nullptr is returned.
template <class W>
W* ledgerBookShow(W* w, bool ask)
{
    if (ask && !w->AskConditions()) {
        delete w;
        return nullptr;
    }
    w->DeclareColumns();
    w->LoadBook();
    // Needed for the path without a box, where AskConditions has not run and the condition text
    // would not be shown.
    w->ShowConditionText();
    w->Show();
    return w;
}

} // namespace

// There are three cases: no conditions means defaults and the box; conditions with the given term
// at "1" load at once; other conditions fill the box, which is still shown.
TfrmAccountDetial* OpenAccountDetial(const TParamsList* conditions)
{
    auto* w = new TfrmAccountDetial(Application, conditions);
    bool ask = true;
    if (!conditions)
        w->AddDefaultConditions();
    else if (w->Params->GetParamValue(kTermGiven) == "1") {
        // A drill-down brings its conditions: no box.
        w->Params->Remove(kTermGiven);
        ask = false;
    }
    return ledgerBookShow(w, ask);
}

TfrmAccountDayDetial* OpenAccountDayDetial()
{
    auto* w = new TfrmAccountDayDetial(Application);
    w->Params->Clear();
    // The constructor gets no conditions here, so the defaults must be added before the box opens
    // on them; the cashier's opener below follows the same order.
    w->AddDefaultConditions();
    return ledgerBookShow(w, true);
}

TfrmCasherDayDetail* OpenCasherDayDetail()
{
    auto* w = new TfrmCasherDayDetail(Application);
    w->Params->Clear();
    w->AddDefaultConditions();
    return ledgerBookShow(w, true);
}
