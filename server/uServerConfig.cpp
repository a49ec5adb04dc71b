// Server settings in CONFIG.INI and in the owner-only settings store.
#include "uServerConfig.h"
#include "platform/core/Host.h"
#include "platform/core/IniFile.h"
#include "platform/core/StrUtils.h"

namespace {
// Reads and writes the settings of one server home, splitting each record between two files: plain
// values go to CONFIG.INI under one section, passwords to settings.ini through TSettingsStore.
// Each function opens the files it needs from the home path and keeps nothing between calls. A
// load function and its save function must therefore agree on key names and on the file for each
// value.
constexpr std::string_view Section = "SERVER";
// Where the database password is kept in the settings store (the key the
// program always used for it).
constexpr std::string_view PasswordKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\{450D8FBA-AD25-11D0-98A8-0800361B1103}\\ShellFolder";
// Changing this or PasswordKey would make GetConnectionString miss passwords that are already
// stored.
constexpr std::string_view PasswordValue = "Database";
// The administrator's first password is read under the same key, as ADMINPASSWORD, in
// BuildAccountSetTemplate.
constexpr std::string_view RegistryKey = "SERVER";
constexpr std::string_view RegistryPasswordValue = "PASSWORD";
} // namespace

std::filesystem::path ServerConfigFile(const std::filesystem::path& home) { return home / "CONFIG.INI"; }
std::filesystem::path ServerSettingsFile(const std::filesystem::path& home) { return home / "settings.ini"; }

std::string ReadServerConfig(const std::filesystem::path& home, std::string_view key)
{
    // A missing key and an empty value look the same to the caller; Start and
    // LoadServerTlsIdentity take both as "use the default".
    return TIniFile(ServerConfigFile(home)).ReadString(Section, key, "");
}

void WriteServerConfig(const std::filesystem::path& home, std::string_view key, std::string_view value)
{
    TIniFile(ServerConfigFile(home)).WriteString(Section, key, value);
}

TConnectionString GetConnectionString(const std::filesystem::path& home)
{
    TIniFile ini(ServerConfigFile(home));
    TConnectionString cs;
    cs.ServerName = ini.ReadString(Section, "DBServerName", "");
    cs.DatabaseName = ini.ReadString(Section, "DataBaseName", "");
    cs.LoginName = ini.ReadString(Section, "LoginName", "");
    cs.WindowsSecurity = ini.ReadString(Section, "WindowsSecurity", "");
    cs.Password = karst::TSettingsStore(ServerSettingsFile(home)).ReadString(PasswordKey, PasswordValue, "");
    return cs;
}

TConnectionString LoadConnectionString(const std::filesystem::path& home) { return GetConnectionString(home); }

void SaveConnectionString(const std::filesystem::path& home, const TConnectionString& cs)
{
    TIniFile ini(ServerConfigFile(home));
    ini.WriteString(Section, "DBServerName", cs.ServerName);
    ini.WriteString(Section, "DataBaseName", cs.DatabaseName);
    ini.WriteString(Section, "LoginName", cs.LoginName);
    ini.WriteString(Section, "WindowsSecurity", cs.WindowsSecurity);
    // Prepare looks for this exact value and stops warning about unsaved connection settings once
    // it is there.
    ini.WriteString(Section, "FirstUser", "NO");
    karst::TSettingsStore(ServerSettingsFile(home)).WriteString(PasswordKey, PasswordValue, cs.Password);
}

TRemoteSettings LoadRemoteSettings(const std::filesystem::path& home)
{
    TIniFile ini(ServerConfigFile(home));
    TRemoteSettings s;
    s.Address = ini.ReadString(Section, "ADDRESS", "");
    s.Alias = ini.ReadString(Section, "SERNAME", "");
    // Only "1" turns it on; "0", "true" or a missing key all read as off.
    s.AutoConnect = ini.ReadString(Section, "AUTOCONNECT", "") == "1";
    s.ConnectTime = ini.ReadInteger(Section, "CONNECT_TIME", 0);
    // A different key from the database password's, so saving one leaves the other alone.
    s.Password = karst::TSettingsStore(ServerSettingsFile(home)).ReadString(RegistryKey, RegistryPasswordValue, "");
    return s;
}

void SaveRemoteSettings(const std::filesystem::path& home, const TRemoteSettings& s)
{
    TIniFile ini(ServerConfigFile(home));
    ini.WriteString(Section, "ADDRESS", s.Address);
    ini.WriteString(Section, "SERNAME", s.Alias);
    karst::TSettingsStore(ServerSettingsFile(home)).WriteString(RegistryKey, RegistryPasswordValue, s.Password);
}

void SaveAutoConnect(const std::filesystem::path& home, bool on)
{
    // Must stay "1" for on, the one text LoadRemoteSettings accepts.
    WriteServerConfig(home, "AUTOCONNECT", on ? "1" : "0");
}
