// The grid engine: geometry, painting, scrolling, selection, keyboard,
// mouse and the in-place editor. See SGrids.h for the differences from the
// class library's grid that the program relies on.
#include "SGrids.h"
#include "QtText.h"
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

using karst::ui::Q;
using karst::ui::S;

namespace karst::components::Internal {
// The refusal sound is held in a replaceable function, so the program can assign another one.
// KeyPress and PasteTyped call it without asking whether it is set, so it must stay callable: an
// empty std::function throws when called.
std::function<void()> Beep = [] { QApplication::beep(); };
} // namespace karst::components::Internal

namespace {
constexpr const char* kIndexOutOfRange = "Grid index out of range";
constexpr const char* kFixedColTooBig = "Fixed column count must be less than column count";
constexpr const char* kFixedRowTooBig = "Fixed row count must be less than row count";
constexpr const char* kTooManyDeleted = "Too many rows or columns deleted";
constexpr const char* kGridTooLarge = "Grid too large for operation";
// The upper limit for columns times rows. changeSize compares the product in 64 bits, so that
// counts such as 50000 by 50000, whose product of 2500000000 does not fit a 32-bit int, are still
// measured correctly.
constexpr int kMaxCells = 2'000'000'000;

[[noreturn]] void InvalidOp(const char* text) { throw EInvalidGridOperation(text); }

bool pointInGridRect(int c, int r, const TGridRect& g)
{
    // Right and Bottom belong to the rectangle, so a single cell has Left equal to Right and Top
    // equal to Bottom.
    return c >= g.Left && c <= g.Right && r >= g.Top && r <= g.Bottom;
}

TGridRect gridRect(TGridCoord a, TGridCoord b)
{
    // The two corners may come in any order. A current cell at column 5, row 2 and an anchor at
    // column 3, row 7 give Left 3, Top 2, Right 5, Bottom 7.
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
} // namespace

// ---- TInplaceEdit ----------------------------------------------------------
TInplaceEdit::TInplaceEdit(TSCustomGrid* AGrid) : TEdit(AGrid), grid_(AGrid)
{
    // The editor is a child widget of its grid, placed in the grid's own pixel coordinates. It
    // starts hidden; MoveTo shows it once there is a cell rectangle to cover.
    setParent(AGrid);
    setFrame(false);
    hide();
    // Qt sends textEdited for the user's changes and not for setText, so loading a cell's text in
    // UpdateContents is not written straight back to the cell.
    QObject::connect(this, &QLineEdit::textEdited, this, [this] {
        // The cell follows the editor as the user types.
        if (grid_->inplaceCol_ >= 0 && grid_->inplaceRow_ >= 0)
            grid_->SetEditText(grid_->inplaceCol_, grid_->inplaceRow_, GetText());
    });
}

void TInplaceEdit::UpdateContents()
{
    // The text is read from the grid's current cell, while writing back goes to inplaceCol_ and
    // inplaceRow_. The two agree because UpdateEdit sets these fields to the current cell just
    // before it calls here.
    setText(Q(grid_->GetEditText(grid_->GetCol(), grid_->GetRow())));
    int limit = grid_->GetEditLimit();
    SetMaxLength(limit > 0 ? limit : 0);
}

void TInplaceEdit::Deselect() { deselect(); }

void TInplaceEdit::MoveTo(const TRect& r)
{
    // CellRect answers with an empty rectangle for a cell that is hidden or scrolled out of view.
    // There is then nothing to cover, and the editor is hidden instead of being given a zero size.
    if (r.Width() <= 0 || r.Height() <= 0) {
        HideEdit();
        return;
    }
    setGeometry(r.Left, r.Top, r.Width(), r.Height());
    if (isHidden()) {
        show();
        // The editor takes the focus only from its own grid. When code opens it while the user is
        // working in another control, the focus stays where it is.
        if (grid_->hasFocus()) setFocus();
    }
}

void TInplaceEdit::HideEdit()
{
    if (isHidden()) return;
    // The focus has to be asked for before hide(), because Qt takes it away from a widget that is
    // being hidden. Giving it back to the grid lets the next key reach the grid and not some other
    // control.
    bool had = hasFocus();
    hide();
    if (had) grid_->setFocus();
}

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    // Setting Key to 0 after the grid has had the key tells keyPressEvent that it is used up.
    // Without this, an arrow that moved the grid's current cell would also move the caret in the
    // editor.
    auto sendToParent = [&] {
        grid_->KeyDown(Key, Shift);
        Key = 0;
    };
    // The four sideways keys leave the cell only in a grid whose editor is always open. In other
    // grids they move the caret, however close it is to the end of the text.
    bool forward = grid_->GetOptions().Contains(goAlwaysShowEditor);
    int len = int(text().size());
    int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    int selEnd = hasSelectedText() ? selectionStart() + int(selectedText().size()) : cursorPosition();
    // These two tell whether a sideways key has no more work in the text. For "abc" with the caret
    // at the end, both ends are 3, so rightSide holds and leftSide does not. With all of it
    // selected (0 to 3) both hold, so either arrow leaves the cell. With the caret at 1 neither
    // does, and with "bc" selected (1 to 3) the first arrow to the right just drops the selection.
    bool rightSide = (selStart == 0 || selEnd == selStart) && selEnd == len;
    bool leftSide = selStart == 0 && (selEnd == 0 || selEnd == len);
    bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
        sendToParent();
        break;
    case VK_ESCAPE:
        break;   // Esc arrives as a character: the editor puts the old text back
    case VK_INSERT:
        if (Shift.Empty()) sendToParent();
        break;
    case VK_LEFT:
        if (forward && leftSide) sendToParent();
        break;
    case VK_RIGHT:
        if (forward && rightSide) sendToParent();
        break;
    case VK_HOME:
        if (forward && leftSide) sendToParent();
        break;
    case VK_END:
        if (forward && rightSide) sendToParent();
        break;
    case VK_F2:
        Deselect();
        Key = 0;
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) sendToParent();
        break;
    case VK_DELETE:
        // Ctrl+Delete is the grid's key. A plain Delete changes the text and so needs
        // CanEditModify; setting Key to 0 when that refuses keeps the line edit from deleting.
        if (ctrl) sendToParent();
        else if (!grid_->CanEditModify()) Key = 0;
        break;
    default:
        break;
    }
}

void TInplaceEdit::KeyPress(char32_t& Key)
{
    // The grid sees the character first and may change it or set it to 0; the acceptance rule is
    // then asked about the character as the grid left it. Control characters below 32 are not put
    // to that rule and make no beep.
    grid_->KeyPress(Key);
    if (Key >= 32 && !grid_->CanEditAcceptKey(Key)) {
        Key = 0;
        karst::components::Internal::Beep();
    }
    switch (Key) {
    case 9: case 27:
        Key = 0;
        break;
    case 13:
        // The grid's KeyPress has already used up Enter unless goAlwaysShowEditor is set, so this
        // is Enter in an editor that stays open. Repeated presses switch between all of the text
        // selected and none of it.
        if (hasSelectedText() && selectionStart() == 0 && int(selectedText().size()) == int(text().size())) Deselect();
        else selectAll();
        Key = 0;
        break;
    case 0:
        break;
    default:
        // Characters that would alter the text also need CanEditModify. It is asked last, after
        // the acceptance rule, so a character already refused does not reach it.
        if ((Key == 8 || Key == 22 || Key == 24 || Key >= 32) && !grid_->CanEditModify()) Key = 0;
        break;
    }
}

void TInplaceEdit::keyPressEvent(QKeyEvent* e)
{
    // A key runs in two stages. KeyDown gets it as a virtual key and can end the matter by setting
    // it to 0; what is left is turned into a character and goes through KeyPress, and then to the
    // line edit if it survives both.
    WORD key = karst::ui::VirtualKeyOf(e->key());
    TShiftState shift = karst::ui::Internal::ShiftFrom(e->modifiers());
    // Qt reports Shift+Tab as a key of its own, Backtab. It is turned back into Tab with Shift,
    // which is the form the grid's KeyDown tests for.
    if (e->key() == Qt::Key_Backtab) {
        key = VK_TAB;
        shift << ssShift;
    }
    if (key) {
        KeyDown(key, shift);
        if (key == 0) return;
    }
    QString t = e->text();
    // The text is read as whole code points, so a character that takes two UTF-16 units is judged
    // as one. Enter, Esc and Backspace get fixed codes below, whatever text the platform put in
    // the event.
    char32_t ch = t.isEmpty() ? 0 : t.toUcs4().value(0);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = 13;
    else if (e->key() == Qt::Key_Escape) ch = 27;
    else if (e->key() == Qt::Key_Backspace) ch = 8;
    // A paste by a key that types no character of its own (Shift+Insert).
    if (ch == 0 && e->matches(QKeySequence::Paste)) {
        PasteTyped();
        return;
    }
    // A key with no character, such as an arrow that KeyDown did not take, goes straight to the
    // line edit and past the character rules.
    if (ch == 0) {
        TEdit::keyPressEvent(e);
        return;
    }
    if (ch < 32 && grid_->OnKeyPress) {
        // The window layer hands printable characters to the key-press
        // handlers; Enter, Esc and Backspace typed in the editor reach the
        // grid's handler here, before the editor acts on them.
        karst::ui::Fire(grid_->OnKeyPress, grid_, ch);
        // The handler receives the character by reference, and setting it to 0 ends the key here,
        // before the editor or the grid acts on it.
        if (ch == 0) return;
        if (isHidden()) {
            // The handler closed the editor (goods placed on the last line
            // add a line below it): an Enter still ends the edit and goes
            // on to the grid's key press, which walks on from the cell as
            // it does when the editor stays open.
            if (ch == 13) KeyPress(ch);
            return;
        }
        // The handler may have filled the cell (a record picked by the
        // typed text): the editor takes the cell's text, which it writes
        // back when it closes.
        if (grid_->inplaceCol_ >= 0 && grid_->inplaceRow_ >= 0 &&
            grid_->GetEditText(grid_->inplaceCol_, grid_->inplaceRow_) != GetText())
            UpdateContents();
    }
    // The character is kept for comparison. If KeyPress leaves it alone, the original event goes
    // on with all its details; if it puts another in its place, a new event carrying that
    // character is sent, since the text of the original would still type the old one.
    char32_t before = ch;
    KeyPress(ch);
    if (ch == 0) return;
    if (ch == before) {
        TEdit::keyPressEvent(e);
        return;
    }
    QString nt = QString::fromUcs4(&ch, 1);
    QKeyEvent replaced(QEvent::KeyPress, e->key(), e->modifiers(), nt);
    TEdit::keyPressEvent(&replaced);
}

