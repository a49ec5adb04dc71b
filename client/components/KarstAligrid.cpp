// TStringKarstGrid: attributes, painting, hints, editing and navigation.
#include "KarstAligrid.h"
#include "Format.h"
#include "QtText.h"
#include "StrUtils.h"
#include "uGridComm.h"
#include <QApplication>
#include <algorithm>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QToolTip>
#include <algorithm>
#include <cstring>

using karst::ui::Fire;
using karst::ui::Q;

namespace {
// The value at i, or nullptr when absent (lists end where the last value is).
template <class E>
auto valueAt(const std::vector<E>& v, int i) -> decltype(&*v[0])
{
    // The test asks whether the entry holds something, not what it holds: an edit entry stored as
    // false is still found and overrides the more general settings.
    if (i < 0 || i >= int(v.size()) || !v[i]) return nullptr;
    return &*v[i];
}

// Cell lists are indexed by column, then row. A column that was never given an entry ends the
// look-up before the row is used.
template <class E>
auto cellValueAt(const std::vector<std::vector<E>>& v, int c, int r) -> decltype(&*v[0][0])
{
    if (c < 0 || c >= int(v.size())) return nullptr;
    return valueAt(v[c], r);
}

// The slot at i, the list grown with empty entries as needed.
template <class E>
E& slotAt(std::vector<E>& v, int i)
{
    if (i < 0) throw EInvalidGridOperation("Grid index out of range");
    // Setting index 5 in a list of 2 grows it to 6 entries, of which 2 to 4 stay empty and count
    // as absent.
    if (int(v.size()) <= i) v.resize(size_t(i) + 1);
    return v[i];
}

// Grows the column list first and then that column's row list. The reference holds only until one
// of these lists grows again, so use it at once.
template <class E>
E& cellSlotAt(std::vector<std::vector<E>>& v, int c, int r)
{
    return slotAt(slotAt(v, c), r);
}

// An index at or past the end needs no work, because entries beyond the end already count as
// empty.
template <class E>
void insertEntry(std::vector<E>& v, int index)
{
    if (index < int(v.size())) v.insert(v.begin() + index, E{});
}

// The target is the index after the move: with A, B, C, moving 0 to 2 removes A, leaving B, C, and
// inserts it at 2, giving B, C, A.
template <class E>
void moveEntry(std::vector<E>& v, int from, int to)
{
    int need = std::max(from, to) + 1;
    if (int(v.size()) < need) {
        // Only worth growing when something is moved or displaced.
        if (from >= int(v.size()) && to >= int(v.size())) return;
        // Moving 0 to 4 in a list of 3 first grows it to 5, since after the erase the insert
        // position 4 must still lie within the list or at its end.
        v.resize(size_t(need));
    }
    E e = std::move(v[from]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, std::move(e));
}

template <class E>
void swapEntries(std::vector<E>& v, int a, int b)
{
    int need = std::max(a, b) + 1;
    // If both entries lie past the end, two empty ones would change places. If just one does, the
    // list grows so that the other's value can move there.
    if (a >= int(v.size()) && b >= int(v.size())) return;
    if (int(v.size()) < need) v.resize(size_t(need));
    std::swap(v[a], v[b]);
}

bool isBlank(const std::string& s) { return Trim(s).empty(); }
} // namespace

// ---- TNewInplaceEdit -------------------------------------------------------
TNewInplaceEdit::TNewInplaceEdit(TStringKarstGrid* AGrid) : TInplaceEdit(AGrid), kgrid_(AGrid) {}

void TNewInplaceEdit::SetAlignment(TMyAlign a)
{
    // Leaving early when nothing changes also keeps the operator's selection, which selectAll
    // below would replace.
    if (a == alignment_) return;
    alignment_ = a;
    Qt::Alignment qa = a == TMyAlign::alRight ? Qt::AlignRight : a == TMyAlign::alCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(qa | Qt::AlignVCenter);
    selectAll();
}

void TNewInplaceEdit::KeyPress(char32_t& Key)
{
    // An editor that belongs to no cell swallows the key: with 0 none of the branches below apply
    // and the base class is not reached.
    if (EditCol == -1 || EditRow == -1) Key = 0;
    if (Key == 13) {
        // Posted rather than called, so the event handlers and a possible jump to the next cell
        // run after this key press is finished.
        kgrid_->PostGridMessage(WM_CELLENTER, EditCol, EditRow);
    } else if (Key == 27) {
        setText(Q(OldText));
        // The cell follows the editor's text.
        kgrid_->SetEditText(EditCol, EditRow, OldText);
        kgrid_->PostGridMessage(WM_CELLCANCEL, EditCol, EditRow);
        // The base class receives Escape as 13, which also passes by the character filter below.
        Key = 13;
    }
    // Backspace and Enter are exempt from the filter; other characters are checked against the
    // rules that CanEditShow stored for this cell.
    if (Key != 0 && Key != 8 && Key != 13)
        FilterNumericKey(this, Key, AllowedChars, IsNumber, -1, Decimals, false, false, 0, false, 0, true);
    if (Key == 0) return;
    TInplaceEdit::KeyPress(Key);
}

// ---- TStringKarstGrid: construction ----------------------------------------
TStringKarstGrid::TStringKarstGrid(TComponent* AOwner) : TSStringGrid(AOwner)
{
    fixedBrush_ = std::make_unique<TMyBrush>();
    // The colour is set before OnChange is attached, so this first fill asks for no repaint.
    fixedBrush_->InitFrom(GetFixedColor(), bsSolid);
    fixedBrush_->OnChange = [this] { Invalidate(); };
    gridBrush_.InitFrom(GetColor(), bsSolid);
    // Here colrow is the column and c1 and c2 are rows; in OnCompareRow below it is the other way
    // round. Both defaults compare bytes, not numbers, so "10" sorts before "9". Assign another
    // handler for numeric order.
    OnCompareCol = [this](TObject*, int colrow, int c1, int c2) {
        int r = std::strcmp(GetCells(colrow, c1).c_str(), GetCells(colrow, c2).c_str());
        return r < 0 ? rel_less : r == 0 ? rel_equal : rel_greater;
    };
    OnCompareRow = [this](TObject*, int colrow, int c1, int c2) {
        int r = std::strcmp(GetCells(c1, colrow).c_str(), GetCells(c2, colrow).c_str());
        return r < 0 ? rel_less : r == 0 ? rel_equal : rel_greater;
    };
    setMouseTracking(true);
}

