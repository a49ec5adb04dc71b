// The process's memory budget for calls (see MemoryBudget.h).
#include "MemoryBudget.h"
#include "Exceptions.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace karst {

namespace {
// Shared by all threads: m guards the three counts, and freed wakes waiting takers when memory
// comes back or the limit changes.
struct State {
    std::mutex m;
    std::condition_variable freed;
    std::size_t limit = 0;
    std::size_t used = 0;
    std::size_t peak = 0;
};
State& state()
{
    static State s;
    return s;
}
thread_local TMemoryHold* currentHold = nullptr;
} // namespace

TMemoryBudget& TMemoryBudget::Instance()
{
    static TMemoryBudget b;
    return b;
}

void TMemoryBudget::SetLimit(std::size_t bytes)
{
    State& s = state();
    {
        std::lock_guard l(s.m);
        s.limit = bytes;
    }
    s.freed.notify_all();
}

std::size_t TMemoryBudget::Limit() const
{
    std::lock_guard l(state().m);
    return state().limit;
}

std::size_t TMemoryBudget::Used() const
{
    std::lock_guard l(state().m);
    return state().used;
}

std::size_t TMemoryBudget::Peak() const
{
    std::lock_guard l(state().m);
    return state().peak;
}

void TMemoryBudget::ResetPeak()
{
    std::lock_guard l(state().m);
    // Starts again from the present use, not from 0, so that peak does not fall below used.
    state().peak = state().used;
}

bool TMemoryBudget::Take(std::size_t n, int waitMs)
{
    State& s = state();
    std::unique_lock l(s.m);
    const auto fits = [&] { return s.limit == 0 || s.used + n <= s.limit; };
    // Such a take could not fit even with used at 0, so waiting is pointless. Others wait for
    // room: with limit 100 and used 80, a take of 30 goes through once used is down to 70.
    if (s.limit != 0 && n > s.limit)
        return false;
    if (!fits() && !s.freed.wait_for(l, std::chrono::milliseconds(std::max(0, waitMs)), fits))
        return false;
    s.used += n;
    s.peak = std::max(s.peak, s.used);
    return true;
}

void TMemoryBudget::Force(std::size_t n)
{
    State& s = state();
    std::lock_guard l(s.m);
    s.used += n;
    s.peak = std::max(s.peak, s.used);
}

void TMemoryBudget::Give(std::size_t n)
{
    State& s = state();
    {
        std::lock_guard l(s.m);
        // Capped at used, since the unsigned count would otherwise wrap round to a huge number.
        s.used -= std::min(n, s.used);
    }
    // Takers wait for different amounts, so all are woken and test again; waking just one could
    // pick a taker that still does not fit.
    s.freed.notify_all();
}

// Holds nest per thread: each remembers the one before and puts it back when it goes, so they must
// end in reverse order on the thread that made them.
TMemoryHold::TMemoryHold() : previous_(currentHold) { currentHold = this; }

TMemoryHold::~TMemoryHold()
{
    Release();
    currentHold = previous_;
}

bool TMemoryHold::Grow(std::size_t n, int waitMs)
{
    if (!TMemoryBudget::Instance().Take(n, waitMs))
        return false;
    held_ += n;
    return true;
}

void TMemoryHold::Force(std::size_t n)
{
    TMemoryBudget::Instance().Force(n);
    held_ += n;
}

void TMemoryHold::Release()
{
    ++releases_;
    if (held_)
        TMemoryBudget::Instance().Give(held_);
    held_ = 0;
}

TMemoryHold* TMemoryHold::Current() { return currentHold; }

void TakeCallMemory(std::size_t n)
{
    if (TMemoryHold* h = currentHold)
        if (!h->Grow(n, MemoryWaitMs))
            throw Exception(MemoryBusyText());
}

std::string MemoryBusyText()
{
    return "服务器正在处理的数据太多，内存已到上限（MEMORYLIMIT），这次调用没有执行。请稍后再试，或缩小查询的范围。";
}

std::size_t DefaultMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell; the 0 then means no limit.
    if (pages <= 0 || size <= 0)
        return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) / 2;
}

} // namespace karst
