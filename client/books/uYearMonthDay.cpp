/*
 * Drills from periods to days to single bills over one set of bills. LoadData fetches them into
 * cdsGetRecordSet for the chosen conditions, and ShowYear, ShowMonth and ShowDay redraw the same
 * grid from that dataset without another call. cdsMonth, read in the constructor, supplies the
 * periods with their start dates and lengths. declareColumns switches the view and empties the
 * grid, so a view fills its rows after calling it. ShowDay leaves a filter on the shared dataset,
 * which the other two views lift before adding up.
 */
#include "uYearMonthDay.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "SummaryTerms.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <array>
#include <map>
#include <vector>

using namespace karst::books;

namespace {

// The order is fixed: YmdSums keeps its five sums at the same indexes.
constexpr const char* YmdMoney[] = {"DiscountAmount", "TaxTotal", "TaxAmount", "CostAmount", "ML"};

// A date text of our own cells, checked before it goes into a filter.
bool ymdPlainDate(const std::string& d)
{
    if (d.size() != 10)
        return false;
    // Tests the shape only: dashes at positions 4 and 7, digits elsewhere. A quote therefore
    // cannot pass and end the filter's literal early.
    for (std::size_t i = 0; i < d.size(); ++i)
        if (i == 4 || i == 7 ? d[i] != '-' : (d[i] < '0' || d[i] > '9'))
            return false;
    return true;
}

} // namespace

TfrmYearMonthDay::TfrmYearMonthDay(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind == 'I' ? 'I' : 'S', nullptr)
{
    Name = "frmYearMonthDay";
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtBill->OnClick = [this](TObject*) { GridDblClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // Created without an owner, so the destructor has to delete it.
    cdsMonth = new TSClientDataSet();
    declareColumns('Y');
    AddParamTerms({TermGoods, TermStock, Sales() ? 6 : 5, 8, 10});
    UseConditionEditors(*Params);
    // The periods are read only when the dialog was accepted, since a cancelled form is deleted by
    // OpenYearMonthDay. Days counts both ends: a period from the 1st to the 31st differs by 30 and
    // gets 31.
    if (ShowConditionDialog())
        DmOpenSQL("select period,StartDate,EndDate, Datediff(day,StartDate,EndDate)+1  as Days from d_MonthProc order by period",
                  cdsMonth);
}

TfrmYearMonthDay::~TfrmYearMonthDay() { delete cdsMonth; }

void TfrmYearMonthDay::declareColumns(char view)
{
    // GridDblClick and ReturnClick decide by this letter where to go next, so it must change
    // together with the columns.
    View = view;
    const char* what = Sales() ? "销售趋势表" : "进货趋势表";
    SetTitle(std::string(what) + (view == 'Y' ? "--年报" : view == 'M' ? "--月报" : "--日报"));
    SetGridKey(std::string(1, view));
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, TColKind kind, bool shown = true) { c.AddColumn(f, cap, kind, 0, 0, shown); };
    col("FIX", "行号", colkind::Text);
    if (view == 'Y')
        col("Month", "月份", colkind::Text);
    else if (view == 'M')
        col("Date", "日期", colkind::Text);
    else
        col("Number", "单据编号", colkind::Text);
    if (Sales()) {
        col("DiscountAmount", view == 'D' ? "销售收入" : "销售金额", colkind::Amount);
        col("TaxTotal", "销项税额", colkind::Amount);
        col("TaxAmount", "价税合计", colkind::Amount);
        col("CostAmount", "销售成本", colkind::Amount);
        col("ML", "销售毛利", colkind::Amount);
    } else {
        col("DiscountAmount", "进货金额", colkind::Amount);
        col("TaxTotal", "进项税额", colkind::Amount);
        col("TaxAmount", "价税合计", colkind::Amount);
    }
    if (view == 'D') {
        col("BILID", "Id", colkind::Text, false);
        col("Red", "Red", colkind::Text, false);
        col("RedOld", "RedOld", colkind::Text, false);
        for (const char* f : {"TaxTotal", "DiscountAmount", "CostAmount", "TaxAmount"})
            if (c.ColumnIndex(f) >= 0)
                c.SetRedColumn(f, true);
    }
    for (const char* f : YmdMoney)
        if (c.ColumnIndex(f) >= 0)
            c.SetSum(f, true);
    c.SetFixed("FIX", true);
    GrdMain->RedDisplay = view == 'D';
    GrdMain->CostColumns.Clear();
    if (Sales()) {
        GrdMain->CostColumns.Add("CostAmount");
        GrdMain->CostColumns.Add("ML");
    } else {
        for (const char* f : {"DiscountAmount", "TaxTotal", "TaxAmount"})
            GrdMain->CostColumns.Add(f);
    }
    GrdMain->ApplyColumns();
    // Rows of the previous view do not fit the new columns; the caller fills the grid afresh.
    GrdMain->ClearRows();
    btnReturn->Visible = view != 'Y';
    tbtBill->Visible = view == 'D';
    // New conditions can be asked for from the year view only, which is also the view LoadData
    // ends in.
    tbtQuery->Visible = view == 'Y';
}

