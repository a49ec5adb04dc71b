// Base tree lists, deletion of base records, the picker's lists and the
// contact persons. Values from the client are always bound, never pasted
// into SQL; typed search texts match literally ("%" and "_" are no
// wildcards), only the pattern's own leading and trailing "%" are.
//
// Tree ids are 5-character segments; the records under an id are those
// whose id lies between the id and the id followed by "~" (ids hold digits
// only, so the range is the subtree and the primary-key index serves it).
#include "BaseListProcedures.h"
#include "BaseRecordProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// The upper end of the subtree range of an id.
std::string subtreeEnd(const std::string& id) { return id + "~"; }

// The LIKE pattern (escape character '!') for a pattern the client built:
// one leading and one trailing "%" are wildcards, every other character
// of the text matches itself.
std::string likePattern(const std::string& raw)
{
    // A single "%" is taken as the leading wildcard, since it is stripped before the end is looked
    // at. "%50%_a%" loses its first and last "%", leaves "50%_a" as text and comes out as
    // "%50!%!_a%". An empty text gives an empty pattern, which matches only an empty column, so
    // callers that want no filter must leave the clause out.
    std::string t = raw;
    bool lead = false, trail = false;
    if (!t.empty() && t.front() == '%') {
        lead = true;
        t.erase(0, 1);
    }
    if (!t.empty() && t.back() == '%') {
        trail = true;
        t.pop_back();
    }
    std::string p = lead ? "%" : "";
    for (char ch : t) {
        // The escape character itself has to be escaped too, or a "!" typed by the operator would
        // swallow the character after it. "[" is included because some SQL dialects open a
        // character set with it.
        if (ch == '%' || ch == '_' || ch == '[' || ch == '!')
            p += '!';
        p += ch;
    }
    if (trail)
        p += '%';
    return p;
}

// " and (a like ? escape '!' or b like ? ...)" with one argument per column.
std::string searchClause(const std::vector<const char*>& cols, const std::string& pattern, std::vector<Variant>& args)
{
    // The clause and its arguments grow together: one placeholder and one copy of the pattern for
    // each column. The caller must therefore have pushed the arguments of all earlier placeholders
    // before the call. The brackets keep the "or" terms from escaping the conditions in front of
    // them, and `cols` must name at least one column or the brackets would be empty.
    std::string s = " and (";
    for (std::size_t i = 0; i < cols.size(); ++i) {
        s += (i ? " or " : "") + std::string(cols[i]) + " like ? escape '!'";
        args.emplace_back(pattern);
    }
    return s + ")";
}

// ---- the tree kinds of the base list -------------------------------------------------------

struct ListKind {
    // Matched against what kindLetter returns, so it has to be upper case.
    char letter;
    const char* table;
    // Pasted straight after the common columns, so a text that isn't empty must start with a
    // comma.
    const char* select;   // columns after the common ones, may be empty
    // Pasted straight after the alias "t", so it starts with a space. Left joins keep a row whose
    // department or area isn't filled in.
    const char* joins;
    // Written without a leading "and", which baseRows puts in front when the text isn't empty.
    const char* where;    // extra condition, may be empty
};

// Columns every tree list row carries, from the table aliased "t".
std::string commonColumns(const char* name, const char* py, const char* memo)
{
    // The three parameters are SQL expressions pasted into the text, such as "t.Name" or the
    // literal "''". They must come from constants in the code and never from a client value.
    return std::string("t.Id as ID, t.ParId as ParId, t.SonNum as SONNUM, t.PersonCode as PersonCode,"
                       " t.FullName as FullName, ") +
           name + " as Name, " + py + " as PY, " + memo +
           " as Memo, case when t.deleted = 1 then '是' else '' end as DeletedCN, t.deleted as deleted";
}

// Suppliers 'U' and clients 'C' share d_Utype and differ only in the IsClient condition, so code
// that compares table names treats the two alike and code that compares letters tells them apart.
// The table is built at the first call and stays for the life of the program.
const std::array<ListKind, 10>& listKinds()
{
    static const std::array<ListKind, 10> kinds{{
        {'G', "d_Goods",
         ", t.Standard as Standard, t.Type as Type, t.Area as Area, t.Unit1 as Unit1, t.Unit2 as Unit2,"
         " t.UnitRate1 as UnitRate1, case t.CostKind when 0 then '移动加权平均' when 1 then '先进先出'"
         " when 2 then '后进先出' when 3 then '手工指定' else '' end as costtype, t.SafeDay as safeday,"
         " t.BarCode as BarCode",
         "", ""},
        {'A', "d_Area", "", "", ""},
        {'D', "d_Department", "", "", ""},
        {'E', "d_Employee",
         ", t.Telephone as Telephone, t.Address as Address, t.Birthday as birthday, t.OnDutyDate as OnDutyDate,"
         " coalesce(d.FullName, '') as DFullName",
         " left join d_Department d on d.Id = t.Did", ""},
        {'U', "d_Utype",
         ", t.Address as Address, t.Telephone as Telephone, t.Fax as fax, t.PostCode as PostCode,"
         " t.Relation as relation, t.TaxCode as TaxCode, t.BankAcount as BankAcount,"
         " coalesce(a.FullName, '') as AFullName, t.CheckDay as checkDay, t.Gather as Gather,"
         " case when t.CheckBill = 1 then '是' else '否' end as checkBillCN",
         " left join d_Area a on a.Id = t.AId", "t.IsClient = 0"},
        {'C', "d_Utype",
         ", t.Address as Address, t.Telephone as Telephone, t.Fax as fax, t.PostCode as PostCode,"
         " t.Relation as relation, t.TaxCode as TaxCode, t.BankAcount as BankAcount,"
         " coalesce(a.FullName, '') as AFullName, t.CheckDay as checkDay, t.Gather as Gather,"
         " case when t.CheckBill = 1 then '是' else '否' end as checkBillCN",
         " left join d_Area a on a.Id = t.AId", "t.IsClient = 1"},
        {'S', "d_Stock", "", "", ""},
        {'T', "d_Summary", ", t.NamePy as NamePY", "", ""},
        {'B', "d_Bursary", ", case when t.DC = 'C' then '贷' else '借' end as DCCN", "", ""},
        {'P', "d_Brand", "", "", ""},
    }};
    return kinds;
}

// The pointer leads into the static table, so it stays valid. It is null for the fixed-asset
// letters '1' to '3' as well as for unknown ones, so callers that accept those letters must test
// for them separately.
const ListKind* findListKind(char letter)
{
    for (const auto& k : listKinds())
        if (k.letter == letter)
            return &k;
    return nullptr;
}

// Each kind has to deliver the same common columns, so a table without its own short name or memo
// gets an empty literal, and two tables take the Py column from NamePy. The table name is held as
// a std::string so that "==" compares the text and not two pointers.
std::string listColumns(const ListKind& k)
{
    const std::string t = k.table;
    const char* name = (t == "d_Goods" || t == "d_Utype" || t == "d_Stock" || t == "d_Bursary") ? "t.Name" : "''";
    const char* py = (t == "d_Brand" || t == "d_Summary") ? "t.NamePy" : "t.Py";
    const char* memo = t == "d_Summary" ? "''" : "t.Memo";
    return commonColumns(name, py, memo) + k.select;
}

// Only the first character counts after trimming and upper-casing: " g" gives 'G'. A blank value
// gives the zero character, which is no key in any of the tables and so ends as an unknown kind.
char kindLetter(const Variant& v)
{
    const std::string s = UpperCase(Trim(procTextUntrimmed(v)));
    return s.empty() ? '\0' : s[0];
}

