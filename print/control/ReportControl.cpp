// The report control window and its printing.
#include "ReportControl.h"
#include "CellPainter.h"
#include "print/core/MemoryStream.h"
#include "print/core/PrintUtils.h"
#include "print/measure/FontMeasurer.h"
#include "print/printer/ResourceManager.h"
#include "print/printer/crPrinters.h"
#include "Exceptions.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

namespace Print {

namespace {
// Right and Bottom are exclusive, so rectangles that only share an edge do not meet: 0 to 10 and
// 10 to 20 fail on 10 < 10.
bool Meets(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
// A TColor holds red in the lowest byte, then green, then blue, so 0xFF0000 comes out as pure
// blue.
QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
} // namespace

// The one shared set of dialogs, built at the first call. Both functions are empty until someone
// assigns them, so callers test a member before they call it.
TPrintDialogs& PrintDialogs()
{
    static TPrintDialogs d;
    return d;
}

// The hooks capture nothing and look up the current printer at each call, so they stay right after
// the printer is changed.
void InstallPrinterHooks()
{
    TPrinterHooks h;
    h.PaperSize = [](int& w, int& ht) {
        if (crPrinters().Count() < 2) return false;
        // Both sizes are written before they are checked; a caller must not use them when the
        // result is false.
        w = crPrinter().GetPaperWidth();
        ht = crPrinter().GetPaperHeight();
        return w > 0 && ht > 0;
    };
    h.SelectPrinter = [](const std::string& name) {
        const int i = crPrinters().IndexOf(name);
        // Index 0 is passed over like a name that is not found, and the printer already current is
        // not selected again.
        if (i > 0 && i != crPrinter().PrinterIndex()) crPrinter().SetPrinterIndex(i);
    };
    h.ApplyPageSetting = [](const TReportModel& m, bool custom) {
        TcrPrinter& p = crPrinter();
        // The custom code stays in force when custom paper is asked for, when there is no printer
        // info, or when the printer does not know the paper name. The size in millimetres goes
        // along in each case.
        int code = kCustomPaperCode;
        if (!custom)
            if (TcrPrinterInfo* info = p.PrinterInfo()) {
                const int i = info->IndexOfPaperName(m.PaperName);
                if (i >= 0) code = info->PaperCode(i);
            }
        p.SetPageSetting(code, m.PageWidthMM, m.PageHeightMM, m.PaperSource, m.Borientation != 0, false);
    };
    SetPrinterHooks(std::move(h));
}

// Sets up the hidden memo and the two callbacks, which both capture this control, then sizes the
// window from the still unfilled model.
TReportControl::TReportControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TReportControl"));
    // The paint event fills the whole window itself, so Qt need not clear it first.
    setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is down, and neither the border
    // cursors nor the locked-grid frame would follow the mouse.
    setMouseTracking(true);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("MyMemo"));
    memo_->hide();
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each change typed goes straight into the cell. The layout may then grow or shrink the cell,
    // so the memo is placed again over the new text rectangle.
    QObject::connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        if (!editing_ || memo_->isHidden()) return;
        StoreMemo();
        model_.UpdateLayout();
        const TRect& t = editing_->TextRect;
        memo_->setGeometry(t.Left * Zoom() / 100, t.Top * Zoom() / 100, std::max(10, t.Width()) * Zoom() / 100,
                           std::max(10, t.Height()) * Zoom() / 100);
        update();
    });
    // The rectangle reported by the model is ignored: each change repaints the whole window.
    model_.OnInvalidate = [this](const TRect&) { update(); };
    PageFolder = ModuleDataDir() / "temp";
    UpdatePageSize();
}

// The model is a member and is destroyed after this body, so its callback into the control is cut
// first.
TReportControl::~TReportControl() { model_.OnInvalidate = nullptr; }

int TReportControl::ToPage(int v) const { return Zoom() == 100 ? v : static_cast<int>(std::trunc(v * 100.0 / Zoom() + 0.5)); }

// The model works out the control size first; the window then takes it over.
void TReportControl::UpdatePageSize()
{
    model_.UpdatePageSize();
    resize(model_.ControlWidth, model_.ControlHeight);
}

void TReportControl::SetZoom(int percent)
{
    model_.SetZoom(percent);
    resize(model_.ControlWidth, model_.ControlHeight);
    update();
}

std::filesystem::path TReportControl::PageFile(int pageNumber) const { return PageFolder / (std::to_string(pageNumber) + ".tmp"); }

// Typing is ended first, because that writes to the edited cell. The selection and the frame are
// then dropped, since they point to cells of the grid the load replaces.
bool TReportControl::LoadTempFile(const std::filesystem::path& fileName)
{
    EndEdit();
    model_.SelectedCells.clear();
    model_.LastSelectedCell = nullptr;
    frameCell_ = nullptr;
    const bool ok = model_.LoadTempFile(fileName);
    // Runs after a failed load too, so the window fits whatever the model holds then.
    UpdatePageSize();
    update();
    return ok;
}

