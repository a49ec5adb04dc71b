/*
 * Runs SQL over one SQLite connection and turns failed opens, prepares and executions into
 * std::runtime_error. The constructor opens the file and registers the collation before a
 * statement can run. The statement methods then share that handle until close() or the destructor
 * gives it up.
 */
#include "database/internal/ScriptDb.h"

#include "platform/core/Gbk.h"

#include <sqlite3.h>
#include <stdexcept>

namespace karst::database::Internal {
namespace {

int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

std::string message(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

} // namespace

void RegisterCollation(sqlite3* db)
{
    sqlite3_create_collation(db, "CHS", SQLITE_UTF8, nullptr, chsCompare);
}

ScriptDb::ScriptDb(const std::filesystem::path& file, bool readOnly)
{
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message is copied before
        // closing frees it, and the close happens here because a throwing constructor never
        // reaches the destructor.
        std::string m = message(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(file.string() + ": " + m);
    }
    RegisterCollation(db_);
}

ScriptDb::~ScriptDb()
{
    close();
}

void ScriptDb::close()
{
    if (db_)
        sqlite3_close(db_);
    // Cleared so that the destructor can call this again after an explicit close.
    db_ = nullptr;
}

void ScriptDb::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : message(db_);
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

void ScriptDb::execBound(const std::string& sql, const std::vector<std::string>& values)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(message(db_));
    // SQLite numbers markers from 1, so values[0] fills the first '?'.
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].data(), static_cast<int>(values[i].size()),
                          SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    // Finalized before the check so the throwing path frees it too; the connection keeps the
    // step's error message.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(message(db_));
}

std::string ScriptDb::scalarText(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(message(db_));
    std::string out;
    // A NULL column yields the same empty text as no row.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

} // namespace karst::database::Internal
