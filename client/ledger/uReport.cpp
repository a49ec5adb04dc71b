/*
 * Shows and maintains an accounting statement chosen by a kind letter: balance sheet 'B', profit
 * statement 'G' or cash flow 'C'. Formulas come from the database into a formula grid, the shared
 * Sum object evaluates them, and the amounts go to a statement grid whose row r belongs to formula
 * row r + 1. The account data sets, LineCount and Sum's period are shared state, so accounts must
 * be loaded before anything is evaluated. Stored formulas name accounts by ID while the grid shows
 * codes; loading and saving convert between them. Helper dialogs choose the period, handle
 * archives and list the formula check's findings.
 */
#include "uReport.h"

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "ComCtrls.h"
#include "StdCtrls.h"
#include "uFormulaGuide.h"
#include "uClientDM.h"
#include "uCashData.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <utility>

#include <QApplication>

namespace karst::ledger {
namespace {

// A letter other than 'B' or 'C' falls through to the profit statement, so 'G' needs no test of
// its own.
const char* reportTitle(char kind) { return kind == 'B' ? "资产负债表" : kind == 'C' ? "现金流量表" : "利润表"; }

// Captions of columns A..H of a kind.
std::vector<std::string> reportCaptions(char kind)
{
    // Eight captions are returned for each kind, empty ones for columns the kind hides, because
    // the constructor indexes them by column number. The right half of the balance sheet repeats
    // the left half's captions with a leading space, which keeps the eight texts distinct.
    if (kind == 'B')
        return {"资产", "行次", "年初数", "期末数", "负债及所有者权益", " 行次", " 年初数", " 期末数"};
    if (kind == 'G')
        return {"项目", "行次", "本月数", "本年累计数", "", "", "", ""};
    return {"项目", "行次", "金额", "", "", "", "", ""};
}

// Column 1 gives 'A' and column 8 gives 'H'. Column 0 is the row number and has no letter among
// the statement's fields.
char reportColumnLetter(int col) { return static_cast<char>('A' + col - 1); }

void reportInfo(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

} // namespace

// An empty result means the month is accepted. With current period 6, month 7 is refused and month
// 6 passes; a number outside 1..12, such as the 0 that stands for the whole year, is not compared
// at all.
std::string CheckReportMonth(int month, int currentPeriod)
{
    if (month >= 1 && month <= 12 && month > currentPeriod)
        return "超过当前会计期间不能进行计算";
    return {};
}

// The result is the Id of the kind's formula set in d_cw_ReportMain. ReadLock and ToggleLock
// address the lock through it, and SaveFormulas derives its save area from it, so the three
// numbers must agree with the database rows.
int ReportSetOfKind(char kind) { return kind == 'B' ? 1 : kind == 'G' ? 2 : kind == 'C' ? 3 : 0; }

// Builds the controls and wires Sum to them but reads no statement; OpenReport calls LoadStatement
// and ReadLock afterwards. Kind is set in the initializer list because AmountColumns, used further
// down in this body, depends on it.
TfrmReport::TfrmReport(TComponent* AOwner, char kind) : TfrmMDIParent(reportTitle(kind), AOwner), Kind(kind)
{
    Name = "frmReport";
    // Both data sets are created without an owner, unlike the controls, so the destructor has to
    // delete them.
    cdsBursary = new TSClientDataSet();
    cdsAllBrusary = new TSClientDataSet();
    TabSet1 = new TPageControl(this);
    TabSet1->Name = "TabSet1";
    TabSet1->Parent = PanelMain;
    TabSet1->Align = alClient;
    tsReport = new TTabSheet(this);
    tsReport->Name = "tsReport";
    tsReport->PageControl = TabSet1;
    tsFormula = new TTabSheet(this);
    tsFormula->Name = "tsFormula";
    tsFormula->PageControl = TabSet1;
    tsFormula->Caption = "计算公式";
    TabSet1->OnChange = [this](TObject*) { TabSet1Change(); };

    // The statement page: the header and the computed lines.
    auto* head = new TPanel(this);
    head->Name = "pnlHead";
    head->Parent = tsReport;
    head->Align = alTop;
    head->Height = 26;
    lblUnit = new TLabel(this);
    lblUnit->Name = "lblUnit";
    lblUnit->Parent = head;
    lblUnit->SetBounds(8, 5, 300, 16);
    lblUnit->Caption = "制表单位：" + CompanyName;
    lblDate = new TLabel(this);
    lblDate->Name = "lblDate";
    lblDate->Parent = head;
    lblDate->SetBounds(320, 5, 200, 16);
    lblDate->Caption = "制表日期：" + LoginDateText;
    // The warning label and, further down, btnAllot are created for the cash-flow statement alone.
    // Code that touches either must check the kind first, as CheckUnallotted does.
    if (kind == 'C') {
        lblUnallotted = new TLabel(this);
        lblUnallotted->Name = "lblUnallotted";
        lblUnallotted->Parent = head;
        lblUnallotted->SetBounds(530, 5, 460, 16);
        lblUnallotted->Font->Color = clRed;
    }
    const auto caps = reportCaptions(kind);
    // The balance sheet shows eight columns, the profit statement A to D and the cash-flow
    // statement A to C. The other columns are still created, only hidden, so a column number means
    // the same letter for every kind.
    const auto shown = [kind](int c) { return kind == 'B' || c <= (kind == 'G' ? 4 : 3); };
    StatementGrid = new TVibGridsM(this);
    StatementGrid->Name = "StatementGrid";
    StatementGrid->Parent = tsReport;
    StatementGrid->Align = alClient;
    StatementGrid->Sort = false;
    {
        TColumns& c = *StatementGrid->Columns;
        c.AddColumn("FIX", kind == 'C' ? "序号" : "行号", colkind::Text, 0, 30, true);
        for (int i = 1; i <= 8; ++i) {
            const int width = (i == 1 || i == 5) ? (kind == 'B' ? 150 : kind == 'C' ? 300 : 240) : (i == 2 || i == 6) ? 30 : 100;
            c.AddColumn(std::string(1, reportColumnLetter(i)), caps[size_t(i - 1)], colkind::Text, 0, width, shown(i));
        }
        // Amounts stand right-aligned under each other.
        for (int i : AmountColumns())
            c.ByName(std::string(1, reportColumnLetter(i)))->Alignment = 1;
        StatementGrid->ApplyColumns();
        TGridOptions o = StatementGrid->Options;
        // The statement grid takes no typing; its amounts come from Compute or from an opened
        // archive.
        o >> goEditing;
        StatementGrid->Options = o;
    }

    // The formula page: lock, edit switch, cell name and formula, the grid.
    auto* bar = new TPanel(this);
    bar->Name = "pnlFormula";
    bar->Parent = tsFormula;
    bar->Align = alTop;
    bar->Height = 30;
    btnEdit = new TSpeedButton(this);
    btnEdit->Name = "btnEdit";
    btnEdit->Parent = bar;
    btnEdit->Caption = "修改";
    btnEdit->Hint = "是否允许手工修改计算公式";
    // A group of its own together with AllowAllUp makes the button a switch that stays down until
    // it is clicked again. FormulaTyping reads that Down state.
    btnEdit->GroupIndex = 1;
    btnEdit->AllowAllUp = true;
    btnEdit->SetBounds(4, 3, 60, 24);
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    pnlCell = new TPanel(this);
    pnlCell->Name = "pnlCell";
    pnlCell->Parent = bar;
    pnlCell->SetBounds(70, 3, 50, 24);
    edtFormat = new TEdit(this);
    edtFormat->Name = "edtFormat";
    edtFormat->Parent = bar;
    edtFormat->SetBounds(126, 4, 600, 22);
    edtFormat->ReadOnly = true;
    // Entering and leaving the edit within the window check its formula;
    // the focus going to another window and back checks nothing, or the
    // check's own message would take it and give it back without end.
    edtFormat->OnEnter = [this](TObject*) {
        // The flag is set by OnExit and used up here, so one return from another window skips one
        // check and the next entry within the window checks again.
        if (FormatFocusAway) {
            FormatFocusAway = false;
            return;
        }
        CommitFormatEdit();
    };
    edtFormat->OnExit = [this](TObject*) {
        QWidget* now = QApplication::focusWidget();
        // No focus widget at all means the application itself lost the focus, which is treated
        // like a move to another window.
        if (!now || now->window() != edtFormat->Widget()->window()) {
            FormatFocusAway = true;
            return;
        }
        CommitFormatEdit();
    };
    FormulaGrid = new TVibGridsM(this);
    FormulaGrid->Name = "FormulaGrid";
    FormulaGrid->Parent = tsFormula;
    FormulaGrid->Align = alClient;
    FormulaGrid->Sort = false;
    {
        TColumns& c = *FormulaGrid->Columns;
        c.AddColumn("FIX", "", colkind::Text, 0, 30, true);
        for (int i = 1; i <= 8; ++i) {
            int width = (i == 2 || i == 6) ? 30 : (i == 1 || i == 5) ? 150 : 100;
            if (kind != 'B' && (i == 1 || i == 3 || i == 4))
                width = 200;
            c.AddColumn(std::string(1, reportColumnLetter(i)), std::string(1, reportColumnLetter(i)), colkind::Text, 0,
                        width, shown(i));
        }
        // Row 0 holds the column letters and row 1 the captions, which leaves rows 2 to 100 for 99
        // formula lines. LoadStatement enlarges the grid when a statement has more.
        FormulaGrid->RowCount = 101;
        FormulaGrid->ApplyColumns();
    }
    FormulaGrid->OnSelectCell = [this](TObject*, int col, int row, bool&) { SelectFormulaCell(col, row); };
    FormulaGrid->OnBeforeEdit = [this](TObject*, int col, int row) { FormulaBeforeEdit(col, row); };
    FormulaGrid->OnAfterEdit = [this](TObject*, int col, int row) { FormulaAfterEdit(col, row); };
    FormulaGrid->OnDblClick = [this](TObject*) { btnGuideClick(); };
    // The trace grid is the working table of the formula check. Columns 1 to 8, 14 and 15 are read
    // as counters, 9 as the referring cells, 10 and 11 as code and name, 12 as the class and 0 as
    // the parent mark. Changing the layout means changing FormalCheckRows and TfrmFormalCheck
    // together.
    TraceGrid = new TStringKarstGrid(this);
    TraceGrid->Name = "TraceGrid";
    TraceGrid->Parent = tsFormula;
    TraceGrid->Visible = false;
    TraceGrid->ColCount = 16;
    // Balances is the account set that formulas are looked up in. LoadStatement swaps it for the
    // full list while it translates formulas and then puts this one back.
    Sum.Balances = cdsBursary;
    Sum.ResultGrid = StatementGrid;
    Sum.TraceGrid = TraceGrid;
    Sum.StatementKind = kind;
    // A current period beyond 12 is shown as month 12: period 13 gives ReportPeriod 12 and
    // MonthCount 12, while period 5 gives 5 and 5.
    Sum.ReportPeriod = Sum.MonthCount = CurrentPeriod > 12 ? 12 : CurrentPeriod;
    ChosenMonth = Sum.ReportPeriod;
    tsReport->Caption = PeriodCaption(Sum.ReportPeriod);
    btnOpen = AddToolButton(this, "btnOpen", "打开报表");
    btnCheck = AddToolButton(this, "btnCheck", "审核报表");
    btnGuide = AddToolButton(this, "btnGuide", "公式向导");
    btnCheckFormal = AddToolButton(this, "btnCheckFormal", "检查公式");
    btnSave = AddToolButton(this, "btnSave", "保存公式");
    btnSum = AddToolButton(this, "btnSum", "计算");
    btnPrint = AddToolButton(this, "btnPrint", "打印", tbtPrint);
    btnPrint->Visible = CheckRight("打印");
    if (kind == 'C') {
        btnAllot = AddToolButton(this, "btnAllot", "分配现金流量");
        btnAllot->OnClick = [this](TObject*) { btnAllotClick(); };
    }
    btnInner = AddToolButton(this, "btnInner", "取默认公式");
    btnLock = AddToolButton(this, "btnLock", "锁定公式");
    btnLock->Hint = "锁定公式，锁定后不能修改";
    AddToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", tbtClose);
    btnOpen->OnClick = [this](TObject*) { btnOpenClick(); };
    btnCheck->OnClick = [this](TObject*) { btnCheckClick(); };
    btnGuide->OnClick = [this](TObject*) { btnGuideClick(); };
    btnCheckFormal->OnClick = [this](TObject*) { btnCheckFormalClick(); };
    btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
    btnSum->OnClick = [this](TObject*) { btnSumClick(); };
    btnPrint->OnClick = [this](TObject*) { btnPrintClick(); };
    btnInner->OnClick = [this](TObject*) { btnInnerClick(); };
    btnLock->OnClick = [this](TObject*) { btnLockClick(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    // The captions occupy row 1 of the formula grid, the offset by which formula row r + 1 matches
    // statement row r. LoadStatement clears from row 2 on and leaves them in place.
    for (int c = 1; c <= 8; ++c)
        FormulaGrid->SetCells(c, 1, caps[size_t(c - 1)]);
    FormulaGrid->SetCells(0, 1, "");
    ApplyEditSwitch();
}

int TfrmReport::CurrentPage() const { return TabSet1->ActivePageIndex; }

// A page number other than 1 selects the statement page. The change handler is called directly, so
// the formula page shows its current cell whether or not setting the index raises OnChange.
void TfrmReport::ShowPage(int page)
{
    TabSet1->ActivePageIndex = page == 1 ? 1 : 0;
    TabSet1Change();
}

void TfrmReport::TabSet1Change()
{
    if (CurrentPage() == 1)
        SelectFormulaCell(FormulaGrid->Col, FormulaGrid->Row);
}

// Month 3 gives a text ending in "03月报表"; 0 or another number outside 1..12 gives the year alone.
// The caption also serves as the proposed name of an archive in btnCheckClick.
std::string TfrmReport::PeriodCaption(int month)
{
    // The year of the figures, which the working date need not share.
    std::string text = std::to_string(BooksYear()) + "年";
    if (month >= 1 && month <= 12)
        return text + (month < 10 ? "0" : "") + std::to_string(month) + "月报表";
    return text + "报表";
}

bool TfrmReport::IsAmountColumn(int col) const
{
    const auto cols = AmountColumns();
    return std::find(cols.begin(), cols.end(), col) != cols.end();
}

// Two conditions must hold: the set is not locked in the database, as last read by ReadLock, and
// the operator has pressed the edit switch.
bool TfrmReport::FormulaTyping() const { return FormulasEditable && btnEdit->Down; }

// Brings the controls in line with FormulaTyping. It has to run after a change of either the lock
// or the switch, which is why ReadLock calls it on both of its paths.
void TfrmReport::ApplyEditSwitch()
{
    const bool typing = FormulaTyping();
    // The formula edit above the grid opens for every kind, whereas typing inside the grid cells
    // is limited to the balance sheet below.
    edtFormat->ReadOnly = !typing;
    TGridOptions o = FormulaGrid->Options;
    if (typing && Kind == 'B')
        o << goEditing;
    else
        o >> goEditing;
    FormulaGrid->Options = o;
    // Only the balance sheet's amount columns take typing; the other
    // statements change their formulas through the wizard.
    for (int c = 0; c <= 8; ++c)
        FormulaGrid->SetEditCol(c, typing && Kind == 'B' && IsAmountColumn(c));
    // Row 1 holds the captions.
    for (int c = 0; c <= 8; ++c)
        FormulaGrid->SetEditCell(c, 1, false);
}

void TfrmReport::btnEditClick() { ApplyEditSwitch(); }

// Moves the grey header marks to the given cell and copies its formula into the edit. Text typed
// in the edit but not yet stored by CommitFormatEdit is overwritten, so callers use this after the
// cell holds its final value.
void TfrmReport::SelectFormulaCell(int col, int row)
{
    const TColor fixed = FormulaGrid->FixedColor;
    // The old mark is compared with the present size first, because the grid may have been resized
    // since it was set.
    if (MarkedRow >= 0 && MarkedRow < FormulaGrid->RowCount) {
        FormulaGrid->SetColorCell(0, MarkedRow, fixed);
        FormulaGrid->ResetFontCell(0, MarkedRow);
    }
    if (MarkedCol >= 0 && MarkedCol < FormulaGrid->ColCount) {
        FormulaGrid->SetColorCell(MarkedCol, 0, fixed);
        FormulaGrid->ResetFontCell(MarkedCol, 0);
    }
    // The marks are forgotten before the range test, so a call with a cell outside the grid leaves
    // nothing marked and the next call has nothing stale to restore.
    MarkedCol = MarkedRow = -1;
    if (col < 0 || row < 0 || col >= FormulaGrid->ColCount || row >= FormulaGrid->RowCount)
        return;
    MarkedCol = col;
    MarkedRow = row;
    FormulaGrid->SetColorCell(0, row, clGray);
    FormulaGrid->GetFontCell(0, row)->Color = clWhite;
    FormulaGrid->SetColorCell(col, 0, clGray);
    FormulaGrid->GetFontCell(col, 0)->Color = clWhite;
    pnlCell->Caption = row >= 2 ? std::string(1, reportColumnLetter(col)) + std::to_string(row - 1) : std::string();
    edtFormat->Text = FormulaGrid->GetCells(col, row);
}

// The text is kept so that FormulaAfterEdit can put it back when the new formula is refused.
void TfrmReport::FormulaBeforeEdit(int col, int row) { OldFormula = FormulaGrid->GetCells(col, row); }

void TfrmReport::FormulaAfterEdit(int col, int row)
{
    if (row < 2 || !IsAmountColumn(col))
        return;
    const std::string text = Trim(FormulaGrid->GetCells(col, row));
    std::string message;
    // When typing is not allowed, the check is skipped by the short circuit and the message stays
    // empty, so the old formula returns silently. A formula that fails the check brings its
    // message first.
    if (!FormulaTyping() || !Sum.CheckCellFormula(text, message)) {
        if (!message.empty())
            reportInfo(message);
        FormulaGrid->SetCells(col, row, OldFormula);
        return;
    }
    FormulaGrid->SetCells(col, row, text);
    // The edit is refreshed only if the edited cell is still the current one; otherwise it already
    // belongs to another cell.
    if (col == FormulaGrid->Col && row == FormulaGrid->Row)
        edtFormat->Text = text;
}

// Stores the edit's text in the current grid cell. True also covers the cases with nothing to
// store: no typing allowed, a caption row or a column without amounts. On false the cell keeps its
// former formula and the edit keeps the refused text.
bool TfrmReport::CommitFormatEdit()
{
    const int col = FormulaGrid->Col, row = FormulaGrid->Row;
    if (!FormulaTyping() || row < 2 || !IsAmountColumn(col))
        return true;
    const std::string text = Trim(std::string(edtFormat->Text));
    std::string message;
    if (!Sum.CheckCellFormula(text, message)) {
        if (!message.empty())
            reportInfo(message);
        return false;
    }
    FormulaGrid->SetCells(col, row, text);
    return true;
}

TfrmReport::~TfrmReport()
{
    delete cdsBursary;
    delete cdsAllBrusary;
}

// These columns hold formulas on the formula page and figures on the statement. The cash-flow
// statement reports column 4 as well although it is hidden there, so a formula in D is loaded,
// checked and computed too.
std::vector<int> TfrmReport::AmountColumns() const
{
    if (Kind == 'B')
        return {3, 4, 7, 8};
    return {3, 4};
}

// Fills two lists: cdsBursary for evaluating and tracing, cdsAllBrusary for translating between
// IDs and codes. For the cash-flow statement both hold the same items, with sonnum and FullName
// added as extra fields. In the account query the range from Id up to Id || '~' catches an account
// and those under it: for Id "001" it takes "001" and "00102" but not "002".
void TfrmReport::LoadAccounts()
{
    if (Kind == 'C') {
        DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", cdsBursary);
        DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", cdsAllBrusary);
    } else {
        // The accounts in use, and the 停用 ones that still hold an opening
        // or voucher lines (under them): their balances stay in the books
        // and the trial balance, so the statements count them as well.
        DmOpenSQL("select * from d_Bursary  where  (deleted=0 or abs(DebitYe0) >= 0.005 or abs(LendYe0) >= 0.005"
                  " or abs(Debit0) >= 0.005 or abs(Lend0) >= 0.005 or abs(DebitLend) >= 0.005"
                  " or exists (select 1 from d_cw_Account a where a.BId >= d_Bursary.Id and a.BId < d_Bursary.Id || '~'))"
                  " and leveal>0  order by personcode",
                  cdsBursary);
        // Disabled accounts stay in this list whatever their balance, so a formula that still
        // names one can be shown with its code.
        DmOpenSQL("select * from d_Bursary  where  leveal>0  order by personcode", cdsAllBrusary);
    }
}

// Maps trimmed account IDs to trimmed codes and moves the cursor of cdsAllBrusary to its end. If
// either field is missing the map is empty, and FollowChangedCodes then finds nothing to rename.
std::map<std::string, std::string> TfrmReport::AccountCodes() const
{
    std::map<std::string, std::string> codes;
    TField* id = cdsAllBrusary->FindField("ID");
    TField* code = cdsAllBrusary->FindField("PerSonCode");
    if (!id || !code)
        return codes;
    for (cdsAllBrusary->First(); !cdsAllBrusary->Eof(); cdsAllBrusary->Next())
        codes[Trim(id->AsString())] = Trim(code->AsString());
    return codes;
}

// Formulas in the grid hold codes as text, so a code changed elsewhere would no longer be found.
// The accounts are read again and compared by ID with the codes remembered last time: an ID that
// went from 1001 to 1005 yields the rename 1001 to 1005, applied to each amount cell. An ID that
// has disappeared yields no rename.
void TfrmReport::FollowChangedCodes()
{
    LoadAccounts();
    Sum.Balances = cdsBursary;
    const auto now = AccountCodes();
    std::map<std::string, std::string> renames;
    for (const auto& [id, code] : FormulaCodes) {
        const auto it = now.find(id);
        if (it != now.end() && it->second != code)
            renames[code] = it->second;
    }
    // The new codes are remembered before the early return, so accounts added since the last
    // reading take part in the next comparison even when nothing was renamed now.
    FormulaCodes = now;
    if (renames.empty())
        return;
    // The edit's text and the cell's text are taken before the loop changes the grid; afterwards
    // it could not be told whether the edit held the operator's own typing.
    const int col = FormulaGrid->Col, row = FormulaGrid->Row;
    const std::string shown = edtFormat->Text;
    const std::string before = FormulaGrid->GetCells(col, row);
    for (int r = 2; r < FormulaGrid->RowCount; ++r)
        for (int c : AmountColumns()) {
            const std::string text = FormulaGrid->GetCells(c, r);
            const std::string renamed = RenameFormulaCodes(text, renames);
            if (renamed != text)
                FormulaGrid->SetCells(c, r, renamed);
        }
    // The formula edit follows its cell unless it holds typing of its own.
    if (shown == before)
        edtFormat->Text = FormulaGrid->GetCells(col, row);
}

// Loads the current formula set into both grids, translates IDs to codes and computes the figures.
// It returns one message for each formula with an account that was not found. Formula changes not
// yet saved are lost, since the formula rows are cleared first.
std::vector<std::string> TfrmReport::LoadStatement()
{
    // The cash-flow sums for the period are prepared by this procedure, so it runs before the
    // items are read and the formulas evaluated.
    if (Kind == 'C')
        DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                      {Variant(""), Variant(""), Variant(Sum.ReportPeriod)});
    TSClientDataSet lines;
    DmOpenProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"}, {Variant(std::string(1, Kind)), Variant(0), Variant(0)},
               &lines);
    LoadAccounts();
    // This is the starting point for FollowChangedCodes and must describe the same codes that the
    // formulas are translated into below.
    FormulaCodes = AccountCodes();
    LineCount = lines.RecordCount();
    // The lines and one empty row after them, as every line grid has.
    StatementGrid->RowCount = LineCount + 2;
    for (int c = 0; c <= 8; ++c)
        StatementGrid->SetCells(c, LineCount + 1, "");
    for (int r = 2; r < FormulaGrid->RowCount; ++r)
        for (int c = 0; c <= 8; ++c)
            FormulaGrid->SetCells(c, r, "");
    std::vector<std::string> messages;
    // The full account list is used while translating, so a formula naming an account left out of
    // cdsBursary still gets its code.
    Sum.Balances = cdsAllBrusary;
    int row = 1;
    for (lines.First(); !lines.Eof(); lines.Next(), ++row) {
        StatementGrid->SetCells(0, row, std::to_string(row));
        // Statement row 100 needs formula row 101, one past the initial 101 rows numbered 0 to
        // 100, so the count becomes 102.
        if (row + 1 >= FormulaGrid->RowCount)
            FormulaGrid->RowCount = row + 2;
        FormulaGrid->SetCells(0, row + 1, std::to_string(row + 1));
        for (int c = 1; c <= 8; ++c) {
            std::string text = lines.FieldByName(std::string(1, reportColumnLetter(c)))->AsString();
            StatementGrid->SetCells(c, row, text);
            const auto amounts = AmountColumns();
            if (std::find(amounts.begin(), amounts.end(), c) != amounts.end()) {
                bool all = true;
                const std::string shown = Sum.ConvertFormulaAccounts(text, "ID", all);
                // The translated text is taken only if each account in it was found. Otherwise the
                // formula stays as stored, and the message names its column letter and formula
                // grid row.
                if (all)
                    text = shown;
                else
                    messages.push_back(std::string("没找到公式中") + reportColumnLetter(c) + std::to_string(row + 1) +
                                       "对应会计科目");
            }
            FormulaGrid->SetCells(c, row + 1, text);
        }
    }
    // Evaluation and tracing work on cdsBursary, so it must be back in place before Compute and
    // FillTraceGrid run.
    Sum.Balances = cdsBursary;
    // The formula edit shows the current cell as loaded, or leaving it
    // would store the text it held before.
    SelectFormulaCell(FormulaGrid->Col, FormulaGrid->Row);
    Compute();
    Sum.FillTraceGrid();
    CheckUnallotted();
    return messages;
}

// The periods a cash-flow statement covers: its month, or the year.
static std::pair<int, int> cashPeriods(int reportPeriod)
{
    // Month 4 gives 4 to 4. The year, for which SumFor sets 13 on this statement, gives 1 to 12.
    if (reportPeriod >= 1 && reportPeriod <= 12)
        return {reportPeriod, reportPeriod};
    return {1, 12};
}

// The vouchers of the statement's periods whose money lines move
// more or less than their allocation to the cash-flow items: the statement
// leaves that difference out.
void TfrmReport::CheckUnallotted()
{
    // btnAllot, set at the end, exists for kind 'C' only, so this return also keeps the other
    // kinds from using a null button.
    if (Kind != 'C' || !lblUnallotted)
        return;
    const auto [first, last] = cashPeriods(Sum.ReportPeriod);
    TSClientDataSet ds;
    // The money accounts: those the chart marks 核算现金流量, as the
    // allocation list reads them. A reversed voucher and its reversal net to
    // nothing, in money and in allocation, and take no allocation: not
    // counted.
    const std::string money = "a.BId in (select m.Id from d_Bursary m where m.CashWater <> 0)";
    // The inner query nets the money lines of a voucher as Cash and its allocations as Flow, with
    // 0 when there are none. A voucher with 1000 in cash and 800 allocated counts once with 200.
    // Absolute differences are summed, so 200 too much on one voucher and 200 too little on
    // another give 400, not 0. Differences below half a cent are ignored.
    DmOpenSQL("select count(*) as Vouchers, ifnull(sum(abs(x.Cash - x.Flow)), 0) as Amount from (select b.BilId,"
              " (select sum(a.debit - a.lend) from d_cw_Account a where a.BilId = b.BilId and " + money + ") as Cash,"
              " ifnull((select sum(m.InAmount - m.OutAmount) from D_cn_MoneyData m where m.BilId = b.BilId), 0) as Flow"
              " from d_CW_Bilndx b where b.draft = 2 and ifnull(b.RedOld, '') <> 'T' and b.period between " +
                  std::to_string(first) + " and " +
                  std::to_string(last) + " and exists (select 1 from d_cw_Account a where a.BilId = b.BilId and " + money +
                  ")) x where abs(x.Cash - x.Flow) >= 0.005",
              &ds);
    // Zeroed first, so a query that brings no row leaves the label empty and the allocation button
    // disabled.
    UnallottedVouchers = 0;
    UnallottedAmount = 0;
    if (ds.RecordCount() > 0) {
        ds.First();
        UnallottedVouchers = ds.FieldByName("Vouchers")->AsInteger();
        UnallottedAmount = ds.FieldByName("Amount")->AsFloat();
    }
    std::string amount;
    AmountToStr(amount, UnallottedAmount);
    lblUnallotted->Caption = UnallottedVouchers == 0 ? std::string()
                                                     : "有" + std::to_string(UnallottedVouchers) + "张凭证的现金流量未分配，金额" +
                                                           amount + "元，未计入本表";
    btnAllot->Enabled = UnallottedVouchers > 0;
}

// The allocation on the statement's periods, the unfinished vouchers only.
void TfrmReport::btnAllotClick()
{
    const auto [first, last] = cashPeriods(Sum.ReportPeriod);
    ShowCashData(first, last, false);
}

// A computed amount as the set writes amounts: its decimals always shown
// ("166312.50"); an empty result stays empty.
static std::string statementAmountText(const std::string& value)
{
    // The empty text is tested before converting, because a line without a formula should stay
    // blank and not show a zero amount.
    return Trim(value).empty() ? value : AmountFixedText(StrToAmount(value));
}

int TfrmReport::LastFormulaRow() const
{
    // Searches upward from the bottom for lines typed below the loaded ones. The result is a
    // formula grid row and is at least LineCount + 1: with 30 lines and nothing typed it is 31,
    // and text in row 35 makes it 35, which means 34 statement lines. Blank rows in between count
    // as lines.
    for (int r = FormulaGrid->RowCount - 1; r > LineCount + 1; --r)
        for (int c = 1; c <= 8; ++c)
            if (!Trim(FormulaGrid->GetCells(c, r)).empty())
                return r;
    return LineCount + 1;
}

// Evaluates the amount formulas into the statement grid, first adjusting its rows to the formula
// page. It uses the accounts, the period and Sum.Balances as they stand, so callers set those
// beforehand.
void TfrmReport::Compute()
{
    const int lines = LastFormulaRow() - 1;
    if (lines != LineCount || StatementGrid->RowCount != lines + 2) {
        // New lines typed on the formula page, or an archive of other lines
        // shown: the lines, with their names and numbers from the formula
        // grid, and one empty row after them.
        StatementGrid->RowCount = lines + 2;
        // The amount columns receive formula text here for a moment; the next loops blank them and
        // write the figures.
        for (int r = 1; r <= lines + 1; ++r)
            for (int c = 0; c <= 8; ++c)
                StatementGrid->SetCells(c, r, r > lines ? std::string() : c == 0 ? std::to_string(r)
                                                                                   : FormulaGrid->GetCells(c, r + 1));
        LineCount = lines;
    }
    const auto cols = AmountColumns();
    // The amounts are blanked in a pass of their own before the first evaluation. Sum holds this
    // grid as ResultGrid, so an evaluation that looks into it finds no figure left from the
    // previous run.
    for (int r = 1; r <= LineCount; ++r)
        for (int c : cols)
            StatementGrid->SetCells(c, r, "");
    for (int r = 1; r <= LineCount; ++r)
        for (int c : cols)
            StatementGrid->SetCells(c, r, statementAmountText(Sum.EvaluateCellFormula(Trim(FormulaGrid->GetCells(c, r + 1)))));
}

// Stops at the first formula refused, going row by row. The position is set only on failure and is
// a formula grid position, ready for btnSumClick to select. Lines typed below the loaded ones are
// included.
bool TfrmReport::CheckAll(std::string& message, int& col, int& row) const
{
    const int last = LastFormulaRow();
    for (int r = 2; r <= last; ++r)
        for (int c : AmountColumns())
            if (!Sum.CheckCellFormula(Trim(FormulaGrid->GetCells(c, r)), message)) {
                col = c;
                row = r;
                return false;
            }
    return true;
}

// Computes a month, or the whole year for a number outside 1..12. Month 5 sets both ReportPeriod
// and MonthCount to 5. For the year MonthCount is 12 and ReportPeriod depends on the kind: 0 for
// the profit statement, 12 for the balance sheet and 13 for cash flow. The balance sheet of the
// year therefore uses the same settings as that of December.
void TfrmReport::SumFor(int month)
{
    ChosenMonth = month >= 1 && month <= 12 ? month : 0;
    if (month >= 1 && month <= 12) {
        Sum.ReportPeriod = Sum.MonthCount = month;
        if (Kind == 'C')
            DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                          {Variant(""), Variant(""), Variant(month)});
    } else if (Kind == 'G') {
        Sum.ReportPeriod = 0;
        Sum.MonthCount = 12;
    } else if (Kind == 'B') {
        Sum.ReportPeriod = 12;
        Sum.MonthCount = 12;
    } else {
        Sum.ReportPeriod = 13;
        Sum.MonthCount = 12;
        DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                      {Variant(""), Variant(""), Variant(13)});
    }
    // The accounts (or items) are read again: vouchers stored, carried
    // forward or posted since the window opened count in the new figures.
    FollowChangedCodes();
    tsReport->Caption = PeriodCaption(month);
    Compute();
    CheckUnallotted();
    ShowPage(0);
}

