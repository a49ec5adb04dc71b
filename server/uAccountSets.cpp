// TKarstServer: the account-set maintenance methods. An account set is one
// database file of the server home; the catalog in "master" lists them.
// Backups are files under "<home>/backup", listed in its BackUp.INI.
// Names that come from clients are checked here before they reach a path.
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Host.h"
#include "platform/core/IniFile.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"
#include "platform/sql/Database.h"
#include "platform/sql/FileCheck.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

using karst::sql::Session;
using karst::sql::SqlError;

namespace {

// The repair of a set whose file is damaged (the damage found follows).
constexpr const char* DamagedSetText = "账套文件已损坏，修复不能恢复它，请恢复损坏以前的备份。损坏情况：";

// BackUp.INI is shared by every server object; its read-modify-write goes
// under this lock.
std::mutex backupIniMutex;

std::filesystem::path backupIniFile(const std::filesystem::path& home)
{
    return home / "backup" / std::string(karst::sql::BackupListFileName);
}

// The backup list holds the names of the company's backups: the server's
// user alone may read it.
void ownerOnly(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
}

// A backup name is held by the backup being written under it, so that two
// workstations backing up under one name at once do not write one file
// together (the second copy removed the first's file as its own failure).
std::mutex backupsBeingWrittenMutex;
std::vector<std::string> backupsBeingWritten;

class TBackupNameClaim {
public:
    TBackupNameClaim(const std::filesystem::path& home, const std::string& name) : key_(home.string() + "|" + name)
    {
        std::lock_guard lock(backupsBeingWrittenMutex);
        for (const auto& k : backupsBeingWritten)
            if (SameText(k, key_))
                return;
        backupsBeingWritten.push_back(key_);
        held_ = true;
    }
    ~TBackupNameClaim()
    {
        if (!held_)
            return;
        std::lock_guard lock(backupsBeingWrittenMutex);
        for (auto it = backupsBeingWritten.begin(); it != backupsBeingWritten.end(); ++it)
            if (*it == key_) {
                backupsBeingWritten.erase(it);
                break;
            }
    }
    TBackupNameClaim(const TBackupNameClaim&) = delete;
    TBackupNameClaim& operator=(const TBackupNameClaim&) = delete;
    bool held() const { return held_; }

private:
    std::string key_;
    bool held_ = false;
};

// Whether a backup file of that name exists, its letters' case ignored: the
// list's entries are found without regard to case, so "b1" beside "B1"
// would take over the entry of "B1".
bool backupFileExists(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec))
        return true;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (SameText(e.path().filename().string(), name))
            return true;
    return false;
}

bool windowsSecurity(const TConnectionString& cs) { return UpperCase(cs.WindowsSecurity) == "TRUE"; }

bool isSystemDatabase(std::string_view name)
{
    for (const char* n : {"master", "model", "msdb", "tempdb"})
        if (SameText(name, n))
            return true;
    return false;
}

bool validBackupName(std::string_view name)
{
    try {
        karst::sql::CheckBackupName(name);
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

// The file of an upgrade script "<home>/data/<name>.sql" (the extension's
// case ignored); empty when there is none or the name is not a plain name.
std::filesystem::path findScript(const std::filesystem::path& home, const std::string& name)
{
    if (!validBackupName(name))
        return {};
    const std::filesystem::path dir = home / "data";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return {};
    const std::string wanted = name + ".sql";
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec) && SameText(e.path().filename().string(), wanted))
            return e.path();
    }
    return {};
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EFileError("Cannot open file \"" + file.string() + "\"");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // A UTF-8 byte-order mark is not part of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0)
        lines[0].erase(0, 3);
    return lines;
}

// An account set's own mark, given when the set is made and kept in it (and
// so in its backups): a set made later under the name of a deleted one is
// another set, whose mark differs. Sets made before the mark existed have
// none and are told apart by their names alone.
constexpr const char* SetMarkName = "SetMark";

std::string newSetMark()
{
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string mark;
    for (int i = 0; i < 32; ++i)
        mark += digits[random() % 16];
    return mark;
}

// The mark of the set the session is in; empty when it has none.
std::string setMarkOf(Session& s)
{
    try {
        const Variant v = s.scalar("select SValue from d_SystemData where SName = ?", {Variant(SetMarkName)});
        return v.isEmptyOrNull() ? std::string() : Trim(v.toString());
    } catch (const std::exception&) {
        return {};
    }
}

