// The stock books' procedures. They read the posted books only: the stock
// movements (d_StockMove, signed, one row per warehouse and cost layer a
// posted line touched, BilType 0 for the openings), the current stock per
// goods and warehouse (d_stockGoods, the sums of the movements) and the
// posted bill lines (d_BilDetail). Values from the client are always bound,
// never pasted into SQL.
//
// A warehouse argument that is empty or "00000" means every warehouse; a
// warehouse class means the warehouses under it (ids hold digits only, so
// the ids between id and id + "~" are the subtree and the key index serves
// the range).
#include "StockBookProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

std::string sbText(const Variant& v) { return v.isEmptyOrNull() ? std::string() : Trim(v.toString()); }

double sbFloat(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toDouble();
    return StrToFloatDef(Trim(v.toString()), 0);
}

long long sbInt(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toInt64();
    return StrToInt64Def(Trim(v.toString()), 0);
}

bool sbAll(const std::string& id) { return id.empty() || id == "00000"; }

// " and <col> >= ? and <col> < ?" for a warehouse (or goods) subtree; nothing
// for all.
std::string sbSubtree(const char* col, const std::string& id, std::vector<Variant>& args)
{
    if (sbAll(id))
        return {};
    args.emplace_back(id);
    args.emplace_back(id + "~");
    return std::string(" and ") + col + " >= ? and " + col + " < ?";
}

int sbDigits(Session& s, const char* name, int def)
{
    const Variant v = s.scalar("select SValue from d_SystemData where SName = ?", {Variant(name)});
    const std::string t = sbText(v);
    return t.empty() ? def : static_cast<int>(StrToInt64Def(t, def));
}

// Half away from zero, as the books store their amounts.
double sbRound(double x, int digits)
{
    const double f = std::pow(10.0, digits);
    const double r = std::round(std::abs(x) * f + 1e-9) / f;
    return x < 0 ? -r : r;
}

Column sbCol(const char* name, DataType t = DataType::String, int size = 0) { return Column{name, t, size}; }

const ParamDef sbStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}
const ParamDef sbOutFloat(const char* name)
{
    return ParamDef{name, DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)};
}

// ---- stock status -------------------------------------------------------------------------

// The price column of d_Goods that values stock in a price mode (1..7).
const char* sbPriceColumn(int mode)
{
    switch (mode) {
    case 1: return "Price1";
    case 2: return "Price2";
    case 3: return "Price3";
    case 4: return "Price4";
    case 5: return "Price5";
    case 6: return "recSalePrice";
    case 7: return "recBuyPrice";
    default: return nullptr;
    }
}

struct SbLeaf {
    double num = 0;
    double amount = 0;   // at the price mode
};

// Stock of every goods leaf in the warehouse (subtree), valued at the mode:
// 0 the stock's own value, 1..7 the quantity at the goods' price.
std::map<std::string, SbLeaf> sbLeafStock(Session& s, const std::string& sid, int mode, int amountDigits)
{
    std::vector<Variant> args;
    const std::string where = sbSubtree("SId", sid, args);
    const ResultSet rs = s.query("select Gid, sum(Num), sum(Amount) from d_stockGoods where 1 = 1" + where +
                                     " group by Gid",
                                 args);
    std::map<std::string, SbLeaf> out;
    for (const auto& r : rs.rows)
        out[sbText(r[0])] = SbLeaf{sbFloat(r[1]), sbFloat(r[2])};
    if (const char* col = sbPriceColumn(mode)) {
        const ResultSet prices = s.query(std::string("select Id, ") + col + " from d_Goods where SonNum = 0");
        std::map<std::string, double> price;
        for (const auto& r : prices.rows)
            price[sbText(r[0])] = sbFloat(r[1]);
        for (auto& [gid, leaf] : out)
            leaf.amount = sbRound(leaf.num * price[gid], amountDigits);
    }
    return out;
}