// Returns the text to show in either case, success included, so a caller cannot test for an empty
// string.
std::string TfrmReport::SaveFormulas()
{
    // The lock is read from the database again, as another operator may have set it since the
    // window opened.
    ReadLock();
    if (!FormulasEditable)
        return "公式已锁定，不能被修改！";
    // Codes are brought up to date before the check and the conversion, which both look accounts
    // up by their present code.
    FollowChangedCodes();
    std::string message;
    int col = 0, row = 0;
    if (!CheckAll(message, col, row))
        return message;
    const int set = ReportSetOfKind(Kind);
    // The save area is a negative Mid apart from the live set: set 2 is written under -200 and
    // then handed to the procedure together with its target 2.
    const std::string area = std::to_string(-100 * set);
    // The save area is refilled in one batch, so two operators saving at
    // once never mix their lines; the procedure then takes the area whole.
    std::string sql = " DELETE FROM  d_CW_ReportDetail  WHERE Mid=" + area;
    const auto cols = AmountColumns();
    const int last = LastFormulaRow();
    for (int r = 2; r <= last; ++r) {
        std::string values = area;
        for (int c = 1; c <= 8; ++c) {
            std::string text = FormulaGrid->GetCells(c, r);
            if (std::find(cols.begin(), cols.end(), c) != cols.end()) {
                bool all = true;
                // The reverse of the translation in LoadStatement: codes become IDs again, so
                // stored formulas do not depend on a code that may change later.
                text = Sum.ConvertFormulaAccounts(Trim(text), "personcode", all);
            }
            std::string quoted;
            QuotedSQL(text, quoted);
            values += "," + quoted;
        }
        sql += "; INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" + values + ")";
    }
    const int inserted = DmExecuteSQL(sql);
    // A negative result stops here, before the procedure replaces the live set with an area that
    // was not filled.
    if (inserted < 0)
        return "数据操作失败!(错误编码：" + std::to_string(inserted) + ")";
    const int rc = DmExecuteProc("d_CW_SaveFormal;1", {"@Mid", "@NewMid"}, {Variant(-100 * set), Variant(std::to_string(set))});
    if (rc != 0)
        return "数据操作失败!(错误编码：" + std::to_string(rc) + ")";
    return "保存成功！";
}

