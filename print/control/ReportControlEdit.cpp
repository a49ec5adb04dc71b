// Editing the grid of the report control: new tables, lines and cells
// added, inserted and deleted, merging and splitting, equal widths and
// heights, the attributes of the selected cells and fitting the grid to
// the paper. Every operation that changes geometry ends with a layout pass.
#include "ReportControl.h"
#include "print/core/PrintUtils.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Print {

namespace {

// Removes `cell` from its line and frees it; merge ties to it are undone
// first so that no cell keeps a pointer to it.
void FreeCell(TReportCell* cell)
{
    if (!cell) return;
    // The owner has to forget this cell before its memory goes. The cells this one owns are not
    // deleted with it: they stay on their lines as ordinary cells, with only the pointer back to
    // the owner cleared.
    if (cell->OwnerCell) cell->OwnerCell->RemoveSlave(cell);
    for (TReportCell* s : cell->SlaveCells) s->OwnerCell = nullptr;
    cell->SlaveCells.clear();
    TReportLine* line = cell->OwnerLine;
    // The list of the line is what owns a cell, so a cell on no line is not freed here; its merge
    // ties are undone all the same.
    if (!line) return;
    auto& list = line->CellList;
    // Erasing the entry destroys the cell. Neither `cell` nor an iterator into this CellList may
    // be used afterwards, which is why callers gather the cells to drop before they call.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == cell; }), list.end());
}

int IndexOfCell(const TReportLine* line, const TReportCell* cell)
{
    // Cells are compared by address, not by content, and `line` must not be null. The -1 for a
    // cell that is not on the line is tested by the callers that may meet it.
    for (int i = 0; i < line->CellCount(); ++i)
        if (line->Cell(i) == cell) return i;
    return -1;
}

int IndexOfLine(const TReportModel& m, const TReportLine* line)
{
    for (int i = 0; i < m.LineCount(); ++i)
        if (m.Line(i) == line) return i;
    return -1;
}

// Lines that hold selected cells, in the order of first appearance.
std::vector<TReportLine*> SelectedLines(const TReportModel& m)
{
    // The result has each line once, however many of its cells are selected, so a caller that adds
    // to a height does so once a line. Cells on no line are left out.
    std::vector<TReportLine*> lines;
    for (TReportCell* c : m.SelectedCells)
        if (c->OwnerLine && std::find(lines.begin(), lines.end(), c->OwnerLine) == lines.end()) lines.push_back(c->OwnerLine);
    return lines;
}

// True when every merged block that stays keeps its lines in step: each
// of its lower lines moves sideways as far as its owner does. `shift` is how
// far a cell moves, `gone` the cells that are deleted.
bool BlocksMoveAsOne(const TReportModel& m, const std::map<const TReportCell*, int>& shift,
                     const std::vector<const TReportCell*>& gone = {})
{
    // A cell missing from `shift` counts as standing still, so callers only enter the cells of the
    // lines they touch.
    auto moved = [&](const TReportCell* c) {
        const auto it = shift.find(c);
        return it == shift.end() ? 0 : it->second;
    };
    // Blocks are reached through their owners, and cells without slaves pass at once. With an
    // owner that moves 40 pixels and a slave on another line that is not in the map, 40 meets 0
    // and the answer is false.
    for (const auto& line : m.Lines)
        for (const auto& c : line->CellList) {
            if (std::find(gone.begin(), gone.end(), c.get()) != gone.end()) continue;
            for (const TReportCell* s : c->SlaveCells)
                if (std::find(gone.begin(), gone.end(), s) == gone.end() && moved(s) != moved(c.get())) return false;
        }
    return true;
}

} // namespace

bool TReportControl::CanInsertCell() const
{
    // True here only means that no block stands in the way. InsertCell itself does nothing unless
    // exactly one cell is selected and found on its line.
    if (model_.SelectedCells.size() != 1) return true;
    const TReportCell* at = model_.SelectedCells.front();
    const TReportLine* line = at->OwnerLine;
    const int index = line ? IndexOfCell(line, at) : -1;
    if (index < 0) return true;
    // The new cell pushes the selected cell and those after it to the right,
    // on its line only.
    std::map<const TReportCell*, int> shift;
    for (int i = index; i < line->CellCount(); ++i) shift[line->Cell(i)] = at->CellWidth();
    return BlocksMoveAsOne(model_, shift);
}

