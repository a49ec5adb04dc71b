// Connections and what every connection carries: the settings (WAL, busy
// timeout, foreign keys, defensive mode, no extensions), the CHS collation,
// and the SQL functions the translator writes in place of the original
// server's functions (karst_identity, karst_getdate, karst_convert,
// karst_datediff, karst_dateadd, karst_len, karst_charindex, karst_left,
// karst_right, karst_tonum), and karst_round2 (round to cents). Also the
// small helpers the layer shares.
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/MemoryBudget.h"
#include "platform/sql/Internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace karst::sql::Internal {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string toUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = upper(c);
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

std::string trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

void check(sqlite3* db, int rc, std::string_view context)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty())
        msg = std::string(context) + ": " + msg;
    throw SqlError(msg, db ? sqlite3_extended_errcode(db) : rc);
}

void execInternal(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqlError(msg, rc);
    }
}

int collateChs(std::string_view a, std::string_view b)
{
    return gbk::collate(a, b);
}

namespace {

int chsCompare(void*, int na, const void* a, int nb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

std::string_view textArg(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void resultText(sqlite3_context* ctx, const std::string& s)
{
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// UTF-8 characters of a text.
std::vector<std::string_view> chars(std::string_view s)
{
    std::vector<std::string_view> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t k = i + 1;
        while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
            ++k;
        out.push_back(s.substr(i, k - i));
        i = k;
    }
    return out;
}

std::size_t charCount(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// A value read as a date: text "yyyy-mm-dd[ hh:nn:ss]" or a number of days.
bool dateArg(sqlite3_value* v, TDateTime& out, bool* hasTime = nullptr)
{
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        if (hasTime)
            *hasTime = out != std::floor(out);
        return true;
    }
    std::string s = trimBlanks(textArg(v));
    if (hasTime)
        *hasTime = s.size() > 10;
    return TryStrToDateTime(s, out);
}

std::string dateText(TDateTime dt, bool withTime)
{
    return FormatDateTime(withTime ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd", dt);
}

void fnIdentity(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx));
    if (id == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, id);
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, dateText(Now(), true));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string_view s = textArg(argv[0]);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(charCount(s)));
}

void fnCharindex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    auto sub = chars(textArg(argv[0]));
    auto s = chars(textArg(argv[1]));
    sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    if (sub.empty())
        return sqlite3_result_int(ctx, 0);
    for (std::size_t i = static_cast<std::size_t>(start - 1); i + sub.size() <= s.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < sub.size() && same; ++k)
            same = equalsNoCase(s[i + k], sub[k]);
        if (same)
            return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(i + 1));
    }
    sqlite3_result_int(ctx, 0);
}

void leftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        std::string msg = std::string("Invalid length parameter passed to the ") + (left ? "left" : "right") +
                          " function.";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    std::string_view s = textArg(argv[0]);
    auto cs = chars(s);
    if (static_cast<std::size_t>(n) >= cs.size())
        return resultText(ctx, std::string(s));
    std::size_t count = static_cast<std::size_t>(n);
    std::string r;
    if (left) {
        for (std::size_t i = 0; i < count; ++i)
            r += cs[i];
    } else {
        for (std::size_t i = cs.size() - count; i < cs.size(); ++i)
            r += cs[i];
    }
    resultText(ctx, r);
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) { leftRight(ctx, argv, true); }
void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) { leftRight(ctx, argv, false); }

void fnToNum(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    case SQLITE_FLOAT: return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    case SQLITE_TEXT: {
        std::string s = trimBlanks(textArg(argv[0]));
        std::int64_t i = 0;
        double d = 0;
        if (!s.empty() && s[0] != '$' && TryStrToInt64(s, i))
            return sqlite3_result_int64(ctx, i);
        if (!s.empty() && TryStrToFloat(s, d))
            return sqlite3_result_double(ctx, d);
        return sqlite3_result_null(ctx);
    }
    default: return sqlite3_result_null(ctx);
    }
}

