/*
 * Allots the wages of a period to accounts and makes the voucher for it. The upper grid holds the
 * credit side read from the server; the lower one holds the debit side, typed by the clerk in mode
 * "0" and read from the server otherwise. LoadData takes the mode, lays out the columns and fills
 * both grids. btnBilCountClick checks the input, compares the grids with a fresh read, has the
 * server check the total and only then calls SaveVoucher. Period, StartDate and EndDate are set
 * together by SetPeriod and bound the reads and checks.
 */
#include "uPaySet.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "PayGrid.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uVoucherTexts.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

const TProcNames PaySetNames = {"@szMode", "@szEid", "@szDateBegin", "@szDateEnd"};

// The year-first, zero-padded form lets dates be compared as plain strings, which the checks
// against StartDate and EndDate rely on.
std::string paySetDateText(double date) { return FormatDateTime("yyyy-mm-dd", date); }

// Covers the codes with a fixed text; for others it gives nullptr and btnRePayClick builds the
// message from the server's own.
const char* paySetReAssignMessage(int rc)
{
    switch (rc) {
    case -4: return "本月工资还没有分配过，不需要做重新分配！";
    case -5: return "本月工资分配或者支付凭证中有的凭证已经记账，不能再做重新分配！";
    case -6: return "本月工资分配或者支付凭证中有的凭证已经审核，不能再做重新分配！";
    case -7: return "本月工资分配或者支付的凭证中有的凭证已经出纳签字，不能再做重新分配！";
    default: return nullptr;
    }
}

// An empty setting counts as "0", the mode in which the clerk types the debit side.
std::string paySetMode()
{
    std::string mode;
    GetSystemData("PayAllotSetup", mode);
    mode = Trim(mode);
    return mode.empty() ? "0" : mode;
}

// The rows of a grid, or of a data set read for it, as texts of their keys
// and their amount to the cent; a row with no key and no amount is none.
template <class Read>
std::vector<std::string> paySetRows(int count, const std::vector<const char*>& keys, const char* amount, const Read& read)
{
    // Each row becomes its keys, a tab after each, then the amount text, so two row lists can be
    // compared with ==. Keys "12" and "7" with 350 give "12", tab, "7", tab and the text of 350. A
    // row with a key but a zero amount is kept, while the blank rows of a grid drop out.
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        std::string line;
        for (const char* k : keys)
            line += Trim(read(i, k)) + "\t";
        const double a = StrToFloatLoose(Trim(read(i, amount)), "0.0000");
        if (a == 0 && Trim(line).empty())
            continue;
        rows.push_back(line + PayAmountText(a));
    }
    return rows;
}

template <class Grid>
std::vector<std::string> paySetGridRows(Grid* grid, const std::vector<const char*>& keys, const char* amount)
{
    // Row 0 is the heading, so index i reads grid row i + 1 and the count is one less than
    // RowCount.
    return paySetRows(grid->RowCount - 1, keys, amount,
                      [grid](int i, const char* f) { return std::string(grid->GetCellByName(f, i + 1)); });
}

// Walks the data set and passes one record at a time to paySetRows, so records and grid rows get
// the same text form and the same rule for blank rows.
std::vector<std::string> paySetDataRows(TClientDataSet* ds, const std::vector<const char*>& keys, const char* amount)
{
    std::vector<std::string> all;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const std::vector<std::string> one =
            paySetRows(1, keys, amount, [ds](int, const char* f) { return PayFieldText(ds, f); });
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

} // namespace

