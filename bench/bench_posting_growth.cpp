// Posting as an account set grows: a set made from the demo template on
// disk, posted into bill by bill through the server's save-and-post path
// (SaveBil "S" with the real posting, D_createbill), purchases and sales
// of the same goods in turn so that the stock stays where the demo left it
// and never runs short. All bills fall on the last day of the open period,
// with one supplier and one client, so every read of "this goods on this
// day" or "this partner's movements" meets all the bills posted before.
//
// The post around the 100th (the median of posts 51-150) stands next to
// the post at the end (the median of the last 100), with their ratio and
// its floor. KARST_BENCH_POSTS sets the number of posts (default 100000);
// KARST_BENCH_DIR the folder of the set (default: the temporary folder).
// Progress goes to the error stream every tenth of the run.
#include "BenchRunTimes.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include "uServerApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

constexpr double Floor = 1.2;   // the last posts against the ones around the 100th
constexpr int LinesPerBill = 10;

long postsWanted()
{
    const char* env = std::getenv("KARST_BENCH_POSTS");
    const long n = env && *env ? std::atol(env) : 100000;
    return std::max(300L, n);
}

fs::path benchHome()
{
    const char* dir = std::getenv("KARST_BENCH_DIR");
    const fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    std::string t = (base / "bench-growth-XXXXXX").string();
    if (!mkdtemp(t.data()))
        throw std::runtime_error("mkdtemp failed");
    return t;
}

double processCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The median of posts [from, to) (0-based).
double medianOf(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    to = std::min(to, v.size());
    return from < to ? median(std::vector<double>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to))) : 0;
}

struct Figures {
    long posts = 0;
    double early = 0, late = 0, earlyCpu = 0, lateCpu = 0;
    double billLines = 0, stockMoves = 0, seconds = 0;
    std::vector<std::pair<long, double>> along;   // medians of 100 posts at each tenth
};
Figures figures;

void BM_PostIntoAGrowingDemoSet(benchmark::State& state)
{
    const long posts = postsWanted();
    const fs::path home = benchHome();
    RegisterServerProcedures(ProcedureRegistry::global());
    THubrexServer server(home, nullptr, nullptr);
    server.Prepare();
    TKarstServer s(server.Context());
    s.ConnectDB("BENCH", "127.0.0.1");
    if (s.CreateZT("Load", "1") != 0) {
        state.SkipWithError("cannot create the account set");
        return;
    }
    s.ChangeDB("Load");
    Session& db = *s.DbSession();
    // The set's own records and the last day of its open period.
    const std::string date = db.scalar("select EndDate from d_MonthProc where period = (select SValue from d_SystemData"
                                       " where SName = 'Period')").toString();
    const std::string supplier =
        db.scalar("select min(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
    const std::string client =
        db.scalar("select max(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
    const std::string sid = db.scalar("select min(Id) from d_Stock where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
    std::vector<std::string> goods;
    for (const auto& r : db.query("select Id from d_Goods where SonNum = 0 and deleted = 0 order by Id").rows)
        goods.push_back(r[0].toString());
    if (goods.empty()) {
        state.SkipWithError("the demo set has no goods");
        return;
    }

    // Bill n: a purchase of ten goods when n is even, the sale of the same
    // ten goods, as many, when it is odd.
    auto bill = [&](long n, std::string& head, std::string& lines) {
        const bool sale = n % 2 == 1;
        const std::string type = sale ? "12" : "2";
        const double num = 10, price = sale ? 12.5 : 10;
        head = "insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Draft, Amount) values (" + type + ", '" + date +
               "', 'GROW-" + std::to_string(n) + "', '" + (sale ? client : supplier) + "', '" + sid + "', 3, " +
               std::to_string(LinesPerBill * num * price) + ")";
        lines.clear();
        for (int l = 0; l < LinesPerBill; ++l) {
            const std::string& gid = goods[static_cast<std::size_t>((n / 2) * LinesPerBill + l) % goods.size()];
            lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount) values (#Bilid#, " +
                     type + ", '" + date + "', '" + gid + "', '" + sid + "', " + std::to_string(num) + ", " +
                     std::to_string(price) + ", " + std::to_string(num * price) + ", " + std::to_string(num * price) + ") ";
        }
    };

    std::vector<double> wall, cpu;
    wall.reserve(static_cast<std::size_t>(posts));
    cpu.reserve(static_cast<std::size_t>(posts));
    std::string head, lines;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (long n = 0; n < posts; ++n) {
            bill(n, head, lines);
            Variant out;
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = processCpuMicros();
            const int rc = s.SaveBil(head, lines, "S", 0, out);
            cpu.push_back(processCpuMicros() - c0);
            wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            if (rc != 0) {
                state.SkipWithError(("post " + std::to_string(n + 1) + " refused: " + std::to_string(rc)).c_str());
                break;
            }
            if ((n + 1) % (posts / 10) == 0 && n + 1 >= 100) {
                const std::size_t end = static_cast<std::size_t>(n + 1);
                const double m = medianOf(wall, end - 100, end);
                figures.along.emplace_back(n + 1, m);
                std::fprintf(stderr, "  %ld posts, median of the last 100 %.0f us\n", n + 1, m);
            }
        }
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.posts = static_cast<long>(wall.size());
    if (wall.size() >= 300) {
        figures.early = medianOf(wall, 50, 150);
        figures.late = medianOf(wall, wall.size() - 100, wall.size());
        figures.earlyCpu = medianOf(cpu, 50, 150);
        figures.lateCpu = medianOf(cpu, cpu.size() - 100, cpu.size());
        state.counters["post_100_us"] = figures.early;
        state.counters["post_last_us"] = figures.late;
        state.counters["ratio"] = figures.late / figures.early;
    }
    figures.billLines = db.scalar("select count(*) from d_BilDetail").toDouble();
    figures.stockMoves = db.scalar("select count(*) from d_StockMove").toDouble();
    state.counters["posts"] = static_cast<double>(figures.posts);
    state.counters["bill_lines"] = figures.billLines;
    state.SetLabel("disk, demo set, real posting");
    server.Stop();
    std::error_code ec;
    fs::remove_all(home, ec);
}
// One run of the whole growth, whatever repetitions the command line asks.
BENCHMARK(BM_PostIntoAGrowingDemoSet)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    if (figures.early <= 0)
        return 0;
    const double ratio = figures.late / figures.early;
    std::printf("\n");
    for (const auto& [n, m] : figures.along)
        std::printf("posting_growth_median_of_100_at_%ld  %.1f  us\n", n, m);
    std::printf("posting_growth_posts  %ld\n", figures.posts);
    std::printf("posting_growth_bill_lines  %.0f\n", figures.billLines);
    std::printf("posting_growth_stock_moves  %.0f\n", figures.stockMoves);
    std::printf("posting_growth_run  %.0f  s\n", figures.seconds);
    std::printf("posting_growth_post_100  %.1f  us  (median of posts 51-150)\n", figures.early);
    std::printf("posting_growth_post_last  %.1f  us  (median of the last 100)\n", figures.late);
    std::printf("posting_growth_cpu_post_100  %.1f  us\n", figures.earlyCpu);
    std::printf("posting_growth_cpu_post_last  %.1f  us\n", figures.lateCpu);
    std::printf("posting_growth_last_over_100  %.2f  x  (floor %.1f: %s)\n", ratio, Floor, ratio <= Floor ? "met" : "NOT MET");
    std::printf("posting_growth_cpu_last_over_100  %.2f  x\n", figures.lateCpu / figures.earlyCpu);
    return 0;
}
