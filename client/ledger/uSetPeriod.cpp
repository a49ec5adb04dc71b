/*
 * Lets the user lay out the twelve accounting periods of a year and the period in which the books
 * open. Prepare reads the system values and must run before the form is shown; LoadYear then fills
 * Rows, and ShowRows copies them to the grid. A date picked over a cell goes into Rows at once,
 * while the periods after it are recomputed by RecalcAfterEdit when the picker closes. SavePeriods
 * checks the lengths and stores the whole year in one procedure call. Once the books are opened,
 * the form only displays.
 */
#include "uSetPeriod.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/ComCtrls.h"
#include "platform/core/DateTime.h"
#include "KarstAligrid.h"

#include <cstdio>

namespace karst::ledger {
namespace {

bool periodLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month indexes the table directly, so it has to be 1 to 12.
int periodMonthLength(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[m - 1] + (m == 2 && periodLeap(y) ? 1 : 0);
}

struct PeriodDay {
    int y = 0, m = 0, d = 0;
};

// Accepts ten characters with dashes at positions 4 and 7. After a failure `out` may already hold
// some of the numbers, so callers must go by the result.
bool periodParse(const std::string& s, PeriodDay& out)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    if (std::sscanf(s.c_str(), "%d-%d-%d", &out.y, &out.m, &out.d) != 3)
        return false;
    // The month is tested before the day because periodMonthLength indexes its table with it.
    // "2023-02-29" fails here, as that February has 28 days.
    return out.m >= 1 && out.m <= 12 && out.d >= 1 && out.d <= periodMonthLength(out.y, out.m);
}

std::string periodText(const PeriodDay& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.m, p.d);
    return buf;
}

// Days since 1970-01-01 (civil calendar).
long periodDayNumber(const PeriodDay& p)
{
    // The year is counted from March, which puts the leap day at its end, so the month lengths
    // before it follow one formula. For 1970-01-01 this gives year 1969, era 4, year 369 of the
    // era and day 306 of the year; 4 * 146097 + 135080 - 719468 is 0.
    const int y = p.m <= 2 ? p.y - 1 : p.y;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (p.m + (p.m > 2 ? -3 : 9)) + 2) / 5 + p.d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Inverse of periodDayNumber, used to step by days across month and year ends. Number 0 becomes
// 719468, which is era 4 with day 135080, then year 369, day 306 and month index 10, and so
// 1970-01-01 again.
PeriodDay periodFromNumber(long z)
{
    z += 719468;
    // Division truncates toward zero, so a negative number is shifted first to land in the era
    // below.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days gathered so far; a plain division by 365 would run
    // into the next year near the end of a year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    PeriodDay p;
    p.d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (p.m <= 2 ? 1 : 0);
    return p;
}

// One month later, the day clipped to the month's length.
PeriodDay periodNextMonth(PeriodDay p)
{
    if (++p.m > 12) {
        p.m = 1;
        ++p.y;
    }
    // Runs after the month has moved on, because the limit is that of the new month: January 31
    // becomes February 28 or 29.
    p.d = std::min(p.d, periodMonthLength(p.y, p.m));
    return p;
}

// A blank or unreadable date counts as the login date.
PeriodDay periodOr(const std::string& s, const std::string& loginDate)
{
    PeriodDay p;
    if (periodParse(s, p))
        return p;
    // This result is not tested, so loginDate has to be a readable yyyy-mm-dd date: callers go on
    // to use the month as a table index.
    periodParse(loginDate, p);
    return p;
}

} // namespace

// The month must be 1 to 12. For 2024 and 2 the pair is 2024-02-01 and 2024-02-29.
std::pair<std::string, std::string> MonthBounds(int year, int month)
{
    return {periodText({year, month, 1}), periodText({year, month, periodMonthLength(year, month)})};
}

// Gives the rows after `row` whole calendar months, beginning with the month after `end`. Rows up
// to and including `row` stay, and an unreadable end changes nothing.
void ChainCalendarMonths(TPeriodRows& rows, size_t row, const std::string& end)
{
    PeriodDay e;
    if (!periodParse(end, e))
        return;
    PeriodDay m = periodNextMonth(e);
    for (size_t r = row + 1; r < rows.size() && r < 12; ++r) {
        const auto b = MonthBounds(m.y, m.m);
        rows[r].start = b.first;
        rows[r].end = b.second;
        rows[r].days = std::to_string(periodMonthLength(m.y, m.m));
        // Starting from day 1 keeps the clipping out of play, as only year and month matter here.
        m = periodNextMonth({m.y, m.m, 1});
    }
}

