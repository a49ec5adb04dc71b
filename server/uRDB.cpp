// TKarstServer: dispatch, the data calls and providers, the bill and
// voucher saves, and the connection methods.
#include "uRDB.h"
#include "uWriteQueue.h"
#include "uLoginThrottle.h"
#include "database/IndexUpkeep.h"
#include "database/procedures/BillValueCheck.h"
#include "uRightsMap.h"
#include "database/procedures/OpeningProcedures.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/StrUtils.h"
#include "platform/remote/Wire.h"
#include "platform/sql/Session.h"
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

using karst::sql::DataType;
using karst::sql::ParamDirection;
using karst::sql::Session;
using karst::sql::SqlError;

namespace {

// The text ADO gave for a call on a closed connection.
constexpr const char* NotConnectedMessage = "Operation is not allowed when the object is closed.";

struct MethodName {
    const char* name;
    int dispId;
};
constexpr MethodName MethodNames[] = {
    {"OpenSQL", DISPID_OpenSQL},           {"ExecuteSQL", DISPID_ExecuteSQL},
    {"OpenProc", DISPID_OpenProc},         {"ExecuteProc", DISPID_ExecuteProc},
    {"SaveBil", DISPID_SaveBil},           {"SaveCount", DISPID_SaveCount},
    {"ChangeDB", DISPID_ChangeDB},         {"CreateZT", DISPID_CreateZT},
    {"DeleteZT", DISPID_DeleteZT},         {"ConnectDB", DISPID_ConnectDB},
    {"GetZt", DISPID_GetZt},               {"GetUserPass", DISPID_GetUserPass},
    {"BackUpDataBase", DISPID_BackUpDataBase}, {"DeleteBackup", DISPID_DeleteBackup},
    {"RestoreDataBase", DISPID_RestoreDataBase}, {"DisplayBackUp", DISPID_DisplayBackUp},
    {"UpdateData", DISPID_UpdateData},     {"Refresh", DISPID_Refresh},
    {"ExecuteScript", DISPID_ExecuteScript}, {"RenameZT", DISPID_RenameZT},
};

// The server-wide register of which account sets server objects hold, so
// that a restore can tell "in use" apart from other failures.
std::mutex holdersMutex;
std::map<std::string, int> holders;   // upper-cased name -> objects
// How many times a set of each name was deleted or replaced by another
// set's backup, by server home (guarded by holdersMutex): a login counts
// them as it is made.
std::map<std::string, std::uint64_t> replacements;   // "<home>|<upper-cased name>" -> count

std::string replacementKey(const std::filesystem::path& home, std::string_view dbName)
{
    return home.string() + "|" + UpperCase(dbName);
}

std::uint64_t replacementsOf(const std::filesystem::path& home, std::string_view dbName)
{
    std::lock_guard lock(holdersMutex);
    const auto it = replacements.find(replacementKey(home, dbName));
    return it == replacements.end() ? 0 : it->second;
}

void checkArgs(const std::vector<Variant>& args, std::size_t n, std::string_view method)
{
    if (args.size() != n)
        throw Exception("Invalid number of parameters for " + std::string(method) + ": " +
                        std::to_string(args.size()) + " given, " + std::to_string(n) + " expected");
}

} // namespace

int KarstDispIdOfName(std::string_view name)
{
    for (const auto& m : MethodNames)
        if (SameText(m.name, name))
            return m.dispId;
    return 0;
}

int DatabaseErrorCode(int number)
{
    return static_cast<int>(0x800A0000u | (static_cast<unsigned>(number) & 0xFFFFu));
}

bool FindParamValue(const Variant& packet, std::string_view name, Variant& value)
{
    if (!packet.isArray())
        throw EVariantError("Variant is not an array");
    const std::string wanted = UpperCase(name);
    for (const Variant& e : packet.items()) {
        if (!e.isArray() || e.count() < 2)
            continue;
        if (UpperCase(e[e.lowBound()].toString()) == wanted) {
            value = e[e.lowBound() + 1];
            return true;
        }
    }
    return false;
}

TFieldType FieldTypeOf(DataType t)
{
    switch (t) {
    case DataType::String: return TFieldType::ftString;
    case DataType::Integer: return TFieldType::ftInteger;
    case DataType::LargeInt: return TFieldType::ftLargeint;
    case DataType::Float: return TFieldType::ftFloat;
    case DataType::Currency: return TFieldType::ftCurrency;
    case DataType::Boolean: return TFieldType::ftBoolean;
    case DataType::Date: return TFieldType::ftDate;
    case DataType::Time: return TFieldType::ftTime;
    case DataType::DateTime: return TFieldType::ftDateTime;
    case DataType::Blob: return TFieldType::ftBlob;
    case DataType::Memo: return TFieldType::ftMemo;
    }
    return TFieldType::ftString;
}

TParamType ParamTypeOf(ParamDirection d)
{
    switch (d) {
    case ParamDirection::Input: return TParamType::ptInput;
    case ParamDirection::Output: return TParamType::ptOutput;
    case ParamDirection::InputOutput: return TParamType::ptInputOutput;
    case ParamDirection::ReturnValue: return TParamType::ptResult;
    }
    return TParamType::ptUnknown;
}

TDataPacket ResultSetToPacket(karst::sql::ResultSet rows)
{
    TDataPacket p;
    p.Columns.reserve(rows.columns.size());
    std::vector<std::size_t> dateColumns;
    for (const auto& c : rows.columns) {
        TColumnDesc d;
        d.Name = c.name;
        d.DataType = FieldTypeOf(c.type);
        d.Size = c.size;
        p.Columns.push_back(std::move(d));
        if (c.type == DataType::Date || c.type == DataType::DateTime || c.type == DataType::Time)
            dateColumns.push_back(p.Columns.size() - 1);
    }
    p.Rows = std::move(rows.rows);
    // Dates are stored as text; an empty one is no date at all. Only the
    // date cells are looked at (a large answer is not walked cell by cell).
    if (!dateColumns.empty())
        for (auto& row : p.Rows)
            for (const std::size_t i : dateColumns)
                if (i < row.size() && row[i].isString() && Trim(row[i].asString()).empty())
                    row[i] = Variant::null();
    return p;
}

static TParams toParams(const std::vector<karst::sql::ParamValue>& values)
{
    TParams params;
    for (const auto& v : values) {
        TParam& p = params.CreateParam(FieldTypeOf(v.type), v.name, ParamTypeOf(v.direction));
        p.SetValue(v.value);
    }
    return params;
}

Variant OutputPacket(const karst::sql::ProcResult& result)
{
    return PackageParams(toParams(result.outputs()));
}

// --- the object -----------------------------------------------------------------

std::string CallTimeLimitText(int limitMs)
{
    const int seconds = (limitMs + 999) / 1000;
    return "这次调用运行超过了服务器的时限（" + std::to_string(seconds) + " 秒），已被中止。请缩小查询的范围，"
           "或请管理员在服务器设置中放宽时限（CALLTIMELIMIT）。";
}

