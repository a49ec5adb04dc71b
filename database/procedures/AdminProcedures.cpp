// The procedures of the administration windows. Values from the client are
// bound, never pasted into SQL; refusals answer a negative return value and
// change nothing. Passwords are stored as Argon2id hashes only.
#include "AdminProcedures.h"
#include "ProcedureValues.h"

#include "database/Passwords.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"


#include <functional>
#include <map>
#include <stdexcept>
#include <string>

using namespace karst::sql;

namespace karst::database {

std::string FullDetailRights() { return std::string(DetailRightsLength, '1'); }

std::string UniteDetailRights(std::string_view a, std::string_view b)
{
    std::string out(std::max(a.size(), b.size()), '0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool on = (i < a.size() && a[i] == '1') || (i < b.size() && b[i] == '1');
        out[i] = on ? '1' : '0';
    }
    return out;
}


namespace {

int intOf(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toInt();
    return StrToIntDef(Trim(v.toString()), 0);
}

bool exists(Session& s, std::string_view sql, const std::vector<Variant>& params)
{
    return !s.scalar(sql, params).isEmptyOrNull();
}

// The two groups every account set keeps: the system group (every right)
// and the accountants' group. Neither is renamed nor deleted.
bool isProtectedGroup(Session& s, int id)
{
    const ResultSet r = s.query("select Name, SysId from d_Group where Id = ?", {Variant(id)});
    if (r.empty())
        return false;
    const std::string name = Trim(procTextUntrimmed(r.rows[0][0]));
    return intOf(r.rows[0][1]) == 1 || name == "系统组" || name == "会计组";
}

bool groupExists(Session& s, int id) { return exists(s, "select 1 from d_Group where Id = ?", {Variant(id)}); }

bool nameTaken(Session& s, const std::string& name, int exceptId)
{
    return exists(s, "select 1 from d_Group where Name = ? and Id <> ?", {Variant(name), Variant(exceptId)});
}

bool hasAllRights(Session& s, const Variant& eid)
{
    if (exists(s,
               "select 1 from d_UserGroup u join d_Group g on g.Id = u.GroupId"
               " where u.Eid = ? and g.SysId = 1",
               {eid}))
        return true;
    return exists(s, "select 1 from d_LoginUser where eid = ? and IsManager = 1", {eid});
}

ResultSet emptyResult(const ProcCall& c)
{
    ResultSet none;
    none.columns = c.definition().resultColumns;
    return none;
}

// The functions below a module in menu order, descending into sub-menus;
// separators and sub-menus themselves are left out.
void collectFunctions(Session& s, int parent, std::vector<std::vector<Variant>>& out, int depth)
{
    if (depth > 8)
        return;
    const ResultSet r = s.query("select ModuleNo, Caption, OnClick from d_MenuList where ParentNo = ?"
                                " order by ShowOrder, ModuleNo",
                                {Variant(parent)});
    for (const auto& row : r.rows) {
        const int no = intOf(row[0]);
        const std::string caption = Trim(procTextUntrimmed(row[1]));
        if (caption == "-" || caption.empty() || no == parent)
            continue;
        const bool hasChildren = exists(s, "select 1 from d_MenuList where ParentNo = ?", {Variant(no)});
        if (hasChildren && Trim(procTextUntrimmed(row[2])).empty()) {
            collectFunctions(s, no, out, depth + 1);
            continue;
        }
        out.push_back({Variant(caption), Variant(no)});
    }
}

} // namespace

void RegisterAdminProcedures(ProcedureRegistry& r)
{
    // Groups: @Kind empty = new group, "C" = new group with the rights of
    // @Id, "E" = new name and memo for @Id, "D" = delete @Id with its rights
    // and memberships. 0 done; -1 refused (an unknown or protected group);
    // -2 the name is empty or taken by another group.
    r.add({"d_AddGroup",
           {{"@Name", DataType::String, 50},
            {"@Id", DataType::Integer},
            {"@Memo", DataType::String, 255},
            {"@Kind", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string kind = UpperCase(Trim(procTextUntrimmed(c["@Kind"])));
               const std::string name = Trim(procTextUntrimmed(c["@Name"]));
               const std::string memo = procTextUntrimmed(c["@Memo"]);
               const int id = intOf(c["@Id"]);
               if (kind.empty() || kind == "C") {
                   if (name.empty() || nameTaken(s, name, 0))
                       return -2;
                   if (kind == "C" && !groupExists(s, id))
                       return -1;
                   s.exec("insert into d_Group (Name, SysId, Memo) values (?, 0, ?)", {Variant(name), Variant(memo)});
                   const auto newId = s.lastIdentity();
                   // A system group holds every right without rows of its
                   // own: its copy gets every function with every detail,
                   // as the rights window shows the group copied.
                   if (kind == "C" && exists(s, "select 1 from d_Group where Id = ? and SysId = 1", {Variant(id)}))
                       s.exec("insert into d_Right (GroupId, ModuleNO, Detail)"
                              " select ?, ModuleNo, ? from d_MenuList"
                              " where trim(coalesce(Caption, '')) not in ('', '-') and ModuleNo <> ParentNo",
                              {Variant(newId), Variant(FullDetailRights())});
                   else if (kind == "C")
                       s.exec("insert into d_Right (GroupId, ModuleNO, Detail)"
                              " select ?, ModuleNO, Detail from d_Right where GroupId = ?",
                              {Variant(newId), Variant(id)});
                   return 0;
               }
               if (kind == "E") {
                   if (!groupExists(s, id) || isProtectedGroup(s, id))
                       return -1;
                   if (name.empty() || nameTaken(s, name, id))
                       return -2;
                   s.exec("update d_Group set Name = ?, Memo = ? where Id = ?", {Variant(name), Variant(memo), Variant(id)});
                   return 0;
               }
               if (kind == "D") {
                   if (!groupExists(s, id) || isProtectedGroup(s, id))
                       return -1;
                   s.exec("delete from d_Right where GroupId = ?", {Variant(id)});
                   s.exec("delete from d_UserGroup where GroupId = ?", {Variant(id)});
                   s.exec("delete from d_Group where Id = ?", {Variant(id)});
                   return 0;
               }
               return -1;
           }});

    // Operators: "A" makes the employee @szID an operator without a
    // password, "D" removes an operator (never the administrator "00000" nor
    // a chief accountant) with his memberships, "S" makes him chief
    // accountant. 0 done, -1 refused.
    r.add({"d_AddLoginUser",
           {{"@cMode", DataType::String, 1}, {"@szID", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string mode = UpperCase(Trim(procTextUntrimmed(c["@cMode"])));
               const Variant id(Trim(procTextUntrimmed(c["@szID"])));
               if (id.toString().empty())
                   return -1;
               const bool isOperator = exists(s, "select 1 from d_LoginUser where eid = ?", {id});
               if (mode == "A") {
                   if (isOperator)
                       return -1;
                   const ResultSet e = s.query("select PersonCode from d_Employee where Id = ?", {id});
                   if (e.empty())
                       return -1;
                   s.exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT)"
                          " values (?, null, 0, ?, '')",
                          {id, Variant(Trim(procTextUntrimmed(e.rows[0][0])))});
                   return 0;
               }
               if (mode == "D") {
                   if (!isOperator || id.toString() == "00000" ||
                       exists(s, "select 1 from d_LoginUser where eid = ? and IsManager = 1", {id}))
                       return -1;
                   s.exec("delete from d_UserGroup where Eid = ?", {id});
                   s.exec("delete from d_LoginUser where eid = ?", {id});
                   return 0;
               }
               if (mode == "S") {
                   if (!isOperator)
                       return -1;
                   s.exec("update d_LoginUser set IsManager = 1 where eid = ?", {id});
                   return 0;
               }
               return -1;
           }});

    // One function right of a group: "A" grants it with every detail, "D"
    // revokes it. Both answer 0 when the right is already so. -1: no such
    // group or function.
    r.add({"d_AddRight",
           {{"@GroupId", DataType::Integer}, {"@ModuleNo", DataType::Integer}, {"@cKind", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int group = intOf(c["@GroupId"]);
               const int module = intOf(c["@ModuleNo"]);
               const std::string kind = UpperCase(Trim(procTextUntrimmed(c["@cKind"])));
               if (group <= 0 || !groupExists(s, group))
                   return -1;
               if (kind == "A") {
                   if (!exists(s, "select 1 from d_MenuList where ModuleNo = ?", {Variant(module)}))
                       return -1;
                   if (s.exec("update d_Right set Detail = ? where GroupId = ? and ModuleNO = ?",
                              {Variant(FullDetailRights()), Variant(group), Variant(module)}) == 0)
                       s.exec("insert into d_Right (GroupId, ModuleNO, Detail) values (?, ?, ?)",
                              {Variant(group), Variant(module), Variant(FullDetailRights())});
                   return 0;
               }
               if (kind == "D") {
                   s.exec("delete from d_Right where GroupId = ? and ModuleNO = ?", {Variant(group), Variant(module)});
                   return 0;
               }
               return -1;
           }});

    // The function rights of a group (@IsGroup true, @szId its id) or of an
    // operator through his groups, one row per function with the united
    // detail texts. 1 (and no rows) for a system group, a member of one or a
    // chief accountant: they hold every right.
    r.add({"d_DispRight",
           {{"@IsGroup", DataType::Boolean}, {"@szId", DataType::String, 50}},
           {{"ModuleNo", DataType::Integer}, {"Detail", DataType::String, 101}},
           [](ProcCall& c) {
               Session& s = c.session();
               const bool isGroup = !c["@IsGroup"].isEmptyOrNull() && c["@IsGroup"].toBool();
               const std::string id = Trim(procTextUntrimmed(c["@szId"]));
               if (isGroup) {
                   const int group = StrToIntDef(id, 0);
                   if (exists(s, "select 1 from d_Group where Id = ? and SysId = 1", {Variant(group)})) {
                       c.setResult(emptyResult(c));
                       return 1;
                   }
                   c.setResult(s.query("select ModuleNO, Detail from d_Right where GroupId = ? order by ModuleNO",
                                       {Variant(group)}));
                   return 0;
               }
               if (hasAllRights(s, Variant(id))) {
                   c.setResult(emptyResult(c));
                   return 1;
               }
               const ResultSet rows = s.query("select r.ModuleNO, r.Detail from d_Right r"
                                              " join d_UserGroup u on u.GroupId = r.GroupId"
                                              " where u.Eid = ? order by r.ModuleNO, r.GroupId",
                                              {Variant(id)});
               std::map<int, std::string> united;
               for (const auto& row : rows.rows) {
                   auto& d = united[intOf(row[0])];
                   d = UniteDetailRights(d, procTextUntrimmed(row[1]));
               }
               ResultSet out = emptyResult(c);
               for (const auto& [module, detail] : united)
                   out.rows.push_back({Variant(module), Variant(detail)});
               c.setResult(std::move(out));
               return 0;
           }});

    // The functions of a top-level module in menu order ("M": menu functions).
    r.add({"d_GetMenuListClass",
           {{"@ParentNo", DataType::Integer}, {"@kind", DataType::String, 1}},
           {{"Caption", DataType::String, 50}, {"ModuleNo", DataType::Integer}},
           [](ProcCall& c) {
               Session& s = c.session();
               ResultSet out = emptyResult(c);
               collectFunctions(s, intOf(c["@ParentNo"]), out.rows, 0);
               c.setResult(std::move(out));
               return 0;
           }});

    // The operator's own password change: the old password must match (a
    // cleared password matches the empty text); the new one is stored as
    // its hash. 0 changed, -1 refused. The hashes are made outside any
    // transaction (the one update needs none), and an unknown operator
    // costs as long as a known one.
    r.add({"d_ChangePassword",
           {{"@szOperatorID", DataType::String, 50},
            {"@szOldPassword", DataType::String, 0},
            {"@szNewPassword", DataType::String, 0}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(Trim(procTextUntrimmed(c["@szOperatorID"])));
               const ResultSet r = s.query("select Password from d_LoginUser where eid = ?", {id});
               if (r.empty()) {
                   static const std::string unknownOperatorHash = HashPassword("\x01unknown operator\x02");
                   (void)VerifyPassword(unknownOperatorHash, procTextUntrimmed(c["@szOldPassword"]));
                   return -1;
               }
               if (!VerifyPassword(procTextUntrimmed(r.rows[0][0]), procTextUntrimmed(c["@szOldPassword"])))
                   return -1;
               const std::string newPassword = procTextUntrimmed(c["@szNewPassword"]);
               const Variant stored = newPassword.empty() ? Variant::null() : Variant(HashPassword(newPassword));
               // Stored only over the password just checked: a change made
               // meanwhile (the hashes take a while) leaves this one refused.
               return s.exec("update d_LoginUser set Password = ? where eid = ? and Password is ?",
                             {stored, id, r.rows[0][0]}) == 1 ? 0 : -1;
           },
           /*readOnly*/ false,
           /*outsideTransaction*/ true});
}

namespace {

const bool registered = [] {
    RegisterAdminProcedures(ProcedureRegistry::global());
    return true;
}();

} // namespace

} // namespace karst::database
