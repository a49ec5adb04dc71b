// The stock count window over the in-process server on the demo set grown
// to 2,000 more goods, each with stock in 总仓 and a movement after the
// count date: 全部商品 from the click to the filled grid (the one call that
// brings every goods with its stock on the count date, the lines and every
// cell of the grid). Target: 1 s.
#include "BenchClient.h"
#include "uCheckCount.h"

#include "testing/ClientFixture.h"
#include "uSysComn.h"

#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int ExtraGoods = 2000;

struct CountEnv : karst::bench::BenchClient {
    std::string date;

    CountEnv()
    {
        const std::string year = LoginDateText.substr(0, 4);
        date = year + "-03-15";
        CanViewCost = true;
        // A goods class of 2,000 goods, each with 10 + i % 7 in stock and one
        // unit received after the count date.
        session.Exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName, Unit1, Unit2, UnitRate1)"
                     " values ('00099', '00000', 900000, " + std::to_string(ExtraGoods) + ", 'B99', '盘点类', '', '', 1)");
        std::string goods = "insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName, Unit1, Unit2, UnitRate1)"
                            " values ";
        for (int i = 1; i <= ExtraGoods; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "00099%05d", i);
            goods += std::string(i > 1 ? ", " : "") + "('" + id + "', '00099', " + std::to_string(900000 + i) +
                     ", 0, 'B99" + std::to_string(i) + "', '盘点商品" + std::to_string(i) + "', '瓶', '箱', 12)";
        }
        session.Exec(goods);
        session.Exec("insert into d_stockGoods (Gid, SId, Num, Amount, Price) select Id, '00001', 10 + Rec % 7,"
                     " (10 + Rec % 7) * 5, 5 from d_Goods where ParId = '00099'");
        session.Exec("insert into d_StockMove (Date, Gid, Sid, Num, Amount) select '" + year +
                     "-03-20', Id, '00001', 1, 5 from d_Goods where ParId = '00099'");
    }
    static CountEnv& Get()
    {
        static CountEnv e;
        return e;
    }
};

void BM_AllGoodsIntoA2000GoodsCount(benchmark::State& state)
{
    CountEnv& env = CountEnv::Get();
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = new TfrmCheckCountDetail(Application);
        f->Sid = "00001";
        f->CountDate = env.date;
        state.ResumeTiming();
        if (!f->AddGoods())
            state.SkipWithError("goods not loaded");
        lines = f->Lines.size();
        state.PauseTiming();
        f->Modified = false;
        delete f;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_AllGoodsIntoA2000GoodsCount)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
