/*
 * Runs the window that keeps piece-rate templates and their lines, using two stored procedures
 * whose first argument selects the operation. LoadData fetches the templates into the left grid
 * and one shared set of lines into cdsGetDetail, and a client-side filter on Mid then picks the
 * lines shown on the right. Grid events keep TemplateRow and LineRow current, and the button
 * handlers turn those rows into ids through the ID columns. Adding and editing go through the
 * OpenPayType and OpenPayDetail dialogs, deleting calls the procedures directly, and both lead
 * back to LoadData.
 */
#include "uPayTemplet.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uPayDetail.h"
#include "uPayType.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

// TColor keeps blue in the high byte and red in the low one, so 0xDFE6FD reads as blue DF, green
// E6, red FD.
const TColor PayTempletDisabledOdd = TColor(0xDFE6FD);    // RGB(253, 230, 223)
const TColor PayTempletDisabledEven = TColor(0xDAE0FD);   // RGB(253, 224, 218)

// The action is copied into the click handler, so a temporary lambda may be passed.
TMenuItem* payTempletItem(TPopupMenu* menu, const char* caption, std::function<void()> action)
{
    auto* item = new TMenuItem(menu);
    item->Caption = caption;
    item->OnClick = [action](TObject*) { action(); };
    menu->Items->Add(item);
    return item;
}

// Data rows run from 1 to RowCount - 1. Any other row gives an empty string, which the callers
// take as "nothing selected", so a remembered row that no longer exists after a reload does no
// harm.
std::string payTempletCell(const TVibGrid* g, const char* field, int row)
{
    if (row < 1 || row >= g->RowCount)
        return {};
    return Trim(g->GetCellByName(field, row));
}

} // namespace

TfrmPayTemplet::TfrmPayTemplet(TComponent* AOwner) : TfrmMDIParent("计件工资模板维护", AOwner)
{
    Name = "frmPayTemplet";
    btnAddT = PieceRateButton(this, "btnAddT", "增加类型");
    btnEditT = PieceRateButton(this, "btnEditT", "修改类型");
    btnDeleteT = PieceRateButton(this, "btnDeleteT", "删除类型");
    btnAdd = PieceRateButton(this, "btnAdd", "增加内容");
    btnEdit = PieceRateButton(this, "btnEdit", "修改内容");
    btnDelete = PieceRateButton(this, "btnDelete", "删除内容");
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnAddT->OnClick = [this](TObject*) { btnAddTClick(); };
    btnEditT->OnClick = [this](TObject*) { btnEditTClick(); };
    btnDeleteT->OnClick = [this](TObject*) { btnDeleteTClick(); };
    btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDelete->OnClick = [this](TObject*) { btnDeleteClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "计件工资模板维护", 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    // These controls come from the base form and may be null, hence the test before hiding them.
    for (TControl* c : std::initializer_list<TControl*>{sbtnFilter, sbtnLocate, sbtnColumnSet, edtCondition})
        if (c)
            c->Visible = false;

    GroupTemplates = new TSGroupBox(this);
    GroupTemplates->Name = "GroupTemplates";
    GroupTemplates->Parent = PanelMain;
    GroupTemplates->Caption = "模板类型";
    GroupTemplates->Align = alLeft;
    GroupTemplates->Width = 300;
    GroupLines = new TSGroupBox(this);
    GroupLines->Name = "GroupLines";
    GroupLines->Parent = PanelMain;
    GroupLines->Caption = "模板内容";
    GroupLines->Align = alClient;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = GroupTemplates;
    GrdMain->Align = alClient;
    GrdDetail = new TVibGrid(this);
    GrdDetail->Name = "GrdDetail";
    GrdDetail->Parent = GroupLines;
    GrdDetail->Align = alClient;

    PopupTemplates = new TPopupMenu(this);
    // The menu items set ActiveList themselves, because btnEditTClick refuses to work unless the
    // template list is the active one, and the last grid entered may have been the other.
    payTempletItem(PopupTemplates, "增加模板类型", [this] { ActiveList = 1; btnAddTClick(); });
    payTempletItem(PopupTemplates, "修改模板类型", [this] { ActiveList = 1; btnEditTClick(); });
    payTempletItem(PopupTemplates, "删除模板类型", [this] { ActiveList = 1; btnDeleteTClick(); });
    GrdMain->PopupMenu = PopupTemplates;
    PopupLines = new TPopupMenu(this);
    payTempletItem(PopupLines, "增加模板内容", [this] { ActiveList = 2; btnAddClick(); });
    payTempletItem(PopupLines, "修改模板内容", [this] { ActiveList = 2; btnEditClick(); });
    payTempletItem(PopupLines, "删除模板内容", [this] { ActiveList = 2; btnDeleteClick(); });
    GrdDetail->PopupMenu = PopupLines;

    // The keyboard goes to a list's shown grid inside it, which is where
    // the focus is seen arriving.
    GrdMain->Grid()->OnEnter = [this](TObject*) { ActiveList = 1; };
    GrdDetail->Grid()->OnEnter = [this](TObject*) { ActiveList = 2; };
    // Only a change of row refilters the lines; moving between cells of the same row leaves the
    // right grid and LineRow alone. TemplateRow is set first because PaintDisabled and later id
    // lookups follow it.
    GrdMain->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (row != TemplateRow) {
            TemplateRow = row;
            TemplateClicked(row);
        }
    };
    GrdDetail->OnSelectCell = [this](TObject*, int, int row, bool&) { LineRow = row; };
    GrdMain->OnDblClick = [this](TObject*) { TemplateDblClick(); };
    GrdDetail->OnDblClick = [this](TObject*) { LineDblClick(); };

    // The unique_ptrs own the datasets; the public cds pointers only borrow them and stay valid as
    // long as the form does.
    detail_ = std::make_unique<TSClientDataSet>();
    workData_ = std::make_unique<TSClientDataSet>();
    cdsGetDetail = detail_.get();
    cdsGetWorkData = workData_.get();
}