// The constructor itself asks for the period, after the controls exist, because SetPeriod writes
// to them. When no period is chosen it leaves early with ConditionAccepted false, and the caller
// must then drop the window.
TfrmPaySet::TfrmPaySet(TComponent* AOwner)
    : TfrmMDIParent("工资费用分配", AOwner),
      Title(std::make_unique<karst::ledger::TTitleCount>()),
      Lines(std::make_unique<karst::ledger::TAccounCols>())
{
    Name = "frmPaySet";
    btnSelect = PayToolButton(this, "btnSelect", "选择期间");
    btnRePay = PayToolButton(this, "btnRePay", "重新分配");
    btnView = PayToolButton(this, "btnView", "按科目查看");
    btnBilCount = PayToolButton(this, "btnBilCount", "生成凭证");
    btnHelp = PayToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnClose = PayToolButton(this, "btnClose", "关闭", 0, TBtnType::tbtClose);
    btnSelect->OnClick = [this](TObject*) { btnSelectClick(); };
    btnRePay->OnClick = [this](TObject*) { btnRePayClick(); };
    btnView->OnClick = [this](TObject*) { btnViewClick(); };
    btnBilCount->OnClick = [this](TObject*) { btnBilCountClick(); };
    btnClose->OnClick = [this](TObject*) { Close(); };

    auto* head = new TKarstkPanel(this);
    head->Name = "pnlHead";
    head->Parent = PanelMain;
    head->Align = alTop;
    head->Height = 34;
    edtInput = new TSLabelBtnEdit(this);
    edtInput->Name = "edtInput";
    edtInput->Parent = head;
    edtInput->Caption = "经办人";
    edtInput->BtnVisible = true;
    edtInput->ReadOnly = true;
    edtInput->SetBounds(70, 6, 150, 21);
    edtInput->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        if (karst::forms::Internal::PickBaseRecords(6, "", "", stAll, {pInsert}, chosen) && !chosen.empty()) {
            edtInput->Text = chosen.front().FullName;
            edtInput->Typeid = chosen.front().ID;
        }
    };
    edtDate = new TSLabelDate(this);
    edtDate->Name = "edtDate";
    edtDate->Parent = head;
    edtDate->Caption = "制单日期";
    edtDate->SetBounds(320, 6, 120, 21);

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alTop;
    GrdMain->Height = 160;
    GrdDetail = new TVibGridsM(this);
    GrdDetail->Name = "GrdDetail";
    GrdDetail->Parent = PanelMain;
    GrdDetail->Align = alClient;
    GrdDetail->OnDblClick = [this](TObject*) { DetailDblClick(); };
    // The grid reports the row being entered; the row being left is known only from DetailRow.
    // Moves within a row are ignored.
    GrdDetail->OnSelectCell = [this](TObject*, int, int ARow, bool&) {
        if (ARow != DetailRow)
            DetailRowLeft(ARow);
    };

    const std::string p = Trim(ChoosePeriod());
    const int period = StrToIntLoose(p == "-1" ? "" : p);
    if (p == "-1" || period < 1) {
        ConditionAccepted = false;
        return;
    }
    ConditionAccepted = true;
    SetPeriod(period);
    const std::string login = paySetDateText(LoginDate);
    // The voucher date must lie in the period: the login date is proposed if it does, otherwise
    // the last day of the period.
    edtDate->Date = login >= StartDate && login <= EndDate ? LoginDate : StrToDate(EndDate);
}

TfrmPaySet::~TfrmPaySet() = default;

void TfrmPaySet::SetPeriod(int period)
{
    Period = period;
    GetPeriodDates(Period, StartDate, EndDate);
    // Cut to the ten characters of the date, so that they compare with the texts of
    // paySetDateText.
    StartDate = StartDate.substr(0, 10);
    EndDate = EndDate.substr(0, 10);
    if (edtCondition)
        edtCondition->Text = "会计期间：" + std::to_string(Period) + "月";
    // Disabled for past periods; btnBilCountClick still tests for the current period itself.
    btnBilCount->Enabled = Period >= CurrentPeriod;
    // Row tracking starts afresh, as the rows of the former period no longer count.
    DetailRow = 1;
    DetailRowIncomplete = true;
}

