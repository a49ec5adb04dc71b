#include "LedgerBookProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

Column lbkCol(const char* name, DataType t = DataType::String) { return Column{name, t}; }

// Lines of stored vouchers under one account (its id a prefix of the
// line's account) and, when `include` is 0, of posted vouchers only.
// The caller appends its own conditions; the three parameters come first.
const char* const kLbkLineFrom = " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                 " where h.draft = 2 and substr(a.BId, 1, length(?)) = ? and (? = 1 or h.Accounter <> '')";

std::vector<Variant> lbkLineArgs(const std::string& bid, bool include)
{
    return {Variant(bid), Variant(bid), Variant(include ? 1 : 0)};
}

// The same, where `include` 0 leaves out vouchers without the cashier's
// signature instead of unposted ones.
std::string lbkSignedFrom()
{
    return " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
           " where h.draft = 2 and substr(a.BId, 1, length(?)) = ? and (? = 1 or h.Casher <> '')";
}

struct LbkAccount {
    std::string id, code, name, dc;
    int sons = 0;
    double ye0 = 0, le0 = 0, d0 = 0, l0 = 0, pl = 0;
};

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
// sub-accounts of `last`); a blank end leaves that side open.
std::vector<LbkAccount> lbkAccountRange(Session& s, const std::string& first, const std::string& last)
{
    LbkAccount a, b;
    const std::string from = lbkLoadAccount(s, first, a) ? a.code : std::string();
    const std::string to = lbkLoadAccount(s, last, b) ? b.code : std::string();
    std::vector<LbkAccount> out;
    for (const auto& row : s.query("select Id, PersonCode, FullName, DC, SonNum, DebitYe0, LendYe0, Debit0, Lend0, DebitLend"
                                   " from d_Bursary where Id <> '00000' and deleted = 0 order by PersonCode, Id")
                               .rows) {
        LbkAccount x{procText(row[0]), procText(row[1]), procText(row[2]), UpperCase(procText(row[3])),
                     static_cast<int>(procInt(row[4])), procDouble(row[5]), procDouble(row[6]), procDouble(row[7]), procDouble(row[8]),
                     procDouble(row[9])};
        if (!from.empty() && x.code < from)
            continue;
        if (!to.empty() && x.code > to && x.code.compare(0, to.size(), to) != 0)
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
std::map<std::string, LbkSums> lbkSums(Session& s, const std::string& under, const std::string& begin,
                                       const std::string& end, bool include)
{
    std::vector<Variant> args{Variant(begin), Variant(begin), Variant(begin), Variant(begin), Variant(end), Variant(begin),
                              Variant(end),   Variant(end),   Variant(end)};
    for (auto& v : lbkLineArgs(under, include))
        args.push_back(v);
    std::map<std::string, LbkSums> out;
    // "+a.BId": the lines are read in table order and grouped after; walking
    // the account index instead costs one random read of a line per entry.
    for (const auto& row :
         s.query("select a.BId, sum(case when a.Date < ? then a.debit - a.lend else 0 end),"
                 " sum(case when a.Date < ? then a.debit else 0 end), sum(case when a.Date < ? then a.lend else 0 end),"
                 " sum(case when a.Date >= ? and a.Date <= ? then a.debit else 0 end),"
                 " sum(case when a.Date >= ? and a.Date <= ? then a.lend else 0 end),"
                 " sum(case when a.Date <= ? then a.debit else 0 end), sum(case when a.Date <= ? then a.lend else 0 end)" +
                     std::string(kLbkLineFrom) + " group by +a.BId",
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

std::map<long long, std::string> lbkTypeNames(Session& s)
{
    std::map<long long, std::string> out;
    for (const auto& row : s.query("select Id, Name from d_cw_CountType").rows)
        out[procInt(row[0])] = procText(row[1]);
    return out;
}

// The detail ledger and the two journals: mode 1 the side and the opening,
// mode 2 the year's movements before the range, mode 0 the lines.
int lbkAccountBook(ProcCall& c, bool cashier)
{
    Session& s = c.session();
    const std::string bid = procText(c["@szAccount"]);
    const std::string begin = procText(c["@szBeginDate"]), end = procText(c["@szEndDate"]);
    const bool include = procInt(c["@nInclude"]) != 0;
    const long long mode = procInt(c["@nMode"]);
    const std::string from = cashier ? lbkSignedFrom() : std::string(kLbkLineFrom);
    LbkAccount acc;
    const bool known = lbkLoadAccount(s, bid, acc);
    ResultSet out;
    if (mode == 1) {
        out.columns = {lbkCol("DC"), lbkCol("QC", DataType::Float)};
        if (known) {
            std::vector<Variant> args{Variant(begin)};
            for (auto& v : lbkLineArgs(bid, include))
                args.push_back(v);
            const double net = acc.ye0 - acc.le0 + procDouble(s.scalar("select sum(a.debit - a.lend)" + from + " and a.Date < ?",
                                                                  {args[1], args[2], args[3], args[0]}));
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
            const ResultSet r = s.query("select sum(a.debit), sum(a.lend)" + from + " and a.Date < ?",
                                        {Variant(bid), Variant(bid), Variant(include ? 1 : 0), Variant(begin)});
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
    const std::vector<Variant> args{Variant(bid), Variant(bid), Variant(include ? 1 : 0), Variant(begin), Variant(end)};
    const ResultSet lines = s.query(
        "select a.period, a.Date, h.counttype, h.No, h.summary, a.memo, a.debit, a.lend, a.BilId, h.Red, h.RedOld,"
        " ifnull(u.FullName, ''), ifnull(e.FullName, ''), ifnull(d.FullName, ''), coalesce(c.FullName, case when h.Casher = '00000' then '系统管理员' else '' end)" +
            std::string(" from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                        " left join d_Utype u on u.Id = a.Uid and a.Uid <> '' left join d_Employee e on e.Id = a.Eid and a.Eid <> ''"
                        " left join d_Department d on d.Id = a.Did and a.Did <> '' left join d_Employee c on c.Id = h.Casher and h.Casher <> ''") +
            from.substr(from.find(" where")) + " and a.Date >= ? and a.Date <= ?" +
            " order by a.Date, h.counttype, h.No, a.BilId, a.LineNo, a.Rec",
        args);
    // Counter accounts: the lines of the same voucher outside the account,
    // on the other side when there are such lines.
    struct Other {
        std::string bid, code, name;
        double debit, lend;
    };
    std::map<long long, std::vector<Other>> others;
    // The chart is small: its codes and names are read once rather than
    // looked up for every counter line.
    std::map<std::string, std::pair<std::string, std::string>> chart;
    for (const auto& row : s.query("select Id, PersonCode, FullName from d_Bursary").rows)
        chart[procText(row[0])] = {procText(row[1]), procText(row[2])};
    for (const auto& row : s.query("select a.BilId, a.BId, a.debit, a.lend from d_cw_Account a where a.BilId in"
                                   " (select a.BilId" +
                                       from + " and a.Date >= ? and a.Date <= ?) and substr(a.BId, 1, length(?)) <> ?"
                                              " order by a.BilId, a.LineNo, a.Rec",
                                   {args[0], args[1], args[2], args[3], args[4], Variant(bid), Variant(bid)})
                              .rows) {
        const std::string other = procText(row[1]);
        const auto named = chart.find(other);
        others[procInt(row[0])].push_back({other, named == chart.end() ? std::string() : named->second.first,
                                           named == chart.end() ? std::string() : named->second.second, procDouble(row[2]),
                                           procDouble(row[3])});
    }
    for (const auto& row : lines.rows) {
        const long long id = procInt(row[8]);
        const double debit = procDouble(row[6]), lend = procDouble(row[7]);
        std::string memo = procText(row[5]);
        std::string names;
        for (int i : {11, 12, 13}) {
            const std::string n = procText(row[i]);
            if (!n.empty())
                names += (names.empty() ? "" : "/") + n;
        }
        if (!names.empty())
            memo += (memo.empty() ? "" : " ") + std::string("[") + names + "]";
        std::string codes, all;
        std::set<std::string> seen;
        const auto& list = others[id];
        bool opposite = false;
        for (const auto& o : list)
            if ((debit != 0 && o.lend != 0) || (lend != 0 && o.debit != 0))
                opposite = true;
        for (const auto& o : list) {
            if (opposite && !((debit != 0 && o.lend != 0) || (lend != 0 && o.debit != 0)))
                continue;
            if (!seen.insert(o.bid).second)
                continue;
            codes += (codes.empty() ? "" : ",") + o.code;
            all += (all.empty() ? "" : ",") + o.code + " " + o.name;
        }
        std::vector<Variant> r{row[0], row[1], row[2], row[3], Variant(procText(row[4])), Variant(memo), Variant(debit),
                               Variant(lend), Variant(id), Variant(codes), Variant(all), row[9], row[10]};
        if (cashier)
            r.push_back(Variant(procText(row[14])));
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
               const auto sums = lbkRollUp(lbkSums(s, "", begin, end, procInt(c["@nInclude"]) != 0));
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
               std::map<std::string, std::vector<double>> leaves;
               for (const auto& row : s.query("select a.BId, a.period, sum(a.debit), sum(a.lend)" + std::string(kLbkLineFrom) +
                                                  " group by +a.BId, a.period",
                                              lbkLineArgs("", procInt(c["@nInclude"]) != 0))
                                          .rows) {
                   const long long p = procInt(row[1]);
                   if (p < 1 || p > 12)
                       continue;
                   auto& v = leaves[procText(row[0])];
                   v.resize(26, 0.0);
                   v[static_cast<size_t>(p)] += procDouble(row[2]);
                   v[static_cast<size_t>(p) + 13] += procDouble(row[3]);
               }
               std::map<std::string, std::vector<double>> totals;
               for (const auto& [id, v] : leaves)
                   for (size_t n = 5; n <= id.size(); n += 5) {
                       auto& t = totals[id.substr(0, n)];
                       t.resize(26, 0.0);
                       for (size_t i = 0; i < v.size(); ++i)
                           t[i] += v[i];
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
               for (const auto& row : s.query(std::string("select Id, SonNum, PersonCode, FullName from ") + dim.table +
                                                  " where deleted = 0 and Id <> '00000' and " + where + " order by PersonCode, Id",
                                              ra)
                                          .rows) {
                   const std::string id = procText(row[0]);
                   LbkSums t;
                   for (auto it = byRecord.lower_bound(id); it != byRecord.end() && it->first.compare(0, id.size(), id) == 0; ++it)
                       t += it->second;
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
               s.savepoint("karst_ledger_init");
               try {
                   if (started) {
                       s.exec("update d_Bursary set DebitLend = ? where Id = ?",
                              {Variant(procRound2(procDouble(c["@debitlend"]))), Variant(id)});
                   } else {
                       const double net = procRound2(procDouble(c["@DebitYe0"]) - procDouble(c["@LendYe0"]));
                       const bool debitSide = acc.dc != "C";
                       s.exec("update d_Bursary set DebitYe0 = ?, LendYe0 = ?, Debit0 = ?, Lend0 = ?, DebitLend = ? where Id = ?",
                              {Variant(debitSide ? net : 0.0), Variant(debitSide ? 0.0 : -net),
                               Variant(procRound2(procDouble(c["@Debit0"]))), Variant(procRound2(procDouble(c["@Lend0"]))),
                               Variant(procRound2(procDouble(c["@debitlend"]))), Variant(id)});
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
                       const double net = procRound2(procDouble(r.rows[0][0]));
                       const bool debitSide = p.dc != "C";
                       s.exec("update d_Bursary set DebitYe0 = ?, LendYe0 = ?, Debit0 = ?, Lend0 = ?, DebitLend = ? where Id = ?",
                              {Variant(debitSide ? net : 0.0), Variant(debitSide ? 0.0 : -net),
                               Variant(procRound2(procDouble(r.rows[0][1]))), Variant(procRound2(procDouble(r.rows[0][2]))),
                               Variant(procRound2(procDouble(r.rows[0][3]))), Variant(parent)});
                       touched.push_back(parent);
                   }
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
               const double before = procDouble(s.scalar("select sum(a.debit - a.lend)" + std::string(kLbkLineFrom) + " and a.Date < ?",
                                                     {Variant(bid), Variant(bid), Variant(include ? 1 : 0), Variant(begin)}));
               const double net = acc.ye0 - acc.le0 + before;
               c.set("@YE", Variant(procRound2(acc.dc == "C" ? -net : net)));
               c.set("@Direction", Variant(std::string(acc.dc == "C" ? "贷方" : "借方")));
               std::vector<std::pair<std::string, std::string>> subs;
               for (const auto& row : s.query("select Id, FullName from d_Bursary where ParId = ? and deleted = 0 order by PersonCode, Id",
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
               struct Voucher {
                   long long id;
                   std::string date, type, memo;
                   double debit = 0, lend = 0;
                   std::map<std::string, std::pair<double, double>> bySub;
               };
               std::vector<Voucher> vouchers;
               for (const auto& row : s.query("select a.BilId, h.Date, h.counttype, h.No, h.summary, a.BId, a.debit, a.lend" +
                                                  std::string(kLbkLineFrom) +
                                                  " and a.Date >= ? and a.Date <= ? order by h.Date, h.counttype, h.No, a.BilId, a.LineNo",
                                              {Variant(bid), Variant(bid), Variant(include ? 1 : 0), Variant(begin), Variant(end)})
                                          .rows) {
                   const long long id = procInt(row[0]);
                   if (vouchers.empty() || vouchers.back().id != id) {
                       auto t = types.find(procInt(row[2]));
                       const std::string prefix = t == types.end() || t->second.empty() ? std::string() : t->second + "_";
                       vouchers.push_back({id, procText(row[1]), prefix + std::to_string(procInt(row[3])), procText(row[4]), 0, 0, {}});
                   }
                   Voucher& v = vouchers.back();
                   const double d = procDouble(row[6]), l = procDouble(row[7]);
                   v.debit += d;
                   v.lend += l;
                   // A line of the parent itself or of a deeper account counts for its sub-account.
                   auto& sub = v.bySub[procText(row[5]).substr(0, std::min(procText(row[5]).size(), bid.size() + 5))];
                   sub.first += d;
                   sub.second += l;
               }
               for (size_t i = 0; i < vouchers.size(); ++i) {
                   const Voucher& v = vouchers[i];
                   for (const auto& [id, name] : subs) {
                       auto it = v.bySub.find(id);
                       if (it == v.bySub.end() && i > 0)
                           continue;
                       const auto amounts = it == v.bySub.end() ? std::pair<double, double>{0, 0} : it->second;
                       out.rows.push_back({Variant(id), Variant(name), Variant(std::to_string(v.id)), Variant(v.date),
                                           Variant(v.type), Variant(v.memo), Variant(procRound2(v.debit)),
                                           Variant(procRound2(v.lend)), Variant(v.id), Variant(procRound2(amounts.first)),
                                           Variant(procRound2(amounts.second))});
                   }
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
               const auto sums = lbkRollUp(lbkSums(s, bid, begin, begin, include));
               const auto own = sums.find(bid);
               const LbkSums t = own == sums.end() ? LbkSums{} : own->second;
               c.set("@Debit", Variant(procRound2(acc.d0 + t.beforeDebit)));
               c.set("@Lend", Variant(procRound2(acc.l0 + t.beforeLend)));
               for (const auto& row : s.query("select Id, DebitYe0 - LendYe0 from d_Bursary where ParId = ? and deleted = 0"
                                              " order by PersonCode, Id",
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
