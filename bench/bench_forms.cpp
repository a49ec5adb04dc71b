// The print-data builder: the header and body packets of a list window
// whose grid holds 10,000 rows of 20 columns.
#include "Forms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uBaseClass.h"
#include "uGridCommType.h"
#include "uPrintData.h"

#include "platform/data/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Rows = 10'000, Cols = 20;

// A form with one list grid; every cell holds a short text, the cost
// column is masked.
struct PrintedForm {
    TfrmBaseClass form{nullptr};
    TVibGrid* grid = nullptr;
    PrintedForm()
    {
        form.Caption = "商品列表";
        grid = new TVibGrid(&form);
        grid->SetBounds(0, 0, 1000, 600);
        grid->DispTotal = false;
        TColumns& m = *grid->Columns;
        m.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
        for (int c = 1; c < Cols; ++c) m.AddColumn("F" + std::to_string(c), "列" + std::to_string(c), colkind::Text, -1, 60, true);
        grid->CostColumns.Add("F5");
        grid->ApplyColumns();
        grid->RowCount = Rows + 1;
        TStringKarstGrid* g = grid->Grid();
        for (int r = 1; r <= Rows; ++r) {
            g->Cells(0, r) = std::to_string(r);
            for (int c = 1; c < Cols; ++c) g->Cells(c, r) = "商品" + std::to_string(r * Cols + c);
        }
    }
};

// The whole build (mode 'X' sends nothing): header items, body fields with
// their widths from every cell, 10,000 records. "cold" is the first run of
// the process; the later runs reuse the two module tables.
void BM_PrintFormData10k(benchmark::State& state)
{
    static PrintedForm f;
    for (auto _ : state) {
        PrintFormData(&f.form, "商品列表", 'X', 0);
    }
    benchmark::DoNotOptimize(karst::forms::Internal::PrintBodyTable().RecordCount());
    state.SetLabel(state.iterations() == 1 ? "cold" : "warm");
}
BENCHMARK(BM_PrintFormData10k)->Name("BM_PrintFormData10k_cold")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintFormData10k)->Name("BM_PrintFormData10k_warm")->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