// Whether a backup's entry belongs to the set of that mark: a backup or a
// set without a mark is judged by the set's name alone.
bool sameSetMark(const std::string& backupMark, const std::string& setMark)
{
    return backupMark.empty() || setMark.empty() || backupMark == setMark;
}

} // namespace

std::vector<std::string> SplitScriptBatches(std::vector<std::string> lines)
{
    if (lines.empty() || UpperCase(Trim(lines.back())) != "GO")
        lines.emplace_back("GO");
    std::vector<std::string> batches;
    std::string batch;
    for (const auto& line : lines) {
        if (UpperCase(Trim(line)) == "GO") {
            batches.push_back(batch);
            batch.clear();
        } else if (!line.empty()) {
            batch += line;
            batch += "\r\n";
        }
    }
    return batches;
}

std::vector<TBackupEntry> TKarstServer::ReadBackupList(const std::filesystem::path& home)
{
    std::lock_guard lock(backupIniMutex);
    std::vector<TBackupEntry> list;
    const auto file = backupIniFile(home);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return list;
    TIniFile ini(file);
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string s = sections[i];
        list.push_back({ini.ReadString(s, "ZTNAME", ""), ini.ReadString(s, "DATABASENAME", ""),
                        ini.ReadString(s, "DATE", ""), ini.ReadString(s, "BACKUPNAME", ""),
                        ini.ReadString(s, "SETMARK", "")});
    }
    return list;
}

void TKarstServer::GetUserPass(std::string& serverName, std::string& loginName, std::string& password,
                               std::string& database, std::string& kind)
{
    serverName.clear();
    loginName.clear();
    password.clear();
    database.clear();
    kind.clear();
    const TConnectionString cs = GetConnectionString(context_.home);
    serverName = cs.ServerName == "127.0.0.1" ? karst::LocalIPAddress() : cs.ServerName;
    // The login and the password never leave the server.
    database = CurrentDatabase();
    kind = cs.WindowsSecurity;
}

int TKarstServer::GetZt()
{
    // The catalog procedures are part of the server; what is left of the
    // catalog scripts is making sure the catalog exists.
    Session& s = session();
    if (SameText(s.currentDatabase(), karst::sql::MasterDatabase))
        EnsureCatalog(s);
    return 0;
}

int TKarstServer::CreateZT(const std::string& dbName, const std::string& isDemo)
{
    if (windowsSecurity(GetConnectionString(context_.home)))
        return -2;
    try {
        ChangeDB(std::string(karst::sql::MasterDatabase));
    } catch (const SqlError&) {
        return DatabaseErrorCode(ErrBackupFailed);   // the catalog cannot be opened (a full disk)
    }
    Session& s = session();
    if (isSystemDatabase(dbName))
        return DatabaseErrorCode(ErrDatabaseExists);
    try {
        karst::sql::CheckDatabaseName(dbName);
    } catch (const SqlError&) {
        return DatabaseErrorCode(ErrSyntax);
    }
    if (s.home().exists(dbName))
        return DatabaseErrorCode(ErrDatabaseExists);
    if (!context_.buildTemplate)
        throw Exception("No account-set template is available on this server");
    bool removeTemplate = false;
    const std::filesystem::path templateFile = context_.buildTemplate(isDemo != "0", removeTemplate);
    struct Cleanup {
        std::filesystem::path file;
        bool remove;
        ~Cleanup()
        {
            std::error_code ec;
            if (!remove)
                return;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                std::filesystem::remove(file.string() + suffix, ec);
        }
    } cleanup{templateFile, removeTemplate};
    try {
        s.createDatabase(dbName, templateFile);
    } catch (const SqlError&) {
        if (s.home().exists(dbName))
            return DatabaseErrorCode(ErrDatabaseExists);
        return DatabaseErrorCode(ErrBackupFailed);
    }
    // The new set's own mark (a set without one is still a set).
    try {
        karst::sql::SessionOptions options;
        options.registry = context_.registry;
        Session set(context_.home, options);
        set.ChangeDB(dbName);
        karst::sql::Transaction tx(set);
        set.exec("delete from d_SystemData where SName = ?", {Variant(SetMarkName)});
        set.exec("insert into d_SystemData (SName, SValue, Memo) values (?, ?, '')",
                 {Variant(SetMarkName), Variant(newSetMark())});
        tx.commit();
    } catch (const std::exception&) {
    }
    // A set that cannot be entered in the catalog is not left behind
    // unlisted, where it would block its name.
    try {
        EnsureCatalog(s);
        s.callProcedure("Karst_Insertzt;1", {{"@dbName", Variant(dbName)}, {"@szFullname", Variant(dbName)}});
    } catch (const std::exception&) {
        // On a full disk the catalog's write fails: the set goes again and
        // the client gets the failure code, the catalog stays as it was.
        try {
            s.deleteDatabase(dbName);
        } catch (...) {
        }
        return DatabaseErrorCode(ErrBackupFailed);
    }
    return 0;
}

