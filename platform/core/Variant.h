// Variant: the value type that crosses the wire and the data-access layer:
// Empty, Null, Boolean, 32- and 64-bit integers, double, text (UTF-8), date
// and time, byte array, and array of Variant with bounds.
#pragma once
#include "DateTime.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class VarType : std::uint8_t {
    Empty = 0,
    Null = 1,
    Boolean = 2,
    Int32 = 3,
    Int64 = 4,
    Double = 5,
    String = 6,
    Date = 7,
    Bytes = 8,
    Array = 9,
};

const char* VarTypeName(VarType t);

class Variant;
using Bytes = std::vector<std::uint8_t>;

// The storage of a variant array: its elements and its low bound.
struct VariantArray {
    int lowBound = 0;
    std::vector<Variant> items;
};

class Variant {
public:
    Variant() = default;                       // Empty
    Variant(bool v);
    Variant(int v);
    Variant(unsigned v);
    Variant(long v);
    Variant(long long v);
    Variant(double v);
    Variant(const char* v);
    Variant(std::string v);
    Variant(std::string_view v);
    Variant(Bytes v);

    static Variant null();
    static Variant empty() { return {}; }
    static Variant fromDate(TDateTime dt);
    // An array of `count` Empty elements indexed from lowBound.
    static Variant array(int lowBound, int count);
    static Variant array(std::vector<Variant> items, int lowBound = 0);

    VarType type() const { return static_cast<VarType>(v_.index()); }
    bool isEmpty() const { return type() == VarType::Empty; }
    bool isNull() const { return type() == VarType::Null; }
    bool isEmptyOrNull() const { return type() <= VarType::Null; }
    bool isArray() const { return type() == VarType::Array; }
    bool isNumeric() const;   // Boolean, integers, double
    bool isString() const { return type() == VarType::String; }

    // Conversions as the class library does them. Null and Empty become
    // "", 0, 0.0 and false except where noted; a text that does not convert
    // raises EConvertError; an array raises EVariantError.
    std::string toString() const;     // Boolean "True"/"False"; double by FloatToStr; date by DateTimeToStr
    int toInt() const;                // double rounded half to even as the library did; out of range raises
    std::int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;              // text "True"/"False"/numbers; numbers: nonzero
    TDateTime toDate() const;         // text parsed as a date; numbers as days
    Bytes toBytes() const;            // text as its bytes

    // Direct access without conversion; the kind must match.
    bool asBool() const;
    std::int64_t asInt() const;       // Int32 or Int64
    double asDouble() const;
    const std::string& asString() const;
    const Bytes& asBytes() const;

    // Arrays.
    int lowBound() const;
    int highBound() const;
    int count() const;
    Variant& operator[](int index);             // index between the bounds, else EListError
    const Variant& operator[](int index) const;
    const std::vector<Variant>& items() const;
    std::vector<Variant>& items();

    // Same kind and value; arrays element by element. Used by tests and the
    // wire; business comparisons go through the conversions.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    struct DateVal {
        double value;
        bool operator==(const DateVal& o) const { return value == o.value; }
    };
    // The alternatives are in VarType order, so index() is the kind.
    using Storage = std::variant<std::monostate, NullTag, bool, std::int32_t, std::int64_t, double,
                                 std::string, DateVal, std::shared_ptr<const Bytes>,
                                 std::shared_ptr<VariantArray>>;
    Storage v_;
    VariantArray& mutableArray();   // copy on write
    const VariantArray& constArray() const;
};

// The class library's free functions.
inline bool VarIsNull(const Variant& v) { return v.isNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.isEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.isArray(); }
inline int VarArrayLowBound(const Variant& v) { return v.lowBound(); }
inline int VarArrayHighBound(const Variant& v) { return v.highBound(); }
Variant VarArrayOf(std::vector<Variant> items);
