// TRecordStore: the records of a client data set, held column by column
// (a null flag and a typed value per cell; texts and blobs in one byte arena
// per column). Records are numbered from 0 in the order they were added and
// keep their number for life, so that views, bookmarks and the change log can
// refer to them. Decoders fill a store directly, without building Variants.
#pragma once
#include "DataTypes.h"
#include "platform/core/Variant.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRecordStore {
public:
    using RecId = std::uint32_t;

    TRecordStore() = default;
    explicit TRecordStore(std::vector<TColumnDesc> columns) { Reset(std::move(columns)); }

    // Replaces the columns and drops every record (buffers are kept for reuse).
    void Reset(std::vector<TColumnDesc> columns);
    // Drops every record, keeps the columns and their buffers.
    void ClearRecords();
    // Drops everything and gives the memory back.
    void Release();
    // Adds a column holding Null in every existing record; returns its index.
    int AddColumn(TColumnDesc column);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const TColumnDesc& Column(int col) const;
    const std::vector<TColumnDesc>& Columns() const { return columns_; }
    TStorageKind Kind(int col) const { return cols_[col].kind; }

    std::uint32_t RecordCount() const { return count_; }
    void Reserve(std::size_t records);
    // Adds a record whose cells are all Null and returns its number.
    RecId AddRecord();
    // Adds n such records at once; returns the number of the first.
    RecId AddRecords(std::uint32_t n);

    // Cell access. rec and col must be in range (checked by the callers).
    bool IsNull(RecId rec, int col) const { return cols_[col].nulls[rec] != 0; }
    std::int64_t GetInt(RecId rec, int col) const;      // Int and Bool kinds; Float truncated
    double GetFloat(RecId rec, int col) const;          // Float, Int and Bool kinds
    std::string_view GetText(RecId rec, int col) const; // Text kind
    // Longest text or blob one cell can hold (256 MiB - 1).
    static constexpr std::size_t MaxCellBytes = (std::size_t(1) << 28) - 1;
    // The cell as a Variant of the column's natural kind: Int32 (Int64 for
    // ftLargeint or values beyond 32 bits), Boolean, Double, Date for the
    // date kinds, String for texts, Bytes for blobs; Null when null.
    Variant GetValue(RecId rec, int col) const;

    void SetNull(RecId rec, int col);
    void SetInt(RecId rec, int col, std::int64_t v);    // Int/Bool/Float kinds
    void SetBool(RecId rec, int col, bool v);           // Bool/Int/Float kinds
    void SetFloat(RecId rec, int col, double v);        // Float kind (Int kinds round)
    void SetText(RecId rec, int col, std::string_view v);  // Text kind
    // Converts the value to the column's kind (EConvertError when it does
    // not convert); Null and Empty set the cell to Null.
    void SetValue(RecId rec, int col, const Variant& v);

    // Decoder fast paths: the column's kind must be the one named (Int,
    // Bool, Float, Text); no conversion, no check.
    void PutInt(RecId rec, int col, std::int64_t v)
    {
        ColumnData& c = cols_[static_cast<std::size_t>(col)];
        c.ints[rec] = v;
        c.nulls[rec] = 0;
    }
    void PutBool(RecId rec, int col, bool v)
    {
        ColumnData& c = cols_[static_cast<std::size_t>(col)];
        c.bools[rec] = v ? 1 : 0;
        c.nulls[rec] = 0;
    }
    void PutFloat(RecId rec, int col, double v)
    {
        ColumnData& c = cols_[static_cast<std::size_t>(col)];
        c.floats[rec] = v;
        c.nulls[rec] = 0;
    }

    // Bytes held by the cells (arenas included); for measurements.
    std::size_t MemoryUsed() const;

private:
    struct ColumnData {
        TStorageKind kind = TStorageKind::Text;
        std::vector<std::uint8_t> nulls;
        std::vector<std::int64_t> ints;     // Int
        std::vector<std::uint8_t> bools;    // Bool
        std::vector<double> floats;         // Float
        std::vector<std::uint64_t> texts;   // Text: arena offset << 28 | length
        std::string arena;                  // Text bytes
    };
    static ColumnData makeColumn(TStorageKind kind);
    static void clearColumn(ColumnData& c);
    void growColumn(ColumnData& c, std::size_t n);

    std::vector<TColumnDesc> columns_;
    std::vector<ColumnData> cols_;
    std::uint32_t count_ = 0;
};
