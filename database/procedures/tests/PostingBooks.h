// A fresh account set from the empty template with the books started, a
// few goods, partners and two warehouses, and helpers that stage and post
// bills the way the server's save does (header and staged lines, then
// "D_createbill" in one transaction that a refusal rolls back).
#pragma once
#include "platform/sql/Session.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace postingtest {

struct BillLine {
    std::string gid;
    double num = 0;
    double price = 0;
    double amount = 0;        // 0: num x price
    std::string sid;          // empty: the bill's
    int kind = 1;             // 2: in-goods of an assembly
    double costPrice = 0;     // entered cost price
    long long source = 0;     // SourceBilCode
    std::string block;
    int blockNo = 0;
    std::string bid;          // account line when gid is empty
    int largess = 0;
    double discount = 1;      // the discounted amount is amount x discount
};

struct BillHead {
    int type = 0;
    std::string date;         // "mm-dd" of the current year, or a full date
    std::string uid;
    std::string sid = "W1";
    std::string sid2;
    double amount = 0;        // header amount (with tax)
    int sourceType = 0;
    std::string number;
    std::string memo;
};

// A bill of `type` dated `date` ("mm-dd" of the current year, or a full
// date) with partner `uid`, into W1.
inline BillHead billHead(int type, const std::string& date, const std::string& uid = "")
{
    BillHead h;
    h.type = type;
    h.date = date;
    h.uid = uid;
    return h;
}

// A goods line of batch `block`.
inline BillLine batchedLine(const std::string& gid, double num, double price, const std::string& block)
{
    BillLine l{gid, num, price};
    l.block = block;
    return l;
}

// Starts the books of an account set (period 1 of its year), sets the cost
// method and switch 14, and adds goods G1..G5 (G1, G5 average, G2 FIFO, G3
// LIFO, G4 batch; GX deleted), partners S1, S2, C1, C2 and warehouses W1,
// W2. Returns the year.
int PrepareBooks(karst::sql::Session& s, int costmode = 4, bool negativeStock = false);

// Rows written to the books and the bills (movements, lines, balances,
// bills, drafts and orders) of an account set: a refusal must leave this
// unchanged.
std::string Fingerprint(karst::sql::Session& s);

// d_stockGoods agrees with the sums of d_StockMove, layers with their
// movements, partner balances with d_ArapMove, every movement and layer
// names a line of its bill; empty when all hold.
std::string Invariants(karst::sql::Session& s);

class Books;

// The stock of a goods in a warehouse: its quantity and its value.
double stockNum(Books& b, const std::string& gid, const std::string& sid = "W1");
double stockValue(Books& b, const std::string& gid, const std::string& sid = "W1");

// The open layers of a stream as "num@price/block" in their order.
std::string openLayers(Books& b, const std::string& gid, const std::string& sid = "W1");

// The cost of a bill's goods lines together.
double goodsCost(Books& b, long long bil);

// The reversal as the bill window asks for it, dated `mmdd`: the code and
// the message.
std::pair<int, std::string> reverseAsTheWindowDoes(Books& b, long long bil, const std::string& mmdd);

// The voucher of one posted bill, made as the accountant cites it
// ("D_Cw_CreateAccount"); its code.
int VoucherOf(Books& b, long long bill);

// The net (debit less credit) of the stored voucher lines on the account
// `root` and the accounts under it.
double LedgerNet(Books& b, const std::string& root);

// The books against each other: the vouchers balance, the stock account of
// the ledger holds the value of the stock, the consigned-out account the
// cost held with consignees, the receivable and payable accounts the
// partners' balances, and the invariants hold; empty when all do.
std::string LedgerAgainstBooks(Books& b);

class Books {
public:
    // costmode 4: the goods' own kinds (G1 average, G2 FIFO, G3 LIFO, G4
    // specific, G5 average); switch 14 (negative stock) as given.
    explicit Books(int costmode = 4, bool negativeStock = false);
    ~Books();
    karst::sql::Session& s() { return *session_; }

    std::string date(const std::string& mmdd) const;
    // Posts; returns the code, `id` the new bill's id when posted.
    int post(const BillHead& h, const std::vector<BillLine>& lines, long long* id = nullptr,
             std::string* namedGid = nullptr);
    // Saves a draft (header and staged lines, not posted); its id.
    long long draft(const BillHead& h, const std::vector<BillLine>& lines);
    // Posts a saved draft as post() does; the code.
    int postDraft(long long id, std::string* namedGid = nullptr);
    int reverse(long long id, const std::string& mmdd, long long* redId = nullptr);
    // Posts the bills in turn up to the first refused; that one's code (0
    // when all are posted), `ids` the ids of those posted.
    int postEach(const std::vector<std::pair<BillHead, std::vector<BillLine>>>& bills, std::vector<long long>& ids);

    double real(const std::string& sql, const std::vector<Variant>& args = {});
    long long count(const std::string& sql, const std::vector<Variant>& args = {});
    // Rows written to the books (movements, lines, balances...): a refusal
    // must leave this unchanged.
    std::string fingerprint();
    // d_stockGoods agrees with the sums of d_StockMove, layers with their
    // movements, partner balances with d_ArapMove; empty when all hold.
    std::string invariants();

    int year = 0;

private:
    // The header and staged lines, in the open transaction; the bill's id.
    long long stage(const BillHead& h, const std::vector<BillLine>& lines);
    // "D_createbill" on a staged bill, then commits, or rolls back a refusal.
    int postStaged(long long bil, std::string* namedGid);

    std::string file_;
    std::unique_ptr<karst::sql::Session> session_;
};

} // namespace postingtest