// The rows of the small fixed-asset lists: '1' categories, '2' ways of
// increase and decrease, '3' usage states.
ResultSet fixKindRows(Session& s, char mode, const std::string& pattern)
{
    // These lists are flat, but the rows imitate tree rows: parent "00000" and no sons make each
    // one a leaf of the first level. The mode is the first argument because its placeholder comes
    // before those of the search clause. Rows marked deleted are left out here, while the tree
    // kinds show them.
    std::vector<Variant> args{Variant(std::string(1, mode))};
    std::string sql =
        "select f.ID as ID, '00000' as ParId, 0 as SONNUM, '' as PersonCode, f.FullName as FullName, '' as Name,"
        " '' as PY, f.Memo as Memo, '' as DeletedCN, f.deleted as deleted, f.Kind as Kind, f.BId as Bid,"
        " case f.Kind when 1 then '减少' else '增加' end as KName, coalesce(b.FullName, '') as BName"
        " from d_GD_FixKind f left join d_Bursary b on b.Id = f.BId where f.Mode = ? and f.deleted = 0";
    // An empty pattern means the whole list. Passing it on would ask for names that are empty.
    if (!pattern.empty())
        sql += searchClause({"f.FullName"}, likePattern(pattern), args);
    return s.query(sql + " order by f.ID", args);
}

// Rows of one level (list = false) or every leaf under the id (list = true).
ResultSet baseRows(Session& s, char letter, const std::string& parId, bool list)
{
    // The fixed-asset lists have no levels, so `parId` and `list` play no part for them.
    if (letter == '1' || letter == '2' || letter == '3')
        return fixKindRows(s, letter, "");
    const ListKind* k = findListKind(letter);
    // An unknown letter gives a result without columns or rows, not an error. A procedure that
    // should refuse such a letter has to check it before calling.
    if (!k)
        return {};
    std::vector<Variant> args;
    // The arguments must be pushed in the order in which their placeholders enter the text below.
    // The table, joins and conditions come from the constant kind table; the id is bound.
    std::string sql = "select " + listColumns(*k) + " from " + k->table + " t" + k->joins + " where ";
    if (!list) {
        sql += "t.ParId = ?";
        args.emplace_back(parId);
    } else if (parId.empty() || parId == "00000") {
        // A leaf is a row without sons. The row with an empty parent is the root of the tree;
        // without the second condition it would be listed as a leaf in a table that holds nothing
        // else.
        sql += "t.SonNum = 0 and t.ParId <> ''";
    } else {
        // The lower bound is strict, so the class itself is left out. For "00001" the range runs
        // up to "00001~": "0000100003" lies inside it because "~" sorts after the digits, and
        // "00002" lies outside.
        sql += "t.SonNum = 0 and t.Id > ? and t.Id < ?";
        args.emplace_back(parId);
        args.emplace_back(subtreeEnd(parId));
    }
    // For suppliers and clients this keeps the other half of d_Utype out of the list.
    if (*k->where)
        sql += std::string(" and ") + k->where;
    return s.query(sql + " order by t.Id", args);
}

// ---- deletion --------------------------------------------------------------------------------

struct Use {
    // Table and column are pasted into the query of usedIn, so they have to be constants. A table
    // with several columns that can hold the id takes one entry for each column.
    const char* table;
    const char* column;
    // Only the rows that also meet this condition count, when given.
    const char* only = nullptr;
};

// The pay of the last month of the year closed before stays for the first
// month to take over; it is in no period of the books, and an employee who
// was paid nothing else may still go.
constexpr const char* PaidInAPeriod = "Date in (select StartDate from d_MonthProc where period between 1 and 12)";

// Where a record of each kind may be used; a record found in any of these
// stays. The most telling (and indexed) places come first.
std::vector<Use> usesOf(char letter)
{
    // The callers stop at the first hit, so the order affects only the speed, while a missing
    // entry would let a record be deleted that something still points to. A new table that stores
    // one of these ids needs an entry here.
    switch (letter) {
    case 'G':
        return {{"d_BilDetail", "Gid"},      {"d_StockMove", "Gid"},   {"d_stockGoods", "Gid"},
                {"d_OrderDetail", "Gid"},    {"d_BakDly", "Gid"},      {"d_StockBatch", "Gid"},
                {"d_inistockgoods", "Gid"},  {"d_Commission", "Gid"},  {"d_CommissionMove", "Gid"},
                {"d_Price", "Gid"},          {"d_ProductDetail", "GId"}, {"d_checkCountDetail", "Gid"},
                {"d_StockWarn", "Gid"}};
    // One list serves both letters because both kinds of unit live in d_Utype and are referred to
    // through the same Uid columns.
    case 'U':
    case 'C':
        return {{"d_Bilndx", "Uid"},    {"d_ArapMove", "Uid"},      {"d_BilDetail", "Uid"},
                {"d_Order", "Uid"},     {"d_OrderDetail", "Uid"},   {"d_BakDly", "Uid"},
                {"d_Gathering", "Uid"}, {"d_Invoice", "Uid"},       {"d_StockMove", "Uid"},
                {"d_Commission", "Uid"}, {"d_CommissionMove", "Uid"}, {"d_cw_Account", "Uid"},
                {"d_cw_BakDly", "Uid"}, {"d_cw_AssistIni", "Uid"},  {"d_cn_BankBill", "Uid"},
                {"d_Price", "Uid"},     {"d_Goods", "Uid"}};
    // An employee may be named in several roles in one row, for instance as handler and as the one
    // who entered it, so d_Bilndx and some others appear twice. Salary rows count only under the
    // condition above. The rows it lets pass are removed together with the employee by
    // deleteBaseRecord.
    case 'E':
        return {{"d_LoginUser", "eid"},    {"d_Bilndx", "Eid"},        {"d_Bilndx", "InputId"},
                {"d_BilDetail", "Eid"},    {"d_BakDly", "Eid"},        {"d_Order", "Eid"},
                {"d_Order", "InputId"},    {"d_OrderDetail", "Eid"},   {"d_Invoice", "Eid"},
                {"d_CheckCount", "EId"},   {"d_CheckCount", "ModiEId"}, {"d_StockMove", "Eid"},
                {"d_ArapMove", "Eid"},     {"d_cw_BakDly", "Eid"},     {"d_cw_Account", "Eid"},
                {"d_cw_AssistIni", "Eid"}, {"d_CW_Bilndx", "InPutId"}, {"d_cn_BankAccount", "Eid"},
                {"d_cn_BankBill", "Eid"},  {"d_cn_Cheque", "Eid"},     {"d_GZ_BaseSalary", "Eid", PaidInAPeriod},
                {"d_Gz_PieceRate", "Eid"}, {"d_Bilcheck", "Eid"},      {"d_ShortMessage", "PEid"},
                {"d_ShortMessage", "REid"}, {"d_GD_Captial", "Eid"},   {"d_GD_Captial", "InputId"},
                {"d_GD_Change", "Eid"},    {"d_GD_ChangeSnap", "Eid"}, {"d_Gz_PayModelDetail", "Eid"}};
    case 'D':
        return {{"d_Bilndx", "Did"},    {"d_BilDetail", "DID"},   {"d_BakDly", "DID"},
                {"d_Order", "Did"},     {"d_OrderDetail", "Did"}, {"d_StockMove", "Did"},
                {"d_ArapMove", "Did"},  {"d_cw_BakDly", "Did"},   {"d_cw_Account", "Did"},
                {"d_cw_AssistIni", "Did"}, {"d_GD_Captial", "Did"}, {"d_GZ_FeeSet", "Did"},
                {"d_Gz_PieceRate", "Did"}, {"d_Employee", "Did"}, {"d_GD_ChangeSnap", "Did"}};
    // Bills that name two warehouses are searched by both columns, since a warehouse may stand in
    // the second one alone.
    case 'S':
        return {{"d_Bilndx", "Sid"},       {"d_Bilndx", "Sid2"},      {"d_BilDetail", "Sid"},
                {"d_BilDetail", "Sid2"},   {"d_StockMove", "Sid"},    {"d_stockGoods", "SId"},
                {"d_BakDly", "Sid"},       {"d_BakDly", "Sid2"},      {"d_Order", "Sid"},
                {"d_Order", "Sid2"},       {"d_OrderDetail", "Sid"},  {"d_OrderDetail", "Sid2"},
                {"d_CheckCount", "Sid"},   {"d_StockBatch", "Sid"},   {"d_inistockgoods", "Sid"},
                {"d_StockWarn", "Sid"},    {"d_stockfenbu", "sid"}};
    case 'A':
        return {{"d_Utype", "AId"}};
    case 'P':
        return {{"d_Goods", "BrandId"}};
    // Besides bookings this covers the settings that point to an account, such as the BId that
    // saveFixKind writes into d_GD_FixKind.
    case 'B':
        return {{"d_cw_Account", "BId"},   {"d_cw_BakDly", "Bid"},    {"d_cw_AssistIni", "BId"},
                {"d_BilDetail", "Bid"},    {"d_BakDly", "Bid"},       {"d_OrderDetail", "Bid"},
                {"d_cn_CashInit", "Bid"},  {"d_cn_BankAccount", "Bid"}, {"d_cn_BankAccount", "OtherBid"},
                {"d_cn_BankBill", "Bid"},  {"d_cn_Cheque", "Bid"},    {"d_GD_FixKind", "BId"},
                {"d_GD_Captial", "BId"},   {"d_GZ_PayItem", "bid"},   {"d_GZ_FeeSet", "BId"},
                {"d_cw_ralation", "sysid"}, {"d_cw_MultiBook", "BId"}, {"d_cw_MultiBook", "ColBId"},
                {"d_Utype", "BId"},        {"d_GZ_EmployeeFee", "BId"}, {"d_GD_ChangeSnap", "BId"}};
    // The fixed-asset kinds are referred to by a numeric ID and not by a tree id, so the value
    // bound for these entries has to be the number.
    case '1':
        return {{"d_GD_Captial", "KindId"}};
    case '2':
        return {{"d_GD_Captial", "WayId"}, {"d_GD_Change", "WayId"}};
    case '3':
        return {{"d_GD_Captial", "StateId"}};
    // Summaries ('T') end here: no table is searched for them, so a summary without sons can be
    // deleted at any time.
    default:
        return {};
    }
}