TStringKarstGrid::~TStringKarstGrid() = default;

// Returns a new font that the caller must own; the getters below hand it straight to a smart
// pointer. The handler is attached after Assign, so copying the grid's font does not mark the copy
// as changed. Later changes to the grid's own Font do not reach it.
TMyFont* TStringKarstGrid::newFont()
{
    auto* f = new TMyFont;
    f->Assign(*Font);
    f->OnChange = [this, f] {
        f->changed_ = true;
        Invalidate();
    };
    return f;
}

TMyBrush* TStringKarstGrid::newBrush()
{
    // A fresh copy of the grid's brush counts as unchanged until the caller
    // changes it.
    auto* b = new TMyBrush;
    b->InitFrom(GetColor(), bsSolid);
    b->OnChange = [this] { Invalidate(); };
    return b;
}

// ---- look-ups ----------------------------------------------------------------
bool TStringKarstGrid::IsFixedCell(int ACol, int ARow) const { return ACol < GetFixedCols() || ARow < GetFixedRows(); }

// The most specific setting wins: cell, then column, then row, then the whole grid. Fixed cells
// use their own column and row lists, so aligning a data column does not move its heading. With
// column 2 right and row 5 centred, cell (2, 5) is right aligned.
TMyAlign TStringKarstGrid::GetAlignCell(int ACol, int ARow) const
{
    if (auto* v = cellValueAt(alignCell_, ACol, ARow)) return *v;
    bool fixed = IsFixedCell(ACol, ARow);
    if (auto* v = valueAt(fixed ? fixedAlignCol_ : alignCol_, ACol)) return *v;
    if (auto* v = valueAt(fixed ? fixedAlignRow_ : alignRow_, ARow)) return *v;
    return alignment_;
}

void TStringKarstGrid::SetAlignCell(int ACol, int ARow, TMyAlign Value)
{
    cellSlotAt(alignCell_, ACol, ARow) = Value;
    Invalidate();
}
void TStringKarstGrid::SetAlignCol(int ACol, TMyAlign Value)
{
    slotAt(alignCol_, ACol) = Value;
    Invalidate();
}
void TStringKarstGrid::SetFixedAlignCol(int ACol, TMyAlign Value)
{
    slotAt(fixedAlignCol_, ACol) = Value;
    Invalidate();
}
void TStringKarstGrid::SetAlignRow(int ARow, TMyAlign Value)
{
    slotAt(alignRow_, ARow) = Value;
    Invalidate();
}
void TStringKarstGrid::SetFixedAlignRow(int ARow, TMyAlign Value)
{
    slotAt(fixedAlignRow_, ARow) = Value;
    Invalidate();
}

// Same order of precedence, but without separate lists for fixed cells. With column 2 set to false
// and row 5 to true, cell (2, 5) is not editable; only an entry for the cell itself could change
// that.
bool TStringKarstGrid::GetEditCell(int ACol, int ARow) const
{
    if (auto* v = cellValueAt(editCell_, ACol, ARow)) return *v;
    if (auto* v = valueAt(editCol_, ACol)) return *v;
    if (auto* v = valueAt(editRow_, ARow)) return *v;
    return editable_;
}

void TStringKarstGrid::SetEditCell(int ACol, int ARow, bool Value)
{
    cellSlotAt(editCell_, ACol, ARow) = Value;
    Invalidate();
}
void TStringKarstGrid::SetEditCol(int ACol, bool Value)
{
    slotAt(editCol_, ACol) = Value;
    Invalidate();
}
// Reports the column's own entry and true when there is none; unlike GetEditCell it looks neither
// at the row entries nor at editable_.
bool TStringKarstGrid::GetEditCol(int ACol) const
{
    auto* v = valueAt(editCol_, ACol);
    return v ? *v : true;
}
void TStringKarstGrid::SetEditRow(int ARow, bool Value)
{
    slotAt(editRow_, ARow) = Value;
    Invalidate();
}

// Returns the stored font itself, not a copy, so changing the result affects every cell that uses
// the same font. Nothing is created here, which makes it the getter to use for reading.
TFont* TStringKarstGrid::GetCellFont(int ACol, int ARow) const
{
    if (auto* v = cellValueAt(fontCell_, ACol, ARow)) return const_cast<TMyFont*>(v);
    bool fixed = IsFixedCell(ACol, ARow);
    if (auto* v = valueAt(fixed ? fontFixedCol_ : fontCol_, ACol)) return const_cast<TMyFont*>(v);
    if (auto* v = valueAt(fixed ? fontFixedRow_ : fontRow_, ARow)) return const_cast<TMyFont*>(v);
    return Font;
}

// Creates the cell's font on first access, and from then on it hides column, row and grid fonts,
// even if the caller only reads it. The column and row getters below work alike for their own
// level.
TMyFont* TStringKarstGrid::GetFontCell(int ACol, int ARow)
{
    auto& s = cellSlotAt(fontCell_, ACol, ARow);
    if (!s) s.reset(newFont());
    return s.get();
}
TMyFont* TStringKarstGrid::GetFontCol(int ACol)
{
    auto& s = slotAt(fontCol_, ACol);
    if (!s) s.reset(newFont());
    return s.get();
}
TMyFont* TStringKarstGrid::GetFontFixedCol(int ACol)
{
    auto& s = slotAt(fontFixedCol_, ACol);
    if (!s) s.reset(newFont());
    return s.get();
}
TMyFont* TStringKarstGrid::GetFontRow(int ARow)
{
    auto& s = slotAt(fontRow_, ARow);
    if (!s) s.reset(newFont());
    return s.get();
}
TMyFont* TStringKarstGrid::GetFontFixedRow(int ARow)
{
    auto& s = slotAt(fontFixedRow_, ARow);
    if (!s) s.reset(newFont());
    return s.get();
}
// Removes the cell's own font, so GetCellFont falls back to the column, row or grid. A pointer
// obtained earlier from GetFontCell must not be used after this. Positions without an entry are
// accepted and do not grow the lists.
void TStringKarstGrid::ResetFontCell(int ACol, int ARow)
{
    if (ACol >= 0 && ACol < int(fontCell_.size()) && ARow >= 0 && ARow < int(fontCell_[ACol].size()))
        fontCell_[ACol][ARow].reset();
    Invalidate();
}

