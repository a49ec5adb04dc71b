#include "LedgerBookProcedures.h"
#include "OpeningProcedures.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/Format.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

Column lbkCol(const char* name, DataType t = DataType::String) { return Column{name, t}; }

// The upper bound of the codes that start with `prefix`, for a prefix made
// of digits: the prefix with its last digit raised by one ('9' becomes ':',
// the character after it). Any other prefix gets no bound (empty): the
// case-blind collation of the code columns orders letters apart from their
// bytes, so no such bound is safe for them.
std::string lbkPrefixEnd(const std::string& prefix)
{
    if (prefix.empty())
        return {};
    for (char ch : prefix)
        if (ch < '0' || ch > '9')
            return {};
    std::string end = prefix;
    ++end.back();
    return end;
}

// The condition on `column` choosing the codes under `prefix`: the prefix
// test itself and, where a bound exists, the range of codes from the prefix
// to its bound, which the code indexes serve. An empty prefix chooses all.
std::string lbkUnderSql(const char* column, const std::string& prefix, std::vector<Variant>& args)
{
    if (prefix.empty())
        return {};
    std::string sql;
    const std::string end = lbkPrefixEnd(prefix);
    if (!end.empty()) {
        sql += std::string(" and ") + column + " >= ? and " + column + " < ?";
        args.push_back(Variant(prefix));
        args.push_back(Variant(end));
    }
    sql += std::string(" and substr(") + column + ", 1, length(?)) = ?";
    args.push_back(Variant(prefix));
    args.push_back(Variant(prefix));
    return sql;
}

// Lines of stored vouchers under one account (its id a prefix of the
// line's account; "" for every account) and, when `include` is false, of
// vouchers whose `gate` column is set only (posted vouchers by default).
// The arguments are appended to `args`; the caller appends its own
// conditions and their arguments after.
std::string lbkLineFrom(const std::string& bid, bool include, std::vector<Variant>& args, const char* gate = "h.Accounter")
{
    std::string sql = " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2";
    sql += lbkUnderSql("a.BId", bid, args);
    sql += std::string(" and (? = 1 or ") + gate + " <> '')";
    args.push_back(Variant(include ? 1 : 0));
    return sql;
}

struct LbkAccount {
    std::string id, code, name, dc;
    int sons = 0;
    double ye0 = 0, le0 = 0, d0 = 0, l0 = 0, pl = 0;
    bool stopped = false;   // 停用
};

// The sub-accounts the multi-column ledger gives a column: every one in use,
// and a 停用 one that has an opening or lines (under it) all the same.
constexpr const char* kLbkShownSubAccount =
    "(deleted = 0 or abs(DebitYe0) >= 0.005 or abs(LendYe0) >= 0.005 or abs(Debit0) >= 0.005 or abs(Lend0) >= 0.005"
    " or exists (select 1 from d_cw_Account a where a.BId >= d_Bursary.Id and a.BId < d_Bursary.Id || '~'))";

// True when any of the figures is not zero (to the cent).
bool lbkAnyFigure(std::initializer_list<double> figures)
{
    for (double f : figures)
        if (std::fabs(f) >= 0.005)
            return true;
    return false;
}

bool lbkLoadAccount(Session& s, const std::string& id, LbkAccount& a)
{
    const ResultSet r = s.query("select Id, PersonCode, FullName, DC, SonNum, DebitYe0, LendYe0, Debit0, Lend0, DebitLend"
                                " from d_Bursary where Id = ?",
                                {Variant(id)});
    if (r.empty() || id.empty())
        return false;
    const auto& row = r.rows[0];
    a = {procText(row[0]), procText(row[1]), procText(row[2]), UpperCase(procText(row[3])), static_cast<int>(procInt(row[4])),
         procDouble(row[5]), procDouble(row[6]), procDouble(row[7]), procDouble(row[8]), procDouble(row[9])};
    return true;
}

// The accounts from the code of `first` to the code of `last` (and the
// sub-accounts of `last`, those under it in the chart: a top class keeps a
// code of its own, "6", over accounts coded 5401..); a blank end leaves that
// side open. 停用 accounts come too (flagged): the books leave one out only
// when it has no figures.
std::vector<LbkAccount> lbkAccountRange(Session& s, const std::string& first, const std::string& last)
{
    LbkAccount a, b;
    const std::string from = lbkLoadAccount(s, first, a) ? a.code : std::string();
    const bool closed = lbkLoadAccount(s, last, b);
    const std::string to = closed ? b.code : std::string();
    std::vector<LbkAccount> out;
    for (const auto& row : s.query("select Id, PersonCode, FullName, DC, SonNum, DebitYe0, LendYe0, Debit0, Lend0, DebitLend,"
                                   " deleted from d_Bursary where Id <> '00000' order by PersonCode, Id")
                               .rows) {
        LbkAccount x{procText(row[0]), procText(row[1]), procText(row[2]), UpperCase(procText(row[3])),
                     static_cast<int>(procInt(row[4])), procDouble(row[5]), procDouble(row[6]), procDouble(row[7]), procDouble(row[8]),
                     procDouble(row[9]), procInt(row[10]) != 0};
        const bool underLast = closed && x.id.compare(0, b.id.size(), b.id) == 0;
        if (!underLast && ((!from.empty() && x.code < from) || (closed && x.code > to)))
            continue;
        out.push_back(std::move(x));
    }
    return out;
}

// Adds each leaf figure to every ancestor: the result holds, per account
// id, the figures of its subtree.
template <class T>
std::map<std::string, T> lbkRollUp(const std::map<std::string, T>& leaves)
{
    std::map<std::string, T> out;
    for (const auto& [id, v] : leaves)
        for (size_t n = 5; n <= id.size(); n += 5)
            out[id.substr(0, n)] += v;
    return out;
}

struct LbkSums {
    double before = 0, debit = 0, lend = 0, ytdDebit = 0, ytdLend = 0, beforeDebit = 0, beforeLend = 0;
    LbkSums& operator+=(const LbkSums& o)
    {
        before += o.before;
        debit += o.debit;
        lend += o.lend;
        ytdDebit += o.ytdDebit;
        ytdLend += o.ytdLend;
        beforeDebit += o.beforeDebit;
        beforeLend += o.beforeLend;
        return *this;
    }
};

// Per line account: the net before `begin`, the movements from `begin` to
// `end` and those up to `end`, over every account ("" is the prefix of all).
// `vouchers`, when given, restricts the lines to those of the vouchers the
// subquery names (a select of BilId from d_CW_Bilndx).
std::map<std::string, LbkSums> lbkSums(Session& s, const std::string& under, const std::string& begin,
                                       const std::string& end, bool include, const std::string& vouchers = {})
{
    std::vector<Variant> args{Variant(begin), Variant(begin), Variant(begin), Variant(begin), Variant(end), Variant(begin),
                              Variant(end),   Variant(end),   Variant(end)};
    std::string from = lbkLineFrom(under, include, args);
    if (!vouchers.empty())
        from += " and a.BilId in (" + vouchers + ")";
    // No line after the later of the two dates counts in any sum: under one
    // account the bound spares reading those lines through the account
    // index; over the whole chart every line is read anyway.
    if (!under.empty()) {
        from += " and a.Date <= ?";
        args.push_back(Variant(std::max(begin, end)));
    }
    std::map<std::string, LbkSums> out;
    // "+a.BId": the lines are read in table order and grouped after; walking
    // the account index instead costs one random read of a line per entry.
    for (const auto& row :
         s.query("select a.BId, sum(case when a.Date < ? then a.debit - a.lend else 0 end),"
                 " sum(case when a.Date < ? then a.debit else 0 end), sum(case when a.Date < ? then a.lend else 0 end),"
                 " sum(case when a.Date >= ? and a.Date <= ? then a.debit else 0 end),"
                 " sum(case when a.Date >= ? and a.Date <= ? then a.lend else 0 end),"
                 " sum(case when a.Date <= ? then a.debit else 0 end), sum(case when a.Date <= ? then a.lend else 0 end)" +
                     from + " group by +a.BId",
                 args)
             .rows) {
        LbkSums x;
        x.before = procDouble(row[1]);
        x.beforeDebit = procDouble(row[2]);
        x.beforeLend = procDouble(row[3]);
        x.debit = procDouble(row[4]);
        x.lend = procDouble(row[5]);
        x.ytdDebit = procDouble(row[6]);
        x.ytdLend = procDouble(row[7]);
        out[procText(row[0])] = x;
    }
    return out;
}