// "exists" lets the database stop at the first matching row, which matters in the large bill
// tables. The extra condition is joined on as constant text and must not contain a placeholder, as
// only the id is bound.
bool usedIn(Session& s, const Use& u, const Variant& id)
{
    const std::string sql = std::string("select case when exists (select 1 from ") + u.table + " where " +
                            u.column + " = ?" + (u.only ? std::string(" and ") + u.only : std::string()) +
                            ") then 1 else 0 end";
    return procInt(s.scalar(sql, {id})) != 0;
}

// Deletes one leaf of the kind `letter`; -2 with the full name in `msg`
// when it is in use, -3 for a class, -1 when there is no such record.
int deleteBaseRecord(Session& s, char letter, const std::string& id, std::string& msg)
{
    // The tests run from cheap to costly: the record's own row first, then the report formulas,
    // then the tables that may refer to it. Nothing is written before the last test has passed, so
    // a refusal leaves the data as it was. `msg` is filled only along with -2.
    msg.clear();
    if (id.empty())
        return -1;
    // Fixed-asset kinds sit in a table of their own with numeric keys and no tree, so the parent's
    // counter and the attached records further down don't concern them. Text that isn't a number
    // is looked up as key 0.
    if (letter == '1' || letter == '2' || letter == '3') {
        const long long key = StrToInt64Def(id, 0);
        // The mode is part of the lookup, so the ID of a category can't be deleted by a call that
        // names the ways or the states. The delete below can then go by ID alone.
        const ResultSet r = s.query("select FullName from d_GD_FixKind where ID = ? and Mode = ?",
                                    {Variant(key), Variant(std::string(1, letter))});
        if (r.empty())
            return -1;
        for (const Use& u : usesOf(letter))
            if (usedIn(s, u, Variant(key))) {
                msg = procTextUntrimmed(r.value(0, "FullName"));
                return -2;
            }
        s.exec("delete from d_GD_FixKind where ID = ?", {Variant(key)});
        return 0;
    }
    const ListKind* k = findListKind(letter);
    if (!k)
        return -1;
    const std::string table = k->table;
    // Balances kept on the record itself would not be found by the search for references, so they
    // are read with the row. The columns exist in these two tables only, hence the separate lists.
    std::string extra;
    if (table == "d_Utype")
        extra = ", YSamount00, YFamount00, YSamount, YFamount";
    else if (table == "d_Bursary")
        extra = ", SysRow, DebitYe0, LendYe0, Debit0, Lend0";
    const ResultSet r = s.query("select ParId, SonNum, FullName" + extra + " from " + table + " where Id = ?",
                                {Variant(id)});
    if (r.empty())
        return -1;
    const std::string fullName = procTextUntrimmed(r.value(0, "FullName"));
    // A class is refused before any use is searched for: its sons would be left without a parent.
    if (procInt(r.value(0, "SonNum")) != 0)
        return -3;
    bool used = false;
    // Amounts are floating point, so anything below half of the second decimal counts as zero: a
    // remainder of 0.004 doesn't block the deletion, 0.01 does. The absolute value makes a
    // negative balance count as well.
    if (table == "d_Utype")
        for (const char* col : {"YSamount00", "YFamount00", "YSamount", "YFamount"})
            used = used || std::abs(procFloat(r.value(0, col))) >= 0.005;
    if (table == "d_Bursary") {
        // Plain assignment loses nothing here, because the balance test above applies to the other
        // table. A row with SysRow set stays even if nothing refers to it.
        used = procInt(r.value(0, "SysRow")) != 0;
        for (const char* col : {"DebitYe0", "LendYe0", "Debit0", "Lend0"})
            used = used || std::abs(procFloat(r.value(0, col))) >= 0.005;
        // Named by a formula of the balance sheet or the profit statement
        // (their sets, defaults and save areas): the id of a deleted account
        // goes to the next one added under its parent, whose balance the
        // formula would read instead.
        const std::string term = "%(" + id + ",%";
        // For account 0000100003 the term is "%(0000100003,%". The bracket and the comma enclose
        // the whole id, so a formula naming the sub-account 000010000300001 doesn't match. Blanks
        // are removed from the formula first, so "( 0000100003 ," is found too. When the account
        // is already known to be in use, the "||" skips this query.
        used = used || procInt(s.scalar("select count(*) from d_CW_ReportDetail where Mid in (1, 2, -1, -2, -100, -200)"
                                        " and (replace(C, ' ', '') like ? or replace(D, ' ', '') like ?"
                                        " or replace(G, ' ', '') like ? or replace(H, ' ', '') like ?)",
                                        {Variant(term), Variant(term), Variant(term), Variant(term)})) > 0;
    }
    // Tested at the top of the loop so that a record already held back by a balance, SysRow or a
    // formula causes no further queries.
    for (const Use& u : usesOf(letter)) {
        if (used)
            break;
        used = usedIn(s, u, Variant(id));
    }
    if (used) {
        msg = fullName;
        return -2;
    }
    // The parent comes from the row read at the start, so it is still known once the record is
    // gone.
    const std::string parId = procTextUntrimmed(r.value(0, "ParId"));
    s.exec("delete from " + table + " where Id = ?", {Variant(id)});
    RetireBaseId(s, table, id);
    // The counter decides what is a leaf: when the last son of a class goes, SonNum falls from 1
    // to 0, and the class is listed as a leaf and can be deleted itself. The condition keeps the
    // counter from going negative. Records of the first level have no class whose count needs
    // lowering.
    if (!parId.empty() && parId != "00000")
        s.exec("update " + table + " set SonNum = SonNum - 1 where Id = ? and SonNum > 0", {Variant(parId)});
    // What belongs to the record alone goes with it.
    static const std::array<std::pair<char, const char*>, 4> owners{
        {{'E', "d_Employee"}, {'D', "d_Department"}, {'U', "d_Supplier"}, {'C', "d_Client"}}};
    // d_File tells suppliers from clients although d_Utype holds both, so the letter of the call
    // picks the name. Kinds that aren't in the table have no rows removed here.
    for (const auto& [l, owner] : owners)
        if (l == letter)
            s.exec("delete from d_File where Id = ? and Kind = ?", {Variant(id), Variant(owner)});
    if (letter == 'U' || letter == 'C')
        s.exec("delete from d_LinkMan where Uid = ?", {Variant(id)});
    // These rows didn't count as a use: the fee table isn't in the employee's list at all, and
    // salary rows found at this point belong to no period from 1 to 12. Left behind, they would
    // carry the id of an employee who no longer exists.
    if (letter == 'E') {
        s.exec("delete from d_GZ_EmployeeFee where Eid = ?", {Variant(id)});
        s.exec("delete from d_GZ_BaseSalary where Eid = ?", {Variant(id)});
    }
    return 0;
}

