// The database handle the template builder writes through: runs trusted
// scripts of the program's own, with the text collation "CHS" registered
// exactly as the SQL layer registers it on every connection (the schema
// declares it on every text column, so a connection without it cannot use
// the file).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace karst::database::Internal {

class ScriptDb {
public:
    explicit ScriptDb(const std::filesystem::path& file, bool readOnly = false);
    ~ScriptDb();
    ScriptDb(const ScriptDb&) = delete;
    ScriptDb& operator=(const ScriptDb&) = delete;

    // Runs statements separated by ';'. std::runtime_error with the
    // database's message on failure.
    void exec(const std::string& sql);
    // One statement with text values bound to its '?' markers.
    void execBound(const std::string& sql, const std::vector<std::string>& values);
    // The first column of the first row as text; empty when no row.
    std::string scalarText(const std::string& sql);
    void close();
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Registers "CHS" on a connection.
void RegisterCollation(sqlite3* db);

} // namespace karst::database::Internal