// Uses Mode and the caption of btnView, so both must be up to date before the call.
void TfrmPaySet::declareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "科目名称", colkind::Text, 0, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("BID", "BID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();

    TColumns& d = *GrdDetail->Columns;
    d.Clear();
    d.AddColumn("FIX", "行号", colkind::Text, -1, 40, true);
    // The caption offers the other view: "按科目查看" means that the rows are now per employee, so the
    // name column is wanted.
    if (Mode != "0" && std::string(btnView->Caption) == "按科目查看")
        d.AddColumn("ENAME", "姓名", colkind::Text, -1, 0, true);
    d.AddColumn("BTYPENAME", "分配科目", colkind::Text, -1, 0, true);
    d.AddColumn("AMOUNT", "金额", colkind::Amount, -1, 0, true);
    d.AddColumn("EID", "Eid", colkind::Text, -1, 0, false);
    d.AddColumn("BID", "Bid", colkind::Text, -1, 0, false);
    GrdDetail->ApplyColumns();
    // Typing is allowed in the amount column only, and only in mode "0"; the account is set by
    // double-click.
    for (int i = 0; i < d.Count(); ++i)
        GrdDetail->SetEditCol(i, Mode == "0" && d.GetGridColumn(i)->FieldName == "AMOUNT");
}

void TfrmPaySet::LoadData()
{
    // Mode comes first, since the columns, the view button and the detail rows below all follow
    // from it.
    Mode = paySetMode();
    btnView->Visible = Mode != "0";
    declareColumns();
    DmOpenProc("d_Gz_PaySet;1", PaySetNames, {Variant("L"), Variant(""), Variant(StartDate), Variant(EndDate)},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    for (int row = 1; row < GrdMain->RowCount; ++row)
        if (!Trim(GrdMain->GetCellByName("BID", row)).empty())
            GrdMain->SetCellByName("FIX", row, std::to_string(row));
    GrdDetail->ClearRows();
    if (Mode == "0") {
        // By hand the clerk starts with three blank rows under the heading; DetailRowLeft adds
        // more as they are filled.
        GrdDetail->RowCount = 4;
    } else {
        TSClientDataSet rows;
        DmOpenProc("d_Gz_PaySet;1", PaySetNames,
                   {Variant(std::string(btnView->Caption) == "按科目查看" ? "B" : "S"), Variant(""), Variant(StartDate),
                    Variant(EndDate)},
                   &rows);
        GrdDetail->LoadFromDataSet(&rows);
        for (int row = 1; row < GrdDetail->RowCount; ++row)
            if (detailRowComplete(row))
                GrdDetail->SetCellByName("FIX", row, std::to_string(row));
    }
    // Set after the rows are loaded, so that the flag describes the new row 1.
    DetailRow = 1;
    DetailRowIncomplete = !detailRowComplete(1);
}

// Reads the data again with the calls LoadData uses and compares keys and amounts row by row. A
// changed mode already counts as different, because the grids were laid out for the old one. Order
// matters: the same rows in another order count as changed, which leads to a reload.
bool TfrmPaySet::rowsAsShown()
{
    if (paySetMode() != Mode)
        return false;
    TSClientDataSet ds;
    DmOpenProc("d_Gz_PaySet;1", PaySetNames, {Variant("L"), Variant(""), Variant(StartDate), Variant(EndDate)}, &ds);
    if (paySetDataRows(&ds, {"BID"}, "Amount") != paySetGridRows(GrdMain, {"BID"}, "Amount"))
        return false;
    // By hand the clerk types the debit side; otherwise it is the settings'.
    if (Mode == "0")
        return true;
    DmOpenProc("d_Gz_PaySet;1", PaySetNames,
               {Variant(std::string(btnView->Caption) == "按科目查看" ? "B" : "S"), Variant(""), Variant(StartDate),
                Variant(EndDate)},
               &ds);
    return paySetDataRows(&ds, {"EID", "BID"}, "AMOUNT") == paySetGridRows(GrdDetail, {"EID", "BID"}, "AMOUNT");
}

// A row is complete with a nonzero amount and an account. The heading and rows beyond the grid
// give false, so callers need not check the range.
bool TfrmPaySet::detailRowComplete(int row) const
{
    if (row < 1 || row >= GrdDetail->RowCount)
        return false;
    return StrToAmount(Trim(GrdDetail->GetCellByName("AMOUNT", row))) != 0 &&
           !Trim(GrdDetail->GetCellByName("BID", row)).empty();
}

// DetailRowIncomplete remembers how the row was when it was entered. A new row is added only if
// that row was incomplete then and is complete now. With RowCount 4, filling row 1 and moving to
// row 2 gives RowCount 5; going back to row 1 and leaving it again adds nothing.
void TfrmPaySet::DetailRowLeft(int newRow)
{
    const int left = DetailRow;
    const bool complete = detailRowComplete(left);
    if (complete)
        GrdDetail->SetCellByName("FIX", left, std::to_string(left));
    if (Mode == "0" && DetailRowIncomplete && complete && newRow != left)
        GrdDetail->RowCount = GrdDetail->RowCount + 1;
    DetailRow = newRow;
    DetailRowIncomplete = !detailRowComplete(newRow);
}

void TfrmPaySet::DetailDblClick()
{
    const int row = GrdDetail->Row;
    // Accounts can be picked only in mode "0", on a data row and in the account column. In the
    // other modes the debit side comes from the server and must stay as read.
    if (Mode != "0" || row < 1 || GrdDetail->Col != GrdDetail->Columns->ColumnIndex("BTYPENAME"))
        return;
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(0, "", "", stAll, {pInsert}, chosen) || chosen.empty())
        return;
    // Name and id are set together: the clerk sees the name, while the checks and the voucher use
    // the hidden BID.
    GrdDetail->SetCellByName("BTYPENAME", row, chosen.front().FullName);
    GrdDetail->SetCellByName("BID", row, chosen.front().ID);
}

