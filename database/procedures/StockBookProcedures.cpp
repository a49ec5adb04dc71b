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
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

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

// Half away from zero, as the books store their amounts.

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
        out[procText(r[0])] = SbLeaf{procFloat(r[1]), procFloat(r[2])};
    if (const char* col = sbPriceColumn(mode)) {
        const ResultSet prices = s.query(std::string("select Id, ") + col + " from d_Goods where SonNum = 0");
        std::map<std::string, double> price;
        for (const auto& r : prices.rows)
            price[procText(r[0])] = procFloat(r[1]);
        for (auto& [gid, leaf] : out)
            leaf.amount = procRoundAbs(leaf.num * price[gid], amountDigits);
    }
    return out;
}

int goodsStatus(ProcCall& c)
{
    Session& s = c.session();
    const std::string sid = procText(c["@szSid"]);
    std::string gid = procText(c["@szGid"]);
    const std::string modeText = procText(c["@lPriceMode"]);
    const long long mode = modeText.empty() ? 0 : StrToInt64Def(modeText, -1);
    if (mode < 0 || mode > 7)
        return -1;
    const bool list = procInt(c["@isliebiao"]) != 0;
    const int amountDigits = SystemDigits(s, "AmountDigit");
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
        const std::string id = procText(g[0]);
        double num = 0, amount = 0;
        if (procInt(g[2]) > 0) {
            for (auto it = stock.lower_bound(id); it != stock.end() && it->first.compare(0, id.size(), id) == 0; ++it) {
                num += it->second.num;
                amount += it->second.amount;
            }
        } else if (auto it = stock.find(id); it != stock.end()) {
            num = it->second.num;
            amount = it->second.amount;
        }
        out.rows.push_back({Variant(id), g[1], Variant(procInt(g[2])), g[3], g[4], g[5], g[6], g[7], Variant(num),
                            Variant(procRoundAbs(amount, amountDigits)), g[8], g[9], Variant(procFloat(g[10])), g[11]});
    }
    c.setResult(std::move(out));
    return 0;
}

// 1 when the movements of a line in a warehouse, summed as `t`.Num and
// `t`.Amount, are a receipt: goods in, or value alone added; else 0.
std::string sbReceiptCase(const char* t)
{
    const std::string n = std::string(t) + ".Num", a = std::string(t) + ".Amount";
    return "case when " + n + " > 0.0000001 or (" + n + " >= -0.0000001 and " + a + " > 0) then 1 else 0 end";
}

// ---- one goods' detail ledger ---------------------------------------------------------------

