// TVibGridsM: the editable grid of bill lines.
//
// An aligned string grid with a column model (upper-case field names), cell
// access by column name with the texts normalised by the column's kind, row
// numbers in the column "FIX", the arithmetic of a goods line among
// quantity, price, discount, tax and amounts (uBillCalc), the line totals as
// fields and an optional totals row, the editor's input rule by column kind,
// a check of typed dates on Enter, walking across the lines with the Left
// and Right keys, sorting on a header double click and the translation of
// coded columns through a display list.
#pragma once

#include "KarstAligrid.h"
#include "ParamsList.h"
#include "StringList.h"
#include "uGridCommType.h"

#include <memory>
#include <string>

class TClientDataSet;
class TImage;

class TVibGridsM : public TStringKarstGrid {
public:
    explicit TVibGridsM(TComponent* AOwner);
    ~TVibGridsM() override;

    // ---- fields ----
    double AdDisCount = 1.0;
    double ATax = 17.0;
    double Amount = 0, DicCountAmount = 0, Num = 0, TaxToatl = 0, TaxAmount = 0, InvoiceAmount = 0;
    bool DispTotal = false;
    bool Sort = true;
    bool isSum = true;
    bool ShowCost = false;
    // Sets ShowCost and masks or shows the cost columns already laid out.
    void SetShowCost(bool show);
    TColor SortColor = TColor(0x808000);
    TColumns* const Columns;
    TStringList CostColumns;
    TDispList DisplayList{200};
    std::string EditStartText;
    bool EnterPressed = false;

    int GetSteps() const { return steps_; }
    void SetSteps(const int& v);
    int GetDefaultRowCount() const { return defaultRowCount_; }
    void SetDefaultRowCount(const int& v);
    // Writing True hides both direction marks; False does nothing.
    void SetHideImage(const bool& v);
    bool GetHideImage() const { return false; }
    TProperty<&TVibGridsM::GetSteps, &TVibGridsM::SetSteps> Steps{this};
    TProperty<&TVibGridsM::GetDefaultRowCount, &TVibGridsM::SetDefaultRowCount> DefaultRowCount{this};
    TProperty<&TVibGridsM::GetHideImage, &TVibGridsM::SetHideImage> HideImage{this};
    TPicture* SortGlyphUp() const;
    TPicture* SortGlyphDown() const;
    const TStringList& FieldNames() const { return fieldNames_; }

    // ---- operations ----
    void ApplyColumns();
    void LoadFromDataSet(TClientDataSet* ClientDataSet);
    std::string GetCellByName(std::string_view Name, int ARow) const;
    void SetCellByName(std::string_view Name, int ARow, const std::string& Value);
    // The line arithmetic after a change of cell (ACol, ARow); 0 or less
    // stands for the current column or row.
    void CalcRow(int ACol, int ARow);
    void CalcTotals();
    void FillDefaultDiscount();
    void FillDefaultTax();
    void InsertRow(int ARow);
    void DeleteRow(int ARow) override;
    void ClearRow(int ARow);
    void ClearRows();
    void ResetRow(int ARow);
    int FindRow(std::string_view Name, std::string_view Value) const;
    int FirstEmptyRow(std::string_view Name);
    bool CellAtCursor(int& ACol, int& ARow) const;
    // What a double click does after the inherited handling: a header cell
    // of a column above 0 sorts the lines by it (toggling the direction).
    void DblClickAt(int ACol, int ARow);
    int SortDirection() const { return sortState_; }   // -1 none, 0 ascending, 1 descending
    bool MarkShown(bool up) const;

    // ---- overrides ----
    void GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals) override;
    void KeyPress(char32_t& Key) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void ColWidthsChanged() override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int columnOf(std::string_view name) const;   // upper-cased lookup
    void sortLines(int ACol);
    void showSortMark(int ACol, bool ascending);
    int firstColumnBeyondBorder() const;
    bool tabLeavesLines(bool back);
    void keyRight();
    void keyLeft();

    int steps_ = 5;
    int defaultRowCount_ = 0;
    TStringList fieldNames_;
    TStringKarstGrid* work_ = nullptr;
    TImage* markUp_ = nullptr;
    TImage* markDown_ = nullptr;
    int sortState_ = -1;
};
