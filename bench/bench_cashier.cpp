// The cashier's hot paths over the in-process server on the demo set grown
// by a year of cash: 100,000 cash journal entries, each taken from a stored
// voucher of two lines (cash and its contra, so the ledger holds the same
// 100,000 cash lines among 200,000 voucher lines). KARST_CASH_ENTRIES sets
// another count: 150,000 for 300,000 voucher lines, 500,000 for a million.
// After the table the window's figure is printed beside its floor (0.5 s up
// to 300,000 voucher lines, 1.5 s up to a million).
//
// BM_CashJournalOfAYear: the cash journal window loaded over the year (the
// list procedure through the connection, the rows with day subtotals and
// running balance, the grid filled); BM_CashJournalOfAYear_Call: its list
// call alone (server and transport); BM_CashJournalOfAYear_Fill: the rows
// and the grid alone, refilled over the rows of an earlier load.
// BM_LedgerCheckOfAYear: the check against the ledger (会计对账) loaded over
// the year, with the running balances.
// BM_AutoPair5000: automatic pairing of 5,000 journal entries against their
// 5,000 statement entries in shuffled order with the window's loop; "pairs"
// is the number of pairs made.
#include "BenchClient.h"
#include "BenchRunTimes.h"
#include "CashierRules.h"
#include "ParamsList.h"
#include "uBursaryCheck.h"
#include "uCashBankDaily.h"

#include "KarstVibGrid.h"
#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"
#include "platform/ui/Forms.h"
#include "testing/ClientFixture.h"
#include "testing/TestServer.h"
#include "uClientDM.h"
#include "uSysComn.h"
#include "uClientDataSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

using namespace karst::sql;

namespace {

const int JournalLines = [] {
    const char* n = std::getenv("KARST_CASH_ENTRIES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100000;
}();
constexpr int PairRows = 5000;

std::string cashierBenchDay(int day)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (day >= lengths[m]) {
        day -= lengths[m];
        ++m;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", karst::database::DemoYear, m + 1, day + 1);
    return buf;
}

// The year of cash written straight into the account-set file, in one
// transaction, outside the timed parts.
void growCashYear(const std::filesystem::path& file)
{
    auto s = Session::openFile(file);
    s->begin();
    s->exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
    s->exec("update d_SystemData set SValue = '1' where SName = 'CNperiod'");
    s->exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (0, '0000100003', 20000, 0)");
    const long long first = s->scalar("select coalesce(max(BilId), 0) + 1 from d_CW_Bilndx").toInt64();
    const long long firstRec = s->scalar("select coalesce(max(Rec), 0) + 1 from d_cw_Account").toInt64();
    for (int i = 0; i < JournalLines; ++i) {
        const long long id = first + i;
        const std::string date = cashierBenchDay(i * 365 / JournalLines);
        const int period = std::stoi(date.substr(5, 2));
        const double amount = 10 + i % 97 + (i % 7) * 0.01;
        const bool in = i % 3 != 0;
        s->exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Amount, Accounter) values (?, ?,"
                " 'bench', 1, ?, ?, 2, ?, '00000')",
                {Variant(id), Variant(date), Variant(i), Variant(period), Variant(amount)});
        s->exec("insert into d_cw_Account (Rec, BilId, LineNo, BId, Date, period, debit, lend) values (?, ?, 1, '0000100003', ?, ?, ?, ?)",
                {Variant(firstRec + 2LL * i), Variant(id), Variant(date), Variant(period), Variant(in ? amount : 0.0),
                 Variant(in ? 0.0 : amount)});
        s->exec("insert into d_cw_Account (Rec, BilId, LineNo, BId, Date, period, debit, lend) values (?, ?, 2, '0000300001', ?, ?, ?, ?)",
                {Variant(firstRec + 2LL * i + 1), Variant(id), Variant(date), Variant(period), Variant(in ? 0.0 : amount),
                 Variant(in ? amount : 0.0)});
        s->exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Summary, Debit, Lend, BilId, BilCode)"
                " values (2, '0000100003', ?, ?, ?, 'bench', ?, ?, ?, ?)",
                {Variant(date), Variant(period), Variant(i % 300 + 1), Variant(in ? amount : 0.0), Variant(in ? 0.0 : amount),
                 Variant(id), Variant(firstRec + 2LL * i)});
    }
    s->commit();
}

struct CashierBenchEnv : karst::bench::BenchClient {

    CashierBenchEnv()
    {
        growCashYear(karst::testing::SharedServer::Get().home / "data" / (session.dbName + ".db"));
        LoadCurrentPeriod();
        LoadNumberDigits();
    }
    static CashierBenchEnv& Get()
    {
        static CashierBenchEnv e;
        return e;
    }
};

const std::string kYearStart = std::to_string(karst::database::DemoYear) + "-01-01";
const std::string kYearEnd = std::to_string(karst::database::DemoYear) + "-12-31";

