// TKarstServer: the server object every client talks to, one per client
// connection. It owns the connection's database session, the prepared query
// and procedure of the two providers, and answers the methods of
// IKarstServer by dispatch number (and by name, ignoring case): the data
// calls, the bill and voucher saves, the choice of the database, and the
// account-set maintenance (create, delete, list, back up, restore, upgrade).
//
// Calls on one object come one at a time (its connection's thread); objects
// share nothing but the monitor, the server home and the backup list, which
// is guarded here.
#pragma once
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"
#include "platform/remote/ServerObject.h"
#include "platform/sql/Procedures.h"
#include "uRights.h"
#include "uServerConfig.h"
#include "uServerMonitor.h"
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karst::sql { class Session; }

// Dispatch numbers of IKarstServer.
enum TKarstDispId : int {
    DISPID_OpenSQL = 1,
    DISPID_ExecuteSQL = 2,
    DISPID_OpenProc = 3,
    DISPID_ExecuteProc = 4,
    DISPID_SaveBil = 5,
    DISPID_SaveCount = 6,
    DISPID_ChangeDB = 7,
    DISPID_CreateZT = 8,
    DISPID_DeleteZT = 9,
    DISPID_ConnectDB = 10,
    DISPID_GetZt = 11,
    DISPID_GetUserPass = 12,
    DISPID_BackUpDataBase = 13,
    DISPID_DeleteBackup = 14,
    DISPID_RestoreDataBase = 15,
    DISPID_DisplayBackUp = 16,
    DISPID_UpdateData = 19,
    DISPID_Refresh = 20,
    DISPID_ExecuteScript = 21,
    DISPID_RenameZT = 22,
};

// The dispatch number of a method name (case ignored); 0 when unknown.
int KarstDispIdOfName(std::string_view name);

// The providers the server object publishes.
inline constexpr std::string_view PV_QueryName = "pV_Query";
inline constexpr std::string_view PV_QryOpenName = "pv_qry_Open";
inline constexpr std::string_view PV_QryExecuteName = "pv_qry_Execute";
inline constexpr std::string_view PV_SpOpenName = "pv_sp_Open";
inline constexpr std::string_view PV_SpExecuteName = "pv_sp_Execute";

// Result codes.
inline constexpr int SaveFailed = -1001;   // nothing saved
// A failure code whose low 16 bits carry a database error number, as the
// client decodes them: 0x800A0000 | number (3142 gives -2146825146).
int DatabaseErrorCode(int number);
// The error numbers the client compares.
inline constexpr int ErrSyntax = 170;          // a name that cannot be a database name
inline constexpr int ErrDatabaseInUse = 3101;  // another connection uses the database
inline constexpr int ErrRestoreMaster = 3108;  // "master" cannot be restored
inline constexpr int ErrDatabaseExists = 3142; // a database of that name exists
inline constexpr int ErrBackupDevice = 3201;   // the backup file cannot be made or opened
inline constexpr int ErrBackupFailed = 3013;   // backup or restore ended abnormally
inline constexpr int ErrOtherDatabase = 3154;  // the backup holds another database

// What every server object of one server shares.
struct TServerContext {
    std::filesystem::path home;                       // the server home folder
    IServerMonitor* monitor = nullptr;                // the window or the headless log; may be null
    const karst::sql::ProcedureRegistry* registry = nullptr;   // null: the global registry
    // Builds a fresh template file (the demo company when demo is true) and
    // returns its path; CreateZT copies it. The caller removes it afterwards
    // when removeAfterUse says so.
    std::function<std::filesystem::path(bool demo, bool& removeAfterUse)> buildTemplate;
    // Refuse the account-set calls of a connection until an operator has
    // logged in (see TKarstServer::LoggedIn). The server program always
    // sets it; server objects made in-process for tests may leave it off.
    bool requireLogin = false;
    // One line for the server's log (wrong passwords and other refusals
    // worth keeping); may be empty.
    std::function<void(const std::string&)> log;
    // The longest one call may run before its statements are stopped;
    // 0: no limit.
    int callTimeLimitMs = 3 * 60 * 1000;
    // The longest a workstation's SQL text may hold an account set's write
    // turn (procedures keep the call's limit); 0: no limit of its own.
    int writeTimeLimitMs = 10 * 1000;
    // The largest result a call builds (about its size on the wire): the
    // most a client accepts in one answer; 0: no limit.
    std::size_t maxResultBytes = 256u * 1024u * 1024u;
    // A connection on which no operator has logged in within this long of
    // its connecting is closed, however often it calls, so that connections
    // that never log in cannot hold the server's handles. Read when the
    // server starts listening.
    int loginIdleLimitMs = 60 * 1000;
};

