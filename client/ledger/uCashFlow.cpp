/*
 * Maintains the cash flow items, spreads a voucher's cash amount over them and keeps the opening
 * amounts of the months before the books were opened. Each grid is filled by a stored procedure in
 * mode "S"; changes go back through the same procedure under another mode letter, and its result
 * number is turned into a message. The allocation dialog and the opening data window have no save
 * button: closing them is what saves. After an item is stored or an allocation closed,
 * RefreshCashFlowWindows reloads the open item lists and the cash data windows. The last function
 * registers openers, so these windows can be started by name.
 */
#include "uCashFlow.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uCashData.h"
#include "uMsgDlg.h"
#include "uReport.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <set>

namespace karst::ledger {
namespace {

// The item lists now open, not owned here. Constructor and destructor keep the set in step with
// the living windows, which RefreshCashFlowWindows relies on.
std::set<TfrmCashFlux*>& cashFluxWindows()
{
    static std::set<TfrmCashFlux*> open;
    return open;
}

void cashInfo(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

// The dialog becomes the owner of the button, so nobody has to delete it; the click handler is
// left to the caller.
TSBitbtn* cashButton(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 8, 75, 25);
    return b;
}

// Rounds to two decimals, halves away from zero, so that binary residue from adding amounts
// disappears: 0.1 + 0.2 comes out as the same value as 0.3.
double cashRound2(double x) { return std::round(x * 100.0) / 100.0; }

} // namespace

// Returns the message of the first rule broken, or an empty string. "0101" passes, "01a" fails on
// the letter, "5" on the minimum length and "011" on the even length. The name is tested before
// the code, and Confirm relies on that order to choose the field that gets the focus.
std::string CheckCashItemInput(const std::string& name, const std::string& code)
{
    if (Trim(name).empty())
        return "项目名称不能为空！";
    const std::string c = Trim(code);
    if (c.empty())
        return "项目编码不能为空！";
    for (char ch : c)
        if (ch < '0' || ch > '9')
            return "项目编码必须是数字！";
    // The even-length test would also reject a single digit; testing this first gives the more
    // exact message.
    if (c.size() < 2)
        return "项目编码最少两位！";
    if (c.size() % 2 != 0)
        return "项目编码位数必须是偶数！";
    return {};
}

// The same number can matter for one mode and be silent for another: -5 speaks when adding or
// changing, -6 and -7 only when deleting. Numbers without a text give an empty string, so an empty
// result is no proof of success and Confirm tests the number itself.
std::string CashFluxMessage(char mode, int result)
{
    switch (result) {
    case -4: return mode == 'D' ? "" : "项目编码不能相同！";
    case -5: return mode == 'D' ? "" : "该项目已被删除！";
    case -6: return mode == 'D' ? "该项目已被删除！" : "";
    case -7: return mode == 'D' ? "该项目已经使用，不能删除！" : "";
    case -101: return "数据库操作失败！";
    default: return {};
    }
}

bool CashAllotAgrees(double inflow, double outflow, double amount)
{
    // Both sides are rounded to cents, so amounts that really differ are about 0.01 apart and the
    // 0.001 only absorbs floating point residue. Inflow 300.10 and outflow 100.05 agree with
    // 200.05 but not with 200.06.
    return std::fabs(cashRound2(inflow - outflow) - cashRound2(amount)) < 0.001;
}

// Shows the two differences that CashAllotAgrees compared, so the operator can see how far apart
// they are before choosing.
std::string CashAllotQuestion(double amount, double inflow, double outflow)
{
    std::string a, d;
    FloatToText(a, amount);
    FloatToText(d, inflow - outflow);
    return "凭证中现金银行类科目借方、贷方差额为" + a + "\r" + "而现金流量分配中流入、流出差额为" + d + "\r" +
           "两者不相等，是否继续退出？";
}

// Accepts an optional sign, digits and at most one point. Empty text is valid and means 0, so an
// untouched cell is no error. "-12.5" is accepted; "-", "1,200", "1.2.3" and "1e5" are refused,
// and value is then 0.
bool ParseCashAmount(const std::string& text, double& value)
{
    const std::string t = Trim(text);
    value = 0;
    if (t.empty())
        return true;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+')
        ++i;
    bool digit = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digit = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // Catches a sign or a point standing alone, which the loop lets through.
    if (!digit)
        return false;
    value = StrToFloatDef(t, 0.0);
    return true;
}

// Lists the months before the opening period: "4" gives the entries for months 1 to 3, and "1"
// gives none. A period outside 1 to 12 is pulled to the nearest end, so the list has at most 11
// entries.
std::vector<std::string> CashInitMonths(const std::string& openPeriod)
{
    int p = StrToIntLoose(Trim(openPeriod));
    if (p < 1)
        p = 1;
    if (p > 12)
        p = 12;
    std::vector<std::string> months;
    for (int m = 1; m < p; ++m)
        months.push_back(std::to_string(m) + "月份");
    return months;
}

// ---- the item list --------------------------------------------------------------------------

TfrmCashFlux::TfrmCashFlux(TComponent* AOwner) : TfrmMDIParent("现金流量项目", AOwner)
{
    Name = "frmCashFlux";
    btnAdd = AddToolButton(this, "btnAdd", "增加");
    btnEdit = AddToolButton(this, "btnEdit", "修改");
    btnDelete = AddToolButton(this, "btnDelete", "删除");
    AddToolButton(this, "btnPrint", "打印", tbtPrint)->Visible = CheckRight("打印");
    AddToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", tbtClose);
    Grid = AddMainGrid(this, "Grid");
    Grid->DispTotal = false;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "编码", colkind::Text, 0, 0, true);
    c.AddColumn("Name", "名称", colkind::Text, 0, 300, true);
    c.AddColumn("Direction", "方向", colkind::Text, 0, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    Grid->ApplyColumns();
    // No reload is needed here, since the dialog's Confirm refreshes the open item lists after
    // each stored item.
    btnAdd->OnClick = [](TObject*) { ShowCashFluxItem('A', ""); };
    btnEdit->OnClick = [this](TObject*) {
        if (!CurrentId().empty())
            ShowCashFluxItem('R', CurrentId());
    };
    // A double click on a row changes its item, as 修改 does.
    Grid->OnDblClick = [this](TObject*) {
        if (!CurrentId().empty())
            ShowCashFluxItem('R', CurrentId());
    };
    btnDelete->OnClick = [this](TObject*) { DeleteCurrent(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    cashFluxWindows().insert(this);
}

TfrmCashFlux::~TfrmCashFlux() { cashFluxWindows().erase(this); }

void TfrmCashFlux::LoadData()
{
    // Mode "S" reads the list; the procedure is called with the same five parameters as when
    // changing an item, here left empty.
    DmOpenProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
               {Variant("S"), Variant(""), Variant(""), Variant(""), Variant("")}, cdsGetRecordSet);
    Grid->LoadFromDataSet(cdsGetRecordSet);
}

// Taken from the grid at the moment of the call. It is empty when no data row is selected, and the
// callers then do nothing.
std::string TfrmCashFlux::CurrentId() const
{
    const int r = Grid->Row;
    return r >= 1 && r < Grid->RowCount ? Trim(Grid->GetCellByName("ID", r)) : std::string();
}

void TfrmCashFlux::DeleteCurrent()
{
    const std::string id = CurrentId();
    if (id.empty())
        return;
    if (ShowMsgDlg("是否删除当前项目，删除后将不能恢复？", "提示", mkConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const int rc = DmExecuteProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                                 {Variant("D"), Variant(id), Variant(""), Variant(""), Variant("")});
    // The procedure decides whether the item may go: -7 reports one already in use and -6 one that
    // is already deleted.
    const std::string msg = CashFluxMessage('D', rc);
    if (!msg.empty())
        cashInfo(msg);
    // Runs after a refusal too, so a row deleted elsewhere leaves the list.
    LoadData();
}

// Called after an item is stored and when an allocation dialog closes. The cash data windows are
// included because their lower grid shows item codes and names, and their rows are coloured by
// whether the allocation is finished.
void RefreshCashFlowWindows()
{
    for (TfrmCashFlux* f : cashFluxWindows())
        f->LoadData();
    RefreshCashDataWindows();
}

// ---- the item dialog ------------------------------------------------------------------------

TfrmInsertFlux::TfrmInsertFlux(TComponent* AOwner, char mode, const std::string& id)
    : TfrmDialogParent(AOwner), Mode(mode), ItemId(id)
{
    Name = "frmInsertFlux";
    SetDialogTitle("现金流量项目");
    auto label = [this](const char* text, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = text;
        l->SetBounds(16, top + 3, 70, 18);
    };
    label("项目名称", 12);
    edtName = new TEdit(this);
    edtName->Name = "edtName";
    edtName->Parent = MainPanle;
    edtName->SetBounds(90, 12, 220, 22);
    label("项目编码", 42);
    edtCode = new TEdit(this);
    edtCode->Name = "edtCode";
    edtCode->Parent = MainPanle;
    edtCode->SetBounds(90, 42, 120, 22);
    rbIn = new TRadioButton(this);
    rbIn->Name = "rbIn";
    rbIn->Parent = MainPanle;
    rbIn->Caption = "流入";
    rbIn->SetBounds(90, 74, 60, 20);
    rbOut = new TRadioButton(this);
    rbOut->Name = "rbOut";
    rbOut->Parent = MainPanle;
    rbOut->Caption = "流出";
    rbOut->SetBounds(160, 74, 60, 20);
    rbIn->Checked = true;
    btnOk = cashButton(this, "btnOk", "确定", 150);
    btnOk->Default = true;
    btnCancel = cashButton(this, "btnCancel", "取消", 235);
    btnCancel->Cancel = true;
    btnOk->OnClick = [this](TObject*) {
        Confirm();
        if (Mode == 'R')
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Only a change starts from stored values; for a new item the fields stay empty and the
    // direction stays on 流入. If the item is not found, the fields stay empty as well.
    if (Mode == 'R') {
        TClientDataSet ds;
        // The id is a number; anything else reads no item.
        DmOpenSQL("select PerSonCode,Name,Direction from d_cn_MoneyType where ID like " + std::to_string(StrToIntLoose(id)), &ds);
        if (ds.RecordCount() > 0) {
            ds.First();
            edtName->Text = ds.FieldByName("Name")->AsString();
            edtCode->Text = ds.FieldByName("PerSonCode")->AsString();
            // "+" stands for inflow and everything else is shown as outflow, matching the "+" and
            // "-" that Confirm writes.
            if (Trim(ds.FieldByName("Direction")->AsString()) == "+")
                rbIn->Checked = true;
            else
                rbOut->Checked = true;
        }
    }
}

// Checks the fields, stores the item and returns true only when the procedure answered 0. The
// trimmed texts are both checked and sent, so outer spaces are not stored.
bool TfrmInsertFlux::Confirm()
{
    const std::string name = Trim(std::string(edtName->Text));
    const std::string code = Trim(std::string(edtCode->Text));
    const std::string msg = CheckCashItemInput(name, code);
    if (!msg.empty()) {
        cashInfo(msg);
        // The name is checked first, so an empty name is the cause of the message; otherwise the
        // code is at fault.
        if (name.empty())
            edtName->SetFocus();
        else
            edtCode->SetFocus();
        return false;
    }
    // A new item has no id yet, so mode 'A' sends an empty one.
    const int rc = DmExecuteProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                                 {Variant(std::string(1, Mode)), Variant(Mode == 'A' ? std::string() : ItemId),
                                  Variant(code), Variant(name), Variant(rbIn->Checked ? "+" : "-")});
    const std::string result = CashFluxMessage(Mode, rc);
    if (!result.empty())
        cashInfo(result);
    // Covers the result numbers without a text too; the fields keep what was typed.
    if (rc != 0)
        return false;
    RefreshCashFlowWindows();
    // Makes room for the next item, because in mode 'A' the OK button leaves the dialog open.
    edtName->Text = "";
    edtCode->Text = "";
    rbIn->Checked = true;
    return true;
}

// Returns when the dialog closes. The id is used only for mode 'R'.
void ShowCashFluxItem(char mode, const std::string& id)
{
    TfrmInsertFlux f(Application, mode, id);
    f.ShowModal();
}

TfrmCashFlux* OpenCashFlux()
{
    auto* f = new TfrmCashFlux(Application);
    f->LoadData();
    f->Show();
    return f;
}

// ---- the allocation dialog ------------------------------------------------------------------

TfrmCashAllot::TfrmCashAllot(TComponent* AOwner, int bilId, const std::string& date, double amount)
    : TfrmDialogParent(AOwner), BilId(bilId), VoucherDate(date), Amount(amount)
{
    Name = "frmCashAllot";
    SetDialogTitle("现金流量金额分配");
    SetBounds(0, 0, 560, 420);
    Grid = new TVibGrid(this);
    Grid->Name = "Grid";
    Grid->Parent = MainPanle;
    Grid->Align = alClient;
    Grid->DispTotal = false;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("MPerSonCode", "现金流量编码", colkind::Text, 0, 0, true);
    c.AddColumn("MName", "现金流量名称", colkind::Text, 0, 0, true);
    c.AddColumn("InAmount", "流入", colkind::Amount, 0, 0, true);
    c.AddColumn("OutAmount", "流出", colkind::Amount, 0, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetWidth("MPerSonCode", 28);
    c.SetWidth("MName", 195);
    // Only the two amounts can be typed; code and name just identify the item.
    c.SetReadOnly("InAmount", false);
    c.SetReadOnly("OutAmount", false);
    Grid->ApplyColumns();
    btnClose = cashButton(this, "btnClose", "关闭", 240);
    btnClose->OnClick = [this](TObject*) { Close(); };
    // The close button ends up here through Close, so TryClose can refuse to close and the saving
    // cannot be bypassed by that button.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = TryClose(); };
}

// Must run before the dialog is shown, because TryClose adds up and saves whatever rows the grid
// holds.
void TfrmCashAllot::LoadData()
{
    TSClientDataSet ds;
    DmOpenProc("d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
               {Variant(std::to_string(BilId)), Variant(""), Variant(0.0), Variant(0.0), Variant(""), Variant("S")}, &ds);
    Grid->LoadFromDataSet(&ds);
}

// Reads both amounts of a row; on failure the message names the item code, so the operator can
// find the cell. If the inflow is unreadable the outflow is not looked at and keeps the caller's
// value.
bool TfrmCashAllot::RowAmounts(int row, double& in, double& out, std::string& message) const
{
    const std::string a = Grid->GetCellByName("InAmount", row), b = Grid->GetCellByName("OutAmount", row);
    if (!ParseCashAmount(a, in) || !ParseCashAmount(b, out)) {
        message = "金额必须是数字！（" + Grid->GetCellByName("MPerSonCode", row) + "）";
        return false;
    }
    return true;
}

// Works in two passes: every amount is read before the first row is written, so one unreadable
// number stops the whole save. False means just that; a refusal by the procedure is reported and
// still returns true, which lets the dialog close.
bool TfrmCashAllot::SaveRows()
{
    std::vector<std::pair<double, double>> amounts;
    for (int r = 1; r < Grid->RowCount; ++r) {
        double in = 0, out = 0;
        std::string msg;
        if (!RowAmounts(r, in, out, msg)) {
            cashInfo(msg);
            return false;
        }
        // One pair for each row, including rows without an id, so row r is always found at
        // position r - 1 in the second pass.
        amounts.emplace_back(in, out);
    }
    for (int r = 1; r < Grid->RowCount; ++r) {
        const std::string typeId = Trim(Grid->GetCellByName("ID", r));
        if (typeId.empty())
            continue;
        const int rc = DmExecuteProc(
            "d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
            {Variant(std::to_string(BilId)), Variant(VoucherDate), Variant(amounts[size_t(r - 1)].first),
             Variant(amounts[size_t(r - 1)].second), Variant(typeId), Variant("R")});
        // A database failure or a deleted item concerns this row, and the loop goes on to the
        // next. The results further down concern the voucher as a whole and end the loop, so their
        // message appears once.
        if (rc == -101)
            cashInfo("数据库操作失败！");
        else if (rc == -5)
            cashInfo("项目编码为：【" + Grid->GetCellByName("MPerSonCode", r) + "】已被删除！");
        else if (rc == -3) {
            // Changed (stored again under a new id) or deleted since it was
            // listed: none of the rows is saved, once said.
            cashInfo("该凭证已被修改或删除，现金流量分配未保存，请重新查询后再分配！");
            break;
        } else if (rc == -9) {
            // Locked meanwhile by another operator: none of the rows is his.
            cashInfo("该凭证正在被其他操作员进行现金流量分配，不能同时分配!");
            break;
        } else if (rc == -10) {
            // Reversed (or a reversal) meanwhile: its allocation stays the pair's.
            cashInfo("红冲，标错作废的凭证不能进行现金流量分配!");
            break;
        } else if (rc == -11) {
            // The answer would be the same for each remaining row.
            cashInfo("该凭证用于核算现金科目借贷平衡，不用再进行分配!");
            break;
        }
    }
    return true;
}

// Adds up both columns and compares their difference with Amount. For an amount of 500, inflows of
// 300 and 200 agree and are saved at once; 300 alone brings up the question. Yes saves anyway, No
// closes without saving, and an unreadable amount keeps the dialog open before anything is
// compared.
bool TfrmCashAllot::TryClose()
{
    double in = 0, out = 0;
    for (int r = 1; r < Grid->RowCount; ++r) {
        double a = 0, b = 0;
        std::string msg;
        if (!RowAmounts(r, a, b, msg)) {
            cashInfo(msg);
            return false;
        }
        in += a;
        out += b;
    }
    bool close = true;
    if (CashAllotAgrees(in, out, Amount)) {
        close = SaveRows();
    } else {
        const int answer = ShowMsgDlg(CashAllotQuestion(Amount, in, out), "信息提示", mkConfirmation, {mbYes, mbNo, mbCancel});
        if (answer == mrYes)
            close = SaveRows();
        else if (answer != mrNo)
            close = false;
    }
    // Also runs when the dialog stays open or nothing was saved.
    RefreshCashFlowWindows();
    return close;
}

// Blocks until the dialog has closed, so the caller can read its list again right after this call.
void ShowCashAllot(int bilId, const std::string& date, double amount)
{
    TfrmCashAllot f(Application, bilId, date, amount);
    f.LoadData();
    f.ShowModal();
}

// ---- the opening data -----------------------------------------------------------------------

TfrmCashInit::TfrmCashInit(TComponent* AOwner) : TfrmMDIParent("现金流量初始数据", AOwner)
{
    Name = "frmCashInit";
    AddToolButton(this, "btnPrint", "打印", tbtPrint)->Visible = CheckRight("打印");
    AddToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", tbtClose);
    btnClose->OnClick = [this](TObject*) { Close(); };
    cbMonth = new TComboBox(this);
    cbMonth->Name = "cbMonth";
    cbMonth->Parent = PanleTop;
    cbMonth->Style = csDropDownList;
    cbMonth->SetBounds(520, 57, 100, 22);
    // The list starts with month 1, so position 0 stands for month 1.
    cbMonth->OnChange = [this](TObject*) { ShowMonth(cbMonth->ItemIndex + 1); };
    Grid = AddMainGrid(this, "Grid");
    Grid->DispTotal = false;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "编码", colkind::Text, 0, 0, true);
    c.AddColumn("Name", "名称", colkind::Text, 0, 300, true);
    c.AddColumn("szDirection", "方向", colkind::Text, 0, 0, true);
    // All 24 amount columns exist from the start but are hidden; ShowMonth brings out one pair at
    // a time.
    for (int m = 1; m <= 12; ++m) {
        c.AddColumn("InAmount" + std::to_string(m), "借方期初", colkind::Amount, 0, 0, false);
        c.AddColumn("OutAmount" + std::to_string(m), "贷方期初", colkind::Amount, 0, 0, false);
    }
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    Grid->ApplyColumns();
    std::string open;
    GetSystemData("OpenPeriod", open);
    const auto months = CashInitMonths(open);
    // Derived from the list and therefore always 1 to 12: three months listed means the books
    // opened in period 4, and an empty list gives 1.
    OpenPeriod = static_cast<int>(months.size()) + 1;
    for (const auto& m : months)
        cbMonth->Items->Add(m);
    // Closing the window is the only point where the amounts are written. With an opening in
    // period 1 there are no earlier months to store.
    OnClose = [this](TObject*, TCloseAction&) {
        if (OpenPeriod > 1)
            SaveRows();
    };
}

// The read call takes the same parameters as the save in SaveRows, hence the 24 zeros. Names and
// values are matched by position, so the two lists must grow together.
void TfrmCashInit::LoadData()
{
    std::vector<std::string> names{"@szMode", "@szID"};
    std::vector<Variant> values{Variant("S"), Variant("")};
    for (int m = 1; m <= 12; ++m) {
        names.push_back("@szInAmount" + std::to_string(m));
        names.push_back("@szOutAmount" + std::to_string(m));
        values.push_back(Variant(0.0));
        values.push_back(Variant(0.0));
    }
    DmOpenProc("d_cn_RCashInit;1", names, values, cdsGetRecordSet);
    Grid->LoadFromDataSet(cdsGetRecordSet);
}

// Hides and locks the pair shown before, then shows and unlocks the pair of the new month. Only
// months 1 to OpenPeriod - 1 can be shown; another number leaves all amounts hidden. Changing the
// month writes nothing to the database.
void TfrmCashInit::ShowMonth(int month)
{
    TColumns& c = *Grid->Columns;
    if (ShownMonth > 0) {
        for (const char* f : {"InAmount", "OutAmount"}) {
            c.SetVisible(f + std::to_string(ShownMonth), false);
            c.SetReadOnly(f + std::to_string(ShownMonth), true);
        }
    }
    ShownMonth = month;
    if (month >= 1 && month < OpenPeriod)
        for (const char* f : {"InAmount", "OutAmount"}) {
            c.SetVisible(f + std::to_string(month), true);
            c.SetReadOnly(f + std::to_string(month), false);
        }
    Grid->ApplyColumns();
}

// Sends each item with all twelve pairs, not just the month on screen, so amounts typed under
// several months are stored together. An error is reported for its row and the remaining rows are
// still sent.
void TfrmCashInit::SaveRows()
{
    for (int r = 1; r < Grid->RowCount; ++r) {
        const std::string id = Trim(Grid->GetCellByName("ID", r));
        if (id.empty())
            continue;
        std::vector<std::string> names{"@szMode", "@szID"};
        std::vector<Variant> values{Variant("R"), Variant(id)};
        for (int m = 1; m <= 12; ++m) {
            names.push_back("@szInAmount" + std::to_string(m));
            names.push_back("@szOutAmount" + std::to_string(m));
            values.push_back(Variant(StrToAmount(Grid->GetCellByName("InAmount" + std::to_string(m), r))));
            values.push_back(Variant(StrToAmount(Grid->GetCellByName("OutAmount" + std::to_string(m), r))));
        }
        const int rc = DmExecuteProc("d_cn_RCashInit;1", names, values);
        if (rc == -101)
            cashInfo("数据库操作失败！");
        else if (rc == -5)
            cashInfo("项目编码为：【" + Grid->GetCellByName("PersonCode", r) + "】已被删除！");
    }
}

// Returns null, after a message, when the books opened in period 1 and there are no earlier months
// to fill in.
TfrmCashInit* OpenCashInit()
{
    auto* f = new TfrmCashInit(Application);
    if (f->OpenPeriod <= 1) {
        cashInfo("开账期间是1月，不用做现金流量初始数据！");
        f->Release();
        return nullptr;
    }
    f->LoadData();
    // Starts on the last month before the opening: for period 4 that is position 2, month 3. The
    // position and the month passed to ShowMonth have to name the same month.
    f->cbMonth->ItemIndex = f->OpenPeriod - 2;
    f->ShowMonth(f->OpenPeriod - 1);
    f->Show();
    return f;
}

} // namespace karst::ledger

// Makes the windows available by name, so a caller needs only the opener table. Each opener
// returns whether its window was opened; a cancelled condition box or a refused opening gives
// false.
void RegisterStatementOpeners()
{
    using namespace karst::ledger;
    TOpenerTable::Instance().Register("OpenReport", [](const TOpenerArgs& a) {
        // Kinds other than 'B' and 'C' fall back to 'G'.
        const char kind = a.Kind == 'B' || a.Kind == 'C' ? a.Kind : 'G';
        return OpenReport(kind) != nullptr;
    });
    TOpenerTable::Instance().Register("OpenCashFlux", [](const TOpenerArgs&) { return OpenCashFlux() != nullptr; });
    TOpenerTable::Instance().Register("OpenCashData", [](const TOpenerArgs&) { return OpenCashData() != nullptr; });
    TOpenerTable::Instance().Register("OpenCashInit", [](const TOpenerArgs&) { return OpenCashInit() != nullptr; });
    // The voucher window: the voucher id, its date in Text1 and the amount to
    // allocate in Text2.
    TOpenerTable::Instance().Register("ShowCashAllot", [](const TOpenerArgs& a) {
        if (a.BilId <= 0)
            return false;
        const std::string date = a.Text1 ? *a.Text1 : std::string();
        double amount = 0;
        // Without Text2 the amount is 0; a text that is not a number opens nothing, rather than
        // comparing the allocation with a wrong amount.
        if (a.Text2 && !ParseCashAmount(*a.Text2, amount))
            return false;
        ShowCashAllot(a.BilId, date, amount);
        return true;
    });
}
