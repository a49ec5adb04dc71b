// TVibGrid: the read-only list and report grid of the client.
//
// The control owns three aligned string grids and a column model. The shown
// grid fills the control; the work grid holds a copy of the rows for the
// sort, the filter and the column dialog; the all-rows grid keeps every cell
// written while the red or zero filter may be used, so that the filters can
// be undone. Forms declare the columns by field name, apply them (the saved
// layout of the workstation is loaded then), load the rows from a data set
// and read cells by column name and current row.
//
// Besides the rows the grid computes formula columns (field names holding
// "#"), column sums into a totals row "合计", running-balance columns (field
// names holding "@"), paints red-reversed rows red and filters rows by a
// column condition, by their red mark or by zero values.
#pragma once

#include "KarstAligrid.h"
#include "StringList.h"
#include "uGridCommType.h"

#include <memory>
#include <string>
#include <vector>

class TClientDataSet;
class TImage;

enum TReverseType { dNone, dUp, dDown };

namespace karst::grids::Internal {
// The shown grid: an aligned string grid that lets its owner paint over it
// once it has painted itself (the two-level header), and that takes the
// keystroke rule of an edited cell from its owner.
class TVibShownGrid : public TStringKarstGrid {
public:
    using TStringKarstGrid::TStringKarstGrid;
    std::function<void()> AfterPaint;
    std::function<void(std::string&, bool&, int&)> InputRule;
    void GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals) override;

protected:
    void Paint() override;
};

// The pictures of the two sort direction marks: a triangle pointing up and
// one pointing down.
void LoadSortGlyph(TPicture* picture, bool up);
// Texts of the first 16 GBK bytes, the sort key of text and date columns.
std::string SortTextKey(const std::string& cell);
}  // namespace karst::grids::Internal

namespace karst::grids {
// The keystrokes a cell of a column of this kind takes while it is typed
// in: none for text, digits and '-' for dates, digits (and the point when
// the kind has decimals) for the number kinds.
void ColumnInputRule(const TGridColumn& c, std::string& AllowedChars, bool& IsNumber, int& Decimals);
}  // namespace karst::grids

class TVibGrid : public TCustomControl {
public:
    explicit TVibGrid(TComponent* AOwner);
    ~TVibGrid() override;

    // ---- parts ----
    TColumns* const Columns;
    // Field names whose data cells show "***" while ShowCost is off.
    TStringList CostColumns;
    // Field names examined by the zero filter.
    TStringList ZeroColumns;
    // Column indexes with red display and row numbers of red-reversed rows,
    // as decimal texts.
    TStringList RedColumnList;
    TStringList RedRows;
    // Field names of the last loaded data set.
    TStringList FieldNames;
    TStringKarstGrid* Grid() const { return grid_; }
    TStringKarstGrid* WorkGrid() const { return work_; }
    TStringKarstGrid* AllRowsGrid() const { return allRows_; }

    // ---- published properties ----
    bool UserRedFilter = false;
    bool RedDisplay = false;
    // A red row is one with Red and RedOld "T". Bills keep a reversal with
    // Red "T" alone (its figures stored negated) and the bill it reverses
    // with RedOld "T" alone (its figures as they were); with this on, the
    // bill lists draw the reversal red, its figures negated back as red ink,
    // and the reversed bill as it stands.
    bool RedOnReversal = false;
    bool UserZeroFileter = false;
    bool DispTotal = true;
    bool ShowCost = false;
    // Sets ShowCost and masks or shows the cost columns already laid out.
    void SetShowCost(bool show);
    TColor SortColor = TColor(0x808000);
    TColor GridRowColor1 = clWindow;
    TColor GridRowColor2 = clWindow;
    int BlankRowCount = 0;
    TReverseType ReverseType = dNone;

