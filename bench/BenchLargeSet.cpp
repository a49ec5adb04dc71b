/*
 * Generates the large account set by writing rows straight through SQLite, and gives the
 * benchmarks the small statement and handle wrappers that the load itself uses. The first call of
 * LargeSet::get builds the demo template, opens it raw and, in one transaction, writes the bills
 * with their lines and movements while a map keeps the running balance per goods and warehouse.
 * The stock, base rows and partner balances are then derived from those movements, so the order of
 * the steps matters. RunLargeSetBenchmarks removes the folder once the benchmarks have run.
 */
#include "BenchLargeSet.h"
#include "BenchTempDir.h"

#include "database/TemplateBuilder.h"
#include "platform/core/Gbk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace karst::bench {

using karst::database::BuildTemplate;
using karst::database::TemplateKind;
using karst::database::TemplateOptions;

std::filesystem::path tempDir()
{
    // Made on the first call and kept, so the set's file and RemoveTempDir name the same folder.
    static const std::filesystem::path dir = karst::bench::MakeBenchDir("karst_bench_db_");
    return dir;
}


// Goods 0 is "0000100001" and goods 500 is "0000200001"; the first five digits are the class id,
// which the load cuts off again for ParId.
std::string goodsId(int g) { char b[32]; std::snprintf(b, sizeof b, "%05d%05d", 1 + g / 500, 1 + g % 500); return b; }
std::string unitId(int u) { char b[32]; std::snprintf(b, sizeof b, "00002%05d", 1 + u); return b; }
std::string stockId(int s) { char b[32]; std::snprintf(b, sizeof b, "%05d", 1 + s); return b; }
std::string dateOf(int day)
{
    // Days are counted from 0: day 31 leaves 0 after January and gives "2026-02-01". The loop has
    // no bound of its own and relies on the argument staying within 0..364.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (day >= days[m]) day -= days[m++];
    char b[32];
    std::snprintf(b, sizeof b, "2026-%02d-%02d", m + 1, day + 1);
    return b;
}

