// Data packets and deltas: what a provider hands to a client data set and
// what the data set sends back. A packet is typed column descriptions, rows
// of Variants (one value per column, Null for a missing value) and, for
// procedure providers, the parameter list with parameter 0 the return value.
// A delta is the change log of a data set: inserted, changed and deleted
// rows over the data set's columns.
#pragma once
#include "DataTypes.h"
#include "Params.h"
#include "platform/core/Variant.h"
#include <optional>
#include <string_view>
#include <vector>

struct TDataPacket {
    std::vector<TColumnDesc> Columns;
    std::vector<std::vector<Variant>> Rows;
    std::optional<TParams> Params;

    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }
    // Index of the first column of that name (case ignored), -1 when none.
    int IndexOfColumn(std::string_view name) const;
    // Raises EDatabaseError when a row's length differs from the column
    // count or a column has no name.
    void Validate() const;

    bool operator==(const TDataPacket&) const = default;
};

// The class library's order of update kinds.
enum class TUpdateKind : int { ukModify = 0, ukInsert = 1, ukDelete = 2 };

struct TDeltaRow {
    TUpdateKind Kind = TUpdateKind::ukInsert;
    // ukModify: both; ukInsert: NewValues only; ukDelete: OldValues only.
    std::vector<Variant> OldValues;
    std::vector<Variant> NewValues;

    bool operator==(const TDeltaRow&) const = default;
};

struct TDelta {
    std::vector<TColumnDesc> Columns;
    std::vector<TDeltaRow> Rows;

    int InsertCount() const;
    int ModifyCount() const;
    int DeleteCount() const;
    bool Empty() const { return Rows.empty(); }
    // Raises EDatabaseError when a row's value lists do not match the
    // column count for its kind.
    void Validate() const;

    bool operator==(const TDelta&) const = default;
};
