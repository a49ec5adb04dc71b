// The saves of one account set (bills and vouchers) queue inside the server,
// in the order they arrive, and are committed together.
//
// A save waits for its turn (no longer than the server's call time limit:
// then it is refused with WriteQueueBusyText, and it has written nothing).
// The first save of a group opens one write transaction on its own
// session; each later save that arrives while the group is open runs on
// that same session (it borrows it for its turn) inside a savepoint of its
// own. A save that fails is rolled back to its savepoint alone. When a save
// ends and nobody is waiting (or the group is full), the group is committed
// once - one durable commit for all of its saves - and every save of the
// group is answered only after that commit. A commit that fails, or a fault
// that ends the whole transaction, refuses every save of the group that was
// not yet answered; none of them leaves anything behind.
//
// (The sessions of one server share their options - procedure registry,
// result limit, schema rule - so a save runs the same on a borrowed one;
// what differs between clients, the rights their texts are held to, goes
// with the save: the group's session takes the save's client policy for
// the save's turn. The last row each client inserted stays its own: the
// save's last row goes back with it to its own session, and the group's
// session has its own again.)
//
// Readers are not queued: every connection runs in WAL mode, so they read
// the last committed state while a group writes.
#pragma once

#include "platform/sql/Session.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TWriteQueue;
struct TGroupOutcome;

// The text of a write refused because the account set's queue did not give
// it a turn within the call time limit (waitedMs: how long it waited).
std::string WriteQueueBusyText(const std::string& dbName, int waitedMs);

// The text of a call that could not get at the account set because another
// process (or a long write) held it past the database's own wait.
std::string AccountSetBusyText(const std::string& dbName);
// Whether an error is the database's "locked"/"busy" refusal.
bool IsDatabaseBusyError(const std::exception& e);

// The gate every server session's writes pass (Session::setWriteGate): a
// write transaction or a single write statement takes its turn in the
// same queue as the saves, commits the open group of saves first, and is
// refused with WriteQueueBusyText when no turn comes within the call's
// time limit.
karst::sql::WriteGate& ServerWriteGate();

// Closes the connections the queues keep for writing that are idle (a
// server that stops lets go of its account sets' files).
void ReleaseIdleWriteSessions();

// One save's turn. Made at the save's start (it waits for the turn and then
// points `session` at the group's session, inside the save's savepoint);
// commit() or rollback() ends it and gives the caller its own session back.
class TWriteTurn {
public:
    // Throws Exception(WriteQueueBusyText) when no turn comes within
    // callTimeLimitMs (0: no limit), and SqlError when the transaction
    // cannot begin.
    TWriteTurn(std::unique_ptr<karst::sql::Session>& session, int callTimeLimitMs);
    ~TWriteTurn();   // rolls the save back when neither was called
    TWriteTurn(const TWriteTurn&) = delete;
    TWriteTurn& operator=(const TWriteTurn&) = delete;

    // Keeps the save; returns once the commit that holds it is durable.
    // Throws Exception when that commit failed (the save is then gone).
    void commit();
    // Undoes this save only.
    void rollback();

private:
    friend int RunSaveInTurn(std::unique_ptr<karst::sql::Session>&, int, const std::function<int(TWriteTurn&)>&);
    friend struct TSaveLine;
    struct Held {};
    // A save whose turn the calling thread already holds (RunSaveInTurn):
    // commit() and rollback() end the save without passing the turn on or
    // waiting for the group's commit; RunSaveInTurn does both.
    TWriteTurn(Held, std::unique_ptr<karst::sql::Session>& session, std::shared_ptr<TWriteQueue> queue);
    // With the turn held and `l` locked: joins the open group (or opens
    // one), lends the group's session and opens the save's savepoint. `l`
    // is unlocked when it returns or throws.
    void join(std::unique_lock<std::mutex>& l, karst::sql::Session* own, int callTimeLimitMs,
              std::chrono::steady_clock::time_point deadline);
    void giveBack();

    std::unique_ptr<karst::sql::Session>& session_;
    karst::sql::Session* own_ = nullptr;      // the caller's session while it is lent out
    karst::sql::ClientTextPolicy* groupPolicy_ = nullptr;   // the group's session's own, while the save's holds there
    std::int64_t groupIdentity_ = 0;   // the group's session's last inserted row before the save
    std::shared_ptr<TWriteQueue> queue_;
    std::uint64_t group_ = 0;
    std::shared_ptr<const TGroupOutcome> outcome_;   // how group_ ended, once it has
    bool active_ = false;
    bool deferred_ = false;   // made by RunSaveInTurn
    bool kept_ = false;       // commit() kept the save (deferred)
    bool lost_ = false;       // the group's transaction ended with it (deferred)
    std::string failure_;     // why it ended (deferred)
};

// Runs `work` as one save of the account set's queue, as if `work` made a
// TWriteTurn on `session` first: it gets the turn (the session pointing at
// the group's session inside the save's savepoint) and ends it with
// commit() or rollback() (or neither: then it is rolled back). The saves
// waiting in line run back to back on the thread that holds the turn, so
// the turn passes from one to the next without waking a thread for each.
// Returns what `work` returned once the commit that holds the save is
// durable; throws what `work` threw (after the same wait), Exception when
// the group's commit failed a kept save, and Exception(WriteQueueBusyText)
// when no turn came within callTimeLimitMs (0: no limit).
int RunSaveInTurn(std::unique_ptr<karst::sql::Session>& session, int callTimeLimitMs,
                  const std::function<int(TWriteTurn&)>& work);

// How many saves took a turn on a database file's queue, and how many
// commits held them (both since the process started).
struct WriteQueueFigures {
    std::uint64_t saves = 0;     // bills and vouchers
    std::uint64_t commits = 0;   // of groups of saves
    std::uint64_t writes = 0;    // other write transactions and statements
    std::size_t waiting = 0;     // writers in line now
};
WriteQueueFigures WriteQueueFiguresOf(const std::filesystem::path& file);

// A workstation's SQL text (not a procedure) that writes may hold its
// account set's write turn for at most `writeLimitMs` (0: no limit) from the
// moment it gets it; then its statement is stopped, so that the saves
// waiting behind it go on. Runs `work` so, and raises
// WriteTimeLimitText(writeLimitMs) for a write stopped that way.
int RunClientText(int writeLimitMs, const std::function<int()>& work);
std::string WriteTimeLimitText(int writeLimitMs);
// Runs one of the workstation's texts of a save whose turn the thread holds
// (the header or the lines of a bill or voucher) on `session`, the save's
// session: the text may run for at most `writeLimitMs` (0: no limit) of the
// turn, as a text on its own may hold the turn; one stopped that way raises
// WriteTimeLimitText(writeLimitMs). The save's procedures keep the call's
// limit.
karst::sql::ExecResult RunSaveText(karst::sql::Session& session, int writeLimitMs, std::string_view text);

// The most saves one group holds before it is committed.
inline constexpr int WriteGroupLimit = 64;
// Sets that limit for the queue of one database file (a test fills a group
// with a few workstations so); 0 gives it WriteGroupLimit again.
void SetWriteGroupLimit(const std::filesystem::path& file, int limit);
