/*
 * Turns an opening balance, the year's earlier movements and the voucher lines of one account into
 * the finished rows of a book. The lines are walked once, carrying the balance and the day, month
 * and year sums, and total rows go in where the day or the period changes. A change is seen only
 * against the line before, so the lines must arrive grouped by period and, for the journals, by
 * date within it.
 */
#include "LedgerBookRows.h"

#include <cmath>

namespace karst::ledger {

std::string LedgerSideDirection(const std::string& side, double balance)
{
    // Rounding to cents first keeps the residue of summed doubles from naming a side: 0.004 gives
    // 平, 0.01 on side "D" gives 借.
    const double b = std::round(balance * 100.0) / 100.0;
    if ((side == "D" && b > 0) || (side == "C" && b < 0))
        return "借";
    if ((side == "D" && b < 0) || (side == "C" && b > 0))
        return "贷";
    return "平";
}

std::string LedgerSignDirection(double balance)
{
    const double b = std::round(balance * 100.0) / 100.0;
    return b > 0 ? "借" : b < 0 ? "贷" : "平";
}

std::vector<TLedgerBookRow> BuildLedgerBookRows(const TLedgerBookInput& in)
{
    const bool detail = in.kind == TLedgerBookKind::Detail;
    const bool journal = !detail;
    // The detail ledger keeps the balance debit-positive; the journals keep
    // it on the account's side. The procedure sends the account journal a
    // debit-positive opening, which is turned to the side here.
    double balance = in.QC;
    if (in.kind == TLedgerBookKind::AccountJournal && in.side == "C")
        balance = -in.QC;
    // Holds balance by reference, so each call judges the balance as it stands at that moment; a
    // row must ask after its own movement is added.
    auto direction = [&]() { return detail ? LedgerSignDirection(balance) : LedgerSideDirection(in.side, balance); };
    auto monthOf = [](const std::string& d) { return d.size() >= 7 ? d.substr(5, 2) : std::string(); };
    auto dayOf = [](const std::string& d) { return d.size() >= 10 ? d.substr(8, 2) : std::string(); };

    std::vector<TLedgerBookRow> rows;
    auto number = [&](TLedgerBookRow& r, bool numbered) {
        if (numbered)
            r.FIX = std::to_string(rows.size() + 1);
        rows.push_back(std::move(r));
    };

    TLedgerBookRow open;
    open.Summary = "期初";
    open.Month = monthOf(in.beginDate);
    open.Date = dayOf(in.beginDate);
    open.DC = direction();
    open.Amount = std::fabs(balance);
    open.total = true;
    if (detail) {
        if (in.QC > 0)
            open.Debit = in.QC;
        else if (in.QC < 0)
            open.Lend = -in.QC;
    } else if (in.kind == TLedgerBookKind::CashierJournal) {
        if (open.DC == "借")
            open.Debit = std::fabs(balance);
        else if (open.DC == "贷")
            open.Lend = std::fabs(balance);
    }
    number(open, true);

    // The year sums start from the movements before the range, so 本年累计 covers more than the listed
    // lines.
    double dayD = 0, dayL = 0, monthD = 0, monthL = 0, yearD = in.yearDebit, yearL = in.yearLend;
    // Date of the last line written. Total rows carry it, and not the date of the line that set
    // them off; without lines it stays the begin date.
    std::string lastDate = in.beginDate;
    auto total = [&](const char* caption, double d, double l) {
        TLedgerBookRow r;
        r.Summary = caption;
        r.Debit = d;
        r.Lend = l;
        r.Amount = std::fabs(balance);
        r.DC = direction();
        r.Month = monthOf(lastDate);
        r.Date = dayOf(lastDate);
        r.total = true;
        number(r, journal);
    };
    auto closePeriod = [&]() {
        if (journal)
            total("本日合计", dayD, dayL);
        total("本月合计", monthD, monthL);
        total("本年累计", yearD, yearL);
        // The year sums are left out of the reset because they run on across periods.
        dayD = dayL = monthD = monthL = 0;
    };

    // Starting from the first line's own period and date keeps that line from closing an empty
    // period ahead of itself.
    int period = in.lines.empty() ? 0 : in.lines.front().period;
    std::string day = in.lines.empty() ? std::string() : in.lines.front().Date;
    for (const TLedgerBookLine& l : in.lines) {
        // Closing a period also writes the day total in a journal, so the day test stands in the
        // else branch; otherwise the same day would be totalled twice.
        if (l.period != period) {
            closePeriod();
            period = l.period;
            day = l.Date;
        } else if (journal && l.Date != day) {
            total("本日合计", dayD, dayL);
            dayD = dayL = 0;
            day = l.Date;
        }
        TLedgerBookRow r;
        r.Month = monthOf(l.Date);
        r.Date = dayOf(l.Date);
        // The type prefix is looked up by the type's Id.
        const auto t = in.typeNames.find(l.counttype);
        r.Name = (l.counttype > 0 && t != in.typeNames.end() ? t->second + "_" : std::string()) + std::to_string(l.No);
        r.Summary = l.MemoAssistant;
        r.Debit = l.Debit;
        r.Lend = l.Lend;
        r.BilId = l.BilID;
        const int other = detail ? 2 : in.otherMode;
        r.Other = other == 1 ? l.DFAccount : other == 2 ? l.DFAccountAll : std::string();
        // On a credit-side journal a balance of 100 with Debit 30 and Lend 50 becomes 120, shown
        // as 贷. The detail ledger takes the first branch whatever the side.
        if (detail || in.side == "D")
            balance += l.Debit - l.Lend;
        else
            balance += l.Lend - l.Debit;
        dayD += l.Debit;
        dayL += l.Lend;
        monthD += l.Debit;
        monthL += l.Lend;
        yearD += l.Debit;
        yearL += l.Lend;
        r.Amount = std::fabs(balance);
        r.Red = l.Red;
        r.RedOld = l.RedOld;
        r.Casher = l.CasherName;
        r.DC = direction();
        lastDate = l.Date;
        number(r, true);
    }
    // No later line closes the last period, so it is closed here. With no lines this still writes
    // the totals, with zero for day and month.
    closePeriod();
    return rows;
}

} // namespace karst::ledger
