// Production assembly and consignment figures.
//
//   one level of the consigned stock tree over 10,000 goods   d_CommissionStockQuery 'F'   target 0.3 s
//   the settlement list over 100,000 consignment movements    d_jxc_CommissionJS 'L'       target 1 s
//   a 50-line assembly posted against a 50-line sale          D_createbill                 target 2x
//
// The account set is the empty template with the goods, partners and
// movements written directly, outside the timed parts.
#include "BenchTempDir.h"
#include "BenchRunTimes.h"
#include "database/TemplateBuilder.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

constexpr int AsmGoods = 10000;
constexpr int AsmPartners = 100;
constexpr int AsmMovements = 100000;

fs::path asmTempDir()
{
    // Both sets of this program live in this one folder, which main removes by asking for the same
    // path again.
    static const fs::path dir = karst::bench::MakeBenchDir("bench-assembly-");
    return dir;
}

std::string asmGoodsId(int g)
{
    // Goods 0 is "0000100001"; the leading five digits repeat the id of the class row, which is
    // also the ParId of the goods.
    char b[16];
    std::snprintf(b, sizeof b, "00001%05d", g + 1);
    return b;
}
std::string asmPartnerId(int u)
{
    char b[16];
    std::snprintf(b, sizeof b, "00001%05d", u + 1);
    return b;
}
std::string asmDate(int day)
{
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    // Wraps any day from 0 up into one year, so the walk over the months ends inside the table;
    // 2026 has no leap day.
    day %= 365;
    while (day >= monthDays[m])
        day -= monthDays[m++];
    char b[16];
    std::snprintf(b, sizeof b, "2026-%02d-%02d", m + 1, day + 1);
    return b;
}

// 10,000 goods in one class, 100 suppliers in one class, and 100,000
// consignment movements: receipts, returns and settlements over a year,
// with the holdings they leave.
Session& asmSession()
{
    // The set is built once, on the first call, and shared by both consignment benchmarks, which
    // only read from it through their procedures.
    static std::unique_ptr<Session> session = [] {
        const fs::path file = asmTempDir() / "assembly.db";
        karst::database::BuildTemplate(file, {});
        auto s = Session::openFile(file);
        // The movements below are written with Period 1 and dates in 2026, so the period and the
        // year are set to match.
        s->exec("update d_SystemData set SValue = '1' where SName in ('Iniover', 'Period')");
        s->exec("update d_SystemData set SValue = '2026' where SName = 'CurrentYear'");
        // One transaction around more than 100,000 inserts; otherwise each would be committed on
        // its own and the set-up would take far longer.
        s->begin();
        // Rec 8999 lies just below the range 9000 to 18999 of the goods, so the class shares its
        // number with none of them.
        s->exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values ('00001', '00000', 8999, 1, 'C1', 'class')");
        for (int g = 0; g < AsmGoods; ++g)
            s->exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values (?, '00001', ?, 0, ?, 'goods')",
                    {Variant(asmGoodsId(g)), Variant(9000 + g), Variant("G" + std::to_string(g))});
        s->exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values ('00001', '00000', 1, 'P', 'class')");
        for (int u = 0; u < AsmPartners; ++u)
            s->exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values (?, '00001', 0, ?, 'supplier')",
                    {Variant(asmPartnerId(u)), Variant("U" + std::to_string(u))});
        // Since 7 has no common factor with 10,000, the step i * 7 visits all goods before one
        // repeats: each gets ten movements, all with the same partner. Of eight movements in a row
        // six are of type 41, the fourth is 42 and the eighth 43.
        for (int i = 0; i < AsmMovements; ++i) {
            // Every fourth movement a return or a settlement of part of it.
            const int kind = i % 4 == 3 ? (i % 8 == 3 ? 42 : 43) : 41;
            // Both amounts are 30 a piece: 300 for a quantity of 10 and -90 for a quantity of -3.
            const double num = kind == 41 ? 10 : -3;
            s->exec("insert into d_CommissionMove (BilId, BilType, Date, Period, Type, Uid, Gid, Num, Amount, CostAmount)"
                    " values (?, ?, ?, 1, 1, ?, ?, ?, ?, ?)",
                    {Variant(i + 1), Variant(kind), Variant(asmDate(i % 365)), Variant(asmPartnerId(i % AsmPartners)),
                     Variant(asmGoodsId((i * 7) % AsmGoods)), Variant(num), Variant(num * 30), Variant(num * 30)});
        }
        // The holdings are summed from the movements themselves, so the two tables agree whatever
        // the loop above writes; they must therefore come after it.
        s->exec("insert into d_Commission (Uid, Gid, Type, Num, Amount, CostAmount)"
                " select Uid, Gid, Type, sum(Num), sum(Amount), sum(CostAmount) from d_CommissionMove group by Type, Uid, Gid");
        s->commit();
        return s;
    }();
    return *session;
}

