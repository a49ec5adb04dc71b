// The piece-rate procedures. Values from the client are always bound, never
// pasted into SQL.
//
// A piece-rate record keeps what it was entered with: the employee and his
// department, the production date and its period, the work class and work
// order, the quantity, the order's unit price at the time and the amount
// the client sent (rounded to the amount digits). The records of a period
// are read by their dates, so that the payroll's 计件工资 and the
// statistics sum the same rows.
//
// Once the pay of a period has been allocated its records no longer change:
// the list marks every row with PaySet "1" and returns 1, and adding,
// changing and deleting are refused; so are they once the period is closed.
#include "PieceRateProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace karst::sql;

namespace karst::database {
namespace {

// Input text parameter whose initial value is the empty text. Numeric ids are declared this way
// too and turned into numbers with procInt in the procedure that reads them.
ParamDef prStr(const char* name, int size = 0)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}

// Input number parameter starting at 0.0, used for prices, quantities and amounts.
ParamDef prNum(const char* name)
{
    return ParamDef{name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)};
}

// Reduces a mode or kind argument to its first letter in upper case, so "add" and "A" both give
// 'A'. An empty argument gives a blank, which matches no mode and so ends in the -101 of the
// calling procedure.
char prMode(const Variant& v)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char holds for bytes above 127.
    const std::string t = procText(v);
    return t.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

// A date argument as "yyyy-mm-dd" (a time part cut off).
std::string prDay(const Variant& v)
{
    const std::string t = procText(v);
    // "2024-03-05 08:30:00" becomes "2024-03-05", and a shorter text stays as it is. The result is
    // not checked to be a date; the comparisons on it are text comparisons, which follow the
    // calendar only in the form yyyy-mm-dd.
    return t.substr(0, std::min<std::size_t>(10, t.size()));
}

// True when the query yields a first value that is neither empty nor null. The callers select the
// constant 1, so any matching row counts, whatever its columns hold.
bool prExists(Session& s, const std::string& sql, const std::vector<Variant>& args)
{
    return !s.scalar(sql, args).isEmptyOrNull();
}

// The period whose dates hold `date` ("yyyy-mm-dd"); 0 when none does.
int prPeriodOf(Session& s, const std::string& date)
{
    if (date.empty())
        return 0;
    // Both bounds are cut to the day before comparing. Without that a StartDate of "2024-03-01
    // 00:00:00" would sort after "2024-03-01", and the first day of the period would belong to no
    // period.
    const Variant v = s.scalar("select period from d_MonthProc where substr(StartDate, 1, 10) <= ?1"
                               " and substr(EndDate, 1, 10) >= ?1",
                               {Variant(date)});
    return v.isEmptyOrNull() ? 0 : static_cast<int>(procInt(v));
}

// The pay of a period is allocated once its allocation mark or its
// allocation voucher exists (the payroll's own test of it).
bool prAllocated(Session& s, int period)
{
    // Period 0 is what prPeriodOf gives for a date outside all periods; there is nothing to
    // allocate in it.
    if (period <= 0)
        return false;
    // The allocation mark is stored by date, not by period number: it is the row with '-1' as both
    // employee and pay item, dated the first day of the period. When the period has no start date
    // the mark cannot be looked up, and the voucher alone decides.
    const Variant start = s.scalar("select substr(StartDate, 1, 10) from d_MonthProc where period = ?", {Variant(period)});
    if (!start.isEmptyOrNull() &&
        prExists(s, "select 1 from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and substr(Date, 1, 10) = ?",
                 {Variant(procText(start))}))
        return true;
    return prExists(s, "select 1 from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = ?",
                    {Variant(period)});
}

// Whether the records of a period may no longer change: its pay is
// allocated, or the period is closed (before the current one), so that its
// pay list and slips stand.
bool prLocked(Session& s, int period)
{
    // A missing or unreadable current period counts as 0. No period is then before the current
    // one, and only the allocation locks.
    const int current =
        static_cast<int>(StrToInt64Def(procText(s.scalar("select SValue from d_SystemData where SName = 'Period'")), 0));
    // With current period 5, period 4 is locked outright, while 5 and 6 are locked only once their
    // pay is allocated. Period 0 is not locked, so a record whose date has fallen out of all
    // periods can still be corrected or deleted.
    return (period > 0 && period < current) || prAllocated(s, period);
}

