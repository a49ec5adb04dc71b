// TVibGridsM: columns, lines, line arithmetic and totals, editing rules,
// keys and sorting of the bill-line grid.
#include "KarstVibGridsM.h"

#include "ClientDataSet.h"
#include "Format.h"
#include "Forms.h"
#include "Gbk.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "StdCtrls.h"
#include "StrUtils.h"
#include "uBillCalc.h"
#include "uGridNumbers.h"

#include <QMouseEvent>
#include <algorithm>
#include <numeric>

namespace {

const char* const TotalsCaption = "合计";

// One line of the grid seen by the bill-line arithmetic.
class TGridLine : public TBillLineCells {
public:
    // Holds the grid by reference and one fixed row number, so it is valid only while that line
    // stays where it is; CalcRow builds one on the stack for a single calculation.
    TGridLine(TVibGridsM& g, int row) : g_(g), row_(row) {}
    std::string Get(std::string_view field) const override { return g_.GetCellByName(field, row_); }
    // Writes go through SetCellByName, so a computed figure is normalized by its column's kind,
    // and a field without a column is dropped; Get returns an empty text for such a field.
    void Set(std::string_view field, const std::string& text) override { g_.SetCellByName(field, row_, text); }

private:
    TVibGridsM& g_;
    int row_;
};

}  // namespace

TVibGridsM::TVibGridsM(TComponent* AOwner) : TStringKarstGrid(AOwner), Columns(new TColumns)
{
    work_ = new TStringKarstGrid(this);
    work_->Visible = false;
    markUp_ = new TImage(this);
    markDown_ = new TImage(this);
    for (TImage* m : {markUp_, markDown_}) {
        m->AutoSize = true;
        m->Transparent = true;
        m->Visible = false;
    }
    // The bounds of 9 by 5 set below are only a start; showSortMark resizes a mark to its picture
    // each time it shows it.
    karst::grids::Internal::LoadSortGlyph(markUp_->Picture, true);
    karst::grids::Internal::LoadSortGlyph(markDown_->Picture, false);
    markUp_->SetBounds(0, 0, 9, 5);
    markDown_->SetBounds(0, 0, 9, 5);
    TGridOptions o = GetOptions();
    o << goColSizing << goEditing << goTabs;
    SetOptions(o);
    SetDefaultRowHeight(20);
    SetColWidths(0, 30);
    Columns->DefaultWidth = 70;
    Columns->Grid = this;
}

// The column model is a plain allocation of this grid and is freed here; the work grid and the two
// marks were created with the grid as their owner.
TVibGridsM::~TVibGridsM() { delete Columns; }

TPicture* TVibGridsM::SortGlyphUp() const { return markUp_->Picture; }
TPicture* TVibGridsM::SortGlyphDown() const { return markDown_->Picture; }

// Values outside the range are pulled to its nearer end: 3 becomes 5 and 250 becomes 100.
void TVibGridsM::SetSteps(const int& v) { steps_ = std::clamp(v, 5, 100); }

void TVibGridsM::SetDefaultRowCount(const int& v)
{
    // Setting the same value again does nothing, so rows added since are not cut back. A value
    // below 1 is stored but leaves the row count as it is.
    if (v == defaultRowCount_) return;
    defaultRowCount_ = v;
    if (v >= 1) SetRowCount(v);
}

void TVibGridsM::SetHideImage(const bool& v)
{
    // Only true has an effect: it hides both marks. False does not bring a mark back; that takes a
    // sort, through showSortMark.
    if (!v || !markUp_ || !markDown_) return;
    markUp_->Visible = false;
    markDown_->Visible = false;
}

bool TVibGridsM::MarkShown(bool up) const { return up ? markUp_->Visible : markDown_->Visible; }

// ---------------------------------------------------------------------------
// Columns and cells
// ---------------------------------------------------------------------------
int TVibGridsM::columnOf(std::string_view name) const { return Columns->FindColumn(UpperCase(name)); }

void TVibGridsM::SetShowCost(bool show)
{
    ShowCost = show;
    // Masked columns are kept as column indexes in decimal text, so the list fits only the present
    // column order and is rebuilt from the field names here and in ApplyColumns. The cell texts
    // themselves are not touched.
    MaskedCols.Clear();
    if (!ShowCost)
        for (int i = 0; i < Columns->Count(); ++i)
            if (CostColumns.IndexOf(Columns->GetGridColumn(i)->FieldName) >= 0)
                MaskedCols.Add(std::to_string(i));
    Invalidate();
}