int deleteBaseRecord(ProcCall& c)
{
    // The message is set whatever the outcome, so text the client sent in @Msg never comes back as
    // if it were a reason. It is empty unless the result is -2.
    std::string msg;
    const int rc = deleteBaseRecord(c.session(), kindLetter(c["@cMode"]), Trim(procTextUntrimmed(c["@szID"])), msg);
    c.set("@Msg", msg);
    return rc;
}

// ---- fixed-asset kinds -----------------------------------------------------------------------

int saveFixKind(ProcCall& c)
{
    // Adds an entry when @ID is 0 and changes it otherwise. Results: 0 saved, -1 the account is
    // absent or marked deleted, -2 the name is taken when adding, -3 the same when changing, -4 no
    // such entry, -5 blank name, -6 unknown mode. The checks come before the first write, so a
    // negative result leaves the table unchanged.
    Session& s = c.session();
    const long long id = procInt(c["@ID"]);
    const char mode = kindLetter(c["@Mode"]);
    const std::string name = Trim(procTextUntrimmed(c["@szFullname"]));
    const std::string memo = procTextUntrimmed(c["@szMemo"]);
    // Only the ways tell increase from decrease. For categories and states whatever the client
    // sent is replaced by 0.
    const long long kind = mode == '2' ? procInt(c["@Kind"]) : 0;
    const std::string bid = Trim(procTextUntrimmed(c["@szBId"]));
    if (mode != '1' && mode != '2' && mode != '3')
        return -6;
    if (name.empty())
        return -5;
    // The account is optional: a blank one is stored as blank and skips the check. One that is
    // given must exist and be in use, and a missing row shows as an empty scalar.
    if (!bid.empty()) {
        const Variant deleted = s.scalar("select deleted from d_Bursary where Id = ?", {Variant(bid)});
        if (deleted.isEmptyOrNull() || procInt(deleted) != 0)
            return -1;
    }
    // Names are unique within one mode, so a category and a state may share one. Excluding the
    // entry's own ID allows a change that keeps the name. There is no condition on `deleted`, so
    // the name of an entry marked deleted still counts as taken.
    const Variant same = s.scalar("select ID from d_GD_FixKind where Mode = ? and FullName = ? and ID <> ?",
                                  {Variant(std::string(1, mode)), Variant(name), Variant(id)});
    if (!same.isEmptyOrNull())
        return id == 0 ? -2 : -3;
    // The ID isn't among the inserted columns; the database assigns it.
    if (id == 0) {
        s.exec("insert into d_GD_FixKind (Mode, FullName, Memo, Kind, BId) values (?, ?, ?, ?, ?)",
               {Variant(std::string(1, mode)), Variant(name), Variant(memo), Variant(kind), Variant(bid)});
        return 0;
    }
    // The mode serves as a condition and is not changed: an entry can't move from one list to
    // another. An ID that belongs to another mode touches no row and gives -4.
    const std::int64_t n =
        s.exec("update d_GD_FixKind set FullName = ?, Memo = ?, Kind = ?, BId = ? where ID = ? and Mode = ?",
               {Variant(name), Variant(memo), Variant(kind), Variant(bid), Variant(id), Variant(std::string(1, mode))});
    return n == 1 ? 0 : -4;
}

// ---- the picker's lists ----------------------------------------------------------------------

// Which accounts the account picker offers for each account filter: the
// accounts under one of `inside`, or not under any of `outside`, or of the
// direction `dc`.
struct AccountFilter {
    // Id prefixes. An account passes when it is one of these accounts or lies below one; an empty
    // list sets no limit.
    std::vector<const char*> inside;
    // Checked first in accountPasses, so an exclusion wins over the other two conditions.
    std::vector<const char*> outside;
    // 'D' or 'C', compared with the first character of the account's DC; 0 leaves the direction
    // open.
    char dc = 0;
};

const AccountFilter& accountFilter(long long mode)
{
    // The position in the array is the number the client sends in @cMode: 1 is the bankroll filter
    // and 16 the debit one. Entries must not be reordered or removed, and a new one goes at the
    // end, together with the array size and the limit in the return below.
    static const std::array<AccountFilter, 22> filters{{
        {},                                                                  // stAll
        {{"0000100003", "0000100004", "0000100021"}, {}, 0},                 // stBankroll
        {{"00004"}, {}, 0},                                                  // stExpenses
        {{"0000300002", "0000300003", "0000300004", "0000300005"}, {}, 0},   // stOtherIn
        {{}, {"0000100011", "0000100012"}, 0},                               // stGDZCZQ
        {{"0000400006"}, {}, 0},                                             // stOperatingExpenses
        {{"0000400007"}, {}, 0},                                             // stOverheadExpenses
        {{"0000400008"}, {}, 0},                                             // stFinancialExpenses
        {{"00001"}, {}, 0},                                                  // stAsset
        {{"00002"}, {}, 0},                                                  // stLiability
        {{"00003"}, {}, 0},                                                  // stIncome
        {{"00004"}, {}, 0},                                                  // stOutlay
        {{"00003", "00004"}, {}, 0},                                         // stPorfitLoss
        {{"00005"}, {}, 0},                                                  // stOwnerEquity
        {{"00006"}, {}, 0},                                                  // stCost
        {{}, {"0000100001", "0000100005", "0000200001"}, 0},                 // stNotInARAPGoods
        {{}, {}, 'D'},                                                       // szDebit
        {{}, {}, 'C'},                                                       // szLend
        {{"0000200001"}, {}, 0},                                             // stYf
        {{"0000100005"}, {}, 0},                                             // stYs
        {{"0000100003"}, {}, 0},                                             // stCash
        {{"0000100004"}, {}, 0},                                             // stBank
    }};
    // A number outside 0 to 21 falls back to the first entry, which offers every account.
    return filters[static_cast<std::size_t>(mode >= 0 && mode < 22 ? mode : 0)];
}

bool startsWith(const std::string& s, const char* prefix)
{
    // The search starts at position 0 and goes backwards, so it can match nowhere but at the front
    // and doesn't scan the rest of the text.
    return s.rfind(prefix, 0) == 0;
}

