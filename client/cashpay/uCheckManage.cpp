/*
 * Keeps a register of cheques from purchase to use, write-off or voiding. A list window shows the
 * cheques that match a bank, state and purchase date range, and hands the selected one to a modal
 * dialog; purchases have a dialog of their own. Reads and changes alike go through one stored
 * procedure, whose first value picks the action. The window holds no cheque data beyond its grid:
 * after an action it loads the list again with the conditions kept in Params, so these must be
 * filled before the first load.
 */
#include "uCheckManage.h"

#include "CashierForms.h"
#include "CashierRules.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

namespace {

// Values are paired with these names by position, so each call passes thirteen strings in this
// order, empty where unused. The names fit a purchase; TfrmBillUsed::Save puts other data in the
// same slots, for example the closing person in @bankID and the used amount in @bankName.
const TProcNames cnChequeNames = {"@cMode", "@bankID", "@bankName", "@type", "@CheckNo", "@BUYER", "@BUYTIME",
                                "@BUYTIMES", "@ID", "@USED", "@uselimit", "@status", "@deleted"};

// With ds the procedure is opened and its rows land there; without it the procedure is just
// executed and the return code matters. out receives parameters the procedure hands back, which
// Buy needs to name a duplicate cheque.
int cnChequeCall(const std::vector<std::string>& v, TClientDataSet* ds = nullptr, TParams* out = nullptr)
{
    TProcValues values;
    for (const auto& s : v)
        values.push_back(Variant(s));
    return ds ? DmOpenProc("d_cn_CheckManage;1", cnChequeNames, values, ds, out)
              : DmExecuteProc("d_cn_CheckManage;1", cnChequeNames, values, out);
}

} // namespace