void BM_CashJournalOfAYear(benchmark::State& state)
{
    CashierBenchEnv::Get();
    for (auto _ : state) {
        auto w = std::make_unique<TfrmCashBankDaily>(Application, 'C');
        w->AccountId = "0000100003";
        w->AccountName = "现金";
        w->DateStart = kYearStart;
        w->DateEnd = kYearEnd;
        w->LoadData();
        if (w->Entries.size() != JournalLines) {
            state.SkipWithError("journal lines missing");
            break;
        }
        benchmark::DoNotOptimize(w->GrdMain->RowCount);
    }
}
BENCHMARK(BM_CashJournalOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5);

// The list procedure alone through the client's connection: the share of
// the window's load that the server and the transport take.
void BM_CashJournalOfAYear_Call(benchmark::State& state)
{
    CashierBenchEnv::Get();
    for (auto _ : state) {
        TSClientDataSet ds;
        TParams out;
        DmOpenProc("d_cn_GetCashDaily;1",
                   {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@AmountStart", "@AmountEnd",
                    "@Direction", "@BeforYE"},
                   {Variant("A"), Variant(0), Variant("0000100003"), Variant(kYearStart), Variant(kYearEnd), Variant(1),
                    Variant(12), Variant(0.0), Variant(0.0), Variant(0), Variant(0)},
                   &ds, &out);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_CashJournalOfAYear_Call)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window's own share: the rows with day subtotals and balances built
// from the entries of a load, and the grid filled with them.
void BM_CashJournalOfAYear_Fill(benchmark::State& state)
{
    CashierBenchEnv::Get();
    auto w = std::make_unique<TfrmCashBankDaily>(Application, 'C');
    w->AccountId = "0000100003";
    w->AccountName = "现金";
    w->DateStart = kYearStart;
    w->DateEnd = kYearEnd;
    w->LoadData();
    if (w->Entries.size() != JournalLines) {
        state.SkipWithError("journal lines missing");
        return;
    }
    for (auto _ : state) {
        w->FillGrid(cashier::FillRows('C', w->OpeningBalance, w->Entries, 2));
        benchmark::DoNotOptimize(w->GrdMain->RowCount);
    }
}
BENCHMARK(BM_CashJournalOfAYear_Fill)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LedgerCheckOfAYear(benchmark::State& state)
{
    CashierBenchEnv::Get();
    for (auto _ : state) {
        auto w = std::make_unique<TfrmBursaryCheck>(Application);
        w->Params->SetParamValue(1, "0000100003");
        w->Params->SetParamValue(18, kYearStart);
        w->Params->SetParamValue(19, kYearEnd);
        w->DeclareColumns();
        w->LoadData();
        if (w->GrdMain->RowCount < 365) {
            state.SkipWithError("days missing");
            break;
        }
        benchmark::DoNotOptimize(w->GrdMain->RowCount);
    }
}
BENCHMARK(BM_LedgerCheckOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5);

// One in ten statement entries carries a settlement number that differs in
// case, so that pairing by number leaves those open; the shuffled order
// makes each journal row scan on average half the statement.
void BM_AutoPair5000(benchmark::State& state)
{
    std::vector<cashier::PairingRow> journal(PairRows), statement(PairRows);
    std::mt19937 rng(7);
    for (int i = 0; i < PairRows; ++i) {
        journal[i].id = std::to_string(i + 1);
        journal[i].debit = 100 + i * 0.01;
        journal[i].date = "2026-03-01";
        journal[i].footNo = "A" + std::to_string(i);
        statement[i].id = std::to_string(100000 + i);
        statement[i].lend = 100 + i * 0.01;
        statement[i].date = "2026-03-01";
        statement[i].footNo = (i % 10 ? "A" : "a") + std::to_string(i);
    }
    std::shuffle(statement.begin(), statement.end(), rng);
    std::size_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto j = journal;
        auto st = statement;
        state.ResumeTiming();
        const std::string ids = cashier::AutoPair(j, st, {true, false, true});
        pairs = static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) / 2;
        benchmark::DoNotOptimize(ids);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_AutoPair5000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const long long voucherLines = 2LL * JournalLines;
    const double floorMs = voucherLines <= 300000 ? 500 : 1500;
    std::printf("\ncash journal entries  %d  (voucher lines %lld)\n", JournalLines, voucherLines);
    for (const char* name : {"BM_CashJournalOfAYear", "BM_CashJournalOfAYear_Call", "BM_CashJournalOfAYear_Fill"}) {
        const double ms = reporter.Of(std::string(name) + "/").real;
        if (ms > 0)
            std::printf("%-28s %8.1f ms\n", name, ms);
    }
    const double window = reporter.Of("BM_CashJournalOfAYear/").real;
    if (window > 0)
        std::printf("cash_journal_of_a_year  %.1f  ms  floor %.0f ms  %s\n", window, floorMs, window <= floorMs ? "met" : "MISSED");
    return 0;
}
