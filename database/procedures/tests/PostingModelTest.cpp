// The posting rules as a small in-memory model that replays every accepted
// bill from scratch in (date, posting order) after each post, compared with
// what the server's posting wrote: the result code of every post, and line by
// line the costs, the stock and layers of every stream, the consignment
// holdings and the partner balances. Seeded runs of a few hundred bills of
// all kinds, with sources, reversals and backdated bills, under every cost
// method and with negative stock refused and allowed, and across a month
// close.
#include "PostingBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

using namespace postingtest;

namespace {

// The slack for quantities: a difference up to this counts as none. Money is rounded to two
// decimals and compared with 0.005 instead.
constexpr double Tol = 1e-7;
// Rounds to two decimals, halves away from zero, by working on the absolute value. The 1e-9 lifts
// halves that binary arithmetic leaves a hair short: 1.005 * 100 comes out just under 100.5, and
// without the nudge would give 1.00 rather than 1.01. -1.005 gives -1.01.
double r2(double x)
{
    const double r = std::floor(std::fabs(x) * 100 + 0.5 + 1e-9) / 100;
    return x < 0 ? -r : r;
}

// A quantity of goods at one unit price within a stream. `num` is below zero while an issue beyond
// stock waits to be filled. A layer used up stays in the list with `num` 0, because pieces,
// purchase lines and `replacedBy` go on finding it by `seq`.
struct MLayer {
    long long seq = 0;
    std::string date;
    double num = 0, price = 0;
    std::string block;
    bool shortfall = false;   // opened below nothing by an issue beyond stock
    long long replacedBy = 0; // the layer a price adjustment put in its place
};
// The stock of one goods in one warehouse: quantity, value and last known unit price. The price
// outlives the stock, so an issue or a return at quantity 0 can still be valued by it.
struct MStream {
    double q = 0, v = 0, p = 0;
    std::vector<MLayer> layers;   // by (date, seq)
};
// What a partner holds of a goods under one holding type: quantity, amount and cost. Amount and
// cost are kept apart because a type 51 bill may book its own amount beside the cost of the goods.
struct MHold {
    double n = 0, a = 0, c = 0;
};
// One movement of a stream as the replay made it, with `n` and `a` negative for goods going out.
// `layer` is 0 under the moving average. A reversal is worked out from the pieces of its bill, so
// whatever moves stock has to leave one.
struct MPiece {
    std::string gid, sid;
    double n = 0, a = 0;
    long long layer = 0;
    std::size_t line = 0;   // the bill's line it moves
};
// The like of a piece for a holding, with signed quantity, amount and cost.
struct MHoldMove {
    int type;
    std::string uid, gid;
    double n, a, c;
};
// An empty `gid` marks a money line. `srcBill` and `srcLine` are positions in the list of bills
// and in that bill's lines, -1 for none, not database numbers. The values worked out, `cost`,
// `unit` and `opened`, are written again by a replay.
struct MLine {
    std::string gid, sid, sid2, block, bid;
    int kind = 1;
    double num = 0, price = 0, amount = 0, costPrice = 0;
    int srcBill = -1, srcLine = -1;
    double cost = 0, unit = 0;   // worked out
    double booked = 0;           // the cost its bill's voucher booked
    long long opened = 0;        // the layer a purchase line opened
};
// Holds both what was entered and what the replay works out (`pieces`, `holds`, `ys`, `yf`).
// `redOf` is the position of the bill reversed. As bills cite one another by position, the list
// may grow or shrink at its end only.
struct MBill {
    int type = 0;
    std::string date, uid, sid = "W1", sid2;
    double amount = 0;
    std::vector<MLine> lines;
    int redOf = -1;
    bool reversed = false;
    long long dbId = 0;
    int order = 0;
    std::vector<MPiece> pieces;
    std::vector<MHoldMove> holds;
    double ys = 0, yf = 0;
    bool vouchered = false;   // a voucher cites it
};

// `run` does the work and leaves its result in the public maps. It also writes costs and pieces
// into the bills it is given, so a bill that may yet be refused is tried on a copy of the list.
// After a refusal the maps hold the state reached just before or within the refused bill, and
// another `run` over the accepted bills is needed before they are compared.
class Model {
public:
    Model(int costmode, bool neg) : costmode_(costmode), neg_(neg) {}

    // Replays the bills; 0 when every one posts, else the code the post of
    // bill `candidate` must give.
    int run(std::vector<MBill>& bills, int candidate)
    {
        // A run starts from nothing, layer numbers included. A backdated bill may shift the `seq`
        // of later layers, so a number from an earlier run means nothing here; `opened` and the
        // pieces are set anew as their bills are replayed.
        streams.clear();
        holds.clear();
        takenBack_.clear();
        ys.clear();
        yf.clear();
        seq_ = 0;
        std::vector<int> order;
        for (int i = 0; i < static_cast<int>(bills.size()); ++i)
            order.push_back(i);
        // Date first, then order of posting: the tenth bill posted, dated 01-03, is replayed ahead
        // of the sixth, dated 01-04. Comparing the dates as text works because month and day have
        // two digits.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return bills[a].date != bills[b].date ? bills[a].date < bills[b].date : bills[a].order < bills[b].order;
        });
        for (int i : order) {
            MBill& b = bills[i];
            candidate_ = i == candidate;
            // The bill may come with pieces of an earlier run, and new ones are appended, so the
            // old must go.
            b.pieces.clear();
            b.holds.clear();
            // A reversal reads the pieces its bill has left in this same run, so that bill has to
            // be replayed first. The generator sees to it: a reversal is posted later and dated no
            // earlier.
            int rc = b.redOf >= 0 ? red(b, bills[b.redOf]) : apply(b, bills);
            // A bill in a voucher keeps the cost the voucher booked.
            for (std::size_t k = 0; rc == 0 && b.vouchered && k < b.lines.size(); ++k)
                if (!b.lines[k].gid.empty() && std::fabs(r2(b.lines[k].cost) - r2(b.lines[k].booked)) >= 0.005)
                    rc = -17;
            // The first refusal ends the run. It may come from a bill other than the candidate,
            // when a backdated one takes goods that a later bill needs; `failed` tells which.
            if (rc) {
                failed = i;
                return rc;
            }
            // Undoes what the return noted against its sale line. The reversal's lines keep the
            // positive quantity but have a negative cost, so a return of 2 costing 20 noted 2/20,
            // and its reversal subtracts 2 and adds -20, back to 0/0.
            if (b.redOf >= 0 && b.type == 13)
                for (const MLine& l : b.lines)
                    if (l.srcBill >= 0) {
                        auto& back = takenBack_[{l.srcBill, l.srcLine}];
                        back.first -= l.num;
                        back.second = r2(back.second + l.cost);
                    }
            ys[b.uid] += b.ys;
            yf[b.uid] += b.yf;
            // Written after each bill, so the last bill of a day leaves the day's closing state.
            // The partners' balances share the map with the streams under keys such as "receivable
            // C1", with the second number unused.
            if (daily) {
                for (const auto& [key, st] : streams)
                    (*daily)[b.date][key] = {st.q, st.v};
                for (const auto& [uid, v] : ys)
                    (*daily)[b.date]["receivable " + uid] = {v, 0};
                for (const auto& [uid, v] : yf)
                    (*daily)[b.date]["payable " + uid] = {v, 0};
            }
        }
        return 0;
    }

    // When set, the stock of every stream at the end of each day the bills
    // reach: day -> stream -> quantity, value.
    std::map<std::string, std::map<std::string, std::pair<double, double>>>* daily = nullptr;

    std::map<std::string, MStream> streams;
    std::map<std::string, MHold> holds;
    std::map<std::string, double> ys, yf;
    int failed = -1;   // the bill a refusal came from

    // The cost method of a goods: 0 moving average, 1 oldest layer first, 2 newest first, 3 the
    // batch named on the line. Cost mode 4 picks it by goods, and a goods not named here falls to
    // the average.
    int method(const std::string& gid) const
    {
        if (costmode_ != 4)
            return costmode_;
        return gid == "G2" ? 1 : gid == "G3" ? 2 : gid == "G4" ? 3 : 0;
    }