// A paste is typed in: every character of the clipboard's text goes through
// the key press as a typed one, so a cell with an input rule holds no text the
// rule would not let be typed ("3,500" or "abc" in a price). A text of which
// the rule refuses any character is not pasted at all; the line break a copied
// spreadsheet cell ends with is not part of the text.
void TInplaceEdit::PasteTyped()
{
    // Text is put in with insert() below, a call that does not depend on the user being allowed to
    // type, so read-only has to be respected here.
    if (isReadOnly()) return;
    QString clip = QGuiApplication::clipboard()->text();
    while (clip.endsWith(QLatin1Char('\n')) || clip.endsWith(QLatin1Char('\r'))) clip.chop(1);
    if (clip.isEmpty()) return;
    // Text, caret and selection are remembered so that a refused paste can be undone as a whole.
    // If "12a" is pasted into a cell that takes digits, "1" and "2" are already inserted when "a"
    // is refused, and the old text must come back.
    const QString before = text();
    const int cursor = cursorPosition();
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    bool taken = true;
    for (char32_t c : clip.toUcs4()) {
        char32_t k = c;
        // A control character inside the text, such as the tab or line break between copied
        // spreadsheet cells, refuses the whole paste. The line breaks at the very end have been
        // cut off above.
        if (k < 32) {
            karst::components::Internal::Beep();
            taken = false;
            break;
        }
        // KeyPress works on a copy and may change it; the changed character is the one inserted.
        // It may also close the editor, and the loop then has to stop, because there is no open
        // edit left to insert into.
        KeyPress(k);
        if (k == 0 || isHidden()) {
            taken = false;
            break;
        }
        insert(QString::fromUcs4(&k, 1));
    }
    if (!taken) {
        // setText drops the selection and moves the caret, so whichever of them was there before
        // is set again afterwards. selStart is -1 when nothing was selected.
        setText(before);
        if (selStart >= 0) setSelection(selStart, selLength);
        else setCursorPosition(cursor);
    } else {
        setModified(true);
    }
    // The cell follows the editor, as it does for typed keys.
    if (grid_->inplaceCol_ >= 0 && grid_->inplaceRow_ >= 0)
        grid_->SetEditText(grid_->inplaceCol_, grid_->inplaceRow_, GetText());
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if (PopupMenu) {
        TEdit::contextMenuEvent(e);
        return;
    }
    // The edit's own menu, its 粘贴 pasting as Shift+Insert does (the menu
    // names its entries by their captions, shortcut after a tab).
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The caption is looked up in the same translation context that the line edit uses for its
    // menu, so the comparison also works when the program runs in a translated language.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0) == paste) {
            // The entry's existing connections are cut first. Otherwise one click would paste
            // twice: once by the line edit, past the input rule, and once through PasteTyped.
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, this, [this] { PasteTyped(); });
        }
    // exec() returns after the menu has closed, so the menu, owned by the unique_ptr, lives as
    // long as it is on screen.
    menu->exec(e->globalPos());
    e->accept();
}

void TInplaceEdit::focusInEvent(QFocusEvent* e)
{
    TEdit::focusInEvent(e);
    // focusInside_ is shared with the grid, and the two count as one control: whichever gets the
    // focus first sets the flag and runs DoEnter. Moving between grid and editor finds it set and
    // does not enter again.
    if (!grid_->focusInside_) {
        grid_->focusInside_ = true;
        try {
            grid_->DoEnter();
        } catch (...) {
            karst::ui::HandleCurrentException();
        }
    }
}

void TInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    TEdit::focusOutEvent(e);
    // Qt has already recorded the new focus widget when this event arrives. Only a move to
    // something other than the grid and its children is reported as leaving; no focus widget at
    // all counts as leaving too.
    QWidget* to = QApplication::focusWidget();
    if (to != grid_ && !grid_->isAncestorOf(to)) grid_->focusLeft(to);
}

bool TInplaceEdit::event(QEvent* e)
{
    // A key released in the editor is released in its grid: the grid's
    // key-up handler sees what is typed into its cells.
    if (e->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // The line edit deals with the release first, so the grid's handler sees the editor's text
        // as the key left it.
        const bool handled = TEdit::event(e);
        WORD key = karst::ui::VirtualKeyOf(ke->key());
        // A key held down produces releases marked as auto-repeat; skipping them gives the handler
        // one key-up when the key is really let go.
        if (key && !ke->isAutoRepeat() && grid_->OnKeyUp)
            karst::ui::Fire(grid_->OnKeyUp, grid_, key, karst::ui::Internal::ShiftFrom(ke->modifiers()));
        return handled;
    }
    // The text an input method commits is typed in a character at a time,
    // through the key press as typed keys are: a cell with an input rule
    // takes only what the rule lets be typed (full-width "１２" in a quantity
    // stood there and was read as 0). The text being composed is the input
    // method's own and is shown as it is.
    if (e->type() == QEvent::InputMethod) {
        auto* ie = static_cast<QInputMethodEvent*>(e);
        const QString commit = ie->commitString();
        // An input-method event that replaces existing text does not enter this branch and is left
        // to the line edit, since single typed characters could not express the replacement.
        if (!commit.isEmpty() && ie->replacementLength() == 0) {
            // This copy of the event carries the composing text and its attributes but no
            // committed text. The line edit thus updates what is being composed without inserting
            // the commit, which the loop below types in.
            QInputMethodEvent composing(ie->preeditString(), ie->attributes());
            TEdit::event(&composing);
            for (char32_t c : commit.toUcs4()) {
                if (c < 32) continue;
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
                keyPressEvent(&typed);
                // A typed character can make a handler close the editor. The rest of the committed
                // text is then dropped, as it has no open cell to go to.
                if (isHidden()) break;
            }
            e->accept();
            return true;
        }
    }
    // Tab and Shift+Tab belong to the grid while the editor is open.
    if (e->type() == QEvent::KeyPress) {
        // Tab must be caught in event(): QWidget handles a plain Tab there by moving the focus to
        // the next control, and keyPressEvent would not see it. With Ctrl or Alt held the key is
        // left to the usual route.
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && grid_->GetOptions().Contains(goTabs) &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    return TEdit::event(e);
}

// ---- TSCustomGrid: construction and geometry -------------------------------
TSCustomGrid::TSCustomGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
    mouseClicks_ = false;   // the grid raises OnClick itself
    setFocusPolicy(Qt::StrongFocus);
    // This promises Qt that the grid covers its whole area itself, so Qt does not erase it before
    // painting. Paint keeps the promise by filling the background first; an area left out would
    // show old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    color_ = clWindow;
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    // A click on a scroll bar must not move the focus, which would close or disturb an edit in
    // progress and fire the enter and exit hooks.
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->setTracking(false);
    hbar_->setTracking(false);
    QObject::connect(vbar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (updatingBars_) return;
        // Dragging the thumb scrolls only with goThumbTracking; otherwise
        // the release does.
        if (action == QAbstractSlider::SliderMove && !options_.Contains(goThumbTracking)) return;
        // The position is read now and carried along, because by the time the delayed call runs
        // the bar may stand elsewhere. Giving the grid as the timer's context cancels the call if
        // the grid is destroyed first.
        int pos = vbar_->sliderPosition();
        // The bar moves itself after the signal; the grid decides instead.
        QTimer::singleShot(0, this, [this, action, pos] { VScrollAction(action, pos); });
    });
    QObject::connect(hbar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (updatingBars_) return;
        if (action == QAbstractSlider::SliderMove && !options_.Contains(goThumbTracking)) return;
        int pos = hbar_->sliderPosition();
        QTimer::singleShot(0, this, [this, action, pos] { HScrollAction(action, pos); });
    });
    // Without goThumbTracking the drag itself is ignored above, so the release is turned into one
    // SliderMove to the final position.
    QObject::connect(vbar_, &QAbstractSlider::sliderReleased, this, [this] {
        if (!options_.Contains(goThumbTracking)) VScrollAction(QAbstractSlider::SliderMove, vbar_->sliderPosition());
    });
    QObject::connect(hbar_, &QAbstractSlider::sliderReleased, this, [this] {
        if (!options_.Contains(goThumbTracking)) HScrollAction(QAbstractSlider::SliderMove, hbar_->sliderPosition());
    });
    resize(320, 120);
    // tabStops_ must hold one entry for each column, because KeyDown indexes it directly while
    // looking for the next Tab column. changeSize and MoveColumn keep it in step.
    tabStops_.assign(colCount_, true);
    layoutBars();
}

TSCustomGrid::~TSCustomGrid() = default;

void TSCustomGrid::checkIndex(int i, int count) const
{
    if (i < 0 || i >= count) InvalidOp(kIndexOutOfRange);
}

int TSCustomGrid::extentOf(bool horz, int i) const
{
    // An empty size vector means that all columns or rows have the default size. A negative size
    // means hidden, which callers test with e < 0; a size of 0 is not hidden and still takes up
    // its grid line. The index is not checked here, so it must be within the grid.
    if (horz) {
        int w = colWidths_.empty() ? defaultColWidth_ : colWidths_[i];
        return w < 0 ? -1 : w;
    }
    return rowHeights_.empty() ? defaultRowHeight_ : rowHeights_[i];
}

void TSCustomGrid::calcAxis(TGridAxisDrawInfo& a, bool horz, int useExtent) const
{
    // One line width serves the whole axis. If either the fixed cells or the scrolling cells have
    // lines, space is kept after all of them, so the two areas stay aligned even when just one of
    // them draws its lines.
    bool lines = horz ? (options_.Contains(goFixedVertLine) || options_.Contains(goVertLine))
                      : (options_.Contains(goFixedHorzLine) || options_.Contains(goHorzLine));
    a.EffectiveLineWidth = lines ? gridLineWidth_ : 0;
    a.FixedCellCount = horz ? fixedCols_ : fixedRows_;
    a.FirstGridCell = horz ? topLeft_.X : topLeft_.Y;
    a.GridCellCount = horz ? colCount_ : rowCount_;
    a.FixedBoundary = 0;
    for (int i = 0; i < a.FixedCellCount; ++i) {
        int e = extentOf(horz, i);
        if (e >= 0) a.FixedBoundary += e + a.EffectiveLineWidth;
    }
    a.GridExtent = useExtent;
    a.GridBoundary = a.FixedBoundary;
    a.FullVisBoundary = a.FixedBoundary;
    // If not even the first scrolling cell fits, it still counts as the last fully visible one,
    // which keeps the visible counts at 1 or more.
    a.LastFullVisibleCell = a.FirstGridCell;
    for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
        int e = extentOf(horz, i);
        if (e < 0) continue;
        a.GridBoundary += e + a.EffectiveLineWidth;
        // A cell whose grid line alone falls outside counts as fully visible. With an extent of
        // 100, a fixed band of 20 and cells of 30 plus a line of 1, the boundary runs 51, 82, 113.
        // Since 113 exceeds 101, the second cell is the last full one, FullVisBoundary stays at 82
        // and GridBoundary is set to 100.
        if (a.GridBoundary > a.GridExtent + a.EffectiveLineWidth) {
            a.GridBoundary = a.GridExtent;
            break;
        }
        a.LastFullVisibleCell = i;
        a.FullVisBoundary = a.GridBoundary;
    }
}

void TSCustomGrid::CalcDrawInfo(TGridDrawInfo& DrawInfo) const
{
    calcAxis(DrawInfo.Horz, true, ClientWidth());
    calcAxis(DrawInfo.Vert, false, ClientHeight());
}

int TSCustomGrid::ClientWidth() const
{
    // isVisibleTo asks whether the bar would show once the grid does, so the client size is
    // already right before the window is on screen.
    return std::max(0, width() - (vbar_ && vbar_->isVisibleTo(this) ? vbar_->sizeHint().width() : 0));
}

int TSCustomGrid::ClientHeight() const
{
    return std::max(0, height() - (hbar_ && hbar_->isVisibleTo(this) ? hbar_->sizeHint().height() : 0));
}

int TSCustomGrid::GetVisibleColCount() const
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // This is a difference of indexes, so hidden columns between the two ends are counted as well:
    // first column 3 and last full column 7 give 5.
    return info.Horz.LastFullVisibleCell - topLeft_.X + 1;
}

int TSCustomGrid::GetVisibleRowCount() const
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return info.Vert.LastFullVisibleCell - topLeft_.Y + 1;
}

