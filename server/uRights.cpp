#include "uRights.h"
#include "uRightsMap.h"

#include "database/procedures/PostingProcedures.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <atomic>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using karst::sql::Session;

namespace {
std::atomic<std::uint64_t> generation{1};

using GuardTrigger = karst::sql::ClientTextPolicy::GuardTrigger;
using GuardNeeds = std::vector<std::pair<std::string, std::string>>;

// A guard on `table`: before `event`, a client text's write of the rows
// `when` names (empty: of every row) runs `body`.
GuardTrigger guardOn(const std::string& name, const char* event, const char* table, const std::string& when,
                     const std::string& body, GuardNeeds needs)
{
    return {name,
            "CREATE TEMP TRIGGER " + name + " BEFORE " + event + " ON main." + table + " WHEN karst_client_write()" +
                (when.empty() ? std::string() : " AND " + when) + " BEGIN " + body + " END",
            std::move(needs)};
}

std::string refusalOf(const std::string& text) { return "SELECT RAISE(ABORT, '" + text + "');"; }

// The three writes of rows, each with the rows it touches as `rows` of
// "NEW" or "OLD" names them: an insert its new row, a delete its old one,
// an update either.
template <class Rows>
std::vector<std::pair<const char*, std::string>> rowWrites(const Rows& rows)
{
    return {{"INSERT", rows("NEW")}, {"UPDATE", "(" + rows("OLD") + " OR " + rows("NEW") + ")"}, {"DELETE", rows("OLD")}};
}
} // namespace

bool TOperatorRights::Holds(std::string_view function) const
{
    if (all)
        return true;
    const auto it = functions.find(std::string(function));
    // Character 1 is the function itself; an empty text holds it as well.
    return it != functions.end() && (it->second.empty() || it->second[0] == '1');
}

bool TOperatorRights::HoldsAny(const std::vector<std::string_view>& functions) const
{
    for (std::string_view f : functions)
        if (Holds(f))
            return true;
    return false;
}

bool TOperatorRights::HoldsDetail(std::string_view function, int k) const
{
    if (all)
        return true;
    const auto it = functions.find(std::string(function));
    if (it == functions.end() || !Holds(function))
        return false;
    const std::string& d = it->second;
    // A text too short for the detail grants it, as the client reads it
    // (a right granted before the detail existed).
    return k <= 0 || static_cast<std::size_t>(k) >= d.size() || d[static_cast<std::size_t>(k)] == '1';
}

TOperatorRights ReadOperatorRights(Session& s, const std::string& operatorId)
{
    TOperatorRights r;
    r.operatorId = operatorId;
    if (operatorId == "00000") {
        r.all = true;
        r.manager = true;
        return r;
    }
    try {
        r.known = !s.scalar("select 1 from d_LoginUser where eid = ?", {Variant(operatorId)}).isEmptyOrNull();
        r.manager =
            !s.scalar("select 1 from d_LoginUser where eid = ? and IsManager = 1", {Variant(operatorId)}).isEmptyOrNull();
        r.all = r.manager || !s.scalar("select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId"
                                       " where u.Eid = ? and g.SysId = 1",
                                       {Variant(operatorId)})
                                  .isEmptyOrNull();
        if (r.all)
            return r;
        const karst::sql::ResultSet rows = s.query("select m.OnClick, r.Detail from d_Right r"
                                                   " join d_UserGroup u on u.GroupId = r.GroupId"
                                                   " join d_MenuList m on m.ModuleNo = r.ModuleNO"
                                                   " where u.Eid = ?",
                                                   {Variant(operatorId)});
        for (const auto& row : rows.rows) {
            const std::string name = Trim(row[0].toString());
            if (name.empty())
                continue;
            const std::string detail = row[1].isEmptyOrNull() ? std::string() : row[1].toString();
            auto [it, fresh] = r.functions.emplace(name, detail);
            if (!fresh) {
                // United over the groups: a right any group grants holds.
                std::string& d = it->second;
                if (d.empty() || detail.empty()) {
                    d.clear();
                    continue;
                }
                if (d.size() < detail.size())
                    d.resize(detail.size(), '0');
                for (std::size_t i = 0; i < detail.size(); ++i)
                    if (detail[i] == '1')
                        d[i] = '1';
            }
        }
    } catch (const std::exception&) {
        r.all = false;
        r.manager = false;
        r.functions.clear();   // a set without the rights tables grants nothing
    }
    return r;
}

std::uint64_t RightsGeneration()
{
    return generation.load(std::memory_order_acquire);
}

