// Database files under a server home: name checks, finding a database by
// name without regard to case, creating from a template, removing, backing
// up and restoring with SQLite's online backup API, and the register of
// files that sessions hold, so that removing or restoring a database that a
// session uses is refused instead of pulling the file from under it.
#include "platform/sql/Database.h"
#include "platform/sql/FileCheck.h"
#include "platform/sql/Internal.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace karst::sql {

using Internal::equalsNoCase;

namespace {

// Throws SqlError at the first rule a name breaks; the parameter what only supplies the wording,
// "database" or "backup". Both public name checks run through it before a name becomes part of a
// path.
void checkFileName(std::string_view name, const char* what)
{
    // This throws on every call, so each test below may rely on the ones before it. The empty test
    // has to come first, as front() and back() on an empty view are undefined.
    auto bad = [&](const std::string& why) {
        throw SqlError("Invalid " + std::string(what) + " name '" + std::string(name) + "': " + why + ".");
    };
    if (name.empty())
        bad("the name is empty");
    if (name.size() > 128)
        bad("the name is longer than 128 characters");
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, compare as large values. As
    // signed chars they would be negative, count as less than 0x20 and be refused as control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            bad("control characters are not allowed");
        // The name is joined to a folder with operator/, and an absolute right-hand side would
        // replace that folder instead of extending it.
        if (c == '/' || c == '\\' || c == ':')
            bad("path separators are not allowed");
    }
    if (name.find("..") != std::string_view::npos)
        bad("\"..\" is not allowed");
    if (name.front() == '.')
        bad("the name may not start with \".\"");
    if (name.front() == ' ' || name.back() == ' ')
        bad("the name may not start or end with a blank");
}

} // namespace

// With allowMaster only the entry equal to MasterDatabase is let through, in whatever case it is
// written. "MSDB" or "TempDB" is refused either way.
void CheckDatabaseName(std::string_view name, bool allowMaster)
{
    checkFileName(name, "database");
    static constexpr std::string_view reserved[] = {"master", "model", "msdb", "tempdb"};
    for (auto r : reserved) {
        if (equalsNoCase(name, r) && !(allowMaster && r == MasterDatabase))
            throw SqlError("Invalid database name '" + std::string(name) + "': the name is reserved.");
    }
}

void CheckBackupName(std::string_view name)
{
    checkFileName(name, "backup");
    // The backup folder's list file is no backup: a backup of that name
    // would overwrite the list (or the list would be restored as a set).
    if (equalsNoCase(name, BackupListFileName))
        throw SqlError("Invalid backup name '" + std::string(name) + "': the name is reserved.");
    // The list's entries are sections named by the backups: a bracket ends
    // or begins a section's name there, so the entry of such a name could
    // never be found again (nor its backup restored).
    if (name.find_first_of("[]") != std::string_view::npos)
        throw SqlError("Invalid backup name '" + std::string(name) + "': brackets are not allowed.");
}

std::string UnknownDatabaseMessage(std::string_view name)
{
    return "Could not locate entry in sysdatabases for database '" + std::string(name) +
           "'. No entry found with that name. Make sure that the name is entered correctly.";
}

// ---------------------------------------------------------------------------
// The register of open files

namespace Internal {

namespace {
// An entry lives as long as the file has holders or is under exclusive use. The defaults matter:
// operator[] on the map creates an entry for a file not seen before, and that one must read as
// free.
struct FileEntry {
    int holders = 0;
    bool exclusive = false;
};
std::mutex& filesMutex()
{
    static std::mutex m;
    return m;
}
// To be used only with filesMutex() held, including for as long as a reference or iterator into
// the map is in use.
std::map<std::string, FileEntry>& files()
{
    static std::map<std::string, FileEntry> f;
    return f;
}
} // namespace

// Turns different spellings of a path (relative, with dots, through a symbolic link) into one key,
// so that they all meet in the same entry. The weak form is needed because creation and restore
// also ask for files that do not exist yet.
std::string fileKey(const fs::path& file)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(file, ec);
    return (ec ? fs::absolute(file) : p).string();
}