// The ledger's rows: one per bill line and warehouse in the range (the cost
// layers of one line merged), openings left out, in posting order.
int oneGoodDetail(ProcCall& c)
{
    Session& s = c.session();
    const std::string gid = procText(c["@szGId"]);
    const std::string begin = procText(c["@szbeginDate"]);
    const std::string end = procText(c["@szendDate"]);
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
    where += sbSubtree("m.Sid", procText(c["@szSId"]), args);
    ResultSet rs = s.query(
        "select m.Period as period, m.Date as date, coalesce(b.Number, '') as number, coalesce(b.Summary, '') as summary,"
        " coalesce(t.Name, '') as BfullName, sum(m.Num) as Num, sum(m.Amount) as Amount,"
        " coalesce(b.Red, 'F') as Red, coalesce(b.RedOld, 'F') as RedOld, m.BilId as BilID"
        " from d_StockMove m left join d_Bilndx b on b.BilId = m.BilId left join d_Biltype t on t.Biltype = m.BilType" +
            where + " group by m.BilId, m.DlyRec, m.Sid, m.Date, m.Period order by m.Date, min(m.Rec)",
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
    std::vector<Variant> args{Variant(procText(c["@szGId"]))};
    std::string where = " where Gid = ?";
    const std::string begin = procText(c["@szbeginDate"]);
    if (!begin.empty()) {
        where += " and (Date < ? or BilType = 0)";
        args.emplace_back(begin);
    } else {
        where += " and BilType = 0";
    }
    where += sbSubtree("Sid", procText(c["@szSId"]), args);
    // Line by line and warehouse, as the ledger's rows are told apart (a
    // price adjustment of goods costed by layers moves value and no goods).
    const std::string in = "(x.Num > 0.0000001 or x.Amount > 0)";
    const ResultSet rs = s.query("select coalesce(sum(case when " + in + " then Num else 0 end), 0),"
                                 " coalesce(sum(case when " + in + " then Amount else 0 end), 0),"
                                 " coalesce(sum(case when " + in + " then 0 else -Num end), 0),"
                                 " coalesce(sum(case when " + in + " then 0 else -Amount end), 0)"
                                 " from (select sum(Num) as Num, sum(Amount) as Amount from d_StockMove" +
                                     where + " group by BilId, DlyRec, Sid) x",
                                 args);
    const auto& r = rs.rows.at(0);
    c.set("@inNum", Variant(procFloat(r[0])));
    c.set("@inAmount", Variant(procFloat(r[1])));
    c.set("@outNum", Variant(procFloat(r[2])));
    c.set("@outAmount", Variant(procFloat(r[3])));
    return 0;
}

// The openings of one stream (warehouse, goods): the stock at a date before
// the stream's first movement of the year.
const char* const sbOpeningSql =
    "select coalesce(sum(Num), 0), coalesce(sum(Amount), 0) from d_StockMove where Sid = ? and Gid = ? and BilType = 0";

// Stock of one goods at the end of a date, summed over the warehouses: the
// balance after the last movement written in each warehouse's stream up to it. The
// openings lie before every date (a day of the closed year reads the stock
// the new year opened with).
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
        ResultSet last = s.query(sql + " order by Date desc, Rec desc limit 1", a);
        if (last.empty())
            last = s.query(sbOpeningSql, {r[0], Variant(gid)});
        num += procFloat(last.rows[0][0]);
        amount += procFloat(last.rows[0][1]);
    }
}

int goodCurrent(ProcCall& c)
{
    double num = 0, amount = 0;
    sbStockAt(c.session(), procText(c["@szGId"]), procText(c["@szSId"]), procText(c["@szEndDate"]), num, amount);
    c.set("@dNum", Variant(num));
    c.set("@dAmount", Variant(procRoundAbs(amount, SystemDigits(c.session(), "AmountDigit"))));
    return 0;
}

// ---- movement table -----------------------------------------------------------------------

