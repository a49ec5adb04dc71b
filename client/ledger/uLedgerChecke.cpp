/*
 * Shows the voucher lines of one period in two grid windows, one to audit vouchers and one to sign
 * them for the cashier. An opener creates the window, asks for the period with ShowCheckQuery,
 * then calls SetupColumns and LoadVouchers in that order, since cells are written by column name.
 * Both windows load through LoadStateList, which tells them which line is the first of its
 * voucher; the voucher number goes on that line only, and the batch actions lean on this. Each
 * change is made through a TTitleCount that carries the voucher's BilId. After a change the audit
 * window corrects its own cells, while the cashier window loads the list again.
 */
#include "uLedgerChecke.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uBilCount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/data/Params.h"

#include <algorithm>
#include <functional>

namespace karst::ledger {
namespace {

// Loads the voucher lines of one state list ("D_CW_Check" mode 15 audit,
// 5 cashier) into the grid, leaving out vouchers whose `stateField` is set
// unless `includeDone`; `fill` writes a line's cells, `first` on the first
// line of its voucher.
using TStateRowFill = std::function<void(TClientDataSet& ds, const std::function<void(const char*, const std::string&)>& set,
                                         const std::string& id, bool first)>;
// Goes through the data set twice: once to count the lines to show, once to write them. The two
// dates reach the procedure as text, just as ShowCheckQuery filled them in.
void LoadStateList(TVibGrid* grid, int mode, const char* stateField, bool includeDone, const std::string& start,
                   const std::string& end, const TStateRowFill& fill)
{
    TClientDataSet ds;
    TParams out;
    DmOpenProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
               {Variant(mode), Variant(0), Variant(""), Variant(start), Variant(end), Variant("")}, &ds, &out);
    grid->ClearRows();
    int count = 0;
    // This condition must stay the exact opposite of the skip in the second loop, because RowCount
    // is fixed from this count before a single cell is written.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (includeDone || ds.FieldByName(stateField)->AsString().empty())
            ++count;
    // Lines start at row 1, so the grid needs one row more than there are lines: 7 lines give a
    // RowCount of 8. With no line it is 2, which leaves one row that the loop below does not fill.
    grid->RowCount = count == 0 ? 2 : count + 1;
    int row = 0;
    std::string lastId;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (!includeDone && !ds.FieldByName(stateField)->AsString().empty())
            continue;
        ++row;
        const std::string id = ds.FieldByName("BilId")->AsString();
        // A line counts as the first of its voucher when its id differs from that of the last line
        // kept. The lines of one voucher must therefore arrive next to each other; a voucher that
        // came back later in the list would be written as a new one.
        const bool first = id != lastId;
        lastId = id;
        // Holds row by reference and is made anew for each line, so fill can write cells by column
        // name without knowing the row number.
        auto set = [&](const char* col, const std::string& v) { grid->SetCellByName(col, row, v); };
        set("FIX", std::to_string(row));
        fill(ds, set, id, first);
    }
}

} // namespace