std::string LogSafe(std::string_view text)
{
    std::string out(text.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

TKarstServer::TKarstServer(const TServerContext& context, std::string peerAddress)
    : context_(context), peerAddress_(std::move(peerAddress))
{
    if (context_.monitor)
        context_.monitor->ChangeConnectionCount(+1);
}

TKarstServer::~TKarstServer()
{
    // A transaction left open by a call that never finished is rolled back
    // with the session.
    setCurrent({});
    session_.reset();
    if (context_.monitor)
        context_.monitor->ChangeConnectionCount(-1);
}

Session& TKarstServer::session()
{
    if (!session_)
        throw Exception(NotConnectedMessage);
    return *session_;
}

std::string TKarstServer::CurrentDatabase() const
{
    return session_ ? session_->currentDatabase() : std::string();
}

void TKarstServer::setCurrent(const std::string& dbName)
{
    std::lock_guard lock(holdersMutex);
    if (!heldDatabase_.empty()) {
        auto it = holders.find(heldDatabase_);
        if (it != holders.end() && --it->second <= 0)
            holders.erase(it);
    }
    heldDatabase_ = UpperCase(dbName);
    if (!heldDatabase_.empty())
        ++holders[heldDatabase_];
}

int TKarstServer::HoldersOf(std::string_view dbName)
{
    std::lock_guard lock(holdersMutex);
    auto it = holders.find(UpperCase(dbName));
    return it == holders.end() ? 0 : it->second;
}

int TKarstServer::GetIDOfName(std::string_view name) const
{
    const int id = KarstDispIdOfName(name);
    return id == 0 ? -1 : id;
}

Variant TKarstServer::InvokeByName(std::string_view name, std::vector<Variant>& args)
{
    const int id = KarstDispIdOfName(name);
    if (id == 0)
        throw Exception(UnknownNameText(name));
    return Invoke(id, args);
}

// --- login ------------------------------------------------------------------------

namespace {

std::string procedureKey(const Variant& name)
{
    if (!name.isString())
        return {};
    return karst::sql::ProcedureRegistry::normalizeName(name.toString());
}

// What the login wizard calls before an operator has logged in: the
// catalog of account sets, the operator list and the password check.
bool openBeforeLogin(const std::string& key)
{
    return key == "KARST_GETCS" || key == "D_LOADLOGINUSER" || key == "D_CHECKPASSWORD";
}

// The wizard's check of the data version reads the one system value
// "DataVerison" and nothing else.
bool isDataVersionRead(const std::string& key, const Variant& packet)
{
    if (key != "D_GET_SYSTEMDATA")
        return false;
    Variant v;
    try {
        if (!FindParamValue(packet, "@prm_Name", v))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return v.isString() && v.toString() == "DataVerison";
}

} // namespace

bool IsPasswordProcedure(const std::string& key)
{
    return key == "D_CHECKPASSWORD" || key == "D_CHANGEPASSWORD";
}

const TKarstServer::TLogin* TKarstServer::loginIn(std::string_view dbName) const
{
    const auto it = logins_.find(UpperCase(dbName));
    if (it == logins_.end() || it->second.setReplacements != replacementsOf(context_.home, dbName))
        return nullptr;
    return &it->second;
}

void TKarstServer::forgetReplacedSet(const std::string& dbName, bool keepOwnLogin)
{
    std::uint64_t count = 0;
    {
        std::lock_guard lock(holdersMutex);
        count = ++replacements[replacementKey(context_.home, dbName)];
    }
    const auto own = logins_.find(UpperCase(dbName));
    if (own == logins_.end())
        return;
    if (keepOwnLogin && own->second.setReplacements + 1 == count)
        own->second.setReplacements = count;
    else
        logins_.erase(own);
}

const char* TKarstServer::notLoggedInText() const
{
    // A login the connection still keeps for its set is one that no longer
    // holds there.
    if (session_ && logins_.count(UpperCase(session_->currentDatabase())) > 0)
        return LoginEndedText;
    return NotLoggedInText;
}

bool TKarstServer::LoggedIn() const
{
    if (!context_.requireLogin)
        return true;
    if (logins_.empty() || !session_)
        return false;
    // The catalog in "master" is open to a connection whose operator has
    // logged in (the wizard maintains the account sets from there); what
    // may be called there is narrowed by CheckCallAllowed.
    const std::string& current = session_->currentDatabase();
    return loginIn(current) != nullptr || SameText(current, karst::sql::MasterDatabase);
}

bool TKarstServer::inMaster() const
{
    return session_ && SameText(session_->currentDatabase(), karst::sql::MasterDatabase);
}

bool TKarstServer::SystemOperatorIn(const std::string& dbName) const
{
    if (!context_.requireLogin)
        return true;
    const TLogin* login = loginIn(dbName);
    return login && systemOperatorNow(*login);
}

bool TKarstServer::MayUpgrade(int dispId) const
{
    if (!context_.requireLogin)
        return true;
    if (!session_)
        return false;
    // The rights as they stand now, where the set keeps them.
    if (const TOperatorRights* r = rightsNow(); r && !rightsFor_.empty())
        return r->HoldsAny(MaintenanceFunctionsOf(dispId));
    const TLogin* login = loginIn(session_->currentDatabase());
    return login && login->upgradeRight;
}

void TKarstServer::logLine(const std::string& line) const
{
    if (context_.log)
        context_.log(line);
}

void TKarstServer::CheckCallAllowed(int dispId, const std::vector<Variant>& a) const
{
    if (!context_.requireLogin)
        return;
    const bool procedureCall = (dispId == DISPID_OpenProc || dispId == DISPID_ExecuteProc) && !a.empty();
    const std::string key = procedureCall ? procedureKey(a[0]) : std::string();
    // The catalog changes only through CreateZT, RenameZT and DeleteZT,
    // which check their rights; its list is what the wizard reads.
    if (procedureCall && key.rfind("KARST_", 0) == 0 && key != "KARST_GETCS")
        throw Exception(CatalogProcedureText);
    if (dispId == DISPID_CreateZT) {
        // A new account set: by anybody only while the server has none at
        // all (nobody could log in otherwise), later by a system-group
        // operator of one of the sets.
        bool systemLogin = false;
        for (const auto& [db, login] : logins_)
            systemLogin = systemLogin || systemOperatorNow(login);
        if (!systemLogin && session_ && !session_->home().list().empty())
            throw Exception(logins_.empty() ? NotLoggedInText : SystemOperatorOnlyText);
        return;
    }
    if (inMaster()) {
        switch (dispId) {
        case DISPID_ChangeDB:
        case DISPID_ConnectDB:
        case DISPID_GetZt:
        case DISPID_Refresh:
            return;
        case DISPID_DeleteZT:   // check the operator's rights themselves
        case DISPID_RenameZT:
        case DISPID_RestoreDataBase:   // answers that "master" cannot be restored
            if (!logins_.empty())
                return;
            break;
        case DISPID_OpenProc:
        case DISPID_ExecuteProc:
            if (key == "KARST_GETCS")
                return;
            break;
        default:
            break;
        }
        throw Exception(logins_.empty() ? NotLoggedInText : MasterRefusedText);
    }
    if (LoggedIn())
        return;
    switch (dispId) {
    case DISPID_ChangeDB:
    case DISPID_ConnectDB:
    case DISPID_GetZt:
    case DISPID_Refresh:
        return;
    case DISPID_OpenProc:
        if (openBeforeLogin(key))
            return;
        break;
    case DISPID_ExecuteProc:
        if (openBeforeLogin(key) || (a.size() > 1 && isDataVersionRead(key, a[1])))
            return;
        break;
    default:
        break;
    }
    throw Exception(notLoggedInText());
}

void TKarstServer::beginCall()
{
    if (session_)
        session_->setCallTimeLimit(context_.callTimeLimitMs);
}

namespace {
// Lifts the time limit when a call ends, so that nothing between calls
// runs against it.
struct CallEnd {
    std::unique_ptr<karst::sql::Session>& session;
    ~CallEnd()
    {
        if (session)
            session->setCallTimeLimit(0);
    }
};
} // namespace

void TKarstServer::failCall()
{
    if (session_ && session_->callTimedOut()) {
        session_->setCallTimeLimit(0);
        throw Exception(CallTimeLimitText(context_.callTimeLimitMs));
    }
    // The database's own "locked" text never reaches an operator, nor its
    // "out of memory" when the call's memory did not fit the server's limit.
    try {
        throw;
    } catch (const std::exception& e) {
        if (IsDatabaseBusyError(e))
            throw Exception(AccountSetBusyText(session_ ? session_->currentDatabase() : std::string()));
        if (const auto* sql = dynamic_cast<const SqlError*>(&e); sql && (sql->code() & 0xFF) == 7)   // SQLITE_NOMEM
            throw Exception(karst::MemoryBusyText());
        throw;
    }
}

namespace {
// A client text as the trail names it: its first 160 bytes, cut between two
// characters. The text of a short message is its sender's and receivers'
// alone (no client text reads the messages): the window sends it as the
// @Data of the message procedures, which the trail shows as '…'.
std::string trailText(const std::string& sql)
{
    std::string out;
    out.reserve(std::min<std::size_t>(sql.size(), 200));
    for (std::size_t i = 0; i < sql.size() && out.size() <= 160;) {
        if (sql[i] != '\'') {
            out += sql[i++];
            continue;
        }
        // A literal: the message's text when "@Data =" stands before it.
        std::size_t k = out.size();
        while (k > 0 && std::isspace(static_cast<unsigned char>(out[k - 1])))
            --k;
        bool data = k > 0 && out[k - 1] == '=';
        if (data) {
            --k;
            while (k > 0 && std::isspace(static_cast<unsigned char>(out[k - 1])))
                --k;
            data = k >= 5 && SameText(std::string_view(out).substr(k - 5, 5), "@Data");
        }
        std::size_t end = i + 1;
        while (end < sql.size() && !(sql[end] == '\'' && (end + 1 >= sql.size() || sql[end + 1] != '\'')))
            end += sql[end] == '\'' ? 2 : 1;
        out += data ? std::string("'…'") : sql.substr(i, std::min(end + 1, sql.size()) - i);
        i = end + 1;
    }
    if (out.size() > 160) {
        std::size_t n = 160;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80)
            --n;
        out.resize(n);
    }
    return out;
}

// The name of a call for the trail.
std::string callName(int dispId, const std::vector<Variant>& a)
{
    std::string name;
    for (const auto& m : MethodNames)
        if (m.dispId == dispId)
            name = m.name;
    if (name.empty())
        name = "#" + std::to_string(dispId);
    if (!a.empty() && a[0].isString() && dispId != DISPID_SaveBil && dispId != DISPID_SaveCount)
        name += " " + trailText(a[0].toString());
    return name;
}

// Calls after which another set (or another file under the same name) may
// hold other rights.
bool replacesRights(int dispId)
{
    return dispId == DISPID_RestoreDataBase || dispId == DISPID_CreateZT || dispId == DISPID_DeleteZT ||
           dispId == DISPID_UpdateData || dispId == DISPID_ExecuteScript;
}

// A call that changed rights (or replaced a set) renews every connection's
// rights before its next call.
struct RightsRenewal {
    TRightsPolicy* policy;
    bool always;
    ~RightsRenewal()
    {
        if (always || (policy && policy->TakeRightsTouched()))
            BumpRightsGeneration();
    }
};

// The maintenance calls that leave a line in the trail.
bool maintenance(int dispId)
{
    return replacesRights(dispId) || dispId == DISPID_BackUpDataBase || dispId == DISPID_DeleteBackup;
}
} // namespace

Variant TKarstServer::Invoke(int dispId, std::vector<Variant>& a)
{
    CheckCallAllowed(dispId, a);
    beginCall();
    CallEnd end{session_};
    if (refreshRights())
        throw Exception(OperatorDeletedText);
    RightsRenewal renewal{policy_.get(), replacesRights(dispId)};
    trailed_ = false;
    try {
        checkMaintenanceRight(dispId, a);
        Variant result = dispatch(dispId, a);
        if ((dispId == DISPID_SaveBil || dispId == DISPID_SaveCount) && !trailed_ && rightsNow())
            trail(callName(dispId, a), "未保存，返回 " + result.toString());
        if (maintenance(dispId)) {
            std::string outcome = "返回 " + (result.isEmptyOrNull() ? std::string("-") : result.toString());
            if ((dispId == DISPID_UpdateData || dispId == DISPID_ExecuteScript) && a.size() > 1)
                outcome = "返回 " + a[1].toString();
            trail(callName(dispId, a), outcome);
        }
        return result;
    } catch (const ERightRefused& e) {
        trail(callName(dispId, a), std::string("拒绝：") + e.what());
        throw Exception(e.what());
    } catch (const std::exception& e) {
        // A writing call that failed leaves its line (after its rollback),
        // also when the line of its work done was written before its
        // batch was undone: that line went with the batch from the set's
        // log, but the server's log still says it was done.
        if (rightsNow() && (dispId == DISPID_SaveBil || dispId == DISPID_SaveCount || maintenance(dispId)))
            trail(callName(dispId, a), std::string("失败：") + e.what());
        failCall();
    } catch (...) {
        failCall();
    }
}

Variant TKarstServer::dispatch(int dispId, std::vector<Variant>& a)
{
    switch (dispId) {
    case DISPID_OpenSQL:
        checkArgs(a, 1, "OpenSQL");
        return OpenSQL(a[0].toString());
    case DISPID_ExecuteSQL:
        checkArgs(a, 1, "ExecuteSQL");
        return ExecuteSQL(a[0].toString());
    case DISPID_OpenProc:
        checkArgs(a, 2, "OpenProc");
        return OpenProc(a[0].toString(), a[1]);
    case DISPID_ExecuteProc:
        checkArgs(a, 3, "ExecuteProc");
        return ExecuteProc(a[0].toString(), a[1], a[2]);
    case DISPID_SaveBil:
        checkArgs(a, 5, "SaveBil");
        return SaveBil(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toInt(), a[4]);
    case DISPID_SaveCount:
        checkArgs(a, 4, "SaveCount");
        return SaveCount(a[0].toString(), a[1].toString(), a[2].toInt(), a[3]);
    case DISPID_ChangeDB:
        checkArgs(a, 1, "ChangeDB");
        return ChangeDB(a[0].toString());
    case DISPID_CreateZT:
        checkArgs(a, 2, "CreateZT");
        return CreateZT(a[0].toString(), a[1].toString());
    case DISPID_DeleteZT:
        checkArgs(a, 3, "DeleteZT");
        return DeleteZT(a[0].toString(), a[1].toString(), a[2].toString());
    case DISPID_RenameZT:
        checkArgs(a, 2, "RenameZT");
        return RenameZT(a[0].toString(), a[1].toString());
    case DISPID_ConnectDB:
        checkArgs(a, 2, "ConnectDB");
        return ConnectDB(a[0].toString(), a[1].toString());
    case DISPID_GetZt:
        checkArgs(a, 0, "GetZt");
        return GetZt();
    case DISPID_GetUserPass: {
        checkArgs(a, 5, "GetUserPass");
        std::string s[5];
        GetUserPass(s[0], s[1], s[2], s[3], s[4]);
        for (int i = 0; i < 5; ++i)
            a[static_cast<std::size_t>(i)] = Variant(s[i]);
        return Variant();
    }
    case DISPID_BackUpDataBase:
        checkArgs(a, 2, "BackUpDataBase");
        return BackUpDataBase(a[0].toString(), a[1].toString());
    case DISPID_DeleteBackup:
        checkArgs(a, 1, "DeleteBackup");
        DeleteBackup(a[0].toString());
        return Variant();
    case DISPID_RestoreDataBase:
        // A second argument, when given and true, restores a backup of
        // another account set as well.
        if (a.size() == 2)
            return RestoreDataBase(a[0].toString(), a[1].toBool());
        checkArgs(a, 1, "RestoreDataBase");
        return RestoreDataBase(a[0].toString());
    case DISPID_DisplayBackUp: {
        checkArgs(a, 1, "DisplayBackUp");
        TDataPacket p;
        const int n = DisplayBackUp(p);
        a[0] = karst::remote::DataPacketToVariant(p);   // the packet as its wire bytes
        return n;
    }
    case DISPID_UpdateData: {
        checkArgs(a, 3, "UpdateData");
        int result = a[1].isEmptyOrNull() ? 0 : a[1].toInt();
        std::string text = a[2].isEmptyOrNull() ? std::string() : a[2].toString();
        UpdateData(a[0].toString(), result, text);
        a[1] = Variant(result);
        a[2] = Variant(text);
        return Variant();
    }
    case DISPID_ExecuteScript: {
        checkArgs(a, 3, "ExecuteScript");
        int result = 0;
        std::string text;
        ExecuteScript(a[0].toString(), result, text);
        a[1] = Variant(result);
        a[2] = Variant(text);
        return Variant();
    }
    case DISPID_Refresh:
        Refresh();
        return Variant();
    default:
        throw Exception(UnknownDispIdText(dispId));
    }
}

// --- data calls -----------------------------------------------------------------

int TKarstServer::OpenSQL(const std::string& sql)
{
    qryOpenSql_ = sql;
    return 0;
}

namespace {
// Whether a client text writes (a text that does not translate runs as it
// stands and fails with its own error).
bool textWrites(Session& s, const std::string& sql)
{
    try {
        const auto tr = s.translator().translate(sql);
        for (const auto& st : tr->statements)
            if (st.kind != karst::sql::StatementKind::Select)
                return true;
    } catch (const std::exception&) {
    }
    return false;
}
} // namespace

karst::sql::ExecResult TKarstServer::runClientText(const std::string& sql, const std::string& call)
{
    Session& s = session();
    if (!rightsNow() || !textWrites(s, sql))
        return s.execute(sql);
    // A text that writes leaves its line in the trail, in its transaction.
    karst::sql::Transaction tx(s);
    try {
        karst::sql::ExecResult r = s.execute(sql);
        trail(call, "改写 " + std::to_string(r.rowsAffected) + " 行");
        tx.commit();
        return r;
    } catch (const std::exception& e) {
        if (tx.active())
            tx.rollback();
        trail(call, std::string("失败：") + e.what());
        throw;
    }
}

int TKarstServer::ExecuteSQL(const std::string& sql)
{
    qryExecuteSql_ = sql;
    return RunClientText(context_.writeTimeLimitMs, [&] {
        return static_cast<int>(runClientText(sql, "ExecuteSQL " + trailText(sql)).rowsAffected);
    });
}

std::vector<std::pair<std::string, Variant>> TKarstServer::bindInputs(const std::string& procedureName,
                                                                     const Variant& inputParams) const
{
    // The declared parameters, as a refresh from the database gives them;
    // parameter 0 is the return value.
    const auto& registry = session_->registry();
    const auto params = registry.parameters(procedureName);
    std::vector<std::pair<std::string, Variant>> args;
    for (std::size_t i = 1; i < params.size(); ++i) {
        const auto& p = params[i];
        if (p.direction != ParamDirection::Input && p.direction != ParamDirection::InputOutput)
            continue;
        // A parameter the packet does not name gets no value, so that its
        // default applies.
        Variant v;
        if (!FindParamValue(inputParams, p.name, v))
            continue;
        // The value as the procedure will take it (a text cut to its
        // parameter's width, "Dx" for a one-letter mode being "D"), so that
        // the rights are decided on what the procedure acts on. One that
        // does not convert goes as it came, for the procedure to refuse.
        try {
            v = karst::sql::CoerceValue(v, p.type, p.size);
        } catch (const std::exception&) {
        }
        args.emplace_back(p.name, v);
    }
    return args;
}

std::vector<std::pair<std::string, Variant>> TKarstServer::bindChecked(const std::string& procedureName,
                                                                       const Variant& inputParams)
{
    std::vector<std::pair<std::string, Variant>> args;
    try {
        args = bindInputs(procedureName, inputParams);
    } catch (...) {
        // A call the operator may not make is refused as such, whatever
        // its arguments.
        checkProcedureNeed(procedureName, {}, false);
        throw;
    }
    checkProcedureRight(procedureName, args);
    nameUnnamedOperator(procedureName, args);
    nameEventLogEntry(procedureName, args);
    return args;
}

int TKarstServer::OpenProc(const std::string& procedureName, const Variant& inputParams)
{
    session();
    spOpenPrepared_ = false;
    spOpenArgs_ = bindChecked(procedureName, inputParams);
    spOpenName_ = procedureName;
    spOpenPrepared_ = true;
    return 0;
}

int TKarstServer::ExecuteProc(const std::string& procedureName, const Variant& inputParams, Variant& outputParams)
{
    session();
    auto args = bindChecked(procedureName, inputParams);
    karst::sql::ProcResult r;
    const std::string key = procedureKey(Variant(procedureName));
    if (IsPasswordProcedure(key)) {
        checkPassword(procedureName, args, r);
        if (key == "D_CHANGEPASSWORD")
            trail("ExecuteProc " + procedureName, "返回 " + std::to_string(r.returnValue));
    } else {
        r = callLogged(procedureName, args);
    }
    outputParams = OutputPacket(r);
    return r.returnValue;
}

int TKarstServer::checkPassword(const std::string& procedureName,
                                const std::vector<std::pair<std::string, Variant>>& args, karst::sql::ProcResult& r)
{
    Session& s = session();
    std::string operatorId;
    for (const auto& [name, value] : args)
        if (SameText(name, "@szOperatorID") && !value.isEmptyOrNull())
            operatorId = value.toString();
    const std::string database = s.currentDatabase();
    // Guesses at one operator queue behind each other, whichever
    // connection they come from.
    const std::string key = context_.home.string() + "|" + UpperCase(database) + "|" + UpperCase(operatorId);
    TLoginThrottle& throttle = TLoginThrottle::Instance();
    TLoginThrottle::TCheck check(throttle, peerAddress_, key);
    r = s.callProcedure(procedureName, args);
    // An accepted password of the login logs the operator in to this
    // account set; a refused one leaves the logins as they were. A password
    // change (0: done) checks the old password the same way.
    const bool login = procedureKey(Variant(procedureName)) == "D_CHECKPASSWORD";
    if (login ? r.returnValue == 1 : r.returnValue == 0) {
        check.Succeeded();
        failedPasswords_ = 0;
        if (login)
            recordLogin(operatorId);
        return r.returnValue;
    }
    const int operatorFailures = check.Failed();
    ++failedPasswords_;
    logLine("wrong password for operator \"" + LogSafe(operatorId) + "\" of account set \"" + LogSafe(database) +
            "\" from " + peerAddress_ + " (" + std::to_string(failedPasswords_) + " in a row on this connection)");
    throttle.WaitAfterFailure(std::max(failedPasswords_, operatorFailures));
    return r.returnValue;
}

void TKarstServer::recordLogin(const std::string& operatorId)
{
    Session& s = session();
    TLogin login;
    login.operatorId = operatorId;
    login.database = s.currentDatabase();
    login.generation = RightsGeneration();
    login.setReplacements = replacementsOf(context_.home, login.database);
    auto any = [&](const char* sql) {
        try {
            return !s.scalar(sql, {Variant(operatorId)}).isEmptyOrNull();
        } catch (const std::exception&) {
            return false;   // a set without the rights tables grants nothing
        }
    };
    // "00000" is the built-in system administrator.
    login.systemOperator = operatorId == "00000" ||
                           any("select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId"
                               " where u.Eid = ? and g.SysId = 1");
    login.upgradeRight = login.systemOperator || any("select 1 from d_LoginUser where eid = ? and IsManager = 1") ||
                         any("select 1 from d_Right r join d_UserGroup u on u.GroupId = r.GroupId"
                             " where u.Eid = ? and r.ModuleNO = 10016");
    try {
        login.operatorName = operatorId == "00000"
                                 ? std::string("系统管理员")
                                 : Trim(s.scalar("select FullName from d_Employee where Id = ?", {Variant(operatorId)})
                                            .toString());
    } catch (const std::exception&) {
        login.operatorName.clear();
    }
    logins_[UpperCase(s.currentDatabase())] = login;
    loginOperator_ = operatorId;
    if (policy_)
        policy_->LoginChanged();
    refreshRights();
}

TDataPacket TKarstServer::GetRecords(const std::string& providerName, const TParams& params)
{
    const bool spOpen = SameText(providerName, PV_SpOpenName) && spOpenPrepared_;
    const std::string key = spOpen ? procedureKey(Variant(spOpenName_)) : std::string();
    if (context_.requireLogin) {
        if (inMaster() && key != "KARST_GETCS")
            throw Exception(logins_.empty() ? NotLoggedInText : MasterRefusedText);
        if (!LoggedIn() && !openBeforeLogin(key))
            throw Exception(notLoggedInText());
    }
    beginCall();
    CallEnd end{session_};
    if (refreshRights() && !openBeforeLogin(key))
        throw Exception(OperatorDeletedText);
    RightsRenewal renewal{policy_.get(), false};
    try {
        return records(providerName, params);
    } catch (const ERightRefused& e) {
        trail(providerName + " " + spOpenName_, std::string("拒绝：") + e.what());
        throw Exception(e.what());
    } catch (...) {
        failCall();
    }
}

TDataPacket TKarstServer::records(const std::string& providerName, const TParams&)
{
    if (SameText(providerName, PV_QryOpenName)) {
        if (Trim(qryOpenSql_).empty())
            throw Exception("CommandText does not return a result set");
        return ResultSetToPacket(std::move(runClientText(qryOpenSql_, "OpenSQL " + trailText(qryOpenSql_)).resultSet));
    }
    if (SameText(providerName, PV_SpOpenName)) {
        if (!spOpenPrepared_)
            throw Exception("CommandText not specified");
        // The password check answers its result here as well: it is
        // throttled and logged the same way.
        karst::sql::ProcResult r;
        if (IsPasswordProcedure(procedureKey(Variant(spOpenName_)))) {
            checkPassword(spOpenName_, spOpenArgs_, r);
        } else {
            checkProcedureRight(spOpenName_, spOpenArgs_);
            r = callLogged(spOpenName_, spOpenArgs_);
            if (r.returnValue >= 0 && procedureKey(Variant(spOpenName_)) == "D_LOADBIL")
                rememberLoadedDraft(spOpenArgs_);
        }
        TDataPacket p = r.hasResultSet ? ResultSetToPacket(std::move(r.resultSet)) : TDataPacket{};
        p.Params = toParams(r.params);
        return p;
    }
    if (SameText(providerName, PV_QueryName))
        return ResultSetToPacket(session().open(queryText_));
    if (SameText(providerName, PV_QryExecuteName) || SameText(providerName, PV_SpExecuteName))
        // Opening these would run the last executed text or procedure a
        // second time; they hand out no rows.
        throw Exception("Provider " + std::string(providerName) + " does not return records");
    throw Exception(UnknownProviderText(providerName));
}

namespace {

bool isIdentifier(std::string_view s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80))
            return false;
    return !std::isdigit(static_cast<unsigned char>(s[0]));
}

std::string stripBrackets(std::string_view s)
{
    std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        t = t.substr(1, t.size() - 2);
    if (t.size() > 4 && SameText(t.substr(0, 4), "dbo."))
        t = t.substr(4);
    return t;
}

// The one table a query reads: the word after its first FROM. Empty when
// the query is not a plain one-table select.
std::string tableOfQuery(std::string_view sql)
{
    std::string up = UpperCase(sql);
    std::size_t pos = 0;
    while ((pos = up.find("FROM", pos)) != std::string::npos) {
        const bool startOk = pos == 0 || !(std::isalnum(static_cast<unsigned char>(up[pos - 1])) || up[pos - 1] == '_');
        const std::size_t end = pos + 4;
        const bool endOk = end >= up.size() || !(std::isalnum(static_cast<unsigned char>(up[end])) || up[end] == '_');
        if (startOk && endOk)
            break;
        pos = end;
    }
    if (pos == std::string::npos)
        return {};
    std::size_t i = pos + 4;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    std::size_t j = i;
    while (j < sql.size() && !std::isspace(static_cast<unsigned char>(sql[j])) && sql[j] != ',' && sql[j] != ';' &&
           sql[j] != '(' && sql[j] != ')')
        ++j;
    std::string table = stripBrackets(sql.substr(i, j - i));
    return isIdentifier(table) ? table : std::string();
}

} // namespace

