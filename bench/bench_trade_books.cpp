// The trade books on the large set (1,000,000 bill lines, 2,000 goods, 500
// partners, a year of partner movements): the procedures their windows call.
//
//   receivables of every partner for the year      D_APAPBOOK list
//   one partner's year detail                      D_APAPDetail
//   all goods into a count of one warehouse        d_Jxc_CheckCountDetail 'G'
//   purchase advice over all goods                 d_getadvise
//
// Targets: 0.3 s, 10 ms, 1 s and 0.5 s.
#include "BenchLargeSet.h"

#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace karst::bench;
using karst::sql::Session;

// Times four trade book procedures over one server session on the large set's file. The session is
// opened by the first call and shared by the benchmarks that follow. Each benchmark fetches it
// before its loop, so opening the file stays out of the measured time, then calls its procedure
// once per pass. The row count of the last pass is reported as "rows", so that a fast time over an
// empty result can be recognised.
Session& tradeSession()
{
    static std::unique_ptr<Session> s = Session::openFile(LargeSet::get().file());
    return *s;
}

std::size_t tradeRows(const karst::sql::ProcResult& r) { return r.resultSet.rows.size(); }

// The arguments are the same in every pass. @mode is sent as text here, whereas the partner detail
// sends it as an integer, so the two calls are not interchangeable as they stand.
void BM_ReceivablesOfAllPartnersForAYear(benchmark::State& state)
{
    Session& s = tradeSession();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = tradeRows(s.callProcedure("D_APAPBOOK;1", {{"@mode", Variant("1")},
                                                          {"@islie", Variant(1)},
                                                          {"@UId", Variant("")},
                                                          {"@szBeginDate", Variant("2026-01-01")},
                                                          {"@szEndDate", Variant("2026-12-31")}}));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReceivablesOfAllPartnersForAYear)->Unit(benchmark::kMillisecond);

// Takes another partner in each pass. The step of 7 has no factor in common with the 500 partners,
// so all of them come up before one repeats: pass 71 asks for index 497 and pass 72 wraps from 504
// to 4.
void BM_OnePartnerYearDetail(benchmark::State& state)
{
    Session& s = tradeSession();
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = tradeRows(s.callProcedure("D_APAPDetail;1", {{"@mode", Variant(1)},
                                                            {"@UID", Variant(unitId(i++ * 7 % Units))},
                                                            {"@szBeginDate", Variant("2026-01-01")},
                                                            {"@szEndDate", Variant("2026-12-31")}}));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OnePartnerYearDetail)->Unit(benchmark::kMillisecond);

// The warehouse index cycles from 0 to Warehouses - 1, so the passes spread over the warehouses
// instead of repeating one. The goods id is left empty to take in all goods.
void BM_AllGoodsIntoACount(benchmark::State& state)
{
    Session& s = tradeSession();
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = tradeRows(s.callProcedure("d_Jxc_CheckCountDetail;1", {{"@nMid", Variant(0)},
                                                                      {"@Sid", Variant(stockId(i++ % Warehouses))},
                                                                      {"@Gid", Variant("")},
                                                                      {"@cKind", Variant("G")}}));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_AllGoodsIntoACount)->Unit(benchmark::kMillisecond);

// Goods and partner are left empty, and the period covers only the last three months of the year,
// October to December, unlike the full-year books above.
void BM_AdviceOverAllGoods(benchmark::State& state)
{
    Session& s = tradeSession();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = tradeRows(s.callProcedure("d_getadvise", {{"@GId", Variant("")},
                                                         {"@UId", Variant("")},
                                                         {"@startDay", Variant("2026-10-01")},
                                                         {"@EndDay", Variant("2026-12-31")}}));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_AdviceOverAllGoods)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return karst::bench::RunLargeSetBenchmarks(argc, argv); }
