// The file layer the sets are opened through: the library's unix layer,
// with two changes.
//
// Savepoint journals. The library keeps a savepoint's journal in memory in
// blocks as large as the spill size and, once it outgrows that size, writes
// the blocks to a temporary file, each in one call. The unix layer writes
// at most 128 KiB - 1 bytes a call (it keeps the low 17 bits of the
// length), so a block of 4 MiB went out as nothing and the save failed with
// "database or disk is full". Writes to a savepoint journal reach the unix
// layer at most MaxFileWriteBytes at a time, as the log's buffer does.
//
// The write-ahead log. A commit writes each page to the log in two calls
// (the frame's header, then the page), so a post of a hundred pages made
// two hundred system calls before its one sync. The log's writes that
// follow one another are gathered in a buffer and reach the file together:
// before the log is synced, read, sized, truncated or closed, before any
// write that does not follow on, and when the buffer is full. A commit
// syncs the log before the readers can see it (the sets run with
// synchronous=FULL); for a commit made without a sync, the buffer is also
// written out when the library publishes the commit to the readers (its
// shared-memory barrier on the database file, called before the index's
// header changes), so a reader never looks for a frame that is not yet in
// the file.
#include "platform/sql/Internal.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace karst::sql::Internal {

namespace {

constexpr int MaxFileWriteBytes = 64 * 1024;
constexpr int LogBufferBytes = 256 * 1024;

sqlite3_vfs* unixVfs = nullptr;
sqlite3_vfs layerVfs;
int extraOffset = 0;   // where this layer's part of a file object starts

struct LogBuffer;

// This layer's part of every file object, after the unix layer's.
struct FileExtra {
    const sqlite3_io_methods* unixMethods = nullptr;
    // a database file: its name as the library passed it, and its
    // connection's log while that is open
    const char* name = nullptr;
    FileExtra* log = nullptr;
    // the log: what is not written yet, and its database file
    std::unique_ptr<char[]> pending;
    int pendingBytes = 0;
    sqlite3_int64 pendingAt = 0;
    int failed = SQLITE_OK;   // a write at a barrier that could not report its failure
    FileExtra* database = nullptr;
};

FileExtra* extraOf(sqlite3_file* f)
{
    return reinterpret_cast<FileExtra*>(reinterpret_cast<char*>(f) + extraOffset);
}

sqlite3_file* fileOf(FileExtra* e)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(e) - extraOffset);
}

// Database files by the name the library opened them with (the log's name
// is kept next to it in the same block, so the log finds its database).
std::mutex namesMutex;
std::unordered_map<const char*, FileExtra*>& databasesByName()
{
    static std::unordered_map<const char*, FileExtra*> names;
    return names;
}

// --- savepoint journals ---

// Also how the log's buffer is written out.
int splitWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    const sqlite3_io_methods* unix = extraOf(f)->unixMethods;
    const char* p = static_cast<const char*>(buf);
    while (amount > 0) {
        const int n = amount < MaxFileWriteBytes ? amount : MaxFileWriteBytes;
        if (int rc = unix->xWrite(f, p, n, offset); rc != SQLITE_OK)
            return rc;
        p += n;
        offset += n;
        amount -= n;
    }
    return SQLITE_OK;
}

// --- the log ---

int flushLog(FileExtra* e)
{
    if (e->failed != SQLITE_OK)
        return e->failed;
    if (e->pendingBytes == 0)
        return SQLITE_OK;
    const int rc = splitWrite(fileOf(e), e->pending.get(), e->pendingBytes, e->pendingAt);
    e->pendingBytes = 0;
    return rc;
}

int logWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    FileExtra* e = extraOf(f);
    if (e->failed != SQLITE_OK)
        return e->failed;
    if (e->pendingBytes > 0 && offset == e->pendingAt + e->pendingBytes &&
        e->pendingBytes + amount <= LogBufferBytes) {
        std::memcpy(e->pending.get() + e->pendingBytes, buf, static_cast<std::size_t>(amount));
        e->pendingBytes += amount;
        return SQLITE_OK;
    }
    if (int rc = flushLog(e); rc != SQLITE_OK)
        return rc;
    if (amount >= LogBufferBytes)
        return splitWrite(f, buf, amount, offset);
    // The buffer stays with the log while it is open: taken again for every
    // commit, its pages were handed back to the system and faulted in anew.
    if (!e->pending)
        e->pending.reset(new (std::nothrow) char[LogBufferBytes]);
    if (!e->pending)
        return splitWrite(f, buf, amount, offset);
    std::memcpy(e->pending.get(), buf, static_cast<std::size_t>(amount));
    e->pendingBytes = amount;
    e->pendingAt = offset;
    return SQLITE_OK;
}

// The unix layer's method `Method`, once what the buffer holds is in the
// file: the log's reads, syncs, truncations, size and file controls.
template <auto Method, typename... Args>
int afterFlush(sqlite3_file* f, Args... args)
{
    FileExtra* e = extraOf(f);
    if (int rc = flushLog(e); rc != SQLITE_OK)
        return rc;
    return (e->unixMethods->*Method)(f, args...);
}

