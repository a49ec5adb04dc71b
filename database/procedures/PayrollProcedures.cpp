// The payroll's procedures. Values from the client are always bound, never
// pasted into SQL.
//
// The bracket table d_GZ_TaxRate keeps each bracket's rate in percent and
// its quick deduction (tax = taxable * rate - quick deduction); "d_GZ_TaxSetup"
// "T" hands the rate over as a fraction and the quick deduction as it is.
#include "PayrollProcedures.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"
#include "IncomeTaxBracket.h"
#include "LedgerProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <string>

using namespace karst::sql;

namespace karst::database {
namespace {

// The pay item that holds the income tax; it never takes part in the tax.
constexpr const char* payTaxItemId = "0000";

ParamDef payStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}

// The lines of a many-rows argument ("id<TAB>value" a line), split at '\n';
// a final '\n' makes no empty last line.
std::vector<std::string> payLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

int taxSetup(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMond"]);
    const std::string id = procText(c["@id"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    switch (m) {
    case 'T':
        c.setResult(s.query("select min, max, rate / 100.0 as rate, tax, ID "
                            "from d_GZ_TaxRate order by ID"));
        return 0;
    case 'R':
        c.setResult(s.query("select ID, name, case when tax = 1 then '√' else '' end as tax "
                            "from d_GZ_PayItem where ID <> ? order by ShowOrder, ID",
                            {Variant(payTaxItemId)}));
        return 0;
    case 'J':
    case 'N': {
        // The grid's empty last row sends an empty id: nothing to mark.
        if (id.empty())
            return 0;
        if (id == payTaxItemId)
            return m == 'N' ? 0 : -1;
        const auto n = s.exec("update d_GZ_PayItem set tax = ? where ID = ?", {Variant(m == 'J' ? 1 : 0), Variant(id)});
        return n > 0 ? 0 : -1;
    }
    case 'S': {
        // Every item's mark in one call: "@id" holds lines "item id<TAB>J or
        // N"; all are checked before any is written.
        std::vector<std::pair<std::string, int>> marks;
        for (const std::string& line : payLines(id)) {
            if (Trim(line).empty())
                continue;
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                return -1;
            const std::string item = Trim(line.substr(0, tab));
            const std::string mark = Trim(line.substr(tab + 1));
            if (mark != "J" && mark != "N")
                return -1;
            if (item == payTaxItemId) {
                if (mark == "J")
                    return -1;
                continue;
            }
            if (s.scalar("select 1 from d_GZ_PayItem where ID = ?", {Variant(item)}).isEmptyOrNull())
                return -1;
            marks.emplace_back(item, mark == "J" ? 1 : 0);
        }
        for (const auto& [item, mark] : marks)
            s.exec("update d_GZ_PayItem set tax = ? where ID = ?", {Variant(mark), Variant(item)});
        return 0;
    }
    case 'B': {
        // The whole bracket table in one call: "@id" holds lines "lower
        // bound<TAB>upper bound<TAB>rate in percent<TAB>quick deduction",
        // lowest first; each bracket starts where the one before ends. The
        // table is checked whole before it replaces the old one.
        std::vector<std::vector<double>> rows;
        for (const std::string& line : payLines(id)) {
            if (Trim(line).empty())
                continue;
            std::vector<double> v;
            for (const std::string& part : SplitString(line, '\t')) {
                const std::string t = Trim(part);
                char* end = nullptr;
                const double x = t.empty() ? 0.0 : std::strtod(t.c_str(), &end);
                if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(x))
                    return -1;
                v.push_back(x);
            }
            if (v.size() != 4)
                return -1;
            const double lower = v[0], upper = v[1], rate = v[2], quick = v[3];
            if (lower < 0 || upper <= lower || rate < 0 || rate > 100 || quick < 0 ||
                !karst::payroll::QuickDeductionFits(lower, rate, quick))
                return -1;
            if (rows.empty() ? lower != 0 : std::fabs(lower - rows.back()[1]) > 1e-9)
                return -1;
            rows.push_back(v);
        }
        if (rows.empty())
            return -1;
        s.exec("delete from d_GZ_TaxRate");
        for (std::size_t i = 0; i < rows.size(); ++i)
            s.exec("insert into d_GZ_TaxRate (ID, min, max, rate, tax) values (?, ?, ?, ?, ?)",
                   {Variant(static_cast<long long>(i + 1)), Variant(rows[i][0]), Variant(rows[i][1]), Variant(rows[i][2]),
                    Variant(rows[i][3])});
        return 0;
    }
    default:
        return -1;
    }
}


// ---- pay data --------------------------------------------------------------
//
// The pay of a period lives in d_GZ_BaseSalary under the period's first day;
// an employee belongs to the period while he has a row there, or piece-rate
// records of the period (what he produced is paid). Rows with an
// Eid starting with '-' are the marks of the allocation and payments. The
// piece-rate wage is never stored by hand: it is the sum of the employee's
// piece-rate records of the period, read whenever the pay is read.

struct PayPeriod {
    int period = 0;
    std::string start, end;   // the period's first and last day
};

bool payPeriodOf(Session& s, const Variant& v, PayPeriod& out)
{
    const std::string t = procText(v);
    out.period = static_cast<int>(StrToInt64Def(t, 0));
    if (out.period < 1 || out.period > 12)
        return false;
    const ResultSet rs = s.query("select StartDate, EndDate from d_MonthProc where period = ?", {Variant(out.period)});
    if (rs.rowCount() == 0)
        return false;
    out.start = procText(rs.value(0, 0)).substr(0, 10);
    out.end = procText(rs.value(0, 1)).substr(0, 10);
    return !out.start.empty();
}

// The month before a period: the period before it; before the first, the
// last month of the year closed before, whose pay the year close kept.
bool payMonthBefore(Session& s, const PayPeriod& p, PayPeriod& before)
{
    if (p.period > 1)
        return payPeriodOf(s, Variant(std::to_string(p.period - 1)), before);
    before.period = 0;
    before.start = procText(s.scalar("select max(Date) from d_GZ_BaseSalary where Date < ? and Eid not like '-%'",
                                     {Variant(p.start)}));
    before.end.clear();
    return !before.start.empty();
}

int payCurrentPeriod(Session& s)
{
    return static_cast<int>(
        StrToInt64Def(procText(s.scalar("select SValue from d_SystemData where SName = 'Period'")), 0));
}

std::string payPieceItem(Session& s)
{
    return procText(s.scalar("select ID from d_GZ_PayItem where name = '计件工资'"));
}

// A period is allocated once its allocation voucher or its mark exists.
bool payAllocated(Session& s, const PayPeriod& p)
{
    if (!s.scalar("select 1 from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and Date = ?", {Variant(p.start)})
             .isEmptyOrNull())
        return true;
    return !s.scalar("select 1 from d_CW_Bilndx where Type = '2' and SourceBilId = -1 and period = ?",
                     {Variant(p.period)})
                .isEmptyOrNull();
}

// The pay of a period may be changed while it is not before the current
// period and not allocated.
bool payEditable(Session& s, const PayPeriod& p) { return p.period >= payCurrentPeriod(s) && !payAllocated(s, p); }

// Pay entered for the period: the income tax the pay data window stores
// for what it lists (a piece worker's, before the month has taken over the
// month before) is worked out, not entered.
bool payHasData(Session& s, const std::string& date)
{
    return !s.scalar("select 1 from d_GZ_BaseSalary where Date = ? and Eid not like '-%' and PayItemId <> ? limit 1",
                     {Variant(date), Variant(payTaxItemId)})
                .isEmptyOrNull();
}

// The pay items of the period ?1: those in use, and in a month that can no
// longer change (`locked`) also a paused item the month was paid with, so
// that pausing an item takes nothing from the months it was allocated and
// paid in.
std::string payItemsOfMonthSql(bool locked)
{
    return locked ? "(i.deleted = 0 or exists (select 1 from d_GZ_BaseSalary u where u.Date = ?1"
                    " and u.PayItemId = i.ID and u.Eid not like '-%' and u.Amount <> 0))"
                  : "i.deleted = 0";
}

// Whether the month starting on the date `date` (an expression) can no
// longer change: it lies before the current period or is allocated.
std::string payMonthLockedSql(const std::string& date)
{
    return "(" + date + " < coalesce((select substr(StartDate, 1, 10) from d_MonthProc where period ="
                        " (select cast(SValue as integer) from d_SystemData where SName = 'Period')), '')"
                        " or exists (select 1 from d_GZ_BaseSalary k where k.Eid = '-1' and k.PayItemId = '-1'"
                        " and k.Date = " + date + "))";
}

// The amount of each employee and pay item of the period, the piece-rate
// wage taken from the piece-rate records. `eidFilter` empty: every employee.
std::string payAmountsSql(bool locked = false)
{
    return "with emp as (select Eid from d_GZ_BaseSalary where Date = ?1 and Eid not like '-%'"
           " and (?4 = '' or Eid = ?4)"
           " union select Eid from d_Gz_PieceRate where Date >= ?1 and Date <= ?2 and (?4 = '' or Eid = ?4)),"
           " piece as (select Eid, sum(Amount) as Amount from d_Gz_PieceRate where Date >= ?1 and Date <= ?2"
           " group by Eid)"
           " select emp.Eid as eid, i.ID as payitemid,"
           " case when i.ID = ?3 then coalesce(piece.Amount, 0) else coalesce(b.Amount, 0) end as amount,"
           " i.kind as kind, i.tax as tax, i.ShowOrder as ShowOrder"
           " from emp cross join d_GZ_PayItem i"
           " left join d_GZ_BaseSalary b on b.Date = ?1 and b.Eid = emp.Eid and b.PayItemId = i.ID"
           " left join piece on piece.Eid = emp.Eid"
           " where " + payItemsOfMonthSql(locked);
}

std::vector<Variant> payAmountsArgs(const PayPeriod& p, const std::string& piece, const std::string& eid)
{
    return {Variant(p.start), Variant(p.end), Variant(piece), Variant(eid)};
}

double payRound2(double x) { return std::round(x * 100 + (x < 0 ? -1e-7 : 1e-7)) / 100; }

// An amount of pay as it is stored: to the amounts' digits (金额保留小数位数),
// as the piece-rate wage and the income tax are, so that the pay, its totals
// and the allocation that books them agree to the last digit kept.
double payStoredAmount(Session& s, double x) { return procRoundAbs(x, SystemDigits(s, "AmountDigit")); }

// An employee's amount subject to the income tax, over the rows of
// payAmountsSql() grouped by employee, ?5 being the income tax's item:
// the items marked for the tax, additions added and deductions taken off.
std::string payTaxableSql()
{
    return "round(sum(case when payitemid = ?5 or tax <> 1 then 0 when kind = 'I' then amount else -amount end), 2)";
}

// The income tax of the period's pay as the pay data window works it out
// from the bracket table and the start amount, summed over the employees:
// nothing on an amount not above the start amount; the bracket whose
// bounds hold the part above it (the last one has none above), its rate
// less its quick deduction.
double payTaxTotal(Session& s, const PayPeriod& p)
{
    const double start =
        StrToFloatDef(Trim(procText(s.scalar("select SValue from d_SystemData where SName = 'StartAmount'"))), 0);
    // The taxes are stored to the amounts' digits (金额保留小数位数).
    const int digits = SystemDigits(s, "AmountDigit");
    const ResultSet brackets = s.query("select min, max, rate / 100.0, tax from d_GZ_TaxRate order by ID");
    const ResultSet taxable = s.query("select eid, " + payTaxableSql() + " from (" + payAmountsSql() + ") group by eid",
                                      {Variant(p.start), Variant(p.end), Variant(payPieceItem(s)), Variant(""),
                                       Variant(payTaxItemId)});
    double total = 0;
    const std::size_t n = brackets.rows.size();
    for (const auto& row : taxable.rows) {
        const double amount = procDouble(row[1]);
        if (!(amount > start))
            continue;
        const double above = amount - start;
        const int i = karst::payroll::IncomeTaxBracket(above, n, [&brackets](std::size_t k) {
            return std::pair<double, double>(procDouble(brackets.rows[k][0]), procDouble(brackets.rows[k][1]));
        });
        if (i >= 0) {
            const auto& in = brackets.rows[static_cast<std::size_t>(i)];
            total += karst::payroll::IncomeTaxDue(above, procDouble(in[2]), procDouble(in[3]), digits);
        }
    }
    return total;
}

// Stores one amount of an employee and pay item in the period.
void payStore(Session& s, const std::string& date, const std::string& eid, const std::string& item, double amount)
{
    if (s.exec("update d_GZ_BaseSalary set Amount = ? where Date = ? and Eid = ? and PayItemId = ?",
               {Variant(amount), Variant(date), Variant(eid), Variant(item)}) == 0)
        s.exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values (?, ?, ?, ?)",
               {Variant(eid), Variant(item), Variant(date), Variant(amount)});
}

int payData(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const std::string eid = procText(c["@eid"]);
    const std::string payid = procText(c["@payid"]);
    PayPeriod p;
    if (!payPeriodOf(s, c["@Period"], p))
        return -1;
    const std::string piece = payPieceItem(s);
    switch (m) {
    case 'I': {
        const bool editable = payEditable(s, p);
        c.setResult(s.query("select ID as id, name from d_GZ_PayItem i where " + payItemsOfMonthSql(!editable) +
                                " order by ShowOrder, ID",
                            editable ? std::vector<Variant>{} : std::vector<Variant>{Variant(p.start)}));
        return editable ? 1 : 0;
    }
    case 'B':
        if (payEditable(s, p) && !payHasData(s, p.start)) {
            PayPeriod before;
            if (payMonthBefore(s, p, before) && payHasData(s, before.start))
                return -2;
        }
        return 0;
    case 'C': {
        PayPeriod before;
        if (!payMonthBefore(s, p, before) || !payHasData(s, before.start))
            return -1;
        if (!payEditable(s, p) || payHasData(s, p.start))
            return -3;
        // Everything but the piece-rate wage, which the new month's records
        // make; its row keeps the employee in the period. An employee
        // deleted since is not taken over, as he could not be added. An
        // income tax stored already is kept.
        s.exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount)"
               " select b.Eid, b.PayItemId, ?1, case when b.PayItemId = ?2 then 0 else b.Amount end"
               " from d_GZ_BaseSalary b where b.Date = ?3 and b.Eid not like '-%'"
               " and b.Eid in (select Id from d_Employee where deleted = 0)"
               " and not exists (select 1 from d_GZ_BaseSalary t where t.Date = ?1 and t.Eid = b.Eid"
               " and t.PayItemId = b.PayItemId)",
               {Variant(p.start), Variant(piece), Variant(before.start)});
        return 0;
    }
    case 'R': {
        const bool locked = !payEditable(s, p);
        if (eid.empty()) {
            c.setResult(s.query("select a.eid, a.payitemid, a.amount, coalesce(d.FullName, '') as Dname,"
                                " coalesce(e.PersonCode, '') as personcode, coalesce(e.FullName, '') as ename,"
                                " coalesce(e.BankBill, '') as bankbill from (" +
                                    payAmountsSql(locked) +
                                    ") a left join d_Employee e on e.Id = a.eid"
                                    " left join d_Department d on d.Id = e.Did"
                                    " order by e.PersonCode, a.eid, a.ShowOrder, a.payitemid",
                                payAmountsArgs(p, piece, "")));
        } else {
            c.setResult(s.query("select a.payitemid as id, a.amount, coalesce(e.FullName, '') as ename,"
                                " coalesce(e.PersonCode, '') as personcode from (" +
                                    payAmountsSql(locked) +
                                    ") a left join d_Employee e on e.Id = a.eid order by a.ShowOrder, a.payitemid",
                                payAmountsArgs(p, piece, eid)));
        }
        return 0;
    }
    case 'F': {
        // Additions make the gross, deductions but the income tax the
        // deductions; items marked for the tax add (additions) to or take
        // (deductions) from the amount subject to tax. A period that can no
        // longer change has its tax computed already: Amount1 is then the
        // stored tax, which the window shows as it is.
        const bool editable = payEditable(s, p);
        const std::string amount1 = editable ? payTaxableSql()
                                             : "round(sum(case when payitemid = ?5 then amount else 0 end), 2)";
        c.setResult(s.query("select eid, round(sum(case when kind = 'I' then amount else 0 end), 2) as YFamount,"
                            " round(sum(case when kind = 'D' and payitemid <> ?5 then amount else 0 end), 2) as YKamount, " +
                                amount1 + " as Amount1 from (" + payAmountsSql(!editable) + ") group by eid order by eid",
                            {Variant(p.start), Variant(p.end), Variant(piece), Variant(""), Variant(payTaxItemId)}));
        return 0;
    }
    case 'W': {
        if (!payEditable(s, p))
            return -3;
        const double amount = c["@amount"].isEmptyOrNull() ? 0 : c["@amount"].toDouble();
        if (eid.empty() || eid[0] == '-' || payid.empty() || payid == piece || !(amount >= 0))
            return -1;
        if (s.scalar("select 1 from d_GZ_PayItem where ID = ?", {Variant(payid)}).isEmptyOrNull())
            return -1;
        payStore(s, p.start, eid, payid, payStoredAmount(s, amount));
        return 1;
    }
    case 'X': {
        // The income tax of many employees in one call: "@eid" holds lines
        // "employee id<TAB>amount"; only changed amounts are written.
        if (!payEditable(s, p))
            return -3;
        int written = 0;
        for (const std::string& line : payLines(eid)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string id = Trim(line.substr(0, tab));
            const double amount = payRound2(StrToFloatDef(Trim(line.substr(tab + 1)), 0));
            if (id.empty() || id[0] == '-' || amount < 0)
                continue;
            const Variant old = s.scalar("select Amount from d_GZ_BaseSalary where Date = ? and Eid = ? and PayItemId = ?",
                                         {Variant(p.start), Variant(id), Variant(payTaxItemId)});
            // Nothing stored reads as 0 already.
            if (std::abs((old.isEmptyOrNull() ? 0.0 : old.toDouble()) - amount) < 0.000001)
                continue;
            payStore(s, p.start, id, payTaxItemId, amount);
            ++written;
        }
        return written;
    }
    case 'A': {
        if (!payEditable(s, p))
            return -3;
        // An employee, not a class of them (the picker's 选中 takes a class).
        if (eid.empty() ||
            s.scalar("select 1 from d_Employee where Id = ? and deleted = 0 and SonNum = 0", {Variant(eid)}).isEmptyOrNull())
            return -1;
        if (!s.scalar("select 1 from d_GZ_BaseSalary where Date = ? and Eid = ?", {Variant(p.start), Variant(eid)})
                 .isEmptyOrNull())
            return -2;
        s.exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount)"
               " select ?, ID, ?, 0 from d_GZ_PayItem where deleted = 0",
               {Variant(eid), Variant(p.start)});
        return 1;
    }
    case 'D':
        if (!payEditable(s, p))
            return -3;
        if (eid.empty() || eid[0] == '-')
            return -1;
        return s.exec("delete from d_GZ_BaseSalary where Date = ? and Eid = ?", {Variant(p.start), Variant(eid)}) > 0 ? 1 : 0;
    default:
        return -1;
    }
}

