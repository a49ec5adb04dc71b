// Field-type classification used by the store, the fields and the wire.
#include "DataTypes.h"

// Sorts field types into storage kinds and into overlapping families such as numeric, text, blob
// and date. StorageKindOf picks which getter of the record store fits a column, and the family
// tests then separate types that share a storage kind, as dates and plain floats do. The functions
// keep no state. A type not listed in StorageKindOf is held as Text.
TStorageKind StorageKindOf(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return TStorageKind::Int;
    case TFieldType::ftBoolean:
        return TStorageKind::Bool;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return TStorageKind::Float;
    default:
        return TStorageKind::Text;
    }
}

// Meant for a raw integer before it is cast to TFieldType. Codes 19 to 22 have no enumerator, so
// 20 is refused while 18 and 23 pass; 0 (ftUnknown) counts as known.
bool IsKnownFieldType(int code)
{
    return (code >= 0 && code <= 18) || (code >= 23 && code <= 25);
}

// Returns string literals, which the caller must not free. A value outside the enumeration drops
// out of the switch to the final return.
const char* FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftBytes: return "Bytes";
    case TFieldType::ftVarBytes: return "VarBytes";
    case TFieldType::ftAutoInc: return "AutoInc";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftGraphic: return "Graphic";
    case TFieldType::ftFmtMemo: return "FmtMemo";
    case TFieldType::ftFixedChar: return "FixedChar";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftLargeint: return "Largeint";
    }
    return "Unknown";
}

// Boolean and the date types are left out although they too are held as numbers.
bool IsNumericFieldType(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

bool IsTextFieldType(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString ||
           t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

// Memo and FmtMemo are in this family and in the text one, so code that wants binary data alone
// must also test IsTextFieldType, as CompareCells does.
bool IsBlobFieldType(TFieldType t)
{
    return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftBytes ||
           t == TFieldType::ftVarBytes || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

bool IsDateFieldType(TFieldType t)
{
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}
