// The rows of the multi-column ledger built without a window: the opening
// row, one row per voucher with the parent's running balance and one
// column per sub-account, and 本月合计 / 本年累计 after each month.
#pragma once

#include "LedgerPeriods.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace karst::ledger {

struct TMultiBookRecord {
    std::string Id, FullName, BilCode, Date, TypeName, Memo;
    double ADebit = 0, ALend = 0, Debit = 0, Lend = 0;
    long long BilId = 0;
};

struct TMultiBookRow {
    std::string Date, TypeName, Memo, Direction;
    double ADebit = 0, ALend = 0, YE = 0;
    long long BilId = 0;
    std::map<std::string, double> columns; // sub-account Id -> amount
    bool total = false;
};

struct TMultiBookInput {
    std::vector<TMultiBookRecord> records;
    bool movements = true; // false when the records only name the columns
    double opening = 0;    // on the account's side
    std::string sideWord;  // "借方" or "贷方"
    std::map<std::string, double> subOpenings;
    double earlierDebit = 0, earlierLend = 0;
    // The accounting periods: a month's totals are those of the period
    // (1 to 12) its vouchers' dates fall in, which need not be a calendar
    // month (the 26th to the 25th); a date in no such period goes by its
    // calendar month.
    TLedgerPeriodTable periods;
};

// The sub-account columns in the order of the first voucher's records.
std::vector<std::pair<std::string, std::string>> MultiBookColumns(const std::vector<TMultiBookRecord>& records);

// The rows built one record at a time, for a book too big to hold all its
// records and rows at once (the input's own records are not read): the
// opening row at once, a voucher's row once its last record is in, a
// month's totals when the next month starts, the last ones at Finish.
// `onRow` gets each row in the book's order and may take its texts.
class TMultiBookBuilder {
public:
    TMultiBookBuilder(const TMultiBookInput& in, std::function<void(TMultiBookRow&)> onRow);
    void Add(TMultiBookRecord r);
    void Finish();

private:
    void totals();
    std::string monthOf(const std::string& date) const;
    const TMultiBookInput& in_;
    std::function<void(TMultiBookRow&)> onRow_;
    bool debitSide_;
    std::string firstDirection_, lastDirection_;
    double lastYE_ = 0;
    double monthD_ = 0, monthL_ = 0, yearD_ = 0, yearL_ = 0;
    std::map<std::string, double> monthCols_, yearCols_;
    std::string code_, month_;
    TMultiBookRow current_;
    bool haveCurrent_ = false;
};

std::vector<TMultiBookRow> BuildMultiBookRows(const TMultiBookInput& in);

} // namespace karst::ledger