// The pay list of a period: per department and item ("E"), and the totals
// per employee or department with the stored income tax ("F").
int payPutOut(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const std::string view = procText(c["@eid"]);
    PayPeriod p;
    if (!payPeriodOf(s, c["@Period"], p))
        return -1;
    const std::string piece = payPieceItem(s);
    const bool locked = !payEditable(s, p);
    if (m == 'E') {
        c.setResult(s.query("select coalesce(e.Did, '') as did, a.payitemid as id, round(sum(a.amount), 2) as amount,"
                            " coalesce(d.FullName, '') as fullname, coalesce(d.PersonCode, '') as personcode"
                            " from (" + payAmountsSql(locked) + ") a left join d_Employee e on e.Id = a.eid"
                            " left join d_Department d on d.Id = e.Did"
                            " group by coalesce(e.Did, ''), a.payitemid"
                            " order by coalesce(d.PersonCode, ''), coalesce(e.Did, ''), min(a.ShowOrder), a.payitemid",
                            payAmountsArgs(p, piece, "")));
        return 0;
    }
    if (m == 'F') {
        const std::string key = view == "D" ? "coalesce(e.Did, '')" : "a.eid";
        c.setResult(s.query("select " + key + " as eid,"
                            " round(sum(case when a.kind = 'I' then a.amount else 0 end), 2) as YFamount,"
                            " round(sum(case when a.kind = 'D' and a.payitemid <> ?5 then a.amount else 0 end), 2) as YKamount,"
                            " round(sum(case when a.payitemid = ?5 then a.amount else 0 end), 2) as Amount1"
                            " from (" + payAmountsSql(locked) + ") a left join d_Employee e on e.Id = a.eid"
                            " group by " + key + " order by " + key,
                            {Variant(p.start), Variant(p.end), Variant(piece), Variant(""), Variant(payTaxItemId)}));
        return 0;
    }
    return -1;
}

