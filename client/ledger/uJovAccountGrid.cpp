/*
 * Shows voucher lines through a fixed set of on-screen slots that slide over a longer list of
 * rows, with one shared editor for the summary and account cells. store_ holds the data:
 * RefreshRows writes it to the slots, and moneyChanging carries typed amounts back. Editor text is
 * not stored here; OnButtonEditExit tells the owner when to take it. row_ and col_ name the
 * current cell and top_ the row in the first slot; key and scroll-bar moves adjust top_ first and
 * then pass through goTo. refreshing_ marks the grid's own writes so that the change handlers
 * ignore them.
 */
#include "uJovAccountGrid.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace karst::ledger {
namespace {

std::string rowRangeText(int row) { return "行数=" + std::to_string(row) + " 不在有效范围。"; }
std::string cellRangeText(int col, int row)
{
    return "列数=" + std::to_string(col) + ",行数=" + std::to_string(row) + " 不在有效范围。";
}

// Tab and Shift+Tab from the fields around the grid give the keyboard to
// the first amount cell that takes it, not to the grid: the grid is entered
// all the same (the current line's summary, or its account, with the
// editor), once the focus has settled. The keyboard Qt moves on by itself
// inside the grid (from the editor it hides) is the grid's own move.
class TabEntryFilter : public QObject {
public:
    // The grid widget is also the QObject parent, so the filter is deleted along with it. The two
    // halves work in sequence: eventFilter notes why a cell got the focus, and the focusChanged
    // handler, which alone knows the widget that lost it, decides whether that was an entry from
    // outside.
    TabEntryFilter(QWidget* grid, std::function<void()> enter) : QObject(grid), grid_(grid), enter_(std::move(enter))
    {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
            if (!pending_)
                return;
            pending_ = false;
            // A null old widget means nothing in the application had the focus before, and that
            // counts as an entry from outside.
            if (old && grid_->isAncestorOf(old))
                return;
            // Queued, because enter_ moves the focus itself, and doing so inside the focusChanged
            // signal would nest one focus change in another.
            QMetaObject::invokeMethod(this, [this] { enter_(); }, Qt::QueuedConnection);
        });
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            // Any other reason, such as a mouse click, clears the mark, so a click on an amount
            // cell stays on that cell.
            pending_ = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
        }
        // False lets the event go on to the cell; the filter only watches.
        return false;
    }

private:
    QWidget* grid_;
    std::function<void()> enter_;
    bool pending_ = false;
};

} // namespace

