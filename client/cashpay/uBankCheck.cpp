/*
 * Reconciles the journal of a bank account with the bank's statement. LoadData fills two grids
 * from one procedure, rows are paired by hand or by AutoPair, and d_cn_ToCheckBank stores or
 * cancels the result. The columns must be declared before the window is used, because the code
 * reads and writes cells by column name. The Checked column carries the state of a row: blank, √
 * once chosen by hand, 手动 or 自动 once paired here. Those last two marks appear only after the
 * database has taken the pairs.
 */
#include "uBankCheck.h"

#include <algorithm>

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmBankCheck::TfrmBankCheck(TComponent* AOwner) : TfrmMDIParent("银行对账", AOwner)
{
    Name = "frmBankCheck";
    btnCondition = ToolButton(this, "btnCondition", "自动对账条件");
    btnManual = ToolButton(this, "btnManual", "手工对账");
    btnAuto = ToolButton(this, "btnAuto", "自动对账");
    btnCancelCheck = ToolButton(this, "btnCancelCheck", "取消对账");
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = ToolButton(this, "btnClose", "关闭", tbtClose);
    auto* top = new TPanel(this);
    top->Parent = PanelMain;
    top->Align = alTop;
    top->Height = 36;
    edtAccount = AccountEdit(this, top, "edtAccount", "银行科目", stBank, 80, 6);
    edtAccount->OnChange = [this](TObject*) {
        const std::string id = edtAccount->Typeid;
        if (id.empty())
            return;
        // The first ten characters of the id decide: 000010000400001 passes, 000010000300001 is
        // refused and the field is emptied. A shorter id cannot match either.
        if (id.substr(0, 10) != "0000100004") {
            Info("必须选择银行科目！");
            edtAccount->Text = "";
            edtAccount->Typeid = "";
            return;
        }
        LoadData();
    };
    Label(this, top, "对账日期", 280, 6, 60);
    dtpCheck = DatePicker(this, top, "dtpCheck", 345, 6);
    chkAll = new TCheckBox(this);
    chkAll->Name = "chkAll";
    chkAll->Parent = top;
    chkAll->Caption = "包含已勾兑记录";
    chkAll->SetBounds(480, 8, 130, 20);
    chkAll->OnClick = [this](TObject*) { LoadData(); };
    // Each book in a group that names it, so that the cashier tells the
    // company's journal from the bank's statement.
    auto* left = new TGroupBox(this);
    left->Parent = PanelMain;
    left->Caption = "银行流水账";
    left->Align = alLeft;
    // This width holds only until the first resize. After that the left group takes half of the
    // panel but at least 300, and the right one gets the rest: a panel of 900 gives 450 each, one
    // of 500 gives 300 and 200.
    left->Width = 420;
    auto* right = new TGroupBox(this);
    right->Parent = PanelMain;
    right->Caption = "银行对账单";
    right->Align = alClient;
    // The journal and the statement share the width half and half, so that
    // both show their amounts.
    PanelMain->OnResize = [this, left](TObject*) { left->Width = std::max(300, PanelMain->Width / 2); };
    GrdJournal = cashier::ListGrid(this, left, "GrdJournal");
    GrdStatement = cashier::ListGrid(this, right, "GrdStatement");
    // The window owns both data sets through plain pointers; its destructor deletes them.
    DataJournal = std::make_unique<TSClientDataSet>().release();
    DataStatement = std::make_unique<TSClientDataSet>().release();
    GrdJournal->OnDblClick = [this](TObject*) { ToggleChosen(GrdJournal, GrdJournal->Row); };
    GrdStatement->OnDblClick = [this](TObject*) { ToggleChosen(GrdStatement, GrdStatement->Row); };
    btnCondition->OnClick = [this](TObject*) { ShowCheckCondition(MatchDate, MatchFootType, MatchFootNo); };
    btnManual->OnClick = [this](TObject*) { ManualCheck(); };
    btnAuto->OnClick = [this](TObject*) { AutoCheck(); };
    btnCancelCheck->OnClick = [this](TObject*) { CancelCheck(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
}

void TfrmBankCheck::DeclareColumns()
{
    // Both grids get the same columns, because ToggleChosen, Rows and MarkRows work on either one
    // by these names.
    for (TVibGrid* g : {GrdJournal, GrdStatement}) {
        TColumns& c = *g->Columns;
        c.Clear();
        c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
        for (auto [f, cap] : {std::pair{"Checked", "勾兑"}, {"BalanceDate", "结算日期"}, {"FullName", "结算方式"}, {"FooteNo", "结算号"},
                              {"Summary", "摘要"}})
            c.AddColumn(f, cap, colkind::Text, 0, 0, true);
        c.AddColumn("Debit", "借方金额", colkind::Amount, 0, 0, true);
        c.AddColumn("Lend", "贷方金额", colkind::Amount, 0, 0, true);
        c.AddColumn("CheckDate", "对账日期", colkind::Text, 0, 0, true);
        // Read by the code, not meant for the cashier: a row with a blank Id holds no entry.
        c.AddColumn("Id", "Id", colkind::Text, 0, 0, false);
        c.AddColumn("IsCheck", "IsCheck", colkind::Text, 0, 0, false);
        c.SetFixed("FIX", true);
        g->DispTotal = false;
        g->SetSort(false);
        g->ApplyColumns();
    }
}

// Queries both books again, so √ marks that were not reconciled yet are lost. This runs on a
// change of account, on a click on the check box, after a refused save and after a cancellation.
void TfrmBankCheck::LoadData()
{
    const std::string id = Trim(edtAccount->Typeid());
    for (int kind = 0; kind < 2; ++kind) {
        TSClientDataSet* ds = kind == 0 ? DataJournal : DataStatement;
        // @Kind 0 asks for the journal, 1 for the statement.
        DmOpenProc("d_cn_GetBankCheck;1", {"@Bid", "@Kind"}, {Variant(id), Variant(kind)}, ds);
        // The filter works on the client: the procedure is called the same way in both cases, and
        // reconciled entries are held back here. The filter text may stay set from an earlier
        // load, since SetFiltered switches it on and off.
        if (!chkAll->Checked)
            ds->SetFilter("IsCheck=0");
        ds->SetFiltered(!chkAll->Checked);
        (kind == 0 ? GrdJournal : GrdStatement)->LoadFromDataSet(ds);
    }
}

// Marks the row in the grid only; nothing is stored before ManualCheck.
void TfrmBankCheck::ToggleChosen(TVibGrid* g, int row)
{
    if (Trim(g->GetCellByName("Id", row)).empty())
        return;
    const std::string mark = Trim(g->GetCellByName("Checked", row));
    // Only blank and √ change places. A row marked 手动 or 自动 keeps its mark, so a reconciled entry
    // cannot be chosen again by a double click.
    if (mark.empty())
        g->SetCellByName("Checked", row, "√");
    else if (mark == "√")
        g->SetCellByName("Checked", row, "");
}

std::vector<PairingRow> TfrmBankCheck::Rows(TVibGrid* g) const
{
    std::vector<PairingRow> out;
    // Data rows start at 1, so out[0] is grid row 1. No row is skipped, not even one without an
    // Id, because MarkRows finds the grid row again by position alone.
    for (int r = 1; r < g->RowCount; ++r) {
        PairingRow p;
        p.id = Trim(g->GetCellByName("Id", r));
        p.checked = Trim(g->GetCellByName("Checked", r));
        p.date = g->GetCellByName("BalanceDate", r);
        p.footName = g->GetCellByName("FullName", r);
        p.footNo = g->GetCellByName("FooteNo", r);
        p.debit = Amount(g->GetCellByName("Debit", r));
        p.lend = Amount(g->GetCellByName("Lend", r));
        out.push_back(p);
    }
    return out;
}

// rows must come from Rows on the same grid, with no reload in between; otherwise the marks land
// on other entries.
void TfrmBankCheck::MarkRows(TVibGrid* g, const std::vector<PairingRow>& rows, const std::string& from, const std::string& to)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // The cell must still hold the old mark and the copy must hold the new one. Going from
        // blank to 自动, a row that an earlier run marked 自动 is passed over and keeps its CheckDate.
        if (Trim(g->GetCellByName("Checked", r)) == from && rows[i].checked == to) {
            g->SetCellByName("Checked", r, to);
            g->SetCellByName("CheckDate", r, DateText(dtpCheck));
        }
    }
}

