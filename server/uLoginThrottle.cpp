#include "uLoginThrottle.h"
#include "platform/core/Exceptions.h"
#include <algorithm>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {
// The longest a guess waits for its turn.
constexpr auto LongestWait = std::chrono::seconds(30);
// The longest a check waits in line for a place among the running ones.
constexpr auto LongestSlotWait = std::chrono::seconds(5);
} // namespace

TLoginThrottle& TLoginThrottle::Instance()
{
    static TLoginThrottle t;
    return t;
}

std::chrono::milliseconds TLoginThrottle::DelayAfter(int failures)
{
    if (failures <= 0)
        return std::chrono::milliseconds(0);
    const int doublings = std::min(failures - 1, 5);   // 250 ms .. 8 s
    return std::chrono::milliseconds(250LL << doublings);
}

bool TLoginThrottle::sleepUntil(std::unique_lock<std::mutex>& lock, Clock::time_point until)
{
    return !wake_.wait_until(lock, until, [this] { return interrupted_; });
}

void TLoginThrottle::forgetIdle(Clock::time_point now)
{
    // Keys of operators and addresses that nobody guesses any more are
    // forgotten, so that made-up names cannot grow the table without end.
    if (entries_.size() > 10000)
        std::erase_if(entries_, [&](const auto& e) {
            return e.second.pending == 0 && e.second.nextTurn + std::chrono::minutes(1) < now;
        });
}

void TLoginThrottle::BeforeCheck(const std::string& key)
{
    std::unique_lock lock(mutex_);
    const Clock::time_point now = Clock::now();
    forgetIdle(now);
    Entry& e = entries_[key];
    const Clock::time_point turn = std::max(now, e.nextTurn);
    if (turn - now > LongestWait)
        throw Exception(TooManyGuessesText);
    // The next guess of this key comes one back-off after this one.
    if (e.failures > 0)
        e.nextTurn = turn + DelayAfter(e.failures);
    if (!sleepUntil(lock, turn))
        throw Exception(TooManyGuessesText);
}

Clock::time_point TLoginThrottle::reserve(const std::vector<std::string>& keys, bool suspect)
{
    const Clock::time_point now = Clock::now();
    forgetIdle(now);
    Clock::time_point turn = now;
    for (const auto& k : keys)
        turn = std::max(turn, entries_[k].nextTurn);
    if (turn - now > LongestWait)
        throw Exception(TooManyGuessesText);
    // Once wrong guesses came, the next turn comes as long after this one as
    // if this one fails too.
    for (const auto& k : keys) {
        Entry& e = entries_[k];
        ++e.pending;
        if (suspect)
            e.nextTurn = turn + DelayAfter(e.failures + e.pending);
        else if (e.failures > 0)
            e.nextTurn = turn + DelayAfter(e.failures);
    }
    return turn;
}

void TLoginThrottle::WaitAfterFailure(int failures)
{
    std::unique_lock lock(mutex_);
    sleepUntil(lock, Clock::now() + DelayAfter(failures));
}

int TLoginThrottle::Failed(const std::string& key)
{
    std::lock_guard lock(mutex_);
    Entry& e = entries_[key];
    ++e.failures;
    e.nextTurn = std::max(e.nextTurn, Clock::now() + DelayAfter(e.failures));
    return e.failures;
}

