/*
 * Runs two ledger summary windows, a trial balance and a general ledger, on a shared base that
 * owns the conditions, the toolbar and the grid. An opener builds the window, settles the
 * conditions, declares the columns, loads the rows and then shows it. Loading reads a stored
 * procedure into account figures, lets a row builder filter and arrange them, and writes the
 * result to the grid by column name, so the columns have to exist first. Drilling down turns the
 * current grid row back into a condition list for the detail ledger.
 */
#include "uAccountBalence.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uLedgerConBox.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>

using namespace karst::ledger;

namespace {

// Keys of the condition terms. The same numbers index Params and the lists built for the detail
// ledger, so a changed value affects both sides of a drill-down.
constexpr int kSumFirst = 1, kSumLast = 2, kSumBegin = 15, kSumEnd = 16, kSumInclude = 42, kSumLeaves = 43,
              kSumLevelFrom = 44, kSumLevelTo = 45, kSumPeriodFrom = 48, kSumPeriodTo = 49, kSumAccount = 85;

// An amount column: the set's decimals, right-aligned.
void ledgerAmountColumn(TColumns& c, const char* field, const char* caption)
{
    c.AddColumn(field, caption, colkind::Amount, AmountDecimals, 0, true);
}

std::string ledgerSumAmount(double x)
{
    // AmountToStr writes into an out-parameter; returning the text lets the row loops format an
    // amount inside the SetCellByName call.
    std::string s;
    AmountToStr(s, x);
    return s;
}

std::string ledgerSumIndent(const std::string& id)
{
    // Gives LevelIndent the shape of a plain function from account id to text, which both row
    // builders take as a callback.
    std::string s;
    LevelIndent(id, s);
    return s;
}

} // namespace

