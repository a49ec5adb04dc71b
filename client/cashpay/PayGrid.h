// The payroll's cross tables: the database delivers one row per employee
// (or department) and pay item, PivotPayRows turns them into one grid row
// per key with one column per pay item, and FillPayTotals fills the total
// columns from the per-key totals, computing and storing the income tax
// first when asked to.
#pragma once

#include <string>
#include <vector>

class TClientDataSet;
class TVibGrid;

// Fills `grid` (rows emptied, row count 2) from the data set's current
// position: a row per run of one key, the extra fields written into the
// columns of the same name, the value into the column named by the
// column-name field. Rows whose key is "%" are skipped. The grid ends with
// one empty row for the totals.
void PivotPayRows(const std::string& keyField, const std::string& nameField, const std::string& valueField,
                  TClientDataSet* data, const std::vector<std::string>& extraFields, TVibGrid* grid);

// Fills "YFtotal", "YKtotal", "SFtotal" and "HStotal" of every row of the
// key from the "YFamount", "YKamount" and "Amount1" rows of the data set.
// With `computeTax` "Amount1" is the amount subject to the income tax: the
// tax is computed, shown in `taxColumn` and the changed taxes are stored in
// one call; without it "Amount1" is the stored tax.
void FillPayTotals(const std::string& keyField, TClientDataSet* data, TVibGrid* grid, bool computeTax,
                   const std::string& taxColumn, const std::string& period);