int TKarstServer::ApplyUpdates(const std::string& providerName, const TDelta& delta, int maxErrors)
{
    if (!LoggedIn())
        throw Exception(notLoggedInText());
    if (context_.requireLogin && inMaster())
        throw Exception(MasterRefusedText);
    beginCall();
    CallEnd end{session_};
    if (refreshRights())
        throw Exception(OperatorDeletedText);
    RightsRenewal renewal{policy_.get(), false};
    try {
        // The rows hold the set's write turn no longer than a text may.
        return RunClientText(context_.writeTimeLimitMs, [&] { return applyUpdates(providerName, delta, maxErrors); });
    } catch (const ERightRefused& e) {
        trail("ApplyUpdates " + providerName, std::string("拒绝：") + e.what());
        throw Exception(e.what());
    } catch (...) {
        failCall();
    }
}

int TKarstServer::applyUpdates(const std::string& providerName, const TDelta& delta, int)
{
    if (!SameText(providerName, PV_QryOpenName))
        throw Exception("Provider " + std::string(providerName) + " does not accept updates");
    delta.Validate();
    if (delta.ModifyCount() > 0 || delta.DeleteCount() > 0)
        throw Exception("Only inserted rows can be applied through " + std::string(PV_QryOpenName));
    if (delta.Empty())
        return 0;
    const std::string table = tableOfQuery(qryOpenSql_);
    if (table.empty())
        throw Exception("Unable to find table name in the query for the inserted rows");
    std::string sql = "INSERT INTO " + table + " (";
    std::string marks;
    // A message's attachment records the operator who stored it as its
    // owner (the message he sends names it), whatever the row gives.
    const TLogin* login = rightsNow() ? currentLogin() : nullptr;
    int kindColumn = -1, ownerColumn = -1;
    for (std::size_t i = 0; i < delta.Columns.size(); ++i) {
        const std::string col = stripBrackets(delta.Columns[i].Name);
        if (!isIdentifier(col))
            throw Exception("Invalid column name: " + delta.Columns[i].Name);
        if (SameText(col, "Kind"))
            kindColumn = static_cast<int>(i);
        if (SameText(col, "Id"))
            ownerColumn = static_cast<int>(i);
        sql += (i ? ", " : "") + col;
        marks += i ? ", ?" : "?";
    }
    const bool attachments = login && SameText(table, "d_File") && kindColumn >= 0;
    if (attachments && ownerColumn < 0) {
        ownerColumn = static_cast<int>(delta.Columns.size());
        sql += delta.Columns.empty() ? "Id" : ", Id";
        marks += delta.Columns.empty() ? "?" : ", ?";
    }
    sql += ") VALUES (" + marks + ")";
    const auto valuesOf = [&](const std::vector<Variant>& given) {
        std::vector<Variant> values = given;
        if (!attachments)
            return values;
        values.resize(std::max(values.size(), static_cast<std::size_t>(ownerColumn) + 1), Variant(""));
        const Variant kind = values[static_cast<std::size_t>(kindColumn)];
        if (!kind.isEmptyOrNull() && SameText(Trim(kind.toString()), "Message"))
            values[static_cast<std::size_t>(ownerColumn)] = Variant(login->operatorId);
        return values;
    };
    Session& s = session();
    // The rows go where a text of the client's could write them, and none
    // of them is a row such a text may not insert (a posted bill or
    // voucher).
    std::vector<std::string> guards;   // a query per guarded rule of the table, true for a guarded new row
    std::vector<std::string> refusals;
    if (karst::sql::ClientTextPolicy* policy = s.clientPolicy()) {
        std::string refusal;
        if (!policy->mayWrite(table, refusal))
            throw ERightRefused(refusal);
        const karst::sql::ResultSet columns = s.query("select * from " + table + " where 0");
        for (const auto& g : policy->guardedRows())
            if (SameText(g.table, table) && isIdentifier(g.column) && columns.columnIndex(g.column) >= 0) {
                guards.push_back("select 1 from " + table + " where rowid = ? and " + g.column + " = " +
                                 std::to_string(g.value));
                refusals.push_back(g.refusal);
            }
    }
    karst::sql::Transaction tx(s);
    for (const auto& row : delta.Rows) {
        // The guards of rows kept by their owner hold as for a text.
        s.execForClient(sql, valuesOf(row.NewValues));
        for (std::size_t i = 0; i < guards.size(); ++i)
            if (!s.scalar(guards[i], {Variant(s.lastIdentity())}).isEmptyOrNull())
                throw ERightRefused(refusals[i]);
    }
    trail("ApplyUpdates " + table, "插入 " + std::to_string(delta.Rows.size()) + " 行");
    tx.commit();
    return 0;
}

