/*
 * Turns the lines of a chosen piece-rate template into records of a period under one production
 * date. LoadData reads the template lines once; TemplateChosen filters them into the detail grid,
 * the working copy that adding, editing, deleting and typed quantities change. A row there counts
 * as a line when its hidden EID cell is filled, and an emptied grid keeps one blank row. New and
 * changed lines pass contentCheck, the line dialog and CheckLine before they are written.
 * SaveLines then sends the rows one by one. DateBegin and DateEnd must be set before LoadData, as
 * OpenPieceAddM does.
 */
#include "uPieceAddM.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"
#include "uPayDetail.h"

#include "platform/core/StrUtils.h"

#include <vector>

using namespace karst::cashpay;

namespace {

// Shared by the read in LoadData and the check in CheckLine. Both list their values in this order,
// so a name added or moved here has to be matched in both calls.
const TProcNames PieceAddMLineNames = {"@szMode", "@szMID", "@szEID", "@szOID", "@szNum", "@szDelete", "@szMDID"};

} // namespace

TfrmPieceAddM::TfrmPieceAddM(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmPieceAddM";
    SetDialogTitle("计件工资模板");
    LbDate = new TSLabelDate(this);
    LbDate->Name = "LbDate";
    LbDate->Parent = MainPanle;
    LbDate->Caption = "生产日期";
    LbDate->SetBounds(80, 8, 140, 21);
    auto* groupT = new TSGroupBox(this);
    groupT->Name = "GroupTemplates";
    groupT->Parent = MainPanle;
    groupT->Caption = "模板类型";
    groupT->SetBounds(8, 36, 220, 330);
    auto* groupL = new TSGroupBox(this);
    groupL->Name = "GroupLines";
    groupL->Parent = MainPanle;
    groupL->Caption = "模板内容";
    groupL->SetBounds(234, 36, 560, 330);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = groupT;
    GrdMain->Align = alClient;
    GrdDetail = new TVibGridsM(this);
    GrdDetail->Name = "GrdDetail";
    GrdDetail->Parent = groupL;
    GrdDetail->Align = alClient;
    TGridOptions options = GrdDetail->Options;
    options << goEditing;
    GrdDetail->Options = options;
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new TSBitbtn(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Caption = caption;
        b->SetBounds(left, 8, 75, 25);
        return b;
    };
    btnAdd = button("btnAdd", "增加内容", 240);
    btnEdit = button("btnEdit", "修改内容", 325);
    btnDeleted = button("btnDeleted", "删除内容", 410);
    btnOk = button("btnOk", "确定", 540);
    btnCancel = button("btnCancel", "取消", 625);
    btnCancel->Cancel = true;
    SetClientSize(800, 470);
    btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDeleted->OnClick = [this](TObject*) { btnDeletedClick(); };
    btnOk->OnClick = [this](TObject*) {
        if (SaveLines())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // A move between columns of the same template row changes nothing. Without the comparison it
    // would rebuild the detail grid and throw away the operator's changes.
    GrdMain->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (row != GrdMain->Row)
            TemplateChosen(row);
    };
    GrdDetail->OnSelectCell = [this](TObject*, int, int row, bool&) { DetailRow = row; };
    // A double click on a filled line edits it; on the blank row it starts a new one.
    GrdDetail->OnDblClick = [this](TObject*) {
        if (!placeholder(GrdDetail->Row))
            btnEditClick();
        else
            btnAddClick();
    };
    // Runs on key release, so the amount follows the quantity while it is still being typed.
    GrdDetail->OnKeyUp = [this](TObject*, WORD&, TShiftState) { NumEdited(); };
    cdsGetRecordSet = new TSClientDataSet();
    cdsGetDetail = new TSClientDataSet();
}

// The two data sets are created without an owner, so the form has to free them itself.
TfrmPieceAddM::~TfrmPieceAddM()
{
    delete cdsGetRecordSet;
    delete cdsGetDetail;
}