void TSCustomGrid::changeSize(int newColCount, int newRowCount)
{
    // The limit is tested before anything is changed, so a refused size leaves the grid as it was.
    if (std::int64_t(newColCount) * newRowCount > kMaxCells) InvalidOp(kGridTooLarge);
    int oldCols = colCount_, oldRows = rowCount_;
    colCount_ = newColCount;
    rowCount_ = newRowCount;
    // A vector that is empty stays empty and keeps meaning "all default". One that is in use must
    // be resized along with the counts, since extentOf indexes it without a check.
    if (!colWidths_.empty()) colWidths_.resize(colCount_, defaultColWidth_);
    if (!rowHeights_.empty()) rowHeights_.resize(rowCount_, defaultRowHeight_);
    tabStops_.resize(colCount_, true);
    // At least one scrolling column and row must remain, so shrinking the grid takes fixed cells
    // away when needed. With 2 fixed rows, a change to 2 rows leaves 1 of them fixed.
    if (fixedCols_ > colCount_ - 1) fixedCols_ = colCount_ - 1;
    if (fixedRows_ > rowCount_ - 1) fixedRows_ = rowCount_ - 1;
    if (fixedCols_ < 0) fixedCols_ = 0;
    if (fixedRows_ < 0) fixedRows_ = 0;
    auto clampCoord = [&](TGridCoord& c) {
        // std::clamp requires its lower bound not to exceed the upper one; the inner max
        // guarantees that.
        c.X = std::clamp(c.X, fixedCols_, std::max(fixedCols_, colCount_ - 1));
        c.Y = std::clamp(c.Y, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    };
    clampCoord(current_);
    clampCoord(anchor_);
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
    clampCoord(topLeft_);
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The top-left cell is pulled back so that no empty space opens below the last row or right of
    // the last column while cells are scrolled away above or to the left. The fixed counts and the
    // coordinates must already be settled, as the calculation uses them.
    TGridCoord maxTL = CalcMaxTopLeft({colCount_ - 1, rowCount_ - 1}, info);
    if (topLeft_.X > maxTL.X) topLeft_.X = std::max(fixedCols_, maxTL.X);
    if (topLeft_.Y > maxTL.Y) topLeft_.Y = std::max(fixedRows_, maxTL.Y);
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars();
    Invalidate();
    // The current cell may have moved on screen with the new top-left, so an open editor is placed
    // over it again, or closed if the grid may no longer show one.
    if (editorMode_ && inplaceEdit_ && inplaceEdit_->isVisible()) {
        if (CanEditShow()) inplaceEdit_->MoveTo(CellRect(current_.X, current_.Y));
        else HideEdit();
    }
}

void TSCustomGrid::SetColCount(const int& v)
{
    if (v == colCount_) return;
    if (v < 1) InvalidOp(kIndexOutOfRange);
    changeSize(v, rowCount_);
}

void TSCustomGrid::SetRowCount(const int& v)
{
    if (v == rowCount_) return;
    if (v < 1) InvalidOp(kIndexOutOfRange);
    changeSize(colCount_, v);
}

void TSCustomGrid::SetFixedCols(const int& v)
{
    if (v == fixedCols_) return;
    if (v < 0) InvalidOp(kIndexOutOfRange);
    if (v >= colCount_) InvalidOp(kFixedColTooBig);
    fixedCols_ = v;
    // The view returns to the first scrolling column, and a current cell now inside the fixed band
    // is pushed out of it. The selection shrinks to the current cell, or to its row in row-select
    // mode.
    topLeft_.X = fixedCols_;
    current_.X = std::max(current_.X, fixedCols_);
    anchor_ = current_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
    UpdateScrollBars();
    Invalidate();
}

void TSCustomGrid::SetFixedRows(const int& v)
{
    if (v == fixedRows_) return;
    if (v < 0) InvalidOp(kIndexOutOfRange);
    if (v >= rowCount_) InvalidOp(kFixedRowTooBig);
    fixedRows_ = v;
    topLeft_.Y = fixedRows_;
    current_.Y = std::max(current_.Y, fixedRows_);
    anchor_ = current_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
    UpdateScrollBars();
    Invalidate();
}

void TSCustomGrid::SetDefaultColWidth(const int& v)
{
    if (v == defaultColWidth_) return;
    defaultColWidth_ = v;
    // Dropping the vector discards the widths set for single columns, so all of them take the new
    // default. Setting the value that is already the default returns above and leaves single
    // widths alone.
    colWidths_.clear();
    ColWidthsChanged();
    UpdateScrollBars();
}

void TSCustomGrid::SetDefaultRowHeight(const int& v)
{
    if (v == defaultRowHeight_) return;
    defaultRowHeight_ = v;
    // As with the columns, heights set for single rows are lost when the default really changes.
    rowHeights_.clear();
    RowHeightsChanged();
    UpdateScrollBars();
}

void TSCustomGrid::SetGridLineWidth(const int& v)
{
    gridLineWidth_ = std::max(0, v);
    UpdateScrollBars();
    Invalidate();
}

int TSCustomGrid::GetColWidths(int Index) const
{
    checkIndex(Index, colCount_);
    return colWidths_.empty() ? defaultColWidth_ : colWidths_[Index];
}

void TSCustomGrid::SetColWidths(int Index, int Value)
{
    checkIndex(Index, colCount_);
    // The first width set for a single column creates the list for all of them, filled with the
    // default, since the list is either empty or complete.
    if (colWidths_.empty()) colWidths_.assign(colCount_, defaultColWidth_);
    if (colWidths_[Index] == Value) return;
    colWidths_[Index] = Value;
    ColWidthsChanged();
    UpdateScrollBars();
    // A change of any width can shift or resize the current cell, so an open editor follows it.
    if (editorMode_ && inplaceEdit_ && inplaceEdit_->isVisible()) inplaceEdit_->MoveTo(CellRect(current_.X, current_.Y));
}

int TSCustomGrid::GetRowHeights(int Index) const
{
    checkIndex(Index, rowCount_);
    return rowHeights_.empty() ? defaultRowHeight_ : rowHeights_[Index];
}

void TSCustomGrid::SetRowHeights(int Index, int Value)
{
    checkIndex(Index, rowCount_);
    if (rowHeights_.empty()) rowHeights_.assign(rowCount_, defaultRowHeight_);
    if (rowHeights_[Index] == Value) return;
    rowHeights_[Index] = Value;
    RowHeightsChanged();
    UpdateScrollBars();
    if (editorMode_ && inplaceEdit_ && inplaceEdit_->isVisible()) inplaceEdit_->MoveTo(CellRect(current_.X, current_.Y));
}

bool TSCustomGrid::GetTabStops(int Index) const
{
    checkIndex(Index, colCount_);
    return tabStops_[Index];
}

void TSCustomGrid::SetOptions(const TGridOptions& v)
{
    if (v == options_) return;
    options_ = v;
    if (options_.Contains(goRowSelect)) {
        // Row-select mode keeps the anchor in the last column and the current cell in column 1, or
        // in column 0 if there is no other, so that the selection between them spans the row.
        anchor_.X = colCount_ - 1;
        if (colCount_ > 1) current_.X = std::min(1, colCount_ - 1);
    }
    if (options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor)) {
        editorMode_ = true;
        UpdateEdit();
    } else if (!options_.Contains(goEditing) || options_.Contains(goRowSelect)) {
        HideEditor();
    }
    UpdateScrollBars();
    Invalidate();
}

void TSCustomGrid::SetFixedColor(const TColor& v)
{
    if (v == fixedColor_) return;
    fixedColor_ = v;
    Invalidate();
}

void TSCustomGrid::SetDefaultDrawing(const bool& v)
{
    defaultDrawing_ = v;
    Invalidate();
}

void TSCustomGrid::SetScrollBars(const TScrollStyle& v)
{
    scrollBars_ = v;
    // The bars are shown and placed first: the client size depends on which bars are visible, and
    // UpdateScrollBars calculates its ranges from that size.
    layoutBars();
    UpdateScrollBars();
}

void TSCustomGrid::SetCtl3D(const bool& v)
{
    ctl3D_ = v;
    Invalidate();
}

void TSCustomGrid::SetBorderStyle(const TFormBorderStyle& v)
{
    borderStyle_ = v;
    Invalidate();
}

// ---- current cell and scrolling --------------------------------------------
void TSCustomGrid::SetCol(const int& v)
{
    if (v == current_.X) return;
    FocusCell(v, current_.Y, true);
}

void TSCustomGrid::SetRow(const int& v)
{
    if (v == current_.Y) return;
    FocusCell(current_.X, v, true);
}

void TSCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    // If SelectCell refuses the move, MoveCurrent just returns, so UpdateEdit and Click run for
    // the cell that stayed current.
    MoveCurrent(ACol, ARow, MoveAnchor, true);
    UpdateEdit();
    Click();
}

void TSCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchorToo, bool Show)
{
    if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) InvalidOp(kIndexOutOfRange);
    // A refusal comes before any change, so the current cell, selection, editor and scroll
    // position all stay as they were.
    if (!SelectCell(ACol, ARow)) return;
    // The old selection has to be read before current_ changes; otherwise the cells that lose
    // their highlight would not be repainted.
    TGridRect oldSel = GetSelection();
    current_ = {ACol, ARow};
    // current_ already names the new cell here, but the text typed still goes to the old one,
    // because closing the editor writes to inplaceCol_ and inplaceRow_.
    if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
    // Without goRangeSelect the anchor follows the current cell whatever the caller asked for, so
    // the selection cannot grow beyond one cell or one row.
    if (MoveAnchorToo || !options_.Contains(goRangeSelect)) {
        anchor_ = current_;
        if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
    }
    // The program's grids keep column 1 current in row-select mode.
    if (options_.Contains(goRowSelect)) current_.X = std::min(1, colCount_ - 1);
    if (Show) ClampInView(current_);
    InvalidateRect(oldSel);
    InvalidateRect(GetSelection());
    InvalidateCell(current_.X, current_.Y);
}

void TSCustomGrid::MoveAnchor(int ACol, int ARow)
{
    if (!options_.Contains(goRangeSelect)) {
        MoveCurrent(ACol, ARow, true, true);
        return;
    }
    TGridRect oldSel = GetSelection();
    // A range is extended by moving the anchor while the current cell stays put, so SelectCell is
    // not asked and the editor is not touched. The view scrolls to the anchor, the end the user is
    // dragging.
    anchor_ = {ACol, ARow};
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
    ClampInView(anchor_);
    InvalidateRect(oldSel);
    InvalidateRect(GetSelection());
}

TGridRect TSCustomGrid::GetSelection() const
{
    TGridRect r = gridRect(current_, anchor_);
    // A row-select grid selects whole rows, whichever column was clicked.
    if (options_.Contains(goRowSelect)) r.Left = std::min(r.Left, std::min(1, colCount_ - 1));
    return r;
}

void TSCustomGrid::SetSelection(const TGridRect& v)
{
    // The lower right corner becomes the current cell and is scrolled into view. The corners are
    // stored as given, without asking SelectCell, so the caller must pass a rectangle inside the
    // grid.
    TGridRect oldSel = GetSelection();
    anchor_ = {v.Left, v.Top};
    current_ = {v.Right, v.Bottom};
    ClampInView(current_);
    InvalidateRect(oldSel);
    InvalidateRect(GetSelection());
}

TGridCoord TSCustomGrid::CalcMaxTopLeft(TGridCoord c, const TGridDrawInfo& info) const
{
    // Walks back from the given cell and finds the earliest cell that can stand first with the
    // given one still fully in view. With room for 100 pixels and rows of 20 plus a line of 1,
    // starting at row 9, the totals are 21, 42, 63, 84 and then 105, which exceeds 101, so the
    // answer is row 6. The starting cell itself is accepted even if it is larger than the room.
    auto calc = [&](bool horz, int start, const TGridAxisDrawInfo& a) {
        int i = start;
        int total = 0;
        int room = a.GridExtent - a.FixedBoundary;
        int first = horz ? fixedCols_ : fixedRows_;
        int result = start;
        while (i >= first) {
            int e = extentOf(horz, i);
            if (e >= 0) total += e + a.EffectiveLineWidth;
            if (total > room + a.EffectiveLineWidth && i != start) break;
            result = i;
            --i;
        }
        return std::max(first, result);
    };
    return {calc(true, c.X, info.Horz), calc(false, c.Y, info.Vert)};
}