OpenFiles& OpenFiles::instance()
{
    static OpenFiles o;
    return o;
}

// Counts one more holder; each successful call needs its own release(), also when one session
// takes the same file twice. A refusal leaves no stray entry, as an exclusive one was there
// already.
void OpenFiles::acquire(const fs::path& file)
{
    std::lock_guard lock(filesMutex());
    FileEntry& e = files()[fileKey(file)];
    if (e.exclusive)
        throw SqlError("The database " + file.stem().string() +
                       " is being restored or removed; try again when that has finished.");
    ++e.holders;
}

void OpenFiles::release(const fs::path& file)
{
    std::lock_guard lock(filesMutex());
    auto it = files().find(fileKey(file));
    if (it == files().end())
        return;
    // An entry under exclusive use has to stay even at zero holders, or the next acquire() would
    // find a fresh, free one. Begun with allowed = 1 and one holder, a release here brings the
    // count to 0 and endExclusive() erases the entry later.
    if (--it->second.holders <= 0 && !it->second.exclusive)
        files().erase(it);
}

// Looks up with find, so that asking creates no entry. The number may be out of date as soon as
// the lock is gone; what must hold for longer needs beginExclusive().
int OpenFiles::holders(const fs::path& file)
{
    std::lock_guard lock(filesMutex());
    auto it = files().find(fileKey(file));
    return it == files().end() ? 0 : it->second.holders;
}

// Allows at most the given number of holders to remain: with allowed = 0 a single holder is enough
// for a refusal, with 1 the second is. Test and mark happen under one lock, so no acquire() can
// slip in between.
void OpenFiles::beginExclusive(const fs::path& file, int allowed, std::string_view what)
{
    std::lock_guard lock(filesMutex());
    FileEntry& e = files()[fileKey(file)];
    if (e.exclusive || e.holders > allowed) {
        // An unused entry gets here only if allowed is negative, since 0 > allowed is false
        // otherwise. It was just made by operator[] and is taken out again; the reference e is
        // dead from then on, and the message below does not use it.
        if (e.holders == 0 && !e.exclusive)
            files().erase(fileKey(file));
        throw SqlError("Exclusive access could not be obtained because the database is in use (" +
                       std::string(what) + " of " + file.stem().string() + ").");
    }
    e.exclusive = true;
}

// Clears the mark without knowing who set it, so only the caller whose beginExclusive() succeeded
// may call it. Holders that were allowed to remain keep their entry.
void OpenFiles::endExclusive(const fs::path& file)
{
    std::lock_guard lock(filesMutex());
    auto it = files().find(fileKey(file));
    if (it == files().end())
        return;
    it->second.exclusive = false;
    if (it->second.holders <= 0)
        files().erase(it);
}

namespace {

std::mutex& idleReleaseMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const fs::path&)>& idleRelease()
{
    static std::function<void(const fs::path&)> f;
    return f;
}

// Holds exclusive use of a file for a scope. Declare it before any connection to that file, so
// that the connection is closed before the exclusive use ends.
struct ExclusiveGuard {
    fs::path file;
    ExclusiveGuard(fs::path f, int allowed, std::string_view what) : file(std::move(f))
    {
        std::function<void(const fs::path&)> release;
        {
            // The callback is copied under the lock and called after it. It can thus call
            // release() on the register, or even SetIdleHolderRelease, without waiting for a mutex
            // that its own thread holds.
            std::lock_guard l(idleReleaseMutex());
            release = idleRelease();
        }
        if (release)
            release(file);
        // Has to follow the callback, which can bring the holder count down first. If this throws,
        // the object was never constructed and its destructor does not run, so another operation's
        // exclusive mark is not cleared by mistake.
        OpenFiles::instance().beginExclusive(file, allowed, what);
    }
    ~ExclusiveGuard() { OpenFiles::instance().endExclusive(file); }
};

