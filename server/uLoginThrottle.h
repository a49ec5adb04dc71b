// Back-off for password guesses. Every wrong password makes the next try on
// the same connection and on the same operator (or the same server login
// of DeleteZT) wait longer: 250 ms after the first, doubling up to 8 s. The
// waits of one operator are handed out one after another, so that many
// connections guessing together are no faster than one. A right password
// ends the operator's back-off.
//
// One throttle serves the whole process; it is thread-safe.
#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

class TLoginThrottle {
public:
    static TLoginThrottle& Instance();

    // The wait after `failures` wrong passwords in a row (none for 0).
    static std::chrono::milliseconds DelayAfter(int failures);

    // Waits for the key's turn before a password of it is checked.
    void BeforeCheck(const std::string& key);
    // Holds back the answer to a wrong password by the back-off of that
    // many failures (the more of the connection's and the key's).
    static void WaitAfterFailure(int failures);
    // Records the outcome of the check; Failed answers the key's failures
    // in a row.
    int Failed(const std::string& key);
    void Succeeded(const std::string& key);

    // For the tests: forgets every key.
    void Reset();

private:
    struct Entry {
        int failures = 0;
        std::chrono::steady_clock::time_point nextTurn{};
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};