int goodsStatus(ProcCall& c)
{
    Session& s = c.session();
    const std::string sid = sbText(c["@szSid"]);
    std::string gid = sbText(c["@szGid"]);
    const std::string modeText = sbText(c["@lPriceMode"]);
    const long long mode = modeText.empty() ? 0 : StrToInt64Def(modeText, -1);
    if (mode < 0 || mode > 7)
        return -1;
    const bool list = sbInt(c["@isliebiao"]) != 0;
    const int amountDigits = sbDigits(s, "AmountDigit", 2);
    const auto stock = sbLeafStock(s, sid, static_cast<int>(mode), amountDigits);

    const char* cols = "select Id, ParId, SonNum, PersonCode, FullName, Standard, Type, Area, Unit1, Unit2, UnitRate1,"
                       " BarCode from d_Goods";
    ResultSet goods;
    if (!list) {
        goods = s.query(std::string(cols) + " where ParId = ? order by Id", {Variant(sbAll(gid) ? "00000" : gid)});
    } else {
        std::vector<Variant> args;
        const std::string where = sbSubtree("Id", gid, args);
        goods = s.query(std::string(cols) + " where SonNum <= 0" + where + " order by Id", args);
    }
    ResultSet out;
    out.columns = c.definition().resultColumns;
    out.rows.reserve(goods.rows.size());
    for (const auto& g : goods.rows) {
        const std::string id = sbText(g[0]);
        double num = 0, amount = 0;
        if (sbInt(g[2]) > 0) {
            for (auto it = stock.lower_bound(id); it != stock.end() && it->first.compare(0, id.size(), id) == 0; ++it) {
                num += it->second.num;
                amount += it->second.amount;
            }
        } else if (auto it = stock.find(id); it != stock.end()) {
            num = it->second.num;
            amount = it->second.amount;
        }
        out.rows.push_back({Variant(id), g[1], Variant(sbInt(g[2])), g[3], g[4], g[5], g[6], g[7], Variant(num),
                            Variant(sbRound(amount, amountDigits)), g[8], g[9], Variant(sbFloat(g[10])), g[11]});
    }
    c.setResult(std::move(out));
    return 0;
}

// ---- one goods' detail ledger ---------------------------------------------------------------

// The ledger's rows: one per bill line and warehouse in the range (the cost
// layers of one line merged), openings left out, in posting order.
int oneGoodDetail(ProcCall& c)
{
    Session& s = c.session();
    const std::string gid = sbText(c["@szGId"]);
    const std::string begin = sbText(c["@szbeginDate"]);
    const std::string end = sbText(c["@szendDate"]);
    std::vector<Variant> args{Variant(gid)};
    std::string where = " where m.Gid = ? and m.BilType <> 0";
    if (!begin.empty()) {
        where += " and m.Date >= ?";
        args.emplace_back(begin);
    }
    if (!end.empty()) {
        where += " and m.Date <= ?";
        args.emplace_back(end);
    }
    where += sbSubtree("m.Sid", sbText(c["@szSId"]), args);
    ResultSet rs = s.query(
        "select m.Period as period, m.Date as date, coalesce(b.Number, '') as number, coalesce(b.Summary, '') as summary,"
        " coalesce(t.Name, '') as BfullName, sum(m.Num) as Num, sum(m.Amount) as Amount,"
        " coalesce(b.Red, 'F') as Red, coalesce(b.RedOld, 'F') as RedOld, m.BilId as BilID"
        " from d_StockMove m left join d_Bilndx b on b.BilId = m.BilId left join d_Biltype t on t.Biltype = m.BilType" +
            where + " group by m.BilId, m.DlyRec, m.Sid, m.Date, m.Period order by m.Date, m.BilId, min(m.Rec)",
        args);
    rs.columns = c.definition().resultColumns;
    c.setResult(std::move(rs));
    return 0;
}

// Receipts and issues before the start date (the openings always count as
// receipts): a movement that adds quantity or value is a receipt, any other
// an issue, as the ledger's rows are told apart.
int goodBeginData(ProcCall& c)
{
    Session& s = c.session();
    std::vector<Variant> args{Variant(sbText(c["@szGId"]))};
    std::string where = " where Gid = ?";
    const std::string begin = sbText(c["@szbeginDate"]);
    if (!begin.empty()) {
        where += " and (Date < ? or BilType = 0)";
        args.emplace_back(begin);
    } else {
        where += " and BilType = 0";
    }
    where += sbSubtree("Sid", sbText(c["@szSId"]), args);
    const ResultSet rs = s.query("select coalesce(sum(case when Num > 0 or Amount > 0 then Num else 0 end), 0),"
                                 " coalesce(sum(case when Num > 0 or Amount > 0 then Amount else 0 end), 0),"
                                 " coalesce(sum(case when Num > 0 or Amount > 0 then 0 else -Num end), 0),"
                                 " coalesce(sum(case when Num > 0 or Amount > 0 then 0 else -Amount end), 0)"
                                 " from d_StockMove" +
                                     where,
                                 args);
    const auto& r = rs.rows.at(0);
    c.set("@inNum", Variant(sbFloat(r[0])));
    c.set("@inAmount", Variant(sbFloat(r[1])));
    c.set("@outNum", Variant(sbFloat(r[2])));
    c.set("@outAmount", Variant(sbFloat(r[3])));
    return 0;
}

