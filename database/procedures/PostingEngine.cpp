// The posting engine: stock streams with their costs, consignment streams,
// receivables and payables, order execution and settlements, written from a
// posted bill's lines. See PostingEngine.h for the model and
// database/README.md for the effects of each bill type.
#include "PostingEngine.h"
#include "BillValueCheck.h"
#include "ProcedureValues.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace karst::sql;

namespace karst::database::posting {
namespace {

constexpr double Tol = 1e-7;   // quantities closer than this are equal

// A reversal of goods received whose layer later bills have issued.
constexpr int kLayerIssuedSince = -1006;

std::string marks(std::size_t n)
{
    std::string m;
    for (std::size_t i = 0; i < n; ++i)
        m += i ? ",?" : "?";
    return m;
}

struct Line {
    long long rec = 0;
    int kind = 1;
    std::string gid, sid, sid2, bid, block, proDate;
    int blockNo = 0, largess = 0;
    double num = 0, price = 0, amount = 0, discountAmount = 0, taxAmount = 0, costPrice = 0, costAmount = 0;
    double discount = 0;        // the discount factor dealt at (1 = none)
    double entryCost = 0;       // the cost price typed on the line
    long long sourceCode = 0;
    bool priceIsCost = false;   // Price/Amount follow the cost
};

struct Bill {
    long long id = 0;
    int type = 0;
    std::string date, number, uid, eid, did, sid, sid2;
    int period = 0;
    double amount = 0;
    long long sourceId = 0, vchId = 0, redOf = 0;
    int sourceType = 0, draft = 0;
    bool red = false;
    std::vector<Line> lines;
};

struct Layer {
    long long rec = 0;
    std::string date;
    double num = 0, price = 0;
    std::string block;
    int blockNo = 0;
};

struct Stream {
    std::string gid, sid;
    double q = 0, v = 0, p = 0;
    bool dirty = false;
    bool layersLoaded = false;
    std::vector<Layer> layers;   // by (date, rec)
};

struct Holding {
    int type = 0;
    std::string uid, gid;
    double n = 0, a = 0, c = 0;
    bool exists = false, dirty = false;
};

bool isStockType(int t)
{
    switch (t) {
    case 2: case 3: case 12: case 13: case 21: case 22: case 23: case 24: case 25: case 27: case 28: case 29:
    case 41: case 42: case 43: case 44: case 51: case 52: case 53: case 54:
        return true;
    default:
        return false;
    }
}
bool isPostable(int t) { return isStockType(t) || t == 4 || t == 14; }

// Bills that are dealt with a partner: what is owed, paid, received or held
// on consignment is his. Posted without one, the money or the debt would
// land on no partner (the voucher balancing it on 待处理财产损溢, or a sale
// showing no revenue).
bool needsPartner(int t)
{
    return t == 2 || t == 3 || t == 4 || t == 12 || t == 13 || t == 14 || (t >= 41 && t <= 44) || (t >= 51 && t <= 54);
}

class Engine {
public:
    Engine(Session& s, Named& named) : s_(s), named_(named)
    {
        // The account set's options and periods, read once per call.
        std::string amountDigits;
        for (const auto& row : s_.query("select SName, SValue from d_SystemData"
                                        " where SName in ('AmountDigit', 'costmode', 'Iniover', 'CurrentYear', 'Period')")
                                   .rows) {
            const std::string name = UpperCase(procText(row[0]));
            system_[name] = procInt(row[1]);
            if (name == "AMOUNTDIGIT")
                amountDigits = Trim(procText(row[1]));
        }
        // Amounts in whole yuan (0) are kept so; an option never set, 2.
        digits_ = procDigits(amountDigits);
        half_ = 0.5 * std::pow(10.0, -digits_);
        costmode_ = static_cast<int>(system_["COSTMODE"]);
        negAllowed_ = procInt(s_.scalar("select Stats from d_SystemCon where ConId = 14")) != 0;
        for (const auto& row : s_.query("select period, StartDate, EndDate, Closed from d_MonthProc order by period").rows)
            periods_.push_back({static_cast<int>(procInt(row[0])), procText(row[1]), procText(row[2]), procInt(row[3]) != 0});
    }

    double rnd(double x) const { return procRoundTo(x, digits_); }
    // A balance, a sum or what is left of amounts already rounded: kept at
    // the most places any amount option keeps, so that amounts stored before
    // the option was lowered (30.99 bought in cents, then whole yuan) add up
    // with those stored since, and the balance stays the sum of its moves.
    static double exact(double x) { return procRoundTo(x, procMostDigits("AmountDigit")); }
    // Half the least amount exact() keeps: two exact figures that differ by
    // this much differ.
    static double exactHalf() { return 0.5 * std::pow(10.0, -procMostDigits("AmountDigit")); }

    // Moves a partner's balances by the amounts, stored rounded (repeated
    // sums of binary fractions drift otherwise).
    void movePartner(const Variant& uid, double ys, double yf)
    {
        const ResultSet r = s_.query("select YSamount, YFamount from d_Utype where Id = ?", {uid});
        if (r.empty())
            return;
        s_.exec("update d_Utype set YSamount = ?, YFamount = ? where Id = ?",
                {Variant(exact(procDouble(r.rows[0][0]) + ys)), Variant(exact(procDouble(r.rows[0][1]) + yf)), uid});
    }

    // --- loading -----------------------------------------------------------
    bool loadHeader(long long id, Bill& b)
    {
        const ResultSet r = s_.query(
            "select BilType, Date, Number, Uid, Eid, Did, Sid, Sid2, Amount, SourceBilid, SourceBilType, VchBilId,"
            " Red, RedBilId, Draft from d_Bilndx where BilId = ?",
            {Variant(id)});
        if (r.empty())
            return false;
        const auto& row = r.rows[0];
        b.id = id;
        b.type = static_cast<int>(procInt(row[0]));
        b.date = procText(row[1]);
        b.number = procText(row[2]);
        b.uid = procText(row[3]);
        b.eid = procText(row[4]);
        b.did = procText(row[5]);
        b.sid = procText(row[6]);
        b.sid2 = procText(row[7]);
        b.amount = procDouble(row[8]);
        b.sourceId = procInt(row[9]);
        b.sourceType = static_cast<int>(procInt(row[10]));
        b.vchId = procInt(row[11]);
        b.red = procText(row[12]) == "T";
        b.redOf = b.red ? procInt(row[13]) : 0;
        b.draft = static_cast<int>(procInt(row[14]));
        return true;
    }

    void loadLines(Bill& b, const char* table)
    {
        const std::string entry = std::string(table) == "d_BilDetail" ? "EntryCostPrice" : "CostPrice";
        const ResultSet r = s_.query("select Rec, Kind, Gid, Sid, Sid2, Bid, Block, ProDate, BlockNo, largess,"
                                      " Num, Price, Amount, DiscountAmount, CostPrice, CostAmount, SourceBilCode, Discount, " +
                                         entry + ", TaxAmount from " + table + " where Bilid = ? order by Rec",
                                     {Variant(b.id)});
        b.lines.clear();
        for (const auto& row : r.rows) {
            Line l;
            l.rec = procInt(row[0]);
            l.kind = static_cast<int>(procInt(row[1]));
            l.gid = procText(row[2]);
            l.sid = procText(row[3]);
            l.sid2 = procText(row[4]);
            l.bid = procText(row[5]);
            l.block = procText(row[6]);
            l.proDate = procText(row[7]);
            l.blockNo = static_cast<int>(procInt(row[8]));
            l.largess = static_cast<int>(procInt(row[9]));
            l.num = procDouble(row[10]);
            l.price = procDouble(row[11]);
            l.amount = procDouble(row[12]);
            l.discountAmount = procDouble(row[13]);
            l.costPrice = procDouble(row[14]);
            l.costAmount = procDouble(row[15]);
            l.sourceCode = procInt(row[16]);
            l.discount = procDouble(row[17]);
            l.entryCost = procDouble(row[18]);
            l.taxAmount = procDouble(row[19]);
            b.lines.push_back(std::move(l));
        }
    }

    // --- checks ------------------------------------------------------------
    int periodOf(const std::string& date) const
    {
        for (const Period& p : periods_)
            if (p.start <= date && date <= p.end)
                return p.period;
        return 0;
    }

    // The checks of the header dates; 0 when the date may be posted.
    int checkDate(const std::string& date)
    {
        if (system_["INIOVER"] != 1)
            return -11;
        // The accounting year is its twelve periods, which need not be the
        // calendar year (months from the 26th to the 25th start in December).
        std::string yearStart, yearEnd;
        for (const Period& p : periods_)
            if (p.period >= 1 && p.period <= 12) {
                if (yearStart.empty() || p.start < yearStart)
                    yearStart = p.start;
                if (p.end > yearEnd)
                    yearEnd = p.end;
            }
        if (date.size() < 10 || date < yearStart || date > yearEnd)
            return -203;
        for (const Period& p : periods_)
            if (p.closed && p.start <= date && date <= p.end)
                return -12;
        const Period* cur = nullptr;
        for (const Period& p : periods_)
            if (p.period == system_["PERIOD"])
                cur = &p;
        if (!cur)
            return -16;
        if (date < cur->start)
            return -202;
        if (date > cur->end)
            return -16;
        return 0;
    }

    // A record a bill may name: there, in use, and no class (one that became
    // a class since the window chose it holds its records' sums; the
    // consignment warehouses, outside the tree, count no children).
    bool usable(const char* table, const std::string& id)
    {
        const ResultSet r = s_.query(std::string("select deleted, SonNum from ") + table + " where Id = ?", {Variant(id)});
        return !r.empty() && procInt(r.rows[0][0]) == 0 && procInt(r.rows[0][1]) <= 0;
    }

    int checkRecords(const Bill& b)
    {
        std::set<std::string> goods, units, emps, stocks, deps;
        if (!b.uid.empty())
            units.insert(b.uid);
        if (!b.eid.empty())
            emps.insert(b.eid);
        if (!b.did.empty())
            deps.insert(b.did);
        for (const Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            goods.insert(l.gid);
            // A line that names no warehouse posts into the header's, so
            // the header's is checked as a line's would be.
            const std::string& sid = l.sid.empty() ? b.sid : l.sid;
            if (!sid.empty())
                stocks.insert(sid);
            const std::string& sid2 = l.sid2.empty() ? b.sid2 : l.sid2;
            if ((b.type == 21 || b.type == 22) && !sid2.empty())
                stocks.insert(sid2);
        }
        if (!goods.empty()) {
            std::vector<Variant> args;
            for (const auto& g : goods)
                args.emplace_back(g);
            // The same read gives each goods' cost method (see method()).
            std::map<std::string, int> fine;
            for (const auto& row :
                 s_.query("select Id, deleted, SonNum, CostKind from d_Goods where Id in (" + marks(goods.size()) + ")", args).rows)
                if (procInt(row[1]) == 0 && procInt(row[2]) == 0)
                    fine[UpperCase(procText(row[0]))] = static_cast<int>(procInt(row[3]));
            for (const auto& g : goods) {
                const auto it = fine.find(UpperCase(g));
                if (it == fine.end()) {
                    named_.gid = g;
                    return -132;
                }
                kinds_[g] = it->second < 0 || it->second > 3 ? 0 : it->second;
            }
        }
        for (const auto& u : units)
            if (!usable("d_Utype", u)) {
                named_.uid = u;
                return -133;
            }
        for (const auto& e : emps)
            if (!usable("d_Employee", e))
                return -134;
        for (const auto& w : stocks)
            if (!usable("d_Stock", w)) {
                named_.sid = w;
                return -135;
            }
        for (const auto& d : deps)
            if (!usable("d_DepartMent", d))
                return -136;
        // An account line's account may have been deleted on another
        // workstation since the window chose it: the partner's balance
        // would move and the money go to no account.
        std::set<std::string> accounts;
        for (const Line& l : b.lines)
            if (l.gid.empty() && !l.bid.empty() && accounts.insert(UpperCase(l.bid)).second && !usable("d_Bursary", l.bid)) {
                named_.bid = l.bid;
                return -138;
            }
        return 0;
    }

