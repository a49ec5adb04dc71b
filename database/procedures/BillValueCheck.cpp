#include "BillValueCheck.h"

#include "BaseListProcedures.h"

#include "ProcedureValues.h"

#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// The reserved warehouses and the one bill type that may name each: goods
// held on consignment (受托结算单 43, 委托结算单 53) and on loan (63, 73).
struct ReservedStock {
    const char* id;
    long long billType;
};
constexpr ReservedStock kReservedStocks[] = {
    {"9999999996", 43}, {"9999999997", 53}, {"9999999998", 63}, {"9999999999", 73}};
// What every reserved warehouse's id holds.
constexpr const char* kReservedStockStem = "999999999";

bool isNumberColumn(DataType t)
{
    return t == DataType::Integer || t == DataType::LargeInt || t == DataType::Float || t == DataType::Currency;
}

bool isStockColumn(const std::string& name) { return SameText(name, "Sid") || SameText(name, "Sid2"); }

// One table of the bill: the header (one row) or its lines.
struct BillTable {
    const char* table;
    const char* key;     // the row's own key
    const char* owner;   // the column naming the bill
    bool lines;
};

std::string where(const BillTable& t, long long line)
{
    return t.lines ? "第" + std::to_string(line) + "行的" : std::string("表头的");
}

// What each column of a bill table is checked for, read once per table and
// schema version. Most bills hold nothing any rule refuses, so a screen -
// one statement that finds the rows where a rule might refuse or rewrite a
// value - comes first; the values are read and checked one by one only
// when it finds such a row. The screen is wider than the rules (it may find
// a row that then passes), never narrower.
enum class Rule : unsigned char { None, Number, Text, Stock };

struct TablePlan {
    std::vector<Column> columns;
    std::vector<Rule> rules;
    std::vector<std::size_t> dates;   // columns holding dates
    std::string screen;               // empty when no rule applies
    std::string datesSql;             // the key and the dates as stored
};

std::shared_ptr<const TablePlan> makePlan(Session& s, const BillTable& t)
{
    auto plan = std::make_shared<TablePlan>();
    plan->columns = s.query(std::string("select * from ") + t.table + " where 0").columns;
    plan->rules.assign(plan->columns.size(), Rule::None);
    std::vector<std::string> suspect;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.17g", kBillValueLimit);
    for (std::size_t c = 0; c < plan->columns.size(); ++c) {
        const Column& col = plan->columns[c];
        const std::string name = AnsiQuotedStr(col.name, '"');
        if (col.type == DataType::Date) {
            plan->dates.push_back(c);
            continue;
        }
        if (isNumberColumn(col.type)) {
            plan->rules[c] = Rule::Number;
            // No string literal: the comparisons stay numeric (a text or
            // a blob compares above every number, a null not at all).
            suspect.push_back(name + " is null or not (" + name + " > -" + limit + " and " + name + " < " + limit + ")");
            continue;
        }
        if (col.type != DataType::String)
            continue;
        plan->rules[c] = isStockColumn(col.name) ? Rule::Stock : col.size > 0 ? Rule::Text : Rule::None;
        // A text column stores numbers as texts: its bytes are what the
        // typed reading holds.
        if (col.size > 0)
            suspect.push_back("length(cast(" + name + " as blob)) > " + std::to_string(col.size));
        if (plan->rules[c] == Rule::Stock)
            suspect.push_back(name + " like '%" + kReservedStockStem + "%'");
    }
    if (!suspect.empty()) {
        plan->screen = std::string("select 1 from ") + t.table + " where " + t.owner + " = ? and (";
        for (std::size_t i = 0; i < suspect.size(); ++i)
            plan->screen += (i ? ") or (" : "(") + suspect[i];
        plan->screen += ")) limit 1";
    }
    if (!plan->dates.empty()) {
        plan->datesSql = std::string("select ") + t.key;
        for (std::size_t c : plan->dates)
            plan->datesSql += ", '' || " + AnsiQuotedStr(plan->columns[c].name, '"');
        plan->datesSql += std::string(" from ") + t.table + " where " + t.owner + " = ? order by " + t.key;
    }
    return plan;
}

