/*
 * Lists the cash and bank voucher lines of a range of months, with the allocation of the selected
 * voucher beneath, and lets an operator lock, allocate or open that voucher. RefreshData is the
 * centre: it reads the list and ends in SelectRow, which sets CurrentRow, the lock buttons and the
 * lower grid. The click handlers act on CurrentRow and Buttons as SelectRow left them, so a change
 * in the database has to be followed by RefreshData. Open windows are kept in a set so that other
 * code can refresh them together.
 */
#include "uCashData.h"

#include "uCashFlow.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <set>

namespace karst::ledger {
namespace {

// A voucher whose cash flow is allocated in full ("0" in IsOver).
bool finishedRow(TVibGrid* g, int row)
{
    // Data rows run from 1 to RowCount - 1; row 0 and a row past the end are not read and count as
    // unfinished.
    return row >= 1 && row < g->RowCount && g->GetCellByName("IsOver", row) == "0";
}

// The windows now open, held without owning them: the constructor adds its window, the destructor
// takes it out and RefreshCashDataWindows walks the set. A pointer left behind after destruction
// would be called by the next refresh.
std::set<TfrmCashData*>& cashDataWindows()
{
    static std::set<TfrmCashData*> open;
    return open;
}

} // namespace

// Starts from the unlocked defaults and leaves them only for the exact text True, so an empty cell
// or another spelling counts as unlocked. Both ids are trimmed first: holder "07 " matches
// operator "07" and keeps the lock button enabled, while holder "12" disables it.
TCashLockButtons CashLockButtons(const std::string& flowLock, const std::string& holder, const std::string& operatorId)
{
    TCashLockButtons b;
    if (Trim(flowLock) != "True")
        return b;
    b.showsLocked = true;
    b.allotEnabled = false;
    b.lockEnabled = Trim(holder) == Trim(operatorId);
    return b;
}

// Builds the window without reading vouchers; the caller sets the range and then calls
// RefreshData, as ShowCashData does.
TfrmCashData::TfrmCashData(TComponent* AOwner) : TfrmMDIParent("现金流量数据准备", AOwner)
{
    Name = "frmCashData";
    AddToolButton(this, "btnQuery", "查询条件")->OnClick = [this](TObject*) { QueryClick(); };
    btnShowBill = AddToolButton(this, "btnShowBill", "调阅凭证");
    btnShowBill->OnClick = [this](TObject*) { OpenVoucher(); };
    btnAllot = AddToolButton(this, "btnAllot", "现金流量");
    btnLock = AddToolButton(this, "btnLock", "锁定/解锁");
    AddToolButton(this, "btnPrint", "打印", tbtPrint)->Visible = CheckRight("打印");
    AddToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", tbtClose);
    btnAllot->OnClick = [this](TObject*) { AllotCurrent(); };
    // ToggleLock returns its message instead of showing it, so the box appears after the list has
    // been read again.
    btnLock->OnClick = [this](TObject*) {
        const std::string msg = ToggleLock();
        if (!msg.empty())
            ShowMsgDlg(msg, "提示", mkInformation, {mbOK});
    };
    btnClose->OnClick = [this](TObject*) { Close(); };
    AllotGrid = new TVibGrid(this);
    AllotGrid->Name = "AllotGrid";
    AllotGrid->Parent = PanelMain;
    AllotGrid->Align = alBottom;
    AllotGrid->Height = 150;
    AllotGrid->DispTotal = false;
    Grid = AddMainGrid(this, "Grid");
    Grid->DispTotal = false;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "凭证日期", colkind::Text, 0, 0, true);
    c.AddColumn("TypeName", "凭证号", colkind::Text, 0, 0, true);
    c.AddColumn("BFullName", "会计科目", colkind::Text, 0, 0, true);
    c.AddColumn("memo", "摘要", colkind::Text, 0, 0, true);
    c.AddColumn("debit", "借方", colkind::Amount, 0, 0, true);
    c.AddColumn("lend", "贷方", colkind::Amount, 0, 0, true);
    // Not shown, but read by name in RowBilId, SelectRow, finishedRow and AllotCurrent; renaming
    // one here means renaming it there and in the procedure's result.
    for (const char* hidden : {"BilID", "MoneyflowId", "FlowLock", "subtract", "DateY", "IsOver", "RedOld", "Marked"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    Grid->ApplyColumns();
    // Moving within the same row is ignored, which spares the allocation query that SelectRow
    // runs.
    Grid->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (row != CurrentRow)
            SelectRow(row);
    };
    Grid->OnDblClick = [this](TObject*) { OpenVoucher(); };
    // A double click on the allocation does what 现金流量 does, while it may.
    AllotGrid->OnDblClick = [this](TObject*) {
        if (btnAllot->Enabled)
            AllotCurrent();
    };
    TColumns& a = *AllotGrid->Columns;
    // The names below match the fields and aliases of the query in SelectRow.
    a.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    a.AddColumn("MPerSonCode", "现金流量编码", colkind::Text, 0, 0, true);
    a.AddColumn("MName", "现金流量名称", colkind::Text, 0, 195, true);
    a.AddColumn("InAmount", "流入", colkind::Amount, 0, 0, true);
    a.AddColumn("OutAmount", "流出", colkind::Amount, 0, 0, true);
    a.AddColumn("BilId", "BilID", colkind::Text, 0, 0, false);
    a.SetFixed("FIX", true);
    AllotGrid->ApplyColumns();
    // The legend under the grids: the colour of each kind of voucher row.
    BottomPanle->Height = 28;
    BottomPanle->Visible = true;
    // Puts a swatch and its text side by side and returns the swatch. With left 12 the swatch
    // covers 12 to 40 and the text starts at 46. The colours passed in must stay the ones
    // RefreshData and SelectRow give the rows.
    const auto legend = [this](const char* name, TColor colour, const char* text, int left) {
        auto* swatch = new TPanel(this);
        swatch->Name = name;
        swatch->Parent = BottomPanle;
        swatch->Caption = "";
        swatch->Color = colour;
        swatch->SetBounds(left, 6, 28, 16);
        auto* label = new TLabel(this);
        label->Parent = BottomPanle;
        label->Caption = text;
        label->SetBounds(left + 34, 6, 200, 16);
        return swatch;
    };
    pnlUndone = legend("pnlUndone", clWindow, "现金流量未处理完成的凭证", 12);
    pnlDone = legend("pnlDone", clInactiveCaption, "现金流量已处理完成的凭证", 260);
    // Both ends start on the current period, raised to 1 if it is lower, so a new window covers a
    // single month.
    PeriodBegin = PeriodEnd = CurrentPeriod < 1 ? 1 : CurrentPeriod;
    cashDataWindows().insert(this);
}

TfrmCashData::~TfrmCashData() { cashDataWindows().erase(this); }

// Gives an empty string for a row outside the data, which the callers take as "no voucher".
std::string TfrmCashData::RowBilId(int row) const
{
    return row >= 1 && row < Grid->RowCount ? Trim(Grid->GetCellByName("BilID", row)) : std::string();
}

// Reads the list for the present range and IncludeDone, then redoes what depends on it: the
// blanked repeats, the row colours and the selection.
void TfrmCashData::RefreshData()
{
    edtCondition->Text = "会计年度：" + std::to_string(BooksYear()) + "年" + "    会计期间：" + std::to_string(PeriodBegin) +
                         "月 至 " + std::to_string(PeriodEnd) + "月";
    DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"},
               {Variant(std::to_string(PeriodBegin)), Variant(std::to_string(PeriodEnd)), Variant(IncludeDone ? "1" : "0")},
               cdsGetRecordSet);
    Grid->LoadFromDataSet(cdsGetRecordSet);
    // A voucher's date and number on its first line only.
    for (int r = Grid->RowCount - 1; r >= 2; --r)
        if (RowBilId(r) == RowBilId(r - 1)) {
            // Rows are compared by BilID, which is not blanked, so the test holds all the way up.
            // With ids 57, 57, 58 in rows 1 to 3, row 2 loses its date and number while rows 1 and
            // 3 keep theirs.
            Grid->SetCellByName("Date", r, "");
            Grid->SetCellByName("TypeName", r, "");
        }
    for (int r = 1; r < Grid->RowCount; ++r)
        if (finishedRow(Grid, r))
            Grid->SetRowColor(r, clInactiveCaption);
    // The selection is kept by row number and falls back to row 1 when the new list is too short.
    // SelectRow runs even if the number is unchanged, because the lock and the allocation may have
    // changed.
    SelectRow(CurrentRow < Grid->RowCount ? CurrentRow : 1);
}