private:
    // Makes an empty stream at the first mention, so even a bill refused for want of stock can
    // leave a stream of zeros in the map.
    MStream& stream(const std::string& gid, const std::string& sid) { return streams[gid + "/" + sid]; }
    // A shortage in the bill being posted answers -1; one that the bill causes in another bill of
    // the replay answers -40.
    int shortCode() const { return candidate_ ? -1 : -40; }
    // Tells whether a value contradicts its quantity: 3 pieces at -1.00, -3 pieces at 1.00, or
    // 0.01 with no goods. 3 pieces worth nothing pass.
    static bool againstGoods(double q, double v)
    {
        return (q > Tol && v < -0.005) || (q < -Tol && v > 0.005) || (std::fabs(q) <= Tol && std::fabs(v) >= 0.005);
    }

    // The one place where a stream's quantity, value and price change; a layer's quantity is the
    // caller's to adjust. While stock remains the price is value / quantity. Otherwise it is the
    // unit of this movement if positive: 10 pieces worth 100 going out whole leave 0/0 with the
    // price at 10. A movement without quantity changes the price only if stock remains.
    void move(MBill& b, const MLine& l, const std::string& sid, double n, double a, long long layer)
    {
        const std::string& gid = l.gid;
        MStream& s = stream(gid, sid);
        s.q += n;
        // Clears the residue of fractions, so that later tests see an emptied stream as exactly 0.
        if (std::fabs(s.q) < Tol)
            s.q = 0;
        s.v = r2(s.v + a);
        const double unit = std::fabs(n) > Tol ? a / n : 0;
        if (s.q > Tol)
            s.p = s.v / s.q;
        else if (unit > 0)
            s.p = unit;
        // The line's position is taken from its address, so `l` has to be an element of `b.lines`
        // itself and not a copy.
        b.pieces.push_back({gid, sid, n, a, layer, static_cast<std::size_t>(&l - b.lines.data())});
    }
    // Puts the new layer behind those of its own or an earlier date, which keeps the list in
    // (date, seq) order even for a backdated bill. A quantity below `Tol` marks it as a shortfall.
    // The insertion may move the other layers in memory, so pointers and references taken before
    // it must not be used after it.
    MLayer& addLayer(MStream& s, const std::string& date, double num, double price, const std::string& block)
    {
        MLayer l{++seq_, date, num, price, block, num < Tol};
        auto pos = std::find_if(s.layers.begin(), s.layers.end(), [&](const MLayer& x) { return x.date > date; });
        return *s.layers.insert(pos, l);
    }
    // Finds a layer by number, used up or not; null if the stream has none of that number. The
    // pointer holds until the next `addLayer` on the stream.
    MLayer* layer(MStream& s, long long seq)
    {
        for (MLayer& l : s.layers)
            if (l.seq == seq)
                return &l;
        return nullptr;
    }

    // Takes `q` out of a stream and gives its cost, or a refusal code. The refusals come before
    // the first movement, so a refused line leaves the stream and `cost` as they were. `first`
    // names a layer to draw on ahead of the method's order, 0 for none.
    int issue(MBill& b, MLine& l, const std::string& sid, double q, double& cost, long long first = 0)
    {
        MStream& s = stream(l.gid, sid);
        const int zero = b.type == 25 ? -73 : -74;
        // A stream whose value has the opposite sign of its quantity yields no usable price, so
        // nothing is issued from it.
        if ((s.q > Tol && s.v < -0.005) || (s.q < -Tol && s.v > 0.005))
            return -110;
        const int m = method(l.gid);
        if (m == 0) {
            if (q <= s.q + Tol) {
                if (s.v < 0.005)
                    return zero;
                // The last goods take the value that is left, or rounding would strand cents on an
                // empty stream. 3 pieces worth 10.00 issued singly cost 3.33, then 3.34 (half of
                // 6.67), then the remaining 3.33.
                cost = std::fabs(q - s.q) <= Tol ? s.v : r2(q * s.v / s.q);
            } else {
                if (!neg_)
                    return shortCode();
                // What is in stock goes at its whole value and the rest at the last price. With 4
                // pieces worth 40 and a price of 10, an issue of 6 costs 40 + 2 * 10 = 60 and
                // leaves -2 worth -20. A stream already below zero has nothing to give, hence the
                // 0.
                const double have = std::max(s.q, 0.0);
                if (have > Tol && s.v < 0.005)
                    return zero;
                // A stream that has had no price yet falls back on the cost price entered on the
                // line; with neither, the issue cannot be valued.
                const double p = s.p > 0 ? s.p : l.costPrice;
                if (p <= 0)
                    return -5;
                cost = (have > Tol ? s.v : 0) + r2((q - have) * p);
            }
            move(b, l, sid, -q, -cost, 0);
            return 0;
        }
        // The takes are planned here and carried out below once the refusals are behind. They keep
        // the layer's number, its quantity and its price.
        struct Take { long long seq; double n, price, a; };
        std::vector<Take> takes;
        double rest = q;
        // The layers the issue draws on, in the order it takes them: those of
        // the batch named (its goods, oldest first), else the method's.
        std::vector<MLayer*> open;
        // A named batch has to cover the whole issue by itself. Falling short of it is refused
        // with -1 even where negative stock is allowed, and also when the bill is not the
        // candidate. Without a batch, method 3 draws on the oldest layers like method 1.
        if (m == 3 && !l.block.empty()) {
            double held = 0;
            for (MLayer& x : s.layers)
                if (x.num > Tol && x.block == l.block) {
                    open.push_back(&x);
                    held += x.num;
                }
            if (held < q - Tol)
                return -1;
        } else {
            for (MLayer& x : s.layers)
                if (x.num > Tol)
                    open.push_back(&x);
            // The layers stand oldest first, so the reverse gives the newest first, including
            // within one day.
            if (m == 2)
                std::reverse(open.begin(), open.end());
        }
        // Brings the layer asked for to the front and leaves the others in their order. Layer
        // numbers start at 1, so `first` 0 matches none.
        std::stable_partition(open.begin(), open.end(), [first](const MLayer* x) { return x->seq == first; });
        // Empties layer after layer until the issue is covered: 7 pieces from layers of 5 at 10
        // and 8 at 12 take 5 at 10 and 2 at 12, a cost of 74.
        for (MLayer* x : open) {
            if (rest <= Tol)
                break;
            const double n = std::min(rest, x->num);
            takes.push_back({x->seq, n, x->price, 0});
            rest -= n;
        }
        if (m == 3 && !l.block.empty())
            rest = 0;
        // What the layers do not cover is valued at the stream's last price or the line's cost
        // price, as under the average.
        double shortPrice = 0;
        if (rest > Tol) {
            if (!neg_)
                return shortCode();
            shortPrice = s.p > 0 ? s.p : l.costPrice;
            if (shortPrice <= 0)
                return -5;
        } else {
            // Set to exactly 0 so that the test for `whole` may compare with 0 and no layer is
            // opened for a residue.
            rest = 0;
        }
        for (const Take& t : takes)
            if (t.price <= 0)
                return zero;
        // When the issue clears the stream, its last take gets the value left over, so quantity
        // and value reach 0 together. 3 pieces worth 10.00 in one layer: two single issues cost
        // 3.33 each, the third 3.34.
        const bool whole = rest == 0 && std::fabs(q - s.q) <= Tol;
        double sum = 0;
        for (std::size_t i = 0; i < takes.size(); ++i) {
            takes[i].a = whole && i + 1 == takes.size() ? r2(s.v - sum) : r2(takes[i].n * takes[i].price);
            sum = r2(sum + takes[i].a);
        }
        // Each take becomes a piece of its own with its layer's number, which is what lets a
        // reversal put the goods back where they came from.
        for (const Take& t : takes) {
            MLayer* x = layer(s, t.seq);
            x->num -= t.n;
            if (std::fabs(x->num) < Tol)
                x->num = 0;
            move(b, l, sid, -t.n, -t.a, t.seq);
        }
        cost = sum;
        // The part beyond stock opens a layer of negative quantity. A later receipt fills it
        // before it adds goods of its own.
        if (rest > 0) {
            const double a = r2(rest * shortPrice);
            MLayer& x = addLayer(s, b.date, -rest, shortPrice, l.block);
            move(b, l, sid, -rest, -a, x.seq);
            cost = r2(cost + a);
        }
        return 0;
    }

    // The layer opened, 0 when none.
    // `block`: the batch of the layer opened, when not the line's own (a
    // transfer's layers keep theirs).
    long long receive(MBill& b, const MLine& l, const std::string& sid, double q, double amount,
                      const std::string* block = nullptr)
    {
        // Brings `q` pieces worth `amount` into a stream. Shortfall layers are filled first,
        // oldest first, and only what remains opens a new layer. The pieces' amounts add up to
        // `amount` either way.
        MStream& s = stream(l.gid, sid);
        // The average keeps no layers, so the caller gets 0 and a purchase line's `opened` stays
        // 0.
        if (method(l.gid) == 0) {
            move(b, l, sid, q, amount, 0);
            return 0;
        }
        struct Fill { long long seq; double n, a; };
        std::vector<Fill> fills;
        double rest = q, sum = 0;
        // A shortfall is filled at the price its issue was costed at. With -2 at 10 open, 5 pieces
        // for 60 put 2 worth 20 there, and the other 3 open a layer worth 40, at 13.33 each; the
        // stream goes from -2/-20 to 3/40.
        for (MLayer& x : s.layers) {
            if (rest <= Tol)
                break;
            if (x.num < -Tol) {
                const double n = std::min(rest, -x.num);
                fills.push_back({x.seq, n, r2(n * x.price)});
                sum = r2(sum + fills.back().a);
                rest -= n;
            }
        }
        // If the shortfall swallows the whole receipt, no new layer is left to carry the
        // difference in price, so the last fill takes it. 3 pieces for 36 against -5 at 10 are
        // booked at 36, not 30.
        if (rest <= Tol && !fills.empty()) {
            sum = r2(sum - fills.back().a);
            fills.back().a = r2(amount - sum);
            sum = amount;
        }
        for (const Fill& f : fills) {
            MLayer* x = layer(s, f.seq);
            x->num += f.n;
            if (std::fabs(x->num) < Tol)
                x->num = 0;
            move(b, l, sid, f.n, f.a, f.seq);
        }
        if (rest > Tol) {
            // The layer's price is left unrounded. Its date is that of the bill, so goods moved by
            // a transfer are as old as the transfer in their new warehouse, while their batch can
            // be passed on through `block`.
            const double a = r2(amount - sum);
            MLayer& x = addLayer(s, b.date, rest, a / rest, block ? *block : l.block);
            move(b, l, sid, rest, a, x.seq);
            return x.seq;
        }
        return 0;
    }

    // Sets a new value for the whole stock of a stream; the line's `amount` is that value and its
    // cost the change. 10 pieces worth 100 adjusted to 120 give a cost of 20. The line has to name
    // exactly the quantity in stock, and there has to be some, else -29.
    int adjust(MBill& b, MLine& l)
    {
        MStream& s = stream(l.gid, l.sid);
        if (std::fabs(l.num - s.q) > Tol || s.q <= Tol)
            return -29;
        const double newV = r2(l.amount), delta = r2(newV - s.v);
        l.cost = delta;
        if (method(l.gid) == 0) {
            // Under the average the change is one movement of value without quantity.
            move(b, l, l.sid, 0, delta, 0);
            return 0;
        }
        // Copies, because the loop below inserts into the stream's layers, which would upset
        // pointers and iteration and bring up the new layers as well.
        std::vector<MLayer> open;
        for (const MLayer& x : s.layers)
            if (std::fabs(x.num) > Tol)
                open.push_back(x);
        const double oldV = s.v, price = newV / s.q;
        double outSum = 0, inSum = 0;
        // Each open layer goes out at its own price and comes back at the new one as a fresh layer
        // with the same date and batch, so the order of issue is kept. On both sides the last
        // layer takes what rounding left, so that the sums are exactly the old and the new value.
        for (std::size_t i = 0; i < open.size(); ++i) {
            const MLayer& x = open[i];
            const bool last = i + 1 == open.size();
            const double out = last ? r2(oldV - outSum) : r2(x.num * x.price);
            outSum = r2(outSum + out);
            const double in = last ? r2(newV - inSum) : r2(x.num * price);
            inSum = r2(inSum + in);
            // `move` changes the stream but not the layer, so the old layer is emptied here.
            layer(s, x.seq)->num = 0;
            move(b, l, l.sid, -x.num, -out, x.seq);
            const long long y = addLayer(s, x.date, x.num, price, x.block).seq;
            // Looked up again because `addLayer` may have moved the layers. The link lets a later
            // purchase return or reversal follow the goods into their new layer.
            layer(s, x.seq)->replacedBy = y;
            move(b, l, l.sid, x.num, in, y);
        }
        return 0;
    }

    // The key is type/partner/goods, which `compare` takes apart again at the slashes.
    MHold& hold(int type, const std::string& uid, const std::string& gid)
    {
        return holds[std::to_string(type) + "/" + uid + "/" + gid];
    }
    // Changes a holding and notes the movement for a reversal. The holding belongs to `b.uid`, so
    // that has to be the right partner at the time of the call.
    void holdMove(MBill& b, int type, const std::string& gid, double n, double a, double c)
    {
        MHold& h = hold(type, b.uid, gid);
        h.n += n;
        if (std::fabs(h.n) < Tol)
            h.n = 0;
        h.a = r2(h.a + a);
        h.c = r2(h.c + c);
        b.holds.push_back({type, b.uid, gid, n, a, c});
    }
    // Takes goods out of a partner's holding; -111 if he holds fewer. Taking the last of them
    // takes the whole amount and cost, and a part takes its share: 2 of 6 pieces costing 50.00
    // take 16.67. `c` is set only on success.
    int holdOut(MBill& b, int type, const std::string& gid, double q, double& c)
    {
        MHold& h = hold(type, b.uid, gid);
        if (q > h.n + Tol)
            return -111;
        const bool whole = std::fabs(q - h.n) <= Tol;
        const double a = whole ? h.a : r2(q * h.a / h.n);
        c = whole ? h.c : r2(q * h.c / h.n);
        holdMove(b, type, gid, -q, -a, -c);
        return 0;
    }

    // `unit` stays unrounded, as a sale return multiplies it by its own quantity. The division
    // relies on `apply` having refused quantities that are not above zero.
    static void setCost(MLine& l, double cost)
    {
        l.cost = cost;
        l.unit = cost / l.num;
    }

    // Works out one bill that is not a reversal. Stock, holdings and line costs change line by
    // line, while the partner's balance is only noted in `ys` and `yf` for `run` to add once the
    // bill has passed.
    int apply(MBill& b, std::vector<MBill>& bills)
    {
        double paid = 0;
        // Goes over the lines before the first movement: the money lines add up to what was paid
        // with the bill, and a goods line without a positive quantity refuses it.
        for (const MLine& l : b.lines)
            if (l.gid.empty())
                paid += l.amount;
            else if (!(l.num > Tol))
                return -1001;
        paid = r2(paid);
        double asmCost = 0;
        // The assembled goods wait here until the cost of the parts they are made of is known.
        std::vector<MLine*> asmIn;
        for (MLine& l : b.lines) {
            if (l.gid.empty())
                continue;
            double cost = 0;
            int rc = 0;
            switch (b.type) {
            // A receipt costs what its line amounts to. The number of the layer opened is kept for
            // a later purchase return.
            case 2: case 24: case 27:
                l.opened = receive(b, l, l.sid, l.num, r2(l.amount));
                setCost(l, r2(l.amount));
                break;
            case 3: case 12: case 25: case 28: {
                // A purchase return made from a purchase line takes the
                // layer that line opened first.
                long long first = b.type == 3 && l.srcBill >= 0 ? bills[l.srcBill].lines[l.srcLine].opened : 0;
                // A price adjustment since moved its goods into the layer in
                // its place.
                for (const MLayer* x = first > 0 ? layer(stream(l.gid, l.sid), first) : nullptr;
                     x && x->num <= Tol && x->replacedBy > 0; x = layer(stream(l.gid, l.sid), x->replacedBy))
                    first = x->replacedBy;
                // `first` is above 0 only for a purchase return made from a purchase line under a
                // layered method. If that layer does not cover the quantity, the others follow in
                // the method's order.
                if ((rc = issue(b, l, l.sid, l.num, cost, first)))
                    return rc;
                setCost(l, cost);
                break;
            }
            case 13: {
                // A return made from a sale line comes back at the cost the goods left with,
                // whatever the stock costs by now. That cost was set earlier in this run, as the
                // sale is dated no later than the return.
                double unit = l.srcBill >= 0 ? bills[l.srcBill].lines[l.srcLine].unit : 0;
                // The return bringing back the last of its sale line takes
                // what is left of the line's cost.
                bool last = false;
                if (unit > 0) {
                    const MLine& sold = bills[l.srcBill].lines[l.srcLine];
                    const auto& back = takenBack_[{l.srcBill, l.srcLine}];
                    // Example: a sale of 3 costing 10.00 has a unit cost of 3.3333. Two returns of
                    // 1 take 3.33 each, and the third completes the quantity and takes 3.34, so
                    // the whole cost comes back.
                    if (std::fabs(back.first + l.num - sold.num) <= Tol && r2(sold.cost - back.second) > 0) {
                        cost = r2(sold.cost - back.second);
                        last = true;
                    }
                }
                // With no source, or one without a cost, the stream's last price serves, then the
                // line's cost price, else -5.
                if (unit <= 0) {
                    const MStream& s = stream(l.gid, l.sid);
                    unit = s.p > 0 ? s.p : l.costPrice;
                }
                if (unit <= 0)
                    return -5;
                if (!last)
                    cost = r2(l.num * unit);
                // Noted so that the next return of the same line knows what is left; `run` takes
                // it off again when the return is reversed.
                if (l.srcBill >= 0) {
                    auto& back = takenBack_[{l.srcBill, l.srcLine}];
                    back.first += l.num;
                    back.second = r2(back.second + cost);
                }
                receive(b, l, l.sid, l.num, cost);
                setCost(l, cost);
                break;
            }
            case 21: case 22: {
                const MStream& s = stream(l.gid, l.sid);
                // A transfer needs some goods of some value at the start, even where negative
                // stock is allowed.
                if (s.q <= Tol || s.v < 0.005)
                    return -13;
                // Earlier lines of the bill have left pieces too; those from here on are this
                // line's.
                const std::size_t from = b.pieces.size();
                if ((rc = issue(b, l, l.sid, l.num, cost)))
                    return rc;
                // Type 21 carries the cost over unchanged, whereas type 22 arrives at the line's
                // own amount.
                const double value = b.type == 21 ? cost : r2(l.amount);
                // Layers arrive as they left, in their order, with their
                // batches; at a changed price the value is shared by quantity.
                std::vector<std::tuple<std::string, long long, double, double, std::string>> taken;
                for (std::size_t i = from; i < b.pieces.size(); ++i)
                    if (b.pieces[i].layer > 0) {
                        const MLayer* x = layer(stream(l.gid, l.sid), b.pieces[i].layer);
                        taken.emplace_back(x->date, x->seq, -b.pieces[i].n, -b.pieces[i].a, x->block);
                    }
                // No layered pieces means the average, where the goods arrive as one sum.
                if (taken.empty()) {
                    receive(b, l, l.sid2, l.num, value);
                } else {
                    // The tuples sort by date and then layer number, so the oldest goods arrive
                    // first even if the method took the newest first.
                    std::sort(taken.begin(), taken.end());
                    double given = 0;
                    for (std::size_t i = 0; i < taken.size(); ++i) {
                        const auto& [date, seq, n, a0, block] = taken[i];
                        double a = a0;
                        // Shares a changed value by quantity, the remainder going to the last
                        // layer: 100.00 over 1 and 2 pieces gives 33.33 and 66.67.
                        if (b.type != 21)
                            a = i + 1 == taken.size() ? r2(value - given) : r2(value * n / l.num);
                        given = r2(given + a);
                        receive(b, l, l.sid2, n, a, &block);
                    }
                }
                // The line's cost is what left the first warehouse, not the value that arrived in
                // the second.
                setCost(l, cost);
                break;
            }
            case 23:
                // Kind 2 lines are the goods produced; the others are parts, issued at once and
                // added up into the cost to share out.
                if (l.kind == 2) {
                    asmIn.push_back(&l);
                    break;
                }
                if ((rc = issue(b, l, l.sid, l.num, cost)))
                    return rc;
                setCost(l, cost);
                asmCost = r2(asmCost + cost);
                break;
            case 29:
                if ((rc = adjust(b, l)))
                    return rc;
                break;
            case 41:
                // Only the partner's holding grows, with the line's amount as both amount and
                // cost; no stream moves.
                holdMove(b, 1, l.gid, l.num, r2(l.amount), r2(l.amount));
                setCost(l, r2(l.amount));
                break;
            case 42: case 43: case 53:
                // Type 53 draws on holding type 2, which 51 fills; 42 and 43 draw on type 1, which
                // 41 fills.
                if ((rc = holdOut(b, b.type == 53 ? 2 : 1, l.gid, l.num, cost)))
                    return rc;
                setCost(l, cost);
                break;
            case 51:
                if ((rc = issue(b, l, l.sid, l.num, cost)))
                    return rc;
                // The goods pass from stock to the partner at their cost. The holding's amount is
                // the line's if it has one, else the cost.
                holdMove(b, 2, l.gid, l.num, r2(l.amount) > 0 ? r2(l.amount) : cost, cost);
                setCost(l, cost);
                break;
            case 52:
                // The way back: the goods return to stock at the cost they were held at.
                if ((rc = holdOut(b, 2, l.gid, l.num, cost)))
                    return rc;
                receive(b, l, l.sid, l.num, cost);
                setCost(l, cost);
                break;
            }
        }
        // Runs after all lines, when `asmCost` is complete, and shares it by quantity times price,
        // the last line taking the remainder. A cost of 100 over 2 at 10 and 1 at 30 gives 40 and
        // 60. The prices must not all be 0; the generator gives at least 1.
        if (!asmIn.empty()) {
            double w = 0;
            for (const MLine* l : asmIn)
                w += l->num * l->price;
            double given = 0;
            for (std::size_t i = 0; i < asmIn.size(); ++i) {
                MLine& l = *asmIn[i];
                const double a = i + 1 == asmIn.size() ? r2(asmCost - given) : r2(asmCost * l.num * l.price / w);
                given = r2(given + a);
                receive(b, l, l.sid, l.num, a);
                setCost(l, a);
            }
        }
        // `ys` is the receivable and `yf` the payable. Both start from 0, since a copied or
        // replayed bill brings old values. What was paid with the bill does not enter the balance:
        // a sale of 100 with 30 paid adds 70.
        b.ys = b.yf = 0;
        switch (b.type) {
        case 2: case 43: b.yf = r2(b.amount - paid); break;
        case 3: b.yf = -r2(b.amount - paid); break;
        case 12: case 53: b.ys = r2(b.amount - paid); break;
        case 13: b.ys = -r2(b.amount - paid); break;
        case 4: b.yf = -r2(b.amount); break;
        case 14: b.ys = -r2(b.amount); break;
        }
        return 0;
    }

    // Reverses bill `o` by moving its pieces with the sign turned. A value may come out different
    // from the one first booked, for instance when an emptied average stream gives up all it has.
    // `beyond` gathers that difference by line and goes into the line's cost at the end.
    int red(MBill& b, const MBill& o)
    {
        std::vector<double> beyond(b.lines.size(), 0.0);
        // A same-price transfer's reversal moves back the value it takes
        // where the goods went: that side first.
        std::vector<const MPiece*> pieces;
        for (const MPiece& p : o.pieces)
            pieces.push_back(&p);
        if (o.type == 21)
            std::stable_partition(pieces.begin(), pieces.end(), [](const MPiece* p) { return p->n > 0; });
        for (const MPiece* piece : pieces) {
            const MPiece& p = *piece;
            MStream& s = stream(p.gid, p.sid);
            // Below zero where the bill had brought goods in, so these are the movements that can
            // run short.
            const double n = -p.n;
            long long at = p.layer;
            double a = -p.a;
            if (p.layer > 0) {
                MLayer* x = layer(s, p.layer);
                // Goods of a layer an adjustment replaced are taken back
                // from the layer in its place, at its price.
                if (n < 0 && x->num + n < -Tol && o.type != 29 && o.type != 21) {
                    // Follows the chain of replacements until a layer holds enough. If none does,
                    // `x` stays the original layer and the check below refuses or allows the
                    // reversal.
                    MLayer* now = x;
                    while (now && now->replacedBy > 0 && now->num + n < -Tol)
                        now = layer(s, now->replacedBy);
                    if (now && now != x && now->num + n >= -Tol) {
                        x = now;
                        at = x->seq;
                        a = std::fabs(s.q + n) <= Tol ? -s.v : r2(n * x->price);
                    }
                }
                if (n < 0 && x->num + n < -Tol && !(neg_ && x->shortfall)) {
                    // The layer's goods left with a later bill, though the
                    // stock may hold as many: told as such.
                    if (candidate_ && s.q + n >= -Tol)
                        return -1006;
                    return shortCode();
                }
                // The layer is adjusted here, as `move` leaves that to its caller.
                x->num += n;
                if (std::fabs(x->num) < Tol)
                    x->num = 0;
            } else if (n < 0 && s.q + n < -Tol && !neg_) {
                return shortCode();
            }
            // Taking back the whole of an average stream takes its value.
            if (p.layer <= 0 && n < -Tol && std::fabs(s.q + n) <= Tol)
                a = -s.v;
            // What stays of an average stream it takes from keeps a value
            // of the goods' sign.
            if (p.layer <= 0 && n < Tol && againstGoods(s.q + n, r2(s.v + a)))
                return -110;
            // The source warehouse gets back what the destination gave up. A transfer of 5 worth
            // 50 whose goods are now the whole of an average stream worth 55 takes out 55, so
            // `beyond` is -5 and the source receives 50 + 5 = 55. This is why the arrivals were
            // put first.
            if (o.type == 21 && n > Tol)
                a = r2(a - beyond[p.line]);
            else
                beyond[p.line] = r2(beyond[p.line] + a + p.a);
            move(b, b.lines[p.line], p.sid, n, a, at);
        }
        for (const MHoldMove& h : o.holds) {
            MHold& x = hold(h.type, h.uid, h.gid);
            // The goods the partner was given have gone on since, so they cannot be taken back.
            if (-h.n < 0 && x.n - h.n < -Tol)
                return -111;
            // `holdMove` books under the bill's partner, so it is set to the holding's before the
            // call and to the bill's after the loop.
            b.uid = h.uid;
            // Taking back the last of a holding takes its whole amount and cost, as `holdOut`
            // does.
            const bool whole = -h.n < -Tol && std::fabs(x.n - h.n) <= Tol;
            const double a = whole ? -x.a : -h.a, c = whole ? -x.c : -h.c;
            if (-h.n < Tol && (againstGoods(x.n - h.n, r2(x.a + a)) || againstGoods(x.n - h.n, r2(x.c + c))))
                return -110;
            holdMove(b, h.type, h.gid, -h.n, a, c);
        }
        b.uid = o.uid;
        // A reversed line costs the opposite of the original plus the difference met on the way:
        // -50 and -5 make -55 in the transfer above.
        for (std::size_t i = 0; i < b.lines.size(); ++i)
            b.lines[i].cost = r2(-o.lines[i].cost + beyond[i]);
        b.ys = -o.ys;
        b.yf = -o.yf;
        return 0;
    }

    int costmode_;
    bool neg_;
    std::map<std::pair<int, int>, std::pair<double, double>> takenBack_;   // sale line -> num, cost taken back
    bool candidate_ = false;
    long long seq_ = 0;
};

