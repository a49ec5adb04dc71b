// The record read and the add/edit procedures of the base-record dialogs.
//
// Every base kind is a tree of 5-character id segments under the root
// "00000" (see database/README.md). An add takes the next free segment under
// its parent and raises the parent's SonNum; a leaf that bills, vouchers,
// stock, openings or other records already use cannot become a class (-5,
// with the leaf's full name in @Msg). An edit changes the record's own
// fields only: it never moves the record (the parent id sent with it is
// ignored) and never writes what other functions own (opening and current
// balances of trading units and accounts, the goods prices 4 and 5 and the
// lowest sale price). Each call checks everything before its first write, so
// a refusal changes nothing; the writes run in the call's one transaction
// (the server runs every procedure call in a transaction of its own).
//
// Texts are bound as parameters of unlimited width, so nothing typed is cut.
#include "BaseRecordProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureValues.h"
#include "SystemDigits.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

constexpr const char* RootId = "00000";
constexpr std::size_t SegmentLength = 5;

double numOf(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toDouble();
    double d = 0;
    return TryStrToFloat(Trim(v.toString()), d) ? d : 0;
}

// A column that refers to records of a kind: a record named there is in use.
struct Use {
    const char* table;
    const char* column;
    // A setting that names the record (not a posting): what a refusal
    // tells the operator to change, with the name column of its row.
    const char* setting = nullptr;
    const char* nameColumn = nullptr;
};

struct Kind {
    const char* table;
    int rule;                 // row of d_BasicConfig; -1: names and codes never repeat
    const char* pyColumn;
    std::vector<Use> uses;
    const char* ownUseCondition = nullptr;   // a condition on the record's own row that means "in use"
};

const Kind GoodsKind{"d_Goods", 6, "Py",
                     {{"d_BakDly", "Gid"}, {"d_BilDetail", "Gid"}, {"d_OrderDetail", "Gid"},
                      {"d_stockGoods", "Gid"}, {"d_StockMove", "Gid"}, {"d_StockBatch", "Gid"},
                      {"d_inistockgoods", "Gid"}, {"d_Commission", "Gid"}, {"d_CommissionMove", "Gid"},
                      {"d_checkCountDetail", "Gid"}, {"d_Price", "Gid"}, {"d_ProductDetail", "GId"},
                      {"d_StockWarn", "Gid"}}};

const Kind UnitKind{"d_Utype", 1, "Py",
                    {{"d_Bilndx", "Uid"}, {"d_BakDly", "Uid"}, {"d_BilDetail", "Uid"}, {"d_Order", "Uid"},
                     {"d_OrderDetail", "Uid"}, {"d_Gathering", "Uid"}, {"d_Invoice", "Uid"},
                     {"d_StockMove", "Uid"}, {"d_ArapMove", "Uid"}, {"d_Commission", "Uid"},
                     {"d_CommissionMove", "Uid"}, {"d_cw_BakDly", "Uid"}, {"d_cw_Account", "Uid"},
                     {"d_cw_AssistIni", "Uid"}, {"d_cn_BankBill", "Uid"}, {"d_Price", "Uid"},
                     {"d_Goods", "Uid"}, {"d_LinkMan", "Uid"}},
                    "(YSamount00 <> 0 or YFamount00 <> 0 or YSamount <> 0 or YFamount <> 0)"};

const Kind EmployeeKind{"d_Employee", 2, "Py",
                        {{"d_Bilndx", "Eid"}, {"d_Bilndx", "InputId"}, {"d_BakDly", "Eid"},
                         {"d_BilDetail", "Eid"}, {"d_Order", "Eid"}, {"d_Order", "InputId"},
                         {"d_OrderDetail", "Eid"}, {"d_Invoice", "Eid"}, {"d_CheckCount", "EId"},
                         {"d_StockMove", "Eid"}, {"d_ArapMove", "Eid"}, {"d_cw_BakDly", "Eid"},
                         {"d_cw_Account", "Eid"}, {"d_cw_AssistIni", "Eid"}, {"d_CW_Bilndx", "InPutId"},
                         {"d_cn_BankAccount", "Eid"}, {"d_cn_BankBill", "Eid"}, {"d_cn_Cheque", "Eid"},
                         {"d_GZ_BaseSalary", "Eid"}, {"d_Gz_PieceRate", "Eid"}, {"d_LoginUser", "eid"},
                         {"d_CheckCount", "ModiEId"}, {"d_Bilcheck", "Eid"}, {"d_ShortMessage", "PEid"},
                         {"d_ShortMessage", "REid"}, {"d_GD_Captial", "Eid"}, {"d_GD_Captial", "InputId"},
                         {"d_GD_Change", "Eid"}, {"d_GD_ChangeSnap", "Eid"}, {"d_Gz_PayModelDetail", "Eid"},
                         {"d_GZ_EmployeeFee", "Eid"}}};

const Kind DepartmentKind{"d_Department", 4, "Py",
                          {{"d_Bilndx", "Did"}, {"d_BakDly", "DID"}, {"d_BilDetail", "DID"}, {"d_Order", "Did"},
                           {"d_OrderDetail", "Did"}, {"d_StockMove", "Did"}, {"d_ArapMove", "Did"},
                           {"d_cw_BakDly", "Did"}, {"d_cw_Account", "Did"}, {"d_cw_AssistIni", "Did"},
                           {"d_Employee", "Did"}, {"d_GD_Captial", "Did"}, {"d_GZ_FeeSet", "Did"},
                           {"d_Gz_PieceRate", "Did"}, {"d_GD_ChangeSnap", "Did"}}};

