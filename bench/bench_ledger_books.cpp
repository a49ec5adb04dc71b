// The ledger books over the in-process server on the demo set grown by a
// year of 100,000 stored vouchers (300,000 lines): every voucher debits
// cash, the bank or a client's receivable and credits income and one of the
// tax sub-accounts; one voucher in ten is unposted. Each figure is the
// window opened with its conditions (no box) until its grid is filled: the
// trial balance of the whole chart with and without unposted vouchers, the
// detail ledger of the busiest account for the year (with the process's
// peak memory), the general ledger of periods 1-12, the auxiliary book of
// the receivable by client and the multi-column ledger of the tax account.
// Target: 0.5 s each, peak memory 200 MB. The detail and multi-column
// ledgers' procedure calls are also timed alone, without the window.
#include "BenchClient.h"
#include "uAccountBalence.h"
#include "uAccountDetial.h"
#include "uAssistantBook.h"
#include "uMultiBook.h"

#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// 100,000 vouchers (300,000 lines); KARST_BOOK_VOUCHERS sets another count
// (333,334 for a million lines).
const int BookVouchers = [] {
    const char* n = std::getenv("KARST_BOOK_VOUCHERS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100000;
}();

struct BookEnv : karst::bench::BenchClient {
    std::string year, bank = "0000100004", receivable = "0000100005", tax = "0000200007";

    BookEnv() : BenchClient(true)
    {
        year = LoginDateText.substr(0, 4);
        CurrentPeriod = 12;
        const std::string cash = "0000100003";
        const std::string income = session.Scalar("select min(Id) from d_Bursary where SonNum = 0 and Id like '00004%'").toString();
        const std::string tax1 = session.Scalar("select min(Id) from d_Bursary where SonNum = 0 and Id like '" + tax + "_%'").toString();
        const std::string tax2 = session.Scalar("select max(Id) from d_Bursary where SonNum = 0 and Id like '" + tax + "_%'").toString();
        const long long first = session.Scalar("select coalesce(max(BilId), 0) + 1 from d_CW_Bilndx").toInt64();
        auto exec = [this](const std::string& sql) {
            try {
                session.Exec(sql);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n%s\n", e.what(), sql.substr(0, 400).c_str());
                throw;
            }
        };
        exec("create table bench_n(i integer primary key)");
        exec("create table bench_k(i integer primary key)");
        std::string values;
        for (int k = 0; k < 1000; ++k)
            values += (k ? ", (" : "(") + std::to_string(k) + ")";
        exec("insert into bench_k(i) values " + values);
        exec("insert into bench_n(i) select a.i * 1000 + b.i from bench_k a, bench_k b where a.i * 1000 + b.i < " +
                     std::to_string(BookVouchers));
        // The clients the receivable lines name, numbered from 0.
        exec("create table bench_u(k integer primary key, Id text)");
        std::string clientRows;
        int k = 0;
        for (const auto& r : session.Query("select Id from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000' order by Id").rows)
        {
            clientRows += (k ? ", (" : "(") + std::to_string(k) + ", '" + r[0].toString() + "')";
            ++k;
        }
        exec("insert into bench_u(k, Id) values " + clientRows);
        const long long clients = session.Scalar("select count(*) from bench_u").toInt64();
        // Day 0..364 of the year with its period (the month).
        exec("create table bench_d(d integer primary key, Date text, period integer)");
        {
            const int y = std::stoi(year);
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            std::string days;
            int d = 0;
            for (int m = 0; m < 12; ++m)
                for (int n = 1; n <= lengths[m] && d < 365; ++n, ++d) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%s-%02d-%02d", year.c_str(), m + 1, n);
                    days += (d ? ", (" : "(") + std::to_string(d) + ", '" + text + "', " + std::to_string(m + 1) + ")";
                }
            exec("insert into bench_d(d, Date, period) values " + days);
        }
        const std::string day = "(select Date from bench_d where d = i % 365)";
        const std::string period = "(select period from bench_d where d = i % 365)";
        const std::string id = std::to_string(first) + " + i";
        exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Amount, InPutId, Accounter)"
                     " select " + id + ", " + day + ", 'bench', 1, 100000 + i, " + period + ", 2, 10 + i % 97, '00000', case when i % 10 = 0 then '' else '00000' end from bench_n");
        const std::string common = "select " + id + ", %LINE%, " + day + ", " + period + ", ";
        auto lineSql = [&](int line, const std::string& rest) {
            std::string c = common;
            c.replace(c.find("%LINE%"), 6, std::to_string(line));
            return "insert into d_cw_Account (BilId, LineNo, Date, period, BId, Uid, debit, lend) " + c + rest + " from bench_n";
        };
        exec(lineSql(1, "case i % 3 when 0 then '" + bank + "' when 1 then '" + cash + "' else '" + receivable +
                                    "' end, case when i % 3 = 2 then (select Id from bench_u where k = i % " +
                                    std::to_string(clients) + ") else '' end, 10 + i % 97, 0"));
        exec(lineSql(2, "'" + income + "', '', 0, (10 + i % 97) * 0.87"));
        exec(lineSql(3, "case when i % 2 = 0 then '" + tax1 + "' else '" + tax2 + "' end, '', 0, (10 + i % 97) * 0.13"));
        // The chart's period totals take the new lines, as storing the
        // vouchers would have: per account and ancestor, per period.
        {
            std::map<std::pair<std::string, long long>, std::pair<double, double>> totals;
            for (const auto& r : session.Query("select BId, period, sum(debit), sum(lend) from d_cw_Account where BilId >= " +
                                               std::to_string(first) + " group by BId, period")
                                     .rows)
                for (std::size_t n = 5; n <= r[0].toString().size(); n += 5) {
                    auto& t = totals[{r[0].toString().substr(0, n), r[1].toInt64()}];
                    t.first += r[2].toDouble();
                    t.second += r[3].toDouble();
                }
            for (const auto& [key, t] : totals) {
                const std::string p = std::to_string(key.second);
                char sums[96];
                std::snprintf(sums, sizeof sums, "%.2f, Lend%s = Lend%s + %.2f", t.first, p.c_str(), p.c_str(), t.second);
                exec("update d_Bursary set Debit" + p + " = Debit" + p + " + " + sums + " where Id = '" + key.first + "'");
            }
        }
        exec("drop table bench_n");
        exec("drop table bench_k");
        exec("drop table bench_d");
        exec("drop table bench_u");
        exec("analyze");
    }
    static BookEnv& Get()
    {
        static BookEnv e;
        return e;
    }
    std::string Day(const char* mmdd) const { return year + "-" + mmdd; }
};

