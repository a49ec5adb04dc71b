// The condition boxes' copy of the period table (d_MonthProc): the period
// of a date and the dates of a period, so that the date edits and the
// period combos follow each other.
#pragma once

#include <string>
#include <vector>

namespace karst::ledger {

struct TLedgerPeriod {
    int period = 0;
    std::string start, end; // "yyyy-mm-dd"
};

class TLedgerPeriodTable {
public:
    TLedgerPeriodTable() = default;
    explicit TLedgerPeriodTable(std::vector<TLedgerPeriod> periods) : periods_(std::move(periods)) {}
    // Loads "select StartDate,EndDate,Period from d_MonthProc order by period".
    void Load();
    // The combo index of a date (its period number), -1 when no stored
    // period contains it (the combo is then left as it is).
    int IndexOfDate(const std::string& date) const;
    // The start or end date of a combo index; index 0 (本月) is the current
    // period. False when the period is not stored.
    bool StartOf(int index, int currentPeriod, std::string& date) const;
    bool EndOf(int index, int currentPeriod, std::string& date) const;

private:
    const TLedgerPeriod* find(int index, int currentPeriod) const;
    std::vector<TLedgerPeriod> periods_;
};

} // namespace karst::ledger