// The steps run from cheap to binding: local checks first, then the comparison with the server,
// the balance, the server's own check of the total and last the voucher. Each refusal returns
// before anything is saved by SaveVoucher.
void TfrmPaySet::btnBilCountClick()
{
    if (Period != CurrentPeriod) {
        PayInform("请分配当前会计期间的工资费用！");
        return;
    }
    if (Trim(std::string(edtInput->Typeid)).empty()) {
        PayInform("请选择经办人！");
        return;
    }
    const std::string date = paySetDateText(edtDate->Date);
    if (date < StartDate || date > EndDate) {
        PayInform("制单日期只能在当前会计期间内！");
        return;
    }
    // The voucher books what the window shows: pay changed since it was
    // read (in a way that may keep the net pay the server checks) is read
    // again for the clerk to see first.
    if (!rowsAsShown()) {
        PayInform("本月工资数据或分配设置已经改变，已重新读取，请核对后再生成凭证！");
        // In mode "0" this also clears the debit rows, so the clerk has to enter them again.
        LoadData();
        return;
    }
    double credit = 0, debit = 0;
    for (int row = 1; row < GrdMain->RowCount; ++row)
        credit += StrToAmount(Trim(GrdMain->GetCellByName("Amount", row)));
    for (int row = 1; row < GrdDetail->RowCount; ++row) {
        const double amount = StrToAmount(Trim(GrdDetail->GetCellByName("AMOUNT", row)));
        // An amount without an account stops the run here; SaveVoucher skips such rows, so letting
        // one through would leave the voucher out of balance.
        if (amount != 0 && Trim(GrdDetail->GetCellByName("BID", row)).empty()) {
            PayInform("借方工资分配科目不能为空，请修改！");
            return;
        }
        debit += amount;
    }
    // Amounts are in cents: sums of them compare to half a cent, so that
    // the rounding of the sums never refuses a balanced allocation.
    if (std::fabs(credit - debit) >= 0.005) {
        PayInform("借贷方金额不等，请修改！");
        return;
    }
    // Row 1 is the wages payable. Its amount goes to the server to be checked, and the text is
    // kept for the message of -5; an empty grid gives an empty text.
    const std::string rowOne = Trim(GrdMain->RowCount > 1 ? GrdMain->GetCellByName("Amount", 1) : std::string());
    TParams outs;
    const int rc = DmExecuteProc("d_Gz_PayAssign;1", {"@szMode", "@szDate", "@szDateBegin", "@szDateEnd", "@szAmount"},
                                 {Variant(Mode == "0" ? "A" : "D"), Variant(date), Variant(StartDate), Variant(EndDate),
                                  Variant(StrToAmount(rowOne))},
                                 &outs);
    if (rc == -101) {
        PayInform("数据库操作失败！");
        return;
    }
    // The server hands the actual wage back through @szAmount, so the message can set both figures
    // side by side.
    if (rc == -5) {
        const TParam* actual = outs.FindParam("@szAmount");
        PayInform("合计值[" + rowOne + "]与实际工资值[" + (actual ? PayAmountText(actual->Value().toDouble()) : "") +
                  "]不符，您可能在录入工资后：" + "\r" + "1、修改了基本工资" + "\r" + "2、修改了工资项目设置" + "\r" +
                  "请进入工资录入模块重新保存！");
        return;
    }
    // Already allotted is no failure: the existing voucher is opened instead of a second one being
    // made.
    if (rc == -4) {
        PayInform("本月工资已经分配，只能查看费用分配凭证！");
        OpenAllocationVoucher();
        return;
    }
    if (rc == -1013) {
        PayInform("制单日期只能在当前会计期间内！");
        return;
    }
    if (SaveVoucher())
        OpenAllocationVoucher();
}