// --- saves ----------------------------------------------------------------------

// Runs a header text with the identity query; the new id as text ("" when
// the query gave Null or the header inserted no row).
std::string TKarstServer::newHeaderId(const std::string& title, bool& gotRow)
{
    // A header text without comments runs as it stands (a plain INSERT then
    // takes the prepared statement of its shape) and the identity is read
    // after it, as the SELECT appended to it would read it; a text with a
    // comment keeps the SELECT behind it, so a comment at its end still
    // hides the SELECT as it always did.
    if (title.find("--") == std::string::npos && title.find("/*") == std::string::npos) {
        const karst::sql::ExecResult r = RunSaveText(*session_, context_.writeTimeLimitMs, title);
        gotRow = true;
        if (r.rowsAffected < 1 || r.lastIdentity == 0)
            return {};
        return std::to_string(r.lastIdentity);
    }
    karst::sql::ExecResult r = RunSaveText(*session_, context_.writeTimeLimitMs, title + " Select  @@identity as BilId");
    gotRow = r.hasResultSet && !r.resultSet.empty();
    if (!gotRow)
        return {};
    const Variant& v = r.resultSet.value(0, "BilId");
    // Without an inserted header the identity is a stale one of an earlier
    // insert; never hang lines on it.
    if (v.isEmptyOrNull() || r.rowsAffected < 1)
        return {};
    return Trim(v.toString());
}