void BumpRightsGeneration()
{
    generation.fetch_add(1, std::memory_order_acq_rel);
}

std::string NoRightText(std::string_view function)
{
    return "没有【" + std::string(function) + "】的权限。";
}

const char* const CashierStartedText = "出纳账已启用，期初数据不能再修改！";

const char* const SignatureOutsideSaveText =
    "单据的审核签名只能由审核人本人记下，服务器拒绝了这条语句。";

namespace {
// What the signature guard asks holds() with, followed by the id of the
// bill it signs: not a function, the question whether a bill save's texts
// are running (which then sign that bill).
constexpr std::string_view SignsBillMark = "#signs-bill:";
// What it asks holds() with, followed by a name it signs with: whether
// that is the operator logged in.
constexpr std::string_view OperatorMark = "#is-operator:";
// What a guard asks holds() with, followed by a detail's number, ":" and a
// function: whether the operator holds the function with that detail (a
// base record's 增加, 修改 or 删除).
constexpr std::string_view DetailMark = "#detail:";
// The switches of d_SystemCon the numbering window (单据编号设置) writes.
constexpr std::string_view NumberingSwitches = "13, 48, 90";

// The question a guard asks karst_client_holds() for a function's detail.
std::string holdsDetail(std::string_view function, int detail)
{
    return "karst_client_holds('" + std::string(DetailMark) + std::to_string(detail) + ":" + std::string(function) + "')";
}

// The guards of a base record table written by a text: its rows (those
// `rows` of "NEW" or "OLD" keeps, every row when null) only with the
// detail of the list's button that would write them — 增加 or 增加下级 an
// insert, 修改 an update (of a row kept before or after), 删除 a delete.
void buttonGuards(std::vector<GuardTrigger>& t, const std::string& prefix, const char* table,
                  const std::function<std::string(const std::string&)>& rows, std::string_view function,
                  const GuardNeeds& needs)
{
    const std::string refusal = refusalOf(NoRightText(function));
    const auto kept = [&](const char* row) { return rows ? rows(row) + " AND " : std::string(); };
    t.push_back(guardOn(prefix + "INSERT", "INSERT", table,
                        kept("NEW") + "NOT " + holdsDetail(function, AddRecordDetail) + " AND NOT " +
                            holdsDetail(function, AddChildRecordDetail),
                        refusal, needs));
    t.push_back(guardOn(prefix + "UPDATE", "UPDATE", table,
                        (rows ? "(" + rows("OLD") + " OR " + rows("NEW") + ") AND " : std::string()) + "NOT " +
                            holdsDetail(function, EditRecordDetail),
                        refusal, needs));
    t.push_back(guardOn(prefix + "DELETE", "DELETE", table, kept("OLD") + "NOT " + holdsDetail(function, DeleteRecordDetail),
                        refusal, needs));
}
} // namespace

std::string TableRightText(std::string_view table)
{
    return "没有改写数据表【" + std::string(table) + "】的权限。";
}

std::string DerivedTableText(std::string_view table)
{
    return "账簿表【" + std::string(table) + "】只能由服务器的过账过程改写，服务器拒绝了这条语句。";
}

TRightsPolicy::TRightsPolicy(std::function<const TOperatorRights*()> rights,
                             std::function<std::uint64_t()> rightsGeneration,
                             std::function<void(std::string_view, const karst::sql::NamedValues&)> procedure)
    : rights_(std::move(rights)), rightsGeneration_(std::move(rightsGeneration)), procedure_(std::move(procedure))
{
}

bool TRightsPolicy::mayWrite(std::string_view table, std::string& refusal)
{
    const TOperatorRights* r = rights_();
    if (!r || tablesOpen_)
        return true;
    const TTableRule* rule = TableRuleOf(table);
    if (!rule) {
        if (r->all)
            return true;
        refusal = TableRightText(table);
        return false;
    }
    switch (rule->kind) {
    case TTableRule::Derived:
        refusal = DerivedTableText(table);
        return false;
    case TTableRule::Procedures:
        refusal = "数据表【" + std::string(table) + "】只能由服务器的过程改写，服务器拒绝了这条语句。";
        return false;
    case TTableRule::Rights:
        if (!r->Holds(RightsAdminFunction)) {
            refusal = NoRightText(RightsAdminFunction);
            return false;
        }
        if (!r->manager && SameText(table, "d_LoginUser")) {
            refusal = OperatorTableRightText;
            return false;
        }
        rightsTouched_ = true;
        return true;
    case TTableRule::Open:
        return true;
    case TTableRule::AnyOf:
        for (std::string_view f : rule->functions)
            if (r->Holds(f))
                return true;
        // A bill table is written by every bill type's function: which of
        // them the text was meant for is not known here.
        if (rule->refusalNamesTable)
            refusal = TableRightText(table);
        else
            refusal = NoRightText(rule->functions.empty() ? std::string_view(table) : rule->functions.front());
        return false;
    }
    return false;
}