// Sets up everything the two windows have in common. Columns and rows are left to ledgerSumOpen,
// because they belong to the derived classes, which are not yet constructed here.
TfrmLedgerSummaryParent::TfrmLedgerSummaryParent(const std::string& title, TComponent* AOwner, bool generalLedger)
    : TfrmMDIParent(title, AOwner), generalLedger_(generalLedger)
{
    Params = std::make_unique<TParamsList>();
    // AddTerm takes the text to show and then the stored value. They are equal for dates but
    // differ for choices, such as "否" stored as "0"; the loading code reads the stored value.
    Params->AddTerm(kSumBegin, "开始时间", PeriodStartDate, PeriodStartDate);
    Params->AddTerm(kSumEnd, "结束时间", PeriodEndDate, PeriodEndDate);
    Params->AddTerm(kSumFirst, "开始科目", "", "");
    Params->AddTerm(kSumLast, "结束科目", "", "");
    // A range may start or end at a parent account (its sub-accounts follow it).
    Params->SetSelectOptions(kSumFirst, TBaseSelectOptions{pSelectClass});
    Params->SetSelectOptions(kSumLast, TBaseSelectOptions{pSelectClass});
    Params->AddTerm(kSumInclude, "包括未记账凭证", "否", "0");
    Params->SetEditKind(kSumInclude, 1);
    Params->AddTerm(kSumLeaves, "只显示末级科目", "否", "0", false);
    Params->AddTerm(kSumLevelFrom, "开始级次", "1", "0", false);
    // The stored level is one less than the level shown: "9" is kept as "8", and the start level
    // "1" as "0". The defaults therefore span levels 1 to 9.
    Params->AddTerm(kSumLevelTo, "结束级次", "9", "8", false);
    if (generalLedger) {
        // Only the general ledger has a period range. The end value "0", shown as "本月", is a
        // marker that LoadRows replaces with the current period.
        Params->AddTerm(kSumPeriodFrom, "开始会计期间", "01", "1", false);
        Params->AddTerm(kSumPeriodTo, "结束会计期间", "本月", "0", false);
    }
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件");
    tbtDetail = AddToolButton(this, "tbtDetail", "明细账");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", generalLedger ? "关闭" : "退出", TBtnType::tbtClose);
    // Declining the box leaves the loaded rows as they are. The columns do not depend on the
    // conditions, so a reload fills the existing ones again.
    tbtCondition->OnClick = [this](TObject*) {
        if (AskConditions())
            LoadRows();
    };
    tbtDetail->OnClick = [this](TObject*) { DrillDown(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { DrillDown(); };
}

// Returns false when the box is not confirmed, and then leaves the condition text alone.
// ledgerSumOpen relies on that result to drop a window that was never shown.
bool TfrmLedgerSummaryParent::AskConditions()
{
    if (!AskRangeCondition(*Params, '0'))
        return false;
    ShowConditionText();
    return true;
}

// Converts the stored level terms into the filter that both row builders take. Levels stay
// zero-based here.
TLedgerLevelFilter TfrmLedgerSummaryParent::LevelFilter() const
{
    TLedgerLevelFilter f;
    f.leavesOnly = Params->GetParamValue(kSumLeaves) == "1";
    f.startLevel = static_cast<int>(StrToIntLoose(Params->GetParamValue(kSumLevelFrom)));
    // The levels are the combos' item indexes: 0 is level 1, a real choice;
    // only a condition without a value means all levels.
    const std::string to = Trim(Params->GetParamValue(kSumLevelTo));
    // A blank value gives 8, the same as choosing level 9, while "0" stays 0 and ends the range at
    // level 1. Testing for zero instead of blank would lose that choice.
    f.endLevel = to.empty() ? 8 : static_cast<int>(StrToIntLoose(to));
    return f;
}

// Asks the derived window for conditions and opens the detail ledger with them. False means the
// current row has nothing to drill into. The list is owned here and destroyed on return, so the
// opened function is only lent the pointer.
bool TfrmLedgerSummaryParent::DrillDown()
{
    auto list = DrillDownConditions();
    if (!list)
        return false;
    OpenFunctionByCaption(0, 0, "明细分类账", list.get());
    return true;
}

TfrmAccountBalence::TfrmAccountBalence(TComponent* AOwner) : TfrmLedgerSummaryParent("科目发生及余额表", AOwner, false)
{
    Name = "frmAccountBalence";
}

// The field names are the keys LoadRows writes by, so a rename must be made in both places. DC1
// and DC2 share a caption and are told apart only by name.
void TfrmAccountBalence::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto text = [&c](const char* f, const char* cap, int width = 0, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, width, visible);
    };
    auto amount = [&c](const char* f, const char* cap) { ledgerAmountColumn(c, f, cap); };
    text("FIX", "行号");
    text("Personcode", "科目编码");
    text("Fullname", "科目名称", 200);
    text("DC1", "方向", 20);
    amount("InitAmount", "期初金额");
    amount("DNow", "本期借方");
    amount("CNow", "本期贷方");
    amount("DebitLj", "累计借方");
    amount("LendLj", "累计贷方");
    text("DC2", "方向", 20);
    amount("EndAmount", "期末余额");
    // Hidden, but needed: DrillDownConditions reads the account id back from this cell.
    text("ID", "ID", 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Reads one record per account, has the builder turn them into display rows, and rewrites the
// grid.
void TfrmAccountBalence::LoadRows()
{
    TSClientDataSet ds;
    // Names and values are parallel lists, so their order must match.
    DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
               {Variant(Params->GetParamValue(kSumBegin)), Variant(Params->GetParamValue(kSumEnd)),
                Variant(Params->GetParamValue(kSumFirst)), Variant(Params->GetParamValue(kSumLast)),
                Variant(static_cast<int>(StrToIntLoose(Params->GetParamValue(kSumInclude))))},
               &ds);
    std::vector<TLedgerAccountFigures> accounts;
    // If the dataset did not open, the account list stays empty and the builder still runs on it.
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TLedgerAccountFigures a;
            a.Personcode = Trim(ds.FieldByName("Personcode")->AsString());
            a.Fullname = ds.FieldByName("Fullname")->AsString();
            a.ID = Trim(ds.FieldByName("ID")->AsString());
            a.Sonnum = ds.FieldByName("Sonnum")->AsInteger();
            a.Leveal = ds.FieldByName("Leveal")->AsInteger();
            a.InitAmount = ds.FieldByName("InitAmount")->AsFloat();
            a.D2 = ds.FieldByName("D2")->AsFloat();
            a.C2 = ds.FieldByName("C2")->AsFloat();
            a.DebitLj = ds.FieldByName("DebitLj")->AsFloat();
            a.LendLj = ds.FieldByName("LendLj")->AsFloat();
            a.EndAmount = ds.FieldByName("EndAmount")->AsFloat();
            accounts.push_back(a);
        }
    // The level filter is not a procedure parameter; it takes effect only in this step.
    const auto rows = BuildTrialBalanceRows(accounts, LevelFilter(), ledgerSumIndent);
    // Row 0 is kept free of data, so 3 result rows need a RowCount of 4 and fill rows 1 to 3. No
    // results leave a RowCount of 1.
    GrdMain->RowCount = static_cast<int>(rows.size()) + 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const auto& r = rows[i];
        GrdMain->SetCellByName("FIX", n, r.FIX);
        GrdMain->SetCellByName("Personcode", n, r.Personcode);
        GrdMain->SetCellByName("Fullname", n, r.Fullname);
        GrdMain->SetCellByName("DC1", n, r.DC1);
        GrdMain->SetCellByName("InitAmount", n, ledgerSumAmount(r.InitAmount));
        GrdMain->SetCellByName("DNow", n, ledgerSumAmount(r.DNow));
        GrdMain->SetCellByName("CNow", n, ledgerSumAmount(r.CNow));
        GrdMain->SetCellByName("DebitLj", n, ledgerSumAmount(r.DebitLj));
        GrdMain->SetCellByName("LendLj", n, ledgerSumAmount(r.LendLj));
        GrdMain->SetCellByName("DC2", n, r.DC2);
        GrdMain->SetCellByName("EndAmount", n, ledgerSumAmount(r.EndAmount));
        GrdMain->SetCellByName("ID", n, r.ID);
    }
}

