// Posting and closing figures through the procedures on a session of the
// account-set file: a period of 10,000 stored vouchers (4 lines each) listed
// for audit, posted, and closed; the year close of the large set (1,000,000
// bill lines) with the peak memory before and after it; and checking the
// codes and names of a 10,000-line voucher import (six look-ups a line).
#include "BenchBooksCheck.h"
#include "BenchLargeSet.h"

#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace karst::bench;
using karst::sql::Session;
namespace fs = std::filesystem;

// Times the stored procedures for audit listing, posting, month close, import checks and year
// close. The first four benchmarks share one database and one session, built on first use, so what
// one of them updates is still there for the next. Posting and month close therefore set the
// Accounter column themselves before they measure. The year close works on its own copy of the
// large set, taken afresh for each run. The count below sizes both the voucher period and the
// import loop.
constexpr int kVouchers = 10000;

// Linux gives ru_maxrss in KiB as the highest resident size the process has reached so far. It
// does not fall, so work that stays below an earlier peak shows the same figure before and after.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The demo template with March's vouchers replaced by 10,000 audited
// vouchers of four lines in the open period.
struct Period10k {
    fs::path file;
    std::unique_ptr<Session> s;
    std::string start, end;
    Period10k()
    {
        file = tempDir() / "period10k.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(file, o);
        s = Session::openFile(file);
        Session& db = *s;
        // The dates come from the set's own period table, so the vouchers and the date ranges
        // passed to the procedures follow the year the template holds.
        start = db.scalar("select StartDate from d_MonthProc where period = 3").toString();
        end = db.scalar("select EndDate from d_MonthProc where period = 3").toString();
        // One transaction covers the deletes and all 50,000 inserts; a commit for each insert
        // would make the set-up far slower.
        db.begin();
        db.exec("delete from d_cw_Account where period = 3");
        db.exec("delete from d_CW_Bilndx where period = 3");
        const char* accounts[] = {"0000100003", "0000100004", "0000300001", "0000400007"};
        for (int v = 1; v <= kVouchers; ++v) {
            // Keeps the year and month of the period's start and spreads the vouchers over days 01
            // to 28, which exist in every month: voucher 1 falls on 02, voucher 27 on 28 and
            // voucher 28 on 01. The leading zero keeps the day at two digits, so the dates also
            // compare rightly as text.
            const std::string date = start.substr(0, 8) + (v % 28 + 1 < 10 ? "0" : "") + std::to_string(v % 28 + 1);
            db.exec("insert into d_CW_Bilndx (Biltype, Type, Date, summary, counttype, No, period, InPutId, draft, sheet,"
                    " Amount, Checke) values (81, '1', ?, 'bench', 1, ?, 3, '00003', 2, 1, 200, '00006')",
                    {Variant(date), Variant(v)});
            // Read before the line inserts below, since a later insert can replace the last
            // identity.
            const long long id = db.lastIdentity();
            for (int l = 0; l < 4; ++l)
                db.exec("insert into d_cw_Account (BilId, LineNo, BId, Biltype, Date, period, debit, lend, memo, Amount)"
                        " values (?, ?, ?, 81, ?, 3, ?, ?, 'bench', 100)",
                        {Variant(id), Variant(l + 1), Variant(accounts[l]), Variant(date), Variant(l < 2 ? 100.0 : 0.0),
                         Variant(l < 2 ? 0.0 : 100.0)});
        }
        db.commit();
    }
};

Period10k& period()
{
    // Built by the first benchmark that asks for it, ahead of that benchmark's timed loop.
    static Period10k p;
    return p;
}

