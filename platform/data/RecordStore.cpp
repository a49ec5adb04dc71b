// Column-wise record storage of the client data set.
#include "RecordStore.h"
#include "platform/core/Exceptions.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Stores records as parallel arrays, one ColumnData per column, with a null flag and a value slot
// per record. The column's kind decides which value array is used. Setters clear the null flag,
// and a value of another kind is handed on among SetValue, SetText, SetInt and SetFloat until it
// reaches the column's own kind. The arrays in use must keep count_ entries, because cell access
// indexes them unchecked. Text is appended to the column's arena, and its slot packs the offset
// above a 28-bit length.
constexpr int kLenBits = 28;
constexpr std::uint64_t kLenMask = (std::uint64_t(1) << kLenBits) - 1;

// Tells GetValue which Text-kind columns to return as Bytes rather than as a string; both are
// stored alike in the arena.
bool isBinaryType(TFieldType t)
{
    return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftBytes ||
           t == TFieldType::ftVarBytes;
}

std::int64_t roundToInt(double v)
{
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        throw EConvertError("Value out of range for an integer field");
    return static_cast<std::int64_t>(std::llround(v));
}

} // namespace

TRecordStore::ColumnData TRecordStore::makeColumn(TStorageKind kind)
{
    ColumnData c;
    c.kind = kind;
    return c;
}

// resize fills just the added slots, so existing cells keep their values and new ones start as
// Null. n must not be below the current size, or records would be cut off.
void TRecordStore::growColumn(ColumnData& c, std::size_t n)
{
    c.nulls.resize(n, 1);
    switch (c.kind) {
    case TStorageKind::Int: c.ints.resize(n, 0); break;
    case TStorageKind::Bool: c.bools.resize(n, 0); break;
    case TStorageKind::Float: c.floats.resize(n, 0.0); break;
    case TStorageKind::Text: c.texts.resize(n, 0); break;
    }
}

void TRecordStore::Reset(std::vector<TColumnDesc> columns)
{
    // Column buffers of the same kind are reused with their capacity, so
    // that reopening a data set does not touch fresh memory again.
    std::vector<ColumnData> old;
    // cols_ is left empty here, and the loop then appends one entry per descriptor so that both
    // vectors share the same column index.
    old.swap(cols_);
    columns_ = std::move(columns);
    cols_.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        TStorageKind kind = StorageKindOf(columns_[i].DataType);
        ColumnData c = makeColumn(kind);
        for (auto& o : old) {
            if (o.kind == kind && (o.nulls.capacity() > 0 || o.arena.capacity() > 0)) {
                c = std::move(o);
                o = makeColumn(kind);
                clearColumn(c);
                break;
            }
        }
        cols_.push_back(std::move(c));
    }
    count_ = 0;
}

void TRecordStore::clearColumn(ColumnData& c)
{
    c.nulls.clear();
    c.ints.clear();
    c.bools.clear();
    c.floats.clear();
    c.texts.clear();
    c.arena.clear();
}

void TRecordStore::ClearRecords()
{
    for (auto& c : cols_)
        clearColumn(c);
    count_ = 0;
}

// Destroying the ColumnData entries frees their buffers, whereas clearColumn empties the vectors
// and leaves their capacity in place.
void TRecordStore::Release()
{
    columns_.clear();
    cols_.clear();
    count_ = 0;
}

int TRecordStore::AddColumn(TColumnDesc column)
{
    // The new column is grown to count_ before it is added, so existing record numbers are valid
    // in it at once.
    ColumnData c = makeColumn(StorageKindOf(column.DataType));
    growColumn(c, count_);
    columns_.push_back(std::move(column));
    cols_.push_back(std::move(c));
    return static_cast<int>(cols_.size()) - 1;
}

const TColumnDesc& TRecordStore::Column(int col) const
{
    if (col < 0 || col >= ColumnCount())
        throw EListError("Column index out of bounds (" + std::to_string(col) + ")");
    return columns_[col];
}

// Sets aside capacity without adding records. The arena is left out, since the record count says
// nothing about text lengths.
void TRecordStore::Reserve(std::size_t records)
{
    for (auto& c : cols_) {
        c.nulls.reserve(records);
        switch (c.kind) {
        case TStorageKind::Int: c.ints.reserve(records); break;
        case TStorageKind::Bool: c.bools.reserve(records); break;
        case TStorageKind::Float: c.floats.reserve(records); break;
        case TStorageKind::Text: c.texts.reserve(records); break;
        }
    }
}