void TSCustomGrid::ClampInView(TGridCoord c)
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord tl = topLeft_;
    // The view scrolls as little as possible: a cell before the view becomes the first one, and a
    // cell past the last full one becomes the last. Fixed cells are always on screen and cause no
    // scrolling on their axis.
    if (c.X >= fixedCols_) {
        if (c.X < tl.X) tl.X = c.X;
        else if (c.X > info.Horz.LastFullVisibleCell) tl.X = CalcMaxTopLeft(c, info).X;
    }
    if (c.Y >= fixedRows_) {
        if (c.Y < tl.Y) tl.Y = c.Y;
        else if (c.Y > info.Vert.LastFullVisibleCell) tl.Y = CalcMaxTopLeft(c, info).Y;
    }
    if (!(tl == topLeft_)) MoveTopLeft(tl.X, tl.Y);
}

void TSCustomGrid::MoveTopLeft(int ALeft, int ATop)
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord maxTL = CalcMaxTopLeft({colCount_ - 1, rowCount_ - 1}, info);
    // Callers may pass any position, such as the last row or a negative one; it is brought between
    // the first scrolling cell and the furthest one that still fills the view.
    ALeft = std::clamp(ALeft, fixedCols_, std::max(fixedCols_, maxTL.X));
    ATop = std::clamp(ATop, fixedRows_, std::max(fixedRows_, maxTL.Y));
    // Returning when nothing moves keeps TopLeftChanged from firing without a scroll, so
    // resizeEvent can call this each time with the present position.
    if (ALeft == topLeft_.X && ATop == topLeft_.Y) return;
    topLeft_ = {ALeft, ATop};
    TopLeftChanged();
    UpdateScrollBars();
    Invalidate();
    // An open editor travels with its cell. When the cell leaves the view, the editor is parked
    // outside the grid and not hidden, so it keeps the focus and the edit goes on when the cell
    // scrolls back.
    if (inplaceEdit_ && inplaceEdit_->isVisible()) {
        TRect r = CellRect(inplaceCol_ >= 0 ? inplaceCol_ : current_.X, inplaceRow_ >= 0 ? inplaceRow_ : current_.Y);
        if (r.Width() > 0) inplaceEdit_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        else inplaceEdit_->setGeometry(-1000, -1000, 1, 1);
    }
}

void TSCustomGrid::SetLeftCol(const int& v)
{
    if (v == topLeft_.X) return;
    MoveTopLeft(v, topLeft_.Y);
}

TRect TSCustomGrid::CellRect(int ACol, int ARow) const
{
    // An empty rectangle is the answer for anything that cannot be seen: an index outside the
    // grid, a hidden cell, or one scrolled off either end. Callers test the width or height to
    // find out.
    if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) return {};
    TGridDrawInfo info;
    CalcDrawInfo(info);
    auto axis = [&](bool horz, int idx, const TGridAxisDrawInfo& a, int& start, int& end) -> bool {
        int fixed = horz ? fixedCols_ : fixedRows_;
        int first = horz ? topLeft_.X : topLeft_.Y;
        int pos = 0;
        if (idx < fixed) {
            for (int i = 0; i < idx; ++i) {
                int e = extentOf(horz, i);
                if (e >= 0) pos += e + a.EffectiveLineWidth;
            }
        } else {
            if (idx < first) return false;
            pos = a.FixedBoundary;
            for (int i = first; i < idx; ++i) {
                int e = extentOf(horz, i);
                if (e >= 0) pos += e + a.EffectiveLineWidth;
                // Stopping at the edge of the view keeps the call cheap for a cell far down a long
                // grid, as the rows beyond the view are not added up.
                if (pos >= a.GridExtent) return false;
            }
        }
        int e = extentOf(horz, idx);
        if (e < 0) return false;
        if (pos >= a.GridExtent) return false;
        start = pos;
        // The rectangle leaves out the grid line and is cut at the edge of the view. With a fixed
        // band of 20, first column 4 and columns of 30 plus a line of 1, column 6 starts at 20 +
        // 62 = 82 and ends at 100 instead of 112.
        end = std::min(pos + e, a.GridExtent);
        return true;
    };
    int l, r, t, b;
    if (!axis(true, ACol, info.Horz, l, r) || !axis(false, ARow, info.Vert, t, b)) return {};
    return {l, t, r, b};
}

TGridCoord TSCustomGrid::MouseCoord(int X, int Y) const
{
    TGridCoord c{-1, -1};
    TGridDrawInfo info;
    CalcDrawInfo(info);
    auto axis = [&](bool horz, int p, const TGridAxisDrawInfo& a) -> int {
        if (p < 0 || p >= a.GridBoundary) return -1;
        int fixed = horz ? fixedCols_ : fixedRows_;
        int count = horz ? colCount_ : rowCount_;
        int pos = 0;
        // The pixels of a grid line belong to the cell before it. If the first scrolling column
        // covers 20 to 49 and its line is at 50, then 50 still gives that column and 51 gives the
        // next.
        if (p < a.FixedBoundary) {
            for (int i = 0; i < fixed; ++i) {
                int e = extentOf(horz, i);
                if (e < 0) continue;
                pos += e + a.EffectiveLineWidth;
                if (p < pos) return i;
            }
            return -1;
        }
        pos = a.FixedBoundary;
        for (int i = horz ? topLeft_.X : topLeft_.Y; i < count; ++i) {
            int e = extentOf(horz, i);
            if (e < 0) continue;
            pos += e + a.EffectiveLineWidth;
            if (p < pos) return i;
        }
        return -1;
    };
    c.X = axis(true, X, info.Horz);
    c.Y = axis(false, Y, info.Vert);
    // A point counts as outside unless both axes hit a cell, so callers never get a valid column
    // with a row of -1.
    if (c.X < 0 || c.Y < 0) c = {-1, -1};
    return c;
}

void TSCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    TGridCoord c = MouseCoord(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

void TSCustomGrid::InvalidateCell(int ACol, int ARow)
{
    if (!isVisible() || ACol < 0 || ARow < 0) return;
    // A cell far below the visible rows cannot be on screen; skip the walk.
    if (ARow >= fixedRows_ && (ARow < topLeft_.Y || ARow > topLeft_.Y + 400)) return;
    TRect r = CellRect(ACol, ARow);
    // The area is widened by the grid line, because the lines right of and below a cell are
    // painted together with it.
    if (r.Width() > 0) update(r.Left, r.Top, r.Width() + gridLineWidth_, r.Height() + gridLineWidth_);
}

void TSCustomGrid::InvalidateRow(int ARow)
{
    if (!isVisible() || ARow < 0 || ARow >= rowCount_) return;
    if (ARow >= fixedRows_ && (ARow < topLeft_.Y || ARow > topLeft_.Y + 400)) return;
    TRect r = CellRect(0, ARow);
    if (r.Height() <= 0) {
        // Column 0 may be hidden: take the row from any visible column.
        r = CellRect(topLeft_.X, ARow);
        if (r.Height() <= 0) return;
    }
    update(0, r.Top, ClientWidth(), r.Height() + gridLineWidth_);
}

void TSCustomGrid::InvalidateRect(const TGridRect& cells)
{
    if (!isVisible()) return;
    // For a large range one full repaint replaces hundreds of separate row updates. Smaller ranges
    // are repainted by whole rows, so their columns matter only for this test.
    if (cells.Bottom - cells.Top > 200 || cells.Right - cells.Left > 200) {
        Invalidate();
        return;
    }
    int top = std::max(cells.Top, fixedRows_ > 0 ? 0 : topLeft_.Y);
    // Rows scrolled off above the view are skipped, and the loop ends 400 rows below the top, the
    // same reach that InvalidateRow accepts.
    for (int r = std::max(top, topLeft_.Y); r <= std::min(cells.Bottom, topLeft_.Y + 400); ++r) InvalidateRow(r);
}

void TSCustomGrid::layoutBars()
{
    // Visibility follows the chosen style alone; a bar stays on screen when there is nothing to
    // scroll. With both bars showing, each stops short of the corner, which Paint fills.
    bool v = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    bool h = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    int vw = vbar_->sizeHint().width(), hh = hbar_->sizeHint().height();
    vbar_->setVisible(v);
    hbar_->setVisible(h);
    vbar_->setGeometry(width() - vw, 0, vw, height() - (h ? hh : 0));
    hbar_->setGeometry(0, height() - hh, width() - (v ? vw : 0), hh);
}

void TSCustomGrid::UpdateScrollBars()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord maxTL = CalcMaxTopLeft({colCount_ - 1, rowCount_ - 1}, info);
    updatingBars_ = true;
    // The bars count cells and not pixels. With 100 rows, 1 of them fixed and 10 full rows in
    // view, the range is 1 to 90, since row 90 on top brings row 99 to the bottom. updatingBars_
    // makes the handlers ignore actions raised while the values are set here.
    vbar_->setRange(fixedRows_, std::max(fixedRows_, maxTL.Y));
    vbar_->setPageStep(std::max(1, info.Vert.LastFullVisibleCell - topLeft_.Y + 1));
    vbar_->setValue(topLeft_.Y);
    hbar_->setRange(fixedCols_, std::max(fixedCols_, maxTL.X));
    hbar_->setPageStep(std::max(1, info.Horz.LastFullVisibleCell - topLeft_.X + 1));
    hbar_->setValue(topLeft_.X);
    updatingBars_ = false;
}

void TSCustomGrid::VScrollAction(int action, int thumbPos)
{
    int page = std::max(1, GetVisibleRowCount());
    int top = topLeft_.Y;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: top += 1; break;
    case QAbstractSlider::SliderSingleStepSub: top -= 1; break;
    case QAbstractSlider::SliderPageStepAdd: top += page; break;
    case QAbstractSlider::SliderPageStepSub: top -= page; break;
    case QAbstractSlider::SliderToMinimum: top = fixedRows_; break;
    // This asks for more than can be reached on purpose; MoveTopLeft cuts it down to the furthest
    // top row that still fills the view.
    case QAbstractSlider::SliderToMaximum: top = rowCount_ - 1; break;
    case QAbstractSlider::SliderMove:
        if (thumbPos >= 0) top = thumbPos;
        break;
    default: break;
    }
    MoveTopLeft(topLeft_.X, top);
    // MoveTopLeft returns early when the grid did not move, but the bar has moved itself after its
    // signal. Setting it again here puts the thumb back on the grid's real top row.
    UpdateScrollBars();
    // The top scrolling row and the one below it are repainted after every
    // vertical scroll-bar action, also when nothing scrolled.
    InvalidateRow(topLeft_.Y);
    if (topLeft_.Y + 1 < rowCount_) InvalidateRow(topLeft_.Y + 1);
    AfterVScroll();
}

void TSCustomGrid::HScrollAction(int action, int thumbPos)
{
    int page = std::max(1, GetVisibleColCount());
    int left = topLeft_.X;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: left += 1; break;
    case QAbstractSlider::SliderSingleStepSub: left -= 1; break;
    case QAbstractSlider::SliderPageStepAdd: left += page; break;
    case QAbstractSlider::SliderPageStepSub: left -= page; break;
    case QAbstractSlider::SliderToMinimum: left = fixedCols_; break;
    case QAbstractSlider::SliderToMaximum: left = colCount_ - 1; break;
    case QAbstractSlider::SliderMove:
        if (thumbPos >= 0) left = thumbPos;
        break;
    default: break;
    }
    MoveTopLeft(left, topLeft_.Y);
    // The thumb is set from the grid's position even when MoveTopLeft changed nothing, for the
    // same reason as in the vertical case.
    UpdateScrollBars();
    AfterHScroll();
}

bool TSCustomGrid::WheelStep(int direction, TShiftState Shift)
{
    // A positive direction means down, which is a negative delta in the wheel's own convention.
    return DoMouseWheel(Shift, direction > 0 ? -120 : 120);
}

