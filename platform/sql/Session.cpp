// The session: one connection, the current database, batches through the
// translator, procedure calls, transactions and savepoints, typed rows, and
// the maintenance calls on the server home.
#include "platform/sql/Session.h"
#include "platform/core/DateTime.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Internal.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <functional>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <limits>
#include <optional>

namespace fs = std::filesystem;

namespace karst::sql {

using namespace Internal;

// ---------------------------------------------------------------------------
// Reading rows and binding values

namespace Internal {

namespace {

// The column's value is looked up once and then taken apart, where each
// column call would look it up (and lock the connection) again; a
// connection serves one caller at a time, so nothing else touches the
// value while the row is read.
Variant rawValue(sqlite3_stmt* st, int c)
{
    sqlite3_value* v = sqlite3_column_value(st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 i = sqlite3_value_int64(v);
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return Variant(static_cast<int>(i));
        return Variant(static_cast<long long>(i));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Variant(std::string_view(t, static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        return Variant(Bytes(p, p + sqlite3_value_bytes(v)));
    }
    default: return Variant::null();
    }
}

// A stored value as its column's declared type. Dates that do not parse
// (an empty text) read as Null.
Variant typedValue(Variant v, DataType t)
{
    if (v.isNull())
        return v;
    switch (t) {
    case DataType::Boolean:
        if (v.isString()) {
            try {
                return CoerceValue(v, DataType::Boolean);
            } catch (const SqlError&) {
                return v;
            }
        }
        return Variant(v.toBool());
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime:
        if (v.isString()) {
            try {
                return CoerceValue(v, t);
            } catch (const SqlError&) {
                return Variant::null();
            }
        }
        return Variant::fromDate(v.toDouble());
    case DataType::Float:
    case DataType::Currency:
        if (v.type() == VarType::Int32 || v.type() == VarType::Int64)
            return Variant(static_cast<double>(v.asInt()));
        return v;
    case DataType::Integer:
    case DataType::LargeInt:
        if (v.type() == VarType::Double) {
            double d = v.asDouble();
            if (d == std::floor(d) && std::fabs(d) < 9e15)
                return t == DataType::Integer && std::fabs(d) < 2147483648.0 ? Variant(static_cast<int>(d))
                                                                            : Variant(static_cast<long long>(d));
        }
        if (t == DataType::LargeInt && v.type() == VarType::Int32)
            return Variant(static_cast<long long>(v.asInt()));
        return v;
    case DataType::String:
    case DataType::Memo:
        if (!v.isString() && v.type() != VarType::Bytes)
            return CoerceValue(v, DataType::Memo);
        return v;
    default:
        return v;
    }
}

// What the values of an expression column (one without a declared type)
// turned out to be, gathered as the rows are read: the column's type is
// then chosen without walking the rows again, and the rows are walked only
// when some value must be converted to the type chosen.
struct ValueKinds {
    bool any = false, big = false, text = false, real = false, blob = false;
    bool int32 = false, integer = false;
    std::size_t width = 0;

    void add(const Variant& v)
    {
        switch (v.type()) {
        case VarType::Int32: any = int32 = integer = true; break;
        case VarType::Int64: any = big = integer = true; break;
        case VarType::Double: any = real = true; break;
        case VarType::String:
            any = text = true;
            width = std::max(width, v.asString().size());
            break;
        case VarType::Bytes: any = blob = true; break;
        default: break;
        }
    }
};

// Whether typedValue would hand `v` back as it is: the common case of a
// value stored as its column declares it, which then skips the conversion.
bool alreadyTyped(const Variant& v, DataType t)
{
    switch (v.type()) {
    case VarType::Null: return true;
    case VarType::String: return t == DataType::String || t == DataType::Memo;
    case VarType::Double: return t == DataType::Float || t == DataType::Currency;
    case VarType::Int32: return t == DataType::Integer;
    case VarType::Int64: return t == DataType::Integer || t == DataType::LargeInt;
    default: return false;
    }
}

} // namespace

void runStatement(sqlite3* db, sqlite3_stmt* st, ResultSet* rows, std::size_t maxBytes)
{
    std::size_t bytes = 0;
    // The rows are taken from the server's memory budget as they come, a
    // megabyte at a time, three times over: here, as a packet, as the answer.
    constexpr std::size_t kBudgetStep = 1024 * 1024;
    std::size_t budgeted = 0;
    // The most a row (an array's header) and a value (a number, a date, or
    // the header of a text) take in the answer's encoding.
    constexpr std::size_t kWireRowBytes = 5, kWireValueBytes = 10;
    std::size_t wire = 0;
    const int n = sqlite3_column_count(st);
    std::vector<bool> declared;
    if (rows && n > 0) {
        rows->columns.clear();
        rows->rows.clear();
        declared.assign(static_cast<std::size_t>(n), false);
        for (int c = 0; c < n; ++c) {
            Column col;
            const char* name = sqlite3_column_name(st, c);
            col.name = name ? name : "";
            if (const char* table = sqlite3_column_table_name(st, c))
                col.table = table;
            if (const char* origin = sqlite3_column_origin_name(st, c))
                col.baseName = origin;
            if (const char* decl = sqlite3_column_decltype(st, c)) {
                col.type = DataTypeFromDecl(decl, &col.size);
                declared[static_cast<std::size_t>(c)] = true;
            }
            rows->columns.push_back(std::move(col));
        }
    }
    // Rows often come in date order: a date column whose text is the one
    // of the row before takes that row's value instead of a fresh reading.
    std::vector<char> dateColumn(static_cast<std::size_t>(n > 0 ? n : 0), 0);
    std::vector<std::string> lastDateText(dateColumn.size());
    std::vector<Variant> lastDateValue(dateColumn.size());
    std::vector<ValueKinds> kinds(dateColumn.size());
    if (rows)
        for (int c = 0; c < n; ++c) {
            const DataType t = rows->columns[static_cast<std::size_t>(c)].type;
            dateColumn[static_cast<std::size_t>(c)] =
                declared[static_cast<std::size_t>(c)] && (t == DataType::Date || t == DataType::Time || t == DataType::DateTime);
        }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!rows || n == 0)
            continue;
        std::vector<Variant> row;
        row.reserve(static_cast<std::size_t>(n));
        // What the rows take here and in the answer: each value and its
        // text or bytes, counted from the values as they are read. The
        // answer's size on the wire (what the limit is about) is counted
        // apart: a few bytes of header for each row and value, besides the
        // texts and bytes, where the memory holds a whole value each.
        bytes += sizeof(std::vector<Variant>) + static_cast<std::size_t>(n) * sizeof(Variant);
        wire += kWireRowBytes + static_cast<std::size_t>(n) * kWireValueBytes;
        for (int c = 0; c < n; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            // A date column's text compared as it is stored, before any
            // value is made of it.
            if (dateColumn[k] == 2) {
                sqlite3_value* stored = sqlite3_column_value(st, c);
                if (sqlite3_value_type(stored) == SQLITE_TEXT) {
                    const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(stored)),
                                                static_cast<std::size_t>(sqlite3_value_bytes(stored)));
                    if (text == lastDateText[k]) {
                        bytes += text.size();
                        wire += text.size();
                        row.push_back(lastDateValue[k]);
                        continue;
                    }
                }
            }
            // Each value is made in its place in the row and converted there.
            Variant& v = row.emplace_back(rawValue(st, c));
            if (v.isString()) {
                bytes += v.asString().size();
                wire += v.asString().size();
            } else if (v.type() == VarType::Bytes) {
                bytes += v.asBytes().size();
                wire += v.asBytes().size();
            }
            if (dateColumn[k] && v.isString()) {
                lastDateText[k] = v.asString();
                v = typedValue(std::move(v), rows->columns[k].type);
                lastDateValue[k] = v;
                dateColumn[k] = 2;
            } else if (!declared[k]) {
                kinds[k].add(v);
            } else if (!alreadyTyped(v, rows->columns[k].type)) {
                v = typedValue(std::move(v), rows->columns[k].type);
            }
        }
        if (maxBytes && wire > maxBytes) {
            sqlite3_reset(st);
            throw SqlError(ResultTooLargeText(maxBytes));
        }
        if (bytes >= budgeted + kBudgetStep) {
            try {
                karst::TakeCallMemory(3 * (bytes - budgeted));
            } catch (const std::exception& e) {
                sqlite3_reset(st);
                throw SqlError(e.what());
            }
            budgeted = bytes;
        }
        rows->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errmsg(db);
        int code = sqlite3_extended_errcode(db);
        sqlite3_reset(st);
        throw SqlError(msg, code);
    }
    if (rows && n > 0) {
        // Columns of expressions take their type from their values.
        for (int c = 0; c < n; ++c) {
            if (declared[static_cast<std::size_t>(c)])
                continue;
            Column& col = rows->columns[static_cast<std::size_t>(c)];
            const ValueKinds& seen = kinds[static_cast<std::size_t>(c)];
            const bool any = seen.any, big = seen.big, text = seen.text, real = seen.real, blob = seen.blob;
            if (!any || text) {
                col.type = DataType::String;
                col.size = static_cast<int>(seen.width);
                if (text && (seen.integer || seen.real))
                    for (auto& row : rows->rows)
                        if (!row[static_cast<std::size_t>(c)].isNull() && !row[static_cast<std::size_t>(c)].isString())
                            row[static_cast<std::size_t>(c)] = typedValue(row[static_cast<std::size_t>(c)], DataType::Memo);
            } else if (blob) {
                col.type = DataType::Blob;
            } else if (real) {
                col.type = DataType::Float;
                if (seen.integer)
                    for (auto& row : rows->rows)
                        row[static_cast<std::size_t>(c)] = typedValue(row[static_cast<std::size_t>(c)], DataType::Float);
            } else {
                col.type = big ? DataType::LargeInt : DataType::Integer;
                if (big && seen.int32)
                    for (auto& row : rows->rows)
                        row[static_cast<std::size_t>(c)] = typedValue(row[static_cast<std::size_t>(c)], DataType::LargeInt);
            }
        }
    }
}

