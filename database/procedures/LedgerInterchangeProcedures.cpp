// The voucher interchange file's procedures: the lines of the vouchers of a
// date range under the file's 40 field names ("d_ExportAccount"), resolving
// a code or name of the file to its record ("d_ImportAccountCheck"), and
// writing an imported voucher: its header as a draft ("d_ImportAccount"),
// then one line a call ("d_ImportAccountDetail"); the line that brings both
// sides to the header's amount stores the voucher with the checks of a new
// voucher. A line that fails, or a voucher the store refuses, takes the
// whole voucher away again (header and lines), so nothing half-written stays.
#include "LedgerInterchangeProcedures.h"
#include "LedgerProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// A field of the file: commas and line breaks would split or cut the line,
// so a comma becomes the full-width "，" and a line break a blank.
const char* kSwapClean = "replace(replace(replace(replace(%s, ',', '，'), '\r\n', ' '), '\r', ' '), '\n', ' ')";

std::string swapClean(const std::string& expr)
{
    std::string out = kSwapClean;
    return StringReplace(out, "%s", expr, true, false);
}

// The id of the one leaf record of `table` whose full name, else whose
// code, is `value`; empty when none, or when several share that name (or
// code): the operator picks one then. An id already picked stands while
// its record has that name or code. A name is compared as the file
// writes it: "A,B" comes back as "A，B", so a name the file had to change
// still finds its record, and "A,B" beside "A，B" is a pair to pick from.
std::string swapFind(Session& s, const char* table, const std::string& value, const std::string& picked,
                     const char* extra = "")
{
    const std::string leaf = std::string("select Id from ") + table + " where deleted = 0 and SonNum = 0 and ";
    // Only a value with "，" or a blank can be a name the file changed.
    const std::string name = value.find("，") != std::string::npos || value.find(' ') != std::string::npos
                                 ? swapClean("FullName")
                                 : std::string("FullName");
    if (!picked.empty() &&
        !procText(s.scalar(leaf + "Id = ? and (" + name + " = ? or PersonCode = ?)" + extra,
                           {Variant(picked), Variant(value), Variant(value)}))
             .empty())
        return picked;
    for (const std::string& column : {name, std::string("PersonCode")}) {
        const ResultSet r = s.query(leaf + column + " = ?" + extra + " order by Id limit 2", {Variant(value)});
        if (r.rows.size() == 1)
            return procText(r.rows[0][0]);
        if (r.rows.size() > 1)
            return {};
    }
    return {};
}

// Takes an imported voucher that is not stored yet away: header and lines.
void swapDropDraft(Session& s, long long id)
{
    s.exec("delete from d_cw_BakDly where BilId = ?", {Variant(id)});
    s.exec("delete from d_CW_Bilndx where BilId = ? and draft = 3", {Variant(id)});
}

} // namespace