// karst_round2(x): round(x, 2) of the database, value for value, made
// cheap for the values books hold (amounts within a millionth of a cent).
// The database rounds by printing the value with two decimals and reading
// the text back; for such a value the text holds its nearest whole number
// of cents, and reading it back divides the cents (trailing zeros taken off
// first) by the power of ten in extended precision. Any other value is
// rounded by the database itself.
void fnRound2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double r = sqlite3_value_double(argv[0]);
    if (r < -4503599627370496.0 || r > 4503599627370496.0)
        return sqlite3_result_double(ctx, r);   // no fraction to round
    if (std::fabs(r) < 1e12) {
        const long double scaled = static_cast<long double>(std::fabs(r)) * 100.0L;
        const long double whole = std::floor(scaled + 0.5L);
        if (std::fabs(scaled - whole) < 1e-6L) {
            auto cents = static_cast<long long>(whole);
            if (cents == 0)
                return sqlite3_result_double(ctx, r < 0 ? -0.0 : 0.0);
            long double scale = 100.0L;
            for (int k = 0; k < 2 && cents % 10 == 0; ++k) {
                cents /= 10;
                scale /= 10.0L;
            }
            const long double signedCents = r < 0 ? -static_cast<long double>(cents) : static_cast<long double>(cents);
            const double v = scale == 1.0L ? static_cast<double>(signedCents) : static_cast<double>(signedCents / scale);
            return sqlite3_result_double(ctx, v);
        }
    }
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select round(?1, 2)", -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return sqlite3_result_error(ctx, "round failed", -1);
    }
    StmtPtr owned(st);
    sqlite3_bind_double(st, 1, r);
    if (sqlite3_step(st) != SQLITE_ROW)
        return sqlite3_result_error(ctx, "round failed", -1);
    sqlite3_result_double(ctx, sqlite3_column_double(st, 0));
}

enum class Part { Year, Month, Day, Hour, Minute, Second, Bad };

Part datePart(std::string_view p)
{
    std::string u = toUpper(p);
    if (u == "YEAR" || u == "YY" || u == "YYYY")
        return Part::Year;
    if (u == "MONTH" || u == "MM" || u == "M")
        return Part::Month;
    if (u == "DAY" || u == "DD" || u == "D")
        return Part::Day;
    if (u == "HOUR" || u == "HH")
        return Part::Hour;
    if (u == "MINUTE" || u == "MI" || u == "N")
        return Part::Minute;
    if (u == "SECOND" || u == "SS" || u == "S")
        return Part::Second;
    return Part::Bad;
}

void fnDatediff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Part part = datePart(textArg(argv[0]));
    if (part == Part::Bad)
        return sqlite3_result_error(ctx, "DATEDIFF does not support this date part.", -1);
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime a = 0, b = 0;
    if (!dateArg(argv[1], a) || !dateArg(argv[2], b))
        return sqlite3_result_error(ctx, "Syntax error converting datetime from character string.", -1);
    auto secs = [](TDateTime d) { return static_cast<sqlite3_int64>(std::floor(d * 86400.0 + 0.5)); };
    sqlite3_int64 r = 0;
    switch (part) {
    case Part::Year: r = YearOf(b) - YearOf(a); break;
    case Part::Month: r = (YearOf(b) - YearOf(a)) * 12 + (MonthOf(b) - MonthOf(a)); break;
    case Part::Day: r = static_cast<sqlite3_int64>(std::floor(b) - std::floor(a)); break;
    case Part::Hour: r = secs(b) / 3600 - secs(a) / 3600; break;
    case Part::Minute: r = secs(b) / 60 - secs(a) / 60; break;
    case Part::Second: r = secs(b) - secs(a); break;
    case Part::Bad: break;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDateadd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Part part = datePart(textArg(argv[0]));
    if (part == Part::Bad)
        return sqlite3_result_error(ctx, "DATEADD does not support this date part.", -1);
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    TDateTime d = 0;
    bool hasTime = false;
    if (!dateArg(argv[2], d, &hasTime))
        return sqlite3_result_error(ctx, "Syntax error converting datetime from character string.", -1);
    double nd = sqlite3_value_double(argv[1]);
    sqlite3_int64 n = static_cast<sqlite3_int64>(std::trunc(nd));
    switch (part) {
    case Part::Year: d = IncMonth(d, static_cast<int>(n * 12)); break;
    case Part::Month: d = IncMonth(d, static_cast<int>(n)); break;
    case Part::Day: d += static_cast<double>(n); break;
    case Part::Hour: d += static_cast<double>(n) / 24.0; hasTime = true; break;
    case Part::Minute: d += static_cast<double>(n) / 1440.0; hasTime = true; break;
    case Part::Second: d += static_cast<double>(n) / 86400.0; hasTime = true; break;
    case Part::Bad: break;
    }
    resultText(ctx, dateText(d, hasTime));
}