void TfrmCashData::SelectRow(int row)
{
    CurrentRow = row;
    // A row outside the list, as after an empty result, gets the default buttons, all enabled; the
    // handlers themselves stop when there is no voucher id.
    Buttons = row >= 1 && row < Grid->RowCount
                  ? CashLockButtons(Grid->GetCellByName("FlowLock", row), Grid->GetCellByName("MoneyflowId", row), OperatorID)
                  : TCashLockButtons{};
    btnLock->Enabled = Buttons.lockEnabled;
    btnAllot->Enabled = Buttons.allotEnabled;
    const std::string id = RowBilId(row);
    TSClientDataSet ds;
    // The id passes through StrToIntLoose, so only a number enters the statement text.
    DmOpenSQL("SELECT ct.PerSonCode as MPerSonCode, ct.Name as MName, cd.InAmount, cd.OutAmount, cd.BilId  FROM d_cn_MoneyType "
              "ct, D_cn_MoneyData cd  WHERE cd.TypeID = ct.ID and cd.BilId = '" + std::to_string(StrToIntLoose(id)) + "'" +
                  " order by MPerSonCode",
              &ds);
    AllotGrid->LoadFromDataSet(&ds);
    // A finished voucher's allocation in the colour of finished vouchers.
    const bool done = finishedRow(Grid, row);
    for (int r = 1; r < AllotGrid->RowCount; ++r)
        AllotGrid->SetRowColor(r, done ? clInactiveCaption : clWindow);
}

