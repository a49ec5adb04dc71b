// What the server objects tell the server program: a workstation connected
// (ConnectDB) and the number of live server objects changed. The window and
// the headless log both implement it; the calls come from the connections'
// threads, so an implementation hands them over to its own thread or locks.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class IServerMonitor {
public:
    virtual ~IServerMonitor() = default;
    virtual void AddConnection(const std::string& computerName, const std::string& address) = 0;
    virtual void ChangeConnectionCount(int delta) = 0;
};

// The list of workstations that have connected since the start: one row per
// workstation, found again by its computer name or its address. Rows are
// never removed (the count, not the list, follows disconnections).
class TConnectionList {
public:
    struct Row {
        std::string ComputerName;
        std::string Address;
        std::string LoginTime;   // "yyyy-mm-dd hh:nn:ss"
    };
    // Updates the time of the first row with the same computer name or
    // address (an empty one matches nothing), else appends a row. Returns
    // the row's index (0-based).
    int Add(std::string_view computerName, std::string_view address, std::string_view time);
    const std::vector<Row>& Rows() const { return rows_; }
    int Count() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<Row> rows_;
};

// A monitor that keeps the list and the count under a lock; the base of the
// headless monitor and handy in tests.
class TServerMonitorState : public IServerMonitor {
public:
    void AddConnection(const std::string& computerName, const std::string& address) override;
    void ChangeConnectionCount(int delta) override;
    int ConnectionCount() const;
    std::vector<TConnectionList::Row> Rows() const;

protected:
    mutable std::mutex mutex_;
    TConnectionList list_;
    int count_ = 0;
};