bool TSCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta)
{
    bool handled = false;
    QPoint mp = mapFromGlobal(QCursor::pos());
    TPoint p{mp.x(), mp.y()};
    if (WheelDelta < 0) {
        if (OnMouseWheelDown) karst::ui::Fire(OnMouseWheelDown, this, Shift, p, handled);
    } else {
        if (OnMouseWheelUp) karst::ui::Fire(OnMouseWheelUp, this, Shift, p, handled);
    }
    if (handled) return true;
    // Each step the control did not take moves the current row by one.
    if (WheelDelta < 0) {
        // The wheel moves the current row, and the view follows when that row leaves it. On the
        // last row, or going up on the first scrolling row, nothing moves, though the step still
        // counts as handled.
        if (current_.Y < rowCount_ - 1) SetRow(current_.Y + 1);
    } else {
        if (current_.Y > fixedRows_) SetRow(current_.Y - 1);
    }
    AfterVScroll();
    return true;
}

// ---- editor ----------------------------------------------------------------
bool TSCustomGrid::IsActiveControl() const { return true; }

bool TSCustomGrid::CanEditShow()
{
    // Row selection rules the editor out even with goEditing set. Beyond that the editor shows
    // either because it was opened, which editorMode_ records, or because the grid always shows
    // it.
    return options_.Contains(goEditing) && !options_.Contains(goRowSelect) &&
           (editorMode_ || options_.Contains(goAlwaysShowEditor)) && IsActiveControl();
}

TInplaceEdit* TSCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TSCustomGrid::UpdateEdit()
{
    auto updateEditor = [&] {
        // The cell is noted before its text is loaded, so any write from now on goes to the cell
        // the text came from. Selecting all of it lets the first typed character replace the old
        // content.
        inplaceCol_ = current_.X;
        inplaceRow_ = current_.Y;
        inplaceEdit_->UpdateContents();
        canEditModify_ = true;
        inplaceEdit_->selectAll();
    };
    // Reading, writing and hiding the editor run the program's handlers, which may move the
    // current cell and arrive here again. The inner call returns at once, and the guard clears the
    // flag on every way out, including an exception.
    if (inUpdateEdit_) return;
    struct Guard {
        bool& f;
        Guard(bool& x) : f(x) { f = true; }
        ~Guard() { f = false; }
    } guard(inUpdateEdit_);
    if (!CanEditShow()) return;
    if (!inplaceEdit_) {
        inplaceEdit_ = CreateEditor();
        updateEditor();
    } else if (current_.X != inplaceCol_ || current_.Y != inplaceRow_) {
        // The old editor is closed first, which writes its text to the old cell; only then is the
        // new cell's text loaded over it. HideEdit also sets the remembered cell to -1, so
        // reopening on the same cell comes this way and loads fresh text.
        HideEdit();
        updateEditor();
    }
    // Asked a second time, because the handlers run just above may have changed the options or
    // closed the editor.
    if (CanEditShow()) inplaceEdit_->MoveTo(CellRect(current_.X, current_.Y));
}

void TSCustomGrid::UpdateText()
{
    // A remembered cell of -1 means that the editor belongs to no cell; its leftover text must not
    // be written anywhere.
    if (inplaceEdit_ && inplaceCol_ >= 0 && inplaceRow_ >= 0)
        SetEditText(inplaceCol_, inplaceRow_, inplaceEdit_->GetText());
}

void TSCustomGrid::HideEdit()
{
    if (!inplaceEdit_) return;
    // A handler may reject the text by throwing. The editor is closed all the same and its cell
    // forgotten, so the rejected text is not written again on the next close, and the exception
    // goes on to the caller.
    try {
        UpdateText();
    } catch (...) {
        inplaceCol_ = inplaceRow_ = -1;
        inplaceEdit_->HideEdit();
        throw;
    }
    // The cell is forgotten before hiding, since hiding can move the focus and run handlers; a
    // call to UpdateText from there finds no cell and does not write a second time.
    inplaceCol_ = inplaceRow_ = -1;
    inplaceEdit_->HideEdit();
}

void TSCustomGrid::ShowEditor()
{
    editorMode_ = true;
    UpdateEdit();
}

void TSCustomGrid::HideEditor()
{
    // HideEdit alone closes the editor for now and leaves the mode on, so UpdateEdit can open it
    // at the next cell. Clearing editorMode_ here is what keeps it closed.
    editorMode_ = false;
    HideEdit();
}

void TSCustomGrid::SetEditorMode(const bool& v)
{
    if (v == editorMode_) return;
    if (v) ShowEditor();
    else HideEditor();
}

void TSCustomGrid::ShowEditorChar(char32_t Ch)
{
    ShowEditor();
    // The editor may not have opened, for example when the options forbid it or the current cell
    // is out of view; the character is then dropped.
    if (inplaceEdit_ && inplaceEdit_->isVisible()) {
        // Handed to the editor at once, before any key typed after it: a
        // posted character came in behind the keys a fast typist had already
        // sent, and the code "0103" typed on the grid became "1030".
        QString t = Ch == 8 ? QString(QChar(8)) : QString::fromUcs4(&Ch, 1);
        // The event passes through the editor's KeyDown as well, so letters and digits get the key
        // code a real key press would have: "c" becomes Key_C. Other characters travel with key 0
        // and count by their text alone.
        int key = Ch == 8 ? Qt::Key_Backspace : 0;
        if (Ch >= 'a' && Ch <= 'z') key = Qt::Key_A + int(Ch - 'a');
        else if (Ch >= '0' && Ch <= '9') key = Qt::Key_0 + int(Ch - '0');
        QKeyEvent ke(QEvent::KeyPress, key, Qt::NoModifier, t);
        QApplication::sendEvent(inplaceEdit_, &ke);
    }
}

// ---- selection hooks ---------------------------------------------------------
bool TSCustomGrid::SelectCell(int, int) { return true; }

void TSCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchorToo, bool Show)
{
    MoveCurrent(ACol, ARow, MoveAnchorToo, Show);
}

void TSCustomGrid::MoveColumn(int FromIndex, int ToIndex)
{
    checkIndex(FromIndex, colCount_);
    checkIndex(ToIndex, colCount_);
    if (FromIndex == ToIndex) return;
    // The column is taken out and put back at its new index, and those between shift by one:
    // moving column 0 to 2 turns widths 10, 20, 30, 40 into 20, 30, 10, 40. The tab stop moves the
    // same way. The current cell keeps its index and so may now show another column.
    if (!colWidths_.empty()) {
        int w = colWidths_[FromIndex];
        colWidths_.erase(colWidths_.begin() + FromIndex);
        colWidths_.insert(colWidths_.begin() + ToIndex, w);
    }
    bool ts = tabStops_[FromIndex];
    tabStops_.erase(tabStops_.begin() + FromIndex);
    tabStops_.insert(tabStops_.begin() + ToIndex, ts);
    // The hook runs after widths and tab stops have moved, so a handler sees the new layout. The
    // string grid moves its texts in this hook.
    ColumnMoved(FromIndex, ToIndex);
    Invalidate();
}

void TSCustomGrid::MoveRow(int FromIndex, int ToIndex)
{
    checkIndex(FromIndex, rowCount_);
    checkIndex(ToIndex, rowCount_);
    if (FromIndex == ToIndex) return;
    if (!rowHeights_.empty()) {
        int h = rowHeights_[FromIndex];
        rowHeights_.erase(rowHeights_.begin() + FromIndex);
        rowHeights_.insert(rowHeights_.begin() + ToIndex, h);
    }
    RowMoved(FromIndex, ToIndex);
    Invalidate();
}

void TSCustomGrid::DeleteColumn(int ACol)
{
    checkIndex(ACol, colCount_);
    if (colCount_ <= 1)
        InvalidOp(kTooManyDeleted);
    // The column is moved to the end and then cut off by the smaller count, so everything kept for
    // a column shifts by the ordinary move code. As a result the program also gets the ColumnMoved
    // event, unless it was the last column.
    MoveColumn(ACol, colCount_ - 1);
    SetColCount(colCount_ - 1);
}

void TSCustomGrid::DeleteRow(int ARow)
{
    checkIndex(ARow, rowCount_);
    if (rowCount_ <= 1) InvalidOp(kTooManyDeleted);
    // Works as for columns: move to the end, then shrink. The check above keeps at least one row
    // in the grid.
    MoveRow(ARow, rowCount_ - 1);
    SetRowCount(rowCount_ - 1);
}

// ---- keyboard ----------------------------------------------------------------
void TSCustomGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    // A refused key becomes 0, matches no case below and moves nothing. The caller also sees the 0
    // and drops the key's character.
    if (!CanGridAcceptKey(Key, Shift)) Key = 0;
    const WORD key = Key;
    // Each key sets two goals: a new current cell and a new top-left. They may go out of range
    // here, as both are clamped after the switch.
    TGridCoord newCur = current_;
    TGridCoord newTL = topLeft_;
    int pageH = std::max(1, GetVisibleRowCount());
    int pageW = std::max(1, GetVisibleColCount());
    int oldTop = topLeft_.Y;
    bool rowSel = options_.Contains(goRowSelect);
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (Shift.Contains(ssCtrl)) {
        switch (key) {
        // Ctrl with Up or Down scrolls the view and leaves the current cell where it is; Ctrl with
        // Page Up or Page Down does the reverse and goes to the first or last full row in view.
        case VK_UP: newTL.Y -= 1; break;
        case VK_DOWN: newTL.Y += 1; break;
        case VK_LEFT:
            if (!rowSel) { newCur.X -= pageW; newTL.X -= pageW; }
            break;
        case VK_RIGHT:
            if (!rowSel) { newCur.X += pageW; newTL.X += pageW; }
            break;
        case VK_PRIOR: newCur.Y = topLeft_.Y; break;
        case VK_NEXT: newCur.Y = info.Vert.LastFullVisibleCell; break;
        case VK_HOME: newCur = {fixedCols_, fixedRows_}; break;
        case VK_END: newCur = {colCount_ - 1, rowCount_ - 1}; break;
        default: break;
        }
    } else {
        switch (key) {
        case VK_UP: newCur.Y -= 1; break;
        case VK_DOWN: newCur.Y += 1; break;
        case VK_LEFT:
            // In row-select mode the current column has no meaning to the user, so the sideways
            // keys scroll the columns instead.
            if (rowSel) newTL.X -= 1;
            else newCur.X -= 1;
            break;
        case VK_RIGHT:
            if (rowSel) newTL.X += 1;
            else newCur.X += 1;
            break;
        case VK_NEXT: newCur.Y += pageH; newTL.Y += pageH; break;
        case VK_PRIOR: newCur.Y -= pageH; newTL.Y -= pageH; break;
        case VK_HOME:
            if (rowSel) newTL.X = fixedCols_;
            else newCur.X = fixedCols_;
            break;
        case VK_END:
            if (rowSel) newTL.X = colCount_ - 1;
            else newCur.X = colCount_ - 1;
            break;
        case VK_TAB:
            if (!Shift.Contains(ssAlt)) {
                // Tab walks to the next column that has a tab stop, wrapping to the next row and
                // from the last row to the first scrolling one. With 5 columns, 1 of them fixed,
                // Tab in column 4 of row 2 goes to column 1 of row 3. If no other column has a tab
                // stop, the walk ends in the same column one row on; the guard bounds the loop in
                // any case.
                int guard = colCount_ + 1;
                do {
                    if (Shift.Contains(ssShift)) {
                        newCur.X -= 1;
                        if (newCur.X < fixedCols_) {
                            newCur.X = colCount_ - 1;
                            newCur.Y -= 1;
                            if (newCur.Y < fixedRows_) newCur.Y = rowCount_ - 1;
                        }
                    } else {
                        newCur.X += 1;
                        if (newCur.X >= colCount_) {
                            newCur.X = fixedCols_;
                            newCur.Y += 1;
                            if (newCur.Y >= rowCount_) newCur.Y = fixedRows_;
                        }
                    }
                } while (!tabStops_[newCur.X] && newCur.X != current_.X && --guard > 0);
            }
            break;
        case VK_F2: SetEditorMode(true); break;
        default: break;
        }
    }
    TGridCoord maxTL = CalcMaxTopLeft({colCount_ - 1, rowCount_ - 1}, info);
    newTL.X = std::clamp(newTL.X, fixedCols_, std::max(fixedCols_, maxTL.X));
    newTL.Y = std::clamp(newTL.Y, fixedRows_, std::max(fixedRows_, maxTL.Y));
    // The view is scrolled before the cell is focused. After Page Down the new cell is then
    // normally in view already, and it keeps its place on the screen instead of landing at the
    // bottom edge.
    if (!(newTL == topLeft_)) MoveTopLeft(newTL.X, newTL.Y);
    newCur.X = std::clamp(newCur.X, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    newCur.Y = std::clamp(newCur.Y, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    // Nothing is called when the cell stays the same, so an arrow pressed at the edge of the grid
    // fires no select or click event. With Shift held the anchor stays behind, which extends a
    // range where the options allow it.
    if (newCur.X != current_.X || newCur.Y != current_.Y) FocusCell(newCur.X, newCur.Y, !Shift.Contains(ssShift));
    if (key == VK_NEXT && !Shift.Contains(ssCtrl)) InvalidateRow(oldTop + pageH);
    if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP) AfterVScroll();
}