std::shared_ptr<const TablePlan> planOf(Session& s, const BillTable& t)
{
    static std::mutex m;
    static std::map<std::tuple<std::string, std::string, int>, std::shared_ptr<const TablePlan>> plans;
    auto key = std::make_tuple(s.currentFile().string(), std::string(t.table), s.schemaVersion());
    {
        std::lock_guard l(m);
        if (auto it = plans.find(key); it != plans.end())
            return it->second;
    }
    auto plan = makePlan(s, t);
    std::lock_guard l(m);
    if (plans.size() >= 256)   // account sets opened and schemas changed over a long run
        plans.clear();
    plans.emplace(std::move(key), plan);
    return plan;
}

// The values of the rows one by one, as the screen found a row to look at.
int checkValues(Session& s, const BillTable& t, const TablePlan& plan, long long bilId,
                const std::function<long long()>& billType, std::string& message)
{
    const ResultSet rows = s.query(std::string("select * from ") + t.table + " where " + t.owner + " = ? order by " + t.key,
                                   {Variant(bilId)});
    if (rows.columns.size() != plan.rules.size())
        throw SqlError(std::string("The columns of ") + t.table + " changed while a bill was checked.");
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const auto& row = rows.rows[r];
        for (std::size_t c = 0; c < plan.rules.size(); ++c) {
            if (plan.rules[c] == Rule::None)
                continue;
            const Column& col = rows.columns[c];
            const Variant& v = row[c];
            if (plan.rules[c] == Rule::Number) {
                const bool number = v.type() == VarType::Double || v.type() == VarType::Int32 || v.type() == VarType::Int64;
                if (!number || !BillNumberFits(v.toDouble())) {
                    message = where(t, static_cast<long long>(r) + 1) + col.name + "不是有效的数值或超出范围（绝对值须小于" +
                              FormatFloat("0", kBillValueLimit) + "）！";
                    return kBillValueNumber;
                }
                continue;
            }
            if (!v.isString())
                continue;
            const std::string& text = v.asString();
            // GBK never takes more bytes than UTF-8: only a text longer
            // than its column in UTF-8 needs counting.
            if (col.size > 0 && text.size() > static_cast<std::size_t>(col.size) &&
                gbk::byteLength(text) > static_cast<std::size_t>(col.size)) {
                message = where(t, static_cast<long long>(r) + 1) + col.name + "超出长度（最多" + std::to_string(col.size) +
                          "个字节），不能保存！";
                return kBillValueText;
            }
            if (plan.rules[c] == Rule::Stock && text.size() >= 10)
                for (const ReservedStock& k : kReservedStocks)
                    if (Trim(text) == k.id && billType() != k.billType) {
                        message = where(t, static_cast<long long>(r) + 1) + col.name + "【" + k.id +
                                  "】是系统保留仓库，只能用于代销或借进借出的结算单据！";
                        return kBillValueStock;
                    }
        }
    }
    return 0;
}

int checkTable(Session& s, const BillTable& t, long long bilId, const std::function<long long()>& billType,
               std::string& message)
{
    const std::shared_ptr<const TablePlan> plan = planOf(s, t);
    if (!plan->screen.empty() && !s.query(plan->screen, {Variant(bilId)}).empty())
        if (const int rc = checkValues(s, t, *plan, bilId, billType, message))
            return rc;
    if (plan->dates.empty())
        return 0;
    // The dates as stored (the typed reading would accept loose forms):
    // each is a calendar date, rewritten in its normal form.
    const ResultSet raw = s.query(plan->datesSql, {Variant(bilId)});
    for (std::size_t r = 0; r < raw.rows.size(); ++r) {
        for (std::size_t d = 0; d < plan->dates.size(); ++d) {
            const std::string text = procTextUntrimmed(raw.rows[r][d + 1]);
            const std::string& name = plan->columns[plan->dates[d]].name;
            // A blank date is left to the posting's own date checks.
            if (text.empty())
                continue;
            const std::string normal = NormalBillDate(text);
            if (normal.empty()) {
                message = where(t, static_cast<long long>(r) + 1) + name + "【" + gbk::leftBytes(text, 30) +
                          "】不是有效日期（格式 yyyy-mm-dd）！";
                return kBillValueDate;
            }
            if (normal != text)
                s.exec(std::string("update ") + t.table + " set " + AnsiQuotedStr(name, '"') + " = ? where " + t.key + " = ?",
                       {Variant(normal), raw.rows[r][0]});
        }
    }
    return 0;
}

bool digits(const std::string& t, std::size_t from, std::size_t to, int& out)
{
    if (from >= to || to - from > 4)
        return false;
    out = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}

} // namespace

bool BillNumberFits(double x) { return std::isfinite(x) && std::fabs(x) < kBillValueLimit; }

