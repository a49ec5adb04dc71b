/*
 * Shows the opening balances of the accounts in a grid, lets one account's figures be changed in a
 * dialog, and totals them in a trial balance. LoadGrid reads the accounts into accounts_ and into
 * the grid in the same order, and the other methods rely on that match to get from a grid row to
 * its account. A change runs from ModifyClick through the refusal check and the dialog to
 * StoreOpening, which calls the stored procedure and loads everything again. The trial balance is
 * worked out from accounts_ and the class prefixes found by the constructor.
 */
#include "uIniBursary.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::ledger;

namespace {

// Used for the grid and for the dialog's edits alike, so an amount reads the same in both.
std::string iniAmount(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

void iniInfo(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

} // namespace

TfrmIniBursary::TfrmIniBursary(TComponent* AOwner) : TfrmMDIParent("期初账务数据", AOwner)
{
    Name = "frmIniBursary";
    edtCondition->Visible = false;
    tbtModify = AddToolButton(this, "tbtModify", "修改", TBtnType::tbtEdit);
    tbtBalance = AddToolButton(this, "tbtBalance", "试算平衡");
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtModify->OnClick = [this](TObject*) { ModifyClick(); };
    tbtBalance->OnClick = [this](TObject*) { BalanceClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { ModifyClick(); };
    std::string v;
    GetSystemData("AuToSum", v);
    // Anything but "1" leaves AutoSum off. When on, it bars changes to the capital account and
    // brings up the questions in TfrmModifyBursary::OkClick.
    AutoSum = Trim(v) == "1";
    // The class of each relation's account; a chart without the relation
    // uses the standard chart's class ids.
    const std::pair<const char*, const char*> classes[] = {
        {"资产类", "00001"}, {"负债类", "00002"}, {"权益类", "00005"}, {"成本类", "00006"}};
    // The prefixes go to OpeningTrialBalance as a bare list, so a class is known only by its
    // position: keep the order of this table. An id such as "0000100003" gives "00001"; one
    // shorter than 5 characters falls back to the standard id.
    for (const auto& [relation, standard] : classes) {
        std::string id;
        GetRelationAccountId(relation, id);
        ClassPrefixes.push_back(Trim(id).size() >= 5 ? Trim(id).substr(0, 5) : std::string(standard));
    }
    GetRelationAccountId("实收资本", CapitalId);
    TColumns& c = *GrdMain->Columns;
    auto text = [&c](const char* f, const char* cap, int width = 0, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, width, visible);
    };
    text("FIX", "行号");
    text("PersonCode", "编号");
    text("FullName", "科目名称", 150);
    text("DC", "方向");
    text("Init00", "年初余额");
    text("Debit0", "本年借方累计发生额");
    text("Lend0", "本年贷方累计发生额");
    text("Init", "期初余额");
    text("debitlend", "本年损益累计发生额");
    // SONNUM and ID are hidden columns that LoadGrid fills along with the visible ones.
    text("SONNUM", "SONNUM", 0, false);
    text("ID", "ID", 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Rebuilds accounts_ and the grid together: accounts_[i] belongs to grid row i + 1, as row 0 is
// the header. If the query does not open, both end up empty.
void TfrmIniBursary::LoadGrid()
{
    TSClientDataSet ds;
    DmOpenSQL("SELECT * from  d_bursary  where Id<>'00000' order by PersonCode", &ds);
    accounts_.clear();
    std::vector<std::vector<std::string>> rows;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TOpeningAccount a;
            a.id = Trim(ds.FieldByName("Id")->AsString());
            // Only "D", in either case, counts as a debit account; any other value, a blank one
            // included, becomes "C".
            a.dc = UpperCase(Trim(ds.FieldByName("DC")->AsString())) == "D" ? "D" : "C";
            a.sons = ds.FieldByName("SonNum")->AsInteger();
            a.D = ds.FieldByName("DebitYe0")->AsFloat();
            a.L = ds.FieldByName("LendYe0")->AsFloat();
            a.Dd = ds.FieldByName("Debit0")->AsFloat();
            a.Ll = ds.FieldByName("Lend0")->AsFloat();
            // One level is 5 characters of the id. Names are indented by 4 spaces for each level
            // past the second: 10 characters (level 2) give none, 15 (level 3) give 4.
            const int level = static_cast<int>(a.id.size() / 5);
            // The values must stand in the order of the fields array below, which pairs them with
            // the columns by index. A "*" after the row number marks an account with sub-accounts.
            rows.push_back({std::to_string(rows.size() + 1) + (a.sons ? "*" : ""), Trim(ds.FieldByName("PersonCode")->AsString()),
                            std::string(static_cast<size_t>(level > 2 ? 4 * (level - 2) : 0), ' ') + ds.FieldByName("FullName")->AsString(),
                            a.dc == "D" ? "借" : "贷", iniAmount(OpeningInit00(a)), iniAmount(a.Dd), iniAmount(a.Ll),
                            iniAmount(OpeningInit(a)), iniAmount(ds.FieldByName("DebitLend")->AsFloat()),
                            std::to_string(a.sons), a.id});
            accounts_.push_back(a);
        }
    GrdMain->RowCount = static_cast<int>(rows.size()) + 1;
    const char* fields[] = {"FIX", "PersonCode", "FullName", "DC", "Init00", "Debit0", "Lend0", "Init", "debitlend", "SONNUM", "ID"};
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < rows[i].size(); ++k)
            GrdMain->SetCellByName(fields[k], static_cast<int>(i) + 1, rows[i][k]);
}

// Returns the message to show, or an empty string when the account may be changed.
std::string TfrmIniBursary::ModifyRefusal(int sons, const std::string& id, const std::string& name) const
{
    if (sons != 0)
        return "不能修改一类会计科目期数据初";
    // Comparing 10 characters covers the capital account and everything below it: with CapitalId
    // "0000500001", the id "000050000100002" is refused too.
    if (AutoSum && !CapitalId.empty() && id.substr(0, 10) == CapitalId.substr(0, 10))
        return "不能修改\"" + name + "\"期数据初";
    return std::string();
}

// For side "C" and an opening of 500 the procedure gets @DebitYe0 = 0 and @LendYe0 = 500. Names
// and values are matched by position, so both lists must be changed together.
bool TfrmIniBursary::StoreOpening(const std::string& id, const std::string& side, double init, double debit0,
                                  double lend0, double pl)
{
    // The opening is kept on the account's own side, the other side 0.
    const bool debitSide = side == "D";
    const int rc = DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                                 {Variant(debitSide ? init : 0.0), Variant(debitSide ? 0.0 : init), Variant(debit0),
                                  Variant(lend0), Variant(pl), Variant(id)});
    // A result other than 0 counts as failure: its number is shown and the grid is not reloaded.
    if (rc != 0) {
        iniInfo("数据操作失败!(错误编码：" + std::to_string(rc) + ")");
        return false;
    }
    // LoadGrid empties accounts_, and ModifyClick passes id and side as references into it, so
    // neither may be used after this call.
    LoadGrid();
    return true;
}

void TfrmIniBursary::ModifyClick()
{
    const int row = GrdMain->Row;
    // Row 0 is the header, and the upper check keeps row - 1 inside accounts_ when the grid is
    // empty.
    if (row <= 0 || row > static_cast<int>(accounts_.size()))
        return;
    const TOpeningAccount& a = accounts_[static_cast<size_t>(row - 1)];
    // Trimmed because LoadGrid indents the names of deeper accounts.
    const std::string name = Trim(GrdMain->GetCellByName("FullName", row));
    const std::string refusal = ModifyRefusal(a.sons, a.id, name);
    if (!refusal.empty()) {
        iniInfo(refusal);
        return;
    }
    // The profit and loss figure is read back from the grid cell, since LoadGrid does not keep it
    // in accounts_.
    double init = OpeningInit(a), d0 = a.Dd, l0 = a.Ll, pl = StrToAmount(GrdMain->GetCellByName("debitlend", row));
    // The four amounts run in the opposite order to StoreOpening's. All are plain doubles, so a
    // swapped pair would compile and store the figures in the wrong fields.
    if (!ModifyAccountOpening(a.id, name, a.dc == "D" ? "借" : "贷", AutoSum, pl, l0, d0, init))
        return;
    StoreOpening(a.id, a.dc, init, d0, l0, pl);
}

// Works on the accounts of the last LoadGrid and does not query the database again.
TOpeningTrialBalance TfrmIniBursary::Balance() const { return OpeningTrialBalance(accounts_, ClassPrefixes); }

void TfrmIniBursary::BalanceClick()
{
    const TOpeningTrialBalance t = Balance();
    // The capital message is only a notice; the sums are shown after it in either case.
    if (t.capitalUnbalanced())
        iniInfo("您的期初资本不平，您可以把它作为实收资本处理！");
    ShowOpeningTrialBalance(t);
}

TfrmModifyBursary::TfrmModifyBursary(TComponent* AOwner, const std::string& id, const std::string& name,
                                     const std::string& side)
    : TfrmDialogParent(AOwner), Id(id)
{
    Name = "frmModifyBursary";
    SetDialogTitle("修改会计科目期初");
    Caption = "修改会计科目期初";
    SetBounds(0, 0, 360, 300);
    auto label = [this](const std::string& text, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = text;
        l->SetBounds(12, top, 200, 20);
        return l;
    };
    auto edit = [this](const char* name, int top) {
        auto* e = new TEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->SetBounds(120, top, 180, 22);
        return e;
    };
    label("科目名称 : " + name, 8);
    label("期初余额(余额方向:" + side + "方)", 34);
    label("期初余额", 58);
    edtInit = edit("edtInit", 56);
    label("本年累计发生额", 86);
    label("借方金额", 110);
    edtDebit0 = edit("edtDebit0", 108);
    label("贷方金额", 136);
    edtLend0 = edit("edtLend0", 134);
    label("本年损益累计发生额", 164);
    label("累计金额", 188);
    edtPL = edit("edtPL", 186);
    // Ids starting with 00003 or 00004 take only the profit and loss total, other accounts only
    // the opening and the two year totals. BooksOpened switches every account to the first case,
    // so one of the two groups is always closed to input.
    const bool pl = id.rfind("00003", 0) == 0 || id.rfind("00004", 0) == 0;
    for (TEdit* e : {edtInit, edtDebit0, edtLend0})
        e->Enabled = !pl && !BooksOpened;
    edtPL->Enabled = pl || BooksOpened;
    btnOk = new TButton(this);
    btnOk->Parent = MainPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(150, 220, 75, 26);
    // Unlike the cancel button, this one has no ModalResult of its own, as OkClick may still turn
    // the OK into a cancel.
    btnOk->OnClick = [this](TObject*) { OkClick(); };
    btnCancel = new TButton(this);
    btnCancel->Parent = MainPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetBounds(235, 220, 75, 26);
}

// The prefix tests take in the sub-accounts of receivables and payables too. Answering the
// question with anything but OK closes the dialog as cancelled and drops the typed amounts.
void TfrmModifyBursary::OkClick()
{
    const char* question = nullptr;
    if (AutoSum && Id.rfind("0000100005", 0) == 0)
        question = "在此处修改应收账款会造成和进销存里应收不一致，请确定是否修改  ";
    else if (AutoSum && Id.rfind("0000200001", 0) == 0)
        question = "在此处修改应付账款会造成和进销存里应付不一致，请确定是否修改  ";
    if (question && ShowMsgDlg(question, "提示", mkConfirmation, {mbOK, mbCancel}) != mrOk) {
        ModalResult = mrCancel;
        return;
    }
    ModalResult = mrOk;
}

// The four amounts are both input and output, and they are written only on OK. Disabled edits are
// read back as well, so an amount that could not be edited returns as the value of its displayed
// text.
bool ModifyAccountOpening(const std::string& id, const std::string& name, const std::string& side, bool autoSum,
                          double& pl, double& lend0, double& debit0, double& init)
{
    TfrmModifyBursary d(Application, id, name, side);
    // Set after construction but before ShowModal, in time for OkClick, which reads it when the
    // button is pressed.
    d.AutoSum = autoSum;
    d.edtInit->Text = iniAmount(init);
    d.edtDebit0->Text = iniAmount(debit0);
    d.edtLend0->Text = iniAmount(lend0);
    d.edtPL->Text = iniAmount(pl);
    // An amount typed over the one shown replaces it.
    for (TEdit* e : {d.edtInit, d.edtDebit0, d.edtLend0, d.edtPL})
        SelectTextOnEntry(e);
    if (d.ShowModal() != mrOk)
        return false;
    init = StrToAmount(std::string(d.edtInit->Text));
    debit0 = StrToAmount(std::string(d.edtDebit0->Text));
    lend0 = StrToAmount(std::string(d.edtLend0->Text));
    pl = StrToAmount(std::string(d.edtPL->Text));
    return true;
}

TfrmBalance::TfrmBalance(TComponent* AOwner, const TOpeningTrialBalance& sums) : TfrmDialogParent(AOwner)
{
    Name = "frmBalance";
    SetDialogTitle("试算平衡");
    Caption = "试算平衡";
    SetBounds(0, 0, 420, 460);
    int top = 8;
    // Each call continues at the shared top, so the order of the calls is the order on screen. A
    // group of 3 lines starting at 8 puts them at 30, 50 and 70, and the next caption at 90 + 6 =
    // 96.
    auto group = [&](const std::string& caption, const std::vector<std::string>& lines) {
        auto* g = new TLabel(this);
        g->Parent = MainPanle;
        g->Caption = caption;
        g->SetBounds(8, top, 300, 20);
        top += 22;
        for (const auto& line : lines) {
            auto* l = new TLabel(this);
            l->Parent = MainPanle;
            l->Caption = line;
            l->SetBounds(24, top, 360, 20);
            // Only the figure lines are collected in Lines, not the group captions.
            Lines.push_back(l);
            top += 20;
        }
        top += 6;
    };
    group("期初数据", sums.OpeningLines());
    group("年初数据", sums.YearStartLines());
    group("本年累计发生数据", sums.YearLines());
    // The sums have no button of their own: Esc puts them away, as it
    // does every other dialog.
    OnKeyPress = [this](TObject*, char32_t& key) {
        if (key == 27) {
            key = 0;
            ModalResult = mrCancel;
        }
    };
}

void ShowOpeningTrialBalance(const TOpeningTrialBalance& sums)
{
    TfrmBalance d(Application, sums);
    d.ShowModal();
}

// Loads before showing, so the window opens with its figures in place. Application owns the form;
// the returned pointer does not pass ownership to the caller.
TfrmIniBursary* OpenIniBursary()
{
    auto* f = new TfrmIniBursary(Application);
    f->LoadGrid();
    f->Show();
    return f;
}