void TReportControl::SetLockGrid(bool on)
{
    EndDragFrames();
    model_.LockGrid = on;
    if (on) ClearSelection();
}

// ---- selection ------------------------------------------------------------------

bool TReportControl::SelectCell(TReportCell* cell)
{
    // A null cell is refused, so callers can pass the result of CellAt directly. Duplicates are
    // refused too: the paint event inverts each entry once, and a cell listed twice would look
    // unselected.
    if (!cell || IsCellSelected(cell)) return false;
    model_.SelectedCells.push_back(cell);
    model_.LastSelectedCell = cell;
    // The current font follows the cell selected last.
    model_.CurrentFont = cell->LogFont();
    update();
    return true;
}

bool TReportControl::UnselectCell(TReportCell* cell)
{
    auto& s = model_.SelectedCells;
    const auto it = std::find(s.begin(), s.end(), cell);
    if (it == s.end()) return false;
    s.erase(it);
    update();
    return true;
}

void TReportControl::ClearSelection()
{
    model_.SelectedCells.clear();
    update();
}

bool TReportControl::IsCellSelected(const TReportCell* cell) const
{
    const auto& s = model_.SelectedCells;
    return std::find(s.begin(), s.end(), cell) != s.end();
}

// Finds the cell under a point in page units, or null. A point on a slave gives its owner, so
// callers never get a slave.
TReportCell* TReportControl::CellAt(int x, int y) const
{
    TReportCell* found = nullptr;
    for (const auto& line : model_.Lines) {
        const int top = line->LineTop(), bottom = top + line->GetLineHeight();
        if (y < top || y > bottom) continue;
        for (const auto& c : line->CellList) {
            const TRect& r = c->CellRect;
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
                found = c->OwnerCell ? c->OwnerCell : c.get();
                // Leaves only this line's cells; the search goes on through the lines, and a later
                // hit replaces an earlier one.
                break;
            }
            // A slave's rectangle is its own line's; the owner spans it.
            if (c->OwnerCell && x >= c->CellLeft() && x < c->CellLeft() + c->CellWidth()) {
                found = c->OwnerCell;
                break;
            }
        }
    }
    return found;
}

// Called at each mouse move of a selection, so the selection is brought up to date rather than
// rebuilt: cells the band has left go out, cells it now touches come in.
void TReportControl::SelectCellsInRect(int x, int y, bool shiftAdd)
{
    TRect band{std::min(MouseDownX, x), std::min(MouseDownY, y), std::max(MouseDownX, x), std::max(MouseDownY, y)};
    // A click without movement gives a band of no width. At x = 40 it would miss the cell starting
    // at 40, as 40 < 40 fails; one unit of width makes it hit.
    if (band.Right == band.Left) ++band.Right;
    if (band.Bottom == band.Top) ++band.Bottom;
    auto& s = model_.SelectedCells;
    if (!shiftAdd)
        s.erase(std::remove_if(s.begin(), s.end(), [&](TReportCell* c) { return !Meets(c->CellRect, band); }), s.end());
    for (const auto& line : model_.Lines) {
        // The huge right edge leaves only the vertical position to decide whether the line is
        // looked at.
        TRect lr{0, line->LineTop(), 1 << 20, line->LineTop() + line->GetLineHeight()};
        if (!Meets(lr, band)) continue;
        for (const auto& c : line->CellList) {
            // A slave is tested by its own column and line, so touching any part of a merged block
            // selects its owner.
            TRect r = c->OwnerCell ? TRect{c->CellLeft(), line->LineTop(), c->CellLeft() + c->CellWidth(), lr.Bottom} : c->CellRect;
            if (!Meets(r, band)) continue;
            TReportCell* pick = c->OwnerCell ? c->OwnerCell : c.get();
            // Several slaves of one block can lie in the band; the owner is still added only once.
            if (!IsCellSelected(pick)) {
                s.push_back(pick);
                model_.LastSelectedCell = pick;
            }
        }
    }
    update();
}

// ---- painting ---------------------------------------------------------------------

