#include "LedgerCloseProcedures.h"
#include "BaseListProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureSavepoint.h"
#include "ProcedureValues.h"
#include "LedgerCiteProcedures.h"
#include "LedgerProcedures.h"
#include "OpeningProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Runs `work` under a savepoint: a non-zero result undoes what it wrote.
template <class F>
int closeAtomically(Session& s, F&& work)
{
    return procAtomically(s, "karst_close", std::forward<F>(work));
}

long long closeSystemInt(Session& s, const char* name)
{
    return procInt(s.scalar("select SValue from d_SystemData where SName = ?", {Variant(std::string(name))}));
}

void closeSetSystem(Session& s, const char* name, const std::string& value)
{
    s.exec("update d_SystemData set SValue = ? where SName = ?", {Variant(value), Variant(std::string(name))});
}

// Makes `period` the current one: the system value and the accounts'
// mirror of the current closing balance.
void closeMakeCurrent(Session& s, int period)
{
    closeSetSystem(s, "Period", std::to_string(period));
    const std::string p = std::to_string(std::clamp(period, 1, 13));
    s.exec("update d_Bursary set DebitYe = DebitYe" + p + ", LendYe = LendYe" + p);
}

// The vouchers a bulk operation works on: stored vouchers within the dates,
// the number range and the voucher type; an empty date, a number 0 and
// type 0 leave that condition out. `where` gets the conditions (with the
// table alias b), `params` their values.
struct CloseSelection {
    std::string where = "b.draft = 2";
    std::vector<Variant> params;

    CloseSelection(const std::string& start, const std::string& end, long long from, long long to, long long type)
    {
        if (!start.empty()) {
            where += " and b.Date >= ?";
            params.push_back(Variant(start));
        }
        if (!end.empty()) {
            where += " and b.Date <= ?";
            params.push_back(Variant(end));
        }
        if (from > 0) {
            where += " and b.No >= ?";
            params.push_back(Variant(from));
        }
        if (to > 0) {
            where += " and b.No <= ?";
            params.push_back(Variant(to));
        }
        if (type > 0) {
            where += " and b.counttype = ?";
            params.push_back(Variant(type));
        }
    }
    // Vouchers of the selection in closed periods.
    long long closedCount(Session& s) const
    {
        return procInt(s.scalar("select count(*) from d_CW_Bilndx b join d_MonthProc m on m.period = b.period"
                                 " where m.Closed = 1 and " + where,
                                 params));
    }
};

// The dates of the call: "yyyy/mm/dd" is taken as "yyyy-mm-dd"; a text that
// is not a date is refused (returns false).
bool closeDateArg(const Variant& v, std::string& out)
{
    out = StringReplace(procText(v), "/", "-", true, false);
    if (out.size() > 10)
        out = out.substr(0, 10);
    if (out == "0")
        out.clear();
    return out.empty() || procCalendarDate(out);
}

// The voucher number text: the type's short word and the number.
const char* kCloseNameSql = "(ifnull(t.Name, '') || '-' || substr('0000' || b.No, -4))";

// Checks that the current period's dates exist and returns them.
bool closeCurrentPeriod(Session& s, int& period, std::string& start, std::string& end)
{
    period = static_cast<int>(closeSystemInt(s, "Period"));
    const ResultSet r = s.query("select StartDate, EndDate from d_MonthProc where period = ?", {Variant(period)});
    if (r.empty())
        return false;
    start = procText(r.rows[0][0]);
    end = procText(r.rows[0][1]);
    return true;
}

int closeRefuse(ProcCall& c, const char* field, int code, const char* text)
{
    c.set(field, Variant(std::string(text)));
    return code;
}

// The first leaf account under a role relation.
std::string closeRoleLeaf(Session& s, const char* role)
{
    const std::string root = LedgerRoleRoot(s, role);
    return root.empty() ? std::string() : LedgerFirstLeaf(s, root);
}

} // namespace

int LedgerCheckList(ProcCall& c, int mode)
{
    Session& s = c.session();
    std::string start, end;
    if (!closeDateArg(c["@szBegindate"], start) || !closeDateArg(c["@szEnddate"], end))
        return closeRefuse(c, "@ErrorMessage", -1, "日期格式不对!");
    CloseSelection sel(start, end, 0, 0, 0);
    std::string sql;
    if (mode == 15) {
        sql = std::string("select b.Date as Date, ") + kCloseNameSql +
              " as Name, b.Checke as checke, b.Accounter as accounter, a.memo as memo,"
              " trim(ifnull(u.FullName, '') || ' ' || ifnull(e.FullName, '') || ' ' || ifnull(d.FullName, '')) as Assistant,"
              " ifnull(k.PersonCode, '') as PersonCode, ifnull(k.FullName, '') as FullNameCN, a.debit as Debit,"
              " a.lend as Lend, b.BilId as BilId, b.InPutId as InPutId, b.CheckError as CheckError, b.Red as Red,"
              " b.RedOld as RedOld"
              " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId"
              " left join d_cw_CountType t on t.Id = b.counttype left join d_Bursary k on k.Id = a.BId"
              " left join d_Utype u on u.Id = a.Uid and a.Uid <> '' left join d_Employee e on e.Id = a.Eid and a.Eid <> ''"
              " left join d_Department d on d.Id = a.Did and a.Did <> ''"
              " where " + sel.where + " order by b.Date, b.counttype, b.No, b.BilId, a.LineNo, a.Rec";
    } else {
        // The cashier signs vouchers that move cash or bank.
        sql = std::string("select b.Date as Date, ") + kCloseNameSql +
              " as Name, b.summary as Summary, ifnull(k.PersonCode, '') as PersonCode,"
              " ifnull(k.FullName, '') as FullNameCN, a.debit as Debit, a.lend as Lend,"
              " " + OperatorNameSql("b.InPutId", "i") + " as InputIdName, " + OperatorNameSql("b.Casher", "c") +
              " as casherName, b.Casher as casher,"
              " b.BilId as BilId, b.CheckError as CheckError, b.Red as Red, b.RedOld as RedOld"
              " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId"
              " left join d_cw_CountType t on t.Id = b.counttype left join d_Bursary k on k.Id = a.BId"
              " left join d_Employee i on i.Id = b.InPutId left join d_Employee c on c.Id = b.Casher and b.Casher <> ''"
              " where " + sel.where +
              " and exists (select 1 from d_cw_Account x where x.BilId = b.BilId and (substr(x.BId, 1, 10) = '0000100003'"
              " or substr(x.BId, 1, 10) = '0000100004'))"
              " order by b.Date, b.counttype, b.No, b.BilId, a.LineNo, a.Rec";
    }
    c.setResult(s.query(sql, sel.params));
    c.set("@ErrorMessage", Variant(std::string()));
    return 0;
}