namespace {
void bindValues(sqlite3* db, sqlite3_stmt* st, const Variant* params, std::size_t count)
{
    const int expected = sqlite3_bind_parameter_count(st);
    if (static_cast<int>(count) != expected)
        throw SqlError("The statement takes " + std::to_string(expected) + " values; " +
                       std::to_string(count) + " were given.");
    for (int i = 0; i < expected; ++i) {
        const Variant& v = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case VarType::Boolean: rc = sqlite3_bind_int(st, i + 1, v.asBool() ? 1 : 0); break;
        case VarType::Int32:
        case VarType::Int64: rc = sqlite3_bind_int64(st, i + 1, v.asInt()); break;
        case VarType::Double: rc = sqlite3_bind_double(st, i + 1, v.asDouble()); break;
        case VarType::String:
            // The values outlive the run; the bindings are cleared after it.
            rc = sqlite3_bind_text(st, i + 1, v.asString().data(), static_cast<int>(v.asString().size()), SQLITE_STATIC);
            break;
        case VarType::Date: {
            std::string s = DateTimeToStr(v.toDate());
            rc = sqlite3_bind_text(st, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        case VarType::Bytes:
            rc = sqlite3_bind_blob(st, i + 1, v.asBytes().data(), static_cast<int>(v.asBytes().size()), SQLITE_STATIC);
            break;
        case VarType::Array: throw SqlError("An array cannot be a value of a SQL statement.");
        }
        check(db, rc, "bind");
    }
}
} // namespace

void bindParams(sqlite3* db, sqlite3_stmt* st, const std::vector<Variant>& params)
{
    bindValues(db, st, params.data(), params.size());
}

SchemaInfo readSchema(sqlite3* db)
{
    SchemaInfo info;
    std::vector<std::string> names;
    {
        sqlite3_stmt* raw = nullptr;
        check(db, sqlite3_prepare_v2(db,
                                     "SELECT name FROM sqlite_schema WHERE type IN ('table','view') "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                                     -1, &raw, nullptr));
        StmtPtr st(raw);
        while (sqlite3_step(raw) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    }
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?)", -1, &raw, nullptr));
    StmtPtr st(raw);
    for (const auto& table : names) {
        sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            const char* col = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
            info.addColumn(table, col ? col : "", SchemaInfo::kindFromDecl(type ? type : ""));
        }
        sqlite3_reset(raw);
    }
    return info;
}

} // namespace Internal

// ---------------------------------------------------------------------------
// Session internals

namespace {

// Refuses, while texts of clients and procedures run, what could reach
// beyond the database: attaching files, pragmas, transaction control,
// virtual tables, and every function outside the allow list. Texts of
// clients (execute/open) may change the schema only where the owner allows
// it.
int authorizer(void* user, int action, const char* a, const char* b, const char*, const char* inner)
{
    auto* s = static_cast<SessionState*>(user);
    if (!s->refuseUnsafe)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // A client text writes only the tables its policy gives it (what a
        // trigger or view does for it is the schema's own).
        if (s->clientText && s->policy && !inner && a && !s->policy->mayWrite(a, s->policyRefusal))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_READ:
        if (s->clientText && s->policy && !inner && a && b && !s->policy->mayRead(a, b)) {
            const std::pair<std::string, std::string> read(a, b);
            if (std::find(s->hiddenReads.begin(), s->hiddenReads.end(), read) == s->hiddenReads.end())
                s->hiddenReads.push_back(read);
            return SQLITE_IGNORE;
        }
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        // the function's name comes as the second argument
        return b && IsAllowedSqlFunction(b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
        return s->clientText && !s->allowSchemaChanges ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

std::atomic<bool> interruptAll{false};

}  // namespace

bool IsAllowedSqlFunction(std::string_view name)
{
    // The functions the system's texts call (its own and the ones the
    // translator writes), and a few plain text and number functions of the
    // same dialect. Nothing that loads code, touches files, hands out
    // pointers or builds large values from small texts.
    static constexpr std::string_view allowed[] = {
        // written by the translator
        "karst_identity", "karst_getdate", "karst_convert", "karst_datediff", "karst_dateadd", "karst_len",
        "karst_charindex", "karst_left", "karst_right", "karst_tonum", "ifnull", "substr",
        // the system's own
        "karst_round2", "karst_client_write", "karst_client_operator", "karst_client_holds",
        // aggregates and plain functions of the texts
        "count", "sum", "max", "min", "avg", "coalesce", "like", "typeof", "abs", "round",
        "ltrim", "rtrim", "trim", "upper", "lower", "replace", "length",
    };
    for (std::string_view f : allowed)
        if (equalsNoCase(name, f))
            return true;
    return false;
}

namespace {

// Stops a statement on shutdown or past the call's time limit.
int progressHandler(void* user)
{
    auto* s = static_cast<SessionState*>(user);
    if (interruptAll.load(std::memory_order_relaxed))
        return 1;
    if (s->hasDeadline && std::chrono::steady_clock::now() > s->deadline) {
        s->timedOut = true;
        return 1;
    }
    return 0;
}

// The library looks at the clock (calls progressHandler) once per this
// many steps of a statement, and once more as the statement ends.
constexpr int ProgressSteps = 4000;

// The commands by which the session opens and ends its transactions run
// clear of the time limit and of a stop of all sessions: one stopped as it
// ends would be answered "interrupted" after the library had carried it out
// (a COMMIT after the rows went in, a BEGIN with the transaction open).
// They are the session's own, also while a client text runs (the refusals
// of client texts do not hold for them).
struct Uninterrupted {
    SessionState& s;
    bool refuseUnsafe;
    explicit Uninterrupted(SessionState& st) : s(st), refuseUnsafe(st.refuseUnsafe)
    {
        s.refuseUnsafe = false;
        sqlite3_progress_handler(s.db.get(), 0, nullptr, nullptr);
    }
    ~Uninterrupted()
    {
        sqlite3_progress_handler(s.db.get(), ProgressSteps, progressHandler, &s);
        s.refuseUnsafe = refuseUnsafe;
    }
    Uninterrupted(const Uninterrupted&) = delete;
    Uninterrupted& operator=(const Uninterrupted&) = delete;
};

struct ClientTextGuard {
    SessionState& s;
    explicit ClientTextGuard(SessionState& st) : s(st) { s.clientText = true; }
    ~ClientTextGuard() { s.clientText = false; }
};

// While a client text's statement runs, the row guards hold; and should the
// database prepare the statement again as it runs (the schema or the
// statistics changed since it was prepared), it is held to the client's
// policy as it was the first time.
struct ClientWriteGuard {
    SessionState& s;
    bool clientText;
    explicit ClientWriteGuard(SessionState& st) : s(st), clientText(st.clientText)
    {
        s.clientWriting = true;
        s.clientText = true;
    }
    ~ClientWriteGuard()
    {
        s.clientWriting = false;
        s.clientText = clientText;
    }
};

// karst_client_write(): 1 while a client text's statement runs.
void clientWriteFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* s = static_cast<SessionState*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, s && s->clientWriting ? 1 : 0);
}

// karst_client_operator(): the operator the client's texts are held to
// (Null: none).
void clientOperatorFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* s = static_cast<SessionState*>(sqlite3_user_data(ctx));
    const std::string op = s && s->policy ? s->policy->clientOperator() : std::string();
    if (op.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, op.data(), static_cast<int>(op.size()), SQLITE_TRANSIENT);
}

// karst_client_holds(function): 1 when the operator the client's texts are
// held to holds the function (or no policy holds them), else 0.
void clientHoldsFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<SessionState*>(sqlite3_user_data(ctx));
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view function =
        name ? std::string_view(name, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))) : std::string_view();
    sqlite3_result_int(ctx, !s || !s->policy || s->policy->holds(function) ? 1 : 0);
}

// The schema version of the session's open database (its statement is
// prepared once per connection).
int readSchemaVersion(SessionState& s)
{
    sqlite3* db = s.db.get();
    if (!s.schemaVersionStmt) {
        sqlite3_stmt* raw = nullptr;
        check(db, sqlite3_prepare_v3(db, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr));
        s.schemaVersionStmt.reset(raw);
    }
    sqlite3_stmt* st = s.schemaVersionStmt.get();
    int version = 0;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW)
        check(db, rc, "schema");
    return version;
}

// The guards of the policy's rows on the open database: temporary triggers
// of this connection (nothing of them is stored in the file) that stop a
// client text's write of a guarded row. They are made for the schema as it
// is (the columns a guard watches), and made again once it has changed: a
// table built again by the connection itself takes its triggers with it,
// and a column added later is watched by none. `schemaVersion`: the
// database's schema version when the caller has just read it (-1: read it).
// The names of a table's columns; none for a table the database lacks.
std::vector<std::string> tableColumns(sqlite3* db, const std::string& table)
{
    std::vector<std::string> columns;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &raw, nullptr) != SQLITE_OK)
        return columns;
    StmtPtr st(raw);
    sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    return columns;
}

