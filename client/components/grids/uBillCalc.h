// The arithmetic of one goods line of a bill: when the operator changes one
// of quantity, price, discount, tax or the amounts, the other cells of the
// line follow, each rounded to the account set's number formats. The code
// works on any line that can read and write its cells by field name, so the
// bill-line grid and tests share it.
#pragma once

#include "uGridCommType.h"

#include <map>
#include <string>
#include <string_view>

// Cells of one line by (upper-case) field name. Get answers "" for a column
// the line does not have; Set stores the text normalised by the column's kind
// and does nothing for a column the line does not have.
class TBillLineCells {
public:
    virtual ~TBillLineCells() = default;
    virtual std::string Get(std::string_view field) const = 0;
    virtual void Set(std::string_view field, const std::string& text) = 0;
};

// Text normalised by a column kind: kinds 1, 2, 3, 10 and 11 read tolerantly
// and written with the quantity, amount, price, discount and tax formats;
// every other kind as given.
std::string NormalizeByKind(TColKind kind, std::string_view text);

// Whether a change of a cell of this kind can start a recomputation: the
// kind is a number kind (1, 2, 3, 5, 7, 10, 11) and the cell's text, without
// its surrounding blanks, differs from the text it had when editing began
// (an empty start text always counts as a change).
bool BillCellChanged(TColKind kind, std::string_view text, std::string_view editStartText);

// Recomputes the line after the cell of `field` changed. Returns true when
// the line was (re)written and the totals of the grid need renewing; false
// when the field takes part in no rule.
bool CalcBillLine(TBillLineCells& line, std::string_view field);

// A line held in a map, with the kinds of its columns: for tests and for
// code that computes a line without a grid.
class TBillLineMap : public TBillLineCells {
public:
    void Declare(const std::string& field, TColKind kind, const std::string& text = "");
    std::string Get(std::string_view field) const override;
    void Set(std::string_view field, const std::string& text) override;

private:
    struct Cell {
        TColKind Kind;
        std::string Text;
    };
    std::map<std::string, Cell, std::less<>> Cells;
};