// A draft or order save that wrote no row ("生成草稿失败").
static constexpr int DraftNotSaved = -201;

// The placeholder of the new bill id in a line text, replaced only outside
// quoted literals (letter case ignored), so an operator's memo that happens
// to hold the same letters is stored as typed.
static std::string replaceBillIdOutsideQuotes(const std::string& text, const std::string& id)
{
    static const std::string mark = "#bilid#";
    std::string out;
    out.reserve(text.size() + 16);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch == '\'') {
            quoted = !quoted;   // a doubled quote inside a literal toggles twice
            out += ch;
            ++i;
            continue;
        }
        if (!quoted && i + mark.size() <= text.size()) {
            bool match = true;
            for (std::size_t k = 0; k < mark.size() && match; ++k)
                match = std::tolower(static_cast<unsigned char>(text[i + k])) == mark[k];
            if (match) {
                out += id;
                i += mark.size();
                continue;
            }
        }
        out += ch;
        ++i;
    }
    return out;
}

// The refusal of a save whose number another bill of the type already has
// (system switch 48): the client's own message, with its code -1.
static Variant refusalPacket(int code, const std::string& message)
{
    karst::sql::ProcResult r;
    r.returnValue = code;
    r.params.push_back({"@RETURN_VALUE", DataType::Integer, ParamDirection::ReturnValue, Variant(code)});
    r.params.push_back({"@szMsg", DataType::String, ParamDirection::Output, Variant(message)});
    return OutputPacket(r);
}

