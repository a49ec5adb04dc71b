/*
 * Edits one piece-rate template in a small modal dialog. OpenPayType calls Init to set the mode
 * and fill the fields, then shows the form; the OK button closes it only when Save succeeds, so
 * after a refused save the entries stay on screen for correction. Loading and saving use the same
 * stored procedure with a different mode.
 */
#include "uPayType.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

TfrmPayType::TfrmPayType(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmPayType";
    SetDialogTitle("模板类型");
    auto edit = [this](const char* name, const char* caption, int top) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->Caption = caption;
        e->BtnVisible = false;
        e->SetBounds(80, top, 180, 21);
        return e;
    };
    EdtPerSonCode = edit("EdtPerSonCode", "编码", 15);
    EdtName = edit("EdtName", "名称", 45);
    BoxDeleted = new TSCheckBox(this);
    BoxDeleted->Name = "BoxDeleted";
    BoxDeleted->Parent = MainPanle;
    BoxDeleted->Caption = "禁用";
    BoxDeleted->SetBounds(80, 75, 80, 20);
    PieceRateOkCancel(this, 100, btnOk, btnCancel);
    SetClientSize(290, 200);
    btnOk->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmPayType::Init(char mode, const std::string& id)
{
    // Anything other than 'R' counts as adding. The letter is later sent unchanged as the
    // procedure's @szMode.
    Mode = mode == 'R' ? 'R' : 'A';
    TemplateId = Trim(id);
    // Without an id the fields stay blank for a new template.
    if (TemplateId.empty())
        return;
    TSClientDataSet ds;
    DmOpenProc("d_Gz_PayModal;1", {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"},
               {Variant("S"), Variant(StrToIntLoose(TemplateId)), Variant(""), Variant(""), Variant(0)}, &ds);
    ds.First();
    EdtPerSonCode->Text = PieceRateField(&ds, "PerSonCode");
    EdtName->Text = PieceRateField(&ds, "Name");
    // The mark is read as the text 禁用 but written by Save as 1 or 0.
    BoxDeleted->Checked = PieceRateField(&ds, "Deleted") == "禁用";
}

bool TfrmPayType::Save()
{
    const std::string name = Trim(std::string(EdtName->Text));
    if (name.empty()) {
        PieceRateInfo("模板名称不能为空！");
        EdtName->SetFocus();
        return false;
    }
    const int rc = DmExecuteProc("d_Gz_PayModal;1", {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"},
                                 {Variant(std::string(1, Mode)), Variant(StrToIntLoose(TemplateId)), Variant(name),
                                  Variant(Trim(std::string(EdtPerSonCode->Text))), Variant(BoxDeleted->Checked ? 1 : 0)});
    // The result of PieceRateReport decides whether the dialog closes.
    return PieceRateReport(rc, {{-101, "数据库操作失败！"}, {-4, "该模板已被删除！"}});
}

// True only after a successful save, which callers use to decide whether to reload.
bool OpenPayType(char mode, const std::string& id)
{
    TfrmPayType f(Application);
    f.Init(mode, id);
    return f.ShowModal() == mrOk;
}