void TfrmYearMonthDay::LoadData()
{
    auto v = [this](int kind) { return Params->GetParamValue(kind); };
    std::string partner = v(6);
    // Term 6 is tried first and term 5 when it is empty, so one call serves both sales and
    // purchases.
    if (partner.empty())
        partner = v(5);
    cdsGetRecordSet->CalcExprList.Clear();
    // The margin of a single bill, needed by the day view, which shows the records directly: an
    // amount of 100 with a cost of 80 gives 20. The other views add up the difference themselves.
    cdsGetRecordSet->CalcExprList.Add("ML;DiscountAmount-CostAmount");
    DmOpenProc("d_Jxc_YearMonthDay;1", {"@szUID", "@szEID", "@szGID", "@szDId", "@szSId", "@cKind"},
               {Variant(partner), Variant(v(8)), Variant(v(TermGoods)), Variant(v(10)), Variant(v(TermStock)),
                Variant(std::string(1, Kind))},
               cdsGetRecordSet);
    ShowYear();
}

void TfrmYearMonthDay::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

namespace {

// Each row's sums: added exactly and written once, so a cell shows the
// sum of its bills rounded once (two bills of 0.006 show 0.01).
struct YmdSums {
    // Keyed by grid row, counted from 1 because row 0 holds the titles.
    std::map<int, std::array<double, 5>> rows;
    void add(int row, TClientDataSet* ds)
    {
        // The first bill of a row creates its entry with five zeros, so no set-up is needed.
        auto& s = rows[row];
        const double amount = ds->FieldByName("DiscountAmount")->AsFloat(), cost = ds->FieldByName("CostAmount")->AsFloat();
        s[0] += amount;
        s[1] += ds->FieldByName("TaxTotal")->AsFloat();
        s[2] += ds->FieldByName("TaxAmount")->AsFloat();
        s[3] += cost;
        s[4] += amount - cost;
    }
    void write(TVibGrid* grid, int lastRow) const
    {
        for (const auto& [row, s] : rows) {
            if (row < 1 || row > lastRow)
                continue;   // a bill outside the view's rows has no row to show
            for (std::size_t i = 0; i < 5; ++i)
                if (grid->Columns->ColumnIndex(YmdMoney[i]) >= 0)
                    grid->SetCellByName(YmdMoney[i], row, FormatFloat("0.########", s[i]));
        }
    }
};

} // namespace

void TfrmYearMonthDay::ShowYear()
{
    declareColumns('Y');
    // Maps a period's text to its grid row. Both sides are trimmed before use, because the lookup
    // compares text and not numbers.
    std::map<std::string, int> rowOf;
    int n = 0;
    if (cdsMonth->Active())
        for (cdsMonth->First(); !cdsMonth->Eof(); cdsMonth->Next()) {
            const std::string period = Trim(cdsMonth->FieldByName("period")->AsString());
            // The year's twelve periods; the adjustment period after the
            // year's last day holds no bills and gets no row.
            const int number = StrToIntDef(period, 0);
            if (number < 1 || number > 12)
                continue;
            ++n;
            rowOf[period] = n;
            // One row more than the periods, for the titles: twelve periods give 13. The lower
            // bound of 2 keeps one empty row under the titles when there is no period.
            GrdMain->RowCount = std::max(2, n + 1);
            GrdMain->SetCellByName("Month", n, period);
            GrdMain->SetCellByName("FIX", n, std::to_string(n));
        }
    GrdMain->RowCount = std::max(2, n + 1);
    YmdSums sums;
    // Coming from the day view the dataset may still be filtered to one date, and the sums would
    // miss the other bills.
    cdsGetRecordSet->SetFiltered(false);
    if (cdsGetRecordSet->Active())
        for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof(); cdsGetRecordSet->Next()) {
            const auto it = rowOf.find(Trim(cdsGetRecordSet->FieldByName("period")->AsString()));
            // A bill whose period got no row is left out of the sums.
            if (it != rowOf.end())
                sums.add(it->second, cdsGetRecordSet);
        }
    sums.write(GrdMain, n);
    // Must follow the writing of the cells, or the totals would miss them.
    GrdMain->CalcTotals();
}

