#include "LedgerCiteProcedures.h"
#include "BillValueCheck.h"
#include "LedgerProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// The refusals of the cite procedures beyond the voucher store's own.
constexpr int kCiteNoBill = -1001;   // no posted bill of a type that makes vouchers, or an id that is no number
constexpr int kCiteCited = -4;       // the bill is in a voucher already
constexpr int kCiteNoLines = -1005;  // the voucher would have no line
constexpr int kCiteBadDate = -1006;  // the date is no date or lies outside the period, or a bill lies in another period
constexpr int kCiteRedAlone = -1007; // a red reversal whose original no voucher cites, cited without it

// A whole decimal integer (an optional sign, digits only).
bool citeParseId(const std::string& text, long long& out)
{
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18)
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (!(t[i] >= '0' && t[i] <= '9') && !(i == 0 && (t[i] == '-' || t[i] == '+') && t.size() > 1))
            return false;
    out = std::stoll(t);
    return true;
}

// The first leaf account under a role relation, else `fallback`.
std::string citeRoleLeaf(Session& s, const char* role, const char* fallback)
{
    const std::string root = LedgerRoleRoot(s, role);
    if (root.empty())
        return fallback;
    const std::string leaf = LedgerFirstLeaf(s, root);
    return leaf.empty() ? root : leaf;
}

void citeAdd(std::vector<CiteLine>& lines, const std::string& bid, const std::string& uid, double net,
             const std::string& eid = {}, const std::string& did = {})
{
    if (std::fabs(net) < 0.0000001)
        return;
    for (CiteLine& l : lines)
        if (l.bid == bid && l.uid == uid && l.eid == eid && l.did == did) {
            l.net += net;
            return;
        }
    lines.push_back({bid, uid, net, eid, did});
}

double citeSum(Session& s, const std::string& sql, long long id)
{
    return procDouble(s.scalar(sql, {Variant(id)}));
}

} // namespace

long long CiteVoucherType(Session& s, const std::vector<CiteLine>& lines)
{
    long long group = procInt(s.scalar("select SValue from d_SystemData where SName = 'counttype'"));
    if (group < 1 || group > 9)
        group = 1;
    bool dCash = false, dBank = false, lCash = false, lBank = false;
    for (const CiteLine& l : lines) {
        const std::string p = l.bid.substr(0, 10);
        const bool cash = p == "0000100003", bank = p == "0000100004";
        if (l.net > 0) {
            dCash = dCash || cash;
            dBank = dBank || bank;
        } else {
            lCash = lCash || cash;
            lBank = lBank || bank;
        }
    }
    const bool dAny = dCash || dBank, lAny = lCash || lBank;
    auto passes = [&](long long id) {
        switch (id) {
        case 1: return true;
        case 2: return dAny && !lAny;
        case 3: return lAny;
        case 4:
        case 9: return !lAny && !dAny;
        case 5: return dCash && !lAny;
        case 6: return lCash;
        case 7: return dBank && !dCash && !lAny;
        case 8: return lBank && !lCash;
        default: return false;
        }
    };
    const ResultSet types = s.query("select Id from d_cw_CountType where GroupNo = ? order by Id", {Variant(group)});
    for (const auto& row : types.rows)
        if (passes(procInt(row[0])))
            return procInt(row[0]);
    return types.empty() ? 1 : procInt(types.rows[0][0]);
}