// ---- work classes and work orders -------------------------------------------

int prWorkList(ProcCall& c)
{
    Session& s = c.session();
    const char mode = prMode(c["@szMode"]);
    const char kind = prMode(c["@szKind"]);
    const long long id = procInt(c["@szID"]);
    const std::string code = procText(c["@szPerSonCode"]);
    const std::string name = procText(c["@szName"]);
    const std::string memo = procTextUntrimmed(c["@szMemo"]);
    const long long cid = procInt(c["@szCid"]);
    const double price = procFloat(c["@szPrice"]);
    if (kind != 'C' && kind != 'O')
        return -101;
    // A unit price is a figure a window can send: an infinite one would pay
    // every piece infinitely.
    if (!BillNumberFits(price))
        return -101;
    // Listing comes before the checks on id, code and name because it needs none of them. Stopped
    // classes are left out of the class list, but an order of a stopped class is still listed,
    // with the name of that class.
    if (mode == 'S') {
        if (kind == 'C')
            c.setResult(s.query("select PerSonCode as CPerSonCode, FullName as CFullName, memo, Id as ID"
                                " from d_Gz_WorkClass where deleted = 0 order by PerSonCode, Id"));
        else
            c.setResult(s.query("select o.PerSonCode as OPerSonCode, o.name as OFullName,"
                                " coalesce(w.FullName, '') as CFullName, o.Price, o.id as ID"
                                " from d_Gz_WorkOrder o left join d_Gz_WorkClass w on w.Id = o.Wid"
                                " order by o.PerSonCode, o.id"));
        return 0;
    }
    // Each path of this switch returns, so the code after it handles work orders only and the two
    // kinds can use the same mode letters.
    if (kind == 'C') {
        switch (mode) {
        case 'A':
        case 'R':
            if (code.empty() || name.empty())
                return -101;
            // Checked before the update, because an update that matches no row changes nothing and
            // would still be answered with 0.
            if (mode == 'R' && !prExists(s, "select 1 from d_Gz_WorkClass where Id = ?", {Variant(id)}))
                return -6;
            // The row being changed is excluded from the search, or saving a class under its own
            // code would be refused as a duplicate; adding binds 0 instead. Stopped classes are
            // searched too, so their codes and names stay taken. When both code and name collide,
            // the caller gets -4, as the code is tested first.
            if (prExists(s, "select 1 from d_Gz_WorkClass where PerSonCode = ? and Id <> ?",
                         {Variant(code), Variant(mode == 'R' ? id : 0)}))
                return -4;
            if (prExists(s, "select 1 from d_Gz_WorkClass where FullName = ? and Id <> ?",
                         {Variant(name), Variant(mode == 'R' ? id : 0)}))
                return -10;
            if (mode == 'A')
                s.exec("insert into d_Gz_WorkClass (PerSonCode, FullName, memo, deleted) values (?, ?, ?, 0)",
                       {Variant(code), Variant(name), Variant(memo)});
            else
                s.exec("update d_Gz_WorkClass set PerSonCode = ?, FullName = ?, memo = ? where Id = ?",
                       {Variant(code), Variant(name), Variant(memo), Variant(id)});
            return 0;
        case 'D':
            if (!prExists(s, "select 1 from d_Gz_WorkClass where Id = ?", {Variant(id)}))
                return -6;
            // Records must be looked at as well as orders. A record keeps the class it was entered
            // with, so after its order has moved to another class the old class may have no orders
            // left and still be named by records.
            if (prExists(s, "select 1 from d_Gz_WorkOrder where Wid = ?", {Variant(id)}) ||
                prExists(s, "select 1 from d_Gz_PieceRate where Wid = ?", {Variant(id)}))
                return -8;
            s.exec("delete from d_Gz_WorkClass where Id = ?", {Variant(id)});
            return 0;
        default:
            return -101;
        }
    }
    switch (mode) {
    case 'A':
    case 'R':
        // Refuses a price of zero, with a margin for floating-point noise: 0.00000005 is refused,
        // 0.01 and -2 are accepted, the latter as a deduction. Written as the negation of two
        // comparisons, the test also refuses a value that is not a number.
        if (code.empty() || name.empty() || !(price > 0.0000001 || price < -0.0000001))
            return -101;
        if (mode == 'R' && !prExists(s, "select 1 from d_Gz_WorkOrder where id = ?", {Variant(id)}))
            return -7;
        // This holds for changes too, so an order of a stopped class can be saved only by moving
        // it to a class in use.
        if (!prExists(s, "select 1 from d_Gz_WorkClass where Id = ? and deleted = 0", {Variant(cid)}))
            return -6;
        // The order code is unique across all classes, whereas the name tested next has to be
        // unique only within its class: two classes may each have an order of the same name.
        if (prExists(s, "select 1 from d_Gz_WorkOrder where PerSonCode = ? and id <> ?",
                     {Variant(code), Variant(mode == 'R' ? id : 0)}))
            return -5;
        if (prExists(s, "select 1 from d_Gz_WorkOrder where Wid = ? and name = ? and id <> ?",
                     {Variant(cid), Variant(name), Variant(mode == 'R' ? id : 0)}))
            return -11;
        // Neither branch touches existing piece-rate records, which hold their own price and
        // amount, so a new price counts from the next record entered or saved. Moving an order to
        // another class does move its past pay in d_Gz_WorkListStat, which groups by the order's
        // present class.
        if (mode == 'A')
            s.exec("insert into d_Gz_WorkOrder (Wid, PerSonCode, name, Price) values (?, ?, ?, ?)",
                   {Variant(cid), Variant(code), Variant(name), Variant(price)});
        else
            s.exec("update d_Gz_WorkOrder set Wid = ?, PerSonCode = ?, name = ?, Price = ? where id = ?",
                   {Variant(cid), Variant(code), Variant(name), Variant(price), Variant(id)});
        return 0;
    case 'D':
        if (!prExists(s, "select 1 from d_Gz_WorkOrder where id = ?", {Variant(id)}))
            return -7;
        // Template lines keep only the order's id and look up name and price through it, so an
        // order they use has to stay, just as one with records does.
        if (prExists(s, "select 1 from d_Gz_PieceRate where Oid = ?", {Variant(id)}) ||
            prExists(s, "select 1 from d_Gz_PayModelDetail where Oid = ?", {Variant(id)}))
            return -9;
        s.exec("delete from d_Gz_WorkOrder where id = ?", {Variant(id)});
        return 0;
    default:
        return -101;
    }
}

