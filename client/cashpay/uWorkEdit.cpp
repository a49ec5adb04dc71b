/*
 * Adds or edits one class of work or one work order in a shared dialog. The kind, fixed in the
 * constructor, decides which of two panels is visible, and Init sets the mode and loads the record
 * to edit. The OK button checks the fields, sends them to one server procedure for both kinds, and
 * reloads the open work lists. Adding keeps the dialog open for the next record, while editing
 * closes it after one attempt.
 */
#include "uWorkEdit.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"
#include "uWorkList.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

// Paired by position with the values in btnOkClick, so both lists must keep the same order and
// length.
const TProcNames WorkEditNames = {"@szMode", "@szKind", "@szID", "@szPerSonCode",
                                  "@szName", "@szMemo", "@szCid", "@szPrice"};

// A record id as the integer text it stands for ("0" when it is none).
std::string workEditIdText(const std::string& id) { return std::to_string(StrToIntLoose(id)); }

} // namespace

TfrmWorkEdit::TfrmWorkEdit(TComponent* AOwner, char kind) : TfrmDialogParent(AOwner, kind == 'O' ? 'O' : 'C', nullptr)
{
    Name = "frmWorkEdit";
    // Every kind other than O is treated as C, here and in the argument to the base class, so
    // later code need only tell these two apart.
    EditKind = kind == 'O' ? 'O' : 'C';
    auto panel = [this](const char* name) {
        auto* p = new TKarstkPanel(this);
        p->Name = name;
        p->Parent = MainPanle;
        p->Align = alClient;
        p->Color = TColor(0xFDFEFA);   // RGB(250, 254, 253)
        return p;
    };
    // Both panels and their fields are created for either kind, because clearFields and btnOkClick
    // access the fields of both.
    PanelClass = panel("PanelClass");
    PanelOrder = panel("PanelOrder");
    auto edit = [this](TControl* parent, const char* name, const char* caption, int top) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = parent;
        e->Caption = caption;
        e->BtnVisible = false;
        e->SetBounds(110, top, 180, 21);
        return e;
    };
    edtCPerson = edit(PanelClass, "edtCPerson", "工种编号", 15);
    edtCName = edit(PanelClass, "edtCName", "工种名称", 45);
    edtCMemo = edit(PanelClass, "edtCMemo", "工种简介", 75);
    btnOPersonCode = edit(PanelOrder, "btnOPersonCode", "请输入编号", 15);
    btnOName = edit(PanelOrder, "btnOName", "请输入工序", 45);
    btnOPrice = edit(PanelOrder, "btnOPrice", "请输入单件工价", 75);
    btnOPrice->DataType = dtPrice;
    boxCName = new TSLabelComboBox(this);
    boxCName->Name = "boxCName";
    boxCName->Parent = PanelOrder;
    boxCName->Caption = "请选择工种";
    boxCName->Style = csDropDownList;
    boxCName->SetBounds(110, 105, 180, 22);
    PanelClass->Visible = EditKind == 'C';
    PanelOrder->Visible = EditKind == 'O';
    (EditKind == 'C' ? PanelClass : PanelOrder)->BringToFront();
    PieceRateOkCancel(this, 130, btnOk, btnCancel);
    SetClientSize(320, 250);
    btnOk->OnClick = [this](TObject*) { btnOkClick(); };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmWorkEdit::Init(char mode, const std::string& id)
{
    // Anything other than R counts as adding.
    Mode = mode == 'R' ? 'R' : 'A';
    RecordId = Trim(id);
    if (EditKind == 'C')
        SetDialogTitle(Mode == 'A' ? "增加工种" : "修改工种信息");
    else
        SetDialogTitle(Mode == 'A' ? "增加工序" : "修改工序信息");
    boxCName->Items->Clear();
    TSClientDataSet ds;
    DmOpenSQL("select FullName,id from d_Gz_WorkClass where deleted = 0 order by PerSonCode", &ds);
    // The index i keeps each class id in step with its name: the id is stored as value 1 of the
    // same item, where btnOkClick looks it up from the selection.
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        boxCName->Items->Add(PieceRateField(&ds, "FullName"));
        boxCName->SetItemValue(1, i, PieceRateField(&ds, "id"));
    }
    if (Mode == 'A') {
        // The first class is preselected. If there is none, the index stays negative and
        // checkFields refuses to save an order.
        if (boxCName->Items->Count() > 0)
            boxCName->ItemIndex = 0;
        return;
    }
    // The id passes through an integer before it enters the SQL text, so only a number can stand
    // between the quotes; text that is no number becomes 0.
    const std::string idText = workEditIdText(RecordId);
    if (EditKind == 'C') {
        // The pattern has no wildcards, so LIKE matches just this one id.
        DmOpenSQL("select FullName, PerSonCode,memo from d_Gz_WorkClass where ID like '" + idText + "'", &ds);
        ds.First();
        edtCPerson->Text = PieceRateField(&ds, "PerSonCode");
        edtCName->Text = PieceRateField(&ds, "FullName");
        edtCMemo->Text = PieceRateField(&ds, "memo");
        return;
    }
    DmOpenSQL("select PerSonCode,WId,name,Price from d_GZ_WorkOrder where ID like '" + idText + "'", &ds);
    ds.First();
    btnOPersonCode->Text = PieceRateField(&ds, "PerSonCode");
    btnOName->Text = PieceRateField(&ds, "name");
    std::string price;
    PriceToStr(price, StrToFloatLoose(PieceRateField(&ds, "Price"), "0.00000000"));
    btnOPrice->Text = price;
    // The order stores only the id of its class, so the name is looked up to find the entry in the
    // list.
    const std::string wid = workEditIdText(PieceRateField(&ds, "WId"));
    TSClientDataSet cls;
    DmOpenSQL("select FullName from d_Gz_WorkClass where ID like '" + wid + "'", &cls);
    cls.First();
    // The list holds only classes not marked deleted, while the lookup above has no such filter,
    // so the name may be absent. Starting from no selection makes checkFields ask for a class in
    // that case.
    boxCName->ItemIndex = -1;
    SelectPieceRateItem(boxCName, PieceRateField(&cls, "FullName"));
}