void RegisterLedgerCloseProcedures(ProcedureRegistry& r)
{
    const std::vector<ParamDef> bulkParams = {{"@Mode", DataType::Integer},
                                              {"@OperateID", DataType::String, 50},
                                              {"@StartDate", DataType::String, 30},
                                              {"@EndDate", DataType::String, 30},
                                              {"@SNumber", DataType::String, 30},
                                              {"@ENumber", DataType::String, 30},
                                              {"@CountType", DataType::String, 30},
                                              {"@VchRow", DataType::Integer, 0, ParamDirection::InputOutput},
                                              {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}};

    // Posting (1) and undoing it (-1) over a selection.
    r.add({"D_CW_Accounts", bulkParams, {}, [](ProcCall& c) {
               Session& s = c.session();
               const int mode = static_cast<int>(procInt(c["@Mode"]));
               const std::string who = procText(c["@OperateID"]);
               std::string start, end;
               c.set("@VchRow", Variant(0));
               if (!closeDateArg(c["@StartDate"], start) || !closeDateArg(c["@EndDate"], end))
                   return closeRefuse(c, "@ErrorMessage", -1, "日期格式不对!");
               if (mode != 1 && mode != -1)
                   return closeRefuse(c, "@ErrorMessage", -1, "不支持的操作!");
               if (mode == 1 && who.empty())
                   return closeRefuse(c, "@ErrorMessage", -1, "没有记账人!");
               const long long from = procInt(c["@SNumber"]), to = procInt(c["@ENumber"]);
               if (from > 0 && to > 0 && from > to)
                   return closeRefuse(c, "@ErrorMessage", -1, "起始凭证号不能大于终止凭证号!");
               if (!start.empty() && !end.empty() && start > end)
                   return closeRefuse(c, "@ErrorMessage", -1, "起始日期不能大于终止日期!");
               CloseSelection sel(start, end, from, to, procInt(c["@CountType"]));
               // Dates that reach into a closed period are refused; without
               // dates the closed periods are left out.
               if ((!start.empty() || !end.empty()) && sel.closedCount(s) > 0)
                   return closeRefuse(c, "@ErrorMessage", -3, "所选凭证有已结账期间的凭证,不能记账或撤销记账!");
               sel.where += " and b.period not in (select period from d_MonthProc where Closed = 1)";
               long long changed = 0;
               const int rc = closeAtomically(s, [&]() -> int {
                   if (mode == 1) {
                       // Vouchers of closed periods are all posted already.
                       changed = s.exec("update d_CW_Bilndx as b set Accounter = ? where " + sel.where +
                                            " and b.Checke <> '' and b.CheckError = '' and b.Accounter = ''",
                                        [&] {
                                            std::vector<Variant> p{Variant(who)};
                                            p.insert(p.end(), sel.params.begin(), sel.params.end());
                                            return p;
                                        }());
                       return 0;
                   }
                   changed = s.exec("update d_CW_Bilndx as b set Accounter = '' where " + sel.where + " and b.Accounter <> ''",
                                    sel.params);
                   // Unposted carry-forward vouchers go: the carry-forward is
                   // made again after the corrections. One reversed red stays
                   // with its reversal, which cancels it: taken away alone, it
                   // would leave the reversal booking the profit and loss a
                   // second time.
                   std::vector<long long> carried;
                   for (const auto& row : s.query("select b.BilId from d_CW_Bilndx b where " + sel.where +
                                                      " and b.Type = '1' and b.SourceBilId = ? and b.Accounter = ''"
                                                      " and b.RedOld <> 'T'",
                                                  [&] {
                                                      std::vector<Variant> p = sel.params;
                                                      p.push_back(Variant(kCarryForwardSource));
                                                      return p;
                                                  }())
                                            .rows)
                       carried.push_back(procInt(row[0]));
                   for (long long id : carried)
                       LedgerRemoveStored(s, id);
                   return 0;
               });
               if (rc != 0)
                   return closeRefuse(c, "@ErrorMessage", rc, "数据操作失败!");
               c.set("@VchRow", Variant(changed));
               c.set("@ErrorMessage", Variant(std::string()));
               return 0;
           }});

    // 0: the vouchers of a period (the list of the posting wizard);
    // 20: cancels the audit of the unposted vouchers of a selection.
    {
        std::vector<ParamDef> keepParams = bulkParams;
        keepParams.insert(keepParams.begin() + 1, ParamDef{"@bilID", DataType::Integer});
        r.add({"D_CW_KeepAccounts", keepParams, {}, [](ProcCall& c) {
                   Session& s = c.session();
                   const int mode = static_cast<int>(procInt(c["@Mode"]));
                   std::string start, end;
                   c.set("@VchRow", Variant(0));
                   if (!closeDateArg(c["@StartDate"], start) || !closeDateArg(c["@EndDate"], end))
                       return closeRefuse(c, "@ErrorMessage", -1, "日期格式不对!");
                   const long long from = procInt(c["@SNumber"]), to = procInt(c["@ENumber"]);
                   CloseSelection sel(start, end, from, to, procInt(c["@CountType"]));
                   if (mode == 0) {
                       const long long period = procInt(c["@bilID"]);
                       std::vector<Variant> p = sel.params;
                       std::string where = sel.where;
                       if (period > 0) {
                           where += " and b.period = ?";
                           p.push_back(Variant(period));
                       }
                       c.setResult(s.query(std::string("select b.Date as Date, ") + kCloseNameSql +
                                               " as TypeName, coalesce(ce.FullName, case when rtrim(b.Checke) = '00000'"
                                               " then '系统管理员' else b.Checke end) as checkeName,"
                                               " coalesce(ae.FullName, case when rtrim(b.Accounter) = '00000'"
                                               " then '系统管理员' else b.Accounter end) as accounterName, b.summary as Summary,"
                                               " b.BilId as BilId, b.Checke as checkId, b.CheckError as CheckError"
                                               " from d_CW_Bilndx b left join d_cw_CountType t on t.Id = b.counttype"
                                               " left join d_Employee ce on ce.Id = b.Checke and b.Checke <> ''"
                                               " left join d_Employee ae on ae.Id = b.Accounter and b.Accounter <> ''"
                                               " where " + where + " order by b.Date, b.counttype, b.No, b.BilId",
                                           p));
                       c.set("@ErrorMessage", Variant(std::string()));
                       return 0;
                   }
                   if (mode != 20)
                       return closeRefuse(c, "@ErrorMessage", -1, "不支持的操作!");
                   if (from > 0 && to > 0 && from > to)
                       return closeRefuse(c, "@ErrorMessage", -1, "起始凭证号不能大于终止凭证号!");
                   if ((!start.empty() || !end.empty()) && sel.closedCount(s) > 0)
                       return closeRefuse(c, "@ErrorMessage", -3, "所选凭证有已结账期间的凭证,不能撤销审核!");
                   sel.where += " and b.period not in (select period from d_MonthProc where Closed = 1)";
                   const long long changed =
                       s.exec("update d_CW_Bilndx as b set Checke = '' where " + sel.where + " and b.Checke <> '' and b.Accounter = ''",
                              sel.params);
                   c.set("@VchRow", Variant(changed));
                   c.set("@ErrorMessage", Variant(std::string()));
                   return 0;
               }});
    }

    // The accounting periods: 'S' lists the twelve periods of a year, 'D'
    // removes them, 'I' adds one; the periods stay fixed once the books are
    // started.
    r.add({"d_DoMonthProc",
           {{"@Period", DataType::Integer},
            {"@StartDate", DataType::String, 255},
            {"@EndDate", DataType::String, 255},
            {"@sMode", DataType::String, 1},
            {"@lYear", DataType::String, 30}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string mode = UpperCase(procText(c["@sMode"]));
               if (mode == "S") {
                   const long long year = procInt(c["@lYear"]);
                   const ResultSet rows = s.query("select period as Period, StartDate, EndDate from d_MonthProc"
                                                  " where period between 1 and 12 order by period");
                   if (rows.rowCount() != 12 || year != closeSystemInt(s, "CurrentYear"))
                       return -1;
                   c.setResult(rows);
                   return 0;
               }
               if (closeSystemInt(s, "Iniover") == 1)
                   return -2;
               if (mode == "D") {
                   s.exec("delete from d_MonthProc where period between 1 and 12");
                   return 0;
               }
               // One period; each starts after the one before ends.
               auto insertPeriod = [&s](long long period, const std::string& start, const std::string& end) {
                   if (period < 1 || period > 12 || !procCalendarDate(start) || !procCalendarDate(end) || end < start)
                       return -1;
                   const std::string before =
                       procText(s.scalar("select EndDate from d_MonthProc where period = ?", {Variant(period - 1)}));
                   if (period > 1 && (before.empty() || before >= start))
                       return -1;
                   s.exec("delete from d_MonthProc where period = ?", {Variant(period)});
                   s.exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (?, ?, ?, 0)",
                          {Variant(period), Variant(start), Variant(end)});
                   if (period == 12) {
                       s.exec("delete from d_MonthProc where period = 13");
                       s.exec("insert into d_MonthProc (period, StartDate, EndDate, Closed) values (13, ?, ?, 0)",
                              {Variant(end), Variant(end)});
                   }
                   return 0;
               };
               if (mode == "I")
                   return insertPeriod(procInt(c["@Period"]), procText(c["@StartDate"]).substr(0, 10),
                                       procText(c["@EndDate"]).substr(0, 10));
               if (mode != "W")
                   return -1;
               // The whole year at once: the twelve starts and ends joined by
               // ",", the opening period in @Period; the periods and the
               // system values are written together or not at all.
               const auto starts = SplitString(procText(c["@StartDate"]), ',');
               const auto ends = SplitString(procText(c["@EndDate"]), ',');
               const long long open = procInt(c["@Period"]);
               const long long year = procInt(c["@lYear"]);
               if (starts.size() != 12 || ends.size() != 12 || open < 1 || open > 12 || year < 1900 || year > 9999)
                   return -1;
               return closeAtomically(s, [&]() -> int {
                   s.exec("delete from d_MonthProc where period between 1 and 12");
                   for (size_t i = 0; i < 12; ++i)
                       if (insertPeriod(static_cast<long long>(i + 1), Trim(starts[i]), Trim(ends[i])) != 0)
                           return -1;
                   closeSetSystem(s, "CurrentYear", std::to_string(year));
                   closeSetSystem(s, "OpenPeriod", std::to_string(open));
                   closeSetSystem(s, "Period", std::to_string(open));
                   return 0;
               });
           }});

    // One voucher moving the balances of the profit-and-loss accounts to
    // 本年利润; mode 1 stores it audited.
    r.add({"D_CW_JieZhanShunYi",
           {{"@nMode", DataType::Integer},
            {"@Date", DataType::String, 30},
            {"@InPutID", DataType::String, 50},
            {"@NewBilID", DataType::Integer, 0, ParamDirection::InputOutput},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int mode = static_cast<int>(procInt(c["@nMode"]));
               const std::string who = procText(c["@InPutID"]);
               std::string date = StringReplace(procText(c["@Date"]), "/", "-", true, false);
               if (date.size() > 10)
                   date = date.substr(0, 10);
               int period = 0;
               std::string pstart, pend;
               if (!closeCurrentPeriod(s, period, pstart, pend) || period > 12)
                   return closeRefuse(c, "@ErrorMessage", -1, "请年结存后再做凭证！");
               // A date outside the current period carries on its last day.
               if (!procCalendarDate(date) || date < pstart || date > pend)
                   date = pend;
               const std::string profit = closeRoleLeaf(s, "本年利润");
               if (profit.empty())
                   return closeRefuse(c, "@ErrorMessage", -1, "没有设置本年利润科目!");
               const std::string p = std::to_string(period);
               struct Move {
                   std::string id, uid, eid, did;
                   double net; // debit positive
               };
               // What each account holds per partner, employee and department
               // (a record that is no group) is carried on its own line, so that the auxiliary books empty with their account;
               // the rest of the account's balance on a line without them.
               std::map<std::string, std::vector<Move>> byRecord;
               for (const auto& row :
                    s.query("select a.BId, a.Uid, a.Eid, a.Did, round(sum(a.debit - a.lend), 2) from d_cw_Account a"
                            " join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2 and a.period <= ?"
                            " and (a.BId like '00003%' or a.BId like '00004%') and (a.Uid <> '' or a.Eid <> '' or a.Did <> '')"
                            " and (a.Uid = '' or exists (select 1 from d_Utype r where r.Id = a.Uid and r.SonNum = 0))"
                            " and (a.Eid = '' or exists (select 1 from d_Employee r where r.Id = a.Eid and r.SonNum = 0))"
                            " and (a.Did = '' or exists (select 1 from d_Department r where r.Id = a.Did and r.SonNum = 0))"
                            " group by a.BId, a.Uid, a.Eid, a.Did having abs(sum(a.debit - a.lend)) >= 0.005"
                            " order by a.BId, a.Uid, a.Eid, a.Did",
                            {Variant(period)})
                        .rows)
                   byRecord[procText(row[0])].push_back(
                       {procText(row[0]), procText(row[1]), procText(row[2]), procText(row[3]), procDouble(row[4])});
               std::vector<Move> moves;
               double total = 0;
               for (const auto& row : s.query("select Id, case when DC = 'C' then -LendYe" + p + " else DebitYe" + p +
                                              " end from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"
                                              " order by Id")
                                        .rows) {
                   const std::string id = procText(row[0]);
                   const double net = procRound2(procDouble(row[1]));
                   const std::vector<Move>& records = byRecord[id];
                   if (std::fabs(net) < 0.005 && records.empty())
                       continue;
                   double rest = net;
                   for (const Move& m : records) {
                       moves.push_back(m);
                       rest = procRound2(rest - m.net);
                   }
                   if (std::fabs(rest) >= 0.005)
                       moves.push_back({id, {}, {}, {}, rest});
                   total = procRound2(total + net);
               }
               if (moves.empty())
                   return closeRefuse(c, "@ErrorMessage", -2, "没有需要结转的损益!");
               long long id = 0;
               int stored = 0;
               const int rc = closeAtomically(s, [&]() -> int {
                   // Income and expense against 本年利润 move no money: the
                   // type of the group in use its lines call for (a
                   // transfer, never a receipt).
                   std::vector<CiteLine> typed;
                   for (const Move& m : moves)
                       typed.push_back({m.id, m.uid, -m.net});
                   typed.push_back({profit, {}, total});
                   const long long type = CiteVoucherType(s, typed);
                   s.exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, InPutId,"
                          " draft, sheet, Checke) values (81, '1', ?, ?, '结转损益', ?, 0, ?, ?, 3, 1, ?)",
                          {Variant(kCarryForwardSource), Variant(date), Variant(type > 0 ? type : 1), Variant(period),
                           Variant(who), Variant(mode == 1 ? who : std::string())});
                   id = procInt(s.scalar("select max(BilId) from d_CW_Bilndx"));
                   auto line = [&](const Move& m, double debit, double lend) {
                       s.exec("insert into d_cw_BakDly (BilId, Bid, Uid, Eid, Did, Biltype, DATE, period, debit, lend, memo,"
                              " Amount) values (?, ?, ?, ?, ?, 81, ?, ?, ?, ?, '结转损益', ?)",
                              {Variant(id), Variant(m.id), Variant(m.uid), Variant(m.eid), Variant(m.did), Variant(date),
                               Variant(period), Variant(debit), Variant(lend), Variant(std::fabs(debit != 0 ? debit : lend))});
                   };
                   for (const Move& m : moves) {
                       double debit = 0, lend = 0;
                       LedgerLineSides(m.id, -m.net, true, debit, lend);
                       line(m, debit, lend);
                   }
                   if (std::fabs(total) >= 0.005)
                       line({profit, {}, {}, {}, total}, total > 0 ? total : 0.0, total < 0 ? -total : 0.0);
                   stored = LedgerStoreStaged(s, id, true);
                   return stored;
               });
               if (rc != 0)
                   return closeRefuse(c, "@ErrorMessage", -3, LedgerCodeMessage(stored));
               c.set("@NewBilID", Variant(id));
               c.set("@ErrorMessage", Variant(std::string()));
               return 0;
           }});

    // 0 closes the current period, 1 reopens the last closed one. A caller
    // that names the current period as it saw it (@Period) acts only while
    // it is still current: another workstation may have closed or reopened
    // a month since.
    r.add({"D_SetMonthOver",
           {{"@nMode", DataType::Integer},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput},
            {"@Period", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int mode = static_cast<int>(procInt(c["@nMode"]));
               if (closeSystemInt(s, "Iniover") != 1)
                   return closeRefuse(c, "@ErrorMessage", -1, "还未开账!");
               const long long seen = procInt(c["@Period"]);
               if (const long long now = closeSystemInt(s, "Period"); seen > 0 && now != seen) {
                   const std::string text = "当前会计期间已是" + std::to_string(now) + "月，不是窗口显示的" +
                                            std::to_string(seen) + "月（其他工作站已结账或撤销结账），本次未执行，请重新打开窗口！";
                   return closeRefuse(c, "@ErrorMessage", -6, text.c_str());
               }
               if (mode == 0) {
                   int period = 0;
                   std::string start, end;
                   if (!closeCurrentPeriod(s, period, start, end) || period > 12)
                       return closeRefuse(c, "@ErrorMessage", -2, "本年的会计期间已全部结账,请年结存!");
                   if (procInt(s.scalar("select count(*) from d_CW_Bilndx where draft = 2 and period = ? and Accounter = ''",
                                         {Variant(period)})) > 0)
                       return closeRefuse(c, "@ErrorMessage", -3, "本期还有未记账的凭证,不能结账!");
                   // The period's result belongs to the period: it is carried
                   // to 本年利润 before the period closes.
                   const std::string p = std::to_string(period);
                   if (procInt(s.scalar("select count(*) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"
                                         " and (abs(DebitYe" + p + ") >= 0.005 or abs(LendYe" + p + ") >= 0.005)")) > 0)
                       return closeRefuse(c, "@ErrorMessage", -5, "本期损益类科目还有余额,请先结转损益再结账!");
                   s.exec("update d_MonthProc set Closed = 1 where period = ?", {Variant(period)});
                   closeMakeCurrent(s, period + 1);
                   closeSetSystem(s, "CloseDate", end);
                   c.set("@ErrorMessage", Variant(std::string()));
                   return 0;
               }
               if (mode != 1)
                   return closeRefuse(c, "@ErrorMessage", -1, "不支持的操作!");
               const long long last = procInt(s.scalar("select max(period) from d_MonthProc where Closed = 1"));
               if (last <= 0)
                   return closeRefuse(c, "@ErrorMessage", -4, "没有已结账的期间!");
               s.exec("update d_MonthProc set Closed = 0 where period = ?", {Variant(last)});
               closeMakeCurrent(s, static_cast<int>(last));
               closeSetSystem(s, "CloseDate",
                              procText(s.scalar("select EndDate from d_MonthProc where period = ?", {Variant(last - 1)})));
               c.set("@ErrorMessage", Variant(std::string()));
               return 0;
           }});

    // Voucher lines by date range, voucher type and number range (0 or an
    // empty text leaves a condition out).
    r.add({"D_CW_Search",
           {{"@szBeginDate", DataType::String, 30},
            {"@szEndDate", DataType::String, 30},
            {"@szCountType", DataType::String, 30},
            {"@szBeginNO", DataType::String, 30},
            {"@szEndNO", DataType::String, 30}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               std::string start, end;
               if (!closeDateArg(c["@szBeginDate"], start) || !closeDateArg(c["@szEndDate"], end))
                   return -1;
               CloseSelection sel(start, end, procInt(c["@szBeginNO"]), procInt(c["@szEndNO"]), procInt(c["@szCountType"]));
               c.setResult(s.query(
                   std::string("select b.BilId as BIlId, ") + kCloseNameSql +
                       " as TypeName, b.Date as Date, a.memo as Memo, ifnull(k.PersonCode, '') as bPersoncode,"
                       " ifnull(k.FullName, '') as FullNameCN, a.debit as Debit, a.lend as Lend,"
                       " trim(ifnull(u.FullName, '') || ' ' || ifnull(e.FullName, '') || ' ' || ifnull(d.FullName, '')) as Assistant,"
                       " b.sheet as Sheet, b.Checke as checke, b.Accounter as Accounter, b.Red as Red, b.RedOld as RedOld,"
                       " a.BId as BId, a.Uid as UId, a.Eid as EId, a.Did as DId, b.InPutId as InPutId"
                       " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId"
                       " left join d_cw_CountType t on t.Id = b.counttype left join d_Bursary k on k.Id = a.BId"
                       " left join d_Utype u on u.Id = a.Uid and a.Uid <> '' left join d_Employee e on e.Id = a.Eid and a.Eid <> ''"
                       " left join d_Department d on d.Id = a.Did and a.Did <> ''"
                       " where " + sel.where + " order by b.Date, b.counttype, b.No, b.BilId, a.LineNo, a.Rec",
                   sel.params));
               return 0;
           },
           true});
}