DbPtr openReadOnly(const fs::path& file)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes the handle before the result is looked at: SQLite usually hands one out on failure
    // too, and it has to be closed. It is null only when there was no memory for it, hence the two
    // sources for the message.
    DbPtr db(raw);
    if (rc != SQLITE_OK)
        throw SqlError("Cannot open " + file.filename().string() + ": " +
                           (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                       rc);
    registerCollationAndFunctions(db.get());
    return db;
}

// The side files must go along with the main one: SQLite could take a leftover -wal or -journal
// for part of a later database of the same name. A file that does not exist is no error for
// fs::remove.
void removeFiles(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(fs::path(file.string() + "-wal"), ec);
    fs::remove(fs::path(file.string() + "-shm"), ec);
    fs::remove(fs::path(file.string() + "-journal"), ec);
}

// Copies the main database of `from` into the connection `to`.
void backupInto(sqlite3* from, sqlite3* to)
{
    // When this fails, SQLite leaves the error in the destination connection, so the code is read
    // from there and not from the source.
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        check(to, sqlite3_errcode(to), "backup");
    int rc;
    do {
        // -1 asks for all remaining pages in one step. Busy and locked are passing states after
        // which the same backup object can go on, so they lead to a short sleep and another try;
        // any other error ends the loop.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Called before rc is judged, because it frees the backup object and ends its hold on both
    // connections even after a failure. If the copy was not completed, it also rolls back what was
    // written to the destination.
    int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw SqlError(std::string("The backup failed: ") + sqlite3_errstr(rc), rc);
    check(to, fin, "backup");
}

// The first fault the quick check finds; empty when none.
std::string quickCheck(sqlite3* db)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK)
        return sqlite3_errmsg(db);
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? std::string("no answer") : std::string(sqlite3_errmsg(db));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    const std::string answer = text ? text : "";
    return answer == "ok" ? std::string() : answer;
}

// Needed after openReadOnly because SQLite does not read the file's header on opening: a text file
// opens without complaint and fails only at this first query.
void requireDatabase(sqlite3* db, const fs::path& file)
{
    // Reading the schema fails for a file that is not a database.
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError(file.filename().string() + " is not a database file: " + sqlite3_errmsg(db), rc);
}

} // namespace

// A folder also needs the execute bit to be entered, so it gets 0700 and a file 0600. An error is
// ignored, so the caller goes on with whatever rights the path has.
void makeOwnerOnly(const fs::path& path, bool folder)
{
    std::error_code ec;
    fs::permissions(path, folder ? fs::perms::owner_all : (fs::perms::owner_read | fs::perms::owner_write),
                    fs::perm_options::replace, ec);
}

void copyDatabase(sqlite3* from, const fs::path& toFile)
{
    // Written beside the target and renamed, so that a failure leaves the
    // old file as it was. The copy is a single file (no WAL) to be moved
    // about freely.
    fs::path tmp = toFile;
    // Appends to the whole name: "books.db" becomes "books.db.part". It stays in the same folder,
    // so the rename needs no copy across file systems, and the directory scans for ".db" pass it
    // over.
    tmp += ".part";
    removeFiles(tmp);
    try {
        {
            // The inner block closes the new connection before the file is renamed, or removed in
            // the handler.
            sqlite3* raw = nullptr;
            int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            DbPtr to(raw);
            check(raw, rc, "backup");
            // Done while the file is still empty, so the data is never in it under wider rights.
            // The rename keeps them.
            makeOwnerOnly(tmp, false);
            backupInto(from, to.get());
            // A copy of a damaged file is no backup: the restore would refuse it.
            registerCollationAndFunctions(to.get());
            const std::string damage = quickCheck(to.get());
            if (!damage.empty())
                throw SqlError("The database is damaged: " + damage, SQLITE_CORRUPT);
            // The pages are copied with their header, which also carries the source's WAL mode.
            // Without this the copy of a WAL database would want its own -wal and -shm files when
            // opened.
            execInternal(to.get(), "PRAGMA journal_mode=DELETE");
        }
        std::error_code ec;
        fs::rename(tmp, toFile, ec);
        if (ec)
            throw SqlError("Cannot write the backup file " + toFile.filename().string() + ": " + ec.message());
    } catch (...) {
        removeFiles(tmp);
        throw;
    }
}