    // --- streams -------------------------------------------------------------
    int method(const std::string& gid)
    {
        if (costmode_ != 4)
            return costmode_ >= 0 && costmode_ <= 3 ? costmode_ : 0;
        auto it = kinds_.find(gid);
        if (it != kinds_.end())
            return it->second;
        int k = static_cast<int>(procInt(s_.scalar("select CostKind from d_Goods where Id = ?", {Variant(gid)})));
        if (k < 0 || k > 3)
            k = 0;
        kinds_[gid] = k;
        return k;
    }

    // Streams are keyed without regard to letter case, as the ids compare.
    static std::string streamKey(const std::string& gid, const std::string& sid) { return UpperCase(gid + '\x1f' + sid); }

    Stream& stream(const std::string& gid, const std::string& sid)
    {
        const std::string key = streamKey(gid, sid);
        auto it = streams_.find(key);
        if (it != streams_.end())
            return it->second;
        Stream st;
        st.gid = gid;
        st.sid = sid;
        const ResultSet r = s_.query("select Num, Amount, Price from d_stockGoods where Gid = ? and SId = ?",
                                     {Variant(gid), Variant(sid)});
        if (!r.empty()) {
            st.q = procDouble(r.rows[0][0]);
            st.v = procDouble(r.rows[0][1]);
            st.p = procDouble(r.rows[0][2]);
        }
        return streams_.emplace(key, std::move(st)).first->second;
    }

    // The balances of every warehouse of the goods in one read; a stream
    // without a row starts empty.
    void preloadStreams(const std::set<std::string>& goods)
    {
        if (goods.empty())
            return;
        std::vector<Variant> args;
        for (const auto& g : goods)
            args.emplace_back(g);
        for (const auto& row : s_.query("select Gid, SId, Num, Amount, Price from d_stockGoods where Gid in (" +
                                            marks(goods.size()) + ")",
                                        args)
                                   .rows) {
            const std::string gid = procText(row[0]), sid = procText(row[1]);
            const std::string key = streamKey(gid, sid);
            if (streams_.count(key))
                continue;
            Stream st;
            st.gid = gid;
            st.sid = sid;
            st.q = procDouble(row[2]);
            st.v = procDouble(row[3]);
            st.p = procDouble(row[4]);
            streams_.emplace(key, std::move(st));
        }
    }

    void loadLayers(Stream& st)
    {
        if (st.layersLoaded)
            return;
        st.layersLoaded = true;
        const ResultSet r = s_.query("select Rec, Date, Num, Price, Block, BlockNo from d_StockBatch"
                                     " where Gid = ? and Sid = ? and (Num > 0.0000001 or Num < -0.0000001)"
                                     " order by Date, Rec",
                                     {Variant(st.gid), Variant(st.sid)});
        // Layers a receipt opened before the stream's layers were read are
        // in the list already (and in the table, as they stand).
        const bool opened = !st.layers.empty();
        for (const auto& row : r.rows) {
            const long long rec = procInt(row[0]);
            if (opened && std::any_of(st.layers.begin(), st.layers.end(), [rec](const Layer& x) { return x.rec == rec; }))
                continue;
            st.layers.push_back({rec, procText(row[1]), procDouble(row[2]), procDouble(row[3]), procText(row[4]),
                                 static_cast<int>(procInt(row[5]))});
        }
        if (opened)
            std::stable_sort(st.layers.begin(), st.layers.end(), [](const Layer& x, const Layer& y) {
                return x.date < y.date || (x.date == y.date && x.rec < y.rec);
            });
    }

    Layer* layerByRec(Stream& st, long long rec)
    {
        loadLayers(st);
        for (Layer& l : st.layers)
            if (l.rec == rec)
                return &l;
        const ResultSet r = s_.query("select Rec, Date, Num, Price, Block, BlockNo from d_StockBatch where Rec = ?",
                                     {Variant(rec)});
        if (r.empty())
            return nullptr;
        const auto& row = r.rows[0];
        Layer l{procInt(row[0]), procText(row[1]), procDouble(row[2]), procDouble(row[3]), procText(row[4]), static_cast<int>(procInt(row[5]))};
        auto pos = std::find_if(st.layers.begin(), st.layers.end(), [&](const Layer& x) {
            return x.date > l.date || (x.date == l.date && x.rec > l.rec);
        });
        return &*st.layers.insert(pos, l);
    }

    // The layer that a price adjustment put in place of layer `rec` (it
    // takes each layer out at its old price and puts the goods back as a
    // new layer at the new one, the two movements one after the other);
    // 0 when none did.
    long long replacedBy(long long rec)
    {
        return procInt(s_.scalar("select m2.BatchRec from d_StockMove m1 join d_StockMove m2 on m2.BilId = m1.BilId"
                                 " and m2.Rec = (select min(m3.Rec) from d_StockMove m3 where m3.BilId = m1.BilId and m3.Rec > m1.Rec)"
                                 " where m1.BatchRec = ? and m1.BilType = 29 and m1.Red = 'F' and m1.Num < 0"
                                 " and m2.Num > 0 and m2.Gid = m1.Gid and m2.Sid = m1.Sid and m2.BatchRec > 0"
                                 " order by m1.Rec desc limit 1",
                                 {Variant(rec)}));
    }

    // Whether layer `rec` was opened by no receipt: a shortfall, left
    // below nothing by an issue beyond stock.
    bool shortfallLayer(long long rec)
    {
        return procDouble(s_.scalar("select InNum from d_StockBatch where Rec = ?", {Variant(rec)})) < Tol;
    }

    void setLayerNum(Layer& l, double n)
    {
        l.num = std::fabs(n) < Tol ? 0 : n;
        s_.exec("update d_StockBatch set Num = ? where Rec = ?", {Variant(l.num), Variant(l.rec)});
    }

    Layer& newLayer(Stream& st, const Bill& b, const Line& l, const std::string& date, double n, double price,
                    const std::string& block, int blockNo)
    {
        s_.exec("insert into d_StockBatch (Gid, Sid, BilId, DlyRec, Date, InNum, Num, Price, Block, BlockNo, ProDate)"
                " values (?,?,?,?,?,?,?,?,?,?,?)",
                {Variant(st.gid), Variant(st.sid), Variant(b.id), Variant(l.rec), Variant(date), Variant(n), Variant(n),
                 Variant(price), Variant(block), Variant(blockNo), Variant(l.proDate)});
        Layer x{s_.lastIdentity(), date, n, price, block, blockNo};
        if (staged_)
            stagedLayers_.push_back({x.rec, l.rec});
        auto pos = std::find_if(st.layers.begin(), st.layers.end(), [&](const Layer& y) {
            return y.date > x.date || (y.date == x.date && y.rec > x.rec);
        });
        return *st.layers.insert(pos, x);
    }

    void writeMove(const Bill& b, const Line& l, Stream& st, double n, double a, long long batch)
    {
        st.q += n;
        if (std::fabs(st.q) < Tol)
            st.q = 0;
        st.v = exact(st.v + a);
        const double unit = std::fabs(n) > Tol ? a / n : 0;
        if (st.q > Tol)
            st.p = st.v / st.q;
        else if (unit > 0)
            st.p = unit;
        st.dirty = true;
        std::vector<Variant> move{Variant(b.id), Variant(b.type), Variant(l.rec), Variant(b.date), Variant(b.period),
                                  Variant(st.gid), Variant(st.sid), Variant(b.uid), Variant(b.eid), Variant(b.did),
                                  Variant(n), Variant(std::fabs(unit)), Variant(a), Variant(batch),
                                  Variant(b.red ? "T" : "F"), Variant(st.q), Variant(st.v)};
        if (staged_)
            stagedMoves_.push_back(std::move(move));   // written with the posted lines (writePostedLines)
        else
            insertMove(move);
    }

    void insertMove(const std::vector<Variant>& move)
    {
        s_.exec("insert into d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Uid, Eid, Did, Num, Price, Amount,"
                " BatchRec, Red, BalNum, BalAmount) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                move);
    }

    void flushStreams()
    {
        for (auto& [key, st] : streams_) {
            if (!st.dirty)
                continue;
            st.dirty = false;
            if (s_.exec("update d_stockGoods set Num = ?, Amount = ?, Price = ? where Gid = ? and SId = ?",
                        {Variant(st.q), Variant(st.v), Variant(st.p), Variant(st.gid), Variant(st.sid)}) == 0)
                s_.exec("insert into d_stockGoods (Gid, SId, Num, Amount, Price) values (?,?,?,?,?)",
                        {Variant(st.gid), Variant(st.sid), Variant(st.q), Variant(st.v), Variant(st.p)});
        }
    }

    int refuse(int code, const std::string& gid, const std::string& sid)
    {
        named_.gid = gid;
        named_.sid = sid;
        return code;
    }
    int shortCode() const { return replaying_ ? -40 : -1; }

    // Goods with a value of the other sign, or a value with no goods.
    bool valueAgainstGoods(double q, double v) const
    {
        return (q > Tol && v < -half_) || (q < -Tol && v > half_) || (std::fabs(q) <= Tol && std::fabs(v) >= half_);
    }

    // The price a shortfall leaves at: the stream's last unit cost, else the
    // line's entered cost price; -5 asks for one.
    int shortfallPrice(const Stream& st, const Line& l, double& p)
    {
        p = st.p > 0 ? st.p : l.entryCost;
        if (p <= 0)
            return refuse(-5, l.gid, st.sid);
        return 0;
    }

    // A piece of an issue from goods costed by layers: the layer it drew
    // on and what it took of it.
    struct Taken {
        long long layer = 0;
        std::string date;
        double n = 0, amount = 0;
    };

    // Takes q of the line's goods out of warehouse sid at cost; `taken`, when
    // given, receives the layers drawn on (none for the moving average).
    // Goods costed by layers are taken from layer `first` before the others
    // while it holds some.
    int issue(const Bill& b, const Line& l, const std::string& sid, double q, double& cost,
              std::vector<Taken>* taken = nullptr, long long first = 0)
    {
        Stream& st = stream(l.gid, sid);
        const int zeroCode = (l.largess || b.type == 25) ? -73 : -74;
        cost = 0;
        if ((st.q > Tol && st.v < -half_) || (st.q < -Tol && st.v > half_))
            return refuse(-110, l.gid, sid);
        const int m = method(l.gid);
        if (m == 0) {
            if (q <= st.q + Tol) {
                if (st.v < half_)
                    return refuse(zeroCode, l.gid, sid);
                cost = std::fabs(q - st.q) <= Tol ? st.v : rnd(q * st.v / st.q);
            } else {
                if (!negAllowed_)
                    return refuse(shortCode(), l.gid, sid);
                const double have = std::max(st.q, 0.0);
                if (have > Tol && st.v < half_)
                    return refuse(zeroCode, l.gid, sid);
                double p = 0;
                if (int rc = shortfallPrice(st, l, p))
                    return rc;
                cost = (have > Tol ? st.v : 0) + rnd((q - have) * p);
            }
            writeMove(b, l, st, -q, -cost, 0);
            return 0;
        }
        loadLayers(st);
        struct Piece { long long rec; double n, price, amount; };
        std::vector<Piece> pieces;
        double rest = q;
        // The layers the issue draws on, in the order it takes them.
        std::vector<Layer*> order;
        const bool batchNamed = m == 3 && (!l.block.empty() || l.blockNo != 0);
        if (batchNamed) {
            // The batch named may have come in with several receipts (two
            // deliveries of one batch, or goods sent back and bought again):
            // its goods are all of its layers, taken oldest first. Batch
            // numbers compare as the books compare texts: without regard to
            // letter case or blanks after them.
            double held = 0;
            for (Layer& x : st.layers)
                if (x.num > Tol && x.blockNo == l.blockNo && SameText(TrimRight(x.block), TrimRight(l.block))) {
                    order.push_back(&x);
                    held += x.num;
                }
            if (held < q - Tol)
                return refuse(-1, l.gid, sid);
        } else {
            for (Layer& x : st.layers)
                if (x.num > Tol)
                    order.push_back(&x);
            if (m == 2)
                std::reverse(order.begin(), order.end());
        }
        std::stable_partition(order.begin(), order.end(), [first](const Layer* x) { return x->rec == first; });
        for (Layer* x : order) {
            if (rest <= Tol)
                break;
            const double n = std::min(rest, x->num);
            pieces.push_back({x->rec, n, x->price, 0});
            rest -= n;
        }
        if (batchNamed)
            rest = 0;
        double shortPrice = 0;
        if (rest > Tol) {
            if (!negAllowed_)
                return refuse(shortCode(), l.gid, sid);
            if (int rc = shortfallPrice(st, l, shortPrice))
                return rc;
        } else {
            rest = 0;
        }
        for (const Piece& pc : pieces)
            if (pc.price <= 0)
                return refuse(zeroCode, l.gid, sid);
        const bool whole = rest == 0 && std::fabs(q - st.q) <= Tol;
        double sum = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& pc = pieces[i];
            pc.amount = (whole && i + 1 == pieces.size()) ? exact(st.v - sum) : rnd(pc.n * pc.price);
            sum = exact(sum + pc.amount);
        }
        for (const Piece& pc : pieces) {
            Layer* x = layerByRec(st, pc.rec);
            setLayerNum(*x, x->num - pc.n);
            writeMove(b, l, st, -pc.n, -pc.amount, pc.rec);
            if (taken)
                taken->push_back({pc.rec, x->date, pc.n, pc.amount});
        }
        cost = sum;
        if (rest > 0) {
            const double a = rnd(rest * shortPrice);
            Layer& x = newLayer(st, b, l, b.date, 0, shortPrice, l.block, l.blockNo);
            setLayerNum(x, -rest);
            writeMove(b, l, st, -rest, -a, x.rec);
            cost = exact(cost + a);
            if (taken)
                taken->push_back({x.rec, x.date, rest, a});
        }
        return 0;
    }

