/*
 * Shows the work classes or the work orders in one list window, from which records are added,
 * changed, deleted and printed. The kind given at construction picks the title, the columns and
 * the rows asked for. OpenWorkList creates the window, fills it through LoadWorkList and only then
 * shows it. Editing and deleting find their record through CurrentId, which depends on the hidden
 * ID column that LoadWorkList declares. Reading and deleting use the same stored procedure and
 * differ in the mode passed first.
 */
#include "uWorkList.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"
#include "uPrintData.h"
#include "uWorkEdit.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

// Both calls below pass eight values in exactly this order, so a name added or moved here needs
// the same change in each value list.
const TProcNames WorkListNames = {"@szMode", "@szKind", "@szID", "@szPerSonCode",
                                  "@szName", "@szMemo", "@szCid", "@szPrice"};

const char* workListTitle(char kind) { return kind == 'O' ? "计件工序" : "计件工种"; }

} // namespace

// Whatever is not 'O' is treated as 'C', in the title, the base class and ListKind alike, so the
// rest of the code can rely on one of the two.
TfrmWorkList::TfrmWorkList(TComponent* AOwner, char kind)
    : TfrmMDIParent(workListTitle(kind), AOwner, kind == 'O' ? 'O' : 'C', nullptr), ListKind(kind == 'O' ? 'O' : 'C')
{
    Name = ListKind == 'O' ? "frmWorkOrderList" : "frmWorkClassList";
    btnAdd = PieceRateButton(this, "btnAdd", "增加", tbtNew);
    btnEdit = PieceRateButton(this, "btnEdit", "修改", tbtEdit);
    btnDelete = PieceRateButton(this, "btnDelete", "删除", tbtDelete);
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDelete->OnClick = [this](TObject*) { btnDeleteClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, workListTitle(ListKind), 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) {
        if (!CurrentId().empty())
            btnEditClick();
        else
            btnAddClick();
    };
}

std::string TfrmWorkList::CurrentId() const
{
    // Row 0 holds the headings, so a record needs a row of at least 1; for other positions the
    // empty result tells the callers that nothing is selected.
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return {};
    return Trim(GrdMain->GetCellByName("ID", row));
}

void TfrmWorkList::btnAddClick() { OpenWorkEdit(ListKind, 'A', ""); }

void TfrmWorkList::btnEditClick()
{
    const std::string id = CurrentId();
    if (!id.empty())
        OpenWorkEdit(ListKind, 'R', id);
}

void TfrmWorkList::btnDeleteClick()
{
    const std::string id = CurrentId();
    if (id.empty())
        return;
    if (!PieceRateAsk("是否删除当前项目，删除后将不能恢复？"))
        return;
    // A delete needs just the mode, kind and ID; the blanks and zeros fill the remaining
    // parameters.
    const int rc = DmExecuteProc("d_Gz_WorkList;1", WorkListNames,
                                 {Variant("D"), Variant(std::string(1, ListKind)), Variant(id), Variant(""), Variant(""),
                                  Variant(""), Variant(0), Variant(0)});
    PieceRateReport(rc, {{-101, "数据库操作失败！"},
                         {-9, "该工序已使用，不能删除！"},
                         {-8, "该工种已使用，不能删除！"},
                         {-7, "该工序已被删除！"},
                         {-6, "该工种已被删除！"}});
    // Reloads whatever the result was, so a record that was already deleted elsewhere (-7 or -6)
    // also leaves the list.
    LoadWorkList(this);
}

void LoadWorkList(TfrmWorkList* f)
{
    TColumns& c = *f->GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    if (f->ListKind == 'C') {
        c.AddColumn("CPerSonCode", "工种编号", colkind::Text, 0, 0, true);
        c.AddColumn("CFullName", "工种名称", colkind::Text, 0, 0, true);
        c.AddColumn("memo", "工种简介", colkind::Text, 0, 0, true);
    } else {
        c.AddColumn("OPerSonCode", "工序编号", colkind::Text, 0, 0, true);
        c.AddColumn("OFullName", "工序名称", colkind::Text, 0, 0, true);
        c.AddColumn("CFullName", "工种名称", colkind::Text, 0, 0, true);
        c.AddColumn("Price", "单件工价", colkind::Price, PriceDecimals, 0, true);
    }
    // Hidden, but required for both kinds: CurrentId reads the record's ID from it by name.
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    f->GrdMain->DispTotal = false;
    f->GrdMain->RedDisplay = false;
    f->GrdMain->ApplyColumns();
    DmOpenProc("d_Gz_WorkList;1", WorkListNames,
               {Variant("S"), Variant(std::string(1, f->ListKind)), Variant(0), Variant(""), Variant(""), Variant(""),
                Variant(0), Variant(0)},
               f->cdsGetRecordSet);
    f->GrdMain->LoadFromDataSet(f->cdsGetRecordSet);
}

TfrmWorkList* OpenWorkList(char kind)
{
    auto* f = new TfrmWorkList(Application, kind);
    LoadWorkList(f);
    f->Show();
    f->BringToFront();
    return f;
}