// store_ starts with two entries because index 0 is a spare: rows count from 1, so this is a grid
// with one blank row. Columns are 1-based too: 1 summary, 2 account name, 3 debit, 4 lend, 5
// account code, 6 department, 7 the editable flag and 22 the caller's row data.
TJovAccountGrid::TJovAccountGrid(TComponent* AOwner)
    : TCustomControl(AOwner), store_(2), totalDebit_(new TJovVoucherEdit(this)), totalLend_(new TJovVoucherEdit(this)),
      totalLabel_(new TLabel(this)), abstractHead_(new TLabel(this)), subjectHead_(new TLabel(this)),
      debitHead_(new TLabel(this)), lendHead_(new TLabel(this)), debitStrip_(new TJovVCHHeader(this)),
      lendStrip_(new TJovVCHHeader(this)), editor_(new TJovBtnEdit(this)), scroll_(new QScrollBar(Qt::Vertical, this))
{
    for (TControl* c : std::initializer_list<TControl*>{totalDebit_, totalLend_, totalLabel_, abstractHead_, subjectHead_,
                                                        debitHead_, lendHead_, debitStrip_, lendStrip_, editor_})
        c->Parent = this;
    for (TLabel* l : {totalLabel_, abstractHead_, subjectHead_, debitHead_, lendHead_}) {
        l->Alignment = taCenter;
        l->Font->Name = "宋体";
        l->Font->Height = -16;
    }
    debitStrip_->Enabled = false;
    lendStrip_->Enabled = false;
    for (TJovVoucherEdit* t : {totalDebit_, totalLend_}) {
        // The total boxes are display only, and they write a zero total out instead of leaving the
        // box blank.
        t->Enabled = false;
        t->NeedDrawZero = true;
        t->ReadOnly = true;
    }
    for (int k = 1; k <= Slots; ++k) {
        auto* a = new TLabel(this);
        auto* s = new TLabel(this);
        auto* d = new TJovVoucherEdit(this);
        auto* l = new TJovVoucherEdit(this);
        for (TControl* c : std::initializer_list<TControl*>{a, s, d, l})
            c->Parent = this;
        // A cell's text keeps to its cell (a long one wraps onto the second
        // line and is cut there): the label never grows to its text or
        // shrinks to an empty one, and the editor takes its size.
        for (TLabel* lab : {a, s}) {
            lab->AutoSize = false;
            lab->WordWrap = true;
            lab->Font->Name = "宋体";
            lab->Font->Color = clGray;
            lab->Font->Size = 9;
        }
        // k is fixed for the slot, but top_ is read at the click, so the reported row is right
        // after scrolling: slot 2 with top_ at 5 is row 6. The cell is selected first, so the
        // owner's handler already finds it current.
        a->OnMouseDown = [this, k](TObject*, TMouseButton b, TShiftState, int, int) {
            SelectCell(k, 1);
            if (OnMouseDownEvent)
                OnMouseDownEvent(this, b, 1, top_ + k - 1);
        };
        s->OnMouseDown = [this, k](TObject*, TMouseButton b, TShiftState, int, int) {
            SelectCell(k, 2);
            if (OnMouseDownEvent)
                OnMouseDownEvent(this, b, 2, top_ + k - 1);
        };
        // Both amount boxes share one set of handlers; the column number, 3 for debit and 4 for
        // lend, tells them apart and is also the index into the stored line.
        const std::pair<TJovVoucherEdit*, int> money[] = {{d, 3}, {l, 4}};
        for (const auto& [edit, column] : money) {
            const int c = column;
            edit->OnChange = [this, k, c](TObject*, bool& accept, double v) { moneyChanging(k, c, accept, v); };
            edit->OnControlKeyDown = [this, k, c](TObject*, WORD key) { moneyKey(k, c, key); };
            edit->OnEqualKey = [this, k, c](TObject*) { balanceSlot(k, c); };
            edit->OnSpaceKey = [this, k, c](TObject*) { swapSlot(k, c); };
            edit->OnMouseDownSelf = [this, k, c](TObject*, TMouseButton b, TShiftState, int, int) {
                SelectCell(k, c);
                if (OnMouseDownEvent)
                    OnMouseDownEvent(this, b, c, top_ + k - 1);
            };
        }
        abstract_[static_cast<size_t>(k - 1)] = a;
        subject_[static_cast<size_t>(k - 1)] = s;
        debit_[static_cast<size_t>(k - 1)] = d;
        lend_[static_cast<size_t>(k - 1)] = l;
    }
    editor_->Visible = false;
    editor_->OnButtonClick = [this](TObject*) {
        if (OnButtonClick)
            OnButtonClick(this);
    };
    // Enter belongs to the owner when it has set a handler, and then the grid does not move by
    // itself. Tab always goes to the next cell.
    editor_->OnCtrlKeyDown = [this](TObject*, WORD key) {
        if (key == VK_RETURN) {
            if (OnEnterKeyDown)
                OnEnterKeyDown(this);
            else
                MoveNext();
        } else if (key == VK_UP) {
            MoveUp();
        } else if (key == VK_DOWN) {
            MoveDown();
        } else if (key == VK_TAB) {
            MoveNext();
        }
    };
    // Losing the focus reports the editor's text only while the editor counts as shown; hideEditor
    // clears that flag before hiding, so one departure is not reported twice.
    editor_->Edit->OnExit = [this](TObject*) {
        if (editorShown_ && OnButtonEditExit)
            OnButtonEditExit(this);
    };
    // The bar's position is the current row, not the top row. Dragging it therefore selects a row,
    // and the window slides only as far as needed to show it: with five slots and top_ at 1,
    // position 9 gives top_ 5.
    QObject::connect(scroll_, &QScrollBar::valueChanged, scroll_, [this](int p) {
        if (refreshing_)
            return;
        p = std::clamp(p, 1, RowCount());
        if (!CanLeaveCell()) {
            // The move is refused, so the thumb is put back on the current row.
            updateScroll();
            return;
        }
        if (p < top_)
            top_ = p;
        else if (p > top_ + Slots - 1)
            top_ = p - Slots + 1;
        goTo(p, col_, true);
    });
    OnEnter = [this](TObject*) { GridEnter(); };
    auto* tabEntry = new TabEntryFilter(Widget(), [this] { GridEnter(); });
    for (int k = 1; k <= Slots; ++k)
        for (TJovVoucherEdit* cell : {DebitCell(k), LendCell(k)})
            cell->Widget()->installEventFilter(tabEntry);
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { BackgroundMouseDown(b, x, y); };
    for (TLabel* l : {totalLabel_, abstractHead_, subjectHead_, debitHead_, lendHead_})
        l->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
            if (OnMouseDownEvent)
                OnMouseDownEvent(this, b, -1, -1);
        };
    // These come last because they touch the labels, boxes, editor and scroll bar created above.
    ApplyTexts();
    layout();
    RefreshRows();
}

TJovAccountGrid::~TJovAccountGrid() = default;

void TJovAccountGrid::SetDefaultRowHeight(int h)
{
    rowHeight_ = h;
    layout();
}

void TJovAccountGrid::SetColumnWidths(int abstractWidth, int subjectWidth, int moneyWidth)
{
    abstractWidth_ = abstractWidth;
    subjectWidth_ = subjectWidth;
    moneyWidth_ = moneyWidth;
    layout();
}

