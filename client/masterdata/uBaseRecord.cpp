#include "uBaseRecord.h"

#include "KarstHelp.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"

#include "Gbk.h"
#include "StrUtils.h"
#include "platform/core/Format.h"

namespace karst::masterdata::Internal {

std::string LeftChars(const std::string& text, std::size_t count)
{
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < count) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        i += len;
        ++n;
    }
    return text.substr(0, std::min(i, text.size()));
}

std::string NumberText(double value)
{
    std::string out;
    FloatToText(out, value);
    return out;
}

} // namespace karst::masterdata::Internal

using namespace karst::masterdata::Internal;

TfrmBaseRecord::TfrmBaseRecord(TComponent* AOwner, char mode, char listKind)
    : TfrmDialogParent(AOwner, mode, nullptr), ListKind(listKind), cdsGetRecordSet(std::make_unique<TSClientDataSet>())
{
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

TfrmBaseRecord::~TfrmBaseRecord() = default;

void TfrmBaseRecord::BuildCommon(int width, int height)
{
    SetClientSize(width, height);
    chkStop = new TSCheckBox(this);
    chkStop->Name = "chkStop";
    chkStop->Parent = BottomPanle;
    chkStop->Caption = "停用";
    chkStop->SetBounds(10, 12, 52, 17);
    chkCopyNext = new TSCheckBox(this);
    chkCopyNext->Name = "chkCopyNext";
    chkCopyNext->Parent = BottomPanle;
    chkCopyNext->Caption = "复制到下一记录";
    chkCopyNext->SetBounds(66, 12, 112, 17);
    chkCopyNext->Visible = Adding();

    auto button = [this](const char* name, const char* caption, TBtnType type, int left) {
        auto* b = new TSBitbtn(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Btntype = type;
        b->Caption = caption;
        b->SetBounds(left, 8, 68, 25);
        return b;
    };
    const int right = ClientWidth() - 8;
    btnPrint = button("btnPrint", "打印", tbtPrint, right - 216);
    btnOk = button("btnOk", "确定", tbtOk, right - 144);
    edtCanCle = button("edtCanCle", "取消", tbtCancel, right - 72);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
    edtCanCle->OnClick = [this](TObject* s) { edtCanCleClick(s); };
}

TSLabelBtnEdit* TfrmBaseRecord::MakeEdit(TControl* parent, const char* name, const char* caption, int left, int top,
                                         int width, int maxBytes, TDataType type)
{
    auto* e = new TSLabelBtnEdit(this);
    e->Name = name;
    e->Parent = parent;
    e->Caption = caption;
    e->BtnVisible = false;
    e->RunSelectBasic = false;
    e->DataType = type;
    e->SetBounds(left, top, width, 21);
    if (maxBytes > 0) {
        e->MaxLength = maxBytes;
        limits_.emplace_back(e, maxBytes);
    }
    return e;
}

TSLabelBtnEdit* TfrmBaseRecord::MakePicker(TControl* parent, const char* name, const char* caption, int left, int top,
                                           int width, TPararType kind)
{
    auto* e = new TSLabelBtnEdit(this);
    e->Name = name;
    e->Parent = parent;
    e->Caption = caption;
    e->ParaType = kind;
    e->SetBounds(left, top, width, 21);
    return e;
}

TSLabelMemo* TfrmBaseRecord::MakeMemo(TControl* parent, const char* name, const char* caption, int left, int top,
                                      int width, int height, int maxBytes)
{
    auto* m = new TSLabelMemo(this);
    m->Name = name;
    m->Parent = parent;
    m->Caption = caption;
    m->SetBounds(left, top, width, height);
    if (maxBytes > 0) limits_.emplace_back(m, maxBytes);
    return m;
}

TSLabelComboBox* TfrmBaseRecord::MakeCombo(TControl* parent, const char* name, const char* caption, int left, int top,
                                           int width, const std::vector<const char*>& items)
{
    auto* c = new TSLabelComboBox(this);
    c->Name = name;
    c->Parent = parent;
    c->Caption = caption;
    c->Style = csDropDownList;
    for (const char* item : items) c->Items->Add(item);
    c->ItemIndex = 0;
    c->SetBounds(left, top, width, 21);
    return c;
}

void TfrmBaseRecord::SetIds(const std::string& recordId, const std::string& parentId)
{
    RecordID = recordId;
    ParentID = parentId;
    if (recordId.empty() && Kind == 'A' && !parentId.empty() && parentId != BaseRootId) RecordID = parentId;
}

void TfrmBaseRecord::ApplyMode()
{
    if (Kind == 'R') btnOk->Enabled = false;
}

void TfrmBaseRecord::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    // Binding the labelled controls may take the form's key handler; the
    // dialog keeps its own.
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Enter in a box goes on to the next box also where the boxes are not
    // bound to conditions (the account dialog): the binding is what gave
    // them their next-control step.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TSLabelBtnEdit*>(Components(i)); e && !e->OnSelectNextC)
            e->OnSelectNextC = [this](TObject*) { FocusNextControl(); };
    if (edtFullName && edtFullName->Visible) edtFullName->SetFocus();
}

namespace {

// The columns of "d_BaseOne;1" that each kind's dialog shows and its edit
// writes back; balances, latest prices and the tree columns, which others
// change meanwhile, are not among them.
std::vector<const char*> EditedColumns(char kind)
{
    switch (kind) {
    case 'G':
        return {"fullName", "PersonCode", "Name", "Py", "Standard", "Type", "Area", "Unit1", "Unit2", "UnitRate1",
                "UID", "BrandId", "costKind", "Price1", "Price2", "Price3", "RetailPrice", "SafeDay", "BarCode",
                "Memo", "deleted"};
    case 'E':
        return {"fullName", "Py", "PersonCode", "Did", "BankBill", "Title", "Job", "Birthday", "Email", "Mobile",
                "Telephone", "Pay", "sex", "Nation", "IDCard", "NativePlace", "Height", "BloodType", "Degree",
                "Specialty", "School", "ComputerSkill", "HomeTel", "RegisterPlace", "Marry", "Linkman",
                "Healthstate", "LinkTel", "LinkAddress", "Address", "QQ", "Memo", "deleted", "OnDutyDate"};
    case 'U':
    case 'C':
        return {"fullName", "name", "PersonCode", "Py", "Memo", "deleted", "Address", "Telephone", "Fax",
                "PostCode", "relation", "TaxCode", "AId", "BankAcount", "pricekind", "BID", "Gather", "CheckDay",
                "CheckBill", "YSlimit", "YFlimit", "GatheringDate"};
    case 'B':
        return {"fullName", "PersonCode", "Py", "Memo", "Name", "DC", "deleted", "CashWater"};
    default:
        return {"fullName", "PersonCode", "Py", "NamePy", "Name", "Memo", "deleted"};
    }
}

std::string ColumnText(const TSClientDataSet& ds, const char* name)
{
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? Trim(f->AsString()) : std::string();
}

// The record as stored now; false when there is none (deleted meanwhile:
// the save's own refusal tells that).
bool StoredBaseRecord(char kind, const std::string& id, TSClientDataSet& now)
{
    DmOpenProc("d_BaseOne;1", {"@cMode", "@szID"}, {Variant(std::string(1, kind)), Variant(id)}, &now);
    return now.Active() && !now.IsEmpty();
}

} // namespace

bool BaseRecordStillHolds(char kind, const std::string& id, const std::string& fullName, const std::string& code)
{
    TSClientDataSet now;
    if (!StoredBaseRecord(kind, id, now)) return true;
    return ColumnText(now, "fullName") == Trim(fullName) && ColumnText(now, "PersonCode") == Trim(code);
}

bool BaseRecordUnchanged(char kind, const std::string& id, const TSClientDataSet& read)
{
    TSClientDataSet now;
    if (!StoredBaseRecord(kind, id, now)) return true;
    for (const char* column : EditedColumns(kind))
        if (ColumnText(now, column) != ColumnText(read, column)) return false;
    return true;
}

bool TfrmBaseRecord::FetchRecord()
{
    DmOpenProc("d_BaseOne;1", {"@cMode", "@szID"}, {Variant(std::string(1, ListKind)), Variant(RecordID)},
               cdsGetRecordSet.get());
    if (cdsGetRecordSet->IsEmpty()) {
        Info(DeletedMessage);
        return false;
    }
    return true;
}

std::string TfrmBaseRecord::Field(const char* name) const
{
    TField* f = cdsGetRecordSet->FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

bool TfrmBaseRecord::FieldBool(const char* name) const
{
    TField* f = cdsGetRecordSet->FindField(name);
    return f && !f->IsNull() && f->AsBoolean();
}

double TfrmBaseRecord::FieldFloat(const char* name) const
{
    TField* f = cdsGetRecordSet->FindField(name);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

std::string TfrmBaseRecord::FieldNumber(const char* name) const { return NumberText(FieldFloat(name)); }

void TfrmBaseRecord::LoadPicked(TSLabelBtnEdit* edit, const char* nameField, const char* idField)
{
    const std::string id = Trim(Field(idField));
    const std::string name = id.empty() ? std::string() : Field(nameField);
    edit->Text = name;
    edit->LastText = name;
    edit->Typeid = id;
}

void TfrmBaseRecord::ClearPicked(TSLabelBtnEdit* edit)
{
    edit->Text = "";
    edit->LastText = "";
    edit->Typeid = "";
}

bool TfrmBaseRecord::CheckInput()
{
    if (IsBlank(std::string(edtFullName->Text))) {
        Info("全名不能为空!");
        edtFullName->SetFocus();
        return false;
    }
    for (const auto& [control, limit] : limits_) {
        std::string text, caption;
        if (auto* e = dynamic_cast<TSLabelBtnEdit*>(control)) {
            text = e->Text;
            caption = e->Caption;
        } else if (auto* m = dynamic_cast<TSLabelMemo*>(control)) {
            text = m->Text;
            caption = m->Caption;
        }
        if (static_cast<int>(gbk::byteLength(text)) > limit) {
            if (caption.empty()) caption = "备注";
            Info(Trim(caption) + "不能超过" + std::to_string(limit) + "个字节（一个汉字算两个）！");
            control->SetFocus();
            return false;
        }
    }
    return true;
}

std::string TfrmBaseRecord::QuickCode() const
{
    const std::string typed = edtPy->Text;
    std::string code;
    MakePyCode(std::string(edtFullName->Text), code);
    if (IsBlank(typed)) return code;
    // The box opened with the code of the record read (the one edited, or
    // the one an add starts from): when that is the code its name gives and
    // the name has changed, the code follows the new name, or the pickers
    // would find the record by the initials of a name it no longer bears.
    if (cdsGetRecordSet->Active() && !cdsGetRecordSet->IsEmpty()) {
        const std::string readName = Field("fullName");
        std::string readCode;
        MakePyCode(readName, readCode);
        if (Trim(readName) != Trim(std::string(edtFullName->Text)) && !readCode.empty() && Trim(typed) == readCode)
            return code;
    }
    return typed;
}

void TfrmBaseRecord::DefaultShortName(TSLabelBtnEdit* edtName)
{
    if (IsBlank(std::string(edtName->Text))) edtName->Text = LeftChars(Trim(std::string(edtFullName->Text)), 10);
}

double TfrmBaseRecord::BoxNumber(const TSLabelBtnEdit* edit)
{
    return StrToFloatLoose(std::string(edit->Text), "0.0000");
}

int TfrmBaseRecord::Execute(const std::string& proc, const std::vector<std::string>& names,
                            const std::vector<Variant>& values, bool withOut, std::string& msg)
{
    msg.clear();
    // Another workstation may have changed or deleted the record since the
    // dialog read it: the edit would write back the values read over what
    // the other saved, or over a record that took the id after a deletion.
    if (Editing() && cdsGetRecordSet->Active() && !cdsGetRecordSet->IsEmpty() &&
        !BaseRecordUnchanged(ListKind, RecordID, *cdsGetRecordSet)) {
        Info("该记录已被其他操作员修改或删除，请重新打开后再修改！");
        return BaseChangedElsewhere;
    }
    if (!withOut) return DmExecuteProc(proc, names, values);
    TParams out;
    const int code = DmExecuteProc(proc, names, values, &out);
    if (const TParam* p = out.FindParam("@Msg"); p && !p->IsNull()) msg = p->AsString();
    return code;
}

bool TfrmBaseRecord::ReportResult(int code, const std::string& msg)
{
    switch (code) {
    case 0:
        return true;
    case -9:
        Info(std::string("此记录的编号和全名与其它记录相同，与你的配置不符！") + "\r" +
             "请更改记录或在基本信息设置模块更改配置！");
        break;
    case -5:
        Info(Adding() ? msg + "不能被分类！" : std::string("该记录已被删除，请检查！"));
        break;
    case -4:
        // An edit that would copy another record is refused as an add is,
        // with the same message, so that the refusal is never silent.
        Info("数据库中已经有相同的记录！");
        break;
    case -3:
        if (Adding()) Info("父亲ID号不存在！");
        break;
    case -1210:
        // A number no column can hold (a pay or price typed as text): the
        // dialog stays open, and says why.
        Info("有无效或超出范围的数值，不能保存！");
        break;
    default:
        break;
    }
    return false;
}

void TfrmBaseRecord::Info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

void TfrmBaseRecord::btnOkClick(TObject*)
{
    if (Kind == 'R') {
        Close();
        return;
    }
    if (Kind == 'E') {
        if (SaveRecord()) {
            RefreshBaseLists(ListKind);
            Close();
        }
        return;
    }
    if (SaveRecord()) {
        RefreshBaseLists(ListKind);
        if (!chkCopyNext->Checked) LoadRecord();
    }
    if (RefocusAfterAdd) edtFullName->SetFocus();
}

void TfrmBaseRecord::edtCanCleClick(TObject*) { Close(); }

void TfrmBaseRecord::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift)
{
    if (EscQuestion.empty()) return;
    // A key that saves leaves the box being typed in first, as a click on
    // 确定 does: the box's own check on leaving (a negative amount becomes 0,
    // a number is read as the box shows it) runs before its text is sent.
    auto leaveBox = [this] {
        if (Kind != 'R' && btnOk->Visible && btnOk->Enabled) btnOk->SetFocus();
    };
    if (Key == 'S' && Shift.Contains(ssCtrl)) {
        Key = 0;
        leaveBox();
        btnOkClick(Sender);
        return;
    }
    if (Key != VK_ESCAPE) return;
    Key = 0;
    if (Kind == 'R') {
        Close();
        return;
    }
    leaveBox();
    if (ShowMsgDlg(EscQuestion, "提示", mkInformation, {mbOK, mbCancel}) != mrOk) {
        Close();
        return;
    }
    // A save made on the way out refreshes the lists as 确定 does.
    if (SaveRecord()) {
        RefreshBaseLists(ListKind);
        Close();
    }
}

void TfrmBaseRecord::OpenRecordFiles(const char* opener, const std::string& table)
{
    std::string id = RecordID;
    std::string name = edtFullName->Text;
    std::string owner = table;
    TOpenerArgs args;
    args.Kind = Kind;
    args.Text1 = &id;
    args.Text2 = &name;
    args.Params = &owner;
    TOpenerTable::Instance().Open(opener, args);
}
