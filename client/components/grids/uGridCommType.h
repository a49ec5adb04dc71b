// The column model of the program's own grids: an ordered list of columns
// keyed by field name that decides titles, widths, alignment, fixed columns,
// visibility, number formats, totals and red display, and the per-workstation
// column layout file "Ktxcfg.dat" that keeps the operator's titles, widths,
// order, fixed columns and alignment of the list grids.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringKarstGrid;
class TStringList;

using TColKind = std::uint8_t;

namespace colkind {
inline constexpr TColKind Text = 0, Qty = 1, Amount = 2, Price = 3, Other = 4, Integer = 5,
                          Date = 6, Float8 = 7, YesNo = 8, Rate = 9, Discount = 10, TaxRate = 11;
}

// Number formats indexed by the count of decimals 0..8; entry 8 is the scan
// format of the grids' tolerant number reads.
extern const char* const DecimalsFormats[9];

// True for kinds that the model aligns to the left (text, 4, date, yes/no, rate).
bool KindAlignsLeft(TColKind kind);

class TGridColumn {
public:
    std::string FieldName;
    std::string Caption = "  ";
    std::string Title = "  ";
    std::int32_t Width = 40;
    bool Fixed = false;
    bool Visible = true;
    std::int32_t Order = -1;
    std::int32_t Group = -1;
    TColKind Kind = 0;
    std::int32_t Decimals = -1;
    std::uint8_t Alignment = 0;
    bool SpareFlag = false;
    bool Sum = false;
    bool InDataSet = false;
    bool ReadOnly = true;
    std::string ColValue;
    bool Required = false;
    bool RedColumn = false;
    std::uint8_t ExtraFlag = 0;
    double Total = 0;
    std::int32_t LookupState = 0;
    std::string BoolText;

    void SetCaption(std::string_view text);
    void SetKind(TColKind kind);
    void SetSum(bool flag);
    int GetDecimals() const { return Decimals < 0 ? 0 : Decimals; }
    void Assign(const TGridColumn& other);
};

class TColumns {
public:
    TColumns() = default;
    TColumns(const TColumns&) = delete;
    TColumns& operator=(const TColumns&) = delete;

    std::int32_t QtyDigits = 0, PriceDigits = 0, AmountDigits = 0;
    std::int32_t DefaultWidth = 0;
    bool ShowNotFound = false;
    std::string LayoutKey;
    TStringKarstGrid* Grid = nullptr;
    std::string LocateText, LocateField;
    std::int32_t LocateScope = 0;
    bool LocateFirst = false;
    std::string FilterField, FilterFrom, FilterTo;
    std::int32_t FilterScope = 0;
    bool FilterRestore = false, FilterActive = false;

    // List access (index i of the model is column i of the grid).
    int Count() const { return static_cast<int>(Cols.size()); }
    const std::string& Strings(int i) const { return Cols.at(static_cast<std::size_t>(i))->FieldName; }
    void Clear() { Cols.clear(); }

    int AddColumn(std::string_view name, std::string_view caption, TColKind kind, int decimals,
                  int width, bool visible);
    int AddGridColumn(std::unique_ptr<TGridColumn> column);
    // Appends a column as it is (its order and decimals untouched).
    void AppendColumn(std::unique_ptr<TGridColumn> column);
    int FindColumn(std::string_view name) const;   // reports when ShowNotFound
    int ColumnIndex(std::string_view name) const;  // never reports
    TGridColumn* GetGridColumn(int index) const;
    TGridColumn* ByName(std::string_view name) const;  // lookup without report; nullptr

    bool GetVisible(std::string_view name) const;
    bool GetVisibleAt(int index) const;
    bool GetSum(std::string_view name) const;
    TColKind GetKind(std::string_view name) const;
    int GetDecimals(std::string_view name) const;
    int GetGroup(std::string_view name) const;
    bool GroupRange(int group, int& first, int& last) const;

    void SetCaption(std::string_view name, std::string_view text);
    void SetWidth(std::string_view name, int width);
    void SetKind(std::string_view name, TColKind kind);
    void SetSum(std::string_view name, bool flag);
    void SetGroup(std::string_view name, int group);
    void SetFixed(std::string_view name, bool flag);
    void SetRedColumn(std::string_view name, bool flag);
    void SetRequired(std::string_view name, bool flag);
    void SetReadOnly(std::string_view name, bool flag);
    void SetExtraFlag(std::string_view name, std::uint8_t value);
    void SetBoolText(std::string_view name, std::string_view text);
    void SetVisible(std::string_view name, bool flag);

    bool GetInDataSet(int index) const;
    void SetInDataSet(int index, bool flag);
    std::string GetColValue(int index) const;
    void SetColValue(int index, std::string_view text);
    void ClearColValues();
    void ClearTexts(int mode);
    void ClearTotals();
    int FixedCount() const;
    int LastVisibleIndex() const;
    void GetRedColumns(TStringList& list) const;
    void AssignColumns(const TColumns& source);
    void Exchange(int index1, int index2);
    // Moves the current cell of Grid to the next row whose cell in the
    // column LocateField contains LocateText (case-sensitive), downwards or,
    // with LocateScope 2, upwards; tells the operator when none does.
    void LocateNext(bool next);

    // The layout file: the data folder's "Ktxcfg.dat" unless a path is given.
    void LoadColumnLayout();
    void SaveColumnLayout();
    void LoadColumnLayout(const std::string& path);
    void SaveColumnLayout(const std::string& path);
    static std::string LayoutFilePath();

    // One record of the layout file (UTF-8 here; GBK in the file).
    std::unique_ptr<TGridColumn> DecodeColumn(std::string_view record, bool& ok) const;
    static std::string EncodeColumn(const TGridColumn& column);

private:
    std::vector<std::unique_ptr<TGridColumn>> Cols;
    int Lookup(std::string_view name, bool report) const;
};

// The byte layout of "Ktxcfg.dat".
namespace ktxcfg {
inline constexpr std::int64_t SlotSize = 10240;
inline constexpr int KeyBytes = 255;
inline constexpr int RecordSlot = 256;
inline constexpr int RecordsOffset = 260;
inline constexpr int RecordsPerSlot = 38;   // 260 + 38 * 256 = 10,004 bytes
inline constexpr int MaxRecords = 100;
// Key of the n-th continuation block (n = 1, 2) that holds records 38 * n
// onwards of a model wider than one slot.
std::string ContinuationKey(std::string_view layoutKey, int n);
}