    // The layer that the purchase line a return is made from opened in the
    // return's warehouse: the goods sent back are those goods, so a return
    // of goods costed by layers takes them at what they cost while the layer
    // holds some. 0 when there is none.
    // A price adjustment since moved the goods into the layer in its place.
    long long purchaseLayer(const Line& l)
    {
        if (l.sourceCode <= 0)
            return 0;
        long long rec = procInt(s_.scalar("select b.Rec from d_StockBatch b join d_BilDetail d on d.Rec = b.DlyRec and d.Bilid = b.BilId"
                                          " where d.Rec = ? and d.BilType = 2 and d.Gid = ? and b.Gid = d.Gid and b.Sid = ?"
                                          " order by b.Rec desc limit 1",
                                          {Variant(l.sourceCode), Variant(l.gid), Variant(l.sid)}));
        while (rec > 0 && procDouble(s_.scalar("select Num from d_StockBatch where Rec = ?", {Variant(rec)})) <= Tol) {
            const long long next = replacedBy(rec);
            if (next <= 0)
                break;
            rec = next;
        }
        return rec;
    }

    // The unit cost of the sale line a sale return is made from (0 when the
    // line is no sale line of its goods). The return that brings back the
    // last of the line takes back what is left of the line's cost after the
    // returns before it (in posting order, a reversed one netted by its
    // reversal, and the bill's own lines before it in `taken`), so that
    // goods sold and all taken back leave no cost of sales: that return's
    // cost is in `lastCost` and the answer is true.
    bool saleLineCost(const Bill& b, const Line& l, const std::map<long long, std::pair<double, double>>& taken, double& unit,
                      double& lastCost)
    {
        const ResultSet src = s_.query("select CostPrice, Num, CostAmount from d_BilDetail where Rec = ? and BilType = 12 and Gid = ?",
                                       {Variant(l.sourceCode), Variant(l.gid)});
        if (src.empty())
            return false;
        unit = procDouble(src.rows[0][0]);
        if (unit <= 0)
            return false;
        const ResultSet before = s_.query(
            "select coalesce(sum(d.Num), 0), coalesce(sum(d.CostAmount), 0) from d_BilDetail d join d_Bilndx x on x.BilId = d.Bilid"
            " where d.Gid = ? and d.Date <= ? and d.SourceBilCode = ? and d.BilType = 13 and (x.Date < ? or (x.Date = ? and x.BilId < ?))",
            {Variant(l.gid), Variant(b.date), Variant(l.sourceCode), Variant(b.date), Variant(b.date), Variant(b.id)});
        const auto own = taken.find(l.sourceCode);
        const double num = procDouble(before.rows[0][0]) + (own == taken.end() ? 0 : own->second.first) + l.num;
        if (std::fabs(num - procDouble(src.rows[0][1])) > Tol)
            return false;
        lastCost = rnd(procDouble(src.rows[0][2]) - procDouble(before.rows[0][1]) - (own == taken.end() ? 0 : own->second.second));
        return lastCost > 0;
    }

    // Puts what a transfer took out into warehouse `to` with the value
    // `value`. Goods costed by layers arrive as the layers they left, in
    // their order and with their batches, each at what it cost (a transfer
    // at a changed price shares its value over them by quantity), so that
    // the warehouse they arrive in issues them by its method as the one they
    // left would have.
    void carry(const Bill& b, const Line& l, const std::string& to, std::vector<Taken> taken, double value)
    {
        if (method(l.gid) == 0 || taken.empty()) {
            receive(b, l, to, l.num, value);
            return;
        }
        std::stable_sort(taken.begin(), taken.end(), [](const Taken& x, const Taken& y) {
            return x.date < y.date || (x.date == y.date && x.layer < y.layer);
        });
        double given = 0;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const Taken& t = taken[i];
            double a = t.amount;
            if (b.type != 21)
                a = i + 1 == taken.size() ? exact(value - given) : rnd(value * t.n / l.num);
            given = exact(given + a);
            Line piece = l;
            const ResultSet src = s_.query("select Block, BlockNo, ProDate from d_StockBatch where Rec = ?", {Variant(t.layer)});
            if (!src.empty()) {
                piece.block = procText(src.rows[0][0]);
                piece.blockNo = static_cast<int>(procInt(src.rows[0][1]));
                piece.proDate = procText(src.rows[0][2]);
            }
            receive(b, piece, to, t.n, a);
        }
    }

    // Puts q of the line's goods into warehouse sid with the value amount.
    void receive(const Bill& b, const Line& l, const std::string& sid, double q, double amount)
    {
        Stream& st = stream(l.gid, sid);
        if (method(l.gid) == 0) {
            writeMove(b, l, st, q, amount, 0);
            return;
        }
        // A shortfall left as a negative layer is filled first, at the
        // price it left at; the rest opens a layer with what remains. Only
        // the negative layers matter here: when the stream's layers are not
        // read yet, those alone are.
        std::vector<Layer> shortfalls;
        if (!st.layersLoaded)
            for (const auto& row : s_.query("select Rec, Date, Num, Price, Block, BlockNo from d_StockBatch"
                                            " where Gid = ? and Sid = ? and Num < -0.0000001 order by Date, Rec",
                                            {Variant(st.gid), Variant(st.sid)})
                                       .rows)
                shortfalls.push_back({procInt(row[0]), procText(row[1]), procDouble(row[2]), procDouble(row[3]),
                                      procText(row[4]), static_cast<int>(procInt(row[5]))});
        std::vector<Layer>& candidates = st.layersLoaded ? st.layers : shortfalls;
        struct Piece { long long rec; double n, amount; };
        std::vector<Piece> fills;
        double rest = q, sum = 0;
        for (Layer& x : candidates) {
            if (rest <= Tol)
                break;
            if (x.num < -Tol) {
                const double n = std::min(rest, -x.num);
                const double a = rnd(n * x.price);
                fills.push_back({x.rec, n, a});
                sum = rnd(sum + a);
                rest -= n;
            }
        }
        if (rest <= Tol && !fills.empty()) {
            sum = rnd(sum - fills.back().amount);
            fills.back().amount = rnd(amount - sum);
            sum = amount;
        }
        for (const Piece& f : fills) {
            Layer* x = st.layersLoaded ? layerByRec(st, f.rec)
                                       : &*std::find_if(shortfalls.begin(), shortfalls.end(),
                                                        [&f](const Layer& y) { return y.rec == f.rec; });
            setLayerNum(*x, x->num + f.n);
            writeMove(b, l, st, f.n, f.amount, f.rec);
        }
        if (rest > Tol) {
            const double a = rnd(amount - sum);
            Layer& x = newLayer(st, b, l, b.date, rest, a / rest, l.block, l.blockNo);
            writeMove(b, l, st, rest, a, x.rec);
        }
    }

    // Sets the value of the whole stock of a stream (price adjustment).
    int adjust(const Bill& b, Line& l, const std::string& sid)
    {
        Stream& st = stream(l.gid, sid);
        if (std::fabs(l.num - st.q) > Tol || st.q <= Tol)
            return refuse(-29, l.gid, sid);
        const double newV = rnd(l.amount);
        const double delta = exact(newV - st.v);
        l.costPrice = newV / st.q;
        l.costAmount = delta;
        if (method(l.gid) == 0) {
            writeMove(b, l, st, 0, delta, 0);
            return 0;
        }
        // Every open layer is replaced by one at the new price, keeping its
        // date and batch, so layers stay the sums of their movements.
        loadLayers(st);
        std::vector<Layer> open;
        for (const Layer& x : st.layers)
            if (std::fabs(x.num) > Tol)
                open.push_back(x);
        const double oldV = st.v, newPrice = newV / st.q;
        double outSum = 0, inSum = 0;
        for (std::size_t i = 0; i < open.size(); ++i) {
            const Layer& x = open[i];
            const bool last = i + 1 == open.size();
            const double out = last ? exact(oldV - outSum) : rnd(x.num * x.price);
            outSum = exact(outSum + out);
            const double in = last ? exact(newV - inSum) : rnd(x.num * newPrice);
            inSum = exact(inSum + in);
            Layer* old = layerByRec(st, x.rec);
            setLayerNum(*old, 0);
            writeMove(b, l, st, -x.num, -out, x.rec);
            Layer& y = newLayer(st, b, l, x.date, x.num, newPrice, x.block, x.blockNo);
            writeMove(b, l, st, x.num, in, y.rec);
        }
        return 0;
    }

