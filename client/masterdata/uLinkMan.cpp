/*
 * Shows the contacts of one supplier or client and lets the operator add, change or delete them.
 * OpenContacts builds the list window, loads it and then shows it; adding and editing go through
 * OpenContactDialog, and the list is read again when that returns true. Reading and deleting use
 * SQL texts put together here, while saving calls one stored procedure for a new contact and
 * another for a changed one. The mode letter decides which id is sent: the unit's for 'A', the
 * contact's own for 'E'.
 */
#include "uLinkMan.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "LiteralCaption.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

namespace {

void contactInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// QuotedSQL hands its result back through an argument; this form can stand inside an expression.
// The ids and words put into the SQL texts here all pass through it, and a new condition should do
// the same.
std::string contactSqlText(const std::string& s)
{
    std::string q;
    QuotedSQL(s, q);
    return q;
}

TSBitbtn* contactButton(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 10, 70, 25);
    return b;
}

} // namespace

TfrmLinkMan::TfrmLinkMan(TComponent* AOwner, const std::string& ownerTable, const std::string& unitId,
                         const std::string& shownName)
    : TfrmDialogParent(AOwner), UnitId(unitId), OwnerTable(ownerTable), ShownName(shownName)
{
    Name = "frmLinkMan";
    SetClientSize(640, 360);
    SLabelLabel1 = new TLabel(this);
    SLabelLabel1->Name = "SLabelLabel1";
    SLabelLabel1->Parent = MainPanle;
    SLabelLabel1->Align = alTop;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    // A double-click asks the edit button first, because OpenContacts disables the button in mode
    // 'R'. Without the test a list opened for viewing could still be edited.
    GrdMain->OnDblClick = [this](TObject*) {
        if (btnEdit->Enabled)
            EditClick();
    };
    SClientDataSet1 = new TSClientDataSet();
    btnAdd = contactButton(this, "btnAdd", "新增", 10);
    btnEdit = contactButton(this, "btnEdit", "修改", 85);
    btnDel = contactButton(this, "btnDel", "删除", 160);
    btnClose = contactButton(this, "btnClose", "退出", 235);
    btnAdd->OnClick = [this](TObject*) { AddClick(); };
    btnEdit->OnClick = [this](TObject*) { EditClick(); };
    btnDel->OnClick = [this](TObject*) { DeleteClick(); };
    btnClose->Cancel = true;
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };

    TColumns& c = *GrdMain->Columns;
    auto col = [&c](const char* f, const char* caption, bool visible = true) {
        c.AddColumn(f, caption, colkind::Text, -1, 0, visible);
    };
    // The field names must match the result of LoadList letter for letter, odd spellings included.
    // KindName is no stored field: the query works it out from sex.
    col("FIX", "行号");
    col("FulllName", "姓名");
    col("KindName", "性别");
    col("BrithDay", "生日");
    // Hidden, but needed: EditClick and DeleteClick read the id of the current row from this
    // column.
    col("Id", "Id", false);
    col("Duty", "职务");
    col("Call", "称呼");
    col("Email", "邮件");
    col("Phone", "电话");
    col("HandSet", "手机");
    col("VisitDate", "最佳拜访时间");
    col("PostCode", "邮编");
    col("Address", "地址");
    col("Memo", "备注");
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    // The owner table chooses the wording and nothing else; a name other than "d_Supplier" is
    // shown as a client. The query goes by the unit id alone.
    const bool supplier = OwnerTable == "d_Supplier";
    SetDialogTitle(supplier ? "供应商联系人" : "客户联系人");
    SLabelLabel1->Caption = LiteralCaption(std::string(supplier ? "供应商" : "客户") + " : " + ShownName);
    // The layout is read under the key that width changes save it under.
    StyleGridsBeforeShow();
    GrdMain->ApplyColumns();
}

// The data set is created without an owner, so it is deleted here.
TfrmLinkMan::~TfrmLinkMan() { delete SClientDataSet1; }

// Reads the contacts of UnitId into the data set and fills the grid from it. Sex 0 becomes 男 and 1
// becomes 女; the case has no else, so another value gives a null KindName.
void TfrmLinkMan::LoadList()
{
    DmOpenSQL("select *, case sex  when 0 then " + contactSqlText("男") + " when 1 then " + contactSqlText("女") +
                  " end as KindName  FROM    d_linkMan  where  Uid=" + contactSqlText(UnitId),
              SClientDataSet1);
    GrdMain->LoadFromDataSet(SClientDataSet1);
}