void TfrmBankCheck::ManualCheck()
{
    // Both books are handed over whole; SumChosen returns the sums of each side and the ids to
    // store.
    const ManualSums m = SumChosen(Rows(GrdJournal), Rows(GrdStatement));
    if (m.Empty()) {
        Info("请先选择(双击数据行)流水账和对账单中需要对账的行!");
        return;
    }
    // Stays 0 when the sums do not balance: nothing is sent, the √ marks stay for correction, and
    // the tip tells the cashier that the amounts differ.
    int rc = 0;
    if (m.Balanced()) {
        rc = DmExecuteProc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                           {Variant("C"), Variant(m.ids), Variant(DateText(dtpCheck)), Variant(""), Variant(""), Variant(0)});
        if (rc == 0)
            for (TVibGrid* g : {GrdJournal, GrdStatement})
                for (int r = 1; r < g->RowCount; ++r)
                    if (Trim(g->GetCellByName("Checked", r)) == "√") {
                        // The new mark replaces √ without a reload, and from then on ToggleChosen
                        // leaves the row alone.
                        g->SetCellByName("Checked", r, "手动");
                        g->SetCellByName("CheckDate", r, DateText(dtpCheck));
                    }
    }
    ShowCheckTip(m);
    // The database refused the pairs (an entry reconciled meanwhile): said
    // so, and the books shown as they are.
    if (rc < 0) {
        Info("对账未能保存，请重新对账！");
        LoadData();
    }
}