// Each column gets a null flag and a placeholder in its value array, so the new number indexes
// both. The number returned is the count before the increment.
TRecordStore::RecId TRecordStore::AddRecord()
{
    if (count_ == std::numeric_limits<std::uint32_t>::max() - 1)
        throw EListError("Too many records");
    for (auto& c : cols_) {
        c.nulls.push_back(1);
        switch (c.kind) {
        case TStorageKind::Int: c.ints.push_back(0); break;
        case TStorageKind::Bool: c.bools.push_back(0); break;
        case TStorageKind::Float: c.floats.push_back(0.0); break;
        case TStorageKind::Text: c.texts.push_back(0); break;
        }
    }
    return count_++;
}

TRecordStore::RecId TRecordStore::AddRecords(std::uint32_t n)
{
    // Subtracting on this side avoids the wraparound that count_ + n could have in 32 bits. With
    // 10 records present, n may be at most 4294967284.
    if (n > std::numeric_limits<std::uint32_t>::max() - 1 - count_)
        throw EListError("Too many records");
    const RecId first = count_;
    for (auto& c : cols_)
        growColumn(c, static_cast<std::size_t>(count_) + n);
    count_ += n;
    return first;
}

// The null flag is not consulted, here or in GetFloat and GetText; callers that care about Null
// must ask IsNull first. A Text column gives 0.
std::int64_t TRecordStore::GetInt(RecId rec, int col) const
{
    const ColumnData& c = cols_[col];
    switch (c.kind) {
    case TStorageKind::Int: return c.ints[rec];
    case TStorageKind::Bool: return c.bools[rec];
    case TStorageKind::Float: return static_cast<std::int64_t>(c.floats[rec]);
    case TStorageKind::Text: break;
    }
    return 0;
}

double TRecordStore::GetFloat(RecId rec, int col) const
{
    const ColumnData& c = cols_[col];
    switch (c.kind) {
    case TStorageKind::Int: return static_cast<double>(c.ints[rec]);
    case TStorageKind::Bool: return c.bools[rec];
    case TStorageKind::Float: return c.floats[rec];
    case TStorageKind::Text: break;
    }
    return 0.0;
}

// The view points into the arena, so adding text to the same column or clearing it can leave the
// view dangling. A slot of 0 means offset 0 and length 0, which reads as an empty text.
std::string_view TRecordStore::GetText(RecId rec, int col) const
{
    const ColumnData& c = cols_[col];
    if (c.kind != TStorageKind::Text)
        return {};
    std::uint64_t ref = c.texts[rec];
    std::size_t len = static_cast<std::size_t>(ref & kLenMask);
    std::size_t off = static_cast<std::size_t>(ref >> kLenBits);
    return std::string_view(c.arena.data() + off, len);
}