    // --- consignment ---------------------------------------------------------
    Holding& holding(int type, const std::string& uid, const std::string& gid)
    {
        const std::string key = std::to_string(type) + '\x1f' + uid + '\x1f' + gid;
        auto it = holdings_.find(key);
        if (it != holdings_.end())
            return it->second;
        Holding h;
        h.type = type;
        h.uid = uid;
        h.gid = gid;
        const ResultSet r = s_.query("select Num, Amount, CostAmount from d_Commission where Type = ? and Uid = ? and Gid = ?",
                                     {Variant(type), Variant(uid), Variant(gid)});
        if (!r.empty()) {
            h.exists = true;
            h.n = procDouble(r.rows[0][0]);
            h.a = procDouble(r.rows[0][1]);
            h.c = procDouble(r.rows[0][2]);
        }
        return holdings_.emplace(key, std::move(h)).first->second;
    }

    // A settlement's movement also records what was settled (SettleNum,
    // SettleAmount: the quantity and its amount at the settlement's price,
    // as a sending holds its goods at the price they were sent at; signed
    // as the movement), beside the value it takes out of the holding.
    void holdMove(const Bill& b, Holding& h, double n, double a, double c, double settleN = 0, double settleA = 0)
    {
        h.n += n;
        if (std::fabs(h.n) < Tol)
            h.n = 0;
        h.a = exact(h.a + a);
        h.c = exact(h.c + c);
        h.dirty = true;
        s_.exec("insert into d_CommissionMove (BilId, BilType, Date, Period, Type, Uid, Gid, Num, Amount, CostAmount,"
                " SettleNum, SettleAmount) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                {Variant(b.id), Variant(b.type), Variant(b.date), Variant(b.period), Variant(h.type), Variant(h.uid),
                 Variant(h.gid), Variant(n), Variant(a), Variant(c), Variant(settleN), Variant(settleA)});
    }

    int holdOut(const Bill& b, Holding& h, double q, double& a, double& c, double settled = 0)
    {
        if (q > h.n + Tol)
            return refuse(-111, h.gid, "");
        const bool whole = std::fabs(q - h.n) <= Tol;
        a = whole ? h.a : rnd(q * h.a / h.n);
        c = whole ? h.c : rnd(q * h.c / h.n);
        const bool settles = b.type == 43 || b.type == 53;
        holdMove(b, h, -q, -a, -c, settles ? -q : 0, settles ? -rnd(settled) : 0);
        return 0;
    }

    void flushHoldings()
    {
        for (auto& [key, h] : holdings_) {
            if (!h.dirty)
                continue;
            h.dirty = false;
            if (h.exists)
                s_.exec("update d_Commission set Num = ?, Amount = ?, CostAmount = ? where Type = ? and Uid = ? and Gid = ?",
                        {Variant(h.n), Variant(h.a), Variant(h.c), Variant(h.type), Variant(h.uid), Variant(h.gid)});
            else {
                s_.exec("insert into d_Commission (Uid, Gid, Type, Num, Amount, CostAmount) values (?,?,?,?,?,?)",
                        {Variant(h.uid), Variant(h.gid), Variant(h.type), Variant(h.n), Variant(h.a), Variant(h.c)});
                h.exists = true;
            }
        }
    }

    // --- one bill's stock effects -------------------------------------------
    void setCost(Line& l, double cost)
    {
        l.costAmount = cost;
        l.costPrice = l.num > Tol ? cost / l.num : 0;
        if (l.priceIsCost) {
            l.price = l.costPrice;
            l.amount = cost;
        }
    }

    int applyLines(Bill& b)
    {
        if (b.red)
            return applyRed(b);
        const std::string& uid = b.uid;
        double assemblyCost = 0;
        std::vector<Line*> assemblyIn;
        std::map<long long, std::pair<double, double>> takenBack;   // sale line -> num, cost this bill took back
        for (Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            double cost = 0;
            int rc = 0;
            switch (b.type) {
            case 2:
                receive(b, l, l.sid, l.num, rnd(l.discountAmount));
                setCost(l, rnd(l.discountAmount));
                break;
            case 24:
            case 27:
                receive(b, l, l.sid, l.num, rnd(l.amount));
                setCost(l, rnd(l.amount));
                break;
            case 3:
            case 12:
            case 25:
            case 28:
                l.priceIsCost = b.type == 25 || b.type == 28;
                if ((rc = issue(b, l, l.sid, l.num, cost, nullptr, b.type == 3 ? purchaseLayer(l) : 0)))
                    return rc;
                setCost(l, cost);
                break;
            case 13: {
                double unit = 0;
                const bool last = l.sourceCode > 0 && saleLineCost(b, l, takenBack, unit, cost);
                if (unit <= 0) {
                    const Stream& st = stream(l.gid, l.sid);
                    unit = st.p > 0 ? st.p : l.entryCost;
                }
                if (unit <= 0)
                    return refuse(-5, l.gid, l.sid);
                if (!last)
                    cost = rnd(l.num * unit);
                if (l.sourceCode > 0) {
                    takenBack[l.sourceCode].first += l.num;
                    takenBack[l.sourceCode].second = rnd(takenBack[l.sourceCode].second + cost);
                }
                receive(b, l, l.sid, l.num, cost);
                setCost(l, cost);
                break;
            }
            case 21:
            case 22: {
                const Stream& src = stream(l.gid, l.sid);
                if (src.q <= Tol || src.v < half_)
                    return refuse(-13, l.gid, l.sid);
                l.priceIsCost = b.type == 21;
                std::vector<Taken> taken;
                if ((rc = issue(b, l, l.sid, l.num, cost, &taken)))
                    return rc;
                carry(b, l, l.sid2.empty() ? b.sid2 : l.sid2, std::move(taken), b.type == 21 ? cost : rnd(l.amount));
                setCost(l, cost);
                break;
            }
            case 23:
                if (l.kind == 2) {
                    assemblyIn.push_back(&l);
                    break;
                }
                l.priceIsCost = true;
                if ((rc = issue(b, l, l.sid, l.num, cost)))
                    return rc;
                setCost(l, cost);
                assemblyCost = rnd(assemblyCost + cost);
                break;
            case 29:
                if ((rc = adjust(b, l, l.sid)))
                    return rc;
                break;
            case 41:
                holdMove(b, holding(1, uid, l.gid), l.num, rnd(l.amount), rnd(l.amount));
                setCost(l, rnd(l.amount));
                break;
            case 42:
            case 43:
            case 53: {
                double a = 0;
                if ((rc = holdOut(b, holding(b.type == 53 ? 2 : 1, uid, l.gid), l.num, a, cost, rnd(l.amount))))
                    return rc;
                setCost(l, cost);
                break;
            }
            case 44:
            case 54: {
                Holding& h = holding(b.type == 44 ? 1 : 2, uid, l.gid);
                if (std::fabs(l.num - h.n) > Tol || h.n <= Tol)
                    return refuse(-29, l.gid, "");
                const double a = exact(rnd(l.amount) - h.a);
                const double c = b.type == 44 ? exact(rnd(l.amount) - h.c) : 0;
                holdMove(b, h, 0, a, c);
                l.costAmount = c;
                l.costPrice = l.num > Tol ? h.c / l.num : 0;
                break;
            }
            case 51: {
                // The goods leave stock at cost and are held with the
                // consignee at the price they were sent at (the cost where
                // the line names none); the line keeps that price.
                if ((rc = issue(b, l, l.sid, l.num, cost)))
                    return rc;
                const double agreed = rnd(l.amount) > 0 ? rnd(l.amount) : cost;
                holdMove(b, holding(2, uid, l.gid), l.num, agreed, cost);
                setCost(l, cost);
                break;
            }
            case 52: {
                double a = 0;
                if ((rc = holdOut(b, holding(2, uid, l.gid), l.num, a, cost)))
                    return rc;
                receive(b, l, l.sid, l.num, cost);
                setCost(l, cost);
                break;
            }
            default:
                break;
            }
        }
        if (!assemblyIn.empty()) {
            // The in-goods share the out-goods' cost by Num x Price; the last
            // takes the rounding.
            double weight = 0;
            for (const Line* l : assemblyIn)
                weight += l->num * l->price;
            const bool byNum = weight <= 0;
            if (byNum)
                for (const Line* l : assemblyIn)
                    weight += l->num;
            double given = 0;
            for (std::size_t i = 0; i < assemblyIn.size(); ++i) {
                Line& l = *assemblyIn[i];
                const double w = byNum ? l.num : l.num * l.price;
                const double a = i + 1 == assemblyIn.size() ? rnd(assemblyCost - given) : rnd(assemblyCost * w / weight);
                given = rnd(given + a);
                receive(b, l, l.sid, l.num, a);
                setCost(l, a);
            }
        }
        return 0;
    }