// Gives the rows after `row` periods that close on the same day of the following months. An end of
// 2024-01-25 is followed by 2024-01-26 to 2024-02-25, which is 31 days.
void ChainSameDay(TPeriodRows& rows, size_t row, const std::string& end)
{
    PeriodDay e;
    if (!periodParse(end, e))
        return;
    for (size_t r = row + 1; r < rows.size() && r < 12; ++r) {
        // The start is taken from the previous end before that moves on, so periods join without
        // gap or overlap. The moved end carries over to the next row, clipping included: after
        // 2023-01-30 come 2023-02-28 and 2023-03-28.
        const PeriodDay start = periodFromNumber(periodDayNumber(e) + 1);
        e = periodNextMonth(e);
        rows[r].start = periodText(start);
        rows[r].end = periodText(e);
        rows[r].days = std::to_string(periodDayNumber(e) - periodDayNumber(start) + 1);
    }
}

// Expects the edited date to be in the row already and brings the rest into line with it. Column 1
// counts for the first row alone, since later starts follow from the end before them; a row
// without a period number is left as it is.
void RecalcAfterEdit(TPeriodRows& rows, int col, size_t row, const std::string& loginDate)
{
    if (row >= rows.size() || rows[row].period.empty())
        return;
    TPeriodRow& r = rows[row];
    if (col == 1 && row == 0) {
        // A new start closes the first period at the end of its month: 2024-03-10 gives 2024-03-31
        // and 22 days, and the later rows become calendar months.
        const PeriodDay s = periodOr(r.start, loginDate);
        r.end = MonthBounds(s.y, s.m).second;
        PeriodDay e;
        periodParse(r.end, e);
        r.days = std::to_string(periodDayNumber(e) - periodDayNumber(s) + 1);
        ChainCalendarMonths(rows, row, r.end);
        return;
    }
    if (col != 2)
        return;
    const PeriodDay s = periodOr(r.start, loginDate), e = periodOr(r.end, loginDate);
    // An end before the start gives zero or a negative number here. It is kept as it is, and
    // CheckLengths refuses it on saving.
    r.days = std::to_string(periodDayNumber(e) - periodDayNumber(s) + 1);
    // An end on the last day of its month is taken as a calendar month, so February 28 is followed
    // by March 31 and not by March 28.
    if (e.d == periodMonthLength(e.y, e.m))
        ChainCalendarMonths(rows, row, periodText(e));
    else
        ChainSameDay(rows, row, periodText(e));
}

// `ask` returns true to let an unusual length pass, and `refuse` only shows its text. The first
// refusal, or a false from `ask`, ends the check.
bool CheckLengths(const TPeriodRows& rows, const std::function<bool(int period)>& ask,
                  const std::function<void(const std::string&)>& refuse)
{
    // 忽略 passes the lengths out of the 20-to-40 range, never an empty or
    // negative period.
    bool ignored = false;
    for (size_t i = 0; i < rows.size() && i < 12; ++i) {
        const int period = static_cast<int>(i) + 1;
        const int days = StrToIntLoose(rows[i].days);
        if (days < 0) {
            refuse("您设置的第 " + std::to_string(period) + " 会计期间天数为负数，请重新设置。");
            return false;
        }
        if (days == 0) {
            refuse("您设置的第 " + std::to_string(period) + " 会计期间天数零，请重新设置。");
            return false;
        }
        // The question comes at most once per check. If 45 days in period 1 are passed, 15 days in
        // period 2 go through without asking, but 0 days in period 3 are still refused.
        if (!ignored && (days < 20 || days > 40)) {
            if (!ask(period))
                return false;
            ignored = true;
        }
    }
    return true;
}

