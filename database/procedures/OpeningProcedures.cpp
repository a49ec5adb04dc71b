// The opening state of an account set: openings of partners, accounts and
// stock, starting the books (and undoing it), the rebuild back to the
// opening state, and the goods price list.
//
// Openings are kept where the books read them once the books are started:
// a partner's in d_Utype.YSamount00 / YFamount00 (and, while nothing is
// posted, its current balance), an account's in DebitYe0 / LendYe0 on the
// account's own side with every class holding the sum of its leaves, the
// stock in d_inistockgoods (one row per goods and warehouse for goods costed
// by moving average, one row per batch for goods costed by layers). The
// accounts 库存商品, 应收账款 and 应付账款 follow the opening stock,
// receivables and payables after every opening write.
//
// Every write checks first and then writes under a savepoint, so a refusal
// or an error leaves nothing behind. Amounts are rounded to "AmountDigit",
// prices to "PriceDigit" and quantities to "NumDigit", half away from zero.
#include "OpeningProcedures.h"
#include "AssetProcedures.h"
#include "BaseListProcedures.h"
#include "LedgerProcedures.h"
#include "ProcedureSavepoint.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Takes the opening balances of an account set from entry to the started books and back. Opening
// writes store a partner, account or stock row and then run syncSystemAccounts, which recomputes
// the accounts that depend on stock, partners and consignments, and through rollUp their classes.
// startBooks checks that the openings balance and turns them into first movements and balances;
// undoStart removes those again while nothing is posted, and rebuild clears the posted data. The
// Iniover value is the shared switch: entry needs it off, and undoing a start needs it on. Goods
// prices are a separate path that does not depend on it.
std::string systemValue(Session& s, const char* name)
{
    return procText(s.scalar("select SValue from d_SystemData where SName = ?", {Variant(std::string(name))}));
}
void setSystemValue(Session& s, const char* name, const std::string& value)
{
    // The update is tried first and its count of changed rows decides whether the name exists; a
    // setting that has no row yet gets one, so callers need not prepare the table.
    if (s.exec("update d_SystemData set SValue = ? where SName = ?", {Variant(value), Variant(std::string(name))}) == 0)
        s.exec("insert into d_SystemData (SName, SValue) values (?, ?)", {Variant(std::string(name)), Variant(value)});
}

// The three rounding settings, read once when the object is made. A procedure builds it at its
// start so that every value of one call is rounded by the same digits, without a query for each
// value.
struct Digits {
    int qty, price, amount;
    explicit Digits(Session& s)
        : qty(SystemDigits(s, "NumDigit")), price(SystemDigits(s, "PriceDigit")), amount(SystemDigits(s, "AmountDigit")) {}
};

// True only for the exact text "1", which startBooks writes as its last step; undoStart and
// rebuild write "0". Both the account and the stock entry refuse writes while it is true, because
// the movements made at the start would no longer match the openings.
bool booksStarted(Session& s) { return systemValue(s, "Iniover") == "1"; }

// A switch counts as on for any non-zero Stats. The number is the ConId of the row, for example 83
// for negative opening stock.
bool switchOn(Session& s, int n)
{
    return procInt(s.scalar("select Stats from d_SystemCon where ConId = ?", {Variant(n)})) != 0;
}

// Runs `work` under a savepoint: a non-zero result or an error undoes what
// it wrote (the error goes on to the caller).
template <class F>
int atomically(Session& s, F&& work)
{
    return procAtomically(s, "karst_opening", std::forward<F>(work));
}

// The upper bound of a range search over a subtree. Ids grow by five characters a level and "~"
// sorts after digits and letters, so Id > "00001" and Id < "00001~" finds "0000100002" but neither
// "00001" itself nor its sibling "00002".
std::string subtreeEnd(const std::string& id) { return id + "~"; }
// Both spellings of the top level. "00000" is not a prefix of the ids below it, so the range of
// subtreeEnd cannot be used for it and callers must branch on this test first.
bool isRoot(const std::string& id) { return id.empty() || id == "00000"; }

// ---- account openings ----------------------------------------------------------------------

// Stores an opening given on the account's own side.
void setOwnSide(Session& s, const std::string& id, double amount)
{
    // Any DC other than C counts as the debit side. The other column is set to 0 so that DebitYe0
    // - LendYe0 stays the signed net: 500 on a credit account is stored as LendYe0 = 500 and read
    // back as -500. Only this one row changes, so the caller has to run rollUp for the classes
    // above it.
    const std::string dc = procText(s.scalar("select DC from d_Bursary where Id = ?", {Variant(id)}));
    if (SameText(dc, "C"))
        s.exec("update d_Bursary set DebitYe0 = 0, LendYe0 = ? where Id = ?", {Variant(amount), Variant(id)});
    else
        s.exec("update d_Bursary set DebitYe0 = ?, LendYe0 = 0 where Id = ?", {Variant(amount), Variant(id)});
}

// Every class above `id` takes the sum of its leaves, on its own side.
void rollUp(Session& s, const std::string& id, int amountDigits)
{
    // Cuts five characters at a time: from "000010000200003" it visits "0000100002" and then
    // "00001", and stops there. An id of one level has no class above it and nothing is written.
    std::string anc = id;
    while (anc.size() > 5) {
        anc.resize(anc.size() - 5);
        // Only leaves are summed (SonNum = 0); counting the classes between as well would count
        // the same money twice. Since no class is read from another class, the order of the levels
        // does not matter.
        const double net = procFloat(s.scalar("select sum(DebitYe0 - LendYe0) from d_Bursary"
                                        " where Id > ? and Id < ? and SonNum = 0",
                                        {Variant(anc), Variant(subtreeEnd(anc))}));
        const std::string dc = procText(s.scalar("select DC from d_Bursary where Id = ?", {Variant(anc)}));
        // The net is debit positive while setOwnSide expects the amount on the account's own side,
        // hence the change of sign: leaves with a net of -800 give a credit class an opening of
        // 800.
        setOwnSide(s, anc, procRoundTo(SameText(dc, "C") ? -net : net, amountDigits));
    }
}

// The openings of 库存商品, 应收账款 and 应付账款 from the opening stock,
// receivables and payables, and of the consignment accounts from the goods
// held on consignment at the opening, as the vouchers of the consignment
// bills keep them: 委托代销商品 the cost of the goods sent out, 受托代销商品
// and 代销商品款 the value of the goods received. An account split into
// sub-accounts holds them all the same: the sub-account its bills are
// booked to (the first in use) takes what the others do not hold.
void syncSystemAccounts(Session& s, int amountDigits)
{
    // These totals are read from the tables at each call and nothing is added to an earlier
    // result, so the function can run any number of times. It must run after the write that
    // changed the stock, partners or consignments, or it would store the old totals.
    const double stock = procFloat(s.scalar("select sum(amount) from d_inistockgoods"));
    const double ys = procFloat(s.scalar("select sum(YSamount00) from d_Utype where SonNum = 0"));
    const double yf = procFloat(s.scalar("select sum(YFamount00) from d_Utype where SonNum = 0"));
    const double sentOut = procFloat(s.scalar("select sum(IniCostAmount) from d_Commission where Type = 2"));
    const double received = procFloat(s.scalar("select sum(IniCostAmount) from d_Commission where Type = 1"));
    const std::pair<const char*, double> accounts[] = {
        {StockAccount, stock},           {ReceivableAccount, ys},        {PayableAccount, yf},
        {ConsignedOutAccount, sentOut}, {ConsignedInAccount, received}, {ConsignedDueAccount, received}};
    for (const auto& [id, amount] : accounts) {
        // An account with no usable leaf is skipped without an error, and its class keeps what it
        // had. A leaf that is found also proves that the root has a record, which the read of the
        // first row below relies on.
        const auto [root, leaf] = SystemAccountOf(s, id);
        if (leaf.empty())
            continue;
        const ResultSet r = s.query("select DC from d_Bursary where Id = ?", {Variant(root)});
        // Debit positive, as the leaves' sums are.
        const double net = SameText(procText(r.rows[0][0]), "C") ? -amount : amount;
        const double others = leaf == root ? 0.0
                                           : procFloat(s.scalar("select sum(DebitYe0 - LendYe0) from d_Bursary"
                                                                " where Id > ? and Id < ? and SonNum = 0 and Id <> ?",
                                                                {Variant(root), Variant(subtreeEnd(root)), Variant(leaf)}));
        // The booked leaf takes the remainder so that the whole class meets the total. With
        // payables of 500 the net is -500; if the other sub-accounts hold -200, this leaf gets
        // -300, stored as 300 on its credit side. If the others hold more than the total, the
        // leaf's own-side amount becomes negative.
        const double own = net - others;
        const std::string dc = procText(s.scalar("select DC from d_Bursary where Id = ?", {Variant(leaf)}));
        setOwnSide(s, leaf, procRoundTo(SameText(dc, "C") ? -own : own, amountDigits));
        rollUp(s, leaf, amountDigits);
    }
    // Has to come last: the capital account takes whatever the other leaves leave open, so it must
    // see the accounts written by the loop above.
    BalanceOpeningCapital(s);
}

