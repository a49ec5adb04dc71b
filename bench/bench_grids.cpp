// The column layout file and the arithmetic of one bill line.
#include "ClientDataSet.h"
#include "Forms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "uBillCalc.h"
#include "uGridCommType.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// A line whose figures agree with each other: 5 x 0.9 = 4.5 discounted price, 10 x 4.5 = 45
// discounted amount, 45 x 1.17 = 52.65 with tax, 52.65 - 45 = 7.65 tax. The taxed price 5.265 is
// given as 5.27.
TBillLineMap Line()
{
    TBillLineMap l;
    l.Declare("GID", colkind::Text, "00001");
    l.Declare("NUM", colkind::Qty, "10");
    l.Declare("PRICE", colkind::Price, "5");
    l.Declare("AMOUNT", colkind::Amount, "50");
    l.Declare("DISCOUNT", colkind::Discount, "0.9");
    l.Declare("DISCOUNTPRICE", colkind::Price, "4.5");
    l.Declare("DISCOUNTAMOUNT", colkind::Amount, "45");
    l.Declare("TAX", colkind::TaxRate, "17");
    l.Declare("TAXPRICE", colkind::Price, "5.27");
    l.Declare("TAXAMOUNT", colkind::Amount, "52.65");
    l.Declare("TAXTOTAL", colkind::Amount, "7.65");
    l.Declare("UNITRATE1", colkind::Text, "4");
    l.Declare("FZNUM", colkind::Text, "");
    return l;
}

// Target: one line recomputed in under 10 microseconds.
void BM_RecomputeBillLine(benchmark::State& state)
{
    const char* fields[] = {"NUM", "PRICE", "TAXAMOUNT", "DISCOUNTAMOUNT"};
    TBillLineMap l = Line();
    int i = 0;
    for (auto _ : state) {
        // The mask walks through the four fields in turn; it fits only because there are exactly
        // four. The same line is reused, so each call starts from the values the previous one
        // left.
        benchmark::DoNotOptimize(CalcBillLine(l, fields[i++ & 3]));
    }
}
BENCHMARK(BM_RecomputeBillLine);

