// The line area of the voucher form: a header row, five entry rows and a
// total row over a store of any number of lines (22 text columns each). The
// visible rows are a window onto the store moved by a scroll bar; the grid
// keeps the current cell, the rule of one line (an account and one amount,
// never debit and credit together), the two totals, and the voucher keys
// (Enter, Tab, Up, Down to move; space swaps debit and credit; "=" balances;
// "-" turns an amount red).
#pragma once

#include "JovComponets.h"

#include <array>
#include <string>
#include <vector>

class QScrollBar;

namespace karst::ledger {

class TJovAccountGrid : public TCustomControl {
public:
    static constexpr int Slots = 5;
    static constexpr int StoreColumns = 22;

    explicit TJovAccountGrid(TComponent* AOwner);
    ~TJovAccountGrid() override;

    // Appearance.
    TColor BorderColor = clBlack;
    TColor BKColor = clWhite;
    int GetDefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int h);
    void SetColumnWidths(int abstractWidth, int subjectWidth, int moneyWidth);
    std::string TotalText = "合   计", SubjectText = "会  计  科  目", AbstractText = "摘   要", DebitText = "借方金额",
                LendText = "贷方金额";
    void ApplyTexts();

    // Amounts in the store: two decimals, then the general number text.
    static std::string AmountText(double value);
    static double ParseAmount(const std::string& text) { return JovParseLoose(text); }

    // Cell access (rows from 1). Reads outside give empty/0; writes raise.
    std::string Cells_Abstract(int ARow) const;
    void SetCells_Abstract(int ARow, const std::string& v);
    std::string Cells_Subject(int ARow) const;
    void SetCells_Subject(int ARow, const std::string& v);
    std::string Cells_SubjectCode(int ARow) const;
    void SetCells_SubjectCode(int ARow, const std::string& v);
    double Cells_Debit(int ARow) const;
    void SetCells_Debit(int ARow, double v);
    double Cells_Lend(int ARow) const;
    void SetCells_Lend(int ARow, double v);
    void SetCells_Dept(int ARow, const std::string& v);
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& v);
    std::string RowData(int ARow) const;
    void SetRowData(int ARow, const std::string& v);
    bool RowEditable(int ARow) const;
    void SetRowEditable(int ARow, bool v);
    std::string EditText() const;
    void SetEditText(const std::string& v);

    // Rows and totals.
    int RowCount() const { return static_cast<int>(store_.size()) - 1; }
    void SetRowCount(int n);
    void prcInsertRow(int ARow);
    void prcDeleteRow(int ARow);
    void prcCalcTotal();
    double DebitTotal();
    double LendTotal();
    bool AutoCalcTotal() const { return autoCalc_; }
    void SetAutoCalcTotal(bool on);

    // Position.
    int Row() const { return row_; }
    void SetRow(int r);
    int Col() const { return col_; }
    void SetCol(int c);
    int TopRow() const { return top_; }
    void SetTopRow(int t);
    int FocusedSlot() const { return row_ - top_ + 1; }
    bool CanLeaveCell() const;
    bool CurrentRowValid();
    void AutoBalance();
    void SwapEntry();
    void MoveNext();
    void MoveUp();
    void MoveDown();
    void AppendRow();
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool ro);
    // The grid itself got the focus: a money column falls back to the
    // summary and the editor is placed.
    void GridEnter();

    // The scroll bar: range 1..RowCount; the page is the track (the bar
    // less its two arrows) divided by RowCount + 1 and by 5, at least 1.
    static int ScrollPageFor(int barHeight, int arrowHeight, int rowCount);
    int ScrollPage() const;
    int ScrollPosition() const;

    // The visible cells (the window and tests reach them).
    TLabel* AbstractCell(int slot) const { return abstract_[static_cast<size_t>(slot - 1)]; }
    TLabel* SubjectCell(int slot) const { return subject_[static_cast<size_t>(slot - 1)]; }
    TJovVoucherEdit* DebitCell(int slot) const { return debit_[static_cast<size_t>(slot - 1)]; }
    TJovVoucherEdit* LendCell(int slot) const { return lend_[static_cast<size_t>(slot - 1)]; }
    TJovVoucherEdit* TotalDebitCell() const { return totalDebit_; }
    TJovVoucherEdit* TotalLendCell() const { return totalLend_; }
    TJovBtnEdit* Editor() const { return editor_; }
    bool SlotEnabled(int slot) const;
    // Makes a visible cell current as a click does.
    void SelectCell(int slot, int col);
    // A mouse button went down on the grid itself at (x, y): the money
    // columns' background reports column 3 or 4 and the row under the
    // pointer, anything else -1, -1 (through OnMouseDownEvent).
    void BackgroundMouseDown(TMouseButton button, int x, int y);

    TNotifyEvent OnButtonClick;
    TNotifyEvent OnButtonEditExit;
    TNotifyEvent OnEnterKeyDown;
    std::function<void(TObject* Sender, int ARow, int ACol)> OnSelectCells;
    std::function<void(TObject* Sender, TMouseButton Button, int ACol, int ARow)> OnMouseDownEvent;

    // Rebuilds the visible rows from the store.
    void RefreshRows();

protected:
    void Paint() override;

private:
    std::array<std::string, StoreColumns + 1>& line(int r) { return store_[static_cast<size_t>(r)]; }
    const std::array<std::string, StoreColumns + 1>& line(int r) const { return store_[static_cast<size_t>(r)]; }
    void requireRow(int ARow) const;
    void requireCell(int ACol, int ARow) const;
    double total(int column) const;
    void showTotals();
    void layout();
    void goTo(int r, int c, bool fire);
    void placeEditor();
    void hideEditor();
    void focusCurrent();
    void moneyChanging(int slot, int column, bool& accept, double value);
    void moneyKey(int slot, int column, WORD key);
    void balanceSlot(int slot, int column);
    void swapSlot(int slot, int column);
    std::string subjectDisplay(int r) const;
    void updateScroll();

    std::vector<std::array<std::string, StoreColumns + 1>> store_;
    int row_ = 1, col_ = 1, top_ = 1;
    double debitTotal_ = 0, lendTotal_ = 0;
    bool autoCalc_ = true, readOnly_ = false, refreshing_ = false, editorShown_ = false;
    int rowHeight_ = 42, abstractWidth_ = 113, subjectWidth_ = 241, moneyWidth_ = 110;
    std::array<TLabel*, Slots> abstract_{}, subject_{};
    std::array<TJovVoucherEdit*, Slots> debit_{}, lend_{};
    TJovVoucherEdit* totalDebit_;
    TJovVoucherEdit* totalLend_;
    TLabel* totalLabel_;
    TLabel* abstractHead_;
    TLabel* subjectHead_;
    TLabel* debitHead_;
    TLabel* lendHead_;
    TJovVCHHeader* debitStrip_;
    TJovVCHHeader* lendStrip_;
    TJovBtnEdit* editor_;
    QScrollBar* scroll_;
};

} // namespace karst::ledger