void TfrmPieceAddM::LoadData()
{
    LbDate->Date = DateTextToDayNumber(PieceRateDefaultDate(DateBegin, DateEnd));
    TColumns& t = *GrdMain->Columns;
    t.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"PerSonCode", "编号"}, {"Name", "名称"}})
        t.AddColumn(f, cap, colkind::Text, 0, 0, true);
    t.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    t.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
    TColumns& l = *GrdDetail->Columns;
    l.Clear();
    l.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    l.AddColumn("EPerSonCode", "员工编号", colkind::Text, 0, 0, true);
    l.AddColumn("EName", "员工名称", colkind::Text, 0, 0, true);
    l.AddColumn("WorkClass", "工种", colkind::Text, 0, 0, true);
    l.AddColumn("WorkOrder", "工序", colkind::Text, 0, 0, true);
    l.AddColumn("Price", "单价", colkind::Price, PriceDecimals, 0, true);
    l.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
    l.AddColumn("Amount", "金额", colkind::Amount, AmountDecimals, 0, true);
    // Hidden columns that carry the ids behind the shown texts. EID also decides whether a row is
    // a line at all (see placeholder), and EID with OID is the pair CheckLine compares.
    for (const char* f : {"ID", "EID", "OID"})
        l.AddColumn(f, f, colkind::Text, 0, 0, false);
    l.SetFixed("FIX", true);
    // The constructor switches on goEditing for the grid as a whole; this lifts the read-only
    // state for the quantity. The other figures change through the line dialog or NumEdited.
    l.SetReadOnly("Num", false);
    GrdDetail->DispTotal = false;
    GrdDetail->ApplyColumns();
    GrdDetail->ClearRows();
    // Row 0 is the header, so two rows mean one blank line: the empty state that placeholder,
    // renumber and btnAddClick recognise.
    GrdDetail->RowCount = 2;
    DmOpenProc("d_Gz_PayModal;1", {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"},
               {Variant("M"), Variant(0), Variant(""), Variant(""), Variant(0)}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // Without templates cdsGetDetail is not opened here; TemplateChosen tests Active() before it
    // filters.
    if (cdsGetRecordSet->IsEmpty())
        return;
    GrdMain->Row = 1;
    DetailRow = 1;
    // Opened once for the life of the dialog. A change of template sets another filter on Mid
    // instead of running a new query, so it also brings back the lines as they were read here.
    DmOpenProc("d_Gz_PayModalDetail;1", PieceAddMLineNames,
               {Variant("M"), Variant(""), Variant(""), Variant(""), Variant(0), Variant(0), Variant("")}, cdsGetDetail);
    TemplateChosen(1);
}

std::string TfrmPieceAddM::SelectedTemplate() const
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return {};
    return Trim(GrdMain->GetCellByName("ID", row));
}

// Takes the row as a parameter instead of reading GrdMain->Row, because the select event calls it
// while the grid's Row still differs from the row being chosen.
void TfrmPieceAddM::TemplateChosen(int row)
{
    // The working copy of the previous template is dropped.
    GrdDetail->ClearRows();
    // The blank state is set before the checks, so a row without an id leaves one empty line and
    // not the lines of the template chosen before.
    GrdDetail->RowCount = 2;
    const std::string id = row >= 1 && row < GrdMain->RowCount ? Trim(GrdMain->GetCellByName("ID", row)) : "";
    if (id.empty() || !cdsGetDetail->Active())
        return;
    cdsGetDetail->SetFilter("Mid = " + std::to_string(StrToIntLoose(id)));
    cdsGetDetail->SetFiltered(true);
    GrdDetail->LoadFromDataSet(cdsGetDetail);
    renumber();
}

// True for the header, for a row outside the grid and for a row without an employee id. The range
// is tested first, so callers may pass any row number and no cell outside the grid is read.
bool TfrmPieceAddM::placeholder(int row) const
{
    return row < 1 || row >= GrdDetail->RowCount || Trim(GrdDetail->GetCellByName("EID", row)).empty();
}

void TfrmPieceAddM::renumber()
{
    for (int r = 1; r < GrdDetail->RowCount; ++r)
        GrdDetail->SetCellByName("FIX", r, placeholder(r) && GrdDetail->RowCount == 2 ? "" : std::to_string(r));
}

// Run before the line dialog opens: there must be a chosen template and at least one work class
// that a work order refers to. It reports what is missing itself, so callers simply return.
bool TfrmPieceAddM::contentCheck()
{
    if (SelectedTemplate().empty()) {
        PieceRateInfo("没有模板类型，请先增加模板类型！");
        return false;
    }
    TSClientDataSet ds;
    DmOpenSQL("select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder)", &ds);
    if (ds.IsEmpty()) {
        PieceRateInfo("没有工序信息，请在工序基本信息中增加！");
        return false;
    }
    return true;
}