void BM_LayoutSaveLoad58(benchmark::State& state)
{
    const auto path = (std::filesystem::temp_directory_path() / "bench_ktxcfg.dat").string();
    // The file name is fixed, so a file left by an earlier run is removed and the first save
    // starts without one.
    std::filesystem::remove(path);
    TColumns m;
    m.LayoutKey = "wide";
    for (int i = 0; i < 58; ++i) m.AddColumn("F" + std::to_string(i), "列", colkind::Qty, -1, 60, true);
    // One iteration is a save followed by a load of the same file, so the reported time covers
    // both.
    for (auto _ : state) {
        m.SaveColumnLayout(path);
        m.LoadColumnLayout(path);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LayoutSaveLoad58);

// A book of 100,000 rows and 20 columns: a name, a date, a code, four
// quantities, six amounts, four prices, an integer and two texts.
struct Book {
    TClientDataSet ds;
    Book()
    {
        for (int c = 0; c < 20; ++c) {
            // F0 to F2, F18 and F19 are strings, F17 is an integer, and F3 to F16 are floats.
            const TFieldType t = (c < 3 || c >= 18) ? TFieldType::ftString
                                 : c == 17          ? TFieldType::ftInteger
                                                    : TFieldType::ftFloat;
            ds.FieldDefs().Add("F" + std::to_string(c), t, 20);
        }
        ds.CreateDataSet();
        std::vector<Variant> v(20);
        for (int r = 0; r < 100'000; ++r) {
            v[0] = Variant("商品" + std::to_string(r));
            // The parts stay in range for every row: months 01 to 09, days 10 to 19. Row 25 gives
            // 25 % 9 = 7 and 25 % 10 = 5, hence 2004-08-15.
            v[1] = Variant("2004-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
            v[2] = Variant("0000" + std::to_string(r % 1000));
            // The small share of c keeps the columns of a row apart: row 100 has 125.03 in F3 and
            // 125.04 in F4.
            for (int c = 3; c < 17; ++c) v[std::size_t(c)] = Variant(double(r % 997) * 1.25 + c * 0.01);
            v[17] = Variant(r % 50);
            v[18] = Variant("备注");
            v[19] = Variant(std::string());
            ds.AppendRecord(v);
        }
    }
    // Uses the same names F0 to F19 as the data set's fields. The leading FIX column has no field
    // behind it and moves each of them one place to the right.
    static void Declare(TVibGrid* g)
    {
        TColumns& m = *g->Columns;
        m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
        for (int c = 0; c < 20; ++c) {
            // The order of the tests matters: F1 must be caught as a date before c < 3 would make
            // it text, and each later upper bound relies on the ones before it.
            const TColKind k = c == 1            ? colkind::Date
                               : (c < 3 || c >= 18) ? colkind::Text
                               : c < 7             ? colkind::Qty
                               : c < 13            ? colkind::Amount
                               : c < 17            ? colkind::Price
                                                   : colkind::Integer;
            m.AddColumn("F" + std::to_string(c), "列", k, k == colkind::Price ? 4 : 2, 60, true);
        }
    }
};

// Target: 100,000 x 20 loaded with totals in under 500 ms. "cold": a new
// grid each time (rows allocated); "warm": the same grid reloaded.
void BM_LoadListGrid(benchmark::State& state)
{
    // Static, so the 100,000 rows are built once, outside the timed loop, and shared by the cold
    // and warm runs.
    static Book book;
    const bool cold = state.range(0) == 0;
    TForm form(nullptr);
    form.SetBounds(0, 0, 1280, 800);
    std::unique_ptr<TVibGrid> warm;
    // The grid gets the form as its owner but is held by a unique_ptr. The form is declared before
    // both holders, so it is still alive when a grid is deleted.
    auto make = [&] {
        auto g = std::make_unique<TVibGrid>(&form);
        g->SetBounds(0, 0, 1260, 780);
        Book::Declare(g.get());
        g->ApplyColumns();
        return g;
    };
    form.Show();
    if (!cold) {
        warm = make();
        warm->LoadFromDataSet(&book.ds);   // rows allocated once
    }
    for (auto _ : state) {
        std::unique_ptr<TVibGrid> g;
        if (cold) {
            // Creating the grid and its columns is kept out of the cold figure; only the load
            // counts.
            state.PauseTiming();
            g = make();
            state.ResumeTiming();
        }
        TVibGrid* grid = cold ? g.get() : warm.get();
        grid->LoadFromDataSet(&book.ds);
        benchmark::DoNotOptimize(grid->GetCellAt(5, 100'001));
        if (cold) {
            state.PauseTiming();
            // Freed here, while the clock is stopped; left to the end of the loop body, the
            // teardown would be timed.
            g.reset();
            state.ResumeTiming();
        }
    }
    state.SetLabel(cold ? "cold" : "warm");
}
BENCHMARK(BM_LoadListGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// The warm case again with 12 loads instead of 3, which gives a profiler more to sample.
BENCHMARK(BM_LoadListGrid)->Name("BM_LoadListGridProfile")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(12);

// One line of the bill-line grid recomputed after a cell change, totals
// of 30 lines included.
void BM_CalcRowOnBillGrid(benchmark::State& state)
{
    TForm form(nullptr);
    auto* g = new TVibGridsM(&form);
    TColumns& m = *g->Columns;
    m.AddColumn("FIX", "", colkind::Text, -1, 30, true);
    m.AddColumn("GID", "", colkind::Text, -1, 30, true);
    const char* nums[] = {"NUM", "PRICE", "AMOUNT", "DISCOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAX",
                          "TAXPRICE", "TAXAMOUNT", "TAXTOTAL", "UNITRATE1", "FZNUM"};
    // Runs parallel to nums: entry i is the kind of column nums[i], so the two arrays must change
    // together.
    const TColKind kinds[] = {1, 3, 2, 10, 3, 2, 11, 3, 2, 2, 1, 1};
    for (int i = 0; i < 12; ++i) m.AddColumn(nums[i], "", kinds[i], -1, 60, true);
    // Row 0 is the heading, and rows 1 to 30 are the bill lines filled below.
    g->RowCount = 31;
    g->ApplyColumns();
    for (int r = 1; r <= 30; ++r) {
        g->SetCellByName("GID", r, "00001");
        g->SetCellByName("NUM", r, "10");
        g->SetCellByName("PRICE", r, "5");
        g->SetCellByName("DISCOUNT", r, "0.9");
        g->SetCellByName("TAX", r, "17");
        g->SetCellByName("UNITRATE1", r, "4");
    }
    // Looked up before the loop, so that finding a column by name is not part of the measured
    // time.
    const int cols[] = {m.ColumnIndex("NUM"), m.ColumnIndex("PRICE"), m.ColumnIndex("TAXAMOUNT"),
                        m.ColumnIndex("DISCOUNTAMOUNT")};
    g->Row = 1;
    int i = 0;
    for (auto _ : state) {
        // No cell is edited between the calls; only the column passed in changes, always for row
        // 1.
        g->CalcRow(cols[i++ & 3], 1);
    }
    benchmark::DoNotOptimize(g->Amount);
}
BENCHMARK(BM_CalcRowOnBillGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