void BM_AuditListOf10000Vouchers(benchmark::State& state)
{
    Period10k& p = period();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto r = p.s->callProcedure("D_CW_Check;1", {{"@nMode", Variant(15)},
                                                            {"@nBilID", Variant(0)},
                                                            {"@InPutID", Variant("")},
                                                            {"@szBegindate", Variant(p.start)},
                                                            {"@szEnddate", Variant(p.end)},
                                                            {"@ErrorMessage", Variant("")}});
        // Overwritten by each run, so the counter shows the last listing and not a sum over the
        // three.
        rows = r.resultSet.rows.size();
    }
    state.counters["lines"] = double(rows);
}
BENCHMARK(BM_AuditListOf10000Vouchers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PostAPeriodOf10000Vouchers(benchmark::State& state)
{
    Period10k& p = period();
    long long posted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the posted mark off the clock; otherwise a second run would meet vouchers that
        // the first had already posted.
        p.s->exec("update d_CW_Bilndx set Accounter = '' where period = 3");
        state.ResumeTiming();
        const auto r = p.s->callProcedure("D_CW_Accounts;1", {{"@Mode", Variant(1)},
                                                              {"@OperateID", Variant("00003")},
                                                              {"@StartDate", Variant(p.start)},
                                                              {"@EndDate", Variant(p.end)},
                                                              {"@SNumber", Variant("0")},
                                                              {"@ENumber", Variant("0")},
                                                              {"@CountType", Variant("0")},
                                                              {"@VchRow", Variant(0)},
                                                              {"@ErrorMessage", Variant("")}});
        // The count comes back through the same parameter that went in as 0.
        posted = r.param("@VchRow").toInt64();
    }
    state.counters["posted"] = double(posted);
}
BENCHMARK(BM_PostAPeriodOf10000Vouchers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MonthCloseOf10000Vouchers(benchmark::State& state)
{
    Period10k& p = period();
    // Marks the vouchers directly, so the close does not rely on the posting benchmark having run
    // before it, for example under a filter.
    p.s->exec("update d_CW_Bilndx set Accounter = '00003' where period = 3");
    // The period's result counts as carried forward, as a close needs it.
    p.s->exec("update d_Bursary set DebitYe3 = 0, LendYe3 = 0 where Id like '00003%' or Id like '00004%'");
    int rc = 0;
    for (auto _ : state) {
        rc = p.s->callProcedure("D_SetMonthOver;1", {{"@nMode", Variant(0)}, {"@ErrorMessage", Variant("")}}).returnValue;
        state.PauseTiming();
        // The mode 1 call takes the close back off the clock, so that each run closes the same
        // month.
        p.s->callProcedure("D_SetMonthOver;1", {{"@nMode", Variant(1)}, {"@ErrorMessage", Variant("")}});
        state.ResumeTiming();
    }
    if (rc != 0)
        state.SkipWithError("month close refused");
}
BENCHMARK(BM_MonthCloseOf10000Vouchers)->Unit(benchmark::kMillisecond)->Iterations(3);

// The codes and names of 10,000 import lines: account, maker, department,
// employee, supplier, customer.
void BM_CheckA10000LineImport(benchmark::State& state)
{
    Period10k& p = period();
    int misses = 0;
    const struct {
        const char* value;
        const char* mode;
    } fields[] = {{"1001", "6"}, {"王芳", "13"}, {"财务部", "17"}, {"张伟", "18"}, {"华东电子科技有限公司", "19"}, {"", "20"}};
    for (auto _ : state) {
        // Starts again for each run. All lines carry the same six values, so one value that is not
        // found adds 10,000, out of 60,000 calls.
        misses = 0;
        for (int line = 0; line < kVouchers; ++line)
            for (const auto& f : fields)
                if (p.s->callProcedure("d_ImportAccountCheck;1",
                                       {{"@szID", Variant("")}, {"@szValue", Variant(f.value)}, {"@szMode", Variant(f.mode)}})
                        .returnValue != 0)
                    ++misses;
    }
    state.counters["misses"] = misses;
}
BENCHMARK(BM_CheckA10000LineImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// The year close of the large set: 100,000 posted bills of 10 lines, their
// stock and partner movements. The year is made ready to close outside the
// timing (every period closed, profit and loss at zero, vouchers posted).
void BM_YearCloseOfAMillionBillLines(benchmark::State& state)
{
    const fs::path file = tempDir() / "yearclose.db";
    for (auto _ : state) {
        state.PauseTiming();
        LargeSet::get();
        // The copy keeps the shared large set unclosed and gives each run the same starting state.
        fs::copy_file(LargeSet::get().file(), file, fs::copy_options::overwrite_existing);
        auto s = Session::openFile(file);
        s->exec("update d_MonthProc set Closed = 1 where period between 1 and 12");
        s->exec("update d_SystemData set SValue = '13' where SName = 'Period'");
        s->exec("update d_CW_Bilndx set Accounter = '00003'");
        s->exec("update d_Bursary set DebitYe13 = 0, LendYe13 = 0 where Id like '00003%' or Id like '00004%'");
        // Taken after the preparation, whose memory is then already in the peak; only growth
        // beyond it shows in the second figure.
        const long before = peakKiB();
        state.ResumeTiming();
        const int rc = s->callProcedure("D_JXC_YearClose;1", {{"@nMode", Variant(0)}}).returnValue;
        state.PauseTiming();
        // The books are checked only after an accepted close; -1 stands for a check that was not
        // made.
        const long long faults = rc == 0 ? BooksFaults(*s) : -1;
        state.counters["books_faults"] = double(faults);
        state.counters["peak_KiB_before"] = double(before);
        state.counters["peak_KiB_after"] = double(peakKiB());
        // Ends the session before its file is removed.
        s.reset();
        fs::remove(file);
        if (rc != 0 || faults != 0) {
            // The timing stays paused: a skipped run measures no more.
            state.SkipWithError(rc != 0 ? "year close refused" : "books check failed after the close");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_YearCloseOfAMillionBillLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return karst::bench::RunLargeSetBenchmarks(argc, argv); }
