/*
 * Builds the rows of the trial balance and of the general ledger from the figures of each account,
 * and checks the conditions entered for the books. Both builders take signed, debit-positive
 * balances, choose accounts through the level filter, and write a balance as an absolute amount
 * with a direction. The check functions return the message of the first rule broken, or an empty
 * string when the condition is accepted.
 */
#include "LedgerSummaryRows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace karst::ledger {

bool TLedgerLevelFilter::passes(const TLedgerAccountFigures& a) const
{
    // Asking for leaves sets the level range aside altogether.
    if (leavesOnly)
        return a.Sonnum == 0;
    // The levels asked count from 0 while accounts begin at Leveal 2, hence the shift: startLevel
    // 0 and endLevel 1 let Leveal 2 and 3 through.
    return a.Leveal >= startLevel + 2 && a.Leveal <= endLevel + 2;
}

std::string LedgerSumDirection(double x)
{
    // Judged in whole cents, so a residue such as 0.004 reads 平.
    const double r = std::round(x * 100.0);
    return r > 0 ? "借" : r < 0 ? "贷" : "平";
}

std::string LedgerCategoryCaption(const std::string& category)
{
    if (category.empty())
        return std::string();
    // Only the first character decides, so a full account code may be passed as well as a single
    // digit.
    switch (category[0]) {
    case '1': return "资产类小计";
    case '2': return "负债类小计";
    case '3': return "权益类小计";
    case '4': return "成本类小计";
    case '5': return "损益类小计";
    default: return "其他类小计";
    }
}

std::vector<TTrialBalanceRow> BuildTrialBalanceRows(const std::vector<TLedgerAccountFigures>& accounts,
                                                    const TLedgerLevelFilter& filter,
                                                    std::string (*indent)(const std::string& id))
{
    // The deepest accounts of the range carry the sums: leaves down to the
    // last level asked, and the accounts on that level (their sub-accounts
    // are not listed). A leaf above the first level asked (现金 when the
    // list starts at level 2) is not listed but still counts, so the sums
    // are the range's whatever levels are shown, and parents never count
    // twice.
    const auto counts = [&filter](const TLedgerAccountFigures& a) {
        // Here the accounts shown and the accounts counted are the same ones.
        if (filter.leavesOnly)
            return a.Sonnum == 0;
        // Level 1 rows are the classes, no accounts.
        return a.Leveal >= 2 && a.Leveal <= filter.endLevel + 2 && (a.Sonnum == 0 || a.Leveal == filter.endLevel + 2);
    };
    std::vector<TTrialBalanceRow> rows;
    // Both sets are kept signed, so debit and credit balances offset each other; cat starts afresh
    // with each class while all runs to the end.
    struct Sums {
        double init = 0, d = 0, c = 0, dlj = 0, llj = 0, end = 0;
    } cat, all;
    auto sumRow = [&](const std::string& caption, const Sums& s) {
        TTrialBalanceRow r;
        r.FIX = std::to_string(rows.size() + 1);
        r.Personcode = caption;
        // The direction is taken from the signed sum before its sign is dropped: -250 is written
        // as 贷 and 250.
        r.DC1 = LedgerSumDirection(s.init);
        r.InitAmount = std::fabs(s.init);
        r.DNow = s.d;
        r.CNow = s.c;
        r.DebitLj = s.dlj;
        r.LendLj = s.llj;
        r.DC2 = LedgerSumDirection(s.end);
        r.EndAmount = std::fabs(s.end);
        rows.push_back(r);
    };
    bool started = false;
    std::string category;
    for (const TLedgerAccountFigures& x : accounts) {
        const TLedgerAccountFigures* a = &x;
        // The two answers can differ either way. A parent above the last level is shown but not
        // counted, and a leaf above the first level is counted but not shown.
        const bool shown = filter.passes(x), counted = counts(x);
        if (!shown && !counted)
            continue;
        const std::string first = a->Personcode.substr(0, 1);
        // The class starts from the first account that matters, so accounts skipped before it do
        // not bring a subtotal of their own.
        if (!started) {
            category = first;
            started = true;
        }
        // The subtotal is written when the first character of the code changes, so accounts must
        // arrive grouped by class; a class that came back later would get a second subtotal. This
        // has to happen before the current account is added, or its figures would land in the
        // class just ended.
        if (first != category) {
            sumRow(LedgerCategoryCaption(category), cat);
            category = first;
            cat = {};
        }
        if (shown) {
            TTrialBalanceRow r;
            r.FIX = std::to_string(rows.size() + 1);
            r.Personcode = a->Personcode;
            r.Fullname = (indent ? indent(a->ID) : std::string()) + a->Fullname;
            r.DC1 = LedgerSumDirection(a->InitAmount);
            r.InitAmount = std::fabs(a->InitAmount);
            r.DNow = a->D2;
            r.CNow = a->C2;
            r.DebitLj = a->DebitLj;
            r.LendLj = a->LendLj;
            r.DC2 = LedgerSumDirection(a->EndAmount);
            r.EndAmount = std::fabs(a->EndAmount);
            r.ID = a->ID;
            rows.push_back(r);
        }
        if (counted)
            for (Sums* s : {&cat, &all}) {
                s->init += a->InitAmount;
                s->d += a->D2;
                s->c += a->C2;
                s->dlj += a->DebitLj;
                s->llj += a->LendLj;
                s->end += a->EndAmount;
            }
    }
    // The last class has no following account to close it. With no accounts at all, this still
    // writes a zero row with an empty caption, followed by a zero 合计.
    sumRow(LedgerCategoryCaption(category), cat);
    sumRow("合计", all);
    return rows;
}

