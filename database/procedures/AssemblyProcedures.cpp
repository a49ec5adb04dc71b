// Production templates and consignment. The consignment figures come from
// d_Commission (per kind, partner and goods: the openings Ini* and the
// current holding) and d_CommissionMove (the posted bills' movements,
// signed: receipts and sends positive, returns and settlements negative; a
// red reversal's movements are the original's negated under the same bill
// type, so a reversal nets into its own kind). Kind 'S' (goods received on
// consignment) is Type 1, 'W' (goods sent on consignment) is Type 2.
//
// Goods and partner ids hold digits only and a class's id is the prefix of
// everything under it, so a subtree is the id range [id, id + "~"). Values
// from the client are always bound, never pasted into SQL.
#include "AssemblyProcedures.h"
#include "OpeningProcedures.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// A date as "yyyy-mm-dd"; anything else (an empty date editor sends "0")
// means no bound.
std::string asDate(const Variant& v)
{
    const std::string t = procText(v);
    return t.size() == 10 && t[4] == '-' && t[7] == '-' ? t : std::string();
}

bool asAll(const std::string& id) { return id.empty() || id == "00000"; }

// " and <col> under the id" for a subtree; nothing for all. The prefix is
// compared as it stands: the ids' collation may ignore punctuation, so a
// range up to id + "~" is not safe here.
std::string asSubtree(const char* col, const std::string& id, std::vector<Variant>& args)
{
    if (asAll(id))
        return {};
    args.emplace_back(id);
    return std::string(" and substr(") + col + ", 1, " + std::to_string(id.size()) + ") = ?";
}

// Two subtrees, their arguments in the order of the text (the operands of
// one + are not evaluated in a fixed order).
std::string asSubtrees(const char* colA, const std::string& idA, const char* colB, const std::string& idB,
                       std::vector<Variant>& args)
{
    std::string out = asSubtree(colA, idA, args);
    out += asSubtree(colB, idB, args);
    return out;
}

int asKindType(const Variant& v)
{
    const std::string k = UpperCase(procText(v));
    return k == "W" || k == "2" ? 2 : 1;
}

Column asCol(const char* name, DataType t = DataType::String) { return Column{name, t, 0}; }
Column asNum(const char* name) { return Column{name, DataType::Float, 0}; }

ParamDef asStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}
ParamDef asIntParam(const char* name)
{
    return ParamDef{name, DataType::Integer, 0, ParamDirection::Input, Variant(0)};
}
ParamDef asFloatParam(const char* name)
{
    return ParamDef{name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)};
}

// A zero shows as Null, so that a filter "Num <> Null" hides it.
Variant asNullIfZero(double x) { return std::abs(x) < 1e-9 ? Variant::null() : Variant(x); }

// Figures per goods leaf (or partner), summed over the subtrees a level
// shows.
constexpr int AsFigCount = 10;
struct AsFig {
    double v[AsFigCount] = {};
    void add(const AsFig& o)
    {
        for (int i = 0; i < AsFigCount; ++i)
            v[i] += o.v[i];
    }
};
using AsFigMap = std::map<std::string, AsFig>;

AsFig asSumUnder(const AsFigMap& m, const std::string& id, bool isClass)
{
    AsFig out;
    if (!isClass) {
        const auto it = m.find(id);
        if (it != m.end())
            out = it->second;
        return out;
    }
    const std::string hi = id + "~";
    for (auto it = m.lower_bound(id); it != m.end() && it->first < hi; ++it)
        out.add(it->second);
    return out;
}

struct AsNode {
    std::string id, parId, code, name, standard, type, area, unit, tel;
    int sonNum = 0;
};

// Whether a leaf has any figure in the map.
bool asHolds(const AsFigMap& m, const std::string& id)
{
    const auto it = m.find(id);
    if (it == m.end())
        return false;
    for (double v : it->second.v)
        if (std::abs(v) >= 1e-9)
            return true;
    return false;
}

// Which leaves a level or list shows: those in use, and a stopped (停用)
// one only while `holds` says it has figures, so that goods still out on
// consignment are seen and a class row adds up to the rows under it.
using AsHolds = std::function<bool(const std::string&)>;
const char* const asLeafInUse = "(deleted = 0 or SonNum = 0)";