// True when the account row passes the filter; in a tree level the classes
// that lead to an offered account pass as well.
bool accountPasses(const AccountFilter& f, const std::string& id, const std::string& dc, long long sonNum, bool tree)
{
    // The exclusions cover the whole subtree: with "0000100005" in the list, neither that account
    // nor any below it passes, whatever the rest of the filter says.
    for (const char* out : f.outside)
        if (startsWith(id, out))
            return false;
    // The direction is tested on leaves alone. Classes pass whatever their own direction, so that
    // the operator can open them and reach the leaves inside. A leaf without a direction is
    // refused by such a filter.
    if (f.dc && sonNum == 0 && (dc.empty() || dc[0] != f.dc))
        return false;
    if (f.inside.empty())
        return true;
    for (const char* in : f.inside) {
        if (startsWith(id, in))
            return true;
        // The prefix test turned round, for classes above an offered account. With the cash filter
        // "0000100003", class "00001" passes in a tree level because it leads there, while
        // "0000100004" doesn't. In a search result the class would only be a row that can't be
        // used, so it is dropped.
        if (tree && std::string(in).rfind(id, 0) == 0)
            return true;
    }
    return false;
}

// Anything but "L" counts as a tree call, a blank value included.
bool treeMode(const Variant& cKind) { return UpperCase(Trim(procTextUntrimmed(cKind))) != "L"; }

// The level id of a tree call: "00000" when empty.
std::string levelOf(const Variant& v)
{
    const std::string s = Trim(procTextUntrimmed(v));
    return s.empty() ? std::string("00000") : s;
}

// One generic picker list: the undeleted rows of a level, or every row
// matching the pattern in one of `searchCols`.
ResultSet pickerRows(ProcCall& c, const std::string& columns, const std::string& from,
                     const std::vector<const char*>& searchCols, const std::string& extraWhere,
                     std::vector<Variant> extraArgs)
{
    // `from` must give its main table the alias "t" and `columns` must use it, since the
    // conditions and the sorting are written for that alias. Columns, tables and search columns
    // are pasted into the text and have to be constants.
    std::vector<Variant> args;
    std::string sql = "select " + columns + " from " + from + " where t.deleted = 0 and t.ParId <> ''";
    // A tree call ignores the search text, and a search ignores the level: it runs through the
    // whole kind and returns classes as well as leaves.
    if (treeMode(c["@cKind"])) {
        sql += " and t.ParId = ?";
        args.emplace_back(levelOf(c["@szParID"]));
    } else {
        sql += searchClause(searchCols, likePattern(procTextUntrimmed(c["@szStr"])), args);
    }
    // The extra condition goes last in the text, so its arguments are added after those of the
    // level or the search. `extraArgs` was passed by value, so its elements can be moved out.
    if (!extraWhere.empty()) {
        sql += " and " + extraWhere;
        for (auto& a : extraArgs)
            args.push_back(std::move(a));
    }
    // Records with a code are listed by their code, as the operator reads
    // them (the id follows the order they were made in).
    const bool coded = columns.find("t.PersonCode") != std::string::npos;
    // The id as second key fixes the order of records that share a code or have none.
    return c.session().query(sql + (coded ? " order by t.PersonCode, t.Id" : " order by t.Id"), args);
}

// Declares columns as floating point, whatever the first value looked like.
void floatColumns(ResultSet& rows, const std::vector<const char*>& cols)
{
    // A sum over no rows comes back as the whole number 0 while the next row may hold 2.5. The
    // declared type and each value are changed together so that they agree all the way down. A
    // name that isn't in the result is passed over.
    for (const char* col : cols) {
        const int i = rows.columnIndex(col);
        if (i < 0)
            continue;
        rows.columns[static_cast<std::size_t>(i)].type = DataType::Float;
        for (auto& row : rows.rows)
            row[static_cast<std::size_t>(i)] = Variant(procFloat(row[static_cast<std::size_t>(i)]));
    }
}

// Adds up the numeric columns over the subtree for every class row (the
// leaves carry their own values).
void sumClasses(Session& s, ResultSet& rows, const std::string& sumSql, const std::vector<const char*>& cols,
                const std::vector<Variant>& extraArgs)
{
    // `sumSql` must start with the two placeholders of the id range, followed by those for
    // `extraArgs`, and return its sums in the order of `cols`. The conversion comes first so that
    // it also happens for a result without class rows.
    floatColumns(rows, cols);
    const int idCol = rows.columnIndex("ID");
    const int sonCol = rows.columnIndex("SONNUM");
    std::vector<int> targets;
    for (const char* col : cols)
        targets.push_back(rows.columnIndex(col));
    // Without an id or a son count the classes can't be recognised, so the rows stay as they were
    // read.
    if (idCol < 0 || sonCol < 0)
        return;
    for (auto& row : rows.rows) {
        // A leaf already has its own figure from the main query.
        if (procInt(row[static_cast<std::size_t>(sonCol)]) <= 0)
            continue;
        const std::string id = procTextUntrimmed(row[static_cast<std::size_t>(idCol)]);
        // For class "00001" the range runs from "00001" to "00001~" with both ends left out, so it
        // takes in the whole subtree, however deep, but not the class row. This costs one query
        // for each class shown, not one for each leaf.
        std::vector<Variant> args{Variant(id), Variant(subtreeEnd(id))};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        const ResultSet sums = s.query(sumSql, args);
        // The index links the sum's position in the query to its target column, so a missing
        // column is skipped without shifting the others.
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i] >= 0)
                row[static_cast<std::size_t>(targets[i])] =
                    Variant(sums.empty() ? 0.0 : procFloat(sums.value(0, i)));
    }
}