void installRowGuards(SessionState& s, int schemaVersion = -1)
{
    sqlite3* db = s.db.get();
    if (!db || !s.policy)
        return;
    // A policy whose guards are the ones in place (the policies of one
    // server's clients all guard the same rows) changes no trigger: a save
    // that takes its own policy onto its group's session does so inside the
    // group's transaction.
    const std::uint64_t key = s.policy->guardsKey();
    if (key != 0 && key == s.rowGuardsKey) {
        const int version = schemaVersion >= 0 ? schemaVersion : readSchemaVersion(s);
        if (version == s.rowGuardsSchema || !sqlite3_get_autocommit(db))
            return;
    }
    const auto guards = s.policy->guardedRows();
    const auto triggers = s.policy->guardTriggers();
    std::string installed;
    for (const auto& g : guards) {
        installed += g.table + '\x1f' + g.column + '\x1f' + std::to_string(g.value) + '\x1f' + g.refusal;
        for (const auto& f : g.freeColumns)
            installed += '\x1f' + f;
        installed += '\x1e';
    }
    for (const auto& t : triggers)
        installed += t.sql + '\x1e';
    const int version = schemaVersion >= 0 ? schemaVersion : readSchemaVersion(s);
    if (installed == s.rowGuards && version == s.rowGuardsSchema)
        return;
    // The same guards on a changed schema are made again outside a
    // transaction only: made inside one, they would go with it were it
    // rolled back (the next client text after it makes them).
    if (installed == s.rowGuards && !sqlite3_get_autocommit(db))
        return;
    s.rowGuards = std::move(installed);
    s.rowGuardsSchema = version;
    s.rowGuardsKey = key;
    // The session's own upkeep: clear of the limits of the texts it serves.
    Uninterrupted clear(s);
    for (const auto& g : guards) {
        const std::vector<std::string> columns = tableColumns(db, g.table);
        bool hasColumn = false;
        std::string watched;
        for (const auto& c : columns) {
            hasColumn = hasColumn || equalsNoCase(c, g.column);
            bool free = false;
            for (const auto& f : g.freeColumns)
                free = free || equalsNoCase(f, c);
            if (!free)
                watched += (watched.empty() ? "" : ", ") + AnsiQuotedStr(c, '"');
        }
        if (!hasColumn || watched.empty())
            continue;
        const std::string table = AnsiQuotedStr(g.table, '"');
        const std::string column = AnsiQuotedStr(g.column, '"');
        const std::string value = std::to_string(g.value);
        const std::string raise = " BEGIN SELECT RAISE(ABORT, " + QuotedStr(g.refusal) + "); END;";
        const std::string name = "karst_guard_" + std::to_string(std::hash<std::string>{}(g.table));
        const std::string sql =
            "DROP TRIGGER IF EXISTS temp." + name + "_u; DROP TRIGGER IF EXISTS temp." + name + "_d;"
            " DROP TRIGGER IF EXISTS temp." + name + "_i;"
            " CREATE TEMP TRIGGER " + name + "_u BEFORE UPDATE OF " + watched + " ON main." + table +
            " WHEN karst_client_write() AND (OLD." + column + " = " + value + " OR NEW." + column + " = " + value + ")" +
            raise + " CREATE TEMP TRIGGER " + name + "_d BEFORE DELETE ON main." + table +
            " WHEN karst_client_write() AND OLD." + column + " = " + value + raise + " CREATE TEMP TRIGGER " + name +
            "_i BEFORE INSERT ON main." + table + " WHEN karst_client_write() AND NEW." + column + " = " + value + raise;
        execInternal(db, sql.c_str());
    }
    for (const auto& t : triggers) {
        const std::string drop = "DROP TRIGGER IF EXISTS temp." + AnsiQuotedStr(t.name, '"');
        execInternal(db, drop.c_str());
        bool present = true;
        for (const auto& [table, column] : t.needs) {
            const std::vector<std::string> columns = tableColumns(db, table);
            present = column.empty() ? !columns.empty()
                                     : std::any_of(columns.begin(), columns.end(),
                                                   [&column = column](const std::string& c) { return equalsNoCase(c, column); });
            if (!present)
                break;
        }
        if (present)
            execInternal(db, t.sql.c_str());
    }
}

// A kept statement is reset and its bindings cleared when its run ends,
// however it ends, so that its next use starts clean.
struct StatementRewind {
    sqlite3_stmt* st;
    ~StatementRewind()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

struct UnsafeGuard {
    SessionState& s;
    bool old;
    explicit UnsafeGuard(SessionState& st) : s(st), old(st.refuseUnsafe) { s.refuseUnsafe = true; }
    ~UnsafeGuard() { s.refuseUnsafe = old; }
};

void clearStatements(SessionState& s)
{
    s.insertShapes.clear();
    s.insertShapeBytes = 0;
    s.stmtIndex.clear();
    s.stmtLru.clear();
    s.lastStmt = nullptr;
    s.schemaVersionStmt.reset();
    s.commands.clear();
}

// Runs a transaction command (BEGIN, COMMIT, SAVEPOINT, RELEASE of a fixed
// name) through a statement prepared once per connection; it fails as the
// command run as text would. The session's database must be open.
void runCommand(SessionState& s, const std::string& sql)
{
    sqlite3* db = s.db.get();
    auto it = s.commands.find(sql);
    if (it == s.commands.end()) {
        // (names made unique with a number are met once: run as text)
        if (s.commands.size() >= 16 || sql.find_first_of("0123456789") != std::string::npos) {
            execInternal(db, sql.c_str());
            return;
        }
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                          nullptr);
        StmtPtr st(raw);
        if (rc != SQLITE_OK || !raw) {
            execInternal(db, sql.c_str());   // raises with the command's own error
            return;
        }
        it = s.commands.emplace(sql, std::move(st)).first;
    }
    sqlite3_stmt* st = it->second.get();
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(st);
        return;
    }
    std::string msg = sqlite3_errmsg(db);
    sqlite3_reset(st);
    throw SqlError(msg, rc);
}

// Opens a write transaction of the session's own, or ends one, clear of
// the time limit.
void beginWriteTransaction(SessionState& s)
{
    static const std::string beginText = "BEGIN IMMEDIATE";
    Uninterrupted clear(s);
    runCommand(s, beginText);
}

void commitTransaction(SessionState& s)
{
    static const std::string commitText = "COMMIT";
    Uninterrupted clear(s);
    runCommand(s, commitText);
}

// (the library may have ended the transaction itself after an error)
void rollbackTransaction(SessionState& s)
{
    if (!s.db || sqlite3_get_autocommit(s.db.get()))
        return;
    Uninterrupted clear(s);
    execInternal(s.db.get(), "ROLLBACK");
}

void openDatabase(SessionState& s, const fs::path& file, std::string name, bool create)
{
    DbPtr db = openConnection(file, create, s.options.busyTimeoutMs);
    if (s.options.pageCacheKiB > 0)
        execInternal(db.get(), ("PRAGMA cache_size=-" + std::to_string(s.options.pageCacheKiB)).c_str());
    if (s.options.mmapBytes > 0)
        execInternal(db.get(), ("PRAGMA mmap_size=" + std::to_string(s.options.mmapBytes)).c_str());
    // A row that the REPLACE resolution of a conflict deletes fires the
    // delete triggers as any deleted row does, so that the row guards hold
    // for it (without this, setting a draft's key to a posted bill's took
    // the posted bill away unguarded).
    execInternal(db.get(), "PRAGMA recursive_triggers=ON");
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, MaxValueBytes);
    OpenFiles::instance().acquire(file);
    sqlite3_set_authorizer(db.get(), authorizer, &s);
    sqlite3_progress_handler(db.get(), ProgressSteps, progressHandler, &s);
    check(db.get(), sqlite3_create_function_v2(db.get(), "karst_client_write", 0, SQLITE_UTF8, &s, clientWriteFunction,
                                               nullptr, nullptr, nullptr));
    check(db.get(), sqlite3_create_function_v2(db.get(), "karst_client_operator", 0, SQLITE_UTF8, &s,
                                               clientOperatorFunction, nullptr, nullptr, nullptr));
    check(db.get(), sqlite3_create_function_v2(db.get(), "karst_client_holds", 1, SQLITE_UTF8, &s, clientHoldsFunction,
                                               nullptr, nullptr, nullptr));
    clearStatements(s);
    if (s.db)
        OpenFiles::instance().release(s.file);
    s.db = std::move(db);
    s.file = file;
    s.database = std::move(name);
    s.schemaVersion = -1;
    s.translator.setSchema(SchemaInfo{});
    s.rowGuards.clear();
    s.rowGuardsKey = 0;
    installRowGuards(s);
}

void closeDatabase(SessionState& s)
{
    if (!s.db)
        return;
    clearStatements(s);
    s.db.reset();
    OpenFiles::instance().release(s.file);
}

sqlite3* requireDb(SessionState& s)
{
    if (!s.db)
        throw SqlError("The session has no open database.");
    return s.db.get();
}

// Re-reads the schema for the translator when the database's schema changed.
void refreshSchema(SessionState& s)
{
    sqlite3* db = requireDb(s);
    const int version = readSchemaVersion(s);
    if (version != s.schemaVersion) {
        s.insertShapes.clear();
        s.insertShapeBytes = 0;
        s.translator.setSchema(readSchema(db));
        s.schemaVersion = version;
    }
}

// A cached statement is reset after each use; its values stay bound until
// the next use binds all of them again (the count is checked).
sqlite3_stmt* cachedStatement(SessionState& s, const std::string& sql, const std::string* key = nullptr)
{
    if (!key)
        key = &sql;
    auto it = s.stmtIndex.find(*key);
    if (it != s.stmtIndex.end()) {
        s.stmtLru.splice(s.stmtLru.begin(), s.stmtLru, it->second);
        return it->second->second.get();
    }
    sqlite3* db = requireDb(s);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StmtPtr st(raw);
    check(db, rc);
    if (!raw)
        throw SqlError("The statement is empty.");
    if (tail && *tail)
        throw SqlError("Only one statement can be prepared at a time.");
    constexpr std::size_t kLimit = 256;
    if (s.stmtLru.size() >= kLimit) {
        if (s.stmtLru.back().second.get() == s.lastStmt)
            s.lastStmt = nullptr;
        s.stmtIndex.erase(s.stmtLru.back().first);
        s.stmtLru.pop_back();
    }
    s.stmtLru.emplace_front(*key, std::move(st));
    s.stmtIndex[*key] = s.stmtLru.begin();
    return raw;
}

// The cache key of a client text's statement under a policy: the policy's
// identity and its generation before the text, so that a statement prepared under
// other rights (another client's, whose save ran on this session, or the
// same client's before they changed), or for the system's own texts, is
// never taken for it.
const std::string* clientKey(const SessionState& s, const std::string& sql, std::string& key)
{
    if (!s.policy)
        return nullptr;
    key.assign("\x01");
    key += std::to_string(s.policy->identity());
    key += ':';
    key += std::to_string(s.policy->generation());
    key += '\x01';
    key += sql;
    return &key;
}

