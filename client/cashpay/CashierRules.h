// The cashier windows' rules that need no window: the rows of a journal
// with its day subtotals and running balance, automatic pairing of the
// bank journal with the bank statement, the numbers of a cheque run, the
// running balances of the check against the ledger, and the texts of the
// procedures' refusals.
#pragma once

#include <string>
#include <vector>

namespace cashier {

// An entry as the journal procedures deliver it (only what the rows need).
struct JournalEntry {
    std::string date, no, period, summary, voucherNo, otherBid;
    double debit = 0, lend = 0;
    std::string fullName, eid, bilId, bid, thisBid, id, voucherId;
    std::string checked, footName, footNo, isCheck;
};

// A row of the journal's grid: the entry's fields (empty for the balance and
// total rows) with the summary, amounts and balance as they are shown.
// `Entry` is JournalEntry, or a window's lighter form of one (a date and a
// summary that compare and turn into texts, a debit and a lend).
template <class Entry>
struct JournalRowOf {
    std::string summary;
    double debit = 0, lend = 0, balance = 0;
    bool hasAmounts = false;   // false: the debit and credit cells stay blank
    const Entry* entry = nullptr;
};
using JournalRow = JournalRowOf<JournalEntry>;

// An amount as the grid shows it: rounded half away from zero to `digits`.
double RoundShown(double x, int digits);

// Row 1 上日余额 with the opening; each entry with its running balance
// (kinds 'C' and 'B' debit − credit, 'D' credit − debit), a 本日合计 row
// after the last entry of each day and 合计 last. Each balance is rounded
// to `digits` before it feeds the next, as the grid shows it. Without
// entries only the first row.
template <class Entry>
std::vector<JournalRowOf<Entry>> FillRows(char kind, double opening, const std::vector<Entry>& entries, int digits)
{
    using Row = JournalRowOf<Entry>;
    std::vector<Row> rows;
    // One row per entry, one subtotal per day, the opening and the total.
    size_t days = entries.empty() ? 0 : 1;
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].date != entries[i - 1].date)
            ++days;
    rows.reserve(entries.size() + days + 2);
    Row first;
    first.summary = "上日余额";
    first.balance = RoundShown(opening, digits);
    rows.push_back(first);
    if (entries.empty())
        return rows;
    auto day = entries.front().date;
    double dayDebit = 0, dayLend = 0, totalDebit = 0, totalLend = 0;
    // A sum row carries the balance of the row before it.
    auto sumRow = [&rows](const char* label, double debit, double lend) {
        Row r;
        r.summary = label;
        r.debit = debit;
        r.lend = lend;
        r.hasAmounts = true;
        r.balance = rows.back().balance;
        rows.push_back(std::move(r));
    };
    auto subtotal = [&] { sumRow("本日合计", dayDebit, dayLend); };
    for (const Entry& e : entries) {
        if (e.date != day) {
            subtotal();
            day = e.date;
            dayDebit = e.debit;
            dayLend = e.lend;
        } else {
            dayDebit += e.debit;
            dayLend += e.lend;
        }
        Row r;
        r.summary = e.summary;
        r.debit = e.debit;
        r.lend = e.lend;
        r.hasAmounts = true;
        r.entry = &e;
        const double change = kind == 'D' ? e.lend - e.debit : e.debit - e.lend;
        r.balance = RoundShown(change + rows.back().balance, digits);
        rows.push_back(std::move(r));
        totalDebit += e.debit;
        totalLend += e.lend;
    }
    subtotal();
    sumRow("合计", totalDebit, totalLend);
    return rows;
}

// One side of the bank reconciliation as the window holds it.
struct PairingRow {
    std::string id, checked, date, footName, footNo;
    double debit = 0, lend = 0;
};

struct PairingConditions {
    bool date = false, footType = false, footNo = false;
};

// Automatic pairing: each open journal row (empty mark) pairs with the
// first open statement row below the top whose credit equals its debit and
// whose debit equals its credit (within half a cent) and that agrees on the
// chosen conditions (texts compared exactly); both get the mark 自动. The
// id list names each pair, journal first: "j,s,".
std::string AutoPair(std::vector<PairingRow>& journal, std::vector<PairingRow>& statement, const PairingConditions& c);

// The sums of the rows marked √ on both sides, with their id list.
struct ManualSums {
    double journalDebit = 0, journalLend = 0, statementDebit = 0, statementLend = 0;
    std::string ids;
    bool Empty() const;
    bool Balanced() const;   // journal debit = statement credit and the reverse, within half a cent
};
ManualSums SumChosen(const std::vector<PairingRow>& journal, const std::vector<PairingRow>& statement);

// The numbers of a cheque run from `first` to `last` (both as typed), or
// the message that refuses it. Numbers of up to 20 digits are counted
// exactly; each number keeps the width of the first.
struct ChequeRun {
    std::vector<std::string> numbers;
    std::string error;   // empty when the run is good
    int focus = 0;       // 1: the first number, 2: the last number
};
ChequeRun MakeChequeRun(const std::string& first, const std::string& last);

// The cashier's and the ledger's running balances of the check against the
// ledger, with their difference, from the two openings and each day's
// debits and credits (cashier's, then the ledger's).
struct LedgerCheckDay {
    double cnDebit = 0, cnLend = 0, cwDebit = 0, cwLend = 0;
    double cnBalance = 0, cwBalance = 0, margin = 0;
};
void ComputeCheckBalances(double cashierOpening, double ledgerOpening, std::vector<LedgerCheckDay>& days, int digits);

// The operator's text of a refusal of a journal save.
std::string EntrySaveMessage(int code, const std::string& closeDate);

} // namespace cashier