// Sets one formula from code, going by the lock as last read and not by the edit switch. The
// result is empty when the formula was stored, and also when the cell is no formula cell and
// nothing was done. The figures are not recomputed.
std::string TfrmReport::EditFormula(int col, int row, const std::string& text)
{
    const auto cols = AmountColumns();
    if (row < 2 || std::find(cols.begin(), cols.end(), col) == cols.end())
        return {};
    if (!FormulasEditable)
        return "公式已锁定，修改无效！";
    std::string message;
    if (!Sum.CheckCellFormula(Trim(text), message))
        return message.empty() ? std::string(" ") : message;
    FormulaGrid->SetCells(col, row, Trim(text));
    return {};
}

// The same procedure that reads a statement resets the set when called with period -1. Loading
// afterwards replaces the formula page and recomputes; the messages about accounts not found are
// dropped here.
bool TfrmReport::RestoreDefaults()
{
    const int rc = DmExecuteProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"},
                                 {Variant(std::string(1, Kind)), Variant(0), Variant(-1)});
    if (rc < 0)
        return false;
    LoadStatement();
    return true;
}

// An empty LockEid means the formulas may be changed. A set without a row in d_cw_ReportMain
// counts as locked.
void TfrmReport::ReadLock()
{
    TClientDataSet ds;
    DmOpenSQL("select LockEid from  d_cw_ReportMain Where Id=" + std::to_string(ReportSetOfKind(Kind)), &ds);
    if (ds.RecordCount() == 0) {
        FormulasEditable = false;
        ApplyEditSwitch();
        return;
    }
    ds.First();
    FormulasEditable = Trim(ds.FieldByName("LockEid")->AsString()).empty();
    ApplyEditSwitch();
}