std::string NormalBillDate(const std::string& text)
{
    std::string t = text;
    // A time after the date ("2026-03-05 00:00:00") is dropped when it is one.
    if (const std::size_t blank = t.find(' '); blank != std::string::npos) {
        const std::string time = t.substr(blank + 1);
        int h = 0, m = 0, sec = 0;
        const bool clock = time.size() == 8 && time[2] == ':' && time[5] == ':' && digits(time, 0, 2, h) &&
                           digits(time, 3, 5, m) && digits(time, 6, 8, sec) && h < 24 && m < 60 && sec < 60;
        if (!clock)
            return {};
        t.resize(blank);
    }
    const char sep = t.find('/') != std::string::npos ? '/' : '-';
    const std::size_t a = t.find(sep);
    const std::size_t b = a == std::string::npos ? a : t.find(sep, a + 1);
    int y = 0, m = 0, d = 0;
    if (b == std::string::npos || a != 4 || !digits(t, 0, a, y) || b - a - 1 > 2 || !digits(t, a + 1, b, m) ||
        t.size() - b - 1 > 2 || !digits(t, b + 1, t.size(), d) || y < 1753)
        return {};
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    return procCalendarDate(out) ? std::string(out) : std::string();
}

int CheckBillValues(Session& s, BillStore store, long long bilId, std::string& message)
{
    message.clear();
    const BillTable header = store == BillStore::Order ? BillTable{"d_Order", "BilId", "BilId", false}
                                                       : BillTable{"d_Bilndx", "BilId", "BilId", false};
    const BillTable lines = store == BillStore::Order ? BillTable{"d_OrderDetail", "Rec", "BilId", true}
                                                      : BillTable{"d_BakDly", "Rec", "Bilid", true};
    // The bill's type, which the reserved warehouses are checked against.
    std::optional<long long> type;
    const std::function<long long()> billType = [&] {
        if (!type)
            type = procInt(s.scalar(std::string("select BilType from ") + header.table + " where BilId = ?", {Variant(bilId)}));
        return *type;
    };
    if (const int rc = checkTable(s, header, bilId, billType, message))
        return rc;
    return checkTable(s, lines, bilId, billType, message);
}

int CheckBillPaid(Session& s, long long bilId, std::string& message)
{
    message.clear();
    const ResultSet h = s.query("select BilType, Amount from d_Bilndx where BilId = ?", {Variant(bilId)});
    if (h.empty())
        return 0;
    const long long type = procInt(h.rows[0][0]);
    // A receipt or a payment is nothing but its money lines: their sum is
    // its amount (the posting holds it to that), so only the accounts are
    // checked.
    const bool moneyBill = type == 4 || type == 14;
    const bool received = type == 3 || type == 12 || type == 14 || type == 53;
    if (!received && type != 2 && type != 4 && type != 13 && type != 43)
        return 0;
    const double total = procDouble(h.rows[0][1]);
    double paid = 0;
    // An account that is not there at all is the posting's to name (the
    // record check's refusal), as one deleted meanwhile is.
    for (const auto& r : s.query("select l.Bid, coalesce(b.FullName, l.Bid), l.Amount, b.Id is null from d_BakDly l"
                                 " left join d_Bursary b on b.Id = l.Bid"
                                 " where l.Bilid = ? and l.Gid = '' and l.Bid <> '' and l.Bid not like ? order by l.Rec",
                                 {Variant(bilId), Variant(DiscountAccountPattern(s))})
                          .rows) {
        if (procInt(r[3]) == 0 && !IsBankrollAccount(Trim(procText(r[0])))) {
            message = std::string(received ? "收款账户【" : "付款账户【") + procText(r[1]) + "】不是现金银行科目，不能过账！";
            return kBillPaidNotMoney;
        }
        paid += procDouble(r[2]);
    }
    if (moneyBill || paid - total < 0.005)
        return 0;
    message = std::string(received ? "收款金额" : "付款金额") + FormatFloat("0.00", paid) + "大于单据金额" +
              FormatFloat("0.00", total) + "，不能过账！";
    return kBillPaidOverTotal;
}