// Matches a parameter by name in a parameter packet (names compared in upper
// case, first match wins). Returns false and leaves `value` as it was when
// no element matches; raises EVariantError when the packet is not an array.
bool FindParamValue(const Variant& packet, std::string_view name, Variant& value);

// Splits a script's lines into batches at lines that, trimmed and in upper
// case, are "GO"; a last batch without its "GO" still counts. Lines of zero
// length are dropped, other lines are kept as they are, each followed by
// CR LF.
std::vector<std::string> SplitScriptBatches(std::vector<std::string> lines);

// The backup list kept in "<home>/backup/BackUp.INI".
struct TBackupEntry {
    std::string ZtName;
    std::string DatabaseName;
    std::string Date;
    std::string BackupName;
    std::string SetMark;   // the mark of the set backed up; empty for a set without one
};

class TKarstServer : public IServerObject {
public:
    // `peerAddress` is where the connection comes from, for the log.
    explicit TKarstServer(const TServerContext& context, std::string peerAddress = "in-process");
    ~TKarstServer() override;
    TKarstServer(const TKarstServer&) = delete;
    TKarstServer& operator=(const TKarstServer&) = delete;

    // Calls a method by dispatch number. In/out and out arguments are
    // written back into `args`. Raises for an unknown number, a wrong
    // argument count and every error of the method (the text is what the
    // client shows).
    Variant Invoke(int dispId, std::vector<Variant>& args) override;
    int GetIDOfName(std::string_view name) const override;   // -1 when unknown
    Variant InvokeByName(std::string_view name, std::vector<Variant>& args);

    // Providers: the data packet of a provider (running the prepared query or
    // procedure), and the inserted rows a client sends back (all of them in
    // one transaction, or none).
    TDataPacket GetRecords(const std::string& providerName, const TParams& params) override;
    TDataPacket GetRecords(std::string_view providerName) { return GetRecords(std::string(providerName), TParams()); }
    int ApplyUpdates(const std::string& providerName, const TDelta& delta, int maxErrors) override;
    // A connection counts as known once an operator has logged in to any
    // account set (always without requireLogin).
    bool Authenticated() const override { return !context_.requireLogin || !logins_.empty(); }

    // --- IKarstServer ---------------------------------------------------------
    int OpenSQL(const std::string& sql);
    int ExecuteSQL(const std::string& sql);
    int OpenProc(const std::string& procedureName, const Variant& inputParams);
    int ExecuteProc(const std::string& procedureName, const Variant& inputParams, Variant& outputParams);
    int SaveBil(const std::string& title, const std::string& detail, const std::string& kind, int bilId,
                Variant& outputParams);
    int SaveCount(const std::string& title, const std::string& detail, int bilId, Variant& outputParams);
    bool ChangeDB(const std::string& dbName);
    int CreateZT(const std::string& dbName, const std::string& isDemo);
    // Deletes the account set of the catalog id (its file and its catalog
    // entry) at the word of a system-group operator logged in on this
    // connection to the account set `loginSet`, who confirms it with his own
    // password: 0 done, -1 wrong password, -3 failed (no such set), -4 no
    // system-group login there, -5 the set is open on a connection.
    int DeleteZT(const std::string& id, const std::string& loginSet, const std::string& password);
    // Gives the account set of the catalog id a new full name; only for a
    // system-group operator logged in to that set. Raises the refusal.
    int RenameZT(const std::string& id, const std::string& fullName);
    bool ConnectDB(const std::string& computerName, const std::string& address);
    int GetZt();
    void GetUserPass(std::string& serverName, std::string& loginName, std::string& password,
                     std::string& database, std::string& kind);
    int BackUpDataBase(const std::string& ztName, const std::string& backupName);
    void DeleteBackup(const std::string& backupName);
    // With force, a backup of another account set (or of an unknown one) is
    // restored into the current one as well.
    int RestoreDataBase(const std::string& backupName, bool force = false);
    int DisplayBackUp(TDataPacket& packet);
    void UpdateData(const std::string& scriptName, int& result, std::string& errorMessage);
    // Runs an upgrade script the operator sent (its text, lines split at CR/LF)
    // in the current account set with the batch rules of UpdateData, all or
    // nothing: 0 when every batch ran, -104 with the failing batch's error
    // text otherwise (nothing of the script stays then).
    void ExecuteScript(const std::string& scriptText, int& result, std::string& errorMessage);
    void Refresh() {}