// An empty selection gives no deleted cells and shifts of 0, so it is allowed. The test uses the
// same set that DeleteCells removes: the selected cells together with their slaves.
bool TReportControl::CanDeleteCells() const
{
    std::vector<const TReportCell*> gone;
    for (const TReportCell* c : model_.SelectedCells) {
        gone.push_back(c);
        gone.insert(gone.end(), c->SlaveCells.begin(), c->SlaveCells.end());
    }
    // The cells after a deleted one move left by its width, on its line.
    std::map<const TReportCell*, int> shift;
    for (const auto& line : model_.Lines) {
        // `freed` grows from left to right, so it relies on CellList being in column order. On a
        // line with widths 40, 60 and 80, deleting the second cell leaves the first at 0 and gives
        // the third a shift of -60.
        int freed = 0;
        for (const auto& c : line->CellList) {
            if (std::find(gone.begin(), gone.end(), c.get()) != gone.end()) freed += c->CellWidth();
            else shift[c.get()] = -freed;
        }
    }
    return BlocksMoveAsOne(model_, shift, gone);
}

namespace {
// True when `copies` copies of `line` may join the blocks its cells belong
// to: none of them then holds more cells than a template may.
bool LineMayJoinItsBlocks(const TReportLine* line, int copies)
{
    if (!line) return true;
    // Only cells that are slaves of a block set a limit. The sum is made in long long so that a
    // large `copies` cannot overflow before it is compared.
    for (const auto& c : line->CellList)
        if (c->OwnerCell && static_cast<long long>(c->OwnerCell->SlaveCells.size()) + copies > TReportModel::kMostMergedCells)
            return false;
    return true;
}
} // namespace

bool TReportControl::CanCombineCells() const
{
    // The block has one cell a line: its owner and a slave on each further
    // line of the selected cells and of the blocks they own.
    std::vector<const TReportLine*> lines;
    // Two selected cells on one line count once, because CombineCells folds them into a single
    // cell before it ties the lines together.
    auto count = [&](const TReportCell* c) {
        if (c->OwnerLine && std::find(lines.begin(), lines.end(), c->OwnerLine) == lines.end()) lines.push_back(c->OwnerLine);
    };
    for (const TReportCell* c : model_.SelectedCells) {
        count(c);
        for (const TReportCell* s : c->SlaveCells) count(s);
    }
    // The owner is not a slave, hence the minus one. The cast to int comes first: with nothing
    // selected the result is then -1 and passes, where an unsigned size would wrap to a huge
    // number.
    return static_cast<int>(lines.size()) - 1 <= TReportModel::kMostMergedCells;
}

bool TReportControl::CanAddLine() const
{
    // AddLine copies the last line, so it is the blocks of that line that would grow by one cell.
    // An empty grid has no block to overfill.
    return model_.LineCount() == 0 || LineMayJoinItsBlocks(model_.Line(model_.LineCount() - 1), 1);
}

bool TReportControl::CanInsertLine(int count) const
{
    // InsertLine copies the line of the first selected cell, so that line decides. `count` lets
    // SplitCellRows ask for all its new lines at once, before the first one is inserted.
    return model_.SelectedCells.empty() || LineMayJoinItsBlocks(model_.SelectedCells.front()->OwnerLine, count);
}

int TReportControl::SelectedSlaveCount() const
{
    // -1 tells the caller that there is not exactly one selected cell, as opposed to 0 for a
    // single cell that owns no others.
    if (model_.SelectedCells.size() != 1) return -1;
    return static_cast<int>(model_.SelectedCells.front()->SlaveCells.size());
}

int TReportControl::FirstSelectedLineHeight() const
{
    if (model_.SelectedCells.empty() || !model_.SelectedCells.front()->OwnerLine) return 0;
    return model_.SelectedCells.front()->OwnerLine->GetLineHeight();
}

// ---- the grid ------------------------------------------------------------------