// Accounts whose opening cannot be typed through modifyAccount. syncSystemAccounts works them out
// from stock and partners after each write, so a typed value would be replaced at once.
bool isSystemAccount(const std::string& id) { return id == StockAccount || id == ReceivableAccount || id == PayableAccount; }

// Shared by the registration and by the result of modifyAccount, so the declared and the returned
// columns cannot drift apart. Rows are filled by position, so both select lists there must keep
// this order, with empty texts where an account has no telephone or address, or a partner has no
// DC.
std::vector<Column> arapColumns()
{
    return {{"ID", DataType::String, 50},        {"ParId", DataType::String, 50},   {"SONNUM", DataType::Integer},
            {"PersonCode", DataType::String, 50}, {"FullName", DataType::String, 100}, {"amount", DataType::Float},
            {"telephone", DataType::String, 50}, {"address", DataType::String, 255}, {"DC", DataType::String, 2}};
}

// Reads or writes openings of receivables (R), payables (P) or accounts (A). @szRW "W" stores one
// leaf's amount; any other value lists rows. Refusals are -1 for a wrong kind, a missing or
// unknown id or a computed account, -2 once the books are started and -5 for a class.
int modifyAccount(ProcCall& c)
{
    Session& s = c.session();
    std::string id = procText(c["@szid"]);
    const std::string rw = UpperCase(procText(c["@szRW"]));
    const std::string kind = UpperCase(procText(c["@szAccount"]));
    const std::string expand = UpperCase(procText(c["@szRowExpand"]));
    if (kind != "R" && kind != "P" && kind != "A")
        return -1;
    const Digits dg(s);

    if (rw == "W") {
        if (booksStarted(s))
            return -2;
        if (id.empty())
            return -1;
        const double amount = procRoundTo(procFloat(c["@szAmount"]), dg.amount);
        const char* table = kind == "A" ? "d_Bursary" : "d_Utype";
        const ResultSet r = s.query(std::string("select SonNum from ") + table + " where Id = ?", {Variant(id)});
        if (r.empty())
            return -1;
        // A class is the sum of its leaves, so an amount typed on it would be lost at the next
        // rollUp or counted beside the leaves.
        if (procInt(r.rows[0][0]) > 0)
            return -5;
        if (kind == "A" && isSystemAccount(id))
            return -1;
        // The partner row, its class sums and the accounts that follow it change together or not
        // at all. For R and P the current balance is set along with the opening, which is right
        // only because the books are not started yet; that was checked above.
        return atomically(s, [&] {
            if (kind == "R")
                s.exec("update d_Utype set YSamount00 = ?, YSamount = ? where Id = ?",
                       {Variant(amount), Variant(amount), Variant(id)});
            else if (kind == "P")
                s.exec("update d_Utype set YFamount00 = ?, YFamount = ? where Id = ?",
                       {Variant(amount), Variant(amount), Variant(id)});
            else {
                // The typed account is set before its classes, as rollUp reads the stored leaves.
                // The sync that follows may change other accounts, including the capital account
                // that balances the openings.
                setOwnSide(s, id, amount);
                rollUp(s, id, dg.amount);
            }
            syncSystemAccounts(s, dg.amount);
            return 0;
        });
    }

    if (id.empty())
        id = "00000";
    // "L" lists the leaves at any depth below the id, and at the top level all leaves of that
    // kind. Otherwise only the direct children come back, classes included, for a view that is
    // opened level by level.
    const bool flat = expand == "L";
    ResultSet rows;
    rows.columns = arapColumns();
    std::vector<Variant> args;
    std::string where;
    if (flat) {
        where = "t.SonNum = 0";
        if (!isRoot(id)) {
            where += " and t.Id > ? and t.Id < ?";
            args = {Variant(id), Variant(subtreeEnd(id))};
        }
    } else {
        where = "t.ParId = ?";
        args = {Variant(id)};
    }
    ResultSet r;
    if (kind == "A") {
        r = s.query("select t.Id, t.ParId, t.SonNum, t.PersonCode, t.FullName,"
                    " case when t.DC = 'C' then t.LendYe0 else t.DebitYe0 end, '', '',"
                    " case when t.DC = 'C' then '贷' else '借' end from d_Bursary t where " +
                        where + " order by t.Id",
                    args);
    } else {
        const char* col = kind == "R" ? "YSamount00" : "YFamount00";
        // This value must be appended after those of the where clause, because the placeholders
        // are bound from left to right and IsClient is the last one in the statement. R lists
        // partners with IsClient 1, P those with 0.
        args.emplace_back(Variant(kind == "R" ? 1 : 0));
        r = s.query(std::string("select t.Id, t.ParId, t.SonNum, t.PersonCode, t.FullName, t.") + col +
                        ", t.Telephone, t.Address, '' from d_Utype t where " + where +
                        " and t.IsClient = ? order by t.Id",
                    args);
        // A class shows the sum of the leaves under it.
        for (auto& row : r.rows) {
            if (procInt(row[2]) <= 0)
                continue;
            const std::string cid = procText(row[0]);
            // Partner classes carry no stored sum: the write above changes only the leaf and
            // rollUp serves accounts only. So the total is worked out here from the leaves for
            // each class row; accounts skip this because their classes are already rolled up.
            row[5] = Variant(procRoundTo(procFloat(s.scalar(std::string("select sum(") + col +
                                                      ") from d_Utype where Id > ? and Id < ? and SonNum = 0",
                                                  {Variant(cid), Variant(subtreeEnd(cid))})),
                                     dg.amount));
        }
    }
    rows.rows = std::move(r.rows);
    c.setResult(std::move(rows));
    return 0;
}

// ---- opening stock ---------------------------------------------------------------------------

// The cost method the books use for a goods item: the account set's
// "costmode" unless it is 4, then the goods record's own.
int costMethod(Session& s, const std::string& gid)
{
    // A setting that is no number counts as 0, which is moving average. Values 0 to 3 apply to the
    // whole account set, whatever the goods record says; outside that range the record's CostKind
    // decides, so two goods may then differ.
    const long long mode = StrToInt64Def(systemValue(s, "costmode"), 0);
    if (mode >= 0 && mode <= 3)
        return static_cast<int>(mode);
    return static_cast<int>(procInt(s.scalar("select CostKind from d_Goods where Id = ?", {Variant(gid)})));
}

// The condition on d_inistockgoods.Sid for a warehouse (or class; all for
// "" and "00000").
std::string stockFilter(const std::string& sid, std::vector<Variant>& args)
{
    if (isRoot(sid))
        return "1 = 1";
    // One value for each placeholder, in their order: the warehouse itself, then the two bounds of
    // its subtree. A leaf matches through the first test and a class through the other two.
    args.emplace_back(Variant(sid));
    args.emplace_back(Variant(sid));
    args.emplace_back(Variant(subtreeEnd(sid)));
    return "(Sid = ? or (Sid > ? and Sid < ?))";
}