// One level of the goods tree under parId (tree view), or every goods leaf
// under it (list view; all goods when parId is empty).
std::vector<AsNode> asGoodsRows(Session& s, const std::string& parId, bool list, const AsHolds& holds)
{
    std::vector<Variant> args;
    std::string where;
    if (list) {
        where = " where SonNum = 0" + asSubtree("ID", parId, args);
    } else {
        where = std::string(" where ParId = ? and ") + asLeafInUse;
        args.emplace_back(parId.empty() ? std::string("00000") : parId);
    }
    const ResultSet rs = s.query("select ID, ParId, SonNum, PersonCode, FullName, Standard, Type, Area, Unit1, deleted"
                                 " from d_Goods" + where + " order by ID",
                                 args);
    std::vector<AsNode> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        if (procInt(r[9]) != 0 && !holds(procText(r[0])))
            continue;
        AsNode n;
        n.id = procText(r[0]);
        n.parId = procText(r[1]);
        n.sonNum = static_cast<int>(procInt(r[2]));
        n.code = procText(r[3]);
        n.name = procText(r[4]);
        n.standard = procText(r[5]);
        n.type = procText(r[6]);
        n.area = procText(r[7]);
        n.unit = procText(r[8]);
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<AsNode> asPartnerRows(Session& s, const std::string& parId, bool list, const AsHolds& holds)
{
    std::vector<Variant> args;
    std::string where;
    if (list) {
        where = " where SonNum = 0" + asSubtree("Id", parId, args);
    } else {
        where = std::string(" where ParId = ? and ") + asLeafInUse;
        args.emplace_back(parId.empty() ? std::string("00000") : parId);
    }
    const ResultSet rs =
        s.query("select Id, ParId, SonNum, PersonCode, FullName, deleted from d_Utype" + where + " order by Id", args);
    std::vector<AsNode> out;
    for (const auto& r : rs.rows) {
        if (procInt(r[5]) != 0 && !holds(procText(r[0])))
            continue;
        AsNode n;
        n.id = procText(r[0]);
        n.parId = procText(r[1]);
        n.sonNum = static_cast<int>(procInt(r[2]));
        n.code = procText(r[3]);
        n.name = procText(r[4]);
        out.push_back(std::move(n));
    }
    return out;
}

// Quantities (even places) to `numDigits`, amounts (odd places) to
// `amountDigits`; a figure that rounds to nothing is 0, never -0.
void asRoundFigures(AsFig& f, int numDigits, int amountDigits)
{
    for (int i = 0; i < AsFigCount; ++i)
        f.v[i] = procRoundTo(f.v[i], i % 2 == 0 ? numDigits : amountDigits) + 0.0;
}

// What a movement settled: a settlement's own amount, at its price
// (signed as the movement); a movement recorded without one (a settlement
// posted before the amount was kept) the value it took out of the holding.
std::string asSettled(const std::string& alias)
{
    return "case when " + alias + "SettleNum <> 0 then " + alias + "SettleAmount else " + alias + "Amount end";
}

// ---- consigned stock ----------------------------------------------------------------------

int commissionStockQuery(ProcCall& c)
{
    Session& s = c.session();
    const int type = asKindType(c["@cMode"]);
    const bool list = UpperCase(procText(c["@cType"])) == "L";
    const std::string parId = procText(c["@szParId"]);
    std::vector<Variant> args{Variant(type)};
    const std::string where = " where Type = ?" + asSubtrees("Uid", procText(c["@szUid"]), "Gid", parId, args);
    AsFigMap m;
    for (const auto& r :
         s.query("select Gid, sum(Num), sum(Amount), sum(CostAmount) from d_Commission" + where + " group by Gid", args)
             .rows) {
        AsFig& f = m[procText(r[0])];
        f.v[0] = procFloat(r[1]);
        f.v[1] = procFloat(r[2]);
        f.v[2] = procFloat(r[3]);
    }
    for (const AsNode& n : asGoodsRows(s, parId, list, [&m](const std::string& id) { return asHolds(m, id); })) {
        const AsFig f = asSumUnder(m, n.id, n.sonNum > 0);
        c.addRow({Variant(n.code), Variant(n.name), Variant(n.standard), Variant(n.type), Variant(n.area),
                  Variant(n.unit), asNullIfZero(f.v[0]), Variant(f.v[1]), Variant(f.v[2]), Variant(n.sonNum),
                  Variant(n.id)});
    }
    return 0;
}

// ---- settlement query ---------------------------------------------------------------------

// Per goods: 0/1 before the period (opening + earlier movements), 2/3
// received (41) or sent (51), 4/5 returned (42/52), 6/7 settled (43/53: at
// the settlement's price, as 2/3 are at the price received or sent at),
// 8/9 at the period's end (the value still held); 10 is the closing cost
// (kept separately).
int commissionJS(ProcCall& c)
{
    Session& s = c.session();
    const int type = asKindType(c["@ckind"]);
    const bool list = UpperCase(procText(c["@dispKind"])) == "L";
    const std::string parId = procText(c["@szParID"]);
    const std::string uid = procText(c["@szUid"]);
    const std::string begin = asDate(c["@szBeginDate"]);
    const std::string end = asDate(c["@szEndDate"]);
    const int fh = type == 1 ? 41 : 51, th = type == 1 ? 42 : 52, js = type == 1 ? 43 : 53;

    AsFigMap m;
    std::map<std::string, double> closingCost;
    {
        std::vector<Variant> args{Variant(type)};
        const std::string where = " where Type = ?" + asSubtrees("Uid", uid, "Gid", parId, args);
        for (const auto& r : s.query("select Gid, sum(IniNum), sum(IniAmount), sum(IniCostAmount) from d_Commission" +
                                         where + " group by Gid",
                                     args)
                                 .rows) {
            AsFig& f = m[procText(r[0])];
            f.v[0] = f.v[8] = procFloat(r[1]);
            f.v[1] = f.v[9] = procFloat(r[2]);
            closingCost[procText(r[0])] = procFloat(r[3]);
        }
    }
    {
        std::vector<Variant> args{Variant(begin), Variant(begin), Variant(fh), Variant(th), Variant(js), Variant(end),
                                  Variant(end), Variant(type)};
        std::string where = " where Type = ?" + asSubtrees("Uid", uid, "Gid", parId, args);
        if (!end.empty()) {
            where += " and Date <= ?";
            args.emplace_back(end);
        }
        const ResultSet rs = s.query(
            "select Gid, case when ? <> '' and Date < ? then 0 when BilType = ? then 1 when BilType = ? then 2"
            " when BilType = ? then 3 else 4 end as K, sum(Num), sum(Amount), sum(CostAmount),"
            " case when ? = '' or Date <= ? then 1 else 0 end, sum(" + asSettled("") + ") from d_CommissionMove" +
                where + " group by Gid, K",
            args);
        for (const auto& r : rs.rows) {
            AsFig& f = m[procText(r[0])];
            const long long k = procInt(r[1]);
            const double n = procFloat(r[2]), a = procFloat(r[3]), cost = procFloat(r[4]);
            f.v[8] += n;
            f.v[9] += a;
            closingCost[procText(r[0])] += cost;
            switch (k) {
            case 0: f.v[0] += n; f.v[1] += a; break;
            case 1: f.v[2] += n; f.v[3] += a; break;
            case 2: f.v[4] -= n; f.v[5] -= a; break;
            case 3: f.v[6] -= n; f.v[7] -= procFloat(r[6]); break;
            default: break; // price changes: only the closing value moves
            }
        }
    }
    AsFigMap costs;
    for (const auto& [g, v] : closingCost)
        costs[g].v[0] = v;
    const int digits = SystemDigits(s, "AmountDigit");
    const int numDigits = SystemDigits(s, "NumDigit");
    const auto price = [digits](double a, double n) {
        // No quantity: no unit price (blank rather than a division by zero).
        return std::abs(n) < 1e-9 ? Variant::null() : Variant(procRoundAbs(a / n, std::max(digits, 4)));
    };
    const AsHolds holds = [&m, &costs](const std::string& id) { return asHolds(m, id) || asHolds(costs, id); };
    for (const AsNode& n : asGoodsRows(s, parId, list, holds)) {
        AsFig f = asSumUnder(m, n.id, n.sonNum > 0);
        const AsFig cst = asSumUnder(costs, n.id, n.sonNum > 0);
        // The sums of many movements are kept at the set's digits, so that
        // goods settled to the last piece stand at 0 and not a hair off it
        // (the window's filters compare them with 0).
        asRoundFigures(f, numDigits, digits);
        std::vector<Variant> row{Variant(n.code), Variant(n.name)};
        for (int i = 0; i < AsFigCount; ++i)
            row.emplace_back(f.v[i]);
        row.emplace_back(procRoundTo(cst.v[0], digits));
        row.emplace_back(n.id);
        row.emplace_back(n.sonNum);
        row.push_back(price(f.v[3], f.v[2]));
        row.push_back(price(f.v[7], f.v[6]));
        c.addRow(std::move(row));
    }
    return 0;
}

// ---- value held per partner ---------------------------------------------------------------

int commissionUtype(ProcCall& c)
{
    Session& s = c.session();
    const int type = asKindType(c["@ckind"]);
    const bool list = UpperCase(procText(c["@dispKind"])) == "L";
    const std::string parId = procText(c["@szParID"]);
    std::vector<Variant> args{Variant(type)};
    const std::string where = " where Type = ?" + asSubtree("Uid", parId, args);
    AsFigMap m;
    for (const auto& r :
         s.query("select Uid, sum(Amount), sum(CostAmount) from d_Commission" + where + " group by Uid", args).rows) {
        AsFig& f = m[procText(r[0])];
        f.v[0] = procFloat(r[1]);
        f.v[1] = procFloat(r[2]);
    }
    for (const AsNode& n : asPartnerRows(s, parId, list, [&m](const std::string& id) { return asHolds(m, id); })) {
        const AsFig f = asSumUnder(m, n.id, n.sonNum > 0);
        c.addRow({Variant(n.code), Variant(n.name), Variant(f.v[0]), Variant(f.v[1]), Variant(n.id), Variant(n.sonNum)});
    }
    return 0;
}

// ---- detail ledgers -----------------------------------------------------------------------

// The movements behind one figure. A: every movement with the running
// holding from the one before the period; B: the settlements; C: per bill
// of the partner(s), with the running value from the one before the
// period; D: every movement.
int commissionDetail(ProcCall& c)
{
    Session& s = c.session();
    const std::string kindType = UpperCase(procText(c["@cType"]));
    const int type = asKindType(c["@cKind"]);
    const std::string gid = procText(c["@szGid"]);
    const std::string uid = procText(c["@szUid"]);
    const std::string begin = asDate(c["@szDateStart"]);
    const std::string end = asDate(c["@szDateEnd"]);

    std::vector<Variant> args{Variant(type)};
    std::string where = " where m.Type = ?" + asSubtrees("m.Gid", gid, "m.Uid", uid, args);
    std::string range;
    std::vector<Variant> rangeArgs;
    if (!begin.empty()) {
        range += " and m.Date >= ?";
        rangeArgs.emplace_back(begin);
    }
    if (!end.empty()) {
        range += " and m.Date <= ?";
        rangeArgs.emplace_back(end);
    }
    std::vector<Variant> all = args;
    all.insert(all.end(), rangeArgs.begin(), rangeArgs.end());
    const std::string joins = " from d_CommissionMove m left join d_Bilndx b on b.BilId = m.BilId"
                              " left join d_Goods g on g.ID = m.Gid left join d_Utype u on u.Id = m.Uid";
    const std::string billCols = ", m.BilId, coalesce(b.Red, 'F'), coalesce(b.RedOld, 'F')";

    // The holding before the period: the openings and earlier movements.
    const auto opening = [&](double& n, double& a, double& cost) {
        std::vector<Variant> oa{Variant(type)};
        const std::string ow = " where Type = ?" + asSubtrees("Gid", gid, "Uid", uid, oa);
        const auto ini = s.query("select coalesce(sum(IniNum), 0), coalesce(sum(IniAmount), 0),"
                                 " coalesce(sum(IniCostAmount), 0) from d_Commission" + ow,
                                 oa);
        n = procFloat(ini.rows[0][0]);
        a = procFloat(ini.rows[0][1]);
        cost = procFloat(ini.rows[0][2]);
        if (begin.empty())
            return;
        std::vector<Variant> ma = args;
        ma.emplace_back(begin);
        const auto mv = s.query("select coalesce(sum(m.Num), 0), coalesce(sum(m.Amount), 0), coalesce(sum(m.CostAmount), 0)"
                                " from d_CommissionMove m" + where + " and m.Date < ?",
                                ma);
        n += procFloat(mv.rows[0][0]);
        a += procFloat(mv.rows[0][1]);
        cost += procFloat(mv.rows[0][2]);
    };

    if (kindType == "C") {
        const ResultSet rs = s.query("select m.Date, coalesce(b.Number, ''), coalesce(b.Summary, ''),"
                                     " sum(case when m.Amount > 0 then m.Amount else 0 end),"
                                     " sum(case when m.Amount < 0 then -m.Amount else 0 end)" +
                                         billCols + joins + where + range +
                                         " group by m.BilId order by m.Date, m.BilId",
                                     all);
        double n = 0, a = 0, cost = 0;
        opening(n, a, cost);
        for (const auto& r : rs.rows) {
            const double inc = procFloat(r[3]), red = procFloat(r[4]);
            a += inc - red;
            c.result().rows.push_back({r[0], r[1], r[2], Variant(inc), Variant(red), Variant(a), r[5], r[6], r[7]});
        }
        return 0;
    }
    if (kindType == "B") {
        all.insert(all.begin() + 1, Variant(type == 1 ? 43 : 53));
        const ResultSet rs = s.query(
            "select coalesce(w.FullName, ''), coalesce(g.PersonCode, ''), coalesce(g.FullName, ''),"
            " coalesce(g.Standard, ''), coalesce(g.Type, ''), coalesce(g.Area, ''), coalesce(u.FullName, ''),"
            " coalesce(b.Number, ''), -m.Num, -(" + asSettled("m.") + "), -m.CostAmount" +
                billCols + joins + " left join d_Stock w on w.Id = b.Sid" +
                " where m.Type = ? and m.BilType = ?" + where.substr(std::string(" where m.Type = ?").size()) + range +
                " order by m.Date, m.BilId, m.Rec",
            all);
        for (const auto& r : rs.rows)
            c.result().rows.push_back(std::vector<Variant>(r.begin(), r.end()));
        return 0;
    }
    const ResultSet rs = s.query("select coalesce(g.PersonCode, ''), coalesce(b.Number, ''), coalesce(g.FullName, ''),"
                                 " coalesce(u.FullName, ''), coalesce(g.Standard, ''), coalesce(g.Type, ''),"
                                 " coalesce(g.Area, ''), m.Num, m.Amount, m.CostAmount" +
                                     billCols + joins + where + range + " order by m.Date, m.BilId, m.Rec",
                                 all);
    if (kindType == "D") {
        for (const auto& r : rs.rows)
            c.result().rows.push_back({r[0], r[1], r[2], r[4], r[5], r[6], r[3], r[7], r[8], r[9], r[10], r[11], r[12]});
        return 0;
    }
    // A: every row carries the running holding after it, so that the rows
    // left when reversals are filtered out still start from a true figure.
    double n = 0, a = 0, cost = 0;
    opening(n, a, cost);
    for (const auto& r : rs.rows) {
        n += procFloat(r[7]);
        a += procFloat(r[8]);
        cost += procFloat(r[9]);
        c.result().rows.push_back(
            {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], Variant(n), Variant(a), r[9], Variant(cost), r[10],
             r[11], r[12]});
    }
    return 0;
}