// Looks up cell, column, row and then the grid's default, with separate lists for fixed cells.
const TMyBrush* TStringKarstGrid::GetCellBrush(int ACol, int ARow) const
{
    if (auto* v = cellValueAt(brushCell_, ACol, ARow)) return v;
    bool fixed = IsFixedCell(ACol, ARow);
    if (auto* v = valueAt(fixed ? brushFixedCol_ : brushCol_, ACol)) return v;
    if (auto* v = fixed ? valueAt(brushFixedRow_, ARow) : valueAt(brushRow_, ARow)) return v;
    if (fixed) return fixedBrush_.get();
    // The grid's brush is refilled from the current colour at each look-up, so a change of the
    // grid colour needs no update here. All cells without their own setting receive this same
    // object.
    const_cast<TMyBrush&>(gridBrush_).InitFrom(GetColor(), bsSolid);
    return &gridBrush_;
}

// As with fonts, asking for the brush creates one for the cell, which then overrides column, row
// and grid. Painting goes through GetCellBrush, which creates none.
TMyBrush* TStringKarstGrid::GetBrushCell(int ACol, int ARow)
{
    auto& s = cellSlotAt(brushCell_, ACol, ARow);
    if (!s) s.reset(newBrush());
    return s.get();
}
TMyBrush* TStringKarstGrid::GetBrushCol(int ACol)
{
    auto& s = slotAt(brushCol_, ACol);
    if (!s) s.reset(newBrush());
    return s.get();
}
TMyBrush* TStringKarstGrid::GetBrushFixedCol(int ACol)
{
    auto& s = slotAt(brushFixedCol_, ACol);
    if (!s) s.reset(newBrush());
    return s.get();
}
TMyBrush* TStringKarstGrid::GetBrushRow(int ARow)
{
    auto& s = slotAt(brushRow_, ARow);
    if (!s) {
        s.reset(newBrush());
    } else if (s.use_count() > 1) {
        // A shared brush: the row gets a copy of its own to change.
        std::shared_ptr<TMyBrush> own(newBrush());
        if (s->IsChanged()) {
            // The copy's handler is taken off while Assign runs, so that copying triggers no
            // repaint, and is put back for the caller's later changes.
            auto notify = std::move(own->OnChange);
            own->Assign(*s);
            own->OnChange = std::move(notify);
        } else {
            own->InitFrom(s->GetColor(), s->GetStyle());
        }
        s = std::move(own);
    }
    return s.get();
}
TMyBrush* TStringKarstGrid::GetBrushFixedRow(int ARow)
{
    auto& s = slotAt(brushFixedRow_, ARow);
    if (!s) s.reset(newBrush());
    return s.get();
}

TColor TStringKarstGrid::GetColorCell(int ACol, int ARow) const { return GetCellBrush(ACol, ARow)->GetColor(); }
// Goes through GetBrushCell, so the cell keeps its own brush and no longer follows later column or
// row colours.
void TStringKarstGrid::SetColorCell(int ACol, int ARow, TColor Color) { GetBrushCell(ACol, ARow)->SetColor(Color); }
// Rows of equal colour share one brush, so colouring 1000 rows in two colours needs two brushes
// rather than 1000. A brush in the shared list always has at least two owners once a row uses it,
// so a count of 1 means that it belongs to this row alone.
void TStringKarstGrid::SetColorRow(int ARow, TColor Color)
{
    auto& s = slotAt(brushRow_, ARow);
    // A brush of the row's own (a caller may hold it) changes in place.
    if (s && s.use_count() == 1) {
        s->SetColor(Color);
        return;
    }
    auto shared = std::find_if(sharedRowBrushes_.begin(), sharedRowBrushes_.end(),
                               [Color](const std::shared_ptr<TMyBrush>& b) { return b->GetColor() == Color; });
    if (shared == sharedRowBrushes_.end()) {
        std::shared_ptr<TMyBrush> b(newBrush());
        // Detached while the colour is set, because its handler would repaint the whole grid; the
        // one row that changes is repainted below.
        auto notify = std::move(b->OnChange);
        b->SetColor(Color);
        b->OnChange = std::move(notify);
        sharedRowBrushes_.push_back(std::move(b));
        // The iterator is taken again, since push_back may have moved the list's storage.
        shared = sharedRowBrushes_.end() - 1;
    }
    // Setting a row to the shared colour it already has neither replaces the brush nor repaints,
    // which keeps repeated colouring cheap.
    if (s != *shared) {
        s = *shared;
        InvalidateRow(ARow);
    }
}
// Tells only the row's own colour or else the grid's; cell and column brushes are not considered.
TColor TStringKarstGrid::GetColorRow(int ARow) const
{
    auto* v = valueAt(brushRow_, ARow);
    return v ? v->GetColor() : GetColor();
}

// Follows the order cell, column, row, grid, and fixed cells have no lists of their own.
TColor TStringKarstGrid::GetSelectedColorCell(int ACol, int ARow) const
{
    if (auto* v = cellValueAt(selColorCell_, ACol, ARow)) return *v;
    if (auto* v = valueAt(selColorCol_, ACol)) return *v;
    if (auto* v = valueAt(selColorRow_, ARow)) return *v;
    return selectedCellColor_;
}
void TStringKarstGrid::SetSelectedColorCell(int ACol, int ARow, TColor Value)
{
    cellSlotAt(selColorCell_, ACol, ARow) = Value;
    Invalidate();
}
void TStringKarstGrid::SetSelectedColorCol(int ACol, TColor Value)
{
    slotAt(selColorCol_, ACol) = Value;
    Invalidate();
}
void TStringKarstGrid::SetSelectedColorRow(int ARow, TColor Value)
{
    slotAt(selColorRow_, ARow) = Value;
    Invalidate();
}

