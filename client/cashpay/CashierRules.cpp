/*
 * Works out the cashier's figures and refusal texts from plain values, so a window fills the
 * structs, calls in and shows the result. Amounts are compared within half a cent, while shown
 * balances are rounded and carried on rounded. Automatic pairing marks the caller's rows in place;
 * the sums of chosen rows only read them. Cheque numbers stay texts throughout, which keeps
 * leading zeros and lengths beyond a 64-bit integer.
 */
#include "CashierRules.h"

#include <cmath>

namespace cashier {
namespace {

constexpr double kRulesHalfCent = 0.005;

// Rounds the magnitude and puts the sign back, so 2.5 and -2.5 at 0 digits give 3 and -3. The 1e-9
// lifts halves that binary stores slightly low: 1.005 * 100 is 100.49999999999999, yet the result
// is 1.01.
double crRoundShown(double x, int digits)
{
    static const double scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Digits outside 0 to 8 fall back to two decimals.
    const double f = digits >= 0 && digits <= 8 ? scales[digits] : 100.0;
    const double r = std::floor(std::fabs(x) * f + 0.5 + 1e-9) / f;
    return x < 0 ? -r : r;
}

// Sums of doubles rarely match exactly, as 0.1 + 0.2 and 0.3 show; a difference of a whole cent
// still counts.
bool crSameAmount(double a, double b) { return std::fabs(a - b) < kRulesHalfCent; }

// Digits only, as typed (a blank is not a digit).
bool crAllDigits(const std::string& t)
{
    // An empty text passes, so callers must refuse it beforehand.
    for (char ch : t)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// Adds one to a decimal text of digits, keeping its width when it can.
std::string crNextNumber(std::string t)
{
    int i = static_cast<int>(t.size()) - 1;
    while (i >= 0) {
        // A 9 turns to 0 and carries to the left: "0199" becomes "0200".
        if (t[i] == '9') {
            t[i] = '0';
            --i;
        } else {
            ++t[i];
            return t;
        }
    }
    // Reached when every digit was 9: "999" becomes "1000", one digit wider.
    return "1" + t;
}

// a − b + 1 for two digit texts of the same length, capped at `cap` + 1;
// 0 or less when b > a.
long long crRunLength(const std::string& first, const std::string& last, long long cap)
{
    // Comparing as text equals comparing as numbers only because both have the same length.
    if (first > last)
        return 0;
    long long n = 0;
    std::string cur = first;
    // Stops at cap + 1, so a huge span costs no more than 51 steps for a cap of 50.
    while (n <= cap) {
        ++n;
        if (cur == last)
            return n;
        cur = crNextNumber(cur);
    }
    return n;
}

} // namespace

double RoundShown(double x, int digits) { return crRoundShown(x, digits); }

// The first match wins and is not reconsidered, so the order of both lists decides between equal
// amounts.
std::string AutoPair(std::vector<PairingRow>& journal, std::vector<PairingRow>& statement, const PairingConditions& c)
{
    std::string ids;
    for (PairingRow& j : journal) {
        if (!j.checked.empty() || j.id.empty())
            continue;
        for (PairingRow& s : statement) {
            if (!s.checked.empty() || s.id.empty())
                continue;
            // The sides are crossed: a journal debit of 500 needs a statement credit of 500.
            if (!crSameAmount(j.debit, s.lend) || !crSameAmount(j.lend, s.debit))
                continue;
            if ((c.date && j.date != s.date) || (c.footType && j.footName != s.footName) || (c.footNo && j.footNo != s.footNo))
                continue;
            ids += j.id + "," + s.id + ",";
            // The mark keeps both rows out of later matches, so no row is paired twice.
            j.checked = s.checked = "自动";
            break;
        }
    }
    return ids;
}

bool ManualSums::Empty() const { return journalDebit + journalLend + statementDebit + statementLend == 0; }

// With nothing chosen this is true as well, 0 against 0; Empty tells that case apart.
bool ManualSums::Balanced() const { return crSameAmount(journalDebit, statementLend) && crSameAmount(journalLend, statementDebit); }

// Rows marked 自动 are left out. The ids come journal side first, as in "j1,j2,s1,", not pair by
// pair.
ManualSums SumChosen(const std::vector<PairingRow>& journal, const std::vector<PairingRow>& statement)
{
    ManualSums m;
    for (const PairingRow& r : journal)
        if (r.checked == "√") {
            m.journalDebit += r.debit;
            m.journalLend += r.lend;
            m.ids += r.id + ",";
        }
    for (const PairingRow& r : statement)
        if (r.checked == "√") {
            m.statementDebit += r.debit;
            m.statementLend += r.lend;
            m.ids += r.id + ",";
        }
    return m;
}

// The order of the checks matters: emptiness before digits, because an empty text passes the digit
// check, and equal lengths before counting, because the count compares texts.
ChequeRun MakeChequeRun(const std::string& first, const std::string& last)
{
    ChequeRun run;
    auto refuse = [&run](const char* text, int focus) {
        run.error = text;
        run.focus = focus;
        return run;
    };
    if (first.empty())
        return refuse("必须输入支票起始号！", 1);
    if (last.empty())
        return refuse("必须输入支票结束号！", 2);
    if (!crAllDigits(first))
        return refuse("输入的支票起始号必须是0～9之间的数字！", 1);
    if (!crAllDigits(last))
        return refuse("输入的支票结束号必须是0～9之间的数字！", 2);
    if (first.size() != last.size())
        return refuse("支票起始号和结束号位数不相同！", 1);
    if (first.size() > 20)
        return refuse("支票起始号和结束号位数不能大于20位！", 1);
    // The result 51 stands for any longer run, and 0 for a first number above the last.
    const long long count = crRunLength(first, last, 50);
    if (count <= 0)
        return refuse("支票起始号不能大于支票结束号！", 1);
    if (count > 50)
        return refuse("一次购入支票数量不能大于50张，请重新输入购入支票号码段！", 1);
    // From 0098 to 0101 this gives 0098, 0099, 0100 and 0101. The step after the last number may
    // grow a digit, but is never stored.
    std::string cur = first;
    for (long long k = 0; k < count; ++k) {
        run.numbers.push_back(cur);
        cur = crNextNumber(cur);
    }
    return run;
}

// The days must come in date order, since each starts from the rounded balances of the one before.
// From openings of 100 each, a day with cashier 50 in and 20 out and ledger 50 in gives 130, 150
// and a margin of -20.
void ComputeCheckBalances(double cashierOpening, double ledgerOpening, std::vector<LedgerCheckDay>& days, int digits)
{
    double cn = cashierOpening, cw = ledgerOpening;
    for (LedgerCheckDay& d : days) {
        d.cnBalance = crRoundShown(d.cnDebit - d.cnLend + cn, digits);
        d.cwBalance = crRoundShown(d.cwDebit - d.cwLend + cw, digits);
        d.margin = crRoundShown(d.cnBalance - d.cwBalance, digits);
        cn = d.cnBalance;
        cw = d.cwBalance;
    }
}

// Only -204 uses the close date. A code without a case gets the general failure text, even one
// that means success, so ask only after a refusal.
std::string EntrySaveMessage(int code, const std::string& closeDate)
{
    switch (code) {
    case -203:
        return "录入日期不在本年内！";
    case -204:
        return closeDate + "以前的数据已经扎账,不能再录入数据！";
    case -205:
        return "不能修改已勾兑的单据！";
    case -206:
        return "出纳账已启用，期初数据不能再修改！";
    case -207:
        return "借方金额和贷方金额不能同时为0!";
    case -208:
        return "科目不正确，不能保存！";
    case -209:
        return "该数据已被删除，不能保存！";
    case -210:
        return "所选凭证已被删除或修改，请重新选择！";
    case -211:
        return "录入日期在出纳账启用期间之前，不能录入！";
    default:
        return "保存失败！";
    }
}

} // namespace cashier
