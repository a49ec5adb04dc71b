// The trade books' procedures. They read the posted books (d_StockMove,
// d_stockGoods, d_BilDetail, d_ArapMove, d_Gathering, d_view_VchBalance) and
// the orders (d_Order, d_OrderDetail, toNum = the quantity executed), and
// write only the stock counts (d_CheckCount, d_checkCountDetail), invoices
// (d_Invoice) and the orders' state. Values from the client are always
// bound, never pasted into SQL.
//
// Ids hold digits only, so a record's subtree is the ids between id and
// id + "~"; an empty id or "00000" means every record.
#include "TradeBookProcedures.h"
#include "ProcedureValues.h"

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

bool tbAll(const std::string& id) { return id.empty() || id == "00000" || id == "0"; }

std::string tbSubtree(const char* col, const std::string& id, std::vector<Variant>& args)
{
    if (tbAll(id))
        return {};
    args.emplace_back(id);
    args.emplace_back(id + "~");
    return std::string(" and ") + col + " >= ? and " + col + " < ?";
}

Column tbCol(const char* name, DataType t = DataType::String) { return Column{name, t, 0}; }
Column tbNum(const char* name) { return Column{name, DataType::Float, 0}; }
Column tbInteger(const char* name) { return Column{name, DataType::Integer, 0}; }

ParamDef tbStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}
ParamDef tbIntIn(const char* name) { return ParamDef{name, DataType::Integer, 0, ParamDirection::Input, Variant(0)}; }
ParamDef tbFloatIn(const char* name) { return ParamDef{name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)}; }

// ---- stock counts -------------------------------------------------------------------------

// The lock of a count: Tag 1 while a count window holds it, the holder kept
// in ModiEId. Taking it is one conditional update, so two operators can
// never both get it; its holder may take it again (a window reopened).
int tbSaveCheckCount(ProcCall& c)
{
    Session& s = c.session();
    const std::string kind = procText(c["@cKind"]);
    const long long mid = procInt(c["@MID"]);
    std::string op = procText(c["@ModiEId"]);
    if (op.empty())
        op = procText(c["@EId"]);
    if (kind == "A") {
        const std::string sid = procText(c["@Sid"]);
        if (sid.empty() || procText(c["@Date"]).empty())
            return -2;
        s.exec("insert into d_CheckCount (FullName, Sid, Date, EId, ModiDate, ModiEId, Memo, Tag)"
               " values (?, ?, ?, ?, ?, ?, ?, 0)",
               {Variant(procText(c["@FullName"])), Variant(sid), Variant(procText(c["@Date"])), Variant(procText(c["@EId"])),
                Variant(procText(c["@ModiDate"])), Variant(procText(c["@EId"])), Variant(procText(c["@Memo"]))});
        c.set("@MID", Variant(static_cast<long long>(s.lastIdentity())));
        return 0;
    }
    if (mid <= 0 || s.scalar("select Mid from d_CheckCount where Mid = ?", {Variant(mid)}).isEmptyOrNull())
        return -2;
    const std::string freeOrMine = " and (Tag = 0 or ModiEId = ?)";
    if (kind == "C") {
        s.exec("update d_CheckCount set Tag = 1, ModiEId = ? where Mid = ?" + freeOrMine,
               {Variant(op), Variant(mid), Variant(op)});
        return s.lastRowsAffected() == 1 ? 0 : -1;
    }
    if (kind == "R") {
        s.exec("update d_CheckCount set Tag = 0 where Mid = ? and ModiEId = ?", {Variant(mid), Variant(op)});
        return 0;
    }
    if (kind == "E") {
        const std::string name = procText(c["@FullName"]);
        const std::string memo = procText(c["@Memo"]);
        s.exec("update d_CheckCount set ModiDate = ?, ModiEId = ?,"
               " FullName = case when ? = '' then FullName else ? end,"
               " Memo = case when ? = '' then Memo else ? end where Mid = ?" +
                   freeOrMine,
               {Variant(procText(c["@ModiDate"])), Variant(op), Variant(name), Variant(name), Variant(memo), Variant(memo),
                Variant(mid), Variant(op)});
        return s.lastRowsAffected() == 1 ? 0 : -1;
    }
    if (kind == "D") {
        // A held count is never deleted, not even by its holder from the
        // list while its window still has it open.
        s.exec("delete from d_CheckCount where Mid = ? and Tag = 0", {Variant(mid)});
        if (s.lastRowsAffected() != 1)
            return -1;
        s.exec("delete from d_checkCountDetail where Mid = ?", {Variant(mid)});
        return 0;
    }
    return -3;
}

int tbSaveCheckCountDetail(ProcCall& c)
{
    Session& s = c.session();
    const long long mid = procInt(c["@MID"]);
    const std::string gid = procText(c["@Gid"]);
    if (mid <= 0 || gid.empty() || s.scalar("select Mid from d_CheckCount where Mid = ?", {Variant(mid)}).isEmptyOrNull())
        return -1;
    s.exec("insert into d_checkCountDetail (Mid, Gid, Block, BlockNo, Num, CNum, Price, CostKind, OutDate, Date)"
           " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {Variant(mid), Variant(gid), Variant(procText(c["@Block"])), Variant(procInt(c["@BlockNo"])),
            Variant(procFloat(c["@Num"])), Variant(procFloat(c["@CNum"])), Variant(procFloat(c["@Price"])),
            Variant(procInt(c["@CostKind"])), Variant(procText(c["@OutDate"])), Variant(procText(c["@Date"]))});
    return 0;
}