const Kind AreaKind{"d_Area", 5, "Py", {{"d_Utype", "AId"}}};

const Kind StockKind{"d_Stock", 3, "Py",
                     {{"d_Bilndx", "Sid"}, {"d_Bilndx", "Sid2"}, {"d_BakDly", "Sid"}, {"d_BakDly", "Sid2"},
                      {"d_BilDetail", "Sid"}, {"d_BilDetail", "Sid2"}, {"d_Order", "Sid"}, {"d_Order", "Sid2"},
                      {"d_OrderDetail", "Sid"}, {"d_OrderDetail", "Sid2"}, {"d_CheckCount", "Sid"},
                      {"d_stockGoods", "SId"}, {"d_StockMove", "Sid"}, {"d_StockBatch", "Sid"},
                      {"d_inistockgoods", "Sid"}, {"d_StockWarn", "Sid"}, {"d_stockfenbu", "sid"}}};

const Kind BrandKind{"d_Brand", -1, "NamePy", {{"d_Goods", "BrandId"}}};

const Kind SummaryKind{"d_Summary", -1, "NamePy", {}};

const Kind AccountKind{"d_Bursary", 0, "Py",
                       {{"d_BakDly", "Bid"}, {"d_BilDetail", "Bid"}, {"d_OrderDetail", "Bid"},
                        {"d_cw_BakDly", "Bid"}, {"d_cw_Account", "BId"}, {"d_cw_AssistIni", "BId"},
                        {"d_cw_MultiBook", "BId"}, {"d_cw_MultiBook", "ColBId"}, {"d_Utype", "BId"},
                        {"d_cn_CashInit", "Bid"}, {"d_cn_BankAccount", "Bid"}, {"d_cn_BankAccount", "OtherBid"},
                        {"d_cn_BankBill", "Bid"}, {"d_cn_Cheque", "Bid"},
                        {"d_GD_FixKind", "BId", "固定资产增减方式", "FullName"},
                        {"d_GD_Captial", "BId"}, {"d_GZ_PayItem", "bid", "工资项目", "name"},
                        {"d_GZ_FeeSet", "BId", "工资费用分配", nullptr}, {"d_GZ_EmployeeFee", "BId", "工资费用分配", nullptr},
                        {"d_GD_ChangeSnap", "BId"}},
                       "(DebitYe0 <> 0 or LendYe0 <> 0 or Debit0 <> 0 or Lend0 <> 0 or DebitLend <> 0)"};

// One column written from one value.
using Fields = std::vector<std::pair<std::string, Variant>>;

// The setting that names the record, as "固定资产增减方式【购入】", when a
// setting is the first use found; empty otherwise.
std::string settingUse(Session& s, const Kind& k, const std::string& id)
{
    for (const Use& u : k.uses) {
        const std::string name = u.nameColumn ? u.nameColumn : u.column;
        const ResultSet r = s.query(std::string("select ") + name + " from " + u.table + " where " + u.column + " = ? limit 1",
                                    {Variant(id)});
        if (r.empty())
            continue;
        if (!u.setting)
            return {};
        return std::string(u.setting) + (u.nameColumn ? "【" + procText(r.rows[0][0]) + "】" : std::string());
    }
    return {};
}

bool inUse(Session& s, const Kind& k, const std::string& id)
{
    for (const Use& u : k.uses)
        if (!s.scalar(std::string("select 1 from ") + u.table + " where " + u.column + " = ?", {Variant(id)})
                 .isEmptyOrNull())
            return true;
    if (k.ownUseCondition &&
        !s.scalar(std::string("select 1 from ") + k.table + " where Id = ? and " + k.ownUseCondition, {Variant(id)})
             .isEmptyOrNull())
        return true;
    return false;
}

// 0, or -4 when another record has the same code and full name, or -9 when
// the kind's duplicate rule refuses the name or the code. An empty code
// never counts as a repeat.
int duplicateCheck(Session& s, const Kind& k, const std::string& ownId, const std::string& fullName,
                   const std::string& code)
{
    // One statement: the same record, a taken name, a taken code (each an
    // index look-up) and the kind's rule.
    const std::string table = k.table;
    const bool hasCode = !Trim(code).empty();
    const Variant self(ownId), name(fullName), personCode(hasCode ? code : std::string("\x01"));
    const ResultSet r = s.query(
        "select case when exists (select 1 from " + table +
            " where Id <> ? and FullName = ? and PersonCode = ?) then 1 else 0 end,"
            " case when exists (select 1 from " + table + " where Id <> ? and FullName = ?) then 1 else 0 end,"
            " case when exists (select 1 from " + table + " where Id <> ? and PersonCode = ?) then 1 else 0 end,"
            " (select Kind from d_BasicConfig where sNo = ?)",
        {self, name, personCode, self, name, self, personCode, Variant(k.rule)});
    const bool same = hasCode && procInt(r.value(0, 0)) != 0;
    const bool nameTaken = procInt(r.value(0, 1)) != 0;
    const bool codeTaken = hasCode && procInt(r.value(0, 2)) != 0;
    const int rule = k.rule >= 0 ? static_cast<int>(procInt(r.value(0, 3))) : 0;
    if (same)
        return BaseSameRecord;
    if (rule != 2 && nameTaken)
        return BaseDuplicateByRule;
    if (rule != 1 && codeTaken)
        return BaseDuplicateByRule;
    return BaseSaved;
}