// Per line account under `under`: the net, debit and credit of the lines
// dated before `begin` (the `before` sums; the others stay 0). The account
// index orders an account's lines by period ahead of date, so a date bound
// alone walks every entry of the accounts; here the index is stepped from
// one account and period to the next, and in each only the entries before
// `begin` are read. A prefix without a bound (see lbkPrefixEnd) walks the
// lines under it instead.
std::map<std::string, LbkSums> lbkBeforeSums(Session& s, const std::string& under, const std::string& begin, bool include)
{
    const std::string bound = lbkPrefixEnd(under);
    if (bound.empty()) {
        std::map<std::string, LbkSums> out;
        for (auto& [id, x] : lbkSums(s, under, begin, begin, include))
            out[id] = LbkSums{x.before, 0, 0, 0, 0, x.beforeDebit, x.beforeLend};
        return out;
    }
    std::map<std::string, LbkSums> out;
    std::vector<Variant> groupArgs{Variant(), Variant(), Variant(begin)};
    const std::string groupSql = "select sum(a.debit - a.lend), sum(a.debit), sum(a.lend), count(*)" +
                                 lbkLineFrom(under, include, groupArgs) + " and a.BId = ? and a.period = ? and a.Date < ?";
    // lbkLineFrom appends its arguments after the three placed first; move
    // those three to the end, where the statement wants them.
    std::rotate(groupArgs.begin(), groupArgs.begin() + 3, groupArgs.end());
    const size_t at = groupArgs.size() - 3;
    ResultSet next = s.query("select BId, period from d_cw_Account where BId >= ? and BId < ? order by BId, period limit 1",
                             {Variant(under), Variant(bound)});
    while (!next.empty()) {
        const std::string bid = procTextUntrimmed(next.rows[0][0]);
        const long long period = procInt(next.rows[0][1]);
        groupArgs[at] = Variant(bid);
        groupArgs[at + 1] = Variant(period);
        const ResultSet sums = s.query(groupSql, groupArgs);
        if (!sums.empty() && procInt(sums.rows[0][3]) > 0) {
            LbkSums& x = out[procText(next.rows[0][0])];
            x.before += procDouble(sums.rows[0][0]);
            x.beforeDebit += procDouble(sums.rows[0][1]);
            x.beforeLend += procDouble(sums.rows[0][2]);
        }
        next = s.query("select BId, period from d_cw_Account where BId = ? and period > ? order by period limit 1",
                       {Variant(bid), Variant(period)});
        if (next.empty())
            next = s.query("select BId, period from d_cw_Account where BId > ? and BId < ? order by BId, period limit 1",
                           {Variant(bid), Variant(bound)});
    }
    return out;
}

// The trial balance's sums over the whole chart, per account (the figures
// of its subtree), from the period totals the chart keeps: every stored
// voucher's lines are added to their account and its ancestors by period
// when the voucher is stored. Only when the range is whole periods (from
// the start of one of periods 1..12 to the end of one), where a line's
// period says what its date would; false otherwise. The lines the totals
// do not hold that way are read: those of periods outside 1..12 (the
// adjustment period) with their dates, and, without the unposted vouchers,
// those of the unposted ones, taken back out.
bool lbkStoredSums(Session& s, const std::string& begin, const std::string& end, bool include,
                   std::map<std::string, LbkSums>& out)
{
    int first = 0, last = 0;
    std::string previousEnd;
    for (const auto& row : s.query("select period, StartDate, EndDate from d_MonthProc where period between 1 and 12"
                                   " order by period")
                               .rows) {
        const int p = static_cast<int>(procInt(row[0]));
        const std::string start = procText(row[1]), stop = procText(row[2]);
        if (start > stop || (!previousEnd.empty() && start <= previousEnd))
            return false;   // periods out of date order: count by the dates
        previousEnd = stop;
        if (start == begin)
            first = p;
        if (stop == end)
            last = p;
    }
    if (first < 1 || last < first)
        return false;
    std::string cols = "Id";
    for (int p = 1; p <= last; ++p)
        cols += ", Debit" + std::to_string(p) + ", Lend" + std::to_string(p);
    for (const auto& row : s.query("select " + cols + " from d_Bursary").rows) {
        LbkSums x;
        for (int p = 1; p <= last; ++p) {
            const double d = procDouble(row[static_cast<size_t>(2 * p - 1)]), l = procDouble(row[static_cast<size_t>(2 * p)]);
            if (p < first) {
                x.before += d - l;
                x.beforeDebit += d;
                x.beforeLend += l;
            } else {
                x.debit += d;
                x.lend += l;
            }
            x.ytdDebit += d;
            x.ytdLend += l;
        }
        out[procText(row[0])] = x;
    }
    auto add = [&](const std::map<std::string, LbkSums>& lines, double sign) {
        for (const auto& [id, x] : lbkRollUp(lines)) {
            LbkSums& o = out[id];
            o.before += sign * x.before;
            o.beforeDebit += sign * x.beforeDebit;
            o.beforeLend += sign * x.beforeLend;
            o.debit += sign * x.debit;
            o.lend += sign * x.lend;
            o.ytdDebit += sign * x.ytdDebit;
            o.ytdLend += sign * x.ytdLend;
        }
    };
    add(lbkSums(s, "", begin, end, include,
                "select BilId from d_CW_Bilndx where draft = 2 and (period < 1 or period > 12)"),
        1.0);
    if (!include)
        add(lbkSums(s, "", begin, end, true,
                    "select BilId from d_CW_Bilndx where draft = 2 and period between 1 and 12 and Accounter = ''"),
            -1.0);
    return true;
}

std::map<long long, std::string> lbkTypeNames(Session& s)
{
    std::map<long long, std::string> out;
    for (const auto& row : s.query("select Id, Name from d_cw_CountType").rows)
        out[procInt(row[0])] = procText(row[1]);
    return out;
}

// The text of a value of a date column as a query of the column itself
// would show it: a stored text read as a date (blank when it is none), a
// stored number as the day it counts.
std::string lbkDateText(const Variant& stored)
{
    if (stored.isEmptyOrNull())
        return {};
    if (!stored.isString())
        return procText(Variant::fromDate(stored.toDouble()));
    try {
        return procText(CoerceValue(stored, DataType::Date));
    } catch (const SqlError&) {
        return {};
    }
}

// True when a code column's text names nothing: empty or blanks only (the
// code collation leaves trailing blanks out of its comparisons).
bool lbkBlankCode(const std::string& id) { return id.find_first_not_of(' ') == std::string::npos; }

// The full names of the records of `table` whose ids are `ids`; an id of
// no record (or of one without a name) gets no entry. The ids of one book are few, each looked up with
// the one cached statement.
std::map<std::string, std::string> lbkRecordNames(Session& s, const char* table, const std::set<std::string>& ids)
{
    std::map<std::string, std::string> out;
    const std::string sql = std::string("select FullName from ") + table + " where Id = ? and FullName is not null";
    for (const std::string& id : ids) {
        const ResultSet r = s.query(sql, {Variant(id)});
        if (!r.empty())
            out.emplace(id, procText(r.rows[0][0]));
    }
    return out;
}

// A streamed row's values read as the books read a queried row's (procInt,
// procDouble and procText of the value its declared type gives): stored
// numbers and texts directly, anything else through the value's own
// conversions.
long long lbkRowInt(const RowReader& r, int column) { return r.isInteger(column) ? r.integer(column) : procInt(r.value(column)); }

double lbkRowDouble(const RowReader& r, int column) { return r.isNumber(column) ? r.real(column) : procDouble(r.value(column)); }

std::string lbkRowText(const RowReader& r, int column)
{
    if (r.isText(column))
        return Trim(r.text(column));
    Variant v = r.value(column);
    if (!v.isEmptyOrNull() && v.type() != VarType::Bytes)
        v = CoerceValue(v, DataType::Memo);
    return procText(v);
}

// Vouchers are asked for by id in groups of a fixed size, the last group
// repeating its last id, so that one statement serves every group.
constexpr size_t kLbkIdGroup = 500;

// The "(?, ?, ...)" of a group of ids.
const std::string& lbkIdGroupIn()
{
    static const std::string in = [] {
        std::string t = "(";
        for (size_t i = 0; i < kLbkIdGroup; ++i)
            t += i ? ", ?" : "?";
        return t + ")";
    }();
    return in;
}