// First asks the stored procedure whether the employee and the work order still exist, then looks
// for the same pair in the working copy. The second step has to read the grid, since lines added
// here are not stored yet.
bool TfrmPieceAddM::CheckLine(const std::string& kind, const std::string& eid, const std::string& oid)
{
    const int rc = DmExecuteProc("d_Gz_PayModalDetail;1", PieceAddMLineNames,
                                 {Variant("C"), Variant(SelectedTemplate()), Variant(eid), Variant(oid), Variant(0),
                                  Variant(1), Variant("")});
    if (!PieceRateReport(rc, {{-7, "该职员已被删除！"}, {-5, "该工序已被删除！"}}))
        return false;
    const int selected = GrdDetail->Row;
    for (int r = 1; r < GrdDetail->RowCount; ++r) {
        // A changed line would otherwise match itself. Editing row 2 without changing its employee
        // and order passes, while the same pair on row 4 is refused. This relies on the edited row
        // still being the selected one.
        if (kind == "N" && r == selected)
            continue;
        if (Trim(GrdDetail->GetCellByName("EID", r)) == eid && Trim(GrdDetail->GetCellByName("OID", r)) == oid) {
            PieceRateInfo("职员数据录入重复，如果需要改变数值，请选择修改！");
            return false;
        }
    }
    return true;
}

namespace {

// Leaves ID and FIX alone: an edited row keeps its ID, and btnAddClick clears the ID of a new row
// and has the rows numbered.
void pieceAddMWriteLine(TVibGridsM* g, int row, const TPayDetailLine& l)
{
    g->SetCellByName("EPerSonCode", row, l.ECode);
    g->SetCellByName("EName", row, l.EName);
    g->SetCellByName("WorkClass", row, l.WorkClass);
    g->SetCellByName("WorkOrder", row, l.WorkOrder);
    g->SetCellByName("Price", row, l.Price);
    g->SetCellByName("Num", row, l.Num);
    g->SetCellByName("Amount", row, l.Amount);
    g->SetCellByName("EID", row, l.Eid);
    g->SetCellByName("OID", row, l.Oid);
}

} // namespace

void TfrmPieceAddM::btnAddClick()
{
    if (!contentCheck())
        return;
    TPayDetailLine line;
    if (!OpenPayDetailLine('M', SelectedTemplate(), line))
        return;
    if (!CheckLine("M", line.Eid, line.Oid))
        return;
    int row = 1;
    // The blank row is filled first, or it would stay above the new line. Otherwise the grid grows
    // by one: with a header and three lines RowCount is 4, so the new line goes to row 4 and
    // RowCount becomes 5.
    if (!(GrdDetail->RowCount == 2 && placeholder(1))) {
        row = GrdDetail->RowCount;
        GrdDetail->RowCount = row + 1;
    }
    pieceAddMWriteLine(GrdDetail, row, line);
    GrdDetail->SetCellByName("ID", row, "");
    renumber();
}

void TfrmPieceAddM::btnEditClick()
{
    const int row = GrdDetail->Row;
    if (placeholder(row))
        return;
    TPayDetailLine line;
    // The dialog works on this copy of the row. The grid is written after both the dialog and
    // CheckLine have agreed, so a cancelled or refused edit leaves the row as it was.
    line.Eid = Trim(GrdDetail->GetCellByName("EID", row));
    line.ECode = GrdDetail->GetCellByName("EPerSonCode", row);
    line.EName = GrdDetail->GetCellByName("EName", row);
    line.WorkClass = GrdDetail->GetCellByName("WorkClass", row);
    line.WorkOrder = GrdDetail->GetCellByName("WorkOrder", row);
    line.Oid = Trim(GrdDetail->GetCellByName("OID", row));
    line.Price = GrdDetail->GetCellByName("Price", row);
    line.Num = GrdDetail->GetCellByName("Num", row);
    line.Amount = GrdDetail->GetCellByName("Amount", row);
    if (!contentCheck())
        return;
    if (!OpenPayDetailLine('N', SelectedTemplate(), line))
        return;
    if (!CheckLine("N", line.Eid, line.Oid))
        return;
    pieceAddMWriteLine(GrdDetail, row, line);
}

// Takes the line out of the working copy; nothing is sent to the database.
void TfrmPieceAddM::btnDeletedClick()
{
    const int row = GrdDetail->Row;
    if (row == 0 || placeholder(row))
        return;
    // The last line is blanked instead of deleted, which keeps the header with one blank row that
    // the rest of the code expects.
    if (GrdDetail->RowCount <= 2) {
        GrdDetail->ClearRows();
        GrdDetail->RowCount = 2;
    } else {
        GrdDetail->DeleteRow(row);
    }
    renumber();
}