// The direction follows FormulasEditable as last read. If another operator locked the set in the
// meantime, the update finds no row with an empty LockEid, n is 0 and the result is false.
bool TfrmReport::ToggleLock()
{
    std::string op;
    QuotedSQL(OperatorID, op);
    const std::string id = std::to_string(ReportSetOfKind(Kind));
    // Locking takes only an unlocked set; the rows affected tell.
    const int n = FormulasEditable
                      ? DmExecuteSQL("UPDATE d_cw_ReportMain  Set LockEid = " + op + "Where Id=" + id + " and LockEid = ''")
                      : DmExecuteSQL("UPDATE d_cw_ReportMain  Set LockEid = ''Where Id=" + id);
    // Read back whether or not the update took effect, so the controls show the lock as it stands
    // in the database.
    ReadLock();
    return n == 1;
}

// Stores the statement as displayed, figures and not formulas, under a new head row. Returns the
// new Id, or 0 on failure.
int TfrmReport::Archive(const std::string& name, const std::string& memo)
{
    const int id = DmExecuteProc("d_CW_ReprotMainSave;1", {"@FullName", "@Memo", "@cKind", "@period"},
                                 {Variant(name), Variant(memo), Variant(std::string(1, Kind)), Variant(Sum.ReportPeriod)});
    if (id <= 0)
        return 0;
    std::string sql;
    // The last grid row is the empty one after the lines and is left out: 30 lines make 32 rows,
    // and rows 1 to 30 are stored.
    for (int r = 1; r < StatementGrid->RowCount - 1; ++r) {
        std::string values = std::to_string(id);
        for (int c = 1; c <= 8; ++c) {
            std::string quoted;
            QuotedSQL(StatementGrid->GetCells(c, r), quoted);
            values += "," + quoted;
        }
        sql += std::string(sql.empty() ? "" : "; ") + "INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" +
               values + ")";
    }
    // The lines go in as one batch. A statement without lines runs no SQL and counts as stored, so
    // its head row remains.
    const int stored = sql.empty() ? 0 : DmExecuteSQL(sql);
    if (stored < 0) {
        // No archive without its lines.
        DmExecuteSQL("delete from d_CW_ReportMain where Id=" + std::to_string(id));
        reportInfo("数据操作失败!(错误编码：" + std::to_string(stored) + ")");
        return 0;
    }
    return id;
}

