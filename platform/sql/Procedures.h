// The stored-procedure registry. Procedures are C++ functions registered
// with their declared parameters (name, data type, direction, default),
// an integer return value (parameter 0, "@RETURN_VALUE", always present)
// and typed result columns. Names are looked up without regard to case,
// with or without the group suffix ";1" and trailing blanks; arguments bind
// by name without regard to case, a missing input takes its default, and
// every value is coerced to the declared type before the body runs.
//
// A procedure body receives a ProcCall: its parameters, the caller's
// Session (a procedure runs inside the caller's transaction) and the rows
// it returns. Raising an exception rolls back what the procedure did and
// hands the error text to the caller.
//
//   void registerStockProcedures(karst::sql::ProcedureRegistry& r) {
//       using namespace karst::sql;
//       r.add({"d_GetStock",
//              {{"@Gid", DataType::String, 10}, {"@Num", DataType::Float, 0, ParamDirection::Output}},
//              {{"Gid", DataType::String, 10}, {"Num", DataType::Float}},
//              [](ProcCall& c) {
//                  c.setResult(c.session().query("select Gid, Num from d_stockGoods where Gid = ?",
//                                                {c["@Gid"]}));
//                  c.set("@Num", static_cast<int>(c.result().rowCount()));
//                  return 0;
//              }});
//   }
#pragma once
#include "platform/sql/SqlTypes.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karst::sql {

class Session;

enum class ParamDirection : std::uint8_t { Input, Output, InputOutput, ReturnValue };

struct ParamDef {
    std::string name;                       // with the '@': "@Eid"
    DataType type = DataType::String;
    int size = 0;                           // VARCHAR size in GBK bytes; 0 = unlimited
    ParamDirection direction = ParamDirection::Input;
    Variant defaultValue = Variant::null(); // what a missing input receives
};

// A parameter with its value, as a call hands it back.
struct ParamValue {
    std::string name;
    DataType type = DataType::String;
    ParamDirection direction = ParamDirection::Input;
    Variant value;
};

class ProcCall;
// Arguments of a call: (name, value) pairs; names keep their '@'.
using NamedValues = std::vector<std::pair<std::string, Variant>>;
using ProcBody = std::function<int(ProcCall&)>;

struct ProcedureDef {
    std::string name;                       // without ";1"
    std::vector<ParamDef> params;           // declared parameters, without the return value
    std::vector<Column> resultColumns;      // empty: the procedure returns no rows (or untyped rows)
    ProcBody body;
    // A procedure that only reads runs outside any transaction when called
    // on its own, so that it never waits for nor holds the write lock; a
    // write it tries fails.
    bool readOnly = false;
    // A procedure that makes one write at most (atomic by itself) runs
    // outside any transaction as well, so that slow work before its write
    // (a password hash) does not hold the write lock.
    bool outsideTransaction = false;
};

// What one call gives back: the return value, every parameter with its
// final value (index 0 is "@RETURN_VALUE"), and the rows when there are any.
struct ProcResult {
    int returnValue = 0;
    std::vector<ParamValue> params;
    bool hasResultSet = false;
    ResultSet resultSet;
    std::int64_t rowsAffected = 0;          // changes made by the procedure

    // The output and input-output parameters in declared order.
    std::vector<ParamValue> outputs() const;
    // A parameter's final value by name (case ignored); Null when unknown.
    Variant param(std::string_view name) const;
};

// The view a procedure body has of its call.
class ProcCall {
public:
    ProcCall(Session& session, const ProcedureDef& def, std::vector<ParamValue> params);

    Session& session() { return session_; }
    const ProcedureDef& definition() const { return def_; }

    // The current value of a parameter, by name without regard to case
    // (with or without the '@'). Raises SqlError for an undeclared name.
    const Variant& operator[](std::string_view name) const;
    const Variant& get(std::string_view name) const { return (*this)[name]; }
    // Sets an output (or any) parameter; coerced to its declared type.
    void set(std::string_view name, const Variant& value);

    // The rows the call returns. With declared result columns, setResult
    // keeps the declared names and types (values coerced by position) and
    // addRow appends a row in declared column order.
    void setResult(ResultSet rows);
    void addRow(std::vector<Variant> row);
    ResultSet& result() { return result_; }
    bool hasResult() const { return hasResult_; }

    // Used by the session when the body has run.
    std::vector<ParamValue>& params() { return params_; }

private:
    int indexOf(std::string_view name) const;
    Session& session_;
    const ProcedureDef& def_;
    std::vector<ParamValue> params_;        // index 0: @RETURN_VALUE
    ResultSet result_;
    bool hasResult_ = false;
};

class ProcedureRegistry {
public:
    // The registry sessions use unless given another one.
    static ProcedureRegistry& global();

    // Adds or replaces a procedure. Raises SqlError for an empty name, a body
    // that is missing, or a parameter name without '@' or given twice.
    void add(ProcedureDef def);
    // nullptr when unknown. "d_AddRight;1 " finds "d_AddRight"; so does "dbo.d_AddRight".
    const ProcedureDef* find(std::string_view name) const;
    // The declared parameters with "@RETURN_VALUE" first; SqlError when unknown.
    std::vector<ParamDef> parameters(std::string_view name) const;
    std::vector<std::string> names() const;
    std::size_t size() const { return procs_.size(); }
    void clear() { procs_.clear(); }

    // The name as the registry keys it: upper case, without ";n", without a
    // "dbo." prefix and without surrounding blanks.
    static std::string normalizeName(std::string_view name);

private:
    std::map<std::string, std::shared_ptr<const ProcedureDef>> procs_;
};

// Binds named arguments to a procedure's declared parameters: names match
// without regard to case, a missing input gets its default, output-only
// parameters start as Null, every value is coerced to its declared type.
// Index 0 of the result is "@RETURN_VALUE" (0). Used by Session::callProcedure.
std::vector<ParamValue> BindParameters(const ProcedureDef& def, const NamedValues& args);

} // namespace karst::sql