void TReportControl::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // From here on everything is drawn in page units; window and viewport together apply the zoom.
    p.setWindow(0, 0, model_.PageWidth(), model_.Pageheight());
    p.setViewport(0, 0, width(), height());
    // The exposed area is taken back to page units and widened by 2, so that rounding at other
    // zooms leaves no unpainted edge.
    const QRect area = p.combinedTransform().inverted().mapRect(e->rect()).adjusted(-2, -2, 2, 2);
    // QRect's right and bottom are the last pixel inside, those of TRect the first outside, hence
    // the added 1.
    const TRect a{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, model_.PageWidth() - 1, model_.Pageheight() - 1);
    // corner marks of the printable area
    p.setPen(QColor(128, 128, 128));
    const int l = model_.LeftMarginPx, t = model_.TopMarginPx, r = model_.PageWidth() - model_.RightMarginPx,
              b = model_.Pageheight() - model_.BottomMarginPx;
    p.drawLine(l, t, l, t - 25);
    p.drawLine(l, t, l - 25, t);
    p.drawLine(r, t, r, t - 25);
    p.drawLine(r, t, r + 25, t);
    p.drawLine(l, b, l, b + 25);
    p.drawLine(l, b, l - 25, b);
    p.drawLine(r, b, r, b + 25);
    p.drawLine(r, b, r + 25, b);
    TPainterCellCanvas canvas(p);
    for (const auto& line : model_.Lines)
        for (const auto& c : line->CellList) {
            const TRect& cr = c->CellRect;
            // Cells stand from left to right, so once one begins beyond the area the rest of the
            // line can be left out.
            if (cr.Left > a.Right || cr.Top > a.Bottom) break;
            if (cr.Right < a.Left || cr.Bottom < a.Top) continue;
            // Slaves are not drawn: the owner's rectangle covers the whole merged block.
            if (!c->IsSlave()) DrawCell(*c, canvas, model_.PaintMode);
        }
    if (model_.PaintMode == 0) {
        // XOR with white inverts the colours below, which marks a selected cell on any background.
        // It must come after the cells are drawn, and the normal mode must be back before the
        // overlays.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (TReportCell* c : model_.SelectedCells) {
            const TRect& cr = c->CellRect;
            p.fillRect(QRect(cr.Left, cr.Top, cr.Width(), cr.Height()), Qt::white);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // overlays: the dragged border, the frame of the locked grid
    QPen dotted(Qt::black);
    dotted.setStyle(Qt::DotLine);
    // The drag position is in page units, like the painter's window, so it needs no conversion.
    if (drag_ == Drag::ColumnBorder) {
        p.setPen(dotted);
        p.drawLine(dragPos_, 0, dragPos_, model_.Pageheight());
    } else if (drag_ == Drag::LineBorder) {
        p.setPen(dotted);
        p.drawLine(0, dragPos_, model_.PageWidth(), dragPos_);
    }
    if (frameCell_ && model_.LockGrid && Zoom() == 100) {
        dotted.setColor(Q(0xFF0000));
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        const TRect& cr = frameCell_->CellRect;
        p.drawRect(cr.Left, cr.Top, cr.Width(), cr.Height());
    }
}

// ---- mouse ----------------------------------------------------------------------------

void TReportControl::EndDragFrames()
{
    frameCell_ = nullptr;
    update();
}

// Cuts the text to 3000 characters of the QString, before the conversion to UTF-8, so the stored
// string can have more bytes than that.
void TReportControl::StoreMemo()
{
    if (!editing_) return;
    std::string text = memo_->toPlainText().left(3000).toStdString();
    editing_->SetCellText(text);
}

// Can be called at any time; it does nothing when no cell is being edited. The text must be stored
// while the edited cell is still set, as StoreMemo returns without one.
void TReportControl::EndEdit()
{
    if (!editing_) return;
    if (!memo_->isHidden()) StoreMemo();
    memo_->hide();
    editing_ = nullptr;
    model_.UpdateLayout();
    update();
}

// Places the memo over the cell with the cell's font, colours and text. The cell found is an owner
// for a merged block, so the text of the block is what gets edited.
bool TReportControl::BeginEdit(int x, int y)
{
    if (model_.ReadOnly) return false;
    if (model_.LockGrid) EndDragFrames();
    ClearSelection();
    TReportCell* c = CellAt(x, y);
    if (!c || c->CellWidth() < 11) return false;
    editing_ = c;
    QFont f = TFontTextMeasurer::MakeFont(c->LogFont());
    // The memo is a window of its own, not drawn by the zoomed painter, so its font has to be
    // scaled by hand. At least 1 pixel is kept, because Qt refuses a size of 0.
    f.setPixelSize(std::max(1, f.pixelSize() * Zoom() / 100));
    memo_->setFont(f);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, Q(c->BackColor));
    pal.setColor(QPalette::Text, Q(c->TextColor));
    memo_->setPalette(pal);
    const TRect& t = c->TextRect;
    // Filling the memo is not typing. With signals on, a memo still visible would run the handler
    // above and store the text and lay out the grid again.
    memo_->blockSignals(true);
    memo_->setPlainText(QString::fromStdString(c->CellText()));
    memo_->blockSignals(false);
    // The text rectangle is in page units and is scaled to window pixels. The minimum of 10 keeps
    // the memo usable in a tiny cell.
    memo_->setGeometry(t.Left * Zoom() / 100, t.Top * Zoom() / 100, std::max(10, t.Width()) * Zoom() / 100,
                       std::max(10, t.Height()) * Zoom() / 100);
    memo_->show();
    memo_->setFocus();
    return true;
}