void TVibGridsM::ApplyColumns()
{
    // The mask and the row number column are positions in the old layout, so both are reset before
    // the columns of the model are walked again.
    MaskedCols.Clear();
    RowNumberCol = -1;
    const int n = Columns->Count();
    // At least one column is kept, even for an empty model.
    SetColCount(std::max(1, n));
    // The work grid only grows here; sortLines sets its exact size before using it.
    if (work_->ColCount < GetColCount()) work_->ColCount = GetColCount();
    for (int i = 0; i < n; ++i) {
        const TGridColumn& c = *Columns->GetGridColumn(i);
        if (!ShowCost && CostColumns.IndexOf(c.FieldName) >= 0) MaskedCols.Add(std::to_string(i));
        // A negative width in the model counts as hidden, just like Visible off. Both end with the
        // width -1, which tabLeavesLines reads as a column that cannot be entered.
        if (c.Visible && c.Width >= 0) {
            SetEditCol(i, !c.ReadOnly);
            // Width 0 means "not set" and takes the default width, except in column 0, where 0
            // stays 0.
            SetColWidths(i, (c.Width == 0 && i > 0) ? Columns->DefaultWidth : c.Width);
            if (c.FieldName == "FIX") {
                // The row number column has a fixed width, whatever the model says.
                SetColWidths(i, 30);
                RowNumberCol = i;
            }
            // Alignment values above 2 are treated as 2, so the cast stays within the first three
            // alignments.
            SetAlignCol(i, static_cast<TMyAlign>(std::min<int>(c.Alignment, 2)));
        } else {
            SetColWidths(i, -1);
        }
        SetCells(i, 0, c.Title);
    }
    const int fix = columnOf("FIX");
    if (fix >= 0) {
        // All rows are numbered first and the last one is then overwritten by the caption: with 6
        // rows and a totals row, rows 1 to 4 keep their numbers and row 5 shows the caption.
        for (int r = 1; r < GetRowCount(); ++r) SetCells(fix, r, std::to_string(r));
        if (DispTotal && GetRowCount() > 1) SetCells(fix, GetRowCount() - 1, TotalsCaption);
    }
}

std::string TVibGridsM::GetCellByName(std::string_view Name, int ARow) const
{
    const int c = columnOf(Name);
    // An unknown name reads as empty, so callers cannot tell a missing column from a blank cell.
    // The upper bound matters when the model holds more columns than the grid has been laid out
    // with.
    if (c < 0 || c >= GetColCount()) return {};
    return GetCells(c, ARow);
}

