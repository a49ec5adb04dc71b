// The accounting periods: month bounds, the calendar and same-day chains
// after a boundary moves, the length check with its 忽略 answer, and the
// save of a year before the books start through the window's own calls.
#include "LedgerFixture.h"
#include "uSetPeriod.h"
#include "KarstAligrid.h"

#include "testing/ClientUiFixture.h"

#include "platform/core/StrUtils.h"

#include <array>

namespace ledgertest {
namespace {

using namespace karst::ledger;

// Builds a plain calendar year for the tests to edit, with row index 0 holding period 1. The
// length "30" is a filler and not worked out from the bounds: it lies inside the 20 to 40 range,
// so a row a test leaves alone raises no question in CheckLengths.
TPeriodRows TwelveRows(int year)
{
    TPeriodRows rows;
    for (int m = 1; m <= 12; ++m) {
        const auto b = MonthBounds(year, m);
        rows.push_back({std::to_string(m), b.first, b.second, "30"});
    }
    return rows;
}

TEST(SetPeriod, MonthBoundsKnowLeapYears)
{
    EXPECT_EQ(MonthBounds(2024, 2), std::make_pair(std::string("2024-02-01"), std::string("2024-02-29")));
    EXPECT_EQ(MonthBounds(2025, 2).second, "2025-02-28");
    // 1900 divides by 100 but not by 400 and so has no 29 February, while 2000 divides by 400 and
    // has one. A plain divide-by-four rule would pass the 2024 and 2025 lines and fail here.
    EXPECT_EQ(MonthBounds(1900, 2).second, "1900-02-28");
    EXPECT_EQ(MonthBounds(2000, 2).second, "2000-02-29");
    EXPECT_EQ(MonthBounds(2025, 12).second, "2025-12-31");
    EXPECT_EQ(MonthBounds(2025, 4).second, "2025-04-30");
}

TEST(SetPeriod, ChainsFollowAMovedBoundary)
{
    // One edit and the rows to look at after it. Column 1 is the start and 2 the end; rows count
    // from 0. In the "30th clips" case period 2 starts on 01-31 and its end is cut to 02-28, and
    // period 3 then ends on 03-28: the day is carried on from the clipped end, not from the 30th
    // first typed. The last case also checks that the row before the edited one stays put.
    struct Case {
        const char* what;
        int col;
        size_t row;
        std::string value;
        std::vector<std::array<const char*, 3>> expect; // row index as text, start, end
    } cases[] = {
        {"month end: calendar chain", 2, 0, "2025-01-31", {{"1", "2025-02-01", "2025-02-28"}, {"2", "2025-03-01", "2025-03-31"}, {"11", "2025-12-01", "2025-12-31"}}},
        {"25th: same-day chain", 2, 0, "2025-01-25", {{"1", "2025-01-26", "2025-02-25"}, {"2", "2025-02-26", "2025-03-25"}, {"11", "2025-11-26", "2025-12-25"}}},
        {"30th clips after February", 2, 0, "2025-01-30", {{"1", "2025-01-31", "2025-02-28"}, {"2", "2025-03-01", "2025-03-28"}}},
        {"30th in a leap year", 2, 0, "2024-01-30", {{"1", "2024-01-31", "2024-02-29"}, {"2", "2024-03-01", "2024-03-29"}}},
        {"start of period 1 inside a month", 1, 0, "2025-01-10", {{"0", "2025-01-10", "2025-01-31"}, {"1", "2025-02-01", "2025-02-28"}}},
        {"later row", 2, 5, "2025-06-20", {{"5", "2025-06-01", "2025-06-20"}, {"6", "2025-06-21", "2025-07-20"}, {"4", "2025-05-01", "2025-05-31"}}},
    };
    for (const Case& c : cases) {
        // The year comes from the first four characters of the edited date, so the leap-year case
        // starts from rows of 2024 and the others from rows of 2025.
        TPeriodRows rows = TwelveRows(std::stoi(c.value.substr(0, 4)));
        (c.col == 1 ? rows[c.row].start : rows[c.row].end) = c.value;
        RecalcAfterEdit(rows, c.col, c.row, "2025-03-15");
        for (const auto& e : c.expect) {
            const size_t r = static_cast<size_t>(std::stoi(e[0]));
            EXPECT_EQ(rows[r].start, e[1]) << c.what << " row " << r;
            EXPECT_EQ(rows[r].end, e[2]) << c.what << " row " << r;
        }
    }
    // Lengths after an edit are end - start + 1.
    TPeriodRows rows = TwelveRows(2025);
    rows[0].end = "2025-01-25";
    RecalcAfterEdit(rows, 2, 0, "2025-03-15");
    EXPECT_EQ(rows[0].days, "25");
    // The chain makes period 2 run from 01-26 to 02-25: six days of January and 25 of February.
    EXPECT_EQ(rows[1].days, "31");
    rows[3].end = "2025-03-01"; // before its start
    RecalcAfterEdit(rows, 2, 3, "2025-03-15");
    // Row 3 no longer starts on 04-01: the January edit above moved its start to 03-26. From there
    // to 03-01 is 1 - 26 + 1 = -24. The negative length is kept as it is, and such a length is
    // what CheckLengths refuses.
    EXPECT_EQ(rows[3].days, "-24");
}

TEST(SetPeriod, LengthCheckAsksOutsideTwentyToForty)
{
    // Each case overrides some lengths and fixes the answer to the question. The asked list holds
    // period numbers counted from 1, so row 2 is reported as 3. Rows are taken in order: with 41
    // in row 2 and 0 in row 6 the question comes first and the refusal after it.
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, const char*>> days;
        bool ignore;
        bool ok;
        std::vector<int> asked;
        // Kept apart from ok because there are two ways to fail: answering 确定 to the question
        // returns false with no refusal message, while a length of zero or less gives the message
        // without asking.
        bool refused;
    } cases[] = {
        {"20 and 40 pass", {{0, "20"}, {1, "40"}}, false, true, {}, false},
        {"19 asks, 确定 fails", {{2, "19"}}, false, false, {3}, false},
        {"41 asks, 忽略 passes the later ones", {{2, "41"}, {5, "10"}}, true, true, {3}, false},
        {"zero fails", {{4, "0"}}, true, false, {}, true},
        {"negative fails", {{1, "-3"}}, true, false, {}, true},
        {"忽略 never passes a later zero", {{2, "41"}, {6, "0"}}, true, false, {3}, true},
        {"not a number counts as zero", {{0, "abc"}}, true, false, {}, true},
    };
    for (const Case& c : cases) {
        TPeriodRows rows = TwelveRows(2025);
        for (const auto& [r, d] : c.days)
            rows[r].days = d;
        std::vector<int> asked;
        bool refused = false;
        // The first callback stands for the dialog and returns true for 忽略; the second receives
        // the refusal text. One true answer covers later odd lengths too, which is why the case
        // with 41 and 10 expects a single entry in asked.
        const bool ok = CheckLengths(
            rows, [&](int p) { asked.push_back(p); return c.ignore; }, [&](const std::string&) { refused = true; });
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

class SetPeriodWindow : public karst::testing::ClientUiTest {};

TEST_F(SetPeriodWindow, SavesAYearOnlyBeforeTheBooksStart)
{
    const std::string year = std::to_string(karst::database::DemoYear);
    {
        // The inner scope ends this window before the flag changes. BooksOpened is checked after
        // Prepare, so the state with the books not started needs a second window prepared after
        // the update.
        TfrmSetPeriod f(nullptr);
        f.Prepare();
        EXPECT_TRUE(f.BooksOpened);
        EXPECT_FALSE(f.btnEnter->Visible);
        ASSERT_EQ(f.Rows.size(), 12u);
        EXPECT_EQ(f.Rows[11].end, year + "-12-31");
        // No dialog answer is queued for this call: with the books open the save is refused before
        // any question.
        EXPECT_FALSE(f.SavePeriods());
    }
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    TfrmSetPeriod f(nullptr);
    f.Prepare();
    EXPECT_FALSE(f.BooksOpened);
    f.Rows[0].end = year + "-01-15";
    RecalcAfterEdit(f.Rows, 2, 0, year + "-03-01");
    // The chain from 01-15 leaves period 12 ending on 12-15, so its end is put back to the last
    // day of the year. It then runs from 11-16 to 12-31, 15 + 31 = 46 days.
    f.Rows[11].end = year + "-12-31";
    RecalcAfterEdit(f.Rows, 2, 11, year + "-03-01");
    f.OpenPeriod = 2;
    ExpectMsgDlg("你确定要保存所有的更改", "OK");
    // Two periods lie outside 20 to 40, the first with 15 days and the twelfth with 46, yet only
    // one answer is queued, since 忽略 given for the first covers the later one. Both answers must
    // be queued before SavePeriods runs.
    ExpectMsgDlg("不符合会计要求", "Ignore");
    const bool saved = f.SavePeriods();
    EXPECT_TRUE(saved);
    Modal.Verify();
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 1").toString(), year + "-01-15");
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 2").toString(), year + "-01-16");
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 12").toString(), year + "-12-31");
    // OpenPeriod of the window, set to 2 above, is stored under the name Period.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "2");
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    Exec("update d_SystemData set SValue = '3' where SName = 'Period'");
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

TEST_F(SetPeriodWindow, AYearWithABrokenPeriodWritesNothing)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const std::string y = std::to_string(karst::database::DemoYear);
    // Takes the whole period table as lines of "number start end". Comparing two such lists shows
    // a change in any row, and the same lines are split again at the end to put the dates back.
    const auto periods = [this] {
        std::vector<std::string> v;
        for (const auto& row : Query("select period, StartDate, EndDate from d_MonthProc order by period").rows)
            v.push_back(row[0].toString() + " " + row[1].toString() + " " + row[2].toString());
        return v;
    };
    const auto before = periods();
    const std::string openBefore = Scalar("select SValue from d_SystemData where SName = 'OpenPeriod'").toString();
    std::vector<std::string> starts, ends;
    // Every month has a 28th, so one rule gives twelve real end dates. The days after it belong to
    // no period, and the good save below shows that such gaps are accepted.
    for (int m = 1; m <= 12; ++m) {
        starts.push_back(y + "-" + (m < 10 ? "0" : "") + std::to_string(m) + "-01");
        ends.push_back(y + "-" + (m < 10 ? "0" : "") + std::to_string(m) + "-28");
    }
    const auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v)
            s += (s.empty() ? "" : ",") + x;
        return s;
    };
    // Calls the procedure directly, past the window and its length check, with the twelve dates of
    // each kind joined by commas into one parameter.
    auto save = [&](const std::vector<std::string>& s, const std::vector<std::string>& e, int open, const std::string& year) {
        return DmExecuteProc("d_DoMonthProc", {"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"},
                             {Variant(open), Variant(join(s)), Variant(join(e)), Variant("W"), Variant(year)});
    };
    // The seventh period starts before the sixth ends; a date that is no
    // date; eleven periods; an opening period outside the year.
    auto overlap = starts;
    // Index 6 is period 7, which now starts on 06-15 while period 6 runs to 06-28.
    overlap[6] = y + "-06-15";
    auto notDate = ends;
    notDate[9] = y + "-10-32";
    const struct {
        const char* what;
        std::vector<std::string> s, e;
        int open;
    } cases[] = {{"overlap", overlap, ends, 2},
                 {"no date", starts, notDate, 2},
                 {"eleven", std::vector<std::string>(starts.begin(), starts.end() - 1), std::vector<std::string>(ends.begin(), ends.end() - 1), 2},
                 {"open 13", starts, ends, 13}};
    for (const auto& c : cases) {
        // The year passed is 2031, not the demo's, so a refused call that had still written the
        // year would show in CurrentYear below.
        EXPECT_LT(save(c.s, c.e, c.open, "2031"), 0) << c.what;
        EXPECT_EQ(periods(), before) << c.what;
        EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString(), y) << c.what;
    }
    ASSERT_EQ(save(starts, ends, 4, y), 0);
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 7").toString(), y + "-07-28");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "4");
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    // Put the demo's periods back for the books' state.
    for (int m = 1; m <= 12; ++m) {
        // The snapshot was read in period order, so entry m - 1 belongs to period m; part 0 is the
        // number, parts 1 and 2 are the dates.
        const auto parts = SplitString(before[static_cast<size_t>(m - 1)], ' ');
        Exec("update d_MonthProc set StartDate = '" + parts[1] + "', EndDate = '" + parts[2] + "' where period = " + std::to_string(m));
    }
    Exec("update d_SystemData set SValue = '" + openBefore + "' where SName = 'OpenPeriod'");
    Exec("update d_SystemData set SValue = '3' where SName = 'Period'");
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

TEST_F(SetPeriodWindow, ThePickerMovesABoundaryAndTheOpeningPeriodGreysTheRowsBefore)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const std::string y = std::to_string(karst::database::DemoYear);
    TfrmSetPeriod f(nullptr);
    f.Prepare();
    ASSERT_FALSE(f.BooksOpened);
    EXPECT_TRUE(f.udAccYear->Visible);
    // Only an end date, or the start of period 1, takes the picker.
    EXPECT_FALSE(f.ShowDatePicker(1, 2));
    // The arguments are column and row as the grid counts them, with row 1 for period 1, whereas
    // f.Rows counts from 0.
    EXPECT_FALSE(f.ShowDatePicker(3, 1));
    ASSERT_TRUE(f.ShowDatePicker(2, 1));
    EXPECT_TRUE(f.DatePick1->Visible);
    EXPECT_EQ(f.DatePick1->DateText(), y + "-01-31");
    // January ends on the 25th: the same-day chain follows.
    f.PickDate(y + "-01-25");
    f.DatePickerExit();
    EXPECT_FALSE(f.DatePick1->Visible);
    const struct {
        int row;
        // Lengths by hand: 25; 6 + 25 = 31; 3 + 25 = 28, which holds as the demo year is no leap
        // year; 5 + 25 = 30.
        const char *start, *end, *days;
    } want[] = {{1, "-01-01", "-01-25", "25"}, {2, "-01-26", "-02-25", "31"}, {3, "-02-26", "-03-25", "28"}, {12, "-11-26", "-12-25", "30"}};
    for (const auto& w : want) {
        EXPECT_EQ(f.GridMain->GetCells(1, w.row), y + w.start) << w.row;
        EXPECT_EQ(f.GridMain->GetCells(2, w.row), y + w.end) << w.row;
        EXPECT_EQ(f.GridMain->GetCells(3, w.row), w.days) << w.row;
    }
    // Leaving the picker without a pick changes nothing.
    ASSERT_TRUE(f.ShowDatePicker(2, 5));
    f.DatePickerExit();
    // The 25th is what the chain from January left in May, not a date picked here.
    EXPECT_EQ(f.GridMain->GetCells(2, 5), y + "-05-25");
    // 开账期号 3: rows 1 and 2 grey, the rest white.
    f.cobStartPeriod->ItemIndex = 2;
    // The test calls the handler itself after setting the index. Index 2 stands for period 3.
    f.cobStartPeriod->OnChange(f.cobStartPeriod);
    EXPECT_EQ(f.OpenPeriod, 3);
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(f.GridMain->GetBrushRow(r)->Color, r < 3 ? TColor(0xF0F0F0) : clWhite) << r;
    // Another year without stored periods shows its calendar months.
    f.edtAccYear->Text = "2031";
    // Setting the text was enough to change Year and reload the rows; no handler is called here.
    // The unsaved chain from the 25th is gone from the grid.
    EXPECT_EQ(f.Year, 2031);
    EXPECT_EQ(f.GridMain->GetCells(1, 2), "2031-02-01");
    EXPECT_EQ(f.GridMain->GetCells(2, 12), "2031-12-31");
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

// The periods are 设置会计期间's: an operator holding it (a clerk of the
// business group, without the month close) reads the year's stored periods
// in the window, not calendar months in their place, and sets the year
// before the books start.
TEST_F(SetPeriodWindow, TheOperatorSettingThePeriodsReadsAndSavesThem)
{
    const std::string y = std::to_string(karst::database::DemoYear);
    // Moves the stored boundary between periods 3 and 4 off the month end. With calendar dates in
    // the table, a window falling back to calendar months would look the same as one reading them.
    Exec("update d_MonthProc set EndDate = '" + y + "-03-25' where period = 3");
    Exec("update d_MonthProc set StartDate = '" + y + "-03-26' where period = 4");
    LoginAs("00001");
    {
        TfrmSetPeriod f(nullptr);
        f.Prepare();
        ASSERT_EQ(f.Rows.size(), 12u);
        EXPECT_EQ(f.Rows[2].end, y + "-03-25");
        EXPECT_EQ(f.Rows[3].start, y + "-03-26");
        EXPECT_EQ(f.Rows[2].days, "25");
    }
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    TfrmSetPeriod f(nullptr);
    f.Prepare();
    ASSERT_FALSE(f.BooksOpened);
    f.Rows[0].end = y + "-01-25";
    RecalcAfterEdit(f.Rows, 2, 0, y + "-03-01");
    f.OpenPeriod = 1;
    // Only the confirmation is queued: a chain from the 25th gives lengths of 25 to 31 days, so
    // the length question does not come up.
    ExpectMsgDlg("你确定要保存所有的更改", "OK");
    EXPECT_TRUE(f.SavePeriods());
    Modal.Verify();
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 1").toString(), y + "-01-25");
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 2").toString(), y + "-01-26");
    // Given the voucher window instead of 设置会计期间, the clerk reads the
    // periods (its 会计期间) and may not set them.
    LoginAs("00000");
    // The rights are changed as 00000, and the clerk logs in again afterwards. The books still
    // count as not started, so that cannot be the reason for the refusal below.
    Exec("delete from d_Right where GroupId = 3 and ModuleNO = 30009");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 60001, '" + std::string(51, '1') + "')");
    LoginAs("00001");
    {
        TfrmSetPeriod g(nullptr);
        g.Prepare();
        ASSERT_EQ(g.Rows.size(), 12u);
        EXPECT_EQ(g.Rows[0].end, y + "-01-25");
    }
    std::string starts, ends;
    for (int m = 1; m <= 12; ++m) {
        const auto b = MonthBounds(karst::database::DemoYear, m);
        starts += (m > 1 ? "," : "") + b.first;
        ends += (m > 1 ? "," : "") + b.second;
    }
    // The dates are a whole calendar year that is valid in itself. The missing right shows as an
    // exception here, unlike the bad dates in the earlier test, which came back as a negative
    // result. Had the call written anything, period 1 would end on 01-31 instead of 01-25.
    EXPECT_ANY_THROW(DmExecuteProc("d_DoMonthProc", {"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"},
                                   {Variant(1), Variant(starts), Variant(ends), Variant("W"), Variant(y)}));
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 1").toString(), y + "-01-25");
    LoginAs("00000");
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    Exec("update d_SystemData set SValue = '3' where SName = 'Period'");
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

// From the keyboard alone: Enter on a date cell opens the picker, Enter in
// it keeps the picked date and moves the following periods, Esc puts the
// cell's date back; neither closes the window, whose own Esc still does.
TEST_F(SetPeriodWindow, ThePickerIsWorkedFromTheKeyboard)
{
    using karst::uitest::PressKey;
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const std::string y = std::to_string(karst::database::DemoYear);
    // The callback is registered first and works the form while ShowModal below is running. The
    // cast to a reference throws if another form comes up.
    Modal.ExpectForm("TfrmSetPeriod", [&y](TForm& form) {
        auto& f = dynamic_cast<TfrmSetPeriod&>(form);
        // Esc has to come first: it puts 01-31 back, and both cases expect the picker to open on
        // that date. A null days2 skips the length check of the second row.
        const struct {
            const char* what;
            WORD key;
            const char *end1, *start2, *days1, *days2;
        } cases[] = {
            {"Esc", VK_ESCAPE, "-01-31", "-02-01", "31", nullptr},
            {"Enter", VK_RETURN, "-01-25", "-01-26", "25", "31"},
        };
        for (const auto& c : cases) {
            f.GridMain->Col = 2;
            f.GridMain->Row = 1;
            PressKey(f.GridMain, VK_RETURN);
            ASSERT_TRUE(f.DatePick1->Visible) << c.what;
            EXPECT_EQ(f.DatePick1->DateText(), y + "-01-31") << c.what;
            f.PickDate(y + "-01-25");
            PressKey(f.DatePick1, c.key);
            EXPECT_FALSE(f.DatePick1->Visible) << c.what;
            // The key went to the picker and set no modal result, so the window stays open for the
            // next case.
            EXPECT_EQ(f.ModalResult, mrNone) << c.what;
            EXPECT_EQ(f.GridMain->GetCells(2, 1), y + c.end1) << c.what;
            EXPECT_EQ(f.Rows[0].end, y + c.end1) << c.what;
            EXPECT_EQ(f.GridMain->GetCells(1, 2), y + c.start2) << c.what;
            EXPECT_EQ(f.GridMain->GetCells(3, 1), c.days1) << c.what;
            if (c.days2) {
                EXPECT_EQ(f.GridMain->GetCells(3, 2), c.days2) << c.what;
            }
        }
        // A start date after the first period takes no picker.
        f.GridMain->Col = 1;
        f.GridMain->Row = 3;
        PressKey(f.GridMain, VK_RETURN);
        EXPECT_FALSE(f.DatePick1->Visible);
        EXPECT_EQ(f.ModalResult, mrNone);
        // With no picker open, Esc reaches the window. The mrCancel it sets is also what lets
        // ShowModal return.
        PressKey(f.GridMain, VK_ESCAPE);
        EXPECT_EQ(f.ModalResult, mrCancel);
    });
    {
        TfrmSetPeriod f(nullptr);
        f.Prepare();
        f.ShowModal();
    }
    Modal.Verify();
    // Nothing was saved.
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 1").toString(), y + "-01-31");
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
}

} // namespace
} // namespace ledgertest