// The source is opened and proved to be a database before anything is written beside the target.
void copyDatabase(const fs::path& fromFile, const fs::path& toFile)
{
    DbPtr from = openReadOnly(fromFile);
    requireDatabase(from.get(), fromFile);
    copyDatabase(from.get(), toFile);
}

} // namespace Internal

// ---------------------------------------------------------------------------
// ServerHome

ServerHome::ServerHome(fs::path home) : home_(std::move(home))
{
    std::error_code ec;
    fs::create_directories(dataDir(), ec);
    if (ec)
        throw SqlError("Cannot create the data folder " + dataDir().string() + ": " + ec.message());
    fs::create_directories(backupDir(), ec);
    // Account sets, backups and their list are the company's books: only
    // the server's own user may read them.
    for (const fs::path& dir : {home_, dataDir(), backupDir()})
        Internal::makeOwnerOnly(dir, true);
    // Opening creates the file; the returned connection is a temporary and is dropped at once. An
    // existing master file is left as it is.
    if (!fs::exists(masterFile())) {
        Internal::openConnection(masterFile(), true, 10000);
        Internal::makeOwnerOnly(masterFile(), false);
    }
}

// Gives an empty path for a well-formed name that has no file, and throws for a malformed one;
// callers must test for empty. The master file's path is returned without a look at the disk.
fs::path ServerHome::findDatabase(std::string_view name) const
{
    CheckDatabaseName(name, true);
    if (equalsNoCase(name, MasterDatabase))
        return masterFile();
    // Tried first, since a case-sensitive file system can hold both "Books.db" and "books.db", and
    // then the exact spelling has to win. The suffix is appended, not set as an extension, so
    // "books.2" becomes "books.2.db".
    fs::path exact = dataDir() / (std::string(name) + ".db");
    std::error_code ec;
    if (fs::is_regular_file(exact, ec))
        return exact;
    for (const auto& entry : fs::directory_iterator(dataDir(), ec)) {
        const fs::path& p = entry.path();
        // Also skips the side files: the extension of "books.db-wal" is ".db-wal".
        if (p.extension() != ".db" || !entry.is_regular_file(ec))
            continue;
        if (equalsNoCase(p.stem().string(), name))
            return p;
    }
    return {};
}

// Only builds the path. Whether a database of that name exists, perhaps in another case, is for
// the caller to find out.
fs::path ServerHome::newDatabaseFile(std::string_view name) const
{
    CheckDatabaseName(name);
    return dataDir() / (std::string(name) + ".db");
}

fs::path ServerHome::backupFile(std::string_view backupName) const
{
    CheckBackupName(backupName);
    return backupDir() / std::string(backupName);
}

// Returns the names as the files spell them, without master. A folder that cannot be opened gives
// an empty list and no error.
std::vector<std::string> ServerHome::list() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataDir(), ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".db" || !entry.is_regular_file(ec))
            continue;
        std::string stem = p.stem().string();
        if (equalsNoCase(stem, MasterDatabase))
            continue;
        names.push_back(stem);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Internal::collateChs(a, b) < 0; });
    return names;
}

void ServerHome::createFromTemplate(std::string_view name, const fs::path& templateFile)
{
    fs::path file = newDatabaseFile(name);
    // Taken before the test for existence, so that of two simultaneous creations of the same file
    // the second is refused and cannot pass the test while the first is still copying.
    Internal::ExclusiveGuard guard(file, 0, "creation");
    if (exists(name))
        throw SqlError("Database '" + std::string(name) + "' already exists.");
    std::error_code ec;
    if (!fs::is_regular_file(templateFile, ec))
        throw SqlError("The template file " + templateFile.string() + " does not exist.");
    Internal::copyDatabase(templateFile, file);
    // Every account set runs in WAL mode.
    Internal::openConnection(file, false, 10000);
}

