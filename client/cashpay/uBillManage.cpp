/*
 * Lists bank notes in a grid and runs the dialogs that add, change and filter them. The note
 * actions share one stored procedure, whose first argument picks the action: R reads, A adds, E
 * edits, D deletes and F finishes. The list window holds its filter in FinishFilter and
 * PartnerFilter, and LoadNotes turns these into arguments. Handlers that may change a note call
 * LoadNotes afterwards, so the grid shows what is stored. The selected grid row supplies the key
 * for the next action through CurrentId.
 */
#include "uBillManage.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

namespace {
// The argument order for each call of d_cn_BillManage;1 here; the value lists match it by
// position, so a change of order must be made in all of them. @szEndDate has two uses: the cut-off
// date when LoadNotes reads, and the due date of the note when SaveNote writes.
const TProcNames cnNoteNames = {"@cMode", "@szEndDate", "@UName", "@ID", "@BillNo", "@Amount", "@Memo", "@Finish"};
}

TfrmBillManage::TfrmBillManage(TComponent* AOwner) : TfrmMDIParent("银行票据管理", AOwner)
{
    Name = "frmBillManage";
    btnFind = ToolButton(this, "btnFind", "查询条件");
    btnAdd = ToolButton(this, "btnAdd", "新增", tbtNew);
    btnModify = ToolButton(this, "btnModify", "修改", tbtEdit);
    btnDelete = ToolButton(this, "btnDelete", "删除", tbtDelete);
    btnFinish = ToolButton(this, "btnFinish", "完成");
    btnPrint = ToolButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = ToolButton(this, "btnClose", "退出", tbtClose);
    GrdMain = cashier::ListGrid(this, PanelMain, "GrdMain");
    btnFind->OnClick = [this](TObject*) {
        // The result is not needed: on cancel both filters keep their values, and the reload
        // simply repeats the previous query.
        FindBillManage(FinishFilter, PartnerFilter);
        LoadNotes();
        ShowFilterText();
    };
    btnAdd->OnClick = [this](TObject*) {
        OpenAddBillManage('A', "");
        LoadNotes();
    };
    // Shared by the button and a double click on the grid. A row without an ID ends it quietly,
    // which covers an empty list, and a finished note is refused before the dialog opens.
    auto modify = [this](TObject*) {
        const std::string id = CurrentId();
        if (id.empty())
            return;
        if (CurrentFinished()) {
            Info("已经完成的票据不能修改！");
            return;
        }
        OpenAddBillManage('E', id);
        LoadNotes();
    };
    btnModify->OnClick = modify;
    GrdMain->OnDblClick = modify;
    btnDelete->OnClick = [this](TObject*) {
        const std::string id = CurrentId();
        if (id.empty())
            return;
        if (CurrentFinished()) {
            Info("已经完成的票据不能删除！");
            return;
        }
        // Deleting needs only the mode and the ID; the other arguments are blank fillers that keep
        // the positions right. The reload below runs even when the operator declines.
        if (Confirm("    确实要删除该条记录吗？  请确认！", "提示"))
            DmExecuteProc("d_cn_BillManage;1", cnNoteNames,
                          {Variant("D"), Variant(""), Variant(""), Variant(id), Variant(""), Variant(0.0), Variant(""), Variant("")});
        LoadNotes();
    };
    btnFinish->OnClick = [this](TObject*) {
        const std::string id = CurrentId();
        if (id.empty())
            return;
        // Mode F marks the note finished by its ID alone. From then on CurrentFinished blocks
        // editing and deleting, once the reload has brought the new state into the grid.
        DmExecuteProc("d_cn_BillManage;1", cnNoteNames,
                      {Variant("F"), Variant(""), Variant(""), Variant(id), Variant(""), Variant(0.0), Variant(""), Variant("")});
        LoadNotes();
    };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnClose->OnClick = [this](TObject*) { Close(); };
}

void TfrmBillManage::ShowFilterText()
{
    static const char* texts[] = {"完成情况：全部  ", "完成情况：完成的  ", "完成情况：未完成的  ", "完成情况：到期未完成的  "};
    // Maps the filter character to an index, so '3' gives 2, the text for open notes. A character
    // outside '1' to '4' falls back to index 0, the text for all notes, instead of reading past
    // the array.
    const int i = FinishFilter >= '1' && FinishFilter <= '4' ? FinishFilter - '1' : 0;
    std::string t = texts[i];
    if (!PartnerFilter.empty())
        t += "往来单位：" + PartnerFilter;
    if (edtCondition)
        edtCondition->Text = t;
}