namespace {

// The same day a year later (February 29 becomes February 28).
std::string closeNextYear(const std::string& d)
{
    std::string out = std::to_string(std::stoi(d.substr(0, 4)) + 1) + d.substr(4);
    if (!procCalendarDate(out))
        out = out.substr(0, 8) + "28";
    return out;
}

// The last day of a date's calendar month.
std::string closeMonthEnd(const std::string& d)
{
    std::string out = d.substr(0, 8) + "31";
    while (!procCalendarDate(out))
        out = out.substr(0, 8) + std::to_string(std::stoi(out.substr(8)) - 1);
    return out;
}

// The day after a date and the day before it.
std::string closeDayAfter(const std::string& d)
{
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, day + 1);
    if (procCalendarDate(out))
        return out;
    std::snprintf(out, sizeof out, "%04d-%02d-01", m < 12 ? y : y + 1, m < 12 ? m + 1 : 1);
    return out;
}

std::string closeDayBefore(const std::string& d)
{
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    char out[40];
    if (day > 1)
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, day - 1);
    else
        std::snprintf(out, sizeof out, "%04d-%02d-01", m > 1 ? y : y - 1, m > 1 ? m - 1 : 12);
    return day > 1 ? std::string(out) : closeMonthEnd(out);
}

// The cashier's and the payroll's part of the year close.
//
// Cashier: every book's balance at the year end becomes its new opening
// (cash journal Type 0 and bank journal Type 1 debit - credit, bank
// statement Type 2 credit - debit, all on the debit side). The year's cash
// entries and every reconciled bank entry go; bank entries not reconciled
// yet stay as opening items (Period 0: never counted in a balance, still
// open for reconciliation), detached from the vouchers that go. The bank
// journal's opening plus the open statement items then still equals the
// statement's opening plus the open journal items.
//
// Payroll: the year's pay amounts with the allocation and payment marks and
// the year's piece-rate records go; pay items, tax brackets, allocation
// settings and piece-rate work orders and templates stay. What the staff
// still employed were paid in the last month stays under that month's
// first day, outside every period of the new year: the new year's first
// month takes it over as any month takes over the one before.
void closeCarryCashierAndPayroll(Session& s, const std::string& yearStart, const std::string& yearEnd)
{
    struct CloseCashierOpening {
        int type;
        std::string bid;
        double amount;
    };
    std::vector<CloseCashierOpening> moved;
    for (const auto& row : s.query("select Kind, Bid, sum(case when Kind = 1 then Lend - Debit else Debit - Lend end)"
                                   " from d_cn_BankAccount where Period > 0 and Kind in (0, 1, 2) group by Kind, Bid")
                               .rows) {
        const long long kind = procInt(row[0]);
        moved.push_back({kind == 2 ? 0 : kind == 0 ? 1 : 2, procText(row[1]), procDouble(row[2])});
    }
    for (const CloseCashierOpening& m : moved) {
        const Variant old = s.scalar("select Debit from d_cn_CashInit where Type = ? and Bid = ?", {Variant(m.type), Variant(m.bid)});
        const double opening = procRound2((old.isEmptyOrNull() ? 0.0 : old.toDouble()) + m.amount);
        if (old.isEmptyOrNull())
            s.exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (?, ?, ?, 0)",
                   {Variant(m.type), Variant(m.bid), Variant(opening)});
        else
            s.exec("update d_cn_CashInit set Debit = ?, Lend = 0 where Type = ? and Bid = ?",
                   {Variant(opening), Variant(m.type), Variant(m.bid)});
    }
    s.exec("delete from d_cn_BankAccount where (Kind = 2 and Period > 0) or (Kind in (0, 1) and IsCheck = 1)");
    s.exec("update d_cn_BankAccount set Period = 0, BilId = 0, BilCode = 0 where Period > 0");

    const std::string lastMonth = procText(s.scalar("select substr(StartDate, 1, 10) from d_MonthProc where period = 12"));
    s.exec("delete from d_GZ_BaseSalary where Date <> ? or Eid like '-%'"
           " or Eid not in (select Id from d_Employee where deleted = 0)",
           {Variant(lastMonth)});
    s.exec("delete from d_Gz_PieceRate where Date >= ? and Date <= ?", {Variant(yearStart), Variant(yearEnd)});
}

