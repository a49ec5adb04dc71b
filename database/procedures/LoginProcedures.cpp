// The login and menu procedures. Values from the client are always bound,
// never pasted into SQL; the password is compared with the stored hash in
// constant time and never leaves the server.
#include "LoginProcedures.h"
#include "ProcedureValues.h"

#include "database/Passwords.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// One row of the function tree as the menu needs it.
struct MenuRow {
    int no = 0;
    int parent = 0;
    std::string caption;
    std::string onClick;
};

} // namespace

void RegisterLoginProcedures(ProcedureRegistry& r)
{
    // The operators in the order the login box lists them. The administrator
    // "00000" has no employee record; its comment stands in for the name.
    r.add({LoadLoginUserProcedure,
           {},
           {{"EID", DataType::String, 50},
            {"eUserCode", DataType::String, 50},
            {"ECOMMENT", DataType::String, 255},
            {"EFULLNAME", DataType::String, 50},
            {"IsManager", DataType::Integer}},
           [](ProcCall& c) {
               c.setResult(c.session().query(
                   "select u.eid, u.eUserCode, u.ECOMMENT,"
                   " coalesce(e.FullName, u.ECOMMENT, ''), u.IsManager"
                   " from d_LoginUser u left join d_Employee e on e.Id = u.eid"
                   " order by u.eid"));
               return 0;
           },
           /*readOnly*/ true});

    // 1 when the password (as typed, untrimmed) matches the operator's
    // stored hash; 0 for a wrong password or an unknown operator. It only
    // reads, outside any transaction: the slow hash never holds up a save.
    // An unknown operator is checked against a hash of nothing anybody can
    // type, so that it costs as long as a known one and gives no hint.
    r.add({CheckPasswordProcedure,
           {{"@szOperatorID", DataType::String, 50}, {"@szPassword", DataType::String, 0}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const ResultSet rows =
                   s.query("select Password from d_LoginUser where eid = ?", {c["@szOperatorID"]});
               if (rows.empty()) {
                   static const std::string unknownOperatorHash = HashPassword("\x01unknown operator\x02");
                   (void)VerifyPassword(unknownOperatorHash, procTextUntrimmed(c["@szPassword"]));
                   return 0;
               }
               return VerifyPassword(procTextUntrimmed(rows.rows[0][0]), procTextUntrimmed(c["@szPassword"])) ? 1 : 0;
           },
           /*readOnly*/ true});

    // The menu rows for the books' state "@isInit" ("1": started): rows of
    // ShowMode 0 always, 1 only once started, 2 only before; rights that are
    // no menu items (Visible 0) are left out. A module comes before its
    // functions, each level in ShowOrder; SONNUM counts the rows shown under
    // a row.
    r.add({"D_SysTemMenu",
           {{"@isInit", DataType::String, 10}},
           {{"FUNCTIONNO", DataType::Integer},
            {"PARENTNO", DataType::Integer},
            {"CAPTION", DataType::String, 50},
            {"SONNUM", DataType::String, 10},
            {"OnClick", DataType::String, 50}},
           [](ProcCall& c) {
               const bool started = Trim(procTextUntrimmed(c["@isInit"])) == "1";
               const ResultSet rows = c.session().query(
                   "select ModuleNo, ParentNo, Caption, OnClick from d_MenuList"
                   " where Visible = 1 and (ShowMode = 0 or ShowMode = ?)"
                   " order by ShowOrder, ModuleNo",
                   {Variant(started ? 1 : 2)});
               std::vector<MenuRow> all;
               std::map<int, int> children;
               for (const auto& row : rows.rows) {
                   MenuRow m{row[0].toInt(), row[1].toInt(), procTextUntrimmed(row[2]), procTextUntrimmed(row[3])};
                   ++children[m.parent];
                   all.push_back(std::move(m));
               }
               // Walk the tree from the top so that each row follows its parent.
               std::multimap<int, const MenuRow*> byParent;
               for (const auto& m : all)
                   byParent.emplace(m.parent, &m);
               std::vector<const MenuRow*> ordered;
               std::function<void(int, int)> walk = [&](int parent, int depth) {
                   if (depth > 16)   // a cycle in the table never loops forever
                       return;
                   auto [b, e] = byParent.equal_range(parent);
                   for (auto it = b; it != e; ++it) {
                       ordered.push_back(it->second);
                       walk(it->second->no, depth + 1);
                   }
               };
               walk(1000, 0);
               for (const MenuRow* m : ordered) {
                   const auto k = children.find(m->no);
                   const int sons = k == children.end() ? 0 : k->second;
                   c.addRow({Variant(m->no), Variant(m->parent), Variant(m->caption),
                             Variant(std::to_string(sons)), Variant(m->onClick)});
               }
               return 0;
           }});
}

namespace {
const bool registered = [] {
    RegisterLoginProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
