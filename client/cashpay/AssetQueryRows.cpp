#include "AssetQueryRows.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

namespace karst::assets {
namespace {

std::string queryAmount(double v)
{
    std::string s;
    AmountToStr(s, v);
    return s;
}

std::string queryQty(double v)
{
    std::string s;
    QtyToStr(s, v);
    return s;
}

double queryNumber(TClientDataSet* ds, const char* name) { return StrToFloatDef(Trim(AssetField(ds, name)), 0); }

void queryFix(TVibGrid* grid, int row)
{
    if (row >= grid->RowCount)
        grid->RowCount = row + 1;
    grid->SetCellByName("FIX", row, std::to_string(row));
}

void queryCell(TVibGrid* grid, const char* name, int row, const std::string& value)
{
    queryFix(grid, row);
    grid->SetCellByName(name, row, value);
}

} // namespace

void FillDepreciationTable(TClientDataSet* rows, TVibGrid* grid)
{
    grid->ClearRows();
    rows->First();
    if (rows->Eof())
        return;
    int n = 1;
    double year = 0, total = 0;
    std::string lastId;
    bool open = false;
    for (; !rows->Eof(); rows->Next()) {
        const std::string id = Trim(AssetField(rows, "ID"));
        const double amount = queryNumber(rows, "Amount");
        const int period = static_cast<int>(queryNumber(rows, "Period"));
        if (open && id == lastId) {
            queryCell(grid, "Period", n, AssetField(rows, "Period"));
            queryCell(grid, "Amount", n, AssetField(rows, "Amount"));
            queryCell(grid, "MonthRate", n, AssetField(rows, "MonthRate"));
            year += amount;
            total += amount;
            ++n;
            continue;
        }
        if (open) {
            queryCell(grid, "Period", n, "本年累计折旧");
            queryCell(grid, "Amount", n, queryAmount(year));
            queryCell(grid, "Period", n + 1, "总累计折旧");
            queryCell(grid, "Amount", n + 1, queryAmount(total));
            n += 2;
            year = 0;
            total = 0;
        }
        for (const char* f : {"PerSoncode", "FullName", "Date", "PreMonth", "Evermonth", "OriAmount"})
            queryCell(grid, f, n, AssetField(rows, f));
        queryCell(grid, "Period", n, "期初");
        queryCell(grid, "Amount", n, AssetField(rows, "AddUpAmount"));
        ++n;
        if (period > 0) {
            queryCell(grid, "Period", n, AssetField(rows, "Period"));
            queryCell(grid, "Amount", n, AssetField(rows, "Amount"));
            queryCell(grid, "MonthRate", n, AssetField(rows, "MonthRate"));
            ++n;
        }
        year += amount;
        total += queryNumber(rows, "AddUpAmount") + amount;
        lastId = id;
        open = true;
    }
    queryCell(grid, "Period", n, "本年累计");
    queryCell(grid, "Amount", n, queryAmount(year));
    queryCell(grid, "Period", n + 1, "总累计折旧");
    queryCell(grid, "Amount", n + 1, queryAmount(total));
    grid->RowCount = n + 3;
}

void FillWorkTable(TClientDataSet* rows, TVibGrid* grid)
{
    grid->ClearRows();
    rows->First();
    if (rows->Eof())
        return;
    int n = 1;
    double running = 0, year = 0;
    std::string lastId;
    bool open = false;
    for (; !rows->Eof(); rows->Next()) {
        const std::string id = Trim(AssetField(rows, "ID"));
        const double num = queryNumber(rows, "Num");
        const int period = static_cast<int>(queryNumber(rows, "Period"));
        if (open && id == lastId) {
            queryCell(grid, "Period", n, AssetField(rows, "Period"));
            queryCell(grid, "Num", n, AssetField(rows, "Num"));
            running += num;
            queryCell(grid, "NumTotal", n, queryQty(running));
            year += num;
            ++n;
            continue;
        }
        if (open) {
            queryCell(grid, "FullName", n, "小计");
            queryCell(grid, "Num", n, queryAmount(year));
            ++n;
            running = 0;
            year = 0;
        }
        queryCell(grid, "PerSoncode", n, AssetField(rows, "PerSoncode"));
        queryCell(grid, "FullName", n, AssetField(rows, "FullName"));
        queryCell(grid, "Period", n, "期初");
        queryCell(grid, "Num", n, AssetField(rows, "INum"));
        running += num + queryNumber(rows, "INum");
        ++n;
        if (period > 0) {
            queryCell(grid, "Period", n, AssetField(rows, "Period"));
            queryCell(grid, "Num", n, AssetField(rows, "Num"));
            queryCell(grid, "NumTotal", n, queryQty(running));
            ++n;
        }
        year += num;
        lastId = id;
        open = true;
    }
    queryCell(grid, "FullName", n, "小计");
    queryCell(grid, "Num", n, queryAmount(year));
    grid->RowCount = n + 1;
}

} // namespace karst::assets
