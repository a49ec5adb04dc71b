// Variant kinds and their conversions, following the class library's
// variant rules where the rest of the system relies on them.
#include "Variant.h"

#include "Exceptions.h"
#include "Format.h"

#include <climits>
#include <cmath>

namespace {

// Being [[noreturn]], this can end a conversion function without a return after it. Calling
// asBool() on a Null gives "Could not convert variant of type (Null) into type (Boolean)".
[[noreturn]] void cannotConvert(VarType from, const char* to)
{
    throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(from) +
                        ") into type (" + to + ")");
}

// The class library rounds a float to an integer half to even.
std::int64_t roundHalfEven(double d, VarType from, const char* to)
{
    // The bound is 2^63 as a double. 2^63 itself does not fit in 64 signed bits, hence >=, while
    // -2^63 does, hence a plain < on the low side. NaN and infinities are refused too, because
    // casting a value outside the range is undefined behaviour.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        cannotConvert(from, to);
    // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2,
    // 3.5 gives 4 and -2.5 gives -2.
    return static_cast<std::int64_t>(std::nearbyint(d));
}

} // namespace

const char* VarTypeName(VarType t)
{
    switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return "Boolean";
    case VarType::Int32: return "Integer";
    case VarType::Int64: return "Int64";
    case VarType::Double: return "Double";
    case VarType::String: return "String";
    case VarType::Date: return "Date";
    case VarType::Bytes: return "Array Byte";
    case VarType::Array: return "Array Variant";
    }
    return "Unknown";
}

Variant::Variant(bool v) : v_(v) {}
Variant::Variant(int v) : v_(static_cast<std::int32_t>(v)) {}
// The kind depends on the value: up to 2147483647 it is Int32, above that Int64, so 3000000000
// stays positive. This matters to operator==, which tells the two kinds apart.
Variant::Variant(unsigned v)
{
    if (v <= static_cast<unsigned>(INT32_MAX))
        v_ = static_cast<std::int32_t>(v);
    else
        v_ = static_cast<std::int64_t>(v);
}
// A long is stored as Int64 even when it is small, so Variant(5L) and Variant(5) differ under
// operator==.
Variant::Variant(long v) : v_(static_cast<std::int64_t>(v)) {}
Variant::Variant(long long v) : v_(static_cast<std::int64_t>(v)) {}
Variant::Variant(double v) : v_(v) {}
// A null pointer becomes an empty String, not Null or Empty. Without this overload a text literal
// would pick the bool constructor, since pointer to bool is a built-in conversion.
Variant::Variant(const char* v) : v_(std::string(v ? v : "")) {}
Variant::Variant(std::string v) : v_(std::move(v)) {}
Variant::Variant(std::string_view v) : v_(std::string(v)) {}
// The buffer is const and held by shared_ptr, so copying a variant shares the bytes instead of
// duplicating them.
Variant::Variant(Bytes v) : v_(std::make_shared<const Bytes>(std::move(v))) {}

Variant Variant::null()
{
    Variant v;
    v.v_ = NullTag{};
    return v;
}

// DateVal wraps the day number so that it has its own place in the storage; assigning the bare
// double would make the kind Double.
Variant Variant::fromDate(TDateTime dt)
{
    Variant v;
    v.v_ = DateVal{dt};
    return v;
}

// A negative count is taken as zero. Such an array has a highBound() one below lowBound.
Variant Variant::array(int lowBound, int count)
{
    auto a = std::make_shared<VariantArray>();
    a->lowBound = lowBound;
    a->items.resize(count > 0 ? static_cast<size_t>(count) : 0);
    Variant v;
    v.v_ = std::move(a);
    return v;
}

Variant Variant::array(std::vector<Variant> items, int lowBound)
{
    auto a = std::make_shared<VariantArray>();
    a->lowBound = lowBound;
    a->items = std::move(items);
    Variant v;
    v.v_ = std::move(a);
    return v;
}

Variant VarArrayOf(std::vector<Variant> items)
{
    return Variant::array(std::move(items), 0);
}

bool Variant::isNumeric() const
{
    VarType t = type();
    return t == VarType::Boolean || t == VarType::Int32 || t == VarType::Int64 || t == VarType::Double;
}