namespace {

// The first day of the current year's books.
std::string citeYearStart(Session& s)
{
    return procText(s.scalar("select StartDate from d_MonthProc where period = 1"));
}

struct CiteBill {
    long long id = 0;
    int type = 0, period = 0;
    std::string number, date, summary, inputId, typeName;
    long long vchBilId = 0;
    bool makesVoucher = false;
    bool red = false;   // the red reversal of a bill
};

bool citeLoadBill(Session& s, long long id, CiteBill& b)
{
    const ResultSet r = s.query("select b.BilType, b.Period, b.Number, b.Date, b.Summary, b.InputId, b.VchBilId,"
                                " ifnull(t.CreateVoucher, 0), ifnull(t.Name, ''), b.Red from d_Bilndx b"
                                " left join d_Biltype t on t.Biltype = b.BilType where b.BilId = ? and b.Draft = 2",
                                {Variant(id)});
    if (r.empty())
        return false;
    const auto& row = r.rows[0];
    b.id = id;
    b.type = static_cast<int>(procInt(row[0]));
    b.period = static_cast<int>(procInt(row[1]));
    b.number = procText(row[2]);
    b.date = procText(row[3]);
    b.summary = procText(row[4]);
    b.inputId = procText(row[5]);
    b.vchBilId = procInt(row[6]);
    b.makesVoucher = procInt(row[7]) == 1;
    b.typeName = procText(row[8]);
    b.red = procText(row[9]) == "T";
    return true;
}

// Makes one voucher of `ids` dated `date` (in the bills' period, checked by
// the caller): the checks first, then the staged voucher is stored with the
// checks of a new voucher and every bill is marked with it. `number`
// receives the number of the bill a refusal concerns. The voucher's maker is
// the operator who cites (`maker`; the first bill's maker when none is
// given).
int citeMakeVoucher(Session& s, const std::vector<long long>& ids, const std::string& date, const std::string& maker,
                    std::string& number)
{
    std::vector<CiteBill> bills;
    std::set<long long> seen;
    // A bill of an earlier year that the year close kept open (unsettled)
    // is in the openings already, and its movements are gone.
    const std::string yearStart = citeYearStart(s);
    for (long long id : ids) {
        CiteBill b;
        if (!seen.insert(id).second)
            continue;
        if (!citeLoadBill(s, id, b) || !b.makesVoucher)
            return kCiteNoBill;
        if (b.date < yearStart) {
            number = b.number;
            return kCiteBadDate;
        }
        if (b.vchBilId != 0) {
            number = b.number;
            return kCiteCited;
        }
        bills.push_back(b);
    }
    if (bills.empty())
        return kCiteNoBill;
    std::vector<CiteLine> lines;
    for (const CiteBill& b : bills)
        CiteBillLines(s, b.id, lines);
    std::vector<CiteLine> kept;
    for (const CiteLine& l : lines)
        if (std::fabs(procRound2(l.net)) >= 0.005)
            kept.push_back({l.bid, l.uid, procRound2(l.net), l.eid, l.did});
    if (kept.empty()) {
        number = bills.front().number;
        return kCiteNoLines;
    }
    // A red reversal books the red image of its original's voucher: cited
    // while its original has none, the ledger would take back what it never
    // booked (an original left in a month closed since can be cited no
    // more, and its reversal then neither). With its original, or after it;
    // an original whose voucher would have no line has none to take back.
    for (const CiteBill& b : bills) {
        if (!b.red)
            continue;
        const ResultSet o = s.query("select o.BilId, o.VchBilId from d_Bilndx r join d_Bilndx o on o.BilId = r.RedBilId"
                                    " where r.BilId = ?",
                                    {Variant(b.id)});
        if (o.empty() || procInt(o.rows[0][1]) != 0 || seen.count(procInt(o.rows[0][0])))
            continue;
        std::vector<CiteLine> own;
        CiteBillLines(s, procInt(o.rows[0][0]), own);
        if (std::any_of(own.begin(), own.end(), [](const CiteLine& l) { return std::fabs(procRound2(l.net)) >= 0.005; })) {
            number = b.number;
            return kCiteRedAlone;
        }
    }
    const CiteBill& first = bills.front();
    std::string summary = first.typeName + " " + first.number;
    if (bills.size() > 1)
        summary += "等" + std::to_string(bills.size()) + "张";
    const long long period = procInt(
        s.scalar("select period from d_MonthProc where StartDate <= ? and EndDate >= ? and period between 1 and 12"
                 " order by period limit 1",
                 {Variant(date), Variant(date)}));
    s.savepoint("karst_cite");
    int rc = 0;
    try {
        s.exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, InPutId, draft,"
               " sheet) values (81, '0', ?, ?, ?, ?, 0, ?, ?, 3, ?)",
               {Variant(first.id), Variant(date), Variant(summary), Variant(CiteVoucherType(s, kept)), Variant(period),
                Variant(maker.empty() ? first.inputId : maker), Variant(static_cast<long long>(bills.size()))});
        const long long vid = procInt(s.scalar("select max(BilId) from d_CW_Bilndx"));
        // Returns make the red image of the voucher of a sale or a purchase,
        // and a red reversal that of its bill's voucher (a reversed return
        // the sale's or purchase's own sides again): every line on the side
        // it has there, with a negative amount.
        const bool redImage = std::all_of(bills.begin(), bills.end(), [](const CiteBill& b) {
            return (b.type == 3 || b.type == 13) != b.red;
        });
        for (const CiteLine& l : kept) {
            double debit = 0, lend = 0;
            LedgerLineSides(l.bid, redImage ? -l.net : l.net, false, debit, lend);
            if (redImage) {
                debit = debit == 0 ? 0 : -debit;
                lend = lend == 0 ? 0 : -lend;
            }
            s.exec("insert into d_cw_BakDly (BilId, Bid, Uid, Eid, Did, Biltype, DATE, period, debit, lend, memo, Amount)"
                   " values (?, ?, ?, ?, ?, 81, ?, ?, ?, ?, ?, ?)",
                   {Variant(vid), Variant(l.bid), Variant(l.uid), Variant(l.eid), Variant(l.did), Variant(date),
                    Variant(period), Variant(debit), Variant(lend), Variant(summary), Variant(std::fabs(l.net))});
        }
        rc = LedgerStoreStaged(s, vid);
        if (rc == 0)
            for (const CiteBill& b : bills)
                s.exec("update d_Bilndx set VchBilId = ? where BilId = ?", {Variant(vid), Variant(b.id)});
    } catch (...) {
        s.rollbackToSavepoint("karst_cite");
        s.releaseSavepoint("karst_cite");
        throw;
    }
    if (rc != 0) {
        s.rollbackToSavepoint("karst_cite");
        number = first.number;
    }
    s.releaseSavepoint("karst_cite");
    return rc;
}

} // namespace

