/*
 * Turns detail rows into two grouped tables, one of depreciation amounts and one of work
 * quantities. Both fills run the same way: a counting pass sizes the grid, then a second pass
 * writes rows top down while it sums the current asset, and the asset is closed when the ID
 * changes or the data ends. Two small helpers read fields and write cells by name and remember
 * their lookups. Rows of one asset must be adjacent, since an ID that comes back later opens a new
 * group.
 */
#include "AssetQueryRows.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <map>
#include <string>

namespace karst::assets {
namespace {

std::string assetQueryAmount(double v)
{
    std::string s;
    AmountToStr(s, v);
    return s;
}

std::string assetQueryQty(double v)
{
    std::string s;
    QtyToStr(s, v);
    return s;
}

// Field values of the current record by name, the fields looked up once.
class AssetQueryFields {
public:
    explicit AssetQueryFields(TClientDataSet* ds) : ds_(ds) {}
    std::string Text(const char* name)
    {
        TField* f = field(name);
        return f && !f->IsNull() ? f->AsString() : std::string();
    }
    // A missing, Null or unreadable value counts as 0, so the sums need no checks of their own.
    double Num(const char* name) { return StrToFloatDef(Trim(Text(name)), 0); }

private:
    // Remembers the result even when the field is missing, so an absent name is searched once and
    // reads as "" from then on. A TField follows the data set's cursor, so one object serves the
    // whole loop, as long as the data set keeps its fields.
    TField* field(const char* name)
    {
        auto it = fields_.find(name);
        if (it == fields_.end())
            it = fields_.emplace(name, ds_->FindField(name)).first;
        return it->second;
    }
    TClientDataSet* ds_;
    // The transparent comparator lets find take the const char* without building a string for each
    // cell.
    std::map<std::string, TField*, std::less<>> fields_;
};

// Writes cells by column name; the columns are looked up once, and each
// row written gets its number in "FIX".
class AssetRowWriter {
public:
    explicit AssetRowWriter(TVibGrid* grid) : grid_(grid) { fix_ = grid->Columns->ColumnIndex("FIX"); }
    // Grows the grid when needed and skips the value when the column is absent. Rows must be
    // written top down: "FIX" is filled the first time a row passes the highest numbered one, so
    // writing row 5 straight after row 3 would leave row 4 without a number even if it were filled
    // later.
    void Set(const char* name, int row, const std::string& value)
    {
        auto it = cols_.find(name);
        if (it == cols_.end())
            it = cols_.emplace(name, grid_->Columns->ColumnIndex(name)).first;
        if (row >= grid_->RowCount)
            grid_->RowCount = row + 1;
        if (row > numbered_) {
            if (fix_ >= 0)
                grid_->SetCellAt(fix_, row, std::to_string(row));
            numbered_ = row;
        }
        if (it->second >= 0)
            grid_->SetCellAt(it->second, row, value);
    }

private:
    TVibGrid* grid_;
    int fix_ = -1;
    // Starting at 0 keeps row 0 unnumbered; the first data row shows 1.
    int numbered_ = 0;
    std::map<std::string, int, std::less<>> cols_;
};

// The rows a grouped table writes: per asset its first row, one row per
// further period row, and `extra` rows after each asset; so that the grid
// is sized once.
int assetQueryRowsNeeded(TClientDataSet* rows, int extra)
{
    int n = 0;
    std::string last;
    bool open = false;
    AssetQueryFields f(rows);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const std::string id = Trim(f.Text("ID"));
        // `open` tells the very first row from a continued asset; without it a blank first ID
        // would equal the empty `last` and lose its opening row.
        if (!open || id != last) {
            // With `extra` 2 and periods 1, 2 and 3, the first row counts 1 + 2 + 1 = 4 and the
            // others 1 each: 6 rows, being the opening, three periods and two totals.
            n += 1 + extra + (f.Num("Period") > 0 ? 1 : 0);
            last = id;
            open = true;
        } else {
            ++n;
        }
    }
    // The fills read on from the current record, so a cursor left at the end would give them no
    // rows.
    rows->First();
    return n;
}

} // namespace