// Builds the box in code on the stack, so it is gone when the function returns. The kind changes
// only the wording; the way the period is chosen is the same for both lists.
bool ShowCheckQuery(char kind, bool& include, std::string& startDate, std::string& endDate)
{
    TForm f(nullptr);
    f.Name = "frmCheckQuery";
    f.Caption = kind == '1' ? "出纳签字条件选择框" : "凭证审核条件选择框";
    // The position first: bounds given to a form of designed position fix
    // it where they say.
    f.Position = poScreenCenter;
    f.SetBounds(0, 0, 320, 170);
    f.BorderStyle = bsDialog;
    auto* label = new TLabel(&f);
    label->Parent = &f;
    label->Caption = kind == '1' ? "请选择出纳签字时间 " : "请选择审核时间 ";
    label->SetBounds(12, 16, 130, 20);
    auto* combo = new TComboBox(&f);
    combo->Name = "ComboBox1";
    combo->Parent = &f;
    combo->Style = csDropDownList;
    combo->SetBounds(150, 12, 80, 22);
    for (int m = 1; m <= 12; ++m)
        combo->Items->Add((m < 10 ? "0" : "") + std::to_string(m));
    // The period can stand at 13 once all months are closed, so it is held within 1 to 12 before
    // it becomes an index from 0: 3 selects "03", 13 selects "12".
    combo->ItemIndex = std::clamp(CurrentPeriod, 1, 12) - 1;
    auto* check = new TCheckBox(&f);
    check->Name = "CheckBox1";
    check->Parent = &f;
    check->Caption = kind == '1' ? "包含已签字凭证 " : "包含已审核凭证 ";
    check->SetBounds(12, 48, 200, 22);
    auto* ok = new TButton(&f);
    ok->Name = "btnOk";
    ok->Parent = &f;
    ok->Caption = "确定";
    ok->ModalResult = mrOk;
    ok->Default = true;
    ok->SetBounds(120, 100, 80, 26);
    auto* cancel = new TButton(&f);
    cancel->Name = "btnCanCle";
    cancel->Parent = &f;
    cancel->Caption = "取消";
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    cancel->SetBounds(210, 100, 80, 26);
    if (f.ShowModal() != mrOk)
        return false;
    // Reached only with OK, so a cancelled box leaves the caller's dates and flag as they were.
    // The chosen text is turned back into a number, "03" into 3, and that period gives both dates.
    GetPeriodDates(StrToIntLoose(std::string(combo->Text)), startDate, endDate);
    include = check->Checked;
    return true;
}

// 调阅凭证 of the audit and cashier lists: the current row's voucher in the
// voucher window, under the operator's right to 凭证录入 as from the search.
static void OpenListedVoucher(TVibGrid* grid)
{
    // BilId is written on each line of a voucher, so the current row need not be the first one. A
    // row without an id gives 0 and opens nothing.
    const int id = StrToIntLoose(grid->GetCellByName("BilId", grid->Row));
    if (id != 0)
        OpenFunctionByCaption(id, 0, "凭证录入");
}

