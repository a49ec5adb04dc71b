// The rows of the detail ledger, the account journal and the cashier
// journal, built without a window from the three answers of the book's
// procedure: the opening (side and balance), the year's movements before
// the range, and the lines. The windows format the figures for the grid.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace karst::ledger {

enum class TLedgerBookKind { Detail, AccountJournal, CashierJournal };

struct TLedgerBookLine {
    int period = 0;
    std::string Date; // "yyyy-mm-dd"
    long long counttype = 0, No = 0;
    std::string Summary, MemoAssistant;
    double Debit = 0, Lend = 0;
    long long BilID = 0;
    std::string DFAccount, DFAccountAll, Red, RedOld, CasherName;
};

struct TLedgerBookRow {
    std::string FIX, Month, Date, Name, Summary, Other, DC, Red, RedOld, Casher;
    double Debit = 0, Lend = 0;
    double Amount = 0; // the absolute balance
    long long BilId = 0;
    bool total = false; // 期初, 本日合计, 本月合计 and 本年累计 rows
};

struct TLedgerBookInput {
    TLedgerBookKind kind = TLedgerBookKind::Detail;
    std::string side; // "D" or "C" from the opening answer
    // The opening as the procedure returns it: debit-positive for the
    // detail ledger and the account journal, on the account's side for the
    // cashier journal.
    double QC = 0;
    double yearDebit = 0, yearLend = 0;
    std::string beginDate;
    int otherMode = 0; // 0 none, 1 counter codes, 2 codes and names
    std::map<long long, std::string> typeNames; // voucher type Id -> Name
    std::vector<TLedgerBookLine> lines;
};

// 借/贷/平 of a balance kept on `side` ("D"/"C"); any other side is 平.
std::string LedgerSideDirection(const std::string& side, double balance);
// 借/贷/平 of a debit-positive balance.
std::string LedgerSignDirection(double balance);

std::vector<TLedgerBookRow> BuildLedgerBookRows(const TLedgerBookInput& in);

} // namespace karst::ledger