int TKarstServer::DeleteZT(const std::string& id, const std::string& loginSet, const std::string& password)
{
    // Only a system-group operator logged in on this connection deletes a
    // set (still one now, not only when he logged in), and he confirms it
    // with his own password in the set of his login.
    const TLogin* login = loginIn(loginSet);
    if (!login || !systemOperatorNow(*login))
        return -4;
    const std::string operatorId = login->operatorId;
    try {
        ChangeDB(loginSet);
        karst::sql::ProcResult r;
        checkPassword("d_CheckPassword;1", {{"@szOperatorID", Variant(operatorId)}, {"@szPassword", Variant(password)}},
                      r);
        ChangeDB(std::string(karst::sql::MasterDatabase));
        if (r.returnValue != 1)
            return -1;
    } catch (const std::exception&) {
        try {
            ChangeDB(std::string(karst::sql::MasterDatabase));
        } catch (const std::exception&) {
        }
        return -3;
    }
    Session& s = session();
    const std::string database = CatalogDatabaseOf(s, id);
    if (database.empty())
        return -3;
    if (HoldersOf(database) > 0)
        return -5;
    try {
        s.callProcedure("Karst_DeleteZt;1", {{"@ztId", Variant(id)}});
    } catch (const std::exception&) {
        return HoldersOf(database) > 0 ? -5 : -3;
    }
    // A set made later under the same name starts without this login, or
    // any other connection's of the set deleted.
    forgetReplacedSet(database);
    logLine("account set \"" + LogSafe(database) + "\" deleted by operator \"" + LogSafe(operatorId) + "\" from " +
            peerAddress_);
    return 0;
}

int TKarstServer::RenameZT(const std::string& id, const std::string& fullName)
{
    ChangeDB(std::string(karst::sql::MasterDatabase));
    Session& s = session();
    const std::string database = CatalogDatabaseOf(s, id);
    if (database.empty())
        throw Exception(NoSuchSetText);
    if (!SystemOperatorIn(database))
        throw Exception(RenameRightText);
    try {
        s.callProcedure("Karst_RenameZt;1", {{"@ztId", Variant(id)}, {"@szFullname", Variant(fullName)}});
    } catch (const SqlError& e) {
        throw Exception(e.what());
    }
    return 0;
}

