// The account-set template: building the demo set, and the indexed reads
// of the trade and stock books on a set with 1,000,000 posted bill lines.
//
// Setup (not timed): the demo template is copied and filled with 100,000
// bills of 10 lines each over one year, with their stock movements and
// partner movements, in one transaction. Each benchmark then runs the query
// a book runs, with fresh parameters per iteration.
#include "database/TemplateBuilder.h"
#include "platform/core/Gbk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using karst::database::BuildTemplate;
using karst::database::TemplateKind;
using karst::database::TemplateOptions;

std::filesystem::path tempDir()
{
    static const std::filesystem::path dir = [] {
        std::string p = (std::filesystem::temp_directory_path() / "karst_bench_db_XXXXXX").string();
        if (!mkdtemp(p.data()))
            throw std::runtime_error("mkdtemp");
        return std::filesystem::path(p);
    }();
    return dir;
}

constexpr int Bills = 100000;
constexpr int LinesPerBill = 10;
constexpr int GoodsCount = 2000;
constexpr int Units = 500;
constexpr int Warehouses = 5;

std::string goodsId(int g) { char b[16]; std::snprintf(b, sizeof b, "%05d%05d", 1 + g / 500, 1 + g % 500); return b; }
std::string unitId(int u) { char b[16]; std::snprintf(b, sizeof b, "00002%05d", 1 + u); return b; }
std::string stockId(int s) { char b[16]; std::snprintf(b, sizeof b, "%05d", 1 + s); return b; }
std::string dateOf(int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (day >= days[m]) day -= days[m++];
    char b[32];
    std::snprintf(b, sizeof b, "2026-%02d-%02d", m + 1, day + 1);
    return b;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& num(int i, double v) { sqlite3_bind_double(s, i, v); return *this; }
    Stmt& integer(int i, long long v) { sqlite3_bind_int64(s, i, v); return *this; }
    void run() { sqlite3_step(s); sqlite3_reset(s); }
    int rows()
    {
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++n;
        sqlite3_reset(s);
        return n;
    }
};

int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

// A plain SQLite handle with the collation the schema declares: the bulk
// load and the book queries run on it directly, to measure the storage
// and its indexes without the translator.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("open");
        sqlite3_create_collation(db_, "CHS", SQLITE_UTF8, nullptr, chsCompare);
    }
    ~RawDb() { sqlite3_close(db_); }
    sqlite3* handle() { return db_; }
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "error";
            sqlite3_free(err);
            throw std::runtime_error(m);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

