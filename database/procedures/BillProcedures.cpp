/*
 * Answers the bill windows' stored-procedure calls from SQL on the account set. Loading a bill
 * goes through three steps: findBill reads who made it, its type and whether it is a draft,
 * viewRight decides whether the operator may see it, and only then is one part of the bill
 * queried. Which table is read depends on the bill: orders have their own pair, other bills share
 * one header table, and their lines sit in a draft table or a posted one. The remaining procedures
 * look up a price, a reviewer, a stock limit or account amounts, independently of each other. All
 * of them are put into the global registry during static initialisation.
 */
#include "BillProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Types 1 and 11 are kept in d_Order and d_OrderDetail. Other types have their header in d_Bilndx,
// so this test picks the table before anything is read.
bool isOrder(long long type) { return type == 1 || type == 11; }

// An operator of the system group, or an accounting supervisor, holds every right.
bool holdsAllRights(Session& s, const std::string& eid)
{
    // Membership in one group with SysId 1 is enough, whatever other groups the operator is in.
    // The personal IsManager mark is asked for only when no such group is found.
    if (!s.scalar("select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId where u.Eid = ? and g.SysId = 1",
                  {Variant(eid)})
             .isEmptyOrNull())
        return true;
    return !s.scalar("select 1 from d_LoginUser where eid = ? and IsManager = 1", {Variant(eid)}).isEmptyOrNull();
}

// The operator holds the function (or the right) of that name through one of his groups.
bool holdsRight(Session& s, const std::string& eid, const std::string& caption)
{
    // Asked first because these operators pass without needing a d_Right row for the function.
    if (holdsAllRights(s, eid))
        return true;
    // The caption is compared with d_MenuList.OnClick, so a right is found by that exact text and
    // not by its module number. Renaming a menu entry there without its callers makes the right
    // unfindable.
    const ResultSet rows = s.query("select r.Detail from d_Right r join d_UserGroup u on u.GroupId = r.GroupId"
                                   " join d_MenuList m on m.ModuleNo = r.ModuleNO where u.Eid = ? and m.OnClick = ?",
                                   {Variant(eid), Variant(caption)});
    for (const auto& row : rows.rows) {
        // An empty Detail grants the right, and otherwise its first character decides: "1000"
        // grants, "0111" does not. One granting row is enough, so a refusal in one group does not
        // cancel a grant from another.
        const std::string detail = procText(row[0]);
        if (detail.empty() || detail[0] == '1')
            return true;
    }
    return false;
}

// What viewRight and the loaders need to know of a bill before reading it. The defaults describe a
// bill that was not found.
struct StoredBill {
    bool found = false;
    // Stays false for an order, which findBill reads without a draft mark, so viewRight judges
    // orders by the function right.
    bool draft = false;
    std::string maker;
    long long type = 0;
};

// The caller's type selects the table, while the type returned is the stored one. With type 0 only
// d_Bilndx is searched, so an order has to be asked for as 1 or 11.
StoredBill findBill(Session& s, long long id, long long type)
{
    StoredBill b;
    if (isOrder(type)) {
        const ResultSet r = s.query("select InputId, BilType from d_Order where BilId = ?", {Variant(id)});
        if (r.empty())
            return b;
        b.found = true;
        b.maker = procText(r.rows[0][0]);
        b.type = procInt(r.rows[0][1]);
        return b;
    }
    const ResultSet r = s.query("select Draft, InputId, BilType from d_Bilndx where BilId = ?", {Variant(id)});
    if (r.empty())
        return b;
    b.found = true;
    // Draft 2 means posted, and any other value is treated as a draft. The result also decides
    // whether the lines are read from d_BakDly or d_BilDetail.
    b.draft = procInt(r.rows[0][0]) != 2;
    b.maker = procText(r.rows[0][1]);
    b.type = procInt(r.rows[0][2]);
    return b;
}

// 0 when the operator may see the bill; -2 another maker's draft he may
// not touch; -1 a posted bill of a type whose function he lacks.
int viewRight(Session& s, const StoredBill& b, const std::string& eid)
{
    // A missing bill is not a refusal: the load goes on and its queries decide what comes back.
    if (!b.found)
        return 0;
    if (b.draft) {
        // A draft without a maker is open to everyone, and a maker needs no right for his own.
        // Only for another's draft is the named right looked up.
        if (b.maker.empty() || b.maker == eid || holdsRight(s, eid, "允许修改他人草稿"))
            return 0;
        // Whoever is listed as a reviewer of this bill type, at whatever level, has to be able to
        // open drafts made by others.
        if (!s.scalar("select 1 from d_Bilcheck where Biltype = ? and Eid = ?", {Variant(b.type), Variant(eid)})
                 .isEmptyOrNull())
            return 0;
        return -2;
    }
    // The type's name in d_Biltype doubles as the caption holdsRight searches for. A type without
    // a name has no function to check and is let through.
    const std::string function = procText(s.scalar("select Name from d_Biltype where Biltype = ?", {Variant(b.type)}));
    if (function.empty() || holdsRight(s, eid, function))
        return 0;
    return -1;
}