// Fills karst_close_keep with the posted bills the new year still settles:
// bills with a balance left, and, where payments settle bill by bill,
// payments and receipts with an amount not yet allocated (an advance
// settles the new year's bills). A settlement ties its two bills, and a
// return made from a bill is shown against it, so whatever is tied to a
// kept bill stays with it: what settled it, what those payments allocated
// besides, the returns made from it. The settlement window and book then
// read in the new year as they did on the last day of the old one.
void closeKeepOpenBills(Session& s)
{
    s.exec("insert into karst_close_keep select distinct BilId from d_view_VchBalance where IsFinished = 0");
    const std::string discount = DiscountAccountPattern(s);
    std::map<long long, double> brings;
    const bool byBill = Trim(procText(s.scalar("select SValue from d_SystemData where SName = 'PayGetKind'"))) == "0";
    if (byBill)
        for (const auto& row : s.query("select BilId, Amount from d_Bilndx where Draft = 2 and BilType in (4, 14)"
                                       " and Red = 'F' and RedOld = 'F'")
                                   .rows)
            brings[procInt(row[0])] = procDouble(row[1]);
    if (!discount.empty())
        for (const auto& row : s.query("select l.Bilid, l.Bid, l.Amount from d_BilDetail l join d_Bilndx b on b.BilId = l.Bilid"
                                       " where b.Draft = 2 and b.BilType in (4, 14) and l.Gid = '' and l.Bid <> ''")
                                   .rows)
            if (IsDiscountAccount(procText(row[1]), discount) && brings.count(procInt(row[0])))
                brings[procInt(row[0])] += procDouble(row[2]);
    for (const auto& row : s.query("select BilId, sum(Amount) from d_Gathering where BilId <> GatherBilId group by BilId").rows)
        if (auto it = brings.find(procInt(row[0])); it != brings.end())
            it->second -= procDouble(row[1]);
    for (const auto& [id, left] : brings)
        if (std::fabs(left) >= 0.005 &&
            s.query("select 1 from karst_close_keep where BilId = ?", {Variant(id)}).empty())
            s.exec("insert into karst_close_keep (BilId) values (?)", {Variant(id)});
    for (;;) {
        const long long added =
            s.exec("insert into karst_close_keep select distinct g.BilId from d_Gathering g"
                   " where g.GatherBilId in (select BilId from karst_close_keep)"
                   " and g.BilId not in (select BilId from karst_close_keep)") +
            s.exec("insert into karst_close_keep select distinct g.GatherBilId from d_Gathering g"
                   " where g.BilId in (select BilId from karst_close_keep)"
                   " and g.GatherBilId in (select BilId from d_Bilndx where Draft = 2)"
                   " and g.GatherBilId not in (select BilId from karst_close_keep)") +
            s.exec("insert into karst_close_keep select r.BilId from d_Bilndx r"
                   " where r.Draft = 2 and r.BilType in (3, 13) and r.Red = 'F' and r.RedOld = 'F'"
                   " and r.SourceBilid in (select BilId from karst_close_keep)"
                   " and r.BilId not in (select BilId from karst_close_keep)");
        if (added == 0)
            break;
    }
}