// ---- piece-rate records -----------------------------------------------------

int prPieceRate(ProcCall& c)
{
    Session& s = c.session();
    const char mode = prMode(c["@szMode"]);
    const long long id = procInt(c["@szID"]);
    const std::string eid = procText(c["@szEID"]);
    const std::string begin = prDay(c["@szDateBegin"]);
    const std::string end = prDay(c["@szDateEnd"]);
    const std::string date = prDay(c["@szDate"]);
    const long long oid = procInt(c["@szOID"]);
    const double num = procFloat(c["@szNum"]);
    const double amount = procFloat(c["@szAmount"]);
    switch (mode) {
    case 'S': {
        // A positive id asks for one record, for the change dialog, and the dates are then
        // ignored. Without it the list between the two dates is returned.
        if (id > 0) {
            c.setResult(s.query("select coalesce(e.FullName, '') as EName, p.Eid, substr(p.Date, 1, 10) as date,"
                                " p.Price, p.Num, p.Amount, coalesce(w.FullName, '') as WorkClass,"
                                " coalesce(o.name, '') as WorkOrder, p.Rec as ID"
                                " from d_Gz_PieceRate p left join d_Employee e on e.Id = p.Eid"
                                " left join d_Gz_WorkOrder o on o.id = p.Oid"
                                // The class the order stands in now: the
                                // change dialog finds the order under it, and
                                // a save stores it (the list keeps showing
                                // the class each record was entered with).
                                " left join d_Gz_WorkClass w on w.Id = coalesce(o.Wid, p.Wid) where p.Rec = ?",
                                {Variant(id)}));
            return 0;
        }
        // The mark tells of allocation only, tested for the period that holds the first day asked
        // for. Whether a period is closed does not show here; prLocked decides that on each write.
        const bool locked = prAllocated(s, prPeriodOf(s, begin));
        // Dates are compared as text with both ends included. This works because adding and
        // changing store the date already cut to the day; a stored "2024-03-31 10:00" would sort
        // after "2024-03-31" and drop out of the last day.
        c.setResult(s.query("select coalesce(e.FullName, '') as EName, substr(p.Date, 1, 10) as Date,"
                            " coalesce(w.FullName, '') as WorkClass, coalesce(o.name, '') as WorkOrder, p.Num, p.Amount,"
                            " p.Rec as ID, ?3 as PaySet"
                            " from d_Gz_PieceRate p left join d_Employee e on e.Id = p.Eid"
                            " left join d_Gz_WorkOrder o on o.id = p.Oid"
                            " left join d_Gz_WorkClass w on w.Id = p.Wid"
                            " where p.Date >= ?1 and p.Date <= ?2 order by p.Date, p.Rec",
                            {Variant(begin), Variant(end), Variant(locked ? "1" : "0")}));
        return locked ? 1 : 0;
    }
    case 'A':
    case 'R': {
        // Declared outside the test on the mode because the lock check further down needs the
        // record's old date; it stays empty when adding.
        ResultSet old;
        if (mode == 'R') {
            old = s.query("select substr(Date, 1, 10) from d_Gz_PieceRate where Rec = ?", {Variant(id)});
            if (old.rowCount() == 0)
                return -4;
        }
        // The date must lie within the range the client sends, both ends included: for 2024-03-01
        // to 2024-03-31 the 31st passes and 2024-04-01 is refused.
        if (begin.empty() || end.empty() || date.empty() || date < begin || date > end)
            return PieceRateDateOutside;

        // The period is worked out from the date here and not taken from the client, so the period
        // and the date stored with a record agree.
        const int period = prPeriodOf(s, date);
        if (period == 0)
            return PieceRateDateOutside;
        // A change is tested against both periods, the one it goes to and the one it leaves. With
        // the new date alone, a record could be moved from an allocated March into an open April
        // and so change the sum March was paid on. The old date is read only when changing, since
        // adding has no old row.
        if (prLocked(s, period) || (mode == 'R' && prLocked(s, prPeriodOf(s, procText(old.value(0, 0))))))
            return PieceRatePeriodLocked;
        // The department is taken from the employee's row at this moment and copied into the
        // record. Staff marked as deleted are refused with -6.
        const ResultSet emp = s.query("select Did from d_Employee where Id = ? and deleted = 0", {Variant(eid)});
        if (eid.empty() || emp.rowCount() == 0)
            return -6;
        const ResultSet ord = s.query("select Wid, Price from d_Gz_WorkOrder where id = ?", {Variant(oid)});
        if (ord.rowCount() == 0)
            return -5;
        // The class comes from the order, not from the client, so a record cannot be stored with a
        // class its order does not stand in.
        const long long wid = procInt(ord.value(0, 0));
        if (!prExists(s, "select 1 from d_Gz_WorkClass where Id = ? and deleted = 0", {Variant(wid)}))
            return -7;
        const std::string did = procText(emp.value(0, 0));
        // The sign rule below works on the product: with price -2 an amount of -10 gives 20 and
        // passes, while 10 gives -20 and is refused. An amount of 0 passes with either sign of
        // price. The comparisons are negated so that a value that is not a number is refused as
        // well.
        const double price = procDouble(ord.value(0, 1));
        // A quantity is never below nothing, and the amount goes the way of
        // the order's price (a negative price makes a deduction); neither
        // is beyond a figure a window can send.
        if (!(num >= 0) || !(amount * price >= 0) || !BillNumberFits(num) || !BillNumberFits(amount))
            return -101;
        const double stored = procRoundAbs(amount, SystemDigits(s, "AmountDigit"));
        if (mode == 'A') {
            s.exec("insert into d_Gz_PieceRate (Eid, Did, Date, period, Wid, Oid, Num, Price, Amount)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {Variant(eid), Variant(did), Variant(date), Variant(period), Variant(wid), Variant(oid), Variant(num),
                    Variant(price), Variant(stored)});
            // The answer is the new record's number, read back as the highest Rec, which relies on
            // numbers that grow with each insert. Being positive, it can be told from the negative
            // refusals.
            return static_cast<int>(procInt(s.scalar("select max(Rec) from d_Gz_PieceRate")));
        }
        // A change stamps the record anew: department, class and unit price are those in force
        // now, even when only the quantity was altered.
        s.exec("update d_Gz_PieceRate set Eid = ?, Did = ?, Date = ?, period = ?, Wid = ?, Oid = ?, Num = ?, Price = ?,"
               " Amount = ? where Rec = ?",
               {Variant(eid), Variant(did), Variant(date), Variant(period), Variant(wid), Variant(oid), Variant(num),
                Variant(price), Variant(stored), Variant(id)});
        return static_cast<int>(id);
    }
    case 'D': {
        const ResultSet old = s.query("select substr(Date, 1, 10) from d_Gz_PieceRate where Rec = ?", {Variant(id)});
        if (old.rowCount() == 0)
            return -4;
        // The lock follows the stored date of the record, since the dates sent by the client play
        // no part in deleting.
        if (prLocked(s, prPeriodOf(s, procText(old.value(0, 0)))))
            return PieceRatePeriodLocked;
        s.exec("delete from d_Gz_PieceRate where Rec = ?", {Variant(id)});
        return 1;
    }
    default:
        return -101;
    }
}