    // A red bill's stock and consignment movements are its original's,
    // negated, at their exact costs and layers; one that takes back all of
    // an average stream or of a holding takes all of its value.
    int applyRed(Bill& b)
    {
        ResultSet moves = s_.query("select Gid, Sid, Num, Amount, BatchRec, DlyRec from d_StockMove where BilId = ? order by Rec",
                                   {Variant(b.redOf)});
        // A same-price transfer makes no voucher, so its reversal moves
        // back the value it takes out of the warehouse the goods went to
        // (all of an average stream takes all its value): that side first.
        if (b.type == 21)
            std::stable_partition(moves.rows.begin(), moves.rows.end(),
                                  [](const std::vector<Variant>& row) { return procDouble(row[2]) > 0; });
        // The red lines are the original's in the same order: each movement
        // names the red line of the original line it takes back.
        Bill orig;
        orig.id = b.redOf;
        loadLines(orig, "d_BilDetail");
        std::map<long long, long long> redLineOf;
        for (std::size_t i = 0; i < b.lines.size() && i < orig.lines.size(); ++i)
            redLineOf[orig.lines[i].rec] = b.lines[i].rec;
        auto redLine = [&redLineOf](long long rec) {
            const auto line = redLineOf.find(rec);
            return line == redLineOf.end() ? 0LL : line->second;
        };
        std::map<long long, double> takenBeyond;   // red line -> value taken beyond the original's
        const ResultSet hold = s_.query("select Type, Uid, Gid, Num, Amount, CostAmount, SettleNum, SettleAmount"
                                        " from d_CommissionMove where BilId = ? order by Rec",
                                        {Variant(b.redOf)});
        // A sending taken back that empties the consignee's holding takes
        // all its cost (below), which the average of goods settled or sent
        // back since may have left above what the sending put in. The goods
        // come back to stock with that cost, as a return of them would: the
        // goods in stock are worth what they came back with, and nothing is
        // left over beside them.
        std::map<std::string, double> heldBeyond;   // goods -> cost the holding gives beyond the sending's
        if (b.type == 51) {
            std::map<std::string, std::pair<double, double>> left;   // holding -> quantity and cost held as it is taken back
            for (const auto& row : hold.rows) {
                const Holding& h = holding(static_cast<int>(procInt(row[0])), procText(row[1]), procText(row[2]));
                auto& [num, cost] = left.emplace(procText(row[0]) + '\x1f' + h.uid + '\x1f' + h.gid, std::make_pair(h.n, h.c))
                                        .first->second;
                const double n = -procDouble(row[3]), c = -procDouble(row[5]);
                if (n < -Tol && std::fabs(num + n) <= Tol && std::fabs(exact(cost + c)) >= exactHalf())
                    heldBeyond[h.gid] += exact(cost + c);
                num += n;
                cost = exact(cost + c);
            }
        }
        // Goods coming back take the cost the holding gives beyond the
        // sending's, once for each goods; false when it gives none.
        const auto addHeldBeyond = [&](const std::string& gid, long long redRec, double& a) {
            const auto held = heldBeyond.find(gid);
            if (held == heldBeyond.end())
                return false;
            a = exact(a + held->second);
            takenBeyond[redRec] -= held->second;
            heldBeyond.erase(held);
            return true;
        };
        for (const auto& row : moves.rows) {
            const std::string gid = procText(row[0]), sid = procText(row[1]);
            const double n = -procDouble(row[2]);
            double a = -procDouble(row[3]);
            long long batch = procInt(row[4]);
            Stream& st = stream(gid, sid);
            // Taking back all that is in stock takes all its value, as an
            // issue of the whole stock does: goods revalued since, or an
            // average moved by later bills, leave no value without goods.
            const double whole = batch <= 0 && n < -Tol && std::fabs(st.q + n) <= Tol ? -st.v : a;
            const double beyond = exact(whole - a);
            a = whole;
            if (batch > 0) {
                Layer* x = layerByRec(st, batch);
                if (!x)
                    return refuse(-1, gid, sid);
                // A receipt's goods whose layer a price adjustment replaced
                // are in the layer that took its place, worth its price now:
                // they are taken back from there at that price (all that is
                // in stock at all its value). A same-price transfer makes no
                // voucher: it moves value from warehouse to warehouse and
                // never changes it, so its goods repriced since are not
                // taken back.
                if (n < 0 && x->num + n < -Tol && b.type != 29 && b.type != 21) {
                    Layer* now = x;
                    for (long long next = replacedBy(now->rec); next > 0 && now->num + n < -Tol; next = replacedBy(now->rec)) {
                        now = layerByRec(st, next);
                        if (!now)
                            break;
                    }
                    if (now && now->rec != batch && now->num + n >= -Tol) {
                        x = now;
                        const double at = std::fabs(st.q + n) <= Tol ? -st.v : rnd(n * x->price);
                        takenBeyond[redLine(procInt(row[5]))] += rnd(at - a);
                        a = at;
                        batch = x->rec;
                    } else {
                        // Reading a layer the stream had not loaded puts it
                        // in the stream's list, which may move the list's
                        // layers: the original's is found again.
                        x = layerByRec(st, batch);
                    }
                }
                // A layer goes below nothing only where it was a shortfall
                // (an issue beyond stock opened it empty) that the movement
                // taken back filled, and negative stock is allowed.
                if (n < 0 && x->num + n < -Tol && !(negAllowed_ && shortfallLayer(batch))) {
                    // The stock may hold goods enough: the bill's own left
                    // with a later bill (last in, first out took them), whose
                    // cost was theirs. That is no negative stock, and is told
                    // as what it is.
                    if (!replaying_ && st.q + n >= -Tol)
                        return refuse(kLayerIssuedSince, gid, sid);
                    return refuse(shortCode(), gid, sid);
                }
                if (n > Tol && addHeldBeyond(gid, redLine(procInt(row[5])), a)) {
                    // Goods coming back with more or less cost than they
                    // left with are not the layer's at its price: they come
                    // back in a layer of their own in its place, at what
                    // they cost now.
                    Line back;
                    back.gid = gid;
                    back.rec = redLine(procInt(row[5]));
                    back.proDate = procText(s_.scalar("select ProDate from d_StockBatch where Rec = ?", {Variant(batch)}));
                    const Layer was = *x;
                    batch = newLayer(st, b, back, was.date, n, a / n, was.block, was.blockNo).rec;
                } else {
                    setLayerNum(*x, x->num + n);
                }
            } else if (n < 0 && st.q + n < -Tol && !negAllowed_) {
                return refuse(shortCode(), gid, sid);
            }
            // Taken back at the original's cost after the average moved (a
            // dear receipt reversed once some goods left at the average, a
            // price adjustment reversed after its goods were sold), what
            // stays would be goods valued below nothing or value without
            // goods, which every later issue refuses.
            if (batch <= 0 && n < Tol && valueAgainstGoods(st.q + n, exact(st.v + a)))
                return refuse(-110, gid, sid);
            Line ref;
            ref.gid = gid;
            ref.rec = redLine(procInt(row[5]));
            if (b.type == 21 && n > Tol) {
                const auto taken = takenBeyond.find(ref.rec);
                if (taken != takenBeyond.end())
                    a = exact(a - taken->second);
            }
            if (batch <= 0 && n > Tol)
                addHeldBeyond(gid, ref.rec, a);
            writeMove(b, ref, st, n, a, batch);
            if (beyond != 0)
                takenBeyond[ref.rec] += beyond;
        }
        for (const auto& row : hold.rows) {
            Holding& h = holding(static_cast<int>(procInt(row[0])), procText(row[1]), procText(row[2]));
            const double n = -procDouble(row[3]);
            if (n < 0 && h.n + n < -Tol)
                return refuse(-111, h.gid, "");
            // As with stock: taking back all that is held takes its value,
            // and what stays held keeps a value of its sign.
            const bool whole = n < -Tol && std::fabs(h.n + n) <= Tol;
            const double a = whole ? -h.a : -procDouble(row[4]), c = whole ? -h.c : -procDouble(row[5]);
            if (n < Tol && (valueAgainstGoods(h.n + n, exact(h.a + a)) || valueAgainstGoods(h.n + n, exact(h.c + c))))
                return refuse(-110, h.gid, "");
            holdMove(b, h, n, a, c, -procDouble(row[6]), -procDouble(row[7]));
        }
        // The red lines carry the original's costs, negated (and what a
        // line took beyond them).
        for (std::size_t i = 0; i < b.lines.size() && i < orig.lines.size(); ++i) {
            const auto beyond = takenBeyond.find(b.lines[i].rec);
            b.lines[i].costAmount = -orig.lines[i].costAmount + (beyond == takenBeyond.end() ? 0 : beyond->second);
            b.lines[i].costPrice = orig.lines[i].costPrice;
        }
        return 0;
    }

    void writeLineCosts(const Bill& b)
    {
        for (const Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            if (l.priceIsCost)
                s_.exec("update d_BilDetail set CostPrice = ?, CostAmount = ?, Price = ?, Amount = ? where Rec = ?",
                        {Variant(l.costPrice), Variant(exact(l.costAmount)), Variant(l.price), Variant(rnd(l.amount)),
                         Variant(l.rec)});
            else
                s_.exec("update d_BilDetail set CostPrice = ?, CostAmount = ? where Rec = ?",
                        {Variant(l.costPrice), Variant(exact(l.costAmount)), Variant(l.rec)});
        }
        writeCostTotals(b);
    }

    // A bill that moves its goods lines at cost and carries neither
    // discount nor tax (a transfer at cost, a gift given, a loss, the goods
    // an assembly takes out): their amounts after discount and with tax are
    // their amounts, and the header's total their sum, as the window worked
    // them out from the price it showed. Once the cost is known they follow
    // it, so that the books and lists that read them show what the bill
    // moved. An assembly's goods made keep the amounts that share its cost.
    void writeCostTotals(const Bill& b)
    {
        if (b.red || (b.type != 21 && b.type != 23 && b.type != 25 && b.type != 28))
            return;
        const std::string lines = std::string(" where Bilid = ? and Gid <> ''") + (b.type == 23 ? " and Kind <> 2" : "");
        s_.exec("update d_BilDetail set DiscountPrice = Price, DiscountAmount = Amount, TaxPrice = Price, TaxAmount = Amount" +
                    lines,
                {Variant(b.id)});
        s_.exec("update d_Bilndx set Amount = (select coalesce(sum(TaxAmount), 0) from d_BilDetail" + lines + ")"
                " where BilId = ?",
                {Variant(b.id), Variant(b.id)});
    }