Variant TRecordStore::GetValue(RecId rec, int col) const
{
    const ColumnData& c = cols_[col];
    // The flag must be tested first, because SetNull leaves the former value in its slot.
    if (c.nulls[rec])
        return Variant::null();
    TFieldType t = columns_[col].DataType;
    switch (c.kind) {
    case TStorageKind::Int: {
        std::int64_t v = c.ints[rec];
        // Outside ftLargeint the Variant kind depends on the value: 5 comes back as Int32,
        // 3000000000 as Int64.
        if (t == TFieldType::ftLargeint || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return Variant(static_cast<long long>(v));
        return Variant(static_cast<int>(v));
    }
    case TStorageKind::Bool: return Variant(c.bools[rec] != 0);
    case TStorageKind::Float:
        if (IsDateFieldType(t))
            return Variant::fromDate(c.floats[rec]);
        return Variant(c.floats[rec]);
    case TStorageKind::Text: {
        std::string_view s = GetText(rec, col);
        if (isBinaryType(t))
            return Variant(Bytes(s.begin(), s.end()));
        return Variant(std::string(s));
    }
    }
    return Variant::null();
}

void TRecordStore::SetNull(RecId rec, int col)
{
    cols_[col].nulls[rec] = 1;
}

void TRecordStore::SetInt(RecId rec, int col, std::int64_t v)
{
    ColumnData& c = cols_[col];
    switch (c.kind) {
    case TStorageKind::Int: c.ints[rec] = v; break;
    case TStorageKind::Bool: c.bools[rec] = v != 0; break;
    case TStorageKind::Float: c.floats[rec] = static_cast<double>(v); break;
    case TStorageKind::Text: {
        std::string s = std::to_string(v);
        // SetText stores the digits and clears the null flag itself, hence the return.
        SetText(rec, col, s);
        return;
    }
    }
    c.nulls[rec] = 0;
}

void TRecordStore::SetBool(RecId rec, int col, bool v)
{
    ColumnData& c = cols_[col];
    if (c.kind == TStorageKind::Text) {
        SetText(rec, col, v ? "True" : "False");
        return;
    }
    SetInt(rec, col, v ? 1 : 0);
}

void TRecordStore::SetFloat(RecId rec, int col, double v)
{
    ColumnData& c = cols_[col];
    switch (c.kind) {
    // roundToInt may throw before anything is assigned, in which case the cell keeps its old value
    // and null flag.
    case TStorageKind::Int: c.ints[rec] = roundToInt(v); break;
    case TStorageKind::Bool: c.bools[rec] = v != 0.0; break;
    case TStorageKind::Float: c.floats[rec] = v; break;
    case TStorageKind::Text: SetValue(rec, col, Variant(v)); return;
    }
    c.nulls[rec] = 0;
}

void TRecordStore::SetText(RecId rec, int col, std::string_view v)
{
    ColumnData& c = cols_[col];
    if (c.kind != TStorageKind::Text) {
        SetValue(rec, col, Variant(v));
        return;
    }
    if (v.size() > MaxCellBytes)
        throw EConvertError("Value too long for field '" + columns_[col].Name + "'");
    std::size_t off = c.arena.size();
    // The offset has 36 bits in the slot. The subtraction cannot go below zero because the length
    // was limited just above. Both checks come before the append, so a refused text changes
    // nothing.
    if (off > (std::numeric_limits<std::uint64_t>::max() >> kLenBits) - v.size())
        throw EConvertError("Field storage exhausted");
    c.arena.append(v.data(), v.size());
    // For example, a text of 3 bytes placed at offset 5 is stored as 5 * 268435456 + 3 =
    // 1342177283. Overwriting a cell appends again and leaves the old bytes in the arena, so the
    // offsets of other cells stay valid.
    c.texts[rec] = (static_cast<std::uint64_t>(off) << kLenBits) | static_cast<std::uint64_t>(v.size());
    c.nulls[rec] = 0;
}

void TRecordStore::SetValue(RecId rec, int col, const Variant& v)
{
    if (v.isEmptyOrNull()) {
        SetNull(rec, col);
        return;
    }
    ColumnData& c = cols_[col];
    TFieldType t = columns_[col].DataType;
    switch (c.kind) {
    case TStorageKind::Int:
        // A double takes the way through SetFloat to be rounded and range-checked, so 2.5 is
        // stored as 3.
        if (v.type() == VarType::Double)
            SetFloat(rec, col, v.asDouble());
        else if (v.type() == VarType::Int32 || v.type() == VarType::Int64)
            SetInt(rec, col, v.asInt());
        else
            SetInt(rec, col, v.toInt64());
        return;
    case TStorageKind::Bool:
        SetBool(rec, col, v.toBool());
        return;
    case TStorageKind::Float:
        // Text meant for a date column is read as a date; for other Float columns it has to
        // convert as a number.
        if (IsDateFieldType(t) && v.type() == VarType::String)
            SetFloat(rec, col, v.toDate());
        else
            SetFloat(rec, col, v.toDouble());
        return;
    case TStorageKind::Text:
        if (v.type() == VarType::String) {
            SetText(rec, col, v.asString());
        } else if (v.type() == VarType::Bytes) {
            const Bytes& b = v.asBytes();
            // The bytes are passed with their length, so zero bytes inside a blob are kept.
            SetText(rec, col, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        } else {
            SetText(rec, col, v.toString());
        }
        return;
    }
}

// Counts capacity rather than size, so buffers kept after ClearRecords are still included. Column
// descriptors are not counted.
std::size_t TRecordStore::MemoryUsed() const
{
    std::size_t n = 0;
    for (const auto& c : cols_) {
        n += c.nulls.capacity() + c.ints.capacity() * 8 + c.bools.capacity() + c.floats.capacity() * 8 +
             c.texts.capacity() * 8 + c.arena.capacity();
    }
    return n;
}