void TJovAccountGrid::ApplyTexts()
{
    totalLabel_->Caption = TotalText;
    abstractHead_->Caption = AbstractText;
    subjectHead_->Caption = SubjectText;
    debitHead_->Caption = DebitText;
    lendHead_->Caption = LendText;
}

// Places everything from the row height and three column widths. The grid is seven bands high:
// headings, the line slots, then totals. With widths 200, 250 and 150 the column edges fall at
// 200, 450, 600 and 750, and the 16 pixel scroll bar makes the whole 767 wide. An open editor has
// no place of its own and must be moved along with its cell.
void TJovAccountGrid::layout()
{
    const int h = rowHeight_;
    const int x1 = abstractWidth_, x2 = x1 + subjectWidth_, x3 = x2 + moneyWidth_, x4 = x3 + moneyWidth_;
    TCustomControl::SetBounds(Left, Top, x4 + 16 + 1, 7 * h - 1);
    abstractHead_->SetBounds(1, 1, x1 - 2, h - 2);
    subjectHead_->SetBounds(x1 + 1, 1, subjectWidth_ - 2, h - 2);
    debitHead_->SetBounds(x2 + 1, 1, moneyWidth_ - 2, h / 2 - 1);
    lendHead_->SetBounds(x3 + 1, 1, moneyWidth_ - 2, h / 2 - 1);
    debitStrip_->SetBounds(x2, h / 2, moneyWidth_, h - h / 2);
    lendStrip_->SetBounds(x3, h / 2, moneyWidth_, h - h / 2);
    for (int k = 1; k <= Slots; ++k) {
        const int y = k * h;
        AbstractCell(k)->SetBounds(2, y + 2, x1 - 4, h - 4);
        SubjectCell(k)->SetBounds(x1 + 2, y + 2, subjectWidth_ - 4, h - 4);
        // One pixel taller than the band, so neighbouring boxes overlap on the dividing line.
        DebitCell(k)->SetBounds(x2, y, moneyWidth_, h + 1);
        LendCell(k)->SetBounds(x3, y, moneyWidth_, h + 1);
    }
    totalLabel_->SetBounds(1, 6 * h + 1, x1 + subjectWidth_ - 2, h - 2);
    totalDebit_->SetBounds(x2, 6 * h, moneyWidth_, h - 1);
    totalLend_->SetBounds(x3, 6 * h, moneyWidth_, h - 1);
    scroll_->setGeometry(x4, 0, 16, 7 * h - 1);
    if (editorShown_)
        placeEditor();
}

void TJovAccountGrid::Paint()
{
    const int h = rowHeight_;
    const int x1 = abstractWidth_, x2 = x1 + subjectWidth_, x4 = x2 + 2 * moneyWidth_;
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = BKColor;
    Canvas->FillRect(TRect{0, 0, Width, Height});
    Canvas->Pen->Color = BorderColor;
    for (int r = 0; r <= 7; ++r) {
        // The last line is pulled up to stay inside the control: with a row height of 40 the
        // control is 279 high, so a line at 280 would be lost and is drawn at 278.
        Canvas->MoveTo(0, std::min(r * h, 7 * h - 2));
        Canvas->LineTo(x4, std::min(r * h, 7 * h - 2));
    }
    for (int x : {0, x1, x2, x2 + moneyWidth_, x4}) {
        Canvas->MoveTo(x, 0);
        Canvas->LineTo(x, 7 * h - 1);
    }
}

// ---- amounts ------------------------------------------------------------------------

std::string TJovAccountGrid::AmountText(double value)
{
    const double v = std::round(value * 100.0) / 100.0;
    return FloatToStr(v == 0 ? 0.0 : v);
}

void TJovAccountGrid::requireRow(int ARow) const
{
    if (ARow < 1 || ARow > RowCount())
        throw Exception(rowRangeText(ARow));
}

void TJovAccountGrid::requireCell(int ACol, int ARow) const
{
    if (ACol < 1 || ACol > StoreColumns || ARow < 1 || ARow > RowCount())
        throw Exception(cellRangeText(ACol, ARow));
}