// Keeps two sums per asset: `year` adds the amounts, `total` adds the opening AddUpAmount as well.
// An opening of 100 with two periods of 10 ends in 20 and 120.
void FillDepreciationTable(TClientDataSet* rows, TVibGrid* grid)
{
    grid->ClearRows();
    rows->First();
    // Without rows the grid stays cleared; the totals after the loop need an asset to belong to.
    if (rows->Eof())
        return;
    grid->RowCount = assetQueryRowsNeeded(rows, 2) + 1;
    AssetRowWriter w(grid);
    AssetQueryFields f(rows);
    auto queryCell = [&w](TVibGrid*, const char* name, int row, const std::string& value) { w.Set(name, row, value); };
    int n = 1;
    double year = 0, total = 0;
    std::string lastId;
    bool open = false;
    for (; !rows->Eof(); rows->Next()) {
        const std::string id = Trim(f.Text("ID"));
        const double amount = f.Num("Amount");
        const int period = static_cast<int>(f.Num("Period"));
        if (open && id == lastId) {
            queryCell(grid, "Period", n, f.Text("Period"));
            queryCell(grid, "Amount", n, f.Text("Amount"));
            queryCell(grid, "MonthRate", n, f.Text("MonthRate"));
            year += amount;
            total += amount;
            ++n;
            continue;
        }
        // Closes the previous asset before the new one writes anything, and clears both sums so
        // that nothing carries over.
        if (open) {
            queryCell(grid, "Period", n, "本年累计折旧");
            queryCell(grid, "Amount", n, assetQueryAmount(year));
            queryCell(grid, "Period", n + 1, "总累计折旧");
            queryCell(grid, "Amount", n + 1, assetQueryAmount(total));
            n += 2;
            year = 0;
            total = 0;
        }
        // The asset's own data goes on its opening row only; period rows leave these cells blank.
        for (const char* name : {"PerSoncode", "FullName", "Date", "PreMonth", "Evermonth", "OriAmount"})
            queryCell(grid, name, n, f.Text(name));
        queryCell(grid, "Period", n, "期初");
        queryCell(grid, "Amount", n, f.Text("AddUpAmount"));
        ++n;
        // The first record holds both the opening and the first period. With a period of 0 only
        // the opening row is written, though the amount still enters the sums below.
        if (period > 0) {
            queryCell(grid, "Period", n, f.Text("Period"));
            queryCell(grid, "Amount", n, f.Text("Amount"));
            queryCell(grid, "MonthRate", n, f.Text("MonthRate"));
            ++n;
        }
        year += amount;
        total += f.Num("AddUpAmount") + amount;
        lastId = id;
        open = true;
    }
    // No further ID change closes the last asset, so its totals are written here.
    queryCell(grid, "Period", n, "本年累计");
    queryCell(grid, "Amount", n, assetQueryAmount(year));
    queryCell(grid, "Period", n + 1, "总累计折旧");
    queryCell(grid, "Amount", n + 1, assetQueryAmount(total));
    grid->RowCount = n + 3;
}

// Same grouping as the depreciation table, with one closing row. `running` starts from INum,
// `year` leaves it out: INum 50 with Num 5 and 7 shows 55 and 62 in NumTotal and 12 in the
// subtotal.
void FillWorkTable(TClientDataSet* rows, TVibGrid* grid)
{
    grid->ClearRows();
    rows->First();
    if (rows->Eof())
        return;
    grid->RowCount = assetQueryRowsNeeded(rows, 1) + 1;
    AssetRowWriter w(grid);
    AssetQueryFields f(rows);
    auto queryCell = [&w](TVibGrid*, const char* name, int row, const std::string& value) { w.Set(name, row, value); };
    int n = 1;
    double running = 0, year = 0;
    std::string lastId;
    bool open = false;
    for (; !rows->Eof(); rows->Next()) {
        const std::string id = Trim(f.Text("ID"));
        const double num = f.Num("Num");
        const int period = static_cast<int>(f.Num("Period"));
        if (open && id == lastId) {
            queryCell(grid, "Period", n, f.Text("Period"));
            queryCell(grid, "Num", n, f.Text("Num"));
            // Added before NumTotal is written, so the running total includes this row's own work.
            running += num;
            queryCell(grid, "NumTotal", n, assetQueryQty(running));
            year += num;
            ++n;
            continue;
        }
        if (open) {
            queryCell(grid, "FullName", n, "小计");
            queryCell(grid, "Num", n, assetQueryAmount(year));
            ++n;
            running = 0;
            year = 0;
        }
        queryCell(grid, "PerSoncode", n, f.Text("PerSoncode"));
        queryCell(grid, "FullName", n, f.Text("FullName"));
        // The asset's total work fills its 工作总量 column.
        queryCell(grid, "PreMonth", n, f.Text("PreMonth"));
        queryCell(grid, "Period", n, "期初");
        queryCell(grid, "Num", n, f.Text("INum"));
        running += num + f.Num("INum");
        ++n;
        if (period > 0) {
            queryCell(grid, "Period", n, f.Text("Period"));
            queryCell(grid, "Num", n, f.Text("Num"));
            queryCell(grid, "NumTotal", n, assetQueryQty(running));
            ++n;
        }
        year += num;
        lastId = id;
        open = true;
    }
    queryCell(grid, "FullName", n, "小计");
    queryCell(grid, "Num", n, assetQueryAmount(year));
    // The last subtotal is on row n, so n + 1 rows end the grid right there.
    grid->RowCount = n + 1;
}

} // namespace karst::assets