// A count's lines replaced as a whole in one transaction: "@szLines" holds
// one line per goods, "Gid<TAB>Num<TAB>CNum<TAB>Price", separated by line
// breaks. Every line is read before anything is written, so that a bad line
// leaves the stored lines as they were (-2); -1 for a count that is gone.
int tbSaveCheckCountLines(ProcCall& c)
{
    Session& s = c.session();
    const long long mid = procInt(c["@MID"]);
    if (mid <= 0 || s.scalar("select Mid from d_CheckCount where Mid = ?", {Variant(mid)}).isEmptyOrNull())
        return -1;
    struct Line {
        std::string gid;
        double num, cnum, price;
    };
    std::vector<Line> lines;
    const std::string text = c["@szLines"].toString();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        if (Trim(row).empty())
            continue;
        std::vector<std::string> f;
        for (std::size_t p = 0;;) {
            const std::size_t tab = row.find('\t', p);
            f.push_back(row.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
            if (tab == std::string::npos)
                break;
            p = tab + 1;
        }
        double v[3];
        if (f.size() != 4 || Trim(f[0]).empty())
            return -2;
        for (int i = 0; i < 3; ++i)
            if (!TryStrToFloat(Trim(f[static_cast<std::size_t>(i) + 1]), v[i]) || !std::isfinite(v[i]))
                return -2;
        lines.push_back({Trim(f[0]), v[0], v[1], v[2]});
    }
    const std::string date = procText(c["@Date"]);
    s.exec("delete from d_checkCountDetail where Mid = ?", {Variant(mid)});
    for (const Line& l : lines)
        s.exec("insert into d_checkCountDetail (Mid, Gid, Block, BlockNo, Num, CNum, Price, CostKind, OutDate, Date)"
               " values (?, ?, '', 0, ?, ?, ?, 0, '', ?)",
               {Variant(mid), Variant(l.gid), Variant(l.num), Variant(l.cnum), Variant(l.price), Variant(date)});
    return 0;
}

int tbCheckCountDetail(ProcCall& c)
{
    Session& s = c.session();
    const std::string kind = procText(c["@cKind"]);
    if (kind == "G") {
        // With a date the goods come with their stock on that day (the
        // current stock less what moved after it, the openings lying before
        // every day), in the one call.
        const std::string sid = procText(c["@Sid"]);
        const std::string date = procText(c["@szDate"]);
        std::vector<Variant> args;
        std::string num = "coalesce(k.Num, 0)", amount = "coalesce(k.Amount, 0)";
        if (!date.empty()) {
            const char* later = " from d_StockMove m where m.Sid = ? and m.Gid = g.Id and m.Date > ? and m.BilType <> 0), 0)";
            num += std::string(" - coalesce((select sum(m.Num)") + later;
            amount += std::string(" - coalesce((select sum(m.Amount)") + later;
            args = {Variant(sid), Variant(date), Variant(sid), Variant(date)};
        }
        args.emplace_back(sid);
        const std::string where = tbSubtree("g.Id", procText(c["@Gid"]), args);
        ResultSet rs = s.query(
            "select g.Id, g.PersonCode, g.FullName, g.Standard, g.Type, g.Area, g.Unit1, g.Unit2, g.UnitRate1, " + num +
                ", " + amount +
                " from d_Goods g left join d_stockGoods k on k.Gid = g.Id"
                " and k.SId = ? where g.SonNum = 0 and g.deleted = 0" +
                where + " order by g.Id",
            args);
        rs.columns = {tbCol("ID"), tbCol("PersonCode"), tbCol("FullName"), tbCol("Standard"), tbCol("Type"),
                      tbCol("Area"), tbCol("Unit1"), tbCol("Unit2"), tbNum("UnitRate1"), tbNum("Num"), tbNum("Amount")};
        c.setResult(std::move(rs));
        return 0;
    }
    ResultSet rs = s.query(
        "select g.PersonCode, g.FullName, g.Standard, g.Type, g.Area, g.Unit1, g.Unit2, g.UnitRate1, d.Num, d.Price,"
        " d.CNum, d.CNum - d.Num, d.Date, d.Gid from d_checkCountDetail d left join d_Goods g on g.Id = d.Gid"
        " where d.Mid = ? order by d.Rec",
        {Variant(procInt(c["@nMid"]))});
    rs.columns = {tbCol("PersonCode"), tbCol("FullName"), tbCol("Standard"), tbCol("Type"), tbCol("Area"),
                  tbCol("Unit1"), tbCol("Unit2"), tbNum("UnitRate1"), tbNum("Num"), tbNum("Price"), tbNum("CNum"),
                  tbNum("YKNum"), tbCol("Date"), tbCol("GID")};
    c.setResult(std::move(rs));
    return 0;
}

int tbCheckCountNum(ProcCall& c)
{
    const ResultSet rs = c.session().query(
        "select coalesce(sum(Num), 0), coalesce(sum(Amount), 0) from d_StockMove where Sid = ? and Gid = ? and Date > ?"
        " and BilType <> 0",
        {Variant(procText(c["@szSid"])), Variant(procText(c["@szGid"])), Variant(procText(c["@szDate"]))});
    c.set("@Num", rs.rows.empty() ? Variant(0.0) : rs.rows[0][0]);
    c.set("@Amount", rs.rows.empty() ? Variant(0.0) : rs.rows[0][1]);
    return 0;
}

// ---- purchase advice ----------------------------------------------------------------------