// Bytes are copied into the text as they are, with no change of encoding. Only an array leaves the
// switch and raises.
std::string Variant::toString() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return {};
    case VarType::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case VarType::Int32: return IntToStr(std::get<std::int32_t>(v_));
    case VarType::Int64: return IntToStr(std::get<std::int64_t>(v_));
    case VarType::Double: return FloatToStr(std::get<double>(v_));
    case VarType::String: return std::get<std::string>(v_);
    case VarType::Date: return DateTimeToStr(std::get<DateVal>(v_).value);
    case VarType::Bytes: {
        const Bytes& b = *std::get<std::shared_ptr<const Bytes>>(v_);
        return std::string(b.begin(), b.end());
    }
    case VarType::Array: break;
    }
    cannotConvert(type(), "String");
}

std::int64_t Variant::toInt64() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return 0;
    case VarType::Boolean: return std::get<bool>(v_) ? -1 : 0;  // the library's True is -1
    case VarType::Int32: return std::get<std::int32_t>(v_);
    case VarType::Int64: return std::get<std::int64_t>(v_);
    case VarType::Double: return roundHalfEven(std::get<double>(v_), type(), "Int64");
    case VarType::Date: return roundHalfEven(std::get<DateVal>(v_).value, type(), "Int64");
    case VarType::String: {
        const std::string& s = std::get<std::string>(v_);
        std::int64_t i;
        // Whole numbers are tried first because a double holds integers exactly only up to 2^53;
        // "9007199254740993" would lose its last digit on the way. Text such as "2.5" then goes
        // through the float parser and gives 2.
        if (TryStrToInt64(s, i))
            return i;
        double d;
        if (TryStrToFloat(s, d))
            return roundHalfEven(d, type(), "Int64");
        throw EConvertError("'" + s + "' is not a valid integer value");
    }
    default: break;
    }
    cannotConvert(type(), "Int64");
}

int Variant::toInt() const
{
    std::int64_t i = toInt64();
    // toInt64() has already converted and rounded, so only the narrower range is left to check.
    // The text "3000000000" passes there and raises EConvertError here, while the same number held
    // as Int64 raises EVariantError.
    if (i < INT32_MIN || i > INT32_MAX) {
        if (type() == VarType::String)
            throw EConvertError("'" + std::get<std::string>(v_) + "' is not a valid integer value");
        cannotConvert(type(), "Integer");
    }
    return static_cast<int>(i);
}

// True is -1.0, in step with toInt64(). An Int64 beyond 2^53 may be rounded to the nearest double.
double Variant::toDouble() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return 0.0;
    case VarType::Boolean: return std::get<bool>(v_) ? -1.0 : 0.0;
    case VarType::Int32: return std::get<std::int32_t>(v_);
    case VarType::Int64: return static_cast<double>(std::get<std::int64_t>(v_));
    case VarType::Double: return std::get<double>(v_);
    case VarType::Date: return std::get<DateVal>(v_).value;
    case VarType::String: {
        const std::string& s = std::get<std::string>(v_);
        double d;
        if (TryStrToFloat(s, d))
            return d;
        throw EConvertError("'" + s + "' is not a valid floating point value");
    }
    default: break;
    }
    cannotConvert(type(), "Double");
}

// Numbers are compared with zero without rounding, so 0.4 is true although toInt64() makes it 0.
bool Variant::toBool() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return false;
    case VarType::Boolean: return std::get<bool>(v_);
    case VarType::Int32: return std::get<std::int32_t>(v_) != 0;
    case VarType::Int64: return std::get<std::int64_t>(v_) != 0;
    case VarType::Double: return std::get<double>(v_) != 0.0;
    case VarType::Date: return std::get<DateVal>(v_).value != 0.0;
    case VarType::String: {
        const std::string& s = std::get<std::string>(v_);
        bool b;
        if (TryStrToBool(s, b))
            return b;
        throw EConvertError("'" + s + "' is not a valid boolean value");
    }
    default: break;
    }
    cannotConvert(type(), "Boolean");
}

TDateTime Variant::toDate() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return 0.0;
    case VarType::Date: return std::get<DateVal>(v_).value;
    case VarType::Int32:
    case VarType::Int64:
    case VarType::Double: return toDouble();
    case VarType::String: return StrToDateTime(std::get<std::string>(v_));
    default: break;
    }
    cannotConvert(type(), "Date");
}

Bytes Variant::toBytes() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Null: return {};
    case VarType::Bytes: return *std::get<std::shared_ptr<const Bytes>>(v_);
    case VarType::String: {
        const std::string& s = std::get<std::string>(v_);
        return Bytes(s.begin(), s.end());
    }
    default: break;
    }
    cannotConvert(type(), "Array Byte");
}

