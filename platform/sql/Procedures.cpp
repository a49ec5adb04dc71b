// The procedure registry, binding of call arguments to declared parameters,
// and the call object a procedure body works with.
#include "platform/sql/Procedures.h"
#include "platform/sql/Internal.h"

#include <set>

namespace karst::sql {

using Internal::equalsNoCase;

namespace {
// Slot 0 of every bound parameter list carries this name. The declared parameters follow from slot
// 1, and add() refuses a declared parameter of this name, so a look-up by it can only reach slot
// 0.
constexpr const char* kReturnValue = "@RETURN_VALUE";

// The leading '@' may be missing only from the wanted name; a wanted name that has it must match
// in full, apart from case.
bool sameParamName(std::string_view declared, std::string_view wanted)
{
    if (equalsNoCase(declared, wanted))
        return true;
    // "Eid" finds "@Eid" in a body's look-ups
    return !wanted.empty() && wanted.front() != '@' && declared.size() == wanted.size() + 1 &&
           equalsNoCase(declared.substr(1), wanted);
}
} // namespace

// Starts at 1 to pass over the return value; the rest keep their declared order.
std::vector<ParamValue> ProcResult::outputs() const
{
    std::vector<ParamValue> out;
    for (std::size_t i = 1; i < params.size(); ++i)
        if (params[i].direction == ParamDirection::Output || params[i].direction == ParamDirection::InputOutput)
            out.push_back(params[i]);
    return out;
}

// An unknown name gives Null here, so a caller cannot tell it from a parameter whose value is
// Null. ProcCall's operator[] raises SqlError instead.
Variant ProcResult::param(std::string_view name) const
{
    for (const auto& p : params)
        if (sameParamName(p.name, name))
            return p.value;
    return Variant::null();
}

// ---------------------------------------------------------------------------

ProcCall::ProcCall(Session& session, const ProcedureDef& def, std::vector<ParamValue> params)
    : session_(session), def_(def), params_(std::move(params))
{
    // Set before the body runs, so a body that adds no rows still yields an empty result with its
    // declared columns.
    if (!def_.resultColumns.empty()) {
        result_.columns = def_.resultColumns;
        hasResult_ = true;
    }
}

int ProcCall::indexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (sameParamName(params_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

const Variant& ProcCall::operator[](std::string_view name) const
{
    int i = indexOf(name);
    if (i < 0)
        throw SqlError("'" + std::string(name) + "' is not a parameter of procedure " + def_.name + ".");
    return params_[static_cast<std::size_t>(i)].value;
}

void ProcCall::set(std::string_view name, const Variant& value)
{
    int i = indexOf(name);
    if (i < 0)
        throw SqlError("'" + std::string(name) + "' is not a parameter of procedure " + def_.name + ".");
    // params_ has the return value in front, so its index runs one ahead of def_.params:
    // params_[3] is declared by def_.params[2]. The return value has no declaration and takes size
    // 0.
    int size = i > 0 ? def_.params[static_cast<std::size_t>(i - 1)].size : 0;
    params_[static_cast<std::size_t>(i)].value = CoerceValue(value, params_[static_cast<std::size_t>(i)].type, size);
}

// Replaces whatever the result held, rows from addRow included. Columns are matched by position
// and count alone; the declared names and types then take the place of those in the rows given.
void ProcCall::setResult(ResultSet rows)
{
    const auto& decl = def_.resultColumns;
    if (!decl.empty()) {
        if (rows.columns.size() != decl.size())
            throw SqlError("Procedure " + def_.name + " returned " + std::to_string(rows.columns.size()) +
                           " columns; it declares " + std::to_string(decl.size()) + ".");
        for (auto& row : rows.rows)
            for (std::size_t c = 0; c < decl.size() && c < row.size(); ++c)
                row[c] = CoerceValue(row[c], decl[c].type, decl[c].type == DataType::String ? decl[c].size : 0);
        rows.columns = decl;
    }
    result_ = std::move(rows);
    hasResult_ = true;
}

void ProcCall::addRow(std::vector<Variant> row)
{
    const auto& decl = def_.resultColumns;
    if (decl.empty())
        throw SqlError("Procedure " + def_.name + " declares no result columns.");
    if (row.size() != decl.size())
        throw SqlError("Procedure " + def_.name + " added a row of " + std::to_string(row.size()) +
                       " values; it declares " + std::to_string(decl.size()) + " columns.");
    // Coerced before the row is appended, so a value that cannot be converted leaves the result as
    // it was.
    for (std::size_t c = 0; c < decl.size(); ++c)
        row[c] = CoerceValue(row[c], decl[c].type, decl[c].type == DataType::String ? decl[c].size : 0);
    result_.rows.push_back(std::move(row));
    hasResult_ = true;
}

// ---------------------------------------------------------------------------

ProcedureRegistry& ProcedureRegistry::global()
{
    // Built on the first call, so code that registers procedures during static initialisation does
    // not depend on the order of the source files.
    static ProcedureRegistry r;
    return r;
}

// Makes the key that add() and find() share, so both must go through it. " dbo.GetSet;1 " is
// trimmed, loses ";1", then "dbo.", and becomes "GETSET".
std::string ProcedureRegistry::normalizeName(std::string_view name)
{
    std::string n = Internal::trimBlanks(name);
    // ";1": the group number of the original server
    if (auto semi = n.rfind(';'); semi != std::string::npos) {
        // False for a bare trailing ';', which the second half of the test below accepts. So
        // "P;12" and "P;" both become "P", while "P;x" stays whole.
        bool digits = semi + 1 < n.size();
        for (std::size_t i = semi + 1; i < n.size(); ++i)
            digits = digits && n[i] >= '0' && n[i] <= '9';
        if (digits || semi + 1 == n.size())
            n = Internal::trimBlanks(std::string_view(n).substr(0, semi));
    }
    // The length test keeps a name that is only "dbo." from becoming empty.
    if (n.size() > 4 && equalsNoCase(std::string_view(n).substr(0, 4), "dbo."))
        n.erase(0, 4);
    return Internal::toUpper(n);
}

// All checks come before the store, so a refused definition leaves the registry unchanged. A
// definition whose key is already present replaces the earlier one.
void ProcedureRegistry::add(ProcedureDef def)
{
    std::string key = normalizeName(def.name);
    if (key.empty())
        throw SqlError("A procedure needs a name.");
    if (!def.body)
        throw SqlError("Procedure " + def.name + " has no body.");
    std::set<std::string> seen;
    for (const auto& p : def.params) {
        if (p.name.size() < 2 || p.name.front() != '@')
            throw SqlError("Procedure " + def.name + ": parameter name '" + p.name + "' must start with '@'.");
        if (p.direction == ParamDirection::ReturnValue || equalsNoCase(p.name, kReturnValue))
            throw SqlError("Procedure " + def.name + ": the return value is declared by the registry.");
        // Compared in upper case because look-ups ignore case: "@Eid" and "@EID" would be the same
        // parameter.
        if (!seen.insert(Internal::toUpper(p.name)).second)
            throw SqlError("Procedure " + def.name + ": parameter " + p.name + " is declared twice.");
    }
    procs_[key] = std::make_shared<const ProcedureDef>(std::move(def));
}

// The registry owns the definition. Adding the same name again drops the registry's hold on it, so
// do not keep the pointer across an add().
const ProcedureDef* ProcedureRegistry::find(std::string_view name) const
{
    auto it = procs_.find(normalizeName(name));
    return it == procs_.end() ? nullptr : it->second.get();
}

std::vector<ParamDef> ProcedureRegistry::parameters(std::string_view name) const
{
    const ProcedureDef* def = find(name);
    if (!def)
        throw SqlError("Could not find stored procedure '" + std::string(name) + "'.");
    std::vector<ParamDef> out;
    // The same leading entry BindParameters makes, so positions agree between the two lists.
    out.push_back({kReturnValue, DataType::Integer, 0, ParamDirection::ReturnValue, Variant(0)});
    out.insert(out.end(), def->params.begin(), def->params.end());
    return out;
}

std::vector<std::string> ProcedureRegistry::names() const
{
    std::vector<std::string> out;
    // Gives the names as declared, not the upper-case keys.
    for (const auto& [key, def] : procs_)
        out.push_back(def->name);
    return out;
}

// Walks the declared parameters, not the arguments, so the caller's order does not matter and an
// argument matching no parameter is passed over. Argument names need their '@' here, unlike in a
// body's look-ups.
std::vector<ParamValue> BindParameters(const ProcedureDef& def, const NamedValues& args)
{
    std::vector<ParamValue> out;
    out.reserve(def.params.size() + 1);
    out.push_back({kReturnValue, DataType::Integer, ParamDirection::ReturnValue, Variant(0)});
    for (const auto& p : def.params) {
        // A pure output parameter stays Null until the body sets it, even when the caller passes a
        // value.
        ParamValue v{p.name, p.type, p.direction, Variant::null()};
        if (p.direction == ParamDirection::Input || p.direction == ParamDirection::InputOutput) {
            const Variant* given = nullptr;
            for (const auto& [name, value] : args)
                if (equalsNoCase(name, p.name)) {
                    // The first of several arguments with the same name wins.
                    given = &value;
                    break;
                }
            try {
                // The default stands in only for a missing argument; a Null passed explicitly is
                // coerced as given.
                v.value = CoerceValue(given ? *given : p.defaultValue, p.type, p.size);
            } catch (const SqlError& e) {
                // Raised again because the conversion itself knows neither the procedure nor the
                // parameter.
                throw SqlError("Procedure " + def.name + ", parameter " + p.name + ": " + e.what());
            }
        }
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace karst::sql
