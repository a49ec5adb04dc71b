#include "StatementProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Formula set number of a statement kind: 1 balance sheet, 2 profit
// statement, 3 cash-flow statement; 0 for an unknown letter.
int stmtSetOfKind(const std::string& kind)
{
    if (kind == "B" || kind == "b")
        return 1;
    if (kind == "G" || kind == "g")
        return 2;
    if (kind == "C" || kind == "c")
        return 3;
    return 0;
}

// Item codes: digits only, at least two, an even number of them.
bool stmtValidItemCode(const std::string& code)
{
    if (code.size() < 2 || code.size() % 2 != 0)
        return false;
    for (char ch : code)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// The formula with every term that names an item by the code `from`
// ("(0102,流入)", blanks around the code allowed) naming it by `to`.
std::string stmtRenameItemTerms(const std::string& formula, const std::string& from, const std::string& to)
{
    std::string out;
    size_t i = 0;
    while (i < formula.size()) {
        if (formula[i] == '(') {
            size_t j = i + 1;
            while (j < formula.size() && formula[j] == ' ')
                ++j;
            if (formula.compare(j, from.size(), from) == 0) {
                size_t k = j + from.size();
                while (k < formula.size() && formula[k] == ' ')
                    ++k;
                if (k < formula.size() && formula[k] == ',') {
                    out += "(" + to + ",";
                    i = k + 1;
                    continue;
                }
            }
        }
        out += formula[i++];
    }
    return out;
}

int stmtOpenPeriod(Session& s)
{
    const Variant v = s.scalar("select SValue from d_SystemData where SName = 'OpenPeriod'");
    const long long p = procInt(v);
    return p < 1 ? 1 : (p > 12 ? 12 : static_cast<int>(p));
}

constexpr int kStmtDbFailed = -101;
constexpr int kStmtVoucherGone = -3;
constexpr int kStmtDuplicate = -4;
constexpr int kStmtGoneOnChange = -5;
constexpr int kStmtGoneOnDelete = -6;
constexpr int kStmtInUse = -7;
constexpr int kStmtBadInput = -8;
constexpr int kStmtLockedByOther = -9;
constexpr int kStmtReversed = -10;
constexpr int kStmtNoMoney = -11;

const char* kStmtCells = "Mid, RowNo, A, B, C, D, E, F, G, H";

} // namespace

std::string StatementMoneyAccount(const std::string& column)
{
    return column + " in (select m.Id from d_Bursary m where m.CashWater <> 0)";
}