// Shared by both header queries, so each b column here must exist in d_Order as well as in
// d_Bilndx. The text starts with a blank and ends without a comma, because loadHeader puts
// "select" before it and ", ..." after it. The alias i0 relies on headerJoins.
const std::string headerColumns =
    " b.BilId as BilId, b.BilType as BilType, b.Date as Date, b.Number as Number,"
    " b.Summary as SUMMARY, b.MEMO as MEMO, b.Custom1 as CUSTOM1, b.Custom2 as CUSTOM2, b.Custom3 as CUSTOM3,"
    " b.Custom4 as CUSTOM4, b.Custom5 as CUSTOM5, b.Amount as AMOUNT,"
    " b.Uid as UID, u.PersonCode as UPersonCode, u.FullName as UFullName,"
    " b.Sid as SID, st.PersonCode as SPersonCode, st.FullName as SFullName,"
    " b.Sid2 as SID2, st2.PersonCode as SPersonCode2, st2.FullName as sFullName2,"
    " b.Did as DID, d.PersonCode as DPersonCode, d.FullName as DFullName,"
    " b.Eid as EID, e.PersonCode as EPersonCode, e.FullName as EFullName,"
    " b.InputId as InputId, " + OperatorNameSql("b.InputId", "i0") + " as InputName1";

// Left joins keep the header row when a partner, warehouse, department or employee is blank or no
// longer on record; an inner join would make such a bill look missing.
const char* const headerJoins = " left join d_Utype u on u.Id = b.Uid left join d_Stock st on st.Id = b.Sid"
                                " left join d_Stock st2 on st2.Id = b.Sid2 left join d_Department d on d.Id = b.Did"
                                " left join d_Employee e on e.Id = b.Eid left join d_Employee i0 on i0.Id = b.InputId";

// Both branches give the same column names in the same order, with constants where one table lacks
// the value, so a window can read either kind alike. A column added to one branch belongs in the
// other too.
ResultSet loadHeader(Session& s, long long id, long long type)
{
    if (isOrder(type))
        return s.query(std::string("select") + headerColumns +
                           ", 'F' as Red, 'F' as RedOld, 0 as BillType, b.draft as draft, '' as InputId1, '' as InputId2,"
                           " '' as InputId3, '' as InputId4, '' as InputName2, '' as InputName3, '' as InputName4,"
                           " '' as InputName5, 0 as SourceBilid, 0 as SourceBilType, '' as GatheringDate,"
                           " b.todate as todate from d_Order b" +
                           headerJoins + " where b.BilId = ?",
                       {Variant(id)});
    // A red-reversal bill reads as red on both marks; the bill it cancelled
    // keeps Red 'F' with RedOld 'T' (the "已红冲" mark).
    return s.query(std::string("select") + headerColumns +
                       ", b.Red as Red, case when b.Red = 'T' then 'T' else b.RedOld end as RedOld,"
                       " b.BillType as BillType, b.Draft as draft, b.InputId1 as InputId1, b.InputId2 as InputId2,"
                       " b.InputId3 as InputId3, b.InputId4 as InputId4, " + OperatorNameSql("b.InputId1", "i1") +
                       " as InputName2, " + OperatorNameSql("b.InputId2", "i2") + " as InputName3, " +
                       OperatorNameSql("b.InputId3", "i3") + " as InputName4, " + OperatorNameSql("b.InputId4", "i4") +
                       " as InputName5, b.SourceBilid as SourceBilid,"
                       " b.SourceBilType as SourceBilType, b.GatheringDate as GatheringDate, '' as todate"
                       " from d_Bilndx b" +
                       headerJoins +
                       " left join d_Employee i1 on i1.Id = b.InputId1 left join d_Employee i2 on i2.Id = b.InputId2"
                       " left join d_Employee i3 on i3.Id = b.InputId3 left join d_Employee i4 on i4.Id = b.InputId4"
                       " where b.BilId = ?",
                   {Variant(id)});
}