    bool GetRedFilter() const { return redFilter_; }
    void SetRedFilter(const bool& v);
    bool GetZeroFilter() const { return zeroFilter_; }
    void SetZeroFilter(const bool& v);
    int GetHeadHeight() const { return headHeight_; }
    void SetHeadHeight(const int& v);
    bool GetShowTwoHead() const { return showTwoHead_; }
    void SetShowTwoHead(const bool& v);
    int GetRowCount() const;
    void SetRowCount(const int& v);
    TGridOptions GetOptions() const;
    void SetOptions(const TGridOptions& v);
    TColor GetFixColor() const;
    void SetFixColor(const TColor& v);
    int GetRow() const;
    void SetRow(const int& v);
    int GetDefaultRowHeight() const;
    void SetDefaultRowHeight(const int& v);
    // The header sort on a double click.
    bool GetSort() const { return sort_; }
    void SetSort(bool v) { sort_ = v; }
    void SetTopHead(const TStringList& lines) { TopHead = lines; }

    TProperty<&TVibGrid::GetRedFilter, &TVibGrid::SetRedFilter> RedFilter{this};
    TProperty<&TVibGrid::GetZeroFilter, &TVibGrid::SetZeroFilter> ZeroFilter{this};
    TProperty<&TVibGrid::GetHeadHeight, &TVibGrid::SetHeadHeight> HeadHeight{this};
    TProperty<&TVibGrid::GetShowTwoHead, &TVibGrid::SetShowTwoHead> ShowTwoHead{this};
    TProperty<&TVibGrid::GetRowCount, &TVibGrid::SetRowCount> RowCount{this};
    TProperty<&TVibGrid::GetOptions, &TVibGrid::SetOptions> Options{this};
    TProperty<&TVibGrid::GetFixColor, &TVibGrid::SetFixColor> FixColor{this};
    TProperty<&TVibGrid::GetRow, &TVibGrid::SetRow> Row{this};
    TProperty<&TVibGrid::GetDefaultRowHeight, &TVibGrid::SetDefaultRowHeight> DefaultRowHeight{this};
    // Captions of the header groups, by group number.
    TStringList TopHead;
    TPicture* SortGlyphUp() const;
    TPicture* SortGlyphDown() const;

    // Read-only values of the current row and column.
    int Col() const;
    int SonNum() const;
    std::string szId() const;
    int BilId() const;

    // Events forwarded from the shown grid with this grid as the sender.
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnColWidthsChanged;

    // ---- operations ----
    // Lays the columns out on the shown grid. A visible column that is not
    // read-only takes typing: then the grid edits cell by cell (no row
    // select, also when options are set later) and exactly those columns
    // are editable. A grid whose columns are all read-only keeps its options
    // and editable cells as they are.
    void ApplyColumns();
    // True while some column was laid out as editable.
    bool EditsByColumns() const { return editsByColumns_; }
    void LoadFromDataSet(TClientDataSet* DataSet);
    std::string GetCellByName(std::string_view Name, int ARow) const;
    void SetCellByName(std::string_view Name, int ARow, const std::string& Value);
    std::string GetCellAt(int ACol, int ARow) const;
    void SetCellAt(int ACol, int ARow, const std::string& Value);
    void ClearRows();
    // Filling in bulk, for forms that build their rows themselves (a book
    // of a hundred thousand rows): a row's cells at once, as the cells show
    // them (texts[i] in column i, columns past the list blank), without a
    // call and a copy per cell. NumberText is the cell SetCellAt shows for a
    // number's text (FloatText), made straight from the number.
    void SetRowTexts(int ARow, std::vector<std::string> texts);
    // Or, for rows the form holds itself, no texts at all: rows FromRow ..
    // ToRow - 1 show source(column, row) (see TSStringGrid::SetRowSource;
    // the source must outlive the rows, ClearRows ends it). With the red or
    // zero filter in use the texts are kept for the filters all the same.
    void SetRowSource(int FromRow, int ToRow, TSStringGrid::RowTextSource source);
    std::string NumberText(int ACol, double Value) const;
    // The cell SetCellAt shows for `Value` in column ACol (formatted by the
    // column's kind), for rows filled with SetRowTexts.
    std::string CellText(int ACol, const std::string& Value) const;
    int FindRow(std::string_view Name, std::string_view Value) const;
    void LocateRow(std::string_view Name, std::string_view Value);
    void SetRowColor(int ARow, TColor Color);
    void FocusGrid();
    TGridRect GetSelection() const;
    std::string GetShownCell(int ACol, int ARow) const;
    bool CellAtCursor(int& ACol, int& ARow) const;
    // Sorts rows FromRow .. the last data row by a column; Direction 0
    // ascending, 1 descending, -1 toggles the last direction.
    void Sort(int ACol, int FromRow, int Direction);

