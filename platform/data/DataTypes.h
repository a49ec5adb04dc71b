// Field types, parameter kinds and column descriptions shared by data
// packets, parameter lists and the client data set. The numeric values of
// TFieldType and TParamType are the codes that travel in parameter packets,
// so they keep the class library's numbering.
#pragma once
#include "platform/core/Exceptions.h"
#include <cstdint>
#include <string>
#include <string_view>

enum class TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
};

// Parameter direction: 0 unknown, 1 input, 2 output, 3 input and output,
// 4 the procedure's return value.
enum class TParamType : int {
    ptUnknown = 0,
    ptInput = 1,
    ptOutput = 2,
    ptInputOutput = 3,
    ptResult = 4,
};

// How a field's values are held in memory.
enum class TStorageKind : std::uint8_t {
    Int,     // Smallint, Integer, Word, AutoInc, Largeint
    Bool,    // Boolean
    Float,   // Float, Currency, BCD, Date, Time, DateTime (days as a double)
    Text,    // String, FixedChar, WideString, Memo, FmtMemo, Blob, Graphic, Bytes, VarBytes, Unknown
};

TStorageKind StorageKindOf(TFieldType t);
bool IsKnownFieldType(int code);
const char* FieldTypeName(TFieldType t);
bool IsNumericFieldType(TFieldType t);   // integer, float, currency and BCD kinds
bool IsTextFieldType(TFieldType t);      // string, fixed char, wide string, memo
bool IsBlobFieldType(TFieldType t);      // blob, graphic, bytes, var bytes, memo, fmt memo
bool IsDateFieldType(TFieldType t);      // date, time, date-time

// One column of a data packet (and one field definition of a data set).
struct TColumnDesc {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;        // characters for texts; 0 when not limited
    int Precision = 0;   // digits for BCD; 0 otherwise
    bool ReadOnly = false;

    bool operator==(const TColumnDesc&) const = default;
};

// Errors of data sets, fields, parameters and packets (an unknown field, a
// data set in the wrong state, a filter that does not parse, a malformed
// packet). The message is what the operator sees.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
