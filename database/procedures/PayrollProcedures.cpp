// The payroll's procedures. Values from the client are always bound, never
// pasted into SQL.
//
// The bracket table d_GZ_TaxRate keeps each bracket's rate in percent and
// its quick deduction; the client computes a bracket's tax as
// (taxable - min) * rate + tax, so "d_GZ_TaxSetup" "T" hands the rate over
// as a fraction and "tax" as the tax due at the bracket's lower bound
// (min * rate - quick deduction). Both ways give taxable * rate - quick
// deduction.
#include "PayrollProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cctype>
#include <cmath>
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

int taxSetup(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = procText(c["@cMond"]);
    const std::string id = procText(c["@id"]);
    const char m = mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    switch (m) {
    case 'T':
        c.setResult(s.query("select min, max, rate / 100.0 as rate, min * rate / 100.0 - tax as tax, ID "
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
    default:
        return -1;
    }
}


// ---- pay data --------------------------------------------------------------
//
// The pay of a period lives in d_GZ_BaseSalary under the period's first day;
// an employee belongs to the period while he has a row there. Rows with an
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

bool payHasData(Session& s, const std::string& date)
{
    return !s.scalar("select 1 from d_GZ_BaseSalary where Date = ? and Eid not like '-%' limit 1", {Variant(date)})
                .isEmptyOrNull();
}

// The amount of each employee and pay item of the period, the piece-rate
// wage taken from the piece-rate records. `eidFilter` empty: every employee.
std::string payAmountsSql()
{
    return "with emp as (select distinct Eid from d_GZ_BaseSalary where Date = ?1 and Eid not like '-%'"
           " and (?4 = '' or Eid = ?4)),"
           " piece as (select Eid, sum(Amount) as Amount from d_Gz_PieceRate where Date >= ?1 and Date <= ?2"
           " group by Eid)"
           " select emp.Eid as eid, i.ID as payitemid,"
           " case when i.ID = ?3 then coalesce(piece.Amount, 0) else coalesce(b.Amount, 0) end as amount,"
           " i.kind as kind, i.tax as tax, i.ShowOrder as ShowOrder"
           " from emp cross join d_GZ_PayItem i"
           " left join d_GZ_BaseSalary b on b.Date = ?1 and b.Eid = emp.Eid and b.PayItemId = i.ID"
           " left join piece on piece.Eid = emp.Eid"
           " where i.deleted = 0";
}

std::vector<Variant> payAmountsArgs(const PayPeriod& p, const std::string& piece, const std::string& eid)
{
    return {Variant(p.start), Variant(p.end), Variant(piece), Variant(eid)};
}

double payRound2(double x) { return std::round(x * 100 + (x < 0 ? -1e-7 : 1e-7)) / 100; }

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
    case 'I':
        c.setResult(s.query("select ID as id, name from d_GZ_PayItem where deleted = 0 order by ShowOrder, ID"));
        return payEditable(s, p) ? 1 : 0;
    case 'B':
        if (p.period > 1 && payEditable(s, p) && !payHasData(s, p.start)) {
            PayPeriod before;
            if (payPeriodOf(s, Variant(std::to_string(p.period - 1)), before) && payHasData(s, before.start))
                return -2;
        }
        return 0;
    case 'C': {
        PayPeriod before;
        if (p.period < 2 || !payPeriodOf(s, Variant(std::to_string(p.period - 1)), before) ||
            !payHasData(s, before.start))
            return -1;
        if (!payEditable(s, p) || payHasData(s, p.start))
            return -3;
        // Everything but the piece-rate wage, which the new month's records
        // make; its row keeps the employee in the period.
        s.exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount)"
               " select Eid, PayItemId, ?, case when PayItemId = ? then 0 else Amount end"
               " from d_GZ_BaseSalary where Date = ? and Eid not like '-%'",
               {Variant(p.start), Variant(piece), Variant(before.start)});
        return 0;
    }
    case 'R':
        if (eid.empty()) {
            c.setResult(s.query("select a.eid, a.payitemid, a.amount, coalesce(d.FullName, '') as Dname,"
                                " coalesce(e.PersonCode, '') as personcode, coalesce(e.FullName, '') as ename,"
                                " coalesce(e.BankBill, '') as bankbill from (" +
                                    payAmountsSql() +
                                    ") a left join d_Employee e on e.Id = a.eid"
                                    " left join d_Department d on d.Id = e.Did"
                                    " order by e.PersonCode, a.eid, a.ShowOrder, a.payitemid",
                                payAmountsArgs(p, piece, "")));
        } else {
            c.setResult(s.query("select a.payitemid as id, a.amount, coalesce(e.FullName, '') as ename,"
                                " coalesce(e.PersonCode, '') as personcode from (" +
                                    payAmountsSql() +
                                    ") a left join d_Employee e on e.Id = a.eid order by a.ShowOrder, a.payitemid",
                                payAmountsArgs(p, piece, eid)));
        }
        return 0;
    case 'F': {
        // Additions make the gross, deductions but the income tax the
        // deductions; items marked for the tax add (additions) to or take
        // (deductions) from the amount subject to tax. A period that can no
        // longer change has its tax computed already: Amount1 is then the
        // stored tax, which the window shows as it is.
        const std::string amount1 = payEditable(s, p) ? "round(sum(case when payitemid = ?5 or tax <> 1 then 0"
                                                        " when kind = 'I' then amount else -amount end), 2)"
                                                      : "round(sum(case when payitemid = ?5 then amount else 0 end), 2)";
        c.setResult(s.query("select eid, round(sum(case when kind = 'I' then amount else 0 end), 2) as YFamount,"
                            " round(sum(case when kind = 'D' and payitemid <> ?5 then amount else 0 end), 2) as YKamount, " +
                                amount1 + " as Amount1 from (" + payAmountsSql() + ") group by eid order by eid",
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
        payStore(s, p.start, eid, payid, payRound2(amount));
        return 1;
    }
    case 'X': {
        // The income tax of many employees in one call: "@eid" holds lines
        // "employee id<TAB>amount"; only changed amounts are written.
        if (!payEditable(s, p))
            return -3;
        int written = 0;
        std::size_t at = 0;
        while (at < eid.size()) {
            std::size_t nl = eid.find('\n', at);
            if (nl == std::string::npos)
                nl = eid.size();
            const std::string line = eid.substr(at, nl - at);
            at = nl + 1;
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string id = Trim(line.substr(0, tab));
            const double amount = payRound2(StrToFloatDef(Trim(line.substr(tab + 1)), 0));
            if (id.empty() || id[0] == '-' || amount < 0)
                continue;
            const Variant old = s.scalar("select Amount from d_GZ_BaseSalary where Date = ? and Eid = ? and PayItemId = ?",
                                         {Variant(p.start), Variant(id), Variant(payTaxItemId)});
            if (!old.isEmptyOrNull() && std::abs(old.toDouble() - amount) < 0.000001)
                continue;
            payStore(s, p.start, id, payTaxItemId, amount);
            ++written;
        }
        return written;
    }
    case 'A': {
        if (!payEditable(s, p))
            return -3;
        if (eid.empty() || s.scalar("select 1 from d_Employee where Id = ? and deleted = 0", {Variant(eid)}).isEmptyOrNull())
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
    if (m == 'E') {
        c.setResult(s.query("select coalesce(e.Did, '') as did, a.payitemid as id, round(sum(a.amount), 2) as amount,"
                            " coalesce(d.FullName, '') as fullname, coalesce(d.PersonCode, '') as personcode"
                            " from (" + payAmountsSql() + ") a left join d_Employee e on e.Id = a.eid"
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
                            " from (" + payAmountsSql() + ") a left join d_Employee e on e.Id = a.eid"
                            " group by " + key + " order by " + key,
                            {Variant(p.start), Variant(p.end), Variant(piece), Variant(""), Variant(payTaxItemId)}));
        return 0;
    }
    return -1;
}

} // namespace

void RegisterPayrollProcedures(ProcedureRegistry& r)
{
    r.add({"d_GZ_TaxSetup", {payStr("@cMond", 1), payStr("@id")}, {}, taxSetup});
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
}

namespace {
const bool payrollRegistered = [] {
    RegisterPayrollProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