// The large set, built once.
class LargeSet {
public:
    static LargeSet& get() { static LargeSet s; return s; }
    sqlite3* db() { return db_->handle(); }
    double setupSeconds = 0;
    std::uintmax_t fileBytes = 0;

private:
    std::unique_ptr<RawDb> db_;
    LargeSet()
    {
        const auto t0 = std::chrono::steady_clock::now();
        const auto file = tempDir() / "large.db";
        TemplateOptions o;
        o.kind = TemplateKind::Demo;
        BuildTemplate(file, o);
        db_ = std::make_unique<RawDb>(file);
        // Bulk load: indexes of the big tables are dropped and made again
        // afterwards, which is what a bulk import would do too.
        std::vector<std::string> indexes;
        {
            Stmt ix(db(), "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
                          "('d_BilDetail', 'd_StockMove', 'd_Bilndx', 'd_ArapMove')");
            while (sqlite3_step(ix.s) == SQLITE_ROW)
                indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(ix.s, 0)));
        }
        db_->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000; BEGIN");
        for (const auto& sql : indexes)
            db_->exec("DROP INDEX " + sql.substr(13, sql.find(" ON ") - 13));
        Stmt head(db(), "INSERT INTO d_Bilndx (BilId, BilType, Date, Number, Uid, Eid, Sid, Period, Draft, Amount) "
                        "VALUES (?, ?, ?, ?, ?, '00001', ?, ?, 2, ?)");
        Stmt line(db(), "INSERT INTO d_BilDetail (Bilid, BilType, Date, Period, Uid, Eid, Sid, Gid, Num, Price, Amount, "
                        "DiscountPrice, DiscountAmount, Tax, TaxAmount, CostAmount) "
                        "VALUES (?, ?, ?, ?, ?, '00001', ?, ?, ?, ?, ?, ?, ?, 13, ?, ?)");
        Stmt move(db(), "INSERT INTO d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Uid, Num, Price, Amount, "
                        "BalNum, BalAmount) VALUES (?, ?, last_insert_rowid(), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Stmt arap(db(), "INSERT INTO d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
        std::mt19937 rng(42);
        std::map<std::pair<int, int>, std::pair<double, double>> bal;
        const int firstId = 1000000;
        for (int b = 0; b < Bills; ++b) {
            const int day = b * 365 / Bills;
            const std::string date = dateOf(day);
            const int period = std::stoi(date.substr(5, 2));
            const bool purchase = (b % 3) == 0;
            const int type = purchase ? 2 : 12;
            const int u = int(rng() % Units);
            const int s = int(rng() % Warehouses);
            double total = 0;
            for (int l = 0; l < LinesPerBill; ++l) {
                const int g = int(rng() % GoodsCount);
                const double num = 1 + rng() % 20;
                const double price = 10 + (g % 300);
                const double amount = num * price;
                auto& bv = bal[{g, s}];
                const double cost = purchase ? amount : (bv.first > 0 ? num * bv.second / bv.first : num * price * 0.8);
                bv.first += purchase ? num : -num;
                bv.second += purchase ? amount : -cost;
                total += amount * 1.13;
                line.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, unitId(u))
                    .text(6, stockId(s)).text(7, goodsId(g)).num(8, num).num(9, price).num(10, amount).num(11, price)
                    .num(12, amount).num(13, amount * 1.13).num(14, cost).run();
                move.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, goodsId(g))
                    .text(6, stockId(s)).text(7, unitId(u)).num(8, purchase ? num : -num)
                    .num(9, purchase ? price : cost / num).num(10, purchase ? amount : -cost).num(11, bv.first)
                    .num(12, bv.second).run();
            }
            char number[32];
            std::snprintf(number, sizeof number, "%s-2026-%06d", purchase ? "JH" : "XS", b);
            head.integer(1, firstId + b).integer(2, type).text(3, date).text(4, number).text(5, unitId(u))
                .text(6, stockId(s)).integer(7, period).num(8, total).run();
            arap.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, unitId(u))
                .num(6, purchase ? 0 : total).num(7, purchase ? total : 0).run();
        }
        Stmt stock(db(), "INSERT OR REPLACE INTO d_stockGoods (Gid, SId, Num, Amount, Price) VALUES (?, ?, ?, ?, ?)");
        for (const auto& [key, v] : bal)
            stock.text(1, goodsId(key.first)).text(2, stockId(key.second)).num(3, v.first).num(4, v.second)
                .num(5, v.first != 0 ? v.second / v.first : 0).run();
        for (const auto& sql : indexes)
            db_->exec(sql);
        db_->exec("COMMIT; ANALYZE; PRAGMA journal_mode=WAL");
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        fileBytes = std::filesystem::file_size(file);
    }
};

