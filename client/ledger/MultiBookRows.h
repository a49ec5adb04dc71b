// The rows of the multi-column ledger built without a window: the opening
// row, one row per voucher with the parent's running balance and one
// column per sub-account, and 本月合计 / 本年累计 after each month.
#pragma once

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
};

// The sub-account columns in the order of the first voucher's records.
std::vector<std::pair<std::string, std::string>> MultiBookColumns(const std::vector<TMultiBookRecord>& records);

std::vector<TMultiBookRow> BuildMultiBookRows(const TMultiBookInput& in);

} // namespace karst::ledger