    // The login of this connection. The transport offers no peer
    // authentication, so the server object itself refuses the calls that
    // reach an account set's data until an operator's password has been
    // accepted ("d_CheckPassword" answered 1) in that account set. The login
    // belongs to that account set: in another one (or in "master") the
    // session is not logged in, back in it the login holds again. What the
    // login wizard needs before it (the catalog, ConnectDB, ChangeDB, GetZt,
    // Refresh, the operator list, the password check and the data version)
    // stays open.
    //
    // A connection may log in to several account sets; a system-group
    // operator's login opens the account-set maintenance (creating sets,
    // restoring a backup of one of its sets into another), and the upgrade
    // scripts run only for an operator holding the upgrade right. A
    // connection in "master" may only read the catalog and call the
    // maintenance methods, which check their own rights; the catalog's
    // procedures are never called directly.
    bool LoggedIn() const;
    const std::string& LoginOperator() const { return loginOperator_; }
    // Whether the current account set's login is a system-group operator's
    // or holds the upgrade right (always true without requireLogin).
    bool SystemOperatorIn(const std::string& dbName) const;
    // The upgrade script of the server (UpdateData) or one of the
    // operator's own (ExecuteScript).
    bool MayUpgrade(int dispId = DISPID_ExecuteScript) const;
    // Whether a backup of that name is the current set's automatic backup
    // and one is due: the set's BackDays are 0, or as many days have passed
    // since its newest backup. Every operator's client makes it when he
    // closes the program, whether he holds the backup right or not.
    bool AutomaticBackupDue(const std::string& backupName);
    // Raises the refusal unless the call may run now.
    void CheckCallAllowed(int dispId, const std::vector<Variant>& args) const;

    // For the program and the tests.
    bool Connected() const { return session_ != nullptr; }
    std::string CurrentDatabase() const;
    karst::sql::Session* DbSession() { return session_.get(); }
    const TServerContext& Context() const { return context_; }

    // The backup list, read from BackUp.INI in the file's order.
    static std::vector<TBackupEntry> ReadBackupList(const std::filesystem::path& home);
    // How many server objects of this process have the database open.
    static int HoldersOf(std::string_view dbName);

private:
    karst::sql::Session& session();   // raises when not connected
    void setCurrent(const std::string& dbName);   // keeps the holders count
    std::vector<std::pair<std::string, Variant>> bindInputs(const std::string& procedureName,
                                                           const Variant& inputParams) const;
    // The bound inputs of a procedure the operator may call (raises the
    // refusal otherwise).
    std::vector<std::pair<std::string, Variant>> bindChecked(const std::string& procedureName,
                                                             const Variant& inputParams);
    // Runs a client text; one that writes runs in a transaction with its
    // line of the trail.
    karst::sql::ExecResult runClientText(const std::string& sql, const std::string& call);
    std::string newHeaderId(const std::string& title, bool& gotRow);
    void runScriptLines(std::vector<std::string> lines, int& result, std::string& errorMessage);

    Variant dispatch(int dispId, std::vector<Variant>& args);
    TDataPacket records(const std::string& providerName, const TParams& params);
    int applyUpdates(const std::string& providerName, const TDelta& delta, int maxErrors);
    void beginCall();
    [[noreturn]] void failCall();   // inside a catch: rethrows, naming the time limit when it struck
    bool inMaster() const;
    void recordLogin(const std::string& operatorId);
    int checkPassword(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args,
                      karst::sql::ProcResult& r);
    void logLine(const std::string& line) const;

    TServerContext context_;
    std::string peerAddress_;
    std::unique_ptr<karst::sql::Session> session_;
    std::string heldDatabase_;          // the name counted in the holders register
    // Prepared between calls.
    std::string qryOpenSql_;
    std::string qryExecuteSql_;
    std::string queryText_ = "select * from  d_goods";
    std::string spOpenName_;
    std::vector<std::pair<std::string, Variant>> spOpenArgs_;
    bool spOpenPrepared_ = false;
    // The logins of this connection by account set (upper case), and the
    // operator of the last accepted password.
    struct TLogin {
        std::string operatorId;
        std::string operatorName;   // for the trail
        std::string database;       // the account set's name as stored
        std::uint64_t generation = 0;   // of the rights when the flags below were read
        std::uint64_t setReplacements = 0;  // of sets of that name on this server home before the login
        bool systemOperator = false;
        bool upgradeRight = false;
    };
    std::map<std::string, TLogin> logins_;
    // The login of the account set (any case); null when there is none, or
    // when it was made in a set since deleted or replaced by another set's
    // backup (a set made later under the same name, or another set's data
    // under it, is another set, entered with a login of its own).
    const TLogin* loginIn(std::string_view dbName) const;
    // A set deleted, restored or replaced by another set's backup, by this
    // connection: no other connection's login of it holds any longer, nor
    // this one's unless kept.
    void forgetReplacedSet(const std::string& dbName, bool keepOwnLogin = false);
    // The refusal of a call made without a login to the current set: a
    // login made before the set was restored or replaced says so.
    const char* notLoggedInText() const;
    std::string loginOperator_;
    int failedPasswords_ = 0;   // wrong passwords on this connection in a row

