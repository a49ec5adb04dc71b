// The grid engine under every grid the program paints itself.
//
// TSCustomGrid keeps the geometry (column and row counts, fixed cells,
// widths and heights), the current cell, the selection, the first visible
// scrolling column and row, and the in-place editor; it paints the visible
// cells through the control's Canvas and turns keys, clicks, the wheel and
// its two scroll bars into moves of the current cell. TSDrawGrid raises the
// events of a draw grid; TSStringGrid keeps a text and an object per cell in
// sparse storage (a row is stored from its first write on), or reads the
// texts of a range of rows from a function of its owner's.
//
// The behaviour is that of the class library's grid, with these
// differences that the program's own grids rely on:
//   * AfterVScroll runs after a vertical scroll-bar action, after every
//     wheel step the control's handler did not take (the step moves the
//     current row by one) and after Page Up, Page Down and the Up arrow;
//     AfterHScroll after a horizontal scroll-bar action;
//   * a vertical scroll-bar action repaints the top scrolling row and the
//     one below it; Page Down repaints the row one page below the old top;
//   * a left click counts as a click on a data cell from column 1 on;
//   * with goRowSelect the current column is 1;
//   * the raised frame of fixed cells beside the scrolling rows is drawn on
//     column 0 only.
//
// Refusals raise EInvalidGridOperation with the class library's texts.
#pragma once
#include <QMenuBar>   // Forms.h keeps a QPointer<QMenuBar>
#include <QPointer>
#include "Exceptions.h"
#include "Ui.h"
#include <QRegion>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QScrollBar;
class TSCustomGrid;

class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};

struct TGridOptions {
    unsigned Bits = 0;
    TGridOptions() = default;
    TGridOptions(std::initializer_list<TGridOption> items)
    {
        for (auto o : items) Bits |= o;
    }
    bool Contains(TGridOption o) const { return (Bits & o) != 0; }
    TGridOptions& operator<<(TGridOption o) { Bits |= o; return *this; }
    TGridOptions& operator>>(TGridOption o) { Bits &= ~unsigned(o); return *this; }
    friend bool operator==(const TGridOptions&, const TGridOptions&) = default;
};

enum TGridDrawStateItem : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
struct TGridDrawState {
    unsigned Bits = 0;
    TGridDrawState() = default;
    TGridDrawState(unsigned b) : Bits(b) {}
    bool Contains(TGridDrawStateItem s) const { return (Bits & s) != 0; }
};

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
    int X = 0, Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};
// Left/Top and Right/Bottom are cell indexes, both inclusive.
using TGridRect = TRect;

// The drawing geometry along one axis, as the class library computes it.
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;     // pixels taken by the fixed cells
    int GridBoundary = 0;      // end of the last (partly) visible cell
    int GridExtent = 0;        // client extent
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;
    int FixedCellCount = 0;
    int FirstGridCell = 0;     // LeftCol or TopRow
    int GridCellCount = 0;
};
struct TGridDrawInfo {
    TGridAxisDrawInfo Horz, Vert;
};

using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;

namespace karst::components::Internal {
// Sounds the system beep; tests replace it to count beeps.
extern std::function<void()> Beep;
} // namespace karst::components::Internal

// The in-place cell editor: a frameless edit placed over the current cell.
// Keys that move between cells go to the grid.
class TInplaceEdit : public TEdit {
public:
    explicit TInplaceEdit(TSCustomGrid* AGrid);
    TSCustomGrid* Grid() const { return grid_; }
    // Text from the grid for the current cell, then all of it selected.
    void UpdateContents();
    void Deselect();
    // Places the editor over the rectangle and shows it.
    void MoveTo(const TRect& r);
    // Hides the editor; the focus goes back to the grid when it had it.
    void HideEdit();
    // Enter ends the edit and Esc puts the old text back: neither reaches
    // the form's buttons or key-press handler while the editor is open.
    bool WantsSpecialKey(WORD Key) const override
    {
        return (Key == VK_RETURN || Key == VK_ESCAPE) && isVisible();
    }
    // The clipboard's text typed in, key by key, through the key press: a
    // text the cell's input rule refuses any character of is not pasted.
    void PasteTyped();

protected:
    // Key-down handling of the editor; keys it does not keep go to the grid.
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    // Character handling: the grid's key press first, then the edit's own.
    virtual void KeyPress(char32_t& Key);
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    friend class TSCustomGrid;
    TSCustomGrid* grid_;
};

class TSCustomGrid : public TCustomControl {
public:
    explicit TSCustomGrid(TComponent* AOwner);
    ~TSCustomGrid() override;

