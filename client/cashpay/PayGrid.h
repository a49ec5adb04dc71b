// The payroll's cross tables: the database delivers one row per employee
// (or department) and pay item, PivotPayRows turns them into one grid row
// per key with one column per pay item, and FillPayTotals fills the total
// columns from the per-key totals, computing and storing the income tax
// first when asked to.
#pragma once

#include "KarstTypes.h"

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

// ---- helpers of the payroll windows ----------------------------------------------

class TKarstTButton;
class TfrmMDIParent;

// A tool button of a payroll window, placed on its tool bar.
TKarstTButton* PayToolButton(TfrmMDIParent* form, const char* name, const char* caption, int tag,
                             TBtnType type);
TKarstTButton* PayToolButton(TfrmMDIParent* form, const char* name, const char* caption, int tag = 0);
// A field's text; empty when the field is missing or null.
std::string PayFieldText(TClientDataSet* ds, const char* name);
// The program's information box with OK.
void PayInform(const std::string& text);
// An amount as the grids show it.
std::string PayAmountText(double x);
// The message of a voucher save's result (过账成功! for 0).
void PayShowSaveResult(int rc);
// The text of a period's number or a year as the session knows it.
std::string PayCurrentYear();
// Shows the accounting period a pay window is on in its condition line and
// keeps it among the window's conditions, so that its print names it.
void PayShowPeriod(TfrmMDIParent* form, const std::string& period);

namespace karst::ledger {
class TTitleCount;
class TAccounCols;
} // namespace karst::ledger

// The header of a payroll voucher dated `date` ("yyyy-mm-dd"): the next
// number of the date, voucher type "2", bill type 81, kept as a draft of the
// current period by the operator; `sourceBilId` marks which payroll window
// made it.
void PayVoucherHeader(karst::ledger::TTitleCount& title, const std::string& date, const std::string& summary,
                      int sourceBilId);
// A line of that voucher: the header's date, period and summary, bill type
// 81, the employee `eid`.
void PayVoucherLine(const karst::ledger::TTitleCount& title, karst::ledger::TAccounCols& lines, const std::string& bid,
                    double debit, double lend, const std::string& eid);

// The leading columns of a pay report: the row number, then the
// department's code and name (view 'D') or the department, the employee's
// code and name and the bank account.
void PayLeadColumns(TVibGrid* grid, char view);
// One summed amount column per pay item of `items` (fields "id" and "name",
// each id once; the ids are added to `ids`), then the four summed total
// columns, the payable and net ones also cost columns.
void PayItemColumns(TVibGrid* grid, TClientDataSet* items, std::vector<std::string>& ids);
