// TParams and TParam: the parameter lists of procedure calls and of data
// sets (name, data type, kind, value), and the parameter packet that carries
// them over the wire as a Variant array of [name, value, data type, kind].
#pragma once
#include "DataTypes.h"
#include "platform/core/Variant.h"
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

class TParam {
public:
    TParam() = default;
    TParam(std::string name, TFieldType dataType, TParamType paramType, Variant value = {});

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType t) { dataType_ = t; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType t) { paramType_ = t; }

    const Variant& Value() const { return value_; }
    // Sets the value; when the data type is still unknown it is taken from
    // the value's kind (text gives ftString, integers ftInteger, ...).
    void SetValue(Variant v);
    void Clear() { value_ = Variant::null(); }
    bool IsNull() const { return value_.isEmptyOrNull(); }

    std::string AsString() const { return value_.toString(); }
    int AsInteger() const { return value_.toInt(); }
    double AsFloat() const { return value_.toDouble(); }
    bool AsBoolean() const { return value_.toBool(); }
    TDateTime AsDateTime() const { return value_.toDate(); }

    // Each setter also sets the matching data type.
    void SetAsString(std::string_view s);
    void SetAsInteger(int v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(TDateTime v);

    bool operator==(const TParam&) const = default;

private:
    std::string name_;
    TFieldType dataType_ = TFieldType::ftUnknown;
    TParamType paramType_ = TParamType::ptUnknown;
    Variant value_;
};

// The data type the class library gives a value: String -> ftString,
// Int32 -> ftInteger, Int64 -> ftLargeint, Double -> ftFloat, Boolean ->
// ftBoolean, Date -> ftDateTime, Bytes -> ftBlob, anything else ftUnknown.
TFieldType FieldTypeOfVariant(const Variant& v);

class TParams {
public:
    TParams() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // References stay valid while parameters are added.
    TParam& Items(int index);                   // EListError outside 0 .. Count-1
    const TParam& Items(int index) const;
    TParam& operator[](int index) { return Items(index); }
    const TParam& operator[](int index) const { return Items(index); }

    TParam& CreateParam(TFieldType dataType, std::string name, TParamType paramType);
    TParam& AddParam(TParam p);
    void Delete(int index);
    void Clear() { items_.clear(); }

    // Names compare without regard to case; the first match wins.
    TParam* FindParam(std::string_view name);
    const TParam* FindParam(std::string_view name) const;
    TParam& ParamByName(std::string_view name);    // EDatabaseError "Parameter 'x' not found"
    const TParam& ParamByName(std::string_view name) const;
    int IndexOf(std::string_view name) const;      // -1 when missing

    bool operator==(const TParams&) const = default;

private:
    std::deque<TParam> items_;
};

// Which parameter kinds PackageParams puts in; all five by default.
struct TParamTypes {
    bool Unknown = true, Input = true, Output = true, InputOutput = true, Result = true;
    bool Has(TParamType t) const;
    static TParamTypes OutputsOnly() { return {false, false, true, true, false}; }
};

// The parameter packet: Null when no parameter is included; otherwise an
// array (low bound 0) whose element i is the array [name, value, data type
// code, kind code]. A BCD parameter's value is put in as a double.
Variant PackageParams(const TParams& params, TParamTypes types = {});

// Reads a parameter packet into `target`, replacing its content: name from
// [0], value from [1], data type from [2] when the element has more than 2
// items, kind from [3] when it has more than 3. A packet that is Null or not
// an array leaves `target` unchanged. An element that is not an array of at
// least two items raises EDatabaseError.
void UnpackParams(const Variant& packet, TParams& target);
