// The connection list and the locked monitor state.
#include "uServerMonitor.h"
#include "platform/core/DateTime.h"

int TConnectionList::Add(std::string_view computerName, std::string_view address, std::string_view time)
{
    // A workstation is found by whichever of its name and address it gives
    // (one that connects again and again without a name is still one row).
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if ((!computerName.empty() && r.ComputerName == computerName) || (!address.empty() && r.Address == address)) {
            r.LoginTime = std::string(time);
            return static_cast<int>(i);
        }
    }
    rows_.push_back({std::string(computerName), std::string(address), std::string(time)});
    return static_cast<int>(rows_.size()) - 1;
}

void TServerMonitorState::AddConnection(const std::string& computerName, const std::string& address)
{
    std::lock_guard lock(mutex_);
    list_.Add(computerName, address, FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()));
}

void TServerMonitorState::ChangeConnectionCount(int delta)
{
    std::lock_guard lock(mutex_);
    count_ += delta;
}

int TServerMonitorState::ConnectionCount() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

std::vector<TConnectionList::Row> TServerMonitorState::Rows() const
{
    std::lock_guard lock(mutex_);
    return list_.Rows();
}