// ---- consigned goods per partner ----------------------------------------------------------

int commissionUGoods(ProcCall& c)
{
    Session& s = c.session();
    const int type = asKindType(c["@cKind"]);
    const std::string uid = procText(c["@szUid"]);
    const std::string gid = procText(c["@szGid"]);
    const std::string begin = asDate(c["@szDateStart"]);
    const std::string end = asDate(c["@szDateEnd"]);
    // Key: partner id + '|' + goods id; 0/1 the period's movement, 2/3 the
    // holding at the end date.
    std::map<std::string, AsFig> m;
    {
        std::vector<Variant> args{Variant(type)};
        const std::string where = " where Type = ?" + asSubtrees("Uid", uid, "Gid", gid, args);
        for (const auto& r :
             s.query("select Uid, Gid, IniNum, IniAmount from d_Commission" + where, args).rows) {
            AsFig& f = m[procText(r[0]) + "|" + procText(r[1])];
            f.v[2] += procFloat(r[2]);
            f.v[3] += procFloat(r[3]);
        }
    }
    {
        std::vector<Variant> args{Variant(begin), Variant(begin), Variant(type)};
        std::string where = " where Type = ?" + asSubtrees("Uid", uid, "Gid", gid, args);
        if (!end.empty()) {
            where += " and Date <= ?";
            args.emplace_back(end);
        }
        for (const auto& r : s.query("select Uid, Gid, case when ? = '' or Date >= ? then 1 else 0 end as P,"
                                     " sum(Num), sum(Amount) from d_CommissionMove" +
                                         where + " group by Uid, Gid, P",
                                     args)
                                 .rows) {
            AsFig& f = m[procText(r[0]) + "|" + procText(r[1])];
            if (procInt(r[2]) == 1) {
                f.v[0] += procFloat(r[3]);
                f.v[1] += procFloat(r[4]);
            }
            f.v[2] += procFloat(r[3]);
            f.v[3] += procFloat(r[4]);
        }
    }
    const int numDigits = SystemDigits(s, "NumDigit");
    const int amountDigits = SystemDigits(s, "AmountDigit");
    for (auto& [key, f] : m) {
        // The 委托 window shows these figures as they come: they are kept at
        // the set's digits, and a pair that nets to nothing is nothing.
        asRoundFigures(f, numDigits, amountDigits);
        if (f.v[0] == 0 && f.v[1] == 0 && f.v[2] == 0 && f.v[3] == 0)
            continue;
        const std::string u = key.substr(0, key.find('|'));
        const std::string g = key.substr(key.find('|') + 1);
        const auto ur = s.query("select PersonCode, FullName, Telephone from d_Utype where Id = ?", {Variant(u)});
        const auto gr = s.query("select PersonCode, FullName, Standard, Type, Unit1 from d_Goods where ID = ?", {Variant(g)});
        const auto cell = [](const ResultSet& rs, int i) { return rs.rows.empty() ? Variant("") : rs.rows[0][i]; };
        c.addRow({cell(ur, 0), cell(ur, 1), cell(ur, 2), cell(gr, 0), cell(gr, 1), cell(gr, 2), cell(gr, 3), cell(gr, 4),
                  Variant(f.v[0]), Variant(f.v[1]), Variant(f.v[2]), Variant(f.v[3]), Variant(u), Variant(g)});
    }
    return 0;
}