// Checks the typed quantity and works out the amount again, for example 3 at a price of 2.5 gives
// 7.5. A refused quantity still runs on to the calculation, with 1 in its place.
void TfrmPieceAddM::NumEdited()
{
    const int row = GrdDetail->Row;
    if (placeholder(row))
        return;
    const std::string num = Trim(GrdDetail->GetCellByName("Num", row));
    // The quantity goes back to 1, in the cell and in its editor when the
    // refused figure is still being typed there (else Enter would write the
    // refused figure back over the 1).
    const auto backToOne = [this, row] {
        GrdDetail->SetCellByName("Num", row, "1");
        TInplaceEdit* e = GrdDetail->InplaceEditor();
        if (e && e->isVisible() && GrdDetail->Row == row && GrdDetail->Col == GrdDetail->Columns->ColumnIndex("NUM"))
            e->UpdateContents();
    };
    if (num.empty() || num == "0") {
        PieceRateInfo(num.empty() ? "计件数量不能为空！" : "计件数量不能为零！");
        backToOne();
    } else if (StrToQty(num) < 0) {
        // As the quantity of a single record and of a template line.
        PieceRateInfo("不能录入负数！");
        backToOne();
    }
    std::string amount;
    // Num is read from the cell again and not taken from num, because backToOne may have replaced
    // it.
    FloatToText(amount, StrToQty(GrdDetail->GetCellByName("Num", row)) * StrToPrice(GrdDetail->GetCellByName("Price", row)));
    GrdDetail->SetCellByName("Amount", row, amount);
}

// Returns true when at least one line was saved and none was refused, which closes the dialog. A
// grid without lines gives false, and the dialog stays open.
bool TfrmPieceAddM::SaveLines()
{
    // The date applies to all the lines, so it is checked before the first record is written.
    const std::string date = LbDate->DateText();
    if (!PieceRateDateInPeriod(date, DateBegin, DateEnd)) {
        PieceRateInfo(PieceRateDateMessage(DateBegin, DateEnd));
        LbDate->SetFocus();
        return false;
    }
    // Each line is a record of its own; the lines saved leave the working
    // copy, the refused ones stay in it for the operator to mend or drop.
    std::vector<int> saved;
    int refused = 0;
    for (int r = 1; r < GrdDetail->RowCount; ++r) {
        if (placeholder(r))
            continue;
        // Each call stands alone: a refusal does not undo the lines already accepted or stop those
        // that follow.
        const int rc =
            PieceRateCall("A", 0, Trim(GrdDetail->GetCellByName("EID", r)), DateBegin, DateEnd, date,
                          StrToIntLoose(GrdDetail->GetCellByName("OID", r)), StrToQty(GrdDetail->GetCellByName("Num", r)),
                          StrToAmount(GrdDetail->GetCellByName("Amount", r)));
        if (rc >= 0) {
            saved.push_back(r);
            continue;
        }
        ++refused;
        // Several lines can fail in one run, so the messages name the work class, employee or
        // order of the row concerned.
        PieceRateReport(rc, {{-101, "数据库操作失败！"},
                             {-7, "工种" + GrdDetail->GetCellByName("WorkClass", r) + "已被删除！"},
                             {-6, "职员" + GrdDetail->GetCellByName("EName", r) + "已被删除！"},
                             {-5, "工序" + GrdDetail->GetCellByName("WorkOrder", r) + "已被删除！"}});
    }
    if (refused == 0 && !saved.empty())
        return true;
    // Saved rows must go, or a second press of the OK button would record them twice. They are
    // deleted from the bottom up because a deletion moves the later rows: with rows 1 and 3 of 4
    // saved, removing 3 and then 1 leaves the old 2 and 4. From the top, the second deletion would
    // hit the old row 4.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (GrdDetail->RowCount <= 2) {
            GrdDetail->ClearRows();
            GrdDetail->RowCount = 2;
        } else {
            GrdDetail->DeleteRow(*it);
        }
    }
    renumber();
    return false;
}

// The dates go in before LoadData, which derives the proposed production date from them. A false
// result does not mean that nothing was stored: lines may have been saved before the operator
// cancelled.
bool OpenPieceAddM(const std::string& begin, const std::string& end)
{
    TfrmPieceAddM f(Application);
    f.DateBegin = begin;
    f.DateEnd = end;
    f.LoadData();
    return f.ShowModal() == mrOk;
}
