// The procedures the client shell calls through its data module. Values
// from the client are always bound, never pasted into SQL.
#include "ShellProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <limits>
#include <string>

using namespace karst::sql;

namespace karst::database {
namespace {

int intOf(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toInt();
    return StrToIntDef(Trim(v.toString()), 0);
}

std::string systemValue(Session& s, std::string_view name)
{
    return procTextUntrimmed(s.scalar("select SValue from d_SystemData where SName = ?", {Variant(name)}));
}

void setSystemValue(Session& s, std::string_view name, std::string_view value)
{
    if (s.exec("update d_SystemData set SValue = ? where SName = ?", {Variant(value), Variant(name)}) == 0)
        s.exec("insert into d_SystemData (SName, SValue) values (?, ?)", {Variant(name), Variant(value)});
}

// ---- rights -----------------------------------------------------------------

// A member of a system group, or a chief accountant, holds every right.
bool hasAllRights(Session& s, const Variant& eid)
{
    if (!s.scalar("select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId"
                  " where u.Eid = ? and g.SysId = 1",
                  {eid})
             .isEmptyOrNull())
        return true;
    return !s.scalar("select 1 from d_LoginUser where eid = ? and IsManager = 1", {eid}).isEmptyOrNull();
}

// The detail-rights texts of the operator's groups for the function.
ResultSet rightRows(Session& s, const Variant& caption, const Variant& eid)
{
    return s.query("select r.Detail from d_Right r"
                   " join d_UserGroup u on u.GroupId = r.GroupId"
                   " join d_MenuList m on m.ModuleNo = r.ModuleNO"
                   " where u.Eid = ? and m.OnClick = ? order by r.GroupId",
                   {eid, caption});
}

// ---- bill numbers -------------------------------------------------------------

// Where the counter of a bill type lives under the numbering rules: "Brule1"
// 1 makes every type share the counter of type 0; "Brule3" 0 counts through
// the year (d_Biltype.SNMax, or "SNMax" for the shared one), 1 per month,
// 2 per day.
struct CounterPlace {
    int key = 0;          // bill type, 0 for the shared counter
    int rule3 = 0;
    std::string period;   // "yyyy-mm" or "yyyy-mm-dd"
};

CounterPlace counterPlace(Session& s, int billType, const std::string& date)
{
    CounterPlace p;
    p.key = intOf(Variant(systemValue(s, "Brule1"))) == 1 ? 0 : billType;
    p.rule3 = intOf(Variant(systemValue(s, "Brule3")));
    if (p.rule3 == 1)
        p.period = date.substr(0, 7);
    else if (p.rule3 == 2)
        p.period = date.substr(0, 10);
    return p;
}

int readCounter(Session& s, const CounterPlace& p)
{
    switch (p.rule3) {
    case 1:
        return intOf(s.scalar("select MaxNo from d_billmonthnumber where BilType = ? and NumMonth = ?",
                              {Variant(p.key), Variant(p.period)}));
    case 2:
        return intOf(s.scalar("select MaxNo from d_billdaynumber where BilType = ? and NumDate = ?",
                              {Variant(p.key), Variant(p.period)}));
    default:
        if (p.key == 0)
            return intOf(Variant(systemValue(s, "SNMax")));
        return intOf(s.scalar("select SNMax from d_Biltype where Biltype = ?", {Variant(p.key)}));
    }
}

void writeCounter(Session& s, const CounterPlace& p, int value)
{
    switch (p.rule3) {
    case 1:
        if (s.exec("update d_billmonthnumber set MaxNo = ? where BilType = ? and NumMonth = ?",
                   {Variant(value), Variant(p.key), Variant(p.period)}) == 0)
            s.exec("insert into d_billmonthnumber (BilType, NumMonth, MaxNo) values (?, ?, ?)",
                   {Variant(p.key), Variant(p.period), Variant(value)});
        break;
    case 2:
        if (s.exec("update d_billdaynumber set MaxNo = ? where BilType = ? and NumDate = ?",
                   {Variant(value), Variant(p.key), Variant(p.period)}) == 0)
            s.exec("insert into d_billdaynumber (BilType, NumDate, MaxNo) values (?, ?, ?)",
                   {Variant(p.key), Variant(p.period), Variant(value)});
        break;
    default:
        if (p.key == 0)
            setSystemValue(s, "SNMax", IntToStr(value));
        else
            s.exec("update d_Biltype set SNMax = ? where Biltype = ?", {Variant(value), Variant(p.key)});
    }
}

// The options the options dialog greys out once the books are started.
bool fixedWithTheBooks(const std::string& name)
{
    if (SameText(name, "costmode") || SameText(name, "counttype") || SameText(name, "AuToSum"))
        return true;
    return name.size() == 7 && SameText(name.substr(0, 6), "Length") && name[6] >= '1' && name[6] <= '9';
}

// The options that say how many places a figure keeps.
bool digitOption(const std::string& name)
{
    for (const char* option : {"NumDigit", "PriceDigit", "AmountDigit", "TaxDigit", "DiscountDigit"})
        if (SameText(name, option))
            return true;
    return false;
}

// ---- voucher numbers ------------------------------------------------------------

Variant periodOfDate(Session& s, const std::string& date)
{
    return s.scalar("select period from d_MonthProc where StartDate <= ? and EndDate >= ?",
                    {Variant(date), Variant(date)});
}

} // namespace

std::string EventLogText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

void RegisterShellProcedures(ProcedureRegistry& r)
{
    // Options by name; an unknown name gives an empty text.
    r.add({"d_Get_Systemdata",
           {{"@prm_Name", DataType::String, 50},
            {"@prm_Return", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               c.set("@prm_Return", Variant(systemValue(c.session(), procTextUntrimmed(c["@prm_Name"]))));
               return 0;
           }});

    // Stores an option, creating it when missing. The cashier's close is a
    // day that only moves forward: -1 for a value that is no day, or one
    // before the close stored (which would open the days between again,
    // as a workstation that asked before another closed later would). The
    // cost method: -1 for another one once the books are started; whether
    // they are started: -1 for any change; the same for the cashier's books
    // and, once they are started, their start period.
    r.add({"d_Set_Systemdata",
           {{"@szName", DataType::String, 50}, {"@szValue", DataType::String, 255}},
           {},
           [](ProcCall& c) {
               const std::string name = Trim(procTextUntrimmed(c["@szName"]));
               if (name.empty())
                   throw SqlError("d_Set_Systemdata: the option name is empty.");
               if (SameText(name, "CloseAccountCN")) {
                   TDateTime day;
                   if (!TryStrToDate(Trim(procTextUntrimmed(c["@szValue"])), day))
                       return -1;
                   const std::string value = DateToStr(day);
                   Session& s = c.session();
                   if (s.exec("update d_SystemData set SValue = ? where SName = 'CloseAccountCN' and trim(SValue) <= ?",
                              {Variant(value), Variant(value)}) > 0)
                       return 0;
                   if (!s.scalar("select 1 from d_SystemData where SName = 'CloseAccountCN'").isEmptyOrNull())
                       return -1;
                   setSystemValue(s, "CloseAccountCN", value);
                   return 0;
               }
               if (SameText(name, "Iniover")) {
                   // Whether the books are started is theirs to say: their
                   // opening and rebuilding check what a start or a restart
                   // needs, a stored option would check nothing.
                   // The same state again changes nothing.
                   Session& s = c.session();
                   return procInt(c["@szValue"]) == procInt(Variant(systemValue(s, "Iniover"))) ? 0 : -1;
               }
               if (SameText(name, "CNStart") || SameText(name, "CNperiod")) {
                   // The cashier's books are started, and their start period
                   // set, by their own procedures, which check the openings;
                   // once started, neither moves.
                   Session& s = c.session();
                   const bool started = Trim(systemValue(s, "CNStart")) == "1";
                   const bool same = Trim(procTextUntrimmed(c["@szValue"])) == Trim(systemValue(s, name));
                   if (same)
                       return 0;
                   if (SameText(name, "CNStart") || started)
                       return -1;
               }
               if (digitOption(name)) {
                   // The places a figure keeps: a whole number up to the most
                   // its figures take (cents for amounts), or nothing for the
                   // default. The options dialog holds its fields to these.
                   const std::string value = procTextUntrimmed(c["@szValue"]);
                   const int places = procPlaces(value);
                   if (!Trim(value).empty() && (places < 0 || places > procMostDigits(name)))
                       return -1;
               }
               if (fixedWithTheBooks(name)) {
                   // Fixed once the books are started: the cost method (stock
                   // received under one method has no layers for another, so
                   // a switch would leave it unissuable), the code length of
                   // each account level (the chart's codes are cut by them),
                   // the voucher types (the stored vouchers are numbered and
                   // grouped by them) and the summing of the openings. The
                   // same value again (the options dialog stores what it
                   // shows) is no change.
                   Session& s = c.session();
                   if (procInt(Variant(systemValue(s, "Iniover"))) == 1 &&
                       procInt(c["@szValue"]) != procInt(Variant(systemValue(s, name))))
                       return -1;
               }
               setSystemValue(c.session(), name, procTextUntrimmed(c["@szValue"]));
               return 0;
           }});

    // 1 when the operator holds the function (or the right of that name).
    r.add({"d_CheckRight",
           {{"@Caption", DataType::String, 50}, {"@EID", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               if (hasAllRights(s, c["@EID"]))
                   return 1;
               const ResultSet rows = rightRows(s, c["@Caption"], c["@EID"]);
               for (const auto& row : rows.rows) {
                   const std::string detail = procTextUntrimmed(row[0]);
                   // Character 1 is the function itself.
                   if (detail.empty() || detail[0] == '1')
                       return 1;
               }
               return 0;
           }});

    // 1 for an operator with every right; otherwise one Detail row per group
    // that holds the function.
    r.add({"d_GetRightDetail",
           {{"@Caption", DataType::String, 50}, {"@Eid", DataType::String, 50}},
           {{"Detail", DataType::String, 101}},
           [](ProcCall& c) {
               Session& s = c.session();
               if (hasAllRights(s, c["@Eid"])) {
                   ResultSet none;
                   none.columns = c.definition().resultColumns;
                   c.setResult(std::move(none));
                   return 1;
               }
               c.setResult(rightRows(s, c["@Caption"], c["@Eid"]));
               return 0;
           }});

    // The event log. Mode "S" lists the entries between the dates in @EID and
    // @Employee, "D" deletes them; any other mode appends one entry.
    r.add({"d_GetEventLog",
           {{"@MODE", DataType::String, 1},
            {"@Date", DataType::String, 30},
            {"@Copmuter", DataType::String, 50},
            {"@EID", DataType::String, 50},
            {"@Event", DataType::String, 255},
            {"@Employee", DataType::String, 50}},
           {{"date", DataType::String, 30},
            {"Copmuter", DataType::String, 50},
            {"Employee", DataType::String, 50},
            {"Event", DataType::String, 255}},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string mode = UpperCase(Trim(procTextUntrimmed(c["@MODE"])));
               if (mode == "S" || mode == "D") {
                   // Dates as "yyyy-mm-dd"; the whole of the last day counts.
                   const Variant from(Trim(procTextUntrimmed(c["@EID"])));
                   const Variant to(Trim(procTextUntrimmed(c["@Employee"])) + " 99");
                   if (mode == "S") {
                       c.setResult(s.query("select LogDate, Computer, Employee, Event from d_EventLog"
                                           " where LogDate >= ? and LogDate <= ? order by Id",
                                           {from, to}));
                   } else {
                       s.exec("delete from d_EventLog where LogDate >= ? and LogDate <= ?", {from, to});
                   }
                   return 0;
               }
               std::string date = Trim(procTextUntrimmed(c["@Date"]));
               // The client writes the date with its date separator.
               if (date.size() >= 10 && date[4] == '/' && date[7] == '/') {
                   date[4] = '-';
                   date[7] = '-';
               }
               const auto oneLine = [](const Variant& v) {
                   return v.isEmptyOrNull() ? v : Variant(EventLogText(v.toString()));
               };
               s.exec("insert into d_EventLog (Mode, LogDate, Computer, Eid, Event, Employee)"
                      " values (?, ?, ?, ?, ?, ?)",
                      {Variant(mode.empty() ? std::string("I") : mode.substr(0, 1)), Variant(date),
                       oneLine(c["@Copmuter"]), oneLine(c["@EID"]), oneLine(c["@Event"]), oneLine(c["@Employee"])});
               return 0;
           }});

    // Bill numbers. Work 1: 1 when @szNumberin is the number of another bill
    // of the type (@szDate holds the asking bill's id); work 2: the last
    // counter of the type for the date in @szNumber (with "Brule2" 1 every
    // number handed out counts, so the counter advances); work 3: advances
    // the counter after a save, unless numbers count as they are handed out
    // ("Brule2" 1), where the saved bill's number has been counted already
    // and counting it again would skip a number after every bill.
    r.add({"d_GetBilNumber",
           {{"@nWork", DataType::Integer},
            {"@nBiltype", DataType::Integer},
            {"@szDate", DataType::String, 30},
            {"@szNumberin", DataType::String, 50},
            {"@szNumber", DataType::String, 50, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int work = intOf(c["@nWork"]);
               const int type = intOf(c["@nBiltype"]);
               const std::string date = Trim(procTextUntrimmed(c["@szDate"]));
               if (work == 1) {
                   const bool order = type == 1 || type == 11;
                   const std::string sql = order
                       ? "select 1 from d_Order where BilType = ? and Number = ? and BilId <> ?"
                       : "select 1 from d_Bilndx where BilType = ? and Number = ? and BilId <> ?";
                   const Variant used =
                       s.scalar(sql, {Variant(type), Variant(Trim(procTextUntrimmed(c["@szNumberin"]))), Variant(intOf(Variant(date)))});
                   return used.isEmptyOrNull() ? 0 : 1;
               }
               const CounterPlace place = counterPlace(s, type, date);
               const int counter = readCounter(s, place);
               if (work == 2) {
                   c.set("@szNumber", Variant(IntToStr(counter)));
                   if (intOf(Variant(systemValue(s, "Brule2"))) == 1)
                       writeCounter(s, place, counter + 1);
                   return 0;
               }
               if (work == 3) {
                   if (intOf(Variant(systemValue(s, "Brule2"))) != 1)
                       writeCounter(s, place, counter + 1);
                   return 0;
               }
               return -1;
           }});

    // Voucher numbers of voucher type @vtid, among the stored vouchers. Work 2: the next number in the
    // period of @szDate; work 1: "yes" when the number in @szDate ("pp-n") is
    // taken by another voucher than @szNumberin; work 3: the dates of the
    // vouchers before and after number @szNumberin of period @szDate.
    r.add({"D_CW_GetBilNumber",
           {{"@nWork", DataType::Integer},
            {"@nBilType", DataType::Integer, 0, ParamDirection::Input, Variant(81)},
            {"@szDate", DataType::String, 30},
            {"@szNumberin", DataType::String, 50},
            {"@vtid", DataType::String, 10, ParamDirection::Input, Variant("1")},
            {"@szNumber", DataType::String, 50, ParamDirection::InputOutput},
            {"@szDate2", DataType::String, 30, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int work = intOf(c["@nWork"]);
               const Variant vtid(intOf(c["@vtid"]));
               const std::string date = Trim(procTextUntrimmed(c["@szDate"]));
               if (work == 2) {
                   const Variant period = periodOfDate(s, date);
                   if (period.isEmptyOrNull()) {
                       c.set("@szNumber", Variant(""));
                       return -1;
                   }
                   const int last = intOf(s.scalar("select max(No) from d_CW_Bilndx where draft = 2 and period = ? and counttype = ?",
                                                   {period, vtid}));
                   c.set("@szNumber", Variant(IntToStr(last + 1)));
                   return 0;
               }
               if (work == 1) {
                   const auto dash = date.find('-');
                   const int period = intOf(Variant(date.substr(0, dash)));
                   const int no = dash == std::string::npos ? 0 : intOf(Variant(date.substr(dash + 1)));
                   const Variant used = s.scalar(
                       "select 1 from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No = ? and BilId <> ?",
                       {Variant(period), vtid, Variant(no), Variant(intOf(c["@szNumberin"]))});
                   c.set("@szNumber", Variant(used.isEmptyOrNull() ? "" : "yes"));
                   return 0;
               }
               if (work == 3) {
                   const Variant period(intOf(Variant(date)));
                   // No number yet: the voucher will be numbered after the
                   // last one, which is then its only neighbour.
                   const int typed = intOf(c["@szNumberin"]);
                   const Variant no(typed > 0 ? typed : std::numeric_limits<int>::max());
                   c.set("@szNumber",
                         Variant(procTextUntrimmed(s.scalar("select Date from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No < ?"
                                               " order by No desc, BilId desc limit 1",
                                               {period, vtid, no}))));
                   c.set("@szDate2",
                         Variant(procTextUntrimmed(s.scalar("select Date from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No > ?"
                                               " order by No, BilId limit 1",
                                               {period, vtid, no}))));
                   return 0;
               }
               return -1;
           }});

    // The red reversal of a posted bill. The checks are made here; the
    // reversing bill itself is made by the bill posting, which the documents
    // subsystem registers under this name.
    if (!r.find("D_CreateRedBil"))
        r.add({"D_CreateRedBil",
               {{"@date", DataType::String, 30},
                {"@nBilID", DataType::Integer},
                {"@OperatorID", DataType::String, 50},
                {"@Msg", DataType::String, 255, ParamDirection::InputOutput}},
               {},
               [](ProcCall& c) {
                   Session& s = c.session();
                   const ResultSet bill = s.query("select Draft, Red, RedOld from d_Bilndx where BilId = ?",
                                                  {Variant(intOf(c["@nBilID"]))});
                   if (bill.empty()) {
                       c.set("@Msg", Variant("单据不存在"));
                       return -2;
                   }
                   if (intOf(bill.rows[0][0]) != 2) {
                       c.set("@Msg", Variant("只有过账单据才能红冲"));
                       return -3;
                   }
                   if (procTextUntrimmed(bill.rows[0][1]) == "T" || procTextUntrimmed(bill.rows[0][2]) == "T") {
                       c.set("@Msg", Variant("单据已经红冲"));
                       return -4;
                   }
                   const Variant closed = s.scalar("select Closed from d_MonthProc where StartDate <= ? and EndDate >= ?",
                                                   {c["@date"], c["@date"]});
                   if (closed.isEmptyOrNull() || closed.toInt() != 0) {
                       c.set("@Msg", Variant("红冲日期不在未结账的会计期间内"));
                       return -12;
                   }
                   c.set("@Msg", Variant("单据红冲程序尚未安装，单据没有红冲"));
                   return RedReversalNotInstalled;
               }});
}

} // namespace karst::database