// Picks locking or releasing from Buttons, the state when the row was last selected, and lets the
// update's where clause confirm that state in the database. An empty return means success or a row
// without a voucher.
std::string TfrmCashData::ToggleLock()
{
    const std::string id = RowBilId(CurrentRow);
    if (id.empty())
        return {};
    std::string op, bil;
    QuotedSQL(OperatorID, op);
    QuotedSQL(std::to_string(StrToIntLoose(id)), bil);
    std::string msg;
    // Test and change are one statement in both branches, so when two operators click together
    // only one of them gets the result 1.
    if (Buttons.showsLocked) {
        // Only the operator holding the lock releases it.
        if (DmExecuteSQL("update d_cw_Bilndx set FlowLock = 0, MoneyflowId = ' 'where BilId like " + bil +
                         " and FlowLock <> 0 and MoneyflowId = " + op) != 1)
            msg = "该凭证已被其他操作员锁定！";
    } else if (DmExecuteSQL("update d_cw_Bilndx set FlowLock = 1, MoneyflowId = " + op + "where BilId like " + bil +
                            " and FlowLock = 0") != 1) {
        // Another operator locked it between the refresh and the click.
        msg = "该凭证已被其他操作员锁定！";
    }
    // Nobody holds a voucher changed (stored again under a new id) or
    // deleted since the list was read: that is what stopped the click.
    if (!msg.empty()) {
        // A count of 0 replaces the lock message; if this query itself fails, the lock message
        // stands.
        TSClientDataSet still;
        if (DmOpenSQL("select count(*) as Stored from d_CW_Bilndx where draft = 2 and BilId = " + bil, &still) &&
            still.RecordCount() > 0) {
            still.First();
            if (still.FieldByName("Stored")->AsInteger() == 0)
                msg = "该凭证已被修改或删除，请重新查询！";
        }
    }
    // Needed after success and refusal alike: without it Buttons would keep the old state and the
    // next click would take the wrong branch.
    RefreshData();
    return msg;
}

void TfrmCashData::AllotCurrent()
{
    const std::string id = RowBilId(CurrentRow);
    if (id.empty() || !Buttons.allotEnabled)
        return;
    // As in the voucher window: a reversed voucher and its reversal keep the
    // allocation the reversal took back, and a voucher marked as wrong takes
    // none until it is put right.
    if (Trim(Grid->GetCellByName("RedOld", CurrentRow)) == "T" || Trim(Grid->GetCellByName("Marked", CurrentRow)) == "T") {
        ShowMsgDlg("红冲，标错作废的凭证不能进行现金流量分配!", "提示", mkInformation, {mbOK});
        return;
    }
    // The cell texts are converted before the dialog opens. That matters because the dialog, on
    // closing, refreshes this very grid through RefreshCashFlowWindows. "subtract" is the amount
    // the allocation is compared with.
    ShowCashAllot(StrToIntLoose(id), Grid->GetCellByName("DateY", CurrentRow),
                  StrToAmount(Grid->GetCellByName("subtract", CurrentRow)));
    RefreshData();
}

bool TfrmCashData::OpenVoucher()
{
    const int id = StrToIntLoose(RowBilId(CurrentRow));
    if (id <= 0)
        return false;
    OpenFunctionByCaption(id, 0, "凭证录入");
    return true;
}

