// The report control as a window: a report model (a template or one filled
// page) painted at its zoom with its margin marks and selection, the mouse
// (selection, border dragging, locked-grid frames), typing into a cell in
// the inline memo, and the ties to the printer: page setup, printing the
// current grid and printing the page files of a filled report.
//
// Drags and rubber-band selection are state machines driven by the mouse
// events; the dragged line and the frames are drawn as overlays by the
// paint event, so no drawing happens outside it.
#pragma once
#include "print/PrintApi.h"
#include "print/core/ReportModel.h"
#include <QWidget>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPainter;

namespace Print {

class TReportControl : public QWidget {
public:
    explicit TReportControl(QWidget* parent = nullptr);
    ~TReportControl() override;

    TReportModel& Model() { return model_; }
    const TReportModel& Model() const { return model_; }

    // ---- view -------------------------------------------------------------
    void SetZoom(int percent);
    int Zoom() const { return model_.Zoom; }
    void UpdatePageSize();
    // Loads a page file into the control (the message of a damaged file is
    // shown by the model); false when it could not be read.
    bool LoadTempFile(const std::filesystem::path& fileName);
    // Folder of the page files of the run ("1.tmp", "2.tmp", ...).
    std::filesystem::path PageFolder;
    std::filesystem::path PageFile(int pageNumber) const;
    bool ReadOnly() const { return model_.ReadOnly; }
    void SetReadOnly(bool on) { model_.ReadOnly = on; }
    void SetLockGrid(bool on);

    // ---- selection ----------------------------------------------------------
    bool SelectCell(TReportCell* cell);
    bool UnselectCell(TReportCell* cell);
    void ClearSelection();
    bool IsCellSelected(const TReportCell* cell) const;
    TReportCell* CellAt(int x, int y) const;             // page units
    // The rubber band from MouseDownPoint to (x, y); `shiftAdd` keeps cells
    // outside it selected (left button + Shift).
    void SelectCellsInRect(int x, int y, bool shiftAdd);
    int MouseDownX = 0, MouseDownY = 0;

    // ---- typing -------------------------------------------------------------
    TReportCell* EditingCell() const { return editing_; }
    QPlainTextEdit* Memo() const { return memo_; }
    // Starts typing into the cell under (x, y) (page units); false for a
    // cell narrower than 11 pixels or none.
    bool BeginEdit(int x, int y);
    void EndEdit();

    // ---- page setup and printing ------------------------------------------------
    void SetMargins(int left, int top, int right, int bottom);
    bool PageSetup();
    int GetPaperCode();
    void ChangePrinter(int oldIndex, int newIndex);
    // False when nothing was printed (cancelled, or the output failed).
    bool PrintCurrent();
    bool PrintWithDialog();
    // Copies below 1 count as 1, above kMostCopies as that many (collated,
    // or into a file, every copy is a pass over the pages: a count typed
    // with a few digits too many printed for days); pageFilter 0 all,
    // 1 odd, 2 even pages.
    bool PrintPageFiles(const std::string& rangeText, int copies, bool collate, int pageFilter);
    static constexpr int kMostCopies = 999;
    // The pages of a range text; pages beyond PageCount are dropped. Raises
    // an Exception for an item that is not a number.
    std::vector<int> ParsePageRange(const std::string& rangeText) const;
    bool PageSelected(int pageIndex) const;
    bool PrintOnePage(int pageIndex);
    bool SetPrinterMapping();
    void PaintToPrinter();
    // The PDF file a print run writes when no save dialog should ask
    // (tests, the engine's own runs); empty: the dialog proposes
    // "<report>.pdf".
    std::string PrintFileName;

    // Called after a left-button press with the position (window pixels).
    std::function<void(int x, int y)> OnMouseDown;

    // What the overlays show (for tests).
    bool Dragging() const { return drag_ != Drag::None; }
    int DragPosition() const { return dragPos_; }
    bool DraggingLineBorder() const { return drag_ == Drag::LineBorder; }