    // The posted lines of a bill whose stock effects were worked out from
    // its staged lines (post): each staged line is written once, with its
    // warehouses and its cost, so no posted line is written twice; the
    // movements then name the posted lines, and so do the layers the bill
    // opened.
    void writePostedLines(Bill& b)
    {
        // One statement for a run of lines (by their staged lines, in order):
        // a goods line's cost (and, where the price follows the cost, its
        // price) picked by its staged line.
        constexpr std::size_t run = 100;
        for (std::size_t from = 0; from < b.lines.size(); from += run) {
            const std::size_t to = std::min(b.lines.size(), from + run);
            std::vector<Variant> args{Variant(b.type), Variant(b.date), Variant(b.period), Variant(b.sid), Variant(b.sid2)};
            auto byLine = [&](const char* column, bool (*has)(const Line&), double (*value)(const Engine&, const Line&)) {
                std::string expr;
                for (std::size_t i = from; i < to; ++i)
                    if (has(b.lines[i])) {
                        expr += " when ? then ?";
                        args.emplace_back(b.lines[i].rec);
                        args.emplace_back(value(*this, b.lines[i]));
                    }
                return expr.empty() ? std::string(column) : "case Rec" + expr + " else " + column + " end";
            };
            auto goods = [](const Line& l) { return !l.gid.empty(); };
            auto priced = [](const Line& l) { return !l.gid.empty() && l.priceIsCost; };
            const std::string costAmount =
                byLine("CostAmount", goods, [](const Engine&, const Line& l) { return exact(l.costAmount); });
            const std::string costPrice = byLine("CostPrice", goods, [](const Engine&, const Line& l) { return l.costPrice; });
            const std::string price = byLine("Price", priced, [](const Engine&, const Line& l) { return l.price; });
            const std::string amount = byLine("Amount", priced, [](const Engine& e, const Line& l) { return e.rnd(l.amount); });
            args.emplace_back(b.id);
            args.emplace_back(b.lines[from].rec);
            args.emplace_back(b.lines[to - 1].rec);
            s_.exec("insert into d_BilDetail (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, Red, DID, Custom1,"
                    " Custom2, Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, CostAmount, CostPrice,"
                    " Price, Amount, Discount, DiscountPrice, DiscountAmount, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,"
                    " SourceBilCode, largess, taxtotal, debit, Lend, ToNum, EntryCostPrice)"
                    " select Bilid, ?, ?, ?, Bid, Uid, Eid,"
                    " case when Sid = '' and Gid <> '' then ? else Sid end, case when Sid2 = '' and Gid <> '' then ? else Sid2 end,"
                    " Gid, 'F', DID, Custom1, Custom2, Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, " +
                        costAmount + ", " + costPrice + ", " + price + ", " + amount +
                        ", Discount, DiscountPrice, DiscountAmount, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,"
                        " SourceBilCode, largess, taxtotal, debit, Lend, 0, CostPrice from d_BakDly"
                        " where Bilid = ? and Rec >= ? and Rec <= ? order by Rec",
                    args);
        }
        // The posted lines are in the order of the staged ones.
        std::map<long long, long long> posted;   // staged line -> posted line
        const ResultSet recs = s_.query("select Rec from d_BilDetail where Bilid = ? order by Rec", {Variant(b.id)});
        if (recs.rows.size() != b.lines.size())
            throw SqlError("The posted lines of bill " + std::to_string(b.id) + " are not its staged lines.");
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            posted[b.lines[i].rec] = procInt(recs.rows[i][0]);
            b.lines[i].rec = procInt(recs.rows[i][0]);
        }
        staged_ = false;
        for (auto& move : stagedMoves_) {
            move[2] = Variant(posted[procInt(move[2])]);
            insertMove(move);
        }
        stagedMoves_.clear();
        for (const auto& [layer, staged] : stagedLayers_)
            s_.exec("update d_StockBatch set DlyRec = ? where Rec = ?", {Variant(posted[staged]), Variant(layer)});
        stagedLayers_.clear();
        writeCostTotals(b);
    }

    // --- backdating --------------------------------------------------------
    // The posted bills after `date` that touch the goods (and, closed over,
    // the goods those bills touch), in posting order: by date, and within a
    // day in the order they were posted, which their lines keep (a bill's
    // lines are all written when it is posted, a draft's too, a reversal's
    // when it is made), the order in which their movements were written
    // and the balances summed.
    std::vector<long long> laterBills(std::set<std::string> goods, const std::string& date, long long self)
    {
        std::map<long long, long long> found;   // bill -> a line of it
        // Only posted bills have lines in d_BilDetail. One goods at a time,
        // so that the goods and date index is the only plan worth taking,
        // whatever the statistics say about the table.
        std::vector<std::string> pending(goods.begin(), goods.end());
        while (!pending.empty()) {
            const std::string gid = pending.back();
            pending.pop_back();
            const ResultSet r =
                s_.query("select Bilid, Rec from d_BilDetail where Gid = ? and Date > ?", {Variant(gid), Variant(date)});
            for (const auto& row : r.rows) {
                const long long id = procInt(row[0]), rec = procInt(row[1]);
                if (id == self)
                    continue;
                if (!found.emplace(id, rec).second)
                    continue;
                const ResultSet g = s_.query("select distinct Gid from d_BilDetail where Bilid = ? and Gid <> ''", {Variant(id)});
                for (const auto& gr : g.rows)
                    if (goods.insert(procText(gr[0])).second)
                        pending.push_back(procText(gr[0]));
            }
        }
        goods_ = goods;
        std::vector<long long> ids;
        if (found.empty())
            return ids;
        std::vector<Variant> args;
        for (const auto& [id, rec] : found)
            args.emplace_back(id);
        std::vector<std::tuple<std::string, long long, long long>> order;   // date, first line, bill
        for (const auto& row : s_.query("select BilId, Date from d_Bilndx where BilId in (" + marks(found.size()) + ")", args).rows) {
            const long long id = procInt(row[0]);
            order.emplace_back(procText(row[1]), found[id], id);
        }
        std::sort(order.begin(), order.end());
        for (const auto& [day, rec, id] : order)
            ids.push_back(id);
        return ids;
    }

    // Removes the stock and consignment effects of `ids` and rebuilds the
    // balances of the goods from what is left.
    // `date` is the backdated bill's: the movements before it stay as they
    // are, with the balances they carry.
    void undo(const std::vector<long long>& ids, const std::string& date)
    {
        std::vector<Variant> args;
        for (long long id : ids)
            args.emplace_back(id);
        const std::string in = "(" + marks(ids.size()) + ")";
        const ResultSet costs = s_.query("select Rec, CostAmount from d_BilDetail where Bilid in " + in, args);
        for (const auto& row : costs.rows)
            oldCosts_[procInt(row[0])] = procDouble(row[1]);
        // The layers the later bills drew on get back what they drew: each
        // is left with the sum of the movements that stay (the others hold
        // theirs already, and a goods' used-up layers are many).
        std::vector<Variant> twice = args;
        twice.insert(twice.end(), args.begin(), args.end());
        s_.exec("update d_StockBatch set Num = (select coalesce(sum(m.Num), 0) from d_StockMove m where m.BatchRec = d_StockBatch.Rec"
                " and m.BilId not in " + in + ") where Rec in (select BatchRec from d_StockMove where BilId in " + in + ")",
                twice);
        s_.exec("delete from d_StockMove where BilId in " + in, args);
        s_.exec("delete from d_CommissionMove where BilId in " + in, args);
        s_.exec("delete from d_StockBatch where BilId in " + in, args);
        std::vector<Variant> g;
        for (const auto& x : goods_)
            g.emplace_back(x);
        const std::string gin = "(" + marks(goods_.size()) + ")";
        // Balances and last unit costs, walked in order: each stream from
        // the balance its last movement before the date carries (one
        // indexed look-up), over the movements from the date on, so that
        // a backdated post reads the days it replays, not the whole year.
        // A stream whose last unit cost that movement does not tell (no
        // stock left, no unit cost of its own) is walked from its start.
        auto walk = [this](Stream& st, double n, double a) {
            st.q += n;
            if (std::fabs(st.q) < Tol)
                st.q = 0;
            st.v = exact(st.v + a);
            const double unit = std::fabs(n) > Tol ? a / n : 0;
            if (st.q > Tol)
                st.p = st.v / st.q;
            else if (unit > 0)
                st.p = unit;
        };
        std::vector<Variant> fromDate = g;
        fromDate.emplace_back(date);
        std::map<std::pair<std::string, std::string>, Stream> rebuilt;
        for (const auto& row : s_.query("select Gid, SId from d_stockGoods where Gid in " + gin, g).rows)
            rebuilt[{procText(row[0]), procText(row[1])}];
        for (const auto& row : s_.query("select distinct Gid, Sid from d_StockMove where Gid in " + gin + " and Date >= ?",
                                        fromDate)
                                   .rows)
            rebuilt[{procText(row[0]), procText(row[1])}];
        std::set<std::pair<std::string, std::string>> fromStart;
        for (auto& [key, st] : rebuilt) {
            const std::vector<Variant> k{Variant(key.second), Variant(key.first), Variant(date)};
            const Variant lastDay = s_.scalar("select max(Date) from d_StockMove where Sid = ? and Gid = ? and Date < ?", k);
            if (lastDay.isEmptyOrNull())
                continue;   // nothing before the date: the stream starts empty
            // The day's last movement is the last written: each carries the
            // balance after the movements written before it (a draft posted
            // after a bill of its day comes after it, older number or not).
            const ResultSet day = s_.query("select Rec, BalNum, BalAmount, Num, Amount from d_StockMove"
                                           " where Sid = ? and Gid = ? and Date = ?",
                                           {Variant(key.second), Variant(key.first), lastDay});
            const std::vector<Variant>* last = nullptr;
            for (const auto& r : day.rows)
                if (!last || procInt(r[0]) > procInt((*last)[0]))
                    last = &r;
            if (!last)
                continue;
            st.q = std::fabs(procDouble((*last)[1])) < Tol ? 0 : procDouble((*last)[1]);
            st.v = procDouble((*last)[2]);
            const double n = procDouble((*last)[3]), unit = std::fabs(n) > Tol ? procDouble((*last)[4]) / n : 0;
            if (st.q > Tol)
                st.p = st.v / st.q;
            else if (unit > 0)
                st.p = unit;
            else
                fromStart.insert(key);
        }
        for (const auto& key : fromStart) {
            Stream& st = rebuilt[key];
            st = Stream{};
            for (const auto& row : s_.query("select Num, Amount from d_StockMove where Gid = ? and Sid = ? and Date < ?"
                                            " order by Date, Rec",
                                            {Variant(key.first), Variant(key.second), Variant(date)})
                                       .rows)
                walk(st, procDouble(row[0]), procDouble(row[1]));
        }
        for (const auto& row : s_.query("select Gid, Sid, Num, Amount from d_StockMove where Gid in " + gin +
                                            " and Date >= ? order by Gid, Sid, Date, Rec",
                                        fromDate)
                                   .rows)
            walk(rebuilt[{procText(row[0]), procText(row[1])}], procDouble(row[2]), procDouble(row[3]));
        for (const auto& [key, st] : rebuilt) {
            if (s_.exec("update d_stockGoods set Num = ?, Amount = ?, Price = ? where Gid = ? and SId = ?",
                        {Variant(st.q), Variant(st.v), Variant(st.p), Variant(key.first), Variant(key.second)}) == 0)
                s_.exec("insert into d_stockGoods (Gid, SId, Num, Amount, Price) values (?,?,?,?,?)",
                        {Variant(key.first), Variant(key.second), Variant(st.q), Variant(st.v), Variant(st.p)});
        }
        s_.exec("update d_Commission set"
                " Num = IniNum + coalesce((select sum(m.Num) from d_CommissionMove m where m.Type = d_Commission.Type"
                " and m.Uid = d_Commission.Uid and m.Gid = d_Commission.Gid), 0),"
                " Amount = IniAmount + coalesce((select sum(m.Amount) from d_CommissionMove m where m.Type = d_Commission.Type"
                " and m.Uid = d_Commission.Uid and m.Gid = d_Commission.Gid), 0),"
                " CostAmount = IniCostAmount + coalesce((select sum(m.CostAmount) from d_CommissionMove m where m.Type = d_Commission.Type"
                " and m.Uid = d_Commission.Uid and m.Gid = d_Commission.Gid), 0)"
                " where Gid in " + gin,
                g);
        streams_.clear();
        holdings_.clear();
    }

    // Posts the later bills again in order, after the bill that came
    // before them. A bill already in a voucher may not change its cost.
    int replay(const std::vector<long long>& ids)
    {
        replaying_ = true;
        for (long long id : ids) {
            Bill b;
            loadHeader(id, b);
            b.period = periodOf(b.date);
            loadLines(b, "d_BilDetail");
            if (int rc = applyLines(b))
                return rc;
            if (b.vchId > 0)
                for (const Line& l : b.lines) {
                    auto it = oldCosts_.find(l.rec);
                    if (!l.gid.empty() && it != oldCosts_.end() && std::fabs(exact(l.costAmount) - it->second) >= exactHalf())
                        return refuse(-17, l.gid, l.sid);
                }
            writeLineCosts(b);
        }
        replaying_ = false;
        return 0;
    }

    // Applies the stock effects of bill b (already holding its lines),
    // replaying the later bills of its goods when it is backdated. With
    // `staged`, b holds its staged lines and they are posted here
    // (writePostedLines).
    int stockWithReplay(Bill& b, bool staged = false)
    {
        std::set<std::string> goods;
        if (b.red) {
            const ResultSet r = s_.query("select distinct Gid from d_BilDetail where Bilid = ? and Gid <> ''", {Variant(b.redOf)});
            for (const auto& row : r.rows)
                goods.insert(procText(row[0]));
        } else {
            for (const Line& l : b.lines)
                if (!l.gid.empty())
                    goods.insert(l.gid);
        }
        const std::vector<long long> later = laterBills(goods, b.date, b.id);
        if (!later.empty())
            undo(later, b.date);
        preloadStreams(goods);
        staged_ = staged;
        if (int rc = applyLines(b))
            return rc;
        if (staged)
            writePostedLines(b);
        else
            writeLineCosts(b);
        if (int rc = replay(later))
            return rc;
        flushStreams();
        flushHoldings();
        return 0;
    }

    // --- partner, settlement, sources, prices ---------------------------------
    std::string discountPattern() { return DiscountAccountPattern(s_); }

    // A bill's account lines (those naming no goods): what they pay, and the
    // discount (销售优惠) among them. The discount account is looked up only
    // for a bill that has such lines.
    struct AccountLines {
        double paid = 0, discount = 0;
    };
    AccountLines accountLines(const Bill& b)
    {
        AccountLines a;
        std::string disc;
        bool discRead = false;
        for (const Line& l : b.lines) {
            if (!l.gid.empty() || l.bid.empty())
                continue;
            if (!discRead) {
                disc = discountPattern();
                discRead = true;
            }
            if (IsDiscountAccount(l.bid, disc))
                a.discount += l.amount;
            else
                a.paid += l.amount;
        }
        return a;
    }

    // What a purchase's, sale's or settlement's lines come to, as its window
    // totals them: the goods with tax (else discounted, else as entered)
    // less the discount line.
    static double owedByLines(const Bill& b, const AccountLines& money)
    {
        double tax = 0, discounted = 0, entered = 0;
        for (const Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            tax += l.taxAmount;
            discounted += l.discountAmount;
            entered += l.amount;
        }
        return (std::fabs(tax) >= 0.005 ? tax : std::fabs(discounted) >= 0.005 ? discounted : entered) - money.discount;
    }

    void partnerEffects(const Bill& b, const AccountLines& money)
    {
        if (b.uid.empty())
            return;
        const double paid = rnd(money.paid), discount = money.discount;
        double ys = 0, yf = 0, settled = 0;
        switch (b.type) {
        case 2: case 43: yf = b.amount - paid; settled = paid; break;
        case 3: yf = -(b.amount - paid); settled = -paid; break;
        case 12: case 53: ys = b.amount - paid; settled = paid; break;
        case 13: ys = -(b.amount - paid); settled = -paid; break;
        case 4: yf = -(b.amount + discount); break;
        case 14: ys = -(b.amount + discount); break;
        default: return;
        }
        ys = rnd(ys);
        yf = rnd(yf);
        if (std::fabs(ys) >= half_ || std::fabs(yf) >= half_) {
            s_.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, Eid, Did, YSAmount, YFAmount, Red)"
                    " values (?,?,?,?,?,?,?,?,?,?)",
                    {Variant(b.id), Variant(b.type), Variant(b.date), Variant(b.period), Variant(b.uid), Variant(b.eid),
                     Variant(b.did), Variant(ys), Variant(yf), Variant("F")});
            movePartner(Variant(b.uid), ys, yf);
        }
        // What was paid with the bill settles the bill itself.
        s_.exec("delete from d_Gathering where BilId = ? and GatherBilId = ?", {Variant(b.id), Variant(b.id)});
        if (std::fabs(settled) >= half_)
            s_.exec("insert into d_Gathering (BilId, GatherBilId, Uid, Date, Type, Amount, Memo) values (?,?,?,?,?,?,?)",
                    {Variant(b.id), Variant(b.id), Variant(b.uid), Variant(b.date),
                     Variant(b.type == 2 || b.type == 3 || b.type == 43 ? 1 : 2), Variant(rnd(settled)), Variant("")});
    }

    void sourceEffects(const Bill& b, double sign)
    {
        // What a bill is made from is fixed by its type: a purchase or a
        // sale from an order of its side, a return from a purchase or a
        // sale. A line naming a line of anything else (the other side's
        // order, a bill of another type) executes or returns nothing of it.
        long long from = 0;
        switch (b.type) {
        case 2: from = 1; break;
        case 12: from = 11; break;
        case 3: from = 2; break;
        case 13: from = 12; break;
        default: return;
        }
        const bool fromOrder = from == 1 || from == 11;
        std::set<long long> orders;
        for (const Line& l : b.lines) {
            if (l.sourceCode <= 0 || l.gid.empty())
                continue;
            // A line is made from its source line only while it holds the
            // same goods: one whose goods were changed after the line was
            // taken over executes or returns nothing of it.
            if (fromOrder) {
                const std::string line = " where Rec = ? and Gid = ? and BilId in (select BilId from d_Order where BilType = ?)";
                s_.exec("update d_OrderDetail set toNum = toNum + ?" + line,
                        {Variant(sign * l.num), Variant(l.sourceCode), Variant(l.gid), Variant(from)});
                orders.insert(procInt(s_.scalar("select BilId from d_OrderDetail" + line,
                                                {Variant(l.sourceCode), Variant(l.gid), Variant(from)})));
            } else {
                s_.exec("update d_BilDetail set ToNum = ToNum + ? where Rec = ? and Gid = ? and BilType = ?",
                        {Variant(sign * l.num), Variant(l.sourceCode), Variant(l.gid), Variant(from)});
            }
        }
        for (long long o : orders) {
            const bool open = !s_.query("select 1 from d_OrderDetail where BilId = ? and toNum < Num - 0.0000001", {Variant(o)}).empty();
            s_.exec("update d_Order set orderover = ? where BilId = ? and userover = 0", {Variant(open ? 0 : 1), Variant(o)});
        }
    }

    void priceEffects(const Bill& b)
    {
        if (b.type != 2 && b.type != 12)
            return;
        const char* recCol = b.type == 2 ? "recBuyPrice" : "recSalePrice";
        for (const Line& l : b.lines) {
            if (l.gid.empty() || l.largess)
                continue;
            // The discount dealt at is the line's own: the discounted amount
            // over quantity times the rounded price is off by the rounding
            // of the price (a tax-included price of 0.10 at 13 % is 0.09
            // before tax, and 0.0885 / 0.09 would be remembered as 2 % off).
            const double discount = l.discount > 0 ? l.discount : 1;
            if (!b.uid.empty() &&
                s_.exec("update d_Price set Price = ?, disCount = ?, PriceDate = ? where Gid = ? and Uid = ? and PriceDate <= ?",
                        {Variant(l.price), Variant(procRoundTo(discount, 4)), Variant(b.date), Variant(l.gid), Variant(b.uid),
                         Variant(b.date)}) == 0 &&
                s_.query("select 1 from d_Price where Gid = ? and Uid = ?", {Variant(l.gid), Variant(b.uid)}).empty())
                s_.exec("insert into d_Price (Gid, Uid, Price, disCount, PriceDate) values (?,?,?,?,?)",
                        {Variant(l.gid), Variant(b.uid), Variant(l.price), Variant(procRoundTo(discount, 4)), Variant(b.date)});
            // The goods' last price follows the latest-dated bill (a price
            // that stays as it is leaves the goods record unwritten).
            s_.exec(std::string("update d_Goods set ") + recCol + " = ? where Id = ? and (" + recCol + " <> ? or " + recCol +
                        " is null) and not exists (select 1 from d_BilDetail d join d_Bilndx x on x.BilId = d.Bilid"
                        " where d.Gid = ? and d.BilType = ? and d.Kind = 1 and d.largess = 0 and x.Red <> 'T'"
                        " and x.RedOld <> 'T' and d.Bilid <> ? and d.Date > ?)",
                    {Variant(l.price), Variant(l.gid), Variant(l.price), Variant(l.gid), Variant(b.type), Variant(b.id),
                     Variant(b.date)});
        }
    }

    // A reversed purchase or sale gives back the last prices it set: the
    // goods' last price and the partner's last price and discount become
    // those of the latest line that stands, where no later-dated bill set
    // them since: the last dated, and of a day the last posted (its lines
    // were written last; a draft's number tells when it was saved). With no
    // line standing they are left as they are.
    void undoPriceEffects(const Bill& b)
    {
        if (b.type != 2 && b.type != 12)
            return;
        const char* recCol = b.type == 2 ? "recBuyPrice" : "recSalePrice";
        const std::string standing = "select d.Price, d.Discount, d.Date from d_BilDetail d join d_Bilndx x on x.BilId = d.Bilid"
                                     " where d.Gid = ? and d.BilType = ? and d.Kind = 1 and d.largess = 0 and x.Red <> 'T'"
                                     " and x.RedOld <> 'T'";
        std::set<std::string> done;
        for (const Line& l : b.lines) {
            if (l.gid.empty() || l.largess || !done.insert(l.gid).second)
                continue;
            const ResultSet goods = s_.query(standing + " order by d.Date desc, d.Rec desc limit 1",
                                             {Variant(l.gid), Variant(b.type)});
            if (!goods.empty() && procText(goods.rows[0][2]) <= b.date)
                s_.exec(std::string("update d_Goods set ") + recCol + " = ? where Id = ?", {goods.rows[0][0], Variant(l.gid)});
            if (b.uid.empty())
                continue;
            const ResultSet partner = s_.query(standing + " and d.Uid = ? order by d.Date desc, d.Rec desc limit 1",
                                               {Variant(l.gid), Variant(b.type), Variant(b.uid)});
            if (partner.empty()) {
                // The price stays, but no longer as of the reversed bill's
                // date: the next bill of the partner sets it, however dated.
                s_.exec("update d_Price set PriceDate = '' where Gid = ? and Uid = ? and PriceDate <= ?",
                        {Variant(l.gid), Variant(b.uid), Variant(b.date)});
                continue;
            }
            const double discount = procDouble(partner.rows[0][1]);
            s_.exec("update d_Price set Price = ?, disCount = ?, PriceDate = ? where Gid = ? and Uid = ? and PriceDate <= ?",
                    {partner.rows[0][0], Variant(discount > 0 ? discount : 1.0), partner.rows[0][2], Variant(l.gid),
                     Variant(b.uid), Variant(b.date)});
        }
    }

    // --- the two entry points ----------------------------------------------
    int post(long long id)
    {
        Bill b;
        if (!loadHeader(id, b))
            return -1001;
        // A bill already posted is never posted again.
        if (!isPostable(b.type) || b.draft == 2)
            return -1001;
        loadLines(b, "d_BakDly");
        if (int rc = checkDate(b.date))
            return rc;
        if (int rc = checkRecords(b))
            return rc;
        if (needsPartner(b.type) && b.uid.empty())
            return -133;
        if (b.type == 4 || b.type == 14) {
            const std::string disc = discountPattern();
            double paid = 0;
            for (const Line& l : b.lines)
                if (!l.bid.empty() && !IsDiscountAccount(l.bid, disc))
                    paid += l.amount;
            if (std::fabs(rnd(paid) - rnd(b.amount)) >= half_)
                return -8;
        }
        bool anyGoods = false;
        for (const Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            anyGoods = true;
            if (!(l.num > Tol) || !std::isfinite(l.num) || !std::isfinite(l.amount))
                return refuse(-1001, l.gid, l.sid);
            const bool needsStock = b.type < 41 || b.type > 44;
            if (needsStock && l.sid.empty() && b.sid.empty())
                return refuse(-135, l.gid, "");
            if ((b.type == 21 || b.type == 22) && l.sid2.empty() && b.sid2.empty())
                return refuse(-135, l.gid, "");
            // A transfer into the warehouse it leaves moves nothing, and at
            // a changed price it would revalue stock that never moved.
            if (b.type == 21 || b.type == 22) {
                const std::string& from = l.sid.empty() ? b.sid : l.sid;
                if (SameText(from, l.sid2.empty() ? b.sid2 : l.sid2))
                    return refuse(-137, l.gid, from);
            }
            // Goods taken in at the value the line names (a transfer at a
            // changed price, a gain, a gift received) never arrive valued
            // below nothing: every issue of them would be refused after.
            // Nor do goods held on consignment at the value the line names
            // (received from a consignor, revalued on either side): the
            // holding and its account in the ledger would stand below
            // nothing with goods in them.
            const bool valuedByLine = b.type == 22 || b.type == 24 || b.type == 27 || b.type == 41 || b.type == 44 || b.type == 54;
            if (valuedByLine && rnd(l.amount) < 0)
                return refuse(kBillValueNumber, l.gid, l.sid);
        }
        if (isStockType(b.type) && !anyGoods)
            return -1001;
        b.period = periodOf(b.date);
        // The posted lines are the staged ones, with the bill's date and
        // period, a goods line without warehouses taking the header's; they
        // are written with their costs (stockWithReplay).
        for (Line& l : b.lines) {
            if (l.gid.empty())
                continue;
            if (l.sid.empty())
                l.sid = b.sid;
            if (l.sid2.empty())
                l.sid2 = b.sid2;
        }
        const AccountLines money = accountLines(b);
        const double owed = owedByLines(b, money);
        if (int rc = stockWithReplay(b, true))
            return rc;
        // The partner is owed or owes what the lines come to: a total saying
        // otherwise would move his balance by one figure and the goods and
        // the revenue by another. A consignment settlement is dealt the same
        // way: its total is what the consignee owes or the consignor is owed
        // for the goods settled.
        const bool owesByTotal = b.type == 2 || b.type == 3 || b.type == 12 || b.type == 13 || b.type == 43 || b.type == 53;
        if (owesByTotal && std::fabs(rnd(owed) - rnd(b.amount)) >= half_)
            return kBillTotalNotLines;
        partnerEffects(b, money);
        sourceEffects(b, 1);
        priceEffects(b);
        s_.exec("update d_Bilndx set Draft = 2, Period = ?, Red = 'F', RedOld = 'F', PostTime = ? where BilId = ?",
                {Variant(b.period), Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now())), Variant(id)});
        s_.exec("delete from d_BakDly where Bilid = ?", {Variant(id)});
        return 0;
    }

    int reverse(long long id, const std::string& date, long long& redId, std::string& msg)
    {
        Bill o;
        if (!loadHeader(id, o)) {
            msg = "单据不存在";
            return -2;
        }
        const ResultSet st = s_.query("select Draft, RedOld from d_Bilndx where BilId = ?", {Variant(id)});
        if (procInt(st.rows[0][0]) != 2) {
            msg = "只有过账单据才能红冲";
            return -3;
        }
        // A red bill is itself a reversal: it is not reversed in turn.
        if (o.red) {
            msg = "红冲单据不能再红冲";
            return -4;
        }
        if (procText(st.rows[0][1]) == "T") {
            msg = "单据已经红冲";
            return -4;
        }
        if (!isPostable(o.type)) {
            msg = "这种单据不能红冲";
            return -1001;
        }
        if (int rc = checkDate(date)) {
            msg = "红冲日期不在未结账的会计期间内";
            return rc;
        }
        // A bill of an earlier year: the year close carried its movements
        // into the openings, so a reversal would find nothing to take back.
        for (const Period& p : periods_)
            if (p.period == 1 && o.date < p.start) {
                msg = "以前年度的单据已结转，不能红冲";
                return -1003;
            }
        // The reversal takes back the bill's own movements, so it cannot
        // stand before them.
        if (date < o.date) {
            msg = "红冲日期不能早于原单据日期(" + o.date + ")";
            return -1002;
        }
        // Goods returned from the bill came back once with the return: the
        // return is reversed first, else the reversal takes them back again.
        if (!s_.query("select 1 from d_BilDetail where Bilid = ? and Gid <> '' and ToNum > 0.0000001", {Variant(id)}).empty()) {
            msg = "单据已有退货，请先红冲其退货单！";
            return -1004;
        }
        // A return whose credit a payment or receipt took added to what that
        // payment settles: reversed, it would leave the payment's other bills
        // settled by money never paid. The payment is re-settled first.
        if (o.type == 3 || o.type == 13) {
            const ResultSet payer = s_.query("select b.Number from d_Gathering g join d_Bilndx b on b.BilId = g.BilId"
                                             " where g.GatherBilId = ? and g.BilId <> ? order by g.Rec limit 1",
                                             {Variant(id), Variant(id)});
            if (!payer.empty()) {
                msg = "退货单已在【" + procText(payer.rows[0][0]) + "】中结算，请先重新结算该单据！";
                return -1005;
            }
        }
        // A price adjustment at the moving average set the value of the
        // goods then in stock. Once some of them left at that value, or a
        // later adjustment set the value again, before the reversal's date,
        // taking its change back would leave the rest at a price that no
        // bill gave them: those bills are reversed first. (Goods in layers
        // are refused by their layers.)
        if (o.type == 29) {
            const ResultSet since = s_.query(
                "select distinct m.Gid from d_StockMove m"
                " join d_StockMove a on a.BilId = ? and a.Gid = m.Gid and a.Sid = m.Sid"
                " join d_Bilndx x on x.BilId = m.BilId"
                " where m.BilId <> ? and (m.Date > ? or (m.Date = ? and m.BilId > ?)) and m.Date <= ?"
                " and (m.Num < 0 or m.BilType = 29) and m.Red <> 'T' and x.RedOld <> 'T'",
                {Variant(id), Variant(id), Variant(o.date), Variant(o.date), Variant(id), Variant(date)});
            for (const auto& row : since.rows)
                if (method(procText(row[0])) == 0) {
                    msg = "调价后商品已出库或再次调价，请先红冲其后的单据！";
                    return kLayerIssuedSince;
                }
        }
        const int period = periodOf(date);
        s_.exec("insert into d_Bilndx (BilType, Date, Number, Summary, Uid, Eid, Sid, Sid2, Period, SourceBilid, SourceBilType,"
                " Did, GatheringDate, Custom1, Custom2, Custom3, Custom4, Custom5, MEMO, InputId, InputId1, InputId2, InputId3,"
                " InputId4, BillType, InvoceAmount, Draft, Amount, BilAmount, Red, RedOld, RedBilId, PostTime, VchBilId)"
                " select BilType, ?, Number, Summary, Uid, Eid, Sid, Sid2, ?, SourceBilid, SourceBilType,"
                " Did, GatheringDate, Custom1, Custom2, Custom3, Custom4, Custom5, MEMO, InputId, InputId1, InputId2, InputId3,"
                " InputId4, BillType, -InvoceAmount, 2, -Amount, -BilAmount, 'T', 'F', BilId, ?, 0 from d_Bilndx where BilId = ?",
                {Variant(date), Variant(period), Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now())), Variant(id)});
        redId = s_.lastIdentity();
        s_.exec("insert into d_BilDetail (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, Red, DID, Custom1, Custom2,"
                " Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice,"
                " DiscountAmount, CostAmount, CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind, SourceBilCode, largess,"
                " taxtotal, debit, Lend, ToNum, EntryCostPrice)"
                " select ?, BilType, ?, ?, Bid, Uid, Eid, Sid, Sid2, Gid, 'T', DID, Custom1, Custom2,"
                " Custom3, Custom4, Custom5, Block, BlockNo, ProDate, CostKind, unit, -Num, Price, -Amount, Discount, DiscountPrice,"
                " -DiscountAmount, -CostAmount, CostPrice, Tax, TaxPrice, -TaxAmount, -InvoceAmount, Memo, Kind, SourceBilCode, largess,"
                " -taxtotal, -debit, -Lend, 0, EntryCostPrice from d_BilDetail where Bilid = ? order by Rec",
                {Variant(redId), Variant(date), Variant(period), Variant(id)});
        s_.exec("update d_Bilndx set RedOld = 'T', RedBilId = ? where BilId = ?", {Variant(redId), Variant(id)});
        Bill r;
        loadHeader(redId, r);
        r.period = period;
        loadLines(r, "d_BilDetail");
        if (int rc = stockWithReplay(r)) {
            // Goods of a consignment bill that were returned or settled
            // since are no longer held: those bills go back first.
            const std::string side = o.type >= 41 && o.type <= 44 ? "受托" : "委托";
            msg = rc == -1 || rc == -40 ? "出现负库存红冲，系统不允许负库存操作，操作失败!"
                  : rc == -17           ? "此日期之后有已生成凭证的单据，成本将改变，不能红冲！"
                  : rc == kLayerIssuedSince
                      ? "单据入库的商品已被其后的单据出库（按成本算法先发出），请先红冲其后出库的单据！"
                  : rc == -110          ? "红冲后库存数量与金额将不符（数值反号或无数量而有金额），不能红冲！"
                  : rc == -111          ? side + "的数量小于红冲的数量（商品已退回或结算），请先红冲其退货单或结算单！"
                                        : "红冲失败";
            return rc;
        }
        // Partner balances: the original's movements, negated.
        const ResultSet ar = s_.query("select Uid, YSAmount, YFAmount from d_ArapMove where BilId = ?", {Variant(id)});
        for (const auto& row : ar.rows) {
            s_.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, Eid, Did, YSAmount, YFAmount, Red)"
                    " values (?,?,?,?,?,?,?,?,?,'T')",
                    {Variant(redId), Variant(o.type), Variant(date), Variant(period), row[0], Variant(o.eid), Variant(o.did),
                     Variant(-procDouble(row[1])), Variant(-procDouble(row[2]))});
            movePartner(row[0], -procDouble(row[1]), -procDouble(row[2]));
        }
        s_.exec("delete from d_Gathering where BilId = ? or GatherBilId = ?", {Variant(id), Variant(id)});
        loadLines(o, "d_BilDetail");
        sourceEffects(o, -1);
        undoPriceEffects(o);
        return 0;
    }