// Shows the archived figures as stored, without evaluating anything. The formula page and
// LineCount are left alone; Compute compares the grid's row count with its own and rebuilds the
// rows when the archive had a different number of lines.
void TfrmReport::OpenArchive(int id)
{
    if (id <= 0)
        return;
    TSClientDataSet lines;
    DmOpenProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"},
               {Variant(std::string(1, Kind)), Variant(id), Variant(CurrentPeriod)}, &lines);
    StatementGrid->RowCount = lines.RecordCount() + 2;
    for (int c = 0; c <= 8; ++c)
        StatementGrid->SetCells(c, lines.RecordCount() + 1, "");
    int row = 1;
    for (lines.First(); !lines.Eof(); lines.Next(), ++row) {
        StatementGrid->SetCells(0, row, std::to_string(row));
        for (int c = 1; c <= 8; ++c)
            StatementGrid->SetCells(c, row, lines.FieldByName(std::string(1, reportColumnLetter(c)))->AsString());
    }
}

// Gives the findings as account codes, taken from trace column 10, in place of the trace row
// numbers that FormalCheckRows returns.
void TfrmReport::FormalCheck(std::vector<std::string>& parents, std::vector<std::string>& missing,
                             std::vector<std::string>& uneven)
{
    std::vector<int> p, m, u;
    FormalCheckRows(p, m, u);
    const auto codes = [this](const std::vector<int>& rows, std::vector<std::string>& out) {
        out.clear();
        for (int r : rows)
            out.push_back(TraceGrid->GetCells(10, r));
    };
    codes(p, parents);
    codes(m, missing);
    codes(u, uneven);
}

