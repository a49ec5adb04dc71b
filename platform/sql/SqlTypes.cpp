// Data types of columns and parameters, conversion of values to a declared
// type the way the database server converted them, and result-set access.
#include "platform/sql/SqlTypes.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Internal.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace karst::sql {

using Internal::equalsNoCase;
using Internal::toUpper;
using Internal::trimBlanks;

// The result is a static string the caller must not free. CoerceValue puts it into its error text
// for arrays. A value outside the listed types yields "?" instead of null, so it can go straight
// into a std::string.
const char* DataTypeName(DataType t)
{
    switch (t) {
    case DataType::String: return "String";
    case DataType::Integer: return "Integer";
    case DataType::LargeInt: return "LargeInt";
    case DataType::Float: return "Float";
    case DataType::Currency: return "Currency";
    case DataType::Boolean: return "Boolean";
    case DataType::Date: return "Date";
    case DataType::Time: return "Time";
    case DataType::DateTime: return "DateTime";
    case DataType::Blob: return "Blob";
    case DataType::Memo: return "Memo";
    }
    return "?";
}

namespace {
DataType parseDeclaredType(std::string_view decl, int* size);
} // namespace

// Every result set asks this for each of its columns: the few declarations
// a schema uses are parsed once per thread.
DataType DataTypeFromDecl(std::string_view decl, int* size)
{
    // The size is kept with the type, so a call that passes no size still leaves an entry that
    // serves a later call that wants one.
    struct Parsed {
        DataType type;
        int size;
    };
    // One map per thread needs no lock. It is keyed by the declaration exactly as given, so "int"
    // and "INT" take separate entries with the same result.
    thread_local std::unordered_map<std::string, Parsed> parsed;
    // Kept between calls so that its buffer is reused; a lookup of a known declaration then
    // usually allocates nothing.
    thread_local std::string key;
    key.assign(decl);
    if (auto it = parsed.find(key); it != parsed.end()) {
        if (size)
            *size = it->second.size;
        return it->second.type;
    }
    int n = 0;
    const DataType t = parseDeclaredType(decl, &n);
    // Bounds the memory when declarations vary without end: at 512 entries the whole map is
    // dropped and fills again. The result is already in t and n, so clearing cannot disturb it.
    if (parsed.size() >= 512)
        parsed.clear();
    parsed.emplace(key, Parsed{t, n});
    if (size)
        *size = n;
    return t;
}

namespace {
// Splits the declaration into a base name and the text in parentheses, then matches the name
// without regard to case. "varchar(50)" gives String with size 50, "decimal(18,4)" gives Float
// with size 0. A name that no list holds, the empty one included, ends as String.
DataType parseDeclaredType(std::string_view decl, int* size)
{
    if (size)
        *size = 0;
    std::string u = toUpper(trimBlanks(decl));
    std::string base = u;
    std::string arg;
    if (auto p = u.find('('); p != std::string::npos) {
        base = trimBlanks(std::string_view(u).substr(0, p));
        auto q = u.find(')', p);
        // Without a closing parenthesis, everything after the opening one counts as the argument.
        arg = trimBlanks(std::string_view(u).substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
    }
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (base == n)
                return true;
        return false;
    };
    if (is({"BIT", "BOOLEAN", "BOOL"}))
        return DataType::Boolean;
    if (is({"DATE"}))
        return DataType::Date;
    if (is({"DATETIME", "SMALLDATETIME", "DATETIME2", "TIMESTAMP"}))
        return DataType::DateTime;
    if (is({"TIME"}))
        return DataType::Time;
    if (is({"BIGINT", "INT8"}))
        return DataType::LargeInt;
    if (is({"INT", "INTEGER", "SMALLINT", "TINYINT", "MEDIUMINT", "INT2", "INT4"}))
        return DataType::Integer;
    if (is({"MONEY", "SMALLMONEY", "CURRENCY"}))
        return DataType::Currency;
    if (is({"FLOAT", "REAL", "DOUBLE", "DOUBLE PRECISION", "NUMERIC", "DECIMAL", "NUMBER"}))
        return DataType::Float;
    if (is({"BLOB", "IMAGE", "VARBINARY", "BINARY"}))
        return DataType::Blob;
    if (is({"TEXT", "NTEXT", "MEMO", "CLOB"}))
        return DataType::Memo;
    // Tested after the binary names, so VARBINARY(MAX) is already a Blob here, while VARCHAR(MAX)
    // becomes a Memo without a size.
    if (arg == "MAX")
        return DataType::Memo;
    // Only types that fall through to String report a size. Reading stops at the first character
    // that is not a digit.
    if (size && !arg.empty()) {
        int n = 0;
        for (char c : arg) {
            if (c < '0' || c > '9')
                break;
            n = n * 10 + (c - '0');
            // Stops before n can overflow an int: "9999999999" ends after seven digits as 9999999.
            if (n > 1000000)
                break;
        }
        *size = n;
    }
    return DataType::String;
}
} // namespace

