// Host name, local address, program homes, the settings store and the
// single-instance lock.
#include "Host.h"

#include "Exceptions.h"
#include "IniFile.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace karst {

std::string ComputerName()
{
    // The buffer is zeroed and its last byte withheld from the call, so a name cut to fit still
    // ends in a null.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || buf[0] == 0)
        return "localhost";
    return buf;
}

std::string LocalIPAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return "127.0.0.1";
    std::string result = "127.0.0.1";
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
            result = text;
            // Leaves the loop rather than the function, so the list is still freed below.
            break;
        }
    }
    ::freeifaddrs(list);
    return result;
}

std::filesystem::path UserHome()
{
    // An empty HOME counts as unset and falls through to the account entry.
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::filesystem::path ProgramHome(Program p)
{
    const char* var = nullptr;
    const char* folder = nullptr;
    switch (p) {
    case Program::Tillane: var = "TILLANE_HOME", folder = "tillane"; break;
    case Program::Hubrex: var = "HUBREX_HOME", folder = "hubrex"; break;
    case Program::Print: var = "PRINT_HOME", folder = "print"; break;
    }
    std::filesystem::path home;
    if (const char* v = std::getenv(var); v && *v) {
        home = v;
    } else {
        home = UserHome() / ".local" / "share" / folder;
    }
    // With the error code passed in, a folder that cannot be created raises nothing here; the path
    // is returned all the same.
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    return home;
}

// Splits at either slash and rebuilds the path part by part. "\temp\1.tmp" gives "", "temp" and
// "1.tmp"; the empty part is dropped, so the result stays relative. An absolute right-hand side
// would replace the home in the final join.
std::filesystem::path HomePath(Program p, std::string_view windowsRelative)
{
    std::filesystem::path rel;
    std::string part;
    auto flush = [&]() -> bool {
        // Refused wherever it stands, so "a\..\b" fails too, although it would stay under the
        // home.
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            rel /= part;
        part.clear();
        return true;
    };
    for (char c : windowsRelative) {
        if (c == '\\' || c == '/') {
            if (!flush())
                return {};
        } else if (c == ':') {
            return {};  // a drive letter never names a place under the home
        } else {
            part += c;
        }
    }
    // The last part has no separator after it, so it is checked and added here.
    if (!flush())
        return {};
    return ProgramHome(p) / rel;
}

TSettingsStore::TSettingsStore(Program p) : file_(ProgramHome(p) / "settings.ini") {}
TSettingsStore::TSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::string TSettingsStore::ReadString(std::string_view key, std::string_view name, std::string_view def) const
{
    // The file is opened anew on each call; the store itself keeps only the path.
    return TIniFile(file_, false).ReadString(key, name, def);
}

void TSettingsStore::WriteString(std::string_view key, std::string_view name, std::string_view value)
{
    TIniFile ini(file_, false);
    ini.SetPrivate(true);
    ini.WriteString(key, name, value);
}

int TSettingsStore::ReadInteger(std::string_view key, std::string_view name, int def) const
{
    return TIniFile(file_, false).ReadInteger(key, name, def);
}

void TSettingsStore::WriteInteger(std::string_view key, std::string_view name, int value)
{
    // Goes through WriteString so that SetPrivate applies here too.
    WriteString(key, name, std::to_string(value));
}

void TSettingsStore::DeleteValue(std::string_view key, std::string_view name)
{
    TIniFile ini(file_, false);
    ini.SetPrivate(true);
    ini.DeleteKey(key, name);
}

TInstanceLock::TInstanceLock(const std::filesystem::path& dir, std::string_view name)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string safe;
    // Keeps the name a single file inside dir; "a/b" and "a\b" both become "a_b.lock" and so share
    // one lock.
    for (char c : name)
        safe += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    const std::filesystem::path file = dir / (safe + ".lock");
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold
    // the lock after this process ends.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    // LOCK_NB makes a held lock fail at once instead of waiting for its owner.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        // Makes Acquired() false and keeps the destructor from closing the descriptor again.
        fd_ = -1;
    }
}

TInstanceLock::~TInstanceLock()
{
    // The lock file itself stays on disk: the flock marks a running instance, not the file's
    // existence.
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

} // namespace karst