void TReportControl::NewTable(int colCount, int rowCount)
{
    if (model_.LineCount() > 0) {
        // The question is asked only when there is a grid to lose; declining it leaves that grid
        // and the page settings untouched.
        if (!AskOkCancel("当前正在编辑状态是否需要关闭当前文件？")) return;
        ClearTable();
    }
    model_.SetPageSize(768, 1058);
    // These two sizes are in tenths of a millimetre, 2970 by 2100 for the 297 by 210 mm of A4,
    // while SetPageSize above takes pixels.
    model_.PageHeightMM = 2970;
    model_.PageWidthMM = 2100;
    model_.PaperName = "A4";
    TReportLine* first = model_.AddLine();
    first->SetLineTop(model_.TopMarginPx);
    first->LineIndex = 0;
    first->CreateCells(model_.LeftMarginPx, colCount, 768 - model_.LeftMarginPx - model_.RightMarginPx + 26);
    // AddLine places a line by the top and height of the one before it, so the first line is laid
    // out before the loop adds the others.
    model_.UpdateLayout();
    // Counting starts at 1 because the first line already exists; a `rowCount` of 0 or less
    // therefore still gives a table of one line.
    for (int i = 1; i < rowCount; ++i) AddLine();
    UpdatePageSize();
    update();
}

void TReportControl::ClearTable()
{
    // The edit is ended while the cells are still there, before the lines are dropped.
    EndEdit();
    model_.ClearLines();
    SetZoom(100);
    update();
}

void TReportControl::ClearAll()
{
    EndEdit();
    model_.ClearLines();
    // Beyond what ClearTable does, the field list and the report name go as well; the zoom is left
    // as it is.
    model_.FieldListForUpdate().Clear();
    model_.ReportName.clear();
    update();
}

void TReportControl::AddLine()
{
    // These cases are refused without a message: several selected cells, no line to copy from, or
    // a block that already holds as many cells as it may.
    if (model_.SelectedCells.size() >= 2 || model_.LineCount() == 0 || !CanAddLine()) return;
    // The pointer stays good when AddLine makes the list grow, because the list holds pointers to
    // lines and not the lines themselves. It must be taken first, though, as the last line is a
    // different one afterwards.
    TReportLine* last = model_.Line(model_.LineCount() - 1);
    TReportLine* line = model_.AddLine();
    line->SetLineTop(last->LineTop() + last->GetLineHeight());
    line->CopyLine(*last, false);
    line->LineIndex = model_.LineCount() - 1;
    model_.UpdateLayout();
    update();
}

void TReportControl::InsertLine()
{
    if (model_.SelectedCells.empty() || !CanInsertLine()) return;
    TReportLine* at = model_.SelectedCells.front()->OwnerLine;
    const int index = IndexOfLine(model_, at);
    if (index < 0) return;
    auto line = std::make_unique<TReportLine>(&model_);
    // The copy takes the top of the line it is put before; the layout pass then moves the old line
    // and those below it down.
    line->SetLineTop(at->LineTop());
    line->CopyLine(*at, true);
    // The new line goes above the selected one, and the selection stays on the old line.
    // SplitCellRows counts on this when it calls here several times.
    model_.Lines.insert(model_.Lines.begin() + index, std::move(line));
    model_.UpdateLayout();
    update();
}

void TReportControl::AddCell()
{
    if (model_.SelectedCells.size() != 1) return;
    TReportLine* line = model_.SelectedCells.front()->OwnerLine;
    if (!line || line->CellCount() == 0) return;
    // Taken before the new cell is added, since from then on the last cell of the line is the new
    // one itself.
    TReportCell* last = line->Cell(line->CellCount() - 1);
    const int right = last->CellLeft() + last->CellWidth();
    TReportCell* cell = line->AddCell();
    cell->CopyFormat(*last, false);
    // Shaped like the last cell, but a cell of this line alone: where the
    // last cell belongs to a block merged from the line above, the new one
    // joining it would give the block two cells on one line, and its
    // rectangle would reach over the line below.
    if (cell->OwnerCell) cell->OwnerCell->RemoveSlave(cell);
    cell->SetCellLeft(right);
    model_.UpdateLayout();
    update();
}

void TReportControl::InsertCell()
{
    if (model_.SelectedCells.size() != 1) return;
    TReportCell* at = model_.SelectedCells.front();
    TReportLine* line = at->OwnerLine;
    const int index = line ? IndexOfCell(line, at) : -1;
    // CopyFormat can tie the new cell to the block of the cell it copies, as AddCell shows. A
    // slave as `at` has been refused by this test, because only its own line would move.
    if (index < 0 || !CanInsertCell()) return;
    TReportCell* cell = line->InsertCell(index);
    cell->CopyFormat(*at, false);
    model_.UpdateLayout();
    update();
}

