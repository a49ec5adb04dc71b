// The bill windows over the in-process server on the demo set.
//
// BM_OpenBill200Lines: a stored 200-line draft opened in the purchase window
// (layout, header, lines, accounts, discount) and the window destroyed.
// BM_PostBill10Lines_Window: a 10-line purchase posted from the window, from
// the click to the cleared window (checks, gathering, SaveBil, settlement,
// counter); BM_PostBill10Lines_Server: the same bill's texts through SaveBil
// alone. The ratio of the two is the figure to watch (at most 2).
// BM_PlaceGoods50: 50 picked goods placed into lines with their prices.
// BM_OpenClose1000: 1,000 empty windows opened and closed; rss_growth_kb is
// the resident memory the cycles left behind.
#include "BenchClient.h"
#include "uBilBuySale.h"

#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "KarstOther.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* const GoodsIds[] = {"0000100001", "0000100002", "0000100003", "0000200001", "0000200002",
                                "0000200003", "0000300001", "0000300002", "0000300003", "0000200004"};

struct Env : karst::bench::BenchClient {

    Env()
    {
        // After the demo quarter's last bill, so no later voucher stops a post.
        session.SetLoginDate(std::stoi(LoginDateText.substr(0, 4)), 3, 31);
        LoadSystemSwitches();
        LoadCurrentPeriod();
        LoadNumberDigits();
        // No questions: the benchmark has nobody to answer them.
        for (int n : {10, 34, 40, 42, 44, 46, 48, 83, 84, 85, 86})
            SystemSwitches[n] = false;
        CanViewCost = true;
    }
    static Env& Get()
    {
        static Env e;
        return e;
    }
};

TCArray goods(int n)
{
    TCArray out;
    for (int i = 0; i < n; ++i) {
        TCRecord r;
        r.ID = GoodsIds[i % 9];   // the last one has no purchase price
        r.PersonCode = "G" + std::to_string(i);
        r.FullName = "商品" + std::to_string(i);
        r.UnitRate1 = 1;
        out.push_back(r);
    }
    return out;
}

TfrmBilBuySale* purchaseWindow(int bilId = 0)
{
    auto* f = new TfrmBilBuySale(Application, 2, bilId);
    f->Silent = true;
    if (bilId == 0) {
        static int serial = 0;
        f->edtNumber->Text = "BENCH-P-" + std::to_string(++serial);
        TSLabelBtnEdit* u = f->HeaderEdit("UID");
        u->Typeid = "0000100001";
        u->Text = "华东电子科技有限公司";
        TSLabelBtnEdit* s = f->HeaderEdit("SID");
        s->Typeid = "00001";
        s->Text = "总仓";
    }
    return f;
}

void fill(TfrmBilBuySale* f, int lines)
{
    f->GrdMain->Row = 1;
    f->PlaceGoods(goods(lines));
    for (int r = 1; r <= lines; ++r) {
        f->GrdMain->SetCellByName("NUM", r, "1");
        f->GrdMain->CalcRow(f->GrdMain->Columns->ColumnIndex("NUM"), r);
    }
}

int draftOf(int lines)
{
    karst::documents::TTitleData t;
    t.BilType = 2;
    t.Date = LoginDateText;
    t.Number = "BENCH-" + std::to_string(lines);
    t.Uid = "0000100001";
    t.Sid = "00001";
    t.Period = GetCurrentPeriod();
    t.InputId = OperatorID;
    karst::documents::TBilColumns l;
    for (int i = 0; i < lines; ++i) {
        auto* d = l.AddRow();
        d->BilType = 2;
        d->Bid = "0000100001";
        d->Gid = GoodsIds[i % 10];
        d->Sid = "00001";
        d->Num = 1;
        d->Price = d->DiscountPrice = d->TaxPrice = 10;
        d->Amount = d->DiscountAmount = d->TaxAmount = 10;
        d->Discount = 1;
    }
    DmSaveBilSimple(t, l, 'D');
    return Env::Get().session.Scalar("select max(BilId) from d_Bilndx where Draft = 3").toInt();
}

long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_OpenBill200Lines(benchmark::State& state)
{
    Env::Get();
    const int id = draftOf(200);
    for (auto _ : state) {
        auto* f = purchaseWindow(id);
        if (f->LastDataRow() < 200) {
            state.SkipWithError("lines not loaded");
            break;
        }
        f->OnCloseQuery = nullptr;
        delete f;
    }
}
BENCHMARK(BM_OpenBill200Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PostBill10Lines_Window(benchmark::State& state)
{
    Env::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = purchaseWindow();
        fill(f, 10);
        state.ResumeTiming();
        if (!f->PostCurrentBill()) {
            state.SkipWithError("not posted");
            break;
        }
        state.PauseTiming();
        f->OnCloseQuery = nullptr;
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PostBill10Lines_Window)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PostBill10Lines_Server(benchmark::State& state)
{
    Env::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = purchaseWindow();
        fill(f, 10);
        f->GatherTitle();
        f->GatherRows();
        state.ResumeTiming();
        if (const int rc = DmSaveBilSimple(f->Header, f->Lines, 'S'); rc != 0) {
            state.SkipWithError(("not posted: " + std::to_string(rc) + " " + f->Header.Date + " " + LoginDateText).c_str());
            break;
        }
        state.PauseTiming();
        f->OnCloseQuery = nullptr;
        f->ClearForNewBill();
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PostBill10Lines_Server)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PlaceGoods50(benchmark::State& state)
{
    Env::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = purchaseWindow();
        state.ResumeTiming();
        fill(f, 50);
        state.PauseTiming();
        f->OnCloseQuery = nullptr;
        f->ClearForNewBill();
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceGoods50)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenClose1000(benchmark::State& state)
{
    Env::Get();
    for (int i = 0; i < 20; ++i)   // warm the caches first
        delete purchaseWindow();
    const long before = rssKb();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            delete purchaseWindow();
    state.counters["rss_growth_kb"] = static_cast<double>(rssKb() - before);
}
BENCHMARK(BM_OpenClose1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