// Days between two ISO dates, both counted; 1 at least.
long long tbDays(const std::string& from, const std::string& to)
{
    auto serial = [](const std::string& d) -> long long {
        if (d.size() < 10)
            return 0;
        int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
        // days from civil (proleptic Gregorian)
        y -= m <= 2;
        const long long era = (y >= 0 ? y : y - 399) / 400;
        const long long yoe = y - era * 400;
        const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    const long long n = serial(to) - serial(from) + 1;
    return n < 1 ? 1 : n;
}

// Per goods: the period's sales (sales and consignment settlements less
// returns) per day, the need of its safety days, less the stock and what
// open purchase orders still bring, rounded up.
int tbGetAdvise(ProcCall& c)
{
    Session& s = c.session();
    const std::string from = procText(c["@startDay"]);
    const std::string to = procText(c["@EndDay"]);
    std::vector<Variant> args{Variant(from), Variant(to)};
    std::string where = tbSubtree("g.Id", procText(c["@GId"]), args);
    where += tbSubtree("g.Uid", procText(c["@UId"]), args);
    const ResultSet rs = s.query(
        "select coalesce(u.FullName, ''), g.PersonCode, g.FullName, g.SafeDay, g.recBuyPrice, g.Uid, g.Id,"
        " coalesce((select sum(case when d.BilType = 13 then -d.Num else d.Num end) from d_BilDetail d"
        "   where d.Gid = g.Id and d.BilType in (12, 13, 53) and d.Date >= ?1 and d.Date <= ?2), 0),"
        " coalesce((select sum(k.Num) from d_stockGoods k where k.Gid = g.Id), 0),"
        " coalesce((select sum(case when o.Num > o.toNum then o.Num - o.toNum else 0 end) from d_OrderDetail o"
        "   join d_Order h on h.BilId = o.BilId where o.Gid = g.Id and h.BilType = 1 and h.orderover = 0), 0)"
        " from d_Goods g left join d_Utype u on u.Id = g.Uid where g.SonNum = 0 and g.deleted = 0" +
            where + " order by g.Uid, g.Id",
        args);
    const double days = static_cast<double>(tbDays(from, to));
    ResultSet out;
    for (const auto& r : rs.rows) {
        const double saleNum = procFloat(r[7]);
        const double daySale = saleNum / days;
        const double safeDay = procFloat(r[3]);
        const double safeNum = daySale * safeDay;
        const double stockNum = procFloat(r[8]);
        const double orderNum = procFloat(r[9]);
        const double need = safeNum - stockNum - orderNum;
        const double advise = need > 1e-9 ? std::ceil(need - 1e-9) : 0.0;
        out.rows.push_back({r[0], r[1], r[2], Variant(saleNum), Variant(daySale), Variant(safeDay), Variant(safeNum),
                            Variant(stockNum), Variant(orderNum), Variant(advise), r[4], r[5], r[6]});
    }
    out.columns = c.definition().resultColumns;
    c.setResult(std::move(out));
    return 0;
}

// ---- receivables and payables -------------------------------------------------------------

// The bill types that raise a partner's balance: sales and consignment
// settlements for receivables, purchases and received-consignment
// settlements for payables. Everything else lowers it.
const char* tbRaising(bool receivable) { return receivable ? "(12, 53)" : "(2, 43)"; }

struct TbArap {
    double qc = 0, debit = 0, credit = 0;
};

// Per unit: opening (before the start date, the openings always), raises
// and lowers within the period.
std::map<std::string, TbArap> tbArapByUnit(Session& s, bool receivable, const std::string& from, const std::string& to)
{
    const std::string amt = receivable ? "YSAmount" : "YFAmount";
    const std::string raising = tbRaising(receivable);
    const ResultSet rs = s.query(
        "select Uid,"
        " sum(case when BilType = 0 or Date < ?1 then " + amt + " else 0 end),"
        " sum(case when BilType <> 0 and Date >= ?1 and Date <= ?2 and BilType in " + raising + " then " + amt +
            " else 0 end),"
        " sum(case when BilType <> 0 and Date >= ?1 and Date <= ?2 and BilType not in " + raising + " then -" + amt +
            " else 0 end)"
        " from d_ArapMove group by Uid",
        {Variant(from), Variant(to)});
    std::map<std::string, TbArap> out;
    for (const auto& r : rs.rows)
        out[procText(r[0])] = TbArap{procFloat(r[1]), procFloat(r[2]), procFloat(r[3])};
    return out;
}

int tbApapBook(ProcCall& c)
{
    Session& s = c.session();
    const bool receivable = procText(c["@mode"]) == "1";
    const bool list = procInt(c["@islie"]) == 1;
    const std::string uid = procText(c["@UId"]);
    const auto moves = tbArapByUnit(s, receivable, procText(c["@szBeginDate"]), procText(c["@szEndDate"]));
    const std::string limitCol = receivable ? "YSlimit" : "YFlimit";
    std::vector<Variant> args;
    // 停用 units come too: one is left out only when it has no figures.
    std::string sql = "select Id, ParId, SonNum, PersonCode, FullName, " + limitCol + ", deleted from d_Utype where 1 = 1";
    if (list) {
        sql += " and SonNum = 0" + tbSubtree("Id", uid, args);
    } else {
        sql += " and ParId = ?";
        args.emplace_back(tbAll(uid) ? std::string("00000") : uid);
    }
    const ResultSet units = s.query(sql + " order by Id", args);
    // A unit's balance at the end (its raises and lowers are in its side's
    // sense) and what it stands above a limit.
    auto closing = [](const TbArap& m) { return m.qc + m.debit - m.credit; };
    auto excess = [](double qm, double limit) { return limit > 0 && qm > limit ? qm - limit : 0.0; };
    std::map<std::string, double> limits;
    for (const auto& r : s.query("select Id, " + limitCol + " from d_Utype where SonNum = 0 and " + limitCol + " > 0").rows)
        limits[procText(r[0])] = procFloat(r[1]);
    ResultSet out;
    for (const auto& r : units.rows) {
        const std::string id = procText(r[0]);
        const double limit = procFloat(r[5]);
        TbArap sum;
        double caoEr = 0;
        if (procInt(r[2]) == 0) {
            if (auto it = moves.find(id); it != moves.end())
                sum = it->second;
            caoEr = excess(closing(sum), limit);
        } else {
            // A class is over its credit by what its members are over theirs.
            const std::string hi = id + "~";
            for (auto it = moves.lower_bound(id); it != moves.end() && it->first < hi; ++it) {
                sum.qc += it->second.qc;
                sum.debit += it->second.debit;
                sum.credit += it->second.credit;
                if (auto l = limits.find(it->first); l != limits.end())
                    caoEr += excess(closing(it->second), l->second);
            }
        }
        double debit = receivable ? sum.debit : sum.credit;    // lowering a payable is a debit
        double credit = receivable ? sum.credit : sum.debit;
        const double qm = closing(sum);
        if (procInt(r[6]) != 0 && std::fabs(sum.qc) < 0.005 && std::fabs(debit) < 0.005 && std::fabs(credit) < 0.005 &&
            std::fabs(qm) < 0.005)
            continue;
        out.rows.push_back({r[0], r[1], r[2], r[3], r[4], Variant(sum.qc), Variant(debit), Variant(credit), Variant(qm),
                            Variant(limit), Variant(caoEr)});
    }
    out.columns = c.definition().resultColumns;
    c.setResult(std::move(out));
    return 0;
}

int tbApapDetail(ProcCall& c)
{
    const bool receivable = procInt(c["@mode"]) == 1;
    const std::string amt = receivable ? "m.YSAmount" : "m.YFAmount";
    const std::string raising = tbRaising(receivable);
    const std::string debit = receivable ? "in" : "not in";
    std::vector<Variant> args{Variant(procText(c["@szBeginDate"])), Variant(procText(c["@szEndDate"]))};
    const std::string where = tbSubtree("m.Uid", procText(c["@UID"]), args);
    // A red reversal stays in its original's column with a negative amount:
    // the column follows the bill type, the sign the movement.
    ResultSet rs = c.session().query(
        "select m.Period, m.Date, coalesce(b.Number, ''), coalesce(b.Summary, ''), coalesce(u.FullName, ''),"
        " coalesce(t.Name, ''),"
        " case when m.BilType " + debit + " " + raising + " then " + (receivable ? "" : "-") + amt + " else 0 end,"
        " case when m.BilType " + debit + " " + raising + " then 0 else " + (receivable ? "-" : "") + amt + " end,"
        " coalesce(b.Red, 'F'), coalesce(b.RedOld, 'F'), m.BilId"
        " from d_ArapMove m left join d_Bilndx b on b.BilId = m.BilId left join d_Utype u on u.Id = m.Uid"
        " left join d_Biltype t on t.Biltype = m.BilType"
        " where m.BilType <> 0 and m.Date >= ? and m.Date <= ? and " + amt + " <> 0" + where +
            " order by m.Period, m.Date, m.BilId, m.Rec",
        args);
    c.setResult(std::move(rs));
    return 0;
}

// ---- bill balances --------------------------------------------------------------------------

int tbBalanceQuery(ProcCall& c)
{
    const bool sales = procText(c["@ckind"]) == "S";
    std::vector<Variant> args{Variant(procText(c["@StartDate"])), Variant(procText(c["@EndDate"]))};
    const std::string where = tbSubtree("b.Uid", procText(c["@Uid"]), args);
    // Amount and settlements in the bill's own sense (d_view_VchBalance);
    // BackAmount the returns made from the bill.
    ResultSet rs = c.session().query(
        std::string("select coalesce(t.Name, ''), v.NUMBER, coalesce(e.FullName, ''), coalesce(u.FullName, ''), v.Date,"
                    " v.summary, v.Amount - v.BalanceAmount, v.Biltype, v.Amount,"
                    " coalesce((select sum(r.Amount) from d_Bilndx r where r.SourceBilid = v.BilId"
                    "   and r.BilType = ") +
            (sales ? "13" : "3") +
            " and r.Draft = 2 and r.Red = 'F' and r.RedOld = 'F'), 0),"
            " v.BilId, v.Uid from d_view_VchBalance v join d_Bilndx b on b.BilId = v.BilId"
            " left join d_Employee e on e.Id = b.Eid left join d_Utype u on u.Id = v.Uid"
            " left join d_Biltype t on t.Biltype = v.Biltype"
            " where v.Biltype in " +
            (sales ? "(12, 13, 53)" : "(2, 3, 43)") + " and v.Date >= ? and v.Date <= ?" + where +
            " order by v.Date, v.BilId",
        args);
    c.setResult(std::move(rs));
    return 0;
}

// The receipts or payments (@kind "0") that settled a bill, or the returns
// made from it ("1"). The amounts of a purchase-side bill come negated: the
// window shows payables with the opposite sign, so that the unfolded lines
// read in the bill's own sense and add up to its settled or returned amount.
int tbBalanceDetail(ProcCall& c)
{
    const long long bil = procInt(c["@BilId"]);
    const Variant type = c.session().scalar("select BilType from d_Bilndx where BilId = ?", {Variant(bil)});
    const int biltype = type.isEmptyOrNull() ? 0 : type.toInt();
    const std::string sign = (biltype == 2 || biltype == 3 || biltype == 43) ? "-" : "";
    ResultSet rs;
    if (procText(c["@kind"]) == "1")
        rs = c.session().query(
            "select coalesce(t.Name, ''), b.Number, coalesce(e.FullName, ''), coalesce(u.FullName, ''), b.Date,"
            " b.Summary, " + sign + "b.Amount, b.BilId, b.Uid from d_Bilndx b left join d_Employee e on e.Id = b.Eid"
            " left join d_Utype u on u.Id = b.Uid left join d_Biltype t on t.Biltype = b.BilType"
            " where b.SourceBilid = ? and b.BilType in (3, 13) and b.Draft = 2 and b.Red = 'F' and b.RedOld = 'F'"
            " order by b.Date, b.BilId",
            {Variant(bil)});
    else
        rs = c.session().query(
            "select coalesce(t.Name, ''), b.Number, coalesce(e.FullName, ''), coalesce(u.FullName, ''), b.Date,"
            " b.Summary, " + sign + "g.Amount, b.BilId, b.Uid from d_Gathering g join d_Bilndx b on b.BilId = g.BilId"
            " left join d_Employee e on e.Id = b.Eid left join d_Utype u on u.Id = b.Uid"
            " left join d_Biltype t on t.Biltype = b.BilType where g.GatherBilId = ? order by b.Date, g.Rec",
            {Variant(bil)});
    rs.columns = {tbCol("BilName"), tbCol("NUMBER"), tbCol("eFullName"), tbCol("UFullName"), tbCol("Date"),
                  tbCol("summary"), tbNum(procText(c["@kind"]) == "1" ? "Amount" : "GatheringAmount"), tbInteger("BilID"),
                  tbCol("UID")};
    c.setResult(std::move(rs));
    return 0;
}

// ---- invoices -------------------------------------------------------------------------------

int tbInvoiceManage(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    if (mode == "UBILL" || mode == "UROW") {
        // No amount (from an operator who is not shown it) keeps the one
        // recorded.
        const bool keepAmount = c["@dAmount"].isEmptyOrNull();
        double amount = keepAmount ? 0 : procFloat(c["@dAmount"]);
        if (amount < 0)
            return -1;
        const long long key = procInt(c["@BilID"]);
        long long bil = 0, rec = 0;
        std::string uid;
        double due = 0;   // what the bill (or the line) is invoiced up to
        if (mode == "UBILL") {
            const ResultSet b = s.query("select BilId, Uid, Amount from d_Bilndx where BilId = ? and Draft = 2", {Variant(key)});
            if (b.rows.empty())
                return -2;
            bil = key;
            uid = procText(b.rows[0][1]);
            due = procFloat(b.rows[0][2]);
        } else {
            const ResultSet l = s.query("select Bilid, Uid, TaxAmount from d_BilDetail where Rec = ?", {Variant(key)});
            if (l.rows.empty())
                return -2;
            bil = procInt(l.rows[0][0]);
            rec = key;
            uid = procText(l.rows[0][1]);
            due = procFloat(l.rows[0][2]);
        }
        if (keepAmount)
            amount = procFloat(s.scalar("select Amount from d_Invoice where BilId = ? and DlyRec = ?", {Variant(bil), Variant(rec)}));
        // An invoice covers no more than the bill (or line) it is for: more
        // left it invoiced beyond its amount, a negative 未开票余额.
        if (amount > std::fabs(due) + 0.005)
            return -3;
        s.exec("delete from d_Invoice where BilId = ? and DlyRec = ?", {Variant(bil), Variant(rec)});
        s.exec("insert into d_Invoice (BilId, DlyRec, Uid, InvNumber, InvDate, Amount, Eid) values (?, ?, ?, ?, ?, ?, ?)",
               {Variant(bil), Variant(rec), Variant(uid), Variant(procText(c["@InvoceNumber"])),
                Variant(procText(c["@InvoceDate"])), Variant(amount), Variant(procText(c["@szEID"]))});
        return 0;
    }
    std::vector<Variant> args{Variant(procText(c["@szBeginDate"])), Variant(procText(c["@szEndDate"]))};
    const std::string where = tbSubtree("b.Uid", procText(c["@szUID"]), args);
    const bool rows = mode == "ROW";
    const std::string sql =
        // The goods (pFullName, by line only), then the trading unit
        // (bFullname).
        std::string("select b.Date, b.Number, b.Summary, ") + (rows ? "coalesce(g.FullName, '')" : "''") +
        ", coalesce(u.FullName, ''), " +
        (rows ? "coalesce(g.Standard, ''), coalesce(g.Type, ''), coalesce(g.Area, ''), l.Num, l.TaxAmount, "
              : "'', '', '', 0, b.Amount, ") +
        "coalesce(i.Amount, 0), coalesce(i.InvDate, ''), coalesce(i.InvNumber, ''), coalesce(e.FullName, ''),"
        " coalesce(i.Eid, ''), b.BilId, " +
        (rows ? "l.Rec" : "b.BilId") +
        ", b.BilType from d_Bilndx b " +
        (rows ? "join d_BilDetail l on l.Bilid = b.BilId and l.Kind = 1 and l.Gid <> '' left join d_Goods g on g.Id = l.Gid"
                " left join d_Invoice i on i.BilId = b.BilId and i.DlyRec = l.Rec"
              : "left join d_Invoice i on i.BilId = b.BilId and i.DlyRec = 0") +
        " left join d_Utype u on u.Id = b.Uid left join d_Employee e on e.Id = i.Eid"
        " where b.Draft = 2 and b.BilType in (2, 3, 12, 13) and b.Date >= ? and b.Date <= ?"
        // A bill cancelled by a red reversal, and the reversal, are no sale
        // or purchase to invoice (one invoiced before it was cancelled
        // stays listed with its invoice).
        " and not ((b.Red = 'T' or b.RedOld = 'T') and i.BilId is null)" +
        where + (rows ? " order by b.Date, b.BilId, l.Rec" : " order by b.Date, b.BilId");
    c.setResult(s.query(sql, args));
    return 0;
}

// ---- orders ---------------------------------------------------------------------------------

// The executed part of an order line's amount (`amount` its discounted or
// its tax-included amount): toNum's share of it.
std::string tbExecuted(const char* amount, const char* price) { return ExecutedShareSql("o", amount, price); }
// What is left of an order line's amount (nothing once the order is
// completed or the line received in full).
std::string tbOutstanding(const char* amount, const char* price)
{
    return "case when h.orderover = 0 and o.Num > o.toNum then " + LeftShareSql("o", amount, price) + " else 0 end";
}

// The order lines of a period with their three groups: ordered, executed
// and outstanding.
const std::string tbOrderGroups =
    " o.Num, o.discountAmount, o.TaxAmount, o.toNum, " + tbExecuted("discountAmount", "DiscountPrice") + ", " +
    tbExecuted("TaxAmount", "TaxPrice") + ", case when h.orderover = 0 and o.Num > o.toNum then o.Num - o.toNum else 0 end, " +
    tbOutstanding("discountAmount", "DiscountPrice") + ", " + tbOutstanding("TaxAmount", "TaxPrice");

struct TbOrderFilter {
    std::string where;
    std::vector<Variant> args;
};

// "其它" stands for the order lines of no record of the kind (an order
// without an employee, or with one no longer kept): the summary's row of
// them opens its detail with it.
std::string tbOrderId(const char* col, const char* table, const std::string& id, std::vector<Variant>& args)
{
    if (id == "其它")
        return std::string(" and not exists (select 1 from ") + table + " x where x.Id = " + col + ")";
    return tbSubtree(col, id, args);
}

TbOrderFilter tbOrderFilter(ProcCall& c, const char* buyOrSale, bool withSidDid)
{
    TbOrderFilter f;
    f.args = {Variant(procInt(c[buyOrSale]) == 1 ? 11LL : 1LL), Variant(procText(c["@szBeginDate"])),
              Variant(procText(c["@szEndDate"]))};
    f.where = " where h.BilType = ? and h.Date >= ? and h.Date <= ?";
    f.where += tbOrderId("h.Uid", "d_Utype", procText(c["@UId"]), f.args);
    f.where += tbOrderId("o.Gid", "d_Goods", procText(c["@GID"]), f.args);
    f.where += tbOrderId("h.Eid", "d_Employee", procText(c["@EId"]), f.args);
    if (withSidDid) {
        f.where += tbOrderId("h.Did", "d_Department", procText(c["@DID"]), f.args);
        f.where += tbOrderId("o.Sid", "d_Stock", procText(c["@SID"]), f.args);
    }
    return f;
}

const char* tbDimColumn(const std::string& mode) { return mode == "U" ? "h.Uid" : mode == "E" ? "h.Eid" : "o.Gid"; }
const char* tbDimTable(const std::string& mode)
{
    return mode == "U" ? "d_Utype" : mode == "E" ? "d_Employee" : "d_Goods";
}
const char* tbDimParam(const std::string& mode) { return mode == "U" ? "@UId" : mode == "E" ? "@EId" : "@GID"; }

int tbOrderGatherBook(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]).empty() ? "G" : procText(c["@cMode"]);
    const bool list = procInt(c["@islie"]) == 1;
    const std::string parent = procText(c[tbDimParam(mode)]);
    // The dimension's own id is the tree position, never a filter here.
    TbOrderFilter f = tbOrderFilter(c, "@ButOrSale", false);
    const ResultSet lines = s.query(std::string("select ") + tbDimColumn(mode) + "," + tbOrderGroups +
                                        ", exists (select 1 from " + tbDimTable(mode) + " x where x.Id = " +
                                        tbDimColumn(mode) + ") from d_OrderDetail o join d_Order h on h.BilId = o.BilId" +
                                        f.where,
                                    f.args);
    std::map<std::string, std::vector<double>> byLeaf;
    // The lines of no record of the kind (an order saved without an
    // employee) are the row "0" 其它 at the top and in the full list, so
    // that every grouping totals every order line.
    std::vector<double> other(9, 0.0);
    bool anyOther = false;
    for (const auto& r : lines.rows) {
        std::vector<double>* v = &other;
        if (procInt(r[10]) != 0) {
            v = &byLeaf[procText(r[0])];
            v->resize(9, 0.0);
        } else {
            anyOther = true;
        }
        for (int i = 0; i < 9; ++i)
            (*v)[i] += procFloat(r[i + 1]);
    }
    const bool goods = mode == "G";
    std::vector<Variant> args;
    std::string sql = std::string("select Id, ParId, SonNum, PersonCode, FullName, ") +
                      (goods ? "Standard, Type, Area, Unit1" : "'', '', '', ''") + " from " + tbDimTable(mode) +
                      " where 1 = 1";
    if (list) {
        sql += " and SonNum = 0" + tbSubtree("Id", parent, args);
    } else {
        sql += " and ParId = ?";
        args.emplace_back(tbAll(parent) ? std::string("00000") : parent);
    }
    const ResultSet recs = s.query(sql + " order by Id", args);
    ResultSet out;
    for (const auto& r : recs.rows) {
        const std::string id = procText(r[0]);
        std::vector<double> sum(9, 0.0);
        bool any = false;
        const std::string hi = id + "~";
        for (auto it = byLeaf.lower_bound(id); it != byLeaf.end() && it->first < hi; ++it) {
            if (procInt(r[2]) == 0 && it->first != id)
                continue;
            any = true;
            for (int i = 0; i < 9; ++i)
                sum[i] += it->second[i];
        }
        if (!any)
            continue;
        std::vector<Variant> row(r.begin(), r.end());
        for (double x : sum)
            row.emplace_back(x);
        out.rows.push_back(std::move(row));
    }
    if (anyOther && tbAll(parent)) {
        std::vector<Variant> row{Variant("0"), Variant("00000"), Variant(0LL), Variant(""), Variant("其它"),
                                 Variant(""), Variant(""), Variant(""), Variant("")};
        for (double x : other)
            row.emplace_back(x);
        out.rows.push_back(std::move(row));
    }
    out.columns = c.definition().resultColumns;
    c.setResult(std::move(out));
    return 0;
}

