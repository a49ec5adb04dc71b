// The server's connection settings: the record the server objects read
// them through, and where they live. Plain settings are in "CONFIG.INI"
// (section [SERVER]) in the server's home folder; secrets (the database
// password and the name-registry password) are in the settings store, a file
// only the server's user can read, and never in CONFIG.INI, which a client
// running from the same folder shares.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// Server name, database name, login name, password, Windows-security flag
// ("True" for Windows authentication, "False" for SQL Server authentication).
struct TConnectionString {
    std::string ServerName;
    std::string DatabaseName;
    std::string LoginName;
    std::string Password;
    std::string WindowsSecurity;

    bool operator==(const TConnectionString&) const = default;
};

// The files of one server home.
std::filesystem::path ServerConfigFile(const std::filesystem::path& home);     // CONFIG.INI
std::filesystem::path ServerSettingsFile(const std::filesystem::path& home);   // settings store

// CONFIG.INI [SERVER] key, empty when missing.
std::string ReadServerConfig(const std::filesystem::path& home, std::string_view key);
void WriteServerConfig(const std::filesystem::path& home, std::string_view key, std::string_view value);

// Read by every ConnectDB and every maintenance method; nothing is cached.
TConnectionString GetConnectionString(const std::filesystem::path& home);
// The same read, for the database-connection dialog.
TConnectionString LoadConnectionString(const std::filesystem::path& home);
// Writes DBServerName, DataBaseName, LoginName, WindowsSecurity, then
// FirstUser = "NO", then the password to the settings store.
void SaveConnectionString(const std::filesystem::path& home, const TConnectionString& cs);

// The name-registry settings of the remote-registration dialog.
struct TRemoteSettings {
    std::string Address;      // CONFIG.INI ADDRESS
    std::string Alias;        // CONFIG.INI SERNAME
    std::string Password;     // settings store
    bool AutoConnect = false; // CONFIG.INI AUTOCONNECT "1"/"0"
    int ConnectTime = 0;      // CONFIG.INI CONNECT_TIME
};
TRemoteSettings LoadRemoteSettings(const std::filesystem::path& home);
// Saves ADDRESS, SERNAME and the password (AUTOCONNECT is written by its
// check box at once, CONNECT_TIME never).
void SaveRemoteSettings(const std::filesystem::path& home, const TRemoteSettings& s);
void SaveAutoConnect(const std::filesystem::path& home, bool on);
