// The rows of the trial balance and the general ledger built without a
// window from their procedures' records, and the checks of the ledger
// condition boxes (each answers the refusal message, empty when accepted).
#pragma once

#include <string>
#include <vector>

namespace karst::ledger {

struct TLedgerAccountFigures {
    std::string Personcode, Fullname, ID;
    int Sonnum = 0, Leveal = 0;
    // Trial balance: opening, range movements, year to the end, closing.
    double InitAmount = 0, D2 = 0, C2 = 0, DebitLj = 0, LendLj = 0, EndAmount = 0;
    // General ledger: the start of the books, the year before it, periods 1-12.
    double DebitYe0 = 0, LendYe0 = 0, Debit0 = 0, Lend0 = 0;
    double Debit[13] = {}, Lend[13] = {};
};

// Level filter: leaf accounts only, or levels from `startLevel` to
// `endLevel` (item indexes 0..8 for levels 1..9).
struct TLedgerLevelFilter {
    bool leavesOnly = false;
    int startLevel = 0, endLevel = 8;
    bool passes(const TLedgerAccountFigures& a) const;
};

struct TTrialBalanceRow {
    std::string FIX, Personcode, Fullname, DC1, DC2, ID;
    double InitAmount = 0, DNow = 0, CNow = 0, DebitLj = 0, LendLj = 0, EndAmount = 0;
};

// 借 above 0, 平 at 0, 贷 below 0.
std::string LedgerSumDirection(double x);
// The subtotal caption of a category (the first character of the code).
std::string LedgerCategoryCaption(const std::string& category);

// The trial balance: the accounts, a subtotal per category and 合计; the
// subtotals and 合计 add leaf accounts only. `indent` gives an account's
// name its level's blanks.
std::vector<TTrialBalanceRow> BuildTrialBalanceRows(const std::vector<TLedgerAccountFigures>& accounts,
                                                    const TLedgerLevelFilter& filter,
                                                    std::string (*indent)(const std::string& id) = nullptr);

struct TGeneralLedgerRow {
    std::string FIX, Fullname, Personcode, Period, Summary, DC, ID, name;
    int Month = 0;
    double Debit = 0, Lend = 0, Ye = 0;
    bool hasAmounts = false, hasBalance = false;
};

// The general ledger: per account 期初余额, then for each period of the
// range 本期合计 (with the balance after it) and 本年累计.
std::vector<TGeneralLedgerRow> BuildGeneralLedgerRows(const std::vector<TLedgerAccountFigures>& accounts,
                                                      const TLedgerLevelFilter& filter, int startPeriod, int endPeriod,
                                                      std::string (*indent)(const std::string& id) = nullptr);

// The boxes' refusals, in the order the boxes check them. `yearStart`, when
// given, is the first day of the books' year: a book cannot start before it,
// as the lines before it are no longer there to read (only the year's
// openings stand for them).
std::string CheckLedgerCondition(const std::string& accountId, const std::string& accountCaption,
                                 const std::string& begin, const std::string& end, const std::string& yearStart = {});
// The accounts are ids; their codes, when given, refuse a start account
// after the end account (the books list a range by code) unless it is one
// of the end account's sub-accounts.
std::string CheckRangeCondition(int startLevel, int endLevel, const std::string& begin, const std::string& end,
                                const std::string& firstAccount, const std::string& lastAccount,
                                const std::string& firstCode = {}, const std::string& lastCode = {},
                                const std::string& yearStart = {});
std::string CheckSearchCondition(const std::string& firstNo, const std::string& lastNo, const std::string& begin,
                                 const std::string& end);
// A start before the first day of the books' year (`yearStart`, none when
// empty), whose lines the year close has folded into the openings: the
// refusal's text, or empty.
std::string CheckBooksYearStart(const std::string& begin, const std::string& yearStart);
// The multi-column box: `sons` the chosen account's sub-account count.
std::string CheckMultiBookAccount(int sons);
std::string CheckMultiBookCondition(const std::string& accountId, bool byDate, const std::string& begin,
                                    const std::string& end, int firstPeriod, int lastPeriod,
                                    const std::string& yearStart = {});

} // namespace karst::ledger