void ServerHome::remove(std::string_view name)
{
    // findDatabase lets the master name through, so this stricter check has to come first.
    CheckDatabaseName(name);
    fs::path file = findDatabase(name);
    if (file.empty())
        throw SqlError(UnknownDatabaseMessage(name));
    try {
        Internal::ExclusiveGuard guard(file, 0, "removal");
        Internal::removeFiles(file);
    } catch (const SqlError&) {
        // Sessions still holding the file get the clearer message. Any other refusal, such as a
        // restore under way with no holders, passes through unchanged.
        if (Internal::OpenFiles::instance().holders(file) > 0)
            throw SqlError("Cannot drop the database '" + std::string(name) + "' because it is currently in use.");
        throw;
    }
}

// Takes no exclusive use: SQLite's backup reads a consistent state while sessions go on working.
// The master database can be backed up this way, too.
void ServerHome::backup(std::string_view name, const fs::path& toFile)
{
    fs::path file = findDatabase(name);
    if (file.empty())
        throw SqlError(UnknownDatabaseMessage(name));
    Internal::DbPtr db = Internal::openConnection(file, false, 10000);
    Internal::copyDatabase(db.get(), toFile);
}

void ServerHome::restore(std::string_view name, const fs::path& fromFile, const std::vector<std::string>& requiredTables)
{
    CheckDatabaseName(name);
    fs::path file = findDatabase(name);
    // An unknown name is no error here: the restore then creates the database.
    if (file.empty())
        file = newDatabaseFile(name);
    std::error_code ec;
    if (!fs::is_regular_file(fromFile, ec))
        throw SqlError("The backup file " + fromFile.filename().string() + " does not exist.");
    // All checks on the backup come before the exclusive guard, so a bad file is refused while the
    // target is untouched and no idle holder has been asked to let go.
    Internal::DbPtr from = Internal::openReadOnly(fromFile);
    Internal::requireDatabase(from.get(), fromFile);
    if (!Internal::quickCheck(from.get()).empty())
        throw SqlError("The backup file " + fromFile.filename().string() + " is damaged.");
    // An empty file opens as an empty database, and any other database file
    // passes the checks above: restored, either would take the place of the
    // account set's books.
    for (const std::string& table : requiredTables) {
        Internal::StmtPtr st;
        sqlite3_stmt* raw = nullptr;
        Internal::check(from.get(), sqlite3_prepare_v2(from.get(),
                                                       "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                                       "name = ?1 COLLATE NOCASE",
                                                       -1, &raw, nullptr));
        // Owned only after the check, which loses nothing: a failed prepare leaves raw null.
        st.reset(raw);
        sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_ROW)
            throw SqlError("The file " + fromFile.filename().string() + " is no backup of an account set: it has no table " +
                           table + ".");
    }
    // Comes before the connection below and is therefore destroyed after it, so the file is closed
    // when others may take it again.
    Internal::ExclusiveGuard guard(file, 0, "restore");
    Internal::DbPtr to = Internal::openConnection(file, true, 10000);
    Internal::makeOwnerOnly(file, false);
    // Overwrites the pages inside the existing file instead of swapping files. SQLite does this in
    // a transaction, so a copy that fails halfway is rolled back to the old content.
    Internal::backupInto(from.get(), to.get());
    // Set after the copy because the backup's header has replaced the target's, and copyDatabase
    // leaves its files in DELETE mode.
    Internal::execInternal(to.get(), "PRAGMA journal_mode=WAL");
}

// Empty means no fault was found. A file that cannot be opened throws, while one that opens but is
// not a database comes back as a fault text.
std::string FileDamage(const fs::path& file)
{
    Internal::DbPtr db = Internal::openReadOnly(file);
    return Internal::quickCheck(db.get());
}

// An empty function switches the callback off. It runs on the thread that starts the exclusive
// operation, and a copy taken just before a replacement may still run afterwards, so whatever it
// captures must live long enough.
void SetIdleHolderRelease(std::function<void(const fs::path&)> release)
{
    std::lock_guard l(Internal::idleReleaseMutex());
    Internal::idleRelease() = std::move(release);
}

} // namespace karst::sql