bool TRightsPolicy::mayRead(std::string_view table, std::string_view column)
{
    if (!IsProtectedColumnTable(table))
        return true;
    const TOperatorRights* r = rights_();
    if (!r)
        return true;
    if (IsSecretColumn(table, column))
        return false;
    if (SameText(table, "d_EventLog"))
        return r->Holds(EventLogFunction);
    if (const auto* functions = PayColumnFunctions(table, column)) {
        for (std::string_view f : *functions)
            if (r->Holds(f))
                return true;
        return false;
    }
    return !IsCostColumn(table, column) || r->Holds(CostViewFunction);
}

void TRightsPolicy::checkProcedure(std::string_view procedure, const karst::sql::NamedValues& args)
{
    if (procedure_)
        procedure_(procedure, args);
    // A procedure that changes rights, named in a text, renews every
    // connection's rights as a text that writes the rights tables does.
    const TProcedureNeed* need = ProcedureNeedOf(karst::sql::ProcedureRegistry::normalizeName(procedure));
    if (need && need->changesRights)
        rightsTouched_ = true;
}

std::uint64_t TRightsPolicy::generation() const
{
    return (rightsGeneration_() << 20) + logins_;
}

std::string TRightsPolicy::clientOperator() const
{
    const TOperatorRights* r = rights_();
    if (!r || tablesOpen_ || r->Holds(OthersDraftsFunction))
        return {};
    return r->operatorId;
}

bool TRightsPolicy::holds(std::string_view function) const
{
    const TOperatorRights* r = rights_();
    if (function.substr(0, OperatorMark.size()) == OperatorMark)
        return !r || tablesOpen_ || Trim(std::string(function.substr(OperatorMark.size()))) == r->operatorId;
    if (function.substr(0, DetailMark.size()) == DetailMark) {
        const std::string_view asked = function.substr(DetailMark.size());
        const auto colon = asked.find(':');
        if (!r || tablesOpen_)
            return true;
        return colon != std::string_view::npos &&
               r->HoldsDetail(asked.substr(colon + 1), static_cast<int>(StrToInt64Def(asked.substr(0, colon), 0)));
    }
    if (function.substr(0, SignsBillMark.size()) == SignsBillMark) {
        if (!r || tablesOpen_)
            return true;
        if (!billSave_)
            return false;
        signedBills_.push_back(StrToInt64Def(function.substr(SignsBillMark.size()), 0));
        return true;
    }
    return !r || tablesOpen_ || r->Holds(function);
}