// ---- templates --------------------------------------------------------------

int prPayModal(ProcCall& c)
{
    Session& s = c.session();
    const char mode = prMode(c["@szMode"]);
    const long long mid = procInt(c["@szMID"]);
    const std::string name = procText(c["@szName"]);
    const std::string code = procText(c["@szPerSonCode"]);
    const int disabled = procInt(c["@szDelete"]) != 0 ? 1 : 0;
    // The head shared by the template queries, with the disabled flag turned into a display text.
    // Each caller appends its own condition and order.
    const char* columns = "select id as ID, PerSonCode, name as Name,"
                          " case when Deleted <> 0 then '禁用' else '' end as Deleted from d_Gz_PayModel";
    switch (mode) {
    case 'S':
        if (mid > 0)
            c.setResult(s.query(std::string(columns) + " where id = ?", {Variant(mid)}));
        else
            c.setResult(s.query(std::string(columns) + " order by PerSonCode, id"));
        return 0;
    // The templates in use, for choosing one; 'S' returns the disabled ones as well.
    case 'M':
        c.setResult(s.query(std::string(columns) + " where Deleted = 0 order by PerSonCode, id"));
        return 0;
    case 'A':
        if (name.empty())
            return -101;
        // Only the name is required; the code may be empty or repeated.
        s.exec("insert into d_Gz_PayModel (PerSonCode, name, Deleted) values (?, ?, ?)",
               {Variant(code), Variant(name), Variant(disabled)});
        return static_cast<int>(procInt(s.scalar("select max(id) from d_Gz_PayModel")));
    case 'R':
        if (name.empty())
            return -101;
        if (!prExists(s, "select 1 from d_Gz_PayModel where id = ?", {Variant(mid)}))
            return -4;
        s.exec("update d_Gz_PayModel set PerSonCode = ?, name = ?, Deleted = ? where id = ?",
               {Variant(code), Variant(name), Variant(disabled), Variant(mid)});
        return static_cast<int>(mid);
    case 'D':
        if (!prExists(s, "select 1 from d_Gz_PayModel where id = ?", {Variant(mid)}))
            return -4;
        // The lines go with their template, and go first, so that no line is left pointing at a
        // template that no longer exists.
        s.exec("delete from d_Gz_PayModelDetail where Mid = ?", {Variant(mid)});
        s.exec("delete from d_Gz_PayModel where id = ?", {Variant(mid)});
        return 1;
    default:
        return -101;
    }
}