void BM_ConsignedStockLevelOf10000Goods(benchmark::State& state)
{
    // Fetched before the loop, so building the set is not timed. The parent asked for is the class
    // "00001", whose children are the 10,000 goods.
    Session& s = asmSession();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = s.callProcedure("d_CommissionStockQuery;1", {{"@cMode", Variant("S")},
                                                            {"@cType", Variant("F")},
                                                            {"@szUid", Variant("")},
                                                            {"@szParId", Variant("00001")}})
                   .resultSet.rows.size();
    // Row count of the last call. It is not compared with an expected number, so a query that
    // returns too little shows only here.
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ConsignedStockLevelOf10000Goods)->Unit(benchmark::kMillisecond);

void BM_SettlementListOver100000Movements(benchmark::State& state)
{
    // The dates from April to September cover 183 of the 365 days over which the movements are
    // spread, so about half of them fall into the list.
    Session& s = asmSession();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = s.callProcedure("d_jxc_CommissionJS;1", {{"@szUid", Variant("")},
                                                        {"@szParID", Variant("")},
                                                        {"@szBeginDate", Variant("2026-04-01")},
                                                        {"@szEndDate", Variant("2026-09-30")},
                                                        {"@ckind", Variant("S")},
                                                        {"@dispKind", Variant("L")}})
                   .resultSet.rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SettlementListOver100000Movements)->Unit(benchmark::kMillisecond);

// ---- posting: a 50-line assembly against a 50-line sale ----------------------------------


Session& postingSession()
{
    static std::unique_ptr<Session> session = [] {
        // A file of its own keeps the posted bills out of the set the consignment benchmarks read.
        const fs::path file = asmTempDir() / "posting.db";
        karst::database::BuildTemplate(file, {});
        auto s = Session::openFile(file);
        s->exec("update d_SystemData set SValue = '1' where SName in ('Iniover', 'Period')");
        s->exec("update d_SystemData set SValue = '0' where SName = 'costmode'");
        s->exec("update d_SystemCon set Stats = 0 where ConId = 48");
        // 51 goods: G0 to G49 are the lines of a sale, while an assembly consumes G0 to G48 and
        // makes G50.
        for (int g = 0; g < 51; ++g)
            s->exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values (?, '00000', ?, 0, ?, 'goods')",
                    {Variant("G" + std::to_string(g)), Variant(9000 + g), Variant("G" + std::to_string(g))});
        // The ids S1 and W1 are written out in the inserts of postBill, so they must stay the same
        // in both places.
        s->exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values ('S1', '00000', 0, 'S1', 'S1')");
        s->exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('W1', '00000', 0, 'W1', 'W1')");
        return s;
    }();
    return *session;
}

std::string postingDate(Session& s)
{
    // This set keeps the template's year, so the date follows it; a day in January suits the
    // Period 1 written into the bill header.
    return s.scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString() + "-01-15";
}