void TReportControl::DeleteCells()
{
    if (!CanDeleteCells()) return;
    EndEdit();
    // A copy is walked because UnselectCell changes the selection during the loop.
    std::vector<TReportCell*> selected = model_.SelectedCells;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        TReportCell* cell = *it;
        std::vector<TReportCell*> slaves;
        // Swapping the list out first means that freeing a slave cannot alter the list being
        // walked. With OwnerCell cleared as well, FreeCell has no tie left to undo for it.
        slaves.swap(cell->SlaveCells);
        for (TReportCell* s : slaves) {
            s->OwnerCell = nullptr;
            FreeCell(s);
        }
        // The selection has to let go of the cell while the pointer is still valid.
        UnselectCell(cell);
        FreeCell(cell);
    }
    model_.SelectedCells.clear();
    // It may point at one of the cells just freed.
    model_.LastSelectedCell = nullptr;
    model_.UpdateLayout();
    auto& lines = model_.Lines;
    // Lines that lost their last cell are removed, and a second layout pass then closes the gap
    // they leave.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l->CellCount() == 0; }), lines.end());
    model_.UpdateLayout();
    update();
}

void TReportControl::DeleteLines()
{
    EndEdit();
    // The lines are read from the selection, so they must be gathered before it is cleared.
    std::vector<TReportLine*> marked = SelectedLines(model_);
    ClearSelection();
    model_.LastSelectedCell = nullptr;
    // Going from the last line up keeps the indexes still to be visited unchanged by the erase.
    for (int i = model_.LineCount() - 1; i >= 0; --i) {
        TReportLine* line = model_.Line(i);
        if (std::find(marked.begin(), marked.end(), line) == marked.end()) continue;
        // Blocks may reach beyond the deleted lines. A slave leaves the block of its owner, and an
        // owner lets go of its slaves, so that no surviving cell refers to one destroyed with its
        // line.
        for (auto& c : line->CellList) {
            if (c->OwnerCell) c->OwnerCell->RemoveSlave(c.get());
            else if (c->IsOwner()) c->RemoveAllSlaves();
        }
        model_.Lines.erase(model_.Lines.begin() + i);
    }
    model_.UpdateLayout();
    update();
}

void TReportControl::CombineCells()
{
    auto& sel = model_.SelectedCells;
    if (sel.size() < 2 || !CanCombineCells()) return;
    EndEdit();
    // The spans below are compared through CellRect, which is only current after a layout pass.
    model_.UpdateLayout();
    // The slaves of the selected cells join the selection.
    const std::vector<TReportCell*> first = sel;
    // The loop runs over the copy `first` because push_back may move the storage of `sel`. A
    // merged cell thus brings in its lower lines, and its whole block is measured and merged.
    for (TReportCell* c : first)
        for (TReportCell* s : c->SlaveCells)
            if (!IsCellSelected(s)) sel.push_back(s);
    // Per line: the smallest left edge and the largest right edge of its
    // selected cells; every such line must span the same columns.
    struct Span { int Left = 65535, Right = 0; bool Any = false; };
    std::vector<Span> spans(static_cast<std::size_t>(model_.LineCount()));
    int left = -1, right = -1, lastLine = -1;
    for (int i = 0; i < model_.LineCount(); ++i) {
        Span& sp = spans[static_cast<std::size_t>(i)];
        for (auto& c : model_.Line(i)->CellList)
            if (IsCellSelected(c.get())) {
                sp.Any = true;
                sp.Left = std::min(sp.Left, c->CellRect.Left);
                sp.Right = std::max(sp.Right, c->CellRect.Right);
            }
        if (!sp.Any) continue;
        if (left < 0) {
            left = sp.Left;
            right = sp.Right;
        } else if (sp.Left != left || sp.Right != right || lastLine != i - 1) {
            return;   // not one rectangle (other columns, or a line between): nothing is merged
        }
        lastLine = i;
    }
    std::vector<TReportCell*> keepers;
    for (int i = 0; i < model_.LineCount(); ++i) {
        if (!spans[static_cast<std::size_t>(i)].Any) continue;
        TReportLine* line = model_.Line(i);
        TReportCell* keeper = nullptr;
        std::vector<TReportCell*> drop;
        for (auto& c : line->CellList) {
            if (!IsCellSelected(c.get())) continue;
            if (!keeper) keeper = c.get();
            else {
                // The leftmost selected cell takes over the widths of the others, so cells of 40,
                // 60 and 50 become one of 150 and the rest of the line stays in place.
                keeper->SetCellWidth(keeper->CellWidth() + c->CellWidth());
                drop.push_back(c.get());
            }
        }
        for (TReportCell* d : drop) {
            // Cells are dropped after the walk over CellList, which FreeCell changes, and each
            // leaves the selection before its memory goes.
            sel.erase(std::remove(sel.begin(), sel.end(), d), sel.end());
            FreeCell(d);
        }
        if (keeper) keepers.push_back(keeper);
    }
    if (keepers.empty()) return;
    // The topmost keeper owns the block and each further line gives one slave. When all cells were
    // on one line there is no slave, only a wider cell.
    for (std::size_t k = 1; k < keepers.size(); ++k) keepers.front()->AddSlave(keepers[k]);
    sel.clear();
    model_.LastSelectedCell = nullptr;
    SelectCell(keepers.front());
    model_.UpdateLayout();
    update();
}