// ---- opening consigned stock --------------------------------------------------------------

bool asBooksStarted(Session& s)
{
    return procText(s.scalar("select SValue from d_SystemData where SName = 'Iniover'")) == "1";
}

int getIniCommission(ProcCall& c)
{
    Session& s = c.session();
    const int type = static_cast<int>(procInt(c["@type"])) == 2 ? 2 : 1;
    const std::string parId = procText(c["@parID"]);
    std::vector<Variant> args{Variant(type)};
    const std::string where = " where Type = ?" + asSubtrees("Uid", procText(c["@UId"]), "Gid", parId, args);
    AsFigMap m;
    for (const auto& r : s.query("select Gid, sum(IniNum), sum(IniAmount), sum(IniCostAmount) from d_Commission" + where +
                                     " group by Gid",
                                 args)
                             .rows) {
        AsFig& f = m[procText(r[0])];
        f.v[0] = procFloat(r[1]);
        f.v[1] = procFloat(r[2]);
        f.v[2] = procFloat(r[3]);
    }
    for (const AsNode& n : asGoodsRows(s, asAll(parId) ? std::string("00000") : parId, false,
                                       [&m](const std::string& id) { return asHolds(m, id); })) {
        const AsFig f = asSumUnder(m, n.id, n.sonNum > 0);
        c.addRow({Variant(n.code), Variant(n.name), Variant(n.standard), Variant(n.type), Variant(n.area), Variant(n.unit),
                  Variant(f.v[0]), Variant(f.v[1]), Variant(f.v[2]), Variant(n.parId), Variant(n.sonNum), Variant(n.id)});
    }
    return 0;
}