// Clears and rebuilds both column sets, so it can run again on each LoadData. The ID columns carry
// the database keys that TemplateId and LineId read back by field name; without them no edit or
// delete would find its record.
void TfrmPayTemplet::DeclareColumns()
{
    TColumns& t = *GrdMain->Columns;
    t.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"PerSonCode", "编号"}, {"Name", "名称"}, {"Deleted", "在用标志"}})
        t.AddColumn(f, cap, colkind::Text, 0, 0, true);
    t.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    t.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
    TColumns& l = *GrdDetail->Columns;
    l.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"EPerSonCode", "员工编号"}, {"EName", "员工名称"}, {"WorkClass", "工种"},
                          {"WorkOrder", "工序"}, {"Price", "单价"}, {"Num", "数量"}, {"Amount", "金额"},
                          {"Deleted", "在用标志"}})
        l.AddColumn(f, cap, colkind::Text, 0, 0, true);
    l.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    l.SetFixed("FIX", true);
    GrdDetail->DispTotal = false;
    GrdDetail->RedDisplay = false;
    GrdDetail->ApplyColumns();
}

void TfrmPayTemplet::LoadData()
{
    DeclareColumns();
    DmOpenProc("d_Gz_PayModal;1", {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"},
               {Variant("S"), Variant(0), Variant(""), Variant(""), Variant(0)}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // Emptied before the early return below, so that lines of an earlier load don't stay beside an
    // empty template list.
    GrdDetail->ClearRows();
    if (cdsGetRecordSet->IsEmpty()) {
        PaintDisabled();
        return;
    }
    // Keeps the selection across a reload where it still fits. With RowCount 4 the valid rows are
    // 1 to 3, so a remembered row 4 falls back to 1.
    if (TemplateRow < 1 || TemplateRow >= GrdMain->RowCount)
        TemplateRow = 1;
    // TemplateRow already equals this row, so a select event raised here would not start a second
    // refilter.
    GrdMain->Row = TemplateRow;
    const std::string id = TemplateId();
    // No template id is passed; the rows are narrowed by the filter below, which lets
    // TemplateClicked switch templates without another database call.
    DmOpenProc("d_Gz_PayModalDetail;1", {"@szMode", "@szMID", "@szEID", "@szOID", "@szNum", "@szDelete", "@szMDID"},
               {Variant("S"), Variant(""), Variant(""), Variant(""), Variant(0), Variant(0), Variant("")},
               cdsGetDetail);
    if (id.empty()) {
        PaintDisabled();
        return;
    }
    // The id goes through an integer, so the filter holds a plain number: "12" becomes "Mid = 12".
    cdsGetDetail->SetFilter("Mid = " + std::to_string(StrToIntLoose(id)));
    cdsGetDetail->SetFiltered(true);
    GrdDetail->LoadFromDataSet(cdsGetDetail);
    PaintDisabled();
}

// Works on the lines LoadData already fetched, so LoadData has to have run. A row without an id
// leaves the right grid as it was. LineRow returns to 1 because the old position belonged to
// another template's lines.
void TfrmPayTemplet::TemplateClicked(int row)
{
    const std::string id = payTempletCell(GrdMain, "ID", row);
    if (id.empty())
        return;
    cdsGetDetail->SetFilter("Mid = " + std::to_string(StrToIntLoose(id)));
    cdsGetDetail->SetFiltered(true);
    GrdDetail->LoadFromDataSet(cdsGetDetail);
    LineRow = 1;
    PaintDisabled();
}

void TfrmPayTemplet::PaintDisabled()
{
    // The counter is not reset between the grids: with three disabled templates they take odd,
    // even, odd, and the first disabled line then takes the even colour.
    int n = 0;
    for (TVibGrid* g : {GrdMain, GrdDetail})
        for (int r = 1; r < g->RowCount; ++r)
            if (Trim(g->GetCellByName("Deleted", r)) == "禁用")
                g->SetRowColor(r, ++n % 2 == 1 ? PayTempletDisabledOdd : PayTempletDisabledEven);
}

std::string TfrmPayTemplet::TemplateId() const { return payTempletCell(GrdMain, "ID", TemplateRow); }
std::string TfrmPayTemplet::LineId() const { return payTempletCell(GrdDetail, "ID", LineRow); }

// Guards adding and opening lines: a template must be selected and at least one work class must
// have a work order. The missing template is reported first when both conditions fail.
bool TfrmPayTemplet::ContentCheck()
{
    DmOpenSQL("select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder)", cdsGetWorkData);
    if (TemplateId().empty()) {
        PieceRateInfo("没有模板类型，请先增加模板类型！");
        return false;
    }
    if (cdsGetWorkData->IsEmpty()) {
        PieceRateInfo("没有工序信息，请在工序基本信息中增加！");
        return false;
    }
    return true;
}

void TfrmPayTemplet::btnAddTClick()
{
    if (OpenPayType('A', ""))
        LoadData();
}

void TfrmPayTemplet::btnEditTClick()
{
    const std::string id = TemplateId();
    // An edit needs the template list to be the active one, as well as a row with an id.
    if (ActiveList != 1 || id.empty())
        return;
    if (OpenPayType('R', id))
        LoadData();
}

void TfrmPayTemplet::btnDeleteTClick()
{
    const std::string id = TemplateId();
    if (id.empty())
        return;
    if (!PieceRateAsk("是否删除当前模板类型【" + payTempletCell(GrdMain, "Name", TemplateRow) + "】，删除后将不能恢复？"))
        return;
    // The result code is only reported; the list is reloaded either way, so a template that
    // someone else has already deleted (-4) also disappears from the grid.
    PieceRateReport(DmExecuteProc("d_Gz_PayModal;1", {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"},
                                  {Variant("D"), Variant(id), Variant(""), Variant(""), Variant(0)}),
                    {{-101, "数据库操作失败！"}, {-4, "该模板已被删除！"}});
    // The old row may now hold a different template or none, so the selection goes back to the
    // top.
    TemplateRow = 1;
    LoadData();
}

void TfrmPayTemplet::btnAddClick()
{
    if (!ContentCheck())
        return;
    if (OpenPayDetail('A', "", TemplateId()))
        LoadData();
}

// Unlike adding, this needs no ContentCheck; an existing line id is enough.
void TfrmPayTemplet::btnEditClick()
{
    const std::string line = LineId();
    if (line.empty())
        return;
    if (OpenPayDetail('R', line, TemplateId()))
        LoadData();
}

void TfrmPayTemplet::btnDeleteClick()
{
    const std::string line = LineId();
    if (line.empty())
        return;
    if (!PieceRateAsk("是否删除当前模板内容，删除后将不能恢复？"))
        return;
    // The template id goes in @szMID and the line's own id in @szMDID; the remaining arguments are
    // only placeholders for a delete. TemplateRow is kept, so the reload shows the same template
    // again.
    PieceRateReport(
        DmExecuteProc("d_Gz_PayModalDetail;1", {"@szMode", "@szMID", "@szEID", "@szOID", "@szNum", "@szDelete", "@szMDID"},
                      {Variant("D"), Variant(TemplateId()), Variant(""), Variant(""), Variant(0), Variant(0), Variant(line)}),
        {{-101, "数据库操作失败！"}, {-6, "该模板内容已被删除！"}});
    LoadData();
}

// On an empty list a double click starts a new template, otherwise it edits the selected one. The
// reload happens even when the dialog was cancelled.
void TfrmPayTemplet::TemplateDblClick()
{
    const std::string id = TemplateId();
    OpenPayType(id.empty() ? 'A' : 'R', id);
    LoadData();
}

void TfrmPayTemplet::LineDblClick()
{
    if (!ContentCheck())
        return;
    const std::string line = LineId();
    // With no line under the cursor the double click adds one to the selected template, and
    // reloads only if the dialog reports success.
    if (line.empty()) {
        if (OpenPayDetail('A', "", TemplateId()))
            LoadData();
        return;
    }
    if (!ContentCheck())
        return;
    OpenPayDetail('R', line, TemplateId());
    LoadData();
}

// Data is loaded before the window is shown, and the template grid then gets the focus, so
// ActiveList starts at 1 to match.
TfrmPayTemplet* OpenPayTemplet()
{
    auto* f = new TfrmPayTemplet(Application);
    f->LoadData();
    f->Show();
    f->BringToFront();
    f->GrdMain->FocusGrid();
    f->ActiveList = 1;
    return f;
}