Stmt::Stmt(sqlite3* db, const char* sql)
{
    // A failed prepare leaves the handle null, so nothing is left to finalize although the
    // destructor does not run after a throw.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}
Stmt::~Stmt() { sqlite3_finalize(s); }
Stmt& Stmt::text(int i, const std::string& v)
{
    // SQLITE_TRANSIENT makes SQLite copy the text: the binding outlives the temporary strings the
    // load passes in.
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::num(int i, double v)
{
    sqlite3_bind_double(s, i, v);
    return *this;
}
Stmt& Stmt::integer(int i, long long v)
{
    sqlite3_bind_int64(s, i, v);
    return *this;
}
void Stmt::run()
{
    // One step completes an insert. The reset readies the statement for the next row but keeps its
    // bindings, so a caller must bind again whatever changes.
    sqlite3_step(s);
    sqlite3_reset(s);
}
int Stmt::rows()
{
    // Walks the whole result without reading a column, then resets so that the same statement can
    // be counted again.
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        ++n;
    sqlite3_reset(s);
    return n;
}

namespace {
int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    // SQLite hands over byte lengths and texts that need not end in a zero, hence the views built
    // from pointer and length.
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

} // namespace

// The bulk load and the raw book queries run on it directly, to measure the
// storage and its indexes without the translator.
RawDb::RawDb(const std::filesystem::path& file)
{
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("open");
    // A collation belongs to one connection, so each raw handle must register it before a
    // statement compares or indexes a column declared with it.
    sqlite3_create_collation(db_, "CHS", SQLITE_UTF8, nullptr, chsCompare);
}
// sqlite3_close refuses while a statement is still unfinalized, so every Stmt on this handle has
// to be gone first.
RawDb::~RawDb() { sqlite3_close(db_); }
void RawDb::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before its buffer is freed, because the exception still needs it.
        std::string m = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

LargeSet& LargeSet::get()
{
    // The first caller pays for the whole build, so a benchmark should call this before its timed
    // loop.
    static LargeSet s;
    return s;
}

LargeSet::LargeSet()
{
    const auto t0 = std::chrono::steady_clock::now();
    file_ = tempDir() / "large.db";
    const auto& file = file_;
    TemplateOptions o;
    o.kind = TemplateKind::Demo;
    BuildTemplate(file, o);
    db_ = std::make_unique<RawDb>(file);
    // Bulk load: indexes of the big tables are dropped and made again
    // afterwards, which is what a bulk import would do too.
    std::vector<std::string> indexes;
    {
        // Automatic indexes have no SQL text and cannot be dropped, so they are left out. The
        // enclosing block finalizes this query before the drops, which an open read would block.
        Stmt ix(db(), "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
                      "('d_BilDetail', 'd_StockMove', 'd_Bilndx', 'd_ArapMove')");
        while (sqlite3_step(ix.s) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(ix.s, 0)));
    }
    db_->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000; BEGIN");
    // The name is cut from the stored text: "CREATE INDEX " is 13 characters, so "CREATE INDEX ix
    // ON t(c)" has " ON " at 15 and yields "ix". This needs statements of exactly that form.
    for (const auto& sql : indexes)
        db_->exec("DROP INDEX " + sql.substr(13, sql.find(" ON ") - 13));
    Stmt head(db(), "INSERT INTO d_Bilndx (BilId, BilType, Date, Number, Uid, Eid, Sid, Period, Draft, Amount) "
                    "VALUES (?, ?, ?, ?, ?, '00001', ?, ?, 2, ?)");
    Stmt line(db(), "INSERT INTO d_BilDetail (Bilid, BilType, Date, Period, Uid, Eid, Sid, Gid, Num, Price, Amount, "
                    "DiscountPrice, DiscountAmount, Tax, TaxAmount, CostAmount) "
                    "VALUES (?, ?, ?, ?, ?, '00001', ?, ?, ?, ?, ?, ?, ?, 13, ?, ?)");
    // DlyRec takes the row id of the latest insert, so each movement must run directly after its
    // bill line.
    Stmt move(db(), "INSERT INTO d_StockMove (BilId, BilType, DlyRec, Date, Period, Gid, Sid, Uid, Num, Price, Amount, "
                    "BalNum, BalAmount) VALUES (?, ?, last_insert_rowid(), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt arap(db(), "INSERT INTO d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The fixed seed gives the same set on each build; one more draw anywhere changes all rows
    // after it.
    std::mt19937 rng(42);
    std::map<std::pair<int, int>, std::pair<double, double>> bal;
    const int firstId = 1000000;
    for (int b = 0; b < Bills; ++b) {
        // Spreads the bills evenly in date order: bill 50,000 falls on day 182, 2026-07-02, in
        // period 7.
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
            // The cost is taken from the balance before this line changes it. With 10 pieces worth
            // 125 in stock, a sale of 4 costs 50 and leaves 6 worth 75; with nothing or less in
            // stock, 80% of the price stands in.
            auto& bv = bal[{g, s}];
            // Amounts are stored in cents, as posting stores them.
            const double cost = std::round((purchase ? amount : (bv.first > 0 ? num * bv.second / bv.first : num * price * 0.8)) * 100) / 100;
            bv.first += purchase ? num : -num;
            bv.second += purchase ? amount : -cost;
            // Adds 13% tax rounded to cents, as parameter 13 of the line does, so the bill's total
            // agrees with its lines: 33 becomes 37.29.
            total += std::round(amount * 113) / 100;
            line.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, unitId(u))
                .text(6, stockId(s)).text(7, goodsId(g)).num(8, num).num(9, price).num(10, amount).num(11, price)
                .num(12, amount).num(13, std::round(amount * 113) / 100).num(14, cost).run();
            // Sales go out with negative quantity and amount, and their price is the unit cost;
            // the last two values are the balance after this line.
            move.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, goodsId(g))
                .text(6, stockId(s)).text(7, unitId(u)).num(8, purchase ? num : -num)
                .num(9, purchase ? price : cost / num).num(10, purchase ? amount : -cost).num(11, bv.first)
                .num(12, bv.second).run();
        }
        total = std::round(total * 100) / 100;
        char number[32];
        std::snprintf(number, sizeof number, "%s-2026-%06d", purchase ? "JH" : "XS", b);
        head.integer(1, firstId + b).integer(2, type).text(3, date).text(4, number).text(5, unitId(u))
            .text(6, stockId(s)).integer(7, period).num(8, total).run();
        arap.integer(1, firstId + b).integer(2, type).text(3, date).integer(4, period).text(5, unitId(u))
            .num(6, purchase ? 0 : total).num(7, purchase ? total : 0).run();
    }
    // Stock and partner balances take the generated movements on top of
    // the demo's own (some ids are the demo's), so the books still agree.
    Stmt stock(db(), "INSERT INTO d_stockGoods (Gid, SId, Num, Amount, Price) VALUES (?, ?, ?, ?, ?)"
                     " ON CONFLICT (Gid, SId) DO UPDATE SET Num = Num + excluded.Num, Amount = Amount + excluded.Amount");
    // A pair the demo already has gets quantity and amount added and keeps its own Price. A
    // balance of exactly zero pieces is given price 0 instead of a division by zero.
    for (const auto& [key, v] : bal)
        stock.text(1, goodsId(key.first)).text(2, stockId(key.second)).num(3, v.first).num(4, v.second)
            .num(5, v.first != 0 ? v.second / v.first : 0).run();
    // Base rows for every generated id, so that the books' joins find
    // their goods, warehouses and partners: four goods classes of 500
    // goods each, five warehouses, 500 clients (the demo's own rows with
    // the same ids stay as they are).
    Stmt goods(db(), "INSERT OR IGNORE INTO d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, "
                     "Price1, recBuyPrice, recSalePrice) VALUES (?, ?, ?, 0, ?, ?, ?, '个', ?, ?, ?)");
    for (int c = 0; c < GoodsCount / 500; ++c) {
        char cls[8];
        std::snprintf(cls, sizeof cls, "%05d", c + 1);
        goods.text(1, cls).text(2, "00000").integer(3, 100 + c).integer(4, 500).text(5, std::string("C") + cls)
            .text(6, std::string("类") + cls).num(7, 0).num(8, 0).num(9, 0).run();
    }
    for (int g = 0; g < GoodsCount; ++g) {
        const std::string id = goodsId(g);
        goods.text(1, id).text(2, id.substr(0, 5)).integer(3, 1000 + g).integer(4, 0).text(5, "G" + id)
            .text(6, "商品" + id).num(7, 12 + (g % 300)).num(8, 10 + (g % 300)).num(9, 12 + (g % 300)).run();
    }
    // Parents are looked up only now, because an ignored insert may have left a demo class with
    // another Rec.
    db_->exec("UPDATE d_Goods SET ParRec = coalesce((SELECT p.Rec FROM d_Goods p WHERE p.Id = d_Goods.ParId), 0);"
              "UPDATE d_Goods SET SonNum = (SELECT count(*) FROM d_Goods c WHERE c.ParId = d_Goods.Id)"
              " WHERE Id NOT LIKE '9%'");
    Stmt stocks(db(), "INSERT OR IGNORE INTO d_Stock (Id, ParId, SonNum, PersonCode, FullName) VALUES (?, '00000', 0, ?, ?)");
    for (int s = 0; s < Warehouses; ++s)
        stocks.text(1, stockId(s)).text(2, "S" + stockId(s)).text(3, "仓库" + stockId(s)).run();
    Stmt units(db(), "INSERT OR IGNORE INTO d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) "
                     "VALUES (?, '00002', 0, ?, ?, 1)");
    for (int u = 0; u < Units; ++u)
        units.text(1, unitId(u)).text(2, "U" + unitId(u)).text(3, "客户" + unitId(u)).run();
    db_->exec("UPDATE d_Utype SET SonNum = (SELECT count(*) FROM d_Utype c WHERE c.ParId = d_Utype.Id)");
    // Only bills numbered from firstId on are added; the demo's own movements are already in the
    // balances.
    db_->exec("UPDATE d_Utype SET YSamount = YSamount + m.ys, YFamount = YFamount + m.yf FROM (SELECT Uid,"
              " sum(YSAmount) AS ys, sum(YFAmount) AS yf FROM d_ArapMove WHERE BilId >= 1000000 GROUP BY Uid) m"
              " WHERE m.Uid = d_Utype.Id");
    for (const auto& sql : indexes)
        db_->exec(sql);
    // WAL mode cannot be entered inside a transaction, so COMMIT comes first; ANALYZE gives the
    // planner statistics for the loaded sizes.
    db_->exec("COMMIT; ANALYZE; PRAGMA journal_mode=WAL");
    setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fileBytes = std::filesystem::file_size(file);
}

void RemoveTempDir()
{
    // With an error code a failed removal does not throw and the program still ends normally.
    std::error_code ec;
    std::filesystem::remove_all(tempDir(), ec);
}


int RunLargeSetBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so anything left over is an unknown argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveTempDir();
    return 0;
}

} // namespace karst::bench