bool CiteBillLines(Session& s, long long id, std::vector<CiteLine>& lines)
{
    CiteBill b;
    if (!citeLoadBill(s, id, b))
        return false;
    const std::string stock = citeRoleLeaf(s, "库存商品", "0000100001");
    const std::string ar = citeRoleLeaf(s, "应收账款", "0000100005");
    const std::string ap = citeRoleLeaf(s, "应付账款", "0000200001");
    std::vector<CiteLine> own;

    const double stockValue = citeSum(s, "select sum(Amount) from d_StockMove where BilId = ?", id);
    citeAdd(own, stock, "", stockValue);
    const double held1 = citeSum(s, "select sum(CostAmount) from d_CommissionMove where BilId = ? and Type = 1", id);
    const double held2 = citeSum(s, "select sum(CostAmount) from d_CommissionMove where BilId = ? and Type = 2", id);
    citeAdd(own, citeRoleLeaf(s, "受托代销商品", "0000100020"), "", held1);
    citeAdd(own, citeRoleLeaf(s, "委托代销商品", "0000100019"), "", held2);
    // Goods received on consignment are the consignor's: 代销商品款 stands
    // against 受托代销商品 at the same value whichever bill moves it, so
    // the two net to nothing in the stock of the balance sheet.
    const std::string owedForHeld = citeRoleLeaf(s, "代销商品款", "0000200012");
    citeAdd(own, owedForHeld, "", -held1);
    // A partner's line carries the bill's employee and department, so that
    // the receivables and payables can be read by salesman and department.
    const ResultSet who = s.query("select Eid, Did from d_Bilndx where BilId = ?", {Variant(id)});
    const std::string eid = who.empty() ? std::string() : procText(who.rows[0][0]);
    const std::string did = who.empty() ? std::string() : procText(who.rows[0][1]);
    for (const auto& row : s.query("select Uid, sum(YSAmount), sum(YFAmount) from d_ArapMove where BilId = ? group by Uid"
                                   " order by min(Rec)",
                                   {Variant(id)})
                               .rows) {
        citeAdd(own, ar, procText(row[0]), procDouble(row[1]), eid, did);
        citeAdd(own, ap, procText(row[0]), -procDouble(row[2]), eid, did);
    }
    const int t = b.type;
    const bool moneyIn = t == 3 || t == 12 || t == 14 || t == 53;
    const bool moneyOut = t == 2 || t == 4 || t == 13 || t == 43;
    if (moneyIn || moneyOut) {
        // The account lines are the lines without goods that name an
        // account, as the posting reads them (a bill window stores them with
        // the line kind of its goods lines).
        for (const auto& row : s.query("select Bid, Amount from d_BilDetail where Bilid = ? and Gid = '' and Bid <> ''"
                                       " order by Rec",
                                       {Variant(id)})
                                   .rows) {
            // The discount line (优惠) stands for money the partner no
            // longer pays or is paid: it is booked on its own account on the
            // side of the money, so the goods, the tax and the revenue keep
            // the figures of the bill's lines.
            const std::string bid = procText(row[0]);
            const double amount = procDouble(row[1]);
            citeAdd(own, bid, "", moneyIn ? amount : -amount);
        }
    }
    const double tax = citeSum(s, "select sum(taxtotal) from d_BilDetail where Bilid = ? and Gid <> ''", id);
    if (t == 2 || t == 3 || t == 43)
        citeAdd(own, citeRoleLeaf(s, "进项税额", "000020000700001"), "", t == 3 ? -tax : tax);
    else if (t == 12 || t == 53 || t == 13)
        citeAdd(own, citeRoleLeaf(s, "销项税额", "000020000700002"), "", t == 13 ? tax : -tax);
    const std::string cost = citeRoleLeaf(s, "主营业务成本", "0000400001");
    if (t == 12 || t == 13)
        citeAdd(own, cost, "", -stockValue);
    else if (t == 53)
        citeAdd(own, cost, "", -held2);

    const char* restRole = "待处理财产损溢";
    const char* restId = "0000100018";
    if (t == 12 || t == 13 || t == 53) {
        restRole = "主营业务收入";
        restId = "0000300001";
    } else if (t == 24) {
        restRole = "营业外收入";
        restId = "0000300005";
    } else if (t == 25) {
        restRole = "营业费用";
        restId = "0000400006";
    } else if (t == 43) {
        // What the consignor is owed for the goods settled, less the tax,
        // is the cost of the consigned goods sold.
        restRole = "主营业务成本";
        restId = "0000400001";
    } else if (t >= 41 && t <= 44) {
        restRole = "代销商品款";
        restId = "0000200012";
    }
    double net = 0;
    for (const CiteLine& l : own)
        net += l.net;
    citeAdd(own, citeRoleLeaf(s, restRole, restId), "", -procRound2(net));
    for (const CiteLine& l : own)
        citeAdd(lines, l.bid, l.uid, l.net, l.eid, l.did);
    return true;
}