void TLoginThrottle::Succeeded(const std::string& key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void TLoginThrottle::SetMaxChecks(int n)
{
    {
        std::lock_guard lock(mutex_);
        maxChecks_ = std::max(0, n);
    }
    wake_.notify_all();
}

int TLoginThrottle::MaxChecks() const
{
    std::lock_guard lock(mutex_);
    if (maxChecks_ > 0)
        return maxChecks_;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int TLoginThrottle::PeakChecks() const
{
    std::lock_guard lock(mutex_);
    return peak_;
}

void TLoginThrottle::acquireSlot(std::unique_lock<std::mutex>& lock, int rank)
{
    const int most = maxChecks_ > 0 ? maxChecks_ : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (running_ < most && waiting_.empty()) {
        peak_ = std::max(peak_, ++running_);
        return;
    }
    if (static_cast<int>(waiting_.size()) >= 2 * most) {
        // A full line: the last one gives way to a check of a lower rank.
        if (rank >= waiting_.back().rank)
            throw Exception(ServerBusyCheckingText);
        waiting_.pop_back();
        wake_.notify_all();
    }
    const std::uint64_t ticket = nextTicket_++;
    // Behind those of the same rank or lower, ahead of the others.
    auto at = waiting_.begin();
    while (at != waiting_.end() && at->rank <= rank)
        ++at;
    waiting_.insert(at, Waiting{ticket, rank});
    const auto mine = [ticket](const Waiting& w) { return w.ticket == ticket; };
    const auto inLine = [&] { return std::find_if(waiting_.begin(), waiting_.end(), mine) != waiting_.end(); };
    const bool placed = wake_.wait_until(lock, Clock::now() + LongestSlotWait, [&] {
        const int limit = maxChecks_ > 0 ? maxChecks_ : most;
        return interrupted_ || !inLine() || (waiting_.front().ticket == ticket && running_ < limit);
    });
    if (!inLine())
        throw Exception(ServerBusyCheckingText);   // gave way to another
    if (!placed || interrupted_) {
        waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(), mine));
        wake_.notify_all();
        throw Exception(interrupted_ ? TooManyGuessesText : ServerBusyCheckingText);
    }
    waiting_.pop_front();
    peak_ = std::max(peak_, ++running_);
    wake_.notify_all();   // the next in line may fit as well
}

void TLoginThrottle::releaseSlot()
{
    --running_;
    wake_.notify_all();
}

void TLoginThrottle::Interrupt(bool on)
{
    {
        std::lock_guard lock(mutex_);
        interrupted_ = on;
    }
    wake_.notify_all();
}

void TLoginThrottle::Reset()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    peak_ = running_;
}

// ------------------------------------------------------------ TCheck

TLoginThrottle::TCheck::TCheck(TLoginThrottle& throttle, const std::string& address, const std::string& key)
    : throttle_(throttle), addressKey_("address|" + address), key_(key)
{
    std::unique_lock lock(throttle_.mutex_);
    // The operator's line holds only addresses that have guessed wrong.
    const auto a = throttle_.entries_.find(addressKey_);
    const bool suspect = a != throttle_.entries_.end() && a->second.failures > 0;
    // In the line for a check slot, an address with fewer checks under way
    // goes first, and one that has guessed wrong after all others.
    const int rank = (suspect ? 1 << 20 : 0) + (a != throttle_.entries_.end() ? a->second.pending : 0);
    applied_.push_back(addressKey_);
    if (suspect)
        applied_.push_back(key_);
    const Clock::time_point turn = throttle_.reserve(applied_, suspect);
    try {
        if (!throttle_.sleepUntil(lock, turn))
            throw Exception(TooManyGuessesText);
        throttle_.acquireSlot(lock, rank);
    } catch (...) {
        for (const auto& k : applied_) {
            Entry& e = throttle_.entries_[k];
            e.pending = std::max(0, e.pending - 1);
        }
        ended_ = true;
        throw;
    }
}

TLoginThrottle::TCheck::~TCheck()
{
    if (!ended_)
        end(false, false, nullptr);
}

int TLoginThrottle::TCheck::Failed()
{
    int failures = 0;
    end(true, false, &failures);
    return failures;
}

void TLoginThrottle::TCheck::Succeeded() { end(false, true, nullptr); }

void TLoginThrottle::TCheck::end(bool failed, bool succeeded, int* failures)
{
    if (ended_)
        return;
    ended_ = true;
    std::lock_guard lock(throttle_.mutex_);
    for (const auto& k : applied_) {
        Entry& e = throttle_.entries_[k];
        e.pending = std::max(0, e.pending - 1);
    }
    const Clock::time_point now = Clock::now();
    if (failed) {
        for (const std::string* k : {&addressKey_, &key_}) {
            Entry& e = throttle_.entries_[*k];
            ++e.failures;
            e.nextTurn = std::max(e.nextTurn, now + DelayAfter(e.failures));
            if (failures)
                *failures = std::max(*failures, e.failures);
        }
    }
    if (succeeded) {
        throttle_.entries_.erase(addressKey_);
        throttle_.entries_.erase(key_);
    }
    throttle_.releaseSlot();
}