// Lists one level of the goods tree with opening quantity, average price and value, for one
// warehouse, a warehouse class or all of them. Stock is added up once by child of the level and
// then joined to the goods records in memory, so no query is run for each row. Goods without
// opening stock are listed with zeros.
int getIniGoodsStock(ProcCall& c)
{
    Session& s = c.session();
    std::string level = procText(c["@szParID"]);
    if (level.empty())
        level = "00000";
    const std::string sid = procText(c["@szStockID"]);
    const Digits dg(s);
    c.set("@outStockID", Variant(sid));
    c.set("@outSFullName",
          Variant(isRoot(sid) ? std::string("全部")
                              : procText(s.scalar("select FullName from d_Stock where Id = ?", {Variant(sid)}))));

    // Opening quantity and value of every goods item under the level.
    std::vector<Variant> args;
    // stockFilter adds its values to args while the text is built, so its condition has to stay
    // the first one with placeholders; the goods bounds are appended after it.
    std::string sql = "select Gid, sum(num), sum(amount) from d_inistockgoods where " + stockFilter(sid, args);
    if (!isRoot(level)) {
        sql += " and Gid > ? and Gid < ?";
        args.emplace_back(Variant(level));
        args.emplace_back(Variant(subtreeEnd(level)));
    }
    sql += " group by Gid";
    // The length of a direct child's id, which is the key the stock is grouped by. Under the level
    // "00001" it is 10, so stock of "000010000200003" is added to the row "0000100002". The top
    // level is special: its children have 5 characters although "00000" has 5 as well.
    const std::size_t childLen = isRoot(level) ? 5 : level.size() + 5;
    std::map<std::string, std::pair<double, double>> byChild;
    for (const auto& row : s.query(sql, args).rows) {
        const std::string gid = procText(row[0]);
        // An id shorter than the key lies on no child of this level; cutting it would put its
        // stock under a wrong key.
        if (gid.size() < childLen)
            continue;
        auto& v = byChild[gid.substr(0, childLen)];
        v.first += procFloat(row[1]);
        v.second += procFloat(row[2]);
    }

    // The same rule as costMethod, but with the setting read once and CostKind taken from the rows
    // already fetched.
    const long long mode = StrToInt64Def(systemValue(s, "costmode"), 0);
    ResultSet r = s.query("select Id, ParId, SonNum, PersonCode, FullName, BarCode, Standard, Type, Area, Unit1, Unit2,"
                          " UnitRate1, IsSerial, CostKind from d_Goods where ParId = ? order by Id",
                          {Variant(level)});
    ResultSet out;
    out.columns = {{"ID", DataType::String, 50},      {"ParId", DataType::String, 50},
                   {"SONNUM", DataType::Integer},      {"PersonCode", DataType::String, 50},
                   {"FullName", DataType::String, 100}, {"Barcode", DataType::String, 100},
                   {"Standard", DataType::String, 100}, {"Type", DataType::String, 100},
                   {"Area", DataType::String, 100},     {"Unit1", DataType::String, 20},
                   {"Unit2", DataType::String, 20},     {"UnitRate1", DataType::Float},
                   {"num", DataType::Float},            {"Price", DataType::Float},
                   {"amount", DataType::Float},         {"isSerial", DataType::Integer},
                   {"Costkind", DataType::Integer}};
    out.rows.reserve(r.rows.size());
    for (auto& row : r.rows) {
        const auto it = byChild.find(procText(row[0]));
        const double n = it == byChild.end() ? 0 : procRoundTo(it->second.first, dg.qty);
        const double a = it == byChild.end() ? 0 : procRoundTo(it->second.second, dg.amount);
        // The average comes from the rounded totals, so the shown price fits the shown figures:
        // quantity 8 and value 100 give 12.5. A quantity of nil shows price 0 in place of a
        // division by zero.
        const double p = std::fabs(n) > 1e-9 ? procRoundTo(a / n, dg.price) : 0;
        const long long kind = mode >= 0 && mode <= 3 ? mode : procInt(row[13]);
        out.rows.push_back({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10],
                            row[11], Variant(n), Variant(p), Variant(a), Variant(procInt(row[12])), Variant(kind)});
    }
    c.setResult(std::move(out));
    return 0;
}

// Accepts only the form YYYY-MM-DD with a real calendar day, since dates are stored as text and
// compared as text when batches are told apart. An empty date is handled by the caller and means
// that none was given.
bool validDateText(const std::string& d)
{
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    // The digits are checked before std::stoi sees them, which would otherwise throw on letters or
    // quietly accept a sign or a blank.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[static_cast<std::size_t>(i)] < '0' || d[static_cast<std::size_t>(i)] > '9')
            return false;
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    if (y < 1 || m < 1 || m > 12 || day < 1)
        return false;
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month was checked before it is used as an index. February gets its extra day only in
    // leap years: 2000-02-29 passes as 2000 divides by 400, 1900-02-29 does not.
    return day <= len[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Stores or deletes one row of opening stock. Mode M sets the single row of a moving-average item,
// N adds and E changes a batch of a layered item, D deletes a batch. Results are 0, -1 for bad
// goods, -2 for a bad warehouse, -4 for a mode that does not fit the cost method, -5 for a
// duplicate batch, and -3 for started books, a batch not found or unacceptable values.
int saveIniGoods(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = UpperCase(procText(c["@costmode"]));
    const std::string sid = procText(c["@stockid"]);
    const std::string gid = procText(c["@goodsid"]);
    const long long fid = procInt(c["@Fid"]);
    const Digits dg(s);
    if (booksStarted(s))
        return -3;
    if (mode == "D") {
        // A batch is deleted by its id alone: the other values the window
        // sends with it may be stale.
        return atomically(s, [&] {
            if (s.exec("delete from d_inistockgoods where ID = ?", {Variant(fid)}) == 0)
                return -3;
            syncSystemAccounts(s, dg.amount);
            return 0;
        });
    }
    const ResultSet g = s.query("select SonNum from d_Goods where Id = ?", {Variant(gid)});
    if (g.empty() || procInt(g.rows[0][0]) > 0)
        return -1;
    const ResultSet w = s.query("select SonNum from d_Stock where Id = ?", {Variant(sid)});
    // The top level is refused by name, and classes by their SonNum: stock lies in a single
    // warehouse, and startBooks refuses openings that name anything else.
    if (isRoot(sid) || w.empty() || procInt(w.rows[0][0]) != 0)
        return -2;
    const int method = costMethod(s, gid);
    if (method < -1 || method > 3)
        return -4;
    // Every method other than 0 keeps batches. The mode sent by the window must agree with it, or
    // a moving-average item would get several rows, and mode M would wipe out the batches of a
    // layered one.
    const bool layered = method != 0;
    if ((mode == "M" && layered) || ((mode == "N" || mode == "E") && !layered) ||
        (mode != "M" && mode != "N" && mode != "E"))
        return -4;

    // Quantity and amount are rounded before the price is compared with them and before the checks
    // for zero, so that what is tested is what will be stored.
    const double n = procRoundTo(procFloat(c["@number"]), dg.qty);
    const double a = procRoundTo(procFloat(c["@amount"]), dg.amount);
    double p = procRoundTo(procFloat(c["@price"]), dg.price);
    // The amount leads and the price follows when they disagree by more than one unit of the last
    // amount digit. With two digits, quantity 4, amount 10 and price 2.4 give 9.6, so the price
    // becomes 2.5; a price that fits is kept as typed. A missing price is derived in the same way.
    if (std::fabs(n) > 1e-9 && (std::fabs(p) < 1e-12 || std::fabs(p * n - a) > std::pow(10.0, -dg.amount)))
        p = procRoundTo(a / n, dg.price);
    const std::string block = procText(c["@block"]);
    const std::string date = procText(c["@OutFactoryDate"]);
    if (!date.empty() && !validDateText(date))
        return -3;
    // Negative opening stock only where switch 83 allows it.
    if (n < 0 && !switchOn(s, 83))
        return -3;
    // A value without a quantity is no stock: no issue would ever take it
    // (a batch of none valued 30 kept 30 in the stock and in 库存商品 after
    // every unit had been sold).
    if (std::fabs(n) < 1e-9 && std::fabs(a) > 1e-9)
        return -3;

    return atomically(s, [&] {
        if (mode == "M") {
            // Replacing the row also gathers several rows of this item and warehouse into one.
            // When quantity and amount are both zero nothing is inserted, so entering zero is how
            // such an opening is removed.
            s.exec("delete from d_inistockgoods where Gid = ? and Sid = ?", {Variant(gid), Variant(sid)});
            if (std::fabs(n) > 1e-9 || std::fabs(a) > 1e-9)
                s.exec("insert into d_inistockgoods (Gid, Sid, num, price, amount) values (?,?,?,?,?)",
                       {Variant(gid), Variant(sid), Variant(n), Variant(p), Variant(a)});
        } else {
            // Two batches of one goods item in one warehouse differ in price,
            // batch number or production date.
            const ResultSet same = s.query("select ID from d_inistockgoods where Gid = ? and Sid = ? and abs(price - ?) < ?"
                                           " and block = ? and outfactorydate = ? and ID <> ?",
                                           {Variant(gid), Variant(sid), Variant(p), Variant(0.5 * std::pow(10.0, -dg.price)),
                                            Variant(block), Variant(date), Variant(mode == "E" ? fid : 0LL)});
            // Prices count as equal within half a unit of the last price digit, 0.005 with two
            // digits, as stored floating-point values may differ in the last bits. In mode E the
            // batch being changed is left out of the search, or it would be found as its own
            // duplicate.
            if (!same.empty())
                return -5;
            if (mode == "N") {
                s.exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, outfactorydate, block, blockno)"
                       " values (?,?,?,?,?,?,?,?)",
                       {Variant(gid), Variant(sid), Variant(n), Variant(p), Variant(a), Variant(date), Variant(block),
                        Variant(procInt(c["@blockno"]))});
            } else if (s.exec("update d_inistockgoods set num = ?, price = ?, amount = ?, outfactorydate = ?, block = ?"
                              " where ID = ? and Gid = ? and Sid = ?",
                              {Variant(n), Variant(p), Variant(a), Variant(date), Variant(block), Variant(fid),
                               Variant(gid), Variant(sid)}) == 0) {
                // No row with this id belongs to this goods item and warehouse. A batch can
                // therefore not be moved to another item or warehouse by an edit.
                return -3;
            }
        }
        // Runs after the row is written and inside the same savepoint, so the stock account and
        // the classes above it match the opening stock whenever the call succeeds.
        syncSystemAccounts(s, dg.amount);
        return 0;
    });
}