void TfrmBankCheck::AutoCheck()
{
    if (Trim(edtAccount->Typeid()).empty())
        return;
    // A blank Id in row 1 means an empty book. Pairing is skipped only when both are empty.
    if (Trim(GrdJournal->GetCellByName("Id", 1)).empty() && Trim(GrdStatement->GetCellByName("Id", 1)).empty())
        return;
    // AutoPair works on these copies, so the grids show no pair that the database has not
    // accepted.
    auto journal = Rows(GrdJournal);
    auto statement = Rows(GrdStatement);
    // Declared outside the block because it is tested after the block has closed: the message
    // boxes then open with the normal cursor, not under the hourglass.
    int rc = 0;
    {
        // The hourglass while pairing, back to normal however it ends.
        struct Hourglass {
            Hourglass() { Screen->Cursor = crHourGlass; }
            ~Hourglass() { Screen->Cursor = crDefault; }
        } hourglass;
        const std::string ids = AutoPair(journal, statement, {MatchDate, MatchFootType, MatchFootNo});
        rc = DmExecuteProc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                           {Variant("C"), Variant(ids), Variant(DateText(dtpCheck)), Variant(""), Variant(""), Variant(1)});
    }
    // Marked in the grids only when the pairs were stored.
    if (rc < 0) {
        Info("自动对账失败，请重新对账！");
        LoadData();
        return;
    }
    MarkRows(GrdJournal, journal, "", "自动");
    MarkRows(GrdStatement, statement, "", "自动");
    Info("自动对账完成!");
}

void TfrmBankCheck::CancelCheck()
{
    if (Trim(edtAccount->Typeid()).empty())
        return;
    if (!Params)
        Params = std::make_unique<TParamsList>();
    // The two terms are added once for each window, with the login date for both ends. Later calls
    // skip this and leave the list's values alone.
    if (!Params->FindTerm(bDateBegin)) {
        Params->AddTerm(bDateBegin, "开始时间", LoginDateText, LoginDateText);
        Params->AddTerm(bDateEnd, "结束时间", LoginDateText, LoginDateText);
        Params->SetEditKind(bDateBegin, 6);
        Params->SetEditKind(bDateEnd, 6);
    }
    // Leaving this dialog or declining the question that follows ends the method before anything
    // is written.
    if (!ShowConditionDialog())
        return;
    if (!Confirm("取消该银行科目的对账后将不可恢复，只能重新对账，继续吗？"))
        return;
    // Cancelling goes by account and period, not by chosen rows: @Bid and both dates are filled
    // and @Id is empty. The "C" calls do the reverse, sending ids and one date and leaving @Bid
    // and @DateEnd empty.
    DmExecuteProc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                  {Variant("D"), Variant(""), Variant(Params->GetParamValue(18)), Variant(Params->GetParamValue(19)),
                   Variant(Trim(edtAccount->Typeid())), Variant(0)});
    // Read again and not unmarked cell by cell, since cancelled entries may have been filtered out
    // of the grids until now.
    LoadData();
}