std::string TStringKarstGrid::GetHintCell(int ACol, int ARow) const
{
    auto* v = cellValueAt(hintCell_s_, ACol, ARow);
    return v ? *v : std::string();
}
void TStringKarstGrid::SetHintCell(int ACol, int ARow, const std::string& Value)
{
    // No repaint is needed, as the hint is read only when a tooltip is asked for.
    cellSlotAt(hintCell_s_, ACol, ARow) = Value;
}

// ---- properties ----------------------------------------------------------------
void TStringKarstGrid::SetAlignment(const TMyAlign& v)
{
    alignment_ = v;
    Invalidate();
}

void TStringKarstGrid::SetFixedColor(const TColor& v)
{
    TSStringGrid::SetFixedColor(v);
    // The brush exists only once the constructor body has run, hence the test; from then on it has
    // to follow the property, because fixed cells are painted with the brush.
    if (fixedBrush_) fixedBrush_->SetColor(v);
    Invalidate();
}

void TStringKarstGrid::SetSelectedCellColor(const TColor& v)
{
    selectedCellColor_ = v;
    Invalidate();
}

void TStringKarstGrid::SetSelectedFontColor(const TColor& v)
{
    selectedFontColor_ = v;
    Invalidate();
}

void TStringKarstGrid::SetDrawSelection(const bool& v)
{
    drawSelection_ = v;
    Invalidate();
}

void TStringKarstGrid::SetShowTwoHead(const bool& v)
{
    showTwoHead_ = v;
    Invalidate();
}

// ---- structure -------------------------------------------------------------------
template <class F>
void TStringKarstGrid::forEachColumnList(F f)
{
    // These are the lists that shift when a column is inserted, moved or exchanged. A new
    // attribute with a column index must be added here, or its values stay behind at the old
    // column. The callable must be generic, since the element types differ.
    f(alignCol_);
    f(fixedAlignCol_);
    f(editCol_);
    f(fontCol_);
    f(fontFixedCol_);
    f(brushCol_);
    f(brushFixedCol_);
    f(selColorCol_);
    // The cell lists are indexed by column first.
    f(alignCell_);
    f(editCell_);
    f(fontCell_);
    f(brushCell_);
    f(selColorCell_);
    f(hintCell_s_);
}

// Covers the lists indexed by row alone. Row operations must also call forEachCellList, because
// the rows of the cell lists lie inside each column.
template <class F>
void TStringKarstGrid::forEachRowList(F f)
{
    f(alignRow_);
    f(fixedAlignRow_);
    f(editRow_);
    f(fontRow_);
    f(fontFixedRow_);
    f(brushRow_);
    f(brushFixedRow_);
    f(selColorRow_);
}

template <class F>
void TStringKarstGrid::forEachCellList(F f)
{
    // Hands over each column's inner list, so the callable sees entries indexed by row. Columns
    // without entries have short or empty lists, which the entry helpers accept.
    auto each = [&](auto& cl) {
        for (auto& column : cl) f(column);
    };
    each(alignCell_);
    each(editCell_);
    each(fontCell_);
    each(brushCell_);
    each(selColorCell_);
    each(hintCell_s_);
}

// Adds a column at the end and moves it into place. Inserting at 2 in a grid of 5 columns makes 6,
// moves the blank column 5 to 2 and pushes the former 2 to 4 on to 3 to 5. An index inside the
// fixed columns is raised to the first scrolling one; one equal to the column count appends.
void TStringKarstGrid::InsertColumn(int Index)
{
    if (Index < GetFixedCols()) Index = GetFixedCols();
    if (Index > GetColCount()) throw EInvalidGridOperation("Grid index out of range");
    SetColCount(GetColCount() + 1);
    forEachColumnList([&](auto& v) { insertEntry(v, Index); });
    int last = GetColCount() - 1;
    // The column about to be moved in must be blank, so leftover texts are removed; testing first
    // avoids writes to cells that are already empty.
    for (int r = 0; r < GetRowCount(); ++r)
        if (!GetCells(last, r).empty()) SetCells(last, r, {});
    // Only the texts move here. ColumnMoved would shift the attribute lists a second time, after
    // insertEntry has already opened the gap in them.
    MoveColumnTexts(last, Index);
    Invalidate();
}

void TStringKarstGrid::InsertRow(int Index)
{
    if (Index < GetFixedRows()) Index = GetFixedRows();
    if (Index > GetRowCount()) throw EInvalidGridOperation("Grid index out of range");
    SetRowCount(GetRowCount() + 1);
    // Row attributes and the row entries within each cell list must shift together, or fonts,
    // colours and edit settings would no longer match the texts.
    forEachRowList([&](auto& v) { insertEntry(v, Index); });
    forEachCellList([&](auto& v) { insertEntry(v, Index); });
    int last = GetRowCount() - 1;
    for (int c = 0; c < GetColCount(); ++c)
        if (!GetCells(c, last).empty()) SetCells(c, last, {});
    MoveRowTexts(last, Index);
    Invalidate();
}

// Keeps the attributes with their column before the base class handles the move. Columns between
// the two positions shift by one, as in moveEntry.
void TStringKarstGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex) return;
    forEachColumnList([&](auto& v) { moveEntry(v, FromIndex, ToIndex); });
    TSStringGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringKarstGrid::RowMoved(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex) return;
    forEachRowList([&](auto& v) { moveEntry(v, FromIndex, ToIndex); });
    forEachCellList([&](auto& v) { moveEntry(v, FromIndex, ToIndex); });
    TSStringGrid::RowMoved(FromIndex, ToIndex);
}

// Swaps texts and attributes of two columns, while those between them stay where they are, unlike
// a move.
void TStringKarstGrid::ExchangeCols(int A, int B)
{
    if (A == B) return;
    ExchangeColumnTexts(A, B);
    forEachColumnList([&](auto& v) { swapEntries(v, A, B); });
    Invalidate();
}

// ---- painting ----------------------------------------------------------------------
bool TStringKarstGrid::isSelectedColumn(int col) const { return MaskedCols.IndexOf(std::to_string(col)) >= 0; }