void registerPickerLists(ProcedureRegistry& r)
{
    // Shared by the lists below. With the defaults, a call that names none of the three gets the
    // first level of the tree.
    const ParamDef cKind{"@cKind", DataType::String, 1, ParamDirection::Input, Variant("T")};
    const ParamDef parId{"@szParID", DataType::String, 50, ParamDirection::Input, Variant("00000")};
    const ParamDef str{"@szStr", DataType::String, 255, ParamDirection::Input, Variant("")};

    // Accounts; @cMode is the ordinal of the account filter.
    r.add({"d_Tc_bursary",
           {cKind, {"@cMode", DataType::Integer, 0, ParamDirection::Input, Variant(0)}, parId, str},
           {},
           [](ProcCall& c) {
               // The filter below reads the cells by position: 0 is the id, 1 the son count and 7
               // the direction. A column added to this list has to go behind them, or the
               // positions have to be changed as well.
               ResultSet rows = pickerRows(
                   c,
                   "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName,"
                   " t.Name as Name, t.Py as PY, t.Memo as Memo, t.DC as DC",
                   "d_Bursary t", {"t.PersonCode", "t.FullName", "t.Py", "t.Name"}, "", {});
               const AccountFilter& f = accountFilter(procInt(c["@cMode"]));
               const bool tree = treeMode(c["@cKind"]);
               // The columns are copied before any row, so that a filter nothing passes still
               // gives the client a result with its columns. The test reads the cells before the
               // row is moved away.
               ResultSet kept;
               kept.columns = rows.columns;
               for (auto& row : rows.rows)
                   if (accountPasses(f, procTextUntrimmed(row[0]), procTextUntrimmed(row[7]), procInt(row[1]), tree))
                       kept.rows.push_back(std::move(row));
               c.setResult(std::move(kept));
               return 0;
           }});

    // Goods with their stock in @szStockid (a warehouse or a warehouse class;
    // every warehouse when empty or "00000").
    r.add({"d_Tc_Goods",
           {{"@cMode", DataType::String, 1, ParamDirection::Input, Variant(" ")}, cKind, parId, str,
            {"@szStockid", DataType::String, 50, ParamDirection::Input, Variant("")}},
           {},
           [](ProcCall& c) {
               const std::string stock = Trim(procTextUntrimmed(c["@szStockid"]));
               const bool allStock = stock.empty() || stock == "00000";
               // A consignment bill names its partner in place of a warehouse:
               // the goods held with that partner on that side ('S' received,
               // 'W' sent), with the quantity and value held.
               const std::string consignKind = UpperCase(Trim(procTextUntrimmed(c["@cMode"])));
               // Without a partner there is nothing to look up, so a consignment letter with a
               // blank or "00000" id falls through to the ordinary stock list.
               if ((consignKind == "S" || consignKind == "W") && !allStock) {
                   const Variant type(consignKind == "W" ? 2 : 1);
                   // Three pairs for three places in the text: the sum of the quantity, the sum of
                   // the value and the "exists" test. They precede the argument of the level or
                   // the search, which is added further down.
                   std::vector<Variant> args{type, Variant(stock), type, Variant(stock), type, Variant(stock)};
                   // A row appears only if the partner holds some of it. The "exists" test
                   // compares the front part of the held goods' id with the row's id, so stock of
                   // "0000100002" brings up its class "00001" as well as the article itself. The
                   // sums match the exact id and give 0 for a class, which sumClasses fills in
                   // afterwards.
                   std::string sql =
                       "select t.Id as ID, t.ParId as ParId, t.SonNum as SONNUM, t.CostKind as costKind,"
                       " t.PersonCode as PersonCode, t.FullName as FullName,"
                       " coalesce((select sum(m.Num) from d_Commission m where m.Gid = t.Id and m.Type = ? and m.Uid = ?), 0)"
                       " as Num,"
                       " coalesce((select sum(m.Amount) from d_Commission m where m.Gid = t.Id and m.Type = ? and m.Uid = ?),"
                       " 0) as Amount,"
                       " t.Standard as Standard, t.Type as Type, t.Area as Area, t.Unit1 as Unit1, t.Unit2 as Unit2,"
                       " t.UnitRate1 as UnitRate1, t.SafeDay as safeday, t.BarCode as BarCode"
                       " from d_Goods t where t.deleted = 0 and exists (select 1 from d_Commission m where m.Type = ?"
                       " and m.Uid = ? and m.Num > 0 and substr(m.Gid, 1, length(t.Id)) = t.Id)";
                   if (treeMode(c["@cKind"])) {
                       sql += " and t.ParId = ?";
                       args.emplace_back(levelOf(c["@szParID"]));
                   } else {
                       sql += searchClause({"t.PersonCode", "t.FullName", "t.Py", "t.Name", "t.BarCode"},
                                           likePattern(procTextUntrimmed(c["@szStr"])), args);
                   }
                   ResultSet rows = c.session().query(sql + " order by t.Id", args);
                   // The side and the partner follow the id range in the text, so they are passed
                   // as the extra arguments in that order.
                   sumClasses(c.session(), rows,
                              "select coalesce(sum(m.Num), 0), coalesce(sum(m.Amount), 0) from d_Commission m"
                              " where m.Gid > ? and m.Gid < ? and m.Type = ? and m.Uid = ?",
                              {"Num", "Amount"}, {type, Variant(stock)});
                   c.setResult(std::move(rows));
                   return 0;
               }
               // Unlike the goods range, this one includes its lower end: "00002" may itself be a
               // warehouse that holds stock or a class with warehouses below it, and the same
               // condition serves both.
               const std::string stockCond = allStock ? "" : " and s.SId >= ? and s.SId < ?";
               std::vector<Variant> stockArgs;
               if (!allStock)
                   stockArgs = {Variant(stock), Variant(subtreeEnd(stock))};
               // The stock sums come first in the text: their arguments lead.
               std::vector<Variant> args = stockArgs;
               // Added a second time because the condition stands in both sub-queries, once for
               // the quantity and once for the value. With every warehouse selected the list is
               // empty and the text has no such placeholder, so the two still match.
               args.insert(args.end(), stockArgs.begin(), stockArgs.end());
               std::string sql =
                   "select t.Id as ID, t.ParId as ParId, t.SonNum as SONNUM, t.CostKind as costKind,"
                   " t.PersonCode as PersonCode, t.FullName as FullName,"
                   " coalesce((select sum(s.Num) from d_stockGoods s where s.Gid = t.Id" + stockCond + "), 0) as Num,"
                   " coalesce((select sum(s.Amount) from d_stockGoods s where s.Gid = t.Id" + stockCond + "), 0) as Amount,"
                   " t.Standard as Standard, t.Type as Type, t.Area as Area, t.Unit1 as Unit1, t.Unit2 as Unit2,"
                   " t.UnitRate1 as UnitRate1, t.SafeDay as safeday, t.BarCode as BarCode"
                   " from d_Goods t where t.deleted = 0";
               if (treeMode(c["@cKind"])) {
                   sql += " and t.ParId = ?";
                   args.emplace_back(levelOf(c["@szParID"]));
               } else {
                   sql += searchClause({"t.PersonCode", "t.FullName", "t.Py", "t.Name", "t.BarCode"},
                                       likePattern(procTextUntrimmed(c["@szStr"])), args);
               }
               ResultSet rows = c.session().query(sql + " order by t.Id", args);
               // The same warehouse condition is put on the class sums; otherwise a class would
               // show the stock of every warehouse above leaves that show only one.
               sumClasses(c.session(), rows,
                          "select coalesce(sum(s.Num), 0), coalesce(sum(s.Amount), 0) from d_stockGoods s"
                          " where s.Gid > ? and s.Gid < ?" + stockCond,
                          {"Num", "Amount"}, stockArgs);
               c.setResult(std::move(rows));
               return 0;
           }});

    // Trading units with their current balances; @isClient 2 all, 1 clients,
    // 0 suppliers.
    r.add({"d_Tc_Utype",
           {cKind, parId, str, {"@isClient", DataType::Integer, 0, ParamDirection::Input, Variant(2)}},
           {},
           [](ProcCall& c) {
               // A value other than 0 or 1 adds no condition, so suppliers and clients are listed
               // together.
               const long long who = procInt(c["@isClient"]);
               std::string where;
               std::vector<Variant> extra;
               if (who == 0 || who == 1) {
                   where = "t.IsClient = ?";
                   extra.emplace_back(who);
               }
               ResultSet rows = pickerRows(
                   c,
                   "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName,"
                   " t.Py as PY, t.Address as Address, t.Telephone as Telephone, t.Fax as fax,"
                   " t.PostCode as PostCode, t.Relation as relation, t.TaxCode as TaxCode,"
                   " t.YSamount as YSamount, t.YFamount as YFamount, t.AId as AId, t.BankAcount as BankAcount,"
                   " t.Memo as Memo",
                   "d_Utype t", {"t.PersonCode", "t.FullName", "t.Py", "t.Name"}, where, extra);
               // The sum takes leaves alone. Classes further down are rows of the same table, and
               // counting them as well could bring the same money in twice. Whatever amount is
               // stored on a class row itself is replaced in the result.
               sumClasses(c.session(), rows,
                          "select coalesce(sum(YSamount), 0), coalesce(sum(YFamount), 0) from d_Utype"
                          " where Id > ? and Id < ? and SonNum = 0",
                          {"YSamount", "YFamount"}, {});
               c.setResult(std::move(rows));
               return 0;
           }});

    // Describes a list that needs nothing beyond pickerRows. The search columns must be written
    // with the alias used in `from`.
    struct Simple {
        const char* name;
        const char* columns;
        const char* from;
        std::vector<const char*> search;
    };
    const std::vector<Simple> simple{
        {"d_Tc_Stock",
         "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName, t.Name as Name,"
         " t.Py as PY, t.Memo as Memo",
         "d_Stock t", {"t.PersonCode", "t.FullName", "t.Py", "t.Name"}},
        {"d_Tc_Employee",
         "t.Id as ID, t.SonNum as SONNUM, t.Did as DId, t.PersonCode as PersonCode, t.FullName as FullName,"
         " t.Py as PY, t.Telephone as Telephone, t.Address as Address, t.Birthday as birthday,"
         " t.OnDutyDate as OnDutyDate, coalesce(d.FullName, '') as dFullName,"
         " coalesce(d.PersonCode, '') as dPerSonCode",
         "d_Employee t left join d_Department d on d.Id = t.Did", {"t.PersonCode", "t.FullName", "t.Py"}},
        {"d_Tc_department",
         "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName, t.Py as PY",
         "d_Department t", {"t.PersonCode", "t.FullName", "t.Py"}},
        {"d_Tc_Area",
         "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName, t.Py as PY",
         "d_Area t", {"t.PersonCode", "t.FullName", "t.Py"}},
        {"d_Tc_Abstract",
         "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName, t.NamePy as NamePy",
         "d_Summary t", {"t.PersonCode", "t.FullName", "t.NamePy"}},
        {"d_Tc_Brand",
         "t.Id as ID, t.SonNum as SONNUM, t.PersonCode as PersonCode, t.FullName as FullName, t.NamePy as NamePy",
         "d_Brand t", {"t.PersonCode", "t.FullName", "t.NamePy"}},
    };
    for (const Simple& k : simple) {
        // The procedure runs long after this function has returned and `simple` is gone, so the
        // lambda takes its own copies. The pointers inside `search` lead to string literals, which
        // last as long as the program.
        const std::string columns = k.columns, from = k.from;
        const std::vector<const char*> search = k.search;
        r.add({k.name, {cKind, parId, str}, {}, [columns, from, search](ProcCall& c) {
                   c.setResult(pickerRows(c, columns, from, search, "", {}));
                   return 0;
               }});
    }

    // Bill types as a tree by DD; ID is the bill type number.
    r.add({"d_Tc_BilType", {cKind, parId, str}, {}, [](ProcCall& c) {
               std::vector<Variant> args;
               // The tree is built on DD, while ID carries the bill type number. A client that
               // opens a class must therefore send the row's DD as @szParID and not its ID.
               std::string sql = "select t.Biltype as ID, t.SonNum as SONNUM, t.Name as fullName,"
                                 " t.NumberHead as numberhead, t.Biltype as Biltype, t.DD as DD,"
                                 " t.Name as FullName, '' as PersonCode from d_Biltype t where ";
               if (treeMode(c["@cKind"])) {
                   const std::string level = levelOf(c["@szParID"]);
                   if (level == "00000") {
                       sql += "length(t.DD) = 5";
                   } else {
                       // The range alone would bring in all levels below the class. The length
                       // limits it to the next one: under "00001" it lets through DD values of 10
                       // characters. The same rule gives the first level above, where the length
                       // is 5.
                       sql += "t.DD > ? and t.DD < ? and length(t.DD) = ?";
                       args = {Variant(level), Variant(subtreeEnd(level)),
                               Variant(static_cast<long long>(level.size() + 5))};
                   }
               } else {
                   // searchClause begins with " and", so it needs a condition in front of it.
                   sql += "1 = 1" + searchClause({"t.Name", "t.NumberHead"}, likePattern(procTextUntrimmed(c["@szStr"])), args);
               }
               c.setResult(c.session().query(sql + " order by t.DD", args));
               return 0;
           }});

    // The fixed-asset lists: @cKind '1' categories, '2' ways, '3' states.
    r.add({"d_Tc_FixKind", {{"@cKind", DataType::String, 1, ParamDirection::Input, Variant("1")}, str}, {},
           [](ProcCall& c) {
               // Here @cKind chooses the list and not between tree and search. Whether a search
               // takes place depends on @szStr alone.
               c.setResult(fixKindRows(c.session(), kindLetter(c["@cKind"]), procTextUntrimmed(c["@szStr"])));
               return 0;
           }});

    // Fixed assets in the books.
    r.add({"d_Tc_Captial", {str}, {}, [](ProcCall& c) {
               // The cards form no tree, so each row reports no sons and the client treats it as a
               // leaf. An empty search text lists all the cards that meet the fixed conditions.
               std::vector<Variant> args;
               std::string sql = "select t.Id as ID, t.FullName as FullName, t.PersonCode as PersonCode,"
                                 " t.OriAmount as OriAmount, t.AddupAmount as AddUpAmount, 0 as SONNUM"
                                 " from d_GD_Captial t where t.deleted = 0 and t.kind <> 1";
               const std::string pattern = procTextUntrimmed(c["@szStr"]);
               if (!pattern.empty())
                   sql += searchClause({"t.PersonCode", "t.FullName"}, likePattern(pattern), args);
               c.setResult(c.session().query(sql + " order by t.Id", args));
               return 0;
           }});

    // Settlement ways: @cKind 'T' a level, '1' (or 'L') a search.
    r.add({"d_Tc_FootKind", {cKind, parId, str}, {}, [](ProcCall& c) {
               std::vector<Variant> args;
               std::string sql = "select t.Id as Id, t.SonNum as SONNUM, t.FullName as fullName,"
                                 " t.PersonCode as PerSonCode from d_FootKind t where t.deleted = 0";
               // treeMode isn't used because it takes everything but "L" for a tree, and this
               // procedure also gets "1" for a search. Here the rule is the other way round: only
               // "T" opens a level.
               if (UpperCase(Trim(procTextUntrimmed(c["@cKind"]))) == "T") {
                   sql += " and t.ParId = ?";
                   args.emplace_back(levelOf(c["@szParID"]));
               } else {
                   sql += searchClause({"t.PersonCode", "t.FullName"}, likePattern(procTextUntrimmed(c["@szStr"])), args);
               }
               c.setResult(c.session().query(sql + " order by t.Id", args));
               return 0;
           }});
}

