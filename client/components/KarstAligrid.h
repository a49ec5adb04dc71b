// TStringKarstGrid: the program's string grid with display and editing
// attributes per cell, per column and per row.
//
// Every attribute family is looked up in the same order: the cell's own
// value; else the column's (from the fixed-column list when the cell is a
// fixed cell and the family has one); else the row's (likewise); else the
// grid-wide default. Only what was set is stored.
//
// The painter draws the looked-up font and background, the selection
// colours, several text lines split at carriage returns, the red display
// (a flagged cell shows its number negated), "***" for masked columns, and
// leaves row 0 to the owner when ShowTwoHead is set.
//
// Editing: TNewInplaceEdit keeps the cell it edits and the text the cell
// had when editing began, and passes every typed character through
// FilterNumericKey with the rule GetInputRule gives. The editing events
// travel as grid messages: the end of an edit is posted, the begin of the
// next one is sent, so OnBeforeEdit of the new cell comes before
// OnAfterEdit of the old one.
#pragma once
#include "SGrids.h"
#include "StringList.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TMyAlign : std::uint8_t { alLeft = 0, alRight = 1, alCenter = 2 };

enum T_nextcell { nc_rightdown, nc_downright, nc_leftdown, nc_downleft, nc_leftup, nc_upleft, nc_rightup, nc_upright };
enum t_lastcell { lc_newcolrow, lc_stop, lc_first };
// Result of the text comparisons: first less, equal, first greater.
enum t_relation { rel_less = 0, rel_equal = 1, rel_greater = 2 };

// Grid messages (posted or sent by the grid to itself).
constexpr int WM_CELLCANCEL = 3024;
constexpr int WM_CELLENTER = 3025;
constexpr int WM_CELLDONE = 3026;
constexpr int WM_CELLBEGIN = 3027;
constexpr int WM_CELLRESTORE = 3028;

class TStringKarstGrid;

using TCellEvent = std::function<void(TObject* Sender, int col, int row)>;
using TCheckRedDisplay = std::function<void(TObject* Sender, int nCol, int nRow, bool& IsRedDisplayRowCol, int& nDitits)>;
using TPaint = std::function<void(TObject* Sender, const std::string& cKind)>;
using TCompareFunction = std::function<t_relation(TObject* Sender, int colrow, int compare1, int compare2)>;

// A font that remembers being changed and repaints its grid.
class TMyFont : public TFont {
public:
    bool IsChanged() const { return changed_; }

private:
    friend class TStringKarstGrid;
    bool changed_ = false;
};

// A brush that remembers being changed and repaints its grid.
class TMyBrush : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(const TColor& v)
    {
        color_ = v;
        changed();
    }
    TBrushStyle GetStyle() const { return style_; }
    void SetStyle(const TBrushStyle& v)
    {
        style_ = v;
        changed();
    }
    TProperty<&TMyBrush::GetColor, &TMyBrush::SetColor> Color{this};
    TProperty<&TMyBrush::GetStyle, &TMyBrush::SetStyle> Style{this};
    void Assign(const TMyBrush& o)
    {
        color_ = o.color_;
        style_ = o.style_;
        changed();
    }
    bool IsChanged() const { return changed_; }
    // Takes the values without counting as a change.
    void InitFrom(TColor c, TBrushStyle st)
    {
        color_ = c;
        style_ = st;
    }
    std::function<void()> OnChange;

private:
    void changed()
    {
        changed_ = true;
        if (OnChange) OnChange();
    }
    TColor color_ = clWindow;
    TBrushStyle style_ = bsSolid;
    bool changed_ = false;
};

// The editor of TStringKarstGrid.
class TNewInplaceEdit : public TInplaceEdit {
public:
    explicit TNewInplaceEdit(TStringKarstGrid* AGrid);
    TMyAlign GetAlignment() const { return alignment_; }
    // A changed alignment re-creates the edit style and selects all text.
    void SetAlignment(TMyAlign a);
    int EditCol = -1, EditRow = -1;
    bool BeforeEditSent = false;
    std::string OldText;
    std::string AllowedChars;
    bool IsNumber = false;
    int Decimals = -1;

protected:
    void KeyPress(char32_t& Key) override;

private:
    TStringKarstGrid* kgrid_;
    TMyAlign alignment_ = TMyAlign::alLeft;
};

class TStringKarstGrid : public TSStringGrid {
public:
    explicit TStringKarstGrid(TComponent* AOwner);
    ~TStringKarstGrid() override;

