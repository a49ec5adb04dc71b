/*
 * Edits which columns a bill type shows, their captions, order and widths, one grid for header
 * fields and one for line columns. ReadColumns fetches the columns of all bill types into
 * cdsColumns, and ShowBillType filters that local copy into the two grids. Each edit is written to
 * d_BilColumn at once, so there is no save button; moving a row or changing a width then reads and
 * shows the columns again, while toggling and renaming patch the grid cells directly.
 * CurrentBillType together with the column number in a hidden grid cell identifies the database
 * row to update.
 */
#include "uBilVchConfig.h"

#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"
#include "uSystemSetSave.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::system;

namespace {

// Reads the columns of every bill type at once; ShowBillType picks out one of them. The sort by
// columnorder decides the row order in the grids, so MoveRow only has to change that field.
const char* const ColumnsSql =
    "select [Biltype],[columnno],[columnorder],[fieldname], \t[columnname],[visible],[readonly],[required],"
    "[canset],[groupno], \t[display],[DispName],Istitle,[ColWidth] FROM d_BilColumn where display=1 order by "
    "Biltype ,columnorder,Istitle desc";

// Compares the internal column name, not the caption, so a column stays fixed after RenameCurrent
// has changed its caption. Case is ignored.
bool IsFixedColumn(const std::string& name)
{
    for (const char* fixed : {"GPersonCode", "Gfullname", "Sfullname", "SPersonCode"})
        if (SameText(name, fixed))
            return true;
    return false;
}

// Builds an empty grid with a heading row and one data row. A column width of -1 hides the column:
// the header grid has no use for 列宽, and the columns from ColGroupNo on only carry values that the
// edit methods read back, such as the column number for the update statements.
TStringKarstGrid* NewGrid(TForm* f, const char* name, TControl* parent, const char* caption, bool detail)
{
    auto* g = new TStringKarstGrid(f);
    g->Name = name;
    g->Parent = parent;
    g->SetBounds(5, 5, 420, 300);
    g->ColCount = TfrmBilVchConfig::ColumnCount;
    g->RowCount = 2;
    g->FixedCols = 1;
    g->FixedRows = 1;
    g->Cells(TfrmBilVchConfig::ColFix, 0) = "行号";
    g->Cells(TfrmBilVchConfig::ColFieldName, 0) = caption;
    g->Cells(TfrmBilVchConfig::ColVisible, 0) = "是否显示";
    g->Cells(TfrmBilVchConfig::ColWidth, 0) = "列宽";
    g->SetColWidths(TfrmBilVchConfig::ColFix, 40);
    g->SetColWidths(TfrmBilVchConfig::ColFieldName, 180);
    g->SetColWidths(TfrmBilVchConfig::ColVisible, 70);
    g->SetColWidths(TfrmBilVchConfig::ColWidth, detail ? 60 : -1);
    for (int c = TfrmBilVchConfig::ColGroupNo; c < TfrmBilVchConfig::ColumnCount; ++c)
        g->SetColWidths(c, -1);
    return g;
}

} // namespace