// Evaluates the formulas with tracing on and sorts the trace rows into three lists: parent
// accounts that are referenced, codes that match no account, and accounts not counted exactly once
// in each counter of the kind. The values computed are discarded and the statement grid is not
// written.
void TfrmReport::FormalCheckRows(std::vector<int>& parents, std::vector<int>& missing, std::vector<int>& uneven)
{
    parents.clear();
    missing.clear();
    uneven.clear();
    // The trace rows follow the accounts the terms are looked up in, which
    // 计算 reads again: an account added or removed since the window opened
    // would otherwise shift every count onto the wrong row.
    Sum.Balances = cdsBursary;
    Sum.FillTraceGrid();
    // Counts of an earlier check are removed before tracing starts, or they would add to the new
    // ones.
    Sum.ClearTrace();
    Sum.Tracing = true;
    const int lines = LastFormulaRow() - 1;
    for (int r = 1; r <= lines; ++r)
        for (int c : AmountColumns()) {
            // Sum is told which cell it is evaluating, so that a traced reference can be tied to
            // its place, for example "C2" for the first line's column C.
            Sum.CellName = std::string(1, reportColumnLetter(c)) + std::to_string(r + 1);
            Sum.EvaluateCellFormula(Trim(FormulaGrid->GetCells(c, r + 1)));
        }
    // Tracing is switched off again so that a later Compute does not go on counting.
    Sum.Tracing = false;
    const int accounts = cdsBursary->RecordCount();
    // The counter columns must match those TfrmFormalCheck displays: 1 to 4 for the balance sheet,
    // 5 to 8 for the profit statement, 14 and 15 for cash flow.
    const int first = Kind == 'B' ? 1 : Kind == 'G' ? 5 : 14;
    const int last = Kind == 'B' ? 4 : Kind == 'G' ? 8 : 15;
    for (int r = 0; r < TraceGrid->RowCount; ++r) {
        // The accounts come first, one row for each record of cdsBursary; rows after them belong
        // to codes the formulas used without a matching account.
        if (r >= accounts) {
            missing.push_back(r);
            continue;
        }
        // Counters 1, 1, 1, 1 pass. Counters 1, 0, 1, 1 fail, as do 2, 2, 2, 2 and 0, 0, 0, 0, so
        // a repeated reference and a missing one are both found through allOne.
        bool any = false, allOne = true;
        for (int c = first; c <= last; ++c) {
            const int n = StrToIntLoose(TraceGrid->GetCells(c, r));
            any = any || n != 0;
            allOne = allOne && n == 1;
        }
        // A parent is reported as soon as one counter is not zero and is not tested for evenness.
        if (StrToIntLoose(TraceGrid->GetCells(0, r)) != 0) {
            if (any)
                parents.push_back(r);
            continue;
        }
        // The class is the number in the first five characters of column 12. Accounts of classes 3
        // and 4 are not expected on the balance sheet, nor those of 1, 2 and 5 on the profit
        // statement, so leaving them out is no finding.
        const int cls = StrToIntLoose(TraceGrid->GetCells(12, r).substr(0, 5));
        if (Kind == 'B' && (cls == 3 || cls == 4))
            continue;
        if (Kind == 'G' && (cls == 1 || cls == 2 || cls == 5))
            continue;
        if (!allOne)
            uneven.push_back(r);
    }
}