StmtPtr prepareOnce(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    StmtPtr st(raw);
    check(db, rc);
    if (tail) {
        while (*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n' || *tail == ';')
            ++tail;
        if (*tail)
            throw SqlError("Incorrect syntax near '" + std::string(tail).substr(0, 30) + "'.");
    }
    return st;
}

// One literal of a VALUES list: a single quoted text (an inner quote is
// written twice), a whole number that surely fits in 64 bits (at most 18
// digits, perhaps signed), or a plain decimal number (kept as its text);
// None for anything else, which stays in the statement's text.
enum class InsertLiteral { None, Text, Integer, Decimal };

InsertLiteral parseInsertLiteral(std::string_view item, Variant& value)
{
    if (item.size() >= 2 && item.front() == '\'' && item.back() == '\'') {
        // The runs between quotes are copied whole; a doubled quote
        // stands for one.
        std::string text;
        text.reserve(item.size() - 2);
        const std::size_t last = item.size() - 1;
        for (std::size_t q = 1; q < last;) {
            const std::size_t quote = item.find('\'', q);
            if (quote >= last) {
                text.append(item, q, last - q);
                break;
            }
            if (quote + 1 < last && item[quote + 1] == '\'') {
                text.append(item, q, quote + 1 - q);
                q = quote + 2;
            } else {
                return InsertLiteral::None;
            }
        }
        value = Variant(std::move(text));
        return InsertLiteral::Text;
    }
    if (item.empty())
        return InsertLiteral::None;
    std::size_t q = 0;
    const bool negative = item[0] == '-';
    if (item[0] == '-' || item[0] == '+')
        ++q;
    const std::size_t digitsFrom = q;
    while (q < item.size() && item[q] >= '0' && item[q] <= '9')
        ++q;
    const bool hasDigits = q > digitsFrom;
    if (hasDigits && q == item.size() && item.size() - digitsFrom <= 18) {
        long long v = 0;
        for (std::size_t d = digitsFrom; d < item.size(); ++d)
            v = v * 10 + (item[d] - '0');
        value = Variant(negative ? -v : v);
        return InsertLiteral::Integer;
    }
    if (hasDigits && q < item.size() && item[q] == '.') {
        std::size_t r = q + 1;
        while (r < item.size() && item[r] >= '0' && item[r] <= '9')
            ++r;
        if (r == item.size()) {
            value = Variant(std::string(item));
            return InsertLiteral::Decimal;
        }
    }
    return InsertLiteral::None;
}

// An INSERT ... VALUES text of a client carries its values as literals, so
// nearly every bill line is a text of its own, and preparing it (parsing
// and code generation for each column) costs more than running it. The
// literals of its VALUES lists are taken out here: `shape` receives the
// text with a marker in place of each plain literal (a number as CAST of
// its text to REAL, so that the database reads it as it reads a literal)
// and `values` their values in order, so that texts differing only in
// values share one prepared statement. False when the text is not such an
// INSERT (then it runs as it stands).
bool literalInsertShape(const std::string& sql, std::string& shape, std::vector<Variant>& values)
{
    shape.clear();
    values.clear();
    const std::size_t n = sql.size();
    auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    auto skipBlanks = [&](std::size_t i) {
        while (i < n && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n'))
            ++i;
        return i;
    };
    std::size_t i = skipBlanks(0);
    if (n - i < 6 || !equalsNoCase(std::string_view(sql).substr(i, 6), "INSERT") ||
        (i + 6 < n && isWordChar(sql[i + 6])))
        return false;
    // Up to VALUES: names only (no literal, no parameter, no subquery text
    // in quotes), at any depth of brackets of the column list.
    std::size_t valuesAt = std::string::npos;
    for (std::size_t k = i + 6; k < n;) {
        const char c = sql[k];
        if (c == '\'' || c == '?' || c == ':' || c == '@' || c == '$' || c == ';' || c == '-' || c == '/')
            return false;
        if (c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            const std::size_t e = sql.find(close, k + 1);
            if (e == std::string::npos)
                return false;
            k = e + 1;
            continue;
        }
        if (isWordChar(c)) {
            std::size_t e = k;
            while (e < n && isWordChar(sql[e]))
                ++e;
            const std::string_view word = std::string_view(sql).substr(k, e - k);
            if (equalsNoCase(word, "VALUES")) {
                valuesAt = e;
                break;
            }
            if (equalsNoCase(word, "SELECT") || equalsNoCase(word, "DEFAULT") || equalsNoCase(word, "WITH"))
                return false;
            k = e;
            continue;
        }
        ++k;
    }
    if (valuesAt == std::string::npos)
        return false;
    shape.assign(sql, 0, valuesAt);
    // The rows: "( item, item ... )" separated by commas, then the end.
    std::size_t k = skipBlanks(valuesAt);
    bool any = false;
    for (;;) {
        if (k >= n || sql[k] != '(')
            return false;
        shape += " (";
        ++k;
        for (;;) {
            // One item: up to the comma or bracket that ends it at depth 0.
            std::size_t b = skipBlanks(k), e = b;
            int depth = 0;
            while (e < n) {
                const char c = sql[e];
                if (c == '\'') {
                    ++e;
                    while (e < n && !(sql[e] == '\'' && (e + 1 >= n || sql[e + 1] != '\'')))
                        e += sql[e] == '\'' ? 2 : 1;
                    if (e >= n)
                        return false;
                    ++e;
                    continue;
                }
                if (c == '"' || c == '[' || c == '`') {
                    const std::size_t q = sql.find(c == '[' ? ']' : c, e + 1);
                    if (q == std::string::npos)
                        return false;
                    e = q + 1;
                    continue;
                }
                if (c == '?' || c == ':' || c == '@' || c == '$' || c == ';')
                    return false;
                if (c == '-' && e + 1 < n && sql[e + 1] == '-')
                    return false;
                if (c == '/' && e + 1 < n && sql[e + 1] == '*')
                    return false;
                if (c == '(')
                    ++depth;
                else if (c == ')' && depth-- == 0)
                    break;
                else if (c == ',' && depth == 0)
                    break;
                ++e;
            }
            if (e >= n)
                return false;
            std::size_t end = e;
            while (end > b && (sql[end - 1] == ' ' || sql[end - 1] == '\t' || sql[end - 1] == '\r' || sql[end - 1] == '\n'))
                --end;
            const std::string_view item = std::string_view(sql).substr(b, end - b);
            Variant value;
            const InsertLiteral kind = parseInsertLiteral(item, value);
            const bool done = kind != InsertLiteral::None;
            if (done) {
                shape += kind == InsertLiteral::Decimal ? "CAST(? AS REAL)" : "?";
                values.push_back(std::move(value));
            }
            if (done)
                any = true;
            else
                shape.append(item);
            k = e + 1;
            if (sql[e] == ')')
                break;
            shape += ',';
        }
        shape += ')';
        k = skipBlanks(k);
        if (k < n && sql[k] == ',') {
            shape += ',';
            k = skipBlanks(k + 1);
            continue;
        }
        break;
    }
    while (k < n && (sql[k] == ';' || sql[k] == ' ' || sql[k] == '\t' || sql[k] == '\r' || sql[k] == '\n'))
        ++k;
    // (a text of many rows is prepared as it stands: its shape would not
    // be met again)
    return k == n && any && values.size() <= 200;
}

// The same for a whole client text before translation: a text of one or
// more INSERT ... VALUES statements (a bill's lines come as ten of them
// back to back) is translated once for its shape. Each literal value of
// a VALUES list is replaced by a placeholder literal of the same kind
// (text, whole number, decimal number) that carries its position; what
// the translator makes of the shape, with the placeholders turned into
// markers, runs with the values bound. `values` receives the values in
// order. False when the text is not made of such statements.
constexpr std::string_view kShapeTextMark = "~KarstValue";
constexpr std::string_view kShapeNumberMark = "7700770077";

bool tsqlInsertShape(std::string_view text, std::string& shape, std::vector<Variant>& values)
{
    shape.clear();
    values.clear();
    if (text.find(kShapeTextMark.substr(1)) != std::string_view::npos ||
        text.find(kShapeNumberMark) != std::string_view::npos)
        return false;
    const std::size_t n = text.size();
    shape.reserve(n + n / 2);
    values.reserve(std::min<std::size_t>(2000, n / 8));
    auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    bool any = false;
    for (;;) {
        const std::size_t from = i;
        while (i < n && (isBlank(text[i]) || text[i] == ';'))
            ++i;
        shape.append(text.substr(from, i - from));
        if (i >= n)
            break;
        if (n - i < 6 || !equalsNoCase(text.substr(i, 6), "INSERT") || (i + 6 < n && isWordChar(text[i + 6])))
            return false;
        // Up to VALUES: names only.
        std::size_t k = i + 6;
        bool values_ = false;
        while (k < n && !values_) {
            const char c = text[k];
            if (c == '\'' || c == '?' || c == ':' || c == '@' || c == '$' || c == ';' || c == '-' || c == '/')
                return false;
            if (c == '"' || c == '[') {
                const std::size_t e = text.find(c == '[' ? ']' : '"', k + 1);
                if (e == std::string_view::npos)
                    return false;
                k = e + 1;
                continue;
            }
            if (isWordChar(c)) {
                std::size_t e = k;
                while (e < n && isWordChar(text[e]))
                    ++e;
                const std::string_view word = text.substr(k, e - k);
                // (every keyword looked for has 4, 6 or 7 letters)
                if (word.size() == 4 || word.size() == 6 || word.size() == 7) {
                    if (equalsNoCase(word, "VALUES"))
                        values_ = true;
                    else if (equalsNoCase(word, "SELECT") || equalsNoCase(word, "DEFAULT") || equalsNoCase(word, "EXEC") ||
                             equalsNoCase(word, "EXECUTE") || equalsNoCase(word, "INSERT") || equalsNoCase(word, "UPDATE") ||
                             equalsNoCase(word, "DELETE") || equalsNoCase(word, "OUTPUT"))
                        return false;
                }
                k = e;
                continue;
            }
            ++k;
        }
        if (!values_)
            return false;
        shape.append(text.substr(i, k - i));
        i = k;
        // The rows.
        for (;;) {
            std::size_t b = i;
            while (i < n && isBlank(text[i]))
                ++i;
            if (i >= n || text[i] != '(')
                return false;
            ++i;
            shape.append(text.substr(b, i - b));
            for (;;) {
                std::size_t itemFrom = i, e = i;
                int depth = 0;
                while (e < n) {
                    const char c = text[e];
                    if (c == '\'') {
                        // To the closing quote (a doubled quote is one inside).
                        std::size_t q = text.find('\'', e + 1);
                        while (q != std::string_view::npos && q + 1 < n && text[q + 1] == '\'')
                            q = text.find('\'', q + 2);
                        if (q == std::string_view::npos)
                            return false;
                        e = q + 1;
                        continue;
                    }
                    if (c == '"' || c == '[') {
                        const std::size_t q = text.find(c == '[' ? ']' : '"', e + 1);
                        if (q == std::string_view::npos)
                            return false;
                        e = q + 1;
                        continue;
                    }
                    if (c == '?' || c == ':' || c == '@' || c == '$' || c == ';')
                        return false;
                    if ((c == '-' && e + 1 < n && text[e + 1] == '-') || (c == '/' && e + 1 < n && text[e + 1] == '*'))
                        return false;
                    if (isWordChar(c)) {
                        std::size_t w = e;
                        while (w < n && isWordChar(text[w]))
                            ++w;
                        // (a number is no keyword)
                        if (!(c >= '0' && c <= '9') && (w - e == 4 || w - e == 6 || w - e == 7)) {
                            const std::string_view word = text.substr(e, w - e);
                            if (equalsNoCase(word, "SELECT") || equalsNoCase(word, "INSERT") || equalsNoCase(word, "EXEC") ||
                                equalsNoCase(word, "EXECUTE") || equalsNoCase(word, "UPDATE") || equalsNoCase(word, "DELETE"))
                                return false;
                        }
                        e = w;
                        continue;
                    }
                    if (c == '(')
                        ++depth;
                    else if (c == ')' && depth-- == 0)
                        break;
                    else if (c == ',' && depth == 0)
                        break;
                    ++e;
                }
                if (e >= n)
                    return false;
                std::size_t lo = itemFrom, hi = e;
                while (lo < hi && isBlank(text[lo]))
                    ++lo;
                while (hi > lo && isBlank(text[hi - 1]))
                    --hi;
                const std::string_view item = text.substr(lo, hi - lo);
                shape.append(text.substr(itemFrom, lo - itemFrom));
                Variant value;
                const InsertLiteral kind = parseInsertLiteral(item, value);
                const bool done = kind != InsertLiteral::None;
                if (done) {
                    // The value's position in decimal digits.
                    char digits[24];
                    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, values.size());
                    const std::string_view position(digits, static_cast<std::size_t>(end - digits));
                    if (kind == InsertLiteral::Text) {
                        shape += '\'';
                        shape += kShapeTextMark;
                        shape += position;
                        shape += "~'";
                    } else {
                        shape += kShapeNumberMark;
                        shape += kind == InsertLiteral::Integer ? '1' : '2';
                        shape.append(6 - std::min<std::size_t>(6, position.size()), '0');
                        shape += position;
                    }
                }
                if (done)
                    values.push_back(std::move(value));
                if (done)
                    any = true;
                else
                    shape.append(item);
                shape.append(text.substr(hi, e - hi));
                shape += text[e];
                i = e + 1;
                if (text[e] == ')')
                    break;
            }
            std::size_t c = i;
            while (c < n && isBlank(text[c]))
                ++c;
            if (c < n && text[c] == ',') {
                shape.append(text.substr(i, c + 1 - i));
                i = c + 1;
                continue;
            }
            break;
        }
    }
    return any && values.size() <= 2000;
}

// The statements of a translated shape, with its placeholders made
// markers; null when the translation does not hold every placeholder
// once, in order, as a literal of its own.
std::shared_ptr<const std::vector<SessionState::ShapedInsert>> shapedStatements(const Translation& tr,
                                                                              std::size_t valueCount)
{
    auto out = std::make_shared<std::vector<SessionState::ShapedInsert>>();
    std::size_t next = 0;
    for (const auto& st : tr.statements) {
        if (st.kind != StatementKind::Insert)
            return nullptr;
        SessionState::ShapedInsert shaped;
        shaped.firstValue = next;
        const std::string& sql = st.sql;
        std::size_t i = 0;
        while (i < sql.size()) {
            const char c = sql[i];
            if (c == '\'') {
                std::size_t e = i + 1;
                while (e < sql.size() && !(sql[e] == '\'' && (e + 1 >= sql.size() || sql[e + 1] != '\'')))
                    e += sql[e] == '\'' ? 2 : 1;
                if (e >= sql.size())
                    return nullptr;
                const std::string_view lit = std::string_view(sql).substr(i, e + 1 - i);
                if (lit.size() > kShapeTextMark.size() + 3 && lit.substr(1, kShapeTextMark.size()) == kShapeTextMark) {
                    const std::string_view pos = lit.substr(1 + kShapeTextMark.size(), lit.size() - 3 - kShapeTextMark.size());
                    if (lit[lit.size() - 2] != '~' || pos != std::to_string(next))
                        return nullptr;
                    shaped.sql += '?';
                    ++next;
                } else {
                    shaped.sql.append(lit);
                }
                i = e + 1;
                continue;
            }
            if (sql.compare(i, kShapeNumberMark.size(), kShapeNumberMark) == 0 && i + kShapeNumberMark.size() + 7 <= sql.size()) {
                const std::size_t at = i + kShapeNumberMark.size();
                const char cls = sql[at];
                char posText[8];
                std::snprintf(posText, sizeof posText, "%06zu", next);
                if ((cls != '1' && cls != '2') || sql.compare(at + 1, 6, posText) != 0 ||
                    (i > 0 && (std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '.' || sql[i - 1] == '_')) ||
                    (at + 7 < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[at + 7])) || sql[at + 7] == '.' || sql[at + 7] == '_')))
                    return nullptr;
                shaped.sql += cls == '1' ? "?" : "CAST(? AS REAL)";
                ++next;
                i = at + 7;
                continue;
            }
            shaped.sql += c;
            ++i;
        }
        shaped.valueCount = next - shaped.firstValue;
        out->push_back(std::move(shaped));
    }
    if (next != valueCount || out->empty())
        return nullptr;
    return out;
}