// Builds the voucher from both grids, saves it and returns true only for code 0. With credit rows
// of 700, 200 and 100, row 1 is credited 1000 and the others 200 and 100. The debit rows bring
// 1000 and row 1 is debited 300, so both sides come to 1300 and row 1 keeps a net credit of 700.
bool TfrmPaySet::SaveVoucher()
{
    using karst::ledger::SqlValueFloat;
    using karst::ledger::SqlValueStr;
    // Title and Lines are members used again for every voucher, so lines of an earlier attempt
    // must be cleared.
    Title->Clear();
    Lines->Clear();
    // The credit side: row 1 (the wages payable) is credited the total and
    // debited what the other credit rows take; without a usable row 1 there
    // is no voucher to make.
    struct CreditRow {
        std::string bid;
        double amount;
    };
    std::vector<CreditRow> credits;
    std::string rowOneBid;
    double total = 0, rest = 0;
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const std::string bid = Trim(GrdMain->GetCellByName("BID", row));
        const double amount = StrToAmount(Trim(GrdMain->GetCellByName("Amount", row)));
        // Rows without an account or amount give no line and must not enter the totals either.
        if (bid.empty() || amount == 0)
            continue;
        credits.push_back({bid, amount});
        total += amount;
        if (row == 1)
            rowOneBid = bid;
        else
            rest += amount;
    }
    // Past this point row 1 is known to be in credits, and as the first row read it is credits[0];
    // the loop that credits the total relies on that.
    if (rowOneBid.empty()) {
        PayInform("没有可以分配的工资，不能生成凭证！");
        return false;
    }
    const std::string date = paySetDateText(edtDate->Date);
    std::string period;
    PeriodOfDate(date, period);
    PayVoucherHeader(*Title, date, PayCurrentYear() + "年" + Trim(period) + "月工资费用分配" + std::string(edtInput->Text),
                     -1);
    // The clerk chosen in edtInput is attached to each line; one of debit and lend is passed as 0.
    auto addLine = [this](const std::string& bid, double debit, double lend) {
        PayVoucherLine(*Title, *Lines, bid, debit, lend, std::string(edtInput->Typeid));
    };
    for (std::size_t i = 0; i < credits.size(); ++i)
        addLine(credits[i].bid, 0, i == 0 ? total : credits[i].amount);
    for (int row = 1; row < GrdDetail->RowCount; ++row) {
        const std::string bid = Trim(GrdDetail->GetCellByName("BID", row));
        const double amount = StrToAmount(Trim(GrdDetail->GetCellByName("AMOUNT", row)));
        if (!bid.empty() && amount != 0)
            addLine(bid, amount, 0);
    }
    // A line with neither side is refused by the books: none when row 1 is
    // the only credit row.
    if (rest != 0)
        addLine(rowOneBid, rest, 0);
    // The detail text must be complete before the statement for the allocation mark is appended to
    // it, as both are sent in the single DmSaveCount call.
    std::string title, detail, error;
    Title->GetStrTitle(title);
    Lines->GetStrDetail(detail);
    // The allocation mark goes with the voucher, in its transaction.
    detail += " INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES('-1'" + SqlValueStr("-1") +
              SqlValueStr(StartDate) + SqlValueFloat(StrToAmount(Trim(GrdMain->GetCellByName("Amount", 1)))) + ")";
    const int rc = DmSaveCount(title, detail, 0, error);
    PayShowSaveResult(rc);
    return rc == 0;
}