TfrmChecke::TfrmChecke(TComponent* AOwner) : TfrmMDIParent("凭证审核", AOwner)
{
    Name = "frmChecke";
    tbtAudit = AddToolButton(this, "tbtAudit", "审核凭证(&C)");
    tbtCancel = AddToolButton(this, "tbtCancel", "取消审核(&U)");
    tbtBatch = AddToolButton(this, "tbtBatch", "批量审核(&A)");
    auto* query = AddToolButton(this, "tbtQuery", "查询条件");
    auto* open = AddToolButton(this, "tbtOpen", "调阅凭证");
    // The framework prints the list and shows the help of these two.
    AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "退出");
    tbtAudit->OnClick = [this](TObject*) { AuditCurrent(true); };
    tbtCancel->OnClick = [this](TObject*) { AuditCurrent(false); };
    tbtBatch->OnClick = [this](TObject*) { AuditAll(); };
    // Cancelling the box keeps both the list on screen and the condition it was loaded with.
    query->OnClick = [this](TObject*) {
        if (ShowCheckQuery('0', IncludeDone, PeriodStart, PeriodEnd))
            LoadVouchers();
    };
    // The handlers hold this and read GrdMain only when clicked, which is why they may be set
    // before the grid is created below.
    open->OnClick = [this](TObject*) { OpenListedVoucher(GrdMain); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmChecke::SetupColumns()
{
    TColumns& c = *GrdMain->Columns;
    // Clearing first lets the method run again without doubling the columns.
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("Name", "凭证编号", colkind::Text, 0, 0, true);
    c.AddColumn("checke", "审核", colkind::Text, 0, 0, true);
    c.AddColumn("accounter", "记账", colkind::Text, 0, 0, true);
    c.AddColumn("Summary", "凭证摘要", colkind::Text, 0, 0, true);
    c.AddColumn("Assistant", "辅助核算", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "科目编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullNameCN", "科目名称", colkind::Text, 0, 0, true);
    c.AddColumn("Debit", "借方", colkind::Amount, 2, 0, true);
    c.AddColumn("Lend", "贷方", colkind::Amount, 2, 0, true);
    // These columns carry data for the code and are not shown: AuditRow reads BilId, checkId and
    // CheckError from them, and FirstLineOf compares BilId.
    for (const char* hidden : {"BilId", "checkId", "InPutId", "CheckError", "Red", "RedOld"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetRedColumn("Debit", true);
    c.SetRedColumn("Lend", true);
    GrdMain->RedDisplay = true;
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmChecke::LoadVouchers()
{
    LoadStateList(GrdMain, 15, "checke", IncludeDone, PeriodStart, PeriodEnd,
                  [](TClientDataSet& ds, const auto& set, const std::string& id, bool first) {
        // The date, the number and the two marks appear once per voucher. A filled Name cell is
        // therefore the sign of a first line, which FirstLineOf and AuditAll look for. The visible
        // checke cell gets only a tick; the value itself goes into the hidden checkId on each
        // line.
        if (first) {
            set("Date", ds.FieldByName("Date")->AsString());
            set("Name", ds.FieldByName("Name")->AsString());
            set("checke", ds.FieldByName("checke")->AsString().empty() ? "" : "√");
            set("accounter", ds.FieldByName("accounter")->AsString().empty() ? "" : "√");
        }
        set("Summary", ds.FieldByName("memo")->AsString());
        set("Assistant", ds.FieldByName("Assistant")->AsString());
        set("PersonCode", ds.FieldByName("PersonCode")->AsString());
        set("FullNameCN", ds.FieldByName("FullNameCN")->AsString());
        set("Debit", ds.FieldByName("Debit")->AsString());
        set("Lend", ds.FieldByName("Lend")->AsString());
        set("BilId", id);
        set("checkId", ds.FieldByName("checke")->AsString());
        set("InPutId", ds.FieldByName("InPutId")->AsString());
        set("CheckError", ds.FieldByName("CheckError")->AsString());
        set("Red", ds.FieldByName("Red")->AsString());
        set("RedOld", ds.FieldByName("RedOld")->AsString());
                  });
    // Comes after the load because it has to see the rows that were just filled.
    GrdMain->RefreshRedRows();
}

// Changes only the voucher, not the grid: the callers write the new mark when this returns true.
// The row should be a first line, as the number in the messages is read from it.
bool TfrmChecke::AuditRow(int row, bool audit)
{
    const int id = StrToIntLoose(GrdMain->GetCellByName("BilId", row));
    if (id <= 0)
        return false;
    TTitleCount t;
    t.BilId = id;
    // Cancelling needs nothing but the id, so it leaves before the checks below, which concern a
    // new audit only.
    if (!audit) {
        t.AuditorId.clear();
        return t.CancelAudit("");
    }
    const std::string prefix = "凭证号为：\"" + GrdMain->GetCellByName("Name", row) + "\"";
    // Both refusals are decided from the loaded cells, before the voucher itself is asked to do
    // anything. AuditCurrent and AuditAll keep checkId up to date so that a second audit of the
    // same voucher is caught here without a reload.
    if (!GrdMain->GetCellByName("checkId", row).empty()) {
        ShowMsgDlg(prefix + "的凭证已审核不能再审核！", "", mkInformation, {mbOK});
        return false;
    }
    if (!GrdMain->GetCellByName("CheckError", row).empty()) {
        ShowMsgDlg(prefix + "的凭证出纳审核已经标错不能再审核！", "", mkInformation, {mbOK});
        return false;
    }
    t.AuditorId = OperatorID;
    return t.Audit(prefix);
}

// Finds the row with the same BilId and a filled Name. With a voucher on rows 4 to 6, row 6 gives
// 4. A blank row matches no named line and gives 0.
int TfrmChecke::FirstLineOf(int row) const
{
    const std::string id = GrdMain->GetCellByName("BilId", row);
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (GrdMain->GetCellByName("BilId", r) == id && !GrdMain->GetCellByName("Name", r).empty())
            return r;
    return 0;
}

// The cursor may stand on any line of the voucher, while the mark lives on its first line, so the
// row is translated before anything else. A failed or refused audit leaves the cells alone.
void TfrmChecke::AuditCurrent(bool audit)
{
    const int row = FirstLineOf(GrdMain->Row);
    if (row > 0 && AuditRow(row, audit)) {
        GrdMain->SetCellByName("checke", row, audit ? "√" : "");
        GrdMain->SetCellByName("checkId", row, audit ? OperatorID : "");
    }
}

// Visits first lines only, so a voucher of several lines is audited once. One that is refused does
// not stop the run; the loop goes on with the next.
void TfrmChecke::AuditAll()
{
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!GrdMain->GetCellByName("Name", r).empty() && GrdMain->GetCellByName("checke", r) != "√" && AuditRow(r, true)) {
            GrdMain->SetCellByName("checke", r, "√");
            GrdMain->SetCellByName("checkId", r, OperatorID);
        }
}

// ---- 出纳签字 ------------------------------------------------------------------------------

TfrmChasher::TfrmChasher(TComponent* AOwner) : TfrmMDIParent("出纳签字", AOwner)
{
    Name = "frmChasher";
    auto* sign = AddToolButton(this, "tbtSign", "出纳签字");
    auto* cancel = AddToolButton(this, "tbtCancelSign", "取消签字");
    auto* all = AddToolButton(this, "tbtSignAll", "批量签字");
    auto* query = AddToolButton(this, "tbtQuery", "查询条件");
    auto* open = AddToolButton(this, "tbtOpen", "调阅凭证");
    AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    auto* close = AddToolButton(this, "tbtClose", "关闭");
    // The signer's name comes from the database, so the list is loaded again instead of writing a
    // cell. The reload also drops a voucher just signed when signed ones are not included.
    sign->OnClick = [this](TObject*) {
        SignRow(GrdMain->Row, true);
        LoadVouchers();
    };
    cancel->OnClick = [this](TObject*) {
        SignRow(GrdMain->Row, false);
        LoadVouchers();
    };
    all->OnClick = [this](TObject*) { SignAll(); };
    query->OnClick = [this](TObject*) {
        if (ShowCheckQuery('1', IncludeDone, PeriodStart, PeriodEnd))
            LoadVouchers();
    };
    open->OnClick = [this](TObject*) { OpenListedVoucher(GrdMain); };
    close->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenListedVoucher(GrdMain); };
}

void TfrmChasher::SetupColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Month", "月", colkind::Text, 0, 22, true);
    c.AddColumn("Date", "日", colkind::Text, 0, 22, true);
    c.AddColumn("Name", "凭证编号", colkind::Text, 0, 0, true);
    c.AddColumn("Summary", "凭证摘要", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "科目编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullNameCN", "科目名称", colkind::Text, 0, 0, true);
    c.AddColumn("Debit", "借方", colkind::Amount, 2, 0, true);
    c.AddColumn("Lend", "贷方", colkind::Amount, 2, 0, true);
    c.AddColumn("InputIdName", "制单人", colkind::Text, 0, 0, true);
    c.AddColumn("casherName", "出纳签字人", colkind::Text, 0, 0, true);
    for (const char* hidden : {"BilId", "CheckError", "Red", "RedOld"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // Month and day both belong to group 0, the first entry of the top head set below. That entry
    // is the year, so the head reads as year over month and day.
    c.SetGroup("Month", 0);
    c.SetGroup("Date", 0);
    c.SetSum("Debit", true);
    c.SetSum("Lend", true);
    c.SetRedColumn("Debit", true);
    c.SetRedColumn("Lend", true);
    std::string year;
    GetCurrentYear(year);
    TStringList head;
    head.Add(year);
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
}

void TfrmChasher::LoadVouchers()
{
    LoadStateList(GrdMain, 5, "casher", IncludeDone, PeriodStart, PeriodEnd,
                  [](TClientDataSet& ds, const auto& set, const std::string& id, bool first) {
        if (first) {
            // The parts are cut by position from year-month-day text: two characters from index 5
            // are the month, two from index 8 the day. The size checks come first because substr
            // throws when the start lies beyond the end; text that is too short gives an empty
            // cell.
            const std::string date = ds.FieldByName("Date")->AsString();
            set("Month", date.size() >= 7 ? date.substr(5, 2) : std::string());
            set("Date", date.size() >= 10 ? date.substr(8, 2) : std::string());
            set("Name", ds.FieldByName("Name")->AsString());
            set("InputIdName", ds.FieldByName("InputIdName")->AsString());
            set("casherName", ds.FieldByName("casherName")->AsString());
        }
        set("Summary", ds.FieldByName("Summary")->AsString());
        set("PersonCode", ds.FieldByName("PersonCode")->AsString());
        set("FullNameCN", ds.FieldByName("FullNameCN")->AsString());
        set("Debit", ds.FieldByName("Debit")->AsString());
        set("Lend", ds.FieldByName("Lend")->AsString());
        set("BilId", id);
        set("CheckError", ds.FieldByName("CheckError")->AsString());
        set("Red", ds.FieldByName("Red")->AsString());
        set("RedOld", ds.FieldByName("RedOld")->AsString());
                  });
    // The debit and credit totals under the lines.
    GrdMain->CalcTotals();
}

bool TfrmChasher::SignRow(int row, bool sign)
{
    const int id = StrToIntLoose(GrdMain->GetCellByName("BilId", row));
    if (id <= 0)
        return false;
    // The voucher is addressed by its id alone; no other field of it is loaded here before the
    // call.
    TTitleCount t;
    t.BilId = id;
    if (!sign)
        return t.CancelCashierSign();
    const std::string name = GrdMain->GetCellByName("Name", row);
    if (!GrdMain->GetCellByName("casherName", row).empty()) {
        ShowMsgDlg("凭证号为：“" + name + "”的凭证出纳已经签字不能再签字！", "", mkInformation, {mbOK});
        return false;
    }
    if (!GrdMain->GetCellByName("CheckError", row).empty()) {
        ShowMsgDlg("凭证号为：“" + name + "”的凭证出纳审核已经标错不能再签字！", "", mkInformation, {mbOK});
        return false;
    }
    t.CashierId = OperatorID;
    return t.CashierSign();
}

// Signs row by row and reloads only after the loop. A reload inside it could remove signed
// vouchers and shift the rows still to be visited.
void TfrmChasher::SignAll()
{
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!GrdMain->GetCellByName("Name", r).empty() && GrdMain->GetCellByName("casherName", r).empty())
            SignRow(r, true);
    LoadVouchers();
}

void RegisterLedgerCheckeOpeners()
{
    TOpenerTable::Instance().Register("OpenChasher", [](const TOpenerArgs&) {
        // The window is created before the question because the box writes straight into its
        // fields. It is not shown yet, so on cancel it can be deleted and the opener reports
        // false.
        auto* f = new TfrmChasher(Application->MainForm());
        if (!ShowCheckQuery('1', f->IncludeDone, f->PeriodStart, f->PeriodEnd)) {
            delete f;
            return false;
        }
        f->ConditionOk = true;
        // Columns come before the data, since LoadVouchers addresses cells by column name, and the
        // window is shown only once it is filled.
        f->SetupColumns();
        f->LoadVouchers();
        f->Show();
        return true;
    });
    TOpenerTable::Instance().Register("OpenChecke", [](const TOpenerArgs&) {
        auto* f = new TfrmChecke(Application->MainForm());
        if (!ShowCheckQuery('0', f->IncludeDone, f->PeriodStart, f->PeriodEnd)) {
            delete f;
            return false;
        }
        f->ConditionOk = true;
        f->SetupColumns();
        f->LoadVouchers();
        f->Show();
        return true;
    });
}

} // namespace karst::ledger