// The lines with what they show: the employee, the order's class, name and
// present price, and the amount that price gives.
std::string prLineSql(int digits)
{
    const std::string f = std::to_string(digits);
    // The number of digits may stand in the text because it is a system setting held as an int,
    // not a client value. The amount is computed on each reading: 3 pieces at 2.5 show 7.5, and 9
    // once the order's price is 3. A line whose order is missing shows price and amount 0. The
    // text ends after its joins, so callers can add a further join, a condition or an order.
    return "select d.Rec as ID, d.Mid, d.Eid, coalesce(e.PersonCode, '') as EPerSonCode,"
           " coalesce(e.FullName, '') as EName, coalesce(w.FullName, '') as WorkClass,"
           " coalesce(o.name, '') as WorkOrder, coalesce(o.Price, 0) as Price, d.Num,"
           " round(d.Num * coalesce(o.Price, 0), " + f + ") as Amount,"
           " case when d.Deleted <> 0 then '禁用' else '' end as Deleted, d.Oid as OID"
           " from d_Gz_PayModelDetail d left join d_Employee e on e.Id = d.Eid"
           " left join d_Gz_WorkOrder o on o.id = d.Oid left join d_Gz_WorkClass w on w.Id = o.Wid";
}

// Lists, checks, adds, changes and deletes the lines of the templates, each line giving an
// employee a quantity of a work order. Listing goes through prLineSql; 'C' and the saving modes
// share the two checks below, so they refuse the same employee or order with the same code.
int prPayModalDetail(ProcCall& c)
{
    Session& s = c.session();
    const char mode = prMode(c["@szMode"]);
    const long long mid = procInt(c["@szMID"]);
    const std::string eid = procText(c["@szEID"]);
    const long long oid = procInt(c["@szOID"]);
    const double num = procFloat(c["@szNum"]);
    const int disabled = procInt(c["@szDelete"]) != 0 ? 1 : 0;
    const long long mdid = procInt(c["@szMDID"]);
    const auto employeeOk = [&] {
        return !eid.empty() && prExists(s, "select 1 from d_Employee where Id = ? and deleted = 0", {Variant(eid)});
    };
    // The inner join makes the check fail for an order whose class is stopped or missing, in line
    // with what prPieceRate accepts when a record is saved.
    const auto orderOk = [&] {
        return prExists(s, "select 1 from d_Gz_WorkOrder o join d_Gz_WorkClass w on w.Id = o.Wid"
                           " where o.id = ? and w.deleted = 0",
                        {Variant(oid)});
    };
    switch (mode) {
    case 'S':
        // The line id takes precedence over the template id; with neither, the lines of all
        // templates are listed.
        if (mdid > 0)
            c.setResult(s.query(prLineSql(SystemDigits(s, "AmountDigit")) + " where d.Rec = ?", {Variant(mdid)}));
        else if (mid > 0)
            c.setResult(s.query(prLineSql(SystemDigits(s, "AmountDigit")) + " where d.Mid = ? order by d.Rec", {Variant(mid)}));
        else
            c.setResult(s.query(prLineSql(SystemDigits(s, "AmountDigit")) + " order by d.Mid, d.Rec"));
        return 0;
    case 'M':
        // A line counts as in use only when both it and its template are enabled, so disabling a
        // template takes its lines out of this list without altering their own flags.
        c.setResult(s.query(prLineSql(SystemDigits(s, "AmountDigit")) +
                            " join d_Gz_PayModel m on m.id = d.Mid where m.Deleted = 0 and d.Deleted = 0"
                            " order by d.Mid, d.Rec"));
        return 0;
    // A check without any writing, so that a client can test an employee and an order before
    // saving. The employee is tested first, so -7 hides a bad order.
    case 'C':
        if (!employeeOk())
            return -7;
        if (!orderOk())
            return -5;
        return 0;
    case 'A':
    case 'R':
        if (!BillNumberFits(num))
            return -101;
        if (mode == 'R' && !prExists(s, "select 1 from d_Gz_PayModelDetail where Rec = ?", {Variant(mdid)}))
            return -6;
        if (!prExists(s, "select 1 from d_Gz_PayModel where id = ?", {Variant(mid)}))
            return -3;
        if (!employeeOk())
            return -7;
        if (!orderOk())
            return -5;
        // Within a template an employee can have a given order once. Disabled lines count as well,
        // so such a line has to be enabled again rather than added a second time.
        if (prExists(s, "select 1 from d_Gz_PayModelDetail where Mid = ? and Eid = ? and Oid = ? and Rec <> ?",
                     {Variant(mid), Variant(eid), Variant(oid), Variant(mode == 'R' ? mdid : 0)}))
            return -4;
        if (mode == 'A') {
            s.exec("insert into d_Gz_PayModelDetail (Mid, Eid, Oid, Num, Deleted) values (?, ?, ?, ?, ?)",
                   {Variant(mid), Variant(eid), Variant(oid), Variant(num), Variant(disabled)});
            return static_cast<int>(procInt(s.scalar("select max(Rec) from d_Gz_PayModelDetail")));
        }
        // The template id is written too, so a change can move a line to another template; the
        // duplicate test above was made against that target.
        s.exec("update d_Gz_PayModelDetail set Mid = ?, Eid = ?, Oid = ?, Num = ?, Deleted = ? where Rec = ?",
               {Variant(mid), Variant(eid), Variant(oid), Variant(num), Variant(disabled), Variant(mdid)});
        return static_cast<int>(mdid);
    case 'D':
        if (!prExists(s, "select 1 from d_Gz_PayModelDetail where Rec = ?", {Variant(mdid)}))
            return -6;
        s.exec("delete from d_Gz_PayModelDetail where Rec = ?", {Variant(mdid)});
        return 1;
    default:
        return -101;
    }
}