// The year close's work once its checks pass: closings become openings,
// the year's movements go, stock and partner balances become openings, the
// periods move on a year.
void closeCarryYear(Session& s, bool dropDeleted)
{
    // The new year's periods: each starts a year after the old one did,
    // and ends on the day before the next one starts, so that no day falls
    // between two periods (a February 29 stays inside its period); the
    // first starts on the day after the old year ended (a first year begun
    // inside a month is followed by a whole year), the last ends a year
    // after the old last did, a calendar month at its month's end.
    std::vector<std::pair<std::string, std::string>> periods;
    std::string lastEnd;
    bool lastCalendar = false;
    for (const auto& row : s.query("select StartDate, EndDate from d_MonthProc where period between 1 and 12 order by period").rows) {
        const std::string start = procText(row[0]), end = procText(row[1]);
        if (!procCalendarDate(start) || !procCalendarDate(end))
            throw std::runtime_error("bad period dates");
        lastCalendar = start.substr(8) == "01" && end.substr(0, 7) == start.substr(0, 7) && end == closeMonthEnd(start);
        lastEnd = end;
        periods.emplace_back(closeNextYear(start), std::string());
    }
    if (!periods.empty()) {
        periods.front().first = closeDayAfter(lastEnd);
        for (size_t i = 0; i + 1 < periods.size(); ++i)
            periods[i].second = closeDayBefore(periods[i + 1].first);
        periods.back().second = lastCalendar ? closeMonthEnd(periods.back().first) : closeNextYear(lastEnd);
        for (const auto& [start, end] : periods)
            if (end < start)
                throw std::runtime_error("bad period dates");
    }
    const std::string oldStart = procText(s.scalar("select StartDate from d_MonthProc where period = 1"));
    const std::string oldEnd = procText(s.scalar("select EndDate from d_MonthProc where period = 12"));
    const std::string newStart = periods.empty() ? oldEnd : periods.front().first;

    // Accounts: the last closing is the new opening.
    std::string sql = "update d_Bursary set DebitYe0 = DebitYe13, LendYe0 = LendYe13, Debit0 = 0, Lend0 = 0,"
                      " DebitLend = 0, DebitNum0 = 0, LendNum0 = 0";
    for (int n = 1; n <= 13; ++n) {
        const std::string p = std::to_string(n);
        sql += ", Debit" + p + " = 0, Lend" + p + " = 0, DebitNum" + p + " = 0, LendNum" + p + " = 0";
    }
    s.exec(sql);
    sql = "update d_Bursary set DebitYe = DebitYe0, LendYe = LendYe0";
    for (int n = 1; n <= 13; ++n)
        sql += ", DebitYe" + std::to_string(n) + " = DebitYe0, LendYe" + std::to_string(n) + " = LendYe0";
    s.exec(sql);

    // The auxiliary books (an account per partner, employee or department)
    // open on their closings: the opening plus the year's posted lines, kept
    // on the account's own side. Income and expense were carried to
    // 本年利润 month by month: their books start the year from nothing. The
    // receivable and payable books also read each partner's opening
    // movement, which becomes the partner's whole balance below; the year's
    // partner movements are taken out here so that they do not count twice.
    s.exec("create temp table karst_close_assist as select BId, Uid, Eid, Did, round(sum(net), 2) as Net from ("
           " select BId, Uid, Eid, Did, DebitYe0 - LendYe0 as net from d_cw_AssistIni"
           " union all select a.BId, a.Uid, a.Eid, a.Did, a.debit - a.lend from d_cw_Account a"
           " join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2 and (a.Uid <> '' or a.Eid <> '' or a.Did <> '')"
           " union all select ?, Uid, '', '', -YSAmount from d_ArapMove where not (BilId = 0 and BilType = 0) and Uid <> ''"
           " union all select ?, Uid, '', '', YFAmount from d_ArapMove where not (BilId = 0 and BilType = 0) and Uid <> '')"
           " where BId not like '00003%' and BId not like '00004%'"
           " group by BId, Uid, Eid, Did having abs(sum(net)) >= 0.005",
           {Variant(SystemAccountOf(s, ReceivableAccount).booked()), Variant(SystemAccountOf(s, PayableAccount).booked())});
    s.exec("delete from d_cw_AssistIni");
    s.exec("insert into d_cw_AssistIni (BId, Uid, Eid, Did, DebitYe0, LendYe0)"
           " select t.BId, t.Uid, t.Eid, t.Did, case when coalesce(b.DC, 'D') = 'C' then 0 else t.Net end,"
           " case when coalesce(b.DC, 'D') = 'C' then -t.Net else 0 end"
           " from karst_close_assist t left join d_Bursary b on b.Id = t.BId order by t.BId, t.Uid, t.Eid, t.Did");
    s.exec("drop table karst_close_assist");

    // The year's vouchers and what hangs on them.
    for (const char* table : {"d_cw_Account", "d_cw_BakDly", "d_CW_Bilndx", "D_cn_MoneyData", "d_GD_CapitalDisCount"})
        s.exec(std::string("delete from ") + table);
    // The work of the year's periods, kept by period number only: left
    // behind, a month of the new year would take the old year's work of
    // the same month as its own.
    s.exec("delete from d_GD_Work");
    sql = "update d_CN_MoneyType set ";
    for (int n = 1; n <= 12; ++n)
        sql += std::string(n > 1 ? ", " : "") + "InAmount" + std::to_string(n) + " = 0, OutAmount" + std::to_string(n) + " = 0";
    s.exec(sql);

    closeCarryCashierAndPayroll(s, oldStart, oldEnd);

    // Bills: what is still open stays, with everything its settlements
    // tie to it; open orders stay.
    s.exec("create temp table if not exists karst_close_keep (BilId integer primary key)");
    s.exec("delete from karst_close_keep");
    closeKeepOpenBills(s);
    s.exec("delete from d_Gathering where GatherBilId not in (select BilId from karst_close_keep)"
           " or BilId not in (select BilId from karst_close_keep)");
    s.exec("delete from d_Invoice where BilId in (select BilId from d_Bilndx where Draft = 2"
           " and BilId not in (select BilId from karst_close_keep))");
    s.exec("delete from d_BilDetail where Bilid in (select BilId from d_Bilndx where Draft = 2"
           " and BilId not in (select BilId from karst_close_keep))");
    s.exec("delete from d_Bilndx where Draft = 2 and BilId not in (select BilId from karst_close_keep)");
    // The year's vouchers are gone, but the bills kept were booked in them
    // (or belong to the closed year all the same): they are marked as cited
    // (-1, no voucher) so the new year never makes a voucher of them again.
    s.exec("update d_Bilndx set VchBilId = case when Draft = 2 then -1 else 0 end");
    s.exec("drop table karst_close_keep");
    s.exec("delete from d_OrderDetail where BilId in (select BilId from d_Order where orderover <> 0 or userover <> 0)");
    s.exec("delete from d_Order where orderover <> 0 or userover <> 0");

    // Stock and partner balances become openings of the new year. Goods
    // costed by layers keep their layers: one opening movement per layer
    // left, at the value its movements left it, so the next issue takes
    // the same layers at the same cost; what the layers do not hold of a
    // stream (and every stream without layers) is one movement.
    struct CloseOpening {
        std::string gid, sid;
        double num = 0, amount = 0;
        long long batch = 0;
    };
    std::vector<CloseOpening> openings;
    {
        std::map<std::pair<std::string, std::string>, std::pair<double, double>> streams;
        for (const auto& row : s.query("select Gid, Sid, sum(Num), sum(Amount) from d_StockMove group by Gid, Sid").rows)
            streams[{procText(row[0]), procText(row[1])}] = {procDouble(row[2]), procDouble(row[3])};
        std::map<long long, double> layerValue;
        for (const auto& row : s.query("select BatchRec, sum(Amount) from d_StockMove where BatchRec > 0 group by BatchRec").rows)
            layerValue[procInt(row[0])] = procDouble(row[1]);
        std::vector<long long> keptLayers;
        for (const auto& row : s.query("select Rec, Gid, Sid, Num from d_StockBatch order by Gid, Sid, Date, Rec").rows) {
            const long long rec = procInt(row[0]);
            const double num = procDouble(row[3]);
            const double value = procRound2(layerValue.count(rec) ? layerValue[rec] : 0.0);
            if (std::fabs(num) < 0.0000001 && std::fabs(value) < 0.005)
                continue;
            const std::pair<std::string, std::string> key{procText(row[1]), procText(row[2])};
            openings.push_back({key.first, key.second, num, value, rec});
            keptLayers.push_back(rec);
            auto& rest = streams[key];
            rest.first -= num;
            rest.second -= value;
        }
        for (const auto& [key, rest] : streams)
            if (std::fabs(rest.first) > 0.0000001 || std::fabs(rest.second) >= 0.005)
                openings.push_back({key.first, key.second, rest.first, procRound2(rest.second), 0});
        std::sort(openings.begin(), openings.end(), [](const CloseOpening& a, const CloseOpening& b) {
            return std::tie(a.gid, a.sid, a.batch) < std::tie(b.gid, b.sid, b.batch);
        });
        // Layers left become opening layers; spent ones go.
        s.exec("create temp table if not exists karst_close_layers (Rec integer primary key)");
        s.exec("delete from karst_close_layers");
        for (long long rec : keptLayers)
            s.exec("insert into karst_close_layers (Rec) values (?)", {Variant(rec)});
        s.exec("delete from d_StockBatch where Rec not in (select Rec from karst_close_layers)");
        s.exec("update d_StockBatch set BilId = 0, DlyRec = 0, InNum = Num");
        s.exec("drop table karst_close_layers");
    }
    s.exec("delete from d_StockMove");
    // The opening stock shown as entered is the new opening too: one row
    // per layer kept (with its batch) and per rest of a stream.
    s.exec("delete from d_inistockgoods");
    for (const CloseOpening& o : openings) {
        const ResultSet layer = o.batch > 0 ? s.query("select '' || ProDate, Block, BlockNo from d_StockBatch where Rec = ?",
                                                      {Variant(o.batch)})
                                            : ResultSet();
        const bool named = !layer.empty();
        s.exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, outfactorydate, block, blockno)"
               " values (?, ?, ?, ?, ?, ?, ?, ?)",
               {Variant(o.gid), Variant(o.sid), Variant(o.num),
                Variant(std::fabs(o.num) > 0.0000001 ? std::round(o.amount / o.num * 1000000.0) / 1000000.0 : 0.0),
                Variant(o.amount), Variant(named ? procText(layer.rows[0][0]) : std::string()),
                Variant(named ? procText(layer.rows[0][1]) : std::string()),
                Variant(named ? procInt(layer.rows[0][2]) : 0LL)});
    }
    {
        std::string gid, sid;
        double balNum = 0, balAmount = 0;
        for (const CloseOpening& o : openings) {
            if (o.gid != gid || o.sid != sid) {
                gid = o.gid;
                sid = o.sid;
                balNum = balAmount = 0;
            }
            balNum += o.num;
            balAmount = procRound2(balAmount + o.amount);
            s.exec("insert into d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Num, Price, Amount, BatchRec,"
                   " BalNum, BalAmount) values (0, 0, 0, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {Variant(newStart), Variant(o.gid), Variant(o.sid), Variant(o.num),
                    Variant(std::fabs(o.num) > 0.0000001 ? std::round(o.amount / o.num * 1000000.0) / 1000000.0 : 0.0),
                    Variant(o.amount), Variant(o.batch), Variant(balNum), Variant(balAmount)});
        }
    }
    s.exec("create temp table karst_close_arap as select Uid, round(sum(YSAmount), 2) as YS, round(sum(YFAmount), 2) as YF"
           " from d_ArapMove group by Uid having abs(sum(YSAmount)) > 0.005 or abs(sum(YFAmount)) > 0.005");
    s.exec("delete from d_ArapMove");
    s.exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount)"
           " select 0, 0, ?, 1, Uid, YS, YF from karst_close_arap order by Uid",
           {Variant(newStart)});
    // The partners' opening columns follow their opening movements.
    s.exec("update d_Utype set YSamount00 = coalesce((select a.YS from karst_close_arap a where a.Uid = d_Utype.Id), 0),"
           " YFamount00 = coalesce((select a.YF from karst_close_arap a where a.Uid = d_Utype.Id), 0) where SonNum = 0");
    s.exec("update d_Utype set YSamount = YSamount00, YFamount = YFamount00 where SonNum = 0");
    s.exec("drop table karst_close_arap");
    // Consigned goods open on what is held; the year's movements go.
    s.exec("update d_Commission set IniNum = Num, IniAmount = Amount, IniCostAmount = CostAmount");
    s.exec("delete from d_CommissionMove");

    // 停用 goods, partners, employees and departments that nothing of the
    // new year refers to go (the classes and every record still named by a
    // draft, an auxiliary book, a consignment or a setting stay).
    if (dropDeleted)
        PurgeStoppedBaseRecords(s, "GUCED");

    for (size_t i = 0; i < periods.size(); ++i)
        s.exec("update d_MonthProc set StartDate = ?, EndDate = ?, Closed = 0 where period = ?",
               {Variant(periods[i].first), Variant(periods[i].second), Variant(static_cast<long long>(i + 1))});
    if (!periods.empty())
        s.exec("update d_MonthProc set StartDate = ?, EndDate = ?, Closed = 0 where period = 13",
               {Variant(periods.back().second), Variant(periods.back().second)});
    // The new year's books start in its first period: the cash-flow data
    // of months before a mid-year start, and that start, belong to the old
    // year (the cash-flow statement would read them instead of vouchers).
    s.exec("delete from d_CN_MoneyInit");
    closeSetSystem(s, "OpenPeriod", "1");
    if (closeSystemInt(s, "CNperiod") > 0)
        closeSetSystem(s, "CNperiod", "1");
    closeSetSystem(s, "CurrentYear", std::to_string(closeSystemInt(s, "CurrentYear") + 1));
    closeSetSystem(s, "CloseDate", oldEnd);
    closeSetSystem(s, "Period", "1");
    // Bills numbered through the year count the new one from its first
    // bill (each type's counter and the one they share); the monthly and
    // daily counters are kept under their month or day already.
    s.exec("update d_Biltype set SNMax = 0");
    closeSetSystem(s, "SNMax", "0");
}

} // namespace

