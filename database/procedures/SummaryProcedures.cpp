// The summary procedures read the posted bill lines (d_BilDetail, goods
// lines, Kind 1) only. Purchases are bill types 2 and 43 (consignment
// settlement) less 3 (returns); sales 12 and 53 less 13. A red reversal's
// lines carry negated figures, so a reversed bill and its reversal net to
// nothing. Values from the client are always bound, never pasted into SQL.
//
// Tree ids are level-coded, five characters a level: the records under a
// class are the ids that start with the class id, and the child of a class
// that a line belongs to is the prefix one level longer than the class.
#include "SummaryProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// An empty id, "00000" or "0" (the condition box's "all") means every record.
bool smAll(const std::string& id) { return id.empty() || id == "00000" || id == "0"; }

// " and <col> >= ? and <col> < ?" for a subtree (ids hold digits only, so
// the range id .. id + "~" is the subtree); nothing for all.
std::string smSubtree(const std::string& col, const std::string& id, std::vector<Variant>& args)
{
    if (smAll(id))
        return {};
    args.emplace_back(id);
    args.emplace_back(id + "~");
    return " and " + col + " >= ? and " + col + " < ?";
}

// " and ..." for the bills of a warehouse subtree: those whose header names
// one of its warehouses and those that move stock in one (a transfer or an
// assembly into it, a line posted into another warehouse than the header's);
// nothing for all.
std::string smStockOfBill(const std::string& bill, const std::string& id, std::vector<Variant>& args)
{
    if (smAll(id))
        return {};
    args.emplace_back(id);
    args.emplace_back(id + "~");
    args.emplace_back(id);
    args.emplace_back(id + "~");
    return " and (" + bill + ".Sid >= ? and " + bill + ".Sid < ? or exists (select 1 from d_StockMove m where m.BilId = " +
           bill + ".BilId and m.Sid >= ? and m.Sid < ?))";
}

std::string smDates(const std::string& col, const std::string& begin, const std::string& end, std::vector<Variant>& args)
{
    std::string w;
    if (!begin.empty()) {
        w += " and " + col + " >= ?";
        args.emplace_back(begin);
    }
    if (!end.empty()) {
        w += " and " + col + " <= ?";
        args.emplace_back(end);
    }
    return w;
}