std::string segmentText(long long n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05lld", n);
    return buf;
}

// The greatest id under `prefix` that a deleted record of `table` held.
std::string lastRetiredId(Session& s, const std::string& table, const std::string& prefix)
{
    try {
        return procTextUntrimmed(s.scalar("select max(Id) from d_RetiredId where TableName = ? and Id > ? and Id < ?",
                                          {Variant(table), Variant(prefix + "00000"), Variant(prefix + "99999~")}));
    } catch (const SqlError&) {
        return {};   // a set made before ids were kept has deleted none since
    }
}

// The id of a new child: the segment after the parent's last child (or
// after the last one deleted), or the lowest free one once the segments run
// out.
std::string nextChildId(Session& s, const std::string& table, const std::string& parent)
{
    const std::string prefix = parent == RootId ? std::string() : parent;
    // The greatest id in the parent's subtree starts with the parent's last
    // child; rows outside the tree (an empty ParId) do not count.
    const Variant last = s.scalar("select max(Id) from " + table + " where Id > ? and Id < ? and ParId <> ''",
                                  {Variant(prefix + "00000"), Variant(prefix + "99999~")});
    long long next = 1;
    std::string lastId = procTextUntrimmed(last);
    // The id of a child deleted is not given again while segments are left.
    lastId = std::max(lastId, lastRetiredId(s, table, prefix));
    if (lastId.size() >= prefix.size() + SegmentLength)
        next = StrToInt64Def(lastId.substr(prefix.size(), SegmentLength), 0) + 1;
    if (next <= 99999)
        return prefix + segmentText(next);
    // The lowest free segment: 1 when free, else the one after the first
    // id of the class's segments (in id order; a row outside the tree holds
    // its id too) whose next segment is free: a walk of the id index that
    // stops at the first gap.
    const std::string first = prefix + segmentText(1);
    if (procInt(s.scalar("select count(*) from " + table + " where Id = ?", {Variant(first)})) == 0)
        return first;
    const std::string len = std::to_string(prefix.size() + SegmentLength);
    const std::string from = std::to_string(prefix.size() + 1);
    const Variant beforeGap = s.scalar(
        "select a.Id from " + table + " a where a.Id >= ? and a.Id < ? and length(a.Id) = " + len +
            " and not exists (select 1 from " + table + " b where b.Id = ? || substr('0000' || (cast(substr(a.Id, " + from +
            ") as integer) + 1), -5)) order by a.Id limit 1",
        {Variant(first), Variant(prefix + "99999~"), Variant(prefix)});
    const std::string gapAfter = procTextUntrimmed(beforeGap);
    const long long want =
        gapAfter.size() > prefix.size() ? StrToInt64Def(gapAfter.substr(prefix.size()), 99999) + 1 : 100000;
    if (want > 99999)
        throw SqlError("此级记录已满，不能再增加！");
    return prefix + segmentText(want);
}

struct ParentRow {
    bool found = false;
    long long sonNum = 0;
    std::string fullName;
    long long rec = 0;   // goods: the parent's record number (0 at the root)
};

ParentRow readParent(Session& s, const Kind& k, const std::string& parent)
{
    ParentRow p;
    if (parent == RootId) {
        p.found = true;
        p.sonNum = 1;
        return p;
    }
    const bool goods = std::string_view(k.table) == "d_Goods";
    const ResultSet r = s.query(std::string("select SonNum, FullName") + (goods ? ", Rec" : "") + " from " + k.table +
                                    " where Id = ?",
                                {Variant(parent)});
    if (r.rowCount() == 0 || procInt(r.value(0, 0)) < 0)
        return p;
    p.found = true;
    p.sonNum = procInt(r.value(0, 0));
    p.fullName = procTextUntrimmed(r.value(0, 1));
    if (goods)
        p.rec = procInt(r.value(0, 2));
    return p;
}

std::string normalParent(const Variant& v)
{
    const std::string p = Trim(procTextUntrimmed(v));
    return p.empty() ? std::string(RootId) : p;
}

bool addMode(const ProcCall& c) { return UpperCase(Trim(procTextUntrimmed(c["@kind"]))) != "E"; }

bool recordExists(Session& s, const Kind& k, const std::string& id)
{
    return !id.empty() &&
           !s.scalar(std::string("select 1 from ") + k.table + " where Id = ? and SonNum >= 0", {Variant(id)})
                .isEmptyOrNull();
}

void insertRow(Session& s, const std::string& table, const Fields& fields)
{
    std::string cols, marks;
    std::vector<Variant> values;
    for (const auto& [col, value] : fields) {
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += col;
        marks += "?";
        values.push_back(value);
    }
    s.exec("insert into " + table + " (" + cols + ") values (" + marks + ")", values);
}

void updateRow(Session& s, const std::string& table, const std::string& id, const Fields& fields)
{
    std::string sets;
    std::vector<Variant> values;
    for (const auto& [col, value] : fields) {
        if (!sets.empty())
            sets += ", ";
        sets += col + " = ?";
        values.push_back(value);
    }
    values.emplace_back(id);
    s.exec("update " + table + " set " + sets + " where Id = ?", values);
}