bool validSavepointName(std::string_view n)
{
    if (n.empty() || n.size() > 64)
        return false;
    for (std::size_t i = 0; i < n.size(); ++i) {
        char c = n[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Session

namespace {
// A number no other session or client policy of the process has been given.
std::uint64_t processUniqueNumber()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

Session::Session() : d_(std::make_unique<SessionState>())
{
    d_->identity = processUniqueNumber();
}

Session::Session(const fs::path& serverHome, SessionOptions options) : Session()
{
    d_->options = options;
    d_->home.emplace(serverHome);
    openDatabase(*d_, d_->home->masterFile(), std::string(MasterDatabase), true);
}

std::unique_ptr<Session> Session::openFile(const fs::path& file, SessionOptions options)
{
    std::unique_ptr<Session> s(new Session());
    s->d_->options = options;
    openDatabase(*s->d_, file, file.stem().string(), true);
    return s;
}

Session::~Session()
{
    try {
        if (d_->db && !sqlite3_get_autocommit(d_->db.get()))
            sqlite3_exec(d_->db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (d_->gateHeld) {
            d_->gateHeld = false;
            d_->writeGate->leave(*this);
        }
    } catch (...) {
    }
    closeDatabase(*d_);
}

void Session::ChangeDB(std::string_view name)
{
    if (inTransaction())
        throw SqlError("The database cannot be changed while a transaction is open.");
    ServerHome& h = home();
    fs::path file = h.findDatabase(name);
    if (file.empty())
        throw SqlError(UnknownDatabaseMessage(name));
    if (file == d_->file && d_->db)
        return;
    std::string stored = equalsNoCase(name, MasterDatabase) ? std::string(MasterDatabase) : file.stem().string();
    openDatabase(*d_, file, stored, false);
}

const std::string& Session::currentDatabase() const
{
    return d_->database;
}

fs::path Session::currentFile() const
{
    return d_->file;
}

std::uint64_t Session::identity() const
{
    return d_->identity;
}

int Session::schemaVersion()
{
    refreshSchema(*d_);
    return d_->schemaVersion;
}

const SessionOptions& Session::options() const { return d_->options; }

ServerHome& Session::home()
{
    if (!d_->home)
        throw SqlError("This session is opened on a single file and has no server home.");
    return *d_->home;
}

Translator& Session::translator()
{
    return d_->translator;
}

const ProcedureRegistry& Session::registry() const
{
    return d_->options.registry ? *d_->options.registry : ProcedureRegistry::global();
}

namespace {
// Gives back the gate's turn once the transaction that held it is over
// (committed, rolled back, or ended by the database after an error).
void settleGate(Session& session, SessionState& s)
{
    if (s.gateHeld && !(s.db && !sqlite3_get_autocommit(s.db.get()))) {
        s.gateHeld = false;
        s.writeGate->leave(session);
    }
}

// A write statement run outside a transaction takes its turn at the gate
// for as long as it runs, and runs in a transaction of its own: the library
// may stop a statement for the time limit even after its last row, as it
// ends, and a statement committed on its own would then be answered
// "interrupted" with its rows in the file. In its own transaction such a
// statement is rolled back with the error; one that ran through is
// committed by commit(), clear of the limit. Without commit() (an error)
// the transaction is rolled back. A write inside the caller's transaction
// is left to the caller.
class AutoWriteTurn {
public:
    AutoWriteTurn(Session& session, SessionState& s, sqlite3_stmt* stmt) : session_(session), s_(s)
    {
        enterTurn(stmt);
        if (!stmt || sqlite3_stmt_readonly(stmt) || !sqlite3_get_autocommit(s.db.get()))
            return;
        try {
            beginWriteTransaction(s);
        } catch (...) {
            rollbackTransaction(s);
            leaveTurn();
            throw;
        }
        own_ = true;
    }
    ~AutoWriteTurn()
    {
        if (own_) {
            try {
                rollbackTransaction(s_);
            } catch (...) {
            }
        }
        leaveTurn();
    }
    void commit()
    {
        if (!own_)
            return;
        commitTransaction(s_);
        own_ = false;
    }
    AutoWriteTurn(const AutoWriteTurn&) = delete;
    AutoWriteTurn& operator=(const AutoWriteTurn&) = delete;

private:
    void enterTurn(sqlite3_stmt* stmt)
    {
        Session& session = session_;
        SessionState& s = s_;
        if (s.probing && stmt && !sqlite3_stmt_readonly(stmt)) {
            // A procedure begun as a reader writes: it takes its turn now,
            // and the statement makes its transaction a write transaction.
            // (Should another writer have committed since it began to read,
            // that fails, and the procedure runs again as a writer.)
            s.probeHitWrite = true;
            if (!s.gateHeld && s.writeGate->enter(session))
                s.gateHeld = true;
            return;
        }
        settleGate(session, s);
        if (s.writeGate && stmt && !sqlite3_stmt_readonly(stmt) && sqlite3_get_autocommit(s.db.get()))
            held_ = s.writeGate->enter(session);
    }
    void leaveTurn()
    {
        if (held_) {
            held_ = false;
            s_.writeGate->leave(session_);
        }
    }

    Session& session_;
    SessionState& s_;
    bool held_ = false;
    bool own_ = false;     // the statement's own transaction is open
};
} // namespace

// --- batches ------------------------------------------------------------------

namespace {
// Runs a text of INSERT ... VALUES statements through the prepared
// statements of its shape, as execute() would run the text itself: several
// statements in one transaction (or a savepoint of the owner's), the rows
// they wrote, the last identity. False, with nothing run, when the text
// has no such shape or the shape does not prepare; execute() then runs
// the text as it stands.
// The savepoints the session opens for itself nest in call order, so one
// name of each kind serves every level (RELEASE and ROLLBACK TO take the
// innermost savepoint of the name), and their commands run prepared.
const std::string kBatchSavepoint = "karst_batch";
const std::string kProcedureSavepoint = "karst_proc";

bool executeInsertShape(Session& session, SessionState& s, std::string_view tsql, ExecResult& result)
{
    thread_local std::string shapeText;
    std::vector<Variant> values;
    if (!tsqlInsertShape(tsql, shapeText, values))
        return false;
    std::shared_ptr<const std::vector<SessionState::ShapedInsert>> plan;
    if (auto it = s.insertShapes.find(shapeText); it != s.insertShapes.end()) {
        plan = it->second;
    } else {
        try {
            plan = shapedStatements(s.translator.translateUncached(shapeText), values.size());
        } catch (const SqlError&) {
            plan = nullptr;
        }
        // A server keeps a session per client: the shapes of one stay
        // within a few hundred kilobytes (a full cache starts again).
        std::size_t bytes = shapeText.size() + 64;
        if (plan)
            for (const auto& st : *plan)
                bytes += st.sql.size() + sizeof st;
        if (s.insertShapes.size() >= 512 || s.insertShapeBytes + bytes > 256 * 1024) {
            s.insertShapes.clear();
            s.insertShapeBytes = 0;
        }
        s.insertShapes.emplace(shapeText, plan);
        s.insertShapeBytes += bytes;
    }
    // (the statement cache keeps at least this many most recent statements)
    if (!plan || plan->size() > 64)
        return false;
    sqlite3* db = requireDb(s);
    std::vector<sqlite3_stmt*> prepared;
    prepared.reserve(plan->size());
    try {
        UnsafeGuard guard(s);
        ClientTextGuard client(s);
        std::string key;
        for (const auto& st : *plan) {
            sqlite3_stmt* p = cachedStatement(s, st.sql, clientKey(s, st.sql, key));
            if (sqlite3_column_count(p) != 0)
                return false;
            prepared.push_back(p);
        }
    } catch (const SqlError&) {
        return false;
    }
    const bool wrap = plan->size() > 1;
    std::string savepoint;
    bool ownTransaction = false;
    if (wrap) {
        if (session.inTransaction()) {
            savepoint = kBatchSavepoint;
            runCommand(s, "SAVEPOINT " + savepoint);
        } else {
            session.begin();
            ownTransaction = true;
        }
    }
    try {
        UnsafeGuard guard(s);
        for (std::size_t k = 0; k < plan->size(); ++k) {
            const auto& st = (*plan)[k];
            sqlite3_stmt* p = prepared[k];
            AutoWriteTurn turn(session, s, p);
            StatementRewind rewind{p};
            bindValues(db, p, values.data() + st.firstValue, st.valueCount);
            ClientWriteGuard writing(s);
            runStatement(db, p, nullptr);
            result.rowsAffected += sqlite3_changes64(db);
            turn.commit();
        }
    } catch (...) {
        if (ownTransaction)
            session.rollback();
        else if (!savepoint.empty() && session.inTransaction()) {
            sqlite3_exec(db, ("ROLLBACK TO " + savepoint).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
        }
        throw;
    }
    if (ownTransaction)
        session.commit();
    else if (!savepoint.empty())
        runCommand(s, "RELEASE " + savepoint);
    result.lastIdentity = sqlite3_last_insert_rowid(db);
    s.lastRowsAffected = result.rowsAffected;
    return true;
}
} // namespace

namespace {
// A column the policy hides reads as Null, and the database then no longer
// says which column it is: a result column named after a hidden column (as
// the text wrote it, quoted or not) keeps that column's name and declared
// type, so that a row inserted through it carries the value as its type.
void describeHiddenColumns(SessionState& s, ResultSet& rows)
{
    if (s.hiddenReads.empty())
        return;
    for (Column& col : rows.columns) {
        if (!col.baseName.empty())
            continue;
        std::string name = col.name;
        if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') || (name.front() == '"' && name.back() == '"') ||
                                 (name.front() == '`' && name.back() == '`')))
            name = name.substr(1, name.size() - 2);
        for (const auto& [table, column] : s.hiddenReads) {
            if (!equalsNoCase(name, column))
                continue;
            const char* decl = nullptr;
            if (sqlite3_table_column_metadata(s.db.get(), nullptr, table.c_str(), column.c_str(), &decl, nullptr, nullptr,
                                              nullptr, nullptr) == SQLITE_OK &&
                decl)
                col.type = DataTypeFromDecl(decl, &col.size);
            col.name = name;
            break;
        }
    }
}
} // namespace

ExecResult Session::execute(std::string_view tsql)
{
    SessionState& s = *d_;
    sqlite3* db = requireDb(s);
    refreshSchema(s);
    if (s.policy && s.schemaVersion != s.rowGuardsSchema)
        installRowGuards(s, s.schemaVersion);   // the schema changed under the guards
    {
        ExecResult shaped;
        if (executeInsertShape(*this, s, tsql, shaped))
            return shaped;
    }
    auto tr = s.translator.translate(tsql);   // refused statements fail here, before anything runs
    const auto& stmts = tr->statements;
    ExecResult result;

    bool writes = false;
    for (const auto& st : stmts)
        writes = writes || st.kind != StatementKind::Select;
    const bool wrap = stmts.size() > 1 && writes;
    std::string savepoint;
    bool ownTransaction = false;
    if (wrap) {
        if (inTransaction()) {
            savepoint = kBatchSavepoint;
            runCommand(s, "SAVEPOINT " + savepoint);
        } else {
            begin();
            ownTransaction = true;
        }
    }
    std::string shape;
    std::vector<Variant> shapeValues;
    try {
        for (const auto& st : stmts) {
            if (st.kind == StatementKind::Exec) {
                NamedValues args;
                const ProcedureDef* def = registry().find(st.procedure);
                bool tooMany = false;
                for (std::size_t i = 0; i < st.arguments.size(); ++i) {
                    const auto& a = st.arguments[i];
                    std::string name = a.name;
                    if (name.empty()) {
                        // by position: the i-th declared parameter
                        if (!def || i >= def->params.size()) {
                            tooMany = true;
                            continue;
                        }
                        name = def->params[i].name;
                    }
                    args.emplace_back(std::move(name), a.value);
                }
                // A call the policy refuses is refused as such, whatever its
                // arguments.
                if (s.policy)
                    s.policy->checkProcedure(st.procedure, args);
                if (tooMany)
                    throw SqlError("Procedure " + st.procedure + " has too many arguments specified.");
                ProcResult pr = callProcedure(st.procedure, args);
                result.rowsAffected += pr.rowsAffected;
                if (pr.hasResultSet) {
                    result.hasResultSet = true;
                    result.resultSet = std::move(pr.resultSet);
                }
                continue;
            }
            UnsafeGuard guard(s);
            if (st.kind == StatementKind::Insert && literalInsertShape(st.sql, shape, shapeValues)) {
                // The same INSERT with its values bound: one prepared
                // statement for all texts of this shape. Should the shape
                // not prepare, the text runs as it stands (and any error
                // names its own words).
                sqlite3_stmt* cached = nullptr;
                try {
                    ClientTextGuard client(s);
                    std::string key;
                    cached = cachedStatement(s, shape, clientKey(s, shape, key));
                } catch (const SqlError&) {
                    cached = nullptr;
                }
                if (cached && sqlite3_column_count(cached) == 0) {
                    AutoWriteTurn turn(*this, s, cached);
                    StatementRewind rewind{cached};
                    bindParams(db, cached, shapeValues);
                    ClientWriteGuard writing(s);
                    runStatement(db, cached, nullptr);
                    result.rowsAffected += sqlite3_changes64(db);
                    turn.commit();
                    continue;
                }
            }
            StmtPtr prepared;
            {
                ClientTextGuard client(s);
                s.policyRefusal.clear();
                s.hiddenReads.clear();
                try {
                    prepared = prepareOnce(db, st.sql);
                } catch (const SqlError&) {
                    // The client's policy refused it: say what was refused.
                    if (!s.policyRefusal.empty())
                        throw SqlError(s.policyRefusal);
                    throw;
                }
            }
            if (!prepared)
                continue;
            AutoWriteTurn turn(*this, s, prepared.get());
            ClientWriteGuard writing(s);
            if (sqlite3_column_count(prepared.get()) > 0) {
                ResultSet rows;
                runStatement(db, prepared.get(), &rows, s.options.maxResultBytes);
                describeHiddenColumns(s, rows);
                result.hasResultSet = true;
                result.resultSet = std::move(rows);
            } else {
                runStatement(db, prepared.get(), nullptr);
            }
            if (st.kind == StatementKind::Insert || st.kind == StatementKind::Update ||
                st.kind == StatementKind::Delete)
                result.rowsAffected += sqlite3_changes64(db);
            turn.commit();
        }
    } catch (...) {
        if (ownTransaction)
            rollback();
        else if (!savepoint.empty() && inTransaction()) {
            sqlite3_exec(db, ("ROLLBACK TO " + savepoint).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
        }
        throw;
    }
    if (ownTransaction)
        commit();
    else if (!savepoint.empty())
        runCommand(s, "RELEASE " + savepoint);
    result.lastIdentity = sqlite3_last_insert_rowid(db);
    s.lastRowsAffected = result.rowsAffected;
    return result;
}

ResultSet Session::open(std::string_view tsql)
{
    ExecResult r = execute(tsql);
    return std::move(r.resultSet);
}

// --- procedures -----------------------------------------------------------------

ProcResult Session::callProcedure(std::string_view name, const NamedValues& args)
{
    SessionState& s = *d_;
    sqlite3* db = requireDb(s);
    const ProcedureDef* def = registry().find(name);
    if (!def)
        throw SqlError("Could not find stored procedure '" + Internal::trimBlanks(name) + "'.");
    ProcCall call(*this, *def, BindParameters(*def, args));

    std::string savepoint;
    bool own = false;
    if ((def->readOnly || def->outsideTransaction) && !inTransaction()) {
        // No transaction: its statements run one by one, and the write
        // lock is not held while the body works. A read-only one may not
        // write at all.
        const bool readOnly = def->readOnly;
        if (readOnly)
            execInternal(db, "PRAGMA query_only=1");
        struct Writable {
            sqlite3* db;
            bool on;
            ~Writable()
            {
                if (on)
                    sqlite3_exec(db, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
            }
        } writable{db, readOnly};
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        int rv = 0;
        try {
            rv = def->body(call);
        } catch (const SqlError&) {
            throw;
        } catch (const std::exception& e) {
            throw SqlError(e.what());
        } catch (...) {
            throw SqlError("Procedure " + def->name + " failed.");
        }
        ProcResult r;
        r.returnValue = rv;
        r.params = std::move(call.params());
        r.params[0].value = Variant(rv);
        r.hasResultSet = call.hasResult();
        r.resultSet = std::move(call.result());
        r.rowsAffected = sqlite3_total_changes64(db) - before;
        return r;
    }
    // A procedure called on its own by a session whose writes queue runs
    // first in a read transaction: one that only reads never waits for the
    // queue nor holds the write lock. At its first write it is undone and
    // runs again from the start in a write transaction.
    bool probe = false;
    if (inTransaction()) {
        savepoint = kProcedureSavepoint;
        runCommand(s, "SAVEPOINT " + savepoint);
    } else if (s.writeGate && !s.skipProbe) {
        settleGate(*this, s);
        {
            Uninterrupted clear(s);
            execInternal(db, "BEGIN DEFERRED");
        }
        own = true;
        probe = true;
        s.probing = true;
        s.probeHitWrite = false;
    } else {
        s.skipProbe = false;
        begin();
        own = true;
    }
    struct ProbeEnd {
        SessionState& s;
        bool on;
        ~ProbeEnd()
        {
            if (on)
                s.probing = false;
        }
    } probeEnd{s, probe};
    auto runAgainAsWriter = [&] {
        s.probing = false;
        rollback();
        s.skipProbe = true;
        return callProcedure(name, args);
    };
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
    int rv = 0;
    auto undo = [&] {
        if (own)
            rollback();
        else if (inTransaction()) {
            sqlite3_exec(db, ("ROLLBACK TO " + savepoint).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
        }
    };
    // A write that could not turn the reader's transaction into a write
    // transaction (another writer committed in between).
    auto upgradeFailed = [&] {
        return probe && s.probeHitWrite && sqlite3_txn_state(db, "main") != SQLITE_TXN_WRITE;
    };
    try {
        rv = def->body(call);
    } catch (const SqlError&) {
        if (upgradeFailed())
            return runAgainAsWriter();
        undo();
        throw;
    } catch (const std::exception& e) {
        if (upgradeFailed())
            return runAgainAsWriter();
        undo();
        throw SqlError(e.what());
    } catch (...) {
        if (upgradeFailed())
            return runAgainAsWriter();
        undo();
        throw SqlError("Procedure " + def->name + " failed.");
    }
    // (also when the body caught the failed write itself and went on)
    if (upgradeFailed())
        return runAgainAsWriter();
    const sqlite3_int64 changes = sqlite3_total_changes64(db) - changesBefore;
    if (own)
        commit();
    else
        runCommand(s, "RELEASE " + savepoint);

    ProcResult r;
    r.returnValue = rv;
    r.params = std::move(call.params());
    r.params[0].value = Variant(rv);
    r.hasResultSet = call.hasResult();
    r.resultSet = std::move(call.result());
    r.rowsAffected = changes;
    return r;
}

// --- SQL with markers ------------------------------------------------------------

namespace {
const TranslatedStatement& singleStatement(const Translation& tr)
{
    if (tr.statements.size() != 1)
        throw SqlError("Exactly one statement is expected; the text holds " + std::to_string(tr.statements.size()) +
                       ".");
    if (tr.statements[0].kind == StatementKind::Exec)
        throw SqlError("Call procedures with callProcedure.");
    return tr.statements[0];
}
} // namespace

namespace {
// The prepared statement of a text with markers, and what it is. The text
// the session ran last is recognised at once (a procedure runs the same
// statement for each of its rows); any other goes through the translator
// and the statement cache.
sqlite3_stmt* statementFor(SessionState& s, std::string_view sql, StatementKind& kind)
{
    if (s.lastStmt && s.lastStmtSchema == s.schemaVersion && s.lastStmtText == sql) {
        kind = s.lastStmtKind;
        return s.lastStmt;
    }
    auto tr = s.translator.translate(sql);
    const auto& st = singleStatement(*tr);
    sqlite3_stmt* prepared = nullptr;
    {
        UnsafeGuard guard(s);
        prepared = cachedStatement(s, st.sql);
    }
    kind = st.kind;
    s.lastStmtText.assign(sql);
    s.lastStmt = prepared;
    s.lastStmtKind = st.kind;
    s.lastStmtSchema = s.schemaVersion;
    return prepared;
}
} // namespace

namespace {
// The course of query, exec and queryEach: the statement of `sql` (prepared
// once and kept) with `params` bound, run by `run(db, statement)` under the
// session's guards, and rewound after however the run ends.
template <class Run>
void runPrepared(Session& session, SessionState& s, std::string_view sql, const std::vector<Variant>& params, StatementKind& kind,
                 Run&& run)
{
    sqlite3* db = requireDb(s);
    refreshSchema(s);
    sqlite3_stmt* prepared = statementFor(s, sql, kind);
    UnsafeGuard guard(s);
    AutoWriteTurn turn(session, s, prepared);
    StatementRewind rewind{prepared};
    bindParams(db, prepared, params);
    run(db, prepared);
    turn.commit();
}
} // namespace

ResultSet Session::query(std::string_view sql, const std::vector<Variant>& params)
{
    SessionState& s = *d_;
    StatementKind kind;
    ResultSet rows;
    runPrepared(*this, s, sql, params, kind,
                [&](sqlite3* db, sqlite3_stmt* prepared) { runStatement(db, prepared, &rows, s.options.maxResultBytes); });
    return rows;
}

bool RowReader::isNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
bool RowReader::isText(int column) const { return sqlite3_column_type(st_, column) == SQLITE_TEXT; }
bool RowReader::isInteger(int column) const { return sqlite3_column_type(st_, column) == SQLITE_INTEGER; }
bool RowReader::isNumber(int column) const
{
    const int t = sqlite3_column_type(st_, column);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}
std::int64_t RowReader::integer(int column) const { return sqlite3_column_int64(st_, column); }
double RowReader::real(int column) const { return sqlite3_column_double(st_, column); }
std::string_view RowReader::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, column))) : std::string_view();
}
Variant RowReader::value(int column) const { return rawValue(st_, column); }
Variant RowReader::typed(int column) const
{
    Variant v = rawValue(st_, column);
    if (declared_.empty())
        declared_.resize(static_cast<std::size_t>(sqlite3_column_count(st_)));
    Declared& d = declared_.at(static_cast<std::size_t>(column));
    if (!d.read) {
        const char* decl = sqlite3_column_decltype(st_, column);
        d = {true, decl != nullptr, decl ? DataTypeFromDecl(decl, nullptr) : DataType::String};
    }
    if (!d.has)
        return v;
    return alreadyTyped(v, d.type) ? v : typedValue(std::move(v), d.type);
}

void Session::queryEach(std::string_view sql, const std::vector<Variant>& params, const std::function<void(const RowReader&)>& each)
{
    StatementKind kind;
    runPrepared(*this, *d_, sql, params, kind, [&](sqlite3* db, sqlite3_stmt* prepared) {
        const RowReader row(prepared);
        int rc;
        while ((rc = sqlite3_step(prepared)) == SQLITE_ROW)
            each(row);
        if (rc != SQLITE_DONE)
            throw SqlError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
    });
}

namespace {
// A statement of the server's that returns no rows; `forClient`: with the
// guards of a client text's write holding while it runs.
std::int64_t execStatement(Session& session, SessionState& s, std::string_view sql, const std::vector<Variant>& params,
                           bool forClient)
{
    StatementKind kind;
    runPrepared(session, s, sql, params, kind, [&s, forClient](sqlite3* db, sqlite3_stmt* prepared) {
        std::optional<ClientWriteGuard> writing;
        if (forClient)
            writing.emplace(s);
        runStatement(db, prepared, nullptr);
    });
    std::int64_t n = (kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete)
                         ? sqlite3_changes64(s.db.get())
                         : 0;
    s.lastRowsAffected = n;
    return n;
}
} // namespace

std::int64_t Session::exec(std::string_view sql, const std::vector<Variant>& params)
{
    return execStatement(*this, *d_, sql, params, false);
}

std::int64_t Session::execForClient(std::string_view sql, const std::vector<Variant>& params)
{
    return execStatement(*this, *d_, sql, params, true);
}

Variant Session::scalar(std::string_view sql, const std::vector<Variant>& params)
{
    ResultSet r = query(sql, params);
    if (r.rows.empty() || r.columns.empty())
        return Variant::null();
    return r.rows[0][0];
}

void Session::executeScript(std::string_view sql)
{
    SessionState& s = *d_;
    sqlite3* db = requireDb(s);
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
    s.schemaVersion = -1;
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqlError(msg, rc);
    }
}

// --- limits --------------------------------------------------------------------

void Session::setClientPolicy(ClientTextPolicy* policy)
{
    d_->policy = policy;
    installRowGuards(*d_);
}

ClientTextPolicy* Session::clientPolicy() const
{
    return d_->policy;
}

void Session::setSchemaChangesAllowed(bool allowed)
{
    d_->allowSchemaChanges = allowed;
}

bool Session::schemaChangesAllowed() const
{
    return d_->allowSchemaChanges;
}

void Session::setCallTimeLimit(int ms)
{
    d_->timedOut = false;
    d_->hasDeadline = ms > 0;
    if (ms > 0)
        d_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool Session::callTimedOut() const
{
    return d_->timedOut;
}

void InterruptAllSessions(bool on)
{
    interruptAll = on;
}

bool CountLibraryMemory()
{
    Internal::SetLibraryMemoryCounted();
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1) == SQLITE_OK;
}

bool UseLeanPageCache()
{
    return sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
}

std::uint64_t ClientTextPolicy::nextIdentity()
{
    return processUniqueNumber();
}

std::string ResultTooLargeText(std::size_t maxBytes)
{
    return "查询结果超过了客户端能接收的上限（" + std::to_string(maxBytes / (1024 * 1024)) +
           " MB），服务器没有生成它。请缩小查询的范围。";
}

// --- transactions --------------------------------------------------------------

bool Session::inTransaction() const
{
    return d_->db && !sqlite3_get_autocommit(d_->db.get());
}


void Session::begin()
{
    requireDb(*d_);
    settleGate(*this, *d_);
    if (inTransaction())
        throw SqlError("A transaction is already open.");
    if (d_->writeGate && d_->writeGate->enter(*this))
        d_->gateHeld = true;
    try {
        beginWriteTransaction(*d_);
    } catch (...) {
        settleGate(*this, *d_);
        throw;
    }
}

namespace {
// The planner's statistics follow a set as it grows. An account set made
// from the demo starts with statistics of a few dozen bill lines, and with
// them the planner keeps choosing plans that scan once the tables hold a
// million. So after every StatisticsCheckCommits commits, or once the
// connection's changed rows have grown by StatisticsCheckChanges and
// doubled since the last check, the transaction about to commit also has
// the library analyze again each table it has used whose row count grew
// 25-fold since its last analysis (or that has an index without
// statistics: an empty partial index never gets any, so such a table is
// analyzed at every check, see below), reading a bounded sample of every
// index (the connection's analysis limit). Most checks find nothing to do
// and cost a few microseconds; an analysis costs a millisecond or so and
// rides on the commit's own sync. The doubling keeps the checks few on a
// connection that writes all day, while a 25-fold growth still meets one.
constexpr int StatisticsCheckCommits = 100;
constexpr std::int64_t StatisticsCheckChanges = 1000;

// An analysis writes no statistics for an index without entries (a partial
// index none of whose rows qualify yet, such as the stock layers below
// zero), and the library then analyzes that index's table at every check;
// an analysis costs a few milliseconds of the write, and the connection
// prepares its statements again after it. Such an index is given a row that
// says it is empty, and this connection reads the statistics again; the
// table is analyzed again when it grows as any other.
void markEmptyIndexesAnalyzed(sqlite3* db)
{
    if (sqlite3_exec(db,
                     "INSERT INTO sqlite_stat1 (tbl, idx, stat)"
                     " SELECT tbl_name, name, '0' FROM sqlite_schema"
                     " WHERE type = 'index' AND tbl_name IN (SELECT tbl FROM sqlite_stat1)"
                     " AND name NOT IN (SELECT idx FROM sqlite_stat1 WHERE idx IS NOT NULL)",
                     nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_changes(db) > 0)
        sqlite3_exec(db, "ANALYZE sqlite_schema", nullptr, nullptr, nullptr);
}

void refreshStatisticsWhenDue(SessionState& s)
{
    sqlite3* db = s.db.get();
    const std::int64_t changes = sqlite3_total_changes64(db);
    if (++s.commitsSinceStatisticsCheck < StatisticsCheckCommits &&
        changes - s.changesAtStatisticsCheck < std::max(StatisticsCheckChanges, s.changesAtStatisticsCheck))
        return;
    s.commitsSinceStatisticsCheck = 0;
    const sqlite3_int64 identity = sqlite3_last_insert_rowid(db);
    // Upkeep: a failure leaves the old statistics and the work as it is.
    sqlite3_exec(db, "PRAGMA optimize", nullptr, nullptr, nullptr);
    markEmptyIndexesAnalyzed(db);
    sqlite3_set_last_insert_rowid(db, identity);
    s.changesAtStatisticsCheck = sqlite3_total_changes64(db);
}
} // namespace

void Session::commit()
{
    requireDb(*d_);
    if (!inTransaction()) {
        settleGate(*this, *d_);
        throw SqlError("No transaction is open (it may have been rolled back after an error).");
    }
    {
        // The upkeep writes in the caller's transaction: were it stopped by
        // the time limit, the library would roll the caller's work back.
        Uninterrupted clear(*d_);
        refreshStatisticsWhenDue(*d_);
    }
    commitTransaction(*d_);
    settleGate(*this, *d_);
}

void Session::rollback()
{
    rollbackTransaction(*d_);
    settleGate(*this, *d_);
}

void Session::setWriteGate(WriteGate* gate)
{
    settleGate(*this, *d_);
    d_->writeGate = gate;
}

bool Session::callDeadline(std::chrono::steady_clock::time_point& deadline) const
{
    if (!d_->hasDeadline)
        return false;
    deadline = d_->deadline;
    return true;
}

void Session::savepoint(std::string_view name)
{
    sqlite3* db = requireDb(*d_);
    if (!validSavepointName(name))
        throw SqlError("Invalid savepoint name '" + std::string(name) + "'.");
    if (!inTransaction())
        throw SqlError("A savepoint needs an open transaction.");
    (void)db;
    runCommand(*d_, "SAVEPOINT " + std::string(name));
}

void Session::releaseSavepoint(std::string_view name)
{
    sqlite3* db = requireDb(*d_);
    if (!validSavepointName(name))
        throw SqlError("Invalid savepoint name '" + std::string(name) + "'.");
    (void)db;
    runCommand(*d_, "RELEASE " + std::string(name));
}

void Session::rollbackToSavepoint(std::string_view name)
{
    sqlite3* db = requireDb(*d_);
    if (!validSavepointName(name))
        throw SqlError("Invalid savepoint name '" + std::string(name) + "'.");
    execInternal(db, ("ROLLBACK TO " + std::string(name)).c_str());
}

void Session::setLastIdentity(std::int64_t id)
{
    if (d_->db)
        sqlite3_set_last_insert_rowid(d_->db.get(), id);
}

std::int64_t Session::lastIdentity() const
{
    return d_->db ? sqlite3_last_insert_rowid(d_->db.get()) : 0;
}

std::int64_t Session::lastRowsAffected() const
{
    return d_->lastRowsAffected;
}

// --- maintenance ----------------------------------------------------------------

void Session::createDatabase(std::string_view name, const fs::path& templateFile)
{
    home().createFromTemplate(name, templateFile);
}

void Session::deleteDatabase(std::string_view name)
{
    home().remove(name);
}

void Session::backupDatabase(const fs::path& toFile)
{
    Internal::copyDatabase(requireDb(*d_), toFile);
}

void Session::restoreDatabase(std::string_view name, const fs::path& fromFile,
                              const std::vector<std::string>& requiredTables)
{
    ServerHome& h = home();
    CheckDatabaseName(name);
    if (inTransaction())
        throw SqlError("A database cannot be restored while a transaction is open.");
    fs::path target = h.findDatabase(name);
    const bool current = !target.empty() && target == d_->file;
    if (current)
        openDatabase(*d_, h.masterFile(), std::string(MasterDatabase), false);
    try {
        h.restore(name, fromFile, requiredTables);
    } catch (...) {
        if (current)
            ChangeDB(name);
        throw;
    }
    if (current)
        ChangeDB(name);
}

std::vector<std::string> Session::listDatabases()
{
    return home().list();
}

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Session& session) : session_(session)
{
    if (session_.inTransaction()) {
        savepoint_ = "karst_tx";
        session_.savepoint(savepoint_);
    } else {
        session_.begin();
    }
    active_ = true;
}

Transaction::~Transaction()
{
    if (!active_)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!active_)
        throw SqlError("The transaction has already ended.");
    active_ = false;
    if (savepoint_.empty())
        session_.commit();
    else
        session_.releaseSavepoint(savepoint_);
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    if (savepoint_.empty()) {
        session_.rollback();
    } else if (session_.inTransaction()) {
        session_.rollbackToSavepoint(savepoint_);
        session_.releaseSavepoint(savepoint_);
    }
}

} // namespace karst::sql