namespace {

[[noreturn]] void conversionError(const char* to)
{
    throw SqlError(std::string("Error converting data type varchar to ") + to + ".");
}

// Blank text counts as 0 instead of failing. `to` is only the type name for the error message.
std::int64_t textToInt(const std::string& s, const char* to)
{
    std::string t = trimBlanks(s);
    if (t.empty())
        return 0;
    std::int64_t v = 0;
    // Text starting with '$' is refused even where the parser accepts it as a number.
    if (TryStrToInt64(t, v) && t[0] != '$')
        return v;
    conversionError(to);
}

double textToFloat(const std::string& s, const char* to)
{
    std::string t = trimBlanks(s);
    if (t.empty())
        return 0.0;
    double v = 0;
    if (TryStrToFloat(t, v))
        return v;
    conversionError(to);
}

// Gives the text form of a value that is not a string, for String and Memo targets. Booleans
// become "1" or "0", and bytes are taken over one for one without a change of encoding.
std::string numberText(const Variant& v)
{
    switch (v.type()) {
    case VarType::Boolean: return v.asBool() ? "1" : "0";
    case VarType::Int32:
    case VarType::Int64: return IntToStr(v.asInt());
    case VarType::Double: return FloatToStr(v.asDouble());
    case VarType::Date: return DateTimeToStr(v.toDate());
    case VarType::Bytes: {
        const Bytes& b = v.asBytes();
        return std::string(b.begin(), b.end());
    }
    default: return v.toString();
    }
}

} // namespace