TfrmBilVchConfig::TfrmBilVchConfig(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    SetDialogTitle("单据格式配置");
    Caption = "单据格式配置";
    SetClientSize(640, 470);
    tvBillTypes = new TTreeView(this);
    tvBillTypes->Name = "tvBillTypes";
    tvBillTypes->Parent = MainPanle;
    tvBillTypes->SetBounds(5, 5, 160, 340);
    tvBillTypes->OnChange = [this](TObject*, TTreeNode* node) {
        if (!node)
            return;
        // The node index is also the index into BillTypes, because LoadBillTypes adds to both in
        // the same step.
        ChooseBillType(node->Index());
    };
    pcGrids = new TPageControl(this);
    pcGrids->Name = "pcGrids";
    pcGrids->Parent = MainPanle;
    pcGrids->SetBounds(170, 5, 450, 340);
    tsTitle = new TTabSheet(this);
    tsTitle->Name = "tsTitle";
    tsTitle->PageControl = pcGrids;
    tsTitle->Caption = "表头";
    tsDetail = new TTabSheet(this);
    tsDetail->Name = "tsDetail";
    tsDetail->PageControl = pcGrids;
    tsDetail->Caption = "明细";
    sgTitle = NewGrid(this, "sgTitle", tsTitle, "单据表头字段名称", false);
    sgDetail = NewGrid(this, "sgDetail", tsDetail, "单据明细字段名称", true);
    sgTitle->OnDblClick = [this](TObject*) { ToggleVisible(sgTitle, sgTitle->Row); };
    sgDetail->OnDblClick = [this](TObject*) { ToggleVisible(sgDetail, sgDetail->Row); };
    sgDetail->OnClick = [this](TObject*) { DetailRowClicked(sgDetail->Row); };
    pcGrids->OnChange = [this](TObject*) { PageChanged(); };

    edtWidth = new TSLabelBtnEdit(this);
    edtWidth->Name = "edtWidth";
    edtWidth->Parent = MainPanle;
    edtWidth->BtnVisible = false;
    edtWidth->Caption = "列宽";
    edtWidth->SetBounds(300, 352, 80, 21);
    // Leaving the edit is what stores the width; there is no other path to WidthExit.
    edtWidth->OnExit = [this](TObject*) { WidthExit(); };
    btnWidthOk = new TSBitbtn(this);
    btnWidthOk->Name = "btnWidthOk";
    btnWidthOk->Parent = MainPanle;
    btnWidthOk->Caption = "确认";
    btnWidthOk->SetBounds(390, 350, 60, 25);
    // The button writes nothing itself. It moves the focus to the grid, and the edit losing the
    // focus runs WidthExit.
    btnWidthOk->OnClick = [this](TObject*) { sgDetail->SetFocus(); };

    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new TSBitbtn(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Caption = caption;
        b->SetBounds(left, 8, 70, 25);
        return b;
    };
    btnShow = button("btnShow", "显示", 180);
    btnRename = button("btnRename", "修改", 255);
    btnUp = button("btnUp", "上移", 330);
    btnDown = button("btnDown", "下移", 405);
    btnQuit = button("btnQuit", "退出", 540);
    btnQuit->ModalResult = mrCancel;
    btnQuit->Cancel = true;
    btnShow->OnClick = [this](TObject*) { ToggleVisible(ActiveGrid(), ActiveGrid()->Row); };
    btnRename->OnClick = [this](TObject*) { RenameCurrent(); };
    btnUp->OnClick = [this](TObject*) { MoveRow(-1); };
    btnDown->OnClick = [this](TObject*) { MoveRow(1); };
}

// Fills the tree and BillTypes in step, stopping at MaxBillTypes entries, so that a node index can
// be turned into a bill type number by ChooseBillType.
void TfrmBilVchConfig::LoadBillTypes()
{
    TSClientDataSet ds;
    DmOpenSQL("select * from  D_Biltype   where Biltype<60 and Biltype<>0  order by  Biltype", &ds);
    BillTypes.clear();
    tvBillTypes->Items->Clear();
    for (ds.First(); !ds.Eof() && static_cast<int>(BillTypes.size()) < MaxBillTypes; ds.Next()) {
        BillTypes.push_back(ds.FieldByName("Biltype")->AsInteger());
        tvBillTypes->Items->Add(nullptr, ds.FieldByName("Name")->AsString());
    }
}

void TfrmBilVchConfig::ReadColumns() { DmOpenSQL(ColumnsSql, &cdsColumns); }

// Shows one bill type from the rows already in cdsColumns without asking the database, so after a
// change ReadColumns must run first or the old values appear again. Both grids are refilled from
// scratch.
void TfrmBilVchConfig::ShowBillType(int billType)
{
    CurrentBillType = billType;
    cdsColumns.SetFilter("    Biltype=" + IntToStr(billType));
    cdsColumns.SetFiltered(true);
    int titleRows = 0, detailRows = 0;
    for (TStringKarstGrid* g : {sgTitle, sgDetail}) {
        // Back to one blank data row, as the bill type shown before may have had more rows. If no
        // column follows, the row keeps an empty ColColumnNo, which the edit methods take as a row
        // without a column.
        g->RowCount = 2;
        for (int c = 0; c < ColumnCount; ++c)
            g->Cells(c, 1) = "";
        g->SetColorRow(1, clWhite);
    }
    for (cdsColumns.First(); !cdsColumns.Eof(); cdsColumns.Next()) {
        // Any value other than "False" puts the column in the header grid. Each grid counts its
        // own rows: a header column followed by two line columns fills row 1 of sgTitle and rows 1
        // and 2 of sgDetail.
        const bool title = cdsColumns.FieldByName("Istitle")->AsString() != "False";
        TStringKarstGrid* g = title ? sgTitle : sgDetail;
        const int row = title ? ++titleRows : ++detailRows;
        // Row 0 is the heading, so data row 2 needs a RowCount of 3.
        if (g->RowCount < row + 1)
            g->RowCount = row + 1;
        g->Cells(ColFix, row) = IntToStr(row);
        g->Cells(ColFieldName, row) = cdsColumns.FieldByName("fieldname")->AsString();
        g->Cells(ColVisible, row) = cdsColumns.FieldByName("visible")->AsString() == "True" ? "√" : "";
        g->Cells(ColWidth, row) = cdsColumns.FieldByName("ColWidth")->AsString();
        g->Cells(ColGroupNo, row) = cdsColumns.FieldByName("groupno")->AsString();
        g->Cells(ColCanSet, row) = cdsColumns.FieldByName("canset")->AsString();
        g->Cells(ColColumnNo, row) = cdsColumns.FieldByName("columnno")->AsString();
        g->Cells(ColColumnOrder, row) = cdsColumns.FieldByName("columnorder")->AsString();
        g->Cells(ColColumnName, row) = cdsColumns.FieldByName("columnname")->AsString();
        // The grey rows are the ones ToggleVisible refuses to change.
        g->SetColorRow(row, cdsColumns.FieldByName("canset")->AsString() == "False" ? FixedRowColor : clWhite);
    }
    // The filter is only needed while the grids are filled; the next call sets it for its own bill
    // type.
    cdsColumns.SetFiltered(false);
}