// Extra columns an add writes besides the fields (the tree columns are
// written here).
using AddExtras = std::function<void(Session&, const std::string& parent, const ParentRow& parentRow, Fields&)>;

// The shared body of the add/edit procedures. `fields` are the columns of
// the record's own data (both modes); `addOnly` are written on add only.
// The full name and the code come trimmed, and are stored and checked for a
// repeat so: a blank typed before them would make another record of them.
int saveRecord(ProcCall& c, const Kind& k, const std::string& fullName, const std::string& code, Fields fields,
               const Fields& addOnly = {}, const AddExtras& extras = nullptr)
{
    Session& s = c.session();
    if (Trim(fullName).empty())
        throw SqlError("全名不能为空!");
    if (addMode(c)) {
        const std::string parent = normalParent(c["@Parid"]);
        const ParentRow p = readParent(s, k, parent);
        if (!p.found)
            return BaseParentMissing;
        if (const int dup = duplicateCheck(s, k, std::string(), fullName, code); dup != BaseSaved)
            return dup;
        if (parent != RootId && p.sonNum == 0 && inUse(s, k, parent)) {
            // A setting that names the record is said, so that the operator
            // knows what to change first.
            const std::string setting = settingUse(s, k, parent);
            c.set("@Msg", Variant(setting.empty() ? p.fullName : p.fullName + "（已被" + setting + "使用）"));
            return BaseCannotClassify;
        }
        // The call runs in one transaction: a failing write undoes the call.
        const std::string id = nextChildId(s, k.table, parent);
        Fields row{{"Id", Variant(id)}, {"ParId", Variant(parent)}, {"SonNum", Variant(0)}};
        if (extras)
            extras(s, parent, p, row);
        for (auto& f : fields)
            row.push_back(std::move(f));
        for (const auto& f : addOnly)
            row.push_back(f);
        insertRow(s, k.table, row);
        if (parent != RootId)
            s.exec(std::string("update ") + k.table + " set SonNum = SonNum + 1 where Id = ?", {Variant(parent)});
        return BaseSaved;
    }
    const std::string id = Trim(procTextUntrimmed(c["@ID"]));
    if (!recordExists(s, k, id))
        return BaseCannotClassify;
    if (const int dup = duplicateCheck(s, k, id, fullName, code); dup != BaseSaved)
        return dup;
    updateRow(s, k.table, id, fields);
    return BaseSaved;
}

// True when the goods has stock, opening stock or stock movements.
bool goodsHoldStock(Session& s, const std::string& id)
{
    for (const char* table : {"d_StockMove", "d_stockGoods", "d_StockBatch", "d_inistockgoods"})
        if (!s.scalar(std::string("select 1 from ") + table + " where Gid = ? limit 1", {Variant(id)}).isEmptyOrNull())
            return true;
    return false;
}

// ---- parameter lists ----------------------------------------------------------

ParamDef str(const char* name) { return {name, DataType::String, 0, ParamDirection::Input, Variant("")}; }
ParamDef flt(const char* name) { return {name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)}; }
ParamDef num(const char* name) { return {name, DataType::Integer, 0, ParamDirection::Input, Variant(0)}; }
// A number parameter that no column can hold (not finite, or beyond the
// bill value limit) refuses the save with the parameter's name in @Msg.
int refuseBadNumbers(ProcCall& c, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!BillNumberFits(numOf(c[name]))) {
            c.set("@Msg", Variant(std::string(name + 1) + "不是有效的数值或超出范围，不能保存！"));
            return kBillValueNumber;
        }
    return 0;
}

ParamDef msg() { return {"@Msg", DataType::String, 0, ParamDirection::InputOutput, Variant("")}; }

Variant textOf(const ProcCall& c, const char* name) { return Variant(procTextUntrimmed(c[name])); }
Variant trimmedOf(const ProcCall& c, const char* name) { return Variant(Trim(procTextUntrimmed(c[name]))); }
Variant flag(const ProcCall& c, const char* name) { return Variant(procInt(c[name]) != 0 ? 1 : 0); }

// ---- the record read ------------------------------------------------------------

std::string baseOneSql(const std::string& mode)
{
    if (mode == "G")
        return "select g.Id, g.ParId, g.Rec, g.ParRec, g.SonNum, g.FullName as fullName, g.PersonCode, g.Name,"
               " g.Py, g.Standard, g.Type, g.Area, g.Unit1, g.Unit2, g.UnitRate1, g.Uid as UID,"
               " coalesce(u.FullName, '') as uFullName, g.BrandId, coalesce(b.FullName, '') as bFullName,"
               " g.CostKind as costKind, g.Price1, g.Price2, g.Price3, g.Price4, g.Price5, g.RetailPrice,"
               " g.LowSalePrice, g.SafeDay, g.BarCode, g.Memo, g.deleted"
               " from d_Goods g left join d_Utype u on u.Id = g.Uid left join d_Brand b on b.Id = g.BrandId"
               " where g.Id = ?";
    if (mode == "E")
        return "select e.*, e.FullName as fullName, coalesce(d.FullName, '') as dfullName"
               " from d_Employee e left join d_Department d on d.Id = e.Did where e.Id = ?";
    if (mode == "U" || mode == "C")
        return "select t.*, t.FullName as fullName, coalesce(b.FullName, '') as bFullName,"
               " coalesce(a.FullName, '') as AFullName"
               " from d_Utype t left join d_Bursary b on b.Id = t.BId left join d_Area a on a.Id = t.AId"
               " where t.Id = ?";
    if (mode == "B")
        return "select Id, ParId, SonNum, FullName as fullName, PersonCode, Name, Py, Memo, deleted, DC, CashWater,"
               " SysRow, leveal, AssistKind from d_Bursary where Id = ?";
    if (mode == "A")
        return "select t.*, t.FullName as fullName from d_Area t where t.Id = ?";
    if (mode == "D")
        return "select t.*, t.FullName as fullName from d_Department t where t.Id = ?";
    if (mode == "S")
        return "select t.*, t.FullName as fullName from d_Stock t where t.Id = ? and t.SonNum >= 0";
    if (mode == "P")
        return "select Id, ParId, SonNum, FullName as fullName, PersonCode, NamePy as Py, Memo, deleted"
               " from d_Brand where Id = ?";
    if (mode == "T")
        return "select Id, ParId, SonNum, FullName as fullName, PersonCode, NamePy, deleted from d_Summary where Id = ?";
    throw SqlError("d_BaseOne: unknown kind '" + mode + "'.");
}