// Collects the cells whose right edge lies exactly on the dragged one, over all lines. If the drag
// touches the selection, only cells that are selected or have a selected right neighbour are
// taken. With three lines sharing an edge at 200 and only the second line's cell selected and
// dragged, just that one moves.
std::vector<TReportCell*> TReportControl::MovingCells() const
{
    std::vector<TReportCell*> moving;
    if (!dragCell_) return moving;
    const int edge = dragCell_->CellRect.Right;
    auto rightOf = [](TReportCell* c) -> TReportCell* {
        TReportLine* l = c->OwnerLine;
        if (!l || c->CellIndex + 1 >= l->CellCount()) return nullptr;
        return l->Cell(c->CellIndex + 1);
    };
    TReportCell* n = rightOf(dragCell_);
    const bool anySelected = !model_.SelectedCells.empty();
    // The right neighbour counts as well, also through its owner, since the border belongs to both
    // sides.
    const bool related = IsCellSelected(dragCell_) || (n && (IsCellSelected(n) || (n->OwnerCell && IsCellSelected(n->OwnerCell))));
    for (const auto& line : model_.Lines)
        for (const auto& c : line->CellList) {
            if (c->CellLeft() + c->CellWidth() != edge) continue;
            if (!anySelected || !related) {
                moving.push_back(c.get());
            } else {
                TReportCell* rn = rightOf(c.get());
                if (IsCellSelected(c.get()) || (rn && IsCellSelected(rn))) moving.push_back(c.get());
            }
        }
    return moving;
}

// Sets how far the border may go: every moving cell and its right neighbour keep at least 10
// units. A cell from 100 to 200 beside one from 200 to 300 gives 110 to 290; another moving cell
// starting at 150 raises the lower limit to 160. The dragged cell must be set before the call.
void TReportControl::ColumnRange(int& lo, int& hi)
{
    lo = dragCell_->CellLeft() + 10;
    TReportLine* l = dragCell_->OwnerLine;
    // The last cell of a line has no neighbour to limit it, so the window's right edge does.
    hi = (l && dragCell_->CellIndex + 1 < l->CellCount())
             ? l->Cell(dragCell_->CellIndex + 1)->CellLeft() + l->Cell(dragCell_->CellIndex + 1)->CellWidth() - 10
             : ToPage(width()) - 10;
    for (TReportCell* x : MovingCells()) {
        lo = std::max(lo, x->CellLeft() + 10);
        TReportLine* xl = x->OwnerLine;
        if (xl && x->CellIndex + 1 < xl->CellCount()) {
            TReportCell* n = xl->Cell(x->CellIndex + 1);
            hi = std::min(hi, n->CellLeft() + n->CellWidth() - 10);
        }
    }
}

void TReportControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton || model_.ReadOnly) return;
    const int px = e->position().toPoint().x(), py = e->position().toPoint().y();
    // A press at another zoom only returns to 100 percent, so selections and drags begin at full
    // size.
    if (Zoom() != 100) {
        EndDragFrames();
        SetZoom(100);
        return;
    }
    const int x = ToPage(px), y = ToPage(py);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // With the grid unlocked, a Shift press changes neither the selection nor a border.
    if (!model_.LockGrid && shift) {
        if (x >= model_.LeftMarginPx && x <= model_.PageWidth() - model_.RightMarginPx && y >= model_.TopMarginPx &&
            y <= model_.Pageheight() - model_.BottomMarginPx)
            update(QRect(px - 15, py - 15, 31, 31));
        return;
    }
    // Comes before the cell is looked up, because ending the typing lays out the grid again and
    // can move borders under the mouse.
    EndEdit();
    TReportCell* c = CellAt(x, y);
    // The anchor of the rubber band, in page units.
    MouseDownX = x;
    MouseDownY = y;
    // The bottom border is tested before the right one, so it wins in the corner. For a plain cell
    // ending at 100, y from 97 to 99 takes hold of the border; 100 is already outside the cell.
    if (c && std::abs(y - c->CellRect.Bottom) <= 3) {
        // the line border: the slave on the lowest line, or the cell itself
        dragCell_ = c;
        drag_ = Drag::LineBorder;
        TReportCell* low = c;
        for (TReportCell* s : c->SlaveCells)
            if (s->OwnerLine && low->OwnerLine && s->OwnerLine->LineIndex > low->OwnerLine->LineIndex) low = s;
        // The lowest line keeps a height of at least 5 while dragging.
        dragLo_ = (low->OwnerLine ? low->OwnerLine->LineTop() : 0) + 5;
        dragHi_ = ToPage(height()) - 10;
        dragPos_ = std::clamp(y, dragLo_, dragHi_);
        setCursor(Qt::SizeVerCursor);
    } else if (c && std::abs(x - c->CellRect.Right) <= 3) {
        dragCell_ = c;
        drag_ = Drag::ColumnBorder;
        ColumnRange(dragLo_, dragHi_);
        dragPos_ = std::clamp(x, dragLo_, dragHi_);
        setCursor(Qt::SizeHorCursor);
    } else {
        // Shift gets this far only with a locked grid; there it adds to the selection.
        if (!(shift && (e->buttons() & Qt::LeftButton))) ClearSelection();
        // Outside the grid the cell is null and nothing is selected, so a click there just clears
        // the selection.
        SelectCell(c);
        drag_ = Drag::Select;
    }
    update();
    if (OnMouseDown) OnMouseDown(px, py);
}