// Returns the goods lines only: rows with a blank Gid are money lines, which loadAccountLines
// reads. An order line gives its own Rec as SOURCEBILCODE, the key by which the bill made from it
// later finds the order line again.
ResultSet loadLines(Session& s, long long id, long long type, bool draft)
{
    if (isOrder(type))
        return s.query(
            "select l.Rec as BILCODE, l.Gid as GID, g.PersonCode as GPERSONCODE, g.FullName as GFULLNAME,"
            " g.Standard as STANDARD, g.Type as TYPE, g.Area as AREA, g.Unit1 as UNIT1, g.Unit2 as UNIT2,"
            " g.UnitRate1 as UNITRATE1, g.BarCode as BARCODE, l.costkind as COSTKIND, l.Sid as SID,"
            " st.PersonCode as SPERSONCODE, st.FullName as SFULLNAME, l.Num as NUM, l.price as PRICE, l.Amount as AMOUNT,"
            " l.discount as DISCOUNT, l.DiscountPrice as DISCOUNTPRICE, l.discountAmount as DISCOUNTAMOUNT, l.tax as TAX,"
            " l.TaxPrice as TAXPRICE, l.TaxAmount as TAXAMOUNT, l.taxtotal as TAXTOTAL, l.costprice as COSTPRICE,"
            " l.costAmount as COSTAMOUNT, '否' as LARGESS, l.Block as BLOCK, l.ProDate as PRODATE, 0 as INVOCEAMOUNT,"
            " g.RetailPrice as RETAILPRICE, l.Rec as SOURCEBILCODE, l.Memo as MEMO, l.Kind as KIND, l.toNum as ToNum"
            " from d_OrderDetail l left join d_Goods g on g.Id = l.Gid left join d_Stock st on st.Id = l.Sid"
            " where l.BilId = ? and l.Gid <> '' order by l.Rec",
            {Variant(id)});
    const std::string table = draft ? "d_BakDly" : "d_BilDetail";
    // ToNum of a posted line is the quantity already returned, so 10 sold with ToNum 4 leaves 6 to
    // return. A draft line reports 0.
    const std::string toNum = draft ? "0" : "l.ToNum";
    return s.query(
        "select l.Rec as BILCODE, l.Gid as GID, g.PersonCode as GPERSONCODE, g.FullName as GFULLNAME,"
        " g.Standard as STANDARD, g.Type as TYPE, g.Area as AREA, g.Unit1 as UNIT1, g.Unit2 as UNIT2,"
        " g.UnitRate1 as UNITRATE1, g.BarCode as BARCODE, l.CostKind as COSTKIND, l.Sid as SID,"
        " st.PersonCode as SPERSONCODE, st.FullName as SFULLNAME, l.Num as NUM, l.Price as PRICE, l.Amount as AMOUNT,"
        " l.Discount as DISCOUNT, l.DiscountPrice as DISCOUNTPRICE, l.DiscountAmount as DISCOUNTAMOUNT, l.Tax as TAX,"
        " l.TaxPrice as TAXPRICE, l.TaxAmount as TAXAMOUNT, l.taxtotal as TAXTOTAL, l.CostPrice as COSTPRICE,"
        " l.CostAmount as COSTAMOUNT, case when l.largess = 1 then '是' else '否' end as LARGESS, l.Block as BLOCK,"
        " l.ProDate as PRODATE, l.InvoceAmount as INVOCEAMOUNT, g.RetailPrice as RETAILPRICE,"
        " l.SourceBilCode as SOURCEBILCODE, l.Memo as MEMO, l.Kind as KIND, " +
            toNum + " as ToNum from " + table +
            " l left join d_Goods g on g.Id = l.Gid left join d_Stock st on st.Id = l.Sid"
            " where l.Bilid = ? and l.Gid <> '' order by l.Rec",
        {Variant(id)});
}

// The account lines (not the discount line) or the discount line of a bill.
ResultSet loadAccountLines(Session& s, long long id, bool draft, bool discount)
{
    const std::string table = draft ? "d_BakDly" : "d_BilDetail";
    // The pattern is the discount account's root followed by "%", or empty when none is set up. An
    // empty pattern matches no line with an account, so "like" then yields nothing and "not like"
    // yields all the account lines.
    const std::string disc = DiscountAccountPattern(s);
    return s.query("select l.Bid as Bid, coalesce(a.FullName, '') as bFullName, l.Amount as Amount from " + table +
                       " l left join d_Bursary a on a.Id = l.Bid where l.Bilid = ? and l.Gid = '' and l.Bid <> ''"
                       " and l.Bid " + (discount ? "like" : "not like") + " ? order by l.Rec",
                   {Variant(id), Variant(disc)});
}