// ---- starting the books ----------------------------------------------------------------------

// An amount as the operator reads it: fixed to the set's amount digits.
std::string openingAmountText(double v, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Turns the openings into started books. The checks that only read come first; the balance checks
// run under the savepoint because they need the synced accounts. Returns 0, -2 without a message
// when the books are already started, or -1 with the reason in msg.
int startBooks(Session& s, std::string& msg)
{
    if (booksStarted(s))
        return -2;
    // A missing or unreadable setting, or one below 1, means period 1. undoStart leaves this
    // setting alone and rebuild reads it the same way, so a later start begins in the same period.
    long long period = StrToInt64Def(systemValue(s, "OpenPeriod"), 1);
    if (period < 1)
        period = 1;
    const ResultSet per = s.query("select StartDate from d_MonthProc where period = ?", {Variant(period)});
    if (per.empty() || procText(per.rows[0][0]).empty()) {
        msg = "开账期间(" + std::to_string(period) + ")不存在，不能开账！";
        return -1;
    }
    // The first day of the opening period becomes the date of the opening layers and movements.
    const std::string date = procText(per.rows[0][0]);
    const Digits dg(s);

    // Every opening must name a goods leaf and a warehouse leaf.
    const ResultSet bad = s.query(
        "select i.Gid, coalesce(g.FullName, i.Gid) from d_inistockgoods i left join d_Goods g on g.Id = i.Gid"
        " left join d_Stock w on w.Id = i.Sid where g.Id is null or g.SonNum <> 0 or w.Id is null or w.SonNum <> 0"
        " limit 1");
    if (!bad.empty()) {
        msg = "期初库存商品【" + procText(bad.rows[0][1]) + "】不是明细商品或仓库，不能开账！";
        return -1;
    }

    // Negative opening stock only where switch 83 allows it (the switch
    // may have been turned off after the opening was entered).
    if (!switchOn(s, 83)) {
        // The sum for each item and warehouse is tested, not each row: batches of 5 and -2 in one
        // warehouse give 3 and pass. The small bound keeps rounding noise from counting as
        // negative stock.
        const ResultSet neg = s.query(
            "select coalesce(g.FullName, i.Gid), sum(i.num) from d_inistockgoods i left join d_Goods g on g.Id = i.Gid"
            " group by i.Gid, i.Sid having sum(i.num) < -0.0000001 order by i.Gid, i.Sid limit 1");
        if (!neg.empty()) {
            msg = "期初库存商品【" + procText(neg.rows[0][0]) + "】数量为负，系统配置不允许期初负库存，不能开账！";
            return -1;
        }
    }

    const long long costmode = StrToInt64Def(systemValue(s, "costmode"), 0);
    return atomically(s, [&] {
        // The openings must balance: the debit openings of the detail
        // accounts equal their credit openings, the stock, receivable and
        // payable accounts taken from their own openings. An opening typed
        // for one of those in the ledger's opening window gives way to
        // them, and the refusal names it: the window's trial balance
        // summed what was typed.
        const auto leafOpenings = [&s] {
            std::map<std::string, double> m;
            for (const auto& row : s.query("select Id, DebitYe0 - LendYe0 from d_Bursary where SonNum = 0").rows)
                m[procText(row[0])] = procFloat(row[1]);
            return m;
        };
        // Must be taken before the sync on the next line, which overwrites the computed accounts;
        // the difference between the two states is what the refusal reports.
        const std::map<std::string, double> typed = leafOpenings();
        syncSystemAccounts(s, dg.amount);
        // Leaves only, debit positive, so balanced openings give 0. After rounding, the difference
        // is either nil or at least one unit of the last digit, and the test against half a unit
        // separates the two without relying on exact floating-point zero.
        const double diff = procRoundTo(
            procFloat(s.scalar("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0")), dg.amount);
        if (std::fabs(diff) >= 0.5 * std::pow(10.0, -dg.amount)) {
            // msg belongs to the caller, so the text outlives the undo that the non-zero result
            // brings; the accounts changed by the sync go back to what was typed.
            msg = "期初数据借贷不平衡，差额：" + openingAmountText(std::fabs(diff), dg.amount) + "，不能开账！";
            std::string replaced;
            // Compares each leaf after the sync with what it held before and names those that
            // moved, with the new amount on the account's own side. The capital account is among
            // them if it was adjusted as well.
            for (const auto& [id, net] : leafOpenings()) {
                const auto it = typed.find(id);
                if (it == typed.end() || std::fabs(it->second - net) < 0.5 * std::pow(10.0, -dg.amount))
                    continue;
                const ResultSet a = s.query("select FullName, DC from d_Bursary where Id = ?", {Variant(id)});
                const double own = SameText(procText(a.rows[0][1]), "C") ? -net : net;
                replaced += (replaced.empty() ? "" : "、") + std::string("【") + procText(a.rows[0][0]) + "】" +
                            openingAmountText(own, dg.amount);
            }
            if (!replaced.empty())
                msg += "库存商品、应收账款、应付账款和委托受托商品科目的期初按期初库存商品、往来和委托受托商品计算：" +
                       replaced + "。";
            return -1;
        }
        // So must what the accounts moved this year before the start: the
        // year's opening balances are the openings less these, and the
        // year's sums of every trial balance start from them.
        const double yearDiff = procRoundTo(
            procFloat(s.scalar("select sum(Debit0 - Lend0) from d_Bursary where SonNum = 0")), dg.amount);
        if (std::fabs(yearDiff) >= 0.5 * std::pow(10.0, -dg.amount)) {
            msg = "期初本年累计发生额借贷不平衡，差额：" + openingAmountText(std::fabs(yearDiff), dg.amount) +
                  "，不能开账！";
            return -1;
        }
        // Opening records are known by BilId 0. Clearing them before they are written again keeps
        // a repeated start from doubling the movements and layers.
        s.exec("delete from d_StockMove where BilId = 0 and BilType = 0");
        s.exec("delete from d_StockBatch where BilId = 0");
        s.exec("delete from d_ArapMove where BilId = 0 and BilType = 0");

        // Stock: one movement per opening row; goods costed by layers get a
        // layer per batch that the movement names.
        const ResultSet rows = s.query(
            "select i.ID, i.Gid, i.Sid, i.num, i.price, i.amount, coalesce(i.block, ''), coalesce(i.blockno, 0),"
            " coalesce(i.outfactorydate, ''), g.CostKind"
            " from d_inistockgoods i join d_Goods g on g.Id = i.Gid"
            " where abs(i.num) > 0.0000001 or abs(i.amount) > 0.0000001 order by i.Gid, i.Sid, i.ID");
        struct Bal {
            double q = 0, v = 0, last = 0;
        };
        // Running balance for each item and warehouse: quantity, value and the last positive
        // price. The rows come sorted by item, warehouse and id, so the balances written on the
        // movements grow in the order in which the movements are inserted.
        std::map<std::pair<std::string, std::string>, Bal> streams;
        for (const auto& row : rows.rows) {
            const std::string gid = procText(row[1]), sid = procText(row[2]);
            const double n = procFloat(row[3]), a = procRoundTo(procFloat(row[5]), dg.amount);
            double p = procFloat(row[4]);
            // The price is taken afresh from value and quantity without rounding, which keeps
            // price times quantity equal to the value: 3 pieces worth 10 give 3.333..., although
            // the entry may hold 3.33. The stored price serves only when the quantity is nil.
            if (std::fabs(n) > 1e-9)
                p = std::fabs(a / n);
            const long long method = costmode >= 0 && costmode <= 3 ? costmode : procInt(row[9]);
            long long batch = 0;
            if (method != 0) {
                s.exec("insert into d_StockBatch (Gid, Sid, BilId, DlyRec, Date, InNum, Num, Price, Block, BlockNo, ProDate)"
                       " values (?,?,0,0,?,?,?,?,?,?,?)",
                       {Variant(gid), Variant(sid), Variant(date), Variant(n), Variant(n), Variant(p),
                        Variant(procText(row[6])), Variant(procInt(row[7])), Variant(procText(row[8]))});
                // Has to be read directly after the insert of the layer, before the movement is
                // inserted and yields an identity of its own. Moving-average goods keep batch 0,
                // meaning no layer.
                batch = s.lastIdentity();
            }
            Bal& b = streams[{gid, sid}];
            // Each sum is rounded as it grows so that floating-point residue does not pile up;
            // quantities keep four digits more than the setting.
            b.q = procRoundTo(b.q + n, dg.qty + 4);
            b.v = procRoundTo(b.v + a, dg.amount);
            if (p > 0)
                b.last = p;
            s.exec("insert into d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Num, Price, Amount, BatchRec,"
                   " BalNum, BalAmount) values (0,0,0,?,?,?,?,?,?,?,?,?,?)",
                   {Variant(date), Variant(period), Variant(gid), Variant(sid), Variant(n), Variant(p), Variant(a),
                    Variant(batch), Variant(b.q), Variant(b.v)});
        }
        for (const auto& [key, b] : streams) {
            // The average over all rows: 10 pieces for 100 and 5 for 65 leave 15 worth 165, price
            // 11. With a quantity of nil or below, the average would be meaningless, so the last
            // positive price stands in.
            const double price = b.q > 1e-9 ? b.v / b.q : b.last;
            if (s.exec("update d_stockGoods set Num = Num + ?, Amount = Amount + ?, Price = ? where Gid = ? and SId = ?",
                       {Variant(b.q), Variant(b.v), Variant(price), Variant(key.first), Variant(key.second)}) == 0)
                s.exec("insert into d_stockGoods (Gid, SId, Num, Amount, Price) values (?,?,?,?,?)",
                       {Variant(key.first), Variant(key.second), Variant(b.q), Variant(b.v), Variant(price)});
        }

        // Partners: one opening movement each; the balance is the opening.
        s.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount)"
               " select 0, 0, ?, ?, Id, YSamount00, YFamount00 from d_Utype"
               " where SonNum = 0 and (abs(YSamount00) > 0.0000001 or abs(YFamount00) > 0.0000001)",
               {Variant(date), Variant(period)});
        // Sets the balance from the opening and adds nothing, so it covers every partner,
        // including those whose opening is too small to get a movement above.
        s.exec("update d_Utype set YSamount = YSamount00, YFamount = YFamount00");

        // Consigned goods: the openings are the holdings (the opening entry
        // keeps them so), and every consignment book reads them from Ini*
        // besides the movements, so the start adds neither a movement nor
        // a second holding.
        s.exec("update d_Commission set Num = IniNum, Amount = IniAmount, CostAmount = IniCostAmount");

        // Accounts: every period's closing balance is the opening until a
        // voucher is stored.
        syncSystemAccounts(s, dg.amount);
        std::string set = "DebitYe = DebitYe0, LendYe = LendYe0";
        // Builds one statement for the thirteen numbered column sets of an account. The closings
        // take the opening and the movements of the periods start at 0; Debit0 and Lend0, the sums
        // from before the start, are not touched.
        for (int m = 1; m <= 13; ++m) {
            const std::string k = std::to_string(m);
            set += ", DebitYe" + k + " = DebitYe0, LendYe" + k + " = LendYe0, Debit" + k + " = 0, Lend" + k + " = 0";
        }
        s.exec("update d_Bursary set " + set);

        setSystemValue(s, "Period", std::to_string(period));
        // Written inside the savepoint together with the balances, so the books never count as
        // started with only a part of the opening data in place.
        setSystemValue(s, "Iniover", "1");
        return 0;
    });
}