void TfrmCashData::QueryClick()
{
    // ShowCashQuery writes to these fields only on OK, so cancelling keeps both the range and the
    // list.
    if (ShowCashQuery(PeriodBegin, PeriodEnd, IncludeDone))
        RefreshData();
}

TfrmCashQuery::TfrmCashQuery(TComponent* AOwner, int from, int to, bool includeDone) : TfrmDialogParent(AOwner)
{
    Name = "frmCashQuery";
    SetBounds(0, 0, 340, 230);
    SetDialogTitle("现金流量数据准备");
    auto label = [this](const std::string& text, int left, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = text;
        l->SetBounds(left, top, 70, 18);
    };
    std::string year;
    GetCurrentYear(year);
    label("会计年度", 16, 14);
    label(year, 90, 14);
    label("会计期间", 16, 44);
    cbFrom = new TComboBox(this);
    cbFrom->Name = "cbFrom";
    cbFrom->Parent = MainPanle;
    cbFrom->Style = csDropDownList;
    cbFrom->SetBounds(90, 40, 60, 22);
    label("至", 158, 44);
    cbTo = new TComboBox(this);
    cbTo->Name = "cbTo";
    cbTo->Parent = MainPanle;
    cbTo->Style = csDropDownList;
    cbTo->SetBounds(180, 40, 60, 22);
    for (int m = 1; m <= 12; ++m) {
        cbFrom->Items->Add(std::to_string(m));
        cbTo->Items->Add(std::to_string(m));
    }
    // Positions count from 0 and months from 1, and a month outside the year is pulled to the
    // nearest end: 3 gives position 2, 0 gives position 0 and 15 gives position 11.
    cbFrom->ItemIndex = (from < 1 ? 1 : from > 12 ? 12 : from) - 1;
    cbTo->ItemIndex = (to < 1 ? 1 : to > 12 ? 12 : to) - 1;
    cbFrom->OnChange = [this](TObject*) { FromChanged(); };
    cbTo->OnChange = [this](TObject*) { ToChanged(); };
    cbDone = new TSCheckBox(this);
    cbDone->Name = "cbDone";
    cbDone->Parent = MainPanle;
    cbDone->Caption = "包含现金流量已处理完成的凭证";
    cbDone->SetBounds(16, 74, 230, 20);
    cbDone->Checked = includeDone;
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->SetBounds(80, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(165, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// With 3 to 5 chosen, changing the start to 8 makes the range 8 to 8, so the start cannot pass the
// end.
void TfrmCashQuery::FromChanged()
{
    if (cbFrom->ItemIndex > cbTo->ItemIndex)
        cbTo->ItemIndex = cbFrom->ItemIndex;
}

// The mirror case: with 4 to 9 chosen, changing the end to 2 makes the range 2 to 2.
void TfrmCashQuery::ToChanged()
{
    if (cbTo->ItemIndex < cbFrom->ItemIndex)
        cbFrom->ItemIndex = cbTo->ItemIndex;
}

bool ShowCashQuery(int& from, int& to, bool& includeDone)
{
    TfrmCashQuery f(Application, from, to, includeDone);
    if (f.ShowModal() != mrOk)
        return false;
    // Back from positions to months: position 4 is month 5.
    from = f.cbFrom->ItemIndex + 1;
    to = f.cbTo->ItemIndex + 1;
    includeDone = f.cbDone->Checked;
    return true;
}

void RefreshCashDataWindows()
{
    // No window may be destroyed during this walk, since its destructor erases the element the
    // loop stands on.
    for (TfrmCashData* f : cashDataWindows())
        f->RefreshData();
}

// Asks for the range first, proposing the current period without finished vouchers. Null means the
// box was cancelled and no window was made.
TfrmCashData* OpenCashData()
{
    int from = CurrentPeriod < 1 ? 1 : CurrentPeriod, to = from;
    bool done = false;
    if (!ShowCashQuery(from, to, done))
        return nullptr;
    return ShowCashData(from, to, done);
}

TfrmCashData* ShowCashData(int from, int to, bool done)
{
    // Application owns the window. The three fields must be set before RefreshData, which reads
    // them; the range is taken as given.
    auto* f = new TfrmCashData(Application);
    f->PeriodBegin = from;
    f->PeriodEnd = to;
    f->IncludeDone = done;
    f->RefreshData();
    f->Show();
    return f;
}

} // namespace karst::ledger
