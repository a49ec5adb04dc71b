// The server's budget of memory for requests being decoded and answers
// being built. A connection's thread takes from it what a request and its
// answer will cost (the frame as it arrives, the rows of a result as they
// are read) and gives it back when the answer is sent; what would pass the
// limit waits briefly for others to give back, and is refused as the server
// being busy when nothing comes, so that no number of large calls at once
// can make the process run out of memory.
//
// One budget serves the process; without a limit (the default) every take
// succeeds at once and only the use is counted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace karst {

class TMemoryBudget {
public:
    static TMemoryBudget& Instance();

    // 0: no limit.
    void SetLimit(std::size_t bytes);
    std::size_t Limit() const;
    std::size_t Used() const;
    // The most in use at once since the last ResetPeak.
    std::size_t Peak() const;
    void ResetPeak();

    // Takes n bytes, waiting up to waitMs for them; false when they did not
    // come (a take larger than the whole limit fails at once).
    bool Take(std::size_t n, int waitMs);
    // Takes n bytes whether or not they fit (memory already in use).
    void Force(std::size_t n);
    void Give(std::size_t n);

private:
    TMemoryBudget() = default;
};

// What one call holds of the budget; everything is given back when it goes.
// While a hold is the thread's current one (TMemoryHold::Current), readers
// of results take from it as the rows come.
class TMemoryHold {
public:
    TMemoryHold();
    ~TMemoryHold();
    TMemoryHold(const TMemoryHold&) = delete;
    TMemoryHold& operator=(const TMemoryHold&) = delete;

    bool Grow(std::size_t n, int waitMs);
    void Force(std::size_t n) ;
    void Release();
    std::size_t Held() const { return held_; }
    // Counts the releases: a hold is used for one call after another, and
    // what a call took is given back at the release that ends it.
    std::uint64_t Releases() const { return releases_; }

    // The hold of the call the thread works on now; null when none.
    static TMemoryHold* Current();

private:
    TMemoryHold* previous_;
    std::size_t held_ = 0;
    std::uint64_t releases_ = 0;
};

// How long a call waits for memory before it is answered busy.
inline constexpr int MemoryWaitMs = 2000;

// Takes n more bytes for the thread's current call (nothing without one);
// raises Exception(MemoryBusyText()) when they do not come in time.
void TakeCallMemory(std::size_t n);

// The refusal of a call the budget has no room for.
std::string MemoryBusyText();

// A default limit: a share of the machine's memory (half of it).
std::size_t DefaultMemoryLimit();

} // namespace karst