// Stock of one goods at the end of a date, summed over the warehouses: the
// balance after the last movement of each warehouse's stream up to it.
void sbStockAt(Session& s, const std::string& gid, const std::string& sid, const std::string& date, double& num,
               double& amount)
{
    num = amount = 0;
    std::vector<Variant> args{Variant(gid)};
    const std::string where = sbSubtree("SId", sid, args);
    const ResultSet sids = s.query("select distinct SId from d_stockGoods where Gid = ?" + where, args);
    for (const auto& r : sids.rows) {
        std::string sql = "select BalNum, BalAmount from d_StockMove where Sid = ? and Gid = ?";
        std::vector<Variant> a{r[0], Variant(gid)};
        if (!date.empty()) {
            sql += " and Date <= ?";
            a.emplace_back(date);
        }
        const ResultSet last = s.query(sql + " order by Date desc, BilId desc, Rec desc limit 1", a);
        if (last.empty())
            continue;
        num += sbFloat(last.rows[0][0]);
        amount += sbFloat(last.rows[0][1]);
    }
}

int goodCurrent(ProcCall& c)
{
    double num = 0, amount = 0;
    sbStockAt(c.session(), sbText(c["@szGId"]), sbText(c["@szSId"]), sbText(c["@szEndDate"]), num, amount);
    c.set("@dNum", Variant(num));
    c.set("@dAmount", Variant(sbRound(amount, sbDigits(c.session(), "AmountDigit", 2))));
    return 0;
}

// ---- movement table -----------------------------------------------------------------------

// Mode "1": the own-stock movements of the range by goods record number,
// bill type and direction (receipts apart from issues), openings left out.
// Mode "2": the movements after the end date by goods record number.
int stockChangeBil(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = sbText(c["@lMode"]);
    const std::string begin = sbText(c["@szBeginDate"]);
    const std::string end = sbText(c["@enddate"]);
    std::vector<Variant> args;
    std::string where = " where 1 = 1";
    ResultSet rs;
    if (mode == "2") {
        if (end.empty()) {
            rs.columns = {sbCol("REC", DataType::Integer), sbCol("Num", DataType::Float), sbCol("AMount", DataType::Float)};
            c.setResult(std::move(rs));
            return 0;
        }
        where += " and m.Date > ?";
        args.emplace_back(end);
        where += sbSubtree("m.Sid", sbText(c["@szSId"]), args);
        rs = s.query("select g.Rec as REC, sum(m.Num) as Num, sum(m.Amount) as AMount from d_StockMove m"
                     " join d_Goods g on g.Id = m.Gid" +
                         where + " group by g.Rec order by g.Rec",
                     args);
        rs.columns = {sbCol("REC", DataType::Integer), sbCol("Num", DataType::Float), sbCol("AMount", DataType::Float)};
    } else {
        where += " and m.BilType <> 0";
        if (!begin.empty()) {
            where += " and m.Date >= ?";
            args.emplace_back(begin);
        }
        if (!end.empty()) {
            where += " and m.Date <= ?";
            args.emplace_back(end);
        }
        where += sbSubtree("m.Sid", sbText(c["@szSId"]), args);
        rs = s.query("select g.Rec as REC, m.BilType as Biltype, sum(m.Num) as Num, sum(m.Amount) as Amount"
                     " from d_StockMove m join d_Goods g on g.Id = m.Gid" +
                         where +
                         " group by g.Rec, m.BilType, case when m.Num > 0 then 1 else 0 end order by g.Rec, m.BilType",
                     args);
        rs.columns = {sbCol("REC", DataType::Integer), sbCol("Biltype", DataType::Integer), sbCol("Num", DataType::Float),
                      sbCol("Amount", DataType::Float)};
    }
    c.setResult(std::move(rs));
    return 0;
}

int stockChangeStock(ProcCall& c)
{
    std::vector<Variant> args;
    const std::string where = sbSubtree("s.SId", sbText(c["@szSId"]), args);
    ResultSet rs = c.session().query("select g.Rec as REC, sum(s.Num) as Num, sum(s.Amount) as Amount from d_stockGoods s"
                                     " join d_Goods g on g.Id = s.Gid where 1 = 1" +
                                         where + " group by g.Rec order by g.Rec",
                                     args);
    rs.columns = c.definition().resultColumns;
    c.setResult(std::move(rs));
    return 0;
}