// Takes a start back so that openings can be edited again. Returns -1 with a message when the
// books are not started, and -3 with msg left as it was when a posted bill, a stored voucher or a
// closed period exists, since these build on the opening balances.
int undoStart(Session& s, std::string& msg)
{
    if (!booksStarted(s)) {
        msg = "还没有开账，不能反开账！";
        return -1;
    }
    if (!s.query("select 1 from d_Bilndx where Draft = 2 limit 1").empty() ||
        !s.query("select 1 from d_CW_Bilndx where draft = 2 limit 1").empty() ||
        !s.query("select 1 from d_MonthProc where Closed <> 0 limit 1").empty())
        return -3;
    return atomically(s, [&] {
        // What the start wrote, and nothing else: the opening movements,
        // their layers, and the balances made from them.
        const ResultSet opened = s.query("select Gid, Sid, sum(Num), sum(Amount) from d_StockMove"
                                         " where BilId = 0 and BilType = 0 group by Gid, Sid");
        // The sums were read before the movements are deleted below, and they are exactly what the
        // start added to the stock. Subtracting them, where clearing the table would be simpler,
        // leaves other amounts alone; rows that reach nil are then removed.
        for (const auto& row : opened.rows)
            s.exec("update d_stockGoods set Num = Num - ?, Amount = Amount - ? where Gid = ? and SId = ?",
                   {row[2], row[3], row[0], row[1]});
        s.exec("delete from d_stockGoods where abs(Num) < 0.0000001 and abs(Amount) < 0.0000001");
        s.exec("delete from d_StockMove where BilId = 0 and BilType = 0");
        s.exec("delete from d_StockBatch where BilId = 0");
        s.exec("delete from d_ArapMove where BilId = 0 and BilType = 0");
        // Nothing is posted: the openings are what is held (a movement an
        // earlier start wrote for them goes).
        s.exec("update d_Commission set Num = IniNum, Amount = IniAmount, CostAmount = IniCostAmount");
        s.exec("delete from d_CommissionMove where BilId = 0 and BilType = 0");
        std::string set = "DebitYe = 0, LendYe = 0";
        for (int m = 1; m <= 13; ++m) {
            const std::string k = std::to_string(m);
            set += ", DebitYe" + k + " = 0, LendYe" + k + " = 0";
        }
        // The closings go to 0 while DebitYe0 and LendYe0 stay, so the entered openings survive
        // and the next start fills the closings from them again.
        s.exec("update d_Bursary set " + set);
        setSystemValue(s, "Iniover", "0");
        return 0;
    });
}

// ---- rebuild ---------------------------------------------------------------------------------

std::mutex holdersMutex;
// The count function sits in a function-local static, so it exists at its first use even if that
// happens during static initialization. Callers must hold holdersMutex, as the returned reference
// is not guarded by itself.
AccountSetHolderCount& holders()
{
    static AccountSetHolderCount count;
    return count;
}