bool TfrmWorkEdit::checkFields()
{
    // Returns true when the field is empty, after showing the message and moving the focus there.
    // The callers stop at the first true, so the user sees one message at a time.
    auto blank = [](TSLabelBtnEdit* e, const char* message) {
        if (!Trim(std::string(e->Text)).empty())
            return false;
        PieceRateInfo(message);
        e->SetFocus();
        return true;
    };
    if (EditKind == 'C')
        return !blank(edtCPerson, "工种编号不能为空！") && !blank(edtCName, "工种名称不能为空！");
    if (blank(btnOPersonCode, "工序编号不能为空！") || blank(btnOName, "工序名称不能为空！"))
        return false;
    if (boxCName->ItemIndex < 0) {
        PieceRateInfo("工种为空，不能增加新的工序！");
        return false;
    }
    if (blank(btnOPrice, "工序单价不能为空！"))
        return false;
    // A typed 0 gets past the blank test, so the converted value is tested separately.
    if (StrToPrice(std::string(btnOPrice->Text)) == 0) {
        PieceRateInfo("工序单价不能为零！");
        btnOPrice->SetFocus();
        return false;
    }
    return true;
}

void TfrmWorkEdit::clearFields()
{
    // Clears the fields of both panels, the hidden one included, since btnOkClick always reads the
    // memo and the price.
    for (TSLabelBtnEdit* e : {edtCPerson, edtCName, edtCMemo, btnOPersonCode, btnOName, btnOPrice})
        e->Text = "";
    if (boxCName->Items->Count() > 0)
        boxCName->ItemIndex = 0;
}

void TfrmWorkEdit::btnOkClick()
{
    if (!checkFields())
        return;
    const bool cls = EditKind == 'C';
    const int ci = boxCName->ItemIndex;
    // A class is sent with class id 0. For an order the id comes from the selected item, not from
    // its position in the list.
    const int cid = !cls && ci >= 0 ? StrToIntLoose(boxCName->GetItemValue(1, ci)) : 0;
    // Memo and price are sent for both kinds. For an order the memo comes from the hidden class
    // panel, which Init leaves empty, and for a class the same holds for the price.
    const int rc = DmExecuteProc(
        "d_Gz_WorkList;1", WorkEditNames,
        {Variant(std::string(1, Mode)), Variant(std::string(1, EditKind)), Variant(StrToIntLoose(RecordId)),
         Variant(Trim(std::string(cls ? edtCPerson->Text : btnOPersonCode->Text))),
         Variant(Trim(std::string(cls ? edtCName->Text : btnOName->Text))), Variant(std::string(edtCMemo->Text)),
         Variant(cid), Variant(StrToPrice(std::string(btnOPrice->Text)))});
    PieceRateReport(rc, {{-101, "数据库操作失败！"},
                         {-11, "同一工种内不能有相同名字的两个工序,请修改！"},
                         {-10, "工种名称不能相同！"},
                         {-7, "该工序已被删除！"},
                         {-6, "该工种已被删除！"},
                         {-5, "工序编码不能相同！"},
                         {-4, "工种编码不能相同！"}});
    // After a refusal the typed values stay, so that an added record can be corrected and sent
    // again.
    if (rc == 0) {
        clearFields();
        // The next record is typed at once, from its code.
        if (Mode != 'R')
            (EditKind == 'C' ? edtCPerson : btnOPersonCode)->SetFocus();
    }
    // Editing ends the dialog whether or not the server accepted the change; a refusal counts as
    // cancelled. When adding, ModalResult is left alone and the dialog stays open.
    if (Mode == 'R')
        ModalResult = rc == 0 ? mrOk : mrCancel;
    // Every open list of classes or orders shows the change.
    if (TForm* main = Application->MainForm())
        for (int i = 0; i < main->MDIChildCount(); ++i)
            if (auto* list = dynamic_cast<TfrmWorkList*>(main->MDIChildren(i)))
                LoadWorkList(list);
}

bool OpenWorkEdit(char kind, char mode, const std::string& id)
{
    TfrmWorkEdit f(Application, kind);
    f.Init(mode, id);
    // True only after a successful edit. Adding ends by leaving the dialog, so it returns false
    // even if records were stored; the open lists were already reloaded by btnOkClick.
    return f.ShowModal() == mrOk;
}
