/*
 * Holds the accounting periods in memory and answers date and period lookups from that list. Load
 * has to run first unless the periods were given to the constructor; on an empty list the lookups
 * report not found.
 */
#include "LedgerPeriods.h"

#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

namespace karst::ledger {

void TLedgerPeriodTable::Load()
{
    // Clearing first keeps a second Load from doubling the periods. If the query does not open,
    // the table stays empty.
    periods_.clear();
    TSClientDataSet ds;
    DmOpenSQL("select StartDate,EndDate,Period from d_MonthProc  order by period ", &ds);
    // Only the first ten characters of each date are kept, which drops a time of day after
    // "yyyy-mm-dd".
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            periods_.push_back({ds.FieldByName("Period")->AsInteger(), Trim(ds.FieldByName("StartDate")->AsString()).substr(0, 10),
                                Trim(ds.FieldByName("EndDate")->AsString()).substr(0, 10)});
}

int TLedgerPeriodTable::IndexOfDate(const std::string& date) const
{
    // Dates in this form sort as text, and both ends belong to the period. The argument must be a
    // bare date: "2024-01-31 08:00" sorts after "2024-01-31" and would miss its period.
    for (const auto& p : periods_)
        if (p.start <= date && date <= p.end)
            return p.period;
    return -1;
}

const TLedgerPeriod* TLedgerPeriodTable::find(int index, int currentPeriod) const
{
    const int n = index == 0 ? currentPeriod : index;
    // The pointer returned leads into periods_, so it holds only until the next Load.
    for (const auto& p : periods_)
        if (p.period == n)
            return &p;
    return nullptr;
}

bool TLedgerPeriodTable::StartOf(int index, int currentPeriod, std::string& date) const
{
    const TLedgerPeriod* p = find(index, currentPeriod);
    // When the period is not found, the caller's date is left as it was.
    if (p)
        date = p->start;
    return p != nullptr;
}

bool TLedgerPeriodTable::EndOf(int index, int currentPeriod, std::string& date) const
{
    const TLedgerPeriod* p = find(index, currentPeriod);
    if (p)
        date = p->end;
    return p != nullptr;
}

} // namespace karst::ledger