std::vector<karst::sql::ClientTextPolicy::GuardTrigger> TRightsPolicy::guardTriggers() const
{
    // A draft is another maker's to the operator a text is held to when he
    // neither made it nor approves its bill type: a text of his neither
    // changes nor deletes it, nor writes its lines (as the bill save
    // refuses him the draft).
    const auto others = [](const std::string& row) {
        return "karst_client_operator() IS NOT NULL AND " + row + ".Draft <> 2 AND trim(" + row +
               ".InputId) <> '' AND trim(" + row +
               ".InputId) <> karst_client_operator() AND NOT EXISTS (SELECT 1 FROM main.d_Bilcheck c"
               " WHERE c.Biltype = " + row + ".BilType AND c.Eid = karst_client_operator())";
    };
    const std::string raise = refusalOf(NoRightText(OthersDraftsFunction));
    const GuardNeeds needs = {{"d_Bilndx", "InputId"}, {"d_Bilndx", "Draft"}, {"d_Bilndx", "BilType"},
                              {"d_Bilcheck", "Biltype"}, {"d_Bilcheck", "Eid"},  {"d_BakDly", "Bilid"}};
    const auto line = [&others](const std::string& row) {
        return "EXISTS (SELECT 1 FROM main.d_Bilndx b WHERE b.BilId = " + row + ".Bilid AND " + others("b") + ")";
    };
    std::vector<GuardTrigger> t;
    // The pay of a month is written by the payroll's procedures, which keep
    // an allocated or closed month as it was; a client text writes only the
    // allocation ('-1') and payment ('-4') marks saved with their vouchers.
    const std::string payRaise = refusalOf("数据表【d_GZ_BaseSalary】只能由服务器的过程改写，服务器拒绝了这条语句。");
    for (const auto& [event, when] : std::vector<std::pair<const char*, std::string>>{
             {"INSERT", "CAST(NEW.Eid AS TEXT) NOT IN ('-1', '-4')"}, {"UPDATE", ""}, {"DELETE", ""}})
        t.push_back(guardOn(std::string("karst_pay_text_") + event, event, "d_GZ_BaseSalary", when, payRaise,
                            {{"d_GZ_BaseSalary", "Eid"}}));
    // A piece-rate record of a month that is allocated or closed makes pay
    // already booked: a text writes it no more than the procedure does.
    const auto lockedMonth = [](const std::string& row) {
        const std::string day = "substr(" + row + ".Date, 1, 10)";
        return "(" + day + " < (SELECT substr(m.StartDate, 1, 10) FROM main.d_MonthProc m WHERE m.period ="
               " (SELECT cast(SValue AS INTEGER) FROM main.d_SystemData WHERE SName = 'Period'))"
               " OR EXISTS (SELECT 1 FROM main.d_MonthProc m JOIN main.d_GZ_BaseSalary k ON k.Eid = '-1'"
               " AND k.PayItemId = '-1' AND k.Date = substr(m.StartDate, 1, 10) WHERE " + day +
               " BETWEEN substr(m.StartDate, 1, 10) AND substr(m.EndDate, 1, 10)))";
    };
    const std::string pieceRaise =
        refusalOf("已分配或已结账月份的计件记录只能由服务器的过程改写，服务器拒绝了这条语句。");
    for (const auto& [event, when] : rowWrites(lockedMonth))
        t.push_back(guardOn(std::string("karst_piece_text_") + event, event, "d_Gz_PieceRate", when, pieceRaise,
                            {{"d_Gz_PieceRate", "Date"}, {"d_MonthProc", "StartDate"}, {"d_SystemData", "SValue"},
                             {"d_GZ_BaseSalary", "Eid"}}));
    // A saved order is written once, by its save's text, and changed only by
    // the server: the posts and red reversals of the bills made from it
    // (the quantity executed, its completion), and the order query's
    // deletion and forced completion, which refuse an order that goods were
    // delivered against or that is complete. A client text neither changes
    // nor deletes an order or its lines, and the lines it writes are those
    // of the order it has just written, with nothing executed yet.
    const std::string orderRaise = refusalOf("已保存的订单只能由服务器的过程改写，服务器拒绝了这条语句。");
    for (const char* table : {"d_Order", "d_OrderDetail"})
        for (const char* event : {"UPDATE", "DELETE"})
            t.push_back(guardOn(std::string("karst_order_text_") + table + "_" + event, event, table, "", orderRaise,
                                {{table, ""}}));
    t.push_back(guardOn("karst_order_text_d_OrderDetail_INSERT", "INSERT", "d_OrderDetail",
                        "(coalesce(NEW.toNum, 0) <> 0 OR NEW.BilId IS NOT (SELECT max(o.BilId) FROM main.d_Order o))",
                        orderRaise, {{"d_OrderDetail", "toNum"}, {"d_OrderDetail", "BilId"}, {"d_Order", "BilId"}}));
    for (const char* event : {"UPDATE", "DELETE"})
        t.push_back(guardOn(std::string("karst_others_draft_") + event, event, "d_Bilndx", others("OLD"), raise, needs));
    for (const auto& [event, when] : rowWrites(line))
        t.push_back(guardOn(std::string("karst_others_draft_line_") + event, event, "d_BakDly", when, raise, needs));
    // A text signs a bill at a level only in the name of the operator
    // logged in, where he approves that level of the bill's type. Other
    // names stand on a bill only through the save of that bill, which keeps
    // the signatures its stored draft held and checks the rest: a save whose
    // texts sign another bill than its own so is refused (the save learns
    // from the guard's question which bills its texts signed). Clearing a
    // signature signs nothing. The guard runs after the row is written,
    // where a new header has its id.
    {
        std::string signs[2], own[2];
        GuardNeeds signatureNeeds = {{"d_Bilndx", "BilId"}, {"d_Bilndx", "BilType"}, {"d_Bilcheck", "Biltype"},
                                     {"d_Bilcheck", "Level"}, {"d_Bilcheck", "Eid"}};
        int level = 2;
        for (const char* c : {"InputId1", "InputId2", "InputId3", "InputId4"}) {
            const std::string column = std::string("NEW.") + c;
            // [0] an insert, [1] an update that signs the column.
            const std::string signing[2] = {"trim(coalesce(" + column + ", '')) <> ''",
                                            "(trim(coalesce(" + column + ", '')) <> '' AND " + column +
                                                " IS NOT OLD." + c + ")"};
            const std::string byApprover = "(karst_client_holds('" + std::string(OperatorMark) + "' || " + column +
                                           ") AND EXISTS (SELECT 1 FROM main.d_Bilcheck k WHERE k.Biltype = NEW.BilType"
                                           " AND k.Level = " + std::to_string(level++) + " AND k.Eid = " + column + "))";
            for (int i = 0; i < 2; ++i) {
                signs[i] += (signs[i].empty() ? "" : " OR ") + signing[i];
                own[i] += (own[i].empty() ? "(NOT " : " AND (NOT ") + signing[i] + " OR " + byApprover + ")";
            }
            signatureNeeds.emplace_back("d_Bilndx", c);
        }
        const std::pair<const char*, const char*> events[2] = {{"karst_bill_signature_INSERT", "INSERT"},
                                                               {"karst_bill_signature_UPDATE",
                                                                "UPDATE OF InputId1, InputId2, InputId3, InputId4"}};
        for (int i = 0; i < 2; ++i) {
            const std::string name = events[i].first;
            t.push_back({name,
                         "CREATE TEMP TRIGGER " + name + " AFTER " + events[i].second +
                             " ON main.d_Bilndx WHEN karst_client_write() AND CASE WHEN " + signs[i] + " THEN (CASE WHEN " +
                             own[i] + " THEN 0 ELSE NOT karst_client_holds('" + std::string(SignsBillMark) +
                             "' || NEW.BilId) END) ELSE 0 END BEGIN " + refusalOf(SignatureOutsideSaveText) + " END",
                         signatureNeeds});
        }
    }
    // The review levels of a bill type, and who approves them (d_Bilcheck,
    // uRightsMap.cpp), are 单据审核设置's; the numbering settings write the
    // same table's numbering columns. The number and name of a bill type,
    // which name the function its bills are held to, and the bill types
    // themselves are changed by none but who keeps the rights.
    {
        const GuardNeeds typeNeeds = {{"d_Biltype", "Biltype"},     {"d_Biltype", "Name"},       {"d_Biltype", "Inputn"},
                                      {"d_Biltype", "InputName1"}, {"d_Biltype", "InputName2"}, {"d_Biltype", "InputName3"},
                                      {"d_Biltype", "InputName4"}, {"d_Biltype", "InputName5"}};
        const auto lacks = [](std::string_view function) {
            return "NOT karst_client_holds('" + std::string(function) + "')";
        };
        t.push_back(guardOn("karst_bill_levels", "UPDATE OF Inputn, InputName1, InputName2, InputName3, InputName4, InputName5",
                            "d_Biltype", lacks(BillReviewSetFunction), refusalOf(NoRightText(BillReviewSetFunction)),
                            typeNeeds));
        const std::string keeper = refusalOf(NoRightText(RightsAdminFunction));
        t.push_back(guardOn("karst_bill_type_UPDATE", "UPDATE OF Biltype, Name", "d_Biltype",
                            "(NEW.Biltype IS NOT OLD.Biltype OR NEW.Name IS NOT OLD.Name) AND " + lacks(RightsAdminFunction),
                            keeper, typeNeeds));
        for (const char* event : {"INSERT", "DELETE"})
            t.push_back(guardOn(std::string("karst_bill_type_") + event, event, "d_Biltype", lacks(RightsAdminFunction),
                                keeper, typeNeeds));
    }
    // A posted bill's due date is the overdue list's: its 取消报警 clears it
    // with a text, which no other function's holder writes (a sale whose due
    // date was cleared or moved leaves the overdue list unseen).
    t.push_back(guardOn("karst_bill_due_date", "UPDATE OF GatheringDate", "d_Bilndx",
                        "OLD.Draft = 2 AND NEW.GatheringDate IS NOT OLD.GatheringDate AND NOT karst_client_holds('" +
                            std::string(OverdueListFunction) + "')",
                        refusalOf(NoRightText(OverdueListFunction)),
                        {{"d_Bilndx", "Draft"}, {"d_Bilndx", "GatheringDate"}}));
    // A voucher's cash-flow lock is its holder's: a text neither releases
    // nor takes over the lock another operator holds, nor locks a voucher
    // in another's name (the lock keeps the allocation of one voucher to
    // one operator at a time).
    {
        const std::string other = "(OLD.FlowLock <> 0 AND trim(coalesce(OLD.MoneyflowId, '')) <> ''"
                                  " AND trim(OLD.MoneyflowId) IS NOT karst_client_operator())";
        const std::string othersName = "(NEW.FlowLock <> 0 AND trim(coalesce(NEW.MoneyflowId, '')) IS NOT karst_client_operator())";
        t.push_back(guardOn("karst_flow_lock", "UPDATE OF FlowLock, MoneyflowId", "d_CW_Bilndx",
                            "karst_client_operator() IS NOT NULL AND (" + other + " OR " + othersName + ")",
                            refusalOf("该凭证已被其他操作员锁定！"),
                            {{"d_CW_Bilndx", "FlowLock"}, {"d_CW_Bilndx", "MoneyflowId"}}));
    }
    // A month's wages are allocated once and paid no further than they are
    // allocated: the pay windows check the month before they save their
    // voucher with its mark ('-1' allocated, '-4' paid), and two windows
    // that checked at once would both allocate it, or both pay it all. The
    // mark is checked as it is written, in the voucher's save.
    const GuardNeeds pay = {{"d_GZ_BaseSalary", "Eid"}, {"d_GZ_BaseSalary", "PayItemId"}, {"d_GZ_BaseSalary", "Date"},
                            {"d_GZ_BaseSalary", "Amount"}};
    const std::string allocated = "(SELECT a.Amount FROM main.d_GZ_BaseSalary a WHERE a.Eid = '-1' AND a.PayItemId = '-1'"
                                  " AND a.Date = NEW.Date)";
    for (const auto& [name, when, refusal] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"karst_wages_allocated", "NEW.Eid = '-1' AND NEW.PayItemId = '-1' AND " + allocated + " IS NOT NULL",
              "本月工资已经分配，只能查看费用分配凭证！"},
             {"karst_wages_overpaid",
              "NEW.Eid = '-4' AND NEW.Amount + coalesce((SELECT sum(p.Amount) FROM main.d_GZ_BaseSalary p"
              " WHERE p.Eid = '-4' AND p.Date = NEW.Date), 0) > coalesce(" + allocated + ", 0) + 0.005",
              "支付的工资大于应发工资总额！"}})
        t.push_back(guardOn(name, "INSERT", "d_GZ_BaseSalary", when, refusalOf(refusal), pay));
    // A payment or receipt re-settled by its window's own text is held to
    // the rule d_SaveGathering holds a settlement to, row by row as the text
    // writes them: the bills it lists may have been settled from another
    // workstation since the window showed them open.
    t.push_back(guardOn("karst_settlement_text", "INSERT", "d_Gathering",
                        karst::database::SettlementRefusedSql("NEW.BilId", "NEW.GatherBilId", "NEW.Amount", "main."),
                        refusalOf("结算金额不能大于未结算金额！"),
                        {{"d_Gathering", "GatherBilId"}, {"d_Bilndx", "RedOld"}, {"d_BilDetail", "Bid"},
                         {"d_cw_ralation", "sysid"}, {"d_view_VchBalance", "BalanceAmount"}}));
    // A message's attachment is written once, when it is stored; the
    // message procedures alone remove it. The files of a base record are
    // written by who holds the function of its list.
    const std::string attachment = refusalOf("短消息的附件只能由服务器的过程改写，服务器拒绝了这条语句。");
    t.push_back(guardOn("karst_message_file_UPDATE", "UPDATE", "d_File", "(OLD.Kind = 'Message' OR NEW.Kind = 'Message')",
                        attachment, {{"d_File", "Kind"}}));
    t.push_back(guardOn("karst_message_file_DELETE", "DELETE", "d_File", "OLD.Kind = 'Message'", attachment,
                        {{"d_File", "Kind"}}));
    // A file is attached to a record that is there: the deletion of a
    // record takes its files with it, and one attached after (from a list
    // opened before) belonged to nothing, shown nowhere and never removed.
    for (const auto& [kind, letter, owner] :
         {std::tuple{"d_Employee", 'E', "d_Employee"}, {"d_Department", 'D', "d_Department"},
          {"d_Client", 'C', "d_Utype"}, {"d_Supplier", 'U', "d_Utype"}}) {
        const std::string function(BaseKindFunction(letter));
        const auto ofKind = [kind = std::string(kind)](const std::string& row) { return row + ".Kind = '" + kind + "'"; };
        for (const auto& [event, rows] : rowWrites(ofKind))
            t.push_back(guardOn(std::string("karst_file_of_") + kind + "_" + event, event, "d_File",
                                rows + " AND NOT karst_client_holds('" + function + "')", refusalOf(NoRightText(function)),
                                {{"d_File", "Kind"}}));
        for (const char* event : {"INSERT", "UPDATE"})
            t.push_back(guardOn(std::string("karst_file_owner_") + kind + "_" + event, event, "d_File",
                                ofKind("NEW") + " AND NOT EXISTS (SELECT 1 FROM main." + owner + " o WHERE o.Id = NEW.Id)",
                                refusalOf("附件所属的记录已经不存在！"),
                                {{"d_File", "Kind"}, {"d_File", "Id"}, {owner, "Id"}}));
    }
    // The switches are 用户配置's; the numbering window keeps its own three
    // (unique numbers, and the other two of its page) as well.
    {
        const auto others = [](const std::string& row) {
            return "CAST(" + row + ".ConId AS INTEGER) NOT IN (" + std::string(NumberingSwitches) + ")";
        };
        for (const auto& [event, rows] : rowWrites(others))
            t.push_back(guardOn(std::string("karst_switch_") + event, event, "d_SystemCon",
                                rows + " AND NOT karst_client_holds('用户配置')", refusalOf(NoRightText("用户配置")),
                                {{"d_SystemCon", "ConId"}}));
    }
    // Suppliers and clients share one table, each side its own function's:
    // a text writes a partner (no window does) only with his side's
    // function and the detail of the list's button that would (增加 or
    // 增加下级, 修改, 删除), as the record dialogs' calls. A partner's
    // contacts are kept from his record dialog opened to change him: by the
    // list's delete and any other text, as by the contact dialog's
    // procedures (uRDBRights.cpp), only with his side's function and its
    // 修改. A contact of no partner stands on the suppliers' side.
    for (const auto& [letter, side] : {std::pair{'U', "= 0"}, std::pair{'C', "<> 0"}}) {
        const std::string function(BaseKindFunction(letter));
        const std::string refusal = refusalOf(NoRightText(function));
        const auto partner = [side = std::string(side)](const std::string& row) {
            return "coalesce(CAST(" + row + ".IsClient AS INTEGER), 0) " + side;
        };
        buttonGuards(t, std::string("karst_partner_") + letter + "_", "d_Utype", partner, function,
                     {{"d_Utype", "IsClient"}});
        const auto ofSide = [side = std::string(side)](const std::string& row) {
            return "coalesce((SELECT CAST(u.IsClient AS INTEGER) FROM main.d_Utype u WHERE u.Id = " + row + ".Uid), 0) " +
                   side;
        };
        for (const auto& [event, rows] : rowWrites(ofSide))
            t.push_back(guardOn(std::string("karst_contact_") + letter + "_" + event, event, "d_LinkMan",
                                rows + " AND NOT " + holdsDetail(function, EditRecordDetail), refusal,
                                {{"d_LinkMan", "Uid"}, {"d_Utype", "IsClient"}}));
    }
    // The other base records are written by a text (no window does) only
    // with their list's function and the detail of the button that would:
    // 增加 or 增加下级, 修改, 删除.
    for (const auto& [table, letter] : {std::pair{"d_Goods", 'G'}, std::pair{"d_Stock", 'S'}, std::pair{"d_Employee", 'E'},
                                        std::pair{"d_Department", 'D'}, std::pair{"d_Area", 'A'}, std::pair{"d_Brand", 'P'},
                                        std::pair{"d_Summary", 'T'}, std::pair{"d_Bursary", 'B'}}) {
        buttonGuards(t, std::string("karst_record_") + table + "_", table, nullptr, BaseKindFunction(letter),
                     {{table, ""}});
    }
    // Each statement's formulas, their lock and its archives are its own
    // window's: the formula set, the defaults and the save area of the
    // statement (1, -1, -100 for the balance sheet, and so on) and the
    // lines of an archive of its kind.
    for (const auto& [kind, set] : {std::pair{'B', 1}, std::pair{'G', 2}, std::pair{'C', 3}}) {
        const std::string function(StatementFunction(kind));
        const std::string refusal = refusalOf(NoRightText(function));
        const std::string letter(1, kind);
        const std::string n = std::to_string(set);
        const auto lines = [&](const std::string& row) {
            return "(" + row + ".Mid IN (" + n + ", -" + n + ", -" + n + "00) OR (" + row +
                   ".Mid > 3 AND EXISTS (SELECT 1 FROM main.d_CW_ReportMain m WHERE m.Id = " + row +
                   ".Mid AND upper(m.Kind) = '" + letter + "')))";
        };
        const auto heads = [&](const std::string& row) { return "upper(" + row + ".Kind) = '" + letter + "'"; };
        for (const auto& [event, rows] : rowWrites(lines))
            t.push_back(guardOn("karst_statement_lines_" + letter + "_" + event, event, "d_CW_ReportDetail",
                                rows + " AND NOT karst_client_holds('" + function + "')", refusal,
                                {{"d_CW_ReportDetail", "Mid"}, {"d_CW_ReportMain", "Kind"}}));
        for (const auto& [event, rows] : rowWrites(heads))
            t.push_back(guardOn("karst_statement_head_" + letter + "_" + event, event, "d_CW_ReportMain",
                                rows + " AND NOT karst_client_holds('" + function + "')", refusal,
                                {{"d_CW_ReportMain", "Kind"}}));
    }
    // The bank openings the cashier's books were started on stay as they
    // were: after the start a text writes none. The cash openings (type 0)
    // are the procedure's, which checks the account and refuses them after
    // the start as well.
    const std::string started = "coalesce((SELECT trim(SValue) FROM main.d_SystemData WHERE SName = 'CNStart'), '') <> '0'";
    const auto cash = [](const std::string& row) { return row + ".Type = 0"; };
    for (const auto& [event, rows] : rowWrites(cash))
        t.push_back(guardOn(std::string("karst_cash_opening_") + event, event, "d_cn_CashInit", "",
                            "SELECT RAISE(ABORT, '" + std::string(CashierStartedText) + "') WHERE " + started +
                                "; SELECT RAISE(ABORT, '现金期初只能由【现金期初录入】保存，服务器拒绝了这条语句。') WHERE " +
                                rows + ";",
                            {{"d_cn_CashInit", "Type"}, {"d_SystemData", "SName"}, {"d_SystemData", "SValue"}}));
    // The openings and balances of the partners and the accounts are the
    // books': written by the opening procedures and by posting, never by a
    // text of the partner or chart windows' holders (a text that changed
    // them moved a receivable or a ledger balance without a movement,
    // opening or voucher, so the books no longer agreed).
    const auto balances = [&t](const char* table, const std::vector<std::string>& columns, const char* refusal) {
        std::string list;
        GuardNeeds needs;
        for (const std::string& c : columns) {
            list += (list.empty() ? "" : ", ") + c;
            needs.emplace_back(table, c);
        }
        // A row holding any of them.
        const auto held = [&columns](const std::string& row) {
            std::string any;
            for (const std::string& c : columns)
                any += (any.empty() ? "(" : " OR ") + ("coalesce(" + row + "." + c + ", 0) <> 0");
            return any + ")";
        };
        const std::string raise = refusalOf(refusal);
        const std::string name = std::string("karst_balances_") + table;
        t.push_back(guardOn(name + "_UPDATE", ("UPDATE OF " + list).c_str(), table, "", raise, needs));
        t.push_back(guardOn(name + "_INSERT", "INSERT", table, held("NEW"), raise, needs));
        t.push_back(guardOn(name + "_DELETE", "DELETE", table, held("OLD"), raise, needs));
    };
    balances("d_Utype", {"YSamount00", "YFamount00", "YSamount", "YFamount"},
             "往来单位的期初和余额只能由服务器的过程改写，服务器拒绝了这条语句。");
    std::vector<std::string> ledger = {"DebitLend", "DebitYe", "LendYe"};
    for (int m = 0; m <= 13; ++m)
        for (const char* c : {"DebitYe", "LendYe", "Debit", "Lend", "DebitNum", "LendNum"})
            ledger.push_back(c + std::to_string(m));
    balances("d_Bursary", ledger, "会计科目的期初和余额只能由服务器的过程改写，服务器拒绝了这条语句。");
    return t;
}

// Every operator's texts are held by the same guards (they ask the
// connection whose text runs, not whom they were made for).
std::uint64_t TRightsPolicy::guardsKey() const
{
    static const std::uint64_t key = std::hash<std::string_view>{}("TRightsPolicy guards") | 1;
    return key;
}

std::vector<karst::sql::ClientTextPolicy::GuardedRows> TRightsPolicy::guardedRows() const
{
    // The client's own texts still mark a posted bill's settlement date
    // (超期应收款) and lock a voucher's cash-flow lines (出纳).
    return {
        {"d_Bilndx", "Draft", 2, {"GatheringDate"}, "已过账的单据只能由服务器的过程改写，服务器拒绝了这条语句。"},
        {"d_CW_Bilndx", "draft", 2, {"FlowLock", "MoneyflowId"},
         "已保存的凭证只能由服务器的过程改写，服务器拒绝了这条语句。"},
    };
}
