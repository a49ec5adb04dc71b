/*
 * Lists business documents found by a set of conditions and writes the ones the operator marks to
 * an interchange file. The condition dialog feeds a stored procedure whose rows land in
 * cdsGetRecordSet; the type box and the reversal check box then narrow that data set on the
 * client, and the grid is loaded from it. Marks are kept as text in the grid's "visible" column,
 * so the export reads the grid and not the data set. A row counts as a bill when its BilId cell
 * holds a number above 0.
 */
#include "uExportBil.h"

#include "uBillHelperCommon.h"
#include "uBillInterchange.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using karst::documents::CheckMark;
using karst::documents::HelperInfo;

namespace {

// The order matters: the constructor fills cbBilType from this table and ApplyFilter uses the
// box's ItemIndex to look the number up again, so item 4 (销售单) gives 12. The 0 of the first entry
// means no type condition. ApplyFilter also bounds the index by the literal 7, which has to follow
// the length of this table.
const std::pair<const char*, int> ebTypes[] = {{"全部单据", 0}, {"进货单", 2},     {"进货退货单", 3}, {"付款单", 4},
                                               {"销售单", 12},  {"销售退货单", 13}, {"收款单", 14}};

} // namespace

// Builds the condition from up to two parts and returns an empty string when neither applies,
// which ApplyFilter takes as "filter off". With hideRed and type 12 the result is Red <>'T'and
// RedOld <>'T'and BilType = 12; without hideRed it is just BilType = 12.
std::string TfrmExportBil::FilterOf(bool hideRed, int bilType)
{
    std::string f = hideRed ? "Red <>'T'and RedOld <>'T'" : "";
    if (bilType > 0)
        f += (hideRed ? "and BilType = " : "BilType = ") + std::to_string(bilType);
    return f;
}

