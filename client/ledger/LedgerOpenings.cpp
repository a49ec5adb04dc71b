/*
 * Computes opening and year-start balances and adds them up into a trial balance by account class.
 * OpeningTrialBalance gathers debit-positive sums, and the line methods turn these into texts,
 * flipping the sign of the credit classes.
 */
#include "LedgerOpenings.h"

#include <cmath>
#include <cstdio>

namespace karst::ledger {
namespace {

std::string openingTwoDecimals(double x)
{
    char buf[64];
    // Amounts below half a cent are printed as plain zero, which keeps "-0.00" out of the texts.
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(x) < 0.005 ? 0.0 : x);
    return buf;
}

std::vector<std::string> openingGroup(const double* v)
{
    // With debit-positive sums a balanced set adds up to zero: assets 100, liabilities -60, equity
    // -40 and cost 0 give a difference of 0.
    const double diff = std::fabs(v[0] + v[1] + v[2] + v[3]);
    return {"资产类合计：" + openingTwoDecimals(v[0]), "负债类合计：" + openingTwoDecimals(-v[1]),
            "权益类合计：" + openingTwoDecimals(-v[2]), "成本类合计：" + openingTwoDecimals(v[3]),
            "负债+权益：" + openingTwoDecimals(-(v[1] + v[2])),
            diff < 1e-7 ? std::string("差额合计：0") : "差额合计：" + openingTwoDecimals(diff)};
}

} // namespace

double OpeningInit(const TOpeningAccount& a) { return a.dc == "D" ? a.D - a.L : a.L - a.D; }

double OpeningInit00(const TOpeningAccount& a)
{
    // Takes the year's movements back out of the opening. On the debit side, D 150, L 0, Dd 80 and
    // Ll 30 give 150 - 80 + 30 = 100.
    return a.dc == "D" ? a.D - a.L - a.Dd + a.Ll : a.L - a.D + a.Dd - a.Ll;
}

bool TOpeningTrialBalance::capitalUnbalanced() const
{
    // Compared in whole cents, so floating-point residue does not count as a difference.
    return std::round((sumDebit - sumLend) * 100.0) != 0;
}

std::vector<std::string> TOpeningTrialBalance::OpeningLines() const { return openingGroup(S); }
std::vector<std::string> TOpeningTrialBalance::YearStartLines() const { return openingGroup(Y); }
std::vector<std::string> TOpeningTrialBalance::YearLines() const
{
    return {"本年借方累计发生：" + openingTwoDecimals(sumDebit), "本年贷方累计发生：" + openingTwoDecimals(sumLend),
            "差额合计：" + openingTwoDecimals(sumDebit - sumLend)};
}

TOpeningTrialBalance OpeningTrialBalance(const std::vector<TOpeningAccount>& accounts,
                                         const std::vector<std::string>& classPrefixes)
{
    TOpeningTrialBalance t;
    for (const TOpeningAccount& a : accounts) {
        // Accounts with sub-accounts are passed over, so that an amount is not added once for the
        // leaf and again for its parent.
        if (a.sons != 0)
            continue;
        t.sumDebit += a.Dd;
        t.sumLend += a.Ll;
        // S and Y hold four classes, hence the limit. The first five characters of the id are
        // compared with the whole prefix, so a longer or shorter prefix would not match a full id.
        // An account matching no class still counts in sumDebit and sumLend.
        for (size_t k = 0; k < classPrefixes.size() && k < 4; ++k)
            if (!classPrefixes[k].empty() && a.id.compare(0, 5, classPrefixes[k]) == 0) {
                t.S[k] += a.D - a.L;
                t.Y[k] += a.D - a.L - a.Dd + a.Ll;
            }
    }
    return t;
}

} // namespace karst::ledger
