// Back-off for password guesses. Every wrong password makes the next try on
// the same connection and on the same operator wait longer: 250 ms after
// the first, doubling up to 8 s. The
// waits of one operator are handed out one after another, so that many
// connections guessing together are no faster than one; a guess whose turn
// would come more than half a minute later is refused at once. A right
// password ends the operator's back-off.
//
// One throttle serves the whole process; it is thread-safe, and its waits
// end early when the server stops.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

class TLoginThrottle {
public:
    static TLoginThrottle& Instance();

    // The wait after `failures` wrong passwords in a row (none for 0).
    static std::chrono::milliseconds DelayAfter(int failures);

    // Waits for the key's turn before a password of it is checked. Raises
    // TooManyGuessesText when the turn is too far off, and when the server
    // stops while it waits.
    void BeforeCheck(const std::string& key);
    // Holds back the answer to a wrong password by the back-off of that
    // many failures (the more of the connection's and the key's).
    void WaitAfterFailure(int failures);
    // Records the outcome of the check; Failed answers the key's failures
    // in a row.
    int Failed(const std::string& key);
    void Succeeded(const std::string& key);

    // While on, every wait ends at once (the server is stopping).
    void Interrupt(bool on);
    // For the tests: forgets every key.
    void Reset();

private:
    struct Entry {
        int failures = 0;
        std::chrono::steady_clock::time_point nextTurn{};
    };
    // Waits until `until` or an interruption; false when interrupted.
    bool sleepUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::map<std::string, Entry> entries_;
};

// The refusal of a guess that would have to wait too long.
inline constexpr const char* TooManyGuessesText = "密码错误的次数太多，请稍后再试。";