// Looks the voucher up by type, source and period instead of keeping its id, so it also serves
// when the allocation was made earlier. No record gives id 0, which is reported as a deleted
// voucher.
void TfrmPaySet::OpenAllocationVoucher()
{
    TSClientDataSet ds;
    DmOpenSQL("select BilId from d_cw_BilNdx where type=2 and SourceBilId = -1 and [Date] >=" + QuotedStr(StartDate) +
                  " and [Date] <= " + QuotedStr(EndDate),
              &ds);
    ds.First();
    const int id = ds.Eof() ? 0 : ds.Fields(0)->AsInteger();
    if (id == 0) {
        PayInform("本月工资费用分配的凭证已被删除！");
        return;
    }
    OpenFunctionByCaption(id, 0, "凭证录入");
}

void TfrmPaySet::btnRePayClick()
{
    if (Period != CurrentPeriod) {
        PayInform("只能重新分配本会计期间的工资费用！");
        return;
    }
    // Asked before the call because the server deletes the allocation and payment vouchers, and
    // the payment must then be done again.
    if (ShowMsgDlg("重新分配会删除财务系统的工资分配和支付的凭证，并且需要重新做工资支付！请确认后继续！", "提示",
                   mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    TParams outs;
    const int rc = DmExecuteProc("d_Gz_RePayAssign;1", {"@szDateBegin", "@szDateEnd", "@Msg"},
                                 {Variant(StartDate), Variant(EndDate), Variant("")}, &outs);
    const TParam* msg = outs.FindParam("@Msg");
    const std::string text = msg ? Trim(msg->AsString()) : std::string();
    // Only success reloads the grids. Known codes have fixed texts, -8 shows the server's message
    // as it is, and other codes add their number to it.
    if (rc == 0) {
        PayInform("您现在可以重新分配本月工资！");
        LoadData();
    } else if (const char* m = paySetReAssignMessage(rc)) {
        PayInform(m);
    } else if (rc == -8) {
        PayInform(text + "！");
    } else {
        PayInform(text + "(错误号：" + std::to_string(rc) + ")");
    }
}

void TfrmPaySet::btnSelectClick()
{
    const std::string p = Trim(ChoosePeriod());
    const int period = StrToIntLoose(p == "-1" ? "" : p);
    // A cancelled choice or a number below 1 keeps the present period and rows.
    if (p == "-1" || period < 1)
        return;
    SetPeriod(period);
    LoadData();
}

void TfrmPaySet::btnViewClick()
{
    // The caption is the only record of the view. It must change before LoadData, which picks the
    // columns and the server mode from it.
    btnView->Caption = std::string(btnView->Caption) == "按科目查看" ? "按人员查看" : "按科目查看";
    LoadData();
}

TfrmPaySet* OpenPaySet()
{
    auto* f = new TfrmPaySet(Application);
    // The period was asked in the constructor; without one the window is deleted unshown and the
    // caller gets nullptr.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