TfrmSetPeriod::TfrmSetPeriod(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSetPeriod";
    SetBounds(0, 0, 460, 440);
    edtAccYear = new TEdit(MainPanle);
    edtAccYear->Name = "edtAccYear";
    edtAccYear->Parent = MainPanle;
    edtAccYear->SetBounds(16, 8, 80, 22);
    udAccYear = new TUpDown(MainPanle);
    udAccYear->Name = "udAccYear";
    udAccYear->Parent = MainPanle;
    udAccYear->Min = 1980;
    udAccYear->Max = 2500;
    udAccYear->Increment = 1;
    udAccYear->SetBounds(96, 8, 17, 22);
    auto* startLabel = new TLabel(MainPanle);
    startLabel->Parent = MainPanle;
    startLabel->Caption = "开账期号";
    startLabel->SetBounds(200, 12, 60, 20);
    cobStartPeriod = new TComboBox(MainPanle);
    cobStartPeriod->Name = "cobStartPeriod";
    cobStartPeriod->Parent = MainPanle;
    cobStartPeriod->Style = csDropDownList;
    for (int m = 1; m <= 12; ++m)
        cobStartPeriod->Items->Add(std::to_string(m));
    cobStartPeriod->SetBounds(264, 8, 60, 22);
    GridMain = new TStringKarstGrid(MainPanle);
    GridMain->Name = "GridMain";
    GridMain->Parent = MainPanle;
    GridMain->SetBounds(16, 40, 420, 300);
    GridMain->ColCount = 4;
    // One heading row and twelve periods, so grid row r shows Rows[r - 1].
    GridMain->RowCount = 13;
    GridMain->FixedRows = 1;
    const char* heads[] = {"期间号", "起始日期", "结账日期", "天数"};
    const int widths[] = {60, 120, 120, 80};
    for (int c = 0; c < 4; ++c) {
        GridMain->SetCells(c, 0, heads[c]);
        GridMain->SetColWidths(c, widths[c]);
        GridMain->SetAlignCol(c, TMyAlign::alCenter);
    }
    DatePick1 = new TDateTimePicker(MainPanle);
    DatePick1->Name = "DatePick1";
    DatePick1->Parent = MainPanle;
    DatePick1->Visible = false;
    auto* hint = new TLabel(MainPanle);
    hint->Parent = MainPanle;
    hint->Caption = "提示:提示 : 在这里您可以自已定义会计期间的日期段。";
    hint->SetBounds(16, 346, 420, 20);
    btnEnter = new TButton(BottomPanle);
    btnEnter->Parent = BottomPanle;
    btnEnter->Caption = "确定";
    btnEnter->SetBounds(260, 8, 80, 26);
    // The dialog closes with mrOk only after a successful save; otherwise it stays open with the
    // edits in place.
    btnEnter->OnClick = [this](TObject*) {
        if (SavePeriods())
            ModalResult = mrOk;
    };
    btnClose = new TButton(BottomPanle);
    btnClose->Parent = BottomPanle;
    btnClose->Caption = "关闭";
    btnClose->ModalResult = mrCancel;
    btnClose->SetBounds(350, 8, 80, 26);

    udAccYear->OnClick = [this](TObject*, TUDBtnType) {
        edtAccYear->Text = std::to_string(static_cast<int>(udAccYear->Position));
        LoadYear(udAccYear->Position);
    };
    // The range keeps half-typed years such as "20" from being loaded, and the comparison with
    // Year avoids loading the current year again, which would discard edits.
    edtAccYear->OnChange = [this](TObject*) {
        const int y = StrToIntLoose(std::string(edtAccYear->Text));
        if (!BooksOpened && y >= 1980 && y <= 2500 && y != Year)
            LoadYear(y);
    };
    cobStartPeriod->OnChange = [this](TObject*) {
        OpenPeriod = cobStartPeriod->ItemIndex + 1;
        ColourRows();
    };
    GridMain->OnDblClick = [this](TObject*) { ShowDatePicker(GridMain->Col, GridMain->Row); };
    DatePick1->OnChange = [this](TObject*) { PickDate(DatePick1->DateText()); };
    DatePick1->OnExit = [this](TObject*) { DatePickerExit(); };
    // From the keyboard: Enter on a date cell opens the picker as a double
    // click does; in the picker Enter and Esc close it, not the window.
    GridMain->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
        // The key is swallowed only if the picker did open. On a cell that cannot be edited, Enter
        // keeps its usual effect.
        if (Key == VK_RETURN && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) &&
            ShowDatePicker(GridMain->Col, GridMain->Row))
            Key = 0;
    };
    DatePick1->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
        if (Key != VK_RETURN && Key != VK_ESCAPE)
            return;
        DatePickerKey(Key == VK_RETURN);
        Key = 0;
    };
}

// Has to run before the form is shown: it decides between setting up and viewing, and sets the
// controls to match.
void TfrmSetPeriod::Prepare()
{
    std::string v;
    GetSystemData("Iniover", v);
    BooksOpened = v == "1";
    GetSystemData("CurrentYear", v);
    Year = StrToIntLoose(v);
    // Without a stored year, the first four characters of the login date supply it.
    if (Year <= 0)
        Year = StrToIntLoose(LoginDateText.substr(0, 4));
    GetSystemData("Openperiod", v);
    // A missing value or one outside 1 to 12 becomes period 1, which keeps the index for the combo
    // box valid.
    OpenPeriod = StrToIntLoose(v) > 0 && StrToIntLoose(v) <= 12 ? StrToIntLoose(v) : 1;
    SetDialogTitle(BooksOpened ? "会计期间" : "设置会计期间");
    btnEnter->Visible = !BooksOpened;
    udAccYear->Visible = !BooksOpened;
    udAccYear->Enabled = !BooksOpened;
    cobStartPeriod->Enabled = !BooksOpened;
    edtAccYear->Enabled = !BooksOpened;
    cobStartPeriod->ItemIndex = OpenPeriod - 1;
    udAccYear->Position = Year;
    // Year already has this value, so the edit's OnChange handler finds no difference and leaves
    // the loading to the call below.
    edtAccYear->Text = std::to_string(Year);
    LoadYear(Year);
}

