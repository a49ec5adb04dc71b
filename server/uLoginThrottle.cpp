#include "uLoginThrottle.h"
#include "platform/core/Exceptions.h"
#include <algorithm>

using Clock = std::chrono::steady_clock;

namespace {
// The longest a guess waits for its turn.
constexpr auto LongestWait = std::chrono::seconds(30);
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

void TLoginThrottle::BeforeCheck(const std::string& key)
{
    std::unique_lock lock(mutex_);
    const Clock::time_point now = Clock::now();
    // Keys of operators that nobody guesses any more are forgotten, so
    // that made-up operator names cannot grow the table without end.
    if (entries_.size() > 10000)
        std::erase_if(entries_, [&](const auto& e) { return e.second.nextTurn + std::chrono::minutes(1) < now; });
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
}