// Stores one goods' opening consigned figures with one partner. The
// current holding moves by the change of the opening, so movements already
// recorded stay counted.
int modifyIniCommission(ProcCall& c)
{
    Session& s = c.session();
    if (asBooksStarted(s))
        return IniCommissionBooksStarted;
    const std::string gid = procText(c["@Gid"]);
    const std::string uid = procText(c["@Uid"]);
    const int type = static_cast<int>(procInt(c["@TYPE"])) == 2 ? 2 : 1;
    const auto g = s.query("select SonNum, deleted from d_Goods where ID = ?", {Variant(gid)});
    if (g.rows.empty() || procInt(g.rows[0][0]) > 0 || procInt(g.rows[0][1]) != 0)
        return IniCommissionClassified;
    const auto u = s.query("select SonNum, deleted from d_Utype where Id = ?", {Variant(uid)});
    if (asAll(uid) || u.rows.empty() || procInt(u.rows[0][0]) > 0 || procInt(u.rows[0][1]) != 0)
        return IniCommissionBadPartner;
    // Kept at the set's digits, as the opening accounts that hold them are.
    const int amountDigits = SystemDigits(s, "AmountDigit");
    const double num = procRoundTo(procFloat(c["@Num"]), SystemDigits(s, "NumDigit"));
    const double amount = procRoundTo(procFloat(c["@Amount"]), amountDigits);
    double cost = type == 1 ? amount : procRoundTo(procFloat(c["@CostAmount"]), amountDigits);
    const bool zero = std::abs(num) < 1e-9 && std::abs(amount) < 1e-9;
    const bool positive = num > 1e-9 && amount > 1e-9;
    if (!zero && !positive)
        return IniCommissionBadFigures;
    if (type == 2 && num > 1e-9 && cost <= 1e-9)
        return IniCommissionBadFigures;
    if (zero)
        cost = 0;
    if (procInt(s.scalar("select count(*) from d_Commission where Type = ? and Uid = ? and Gid = ?",
                       {Variant(type), Variant(uid), Variant(gid)})) == 0)
        s.exec("insert into d_Commission (Uid, Gid, Type) values (?, ?, ?)", {Variant(uid), Variant(gid), Variant(type)});
    s.exec("update d_Commission set Num = Num - IniNum + ?, Amount = Amount - IniAmount + ?,"
           " CostAmount = CostAmount - IniCostAmount + ?, IniNum = ?, IniAmount = ?, IniCostAmount = ?"
           " where Type = ? and Uid = ? and Gid = ?",
           {Variant(num), Variant(amount), Variant(cost), Variant(num), Variant(amount), Variant(cost), Variant(type),
            Variant(uid), Variant(gid)});
    SyncOpeningSystemAccounts(s);
    return 0;
}

