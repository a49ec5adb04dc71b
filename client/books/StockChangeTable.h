// The movement table's work table, apart from any window: one row per
// goods record, numbered by the record's REC; the bill lines of a range
// are sorted into receipt and issue columns by bill type and rolled up into
// every ancestor class; the closing stock is the current stock less what
// moved after the range, and the opening is derived from it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class TClientDataSet;

namespace karst::books {

// The figures of a row, by their field names.
enum class SlotField : int {
    InitNum, InitAmount, BuyNum, BuyAmount, SaleBackNum, SaleBackAmount, ProductInNum, ProductInAmount, MoreNum,
    MoreAmount, MoveNum, MoveAmount, MovePricNum, MovePriceAmount, GetNum, GetAmount, AdjustNum, AdjustAmount,
    CommWRNum, CommWRAmount, CommSNum, CommSAmount, InNum, InAmount, SaleNum, SaleAmount, BuyBackNum, BuyBackAmount,
    ProductOutNum, ProductOutAmount, LostNum, LostAmount, MoveOutNum, MoveOutAmount, MovePricOutNum,
    MovePriceOutAmount, PresentNum, PresentAmount, AdjustOutNum, AdjustOutAmount, CommWNum, CommWAmount,
    CommSRNum, CommSRAmount, OutNum, OutAmount, Num, Amount, Count
};
inline constexpr int SlotCount = static_cast<int>(SlotField::Count);
// Field names in grid order (the order of SlotField).
const char* SlotFieldName(SlotField f);

struct TStockChangeRow {
    std::string PersonCode, FullName, Area, Unit1, Standard, Type, Id, ParId;
    int SonNum = 0;
    long long ParRec = 0;
    std::array<double, SlotCount> v{};
    double& operator[](SlotField f) { return v[static_cast<std::size_t>(f)]; }
    double operator[](SlotField f) const { return v[static_cast<std::size_t>(f)]; }
    bool Used() const { return !Id.empty(); }
};

// Which columns a bill type's line goes to: the receipt pair when the line
// adds quantity (or, without quantity, value), else the issue pair; sign +1
// adds, -1 subtracts. False for
// a bill type the table does not handle.
bool SlotsOfBillType(int billType, double num, double amount, SlotField& numSlot, SlotField& amountSlot, int& sign);

class TStockChangeTable {
public:
    // Called once for each line of a bill type the table does not handle.
    std::function<void(int billType)> OnUnknownType;
    // Digits of quantities: the unchanged test compares opening and closing
    // quantities to half a unit of the last of them.
    int QtyDigits = 4;

    // Goods records (REC, PerSonCode, FULLNAME, AREA, UNIT1, STANDARD, TYPE,
    // ID, PARID, SONNUM, PARREC): the table gets max(REC) + 2 rows.
    void LoadGoods(TClientDataSet* goods);
    // Bill lines of the range (REC, Biltype, Num, Amount).
    void AddMovements(TClientDataSet* lines);
    // Lines after the range (REC, Num, AMount): taken off the closing stock.
    void SubtractLater(TClientDataSet* lines);
    // Current stock (REC, Num, Amount): added to the closing stock.
    void AddCurrent(TClientDataSet* stock);
    // Receipt and issue totals, and the opening derived from the closing.
    void Finish();

    // The rows shown for an id: tree mode the children of `id`; list mode
    // the goods at every depth under it ("00000": every goods). Rows whose
    // closing quantity equals their opening are left out with hideUnchanged.
    std::vector<const TStockChangeRow*> Rows(const std::string& id, bool listMode, bool hideUnchanged) const;

    const std::vector<TStockChangeRow>& All() const { return rows_; }
    const TStockChangeRow* ByRec(long long rec) const;

private:
    // Applies `f` to the row and every ancestor; a chain that runs back into
    // itself (a broken tree) ends the walk.
    template <class F> void walkUp(long long rec, F f);
    std::vector<TStockChangeRow> rows_;
};

// Fills the table from the server for a warehouse (empty: all) and a date
// range: the goods, the lines of the range, the lines after it and the
// current stock, then the totals.
void CalcStockMovements(TStockChangeTable& table, const std::string& sid, const std::string& begin,
                        const std::string& end);

} // namespace karst::books
