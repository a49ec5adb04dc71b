// Posting as an account set grows: a set made from the demo template on
// disk, posted into bill by bill through the server's save-and-post path
// (SaveBil "S" with the real posting, D_createbill), purchases and sales
// of the same goods in turn so that the stock stays where the demo left it
// and never runs short. All bills fall on the last day of the open period,
// with one supplier and one client, so every read of "this goods on this
// day" or "this partner's movements" meets all the bills posted before.
//
// The post at the end (the median of the last 100) stands next to the post
// around the 100th (the median of posts 51-150), with their ratio and its
// floor. So that a busy machine does not weigh on one window and not on
// the other, the posts 51-150 are those of a second set made the same way,
// posted right before the growing set's last 100; the growing set's own
// posts 51-150, timed at the start, are given too. KARST_BENCH_POSTS sets the number of posts (default 100000);
// KARST_BENCH_DIR the folder of the set (default: the temporary folder).
// Progress goes to the error stream every tenth of the run.
#include "BenchTempDir.h"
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
    return karst::bench::MakeBenchDir("bench-growth-");
}

double processCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The q-quantile of posts [from, to) (0-based; 0.5 the median).
double quantileOf(const std::vector<double>& all, std::size_t from, std::size_t to, double q = 0.5)
{
    to = std::min(to, all.size());
    if (from >= to)
        return 0;
    std::vector<double> v(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

double medianOf(const std::vector<double>& v, std::size_t from, std::size_t to) { return quantileOf(v, from, to); }

struct Figures {
    long posts = 0;
    double early = 0, late = 0, earlyCpu = 0, lateCpu = 0;   // the growing set's posts 51-150 and last 100
    double reference = 0, referenceCpu = 0;                   // the second set's posts 51-150, right before the last 100
    double referenceCpuP10 = 0, lateCpuP10 = 0;               // the tenth fastest of each window
    double billLines = 0, stockMoves = 0, seconds = 0;
    std::vector<std::pair<long, double>> along;   // medians of 100 posts at each tenth
};
Figures figures;

// One account set made from the demo template and the bills posted into
// it, each post's wall and processor time kept.
class Poster {
public:
    Poster(TServerContext& context, const std::string& name) : server_(context)
    {
        server_.ConnectDB("BENCH", "127.0.0.1");
        if (server_.CreateZT(name, "1") != 0)
            throw std::runtime_error("cannot create the account set " + name);
        server_.ChangeDB(name);
        Session& db = session();
        // The set's own records and the last day of its open period.
        date_ = db.scalar("select EndDate from d_MonthProc where period = (select SValue from d_SystemData"
                          " where SName = 'Period')").toString();
        supplier_ = db.scalar("select min(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
        client_ = db.scalar("select max(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
        sid_ = db.scalar("select min(Id) from d_Stock where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
        for (const auto& r : db.query("select Id from d_Goods where SonNum = 0 and deleted = 0 order by Id").rows)
            goods_.push_back(r[0].toString());
        if (goods_.empty())
            throw std::runtime_error("the demo set has no goods");
    }
    Session& session() { return *server_.DbSession(); }

    // Posts the next bill: a purchase of ten goods when its number is even,
    // the sale of the same ten goods, as many, when it is odd. 0 when posted.
    int post()
    {
        const long n = static_cast<long>(wall.size());
        const bool sale = n % 2 == 1;
        const std::string type = sale ? "12" : "2";
        const double num = 10, price = sale ? 12.5 : 10;
        head_ = "insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Draft, Amount) values (" + type + ", '" + date_ +
                "', 'GROW-" + std::to_string(n) + "', '" + (sale ? client_ : supplier_) + "', '" + sid_ + "', 3, " +
                std::to_string(LinesPerBill * num * price) + ")";
        lines_.clear();
        for (int l = 0; l < LinesPerBill; ++l) {
            const std::string& gid = goods_[static_cast<std::size_t>((n / 2) * LinesPerBill + l) % goods_.size()];
            lines_ += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount, TaxAmount) values (#Bilid#, " +
                      type + ", '" + date_ + "', '" + gid + "', '" + sid_ + "', " + std::to_string(num) + ", " +
                      std::to_string(price) + ", " + std::to_string(num * price) + ", " + std::to_string(num * price) + ", " +
                      std::to_string(num * price) + ") ";
        }
        Variant out;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuMicros();
        const int rc = server_.SaveBil(head_, lines_, "S", 0, out);
        cpu.push_back(processCpuMicros() - c0);
        wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        return rc;
    }

    std::vector<double> wall, cpu;

private:
    TKarstServer server_;
    std::string date_, supplier_, client_, sid_, head_, lines_;
    std::vector<std::string> goods_;
};

void BM_PostIntoAGrowingDemoSet(benchmark::State& state)
{
    const long posts = postsWanted();
    // Removed after the server and the sets' connections are gone.
    struct Home {
        fs::path path = benchHome();
        ~Home()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } home;
    RegisterServerProcedures(ProcedureRegistry::global());
    THubrexServer server(home.path, nullptr, nullptr);
    server.Prepare();
    // The growing set, and a second one whose first 150 posts come right
    // before the growing set's last 100, so that the two windows are timed
    // within a second or two, under the same load of the machine. (Posting
    // into the two sets in turn would not do: switching between the two
    // connections costs each post about a fifth of its time.)
    Poster grown(server.Context(), "Load"), fresh(server.Context(), "Fresh");
    auto refused = [&](Poster& p, int rc) {
        if (rc == 0)
            return false;
        state.SkipWithError(("post " + std::to_string(p.wall.size()) + " refused: " + std::to_string(rc)).c_str());
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (long n = 0; n < posts - 100; ++n) {
            if (refused(grown, grown.post()))
                return;
            if ((n + 1) % (posts / 10) == 0 && n + 1 >= 100) {
                const double m = medianOf(grown.wall, static_cast<std::size_t>(n + 1 - 100), static_cast<std::size_t>(n + 1));
                figures.along.emplace_back(n + 1, m);
                std::fprintf(stderr, "  %ld posts, median of the last 100 %.0f us\n", n + 1, m);
            }
        }
        for (int n = 0; n < 150; ++n)
            if (refused(fresh, fresh.post()))
                return;
        for (int n = 0; n < 100; ++n)
            if (refused(grown, grown.post()))
                return;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.posts = static_cast<long>(grown.wall.size());
    const std::size_t last = grown.wall.size();
    figures.early = medianOf(grown.wall, 50, 150);
    figures.late = medianOf(grown.wall, last - 100, last);
    figures.earlyCpu = medianOf(grown.cpu, 50, 150);
    figures.lateCpu = medianOf(grown.cpu, last - 100, last);
    figures.along.emplace_back(static_cast<long>(last), figures.late);
    figures.reference = medianOf(fresh.wall, 50, 150);
    figures.referenceCpu = medianOf(fresh.cpu, 50, 150);
    figures.referenceCpuP10 = quantileOf(fresh.cpu, 50, 150, 0.1);
    figures.lateCpuP10 = quantileOf(grown.cpu, last - 100, last, 0.1);
    state.counters["post_100_us"] = figures.reference;
    state.counters["post_last_us"] = figures.late;
    state.counters["ratio"] = figures.late / figures.reference;
    figures.billLines = grown.session().scalar("select count(*) from d_BilDetail").toDouble();
    figures.stockMoves = grown.session().scalar("select count(*) from d_StockMove").toDouble();
    state.counters["posts"] = static_cast<double>(figures.posts);
    state.counters["bill_lines"] = figures.billLines;
    state.SetLabel("disk, demo set, real posting");
}
// One run of the whole growth, whatever repetitions the command line asks.
BENCHMARK(BM_PostIntoAGrowingDemoSet)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    if (figures.reference <= 0 || figures.early <= 0)
        return 0;
    const double ratio = figures.late / figures.reference;
    std::printf("\n");
    for (const auto& [n, m] : figures.along)
        std::printf("posting_growth_median_of_100_at_%ld  %.1f  us\n", n, m);
    std::printf("posting_growth_posts  %ld\n", figures.posts);
    std::printf("posting_growth_bill_lines  %.0f\n", figures.billLines);
    std::printf("posting_growth_stock_moves  %.0f\n", figures.stockMoves);
    std::printf("posting_growth_run  %.0f  s\n", figures.seconds);
    // The floor stands beside the two windows timed one after the other; the
    // growing set's own posts 51-150 ran minutes earlier, under whatever else
    // the machine was doing then.
    std::printf("posting_growth_post_100  %.1f  us  (median of posts 51-150 of a second set, right before the last 100)\n",
                figures.reference);
    std::printf("posting_growth_post_last  %.1f  us  (median of the last 100)\n", figures.late);
    std::printf("posting_growth_last_over_100  %.2f  x  (floor %.1f: %s)\n", ratio, Floor, ratio <= Floor ? "met" : "NOT MET");
    std::printf("posting_growth_cpu_post_100  %.1f  us\n", figures.referenceCpu);
    std::printf("posting_growth_cpu_post_last  %.1f  us\n", figures.lateCpu);
    std::printf("posting_growth_cpu_last_over_100  %.2f  x\n", figures.lateCpu / figures.referenceCpu);
    // The tenth fastest post of each window: the least touched by the
    // machine's other work.
    std::printf("posting_growth_cpu_p10_post_100  %.1f  us\n", figures.referenceCpuP10);
    std::printf("posting_growth_cpu_p10_post_last  %.1f  us\n", figures.lateCpuP10);
    std::printf("posting_growth_cpu_p10_last_over_100  %.2f  x\n", figures.lateCpuP10 / figures.referenceCpuP10);
    std::printf("posting_growth_own_post_100  %.1f  us  (the growing set's posts 51-150, at the start of the run)\n",
                figures.early);
    std::printf("posting_growth_own_cpu_post_100  %.1f  us\n", figures.earlyCpu);
    std::printf("posting_growth_last_over_own_100  %.2f  x\n", figures.late / figures.early);
    return 0;
}
