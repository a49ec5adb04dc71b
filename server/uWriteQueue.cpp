// The per-account-set write queue and its group commit (see uWriteQueue.h).
#include "uWriteQueue.h"

#include "platform/core/Exceptions.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using karst::sql::Session;

namespace {
constexpr const char* kSaveSavepoint = "karst_save";
} // namespace

// How a group of saves ended: empty while it is open or once committed,
// else why its transaction was lost. Each save of the group holds it, so
// that it reads its own group's end however many groups end before its
// thread wakes.
struct TGroupOutcome {
    std::string failure;
};

// A save handed to RunSaveInTurn, run by whichever thread holds the turn
// when its place in line comes.
struct TSaveTask {
    std::unique_ptr<Session>* session = nullptr;
    int callTimeLimitMs = 0;
    std::chrono::steady_clock::time_point deadline;
    const std::function<int(TWriteTurn&)>* work = nullptr;
    enum class State { Waiting, Running, Done } state = State::Waiting;
    int result = 0;
    std::exception_ptr error;
    std::uint64_t group = 0;   // the group that holds it (0: none)
    std::shared_ptr<const TGroupOutcome> outcome;   // ... and how it ended
    bool kept = false;
};

class TWriteQueue {
public:
    std::mutex m;
    // One waiting writer; only the first in line is woken when the turn is
    // free, the others sleep on.
    struct Waiter {
        std::condition_variable cv;
        struct TSaveTask* task = nullptr;   // a save given to RunSaveInTurn: the turn's holder may run it
    };
    std::deque<Waiter*> waiting;          // in arrival order
    std::condition_variable doneCv;       // a group ended
    bool busy = false;                    // a save, a write, or the group's commit holds the turn
    std::thread::id holder;               // ... in this thread
    Session* group = nullptr;             // the session of the open group
    std::uint64_t groupSeq = 0;           // the open (or last) group
    std::uint64_t finished = 0;           // every group up to this one is committed or failed
    std::shared_ptr<TGroupOutcome> outcome;   // of the open group
    int members = 0;                      // saves in the open group
    int groupLimit = WriteGroupLimit;     // the most saves one group holds
    WriteQueueFigures figures;
    // The session every group runs on, made like the first save's own. One
    // connection does all the writing, so its pages stay in its cache from
    // one group to the next; a group on whichever client's session came
    // first would find the pages the other connections wrote since stale,
    // and read them all again.
    std::unique_ptr<Session> writer;

    // The writer, made when the first group opens (the turn is held); the
    // save's own session when it cannot be made.
    Session* writerLike(Session* own)
    {
        if (!writer) {
            try {
                auto w = std::make_unique<Session>(own->home().home(), own->options());
                w->ChangeDB(own->currentDatabase());
                w->setSchemaChangesAllowed(false);
                w->setWriteGate(&ServerWriteGate());
                writer = std::move(w);
            } catch (const std::exception&) {
                return own;
            }
        }
        return writer.get();
    }

    void hold()
    {
        busy = true;
        holder = std::this_thread::get_id();
    }
    void release()
    {
        busy = false;
        holder = std::thread::id();
    }
    bool heldHere() const { return busy && holder == std::this_thread::get_id(); }

    // Commits the open group; called with the lock held and nobody else
    // holding the turn. Every save waiting for the group is woken.
    void commitGroup(std::unique_lock<std::mutex>& l)
    {
        hold();
        Session* g = group;
        const std::uint64_t seq = groupSeq;
        l.unlock();
        std::string failure;
        try {
            g->setCallTimeLimit(0);
            g->commit();
        } catch (const std::exception& e) {
            failure = e.what();
            try {
                g->rollback();
            } catch (...) {
            }
        }
        l.lock();
        if (failure.empty())
            ++figures.commits;
        endGroup(seq, failure);
        release();
        doneCv.notify_all();
        wakeFront();
    }