// ---- pay items ---------------------------------------------------------------

constexpr int payMaxItems = 15;

// A leaf account that is not deleted.
bool payUsableAccount(Session& s, const std::string& bid)
{
    return !bid.empty() &&
           !s.scalar("select 1 from d_Bursary where Id = ? and deleted = 0 and SonNum = 0", {Variant(bid)}).isEmptyOrNull();
}

// A pay item's name must start with a letter or another non-digit sign.
bool payItemNameOk(const std::string& name)
{
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9');
}

// Whether a pay item holds pay in a month that may still change (`open`)
// and in one that no longer may (`locked`).
struct PayItemUse {
    bool open = false, locked = false;
};

PayItemUse payItemUse(Session& s, const std::string& id)
{
    // The last month of the year closed before, kept for the first month
    // to take over, is in no period: no month of the books was paid with it.
    const ResultSet used = s.query("select distinct b.Date, m.period from d_GZ_BaseSalary b"
                                   " join d_MonthProc m on m.StartDate = b.Date and m.period between 1 and 12"
                                   " where b.PayItemId = ? and b.Amount <> 0 and b.Eid not like '-%'",
                                   {Variant(id)});
    PayItemUse use;
    for (std::size_t r = 0; r < used.rowCount(); ++r) {
        PayPeriod p;
        if (payPeriodOf(s, used.value(r, 1), p) && payEditable(s, p))
            use.open = true;
        else
            use.locked = true;
    }
    return use;
}