// Puts the ids id(0) .. id(count - 1) of a group in args[0 .. kLbkIdGroup - 1],
// the last repeated to fill the group.
template <class Id>
void lbkFillIdGroup(std::vector<Variant>& args, size_t count, Id id)
{
    for (size_t i = 0; i < kLbkIdGroup; ++i)
        args[i] = Variant(id(std::min(i, count - 1)));
}

// The headers of the vouchers `ids` (ascending, no repeats) that the books
// count: stored (draft 2) and, unless `include`, those whose `gate` column
// is set (posted by default). `each(at, row)`
// gets the header of ids[at], a row of its BilId and `columns` (of
// d_CW_Bilndx h), in no set order. Where the ids lie close together (a
// run in which at most one table row in kSpread is not wanted) the run is
// read as one range of the table in its own order, skipping the rows not
// wanted: far cheaper than a search per voucher when a book takes most of
// the vouchers of its range. The other ids are asked for in groups.
void lbkVoucherHeads(Session& s, const std::vector<long long>& ids, bool include, const std::string& columns,
                     const std::function<void(size_t, const RowReader&)>& each, const char* gateColumn = "h.Accounter")
{
    constexpr long long kSpread = 4;
    constexpr size_t kMinRun = 64;
    const std::string select = "select h.BilId, " + columns + " from d_CW_Bilndx h where ";
    const std::string gate = std::string(" and h.draft = 2 and (? = 1 or ") + gateColumn + " <> '') order by h.BilId";
    const Variant included(include ? 1 : 0);
    // The rows come in id order, as do the positions asked for.
    auto read = [&](const std::string& sql, const std::vector<Variant>& args, const std::vector<size_t>& at) {
        size_t k = 0;
        s.queryEach(sql, args, [&](const RowReader& row) {
            const long long id = row.integer(0);
            while (k < at.size() && ids[at[k]] < id)
                ++k;
            if (k < at.size() && ids[at[k]] == id)
                each(at[k], row);
        });
    };
    const std::string groupSql = select + "h.BilId in " + lbkIdGroupIn() + gate;
    std::vector<size_t> loose;
    auto flushLoose = [&] {
        if (loose.empty())
            return;
        std::vector<Variant> args(kLbkIdGroup + 1);
        lbkFillIdGroup(args, loose.size(), [&](size_t i) { return ids[loose[i]]; });
        args[kLbkIdGroup] = included;
        read(groupSql, args, loose);
        loose.clear();
    };
    const std::string rangeSql = select + "h.BilId >= ? and h.BilId <= ?" + gate;
    std::vector<size_t> run;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] - ids[i] < kSpread * static_cast<long long>(j + 2 - i))
            ++j;
        if (j + 1 - i >= kMinRun) {
            run.clear();
            for (size_t k = i; k <= j; ++k)
                run.push_back(k);
            read(rangeSql, {Variant(ids[i]), Variant(ids[j]), included}, run);
        } else {
            for (size_t k = i; k <= j; ++k) {
                loose.push_back(k);
                if (loose.size() == kLbkIdGroup)
                    flushLoose();
            }
        }
        i = j + 1;
    }
    flushLoose();
}

// What a book holds as it reads its lines into its own structures, taken
// from the call's memory budget as it grows, a megabyte at a time, three
// times over (as held, as the packet, as the answer), as the rows of a
// query are.
class LbkHeld {
public:
    void operator()(size_t bytes)
    {
        held_ += bytes;
        if (held_ >= taken_ + (size_t{1} << 20)) {
            karst::TakeCallMemory(3 * (held_ - taken_));
            taken_ = held_;
        }
    }

private:
    size_t held_ = 0, taken_ = 0;
};

// The distinct stored dates a book meets, each standing for an entry: what
// the book shows for the date (filled by the caller, once) and the date's
// rank among them all, the sort key. Lines and vouchers keep a pointer to
// their entry, which stays put as entries are added.
template <class Shown>
class LbkDates {
public:
    struct Entry {
        Shown shown{};
        bool made = false; // `shown` is filled
        size_t rank = 0;
    };

    // The entry of the date in `column`: a stored text is looked up as it
    // stands; any other value is read as its text first.
    Entry& of(const RowReader& row, int column)
    {
        auto at = row.isText(column) ? dates_.find(row.text(column)) : dates_.end();
        if (at == dates_.end()) {
            std::string stored = procTextUntrimmed(row.value(column));
            at = dates_.find(stored);
            if (at == dates_.end())
                at = dates_.emplace(std::move(stored), Entry{}).first;
        }
        return at->second;
    }

    // Ranks every entry in date order; once all dates are in.
    void rank()
    {
        size_t rank = 0;
        for (auto& entry : dates_)
            entry.second.rank = rank++;
    }

private:
    std::map<std::string, Entry, std::less<>> dates_;
};