// Puts the account set back before its start: posted data goes, while drafts, orders, openings,
// cashier data and stopped base records go by option. It returns 0 on success and -1 both when
// others hold the account set and after an error, so the caller cannot tell the two apart from the
// result.
int rebuild(ProcCall& c)
{
    Session& s = c.session();
    const bool deleBase = procInt(c["@Delebase"]) != 0;
    const bool deleOpenings = procInt(c["@DeleGoods"]) != 0;
    const bool deleDraft = procInt(c["@DeleDraft"]) != 0;
    const bool deleOrder = procInt(c["@DeleOrder"]) != 0;
    const long long cashier = procInt(c["@DelCn"]);
    {
        std::lock_guard lock(holdersMutex);
        // This session counts itself, so more than one means that somebody else is in the books.
        // Without a count function the check is left out. The mutex is held during the call, so
        // the function must not call SetAccountSetHolderCount, which would lock it again.
        if (holders() && holders()(s.currentDatabase()) > 1)
            return -1;
    }
    try {
        return atomically(s, [&] {
            // An order of a year closed before keeps what that year
            // delivered of it (the goods are in the openings); only the
            // deliveries of the bills that go are taken back. The year's
            // own orders wait for all they hold again.
            const Variant yearStart(procText(s.scalar("select substr(StartDate, 1, 10) from d_MonthProc where period = 1")));
            if (!deleOrder) {
                // Has to run while the posted bills and their lines still exist, since they are
                // deleted further down. If an order of an earlier year has 8 delivered, 3 of them
                // by posted bills of this year, 5 remain.
                s.exec("update d_OrderDetail set toNum = toNum - coalesce((select sum(l.Num) from d_BilDetail l"
                       " join d_Bilndx b on b.BilId = l.Bilid where b.Draft = 2 and b.Date >= ?1"
                       " and l.SourceBilCode = d_OrderDetail.Rec and l.Gid = d_OrderDetail.Gid"
                       " and l.BilType = case d_OrderDetail.Biltype when 1 then 2 when 11 then 12 else -1 end), 0)"
                       " where BilId in (select BilId from d_Order where substr(Date, 1, 10) < ?1)",
                       {yearStart});
            }
            // Bills: the posted ones always, drafts by choice.
            const char* gone = deleDraft ? "1 = 1" : "Draft <> 3";
            // Lines go before their headers, because the headers tell which lines belong to a
            // deleted bill. Lines whose header no longer exists are removed as well. Without
            // @DeleDraft, headers with Draft 3 and their lines stay.
            s.exec(std::string("delete from d_BakDly where Bilid in (select BilId from d_Bilndx where ") + gone +
                   ") or Bilid not in (select BilId from d_Bilndx)");
            s.exec(std::string("delete from d_Bilndx where ") + gone);
            for (const char* t : {"d_BilDetail", "d_Gathering", "d_Invoice", "d_CheckCount", "d_checkCountDetail",
                                  "d_StockMove", "d_StockBatch", "d_stockGoods", "d_ArapMove", "d_CommissionMove",
                                  "d_Price"})
                s.exec(std::string("delete from ") + t);
            s.exec("update d_Goods set recBuyPrice = 0, recSalePrice = 0");
            if (deleOrder) {
                s.exec("delete from d_OrderDetail");
                s.exec("delete from d_Order");
            } else {
                // Orders dated before the year start are left out here: their delivered quantity
                // was corrected above, and a reset to 0 would have them delivered twice.
                s.exec("update d_OrderDetail set toNum = 0"
                       " where BilId not in (select BilId from d_Order where substr(Date, 1, 10) < ?)",
                       {yearStart});
                s.exec("update d_Order set orderover = 0, userover = 0");
            }

            // Vouchers and the books they wrote; voucher drafts by choice.
            const char* vgone = deleDraft ? "1 = 1" : "draft = 2";
            // Again the dependent rows come first, while the voucher headers can still be
            // searched. Without @DeleDraft only headers with draft 2 go, so the cash-flow rows and
            // lines of the others are kept.
            s.exec(std::string("delete from D_cn_MoneyData where BilId in (select BilId from d_CW_Bilndx where ") +
                   vgone + ") or BilId not in (select BilId from d_CW_Bilndx)");
            s.exec(std::string("delete from d_cw_BakDly where BilId in (select BilId from d_CW_Bilndx where ") + vgone +
                   ")");
            s.exec("delete from d_cw_Account");
            s.exec(std::string("delete from d_CW_Bilndx where ") + vgone);
            // Closings and movements, amounts as well as quantities, are cleared for all thirteen
            // periods. The columns ending in 0 are missing here on purpose of the options: they
            // hold openings and are cleared only with @DeleGoods.
            std::string set = "DebitYe = 0, LendYe = 0";
            for (int m = 1; m <= 13; ++m) {
                const std::string k = std::to_string(m);
                set += ", DebitYe" + k + " = 0, LendYe" + k + " = 0, Debit" + k + " = 0, Lend" + k + " = 0, DebitNum" +
                       k + " = 0, LendNum" + k + " = 0";
            }
            s.exec("update d_Bursary set " + set);
            std::string flows = "InAmount = 0, OutAmount = 0";
            for (int m = 1; m <= 12; ++m)
                flows += ", InAmount" + std::to_string(m) + " = 0, OutAmount" + std::to_string(m) + " = 0";
            s.exec("update d_CN_MoneyType set " + flows);
            // Called while the depreciation, change and snapshot records are still there; they are
            // deleted in the statements that follow.
            RewindAssetCardsToOpening(s);
            s.exec("delete from d_GD_CapitalDisCount");
            // The year's changes go; those of earlier years stay, as the
            // cards stay as those years left them: a card sold last year
            // is out of the books by its decrease record.
            s.exec("delete from d_GD_Change where substr(Date, 1, 10) >= ?", {yearStart});
            s.exec("delete from d_GD_Work");
            // Depends on the delete of the year's changes above: a snapshot stays only if its
            // change is still there.
            s.exec("delete from d_GD_ChangeSnap where Rec not in (select Rec from d_GD_Change)");
            s.exec("delete from d_GZ_BaseSalary where Eid in ('-1', '-4')");

            // Openings of stock, partners and accounts by choice.
            if (deleOpenings) {
                s.exec("delete from d_inistockgoods");
                s.exec("delete from d_cw_AssistIni");
                s.exec("update d_Utype set YSamount00 = 0, YFamount00 = 0");
                s.exec("update d_Commission set IniNum = 0, IniAmount = 0, IniCostAmount = 0");
                s.exec("update d_Bursary set DebitYe0 = 0, LendYe0 = 0, Debit0 = 0, Lend0 = 0, DebitNum0 = 0,"
                       " LendNum0 = 0, DebitLend = 0");
            }
            // Must follow the optional clearing of the openings, so that the current balances
            // become 0 along with them, or fall back to the openings if these were kept.
            s.exec("update d_Utype set YSamount = YSamount00, YFamount = YFamount00");
            // Consigned goods held are their openings again, as the opening
            // entry keeps them before the start.
            s.exec("update d_Commission set Num = IniNum, Amount = IniAmount, CostAmount = IniCostAmount");
            // By now the holdings equal the openings, so a row with three nil openings holds
            // nothing and can go.
            s.exec("delete from d_Commission where abs(IniNum) < 0.0000001 and abs(IniAmount) < 0.0000001"
                   " and abs(IniCostAmount) < 0.0000001");

            // Cashier: 1 clears the journals and what they closed, and
            // keeps the openings: the opening items (period 0) stay, open
            // again where an entry they were reconciled with goes.
            // 2 clears the openings as well and leaves the cashier not
            // started, so that its openings can be entered again.
            if (cashier >= 1) {
                // Needs the journal entries of later periods to find the shared CheckGroup values,
                // so it must come before the delete below. An opening item reconciled only with
                // other opening items keeps its mark.
                s.exec("update d_cn_BankAccount set IsCheck = 0, Checked = '', CheckDate = '', CheckGroup = 0"
                       " where Period = 0 and CheckGroup in (select CheckGroup from d_cn_BankAccount"
                       " where Period <> 0 and CheckGroup > 0)");
                s.exec("delete from d_cn_BankAccount where Period <> 0");
                s.exec("delete from d_cn_BankBill");
                s.exec("delete from d_cn_Cheque");
                setSystemValue(s, "CloseAccountCN", "");
            }
            if (cashier >= 2) {
                // Option 2 passes through the block for option 1 first and then also deletes what
                // that one kept, the items of period 0.
                s.exec("delete from d_cn_BankAccount");
                s.exec("delete from d_cn_CashInit");
                setSystemValue(s, "CNStart", "0");
            }

            // Runs after the bills, vouchers and, if chosen, the openings are gone, so records
            // that only those used are no longer in use at this point.
            if (deleBase)
                PurgeStoppedBaseRecords(s, "GUCEDASPB");

            // Back to the opening state.
            long long period = StrToInt64Def(systemValue(s, "OpenPeriod"), 1);
            if (period < 1)
                period = 1;
            s.exec("update d_MonthProc set Closed = 0");
            // Period, closing marks and Iniover go back together with the data, in the same
            // savepoint; with Iniover at "0" the opening entry and startBooks work again.
            setSystemValue(s, "Period", std::to_string(period));
            setSystemValue(s, "CloseDate", "");
            setSystemValue(s, "Iniover", "0");
            return 0;
        });
    } catch (const std::exception&) {
        // atomically has already undone the writes when the exception arrives here. It ends as a
        // result code, so the reason of the failure is not passed on.
        return -1;
    }
}

// ---- goods prices ----------------------------------------------------------------------------

