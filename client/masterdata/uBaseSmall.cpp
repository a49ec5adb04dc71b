/*
 * Builds, loads and saves records that need only a few boxes, leaving the procedure call to each
 * derived class. The constructor creates the short-name and memo boxes only on request, so later
 * methods test those pointers first.
 */
#include "uBaseSmall.h"

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"

TfrmBaseSmall::TfrmBaseSmall(TComponent* AOwner, char mode, char listKind, const char* noun, bool hasMemo, bool hasName)
    : TfrmBaseRecord(AOwner, mode, listKind)
{
    DeletedMessage = std::string("该") + noun + "已被删除";
    BuildCommon(400, hasMemo ? 290 : 220);
    const std::string n = noun;
    const int l = 80, w = 300;
    edtFullName = MakeEdit(MainPanle, "edtFullName", (n == "摘要" ? std::string("摘要内容") : n + "全名").c_str(), l, 10,
                           w, 66);
    edtPersonCode = MakeEdit(MainPanle, "edtPersonCode", (n + "编号").c_str(), l, 36, 150, 50);
    edtPy = MakeEdit(MainPanle, "edtPy", listKind == 'S' ? "助 记 码" : "助记码", l, 62, 150, 66);
    int top = 88;
    if (hasName) {
        edtName = MakeEdit(MainPanle, "edtName", "简    名", l, top, 150, 66);
        // Moves the memo down one row: it starts at 114 with a short name, at 88 without.
        top += 26;
    }
    if (hasMemo) edtMemo = MakeMemo(MainPanle, "edtMemo", "备注", l, top, w, 60, 250);
}

Variant TfrmBaseSmall::TextOf(const TSLabelBtnEdit* e) const { return Variant(std::string(e->Text)); }

Variant TfrmBaseSmall::StopFlag() const { return Variant(chkStop->Checked ? 1 : 0); }

void TfrmBaseSmall::FormShow(TObject* Sender)
{
    TfrmBaseRecord::FormShow(Sender);
    if (!ShowTitle.empty()) SetDialogTitle(ShowTitle);
}

void TfrmBaseSmall::LoadRecord()
{
    if (!LoadTitle.empty()) SetDialogTitle(LoadTitle);
    if (btnAnnex) btnAnnex->Visible = false;
    // The frame calls LoadRecord again after a successful add unless chkCopyNext is ticked, so the
    // last entry must be emptied first.
    for (TSLabelBtnEdit* e : {edtFullName, edtPersonCode, edtPy}) e->Text = "";
    if (edtName) edtName->Text = "";
    if (edtMemo) edtMemo->Text = "";
    // A blank add stops here with empty boxes, as does a missing record once FetchRecord has shown
    // DeletedMessage.
    if (RecordID.empty() || !FetchRecord()) return;
    edtFullName->Text = Field("fullName");
    edtPersonCode->Text = Field("PersonCode");
    edtPy->Text = Field(ListKind == 'T' ? "NamePy" : "Py");
    if (edtName) edtName->Text = Field("Name");
    if (edtMemo) edtMemo->Text = Field("Memo");
    chkStop->Checked = FieldBool("deleted");
    if (btnAnnex && !Adding()) btnAnnex->Visible = true;
}

bool TfrmBaseSmall::SaveRecord()
{
    if (!CheckInput()) return false;
    const std::string py = QuickCode();
    // Runs after CheckInput, which refuses a blank full name, so there is text to shorten.
    if (edtName) DefaultShortName(edtName);
    std::string msg;
    const int code = SaveCall(py, msg);
    return Report(code, msg);
}