int payInfo(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const std::string name = procText(c["@name"]);
    const std::string kind = procText(c["@kind"]);
    const bool paused = procInt(c["@deleted"]) != 0;
    std::string bid = procText(c["@bid"]);
    const std::string id = procText(c["@id"]);
    const std::string defaultAccount = PayWagesAccount(s);
    switch (m) {
    case 'R':
        c.setResult(s.query("select i.ID, i.name, case when i.kind = 'D' then '减项' else '增项' end as kind,"
                            " case when i.deleted = 1 then '暂停使用' else '正在使用' end as deleted,"
                            " coalesce(b.FullName, '') as fullname, i.tax, i.bid"
                            " from d_GZ_PayItem i left join d_Bursary b on b.Id = i.bid"
                            " where ? = '' or i.ID = ? order by i.ShowOrder, i.ID",
                            {Variant(id), Variant(id)}));
        return 0;
    case 'I':
        c.setResult(s.query("select FullName as fullname, Id as ID from d_Bursary where Id = ?", {Variant(defaultAccount)}));
        return 0;
    case 'A':
    case 'E': {
        if (m == 'A' && procInt(s.scalar("select count(*) from d_GZ_PayItem")) >= payMaxItems)
            return -111;
        std::string oldName, oldKind;
        if (m == 'E') {
            const ResultSet old = s.query("select name, kind from d_GZ_PayItem where ID = ?", {Variant(id)});
            if (old.rowCount() == 0)
                return -4;
            oldName = procText(old.value(0, 0));
            oldKind = procText(old.value(0, 1));
            if (oldName == "基本工资" || oldName == "计件工资")
                return -3;
            if (id == payTaxItemId) {
                // Only the account of the income tax may change.
                if (!payUsableAccount(s, bid))
                    return -5;
                if (bid == defaultAccount)
                    return -8;
                s.exec("update d_GZ_PayItem set bid = ? where ID = ?", {Variant(bid), Variant(id)});
                return 0;
            }
        }
        if (!payItemNameOk(name) || (kind != "I" && kind != "D"))
            return -2;
        if (!s.scalar("select 1 from d_GZ_PayItem where name = ? and ID <> ?", {Variant(name), Variant(id)})
                 .isEmptyOrNull())
            return -1;
        // Additions share the default account; a deduction names its own.
        // A deduction left on the wages payable would stay in what is paid
        // out, though the employee's net pay is without it.
        if (kind == "I")
            bid = defaultAccount;
        if (!payUsableAccount(s, bid))
            return -5;
        if (kind == "D" && bid == defaultAccount)
            return -8;
        if (m == 'E') {
            // The months allocated or closed keep the kind they were paid
            // with: their totals, reports and vouchers stay as they are.
            if (kind != oldKind && payItemUse(s, id).locked)
                return -6;
            s.exec("update d_GZ_PayItem set name = ?, kind = ?, deleted = ?, bid = ? where ID = ?",
                   {Variant(name), Variant(kind), Variant(paused ? 1 : 0), Variant(bid), Variant(id)});
            return 0;
        }
        const long long next = procInt(s.scalar("select coalesce(max(cast(ID as integer)), 0) + 1 from d_GZ_PayItem"));
        char newId[16];
        std::snprintf(newId, sizeof newId, "%04lld", next);
        s.exec("insert into d_GZ_PayItem (ID, name, kind, deleted, tax, bid, ShowOrder, SysItem)"
               " values (?, ?, ?, ?, ?, ?, (select coalesce(max(ShowOrder), 0) + 1 from d_GZ_PayItem), 0)",
               {Variant(std::string(newId)), Variant(name), Variant(kind), Variant(paused ? 1 : 0),
                Variant(procInt(c["@tax"]) != 0 ? 1 : 0), Variant(bid)});
        return 0;
    }
    case 'D': {
        const ResultSet it = s.query("select name from d_GZ_PayItem where ID = ?", {Variant(id)});
        if (it.rowCount() == 0)
            return -7;
        const std::string itemName = procText(it.value(0, 0));
        if (id == payTaxItemId)
            return -2;
        if (itemName == "基本工资")
            return -3;
        if (itemName == "计件工资")
            return -4;
        // An amount of a month that may still change: in use; one of a month
        // already allocated or past: used.
        const PayItemUse use = payItemUse(s, id);
        if (use.open)
            return -5;
        if (use.locked)
            return -6;
        s.exec("delete from d_GZ_BaseSalary where PayItemId = ? and Eid not like '-%'", {Variant(id)});
        s.exec("delete from d_GZ_PayItem where ID = ?", {Variant(id)});
        return 0;
    }
    case 'U':
    case 'W': {
        const ResultSet me = s.query("select ShowOrder from d_GZ_PayItem where ID = ?", {Variant(id)});
        if (me.rowCount() == 0)
            return -1;
        const long long order = procInt(me.value(0, 0));
        const ResultSet other =
            s.query(m == 'U' ? "select ID, ShowOrder from d_GZ_PayItem where ShowOrder < ? order by ShowOrder desc, ID desc limit 1"
                             : "select ID, ShowOrder from d_GZ_PayItem where ShowOrder > ? order by ShowOrder, ID limit 1",
                    {Variant(order)});
        if (other.rowCount() == 0)
            return 0;
        s.exec("update d_GZ_PayItem set ShowOrder = ? where ID = ?", {other.value(0, 1), Variant(id)});
        s.exec("update d_GZ_PayItem set ShowOrder = ? where ID = ?", {Variant(order), other.value(0, 0)});
        return 0;
    }
    default:
        return -1;
    }
}