// The detail ledger and the two journals: mode 1 the side and the opening,
// mode 2 the year's movements before the range, mode 0 the lines.
int lbkAccountBook(ProcCall& c, bool cashier)
{
    Session& s = c.session();
    const std::string bid = procText(c["@szAccount"]);
    const std::string begin = procText(c["@szBeginDate"]), end = procText(c["@szEndDate"]);
    const bool include = procInt(c["@nInclude"]) != 0;
    const long long mode = procInt(c["@nMode"]);
    const char* gate = cashier ? "h.Casher" : "h.Accounter";
    LbkAccount acc;
    const bool known = lbkLoadAccount(s, bid, acc);
    ResultSet out;
    if (mode == 1) {
        out.columns = {lbkCol("DC"), lbkCol("QC", DataType::Float)};
        if (known) {
            std::vector<Variant> args;
            const std::string from = lbkLineFrom(bid, include, args, gate);
            args.push_back(Variant(begin));
            const double net = acc.ye0 - acc.le0 + procDouble(s.scalar("select sum(a.debit - a.lend)" + from + " and a.Date < ?", args));
            // The cashier journal reads the opening on the account's side.
            const double qc = cashier && acc.dc == "C" ? -net : net;
            out.rows.push_back({Variant(acc.dc), Variant(procRound2(qc))});
        }
        c.setResult(std::move(out));
        return known ? 0 : -1;
    }
    if (mode == 2) {
        out.columns = {lbkCol("Debit", DataType::Float), lbkCol("Lend", DataType::Float)};
        if (known) {
            std::vector<Variant> args;
            const std::string from = lbkLineFrom(bid, include, args, gate);
            args.push_back(Variant(begin));
            const ResultSet r = s.query("select sum(a.debit), sum(a.lend)" + from + " and a.Date < ?", args);
            out.rows.push_back({Variant(procRound2(acc.d0 + procDouble(r.rows[0][0]))), Variant(procRound2(acc.l0 + procDouble(r.rows[0][1])))});
        }
        c.setResult(std::move(out));
        return known ? 0 : -1;
    }
    out.columns = {lbkCol("period", DataType::Integer), lbkCol("Date"), lbkCol("counttype", DataType::Integer),
                   lbkCol("No", DataType::Integer), lbkCol("Summary"), lbkCol("MemoAssistant"),
                   lbkCol("Debit", DataType::Float), lbkCol("Lend", DataType::Float), lbkCol("BilID", DataType::Integer),
                   lbkCol("DFAccount"), lbkCol("DFAccountAll"), lbkCol("Red"), lbkCol("RedOld")};
    if (cashier)
        out.columns.push_back(lbkCol("CasherName"));
    if (!known) {
        c.setResult(std::move(out));
        return -1;
    }
    LbkHeld hold;
    // The lines under the account in the range, read from the account index
    // and their own rows; their vouchers' headers are read after, once a
    // voucher. A date stored as a text is shown as its entry's value, made
    // once per distinct date.
    LbkDates<Variant> dates;
    struct Line {
        LbkDates<Variant>::Entry* date;
        Variant period;
        std::optional<Variant> storedDate; // a date not stored as a text, as the book shows it
        std::string memo, uid, eid, did;
        long long bilId, lineNo, rec;
        double debit, lend;
    };
    std::vector<Line> lines;
    {
        std::vector<Variant> args{Variant(begin), Variant(end)};
        const std::string under = lbkUnderSql("a.BId", bid, args);
        // A code read as stored; only a value not stored as a text is converted.
        auto code = [](const RowReader& row, int column) {
            return row.isText(column) ? std::string(row.text(column)) : procTextUntrimmed(row.typed(column));
        };
        s.queryEach("select a.BilId, a.LineNo, a.Rec, a.period, a.Date, a.debit, a.lend, a.memo, a.Uid, a.Eid, a.Did"
                    " from d_cw_Account a where a.Date >= ? and a.Date <= ?" + under,
                    args, [&](const RowReader& row) {
                        const bool text = row.isText(4);
                        auto& date = dates.of(row, 4);
                        if (text && !date.made) {
                            date.shown = row.typed(4);
                            date.made = true;
                        }
                        Line& l = lines.emplace_back(Line{&date, row.typed(3), text ? std::nullopt : std::optional<Variant>(row.typed(4)),
                                                          row.isText(7) ? Trim(row.text(7)) : procText(row.typed(7)),
                                                          code(row, 8), code(row, 9), code(row, 10), lbkRowInt(row, 0),
                                                          lbkRowInt(row, 1), lbkRowInt(row, 2), lbkRowDouble(row, 5), lbkRowDouble(row, 6)});
                        hold(sizeof(Line) + l.memo.size() + l.uid.size() + l.eid.size() + l.did.size());
                    });
    }
    dates.rank();
    // The vouchers of the lines, and their headers.
    std::vector<long long> vouchers;
    vouchers.reserve(lines.size());
    for (const Line& l : lines)
        vouchers.push_back(l.bilId);
    std::sort(vouchers.begin(), vouchers.end());
    vouchers.erase(std::unique(vouchers.begin(), vouchers.end()), vouchers.end());
    struct Head {
        bool counted = false; // a voucher the book counts
        Variant counttype, no, red, redOld;
        long long type = 0, number = 0;
        std::string summary, casher;
    };
    std::vector<Head> heads(vouchers.size());
    lbkVoucherHeads(
        s, vouchers, include, "h.counttype, h.No, h.summary, h.Red, h.RedOld, h.Casher",
        [&](size_t at, const RowReader& row) {
            Head& h = heads[at];
            h.counted = true;
            h.counttype = row.typed(1);
            h.no = row.typed(2);
            h.type = procInt(h.counttype);
            h.number = procInt(h.no);
            h.summary = lbkRowText(row, 3);
            h.red = row.typed(4);
            h.redOld = row.typed(5);
            h.casher = row.isText(6) ? std::string(row.text(6)) : procTextUntrimmed(row.typed(6));
            hold(sizeof(Head) + h.summary.size() + h.casher.size());
        },
        gate);
    auto headOf = [&](long long id) -> const Head& {
        return heads[static_cast<size_t>(std::lower_bound(vouchers.begin(), vouchers.end(), id) - vouchers.begin())];
    };
    // The book's order: date, voucher type, number, voucher, line. Small keys
    // are sorted rather than the lines themselves: no texts move, and the
    // comparisons stay in one array. The lines of vouchers the book does not
    // count are left out here.
    struct LineKey {
        size_t date;
        long long type, number, bilId, lineNo, rec;
        size_t at;
        const Head* head;
    };
    std::vector<LineKey> order;
    order.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& x = lines[i];
        const Head& h = headOf(x.bilId);
        if (h.counted)
            order.push_back({x.date->rank, h.type, h.number, x.bilId, x.lineNo, x.rec, i, &h});
    }
    std::sort(order.begin(), order.end(), [](const LineKey& x, const LineKey& y) {
        return std::tie(x.date, x.type, x.number, x.bilId, x.lineNo, x.rec) < std::tie(y.date, y.type, y.number, y.bilId, y.lineNo, y.rec);
    });
    std::set<std::string> uids, eids, dids, cashers;
    for (const LineKey& k : order) {
        const Line& l = lines[k.at];
        if (!lbkBlankCode(l.uid))
            uids.insert(l.uid);
        if (!lbkBlankCode(l.eid))
            eids.insert(l.eid);
        if (!lbkBlankCode(l.did))
            dids.insert(l.did);
        if (cashier && !lbkBlankCode(k.head->casher))
            cashers.insert(k.head->casher);
    }
    const auto clientNames = lbkRecordNames(s, "d_Utype", uids);
    const auto employeeNames = lbkRecordNames(s, "d_Employee", eids);
    const auto departmentNames = lbkRecordNames(s, "d_Department", dids);
    const auto casherNames = lbkRecordNames(s, "d_Employee", cashers);
    auto nameOf = [](const std::map<std::string, std::string>& names, const std::string& id) {
        const auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    };
    // The chart is small: its codes and names are read once rather than
    // looked up for every counter line.
    std::unordered_map<std::string, std::pair<std::string, std::string>> chart;
    for (const auto& row : s.query("select Id, PersonCode, FullName from d_Bursary").rows)
        chart[procText(row[0])] = {procText(row[1]), procText(row[2])};
    static const std::pair<std::string, std::string> unnamed;
    // Counter accounts: the lines of the same voucher outside the account,
    // on the other side when there are such lines.
    struct Other {
        std::string bid;
        const std::pair<std::string, std::string>* named;   // code and name
        double debit, lend;
        long long bilId, lineNo, rec;
    };
    // The counter lines in voucher order, and where each voucher's run of
    // them starts and ends (by its position in `vouchers`).
    std::vector<Other> others;
    std::vector<std::pair<size_t, size_t>> othersOf(vouchers.size());
    // The vouchers the book counts, asked for in groups.
    std::vector<long long> counted;
    for (size_t i = 0; i < vouchers.size(); ++i)
        if (heads[i].counted)
            counted.push_back(vouchers[i]);
    // Each group's rows are put in voucher order, then line number, then as
    // stored, here.
    const std::string otherSql = "select o.BilId, o.BId, o.debit, o.lend, o.LineNo, o.Rec from d_cw_Account o where o.BilId in " +
                                 lbkIdGroupIn() + " and substr(o.BId, 1, length(?)) <> ?";
    std::vector<Variant> otherArgs(kLbkIdGroup + 2);
    otherArgs[kLbkIdGroup] = Variant(bid);
    otherArgs[kLbkIdGroup + 1] = Variant(bid);
    for (size_t at = 0; at < counted.size(); at += kLbkIdGroup) {
        lbkFillIdGroup(otherArgs, std::min(kLbkIdGroup, counted.size() - at), [&](size_t i) { return counted[at + i]; });
        const size_t groupStart = others.size();
        s.queryEach(otherSql, otherArgs, [&](const RowReader& row) {
            std::string other = lbkRowText(row, 1);
            const auto named = chart.find(other);
            others.push_back({std::move(other), named == chart.end() ? &unnamed : &named->second, lbkRowDouble(row, 2), lbkRowDouble(row, 3),
                              lbkRowInt(row, 0), lbkRowInt(row, 4), lbkRowInt(row, 5)});
            hold(sizeof(Other) + others.back().bid.size());
        });
        std::sort(others.begin() + static_cast<std::ptrdiff_t>(groupStart), others.end(), [](const Other& x, const Other& y) {
            return std::tie(x.bilId, x.lineNo, x.rec) < std::tie(y.bilId, y.lineNo, y.rec);
        });
        // Each voucher's run; its position is looked up once for the run.
        for (size_t i = groupStart; i < others.size(); ++i) {
            auto& run = othersOf[static_cast<size_t>(std::lower_bound(vouchers.begin(), vouchers.end(), others[i].bilId) - vouchers.begin())];
            run = {i, i};
            while (run.second < others.size() && others[run.second].bilId == others[i].bilId)
                ++run.second;
            i = run.second - 1;
        }
    }
    out.rows.reserve(order.size());
    std::vector<const std::string*> seen;
    for (const LineKey& k : order) {
        Line& l = lines[k.at];
        const Head& h = *k.head;
        std::string memo = std::move(l.memo);
        std::string names;
        for (const std::string& n : {nameOf(clientNames, l.uid), nameOf(employeeNames, l.eid), nameOf(departmentNames, l.did)})
            if (!n.empty())
                names += (names.empty() ? "" : "/") + n;
        if (!names.empty())
            memo += (memo.empty() ? "" : " ") + std::string("[") + names + "]";
        std::string codes, all;
        const auto& span = othersOf[static_cast<size_t>(&h - heads.data())];
        const Other* const first = others.data() + span.first;
        const Other* const last = others.data() + span.second;
        const double debit = l.debit, lend = l.lend;
        bool opposite = false;
        for (const Other* o = first; o != last; ++o)
            if ((debit != 0 && o->lend != 0) || (lend != 0 && o->debit != 0))
                opposite = true;
        seen.clear();
        for (const Other* o = first; o != last; ++o) {
            if (opposite && !((debit != 0 && o->lend != 0) || (lend != 0 && o->debit != 0)))
                continue;
            if (std::any_of(seen.begin(), seen.end(), [o](const std::string* b) { return *b == o->bid; }))
                continue;
            seen.push_back(&o->bid);
            codes += (codes.empty() ? "" : ",") + o->named->first;
            all += (all.empty() ? "" : ",") + o->named->first + " " + o->named->second;
        }
        hold(sizeof(std::vector<Variant>) + 14 * sizeof(Variant) + h.summary.size() + memo.size() + codes.size() + all.size());
        std::vector<Variant> r{std::move(l.period), l.storedDate ? std::move(*l.storedDate) : l.date->shown, h.counttype, h.no,
                               Variant(h.summary), Variant(memo), Variant(debit), Variant(lend), Variant(l.bilId),
                               Variant(codes), Variant(all), h.red, h.redOld};
        if (cashier) {
            const auto named = casherNames.find(h.casher);
            const std::string casher = named != casherNames.end() ? named->second
                                       : h.casher.substr(0, h.casher.find_last_not_of(' ') + 1) == "00000" ? std::string("系统管理员")
                                                                                                            : std::string();
            r.push_back(Variant(casher));
        }
        out.rows.push_back(std::move(r));
    }
    c.setResult(std::move(out));
    return 0;
}