void TReportControl::SplitCellRows(int count)
{
    if (model_.SelectedCells.size() != 1) return;
    EndEdit();
    TReportCell* c = model_.SelectedCells.front();
    if (count > 1 && c->IsOwner()) {
        // A block is taken apart into the cells it already has, one a line; `count` only has to be
        // above 1 and does not set the number of rows.
        for (TReportCell* s : c->SlaveCells) s->OwnerCell = nullptr;
        c->RemoveAllSlaves();
        model_.UpdateLayout();
    } else if (count > 1 && CanInsertLine(count - 1)) {
        TReportLine* line = c->OwnerLine;
        // Each call puts a copy above the line of `c`, which ends up as the lowest. With `count` 3
        // and the line at index 4, it moves to index 6, so `bottom` is 6 and `top` 4.
        for (int i = 1; i < count; ++i) InsertLine();
        const int bottom = IndexOfLine(model_, line);
        const int top = bottom - (count - 1);
        const int own = IndexOfCell(line, c);
        std::vector<int> positions;
        // Each column but that of `c` is merged over the lines again, so only the chosen cell
        // looks split. With four cells and `own` 1, the order is 2, 3, 0.
        for (int j = own + 1; j < line->CellCount(); ++j) positions.push_back(j);
        for (int j = 0; j < own; ++j) positions.push_back(j);
        for (int j : positions) {
            auto& sel = model_.SelectedCells;
            sel.clear();
            TReportCell* topCell = j < model_.Line(top)->CellCount() ? model_.Line(top)->Cell(j) : nullptr;
            // Where the top copy already belongs to a block from above, its owner is selected too,
            // and CombineCells then takes in the entire block instead of cutting it.
            if (topCell && topCell->OwnerCell) sel.push_back(topCell->OwnerCell);
            for (int k = top; k <= bottom; ++k) {
                TReportLine* l = model_.Line(k);
                if (j < l->CellCount() && !IsCellSelected(l->Cell(j))) sel.push_back(l->Cell(j));
            }
            CombineCells();
        }
        model_.SelectedCells.clear();
        // The merges above used the selection as their input, so it is set back to the cell the
        // user had chosen.
        SelectCell(c);
    }
    SetZoom(100);
}