// ---- distribution ---------------------------------------------------------------------------

// One goods-tree level (tree "F") or the goods under a class ("T", empty:
// every goods) with a quantity and an amount column per chosen warehouse
// (Num<sid>, Amount<sid>); a class holds the sums of its goods.
int goodsFenbu(ProcCall& c)
{
    Session& s = c.session();
    const std::string parent = sbText(c["@szParID"]);
    const bool list = SameText(sbText(c["@szIsLiebiao"]), "T");
    const ResultSet stocks = s.query("select sid from d_stockfenbu order by rowid");
    std::vector<std::string> sids;
    for (const auto& r : stocks.rows)
        sids.push_back(sbText(r[0]));
    // Stock per goods leaf and chosen warehouse.
    std::map<std::string, std::vector<SbLeaf>> stock;
    const ResultSet rs = s.query("select Gid, SId, Num, Amount from d_stockGoods");
    for (const auto& r : rs.rows) {
        const std::string sid = sbText(r[1]);
        for (std::size_t i = 0; i < sids.size(); ++i)
            if (SameText(sids[i], sid)) {
                auto& v = stock[sbText(r[0])];
                v.resize(sids.size());
                v[i].num += sbFloat(r[2]);
                v[i].amount += sbFloat(r[3]);
            }
    }
    const char* cols = "select Id, ParId, SonNum, PersonCode, FullName, Standard, Type, Area, Unit1 from d_Goods";
    ResultSet goods;
    if (!list) {
        goods = s.query(std::string(cols) + " where ParId = ? order by Id", {Variant(sbAll(parent) ? "00000" : parent)});
    } else {
        std::vector<Variant> args;
        const std::string where = sbSubtree("Id", parent, args);
        goods = s.query(std::string(cols) + " where SonNum <= 0" + where + " order by Id", args);
    }
    ResultSet out;
    for (const char* n : {"ID", "ParId", "SONNUM", "PersonCode", "FullName", "Standard", "Type", "Area", "Unit1"})
        out.columns.push_back(sbCol(n, SameText(n, "SONNUM") ? DataType::Integer : DataType::String));
    for (const auto& sid : sids) {
        out.columns.push_back(sbCol(("Num" + sid).c_str(), DataType::Float));
        out.columns.push_back(sbCol(("Amount" + sid).c_str(), DataType::Float));
    }
    for (const auto& g : goods.rows) {
        const std::string id = sbText(g[0]);
        std::vector<SbLeaf> sum(sids.size());
        for (auto it = stock.lower_bound(id); it != stock.end() && it->first.compare(0, id.size(), id) == 0; ++it)
            for (std::size_t i = 0; i < sids.size(); ++i) {
                sum[i].num += it->second[i].num;
                sum[i].amount += it->second[i].amount;
            }
        std::vector<Variant> row{Variant(id), g[1], Variant(sbInt(g[2])), g[3], g[4], g[5], g[6], g[7], g[8]};
        for (const auto& f : sum) {
            row.emplace_back(f.num);
            row.emplace_back(f.amount);
        }
        out.rows.push_back(std::move(row));
    }
    c.setResult(std::move(out));
    return 0;
}