void RegisterLedgerYearClose(ProcedureRegistry& r)
{
    // The year close: -1002 books never started, -1 period 12 open or
    // profit and loss not carried, -2 unposted vouchers, -1001 failure;
    // mode 1 also drops deleted base records nothing uses any more.
    r.add({"D_JXC_YearClose", {{"@nMode", DataType::Integer}}, {}, [](ProcCall& c) {
               Session& s = c.session();
               if (closeSystemInt(s, "Iniover") != 1)
                   return -1002;
               if (procInt(s.scalar("select count(*) from d_MonthProc where period = 12 and Closed = 1")) == 0 ||
                   closeSystemInt(s, "Period") <= 12)
                   return -1;
               if (procInt(s.scalar("select count(*) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"
                                     " and (abs(DebitYe13) >= 0.005 or abs(LendYe13) >= 0.005)")) > 0)
                   return -1;
               if (procInt(s.scalar("select count(*) from d_CW_Bilndx where draft = 2 and Accounter = ''")) > 0)
                   return -2;
               const bool drop = procInt(c["@nMode"]) == 1;
               s.savepoint("karst_year_close");
               try {
                   closeCarryYear(s, drop);
               } catch (const std::exception&) {
                   s.rollbackToSavepoint("karst_year_close");
                   s.releaseSavepoint("karst_year_close");
                   return -1001;
               }
               s.releaseSavepoint("karst_year_close");
               return 0;
           }});
}

namespace {
const bool ledgerCloseRegistered = [] {
    RegisterLedgerCloseProcedures(ProcedureRegistry::global());
    RegisterLedgerYearClose(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