TfrmCheckCondition::TfrmCheckCondition(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmCheckCondition";
    SetDialogTitle("自动对账条件");
    int y = 10;
    // Holds the addresses of the member pointers, so that the loop can create each box and store
    // it in its member. The captions must keep the same order.
    TCheckBox** boxes[] = {&chkAmount, &chkDate, &chkFootType, &chkFootNo};
    const char* caps[] = {"&1 金额相等", "&2 结算日期相同", "&3 结算方式一致", "&4 结算号相同"};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new TCheckBox(this);
        (*boxes[i])->Parent = MainPanle;
        (*boxes[i])->Caption = caps[i];
        (*boxes[i])->SetBounds(30, y, 200, 20);
        y += 26;
    }
    // Equal amounts are a fixed condition: the box is shown ticked but cannot be changed, and
    // ShowCheckCondition neither sets nor returns it.
    chkAmount->Checked = true;
    chkAmount->Enabled = false;
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 60, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 145, 8);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// The three flags go in as the boxes' first state and come back only on 确定. After a cancel the
// caller's conditions are untouched, so AutoCheck goes on with the earlier ones.
bool ShowCheckCondition(bool& date, bool& footType, bool& footNo)
{
    TfrmCheckCondition f(Application);
    f.chkDate->Checked = date;
    f.chkFootType->Checked = footType;
    f.chkFootNo->Checked = footNo;
    if (f.ShowModal() != mrOk)
        return false;
    date = f.chkDate->Checked;
    footType = f.chkFootType->Checked;
    footNo = f.chkFootNo->Checked;
    return true;
}

TfrmCheckTip::TfrmCheckTip(TComponent* AOwner, const ManualSums& m) : TfrmDialogParent(AOwner)
{
    Name = "frmCheckTip";
    SetDialogTitle("多功能提示框");
    Label(this, MainPanle, "手动对账完成，其中：", 10, 5, 300);
    Label(this, MainPanle, "银行流水账", 10, 30);
    Label(this, MainPanle, "借方金额：" + FloatToStr(m.journalDebit), 10, 55, 150);
    Label(this, MainPanle, "贷方金额：" + FloatToStr(m.journalLend), 10, 80, 150);
    Label(this, MainPanle, "银行对账单", 180, 30);
    // The credit stands first on this side, level with the journal's debit at height 55, because
    // money that the company debits is credited by the bank. The other pair meets at 80.
    Label(this, MainPanle, "贷方金额：" + FloatToStr(m.statementLend), 180, 55, 150);
    Label(this, MainPanle, "借方金额：" + FloatToStr(m.statementDebit), 180, 80, 150);
    const bool ok = m.Balanced();
    lblVerdict = Label(this, MainPanle, ok ? "流水账和对账单金额相符,对账成功!" : "流水账和对账单金额不符,对账失败!", 10, 110, 320);
    lblVerdict->Font->Color = ok ? clGreen : clRed;
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 120, 8);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
}

void ShowCheckTip(const ManualSums& sums)
{
    TfrmCheckTip f(Application, sums);
    f.ShowModal();
}

TfrmBankCheck* OpenBankCheck()
{
    // Gives null when the books are not started, so a caller must test the result.
    if (!RequireCashierStarted())
        return nullptr;
    auto* f = new TfrmBankCheck(Application);
    // Has to come before the window is shown: choosing an account loads the grids at once.
    f->DeclareColumns();
    f->Show();
    return f;
}

// The data sets were created without an owner, so they are freed here. The controls got this
// window as their owner and are not deleted by hand.
TfrmBankCheck::~TfrmBankCheck()
{
    delete DataJournal;
    delete DataStatement;
}