TfrmExportBil::TfrmExportBil(TComponent* AOwner) : TfrmMDIParent("导出业务单据", AOwner)
{
    Name = "frmExportBil";
    ModuleCaption = "业务单据导出";
    AddParamTerms({bDateBegin, bDateEnd, bUtype, bEType, bDType, bStype, bCustom02, bCustom01});
    Params->SetParamCaption(bCustom02, "单据摘要");
    Params->SetEditKind(bCustom02, 8);
    Params->SetParamCaption(bCustom01, "导出单据包含草稿");
    Params->SetEditKind(bCustom01, 1);
    btnCond = karst::documents::HelperToolButton(ToolBar, this, "btnCond", "查询条件");
    btnLoadBil = karst::documents::HelperToolButton(ToolBar, this, "btnLoadBil", "调阅单据");
    btnAll = karst::documents::HelperToolButton(ToolBar, this, "btnAll", "全选");
    btnClear = karst::documents::HelperToolButton(ToolBar, this, "btnClear", "清空");
    btnExport = karst::documents::HelperToolButton(ToolBar, this, "btnExport", "导出");
    btnClose = karst::documents::HelperToolButton(ToolBar, this, "btnClose", "关闭");
    // A cancelled dialog leaves the present list and its marks alone; only accepted conditions run
    // the query again.
    btnCond->OnClick = [this](TObject*) {
        if (ShowConditionDialog())
            LoadList();
    };
    btnLoadBil->OnClick = [this](TObject*) { LoadBilClick(); };
    btnAll->OnClick = [this](TObject*) { SelectAll(); };
    btnClear->OnClick = [this](TObject*) { ClearMarks(); };
    btnExport->OnClick = [this](TObject*) { ExportClick(); };
    btnClose->OnClick = [this](TObject*) { Close(); };

    auto* bar = new TKarstkPanel(this);
    bar->Name = "pnlFilter";
    bar->Parent = PanelMain;
    bar->Align = alTop;
    bar->Height = 30;
    auto* l = new TLabel(this);
    l->Parent = bar;
    l->Caption = "选择单据";
    l->SetBounds(8, 7, 60, 17);
    cbBilType = new TComboBox(this);
    cbBilType->Name = "cbBilType";
    cbBilType->Parent = bar;
    cbBilType->Style = csDropDownList;
    for (const auto& t : ebTypes)
        cbBilType->Items->Add(t.first);
    cbBilType->ItemIndex = 0;
    cbBilType->SetBounds(72, 4, 120, 21);
    cbBilType->OnChange = [this](TObject*) { ApplyFilter(); };
    chkNoRed = new TSCheckBox(this);
    chkNoRed->Name = "chkNoRed";
    chkNoRed->Parent = bar;
    chkNoRed->Caption = "不显示红冲单据";
    chkNoRed->SetBounds(210, 5, 160, 20);
    chkNoRed->OnClick = [this](TObject*) { ApplyFilter(); };

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) {
        const int r = GrdMain->Row;
        // Double-clicking the mark column toggles the mark; a double-click on another column opens
        // the bill instead.
        if (GrdMain->Col() == GrdMain->Columns->ColumnIndex("visible"))
            ToggleMark(r);
        else
            LoadBilClick();
    };
    TColumns& c = *GrdMain->Columns;
    const std::pair<const char*, const char*> shown[] = {
        {"FIX", "行号"},       {"visible", "是否导出"}, {"BilName", "单据类型"},  {"DATE", "单据日期"},
        {"NUMBER", "单据编号"}, {"eFullName", "经办人"}, {"UFullName", "单位全名"}, {"sFullName", "仓库1"},
        {"sFullName2", "仓库2"}, {"dFullName", "部门全名"}, {"Amount", "总金额"},  {"summary", "摘要"},
        {"memo", "备注"},       {"draftNew", "是否草稿"}};
    // The bill number wide enough to be read whole ("XS-2026-00010").
    for (const auto& [f, caption] : shown)
        c.AddColumn(f, caption, colkind::Text, -1, std::string_view(f) == "NUMBER" ? 120 : 0, true);
    // These columns are hidden, but they must exist in the grid: rows are read back by field name,
    // BilId by nearly every method here and the others through the reader that ExportTo passes on.
    for (const char* f : {"Red", "RedOld", "ePersonCode", "UPersonCode", "sPersonCode", "sPersonCode2", "dPersonCode",
                          "draft", "BilType", "BilId", "GatheringDate"})
        c.AddColumn(f, f, colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    // A reversal is drawn red as in the bill lists: its amount, stored
    // negated, as red ink.
    c.SetRedColumn("Amount", true);
    GrdMain->RedDisplay = true;
    GrdMain->RedOnReversal = true;
    GrdMain->ApplyColumns();
    // The dialog opens while the form is still being constructed. OpenExportBil looks at the
    // outcome afterwards, so the list is not loaded here.
    ShowConditionDialog();
}

// Runs the query with the current conditions. The parameter names and values are matched by
// position, so both lists must be changed together. @szBiltype is sent empty because the type is
// chosen later in ApplyFilter, without another trip to the server.
void TfrmExportBil::LoadList()
{
    const std::string drafts = Params->GetParamValue(bCustom01);
    DmOpenProc("d_DispExport;1",
               {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szEID", "@szSummary", "@szUID", "@szSID", "@szDID",
                "@szDraft"},
               {Variant(Params->GetParamValue(bDateBegin)), Variant(Params->GetParamValue(bDateEnd)), Variant(""),
                Variant(Params->GetParamValue(bEType)), Variant(Params->GetParamText(bCustom02)),
                Variant(Params->GetParamValue(bUtype)), Variant(Params->GetParamValue(bStype)),
                Variant(Params->GetParamValue(bDType)), Variant(drafts)},
               cdsGetRecordSet);
    ApplyFilter();
}