// Replaces Rows entirely, so edits not yet saved are lost when the year changes.
void TfrmSetPeriod::LoadYear(int year)
{
    Year = year;
    Rows.assign(12, {});
    TClientDataSet ds;
    const int rc = DmOpenProc("d_DoMonthProc", {"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"},
                              {Variant(0), Variant(""), Variant(""), Variant("S"), Variant(year)}, &ds);
    // Unreadable or reversed dates count as one day, so a loaded row never shows zero or a
    // negative length.
    auto length = [](const std::string& s, const std::string& e) {
        PeriodDay a, b;
        if (!periodParse(s, a) || !periodParse(e, b))
            return std::string("1");
        const long n = periodDayNumber(b) - periodDayNumber(a) + 1;
        return std::to_string(n > 0 ? n : 1);
    };
    // A failed call or fewer than twelve stored periods gives the calendar months of the year as a
    // starting point, not a partly filled table.
    if (rc < 0 || ds.RecordCount() < 12) {
        for (int m = 1; m <= 12; ++m) {
            const auto b = MonthBounds(year, m);
            Rows[static_cast<size_t>(m - 1)] = {std::to_string(m), b.first, b.second, length(b.first, b.second)};
        }
    } else {
        size_t i = 0;
        for (ds.First(); !ds.Eof() && i < 12; ds.Next(), ++i) {
            // The first ten characters are the date; a time behind it would make periodParse
            // refuse the text.
            const std::string s = ds.FieldByName("StartDate")->AsString().substr(0, 10);
            const std::string e = ds.FieldByName("EndDate")->AsString().substr(0, 10);
            Rows[i] = {ds.FieldByName("Period")->AsString(), s, e, length(s, e)};
        }
    }
    ShowRows();
}

void TfrmSetPeriod::ShowRows()
{
    for (size_t i = 0; i < Rows.size() && i < 12; ++i) {
        const int r = static_cast<int>(i) + 1;
        GridMain->SetCells(0, r, Rows[i].period);
        GridMain->SetCells(1, r, Rows[i].start);
        GridMain->SetCells(2, r, Rows[i].end);
        GridMain->SetCells(3, r, Rows[i].days);
    }
    ColourRows();
}

// Periods before the opening one are shaded: with OpenPeriod 4, rows 1 to 3 turn grey.
void TfrmSetPeriod::ColourRows()
{
    for (int r = 1; r <= 12; ++r)
        GridMain->GetBrushRow(r)->Color = r < OpenPeriod ? TColor(0xF0F0F0) : clWhite;
    GridMain->Invalidate();
}

bool TfrmSetPeriod::ShowDatePicker(int col, int row)
{
    // The end of each period can be edited, but only the first period has a start of its own; the
    // others follow from the preceding end. The false result tells the key handler that nothing
    // was opened.
    if (BooksOpened || row < 1 || row > 12 || !(col == 2 || (col == 1 && row == 1)))
        return false;
    EditCol = col;
    EditRow = row;
    GridMain->Col = col;
    GridMain->Row = row;
    // The picker is laid over the cell by adding up the widths and heights before it, with one
    // pixel for each grid line.
    int left = GridMain->Left + 1, top = GridMain->Top + 1;
    for (int c = 0; c < col; ++c)
        left += GridMain->GetColWidths(c) + 1;
    for (int r = 0; r < row; ++r)
        top += GridMain->GetRowHeights(r) + 1;
    DatePick1->SetBounds(left, top, GridMain->GetColWidths(col) + 2, GridMain->GetRowHeights(row) + 2);
    const std::string cell = GridMain->GetCells(col, row);
    // Kept so that Esc can restore the cell after dates have been picked.
    EditOld = cell;
    PeriodDay d;
    TDateTime t;
    // A cell without a readable date starts the picker at the login date, or at 0 if that cannot
    // be read either.
    DatePick1->Date = periodParse(cell, d) && TryStrToDate(cell, t) ? double(t) : [] {
        TDateTime login;
        return TryStrToDate(LoginDateText, login) ? double(login) : 0.0;
    }();
    // Leaving the picker without a choice must not recompute the later periods, so the flag starts
    // cleared.
    Edited = false;
    DatePick1->Visible = true;
    DatePick1->SetFocus();
    return true;
}