namespace {

// Whether a backup name has the automatic backup's form: the set's name, the
// book-keeping date and "@hh-nn-ss", the time the backup was made.
bool automaticBackupName(const std::string& name)
{
    if (name.size() < 10)
        return false;
    const std::string tail = name.substr(name.size() - 9);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        const bool ok = i == 0 ? c == '@' : (i == 3 || i == 6) ? c == '-' : c >= '0' && c <= '9';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool TKarstServer::AutomaticBackupDue(const std::string& backupName)
{
    if (!automaticBackupName(backupName) || !session_ || inMaster())
        return false;
    Session& s = session();
    int days = 0;
    try {
        const Variant v = s.scalar("select SValue from d_SystemData where SName = 'BackDays'");
        days = v.isEmptyOrNull() ? 0 : StrToIntLoose(v.toString());   // as the client reads it
    } catch (const std::exception&) {
        return false;
    }
    if (days <= 0)
        return true;   // a backup at every close
    // Due when the set's newest backup is that many days old (or dated
    // after today, the server's clock having been set back).
    const std::string mark = setMarkOf(s);
    const int today = static_cast<int>(Date());
    bool any = false;
    int newest = 0;
    for (const auto& e : ReadBackupList(context_.home)) {
        TDateTime made = 0;
        if (!SameText(e.DatabaseName, CurrentDatabase()) || !sameSetMark(e.SetMark, mark) || !TryStrToDate(e.Date, made))
            continue;
        const int day = static_cast<int>(made);
        if (!any || day > newest)
            newest = day;
        any = true;
    }
    return !any || today - newest >= days || today < newest;
}

int TKarstServer::BackUpDataBase(const std::string& ztName, const std::string& backupName)
{
    if (!validBackupName(backupName))
        return DatabaseErrorCode(ErrBackupDevice);
    Session& s = session();
    const std::filesystem::path path = s.home().backupFile(backupName);
    const TBackupNameClaim claim(context_.home, backupName);
    if (!claim.held() || backupFileExists(path.parent_path(), backupName))
        return -1;
    if (windowsSecurity(GetConnectionString(context_.home)))
        return -2;
    std::error_code ec;
    const std::string database = s.currentDatabase();
    try {
        s.backupDatabase(path);
    } catch (const SqlError&) {
        std::filesystem::remove(path, ec);
        return DatabaseErrorCode(ErrBackupFailed);
    }
    // The entry is written only for a backup that exists.
    const std::string mark = setMarkOf(s);
    std::lock_guard lock(backupIniMutex);
    TIniFile ini(backupIniFile(context_.home));
    try {
        ini.WriteString(backupName, "DATABASENAME", database);
        ini.WriteString(backupName, "ZTNAME", ztName);
        ini.WriteString(backupName, "BACKUPNAME", backupName);
        ini.WriteString(backupName, "DATE", FormatDateTime("yyyy-mm-dd", Date()));
        if (!mark.empty())
            ini.WriteString(backupName, "SETMARK", mark);
    } catch (const std::exception& e) {
        // A copy the list does not hold could not be restored and would
        // keep its name taken (a full disk, mostly): it goes, with any part
        // of its entry written, and the backup is reported failed.
        logLine("backup \"" + LogSafe(backupName) + "\" could not be listed, its copy is removed: " + LogSafe(e.what()));
        try {
            ini.EraseSection(backupName);
        } catch (const std::exception&) {
        }
        std::filesystem::remove(path, ec);
        ownerOnly(backupIniFile(context_.home));
        return DatabaseErrorCode(ErrBackupFailed);
    }
    ownerOnly(backupIniFile(context_.home));
    if (automaticBackupName(backupName))
        automaticBackupOf_ = UpperCase(database);
    return 0;
}

void TKarstServer::DeleteBackup(const std::string& backupName)
{
    std::lock_guard lock(backupIniMutex);
    const auto file = backupIniFile(context_.home);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    TIniFile ini(file);
    // Only a backup of the set the operator has logged in to.
    if (context_.requireLogin && ini.SectionExists(backupName) &&
        !(LoggedIn() && !inMaster() && SameText(ini.ReadString(backupName, "DATABASENAME", ""), CurrentDatabase())))
        throw Exception(OtherSetBackupText);
    ini.EraseSection(backupName);
}

int TKarstServer::RestoreDataBase(const std::string& backupName, bool force)
{
    if (windowsSecurity(GetConnectionString(context_.home)))
        return -2;
    Session& s = session();
    const std::string database = s.currentDatabase();
    if (!validBackupName(backupName))
        return -1;
    const std::filesystem::path path = s.home().backupFile(backupName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return -1;
    if (SameText(database, karst::sql::MasterDatabase))
        return DatabaseErrorCode(ErrRestoreMaster);
    // Only a backup of this account set goes back into it; a backup whose
    // account set is not known is not restored either. With force, a
    // system-group operator who has logged in to both sets (to this one
    // when the other is unknown) restores it all the same.
    // A backup made of another set under this set's name (one since
    // deleted) is another set's as well.
    std::string backedUp, backupMark;
    {
        std::lock_guard lock(backupIniMutex);
        const auto file = backupIniFile(context_.home);
        if (std::filesystem::exists(file, ec)) {
            const TIniFile ini(file);
            backedUp = ini.ReadString(backupName, "DATABASENAME", "");
            backupMark = ini.ReadString(backupName, "SETMARK", "");
        }
    }
    const bool otherSet =
        backedUp.empty() || !SameText(backedUp, database) || !sameSetMark(backupMark, setMarkOf(s));
    if (otherSet) {
        if (!force)
            return DatabaseErrorCode(ErrOtherDatabase);
        if (!SystemOperatorIn(database) || (!backedUp.empty() && !SystemOperatorIn(backedUp)))
            throw Exception(OtherSetBackupText);
    }
    if (HoldersOf(database) > 1)
        return DatabaseErrorCode(ErrDatabaseInUse);
    try {
        // An account set keeps its options and its operators: a file
        // without them is no backup of one.
        s.restoreDatabase(database, path, {"d_SystemData", "d_LoginUser"});
    } catch (const SqlError&) {
        if (HoldersOf(database) > 1)
            return DatabaseErrorCode(ErrDatabaseInUse);
        return DatabaseErrorCode(ErrBackupFailed);
    }
    // The set is what it was when backed up, its operators and passwords
    // with it: the logins other workstations made in it before hold no
    // longer (one waiting outside the set, in the wizard's catalog, would
    // come back into the restored books with what it had read before). The
    // restorer's own holds for its own set's backup, and goes with another
    // set's data.
    forgetReplacedSet(database, !otherSet);
    return 0;
}

int TKarstServer::DisplayBackUp(TDataPacket& packet)
{
    packet = TDataPacket{};
    for (const char* name : {"ZTNAME", "DATABASENAME", "DATE", "BACKUPNAME"})
        packet.Columns.push_back(TColumnDesc{name, TFieldType::ftString, 100});
    // The backups of the set the operator has logged in to, none of others.
    const bool all = !context_.requireLogin;
    if (!all && (!LoggedIn() || inMaster()))
        return 0;
    const std::string mark = all ? std::string() : setMarkOf(session());
    for (const auto& e : ReadBackupList(context_.home))
        if (all || (SameText(e.DatabaseName, CurrentDatabase()) && sameSetMark(e.SetMark, mark)))
            packet.Rows.push_back({Variant(e.ZtName), Variant(e.DatabaseName), Variant(e.Date), Variant(e.BackupName)});
    return packet.RowCount();
}

void TKarstServer::UpdateData(const std::string& scriptName, int& result, std::string& errorMessage)
{
    result = -100;
    if (!MayUpgrade(DISPID_UpdateData)) {
        result = -104;
        errorMessage = UpgradeRightText;
        return;
    }
    const std::filesystem::path script = findScript(context_.home, scriptName);
    if (script.empty())
        return;
    runScriptLines(readLines(script), result, errorMessage);
    // A set whose file is damaged is not repaired by any script: it is not
    // reported as brought up to date, and a script that failed on the damage
    // is told apart from one that is wrong.
    {
        std::string damage;
        try {
            damage = karst::sql::FileDamage(session().currentFile());
        } catch (const SqlError& e) {
            damage = e.what();
        }
        if (!damage.empty()) {
            result = -104;
            errorMessage = DamagedSetText + damage;
        }
    }
}

void TKarstServer::ExecuteScript(const std::string& scriptText, int& result, std::string& errorMessage)
{
    if (!MayUpgrade()) {
        result = -104;
        errorMessage = UpgradeRightText;
        return;
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= scriptText.size()) {
        std::size_t end = scriptText.find('\n', start);
        if (end == std::string::npos)
            end = scriptText.size();
        std::string line = scriptText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    runScriptLines(std::move(lines), result, errorMessage);
}

void TKarstServer::runScriptLines(std::vector<std::string> lines, int& result, std::string& errorMessage)
{
    result = -104;
    try {
        Session& s = session();
        const auto batches = SplitScriptBatches(std::move(lines));
        // Upgrade scripts change the schema; the caller has the right.
        struct SchemaChanges {
            Session& s;
            explicit SchemaChanges(Session& session) : s(session) { s.setSchemaChangesAllowed(true); }
            ~SchemaChanges() { s.setSchemaChangesAllowed(false); }
        } allowed(s);
        // ... and may write any table (the operator holds the upgrade right).
        struct TablesOpen {
            TRightsPolicy* p;
            explicit TablesOpen(TRightsPolicy* policy) : p(policy) { if (p) p->SetTablesOpen(true); }
            ~TablesOpen() { if (p) p->SetTablesOpen(false); }
        } open(policy_.get());
        // The whole script or nothing: a failing batch undoes the ones before.
        karst::sql::Transaction tx(s);
        for (const auto& b : batches)
            if (!Trim(b).empty())
                s.execute(b);
        tx.commit();
        result = 0;
    } catch (const std::exception& e) {
        errorMessage = e.what();
        result = -104;
    }
}
