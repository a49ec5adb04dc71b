// The machine the program runs on: host name, local address, program home
// folders, the settings store standing in for the registry, and the
// single-instance lock standing in for a named mutex.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace karst {

// gethostname(); never empty.
std::string ComputerName();
// The first IPv4 address of an up, non-loopback interface; "127.0.0.1" when
// the machine has none.
std::string LocalIPAddress();

// The operator's home folder: $HOME, else the one of his account, else /tmp.
std::filesystem::path UserHome();

enum class Program { Tillane, Hubrex, Print };
// $TILLANE_HOME, $HUBREX_HOME or $PRINT_HOME when set, else
// ~/.local/share/<tillane|hubrex|print>. Created when missing.
std::filesystem::path ProgramHome(Program p);
// A Windows-style relative path under the home ("\temp\1.tmp" ->
// <home>/temp/1.tmp). ".." parts and drive letters are refused (empty path).
std::filesystem::path HomePath(Program p, std::string_view windowsRelative);

// Where key/value settings live that the original kept in the registry:
// "<home>/settings.ini", sections are the registry key paths.
class TSettingsStore {
public:
    explicit TSettingsStore(Program p);
    explicit TSettingsStore(std::filesystem::path file);
    std::string ReadString(std::string_view key, std::string_view name, std::string_view def = {}) const;
    void WriteString(std::string_view key, std::string_view name, std::string_view value);
    int ReadInteger(std::string_view key, std::string_view name, int def) const;
    void WriteInteger(std::string_view key, std::string_view name, int value);
    void DeleteValue(std::string_view key, std::string_view name);
    const std::filesystem::path& FileName() const { return file_; }
private:
    std::filesystem::path file_;
};

// Held while the object lives: a lock file under the home folder, locked
// with flock(2), so a second instance of the same name is refused and a
// crashed instance leaves no stale lock.
class TInstanceLock {
public:
    TInstanceLock(const std::filesystem::path& dir, std::string_view name);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;
    bool Acquired() const { return fd_ >= 0; }
private:
    int fd_ = -1;
};

} // namespace karst