void TfrmLinkMan::AddClick()
{
    // ContactId has no effect here: in mode 'A' the dialog starts empty and Save sends the unit
    // id.
    if (OpenContactDialog(UnitId, ShownName, ContactId, 'A'))
        LoadList();
}

void TfrmLinkMan::EditClick()
{
    const int row = GrdMain->Row;
    // A row below 1 is not a contact, and an empty id ends the edit. DeleteClick reads its row the
    // same way.
    ContactId = row < 1 ? std::string() : Trim(GrdMain->GetCellByName("Id", row));
    if (ContactId.empty())
        return;
    if (OpenContactDialog(UnitId, ShownName, ContactId, 'E'))
        LoadList();
}

void TfrmLinkMan::DeleteClick()
{
    const int row = GrdMain->Row;
    const std::string id = row < 1 ? std::string() : Trim(GrdMain->GetCellByName("Id", row));
    if (id.empty())
        return;
    if (ShowMsgDlg("是否要删除此联系人？", "", mkConfirmation, {mbYes, mbNo}) == mrNo)
        return;
    // Another workstation may have removed it meanwhile: no success then.
    const int removed = DmExecuteSQL("delete from d_LinkMan where id=" + contactSqlText(id));
    // The list is read again whether or not a row was removed, so it is up to date behind either
    // message.
    LoadList();
    contactInfo(removed > 0 ? "删除成功！" : "此联系人已不存在！");
}

void OpenContacts(const std::string& ownerTable, const std::string& unitId, const std::string& shownName, char mode)
{
    TfrmLinkMan f(nullptr, ownerTable, unitId, shownName);
    f.LoadList();
    // Viewing disables the three buttons that change data; another mode letter leaves them
    // enabled.
    if (mode == 'R') {
        f.btnAdd->Enabled = false;
        f.btnEdit->Enabled = false;
        f.btnDel->Enabled = false;
    }
    f.ShowModal();
}

// ---- the contact dialog ----------------------------------------------------------------------

TfrmAddLinkMan::TfrmAddLinkMan(TComponent* AOwner, char mode, const std::string& unitId,
                               const std::string& shownName, const std::string& contactId)
    : TfrmDialogParent(AOwner), Mode(mode), UnitId(unitId), ShownName(shownName), ContactId(contactId)
{
    Name = "frmAddLinkMan";
    SetClientSize(520, 300);
    SetDialogTitle("联系人");
    // n counts the cells of a grid two columns wide: even numbers stand at 10, odd ones at 260,
    // with 28 between rows. edtDuty, for instance, has n = 3 and so lands at left 260, top 10 + 1
    // * 28 = 38.
    int n = 0;
    auto edit = [this, &n](const char* name, const char* caption) {
        const int left = n % 2 == 0 ? 10 : 260, top = 10 + (n / 2) * 28;
        ++n;
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = caption;
        l->SetBounds(left, top + 3, 80, 15);
        auto* e = new TEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->SetBounds(left + 85, top, 150, 21);
        return e;
    };
    edtFullName = edit("edtFullName", "姓名");
    {
        const int left = 260, top = 10;
        // A control placed by hand must count its cell as well, or the next edit would be laid
        // over it. The birthday below does the same.
        ++n;
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = "性别";
        l->SetBounds(left, top + 3, 80, 15);
        CbSex = new TComboBox(this);
        CbSex->Name = "CbSex";
        CbSex->Parent = MainPanle;
        CbSex->Style = csDropDownList;
        // The order is the stored code: index 0 for 男 and 1 for 女, as LoadList translates it and
        // Save sends it.
        CbSex->Items->Add("男");
        CbSex->Items->Add("女");
        CbSex->ItemIndex = 0;
        CbSex->SetBounds(left + 85, top, 150, 21);
    }
    {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = "生日";
        l->SetBounds(10, 41, 80, 15);
        edtBirthday = new TDateTimePicker(this);
        edtBirthday->Name = "edtBirthday";
        edtBirthday->Parent = MainPanle;
        edtBirthday->SetBounds(95, 38, 150, 21);
        edtBirthday->Date = double(LoginDate);
        ++n;
    }
    edtDuty = edit("edtDuty", "职务");
    edtCall = edit("edtCall", "称呼");
    edtEmail = edit("edtEmail", "邮件");
    edtPhone = edit("edtPhone", "电话");
    edtVisitDate = edit("edtVisitDate", "最佳拜访时间");
    edtHandSet = edit("edtHandSet", "手机");
    edtPostCode = edit("edtPostCode", "邮编");
    edtAddress = edit("edtAddress", "地址");
    edtMemo = edit("edtMemo", "备注");
    btnOk = contactButton(this, "btnOk", "确定", 340);
    btnCancel = contactButton(this, "btnCancel", "取消", 420);
    btnCancel->Cancel = true;
    btnPrint = contactButton(this, "btnPrint", "打印", 10);
    btnPrint->Visible = false;
    // A failed save leaves the dialog open with what was typed, so it can be corrected and sent
    // again.
    btnOk->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // This must follow the creation of the controls, because LoadContact writes straight into
    // them.
    if (Mode == 'E')
        LoadContact();
}