// Reading a row out of range through the named getters gives an empty text or 0, while the named
// setters throw. Cells and RowData throw on reading too.
std::string TJovAccountGrid::Cells_Abstract(int ARow) const
{
    return ARow >= 1 && ARow <= RowCount() ? line(ARow)[1] : std::string();
}
void TJovAccountGrid::SetCells_Abstract(int ARow, const std::string& v)
{
    requireRow(ARow);
    line(ARow)[1] = v;
    // The editor over this cell shows the new text too.
    if (editorShown_ && ARow == row_ && col_ == 1)
        editor_->SetText(v);
    RefreshRows();
}
std::string TJovAccountGrid::Cells_Subject(int ARow) const
{
    return ARow >= 1 && ARow <= RowCount() ? line(ARow)[2] : std::string();
}
void TJovAccountGrid::SetCells_Subject(int ARow, const std::string& v)
{
    requireRow(ARow);
    // No update of an open editor is needed here: over the account column it holds the code, not
    // the name.
    line(ARow)[2] = v;
    RefreshRows();
}
std::string TJovAccountGrid::Cells_SubjectCode(int ARow) const
{
    return ARow >= 1 && ARow <= RowCount() ? line(ARow)[5] : std::string();
}
void TJovAccountGrid::SetCells_SubjectCode(int ARow, const std::string& v)
{
    requireRow(ARow);
    line(ARow)[5] = v;
    // In the account column the editor edits the code, so a new code must reach it at once or its
    // old text would stand against the stored one.
    if (editorShown_ && ARow == row_ && col_ == 2)
        editor_->SetText(v);
    RefreshRows();
}
double TJovAccountGrid::Cells_Debit(int ARow) const
{
    return ARow >= 1 && ARow <= RowCount() ? ParseAmount(line(ARow)[3]) : 0.0;
}
// The cached total is renewed before RefreshRows, which displays it. With automatic totals off,
// the total box keeps its earlier figure until something recalculates it.
void TJovAccountGrid::SetCells_Debit(int ARow, double v)
{
    requireRow(ARow);
    line(ARow)[3] = AmountText(v);
    if (autoCalc_)
        debitTotal_ = total(3);
    RefreshRows();
}
double TJovAccountGrid::Cells_Lend(int ARow) const
{
    return ARow >= 1 && ARow <= RowCount() ? ParseAmount(line(ARow)[4]) : 0.0;
}
void TJovAccountGrid::SetCells_Lend(int ARow, double v)
{
    requireRow(ARow);
    line(ARow)[4] = AmountText(v);
    if (autoCalc_)
        lendTotal_ = total(4);
    RefreshRows();
}
void TJovAccountGrid::SetCells_Dept(int ARow, const std::string& v)
{
    requireRow(ARow);
    line(ARow)[6] = v;
    RefreshRows();
}
std::string TJovAccountGrid::Cells(int ACol, int ARow) const
{
    requireCell(ACol, ARow);
    return line(ARow)[static_cast<size_t>(ACol)];
}
void TJovAccountGrid::SetCells(int ACol, int ARow, const std::string& v)
{
    requireCell(ACol, ARow);
    line(ARow)[static_cast<size_t>(ACol)] = v;
    // Only the two amount columns feed a total, so other columns skip the sum over all rows.
    if (autoCalc_ && (ACol == 3 || ACol == 4))
        (ACol == 3 ? debitTotal_ : lendTotal_) = total(ACol);
    RefreshRows();
}
std::string TJovAccountGrid::RowData(int ARow) const
{
    if (ARow < 1 || ARow > RowCount())
        throw Exception(cellRangeText(22, ARow));
    return line(ARow)[22];
}
// A row out of range is ignored here, whereas RowData throws for it.
void TJovAccountGrid::SetRowData(int ARow, const std::string& v)
{
    if (ARow >= 1 && ARow <= RowCount())
        line(ARow)[22] = v;
}
bool TJovAccountGrid::RowEditable(int ARow) const
{
    requireRow(ARow);
    // Only the text "0" locks a row; the empty flag of a new row counts as editable.
    return line(ARow)[7] != "0";
}
void TJovAccountGrid::SetRowEditable(int ARow, bool v)
{
    requireRow(ARow);
    const bool was = RowEditable(ARow);
    line(ARow)[7] = v ? "1" : "0";
    // Repaints only if the flag really changed and the row is in the visible window, which keeps
    // locking many rows in a loop cheap.
    if (was != v && ARow >= top_ && ARow < top_ + Slots)
        RefreshRows();
}
std::string TJovAccountGrid::EditText() const { return editor_->GetText(); }
void TJovAccountGrid::SetEditText(const std::string& v) { editor_->SetText(v); }

// ---- rows and totals ---------------------------------------------------------------------

double TJovAccountGrid::total(int column) const
{
    double sum = 0;
    for (int r = 1; r <= RowCount(); ++r) {
        const std::string& t = line(r)[static_cast<size_t>(column)];
        if (t.find_first_not_of(' ') != std::string::npos)
            sum += ParseAmount(t);
    }
    return std::round(sum * 100.0) / 100.0;
}

void TJovAccountGrid::showTotals()
{
    // The earlier flag is restored, not cleared, because RefreshRows calls this while its own
    // refresh is still running.
    const bool was = refreshing_;
    refreshing_ = true;
    // A stored voucher (cited, imported) may total more than the boxes hold:
    // the total is shown whole, never the last one that fitted.
    totalDebit_->ShowValue(debitTotal_);
    totalLend_->ShowValue(lendTotal_);
    refreshing_ = was;
}

void TJovAccountGrid::prcCalcTotal()
{
    debitTotal_ = total(3);
    lendTotal_ = total(4);
    showTotals();
}