    // ---- geometry ----
    int GetColCount() const { return colCount_; }
    virtual void SetColCount(const int& v);
    int GetRowCount() const { return rowCount_; }
    virtual void SetRowCount(const int& v);
    int GetFixedCols() const { return fixedCols_; }
    virtual void SetFixedCols(const int& v);
    int GetFixedRows() const { return fixedRows_; }
    virtual void SetFixedRows(const int& v);
    int GetDefaultColWidth() const { return defaultColWidth_; }
    virtual void SetDefaultColWidth(const int& v);
    int GetDefaultRowHeight() const { return defaultRowHeight_; }
    virtual void SetDefaultRowHeight(const int& v);
    int GetGridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(const int& v);
    // A width of -1 hides the column; an index at or past the count raises.
    int GetColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int GetRowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    // Only explicitly set widths and heights are stored with a form.
    bool ColWidthsStored() const { return !colWidths_.empty(); }
    bool RowHeightsStored() const { return !rowHeights_.empty(); }
    TGridOptions GetOptions() const { return options_; }
    virtual void SetOptions(const TGridOptions& v);
    TColor GetFixedColor() const { return fixedColor_; }
    virtual void SetFixedColor(const TColor& v);
    bool GetDefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(const bool& v);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(const TScrollStyle& v);
    bool GetCtl3D() const { return ctl3D_; }
    void SetCtl3D(const bool& v);
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(const TFormBorderStyle& v);

    // ---- current cell, selection, scrolling ----
    int GetCol() const { return current_.X; }
    void SetCol(const int& v);
    int GetRow() const { return current_.Y; }
    void SetRow(const int& v);
    int GetLeftCol() const { return topLeft_.X; }
    void SetLeftCol(const int& v);
    int GetTopRow() const { return topLeft_.Y; }
    TGridRect GetSelection() const;
    void SetSelection(const TGridRect& v);
    int GetVisibleColCount() const;
    int GetVisibleRowCount() const;
    bool GetEditorMode() const { return editorMode_; }
    void SetEditorMode(const bool& v);
    bool GetTabStops(int Index) const;
    TGridState GridState() const { return gridState_; }

    TProperty<&TSCustomGrid::GetColCount, &TSCustomGrid::SetColCount> ColCount{this};
    TProperty<&TSCustomGrid::GetRowCount, &TSCustomGrid::SetRowCount> RowCount{this};
    TProperty<&TSCustomGrid::GetFixedCols, &TSCustomGrid::SetFixedCols> FixedCols{this};
    TProperty<&TSCustomGrid::GetFixedRows, &TSCustomGrid::SetFixedRows> FixedRows{this};
    TProperty<&TSCustomGrid::GetDefaultColWidth, &TSCustomGrid::SetDefaultColWidth> DefaultColWidth{this};
    TProperty<&TSCustomGrid::GetDefaultRowHeight, &TSCustomGrid::SetDefaultRowHeight> DefaultRowHeight{this};
    TProperty<&TSCustomGrid::GetGridLineWidth, &TSCustomGrid::SetGridLineWidth> GridLineWidth{this};
    TProperty<&TSCustomGrid::GetOptions, &TSCustomGrid::SetOptions> Options{this};
    TProperty<&TSCustomGrid::GetFixedColor, &TSCustomGrid::SetFixedColor> FixedColor{this};
    TProperty<&TSCustomGrid::GetDefaultDrawing, &TSCustomGrid::SetDefaultDrawing> DefaultDrawing{this};
    TProperty<&TSCustomGrid::GetScrollBars, &TSCustomGrid::SetScrollBars> ScrollBars{this};
    TProperty<&TSCustomGrid::GetCtl3D, &TSCustomGrid::SetCtl3D> Ctl3D{this};
    TProperty<&TSCustomGrid::GetBorderStyle, &TSCustomGrid::SetBorderStyle> BorderStyle{this};
    TProperty<&TSCustomGrid::GetCol, &TSCustomGrid::SetCol> Col{this};
    TProperty<&TSCustomGrid::GetRow, &TSCustomGrid::SetRow> Row{this};
    TProperty<&TSCustomGrid::GetLeftCol, &TSCustomGrid::SetLeftCol> LeftCol{this};
    TProperty<&TSCustomGrid::GetSelection, &TSCustomGrid::SetSelection> Selection{this};
    TProperty<&TSCustomGrid::GetEditorMode, &TSCustomGrid::SetEditorMode> EditorMode{this};
    int TopRow() const { return topLeft_.Y; }
    int VisibleColCount() const { return GetVisibleColCount(); }
    int VisibleRowCount() const { return GetVisibleRowCount(); }

    // The cell's rectangle in client coordinates; empty when not visible.
    TRect CellRect(int ACol, int ARow) const;
    // -1 for a point outside the cells.
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    TGridCoord MouseCoord(int X, int Y) const;
    void CalcDrawInfo(TGridDrawInfo& DrawInfo) const;

