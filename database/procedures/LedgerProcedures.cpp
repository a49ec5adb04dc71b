#include "LedgerProcedures.h"
#include "ProcedureSavepoint.h"
#include "ProcedureValues.h"
#include "LedgerCloseProcedures.h"
#include "PayrollProcedures.h"
#include "StatementProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Result codes of our own beside the documented ones.
constexpr int kNoVoucher = -1;
constexpr int kNoLines = -1030;
constexpr int kBadLine = -1031;
constexpr int kUnbalanced = -1032;
constexpr int kAudited = -1050;
constexpr int kSigned = -1051;
constexpr int kPosted = -1052;
constexpr int kReversedChange = -1053;
constexpr int kReversedDelete = -1054;
constexpr int kAssetChange = -1055;
constexpr int kAssetDelete = -1056;
constexpr int kOthersVoucher = -1057;
constexpr int kBillLinesChange = -1058;
constexpr int kNoPartner = -1024;
constexpr int kNoEmployee = -1025;
constexpr int kNoDepartment = -1026;

// Whether the fixed-asset register made the voucher (origin '3'). Its
// cards, changes, decreases and depreciation runs name the voucher and
// hold its amounts, so only the register takes it back (the reversal of a
// run, the delete of a card, a change or a decrease): changed, deleted or
// reversed here, it would leave 固定资产 and 累计折旧 apart from the cards.
bool ledgerMadeByAssets(Session& s, long long id)
{
    return !s.scalar("select 1 from d_CW_Bilndx where BilId = ? and Type = '3'", {Variant(id)}).isEmptyOrNull();
}

