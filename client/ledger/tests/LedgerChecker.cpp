/*
 * Recomputes account balances from the stored voucher lines and the openings, and reports each
 * disagreement with the columns of d_Bursary as text. Every read goes through the caller's query
 * function, and the functions share no state, so they can run in any order. CheckLedger first sums
 * the lines per account and period, then walks the accounts against those sums. CheckSubLedgers
 * compares single totals, and BalanceSnapshot judges nothing but returns rows to compare. Result
 * columns are read by position, so a select list and its indices must change together.
 */
#include "LedgerChecker.h"

#include <cmath>
#include <map>
#include <sstream>

namespace ledgertest {
namespace {

// Null counts as zero, which a sum over nothing or an unset column gives.
double numOf(const Variant& v) { return v.isEmptyOrNull() ? 0.0 : v.toDouble(); }
std::string textOf(const Variant& v) { return v.isEmptyOrNull() ? std::string() : v.toString(); }
// Absorbs floating-point residue of summed amounts: a difference of 0.004 passes, 0.006 is a
// fault.
bool near(double a, double b) { return std::fabs(a - b) < 0.005; }

} // namespace

std::vector<std::string> CheckLedger(const QueryFn& query, int currentPeriod)
{
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what, double a, double b) {
        std::ostringstream o;
        o << what << ": " << a << " vs " << b;
        faults.push_back(o.str());
    };
    const auto staged = query("select count(*) from d_cw_BakDly");
    if (numOf(staged.rows[0][0]) != 0)
        fault("lines left in d_cw_BakDly", numOf(staged.rows[0][0]), 0);

    // Each voucher balances.
    for (const auto& row : query("select BilId, sum(debit), sum(lend) from d_cw_Account group by BilId").rows)
        if (!near(numOf(row[1]), numOf(row[2])))
            fault("voucher " + textOf(row[0]) + " debits/credits", numOf(row[1]), numOf(row[2]));

    // Movements of each account and period from the lines of its subtree.
    std::map<std::string, std::map<int, std::pair<double, double>>> moves;
    for (const auto& row : query("select BId, period, debit, lend from d_cw_Account").rows) {
        const std::string bid = textOf(row[0]);
        // Ids are built of five-character levels, so a line on 0000100003 counts for 00001 and for
        // 0000100003 itself.
        for (size_t n = 5; n <= bid.size(); n += 5) {
            auto& m = moves[bid.substr(0, n)][static_cast<int>(numOf(row[1]))];
            m.first += numOf(row[2]);
            m.second += numOf(row[3]);
        }
    }
    std::string cols = "Id, SonNum, DC, DebitYe0, LendYe0, DebitYe, LendYe";
    for (int n = 1; n <= 13; ++n) {
        const std::string s = std::to_string(n);
        cols += ", Debit" + s + ", Lend" + s + ", DebitYe" + s + ", LendYe" + s;
    }
    // Indexed by period; element 0 stays unused.
    double leafD[14] = {}, leafL[14] = {}, leafNet[14] = {};
    for (const auto& row : query("select " + cols + " from d_Bursary order by Id").rows) {
        const std::string id = textOf(row[0]);
        const bool leaf = numOf(row[1]) == 0;
        const bool debitSide = textOf(row[2]) != "C";
        double net = numOf(row[3]) - numOf(row[4]);
        for (int n = 1; n <= 13; ++n) {
            // Seven fixed columns come first, then four per period: period 1 starts at 7, period 3
            // at 15.
            const size_t at = 7 + 4 * static_cast<size_t>(n - 1);
            const double d = numOf(row[at]), l = numOf(row[at + 1]);
            const double ye = numOf(row[at + 2]), le = numOf(row[at + 3]);
            // An account without lines gets a zero pair here, so its stored movements must be zero
            // too.
            const auto& want = moves[id][n];
            if (!near(d, want.first))
                fault(id + " Debit" + std::to_string(n), d, want.first);
            if (!near(l, want.second))
                fault(id + " Lend" + std::to_string(n), l, want.second);
            // Adds the recomputed movement, not the stored one, so a wrong Debit or Lend column
            // cannot hide a wrong closing. Opening 100, debits 50 and credits 30 give 120.
            net += want.first - want.second;
            if (!near(ye - le, net))
                fault(id + " closing " + std::to_string(n), ye - le, net);
            // The net alone cannot tell the sides apart: an overdrawn debit account must show
            // DebitYe -20, not LendYe 20, though both net to -20.
            if (debitSide ? !near(le, 0) : !near(ye, 0))
                fault(id + " closing " + std::to_string(n) + " on the wrong side", ye, le);
            if (n == currentPeriod && (!near(numOf(row[5]), ye) || !near(numOf(row[6]), le)))
                fault(id + " DebitYe/LendYe of the current period", numOf(row[5]) - numOf(row[6]), ye - le);
            // Parents already contain their children, so adding them would count amounts twice.
            if (leaf) {
                leafD[n] += d;
                leafL[n] += l;
                leafNet[n] += ye - le;
            }
        }
    }
    for (int n = 1; n <= 13; ++n) {
        if (!near(leafD[n], leafL[n]))
            fault("period " + std::to_string(n) + " leaves debits/credits", leafD[n], leafL[n]);
        if (!near(leafNet[n], 0))
            fault("period " + std::to_string(n) + " leaves' closings", leafNet[n], 0);
    }
    return faults;
}