// Date styles of CONVERT to text.
bool styledDate(TDateTime dt, int style, std::string& out)
{
    const char* f = nullptr;
    switch (style) {
    case 0: case 100: f = "mmm dd yyyy h:nnampm"; break;
    case 1: f = "mm/dd/yy"; break;
    case 101: f = "mm/dd/yyyy"; break;
    case 2: f = "yy.mm.dd"; break;
    case 102: f = "yyyy.mm.dd"; break;
    case 3: f = "dd/mm/yy"; break;
    case 103: f = "dd/mm/yyyy"; break;
    case 4: f = "dd.mm.yy"; break;
    case 104: f = "dd.mm.yyyy"; break;
    case 5: f = "dd-mm-yy"; break;
    case 105: f = "dd-mm-yyyy"; break;
    case 8: case 108: f = "hh:nn:ss"; break;
    case 10: f = "mm-dd-yy"; break;
    case 110: f = "mm-dd-yyyy"; break;
    case 11: f = "yy/mm/dd"; break;
    case 111: f = "yyyy/mm/dd"; break;
    case 12: f = "yymmdd"; break;
    case 112: f = "yyyymmdd"; break;
    case 20: case 120: f = "yyyy-mm-dd hh:nn:ss"; break;
    case 21: case 121: f = "yyyy-mm-dd hh:nn:ss.zzz"; break;
    case 23: f = "yyyy-mm-dd"; break;
    default: return false;
    }
    // The date separator of the pattern letters is "-": write the
    // separators literally instead.
    std::string pattern;
    for (const char* p = f; *p; ++p) {
        if (*p == '/' || *p == '.' || *p == ':' || *p == '-') {
            pattern += '"';
            pattern += *p;
            pattern += '"';
        } else if (*p == 'a') {
            pattern += "ampm";
            p += 3;
        } else {
            pattern += *p;
        }
    }
    // "zzz" after the separator "." must stay milliseconds.
    out = FormatDateTime(pattern, dt);
    if (style == 0 || style == 100) {
        // "Jan 05 2024 3:04PM": upper-case AM/PM as the original wrote it
        for (std::size_t i = out.size() >= 2 ? out.size() - 2 : 0; i < out.size(); ++i)
            out[i] = upper(out[i]);
    }
    return true;
}

bool looksLikeDate(std::string_view s)
{
    return s.size() >= 10 && s[4] == '-' && s[7] == '-' && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[5])) && std::isdigit(static_cast<unsigned char>(s[8]));
}

// karst_convert(type, size, scale, value, style)
void fnConvert(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string type = toUpper(textArg(argv[0]));
    sqlite3_value* v = argv[3];
    int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    bool hasSize = sqlite3_value_type(argv[1]) != SQLITE_NULL;
    sqlite3_int64 size = sqlite3_value_int64(argv[1]);
    bool hasScale = sqlite3_value_type(argv[2]) != SQLITE_NULL;
    int scale = sqlite3_value_int(argv[2]);
    bool hasStyle = sqlite3_value_type(argv[4]) != SQLITE_NULL;
    int style = sqlite3_value_int(argv[4]);

    auto error = [&](const std::string& msg) { sqlite3_result_error(ctx, msg.c_str(), -1); };

    if (type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR" || type == "NCHAR" || type == "TEXT" ||
        type == "NTEXT") {
        std::string s;
        if (vt == SQLITE_INTEGER)
            s = std::to_string(sqlite3_value_int64(v));
        else if (vt == SQLITE_FLOAT)
            s = FloatToStr(sqlite3_value_double(v));
        else
            s = std::string(textArg(v));
        if (hasStyle && vt == SQLITE_TEXT && looksLikeDate(s)) {
            TDateTime dt = 0;
            std::string styled;
            if (TryStrToDateTime(s, dt) && styledDate(dt, style, styled))
                s = styled;
            else if (!styledDate(0, style, styled))
                return error(std::to_string(style) + " is not a valid style number when converting to text.");
        }
        // varchar without a size is varchar(30) here, as the original had it
        std::size_t limit = hasSize ? (size < 0 ? 0 : static_cast<std::size_t>(size)) : 30;
        if (size != -1 && type != "TEXT" && type != "NTEXT" && gbk::byteLength(s) > limit)
            s = gbk::leftBytes(s, limit);
        return resultText(ctx, s);
    }
    if (type == "INT" || type == "INTEGER" || type == "SMALLINT" || type == "TINYINT" || type == "BIGINT") {
        if (vt == SQLITE_INTEGER)
            return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        if (vt == SQLITE_FLOAT)
            return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::trunc(sqlite3_value_double(v))));
        std::string s = trimBlanks(textArg(v));
        std::int64_t n = 0;
        if (s.empty())
            return sqlite3_result_int(ctx, 0);
        if (s[0] != '$' && TryStrToInt64(s, n))
            return sqlite3_result_int64(ctx, n);
        return error("Conversion failed when converting the varchar value '" + s + "' to data type int.");
    }
    if (type == "FLOAT" || type == "REAL" || type == "DECIMAL" || type == "NUMERIC" || type == "MONEY" ||
        type == "SMALLMONEY") {
        double d = 0;
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT)
            d = sqlite3_value_double(v);
        else {
            std::string s = trimBlanks(textArg(v));
            if (!s.empty() && !TryStrToFloat(s, d))
                return error("Error converting data type varchar to " + LowerCaseAscii(type) + ".");
        }
        if (type == "DECIMAL" || type == "NUMERIC")
            d = RoundTo(d, hasScale ? scale : 0);
        else if (type == "MONEY" || type == "SMALLMONEY")
            d = RoundTo(d, 4);
        return sqlite3_result_double(ctx, d);
    }
    if (type == "DATETIME" || type == "SMALLDATETIME" || type == "DATE") {
        TDateTime dt = 0;
        if (!dateArg(v, dt))
            return error("Syntax error converting datetime from character string.");
        return resultText(ctx, dateText(dt, type != "DATE"));
    }
    if (type == "BIT") {
        if (vt == SQLITE_TEXT) {
            std::string s = trimBlanks(textArg(v));
            if (equalsNoCase(s, "true"))
                return sqlite3_result_int(ctx, 1);
            if (equalsNoCase(s, "false") || s.empty())
                return sqlite3_result_int(ctx, 0);
            double d = 0;
            if (!TryStrToFloat(s, d))
                return error("Conversion failed when converting the varchar value '" + s + "' to data type bit.");
            return sqlite3_result_int(ctx, d != 0);
        }
        return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0);
    }
    error("CONVERT to " + type + " is not supported.");
}

} // namespace

