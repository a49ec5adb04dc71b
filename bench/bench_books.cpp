// The stock books on the large set (1,000,000 bill lines, 2,000 goods, 5
// warehouses): the procedures a book window calls, through the server's
// session with its translator and procedure registry, as one window opening
// would call them.
//
//   stock status, all goods (全部列表)       D_GoodsStatus list from "00000"
//   movement table at a date, all goods      the range's lines, the lines after
//                                            it and the current stock
//   one goods' year ledger                   begin data, rows, stock at the end
//
// Targets: the first two at most 0.5 s each, the ledger's three calls at
// most 10 ms together.
#include "BenchLargeSet.h"

#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace karst::bench;
using karst::sql::Session;

Session& session()
{
    static std::unique_ptr<Session> s = Session::openFile(LargeSet::get().file());
    return *s;
}

std::size_t rowsOf(const karst::sql::ProcResult& r) { return r.resultSet.rows.size(); }

void BM_StockStatusAllGoods(benchmark::State& state)
{
    Session& s = session();
    std::size_t rows = 0;
    int i = 0;
    for (auto _ : state) {
        // Every warehouse, then one, by turns.
        const std::string sid = i++ % 2 ? stockId(i % Warehouses) : std::string();
        rows = rowsOf(s.callProcedure("D_GoodsStatus;1", {{"@szSid", Variant(sid)},
                                                          {"@szGid", Variant("00000")},
                                                          {"@lPriceMode", Variant(0)},
                                                          {"@isliebiao", Variant(1)}}));
    }
    state.counters["rows"] = double(rows);
    state.counters["setup_s"] = LargeSet::get().setupSeconds;
}
BENCHMARK(BM_StockStatusAllGoods)->Unit(benchmark::kMillisecond);

void BM_StockStatusPriceMode(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(rowsOf(s.callProcedure("D_GoodsStatus;1", {{"@szSid", Variant("")},
                                                                           {"@szGid", Variant("00000")},
                                                                           {"@lPriceMode", Variant("3")},
                                                                           {"@isliebiao", Variant(1)}})));
}
BENCHMARK(BM_StockStatusPriceMode)->Unit(benchmark::kMillisecond);

void BM_MovementTableAtADate(benchmark::State& state)
{
    Session& s = session();
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const int m = i++ % 12;
        const std::string begin = dateOf(m * 30), end = dateOf(m * 30 + 29);
        rows = rowsOf(s.callProcedure("d_jxc_StockChangeBil;1", {{"@lMode", Variant("1")},
                                                                 {"@szBeginDate", Variant(begin)},
                                                                 {"@enddate", Variant(end)},
                                                                 {"@szSId", Variant("")}}));
        rows += rowsOf(s.callProcedure("d_jxc_StockChangeBil;1", {{"@lMode", Variant("2")},
                                                                  {"@szBeginDate", Variant(begin)},
                                                                  {"@enddate", Variant(end)},
                                                                  {"@szSId", Variant("")}}));
        rows += rowsOf(s.callProcedure("d_jxc_StockChangeStock;1", {{"@szSId", Variant("")}}));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_MovementTableAtADate)->Unit(benchmark::kMillisecond);

void BM_OneGoodsYearLedger(benchmark::State& state)
{
    Session& s = session();
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::string gid = goodsId(i++ * 7 % GoodsCount);
        s.callProcedure("d_GetGoodBeginData;1", {{"@szGId", Variant(gid)},
                                                 {"@szSId", Variant("")},
                                                 {"@szbeginDate", Variant("2026-01-01")}});
        rows = rowsOf(s.callProcedure("d_getOneGoodDetal;1", {{"@szGId", Variant(gid)},
                                                              {"@szSId", Variant("")},
                                                              {"@szbeginDate", Variant("2026-01-01")},
                                                              {"@szendDate", Variant("2026-12-31")}}));
        s.callProcedure("d_GetOneGoodCurrent;1",
                        {{"@szGId", Variant(gid)}, {"@szSId", Variant("")}, {"@szEndDate", Variant("2026-12-31")}});
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OneGoodsYearLedger)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return karst::bench::RunLargeSetBenchmarks(argc, argv); }