// Mode 2: the prices in @szPrices, one "goods id TAB column TAB value" per
// line, written in one transaction, each value rounded to "PriceDigit".
// Every line must name a goods record and one of the seven selling prices
// and carry a number of 0 or more; otherwise nothing is written: -2 for a
// line that is no such price, -1 when a goods record is missing. The
// result is the number of prices written.
int saveGoodsPrices(ProcCall& c)
{
    Session& s = c.session();
    const Digits dg(s);
    static const char* const columns[] = {"price1", "price2", "price3", "price4", "price5", "RetailPrice",
                                          "LowSalePrice"};
    // One checked line. The column points into the fixed table above and not to the client's text,
    // so only names from that table reach the update statement, where a column name cannot be
    // bound as a value.
    struct Item {
        std::string id;
        const char* column;
        double value;
    };
    // The whole text is parsed into this list before the first update, so a bad line near the end
    // is refused while nothing has been written.
    std::vector<Item> items;
    // Taken without trimming, since tabs separate the fields; the parts are trimmed one by one
    // after the split.
    const std::string data = c["@szPrices"].isEmptyOrNull() ? std::string() : c["@szPrices"].toString();
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        const std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (Trim(line).empty())
            continue;
        const std::size_t t1 = line.find('\t');
        // If the first tab is missing, the second counts as missing too, so one test covers both
        // cases. A third tab stays inside the value text, where strtod stops at it and the line is
        // refused.
        const std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos)
            return -2;
        const std::string col = Trim(line.substr(t1 + 1, t2 - t1 - 1));
        const char* known = nullptr;
        for (const char* k : columns)
            if (SameText(col, k))
                known = k;
        const std::string valueText = Trim(line.substr(t2 + 1));
        char* stop = nullptr;
        const double value = std::strtod(valueText.c_str(), &stop);
        // The end pointer must stand at the end of the text, so "12.5x" is refused and not read as
        // 12.5. The finite test is needed because strtod also accepts "inf" and "nan".
        if (!known || valueText.empty() || *stop != '\0' || !std::isfinite(value) || value < 0)
            return -2;
        items.push_back({Trim(line.substr(0, t1)), known, procRoundTo(value, dg.price)});
    }
    // A missing goods record gives -1 and undoes the prices already written in this call.
    // Otherwise the number of items is returned, which is 0 for an empty text; two lines for the
    // same price count as two and the later one stands.
    return atomically(s, [&] {
        for (const Item& it : items)
            if (s.exec(std::string("update d_Goods set ") + it.column + " = ? where Id = ?",
                       {Variant(it.value), Variant(it.id)}) == 0)
                return -1;
        return 0;
    }) == 0 ? static_cast<int>(items.size()) : -1;
}

// Mode 2 writes prices; any other mode lists the goods leaves that are not deleted, with their
// prices and the stock over all warehouses. Goods without stock stay in the list through the left
// join, with quantity and amount 0.
int goodsPriceList(ProcCall& c)
{
    Session& s = c.session();
    if (procInt(c["@nMode"]) == 2)
        return saveGoodsPrices(c);
    const Digits dg(s);
    ResultSet r = s.query(
        "select g.Id, g.ParId, g.SonNum, g.PersonCode, g.FullName, g.Standard, g.Type, g.Area, g.Unit1, g.BarCode,"
        " g.Price1, g.Price2, g.Price3, g.Price4, g.Price5, g.LowSalePrice, g.RetailPrice, g.recBuyPrice,"
        " coalesce(k.n, 0), coalesce(k.a, 0), g.Memo"
        " from d_Goods g left join (select Gid, sum(Num) as n, sum(Amount) as a from d_stockGoods group by Gid) k"
        " on k.Gid = g.Id where g.SonNum = 0 and g.deleted = 0 order by g.Id");
    ResultSet out;
    out.columns = {{"ID", DataType::String, 50},          {"ParId", DataType::String, 50},
                   {"SONNUM", DataType::Integer},          {"PersonCode", DataType::String, 50},
                   {"FullName", DataType::String, 100},    {"Standard", DataType::String, 100},
                   {"Type", DataType::String, 100},        {"Area", DataType::String, 100},
                   {"Unit1", DataType::String, 20},        {"BarCode", DataType::String, 100},
                   {"Price1", DataType::Float},            {"Price2", DataType::Float},
                   {"Price3", DataType::Float},            {"Price4", DataType::Float},
                   {"Price5", DataType::Float},            {"LowSalePrice", DataType::Float},
                   {"RetailPrice", DataType::Float},       {"recBuyPrice", DataType::Float},
                   {"Num", DataType::Float},               {"AveragePrice", DataType::Float},
                   {"Amount", DataType::Float},            {"Memo", DataType::String, 255}};
    out.rows.reserve(r.rows.size());
    for (auto& row : r.rows) {
        const double n = procFloat(row[18]), a = procFloat(row[19]);
        // The average uses the unrounded sums and only the result is rounded: 3 pieces worth 10
        // show 3.33 with two price digits. A quantity of nil shows 0.
        const double avg = std::fabs(n) > 1e-9 ? procRoundTo(a / n, dg.price) : 0;
        // Filled by position against out.columns. The average is put in between quantity and
        // amount, so from there on the source index runs one behind the column; a column added to
        // the query has to be placed in both lists.
        out.rows.push_back({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10],
                            row[11], row[12], row[13], row[14], row[15], row[16], row[17], Variant(procRoundTo(n, dg.qty)),
                            Variant(avg), Variant(procRoundTo(a, dg.amount)), row[20]});
    }
    c.setResult(std::move(out));
    return 0;
}

} // namespace

// Finds the account that really plays a system role, and the leaf its amounts are booked to. It is
// meant for the six account constants named here: any other id falls through to the payables role.
SystemAccountIds SystemAccountOf(Session& s, const char* account)
{
    // Copied into a string so that the comparisons below compare the text and not pointers.
    const std::string id = account;
    const char* role = id == StockAccount          ? "库存商品"
                       : id == ReceivableAccount   ? "应收账款"
                       : id == ConsignedOutAccount ? "委托代销商品"
                       : id == ConsignedInAccount  ? "受托代销商品"
                       : id == ConsignedDueAccount ? "代销商品款"
                                                   : "应付账款";
    SystemAccountIds ids{LedgerRoleRoot(s, role), {}};
    // If no role relation is set, the given id itself is the account.
    if (ids.root.empty())
        ids.root = id;
    const ResultSet r = s.query("select SonNum from d_Bursary where Id = ?", {Variant(ids.root)});
    // The leaf stays empty when the account has no record, or has sub-accounts of which none is in
    // use. Callers must test for that before they write, as syncSystemAccounts does.
    if (!r.empty())
        ids.leaf = procInt(r.rows[0][0]) == 0 ? ids.root : LedgerFirstLeaf(s, ids.root);
    return ids;
}

// For callers that change opening data by another way and need the dependent accounts brought in
// line. It opens no savepoint, so the caller decides what is undone after an error.
void SyncOpeningSystemAccounts(Session& s) { syncSystemAccounts(s, SystemDigits(s, "AmountDigit")); }

// With the AuToSum setting at "1", the capital account absorbs what the other openings leave
// unbalanced. It does nothing when the setting is off or the capital account has no leaf in use.
// Otherwise it overwrites the leaf's opening, including a typed one.
void BalanceOpeningCapital(Session& s)
{
    if (Trim(systemValue(s, "AuToSum")) != "1")
        return;
    std::string root = LedgerRoleRoot(s, "实收资本");
    if (root.empty())
        root = CapitalAccount;
    const std::string leaf = LedgerFirstLeaf(s, root);
    if (leaf.empty())
        return;
    // Debit positive: the capital takes the other side of the rest.
    const double others = procFloat(
        s.scalar("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0 and Id <> ?", {Variant(leaf)}));
    const std::string dc = procText(s.scalar("select DC from d_Bursary where Id = ?", {Variant(leaf)}));
    const int amountDigits = SystemDigits(s, "AmountDigit");
    // If the other leaves add up to 800 debit, a credit-side capital account gets 800 and its net
    // of -800 brings the total to 0. The leaf was left out of the sum, so running this again gives
    // the same figure.
    setOwnSide(s, leaf, procRoundTo(SameText(dc, "C") ? others : -others, amountDigits));
    rollUp(s, leaf, amountDigits);
}

// Sets the function by which rebuild learns how many hold an account set; an empty one switches
// that check off. The lock keeps the exchange from happening while rebuild is calling the old
// function.
void SetAccountSetHolderCount(AccountSetHolderCount count)
{
    std::lock_guard lock(holdersMutex);
    holders() = std::move(count);
}