// With automatic totals on, the cached figure is current and is returned as it is; otherwise each
// call sums the column again, without redrawing the total box.
double TJovAccountGrid::DebitTotal()
{
    if (!autoCalc_)
        debitTotal_ = total(3);
    return debitTotal_;
}

double TJovAccountGrid::LendTotal()
{
    if (!autoCalc_)
        lendTotal_ = total(4);
    return lendTotal_;
}

void TJovAccountGrid::SetAutoCalcTotal(bool on)
{
    autoCalc_ = on;
    if (on)
        prcCalcTotal();
}

// Keeps at least one row and then restores the window rule that row_ lies between top_ and top_ +
// Slots - 1. Shrinking from 10 rows to 5 with row_ 10 and top_ 8 brings both to 5. Rows past the
// new end are dropped, and added ones are blank.
void TJovAccountGrid::SetRowCount(int n)
{
    n = std::max(1, n);
    store_.resize(static_cast<size_t>(n) + 1);
    row_ = std::clamp(row_, 1, n);
    top_ = std::clamp(top_, 1, n);
    if (row_ < top_)
        top_ = row_;
    if (row_ > top_ + Slots - 1)
        top_ = row_ - Slots + 1;
    if (autoCalc_)
        prcCalcTotal();
    RefreshRows();
}

// The blank row takes the number ARow and the rows from there on move down by one. ARow must
// already exist, so this cannot add a row after the last. Totals need no new sum, as the new row
// has no amounts.
void TJovAccountGrid::prcInsertRow(int ARow)
{
    requireRow(ARow);
    store_.insert(store_.begin() + ARow, std::array<std::string, StoreColumns + 1>{});
    // row_ keeps its number and so now means the blank row; the editor must not go on showing the
    // text of the line that moved down.
    if (row_ == ARow && (col_ == 1 || col_ == 2))
        editor_->SetText("");
    RefreshRows();
}

void TJovAccountGrid::prcDeleteRow(int ARow)
{
    // A sole row is not erased and keeps its contents; only the position is reset.
    if (RowCount() == 1) {
        row_ = 1;
        top_ = 1;
        RefreshRows();
        return;
    }
    requireRow(ARow);
    // The editor leaves its cell while the rows are still where it knows
    // them: left open, it would later write its text (or clear an account)
    // on the row that took the current number after the delete.
    if (editorShown_)
        hideEditor();
    store_.erase(store_.begin() + ARow);
    if (ARow <= top_ + Slots - 1) {
        // A current row below the deleted one follows its line up: deleting row 3 with row_ at 5
        // gives 4. If the current row itself is deleted, the one before it becomes current, or row
        // 1 at the top.
        if (row_ >= ARow)
            row_ = std::max(1, row_ - 1);
        if (row_ < top_)
            top_ = row_;
    }
    row_ = std::min(row_, RowCount());
    top_ = std::min(top_, row_);
    prcCalcTotal();
    RefreshRows();
}

// Code 1001, name Cash and department Sales give "1001 Cash→Sales". A department without code and
// name shows nothing.
std::string TJovAccountGrid::subjectDisplay(int r) const
{
    const auto& l = line(r);
    if (l[2].empty() && l[5].empty())
        return {};
    std::string s = l[5] + " " + l[2];
    if (!l[6].empty())
        s += "→" + l[6];
    return s;
}

bool TJovAccountGrid::SlotEnabled(int slot) const { return AbstractCell(slot)->Enabled; }

// Rewrites each slot from the store; call it after any change to store_, top_ or the read-only
// state. Slots past the last row are blanked and disabled. The flag is needed because writing to
// the boxes must not come back through moneyChanging as if the user had typed.
void TJovAccountGrid::RefreshRows()
{
    const bool was = refreshing_;
    refreshing_ = true;
    for (int k = 1; k <= Slots; ++k) {
        const int r = top_ + k - 1;
        const bool has = r <= RowCount();
        for (TControl* c : std::initializer_list<TControl*>{AbstractCell(k), SubjectCell(k), DebitCell(k), LendCell(k)})
            c->Enabled = has;
        AbstractCell(k)->Caption = has ? line(r)[1] : std::string();
        SubjectCell(k)->Caption = has ? subjectDisplay(r) : std::string();
        // The stored amount as it is: one wider than the boxes (a stored
        // voucher's) is written whole, never the figure the slot showed
        // for another line.
        DebitCell(k)->ShowValue(has ? ParseAmount(line(r)[3]) : 0.0);
        LendCell(k)->ShowValue(has ? ParseAmount(line(r)[4]) : 0.0);
        // An amount box is locked if the whole grid is, if no row lies behind it, or if its row
        // carries the flag "0".
        const bool ro = readOnly_ || !has || line(r)[7] == "0";
        DebitCell(k)->ReadOnly = ro;
        LendCell(k)->ReadOnly = ro;
    }
    const bool editorRo = readOnly_ || (row_ <= RowCount() && line(row_)[7] == "0");
    editor_->SetReadOnly(editorRo);
    showTotals();
    refreshing_ = was;
    updateScroll();
}