void TSCustomGrid::KeyPress(char32_t& Key)
{
    // Enter opens and closes the editor in turn. Where the editor is always open it has no such
    // meaning, and the key is left unused for the caller.
    if (!options_.Contains(goAlwaysShowEditor) && Key == 13) {
        if (editorMode_) HideEditor();
        else ShowEditor();
        Key = 0;
    }
}

void TSCustomGrid::WMChar(char32_t& Key)
{
    // Enter, Esc and Backspace on the grid itself reach its key-press
    // handler here (printable characters come through the window layer).
    if (Key < 32 && OnKeyPress) {
        karst::ui::Fire(OnKeyPress, this, Key);
        if (Key == 0) return;
    }
    // In an editable grid, typing on a cell opens its editor and passes the character on, so it
    // replaces the cell's text. What remains, such as Enter, goes to KeyPress.
    if (options_.Contains(goEditing) && (Key == 8 || Key >= 32)) {
        ShowEditorChar(Key);
        return;
    }
    KeyPress(Key);
}

void TSCustomGrid::keyPressEvent(QKeyEvent* e)
{
    WORD key = karst::ui::VirtualKeyOf(e->key());
    TShiftState shift = karst::ui::Internal::ShiftFrom(e->modifiers());
    if (e->key() == Qt::Key_Backtab) {
        key = VK_TAB;
        shift << ssShift;
    }
    if (key) {
        KeyDown(key, shift);
        if (key == 0) return;
    }
    QString t = e->text();
    char32_t ch = t.isEmpty() ? 0 : t.toUcs4().value(0);
    // KeyDown does not set Key to 0 after moving the cell, so the event still arrives here. For
    // Tab the character is therefore removed below, as the move was its whole effect.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = 13;
    else if (e->key() == Qt::Key_Backspace) ch = 8;
    else if (e->key() == Qt::Key_Escape) ch = 27;
    else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) ch = 0;
    if (ch) WMChar(ch);
}

bool TSCustomGrid::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && options_.Contains(goTabs) &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    return TCustomControl::event(e);
}

// ---- mouse -------------------------------------------------------------------
void TSCustomGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                   const TGridDrawInfo& info)
{
    State = gsNormal;
    Index = -1;
    auto axis = [&](bool horz, int p, const TGridAxisDrawInfo& a) -> bool {
        // Only the borders inside the fixed band may be dragged.
        int other = horz ? Y : X;
        const TGridAxisDrawInfo& o = horz ? info.Vert : info.Horz;
        // A column border can be gripped only inside the fixed rows, and a row border only inside
        // the fixed columns. A grid without a fixed band on the other axis thus offers no sizing,
        // since the boundary is 0.
        if (other >= o.FixedBoundary) return false;
        int line = a.EffectiveLineWidth;
        int pos = 0;
        int count = horz ? colCount_ : rowCount_;
        auto check = [&](int i) {
            int e = extentOf(horz, i);
            if (e < 0) return false;
            pos += e;
            // The grip reaches 3 pixels before the cell's end and 2 beyond its line. For an end at
            // 80 and a line of 1, the positions 77 to 83 hit. Where the grips of narrow cells
            // overlap, the earlier cell wins.
            if (p >= pos - 3 && p <= pos + line + 2) {
                Index = i;
                SizingPos = pos;
                // The distance between the border and the mouse is kept for the release, so the
                // border does not jump by the few pixels the press was off.
                SizingOfs = pos - p;
                return true;
            }
            pos += line;
            return false;
        };
        int fixed = horz ? fixedCols_ : fixedRows_;
        for (int i = 0; i < fixed; ++i)
            if (check(i)) return true;
        // pos runs on from the fixed cells, whose total is the start of the first scrolling cell.
        // Cells scrolled away are left out, just as on the screen.
        for (int i = horz ? topLeft_.X : topLeft_.Y; i < count && pos < a.GridExtent; ++i)
            if (check(i)) return true;
        return false;
    };
    // SizingPos and SizingOfs get values only when a border was hit, so callers must look at State
    // before using them. Columns are tried first and win where both borders are in reach.
    if (options_.Contains(goColSizing) && axis(true, X, info.Horz)) State = gsColSizing;
    else if (options_.Contains(goRowSizing) && axis(false, Y, info.Vert)) State = gsRowSizing;
}

void TSCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A focus already in the editor is left there; taking it to the grid would run the focus
    // handlers in the middle of an edit.
    if (CanFocus() && !hasFocus() && !(inplaceEdit_ && inplaceEdit_->hasFocus())) setFocus();
    if (Shift.Contains(ssDouble) || Button != mbLeft) return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The sizing test comes before the cell test, because a press on a border also lies within a
    // cell and would otherwise start a column or row move.
    CalcSizingState(X, Y, gridState_, sizingIndex_, sizingPos_, sizingOfs_, info);
    if (gridState_ != gsNormal) return;
    TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < 0 || cell.Y < 0) return;
    // A data cell for the program's grids is any cell from column 1 on that
    // is not in a fixed row.
    if (cell.X >= 1 && cell.Y >= fixedRows_) {
        if (options_.Contains(goEditing)) {
            // A click on the current cell opens its editor, while a click elsewhere moves there
            // first. MoveCurrent closes the editor unless it is always shown, so in other grids a
            // second click is needed to edit.
            if (cell.X == current_.X && cell.Y == current_.Y) ShowEditor();
            else {
                MoveCurrent(cell.X, cell.Y, true, true);
                UpdateEdit();
            }
            Click();
        } else {
            // Without editing, the press begins a selection that MouseMove extends; Click is
            // raised on release, once the final cell is known.
            gridState_ = gsSelecting;
            if (Shift.Contains(ssShift)) MoveAnchor(cell.X, cell.Y);
            else {
                MoveCurrent(cell.X, cell.Y, true, true);
                // A row-select grid still tells which cell was clicked:
                // Col is the clicked column until a key or a setter moves.
                if (options_.Contains(goRowSelect) && current_.Y == cell.Y) current_.X = cell.X;
            }
        }
    } else if (options_.Contains(goRowMoving) && cell.X >= 0 && cell.X < fixedCols_ && cell.Y >= fixedRows_) {
        // Only column 0 can start a row move: with 2 fixed columns, a press in column 1 beside a
        // scrolling row has already been taken as a data cell above.
        moveIndex_ = cell.Y;
        gridState_ = gsRowMoving;
    } else if (options_.Contains(goColMoving) && cell.Y >= 0 && cell.Y < fixedRows_ && cell.X >= fixedCols_) {
        moveIndex_ = cell.X;
        gridState_ = gsColMoving;
    }
}

void TSCustomGrid::MouseMove(TShiftState, int X, int Y)
{
    if (gridState_ == gsSelecting) {
        TGridCoord cell = MouseCoord(X, Y);
        // The mouse sends many moves within one cell; skipping the cell that already holds the
        // anchor avoids needless repaints and select events. A point outside the cells is -1 and
        // fails the first test, so the selection stays as it was.
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && !(cell == anchor_)) {
            if (options_.Contains(goRangeSelect)) MoveAnchor(cell.X, cell.Y);
            else {
                MoveCurrent(cell.X, cell.Y, true, true);
                if (options_.Contains(goRowSelect) && current_.Y == cell.Y) current_.X = cell.X;
            }
        }
    } else if (gridState_ == gsNormal) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState st;
        int idx, pos, ofs;
        // The result is used for the cursor's shape alone and kept in locals, so moving the mouse
        // does not disturb the sizing fields that a press stores.
        CalcSizingState(X, Y, st, idx, pos, ofs, info);
        if (st == gsColSizing) setCursor(Qt::SplitHCursor);
        else if (st == gsRowSizing) setCursor(Qt::SplitVCursor);
        else unsetCursor();
    }
}

void TSCustomGrid::MouseUp(TMouseButton, TShiftState Shift, int X, int Y)
{
    TGridState st = gridState_;
    // The state goes back to normal before the action, so handlers run by a sizing or a move do
    // not find the grid still dragging.
    gridState_ = gsNormal;
    switch (st) {
    case gsSelecting:
        // MouseMove acts on a drag only in this state, so it is set once more for the final
        // position and then cleared before Click runs.
        gridState_ = gsSelecting;
        MouseMove(Shift, X, Y);
        gridState_ = gsNormal;
        UpdateEdit();
        Click();
        break;
    case gsColSizing: {
        TRect r = CellRect(sizingIndex_, 0);
        int left = r.Width() > 0 ? r.Left : sizingPos_ - extentOf(true, sizingIndex_);
        // The new width runs from the column's left edge to the mouse, corrected by the grip. With
        // the left edge at 50 and the border at 80, a press at 78 gives an offset of 2, and a
        // release at 98 gives 98 + 2 - 50 = 50. The least width is 1, so a drag cannot make a
        // column negative and thereby hide it.
        int w = std::max(1, X + sizingOfs_ - left);
        SetColWidths(sizingIndex_, w);
        break;
    }
    case gsRowSizing: {
        TRect r = CellRect(0, sizingIndex_);
        // CellRect is empty when, for instance, column 0 is hidden. The row's top is then worked
        // out from the border noted at the press, less the row's height.
        int top = r.Height() > 0 ? r.Top : sizingPos_ - extentOf(false, sizingIndex_);
        int h = std::max(1, Y + sizingOfs_ - top);
        SetRowHeights(sizingIndex_, h);
        break;
    }
    case gsColMoving: {
        TGridCoord cell = MouseCoord(X, Y);
        // Dropping outside the cells gives -1, and dropping on a fixed column gives an index below
        // fixedCols_; neither moves anything.
        if (cell.X >= fixedCols_ && cell.X != moveIndex_) MoveColumn(moveIndex_, cell.X);
        break;
    }
    case gsRowMoving: {
        TGridCoord cell = MouseCoord(X, Y);
        if (cell.Y >= fixedRows_ && cell.Y != moveIndex_) MoveRow(moveIndex_, cell.Y);
        break;
    }
    default:
        break;
    }
}

