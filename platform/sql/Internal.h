// What the SQL layer shares between its own files and keeps from the rest of
// the program: the SQLite handles, connection set-up, the collation and SQL
// functions, the register of open database files, reading typed rows, and
// the session's private state.
#pragma once
#include "platform/sql/Session.h"
#include <sqlite3.h>
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace karst::sql::Internal {

// ASCII-only case helpers (names of tables, columns, procedures, keywords).
char upper(char c);
std::string toUpper(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string trimBlanks(std::string_view s);
std::string LowerCaseAscii(std::string_view s);

// Raises SqlError with the connection's message when rc is an error.
void check(sqlite3* db, int rc, std::string_view context = {});

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

struct DbDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbDeleter>;

// Opens a connection with the layer's settings: WAL, busy timeout, foreign
// keys, defensive mode, no extension loading, the CHS collation and the
// karst_* functions the translator emits.
DbPtr openConnection(const std::filesystem::path& file, bool create, int busyTimeoutMs);

// Makes the sets' file layer (FileLayer.cpp) the library's default; once,
// before the first connection.
bool RegisterFileLayer();
void registerCollationAndFunctions(sqlite3* db);
// Whether CountLibraryMemory asked the library to count its memory; the
// first connection otherwise turns the count off.
bool LibraryMemoryCounted();
void SetLibraryMemoryCounted();
// Runs SQL without results (internal statements only).
void execInternal(sqlite3* db, const char* sql);

// The CHS collation over UTF-8 texts.
int collateChs(std::string_view a, std::string_view b);

// The session-wide register of database files held open by sessions, so
// that delete and restore can refuse while another session uses a file.
class OpenFiles {
public:
    static OpenFiles& instance();
    // Registers one holder; SqlError when the file is being restored or removed.
    void acquire(const std::filesystem::path& file);
    void release(const std::filesystem::path& file);
    int holders(const std::filesystem::path& file);
    // Marks the file as busy for maintenance when it has at most `allowed`
    // holders; SqlError otherwise.
    void beginExclusive(const std::filesystem::path& file, int allowed, std::string_view what);
    void endExclusive(const std::filesystem::path& file);
};
std::string fileKey(const std::filesystem::path& file);

// Gives a file (0600) or folder (0700) to the server's own user only.
void makeOwnerOnly(const std::filesystem::path& path, bool folder);

// Copies one database file into another through the online backup API.
void copyDatabase(sqlite3* from, const std::filesystem::path& toFile);
void copyDatabase(const std::filesystem::path& fromFile, const std::filesystem::path& toFile);

// The schema of the connection's main database for the translator.
SchemaInfo readSchema(sqlite3* db);

// Steps a prepared statement to the end; rows collected into `rows` when
// it returns columns and rows is not null.
// A result over maxBytes in the answer's encoding (0: no limit) raises
// ResultTooLargeText.
void runStatement(sqlite3* db, sqlite3_stmt* stmt, ResultSet* rows, std::size_t maxBytes = 0);
void bindParams(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Variant>& params);

struct SessionState {
    std::uint64_t identity = 0;         // see Session::identity
    std::optional<ServerHome> home;
    SessionOptions options;
    DbPtr db;
    std::string database;              // "master" or the account set's name as stored
    std::filesystem::path file;
    Translator translator;
    int schemaVersion = -1;
    StmtPtr schemaVersionStmt;          // PRAGMA schema_version, prepared once per connection
    std::int64_t lastRowsAffected = 0;
    bool inTransaction = false;
    bool refuseUnsafe = false;          // authorizer active (client texts)
    bool clientText = false;            // a statement of execute/open is being prepared
    bool allowSchemaChanges = true;     // ... and may change the schema
    ClientTextPolicy* policy = nullptr; // what client texts may touch (tables, columns, procedures)
    std::string policyRefusal;          // why the policy refused the statement being prepared
    // The columns (table, column) a client text being prepared reads as
    // Null because the policy hides them.
    std::vector<std::pair<std::string, std::string>> hiddenReads;
    std::string rowGuards;              // the guards installed on the connection, as one text (see installRowGuards)
    int rowGuardsSchema = -1;           // ... for this schema version of the database
    std::uint64_t rowGuardsKey = 0;     // ... made for policies of this guardsKey (0: none)
    bool clientWriting = false;         // a client text's statement is running (the row guards hold)
    // The time limit of the current call (checked by the progress handler).
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
    // Writes since the planner's statistics were last looked at (see
    // Session::commit).
    std::int64_t changesAtStatisticsCheck = 0;
    int commitsSinceStatisticsCheck = 0;
    WriteGate* writeGate = nullptr;
    bool gateHeld = false;              // the transaction holds a turn of writeGate
    // A procedure called on its own first runs as a reader; its first write
    // marks it, and it runs again as a writer.
    bool probing = false;
    bool probeHitWrite = false;
    bool skipProbe = false;

    // Client texts of INSERT ... VALUES statements by their shape (the text
    // with its literal values taken out): the statements to run, with
    // markers for the values; null when the shape cannot run that way.
    struct ShapedInsert {
        std::string sql;                 // SQLite text with markers
        std::size_t firstValue = 0;      // its values in the text's list
        std::size_t valueCount = 0;
    };
    std::unordered_map<std::string, std::shared_ptr<const std::vector<ShapedInsert>>> insertShapes;
    std::size_t insertShapeBytes = 0;   // of the shapes' texts and statements

    // The transaction commands the session runs over and over (BEGIN,
    // COMMIT, savepoints of fixed names), prepared once.
    std::unordered_map<std::string, StmtPtr> commands;

    // The text with markers query/exec ran last and its statement (one of
    // the cache below; null once it leaves the cache).
    std::string lastStmtText;
    sqlite3_stmt* lastStmt = nullptr;
    StatementKind lastStmtKind = StatementKind::Select;
    int lastStmtSchema = -1;

    // A small cache of prepared statements keyed by their SQLite text.
    std::list<std::pair<std::string, StmtPtr>> stmtLru;
    std::unordered_map<std::string, std::list<std::pair<std::string, StmtPtr>>::iterator> stmtIndex;

    sqlite3* handle() const { return db.get(); }
};

} // namespace karst::sql::Internal