int logClose(sqlite3_file* f)
{
    FileExtra* e = extraOf(f);
    const int flushed = flushLog(e);
    if (e->database)
        e->database->log = nullptr;
    e->database = nullptr;
    const int rc = e->unixMethods->xClose(f);
    e->~FileExtra();
    return flushed != SQLITE_OK ? flushed : rc;
}

// --- database files ---

void databaseShmBarrier(sqlite3_file* f)
{
    FileExtra* e = extraOf(f);
    if (e->log && e->log->pendingBytes > 0) {
        // The barrier cannot fail; a failed write fails the log's next call.
        if (int rc = flushLog(e->log); rc != SQLITE_OK)
            e->log->failed = rc;
    }
    e->unixMethods->xShmBarrier(f);
}

int databaseClose(sqlite3_file* f)
{
    FileExtra* e = extraOf(f);
    if (e->name) {
        std::lock_guard lock(namesMutex);
        auto& names = databasesByName();
        if (auto it = names.find(e->name); it != names.end() && it->second == e)
            names.erase(it);
    }
    if (e->log)
        e->log->database = nullptr;
    const int rc = e->unixMethods->xClose(f);
    e->~FileExtra();
    return rc;
}

int closeJournal(sqlite3_file* f)
{
    FileExtra* e = extraOf(f);
    const int rc = e->unixMethods->xClose(f);
    e->~FileExtra();
    return rc;
}

// The method tables, each made from the unix layer's table of the first
// file of its kind.
struct Tables {
    const sqlite3_io_methods* unix = nullptr;
    sqlite3_io_methods layer{};
};
std::mutex tablesMutex;
Tables journalTables, logTables, databaseTables;

const sqlite3_io_methods* tableFor(Tables& t, const sqlite3_io_methods* unix, void (*change)(sqlite3_io_methods&))
{
    std::lock_guard lock(tablesMutex);
    if (!t.unix) {
        t.unix = unix;
        t.layer = *unix;
        change(t.layer);
    }
    return t.unix == unix ? &t.layer : nullptr;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    // The unix layer leaves pMethods empty when it fails.
    const int rc = unixVfs->xOpen(unixVfs, name, f, flags, outFlags);
    if (rc != SQLITE_OK || !f->pMethods)
        return rc;
    const sqlite3_io_methods* unix = f->pMethods;
    const sqlite3_io_methods* table = nullptr;
    if (flags & SQLITE_OPEN_SUBJOURNAL) {
        table = tableFor(journalTables, unix, [](sqlite3_io_methods& m) {
            m.xWrite = splitWrite;
            m.xClose = closeJournal;
        });
    } else if ((flags & SQLITE_OPEN_WAL) && name) {
        table = tableFor(logTables, unix, [](sqlite3_io_methods& m) {
            m.xWrite = logWrite;
            m.xRead = afterFlush<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
            m.xSync = afterFlush<&sqlite3_io_methods::xSync, int>;
            m.xTruncate = afterFlush<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
            m.xFileSize = afterFlush<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
            m.xFileControl = afterFlush<&sqlite3_io_methods::xFileControl, int, void*>;
            m.xClose = logClose;
        });
    } else if ((flags & SQLITE_OPEN_MAIN_DB) && name && unix->iVersion >= 2 && unix->xShmBarrier) {
        table = tableFor(databaseTables, unix, [](sqlite3_io_methods& m) {
            m.xShmBarrier = databaseShmBarrier;
            m.xClose = databaseClose;
        });
    }
    // Any other file, or one whose unix table is not the one its kind was
    // first opened with, keeps the unix layer as it is.
    if (!table)
        return rc;
    FileExtra* e = new (extraOf(f)) FileExtra;
    e->unixMethods = unix;
    f->pMethods = table;
    std::lock_guard lock(namesMutex);
    auto& names = databasesByName();
    if (flags & SQLITE_OPEN_WAL) {
        if (auto it = names.find(sqlite3_filename_database(name)); it != names.end()) {
            e->database = it->second;
            it->second->log = e;
        }
    } else if (flags & SQLITE_OPEN_MAIN_DB) {
        e->name = name;
        names[name] = e;
    }
    return rc;
}

} // namespace

bool RegisterFileLayer()
{
    unixVfs = sqlite3_vfs_find(nullptr);
    if (!unixVfs)
        return false;
    layerVfs = *unixVfs;
    constexpr int align = alignof(std::max_align_t);
    extraOffset = (unixVfs->szOsFile + align - 1) / align * align;
    layerVfs.szOsFile = extraOffset + static_cast<int>(sizeof(FileExtra));
    layerVfs.zName = "karst-unix";
    layerVfs.pNext = nullptr;
    layerVfs.xOpen = openFile;
    return sqlite3_vfs_register(&layerVfs, 1) == SQLITE_OK;
}

} // namespace karst::sql::Internal
