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

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cctype>
#include <string>

using namespace karst::sql;

namespace karst::database {
namespace {

// The pay item that holds the income tax; it never takes part in the tax.
constexpr const char* payTaxItemId = "0000";

std::string payText(const Variant& v) { return v.isEmptyOrNull() ? std::string() : Trim(v.toString()); }

ParamDef payStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}

int taxSetup(ProcCall& c)
{
    Session& s = c.session();
    const std::string mode = payText(c["@cMond"]);
    const std::string id = payText(c["@id"]);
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

} // namespace

void RegisterPayrollProcedures(ProcedureRegistry& r)
{
    r.add({"d_GZ_TaxSetup", {payStr("@cMond", 1), payStr("@id")}, {}, taxSetup});
}

namespace {
const bool payrollRegistered = [] {
    RegisterPayrollProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