// ---- contacts -------------------------------------------------------------------------------

std::vector<ParamDef> contactParams(const char* keyName)
{
    // One set of parameters serves both adding and changing; only the key differs. contactValues
    // reads these names exactly as spelled here, so a name has to be changed in both places.
    std::vector<ParamDef> p{{keyName, DataType::String, 50}};
    for (const char* name : {"@FulllName", "@Sex", "@BrithDay", "@Duty", "@Call", "@EMail", "@Phone", "@VisitDate",
                             "@HandSet", "@Postcode", "@Address", "@Memo"})
        p.push_back({name, DataType::String, 255, ParamDirection::Input, Variant("")});
    p.push_back({"@Msg", DataType::String, 255, ParamDirection::Output});
    return p;
}

// The birthday as stored: a "yyyy-mm-dd" text, or empty.
std::string birthdayOf(const std::string& t)
{
    // A time behind the date is cut off: "1990-05-17 00:00:00" becomes "1990-05-17". A text of
    // another form, such as "1990-5-17" with its 9 characters, is stored as empty and doesn't stop
    // the contact from being saved.
    const std::string d = Trim(t).substr(0, std::min<std::size_t>(Trim(t).size(), 10));
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return {};
    // The positions of the digits; 4 and 7 hold the dashes tested above.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (d[i] < '0' || d[i] > '9')
            return {};
    return d;
}

std::vector<Variant> contactValues(ProcCall& c)
{
    // The order of the twelve values is that of the column lists in the insert and the update
    // below, so the three have to change together. The name must stay first, since both procedures
    // check it as v[0].
    std::vector<Variant> v;
    v.emplace_back(Trim(procTextUntrimmed(c["@FulllName"])));
    // Stored as one of two values: "1" stays, and anything else, a blank included, becomes "0".
    v.emplace_back(Trim(procTextUntrimmed(c["@Sex"])) == "1" ? std::string("1") : std::string("0"));
    v.emplace_back(birthdayOf(procTextUntrimmed(c["@BrithDay"])));
    for (const char* name : {"@Duty", "@Call", "@EMail", "@Phone", "@VisitDate", "@HandSet", "@Postcode", "@Address",
                             "@Memo"})
        v.emplace_back(procTextUntrimmed(c[name]));
    return v;
}