void TfrmBilVchConfig::ChooseBillType(int index)
{
    if (index < 0 || index >= static_cast<int>(BillTypes.size()))
        return;
    ReadColumns();
    ShowBillType(BillTypes[static_cast<std::size_t>(index)]);
    // The row clicked before belongs to the bill type shown before: leaving
    // the edit wrote its width into whatever column stood at that row of the
    // bill type now shown. A row is clicked anew.
    WidthRow = 0;
    edtWidth->Text = "";
    edtWidth->Caption = "列宽";
}

TStringKarstGrid* TfrmBilVchConfig::ActiveGrid() const { return DetailActive() ? sgDetail : sgTitle; }

bool TfrmBilVchConfig::DetailActive() const { return pcGrids->ActivePage == tsDetail; }

// Order and width can be changed for line columns only, so their controls are hidden on the header
// page.
void TfrmBilVchConfig::PageChanged()
{
    const bool detail = DetailActive();
    btnUp->Visible = detail;
    btnDown->Visible = detail;
    edtWidth->Visible = detail;
    btnWidthOk->Visible = detail;
}

void TfrmBilVchConfig::ToggleVisible(TStringKarstGrid* grid, int row)
{
    // Rejects the heading row, a row outside the grid and the blank row of an empty grid, which
    // has no column number to update.
    if (!grid || row < 1 || row >= grid->RowCount || grid->Cells(ColColumnNo, row).str().empty())
        return;
    if (grid->Cells(ColCanSet, row).str() == "False")
        return;
    // The clicked row decides the new state for its whole group. If row 3 is hidden and row 5 of
    // the same group is shown, toggling row 3 leaves both shown. Group "0" or an empty group means
    // the row stands alone.
    const bool show = grid->Cells(ColVisible, row).str().empty();
    const std::string value = show ? "1" : "0";
    std::vector<int> rows{row};
    const std::string group = grid->Cells(ColGroupNo, row);
    if (group != "0" && !group.empty())
        for (int r = 1; r < grid->RowCount; ++r)
            if (r != row && grid->Cells(ColGroupNo, r).str() == group)
                rows.push_back(r);
    std::vector<std::string> st;
    for (int r : rows)
        st.push_back("update d_BilColumn set visible = " + value + " where Biltype = " + IntToStr(CurrentBillType) +
                     " and ColumnNo = " + IntToStr(StrToIntDef(grid->Cells(ColColumnNo, r).str(), 0)));
    DmExecuteSQL(JoinStatements(st));
    // The marks change only after the update has run; if it throws, the grid still shows the
    // former state.
    for (int r : rows)
        grid->Cells(ColVisible, r) = show ? "√" : "";
}

// Changes the caption (fieldname) of the current row in the visible grid. The columnname stays as
// it is, so the test for fixed columns is not affected.
void TfrmBilVchConfig::RenameCurrent()
{
    TStringKarstGrid* grid = ActiveGrid();
    const int row = grid->Row;
    if (row < 1 || row >= grid->RowCount || grid->Cells(ColColumnNo, row).str().empty())
        return;
    // The present caption is offered for editing, and the same variable brings back the new text.
    std::string name = grid->Cells(ColFieldName, row);
    if (!InputOneValue("修改单据字段名称", "单据字段名称修改为：", name, dtString))
        return;
    if (name.empty()) {
        ShowMsgDlg("单据字段名称不能为空，请重新修改单据字段名称!", "提示", mkInformation, {mbOK});
        return;
    }
    // The caption is free text typed by the user, so it is quoted before it goes into the
    // statement.
    std::string quoted;
    QuotedSQL(name, quoted);
    DmExecuteSQL("update d_BilColumn set fieldname = " + quoted + " where Biltype = " + IntToStr(CurrentBillType) +
                 " and ColumnNo = " + IntToStr(StrToIntDef(grid->Cells(ColColumnNo, row).str(), 0)));
    grid->Cells(ColFieldName, row) = name;
}

