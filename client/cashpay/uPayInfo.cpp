/*
 * Lists the pay items in a grid and adds, edits, deletes and reorders them through one stored
 * procedure whose mode letter selects the action. The list window takes the hidden ID of the
 * current row, hands it on and then reads the whole list again, so the grid follows the database.
 * AddPayInfo runs the dialog: it sets ItemId, lets Prepare fill the fields and shows it modally.
 * Save checks the name, calls the procedure and turns its return codes into messages. OpenPayInfo
 * declares the columns before it loads the rows.
 */
#include "uPayInfo.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uPrintData.h"
#include "uSelectBase.h"

#include "platform/core/StrUtils.h"

namespace {

// Values are paired with these names by position, so the order must stay the same as in
// payInfoCall.
const TProcNames PayInfoNames = {"@cMode", "@name", "@kind", "@deleted", "@tax", "@bid", "@id"};

// With a data set the procedure is opened as a query and its rows land in ds; without one it is
// executed for its return code, which the callers turn into messages. Modes that need only an id
// still pass fillers for the other parameters.
int payInfoCall(const char* mode, const std::string& name, const char* kind, int deleted, int tax,
                const std::string& bid, const std::string& id, TClientDataSet* ds = nullptr)
{
    const TProcValues v = {Variant(mode), Variant(name), Variant(kind), Variant(deleted), Variant(tax), Variant(bid),
                           Variant(id)};
    return ds ? DmOpenProc("d_GZ_PayInfo;1", PayInfoNames, v, ds) : DmExecuteProc("d_GZ_PayInfo;1", PayInfoNames, v);
}

// Gives nullptr for codes without a text of their own, and the caller then shows nothing.
const char* payInfoDeleteMessage(int rc)
{
    switch (rc) {
    case -2: return "该记录涉及个人所得税计算,不能删除！";
    case -3: return "基本工资,不能删除！";
    case -4: return "该记录涉及计件工资计算,不能删除！";
    case -5: return "数据正在使用,不能删除！";
    case -6: return "工资项目已经使用,不能删除！";
    default: return nullptr;
    }
}

} // namespace

TfrmPayInfo::TfrmPayInfo(TComponent* AOwner) : TfrmMDIParent("工资项目信息", AOwner)
{
    Name = "frmPayInfo";
    btnAdd = PayToolButton(this, "btnAdd", "增加项目");
    btnEdit = PayToolButton(this, "btnEdit", "修改");
    btnDelete = PayToolButton(this, "btnDelete", "删除");
    btnUp = PayToolButton(this, "btnUp", "向上");
    btnDown = PayToolButton(this, "btnDown", "向下");
    btnPrint = PayToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = PayToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnExit = PayToolButton(this, "btnExit", "关闭", 0, TBtnType::tbtClose);
    // The list is read again even after a cancelled dialog, since AddPayInfo does not report its
    // outcome.
    btnAdd->OnClick = [this](TObject*) {
        AddPayInfo('A', "");
        LoadData();
    };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDelete->OnClick = [this](TObject*) { btnDeleteClick(); };
    btnUp->OnClick = [this](TObject*) { MoveItem("U", -1); };
    btnDown->OnClick = [this](TObject*) { MoveItem("W", 1); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "工资项目信息", 'P', 0); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { btnEditClick(); };
}