// Guarded because setting the range or value can emit valueChanged, whose handler would start a
// move of its own.
void TJovAccountGrid::updateScroll()
{
    const bool was = refreshing_;
    refreshing_ = true;
    scroll_->setRange(1, std::max(1, RowCount()));
    scroll_->setPageStep(ScrollPageFor(scroll_->height(), scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_),
                                       RowCount()));
    scroll_->setValue(row_);
    refreshing_ = was;
}

// The track without its two arrows is shared among the rows plus one, then divided by the slots,
// in whole numbers. A bar of 600 with arrows of 16 and 10 rows, with five slots, gives 568 / 11 =
// 51 and 51 / 5 = 10.
int TJovAccountGrid::ScrollPageFor(int barHeight, int arrowHeight, int rowCount)
{
    // A page of 0 would leave the track's clicks and the page keys dead.
    const int track = std::max(0, barHeight - 2 * arrowHeight);
    return std::max(1, track / (std::max(1, rowCount) + 1) / Slots);
}

int TJovAccountGrid::ScrollPage() const { return scroll_->pageStep(); }

int TJovAccountGrid::ScrollPosition() const { return scroll_->value(); }

void TJovAccountGrid::BackgroundMouseDown(TMouseButton button, int x, int y)
{
    const int h = rowHeight_;
    const int x2 = abstractWidth_ + subjectWidth_, x3 = x2 + moneyWidth_, x4 = x3 + moneyWidth_;
    // Band 0 is the heading row, so the band number is directly the slot number: with a row height
    // of 40, y = 95 is slot 2.
    const int slot = h > 0 && y >= 0 ? y / h : 0;
    const bool line = slot >= 1 && slot <= Slots && top_ + slot - 1 <= RowCount();
    // A click on the frame around a line's summary or account display (or
    // one the display did not take) makes that cell current as a click on
    // the display does.
    if (line && x >= 0 && x < x2) {
        const int col = x < abstractWidth_ ? 1 : 2;
        SelectCell(slot, col);
        if (OnMouseDownEvent)
            OnMouseDownEvent(this, button, col, top_ + slot - 1);
        return;
    }
    if (!OnMouseDownEvent)
        return;
    // A click in the amount columns is only reported and does not move the current cell. Anything
    // outside the lines is reported as -1, -1.
    if (x >= x2 && x < x4 && line)
        OnMouseDownEvent(this, button, x < x3 ? 3 : 4, top_ + slot - 1);
    else
        OnMouseDownEvent(this, button, -1, -1);
}

// Entry goes to a text cell: from an amount column it falls back to the summary of the same row.
// OnSelectCells is not raised, as only goTo with fire set and swapSlot do that.
void TJovAccountGrid::GridEnter()
{
    if (RowCount() < 1 || !CanLeaveCell())
        return;
    if (col_ == 3 || col_ == 4)
        col_ = 1;
    placeEditor();
}

// ---- position ------------------------------------------------------------------------------

bool TJovAccountGrid::CanLeaveCell() const { return row_ >= 1 && row_ <= RowCount() && col_ >= 1 && col_ <= 20; }

// A move made by code: it scrolls just enough to show the row and leaves OnSelectCells silent,
// unlike moves by mouse or keys.
void TJovAccountGrid::SetRow(int r)
{
    if (r < 1 || r > RowCount() || r == row_ || !CanLeaveCell())
        return;
    if (r < top_)
        top_ = r;
    else if (r > top_ + Slots - 1)
        top_ = r - Slots + 1;
    goTo(r, col_, false);
}

void TJovAccountGrid::SetCol(int c)
{
    if (c < 1 || c > 6 || c == col_ || !CanLeaveCell())
        return;
    // Columns 5 and 6 have no cell of their own on screen, so they land on column 4.
    goTo(row_, std::min(c, 4), false);
}

void TJovAccountGrid::SetTopRow(int t)
{
    if (t < 1 || t > RowCount() || !CanLeaveCell())
        return;
    top_ = t;
    // The current row is dragged along to stay visible: moving top_ from 1 to 4 with row_ at 2
    // makes row 4 current.
    if (row_ < top_)
        row_ = top_;
    if (row_ > top_ + Slots - 1)
        row_ = top_ + Slots - 1;
    row_ = std::min(row_, RowCount());
    RefreshRows();
    if (editorShown_)
        placeEditor();
}

// The order matters. The editor is closed while row_ and col_ still name the cell it belongs to,
// so the owner's exit handler stores the text on the right row. The slots are refreshed before the
// focus moves, and the owner is told last. Callers must have set top_ so that r is visible, or no
// cell gets the focus.
void TJovAccountGrid::goTo(int r, int c, bool fire)
{
    if (editorShown_)
        hideEditor();
    row_ = r;
    col_ = c;
    RefreshRows();
    focusCurrent();
    if (fire && OnSelectCells)
        OnSelectCells(this, row_, col_);
}