void TReportControl::SplitCellColumns(int count)
{
    EndEdit();
    model_.UpdateLayout();
    const std::vector<TReportCell*> selected = model_.SelectedCells;
    for (TReportCell* c : selected) {
        // The width is read from the rectangle, which the layout pass above has brought up to
        // date.
        const int w = c->CellRect.Right - c->CellRect.Left;
        const std::vector<int> widths = CellSplitWidths(w, count);
        // The number of pieces is what CellSplitWidths returned, not `count`.
        const int n = static_cast<int>(widths.size());
        const int piece = widths.front();
        c->SetCellWidth(piece);
        for (TReportCell* s : c->SlaveCells) s->SetCellWidth(piece);
        TReportLine* line = c->OwnerLine;
        const std::vector<TReportCell*> slaves = c->SlaveCells;
        for (int k = 1; k < n; ++k) {
            const bool last = IndexOfCell(line, c) == line->CellCount() - 1;
            // Each new piece goes directly after `c` and pushes the earlier ones to the right.
            // Should the widths be 33, 33 and 34, the cells stand as 33, 34, 33, and the partners
            // on the lower lines follow the same order.
            TReportCell* cell = last ? line->AddCell() : line->InsertCell(IndexOfCell(line, c) + 1);
            cell->CopyFormat(*c, false);
            cell->SetCellText(std::string());
            cell->SetCellWidth(k == n - 1 ? widths.back() : piece);
            // Each piece's partner stands directly after its slave, so the
            // block's lines keep the same columns even where a lower line
            // goes on to the right of the block.
            for (TReportCell* s : slaves) {
                TReportLine* sl = s->OwnerLine;
                TReportCell* partner = sl->InsertCell(IndexOfCell(sl, s) + 1);
                partner->CopyFormat(*cell, false);
                partner->SetCellWidth(cell->CellWidth());
                // The partner becomes a slave of the new piece, so each column cut from a block is
                // a block over the same lines.
                cell->AddSlave(partner);
            }
        }
    }
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellsWidthEqual()
{
    if (model_.SelectedCells.size() < 2) return;
    for (TReportLine* line : SelectedLines(model_)) {
        std::vector<TReportCell*> cells;
        int sum = 0;
        for (auto& c : line->CellList)
            if (IsCellSelected(c.get())) {
                cells.push_back(c.get());
                sum += c->CellWidth();
            }
        const int n = static_cast<int>(cells.size());
        if (n > 1) {
            for (TReportCell* c : cells) c->SetCellWidth(sum / n);
            // The division drops a remainder, which the last cell takes up so that the line keeps
            // its length: a sum of 100 over three cells gives 33, 33 and 34.
            cells.back()->SetCellWidth(sum - (n - 1) * (sum / n));
            // A cell merged over lines below is as wide on each of them.
            for (TReportCell* c : cells)
                for (TReportCell* s : c->SlaveCells) s->SetCellWidth(c->CellWidth());
        }
    }
    ClearSelection();
    model_.LastSelectedCell = nullptr;
    model_.UpdateLayout();
    update();
}

void TReportControl::SetLinesHeightEqual()
{
    if (model_.SelectedCells.size() < 2) return;
    const std::vector<TReportLine*> lines = SelectedLines(model_);
    int sum = 0;
    for (TReportLine* l : lines) sum += l->GetLineHeight();
    ClearSelection();
    model_.LastSelectedCell = nullptr;
    // The average is rounded down, so heights of 30 and 41 both become 35. Dividing inside the
    // loop also means that an empty list of lines is never a divisor.
    for (TReportLine* l : lines) l->SetLineHeight(sum / static_cast<int>(lines.size()));
    model_.UpdateLayout();
    update();
}

void TReportControl::SetLineHeight(int height)
{
    for (TReportCell* c : model_.SelectedCells) {
        if (c->OwnerLine) c->OwnerLine->SetLineHeight(height);
        model_.UpdateLayout();
    }
    update();
}

void TReportControl::ChangeLineHeight(int delta)
{
    if (model_.SelectedCells.empty()) return;
    // Going by lines applies `delta` once to each: three selected cells on one line with a `delta`
    // of 5 make it 5 higher, not 15.
    for (TReportLine* l : SelectedLines(model_)) l->SetLineHeight(l->GetLineHeight() + delta);
    model_.UpdateLayout();
    update();
}

void TReportControl::FitToPaper(bool ask)
{
    if (ask && !AskOkCancel("你是否需要根据打印纸张大小对报表单元格大小进行自动调整？")) return;
    EndEdit();
    const int right = model_.PageWidth() - model_.RightMarginPx;
    const int target = right - model_.LeftMarginPx;
    for (auto& line : model_.Lines) {
        const int oldWidth = line->GetLineRect().Right - line->LineRect.Left;
        // `oldWidth` is the divisor of the scaling below, so lines without width or cells are
        // passed over.
        if (oldWidth <= 0 || line->CellCount() == 0) continue;
        line->LineRect.Right = right;
        const int n = line->CellCount();
        // Each cell's right edge is scaled from where it stood in the line,
        // so that edges which lined up across lines (the columns of a block
        // merged over lines among them) still line up; a cell that ended
        // up narrower by rounding each width on its own left a merged
        // block a pixel beside its lower cells.
        long long oldRight = 0;
        int newRight = 0;
        for (int i = 0; i < n; ++i) {
            TReportCell* c = line->Cell(i);
            oldRight += c->CellWidth();
            // Widths of 100, 200 and 100 on a line of 400 scaled to 600 give the edges 150, 450
            // and 600, and so the widths 150, 300 and 150.
            const int edge = static_cast<int>(std::nearbyint(static_cast<double>(oldRight) * target / oldWidth));
            // A cell never becomes narrower than the 10 pixels every cell
            // keeps, however much the line has to shrink.
            if (i == 0) {
                c->SetCellWidth(edge);
            } else {
                TReportCell* prev = line->Cell(i - 1);
                c->SetCellLeft(prev->CellLeft() + prev->CellWidth());
                // The last cell takes whatever is left up to the margin, so rounding and minimum
                // widths before it do not add up to a line that ends short or long.
                c->SetCellWidth(i == n - 1 ? right - c->CellLeft() : edge - newRight);
            }
            newRight = edge;
            // A new width can change how the text breaks, so cell heights are worked out again
            // here and the line height after them.
            c->CalcHeight();
            c->CalcTextRect();
        }
        line->CalcLineHeight();
    }
    model_.UpdateLayout();
    update();
}

// ---- attributes of the selection --------------------------------------------

void TReportControl::SetCellAlign(int horz, int vert)
{
    for (TReportCell* c : model_.SelectedCells) {
        c->HorzAlign = horz;
        c->VertAlign = vert;
        c->CalcTextRect();
    }
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellColor(TColor text, TColor back)
{
    for (TReportCell* c : model_.SelectedCells) {
        c->TextColor = text;
        c->BackColor = back;
    }
    // Colours do not change any size, so a repaint is enough.
    update();
}

void TReportControl::SetCellDiagonal(int diagonals)
{
    for (TReportCell* c : model_.SelectedCells) c->Diagonals = diagonals;
    update();
}

void TReportControl::SetCellFont(const TLogFont& font)
{
    for (TReportCell* c : model_.SelectedCells) c->SetLogFont(font);
    // The current font follows only when there was a cell to apply it to.
    if (!model_.SelectedCells.empty()) model_.CurrentFont = font;
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellLines(const TSide& l, const TSide& t, const TSide& r, const TSide& b)
{
    for (TReportCell* c : model_.SelectedCells) {
        c->SetLeftLine(l.Shown);
        c->SetLeftLineStyle(l.Style);
        c->SetLeftLineWidth(l.Width);
        c->SetTopLine(t.Shown);
        c->SetTopLineStyle(t.Style);
        c->SetTopLineWidth(t.Width);
        c->SetRightLine(r.Shown);
        c->SetRightLineStyle(r.Style);
        c->SetRightLineWidth(r.Width);
        c->SetBottomLine(b.Shown);
        c->SetBottomLineStyle(b.Style);
        c->SetBottomLineWidth(b.Width);
    }
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellText(const std::string& text)
{
    if (model_.SelectedCells.empty()) return;
    // Only the first selected cell receives the text, even when several are selected.
    model_.SelectedCells.front()->SetCellText(text);
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellFormat(int displayFormat, bool accountFormat)
{
    if (model_.SelectedCells.empty()) return;
    model_.SelectedCells.front()->DisplayFormat = displayFormat;
    model_.SelectedCells.front()->AccountFormat = accountFormat;
}

void TReportControl::SetCellsWrap(bool on)
{
    for (TReportCell* c : model_.SelectedCells) {
        c->CellWrap = on;
        c->CalcHeight();
    }
    // Turning wrapping on also sets the switch of the model and the report-wide one. Turning it
    // off changes the selected cells alone and leaves both switches as they are.
    if (on) {
        model_.Wrap = true;
        SetReportWrapSwitch(true);
    }
    model_.UpdateLayout();
    update();
}

void TReportControl::SetCellFontSize(TReportCell& cell, int size, const std::string& faceName)
{
    TLogFont f = DefaultLogFont();
    f.lfFaceName = faceName;
    f.lfCharSet = 134;
    // Points become pixels at 72 points to the inch: at 96 pixels an inch, size 12 gives 16. The
    // negative sign marks a character height, not a cell height, in a logical font.
    f.lfHeight = -static_cast<int>(std::lround(size * static_cast<double>(kScreenPixelsPerInch) / 72.0));
    cell.SetLogFont(f);
}

// ---- building from a description -----------------------------------------

Tcell GetCellRecord(const TLineDescription& line, int index)
{
    // A record outside the description raises an exception instead of reading past the array.
    if (index < 0 || index >= line.CellCount || !line.Cells) throw Exception("超出系统范围！");
    return line.Cells[index];
}

bool TReportControl::BuildFromDescription(const TReportDescription& d)
{
    if (d.Landscape) {
        model_.SetPageSize(1058, 768);
        model_.PageHeightMM = 2100;
        model_.PageWidthMM = 2970;
    } else {
        model_.SetPageSize(768, 1058);
        model_.PageHeightMM = 2970;
        model_.PageWidthMM = 2100;
    }
    model_.TopMarginMM = d.TopMM;
    model_.LeftMarginMM = d.LeftMM;
    model_.RightMarginMM = d.RightMM;
    model_.BottomMarginMM = d.BottomMM;
    model_.Borientation = d.Landscape ? 1 : 0;
    // Page size, orientation and pixel margins are set before any line is added, because
    // AddLineFromDescription works out full-width cells from them.
    model_.LeftMarginPx = MMToPixels(d.LeftMM);
    model_.RightMarginPx = MMToPixels(d.RightMM);
    model_.TopMarginPx = MMToPixels(d.TopMM);
    model_.BottomMarginPx = MMToPixels(d.BottomMM);
    // A description without lines leaves this false, so the caller learns that nothing was built
    // even though the page has been set up.
    bool ok = false;
    for (int i = 0; i < d.LineCount && d.Lines; ++i) {
        ok = AddLineFromDescription(d.Lines[i]);
        if (!ok) break;
    }
    UpdatePageSize();
    return ok;
}

bool TReportControl::AddLineFromDescription(const TLineDescription& ld)
{
    // The line is filled outside the model and handed over when complete; if a cell record raises
    // an exception, no half-built line remains in the grid.
    auto line = std::make_unique<TReportLine>(&model_);
    line->SetLineHeight(ld.Height);
    for (int i = 0; i < ld.CellCount; ++i) {
        const Tcell rec = GetCellRecord(ld, i);
        TReportCell* c = line->AddCell();
        c->SetLeftLine(rec.LeftLine != 0);
        c->SetLeftLineWidth(rec.LeftLineWidth);
        c->SetRightLine(rec.RightLine != 0);
        c->SetRightLineWidth(rec.RightLineWidth);
        c->SetTopLine(rec.TopLine != 0);
        c->SetTopLineWidth(rec.TopLineWidth);
        c->SetBottomLine(rec.BottomLine != 0);
        c->SetBottomLineWidth(rec.BottomLineWidth);
        c->SetCellText(rec.Text ? rec.Text : "");
        int width = rec.Width;
        // This value asks for the room between the margins less 28 pixels. In portrait, a page 768
        // wide with margins of 38 on both sides gives 664.
        if (width == 65536)
            width = model_.Borientation ? model_.Pageheight() - model_.BottomMarginPx - model_.TopMarginPx - 28
                                        : model_.PageWidth() - model_.RightMarginPx - model_.LeftMarginPx - 28;
        c->SetCellWidth(width);
        c->CellWrap = rec.Wrap != 0;
        c->CellIndex = i;
        SetCellFontSize(*c, rec.FontSize, "宋体");
        c->HorzAlign = rec.HorzAlign;
        c->VertAlign = rec.VertAlign;
        c->DisplayFormat = rec.DisplayFormat;
    }
    // The count before the line is added is its index, counted from 0.
    line->LineIndex = model_.LineCount();
    model_.Lines.push_back(std::move(line));
    model_.UpdateLayout();
    return true;
}

} // namespace Print