std::vector<std::string> CheckSubLedgers(const QueryFn& query, int period)
{
    std::vector<std::string> faults;
    const std::string p = std::to_string(period);
    // A missing row throws through at(), while a null value reads as zero.
    auto one = [&](const std::string& sql) { return numOf(query(sql).rows.at(0).at(0)); };
    auto expect = [&](const std::string& what, double account, double ledger) {
        if (!near(account, ledger)) {
            std::ostringstream o;
            o << what << ": account " << account << " vs sub-ledger " << ledger;
            faults.push_back(o.str());
        }
    };
    const double stock = one("select DebitYe" + p + " - LendYe" + p + " from d_Bursary where Id = '0000100001'");
    // The sub-ledger totals have no period filter, so they match only if nothing is posted after
    // `period`.
    expect("库存商品 / d_StockMove", stock, one("select coalesce(sum(Amount), 0) from d_StockMove"));
    expect("库存商品 / d_stockGoods", stock, one("select coalesce(sum(Amount), 0) from d_stockGoods"));
    const double ys = one("select DebitYe" + p + " - LendYe" + p + " from d_Bursary where Id = '0000100005'");
    expect("应收账款 / d_ArapMove", ys, one("select coalesce(sum(YSAmount), 0) from d_ArapMove"));
    expect("应收账款 / d_Utype", ys, one("select coalesce(sum(YSamount), 0) from d_Utype where SonNum = 0"));
    // Credit less debit, so that a payable is positive like YFAmount.
    const double yf = one("select LendYe" + p + " - DebitYe" + p + " from d_Bursary where Id = '0000200001'");
    expect("应付账款 / d_ArapMove", yf, one("select coalesce(sum(YFAmount), 0) from d_ArapMove"));
    expect("应付账款 / d_Utype", yf, one("select coalesce(sum(YFamount), 0) from d_Utype where SonNum = 0"));
    return faults;
}

std::vector<std::string> BalanceSnapshot(const QueryFn& query)
{
    std::string cols = "Id, DebitYe, LendYe";
    for (int n = 1; n <= 13; ++n) {
        const std::string s = std::to_string(n);
        cols += ", Debit" + s + ", Lend" + s + ", DebitYe" + s + ", LendYe" + s;
    }
    std::vector<std::string> out;
    // The fixed order lets two snapshots be compared element by element.
    for (const auto& row : query("select " + cols + " from d_Bursary order by Id").rows) {
        std::ostringstream o;
        o << textOf(row[0]);
        for (size_t i = 1; i < row.size(); ++i)
            o << ' ' << std::round(numOf(row[i]) * 100) / 100;
        out.push_back(o.str());
    }
    return out;
}

} // namespace ledgertest