void TfrmPayInfo::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    // ID is hidden but must stay declared: edit, delete and move read the key of the current row
    // from it.
    for (auto [f, cap, shown] : {std::tuple{"FIX", "行号", true}, {"name", "名称", true}, {"kind", "类型", true},
                                 {"deleted", "状态", true}, {"fullname", "分配科目", true}, {"tax", "tax", false},
                                 {"bid", "bid", false}, {"ID", "ID", false}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, shown);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmPayInfo::LoadData()
{
    // An empty id asks for the whole list; Prepare uses the same mode "R" with an ItemId to fetch
    // one item.
    payInfoCall("R", "", "", 1, 1, "", "", cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmPayInfo::btnEditClick()
{
    const int row = GrdMain->Row;
    const std::string id = Trim(GrdMain->GetCellByName("ID", row));
    // Row 0 is the heading and a blank row has no ID, so neither can be edited.
    if (row < 1 || id.empty())
        return;
    const std::string name = Trim(GrdMain->GetCellByName("name", row));
    // Fixed items are recognised by their exact name. Basic wage and piecework wage stop here,
    // while income tax only gets a notice and goes on, because Prepare then locks everything but
    // its account.
    if (name == "基本工资") {
        PayInform("不能修改【基本工资】项目！");
        return;
    }
    if (name == "计件工资") {
        PayInform("不能修改【计件工资】项目！");
        return;
    }
    if (name == "个人所得税")
        PayInform("本科目涉及个人所得税的计算，只能修改分配科目！");
    AddPayInfo('E', id);
    LoadData();
}

void TfrmPayInfo::btnDeleteClick()
{
    const int row = GrdMain->Row;
    const std::string id = Trim(GrdMain->GetCellByName("ID", row));
    if (row < 1 || id.empty())
        return;
    if (ShowMsgDlg("    确实要删除该条记录吗？  请确认！", "提示", mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    // The if both stores and tests the text: a null means there is nothing to tell, and the list
    // is reloaded in either case.
    if (const char* text = payInfoDeleteMessage(payInfoCall("D", "", "", 1, 1, "", id)))
        PayInform(text);
    LoadData();
}

// The server changes the order; the grid only reloads and then puts the cursor where the moved
// item should be. Moving row 3 up (step -1) selects row 2. Moving row 1 up gives target 0, which
// is out of range, so row 1 stays current.
void TfrmPayInfo::MoveItem(const char* mode, int step)
{
    const int row = GrdMain->Row;
    const std::string id = Trim(GrdMain->GetCellByName("ID", row));
    if (row < 1 || id.empty())
        return;
    payInfoCall(mode, "", "", 1, 1, "", id);
    LoadData();
    const int target = row + step;
    // The ID test keeps the cursor off a blank row below the last item.
    if (target >= 1 && target < GrdMain->RowCount && !Trim(GrdMain->GetCellByName("ID", target)).empty())
        GrdMain->Row = target;
    else
        GrdMain->Row = row;
}

// ---- 增加工资项目 -------------------------------------------------------------------

TfrmAddPayInfo::TfrmAddPayInfo(TComponent* AOwner, char kind) : TfrmDialogParent(AOwner, kind, nullptr)
{
    Name = "frmAddPayInfo";
    SetDialogTitle("增加工资项目");
    SetClientSize(380, 300);
    szName = new TSLabelBtnEdit(this);
    szName->Name = "szName";
    szName->Parent = MainPanle;
    szName->Caption = "项目名称";
    szName->BtnVisible = false;
    szName->SetBounds(90, 10, 200, 21);
    szBname = new TSLabelBtnEdit(this);
    szBname->Name = "szBname";
    szBname->Parent = MainPanle;
    szBname->Caption = "分配科目";
    szBname->BtnVisible = true;
    szBname->ReadOnly = true;
    szBname->SetBounds(90, 40, 200, 21);
    // The account is read-only text, so it can be changed only through the picker. Text and Typeid
    // must be set together, because Save sends the Typeid and the user sees the Text. A cancelled
    // pick leaves both as they were.
    szBname->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        if (karst::forms::Internal::PickBaseRecords(0, "", "", stAll, {pInsert}, chosen) && !chosen.empty()) {
            szBname->Text = chosen.front().FullName;
            szBname->Typeid = chosen.front().ID;
        }
    };
    auto* group = new TSGroupBox(this);
    group->Name = "grpKind";
    group->Parent = MainPanle;
    group->Caption = "类型";
    group->SetBounds(20, 70, 270, 50);
    AddCheck = new TSRadioButton(this);
    AddCheck->Name = "AddCheck";
    AddCheck->Parent = group;
    AddCheck->Caption = "增项";
    AddCheck->SetBounds(20, 20, 80, 20);
    ReduceCheck = new TSRadioButton(this);
    ReduceCheck->Name = "ReduceCheck";
    ReduceCheck->Parent = group;
    ReduceCheck->Caption = "减项";
    ReduceCheck->SetBounds(140, 20, 80, 20);
    Using = new TSCheckBox(this);
    Using->Name = "Using";
    Using->Parent = MainPanle;
    Using->Caption = "正在使用";
    Using->SetBounds(20, 130, 120, 20);
    lblNote = new TLabel(this);
    lblNote->Name = "lblNote";
    lblNote->Parent = MainPanle;
    lblNote->SetBounds(20, 160, 270, 80);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(110, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(200, 8, 75, 25);
    // ModalResult is set only after a successful save, so a refused one leaves the dialog open
    // with the input kept.
    btnOk->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    AddCheck->OnClick = [this](TObject*) { KindChanged(); };
    ReduceCheck->OnClick = [this](TObject*) { KindChanged(); };

    // The account for additions is fetched here, before Prepare runs, because KindChanged copies
    // DefaultName and DefaultId into the account field.
    TSClientDataSet ds;
    payInfoCall("I", "", "", 0, 0, "", "", &ds);
    ds.First();
    DefaultName = PayFieldText(&ds, "fullname");
    DefaultId = Trim(PayFieldText(&ds, "ID"));
    szBname->Typeid = DefaultId;
    AddCheck->Checked = true;
}

// Additions are forced onto the default account and the field is locked. Switching to a deduction
// only unlocks it: the default account stays in the field until another is picked, and the server
// refuses that with -8 in Save.
void TfrmAddPayInfo::KindChanged()
{
    if (AddCheck->Checked) {
        szBname->Text = DefaultName;
        szBname->Typeid = DefaultId;
        szBname->Enabled = false;
    } else {
        szBname->Enabled = true;
    }
}

// Needs Kind and ItemId to be set. A new item starts as in use; an edited one is read from the
// server by its id.
void TfrmAddPayInfo::Prepare()
{
    if (Kind == 'A') {
        Using->Checked = true;
    } else {
        TSClientDataSet ds;
        payInfoCall("R", "", "", 1, 1, "", ItemId, &ds);
        ds.First();
        szName->Text = PayFieldText(&ds, "name");
        szBname->Text = PayFieldText(&ds, "fullname");
        szBname->Typeid = Trim(PayFieldText(&ds, "bid"));
        // Kind and status come back as display texts, not as the codes that Save sends, so they
        // are compared with the Chinese words.
        if (Trim(PayFieldText(&ds, "kind")) == "增项")
            AddCheck->Checked = true;
        else
            ReduceCheck->Checked = true;
        Using->Checked = Trim(PayFieldText(&ds, "deleted")) != "暂停使用";
        if (Trim(std::string(szName->Text)) == "个人所得税") {
            // Only the account of the income tax may change.
            szName->Enabled = false;
            AddCheck->Enabled = false;
            ReduceCheck->Enabled = false;
            Using->Enabled = false;
        }
    }
    // Called directly so that the account is right whether or not setting Checked fires OnClick.
    // For an edited addition this replaces the account just read with the default one.
    if (AddCheck->Checked)
        KindChanged();
    lblNote->Caption = std::string("注意：") + "\r\r" + "项目名称的第一个字符" + "\r\r" + "只能是字母或者汉字！";
}

bool TfrmAddPayInfo::Save()
{
    // These letters are the kind of the item, "I" for an addition and "D" for a deduction; they
    // are not the modes "I" and "D" of the same procedure.
    const char* kind = AddCheck->Checked ? "I" : "D";
    // The flag is the reverse of the box: ticked sends 0, unticked sends 1.
    const int deleted = Using->Checked ? 0 : 1;
    const std::string bid = szBname->Typeid;
    const std::string name = Trim(std::string(szName->Text));
    // Only the first byte is tested: "1奖金" is refused, while a Chinese character passes because
    // its first byte lies above '9'.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        PayInform(name.empty() ? "请输入工资项目信息！" : "工资项目的第一个字符不能是数字！");
        szName->SetFocus();
        return false;
    }
    // A new item is sent with an empty id; only an edit names the record to change.
    const int rc = payInfoCall(Kind == 'E' ? "E" : "A", name, kind, deleted, 1, bid, Kind == 'E' ? ItemId : "");
    if (rc == -111) {
        PayInform("工资项目不能超过15项，如果需要，与开发商联系！");
    } else if (rc == -1) {
        PayInform("数据库中已有相同的项目名称，不能保存！");
        szName->SetFocus();
    } else if (rc == -6) {
        PayInform("工资项目已经使用,不能修改增减类型！");
    } else if (rc == -8) {
        PayInform("减项的分配科目不能是" + DefaultName + "，请选择其他科目！");
    }
    // Any code but 0 counts as not saved, including those without a message above.
    return rc == 0;
}

// ItemId must be set before Prepare, which reads the item by it. The dialog lives on the stack and
// is gone when this returns.
void AddPayInfo(char kind, const std::string& id)
{
    TfrmAddPayInfo f(Application, kind);
    f.ItemId = id;
    f.Prepare();
    f.ShowModal();
}

TfrmPayInfo* OpenPayInfo()
{
    auto* f = new TfrmPayInfo(Application);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    f->BringToFront();
    return f;
}