private:
    Session& s_;
    Named& named_;
    int digits_ = 2;
    double half_ = 0.005;
    int costmode_ = 0;
    bool negAllowed_ = false;
    bool replaying_ = false;
    // A bill posted from its staged lines: its movements wait for the
    // posted lines (writePostedLines), and the layers it opens are named.
    bool staged_ = false;
    std::vector<std::vector<Variant>> stagedMoves_;
    std::vector<std::pair<long long, long long>> stagedLayers_;   // layer, staged line
    std::map<std::string, int> kinds_;
    std::map<std::string, Stream> streams_;
    std::map<std::string, Holding> holdings_;
    std::set<std::string> goods_;
    std::map<long long, double> oldCosts_;
    struct Period {
        int period;
        std::string start, end;
        bool closed;
    };
    std::vector<Period> periods_;
    std::map<std::string, long long> system_;

public:
    // Quote of an issue without writing: walks the same rules on a copy.
    IssueQuote quote(const std::string& gid, const std::string& sid, double q)
    {
        IssueQuote out;
        Stream& st = stream(gid, sid);
        out.stockNum = st.q;
        if (q <= 0)
            return out;
        if (q > st.q + Tol)
            out.beyondStock = true;
        const int m = method(gid);
        double cost = 0;
        if (m == 0) {
            const double have = std::max(st.q, 0.0);
            if (q <= st.q + Tol)
                cost = std::fabs(q - st.q) <= Tol ? st.v : q * st.v / st.q;
            else
                cost = (have > Tol ? st.v : 0) + (q - have) * st.p;
        } else {
            loadLayers(st);
            std::vector<const Layer*> order;
            for (const Layer& x : st.layers)
                if (x.num > Tol)
                    order.push_back(&x);
            if (m == 2)
                std::reverse(order.begin(), order.end());
            double rest = q;
            for (const Layer* x : order) {
                if (rest <= Tol)
                    break;
                const double n = std::min(rest, x->num);
                cost += n * x->price;
                rest -= n;
            }
            if (rest > Tol)
                cost += rest * st.p;
        }
        out.unitCost = cost / q;
        return out;
    }
};

} // namespace

int PostBill(Session& s, long long bilId, Named& named)
{
    Engine e(s, named);
    return e.post(bilId);
}

int ReverseBill(Session& s, long long bilId, const std::string& date, long long& redId, std::string& msg, Named& named)
{
    Engine e(s, named);
    return e.reverse(bilId, date, redId, msg);
}

IssueQuote QuoteIssue(Session& s, const std::string& gid, const std::string& sid, double num)
{
    Named n;
    Engine e(s, n);
    return e.quote(gid, sid, num);
}

} // namespace karst::database::posting