void TfrmBillManage::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("billno", "票号", colkind::Text, 0, 0, true);
    c.AddColumn("Uname", "往来单位", colkind::Text, 0, 0, true);
    c.AddColumn("ToDate", "到期日期", colkind::Text, 0, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("Finish", "完成否", colkind::Text, 0, 0, true);
    c.AddColumn("Memo", "备注", colkind::Text, 0, 0, true);
    // The key has to be a grid column because CurrentId reads it from the cell of the current row.
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetSum("Amount", true);
    GrdMain->CostColumns.Add("Amount");
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

void TfrmBillManage::LoadNotes()
{
    // Turns the filter into the @Finish argument: '2' sends "1", '3' and '4' both send "0", and
    // '1' sends an empty string. What sets '4' apart from '3' is the login date sent below as the
    // cut-off, so due notes are judged by the login date and not by the computer's clock.
    const std::string finish = FinishFilter == '2' ? "1" : (FinishFilter == '3' || FinishFilter == '4') ? "0" : "";
    DmOpenProc("d_cn_BillManage;1", cnNoteNames,
               {Variant("R"), Variant(FinishFilter == '4' ? LoginDateText : std::string()), Variant(PartnerFilter), Variant(""),
                Variant(""), Variant(0.0), Variant(""), Variant(finish)},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    GrdMain->CalcTotals();
}

std::string TfrmBillManage::CurrentId() const { return Trim(GrdMain->GetCellByName("ID", GrdMain->Row)); }

// Compares the whole trimmed cell with the text the procedure returns, so a change of that wording
// there would lift the guards on editing and deleting.
bool TfrmBillManage::CurrentFinished() const { return Trim(GrdMain->GetCellByName("Finish", GrdMain->Row)) == "完成"; }

// A kind other than 'E' is treated as 'A', so the dialog knows just two modes. NoteId matters only
// for 'E'.
TfrmAddBillManage::TfrmAddBillManage(TComponent* AOwner, char kind, const std::string& id)
    : TfrmDialogParent(AOwner, kind == 'E' ? 'E' : 'A', nullptr), NoteId(id)
{
    Name = "frmAddBillManage";
    SetDialogTitle(Kind == 'E' ? "修改票据信息" : "添加票据信息");
    Label(this, MainPanle, "票    号：", 10, 10, 80);
    sBillNo = Edit(this, MainPanle, "sBillNo", 95, 10);
    SUName = new TSLabelBtnEdit(this);
    SUName->Name = "SUName";
    SUName->Parent = MainPanle;
    SUName->Caption = "往来单位：";
    SUName->ParaType = bUtype;
    SUName->ReadOnly = true;
    SUName->SetBounds(95, 40, 150, 22);
    Label(this, MainPanle, "金    额：", 10, 70, 80);
    SAmount = AmountEdit(this, MainPanle, "SAmount", 95, 70);
    Label(this, MainPanle, "备    注：", 10, 100, 80);
    SMemo = Edit(this, MainPanle, "SMemo", 95, 100, 250);
    Label(this, MainPanle, "到期日期：", 10, 130, 80);
    SToDate = DatePicker(this, MainPanle, "SToDate", 95, 130);
    SFinish = new TCheckBox(this);
    SFinish->Name = "SFinish";
    SFinish->Parent = MainPanle;
    SFinish->Caption = "完成";
    // Display only: LoadNote sets the tick, and SaveNote sends an empty @Finish. The state is
    // changed with the finish button of the list.
    SFinish->Enabled = false;
    SFinish->SetBounds(260, 130, 60, 20);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 150, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "退出", 235, 8);
    btnOk->OnClick = [this](TObject*) {
        if (ValidateNote() && SaveNote())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Reads one note with the same mode R as the list, but with NoteId as the only criterion. When no
// row comes back the fields keep their initial contents.
void TfrmAddBillManage::LoadNote()
{
    TSClientDataSet ds;
    DmOpenProc("d_cn_BillManage;1", cnNoteNames,
               {Variant("R"), Variant(""), Variant(""), Variant(NoteId), Variant(""), Variant(0.0), Variant(""), Variant("")}, &ds);
    ds.First();
    if (ds.Eof())
        return;
    sBillNo->Text = Trim(ds.FieldByName("BillNo")->AsString());
    SUName->Text = Trim(ds.FieldByName("UName")->AsString());
    SAmount->Text = ds.FieldByName("Amount")->AsString();
    SMemo->Text = ds.FieldByName("Memo")->AsString();
    SetDateText(SToDate, ds.FieldByName("ToDate")->AsString());
    SFinish->Checked = Trim(ds.FieldByName("Finish")->AsString()) == "完成";
}

// Checks number, partner and amount in that order and stops at the first failure, putting the
// focus on the field to correct. An amount of 0 or -5 is refused, 0.01 passes.
bool TfrmAddBillManage::ValidateNote()
{
    if (Trim(sBillNo->Text()).empty()) {
        Info("票号不能为空！");
        sBillNo->SetFocus();
        return false;
    }
    if (Trim(SUName->Text()).empty()) {
        Info("往来单位不能为空！");
        SUName->SetFocus();
        return false;
    }
    if (Amount(SAmount->Text()) <= 0) {
        Info("金额不能为空、零和负数！");
        SAmount->SetFocus();
        return false;
    }
    return true;
}

bool TfrmAddBillManage::SaveNote()
{
    // An edit sends NoteId so that the existing note is updated; an addition sends an empty ID.
    const int rc = DmExecuteProc("d_cn_BillManage;1", cnNoteNames,
                                 {Variant(Kind == 'E' ? "E" : "A"), Variant(DateText(SToDate)), Variant(Trim(SUName->Text())),
                                  Variant(Kind == 'E' ? NoteId : std::string()), Variant(Trim(sBillNo->Text())),
                                  Variant(Amount(SAmount->Text())), Variant(Trim(SMemo->Text())), Variant("")});
    // Return code -1 means the note number already exists. Only 0 counts as saved; with another
    // code btnOk leaves ModalResult unset and the dialog stays open with the typed values.
    if (rc == -1)
        Info("数据库中存在该票号，不能添加！");
    return rc == 0;
}

TfrmFindBillManage::TfrmFindBillManage(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmFindBillManage";
    SetDialogTitle("查询条件");
    rbAll = new TRadioButton(this);
    rbFinished = new TRadioButton(this);
    rbOpen = new TRadioButton(this);
    rbDue = new TRadioButton(this);
    int y = 10;
    for (auto [rb, cap] : {std::pair{rbAll, "全部"}, {rbFinished, "完成的"}, {rbOpen, "未完成的"}, {rbDue, "到期未完成的"}}) {
        rb->Parent = MainPanle;
        rb->Caption = cap;
        rb->SetBounds(20, y, 150, 20);
        y += 24;
    }
    // The dialog starts from "all" each time and does not take over the filter in force, so
    // confirming it untouched clears that filter.
    rbAll->Checked = true;
    uUtypeName = new TSLabelBtnEdit(this);
    uUtypeName->Name = "uUtypeName";
    uUtypeName->Parent = MainPanle;
    uUtypeName->Caption = "往来单位：";
    uUtypeName->ParaType = bUtype;
    uUtypeName->ReadOnly = true;
    uUtypeName->SetBounds(95, y + 5, 150, 22);
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 80, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "退出", 165, 8);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

bool OpenAddBillManage(char kind, const std::string& id)
{
    TfrmAddBillManage f(Application, kind, id);
    // LoadNote must run before the dialog is shown. Partner and number are then locked, which
    // leaves amount, memo and due date open to change in an existing note.
    if (f.Kind == 'E') {
        f.LoadNote();
        f.SUName->Enabled = false;
        f.sBillNo->Enabled = false;
    }
    return f.ShowModal() == mrOk;
}

bool FindBillManage(char& finish, std::string& partner)
{
    TfrmFindBillManage f(Application);
    if (f.ShowModal() != mrOk)
        return false;
    // Writes the filter codes that LoadNotes and ShowFilterText understand. Both references are
    // assigned only after OK, so a cancelled dialog leaves the caller's filter untouched.
    finish = f.rbFinished->Checked ? '2' : f.rbOpen->Checked ? '3' : f.rbDue->Checked ? '4' : '1';
    partner = Trim(f.uUtypeName->Text());
    return true;
}

TfrmBillManage* OpenBillManage()
{
    std::string v;
    GetSystemData("CNStart", v);
    // The value "0" means the cashier books have not been started; the window is then not created
    // and the caller gets a null pointer.
    if (Trim(v) == "0") {
        Info("出纳帐还未启用，不能使用本模块！");
        return nullptr;
    }
    auto* f = new TfrmBillManage(Application);
    f->FinishFilter = '1';
    f->PartnerFilter.clear();
    f->ShowFilterText();
    f->DeclareColumns();
    f->LoadNotes();
    f->Show();
    return f;
}