// "G": the goods' stock in every leaf warehouse. "W": its sales (sales
// less sales returns) of the two dates ('W'), of the period ('M') and of
// the year ('Y'), and ('P') the last discounted purchase price in Num and
// the last discounted sale price in Amount.
int goodsFB(ProcCall& c)
{
    Session& s = c.session();
    const std::string gid = sbText(c["@szGid"]);
    ResultSet out;
    if (SameText(sbText(c["@cKind"]), "G")) {
        out = s.query("select t.PersonCode as PersonCode, t.FullName as FullName, coalesce(g.Num, 0) as Num,"
                      " coalesce(g.Amount, 0) as Amount from d_Stock t left join d_stockGoods g on g.SId = t.Id"
                      " and g.Gid = ? where t.SonNum = 0 and t.deleted = 0 order by t.PersonCode",
                      {Variant(gid)});
        out.columns = {sbCol("PersonCode"), sbCol("FullName"), sbCol("Num", DataType::Float),
                       sbCol("Amount", DataType::Float)};
        c.setResult(std::move(out));
        return 0;
    }
    out.columns = {sbCol("Kind"), sbCol("Num", DataType::Float), sbCol("Amount", DataType::Float)};
    auto sales = [&](const std::string& extra, const std::vector<Variant>& args) {
        std::vector<Variant> a{Variant(gid)};
        a.insert(a.end(), args.begin(), args.end());
        const ResultSet r = s.query("select coalesce(sum(case BilType when 12 then Num else -Num end), 0),"
                                    " coalesce(sum(case BilType when 12 then DiscountAmount else -DiscountAmount end), 0)"
                                    " from d_BilDetail where Gid = ? and BilType in (12, 13)" +
                                        extra,
                                    a);
        return std::make_pair(sbFloat(r.rows[0][0]), sbFloat(r.rows[0][1]));
    };
    const auto w = sales(" and Date >= ? and Date <= ?", {Variant(sbText(c["@StartDate"])), Variant(sbText(c["@EndDate"]))});
    out.rows.push_back({Variant("W"), Variant(w.first), Variant(w.second)});
    const auto m = sales(" and Period = ?", {Variant(sbInt(c["@period"]))});
    out.rows.push_back({Variant("M"), Variant(m.first), Variant(m.second)});
    const auto y = sales("", {});
    out.rows.push_back({Variant("Y"), Variant(y.first), Variant(y.second)});
    auto last = [&](int type) {
        const Variant v = s.scalar("select DiscountPrice from d_BilDetail where Gid = ? and BilType = ? and Red <> 'T'"
                                   " and Num > 0 order by Date desc, Bilid desc, Rec desc limit 1",
                                   {Variant(gid), Variant(type)});
        return sbFloat(v);
    };
    out.rows.push_back({Variant("P"), Variant(last(2)), Variant(last(12))});
    c.setResult(std::move(out));
    return 0;
}

} // namespace

void RegisterStockBookProcedures(ProcedureRegistry& r)
{
    r.add({"D_GoodsStatus",
           {sbStr("@szSid"), sbStr("@szGid"), sbStr("@lPriceMode", 10),
            ParamDef{"@isliebiao", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {sbCol("ID"), sbCol("ParId"), sbCol("SONNUM", DataType::Integer), sbCol("PersonCode"), sbCol("FullName"),
            sbCol("Standard"), sbCol("Type"), sbCol("Area"), sbCol("Num", DataType::Float),
            sbCol("Amount", DataType::Float), sbCol("Unit1"), sbCol("Unit2"), sbCol("UnitRate1", DataType::Float),
            sbCol("BarCode")},
           goodsStatus, true});
    r.add({"d_getOneGoodDetal",
           {sbStr("@szGId"), sbStr("@szSId"), sbStr("@szbeginDate", 10), sbStr("@szendDate", 10)},
           {sbCol("period", DataType::Integer), sbCol("date"), sbCol("number"), sbCol("summary"), sbCol("BfullName"),
            sbCol("Num", DataType::Float), sbCol("Amount", DataType::Float), sbCol("Red"), sbCol("RedOld"),
            sbCol("BilID", DataType::Integer)},
           oneGoodDetail, true});
    r.add({"d_GetGoodBeginData",
           {sbStr("@szGId"), sbStr("@szSId"), sbStr("@szbeginDate", 10), sbOutFloat("@inNum"), sbOutFloat("@inAmount"),
            sbOutFloat("@outNum"), sbOutFloat("@outAmount")},
           {},
           goodBeginData, true});
    r.add({"d_GetOneGoodCurrent",
           {sbStr("@szGId"), sbStr("@szSId"), sbStr("@szEndDate", 10), sbOutFloat("@dNum"), sbOutFloat("@dAmount")},
           {},
           goodCurrent, true});
    r.add({"d_jxc_StockChangeBil",
           {sbStr("@lMode", 10), sbStr("@szBeginDate", 10), sbStr("@enddate", 10), sbStr("@szSId")},
           {},
           stockChangeBil, true});
    r.add({"d_jxc_StockChangeStock",
           {sbStr("@szSId")},
           {sbCol("REC", DataType::Integer), sbCol("Num", DataType::Float), sbCol("Amount", DataType::Float)},
           stockChangeStock, true});
    r.add({"D_GoodsFenbu", {sbStr("@szParID"), sbStr("@szIsLiebiao", 1)}, {}, goodsFenbu, true});
    r.add({"d_Jxc_GoodsFB",
           {sbStr("@cKind", 1), sbStr("@szGid"), ParamDef{"@period", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            sbStr("@StartDate", 10), sbStr("@EndDate", 10)},
           {},
           goodsFB, true});
}

namespace {
const bool stockBooksRegistered = [] {
    RegisterStockBookProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