void RegisterLedgerInterchangeProcedures(ProcedureRegistry& r)
{
    r.add({"d_ExportAccount",
           {{"@szDateBegin", DataType::String, 30}, {"@szDateEnd", DataType::String, 30}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               std::string sql =
                   "select b.Date as user1, " + swapClean("ifnull(t.Name, '')") + " as user2, b.No as user3,"
                   " b.sheet as user4, " + swapClean("a.memo") + " as user5, " + swapClean("ifnull(k.PersonCode, '')") +
                   " as user6, a.debit as user7, a.lend as user8, 0 as user9, 0 as user10, a.DebitNum as user11,"
                   " a.LendNum as user12, " +
                   swapClean("case when b.InPutId = '00000' and ie.Id is null then '系统管理员' else ifnull(ie.FullName, '') end") +
                   " as user13, '' as user14, '' as user15, '' as user16, " + swapClean("ifnull(d.FullName, '')") +
                   " as user17, " + swapClean("ifnull(e.FullName, '')") + " as user18, " +
                   swapClean("case when u.IsClient = 0 then u.FullName else '' end") + " as user19, " +
                   swapClean("case when u.IsClient = 1 then u.FullName else '' end") + " as user20";
               for (int n = 21; n <= 40; ++n)
                   sql += ", '' as user" + std::to_string(n);
               sql += " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId"
                      " left join d_cw_CountType t on t.Id = b.counttype left join d_Bursary k on k.Id = a.BId"
                      " left join d_Employee ie on ie.Id = b.InPutId"
                      " left join d_Department d on d.Id = a.Did and a.Did <> ''"
                      " left join d_Employee e on e.Id = a.Eid and a.Eid <> ''"
                      " left join d_Utype u on u.Id = a.Uid and a.Uid <> ''"
                      " where b.draft = 2 and b.Date >= ? and b.Date <= ?"
                      " order by b.Date, b.counttype, b.No, b.BilId, a.LineNo, a.Rec";
               c.setResult(s.query(sql, {Variant(procText(c["@szDateBegin"])), Variant(procText(c["@szDateEnd"]))}));
               return 0;
           },
           true});

    // 0 and the id in @szID, 1 when nothing matches. Mode = the field number.
    r.add({"d_ImportAccountCheck",
           {{"@szID", DataType::String, 50, ParamDirection::InputOutput},
            {"@szValue", DataType::String, 0},
            {"@szMode", DataType::String, 10}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string value = procText(c["@szValue"]);
               const std::string picked = procText(c["@szID"]);
               const long long mode = procInt(c["@szMode"]);
               std::string id;
               c.set("@szID", Variant(std::string()));
               switch (mode) {
               case 6:
                   if (!value.empty())
                       id = procText(s.scalar("select Id from d_Bursary where deleted = 0 and SonNum = 0 and PersonCode = ?"
                                              " order by Id limit 1",
                                              {Variant(value)}));
                   break;
               case 13:
                   if (value == "系统管理员")
                       id = "00000";
                   else if (!value.empty())
                       id = swapFind(s, "d_Employee", value, picked);
                   break;
               case 17:
               case 18:
               case 19:
               case 20:
                   // An empty name names no record and passes.
                   if (value.empty())
                       return 0;
                   id = mode == 17   ? swapFind(s, "d_Department", value, picked)
                        : mode == 18 ? swapFind(s, "d_Employee", value, picked)
                                     : swapFind(s, "d_Utype", value, picked, mode == 19 ? " and IsClient = 0" : " and IsClient = 1");
                   break;
               default: break;
               }
               if (id.empty())
                   return 1;
               c.set("@szID", Variant(id));
               return 0;
           }});

    // A voucher header as a draft; its id in @szBilID (0 and -1 when the
    // date, the type or the maker is refused: nothing is written then).
    r.add({"d_ImportAccount",
           {{"@szDate", DataType::String, 30},
            {"@szSummary", DataType::String, 255},
            {"@szCounttype", DataType::String, 50},
            {"@szNo", DataType::String, 30},
            {"@szInPutID", DataType::String, 50},
            {"@szSheet", DataType::String, 30},
            {"@szAmount", DataType::String, 30},
            {"@szBilID", DataType::String, 30, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               c.set("@szBilID", Variant(std::string("0")));
               const std::string date = procText(c["@szDate"]);
               if (!procCalendarDate(date))
                   return -1;
               const long long period = procInt(
                   s.scalar("select period from d_MonthProc where StartDate <= ? and EndDate >= ? and period between 1 and 12"
                            " order by period limit 1",
                            {Variant(date), Variant(date)}));
               if (period <= 0)
                   return -1;
               const std::string type = procText(c["@szCounttype"]);
               long long counttype = procInt(s.scalar("select Id from d_cw_CountType where Name = ? or FullName = ?"
                                                      " order by Id limit 1",
                                                      {Variant(type), Variant(type)}));
               if (counttype <= 0 && !type.empty() && StrToInt64Def(type, 0) > 0)
                   counttype = procInt(s.scalar("select Id from d_cw_CountType where Id = ?", {Variant(StrToInt64Def(type, 0))}));
               if (counttype <= 0)
                   return -1;
               const std::string maker = procText(c["@szInPutID"]);
               if (maker.empty())
                   return -1;
               const double amount = procRound2(procFloat(c["@szAmount"]));
               s.exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, InPutId,"
                      " draft, sheet, Amount) values (81, '1', 0, ?, ?, ?, ?, ?, ?, 3, ?, ?)",
                      {Variant(date), Variant(procTextUntrimmed(c["@szSummary"])), Variant(counttype),
                       Variant(std::max(0LL, procInt(c["@szNo"]))), Variant(period), Variant(maker),
                       Variant(static_cast<long long>(procFloat(c["@szSheet"]))), Variant(amount)});
               c.set("@szBilID", Variant(std::to_string(procInt(s.scalar("select max(BilId) from d_CW_Bilndx")))));
               return 0;
           }});

    // One line of an imported voucher: 0 when written (and, with it, the
    // voucher stored once both sides reach the header's amount); otherwise
    // the voucher is taken away whole and the refusal returned.
    r.add({"d_ImportAccountDetail",
           {{"@szBilId", DataType::String, 30},
            {"@szBid", DataType::String, 50},
            {"@szUid", DataType::String, 50},
            {"@szEid", DataType::String, 50},
            {"@szDid", DataType::String, 50},
            {"@szDate", DataType::String, 30},
            {"@szDebit", DataType::String, 30},
            {"@szLend", DataType::String, 30},
            {"@szMemo", DataType::String, 255},
            {"@szAmount", DataType::String, 30},
            {"@szDebitNum", DataType::String, 30},
            {"@szLendNum", DataType::String, 30},
            {"@szFdebit", DataType::String, 30},
            {"@szFlend", DataType::String, 30},
            {"@nLineCount", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = StrToInt64Def(procText(c["@szBilId"]), 0);
               const ResultSet h = s.query("select Date, period, Amount from d_CW_Bilndx where BilId = ? and draft = 3"
                                           " and Biltype = 81",
                                           {Variant(id)});
               if (id <= 0 || h.empty())
                   return -1;
               const double debit = procRound2(procFloat(c["@szDebit"])), lend = procRound2(procFloat(c["@szLend"]));
               const std::string bid = procText(c["@szBid"]);
               if ((std::fabs(debit) < 0.005) == (std::fabs(lend) < 0.005) || bid.empty()) {
                   swapDropDraft(s, id);
                   return -1031;
               }
               s.exec("insert into d_cw_BakDly (BilId, Bid, Uid, Eid, Did, Biltype, DATE, period, debit, lend, memo, Amount,"
                      " DebitNum, LendNum) values (?, ?, ?, ?, ?, 81, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {Variant(id), Variant(bid), Variant(procText(c["@szUid"])), Variant(procText(c["@szEid"])),
                       Variant(procText(c["@szDid"])), h.rows[0][0], h.rows[0][1], Variant(debit), Variant(lend),
                       Variant(procTextUntrimmed(c["@szMemo"])), Variant(std::fabs(debit) >= 0.005 ? debit : lend),
                       Variant(procFloat(c["@szDebitNum"])), Variant(procFloat(c["@szLendNum"]))});
               const ResultSet sums =
                   s.query("select sum(debit), sum(lend), count(*) from d_cw_BakDly where BilId = ?", {Variant(id)});
               const double amount = procDouble(h.rows[0][2]);
               const bool balanced = std::fabs(procRound2(procDouble(sums.rows[0][0])) - amount) < 0.005 &&
                                     std::fabs(procRound2(procDouble(sums.rows[0][1])) - amount) < 0.005;
               // With the voucher's line count given, it is stored at its
               // last line, not at an earlier one whose sums happen to reach
               // the amount (lines that cancel, as a red-ink pair, come
               // after); its last line leaves no draft behind.
               const long long lines = procInt(c["@nLineCount"]);
               if (lines > 0 && procInt(sums.rows[0][2]) < lines)
                   return 0;
               if (lines > 0 && !balanced) {
                   swapDropDraft(s, id);
                   return -1032;
               }
               if (!balanced)
                   return 0;
               s.savepoint("karst_import_voucher");
               int rc = 0;
               try {
                   rc = LedgerAssistMissing(s, id);
                   if (rc == 0)
                       rc = LedgerStoreStaged(s, id);
               } catch (...) {
                   rc = -1001;
               }
               if (rc != 0)
                   s.rollbackToSavepoint("karst_import_voucher");
               s.releaseSavepoint("karst_import_voucher");
               if (rc != 0)
                   swapDropDraft(s, id);
               return rc;
           }});
}

namespace {
const bool ledgerInterchangeRegistered = [] {
    RegisterLedgerInterchangeProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