void TJovAccountGrid::focusCurrent()
{
    const int slot = FocusedSlot();
    if (slot < 1 || slot > Slots)
        return;
    if (col_ == 1 || col_ == 2)
        placeEditor();
    else
        (col_ == 3 ? DebitCell(slot) : LendCell(slot))->SetFocus();
}

void TJovAccountGrid::placeEditor()
{
    const int slot = FocusedSlot();
    if (slot < 1 || slot > Slots || (col_ != 1 && col_ != 2))
        return;
    TLabel* cell = col_ == 1 ? AbstractCell(slot) : SubjectCell(slot);
    // The editor may be coming from another cell whose label it had hidden, so all labels are
    // shown again before the new one is hidden.
    for (int k = 1; k <= Slots; ++k) {
        AbstractCell(k)->Visible = true;
        SubjectCell(k)->Visible = true;
    }
    cell->Visible = false;
    // The editor is 22 pixels high and centred on the cell: a cell 36 high leaves 7 above it.
    editor_->SetBounds(cell->Left, cell->Top + (cell->Height - 22) / 2, cell->Width, 22);
    editor_->SetText(col_ == 1 ? Cells_Abstract(row_) : Cells_SubjectCode(row_));
    editor_->SetReadOnly(readOnly_ || !RowEditable(row_));
    editor_->Visible = true;
    editorShown_ = true;
    editor_->Edit->SetFocus();
}

void TJovAccountGrid::hideEditor()
{
    // Raised first, while the editor still holds its text and the position is unchanged.
    if (OnButtonEditExit)
        OnButtonEditExit(this);
    editorShown_ = false;
    editor_->Visible = false;
    for (int k = 1; k <= Slots; ++k) {
        AbstractCell(k)->Visible = true;
        SubjectCell(k)->Visible = true;
    }
}

void TJovAccountGrid::SelectCell(int slot, int col)
{
    const int r = top_ + slot - 1;
    if (r > RowCount())
        return;
    // Clicking the cell that is already current only returns the focus to it, without closing the
    // editor or raising OnSelectCells.
    if (r == row_ && col == col_) {
        focusCurrent();
        return;
    }
    if (!CanLeaveCell()) {
        focusCurrent();
        return;
    }
    goTo(r, col, true);
}

// Needs an account name that is not blank and at least one nonzero amount; otherwise it shows a
// message. AppendRow uses it so that a new line is not opened below an unfinished one.
bool TJovAccountGrid::CurrentRowValid()
{
    const int r = top_ + FocusedSlot() - 1;
    if (r >= 1 && r <= RowCount() && Trim(Cells_Subject(r)) != "" && (Cells_Debit(r) != 0 || Cells_Lend(r) != 0))
        return true;
    MessageBox(nullptr, "本行的数据无效，请重新输入! \r\n其中：会计科目和金额都不可为空。", "提示", MB_OK | MB_ICONWARNING);
    return false;
}

// Runs through columns 1 to 4 and then to the summary of the next row. On the last row it returns
// to that row's summary and adds no line; only MoveDown leads to AppendRow.
void TJovAccountGrid::MoveNext()
{
    if (!CanLeaveCell())
        return;
    if (col_ < 4) {
        goTo(row_, col_ + 1, true);
        return;
    }
    if (row_ == RowCount()) {
        goTo(row_, 1, true);
        return;
    }
    // In the bottom slot the window must slide first, or the next row would have no slot to take
    // the focus.
    if (FocusedSlot() == Slots)
        ++top_;
    goTo(row_ + 1, 1, true);
}

void TJovAccountGrid::MoveUp()
{
    if (!CanLeaveCell() || row_ <= 1)
        return;
    if (row_ == top_ && top_ > 1)
        --top_;
    goTo(row_ - 1, col_, true);
}

void TJovAccountGrid::MoveDown()
{
    if (!CanLeaveCell())
        return;
    if (row_ == RowCount()) {
        AppendRow();
        return;
    }
    if (FocusedSlot() == Slots)
        ++top_;
    goTo(row_ + 1, col_, true);
}

void TJovAccountGrid::AppendRow()
{
    // On a refusal the current cell stays as it is, with its editor open.
    if (readOnly_ || !CurrentRowValid())
        return;
    store_.emplace_back();
    if (FocusedSlot() == Slots)
        ++top_;
    goTo(RowCount(), 1, true);
}

void TJovAccountGrid::SetReadOnly(bool ro)
{
    readOnly_ = ro;
    RefreshRows();
}

// ---- money cells -------------------------------------------------------------------------------