// Swaps the columnorder values of the current line row and its neighbour. If column 12 has order 7
// and column 3 below it has order 8, moving down gives column 12 order 8 and column 3 order 7.
// Header fields are not moved.
void TfrmBilVchConfig::MoveRow(int direction)
{
    if (!DetailActive())
        return;
    const int row = sgDetail->Row;
    const int other = row + direction;
    if (row < 1 || other < 1 || other >= sgDetail->RowCount || sgDetail->Cells(ColColumnNo, row).str().empty() ||
        sgDetail->Cells(ColColumnNo, other).str().empty())
        return;
    // Both rows are checked, since moving a free column past a fixed one would shift the fixed one
    // too.
    if (IsFixedColumn(sgDetail->Cells(ColColumnName, row)) || IsFixedColumn(sgDetail->Cells(ColColumnName, other))) {
        ShowMsgDlg("固定字段不能移动！", "提示", mkInformation, {mbOK});
        return;
    }
    const int orderA = StrToIntDef(sgDetail->Cells(ColColumnOrder, row).str(), 0);
    const int orderB = StrToIntDef(sgDetail->Cells(ColColumnOrder, other).str(), 0);
    const std::string colA = IntToStr(StrToIntDef(sgDetail->Cells(ColColumnNo, row).str(), 0));
    const std::string colB = IntToStr(StrToIntDef(sgDetail->Cells(ColColumnNo, other).str(), 0));
    const std::string type = IntToStr(CurrentBillType);
    DmExecuteSQL(JoinStatements(
        {"update d_BilColumn set columnorder = '" + IntToStr(orderB) + "' where Biltype = " + type +
             " and ColumnNo = " + colA,
         "update d_BilColumn set columnorder = '" + IntToStr(orderA) + "' where Biltype = " + type +
             " and ColumnNo = " + colB}));
    // The new order comes from the sort in the query, so the rows have to be read again and not
    // just refiltered.
    ReadColumns();
    ShowBillType(CurrentBillType);
    // The moved column now stands in another row. It is found by its number so that the selection
    // follows it and a further click on 上移 or 下移 moves the same column again.
    for (int r = 1; r < sgDetail->RowCount; ++r)
        if (sgDetail->Cells(ColColumnNo, r).str() == colA) {
            sgDetail->Row = r;
            break;
        }
}

// Remembers the row for WidthExit, which runs later, when the grid's current row may already be
// another one. The caption names the column whose width is being edited.
void TfrmBilVchConfig::DetailRowClicked(int row)
{
    if (row < 1 || row >= sgDetail->RowCount)
        return;
    WidthRow = row;
    edtWidth->Text = sgDetail->Cells(ColWidth, row).str();
    edtWidth->Caption = sgDetail->Cells(ColFieldName, row).str() + " 列宽";
}

void TfrmBilVchConfig::WidthExit()
{
    const int width = ValInt(Trim(std::string(edtWidth->Text)));
    // Both limits are allowed: 20 and 250 pass, 19 and 251 bring up the message and nothing is
    // written.
    if (width < 20 || width > 250) {
        ShowMsgDlg("列宽不能小于20、大于250 ！", "提示", mkInformation, {mbOK});
        return;
    }
    // WidthRow is 0 until a line row is clicked, so a width typed before that has no column to go
    // to.
    if (WidthRow < 1 || WidthRow >= sgDetail->RowCount || CurrentBillType == 0)
        return;
    const std::string column = sgDetail->Cells(ColColumnNo, WidthRow);
    if (column.empty())
        return;
    std::string qw, qt, qc;
    QuotedSQL(IntToStr(width), qw);
    QuotedSQL(IntToStr(CurrentBillType), qt);
    QuotedSQL(IntToStr(StrToIntDef(column, 0)), qc);
    DmExecuteSQL("update d_bilColumn set colWidth = " + qw + "where biltype= " + qt + "and columnno=" + qc);
    ReadColumns();
    ShowBillType(CurrentBillType);
}

// The columns must be read before ShowBillType can filter them. PageChanged is called directly, so
// the controls match the chosen page without relying on the page control's event.
void OpenBilVchConfig()
{
    auto dlg = std::make_unique<TfrmBilVchConfig>(nullptr);
    dlg->LoadBillTypes();
    dlg->ReadColumns();
    dlg->ShowBillType(1);
    dlg->pcGrids->ActivePage = dlg->tsDetail;
    dlg->PageChanged();
    dlg->ShowModal();
}