// --- the random run -----------------------------------------------------------

struct ModelRun {
    int costmode;
    bool neg;
    unsigned seed;
    // Steps count from 0, so the -1 matches none and the month stays open.
    int closeAt = -1;   // the step before which January is closed
    bool money = false; // receipts and payments are reversed too
};

// Day 1..31 of January, then 32.. the days of February.
std::string mmdd(int day)
{
    // Day 40 gives 02-09. The zeros matter, because the dates are compared as text.
    const int month = day > 31 ? 2 : 1, d = day > 31 ? day - 31 : day;
    return std::string("0") + std::to_string(month) + "-" + (d < 10 ? "0" : "") + std::to_string(d);
}

// Draws bills from a seeded generator. What comes out depends on the number and order of the
// draws, so adding, dropping or moving a `pick` changes every bill after it in the seeded runs.
class Generator {
public:
    Generator(unsigned seed, int costmode, bool money = false) : rng_(seed), costmode_(costmode), money_(money) {}

    // Makes the next bill without regard to whether it will be accepted; refusals are part of what
    // is compared. `today` may move on by a day. `model` serves only to look up the stock that an
    // adjustment has to name.
    MBill next(const std::vector<MBill>& bills, int& today, const Model& model, int first = 1)
    {
        // The day moves on about once in five calls and stops at the end of the month, 01-31 or
        // 02-28.
        if (pick(100) < 60 && today < (first > 31 ? 59 : 31) && pick(3) == 0)
            ++today;
        MBill b;
        // Three in ten bills get a random date from `first` to today, which is where the backdated
        // ones come from.
        b.date = mmdd(pick(100) < 30 ? first + pick(today - first + 1) : today);
        const int roll = pick(100);
        // G4 is the goods that goes by batch in cost mode 4 and is left out of the other modes.
        const std::vector<std::string> goods = costmode_ == 4 ? std::vector<std::string>{"G1", "G2", "G3", "G4", "G5"}
                                                               : std::vector<std::string>{"G1", "G2", "G3", "G5"};
        auto g = [&] { return goods[pick(static_cast<int>(goods.size()))]; };
        auto w = [&] { return pick(3) == 0 ? std::string("W2") : std::string("W1"); };
        auto line = [&](const std::string& gid, const std::string& sid, double n, double price) {
            MLine l;
            l.gid = gid;
            l.sid = sid;
            l.num = n;
            l.price = price;
            l.amount = r2(n * price);
            // Half the G4 lines name a batch; the others leave the choice to the oldest layers.
            if (gid == "G4" && pick(2) == 0)
                l.block = pick(2) ? "A" : "B";
            // A quarter of the lines bring a cost price, so that issues without any known price
            // are sometimes valued by it and sometimes refused with -5.
            if (pick(4) == 0)
                l.costPrice = 5 + pick(10);
            return l;
        };
        // 1 to 12 pieces, a quarter of the time with a half more.
        auto qty = [&] { return static_cast<double>(1 + pick(12)) + (pick(4) == 0 ? 0.5 : 0.0); };
        auto price = [&] { return 5 + pick(2000) / 100.0; };
        if (roll < 22) {
            b.type = 2;
            b.uid = pick(2) ? "S1" : "S2";
        } else if (roll < 42) {
            b.type = 12;
            b.uid = pick(2) ? "C1" : "C2";
        } else if (roll < 46) {
            b.type = 3;
            b.uid = "S1";
        } else if (roll < 51) {
            b.type = 13;
            b.uid = "C1";
        } else if (roll < 56) {
            b.type = pick(2) ? 21 : 22;
        } else if (roll < 59) {
            b.type = 23;
        } else if (roll < 64) {
            static const int kinds[] = {24, 25, 27, 28};
            b.type = kinds[pick(4)];
        } else if (roll < 67) {
            b.type = 29;
        } else if (roll < 75) {
            static const int kinds[] = {51, 52, 53, 41, 42, 43};
            b.type = kinds[pick(6)];
            b.uid = b.type < 50 ? "S2" : "C2";
        } else if (roll < 81) {
            b.type = pick(2) ? 4 : 14;
            b.uid = b.type == 4 ? "S1" : "C1";
        } else if (roll < 88) {
            // A reversal of an earlier bill, dated on or after it.
            std::vector<int> open;
            for (int i = 0; i < static_cast<int>(bills.size()); ++i)
                if (bills[i].redOf < 0 && !bills[i].reversed && (money_ || (bills[i].type != 4 && bills[i].type != 14)))
                    open.push_back(i);
            // With nothing to reverse yet, the draw turns into a purchase.
            if (!open.empty()) {
                const int o = open[pick(static_cast<int>(open.size()))];
                // The reversal starts as a full copy of its bill: `red` needs the same lines in
                // the same positions to put the costs on. The copied pieces and holdings are
                // cleared by `run`.
                b = bills[o];
                b.redOf = o;
                b.vouchered = false;
                // May not lie before the reversed bill, which has to be replayed first.
                b.date = std::max(bills[o].date, mmdd(pick(100) < 20 ? first + pick(today - first + 1) : today));
                return b;
            }
            b.type = 2;
            b.uid = "S1";
        } else {
            b.type = 12;
            b.uid = "C2";
        }
        const int n = 1 + pick(3);
        switch (b.type) {
        case 4: case 14: {
            MLine cash;
            cash.bid = "0000100003";
            cash.amount = 10 + pick(300);
            b.lines.push_back(cash);
            b.amount = cash.amount;
            break;
        }
        case 3: {
            // Half the purchase returns are made from a purchase line, of
            // no more than is left of it.
            std::vector<std::pair<int, int>> buys;
            for (int i = 0; i < static_cast<int>(bills.size()); ++i)
                if (bills[i].type == 2 && bills[i].redOf < 0 && !bills[i].reversed && bills[i].date <= b.date)
                    for (int k = 0; k < static_cast<int>(bills[i].lines.size()); ++k)
                        if (!bills[i].lines[k].gid.empty())
                            buys.push_back({i, k});
            if (!buys.empty() && pick(2)) {
                const auto [bi, li] = buys[pick(static_cast<int>(buys.size()))];
                const MLine& src = bills[bi].lines[li];
                double left = src.num;
                // Returns that still stand count against the line; reversals and reversed bills do
                // not.
                for (const MBill& x : bills)
                    if (x.redOf < 0 && !x.reversed)
                        for (const MLine& y : x.lines)
                            if (y.srcBill == bi && y.srcLine == li)
                                left -= y.num;
                // If the line has been returned in full, the return is made without a source by
                // the loop below.
                if (left > Tol) {
                    MLine l = line(src.gid, src.sid, std::min(qty(), left), price());
                    l.srcBill = bi;
                    l.srcLine = li;
                    b.uid = bills[bi].uid;
                    b.lines.push_back(l);
                    break;
                }
            }
            for (int i = 0; i < n; ++i)
                b.lines.push_back(line(g(), w(), qty(), price()));
            break;
        }
        case 13: {
            std::vector<std::pair<int, int>> sales;
            for (int i = 0; i < static_cast<int>(bills.size()); ++i)
                if (bills[i].type == 12 && bills[i].redOf < 0 && bills[i].date <= b.date)
                    for (int k = 0; k < static_cast<int>(bills[i].lines.size()); ++k)
                        if (!bills[i].lines[k].gid.empty())
                            sales.push_back({i, k});
            MLine l = line(g(), "W1", qty(), price());
            if (!sales.empty() && pick(4)) {
                // The return takes over goods, warehouse and partner of the sale line drawn.
                const auto [bi, li] = sales[pick(static_cast<int>(sales.size()))];
                l.gid = bills[bi].lines[li].gid;
                l.sid = bills[bi].lines[li].sid;
                l.num = std::min(l.num, bills[bi].lines[li].num);
                // Worked out again, since the quantity may have been cut since `line` did it.
                l.amount = r2(l.num * l.price);
                l.srcBill = bi;
                l.srcLine = li;
                b.uid = bills[bi].uid;
            }
            b.lines.push_back(l);
            break;
        }
        case 23:
            b.lines.push_back(line("G1", "W1", 1 + pick(3), 0));
            b.lines.push_back(line("G2", "W1", 1 + pick(3), 0));
            // The goods produced, marked by kind 2. Their price is no money, only the weight by
            // which the cost is shared.
            for (const char* in : {"G5", "G3"}) {
                MLine l = line(in, "W1", 1 + pick(3), 1 + pick(20));
                l.kind = 2;
                l.block.clear();
                b.lines.push_back(l);
            }
            break;
        case 29: {
            const std::string gid = g(), sid = w();
            auto it = model.streams.find(gid + "/" + sid);
            // One time in five the quantity is one too many, to draw the refusal -29. An empty or
            // negative stream gives a line that is refused for its quantity.
            const double q = it == model.streams.end() ? 1 : it->second.q;
            b.lines.push_back(line(gid, sid, pick(5) ? q : q + 1, price()));
            break;
        }
        default:
            for (int i = 0; i < n; ++i) {
                MLine l = line(g(), w(), qty(), price());
                if (b.type == 21 || b.type == 22)
                    l.sid2 = l.sid == "W1" ? "W2" : "W1";
                b.lines.push_back(l);
            }
        }
        // These types carry a balance. One in three is paid in part, 0 to 99 percent, by a money
        // line put last, so the positions of the goods lines stay as they are.
        if (b.type == 2 || b.type == 3 || b.type == 12 || b.type == 13 || b.type == 43 || b.type == 53) {
            for (const MLine& l : b.lines)
                b.amount += l.amount;
            b.amount = r2(b.amount);
            if (pick(3) == 0) {
                MLine cash;
                cash.bid = "0000100003";
                cash.amount = r2(b.amount * pick(100) / 100.0);
                b.lines.push_back(cash);
            }
        }
        return b;
    }