std::string TKarstServer::draftContent(Session& s, long long id)
{
    if (id <= 0)
        return {};
    karst::sql::ResultSet head;
    try {
        head = s.query("select Draft, BilType, Date, Number, Summary, Eid, Did, MEMO, Custom1, Custom2, Custom3, Custom4,"
                       " Custom5, GatheringDate, BillType from d_Bilndx where BilId = ?",
                       {Variant(id)});
    } catch (const SqlError&) {
        return {};   // a set without drafts
    }
    if (head.empty() || head.rows[0][0].isEmptyOrNull() || head.rows[0][0].toInt64() != 3)
        return {};
    std::string content;
    for (const Variant& v : head.rows[0])
        content += Trim(v.toString()) + "|";
    return content + "\n" + reviewedContent(s, id);
}

std::string TKarstServer::loadedDraftKey(Session& s, long long id)
{
    return UpperCase(s.currentDatabase()) + "|" + std::to_string(id);
}

void TKarstServer::rememberLoadedDraft(const std::vector<std::pair<std::string, Variant>>& args)
{
    if (!session_)
        return;
    long long id = 0;
    std::string mode;
    for (const auto& [name, value] : args) {
        if (SameText(name, "@BilId"))
            id = value.isEmptyOrNull() ? 0 : StrToInt64Def(Trim(value.toString()), 0);
        else if (SameText(name, "@cMode"))
            mode = UpperCase(Trim(value.toString()));
    }
    // The header and the lines are what the window shows.
    if (id <= 0 || (mode != "T" && mode != "D"))
        return;
    Session& s = *session_;
    const std::string key = loadedDraftKey(s, id);
    std::string content = draftContent(s, id);
    if (content.empty()) {
        loadedDrafts_.erase(key);
        return;
    }
    // A long day opens many drafts: past a few hundred, one of the others
    // is forgotten (a save of it is then not compared, as before).
    if (loadedDrafts_.size() >= 512 && !loadedDrafts_.count(key))
        loadedDrafts_.erase(loadedDrafts_.begin());
    loadedDrafts_[key] = std::move(content);
}

bool TKarstServer::draftChangedSinceLoaded(Session& s, long long id) const
{
    const auto it = loadedDrafts_.find(loadedDraftKey(s, id));
    if (it == loadedDrafts_.end())
        return false;   // not loaded here: nothing to compare
    const std::string now = draftContent(s, id);
    // One gone is answered as gone by the save itself.
    return !now.empty() && now != it->second;
}

// A save or post from a window that shows a draft as it was before another
// workstation changed it.
static constexpr const char* StaleDraftText = "这张草稿在你打开以后已被其他操作员修改，请关闭后重新打开这张草稿再保存或过账！";

static Variant numberTakenPacket(const std::string& number)
{
    return refusalPacket(-1, "单据编号【" + number + "】已经存在，不能过账，请输入新的号码！");
}