// A LIKE pattern that finds the text anywhere, its "%", "_" and "\\"
// taken literally.
std::string smContains(const std::string& text)
{
    std::string out = "%";
    for (char ch : text) {
        if (ch == '%' || ch == '_' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "%";
}

// Rounds away the noise of float sums (the books keep at most 8 decimals).
double smClean(double x) { return std::round(x * 1e8) / 1e8; }

Column smCol(const char* name, DataType t = DataType::String, int size = 0) { return Column{name, t, size}; }

ParamDef smStr(const char* name, int size = 50) { return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")}; }
ParamDef smIntParam(const char* name) { return ParamDef{name, DataType::Integer, 0, ParamDirection::Input, Variant(0)}; }

// ---- purchase and sales summaries ----------------------------------------------------------

// One kind of base record: the table of its tree and the expression that
// gives a line's record id.
struct SmDimension {
    const char* table;
    const char* lineId;   // over d_BilDetail d joined to d_Goods g and d_Utype u
    bool goods;
};

bool smDimension(char kind, bool sales, SmDimension& d)
{
    switch (kind) {
    case 'G': d = {"d_Goods", "d.Gid", true}; return true;
    case 'P': if (sales) return false; d = {"d_Utype", "d.Uid", false}; return true;
    case 'C': if (!sales) return false; d = {"d_Utype", "d.Uid", false}; return true;
    case 'E': d = {"d_Employee", "d.Eid", false}; return true;
    case 'D': d = {"d_Department", "d.DID", false}; return true;
    case 'S': d = {"d_Stock", "d.Sid", false}; return true;
    case 'B': if (!sales) return false; d = {"d_Brand", "g.BrandId", false}; return true;
    case 'A': if (!sales) return false; d = {"d_Area", "u.AId", false}; return true;
    default: return false;
    }
}

struct SmSums {
    double num = 0, before = 0, amount = 0, taxAmount = 0, cost = 0, taxTotal = 0;
    void add(const SmSums& o)
    {
        num += o.num;
        before += o.before;
        amount += o.amount;
        taxAmount += o.taxAmount;
        cost += o.cost;
        taxTotal += o.taxTotal;
    }
};

struct SmConditions {
    std::string gid, uid, eid, did, sid, begin, end;
};

// The signed line sums by record id of the dimension, under the conditions
// (the dimension's own condition is the caller's to leave out).
std::map<std::string, SmSums> smLineSums(Session& s, bool sales, const SmDimension& dim, const SmConditions& k)
{
    std::vector<Variant> args;
    std::string where = sales ? " where d.Kind = 1 and d.Gid <> '' and d.BilType in (12, 13, 53)" : " where d.Kind = 1 and d.Gid <> '' and d.BilType in (2, 3, 43)";
    // By goods and by partner the lines come from an index that covers
    // them, already in the dimension's order; the date is a filter on its
    // rows, not a range of the type-and-date index (whose rows would each
    // be fetched).
    const bool byPartner = std::string(dim.lineId) == "d.Uid";
    where += smDates(dim.goods || byPartner ? "coalesce(d.Date, '')" : "d.Date", k.begin, k.end, args);
    where += smSubtree("d.Gid", k.gid, args);
    where += smSubtree("d.Uid", k.uid, args);
    where += smSubtree("d.Eid", k.eid, args);
    where += smSubtree("d.DID", k.did, args);
    where += smSubtree("d.Sid", k.sid, args);
    // Summed per type and signed here: returns (13, 3) count against.
    const int returnType = sales ? 13 : 3;
    const std::string lineId = dim.lineId;
    // The goods and partner tables only where the dimension reads them
    // (brands, areas): the other kinds group the lines alone.
    std::string joins;
    if (lineId.find("g.") != std::string::npos)
        joins += " left join d_Goods g on g.Id = d.Gid";
    if (lineId.find("u.") != std::string::npos)
        joins += " left join d_Utype u on u.Id = d.Uid";
    // The covering index (type, kind, goods, date, ids, figures) gives the
    // lines by goods in group order. Other kinds group by an expression,
    // so their lines are read from that index too and sorted, not fetched
    // one by one through the kind's own index.
    std::map<std::string, SmSums> out;
    if (byPartner) {
        // One group per partner, the returns signed in the sums, so that
        // the partner index's order is the grouping's and nothing is sorted.
        auto signedSum = [&](const char* col) {
            return std::string("sum(case when d.BilType = ") + std::to_string(returnType) + " then -" + col + " else " + col +
                   " end)";
        };
        const ResultSet rs = s.query("select d.Uid, " + signedSum("d.Num") + ", " + signedSum("d.Amount") + ", " +
                                         signedSum("d.DiscountAmount") + ", " + signedSum("d.TaxAmount") + ", " +
                                         signedSum("d.CostAmount") + ", " + signedSum("d.taxtotal") + " from d_BilDetail d" +
                                         where + " group by d.Uid",
                                     args);
        for (const auto& r : rs.rows)
            out[procText(r[0])] = {procFloat(r[1]), procFloat(r[2]), procFloat(r[3]), procFloat(r[4]), procFloat(r[5]),
                                   procFloat(r[6])};
        return out;
    }
    const std::string key = dim.goods ? lineId : "coalesce(" + lineId + ", '')";
    const ResultSet rs = s.query("select " + key + ", d.BilType, sum(d.Num), sum(d.Amount), sum(d.DiscountAmount),"
                                 " sum(d.TaxAmount), sum(d.CostAmount), sum(d.taxtotal) from d_BilDetail d" + joins + where +
                                     " group by d.BilType, " + key,
                                 args);
    for (const auto& r : rs.rows) {
        const double f = procInt(r[1]) == returnType ? -1.0 : 1.0;
        SmSums& x = out[procText(r[0])];
        x.add({f * procFloat(r[2]), f * procFloat(r[3]), f * procFloat(r[4]), f * procFloat(r[5]), f * procFloat(r[6]),
               f * procFloat(r[7])});
    }
    return out;
}

SmConditions smReadConditions(ProcCall& c, bool salesNames)
{
    SmConditions k;
    k.gid = procText(c[salesNames ? "@GId" : "@szGId"]);
    k.uid = procText(c[salesNames ? "@UId" : "@szUId"]);
    k.eid = procText(c[salesNames ? "@EId" : "@szEId"]);
    k.did = procText(c[salesNames ? "@DId" : "@szDId"]);
    k.sid = procText(c[salesNames ? "@SId" : "@szSId"]);
    k.begin = procText(c["@szBeginDate"]);
    k.end = procText(c["@szEndDate"]);
    return k;
}

// Takes the dimension's own id out of the conditions: the class (tree) or
// the list root. Brands and areas carry theirs in the goods and customer
// parameters.
std::string smTakeOwnId(char kind, SmConditions& k)
{
    std::string* own = nullptr;
    switch (kind) {
    case 'G': case 'B': own = &k.gid; break;
    case 'P': case 'C': case 'A': own = &k.uid; break;
    case 'E': own = &k.eid; break;
    case 'D': own = &k.did; break;
    case 'S': own = &k.sid; break;
    default: break;
    }
    std::string id = own ? *own : std::string();
    if (own)
        own->clear();
    return id;
}

int smGather(ProcCall& c, bool sales, bool list, bool salesNames)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    SmDimension dim{};
    ResultSet out;
    out.columns = c.definition().resultColumns;
    if (mode.size() != 1 || !smDimension(mode[0], sales, dim)) {
        c.setResult(std::move(out));
        return -1;
    }
    SmConditions k = smReadConditions(c, salesNames);
    std::string own = smTakeOwnId(mode[0], k);
    if (own == "0" || own == "其它")
        own.clear();
    const auto sums = smLineSums(s, sales, dim, k);

    const std::string cols = dim.goods ? "Id, ParId, SonNum, PersonCode, FullName, Standard, Type, Area, Unit1, Unit2, UnitRate1"
                                       : "Id, ParId, SonNum, PersonCode, FullName, '', '', '', '', '', 0";
    ResultSet recs;
    std::vector<Variant> args;
    if (list) {
        const std::string where = smSubtree("Id", own, args);
        recs = s.query("select " + cols + " from " + dim.table + " where SonNum <= 0 and ParId <> ''" + where + " order by Id", args);
    } else {
        args.emplace_back(smAll(own) ? "00000" : own);
        recs = s.query("select " + cols + " from " + dim.table + " where ParId = ? order by Id", args);
    }
    struct Row {
        std::vector<Variant> head;
        SmSums sum;
    };
    std::vector<Row> rows;
    rows.reserve(recs.rows.size() + 1);
    SmSums matched;
    for (const auto& r : recs.rows) {
        const std::string id = procText(r[0]);
        Row row{{Variant(id), r[1], Variant(procInt(r[2])), r[3], r[4], r[5], r[6], r[7], r[8], r[9], Variant(procFloat(r[10]))}, {}};
        for (auto it = sums.lower_bound(id); it != sums.end() && it->first.compare(0, id.size(), id) == 0; ++it)
            row.sum.add(it->second);
        matched.add(row.sum);
        rows.push_back(std::move(row));
    }
    // Lines of no record of the kind (no employee, no brand, ...) make the
    // row "0" 其它 at the top of the tree and in the full list.
    if (smAll(own)) {
        SmSums all;
        for (const auto& [id, x] : sums)
            all.add(x);
        SmSums other = all;
        other.num -= matched.num;
        other.before -= matched.before;
        other.amount -= matched.amount;
        other.taxAmount -= matched.taxAmount;
        other.cost -= matched.cost;
        other.taxTotal -= matched.taxTotal;
        if (std::abs(other.num) > 1e-9 || std::abs(other.amount) > 1e-9 || std::abs(other.cost) > 1e-9)
            rows.push_back({{Variant("0"), Variant("00000"), Variant(0), Variant(""), Variant("其它"), Variant(""),
                             Variant(""), Variant(""), Variant(""), Variant(""), Variant(0.0)},
                            other});
    }
    double total = 0;
    for (const auto& r : rows)
        total += r.sum.amount;
    for (auto& r : rows) {
        std::vector<Variant> v = std::move(r.head);
        const double rate = std::abs(total) > 1e-9 ? smClean(r.sum.amount * 100.0 / total) : 0.0;
        if (sales) {
            for (double x : {r.sum.num, r.sum.before, r.sum.amount, r.sum.taxAmount, r.sum.cost, r.sum.taxTotal, rate})
                v.emplace_back(smClean(x));
            // The margin in per cent of the sales; none without sales.
            v.push_back(std::abs(r.sum.amount) > 1e-9 ? Variant(smClean(100.0 - 100.0 * r.sum.cost / r.sum.amount))
                                                      : Variant::null());
        } else {
            for (double x : {r.sum.num, r.sum.amount, r.sum.taxAmount, r.sum.taxTotal, rate})
                v.emplace_back(smClean(x));
        }
        out.rows.push_back(std::move(v));
    }
    c.setResult(std::move(out));
    return 0;
}

int saleGather(ProcCall& c) { return smGather(c, true, false, true); }
int saleGatherLie(ProcCall& c) { return smGather(c, true, true, false); }
int buyGather(ProcCall& c) { return smGather(c, false, false, false); }
int buyGatherLie(ProcCall& c) { return smGather(c, false, true, false); }

std::vector<Column> smHeadColumns()
{
    return {smCol("ID"), smCol("ParId"), smCol("SONNUM", DataType::Integer), smCol("PersonCode"), smCol("FullName"),
            smCol("Standard"), smCol("Type"), smCol("Area"), smCol("Unit1"), smCol("Unit2"),
            smCol("UnitRate1", DataType::Float)};
}

std::vector<Column> smColumns(bool sales)
{
    auto cols = smHeadColumns();
    const std::vector<const char*> tail = sales ? std::vector<const char*>{"Num", "AmountBefore", "Amount", "TaxAmount",
                                                                          "CostAmount", "TaxTotal", "rate", "MLRate"}
                                                : std::vector<const char*>{"Num", "Amount", "TaxAmount", "TaxTotal", "rate"};
    for (const char* n : tail)
        cols.push_back(smCol(n, DataType::Float));
    return cols;
}

std::vector<ParamDef> smGatherParams(bool salesNames)
{
    if (salesNames)
        return {smStr("@cMode", 1), smStr("@GId"), smStr("@UId"), smStr("@EId"), smStr("@DId"), smStr("@SId"),
                smStr("@szBeginDate", 10), smStr("@szEndDate", 10)};
    return {smStr("@cMode", 1), smStr("@szGId"), smStr("@szUId"), smStr("@szEId"), smStr("@szDId"), smStr("@szSId"),
            smStr("@szBeginDate", 10), smStr("@szEndDate", 10)};
}

// ---- gross profit per bill -----------------------------------------------------------------

int bilProfitBook(ProcCall& c)
{
    Session& s = c.session();
    const long long mode = procInt(c["@nMode"]);
    const long long bilId = procInt(c["@BilID"]);
    ResultSet rs;
    if (mode == 1) {
        // One bill's goods lines; a return's figures count against the sale.
        rs = s.query("select d.Date as Date, coalesce(g.PersonCode, '') as PersonCode, coalesce(g.FullName, '') as FullName,"
                     " (case when d.BilType = 13 then -d.Num else d.Num end) as TNum, d.DiscountPrice as discountPrice,"
                     " d.CostPrice as CostPrice,"
                     " (case when d.BilType = 13 then -d.CostAmount else d.CostAmount end) as costamount,"
                     " (case when d.BilType = 13 then -d.DiscountAmount else d.DiscountAmount end) as discountAmount,"
                     " coalesce(b.Red, 'F') as Red, coalesce(b.RedOld, 'F') as RedOld, d.Bilid as BILID"
                     " from d_BilDetail d left join d_Goods g on g.Id = d.Gid left join d_Bilndx b on b.BilId = d.Bilid"
                     " where d.Bilid = ? and d.Kind = 1 and d.Gid <> '' order by d.Rec",
                     {Variant(bilId)});
        rs.columns = {smCol("Date"), smCol("PersonCode"), smCol("FullName"), smCol("TNum", DataType::Float),
                      smCol("discountPrice", DataType::Float), smCol("CostPrice", DataType::Float),
                      smCol("costamount", DataType::Float), smCol("discountAmount", DataType::Float), smCol("Red"),
                      smCol("RedOld"), smCol("BILID", DataType::Integer)};
        c.setResult(std::move(rs));
        return 0;
    }
    std::vector<long long> types = BillTypeList(procText(c["@Custom1"]));
    if (types.empty())
        types = {12, 13};
    std::vector<Variant> args;
    const std::string in = procPlaceholders(types, args);
    std::string where = " where b.Draft = 2 and b.BilType in (" + in + ")";
    where += smDates("b.Date", procText(c["@szBeginDate"]), procText(c["@szEndDate"]), args);
    where += smSubtree("b.Uid", procText(c["@UId"]), args);
    where += smSubtree("b.Eid", procText(c["@EId"]), args);
    where += smSubtree("b.Did", procText(c["@DId"]), args);
    const std::string number = procText(c["@Number "]);
    if (!number.empty()) {
        where += " and b.Number like ? escape '\\'";
        args.emplace_back(smContains(number));
    }
    const std::string gid = procText(c["@GId"]);
    // The goods condition picks the bills that hold the goods; their
    // figures stay whole.
    if (!smAll(gid)) {
        where += " and exists (select 1 from d_BilDetail x where x.Bilid = b.BilId and x.Kind = 1 and x.Gid >= ? and x.Gid < ?)";
        args.emplace_back(gid);
        args.emplace_back(gid + "~");
    }
    rs = s.query("select b.Date as Date, b.Number as NUMBER, b.Summary as summary, coalesce(t.Name, '') as BilName,"
                 " coalesce(sum(case when b.BilType = 13 then -d.Num else d.Num end), 0) as Num,"
                 " coalesce(sum(case when b.BilType = 13 then -d.DiscountAmount else d.DiscountAmount end), 0) as discountAmount,"
                 " coalesce(sum(case when b.BilType = 13 then -d.CostAmount else d.CostAmount end), 0) as costamount,"
                 " b.Red as Red, b.RedOld as RedOld, b.BilId as BILID"
                 " from d_Bilndx b left join d_Biltype t on t.Biltype = b.BilType"
                 " left join d_BilDetail d on d.Bilid = b.BilId and d.Kind = 1" +
                     where + " group by b.BilId order by b.Date, b.BilId",
                 args);
    rs.columns = {smCol("Date"), smCol("NUMBER"), smCol("summary"), smCol("BilName"), smCol("Num", DataType::Float),
                  smCol("discountAmount", DataType::Float), smCol("costamount", DataType::Float), smCol("Red"),
                  smCol("RedOld"), smCol("BILID", DataType::Integer)};
    for (auto& r : rs.rows)
        for (int i : {4, 5, 6})
            r[static_cast<std::size_t>(i)] = Variant(smClean(procFloat(r[static_cast<std::size_t>(i)])));
    c.setResult(std::move(rs));
    return 0;
}

// ---- price analysis ------------------------------------------------------------------------

int saleAnalyse(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const std::string gid = procText(c["@GId"]), uid = procText(c["@UId"]);
    std::vector<Variant> args;
    // Prices dealt: sales, consignment settlements and sales returns. Gift
    // lines and reversed sales with their reversals sold at no price that
    // stands, and are left out.
    std::string where = " where d.Kind = 1 and d.Gid <> '' and d.BilType in (12, 13, 53) and d.largess = 0 and not exists"
                        " (select 1 from d_Bilndx b where b.BilId = d.Bilid and (b.Red = 'T' or b.RedOld = 'T'))";
    const bool byCustomer = !mode.empty() && (mode[0] == 'C' || mode[0] == 'c');
    if (byCustomer) {
        where += " and d.Uid = ?";
        args.emplace_back(uid);
    } else {
        where += " and d.Gid = ?";
        args.emplace_back(gid);
    }
    where += smDates("d.Date", procText(c["@szStartDate"]), procText(c["@szStopDate"]), args);
    ResultSet rs;
    if (mode.size() == 2 && mode[1] == '1') {
        if (byCustomer) {
            rs = s.query("select g.Id as ID, g.PersonCode as PerSonCode, g.FullName as FULLNAME, g.Standard as STANDARD,"
                         " g.Type as TYPE, g.Area as AREA from d_Goods g where g.Id in (select d.Gid from d_BilDetail d" +
                             where + ") order by g.Id",
                         args);
            rs.columns = {smCol("ID"), smCol("PerSonCode"), smCol("FULLNAME"), smCol("STANDARD"), smCol("TYPE"), smCol("AREA")};
        } else {
            rs = s.query("select u.Id as ID, u.PersonCode as PerSonCode, u.FullName as FULLNAME from d_Utype u"
                         " where u.Id in (select d.Uid from d_BilDetail d" +
                             where + ") order by u.Id",
                         args);
            rs.columns = {smCol("ID"), smCol("PerSonCode"), smCol("FULLNAME")};
        }
    } else if (mode.size() == 2 && mode[1] == '2') {
        // Sold quantities arrive negative (issues), returns positive; the
        // lines of a row in ascending price.
        rs = s.query(std::string("select ") + (byCustomer ? "d.Gid as Gid" : "d.Uid as Uid") +
                         ", (case when d.BilType = 13 then d.Num else -d.Num end) as Num, d.DiscountPrice as DiscountPrice,"
                         " d.Date as Date from d_BilDetail d" +
                         where + " order by 1, d.DiscountPrice, d.Date, d.Rec",
                     args);
        rs.columns = {smCol(byCustomer ? "Gid" : "Uid"), smCol("Num", DataType::Float),
                      smCol("DiscountPrice", DataType::Float), smCol("Date")};
    } else {
        return -1;
    }
    c.setResult(std::move(rs));
    return 0;
}

// ---- one goods' months ---------------------------------------------------------------------

int goodsAssay(ProcCall& c)
{
    Session& s = c.session();
    const std::string kindText = c["@cKind"].isEmptyOrNull() ? std::string(" ") : c["@cKind"].toString();
    const char kind = kindText.empty() ? ' ' : kindText[0];
    const std::string gid = procText(c["@szId"]);
    // The months are this year's: a bill of an earlier year that the year
    // close kept open (unsettled) is left out.
    std::vector<Variant> args{Variant(procText(s.scalar("select StartDate from d_MonthProc where period = 1")))};
    std::string where = " where d.Kind = 1 and d.Gid <> '' and d.BilType in (12, 13, 53) and d.Date >= ?";
    if (kind == 'A' || kind == 'a') {
    } else if (kind == 'C' || kind == 'c') {
        const ResultSet p = s.query("select ParId from d_Goods where Id = ?", {Variant(gid)});
        const std::string par = p.empty() ? std::string() : procText(p.rows[0][0]);
        where += smSubtree("d.Gid", par, args);
    } else {
        where += " and d.Gid = ?";
        args.emplace_back(gid);
    }
    const char* sg = "(case when d.BilType = 13 then -1 else 1 end)";
    ResultSet rs = s.query(std::string("select d.Period as Period, sum(") + sg + " * d.Num) as Num, sum(" + sg +
                               " * d.DiscountAmount) as DiscountAmount, sum(" + sg +
                               " * (d.DiscountAmount - d.CostAmount)) as Ml from d_BilDetail d" + where +
                               " group by d.Period order by d.Period",
                           args);
    rs.columns = {smCol("Period", DataType::Integer), smCol("Num", DataType::Float), smCol("DiscountAmount", DataType::Float),
                  smCol("Ml", DataType::Float)};
    for (auto& r : rs.rows)
        for (int i : {1, 2, 3})
            r[static_cast<std::size_t>(i)] = Variant(smClean(procFloat(r[static_cast<std::size_t>(i)])));
    c.setResult(std::move(rs));
    return 0;
}

// ---- bill statistics -----------------------------------------------------------------------

// One bill type by goods: quantity and amount (transfers and assembly: in
// and out apart), a goods tree level or the goods under a class.
int bilStatistic(ProcCall& c)
{
    Session& s = c.session();
    const bool list = procInt(c["@isLie"]) != 0;
    const long long type = procInt(c["@BilType"]);
    const bool twoWay = type == 21 || type == 22 || type == 23;
    ResultSet out;
    out.columns = c.definition().resultColumns;
    const bool known = twoWay || type == 2 || type == 3 || type == 12 || type == 13 || type == 27 || type == 28;
    if (!known) {
        c.setResult(std::move(out));
        return -1;
    }
    std::vector<Variant> args{Variant(type)};
    std::string where = " where d.BilType = ?";
    where += type == 23 ? " and d.Kind in (1, 2)" : " and d.Kind = 1";
    where += smDates("d.Date", procText(c["@szBeginDate"]), procText(c["@szEndDate"]), args);
    where += smSubtree("d.Uid", procText(c["@szUID"]), args);
    where += smSubtree("d.Eid", procText(c["@szEID"]), args);
    where += smSubtree("d.Sid", procText(c["@szSID"]), args);
    where += smSubtree("d.Sid2", procText(c["@szSId2"]), args);
    where += smSubtree("d.DID", procText(c["@szDID"]), args);
    // in quantity, in amount, out quantity, out amount (one-way types: the
    // first two carry num and amount).
    std::string cols;
    if (type == 23)
        cols = "sum(case when d.Kind = 2 then d.Num else 0 end), sum(case when d.Kind = 2 then d.CostAmount else 0 end),"
               " sum(case when d.Kind = 1 then d.Num else 0 end), sum(case when d.Kind = 1 then d.CostAmount else 0 end)";
    else if (type == 22)
        cols = "sum(d.Num), sum(d.Amount), sum(d.Num), sum(d.CostAmount)";
    else if (type == 21)
        cols = "sum(d.Num), sum(d.CostAmount), sum(d.Num), sum(d.CostAmount)";
    else if (type == 27 || type == 28)
        cols = "sum(d.Num), sum(d.Amount), 0, 0";
    else
        cols = "sum(d.Num), sum(d.DiscountAmount), 0, 0";
    const ResultSet rs = s.query("select d.Gid, " + cols + " from d_BilDetail d" + where + " group by d.Gid", args);
    std::map<std::string, std::array<double, 4>> sums;
    for (const auto& r : rs.rows)
        sums[procText(r[0])] = {procFloat(r[1]), procFloat(r[2]), procFloat(r[3]), procFloat(r[4])};

    std::string own = procText(c["@szGID"]);
    const char* head = "select Id, ParId, SonNum, PersonCode, FullName, Standard, Type, Area, Unit1, Unit2, UnitRate1 from d_Goods";
    ResultSet recs;
    std::vector<Variant> a;
    if (list) {
        const std::string w = smSubtree("Id", own, a);
        recs = s.query(std::string(head) + " where SonNum <= 0 and ParId <> ''" + w + " order by Id", a);
    } else {
        a.emplace_back(smAll(own) ? "00000" : own);
        recs = s.query(std::string(head) + " where ParId = ? order by Id", a);
    }
    for (const auto& r : recs.rows) {
        const std::string id = procText(r[0]);
        std::array<double, 4> t{0, 0, 0, 0};
        for (auto it = sums.lower_bound(id); it != sums.end() && it->first.compare(0, id.size(), id) == 0; ++it)
            for (std::size_t i = 0; i < 4; ++i)
                t[i] += it->second[i];
        std::vector<Variant> row{r[3], r[4], r[5], r[6], r[7], r[8], r[9], Variant(procFloat(r[10]))};
        if (twoWay)
            for (double x : t)
                row.emplace_back(smClean(x));
        else {
            row.emplace_back(smClean(t[0]));
            row.emplace_back(smClean(t[1]));
        }
        row.emplace_back(id);
        row.push_back(r[1]);
        row.emplace_back(procInt(r[2]));
        out.rows.push_back(std::move(row));
    }
    out.columns = {smCol("PersonCode"), smCol("FullName"), smCol("Standard"), smCol("Type"), smCol("Area"),
                   smCol("Unit1"), smCol("Unit2"), smCol("UnitRate1", DataType::Float)};
    if (twoWay)
        for (const char* n : {"innum", "inamount", "outnum", "outamount"})
            out.columns.push_back(smCol(n, DataType::Float));
    else
        for (const char* n : {"num", "amount"})
            out.columns.push_back(smCol(n, DataType::Float));
    out.columns.push_back(smCol("ID"));
    out.columns.push_back(smCol("ParId"));
    out.columns.push_back(smCol("SONNUM", DataType::Integer));
    c.setResult(std::move(out));
    return 0;
}

// ---- sales and purchase trend --------------------------------------------------------------

// One row per posted sales ("S") or purchase ("I") bill of the accounting
// year with its period, returns negated; the goods condition sums only the
// lines of those goods.
int yearMonthDay(ProcCall& c)
{
    Session& s = c.session();
    const std::string kind = procText(c["@cKind"]);
    const bool sales = kind != "I" && kind != "i";
    const std::string ret = sales ? "13" : "3";
    std::vector<Variant> args;
    std::string where = sales ? " where d.Kind = 1 and d.Gid <> '' and d.BilType in (12, 13, 53)" : " where d.Kind = 1 and d.Gid <> '' and d.BilType in (2, 3, 43)";
    // The accounting year is its twelve periods (months from the 26th to
    // the 25th start in December).
    const ResultSet year = s.query("select min(StartDate), max(EndDate) from d_MonthProc where period between 1 and 12");
    if (!year.empty() && !year.rows[0][0].isEmptyOrNull()) {
        where += " and d.Date >= ? and d.Date <= ?";
        args.emplace_back(procText(year.rows[0][0]));
        args.emplace_back(procText(year.rows[0][1]));
    }
    where += smSubtree("d.Uid", procText(c["@szUID"]), args);
    where += smSubtree("d.Eid", procText(c["@szEID"]), args);
    where += smSubtree("d.Gid", procText(c["@szGID"]), args);
    where += smSubtree("d.DID", procText(c["@szDId"]), args);
    where += smSubtree("d.Sid", procText(c["@szSId"]), args);
    const std::string sg = "(case when d.BilType = " + ret + " then -1 else 1 end)";
    ResultSet rs = s.query("select cast(b.Period as text) as period, b.Date as Date, b.Number as Number, sum(" + sg +
                               " * d.DiscountAmount) as DiscountAmount, sum(" + sg + " * d.taxtotal) as TaxTotal, sum(" + sg +
                               " * d.TaxAmount) as TaxAmount, sum(" + sg +
                               " * d.CostAmount) as CostAmount, b.BilId as BilID, b.Red as Red, b.RedOld as RedOld"
                               " from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid" +
                               where + " group by b.BilId order by b.Date, b.BilId",
                           args);
    rs.columns = {smCol("period"), smCol("Date"), smCol("Number"), smCol("DiscountAmount", DataType::Float),
                  smCol("TaxTotal", DataType::Float), smCol("TaxAmount", DataType::Float), smCol("CostAmount", DataType::Float),
                  smCol("BilID", DataType::Integer), smCol("Red"), smCol("RedOld")};
    for (auto& r : rs.rows)
        for (int i : {3, 4, 5, 6})
            r[static_cast<std::size_t>(i)] = Variant(smClean(procFloat(r[static_cast<std::size_t>(i)])));
    c.setResult(std::move(rs));
    return 0;
}

// ---- running accounts ----------------------------------------------------------------------

// The posted bills of a period in date order; for the grouped kinds sorted
// by the group's code first (customers' and suppliers' books keep to their
// side of the partner tree).
int wasteBook(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const char kind = mode.empty() ? 'T' : mode[0];
    const std::string sid = procText(c["@szSID"]);
    std::vector<Variant> args;
    // The bills of the period that the conditions other than the warehouse
    // keep; `b` is the bill header.
    auto billConditions = [&]() {
        std::string w = " b.Draft = 2";
        w += smDates("b.Date", procText(c["@szBeginDate"]), procText(c["@szEndDate"]), args);
        w += smSubtree("b.Uid", procText(c["@szUID"]), args);
        w += smSubtree("b.Did", procText(c["@szDID"]), args);
        w += smSubtree("b.Eid", procText(c["@szEID"]), args);
        return w;
    };
    // The warehouse book lists a bill under every warehouse it belongs to:
    // the header's and each one whose stock it moves, so that a transfer
    // stands in the books of both warehouses and an assembly in those of
    // its out- and in-warehouse. A header without a warehouse counts only
    // for a bill that moves no stock (payments, receipts).
    std::string from = " from d_Bilndx b";
    std::string where;
    std::string sidCol = "b.Sid";
    if (kind == 'S') {
        const std::string headers = billConditions();
        const std::string moves = billConditions();
        from += " join (select b.BilId as BilId, b.Sid as Sid from d_Bilndx b where" + headers +
                " and (b.Sid <> '' or not exists (select 1 from d_StockMove m where m.BilId = b.BilId))"
                " union select m.BilId, m.Sid from d_StockMove m join d_Bilndx b on b.BilId = m.BilId where" +
                moves + ") w on w.BilId = b.BilId";
        sidCol = "w.Sid";
        where = " where 1 = 1" + smSubtree("w.Sid", sid, args);
    } else {
        where = " where" + billConditions();
        where += smStockOfBill("b", sid, args);
    }
    if (kind == 'C')
        where += " and u.IsClient = 1";
    else if (kind == 'P')
        where += " and u.IsClient = 0";
    const std::string order = kind == 'C' || kind == 'P' ? "b.Uid, " : kind == 'E' ? "b.Eid, " : kind == 'S' ? sidCol + ", "
                            : kind == 'D' ? "b.Did, " : "";
    ResultSet rs = s.query(std::string(
                               "select b.Date as Date, b.Number as NUMBER, coalesce(t.Name, '') as bilName, b.Summary as summary,"
                               " b.Amount as Amount,"
                               " " + OperatorNameSql("b.InputId", "i") + " as PName,"
                               " coalesce(e.FullName, '') as eFullName, coalesce(e.FullName, '') as eName,"
                               " coalesce(d.FullName, '') as dName, coalesce(st.FullName, '') as SName,"
                               " coalesce(u.FullName, '') as uname, b.Uid as Uid, b.Eid as Eid, " + sidCol + " as Sid, b.Did as Did,"
                               " b.BilId as BILID, b.Red as Red, b.RedOld as RedOld") +
                               from +
                               " left join d_Biltype t on t.Biltype = b.BilType"
                               " left join d_Employee i on i.Id = b.InputId left join d_Employee e on e.Id = b.Eid"
                               " left join d_Department d on d.Id = b.Did left join d_Stock st on st.Id = " + sidCol +
                               " left join d_Utype u on u.Id = b.Uid" +
                               where + " order by " + order + "b.Date, b.BilId",
                           args);
    rs.columns = {smCol("Date", DataType::String, 60), smCol("NUMBER"), smCol("bilName"), smCol("summary"),
                  smCol("Amount", DataType::Float), smCol("PName"), smCol("eFullName"), smCol("eName"), smCol("dName"),
                  smCol("SName"), smCol("uname"), smCol("Uid"), smCol("Eid"), smCol("Sid"), smCol("Did"),
                  smCol("BILID", DataType::Integer), smCol("Red"), smCol("RedOld")};
    c.setResult(std::move(rs));
    return 0;
}

// ---- detail accounts and the detail book ---------------------------------------------------

// The grouping pair of a detail book kind: the line's class-code
// expression, its field name, the class-name expression and field name.
struct SmDetailGroup {
    const char* codeExpr;
    const char* codeField;
    const char* nameExpr;
    const char* nameField;
};

SmDetailGroup smDetailGroup(char kind)
{
    switch (kind) {
    case 'C': case 'P': return {"d.Uid", "Uid", "coalesce(u.FullName, '')", "UFullName"};
    case 'E': return {"d.Eid", "Eid", "coalesce(e.FullName, '')", "EFullName"};
    case 'S': return {"d.Sid", "Sid", "coalesce(st.FullName, '')", "SFullName"};
    case 'D': return {"d.DID", "Did", "coalesce(dp.FullName, '')", "DFullName"};
    default: return {"d.Gid", "Gid", "coalesce(g.FullName, '')", "FullName"};
    }
}

// The bill lines of the bill types in @Custom1 (returns 3 and 13 negated)
// restricted by the ids, sorted by the kind's class code. @lMode "1" sums
// the lines of a class by goods; "0" and "2" give them one by one. The
// first field after the class pair is text (the date, or the goods code
// when summed), where grouping writes its headings and subtotal labels.
int saleDetailBook(ProcCall& c)
{
    Session& s = c.session();
    const std::string modeText = procText(c["@cMode"]);
    const char kind = modeText.empty() ? 'G' : static_cast<char>(std::toupper(static_cast<unsigned char>(modeText[0])));
    const bool byGoods = procText(c["@lMode"]) == "1";
    const SmDetailGroup grp = smDetailGroup(kind);
    std::vector<long long> types = BillTypeList(procText(c["@Custom1"]));
    if (types.empty())
        types = {12, 13, 53};
    std::vector<Variant> args;
    const std::string in = procPlaceholders(types, args);
    std::string where = " where d.Kind = 1 and d.Gid <> '' and b.Draft = 2 and d.BilType in (" + in + ")";
    where += smDates("d.Date", procText(c["@szStartDate"]), procText(c["@szStopDate"]), args);
    // "其它" stands for the lines without a record of the kind; an area
    // (kind A) arrives as the partner, a brand (kind B) as the goods.
    auto idCondition = [&](const std::string& col, const std::string& id) {
        if (id == "其它")
            return " and coalesce(" + col + ", '') = ''";
        return smSubtree(col, id, args);
    };
    where += idCondition(kind == 'B' ? "g.BrandId" : "d.Gid", procText(c["@GId"]));
    where += idCondition(kind == 'A' ? "u.AId" : "d.Uid", procText(c["@UId"]));
    where += idCondition("d.Eid", procText(c["@EId"]));
    where += idCondition("d.DID", procText(c["@DId"]));
    where += idCondition("d.Sid", procText(c["@SId"]));
    const std::string sg = "(case when d.BilType in (3, 13) then -1 else 1 end)";
    const std::string joins = " from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid"
                              " left join d_Goods g on g.Id = d.Gid left join d_Utype u on u.Id = d.Uid"
                              " left join d_Employee e on e.Id = d.Eid left join d_Stock st on st.Id = d.Sid"
                              " left join d_Department dp on dp.Id = d.DID left join d_Biltype t on t.Biltype = d.BilType";
    const std::string pair = std::string(grp.codeExpr) + ", " + grp.nameExpr + ", ";
    const std::string goodsCols = "coalesce(g.PersonCode, ''), coalesce(g.FullName, ''), coalesce(g.Standard, ''),"
                                  " coalesce(g.Type, ''), coalesce(g.Area, ''), coalesce(g.Unit1, ''), ";
    std::string sql;
    if (byGoods)
        sql = "select " + pair + goodsCols + "sum(" + sg + " * d.Num), sum(" + sg + " * d.DiscountAmount), sum(" + sg +
              " * d.TaxAmount), sum(" + sg + " * d.CostAmount), '', '', '', '', '', '', '', 'F', 'F', 0" + joins + where +
              " group by " + grp.codeExpr + ", d.Gid order by " + grp.codeExpr + ", d.Gid";
    else
        sql = "select " + pair + goodsCols + sg + " * d.Num, " + sg + " * d.DiscountAmount, " + sg + " * d.TaxAmount, " +
              sg + " * d.CostAmount, d.Date, b.Number, b.Summary, coalesce(t.Name, ''), coalesce(u.FullName, ''),"
              " coalesce(e.FullName, ''), coalesce(st.FullName, ''), b.Red, b.RedOld, b.BilId, coalesce(dp.FullName, ''),"
              " d.Memo, d.DiscountPrice, d.TaxPrice" +
              joins + where + " order by " + grp.codeExpr + ", d.Date, d.Bilid, d.Rec";
    const ResultSet rs = s.query(sql, args);

    // The result's fields: the class pair, the label field, then the rest;
    // a field that is the class name itself is not repeated.
    std::vector<std::string> names = {grp.codeField, grp.nameField};
    std::vector<std::string> rest;
    if (byGoods)
        rest = {"PersonCode", "Date", "NUMBER", "summary", "BilName"};
    else
        rest = {"Date", "NUMBER", "summary", "BilName", "PersonCode"};
    for (const char* n : {"FullName", "Standard", "Type", "Area", "Unit1", "Num", "Price", "Amount", "TaxPrice",
                          "TaxAmount", "CostAmount", "Rate", "UFullName", "eFullName", "SFullName", "dFullName", "Memo",
                          "Red", "RedOld", "BILID"})
        rest.emplace_back(n);
    for (const auto& n : rest)
        if (!SameText(n, grp.nameField))
            names.push_back(n);
    ResultSet out;
    for (const auto& n : names) {
        const bool number = n == "Num" || n == "Price" || n == "Amount" || n == "TaxPrice" || n == "TaxAmount" ||
                            n == "CostAmount" || n == "Rate";
        out.columns.push_back(number ? smCol(n.c_str(), DataType::Float)
                                     : n == "BILID" ? smCol("BILID", DataType::Integer) : smCol(n.c_str()));
    }
    for (const auto& r : rs.rows) {
        std::map<std::string, Variant> v;
        v["PersonCode"] = r[2];
        v["FullName"] = r[3];
        v["Standard"] = r[4];
        v["Type"] = r[5];
        v["Area"] = r[6];
        v["Unit1"] = r[7];
        const double num = smClean(procFloat(r[8])), amount = smClean(procFloat(r[9])), tax = smClean(procFloat(r[10])),
                     cost = smClean(procFloat(r[11]));
        v["Num"] = Variant(num);
        v["Amount"] = Variant(amount);
        v["TaxAmount"] = Variant(tax);
        v["CostAmount"] = Variant(cost);
        // Margin rate in per cent of the sales amount; none without sales.
        v["Rate"] = std::abs(amount) > 1e-9 ? Variant(smClean((amount - cost) * 100.0 / amount)) : Variant::null();
        v["Date"] = r[12];
        v["NUMBER"] = r[13];
        v["summary"] = r[14];
        v["BilName"] = r[15];
        v["UFullName"] = r[16];
        v["eFullName"] = r[17];
        v["SFullName"] = r[18];
        v["Red"] = r[19];
        v["RedOld"] = r[20];
        v["BILID"] = Variant(procInt(r[21]));
        if (byGoods) {
            v["dFullName"] = Variant("");
            v["Memo"] = Variant("");
            v["Price"] = std::abs(num) > 1e-12 ? Variant(smClean(amount / num)) : Variant(0.0);
            v["TaxPrice"] = std::abs(num) > 1e-12 ? Variant(smClean(tax / num)) : Variant(0.0);
        } else {
            v["dFullName"] = r[22];
            v["Memo"] = r[23];
            v["Price"] = Variant(smClean(procFloat(r[24])));
            v["TaxPrice"] = Variant(smClean(procFloat(r[25])));
        }
        // The class pair last: its name field may be one of the names above.
        v[grp.codeField] = Variant(procText(r[0]));
        v[grp.nameField] = Variant(procText(r[1]));
        std::vector<Variant> row;
        row.reserve(names.size());
        for (const auto& n : names)
            row.push_back(v[n]);
        out.rows.push_back(std::move(row));
    }
    c.setResult(std::move(out));
    return 0;
}

// ---- purchase prices -----------------------------------------------------------------------

// Purchase lines (purchases and consignment settlements) of the goods in a
// period; reversed purchases and their reversals, and gift lines, paid no
// price and are left out.
std::string smPriceWhere(ProcCall& c, std::vector<Variant>& args)
{
    std::string where = " where d.Kind = 1 and d.Gid <> '' and d.BilType in (2, 43) and d.largess = 0 and b.Draft = 2"
                        " and b.Red <> 'T' and b.RedOld <> 'T'";
    where += smSubtree("d.Gid", procText(c["@szGid"]), args);
    where += smDates("d.Date", procText(c["@szBeginDate"]), procText(c["@szEndDate"]), args);
    return where;
}

double smPrice4(double x) { return std::round(x * 1e4) / 1e4; }

// Per supplier: lowest, average (amount over quantity) and latest price,
// before discount, after discount and after tax.
int priceprepare(ProcCall& c)
{
    Session& s = c.session();
    std::vector<Variant> args;
    const std::string where = smPriceWhere(c, args);
    const ResultSet rs = s.query("select d.Uid, coalesce(u.PersonCode, ''), coalesce(u.FullName, ''), d.Num, d.Amount,"
                                 " d.Price, d.DiscountAmount, d.DiscountPrice, d.TaxAmount, d.TaxPrice"
                                 " from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid left join d_Utype u on u.Id = d.Uid" +
                                     where + " order by d.Uid, d.Date, d.Rec",
                                 args);
    ResultSet out;
    out.columns = {smCol("PersonCode"), smCol("FullName")};
    for (const char* n : {"minprice", "avgprice", "newprice", "Dminprice", "Davgprice", "Dnewprice", "Tminprice",
                          "Tavgprice", "Tnewprice"})
        out.columns.push_back(smCol(n, DataType::Float));
    for (const char* n : {"Red", "RedOld", "Biltype"})
        out.columns.push_back(smCol(n));
    std::size_t i = 0;
    while (i < rs.rows.size()) {
        const std::string uid = procText(rs.rows[i][0]);
        double num = 0, amount[3] = {0, 0, 0}, low[3] = {0, 0, 0}, last[3] = {0, 0, 0};
        bool first = true;
        std::vector<Variant> head{rs.rows[i][1], rs.rows[i][2]};
        for (; i < rs.rows.size() && procText(rs.rows[i][0]) == uid; ++i) {
            const auto& r = rs.rows[i];
            num += procFloat(r[3]);
            for (int k = 0; k < 3; ++k) {
                const double price = procFloat(r[static_cast<std::size_t>(5 + 2 * k)]);
                amount[k] += procFloat(r[static_cast<std::size_t>(4 + 2 * k)]);
                low[k] = first ? price : std::min(low[k], price);
                last[k] = price;
            }
            first = false;
        }
        std::vector<Variant> row = head;
        for (int k = 0; k < 3; ++k) {
            row.emplace_back(smPrice4(low[k]));
            row.emplace_back(std::abs(num) > 1e-12 ? smPrice4(amount[k] / num) : 0.0);
            row.emplace_back(smPrice4(last[k]));
        }
        for (const char* x : {"F", "F", "2"})
            row.emplace_back(std::string(x));
        out.rows.push_back(std::move(row));
    }
    c.setResult(std::move(out));
    return 0;
}

// One row per purchase line in date order, the curve's points.
int getPriceprepare(ProcCall& c)
{
    Session& s = c.session();
    std::vector<Variant> args;
    const std::string where = smPriceWhere(c, args);
    ResultSet rs = s.query("select coalesce(u.PersonCode, '') as PersonCode, coalesce(u.FullName, '') as FullName,"
                           " d.Date as date, d.Num as Num, d.Price as price, d.Amount as Amount,"
                           " d.DiscountPrice as DiscountPrice, d.DiscountAmount as discountAmount, d.TaxPrice as TaxPrice,"
                           " d.TaxAmount as TaxAmount, b.Red as Red, b.RedOld as RedOld"
                           " from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid left join d_Utype u on u.Id = d.Uid" +
                               where + " order by d.Date, d.Bilid, d.Rec",
                           args);
    rs.columns = {smCol("PersonCode"), smCol("FullName"), smCol("date"), smCol("Num", DataType::Float),
                  smCol("price", DataType::Float), smCol("Amount", DataType::Float), smCol("DiscountPrice", DataType::Float),
                  smCol("discountAmount", DataType::Float), smCol("TaxPrice", DataType::Float),
                  smCol("TaxAmount", DataType::Float), smCol("Red"), smCol("RedOld")};
    c.setResult(std::move(rs));
    return 0;
}

} // namespace

// ---- bill search ---------------------------------------------------------------------------

std::vector<long long> BillTypeList(const std::string& text)
{
    std::vector<long long> out;
    std::string cur;
    for (char ch : text + ",") {
        if (ch == ',' || ch == ';' || ch == ' ') {
            if (!cur.empty()) {
                const long long t = StrToInt64Def(cur, -1);
                if (t > 0)
                    out.push_back(t);
            }
            cur.clear();
        } else {
            cur += ch;
        }
    }
    return out;
}

int BilQueryPosted(ProcCall& c)
{
    Session& s = c.session();
    // Bill types: a list ("12,13"), nothing or "0" for every type.
    const std::vector<long long> types = BillTypeList(procText(c["@BilType"]));
    // Builds the conditions of one of the two tables; `lines` is the line
    // table the goods condition and the quantity read.
    auto conditions = [&](const char* lines, const char* summary, bool orders, std::vector<Variant>& args) {
        std::string w;
        if (!types.empty()) {
            const std::string in = procPlaceholders(types, args);
            w += " and b.BilType in (" + in + ")";
        }
        w += smDates("b.Date", procText(c["@szBeginDate"]), procText(c["@szEndDate"]), args);
        w += smSubtree("b.Uid", procText(c["@szUID"]), args);
        w += smSubtree("b.Eid", procText(c["@szEID"]), args);
        w += smSubtree("b.Did", procText(c["@szDID"]), args);
        // A posted bill also belongs to the warehouses whose stock it moves;
        // an order to the one its header names.
        w += orders ? smSubtree("b.Sid", procText(c["@szSID"]), args) : smStockOfBill("b", procText(c["@szSID"]), args);
        // A bill with a line of the goods: an assembly's products (its
        // in-goods lines) count as its out-goods do; account lines name no
        // goods.
        const std::string gid = procText(c["@szGID"]);
        if (!smAll(gid)) {
            w += std::string(" and exists (select 1 from ") + lines + " x where x.Bilid = b.BilId and x.Gid >= ? and x.Gid < ?)";
            args.emplace_back(gid);
            args.emplace_back(gid + "~");
        }
        // The free texts are parts of the text, taken literally.
        const std::pair<const char*, const char*> texts[] = {
            {"@szBillNumber", "b.Number"}, {"@szSummary", summary}, {"@szComment", "b.MEMO"}};
        for (const auto& [param, col] : texts) {
            const std::string text = procTextUntrimmed(c[param]);
            if (text.empty())
                continue;
            w += std::string(" and ") + col + " like ? escape '\\'";
            args.emplace_back(smContains(text));
        }
        return w;
    };
    const std::string names =
        " coalesce(e.FullName, '') as eFullName,"
        " " + OperatorNameSql("b.InputId", "i") + " as InputName1,"
        " coalesce(u.FullName, '') as UFullName, coalesce(dp.FullName, '') as dFullName, b.BilId as BILID, ";
    const std::string joins =
        " left join d_Utype u on u.Id = b.Uid left join d_Employee e on e.Id = b.Eid"
        " left join d_Department dp on dp.Id = b.Did left join d_Biltype t on t.Biltype = b.BilType"
        " left join d_Employee i on i.Id = b.InputId";
    std::vector<Variant> args;
    std::string sql =
        "select b.Date as Date, b.Number as NUMBER, coalesce(t.Name, '') as BilName,"
        " coalesce((select sum(x.Num) from d_BilDetail x where x.Bilid = b.BilId and x.Kind = 1), 0) as Num,"
        " b.Amount as Amount, b.Summary as summary," + names + "b.Red as Red, b.RedOld as RedOld, b.BilType as Biltype"
        " from d_Bilndx b" + joins + " where b.Draft = 2" + conditions("d_BilDetail", "b.Summary", false, args);
    sql += " union all select b.Date, b.Number, coalesce(t.Name, ''),"
           " coalesce((select sum(x.Num) from d_OrderDetail x where x.BilId = b.BilId and x.Kind = 1), 0),"
           " b.Amount, b.summary," + names + "'F', 'F', b.BilType from d_Order b" + joins + " where b.draft = 2" +
           conditions("d_OrderDetail", "b.summary", true, args);
    ResultSet rs = s.query("select * from (" + sql + ") q order by q.Date, q.Biltype, q.BILID", args);
    rs.columns = {smCol("Date"), smCol("NUMBER"), smCol("BilName"), smCol("Num", DataType::Float),
                  smCol("Amount", DataType::Float), smCol("summary"), smCol("eFullName"), smCol("InputName1"),
                  smCol("UFullName"), smCol("dFullName"), smCol("BILID", DataType::Integer), smCol("Red"),
                  smCol("RedOld"), smCol("Biltype", DataType::Integer)};
    c.setResult(std::move(rs));
    return 0;
}

namespace {
} // namespace

void RegisterSummaryProcedures(ProcedureRegistry& r)
{
    r.add({"D_Jxc_saleGatherBook", smGatherParams(true), smColumns(true), saleGather, true});
    r.add({"D_Jxc_SaleGatherBookLie", smGatherParams(false), smColumns(true), saleGatherLie, true});
    r.add({"D_Jxc_BuyGatherBook", smGatherParams(false), smColumns(false), buyGather, true});
    r.add({"D_Jxc_BuyGatherBookLie", smGatherParams(false), smColumns(false), buyGatherLie, true});
    r.add({"D_Jxc_BilProfitBook",
           {smIntParam("@nMode"), smIntParam("@BilID"), smStr("@szBeginDate", 10), smStr("@szEndDate", 10), smStr("@GId"),
            smStr("@UId"), smStr("@EId"), smStr("@DId"), smStr("@Number "), smStr("@Custom1", 255)},
           {},
           bilProfitBook, true});
    r.add({"D_jxc_SaleAnalyse",
           {smStr("@cMode", 2), smStr("@GId"), smStr("@UId"), smStr("@szStartDate", 10), smStr("@szStopDate", 10)},
           {},
           saleAnalyse, true});
    r.add({"D_jxc_BilStatistic",
           {smIntParam("@isLie"), smIntParam("@BilType"), smStr("@szBId"), smStr("@szGID"), smStr("@szUID"),
            smStr("@szEID"), smStr("@szSID"), smStr("@szSId2"), smStr("@szDID"), smStr("@szBeginDate", 10),
            smStr("@szEndDate", 10)},
           {},
           bilStatistic, true});
    r.add({"d_Jxc_YearMonthDay",
           {smStr("@szUID"), smStr("@szEID"), smStr("@szGID"), smStr("@szDId"), smStr("@szSId"), smStr("@cKind", 1)},
           {},
           yearMonthDay, true});
    r.add({"D_Jxc_wastebook",
           {smStr("@cMode", 1), smStr("@szUID"), smStr("@szDID"), smStr("@szEID"), smStr("@szSID"), smStr("@szBeginDate", 10),
            smStr("@szEndDate", 10), smStr("@bilType")},
           {},
           wasteBook, true});
    r.add({"d_Jxc_GoodsAssay", {smStr("@cKind", 1), smStr("@szId")}, {}, goodsAssay, true});
    r.add({"D_Jxc_SaleDetailBook",
           {smStr("@lMode", 10), smStr("@cMode", 1), smStr("@GId"), smStr("@UId"), smStr("@EId"), smStr("@DId"),
            smStr("@SId"), smStr("@szStartDate", 10), smStr("@szStopDate", 10), smStr("@Custom1", 255)},
           {},
           saleDetailBook, true});
    r.add({"d_Priceprepare", {smStr("@szGid"), smStr("@szBeginDate", 10), smStr("@szEndDate", 10)}, {}, priceprepare, true});
    r.add({"d_GetPriceprepare", {smStr("@szGid"), smStr("@szBeginDate", 10), smStr("@szEndDate", 10)}, {}, getPriceprepare,
           true});
}

namespace {
const bool summariesRegistered = [] {
    RegisterSummaryProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