TfrmCheckManage::TfrmCheckManage(TComponent* AOwner) : TfrmMDIParent("支票管理", AOwner)
{
    Name = "frmCheckManage";
    btnCondition = ToolButton(this, "btnCondition", "查询条件");
    btnBuy = ToolButton(this, "btnBuy", "支票购入");
    btnIssue = ToolButton(this, "btnIssue", "支票领用");
    btnWriteOff = ToolButton(this, "btnWriteOff", "支票核销");
    btnVoid = ToolButton(this, "btnVoid", "支票作废");
    btnDelete = ToolButton(this, "btnDelete", "删除", tbtDelete);
    btnPrint = ToolButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = ToolButton(this, "btnClose", "关闭", tbtClose);
    GrdMain = cashier::ListGrid(this, PanelMain, "GrdMain");
    // OpenCheckManage passes this list to the condition dialog right after construction, so it has
    // to exist by then.
    Params = std::make_unique<TParamsList>();
    btnCondition->OnClick = [this](TObject*) {
        ShowCheckManageConBox(*Params);
        LoadData();
    };
    btnBuy->OnClick = [this](TObject*) {
        ShowShopCheck();
        LoadData();
    };
    btnIssue->OnClick = [this](TObject*) { UseCheque('F'); };
    btnWriteOff->OnClick = [this](TObject*) { UseCheque('X'); };
    btnVoid->OnClick = [this](TObject*) { UseCheque('Y'); };
    btnDelete->OnClick = [this](TObject*) { DeleteCheque(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain->OnClick = [this](TObject*) { RowClicked(); };
    // A double click opens the dialog that fits the cheque's state: unused or issued for issue
    // ('F'), written off for 'X', voided for 'Y'.
    GrdMain->OnDblClick = [this](TObject*) {
        const std::string st = Trim(GrdMain->GetCellByName("status", GrdMain->Row));
        if (st == "未使用" || st == "领用")
            UseCheque('F');
        // Read afresh because UseCheque reloads the grid, after which st may no longer describe
        // the current row.
        const std::string now = Trim(GrdMain->GetCellByName("status", GrdMain->Row));
        if (now == "核销")
            UseCheque('X');
        else if (now == "作废")
            UseCheque('Y');
    };
}

// The names given here are also the keys by which the other methods read cells: "status" decides
// which actions are open and "ID" identifies the cheque. Renaming one means changing those readers
// too.
void TfrmCheckManage::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    for (auto [f, cap] : {std::pair{"bankname", "银行名称"}, {"checkno", "支票号"}, {"buytime", "购置日期"}, {"buyer", "购置人"},
                          {"status", "状态"}, {"type", "支票类别"}, {"user", "领用人"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    c.AddColumn("uselimit", "使用限额", colkind::Amount, 0, 0, true);
    c.AddColumn("usemoney", "使用金额", colkind::Amount, 0, 0, true);
    for (auto [f, cap] : {std::pair{"usetime", "领用日期"}, {"zhr", "核销人"}, {"used", "用途"}, {"gather", "收款人"},
                          {"BlankOutDate", "核销或作废日期"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    // DeleteCheque and UseCheque take the cheque's id from this column; an empty id makes both
    // return at once.
    c.AddColumn("ID", "id", colkind::Text, 0, 0, false);
    c.AddColumn("bankid", "银行ID", colkind::Text, 0, 0, false);
    c.AddColumn("deleted", "删除标准", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetSum("uselimit", true);
    c.SetSum("usemoney", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Sends the kept conditions with mode "R": the bank by its name (the text of term 1), the purchase
// range from terms 18 and 19, and the state from term 42.
void TfrmCheckManage::LoadData()
{
    const int pos = StrToIntLoose(Params->GetParamValue(42));
    // Term 42 holds the position in the state combo, where 0 means all states and is sent as an
    // empty string. The others move down by one: 未使用 at 1 becomes "0", the state Buy stores, and
    // 领用 at 2 becomes "1".
    const std::string status = pos <= 0 ? std::string() : std::to_string(pos - 1);
    cnChequeCall({"R", "", Params->GetParamText(1), "", "", "", Params->GetParamValue(18), Params->GetParamValue(19), "", "", "", status, ""},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    GrdMain->CalcTotals();
    // The reload may have put another cheque on the current row, so the buttons are set again.
    RowClicked();
}

// Allows the actions that fit the row's state. A written-off cheque can be opened for write-off
// again but not issued or voided; a voided one can just be opened for voiding. An empty state
// leaves all three buttons enabled, and UseCheque then stops at the empty id.
void TfrmCheckManage::RowClicked()
{
    const std::string st = Trim(GrdMain->GetCellByName("status", GrdMain->Row));
    btnIssue->Enabled = st != "核销" && st != "作废";
    btnWriteOff->Enabled = st != "作废";
    btnVoid->Enabled = st != "核销";
}

// Deletes the current cheque by id, after confirmation, and just while the grid shows it as 未使用.
// The state tested is the one from the last load.
void TfrmCheckManage::DeleteCheque()
{
    const std::string id = Trim(GrdMain->GetCellByName("ID", GrdMain->Row));
    if (id.empty())
        return;
    if (Trim(GrdMain->GetCellByName("status", GrdMain->Row)) != "未使用") {
        Info("该支票已经使用，不能删除！");
        return;
    }
    if (Confirm("    确实要删除该条记录吗？  请确认！", "提示"))
        cnChequeCall({"D", "", "", "", "", "", "", "", id, "", "", "", ""});
    LoadData();
}

// Opens the use dialog for the current row: 'F' issues, 'X' writes off, 'Y' voids. The list is
// loaded again whether the dialog was accepted or cancelled.
void TfrmCheckManage::UseCheque(char mode)
{
    const std::string id = Trim(GrdMain->GetCellByName("ID", GrdMain->Row));
    if (id.empty())
        return;
    ShowBillUsed(mode, id);
    LoadData();
}

// Builds the query dialog over the terms in list. Bank and dates are controls with a parameter
// type, tied to their terms by BindParamControls; the state combo has none, so
// ShowCheckManageConBox fills and reads it itself.
TfrmCheckManageConBox::TfrmCheckManageConBox(TComponent* AOwner, const TParamsList* list) : TfrmDialogParent(AOwner, ' ', list)
{
    Name = "frmCheckManageConBox";
    SetDialogTitle("查询条件");
    auto* bank = AccountEdit(this, MainPanle, "edtBank", "银行名称", stAll, 90, 10);
    bank->ParaType = bBtype;
    // The controls in the order they stand, for Tab and Enter.
    Label(this, MainPanle, "查询条件", 10, 40, 70);
    cbStatus = new TComboBox(this);
    cbStatus->Name = "cbStatus";
    cbStatus->Parent = MainPanle;
    cbStatus->Style = csDropDownList;
    for (const char* s : {"全部", "未使用", "领用", "核销", "作废"})
        cbStatus->Items->Add(s);
    cbStatus->ItemIndex = 0;
    cbStatus->SetBounds(90, 40, 120, 22);
    auto* from = new TSLabelDate(this);
    from->Name = "dtpFrom";
    from->Parent = MainPanle;
    from->Caption = "购买日期";
    from->Paratype = bDateBegin;
    from->SetBounds(90, 70, 120, 22);
    auto* to = new TSLabelDate(this);
    to->Name = "dtpTo";
    to->Parent = MainPanle;
    to->Caption = "结束日期";
    to->Paratype = bDateEnd;
    to->SetBounds(90, 100, 120, 22);
    chkSaveDates = new TCheckBox(this);
    chkSaveDates->Name = "chkSaveDates";
    chkSaveDates->Parent = BottomPanle;
    chkSaveDates->Caption = "保存查询时间";
    chkSaveDates->SetBounds(10, 10, 110, 20);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 150, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 235, 8);
    btnOk->OnClick = [this, from, to](TObject*) {
        // The range is compared as text further down, which follows date order as long as
        // DateToStr gives a fixed-width form with the year first, then month and day.
        const std::string a = DateToStr(from->Date), b = DateToStr(to->Date);
        if (chkSaveDates->Checked) {
            SetSystemData("bDateBegin", a);
            SetSystemData("bDateEnd", b);
        }
        if (a > b) {
            Info("开始日期不能大于结束日期！");
            return;
        }
        ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Comes last, when the controls to be bound have been created and given their types.
    BindParamControls(0);
}

// Puts the terms into list, shows the dialog and returns true on OK. The dialog works on its own
// Params, and its choices reach list through the Assign at the end, so a cancelled dialog hands
// none back.
bool ShowCheckManageConBox(TParamsList& list)
{
    // The terms are added before the dialog is constructed, since its constructor takes the list.
    list.AddTerm(1, "银行名称", "", "");
    list.AddTerm(42, "查询条件", "全部", "0");
    // The dates saved with 保存查询时间, else the current period's.
    std::string start, end, saved;
    CurrentPeriodDates(start, end);
    GetSystemData("bDateBegin", saved);
    if (!Trim(saved).empty())
        start = Trim(saved);
    // The string is reused, so it is emptied first: a saved start date must not pass for the end
    // date if the next read leaves it untouched.
    saved.clear();
    GetSystemData("bDateEnd", saved);
    if (!Trim(saved).empty())
        end = Trim(saved);
    list.AddTerm(18, "购买日期", start, start);
    list.AddTerm(19, "结束日期", end, end);
    TfrmCheckManageConBox f(Application, &list);
    const int pos = StrToIntLoose(list.GetParamValue(42));
    // The combo has five entries, 0 to 4; a position outside that range falls back to 0, all
    // states.
    f.cbStatus->ItemIndex = pos >= 0 && pos <= 4 ? pos : 0;
    if (f.ShowModal() != mrOk)
        return false;
    f.ReadParamControls();
    // Stored by hand after ReadParamControls: the position as the value, which LoadData turns into
    // a state, and the caption as the text.
    f.Params->SetParamValue(42, std::to_string(f.cbStatus->ItemIndex));
    f.Params->SetParamText(42, f.cbStatus->Text);
    list.Assign(*f.Params);
    return true;
}

TfrmShopCheck::TfrmShopCheck(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmShopCheck";
    SetDialogTitle("支票购入");
    edtBank = AccountEdit(this, MainPanle, "edtBank", "银行名称", stBank, 90, 10);
    Label(this, MainPanle, "支票类别", 10, 40, 70);
    cbKind = new TComboBox(this);
    cbKind->Name = "cbKind";
    cbKind->Parent = MainPanle;
    cbKind->Style = csDropDownList;
    cbKind->Items->Add("现金支票");
    cbKind->Items->Add("转账支票");
    cbKind->ItemIndex = 0;
    cbKind->SetBounds(90, 40, 120, 22);
    Label(this, MainPanle, "支票号码", 10, 70, 70);
    edtFirst = Edit(this, MainPanle, "edtFirst", 90, 70, 160);
    Label(this, MainPanle, "到", 255, 70, 20);
    edtLast = Edit(this, MainPanle, "edtLast", 275, 70, 160);
    Label(this, MainPanle, "购 置 人", 10, 100, 70);
    edtBuyer = Edit(this, MainPanle, "edtBuyer", 90, 100, 120);
    edtBuyer->Text = "会计主管";
    Label(this, MainPanle, "购置日期", 10, 130, 70);
    dtpBuy = DatePicker(this, MainPanle, "dtpBuy", 90, 130);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 150, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 235, 8);
    // The dialog closes on success alone; after a refusal it stays open with the input intact.
    btnOk->OnClick = [this](TObject*) {
        if (Buy())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Checks the bank, expands the first and last number into a run and stores it with mode "A".
// Returns false, after a message, when a check or the procedure refuses.
bool TfrmShopCheck::Buy()
{
    if (Trim(edtBank->Text()).empty()) {
        Info("必须选择银行名称！");
        return false;
    }
    // MakeChequeRun reports a bad range through error, and focus says which box to go to: 2 for
    // the last number, anything else for the first.
    const ChequeRun run = MakeChequeRun(edtFirst->Text(), edtLast->Text());
    if (!run.error.empty()) {
        Info(run.error);
        (run.focus == 2 ? edtLast : edtFirst)->SetFocus();
        return false;
    }
    // The whole run goes in one call: stored whole or not at all.
    std::string list;
    // Each number gets a comma after it, the last one included: 101 and 102 become "101,102,".
    for (const auto& n : run.numbers)
        list += n + ",";
    TParams out;
    // The kind goes as its combo position, 0 for 现金支票 and 1 for 转账支票. The "0" in @status marks the
    // new cheques as unused, matching the state filter in LoadData.
    const int rc = cnChequeCall({"A", Trim(edtBank->Typeid()), Trim(edtBank->Text()), std::to_string(cbKind->ItemIndex), list, Trim(edtBuyer->Text()),
                               DateText(dtpBuy), "", "", "", "", "0", "0"},
                              nullptr, &out);
    // Code -1 means a number already exists, and @CheckNo comes back with it. Without that
    // parameter the message shows empty brackets.
    if (rc == -1) {
        const TParam* p = out.FindParam("@CheckNo");
        Info("支票号【" + (p ? Trim(p->AsString()) : std::string()) + "】已经存在！");
        return false;
    }
    if (rc < 0) {
        Info("支票购入失败！");
        return false;
    }
    return true;
}

// One dialog serves three modes. Mode sets the title, is sent as the procedure's action and
// decides in Save whether a closing person is required. The constructor just builds the controls;
// LoadCheque fills them.
TfrmBillUsed::TfrmBillUsed(TComponent* AOwner, char mode, const std::string& id) : TfrmDialogParent(AOwner), Mode(mode), ChequeId(id)
{
    Name = "frmBillUsed";
    SetDialogTitle(mode == 'X' ? "支票核销" : mode == 'Y' ? "支票作废" : "支票领用");
    SetClientSize(460, 300);
    // Each entry holds the address of a member pointer, so the loop below both creates the box and
    // stores it in its member. x and y place the box; its label starts 85 to the left, so a box at
    // 90 has its label at 5.
    struct F {
        TEdit** e;
        const char *name, *cap;
        int x, y;
    } fields[] = {{&edtBank, "edtBank", "银行名称", 90, 10},     {&edtNo, "edtNo", "支票号码", 310, 10},
                  {&edtKind, "edtKind", "支票类别", 90, 40},     {&edtUser, "edtUser", "领 用 人", 310, 40},
                  {&edtLimit, "edtLimit", "使用限额", 90, 100},   {&edtUsed, "edtUsed", "使用金额", 310, 100},
                  {&edtGather, "edtGather", "收 款 人", 90, 130}, {&edtCloser, "edtCloser", "核销或作废人", 310, 160},
                  {&edtPurpose, "edtPurpose", "用    途", 90, 190}};
    for (const F& f : fields) {
        Label(this, MainPanle, f.cap, f.x - 85, f.y, 80);
        *f.e = f.e == &edtLimit || f.e == &edtUsed ? AmountEdit(this, MainPanle, f.name, f.x, f.y, 120)
                                                   : Edit(this, MainPanle, f.name, f.x, f.y, 120);
        // The dates' row follows 领 用 人's: Tab and Enter go through the
        // controls in the order they stand.
        if (f.e == &edtUser) {
            Label(this, MainPanle, "领用日期", 5, 70, 80);
            dtpUse = DatePicker(this, MainPanle, "dtpUse", 90, 70);
            // The longest caption of the dialog: from the left column's
            // edge, so that it shows whole.
            Label(this, MainPanle, "核销或作废日期", 212, 70, 95);
            dtpClose = DatePicker(this, MainPanle, "dtpClose", 310, 70);
        }
    }
    // These identify the cheque and are for display: Save sends the id instead.
    edtBank->Enabled = edtNo->Enabled = edtKind->Enabled = false;
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 250, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 340, 8);
    btnOk->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Fetches the cheque by id with mode "Q" and fills the boxes. If no row comes back, they stay as
// constructed.
void TfrmBillUsed::LoadCheque()
{
    TSClientDataSet ds;
    cnChequeCall({"Q", "", "", "", "", "", "", "", ChequeId, "", "", "", ""}, &ds);
    ds.First();
    if (ds.Eof())
        return;
    // A field the result lacks reads as empty text, the same as a blank one.
    auto text = [&ds](const char* n) {
        TField* f = ds.FindField(n);
        return f ? Trim(f->AsString()) : std::string();
    };
    edtBank->Text = text("bankname");
    edtNo->Text = text("checkno");
    edtKind->Text = text("type");
    edtUser->Text = text("user");
    edtLimit->Text = text("uselimit");
    edtUsed->Text = text("usemoney");
    edtGather->Text = text("gather");
    edtCloser->Text = text("zhr");
    edtPurpose->Text = text("used");
    // An empty date is skipped, here and for the closing date, so the picker keeps the date it
    // already shows.
    if (!text("usetime").empty())
        SetDateText(dtpUse, text("usetime"));
    if (!text("blankoutdate").empty())
        SetDateText(dtpClose, text("blankoutdate"));
    const std::string st = text("status");
    // On a closed cheque the details of its issue are locked, while the closing person, closing
    // date and purpose can still be edited. Save reads the locked boxes as well and sends their
    // values back.
    if (st == "作废" || st == "核销")
        for (TControl* c : std::initializer_list<TControl*>{edtUser, dtpUse, edtLimit, edtUsed, edtGather})
            c->Enabled = false;
}

// Validates the input and sends it with Mode as the action; true lets the dialog close. The user
// is required in every mode, the closing person for write-off and voiding.
bool TfrmBillUsed::Save()
{
    if (Trim(edtUser->Text()).empty()) {
        Info("请输入领用人！");
        edtUser->SetFocus();
        return false;
    }
    if (Mode != 'F' && Trim(edtCloser->Text()).empty()) {
        Info("请输入核销或作废人！");
        edtCloser->SetFocus();
        return false;
    }
    // The margin of just under half a cent absorbs floating-point noise: 100.00 used against a
    // limit of 100.00 passes, while 100.01 gives about -0.01 and is refused.
    if (Amount(edtLimit->Text()) - Amount(edtUsed->Text()) < -0.0049) {
        Info("您的使用金额大于该支票的使用限额，请修改支票的限额或使用金额！");
        edtUsed->SetFocus();
        return false;
    }
    // The order follows cnChequeNames by position, not by meaning: the payee travels in @CheckNo,
    // the user in @BUYER, and the issue and closing dates in @BUYTIME and @BUYTIMES.
    const int rc = cnChequeCall({std::string(1, Mode), Trim(edtCloser->Text()), std::to_string(Amount(edtUsed->Text())), "", Trim(edtGather->Text()),
                               Trim(edtUser->Text()), DateText(dtpUse), DateText(dtpClose), ChequeId, Trim(edtPurpose->Text()),
                               std::to_string(Amount(edtLimit->Text())), "", ""});
    const char* texts[] = {"领用日期不能小于购买日期！", "核销日期不能小于购买日期！", "核销日期不能小于领用日期！",
                           "作废日期不能小于购买日期！", "作废日期不能小于领用日期！"};
    // Zero alone counts as stored here, whereas Buy accepts any code that is not negative.
    if (rc == 0)
        return true;
    // Codes -2 to -6 map to entries 0 to 4 of texts: -4 gives index 2, a write-off date before the
    // issue date. The bounds keep other codes from indexing outside the array.
    if (rc <= -2 && rc >= -6)
        Info(texts[-rc - 2]);
    return false;
}

bool ShowShopCheck()
{
    TfrmShopCheck f(Application);
    return f.ShowModal() == mrOk;
}

bool ShowBillUsed(char mode, const std::string& id)
{
    TfrmBillUsed f(Application, mode, id);
    // Must precede ShowModal, or the dialog would open with empty boxes and unlocked fields.
    f.LoadCheque();
    return f.ShowModal() == mrOk;
}

// Opens the list window, or returns null when the cashier module is not started or the conditions
// are cancelled.
TfrmCheckManage* OpenCheckManage()
{
    if (!RequireCashierStarted())
        return nullptr;
    auto* f = new TfrmCheckManage(Application);
    // The window is made first because it owns the Params the dialog fills. It has not been shown
    // yet, so cancelling simply deletes it.
    if (!ShowCheckManageConBox(*f->Params)) {
        delete f;
        return nullptr;
    }
    f->ConditionAccepted = true;
    f->ShowConditionText();
    // Columns come before the load, which fills the grid and reads its "status" cells by name.
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