std::vector<TGeneralLedgerRow> BuildGeneralLedgerRows(const std::vector<TLedgerAccountFigures>& accounts,
                                                      const TLedgerLevelFilter& filter, int startPeriod, int endPeriod,
                                                      std::string (*indent)(const std::string& id))
{
    std::vector<TGeneralLedgerRow> rows;
    // Takes the row by value and numbers it by its place in the whole list, so the numbers run on
    // from one account to the next.
    auto push = [&](TGeneralLedgerRow r) {
        r.FIX = std::to_string(rows.size() + 1);
        rows.push_back(std::move(r));
    };
    for (const auto& a : accounts) {
        if (a.ID.empty() || !filter.passes(a))
            continue;
        TGeneralLedgerRow open;
        open.Personcode = a.Personcode;
        open.Fullname = (indent ? indent(a.ID) : std::string()) + a.Fullname;
        open.Summary = "期初余额";
        open.ID = a.ID;
        // The signed balance is kept apart from the rows, which hold only its absolute value,
        // because the months below go on adding to it.
        double balance = a.DebitYe0 - a.LendYe0;
        open.Ye = std::fabs(balance);
        open.DC = LedgerSumDirection(balance);
        open.hasBalance = true;
        push(open);
        double yd = a.Debit0, yl = a.Lend0;
        // Movements are read at indexes 1 to 12, so Debit and Lend need at least thirteen
        // elements.
        for (int k = 1; k <= 12; ++k) {
            yd += a.Debit[k];
            yl += a.Lend[k];
            balance += a.Debit[k] - a.Lend[k];
            // Skipped only after the sums are updated, so months before the range still count.
            // With an opening of 100 and net movements of 10, 20 and 30, a list starting at month
            // 3 shows 160 there.
            if (k < startPeriod || k > endPeriod)
                continue;
            char period[8];
            std::snprintf(period, sizeof period, "%02d月", k);
            TGeneralLedgerRow m;
            m.Period = period;
            m.Month = k;
            m.name = a.Fullname;
            m.Summary = "本期合计";
            m.Debit = a.Debit[k];
            m.Lend = a.Lend[k];
            m.hasAmounts = m.hasBalance = true;
            m.Ye = std::fabs(balance);
            m.DC = LedgerSumDirection(balance);
            m.ID = a.ID;
            push(m);
            // The year-to-date row carries amounts but no balance, which stands on the month's row
            // above it.
            TGeneralLedgerRow y;
            y.Period = period;
            y.Month = k;
            y.name = a.Fullname;
            y.Summary = "本年累计";
            y.Debit = yd;
            y.Lend = yl;
            y.hasAmounts = true;
            y.ID = a.ID;
            push(y);
        }
    }
    return rows;
}