    void endGroup(std::uint64_t seq, const std::string& failure)
    {
        if (outcome && !failure.empty())
            outcome->failure = failure;
        outcome.reset();
        group = nullptr;
        members = 0;
        finished = seq;
    }

    // A turn ends: the next save in line goes on, or, when nobody waits (or
    // the group is full), the group is committed here.
    void handOver(std::unique_lock<std::mutex>& l)
    {
        release();
        if (group && (waiting.empty() || members >= groupLimit))
            commitGroup(l);
        else
            wakeFront();
    }

    void wakeFront()
    {
        if (!busy && !waiting.empty())
            waiting.front()->cv.notify_one();
    }

    // The open group is gone with its transaction.
    void loseGroup(std::uint64_t seq, const std::string& why)
    {
        endGroup(seq, why);
        release();
        doneCv.notify_all();
        wakeFront();
    }
};

namespace {

std::mutex queuesMutex;
// database file -> its queue; never destroyed, as a queue's writer may
// outlive the statics of the database layer at the process's end
auto& queues = *new std::map<std::string, std::shared_ptr<TWriteQueue>>;

std::shared_ptr<TWriteQueue> queueFor(const std::filesystem::path& file)
{
    std::lock_guard lock(queuesMutex);
    auto& q = queues[file.lexically_normal().string()];
    if (!q)
        q = std::make_shared<TWriteQueue>();
    return q;
}

// Closes the writers of the queues of `file` (all queues when empty) that
// hold no turn and no open group; a busy one keeps its file in use.
void releaseIdleWriters(const std::filesystem::path& file)
{
    std::vector<std::shared_ptr<TWriteQueue>> matching;
    {
        std::error_code ec;
        const std::filesystem::path wanted = file.empty() ? file : std::filesystem::weakly_canonical(file, ec);
        std::lock_guard lock(queuesMutex);
        for (const auto& [name, q] : queues) {
            if (!file.empty()) {
                std::error_code e2;
                if (name != file.lexically_normal().string() && std::filesystem::weakly_canonical(name, e2) != wanted)
                    continue;
            }
            matching.push_back(q);
        }
    }
    for (const auto& q : matching) {
        std::unique_ptr<Session> closing;
        {
            std::lock_guard l(q->m);
            if (!q->busy && !q->group)
                closing = std::move(q->writer);
        }
    }
}

const bool idleReleaseInstalled = [] {
    karst::sql::SetIdleHolderRelease(releaseIdleWriters);
    return true;
}();

// Waits for the turn in arrival order; false when it did not come by the
// deadline (the writer then leaves the line).
bool takeTurn(TWriteQueue& q, std::unique_lock<std::mutex>& l, bool hasDeadline,
              std::chrono::steady_clock::time_point deadline)
{
    TWriteQueue::Waiter me;
    q.waiting.push_back(&me);
    auto myTurn = [&] { return !q.busy && q.waiting.front() == &me; };
    const bool got = hasDeadline ? me.cv.wait_until(l, deadline, myTurn) : (me.cv.wait(l, myTurn), true);
    if (!got) {
        for (auto it = q.waiting.begin(); it != q.waiting.end(); ++it)
            if (*it == &me) {
                q.waiting.erase(it);
                break;
            }
        // The saves of the open group may have been waiting for this one.
        if (!q.busy && q.waiting.empty() && q.group)
            q.commitGroup(l);
        else
            q.wakeFront();
        return false;
    }
    q.waiting.pop_front();
    q.hold();
    return true;
}

// The write time limit of the workstation's text the thread runs now.
struct ClientTextWrites {
    int limitMs = 0;
    bool capped = false;        // the session's time limit was cut to it
    bool hadDeadline = false;   // the call's own limit, given back after the write
    std::chrono::steady_clock::time_point deadline{};
    bool stopped = false;       // a write of the text ran out of it
};
thread_local ClientTextWrites clientText;

// Cuts the session's time limit to the write time limit from now, for the
// workstation's text that has just got the turn.
void capClientTextWrite(Session& session)
{
    ClientTextWrites& t = clientText;
    if (t.limitMs <= 0 || t.capped)
        return;
    const auto now = std::chrono::steady_clock::now();
    t.hadDeadline = session.callDeadline(t.deadline);
    if (t.hadDeadline && t.deadline - now <= std::chrono::milliseconds(t.limitMs))
        return;
    session.setCallTimeLimit(t.limitMs);
    t.capped = true;
}

// Gives the call its own limit back once the write has ended.
void uncapClientTextWrite(Session& session)
{
    ClientTextWrites& t = clientText;
    if (!t.capped)
        return;
    t.capped = false;
    t.stopped = t.stopped || session.callTimedOut();
    if (!t.hadDeadline) {
        session.setCallTimeLimit(0);
        return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - std::chrono::steady_clock::now()).count();
    session.setCallTimeLimit(static_cast<int>(std::max<long long>(1, left)));
}

class TServerWriteGate : public karst::sql::WriteGate {
public:
    bool enter(Session& session) override
    {
        const auto q = queueFor(session.currentFile());
        std::chrono::steady_clock::time_point deadline;
        const bool hasDeadline = session.callDeadline(deadline);
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock l(q->m);
        // A write of the thread that holds the turn (the save's own) never
        // waits for itself.
        if (q->heldHere())
            return false;
        if (!takeTurn(*q, l, hasDeadline, deadline)) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            throw Exception(WriteQueueBusyText(session.currentDatabase(), static_cast<int>(waited.count())));
        }
        // The group of saves holds the database's write lock: it goes first.
        if (q->group) {
            q->commitGroup(l);
            q->hold();
        }
        ++q->figures.writes;
        capClientTextWrite(session);
        return true;
    }
    void leave(Session& session) override
    {
        uncapClientTextWrite(session);
        const auto q = queueFor(session.currentFile());
        std::unique_lock l(q->m);
        q->handOver(l);
    }
};