// Converts by target type first, then by the kind of value held. Null stays Null for every target,
// and a value that cannot be converted raises SqlError. `size` matters only for String.
Variant CoerceValue(const Variant& v, DataType t, int size)
{
    if (v.isEmptyOrNull())
        return Variant::null();
    if (v.isArray())
        throw SqlError("An array cannot be converted to a value of type " + std::string(DataTypeName(t)) + ".");
    switch (t) {
    case DataType::String:
    case DataType::Memo: {
        std::string s = v.isString() ? v.asString() : numberText(v);
        // The limit counts GBK bytes, not characters: three two-byte characters take 6 and are cut
        // for a size of 4. Size 0 means no limit, and too long a text is shortened without an
        // error.
        if (t == DataType::String && size > 0 && gbk::byteLength(s) > static_cast<std::size_t>(size))
            s = gbk::leftBytes(s, static_cast<std::size_t>(size));
        return Variant(std::move(s));
    }
    case DataType::Integer:
    case DataType::LargeInt: {
        const char* to = t == DataType::Integer ? "int" : "bigint";
        std::int64_t n = 0;
        if (v.isString())
            n = textToInt(v.asString(), to);
        else if (v.type() == VarType::Boolean)
            n = v.asBool() ? 1 : 0;
        else if (v.type() == VarType::Double || v.type() == VarType::Date) {
            double d = v.type() == VarType::Double ? v.asDouble() : v.toDate();
            // Checked before the conversion, because a double outside the 64-bit range has no
            // defined integer result; 9.2e18 lies just below 2^63. NaN would pass the comparison,
            // hence the isfinite test.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                throw SqlError(std::string("Arithmetic overflow error converting expression to data type ") + to + ".");
            n = v.toInt64();
        } else if (v.type() == VarType::Bytes)
            conversionError(to);
        else
            n = v.asInt();
        // All sources meet here as 64-bit values, so one range check covers them: "3000000000"
        // parses, then fails as Integer but passes as LargeInt.
        if (t == DataType::Integer) {
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw SqlError("Arithmetic overflow error converting expression to data type int.");
            return Variant(static_cast<int>(n));
        }
        return Variant(static_cast<long long>(n));
    }
    case DataType::Float:
    case DataType::Currency: {
        const char* to = t == DataType::Float ? "float" : "money";
        double d = 0;
        if (v.isString())
            d = textToFloat(v.asString(), to);
        else if (v.type() == VarType::Bytes)
            conversionError(to);
        else
            d = v.toDouble();
        // Only Currency goes through RoundTo; a Float keeps the converted value as it is.
        if (t == DataType::Currency)
            d = RoundTo(d, 4);
        return Variant(d);
    }
    case DataType::Boolean: {
        if (v.isString()) {
            std::string s = trimBlanks(v.asString());
            if (s.empty() || s == "0" || equalsNoCase(s, "false"))
                return Variant(false);
            if (s == "1" || s == "-1" || equalsNoCase(s, "true"))
                return Variant(true);
            // Other numeric text is true unless it is zero: "2.5" gives true, "0.0" false. Text
            // that is no number, such as "yes", raises.
            double d = 0;
            if (TryStrToFloat(s, d))
                return Variant(d != 0);
            conversionError("bit");
        }
        if (v.type() == VarType::Bytes)
            conversionError("bit");
        return Variant(v.toBool());
    }
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime: {
        TDateTime dt = 0;
        if (v.isString()) {
            std::string s = trimBlanks(v.asString());
            // Blank text becomes Null here, unlike the numeric types, where it becomes 0.
            if (s.empty())
                return Variant::null();
            if (!TryStrToDateTime(s, dt)) {
                // A time alone ("hh:nn:ss") is a time of day on day 0.
                TDateTime withDay = 0;
                if (t == DataType::Time && TryStrToDateTime("1899-12-30 " + s, withDay))
                    dt = withDay;
                else
                    throw SqlError("Syntax error converting datetime from character string.");
            }
        } else if (v.type() == VarType::Bytes) {
            throw SqlError("Syntax error converting datetime from character string.");
        } else {
            dt = v.toDate();
        }
        // The whole part of the value is the day and the fraction the time of day: 1.75 becomes 1
        // as Date and 0.75 as Time. DateTime keeps both.
        if (t == DataType::Date)
            dt = std::floor(dt);
        else if (t == DataType::Time)
            dt = dt - std::floor(dt);
        return Variant::fromDate(dt);
    }
    case DataType::Blob:
        if (v.type() == VarType::Bytes)
            return v;
        // The string's bytes are copied as stored, with no size limit. Numbers, dates and Booleans
        // go on to the error below.
        if (v.isString())
            return Variant(Bytes(v.asString().begin(), v.asString().end()));
        throw SqlError("Implicit conversion to a binary value is not allowed.");
    }
    // Reached only by a type value outside the cases above, since each of them returns or raises.
    return v;
}

// A linear search that ignores case. With duplicate names the first column wins, so later ones can
// be reached only by index. Returns -1 when nothing matches.
int ResultSet::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsNoCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Searches the name on each call; a loop over many rows does better to call columnIndex once and
// read by index.
const Variant& ResultSet::value(std::size_t row, std::string_view column) const
{
    int c = columnIndex(column);
    if (c < 0)
        throw SqlError("Invalid column name '" + std::string(column) + "'.");
    return value(row, static_cast<std::size_t>(c));
}

// The reference points into `rows`, so it holds only while that row's storage is left unchanged.
const Variant& ResultSet::value(std::size_t row, std::size_t column) const
{
    // The row's own length is checked too, because nothing here ensures that a row has as many
    // values as there are columns.
    if (row >= rows.size() || column >= columns.size() || column >= rows[row].size())
        throw SqlError("Row " + std::to_string(row) + ", column " + std::to_string(column) +
                       " is outside the result set.");
    return rows[row][column];
}

} // namespace karst::sql