std::string LowerCaseAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return r;
}

void registerCollationAndFunctions(sqlite3* db)
{
    check(db, sqlite3_create_collation_v2(db, "CHS", SQLITE_UTF8, nullptr, chsCompare, nullptr), "CHS");
    struct Fn {
        const char* name;
        int args;
        bool deterministic;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
        {"karst_identity", 0, false, fnIdentity}, {"karst_getdate", 0, false, fnGetdate},
        {"karst_len", 1, true, fnLen},            {"karst_charindex", 2, true, fnCharindex},
        {"karst_charindex", 3, true, fnCharindex}, {"karst_left", 2, true, fnLeft},
        {"karst_right", 2, true, fnRight},        {"karst_tonum", 1, true, fnToNum},
        {"karst_datediff", 3, true, fnDatediff},  {"karst_dateadd", 3, true, fnDateadd},
        {"karst_convert", 5, true, fnConvert},    {"karst_round2", 1, true, fnRound2},
    };
    for (const Fn& f : fns) {
        // None of them has side effects, so views and triggers may use them.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        check(db, sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr),
              f.name);
    }
}

namespace {
constexpr int StatementJournalSpillBytes = 4 * 1024 * 1024;
std::atomic<bool> libraryMemoryCounted{false};

}

namespace {
// The library's own memory (values, sorts, the parse of a statement, the
// page cache) as a call makes it grow is taken from the call's memory hold,
// as the rows of its answer are: a short text whose row holds forty values
// of 32 MB each took gigabytes there before any row came out. An
// allocation the hold has no room for fails, and the statement with it
// ("out of memory"). Counted per thread, without a lock (the library's
// own count takes a process-wide lock on every allocation); outside a call
// (no hold) nothing is taken. The first 64 MB a call makes the library
// grow are its connection's own (its page cache may grow as large) and are
// not taken: an ordinary call never waits for the limit here.
sqlite3_mem_methods baseMemory{};
constexpr std::int64_t kLibraryChargeStep = 1 << 20;
constexpr std::int64_t kLibraryFreeBytes = 64 << 20;

struct ThreadLibraryMemory {
    std::int64_t net = 0;       // allocated minus freed on this thread
    std::int64_t base = 0;      // `net` when the current call began
    std::int64_t charged = 0;   // taken from the call's hold so far
    const karst::TMemoryHold* hold = nullptr;
    std::uint64_t releases = 0;
};
thread_local ThreadLibraryMemory libraryMemory;

// Counts n more bytes; false (and nothing counted) when the call's hold
// has no room for them.
bool takeLibraryMemory(std::int64_t n)
{
    ThreadLibraryMemory& m = libraryMemory;
    m.net += n;
    karst::TMemoryHold* hold = karst::TMemoryHold::Current();
    if (!hold)
        return true;
    if (hold != m.hold || hold->Releases() != m.releases) {
        m.hold = hold;
        m.releases = hold->Releases();
        m.base = m.net - n;
        m.charged = 0;
    }
    const std::int64_t grown = m.net - m.base - kLibraryFreeBytes;
    if (grown <= m.charged)
        return true;
    const std::int64_t step = (grown - m.charged + kLibraryChargeStep - 1) / kLibraryChargeStep * kLibraryChargeStep;
    if (!hold->Grow(static_cast<std::size_t>(step), karst::MemoryWaitMs)) {
        m.net -= n;
        return false;
    }
    m.charged += step;
    return true;
}

void* countingMalloc(int n)
{
    if (!takeLibraryMemory(n))
        return nullptr;
    void* p = baseMemory.xMalloc(n);
    if (!p) {
        libraryMemory.net -= n;
        return nullptr;
    }
    libraryMemory.net += baseMemory.xSize(p) - n;
    return p;
}

void countingFree(void* p)
{
    if (p)
        libraryMemory.net -= baseMemory.xSize(p);
    baseMemory.xFree(p);
}

void* countingRealloc(void* p, int n)
{
    const std::int64_t old = p ? baseMemory.xSize(p) : 0;
    const std::int64_t more = std::max<std::int64_t>(0, n - old);
    if (more > 0 && !takeLibraryMemory(more))
        return nullptr;
    void* q = baseMemory.xRealloc(p, n);
    if (!q) {
        libraryMemory.net -= more;
        return nullptr;
    }
    libraryMemory.net += baseMemory.xSize(q) - old - more;
    return q;
}

int countingSize(void* p) { return baseMemory.xSize(p); }
int countingRoundup(int n) { return baseMemory.xRoundup(n); }
int countingInit(void* data) { return baseMemory.xInit(data); }
void countingShutdown(void* data) { baseMemory.xShutdown(data); }

bool countLibraryMemoryPerCall()
{
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &baseMemory) != SQLITE_OK || !baseMemory.xMalloc)
        return false;
    static sqlite3_mem_methods counting{countingMalloc, countingFree,   countingRealloc,      countingSize,
                                        countingRoundup, countingInit, countingShutdown, nullptr};
    counting.pAppData = baseMemory.pAppData;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counting) == SQLITE_OK;
}
} // namespace