int tbOrderDetailBook(ProcCall& c)
{
    TbOrderFilter f = tbOrderFilter(c, "@ButOrSale", true);
    ResultSet rs = c.session().query(
        std::string("select h.BilId, h.Date, h.Number, h.summary, o.Memo, coalesce(g.FullName, ''),"
                    " coalesce(st.FullName, ''), coalesce(u.FullName, ''), coalesce(e.FullName, ''),"
                    " coalesce(g.Unit1, ''),") + tbOrderGroups +
            " from d_OrderDetail o join d_Order h on h.BilId = o.BilId left join d_Goods g on g.Id = o.Gid"
                    " left join d_Stock st on st.Id = o.Sid left join d_Utype u on u.Id = h.Uid"
                    " left join d_Employee e on e.Id = h.Eid" +
            f.where + " order by h.Date, h.BilId, o.Rec",
        f.args);
    c.setResult(std::move(rs));
    return 0;
}

// The order lines of the grouped order book, sorted by the grouping pair
// of the mode (goods Id/FullName, unit Uid/UFullName, employee
// Eid/EFullName). The column that would repeat the pair's name under the
// same name (the unit's, the employee's or the goods' full name) is left
// out: it holds the group's name, which the heading row shows, and two
// columns of one name would make the second unreachable by name.
int tbOrderDetail(ProcCall& c)
{
    const std::string mode = procText(c["@cMode"]).empty() ? "G" : procText(c["@cMode"]);
    TbOrderFilter f = tbOrderFilter(c, "@ButOrSale", true);
    struct OdColumn {
        const char* expr;
        const char* name;
        bool number;
    };
    std::vector<OdColumn> cols;
    if (mode == "U")
        cols = {{"h.Uid", "Uid", false}, {"coalesce(u.FullName, '')", "UFullName", false}};
    else if (mode == "E")
        cols = {{"h.Eid", "Eid", false}, {"coalesce(e.FullName, '')", "EFullName", false}};
    else
        cols = {{"o.Gid", "Id", false}, {"coalesce(g.FullName, '')", "FullName", false}};
    const std::string executed = tbExecuted("discountAmount", "DiscountPrice");
    const std::string outstanding = tbOutstanding("discountAmount", "DiscountPrice");
    const OdColumn rest[] = {
        {"h.Date", "Date", false},
        {"h.Number", "NUMBER", false},
        {"h.summary", "summary", false},
        {"coalesce(u.FullName, '')", "uFullName", false},
        {"coalesce(e.FullName, '')", "eFullName", false},
        {"coalesce(st.FullName, '')", "sFullname", false},
        {"coalesce(g.PersonCode, '')", "PersonCode", false},
        {"coalesce(g.FullName, '')", "FullName", false},
        {"coalesce(g.Standard, '')", "Standard", false},
        {"coalesce(g.Type, '')", "Type", false},
        {"coalesce(g.Area, '')", "Area", false},
        {"coalesce(g.Unit1, '')", "Unit1", false},
        {"o.Num", "Num", true},
        {"o.discountAmount", "DiscountAmount", true},
        {"o.toNum", "Num1", true},
        {executed.c_str(), "DiscountAmount1", true},
        {"case when h.orderover = 0 and o.Num > o.toNum then o.Num - o.toNum else 0 end", "Num2", true},
        {outstanding.c_str(), "DiscountAmount2", true},
        {"h.BilId", "BILID", false},
        {"'F'", "Red", false},
        {"'F'", "RedOld", false}};
    for (const OdColumn& col : rest)
        if (!SameText(col.name, cols[1].name))
            cols.push_back(col);
    std::string select;
    std::vector<Column> names;
    for (const OdColumn& col : cols) {
        select += (select.empty() ? "" : ", ") + std::string(col.expr);
        names.push_back(std::string(col.name) == "BILID" ? tbInteger(col.name)
                        : col.number                     ? tbNum(col.name)
                                                         : tbCol(col.name));
    }
    ResultSet rs = c.session().query(
        "select " + select +
            " from d_OrderDetail o join d_Order h on h.BilId = o.BilId left join d_Goods g on g.Id = o.Gid"
            " left join d_Stock st on st.Id = o.Sid left join d_Utype u on u.Id = h.Uid"
            " left join d_Employee e on e.Id = h.Eid" +
            f.where + " order by 1, h.Date, h.BilId, o.Rec",
        f.args);
    rs.columns = std::move(names);
    c.setResult(std::move(rs));
    return 0;
}