std::string lostGroupText(const std::string& why)
{
    return "保存没有写入账套：与它同批提交的保存遇到了错误，整批已撤销，请重新保存。（" + why + "）";
}

} // namespace

void ReleaseIdleWriteSessions() { releaseIdleWriters({}); }

karst::sql::WriteGate& ServerWriteGate()
{
    static TServerWriteGate gate;
    return gate;
}

WriteQueueFigures WriteQueueFiguresOf(const std::filesystem::path& file)
{
    const auto q = queueFor(file);
    std::lock_guard l(q->m);
    WriteQueueFigures f = q->figures;
    f.waiting = q->waiting.size();
    return f;
}

void SetWriteGroupLimit(const std::filesystem::path& file, int limit)
{
    const auto q = queueFor(file);
    std::lock_guard l(q->m);
    q->groupLimit = limit > 0 ? limit : WriteGroupLimit;
}

int RunClientText(int writeLimitMs, const std::function<int()>& work)
{
    clientText = ClientTextWrites{};
    clientText.limitMs = writeLimitMs;
    struct Reset {
        ~Reset() { clientText.limitMs = 0; }
    } reset;
    try {
        return work();
    } catch (const std::exception&) {
        if (clientText.stopped)
            throw Exception(WriteTimeLimitText(writeLimitMs));
        throw;
    }
}

karst::sql::ExecResult RunSaveText(Session& session, int writeLimitMs, std::string_view text)
{
    // The turn is the save's already: the text's limit starts now.
    const ClientTextWrites outer = clientText;
    clientText = ClientTextWrites{};
    clientText.limitMs = writeLimitMs;
    struct Back {
        Session& session;
        ClientTextWrites outer;
        ~Back()
        {
            uncapClientTextWrite(session);
            clientText = outer;
        }
    } back{session, outer};
    capClientTextWrite(session);
    try {
        return session.execute(text);
    } catch (const std::exception&) {
        uncapClientTextWrite(session);
        if (clientText.stopped)
            throw Exception(WriteTimeLimitText(writeLimitMs));
        throw;
    }
}