// ---- allocation of the pay costs ---------------------------------------------

// The period whose first day is `start`.
bool payPeriodOfStart(Session& s, const std::string& start, PayPeriod& out)
{
    const Variant p = s.scalar("select period from d_MonthProc where StartDate = ?", {Variant(start.substr(0, 10))});
    return !p.isEmptyOrNull() && payPeriodOf(s, p, out);
}

// An account the pay cost may be debited to: a leaf of the cost or the
// expense class. 0, -4 deleted (or unknown), -5 of another class.
int payCostAccountCheck(Session& s, const std::string& bid)
{
    const ResultSet r = s.query("select deleted, SonNum from d_Bursary where Id = ?", {Variant(bid)});
    if (bid.empty() || r.rowCount() == 0 || procInt(r.value(0, 0)) != 0)
        return -4;
    if (procInt(r.value(0, 1)) != 0)
        return -5;
    if (bid.rfind("00004", 0) != 0 && bid.rfind("00006", 0) != 0)
        return -5;
    return 0;
}

void payStoreCostAccount(Session& s, const std::string& eid, const std::string& bid)
{
    if (s.exec("update d_GZ_EmployeeFee set BId = ? where Eid = ?", {Variant(bid), Variant(eid)}) == 0)
        s.exec("insert into d_GZ_EmployeeFee (Eid, BId) values (?, ?)", {Variant(eid), Variant(bid)});
}

int payFeeSet(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@szMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const std::string eid = procText(c["@szEid"]);
    const std::string bid = procText(c["@szBid"]);
    switch (m) {
    case 'S':
        c.setResult(s.query("select e.FullName as EName, coalesce(d.FullName, '') as DName,"
                            " coalesce(b.FullName, '') as BTypeName, e.Id as EID, coalesce(f.BId, '') as BID"
                            " from d_Employee e left join d_Department d on d.Id = e.Did"
                            " left join d_GZ_EmployeeFee f on f.Eid = e.Id"
                            " left join d_Bursary b on b.Id = f.BId"
                            " where e.deleted = 0 and e.SonNum = 0 order by e.PersonCode, e.Id"));
        return 0;
    case 'C':
        return payCostAccountCheck(s, bid);
    case 'R': {
        if (const int rc = payCostAccountCheck(s, bid))
            return rc;
        if (eid.empty() || s.scalar("select 1 from d_Employee where Id = ?", {Variant(eid)}).isEmptyOrNull())
            return -101;
        payStoreCostAccount(s, eid, bid);
        return 0;
    }
    case 'X': {
        // Many employees in one call: "@szEid" holds lines "employee
        // id<TAB>account id"; every line is checked before any is written.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const std::string& line : payLines(eid)) {
            const std::size_t tab = line.find('\t');
            if (Trim(line).empty())
                continue;
            if (tab == std::string::npos)
                return -101;
            rows.emplace_back(Trim(line.substr(0, tab)), Trim(line.substr(tab + 1)));
        }
        for (const auto& [e, b] : rows) {
            if (const int rc = payCostAccountCheck(s, b))
                return rc;
            if (e.empty() || s.scalar("select 1 from d_Employee where Id = ?", {Variant(e)}).isEmptyOrNull())
                return -101;
        }
        for (const auto& [e, b] : rows)
            payStoreCostAccount(s, e, b);
        return 0;
    }
    default:
        return -1;
    }
}

