// Cash-flow figures on the demo books grown by 10,000 stored cash vouchers in
// March (each a cash line and an income line, half of them allocated): the
// data preparation list of the period as the window loads it, and the
// year's item sums the cash-flow statement reads.
//
// Then the statements window over the in-process server on the same books
// with a chart grown to 2,000 more accounts: the balance sheet and the
// profit statement of March and of the year, each loading the accounts and
// computing every line; the cash-flow statement of the year with its item
// sums; the formula check of the balance sheet; and the cash-flow data
// window listing the 10,000 vouchers of March.
#include "BenchTempDir.h"
#include "BenchClient.h"
#include "uCashData.h"
#include "uReport.h"

#include "KarstAligrid.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "platform/ui/Forms.h"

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
    static const fs::path d = karst::bench::MakeBenchDir("bench-statements-");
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

// ---- the windows --------------------------------------------------------------

constexpr int ExtraAccounts = 2000;

// The demo set of the in-process server with the vouchers and the accounts.
struct StatementWindowEnv : karst::bench::BenchClient {

    StatementWindowEnv() : BenchClient(true)
    {
        LoadCurrentPeriod();
        LoadNumberDigits();
        const std::string date = std::to_string(karst::database::DemoYear) + "-03-20";
        const std::string first =
            std::to_string(session.Scalar("select coalesce(max(BilId), 0) + 1 from d_CW_Bilndx").toInt64());
        // The numbers 0..9999 by crossing a table of digits with itself.
        session.Exec("create table bench_digits (d integer)");
        for (int d = 0; d < 10; ++d)
            session.Exec("insert into bench_digits (d) values (" + std::to_string(d) + ")");
        const std::string i = "(a.d + 10 * b.d + 100 * c.d + 1000 * e.d)";
        const std::string n = " from bench_digits a, bench_digits b, bench_digits c, bench_digits e";
        session.Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Amount) select " + first +
                     " + " + i + ", '" + date + "', 'bench', 1, 10000 + " + i + ", 3, 2, 10 + " + i + " % 97" + n);
        session.Exec("insert into d_cw_Account (BilId, LineNo, BId, Date, period, debit, lend) select " + first + " + " + i +
                     ", 1, '0000100003', '" + date + "', 3, 10 + " + i + " % 97, 0" + n);
        session.Exec("insert into d_cw_Account (BilId, LineNo, BId, Date, period, debit, lend) select " + first + " + " + i +
                     ", 2, '0000300001', '" + date + "', 3, 0, 10 + " + i + " % 97" + n);
        session.Exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount, OutAmount) select 1, " + first + " + " + i +
                     ", 3, 10 + " + i + " % 97, 0" + n + " where a.d % 2 = 0");
        session.Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, CashWater, SysRow, leveal,"
                     " AssistKind, DebitYe0, DebitYe3) select '00001' || (50000 + " + i + "), '00001', 0, '' || (150000 + " +
                     i + "), '科目' || " + i + ", '科目' || " + i + ", 'D', 0, 0, 2, '', " + i + " % 13, " + i + " % 17" + n +
                     " where " + i + " < " + std::to_string(ExtraAccounts));
    }
    static StatementWindowEnv& Get()
    {
        static StatementWindowEnv env;
        return env;
    }
};

// Loading the accounts and computing every line of a statement.
void statementRun(benchmark::State& state, char kind, int month)
{
    StatementWindowEnv::Get();
    karst::ledger::TfrmReport f(Application, kind);
    f.LoadStatement();
    if (f.LineCount == 0 || (kind != 'C' && f.cdsBursary->RecordCount() < ExtraAccounts))
        state.SkipWithError("statement not loaded");
    for (auto _ : state) {
        f.LoadAccounts();
        f.SumFor(month);
        if (f.StatementGrid->GetCells(4, f.LineCount).empty() && kind != 'C')
            state.SkipWithError("not computed");
    }
}

void BM_BalanceSheetOfMarch(benchmark::State& state) { statementRun(state, 'B', 3); }
BENCHMARK(BM_BalanceSheetOfMarch)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_BalanceSheetOfTheYear(benchmark::State& state) { statementRun(state, 'B', 0); }
BENCHMARK(BM_BalanceSheetOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_ProfitStatementOfMarch(benchmark::State& state) { statementRun(state, 'G', 3); }
BENCHMARK(BM_ProfitStatementOfMarch)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_ProfitStatementOfTheYear(benchmark::State& state) { statementRun(state, 'G', 0); }
BENCHMARK(BM_ProfitStatementOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);
// The year's item sums, the items loaded again and every line computed.
void BM_CashFlowStatementOfTheYear(benchmark::State& state) { statementRun(state, 'C', 0); }
BENCHMARK(BM_CashFlowStatementOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FormulaCheckOnTheGrownChart(benchmark::State& state)
{
    StatementWindowEnv::Get();
    karst::ledger::TfrmReport f(Application, 'B');
    f.LoadStatement();
    std::vector<int> parents, missing, uneven;
    for (auto _ : state) {
        f.FormalCheckRows(parents, missing, uneven);
        // The new leaves are referred to by no formula.
        if (uneven.size() < static_cast<size_t>(ExtraAccounts))
            state.SkipWithError("accounts not checked");
    }
}
BENCHMARK(BM_FormulaCheckOnTheGrownChart)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CashDataWindowOfAPeriod(benchmark::State& state)
{
    StatementWindowEnv::Get();
    karst::ledger::TfrmCashData f(Application);
    f.PeriodBegin = f.PeriodEnd = 3;
    f.IncludeDone = true;
    for (auto _ : state) {
        f.RefreshData();
        if (f.Grid->RowCount < Vouchers)
            state.SkipWithError("vouchers missing");
    }
}
BENCHMARK(BM_CashDataWindowOfAPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    StatementWindowEnv::Get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(statementDir(), ec);
    return 0;
}