std::string WriteTimeLimitText(int writeLimitMs)
{
    const int seconds = std::max(1, (writeLimitMs + 500) / 1000);
    return "这次写入占用账套的写入超过了 " + std::to_string(seconds) +
           " 秒，已被停止，没有做任何修改，排在后面的保存已继续进行。请分批修改，或请管理员放宽 WRITETIMELIMIT。";
}

std::string WriteQueueBusyText(const std::string& dbName, int waitedMs)
{
    const int seconds = std::max(1, (waitedMs + 500) / 1000);
    return "账套“" + dbName + "”正忙：其他工作站正在保存，这次写入排队等了 " + std::to_string(seconds) +
           " 秒仍未轮到，已经放弃，没有保存任何内容。请稍后再试。";
}

std::string AccountSetBusyText(const std::string& dbName)
{
    return "账套“" + dbName + "”正忙：另一个程序或工作站正在写入，这次调用没有等到，没有做任何修改。请稍后再试。";
}

bool IsDatabaseBusyError(const std::exception& e)
{
    if (const auto* sql = dynamic_cast<const karst::sql::SqlError*>(&e)) {
        const int primary = sql->code() & 0xFF;
        if (primary == 5 || primary == 6)   // SQLITE_BUSY, SQLITE_LOCKED
            return true;
    }
    const std::string_view text = e.what();
    return text.find("database is locked") != std::string_view::npos ||
           text.find("database table is locked") != std::string_view::npos ||
           text.find("database schema is locked") != std::string_view::npos;
}

TWriteTurn::TWriteTurn(std::unique_ptr<Session>& session, int callTimeLimitMs)
    : session_(session)
{
    Session* own = session.get();
    if (!own)
        throw Exception("未连接账套。");
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(callTimeLimitMs);
    queue_ = queueFor(own->currentFile());
    TWriteQueue& q = *queue_;

    std::unique_lock l(q.m);
    if (!takeTurn(q, l, callTimeLimitMs > 0, deadline))
        throw Exception(WriteQueueBusyText(own->currentDatabase(), callTimeLimitMs));
    join(l, own, callTimeLimitMs, deadline);
}

TWriteTurn::TWriteTurn(Held, std::unique_ptr<Session>& session, std::shared_ptr<TWriteQueue> queue)
    : session_(session), queue_(std::move(queue)), deferred_(true)
{
}

void TWriteTurn::join(std::unique_lock<std::mutex>& l, Session* own, int callTimeLimitMs,
                      std::chrono::steady_clock::time_point deadline)
{
    TWriteQueue& q = *queue_;
    if (q.group && q.members >= q.groupLimit) {
        q.commitGroup(l);
        q.hold();
    }
    if (!q.group) {
        l.unlock();
        Session* writer = own;
        try {
            writer = q.writerLike(own);
            writer->begin();
        } catch (...) {
            if (!deferred_) {
                l.lock();
                q.handOver(l);
                l.unlock();
            }
            throw;
        }
        l.lock();
        q.group = writer;
        ++q.groupSeq;
        q.members = 0;
        q.outcome = std::make_shared<TGroupOutcome>();
    }
    group_ = q.groupSeq;
    outcome_ = q.outcome;
    ++q.members;
    ++q.figures.saves;
    Session* g = q.group;
    l.unlock();

    // From here the save works on the group's session, its texts held to
    // its own client's rights.
    if (g != own) {
        own_ = own;
        groupPolicy_ = g->clientPolicy();
        groupIdentity_ = g->lastIdentity();
        session_.release();
        session_.reset(g);
    }
    try {
        if (g != own)
            g->setClientPolicy(own->clientPolicy());
        if (callTimeLimitMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            g->setCallTimeLimit(static_cast<int>(std::max<long long>(1, left.count())));
        } else {
            g->setCallTimeLimit(0);
        }
        g->savepoint(kSaveSavepoint);
    } catch (...) {
        active_ = true;
        rollback();
        throw;
    }
    active_ = true;
}