int tbOrderBil(ProcCall& c)
{
    std::vector<Variant> args{Variant(procInt(c["@BuyOrSale"]) == 1 ? 11LL : 1LL), Variant(procText(c["@szBeginDate"])),
                              Variant(procText(c["@szEndDate"]))};
    std::string where = " where h.BilType = ? and h.Date >= ? and h.Date <= ?";
    where += tbSubtree("h.Uid", procText(c["@UID"]), args);
    where += tbSubtree("h.Eid", procText(c["@EID"]), args);
    // Orders due by the delivery date asked for. The condition always holds
    // a date (the box's date edit cannot be left empty), so an order saved
    // without a delivery date, which is due at no date, is listed whatever
    // it says: else it could never be found, opened, deleted or ended here.
    const std::string toDate = procText(c["@ToDate"]);
    if (!toDate.empty()) {
        where += " and (h.todate = '' or h.todate <= ?)";
        args.emplace_back(toDate);
    }
    ResultSet rs = c.session().query(
        "select h.Date, h.Number, coalesce(u.FullName, ''), coalesce(e.FullName, ''), " + OperatorNameSql("h.InputId", "i") + ","
        " h.todate, h.orderover, h.summary, h.BilId from d_Order h left join d_Utype u on u.Id = h.Uid"
        " left join d_Employee e on e.Id = h.Eid left join d_Employee i on i.Id = h.InputId" +
            where + " order by h.Date, h.BilId",
        args);
    c.setResult(std::move(rs));
    return 0;
}