// The amount of credit row 1, the wages payable: the additions less every
// deduction booked to another account, the income tax among them. The tax
// is the one the present pay gives, not the one stored when the pay data
// was last loaded.
double payRowOneAmount(Session& s, const PayPeriod& p)
{
    const std::string payable = PayWagesAccount(s);
    double net = procDouble(s.scalar("select round(coalesce(sum(case when a.kind = 'I' then a.amount"
                                     " when i.bid <> ?5 then -a.amount else 0 end), 0), 2)"
                                     " from (" + payAmountsSql() + ") a join d_GZ_PayItem i on i.ID = a.payitemid"
                                     " where a.payitemid <> ?6",
                                     {Variant(p.start), Variant(p.end), Variant(payPieceItem(s)), Variant(""),
                                      Variant(payable), Variant(payTaxItemId)}));
    const ResultSet item = s.query("select kind, bid from d_GZ_PayItem where ID = ? and deleted = 0", {Variant(payTaxItemId)});
    if (item.empty())
        return net;
    const double tax = payTaxTotal(s, p);
    if (procText(item.rows[0][0]) == "I")
        net += tax;
    else if (procText(item.rows[0][1]) != payable)
        net -= tax;
    return payRound2(net);
}

int payAllocationRows(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@szMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    PayPeriod p;
    if (!payPeriodOfStart(s, procText(c["@szDateBegin"]), p))
        return -1;
    const std::vector<Variant> args{Variant(p.start), Variant(p.end), Variant(payPieceItem(s)), Variant(""),
                                    Variant(payTaxItemId), Variant(PayWagesAccount(s))};
    // A month that can no longer change shows the items it was allocated
    // with, a paused one among them, as its voucher booked them.
    const std::string amounts = "(" + payAmountsSql(!payEditable(s, p)) + ")";
    switch (m) {
    case 'L':
        // Row 1 the wages payable with the net pay, then a row per account
        // of the deductions in column order.
        c.setResult(s.query(
            "with a as " + amounts + ","
            " d as (select i.bid as BID, sum(a.amount) as amount, min(a.ShowOrder) as o from a"
            " join d_GZ_PayItem i on i.ID = a.payitemid where a.kind = 'D' and i.bid <> ?6 group by i.bid)"
            " select FullName, Amount, BID from ("
            " select coalesce((select FullName from d_Bursary where Id = ?6), '') as FullName,"
            " round((select coalesce(sum(amount), 0) from a where kind = 'I')"
            " - (select coalesce(sum(amount), 0) from d), 2) as Amount, ?6 as BID, -1 as o"
            " union all"
            " select coalesce(b.FullName, ''), round(d.amount, 2), d.BID, d.o from d"
            " left join d_Bursary b on b.Id = d.BID where round(d.amount, 2) <> 0)"
            " order by o, BID",
            args));
        return 0;
    case 'B':
    case 'S': {
        // Each employee's additions on his cost account.
        const std::string base =
            "with a as " + amounts + ","
            " g as (select a.eid, round(sum(a.amount), 2) as amount from a where a.kind = 'I' group by a.eid"
            " having round(sum(a.amount), 2) <> 0)"
            " select coalesce(e.FullName, '') as EName, coalesce(b.FullName, '') as BTypeName, g.amount as Amount,"
            " g.eid as Eid, coalesce(f.BId, '') as Bid, coalesce(e.PersonCode, '') as code"
            " from g left join d_Employee e on e.Id = g.eid left join d_GZ_EmployeeFee f on f.Eid = g.eid"
            " left join d_Bursary b on b.Id = f.BId";
        const std::vector<Variant> four(args.begin(), args.begin() + 4);
        if (m == 'B')
            c.setResult(s.query("select EName, BTypeName, Amount, Eid, Bid from (" + base + ") order by code, Eid",
                                four));
        else
            c.setResult(s.query("select BTypeName, round(sum(Amount), 2) as Amount, Bid from (" + base +
                                    ") group by Bid, BTypeName order by Bid",
                                four));
        return 0;
    }
    default:
        return -1;
    }
}

// Checks an allocation before its voucher is saved; the voucher and the
// allocation mark are then saved together, so nothing is recorded here.
int payAssign(ProcCall& c)
{
    Session& s = c.session();
    PayPeriod p;
    if (!payPeriodOfStart(s, procText(c["@szDateBegin"]), p))
        return -101;
    if (payAllocated(s, p))
        return -4;
    const std::string date = procText(c["@szDate"]);
    if (date.size() < 10 || date.substr(0, 10) < p.start || date.substr(0, 10) > p.end)
        return -1013;
    // The net pay the present pay gives: a change of the pay, the
    // piece-rate records, the tax marks or the bracket table since the pay
    // data last stored the month's taxes is refused until it stores them
    // again.
    const double net = payRowOneAmount(s, p);
    if (std::abs(procFloat(c["@szAmount"]) - net) >= 0.005) {
        c.set("@szAmount", Variant(net));
        return -5;
    }
    return 0;
}

// Takes back a period's allocation: its allocation and payment vouchers are
// deleted as the voucher list deletes them, and the marks with them; all or
// nothing.
int payReAssign(ProcCall& c)
{
    Session& s = c.session();
    PayPeriod p;
    if (!payPeriodOfStart(s, procText(c["@szDateBegin"]), p)) {
        c.set("@Msg", Variant("会计期间不存在"));
        return -8;
    }
    const ResultSet vouchers =
        s.query("select BilId, Accounter, Checke, Casher from d_CW_Bilndx where Type = '2' and SourceBilId in (-1, -2)"
                " and Date >= ? and Date <= ? order by BilId",
                {Variant(p.start), Variant(p.end)});
    if (!payAllocated(s, p) && vouchers.rowCount() == 0)
        return -4;
    for (int col : {1, 2, 3})
        for (std::size_t r = 0; r < vouchers.rowCount(); ++r)
            if (!procText(vouchers.value(r, col)).empty())
                return col == 1 ? -5 : col == 2 ? -6 : -7;
    if (p.period != payCurrentPeriod(s)) {
        c.set("@Msg", Variant("只能重新分配本会计期间的工资费用"));
        return -8;
    }
    s.savepoint("karst_pay_reassign");
    try {
        for (std::size_t r = 0; r < vouchers.rowCount(); ++r) {
            const long long id = procInt(vouchers.value(r, 0));
            const karst::sql::ProcResult del =
                s.callProcedure("D_Cw_DelAccount;1", {{"@nBilID", Variant(id)}, {"@Msg", Variant("")}});
            if (del.returnValue != 0) {
                s.rollbackToSavepoint("karst_pay_reassign");
                s.releaseSavepoint("karst_pay_reassign");
                c.set("@Msg", Variant("凭证不能删除"));
                return del.returnValue;
            }
        }
        s.exec("delete from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = ?", {Variant(p.start)});
    } catch (...) {
        s.rollbackToSavepoint("karst_pay_reassign");
        s.releaseSavepoint("karst_pay_reassign");
        throw;
    }
    s.releaseSavepoint("karst_pay_reassign");
    c.set("@Msg", Variant(""));
    return 0;
}