int TKarstServer::SaveBil(const std::string& title, const std::string& detail, const std::string& kind, int bilId,
                          Variant& outputParams)
{
    outputParams = Variant();
    int result = SaveFailed;
    if (!session_)
        return result;
    // Saves of one account set queue in arrival order and commit in groups.
    return RunSaveInTurn(session_, context_.callTimeLimitMs, [&](TWriteTurn& turn) -> int {
        Session& s = *session_;
        // The save's texts sign the bill they save (checked below).
        struct SaveTexts {
            TRightsPolicy* policy;
            explicit SaveTexts(TRightsPolicy* p) : policy(p)
            {
                if (policy)
                    policy->BeginBillSave();
            }
            ~SaveTexts()
            {
                if (policy)
                    policy->EndBillSave();
            }
        } saveTexts{policy_.get()};
        try {
            const char k = kind.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
            std::string lines = detail;
            std::string newId;
            // The header of a draft or a post goes into d_Bilndx, that of
            // an order into d_Order: a header written elsewhere (an order's
            // sent as a draft) leaves an id that names an unrelated row of
            // the table the save goes on with, and is refused. The new id
            // is one the table did not hold before the text ran.
            auto insertHeader = [&](const char* table) -> bool {
                long long before = 0;
                try {
                    before = s.scalar(std::string("select coalesce(max(BilId), 0) from ") + table).toInt64();
                } catch (const SqlError&) {
                    before = -1;   // a database without the table: nothing to compare
                }
                bool gotRow = false;
                newId = newHeaderId(title, gotRow);
                if (!gotRow)
                    return true;   // no row: the lines go as they are
                if (newId.empty())
                    return false;
                if (before >= 0) {
                    const long long id = StrToInt64Def(newId, 0);
                    if (id <= before ||
                        s.query(std::string("select 1 from ") + table + " where BilId = ?", {Variant(id)}).empty())
                        return false;
                }
                lines = replaceBillIdOutsideQuotes(lines, newId);
                return true;
            };
            // With unique numbers on (switch 48), a number another bill of the
            // type already holds refuses the save; the check runs here, inside
            // the save's transaction, so two workstations cannot both pass it.
            auto numberTaken = [&](const char* table, const char* posted) -> bool {
                Variant on;
                try {
                    on = s.scalar("select Stats from d_SystemCon where ConId = 48");
                } catch (const SqlError&) {
                    return false;   // a database without switches has no number rule
                }
                if (on.isEmptyOrNull() || on.toInt64() == 0 || newId.empty())
                    return false;
                const karst::sql::ResultSet h = s.query(std::string("select BilType, Number from ") + table + " where BilId = ?",
                                                        {Variant(StrToInt64Def(newId, 0))});
                if (h.empty())
                    return false;
                const std::string number = Trim(h.rows[0][1].toString());
                if (number.empty())
                    return false;
                // Blanks typed around a number do not make it another one:
                // the bill keeps its number without them, so that the search
                // below (and the window's own check) finds it by the index.
                if (h.rows[0][1].toString() != number)
                    s.exec(std::string("update ") + table + " set Number = ? where BilId = ?",
                           {Variant(number), Variant(StrToInt64Def(newId, 0))});
                const bool taken = !s.query(std::string("select 1 from ") + table + " where BilType = ? and Number = ? and BilId <> ?" +
                                                posted,
                                            {h.rows[0][0], Variant(number), Variant(StrToInt64Def(newId, 0))})
                                        .empty();
                if (taken)
                    outputParams = numberTakenPacket(number);
                return taken;
            };
            // The values of a draft or order are checked as a post checks
            // them (the post runs the check itself); a refusal comes back
            // with its code and message.
            auto valuesRefused = [&](karst::database::BillStore store, long long id) -> int {
                std::string message;
                const int rc = karst::database::CheckBillValues(s, store, id, message);
                if (rc != 0)
                    outputParams = refusalPacket(rc, message);
                return rc;
            };
            // A saved draft or order answers how many lines it holds, at most
            // 1000 (the client reads 1..1000 as "saved"); a save that wrote no
            // header row or no line answers -201 ("生成草稿失败"), never 0,
            // which the client reads as "posted".
            auto savedLines = [&](const char* table, long long id, std::int64_t rows) -> int {
                if (rows < 1)
                    return DraftNotSaved;
                const Variant n = s.scalar(std::string("select count(*) from ") + table + " where BilId = ?", {Variant(id)});
                const long long count = n.isEmptyOrNull() ? 0 : n.toInt64();
                return static_cast<int>(std::clamp<long long>(count, 1, 1000));
            };
            switch (k) {
            case 'D': {
                long long id = bilId;
                const std::vector<TRecordedName> names = storedNames(s, bilId);
                const std::string reviewed = reviewedContent(s, bilId);
                if (bilId == 0) {
                    if (!insertHeader("d_Bilndx")) {
                        turn.rollback();
                        return SaveFailed;
                    }
                    id = StrToInt64Def(newId, 0);
                    checkBillRight(s, id, "d_Bilndx", false, false);
                } else if (bilId > 0) {
                    checkBillRight(s, bilId, "d_Bilndx", false, false);
                    checkBillRight(s, bilId, "d_Bilndx", false, true);
                    if (draftChangedSinceLoaded(s, bilId)) {
                        outputParams = refusalPacket(DraftNotSaved, StaleDraftText);
                        turn.rollback();
                        return DraftNotSaved;
                    }
                    if (RunSaveText(s, context_.writeTimeLimitMs, title).rowsAffected < 1) {
                        // The draft is gone (posted or deleted elsewhere).
                        outputParams = refusalPacket(DraftNotSaved, "这张草稿已经被过账或删除，不能再保存！");
                        turn.rollback();
                        return DraftNotSaved;
                    }
                } else {
                    turn.rollback();
                    return SaveFailed;
                }
                result = savedLines("d_BakDly", id, RunSaveText(s, context_.writeTimeLimitMs, lines).rowsAffected);
                checkSignedBills(id);
                checkRecordedNames(s, "d_Bilndx", id, names);
                checkReviewSignatures(s, id, names, false, reviewed);
                if (result > 0)
                    if (const int refused = valuesRefused(karst::database::BillStore::Staged, id))
                        result = refused;
                if (result > 0) {
                    trail("SaveBil D", "草稿 " + std::to_string(id) + " 已保存");
                    turn.commit();
                    // What this workstation saved is what it goes on from.
                    if (const auto it = loadedDrafts_.find(loadedDraftKey(s, id)); it != loadedDrafts_.end())
                        it->second = draftContent(s, id);
                }
                else
                    turn.rollback();
                return result;
            }
            case 'O': {
                if (!insertHeader("d_Order")) {
                    turn.rollback();
                    return SaveFailed;
                }
                // Saving is all an order window does with an order (its 保存
                // button, shown with the save detail): the order is saved
                // with that detail, as a bill is posted.
                checkBillRight(s, StrToInt64Def(newId, 0), "d_Order", true, false);
                if (numberTaken("d_Order", "")) {
                    turn.rollback();
                    return -1;
                }
                result = savedLines("d_OrderDetail", StrToInt64Def(newId, 0), RunSaveText(s, context_.writeTimeLimitMs, lines).rowsAffected);
                checkSignedBills(0);
                checkRecordedNames(s, "d_Order", StrToInt64Def(newId, 0), {{"InputId"}});
                if (result > 0)
                    if (const int refused = valuesRefused(karst::database::BillStore::Order, StrToInt64Def(newId, 0)))
                        result = refused;
                if (result > 0) {
                    trail("SaveBil O", "订单 " + newId + " 已保存");
                    turn.commit();
                }
                else
                    turn.rollback();
                return result;
            }
            case 'S': {
                // A post names the stored draft it is made from: by its id
                // when the draft goes with the post, by its id negated when
                // the operator keeps it (its maker and approvals are the
                // post's either way).
                const long long draftId = bilId < 0 ? -static_cast<long long>(bilId) : bilId;
                const bool draftGoes = bilId > 0;
                // Whether that draft is still one; a database without draft
                // states holds none.
                bool draftStates = true;
                auto draftStored = [&]() -> bool {
                    try {
                        const Variant draft = s.scalar("select Draft from d_Bilndx where BilId = ?", {Variant(draftId)});
                        return !draft.isEmptyOrNull() && draft.toInt64() == 3;
                    } catch (const SqlError&) {
                        draftStates = false;
                        return false;
                    }
                };
                if (draftId > 0) {
                    checkBillRight(s, draftId, "d_Bilndx", false, true);
                    // Posted or deleted on another workstation since this one
                    // opened it: what the window still shows is not posted
                    // again. (Checked in the save's turn, so of two
                    // workstations posting it at once only the first posts.)
                    if (!draftStored() && draftStates) {
                        outputParams = refusalPacket(DraftNotSaved, "这张草稿已经被过账或删除，不能再过账！");
                        turn.rollback();
                        return DraftNotSaved;
                    }
                    if (draftChangedSinceLoaded(s, draftId)) {
                        outputParams = refusalPacket(DraftNotSaved, StaleDraftText);
                        turn.rollback();
                        return DraftNotSaved;
                    }
                }
                // A post of a stored draft keeps the maker and approvals it held.
                const std::vector<TRecordedName> names = storedNames(s, draftId);
                const std::string reviewed = reviewedContent(s, draftId);
                if (!insertHeader("d_Bilndx")) {
                    turn.rollback();
                    return SaveFailed;
                }
                checkBillRight(s, StrToInt64Def(newId, 0), "d_Bilndx", true, false);
                const auto rows = RunSaveText(s, context_.writeTimeLimitMs, lines).rowsAffected;
                if (rows < 1) {
                    // Lines that wrote nothing: nothing is posted, and 0 would
                    // read as "posted".
                    turn.rollback();
                    return SaveFailed;
                }
                checkSignedBills(StrToInt64Def(newId, 0));
                checkRecordedNames(s, "d_Bilndx", StrToInt64Def(newId, 0), names);
                checkReviewSignatures(s, StrToInt64Def(newId, 0), names, true, reviewed);
                karst::sql::ProcResult r = s.callProcedure("D_createbill;1", {{"@nBilID", Variant(newId)},
                                                                             {"@szGIDo", Variant("")},
                                                                             {"@szUIDo", Variant("")},
                                                                             {"@szBIDo", Variant("")},
                                                                             {"@szSIDo", Variant("")}});
                result = r.returnValue;
                outputParams = OutputPacket(r);
                if (result != 0) {
                    turn.rollback();
                    return result;
                }
                // A bill that would post is still refused when its number is taken.
                if (numberTaken("d_Bilndx", " and Draft = 2")) {
                    turn.rollback();
                    return -1;
                }
                s.exec("delete from d_BakDly where Bilid = ?", {Variant(StrToInt64Def(newId, 0))});
                // The stored draft this post was made from goes with it, in the
                // same transaction, so it can never be posted a second time.
                if (draftGoes && std::to_string(draftId) != newId) {
                    if (draftStored()) {
                        s.exec("delete from d_BakDly where Bilid = ?", {Variant(draftId)});
                        s.exec("delete from d_Bilndx where BilId = ?", {Variant(draftId)});
                    }
                }
                trail("SaveBil S", "单据 " + newId + " 已过账");
                turn.commit();
                if (draftGoes)
                    loadedDrafts_.erase(loadedDraftKey(s, draftId));
                return result;
            }
            default:
                turn.rollback();
                return SaveFailed;
            }
        } catch (const ERightRefused&) {
            turn.rollback();
            throw;
        } catch (const std::exception& e) {
            turn.rollback();
            // A value the text leaves empty (0/0 is no number) is refused
            // as the value check refuses one, naming the field.
            const std::string what = e.what();
            static constexpr std::string_view notNull = "NOT NULL constraint failed: ";
            if (const std::size_t at = what.find(notNull); at != std::string::npos) {
                std::string field = what.substr(at + notNull.size());
                field = field.substr(field.rfind('.') == std::string::npos ? 0 : field.rfind('.') + 1);
                outputParams = refusalPacket(karst::database::kBillValueNumber, field + "不是有效的数值或为空，不能保存！");
                return karst::database::kBillValueNumber;
            }
            throw Exception(std::string("单据处理时发生错误，错误信息如下：") + "\r" + "   " + what);
        }
    });
}