// Formulas are checked before the month is asked for; the first bad one is shown on the formula
// page and nothing is computed.
void TfrmReport::btnSumClick()
{
    std::string msg;
    int col = 0, row = 0;
    if (!CheckAll(msg, col, row)) {
        reportInfo(msg);
        ShowPage(1);
        FormulaGrid->Col = col;
        FormulaGrid->Row = row;
        // ShowPage has already marked the cell that was current before, so the faulty one is
        // selected explicitly once Col and Row are set.
        SelectFormulaCell(col, row);
        return;
    }
    int month = ChosenMonth;
    if (SelectReportPeriod(month))
        SumFor(month);
}

void TfrmReport::btnSaveClick()
{
    const std::string msg = SaveFormulas();
    reportInfo(msg);
}

void TfrmReport::btnInnerClick()
{
    // Asked first because RestoreDefaults reloads the formula page and drops unsaved changes.
    if (ShowMsgDlg("加载默认公式后，已前的修改将丢失", "提示", mkConfirmation, {mbOK, mbCancel}) != mrOk)
        return;
    if (RestoreDefaults())
        reportInfo("加载默认公式成功");
}

void TfrmReport::btnLockClick()
{
    if (!ToggleLock())
        reportInfo("公式已被其他操作员锁定！");
}

// Besides showing the trace grid, this archives the displayed statement under a name the operator
// confirms. Archive reports its own failure, so its result is not used here.
void TfrmReport::btnCheckClick()
{
    // The check's trace stays in view on the formula page.
    TraceGrid->Align = alBottom;
    TraceGrid->Height = 120;
    TraceGrid->Visible = true;
    std::string name = tsReport->Caption;
    std::string memo = "制表单位:" + CompanyName + "制表日期:" + LoginDateText;
    int id = 0;
    if (ChooseArchivedStatement(Kind, id, name, memo, true))
        Archive(name, memo);
}

void TfrmReport::btnOpenClick()
{
    int id = 0;
    std::string name, memo;
    // Confirming an empty list or the heading row gives 0, which opens nothing.
    if (ChooseArchivedStatement(Kind, id, name, memo, false) && id > 0)
        OpenArchive(id);
}

// Also runs on a double click in the formula grid. The wizard works on a copy of the formula, and
// the cell changes only after the wizard is confirmed and the lock has been read again.
void TfrmReport::btnGuideClick()
{
    if (CurrentPage() != 1) {
        reportInfo("请选择公式页才能进行公式设置！");
        return;
    }
    const int col = FormulaGrid->Col, row = FormulaGrid->Row;
    if (row < 2 || (col != 3 && col != 4 && col != 7 && col != 8))
        return;
    std::string formula = FormulaGrid->GetCells(col, row);
    // The right half of the balance sheet, columns 7 and 8, takes its line name from column 5; the
    // left half takes it from column 1.
    const std::string lineName = FormulaGrid->GetCells(col >= 7 ? 5 : 1, row);
    if (!ShowFormulaGuide(Kind, cdsBursary, formula, lineName))
        return;
    // The wizard may stay open for a while, so a lock set by another operator in that time is
    // noticed before the formula is stored.
    ReadLock();
    if (!FormulasEditable) {
        reportInfo("公式已锁定，修改无效！");
        return;
    }
    FormulaGrid->SetCells(col, row, formula);
    SelectFormulaCell(col, row);
    Compute();
}

void TfrmReport::btnCheckFormalClick()
{
    std::vector<int> parents, missing, uneven;
    FormalCheckRows(parents, missing, uneven);
    // The window copies the cells it needs from the trace grid while it is being built, so a later
    // check does not alter a result already on view.
    auto* f = new TfrmFormalCheck(Application, Kind, *TraceGrid, parents, missing, uneven);
    f->Show();
}

// The statement page prints as form 1 and the formula page as form 2.
void TfrmReport::btnPrintClick() { PrintForm(CurrentPage() + 1); }

// ---- 公式检测结果 ---------------------------------------------------------------------------

TfrmFormalCheck::TfrmFormalCheck(TComponent* AOwner, char kind, const TStringKarstGrid& trace,
                                 const std::vector<int>& parents, const std::vector<int>& missing,
                                 const std::vector<int>& uneven)
    : TfrmMDIParent("公式检测结果", AOwner)
{
    Name = "frmFormalCheck";
    // The counters of the kind's amount types: trace columns and headings.
    std::vector<std::pair<int, std::string>> counters;
    // The cash-flow statement has two counters; two blank entries with column 0 fill it up to
    // four, so the later columns keep their places. Column 0 is the parent mark in the trace grid,
    // which is why it can stand for "no counter" here.
    if (kind == 'B')
        counters = {{1, "期初借方"}, {2, "期初贷方"}, {3, "期末借方"}, {4, "期末贷方"}};
    else if (kind == 'G')
        counters = {{5, "本期借方累计"}, {6, "本期贷方累计"}, {7, "本年借方累计"}, {8, "本年贷方累计"}};
    else
        counters = {{14, "流入"}, {15, "流出"}, {0, ""}, {0, ""}};
    // Builds one labelled list from trace row numbers. The three lists share the column layout and
    // differ in title, minimum height and position.
    const auto list = [&](const char* name, const char* title, const std::vector<int>& rows, int minRows, int extra,
                          int top) {
        auto* label = new TLabel(this);
        label->Name = std::string("lbl") + name;
        label->Parent = PanelMain;
        label->Caption = title;
        label->SetBounds(8, top, 400, 16);
        auto* g = new TStringKarstGrid(this);
        g->Name = std::string("gd") + name;
        g->Parent = PanelMain;
        g->SetBounds(8, top + 18, 760, 150);
        g->ColCount = 8;
        // One row is added for the headings. Six missing codes with one extra row give max(4, 7) +
        // 1 = 8 rows, and three uneven accounts give max(8, 3) + 1 = 9.
        g->RowCount = std::max(minRows, static_cast<int>(rows.size()) + extra) + 1;
        g->FixedRows = 1;
        g->SetCells(0, 0, "行号");
        g->SetCells(1, 0, "科目编码");
        g->SetCells(2, 0, "科目名称");
        for (size_t i = 0; i < counters.size(); ++i) {
            g->SetCells(3 + int(i), 0, counters[i].second);
            // A width of -1 hides the filler column.
            if (counters[i].first == 0)
                g->SetColWidths(3 + int(i), -1);
        }
        g->SetCells(CellsColumn, 0, "引用单元格");
        g->SetColWidths(CellsColumn, 240);
        for (int r = 1; r < g->RowCount; ++r)
            g->SetCells(0, r, std::to_string(r));
        int r = 1;
        for (int t : rows) {
            g->SetCells(1, r, trace.GetCells(10, t));
            g->SetCells(2, r, trace.GetCells(11, t));
            for (size_t i = 0; i < counters.size(); ++i)
                if (counters[i].first > 0)
                    g->SetCells(3 + int(i), r, trace.GetCells(counters[i].first, t));
            g->SetCells(CellsColumn, r, trace.GetCells(9, t));
            ++r;
        }
        return g;
    };
    gdParents = list("Parents", "已经被分类的科目：", parents, 4, 0, 4);
    // One row beyond the entries keeps the last one in view.
    gdMissing = list("Missing", "已经删除的科目、不存在的科目：", missing, 4, 1, 178);
    // Codes not found have no name and no counters.
    for (int c = 2; c < CellsColumn; ++c)
        gdMissing->SetColWidths(c, -1);
    gdUneven = list("Uneven", "重复引用、未引用、方向引用次数不等的科目：", uneven, 8, 0, 352);
}