    // ---- attribute look-ups and setters (each setter repaints) ----
    bool IsFixedCell(int ACol, int ARow) const;
    TMyAlign GetAlignCell(int ACol, int ARow) const;
    void SetAlignCell(int ACol, int ARow, TMyAlign Value);
    void SetAlignCol(int ACol, TMyAlign Value);
    void SetFixedAlignCol(int ACol, TMyAlign Value);
    void SetAlignRow(int ARow, TMyAlign Value);
    void SetFixedAlignRow(int ARow, TMyAlign Value);

    bool GetEditCell(int ACol, int ARow) const;
    void SetEditCell(int ACol, int ARow, bool Value);
    void SetEditCol(int ACol, bool Value);
    bool GetEditCol(int ACol) const;
    void SetEditRow(int ARow, bool Value);

    // The font a cell is painted with (never creates one).
    TFont* GetCellFont(int ACol, int ARow) const;
    // Own fonts, created on first use as copies of the grid's font.
    TMyFont* GetFontCell(int ACol, int ARow);
    TMyFont* GetFontCol(int ACol);
    TMyFont* GetFontFixedCol(int ACol);
    TMyFont* GetFontRow(int ARow);
    TMyFont* GetFontFixedRow(int ARow);
    void ResetFontCell(int ACol, int ARow);

    // The brush a cell is painted with (never creates one).
    const TMyBrush* GetCellBrush(int ACol, int ARow) const;
    TMyBrush* GetBrushCell(int ACol, int ARow);
    TMyBrush* GetBrushCol(int ACol);
    TMyBrush* GetBrushFixedCol(int ACol);
    TMyBrush* GetBrushRow(int ARow);
    TMyBrush* GetBrushFixedRow(int ARow);
    TColor GetColorCell(int ACol, int ARow) const;
    void SetColorCell(int ACol, int ARow, TColor Color);
    // Rows coloured here share one brush per colour (a book colours a
    // hundred thousand rows in two colours); GetBrushRow gives a row its
    // own brush again before it can be changed.
    void SetColorRow(int ARow, TColor Color);
    // The row's own brush colour, else the grid's colour.
    TColor GetColorRow(int ARow) const;

    TColor GetSelectedColorCell(int ACol, int ARow) const;
    void SetSelectedColorCell(int ACol, int ARow, TColor Value);
    void SetSelectedColorCol(int ACol, TColor Value);
    void SetSelectedColorRow(int ARow, TColor Value);

    std::string GetHintCell(int ACol, int ARow) const;
    void SetHintCell(int ACol, int ARow, const std::string& Value);

    // ---- structure operations that keep the attributes with their cells ----
    void InsertColumn(int Index);
    void InsertRow(int Index);
    void ExchangeCols(int A, int B);
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;

    // ---- published properties ----
    TMyAlign GetAlignment() const { return alignment_; }
    void SetAlignment(const TMyAlign& v);
    bool GetEditable() const { return editable_; }
    void SetEditable(const bool& v) { editable_ = v; }
    void SetFixedColor(const TColor& v) override;
    TColor GetSelectedCellColor() const { return selectedCellColor_; }
    void SetSelectedCellColor(const TColor& v);
    TColor GetSelectedFontColor() const { return selectedFontColor_; }
    void SetSelectedFontColor(const TColor& v);
    bool GetDrawSelection() const { return drawSelection_; }
    void SetDrawSelection(const bool& v);
    bool GetShowTwoHead() const { return showTwoHead_; }
    void SetShowTwoHead(const bool& v);

    TProperty<&TStringKarstGrid::GetAlignment, &TStringKarstGrid::SetAlignment> Alignment{this};
    TProperty<&TStringKarstGrid::GetEditable, &TStringKarstGrid::SetEditable> Editable{this};
    TProperty<&TStringKarstGrid::GetSelectedCellColor, &TStringKarstGrid::SetSelectedCellColor> SelectedCellColor{this};
    TProperty<&TStringKarstGrid::GetSelectedFontColor, &TStringKarstGrid::SetSelectedFontColor> SelectedFontColor{this};
    TProperty<&TStringKarstGrid::GetDrawSelection, &TStringKarstGrid::SetDrawSelection> DrawSelection{this};
    TProperty<&TStringKarstGrid::GetShowTwoHead, &TStringKarstGrid::SetShowTwoHead> ShowTwoHead{this};
    bool ShowCellHints = true;
    bool AutoEditNextCell = false;
    T_nextcell NextCellEdit = nc_rightdown;
    t_lastcell AfterLastCellEdit = lc_newcolrow;
    T_nextcell NextCellTab = nc_rightdown;
    t_lastcell AfterLastCellTab = lc_first;
    // Column numbers (decimal texts) whose non-blank data cells show "***".
    TStringList MaskedCols;
    // The fixed cells' default brush (colour FixedColor).
    TMyBrush* FixedBrush() const { return fixedBrush_.get(); }
    // The cell whose hint is showing, (-1, -1) when none.
    TGridCoord HintCellCoord() const { return hintCell_; }

