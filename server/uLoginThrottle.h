// Back-off for password guesses, and the server-wide bound on password
// checks.
//
// Every wrong password makes the next try wait longer: 250 ms after the
// first, doubling up to 8 s, on the same connection, from the same peer
// address and, once that address has guessed wrong, on the same operator. The turns of one address or operator
// are handed out one after another, once it has guessed wrong each as far
// after the one before as if that one will be wrong too, so that many
// connections guessing together are no faster than one; a guess whose turn would come more than half a
// minute later is refused at once. A right password ends the back-off of
// its address and its operator. An address that has not guessed wrong does
// not wait behind another address's guesses at its operator, so that the
// operator's own login is not held up by a guesser elsewhere.
//
// A password check costs a memory-hard hash: only so many run at once
// (SetMaxChecks, by default the number of processors); twice as many more
// wait for their place, briefly, and when that line is full the check is
// refused at once as the server being busy. In the line, addresses with
// fewer checks under way go first and addresses that have guessed wrong go
// last. So a flood of guesses costs waiting threads, never memory, and an
// operator's login from another address is not held behind it.
//
// One throttle serves the whole process; it is thread-safe, and its waits
// end early when the server stops.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TLoginThrottle {
public:
    static TLoginThrottle& Instance();

    // The wait after `failures` wrong passwords in a row (none for 0).
    static std::chrono::milliseconds DelayAfter(int failures);

    // One password check from a peer address at a key (the operator): waits
    // for its turn and for a check slot in the constructor, raising
    // TooManyGuessesText or ServerBusyCheckingText; records the outcome with
    // Failed or Succeeded. A check that ends by an error records nothing.
    class TCheck {
    public:
        TCheck(TLoginThrottle& throttle, const std::string& address, const std::string& key);
        ~TCheck();
        TCheck(const TCheck&) = delete;
        TCheck& operator=(const TCheck&) = delete;
        // The most wrong passwords in a row of the address and the key.
        int Failed();
        void Succeeded();

    private:
        void end(bool failed, bool succeeded, int* failures);
        TLoginThrottle& throttle_;
        std::string addressKey_, key_;
        std::vector<std::string> applied_;   // the keys whose turn it waited for
        bool ended_ = false;
    };

    // For checks that cost no hash (DeleteZT's server login): waits for the
    // key's turn before a password of it is checked. Raises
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

    // The most password checks running at once (0: the number of
    // processors) and how many may wait for a place.
    void SetMaxChecks(int n);
    int MaxChecks() const;
    int MaxWaitingChecks() const { return 2 * MaxChecks(); }
    // The most checks that ran at once since the last Reset.
    int PeakChecks() const;

    // While on, every wait ends at once (the server is stopping).
    void Interrupt(bool on);
    // For the tests: forgets every key and the peak.
    void Reset();

private:
    struct Entry {
        int failures = 0;
        int pending = 0;   // turns handed out whose outcome is not known yet
        std::chrono::steady_clock::time_point nextTurn{};
    };
    // Waits until `until` or an interruption; false when interrupted.
    bool sleepUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until);
    void forgetIdle(std::chrono::steady_clock::time_point now);
    // Hands out the turn of each key; raises when the latest is too far off.
    // `suspect`: the peer's address has guessed wrong.
    std::chrono::steady_clock::time_point reserve(const std::vector<std::string>& keys, bool suspect);
    // Waits for a place among the running checks; the line is ordered by
    // rank, lower first.
    void acquireSlot(std::unique_lock<std::mutex>& lock, int rank);
    void releaseSlot();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::map<std::string, Entry> entries_;
    int maxChecks_ = 0;
    int running_ = 0;
    int peak_ = 0;
    std::uint64_t nextTicket_ = 0;
    struct Waiting {
        std::uint64_t ticket;
        int rank;
    };
    std::deque<Waiting> waiting_;
};

// The refusal of a guess that would have to wait too long.
inline constexpr const char* TooManyGuessesText = "密码错误的次数太多，请稍后再试。";
// The refusal of a check when too many wait for one already.
inline constexpr const char* ServerBusyCheckingText = "服务器正忙于核对其他登录的密码，请稍后再试。";