// Produces the text that is painted and measured, leaving the stored cell untouched. The sign
// change comes first and the mask last, so a masked column shows the same stars whatever its
// figures are.
std::string TStringKarstGrid::DisplayText(int ACol, int ARow)
{
    std::string text = GetCells(ACol, ARow);
    if (OnCheckRedDispaly) {
        bool red = false;
        int digits = 0;
        OnCheckRedDispaly(this, ACol, ARow, red, digits);
        if (red) {
            // The number negated, in its shortest form; no text for a
            // cell that is not a number.
            std::string src = text.empty() ? std::string("0") : text;
            double v = 0;
            if (TryStrToFloat(Trim(src), v)) {
                v = -v;
                // Negating 0 gives a negative zero, which compares equal to 0 and is replaced by a
                // plain one.
                if (v == 0) v = 0;   // no "-0"
                text = FloatToStr(v);
            } else {
                text.clear();
            }
        }
    }
    // Row 0 stays readable as the heading, and blank cells stay blank instead of suggesting a
    // value.
    if (ARow > 0 && isSelectedColumn(ACol) && !isBlank(text)) text = "***";
    return text;
}

void TStringKarstGrid::paintCell(int ACol, int ARow, TRect R, TGridDrawState S)
{
    TCanvas* c = Canvas;
    c->Font->Assign(*GetCellFont(ACol, ARow));
    const TMyBrush* b = GetCellBrush(ACol, ARow);
    c->Brush->Color = b->GetColor();
    c->Brush->Style = b->GetStyle();
    auto opts = GetOptions();
    // The focused cell keeps its normal colours unless an option asks for it to be drawn as
    // selected or whole rows are selected.
    if (drawSelection_ && S.Contains(gdSelected) &&
        (!S.Contains(gdFocused) || opts.Contains(goDrawFocusSelected) || opts.Contains(goRowSelect))) {
        c->Brush->Color = GetSelectedColorCell(ACol, ARow);
        c->Font->Color = selectedFontColor_;
    }
    // Fixed columns after column 0 follow their row below the heading: highlighted on the current
    // row, otherwise in the row's colour. This overrides the cell and column brushes and the
    // selection colour chosen above.
    if (ACol > 0 && ACol < GetFixedCols() && ARow > 0) {
        c->Brush->Color = ARow == GetRow() ? clHighlight : GetColorRow(ARow);
    }
    c->FillRect(R);
    // The background is filled by now; a clear brush lets the text be drawn over it without
    // filling again.
    c->Brush->Style = bsClear;
    std::string text = DisplayText(ACol, ARow);
    if (text.empty()) return;
    // Lines end at carriage returns; a line feed right after one is dropped.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb" gives the lines "a" and "b". A line feed without a carriage return before it
        // does not split the text.
        if (text[i] == '\r') {
            lines.push_back(cur);
            cur.clear();
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += text[i];
        }
    }
    // The rest after the last carriage return is always added, so text without any break still
    // gives one line.
    lines.push_back(cur);
    TMyAlign align = GetAlignCell(ACol, ARow);
    int y = R.Top + 2;
    for (const auto& line : lines) {
        int w = c->TextWidth(line);
        // A line wider than its cell starts at the left edge whatever its
        // alignment: the clip then takes its end, never the leading digits
        // and sign of a figure too long for a narrow column.
        const bool fits = w <= R.Right - R.Left - 4;
        int x = fits && align == TMyAlign::alRight    ? R.Right - w - 2
                : fits && align == TMyAlign::alCenter ? R.Left + (R.Right - R.Left - w) / 2
                                                      : R.Left + 2;
        c->TextRect(R, x, y, line);
        y += c->TextHeight(line);
        // Lines that would begin at or below the bottom edge are not drawn.
        if (y >= R.Bottom) break;
    }
}

void TStringKarstGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    if (!GetDefaultDrawing()) {
        TSStringGrid::DrawCell(ACol, ARow, ARect, AState);
        return;
    }
    // With a two-level heading, row 0 is not painted here, and OnDrawCell does not fire for it
    // either.
    if (showTwoHead_ && ARow == 0) return;
    // This also catches exceptions from an OnCheckRedDispaly handler, which runs inside
    // DisplayText. OnDrawCell still fires afterwards, so its additions appear even on such a cell.
    try {
        paintCell(ACol, ARow, ARect, AState);
    } catch (...) {
        // A cell that fails to paint stays as far as it got.
    }
    Fire(OnDrawCell, this, ACol, ARow, ARect, AState);
}

// Widens the row number column when its text would not fit, and never narrows it. A RowNumberCol
// outside the grid turns this off.
void TStringKarstGrid::FitRowNumberColumn()
{
    const int col = RowNumberCol;
    if (col < 0 || col >= GetColCount()) return;
    const int width = GetColWidths(col);
    if (width < 0) return;   // hidden
    const int first = std::max(GetFixedRows(), GetTopRow());
    // Measures one row more than is fully visible. With one fixed row, top row 11, 20 visible rows
    // and 500 rows in all, rows 11 to 31 are measured, and then row 499.
    const int last = std::min(GetRowCount() - 1, first + std::max(GetVisibleRowCount(), 1));
    TCanvas* c = Canvas;
    int need = 0;
    auto measure = [&](int row) {
        const std::string text = DisplayText(col, row);
        if (text.empty()) return;
        c->Font->Assign(*GetCellFont(col, row));
        // The painter leaves 2 pixels on either side, and the grid line.
        need = std::max(need, c->TextWidth(text) + 5);
    };
    for (int r = first; r <= last; ++r) measure(r);
    // The last row is included so that, with numbers rising down the list, the column need not
    // widen again while scrolling.
    if (GetRowCount() - 1 > last) measure(GetRowCount() - 1);
    if (need <= width) return;
    // Not the operator's sizing: no layout is saved for it.
    auto handler = std::move(OnColWidthsChanged);
    // Set to empty explicitly, because moving a handler out does not promise to leave an empty one
    // behind.
    OnColWidthsChanged = nullptr;
    SetColWidths(col, need);
    OnColWidthsChanged = std::move(handler);
}

void TStringKarstGrid::Paint()
{
    // Done before the base class paints, so that the cells are laid out with the new width in the
    // same pass.
    FitRowNumberColumn();
    TSStringGrid::Paint();
}