void TJovAccountGrid::moneyChanging(int slot, int column, bool& accept, double value)
{
    if (refreshing_)
        return;
    const int r = top_ + slot - 1;
    if (r > RowCount()) {
        accept = false;
        return;
    }
    const int other = column == 3 ? 4 : 3;
    if (value != 0 && ParseAmount(line(r)[static_cast<size_t>(other)]) != 0) {
        MessageBox(nullptr,
                   column == 3 ? "贷方栏已经录有金额数据，\r\n不可再在借方栏输入数据。"
                               : "借方栏已经录有金额数据，\r\n不可再在贷方栏输入数据。",
                   "提示", MB_OK | MB_ICONWARNING);
        accept = false;
        return;
    }
    // The total row holds what a line's boxes hold (ten integer digits): an
    // amount that would take its column's total past it would leave the
    // total row showing a figure that is not the total.
    {
        // The new amount is put in the store just long enough to sum the column, then the old text
        // returns. 9999999999.99 has exactly 13 characters, while 10000000000.00 has 14 and is
        // refused; fabs keeps a minus sign from counting.
        const std::string old = line(r)[static_cast<size_t>(column)];
        line(r)[static_cast<size_t>(column)] = AmountText(value);
        const bool fits = JovFixed2(std::fabs(total(column))).size() <= 13;
        line(r)[static_cast<size_t>(column)] = old;
        if (!fits) {
            MessageBox(nullptr, "合计金额超出凭证的最大金额9999999999.99，\r\n不可再录入此金额。", "提示",
                       MB_OK | MB_ICONWARNING);
            accept = false;
            return;
        }
    }
    line(r)[static_cast<size_t>(column)] = AmountText(value);
    if (autoCalc_) {
        (column == 3 ? debitTotal_ : lendTotal_) = total(column);
        showTotals();
    }
}

void TJovAccountGrid::moneyKey(int slot, int column, WORD key)
{
    // The focus can reach a box without going through goTo, so the position is first set to the
    // box where the key was pressed and the move starts from there.
    if (row_ != top_ + slot - 1 || col_ != column) {
        row_ = top_ + slot - 1;
        col_ = column;
    }
    if (key == VK_TAB)
        MoveNext();
    else if (key == VK_RETURN) {
        if (OnEnterKeyDown)
            OnEnterKeyDown(this);
        else
            MoveNext();
    } else if (key == VK_UP)
        MoveUp();
    else if (key == VK_DOWN)
        MoveDown();
}

// Fills the cell with the amount that makes both columns equal. Both boxes of the line are zeroed
// first so that its old amounts do not count. If the other lines hold debit 100 and lend 30, the
// lend cell gets 70; asked for on the debit side, the result is -70.
void TJovAccountGrid::balanceSlot(int slot, int column)
{
    const int r = top_ + slot - 1;
    if (readOnly_ || r > RowCount() || !RowEditable(r))
        return;
    const bool saved = autoCalc_;
    autoCalc_ = false;
    TJovVoucherEdit* cell = column == 3 ? DebitCell(slot) : LendCell(slot);
    TJovVoucherEdit* opposite = column == 3 ? LendCell(slot) : DebitCell(slot);
    cell->SetValue(0);
    opposite->SetValue(0);
    // Switching the automatic totals on sums both columns once, so the difference below uses
    // figures without this line. The caller's setting is put back afterwards.
    SetAutoCalcTotal(true);
    const double v = column == 4 ? DebitTotal() - LendTotal() : LendTotal() - DebitTotal();
    cell->SetValue(v);
    autoCalc_ = saved;
    if (saved)
        prcCalcTotal();
}

// Moves the amount to the other side and makes that side current. The cell is zeroed before the
// opposite box is filled, because moneyChanging refuses a nonzero amount while the other column
// holds one. With debit 50 and lend 0 the steps are debit 0, lend 50, debit 0.
void TJovAccountGrid::swapSlot(int slot, int column)
{
    const int r = top_ + slot - 1;
    if (readOnly_ || r > RowCount() || !RowEditable(r))
        return;
    TJovVoucherEdit* cell = column == 3 ? DebitCell(slot) : LendCell(slot);
    TJovVoucherEdit* opposite = column == 3 ? LendCell(slot) : DebitCell(slot);
    const double a = cell->GetValue(), b = opposite->GetValue();
    cell->SetValue(0);
    opposite->SetValue(a);
    cell->SetValue(b);
    row_ = r;
    col_ = column == 3 ? 4 : 3;
    opposite->SetFocus();
    if (OnSelectCells)
        OnSelectCells(this, row_, col_);
}

// Works on the current cell, and only if it is an amount column of an editable row that is
// scrolled into view; otherwise nothing happens.
void TJovAccountGrid::AutoBalance()
{
    const int slot = FocusedSlot();
    if (readOnly_ || (col_ != 3 && col_ != 4) || slot < 1 || slot > Slots || !RowEditable(row_))
        return;
    balanceSlot(slot, col_);
}

void TJovAccountGrid::SwapEntry()
{
    const int slot = FocusedSlot();
    if (readOnly_ || (col_ != 3 && col_ != 4) || slot < 1 || slot > Slots || !RowEditable(row_))
        return;
    swapSlot(slot, col_);
}

} // namespace karst::ledger