// ---- statistics -------------------------------------------------------------

// Per work class (the order's present class) the number of its orders and
// the period's pay, empty when there is none; a class stopped since is
// listed while it has pay in the period, which the payroll pays. With a
// class, every order of it with the period's quantity, its unit price and
// the pay.
int prWorkListStat(ProcCall& c)
{
    Session& s = c.session();
    const std::string cid = procText(c["@szCid"]);
    const std::string begin = prDay(c["@szDateBegin"]);
    const std::string end = prDay(c["@szDateEnd"]);
    // One row per order, summed before it is joined, so that joining it to the orders does not
    // multiply rows. The placeholders are numbered so that the same text fits both queries below
    // and leaves ?3 free for the class.
    const std::string sums = "(select Oid, sum(Num) as Num, sum(Amount) as Amount from d_Gz_PieceRate"
                             " where Date >= ?1 and Date <= ?2 group by Oid)";
    if (cid.empty()) {
        // Orders are counted and pay is summed in separate subqueries, so neither figure inflates
        // the other. A class with two orders that earned 100 and 50 shows Wnum 2 and SAmount 150.
        // Without records SAmount stays null, which the last condition uses to keep a stopped
        // class only while it has pay.
        c.setResult(s.query("select w.Id as WId, w.FullName, coalesce(n.Wnum, 0) as Wnum, a.SAmount"
                            " from d_Gz_WorkClass w"
                            " left join (select Wid, count(*) as Wnum from d_Gz_WorkOrder group by Wid) n on n.Wid = w.Id"
                            " left join (select o.Wid, sum(p.Amount) as SAmount from " + sums +
                                " p join d_Gz_WorkOrder o on o.id = p.Oid group by o.Wid) a on a.Wid = w.Id"
                                " where w.deleted = 0 or a.SAmount is not null order by w.PerSonCode, w.Id",
                            {Variant(begin), Variant(end)}));
        return 0;
    }
    // The price shown is the order's present one, while the amount adds up what was stored, so the
    // two need not multiply out: 10 pieces entered at 2 and 10 more after a rise to 3 show
    // quantity 20, price 3 and amount 50.
    c.setResult(s.query("select o.id as ID, o.PerSonCode, o.name, coalesce(p.Num, 0) as Num, o.Price,"
                        " coalesce(p.Amount, 0) as Amount from d_Gz_WorkOrder o left join " + sums +
                            " p on p.Oid = o.id where o.Wid = ?3 order by o.PerSonCode, o.id",
                        {Variant(begin), Variant(end), Variant(procInt(Variant(cid)))}));
    return 0;
}