    void ShowEditor();
    void HideEditor();
    // Shows the editor and hands it the character (posted, as typed).
    void ShowEditorChar(char32_t Ch);
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void InvalidateGrid() { Invalidate(); }
    TInplaceEdit* InplaceEditor() const { return inplaceEdit_; }
    // The area left for the cells (the control less its scroll bars).
    int ClientWidth() const override;
    int ClientHeight() const override;

    // Scroll-bar actions as the bars raise them (QAbstractSlider actions);
    // the test harness and the wheel go through here too.
    void VScrollAction(int action, int thumbPos = -1);
    void HScrollAction(int action, int thumbPos = -1);
    QScrollBar* VertScrollBar() const { return vbar_; }
    QScrollBar* HorzScrollBar() const { return hbar_; }
    // A wheel step (+1 down, -1 up); true when handled.
    bool WheelStep(int direction, TShiftState Shift = {});

    // ---- overridable operations, in slot order ----
    virtual void AfterVScroll() {}
    virtual void AfterHScroll() {}
    virtual void CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                 const TGridDrawInfo& FixedInfo);
    virtual TInplaceEdit* CreateEditor();
    virtual bool CanEditShow();
    virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) = 0;
    virtual bool SelectCell(int ACol, int ARow);
    virtual void DeleteColumn(int ACol);
    virtual void DeleteRow(int ARow);

    virtual void AdjustSize() {}
    virtual bool CanEditAcceptKey(char32_t) { return true; }
    virtual bool CanGridAcceptKey(WORD, TShiftState) { return true; }
    virtual bool CanEditModify() { return true; }
    virtual std::string GetEditText(int, int) { return {}; }
    virtual void SetEditText(int, int, const std::string&) {}
    virtual std::string GetEditMask(int, int) { return {}; }
    virtual int GetEditLimit() { return 0; }
    virtual void ColumnMoved(int, int) {}
    virtual void RowMoved(int, int) {}
    virtual void SizeChanged(int, int) {}
    virtual void TopLeftChanged() {}
    virtual void TimedScroll() {}
    virtual void ColWidthsChanged() { Invalidate(); }
    virtual void RowHeightsChanged() { Invalidate(); }

    // Control handling that descendants extend (call the inherited one).
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    // The character message: with goEditing, Backspace and printable
    // characters open the editor with the character.
    virtual void WMChar(char32_t& Key);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta);
    // Focus entering and leaving the grid with its editor.
    virtual void DoEnter();
    virtual void DoExit();

    TNotifyEvent OnTopLeftChanged;
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)> OnMouseWheelDown;
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)> OnMouseWheelUp;

protected:
    void Paint() override;
    // Makes the cell current (subject to SelectCell), scrolls it into view,
    // updates the editor and raises OnClick.
    void FocusCell(int ACol, int ARow, bool MoveAnchor);
    void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
    void MoveAnchor(int ACol, int ARow);
    void MoveTopLeft(int ALeft, int ATop);
    void MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show);
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    void UpdateEdit();
    void HideEdit();
    void UpdateText();
    void ClampInView(TGridCoord c);
    TGridCoord CalcMaxTopLeft(TGridCoord c, const TGridDrawInfo& info) const;
    void UpdateScrollBars();
    void InvalidateRect(const TGridRect& cells);
    bool IsActiveControl() const;

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
    // Focus left the grid; `to` is the widget that has it now.
    void focusLeft(QWidget* to);

    // Sets the editor-mode flag without showing or hiding anything.
    void SetEditorModeFlag(bool v) { editorMode_ = v; }

    int inplaceCol_ = -1, inplaceRow_ = -1;
    bool canEditModify_ = true;

private:
    friend class TInplaceEdit;
    int extentOf(bool horz, int i) const;
    void calcAxis(TGridAxisDrawInfo& a, bool horz, int useExtent) const;
    void paintCells(int col0, int col1, int row0, int row1, int x0, int y0, bool fixedArea, bool frameAll,
                    const TGridDrawInfo& info);
    void changeSize(int newColCount, int newRowCount);
    void layoutBars();
    void checkIndex(int i, int count) const;

    int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
    std::vector<int> colWidths_, rowHeights_;
    std::vector<bool> tabStops_;
    TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    bool ctl3D_ = true;
    TFormBorderStyle borderStyle_ = bsSingle;
    TScrollStyle scrollBars_ = ssBoth;
    TGridCoord current_{1, 1}, anchor_{1, 1}, topLeft_{1, 1};
    bool editorMode_ = false;
    TInplaceEdit* inplaceEdit_ = nullptr;
    TGridState gridState_ = gsNormal;
    int sizingIndex_ = -1, sizingPos_ = 0, sizingOfs_ = 0;
    int moveIndex_ = -1;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    bool updatingBars_ = false;
    bool inUpdateEdit_ = false;
    bool focusInside_ = false;   // the grid or its editor has the focus
    QRegion paintRegion_;   // the part being repainted (empty: all)
};