namespace {

const char* otherPartnerText = "行的原单不是该往来单位的单据，不能过账！";

// A purchase or sale made from an order executes the order of the partner
// it is dealt with: one for another partner would mark his order received
// or delivered for goods he never had. An order that names no partner is
// anyone's.
int checkOrderPartner(Session& s, long long bilId, long long from, const std::string& partner, std::string& message)
{
    const ResultSet lines = s.query("select o.Uid from d_BakDly l"
                                    " left join d_OrderDetail d on d.Rec = l.SourceBilCode and d.Gid = l.Gid"
                                    " left join d_Order o on o.BilId = d.BilId and o.BilType = ?"
                                    " where l.Bilid = ? and l.Gid <> '' order by l.Rec",
                                    {Variant(from), Variant(bilId)});
    long long line = 0;
    for (const auto& r : lines.rows) {
        ++line;
        const std::string of = UpperCase(Trim(procText(r[0])));
        if (!of.empty() && of != partner) {
            message = "第" + std::to_string(line) + otherPartnerText;
            return kBillReturnOtherPartner;
        }
    }
    return 0;
}

} // namespace

int CheckBillSources(Session& s, long long bilId, std::string& message)
{
    message.clear();
    const ResultSet h =
        s.query("select BilType, SourceBilType, Uid, Date from d_Bilndx where BilId = ?", {Variant(bilId)});
    if (h.empty())
        return 0;
    const long long type = procInt(h.rows[0][0]);
    const long long from = procInt(h.rows[0][1]);
    const std::string partner = UpperCase(Trim(procText(h.rows[0][2])));
    if ((type == 2 && from == 1) || (type == 12 && from == 11))
        return checkOrderPartner(s, bilId, from, partner, message);
    if (!((type == 3 && from == 2) || (type == 13 && from == 12)))
        return 0;
    const std::string date = NormalBillDate(procText(h.rows[0][3]));
    // The goods lines in their order, each with what its source line has
    // left; lines naming one source line share what it has left.
    // A reversed bill has nothing left to return.
    const ResultSet lines = s.query("select l.Gid, l.Num, l.SourceBilCode,"
                                    " case when b.RedOld = 'T' then 0 else d.Num - d.ToNum end, b.Uid, b.Date from d_BakDly l"
                                    " left join d_BilDetail d on d.Rec = l.SourceBilCode and d.BilType = ? and d.Gid = l.Gid"
                                    " left join d_Bilndx b on b.BilId = d.Bilid"
                                    " where l.Bilid = ? and l.Gid <> '' order by l.Rec",
                                    {Variant(from), Variant(bilId)});
    std::map<long long, double> taken;
    long long line = 0;
    for (const auto& r : lines.rows) {
        ++line;
        const long long source = procInt(r[2]);
        if (source <= 0 || r[3].isEmptyOrNull())
            continue;
        // Goods come back from whom they went to: a return for another
        // partner would credit him for the sale and mark the buyer's line
        // returned.
        if (UpperCase(Trim(procText(r[4]))) != partner) {
            message = "第" + std::to_string(line) + otherPartnerText;
            return kBillReturnOtherPartner;
        }
        // Goods come back after they went: a return dated before its bill
        // would take them in before they left, and the bill, replayed
        // after it, would take them out again.
        if (date < NormalBillDate(procText(r[5]))) {
            message = "第" + std::to_string(line) + "行的原单日期晚于退货日期，不能过账！";
            return kBillReturnBeforeSource;
        }
        const double left = procDouble(r[3]) - taken[source];
        const double num = procDouble(r[1]);
        taken[source] += num;
        if (num - left > 0.0000001) {
            message = "第" + std::to_string(line) + "行退货数量" + FloatToStr(num) + "大于原单可退数量" +
                      FloatToStr(std::max(left, 0.0)) + "，不能过账！";
            return kBillReturnOverSource;
        }
    }
    return 0;
}

std::string DiscountAccountPattern(Session& s)
{
    const std::string root = procText(s.scalar("select sysid from d_cw_ralation where namecn = '销售优惠'"));
    return root.empty() ? std::string() : root + "%";
}

std::string DiscountAccountSql(const std::string& column, const std::string& schema)
{
    const std::string root = "(select trim(r.sysid) from " + schema + "d_cw_ralation r where r.namecn = '销售优惠')";
    return "coalesce(" + root + " <> '' and upper(substr(" + column + ", 1, length(" + root + "))) = upper(" + root +
           "), 0)";
}

bool IsDiscountAccount(const std::string& bid, const std::string& pattern)
{
    if (pattern.empty() || bid.empty())
        return false;
    const std::string root = pattern.substr(0, pattern.size() - 1);
    return bid.size() >= root.size() && UpperCase(bid.substr(0, root.size())) == UpperCase(root);
}

} // namespace karst::database
