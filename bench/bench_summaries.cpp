// The summary procedures on the large set (1,000,000 bill lines of a year,
// two thirds sales): what the summary and search windows call, through the
// server's session with its translator and procedure registry.
//
//   sales summary by goods, top level       D_Jxc_saleGatherBook, kind G
//   sales summary by goods, 全部列表         D_Jxc_SaleGatherBookLie from "00000"
//   bill search by partner / type / number  D_jxc_BilQuery mode Y over the year
//   detail book of one client's year        D_Jxc_SaleDetailBook, kind C
//
// Targets: the summaries at most 0.5 s each, each search at most 0.3 s.
// The summaries by goods read ix_BilDetail_TypeGoodsSums, which covers them.
#include "BenchLargeSet.h"

#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace karst::bench;
using karst::sql::Session;

// Times the summary and search procedures by calling them the way a client would, through one
// server session opened on the large set's file. The session is a function-local static, so the
// first call opens it and each later benchmark of this program reuses it. The benchmark functions
// go through gather or billSearch, or call the procedure directly, and keep only the row count of
// the result. That count is reported as the "rows" counter, which shows whether a time belongs to
// a full result or to an empty one.
Session& session()
{
    static std::unique_ptr<Session> s = Session::openFile(LargeSet::get().file());
    return *s;
}

std::size_t rowsOf(const karst::sql::ProcResult& r) { return r.resultSet.rows.size(); }

// Both summary procedures take the same eight arguments in the same order, but five of the names
// differ: the top-level one uses @GId where the other uses @szGId, and likewise for U, E, D and S.
// Only the goods id and the kind vary between the callers; the other four ids are passed empty and
// the dates span the whole year.
karst::sql::ProcResult gather(const char* proc, const char* own, const char* kind = "G")
{
    // The comparison is exact, including the ";1" suffix and the letter case. Any other spelling
    // selects the @sz names.
    const bool top = std::string(proc) == "D_Jxc_saleGatherBook;1";
    return session().callProcedure(proc, {{"@cMode", Variant(kind)},
                                          {top ? "@GId" : "@szGId", Variant(own)},
                                          {top ? "@UId" : "@szUId", Variant("")},
                                          {top ? "@EId" : "@szEId", Variant("")},
                                          {top ? "@DId" : "@szDId", Variant("")},
                                          {top ? "@SId" : "@szSId", Variant("")},
                                          {"@szBeginDate", Variant("2026-01-01")},
                                          {"@szEndDate", Variant("2026-12-31")}});
}

void BM_SalesSummaryByGoodsTop(benchmark::State& state)
{
    session();   // the large set is built outside the timed loop
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(gather("D_Jxc_saleGatherBook;1", ""));
    // Each pass overwrites the count, so the counter holds the rows of the last call and not a sum
    // over the passes.
    state.counters["rows"] = double(rows);
    // Building the set is not part of the measured time, so its cost is reported beside it, in
    // this benchmark only.
    state.counters["setup_s"] = LargeSet::get().setupSeconds;
}
BENCHMARK(BM_SalesSummaryByGoodsTop)->Unit(benchmark::kMillisecond);

// Starts from goods id "00000", where the top-level summary passes an empty id, and gather
// therefore sends it as @szGId.
void BM_SalesSummaryByGoodsAllList(benchmark::State& state)
{
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(gather("D_Jxc_SaleGatherBookLie;1", "00000"));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SalesSummaryByGoodsAllList)->Unit(benchmark::kMillisecond);

// The other kinds sort their lines: by client, for comparison.
void BM_SalesSummaryByClientTop(benchmark::State& state)
{
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(gather("D_Jxc_saleGatherBook;1", "", "C"));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SalesSummaryByClientTop)->Unit(benchmark::kMillisecond);

// Callers fill one of the three criteria and leave the other two empty, so each benchmark measures
// a single filter over the same year. Mode, dates and the remaining ids are fixed here to keep the
// searches comparable.
karst::sql::ProcResult billSearch(const std::string& uid, const std::string& type, const std::string& number)
{
    return session().callProcedure("D_jxc_BilQuery;1", {{"@cMode", Variant("Y")},
                                                         {"@lMode", Variant(2)},
                                                         {"@szUID", Variant(uid)},
                                                         {"@szEID", Variant("")},
                                                         {"@szGID", Variant("")},
                                                         {"@szDID", Variant("")},
                                                         {"@szSID", Variant("")},
                                                         {"@BilType", Variant(type)},
                                                         {"@szBillNumber", Variant(number)},
                                                         {"@szSummary", Variant("")},
                                                         {"@szComment", Variant("")},
                                                         {"@szBeginDate", Variant("2026-01-01")},
                                                         {"@szEndDate", Variant("2026-12-31")}});
}

// Each pass asks for another partner, so the time is not that of one repeated search. With the
// set's 500 partners the step of 37 shares no factor with the count: the indexes run 0, 37, 74,
// and pass 14 wraps from 518 to 18, reaching every partner before one repeats.
void BM_BillSearchByPartner(benchmark::State& state)
{
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(billSearch(unitId(i++ * 37 % Units), "", ""));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BillSearchByPartner)->Unit(benchmark::kMillisecond);

// The type stays "2" in every pass, so unlike the partner and number searches this one repeats an
// identical call.
void BM_BillSearchByType(benchmark::State& state)
{
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(billSearch("", "2", ""));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BillSearchByType)->Unit(benchmark::kMillisecond);

// The text searched for changes with each pass but always has five characters. The remainder lies
// between 0 and 8998, so the number lies between 1000 and 9998 and gets a leading zero: pass 0
// searches "01000", pass 1 "01013", and pass 693 wraps from 9009 to 10 and searches "01010".
void BM_BillSearchByNumberText(benchmark::State& state)
{
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(billSearch("", "", "0" + std::to_string(1000 + i++ * 13 % 8999)));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BillSearchByNumberText)->Unit(benchmark::kMillisecond);

// Walks through the partners with the same step of 37 as the partner search. Only @UId is filled,
// so the book is limited by client and year and by no goods, employee or other id.
void BM_DetailBookOneClientYear(benchmark::State& state)
{
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsOf(session().callProcedure("D_Jxc_SaleDetailBook;1", {{"@lMode", Variant("0")},
                                                                          {"@cMode", Variant("C")},
                                                                          {"@GId", Variant("")},
                                                                          {"@UId", Variant(unitId(i++ * 37 % Units))},
                                                                          {"@EId", Variant("")},
                                                                          {"@DId", Variant("")},
                                                                          {"@SId", Variant("")},
                                                                          {"@szStartDate", Variant("2026-01-01")},
                                                                          {"@szStopDate", Variant("2026-12-31")},
                                                                          {"@Custom1", Variant("12,13,53")}}));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DetailBookOneClientYear)->Unit(benchmark::kMillisecond);

} // namespace

// The BENCHMARK lines have registered their functions during static initialisation, before main
// runs, so only the command line has to be handed over.
int main(int argc, char** argv) { return karst::bench::RunLargeSetBenchmarks(argc, argv); }