void RegisterStatementProcedures(ProcedureRegistry& r)
{
    // Lines of a formula set (@Mid 0), of an archive (@Mid > 0), or with
    // @period -1 the default lines copied into the kind's formula set.
    r.add({"d_cw_LoadReoprt",
           {{"@cKind", DataType::String, 1}, {"@Mid", DataType::Integer}, {"@period", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int set = stmtSetOfKind(procText(c["@cKind"]));
               const long long mid = procInt(c["@Mid"]);
               const long long period = procInt(c["@period"]);
               if (period == -1) {
                   if (set == 0)
                       return -1;
                   s.exec("delete from d_CW_ReportDetail where Mid = ?", {Variant(set)});
                   s.exec(std::string("insert into d_CW_ReportDetail (") + kStmtCells + ") select ?, RowNo, A, B, C, D, E, F, G, H"
                          " from d_CW_ReportDetail where Mid = ? order by RowNo, Rec",
                          {Variant(set), Variant(-set)});
                   return 0;
               }
               const long long which = mid > 0 ? mid : set;
               ResultSet rows = s.query("select A, B, C, D, E, F, G, H, RowNo from d_CW_ReportDetail where Mid = ?"
                                        " order by RowNo, Rec",
                                        {Variant(which)});
               const int n = static_cast<int>(rows.rowCount());
               c.setResult(std::move(rows));
               return n;
           }});

    // Makes the lines saved under @Mid (the kind's save area) formula set
    // @NewMid, numbering them in the order they were stored.
    r.add({"d_CW_SaveFormal",
           {{"@Mid", DataType::Integer}, {"@NewMid", DataType::String, 20}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long from = procInt(c["@Mid"]);
               const long long to = procInt(c["@NewMid"]);
               if (to < 1 || to > 3 || from >= 0)
                   return -1;
               // An empty save area (another operator's save took it) never
               // empties the formula set.
               if (procInt(s.scalar("select count(*) from d_CW_ReportDetail where Mid = ?", {Variant(from)})) == 0)
                   return -2;
               s.exec("delete from d_CW_ReportDetail where Mid = ?", {Variant(to)});
               s.exec(std::string("insert into d_CW_ReportDetail (") + kStmtCells + ") select ?, (select count(*) from"
                      " d_CW_ReportDetail x where x.Mid = d.Mid and x.Rec <= d.Rec), A, B, C, D, E, F, G, H"
                      " from d_CW_ReportDetail d where d.Mid = ? order by d.Rec",
                      {Variant(to), Variant(from)});
               s.exec("delete from d_CW_ReportDetail where Mid = ?", {Variant(from)});
               return 0;
           }});

    // A new archive header; the client stores its lines under the id returned.
    r.add({"d_CW_ReprotMainSave",
           {{"@FullName", DataType::String, 100},
            {"@Memo", DataType::String, 255},
            {"@cKind", DataType::String, 1},
            {"@period", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string kind = procText(c["@cKind"]);
               if (stmtSetOfKind(kind) == 0 || procText(c["@FullName"]).empty())
                   return -1;
               long long period = procInt(c["@period"]);
               if (period == 0)
                   period = 13; // an archive of the year's profit statement still needs Period <> 0
               s.exec("insert into d_CW_ReportMain (LockEid, FullName, Memo, Period, Kind) values ('', ?, ?, ?, ?)",
                      {Variant(procText(c["@FullName"])), Variant(procText(c["@Memo"])), Variant(period),
                       Variant(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])))))});
               return static_cast<int>(s.scalar("select max(Id) from d_CW_ReportMain").toInt64());
           }});

    // The items' month and year sums: the months before the books were
    // started from the opening data, the others from the allocations of
    // stored vouchers by the voucher's period.
    r.add({"d_cw_CashWaterSum",
           {{"@szStartDate", DataType::String, 20}, {"@szEndDate", DataType::String, 20}, {"@Period", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int open = stmtOpenPeriod(s);
               std::string set, yearIn = "0", yearOut = "0";
               for (int n = 1; n <= 12; ++n) {
                   const std::string m = std::to_string(n);
                   std::string in, out;
                   if (n < open) {
                       in = "coalesce((select InAmount from d_CN_MoneyInit i where i.TypeID = t.ID and i.period = " + m + "), 0)";
                       out = "coalesce((select OutAmount from d_CN_MoneyInit i where i.TypeID = t.ID and i.period = " + m + "), 0)";
                   } else {
                       in = "coalesce((select sum(d.InAmount) from D_cn_MoneyData d join d_CW_Bilndx b on b.BilId = d.BilId"
                            " where d.TypeID = t.ID and b.draft = 2 and b.period = " + m + "), 0)";
                       out = "coalesce((select sum(d.OutAmount) from D_cn_MoneyData d join d_CW_Bilndx b on b.BilId = d.BilId"
                             " where d.TypeID = t.ID and b.draft = 2 and b.period = " + m + "), 0)";
                   }
                   set += (set.empty() ? "" : ", ") + std::string("InAmount") + m + " = " + in + ", OutAmount" + m + " = " + out;
               }
               s.exec("update d_CN_MoneyType as t set " + set);
               for (int n = 1; n <= 12; ++n) {
                   yearIn += " + InAmount" + std::to_string(n);
                   yearOut += " + OutAmount" + std::to_string(n);
               }
               s.exec("update d_CN_MoneyType set InAmount = " + yearIn + ", OutAmount = " + yearOut);
               return 0;
           }});

    // The cash-flow items: list, add, change, delete.
    r.add({"d_cn_CashFlux",
           {{"@szMode", DataType::String, 1},
            {"@szID", DataType::String, 20},
            {"@szPerSonCode", DataType::String, 20},
            {"@szName", DataType::String, 100},
            {"@szDirection", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string mode = procText(c["@szMode"]);
               const std::string code = procText(c["@szPerSonCode"]);
               const std::string name = procText(c["@szName"]);
               const std::string dir = procText(c["@szDirection"]) == "-" ? "-" : "+";
               const long long id = procInt(c["@szID"]);
               if (mode == "S") {
                   ResultSet rows = s.query("select ID, PerSonCode as PersonCode, Name, Direction from d_CN_MoneyType"
                                            " where deleted = 0 order by PerSonCode");
                   const int n = static_cast<int>(rows.rowCount());
                   c.setResult(std::move(rows));
                   return n;
               }
               if (mode == "A" || mode == "R") {
                   if (!stmtValidItemCode(code) || name.empty())
                       return kStmtBadInput;
                   if (mode == "R" && procInt(s.scalar("select count(*) from d_CN_MoneyType where ID = ? and deleted = 0",
                                                       {Variant(id)})) == 0)
                       return kStmtGoneOnChange;
                   if (procInt(s.scalar("select count(*) from d_CN_MoneyType where PerSonCode = ? and ID <> ?",
                                        {Variant(code), Variant(mode == "R" ? id : -1)})) > 0)
                       return kStmtDuplicate;
                   const std::string oldCode =
                       mode == "R" ? procText(s.scalar("select PerSonCode from d_CN_MoneyType where ID = ?", {Variant(id)}))
                                   : std::string();
                   const long long n =
                       mode == "A"
                           ? s.exec("insert into d_CN_MoneyType (PerSonCode, Name, Direction) values (?, ?, ?)",
                                    {Variant(code), Variant(name), Variant(dir)})
                           : s.exec("update d_CN_MoneyType set PerSonCode = ?, Name = ?, Direction = ? where ID = ?",
                                    {Variant(code), Variant(name), Variant(dir), Variant(id)});
                   if (n != 1)
                       return kStmtDbFailed;
                   // The cash-flow statement's formulas name items by the
                   // code the formula wizard put in them: they follow the
                   // item to its new code, or its lines would count nothing
                   // (or another item given the old code later).
                   if (mode == "R" && !oldCode.empty() && oldCode != code) {
                       ResultSet lines = s.query("select Rec, C, D from d_CW_ReportDetail where Mid = 3");
                       for (size_t r = 0; r < lines.rowCount(); ++r) {
                           const std::string c = procTextUntrimmed(lines.value(r, "C")), d = procTextUntrimmed(lines.value(r, "D"));
                           const std::string c2 = stmtRenameItemTerms(c, oldCode, code);
                           const std::string d2 = stmtRenameItemTerms(d, oldCode, code);
                           if (c2 != c || d2 != d)
                               s.exec("update d_CW_ReportDetail set C = ?, D = ? where Rec = ?",
                                      {Variant(c2), Variant(d2), lines.value(r, "Rec")});
                       }
                   }
                   return 0;
               }
               if (mode == "D") {
                   if (procInt(s.scalar("select count(*) from d_CN_MoneyType where ID = ? and deleted = 0", {Variant(id)})) == 0)
                       return kStmtGoneOnDelete;
                   // Used: allocated to a voucher, holding opening data, or
                   // named by a formula of the cash-flow statement, by its id
                   // or by its code (as the formula wizard names it).
                   const std::string term = "%(" + std::to_string(id) + ",%";
                   const std::string codeTerm =
                       "%(" + procText(s.scalar("select PerSonCode from d_CN_MoneyType where ID = ?", {Variant(id)})) + ",%";
                   long long used =
                       procInt(s.scalar("select count(*) from D_cn_MoneyData where TypeID = ?", {Variant(id)})) +
                       procInt(s.scalar("select count(*) from d_CN_MoneyInit where TypeID = ? and (InAmount <> 0 or"
                                        " OutAmount <> 0)",
                                        {Variant(id)}));
                   for (const std::string& t : {term, codeTerm})
                       used += procInt(s.scalar("select count(*) from d_CW_ReportDetail where Mid in (3, -3, -300) and"
                                                " (replace(C, ' ', '') like ? or replace(D, ' ', '') like ?)",
                                                {Variant(t), Variant(t)}));
                   if (used > 0)
                       return kStmtInUse;
                   s.exec("delete from d_CN_MoneyInit where TypeID = ?", {Variant(id)});
                   return s.exec("delete from d_CN_MoneyType where ID = ?", {Variant(id)}) == 1 ? 0 : kStmtDbFailed;
               }
               return kStmtBadInput;
           }});

    // Money lines of the stored vouchers of a range of periods, with
    // each voucher's amount to allocate and whether its allocation is done.
    // A reversed voucher and its reversal are done: the reversal takes the
    // voucher's allocation back as it takes its lines, and neither is
    // allocated again (RedOld 'T'). A voucher marked as wrong takes none
    // until it is put right (Marked 'T'); it is not done meanwhile.
    r.add({"d_cn_CashDataCred",
           {{"@szPeriodBegin", DataType::String, 10}, {"@szPeriodEnd", DataType::String, 10}, {"@szMode", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long from = procInt(c["@szPeriodBegin"]);
               const long long to = procInt(c["@szPeriodEnd"]);
               const bool withDone = procText(c["@szMode"]) == "1";
               const std::string cash = StatementMoneyAccount("a.BId");
               ResultSet rows = s.query(
                   "select * from (select b.Date as Date, coalesce(t.Name, '') || '-' || substr('0000' || b.No, -4) as TypeName,"
                   " coalesce(u.FullName, '') as BFullName, a.memo as memo, a.debit as debit, a.lend as lend,"
                   " b.BilId as BilID, b.MoneyflowId as MoneyflowId,"
                   " case when b.FlowLock <> 0 then 'True' else 'False' end as FlowLock,"
                   " v.subtract as subtract, b.Date as DateY,"
                   " case when b.RedOld = 'T' or abs(v.subtract - coalesce((select sum(m.InAmount - m.OutAmount)"
                   "   from D_cn_MoneyData m where m.BilId = b.BilId), 0)) < 0.005 then '0' else '1' end as IsOver,"
                   " a.LineNo as LineNo, case when b.RedOld = 'T' then 'T' else 'F' end as RedOld,"
                   " case when coalesce(b.CheckError, '') <> '' then 'T' else 'F' end as Marked"
                   " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId and " + cash +
                   " join (select a.BilId as BilId, round(sum(a.debit - a.lend), 2) as subtract from d_cw_Account a where "
                   + cash + " group by a.BilId) v on v.BilId = b.BilId"
                   " left join d_cw_CountType t on t.Id = b.counttype left join d_Bursary u on u.Id = a.BId"
                   " where b.draft = 2 and b.period between ? and ?) q" +
                   std::string(withDone ? "" : " where q.IsOver <> '0'") + " order by q.DateY, q.BilID, q.LineNo",
                   {Variant(from), Variant(to)});
               const int n = static_cast<int>(rows.rowCount());
               c.setResult(std::move(rows));
               return n;
           },
           true});

    // One voucher's allocation: 'S' lists every item with the amounts
    // allocated so far; 'R' replaces the allocation of one item.
    r.add({"d_cn_CashDataFlux",
           {{"@szBilId", DataType::String, 20},
            {"@szDate", DataType::String, 20},
            {"@InAmount", DataType::Float},
            {"@OutAmount", DataType::Float},
            {"@szTypeId", DataType::String, 20},
            {"@szMode", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long bil = procInt(c["@szBilId"]);
               const std::string mode = procText(c["@szMode"]);
               if (mode == "S") {
                   ResultSet rows = s.query(
                       "select t.PerSonCode as MPerSonCode, t.Name as MName,"
                       " coalesce((select sum(d.InAmount) from D_cn_MoneyData d where d.TypeID = t.ID and d.BilId = ?), 0) as InAmount,"
                       " coalesce((select sum(d.OutAmount) from D_cn_MoneyData d where d.TypeID = t.ID and d.BilId = ?), 0) as OutAmount,"
                       " t.ID as ID from d_CN_MoneyType t where t.deleted = 0 order by t.PerSonCode",
                       {Variant(bil), Variant(bil)});
                   const int n = static_cast<int>(rows.rowCount());
                   c.setResult(std::move(rows));
                   return n;
               }
               if (mode != "R")
                   return kStmtBadInput;
               const long long type = procInt(c["@szTypeId"]);
               if (procInt(s.scalar("select count(*) from d_CN_MoneyType where ID = ? and deleted = 0", {Variant(type)})) == 0)
                   return kStmtGoneOnChange;
               // Only a stored voucher moves money. One changed meanwhile
               // (stored again under a new id) or deleted takes no
               // allocation: it would count for nothing, or for a voucher
               // that is no longer there.
               const ResultSet head = s.query("select period, RedOld, CheckError from d_CW_Bilndx where BilId = ? and draft = 2",
                                              {Variant(bil)});
               if (head.empty())
                   return kStmtVoucherGone;
               const Variant period = head.rows[0][0];
               // A reversed voucher and its reversal keep the allocation the
               // reversal copied, negated: changed on one of them, the pair
               // would still net to nothing in money but no longer per item.
               if (procText(head.rows[0][1]) == "T")
                   return kStmtReversed;
               // A voucher marked as wrong (标错) waits to be put right or
               // deleted: no cash flow is allocated to it meanwhile.
               if (!procText(head.rows[0][2]).empty())
                   return kStmtReversed;
               // A voucher locked for its allocation is allocated by the
               // operator holding the lock alone.
               const std::string who = procText(s.scalar("select karst_client_operator()"));
               if (!who.empty() &&
                   procInt(s.scalar("select count(*) from d_CW_Bilndx where BilId = ? and FlowLock <> 0 and"
                                    " trim(MoneyflowId) <> '' and trim(MoneyflowId) <> ?",
                                    {Variant(bil), Variant(who)})) > 0)
                   return kStmtLockedByOther;
               const double in = std::round(procFloat(c["@InAmount"]) * 100.0) / 100.0;
               const double out = std::round(procFloat(c["@OutAmount"]) * 100.0) / 100.0;
               // A voucher moving no money (no cash or bank line, or lines
               // that cancel, as a transfer from the bank to the till) has no
               // cash flow to split; clearing an item is always allowed.
               if ((in != 0.0 || out != 0.0) &&
                   std::fabs(procDouble(s.scalar("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a"
                                                 " where a.BilId = ? and " + StatementMoneyAccount("a.BId"),
                                                 {Variant(bil)}))) < 0.005)
                   return kStmtNoMoney;
               s.exec("delete from D_cn_MoneyData where BilId = ? and TypeID = ?", {Variant(bil), Variant(type)});
               if (in != 0.0 || out != 0.0)
                   s.exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount, OutAmount) values (?, ?, ?, ?, ?)",
                          {Variant(type), Variant(bil), period, Variant(in), Variant(out)});
               return 0;
           }});

    // Opening data of the months before the books were started: 'S' lists
    // the items with their twelve months, 'R' stores the twelve months of one.
    {
        std::vector<ParamDef> params{{"@szMode", DataType::String, 1}, {"@szID", DataType::String, 20}};
        for (int n = 1; n <= 12; ++n) {
            params.push_back({"@szInAmount" + std::to_string(n), DataType::Float});
            params.push_back({"@szOutAmount" + std::to_string(n), DataType::Float});
        }
        r.add({"d_cn_RCashInit", params, {}, [](ProcCall& c) {
                   Session& s = c.session();
                   const std::string mode = procText(c["@szMode"]);
                   if (mode == "S") {
                       std::string cols;
                       for (int n = 1; n <= 12; ++n) {
                           const std::string m = std::to_string(n);
                           cols += ", coalesce((select InAmount from d_CN_MoneyInit i where i.TypeID = t.ID and i.period = " + m +
                                   "), 0) as InAmount" + m + ", coalesce((select OutAmount from d_CN_MoneyInit i where"
                                   " i.TypeID = t.ID and i.period = " + m + "), 0) as OutAmount" + m;
                       }
                       ResultSet rows = s.query("select t.PerSonCode as PersonCode, t.Name as Name, t.Direction as szDirection" +
                                                cols + ", t.ID as ID from d_CN_MoneyType t where t.deleted = 0 order by t.PerSonCode");
                       const int n = static_cast<int>(rows.rowCount());
                       c.setResult(std::move(rows));
                       return n;
                   }
                   if (mode != "R")
                       return kStmtBadInput;
                   const long long id = procInt(c["@szID"]);
                   if (procInt(s.scalar("select count(*) from d_CN_MoneyType where ID = ? and deleted = 0", {Variant(id)})) == 0)
                       return kStmtGoneOnChange;
                   for (int n = 1; n <= 12; ++n) {
                       const double in = std::round(procFloat(c["@szInAmount" + std::to_string(n)]) * 100.0) / 100.0;
                       const double out = std::round(procFloat(c["@szOutAmount" + std::to_string(n)]) * 100.0) / 100.0;
                       s.exec("delete from d_CN_MoneyInit where TypeID = ? and period = ?", {Variant(id), Variant(n)});
                       s.exec("insert into d_CN_MoneyInit (TypeID, period, InAmount, OutAmount) values (?, ?, ?, ?)",
                              {Variant(id), Variant(n), Variant(in), Variant(out)});
                   }
                   return 0;
               }});
    }
}

namespace {
const bool statementRegistered = [] {
    RegisterStatementProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