// Fills the dialog from the stored contact. When the query fails or finds no row, the fields stay
// as the constructor left them.
void TfrmAddLinkMan::LoadContact()
{
    TSClientDataSet ds;
    if (!DmOpenSQL("select * from  d_LinkMan  where  Id=" + contactSqlText(ContactId) + " ", &ds) || ds.IsEmpty())
        return;
    auto s = [&ds](const char* f) { return ds.FieldByName(f)->AsString(); };
    edtFullName->Text = s("FulllName");
    edtDuty->Text = s("duty");
    edtCall->Text = s("Call");
    edtPhone->Text = s("Phone");
    edtPostCode->Text = s("PostCode");
    edtAddress->Text = s("Address");
    edtHandSet->Text = s("HandSet");
    edtEmail->Text = s("email");
    edtMemo->Text = s("Memo");
    edtVisitDate->Text = s("visitDate");
    const std::string birthday = Trim(s("brithday"));
    // An empty birthday leaves the picker on the login date, which is also the fallback given for
    // a text that is no date.
    if (!birthday.empty())
        edtBirthday->Date = double(StrToDateDefault(birthday, LoginDate));
    // Code 1 selects 女; every other value selects 男.
    const int sex = StrToIntLoose(s("sex"));
    CbSex->ItemIndex = sex == 1 ? 1 : 0;
}

bool TfrmAddLinkMan::Save()
{
    // The name is the one field that must be filled in. Trim serves the test only: the name is
    // sent as typed, with any blanks around it.
    if (Trim(std::string(edtFullName->Text)).empty()) {
        contactInfo("姓名不能为空！");
        edtFullName->SetFocus();
        return false;
    }
    // The thirteen values pair by position with the names below, so a field has to be added at the
    // same place in both lists. The first is the unit id for a new contact and the contact's id
    // for a changed one.
    const TProcValues values{
        Variant(Mode == 'A' ? UnitId : ContactId),
        Variant(std::string(edtFullName->Text)),
        Variant(std::to_string(int(CbSex->ItemIndex))),
        Variant(FormatDateTime("yyyy-mm-dd", TDateTime(edtBirthday->Date))),
        Variant(std::string(edtDuty->Text)),
        Variant(std::string(edtCall->Text)),
        Variant(std::string(edtEmail->Text)),
        Variant(std::string(edtPhone->Text)),
        Variant(std::string(edtVisitDate->Text)),
        Variant(std::string(edtHandSet->Text)),
        Variant(std::string(edtPostCode->Text)),
        Variant(std::string(edtAddress->Text)),
        Variant(std::string(edtMemo->Text)),
    };
    const TProcNames names{Mode == 'A' ? "@Uid" : "@id", "@FulllName", "@Sex", "@BrithDay", "@Duty", "@Call",
                           "@EMail", "@Phone", "@VisitDate", "@HandSet", "@Postcode", "@Address", "@Memo"};
    TParams out;
    const int rc = DmExecuteProc(Mode == 'A' ? "d_LinkManInsert;1" : "d_LinkManEdit;1", names, values, &out);
    // Result 0 alone counts as saved. The other cases tell the reason and fall through to false; a
    // code without a case returns false with no message.
    switch (rc) {
    case 0:
        contactInfo(Mode == 'A' ? "添加成功！" : "修改成功！");
        return true;
    case -9:
        contactInfo("此记录的编号和全名与其它记录相同，与你的配置不符！\r请更改记录或在基本信息设置模块更改配置！");
        break;
    case -5: {
        // When "@Msg" did not come back, the message consists of its fixed ending.
        const TParam* msg = out.FindParam("@Msg");
        contactInfo((msg ? msg->AsString() : std::string()) + "不能被分类！");
        break;
    }
    case -4:
        contactInfo("数据库中已经有相同的记录！");
        break;
    case -3:
        contactInfo("父亲ID号不存在！");
        break;
    default:
        break;
    }
    return false;
}

bool OpenContactDialog(const std::string& unitId, const std::string& shownName, const std::string& contactId,
                       char mode)
{
    TfrmAddLinkMan f(nullptr, mode, unitId, shownName, contactId);
    return f.ShowModal() == mrOk;
}