// ---- paying out ----------------------------------------------------------------

// What is left to pay of a period: the allocated net pay less the payments
// marked; 0 while the period is not allocated.
double payPayable(Session& s, const PayPeriod& p)
{
    const Variant allocated = s.scalar("select Amount from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and Date = ?",
                                       {Variant(p.start)});
    if (allocated.isEmptyOrNull())
        return 0;
    const double paid = procDouble(s.scalar("select coalesce(sum(Amount), 0) from d_GZ_BaseSalary where Eid = '-4' and Date = ?",
                                            {Variant(p.start)}));
    return payRound2(allocated.toDouble() - paid);
}

int payPayment(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@szMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    PayPeriod p;
    const bool known = payPeriodOfStart(s, procText(c["@szDate"]), p);
    if (m == 'S') {
        const std::string payable = PayWagesAccount(s);
        c.setResult(s.query("select FullName, Id as ID, ? as Amount from d_Bursary where Id = ?",
                            {Variant(known ? payPayable(s, p) : 0.0), Variant(payable)}));
        return 0;
    }
    if (m != 'A')
        return -1;
    if (!known ||
        s.scalar("select 1 from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and Date = ?", {Variant(p.start)})
            .isEmptyOrNull())
        return -4;
    const double left = payPayable(s, p);
    if (left < 0.005)
        return -5;
    const double amount = procFloat(c["@szAmount"]);
    if (amount > left + 0.005)
        return -6;
    return 0;
}

// ---- employee pay over a range of periods -------------------------------------

int employeePay(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMode"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    const std::string kind = procText(c["@cKind"]);
    const char k = kind.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    const std::string begin = procText(c["@BeginDate"]).substr(0, 10);
    const std::string end = procText(c["@EndDate"]).substr(0, 10);
    const std::vector<Variant> args{Variant(begin), Variant(end), Variant(payPieceItem(s)), Variant(procText(c["@eid"])),
                                    Variant(procText(c["@did"])), Variant(payTaxItemId)};
    if (m == 'I') {
        c.setResult(s.query("select ID as id, name from d_GZ_PayItem i where i.deleted = 0"
                            " or exists (select 1 from d_GZ_BaseSalary u where u.PayItemId = i.ID and u.Date >= ?"
                            " and u.Date <= ? and u.Eid not like '-%' and u.Amount <> 0 and " +
                                payMonthLockedSql("u.Date") + ") order by ShowOrder, ID",
                            {Variant(begin), Variant(end)}));
        return 0;
    }
    // The range's dates are written into the text (the planner then reads
    // the sums index in order); only plain "yyyy-mm-dd" texts get there.
    auto plainDate = [](const std::string& d) {
        if (d.size() != 10 || d[4] != '-' || d[7] != '-')
            return false;
        for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
            if (d[i] < '0' || d[i] > '9')
                return false;
        return true;
    };
    if (!plainDate(begin) || !plainDate(end))
        return -1;
    // The stored pay of the periods in the range summed per employee (or per
    // period, "M") and item before anything is joined to it; the piece-rate
    // wage from the piece-rate records of the periods, as each period's pay
    // reads it, over the twelve months alone: the year-end period starts on
    // December's last day, whose records are December's. A department
    // takes in the departments below it, a class of employees (its picker
    // takes one) its members.
    const std::string key = k == 'M' ? "date" : "eid";
    // The filters as text of their own when given, so that an empty one
    // costs nothing per row (the values stay bound).
    const bool byEmployee = !procText(c["@eid"]).empty();
    const bool byDepartment = !procText(c["@did"]).empty();
    auto filtersOn = [byEmployee, byDepartment](const char* column) {
        std::string t = byEmployee ? std::string(" and ") + column +
                                         " in (select Id from d_Employee where substr(Id, 1, length(?4)) = ?4)"
                                   : std::string(" and ?4 = ''");
        t += byDepartment ? std::string(" and ") + column +
                                " in (select Id from d_Employee where substr(Did, 1, length(?5)) = ?5)"
                          : std::string(" and ?5 = ''");
        return t;
    };
    const std::string storedKey = k == 'M' ? "b.Date" : "b.Eid";
    const std::string pieceKey = k == 'M' ? "m.StartDate" : "r.Eid";
    const std::string amounts =
        "with months as (select StartDate, EndDate from d_MonthProc where period between 1 and 12"
        " and StartDate >= ?1 and StartDate <= ?2),"
        " g as (select " + storedKey + " as k, b.PayItemId as payitemid, sum(b.Amount) as amount"
        " from d_GZ_BaseSalary b where b.Date >= '" + begin + "' and b.Date <= '" + end + "' and ?1 = ?1 and ?2 = ?2"
        " and substr(b.Eid, 1, 1) <> '-'"
        " and b.PayItemId <> ?3" + filtersOn("b.Eid") +
        " and (b.PayItemId in (select ID from d_GZ_PayItem where deleted = 0) or " + payMonthLockedSql("b.Date") + ")"
        " group by " + storedKey + ", b.PayItemId"
        " union all"
        " select " + pieceKey + ", ?3, sum(r.Amount) from d_Gz_PieceRate r"
        " join months m on r.Date >= m.StartDate and r.Date <= m.EndDate"
        " where 1 = 1" + filtersOn("r.Eid") +
        " group by " + pieceKey + "),"
        " x as (select g.k, g.payitemid, g.amount, i.kind, i.ShowOrder from g"
        " join d_GZ_PayItem i on i.ID = g.payitemid and (i.deleted = 0 or g.payitemid <> ?3)) ";
    const std::string totals = "round(sum(case when x.kind = 'I' then x.amount else 0 end), 2) as YFamount,"
                               " round(sum(case when x.kind = 'D' and x.payitemid <> ?6 then x.amount else 0 end), 2)"
                               " as YKamount,"
                               " round(sum(case when x.payitemid = ?6 then x.amount else 0 end), 2) as Amount1";
    const std::vector<Variant> five(args.begin(), args.begin() + 5);
    if (m == 'E' && k == 'E') {
        c.setResult(s.query(amounts + "select x.k as eid, x.payitemid, round(x.amount, 2) as amount,"
                                      " coalesce(d.FullName, '') as Dname, coalesce(e.PersonCode, '') as personcode,"
                                      " coalesce(e.FullName, '') as ename, coalesce(e.BankBill, '') as bankbill"
                                      " from x left join d_Employee e on e.Id = x.k left join d_Department d on d.Id = e.Did"
                                      " order by coalesce(e.PersonCode, ''), x.k, x.ShowOrder, x.payitemid",
                            five));
        return 0;
    }
    if (m == 'E' && k == 'D') {
        c.setResult(s.query(amounts + "select coalesce(e.Did, '') as did, x.payitemid as id,"
                                      " round(sum(x.amount), 2) as amount, coalesce(min(d.FullName), '') as fullname,"
                                      " coalesce(min(d.PersonCode), '') as personcode"
                                      " from x left join d_Employee e on e.Id = x.k left join d_Department d on d.Id = e.Did"
                                      " group by coalesce(e.Did, ''), x.payitemid"
                                      " order by coalesce(min(d.PersonCode), ''), 1, min(x.ShowOrder), x.payitemid",
                            five));
        return 0;
    }
    if (m == 'E' && k == 'M') {
        c.setResult(s.query(amounts + "select x.k as date, x.payitemid, round(x.amount, 2) as amount from x"
                                      " order by x.k, x.ShowOrder, x.payitemid",
                            five));
        return 0;
    }
    if (m == 'F' && (k == 'E' || k == 'D' || k == 'M')) {
        if (k == 'D')
            c.setResult(s.query(amounts + "select coalesce(e.Did, '') as eid, " + totals +
                                    " from x left join d_Employee e on e.Id = x.k group by 1 order by 1",
                                args));
        else
            c.setResult(s.query(amounts + "select x.k as " + key + ", " + totals + " from x group by x.k order by x.k",
                                args));
        return 0;
    }
    return -1;
}

} // namespace