// ---- accounts --------------------------------------------------------------------

// The code length of an account whose parent has `parentLevels` segments:
// Length1 + ... + Length<parentLevels>.
long long accountCodeLength(Session& s, std::size_t parentLevels)
{
    long long total = 0;
    for (std::size_t k = 1; k <= parentLevels && k <= 9; ++k) {
        const Variant v =
            s.scalar("select SValue from d_SystemData where SName = ?", {Variant("Length" + std::to_string(k))});
        total += v.isEmptyOrNull() ? 0 : StrToInt64Def(Trim(v.toString()), 0);
    }
    return total;
}

// True when the code fits the code lengths of the level under `parent` and,
// below the first level, starts with the parent's code.
bool accountCodeFits(Session& s, const std::string& parent, const std::string& code)
{
    const std::string c = Trim(code);
    const std::size_t parentLevels = parent.size() / SegmentLength;
    if (static_cast<long long>(c.size()) != accountCodeLength(s, parentLevels))
        return false;
    if (parentLevels >= 2) {
        const std::string parentCode = Trim(procTextUntrimmed(s.scalar("select PersonCode from d_Bursary where Id = ?", {Variant(parent)})));
        if (c.compare(0, parentCode.size(), parentCode) != 0)
            return false;
    }
    return true;
}

// True when the account, or one of its auxiliary books, holds a balance in
// any period (the opening included).
bool accountHoldsBalance(Session& s, const std::string& id)
{
    std::string any = "abs(DebitYe) >= 0.005 or abs(LendYe) >= 0.005";
    for (int k = 0; k <= 13; ++k)
        any += " or abs(DebitYe" + std::to_string(k) + ") >= 0.005 or abs(LendYe" + std::to_string(k) + ") >= 0.005";
    return !s.scalar("select 1 from d_Bursary where Id = ? and (" + any + ")", {Variant(id)}).isEmptyOrNull() ||
           !s.scalar("select 1 from d_cw_AssistIni where BId = ? and (abs(DebitYe0) >= 0.005 or abs(LendYe0) >= 0.005)",
                     {Variant(id)})
                .isEmptyOrNull();
}

int saveAccount(ProcCall& c)
{
    Session& s = c.session();
    const std::string fullName = Trim(procTextUntrimmed(c["@FullName"]));
    // The code is stored trimmed, and checked for a repeat as stored.
    const std::string code = Trim(procTextUntrimmed(c["@PersonCode"]));
    Fields fields{{"FullName", Variant(fullName)},
                  {"PersonCode", Variant(code)},
                  {"Name", textOf(c, "@Name")},
                  {"Py", textOf(c, "@Py")},
                  {"Memo", textOf(c, "@Memo")},
                  {"deleted", flag(c, "@deleted")},
                  {"DC", Variant(procInt(c["@DC"]) == 0 ? "D" : "C")},
                  {"CashWater", flag(c, "@CashWater")}};
    if (addMode(c)) {
        const std::string parent = normalParent(c["@Parid"]);
        if (parent == RootId) {
            c.set("@Msg", Variant("不能增加一级会计科目！"));
            return BaseAccountRefused;
        }
        if (!readParent(s, AccountKind, parent).found)
            return BaseParentMissing;
        if (!accountCodeFits(s, parent, code))
            return BaseAccountCodeLength;
        return saveRecord(c, AccountKind, fullName, code, std::move(fields), {},
                          [](Session& ss, const std::string& par, const ParentRow&, Fields& row) {
                              row.emplace_back("SysRow", Variant(0));
                              row.emplace_back("leveal", Variant(static_cast<int>(par.size() / SegmentLength + 1)));
                              row.emplace_back("AssistKind", Variant(procTextUntrimmed(ss.scalar(
                                                                 "select AssistKind from d_Bursary where Id = ?",
                                                                 {Variant(par)}))));
                          });
    }
    const std::string id = Trim(procTextUntrimmed(c["@ID"]));
    const ResultSet r = s.query("select ParId, PersonCode, SysRow, SonNum, DC from d_Bursary where Id = ?", {Variant(id)});
    if (id.empty() || r.rowCount() == 0)
        return BaseCannotClassify;
    // The ledger keeps an account's balances on its own side (debit or
    // credit columns): with a balance on one side, a new direction would
    // post the account's next lines to the other and split its balance.
    const bool credit = UpperCase(Trim(procTextUntrimmed(r.value(0, 4)))) == "C";
    if (credit != (procInt(c["@DC"]) != 0) && accountHoldsBalance(s, id)) {
        c.set("@Msg", Variant("该会计科目已有余额，方向不能修改！"));
        return BaseAccountRefused;
    }
    const std::string parent = procTextUntrimmed(r.value(0, 0));
    const bool codeChanged = Trim(procTextUntrimmed(r.value(0, 1))) != Trim(code);
    if (codeChanged && procInt(r.value(0, 2)) != 0) {
        c.set("@Msg", Variant("系统会计科目的编号不能修改！"));
        return BaseAccountRefused;
    }
    if (codeChanged && procInt(r.value(0, 3)) > 0) {
        c.set("@Msg", Variant("该会计科目有下级科目，编号不能修改！"));
        return BaseAccountRefused;
    }
    if (codeChanged && parent != RootId && !accountCodeFits(s, parent, code))
        return BaseAccountCodeLength;
    return saveRecord(c, AccountKind, fullName, code, std::move(fields));
}

} // namespace