void TReportControl::mouseMoveEvent(QMouseEvent* e)
{
    // A running drag is served first; the cursor and the frame are looked after only when there is
    // none.
    const int x = ToPage(e->position().toPoint().x()), y = ToPage(e->position().toPoint().y());
    switch (drag_) {
    case Drag::Select:
        SelectCellsInRect(x, y, (e->modifiers() & Qt::ShiftModifier) != 0);
        return;
    case Drag::ColumnBorder:
        dragPos_ = std::clamp(x, dragLo_, dragHi_);
        update();
        return;
    case Drag::LineBorder:
        dragPos_ = std::clamp(y, dragLo_, dragHi_);
        update();
        return;
    case Drag::None: break;
    }
    if (model_.ReadOnly) {
        setCursor(Qt::SizeAllCursor);
        return;
    }
    TReportCell* c = CellAt(x, y);
    if (model_.LockGrid) {
        setCursor(Qt::ArrowCursor);
        // Repaints only when the mouse enters another cell. Outside the grid the cell is null and
        // the frame disappears.
        if (c != frameCell_) {
            frameCell_ = c;
            update();
        }
        return;
    }
    if (!c) setCursor(Qt::ArrowCursor);
    else if (std::abs(x - c->CellRect.Right) <= 3) setCursor(Qt::SizeHorCursor);
    else if (std::abs(y - c->CellRect.Bottom) <= 3) setCursor(Qt::SizeVerCursor);
    else setCursor(Qt::IBeamCursor);
}

// Applies the dragged border. All checks come before the first change, so a refused drag leaves
// the grid as it was.
void TReportControl::FinishColumnDrag()
{
    std::vector<TReportCell*> moving = MovingCells();
    if (moving.empty()) return;
    // the slaves of moving cells move with them
    for (std::size_t i = 0; i < moving.size(); ++i)
        for (TReportCell* s : moving[i]->SlaveCells)
            if (std::find(moving.begin(), moving.end(), s) == moving.end()) moving.push_back(s);
    auto rightOf = [](TReportCell* c) -> TReportCell* {
        TReportLine* l = c->OwnerLine;
        return l && c->CellIndex + 1 < l->CellCount() ? l->Cell(c->CellIndex + 1) : nullptr;
    };
    // A merged block on the right of the first cell, met at one of its slaves, stops the whole
    // drag.
    if (TReportCell* n = rightOf(moving.front()); n && n->IsSlave()) return;
    int lowest = 0;
    for (TReportCell* c : moving) lowest = std::max(lowest, c->CellRect.Bottom);
    // A right neighbour reaching below the moving cells would be moved in only some of its lines.
    // If they end at 60 and the neighbour at 90, nothing is changed.
    for (TReportCell* c : moving)
        if (TReportCell* n = rightOf(c); n && n->CellRect.Bottom > lowest) return;
    for (TReportCell* c : moving) {
        const int old = c->CellWidth();
        c->SetCellWidth(std::max(10, dragPos_ - c->CellLeft()));
        // The neighbour is corrected by the width really gained, so its right edge stays in place:
        // a cell from 100 to 200 dragged to 230 gains 30, and the neighbour from 200 to 300
        // becomes 230 to 300.
        const int delta = c->CellWidth() - old;
        if (TReportCell* n = rightOf(c)) {
            n->SetCellLeft(n->CellLeft() + delta);
            n->SetCellWidth(n->CellWidth() - delta);
        }
    }
    model_.UpdateLayout();
}

// A merged block ends with its lowest line, so only that line gets a new height. If it starts at
// 120 and the border is dropped at 150, the height asked for is 30.
void TReportControl::FinishLineDrag()
{
    TReportCell* low = dragCell_;
    for (TReportCell* s : dragCell_->SlaveCells)
        if (s->OwnerLine && low->OwnerLine && s->OwnerLine->LineIndex > low->OwnerLine->LineIndex) low = s;
    if (TReportLine* l = low->OwnerLine) l->SetLineHeight(dragPos_ - l->LineTop());
    model_.UpdateLayout();
}