// Describes what rebuild does with each table, as data for callers. The statements themselves are
// written out in rebuild and do not read this list, so a change on one side has to be made on the
// other too. The list is built at the first call and the reference stays valid afterwards.
const std::vector<RebuildTable>& RebuildTables()
{
    using T = RebuildTreatment;
    static const std::vector<RebuildTable> tables = {
        {"d_SystemData", T::Reset,
         "Iniover 0, Period back to OpenPeriod, CloseDate empty; by cashier option 1 or 2 CloseAccountCN empty, by 2 CNStart 0"},
        {"d_SystemCon", T::Kept, "switches"},
        {"d_MonthProc", T::Reset, "every period reopened"},
        {"d_MenuList", T::Kept, "menu"},
        {"d_MenuDetail", T::Kept, "rights"},
        {"d_Group", T::Kept, "operator groups"},
        {"d_UserGroup", T::Kept, "operator groups"},
        {"d_Right", T::Kept, "rights"},
        {"d_LoginUser", T::Kept, "operators"},
        {"d_Bilcheck", T::Kept, "approvers"},
        {"d_BasicConfig", T::Kept, "base-record rules"},
        {"d_Biltype", T::Kept, "bill types; number counters go on so that kept drafts and orders keep unique numbers"},
        {"d_BilColumn", T::Kept, "bill layouts"},
        {"d_billdaynumber", T::Kept, "number counters (as d_Biltype)"},
        {"d_billmonthnumber", T::Kept, "number counters (as d_Biltype)"},
        {"d_EventLog", T::Kept, "the log of what operators did"},
        {"d_ShortMessage", T::Kept, "messages between operators"},
        {"d_File", T::Kept, "attachments of base records"},
        {"d_Goods", T::Reset, "latest purchase and sale prices; 停用 goods by option"},
        {"d_Utype", T::Reset, "balances back to the openings; openings and 停用 units by option"},
        {"d_Employee", T::Optional, "停用 employees by option"},
        {"d_Department", T::Optional, "停用 departments by option"},
        {"d_Area", T::Optional, "停用 areas by option"},
        {"d_Stock", T::Optional, "停用 warehouses by option"},
        {"d_Brand", T::Optional, "停用 brands by option"},
        {"d_Summary", T::Kept, "summaries"},
        {"d_FootKind", T::Kept, "settlement ways"},
        {"d_LinkMan", T::Kept, "contacts of units"},
        {"d_Price", T::Cleared, "prices recorded by posting"},
        {"d_Product", T::Kept, "production templates"},
        {"d_ProductDetail", T::Kept, "production templates"},
        {"d_StockWarn", T::Kept, "stock limits"},
        {"d_stockfenbu", T::Kept, "warehouse order of the stock distribution"},
        {"d_RetiredId", T::Kept, "ids of deleted base records, which records added later do not take"},
        {"d_Bilndx", T::Optional, "posted bills cleared; drafts by option"},
        {"d_BakDly", T::Optional, "lines of drafts by option, staging lines cleared"},
        {"d_BilDetail", T::Cleared, "posted lines"},
        {"d_Order", T::Optional, "cleared, or kept and reopened"},
        {"d_OrderDetail", T::Optional, "cleared, or kept with nothing executed"},
        {"d_Gathering", T::Cleared, "settlements"},
        {"d_Invoice", T::Cleared, "invoices of posted bills"},
        {"d_CheckCount", T::Cleared, "stock counts"},
        {"d_checkCountDetail", T::Cleared, "stock counts"},
        {"d_stockGoods", T::Cleared, "stock"},
        {"d_StockMove", T::Cleared, "stock movements"},
        {"d_StockBatch", T::Cleared, "cost layers"},
        {"d_inistockgoods", T::Optional, "opening stock by option"},
        {"d_ArapMove", T::Cleared, "receivable and payable movements"},
        {"d_Commission", T::Reset, "holdings back to the openings; openings by option"},
        {"d_CommissionMove", T::Cleared, "consignment movements"},
        {"d_Bursary", T::Reset, "period columns cleared; openings by option"},
        {"d_cw_ralation", T::Kept, "role accounts"},
        {"d_cw_CountType", T::Kept, "voucher kinds"},
        {"d_CW_Bilndx", T::Optional, "stored vouchers cleared; voucher drafts by option"},
        {"d_cw_BakDly", T::Optional, "lines of voucher drafts by option"},
        {"d_cw_Account", T::Cleared, "stored voucher lines"},
        {"d_cw_AssistIni", T::Optional, "auxiliary openings by option"},
        {"d_CN_MoneyType", T::Reset, "period sums of the cash-flow items"},
        {"D_cn_MoneyData", T::Cleared, "cash-flow allocation of voucher lines"},
        {"d_CN_MoneyInit", T::Kept, "cash-flow data of the months before the start, as entered"},
        {"d_CW_ReportMain", T::Kept, "statement definitions"},
        {"d_CW_ReportDetail", T::Kept, "statement formulas"},
        {"d_cw_MultiBook", T::Kept, "multi-column book definitions"},
        {"d_cn_CashInit", T::Optional, "cashier openings by option 2"},
        {"d_cn_BankAccount", T::Optional, "cashier journals by option 1 (the opening items kept, open again), all by option 2"},
        {"d_cn_BankBill", T::Optional, "bank notes by option 1 or 2"},
        {"d_cn_Cheque", T::Optional, "cheques by option 1 or 2"},
        {"d_GD_FixKind", T::Kept, "asset kinds"},
        {"d_GD_Captial", T::Reset, "cards back to the opening of the year; cards added in the year removed"},
        {"d_GD_CapitalDisCount", T::Cleared, "depreciation of the periods"},
        {"d_GD_Change", T::Reset, "asset changes of the year removed; those of earlier years kept"},
        {"d_GD_Work", T::Cleared, "workload of the periods"},
        {"d_GD_ChangeSnap", T::Reset, "the cards as they were before their changes, of the changes kept"},
        {"d_GD_FixRelate", T::Kept, "accessory equipment of the cards (of the cards kept)"},
        {"d_GZ_PayItem", T::Kept, "pay items"},
        {"d_GZ_BaseSalary", T::Reset, "allocation and payment marks cleared; entered pay kept"},
        {"d_GZ_TaxRate", T::Kept, "tax brackets"},
        {"d_GZ_FeeSet", T::Kept, "allocation settings"},
        {"d_GZ_EmployeeFee", T::Kept, "cost account of each employee's pay"},
        {"d_Gz_WorkClass", T::Kept, "piece-work classes"},
        {"d_Gz_WorkOrder", T::Kept, "piece-work entries as entered"},
        {"d_Gz_PayModel", T::Kept, "pay models"},
        {"d_Gz_PayModelDetail", T::Kept, "pay models"},
        {"d_Gz_PieceRate", T::Kept, "piece rates"},
    };
    return tables;
}

// Adds the procedures to the given registry, with parameter names, types and defaults as clients
// call them. The handlers are thin: the work is done in the functions above, which fetch their
// parameters by these same names.
void RegisterOpeningProcedures(ProcedureRegistry& r)
{
    r.add({"d_iniModifyAccount",
           {{"@szid", DataType::String, 50},
            {"@szRW", DataType::String, 1},
            {"@szAccount", DataType::String, 1},
            {"@szRowExpand", DataType::String, 1},
            {"@szDirection", DataType::String, 1},
            {"@szAmount", DataType::Float}},
           arapColumns(),
           [](ProcCall& c) { return modifyAccount(c); }});

    r.add({"d_GetIniGoodsStock",
           {{"@szParID", DataType::String, 50},
            {"@szStockID", DataType::String, 50},
            {"@outStockID", DataType::String, 50, ParamDirection::InputOutput},
            {"@outSFullName", DataType::String, 100, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) { return getIniGoodsStock(c); },
           true});

    r.add({"d_inisavegoods",
           {{"@Fid", DataType::Integer},
            {"@costmode", DataType::String, 1},
            {"@stockid", DataType::String, 50},
            {"@goodsid", DataType::String, 50},
            {"@number", DataType::Float},
            {"@price", DataType::Float},
            {"@amount", DataType::Float},
            {"@block", DataType::String, 50},
            {"@OutFactoryDate", DataType::String, 30},
            {"@blockno", DataType::Integer}},
           {},
           [](ProcCall& c) { return saveIniGoods(c); }});

    // @nOver 1 starts the books and any other value undoes the start, so a wrong value is not
    // refused here.
    r.add({"D_initover",
           {{"@nOver", DataType::Integer}, {"@Msg", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               std::string msg;
               Session& s = c.session();
               const int rc = procInt(c["@nOver"]) == 1 ? startBooks(s, msg) : undoStart(s, msg);
               // Set after every call, so the output is empty on success and for the result codes
               // that bring no text of their own.
               c.set("@Msg", Variant(msg));
               return rc;
           }});

    // Each option defaults to 0. Called without parameters, it clears posted bills and vouchers
    // but keeps drafts, orders, openings, cashier data and base records.
    r.add({"D_initRebuild",
           {{"@Delebase", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@DeleGoods", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@DeleDraft", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@DeleOrder", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@DelCn", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {},
           [](ProcCall& c) { return rebuild(c); }});

    // Listing is the default; prices are written only when the caller passes mode 2 explicitly.
    r.add({"D_SetGoodsPrice",
           {{"@nMode", DataType::Integer, 0, ParamDirection::Input, Variant(1)},
            {"@szPrices", DataType::String, 0, ParamDirection::Input, Variant("")}},
           {},
           [](ProcCall& c) { return goodsPriceList(c); }});
}

namespace {
// Initializing this constant at program start is what fills the global registry; the value itself
// only gives the initializer something to return.
const bool registered = [] {
    RegisterOpeningProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