// ---- production templates -----------------------------------------------------------------

// A template's header goods is its line of Type 0 (assembled product) or 2
// (goods split); its other lines are Type 1 (components) or 3 (parts).
int productRead(ProcCall& c)
{
    Session& s = c.session();
    const std::string kind = UpperCase(procText(c["@Kind"]));
    const long long mid = procInt(c["@MId"]);
    const std::string goodsCols = "coalesce(g.PersonCode, '') as PersonCode, coalesce(g.FullName, '') as GFullName,"
                                  " coalesce(g.Standard, '') as Standard, coalesce(g.Type, '') as Type,"
                                  " coalesce(g.Area, '') as Area";
    if (kind == "D") {
        c.setResult(s.query("select " + goodsCols +
                                ", d.Num as Num, d.GId as GID from d_ProductDetail d left join d_Goods g on g.ID = d.GId"
                                " where d.MId = ? and d.Type in (1, 3) order by d.Rec",
                            {Variant(mid)}));
        return 0;
    }
    if (mid > 0) {
        c.setResult(s.query("select p.PersonCode as PersonCode, p.FullName as FullName, coalesce(g.FullName, '') as GFullName,"
                            " coalesce(d.GId, '') as GId, coalesce(d.Num, 0) as Num, p.Memo as Memo, p.Kind as Kind,"
                            " p.MId as MId from d_Product p"
                            " left join d_ProductDetail d on d.Rec = (select min(x.Rec) from d_ProductDetail x"
                            " where x.MId = p.MId and x.Type in (0, 2))"
                            " left join d_Goods g on g.ID = d.GId where p.MId = ?",
                            {Variant(mid)}));
        return 0;
    }
    c.setResult(s.query("select case when p.Kind = 2 then '拆分' else '组装' end as KindName,"
                        " p.PersonCode as MPerSonCode, p.FullName as FullName, " +
                        goodsCols +
                        ", coalesce(d.Num, 0) as Num, p.Memo as Memo, p.MId as MId, p.Kind as Kind from d_Product p"
                        " left join d_ProductDetail d on d.Rec = (select min(x.Rec) from d_ProductDetail x"
                        " where x.MId = p.MId and x.Type in (0, 2))"
                        " left join d_Goods g on g.ID = d.GId order by p.MId"));
    return 0;
}

int productAdd(ProcCall& c)
{
    Session& s = c.session();
    long long mid = procInt(c["@Mid"]);
    const std::string name = procText(c["@FullName"]);
    const int kind = static_cast<int>(procInt(c["@Kind"])) == 2 ? 2 : 0;
    c.set("@Mid", Variant(0));
    if (name.empty())
        return -1;
    const std::vector<Variant> v{Variant(procText(c["@PerSonCode"])), Variant(name), Variant(kind), Variant(procText(c["@Memo"]))};
    if (mid > 0) {
        std::vector<Variant> a = v;
        a.emplace_back(mid);
        if (s.exec("update d_Product set PersonCode = ?, FullName = ?, Kind = ?, Memo = ? where MId = ?", a) < 1)
            return -2;
    } else {
        s.exec("insert into d_Product (PersonCode, FullName, Kind, Memo) values (?, ?, ?, ?)", v);
        mid = procInt(s.scalar("select max(MId) from d_Product"));
    }
    c.set("@Mid", Variant(mid));
    return 0;
}