void TReportControl::mouseReleaseEvent(QMouseEvent*)
{
    // The finishing methods read the drag state and the dragged cell, so both are reset
    // afterwards.
    if (drag_ == Drag::ColumnBorder) FinishColumnDrag();
    else if (drag_ == Drag::LineBorder) FinishLineDrag();
    drag_ = Drag::None;
    dragCell_ = nullptr;
    unsetCursor();
    update();
}

// Qt sends this in place of the second press, so the second click starts typing and no new drag.
void TReportControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || model_.ReadOnly) return;
    drag_ = Drag::None;
    BeginEdit(ToPage(e->position().toPoint().x()), ToPage(e->position().toPoint().y()));
}

// A right click inside the selection keeps it for the menu's commands; outside, the cell under the
// mouse becomes the only one selected.
void TReportControl::contextMenuEvent(QContextMenuEvent* e)
{
    TReportCell* c = CellAt(ToPage(e->pos().x()), ToPage(e->pos().y()));
    if (c && !IsCellSelected(c)) {
        ClearSelection();
        SelectCell(c);
    }
}

// ---- page setup ------------------------------------------------------------------------

void TReportControl::SetMargins(int left, int top, int right, int bottom)
{
    TReportModel& m = model_;
    // Unchanged margins need no new layout, but the page size is still refreshed and the zoom goes
    // to 100 as in the other case.
    if (left == m.LeftMarginMM && top == m.TopMarginMM && right == m.RightMarginMM && bottom == m.BottomMarginMM) {
        UpdatePageSize();
        SetZoom(100);
        return;
    }
    m.LeftMarginMM = left;
    m.TopMarginMM = top;
    m.RightMarginMM = right;
    m.BottomMarginMM = bottom;
    // The layout and the margin marks use the pixel values, so these must be set before the layout
    // is updated.
    m.LeftMarginPx = 10 * TenthMMToPixels(left);
    m.TopMarginPx = 10 * TenthMMToPixels(top);
    m.RightMarginPx = 10 * TenthMMToPixels(right);
    m.BottomMarginPx = 10 * TenthMMToPixels(bottom);
    m.UpdateLayout();
    UpdatePageSize();
    SetZoom(100);
}

// Without an installed dialog this is the same as a cancelled one.
bool TReportControl::PageSetup() { return PrintDialogs().PageSetup ? PrintDialogs().PageSetup(*this) : false; }

// Tries the paper name, then the first paper whose width and height both differ by less than 2,
// and finally the last paper in the list. A page of 210 by 297 accepts 211 by 296 but not 212 by
// 297.
int TReportControl::GetPaperCode()
{
    TReportModel& m = model_;
    // This changes the model, not just the result: the custom paper name and orientation 0 replace
    // what the template had.
    if (m.FendanAndOnePager || m.ContinuousPaper) {
        m.PaperName = kCustomPaperName;
        m.Borientation = 0;
    }
    TcrPrinterInfo* info = crPrinter().PrinterInfo();
    if (!info || info->PaperCount() == 0) return kCustomPaperCode;
    const int i = info->IndexOfPaperName(m.PaperName);
    if (i >= 0) return info->PaperCode(i);
    for (int k = 0; k < info->PaperCount(); ++k)
        if (std::abs(info->PaperWidth(k) - m.PageWidthMM) < 2 && std::abs(info->PaperHeight(k) - m.PageHeightMM) < 2)
            return info->PaperCode(k);
    return info->PaperCode(info->PaperCount() - 1);
}

void TReportControl::ChangePrinter(int, int newIndex)
{
    TcrPrinter& p = crPrinter();
    // The printer must be switched before its name is read. The paper code is then cleared,
    // because it was chosen for the printer before.
    p.SetPrinterIndex(newIndex);
    model_.PrinterName = p.PrinterName();
    p.PaperCode = -1;
}

// ---- printing -----------------------------------------------------------------------------

bool TReportControl::SetPrinterMapping()
{
    if (crPrinters().Count() < 2) return false;
    QPainter* p = crPrinter().Painter();
    if (!p) return false;
    UpdatePageSize();
    const TPageMetrics m = crPrinter().GetPageMetrics();
    // Scaling multiplies what is already set, so without the reset each page would come out larger
    // than the last.
    p->resetTransform();
    p->scale(static_cast<double>(m.PhysicalWidth) / std::max(1, model_.ControlWidth),
             static_cast<double>(m.PhysicalHeight) / std::max(1, model_.ControlHeight));
    return true;
}