    TCellEvent OnAfterEdit;
    TCellEvent OnCancelEdit;
    TCellEvent OnBeforeEdit;
    TCheckRedDisplay OnCheckRedDispaly;
    TPaint OnPaint;
    TNotifyEvent OnColWidthsChanged;
    TNotifyEvent OnRowHeightsChanged;
    TCompareFunction OnCompareCol;
    TCompareFunction OnCompareRow;

    // ---- editing and navigation ----
    // The input rule of the current cell; the base gives none.
    virtual void GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals);
    void BeginEdit();
    void EndEdit(bool Cancel);
    bool Editing() const { return editing_; }
    void NextCell(T_nextcell Direction, t_lastcell AfterLast, int& ACol, int& ARow);
    void NextEditableCell(int& ACol, int& ARow);
    // Grid messages: posting queues the message behind the pending events,
    // sending handles it at once.
    void PostGridMessage(int Msg, int WParam = 0, int LParam = 0);
    void SendGridMessage(int Msg, int WParam = 0, int LParam = 0);
    virtual void GridMessage(int Msg, int WParam, int LParam);
    // After the grid's definition was loaded: the restore-on-enter flag
    // follows goAlwaysShowEditor and the editor is hidden.
    void Loaded();

    // ---- overrides of the engine ----
    void AfterVScroll() override;
    void AfterHScroll() override;
    TInplaceEdit* CreateEditor() override;
    bool CanEditShow() override;
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void WMChar(char32_t& Key) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;

    // The column of row numbers (-1: none). Its numbers - and a class row's
    // "..", a totals caption - show whole: before each paint it is widened
    // to the widest text of the rows in view and of the last row, never
    // narrowed (a width the operator gave it stays).
    int RowNumberCol = -1;
    void FitRowNumberColumn();

    // The text the cell painter draws (red display and masking applied).
    std::string DisplayText(int ACol, int ARow);

protected:
    bool event(QEvent* e) override;
    void Paint() override;

private:
    template <class E>
    using List = std::vector<E>;
    template <class E>
    using CellList = std::vector<std::vector<E>>;   // [column][row]

    template <class F>
    void forEachColumnList(F f);
    template <class F>
    void forEachRowList(F f);
    template <class F>
    void forEachCellList(F f);
    void paintCell(int ACol, int ARow, TRect R, TGridDrawState S);
    TMyFont* newFont();
    TMyBrush* newBrush();
    bool isSelectedColumn(int col) const;

    TMyAlign alignment_ = TMyAlign::alLeft;
    bool editable_ = true;
    TColor selectedCellColor_ = clHighlight;
    TColor selectedFontColor_ = TColor(0xFFFFFF);
    bool drawSelection_ = true;
    bool showTwoHead_ = false;
    std::unique_ptr<TMyBrush> fixedBrush_;
    TMyBrush gridBrush_;
    TGridCoord hintCell_{-1, -1};

    // Alignment and editable values are one byte each.
    List<std::optional<TMyAlign>> alignCol_, fixedAlignCol_, alignRow_, fixedAlignRow_;
    CellList<std::optional<TMyAlign>> alignCell_;
    List<std::optional<bool>> editCol_, editRow_;
    CellList<std::optional<bool>> editCell_;
    List<std::unique_ptr<TMyFont>> fontCol_, fontFixedCol_, fontRow_, fontFixedRow_;
    CellList<std::unique_ptr<TMyFont>> fontCell_;
    List<std::unique_ptr<TMyBrush>> brushCol_, brushFixedCol_, brushFixedRow_;
    List<std::shared_ptr<TMyBrush>> brushRow_;
    // The brushes SetColorRow shares, one per colour.
    std::vector<std::shared_ptr<TMyBrush>> sharedRowBrushes_;
    CellList<std::unique_ptr<TMyBrush>> brushCell_;
    List<std::optional<TColor>> selColorCol_, selColorRow_;
    CellList<std::optional<TColor>> selColorCell_;
    CellList<std::optional<std::string>> hintCell_s_;

    bool editing_ = false;
    bool restoreOnEnter_ = false;
    int savedSelStart_ = 0, savedSelLength_ = 0;
};