// Unit cost of a goods now, over every warehouse; the latest purchase
// price when none is held.
double asUnitCost(Session& s, const std::string& gid)
{
    const auto r = s.query("select coalesce(sum(Num), 0), coalesce(sum(Amount), 0) from d_stockGoods where Gid = ?",
                           {Variant(gid)});
    const double n = procFloat(r.rows[0][0]), a = procFloat(r.rows[0][1]);
    if (n > 1e-9 && a > 0)
        return a / n;
    return procFloat(s.scalar("select recBuyPrice from d_Goods where ID = ?", {Variant(gid)}));
}

// A draft assembly bill from a template: its lines scaled by @Num over the
// template's header quantity, warehouses left for the operator. Out lines
// (Kind 1) carry the goods' current unit cost; in lines (Kind 2) share that
// estimate by quantity, so that the bill's in-goods prices are above zero.
int productToBakDly(ProcCall& c)
{
    Session& s = c.session();
    const long long mid = procInt(c["@Mid"]);
    const double num = procFloat(c["@Num"]);
    c.set("@BilId", Variant(0));
    if (num <= 1e-9)
        return -1;
    const auto p = s.query("select Kind from d_Product where MId = ?", {Variant(mid)});
    if (p.rows.empty())
        return -2;
    const bool split = procInt(p.rows[0][0]) == 2;
    const auto lines = s.query("select GId, Num, Type from d_ProductDetail where MId = ? order by Rec", {Variant(mid)});
    double headNum = 0;
    for (const auto& r : lines.rows)
        if (procInt(r[2]) == 0 || procInt(r[2]) == 2)
            headNum = procFloat(r[1]);
    if (headNum <= 1e-9 || lines.rows.size() < 2)
        return -3;
    // A goods the template names that is stopped (停用), deleted or now a
    // class would make a draft no post takes: the template is refused,
    // naming it.
    for (const auto& r : lines.rows) {
        const auto g = s.query("select FullName, deleted, SonNum from d_Goods where ID = ?", {r[0]});
        if (g.rows.empty() || procInt(g.rows[0][1]) != 0 || procInt(g.rows[0][2]) != 0) {
            const std::string name = g.rows.empty() ? procText(r[0]) : Trim(procText(g.rows[0][0]));
            c.set("@szMsg", Variant("模板中的商品【" + name + "】已被删除或停用，不能调用该模板！"));
            return -4;
        }
    }
    const double scale = num / headNum;
    const int digits = SystemDigits(s, "AmountDigit");
    struct L {
        std::string gid;
        double num;
        int kind;
        double price = 0;
    };
    std::vector<L> out, in;
    for (const auto& r : lines.rows) {
        const int t = static_cast<int>(procInt(r[2]));
        const bool header = t == 0 || t == 2;
        // Assembly: the header product comes in, components go out. Split:
        // the header goods goes out, the parts come in.
        const bool isIn = split ? !header : header;
        L l{procText(r[0]), procFloat(r[1]) * scale, isIn ? 2 : 1};
        (isIn ? in : out).push_back(l);
    }
    double outTotal = 0, inNum = 0;
    for (L& l : out) {
        l.price = asUnitCost(s, l.gid);
        outTotal += procRoundAbs(l.price * l.num, digits);
    }
    for (const L& l : in)
        inNum += l.num;
    for (L& l : in)
        l.price = inNum > 0 ? outTotal / inNum : 0;

    const std::string date = procText(c["@Date"]);
    const std::string eid = procText(c["@EId"]);
    const long long period = procInt(c["@period"]);
    s.exec("insert into d_Bilndx (BilType, Date, Number, Eid, Period, InputId, Draft, Amount)"
           " values (23, ?, ?, ?, ?, ?, 3, ?)",
           {Variant(date), Variant(procText(c["@NumBer"])), Variant(eid), Variant(period), Variant(eid), Variant(outTotal)});
    const long long id = procInt(s.scalar("select max(BilId) from d_Bilndx"));
    for (const auto* group : {&out, &in})
        for (const L& l : *group) {
            const double amount = procRoundAbs(l.price * l.num, digits);
            // In-goods lines carry the stock account like every goods line.
            s.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Eid, Gid, Num, Price, Amount, Discount,"
                   " DiscountPrice, DiscountAmount, TaxPrice, TaxAmount, CostPrice, Kind)"
                   " values (?, 23, ?, ?, '00001000001', ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
                   {Variant(id), Variant(date), Variant(period), Variant(eid), Variant(l.gid), Variant(l.num),
                    Variant(l.price), Variant(amount), Variant(l.price), Variant(amount), Variant(l.price), Variant(amount),
                    Variant(l.price), Variant(l.kind)});
        }
    c.set("@BilId", Variant(id));
    return 0;
}

} // namespace