void TStringKarstGrid::AfterVScroll()
{
    TSStringGrid::AfterVScroll();
    // OnPaint receives "T" after a vertical scroll and "H" after a horizontal one. An exception
    // from the handler is dropped, so it cannot break off the scrolling.
    if (OnPaint) {
        try {
            OnPaint(this, "T");
        } catch (...) {
        }
    }
}

void TStringKarstGrid::AfterHScroll()
{
    TSStringGrid::AfterHScroll();
    if (OnPaint) {
        try {
            OnPaint(this, "H");
        } catch (...) {
        }
    }
}

void TStringKarstGrid::ColWidthsChanged()
{
    TSStringGrid::ColWidthsChanged();
    // Fired after the base class has dealt with the new widths; FitRowNumberColumn removes the
    // handler for its own change.
    Fire(OnColWidthsChanged, this);
}

void TStringKarstGrid::RowHeightsChanged()
{
    TSStringGrid::RowHeightsChanged();
    Fire(OnRowHeightsChanged, this);
}

// ---- hints ---------------------------------------------------------------------------
bool TStringKarstGrid::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        if (!ShowCellHints) return TSStringGrid::event(e);
        int c = -1, r = -1;
        MouseToCell(he->pos().x(), he->pos().y(), c, r);
        std::string hint = c >= 0 ? GetHintCell(c, r) : std::string();
        // A cell without a hint hides the tip of the cell before it, and the event still counts as
        // handled, so the base class shows nothing in its place.
        if (hint.empty()) {
            QToolTip::hideText();
            hintCell_ = {-1, -1};
            return true;
        }
        // Remembered so that MouseMove can hide the tip once the mouse leaves this cell.
        hintCell_ = {c, r};
        TRect cr = CellRect(c, r);
        // Places the tip 6 pixels below the cell; QToolTip expects screen coordinates.
        QPoint at = mapToGlobal(QPoint(cr.Left, cr.Bottom + 6));
        QToolTip::showText(at, Q(hint), this);
        return true;
    }
    return TSStringGrid::event(e);
}

void TStringKarstGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    // A column of -1 means that no hint is showing, which spares the cell look-up on most mouse
    // moves.
    if (hintCell_.X >= 0) {
        TGridCoord now = MouseCoord(X, Y);
        if (!(now == hintCell_)) {
            QToolTip::hideText();
            hintCell_ = {-1, -1};
        }
    }
    TSStringGrid::MouseMove(Shift, X, Y);
}

// ---- editing -------------------------------------------------------------------------
TInplaceEdit* TStringKarstGrid::CreateEditor()
{
    auto* e = new TNewInplaceEdit(this);
    // -1 marks an editor without a cell: its KeyPress ignores keys, and CanEditShow reports no
    // finished edit for it.
    e->EditCol = -1;
    e->EditRow = -1;
    return e;
}

// The default puts no limit on the input. The decimals argument is left alone, so the -1 that
// CanEditShow passes in stays in force.
void TStringKarstGrid::GetInputRule(std::string& AllowedChars, bool& IsNumber, int&)
{
    AllowedChars.clear();
    IsNumber = false;
}

// Decides whether the editor may open on the current cell and prepares it. It may run repeatedly
// for one cell, so EditCol, EditRow and BeforeEditSent record what has been reported already.
// Moving to another cell first announces the end of the former edit, then checks permission, then
// copies the input rule and looks.
bool TStringKarstGrid::CanEditShow()
{
    bool r = TSStringGrid::CanEditShow();
    auto* ed = dynamic_cast<TNewInplaceEdit*>(InplaceEditor());
    if (!ed) return r;
    const int col = GetCol(), row = GetRow();
    if (ed->EditCol != col || ed->EditRow != row) {
        // Posted, so OnAfterEdit for the cell left behind runs after this function has returned,
        // and thus after OnBeforeEdit for the new cell, which is called directly below.
        if (ed->EditCol >= 0 && ed->EditRow >= 0) PostGridMessage(WM_CELLDONE, ed->EditCol, ed->EditRow);
        ed->BeforeEditSent = false;
    }
    // Both the base class and the grid's own edit settings have to allow it.
    r = r && GetEditCell(col, row);
    if (!r) {
        // Forgetting the cell makes the next permitted call start a new edit, and keeps the former
        // cell from being reported as finished twice.
        ed->EditCol = -1;
        ed->EditRow = -1;
        SetEditorModeFlag(false);
        if (ed->isVisible()) HideEdit();
        return false;
    }
    std::string allowed;
    bool isNumber = false;
    int decimals = -1;
    GetInputRule(allowed, isNumber, decimals);
    ed->AllowedChars = allowed;
    ed->IsNumber = isNumber;
    ed->Decimals = decimals;
    ed->SetAlignment(GetAlignCell(col, row));
    ed->Font->Assign(*GetCellFont(col, row));
    ed->Color = GetColorCell(col, row);
    ed->EditCol = col;
    ed->EditRow = row;
    // OnBeforeEdit fires once per edit. The flag is reset above as soon as the editor changes
    // cell.
    if (!ed->BeforeEditSent) {
        SendGridMessage(WM_CELLBEGIN, col, row);
        ed->BeforeEditSent = true;
        // Read after OnBeforeEdit, so Escape brings back the text as that handler left it.
        ed->OldText = GetCells(col, row);
    }
    return true;
}

// Runs the message later from the event loop, and Qt drops it if the grid is destroyed first.
// Exceptions are handled inside the call, because they must not pass through the event loop.
void TStringKarstGrid::PostGridMessage(int Msg, int WParam, int LParam)
{
    QMetaObject::invokeMethod(
        static_cast<QWidget*>(this),
        [this, Msg, WParam, LParam] {
            try {
                GridMessage(Msg, WParam, LParam);
            } catch (...) {
                karst::ui::HandleCurrentException();
            }
        },
        Qt::QueuedConnection);
}

// Runs at once, and an exception from a handler reaches the caller, unlike with PostGridMessage.
void TStringKarstGrid::SendGridMessage(int Msg, int WParam, int LParam) { GridMessage(Msg, WParam, LParam); }