// The dimension of an auxiliary book: the line column and the record table.
struct LbkDimension {
    const char* column;
    const char* table;
    const char* param;
};

LbkDimension lbkDimensionOf(const std::string& mode)
{
    if (mode == "D")
        return {"Did", "d_Department", "@DId"};
    if (mode == "E")
        return {"Eid", "d_Employee", "@EId"};
    return {"Uid", "d_Utype", "@UId"};
}

// The filters of the auxiliary books on the other dimensions (a record and
// the records under it), as SQL over the alias `t` with their arguments.
std::string lbkOtherFilters(ProcCall& c, const std::string& own, std::vector<Variant>& args)
{
    std::string sql;
    for (const LbkDimension& d : {lbkDimensionOf("D"), lbkDimensionOf("C"), lbkDimensionOf("E")}) {
        if (own == d.column)
            continue;
        const std::string v = procText(c[d.param]);
        if (v.empty() || v == "00000")
            continue;
        sql += std::string(" and substr(t.") + d.column + ", 1, length(?)) = ?";
        args.push_back(Variant(v));
        args.push_back(Variant(v));
    }
    return sql;
}

void lbkSetCloseColumns(Session& s, const std::vector<std::string>& ids)
{
    int current = static_cast<int>(procInt(s.scalar("select SValue from d_SystemData where SName = 'Period'")));
    current = current < 1 ? 1 : current > 13 ? 13 : current;
    std::string cols = "DC, DebitYe0, LendYe0";
    for (int m = 1; m <= 13; ++m)
        cols += ", Debit" + std::to_string(m) + ", Lend" + std::to_string(m);
    for (const std::string& id : ids) {
        const ResultSet r = s.query("select " + cols + " from d_Bursary where Id = ?", {Variant(id)});
        if (r.empty())
            continue;
        const auto& row = r.rows[0];
        const bool debitSide = UpperCase(procText(row[0])) != "C";
        double net = procDouble(row[1]) - procDouble(row[2]);
        std::string set;
        std::vector<Variant> args;
        for (int m = 1; m <= 13; ++m) {
            net += procDouble(row[2 * m + 1]) - procDouble(row[2 * m + 2]);
            const double v = procRound2(net);
            set += std::string(set.empty() ? "" : ", ") + "DebitYe" + std::to_string(m) + " = ?, LendYe" + std::to_string(m) + " = ?";
            args.push_back(Variant(debitSide ? v : 0.0));
            args.push_back(Variant(debitSide ? 0.0 : -v));
            if (m == current) {
                set += ", DebitYe = ?, LendYe = ?";
                args.push_back(Variant(debitSide ? v : 0.0));
                args.push_back(Variant(debitSide ? 0.0 : -v));
            }
        }
        args.push_back(Variant(id));
        s.exec("update d_Bursary set " + set + " where Id = ?", args);
    }
}

// The period dates of a multi-column ledger: dates when given, else those of
// the periods.
bool lbkRangeDates(Session& s, const std::string& dateStart, const std::string& dateEnd, long long periodStart,
                   long long periodEnd, std::string& begin, std::string& end)
{
    if (!dateStart.empty()) {
        begin = dateStart;
        end = dateEnd.empty() ? std::string("9999-12-31") : dateEnd;
        return true;
    }
    const ResultSet a = s.query("select StartDate from d_MonthProc where period = ?", {Variant(periodStart)});
    const ResultSet b = s.query("select EndDate from d_MonthProc where period = ?", {Variant(periodEnd < 1 ? periodStart : periodEnd)});
    if (a.empty() || b.empty())
        return false;
    begin = procText(a.rows[0][0]);
    end = procText(b.rows[0][0]);
    return true;
}

} // namespace

