#include "uLoginThrottle.h"
#include <algorithm>
#include <thread>

using Clock = std::chrono::steady_clock;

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

void TLoginThrottle::BeforeCheck(const std::string& key)
{
    Clock::time_point turn;
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        // Keys of operators that nobody guesses any more are forgotten, so
        // that made-up operator names cannot grow the table without end.
        if (entries_.size() > 10000)
            std::erase_if(entries_, [&](const auto& e) { return e.second.nextTurn + std::chrono::minutes(1) < now; });
        Entry& e = entries_[key];
        turn = std::max(now, e.nextTurn);
        // The next guess of this key comes one back-off after this one.
        if (e.failures > 0)
            e.nextTurn = turn + DelayAfter(e.failures);
    }
    std::this_thread::sleep_until(turn);
}

int TLoginThrottle::Failed(const std::string& key)
{
    std::lock_guard lock(mutex_);
    Entry& e = entries_[key];
    ++e.failures;
    e.nextTurn = std::max(e.nextTurn, Clock::now() + DelayAfter(e.failures));
    return e.failures;
}

void TLoginThrottle::WaitAfterFailure(int failures)
{
    std::this_thread::sleep_for(DelayAfter(failures));
}

void TLoginThrottle::Succeeded(const std::string& key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void TLoginThrottle::Reset()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}