void TStringKarstGrid::GridMessage(int Msg, int col, int row)
{
    // Negative coordinates suppress the cell events, but editing_ is still updated.
    const bool cell = col >= 0 && row >= 0;
    switch (Msg) {
    case WM_CELLCANCEL:
        editing_ = false;
        if (cell) Fire(OnCancelEdit, this, col, row);
        break;
    case WM_CELLENTER:
        editing_ = false;
        if (cell) Fire(OnAfterEdit, this, col, row);
        if (AutoEditNextCell && cell) {
            // The search starts at the current cell, not the one in the message, so a handler that
            // moved the cursor decides where it goes on. It may add a row or column, depending on
            // AfterLastCellEdit.
            int c = GetCol(), r = GetRow();
            NextEditableCell(c, r);
            if (c >= 0 && r >= 0) {
                if (auto* ed = dynamic_cast<TNewInplaceEdit*>(InplaceEditor())) {
                    // OnAfterEdit has already fired for the cell being left. Without this reset,
                    // CanEditShow would see the change of cell and report it a second time.
                    ed->EditCol = -1;
                    ed->EditRow = -1;
                }
                SetCol(c);
                SetRow(r);
                BeginEdit();
            }
        }
        break;
    case WM_CELLDONE:
        editing_ = false;
        if (cell) Fire(OnAfterEdit, this, col, row);
        break;
    case WM_CELLBEGIN:
        if (cell) Fire(OnBeforeEdit, this, col, row);
        // Set after OnBeforeEdit, so during that handler the grid does not yet count as editing.
        editing_ = true;
        break;
    case WM_CELLRESTORE:
        // Reopens the editor with the selection that DoExit saved when the grid lost focus.
        ShowEditor();
        if (auto* ed = InplaceEditor()) {
            ed->SelStart = savedSelStart_;
            ed->SelLength = savedSelLength_;
        }
        break;
    default:
        break;
    }
}

void TStringKarstGrid::BeginEdit()
{
    ShowEditor();
    editing_ = true;
}

void TStringKarstGrid::EndEdit(bool Cancel)
{
    // Cleared first, even with no editor open, so that the flag is true afterwards only if a
    // handler starts another edit.
    editing_ = false;
    TInplaceEdit* ed = InplaceEditor();
    if (!ed || !ed->isVisible()) return;
    if (Cancel) {
        // Sends a real Escape key to the editor, so cancelling follows the same path as the
        // keyboard: the old text returns at once and OnCancelEdit follows through a posted
        // message.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(ed, &esc);
    } else {
        // The editor is hidden before OnAfterEdit runs, and that event is fired directly, so it is
        // over when EndEdit returns.
        HideEditor();
        GridMessage(WM_CELLDONE, GetCol(), GetRow());
    }
}

void TStringKarstGrid::Loaded()
{
    restoreOnEnter_ = GetOptions().Contains(goAlwaysShowEditor);
    if (InplaceEditor()) InplaceEditor()->HideEdit();
}

void TStringKarstGrid::DoExit()
{
    TInplaceEdit* ed = InplaceEditor();
    if (ed && ed->isVisible()) {
        // The selection must be read before EndEdit hides the editor.
        restoreOnEnter_ = true;
        savedSelStart_ = ed->GetSelStart();
        savedSelLength_ = ed->GetSelLength();
        EndEdit(false);
    }
    // EndEdit has cleared the flag, so after it the flag is set only if an event handler began
    // another edit, for instance to have a wrong entry corrected. The grid then takes the focus
    // back and the base class is not told of an exit.
    if (editing_) {
        SetFocus();
        return;
    }
    TSStringGrid::DoExit();
    HideEditor();
}

void TStringKarstGrid::DoEnter()
{
    TSStringGrid::DoEnter();
    // Posted so that the editor opens after the focus change is complete, and only where the
    // options keep it always shown.
    if (restoreOnEnter_ && GetOptions().Contains(goAlwaysShowEditor)) PostGridMessage(WM_CELLRESTORE);
}

void TStringKarstGrid::WMChar(char32_t& Key)
{
    // Backspace and printable characters open the editor and are passed to it. Other control
    // characters, such as Enter with 13, go to the base class.
    if (GetOptions().Contains(goEditing) && (Key == 8 || Key >= 32)) {
        ShowEditorChar(Key);
        TInplaceEdit* ed = InplaceEditor();
        // If the cell did not open for editing, the grid handles the key itself and the character
        // is not lost.
        if (!ed || !ed->isVisible()) KeyPress(Key);
        return;
    }
    TSStringGrid::WMChar(Key);
}

// ---- navigation ------------------------------------------------------------------------
void TStringKarstGrid::NextCell(T_nextcell Direction, t_lastcell AfterLast, int& ACol, int& ARow)
{
    // The first word of a direction is the step taken each time, the second the step made when a
    // row or column runs out. With 4 columns, 3 rows and one fixed of each, nc_rightdown goes from
    // (3, 1) to (1, 2); from (3, 2) it reaches the end. Fixed cells are never entered from the
    // scrolling area.
    const int lastCol = GetColCount() - 1, lastRow = GetRowCount() - 1;
    const int fc = GetFixedCols(), fr = GetFixedRows();
    int c = ACol, r = ARow;
    bool end = false;
    switch (Direction) {
    case nc_rightdown:
        if (++c > lastCol) { c = fc; ++r; }
        end = r > lastRow;
        break;
    case nc_downright:
        if (++r > lastRow) { r = fr; ++c; }
        end = c > lastCol;
        break;
    case nc_leftdown:
        if (--c < fc) { c = lastCol; ++r; }
        end = r > lastRow;
        break;
    case nc_downleft:
        if (++r > lastRow) { r = fr; --c; }
        end = c < fc;
        break;
    case nc_leftup:
        if (--c < fc) { c = lastCol; --r; }
        end = r < fr;
        break;
    case nc_upleft:
        if (--r < fr) { r = lastRow; --c; }
        end = c < fc;
        break;
    case nc_rightup:
        if (++c > lastCol) { c = fc; --r; }
        end = r < fr;
        break;
    case nc_upright:
        if (--r < fr) { r = lastRow; ++c; }
        end = c > lastCol;
        break;
    }
    if (!end) {
        ACol = c;
        ARow = r;
        return;
    }
    // Past the end the result is -1, -1 unless a case below sets another cell; lc_stop leaves it
    // so, and callers must test for it.
    ACol = ARow = -1;
    switch (AfterLast) {
    case lc_stop:
        break;
    case lc_first:
        // Starts over in the corner opposite to where the direction ends: nc_rightdown at the top
        // left, nc_leftup at the bottom right.
        switch (Direction) {
        case nc_rightdown: case nc_downright: ACol = fc; ARow = fr; break;
        case nc_leftdown: case nc_downleft: ACol = lastCol; ARow = fr; break;
        case nc_leftup: case nc_upleft: ACol = lastCol; ARow = lastRow; break;
        case nc_rightup: case nc_upright: ACol = fc; ARow = lastRow; break;
        }
        break;
    case lc_newcolrow:
        // The counts are read again after each insert, because lastCol and lastRow date from
        // before it. Directions that go down or right append; those that go up or left insert just
        // after the fixed cells.
        switch (Direction) {
        case nc_rightdown: InsertRow(GetRowCount()); ACol = fc; ARow = GetRowCount() - 1; break;
        case nc_downright: InsertColumn(GetColCount()); ACol = GetColCount() - 1; ARow = fr; break;
        case nc_leftdown: InsertRow(GetRowCount()); ACol = GetColCount() - 1; ARow = GetRowCount() - 1; break;
        case nc_downleft: InsertColumn(fc); ACol = fc; ARow = fr; break;
        case nc_leftup: InsertRow(fr); ACol = GetColCount() - 1; ARow = fr; break;
        case nc_upleft: InsertColumn(fc); ACol = fc; ARow = GetRowCount() - 1; break;
        case nc_rightup: InsertRow(fr); ACol = fc; ARow = fr; break;
        case nc_upright: InsertColumn(GetColCount()); ACol = GetColCount() - 1; ARow = GetRowCount() - 1; break;
        }
        break;
    }
}