bool LibraryMemoryCounted()
{
    return libraryMemoryCounted.load();
}

void SetLibraryMemoryCounted()
{
    libraryMemoryCounted = true;
}

DbPtr openConnection(const std::filesystem::path& file, bool create, int busyTimeoutMs)
{
    // Settings of the library, made once before its first connection (later
    // they cannot be): a write transaction keeps the pages its savepoints may
    // have to restore (every save of the write queue runs in one) in memory
    // up to StatementJournalSpillBytes instead of in a temporary file made
    // and removed for each save (larger ones go to the file in pieces, see
    // FileLayer.cpp); and the library does not count its memory
    // in use, which takes a process-wide lock on every allocation.
    static const bool librarySettings = [] {
        const bool spill = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, StatementJournalSpillBytes) == SQLITE_OK;
        const bool uncounted = LibraryMemoryCounted() || sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        const bool perCall = countLibraryMemoryPerCall();
        const bool split = RegisterFileLayer();
        return spill && uncounted && perCall && split;
    }();
    (void)librarySettings;
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK)
        throw SqlError("Cannot open the database file " + file.filename().string() + ": " +
                           (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                       rc);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The two-argument fts3_tokenizer() hands out and takes raw pointers.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Fail early when the file is not a database: read its header.
    execInternal(db.get(), "PRAGMA journal_mode=WAL");
    execInternal(db.get(), "PRAGMA foreign_keys=ON");
    execInternal(db.get(), "PRAGMA synchronous=FULL");
    // An analysis of the planner's statistics (see Session::commit) reads
    // about this many rows of each index, however large the table.
    execInternal(db.get(), "PRAGMA analysis_limit=1000");
    registerCollationAndFunctions(db.get());
    // The pages read while opening are not kept: a server holds a connection
    // per client, many of them idle.
    sqlite3_db_release_memory(db.get());
    return db;
}

} // namespace karst::sql::Internal