// Mode "1": the own-stock movements of the range by goods record number,
// bill type and direction (receipts apart from issues: a movement of value
// alone, as a price adjustment at the moving average makes, is a receipt
// when it adds value), openings left out.
// Mode "2": the movements after the end date by goods record number.
int stockChangeBil(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@lMode"]);
    const std::string begin = procText(c["@szBeginDate"]);
    const std::string end = procText(c["@enddate"]);
    std::vector<Variant> args;
    std::string where = " where 1 = 1";
    ResultSet rs;
    if (mode == "2") {
        if (end.empty()) {
            rs.columns = {sbCol("REC", DataType::Integer), sbCol("Num", DataType::Float), sbCol("AMount", DataType::Float)};
            c.setResult(std::move(rs));
            return 0;
        }
        // What moved after the end date is the current stock less the
        // balance at the end date, stream by stream (goods and warehouse):
        // one indexed look-up per stream instead of reading every later line.
        // An end before the stream's first movement leaves its openings.
        std::vector<Variant> a{Variant(end), Variant(end)};
        const std::string w = sbSubtree("k.SId", procText(c["@szSId"]), a);
        const char* last = " from d_StockMove m where m.Sid = k.SId and m.Gid = k.Gid and m.Date <= ?"
                           " order by m.Date desc, m.Rec desc limit 1), (select sum(m.";
        const char* opening = ") from d_StockMove m where m.Sid = k.SId and m.Gid = k.Gid and m.BilType = 0)";
        rs = s.query(std::string("select g.Rec as REC, sum(k.Num - coalesce((select m.BalNum") + last + "Num" + opening +
                         ", 0)) as Num, sum(k.Amount - coalesce((select m.BalAmount" + last + "Amount" + opening +
                         ", 0)) as AMount from d_stockGoods k join d_Goods g on g.Id = k.Gid where 1 = 1" + w +
                         " group by g.Rec order by g.Rec",
                     a);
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
        where += sbSubtree("m.Sid", procText(c["@szSId"]), args);
        // A line is told a receipt or an issue by what it moved in all, in
        // each warehouse: a price adjustment of goods costed by layers
        // takes every layer out at its old price and puts it back at the
        // new one, which moves value and no goods, as at the moving average.
        rs = s.query("select g.Rec as REC, x.BilType as Biltype, sum(x.Num) as Num, sum(x.Amount) as Amount"
                     " from (select m.Gid, m.BilType, sum(m.Num) as Num, sum(m.Amount) as Amount from d_StockMove m" +
                         where +
                         " group by m.BilId, m.DlyRec, m.Sid, m.Gid, m.BilType) x join d_Goods g on g.Id = x.Gid"
                         " group by g.Rec, x.BilType, " + sbReceiptCase("x") + " order by g.Rec, x.BilType",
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
    const std::string where = sbSubtree("s.SId", procText(c["@szSId"]), args);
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
    const std::string parent = procText(c["@szParID"]);
    const bool list = SameText(procText(c["@szIsLiebiao"]), "T");
    const ResultSet stocks = s.query("select sid from d_stockfenbu order by rowid");
    std::vector<std::string> sids;
    for (const auto& r : stocks.rows)
        sids.push_back(procText(r[0]));
    // Stock per goods leaf and chosen warehouse.
    std::map<std::string, std::vector<SbLeaf>> stock;
    const ResultSet rs = s.query("select Gid, SId, Num, Amount from d_stockGoods");
    for (const auto& r : rs.rows) {
        const std::string sid = procText(r[1]);
        for (std::size_t i = 0; i < sids.size(); ++i)
            if (SameText(sids[i], sid)) {
                auto& v = stock[procText(r[0])];
                v.resize(sids.size());
                v[i].num += procFloat(r[2]);
                v[i].amount += procFloat(r[3]);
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
        const std::string id = procText(g[0]);
        std::vector<SbLeaf> sum(sids.size());
        for (auto it = stock.lower_bound(id); it != stock.end() && it->first.compare(0, id.size(), id) == 0; ++it)
            for (std::size_t i = 0; i < sids.size(); ++i) {
                sum[i].num += it->second[i].num;
                sum[i].amount += it->second[i].amount;
            }
        std::vector<Variant> row{Variant(id), g[1], Variant(procInt(g[2])), g[3], g[4], g[5], g[6], g[7], g[8]};
        for (const auto& f : sum) {
            row.emplace_back(f.num);
            row.emplace_back(f.amount);
        }
        out.rows.push_back(std::move(row));
    }
    c.setResult(std::move(out));
    return 0;
}

// "G": the goods' stock in every leaf warehouse (a 停用 one only while it
// holds some of the goods). "W": its sales (sales and consignment
// settlements less sales returns, as the sales books count them) of the week after the first date up to the second
// ('W'), of the period ('M') and of
// the year ('Y'), and ('P') the last discounted purchase price in Num and
// the last discounted sale price in Amount. A goods class (the stock status
// book opens the dialog on a class row too) has the stock and the sales of
// its goods; prices are a goods' own.
int goodsFB(ProcCall& c)
{
    Session& s = c.session();
    const std::string gid = procText(c["@szGid"]);
    // The goods itself, or every goods under the class: the ids that start
    // with its id.
    const std::vector<Variant> goodsArgs{Variant(gid), Variant(gid + "~")};
    ResultSet out;
    if (SameText(procText(c["@cKind"]), "G")) {
        out = s.query("select t.PersonCode as PersonCode, t.FullName as FullName, coalesce(g.Num, 0) as Num,"
                      " coalesce(g.Amount, 0) as Amount from d_Stock t left join (select SId, sum(Num) as Num,"
                      " sum(Amount) as Amount from d_stockGoods where Gid >= ?1 and Gid < ?2 group by SId) g"
                      " on g.SId = t.Id where t.SonNum = 0 and (t.deleted = 0 or abs(coalesce(g.Num, 0)) > 0.0000001"
                      " or abs(coalesce(g.Amount, 0)) >= 0.005) order by t.PersonCode",
                      goodsArgs);
        out.columns = {sbCol("PersonCode"), sbCol("FullName"), sbCol("Num", DataType::Float),
                       sbCol("Amount", DataType::Float)};
        c.setResult(std::move(out));
        return 0;
    }
    out.columns = {sbCol("Kind"), sbCol("Num", DataType::Float), sbCol("Amount", DataType::Float)};
    auto sales = [&](const std::string& extra, const std::vector<Variant>& args) {
        std::vector<Variant> a = goodsArgs;
        a.insert(a.end(), args.begin(), args.end());
        const ResultSet r = s.query("select coalesce(sum(case BilType when 13 then -Num else Num end), 0),"
                                    " coalesce(sum(case BilType when 13 then -DiscountAmount else DiscountAmount end), 0)"
                                    " from d_BilDetail where Gid >= ? and Gid < ? and BilType in (12, 13, 53)" +
                                        extra,
                                    a);
        return std::make_pair(procFloat(r.rows[0][0]), procFloat(r.rows[0][1]));
    };
    // The week: the window sends the Saturday before it and the Saturday
    // that ends it, so the first date is the last day of the week before.
    const auto w = sales(" and Date > ? and Date <= ?", {Variant(procText(c["@StartDate"])), Variant(procText(c["@EndDate"]))});
    out.rows.push_back({Variant("W"), Variant(w.first), Variant(w.second)});
    // The month and the year are this year's: a bill of an earlier year
    // that the year close kept open (unsettled) is left out.
    const Variant yearStart = s.scalar("select StartDate from d_MonthProc where period = 1");
    const auto m = sales(" and Period = ? and Date >= ?", {Variant(procInt(c["@period"])), yearStart});
    out.rows.push_back({Variant("M"), Variant(m.first), Variant(m.second)});
    const auto y = sales(" and Date >= ?", {yearStart});
    out.rows.push_back({Variant("Y"), Variant(y.first), Variant(y.second)});
    // Prices dealt: a gift line and a bill cancelled by a red reversal (and
    // the reversal) sold or bought at no price that stands. Of a day's
    // bills the last posted dealt last.
    auto last = [&](int type) {
        const Variant v = s.scalar("select d.DiscountPrice from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid"
                                   " where d.Gid = ? and d.BilType = ? and d.Kind = 1 and d.largess = 0 and d.Num > 0"
                                   " and b.Red <> 'T' and b.RedOld <> 'T'"
                                   " order by d.Date desc, d.Rec desc limit 1",
                                   {Variant(gid), Variant(type)});
        return procFloat(v);
    };
    out.rows.push_back({Variant("P"), Variant(last(2)), Variant(last(12))});
    c.setResult(std::move(out));
    return 0;
}

// ---- limits and alarms ----------------------------------------------------------------------

// One goods-tree level with the limits of the warehouse (all warehouses:
// the limits summed).
int stockWarnSet(ProcCall& c)
{
    Session& s = c.session();
    const std::string parent = procText(c["@szParID"]);
    std::vector<Variant> args;
    const std::string where = sbSubtree("w.Sid", procText(c["@szSid"]), args);
    args.emplace_back(sbAll(parent) ? "00000" : parent);
    ResultSet rs = s.query("select g.Id as ID, g.ParId as ParId, g.SonNum as SONNUM, g.PersonCode as PersonCode,"
                           " g.FullName as FullName, g.Standard as Standard, g.Type as Type, g.Area as Area,"
                           " coalesce((select sum(w.UpLimit) from d_StockWarn w where w.Gid = g.Id" + where + "), 0) as up,"
                           " coalesce((select sum(w.DownLimit) from d_StockWarn w where w.Gid = g.Id" + where + "), 0) as down"
                           " from d_Goods g where g.ParId = ? order by g.Id",
                           [&] {
                               // The subtree arguments appear twice.
                               std::vector<Variant> a(args.begin(), args.end() - 1);
                               std::vector<Variant> all = a;
                               all.insert(all.end(), a.begin(), a.end());
                               all.push_back(args.back());
                               return all;
                           }());
    rs.columns = {sbCol("ID"), sbCol("ParId"), sbCol("SONNUM", DataType::Integer), sbCol("PersonCode"), sbCol("FullName"),
                  sbCol("Standard"), sbCol("Type"), sbCol("Area"), sbCol("up", DataType::Float),
                  sbCol("down", DataType::Float)};
    c.setResult(std::move(rs));
    return 0;
}

// The ids of the leaves of a tree table at or under the id (?1 in `leaf`):
// the record itself when it is a leaf, every leaf under it when it is a
// class.
ResultSet sbLeavesOf(Session& s, const char* table, const std::string& id, const char* leaf)
{
    return s.query(std::string("select Id from ") + table + " where (Id = ?1 or (Id > ?1 and Id < ?2)) and " + leaf,
                   {Variant(id), Variant(id + "~")});
}

// Sets the limits of a goods, or of every goods under a class, in one
// warehouse, or in every warehouse under a class (a class holds no stock of
// its own). -1: no single warehouse or class (empty or "00000"), or a lower
// limit above the upper one; -2: no such goods or warehouse. Nothing is
// written then.
int stockWarnSetAdd(ProcCall& c)
{
    Session& s = c.session();
    const std::string gid = procText(c["@szGID"]);
    const std::string sid = procText(c["@szSid"]);
    const double up = procFloat(c["@dup"]), down = procFloat(c["@dDown"]);
    if (sbAll(sid) || down > up)
        return -1;
    const ResultSet goods = sbLeavesOf(s, "d_Goods", gid, "SonNum <= 0");
    // A stopped warehouse under a class keeps what it had.
    const ResultSet stocks = sbLeavesOf(s, "d_Stock", sid, "SonNum = 0 and (deleted = 0 or Id = ?1)");
    if (gid.empty() || goods.empty() || stocks.empty())
        return -2;
    // Limits of 0 are none: nothing is kept of them, so they leave the
    // goods and the warehouse free to be deleted.
    const bool none = up == 0 && down == 0;
    for (const auto& st : stocks.rows)
        for (const auto& g : goods.rows) {
            if (none)
                s.exec("delete from d_StockWarn where Gid = ? and Sid = ?", {g[0], st[0]});
            else if (s.exec("update d_StockWarn set UpLimit = ?, DownLimit = ? where Gid = ? and Sid = ?",
                            {Variant(up), Variant(down), g[0], st[0]}) == 0)
                s.exec("insert into d_StockWarn (Gid, Sid, UpLimit, DownLimit) values (?, ?, ?, ?)",
                       {g[0], st[0], Variant(up), Variant(down)});
        }
    return 0;
}

// Goods above their upper limit ('U') or below their lower limit ('D'); a
// limit of 0 is none. A warehouse counts when its stock lies beyond its own
// limit; over several warehouses (all, or a class) a goods shows the sums
// of stock and limit of the warehouses that count, so the adjustment is the
// sum of theirs: stock in a warehouse without a limit, or within it, neither
// raises an alarm nor hides another's. A stopped goods raises none, nor does
// a stopped warehouse: they are bought into, sold from and moved no more
// (the posting refuses them), so no bill could answer the alarm.
int stockWarn(ProcCall& c)
{
    Session& s = c.session();
    const bool upper = !SameText(procText(c["@cKind"]), "D");
    const char* limit = upper ? "UpLimit" : "DownLimit";
    std::vector<Variant> args;
    const std::string where = sbSubtree("w.Sid", procText(c["@szSid"]), args);
    const ResultSet limits = s.query(
        std::string("select w.Gid, w.") + limit + ", coalesce((select sum(k.Num) from d_stockGoods k"
                    " where k.Gid = w.Gid and k.SId = w.Sid), 0) from d_StockWarn w where w." + limit + " > 0"
                    " and not exists (select 1 from d_Stock t where t.Id = w.Sid and t.deleted <> 0)" + where,
        args);
    std::map<std::string, std::pair<double, double>> beyond;   // goods: stock, limit
    for (const auto& r : limits.rows) {
        const double lim = procFloat(r[1]), num = procFloat(r[2]);
        if (upper ? num > lim : num < lim) {
            auto& b = beyond[procText(r[0])];
            b.first += num;
            b.second += lim;
        }
    }
    ResultSet out;
    out.columns = {sbCol("ID"), sbCol("ParId"), sbCol("SONNUM", DataType::Integer), sbCol("PersonCode"),
                   sbCol("FullName"), sbCol("Standard"), sbCol("Type"), sbCol("Area"), sbCol("Num", DataType::Float),
                   sbCol(upper ? "up" : "down", DataType::Float)};
    if (!beyond.empty()) {
        const ResultSet goods = s.query("select Id, ParId, SonNum, PersonCode, FullName, Standard, Type, Area from d_Goods"
                                        " where SonNum <= 0 and deleted = 0 and Id in (select Gid from d_StockWarn)"
                                        " order by Id");
        for (const auto& r : goods.rows) {
            const auto it = beyond.find(procText(r[0]));
            if (it == beyond.end())
                continue;
            out.rows.push_back({r[0], r[1], Variant(procInt(r[2])), r[3], r[4], r[5], r[6], r[7], Variant(it->second.first),
                                Variant(it->second.second)});
        }
    }
    c.setResult(std::move(out));
    return 0;
}

// Open purchase ('B', bill type 1) or sales ('S', 11) orders due for
// delivery by the date.
int orderDateWarn(ProcCall& c)
{
    const int type = SameText(procText(c["@cKind"]), "S") ? 11 : 1;
    ResultSet rs = c.session().query(
        "select o.Date as Date, o.Number as NUMBER, coalesce(u.FullName, '') as uFullName,"
        " coalesce(u.PersonCode, '') as uPerSonCode, coalesce(e.FullName, '') as eFullName, o.todate as ToDate,"
        " o.summary as summary, o.BilId as BilID from d_Order o left join d_Utype u on u.Id = o.Uid"
        " left join d_Employee e on e.Id = o.Eid where o.BilType = ? and o.orderover = 0 and o.todate <> ''"
        " and o.todate <= ? order by o.todate, o.BilId",
        {Variant(type), Variant(procText(c["@szDate"]))});
    rs.columns = {sbCol("Date"), sbCol("NUMBER"), sbCol("uFullName"), sbCol("uPerSonCode"), sbCol("eFullName"),
                  sbCol("ToDate"), sbCol("summary"), sbCol("BilID", DataType::Integer)};
    c.setResult(std::move(rs));
    return 0;
}

// ---- best and slow sellers -----------------------------------------------------------------

// Over the goods with stock in the warehouse or a movement in the range:
// the sold quantity (sales and consignment settlements less sales returns,
// as the sales books count them), the mode's own column and
// the base of the mode: B purchases less purchase returns (both); N the
// stock before the range, the base adding B; E the stock at the end (both);
// O other receipts (gifts, overage, transfers and assembly in, less those
// a red reversal took back; a transfer between the chosen stores is none),
// the base adding B. C and Z keep the goods that sold at least / at most
// the given quantity.
int salable(ProcCall& c)
{
    Session& s = c.session();
    const std::string sid = procText(c["@szSid"]);
    const std::string mode = procText(c["@cMode"]);
    const char m = mode.empty() ? 'B' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const double limit = procFloat(c["@dNum"]);
    const std::string begin = procText(c["@szBeginDate"]), end = procText(c["@szEndDate"]);
    auto range = [&](const char* col, std::vector<Variant>& a) {
        std::string w;
        if (!begin.empty()) {
            w += std::string(" and ") + col + " >= ?";
            a.emplace_back(begin);
        }
        if (!end.empty()) {
            w += std::string(" and ") + col + " <= ?";
            a.emplace_back(end);
        }
        return w;
    };
    // A sum of quantities without its float noise (0.7 + 0.2 + 0.1 sold is
    // 1): the books keep no more than MostDigits places.
    auto qty = [](const Variant& v) { return procRoundAbs(procFloat(v), MostDigits); };
    struct Fig {
        double out = 0, in = 0, open = 0, close = 0, other = 0;
        bool seen = false;
    };
    std::map<std::string, Fig> figs;
    {
        std::vector<Variant> a;
        std::string w = range("Date", a);
        w += sbSubtree("Sid", sid, a);
        const ResultSet r = s.query("select Gid, sum(case when BilType in (12, 53) then Num when BilType = 13 then -Num"
                                    " else 0 end), sum(case BilType when 2 then Num when 3 then -Num else 0 end)"
                                    " from d_BilDetail where BilType in (2, 3, 12, 13, 53) and Gid <> ''" +
                                        w + " group by Gid",
                                    a);
        for (const auto& x : r.rows) {
            auto& f = figs[procText(x[0])];
            f.out = qty(x[1]);
            f.in = qty(x[2]);
            f.seen = true;
        }
    }
    {
        std::vector<Variant> a;
        std::string w = range("Date", a);
        w += sbSubtree("Sid", sid, a);
        // What a bill brought into the chosen stores of a goods, netted
        // over them: a transfer between two of them brought nothing in. A
        // red reversal takes its bill's receipts back (its own issues into
        // the store the bill took from are no receipts).
        const ResultSet r = s.query("select Gid, sum(case when BilType in (21, 22, 23, 24, 27) and"
                                    " ((Red <> 'T' and n > 0) or (Red = 'T' and n < 0)) then n else 0 end), sum(c)"
                                    " from (select Gid, BilId, BilType, Red, sum(Num) as n, count(*) as c from d_StockMove"
                                    " where BilType <> 0" +
                                        w + " group by Gid, BilId, BilType, Red) group by Gid",
                                    a);
        for (const auto& x : r.rows) {
            auto& f = figs[procText(x[0])];
            f.other = qty(x[1]);
            f.seen = true;
        }
    }
    auto stockBy = [&](const char* cmp, const std::string& date, double Fig::*field) {
        std::vector<Variant> a;
        std::string w;
        if (!date.empty()) {
            // The openings lie before every date.
            w = std::string(" and (Date ") + cmp + " ? or BilType = 0)";
            a.emplace_back(date);
        }
        w += sbSubtree("Sid", sid, a);
        const ResultSet r = s.query("select Gid, sum(Num) from d_StockMove where 1 = 1" + w + " group by Gid", a);
        for (const auto& x : r.rows) {
            auto& f = figs[procText(x[0])];
            f.*field = qty(x[1]);
            if (std::abs(f.*field) > 1e-9)
                f.seen = true;
        }
    };
    stockBy("<", begin, &Fig::open);
    stockBy("<=", end, &Fig::close);

    const char* baseCol = m == 'N' || m == 'E' ? "NowStockNum" : m == 'O' ? "OtherStockNum" : "InNum";
    ResultSet out;
    const bool byQty = m == 'C' || m == 'Z';
    out.columns = {sbCol("PersonCode"), sbCol("FullName")};
    if (!byQty)
        out.columns.push_back(sbCol(baseCol, DataType::Float));
    out.columns.push_back(sbCol("BaseSaleNum", DataType::Float));
    out.columns.push_back(sbCol("OutNum", DataType::Float));
    const ResultSet goods = s.query("select Id, PersonCode, FullName from d_Goods where SonNum <= 0 order by PersonCode, Id");
    for (const auto& g : goods.rows) {
        auto it = figs.find(procText(g[0]));
        if (it == figs.end() || !it->second.seen)
            continue;
        const Fig& f = it->second;
        if (byQty) {
            if (m == 'C' ? f.out < limit : f.out > limit)
                continue;
            out.rows.push_back({g[1], g[2], Variant(0.0), Variant(f.out)});
            continue;
        }
        // The mode's column shows what its caption says (进货数量, 上期库存,
        // 本期库存, 其他入库); the base adds this period's purchases to it
        // where the mode says so.
        double shown = f.in, base = f.in;
        if (m == 'N') {
            shown = f.open;
            base = procRoundAbs(f.open + f.in, MostDigits);
        } else if (m == 'E') {
            shown = base = f.close;
        } else if (m == 'O') {
            shown = f.other;
            base = procRoundAbs(f.other + f.in, MostDigits);
        }
        out.rows.push_back({g[1], g[2], Variant(shown), Variant(base), Variant(f.out)});
    }
    c.setResult(std::move(out));
    return 0;
}

// ---- overdue receivables ---------------------------------------------------------------------

// Sale bills whose payment date has passed at @Date and that still carry a
// balance; mode 1 sums them per customer. @szUid narrows to a customer (or
// a class of them).
int arapCaoQi(ProcCall& c)
{
    std::vector<Variant> args{Variant(procText(c["@Date"]))};
    const std::string where = sbSubtree("b.Uid", procText(c["@szUid"]), args);
    const bool grouped = procInt(c["@nMode"]) == 1;
    const std::string base =
        "from d_view_VchBalance v join d_Bilndx b on b.BilId = v.BilId left join d_Utype u on u.Id = b.Uid"
        " left join d_Employee e on e.Id = b.Eid left join d_Department d on d.Id = b.Did"
        " where v.Biltype in (12, 53) and b.GatheringDate <> '' and b.GatheringDate <= ? and v.BalanceAmount > 0.005" +
        where;
    ResultSet rs;
    if (!grouped)
        rs = c.session().query("select b.Number as Number, coalesce(u.FullName, '') as UFullName,"
                               " coalesce(e.FullName, '') as eFullName, coalesce(d.FullName, '') as dFullName,"
                               " b.Date as date, b.GatheringDate as gatheringdate, v.Amount as Amount,"
                               " v.BalanceAmount as BalanceAmount, b.BilId as BilID " +
                                   base + " order by b.GatheringDate, b.BilId",
                               args);
    else
        rs = c.session().query("select '' as Number, coalesce(u.FullName, '') as UFullName, '' as eFullName,"
                               " '' as dFullName, '' as date, '' as gatheringdate, sum(v.Amount) as Amount,"
                               " sum(v.BalanceAmount) as BalanceAmount, 0 as BilID " +
                                   base + " group by b.Uid, u.FullName order by b.Uid",
                               args);
    rs.columns = {sbCol("Number"), sbCol("UFullName"), sbCol("eFullName"), sbCol("dFullName"), sbCol("date"),
                  sbCol("gatheringdate"), sbCol("Amount", DataType::Float), sbCol("BalanceAmount", DataType::Float),
                  sbCol("BilID", DataType::Integer)};
    c.setResult(std::move(rs));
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
    r.add({"d_jxc_StockWarnSet", {sbStr("@szParID"), sbStr("@szSid")}, {}, stockWarnSet, true});
    r.add({"d_jxc_StockWarnSetAdd",
           {sbStr("@szGID"), sbStr("@szSid"), ParamDef{"@dup", DataType::Float, 0, ParamDirection::Input, Variant(0.0)},
            ParamDef{"@dDown", DataType::Float, 0, ParamDirection::Input, Variant(0.0)}},
           {},
           stockWarnSetAdd});
    r.add({"d_jxc_StockWarn", {sbStr("@szSid"), sbStr("@cKind", 1)}, {}, stockWarn, true});
    r.add({"d_OrderDateWarn", {sbStr("@szDate", 10), sbStr("@cKind", 1)}, {}, orderDateWarn, true});
    r.add({"d_jxc_salable",
           {sbStr("@szSid"), sbStr("@cMode", 1), ParamDef{"@dNum", DataType::Float, 0, ParamDirection::Input, Variant(0.0)},
            sbStr("@szBeginDate", 10), sbStr("@szEndDate", 10)},
           {},
           salable, true});
    r.add({"D_ARAPCaoQi",
           {ParamDef{"@nMode", DataType::Integer, 0, ParamDirection::Input, Variant(0)}, sbStr("@szUid"),
            sbStr("@Date", 10)},
           {},
           arapCaoQi, true});
}

namespace {
const bool stockBooksRegistered = [] {
    RegisterStockBookProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