// One bill of `lines` lines through D_createbill: Kind 1 lines of goods
// G0.., and for an assembly one Kind 2 line of goods G50 made of them.
int postBill(Session& s, int type, int lines, double num, double price)
{
    const std::string date = postingDate(s);
    // The draft rows and the procedure share one transaction, so the timing of a bill covers its
    // inserts, the posting and the commit.
    s.begin();
    s.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Sid2, Period, Draft, Amount) values (?, ?, 'N', 'S1', 'W1', 'W1', 1, 3, 0)",
           {Variant(type), Variant(date)});
    // Read directly after the header's insert, before the lines' inserts can change the last
    // identity.
    const long long id = s.lastIdentity();
    // Both kinds of bill write the same number of lines: 50 for a sale, and 49 consumed plus 1
    // made for an assembly, which keeps their ratio fair.
    const int out = type == 23 ? lines - 1 : lines;
    for (int g = 0; g < out; ++g)
        s.exec("insert into d_BakDly (Bilid, BilType, Date, Bid, Uid, Gid, Sid, Num, Price, Amount, DiscountAmount, TaxAmount, Kind)"
               " values (?, ?, ?, '0000100001', 'S1', ?, 'W1', ?, ?, ?, ?, ?, 1)",
               {Variant(id), Variant(type), Variant(date), Variant("G" + std::to_string(g)), Variant(num), Variant(price),
                Variant(num * price), Variant(num * price), Variant(num * price)});
    if (type == 23)
        s.exec("insert into d_BakDly (Bilid, BilType, Date, Bid, Uid, Gid, Sid, Sid2, Num, Price, Amount, DiscountAmount, TaxAmount, Kind)"
               " values (?, 23, ?, '00001000001', 'S1', 'G50', 'W1', 'W1', 1, 100, 100, 100, 100, 2)",
               {Variant(id), Variant(date)});
    // Any value but 0 counts as a refusal: the rollback takes the header and lines away too, and
    // the code goes back to the caller.
    const int rc = s.callProcedure("D_createbill;1", {{"@nBilID", Variant(id)}}).returnValue;
    if (rc == 0)
        s.commit();
    else
        s.rollback();
    return rc;
}

void ensureStock(Session& s)
{
    // The set is shared, so the purchase is posted once for both benchmarks. It brings 100,000 of
    // each goods G0 to G49, of which 200 sales and 200 assemblies of one piece take at most 400.
    static bool done = false;
    if (done)
        return;
    // Enough of every goods for every timed bill.
    if (postBill(s, 2, 50, 100000, 10) != 0)
        throw std::runtime_error("opening purchase refused");
    // Set only after success, so a refused purchase is tried again by the next benchmark.
    done = true;
}

void BM_Post50LineSale(benchmark::State& state)
{
    Session& s = postingSession();
    ensureStock(s);
    for (auto _ : state)
        if (postBill(s, 12, 50, 1, 20) != 0)
            state.SkipWithError("sale refused");
}
// Each posted bill makes the books grow, so the count is fixed: every run then measures the same
// growth, and the assemblies get the same number of bills as the sales.
BENCHMARK(BM_Post50LineSale)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_Post50LineAssembly(benchmark::State& state)
{
    Session& s = postingSession();
    ensureStock(s);
    for (auto _ : state)
        if (postBill(s, 23, 50, 1, 10) != 0)
            state.SkipWithError("assembly refused");
}
BENCHMARK(BM_Post50LineAssembly)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Of() searches by part of the name, as the library adds the iteration count to it. The times
    // come in the unit each benchmark was registered with, so the "us" printed below depends on
    // kMicrosecond above.
    const double saleMicros = reporter.Of("Post50LineSale").real, assemblyMicros = reporter.Of("Post50LineAssembly").real;
    // A time is zero when the command line left that benchmark out; then no figures are printed
    // and nothing is divided by zero.
    if (saleMicros > 0 && assemblyMicros > 0) {
        std::printf("\nposting_sale_50_lines  %.1f  us\n", saleMicros);
        std::printf("posting_assembly_50_lines  %.1f  us\n", assemblyMicros);
        std::printf("posting_assembly_over_sale  %.2f  x\n", assemblyMicros / saleMicros);
    }
    std::error_code ec;
    fs::remove_all(asmTempDir(), ec);
    return 0;
}