void TSCustomGrid::mousePressEvent(QMouseEvent* e)
{
    TShiftState shift = karst::ui::Internal::ShiftFrom(e->modifiers(), e->buttons());
    TMouseButton b = e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    // An exception from a handler must not travel through Qt's event loop, which is not made for
    // it. It is dealt with here, and the base class still gets its event.
    try {
        MouseDown(b, shift, int(e->position().x()), int(e->position().y()));
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    TCustomControl::mousePressEvent(e);
}

void TSCustomGrid::mouseMoveEvent(QMouseEvent* e)
{
    try {
        MouseMove(karst::ui::Internal::ShiftFrom(e->modifiers(), e->buttons()), int(e->position().x()),
                  int(e->position().y()));
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    TCustomControl::mouseMoveEvent(e);
}

void TSCustomGrid::mouseReleaseEvent(QMouseEvent* e)
{
    TMouseButton b = e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    try {
        MouseUp(b, karst::ui::Internal::ShiftFrom(e->modifiers(), e->buttons()), int(e->position().x()),
                int(e->position().y()));
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    TCustomControl::mouseReleaseEvent(e);
}

void TSCustomGrid::wheelEvent(QWheelEvent* e)
{
    int delta = e->angleDelta().y();
    // A purely sideways wheel movement is ignored, so Qt can offer it to the parent widget.
    if (delta == 0) {
        e->ignore();
        return;
    }
    TShiftState shift = karst::ui::Internal::ShiftFrom(e->modifiers(), e->buttons());
    // One notch of a usual wheel is 120, so a delta of 240 makes 2 steps. Smaller amounts, as
    // touchpads send, give 0 by division and are raised to 1, so they still move a row.
    int steps = std::max(1, std::abs(delta) / 120);
    try {
        for (int i = 0; i < steps; ++i) DoMouseWheel(shift, delta > 0 ? 120 : -120);
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
    e->accept();
}

void TSCustomGrid::resizeEvent(QResizeEvent* e)
{
    TCustomControl::resizeEvent(e);
    // The bars are placed for the new size before the top-left is checked.
    layoutBars();
    // A grid that grew keeps no rows hidden above its top while there is
    // room below: a row made current before the window had its size (a
    // picker opened at the last choice) scrolled the rows above it out of
    // a view that could now show them all, with no scroll range to get
    // them back. MoveTopLeft keeps the top-left within what the new size
    // allows.
    MoveTopLeft(topLeft_.X, topLeft_.Y);
    // MoveTopLeft updates the bars only if it scrolled, but a new size changes the page step and
    // range in any case.
    UpdateScrollBars();
}

void TSCustomGrid::focusInEvent(QFocusEvent* e)
{
    TCustomControl::focusInEvent(e);
    // Focus coming back from the grid's own editor is no entry.
    if (!focusInside_) {
        focusInside_ = true;
        try {
            DoEnter();
        } catch (...) {
            karst::ui::HandleCurrentException();
        }
    }
    // The focused cell is painted differently when the grid has the focus, so it needs repainting
    // on the way in and on the way out.
    InvalidateCell(current_.X, current_.Y);
}

void TSCustomGrid::focusOutEvent(QFocusEvent* e)
{
    TCustomControl::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    InvalidateCell(current_.X, current_.Y);
    // Going to the editor or another child is no exit. A null widget, as when the whole window
    // loses the focus, is one.
    if (to && (to == inplaceEdit_ || isAncestorOf(to))) return;
    focusLeft(to);
}

void TSCustomGrid::focusLeft(QWidget*)
{
    // The flag is cleared before the hook runs, so it is right even if DoExit throws or moves the
    // focus back into the grid, which then counts as a new entry.
    focusInside_ = false;
    try {
        DoExit();
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
}

void TSCustomGrid::DoEnter()
{
    // An editor that is always shown appears as soon as the grid is entered; in other grids it
    // waits for a key or a click.
    if (options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) UpdateEdit();
}

void TSCustomGrid::DoExit() {}

// ---- painting ----------------------------------------------------------------
void TSCustomGrid::paintCells(int col0, int col1, int row0, int row1, int x0, int y0, bool fixedArea,
                              bool frameAll, const TGridDrawInfo& info)
{
    TCanvas* c = Canvas;
    // Painting ends at the grid's boundary, so a long grid costs no more than the rows in view. An
    // empty range, as 0 to -1 for no fixed columns, draws nothing.
    int clipR = info.Horz.GridBoundary, clipB = info.Vert.GridBoundary;
    int lineW = info.Horz.EffectiveLineWidth, lineH = info.Vert.EffectiveLineWidth;
    TGridRect sel = GetSelection();
    bool focusedGrid = hasFocus() || (inplaceEdit_ && inplaceEdit_->hasFocus());
    int y = y0;
    for (int r = row0; r <= row1 && y < clipB; ++r) {
        int h = extentOf(false, r);
        if (h < 0) continue;
        int x = x0;
        for (int col = col0; col <= col1 && x < clipR; ++col) {
            int w = extentOf(true, col);
            if (w < 0) continue;
            TRect where{x, y, x + w, y + h};
            // Cells outside the area being repainted are stepped over, but x must still advance. A
            // null region sets no limit and lets all cells through.
            if (!paintRegion_.isNull() &&
                !paintRegion_.intersects(QRect(x, y, w + lineW, h + lineH))) {
                x += w + lineW;
                continue;
            }
            TGridDrawState st;
            if (fixedArea || col < fixedCols_ || r < fixedRows_) st.Bits |= gdFixed;
            else {
                if (focusedGrid && r == current_.Y && col == current_.X) st.Bits |= gdFocused;
                if (pointInGridRect(col, r, sel)) st.Bits |= gdSelected;
            }
            // The cell under an open editor is neither filled nor drawn, as the editor covers it.
            // Its grid lines are still drawn below, since they lie outside the editor.
            bool editorHere = st.Contains(gdFocused) && options_.Contains(goEditing) && editorMode_ &&
                              inplaceEdit_ && inplaceEdit_->isVisible();
            if (!editorHere) {
                if (defaultDrawing_) {
                    // Font and brush are set afresh for each cell, because the handler called for
                    // the one before may have changed them.
                    c->Font->Assign(*Font);
                    c->Brush->Style = bsSolid;
                    // A focused cell keeps the normal background inside a selection, unless the
                    // options ask for it to be highlighted or whole rows are selected.
                    if (st.Contains(gdSelected) && (!st.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
                                                    options_.Contains(goRowSelect))) {
                        c->Brush->Color = clHighlight;
                        c->Font->Color = clHighlightText;
                    } else {
                        c->Brush->Color = st.Contains(gdFixed) ? fixedColor_ : color_;
                    }
                    c->FillRect(where);
                }
                // Text or drawing that is too wide is cut at the cell's edge and cannot run into a
                // neighbour that has already been painted.
                c->SetClipRect(where);
                DrawCell(col, r, where, st);
                c->ResetClip();
                bool fixedLines = options_.Contains(goFixedVertLine) || options_.Contains(goFixedHorzLine);
                // When frameAll is false, just the cells of column 0 get the raised frame, and
                // other fixed columns stay flat.
                if (defaultDrawing_ && st.Contains(gdFixed) && ctl3D_ && fixedLines && (frameAll || col == 0)) {
                    // The raised frame: light top and left, shadow bottom and right.
                    c->Pen->Color = clBtnHighlight;
                    c->Pen->Width = 1;
                    c->Pen->Style = psSolid;
                    c->MoveTo(where.Left, where.Bottom - 1);
                    c->LineTo(where.Left, where.Top);
                    c->LineTo(where.Right, where.Top);
                    c->Pen->Color = clBtnShadow;
                    c->MoveTo(where.Right - 1, where.Top);
                    c->LineTo(where.Right - 1, where.Bottom - 1);
                    c->LineTo(where.Left - 1, where.Bottom - 1);
                }
                // The dotted frame marks the current cell. It is left out where the whole row is
                // highlighted or an always-open editor shows the place already.
                if (defaultDrawing_ && st.Contains(gdFocused) && !options_.Contains(goRowSelect) &&
                    !(options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor))) {
                    if (QPainter* p = c->Painter()) {
                        QPen pen(Qt::black, 1, Qt::DotLine);
                        p->save();
                        p->setPen(pen);
                        p->setBrush(Qt::NoBrush);
                        p->drawRect(where.Left, where.Top, where.Width() - 1, where.Height() - 1);
                        p->restore();
                    }
                }
            }
            // Grid lines to the right of and below the cell.
            bool isFixed = st.Contains(gdFixed);
            bool vline = isFixed ? options_.Contains(goFixedVertLine) : options_.Contains(goVertLine);
            bool hline = isFixed ? options_.Contains(goFixedHorzLine) : options_.Contains(goHorzLine);
            c->Brush->Style = bsSolid;
            c->Brush->Color = isFixed ? clBlack : clSilver;
            // The vertical strip also covers the corner where the two lines cross, so the crossing
            // is filled even if horizontal lines are off.
            if (lineW > 0 && vline) c->FillRect({where.Right, where.Top, where.Right + lineW, where.Bottom + lineH});
            if (lineH > 0 && hline) c->FillRect({where.Left, where.Bottom, where.Right + lineW, where.Bottom + lineH});
            x += w + lineW;
        }
        y += h + lineH;
    }
}

void TSCustomGrid::paintEvent(QPaintEvent* e)
{
    // The region is kept for as long as the base class paints, so that paintCells can skip cells
    // outside it. Clearing it afterwards means that no stale limit is left for a later paint.
    paintRegion_ = e->region();
    TCustomControl::paintEvent(e);
    paintRegion_ = QRegion();
}

void TSCustomGrid::Paint()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TCanvas* c = Canvas;
    // Background beyond the cells.
    c->Brush->Style = bsSolid;
    c->Brush->Color = color_;
    // The whole client area is filled, not just the space beyond the cells, because Qt does not
    // erase the grid's background.
    c->FillRect({0, 0, ClientWidth(), ClientHeight()});
    // The square where the two scroll bars meet belongs to neither bar.
    if (ClientWidth() < width() && ClientHeight() < height()) {
        c->Brush->Color = clBtnFace;
        c->FillRect({ClientWidth(), ClientHeight(), width(), height()});
    }
    int lastCol = colCount_ - 1, lastRow = rowCount_ - 1;
    // Top-left corner, the fixed rows above the scrolling columns, the fixed
    // columns beside the scrolling rows, and the scrolling cells.
    paintCells(0, fixedCols_ - 1, 0, fixedRows_ - 1, 0, 0, true, true, info);
    paintCells(topLeft_.X, lastCol, 0, fixedRows_ - 1, info.Horz.FixedBoundary, 0, true, true, info);
    // The top scrolling row is 0 only in a grid without fixed rows that is not scrolled down. In
    // that case all fixed columns get the frame; otherwise column 0 alone does.
    paintCells(0, fixedCols_ - 1, topLeft_.Y, lastRow, 0, info.Vert.FixedBoundary, true, topLeft_.Y == 0, info);
    paintCells(topLeft_.X, lastCol, topLeft_.Y, lastRow, info.Horz.FixedBoundary, info.Vert.FixedBoundary, false,
               false, info);
}

// ---- TSDrawGrid --------------------------------------------------------------
void TSDrawGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    karst::ui::Fire(OnDrawCell, this, ACol, ARow, ARect, AState);
}

bool TSDrawGrid::SelectCell(int ACol, int ARow)
{
    // The answer starts as true, so a handler has to clear it to refuse a cell.
    bool can = true;
    karst::ui::Fire(OnSelectCell, this, ACol, ARow, can);
    return can;
}

std::string TSDrawGrid::GetEditText(int ACol, int ARow)
{
    std::string v;
    karst::ui::Fire(OnGetEditText, this, ACol, ARow, v);
    return v;
}

void TSDrawGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    karst::ui::Fire(OnSetEditText, this, ACol, ARow, Value);
}

std::string TSDrawGrid::GetEditMask(int ACol, int ARow)
{
    std::string v;
    karst::ui::Fire(OnGetEditMask, this, ACol, ARow, v);
    return v;
}

void TSDrawGrid::ColumnMoved(int FromIndex, int ToIndex) { karst::ui::Fire(OnColumnMoved, this, FromIndex, ToIndex); }
void TSDrawGrid::RowMoved(int FromIndex, int ToIndex) { karst::ui::Fire(OnRowMoved, this, FromIndex, ToIndex); }
void TSDrawGrid::TopLeftChanged() { karst::ui::Fire(OnTopLeftChanged, this); }

// ---- TSStringGrid ------------------------------------------------------------
TSStringGrid::TSStringGrid(TComponent* AOwner) : TSDrawGrid(AOwner) {}
TSStringGrid::~TSStringGrid() = default;

void TSStringGrid::checkCell(int ACol, int ARow) const
{
    // A cell index outside the grid raises EListError and names both numbers, unlike the engine's
    // own checks, which raise EInvalidGridOperation. Code that catches one does not thereby catch
    // the other.
    if (ACol < 0 || ARow < 0 || ACol >= GetColCount() || ARow >= GetRowCount())
        throw EListError("Grid index out of range (column " + std::to_string(ACol) + ", row " + std::to_string(ARow) + ")");
}

TSStringGrid::RowStore& TSStringGrid::rowFor(int ARow)
{
    // Row stores are created on first use, and an absent one reads as empty cells. The list grows
    // to the full row count at once, so filling a grid from top to bottom does not enlarge it row
    // by row.
    if (int(rows_.size()) <= ARow) rows_.resize(std::max<size_t>(ARow + 1, size_t(GetRowCount())));
    auto& p = rows_[ARow];
    if (!p) {
        // Asked before the row gets its own store. The source's texts for the row are copied in
        // first, so that writing one cell does not empty the others.
        const bool fromSource = sourced(ARow);
        p = std::make_unique<RowStore>();
        if (fromSource) {
            p->texts.resize(size_t(std::max(0, GetColCount())));
            for (int c = 0; c < int(p->texts.size()); ++c) p->texts[c] = source_(c, ARow);
        }
    }
    return *p;
}

void TSStringGrid::SetRowSource(int FromRow, int ToRow, RowTextSource source)
{
    // Rows that still depend on the previous source are stored before it is replaced, so rows
    // outside the new range keep their texts.
    storeSourcedRows();
    FromRow = std::max(0, FromRow);
    // Stored rows in the range are dropped with their objects, to make way for the source. ToRow
    // is not part of it: 1 to 4 covers rows 1, 2 and 3. With an empty source the rows are dropped
    // all the same and just read as empty.
    for (int r = FromRow; r < std::min(ToRow, int(rows_.size())); ++r) rows_[r].reset();
    if (source && FromRow < ToRow) {
        source_ = std::move(source);
        sourceFrom_ = FromRow;
        sourceTo_ = ToRow;
    }
    Invalidate();
}

void TSStringGrid::storeSourcedRows()
{
    if (!source_) return;
    // Every row still read from the source is copied, which asks the source for each of its cells.
    // Code that rearranges rows or columns calls this first, since the source knows cells by index
    // and would go on answering for the old order.
    for (int r = sourceFrom_; r < std::min(sourceTo_, GetRowCount()); ++r)
        if (sourced(r)) rowFor(r);
    // The source is let go after the loop, because rowFor reads from it.
    source_ = nullptr;
    sourceFrom_ = sourceTo_ = 0;
}

std::string TSStringGrid::GetCells(int ACol, int ARow) const
{
    checkCell(ACol, ARow);
    if (sourced(ARow)) return source_(ACol, ARow);
    // Absent rows and texts beyond a row's stored width read as empty strings, so cells that were
    // never written need no storage.
    if (ARow >= int(rows_.size()) || !rows_[ARow]) return {};
    const auto& t = rows_[ARow]->texts;
    return ACol < int(t.size()) ? t[ACol] : std::string();
}

void TSStringGrid::SetCells(int ACol, int ARow, const std::string& Value)
{
    checkCell(ACol, ARow);
    RowStore& rs = rowFor(ARow);
    // The row is widened to all columns at the first write, so filling it cell by cell does not
    // resize it each time.
    if (int(rs.texts.size()) <= ACol) rs.texts.resize(std::max(ACol + 1, GetColCount()));
    rs.texts[ACol] = Value;
    InvalidateCell(ACol, ARow);
}

void TSStringGrid::SetRowTexts(int ARow, std::vector<std::string> texts)
{
    checkCell(0, ARow);
    // Checking the column of the last text is enough to refuse a list wider than the grid. A
    // shorter list is allowed, and the cells beyond it read as empty. The row's objects are kept.
    if (!texts.empty()) checkCell(int(texts.size()) - 1, ARow);
    rowFor(ARow).texts = std::move(texts);
    InvalidateRow(ARow);
}

void TSStringGrid::ClearRowTexts(int FromRow)
{
    // The source's range is cut at FromRow: with a source for rows 1 to 100, clearing from 40
    // leaves it rows 1 to 39, and the later ones read as empty. If nothing is left of the range,
    // the source is dropped.
    if (source_ && FromRow < sourceTo_) {
        sourceTo_ = std::max(sourceFrom_, FromRow);
        if (sourceTo_ == sourceFrom_) source_ = nullptr;
    }
    const int last = std::min(int(rows_.size()), GetRowCount());
    for (int r = std::max(0, FromRow); r < last; ++r)
        if (rows_[r]) rows_[r]->texts.clear();
    Invalidate();
}

TObject* TSStringGrid::GetObjects(int ACol, int ARow) const
{
    checkCell(ACol, ARow);
    if (ARow >= int(rows_.size()) || !rows_[ARow]) return nullptr;
    const auto& o = rows_[ARow]->objects;
    return ACol < int(o.size()) ? o[ACol] : nullptr;
}

void TSStringGrid::SetObjects(int ACol, int ARow, TObject* Value)
{
    checkCell(ACol, ARow);
    // Attaching an object gives the row its own store, so a row read from a source has its texts
    // copied at this moment and no longer follows the source.
    RowStore& rs = rowFor(ARow);
    if (int(rs.objects.size()) <= ACol) rs.objects.resize(std::max(ACol + 1, GetColCount()), nullptr);
    rs.objects[ACol] = Value;
}

TStrings* TSStringGrid::Rows(int ARow)
{
    checkCell(0, ARow);
    // The view is created once for each row and kept by the grid, so repeated calls return the
    // same object and callers must not delete it. It is tied to the index: after rows are moved,
    // it shows whatever row stands there now.
    auto& v = views_[{true, ARow}];
    if (!v) v = std::make_unique<TSStringGridStrings>(this, true, ARow);
    return v.get();
}

TStrings* TSStringGrid::Cols(int ACol)
{
    checkCell(ACol, 0);
    auto& v = views_[{false, ACol}];
    if (!v) v = std::make_unique<TSStringGridStrings>(this, false, ACol);
    return v.get();
}

std::string TSStringGrid::GetEditText(int ACol, int ARow)
{
    std::string v = GetCells(ACol, ARow);
    // The handler starts from the cell's own text and may replace it, so the editor can show
    // something other than the cell holds.
    if (OnGetEditText) karst::ui::Fire(OnGetEditText, this, ACol, ARow, v);
    return v;
}

void TSStringGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    // Closing the editor comes here even when nothing was typed. Writing only a real difference
    // spares the repaint and leaves a row read from a source unstored; the event below is raised
    // either way.
    if (GetCells(ACol, ARow) != Value) SetCells(ACol, ARow, Value);
    TSDrawGrid::SetEditText(ACol, ARow, Value);
}

void TSStringGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    // The texts move before the event, so a handler already finds them in their new columns.
    MoveColumnTexts(FromIndex, ToIndex);
    TSDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TSStringGrid::MoveColumnTexts(int FromIndex, int ToIndex)
{
    if (FromIndex != ToIndex) {
        storeSourcedRows();
        for (auto& rs : rows_) {
            if (!rs) continue;
            int need = std::max(FromIndex, ToIndex) + 1;
            // Rows may hold fewer texts than the grid has columns, so each is widened until both
            // positions exist: moving 1 to 4 needs 5 entries. Rows without a store have nothing to
            // move.
            if (int(rs->texts.size()) < need) rs->texts.resize(need);
            std::string t = std::move(rs->texts[FromIndex]);
            rs->texts.erase(rs->texts.begin() + FromIndex);
            rs->texts.insert(rs->texts.begin() + ToIndex, std::move(t));
            // Objects move along with the texts. A row that has none keeps its empty list.
            if (!rs->objects.empty()) {
                if (int(rs->objects.size()) < need) rs->objects.resize(need, nullptr);
                TObject* o = rs->objects[FromIndex];
                rs->objects.erase(rs->objects.begin() + FromIndex);
                rs->objects.insert(rs->objects.begin() + ToIndex, o);
            }
        }
    }
    Invalidate();
}

void TSStringGrid::RowMoved(int FromIndex, int ToIndex)
{
    MoveRowTexts(FromIndex, ToIndex);
    TSDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TSStringGrid::MoveRowTexts(int FromIndex, int ToIndex)
{
    if (FromIndex != ToIndex) {
        storeSourcedRows();
        int need = std::max(FromIndex, ToIndex) + 1;
        // The list may be shorter than the grid, so it grows until both rows exist. Moving the
        // pointer carries the row's texts and objects together, and an absent row moves as an
        // empty one.
        if (int(rows_.size()) < need) rows_.resize(need);
        auto p = std::move(rows_[FromIndex]);
        rows_.erase(rows_.begin() + FromIndex);
        rows_.insert(rows_.begin() + ToIndex, std::move(p));
    }
    Invalidate();
}

void TSStringGrid::ExchangeColumnTexts(int A, int B)
{
    checkCell(A, 0);
    checkCell(B, 0);
    // Exchanges two columns and leaves those between in place, unlike a move. Column widths stay
    // as they are, and no moved event is raised.
    if (A == B) return;
    storeSourcedRows();
    int need = std::max(A, B) + 1;
    for (auto& rs : rows_) {
        if (!rs) continue;
        if (int(rs->texts.size()) < need) rs->texts.resize(need);
        std::swap(rs->texts[A], rs->texts[B]);
        if (!rs->objects.empty()) {
            if (int(rs->objects.size()) < need) rs->objects.resize(need, nullptr);
            std::swap(rs->objects[A], rs->objects[B]);
        }
    }
    Invalidate();
}

void TSStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    // The grid draws the text itself only with default drawing on. The handler runs afterwards in
    // both cases, so it can paint over the text.
    if (GetDefaultDrawing()) {
        const std::string text = GetCells(ACol, ARow);
        if (!text.empty()) Canvas->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text);
    }
    TSDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// ---- row and column views ----------------------------------------------------
int TSStringGridStrings::Count() const { return isRow_ ? grid_->GetColCount() : grid_->GetRowCount(); }

std::string TSStringGridStrings::Get(int i) const
{
    return isRow_ ? grid_->GetCells(i, index_) : grid_->GetCells(index_, i);
}

void TSStringGridStrings::Put(int i, const std::string& s)
{
    if (isRow_) grid_->SetCells(i, index_, s);
    else grid_->SetCells(index_, i, s);
}

std::intptr_t TSStringGridStrings::GetObject(int i) const
{
    // The list interface carries objects as integers, so the pointer is converted here and back
    // again in PutObject.
    return std::intptr_t(isRow_ ? grid_->GetObjects(i, index_) : grid_->GetObjects(index_, i));
}

void TSStringGridStrings::PutObject(int i, std::intptr_t obj)
{
    if (isRow_) grid_->SetObjects(i, index_, reinterpret_cast<TObject*>(obj));
    else grid_->SetObjects(index_, i, reinterpret_cast<TObject*>(obj));
}

void TSStringGridStrings::InsertObject(int, const std::string& s, std::intptr_t obj)
{
    // Adding fills the cells in order after a Clear.
    if (added_ >= Count()) throw EInvalidGridOperation(kIndexOutOfRange);
    Put(added_, s);
    if (obj) PutObject(added_, obj);
    ++added_;
}

// A row or column has a fixed number of cells, so deleting empties the cell and the ones after it
// do not move up.
void TSStringGridStrings::Delete(int i) { Put(i, {}); }

void TSStringGridStrings::Clear()
{
    for (int i = 0; i < Count(); ++i) {
        Put(i, {});
        // The object is written only where there is one, because storing even a null would create
        // the row's list of objects.
        if (GetObject(i)) PutObject(i, 0);
    }
    added_ = 0;
}
