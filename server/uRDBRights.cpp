// TKarstServer: the rights of the logged-in operator on every call, and the
// trail of who did what.
#include "uRDB.h"
#include "uRightsMap.h"

#include "database/procedures/ShellProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

using karst::sql::Session;

namespace {

std::string nowText()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string argText(const std::vector<std::pair<std::string, Variant>>& args, std::string_view name)
{
    for (const auto& [n, v] : args)
        if (SameText(n, name))
            return v.isEmptyOrNull() ? std::string() : Trim(v.toString());
    return {};
}

// Cuts a text to at most `bytes` bytes without splitting a UTF-8 character.
std::string cut(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

} // namespace

const TKarstServer::TLogin* TKarstServer::currentLogin() const
{
    if (!session_)
        return nullptr;
    return loginIn(session_->currentDatabase());
}

bool TKarstServer::refreshRights()
{
    if (!context_.requireLogin || !session_)
        return false;
    const TLogin* login = currentLogin();
    if (!login)
        return false;
    const std::string key = UpperCase(session_->currentDatabase()) + "|" + login->operatorId;
    // The generation is taken before the tables are read: a change that
    // lands while they are read bumps it again and is read next time.
    const std::uint64_t generation = RightsGeneration();
    if (key == rightsFor_ && generation == rightsGeneration_)
        return false;
    rights_ = ReadOperatorRights(*session_, login->operatorId);
    if (!rights_.known) {
        // Deleted as an operator since his login: the connection is no
        // longer logged in to this set.
        logins_.erase(UpperCase(session_->currentDatabase()));
        rightsFor_.clear();
        rights_ = TOperatorRights{};
        if (policy_)
            policy_->LoginChanged();
        return true;
    }
    rightsFor_ = key;
    rightsGeneration_ = generation;
    return false;
}

bool TKarstServer::systemOperatorNow(const TLogin& login) const
{
    if (!loginIn(login.database))
        return false;   // its set was deleted or replaced since
    if (!login.systemOperator || login.operatorId == "00000")
        return login.systemOperator;
    if (login.generation == RightsGeneration())
        return true;
    try {
        karst::sql::SessionOptions options;
        options.registry = context_.registry;
        Session s(context_.home, options);
        s.ChangeDB(login.database);
        return !s.scalar("select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId where u.Eid = ? and g.SysId = 1",
                         {Variant(login.operatorId)})
                    .isEmptyOrNull();
    } catch (const std::exception&) {
        return false;   // the set is gone or cannot be read: no system operator there now
    }
}

const TOperatorRights* TKarstServer::rightsNow() const
{
    if (!context_.requireLogin || !session_ || inMaster())
        return nullptr;
    const TLogin* login = currentLogin();
    if (!login)
        return nullptr;
    static const TOperatorRights none;
    // Rights read for another set or operator grant nothing here.
    if (rightsFor_ != UpperCase(session_->currentDatabase()) + "|" + login->operatorId)
        return &none;
    return &rights_;
}

void TKarstServer::refuse(const std::string& text, const std::string&)
{
    throw ERightRefused(text);
}

void TKarstServer::needFunction(std::string_view function, const std::string& call)
{
    const TOperatorRights* r = rightsNow();
    if (r && !r->Holds(function))
        refuse(NoRightText(function), call);
}

void TKarstServer::needDetail(std::string_view function, int detail, const std::string& call)
{
    const TOperatorRights* r = rightsNow();
    if (r && !r->HoldsDetail(function, detail))
        refuse(NoRightText(function), call);
}

void TKarstServer::checkMaintenanceRight(int dispId, const std::vector<Variant>& args)
{
    // The upgrade methods answer their refusal themselves (MayUpgrade).
    if (dispId == DISPID_UpdateData || dispId == DISPID_ExecuteScript)
        return;
    const auto& functions = MaintenanceFunctionsOf(dispId);
    const TOperatorRights* r = rightsNow();
    if (functions.empty() || !r || r->HoldsAny(functions))
        return;
    if (dispId == DISPID_BackUpDataBase && args.size() > 1 && !args[1].isEmptyOrNull() &&
        AutomaticBackupDue(args[1].toString()))
        return;
    refuse(NoRightText(functions.front()), std::string());
}

void TKarstServer::checkAutomaticBackupDate(const std::string& call)
{
    const TOperatorRights* r = rightsNow();
    if (!r)
        return;
    const auto& backup = MaintenanceFunctionsOf(DISPID_BackUpDataBase);
    if (r->HoldsAny(backup))
        return;
    // The date of the automatic backup this connection has just made of the
    // set, once.
    if (!automaticBackupOf_.empty() && automaticBackupOf_ == UpperCase(CurrentDatabase())) {
        automaticBackupOf_.clear();
        return;
    }
    refuse(NoRightText(backup.front()), call);
}

namespace {
// An integer argument as the procedure reads it (0 when not given);
// nullopt when it is no integer, so that the call fails by itself.
std::optional<long long> numberArg(const std::vector<std::pair<std::string, Variant>>& args, std::string_view name)
{
    for (const auto& [n, v] : args) {
        if (!SameText(n, name))
            continue;
        try {
            const Variant i = karst::sql::CoerceValue(v, karst::sql::DataType::Integer);
            return i.isEmptyOrNull() ? 0 : i.toInt64();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return 0;
}

// Whether the call is made in one of the modes: a number mode as the
// procedure reads it, a letter mode by its first character, without regard
// to case.
bool inMode(const std::vector<std::pair<std::string, Variant>>& args, std::string_view modeParam,
            std::string_view letters, const std::vector<long long>& numbers)
{
    if (!numbers.empty()) {
        const std::optional<long long> mode = numberArg(args, modeParam);
        return mode && std::find(numbers.begin(), numbers.end(), *mode) != numbers.end();
    }
    const std::string mode = UpperCase(argText(args, modeParam));
    return !mode.empty() && letters.find(mode[0]) != std::string_view::npos;
}

// The writing mode of a procedure that this call is made in; null when the
// call only reads (or the procedure has no modes of its own).
const TModeNeed* writingModeOf(const std::string& key, const std::vector<std::pair<std::string, Variant>>& args)
{
    const std::vector<TModeNeed>* needs = ProcedureModeNeedsOf(key);
    if (!needs)
        return nullptr;
    for (const TModeNeed& n : *needs)
        if (inMode(args, n.modeParam, n.modes, n.numbers) &&
            (n.kindParam.empty() || inMode(args, n.kindParam, n.kinds, {})))
            return &n;
    return nullptr;
}

// Whether the operator holds one of a writing mode's functions (with the
// mode's detail of it, when it names one).
bool holdsWritingMode(const TOperatorRights& r, const TModeNeed& mode)
{
    return std::any_of(mode.functions.begin(), mode.functions.end(), [&](std::string_view f) {
        return mode.detail > 0 ? r.HoldsDetail(f, mode.detail) : r.Holds(f);
    });
}
} // namespace

// The side of a call of a procedure that serves purchases and sales alike
// (true: sales), read from its arguments as the procedure binds them;
// nullopt when it touches neither side (an unknown bill), or when its
// arguments do not bind, so that the call fails by itself.
std::optional<std::vector<karst::sql::ParamValue>> TKarstServer::boundArguments(
    const std::string& key, const std::vector<std::pair<std::string, Variant>>& args) const
{
    const karst::sql::ProcedureRegistry& registry =
        context_.registry ? *context_.registry : karst::sql::ProcedureRegistry::global();
    const karst::sql::ProcedureDef* def = registry.find(key);
    if (!def)
        return std::nullopt;
    try {
        return karst::sql::BindParameters(*def, args);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Its mode is read from the arguments as the procedure binds them (a text's
// included, whose values are literals): a mode named twice is the one the
// procedure takes.
void TKarstServer::checkOpenWritingMode(const std::string& key, const std::string& procedureName,
                                        const std::vector<std::pair<std::string, Variant>>& args)
{
    const TProcedureNeed* need = ProcedureNeedOf(key);
    const TOperatorRights* r = rightsNow();
    if (!need || need->kind != TProcedureNeed::Open || !ProcedureModeNeedsOf(key) || !r)
        return;
    const auto bound = boundArguments(key, args);
    if (!bound)
        return;
    std::vector<std::pair<std::string, Variant>> named;
    for (const auto& p : *bound)
        named.emplace_back(p.name, p.value);
    if (key == "D_GETBILNUMBER")
        checkBillCounter(procedureName, named);
    const TModeNeed* mode = writingModeOf(key, named);
    if (mode && !holdsWritingMode(*r, *mode))
        refuse(NoRightText(mode->functions.front()), procedureName);
}

// A bill type's counter moves on as its bills are numbered and saved
// (work 3, and the number handed out with "Brule2" 1): by who may save
// bills of that type, its bill type's function. Asking whether a number is
// taken, or reading the counter, stays every window's.
void TKarstServer::checkBillCounter(const std::string& procedureName,
                                    const std::vector<std::pair<std::string, Variant>>& args)
{
    const TOperatorRights* r = rightsNow();
    if (!r || r->all)
        return;
    Session& s = session();
    const long long work = numberArg(args, "@nWork").value_or(0);
    if (work != 3 &&
        !(work == 2 && StrToInt64Def(Trim(s.scalar("select SValue from d_SystemData where SName = 'Brule2'").toString()), 0) == 1))
        return;
    const Variant name =
        s.scalar("select Name from d_Biltype where Biltype = ?", {Variant(numberArg(args, "@nBiltype").value_or(0))});
    if (name.isEmptyOrNull() || Trim(name.toString()).empty())
        refuse(NoRightText(Trim(procedureName)), procedureName);
    needFunction(Trim(name.toString()), procedureName);
}

std::optional<bool> TKarstServer::saleSideOf(const std::string& key,
                                             const std::vector<std::pair<std::string, Variant>>& args)
{
    const auto bound = boundArguments(key, args);
    if (!bound)
        return std::nullopt;
    auto value = [&bound](std::string_view name) -> Variant {
        for (const auto& p : *bound)
            if (SameText(p.name, name))
                return p.value;
        return Variant();
    };
    auto text = [&value](std::string_view name) {
        const Variant v = value(name);
        return v.isEmptyOrNull() ? std::string() : Trim(v.toString());
    };
    auto number = [&value](std::string_view name) -> long long {
        const Variant v = value(name);
        if (v.isEmptyOrNull())
            return 0;
        return v.isNumeric() ? v.toInt64() : StrToInt64Def(Trim(v.toString()), 0);
    };
    Session& s = session();
    // A stored bill's (or order's) side by its type; nullopt for a type of
    // neither side or no such bill.
    auto billSide = [&s](long long id, const char* table) -> std::optional<bool> {
        const Variant type = s.scalar(std::string("select BilType from ") + table + " where BilId = ?", {Variant(id)});
        switch (type.isEmptyOrNull() ? 0 : type.toInt64()) {
        case 1: case 2: case 3: case 4: case 43: return false;
        case 11: case 12: case 13: case 14: case 53: return true;
        default: return std::nullopt;
        }
    };
    if (key == "D_JXC_ORDERDO")
        return billSide(number("@BilId"), "d_Order");
    if (key == "D_JXC_ORDERBIL")
        return number("@BuyOrSale") == 1;
    if (key == "D_JXC_ORDERGATHERBOOK" || key == "D_JXC_ORDERDETAILBOOK" || key == "D_JXC_ORDERDETAIL")
        return number("@ButOrSale") == 1;
    if (key == "D_APAPBOOK")
        return text("@mode") == "1";
    if (key == "D_APAPDETAIL")
        return number("@mode") == 1;
    if (key == "D_JXC_BALANCEQUERY")
        return text("@ckind") == "S";
    if (key == "D_JXC_BALANCEDETAIL")
        return billSide(number("@BilId"), "d_Bilndx");
    if (key == "D_MONEYPROCESS")
        return billSide(number("@nBilId"), "d_Bilndx");
    // Consignment: 'W' (or 2) the goods sent out, anything else those
    // received, as the procedures read their kind.
    auto sentOut = [](const std::string& kind) { return UpperCase(kind) == "W" || kind == "2"; };
    if (key == "D_COMMISSIONSTOCKQUERY")
        return sentOut(text("@cMode"));
    if (key == "D_JXC_COMMISSIONJS" || key == "D_JXC_COMMISSIONUTYPE")
        return sentOut(text("@ckind"));
    if (key == "D_JXC_COMMISSIONDETAIL" || key == "D_JXC_COMMISSIONUGOODS")
        return sentOut(text("@cKind"));
    if (key == "D_GETINICOMMISSION")
        return number("@type") == 2;
    if (key == "D_MODIFYINICOMMISSION")
        return number("@TYPE") == 2;
    if (key == "D_SAVEGATHERING") {
        // The settled bill's side, else the paying bill's (the list of what
        // a bill settled is its own side), else the side the call names.
        const long long gather = number("@nGatheringBilId");
        std::optional<bool> side;
        if (number("@nMode") != 1 && gather > 0)
            side = billSide(gather, "d_Bilndx");
        if (!side)
            side = billSide(number("@nBilid"), "d_Bilndx");
        if (!side)
            side = number("@nType") != 1;
        return side;
    }
    return std::nullopt;
}

bool TKarstServer::writesProcedure(const std::string& procedureName,
                                   const std::vector<std::pair<std::string, Variant>>& args) const
{
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    const TProcedureNeed* need = ProcedureNeedOf(key);
    return !need || need->writes || writingModeOf(key, args);
}

namespace {
// The list kind letter of a base-record save or deletion ('\0' for another
// call). Suppliers and clients share one table: a stored unit is of the
// kind it was made as, whatever letter the call gives.
char baseRecordKind(Session& s, const std::string& key, const std::vector<std::pair<std::string, Variant>>& args)
{
    static const std::pair<const char*, char> saves[] = {
        {"D_BAS_INSERTG", 'G'}, {"D_BAS_INSERTE", 'E'}, {"D_BAS_INSERTU", 'U'}, {"D_BAS_INSERTB", 'B'},
        {"D_BAS_INSERTA", 'A'}, {"D_BAS_INSERTD", 'D'}, {"D_BAS_INSERTS", 'S'}, {"D_BAS_INSERTP", 'P'},
        {"D_BAS_INSERTT", 'T'}};
    char kind = '\0';
    std::string id;
    for (const auto& [name, letter] : saves)
        if (key == name)
            kind = letter;
    if (kind == 'U') {
        kind = StrToInt64Def(argText(args, "@isclient"), 0) != 0 ? 'C' : 'U';
        if (UpperCase(argText(args, "@kind")) == "E")
            id = argText(args, "@ID");
    } else if (key == "D_BASEDELETE") {
        const std::string mode = UpperCase(argText(args, "@cMode"));
        kind = mode.empty() ? '?' : mode[0];
        if (kind == 'U' || kind == 'C')
            id = argText(args, "@szID");
    }
    if (!id.empty()) {
        const Variant client = s.scalar("select IsClient from d_Utype where Id = ?", {Variant(id)});
        if (!client.isEmptyOrNull())
            kind = client.toInt64() != 0 ? 'C' : 'U';
    }
    if (kind && BaseKindFunction(kind).empty())
        kind = '?';   // an unknown kind: only with every right
    return kind;
}
} // namespace

// Making a chief accountant is a chief accountant's alone: a member of the
// system group, who holds every other right, makes none either (he would
// make himself one, keep every right once taken out of the group, and
// clear the others' passwords), whether his call or a text of his names the
// procedure.
void TKarstServer::checkChiefAccountantMade(const std::string& key, const std::string& procedureName,
                                            const std::vector<std::pair<std::string, Variant>>& args)
{
    const TOperatorRights* r = rightsNow();
    if (key != "D_ADDLOGINUSER" || !r || r->manager)
        return;
    // The mode as the procedure takes it (a text may give it by position).
    std::string mode = argText(args, "@cMode");
    if (const auto bound = boundArguments(key, args))
        for (const auto& p : *bound)
            if (SameText(p.name, "@cMode"))
                mode = p.value.isEmptyOrNull() ? std::string() : Trim(p.value.toString());
    if (UpperCase(mode) == "S")
        refuse(ChiefAccountantOnlyText, procedureName);
}

void TKarstServer::checkProcedureRight(const std::string& procedureName,
                                       const std::vector<std::pair<std::string, Variant>>& args, bool fromText)
{
    checkProcedureNeed(procedureName, args, fromText);
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    checkChiefAccountantMade(key, procedureName, args);
    checkOperatorArg(key, procedureName, args, fromText);
    checkOpenWritingMode(key, procedureName, args);
}

// A procedure a client text names: its need as a call without arguments
// shows it, and the operator it records as the text names him.
void TKarstServer::checkTextProcedure(const std::string& procedureName,
                                      const std::vector<std::pair<std::string, Variant>>& args)
{
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    // The settings windows store their options in one text: an option is
    // decided by the name the text gives it, as the procedure takes it.
    if (key == "D_SET_SYSTEMDATA") {
        const TOperatorRights* r = rightsNow();
        if (!r || r->all)
            return;
        const auto bound = boundArguments(key, args);
        std::string name;
        if (bound)
            for (const auto& p : *bound)
                if (SameText(p.name, "@szName"))
                    name = p.value.isEmptyOrNull() ? std::string() : Trim(p.value.toString());
        if (name.empty())
            refuse(NoRightText(Trim(procedureName)), procedureName);
        if (SameText(name, AutomaticBackupDateName)) {
            checkAutomaticBackupDate(procedureName);
            return;
        }
        if (const std::string_view f = SystemValueFunctionOf(name); !f.empty())
            needFunction(f, procedureName);
        return;
    }
    checkProcedureNeed(procedureName, {}, true);
    checkChiefAccountantMade(key, procedureName, args);
    checkOperatorArg(key, procedureName, args, true);
    // The rules window writes its rules in one text.
    checkOpenWritingMode(key, procedureName, args);
}

void TKarstServer::checkProcedureNeed(const std::string& procedureName,
                                      const std::vector<std::pair<std::string, Variant>>& args, bool fromText)
{
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    // Named in a text, a password check would pass the throttle: no wait
    // after a wrong guess, no bound on the memory-hard checks at once, no
    // line in the log.
    if (fromText && IsPasswordProcedure(key))
        throw ERightRefused(PasswordInTextText);
    const TOperatorRights* r = rightsNow();
    if (!r)
        return;
    const TProcedureNeed* need = ProcedureNeedOf(key);
    if (!need) {
        // A procedure the table does not name: an operator with every right.
        if (!r->all)
            refuse(NoRightText(Trim(procedureName)), procedureName);
        return;
    }
    switch (need->kind) {
    case TProcedureNeed::Open:
        return;
    case TProcedureNeed::ServerOnly:
        if (r->all)
            return;
        throw ERightRefused("过程【" + Trim(procedureName) + "】只能由服务器在保存单据或凭证时调用。");
    case TProcedureNeed::AnyOf: {
        if (!r->HoldsAny(need->functions))
            refuse(NoRightText(need->functions.empty() ? std::string_view(key) : need->functions.front()), procedureName);
        // The draft list deletes a draft as its bill window changes it: his
        // own, or another maker's with 允许修改他人草稿 or as its approver.
        // Named in a text, whose draft is not known here: only with the
        // right to change every draft.
        if (key == "D_JXC_DELDRAFT") {
            if (fromText)
                needFunction(OthersDraftsFunction, procedureName);
            else
                checkBillRight(session(), numberArg(args, "@BilID").value_or(0), "d_Bilndx", false, true);
        }
        // A copy reads the bill copied, as opening it does (another maker's
        // draft with 允许修改他人草稿 or as its approver), and makes a new
        // draft of its type, as saving one does: only with that type's
        // function. Named in a text, whose bill is not known here: only
        // with every right.
        if (key == "D_JXC_COPYTODRAFT" && !r->all) {
            if (fromText)
                refuse(NoRightText(Trim(procedureName)), procedureName);
            const long long source = numberArg(args, "@SourceBilId").value_or(0);
            checkBillRight(session(), source, "d_Bilndx", false, true);
            const Variant type = session().scalar("select t.Name from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType"
                                                  " where b.BilId = ?",
                                                  {Variant(source)});
            if (!type.isEmptyOrNull())
                needFunction(Trim(type.toString()), procedureName);
        }
        // A statement's formulas are taken from its own save area by its own
        // window: the statement the call names, and no other area's lines.
        if (key == "D_CW_SAVEFORMAL" && !r->all) {
            if (fromText)
                refuse(NoRightText(Trim(procedureName)), procedureName);
            const long long set = numberArg(args, "@NewMid").value_or(0);
            const std::string_view f = set >= 1 && set <= 3 ? StatementFunction("BGC"[set - 1]) : std::string_view();
            if (f.empty() || numberArg(args, "@Mid").value_or(0) != -100 * set)
                refuse(NoRightText(Trim(procedureName)), procedureName);
            needFunction(f, procedureName);
        }
        if (const TSideNeed* sides = ProcedureSidesOf(key); sides && !r->all) {
            // Named in a text, its side is the text's: only with every right.
            if (fromText)
                refuse(NoRightText(Trim(procedureName)), procedureName);
            if (const std::optional<bool> sale = saleSideOf(key, args)) {
                const auto& functions = *sale ? sides->sales : sides->purchases;
                if (std::none_of(functions.begin(), functions.end(), [r](std::string_view f) { return r->Holds(f); }))
                    refuse(NoRightText(functions.front()), procedureName);
            }
        }
        // A procedure with writing modes: named in a text (whose arguments
        // are the text's) only with every right; called, a writing mode
        // needs its own function.
        if (r->all || !ProcedureModeNeedsOf(key))
            return;
        if (fromText)
            refuse(NoRightText(Trim(procedureName)), procedureName);
        if (const TModeNeed* mode = writingModeOf(key, args)) {
            if (!holdsWritingMode(*r, *mode))
                refuse(NoRightText(mode->functions.front()), procedureName);
        }
        return;
    }
    case TProcedureNeed::Special:
        break;
    }
    // The server's own lines of the event log ("W") are the server's, for
    // everybody; an entry a workstation writes names the operator logged in
    // (the procedure sees to it), reading and clearing are 系统日志's.
    const std::string eventLogMode = key == "D_GETEVENTLOG" ? UpperCase(argText(args, "@MODE")) : std::string();
    if (eventLogMode == "W")
        throw ERightRefused("系统日志中服务器记下的操作记录不能由客户端写入。");
    if (r->all)
        return;
    // Named in a text, its arguments are the text's: only with every right.
    if (fromText)
        refuse(NoRightText(Trim(procedureName)), procedureName);
    Session& s = session();
    if (key == "D_GETEVENTLOG") {
        if (eventLogMode == "S" || eventLogMode == "D")
            needFunction(EventLogFunction, procedureName);
        return;
    }
    if (key == "D_CHANGEPASSWORD") {
        // A password is its owner's (who gives the old one) or 权限管理's.
        if (!SameText(argText(args, "@szOperatorID"), r->operatorId))
            needFunction(RightsAdminFunction, procedureName);
        return;
    }
    if (key == "D_SET_SYSTEMDATA") {
        if (SameText(Trim(argText(args, "@szName")), AutomaticBackupDateName)) {
            checkAutomaticBackupDate(procedureName);
            return;
        }
        const std::string_view f = SystemValueFunctionOf(argText(args, "@szName"));
        if (!f.empty())
            needFunction(f, procedureName);
        return;
    }
    if (key == "D_ADDLOGINUSER") {
        // Its chief accountant's mode: checkChiefAccountantMade.
        needFunction(RightsAdminFunction, procedureName);
        return;
    }
    if (key == "D_LOADBIL") {
        const long long id = StrToInt64Def(argText(args, "@BilId"), 0);
        const long long type = StrToInt64Def(argText(args, "@Biltype"), 0);
        checkBillRight(s, id, type == 1 || type == 11 ? "d_Order" : "d_Bilndx", false, true);
        return;
    }
    if (key == "D_GD_ADDFIXKIND") {
        // The entries of the three fixed-asset lists: the list's own
        // function, with the detail of its 增加 (a new entry, @ID 0) or 修改
        // button.
        const std::string mode = UpperCase(argText(args, "@Mode"));
        const std::string_view f =
            mode == "1" || mode == "2" || mode == "3" ? BaseKindFunction(mode[0]) : std::string_view();
        if (f.empty())
            refuse(NoRightText(Trim(procedureName)), procedureName);
        needDetail(f, StrToInt64Def(argText(args, "@ID"), 0) == 0 ? AddRecordDetail : EditRecordDetail, procedureName);
        return;
    }
    if (key == "D_LINKMANINSERT" || key == "D_LINKMANEDIT") {
        // A partner's contacts are kept from his record dialog opened to
        // change him: his own side's function with its 修改.
        const Variant unit = key == "D_LINKMANINSERT"
                                 ? Variant(argText(args, "@Uid"))
                                 : s.scalar("select Uid from d_LinkMan where Id = ?",
                                            {Variant(StrToInt64Def(argText(args, "@id"), 0))});
        const Variant client = s.scalar("select IsClient from d_Utype where Id = ?", {Variant(Trim(unit.toString()))});
        if (!client.isEmptyOrNull()) {
            needDetail(BaseKindFunction(client.toInt64() != 0 ? 'C' : 'U'), EditRecordDetail, procedureName);
            return;
        }
        // No such partner or contact (the procedure refuses it): either side.
        if (!r->HoldsDetail(BaseKindFunction('C'), EditRecordDetail))
            needDetail(BaseKindFunction('U'), EditRecordDetail, procedureName);
        return;
    }
    if (key == "D_GETFILE") {
        // A message's attachment is its sender's and receiver's (the
        // procedure sees to it); a base record's file is read by who holds
        // the record's list, as it is written (uRights.cpp).
        const Variant kind = s.scalar("select Kind from d_File where Rec = ?",
                                      {Variant(StrToInt64Def(argText(args, "@Rec"), 0))});
        if (kind.isEmptyOrNull() || SameText(Trim(kind.toString()), "Message"))
            return;
        const std::string_view f = BaseKindFunction(FileOwnerKind(Trim(kind.toString())));
        if (f.empty())
            refuse(NoRightText(Trim(procedureName)), procedureName);
        needFunction(f, procedureName);
        return;
    }
    if (const char kind = baseRecordKind(s, key, args)) {
        // A base record: its own kind's function, with the detail of the
        // list's button that makes the call.
        const std::string_view f = BaseKindFunction(kind);
        if (f.empty())
            refuse(NoRightText(Trim(procedureName)), procedureName);
        if (key == "D_BASEDELETE")
            needDetail(f, DeleteRecordDetail, procedureName);
        else if (UpperCase(argText(args, "@kind")) == "E")
            needDetail(f, EditRecordDetail, procedureName);
        else if (!r->HoldsDetail(f, AddRecordDetail) && !r->HoldsDetail(f, AddChildRecordDetail))
            refuse(NoRightText(f), procedureName);
        return;
    }
    if (key == "D_SELECTBIL") {
        // The picker of a bill window lists the bills of its own type
        // (单据查找) or those its bills are made from (选单: purchases from
        // purchase orders, purchase returns from purchases, and the same on
        // the sales side): the function of the type listed or of the type
        // made from it.
        const long long type = StrToInt64Def(argText(args, "@Biltype"), 0);
        const bool madeFrom = type == 1 || type == 2 || type == 11 || type == 12;
        std::string first;
        for (const long long t : {type, madeFrom ? type + 1 : 0LL}) {
            if (t <= 0)
                continue;
            const Variant name = s.scalar("select Name from d_Biltype where Biltype = ?", {Variant(t)});
            if (name.isEmptyOrNull())
                continue;
            const std::string function = Trim(name.toString());
            if (r->Holds(function))
                return;
            if (first.empty())
                first = function;
        }
        refuse(NoRightText(first.empty() ? Trim(procedureName) : first), procedureName);
    }
    if (key == "D_CW_CREATEACCOUNTAGINRED" || key == "D_CW_DELACCOUNT") {
        needDetail(VoucherFunction, key == "D_CW_DELACCOUNT" ? DeleteVoucherDetail : RedBillDetail, procedureName);
        return;
    }
    if (key == "D_CREATEREDBIL") {
        const long long id = StrToInt64Def(argText(args, "@nBilID"), 0);
        const Variant name = s.scalar("select t.Name from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType"
                                      " where b.BilId = ?",
                                      {Variant(id)});
        if (!name.isEmptyOrNull())
            needDetail(Trim(name.toString()), RedBillDetail, procedureName);
        return;
    }
    if (!r->all)
        refuse(NoRightText(Trim(procedureName)), procedureName);
}

// A step of the books is recorded in the name of the operator logged in:
// whoever makes the call, he may not audit, sign, post or make a voucher
// in another's name (a call naming no one records no one; the procedures
// that need a name refuse it). Named in a text, the name cannot be read
// from the call: refused, but for the procedures the windows name in their
// own texts, whose arguments are checked as a call's.
void TKarstServer::checkOperatorArg(const std::string& key, const std::string& procedureName,
                                    const std::vector<std::pair<std::string, Variant>>& args, bool fromText)
{
    const TOperatorArg* arg = OperatorArgOf(key);
    if (!arg || !rightsNow())
        return;
    const TLogin* login = currentLogin();
    if (!login)
        return;
    if (fromText && !arg->namedInTexts)
        throw ERightRefused("过程【" + Trim(procedureName) + "】记下操作员，只能由其窗口调用。");
    if (!arg->modeParam.empty() && !inMode(args, arg->modeParam, {}, arg->numbers))
        return;
    const std::string named = argText(args, arg->param);
    if (!named.empty() && named != login->operatorId)
        throw ERightRefused("只能以登录的操作员本人的名义调用过程【" + Trim(procedureName) + "】。");
}

void TKarstServer::nameUnnamedOperator(const std::string& procedureName,
                                       std::vector<std::pair<std::string, Variant>>& args) const
{
    const TOperatorArg* arg = OperatorArgOf(karst::sql::ProcedureRegistry::normalizeName(procedureName));
    const TLogin* login = arg && arg->loginWhenUnnamed ? currentLogin() : nullptr;
    if (!login || !argText(args, arg->param).empty())
        return;
    for (auto& [name, value] : args)
        if (SameText(name, arg->param)) {
            value = Variant(login->operatorId);
            return;
        }
    args.emplace_back(std::string(arg->param), Variant(login->operatorId));
}

// A bill of the index `table` by id: for a new one its type's function
// (with the save detail when it is posted, or is an order); for a stored draft of another
// maker, 允许修改他人草稿 or a place among the bill type's approvers.
void TKarstServer::checkBillRight(Session& s, long long bilId, const char* table, bool post, bool existing)
{
    const TOperatorRights* r = rightsNow();
    if (!r || r->all || bilId <= 0)
        return;
    const karst::sql::ResultSet rows = s.query(std::string("select * from ") + table + " where BilId = ?", {Variant(bilId)});
    if (rows.empty())
        return;
    auto field = [&rows](std::string_view name) -> Variant {
        const int i = rows.columnIndex(name);
        return i < 0 ? Variant() : rows.rows[0][static_cast<std::size_t>(i)];
    };
    const Variant type = field("BilType");
    Variant name;
    if (!type.isEmptyOrNull())
        name = s.scalar("select Name from d_Biltype where Biltype = ?", {type});
    const std::string function =
        name.isEmptyOrNull() ? "单据类型" + (type.isEmptyOrNull() ? std::string("?") : type.toString()) : Trim(name.toString());
    if (!existing) {
        // A new bill: its type's function, and to post it its save detail.
        if (post)
            needDetail(function, SaveBillDetail, "SaveBil");
        else
            needFunction(function, "SaveBil");
        return;
    }
    const Variant inputId = field("InputId");
    const Variant draftState = field("Draft");
    const std::string maker = inputId.isEmptyOrNull() ? std::string() : Trim(inputId.toString());
    const long long draft = draftState.isEmptyOrNull() ? 0 : draftState.toInt64();
    if (draft == 2)
        return;   // a posted bill is read by whoever may open it
    if (maker.empty() || maker == r->operatorId || r->Holds(OthersDraftsFunction))
        return;
    // An approver of the bill type reads and signs the bills to approve.
    bool approver = false;
    try {
        approver = !type.isEmptyOrNull() &&
                   !s.scalar("select 1 from d_Bilcheck where Biltype = ? and Eid = ?", {type, Variant(r->operatorId)})
                        .isEmptyOrNull();
    } catch (const karst::sql::SqlError&) {
        approver = false;   // a set without approval levels has no approvers
    }
    if (!approver)
        refuse(NoRightText(OthersDraftsFunction), "SaveBil");
}

namespace {
constexpr std::string_view BillNameColumns[] = {"InputId", "InputId1", "InputId2", "InputId3", "InputId4"};
}

// The columns of the names, as a select list.
std::string TKarstServer::columnList(const std::vector<TRecordedName>& names)
{
    std::string columns;
    for (const TRecordedName& n : names)
        columns += (columns.empty() ? "" : ", ") + std::string(n.column);
    return columns;
}

// The maker and approvals of a bill: each the operator logged in, or what
// the stored draft `draftId` (0: none) held, which an edit of the draft
// keeps.
std::vector<TKarstServer::TRecordedName> TKarstServer::storedNames(Session& s, long long draftId)
{
    std::vector<TRecordedName> names;
    for (std::string_view c : BillNameColumns)
        names.push_back({c});
    if (draftId <= 0 || !rightsNow() || !currentLogin())
        return names;
    karst::sql::ResultSet row;
    try {
        row = s.query("select " + columnList(names) + " from d_Bilndx where BilId = ? and Draft = 3", {Variant(draftId)});
    } catch (const karst::sql::SqlError&) {
        return names;   // a set whose bills record no operators
    }
    if (!row.empty())
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i].kept = row.rows[0][i].isEmptyOrNull() ? std::string() : row.rows[0][i].toString();
    return names;
}

// A header saved by a workstation records no operator but the one logged in
// (where he may stand) and the names its stored draft already held: the
// texts that wrote it are the workstation's, so whatever they name, another
// operator as maker or approver, or a voucher stored audited or posted, is
// refused. An empty name records no one.
void TKarstServer::checkRecordedNames(Session& s, const char* table, long long id, const std::vector<TRecordedName>& names)
{
    if (!rightsNow() || id <= 0)
        return;
    const TLogin* login = currentLogin();
    if (!login)
        return;
    karst::sql::ResultSet row;
    try {
        row = s.query("select " + columnList(names) + " from " + table + " where BilId = ?", {Variant(id)});
    } catch (const karst::sql::SqlError&) {
        return;   // a set whose headers record no operators
    }
    if (row.empty())
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Variant& v = row.rows[0][i];
        const std::string named = v.isEmptyOrNull() ? std::string() : v.toString();
        if (named.empty() || (names[i].mayBeLogin && named == login->operatorId) ||
            (!names[i].kept.empty() && named == names[i].kept))
            continue;
        throw ERightRefused("只能以登录的操作员本人的名义保存单据和凭证：不能记下其他操作员为制单人或审核人，"
                            "凭证保存时也不能记下审核、出纳签字或记账。");
    }
}

namespace {
// Whether the employee signs bills of the type at that review level.
bool approvesLevel(Session& s, const Variant& billType, long long level, const std::string& eid)
{
    return !s.scalar("select 1 from d_Bilcheck where Biltype = ? and Level = ? and Eid = ?",
                     {billType, Variant(level), Variant(eid)})
                .isEmptyOrNull();
}
} // namespace

void TKarstServer::checkSignedBills(long long id) const
{
    if (!policy_)
        return;
    for (long long signedId : policy_->SignedBills())
        if (signedId != id)
            throw ERightRefused(SignatureOutsideSaveText);
}

// Graded review (switch 40): a bill type with n review levels is posted
// only once levels 2 to n are signed, and a level is signed only by one of
// its approvers in 单据审核设置. A signature the stored draft already held
// stays whoever saves (the maker saving it again signs nothing himself);
// the bill is posted with it only when it is the signature of an approver
// of the bill's type at that level: that of a draft whose type was changed,
// or that is posted as a bill of another type, approved nothing of this
// type. The window asks the same before it saves, and the server holds it
// for every workstation. A signature is withdrawn only by an approver of
// its level, as the window lets only them clear its label: a save from a
// window opened before another approver signed shows that level empty
// without the operator having cleared it, and the signature is kept, so
// that two approvers signing the same draft at once both keep theirs.
// What the approvers of a draft approve: its partner and warehouses and
// each line's goods or account, warehouses, batch, unit, quantity, prices,
// amounts, discount, tax and gift mark, in an order of their own (the
// memos, dates and figures the post works out are not theirs).
std::string TKarstServer::reviewedContent(Session& s, long long id)
{
    if (id <= 0)
        return {};
    std::string content;
    karst::sql::ResultSet head, lines;
    try {
        head = s.query("select Uid, Sid, Sid2 from d_Bilndx where BilId = ?", {Variant(id)});
        lines = s.query("select Gid, Bid, Sid, Sid2, Block, unit, Kind, largess, Num, Price, Amount, Discount,"
                        " DiscountPrice, DiscountAmount, Tax, TaxPrice, TaxAmount from d_BakDly where Bilid = ?",
                        {Variant(id)});
    } catch (const karst::sql::SqlError&) {
        return {};   // a set without drafts
    }
    for (const auto& row : head.rows)
        for (const Variant& v : row)
            content += Trim(v.toString()) + "|";
    std::vector<std::string> texts;
    for (const auto& row : lines.rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c < 8) {
                line += Trim(row[c].toString());
            } else {
                char figure[64];
                std::snprintf(figure, sizeof figure, "%.4f", row[c].isEmptyOrNull() ? 0.0 : row[c].toDouble());
                line += std::string(figure) == "-0.0000" ? "0.0000" : figure;
            }
            line += "|";
        }
        texts.push_back(std::move(line));
    }
    std::sort(texts.begin(), texts.end());
    for (const std::string& t : texts)
        content += "\n" + t;
    return content;
}

void TKarstServer::checkReviewSignatures(Session& s, long long id, const std::vector<TRecordedName>& names, bool posting,
                                         const std::string& reviewedBefore)
{
    if (!rightsNow() || id <= 0 || !currentLogin())
        return;
    karst::sql::ResultSet row;
    try {
        if (s.scalar("select Stats from d_SystemCon where ConId = 40").toInt64() == 0)
            return;
        row = s.query("select b.BilType, coalesce(t.Name, ''), coalesce(t.Inputn, 1), " + columnList(names) +
                          " from d_Bilndx b left join d_Biltype t on t.Biltype = b.BilType where b.BilId = ?",
                      {Variant(id)});
    } catch (const karst::sql::SqlError&) {
        return;   // a set without graded review
    }
    if (row.empty())
        return;
    const auto& r = row.rows[0];
    const long long type = r[0].toInt64();
    const std::string typeName = r[1].toString();
    const long long levels = r[2].isEmptyOrNull() ? 1 : r[2].toInt64();
    // `reviewedBefore` is what the stored draft held (empty: no draft).
    const bool contentChanged = !reviewedBefore.empty() && reviewedContent(s, id) != reviewedBefore;
    for (std::size_t i = 1; i < names.size() && i <= 4; ++i) {
        const Variant& v = r[3 + i];
        std::string signedBy = v.isEmptyOrNull() ? std::string() : Trim(v.toString());
        const long long level = static_cast<long long>(i) + 1;
        const std::string keptBy = Trim(names[i].kept);
        if (contentChanged && !keptBy.empty() && (signedBy.empty() || signedBy == keptBy) &&
            keptBy != currentLogin()->operatorId) {
            // Lines changed since this approver signed: he approved other
            // lines, and his signature goes (his own, an approver saving his
            // change, stays).
            s.exec("update d_Bilndx set " + std::string(names[i].column) + " = '' where BilId = ?", {Variant(id)});
            if (posting && level <= levels)
                throw ERightRefused("[" + typeName + "]的草稿在第" + std::to_string(level) +
                                    "级审核之后改动过，这一级的审核签名已失效，不能过账，请重新审核！");
            continue;
        }
        if (signedBy.empty() && !Trim(names[i].kept).empty() &&
            !approvesLevel(s, Variant(type), level, currentLogin()->operatorId)) {
            s.exec("update d_Bilndx set " + std::string(names[i].column) + " = ? where BilId = ?",
                   {Variant(names[i].kept), Variant(id)});
            continue;
        }
        if (signedBy.empty()) {
            if (posting && level <= levels)
                throw ERightRefused(typeName + "采用的分级审核，分级审核还没完成不能过账，只能存为草稿，进行审核后再过帐！");
            continue;
        }
        const bool kept = signedBy == Trim(names[i].kept);
        if (kept && (!posting || level > levels))
            continue;
        if (approvesLevel(s, Variant(type), level, signedBy))
            continue;
        if (kept)
            throw ERightRefused("[" + typeName + "]第" + std::to_string(level) +
                                "级的审核签名不是这一级审核人的签名，不能过账，请重新审核！");
        throw ERightRefused("你没有[" + typeName + "]这一级的审核权限！");
    }
}

// An entry a workstation writes to the event log names the operator logged
// in, whatever id and name its call gives, and stands at the server's time,
// whatever its clock says (the log reads in the order things were done, on
// the server's lines as on the workstations').
void TKarstServer::nameEventLogEntry(const std::string& procedureName,
                                     std::vector<std::pair<std::string, Variant>>& args) const
{
    if (procedureKey(Variant(procedureName)) != "D_GETEVENTLOG")
        return;
    const std::string mode = UpperCase(argText(args, "@MODE"));
    const TLogin* login = currentLogin();
    if (mode == "S" || mode == "D" || !login)
        return;
    const std::string name = login->operatorName.empty() ? login->operatorId : login->operatorName;
    bool eid = false, employee = false, date = false;
    for (auto& [param, value] : args) {
        if (SameText(param, "@Date")) {
            value = Variant(nowText());
            date = true;
        } else if (SameText(param, "@EID")) {
            value = Variant(login->operatorId);
            eid = true;
        } else if (SameText(param, "@Employee")) {
            value = Variant(name);
            employee = true;
        }
    }
    if (!eid)
        args.emplace_back("@EID", Variant(login->operatorId));
    if (!employee)
        args.emplace_back("@Employee", Variant(name));
    if (!date)
        args.emplace_back("@Date", Variant(nowText()));
}

void TKarstServer::trail(const std::string& call, const std::string& outcome)
{
    trailed_ = true;
    const TLogin* login = currentLogin();
    const std::string op = login ? login->operatorId : std::string("-");
    const std::string host = PeerHost(peerAddress_, "in-process");
    const std::string database = session_ ? session_->currentDatabase() : std::string();
    logLine("set \"" + LogSafe(database) + "\" operator \"" + LogSafe(op) + "\" workstation \"" + LogSafe(workstation_) +
            "\" from " + peerAddress_ + ": " + LogSafe(call) + ": " + LogSafe(outcome));
    if (!session_ || inMaster() || !login)
        return;
    // The client's @@identity stays that of its own last row.
    const std::int64_t identity = session_->lastIdentity();
    struct IdentityBack {
        Session& s;
        std::int64_t id;
        ~IdentityBack() { s.setLastIdentity(id); }
    } back{*session_, identity};
    try {
        session_->exec("insert into d_EventLog (Mode, LogDate, Computer, Eid, Event, Employee) values (?, ?, ?, ?, ?, ?)",
                       {Variant("W"), Variant(nowText()), Variant(cut(LogSafe(workstation_) + " " + host, 50)),
                        Variant(op), Variant(cut(karst::database::EventLogText(call + "：" + outcome), 255)),
                        Variant(cut(login->operatorName.empty() ? op : login->operatorName, 50))});
    } catch (const std::exception& e) {
        logLine("the trail line could not be written in set \"" + LogSafe(database) + "\": " + LogSafe(e.what()));
    }
}

namespace {
// Costs an operator without 成本查看 does not see: Null in the rows and
// the output parameters.
void hideCosts(const std::vector<std::string_view>& columns, karst::sql::ProcResult& result)
{
    for (std::string_view name : columns) {
        if (name.front() == '@') {
            for (auto& p : result.params)
                if (SameText(p.name, name))
                    p.value = Variant::null();
            continue;
        }
        // "column/field=value": the column in the rows whose field holds
        // the value only.
        std::string_view field, value;
        if (const auto slash = name.find('/'); slash != std::string_view::npos) {
            const std::string_view rowTest = name.substr(slash + 1);
            name = name.substr(0, slash);
            const auto eq = rowTest.find('=');
            field = rowTest.substr(0, eq);
            value = eq == std::string_view::npos ? std::string_view() : rowTest.substr(eq + 1);
        }
        const bool prefix = name.back() == '*';
        if (prefix)
            name.remove_suffix(1);
        const auto& columns = result.resultSet.columns;
        std::size_t fieldAt = columns.size();
        for (std::size_t i = 0; i < columns.size() && !field.empty(); ++i)
            if (SameText(columns[i].name, field))
                fieldAt = i;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string_view column = columns[i].name;
            if (!(prefix ? column.size() >= name.size() && SameText(column.substr(0, name.size()), name)
                         : SameText(column, name)))
                continue;
            for (auto& row : result.resultSet.rows)
                // A row test whose field the rows lack masks every row.
                if (field.empty() || fieldAt >= columns.size() || SameText(Trim(row[fieldAt].toString()), value))
                    row[i] = Variant::null();
        }
    }
}

// The costs a call gives by the state of the books, beyond those of its
// kind (CostColumnsOf): the lines of a posted bill (d_LoadBil) carry the
// cost their posting worked out (the lines of a draft or an order, the cost
// typed on them); the opening consigned stock, once the books are started,
// shows none of its figures an operator without 成本查看 could not see in
// its window (its grid masks the cost, and of the goods taken in their
// amount as well; before the start he keys them, and its dialog shows
// them); the settlements of a bill by the side of the bill; the prices
// the bill windows take their lines' prices from, where the window neither
// posts nor keeps the price given (below).
std::vector<std::string_view> stateCostColumns(Session& s, const std::string& key,
                                               const std::vector<std::pair<std::string, Variant>>& args,
                                               int returnValue)
{
    if (key == "D_GETONECOSTPRICE") {
        // The issue cost ("G") prices the lines of the stock bills (a gain
        // posts at it, an assembly shares its cost by it) and the sale-cost
        // check weighs the sale price against it: the windows need it and
        // mask it themselves. The sale check ("C") needs only the answer:
        // the cost it gives, or the last purchase price it tells a doubtful
        // cost by, is shown to no one without the right; the stock a sale
        // goes beyond (-1) is no cost.
        if (SameText(Trim(argText(args, "@ckind")), "C") && returnValue != -1)
            return {"@Price"};
        return {};
    }
    if (key == "D_BILGOODSPRICE") {
        // The stock cost a transfer, an assembly or a loss is picked at:
        // their posting prices the lines at the cost of the issue (and the
        // window at the quantity), and a price-change transfer starts from
        // no price. A gain and a price adjustment post at the price picked.
        switch (StrToInt64Def(Trim(argText(args, "@biltype")), 0)) {
        case 21: case 22: case 23: case 25: case 28:
            return {"@Price"};
        default:
            return {};
        }
    }
    if (key == "D_LOADBIL") {
        if (UpperCase(argText(args, "@cMode")) != "D")
            return {};
        const long long type = StrToInt64Def(argText(args, "@Biltype"), 0);
        if (type == 1 || type == 11)
            return {};
        const Variant draft =
            s.scalar("select Draft from d_Bilndx where BilId = ?", {Variant(StrToInt64Def(argText(args, "@BilId"), 0))});
        if (draft.isEmptyOrNull() || draft.toInt64() != 2)
            return {};
        return {"COSTPRICE", "COSTAMOUNT"};
    }
    if (key == "D_GETINICOMMISSION") {
        if (Trim(s.scalar("select SValue from d_SystemData where SName = 'Iniover'").toString()) != "1")
            return {};
        if (StrToInt64Def(Trim(argText(args, "@type")), 0) == 2)
            return {"costAmount"};
        return {"taxAmount", "costAmount"};
    }
    if (key == "D_JXC_BALANCEDETAIL") {
        // What a purchase was paid and returned with, which the settlement
        // query of the purchases masks (that of the sales shows a sale's).
        const Variant type =
            s.scalar("select BilType from d_Bilndx where BilId = ?", {Variant(StrToInt64Def(argText(args, "@BilId"), 0))});
        switch (type.isEmptyOrNull() ? 0 : type.toInt64()) {
        case 11: case 12: case 13: case 14: case 53:
            return {};
        default:
            return {"Amount", "GatheringAmount"};
        }
    }
    return {};
}
} // namespace

namespace {
// What a call is made on, as its line in the trail names it: the bill of a
// red reversal, of a voucher made from it or of a draft's deletion, the
// voucher of a reversal or a deletion; empty for another call (or a bill
// or voucher that is not there).
std::string callSubject(Session& s, const std::string& key, const std::vector<std::pair<std::string, Variant>>& args)
{
    const bool bill = key == "D_CREATEREDBIL" || key == "D_CW_CREATEACCOUNT" || key == "D_JXC_DELDRAFT";
    const bool voucher = key == "D_CW_CREATEACCOUNTAGINRED" || key == "D_CW_DELACCOUNT";
    if (!bill && !voucher)
        return {};
    const Variant id(StrToInt64Def(argText(args, key == "D_JXC_DELDRAFT" ? "@BilID" : "@nBilID"), 0));
    karst::sql::ResultSet row;
    try {
        row = bill ? s.query("select coalesce(t.Name, ''), b.Number from d_Bilndx b"
                             " left join d_Biltype t on t.Biltype = b.BilType where b.BilId = ?",
                             {id})
                   : s.query("select v.period || '期 ' || coalesce(c.Name, '') || '-' || v.No from d_CW_Bilndx v"
                             " left join d_cw_CountType c on c.Id = v.counttype where v.BilId = ?",
                             {id});
    } catch (const karst::sql::SqlError&) {
        return {};
    }
    if (row.empty())
        return {};
    if (voucher)
        return " 凭证【" + Trim(row.rows[0][0].toString()) + "】";
    return " 单据【" + Trim(row.rows[0][0].toString()) + " " + Trim(row.rows[0][1].toString()) + "】";
}
} // namespace

karst::sql::ProcResult TKarstServer::callLogged(const std::string& procedureName,
                                                const std::vector<std::pair<std::string, Variant>>& args)
{
    karst::sql::ProcResult r = callTraced(procedureName, args);
    const TOperatorRights* rights = rightsNow();
    if (!rights)
        return r;
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    const auto arg = [&args](std::string_view name) { return argText(args, name); };
    for (const TPayColumn& pay : PayResultColumnsOf(key, arg))
        if (!rights->HoldsAny(*pay.functions))
            hideCosts({pay.column}, r);
    if (rights->Holds(CostViewFunction))
        return r;
    hideCosts(CostColumnsOf(key, arg), r);
    hideCosts(stateCostColumns(session(), key, args, r.returnValue), r);
    return r;
}

karst::sql::ProcResult TKarstServer::callTraced(const std::string& procedureName,
                                                const std::vector<std::pair<std::string, Variant>>& args)
{
    Session& s = session();
    const std::string key = karst::sql::ProcedureRegistry::normalizeName(procedureName);
    // The client's own entries in the event log are lines of the log
    // already; clearing it is not.
    const bool ownLogEntry = key == "D_GETEVENTLOG" && UpperCase(argText(args, "@MODE")) != "D";
    if (!rightsNow() || !writesProcedure(procedureName, args) || ownLogEntry)
        return s.callProcedure(procedureName, args);
    const TProcedureNeed* need = ProcedureNeedOf(key);
    const std::string call = "过程 " + Trim(procedureName) + callSubject(s, key, args);
    karst::sql::Transaction tx(s);
    try {
        karst::sql::ProcResult r = s.callProcedure(procedureName, args);
        trail(call, "返回 " + std::to_string(r.returnValue));
        tx.commit();
        if (need && need->changesRights)
            BumpRightsGeneration();
        return r;
    } catch (const std::exception& e) {
        if (tx.active())
            tx.rollback();
        trail(call, std::string("失败：") + e.what());
        throw;
    }
}
