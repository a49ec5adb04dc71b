// The cashier's hot paths on the demo books grown by a year of cash: 100,000
// cash journal entries, each taken from a stored voucher line of its own
// (so the ledger holds the same 100,000 cash lines). Timed: the cash journal
// of the year as the window opens it (the list procedure and the rows with
// day subtotals and running balance), the check of the journal against the
// ledger over the year, and automatic pairing of 5,000 journal entries
// against 5,000 statement entries with the window's loop.
#include "CashierRules.h"

#include "database/TemplateBuilder.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

constexpr int JournalLines = 100000;
constexpr int PairRows = 5000;

const fs::path& cashierBenchDir()
{
    static const fs::path d = [] {
        std::string t = (fs::temp_directory_path() / "bench-cashier-XXXXXX").string();
        if (!mkdtemp(t.data()))
            throw std::runtime_error("mkdtemp failed");
        return fs::path(t);
    }();
    return d;
}

std::string dayOfYear(int day)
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

Session& cashierBooks()
{
    static std::unique_ptr<Session> s = [] {
        const fs::path file = cashierBenchDir() / "demo.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(file, o);
        auto session = Session::openFile(file);
        session->begin();
        session->exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
        session->exec("update d_SystemData set SValue = '1' where SName = 'CNperiod'");
        session->exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (0, '0000100003', 20000, 0)");
        const long long first = session->scalar("select coalesce(max(BilId), 0) + 1 from d_CW_Bilndx").toInt64();
        const long long firstRec = session->scalar("select coalesce(max(Rec), 0) + 1 from d_cw_Account").toInt64();
        for (int i = 0; i < JournalLines; ++i) {
            const long long id = first + i;
            const std::string date = dayOfYear(i * 365 / JournalLines);
            const int period = std::stoi(date.substr(5, 2));
            const double amount = 10 + i % 97 + (i % 7) * 0.01;
            const bool in = i % 3 != 0;
            session->exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Amount, Accounter) values (?, ?,"
                          " 'bench', 1, ?, ?, 2, ?, '00000')",
                          {Variant(id), Variant(date), Variant(i), Variant(period), Variant(amount)});
            session->exec("insert into d_cw_Account (Rec, BilId, LineNo, BId, Date, period, debit, lend) values (?, ?, 1,"
                          " '0000100003', ?, ?, ?, ?)",
                          {Variant(firstRec + 2LL * i), Variant(id), Variant(date), Variant(period), Variant(in ? amount : 0.0),
                           Variant(in ? 0.0 : amount)});
            session->exec("insert into d_cw_Account (Rec, BilId, LineNo, BId, Date, period, debit, lend) values (?, ?, 2,"
                          " '0000300001', ?, ?, ?, ?)",
                          {Variant(firstRec + 2LL * i + 1), Variant(id), Variant(date), Variant(period), Variant(in ? 0.0 : amount),
                           Variant(in ? amount : 0.0)});
            session->exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Summary, Debit, Lend, BilId, BilCode)"
                          " values (2, '0000100003', ?, ?, ?, 'bench', ?, ?, ?, ?)",
                          {Variant(date), Variant(period), Variant(i % 300 + 1), Variant(in ? amount : 0.0), Variant(in ? 0.0 : amount),
                           Variant(id), Variant(firstRec + 2LL * i)});
        }
        session->commit();
        return session;
    }();
    return *s;
}

void BM_CashJournalOfAYear(benchmark::State& state)
{
    Session& s = cashierBooks();
    const std::string from = std::to_string(karst::database::DemoYear) + "-01-01";
    const std::string to = std::to_string(karst::database::DemoYear) + "-12-31";
    for (auto _ : state) {
        auto r = s.callProcedure("d_cn_GetCashDaily;1", {{"@cMode", Variant("A")},
                                                         {"@Bid", Variant("0000100003")},
                                                         {"@DateStart", Variant(from)},
                                                         {"@DateEnd", Variant(to)},
                                                         {"@PeriodStart", Variant(1)},
                                                         {"@PeriodEnd", Variant(12)}});
        const auto& rs = r.resultSet;
        if (rs.rowCount() != JournalLines) {
            state.SkipWithError("journal lines missing");
            break;
        }
        const int date = rs.columnIndex("Date"), debit = rs.columnIndex("Debit"), lend = rs.columnIndex("Lend"),
                  summary = rs.columnIndex("Summary"), id = rs.columnIndex("Id");
        std::vector<cashier::JournalEntry> entries(rs.rowCount());
        for (size_t i = 0; i < rs.rowCount(); ++i) {
            const auto& row = rs.rows[i];
            entries[i].date = row[date].toString();
            entries[i].debit = row[debit].toDouble();
            entries[i].lend = row[lend].toDouble();
            entries[i].summary = row[summary].toString();
            entries[i].id = row[id].toString();
        }
        auto rows = cashier::FillRows('C', r.param("@BeforYE").toDouble(), entries, 2);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CashJournalOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LedgerCheckOfAYear(benchmark::State& state)
{
    Session& s = cashierBooks();
    for (auto _ : state) {
        auto r = s.callProcedure("d_cn_BursaryCheck;1", {{"@Bid", Variant("0000100003")},
                                                          {"@DateBegin", Variant(std::to_string(karst::database::DemoYear) + "-01-01")},
                                                          {"@DateEnd", Variant(std::to_string(karst::database::DemoYear) + "-12-31")},
                                                          {"@HaveVoucher", Variant(1)}});
        if (r.resultSet.rowCount() < 365) {
            state.SkipWithError("days missing");
            break;
        }
        std::vector<cashier::LedgerCheckDay> days(r.resultSet.rowCount());
        for (size_t i = 0; i < days.size(); ++i) {
            const auto& row = r.resultSet.rows[i];
            days[i] = {row[1].toDouble(), row[2].toDouble(), row[3].toDouble(), row[4].toDouble()};
        }
        cashier::ComputeCheckBalances(r.param("@CNIni").toDouble(), r.param("@CWIni").toDouble(), days, 2);
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_LedgerCheckOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5);

// 5,000 journal entries against their 5,000 statement entries in shuffled
// order, one in ten with a settlement number that differs in case, so that
// each journal row scans on average half the statement.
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(cashierBenchDir(), ec);
    return 0;
}