void BM_BuildDemoTemplate(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        TemplateOptions o;
        o.kind = TemplateKind::Demo;
        BuildTemplate(tempDir() / ("demo" + std::to_string(i++ % 2) + ".db"), o);
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(tempDir() / "demo0.db")) / (1 << 20);
}
BENCHMARK(BM_BuildDemoTemplate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildEmptyTemplate(benchmark::State& state)
{
    for (auto _ : state)
        BuildTemplate(tempDir() / "empty.db", {});
}
BENCHMARK(BM_BuildEmptyTemplate)->Unit(benchmark::kMillisecond)->Iterations(3);

// Stock detail ledger of one goods over one month.
void BM_StockDetailLedger(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, BilId, BilType, Num, Amount, BalNum, BalAmount FROM d_StockMove "
                     "WHERE Gid = ? AND Date BETWEEN ? AND ? ORDER BY Date, Rec");
    int i = 0, rows = 0;
    for (auto _ : state) {
        const int m = i % 12;
        q.text(1, goodsId(i++ * 7 % GoodsCount)).text(2, dateOf(m * 30)).text(3, dateOf(m * 30 + 29));
        rows += q.rows();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
    state.counters["setup_s"] = set.setupSeconds;
    state.counters["file_MB"] = double(set.fileBytes) / (1 << 20);
}
BENCHMARK(BM_StockDetailLedger)->Unit(benchmark::kMicrosecond);

// Stock of one goods in one warehouse at a date.
void BM_StockAtDate(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT BalNum, BalAmount FROM d_StockMove WHERE Sid = ? AND Gid = ? AND Date <= ? "
                     "ORDER BY Date DESC, Rec DESC LIMIT 1");
    int i = 0;
    for (auto _ : state) {
        q.text(1, stockId(i % Warehouses)).text(2, goodsId(i * 13 % GoodsCount)).text(3, dateOf(i * 11 % 365));
        ++i;
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_StockAtDate)->Unit(benchmark::kMicrosecond);

// The stock status book at a past date: every goods and warehouse's last
// balance on or before the date.
void BM_StockStatusAtDate(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT s.Gid, s.SId, (SELECT m.BalNum FROM d_StockMove m WHERE m.Sid = s.SId AND m.Gid = s.Gid "
                     "AND m.Date <= ? ORDER BY m.Date DESC, m.Rec DESC LIMIT 1) AS Num FROM d_stockGoods s");
    int i = 0, rows = 0;
    for (auto _ : state) {
        q.text(1, dateOf(60 + (i++ * 29) % 300));
        rows = q.rows();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_StockStatusAtDate)->Unit(benchmark::kMillisecond);

// Sales summary by goods over one month (the summary books).
void BM_SalesSummaryByGoodsMonth(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Gid, SUM(Num), SUM(TaxAmount), SUM(CostAmount) FROM d_BilDetail "
                     "WHERE BilType IN (12, 13) AND Date BETWEEN ? AND ? GROUP BY Gid");
    int i = 0;
    for (auto _ : state) {
        const int m = i++ % 12;
        q.text(1, dateOf(m * 30)).text(2, dateOf(m * 30 + 29));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_SalesSummaryByGoodsMonth)->Unit(benchmark::kMillisecond);

// Sales detail of one client over the year (the detail books by partner).
void BM_ClientSalesDetailYear(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, Bilid, Gid, Num, Price, TaxAmount FROM d_BilDetail "
                     "WHERE Uid = ? AND Date BETWEEN '2026-01-01' AND '2026-12-31' AND BilType IN (12, 13) "
                     "ORDER BY Date, Rec");
    int i = 0;
    for (auto _ : state) {
        q.text(1, unitId(i++ * 17 % Units));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_ClientSalesDetailYear)->Unit(benchmark::kMicrosecond);

// A partner's receivable running account over the year.
void BM_ReceivableRunningAccount(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT Date, BilId, BilType, YSAmount FROM d_ArapMove WHERE Uid = ? "
                     "AND Date BETWEEN '2026-01-01' AND '2026-12-31' ORDER BY Date, Rec");
    int i = 0;
    for (auto _ : state) {
        q.text(1, unitId(i++ * 31 % Units));
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_ReceivableRunningAccount)->Unit(benchmark::kMicrosecond);

// Navigation and bill search: posted sales bills by number.
void BM_BillNavigationList(benchmark::State& state)
{
    auto& set = LargeSet::get();
    Stmt q(set.db(), "SELECT BILID, Number FROM d_Bilndx WHERE Biltype = 12 AND draft = 2 AND Number > ? "
                     "ORDER BY Number LIMIT 1");
    int i = 0;
    for (auto _ : state) {
        char number[32];
        std::snprintf(number, sizeof number, "XS-2026-%06d", i++ * 37 % Bills);
        q.text(1, number);
        benchmark::DoNotOptimize(q.rows());
    }
}
BENCHMARK(BM_BillNavigationList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(tempDir(), ec);
    return 0;
}