// Deletes an order nobody has executed from, or ends it by hand. -1 when it
// is already complete, -2 (deletion) when goods were delivered against it,
// -3 when the order is gone.
int tbOrderDo(ProcCall& c)
{
    Session& s = c.session();
    const long long bil = procInt(c["@BilId"]);
    const ResultSet h = s.query("select orderover from d_Order where BilId = ?", {Variant(bil)});
    if (h.rows.empty())
        return -3;
    const bool over = procInt(h.rows[0][0]) != 0;
    const std::string kind = procText(c["@ckind"]);
    if (over)
        return -1;
    if (kind == "D") {
        if (procFloat(s.scalar("select coalesce(sum(abs(toNum)), 0) from d_OrderDetail where BilId = ?", {Variant(bil)})) >
            1e-9)
            return -2;
        s.exec("delete from d_OrderDetail where BilId = ?", {Variant(bil)});
        s.exec("delete from d_Order where BilId = ?", {Variant(bil)});
        return 0;
    }
    if (kind == "O") {
        s.exec("update d_Order set orderover = 1, userover = 1 where BilId = ?", {Variant(bil)});
        return 0;
    }
    return -4;
}

} // namespace

void RegisterTradeBookProcedures(ProcedureRegistry& r)
{
    r.add({"d_Jxc_SaveCheckCount",
           {ParamDef{"@MID", DataType::Integer, 0, ParamDirection::InputOutput, Variant(0)}, tbStr("@FullName", 100),
            tbStr("@Sid"), tbStr("@Date", 10), tbStr("@EId"), tbStr("@ModiDate", 10), tbStr("@ModiEId"),
            tbStr("@Memo", 256), tbIntIn("@Tag"), tbStr("@cKind", 1)},
           {},
           tbSaveCheckCount});
    r.add({"d_Jxc_SaveCheckCountDetail",
           {tbIntIn("@MID"), tbStr("@Gid"), tbStr("@Block"), tbFloatIn("@Num"), tbFloatIn("@CNum"), tbIntIn("@BlockNo"),
            tbFloatIn("@Price"), tbStr("@CostKind", 10), tbStr("@OutDate", 10), tbStr("@Date", 10)},
           {},
           tbSaveCheckCountDetail});
    r.add({"d_Jxc_SaveCheckCountLines",
           {tbIntIn("@MID"), tbStr("@szLines", 0), tbStr("@Date", 10)},
           {},
           tbSaveCheckCountLines});
    r.add({"d_Jxc_CheckCountDetail",
           {tbIntIn("@nMid"), tbStr("@Sid"), tbStr("@Gid"), tbStr("@cKind", 1), tbStr("@szDate", 10)},
           {},
           tbCheckCountDetail, true});
    r.add({"d_CheckCountNum",
           {tbStr("@szSid"), tbStr("@szGid"), tbStr("@szDate", 10),
            ParamDef{"@Num", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)},
            ParamDef{"@Amount", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)}},
           {},
           tbCheckCountNum, true});
    r.add({"d_getadvise",
           {tbStr("@GId"), tbStr("@UId"), tbStr("@startDay", 10), tbStr("@EndDay", 10)},
           {tbCol("ufullname"), tbCol("personcode"), tbCol("fullname"), tbNum("saleNum"), tbNum("daySale"),
            tbNum("safeDay"), tbNum("safeNum"), tbNum("stockNum"), tbNum("orderNum"), tbNum("adviseNum"),
            tbNum("Price"), tbCol("uid"), tbCol("id")},
           tbGetAdvise, true});
    r.add({"D_APAPBOOK",
           {tbStr("@mode", 1), tbIntIn("@islie"), tbStr("@UId"), tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {tbCol("ID"), tbCol("ParId"), tbInteger("SONNUM"), tbCol("PerSonCode"), tbCol("FullName"), tbNum("QC"),
            tbNum("debit"), tbNum("credit"), tbNum("QM"), tbNum("YSlimit"), tbNum("CaoEr")},
           tbApapBook, true});
    r.add({"D_APAPDetail",
           {tbIntIn("@mode"), tbStr("@UID"), tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {tbInteger("Period"), tbCol("Date"), tbCol("Number"), tbCol("Summary"), tbCol("UFullName"), tbCol("BilName"),
            tbNum("debit"), tbNum("credit"), tbCol("Red"), tbCol("RedOld"), tbInteger("BilID")},
           tbApapDetail, true});
    r.add({"d_Jxc_BalanceQuery",
           {tbStr("@Uid"), tbStr("@StartDate", 10), tbStr("@EndDate", 10), tbStr("@ckind", 1)},
           {tbCol("BilName"), tbCol("NUMBER"), tbCol("eFullName"), tbCol("UFullName"), tbCol("Date"), tbCol("summary"),
            tbNum("YFAmount"), tbInteger("Biltype"), tbNum("Amount"), tbNum("BackAmount"), tbInteger("BilID"),
            tbCol("UID")},
           tbBalanceQuery, true});
    r.add({"d_Jxc_BalanceDetail", {tbStr("@kind", 1), tbStr("@uid"), tbIntIn("@BilId")}, {}, tbBalanceDetail, true});
    r.add({"D_ARAP_InvoiceManage",
           {tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10), tbStr("@szUID"), tbStr("@cMode", 10), tbIntIn("@BilID"),
            tbFloatIn("@dAmount"), tbStr("@lMode", 20), tbStr("@szEID"), tbStr("@InvoceDate", 10),
            tbStr("@InvoceNumber", 50)},
           {tbCol("Date"), tbCol("NUMBER"), tbCol("summary"), tbCol("pFullName"), tbCol("bFullname"),
            tbCol("Standard"), tbCol("Type"), tbCol("Area"), tbNum("Num"), tbNum("TaxAmount"), tbNum("invoceAmount"),
            tbCol("InvoceDate"), tbCol("InvoceNumber"), tbCol("eFullName"), tbCol("InvoceeId"), tbInteger("BILID"),
            tbInteger("BilCode"), tbInteger("BilType")},
           tbInvoiceManage});
    r.add({"D_Jxc_OrderGatherBook",
           {tbStr("@cMode", 1), tbIntIn("@ButOrSale"), tbIntIn("@islie"), tbStr("@UId"), tbStr("@GID"), tbStr("@EId"),
            tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {tbCol("ID"), tbCol("ParId"), tbInteger("SONNUM"), tbCol("PersonCode"), tbCol("FullName"),
            tbCol("Standard"), tbCol("Type"), tbCol("Area"), tbCol("Unit1"), tbNum("Num"), tbNum("Amount"),
            tbNum("TaxAmount"), tbNum("Num1"), tbNum("Amount1"), tbNum("TaxAmount1"), tbNum("Num2"), tbNum("Amount2"),
            tbNum("TaxAmount2")},
           tbOrderGatherBook, true});
    r.add({"D_Jxc_OrderDetailBook",
           {tbStr("@cMode", 1), tbIntIn("@ButOrSale"), tbStr("@UId"), tbStr("@GID"), tbStr("@EId"), tbStr("@DID"),
            tbStr("@SID"), tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {tbInteger("BilID"), tbCol("DATE"), tbCol("NUMBER"), tbCol("Summary"), tbCol("Memo"), tbCol("FullName"),
            tbCol("sFullName"), tbCol("UFullName"), tbCol("eFullName"), tbCol("unit1"), tbNum("Num"),
            tbNum("DiscountAmount"), tbNum("Amount"), tbNum("Num1"), tbNum("DiscountAmount1"), tbNum("Amount1"),
            tbNum("Num2"), tbNum("DiscountAmount2"), tbNum("Amount2")},
           tbOrderDetailBook, true});
    r.add({"D_Jxc_OrderDetaiL",
           {tbStr("@cMode", 1), tbIntIn("@ButOrSale"), tbStr("@UId"), tbStr("@EId"), tbStr("@GID"), tbStr("@DID"),
            tbStr("@SID"), tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {},
           tbOrderDetail, true});
    r.add({"D_Jxc_OrderBil",
           {tbIntIn("@nMode"), tbIntIn("@BuyOrSale"), tbStr("@UID"), tbStr("@EID"), tbStr("@ToDate", 10),
            tbStr("@szBeginDate", 10), tbStr("@szEndDate", 10)},
           {tbCol("Date"), tbCol("NUMBER"), tbCol("uFullName"), tbCol("eFullName"), tbCol("InputName"),
            tbCol("ToDate"), tbInteger("isOver"), tbCol("summary"), tbInteger("BilID")},
           tbOrderBil, true});
    r.add({"d_Jxc_OrderDo", {tbIntIn("@BilId"), tbStr("@ckind", 1)}, {}, tbOrderDo});
}

namespace {
const bool tradeBooksRegistered = [] {
    RegisterTradeBookProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