TWriteTurn::~TWriteTurn()
{
    if (active_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void TWriteTurn::giveBack()
{
    if (own_) {
        try {
            session_->setClientPolicy(groupPolicy_);
        } catch (...) {
            // (only a policy with other row guards than the save's could fail here)
        }
        groupPolicy_ = nullptr;
        // Each client's @@identity stays the last row of its own texts.
        own_->setLastIdentity(session_->lastIdentity());
        session_->setLastIdentity(groupIdentity_);
        session_.release();   // the group's session belongs to the save that opened the group
        session_.reset(own_);
        own_ = nullptr;
    }
}

void TWriteTurn::commit()
{
    if (!active_)
        return;
    Session* g = session_.get();
    std::string failure;
    try {
        g->releaseSavepoint(kSaveSavepoint);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const bool lost = !g->inTransaction();
    if (!failure.empty() && !lost) {
        // The save could not be kept on its own: undo it alone.
        try {
            g->rollbackToSavepoint(kSaveSavepoint);
            g->releaseSavepoint(kSaveSavepoint);
        } catch (...) {
        }
    }
    g->setCallTimeLimit(0);
    giveBack();
    active_ = false;

    if (deferred_) {
        kept_ = failure.empty();
        lost_ = lost;
        failure_ = failure.empty() ? std::string("事务已中止") : failure;
        if (!failure.empty())
            throw Exception(lostGroupText(failure));
        return;
    }
    TWriteQueue& q = *queue_;
    std::unique_lock l(q.m);
    if (lost && q.group && q.groupSeq == group_) {
        q.loseGroup(group_, failure.empty() ? std::string("事务已中止") : failure);
    } else {
        q.handOver(l);
    }
    q.doneCv.wait(l, [&] { return q.finished >= group_; });
    if (!failure.empty())
        throw Exception(lostGroupText(failure));
    if (outcome_ && !outcome_->failure.empty())
        throw Exception(lostGroupText(outcome_->failure));
}

void TWriteTurn::rollback()
{
    if (!active_)
        return;
    Session* g = session_.get();
    try {
        g->rollbackToSavepoint(kSaveSavepoint);
        g->releaseSavepoint(kSaveSavepoint);
    } catch (...) {
        // a fault that ended the whole transaction: see below
    }
    const bool lost = !g->inTransaction();
    g->setCallTimeLimit(0);
    giveBack();
    active_ = false;

    if (deferred_) {
        lost_ = lost;
        failure_ = "事务已中止";
        return;
    }
    TWriteQueue& q = *queue_;
    std::unique_lock l(q.m);
    if (lost && q.group && q.groupSeq == group_) {
        // Whatever the group held is gone with it: its other saves are refused.
        q.loseGroup(group_, "事务已中止");
    } else {
        q.handOver(l);
    }
    // The group may run on this save's own session: keep it until the
    // group is committed.
    q.doneCv.wait(l, [&] { return q.finished >= group_; });
}

// The saves waiting in line, run on the thread that holds the turn.
struct TSaveLine {
    // Runs one save with the turn held and `l` locked (locked again when it
    // returns); the task is Done afterwards.
    static void runOne(TWriteQueue& q, const std::shared_ptr<TWriteQueue>& queue, std::unique_lock<std::mutex>& l,
                       TSaveTask& task)
    {
        TWriteTurn turn(TWriteTurn::Held{}, *task.session, queue);
        try {
            Session* own = task.session->get();
            if (!own)
                throw Exception("未连接账套。");
            turn.join(l, own, task.callTimeLimitMs, task.deadline);
            task.result = (*task.work)(turn);
        } catch (...) {
            task.error = std::current_exception();
        }
        try {
            turn.rollback();   // a save that ended neither way is undone
        } catch (...) {
        }
        if (!l.owns_lock())
            l.lock();
        task.group = turn.group_;
        task.outcome = turn.outcome_;
        task.kept = turn.kept_;
        if (turn.lost_ && q.group && q.groupSeq == turn.group_) {
            // The group's transaction is gone: its saves are refused; the
            // next save opens a new group.
            q.endGroup(turn.group_, turn.failure_);
            q.doneCv.notify_all();
        }
        task.state = TSaveTask::State::Done;
    }

    // Runs `first`, then every save waiting behind it while the next in line
    // is such a save and the group has room; then passes the turn on
    // (committing the group when nobody waits or it is full).
    static void run(TWriteQueue& q, const std::shared_ptr<TWriteQueue>& queue, std::unique_lock<std::mutex>& l,
                    TSaveTask& first)
    {
        runOne(q, queue, l, first);
        while (!q.waiting.empty() && q.waiting.front()->task && q.members < q.groupLimit) {
            TWriteQueue::Waiter* next = q.waiting.front();
            q.waiting.pop_front();
            TSaveTask& task = *next->task;
            task.state = TSaveTask::State::Running;
            if (task.callTimeLimitMs > 0 && std::chrono::steady_clock::now() >= task.deadline) {
                // Its time ran out in line: refused as if it had stopped waiting.
                Session* own = task.session->get();
                task.error = std::make_exception_ptr(
                    Exception(WriteQueueBusyText(own ? own->currentDatabase() : std::string(), task.callTimeLimitMs)));
                task.state = TSaveTask::State::Done;
            } else {
                runOne(q, queue, l, task);
            }
            next->cv.notify_one();   // its thread waits for Done
        }
        q.handOver(l);
    }
};

int RunSaveInTurn(std::unique_ptr<Session>& session, int callTimeLimitMs, const std::function<int(TWriteTurn&)>& work)
{
    Session* own = session.get();
    if (!own)
        throw Exception("未连接账套。");
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(callTimeLimitMs);
    const std::shared_ptr<TWriteQueue> queue = queueFor(own->currentFile());
    TWriteQueue& q = *queue;

    TSaveTask task;
    task.session = &session;
    task.callTimeLimitMs = callTimeLimitMs;
    task.deadline = deadline;
    task.work = &work;

    std::unique_lock l(q.m);
    TWriteQueue::Waiter me;
    me.task = &task;
    q.waiting.push_back(&me);
    auto ready = [&] {
        return task.state == TSaveTask::State::Done ||
               (task.state == TSaveTask::State::Waiting && !q.busy && q.waiting.front() == &me);
    };
    const bool got = callTimeLimitMs > 0 ? me.cv.wait_until(l, deadline, ready) : (me.cv.wait(l, ready), true);
    if (!got) {
        if (task.state == TSaveTask::State::Waiting) {
            for (auto it = q.waiting.begin(); it != q.waiting.end(); ++it)
                if (*it == &me) {
                    q.waiting.erase(it);
                    break;
                }
            if (!q.busy && q.waiting.empty() && q.group)
                q.commitGroup(l);
            else
                q.wakeFront();
            throw Exception(WriteQueueBusyText(own->currentDatabase(), callTimeLimitMs));
        }
        // Another thread is running it: it ends soon.
        me.cv.wait(l, [&] { return task.state == TSaveTask::State::Done; });
    }
    if (task.state == TSaveTask::State::Waiting) {
        // Its turn: it runs itself and the saves behind it.
        q.waiting.pop_front();
        q.hold();
        task.state = TSaveTask::State::Running;
        TSaveLine::run(q, queue, l, task);
    }
    // Answered once the commit that holds it is durable.
    q.doneCv.wait(l, [&] { return q.finished >= task.group; });
    if (task.error)
        std::rethrow_exception(task.error);
    if (task.kept && task.outcome && !task.outcome->failure.empty())
        throw Exception(lostGroupText(task.outcome->failure));
    return task.result;
}