    // A number from 0 to n - 1; `n` has to be at least 1. Public because `play` draws from the
    // same sequence when it chooses a bill to voucher.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
    int costmode_;
    bool money_;
};

// Describes every difference between the database and the model, empty when there is none. The
// model and the bills have to come from a run over exactly the accepted bills, with their database
// numbers filled in. `layered` is false when the whole run is on the average and there are no
// layers to look at.
std::string compare(Books& books, const std::vector<MBill>& bills, const Model& m, bool layered)
{
    std::ostringstream o;
    for (const MBill& b : bills) {
        const karst::sql::ResultSet r = books.s().query(
            "select Gid, CostAmount from d_BilDetail where Bilid = ? and Gid <> '' order by Rec", {Variant(b.dbId)});
        // Counts the goods lines alone. The query leaves out money lines too, so the two sides
        // pair up by position.
        std::size_t k = 0;
        for (const MLine& l : b.lines) {
            if (l.gid.empty())
                continue;
            if (k >= r.rows.size()) {
                o << "bill " << b.dbId << " lacks a line; ";
                break;
            }
            const double got = r.rows[k++][1].toDouble();
            if (std::fabs(got - r2(l.cost)) >= 0.005)
                o << "bill " << b.dbId << " type " << b.type << " line " << k << " cost " << got << " vs " << r2(l.cost) << "; ";
        }
    }
    for (const auto& [key, s] : m.streams) {
        const auto slash = key.find('/');
        const std::string gid = key.substr(0, slash), sid = key.substr(slash + 1);
        const double q = books.real("select Num from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
        const double v = books.real("select Amount from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
        if (std::fabs(q - s.q) > 1e-6 || std::fabs(v - s.v) >= 0.005)
            o << "stream " << key << " " << q << "/" << v << " vs " << s.q << "/" << s.v << "; ";
        if (!layered)
            continue;
        // Date and Rec give the same order as the model's date and `seq`, and both sides leave out
        // layers within 1e-7 of nothing. That allows comparing by position once the counts agree.
        const karst::sql::ResultSet lay = books.s().query(
            "select Num, Price from d_StockBatch where Gid = ? and Sid = ? and (Num > 0.0000001 or Num < -0.0000001) order by Date, Rec",
            {Variant(gid), Variant(sid)});
        std::vector<const MLayer*> open;
        for (const MLayer& x : s.layers)
            if (std::fabs(x.num) > Tol)
                open.push_back(&x);
        if (open.size() != lay.rows.size()) {
            o << "layers of " << key << " " << lay.rows.size() << " vs " << open.size() << "; ";
            continue;
        }
        for (std::size_t i = 0; i < open.size(); ++i)
            if (std::fabs(lay.rows[i][0].toDouble() - open[i]->num) > 1e-6 ||
                std::fabs(lay.rows[i][1].toDouble() - open[i]->price) > 1e-6)
                o << "layer " << i << " of " << key << "; ";
    }
    for (const auto& [key, h] : m.holds) {
        // A key such as "2/C2/G1" is cut at its first and last slash into type 2, partner C2 and
        // goods G1.
        const auto a = key.find('/'), b = key.rfind('/');
        const karst::sql::ResultSet r = books.s().query(
            "select Num, Amount, CostAmount from d_Commission where Type = ? and Uid = ? and Gid = ?",
            {Variant(std::stoi(key.substr(0, a))), Variant(key.substr(a + 1, b - a - 1)), Variant(key.substr(b + 1))});
        // A holding without a row counts as zero.
        const double n = r.empty() ? 0 : r.rows[0][0].toDouble(), c = r.empty() ? 0 : r.rows[0][2].toDouble();
        if (std::fabs(n - h.n) > 1e-6 || std::fabs(c - h.c) >= 0.005)
            o << "holding " << key << "; ";
    }
    // The goods' last purchase and sale prices, and each partner's last
    // price of a goods, are those of the latest line that stands: the last
    // dated, and of a day the last posted.
    std::map<std::pair<int, std::string>, std::tuple<std::string, int, std::size_t, double>> lastPrice;
    std::map<std::pair<std::string, std::string>, std::tuple<std::string, int, std::size_t, double>> partnerPrice;
    for (const MBill& b : bills) {
        if (b.redOf >= 0 || b.reversed || (b.type != 2 && b.type != 12))
            continue;
        for (std::size_t k = 0; k < b.lines.size(); ++k) {
            const MLine& l = b.lines[k];
            if (l.gid.empty())
                continue;
            // Tuples compare from the left, so the greatest is the latest date, then the last
            // posted, then the last line. The price rides along at the end and decides nothing, as
            // the first three already tell two lines apart.
            const auto at = std::make_tuple(b.date, b.order, k, l.price);
            auto& goods = lastPrice[{b.type, l.gid}];
            goods = std::max(goods, at);
            auto& partner = partnerPrice[{l.gid, b.uid}];
            partner = std::max(partner, at);
        }
    }
    for (const auto& [key, at] : lastPrice) {
        const double got = books.real(std::string("select ") + (key.first == 2 ? "recBuyPrice" : "recSalePrice") +
                                          " from d_Goods where Id = ?",
                                      {Variant(key.second)});
        if (std::fabs(got - std::get<3>(at)) > 1e-9)
            o << "last price " << key.first << " of " << key.second << " " << got << " vs " << std::get<3>(at) << "; ";
    }
    for (const auto& [key, at] : partnerPrice) {
        const double got = books.real("select Price from d_Price where Gid = ? and Uid = ?", {Variant(key.first), Variant(key.second)});
        if (std::fabs(got - std::get<3>(at)) > 1e-9)
            o << "price of " << key.first << " for " << key.second << " " << got << " vs " << std::get<3>(at) << "; ";
    }
    // A partner the model has not met yet is expected to have no balance.
    for (const char* u : {"S1", "S2", "C1", "C2"}) {
        const double gotYs = books.real("select YSamount from d_Utype where Id = ?", {Variant(u)});
        const double gotYf = books.real("select YFamount from d_Utype where Id = ?", {Variant(u)});
        auto ys = m.ys.find(u);
        auto yf = m.yf.find(u);
        const double wantYs = ys == m.ys.end() ? 0 : ys->second, wantYf = yf == m.yf.end() ? 0 : yf->second;
        if (std::fabs(gotYs - wantYs) >= 0.005 || std::fabs(gotYf - wantYf) >= 0.005)
            o << "partner " << u << " " << gotYs << "/" << gotYf << " vs " << wantYs << "/" << wantYf << "; ";
    }
    return o.str();
}

// One line about a bill for a failed check; a position below 0, as `Model::failed` is before a
// refusal, gives "-".
std::string describe(const std::vector<MBill>& bills, int i)
{
    if (i < 0)
        return "-";
    std::ostringstream o;
    const MBill& b = bills[i];
    o << "#" << i << " type " << b.type << " date " << b.date << " red " << b.redOf;
    for (const MLine& l : b.lines)
        o << " [" << l.gid << " " << l.sid << " n" << l.num << " cp" << l.costPrice << " src" << l.srcBill << "]";
    return o.str();
}

// The stock books at every day so far against the model's stock at the end
// of that day: the stock of a stream at a date, and the detail ledger of a
// range (what came in and went out before it, and its rows) ending there.
std::string compareStockAtDates(Books& books, std::vector<MBill> bills, const Model& model, int first, int today)
{
    // Works on copies, of the model here and of the bills in the parameter, so that gathering the
    // daily figures leaves the caller's state alone.
    Model replay = model;
    std::map<std::string, std::map<std::string, std::pair<double, double>>> daily;
    replay.daily = &daily;
    if (replay.run(bills, -1) != 0)
        return "the replay refused a bill";
    std::ostringstream o;
    // Days without bills have no entry, so this takes the last one on or before the date: with
    // bills on 01-03 and 01-06, asking for 01-05 gives the state of 01-03. Before the first entry
    // it is zero.
    auto atEnd = [&daily](const std::string& key, const std::string& date) {
        auto at = daily.upper_bound(date);
        if (at == daily.begin())
            return std::pair<double, double>{0, 0};
        const auto& day = std::prev(at)->second;
        const auto it = day.find(key);
        return it == day.end() ? std::pair<double, double>{0, 0} : it->second;
    };
    // The receivable and payable books from the first day: each partner's
    // opening and closing at the end of every day.
    for (const char* uid : {"S1", "S2", "C1", "C2"})
        for (const char* mode : {"1", "0"})
            for (int day = first + 1; day <= today; ++day) {
                const std::string side = std::string(*mode == '1' ? "receivable " : "payable ") + uid;
                const karst::sql::ProcResult r = books.s().callProcedure(
                    "D_APAPBOOK;1", {{"@mode", Variant(mode)}, {"@islie", Variant(1)}, {"@UId", Variant(uid)},
                                     {"@szBeginDate", Variant(books.date(mmdd(day)))}, {"@szEndDate", Variant(books.date(mmdd(day)))}});
                if (r.resultSet.rows.size() != 1) {
                    o << side << " has " << r.resultSet.rows.size() << " rows; ";
                    continue;
                }
                const auto& row = r.resultSet.rows[0];
                // The book is asked for a single day, so its opening must be the balance at the
                // end of the day before and its closing that of the day itself.
                const double qc = atEnd(side, mmdd(day - 1)).first, qm = atEnd(side, mmdd(day)).first;
                if (std::fabs(row[5].toDouble() - qc) >= 0.005 || std::fabs(row[8].toDouble() - qm) >= 0.005)
                    o << side << " on " << mmdd(day) << " " << row[5].toDouble() << ".." << row[8].toDouble() << " vs " << qc
                      << ".." << qm << "; ";
            }
    for (const auto& [key, s] : model.streams) {
        const auto slash = key.find('/');
        const std::string gid = key.substr(0, slash), sid = key.substr(slash + 1);
        for (int day = first; day <= today; ++day) {
            const std::string date = mmdd(day);
            std::pair<double, double> want{0, 0};
            auto at = daily.upper_bound(date);
            if (at != daily.begin()) {
                const auto& streams = std::prev(at)->second;
                if (auto it = streams.find(key); it != streams.end())
                    want = it->second;
            }
            const karst::sql::ProcResult r = books.s().callProcedure(
                "d_GetOneGoodCurrent;1", {{"@szGId", Variant(gid)}, {"@szSId", Variant(sid)}, {"@szEndDate", Variant(books.date(date))}});
            const double q = r.param("@dNum").toDouble(), v = r.param("@dAmount").toDouble();
            if (std::fabs(q - want.first) > 1e-6 || std::fabs(v - want.second) >= 0.005)
                o << key << " at " << date << " " << q << "/" << v << " vs " << want.first << "/" << want.second << "; ";
            // The ledger check begins a day earlier, and for the first day there is none.
            if (day == first)
                continue;
            // The ledger from the day before: its opening and rows end where
            // the stock of the day does.
            const std::string begin = books.date(mmdd(day - 1));
            const karst::sql::ProcResult open = books.s().callProcedure(
                "d_GetGoodBeginData;1", {{"@szGId", Variant(gid)}, {"@szSId", Variant(sid)}, {"@szbeginDate", Variant(begin)},
                                         {"@inNum", Variant(0.0)}, {"@inAmount", Variant(0.0)}, {"@outNum", Variant(0.0)},
                                         {"@outAmount", Variant(0.0)}});
            // Opening in less opening out gives the stock before the range; adding the rows'
            // quantities and amounts must lead to the stock at the end of the day.
            double n = open.param("@inNum").toDouble() - open.param("@outNum").toDouble();
            double a = open.param("@inAmount").toDouble() - open.param("@outAmount").toDouble();
            const karst::sql::ProcResult rows = books.s().callProcedure(
                "d_getOneGoodDetal;1", {{"@szGId", Variant(gid)}, {"@szSId", Variant(sid)}, {"@szbeginDate", Variant(begin)},
                                        {"@szendDate", Variant(books.date(date))}});
            for (const auto& row : rows.resultSet.rows) {
                n += row[5].toDouble();
                a += row[6].toDouble();
            }
            if (std::fabs(n - want.first) > 1e-6 || std::fabs(a - want.second) >= 0.005)
                o << key << " ledger to " << date << " " << n << "/" << a << " vs " << want.first << "/" << want.second << "; ";
        }
    }
    return o.str();
}

// A receipt or payment settling part of a partner's bill, in the settled
// bill's own sense (a return's is negative).
struct MSettle {
    // Both are positions in the list of bills: `payer` a receipt or payment, `bill` the one it
    // settles.
    int payer, bill;
    double amount;
};

// The types to which `apply` gives a receivable or payable, less receipts and payments, which
// settle and are not settled. Reversals and reversed bills cancel out and are left aside.
bool carriesBalance(const MBill& b)
{
    return b.redOf < 0 && !b.reversed &&
           (b.type == 2 || b.type == 3 || b.type == 12 || b.type == 13 || b.type == 43 || b.type == 53);
}

// A sale of 100 counts as 100, a sale return of 100 as -100, and likewise for purchases.
double signedAmount(const MBill& b)
{
    return b.type == 3 || b.type == 13 ? -b.amount : b.amount;
}

// What is left to settle of a bill that carries a balance: its amount less
// what was paid with it and what receipts or payments settled of it.
double openOf(const std::vector<MBill>& bills, const std::vector<MSettle>& settles, int i)
{
    double paid = 0;
    for (const MLine& l : bills[i].lines)
        if (l.gid.empty())
            paid += l.amount;
    // The paid part takes the sign of the bill. A sale of 100 with 30 paid and 50 settled has 20
    // open; a return of 100 with 30 paid out has -70 open.
    double open = signedAmount(bills[i]) - (bills[i].type == 3 || bills[i].type == 13 ? -r2(paid) : r2(paid));
    for (const MSettle& x : settles)
        if (x.bill == i)
            open -= x.amount;
    return r2(open);
}

// Settles some of the partner's open bills of its side with the receipt or
// payment `payer` just posted, now and then more than a bill has open or
// than the money brought; each answer as the settlement rules give it.
void settleSome(Books& books, std::mt19937& rng, const std::vector<MBill>& bills, std::vector<MSettle>& settles, int payer)
{
    // Draws from a generator of its own, so that settling does not disturb the sequence of bills.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const MBill& p = bills[payer];
    const int times = pick(3);
    for (int t = 0; t < times; ++t) {
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(bills.size()); ++i) {
            const int type = bills[i].type;
            // A type 14 receipt settles the receivable side, a type 4 payment the payable side.
            const bool side = p.type == 14 ? type == 12 || type == 13 || type == 53 : type == 2 || type == 3 || type == 43;
            if (side && carriesBalance(bills[i]) && bills[i].uid == p.uid && std::fabs(openOf(bills, settles, i)) >= 0.005)
                open.push_back(i);
        }
        if (open.empty())
            return;
        const int i = open[pick(static_cast<int>(open.size()))];
        const double left = openOf(bills, settles, i);
        const int roll = pick(10);
        // Half the time the full rest, three in ten a tenth to nine tenths of it, and two in ten
        // one unit too much in the bill's own direction.
        const double x = roll < 5 ? left : roll < 8 ? r2(left * (1 + pick(9)) / 10) : r2(left + (left > 0 ? 1 : -1));
        // What this payer would have settled in total with this amount added; it may not exceed
        // the money it brought.
        double taken = x;
        for (const MSettle& y : settles)
            if (y.payer == payer)
                taken += y.amount;
        const double amount = signedAmount(bills[i]), leftOpen = left - x;
        // What stays open has to lie between 0 and the bill's amount, on whichever side of zero
        // that is. With 20 open, settling 21 leaves -1 and is refused; with -70 open, settling -71
        // leaves 1 and is refused too.
        const bool refused = leftOpen < std::min(0.0, amount) - 0.005 || leftOpen > std::max(0.0, amount) + 0.005 ||
                             taken - p.amount > 0.005;
        books.s().begin();
        const karst::sql::ProcResult r = books.s().callProcedure(
            "d_SaveGathering;1", {{"@szUID", Variant(p.uid)}, {"@nBilid", Variant(p.dbId)}, {"@nGatheringBilId", Variant(bills[i].dbId)},
                                  {"@dAmount", Variant(x)}, {"@nType", Variant(2)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}});
        books.s().commit();
        // A failed ASSERT leaves just this function, so `play` asks for a fatal failure after the
        // call.
        ASSERT_EQ(r.returnValue, refused ? -2 : 0) << "settling " << x << " of bill " << bills[i].dbId << " open " << left;
        if (!refused)
            settles.push_back({payer, i, x});
    }
}

// Every bill's open balance as the settlement query reads it, and each
// partner's balance against what his bills leave open less what his
// receipts and payments brought and have not settled.
std::string compareSettlements(Books& books, const std::vector<MBill>& bills, const std::vector<MSettle>& settles)
{
    std::ostringstream o;
    std::map<std::string, std::pair<double, double>> fromBills;   // partner: receivable, payable
    for (int i = 0; i < static_cast<int>(bills.size()); ++i) {
        const MBill& b = bills[i];
        if (carriesBalance(b)) {
            const double want = openOf(bills, settles, i);
            // A bill missing from the view counts as fully settled.
            const double got = books.real("select coalesce(max(BalanceAmount), 0) from d_view_VchBalance where BilId = ?",
                                          {Variant(b.dbId)});
            if (std::fabs(got - want) >= 0.005)
                o << "bill " << b.dbId << " type " << b.type << " open " << got << " vs " << want << "; ";
            (b.type == 2 || b.type == 3 || b.type == 43 ? fromBills[b.uid].second : fromBills[b.uid].first) += want;
        } else if ((b.type == 4 || b.type == 14) && b.redOf < 0 && !b.reversed) {
            // Money that has settled nothing still lowers the partner's balance. A sale of 100 and
            // a receipt of 60 give 40 either way: 100 - 60 while unsettled, or 40 open and nothing
            // left once settled.
            double left = b.amount;
            for (const MSettle& x : settles)
                if (x.payer == i)
                    left -= x.amount;
            (b.type == 4 ? fromBills[b.uid].second : fromBills[b.uid].first) -= left;
        }
    }
    for (const auto& [uid, want] : fromBills) {
        const double ys = books.real("select YSamount from d_Utype where Id = ?", {Variant(uid)});
        const double yf = books.real("select YFamount from d_Utype where Id = ?", {Variant(uid)});
        if (std::fabs(ys - want.first) >= 0.005 || std::fabs(yf - want.second) >= 0.005)
            o << "partner " << uid << " " << ys << "/" << yf << " vs his bills " << want.first << "/" << want.second << "; ";
    }
    return o.str();
}

// Books every bill no voucher cites yet by its own voucher; the ledger then
// holds the stock, the consigned goods and the partners' balances.
std::string citeAll(Books& books, const std::vector<MBill>& bills)
{
    std::ostringstream o;
    for (const MBill& b : bills) {
        // Goes in the order of posting, so a bill gets its voucher before its reversal does; those
        // already cited are skipped.
        if (books.count("select VchBilId from d_Bilndx where BilId = ?", {Variant(b.dbId)}) != 0)
            continue;
        const int rc = VoucherOf(books, b.dbId);
        // Transfers make no voucher; a bill moving no value makes none.
        if (rc != 0 && rc != -1001 && rc != -1005)
            o << "bill " << b.dbId << " type " << b.type << " red " << (b.redOf >= 0) << " voucher " << rc << "; ";
    }
    return o.str() + LedgerAgainstBooks(books);
}

// Plays one seeded run. A step draws a bill, asks the model what its posting must answer, posts it
// through the server and compares the answer; if it was accepted, the books are then compared in
// full. Model and server start from the same empty books with the same settings.
void play(const ModelRun& run, int count)
{
    Books books(run.costmode, run.neg);
    Model model(run.costmode, run.neg);
    Generator gen(run.seed, run.costmode, run.money);
    std::vector<MBill> bills;
    std::vector<MSettle> settles;
    // Seeded apart from the bill generator, yet fixed by the run's seed, so a failure can be
    // repeated.
    std::mt19937 settleRng(run.seed + 1000);
    int today = 2, first = 1, posted = 0, refused = 0, backdated = 0, reversals = 0, keptByVouchers = 0;
    // Opening receipts so that issues have something to take.
    for (const char* gid : {"G1", "G2", "G3", "G4", "G5"}) {
        // The opening purchase is entered twice, once for the model and once for the server, and
        // the two have to say the same: 20 pieces at 10 in batch A. It is not checked on its own
        // but enters every later replay.
        MBill b;
        b.type = 2;
        b.uid = "S1";
        b.date = mmdd(1);
        MLine l;
        l.gid = gid;
        l.sid = "W1";
        l.num = 20;
        l.price = 10;
        l.amount = 200;
        l.block = "A";
        b.lines.push_back(l);
        b.amount = 200;
        b.order = static_cast<int>(bills.size());
        bills.push_back(b);
        BillLine bl{gid, 20, 10};
        bl.block = "A";
        BillHead h;
        h.type = 2;
        h.date = mmdd(1);
        h.uid = "S1";
        h.amount = 200;
        ASSERT_EQ(books.post(h, {bl}, &bills.back().dbId), 0);
    }
    for (int step = 0; step < count; ++step) {
        // Moving `first` along with `today` keeps later bills from being dated into the closed
        // month.
        if (step == run.closeAt) {
            // The month closes; what follows is dated in February.
            karst::sql::ProcResult r = books.s().callProcedure("D_SetMonthOver;1", {{"@nMode", Variant(0)}, {"@ErrorMessage", Variant("")}});
            ASSERT_EQ(r.returnValue, 0) << r.param("@ErrorMessage").toString();
            first = today = 32;
        }
        MBill b = gen.next(bills, today, model, first);
        b.order = static_cast<int>(bills.size());
        const bool late = b.date < bills.back().date;
        bills.push_back(b);
        // The replay writes into the bills it is given and the bill may be refused, so the model
        // works on a copy. The copy replaces the list only after acceptance.
        std::vector<MBill> trial = bills;
        const int want = model.run(trial, static_cast<int>(trial.size()) - 1);
        int got = 0;
        long long id = 0;
        if (b.redOf >= 0) {
            got = books.reverse(bills[b.redOf].dbId, b.date, &id);
        } else {
            BillHead h;
            h.type = b.type;
            h.date = b.date;
            h.uid = b.uid;
            h.amount = b.amount;
            std::vector<BillLine> lines;
            for (const MLine& l : b.lines) {
                BillLine bl;
                bl.gid = l.gid;
                bl.num = l.num;
                bl.price = l.price;
                bl.amount = l.amount;
                bl.sid = l.sid;
                bl.kind = l.kind;
                bl.costPrice = l.costPrice;
                bl.block = l.block;
                bl.bid = l.bid;
                // The server knows a source by the Rec of its line, so the position is translated.
                // The query leaves no lines out, which makes row `srcLine` the line meant.
                if (l.srcBill >= 0) {
                    const karst::sql::ResultSet r = books.s().query(
                        "select Rec from d_BilDetail where Bilid = ? order by Rec", {Variant(bills[l.srcBill].dbId)});
                    bl.source = r.rows.at(static_cast<std::size_t>(l.srcLine))[0].toInt64();
                }
                lines.push_back(bl);
            }
            // The header names one pair of warehouses for a transfer, while the generator drew
            // them line by line. All lines take those of the first one, in the server's bill and
            // in the model's, and the trial is renewed; that is why the model is run a second time
            // below.
            if (b.type == 21 || b.type == 22) {
                h.sid = b.lines[0].sid;
                h.sid2 = b.lines[0].sid2;
                for (BillLine& bl : lines)
                    bl.sid = b.lines[0].sid;
                for (MLine& l : bills.back().lines) {
                    l.sid = b.lines[0].sid;
                    l.sid2 = b.lines[0].sid2;
                }
                trial = bills;
            }
            got = books.post(h, lines, &id);
        }
        // The transfer lines may have been moved to the header's warehouses.
        int want2 = model.run(trial, static_cast<int>(trial.size()) - 1);
        // A bill with a standing return made from it is reversed after the
        // return only.
        if (b.redOf >= 0)
            for (const MBill& x : bills)
                if (x.redOf < 0 && !x.reversed)
                    for (const MLine& l : x.lines)
                        if (l.srcBill == b.redOf)
                            want2 = -1004;
        // A return whose credit a receipt or payment took goes back only
        // after that one is settled anew.
        if (b.redOf >= 0 && want2 != -1004 && (b.type == 3 || b.type == 13))
            for (const MSettle& x : settles)
                if (x.bill == b.redOf && x.payer != b.redOf)
                    want2 = -1005;
        // An adjustment at the moving average goes back only while no goods
        // left at its value and no later adjustment set another, up to the
        // reversal's date.
        if (b.redOf >= 0 && want2 != -1004 && want2 != -1005 && b.type == 29) {
            const MBill& o = trial[b.redOf];
            // Stops short of the last bill, which is the reversal itself. Bills replayed before
            // the adjustment or dated after the reversal do not matter, nor do reversed ones.
            for (std::size_t i = 0; i + 1 < trial.size(); ++i) {
                const MBill& x = trial[i];
                if (x.redOf >= 0 || x.reversed || static_cast<int>(i) == b.redOf || x.date > b.date ||
                    x.date < o.date || (x.date == o.date && x.order < o.order))
                    continue;
                for (const MPiece& p : x.pieces)
                    for (const MPiece& q : o.pieces)
                        if (p.gid == q.gid && p.sid == q.sid && model.method(p.gid) == 0 && (p.n < 0 || x.type == 29))
                            want2 = -1006;
            }
        }
        // The result codes have to match exactly, not just success or refusal. The message also
        // names the bill at which the model's replay stopped.
        ASSERT_EQ(got, want2) << "step " << step << " type " << b.type << " date " << b.date << " red " << b.redOf
                              << " (first model answer " << want << "; refused by bill " << describe(trial, model.failed) << ")";
        if (got != 0) {
            // The bill leaves the list, and nothing of it may remain in the database either: the
            // comparison after the next accepted step would show it.
            bills.pop_back();
            ++refused;
            keptByVouchers += got == -17;
            continue;
        }
        ++posted;
        backdated += late;
        if (b.redOf >= 0) {
            ++reversals;
            // Marked in the trial, which becomes the list a few lines down.
            trial[b.redOf].reversed = true;
            // The reversal cancels what the bill settled and what settled it.
            settles.erase(std::remove_if(settles.begin(), settles.end(),
                                         [&](const MSettle& x) { return x.payer == b.redOf || x.bill == b.redOf; }),
                          settles.end());
        }
        trial.back().dbId = id;
        // Takes over the costs and pieces worked out by the replay together with the new bill's
        // number.
        bills = trial;
        if (b.redOf < 0 && (b.type == 4 || b.type == 14)) {
            settleSome(books, settleRng, bills, settles, static_cast<int>(bills.size()) - 1);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        ASSERT_EQ(compareSettlements(books, bills, settles), "") << "after step " << step;
        // Now and then the accountant books a bill by its voucher; a bill
        // that would change its cost is refused from then on.
        if (run.closeAt < 0 && run.money && gen.pick(4) == 0) {
            // Any accepted bill may be drawn, a reversal included; one already cited by a voucher
            // is left alone.
            const int i = gen.pick(static_cast<int>(bills.size()));
            if (!bills[i].vouchered) {
                const int rc = VoucherOf(books, bills[i].dbId);
                // A reversal waits for its bill's voucher (-1007).
                ASSERT_TRUE(rc == 0 || rc == -1001 || rc == -1005 || rc == -1007)
                    << "voucher of bill " << bills[i].dbId << ": " << rc;
                // The costs are kept as the voucher booked them. If a later backdated bill would
                // turn a line booked at 33.30 into 33.40, the model answers -17.
                bills[i].vouchered = rc == 0;
                for (MLine& l : bills[i].lines)
                    l.booked = l.cost;
                // Looks for the trial balance alone. With bills still waiting for their vouchers,
                // the ledger cannot yet agree with the books in the rest.
                ASSERT_EQ(LedgerAgainstBooks(books).find("trial balance"), std::string::npos);
            }
        }
        // The trial may have left costs that belong to an earlier state of the list, so the model
        // is brought to the accepted bills before the comparison; they must replay without a
        // refusal.
        ASSERT_EQ(model.run(bills, -1), 0);
        const std::string diff = compare(books, bills, model, run.costmode != 0);
        ASSERT_EQ(diff, "") << "after step " << step << " type " << b.type << " date " << b.date;
        ASSERT_EQ(books.invariants(), "") << "after step " << step;
        // The books at dates are read day by day for every stream, so this is done at every
        // thirtieth step and the last. A refused step has already left the loop body and skips it.
        if (step % 30 == 29 || step + 1 == count)
            ASSERT_EQ(compareStockAtDates(books, bills, model, first, today), "") << "after step " << step;
    }
    // A month closed with bills no voucher cites keeps them out of the
    // ledger for good.
    if (run.closeAt < 0)
        ASSERT_EQ(citeAll(books, bills), "") << "at the end";
    std::printf("costmode %d negative %d seed %u: %d posted (%d backdated, %d reversals), %d refused (%d by vouchers), %zu settled\n",
                run.costmode, run.neg, run.seed, posted, backdated, reversals, refused, keptByVouchers, settles.size());
    // Model and server could also agree by refusing nearly everything. Of 300 steps more than 100
    // have to be accepted.
    EXPECT_GT(posted, count / 3);
}

} // namespace

// Ten runs of 300 steps, which between them use the five cost modes, with negative stock allowed
// and refused. Receipts and payments are posted and settle bills here but are not reversed, and no
// bill is vouchered on the way.
TEST(PostingModel, SeededRunsAgreeWithTheModel)
{
    // The last runs close January half way through and go on in February.
    for (const ModelRun& r : {ModelRun{4, false, 1}, ModelRun{4, true, 2}, ModelRun{0, true, 3}, ModelRun{1, false, 4}, ModelRun{2, true, 5},
                         ModelRun{4, true, 6}, ModelRun{3, true, 7}, ModelRun{3, false, 8}, ModelRun{4, true, 9, 150},
                         ModelRun{0, false, 10, 150}}) {
        SCOPED_TRACE(::testing::Message() << "costmode " << r.costmode << " negative " << r.neg << " seed " << r.seed);
        play(r, 300);
        // Stops at the first run that fails, as a failed ASSERT in `play` returns only from
        // `play`.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Receipts and payments settle the partners' bills and are reversed as any
// bill is: the settlements they made go with them, the bills they settled
// are open again, and a return whose credit one took waits for it. Bills
// are booked by their vouchers on the way: a bill that would change the
// cost of one booked is refused, and the ledger holds the books at the end.
TEST(PostingModel, ReversedReceiptsAndPaymentsAgreeWithTheModel)
{
    // The -1 keeps the month open, which the vouchers on the way also require, and the last value
    // lets receipts and payments be reversed.
    for (const ModelRun& r : {ModelRun{4, true, 11, -1, true}, ModelRun{4, false, 12, -1, true}, ModelRun{0, true, 13, -1, true},
                              ModelRun{2, false, 14, -1, true}}) {
        SCOPED_TRACE(::testing::Message() << "costmode " << r.costmode << " negative " << r.neg << " seed " << r.seed);
        play(r, 300);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
