/*
 * Edits one account subject: builds the form in code, fills it from the fetched record and writes
 * it back through a stored procedure. OpenBaseB sets the IDs before loading, since LoadRecord
 * needs RecordID and FormShow derives the code pattern from ParentID. LoadRecord also keeps the
 * cash-flow flag as loaded, and SaveRecord compares the box with it to decide whether a warning is
 * due.
 */
#include "uBaseB.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"

#include "StrUtils.h"

#include <cmath>
#include <memory>

TfrmuBaseB::TfrmuBaseB(TComponent* AOwner, char mode)
    : TfrmBaseRecord(AOwner, mode, 'B'), cdsdata(std::make_unique<TSClientDataSet>())
{
    FormCreate(this);
    DeletedMessage = "该科目已被删除";
    Caption = "地区";
    BuildCommon(420, 330);
    const int l = 80, w = 320;
    edtFullName = MakeEdit(MainPanle, "edtFullName", "科目全名", l, 10, w, 66);
    edtPersonCode = MakeEdit(MainPanle, "edtPersonCode", "科目编号", l, 36, 150, 50);
    SLabelLabel1 = new TSLabelLabel(this);
    SLabelLabel1->Name = "SLabelLabel1";
    SLabelLabel1->Parent = MainPanle;
    SLabelLabel1->CaptionName = "科目级长编码";
    SLabelLabel1->CaptionDevide = " : ";
    SLabelLabel1->SetBounds(l + 156, 40, 170, 16);
    edtName = MakeEdit(MainPanle, "edtName", "科目简名", l, 62, w, 50);
    edtPy = MakeEdit(MainPanle, "edtPy", "助记码", l, 88, 150, 66);
    ComboDirect = MakeCombo(MainPanle, "ComboDirect", "方     向", l, 114, 80, {"借", "贷"});
    SCheckBox1 = new TSCheckBox(this);
    SCheckBox1->Name = "SCheckBox1";
    SCheckBox1->Parent = MainPanle;
    SCheckBox1->Caption = "核算现金流量";
    SCheckBox1->SetBounds(l + 100, 116, 120, 17);
    edtMemo = MakeMemo(MainPanle, "edtMemo", "备注", l, 142, w, 80, 250);
    btnPrint->Visible = false;
}

// Defined here because unique_ptr needs the complete TSClientDataSet type to delete it.
TfrmuBaseB::~TfrmuBaseB() = default;

void TfrmuBaseB::FormCreate(TObject* Sender)
{
    TfrmBaseRecord::FormCreate(Sender);
    NoAutoBind = true;
}

std::string TfrmuBaseB::CodePattern(const std::string& parentId)
{
    // Five ID characters count as one level: a 10-character parent gives n = 2, so with configured
    // lengths 4 and 2 the result is "****-**" plus two trailing spaces. An empty parent still gets
    // the first group, and groups stop at the ninth.
    const long n = std::lround(double(parentId.size()) / 5.0);
    auto group = [](int level) {
        std::string v;
        GetSystemData("Length" + std::to_string(level), v);
        // A zero or negative length yields an empty group, which also keeps the cast to size_t
        // from turning a negative into a huge count.
        const int len = StrToIntLoose(v);
        return std::string(len > 0 ? std::size_t(len) : 0, '*');
    };
    std::string pattern = group(1);
    for (int k = 2; k <= 9 && k <= n; ++k) pattern += "-" + group(k);
    return pattern + "  ";
}

void TfrmuBaseB::FormShow(TObject* Sender)
{
    SetDialogTitle("会计科目");
    btnPrint->Visible = false;
    TfrmBaseRecord::FormShow(Sender);
    SLabelLabel1->CaptionValue = CodePattern(ParentID);
}

void TfrmuBaseB::LoadRecord()
{
    // Cleared before the early return, so an empty ID or a failed fetch leaves these boxes blank.
    for (TSLabelBtnEdit* e : {edtFullName, edtPersonCode, edtPy, edtName}) e->Text = "";
    edtMemo->Text = "";
    if (RecordID.empty() || !FetchRecord()) return;
    edtFullName->Text = Field("fullName");
    edtPersonCode->Text = Field("PersonCode");
    edtPy->Text = Field("Py");
    edtMemo->Text = Field("Memo");
    edtName->Text = Field("Name");
    if (!Adding() && FieldBool("SysRow")) edtPersonCode->ReadOnly = true;
    // Everything except "D", an empty value included, selects the second entry, 贷. SaveRecord
    // sends the direction back as 0 for 借 and 1 for 贷, not as the letter.
    ComboDirect->ItemIndex = Trim(Field("DC")) == "D" ? 0 : 1;
    chkStop->Checked = FieldBool("deleted");
    SCheckBox1->Checked = FieldBool("CashWater");
    LoadedCashWater = SCheckBox1->Checked;
}

bool TfrmuBaseB::SaveRecord()
{
    if (!CheckInput()) return false;
    const std::string py = QuickCode();
    // Asks only when an edit really changes the flag and the query finds rows for the subject; any
    // answer but OK leaves before the procedure runs, so nothing is written.
    if (Editing() && bool(SCheckBox1->Checked) != LoadedCashWater) {
        std::string id;
        QuotedSQL(RecordID, id);
        DmOpenSQL("select BilId from d_cw_Account where BId = " + id, cdsdata.get());
        if (cdsdata->RecordCount() > 0 &&
            ShowMsgDlg("该会计科在凭证中已被使用，修改核算现金流量选项后会影响现金流量数据请确定是否修改！", "提示",
                       mkInformation, {mbOK, mbCancel}) != mrOk)
            return false;
    }
    auto t = [](const TSLabelBtnEdit* e) { return Variant(std::string(e->Text)); };
    std::string msg;
    const int code =
        Execute(Adding() ? "d_Bas_InsertB;1" : "d_BAS_InsertB;1",
                {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Name", "@DC",
                 "@CashWater", "@Msg"},
                {Variant(ModeText()), Variant(Adding() ? std::string() : RecordID), Variant(ParentID), t(edtFullName),
                 t(edtPersonCode), Variant(std::string(edtMemo->Text)), Variant(py), Variant(chkStop->Checked ? 1 : 0),
                 t(edtName), Variant(int(ComboDirect->ItemIndex) == 1 ? 1 : 0), Variant(SCheckBox1->Checked ? 1 : 0),
                 Variant("")},
                true, msg);
    // These two codes show their own message and skip ReportResult; the form stays unsaved and
    // LoadedCashWater keeps its old value.
    switch (code) {
    case -1003:
        Info("会计科目的编码不符合用户配置里科目级长设置不能保存！");
        return false;
    case -6:
        Info(msg);
        return false;
    default:
        break;
    }
    const bool ok = ReportResult(code, msg);
    // The saved flag becomes the new reference, so a second save from the same form does not ask
    // again about a change already stored.
    if (ok) LoadedCashWater = SCheckBox1->Checked;
    return ok;
}

void OpenBaseB(const std::string& recordId, const std::string& parentId, char mode)
{
    auto dlg = std::make_unique<TfrmuBaseB>(nullptr, mode);
    dlg->SetIds(recordId, parentId);
    dlg->LoadRecord();
    dlg->ApplyMode();
    dlg->ShowModal();
}