void RegisterAssemblyProcedures(ProcedureRegistry& r)
{
    r.add({"d_Jxc_ProductRead", {asStr("@Kind", 1), asIntParam("@MId")}, {}, productRead, true});
    r.add({"d_Jxc_ProductAdd",
           {ParamDef{"@Mid", DataType::Integer, 0, ParamDirection::InputOutput, Variant(0)}, asStr("@Memo", 255),
            asIntParam("@Kind"), asStr("@PerSonCode"), asStr("@FullName", 100)},
           {},
           productAdd});
    r.add({"d_ProductToBakDly",
           {asIntParam("@Mid"), asFloatParam("@Num"), asStr("@Date", 10), asStr("@NumBer"), asStr("@EId"),
            asIntParam("@period"), ParamDef{"@BilId", DataType::Integer, 0, ParamDirection::InputOutput, Variant(0)},
            ParamDef{"@szMsg", DataType::String, 255, ParamDirection::InputOutput, Variant("")}},
           {},
           productToBakDly});
    r.add({"d_CommissionStockQuery",
           {asStr("@cMode", 1), asStr("@cType", 1), asStr("@szUid"), asStr("@szParId")},
           {asCol("PersonCode"), asCol("FullName"), asCol("Standard"), asCol("Type"), asCol("Area"), asCol("Unit1"),
            asNum("Num"), asNum("TaxAmount"), asNum("CostAmount"), asCol("SonNum", DataType::Integer), asCol("ID")},
           commissionStockQuery, true});
    r.add({"d_jxc_CommissionJS",
           {asStr("@szUid"), asStr("@szParID"), asStr("@szBeginDate", 10), asStr("@szEndDate", 10), asStr("@ckind", 1),
            asStr("@dispKind", 1)},
           {asCol("PersonCode"), asCol("FullName"), asNum("QcNum"), asNum("QcAmount"), asNum("FhNum"), asNum("FhAmount"),
            asNum("ThNum"), asNum("ThAmount"), asNum("JsNum"), asNum("JsAmount"), asNum("QmNum"), asNum("QmAmount"),
            asNum("QmCostAmount"), asCol("Id"), asCol("SonNum", DataType::Integer), asNum("FhPrice"), asNum("JsPrice")},
           commissionJS, true});
    r.add({"d_jxc_CommissionUtype",
           {asStr("@ckind", 1), asStr("@szParID"), asStr("@dispKind", 1)},
           {asCol("PersonCode"), asCol("FullName"), asNum("Amount"), asNum("CostAmount"), asCol("Id"),
            asCol("SonNum", DataType::Integer)},
           commissionUtype, true});
    r.add({"d_jxc_CommissionDetail",
           {asStr("@cType", 1), asStr("@cKind", 1), asStr("@szGid"), asStr("@szUid"), asStr("@szDateStart", 10),
            asStr("@szDateEnd", 10)},
           {},
           [](ProcCall& c) {
               const std::string t = UpperCase(procText(c["@cType"]));
               ResultSet rs;
               if (t == "C")
                   rs.columns = {asCol("Date"), asCol("Number"), asCol("Summary"), asNum("Increase"), asNum("Reduce"),
                                 asNum("YE")};
               else if (t == "B")
                   rs.columns = {asCol("sFullName"), asCol("PersonCode"), asCol("gFullName"), asCol("Standard"),
                                 asCol("Type"), asCol("Area"), asCol("uFullName"), asCol("Number"), asNum("Num"),
                                 asNum("Amount"), asNum("CostAmount")};
               else if (t == "D")
                   rs.columns = {asCol("PersonCode"), asCol("Number"), asCol("gFullName"), asCol("Standard"), asCol("Type"),
                                 asCol("Area"), asCol("uFullName"), asNum("Num"), asNum("Amount"), asNum("CostAmount")};
               else
                   rs.columns = {asCol("PersonCode"), asCol("Number"), asCol("gFullName"), asCol("uFullName"),
                                 asCol("Standard"), asCol("Type"), asCol("Area"), asNum("Num"), asNum("Amount"),
                                 asNum("JsNum"), asNum("JsAmount"), asNum("CostAmount"), asNum("JsCostAmount")};
               rs.columns.push_back(asCol("BilId", DataType::Integer));
               rs.columns.push_back(asCol("Red"));
               rs.columns.push_back(asCol("RedOld"));
               c.setResult(std::move(rs));
               return commissionDetail(c);
           },
           true});
    r.add({"d_jxc_CommissionUGoods",
           {asStr("@cKind", 1), asStr("@szUid"), asStr("@szGid"), asStr("@szDateStart", 10), asStr("@szDateEnd", 10)},
           {asCol("uPersonCode"), asCol("uFullName"), asCol("Telephone"), asCol("gPersonCode"), asCol("gFullName"),
            asCol("standard"), asCol("Type"), asCol("Unit1"), asNum("NumNow"), asNum("AmountNow"), asNum("NumBefore"),
            asNum("AmountBefore"), asCol("UId"), asCol("GId")},
           commissionUGoods, true});
    r.add({"d_GetIniCommission",
           {asStr("@UId"), asIntParam("@type"), asStr("@parID")},
           {asCol("PersonCode"), asCol("FullName"), asCol("Standard"), asCol("Type"), asCol("Area"), asCol("Unit1"),
            asNum("num"), asNum("taxAmount"), asNum("costAmount"), asCol("ParId"), asCol("SONNUM", DataType::Integer),
            asCol("ID")},
           getIniCommission, true});
    r.add({"d_ModifyInicommission",
           {asStr("@Gid"), asStr("@Uid"), asIntParam("@TYPE"), asFloatParam("@Num"), asFloatParam("@Amount"),
            asFloatParam("@CostAmount"), asFloatParam("@TaxTotal")},
           {},
           modifyIniCommission});
}

namespace {
const bool assemblyRegistered = [] {
    RegisterAssemblyProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
