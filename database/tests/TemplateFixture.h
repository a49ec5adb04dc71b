// Shared fixture of the database tests: the two templates are built once per
// test run into a temporary folder, and opened read-only through SQLite with
// the text collation registered.
#pragma once
#include "database/TemplateBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace karst::database::test {

// A temporary folder removed with the test process.
const std::filesystem::path& TempDir();
// Paths of the templates built once with default options.
const std::filesystem::path& EmptyTemplate();
const std::filesystem::path& DemoTemplate();
// Milliseconds the first demo build took.
long long DemoBuildMillis();

class Db {
public:
    explicit Db(const std::filesystem::path& file);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    // Rows of a query as texts (NULL as "<null>").
    std::vector<std::vector<std::string>> rows(const std::string& sql) const;
    std::string text(const std::string& sql) const;   // first column of the first row, "" when none
    long long integer(const std::string& sql) const;
    double real(const std::string& sql) const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

} // namespace karst::database::test