    // ---- editing the grid (ReportControlEdit.cpp) ---------------------------
    // Every operation that needs a selection (one cell, two or more) does
    // nothing without it; the designer checks first and says why.
    void NewTable(int colCount, int rowCount);
    void ClearTable();
    void ClearAll();
    void AddLine();
    void InsertLine();
    void AddCell();
    void InsertCell();
    void DeleteCells();
    // False when inserting a cell before the selected one, or deleting the
    // selected cells, would move the lines of a merged block by different
    // amounts: the block would then cover cells it does not hold. The two
    // operations do nothing then.
    bool CanInsertCell() const;
    bool CanDeleteCells() const;
    // False when merging the selected cells, adding a line below the last
    // one or inserting `count` lines above the first selected cell (a split
    // into lines inserts them) would give a merged block more cells than a
    // template holds (TReportModel::kMostMergedCells): the style could not
    // be saved, nor read again. The operations do nothing then.
    bool CanCombineCells() const;
    bool CanAddLine() const;
    bool CanInsertLine(int count = 1) const;
    void DeleteLines();
    void CombineCells();
    void SplitCellRows(int count);
    void SplitCellColumns(int count);
    void SetCellsWidthEqual();
    void SetLinesHeightEqual();
    void SetLineHeight(int height);
    void ChangeLineHeight(int delta);
    void FitToPaper(bool ask);
    void SetCellAlign(int horz, int vert);
    void SetCellColor(TColor text, TColor back);
    void SetCellDiagonal(int diagonals);
    void SetCellFont(const TLogFont& font);
    struct TSide { bool Shown = true; int Style = 0; int Width = 1; };
    // Left, top, right, bottom.
    void SetCellLines(const TSide& left, const TSide& top, const TSide& right, const TSide& bottom);
    void SetCellText(const std::string& text);
    void SetCellFormat(int displayFormat, bool accountFormat);
    void SetCellsWrap(bool on);
    // A font of `faceName` at `size` points, character set GB2312.
    static void SetCellFontSize(TReportCell& cell, int size, const std::string& faceName);
    // A grid from a report description (margins, orientation, lines);
    // false for an empty list of lines.
    bool BuildFromDescription(const TReportDescription& description);
    bool AddLineFromDescription(const TLineDescription& line);
    int SelectedCount() const { return static_cast<int>(model_.SelectedCells.size()); }
    // The slave count of the one selected cell; -1 unless exactly one is.
    int SelectedSlaveCount() const;
    // The height of the first selected cell's line; 0 without selection.
    int FirstSelectedLineHeight() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    enum class Drag { None, Select, ColumnBorder, LineBorder };
    int ToPage(int v) const;
    void EndDragFrames();
    void FinishColumnDrag();
    void FinishLineDrag();
    void ColumnRange(int& lo, int& hi);
    std::vector<TReportCell*> MovingCells() const;
    void StoreMemo();

    TReportModel model_;
    QPlainTextEdit* memo_ = nullptr;
    TReportCell* editing_ = nullptr;
    TReportCell* frameCell_ = nullptr;
    Drag drag_ = Drag::None;
    TReportCell* dragCell_ = nullptr;
    int dragPos_ = 0, dragLo_ = 0, dragHi_ = 0;
    std::vector<int> pageList_;
    int pageFilter_ = 0;
    bool docStarted_ = false;
    std::recursive_mutex printLock_;
};

// Installs the printer layer as the report model's printer hooks (page size
// of the current printer, the template's printer, its page setting).
void InstallPrinterHooks();

// Record `index` of a line description; raises an Exception "超出系统范围！"
// for an index outside the line.
Tcell GetCellRecord(const TLineDescription& line, int index);

// The dialogs the control shows; the dialog units install them. Each
// returns true when the operator accepted.
struct TPrintDialogs {
    std::function<bool(TReportControl&)> PageSetup;
    // Fills range text, copies, collate and page filter.
    std::function<bool(TReportControl&, std::string& range, int& copies, bool& collate, int& filter)> Print;
};
TPrintDialogs& PrintDialogs();

} // namespace Print