void RegisterLedgerCiteProcedures(ProcedureRegistry& r)
{
    // The posted bills of types that make vouchers and that no voucher
    // cites yet; the result is the number of periods the list spans.
    r.add({"d_Cw_GetCiteBil",
           {{"@szBEGINDate", DataType::String, 30},
            {"@szENDDate", DataType::String, 30},
            {"@szBiltype", DataType::String, 50},
            {"@szEID", DataType::String, 50},
            {"@szUID", DataType::String, 50},
            {"@szDID", DataType::String, 50},
            {"@szBilNum", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               std::string where = "b.Draft = 2 and b.VchBilId = 0 and t.CreateVoucher = 1 and b.Date >= ?";
               std::vector<Variant> p{Variant(citeYearStart(s))};
               auto date = [&](const char* arg, const char* op) {
                   std::string d = StringReplace(procText(c[arg]), "/", "-", true, false);
                   if (d.size() > 10)
                       d = d.substr(0, 10);
                   if (procCalendarDate(d)) {
                       where += std::string(" and b.Date ") + op + " ?";
                       p.push_back(Variant(d));
                   }
               };
               date("@szBEGINDate", ">=");
               date("@szENDDate", "<=");
               // The bill type comes as its number or as its id in the bill
               // type tree; empty, "0" and "00000" mean every type.
               const std::string type = procText(c["@szBiltype"]);
               if (!type.empty() && type != "0" && type != "00000") {
                   // Purchases come with their returns, sales with theirs;
                   // the window's display filter may hide the returns.
                   const long long number = procInt(s.scalar(
                       "select Biltype from d_Biltype where DD = ? or cast(Biltype as text) = ? order by Biltype limit 1",
                       {Variant(type), Variant(type)}));
                   where += " and b.BilType in (?, ?)";
                   p.push_back(Variant(number));
                   p.push_back(Variant(number == 2 ? 3LL : number == 12 ? 13LL : number));
               }
               const struct {
                   const char* arg;
                   const char* column;
               } records[] = {{"@szEID", "b.Eid"}, {"@szUID", "b.Uid"}, {"@szDID", "b.Did"}};
               for (const auto& rec : records) {
                   const std::string v = procText(c[rec.arg]);
                   if (v.empty() || v == "0" || v == "00000")
                       continue;
                   where += std::string(" and (") + rec.column + " = ? or substr(" + rec.column + ", 1, ?) = ?)";
                   p.push_back(Variant(v));
                   p.push_back(Variant(static_cast<long long>(v.size())));
                   p.push_back(Variant(v));
               }
               const std::string number = procText(c["@szBilNum"]);
               if (!number.empty() && number != "0") {
                   where += " and instr(b.Number, ?) > 0";
                   p.push_back(Variant(number));
               }
               const ResultSet rows = s.query(
                   "select b.Date as Date, b.Number as Number, b.Summary as Summary, ifnull(u.FullName, '') as UName,"
                   " ifnull(e.FullName, '') as EName, ifnull(d.FullName, '') as DName, b.Amount as Amount, b.Red as Red,"
                   " b.RedOld as RedOld, b.BilId as BilID, b.BilType as BilType, b.Period as period"
                   " from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType"
                   " left join d_Utype u on u.Id = b.Uid and b.Uid <> '' left join d_Employee e on e.Id = b.Eid and b.Eid <> ''"
                   " left join d_Department d on d.Id = b.Did and b.Did <> ''"
                   " where " + where + " order by b.Date, b.BilId",
                   p);
               std::set<long long> periods;
               for (const auto& row : rows.rows)
                   periods.insert(procInt(row[11]));
               c.setResult(rows);
               return static_cast<int>(periods.size());
           },
           true});

    // The voucher of one bill, dated the bill's date. @szBIDo gets the
    // bill's number on a refusal.
    r.add({"D_Cw_CreateAccount",
           {{"@nBilID", DataType::String, 30},
            {"@szBIDo", DataType::String, 255, ParamDirection::InputOutput},
            {"@InPutID", DataType::String, 50, ParamDirection::Input, Variant("")}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               long long id = 0;
               if (!citeParseId(procText(c["@nBilID"]), id))
                   return kCiteNoBill;
               CiteBill b;
               if (!citeLoadBill(s, id, b))
                   return kCiteNoBill;
               std::string number;
               const int rc = citeMakeVoucher(s, {id}, b.date, procText(c["@InPutID"]), number);
               c.set("@szBIDo", Variant(rc == 0 ? std::string() : number));
               return rc;
           }});

    // One voucher of several bills ("id,id,..."), dated @szDate within
    // period @nPeriod, where every bill must lie.
    r.add({"D_Cw_CreateCiteAccount",
           {{"@szBilID", DataType::String, 8000},
            {"@szDate", DataType::String, 30},
            {"@szBilNumber", DataType::String, 255, ParamDirection::InputOutput},
            {"@nPeriod", DataType::Integer},
            {"@InPutID", DataType::String, 50, ParamDirection::Input, Variant("")}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               c.set("@szBilNumber", Variant(std::string()));
               std::vector<long long> ids;
               for (const std::string& part : SplitString(procTextUntrimmed(c["@szBilID"]), ',')) {
                   long long id = 0;
                   if (!citeParseId(part, id))
                       return kCiteNoBill;
                   ids.push_back(id);
               }
               if (ids.empty())
                   return kCiteNoBill;
               const std::string date = StringReplace(procText(c["@szDate"]), "/", "-", true, false);
               const long long period = procInt(c["@nPeriod"]);
               if (!procCalendarDate(date))
                   return kCiteBadDate;
               const ResultSet pr = s.query("select StartDate, EndDate from d_MonthProc where period = ?", {Variant(period)});
               if (pr.empty() || date < procText(pr.rows[0][0]) || date > procText(pr.rows[0][1]))
                   return kCiteBadDate;
               for (long long id : ids) {
                   CiteBill b;
                   if (citeLoadBill(s, id, b) && b.period != period) {
                       c.set("@szBilNumber", Variant(b.number));
                       return kCiteBadDate;
                   }
               }
               std::string number;
               const int rc = citeMakeVoucher(s, ids, date, procText(c["@InPutID"]), number);
               c.set("@szBilNumber", Variant(rc == 0 ? std::string() : number));
               return rc;
           }});
}

namespace {
const bool ledgerCiteRegistered = [] {
    RegisterLedgerCiteProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