    // Rights (uRDBRights.cpp): the current login's rights, read at the
    // start of each call when they may have changed, and the policy that
    // holds the client's texts to them. True when the login's operator was
    // deleted since: the login is dropped, and the call is decided again
    // as one made before a login.
    bool refreshRights();
    // Whether the login is still a system-group operator's (read again
    // from its set when any rights changed since).
    bool systemOperatorNow(const TLogin& login) const;
    const TOperatorRights* rightsNow() const;
    const TLogin* currentLogin() const;
    void needFunction(std::string_view function, const std::string& call);
    void needDetail(std::string_view function, int detail, const std::string& call);
    void checkMaintenanceRight(int dispId, const std::vector<Variant>& args);
    // The set's BackDate, from which the clients tell whether the automatic
    // backup is due: written by an operator holding a backup function, or
    // once after the automatic backup made on this connection.
    void checkAutomaticBackupDate(const std::string& call);
    std::string automaticBackupOf_;   // the set (upper case) of that backup
    void checkProcedureNeed(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args,
                            bool fromText);
    void checkOperatorArg(const std::string& key, const std::string& procedureName,
                          const std::vector<std::pair<std::string, Variant>>& args, bool fromText);
    // Names the operator logged in where a call of a procedure that records
    // him leaves its operator argument empty (TOperatorArg::loginWhenUnnamed).
    void nameUnnamedOperator(const std::string& procedureName, std::vector<std::pair<std::string, Variant>>& args) const;
    void checkProcedureRight(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args,
                             bool fromText = false);
    void checkTextProcedure(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args);
    void checkChiefAccountantMade(const std::string& key, const std::string& procedureName,
                                  const std::vector<std::pair<std::string, Variant>>& args);
    void checkBillRight(karst::sql::Session& s, long long bilId, const char* table, bool post, bool existing);
    // The operators a saved bill or voucher header records (its maker, its
    // approvals, a voucher's auditor, cashier and poster).
    struct TRecordedName {
        std::string_view column;
        bool mayBeLogin = true;   // the operator logged in may stand there
        std::string kept = {};    // what the stored draft saved from held
    };
    static std::string columnList(const std::vector<TRecordedName>& names);
    std::vector<TRecordedName> storedNames(karst::sql::Session& s, long long draftId);
    void checkRecordedNames(karst::sql::Session& s, const char* table, long long id,
                            const std::vector<TRecordedName>& names);
    void checkReviewSignatures(karst::sql::Session& s, long long id, const std::vector<TRecordedName>& names,
                               bool posting, const std::string& reviewedBefore);
    static std::string reviewedContent(karst::sql::Session& s, long long id);
    // A stored draft as an operator sees it in its window: its header
    // values and lines (the approvers' signatures left out: they are kept
    // apart, so that approvers signing at once keep theirs). Empty when the
    // draft is no longer stored.
    static std::string draftContent(karst::sql::Session& s, long long id);
    // The drafts this connection loaded into a window, by set and id, with
    // their content then: a save or post of one that another workstation
    // has changed since is refused, never stored over the other's change.
    std::map<std::string, std::string> loadedDrafts_;
    static std::string loadedDraftKey(karst::sql::Session& s, long long id);
    void rememberLoadedDraft(const std::vector<std::pair<std::string, Variant>>& args);
    bool draftChangedSinceLoaded(karst::sql::Session& s, long long id) const;
    // The texts of a bill save signed no bill but the one saved (`id`).
    void checkSignedBills(long long id) const;
    void nameEventLogEntry(const std::string& procedureName, std::vector<std::pair<std::string, Variant>>& args) const;
    std::optional<bool> saleSideOf(const std::string& key, const std::vector<std::pair<std::string, Variant>>& args);
    // The arguments as the procedure binds them (nullopt: they do not bind,
    // and the call fails by itself).
    std::optional<std::vector<karst::sql::ParamValue>> boundArguments(
        const std::string& key, const std::vector<std::pair<std::string, Variant>>& args) const;
    // The writing mode of a procedure every window may call needs its own
    // function, whether a call or a text names it.
    void checkOpenWritingMode(const std::string& key, const std::string& procedureName,
                              const std::vector<std::pair<std::string, Variant>>& args);
    // Moving a bill type's number counter on needs the bill type's function.
    void checkBillCounter(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args);
    [[noreturn]] void refuse(const std::string& text, const std::string& call);
    // One line of the trail: in the set's event log (inside the caller's
    // transaction when one is open) and in the server log.
    void trail(const std::string& call, const std::string& outcome);
    bool writesProcedure(const std::string& procedureName, const std::vector<std::pair<std::string, Variant>>& args) const;
    // Calls a procedure for the client; one that writes runs in a
    // transaction with its line of the trail.
    // Costs the operator may not see come back as Null.
    karst::sql::ProcResult callLogged(const std::string& procedureName,
                                      const std::vector<std::pair<std::string, Variant>>& args);
    karst::sql::ProcResult callTraced(const std::string& procedureName,
                                      const std::vector<std::pair<std::string, Variant>>& args);
    std::unique_ptr<TRightsPolicy> policy_;
    TOperatorRights rights_;
    std::uint64_t rightsGeneration_ = 0;
    std::string rightsFor_;             // "<SET>|<operator>" the rights were read for
    std::string workstation_;           // the name the workstation gave in ConnectDB
    bool trailed_ = false;              // the current call has left its line
};