// 'L': the work orders with records in the period; 'S': the pay of each
// employee per work order with the employee's total, an employee's rows
// together. "@szDid" empty or "%": every department; "00000": records of
// employees without a department; else that department.
int prGetWorkList(ProcCall& c)
{
    Session& s = c.session();
    const char mode = prMode(c["@szMode"]);
    const std::string did = procText(c["@szDid"]);
    const std::string begin = prDay(c["@szDateBegin"]);
    const std::string end = prDay(c["@szDateEnd"]);
    // The department plays no part in this mode; an order with records in any department is
    // listed.
    if (mode == 'L') {
        c.setResult(s.query("select o.id as Oid, coalesce(w.FullName, '') as Cname, o.name as Oname"
                            " from d_Gz_WorkOrder o left join d_Gz_WorkClass w on w.Id = o.Wid"
                            " where o.id in (select Oid from d_Gz_PieceRate where Date >= ?1 and Date <= ?2)"
                            " order by w.PerSonCode, o.Wid, o.PerSonCode, o.id",
                            {Variant(begin), Variant(end)}));
        return 0;
    }
    if (mode != 'S')
        return -101;
    // Only fixed texts are chosen here; the department itself is bound as ?3. The chosen text is
    // compared again below to decide whether a third value is bound, so a change to the wording of
    // the last branch has to be made in both places, or the number of bound values no longer fits
    // the placeholders.
    const std::string filter =
        did.empty() || did == "%" ? std::string("1 = 1")
        : did == "00000" ? std::string("(p.Did = '' or p.Did = '00000' or p.Did not in (select Id from d_Department))")
                         : std::string("p.Did = ?3");
    // Grouping gives one row per employee and order, and the window sum repeats the employee's
    // total on each: orders of 30 and 20 both carry SumAmount 50. The total covers only the rows
    // the filter lets through. When records were entered under two departments the smaller id is
    // shown. Sorting by the employee's id after his code keeps employees with equal or empty codes
    // apart.
    c.setResult(s.query("with g as (select p.Eid, p.Oid, min(p.Did) as Did, sum(p.Amount) as Amount"
                        " from d_Gz_PieceRate p where p.Date >= ?1 and p.Date <= ?2 and " + filter +
                            " group by p.Eid, p.Oid)"
                            " select g.Eid, g.Oid, coalesce(e.PersonCode, '') as EPersonCode,"
                            " coalesce(e.FullName, '') as EName, coalesce(d.FullName, '') as DName, g.Amount,"
                            " sum(g.Amount) over (partition by g.Eid) as SumAmount"
                            " from g left join d_Employee e on e.Id = g.Eid left join d_Department d on d.Id = g.Did"
                            " left join d_Gz_WorkOrder o on o.id = g.Oid"
                            " order by coalesce(e.PersonCode, ''), g.Eid, o.PerSonCode, g.Oid",
                        filter == "p.Did = ?3" ? std::vector<Variant>{Variant(begin), Variant(end), Variant(did)}
                                               : std::vector<Variant>{Variant(begin), Variant(end)}));
    return 0;
}

} // namespace