// Draws with the transform left by SetPrinterMapping, which has to run first on each page.
void TReportControl::PaintToPrinter()
{
    QPainter* p = crPrinter().Painter();
    if (!p) return;
    TPainterCellCanvas canvas(*p);
    for (const auto& line : model_.Lines)
        for (const auto& c : line->CellList)
            if (!c->IsSlave()) DrawCell(*c, canvas, 1);
}

bool TReportControl::PrintCurrent()
{
    TcrPrinter& p = crPrinter();
    if (p.Title.empty()) p.Title = LoadStr(rsPrintJobTitle);
    if (model_.ContinuousPaper) model_.PaperName = kCustomPaperName;
    // The page setting must be in place before the document begins.
    p.SetPageSetting(GetPaperCode(), model_.PageWidthMM, model_.PageHeightMM, p.PaperSource, model_.Borientation != 0, false);
    try {
        // The file proposed is named after the report, as for all pages:
        // its file name without the template's extension.
        const std::string proposed =
            model_.ReportName.empty() ? p.Title : std::filesystem::path(model_.ReportName).filename().stem().string();
        // A run that did not begin is left without EndRun; from here on each way out ends it.
        if (!p.BeginRun(proposed, PrintFileName)) return false;
        if (!p.BeginDoc()) {
            p.EndRun();
            return false;
        }
        p.BeginPage();
        if (SetPrinterMapping()) PaintToPrinter();
        p.EndPage();
        p.EndDoc();
        p.EndRun();
    } catch (const std::exception& e) {
        // An open document is aborted before the run is closed.
        if (p.Printing()) p.Abort();
        p.EndRun();
        ShowInfoBox(e.what());
        return false;
    }
    return true;
}

bool TReportControl::PrintWithDialog()
{
    // A negative code makes PrintOnePage use each page's own paper.
    model_.PrintPaperCode = -1;
    model_.PrintScale = 100;
    if (crPrinters().Count() == 2) return false;
    if (crPrinter().PrinterIndex() == 1) crPrinter().SetPrinterIndex(0);
    if (!PrintDialogs().Print) return false;
    std::string range;
    int copies = 1, filter = 0;
    bool collate = model_.Collate;
    if (!PrintDialogs().Print(*this, range, copies, collate, filter)) return false;
    return PrintPageFiles(range, copies, collate, filter);
}

// Order and repeats are kept: "3,1-3" gives 3, 1, 2, 3. A reversed range such as "5-2" gives
// nothing, and empty items are skipped. Printing only asks whether a page is in the list, so a
// repeat does not print it twice.
std::vector<int> TReportControl::ParsePageRange(const std::string& rangeText) const
{
    std::string t;
    for (char c : rangeText)
        if (c != ' ' && c != '\t') t += c;
    std::vector<int> pages;
    if (t.empty()) return pages;
    const int count = model_.PageCount;
    // An open end runs to the last page: with 8 pages, "5-" becomes "5-8". This holds only at the
    // end of the text; "5-,7" raises the exception.
    if (t.back() == '-') t += std::to_string(count);
    // The added comma closes the last item, so the loop needs no extra step after it.
    t += ',';
    auto number = [](const std::string& s) -> long long {
        // At most 12 digits are let through, so the conversion cannot overflow a long long.
        if (s.empty() || s.size() > 12 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw Exception("'" + s + "' is not a valid integer value");
        return std::stoll(s);
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != ',') continue;
        const std::string item = t.substr(start, i - start);
        start = i + 1;
        if (item.empty()) continue;
        const auto dash = item.find('-');
        if (dash == std::string::npos) {
            const long long n = number(item);
            if (n >= 1 && n <= count) pages.push_back(static_cast<int>(n));
        } else {
            const long long a = number(item.substr(0, dash)), b = number(item.substr(dash + 1));
            // Pages past the report's last page are dropped here, so a
            // range like 1-999999999 costs no more than the report has.
            for (long long n = std::max(1LL, a); n <= std::min<long long>(b, count); ++n) pages.push_back(static_cast<int>(n));
        }
    }
    return pages;
}

// An empty list stands for all pages, and the odd or even filter applies on top. With the list 2,
// 3, 4 and filter 1, only index 2, which is page 3, passes.
bool TReportControl::PageSelected(int pageIndex) const
{
    const int page = pageIndex + 1;
    if (!pageList_.empty() && std::find(pageList_.begin(), pageList_.end(), page) == pageList_.end()) return false;
    if (pageFilter_ == 1 && page % 2 == 0) return false;
    if (pageFilter_ == 2 && page % 2 == 1) return false;
    return true;
}