// A call refused for want of a right (its text names the function).
class ERightRefused : public Exception {
public:
    using Exception::Exception;
};

// Whether the procedure (its registry key, ProcedureRegistry::normalizeName)
// checks an operator's password: called on its own, its guesses are
// throttled and logged; a client text may not name it.
bool IsPasswordProcedure(const std::string& key);

// The refusal of a password procedure named in a client text.
inline constexpr const char* PasswordInTextText = "核对密码的过程只能单独调用，不能写在语句中，服务器拒绝了这条语句。";

// The text of a call refused before the login.
inline constexpr const char* NotLoggedInText = "没有登录账套，服务器拒绝了这个调用。请先登录。";
// The text of a call refused because the set was restored (or deleted, or
// replaced by another set's backup) after the connection's login to it.
inline constexpr const char* LoginEndedText = "账套在登录以后已被恢复或替换，原来的登录已经失效，服务器拒绝了这个调用。请重新登录。";
// The answer of the first call of a connection whose operator was deleted
// since his login: the server logged it out (and ends it soon after).
inline constexpr const char* OperatorDeletedText = "当前操作员已被系统管理员删除，服务器已将其退出登录。";
// The texts of the other refusals of the login gate.
inline constexpr const char* MasterRefusedText = "在账套目录中只能读取账套列表和维护账套，服务器拒绝了这个调用。";
inline constexpr const char* CatalogProcedureText = "账套目录的过程只能由服务器自己调用。";
inline constexpr const char* SystemOperatorOnlyText = "只有系统管理员组的操作员登录后才能新建账套。";
inline constexpr const char* RenameRightText = "只有登录了这个账套的系统管理员组操作员才能修改它的名称。";
inline constexpr const char* NoSuchSetText = "账套目录中没有这个账套，请刷新账套列表。";
// The refusal of a chief accountant made by an operator who is none.
inline constexpr const char* ChiefAccountantOnlyText = "只有会计主管才能把会计主管授予其它人！";
inline constexpr const char* UpgradeRightText = "当前操作员没有升级补丁的权限，服务器拒绝运行升级脚本。";
inline constexpr const char* OtherSetBackupText = "只有同时登录了两个账套的系统管理员组操作员才能把一个账套的备份恢复到另一个账套。";
// The refusal of a call that ran past the time limit.
std::string CallTimeLimitText(int limitMs);
// The host part of a connection's peer address ("127.0.0.1:5000" gives
// "127.0.0.1", "[::1]:5000" gives "::1"); `fallback` for an in-process
// connection.
std::string PeerHost(const std::string& peer, const std::string& fallback);

// A text from a peer made fit for one log line: control characters
// (line breaks included) become '?', and it is cut at 200 bytes.
std::string LogSafe(std::string_view text);

// Turns a result set of the database layer into a data packet; `params`
// (with the return value first) is added for procedure providers. A result
// set handed over as a temporary gives up its rows instead of copying them.
TDataPacket ResultSetToPacket(karst::sql::ResultSet rows);
TFieldType FieldTypeOf(karst::sql::DataType t);
TParamType ParamTypeOf(karst::sql::ParamDirection d);
// The output and input-output parameters of a call as an output packet (Null
// when there are none).
Variant OutputPacket(const karst::sql::ProcResult& result);