// Ties each procedure name to its parameters and its function. The functions read their arguments
// by these names, so renaming a parameter here means changing the reading code too. The modes of a
// procedure share one parameter list, and each mode uses the part it needs.
void RegisterPieceRateProcedures(ProcedureRegistry& r)
{
    r.add({"d_Gz_WorkList",
           {prStr("@szMode", 1), prStr("@szKind", 1), prStr("@szID"), prStr("@szPerSonCode", 50),
            prStr("@szName", 100), prStr("@szMemo", 255), prStr("@szCid"), prNum("@szPrice")},
           {},
           prWorkList});
    r.add({"d_Gz_PieceRate",
           {prStr("@szMode", 1), prStr("@szID"), prStr("@szEID", 50), prStr("@szDateBegin", 30),
            prStr("@szDateEnd", 30), prStr("@szDate", 30), prStr("@szOID"), prNum("@szNum"), prNum("@szAmount")},
           {},
           prPieceRate});
    r.add({"d_Gz_PayModal",
           {prStr("@szMode", 1), prStr("@szMID"), prStr("@szName", 100), prStr("@szPerSonCode", 50), prStr("@szDelete")},
           {},
           prPayModal});
    r.add({"d_Gz_PayModalDetail",
           {prStr("@szMode", 1), prStr("@szMID"), prStr("@szEID", 50), prStr("@szOID"), prNum("@szNum"),
            prStr("@szDelete"), prStr("@szMDID")},
           {},
           prPayModalDetail});
    // This procedure and d_Gz_GetWorkList, the two that run nothing but queries, are the ones
    // added with a further true.
    r.add({"d_Gz_WorkListStat", {prStr("@szCid"), prStr("@szDateBegin", 30), prStr("@szDateEnd", 30)}, {},
           prWorkListStat, true});
    r.add({"d_Gz_GetWorkList",
           {prStr("@szMode", 1), prStr("@szDid", 50), prStr("@szDateBegin", 30), prStr("@szDateEnd", 30)},
           {},
           prGetWorkList, true});
}

} // namespace karst::database
