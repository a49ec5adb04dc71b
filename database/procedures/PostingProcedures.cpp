// Registration of the posting procedures. The rules live in PostingEngine;
// this file binds parameters, keeps a refusal from leaving anything behind
// (each body runs under a savepoint that a refusal rolls back) and shapes
// what the client reads.
#include "PostingProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureSavepoint.h"
#include "ProcedureValues.h"

#include "PostingEngine.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <string>
#include <utility>

using namespace karst::sql;

namespace karst::database {
namespace {

// Runs `work` under a savepoint: a non-zero result undoes what it wrote.
template <class F>
int atomically(Session& s, F&& work)
{
    return procAtomically(s, "karst_posting", std::forward<F>(work));
}

// A settlement refused (SettlementRefusedSql).
constexpr int kSettlementRefused = -2;

} // namespace

std::string SettlementRefusedSql(const std::string& bil, const std::string& gather, const std::string& amount,
                                 const std::string& schema)
{
    const std::string bills = schema + "d_Bilndx";
    const auto cancelled = [&](const std::string& id) {
        return "exists (select 1 from " + bills + " x where x.BilId = " + id + " and (x.Red = 'T' or x.RedOld = 'T'))";
    };
    // The account lines of the paying bill: its discount lines (on the
    // discount account or under it), and the others, what it paid.
    const std::string accountLines = "from " + schema + "d_BilDetail l where l.Bilid = " + bil + " and l.Gid = '' and l.Bid <> ''";
    const std::string discountLine = DiscountAccountSql("l.Bid", schema);
    const std::string paid = "coalesce((select sum(l.Amount) " + accountLines + " and not " + discountLine + "), 0)";
    const std::string discounted = "coalesce((select sum(l.Amount) " + accountLines + " and " + discountLine + "), 0)";
    const std::string open = "(select v.Amount, v.BalanceAmount - (" + amount + ") as leftOpen from " + schema +
                             "d_view_VchBalance v where v.BilId = " + gather + ")";
    const std::string payer = "(select p.BilType from " + bills + " p where p.BilId = " + bil + ")";
    const std::string settled = "(select q.BilType from " + bills + " q where q.BilId = " + gather + ")";
    return "(case"
           // Only a posted bill settles: one gone (a window left open over
           // the year close that removed it) has nothing to settle with.
           " when " + cancelled(bil) + " or not exists (select 1 from " + bills + " x where x.BilId = " + bil +
           " and x.Draft = 2) then 1"
           // A bill settles itself by no more than was paid with it.
           " when " + gather + " = " + bil + " then abs(" + amount + ") - abs(" + paid + ") > 0.005"
           " when " + gather + " <= 0 then 0"
           " when " + cancelled(gather) + " then 1"
           // A receipt settles what the partner owes us (sales, their
           // returns, consignment sold), a payment what we owe him: for a
           // partner on both sides, one taking the other's bill closed it
           // while its balance stood.
           " when " + payer + " = 14 and " + settled + " in (2, 3, 43) then 1"
           " when " + payer + " = 4 and " + settled + " in (12, 13, 53) then 1"
           " when not exists (select 1 from " + schema + "d_view_VchBalance v where v.BilId = " + gather + ") then 0"
           " when exists (select 1 from " + open + " o where o.leftOpen < min(0, o.Amount) - 0.005"
           " or o.leftOpen > max(0, o.Amount) + 0.005) then 1"
           " when coalesce(" + payer + " not in (4, 14), 1) then 0"
           " when not exists (select 1 from " + bills + " p join " + bills + " q on upper(q.Uid) = upper(p.Uid)"
           " where p.BilId = " + bil + " and q.BilId = " + gather + ") then 1"
           " else coalesce((select sum(g.Amount) from " + schema + "d_Gathering g where g.BilId = " + bil +
           " and g.GatherBilId <> " + bil + "), 0) + (" + amount + ") - ((select p.Amount from " + bills +
           " p where p.BilId = " + bil + ") + " + discounted + ") > 0.005"
           " end)";
}

namespace {

// The name a goods id stands for in a refusal (the id itself when the goods
// is gone).
std::string StoppedGoodsName(Session& s, const std::string& gid)
{
    const std::string name = Trim(procText(s.scalar("select FullName from d_Goods where Id = ?", {Variant(gid)})));
    return name.empty() ? gid : name;
}

// Whether bill `bil` settling `amount` (in the settled bill's own sense) of
// bill `gather` is refused.
bool settlementRefused(Session& s, long long bil, long long gather, double amount)
{
    return procInt(s.scalar("select " + SettlementRefusedSql("?1", "?2", "?3"), {Variant(bil), Variant(gather), Variant(amount)})) != 0;
}

} // namespace

void RegisterPostingProcedures(ProcedureRegistry& r)
{
    r.add({"D_createbill",
           {{"@nBilID", DataType::Integer, 0, ParamDirection::InputOutput},
            {"@szGIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szUIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szBIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szSIDo", DataType::String, 50, ParamDirection::InputOutput},
            {"@szMsg", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@nBilID"]);
               posting::Named named;
               std::string message;
               const int rc = id <= 0 ? -1001 : atomically(s, [&] {
                   if (const int refused = CheckBillValues(s, BillStore::Staged, id, message))
                       return refused;
                   if (const int refused = CheckBillPaid(s, id, message))
                       return refused;
                   if (const int refused = CheckBillSources(s, id, message))
                       return refused;
                   return posting::PostBill(s, id, named);
               });
               // A stopped goods is named, so that the clerk knows which
               // line to take out (a draft saved before it was stopped, or
               // made from a template naming it).
               if (rc == -132 && message.empty() && !named.gid.empty())
                   message = "商品:" + StoppedGoodsName(s, named.gid) + "已被删除或停用!";
               // A bill dealt with a partner, or moving stock, names none:
               // said so rather than "deleted or stopped".
               if (rc == -133 && message.empty() && named.uid.empty())
                   message = "单据没有选择往来单位，不能过账！";
               if (rc == -135 && message.empty() && named.sid.empty())
                   message = "单据没有选择仓库，不能过账！";
               c.set("@szMsg", Variant(message));
               c.set("@szGIDo", Variant(named.gid));
               c.set("@szUIDo", Variant(named.uid));
               c.set("@szBIDo", Variant(named.bid));
               c.set("@szSIDo", Variant(named.sid));
               return rc;
           }});

    r.add({"D_CreateRedBil",
           {{"@date", DataType::String, 30},
            {"@nBilID", DataType::Integer},
            {"@OperatorID", DataType::String, 50},
            {"@Msg", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               long long redId = 0;
               std::string msg;
               posting::Named named;
               std::string date = procText(c["@date"]);
               if (date.size() > 10)
                   date.resize(10);
               // The reversal is made by the operator who reverses, not by
               // the maker of the bill it cancels (the server names the one
               // logged in when the call names no one).
               const std::string maker = Trim(procText(c["@OperatorID"]));
               const int rc = atomically(s, [&] {
                   const int reversed = posting::ReverseBill(s, procInt(c["@nBilID"]), date, redId, msg, named);
                   if (reversed == 0 && !maker.empty())
                       s.exec("update d_Bilndx set InputId = ? where BilId = ?", {Variant(maker), Variant(redId)});
                   return reversed;
               });
               c.set("@Msg", Variant(rc == 0 ? std::string("红冲成功！") : msg));
               return rc;
           }});

    r.add({"D_GetOneCostPrice",
           {{"@ckind", DataType::String, 1},
            {"@Gid", DataType::String, 50},
            {"@Sid", DataType::String, 50},
            {"@Num", DataType::Float},
            {"@costmode", DataType::Integer},
            {"@Price", DataType::Float, 0, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string gid = procText(c["@Gid"]), sid = procText(c["@Sid"]);
               const posting::IssueQuote q = posting::QuoteIssue(s, gid, sid, procDouble(c["@Num"]));
               if (!SameText(procText(c["@ckind"]), "C")) {
                   c.set("@Price", Variant(q.unitCost));
                   return 0;
               }
               // Beyond stock is told whatever the negative-stock switch
               // says: the client refuses it or asks, by its switches.
               if (q.beyondStock) {
                   c.set("@Price", Variant(q.stockNum));
                   return -1;
               }
               const double last = procDouble(s.scalar("select recBuyPrice from d_Goods where Id = ?", {Variant(gid)}));
               const double rate = procDouble(s.scalar("select SValue from d_SystemData where SName = 'BuyPriceRate'")) / 100.0;
               if (q.unitCost <= 0 || (last > 0 && std::fabs(q.unitCost - last) > last * rate)) {
                   c.set("@Price", Variant(last));
                   return -2;
               }
               c.set("@Price", Variant(q.unitCost));
               return 0;
           }});

    // Settlements. @nType 1 is the payable side, 2 the receivable side; the
    // client sends payable amounts with the opposite sign, so they are
    // negated here and every row keeps the settled bill's own sense (what
    // d_view_VchBalance subtracts). The side recorded is the settled bill's
    // (consignment settlement 43 is payable whatever the client sends).
    r.add({"d_SaveGathering",
           {{"@szUID", DataType::String, 50},
            {"@nBilid", DataType::Integer},
            {"@nGatheringBilId", DataType::Integer},
            {"@dAmount", DataType::Float},
            {"@nType", DataType::Integer},
            {"@nMode", DataType::Integer},
            {"@Memo", DataType::String, 256}},
           {{"BilId", DataType::Integer},
            {"Biltype", DataType::Integer},
            {"NUMBER", DataType::String, 50},
            {"Date", DataType::String, 10},
            {"Memo", DataType::String, 256},
            {"summary", DataType::String, 256},
            {"Amount", DataType::Float},
            {"BalanceAmount", DataType::Float},
            {"GatherAmount", DataType::Float}},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long bil = procInt(c["@nBilid"]);
               if (procInt(c["@nMode"]) == 1) {
                   c.setResult(s.query(
                       "select b.BilId, b.BilType, b.Number, b.Date, g.Memo, b.Summary,"
                       " case when b.BilType in (3, 13) then -b.Amount else b.Amount end,"
                       " coalesce(v.BalanceAmount, 0), g.Amount"
                       " from d_Gathering g join d_Bilndx b on b.BilId = g.GatherBilId"
                       " left join d_view_VchBalance v on v.BilId = g.GatherBilId"
                       " where g.BilId = ? order by g.Rec",
                       {Variant(bil)}));
                   return 0;
               }
               const long long gather = procInt(c["@nGatheringBilId"]);
               if (bil <= 0 || gather < 0)
                   return -1;
               const long long nType = procInt(c["@nType"]);
               double amount = procDouble(c["@dAmount"]);
               if (nType == 1)
                   amount = -amount;
               const int settledType = static_cast<int>(procInt(s.scalar("select BilType from d_Bilndx where BilId = ?",
                                                                         {Variant(gather)})));
               long long side = nType;
               if (settledType == 2 || settledType == 3 || settledType == 43)
                   side = 1;
               else if (settledType == 12 || settledType == 13 || settledType == 53)
                   side = 2;
               const std::string date = procText(s.scalar("select Date from d_Bilndx where BilId = ?", {Variant(bil)}));
               return atomically(s, [&] {
                   // Read in this save's transaction: another bill is settled no
                   // further than it is open now (two payment windows that listed
                   // the same open bill settle it once), and no bill a red
                   // reversal has cancelled since its window showed it settles or
                   // is settled.
                   if (settlementRefused(s, bil, gather, std::round(amount * 100) / 100))
                       return kSettlementRefused;
                   if (bil == gather)
                       s.exec("delete from d_Gathering where BilId = ? and GatherBilId = ?", {Variant(bil), Variant(gather)});
                   if (std::fabs(amount) >= 0.005)
                       s.exec("insert into d_Gathering (BilId, GatherBilId, Uid, Date, Type, Amount, Memo) values (?,?,?,?,?,?,?)",
                              {Variant(bil), Variant(gather), Variant(procText(c["@szUID"])), Variant(date), Variant(side),
                               Variant(std::round(amount * 100) / 100), Variant(procText(c["@Memo"]))});
                   return 0;
               });
           }});
}

namespace {
const bool registered = [] {
    RegisterPostingProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