void TfrmExportBil::ApplyFilter()
{
    const int i = cbBilType->ItemIndex;
    const std::string f = FilterOf(chkNoRed->Checked, i >= 0 && i < 7 ? ebTypes[i].second : 0);
    // Before the first query there is no open data set to filter. An empty condition also has to
    // switch Filtered off, or the previous choice would stay in force.
    if (cdsGetRecordSet->Active()) {
        cdsGetRecordSet->SetFilter(f);
        cdsGetRecordSet->SetFiltered(!f.empty());
    }
    // The marks sit in grid cells, so clearing and reloading the rows starts from what the data
    // set holds; marks set before a filter change are not carried over by this code.
    GrdMain->ClearRows();
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// Returns the number of the last row that holds a bill, not a count: with bills in rows 1 and 3
// and row 2 blank the result is 3. Loops that use it as their bound therefore still have to cope
// with a blank row in between. An empty list gives 0.
int TfrmExportBil::DataRows() const
{
    int n = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (StrToIntDef(Trim(GrdMain->GetCellByName("BilId", r)), 0) > 0)
            n = r;
    return n;
}

void TfrmExportBil::SelectAll()
{
    if (StrToIntDef(Trim(GrdMain->GetCellByName("BilId", 1)), 0) <= 0)
        return;
    for (int r = 1; r <= DataRows(); ++r)
        GrdMain->SetCellByName("visible", r, CheckMark);
}

// Goes through the whole grid instead of stopping at DataRows, so a mark on a row without a bill
// would be removed too.
void TfrmExportBil::ClearMarks()
{
    for (int r = 1; r < GrdMain->RowCount; ++r)
        GrdMain->SetCellByName("visible", r, "");
}

// Rows below 1 and rows without a bill are ignored, which lets the double-click handler pass the
// grid's current row unchecked.
void TfrmExportBil::ToggleMark(int row)
{
    if (row < 1 || StrToIntDef(Trim(GrdMain->GetCellByName("BilId", row)), 0) <= 0)
        return;
    GrdMain->SetCellByName("visible", row, Trim(GrdMain->GetCellByName("visible", row)) == CheckMark ? "" : CheckMark);
}

void TfrmExportBil::LoadBilClick()
{
    const int id = StrToIntDef(Trim(GrdMain->GetCellByName("BilId", GrdMain->Row)), 0);
    if (id > 0)
        OpenFunctionByCaption(id, 0, "");
}

// Turns each marked row into an export record through a reader bound to that row, then saves them
// together. Returns -1 with `message` filled by Save when the file cannot be written; otherwise
// the number reported by AddInterchangeBills, which is not taken from the count of marks.
int TfrmExportBil::ExportTo(const std::string& file, std::string& message)
{
    std::vector<karst::documents::TExportBill> bills;
    for (int r = 1; r <= DataRows(); ++r)
        if (Trim(GrdMain->GetCellByName("visible", r)) == CheckMark)
            bills.push_back(karst::documents::ExportBillOf([this, r](const char* f) { return GrdMain->GetCellByName(f, r); }));
    karst::documents::BillInterchangeWriter w;
    const int written = karst::documents::AddInterchangeBills(w, bills);
    if (!w.Save(file, message))
        return -1;
    return written;
}

void TfrmExportBil::ExportClick()
{
    if (StrToIntDef(Trim(GrdMain->GetCellByName("BilId", 1)), 0) <= 0)
        return;
    // Looks for a mark before asking for a file name, so the operator is not sent through the save
    // dialog for nothing.
    bool any = false;
    for (int r = 1; r <= DataRows(); ++r)
        any = any || Trim(GrdMain->GetCellByName("visible", r)) == CheckMark;
    if (!any) {
        HelperInfo("没有选中要导出的单据！");
        return;
    }
    TSaveDialog dlg(this);
    dlg.FileName = "ExportBil" + FormatDateTime("yyyymmdd", Now());
    dlg.DefaultExt = "txt";
    dlg.Filter = "文本文件|*.txt|全部文件|*.*";
    std::string folder;
    GetExeDir(folder);
    dlg.InitialDir = folder;
    if (!dlg.Execute())
        return;
    std::string message;
    const int n = ExportTo(dlg.FileName, message);
    // Only a negative result is a failure; 0 would still be reported as a finished export.
    if (n < 0) {
        HelperInfo(message);
        return;
    }
    HelperInfo("单据导出完成，共导出" + std::to_string(n) + "张单据！");
}

// The conditions come first: if the dialog in the constructor was not accepted, the form is
// deleted without ever being shown or queried, and false is returned. The form has no owner, so
// this delete is what frees it.
bool OpenExportBil()
{
    auto* f = new TfrmExportBil(nullptr);
    if (!f->ConditionAccepted) {
        delete f;
        return false;
    }
    f->LoadList();
    f->Show();
    return true;
}