// Loads the page file into the control's own model, so the grid shown before is lost unless the
// caller saved it, as PrintPageFiles does.
bool TReportControl::PrintOnePage(int pageIndex)
{
    std::lock_guard lock(printLock_);
    TcrPrinter& p = crPrinter();
    const bool loaded = LoadTempFile(PageFile(pageIndex + 1));
    if (!loaded) {
        std::string msg = LoadStr(rsPageFileError);
        // The message text must contain "%d"; without it the replace throws.
        msg.replace(msg.find("%d"), 2, std::to_string(pageIndex + 1));
        ShowInfoBox(msg);
        p.Abort();
        // The aborted document is over: the next page begins a new one.
        docStarted_ = false;
        return false;
    }
    TReportModel& m = model_;
    int code = m.PrintPaperCode, w = m.PrintPaperWidth, h = m.PrintPaperHeight;
    if (code < 0) {
        code = GetPaperCode();
        w = m.PageWidthMM;
        h = m.PageHeightMM;
    }
    // The general custom code is exchanged for the one this printer uses.
    if (code == kCustomPaperCode && p.PrinterInfo()) code = p.PrinterInfo()->CustomPaperCode();
    // Pages with equal settings share one document. When the paper or orientation changes, the
    // open document is ended and another begun, as the setting is made before BeginDoc.
    if (docStarted_ && p.SamePageSetting(code, w, h, m.PaperSource, m.Borientation != 0)) {
        p.BeginPage();
    } else {
        if (docStarted_) p.EndDoc();
        p.SetPageSetting(code, w, h, m.PaperSource, m.Borientation != 0, true);
        m.UpdatePageSize();
        // The exception leaves the page loops, so no further pages are tried.
        if (!p.BeginDoc()) throw Exception("打印已取消");
        docStarted_ = true;
        p.BeginPage();
        if (m.FendanAndOnePager) docStarted_ = false;
    }
    if (SetPrinterMapping()) PaintToPrinter();
    p.EndPage();
    return true;
}

// Prints the chosen page files one after another through the model, then puts back the grid that
// was there.
bool TReportControl::PrintPageFiles(const std::string& rangeText, int copies, bool collate, int pageFilter)
{
    TMemoryStream saved;
    model_.SaveToStream(saved, 0xAB65);
    TcrPrinter& p = crPrinter();
    // Kept aside because each page loaded can change the model's count while the loops still need
    // it.
    const int pageCount = model_.PageCount;
    bool ok = true;
    try {
        // Stands inside the try so that a bad range text shows its message and the model is still
        // restored.
        pageList_ = ParsePageRange(rangeText);
        pageFilter_ = pageFilter;
        // A list that names no page of the report (past its last page, a
        // reversed range, only even pages of one odd page) prints nothing:
        // an empty list would otherwise stand for every page.
        bool any = false;
        for (int i = 0; i < pageCount && !any; ++i) any = PageSelected(i);
        if (!any || (pageList_.empty() && rangeText.find_first_not_of(" \t") != std::string::npos))
            throw Exception(LoadStr(rsPageNumberError));
        const std::string name = model_.ReportName.empty() ? std::string()
                                                            : std::filesystem::path(model_.ReportName).filename().string();
        p.Title = name.empty() ? LoadStr(rsPrintingReport) : name;
        // A value left from an earlier run would make the first page skip BeginDoc.
        docStarted_ = false;
        copies = std::clamp(copies, 1, kMostCopies);
        if (!p.BeginRun(name.empty() ? std::string("报表") : std::filesystem::path(name).stem().string(), PrintFileName))
            ok = false;
        else if (collate) {
            // Whole passes are repeated here, so the printer must not multiply them: 2 copies of
            // pages 1 to 3 come as 1 2 3 1 2 3.
            p.Copies = 1;
            for (int k = 0; k < copies; ++k)
                for (int i = 0; i < pageCount; ++i)
                    if (PageSelected(i)) PrintOnePage(i);
        } else if (p.IsPdf()) {
            // A file has no copies of its own: each page follows itself as
            // often as a printer would stack it.
            p.Copies = 1;
            for (int i = 0; i < pageCount; ++i)
                if (PageSelected(i))
                    for (int k = 0; k < copies; ++k) PrintOnePage(i);
        } else {
            // The printer itself makes the copies, so each page is sent once.
            p.Copies = copies;
            for (int i = 0; i < pageCount; ++i)
                if (PageSelected(i)) PrintOnePage(i);
        }
    } catch (const std::exception& e) {
        if (p.Printing()) p.Abort();
        ShowInfoBox(e.what());
        ok = false;
    }
    // These three run on every path, also after an abort or a run that did not begin, so they have
    // to cope with nothing being open.
    p.EndPage();
    p.EndDoc();
    p.EndRun();
    // Back to "every page" for later calls of PageSelected.
    pageList_.clear();
    pageFilter_ = 0;
    // The stream stands at its end after the saving and must be rewound before it is read.
    saved.SetPosition(0);
    model_.LoadFromStream(saved);
    model_.PageCount = pageCount;
    UpdatePageSize();
    update();
    return ok;
}

} // namespace Print