// Carries this window's dates and voucher choice over to the detail ledger, narrowed to the
// account on the current row.
std::unique_ptr<TParamsList> TfrmAccountBalence::DrillDownConditions() const
{
    const int row = GrdMain->Row;
    // Row 0 holds no account, and a row with a blank ID cannot be drilled into; both end in a null
    // list.
    const std::string id = row > 0 ? Trim(GrdMain->GetCellByName("ID", row)) : std::string();
    if (id.empty())
        return nullptr;
    auto list = std::make_unique<TParamsList>();
    list->AddTerm(kSumBegin, "开始时间", Params->GetParamValue(kSumBegin), Params->GetParamValue(kSumBegin));
    list->AddTerm(kSumEnd, "结束时间", Params->GetParamValue(kSumEnd), Params->GetParamValue(kSumEnd));
    // Trimmed because the builder is given an indent function, and leading spaces would not belong
    // in an account name.
    list->AddTerm(kSumAccount, "会计科目", Trim(GrdMain->GetCellByName("Fullname", row)), id);
    list->AddTerm(kSumInclude, "包括未记账凭证", Params->GetParamValue(kSumInclude), Params->GetParamValue(kSumInclude));
    // The end-level key is reused here under another caption with a fixed "1"; it does not carry
    // this window's end level.
    list->AddTerm(kSumLevelTo, "bCustom04", "1", "1", false);
    return list;
}

TfrmGeneralLedger::TfrmGeneralLedger(TComponent* AOwner) : TfrmLedgerSummaryParent("总分类账", AOwner, true)
{
    Name = "frmGeneralLedger";
}

void TfrmGeneralLedger::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto text = [&c](const char* f, const char* cap, int width = 0, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, width, visible);
    };
    text("FIX", "行号");
    text("Fullname", "科目名称", 200);
    text("Personcode", "科目编码");
    text("Period", "期间");
    text("Summary", "摘要");
    auto amount = [&c](const char* f, const char* cap) { ledgerAmountColumn(c, f, cap); };
    amount("Debit", "借方");
    amount("Lend", "贷方");
    text("DC", "方向", 20);
    amount("Ye", "期末余额");
    // Hidden cells for DrillDownConditions: the account id, the month and the account name to pass
    // on.
    for (const char* f : {"ID", "Month", "name"})
        text(f, f, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// The procedure receives only the account range and the voucher choice. Each record brings twelve
// months of figures, and the builder applies the period range and the level filter.
void TfrmGeneralLedger::LoadRows()
{
    int from = static_cast<int>(StrToIntLoose(Params->GetParamValue(kSumPeriodFrom)));
    int to = static_cast<int>(StrToIntLoose(Params->GetParamValue(kSumPeriodTo)));
    const int current = CurrentPeriod;
    // Zero stands for the current period at either end. With the defaults "1" and "0" in period 5,
    // the range becomes 1 to 5.
    if (from == 0)
        from = current;
    if (to == 0)
        to = current;
    TSClientDataSet ds;
    DmOpenProc("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
               {Variant(Params->GetParamValue(kSumFirst)), Variant(Params->GetParamValue(kSumLast)),
                Variant(static_cast<int>(StrToIntLoose(Params->GetParamValue(kSumInclude))))},
               &ds);
    std::vector<TLedgerAccountFigures> accounts;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TLedgerAccountFigures a;
            a.Personcode = Trim(ds.FieldByName("Personcode")->AsString());
            a.Fullname = ds.FieldByName("Fullname")->AsString();
            a.ID = Trim(ds.FieldByName("ID")->AsString());
            a.Sonnum = ds.FieldByName("Sonnum")->AsInteger();
            a.Leveal = ds.FieldByName("Leveal")->AsInteger();
            a.DebitYe0 = ds.FieldByName("DebitYe0")->AsFloat();
            a.LendYe0 = ds.FieldByName("LENDYe0")->AsFloat();
            a.Debit0 = ds.FieldByName("Debit0")->AsFloat();
            a.Lend0 = ds.FieldByName("LEND0")->AsFloat();
            // Months are stored at their own number, so Debit[3] comes from field "Debit3". The
            // fields ending in 0 go to separate members above.
            for (int k = 1; k <= 12; ++k) {
                a.Debit[k] = ds.FieldByName("Debit" + std::to_string(k))->AsFloat();
                a.Lend[k] = ds.FieldByName("LEND" + std::to_string(k))->AsFloat();
            }
            accounts.push_back(a);
        }
    const auto rows = BuildGeneralLedgerRows(accounts, LevelFilter(), from, to, ledgerSumIndent);
    GrdMain->RowCount = static_cast<int>(rows.size()) + 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const auto& r = rows[i];
        GrdMain->SetCellByName("FIX", n, r.FIX);
        GrdMain->SetCellByName("Fullname", n, r.Fullname);
        GrdMain->SetCellByName("Personcode", n, r.Personcode);
        GrdMain->SetCellByName("Period", n, r.Period);
        GrdMain->SetCellByName("Summary", n, r.Summary);
        // A row without amounts or without a balance gets blank cells, which keeps it distinct
        // from a real zero.
        GrdMain->SetCellByName("Debit", n, r.hasAmounts ? ledgerSumAmount(r.Debit) : std::string());
        GrdMain->SetCellByName("Lend", n, r.hasAmounts ? ledgerSumAmount(r.Lend) : std::string());
        GrdMain->SetCellByName("DC", n, r.hasBalance ? r.DC : std::string());
        GrdMain->SetCellByName("Ye", n, r.hasBalance ? ledgerSumAmount(r.Ye) : std::string());
        GrdMain->SetCellByName("ID", n, r.ID);
        // Month 0 marks a row tied to no month. It is written blank, and DrillDownConditions opens
        // only rows with a month above zero.
        GrdMain->SetCellByName("Month", n, r.Month ? std::to_string(r.Month) : std::string());
        GrdMain->SetCellByName("name", n, r.name);
    }
}