std::string PayWagesAccount(Session& s)
{
    const std::string id = LedgerRoleRoot(s, "应付工资");
    return id.empty() ? std::string("0000200005") : id;
}

void PayVoucherStored(Session& s, long long oldId, int period, long long newId)
{
    // What the voucher now books on the wages payable account: a payment
    // pays its debit, an allocation allocates its credit.
    const std::string payable = PayWagesAccount(s);
    const std::string booked = "(select round(coalesce(sum(a.debit - a.lend), 0), 2) from d_cw_Account a"
                               " where a.BilId = ? and a.BId = ?)";
    s.exec("update d_GZ_BaseSalary set PayItemId = ?, Amount = " + booked + " where Eid = '-4' and PayItemId = ?",
           {Variant(std::to_string(-newId)), Variant(newId), Variant(payable), Variant(std::to_string(-oldId))});
    // The allocation's mark is the month's, found by the month it books.
    s.exec("update d_GZ_BaseSalary set Amount = -" + booked + " where Eid = '-1' and PayItemId = '-1' and Date ="
           " (select substr(m.StartDate, 1, 10) from d_MonthProc m where m.period = ?)"
           " and exists (select 1 from d_CW_Bilndx v where v.BilId = ? and v.Type = '2' and v.SourceBilId = -1)",
           {Variant(newId), Variant(payable), Variant(period), Variant(newId)});
}

void PayAllocationStored(Session& s, long long id)
{
    s.exec("delete from d_GZ_BaseSalary where Eid not like '-%'"
           " and PayItemId in (select ID from d_GZ_PayItem where deleted = 1)"
           " and Date = (select substr(m.StartDate, 1, 10) from d_MonthProc m join d_CW_Bilndx v on v.period = m.period"
           " where v.BilId = ? and v.Type = '2' and v.SourceBilId = -1)",
           {Variant(id)});
}

void RegisterPayrollProcedures(ProcedureRegistry& r)
{
    r.add({"d_GZ_TaxSetup", {payStr("@cMond", 1), payStr("@id", 0)}, {}, taxSetup});
    r.add({"D_GZ_PayData",
           {payStr("@cMode", 1), payStr("@eid", 0), payStr("@payid"),
            ParamDef{"@amount", DataType::Float, 0, ParamDirection::Input, Variant(0.0)}, payStr("@Period", 10)},
           {},
           payData});
    r.add({"D_GZ_PayPutOut",
           {payStr("@cMode", 1), payStr("@eid", 0), payStr("@payid"),
            ParamDef{"@amount", DataType::Float, 0, ParamDirection::Input, Variant(0.0)}, payStr("@Period", 10)},
           {},
           payPutOut, true});
    r.add({"d_GZ_PayInfo",
           {payStr("@cMode", 1), payStr("@name"), payStr("@kind", 1),
            ParamDef{"@deleted", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            ParamDef{"@tax", DataType::Integer, 0, ParamDirection::Input, Variant(0)}, payStr("@bid"), payStr("@id")},
           {},
           payInfo});
    r.add({"d_Gz_GetFeeSet", {payStr("@szPayAllot", 10), payStr("@szMode", 1), payStr("@szEid", 0), payStr("@szBid")}, {},
           payFeeSet});
    r.add({"d_Gz_PaySet",
           {payStr("@szMode", 1), payStr("@szEid"), payStr("@szDateBegin", 30), payStr("@szDateEnd", 30)},
           {},
           payAllocationRows, true});
    r.add({"d_Gz_PayAssign",
           {payStr("@szMode", 1), payStr("@szDate", 30), payStr("@szDateBegin", 30), payStr("@szDateEnd", 30),
            ParamDef{"@szAmount", DataType::Float, 0, ParamDirection::InputOutput, Variant(0.0)}},
           {},
           payAssign, true});
    r.add({"d_Gz_RePayAssign",
           {payStr("@szDateBegin", 30), payStr("@szDateEnd", 30),
            ParamDef{"@Msg", DataType::String, 255, ParamDirection::InputOutput, Variant("")}},
           {},
           payReAssign});
    r.add({"d_Gz_PayPayment",
           {payStr("@szMode", 1), payStr("@szDate", 30),
            ParamDef{"@szAmount", DataType::Float, 0, ParamDirection::Input, Variant(0.0)}},
           {},
           payPayment, true});
    r.add({"D_GZ_EmployeePay",
           {payStr("@cMode", 1), payStr("@cKind", 1), payStr("@eid"), payStr("@did"), payStr("@BeginDate", 30),
            payStr("@EndDate", 30)},
           {},
           employeePay, true});
}

namespace {
const bool payrollRegistered = [] {
    RegisterPayrollProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