// The voucher lines' placeholder of the new voucher id replaced wherever it
// stands (letter case ignored).
static std::string replaceVoucherId(const std::string& text, const std::string& id)
{
    static constexpr std::string_view mark = "#bilid#";
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t from = 0;
    for (std::size_t i = text.find('#'); i != std::string::npos && i + mark.size() <= text.size();
         i = text.find('#', i + 1)) {
        bool match = true;
        for (std::size_t k = 1; k < mark.size() && match; ++k)
            match = std::tolower(static_cast<unsigned char>(text[i + k])) == mark[k];
        if (!match)
            continue;
        out.append(text, from, i - from);
        out += id;
        from = i + mark.size();
        i = from - 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

int TKarstServer::SaveCount(const std::string& title, const std::string& detail, int bilId, Variant& outputParams)
{
    if (!session_)
        return SaveFailed;
    needDetail(VoucherFunction, SaveBillDetail, "SaveCount");
    // Saves of one account set queue in arrival order and commit in groups.
    return RunSaveInTurn(session_, context_.callTimeLimitMs, [&](TWriteTurn& turn) -> int {
        Session& s = *session_;
        try {
            bool gotRow = false;
            const std::string newId = newHeaderId(title, gotRow);
            std::string lines = detail;
            if (gotRow) {
                if (newId.empty()) {
                    turn.rollback();
                    return SaveFailed;
                }
                lines = replaceVoucherId(lines, newId);
            }
            const auto rows = RunSaveText(s, context_.writeTimeLimitMs, lines).rowsAffected;
            if (rows < 1) {
                // Nothing written is never "saved" (0).
                turn.rollback();
                return SaveFailed;
            }
            // Its maker; audits, signatures and postings come after it is saved.
            checkRecordedNames(s, "d_CW_Bilndx", StrToInt64Def(newId, 0),
                               {{"InPutId"}, {"Checke", false}, {"Casher", false}, {"Accounter", false},
                                {"CheckError", false}});
            karst::sql::ProcResult r =
                bilId == 0 ? s.callProcedure("D_CW_CreateAccountAgin;1", {{"@nBilID", Variant(newId)}})
                           : s.callProcedure("D_CW_ModifyAccount;1", {{"@nBilID", Variant(bilId)},
                                                                      {"@nNewBilID", Variant(newId)},
                                                                      {"@ErrorMessage", Variant("")}});
            const int result = r.returnValue;
            if (bilId > 0)
                outputParams = OutputPacket(r);
            if (result == 0) {
                trail("SaveCount", "凭证 " + newId + " 已保存");
                turn.commit();
            }
            else
                turn.rollback();
            return result;
        } catch (...) {
            turn.rollback();
            throw;
        }
    });
}

// --- connection -------------------------------------------------------------------

bool TKarstServer::ChangeDB(const std::string& dbName)
{
    Session& s = session();
    s.ChangeDB(dbName);
    setCurrent(s.currentDatabase());
    // A set made by an older program gets this one's indexes; the set opens
    // all the same when they cannot be made now (tried again next time).
    if (!inMaster()) {
        try {
            // The server's own work, as long as the set's tables make it:
            // not cut off by the client's call limit (on a set too large for
            // it, it would fail and start again at every opening).
            s.setCallTimeLimit(0);
            const auto r = karst::database::RefreshIndexes(s);
            if (r.made > 0 || r.leftOut > 0)
                logLine("account set \"" + LogSafe(s.currentDatabase()) + "\": " + std::to_string(r.made) +
                        " index(es) made as the schema declares them, " + std::to_string(r.leftOut) + " left out");
        } catch (const std::exception& e) {
            logLine("account set \"" + LogSafe(s.currentDatabase()) + "\": its indexes could not be brought up to date: " +
                    LogSafe(e.what()));
        }
    }
    return true;
}

std::string PeerHost(const std::string& peer, const std::string& fallback)
{
    if (peer.empty() || peer == "in-process")
        return fallback;
    // "host:port" or "[v6 host]:port"
    if (peer.front() == '[') {
        const auto close = peer.find(']');
        return close == std::string::npos ? peer : peer.substr(1, close - 1);
    }
    const auto colon = peer.rfind(':');
    return colon == std::string::npos || peer.find(':') != colon ? peer : peer.substr(0, colon);
}

bool TKarstServer::ConnectDB(const std::string& computerName, const std::string& address)
{
    // Names from the workstation go to the window and the log: one line each.
    // The address shown is the one the connection really comes from; the
    // workstation's own word is kept only where there is no socket.
    if (context_.monitor)
        context_.monitor->AddConnection(LogSafe(computerName), LogSafe(PeerHost(peerAddress_, address)));
    // The settings are read anew on every connect; the database engine
    // needs none of them to open the catalog.
    (void)GetConnectionString(context_.home);
    setCurrent({});
    session_.reset();
    // The login stays with the connection: the wizard of a running session
    // connects again and may be cancelled back into the session's set.
    karst::sql::SessionOptions options;
    options.registry = context_.registry;
    options.maxResultBytes = context_.maxResultBytes;
    session_ = std::make_unique<Session>(context_.home, options);
    // The system's texts never change the schema; only an upgrade script
    // of an operator with the right may.
    session_->setSchemaChangesAllowed(false);
    // Its writes take turns with the other writers of the same account set.
    session_->setWriteGate(&ServerWriteGate());
    // Its texts are held to the rights of the operator logged in.
    workstation_ = computerName;
    if (!policy_)
        policy_ = std::make_unique<TRightsPolicy>(
            [this]() { return rightsNow(); }, [this]() { return rightsGeneration_; },
            [this](std::string_view name, const karst::sql::NamedValues& args) {
                checkTextProcedure(std::string(name), args);
            });
    session_->setClientPolicy(policy_.get());
    setCurrent(session_->currentDatabase());
    return true;
}

namespace {
// The rebuild of an account set refuses while another connection holds it.
const bool holderCountInstalled = [] {
    karst::database::SetAccountSetHolderCount([](const std::string& db) { return TKarstServer::HoldersOf(db); });
    return true;
}();
} // namespace