// Writes grid and Rows together but leaves the other periods alone: several dates may be tried
// before the picker closes, and Esc must be able to undo them.
void TfrmSetPeriod::PickDate(const std::string& date)
{
    if (EditRow < 1 || EditRow > 12)
        return;
    GridMain->SetCells(EditCol, EditRow, date);
    TPeriodRow& r = Rows[static_cast<size_t>(EditRow - 1)];
    (EditCol == 1 ? r.start : r.end) = date;
    Edited = true;
}

void TfrmSetPeriod::DatePickerExit()
{
    // Hidden first, so that DatePickerKey can see from Visible whether this has already run.
    DatePick1->Visible = false;
    if (!Edited || EditRow < 1)
        return;
    RecalcAfterEdit(Rows, EditCol, static_cast<size_t>(EditRow - 1), LoginDateText);
    ShowRows();
}

void TfrmSetPeriod::DatePickerKey(bool keep)
{
    if (!DatePick1->Visible)
        return;
    if (keep) {
        // Enter counts as an edit even if no date was picked, so the periods after this one are
        // laid out anew from the date shown.
        Edited = true;
    } else {
        Edited = false;
        if (EditRow >= 1 && EditRow <= 12) {
            // Both copies get the old text back, the grid and Rows, because PickDate has changed
            // both.
            GridMain->SetCells(EditCol, EditRow, EditOld);
            TPeriodRow& r = Rows[static_cast<size_t>(EditRow - 1)];
            (EditCol == 1 ? r.start : r.end) = EditOld;
        }
    }
    // Moving the focus can fire the picker's OnExit and with it DatePickerExit, so Edited has to
    // be settled before this. The test below covers the case where it did not fire.
    GridMain->SetFocus();
    if (DatePick1->Visible)
        DatePickerExit();
}

bool TfrmSetPeriod::SavePeriods()
{
    if (BooksOpened)
        return false;
    // An edit still open in the picker is finished first, so the later periods agree with it
    // before they are checked and stored.
    if (DatePick1->Visible)
        DatePickerExit();
    if (ShowMsgDlg("你确定要保存所有的更改？", "提示", mkConfirmation, {mbOK, mbCancel}) != mrOk)
        return false;
    // Ignore lets the length pass, while any other answer returns the user to the form with
    // nothing saved.
    const bool lengthsOk = CheckLengths(
        Rows,
        [](int period) {
            return ShowMsgDlg("您设置的第 " + std::to_string(period) +
                                  " 会计期间不符合会计要求(在20天至40天之内)，您需要重新设置吗？",
                              "提示", mkConfirmation, {mbOK, mbIgnore}) == mrIgnore;
        },
        [](const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); });
    if (!lengthsOk)
        return false;
    const std::string year = std::to_string(Year);
    const char* failed = "可能是并发操作引起数据库保存时发生错误，请稍候再试。";
    // The year's periods and the system values go in one call, all or none.
    std::string starts, ends;
    // Builds two comma-joined lists in period order, "start1,start2,..." and the same for the
    // ends. LoadYear always leaves twelve rows, which this loop relies on.
    for (size_t i = 0; i < 12; ++i) {
        starts += (i ? "," : "") + Rows[i].start;
        ends += (i ? "," : "") + Rows[i].end;
    }
    if (DmExecuteProc("d_DoMonthProc", {"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"},
                      {Variant(OpenPeriod), Variant(starts), Variant(ends), Variant("W"), Variant(year)}) < 0) {
        ShowMsgDlg(failed, "", mkInformation, {mbOK});
        return false;
    }
    // Reached only after the procedure reported success, so a failed save leaves these values as
    // they were. The current period starts out equal to the opening period.
    SetSystemData("CurrentYear", year);
    SetSystemData("OpenPeriod", std::to_string(OpenPeriod));
    SetSystemData("Period", std::to_string(OpenPeriod));
    return true;
}

void RegisterSetPeriodOpener()
{
    TOpenerTable::Instance().Register("OpenSetPeriod", [](const TOpenerArgs&) {
        // The form lives on the stack for the time of the modal call. The result is true whether
        // the user saved or closed it.
        TfrmSetPeriod f(nullptr);
        f.Prepare();
        f.ShowModal();
        return true;
    });
}

} // namespace karst::ledger
