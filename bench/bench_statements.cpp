// Cash-flow figures on the demo books grown by 10,000 stored cash vouchers in
// March (each a cash line and an income line, half of them allocated): the
// data preparation list of the period as the window loads it, and the
// year's item sums the cash-flow statement reads.
#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

constexpr int Vouchers = 10000;

const fs::path& statementDir()
{
    static const fs::path d = [] {
        std::string t = (fs::temp_directory_path() / "bench-statements-XXXXXX").string();
        if (!mkdtemp(t.data()))
            throw std::runtime_error("mkdtemp failed");
        return fs::path(t);
    }();
    return d;
}

Session& books()
{
    static std::unique_ptr<Session> s = [] {
        const fs::path file = statementDir() / "demo.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(file, o);
        auto session = Session::openFile(file);
        session->begin();
        const std::string date = std::to_string(karst::database::DemoYear) + "-03-20";
        const long long first = session->scalar("select coalesce(max(BilId), 0) + 1 from d_CW_Bilndx").toInt64();
        for (int i = 0; i < Vouchers; ++i) {
            const long long id = first + i;
            const double amount = 10 + i % 97;
            session->exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Amount) values (?, ?,"
                          " 'bench', 1, ?, 3, 2, ?)",
                          {Variant(id), Variant(date), Variant(10000 + i), Variant(amount)});
            session->exec("insert into d_cw_Account (BilId, LineNo, BId, Date, period, debit, lend) values (?, 1,"
                          " '0000100003', ?, 3, ?, 0)",
                          {Variant(id), Variant(date), Variant(amount)});
            session->exec("insert into d_cw_Account (BilId, LineNo, BId, Date, period, debit, lend) values (?, 2,"
                          " '0000300001', ?, 3, 0, ?)",
                          {Variant(id), Variant(date), Variant(amount)});
            if (i % 2 == 0)
                session->exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount, OutAmount) values (1, ?, 3, ?, 0)",
                              {Variant(id), Variant(amount)});
        }
        session->commit();
        return session;
    }();
    return *s;
}

void BM_CashDataOfAPeriod(benchmark::State& state)
{
    Session& s = books();
    for (auto _ : state) {
        auto r = s.callProcedure("d_cn_CashDataCred;1",
                                 {{"@szPeriodBegin", Variant("3")}, {"@szPeriodEnd", Variant("3")}, {"@szMode", Variant("1")}});
        if (r.resultSet.rowCount() < Vouchers)
            state.SkipWithError(("lines missing: " + std::to_string(r.resultSet.rowCount()) + " rc " + std::to_string(r.returnValue)).c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CashDataOfAPeriod)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CashFlowSumsOfTheYear(benchmark::State& state)
{
    Session& s = books();
    for (auto _ : state) {
        auto r = s.callProcedure("d_cw_CashWaterSum;1",
                                 {{"@szStartDate", Variant("")}, {"@szEndDate", Variant("")}, {"@Period", Variant(13)}});
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CashFlowSumsOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(statementDir(), ec);
    return 0;
}
