/*
 * Records that a fixed asset leaves the books, or shows such a record again. OpenCapitalDec builds
 * the dialog, LoadDecrease fills it and SaveDecrease writes it. The visible texts are for the
 * operator; the Typeid of the asset and way fields carries the IDs that are saved, so text and
 * Typeid must be set together. AssetDecDo does both the lock check (mode 'C') and the saving (mode
 * 'A').
 */
#include "uCapitalDec.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::assets;

TfrmCapitalDec::TfrmCapitalDec(TComponent* AOwner, char AKind) : TfrmDialogParent(AOwner, AKind, nullptr)
{
    Name = "frmCapitalDec";
    SetDialogTitle("固定资产减少");
    auto edit = [this](const char* name, const char* caption, int row, bool button) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->Caption = caption;
        e->BtnVisible = button;
        // Picking is done by PickAsset and PickWay through the handlers set below.
        e->RunSelectBasic = false;
        e->SetBounds(110, 20 + row * 32, 220, 21);
        return e;
    };
    edtPerSonCode = edit("edtPerSonCode", "固定资产编号", 0, true);
    edtFullNAME = edit("edtFullNAME", "固定资产名称", 1, false);
    edtDate = edit("edtDate", "清理日期", 2, false);
    edtAddDec = edit("edtAddDec", "减少方式", 3, true);
    edtMemo = edit("edtMemo", "清理原因", 4, false);
    edtPerSonCode->ReadOnly = true;
    edtFullNAME->ReadOnly = true;
    edtAddDec->ReadOnly = true;
    edtPerSonCode->OnBtnClick = [this](TObject*) { PickAsset(); };
    edtAddDec->OnBtnClick = [this](TObject*) { PickWay(); };
    // Neither field takes typing: Enter picks, as the button does, and the
    // dialog then goes on to the next field.
    edtPerSonCode->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN)
            PickAsset();
    };
    edtAddDec->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN)
            PickWay();
    };
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(150, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(240, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        if (SaveDecrease())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

bool TfrmCapitalDec::IsDecreaseLocked(long long cardId)
{
    // Mode 'C' needs only the card, so date, way and memo are blank. A result of -1 is the one
    // that means locked.
    return AssetDecDo('C', cardId, "", 0, "").rc == -1;
}

void TfrmCapitalDec::LoadDecrease(long long id)
{
    // A new decrease starts with the login date; an existing record replaces it below.
    edtDate->Text = LoginDateText;
    TSClientDataSet ds;
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("D"), Variant(id)}, &ds);
    ds.First();
    // Both tests are needed: a new decrease is opened with id -1, and its query result must not be
    // taken for a record.
    if (!ds.Eof() && id > 0) {
        const std::string cid = Trim(AssetField(&ds, "CID"));
        // The record is the decrease of its card: another card chosen here
        // would be decreased as well while this one stayed decreased.
        DecreaseId = id;
        edtPerSonCode->BtnVisible = false;
        edtPerSonCode->Text = AssetField(&ds, "PerSonCode");
        edtPerSonCode->Typeid = cid;
        edtFullNAME->Text = AssetField(&ds, "FullName");
        edtFullNAME->Typeid = cid;
        // Keeps the date part only: "2024-03-05 00:00:00" becomes "2024-03-05". An empty value
        // stays empty, as substr from position 0 does not throw.
        edtDate->Text = Trim(AssetField(&ds, "Date")).substr(0, 10);
        edtAddDec->Text = AssetField(&ds, "AddDecName");
        edtAddDec->Typeid = Trim(AssetField(&ds, "AddDec"));
        edtMemo->Text = AssetField(&ds, "Memo");
        // A record whose voucher is audited or posted can still be viewed, but disabling btnOk
        // keeps it from being saved.
        if (IsDecreaseLocked(StrToIntLoose(cid)))
            for (TControl* c : std::initializer_list<TControl*>{edtPerSonCode, edtFullNAME, edtAddDec, edtMemo, btnOk})
                c->Enabled = false;
    }
}

void TfrmCapitalDec::PickAsset()
{
    // Hiding the button is not enough, because Enter in the field calls this method too; this test
    // keeps the card of an existing record fixed.
    if (DecreaseId > 0)
        return;
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(17, "", "", stAll, {}, chosen, Kind) || chosen.empty())
        return;
    const TCRecord& r = chosen.front();
    // Checked before any field changes, so a refused asset leaves the previous choice in place.
    if (IsDecreaseLocked(StrToIntLoose(Trim(r.ID)))) {
        AssetInfo("该固定资产减少的凭证已经过账或审核，不能再修改！");
        return;
    }
    edtPerSonCode->Text = r.PersonCode;
    edtPerSonCode->Typeid = Trim(r.ID);
    edtFullNAME->Text = r.FullName;
    edtFullNAME->Typeid = Trim(r.ID);
}

void TfrmCapitalDec::PickWay()
{
    TCArray chosen;
    // Cancelling or choosing nothing keeps the way already shown.
    if (!karst::forms::Internal::PickBaseRecords(14, "", "", stAll, {}, chosen, Kind) || chosen.empty())
        return;
    edtAddDec->Text = chosen.front().FullName;
    edtAddDec->Typeid = Trim(chosen.front().ID);
}

bool TfrmCapitalDec::SaveDecrease()
{
    // The checks use the IDs and not the texts, so a field counts as filled only after a record
    // was picked. A missing ID must convert to 0 or less to be caught below.
    const long long card = StrToIntLoose(Trim(std::string(edtPerSonCode->Typeid)));
    const long long way = StrToIntLoose(Trim(std::string(edtAddDec->Typeid)));
    if (card <= 0) {
        AssetInfo("请选择固定资产！");
        edtPerSonCode->SetFocus();
        return false;
    }
    if (way <= 0) {
        AssetInfo("请选择减少方式！");
        edtAddDec->SetFocus();
        return false;
    }
    // The call names the card and not DecreaseId, so the card identifies what is saved; this is
    // why it may not change while an existing record is shown.
    const AssetCallResult r = AssetDecDo('A', card, Trim(std::string(edtDate->Text)), way, Trim(std::string(edtMemo->Text)));
    // A negative code is a refusal: its message is shown and false keeps the dialog open with the
    // entries intact. Zero and positive codes count as saved.
    if (r.rc < 0) {
        AssetInfo(r.msg);
        return false;
    }
    AssetInfo("保存成功！");
    return true;
}

bool OpenCapitalDec(long long id, char kind)
{
    TfrmCapitalDec f(Application, kind);
    // Loading comes before ShowModal so that the fields and any lock are in place when the dialog
    // appears.
    f.LoadDecrease(id);
    return f.ShowModal() == mrOk;
}
