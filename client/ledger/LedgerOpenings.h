// The figures of the opening balances window: the opening and year-start
// balance of an account, and the trial balance of the openings that the
// 试算平衡 dialog shows.
#pragma once

#include <string>
#include <vector>

namespace karst::ledger {

struct TOpeningAccount {
    std::string id, dc; // dc "D" debit side, otherwise credit side
    int sons = 0;
    double D = 0, L = 0, Dd = 0, Ll = 0; // DebitYe0, LendYe0, Debit0, Lend0
};

// 期初余额 and 年初余额 on the account's side.
double OpeningInit(const TOpeningAccount& a);
double OpeningInit00(const TOpeningAccount& a);

struct TOpeningTrialBalance {
    // Index 0 资产, 1 负债, 2 权益, 3 成本; debit-positive sums of the leaves.
    double S[4] = {}, Y[4] = {};
    double sumDebit = 0, sumLend = 0;
    // True when the year's debits and credits differ (the capital note).
    bool capitalUnbalanced() const;
    // The three groups' texts as the dialog shows them.
    std::vector<std::string> OpeningLines() const;
    std::vector<std::string> YearStartLines() const;
    std::vector<std::string> YearLines() const;
};

// Sums the leaf accounts; `classPrefixes` are the five-character ids of the
// asset, liability, equity and cost classes in that order.
TOpeningTrialBalance OpeningTrialBalance(const std::vector<TOpeningAccount>& accounts,
                                         const std::vector<std::string>& classPrefixes);

} // namespace karst::ledger
