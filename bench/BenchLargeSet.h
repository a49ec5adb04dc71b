// The large account set the book benchmarks share: the demo template with
// 100,000 posted bills of 10 lines each over one year (1,000,000 bill
// lines), their stock and partner movements and the resulting stock, and
// the base rows (goods tree, warehouses, partners) the generated ids name.
// Built once per program in a temporary folder, outside the timed parts.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace karst::bench {

// The program's temporary folder, removed by RemoveTempDir at exit.
std::filesystem::path tempDir();
void RemoveTempDir();
// The program's main: runs the benchmarks named on the command line, then
// removes the temporary folder; 1 on an unknown argument.
int RunLargeSetBenchmarks(int argc, char** argv);

inline constexpr int Bills = 100000;
inline constexpr int LinesPerBill = 10;
inline constexpr int GoodsCount = 2000;
inline constexpr int Units = 500;
inline constexpr int Warehouses = 5;

// Ids of the generated records: goods "ccccciiiii" (500 per class, classes
// 00001..00004), clients "00002uuuuu", warehouses "0000s".
std::string goodsId(int g);
std::string unitId(int u);
std::string stockId(int s);
// Day 0..364 of 2026 as "yyyy-mm-dd".
std::string dateOf(int day);

// A prepared statement on a raw handle.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& text(int i, const std::string& v);
    Stmt& num(int i, double v);
    Stmt& integer(int i, long long v);
    void run();
    int rows();
};

// A plain SQLite handle with the collation the schema declares.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file);
    ~RawDb();
    sqlite3* handle() { return db_; }
    void exec(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

class LargeSet {
public:
    static LargeSet& get();
    sqlite3* db() { return db_->handle(); }
    const std::filesystem::path& file() const { return file_; }
    double setupSeconds = 0;
    std::uintmax_t fileBytes = 0;

private:
    LargeSet();
    std::filesystem::path file_;
    std::unique_ptr<RawDb> db_;
};

} // namespace karst::bench
