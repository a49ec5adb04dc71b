// The accounting periods window (设置会计期间 / 会计期间): the twelve periods
// of a year, their chains after a boundary is moved, the length check and
// the save, with its opener.
#pragma once

#include "uDialogParent.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TStringKarstGrid;
class TButton;
class TEdit;
class TUpDown;
class TComboBox;
class TDateTimePicker;

namespace karst::ledger {

struct TPeriodRow {
    std::string period, start, end, days;
};
using TPeriodRows = std::vector<TPeriodRow>; // index 0 = period 1

// First and last day of a calendar month.
std::pair<std::string, std::string> MonthBounds(int year, int month);
// The rows after `row` (0-based) become whole calendar months, from the
// month after the one of `end`.
void ChainCalendarMonths(TPeriodRows& rows, size_t row, const std::string& end);
// The rows after `row` start the day after the one before ends and end on
// the same day of the following month (clipped to its length).
void ChainSameDay(TPeriodRows& rows, size_t row, const std::string& end);
// After column `col` (1 start, 2 end) of `row` changed: the row's length and
// the chain of the following rows.
void RecalcAfterEdit(TPeriodRows& rows, int col, size_t row, const std::string& loginDate);
// The 20-to-40-day check; `ask` is asked about a period out of range and
// answers true for 忽略 (which passes every later length in the range
// check, but never a length of zero or less). Messages go to `refuse`.
bool CheckLengths(const TPeriodRows& rows, const std::function<bool(int period)>& ask,
                  const std::function<void(const std::string&)>& refuse);

class TfrmSetPeriod : public TfrmDialogParent {
public:
    explicit TfrmSetPeriod(TComponent* AOwner);
    bool BooksOpened = false;
    int Year = 0;
    int OpenPeriod = 1;
    TPeriodRows Rows;
    // 4 columns (期间号, 起始日期, 结账日期, 天数), row 0 the header.
    TStringKarstGrid* GridMain;
    TEdit* edtAccYear;
    TUpDown* udAccYear;
    // 开账期号: items "1" to "12".
    TComboBox* cobStartPeriod;
    // Shown over a date cell while it is edited.
    TDateTimePicker* DatePick1;
    TButton* btnEnter;
    TButton* btnClose;
    // A date was picked for the cell being edited.
    bool Edited = false;
    int EditCol = 0, EditRow = 0;
    // The cell's date when the picker opened, put back by Esc.
    std::string EditOld;
    void Prepare();
    void LoadYear(int year);
    void ShowRows();
    // Rows before the opening period are grey, the others white.
    void ColourRows();
    // A double click on a date cell: the end of any period or the start of
    // the first; true when the picker was placed over it.
    bool ShowDatePicker(int col, int row);
    // The picker's date written into the cell being edited.
    void PickDate(const std::string& date);
    // The picker left: hidden, and with a picked date the chain recomputed.
    void DatePickerExit();
    // Enter in the picker keeps its date, Esc puts the cell's date back;
    // either way the picker closes and the grid has the focus again.
    void DatePickerKey(bool keep);
    // Asks, checks and saves; true when saved.
    bool SavePeriods();
};

void RegisterSetPeriodOpener();

} // namespace karst::ledger