class TSDrawGrid : public TSCustomGrid {
public:
    explicit TSDrawGrid(TComponent* AOwner) : TSCustomGrid(AOwner) {}

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TGetEditEvent OnGetEditMask;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;

    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    std::string GetEditMask(int ACol, int ARow) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void TopLeftChanged() override;
};

class TSStringGrid;

// A row or a column of a string grid seen as a list of texts.
class TSStringGridStrings : public TStrings {
public:
    TSStringGridStrings(TSStringGrid* grid, bool isRow, int index) : grid_(grid), isRow_(isRow), index_(index) {}
    int Count() const override;
    std::string Get(int i) const override;
    void Put(int i, const std::string& s) override;
    std::intptr_t GetObject(int i) const override;
    void PutObject(int i, std::intptr_t obj) override;
    // Adding writes the next cell; a list never grows past the grid.
    void InsertObject(int i, const std::string& s, std::intptr_t obj) override;
    void Delete(int i) override;
    void Clear() override;

private:
    TSStringGrid* grid_;
    bool isRow_;
    int index_;
    int added_ = 0;
};

class TSStringGrid : public TSDrawGrid {
public:
    explicit TSStringGrid(TComponent* AOwner);
    ~TSStringGrid() override;

    std::string GetCells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    // A whole row's texts at once, in place of a SetCells per cell: column
    // i gets texts[i]; columns past the list read blank. Longer lists are
    // refused like a cell out of range.
    void SetRowTexts(int ARow, std::vector<std::string> texts);
    // Blanks the texts of the rows FromRow .. RowCount - 1 (objects stay).
    // Rows read from a source from FromRow on read blank as well.
    void ClearRowTexts(int FromRow);
    // Rows FromRow .. ToRow - 1 read their texts from `source` (column, row)
    // instead of holding them, for a book of a hundred thousand rows that
    // its form keeps itself: the grid stores none of their texts, and
    // frees none. The source must give a cell the same text each time for
    // as long as it is set. A row of the range is stored, with the texts
    // the source gives it, when one of its cells or objects is written;
    // moving rows or columns stores the whole range first. The texts and
    // objects the rows of the range held before are dropped; a source set
    // before is replaced.
    using RowTextSource = std::function<std::string(int ACol, int ARow)>;
    void SetRowSource(int FromRow, int ToRow, RowTextSource source);
    TObject* GetObjects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* Value);
    // Cells(c, r) reads and writes like the indexed property.
    class CellRef {
    public:
        CellRef(TSStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
        operator std::string() const { return g_->GetCells(c_, r_); }
        std::string str() const { return g_->GetCells(c_, r_); }
        CellRef& operator=(const std::string& v) { g_->SetCells(c_, r_, v); return *this; }
        CellRef& operator=(const char* v) { g_->SetCells(c_, r_, v); return *this; }
        friend bool operator==(const CellRef& a, const std::string& b) { return a.str() == b; }
    private:
        TSStringGrid* g_;
        int c_, r_;
    };
    CellRef Cells(int ACol, int ARow) { return CellRef(this, ACol, ARow); }
    std::string Cells(int ACol, int ARow) const { return GetCells(ACol, ARow); }
    // A row or a column as a string list (valid while the grid lives).
    TStrings* Rows(int ARow);
    TStrings* Cols(int ACol);

    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    // Exchanges the texts and objects of two columns in every row.
    void ExchangeColumnTexts(int A, int B);

protected:
    // Texts and objects only, without the moved notifications.
    void MoveColumnTexts(int FromIndex, int ToIndex);
    void MoveRowTexts(int FromIndex, int ToIndex);

private:
    struct RowStore {
        std::vector<std::string> texts;
        std::vector<TObject*> objects;
    };
    void checkCell(int ACol, int ARow) const;
    RowStore& rowFor(int ARow);
    // A row of the source's range that holds no texts of its own.
    bool sourced(int ARow) const
    {
        return source_ && ARow >= sourceFrom_ && ARow < sourceTo_ && (ARow >= int(rows_.size()) || !rows_[ARow]);
    }
    // Stores every row the source gives and ends the source.
    void storeSourcedRows();
    std::vector<std::unique_ptr<RowStore>> rows_;
    RowTextSource source_;
    int sourceFrom_ = 0, sourceTo_ = 0;
    std::map<std::pair<bool, int>, std::unique_ptr<TSStringGridStrings>> views_;
};