// Average unit cost of the goods in the warehouse (0 without stock).
double stockCost(Session& s, const std::string& gid, const std::string& sid)
{
    // A blank warehouse drops the SId condition and averages over all warehouses. The sums have no
    // grouping, so exactly one row comes back even without stock and rows[0] can be read
    // unchecked.
    const ResultSet r = s.query("select coalesce(sum(Num), 0), coalesce(sum(Amount), 0) from d_stockGoods where Gid = ?" +
                                    std::string(sid.empty() ? "" : " and SId = ?"),
                                sid.empty() ? std::vector<Variant>{Variant(gid)}
                                            : std::vector<Variant>{Variant(gid), Variant(sid)});
    const double n = procDouble(r.rows[0][0]), a = procDouble(r.rows[0][1]);
    // 4 pieces worth 50 give 12.5. The threshold keeps a zero or negative quantity, or a tiny
    // rounding remainder, from being used as divisor.
    return n > 1e-9 ? a / n : 0.0;
}

} // namespace

void RegisterBillProcedures(ProcedureRegistry& r)
{
    // Loads one part of a bill per call, chosen by @cMode: T the header, D the goods lines, A the
    // account lines, Y the discount line. C loads nothing and only reports the right. A refusal
    // returns viewRight's code without a result set.
    r.add({"d_LoadBil",
           {{"@BilId", DataType::Integer},
            {"@cMode", DataType::String, 1},
            {"@Biltype", DataType::Integer},
            {"@Eid", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@BilId"]);
               long long type = procInt(c["@Biltype"]);
               const std::string mode = UpperCase(procText(c["@cMode"]));
               const StoredBill b = findBill(s, id, type);
               // A caller that does not know the type passes 0, and the stored type then chooses
               // the queries below.
               if (b.found && type == 0)
                   type = b.type;
               // Has to stay ahead of the loaders, since none of them checks the operator again.
               if (const int rc = viewRight(s, b, procText(c["@Eid"])); rc != 0)
                   return rc;
               if (mode == "C")
                   return 0;
               if (mode == "T")
                   c.setResult(loadHeader(s, id, type));
               else if (mode == "D")
                   c.setResult(loadLines(s, id, type, b.draft));
               else if (mode == "A" || mode == "Y")
                   c.setResult(loadAccountLines(s, id, b.draft, mode == "Y"));
               return 0;
           },
           true});

    // The partner's last price and discount; without one, the preset of the
    // partner record (预设进价 / 预设售价, d_Utype.PriceKind): a supplier's
    // 0 or 1 the latest purchase price, 2 none; a client's the wholesale
    // price of its level (0 一级批发价 .. 4 五级批发价). Stock bills take
    // the stock cost. The discount is 1 unless the last price brings one.
    r.add({"D_bilgoodsprice",
           {{"@biltype", DataType::Integer},
            {"@Sid", DataType::String, 50},
            {"@Uid", DataType::String, 50},
            {"@GID", DataType::String, 50},
            {"@Price", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)},
            {"@DisCount", DataType::Float, 0, ParamDirection::Output, Variant(1.0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long type = procInt(c["@biltype"]);
               const std::string gid = procText(c["@GID"]), uid = procText(c["@Uid"]), sid = procText(c["@Sid"]);
               double price = 0, discount = 1;
               // Types above 14 skip both partner lookups even when a partner is given, so a stock
               // bill cannot pick up a partner's last price.
               const bool partnerPrices = type <= 14;
               const ResultSet last = partnerPrices && !uid.empty()
                                          ? s.query("select Price, disCount from d_Price where Gid = ? and Uid = ?",
                                                    {Variant(gid), Variant(uid)})
                                          : ResultSet();
               // Without a partner the preset is 0, which means the latest purchase price for
               // purchases and Price1 for sales.
               const long long preset =
                   partnerPrices && !uid.empty()
                       ? procInt(s.scalar("select PriceKind from d_Utype where Id = ?", {Variant(uid)}))
                       : 0;
               // A stored price of 0 or less counts as no last price, and its discount is then
               // ignored as well.
               if (!last.empty() && procDouble(last.rows[0][0]) > 0) {
                   price = procDouble(last.rows[0][0]);
                   discount = procDouble(last.rows[0][1]);
                   // A last price of 20 with discount 0 comes back as 20 and 1. Written as a
                   // negated comparison, the test also catches a value that is not a number.
                   if (!(discount > 0))
                       discount = 1;
               } else if (type == 1 || type == 2 || type == 3) {
                   if (preset != 2)
                       price = procDouble(s.scalar("select recBuyPrice from d_Goods where Id = ?", {Variant(gid)}));
               } else if (type == 11 || type == 12 || type == 13) {
                   // Presets 0 to 4 select columns Price1 to Price5, and anything else, such as 7,
                   // falls back to Price1. The range check matters because the level becomes part
                   // of a column name, which cannot be bound as a parameter.
                   const long long level = preset >= 0 && preset <= 4 ? preset + 1 : 1;
                   price = procDouble(s.scalar("select Price" + std::to_string(level) + " from d_Goods where Id = ?",
                                               {Variant(gid)}));
               } else if (type >= 21 && type <= 29) {
                   price = stockCost(s, gid, sid);
               }
               // Both values are set on every path, so the @Price passed in is overwritten. A type
               // with no rule above, such as 30, gets price 0 and discount 1.
               c.set("@Price", Variant(price));
               c.set("@DisCount", Variant(discount));
               return 0;
           },
           true});

    // Returns 0 when the operator is listed for exactly this type and level, otherwise -1. This is
    // stricter than viewRight, which accepts a reviewer of the type at any level.
    r.add({"d_BilCheckOne",
           {{"@Biltype", DataType::Integer}, {"@Level", DataType::Integer}, {"@Eid", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               const bool approves = !c.session()
                                          .scalar("select 1 from d_Bilcheck where Biltype = ? and Level = ? and Eid = ?",
                                                  {c["@Biltype"], c["@Level"], Variant(procText(c["@Eid"]))})
                                          .isEmptyOrNull();
               return approves ? 0 : -1;
           },
           true});

    // Stock alarm of goods about to be picked: "U" (stock goes up) -1 when
    // the stock has reached the upper limit; "D" -2 when it has fallen to the
    // lower limit. @Num the stock, @War the limit.
    r.add({"d_jxc_StockWarnOne",
           {{"@ckind", DataType::String, 1},
            {"@szSid", DataType::String, 50},
            {"@szGid", DataType::String, 50},
            {"@Num", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)},
            {"@War", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string gid = procText(c["@szGid"]), sid = procText(c["@szSid"]);
               const double stock = procDouble(s.scalar("select coalesce(sum(Num), 0) from d_stockGoods where Gid = ? and SId = ?",
                                                 {Variant(gid), Variant(sid)}));
               // Set before the limits are read, so the caller gets the stock even when no alarm
               // is defined for these goods.
               c.set("@Num", Variant(stock));
               const ResultSet w =
                   s.query("select UpLimit, DownLimit from d_StockWarn where Gid = ? and Sid = ?", {Variant(gid), Variant(sid)});
               if (w.empty())
                   return 0;
               // A limit of 0 or less is switched off. Reaching a limit already raises the alarm:
               // with an upper limit of 100, a stock of 100 returns -1 and sets @War to 100, while
               // 99 returns 0. Without an alarm @War keeps the value it came with.
               const double up = procDouble(w.rows[0][0]), down = procDouble(w.rows[0][1]);
               const std::string kind = UpperCase(procText(c["@ckind"]));
               if (kind == "U" && up > 0 && stock >= up) {
                   c.set("@War", Variant(up));
                   return -1;
               }
               if (kind == "D" && down > 0 && stock <= down) {
                   c.set("@War", Variant(down));
                   return -2;
               }
               return 0;
           },
           true});

    // Lists all money lines of a bill with their accounts, the discount line included, where
    // d_LoadBil separates the two.
    r.add({"d_AccountDetati",
           {{"@BilId", DataType::Integer}},
           {{"FullName", DataType::String, 100}, {"Amount", DataType::Float}},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@BilId"]);
               // The same rule as in findBill: Draft 2 has its lines in d_BilDetail, any other
               // value in d_BakDly.
               const bool posted = procInt(s.scalar("select Draft from d_Bilndx where BilId = ?", {Variant(id)})) == 2;
               // An account that has no d_Bursary record is shown by its id, so its amount still
               // has a label; loadAccountLines leaves that name blank.
               c.setResult(s.query(std::string("select coalesce(a.FullName, l.Bid), l.Amount from ") +
                                       (posted ? "d_BilDetail" : "d_BakDly") +
                                       " l left join d_Bursary a on a.Id = l.Bid where l.Bilid = ? and l.Gid = ''"
                                       " and l.Bid <> '' order by l.Rec",
                                   {Variant(id)}));
               return 0;
           },
           true});
}

namespace {
// Exists only for the side effect of its initialiser, which registers the procedures at start-up
// without an explicit call. Nothing reads the value, so removing it as unused would leave the
// procedures out of the global registry unless something else calls RegisterBillProcedures.
const bool registered = [] {
    RegisterBillProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
