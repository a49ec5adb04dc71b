// The server home and its database files. Every account set is one SQLite
// file "<home>/data/<name>.db"; the catalog that stands for "master" is
// "<home>/data/master.db". Database names are checked here, whoever calls:
// no path separators, no "..", no control characters, no reserved names, at
// most 128 characters. Names match files without regard to case, as the
// original server matched database names.
#pragma once
#include "platform/sql/SqlTypes.h"
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace karst::sql {

// The name of the catalog database.
inline constexpr std::string_view MasterDatabase = "master";
// The list of backups kept in the backup folder; no backup may take its name
// (case ignored).
inline constexpr std::string_view BackupListFileName = "BackUp.INI";

// Raises SqlError naming the fault when the name cannot be a database name.
// With allowMaster, "master" passes (ChangeDB); otherwise it is reserved
// together with "model", "msdb" and "tempdb".
void CheckDatabaseName(std::string_view name, bool allowMaster = false);
// The same for a backup file name (a plain file name under the backup folder).
void CheckBackupName(std::string_view name);

// The text the original server gave for an unknown database.
std::string UnknownDatabaseMessage(std::string_view name);

class ServerHome {
public:
    // Creates "<home>/data" and "<home>/backup" when missing, and an empty
    // catalog file when there is none.
    explicit ServerHome(std::filesystem::path home);

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path dataDir() const { return home_ / "data"; }
    std::filesystem::path backupDir() const { return home_ / "backup"; }
    std::filesystem::path masterFile() const { return dataDir() / "master.db"; }

    // The file of an existing database (case ignored); empty when there is none.
    // Raises SqlError for a bad name.
    std::filesystem::path findDatabase(std::string_view name) const;
    bool exists(std::string_view name) const { return !findDatabase(name).empty(); }
    // The file a new database of this name gets (the name checked).
    std::filesystem::path newDatabaseFile(std::string_view name) const;
    // The path of a backup of this name under the backup folder (name checked).
    std::filesystem::path backupFile(std::string_view backupName) const;

    // The account sets: file names without ".db", master left out, sorted.
    std::vector<std::string> list() const;

    // A new database copied from a template file through the online backup
    // API, in WAL mode. SqlError when the name exists or the template is not
    // a database.
    void createFromTemplate(std::string_view name, const std::filesystem::path& templateFile);
    // Removes a database's files. SqlError when it does not exist or a
    // session holds it.
    void remove(std::string_view name);
    // Copies a database into a file with the online backup API (the file is
    // replaced). Safe while other sessions read and write it.
    void backup(std::string_view name, const std::filesystem::path& toFile);
    // Replaces a database by the contents of a backup file. SqlError when
    // another session holds the database, or the file is not a database, or
    // it lacks one of the tables named (the caller's check that the file is
    // a backup of what it restores); the database is left as it was on
    // every failure.
    void restore(std::string_view name, const std::filesystem::path& fromFile,
                 const std::vector<std::string>& requiredTables = {});

private:
    std::filesystem::path home_;
};

} // namespace karst::sql
