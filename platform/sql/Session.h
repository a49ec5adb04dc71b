// A session: one SQLite connection, owned by one server object (one client
// connection) and used from one thread at a time. It opens the catalog
// ("master") of a server home, switches to an account set by name, runs
// T-SQL batches through the translator, calls registered procedures, and
// owns the transaction. Every connection runs in WAL mode with a busy
// timeout, foreign keys on, and the text collation "CHS" registered (case
// ignored for ASCII, trailing blanks ignored, GBK order); LIKE ignores the
// case of ASCII letters.
//
// Errors: a statement that fails raises SqlError with the database's text
// (for a syntax error it names the token); the session stays usable. A batch
// of several statements is atomic: outside a transaction it runs in one of
// its own; inside the owner's transaction a failing batch is undone to where
// it began and the transaction stays open for its owner to commit or roll
// back. A refused statement (ATTACH, PRAGMA, ...) fails before anything of
// its batch runs.
#pragma once
#include "platform/sql/Database.h"
#include "platform/sql/Procedures.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/Translator.h"
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace karst::sql {

struct SessionOptions {
    int busyTimeoutMs = 10000;
    // The procedures EXEC and callProcedure find; the global registry when null.
    const ProcedureRegistry* registry = nullptr;
    // A statement whose rows would take more than this many bytes in the
    // answer's encoding (a few bytes a row and a value besides the texts) is
    // stopped with ResultTooLargeText instead of being built; 0: no limit.
    std::size_t maxResultBytes = 0;
    // Reading large books: the most pages a connection keeps in memory, in
    // KiB (grown only as pages are read), and how much of the file is read
    // through a memory map instead of read calls; 0 leaves SQLite's default
    // cache, and the map off. The map is off by default: the books read no
    // faster through it, and every mapped page counts in the process's
    // resident memory. Writes, the journal and syncing are not affected.
    int pageCacheKiB = 64 * 1024;
    std::int64_t mmapBytes = 0;
};

// What a batch did.
struct ExecResult {
    std::int64_t rowsAffected = 0;   // sum over the batch's INSERT/UPDATE/DELETE (and EXECs)
    std::int64_t lastIdentity = 0;   // the session's last inserted row id after the batch
    bool hasResultSet = false;
    ResultSet resultSet;             // rows of the last statement that returned rows
};

namespace Internal { struct SessionState; }

class Session;

// Where the writes of sessions wait for their turn, so that the writers of
// one database file take turns in arrival order inside the process instead
// of in the database's busy handler. enter() waits for the session's turn
// (raising, so that the write does not run, when none comes in time) and
// answers whether the session now holds it; leave() ends a turn that
// enter() gave.
class WriteGate {
public:
    virtual ~WriteGate() = default;
    virtual bool enter(Session& session) = 0;
    virtual void leave(Session& session) = 0;
};

// What the texts of one client may touch beyond the fixed limits: which
// tables they write, which columns they read, which procedures they call.
// Asked while a client text (execute/open) is prepared, and before a
// procedure a client text names runs. Answers stay the same within one
// generation, so client statements are kept prepared per generation.
class ClientTextPolicy {
public:
    virtual ~ClientTextPolicy() = default;
    // Whether a client text may insert into, update or delete from the
    // table; when not, `refusal` is the text the statement fails with.
    virtual bool mayWrite(std::string_view table, std::string& refusal) = 0;
    // Whether a client text may read the column; a column it may not read
    // reads as Null.
    virtual bool mayRead(std::string_view table, std::string_view column) = 0;
    // Raises the refusal unless a client text may call the procedure with
    // these arguments (by name, as the text gives them).
    virtual void checkProcedure(std::string_view procedure, const NamedValues& args) = 0;
    // Changes whenever an answer above may change.
    virtual std::uint64_t generation() const = 0;
    // Tells this policy from every other of the process, one made later at
    // the same address included (statements are kept prepared under it).
    std::uint64_t identity() const { return identity_; }

    // Rows a client text never inserts, deletes or changes, whatever table
    // rights it has: those whose `column` holds `value` (posted bills and
    // vouchers), but for the columns in `freeColumns`. Read when a
    // database opens.
    struct GuardedRows {
        std::string table;
        std::string column;
        int value = 0;
        std::vector<std::string> freeColumns;
        std::string refusal;
    };
    virtual std::vector<GuardedRows> guardedRows() const { return {}; }

    // The operator a client text is held to, as karst_client_operator()
    // gives it to the guards below (empty: Null, no operator).
    virtual std::string clientOperator() const { return {}; }
    // Whether that operator holds a function, as karst_client_holds(name)
    // gives it to the guards below.
    virtual bool holds(std::string_view) const { return true; }
    // Guards of rows kept by their owner: temporary triggers made with the
    // guarded rows' (`sql` makes the trigger `name`), each only where the
    // tables and columns it reads exist (`needs`: table and column, an
    // empty column for the table alone).
    struct GuardTrigger {
        std::string name;
        std::string sql;
        std::vector<std::pair<std::string, std::string>> needs;
    };
    virtual std::vector<GuardTrigger> guardTriggers() const { return {}; }
    // Policies of one kind whose guarded rows and guard triggers are always
    // the same give the same non-zero key: a session taking one of them
    // after another keeps the guards in place without building them again
    // (0: compare the guards themselves).
    virtual std::uint64_t guardsKey() const { return 0; }

private:
    static std::uint64_t nextIdentity();
    std::uint64_t identity_ = nextIdentity();
};

// One row of a query read row by row (Session::queryEach): its values as
// stored, without the conversions by declared type that query() makes.
// Good until the next row is read.
class RowReader {
public:
    explicit RowReader(sqlite3_stmt* st) : st_(st) {}
    bool isNull(int column) const;
    bool isText(int column) const;
    bool isInteger(int column) const;
    bool isNumber(int column) const;          // an integer or a real
    std::int64_t integer(int column) const;   // Null reads 0
    double real(int column) const;            // Null reads 0
    std::string_view text(int column) const;  // Null reads ""
    // The value as query() reads a column without a declared type.
    Variant value(int column) const;
    // The value as query() reads it: as its column's declared type, where
    // the column has one.
    Variant typed(int column) const;

private:
    // A column's declared type, read from the statement at the column's
    // first typed() and kept for the rows after it.
    struct Declared {
        bool read = false, has = false;
        DataType type = DataType::String;
    };
    sqlite3_stmt* st_;
    mutable std::vector<Declared> declared_;
};

class Session {
public:
    // A session on a server home, with "master" as its current database.
    explicit Session(const std::filesystem::path& serverHome, SessionOptions options = {});
    // A session on one database file (created when missing), without a
    // server home; ChangeDB and the maintenance calls are refused. For the
    // template builder and for tests.
    static std::unique_ptr<Session> openFile(const std::filesystem::path& file, SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- current database -------------------------------------------------
    // Switches to "master" or an account set (name case ignored). An unknown
    // name raises SqlError with UnknownDatabaseMessage; refused while a
    // transaction is open. The session stays on its database on failure.
    void ChangeDB(std::string_view name);
    const std::string& currentDatabase() const;
    std::filesystem::path currentFile() const;
    // Tells this session from every other of the process, one made later at
    // the same address included (what a procedure keeps between the calls
    // of one session is kept under it).
    std::uint64_t identity() const;
    // The current database's schema version: it changes with every change
    // of the schema, so facts read from the schema can be kept under it.
    int schemaVersion();
    // The server home; SqlError for a session opened on one file.
    ServerHome& home();
    // What the session was opened with.
    const SessionOptions& options() const;

    // --- T-SQL from clients and the server ---------------------------------
    // Runs a batch; rows affected summed, last identity, last result set.
    ExecResult execute(std::string_view tsql);
    // Runs a batch and returns the rows of its last statement that returned
    // rows (an empty result set with no columns when none did).
    ResultSet open(std::string_view tsql);
    // Calls a registered procedure inside the caller's transaction (when none
    // is open, in one of its own). A procedure that raises is rolled back to
    // where the call began and the error text reaches the caller.
    ProcResult callProcedure(std::string_view name, const NamedValues& args = {});

    // --- SQL with '?' markers, for procedures and server code ---------------
    // The text goes through the translator as well; values are bound, never
    // pasted into the text.
    ResultSet query(std::string_view sql, const std::vector<Variant>& params = {});
    std::int64_t exec(std::string_view sql, const std::vector<Variant>& params = {});  // rows affected
    Variant scalar(std::string_view sql, const std::vector<Variant>& params = {});    // Null when no row
    // A write the server makes for a client, of rows the client gave (the
    // rows a workstation applies through a provider): run as exec, with the
    // guards of the client policy's rows holding as for a client text's.
    std::int64_t execForClient(std::string_view sql, const std::vector<Variant>& params = {});
    // Runs a query and hands each row to `each` as it is read, without
    // building a result set: for reading many rows into the caller's own
    // structures. An exception from `each` ends the query and passes on.
    void queryEach(std::string_view sql, const std::vector<Variant>& params, const std::function<void(const RowReader&)>& each);
    // A trusted script of the program's own (schema and seed files): SQL
    // statements separated by ';', run as written without translation and
    // without the refusals above. Never a text that came from a client.
    void executeScript(std::string_view sql);

    // --- transactions --------------------------------------------------------
    void begin();                    // BEGIN IMMEDIATE; SqlError when one is open
    void commit();
    void rollback();                 // no-op when none is open
    bool inTransaction() const;
    void savepoint(std::string_view name);
    void releaseSavepoint(std::string_view name);
    void rollbackToSavepoint(std::string_view name);   // the savepoint stays

    std::int64_t lastIdentity() const;
    // Puts back the last inserted row id (after a row of the server's own
    // that the client's @@identity must not see).
    void setLastIdentity(std::int64_t id);
    std::int64_t lastRowsAffected() const;   // of the last execute/exec

    // --- account-set maintenance (on this session's server home) -------------
    void createDatabase(std::string_view name, const std::filesystem::path& templateFile);
    // Refused while any session (this one included) has it open.
    void deleteDatabase(std::string_view name);
    // Backs up the current database into the file.
    void backupDatabase(const std::filesystem::path& toFile);
    // Replaces a database by a backup. This session lets go of it while it is
    // restored and opens it again afterwards when it was current; refused
    // when another session has it open, and when the backup lacks one of
    // the tables named.
    void restoreDatabase(std::string_view name, const std::filesystem::path& fromFile,
                         const std::vector<std::string>& requiredTables = {});
    std::vector<std::string> listDatabases();

    // --- limits for texts from clients ----------------------------------------
    // Whether texts run through execute/open may create, drop or alter
    // tables, indexes, triggers and views (texts of procedures and trusted
    // scripts are not affected). On by default; the server turns it off for
    // its clients' texts.
    void setSchemaChangesAllowed(bool allowed);
    bool schemaChangesAllowed() const;
    // Gives the calls from now on `ms` milliseconds: a statement still
    // running then is stopped with an SqlError, and callTimedOut() answers
    // true until the limit is set again. 0 lifts the limit.
    void setCallTimeLimit(int ms);
    bool callTimedOut() const;
    // The end of the current call's time limit; false when there is none.
    bool callDeadline(std::chrono::steady_clock::time_point& deadline) const;

    // The policy of the client whose texts this session runs; null: only
    // the fixed limits hold. Not owned.
    void setClientPolicy(ClientTextPolicy* policy);
    ClientTextPolicy* clientPolicy() const;

    // Every write transaction (begin(), and a write statement run outside
    // a transaction) takes its turn at the gate first; null: no gate.
    void setWriteGate(WriteGate* gate);

    Translator& translator();
    const ProcedureRegistry& registry() const;

    // For the layer's own code.
    Internal::SessionState& state() { return *d_; }

private:
    Session();
    std::unique_ptr<Internal::SessionState> d_;
};

// Called before a database file is taken for its restore or removal (or
// made anew): a holder of the file that can let go of it (a write queue's
// session, idle between saves) does, so that only the connections of
// clients keep the file from being taken.
void SetIdleHolderRelease(std::function<void(const std::filesystem::path&)> release);

// While on, every statement of every session of the process is stopped
// (with an SqlError) at its next step: the program is shutting down.
void InterruptAllSessions(bool on);

// Lets every connection of the process start with an empty page cache
// (by default SQLite sets aside about 90 KiB for each, and a server keeps a
// connection per client). Call before the first connection opens; false
// when it is too late.
bool UseLeanPageCache();

// Lets the library count the memory it holds (sqlite3_memory_used), at the
// cost of a process-wide lock on each of its allocations; without this call
// the first connection turns the count off. Call before the first
// connection opens (or after sqlite3_shutdown); false when it is too late.
bool CountLibraryMemory();

// Whether texts may call the SQL function (name case ignored): the
// functions the system's own texts use, and nothing that reaches beyond the
// database.
bool IsAllowedSqlFunction(std::string_view name);

// The largest text or byte value a statement may make or read (the
// library's own limit is a gigabyte): above any value a workstation's
// request can carry and any the schema stores, so that a short text cannot
// build values of hundreds of megabytes in the server's memory.
inline constexpr int MaxValueBytes = 64 << 20;

// The refusal of a result set over SessionOptions::maxResultBytes.
std::string ResultTooLargeText(std::size_t maxBytes);

// Wraps a write of several statements: begins a transaction (a savepoint
// when the session already has one open), and rolls back on scope exit
// unless committed.
class Transaction {
public:
    explicit Transaction(Session& session);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    Session& session_;
    std::string savepoint_;   // empty: owns the whole transaction
    bool active_ = false;
};

} // namespace karst::sql