    // Formula columns and sums, the totals row and the balance columns.
    void CalcTotals();
    void RefreshRedRows();
    void ClearRedDisplay();
    // The three operator tools: dialog, then their effect on the rows.
    void ShowColumnSet();
    void ShowFilter();
    void ShowLocate();
    // The effect of the filter fields of the model on the rows (the filter
    // dialog's OK); false when the fields name no filter.
    bool ApplyFilter();
    // The effect of a rebuilt model on the rows (the column dialog's OK);
    // `old` is the model as it was before the dialog.
    void ApplyColumnSet(const TColumns& old);
    // Columns applied before the model had its layout key (a dialog lays
    // its grid out before the form names it) take the layout saved under
    // the key it has now; the rows shown move with their columns. Nothing
    // happens when the columns were applied under this key.
    void ApplySavedLayout();

    // Accessors called by name.
    void SetHideMarks();

    // The handlers of the shown grid, reachable for tests.
    void GridDblClick(int ACol, int ARow);
    void GridColWidthsChanged(int cursorCol, int cursorRow);
    void GridKeyDown(WORD& Key, TShiftState Shift);

    bool ColumnsApplied() const { return columnsApplied_; }
    bool Loading() const { return loading_; }
    int SortDirection() const { return sortState_; }   // -1 none, 0 ascending, 1 descending
    bool IsRedCell(int ACol, int ARow) const;
    // Whether the up (ascending) or down (descending) mark shows.
    bool MarkShown(bool up) const;

protected:
    void Paint() override;

private:
    using Cells = std::vector<std::string>;
    std::string formatByKind(const TGridColumn& c, const std::string& value) const;
    static std::string formatDecimals(int d, double x);
    void storeCell(int ACol, int ARow, const std::string& text);
    void calcFormulasAndSums();
    void totalsRow();
    void balances();
    void afterRowsChanged();   // sums, totals row and balances
    void applyEditableColumns();
    void paintRedRows();
    void clearRedCells();
    bool isRedMarked(const std::string& red, const std::string& redOld) const;
    void addRedRow(int row);
    void rebuildRedSet();
    void copyRows(TStringKarstGrid* from, TStringKarstGrid* to);
    void copyRow(TStringKarstGrid* from, int fromRow, TStringKarstGrid* to, int toRow);
    void showSortMark(int ACol, bool ascending);
    void paintTwoHead();
    bool rowMatchesFilter(const TGridColumn& c, const std::string& cell) const;
    int lastFilledRow() const;
    // The last row when a totals run wrote it (or it carries the label).
    bool isTotalsRow(int row) const;
    // The cells of rows 1.. of `g` moved from the columns of `old` to the
    // columns of the same names in the model; scratch_ holds g's rows.
    void moveCellsToColumns(const TColumns& old, TStringKarstGrid* g);

    karst::grids::Internal::TVibShownGrid* grid_;
    // The rows of the load as the first filter after it found them: 从全部
    // 筛选 and 恢复 start from these whatever was done to the shown rows since.
    TStringKarstGrid* work_;
    bool filterKept_ = false;
    // A copy of the shown rows for the sort and the column set to rearrange.
    TStringKarstGrid* scratch_;
    TStringKarstGrid* allRows_;
    TImage* glyphUp_;
    TImage* glyphDown_;

    bool redFilter_ = false, zeroFilter_ = false;
    int headHeight_ = 18;
    bool showTwoHead_ = false;
    bool sort_ = true;
    int redCol_ = -1, redOldCol_ = -1, selectCol_ = -1;
    int sortState_ = -1, sortedCol_ = -1, sortFirst_ = 0, sortLast_ = 0;
    bool columnsApplied_ = false, inColumnDialog_ = false, loading_ = true;
    // The layout key the saved layout was last looked up under.
    std::string layoutKeyApplied_;
    // Typing switched on by editable columns, and the options it replaced.
    bool editsByColumns_ = false, rowSelectBefore_ = false, editingBefore_ = false;
    int totalsRow_ = -1, workTotalsRow_ = -1;
    std::vector<char> redSet_;   // by row: in RedRows
    int mouseX_ = -1, mouseY_ = -1;
};