// An empty yearStart turns the test off. Only the first ten characters are compared, so a time of
// day plays no part, and the year's first day itself is accepted.
std::string CheckBooksYearStart(const std::string& begin, const std::string& yearStart)
{
    // A book from such a date would show the year's openings as that day's
    // and none of the movements since.
    if (!yearStart.empty() && begin.substr(0, 10) < yearStart.substr(0, 10))
        return "开始时间不在本年内！";
    return std::string();
}

std::string CheckLedgerCondition(const std::string& accountId, const std::string& accountCaption,
                                 const std::string& begin, const std::string& end, const std::string& yearStart)
{
    if (accountId.empty())
        return "\"" + accountCaption + "\"不能为空！";
    // The dates are compared as text, which follows the calendar only when both are written in the
    // same year-first form.
    if (begin > end)
        return "开始时间不能小于结束时间！";
    return CheckBooksYearStart(begin, yearStart);
}

std::string CheckRangeCondition(int startLevel, int endLevel, const std::string& begin, const std::string& end,
                                const std::string& firstAccount, const std::string& lastAccount,
                                const std::string& firstCode, const std::string& lastCode, const std::string& yearStart)
{
    // The order of the tests decides which message is seen when several rules are broken, since
    // the first one returns.
    if (startLevel > endLevel)
        return "开始科目级次不能大于结束科目级次！";
    if (begin > end)
        return "开始时间不能大于结束时间！";
    if (std::string r = CheckBooksYearStart(begin, yearStart); !r.empty())
        return r;
    if (firstAccount.empty())
        return "请选择开始科目！";
    if (lastAccount.empty())
        return "请选择结束科目！";
    // The code order is not enforced when the first account's id begins with the last one's, that
    // is, when it is the same account or lies under it. First "0000100002" with last "00001" is
    // accepted even though its code sorts later. A missing code also skips the test.
    if (!firstCode.empty() && !lastCode.empty() && firstCode > lastCode &&
        firstAccount.compare(0, lastAccount.size(), lastAccount) != 0)
        return "开始科目不能大于结束科目！";
    return std::string();
}

std::string CheckSearchCondition(const std::string& firstNo, const std::string& lastNo, const std::string& begin,
                                 const std::string& end)
{
    // Compared as numbers, since as text "9" would sort after "10". An empty field reads as 0, so
    // an empty last number is refused once the first is above 0.
    if (std::atoi(lastNo.c_str()) < std::atoi(firstNo.c_str()))
        return "凭证的开始编号不能大于结束编号！";
    if (begin > end)
        return "查询条件的开始时间不能大于结束时间！";
    return std::string();
}

std::string CheckMultiBookAccount(int sons)
{
    // A count of 0 or less is refused, as the account then has no sub-accounts.
    return sons > 0 ? std::string() : "多栏账的会计科目必须选择类科目,即含有子科目的科目!";
}

std::string CheckMultiBookCondition(const std::string& accountId, bool byDate, const std::string& begin,
                                    const std::string& end, int firstPeriod, int lastPeriod,
                                    const std::string& yearStart)
{
    if (accountId.empty())
        return "请选择会计科目!";
    // byDate selects which pair is checked: the dates here and against the year start, or the
    // periods further down. The pair not in use may hold anything.
    if (byDate && begin > end)
        return "开始时间不能大于结束时间!";
    if (std::string r = byDate ? CheckBooksYearStart(begin, yearStart) : std::string(); !r.empty())
        return r;
    if (!byDate && firstPeriod > lastPeriod)
        return "开始会计期间不能大于结束会计期间!";
    return std::string();
}

} // namespace karst::ledger