void registerContacts(ProcedureRegistry& r)
{
    // A new contact of the supplier or client @Uid: -3 when there is no such
    // unit, -4 when it has a contact of that name, -1 for a blank name.
    r.add({"d_LinkManInsert", contactParams("@Uid"), {}, [](ProcCall& c) {
               // The checks run in this order: blank name, then the unit, then the name within the
               // unit. The first one that fails decides the result, and nothing is written until
               // all have passed.
               Session& s = c.session();
               const std::string uid = Trim(procTextUntrimmed(c["@Uid"]));
               std::vector<Variant> v = contactValues(c);
               c.set("@Msg", "");
               if (v[0].toString().empty())
                   return -1;
               // Contacts belong to single units. A class is turned away with the same result as
               // an id that doesn't exist.
               if (s.scalar("select Id from d_Utype where Id = ? and SonNum = 0", {Variant(uid)}).isEmptyOrNull())
                   return -3;
               if (!s.scalar("select Id from d_LinkMan where Uid = ? and FulllName = ?", {Variant(uid), v[0]})
                        .isEmptyOrNull())
                   return -4;
               // The unit is the first column of the insert, so it goes in front. This comes after
               // the checks, which still expect the name in v[0].
               v.insert(v.begin(), Variant(uid));
               s.exec("insert into d_LinkMan (Uid, FulllName, sex, brithday, duty, Call, email, Phone, visitDate,"
                      " HandSet, PostCode, Address, Memo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      v);
               return 0;
           }});

    // Changes contact @id: -1 when there is none or the name is blank, -4
    // when another contact of the unit has that name.
    r.add({"d_LinkManEdit", contactParams("@id"), {}, [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@id"]);
               std::vector<Variant> v = contactValues(c);
               c.set("@Msg", "");
               if (v[0].toString().empty())
                   return -1;
               // The unit is taken from the stored contact, so the names are compared within the
               // right unit and an edit can't move the contact to another one. An empty result
               // also shows that the contact doesn't exist.
               const Variant uid = s.scalar("select Uid from d_LinkMan where Id = ?", {Variant(id)});
               if (uid.isEmptyOrNull())
                   return -1;
               // The contact's own row is excluded, so saving it with its name unchanged isn't
               // taken for a duplicate.
               if (!s.scalar("select Id from d_LinkMan where Uid = ? and FulllName = ? and Id <> ?",
                             {uid, v[0], Variant(id)})
                        .isEmptyOrNull())
                   return -4;
               // The id belongs to the "where" at the end of the update, so it goes behind the
               // twelve values.
               v.emplace_back(id);
               s.exec("update d_LinkMan set FulllName = ?, sex = ?, brithday = ?, duty = ?, Call = ?, email = ?,"
                      " Phone = ?, visitDate = ?, HandSet = ?, PostCode = ?, Address = ?, Memo = ? where Id = ?",
                      v);
               return 0;
           }});
}

} // namespace

void RegisterBaseListProcedures(ProcedureRegistry& r)
{
    // Has no default, unlike the level: the caller has to say which kind it means.
    const ParamDef mode{"@cMode", DataType::String, 1};
    const ParamDef parId{"@szParID", DataType::String, 50, ParamDirection::Input, Variant("00000")};

    // One level of a kind's tree, 停用 rows included.
    r.add({"d_BaseGroup", {mode, parId}, {}, [](ProcCall& c) {
               // An unknown letter gives an empty result and 0 here, while d_BaseList below
               // answers -1.
               c.setResult(baseRows(c.session(), kindLetter(c["@cMode"]), levelOf(c["@szParID"]), false));
               return 0;
           }});
    // Every leaf under a class ("00000": the whole kind).
    r.add({"d_BaseList", {mode, parId}, {}, [](ProcCall& c) {
               const char letter = kindLetter(c["@cMode"]);
               // The fixed-asset letters have to be named because findListKind doesn't know them,
               // though baseRows serves them.
               if (!findListKind(letter) && letter != '1' && letter != '2' && letter != '3')
                   return -1;
               c.setResult(baseRows(c.session(), letter, levelOf(c["@szParID"]), true));
               return 0;
           }});
    r.add({"d_BaseDelete",
           {mode, {"@szID", DataType::String, 50}, {"@Msg", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) { return deleteBaseRecord(c); }});
    // @ID defaults to 0, so a call without it adds an entry. The empty default of the name passes
    // no check: saveFixKind answers it with -5.
    r.add({"d_GD_AddFixKind",
           {{"@ID", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@Mode", DataType::String, 1},
            {"@szFullname", DataType::String, 100, ParamDirection::Input, Variant("")},
            {"@szMemo", DataType::String, 255, ParamDirection::Input, Variant("")},
            {"@Kind", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@szBId", DataType::String, 50, ParamDirection::Input, Variant("")}},
           {},
           [](ProcCall& c) { return saveFixKind(c); }});
    registerPickerLists(r);
    registerContacts(r);
}

// `kinds` is a set of letters such as "GUC"; their order doesn't matter, because the table below
// sets it. Letters that aren't in the table have no effect.
void PurgeStoppedBaseRecords(Session& s, const std::string& kinds)
{
    struct Kind {
        char letter;
        const char* sql;
    };
    // The order lets one pass free what the next needs: goods go before the units and brands they
    // name, units before their areas, employees before their departments, and accounts last. With
    // departments first, one named only by a stopped employee would be held back by him. A new
    // kind belongs before the kinds it refers to.
    static const Kind all[] = {
        {'G', "select Id from d_Goods where deleted = 1 and SonNum = 0"},
        {'U', "select Id from d_Utype where deleted = 1 and SonNum = 0 and IsClient = 0"},
        {'C', "select Id from d_Utype where deleted = 1 and SonNum = 0 and IsClient = 1"},
        {'E', "select Id from d_Employee where deleted = 1 and SonNum = 0"},
        {'D', "select Id from d_Department where deleted = 1 and SonNum = 0"},
        {'A', "select Id from d_Area where deleted = 1 and SonNum = 0"},
        {'S', "select Id from d_Stock where deleted = 1 and SonNum = 0"},
        {'P', "select Id from d_Brand where deleted = 1 and SonNum = 0"},
        {'B', "select Id from d_Bursary where deleted = 1 and SonNum = 0"},
    };
    for (const Kind& k : all) {
        if (kinds.find(k.letter) == std::string::npos)
            continue;
        // The ids are read completely before the first deletion, so the loop doesn't run over a
        // table it is changing. A class that loses its last son in this loop isn't in the list and
        // stays until a later call.
        for (const auto& row : s.query(k.sql).rows) {
            std::string msg;
            // The result is dropped on purpose of the loop: a record still in use is refused with
            // -2, stays as it is, and the next one is tried.
            deleteBaseRecord(s, k.letter, Trim(procTextUntrimmed(row[0])), msg);
        }
    }
}

bool IsBankrollAccount(const std::string& id)
{
    // Uses the same filter as the account picker, so the two agree on what belongs to it. It is
    // true for the three accounts of filter 1 and everything below them. The direction and son
    // count passed are placeholders, as this filter sets no direction, and with `tree` off the
    // parent "00001" doesn't pass.
    return accountPasses(accountFilter(1), id, std::string(), 0, false);
}

namespace {
// The constant exists for the sake of its initialiser, which registers the procedures during
// start-up, before main runs. It takes effect only in a program into which this object file is
// linked.
const bool registered = [] {
    RegisterBaseListProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