// What the lines of a voucher book, line by line in a fixed order: the
// account, the partner, the employee, the department and the two amounts
// in cents (the summaries book nothing). `table` holds the lines.
std::vector<std::string> ledgerBookedLines(Session& s, const char* table, long long id)
{
    std::vector<std::string> out;
    for (const auto& row : s.query(std::string("select Bid, Uid, Eid, Did, karst_round2(debit), karst_round2(lend) from ") +
                                       table + " where BilId = ?",
                                   {Variant(id)})
                               .rows) {
        std::string line;
        for (size_t i = 0; i < 4; ++i)
            line += procText(row[i]) + '\x1f';
        line += std::to_string(std::llround(procDouble(row[4]) * 100)) + '\x1f' +
                std::to_string(std::llround(procDouble(row[5]) * 100));
        out.push_back(std::move(line));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The posted bills a voucher was made from, as "【number】【number】"
// (empty for a voucher entered by hand).
std::string ledgerCitedBills(Session& s, long long voucherId)
{
    std::string out;
    for (const auto& row : s.query("select b.Number from d_Bilndx b where b.Draft = 2 and (b.VchBilId = ?"
                                   " or b.BilId = (select v.SourceBilId from d_CW_Bilndx v where v.BilId = ? and v.Type = '0'))"
                                   " order by b.Date, b.BilId",
                                   {Variant(voucherId), Variant(voucherId)})
                               .rows)
        out += "【" + procText(row[0]) + "】";
    return out;
}

// Runs `work` under a savepoint: a non-zero result undoes what it wrote.
template <class F>
int ledgerAtomically(Session& s, F&& work)
{
    return procAtomically(s, "karst_ledger", std::forward<F>(work));
}

struct LedgerPeriod {
    int period;
    std::string start, end;
    bool closed;
};

struct LedgerBooks {
    // With `forDate`, only the periods checkDate and periodOf need for that
    // date are read: the current one and those whose dates hold it.
    explicit LedgerBooks(Session& s, const std::string* forDate = nullptr) : s(s)
    {
        for (const auto& row : s.query("select SName, SValue from d_SystemData"
                                       " where SName in ('Iniover', 'CurrentYear', 'Period')")
                                   .rows)
            system[UpperCase(procText(row[0]))] = procInt(row[1]);
        readPeriods(forDate);
    }
    // With the three options already read (null where the option is not
    // stored), the periods for `forDate`.
    LedgerBooks(Session& s, const Variant& iniover, const Variant& currentYear, const Variant& period,
                const std::string& forDate)
        : s(s)
    {
        const std::pair<const char*, const Variant*> options[] = {
            {"INIOVER", &iniover}, {"CURRENTYEAR", &currentYear}, {"PERIOD", &period}};
        for (const auto& [name, value] : options)
            if (!value->isNull())
                system[name] = procInt(*value);
        readPeriods(&forDate);
    }
    void readPeriods(const std::string* forDate)
    {
        const ResultSet rows =
            forDate ? s.query("select period, StartDate, EndDate, Closed from d_MonthProc where period = ?"
                              " or (substr(StartDate, 1, 10) <= ? and substr(EndDate, 1, 10) >= ?) order by period",
                              {Variant(current()), Variant(*forDate), Variant(forDate->substr(0, 10))})
                    : s.query("select period, StartDate, EndDate, Closed from d_MonthProc order by period");
        for (const auto& row : rows.rows)
            periods.push_back({static_cast<int>(procInt(row[0])), procText(row[1]), procText(row[2]),
                               procInt(row[3]) != 0});
    }
    Session& s;
    std::map<std::string, long long> system;
    std::vector<LedgerPeriod> periods;

    int current() const
    {
        auto it = system.find("PERIOD");
        return it == system.end() ? 0 : static_cast<int>(it->second);
    }
    const LedgerPeriod* find(int period) const
    {
        for (const auto& p : periods)
            if (p.period == period)
                return &p;
        return nullptr;
    }
    int periodOf(const std::string& date) const
    {
        for (const auto& p : periods)
            if (p.start <= date && date <= p.end)
                return p.period;
        return 0;
    }
    // 0 when a voucher may be stored with this date.
    int checkDate(const std::string& date) const
    {
        auto get = [&](const char* k) {
            auto it = system.find(k);
            return it == system.end() ? 0LL : it->second;
        };
        if (get("INIOVER") != 1)
            return -201;
        if (!procCalendarDate(date))
            return -203;
        // The accounting year is its periods, which need not be the
        // calendar year (months from the 26th to the 25th start in
        // December): a day in none of them lies before the year (closed)
        // or after it.
        const LedgerPeriod* cur = find(current());
        const int p = periodOf(date);
        if (p == 0)
            return cur && date < cur->start ? -1012 : -203;
        if (p == 13 || current() > 12)
            return -1011;
        if (!cur)
            return -203;
        if (date < cur->start)
            return -202;
        if (date > cur->end)
            return -1013;
        return 0;
    }
};

std::vector<std::string> ledgerAncestors(const std::string& id)
{
    std::vector<std::string> out;
    for (size_t n = 5; n <= id.size(); n += 5)
        out.push_back(id.substr(0, n));
    if (out.empty() || out.back() != id)
        out.push_back(id);
    return out;
}

// One stored line's account, period and amounts.
struct LedgerLineAmount {
    std::string bid;
    int period = 0;
    double debit = 0, lend = 0;
};

// Adds sign × the lines to the period movements of their accounts and
// ancestors, and the same net amount to the closings of that period and
// every later one, on each account's side (closing = opening + movements up
// to the period), in one update per account and period.
void ledgerApplyLines(Session& s, const std::vector<LedgerLineAmount>& lines, int sign, int currentPeriod)
{
    std::map<std::pair<std::string, int>, std::pair<double, double>> moves;
    for (const LedgerLineAmount& line : lines) {
        for (const std::string& a : ledgerAncestors(line.bid)) {
            auto& m = moves[{a, line.period}];
            m.first += sign * line.debit;
            m.second += sign * line.lend;
        }
    }
    // Per account and period two updates, each with a text the same for
    // every account of the period (so the session prepares it once): the
    // period's movements, and the closings of the period and every later one
    // (and the current closing when the period is not after the current
    // one) on the account's side: LendYe for a credit account ('C'), DebitYe
    // for any other. Each update finds the account only on its own side.
    std::map<int, std::pair<std::string, std::string>> texts;
    for (const auto& [key, m] : moves) {
        const int n = key.second;
        auto& [debitSide, creditSide] = texts[n];
        if (debitSide.empty()) {
            const std::string p = std::to_string(n);
            const std::string head = "update d_Bursary set Debit" + p + " = karst_round2(Debit" + p + " + ?1), Lend" + p +
                                     " = karst_round2(Lend" + p + " + ?2)";
            debitSide = creditSide = head;
            auto closing = [&](const std::string& col) {
                debitSide += ", DebitYe" + col + " = karst_round2(DebitYe" + col + " + ?1 - ?2)";
                creditSide += ", LendYe" + col + " = karst_round2(LendYe" + col + " + ?2 - ?1)";
            };
            for (int k = std::max(n, 1); k <= 13; ++k)
                closing(std::to_string(k));
            if (n <= currentPeriod)
                closing("");
            debitSide += " where Id = ?3 and ifnull(DC = 'C', 0) = 0";
            creditSide += " where Id = ?3 and DC = 'C'";
        }
        const std::vector<Variant> args{Variant(procRound2(m.first)), Variant(procRound2(m.second)), Variant(key.first)};
        if (s.exec(debitSide, args) == 0)
            s.exec(creditSide, args);
    }
}

// The same for a voucher's stored lines.
void ledgerApply(Session& s, long long bilId, int sign, int currentPeriod)
{
    std::vector<LedgerLineAmount> lines;
    for (const auto& row : s.query("select BId, period, debit, lend from d_cw_Account where BilId = ?", {Variant(bilId)}).rows)
        lines.push_back({procText(row[0]), static_cast<int>(procInt(row[1])), procDouble(row[2]), procDouble(row[3])});
    ledgerApplyLines(s, lines, sign, currentPeriod);
}

// A record a line may name: a leaf, and not stopped unless `stopped`.
bool ledgerUsable(Session& s, const char* table, const std::string& id, bool stopped)
{
    const ResultSet r = s.query(std::string("select deleted, SonNum from ") + table + " where Id = ?", {Variant(id)});
    return !r.empty() && (stopped || procInt(r.rows[0][0]) == 0) && procInt(r.rows[0][1]) == 0;
}

struct LedgerHeader {
    long long id = 0;
    std::string date, checke, accounter, casher, checkError, red, redOld;
    int counttype = 0, no = 0, period = 0, draft = 0;
    long long redBilId = 0;
};

// The header's columns as ledgerLoadHeader reads them (first in the row).
#define KARST_LEDGER_HEADER_COLUMNS                                                                                    \
    "Date, Checke, Accounter, Casher, CheckError, Red, RedOld, counttype, No, period, draft, RedBilId"

void ledgerHeaderFromRow(const std::vector<Variant>& row, long long id, LedgerHeader& h)
{
    h.id = id;
    h.date = procText(row[0]);
    h.checke = procText(row[1]);
    h.accounter = procText(row[2]);
    h.casher = procText(row[3]);
    h.checkError = procText(row[4]);
    h.red = procText(row[5]);
    h.redOld = procText(row[6]);
    h.counttype = static_cast<int>(procInt(row[7]));
    h.no = static_cast<int>(procInt(row[8]));
    h.period = static_cast<int>(procInt(row[9]));
    h.draft = static_cast<int>(procInt(row[10]));
    h.redBilId = procInt(row[11]);
}

bool ledgerLoadHeader(Session& s, long long id, LedgerHeader& h)
{
    const ResultSet r = s.query("select " KARST_LEDGER_HEADER_COLUMNS " from d_CW_Bilndx where BilId = ?", {Variant(id)});
    if (r.empty())
        return false;
    ledgerHeaderFromRow(r.rows[0], id, h);
    return true;
}

int ledgerNextNumber(Session& s, int period, int counttype)
{
    // Walks the (period, type, number) index from the top to the first
    // stored voucher.
    return static_cast<int>(procInt(s.scalar("select No from d_CW_Bilndx where period = ? and counttype = ? and draft = 2"
                                               " order by No desc limit 1",
                                               {Variant(period), Variant(counttype)}))) +
           1;
}

// The date of the stored voucher of the period and type numbered just below
// `no` (not `except`); empty when there is none.
std::string ledgerDateBefore(Session& s, int period, int counttype, int no, long long except)
{
    return procText(s.scalar("select Date from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No < ? and BilId <> ?"
                             " order by No desc limit 1",
                             {Variant(period), Variant(counttype), Variant(no), Variant(except)}));
}

// Checks the staged voucher `id` and stores it: lines into d_cw_Account,
// draft 2, balances. `oldId` is the voucher a changed one replaces (its
// number stays its own). `stoppedAccounts` lets lines on 停用 accounts,
// partners, employees and departments in (the carry-forward empties what
// they hold).
int ledgerStore(Session& s, long long id, long long oldId, bool stoppedAccounts = false)
{
    // The header, the options the date is checked against and switch 102
    // in one statement.
    const ResultSet head = s.query("select " KARST_LEDGER_HEADER_COLUMNS ","
                                   " (select SValue from d_SystemData where SName = 'Iniover'),"
                                   " (select SValue from d_SystemData where SName = 'CurrentYear'),"
                                   " (select SValue from d_SystemData where SName = 'Period'),"
                                   " (select Stats from d_SystemCon where ConId = 102)"
                                   " from d_CW_Bilndx where BilId = ?",
                                   {Variant(id)});
    if (head.empty())
        return kNoVoucher;
    const std::vector<Variant>& headRow = head.rows[0];
    LedgerHeader h;
    ledgerHeaderFromRow(headRow, id, h);
    if (h.draft != 3)
        return kNoVoucher;
    const LedgerBooks books(s, headRow[12], headRow[13], headRow[14], h.date);
    const bool datesInOrder = procInt(headRow[15]) != 0;
    if (const int rc = books.checkDate(h.date))
        return rc;
    const int period = books.periodOf(h.date);

    const ResultSet lines =
        s.query("select Bid, Uid, Eid, Did, debit, lend, karst_round2(debit), karst_round2(lend) from d_cw_BakDly"
                " where BilId = ? order by Rec",
                {Variant(id)});
    if (lines.empty())
        return kNoLines;
    // The lines are stored at two decimals, so it is the rounded amounts
    // that must balance: 100.004 + 100.004 against 200.008 balances as
    // typed but would be stored as 200.00 against 200.01.
    double debit = 0, lend = 0;
    for (const auto& row : lines.rows) {
        const double d = procDouble(row[6]), l = procDouble(row[7]);
        if ((std::fabs(d) < 0.005) == (std::fabs(l) < 0.005))
            return kBadLine;
        debit += d;
        lend += l;
    }
    if (std::fabs(debit - lend) >= 0.005)
        return kUnbalanced;
    {
        // The accounts in one look-up: each must exist, be a leaf and not deleted.
        std::set<std::string> accounts;
        for (const auto& row : lines.rows)
            accounts.insert(procText(row[0]));
        std::vector<Variant> ids;
        const std::string in = procPlaceholders(accounts, ids);
        const auto found = s.query(std::string("select count(*) from d_Bursary where ") +
                                       (stoppedAccounts ? "" : "deleted = 0 and ") + "SonNum = 0 and Id in (" + in + ")",
                                   ids);
        if (procInt(found.rows[0][0]) != static_cast<long long>(accounts.size()))
            return -1020;
    }
    for (const auto& row : lines.rows) {
        const struct {
            int col;
            const char* table;
            int code;
        } refs[] = {{3, "d_Department", -1021}, {1, "d_Utype", -1022}, {2, "d_Employee", -1023}};
        for (const auto& ref : refs) {
            const std::string v = procText(row[static_cast<size_t>(ref.col)]);
            if (!v.empty() && !ledgerUsable(s, ref.table, v, stoppedAccounts))
                return ref.code;
        }
    }

    int no = h.no;
    if (no <= 0) {
        no = ledgerNextNumber(s, period, h.counttype);
    } else {
        const Variant taken = s.scalar("select 1 from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No = ?"
                                       " and BilId <> ? and BilId <> ?",
                                       {Variant(period), Variant(h.counttype), Variant(no), Variant(id), Variant(oldId)});
        if (!taken.isEmptyOrNull())
            return -1040;
    }
    if (datesInOrder) {
        const std::string before = ledgerDateBefore(s, period, h.counttype, no, oldId);
        if (!before.empty() && before > h.date)
            return -1041;
        const std::string after = procText(s.scalar(
            "select Date from d_CW_Bilndx where draft = 2 and period = ? and counttype = ? and No > ? and BilId <> ?"
            " order by No limit 1",
            {Variant(period), Variant(h.counttype), Variant(no), Variant(oldId)}));
        if (!after.empty() && after < h.date)
            return -1042;
    }

    s.exec("insert into d_cw_Account (BilId, LineNo, BId, Uid, Eid, Did, Biltype, Date, period, readonly, debit, lend,"
           " memo, Amount, DebitNum, LendNum, Kindtype)"
           " select BilId, Rec, Bid, Uid, Eid, Did, Biltype, ?, ?, readonly, karst_round2(debit), karst_round2(lend), memo,"
           " Amount, DebitNum, LendNum, Kindtype from d_cw_BakDly where BilId = ? order by Rec",
           {Variant(h.date), Variant(period), Variant(id)});
    s.exec("delete from d_cw_BakDly where BilId = ?", {Variant(id)});
    s.exec("update d_CW_Bilndx set draft = 2, period = ?, No = ?, Amount = ? where BilId = ?",
           {Variant(period), Variant(no), Variant(procRound2(debit)), Variant(id)});
    // The lines as stored just now (amounts rounded as the insert rounds them).
    std::vector<LedgerLineAmount> stored;
    stored.reserve(lines.rows.size());
    for (const auto& row : lines.rows)
        stored.push_back({procText(row[0]), period, procDouble(row[6]), procDouble(row[7])});
    ledgerApplyLines(s, stored, 1, books.current());
    return 0;
}

// Whether each staged line of voucher `id` names the partner, employee and
// department its account keeps auxiliary books by (AssistKind U, E, D): a
// line without one is in the account's ledger but in none of its
// auxiliary books, which then no longer add up to the account (the
// receivable and payable accounts to their partners' balances). 0 or the
// refusal of the first line missing one.
int ledgerAssistMissing(Session& s, long long id)
{
    for (const auto& row : s.query("select upper(b.AssistKind), l.Uid, l.Eid, l.Did from d_cw_BakDly l"
                                   " join d_Bursary b on b.Id = l.Bid where l.BilId = ? and b.AssistKind <> ''"
                                   " order by l.Rec",
                                   {Variant(id)})
                               .rows) {
        const std::string kind = procText(row[0]);
        const struct {
            char letter;
            size_t col;
            int code;
        } needs[] = {{'U', 1, kNoPartner}, {'E', 2, kNoEmployee}, {'D', 3, kNoDepartment}};
        for (const auto& n : needs)
            if (kind.find(n.letter) != std::string::npos && Trim(procText(row[n.col])).empty())
                return n.code;
    }
    return 0;
}

// Takes a stored voucher out of the books: balances undone, lines and
// header deleted.
void ledgerRemove(Session& s, long long id)
{
    LedgerBooks books(s);
    ledgerApply(s, id, -1, books.current());
    s.exec("delete from d_cw_Account where BilId = ?", {Variant(id)});
    s.exec("delete from d_CW_Bilndx where BilId = ?", {Variant(id)});
}

int ledgerRefuseLocked(const LedgerHeader& h)
{
    if (!h.accounter.empty())
        return kPosted;
    if (!h.checke.empty())
        return kAudited;
    if (!h.casher.empty())
        return kSigned;
    return 0;
}

bool ledgerHasCashLine(Session& s, long long id)
{
    return !s.scalar("select 1 from d_cw_Account where BilId = ? and (substr(BId, 1, 10) = '0000100003'"
                     " or substr(BId, 1, 10) = '0000100004')",
                     {Variant(id)})
                .isEmptyOrNull();
}

std::string ledgerDirection(double net)
{
    if (std::fabs(net) < 0.005)
        return "平";
    return net > 0 ? "借" : "贷";
}

} // namespace

std::string LedgerRoleRoot(Session& s, const char* role)
{
    return procText(s.scalar("select sysid from d_cw_ralation where namecn = ?", {Variant(std::string(role))}));
}

std::string LedgerFirstLeaf(Session& s, const std::string& account)
{
    return procText(s.scalar("select Id from d_Bursary where deleted = 0 and SonNum = 0 and (Id = ? or Id like ?)"
                             " order by Id limit 1",
                             {Variant(account), Variant(account + "%")}));
}

void LedgerLineSides(const std::string& bid, double net, bool carry, double& debit, double& lend)
{
    const bool income = bid.compare(0, 5, "00003") == 0, expense = bid.compare(0, 5, "00004") == 0;
    debit = lend = 0;
    if ((income && !carry) || (expense && carry))
        lend = -net;
    else if (income || expense)
        debit = net;
    else if (net > 0)
        debit = net;
    else
        lend = -net;
}

const char* LedgerCodeMessage(int code)
{
    switch (code) {
    case 0: return "";
    case kNoVoucher: return "凭证不存在或已被删除!";
    case -201: return "还未开账,保存失败!";
    case -202: return "不能录入当前期间之前的凭证,保存失败!";
    case -203: return "不在当前会计年内,保存失败!";
    case -1011: return "请年结存后再做凭证！";
    case -1012: return "已经年结存,请开账后再做凭证!";
    case -1013: return "日期不在当前期间内!";
    case -1020: return "科目删除或分类!";
    case -1021: return "部门删除或分类!";
    case -1022: return "往来单位删除或分类!";
    case -1023: return "职员删除或分类!";
    case -1040: return "凭证遍号重复，保存失败!";
    case -1041: return "凭证日期不能小于上张凭证的日期！";
    case -1042: return "凭证日期不能大于下张凭证的日期！";
    case kNoLines: return "凭证没有分录,保存失败!";
    case kBadLine: return "凭证分录必须且只能有借方或贷方金额,保存失败!";
    case kUnbalanced: return "借贷方不等，不能保存。";
    case kAudited: return "凭证已经审核,不能修改或删除!";
    case kSigned: return "凭证已经出纳签字,不能修改或删除!";
    case kPosted: return "凭证已经记账,不能修改或删除!";
    case kReversedChange: return "红冲过的凭证和红字凭证不能修改!";
    case kReversedDelete: return "凭证已经红冲,请先删除它的红字凭证!";
    case kAssetChange: return "固定资产生成的凭证不能被修改！";
    case kAssetDelete: return "固定资产生成的凭证不能删除，只能在固定资产中撤销！";
    case kOthersVoucher: return "不允许修改其他人制作的凭证";
    case kBillLinesChange: return "不允许修改进销存生成的凭证的分录!";
    case kNoPartner: return "凭证中有按往来单位辅助核算的科目，请选择往来单位后再保存!";
    case kNoEmployee: return "凭证中有按职员辅助核算的科目，请选择职员后再保存!";
    case kNoDepartment: return "凭证中有按部门辅助核算的科目，请选择部门后再保存!";
    default: return "数据操作失败!";
    }
}

int LedgerStoreStaged(Session& s, long long id, bool stoppedAccounts) { return ledgerStore(s, id, 0, stoppedAccounts); }

int LedgerAssistMissing(Session& s, long long id) { return ledgerAssistMissing(s, id); }

void LedgerRemoveStored(Session& s, long long id) { ledgerRemove(s, id); }

namespace {

// A voucher line that cashier entries were taken from (d_cn_BankAccount
// BilCode), with the entries.
struct LedgerTakenLine {
    int lineNo = 0;
    std::string bid;
    double debit = 0, lend = 0;
    std::vector<long long> entries;
};

std::vector<LedgerTakenLine> ledgerTakenLines(Session& s, long long voucher)
{
    std::map<long long, LedgerTakenLine> byRec;
    for (const auto& row : s.query("select a.Rec, a.LineNo, a.BId, a.debit, a.lend, e.Id from d_cn_BankAccount e"
                                   " join d_cw_Account a on a.Rec = e.BilCode where e.BilId = ? and a.BilId = ?"
                                   " order by a.LineNo, a.Rec, e.Id",
                                   {Variant(voucher), Variant(voucher)})
                               .rows) {
        LedgerTakenLine& l = byRec[procInt(row[0])];
        l.lineNo = static_cast<int>(procInt(row[1]));
        l.bid = procText(row[2]);
        l.debit = procDouble(row[3]);
        l.lend = procDouble(row[4]);
        l.entries.push_back(procInt(row[5]));
    }
    std::vector<LedgerTakenLine> out;
    for (auto& [rec, l] : byRec)
        out.push_back(std::move(l));
    std::sort(out.begin(), out.end(), [](const LedgerTakenLine& a, const LedgerTakenLine& b) { return a.lineNo < b.lineNo; });
    return out;
}

// The stored lines of a changed voucher are new rows: each taken line's
// entries follow it to one new line of the same account, never a line
// another taken line went to (else that line would stand as never taken and
// be offered, and taken, again). Closest first: the same amounts at the same
// place, the same amounts anywhere, the same place, then the first line of
// the account left. A line with no account's line left loses its link.
void ledgerRelinkTakenLines(Session& s, const std::vector<LedgerTakenLine>& taken, long long newVoucher)
{
    if (taken.empty())
        return;
    struct NewLine {
        long long rec;
        int lineNo;
        std::string bid;
        double debit, lend;
        bool used = false;
    };
    std::vector<NewLine> lines;
    for (const auto& row : s.query("select Rec, LineNo, BId, debit, lend from d_cw_Account where BilId = ? order by LineNo, Rec",
                                   {Variant(newVoucher)})
                               .rows)
        lines.push_back({procInt(row[0]), static_cast<int>(procInt(row[1])), procText(row[2]), procDouble(row[3]), procDouble(row[4])});
    std::vector<long long> target(taken.size(), 0);
    const auto sameAmounts = [](const LedgerTakenLine& t, const NewLine& n) {
        return std::fabs(t.debit - n.debit) < 0.005 && std::fabs(t.lend - n.lend) < 0.005;
    };
    const std::vector<std::function<bool(const LedgerTakenLine&, const NewLine&)>> passes{
        [&](const LedgerTakenLine& t, const NewLine& n) { return sameAmounts(t, n) && t.lineNo == n.lineNo; },
        [&](const LedgerTakenLine& t, const NewLine& n) { return sameAmounts(t, n); },
        [](const LedgerTakenLine& t, const NewLine& n) { return t.lineNo == n.lineNo; },
        [](const LedgerTakenLine&, const NewLine&) { return true; },
    };
    for (const auto& fits : passes)
        for (size_t i = 0; i < taken.size(); ++i) {
            if (target[i] != 0)
                continue;
            for (NewLine& n : lines)
                if (!n.used && n.bid == taken[i].bid && fits(taken[i], n)) {
                    n.used = true;
                    target[i] = n.rec;
                    break;
                }
        }
    for (size_t i = 0; i < taken.size(); ++i)
        for (long long entry : taken[i].entries)
            s.exec("update d_cn_BankAccount set BilCode = ? where Id = ?", {Variant(target[i]), Variant(entry)});
}

} // namespace

void RegisterLedgerProcedures(ProcedureRegistry& r)
{
    r.add({"D_CW_CreateAccountAgin",
           {{"@nBilID", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@nBilID"]);
               return ledgerAtomically(s, [&] {
                   if (const int missing = ledgerAssistMissing(s, id))
                       return missing;
                   const int rc = ledgerStore(s, id, 0);
                   if (rc == 0)
                       PayAllocationStored(s, id);
                   return rc;
               });
           }});

    r.add({"D_CW_ModifyAccount",
           {{"@nBilID", DataType::Integer},
            {"@nNewBilID", DataType::Integer},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long oldId = procInt(c["@nBilID"]);
               const long long newId = procInt(c["@nNewBilID"]);
               bool gone = false;
               const int rc = ledgerAtomically(s, [&]() -> int {
                   LedgerHeader old;
                   if (!ledgerLoadHeader(s, oldId, old) || old.draft != 2 || oldId == newId) {
                       gone = oldId != newId;
                       return kNoVoucher;
                   }
                   if (const int locked = ledgerRefuseLocked(old))
                       return locked;
                   if (ledgerMadeByAssets(s, oldId))
                       return kAssetChange;
                   // A voucher keeps its origin. One made from business bills
                   // books what the bills moved (stock, partners, money):
                   // with switch 103 on, the window shows its lines read-only
                   // and lets its summary, date, number and attachments
                   // change; the server holds the lines to the same.
                   const std::string origin =
                       procText(s.scalar("select Type from d_CW_Bilndx where BilId = ?", {Variant(oldId)}));
                   s.exec("update d_CW_Bilndx set Type = ? where BilId = ?", {Variant(origin), Variant(newId)});
                   if (origin == "0" && procInt(s.scalar("select Stats from d_SystemCon where ConId = 103")) != 0 &&
                       ledgerBookedLines(s, "d_cw_Account", oldId) != ledgerBookedLines(s, "d_cw_BakDly", newId))
                       return kBillLinesChange;
                   // Unless switch 105 lets anyone change them, a voucher is
                   // changed by its maker alone: the new header names the
                   // operator logged in (the save checks it), the old one its
                   // maker. A voucher that names no maker is anyone's.
                   if (procInt(s.scalar("select Stats from d_SystemCon where ConId = 105")) == 0) {
                       const std::string maker =
                           procText(s.scalar("select InPutId from d_CW_Bilndx where BilId = ?", {Variant(oldId)}));
                       const std::string changer =
                           procText(s.scalar("select InPutId from d_CW_Bilndx where BilId = ?", {Variant(newId)}));
                       if (!maker.empty() && maker != changer)
                           return kOthersVoucher;
                   }
                   // A reversed voucher and its reversal cancel each other
                   // line by line: a change to either would leave a
                   // difference that the lists, leaving both out, never show.
                   if (old.redOld == "T")
                       return kReversedChange;
                   if (const int missing = ledgerAssistMissing(s, newId))
                       return missing;
                   // The new header takes over what the old one carried.
                   s.exec("update d_CW_Bilndx set Red = ?, RedOld = ?, RedBilId = ?, CheckError = ?,"
                          " FlowLock = (select FlowLock from d_CW_Bilndx where BilId = ?),"
                          " MoneyflowId = (select MoneyflowId from d_CW_Bilndx where BilId = ?),"
                          " ErrorText = (select ErrorText from d_CW_Bilndx where BilId = ?) where BilId = ?",
                          {Variant(old.red.empty() ? "F" : old.red), Variant(old.redOld.empty() ? "F" : old.redOld),
                           Variant(old.redBilId), Variant(old.checkError), Variant(oldId), Variant(oldId),
                           Variant(oldId), Variant(newId)});
                   // The voucher's lines that cashier entries were taken from.
                   const std::vector<LedgerTakenLine> taken = ledgerTakenLines(s, oldId);
                   ledgerRemove(s, oldId);
                   if (const int stored = ledgerStore(s, newId, oldId))
                       return stored;
                   // Whatever named the old voucher names the new one.
                   const std::vector<Variant> ids{Variant(newId), Variant(oldId)};
                   s.exec("update D_cn_MoneyData set BilId = ? where BilId = ?", ids);
                   // Changed so that it moves no money (no money line, or
                   // money lines that cancel, as a transfer from the bank to
                   // the till), the voucher has no cash flow left: its
                   // allocation would count money that never moved, and no
                   // allocation may be given to it again.
                   s.exec("delete from D_cn_MoneyData where BilId = ? and abs(coalesce((select sum(a.debit - a.lend)"
                          " from d_cw_Account a where a.BilId = ? and " + StatementMoneyAccount("a.BId") + "), 0)) < 0.005",
                          {Variant(newId), Variant(newId)});
                   s.exec("update d_Bilndx set VchBilId = ? where VchBilId = ?", ids);
                   s.exec("update d_cn_BankAccount set BilId = ?, BilCode = 0 where BilId = ?", ids);
                   ledgerRelinkTakenLines(s, taken, newId);
                   s.exec("update d_GD_CapitalDisCount set BilId = ? where BilId = ?", ids);
                   s.exec("update d_CW_Bilndx set RedBilId = ? where RedBilId = ? and BilId <> ?",
                          {Variant(newId), Variant(oldId), Variant(newId)});
                   PayVoucherStored(s, oldId, old.period, newId);
                   return 0;
               });
               // A change stores the voucher anew under another id: the one
               // this change was made to is gone when another operator
               // changed it meanwhile as much as when it was deleted. Told
               // only "deleted", the operator would enter it once more and
               // book it twice.
               c.set("@ErrorMessage",
                     Variant(gone ? std::string("该凭证已被其他操作员修改或删除，请重新调出后再修改！") : LedgerCodeMessage(rc)));
               return rc;
           }});

    r.add({"D_CW_Check",
           {{"@nMode", DataType::Integer},
            {"@nBilID", DataType::Integer},
            {"@InPutID", DataType::String, 50},
            {"@szBegindate", DataType::String, 30},
            {"@szEnddate", DataType::String, 30},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int mode = static_cast<int>(procInt(c["@nMode"]));
               const long long id = procInt(c["@nBilID"]);
               const std::string who = procText(c["@InPutID"]);
               LedgerHeader h;
               auto refuse = [&](const char* text) {
                   c.set("@ErrorMessage", Variant(text));
                   return -1;
               };
               if (mode == 15 || mode == 5)
                   return LedgerCheckList(c, mode);
               if (mode != 1 && mode != 2 && mode != 7 && mode != 8 && mode != 11 && mode != 12)
                   return refuse("不支持的操作!");
               if (!ledgerLoadHeader(s, id, h) || h.draft != 2)
                   return refuse("凭证不存在或已被删除!");
               const char* column = nullptr;
               std::string value;
               switch (mode) {
               case 1:
                   if (!h.accounter.empty())
                       return refuse("凭证已经记账,不能出纳签字!");
                   if (!h.checkError.empty())
                       return refuse("标错的凭证不能出纳签字!");
                   if (!h.casher.empty())
                       return refuse("凭证已经出纳签字!");
                   if (!ledgerHasCashLine(s, id))
                       return refuse("凭证没有现金或银行科目,不需出纳签字!");
                   if (who.empty())
                       return refuse("没有签字人!");
                   column = "Casher";
                   value = who;
                   break;
               case 2:
                   if (!h.accounter.empty())
                       return refuse("凭证已经记账,不能取消出纳签字!");
                   if (h.casher.empty())
                       return refuse("凭证还没有出纳签字!");
                   column = "Casher";
                   break;
               case 7:
                   if (!h.accounter.empty() || !h.checke.empty() || !h.casher.empty())
                       return refuse("已审核、签字或记账的凭证不能标错!");
                   if (!h.checkError.empty())
                       return refuse("凭证已经标错!");
                   if (who.empty())
                       return refuse("没有标错人!");
                   column = "CheckError";
                   value = who;
                   break;
               case 8:
                   if (h.checkError.empty())
                       return refuse("凭证没有标错!");
                   column = "CheckError";
                   break;
               case 11:
                   if (!h.accounter.empty())
                       return refuse("凭证已经记账,不能审核!");
                   if (!h.checkError.empty())
                       return refuse("标错的凭证不能审核!");
                   if (!h.checke.empty())
                       return refuse("凭证已经审核!");
                   if (who.empty())
                       return refuse("没有审核人!");
                   column = "Checke";
                   value = who;
                   break;
               case 12:
                   if (!h.accounter.empty())
                       return refuse("凭证已经记账,不能取消审核!");
                   if (h.checke.empty())
                       return refuse("凭证还没有审核!");
                   column = "Checke";
                   break;
               }
               s.exec(std::string("update d_CW_Bilndx set ") + column + " = ? where BilId = ?", {Variant(value), Variant(id)});
               c.set("@ErrorMessage", Variant(""));
               return 0;
           }});

    r.add({"D_CW_CreateAccountAginRed",
           {{"@nBilID", DataType::Integer},
            {"@NewDate", DataType::String, 30},
            {"@InPutID", DataType::String, 50},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@nBilID"]);
               const std::string date = StringReplace(procText(c["@NewDate"]), "/", "-", true, false);
               std::string message;
               const int rc = ledgerAtomically(s, [&]() -> int {
                   LedgerHeader h;
                   if (!ledgerLoadHeader(s, id, h) || h.draft != 2) {
                       message = "凭证不存在或已被删除!";
                       return -1;
                   }
                   if (h.red == "T") {
                       message = "红字凭证不能再红冲!";
                       return -2;
                   }
                   if (h.redOld == "T") {
                       message = "该凭证已经红冲过了!";
                       return -3;
                   }
                   if (!h.checkError.empty()) {
                       message = "标错的凭证不能红冲!";
                       return -4;
                   }
                   if (ledgerMadeByAssets(s, id)) {
                       message = "固定资产生成的凭证不能红冲，只能在固定资产中撤销！";
                       return -8;
                   }
                   // A voucher made from business bills holds their stock and
                   // partner effects; negated alone it would part the stock
                   // and partner accounts from their sub-ledgers. The bill is
                   // reversed instead (its reversal's voucher carries the
                   // lines back), or the voucher deleted while unaudited.
                   const std::string bills = ledgerCitedBills(s, id);
                   if (!bills.empty()) {
                       message = "该凭证由业务单据" + bills +
                                 "生成，不能单独红冲！请红冲业务单据（其凭证分录随单据冲回），或在凭证未审核时删除该凭证。";
                       return -6;
                   }
                   LedgerBooks books(s);
                   if (books.checkDate(date) != 0) {
                       message = "红冲日期不在当前期间内!";
                       return -5;
                   }
                   const int period = books.periodOf(date);
                   const int no = ledgerNextNumber(s, period, h.counttype);
                   // The reversal is numbered last: with the dates kept in
                   // the order of the numbers, it may not be dated before
                   // the voucher it follows.
                   if (procInt(s.scalar("select Stats from d_SystemCon where ConId = 102")) != 0 &&
                       ledgerDateBefore(s, period, h.counttype, no, 0) > date) {
                       message = LedgerCodeMessage(-1041);
                       return -7;
                   }
                   // The reversal takes back the voucher's own lines, so it
                   // cannot stand before them (as a bill's reversal cannot).
                   const std::string voucherDate = h.date.substr(0, 10);
                   if (date.substr(0, 10) < voucherDate) {
                       message = "红冲日期不能早于原凭证日期(" + voucherDate + ")";
                       return -9;
                   }
                   // The reversing voucher is red (Red and RedOld 'T': the lists draw it
                   // red and the voucher window stamps it); the original keeps Red 'F'
                   // and takes RedOld 'T' below.
                   s.exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, Red,"
                          " RedOld, RedBilId, InPutId, draft, sheet, Amount)"
                          " select Biltype, '1', 0, ?, summary, counttype, ?, ?, 'T', 'T', BilId, ?, 2, sheet, -Amount"
                          " from d_CW_Bilndx where BilId = ?",
                          {Variant(date), Variant(no), Variant(period), Variant(procText(c["@InPutID"])), Variant(id)});
                   const long long redId = procInt(s.scalar("select max(BilId) from d_CW_Bilndx"));
                   s.exec("insert into d_cw_Account (BilId, LineNo, BId, Uid, Eid, Did, Biltype, Date, period, readonly,"
                          " debit, lend, memo, Amount, DebitNum, LendNum, Kindtype)"
                          " select ?, LineNo, BId, Uid, Eid, Did, Biltype, ?, ?, readonly, -debit, -lend, memo, -Amount,"
                          " -DebitNum, -LendNum, Kindtype from d_cw_Account where BilId = ? order by LineNo, Rec",
                          {Variant(redId), Variant(date), Variant(period), Variant(id)});
                   // The red voucher takes back the cash flow of the voucher as
                   // it takes back its lines: its allocation is the negated one
                   // (the voucher window allocates no red voucher).
                   s.exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount, OutAmount)"
                          " select TypeID, ?, ?, -InAmount, -OutAmount from D_cn_MoneyData where BilId = ? order by Rec",
                          {Variant(redId), Variant(period), Variant(id)});
                   s.exec("update d_CW_Bilndx set RedOld = 'T', RedBilId = ? where BilId = ?", {Variant(redId), Variant(id)});
                   ledgerApply(s, redId, 1, books.current());
                   return 0;
               });
               c.set("@ErrorMessage", Variant(message));
               return rc;
           }});

    r.add({"D_Cw_DelAccount",
           {{"@nBilID", DataType::Integer}, {"@Msg", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@nBilID"]);
               const int rc = ledgerAtomically(s, [&]() -> int {
                   LedgerHeader h;
                   if (!ledgerLoadHeader(s, id, h) || h.draft != 2)
                       return kNoVoucher;
                   if (const int locked = ledgerRefuseLocked(h))
                       return locked;
                   // Deleted alone, a reversed voucher would leave its
                   // reversal taking its amounts out of the books.
                   if (h.redOld == "T" && h.red != "T")
                       return kReversedDelete;
                   if (ledgerMadeByAssets(s, id))
                       return kAssetDelete;
                   // The payroll's mark of a pay voucher goes with it: a
                   // payment's names the voucher, the allocation's the month
                   // it books. Left behind, the month stood paid or allocated
                   // with nothing in the books, and could be neither paid nor
                   // allocated again.
                   s.exec("delete from d_GZ_BaseSalary where Eid = '-4' and PayItemId = ?", {Variant(std::to_string(-id))});
                   s.exec("delete from d_GZ_BaseSalary where Eid = '-1' and PayItemId = '-1' and Date ="
                          " (select substr(m.StartDate, 1, 10) from d_MonthProc m where m.period = ?)"
                          " and exists (select 1 from d_CW_Bilndx v where v.BilId = ? and v.Type = '2' and v.SourceBilId = -1)",
                          {Variant(h.period), Variant(id)});
                   ledgerRemove(s, id);
                   s.exec("delete from D_cn_MoneyData where BilId = ?", {Variant(id)});
                   s.exec("update d_Bilndx set VchBilId = 0 where VchBilId = ?", {Variant(id)});
                   s.exec("update d_cn_BankAccount set BilId = 0, BilCode = 0 where BilId = ?", {Variant(id)});
                   // A deleted reversal leaves its original reversible again.
                   s.exec("update d_CW_Bilndx set RedOld = 'F', RedBilId = 0 where RedBilId = ? and RedOld = 'T'",
                          {Variant(id)});
                   s.exec("update d_CW_Bilndx set RedBilId = 0 where RedBilId = ?", {Variant(id)});
                   return 0;
               });
               c.set("@Msg", Variant(LedgerCodeMessage(rc)));
               return rc;
           }});

    r.add({"d_cw_LoadCount",
           {{"@BilId", DataType::Integer}, {"@SourceBiLid", DataType::Integer}, {"@cKind", DataType::String, 1}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               long long id = procInt(c["@BilId"]);
               const long long source = procInt(c["@SourceBiLid"]);
               if (id <= 0 && source > 0) {
                   id = procInt(s.scalar("select VchBilId from d_Bilndx where BilId = ?", {Variant(source)}));
                   if (id <= 0)
                       id = procInt(s.scalar("select max(BilId) from d_CW_Bilndx where draft = 2 and SourceBilId = ?"
                                               " and Type = '0'",
                                               {Variant(source)}));
               }
               const std::string kind = UpperCase(procText(c["@cKind"]));
               if (kind == "D") {
                   c.setResult(s.query(
                       "select a.Bid as Bid, b.FullName as BFullName, b.PersonCode as bPersoncode, a.debit as debit,"
                       " a.lend as lend, a.memo as Memo, case when b.CashWater = 1 then 'True' else 'False' end as CashWater,"
                       " a.Did as Did, ifnull(d.FullName, '') as dFullName, a.Uid as Uid, ifnull(u.FullName, '') as UFullName,"
                       " a.Eid as Eid, ifnull(e.FullName, '') as eFullName, a.DebitNum as DebitNum, a.LendNum as LendNum"
                       " from d_cw_Account a left join d_Bursary b on b.Id = a.BId"
                       " left join d_Department d on d.Id = a.Did left join d_Utype u on u.Id = a.Uid"
                       " left join d_Employee e on e.Id = a.Eid where a.BilId = ? and ? > 0 order by a.LineNo, a.Rec",
                       {Variant(id), Variant(id)}));
                   return 0;
               }
               c.setResult(s.query(
                   "select h.BilId as BilId, h.No as No, h.Date as Date, h.summary as summary, h.sheet as sheet,"
                   " h.counttype as countType, h.InPutId as InPutId, h.Checke as checke, h.Accounter as accounter,"
                   " h.CheckError as CheckError, h.Casher as casher,"
                   " " + OperatorNameSql("h.InPutId", "e1") + " as InPutIdName, " +
                   OperatorNameSql("h.Checke", "e2") + " as checkeName, " +
                   OperatorNameSql("h.Accounter", "e3") + " as AccounterName, " +
                   OperatorNameSql("h.Casher", "e4") + " as casherName, " +
                   OperatorNameSql("h.CheckError", "e5") + " as CheckErrowName,"
                   " h.SourceBilId as SourceBilId, h.Type as Type,"
                   " h.Biltype as Biltype, h.Red as Red, h.RedOld as RedOld, h.period as period"
                   " from d_CW_Bilndx h left join d_Employee e1 on e1.Id = h.InPutId"
                   " left join d_Employee e2 on e2.Id = h.Checke left join d_Employee e3 on e3.Id = h.Accounter"
                   " left join d_Employee e4 on e4.Id = h.Casher left join d_Employee e5 on e5.Id = h.CheckError"
                   " where h.BilId = ? and h.draft = 2",
                   {Variant(id)}));
               return 0;
           },
           true});

    r.add({"d_cw_YEBrowse",
           {{"@Bid", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string bid = procText(c["@Bid"]);
               LedgerBooks books(s);
               int cur = books.current();
               if (cur < 1)
                   cur = 1;
               if (cur > 13)
                   cur = 13;
               std::string cols = "FullName, DebitYe0, LendYe0, Debit0, Lend0";
               for (int m = 1; m <= 13; ++m)
                   cols += ", Debit" + std::to_string(m) + ", Lend" + std::to_string(m);
               const ResultSet r = s.query("select " + cols + " from d_Bursary where Id = ?", {Variant(bid)});
               ResultSet out;
               for (const char* name : {"IniDirection", "IniYE", "CurrDebit", "CurrLend", "TotalDebit", "TotalLend",
                                        "CurrDirection", "CurrYE", "BFullName"})
                   out.columns.push_back(Column{name, std::string(name).find("Direction") != std::string::npos ||
                                                              std::string(name) == "BFullName"
                                                          ? DataType::String
                                                          : DataType::Float});
               if (!r.empty()) {
                   const auto& row = r.rows[0];
                   double open = procDouble(row[1]) - procDouble(row[2]);
                   double totalD = procDouble(row[3]), totalL = procDouble(row[4]);
                   for (int m = 1; m < cur; ++m) {
                       open += procDouble(row[2 * m + 3]) - procDouble(row[2 * m + 4]);
                       totalD += procDouble(row[2 * m + 3]);
                       totalL += procDouble(row[2 * m + 4]);
                   }
                   const double d = procDouble(row[2 * cur + 3]), l = procDouble(row[2 * cur + 4]);
                   totalD += d;
                   totalL += l;
                   const double now = procRound2(open + d - l);
                   open = procRound2(open);
                   out.rows.push_back({Variant(ledgerDirection(open)), Variant(std::fabs(open)), Variant(procRound2(d)),
                                       Variant(procRound2(l)), Variant(procRound2(totalD)), Variant(procRound2(totalL)),
                                       Variant(ledgerDirection(now)), Variant(std::fabs(now)),
                                       Variant(procText(row[0]))});
               }
               c.setResult(std::move(out));
               return 0;
           },
           true});

    r.add({"d_CheckLoadBil",
           {{"@szMode", DataType::String, 1}, {"@nBilID", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long id = procInt(c["@nBilID"]);
               const std::string mode = UpperCase(procText(c["@szMode"]));
               LedgerHeader h;
               if (!ledgerLoadHeader(s, id, h) || h.draft != 2)
                   return -1;
               const long long source = procInt(s.scalar("select SourceBilId from d_CW_Bilndx where BilId = ?", {Variant(id)}));
               ResultSet rows = s.query(
                   "select b.Date as DATE, b.Number as Number, ifnull(t.Name, '') as BilName, b.Amount as Amount,"
                   " b.Summary as Summary, ifnull(e.FullName, '') as EFullName, " + OperatorNameSql("b.InputId", "i") + " as InputName1,"
                   " ifnull(d.FullName, '') as DFullName, ifnull(u.FullName, '') as UFullName, b.BilId as BilID"
                   " from d_Bilndx b left join d_Biltype t on t.Biltype = b.BilType"
                   " left join d_Employee e on e.Id = b.Eid left join d_Employee i on i.Id = b.InputId"
                   " left join d_Department d on d.Id = b.Did left join d_Utype u on u.Id = b.Uid"
                   " where b.Draft = 2 and (b.VchBilId = ? or (b.BilId = ? and ? > 0)) order by b.Date, b.BilId",
                   {Variant(id), Variant(source), Variant(source)});
               const size_t n = rows.rowCount();
               c.setResult(std::move(rows));
               if (mode == "S")
                   return static_cast<int>(n);
               return n == 0 ? 0 : n == 1 ? 1 : 2;
           },
           true});
}

namespace {
const bool ledgerRegistered = [] {
    RegisterLedgerProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