void TfrmYearMonthDay::ShowMonth(const std::string& period)
{
    std::string start;
    int days = 0;
    if (cdsMonth->Active())
        for (cdsMonth->First(); !cdsMonth->Eof(); cdsMonth->Next())
            if (Trim(cdsMonth->FieldByName("period")->AsString()) == period) {
                // Keeps the date part and drops a time that may follow it.
                start = Trim(cdsMonth->FieldByName("StartDate")->AsString()).substr(0, 10);
                days = cdsMonth->FieldByName("Days")->AsInteger();
                break;
            }
    // An unknown period or one without days stops here, before anything is changed, so the current
    // view stays intact.
    if (start.empty() || days <= 0)
        return;
    // Kept so that ReturnClick can come back from a day. On that way the argument is this very
    // string, and assigning it to itself does no harm.
    Period = period;
    GrdMain->ClearRedDisplay();
    declareColumns('M');
    const int first = DayNumberOf(start);
    GrdMain->RowCount = days + 1;
    for (int i = 0; i < days; ++i) {
        // Dates count in whole days, so adding i to the start gives the row's date, across a
        // month's end too.
        GrdMain->SetCellByName("Date", i + 1, FormatDateTime("yyyy-mm-dd", StrToDateDefault(start, 0) + i));
        GrdMain->SetCellByName("FIX", i + 1, std::to_string(i + 1));
    }
    YmdSums sums;
    cdsGetRecordSet->SetFiltered(false);
    if (cdsGetRecordSet->Active())
        for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof(); cdsGetRecordSet->Next()) {
            if (Trim(cdsGetRecordSet->FieldByName("period")->AsString()) != period)
                continue;
            const std::string date = Trim(cdsGetRecordSet->FieldByName("Date")->AsString()).substr(0, 10);
            // Distance from the period's first day, counted from 1: the first day lands in row 1,
            // the fifth in row 5. A date outside the period gives a row below 1 or above days,
            // which write skips.
            sums.add(DayNumberOf(date) - first + 1, cdsGetRecordSet);
        }
    sums.write(GrdMain, days);
    GrdMain->CalcTotals();
}

void TfrmYearMonthDay::ShowDay(const std::string& date)
{
    // The text comes from a grid cell; anything but a plain date leaves the month view as it is.
    if (!ymdPlainDate(date))
        return;
    declareColumns('D');
    cdsGetRecordSet->SetFilter("Date='" + date + "'");
    // The filter stays on after this method, since the rows shown are the filtered records
    // themselves.
    cdsGetRecordSet->SetFiltered(true);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmYearMonthDay::GridDblClick()
{
    if (View == 'Y') {
        const std::string month = RowCell(GrdMain, "Month");
        // The total row and an empty row name no period, so a double-click there does nothing.
        if (!month.empty() && month != "合计")
            ShowMonth(month);
        return;
    }
    if (View == 'M') {
        const std::string date = RowCell(GrdMain, "Date");
        if (!date.empty() && date != "合计")
            ShowDay(date);
        return;
    }
    OpenBillOfRow(static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0)));
}

void TfrmYearMonthDay::ReturnClick()
{
    // Both ways up rebuild the view from the bills already held, so going back does not query the
    // server.
    if (View == 'D')
        ShowMonth(Period);
    else if (View == 'M')
        ShowYear();
}

TfrmYearMonthDay* OpenYearMonthDay(char kind)
{
    auto* f = new TfrmYearMonthDay(Application, kind);
    // On cancel the form is deleted and null returned, so callers must test the result. Otherwise
    // LoadData fills the year view before the form is shown.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