// Opens the window `open` builds and closes it outside the timing; the
// rows of the last one filled are reported.
template <class F>
void runWindow(benchmark::State& state, F open)
{
    int rows = 0;
    for (auto _ : state) {
        TfrmMDIParent* f = open();
        if (!f) {
            state.SkipWithError("window not opened");
            break;
        }
        state.PauseTiming();
        for (int i = 0; i < f->ComponentCount() && rows == 0; ++i)
            if (auto* g = dynamic_cast<TVibGrid*>(f->Components(i)))
                rows = g->RowCount;
        delete f;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_TrialBalanceOfTheChart(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    const std::string include = state.range(0) ? "1" : "0";
    runWindow(state, [&]() -> TfrmMDIParent* {
        TParamsList c;
        c.AddTerm(15, "开始时间", env.Day("01-01"), env.Day("01-01"));
        c.AddTerm(16, "结束时间", env.Day("12-31"), env.Day("12-31"));
        c.AddTerm(42, "包括未记账凭证", include, include);
        c.AddTerm(44, "开始级次", "1", "0", false);
        c.AddTerm(45, "结束级次", "9", "8", false);
        return OpenAccountBalence(&c);
    });
}
BENCHMARK(BM_TrialBalanceOfTheChart)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DetailLedgerOfTheBusiestAccount(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    runWindow(state, [&]() -> TfrmMDIParent* {
        TParamsList c;
        c.AddTerm(15, "开始时间", env.Day("01-01"), env.Day("01-01"));
        c.AddTerm(16, "结束时间", env.Day("12-31"), env.Day("12-31"));
        c.AddTerm(85, "会计科目", "银行存款", env.bank);
        c.AddTerm(42, "包括未记账凭证", "1", "1");
        c.AddTerm(45, "bCustom04", "1", "1", false);
        return OpenAccountDetial(&c);
    });
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DetailLedgerOfTheBusiestAccount)->Unit(benchmark::kMillisecond)->Iterations(5);

// The detail ledger's three procedure calls alone (opening, the year's
// movements before the range, the lines): the window's own share of the
// figure above is what this leaves.
void BM_DetailLedgerProcedures(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    int rows = 0;
    for (auto _ : state) {
        for (int mode : {1, 2, 0}) {
            TSClientDataSet ds;
            DmOpenProc("D_CW_SubAccount;1", {"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"},
                       {Variant(env.bank), Variant(env.Day("01-01")), Variant(env.Day("12-31")), Variant(1), Variant(mode)}, &ds);
            if (mode == 0)
                rows = ds.RecordCount();
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_DetailLedgerProcedures)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GeneralLedgerOfTheYear(benchmark::State& state)
{
    runWindow(state, []() -> TfrmMDIParent* {
        TParamsList c;
        c.AddTerm(42, "包括未记账凭证", "是", "1");
        c.AddTerm(48, "开始会计期间", "01", "1");
        c.AddTerm(49, "结束会计期间", "12", "12");
        return OpenGeneralLedger(&c);
    });
}
BENCHMARK(BM_GeneralLedgerOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AuxiliaryBookByClient(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    runWindow(state, [&]() -> TfrmMDIParent* {
        TParamsList c;
        c.AddTerm(1, "会计科目", "应收账款", env.receivable);
        c.AddTerm(18, "开始时间", env.Day("01-01"), env.Day("01-01"));
        c.AddTerm(19, "结束时间", env.Day("12-31"), env.Day("12-31"));
        return OpenAssistantBook('C', &c);
    });
}
BENCHMARK(BM_AuxiliaryBookByClient)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MultiColumnLedgerOfTheYear(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    runWindow(state, [&]() -> TfrmMDIParent* {
        TParamsList c;
        c.AddTerm(1, "会计科目", "应交税金", env.tax);
        c.AddTerm(18, "开始时间", env.Day("01-01"), env.Day("01-01"));
        c.AddTerm(19, "结束时间", env.Day("12-31"), env.Day("12-31"));
        c.AddTerm(15, "开始会计期间", "", "0", false);
        c.AddTerm(16, "结束会计期间", "", "0", false);
        c.AddTerm(42, "包含未记账凭证", "是", "1");
        return OpenMultiBook(&c);
    });
}
BENCHMARK(BM_MultiColumnLedgerOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(5);

// The multi-column ledger's procedure calls alone (the records and the
// sub-accounts' openings).
void BM_MultiColumnLedgerProcedures(benchmark::State& state)
{
    BookEnv& env = BookEnv::Get();
    int rows = 0;
    for (auto _ : state) {
        TSClientDataSet ds, ye;
        TParams out, yeOut;
        DmOpenProc("d_cw_MultiBook;1",
                   {"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE", "@Direction"},
                   {Variant("A"), Variant(env.tax), Variant(env.Day("01-01")), Variant(env.Day("12-31")), Variant(1), Variant(1),
                    Variant(1), Variant(0.0), Variant("")},
                   &ds, &out);
        DmOpenProc("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
                   {Variant(env.tax), Variant(env.Day("01-01")), Variant(1), Variant(1), Variant(0.0), Variant(0.0)}, &ye, &yeOut);
        rows = ds.RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MultiColumnLedgerProcedures)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
