// Parameter lists and the parameter packet.
#include "Params.h"
#include "platform/core/StrUtils.h"
#include <string>

// Holds named, typed parameter values in an ordered list and turns that list into a Variant packet
// and back. The SetAs setters fix value and data type together, while SetValue derives a type just
// when none is known yet. Lookups by name go through IndexOf. PackageParams writes name, value,
// type code and kind code at the positions from which UnpackParams reads them, so the two must
// change together.
TParam::TParam(std::string name, TFieldType dataType, TParamType paramType, Variant value)
    : name_(std::move(name)), dataType_(dataType), paramType_(paramType), value_(std::move(value))
{
}

// The type is read before v is moved from. A type already set stays even when the value is of
// another kind: an ftInteger parameter given a text keeps ftInteger. A Null value yields
// ftUnknown, so a later value can still settle the type.
void TParam::SetValue(Variant v)
{
    if (dataType_ == TFieldType::ftUnknown)
        dataType_ = FieldTypeOfVariant(v);
    value_ = std::move(v);
}

// Unlike SetValue, the SetAs setters replace a data type that was set earlier.
void TParam::SetAsString(std::string_view s)
{
    dataType_ = TFieldType::ftString;
    value_ = Variant(std::string(s));
}

void TParam::SetAsInteger(int v)
{
    dataType_ = TFieldType::ftInteger;
    value_ = Variant(v);
}

void TParam::SetAsFloat(double v)
{
    dataType_ = TFieldType::ftFloat;
    value_ = Variant(v);
}

void TParam::SetAsBoolean(bool v)
{
    dataType_ = TFieldType::ftBoolean;
    value_ = Variant(v);
}

void TParam::SetAsDateTime(TDateTime v)
{
    dataType_ = TFieldType::ftDateTime;
    value_ = Variant::fromDate(v);
}

TFieldType FieldTypeOfVariant(const Variant& v)
{
    switch (v.type()) {
    case VarType::String: return TFieldType::ftString;
    case VarType::Int32: return TFieldType::ftInteger;
    case VarType::Int64: return TFieldType::ftLargeint;
    case VarType::Double: return TFieldType::ftFloat;
    case VarType::Boolean: return TFieldType::ftBoolean;
    case VarType::Date: return TFieldType::ftDateTime;
    case VarType::Bytes: return TFieldType::ftBlob;
    // Empty, Null and array values end here, which leaves the parameter's type open in SetValue.
    default: return TFieldType::ftUnknown;
    }
}

TParam& TParams::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

const TParam& TParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

TParam& TParams::CreateParam(TFieldType dataType, std::string name, TParamType paramType)
{
    items_.emplace_back(std::move(name), dataType, paramType, Variant::null());
    return items_.back();
}

TParam& TParams::AddParam(TParam p)
{
    items_.push_back(std::move(p));
    return items_.back();
}

// Items is called for its range check alone, because erase does none. Later parameters move down
// one index, and references or pointers taken from the list before the call must not be used
// afterwards.
void TParams::Delete(int index)
{
    Items(index);
    items_.erase(items_.begin() + index);
}

int TParams::IndexOf(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[static_cast<std::size_t>(i)].Name(), name))
            return i;
    return -1;
}

TParam* TParams::FindParam(std::string_view name)
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

const TParam* TParams::FindParam(std::string_view name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

TParam& TParams::ParamByName(std::string_view name)
{
    TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
    return *p;
}

const TParam& TParams::ParamByName(std::string_view name) const
{
    const TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
    return *p;
}

bool TParamTypes::Has(TParamType t) const
{
    switch (t) {
    case TParamType::ptUnknown: return Unknown;
    case TParamType::ptInput: return Input;
    case TParamType::ptOutput: return Output;
    case TParamType::ptInputOutput: return InputOutput;
    case TParamType::ptResult: return Result;
    }
    return false;
}

Variant PackageParams(const TParams& params, TParamTypes types)
{
    std::vector<Variant> items;
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = params[i];
        if (!types.Has(p.ParamType()))
            continue;
        Variant value = p.Value();
        // A Null BCD value stays Null instead of being converted. The type code sent along still
        // says ftBCD.
        if (p.DataType() == TFieldType::ftBCD && !value.isEmptyOrNull())
            value = Variant(value.toDouble());
        items.push_back(Variant::array({Variant(p.Name()), value, Variant(static_cast<int>(p.DataType())),
                                        Variant(static_cast<int>(p.ParamType()))}));
    }
    // UnpackParams ignores a Null packet, so packing a list of input parameters with OutputsOnly
    // leaves the receiver's list as it was.
    if (items.empty())
        return Variant::null();
    return Variant::array(std::move(items), 0);
}

void UnpackParams(const Variant& packet, TParams& target)
{
    if (!packet.isArray())
        return;
    // The list is built aside, so an invalid element further on raises its error with the target
    // still untouched.
    TParams result;
    for (const Variant& e : packet.items()) {
        if (!e.isArray() || e.count() < 2)
            throw EDatabaseError("Invalid parameter packet");
        const auto& it = e.items();
        TParam p;
        p.SetName(it[0].toString());
        if (it.size() > 2) {
            int code = it[2].toInt();
            p.SetDataType(IsKnownFieldType(code) ? static_cast<TFieldType>(code) : TFieldType::ftUnknown);
        }
        if (it.size() > 3) {
            int kind = it[3].toInt();
            p.SetParamType(kind >= 0 && kind <= 4 ? static_cast<TParamType>(kind) : TParamType::ptUnknown);
        }
        // The value goes in after the type because SetValue fills in an ftUnknown type. An element
        // of two items holding an Int32 thus becomes ftInteger; in the reverse order an unknown
        // type code would wipe out the derived type.
        p.SetValue(it[1]);
        result.AddParam(std::move(p));
    }
    target = std::move(result);
}