// The as... functions convert nothing, so Empty and Null raise here where toBool() would return
// false.
bool Variant::asBool() const
{
    if (auto p = std::get_if<bool>(&v_))
        return *p;
    cannotConvert(type(), "Boolean");
}

std::int64_t Variant::asInt() const
{
    if (auto p = std::get_if<std::int32_t>(&v_))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v_))
        return *p;
    cannotConvert(type(), "Int64");
}

// A Date is accepted because it is stored as a double day count; integers raise.
double Variant::asDouble() const
{
    if (auto p = std::get_if<double>(&v_))
        return *p;
    if (auto p = std::get_if<DateVal>(&v_))
        return p->value;
    cannotConvert(type(), "Double");
}

// The reference points into this variant's own storage, so it must not be used after the variant
// is assigned to or destroyed.
const std::string& Variant::asString() const
{
    if (auto p = std::get_if<std::string>(&v_))
        return *p;
    cannotConvert(type(), "String");
}

const Bytes& Variant::asBytes() const
{
    if (auto p = std::get_if<std::shared_ptr<const Bytes>>(&v_))
        return **p;
    cannotConvert(type(), "Array Byte");
}

const VariantArray& Variant::constArray() const
{
    if (auto p = std::get_if<std::shared_ptr<VariantArray>>(&v_))
        return **p;
    throw EVariantError("Variant is not an array");
}

VariantArray& Variant::mutableArray()
{
    auto p = std::get_if<std::shared_ptr<VariantArray>>(&v_);
    if (!p)
        throw EVariantError("Variant is not an array");
    // Copies of a variant share one array until one of them is written. After b = a, writing b[0]
    // finds two owners and clones the array for b, leaving a unchanged. Nested arrays stay shared
    // by the clone and are split in turn when they are written themselves.
    if (p->use_count() > 1)
        *p = std::make_shared<VariantArray>(**p);
    return **p;
}

int Variant::lowBound() const { return constArray().lowBound; }
// With low bound 1 and three items this is 3. With no items it is lowBound - 1, so a loop from low
// to high bound runs zero times.
int Variant::highBound() const
{
    const VariantArray& a = constArray();
    return a.lowBound + static_cast<int>(a.items.size()) - 1;
}
int Variant::count() const { return static_cast<int>(constArray().items.size()); }

// This overload detaches a shared array even if the caller only reads, so use a const Variant for
// reading to avoid the copy.
Variant& Variant::operator[](int index)
{
    VariantArray& a = mutableArray();
    // The subtraction is done in 64 bits, as an extreme index minus a negative low bound would
    // overflow int. With low bound 1, index 3 gives position 2.
    long long k = static_cast<long long>(index) - a.lowBound;
    if (k < 0 || k >= static_cast<long long>(a.items.size()))
        throw EListError("Variant array index out of bounds (" + std::to_string(index) + ")");
    return a.items[static_cast<size_t>(k)];
}

const Variant& Variant::operator[](int index) const
{
    const VariantArray& a = constArray();
    long long k = static_cast<long long>(index) - a.lowBound;
    if (k < 0 || k >= static_cast<long long>(a.items.size()))
        throw EListError("Variant array index out of bounds (" + std::to_string(index) + ")");
    return a.items[static_cast<size_t>(k)];
}

const std::vector<Variant>& Variant::items() const { return constArray().items; }
// Items added or removed through this reference move highBound(), since it is worked out from the
// size.
std::vector<Variant>& Variant::items() { return mutableArray().items; }

// Kinds are not converted, so Int32 1 and Int64 1 are unequal. Bytes and arrays need their own
// cases because the storage holds pointers to them, and comparing those would test identity
// instead of content. Nested arrays recurse through the element comparison.
bool Variant::operator==(const Variant& o) const
{
    if (type() != o.type())
        return false;
    switch (type()) {
    case VarType::Bytes:
        return *std::get<std::shared_ptr<const Bytes>>(v_) == *std::get<std::shared_ptr<const Bytes>>(o.v_);
    case VarType::Array: {
        const VariantArray& a = constArray();
        const VariantArray& b = o.constArray();
        return a.lowBound == b.lowBound && a.items == b.items;
    }
    default: return v_ == o.v_;
    }
}