void TVibGridsM::SetCellByName(std::string_view Name, int ARow, const std::string& Value)
{
    const int c = columnOf(Name);
    if (c < 0 || c >= GetColCount()) return;
    // Unlike a plain SetCells, the value is brought into the form of the column's kind first, so
    // the cell may hold another text than the one passed in.
    SetCells(c, ARow, NormalizeByKind(Columns->GetGridColumn(c)->Kind, Value));
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
void TVibGridsM::LoadFromDataSet(TClientDataSet* ds)
{
    // Clearing comes before the test for an empty data set, so loading no records leaves blank
    // rows and the old row count.
    ClearRows();
    if (ds->IsEmpty()) return;
    // One row for the titles and, if shown, one for the totals: 10 records give 12 rows, or 11
    // without totals. The totals row is not filled by the load; that takes CalcTotals.
    SetRowCount(ds->RecordCount() + 1 + (DispTotal ? 1 : 0));
    fieldNames_.Clear();
    for (const std::string& f : ds->FieldNames()) fieldNames_.Add(f);
    const int n = std::min(Columns->Count(), GetColCount());
    for (int i = 0; i < n; ++i) {
        TGridColumn& c = *Columns->GetGridColumn(i);
        // State -1 marks a column shown through DisplayList and is left alone. The others are set
        // anew at each load: 0 when the data set has the field, -2 when it does not, so a column
        // missing from one load can return in the next.
        if (c.LookupState != -1) c.LookupState = fieldNames_.IndexOf(Trim(c.FieldName)) >= 0 ? 0 : -2;
    }
    int row = 1;
    // Reading starts at the record the data set stands on and leaves it moved forward. The row
    // test keeps the loop inside the rows made above, should the data set yield more records than
    // it counted.
    for (; !ds->Eof() && row < GetRowCount(); ds->Next(), ++row) {
        for (int i = 0; i < n; ++i) {
            const TGridColumn& c = *Columns->GetGridColumn(i);
            const std::string upper = UpperCase(c.FieldName);
            // A column without a field stays blank, except the row numbers, which need no field.
            if (c.LookupState == -2 && upper != "FIX") continue;
            TField* f = c.LookupState == -2 ? nullptr : ds->FindField(Trim(c.FieldName));
            if (c.LookupState == -1) {
                // A value the list does not hold is shown as it is.
                const std::string value = f ? f->AsString() : std::string();
                const int k = value.empty() ? -1 : DisplayList.IndexOfCode(value);
                SetCells(i, row, k >= 0 ? DisplayList.Text(k) : value);
            } else if (upper == "FIX") {
                // The number is the grid row, even if the data set has a field of this name.
                SetCells(i, row, std::to_string(row));
            } else if (c.FieldName == "RETAILAMOUNT") {
                continue;
            } else if (c.FieldName == "FZNUM") {
                std::string s;
                QtyToStr(s, f ? f->AsFloat() : 0.0);
                SetCells(i, row, s);
            } else if (f) {
                // Field texts are stored as they come, without the normalizing that SetCellByName
                // does.
                SetCells(i, row, f->AsString());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Line arithmetic and totals
// ---------------------------------------------------------------------------
void TVibGridsM::CalcRow(int ACol, int ARow)
{
    // Zero or a negative index stands for the current column or row, so CalcRow(0, 0) recalculates
    // the cell the cursor is on.
    if (ACol <= 0) ACol = GetCol();
    if (ARow <= 0) ARow = GetRow();
    if (!isSum) return;
    if (ARow >= GetRowCount() || ACol >= GetColCount()) return;
    // A row with neither key is not yet a line of the bill and is not calculated; CalcTotals
    // leaves such rows out as well.
    if (GetCellByName("GID", ARow).empty() && GetCellByName("BID", ARow).empty()) return;
    // The default discount has to be in place before the arithmetic below reads the line.
    FillDefaultDiscount();
    const TGridColumn* c = Columns->GetGridColumn(ACol);
    // The cell is compared with the text it had when editing began. Without a change nothing is
    // recalculated, so merely passing through a cell does not alter the line's figures.
    if (!c || !BillCellChanged(c->Kind, GetCells(ACol, ARow), EditStartText)) return;
    TGridLine line(*this, ARow);
    if (CalcBillLine(line, c->FieldName)) CalcTotals();
}

void TVibGridsM::CalcTotals()
{
    // The sums are fields of the grid, so they are zeroed first; they stay at zero when there is
    // no line.
    Amount = DicCountAmount = Num = TaxToatl = TaxAmount = InvoiceAmount = 0;
    const int amount = columnOf("AMOUNT"), damount = columnOf("DISCOUNTAMOUNT"), ttotal = columnOf("TAXTOTAL"),
              tamount = columnOf("TAXAMOUNT"), invoice = columnOf("INVOCEAMOUNT"), num = columnOf("NUM");
    auto read = [&](int c, int r, bool qty) {
        // A column the model lacks adds zero, so one loop serves every bill layout.
        if (c < 0 || c >= GetColCount()) return 0.0;
        return karst::grids::Internal::ReadLoose(GetCells(c, r), qty ? QtyFormat : AmountFormat);
    };
    // Every line is summed; only a totals row stays out. In a model with
    // goods or account keys a row holding neither is no line of the bill
    // (it is not saved), so a figure typed into it is no part of the totals.
    const int gid = columnOf("GID"), bid = columnOf("BID");
    // True if the grid has at least one of the two key columns. Without either, rows cannot be
    // told apart this way and all of them are summed.
    const bool keyed = (gid >= 0 && gid < GetColCount()) || (bid >= 0 && bid < GetColCount());
    // With 12 rows and a totals row the lines are 1 to 10, and row 11 is kept out so that the old
    // totals are not added to the new ones.
    const int last = DispTotal ? GetRowCount() - 2 : GetRowCount() - 1;
    for (int r = 1; r <= last; ++r) {
        if (keyed && Trim(GetCellByName("GID", r)).empty() && Trim(GetCellByName("BID", r)).empty())
            continue;
        Amount += read(amount, r, false);
        DicCountAmount += read(damount, r, false);
        TaxToatl += read(ttotal, r, false);
        TaxAmount += read(tamount, r, false);
        InvoiceAmount += read(invoice, r, false);
        Num += read(num, r, true);
    }
    // The fields are already up to date here; only the display of the sums depends on the totals
    // row.
    if (!DispTotal || GetRowCount() < 2) return;
    const int t = GetRowCount() - 1;
    // Writing by name skips sums that have no column and formats the others by their column's
    // kind.
    SetCellByName("FIX", t, TotalsCaption);
    SetCellByName("AMOUNT", t, FloatToStr(Amount));
    SetCellByName("DISCOUNTAMOUNT", t, FloatToStr(DicCountAmount));
    SetCellByName("NUM", t, FloatToStr(Num));
    SetCellByName("TAXTOTAL", t, FloatToStr(TaxToatl));
    SetCellByName("TAXAMOUNT", t, FloatToStr(TaxAmount));
    SetCellByName("INVOCEAMOUNT", t, FloatToStr(InvoiceAmount));
}

void TVibGridsM::FillDefaultDiscount()
{
    const int r = GetRow();
    if (r < 1 || r >= GetRowCount()) return;
    // Only a blank discount on a line with goods is filled; an entered value, 0 included, is kept.
    if (!GetCellByName("GID", r).empty() && Trim(GetCellByName("DISCOUNT", r)).empty())
        SetCellByName("DISCOUNT", r, FloatToStr(AdDisCount));
}

void TVibGridsM::FillDefaultTax()
{
    const int r = GetRow();
    if (r < 1 || r >= GetRowCount()) return;
    // Other than the discount, this asks for no goods key, but the tax column has to be visible.
    if (Trim(GetCellByName("TAX", r)).empty() && Columns->GetVisible("TAX"))
        SetCellByName("TAX", r, FloatToStr(ATax));
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------
void TVibGridsM::InsertRow(int ARow)
{
    // The editor is closed before the rows shift, or it would stand over a different line than the
    // one it was opened for.
    HideEditor();
    TStringKarstGrid::InsertRow(ARow);
}

void TVibGridsM::DeleteRow(int ARow)
{
    HideEditor();
    const int rows = GetRowCount();
    // The title row alone cannot be deleted.
    if (ARow < 0 || ARow >= rows || rows <= 1) return;
    const int last = rows - 1;
    // The row is moved to the end, emptied and cut off, which closes the gap in one step. Deleting
    // row 2 of 6 shifts rows 3 to 5 up to 2 to 4, and the emptied row 5 goes.
    if (ARow != last) MoveRow(ARow, last);
    for (int c = 0; c < GetColCount(); ++c)
        if (!GetCells(c, last).empty()) SetCells(c, last, std::string());
    SetRowCount(rows - 1);
}

void TVibGridsM::ClearRow(int ARow)
{
    HideEditor();
    if (ARow < 0 || ARow >= GetRowCount()) return;
    // Writes only cells that hold something. The row number is cleared too; ResetRow puts it back.
    for (int c = 0; c < GetColCount(); ++c)
        if (!GetCells(c, ARow).empty()) SetCells(c, ARow, std::string());
}

void TVibGridsM::ClearRows()
{
    HideEditor();
    // Titles and row count stay; row numbers and the totals row are blanked along with the lines.
    for (int r = 1; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColCount(); ++c)
            if (!GetCells(c, r).empty()) SetCells(c, r, std::string());
}

void TVibGridsM::ResetRow(int ARow)
{
    ClearRow(ARow);
    SetCellByName("FIX", ARow, std::to_string(ARow));
}

int TVibGridsM::FindRow(std::string_view Name, std::string_view Value) const
{
    const int c = columnOf(Name);
    // Column 0 cannot be searched: it gives -1, just as an unknown name does. The match is exact,
    // and the first row that fits wins.
    if (c <= 0 || c >= GetColCount()) return -1;
    for (int r = 1; r < GetRowCount(); ++r)
        if (GetCells(c, r) == Value) return r;
    return -1;
}

int TVibGridsM::FirstEmptyRow(std::string_view Name)
{
    const int c = columnOf(Name);
    if (c <= 0 || c >= GetColCount()) return -1;
    for (int r = 1; r < GetRowCount(); ++r)
        if (GetCells(c, r).empty()) return r;
    // With no empty cell in the column the grid grows by one row and that row is returned, so
    // calling this can change the row count. A cell holding only spaces counts as filled.
    SetRowCount(GetRowCount() + 1);
    return GetRowCount() - 1;
}

bool TVibGridsM::CellAtCursor(int& ACol, int& ARow) const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    MouseToCell(p.x(), p.y(), ACol, ARow);
    // False when the mouse is over no cell; the indexes are then not usable.
    return ACol >= 0 && ARow >= 0;
}

void TVibGridsM::RowMoved(int FromIndex, int ToIndex) { TStringKarstGrid::RowMoved(FromIndex, ToIndex); }
void TVibGridsM::ColumnMoved(int FromIndex, int ToIndex) { TStringKarstGrid::ColumnMoved(FromIndex, ToIndex); }

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------
void TVibGridsM::GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals)
{
    // The rule follows the current column and is shared with the list grid. Without a column the
    // arguments keep the values the caller gave them.
    if (const TGridColumn* c = Columns->GetGridColumn(GetCol()))
        karst::grids::ColumnInputRule(*c, AllowedChars, IsNumber, Decimals);
}

void TVibGridsM::KeyPress(char32_t& Key)
{
    // The totals row takes no typing, so its keys end here.
    if (DispTotal && GetRow() == GetRowCount() - 1) {
        Key = 0;
        return;
    }
    const bool enter = Key == 13;
    if (enter) {
        const TGridColumn* c = Columns->GetGridColumn(GetCol());
        bool drop = !c || GetCol() >= GetColCount();
        // Only Enter checks the date. A bad one is reported and emptied, and the cursor stays in
        // the cell for a new entry.
        if (!drop && c->Kind == colkind::Date && IsBadDateText(GetCells(GetCol(), GetRow()))) {
            MessageBox("日期输入错误，正确格式应该是：2004-01-01", "错误", MB_OK);
            SetCells(GetCol(), GetRow(), std::string());
            // An open editor still shows the rejected text and has to be reloaded from the emptied
            // cell.
            if (InplaceEditor() && InplaceEditor()->isVisible()) InplaceEditor()->UpdateContents();
            drop = true;
        }
        if (drop) {
            Key = 0;
            karst::components::Internal::Beep();
            return;
        }
    }
    TStringKarstGrid::KeyPress(Key);
    if (enter) {
        // Enter moves on like the right arrow. KeyDown takes the key by reference and clears it,
        // hence the local variable.
        WORD right = VK_RIGHT;
        KeyDown(right, {});
        EnterPressed = true;
    } else {
        EnterPressed = false;
    }
}

int TVibGridsM::firstColumnBeyondBorder() const
{
    // Adds up widths from the left edge and returns the first column that starts past the client
    // width, or the column count if none does. With width 200, a fixed column of 30, further
    // columns of 70 and lines of 1, columns 1 to 4 start at 31, 102, 173 and 244, so the result is
    // 4; column 3, cut by the border, does not count as beyond.
    const int width = ClientWidth();
    int x = 0;
    for (int c = 0; c < GetFixedCols(); ++c) x += std::max(0, GetColWidths(c)) + GetGridLineWidth();
    for (int c = GetLeftCol(); c < GetColCount(); ++c) {
        if (x > width) return c;
        const int w = GetColWidths(c);
        // Hidden columns have the width -1 and take no room, not even a grid line.
        if (w > 0) x += w + GetGridLineWidth();
    }
    return GetColCount();
}

void TVibGridsM::keyRight()
{
    const int last = GetColCount() - 1;
    if (GetOptions().Contains(goRowSelect)) {
        // With whole rows selected there is no cell to move, so the key scrolls by one column
        // until nothing lies beyond the right border.
        if (GetLeftCol() < last && firstColumnBeyondBorder() < GetColCount()) SetLeftCol(GetLeftCol() + 1);
        return;
    }
    // A current column beyond the border is scrolled towards first, since the step below depends
    // on the left column.
    if (GetCol() == firstColumnBeyondBorder()) SetLeftCol(GetLeftCol() + 1);
    if (firstColumnBeyondBorder() > GetLeftCol() && GetCol() != last && GetCol() < Columns->LastVisibleIndex()) {
        SetCol(GetCol() + 1);
        return;
    }
    // The end of the line: on to the next line.
    if (GetCol() != last) SetCol(GetLeftCol());
    // The move goes to column 1 of the next row; in the last row the cursor stays in that row.
    if (GetRow() != GetRowCount() - 1) {
        SetCol(1);
        SetRow(GetRow() + 1);
    }
}

void TVibGridsM::keyLeft()
{
    if (GetOptions().Contains(goRowSelect)) {
        if (GetLeftCol() > 1) SetLeftCol(GetLeftCol() - 1);
        return;
    }
    if (GetCol() > GetFixedCols()) {
        // Scrolling comes before the step: with the left column and the current column both at 3,
        // the left column becomes 2, and only then does the test below let the cursor move to 2.
        if (GetCol() == GetLeftCol() && GetLeftCol() > 1) SetLeftCol(GetLeftCol() - 1);
        if (GetCol() > GetLeftCol() && GetCol() > 1) SetCol(GetCol() - 1);
        return;
    }
    // From the first column after the fixed ones the cursor goes to the end of the row above; row
    // 1 has none above it but the titles.
    if (GetRow() >= 2) {
        SetCol(GetColCount() - 1);
        SetRow(GetRow() - 1);
    }
}

// Tab keeps to the cells, except past the last cell of the last line (the
// totals row under it takes no entry) and before the first cell of the
// first line: there it goes on to the control after the lines, or back to
// the one before them, so that what stands around the lines (a bill's
// payment and discount under them) is reached from the keyboard too.
bool TVibGridsM::tabLeavesLines(bool back)
{
    const int lastLine = DispTotal ? GetRowCount() - 2 : GetRowCount() - 1;
    // A cell counts as a place to stop only if its column is a tab stop and not hidden by a
    // negative width.
    auto shown = [this](int c) { return GetTabStops(c) && GetColWidths(c) >= 0; };
    if (back) {
        // Tab leaves only if no further stop is left in its direction: backwards from the first
        // line, forwards from the last. False leaves the key to the grid's normal handling.
        if (GetRow() > GetFixedRows())
            return false;
        for (int c = GetCol() - 1; c >= GetFixedCols(); --c)
            if (shown(c))
                return false;
    } else {
        if (GetRow() < lastLine)
            return false;
        for (int c = GetCol() + 1; c < GetColCount(); ++c)
            if (shown(c))
                return false;
    }
    // The chain is walked from the grid itself: its cell editor, made when
    // first needed, stands elsewhere in it.
    QWidget* self = this;
    // Climbs to the enclosing form, or to the topmost widget if there is none, so that the search
    // does not end up in another window.
    QWidget* form = self;
    while (form->parentWidget() && !dynamic_cast<TForm*>(form))
        form = form->parentWidget();
    // The focus chain is a ring; coming back to the grid means that nothing else can take the
    // focus.
    for (QWidget* w = back ? self->previousInFocusChain() : self->nextInFocusChain(); w && w != self;
         w = back ? w->previousInFocusChain() : w->nextInFocusChain()) {
        // Passes over the grid's own children, such as its cell editor, and whatever is outside
        // the form, hidden, disabled or not reachable by Tab.
        if (self->isAncestorOf(w) || !form->isAncestorOf(w) || !w->isVisibleTo(form) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}

void TVibGridsM::KeyDown(WORD& Key, TShiftState Shift)
{
    // tabLeavesLines moves the focus itself, so on true the key is cleared and must not reach the
    // base grid. Tab with Ctrl or Alt is not examined.
    if (Key == VK_TAB && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && tabLeavesLines(Shift.Contains(ssShift))) {
        Key = 0;
        return;
    }
    // Both arrows are handled completely here and never reach the base grid; Enter comes this way
    // too, from KeyPress.
    if (Key == VK_RIGHT || Key == VK_LEFT) {
        Key == VK_RIGHT ? keyRight() : keyLeft();
        Key = 0;
        return;
    }
    TStringKarstGrid::KeyDown(Key, Shift);
}

void TVibGridsM::ColWidthsChanged()
{
    TStringKarstGrid::ColWidthsChanged();
    // A mark is placed by pixels when the sort runs, so after a width change it could stand over
    // the wrong column; it stays hidden until the next sort.
    if (Sort) SetHideImage(true);
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------
void TVibGridsM::mouseDoubleClickEvent(QMouseEvent* e)
{
    TStringKarstGrid::mouseDoubleClickEvent(e);
    int c = -1, r = -1;
    MouseToCell(int(e->position().x()), int(e->position().y()), c, r);
    DblClickAt(c, r);
}

void TVibGridsM::DblClickAt(int ACol, int ARow)
{
    // Only a title sorts, and not that of column 0, which holds the row numbers the sort writes
    // anew.
    if (ARow == 0 && ACol > 0 && Sort) {
        sortLines(ACol);
        CalcTotals();
    }
}

void TVibGridsM::sortLines(int ACol)
{
    // The direction alternates from sort to sort, whatever the column: a first double click on
    // column 2 sorts ascending, and one on column 5 after it descending.
    const int direction = (sortState_ < 0 || sortState_ == 1) ? 0 : 1;
    sortState_ = direction;
    if (ACol >= GetColCount()) return;
    int last = 0;
    // Looks upwards for the last row with any text, leaving out the totals row, so blank rows at
    // the end stay there. Column 0 is looked at too, so a row holding just its number counts as
    // filled.
    for (int r = DispTotal ? GetRowCount() - 2 : GetRowCount() - 1; r >= 1 && last == 0; --r)
        for (int c = 0; c < GetColCount(); ++c)
            if (!Trim(GetCells(c, r)).empty()) {
                last = r;
                break;
            }
    if (last <= 1) return;
    const TGridColumn* col = Columns->GetGridColumn(ACol);
    // Text and date columns compare by a text key, the other kinds by their number; as text, "10"
    // would come before "9".
    const bool textKey = !col || col->Kind == colkind::Text || col->Kind == colkind::Date;
    std::vector<int> order(static_cast<std::size_t>(last));
    std::iota(order.begin(), order.end(), 1);
    if (textKey) {
        // Keys are indexed by row number, which starts at 1, hence one extra element.
        std::vector<std::string> keys(static_cast<std::size_t>(last + 1));
        for (int r = 1; r <= last; ++r)
            keys[static_cast<std::size_t>(r)] = karst::grids::Internal::SortTextKey(GetCells(ACol, r));
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    } else {
        std::vector<double> keys(static_cast<std::size_t>(last + 1));
        for (int r = 1; r <= last; ++r) keys[static_cast<std::size_t>(r)] = StrToFloatLoose(GetCells(ACol, r), "0.00000000");
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    }
    // Reversing also turns round lines with equal keys: keys 5, 3, 5 in rows 1 to 3 give the order
    // 2, 1, 3 ascending and 3, 1, 2 descending.
    if (direction == 1) std::reverse(order.begin(), order.end());
    // The lines are copied first, because the loop below overwrites rows that are still needed as
    // sources.
    work_->ColCount = GetColCount();
    work_->RowCount = GetRowCount();
    for (int r = 1; r <= last; ++r)
        for (int c = 0; c < GetColCount(); ++c) work_->SetCells(c, r, GetCells(c, r));
    for (int i = 0; i < last; ++i) {
        const int to = i + 1, from = order[static_cast<std::size_t>(i)];
        for (int c = 1; c < GetColCount(); ++c) {
            std::string text = work_->GetCells(c, from);
            // Unchanged cells are not written again.
            if (text != GetCells(c, to)) SetCells(c, to, text);
        }
        // Column 0 does not travel with its line; it is numbered afresh from the top.
        SetCells(0, to, std::to_string(to));
    }
    showSortMark(ACol, direction == 0);
}

void TVibGridsM::showSortMark(int ACol, bool ascending)
{
    // The bill-line grid shows the down mark for an ascending order.
    TImage* show = ascending ? markDown_ : markUp_;
    TImage* hide = ascending ? markUp_ : markDown_;
    hide->Visible = false;
    // A column scrolled out to the left has no place for a mark; fixed columns lie left of the
    // scrolled part but are always in view.
    if (ACol <= 0 || (ACol < GetLeftCol() && ACol >= GetFixedCols())) {
        show->Visible = false;
        return;
    }
    const TRect r = CellRect(ACol, 0);
    if (r.Width() <= 0) {
        show->Visible = false;
        return;
    }
    const int w = std::max(1, show->Picture->Width()), h = std::max(1, show->Picture->Height());
    // Puts the mark 16 pixels in from the column's right grid line, standing on the bottom of the
    // title: a cell ending at 200 by 20 with a line of 1 and a picture 5 high gives left 183 and
    // top 15.
    show->SetBounds(r.Right - GetGridLineWidth() - 16, r.Bottom - h, w, h);
    show->Visible = true;
    show->BringToFront();
}
