/*
 * Builds the database files the tests run on and reads them through plain SQLite. The empty and
 * the demo template are each built on first request and then shared by the whole process, in one
 * temporary folder removed at exit. A test that changes data therefore needs its own copy, or
 * later tests see the change. Query results travel as text, which the number readers parse.
 */
#include "TemplateFixture.h"

#include "platform/core/Gbk.h"

#include <chrono>
#include <cstdlib>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace karst::database::test {
namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "karst_db_XXXXXX").string();
        // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable
        // string.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder()
    {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

long long g_demoMillis = 0;

// The engine registers "CHS" on its connections; this plain SQLite handle
// gets the same order from the core's compare.
int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

} // namespace

const std::filesystem::path& TempDir()
{
    static TempFolder dir;
    return dir.path;
}

const std::filesystem::path& EmptyTemplate()
{
    // If the build throws, the static stays uninitialised and the next call builds again.
    static const std::filesystem::path file = [] {
        auto f = TempDir() / "empty.db";
        BuildTemplate(f, {});
        return f;
    }();
    return file;
}

const std::filesystem::path& DemoTemplate()
{
    static const std::filesystem::path file = [] {
        auto f = TempDir() / "demo.db";
        const auto t0 = std::chrono::steady_clock::now();
        TemplateOptions o;
        o.kind = TemplateKind::Demo;
        BuildTemplate(f, o);
        g_demoMillis =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        return f;
    }();
    return file;
}

long long DemoBuildMillis()
{
    // The time is 0 until the demo set has been built, so the build is forced first.
    DemoTemplate();
    return g_demoMillis;
}

Db::Db(const std::filesystem::path& file)
{
    // Without the create flag a mistyped path fails here instead of yielding an empty database.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // Collations belong to one connection, so each Db registers its own.
    sqlite3_create_collation(db_, "CHS", SQLITE_UTF8, nullptr, chsCompare);
}

Db::~Db()
{
    sqlite3_close(db_);
}

std::vector<std::vector<std::string>> Db::rows(const std::string& sql) const
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_) + std::string(" in ") + sql);
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            // NULL becomes "<null>", which keeps it apart from empty text; integer() and real()
            // read either as 0.
            r.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        out.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return out;
}

std::string Db::text(const std::string& sql) const
{
    auto r = rows(sql);
    // No row gives empty text, just as an empty first column does.
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
}

long long Db::integer(const std::string& sql) const
{
    return std::atoll(text(sql).c_str());
}

double Db::real(const std::string& sql) const
{
    return std::atof(text(sql).c_str());
}

} // namespace karst::database::test
