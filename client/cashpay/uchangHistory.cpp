/*
 * Lists the change or impairment records of one asset card and lets the operator delete a record
 * or open its voucher. OpenChangHistory creates the window, copies the rights of the calling list
 * and loads the rows before showing it. LoadHistory declares the columns anew and then reads by
 * Kind and CardId. The two row actions depend on hidden columns, ID for deleting and BilId for the
 * voucher. A successful delete reloads this window and also the asset lists that are open.
 */
#include "uchangHistory.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uCapitalList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uOpeners.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

using namespace karst::assets;

// Only 'B' selects the change history; any other kind gets the impairment title, and
// DeclareColumns tests the kind in the same way.
TfrmchangHistory::TfrmchangHistory(TComponent* AOwner, char AKind, long long cardId)
    : TfrmMDIParent(AKind == 'B' ? "固定资产变更记录" : "固定资产减值记录", AOwner, AKind, nullptr), CardId(cardId)
{
    Name = "frmchangHistory";
    btnDelete = AssetToolButton(this, "btnDelete", "删除", 2);
    btnVoucher = AssetToolButton(this, "btnVoucher", "调阅凭证", 0);
    btnPrint = AssetToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = AssetToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnExit = AssetToolButton(this, "btnExit", "关闭", 0, TBtnType::tbtClose);
    btnDelete->OnClick = [this](TObject*) { btnDeleteClick(); };
    btnVoucher->OnClick = [this](TObject*) { btnVoucherClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmchangHistory::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    std::vector<std::pair<const char*, const char*>> cols = {
        {"FIX", "行号"},           {"chang", "类型"},        {"PerSoncode", "编号"},     {"FullName", "设备名称"},
        {"Date", Kind == 'B' ? "变更日期" : "减值日期"},     {"Period", "期号"},         {"dFullName", "所属部门"},
        {"eFullName", "领用人"},   {"StateName", "使用状况"}, {"OriAmount", "入账原值"}, {"PreRate", "预计净残值率"},
        {"preValue", "预计净残值"}, {"DisKind", "折旧方法"},   {"PreMonth", "预计使用月份(工作量)"},
        {"BFullName", "对应折旧科目"}, {"LessFix", "减值准备"}, {"TypeName", "对应凭证号"}, {"Memo", "备注"}};
    if (Kind != 'B') {
        // The impairment history shows 减值准备 right after 使用状况.
        auto it = std::find_if(cols.begin(), cols.end(), [](const auto& p) { return std::string(p.first) == "LessFix"; });
        // Copied before the erase, which invalidates the iterator; for the same reason the
        // position of StateName is looked up only afterwards. Both names must stay in the list
        // above, since neither search result is checked.
        const auto lessFix = *it;
        cols.erase(it);
        auto state = std::find_if(cols.begin(), cols.end(), [](const auto& p) { return std::string(p.first) == "StateName"; });
        cols.insert(state + 1, lessFix);
    }
    for (auto [f, cap] : cols)
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    // Hidden columns are declared for both kinds, because btnDeleteClick and btnVoucherClick read
    // their numbers from here by name.
    for (const char* f : {"ID", "CID", "BilId"})
        c.AddColumn(f, f, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmchangHistory::LoadHistory()
{
    DeclareColumns();
    // Old rows go before the query, so they never stand under newly declared columns while it
    // runs.
    GrdMain->ClearRows();
    DmOpenProc("d_GD_ChangeHiosty;1", {"@cKind", "@CId"}, {Variant(std::string(1, Kind)), Variant(CardId)},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmchangHistory::btnDeleteClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const long long id = StrToIntLoose(Trim(GrdMain->GetCellByName("ID", row)));
    // A row whose ID does not give a positive number is no stored record, so the operator is not
    // even asked.
    if (id <= 0)
        return;
    // Deleting a record undoes it: the operator confirms first.
    if (!AssetConfirm("    确实要删除当前记录吗？  请确认！"))
        return;
    // On -1 the reason comes back in r.msg and the grid stays as it was; only 0 leads to a reload.
    const AssetCallResult r = AssetDeleteChange(Kind, id);
    if (r.rc == -1)
        AssetInfo(r.msg);
    else if (r.rc == 0) {
        AssetInfo("删除成功！提示信息");
        LoadHistory();
        // The card went back to its values before the record: the asset
        // lists open behind show it so.
        if (TForm* main = Application->MainForm())
            for (int i = 0; i < main->MDIChildCount(); ++i)
                if (auto* list = dynamic_cast<TfrmCapitalList*>(main->MDIChildren(i)))
                    list->LoadList();
    }
}

void TfrmchangHistory::btnVoucherClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const int id = StrToIntLoose(Trim(GrdMain->GetCellByName("BilId", row)));
    // Without a positive BilId there is no voucher to open for the row, and the click does
    // nothing.
    if (id <= 0)
        return;
    TOpenerArgs args;
    args.BilId = id;
    args.BilType = 0;
    TOpenerTable::Instance().Open("OpenBilCount", args);
}

TfrmchangHistory* OpenChangHistory(char kind, long long cardId, TfrmBaseClass* list)
{
    auto* f = new TfrmchangHistory(Application, kind, cardId);
    // The rights are taken over before the window is shown; without a calling list it keeps those
    // it was constructed with.
    if (list) {
        f->ModuleCaption = list->ModuleCaption;
        f->RightString = list->RightString;
    }
    f->LoadHistory();
    f->Show();
    return f;
}