// ---- 选择报表日期 ---------------------------------------------------------------------------

TfrmSelecTime::TfrmSelecTime(TComponent* AOwner, int month) : TfrmDialogParent(AOwner)
{
    Name = "frmSelecTime";
    SetBounds(0, 0, 320, 200);
    SetDialogTitle("选择报表日期");
    rbYear = new TRadioButton(this);
    rbYear->Name = "rbYear";
    rbYear->Parent = MainPanle;
    rbYear->Caption = "本年度&Y";
    rbYear->SetBounds(20, 12, 100, 20);
    rbMonth = new TRadioButton(this);
    rbMonth->Name = "rbMonth";
    rbMonth->Parent = MainPanle;
    rbMonth->Caption = "按月份&M";
    rbMonth->SetBounds(20, 40, 100, 20);
    cbMonth = new TComboBox(this);
    cbMonth->Name = "cbMonth";
    cbMonth->Parent = MainPanle;
    cbMonth->Style = csDropDownList;
    cbMonth->SetBounds(124, 38, 80, 22);
    for (int m = 1; m <= 12; ++m)
        cbMonth->Items->Add(std::to_string(m));
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->SetBounds(60, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(145, 8, 75, 25);
    // The box closes only when Accept agrees, so after a refused month the operator can choose
    // again.
    btnOk->OnClick = [this](TObject*) {
        if (Accept())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // A negative number selects its month and rules out the whole year: -4 starts on month 4 with
    // the year button disabled. Zero starts on the year.
    if (month < 0) {
        month = -month;
        rbYear->Enabled = false;
    }
    if (month >= 1 && month <= 12) {
        rbMonth->Checked = true;
        cbMonth->ItemIndex = month - 1;
    } else {
        rbYear->Checked = true;
        cbMonth->ItemIndex = 0;
    }
}

// Result becomes 0 for the whole year, which is not compared with the current period, or the month
// 1..12 when CheckReportMonth accepts it.
bool TfrmSelecTime::Accept()
{
    if (rbYear->Checked) {
        Result = 0;
        return true;
    }
    const int month = cbMonth->ItemIndex + 1;
    const std::string msg = CheckReportMonth(month, CurrentPeriod);
    if (!msg.empty()) {
        reportInfo(msg);
        return false;
    }
    Result = month;
    return true;
}

// The month passed in is the initial choice and is replaced only on OK; after a cancel it keeps
// its value.
bool SelectReportPeriod(int& month)
{
    TfrmSelecTime f(Application, month);
    if (f.ShowModal() != mrOk)
        return false;
    month = f.Result;
    return true;
}

// ---- 报表列表 / 报表名称 --------------------------------------------------------------------

TfrmReportForm::TfrmReportForm(TComponent* AOwner, char kind, bool nameMode, const std::string& name,
                               const std::string& memo)
    : TfrmDialogParent(AOwner), NameMode(nameMode)
{
    // One box serves two uses: naming a new archive with two edits, or choosing one from a grid.
    // Both sets of controls are created, and nameMode decides which are visible.
    Name = "frmReportForm";
    SetDialogTitle(nameMode ? "报表名称" : "报表列表");
    SetBounds(0, 0, 420, 320);
    Grid = new TVibGrid(this);
    Grid->Name = "Grid";
    Grid->Parent = MainPanle;
    Grid->Align = alClient;
    Grid->DispTotal = false;
    Grid->Visible = !nameMode;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "名称", colkind::Text, 0, 0, true);
    c.AddColumn("Memo", "备注", colkind::Text, 0, 0, true);
    // The hidden ID column carries the key that Accept reads back from the chosen row.
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetWidth("FullName", 90);
    c.SetWidth("Memo", 150);
    c.SetFixed("FIX", true);
    Grid->ApplyColumns();
    // The captions of the two edits of the name mode.
    for (const auto& [text, top] : {std::pair<const char*, int>{"报表名称", 23}, {"备注", 55}}) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = text;
        l->SetBounds(20, top, 66, 18);
        l->Visible = nameMode;
    }
    edtName = new TEdit(this);
    edtName->Name = "edtName";
    edtName->Parent = MainPanle;
    edtName->SetBounds(90, 20, 280, 22);
    edtName->Visible = nameMode;
    edtName->Text = name;
    edtMemo = new TEdit(this);
    edtMemo->Name = "edtMemo";
    edtMemo->Parent = MainPanle;
    edtMemo->SetBounds(90, 52, 280, 22);
    edtMemo->Visible = nameMode;
    edtMemo->Text = memo;
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->SetBounds(220, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(305, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        if (Accept())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // The archives of this kind are read for the list only; naming a new one needs no query.
    if (!nameMode) {
        std::string k;
        QuotedSQL(std::string(1, kind), k);
        TSClientDataSet ds;
        DmOpenSQL("SELECT ID, FullName, Memo FROM d_CW_ReportMain  where Period<>0 and Kind= " + k, &ds);
        Grid->LoadFromDataSet(&ds);
    }
}

// Naming requires a text that is not just blanks. In the list, a position outside the data rows
// gives ChosenId 0 and the box still closes, so the caller must test the id.
bool TfrmReportForm::Accept()
{
    if (NameMode) {
        if (Trim(std::string(edtName->Text)).empty()) {
            reportInfo("报表名称不能为空！");
            return false;
        }
        return true;
    }
    const int r = Grid->Row;
    ChosenId = r >= 1 && r < Grid->RowCount ? StrToIntLoose(Grid->GetCellByName("ID", r)) : 0;
    return true;
}

// The three references change only on OK. The name comes back trimmed, the memo as typed.
bool ChooseArchivedStatement(char kind, int& id, std::string& name, std::string& memo, bool nameMode)
{
    TfrmReportForm f(Application, kind, nameMode, name, memo);
    if (f.ShowModal() != mrOk)
        return false;
    id = f.ChosenId;
    name = Trim(std::string(f.edtName->Text));
    memo = std::string(f.edtMemo->Text);
    return true;
}

// The statement is loaded and its messages shown before the window appears. ReadLock then sets the
// editing state from the database, so the window opens with the right controls enabled. The
// returned form is owned by Application.
TfrmReport* OpenReport(char kind)
{
    auto* f = new TfrmReport(Application, kind);
    for (const auto& m : f->LoadStatement())
        reportInfo(m);
    f->ReadLock();
    f->Show();
    return f;
}

} // namespace karst::ledger