// Needs both an account and a month, since the month of the row decides the dates of the detail
// ledger.
std::unique_ptr<TParamsList> TfrmGeneralLedger::DrillDownConditions() const
{
    const int row = GrdMain->Row;
    if (row <= 0)
        return nullptr;
    const std::string id = Trim(GrdMain->GetCellByName("ID", row));
    const int month = static_cast<int>(StrToIntLoose(GrdMain->GetCellByName("Month", row)));
    if (id.empty() || month <= 0)
        return nullptr;
    std::string begin, end;
    // The dates come from the row, not from the condition box: a row with Month 3 opens period 3
    // alone, even if the window covers 1 to 5.
    GetPeriodDates(month, begin, end);
    auto list = std::make_unique<TParamsList>();
    list->AddTerm(kSumBegin, "开始时间", begin, begin);
    list->AddTerm(kSumEnd, "结束时间", end, end);
    list->AddTerm(kSumAccount, "会计科目", GrdMain->GetCellByName("name", row), id);
    list->AddTerm(kSumInclude, "包括未记账凭证", Params->GetParamValue(kSumInclude), Params->GetParamValue(kSumInclude));
    list->AddTerm(kSumLevelTo, "bCustom04", "1", "1", false);
    return list;
}

namespace {

// Common opening sequence for both windows. Null conditions bring up the box; otherwise the given
// list is used directly.
template <class W>
W* ledgerSumOpen(const TParamsList* conditions)
{
    // Application becomes the owner, so the returned pointer is for use and not for the caller to
    // manage.
    auto* w = new W(Application);
    if (conditions) {
        // Given conditions (a caller's copy) replace the defaults; no box.
        w->Params->Assign(*conditions);
    } else if (!w->AskConditions()) {
        // Nothing has been loaded or shown yet, so the window can simply be dropped, and the
        // caller gets null.
        delete w;
        return nullptr;
    }
    // Columns come before rows because LoadRows addresses cells by column name.
    w->DeclareColumns();
    w->LoadRows();
    // AskConditions has already done this on the box path; given conditions bypass it and need the
    // text set here.
    w->ShowConditionText();
    w->Show();
    return w;
}

} // namespace

// Returns null only when the condition box is declined, which cannot happen if conditions are
// passed in.
TfrmAccountBalence* OpenAccountBalence(const TParamsList* conditions) { return ledgerSumOpen<TfrmAccountBalence>(conditions); }
TfrmGeneralLedger* OpenGeneralLedger(const TParamsList* conditions) { return ledgerSumOpen<TfrmGeneralLedger>(conditions); }
