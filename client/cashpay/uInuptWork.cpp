/*
 * Lists the cards with their work for the current period, lets the operator type the amounts and
 * sends them to the server line by line. OpenInuptWork creates the window, loads it and then shows
 * it; LoadWork declares the columns itself before filling them, so it can also be called again
 * later. LoadWork and SaveWork share stored_, the ids for which the server holds an amount above
 * 0: a load rebuilds it and an accepted line updates it.
 */
#include "uInuptWork.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::assets;

TfrmInuptWork::TfrmInuptWork(TComponent* AOwner) : TfrmMDIParent("固定资产工作量录入", AOwner)
{
    Name = "frmInuptWork";
    btnSave = AssetToolButton(this, "btnSave", "保存", 1);
    btnPrint = AssetToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = AssetToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnExit = AssetToolButton(this, "btnExit", "关闭", 0, TBtnType::tbtClose);
    btnSave->OnClick = [this](TObject*) {
        if (SaveWork() > 0)
            AssetInfo("保存成功！");
    };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmInuptWork::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"PerSoncode", "固定资产编号"}, {"FullName", "固定资产名称"},
                          {"preMonth", "工作总量"}, {"Evermonth", "累计工作量"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    c.AddColumn("Num", "本期工作量", colkind::Qty, -1, 0, true);
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("draft", "draft", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    for (const char* f : {"PerSoncode", "FullName", "preMonth", "Evermonth"})
        c.SetReadOnly(f, true);
    // The period's work amount is typed in.
    c.SetReadOnly("Num", false);
    GrdMain->ApplyColumns();
    GrdMain->RowCount = 2;
}

void TfrmInuptWork::LoadWork()
{
    DeclareColumns();
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("G"), Variant(CurrentPeriod)}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    GrdMain->RowCount = cdsGetRecordSet->RecordCount() + 2;
    TGridOptions options = GrdMain->Options;
    options << goEditing;
    GrdMain->Options = options;
    const int num = GrdMain->Columns->ColumnIndex("Num");
    stored_.clear();
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        GrdMain->SetCellByName("FIX", r, std::to_string(r));
        // Noted so that SaveWork can tell an emptied amount, which has to be sent, from one that
        // was never entered.
        if (StrToQty(Trim(GrdMain->GetCellByName("Num", r))) > 0)
            stored_.insert(StrToIntLoose(Trim(GrdMain->GetCellByName("ID", r))));
        // A line with draft 2 is shown but closed to typing. SaveWork skips it by the same test,
        // so the two must change together.
        if (Trim(GrdMain->GetCellByName("draft", r)) == "2")
            GrdMain->SetEditCell(num, r, false);
    }
}

int TfrmInuptWork::SaveWork()
{
    int sent = 0;
    std::string refused;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        // With 5 typed the line is sent; with 0 it is sent only if its id is in stored_; with -1
        // it is skipped.
        const double qty = StrToQty(Trim(GrdMain->GetCellByName("Num", r)));
        const long long id = StrToIntLoose(Trim(GrdMain->GetCellByName("ID", r)));
        // An emptied amount the server holds goes as 0, which takes it back.
        if (id <= 0 || (qty <= 0 && (qty < 0 || !stored_.count(id))) || Trim(GrdMain->GetCellByName("draft", r)) == "2")
            continue;
        const int rc = DmExecuteProc("d_GD_WorkUinteDo;1", {"@Cid", "@Num", "@period", "@Eid"},
                                     {Variant(id), Variant(qty), Variant(CurrentPeriod), Variant(OperatorID)});
        // A refused line does not end the loop: the later lines are still sent, and only the first
        // refusal is kept for the message.
        if (rc < 0) {
            // The window may be older than the run: a card depreciated
            // meanwhile keeps the work the run took.
            if (refused.empty()) {
                const std::string who = "固定资产「" + Trim(GrdMain->GetCellByName("FullName", r)) + "」";
                refused = rc == -2 ? who + "本期已计提折旧，不能再修改工作量！" : who + "的工作量没有保存！";
            }
            continue;
        }
        ++sent;
        // Keeps stored_ in step without a reload, so that a second save can take back what the
        // first one stored.
        if (qty > 0)
            stored_.insert(id);
        else
            stored_.erase(id);
    }
    if (!refused.empty()) {
        // Told, and shown again as the server holds it.
        AssetInfo(refused);
        // Reloads only after the whole loop, since it replaces the typed figures. The -1 keeps the
        // save button from reporting success.
        LoadWork();
        return -1;
    }
    return sent;
}

TfrmInuptWork* OpenInuptWork()
{
    auto* f = new TfrmInuptWork(Application);
    f->LoadWork();
    f->Show();
    return f;
}