void TStringKarstGrid::NextEditableCell(int& ACol, int& ARow)
{
    const int startCol = ACol, startRow = ARow;
    // Bound the search: a grid whose new rows never become editable would
    // otherwise grow without end.
    long guard = std::max<long>(long(GetColCount()) * GetRowCount() * 2, 64);
    int inserted = 0;
    do {
        int before = GetColCount() + GetRowCount();
        NextCell(NextCellEdit, AfterLastCellEdit, ACol, ARow);
        // A change in the sum of the counts shows that NextCell inserted something. One new row or
        // column may be searched; needing a second ends the search with no cell.
        if (GetColCount() + GetRowCount() != before && ++inserted > 1) {
            ACol = ARow = -1;
            return;
        }
        if (ACol < 0 || ARow < 0) return;
        // Back at the start after a full round: the start cell is returned without asking whether
        // it is editable.
        if (ACol == startCol && ARow == startRow) return;
        if (GetEditCell(ACol, ARow)) return;
    } while (--guard > 0);
    ACol = ARow = -1;
}

void TStringKarstGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_TAB) {
        T_nextcell dir = NextCellTab;
        if (Shift.Contains(ssShift)) {
            // Indexed by the value of the direction, so the entries must keep the order of
            // T_nextcell. Each pair is mutual: nc_rightdown gives nc_leftup and the reverse.
            static const T_nextcell reverse[] = {nc_leftup, nc_upleft, nc_rightup, nc_upright,
                                                 nc_rightdown, nc_downright, nc_leftdown, nc_downleft};
            dir = reverse[dir];
        }
        const int startCol = GetCol(), startRow = GetRow();
        int c = startCol, r = startRow;
        // Tab stops belong to columns, so about two passes over the columns are enough; 5 columns
        // allow 14 steps. The limit ends the search where no column is a stop.
        int guard = GetColCount() * 2 + 4;
        do {
            NextCell(dir, AfterLastCellTab, c, r);
            // There is no further cell in this direction, so the cursor stays where it was.
            if (c < 0 || r < 0) {
                c = startCol;
                r = startRow;
                break;
            }
        } while (!GetTabStops(c) && !(c == startCol && r == startRow) && --guard > 0);
        SetCol(c);
        SetRow(r);
        Key = 0;
        return;
    }
    // With whole rows selected there is no cell to move sideways, so these keys scroll the columns
    // instead. With Ctrl held they go to the base class.
    if (GetOptions().Contains(goRowSelect) &&
        (Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_RIGHT) && !Shift.Contains(ssCtrl)) {
        const int cw = ClientWidth();
        // Tells whether column 0 and the columns from the left one onwards are wider than the
        // window. Hidden columns, with negative widths, count as 0.
        auto overflow = [&] {
            int w = std::max(0, GetColWidths(0));
            for (int i = GetLeftCol(); i < GetColCount(); ++i) w += std::max(0, GetColWidths(i));
            return w > cw;
        };
        switch (Key) {
        case VK_END:
            if (overflow()) {
                int sum = 0, found = GetLeftCol() - 1;
                int lastFixedWidth = GetFixedCols() > 0 ? GetColWidths(GetFixedCols() - 1) : 0;
                // Adds widths from the last column backwards until one no longer fits; the column
                // after it becomes the left one. With 300 pixels, a last fixed column of 40 and
                // columns of 100 including the line, two fit into 260, so the last two are shown.
                for (int i = GetColCount() - 1; i >= GetLeftCol(); --i) {
                    sum += GetColWidths(i) + GetGridLineWidth();
                    if (sum > cw - lastFixedWidth) {
                        found = i;
                        break;
                    }
                }
                // If the last column alone is too wide, found + 1 would lie past the end, so the
                // result is limited to the last column. If all of them fit, the left column stays.
                LeftCol = std::min(found + 1, GetColCount() - 1);
            }
            break;
        case VK_HOME:
            LeftCol = GetFixedCols();
            break;
        case VK_LEFT:
            if (GetLeftCol() > GetFixedCols()) LeftCol = GetLeftCol() - 1;
            break;
        case VK_RIGHT:
            // Scrolling right stops once the remaining columns fit, so no empty space opens after
            // the last one.
            if (GetLeftCol() < GetColCount() - 1 && overflow()) LeftCol = GetLeftCol() + 1;
            break;
        }
        Key = 0;
        return;
    }
    TSStringGrid::KeyDown(Key, Shift);
}