void RetireBaseId(Session& s, const std::string& table, const std::string& id)
{
    s.exec("create table if not exists d_RetiredId (TableName VARCHAR(50) COLLATE CHS NOT NULL,"
           " Id VARCHAR(50) COLLATE CHS NOT NULL, PRIMARY KEY (TableName, Id))");
    s.exec("insert into d_RetiredId (TableName, Id) select ?, ? where not exists"
           " (select 1 from d_RetiredId where TableName = ? and Id = ?)",
           {Variant(table), Variant(id), Variant(table), Variant(id)});
}

void RegisterBaseRecordProcedures(ProcedureRegistry& r)
{
    // One base record of kind @cMode with the names of the records it
    // refers to; no row for an unknown id.
    r.add({"d_BaseOne",
           {{"@cMode", DataType::String, 1}, {"@szID", DataType::String, 0}},
           {},
           [](ProcCall& c) {
               const std::string mode = UpperCase(Trim(procTextUntrimmed(c["@cMode"])));
               c.setResult(c.session().query(baseOneSql(mode), {Variant(Trim(procTextUntrimmed(c["@szID"])))}));
               return 0;
           }});

    r.add({"d_BAS_insertG",
           {str("@kind"), str("@ID"), str("@Parid"), str("@FullName"), str("@Uid"), str("@Name"),
            str("@PersonCode"), str("@Standard"), str("@Type"), str("@Area"), str("@Unit1"), str("@Unit2"),
            flt("@UnitRate1"), flt("@price1"), flt("@price2"), flt("@price3"), flt("@price4"), num("@CostKind"),
            str("@Memo"), str("@py"), str("@BarCode"), flt("@RetailPrice"), flt("@price5"), num("@deleted"),
            flt("@LowSalePrice"), flt("@Safeday"), msg(), str("@BrandId")},
           {},
           [](ProcCall& c) {
               if (const int bad = refuseBadNumbers(c, {"@UnitRate1", "@price1", "@price2", "@price3", "@price4",
                                                        "@RetailPrice", "@price5", "@LowSalePrice", "@Safeday"}))
                   return bad;
               // What the dialog's boxes hold, held here for every caller:
               // prices are never negative (as the price list stores them),
               // and goods with an auxiliary unit have a positive relation
               // to it.
               for (const char* name : {"@price1", "@price2", "@price3", "@RetailPrice"})
                   if (numOf(c[name]) < 0) {
                       c.set("@Msg", Variant(std::string(name + 1) + "不能为负数，不能保存！"));
                       return kBillValueNumber;
                   }
               if (!Trim(procTextUntrimmed(c["@Unit1"])).empty() && !Trim(procTextUntrimmed(c["@Unit2"])).empty() &&
                   numOf(c["@UnitRate1"]) <= 0) {
                   c.set("@Msg", Variant("单位关系不能为0，请输入单位关系!"));
                   return kBillValueNumber;
               }
               Session& s = c.session();
               const int digits = SystemDigits(s, "PriceDigit");
               auto price = [&](const char* name) { return Variant(RoundTo(numOf(c[name]), digits)); };
               const long long costKind = procInt(c["@CostKind"]);
               const std::string fullName = Trim(procTextUntrimmed(c["@FullName"]));
               const std::string code = Trim(procTextUntrimmed(c["@PersonCode"]));
               Fields fields{{"FullName", Variant(fullName)},
                             {"Uid", trimmedOf(c, "@Uid")},
                             {"Name", textOf(c, "@Name")},
                             {"PersonCode", Variant(code)},
                             {"Standard", textOf(c, "@Standard")},
                             {"Type", textOf(c, "@Type")},
                             {"Area", textOf(c, "@Area")},
                             {"Unit1", textOf(c, "@Unit1")},
                             {"Unit2", textOf(c, "@Unit2")},
                             {"UnitRate1", Variant(numOf(c["@UnitRate1"]))},
                             {"Price1", price("@price1")},
                             {"Price2", price("@price2")},
                             {"Price3", price("@price3")},
                             {"CostKind", Variant(costKind < 0 || costKind > 3 ? 0LL : costKind)},
                             {"Memo", textOf(c, "@Memo")},
                             {"Py", textOf(c, "@py")},
                             {"BarCode", textOf(c, "@BarCode")},
                             {"RetailPrice", price("@RetailPrice")},
                             {"deleted", flag(c, "@deleted")},
                             {"SafeDay", Variant(numOf(c["@Safeday"]))},
                             {"BrandId", trimmedOf(c, "@BrandId")}};
               const Fields addOnly{{"Price4", price("@price4")},
                                    {"Price5", price("@price5")},
                                    {"LowSalePrice", price("@LowSalePrice")}};
               // The cost method of goods with stock stays: their stock
               // is held as the method keeps it (layers or an average), and
               // another method would find none of it to issue.
               if (!addMode(c) && goodsHoldStock(s, Trim(procTextUntrimmed(c["@ID"]))))
                   std::erase_if(fields, [](const auto& f) { return f.first == "CostKind"; });
               return saveRecord(c, GoodsKind, fullName, code, std::move(fields), addOnly,
                                 [](Session& ss, const std::string&, const ParentRow& p, Fields& row) {
                                     const long long rec = procInt(ss.scalar("select max(Rec) from d_Goods")) + 1;
                                     row.emplace_back("Rec", Variant(rec));
                                     row.emplace_back("ParRec", Variant(p.rec));
                                 });
           }});

    r.add({"d_BAS_InsertE",
           {str("@kind"), str("@ID"), str("@Parid"), str("@FullName"), str("@PersonCode"), str("@DId"),
            str("@Telephone"), str("@Address"), str("@Memo"), str("@Py"), num("@deleted"), str("@birthday"),
            flt("@yflimit"), str("@OnDutyDate"), msg(), str("@Sex"), str("@NativePlace"), str("@Nation"),
            str("@IdCard"), str("@Height"), str("@BloodType"), str("@RegisterPlace"), str("@Degree"),
            str("@Specialty"), str("@School"), str("@ComputerSkill"), str("@Marry"), str("@Job"), str("@Title"),
            str("@HomeTel"), str("@Mobile"), str("@Email"), str("@Linkman"), str("@LinkTel"), str("@LinkAddress"),
            str("@HealthState"), str("@QQ"), str("@BankBill"), flt("@Pay")},
           {},
           [](ProcCall& c) {
               if (const int bad = refuseBadNumbers(c, {"@yflimit", "@Pay"}))
                   return bad;
               const int digits = SystemDigits(c.session(), "AmountDigit");
               const std::string fullName = Trim(procTextUntrimmed(c["@FullName"]));
               const std::string code = Trim(procTextUntrimmed(c["@PersonCode"]));
               auto choice = [&](const char* name) { return Variant(Trim(procTextUntrimmed(c[name])) == "1" ? "1" : "0"); };
               Fields fields{{"FullName", Variant(fullName)},     {"PersonCode", Variant(code)},
                             {"Did", trimmedOf(c, "@DId")},        {"Telephone", textOf(c, "@Telephone")},
                             {"Address", textOf(c, "@Address")},   {"Memo", textOf(c, "@Memo")},
                             {"Py", textOf(c, "@Py")},             {"deleted", flag(c, "@deleted")},
                             {"Birthday", trimmedOf(c, "@birthday")}, {"OnDutyDate", trimmedOf(c, "@OnDutyDate")},
                             {"Sex", choice("@Sex")},              {"NativePlace", textOf(c, "@NativePlace")},
                             {"Nation", textOf(c, "@Nation")},     {"IDCard", textOf(c, "@IdCard")},
                             {"Height", textOf(c, "@Height")},     {"BloodType", textOf(c, "@BloodType")},
                             {"RegisterPlace", textOf(c, "@RegisterPlace")}, {"Degree", textOf(c, "@Degree")},
                             {"Specialty", textOf(c, "@Specialty")}, {"School", textOf(c, "@School")},
                             {"ComputerSkill", textOf(c, "@ComputerSkill")}, {"Marry", choice("@Marry")},
                             {"Job", textOf(c, "@Job")},           {"Title", textOf(c, "@Title")},
                             {"HomeTel", textOf(c, "@HomeTel")},   {"Mobile", textOf(c, "@Mobile")},
                             {"Email", textOf(c, "@Email")},       {"Linkman", textOf(c, "@Linkman")},
                             {"LinkTel", textOf(c, "@LinkTel")},   {"LinkAddress", textOf(c, "@LinkAddress")},
                             {"HealthState", textOf(c, "@HealthState")}, {"QQ", textOf(c, "@QQ")},
                             {"BankBill", textOf(c, "@BankBill")},
                             {"Pay", Variant(RoundTo(numOf(c["@Pay"]), digits))}};
               const Fields addOnly{{"yflimit", Variant(RoundTo(numOf(c["@yflimit"]), digits))}};
               return saveRecord(c, EmployeeKind, fullName, code, std::move(fields), addOnly);
           }});

    // Suppliers (@isclient 0) and clients (1). The caller's twins send some
    // values as texts and some as numbers; every value is read tolerantly.
    // The opening and current balances belong to the openings and to
    // posting: neither add nor edit writes them.
    r.add({"d_BAS_InsertU",
           {str("@kind"), str("@ID"), str("@Parid"), str("@FullName"), str("@Name"), str("@PersonCode"),
            str("@Address"), str("@Telephone"), str("@PostCode"), str("@relation"), str("@TaxCode"),
            str("@BankAcount"), num("@deleted"), flt("@YSamount00"), flt("@YFamount00"), str("@Memo"), str("@Py"),
            num("@isclient"), str("@AId"), str("@fax"), str("@pricekind"), str("@YSlimit"), str("@YFlimit"),
            str("@GatheringDate"), str("@CheckBill"), str("@CheckDay"), str("@Gather"), msg(), str("@Bid")},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int digits = SystemDigits(s, "AmountDigit");
               const bool client = procInt(c["@isclient"]) != 0;
               const std::string fullName = Trim(procTextUntrimmed(c["@FullName"]));
               const std::string code = Trim(procTextUntrimmed(c["@PersonCode"]));
               const std::string checkBill = UpperCase(Trim(procTextUntrimmed(c["@CheckBill"])));
               const bool reconcile = checkBill == "TRUE" || checkBill == "-1" || procInt(c["@CheckBill"]) != 0;
               std::string checkDay = Trim(procTextUntrimmed(c["@CheckDay"]));
               if (checkDay.empty())
                   checkDay = "0";
               Fields fields{{"FullName", Variant(fullName)},       {"Name", textOf(c, "@Name")},
                             {"PersonCode", Variant(code)},         {"Address", textOf(c, "@Address")},
                             {"Telephone", textOf(c, "@Telephone")}, {"PostCode", textOf(c, "@PostCode")},
                             {"Relation", textOf(c, "@relation")},  {"TaxCode", textOf(c, "@TaxCode")},
                             {"BankAcount", textOf(c, "@BankAcount")}, {"deleted", flag(c, "@deleted")},
                             {"Memo", textOf(c, "@Memo")},          {"Py", textOf(c, "@Py")},
                             {"AId", trimmedOf(c, "@AId")},         {"Fax", textOf(c, "@fax")},
                             {"PriceKind", Variant(procInt(c["@pricekind"]))},
                             {"CheckBill", Variant(reconcile ? 1 : 0)}, {"CheckDay", Variant(checkDay)},
                             {"Gather", textOf(c, "@Gather")},      {"BId", trimmedOf(c, "@Bid")}};
               if (client) {
                   fields.emplace_back("YSlimit", Variant(RoundTo(numOf(c["@YSlimit"]), digits)));
                   fields.emplace_back("GatheringDate", Variant(numOf(c["@GatheringDate"])));
               } else {
                   fields.emplace_back("YFlimit", Variant(RoundTo(numOf(c["@YFlimit"]), digits)));
               }
               const Fields addOnly{{"IsClient", Variant(client ? 1 : 0)}};
               // Suppliers and clients share the table but not their trees:
               // a parent of the other side is none of this side's, and a
               // record under it would turn the other side's leaf into a
               // class that neither list shows the child of.
               if (addMode(c)) {
                   const std::string parent = normalParent(c["@Parid"]);
                   const Variant side = s.scalar("select IsClient from d_Utype where Id = ?", {Variant(parent)});
                   if (parent != RootId && !side.isEmptyOrNull() && (procInt(side) != 0) != client)
                       return BaseParentMissing;
               }
               return saveRecord(c, UnitKind, fullName, code, std::move(fields), addOnly);
           }});

    r.add({"d_BAS_InsertB",
           {str("@kind"), str("@ID"), str("@Parid"), str("@FullName"), str("@PersonCode"), str("@Memo"), str("@Py"),
            num("@deleted"), str("@Name"), num("@DC"), num("@CashWater"), msg()},
           {},
           [](ProcCall& c) { return saveAccount(c); }});

    // The small kinds: full name, code, quick-search code, memo and 停用.
    auto small = [](const Kind& k, bool hasMemo, bool hasName) {
        return [&k, hasMemo, hasName](ProcCall& c) {
            const std::string fullName = Trim(procTextUntrimmed(c["@FullName"]));
            const std::string code = Trim(procTextUntrimmed(c["@PersonCode"]));
            Fields fields{{"FullName", Variant(fullName)},
                          {"PersonCode", Variant(code)},
                          {k.pyColumn, textOf(c, "@Py")},
                          {"deleted", flag(c, "@deleted")}};
            if (hasMemo)
                fields.emplace_back("Memo", textOf(c, "@Memo"));
            if (hasName)
                fields.emplace_back("Name", textOf(c, "@name"));
            return saveRecord(c, k, fullName, code, std::move(fields));
        };
    };
    const std::vector<ParamDef> smallParams{str("@kind"), str("@ID"),   str("@Parid"),   str("@FullName"),
                                            str("@PersonCode"), str("@Memo"), str("@Py"), num("@deleted"), msg()};
    r.add({"d_BAS_InsertA", smallParams, {}, small(AreaKind, true, false)});
    r.add({"D_BAS_insertD", smallParams, {}, small(DepartmentKind, true, false)});
    std::vector<ParamDef> stockParams = smallParams;
    stockParams.push_back(str("@name"));
    r.add({"D_BAS_insertS", stockParams, {}, small(StockKind, true, true)});
    r.add({"D_BAS_insertP", smallParams, {}, small(BrandKind, true, false)});
    r.add({"D_BAS_insertT",
           {str("@kind"), str("@ID"), str("@Parid"), str("@FullName"), str("@PersonCode"), str("@Py"), num("@deleted"),
            msg()},
           {},
           small(SummaryKind, false, false)});
}

namespace {
const bool registered = [] {
    RegisterBaseRecordProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