void RegisterLedgerBookProcedures(ProcedureRegistry& r)
{
    const std::vector<ParamDef> bookParams{{"@szAccount", DataType::String, 50},
                                           {"@szBeginDate", DataType::String, 10},
                                           {"@szEndDate", DataType::String, 10},
                                           {"@nInclude", DataType::Integer},
                                           {"@nMode", DataType::Integer}};
    r.add({"D_CW_SubAccount", bookParams, {}, [](ProcCall& c) { return lbkAccountBook(c, false); }, true});
    r.add({"D_CW_CashDly", bookParams, {}, [](ProcCall& c) { return lbkAccountBook(c, true); }, true});

    r.add({"D_CW_AccountBalance",
           {{"@szBeginDate", DataType::String, 10},
            {"@szEndDate", DataType::String, 10},
            {"@szBaccount", DataType::String, 50},
            {"@szEaccount", DataType::String, 50},
            {"@nInclude", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string begin = procText(c["@szBeginDate"]), end = procText(c["@szEndDate"]);
               const bool include = procInt(c["@nInclude"]) != 0;
               std::map<std::string, LbkSums> sums;
               if (!lbkStoredSums(s, begin, end, include, sums))
                   sums = lbkRollUp(lbkSums(s, "", begin, end, include));
               ResultSet out;
               out.columns = {lbkCol("Personcode"), lbkCol("Id"), lbkCol("ID"), lbkCol("Fullname"),
                              lbkCol("InitAmount", DataType::Float), lbkCol("D2", DataType::Float),
                              lbkCol("C2", DataType::Float), lbkCol("DebitLj", DataType::Float),
                              lbkCol("LendLj", DataType::Float), lbkCol("EndAmount", DataType::Float),
                              lbkCol("Sonnum", DataType::Integer), lbkCol("Leveal", DataType::Integer)};
               for (const LbkAccount& a : lbkAccountRange(s, procText(c["@szBaccount"]), procText(c["@szEaccount"]))) {
                   const auto it = sums.find(a.id);
                   const LbkSums x = it == sums.end() ? LbkSums{} : it->second;
                   const double init = procRound2(a.ye0 - a.le0 + x.before);
                   const double endAmount = procRound2(init + x.debit - x.lend);
                   if (a.stopped && !lbkAnyFigure({init, x.debit, x.lend, a.d0 + x.ytdDebit, a.l0 + x.ytdLend, endAmount}))
                       continue;
                   out.rows.push_back({Variant(a.code), Variant(a.id), Variant(a.id), Variant(a.name), Variant(init),
                                       Variant(procRound2(x.debit)), Variant(procRound2(x.lend)),
                                       Variant(procRound2(a.d0 + x.ytdDebit)), Variant(procRound2(a.l0 + x.ytdLend)),
                                       Variant(endAmount), Variant(a.sons),
                                       Variant(static_cast<int>(a.id.size() / 5))});
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});

    r.add({"D_CW_GeneralLedger",
           {{"@szBaccount", DataType::String, 50}, {"@szEaccount", DataType::String, 50}, {"@nInclude", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               // The chart keeps every stored voucher's period totals per
               // account and ancestor; without the unposted vouchers their
               // lines are taken back out.
               std::map<std::string, std::vector<double>> totals;
               std::string cols = "Id";
               for (int k = 1; k <= 12; ++k)
                   cols += ", Debit" + std::to_string(k) + ", Lend" + std::to_string(k);
               for (const auto& row : s.query("select " + cols + " from d_Bursary").rows) {
                   auto& t = totals[procText(row[0])];
                   t.resize(26, 0.0);
                   for (size_t k = 1; k <= 12; ++k) {
                       t[k] = procDouble(row[2 * k - 1]);
                       t[k + 13] = procDouble(row[2 * k]);
                   }
               }
               if (procInt(c["@nInclude"]) == 0) {
                   std::vector<Variant> lineArgs;
                   const std::string from = lbkLineFrom("", true, lineArgs) +
                                            " and a.BilId in (select BilId from d_CW_Bilndx where draft = 2"
                                            " and period between 1 and 12 and Accounter = '')";
                   for (const auto& row : s.query("select a.BId, a.period, sum(a.debit), sum(a.lend)" + from +
                                                      " group by a.BId, a.period",
                                                  lineArgs)
                                              .rows) {
                       const std::string id = procText(row[0]);
                       const auto p = static_cast<size_t>(procInt(row[1]));
                       for (size_t n = 5; n <= id.size(); n += 5) {
                           auto& t = totals[id.substr(0, n)];
                           t.resize(26, 0.0);
                           t[p] -= procDouble(row[2]);
                           t[p + 13] -= procDouble(row[3]);
                       }
                   }
               }
               ResultSet out;
               for (const char* n : {"ID", "Id", "Personcode", "Fullname"})
                   out.columns.push_back(lbkCol(n));
               for (const char* n : {"DebitYe0", "LENDYe0", "Debit0", "LEND0"})
                   out.columns.push_back(lbkCol(n, DataType::Float));
               for (int k = 1; k <= 12; ++k)
                   out.columns.push_back(Column{"Debit" + std::to_string(k), DataType::Float});
               for (int k = 1; k <= 12; ++k)
                   out.columns.push_back(Column{"LEND" + std::to_string(k), DataType::Float});
               out.columns.push_back(lbkCol("Sonnum", DataType::Integer));
               out.columns.push_back(lbkCol("Leveal", DataType::Integer));
               for (const LbkAccount& a : lbkAccountRange(s, procText(c["@szBaccount"]), procText(c["@szEaccount"]))) {
                   std::vector<double> t(26, 0.0);
                   if (auto it = totals.find(a.id); it != totals.end())
                       t = it->second;
                   if (a.stopped && !lbkAnyFigure({a.ye0, a.le0, a.d0, a.l0}) &&
                       std::none_of(t.begin(), t.end(), [](double v) { return std::fabs(v) >= 0.005; }))
                       continue;
                   std::vector<Variant> row{Variant(a.id), Variant(a.id), Variant(a.code), Variant(a.name),
                                            Variant(a.ye0), Variant(a.le0), Variant(a.d0), Variant(a.l0)};
                   for (int k = 1; k <= 12; ++k)
                       row.push_back(Variant(procRound2(t[static_cast<size_t>(k)])));
                   for (int k = 1; k <= 12; ++k)
                       row.push_back(Variant(procRound2(t[static_cast<size_t>(k) + 13])));
                   row.push_back(Variant(a.sons));
                   row.push_back(Variant(static_cast<int>(a.id.size() / 5)));
                   out.rows.push_back(std::move(row));
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});

    r.add({"D_CW_FeiYongBook",
           {{"@cMode", DataType::String, 1},
            {"@Bid", DataType::String, 50},
            {"@DId", DataType::String, 50},
            {"@UId", DataType::String, 50},
            {"@EId", DataType::String, 50},
            {"@szBeginDate", DataType::String, 10},
            {"@szEndDate", DataType::String, 10},
            {"@islie", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string bid = procText(c["@Bid"]);
               const LbkDimension dim = lbkDimensionOf(UpperCase(procText(c["@cMode"])));
               std::string group = procText(c[dim.param]);
               if (group == "00000")
                   group.clear();
               const bool flat = procText(c["@islie"]) == "1";
               const std::string begin = procText(c["@szBeginDate"]), end = procText(c["@szEndDate"]);
               ResultSet out;
               out.columns = {lbkCol("SonNum", DataType::Integer), lbkCol("PersonCode"), lbkCol("Fullname"),
                              lbkCol("Amount", DataType::Float), lbkCol("Debit", DataType::Float),
                              lbkCol("Credit", DataType::Float), lbkCol("ID")};
               LbkAccount acc;
               if (!lbkLoadAccount(s, bid, acc)) {
                   c.setResult(std::move(out));
                   return -1;
               }
               // Figures per record of the dimension as the lines carry it.
               std::vector<Variant> fa{Variant(begin), Variant(begin), Variant(end), Variant(begin), Variant(end),
                                       Variant(bid), Variant(bid)};
               const std::string other = lbkOtherFilters(c, dim.column, fa);
               std::map<std::string, LbkSums> byRecord;
               for (const auto& row :
                    s.query(std::string("select t.") + dim.column +
                                ", sum(case when t.Date < ? then t.debit - t.lend else 0 end),"
                                " sum(case when t.Date >= ? and t.Date <= ? then t.debit else 0 end),"
                                " sum(case when t.Date >= ? and t.Date <= ? then t.lend else 0 end)"
                                " from d_cw_Account t join d_CW_Bilndx h on h.BilId = t.BilId where h.draft = 2"
                                " and substr(t.BId, 1, length(?)) = ?" +
                                other + " group by t." + dim.column,
                            fa)
                        .rows) {
                   LbkSums x;
                   x.before = procDouble(row[1]);
                   x.debit = procDouble(row[2]);
                   x.lend = procDouble(row[3]);
                   byRecord[procText(row[0])] += x;
               }
               std::vector<Variant> ia{Variant(bid), Variant(bid)};
               const std::string iniOther = lbkOtherFilters(c, dim.column, ia);
               for (const auto& row : s.query(std::string("select t.") + dim.column +
                                                  ", sum(t.DebitYe0 - t.LendYe0) from d_cw_AssistIni t"
                                                  " where substr(t.BId, 1, length(?)) = ?" +
                                                  iniOther + " group by t." + dim.column,
                                              ia)
                                          .rows) {
                   LbkSums x;
                   x.before = procDouble(row[1]);
                   byRecord[procText(row[0])] += x;
               }
               // The receivable and payable accounts (their sub-account the
               // bills are booked to, when split) hold the partners'
               // openings, which no voucher line carries: each partner's
               // opening movement is its opening in these books.
               if (std::string(dim.column) == "Uid") {
                   std::string side;
                   if (SystemAccountOf(s, ReceivableAccount).booked().compare(0, bid.size(), bid) == 0)
                       side = "t.YSAmount";
                   if (SystemAccountOf(s, PayableAccount).booked().compare(0, bid.size(), bid) == 0)
                       side += (side.empty() ? "" : " ") + std::string("- t.YFAmount");
                   if (!side.empty()) {
                       std::vector<Variant> oa;
                       const std::string openOther = lbkOtherFilters(c, dim.column, oa);
                       for (const auto& row : s.query("select t.Uid, sum(" + side + ") from d_ArapMove t"
                                                      " where t.BilId = 0 and t.BilType = 0" + openOther + " group by t.Uid",
                                                      oa)
                                                  .rows) {
                           LbkSums x;
                           x.before = procDouble(row[1]);
                           byRecord[procText(row[0])] += x;
                       }
                   }
               }
               std::string where;
               std::vector<Variant> ra;
               if (flat) {
                   where = "SonNum = 0";
                   if (!group.empty()) {
                       where += " and substr(Id, 1, length(?)) = ? and Id <> ?";
                       ra = {Variant(group), Variant(group), Variant(group)};
                   }
               } else {
                   where = "ParId = ?";
                   ra = {Variant(group.empty() ? std::string("00000") : group)};
               }
               // 停用 records come too: one is left out only when it has no figures.
               for (const auto& row : s.query(std::string("select Id, SonNum, PersonCode, FullName, deleted from ") + dim.table +
                                                  " where Id <> '00000' and " + where + " order by PersonCode, Id",
                                              ra)
                                          .rows) {
                   const std::string id = procText(row[0]);
                   LbkSums t;
                   for (auto it = byRecord.lower_bound(id); it != byRecord.end() && it->first.compare(0, id.size(), id) == 0; ++it)
                       t += it->second;
                   if (procInt(row[4]) != 0 && !lbkAnyFigure({t.before, t.debit, t.lend}))
                       continue;
                   out.rows.push_back({Variant(procInt(row[1])), Variant(procText(row[2])), Variant(procText(row[3])),
                                       Variant(procRound2(t.before)), Variant(procRound2(t.debit)), Variant(procRound2(t.lend)),
                                       Variant(id)});
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});

    r.add({"D_CW_FeiYongBookDetail",
           {{"@cMode", DataType::String, 1},
            {"@Bid", DataType::String, 50},
            {"@DId", DataType::String, 50},
            {"@UId", DataType::String, 50},
            {"@EId", DataType::String, 50},
            {"@szBeginDate", DataType::String, 10},
            {"@szEndDate", DataType::String, 10}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string bid = procText(c["@Bid"]);
               std::vector<Variant> args{Variant(bid), Variant(bid), Variant(procText(c["@szBeginDate"])),
                                         Variant(procText(c["@szEndDate"]))};
               const std::string other = lbkOtherFilters(c, "", args);
               ResultSet out = s.query(
                   "select ifnull(b.PersonCode, '') as bPersonCode, ifnull(b.FullName, '') as bFullname,"
                   " ifnull(u.FullName, '') as uFullname, ifnull(e.FullName, '') as eFullname,"
                   " ifnull(d.FullName, '') as dFullname, t.memo as Assistant, h.summary as Summary,"
                   " t.debit as Debit, t.lend as Credit, t.BilId as BilId"
                   " from d_cw_Account t join d_CW_Bilndx h on h.BilId = t.BilId left join d_Bursary b on b.Id = t.BId"
                   " left join d_Utype u on u.Id = t.Uid and t.Uid <> '' left join d_Employee e on e.Id = t.Eid and t.Eid <> ''"
                   " left join d_Department d on d.Id = t.Did and t.Did <> ''"
                   " where h.draft = 2 and substr(t.BId, 1, length(?)) = ? and t.Date >= ? and t.Date <= ?" +
                       other + " order by t.Date, h.counttype, h.No, t.BilId, t.LineNo, t.Rec",
                   args);
               c.setResult(std::move(out));
               return bid.empty() ? -1 : 0;
           },
           true});

    r.add({"d_cw_ModifyAccountInit",
           {{"@DebitYe0", DataType::Float},
            {"@LendYe0", DataType::Float},
            {"@Debit0", DataType::Float},
            {"@Lend0", DataType::Float},
            {"@debitlend", DataType::Float},
            {"@szId", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string id = procText(c["@szId"]);
               LbkAccount acc;
               if (!lbkLoadAccount(s, id, acc))
                   return kLedgerInitNoAccount;
               if (acc.sons != 0)
                   return kLedgerInitNotLeaf;
               const bool started =
                   procInt(s.scalar("select SValue from d_SystemData where SName = 'Iniover'")) == 1;
               // Kept at the set's amount digits, as the trade side's
               // opening windows keep theirs.
               const int digits = SystemDigits(s, "AmountDigit");
               const auto amount = [digits](double x) { return procRoundTo(x, digits); };
               s.savepoint("karst_ledger_init");
               try {
                   if (started) {
                       s.exec("update d_Bursary set DebitLend = ? where Id = ?",
                              {Variant(amount(procDouble(c["@debitlend"]))), Variant(id)});
                   } else {
                       const double net = amount(procDouble(c["@DebitYe0"])) - amount(procDouble(c["@LendYe0"]));
                       const bool debitSide = acc.dc != "C";
                       s.exec("update d_Bursary set DebitYe0 = ?, LendYe0 = ?, Debit0 = ?, Lend0 = ?, DebitLend = ? where Id = ?",
                              {Variant(debitSide ? net : 0.0), Variant(debitSide ? 0.0 : -net),
                               Variant(amount(procDouble(c["@Debit0"]))), Variant(amount(procDouble(c["@Lend0"]))),
                               Variant(amount(procDouble(c["@debitlend"]))), Variant(id)});
                   }
                   // Every ancestor holds the sums of its leaves, on its own side.
                   std::vector<std::string> touched{id};
                   for (size_t n = 5; n < id.size(); n += 5) {
                       const std::string parent = id.substr(0, n);
                       const ResultSet r = s.query(
                           "select sum(DebitYe0 - LendYe0), sum(Debit0), sum(Lend0), sum(DebitLend) from d_Bursary"
                           " where SonNum = 0 and substr(Id, 1, length(?)) = ? and Id <> ?",
                           {Variant(parent), Variant(parent), Variant(parent)});
                       LbkAccount p;
                       if (!lbkLoadAccount(s, parent, p))
                           continue;
                       const double net = amount(procDouble(r.rows[0][0]));
                       const bool debitSide = p.dc != "C";
                       s.exec("update d_Bursary set DebitYe0 = ?, LendYe0 = ?, Debit0 = ?, Lend0 = ?, DebitLend = ? where Id = ?",
                              {Variant(debitSide ? net : 0.0), Variant(debitSide ? 0.0 : -net),
                               Variant(amount(procDouble(r.rows[0][1]))), Variant(amount(procDouble(r.rows[0][2]))),
                               Variant(amount(procDouble(r.rows[0][3]))), Variant(parent)});
                       touched.push_back(parent);
                   }
                   if (!started)
                       BalanceOpeningCapital(s);
                   lbkSetCloseColumns(s, touched);
               } catch (...) {
                   s.rollbackToSavepoint("karst_ledger_init");
                   s.releaseSavepoint("karst_ledger_init");
                   throw;
               }
               s.releaseSavepoint("karst_ledger_init");
               return 0;
           }});

    r.add({"d_cw_MultiBook",
           {{"@Mode", DataType::String, 1},
            {"@Bid", DataType::String, 50},
            {"@DateStart", DataType::String, 10},
            {"@DateEnd", DataType::String, 10},
            {"@PeriodStart", DataType::Integer},
            {"@PeriodEnd", DataType::Integer},
            {"@HaveVoucher", DataType::Integer},
            {"@YE", DataType::Float, 0, ParamDirection::InputOutput},
            {"@Direction", DataType::String, 10, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string bid = procText(c["@Bid"]);
               const bool include = procInt(c["@HaveVoucher"]) != 0;
               ResultSet out;
               out.columns = {lbkCol("Id"),   lbkCol("FullName"), lbkCol("BilCode"), lbkCol("Date"),
                              lbkCol("TypeName"), lbkCol("Memo"), lbkCol("ADebit", DataType::Float),
                              lbkCol("ALend", DataType::Float), lbkCol("BilId", DataType::Integer),
                              lbkCol("Debit", DataType::Float), lbkCol("Lend", DataType::Float)};
               LbkAccount acc;
               std::string begin, end;
               if (!lbkLoadAccount(s, bid, acc) || acc.sons == 0 ||
                   !lbkRangeDates(s, procText(c["@DateStart"]), procText(c["@DateEnd"]), procInt(c["@PeriodStart"]),
                                  procInt(c["@PeriodEnd"]), begin, end)) {
                   c.setResult(std::move(out));
                   return -1;
               }
               double before = 0;
               for (const auto& [id, x] : lbkBeforeSums(s, bid, begin, include))
                   before += x.before;
               const double net = acc.ye0 - acc.le0 + before;
               c.set("@YE", Variant(procRound2(acc.dc == "C" ? -net : net)));
               c.set("@Direction", Variant(std::string(acc.dc == "C" ? "贷方" : "借方")));
               std::vector<std::pair<std::string, std::string>> subs;
               for (const auto& row : s.query(std::string("select Id, FullName from d_Bursary where ParId = ? and ") +
                                                  kLbkShownSubAccount + " order by PersonCode, Id",
                                              {Variant(bid)})
                                          .rows)
                   subs.emplace_back(procText(row[0]), procText(row[1]));
               if (UpperCase(procText(c["@Mode"])) == "B") {
                   for (const auto& [id, name] : subs)
                       out.rows.push_back({Variant(id), Variant(name), Variant(""), Variant(""), Variant(""), Variant(""),
                                           Variant(0.0), Variant(0.0), Variant(0), Variant(0.0), Variant(0.0)});
                   c.setResult(std::move(out));
                   return 0;
               }
               const auto types = lbkTypeNames(s);
               LbkHeld hold;
               std::unordered_map<std::string, size_t> subAt;
               for (size_t i = 0; i < subs.size(); ++i)
                   subAt.emplace(subs[i].first, i);
               // The lines under the account in the range, read from the account
               // index alone (it carries the voucher, line and amounts); their
               // vouchers' headers are read after, once a voucher.
               struct Line {
                   long long bilId, lineNo, rec;
                   size_t sub; // position in `subs`, or npos for none
                   double debit, lend;
               };
               std::vector<Line> lines;
               {
                   std::vector<Variant> args{Variant(begin), Variant(end)};
                   const std::string under = lbkUnderSql("a.BId", bid, args);
                   // The lines of one account come together; its sub-account is
                   // looked up once for the run.
                   std::string lastBid;
                   size_t lastSub = std::string::npos;
                   bool haveLast = false;
                   s.queryEach("select a.BilId, a.BId, a.debit, a.lend, a.LineNo, a.Rec from d_cw_Account a"
                               " where a.Date >= ? and a.Date <= ?" + under,
                               args, [&](const RowReader& row) {
                                   if (!haveLast || !row.isText(1) || row.text(1) != lastBid) {
                                       // A line of the parent itself or of a deeper account counts for its sub-account.
                                       const std::string lineBid = lbkRowText(row, 1);
                                       const auto found = subAt.find(lineBid.substr(0, std::min(lineBid.size(), bid.size() + 5)));
                                       lastSub = found == subAt.end() ? std::string::npos : found->second;
                                       haveLast = row.isText(1);
                                       lastBid.assign(row.text(1));
                                   }
                                   lines.push_back({lbkRowInt(row, 0), lbkRowInt(row, 4), lbkRowInt(row, 5), lastSub,
                                                    lbkRowDouble(row, 2), lbkRowDouble(row, 3)});
                                   hold(sizeof(Line));
                               });
               }

               // A voucher's lines in their order (line number, then as stored),
               // each voucher's lines together.
               std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) {
                   return std::tie(x.bilId, x.lineNo, x.rec) < std::tie(y.bilId, y.lineNo, y.rec);
               });
               std::vector<long long> ids;
               std::vector<size_t> firstLine; // of each voucher in `ids`, and the end
               for (size_t i = 0; i < lines.size(); ++i)
                   if (ids.empty() || ids.back() != lines[i].bilId) {
                       ids.push_back(lines[i].bilId);
                       firstLine.push_back(i);
                   }
               firstLine.push_back(lines.size());

               // A voucher's date is shown as its entry's text, made once per
               // distinct date.
               LbkDates<std::string> dates;
               struct Head {
                   LbkDates<std::string>::Entry* date = nullptr; // null: a voucher the book does not count
                   long long type = 0, number = 0;
                   std::string summary;
               };
               std::vector<Head> heads(ids.size());
               {
                   // The voucher date is read as stored ("+h.Date"), the key the
                   // vouchers are ordered by; a stored text is looked up as it
                   // stands, and only a new date is read as a value.
                   lbkVoucherHeads(s, ids, include, "+h.Date, h.counttype, h.No, h.summary", [&](size_t at, const RowReader& row) {
                       Head& h = heads[at];
                       auto& date = dates.of(row, 1);
                       if (!date.made) {
                           date.shown = lbkDateText(row.value(1));
                           date.made = true;
                       }
                       h.date = &date;
                       h.type = lbkRowInt(row, 2);
                       h.number = lbkRowInt(row, 3);
                       h.summary = lbkRowText(row, 4);
                       hold(sizeof(Head) + h.summary.size());
                   });
               }

               dates.rank();
               // The book's order: voucher date, type, number, voucher.
               struct VoucherKey {
                   size_t date;
                   long long type, number, bilId;
                   size_t at;
               };
               std::vector<VoucherKey> order;
               order.reserve(ids.size());
               for (size_t i = 0; i < ids.size(); ++i)
                   if (heads[i].date)
                       order.push_back({heads[i].date->rank, heads[i].type, heads[i].number, ids[i], i});
               std::sort(order.begin(), order.end(), [](const VoucherKey& x, const VoucherKey& y) {
                   return std::tie(x.date, x.type, x.number, x.bilId) < std::tie(y.date, y.type, y.number, y.bilId);
               });

               // A voucher's amounts on the sub-accounts it touches, by their
               // position in `subs`; a voucher touches few of them.
               struct SubAmount {
                   size_t sub;
                   double debit, lend;
               };
               std::vector<SubAmount> bySub;
               out.rows.reserve(order.size() + subs.size());
               // Every voucher lists the sub-accounts it touches, in the order of
               // `subs`; the first lists them all.
               for (size_t i = 0; i < order.size(); ++i) {
                   const size_t at = order[i].at;
                   Head& h = heads[at];
                   double debit = 0, lend = 0;
                   bySub.clear();
                   for (size_t k = firstLine[at]; k < firstLine[at + 1]; ++k) {
                       const Line& line = lines[k];
                       debit += line.debit;
                       lend += line.lend;
                       if (line.sub == std::string::npos)
                           continue;
                       auto sub = std::find_if(bySub.begin(), bySub.end(), [&line](const SubAmount& x) { return x.sub == line.sub; });
                       if (sub == bySub.end())
                           sub = bySub.insert(std::upper_bound(bySub.begin(), bySub.end(), line.sub,
                                                               [](size_t key, const SubAmount& x) { return key < x.sub; }),
                                              SubAmount{line.sub, 0, 0});
                       sub->debit += line.debit;
                       sub->lend += line.lend;
                   }
                   auto t = types.find(h.type);
                   const std::string type = (t == types.end() || t->second.empty() ? std::string() : t->second + "_") + std::to_string(h.number);
                   const std::string code = std::to_string(ids[at]);
                   const double voucherDebit = procRound2(debit), voucherLend = procRound2(lend);
                   auto addRow = [&](size_t sub, double subDebit, double subLend) {
                       std::vector<Variant> row;
                       row.reserve(11);
                       row.emplace_back(subs[sub].first);
                       row.emplace_back(subs[sub].second);
                       row.emplace_back(code);
                       row.emplace_back(h.date->shown);
                       row.emplace_back(type);
                       row.emplace_back(h.summary);
                       row.emplace_back(voucherDebit);
                       row.emplace_back(voucherLend);
                       row.emplace_back(ids[at]);
                       row.emplace_back(procRound2(subDebit));
                       row.emplace_back(procRound2(subLend));
                       hold(sizeof(row) + row.size() * sizeof(Variant) + subs[sub].first.size() + subs[sub].second.size() +
                            code.size() + h.date->shown.size() + type.size() + h.summary.size());
                       out.rows.push_back(std::move(row));
                   };
                   if (i == 0) {
                       for (size_t k = 0; k < subs.size(); ++k) {
                           const auto it = std::find_if(bySub.begin(), bySub.end(), [k](const SubAmount& x) { return x.sub == k; });
                           addRow(k, it == bySub.end() ? 0.0 : it->debit, it == bySub.end() ? 0.0 : it->lend);
                       }
                       continue;
                   }
                   for (const SubAmount& x : bySub)
                       addRow(x.sub, x.debit, x.lend);
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});

    r.add({"d_cw_MultiBookYe",
           {{"@Bid", DataType::String, 50},
            {"@DateStart", DataType::String, 10},
            {"@PeriodStart", DataType::Integer},
            {"@HaveVoucher", DataType::Integer},
            {"@Debit", DataType::Float, 0, ParamDirection::InputOutput},
            {"@Lend", DataType::Float, 0, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string bid = procText(c["@Bid"]);
               const bool include = procInt(c["@HaveVoucher"]) != 0;
               ResultSet out;
               out.columns = {lbkCol("Id"), lbkCol("YE", DataType::Float)};
               LbkAccount acc;
               std::string begin, end;
               if (!lbkLoadAccount(s, bid, acc) ||
                   !lbkRangeDates(s, procText(c["@DateStart"]), "", procInt(c["@PeriodStart"]), 0, begin, end)) {
                   c.setResult(std::move(out));
                   return -1;
               }
               const auto sums = lbkRollUp(lbkBeforeSums(s, bid, begin, include));
               const auto own = sums.find(bid);
               const LbkSums t = own == sums.end() ? LbkSums{} : own->second;
               c.set("@Debit", Variant(procRound2(acc.d0 + t.beforeDebit)));
               c.set("@Lend", Variant(procRound2(acc.l0 + t.beforeLend)));
               for (const auto& row : s.query(std::string("select Id, DebitYe0 - LendYe0 from d_Bursary where ParId = ? and ") +
                                                  kLbkShownSubAccount + " order by PersonCode, Id",
                                              {Variant(bid)})
                                          .rows) {
                   const std::string id = procText(row[0]);
                   const auto it = sums.find(id);
                   const double net = procDouble(row[1]) + (it == sums.end() ? 0.0 : it->second.before);
                   out.rows.push_back({Variant(id), Variant(procRound2(acc.dc == "C" ? -net : net))});
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});
}

namespace {
const bool ledgerBookRegistered = [] {
    RegisterLedgerBookProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
