// The fixed-asset register's procedures. Values from the client are always
// bound, never pasted into SQL.
//
// A card is in the books while its kind is 0 (added) or 2 (opening); a
// decrease sets kind 1. Cards entered before the books were started are
// opening cards (Period 0, no voucher); later ones are additions of the
// period they were entered in, each with its voucher. The depreciation run
// works in two steps: 'A' checks a card and takes it into the pending run
// of the connection and operator (kept in memory, nothing written), 'Z'
// books every pending card that no other operator has depreciated
// meanwhile, in one transaction and one voucher.
#include "AssetProcedures.h"
#include "ProcedureSavepoint.h"
#include "AssetDepreciation.h"
#include "LedgerCiteProcedures.h"
#include "LedgerProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

constexpr double kAssetLimit = 999999999.9999;

ParamDef assetStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}
ParamDef assetNum(const char* name)
{
    return ParamDef{name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)};
}
ParamDef assetInt(const char* name)
{
    return ParamDef{name, DataType::Integer, 0, ParamDirection::Input, Variant(0)};
}
ParamDef assetMsg()
{
    return ParamDef{"@Msg", DataType::String, 255, ParamDirection::InputOutput, Variant("")};
}

char assetLetter(const Variant& v)
{
    const std::string t = procText(v);
    return t.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

int assetRefuse(ProcCall& c, int code, const std::string& msg)
{
    c.set("@Msg", Variant(msg));
    return code;
}

// Runs `work` under a savepoint: a non-zero result or an exception undoes
// everything it wrote.
template <class F>
int assetAtomically(Session& s, F&& work)
{
    return procAtomically(s, "karst_assets", std::forward<F>(work));
}

double assetRound2(double x) { return procRoundAbs(x, 2); }

int assetCurrentPeriod(Session& s)
{
    return static_cast<int>(procInt(s.scalar("select SValue from d_SystemData where SName = 'Period'")));
}

// Whether a date lies in the current period.
bool assetInCurrentPeriod(Session& s, const std::string& date)
{
    const ResultSet r = s.query("select substr(StartDate, 1, 10), substr(EndDate, 1, 10) from d_MonthProc where period = ?",
                                {Variant(assetCurrentPeriod(s))});
    if (r.empty())
        return false;
    const std::string d = date.substr(0, 10);
    return d >= procText(r.rows[0][0]) && d <= procText(r.rows[0][1]);
}

bool assetBooksStarted(Session& s)
{
    return procInt(s.scalar("select SValue from d_SystemData where SName = 'Iniover'")) == 1;
}

// The account behind a role, when it exists in the chart of accounts.
std::string assetRole(Session& s, const char* role)
{
    const std::string id =
        procText(s.scalar("select r.sysid from d_cw_ralation r join d_Bursary b on b.Id = r.sysid and b.deleted = 0"
                          " where r.namecn = ?",
                          {Variant(std::string(role))}));
    return id;
}

bool assetVoucherLocked(Session& s, long long bilId)
{
    if (bilId <= 0)
        return false;
    return !s.scalar("select 1 from d_CW_Bilndx where BilId = ? and (Checke <> '' or Casher <> '' or Accounter <> '')",
                     {Variant(bilId)})
                .isEmptyOrNull();
}

void assetRemoveVoucher(Session& s, long long bilId)
{
    if (bilId > 0 && !s.scalar("select 1 from d_CW_Bilndx where BilId = ?", {Variant(bilId)}).isEmptyOrNull())
        LedgerRemoveStored(s, bilId);
}

// The number and voucher type a voucher stands under; both 0 when there
// is no such voucher.
struct AssetVoucherPlace {
    long long no = 0, type = 0;
};

// Takes a voucher out of the books to book it again: the number and type
// it stood under, so that the new one keeps its place among the period's
// vouchers (where their dates follow their numbers, it stays dated before
// the vouchers entered after it).
AssetVoucherPlace assetTakeVoucherBack(Session& s, long long bilId)
{
    AssetVoucherPlace place;
    if (bilId <= 0)
        return place;
    const ResultSet r = s.query("select No, counttype from d_CW_Bilndx where BilId = ? and draft = 2", {Variant(bilId)});
    if (!r.empty())
        place = {procInt(r.rows[0][0]), procInt(r.rows[0][1])};
    assetRemoveVoucher(s, bilId);
    return place;
}

struct AssetLine {
    std::string account;
    double amount; // debit positive, credit negative
};

// Books a voucher of type '3' with `lines` (zero lines left out), under
// `place` when it names one (a voucher booked again keeps its number), else
// with the next number of the voucher type its lines call for. Returns the voucher
// id, 0 when no line moves an amount, or a negative code of the voucher
// store with its text in `msg`.
long long assetBook(Session& s, const std::string& date, const std::string& summary, const std::vector<AssetLine>& lines,
                    const std::string& who, std::string& msg, const AssetVoucherPlace& place = {})
{
    std::vector<AssetLine> kept;
    for (const AssetLine& l : lines)
        if (std::fabs(assetRound2(l.amount)) >= 0.005)
            kept.push_back({l.account, assetRound2(l.amount)});
    if (kept.empty())
        return 0;
    const int period = assetCurrentPeriod(s);
    // The type its lines call for in the group in use: a depreciation, an
    // impairment or a card bought on account moves no money and is a
    // transfer (转), never a receipt.
    std::vector<CiteLine> typed;
    for (const AssetLine& l : kept)
        typed.push_back({l.account, "", l.amount});
    const long long type = CiteVoucherType(s, typed);
    // A voucher booked again keeps its number while it keeps its type (an
    // addition changed from the bank to an account payable is a transfer now).
    const bool placed = place.no > 0 && place.type == type;
    s.exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, InPutId,"
           " draft, sheet) values (81, '3', 0, ?, ?, ?, ?, ?, ?, 3, 1)",
           {Variant(date), Variant(summary), Variant(type), Variant(placed ? place.no : 0LL),
            Variant(period), Variant(who)});
    const long long id = procInt(s.scalar("select max(BilId) from d_CW_Bilndx"));
    for (const AssetLine& l : kept) {
        double debit = 0, lend = 0;
        LedgerLineSides(l.account, l.amount, false, debit, lend);
        s.exec("insert into d_cw_BakDly (BilId, Bid, Biltype, DATE, period, debit, lend, memo, Amount)"
               " values (?, ?, 81, ?, ?, ?, ?, ?, ?)",
               {Variant(id), Variant(l.account), Variant(date), Variant(period), Variant(debit), Variant(lend),
                Variant(summary), Variant(std::fabs(l.amount))});
    }
    const int rc = LedgerStoreStaged(s, id);
    if (rc != 0) {
        msg = LedgerCodeMessage(rc);
        return rc < 0 ? rc : -1;
    }
    return id;
}

// ---- cards -------------------------------------------------------------------

struct AssetCard {
    long long id = 0;
    std::string code, name, method, account, did;
    int kind = 0, period = 0, wayId = 0, isList = 1;
    double ori = 0, addup = 0, reduce = 0, rate = 0, preValue = 0, life = 0, used = 0, workTotal = 0, workAddup = 0,
           monthRate = 0, monthAmount = 0;
    long long bilId = 0;
    bool work() const { return method == karst::assets::kWorkMethod; }
    double net() const { return ori - addup - reduce; }
    double lifeOrWork() const { return work() ? workTotal : life; }
    double usedOrWork() const { return work() ? workAddup : used; }
};

const char* kAssetCardColumns =
    "Id, PersonCode, FullName, DisKind, BId, Did, kind, Period, WayId, IsList, OriAmount, AddupAmount, ReduceAmount,"
    " RemainRate, PreValue, Life, UsedMonths, WorkTotal, WorkAddup, MonthRate, MonthAmount, BilId";

AssetCard assetCardFrom(const std::vector<Variant>& r)
{
    AssetCard c;
    c.id = procInt(r[0]);
    c.code = procText(r[1]);
    c.name = procText(r[2]);
    c.method = procText(r[3]);
    c.account = procText(r[4]);
    c.did = procText(r[5]);
    c.kind = static_cast<int>(procInt(r[6]));
    c.period = static_cast<int>(procInt(r[7]));
    c.wayId = static_cast<int>(procInt(r[8]));
    c.isList = static_cast<int>(procInt(r[9]));
    c.ori = procDouble(r[10]);
    c.addup = procDouble(r[11]);
    c.reduce = procDouble(r[12]);
    c.rate = procDouble(r[13]);
    c.preValue = procDouble(r[14]);
    c.life = procDouble(r[15]);
    c.used = procDouble(r[16]);
    c.workTotal = procDouble(r[17]);
    c.workAddup = procDouble(r[18]);
    c.monthRate = procDouble(r[19]);
    c.monthAmount = procDouble(r[20]);
    c.bilId = procInt(r[21]);
    return c;
}

bool assetLoadCard(Session& s, long long id, AssetCard& out)
{
    const ResultSet rs = s.query(std::string("select ") + kAssetCardColumns + " from d_GD_Captial where Id = ? and deleted = 0",
                                 {Variant(id)});
    if (rs.empty())
        return false;
    out = assetCardFrom(rs.rows[0]);
    return true;
}

// The card's monthly depreciation now; `work` is the period's work of a
// 工作量法 card.
bool assetMonthly(const AssetCard& c, double work, double& rate, double& amount)
{
    return karst::assets::ComputeDepreciationRate(c.method, rate, amount, c.ori, c.addup, c.net(), c.rate, c.preValue,
                                                  c.lifeOrWork(), c.usedOrWork(), work);
}

// What a run books for the card this month: its monthly depreciation,
// never past its residual value, in cents; 0 when it has none.
double assetRunAmount(const AssetCard& c, double work, double& rate)
{
    double amount = 0;
    if (!assetMonthly(c, work, rate, amount))
        return 0;
    return assetRound2(std::min(amount, c.net() - c.preValue));
}

// Stores the card's monthly rate and amount as the card shows them (none
// for 工作量法, whose amount depends on each period's work).
void assetStoreMonthly(Session& s, long long id)
{
    AssetCard c;
    if (!assetLoadCard(s, id, c))
        return;
    double rate = 0, amount = 0;
    if (c.work() || !assetMonthly(c, 0, rate, amount)) {
        rate = 0;
        amount = 0;
    }
    s.exec("update d_GD_Captial set MonthRate = ?, MonthAmount = ? where Id = ?",
           {Variant(procRoundAbs(rate, 4)), Variant(assetRound2(amount)), Variant(id)});
}

// The decrease record of a card, 0 when it has none.
long long assetDecreaseOf(Session& s, long long cid)
{
    return procInt(s.scalar("select Rec from d_GD_Change where Cid = ? and Kind = 'D'", {Variant(cid)}));
}

// Whether the card has depreciation of a period after `period`: a month
// reopened after a later one was run. Its figures already hold the later
// months, so the reopened month leaves the card alone.
bool assetDepreciatedAfter(Session& s, long long cid, int period)
{
    return !s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ? and period > ?", {Variant(cid), Variant(period)})
                .isEmptyOrNull();
}

// 'C' of the card list: whether an addition may still be edited or deleted.
int assetModifyCode(Session& s, const AssetCard& c)
{
    if (c.period <= 0 || c.period != assetCurrentPeriod(s) ||
        !assetInCurrentPeriod(s, procText(s.scalar("select InDate from d_GD_Captial where Id = ?", {Variant(c.id)}))))
        return -1;
    if (assetVoucherLocked(s, c.bilId))
        return -2;
    if (!s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ?", {Variant(c.id)}).isEmptyOrNull())
        return -3;
    if (!s.scalar("select 1 from d_GD_Change where Cid = ?", {Variant(c.id)}).isEmptyOrNull())
        return -4;
    return 0;
}

const char* assetModifyMessage(int code)
{
    switch (code) {
    case -1: return "只能修改或删除本会计期间的固定资产！";
    case -2: return "增加固定资产时生成的凭证已审核，不能再修改或删除！";
    case -3: return "该固定资产已经计提折旧，不能再修改或删除，只能变更！";
    case -4: return "该固定资产已变更或减少，不能再修改或删除！";
    default: return "";
    }
}

// The select of a card's fields, for the card load and the lists I, A, B.
const char* kAssetCardSelect =
    "select c.Id as ID, c.PersonCode as PerSonCode, c.FullName as FullName, c.Standard as Stand,"
    " ifnull(k.FullName, '') as FixTypeName, c.KindId as FixType, ifnull(d.FullName, '') as dFullname, c.Did as Did,"
    " ifnull(w.FullName, '') as AddDecName, c.WayId as AddDec, ifnull(st.FullName, '') as StateName, c.StateId as State,"
    " c.OriAmount as OriAmount, c.AddupAmount as AddUpAmount, c.IsList as IsList, c.ReduceAmount as LessFix,"
    " round(c.OriAmount - c.AddupAmount - c.ReduceAmount, 2) as NetValue, c.Place as Place, c.InDate as Date,"
    " c.RemainRate as PreRate, c.PreValue as PreValue, c.DisKind as DisKind,"
    " case when c.DisKind = '工作量法' then c.WorkTotal else c.Life end as PreMonth,"
    " case when c.DisKind = '工作量法' then c.WorkAddup else c.UsedMonths end as EverMonth,"
    " c.WorkUnit as WorkUnite, c.MonthRate as MonthRate, c.MonthAmount as MonthAmount,"
    " ifnull(b.FullName, '') as BFullName, c.BId as Bid, ifnull(e.FullName, '') as eFullName, c.Eid as Eid,"
    " c.kind as CardKind"
    " from d_GD_Captial c left join d_GD_FixKind k on k.ID = c.KindId left join d_GD_FixKind w on w.ID = c.WayId"
    " left join d_GD_FixKind st on st.ID = c.StateId left join d_Department d on d.Id = c.Did"
    " left join d_Bursary b on b.Id = c.BId left join d_Employee e on e.Id = c.Eid and c.Eid <> ''"
    " where c.deleted = 0";

// The opening list holds the cards the year opened with: the opening cards
// and the additions of earlier years, less those decreased before the year
// began; the additions list holds the year's own additions. A year close
// leaves a card's period number as it was, so the year is told by the
// dates.
const char* kAssetOpeningList =
    " and (c.Period = 0 or substr(c.InDate, 1, 10) < (select substr(StartDate, 1, 10) from d_MonthProc where period = 1))"
    " and (c.kind <> 1 or exists (select 1 from d_GD_Change x where x.Cid = c.Id and x.Kind = 'D'"
    " and substr(x.Date, 1, 10) >= (select substr(StartDate, 1, 10) from d_MonthProc where period = 1)))";
const char* kAssetAddedList =
    " and c.Period > 0 and substr(c.InDate, 1, 10) >= (select substr(StartDate, 1, 10) from d_MonthProc where period = 1)";

// Whether a card takes part in the run of `period`: marked for
// depreciation, entered before the period, in the books or decreased in
// the period, and not fully depreciated (its life or work used up, or its
// net value down to its residual value).
//
// Periods are told apart by their dates, so that records of a year already
// closed (whose period numbers come round again) never count as this
// year's.
const char* kAssetRunFilter =
    " and c.IsList = 1 and (c.Period = 0 or substr(c.InDate, 1, 10) <"
    " (select substr(StartDate, 1, 10) from d_MonthProc where period = ?1))"
    " and (c.kind <> 1 or exists (select 1 from d_GD_Change x where x.Cid = c.Id and x.Kind = 'D'"
    " and substr(x.Date, 1, 10) >= (select substr(StartDate, 1, 10) from d_MonthProc where period = ?1)))"
    " and case when c.DisKind = '工作量法' then c.WorkAddup < c.WorkTotal else c.UsedMonths < c.Life end"
    " and round(c.OriAmount - c.AddupAmount - c.ReduceAmount - c.PreValue, 2) > 0";

int capitalList(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@cKind"]);
    const long long nId = procInt(c["@nId"]);
    switch (kind) {
    case 'C': {
        AssetCard card;
        if (!assetLoadCard(s, nId, card))
            return -5;
        return assetModifyCode(s, card);
    }
    case 'I':
    case 'A':
    case 'B':
    case 'J':
    case 'R':
        if (nId > 0) {
            c.setResult(s.query(std::string(kAssetCardSelect) + " and c.Id = ?", {Variant(nId)}));
            return 0;
        }
        if (kind == 'J') {
            c.setResult(s.query("select c.PersonCode as PerSoncode, c.FullName as FullName, c.Standard as Stand,"
                                " ifnull(d.FullName, '') as dFullName, c.ReduceAmount as LessFix, c.Memo as Memo, c.Id as ID"
                                " from d_GD_Captial c left join d_Department d on d.Id = c.Did"
                                " where c.deleted = 0 and c.kind <> 1 order by c.PersonCode, c.Id"));
            return 0;
        }
        c.setResult(s.query(std::string(kAssetCardSelect) +
                            (kind == 'I' ? kAssetOpeningList : kind == 'A' ? kAssetAddedList : " and c.kind <> 1") +
                            " order by c.PersonCode, c.Id"));
        return 0;
    case 'D':
        c.setResult(s.query("select c.PersonCode as PerSoncode, c.PersonCode as PerSonCode, c.FullName as FullName,"
                            " c.Standard as Stand, ifnull(w.FullName, '') as AddDecName, x.WayId as AddDec, x.Date as Date,"
                            " x.Memo as Memo, x.Rec as ID, x.Cid as CID"
                            " from d_GD_Change x join d_GD_Captial c on c.Id = x.Cid left join d_GD_FixKind w on w.ID = x.WayId"
                            " where x.Kind = 'D'" + std::string(nId > 0 ? " and x.Rec = ?" : " and ? = ?") +
                                " order by x.Date, x.Rec",
                            nId > 0 ? std::vector<Variant>{Variant(nId)} : std::vector<Variant>{Variant(0), Variant(0)}));
        return 0;
    case 'Z': {
        const int period = static_cast<int>(nId);
        const ResultSet rs = s.query(
            "select c.Id, c.PersonCode, c.FullName, c.Standard, c.InDate, c.DisKind, c.WorkTotal, c.Life, c.OriAmount,"
            " c.AddupAmount, c.ReduceAmount, c.RemainRate, c.PreValue, c.UsedMonths, c.WorkAddup,"
            " (select x.Amount from d_GD_CapitalDisCount x where x.Cid = c.Id and x.period = ?1) as Done,"
            " ifnull((select w.Work from d_GD_Work w where w.Cid = c.Id and w.period = ?1), 0) as Work"
            " from d_GD_Captial c where c.deleted = 0 and (" +
                std::string("exists (select 1 from d_GD_CapitalDisCount x where x.Cid = c.Id and x.period = ?1) or (1 = 1") +
                kAssetRunFilter + ")) order by c.PersonCode, c.Id",
            {Variant(period)});
        ResultSet out;
        for (const char* name : {"ID", "IsZj", "PerSoncode", "FullName", "Stand", "Date", "PreMonth", "OriAmount",
                                 "AddUpAmount", "PreRate", "preValue", "Netvalue", "MonthAmount"})
            out.columns.push_back(Column{name, DataType::String});
        out.columns[0].type = DataType::Integer;
        for (std::size_t i = 7; i < out.columns.size(); ++i)
            out.columns[i].type = DataType::Float;
        out.columns[6].type = DataType::Float;
        for (const auto& r : rs.rows) {
            AssetCard card;
            card.method = procText(r[5]);
            card.workTotal = procDouble(r[6]);
            card.life = procDouble(r[7]);
            card.ori = procDouble(r[8]);
            card.addup = procDouble(r[9]);
            card.reduce = procDouble(r[10]);
            card.rate = procDouble(r[11]);
            card.preValue = procDouble(r[12]);
            card.used = procDouble(r[13]);
            card.workAddup = procDouble(r[14]);
            const bool done = !r[15].isEmptyOrNull();
            double rate = 0;
            const double amount = done ? procDouble(r[15]) : assetRunAmount(card, procDouble(r[16]), rate);
            out.rows.push_back({r[0], Variant(done ? "1" : "0"), r[1], r[2], r[3], r[4], Variant(card.lifeOrWork()),
                                Variant(card.ori), Variant(card.addup), Variant(card.rate), Variant(card.preValue),
                                Variant(assetRound2(card.net())), Variant(assetRound2(amount))});
        }
        c.setResult(std::move(out));
        return 0;
    }
    case 'G': {
        const int period = static_cast<int>(nId);
        c.setResult(s.query(
            "select c.PersonCode as PerSoncode, c.FullName as FullName, c.WorkTotal as preMonth,"
            " c.WorkAddup as Evermonth, (select w.Work from d_GD_Work w where w.Cid = c.Id and w.period = ?1) as Num,"
            " c.Id as ID, case when exists (select 1 from d_GD_CapitalDisCount x where x.Cid = c.Id and x.period = ?1)"
            " then '2' else '0' end as draft"
            " from d_GD_Captial c where c.deleted = 0 and c.DisKind = '工作量法' and (exists (select 1 from"
            " d_GD_CapitalDisCount x where x.Cid = c.Id and x.period = ?1) or (1 = 1" +
                std::string(kAssetRunFilter) + ")) order by c.PersonCode, c.Id",
            {Variant(period)}));
        return 0;
    }
    default:
        return -1;
    }
}

// ---- the card's save -----------------------------------------------------------

bool assetInRange(double v) { return v >= -kAssetLimit && v <= kAssetLimit; }

// Rules of the life of a card shared by the save and the change. Empty when
// they hold.
std::string assetLifeProblem(const std::string& method, double life, double used)
{
    const int index = karst::assets::DepreciationMethodIndex(method);
    if (index == 2 || index == 3) {
        if (life < 24)
            return "在双倍余额递减法,年数总和法中你输入的使用月份应大于等于24！";
        if (std::fmod(life, 12) != 0)
            return "在双倍余额递减法、年数总和法中你输入的使用月份应能被12整除！";
    }
    if (life <= 0)
        return "不能没有预计使用月份或工作总量！";
    if (used < 0 || (index >= 0 && life - used <= 0))
        return index == 1 ? "能使用的工作量必须大于0！" : "能使用的月分必须大于0！";
    return {};
}

// Checks of the amounts of a card; empty when they hold.
std::string assetAmountProblem(double ori, double addup, double reduce, double rate, double preValue)
{
    for (double v : {ori, addup, reduce, rate, preValue})
        if (!assetInRange(v) || std::isnan(v))
            return "运算结果太大, 超出系统允许范围!";
    if (ori <= 0)
        return "不能没有入账原值或入账原值无效！";
    if (addup < 0)
        return "累计折旧不能小于零！";
    if (reduce < 0)
        return "减值准备不能小于零！";
    if (rate < 0 || rate > 100)
        return "预计净残值率不能大于100！";
    if (preValue < 0)
        return "预计净残值不能小于零！";
    // Amounts of cents: compared in cents, so that a net value written
    // down exactly to the residual value is not refused for a binary
    // remainder.
    if (assetRound2(ori - addup - reduce) < 0)
        return "净值不能小于零！";
    if (assetRound2(ori - addup - reduce - preValue) < 0)
        return "固定资产净值减预计净残值必须大于0！";
    return {};
}

const char* const kAssetExpenseMessage = "对应折旧科目只能选择营业费用,管理费用,制造费用,其他业务支出科目！";

bool assetExists(Session& s, const char* sql, const std::string& key)
{
    return !s.scalar(sql, {Variant(key)}).isEmptyOrNull();
}

bool assetFixKindOk(Session& s, long long id, const char* mode, int kind = -1)
{
    if (id <= 0)
        return false;
    std::string sql = "select 1 from d_GD_FixKind where ID = ? and Mode = ? and deleted = 0";
    std::vector<Variant> args{Variant(id), Variant(std::string(mode))};
    if (kind >= 0) {
        sql += " and Kind = ?";
        args.push_back(Variant(kind));
    }
    return !s.scalar(sql, args).isEmptyOrNull();
}

std::string assetWayAccount(Session& s, long long wayId)
{
    return procText(s.scalar("select BId from d_GD_FixKind where ID = ?", {Variant(wayId)}));
}

// The addition voucher of a card: Dr 固定资产 the original value, Cr
// 累计折旧 the accumulated depreciation, Cr 固定资产减值准备 the
// impairment, Cr the way's account the rest.
long long assetBookAddition(Session& s, const AssetCard& card, const std::string& date, const std::string& who,
                            std::string& msg, const AssetVoucherPlace& place = {})
{
    const std::string way = assetWayAccount(s, card.wayId);
    return assetBook(s, date, "增加固定资产 " + card.name,
                     {{assetRole(s, "固定资产"), card.ori},
                      {assetRole(s, "累计折旧"), -card.addup},
                      {assetRole(s, "固定资产减值准备"), -card.reduce},
                      {way, -(card.ori - card.addup - card.reduce)}},
                     who, msg, place);
}

int addCapital(ProcCall& c)
{
    Session& s = c.session();
    const char type = assetLetter(c["@szType"]);
    const long long id = procInt(c["@ID"]);
    const std::string who = procText(c["@Operator"]);
    std::string msg;
    if (type == 'D') {
        AssetCard card;
        if (!assetLoadCard(s, id, card))
            return assetRefuse(c, -11, "该固定资产不存在或已被删除！");
        if (card.period == 0) {
            if (assetBooksStarted(s))
                return assetRefuse(c, -11, "已经开账，不能删除期初固定资产！");
        } else if (const int code = assetModifyCode(s, card)) {
            return assetRefuse(c, code, assetModifyMessage(code));
        }
        if (!s.scalar("select 1 from d_GD_Change where Cid = ?", {Variant(id)}).isEmptyOrNull() ||
            !s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ?", {Variant(id)}).isEmptyOrNull())
            return assetRefuse(c, -4, assetModifyMessage(-4));
        // The card, its lines, its work and its voucher go together.
        assetAtomically(s, [&]() -> int {
            assetRemoveVoucher(s, card.bilId);
            s.exec("delete from d_GD_FixRelate where Cid = ?", {Variant(id)});
            s.exec("delete from d_GD_Work where Cid = ?", {Variant(id)});
            s.exec("delete from d_GD_Captial where Id = ?", {Variant(id)});
            return 0;
        });
        c.set("@Msg", Variant(std::string()));
        return 0;
    }
    if (type != 'A' && type != 'E')
        return assetRefuse(c, -11, "不支持的操作！");

    const std::string code = procText(c["@PerSoncode"]);
    const std::string name = procText(c["@Fullname"]);
    const std::string did = procText(c["@DID"]);
    const std::string eid = procText(c["@EID"]);
    const std::string bid = procText(c["@Bid"]);
    const std::string method = procText(c["@DisKind"]);
    const long long fixType = procInt(c["@FixType"]);
    const long long way = procInt(c["@AddDec"]);
    const long long state = procInt(c["@State"]);
    const double ori = procFloat(c["@OriAmount"]);
    const double addup = procFloat(c["@AddUPAMount"]);
    const double reduce = procFloat(c["@LessFix"]);
    const double rate = procFloat(c["@Prerate"]);
    const double preValue = procFloat(c["@Prevalue"]);
    const double life = procFloat(c["@Premonth"]);
    const double used = procFloat(c["@Evermonth"]);
    std::string date = StringReplace(procText(c["@Date"]), "/", "-", true, false).substr(0, 10);

    if (name.empty())
        return assetRefuse(c, -11, "不能没有固定资产名称！");
    if (code.empty())
        return assetRefuse(c, -11, "不能没有固定资产编号！");
    // An opening card books no voucher whose store would check the date: a
    // day that is not one would keep the card out of every report.
    if (!procCalendarDate(date))
        return assetRefuse(c, -11, "输入日期错误！");
    if (method.empty())
        return assetRefuse(c, -11, "折旧方法不能为空,请选择折旧方法！");
    if (bid.empty())
        return assetRefuse(c, -11, "折旧科目不能为空,请选择折旧科目！");
    if (const std::string p = assetAmountProblem(ori, addup, reduce, rate, preValue); !p.empty())
        return assetRefuse(c, -11, p);
    if (!assetInRange(life) || !assetInRange(used))
        return assetRefuse(c, -11, "运算结果太大, 超出系统允许范围!");
    if (const std::string p = assetLifeProblem(method, life, used); !p.empty())
        return assetRefuse(c, -11, p);
    if (!eid.empty() && !assetExists(s, "select 1 from d_Employee where Id = ? and deleted = 0", eid))
        return assetRefuse(c, -1, "使用人已被删除，操作失败！");
    if (did.empty() || !assetExists(s, "select 1 from d_Department where Id = ? and deleted = 0", did))
        return assetRefuse(c, -2, "所属部门已被删除，操作失败！");
    if (!assetExists(s, "select 1 from d_Bursary where Id = ? and deleted = 0 and SonNum = 0", bid))
        return assetRefuse(c, -3, "折旧科目已被删除，操作失败！");
    if (!karst::assets::IsDepreciationExpenseAccount(bid))
        return assetRefuse(c, -11, kAssetExpenseMessage);
    if (!assetFixKindOk(s, state, "3"))
        return assetRefuse(c, -4, "所选固定资产使用状况已被删除，操作失败！");
    if (!assetFixKindOk(s, way, "2", 0))
        return assetRefuse(c, -5, "所选固定资产增减方式已被删除，操作失败！");
    if (!assetFixKindOk(s, fixType, "1"))
        return assetRefuse(c, -6, "所选固定资产类别已被删除，操作失败！");
    if (!s.scalar("select 1 from d_GD_Captial where PersonCode = ? and deleted = 0 and Id <> ?",
                  {Variant(code), Variant(type == 'E' ? id : 0LL)})
             .isEmptyOrNull())
        return type == 'E' ? assetRefuse(c, -8, "编号重复，修改失败！") : assetRefuse(c, -7, "编号重复，新增失败！");

    const bool started = assetBooksStarted(s);
    AssetCard old;
    if (type == 'E') {
        if (!assetLoadCard(s, id, old))
            return assetRefuse(c, -11, "该固定资产不存在或已被删除！");
        if (old.period == 0 && started)
            return assetRefuse(c, -11, "已经开账，期初固定资产不能再修改！");
        if (old.period > 0)
            if (const int code2 = assetModifyCode(s, old))
                return assetRefuse(c, -11, assetModifyMessage(code2));
    }
    if (started) {
        if (assetRole(s, "固定资产").empty())
            return assetRefuse(c, -9, "固定资产科目不存在，操作失败！");
        if (assetRole(s, "累计折旧").empty())
            return assetRefuse(c, -10, "累计折旧不存在，操作失败！");
    }
    const bool work = method == karst::assets::kWorkMethod;
    const int period = started ? assetCurrentPeriod(s) : 0;
    long long cardId = id;
    // An edited addition's voucher is booked again under its number.
    AssetVoucherPlace place;
    const int rc = assetAtomically(s, [&]() -> int {
        const std::vector<Variant> values{
            Variant(code), Variant(name), Variant(procText(c["@Stand"])), Variant(fixType), Variant(way), Variant(state),
            Variant(did), Variant(procText(c["@place"])), Variant(date), Variant(static_cast<long long>(std::llround(life))),
            Variant(static_cast<long long>(std::llround(used))), Variant(karst::assets::DepreciationMethodIndex(method)),
            Variant(ori), Variant(addup), Variant(reduce), Variant(rate), Variant(work ? life : 0.0),
            Variant(work ? used : 0.0), Variant(procText(c["@WorkUnite"])), Variant(bid), Variant(method),
            Variant(preValue), Variant(procInt(c["@IsList"]) != 0 ? 1 : 0), Variant(eid)};
        if (type == 'A') {
            std::vector<Variant> args = values;
            args.push_back(Variant(started ? 0 : 2));
            args.push_back(Variant(period));
            args.push_back(Variant(who));
            args.push_back(Variant(date));
            s.exec("insert into d_GD_Captial (PersonCode, FullName, Standard, KindId, WayId, StateId, Did, Place, InDate,"
                   " Life, UsedMonths, DepMethod, OriAmount, AddupAmount, ReduceAmount, RemainRate, WorkTotal, WorkAddup,"
                   " WorkUnit, BId, DisKind, PreValue, IsList, Eid, kind, Period, InputId, StartDate)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   args);
            cardId = procInt(s.scalar("select max(Id) from d_GD_Captial"));
        } else {
            std::vector<Variant> args = values;
            args.push_back(Variant(id));
            s.exec("update d_GD_Captial set PersonCode = ?, FullName = ?, Standard = ?, KindId = ?, WayId = ?, StateId = ?,"
                   " Did = ?, Place = ?, InDate = ?, Life = ?, UsedMonths = ?, DepMethod = ?, OriAmount = ?,"
                   " AddupAmount = ?, ReduceAmount = ?, RemainRate = ?, WorkTotal = ?, WorkAddup = ?, WorkUnit = ?,"
                   " BId = ?, DisKind = ?, PreValue = ?, IsList = ?, Eid = ? where Id = ?",
                   args);
            place = assetTakeVoucherBack(s, old.bilId);
            s.exec("update d_GD_Captial set BilId = 0 where Id = ?", {Variant(id)});
        }
        assetStoreMonthly(s, cardId);
        if (period > 0) {
            AssetCard card;
            assetLoadCard(s, cardId, card);
            const long long bil = assetBookAddition(s, card, date, who, msg, place);
            if (bil < 0)
                return -11;
            s.exec("update d_GD_Captial set BilId = ? where Id = ?", {Variant(bil), Variant(cardId)});
        }
        return 0;
    });
    if (rc != 0)
        return assetRefuse(c, rc, msg);
    c.set("@ID", Variant(cardId));
    c.set("@Msg", Variant(std::string()));
    return 0;
}

// ---- changes and impairments ----------------------------------------------------

const char* kAssetSnapColumns = "Did, Eid, StateId, OriAmount, RemainRate, PreValue, DisKind, DepMethod, Life, WorkTotal,"
                                " MonthRate, MonthAmount, BId, IsList, ReduceAmount, Place";

int changeCapital(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@ckind"]);
    const long long rec = procInt(c["@ID"]);
    const long long cid = procInt(c["@Cid"]);
    const int period = assetCurrentPeriod(s);
    const std::string date = StringReplace(procText(c["@Date"]), "/", "-", true, false).substr(0, 10);
    if (kind != 'B' && kind != 'J')
        return assetRefuse(c, -1, "不支持的操作！");
    std::string msg;

    if (rec > 0 && cid <= 0) {
        // Deleting a record: only the card's latest change, of this period,
        // before any later depreciation and while its voucher is open.
        const ResultSet r = s.query("select Cid, period, BilId, Date from d_GD_Change where Rec = ? and Kind = ?",
                                    {Variant(rec), Variant(std::string(1, kind))});
        if (r.empty())
            return assetRefuse(c, -1, "该记录不存在或已被删除！");
        const long long card = procInt(r.rows[0][0]);
        const int recPeriod = static_cast<int>(procInt(r.rows[0][1]));
        const long long bil = procInt(r.rows[0][2]);
        if (procInt(s.scalar("select max(Rec) from d_GD_Change where Cid = ?", {Variant(card)})) != rec)
            return assetRefuse(c, -1, "只能删除该固定资产最后一次的变更或减值记录！");
        if (recPeriod != period || !assetInCurrentPeriod(s, procText(r.rows[0][3])))
            return assetRefuse(c, -1, "只能删除本会计期间的变更或减值记录！");
        if (!s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ? and period >= ?", {Variant(card), Variant(recPeriod)})
                 .isEmptyOrNull())
            return assetRefuse(c, -1, "本期已计提折旧,不能删除变更或减值记录！");
        if (assetVoucherLocked(s, bil))
            return assetRefuse(c, -1, "该记录生成的凭证已审核、签字或记账，不能删除！");
        assetAtomically(s, [&]() -> int {
            std::string sets;
            for (const std::string& col : SplitString(kAssetSnapColumns, ',')) {
                const std::string name = Trim(col);
                sets += (sets.empty() ? "" : ", ") + name + " = (select " + name + " from d_GD_ChangeSnap where Rec = ?1)";
            }
            // The snapshot holds the work total too: an earlier change of a
            // work card keeps the total it set.
            s.exec("update d_GD_Captial set " + sets + " where Id = ?2", {Variant(rec), Variant(card)});
            assetRemoveVoucher(s, bil);
            s.exec("delete from d_GD_ChangeSnap where Rec = ?", {Variant(rec)});
            s.exec("delete from d_GD_Change where Rec = ?", {Variant(rec)});
            return 0;
        });
        c.set("@ID", Variant(card));
        c.set("@Msg", Variant(std::string()));
        return 0;
    }

    AssetCard card;
    if (!assetLoadCard(s, cid, card))
        return assetRefuse(c, -1, "该固定资产不存在或已被删除！");
    if (!assetBooksStarted(s))
        return assetRefuse(c, -1, "还未开账，不能变更或减值！");
    if (card.kind == 1)
        return assetRefuse(c, -1, "该固定资产已减少，不能变更或减值！");
    if (!s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ? and period = ?", {Variant(cid), Variant(period)})
             .isEmptyOrNull())
        return assetRefuse(c, -1, "本期已计提折旧,不能进行变更或减值！");
    // The record is the period's by its date too: the reports place a
    // change by its date, and one that books no voucher (a move to another
    // department, a new life) has no voucher whose date the ledger checks.
    if (procInt(c["@Period"]) != period || !assetInCurrentPeriod(s, date))
        return assetRefuse(c, -1, "只能在当前会计期间变更或减值！");
    if (assetDepreciatedAfter(s, cid, period))
        return assetRefuse(c, -1, "该固定资产在以后的会计期间已计提折旧，不能变更或减值！");

    AssetCard next = card;
    std::string did = card.did, eid, bid = card.account, place;
    long long state = 0;
    if (kind == 'B') {
        did = procText(c["@DID"]);
        eid = procText(c["@EID"]);
        bid = procText(c["@Bid"]);
        place = procText(c["@Place"]);
        state = procInt(c["@State"]);
        next.ori = procFloat(c["@OriAmount"]);
        next.rate = procFloat(c["@Prerate"]);
        next.preValue = procFloat(c["@Prevalue"]);
        next.method = procText(c["@DisKind"]);
        const double life = procFloat(c["@Premonth"]);
        if (next.method.empty())
            return assetRefuse(c, -1, "折旧方法不能为空,请选择折旧方法！");
        if (const std::string p = assetAmountProblem(next.ori, next.addup, next.reduce, next.rate, next.preValue); !p.empty())
            return assetRefuse(c, -1, p);
        if (!assetInRange(life))
            return assetRefuse(c, -1, "运算结果太大, 超出系统允许范围!");
        const bool work = next.method == karst::assets::kWorkMethod;
        if (work != card.work())
            return assetRefuse(c, -1, "工作量法与其他折旧方法之间不能变更！");
        if (const std::string p = assetLifeProblem(next.method, life, card.usedOrWork()); !p.empty())
            return assetRefuse(c, -1, p);
        next.life = work ? card.life : life;
        next.workTotal = work ? life : card.workTotal;
        if (!eid.empty() && !assetExists(s, "select 1 from d_Employee where Id = ? and deleted = 0", eid))
            return assetRefuse(c, -1, "使用人已被删除，操作失败！");
        if (did.empty() || !assetExists(s, "select 1 from d_Department where Id = ? and deleted = 0", did))
            return assetRefuse(c, -1, "所属部门已被删除，操作失败！");
        if (bid.empty() || !assetExists(s, "select 1 from d_Bursary where Id = ? and deleted = 0 and SonNum = 0", bid))
            return assetRefuse(c, -1, "折旧科目已被删除，操作失败！");
        if (!karst::assets::IsDepreciationExpenseAccount(bid))
            return assetRefuse(c, -1, kAssetExpenseMessage);
        if (!assetFixKindOk(s, state, "3"))
            return assetRefuse(c, -1, "所选固定资产使用状况已被删除，操作失败！");
    } else {
        next.reduce = procFloat(c["@LessFix"]);
        if (const std::string p = assetAmountProblem(next.ori, next.addup, next.reduce, next.rate, next.preValue); !p.empty())
            return assetRefuse(c, -1, p);
        if (std::fabs(next.reduce - card.reduce) < 0.005)
            return assetRefuse(c, -1, "减值准备没有变化！");
    }
    // The voucher is entered by the operator making the change: the one the
    // call names (held to the login by the server), else the one logged in
    // at the server; a call with neither (no login: the tools) leaves it to
    // the card's own operator.
    std::string who = procText(c["@Operator"]);
    if (who.empty())
        who = procText(s.scalar("select karst_client_operator()"));
    if (who.empty())
        who = procText(s.scalar("select InputId from d_GD_Captial where Id = ?", {Variant(cid)}));
    const int rc = assetAtomically(s, [&]() -> int {
        s.exec("insert into d_GD_Change (Cid, Kind, Date, period, WayId, Amount, Memo) values (?, ?, ?, ?, ?, ?, '')",
               {Variant(cid), Variant(std::string(1, kind)), Variant(date), Variant(period), Variant(card.wayId),
                Variant(assetRound2(kind == 'B' ? next.ori - card.ori : next.reduce - card.reduce))});
        const long long newRec = procInt(s.scalar("select max(Rec) from d_GD_Change"));
        s.exec(std::string("insert into d_GD_ChangeSnap (Rec, ") + kAssetSnapColumns + ") select ?, " + kAssetSnapColumns +
                   " from d_GD_Captial where Id = ?",
               {Variant(newRec), Variant(cid)});
        if (kind == 'B') {
            s.exec("update d_GD_Captial set Did = ?, Eid = ?, StateId = ?, OriAmount = ?, RemainRate = ?, PreValue = ?,"
                   " DisKind = ?, DepMethod = ?, Life = ?, WorkTotal = ?, BId = ?, IsList = ?, Place = ? where Id = ?",
                   {Variant(did), Variant(eid), Variant(state), Variant(next.ori), Variant(next.rate),
                    Variant(next.preValue), Variant(next.method),
                    Variant(karst::assets::DepreciationMethodIndex(next.method)),
                    Variant(static_cast<long long>(std::llround(next.life))), Variant(next.workTotal), Variant(bid),
                    Variant(procInt(c["@IsList"]) != 0 ? 1 : 0), Variant(place), Variant(cid)});
        } else {
            s.exec("update d_GD_Captial set ReduceAmount = ? where Id = ?", {Variant(next.reduce), Variant(cid)});
        }
        assetStoreMonthly(s, cid);
        std::vector<AssetLine> lines;
        std::string summary;
        if (kind == 'B') {
            const double diff = next.ori - card.ori;
            lines = {{assetRole(s, "固定资产"), diff}, {assetWayAccount(s, card.wayId), -diff}};
            summary = "固定资产变更 " + card.name;
        } else {
            const double diff = next.reduce - card.reduce;
            lines = {{assetRole(s, "营业外支出"), diff}, {assetRole(s, "固定资产减值准备"), -diff}};
            summary = "计提固定资产减值准备 " + card.name;
        }
        const long long bil = assetBook(s, date, summary, lines, who, msg);
        if (bil < 0)
            return -1;
        s.exec("update d_GD_Change set BilId = ? where Rec = ?", {Variant(bil), Variant(newRec)});
        return 0;
    });
    if (rc != 0)
        return assetRefuse(c, -1, msg);
    // The card's id, under which the card's accessory lines are kept.
    c.set("@ID", Variant(cid));
    c.set("@Msg", Variant(std::string()));
    return 0;
}

int fixRelate(ProcCall& c)
{
    Session& s = c.session();
    const char type = assetLetter(c["@cType"]);
    const long long id = procInt(c["@ID"]);
    switch (type) {
    case 'R':
        c.setResult(s.query("select FullName, Stand, Unit, Num, Amount, UserDate as userdate, Memo, Rec as ID"
                            " from d_GD_FixRelate where Cid = ? order by Rec",
                            {Variant(id)}));
        return 0;
    case 'D':
        s.exec("delete from d_GD_FixRelate where Cid = ?", {Variant(id)});
        return 0;
    case 'A': {
        const std::string name = procText(c["@Fullname"]);
        if (id <= 0 || name.empty())
            return -1;
        if (s.scalar("select 1 from d_GD_Captial where Id = ?", {Variant(id)}).isEmptyOrNull())
            return -1;
        if (!s.scalar("select 1 from d_GD_FixRelate where Cid = ? and FullName = ?", {Variant(id), Variant(name)})
                 .isEmptyOrNull())
            return -2;
        const double num = procFloat(c["@Num"]);
        const double amount = procFloat(c["@Amount"]);
        if (!assetInRange(num) || !assetInRange(amount))
            return -1;
        s.exec("insert into d_GD_FixRelate (Cid, FullName, Stand, Unit, Num, Amount, UserDate, Memo)"
               " values (?, ?, ?, ?, ?, ?, ?, ?)",
               {Variant(id), Variant(name), Variant(procText(c["@Stand"])), Variant(procText(c["@unit"])), Variant(num),
                Variant(amount), Variant(procText(c["@Userdate"])), Variant(procText(c["@Memo"]))});
        return 0;
    }
    default:
        return -1;
    }
}

// ---- decreases -------------------------------------------------------------------

// The decrease voucher: Dr 累计折旧, Dr 固定资产减值准备, Dr the way's
// account the net value, Cr 固定资产 the original value.
long long assetBookDecrease(Session& s, const AssetCard& card, long long wayId, const std::string& date,
                            const std::string& who, std::string& msg, const AssetVoucherPlace& place = {})
{
    return assetBook(s, date, "固定资产减少 " + card.name,
                     {{assetRole(s, "累计折旧"), card.addup},
                      {assetRole(s, "固定资产减值准备"), card.reduce},
                      {assetWayAccount(s, wayId), card.net()},
                      {assetRole(s, "固定资产"), -card.ori}},
                     who, msg, place);
}

// Books a card's decrease again after its figures moved (a run or its
// reversal in the period of the decrease), under the number its voucher
// had. False with `msg` when the store refuses.
bool assetRebookDecrease(Session& s, long long cid, const std::string& who, std::string& msg)
{
    const ResultSet r = s.query("select Rec, WayId, Date, BilId from d_GD_Change where Cid = ? and Kind = 'D'", {Variant(cid)});
    if (r.empty())
        return true;
    AssetCard card;
    if (!assetLoadCard(s, cid, card))
        return true;
    const AssetVoucherPlace place = assetTakeVoucherBack(s, procInt(r.rows[0][3]));
    const long long bil = assetBookDecrease(s, card, procInt(r.rows[0][1]), procText(r.rows[0][2]), who, msg, place);
    if (bil < 0)
        return false;
    s.exec("update d_GD_Change set BilId = ? where Rec = ?", {Variant(bil), r.rows[0][0]});
    return true;
}

int decreaseCapital(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@cKind"]);
    const long long cid = procInt(c["@Cid"]);
    const std::string who = procText(c["@Eid"]);
    std::string msg;
    switch (kind) {
    case 'C': {
        const long long rec = assetDecreaseOf(s, cid);
        if (rec <= 0)
            return 0;
        return assetVoucherLocked(s, procInt(s.scalar("select BilId from d_GD_Change where Rec = ?", {Variant(rec)}))) ? -1
                                                                                                                    : 0;
    }
    case 'A': {
        const long long way = procInt(c["@AddDec"]);
        AssetCard card;
        if (cid <= 0 || !assetLoadCard(s, cid, card))
            return assetRefuse(c, -1, "请选择固定资产！");
        if (!assetFixKindOk(s, way, "2", 1))
            return assetRefuse(c, -1, "请选择减少方式！");
        if (!assetBooksStarted(s))
            return assetRefuse(c, -1, "还未开账，不能减少固定资产！");
        if (assetDepreciatedAfter(s, cid, assetCurrentPeriod(s)))
            return assetRefuse(c, -1, "该固定资产在以后的会计期间已计提折旧，不能减少！");
        const std::string date = StringReplace(procText(c["@Date"]), "/", "-", true, false).substr(0, 10);
        const std::string memo = procText(c["@Memo"]);
        const long long rec = assetDecreaseOf(s, cid);
        long long oldBil = 0;
        if (rec > 0) {
            oldBil = procInt(s.scalar("select BilId from d_GD_Change where Rec = ?", {Variant(rec)}));
            if (assetVoucherLocked(s, oldBil))
                return assetRefuse(c, -1, "该固定资产减少的凭证已经过账或审核，不能再修改！");
            if (!assetInCurrentPeriod(s, procText(s.scalar("select Date from d_GD_Change where Rec = ?", {Variant(rec)}))))
                return assetRefuse(c, -1, "只能修改或删除本会计期间的固定资产减少！");
        } else if (card.kind == 1) {
            return assetRefuse(c, -1, "该固定资产已经减少！");
        }
        const int period = assetCurrentPeriod(s);
        // An edited decrease's voucher is booked again under its number.
        AssetVoucherPlace place;
        const int rc = assetAtomically(s, [&]() -> int {
            long long r = rec;
            if (r > 0) {
                place = assetTakeVoucherBack(s, oldBil);
                s.exec("update d_GD_Change set Date = ?, WayId = ?, Memo = ?, period = ?, BilId = 0 where Rec = ?",
                       {Variant(date), Variant(way), Variant(memo), Variant(period), Variant(r)});
            } else {
                s.exec("insert into d_GD_Change (Cid, Kind, Date, period, WayId, Amount, Memo, OldKind, Eid)"
                       " values (?, 'D', ?, ?, ?, ?, ?, ?, ?)",
                       {Variant(cid), Variant(date), Variant(period), Variant(way), Variant(assetRound2(card.net())),
                        Variant(memo), Variant(card.kind), Variant(who)});
                r = procInt(s.scalar("select max(Rec) from d_GD_Change"));
                s.exec("update d_GD_Captial set kind = 1, OutDate = ? where Id = ?", {Variant(date), Variant(cid)});
            }
            const long long bil = assetBookDecrease(s, card, way, date, who, msg, place);
            if (bil < 0)
                return -1;
            s.exec("update d_GD_Change set BilId = ? where Rec = ?", {Variant(bil), Variant(r)});
            return 0;
        });
        if (rc != 0)
            return assetRefuse(c, -1, msg);
        c.set("@Msg", Variant(std::string()));
        return 0;
    }
    case 'D': {
        const ResultSet r = s.query("select Cid, BilId, OldKind, Date from d_GD_Change where Rec = ? and Kind = 'D'", {Variant(cid)});
        if (r.empty())
            return assetRefuse(c, -1, "该记录不存在或已被删除！");
        const long long bil = procInt(r.rows[0][1]);
        if (assetVoucherLocked(s, bil))
            return assetRefuse(c, -1, "该固定资产减少的凭证已经过账或审核，不能删除！");
        if (!assetInCurrentPeriod(s, procText(r.rows[0][3])))
            return assetRefuse(c, -1, "只能修改或删除本会计期间的固定资产减少！");
        assetAtomically(s, [&]() -> int {
            assetRemoveVoucher(s, bil);
            s.exec("update d_GD_Captial set kind = ?, OutDate = '' where Id = ?", {r.rows[0][2], r.rows[0][0]});
            s.exec("delete from d_GD_Change where Rec = ?", {Variant(cid)});
            return 0;
        });
        c.set("@Msg", Variant(std::string()));
        return 0;
    }
    default:
        return assetRefuse(c, -1, "不支持的操作！");
    }
}

// ---- the depreciation run -----------------------------------------------------------

bool assetDepreciated(Session& s, long long cid, int period)
{
    return !s.scalar("select 1 from d_GD_CapitalDisCount where Cid = ? and period = ?", {Variant(cid), Variant(period)})
                .isEmptyOrNull();
}

// A card as the run sees it, read in one statement: whether it belongs to
// the period's run, whether it is run already, the period's work and
// whether its decrease (if any) is locked by an audited voucher.
struct AssetRunCard {
    AssetCard card;
    bool runnable = false, done = false, decreaseLocked = false, runLater = false;
    double work = 0;
};

// The cards as the run sees them: the one card `cid`, or every card when
// `cid` is 0.
std::vector<AssetRunCard> assetLoadRunCards(Session& s, long long cid, int period)
{
    const ResultSet rs = s.query(
        std::string("select ") + kAssetCardColumns + ", case when 1 = 1" + kAssetRunFilter + " then 1 else 0 end,"
            " exists (select 1 from d_GD_CapitalDisCount x where x.Cid = c.Id and x.period = ?1),"
            " ifnull((select w.Work from d_GD_Work w where w.Cid = c.Id and w.period = ?1), 0),"
            " exists (select 1 from d_GD_Change x join d_CW_Bilndx b on b.BilId = x.BilId where x.Cid = c.Id"
            " and x.Kind = 'D' and (b.Checke <> '' or b.Casher <> '' or b.Accounter <> '')),"
            " exists (select 1 from d_GD_CapitalDisCount x where x.Cid = c.Id and x.period > ?1)"
            " from d_GD_Captial c where c.deleted = 0" + std::string(cid > 0 ? " and c.Id = ?2" : " and ?2 = 0"),
        {Variant(period), Variant(cid)});
    std::vector<AssetRunCard> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        AssetRunCard rc;
        rc.card = assetCardFrom(r);
        rc.runnable = procInt(r[22]) != 0;
        rc.done = procInt(r[23]) != 0;
        rc.work = procDouble(r[24]);
        rc.decreaseLocked = procInt(r[25]) != 0;
        rc.runLater = procInt(r[26]) != 0;
        out.push_back(std::move(rc));
    }
    return out;
}

// Why a card cannot be run now; empty when it can. `amount` and `rate` are
// the card's run.
std::string assetRunProblem(const AssetRunCard& rc, double& rate, double& amount)
{
    const AssetCard& card = rc.card;
    const std::string who = "固定资产「" + card.name + "」";
    if (rc.done)
        return who + "本期已计提折旧！";
    if (!rc.runnable)
        return who + "不能计提本期折旧！";
    if (rc.runLater)
        return who + "在以后的会计期间已计提折旧，不能计提本期折旧！";
    if (card.account.empty())
        return who + "没有对应折旧科目！";
    if (card.work() && rc.work <= 0)
        return who + "本期没有录入工作量！";
    if (!assetMonthly(card, card.work() ? rc.work : 0.0, rate, amount))
        return who + "不能计算折旧额！";
    if (rc.decreaseLocked)
        return who + "减少的凭证已审核，不能计提折旧！";
    return {};
}

// The cards each connection has taken into its run and not yet booked, by
// account set, operator and period. The run's 'A' calls only check and
// remember; the closing 'Z' books them in one transaction, so nothing is
// committed card by card. A connection is known by its session's identity,
// never by its address: a workstation that went before its 'Z' leaves its
// cards to no session made later in the same place.
struct AssetPendingKey {
    std::uint64_t session;
    std::string file;
    std::string eid;
    int period;
    AssetPendingKey(const Session& s, std::string operatorId, int p)
        : session(s.identity()), file(s.currentFile().string()), eid(std::move(operatorId)), period(p)
    {
    }
    bool operator<(const AssetPendingKey& o) const
    {
        return std::tie(session, file, eid, period) < std::tie(o.session, o.file, o.eid, o.period);
    }
    // Kept by the session in its current account set.
    bool of(const Session& s) const { return session == s.identity() && file == s.currentFile().string(); }
};

std::mutex& assetPendingMutex()
{
    static std::mutex m;
    return m;
}

std::map<AssetPendingKey, std::vector<long long>>& assetPending()
{
    static std::map<AssetPendingKey, std::vector<long long>> pending;
    return pending;
}

void assetRemember(Session& s, const std::string& eid, int period, long long cid)
{
    std::lock_guard lock(assetPendingMutex());
    auto& ids = assetPending()[AssetPendingKey(s, eid, period)];
    if (std::find(ids.begin(), ids.end(), cid) == ids.end())
        ids.push_back(cid);
}

std::vector<long long> assetTakePending(Session& s, const std::string& eid, int period)
{
    std::lock_guard lock(assetPendingMutex());
    auto it = assetPending().find(AssetPendingKey(s, eid, period));
    if (it == assetPending().end())
        return {};
    std::vector<long long> ids = std::move(it->second);
    assetPending().erase(it);
    return ids;
}

void assetForgetPending(Session& s, int period)
{
    std::lock_guard lock(assetPendingMutex());
    for (auto it = assetPending().begin(); it != assetPending().end();)
        it = it->first.of(s) && it->first.period == period ? assetPending().erase(it) : std::next(it);
}

int depreciate(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@ckind"]);
    const int period = static_cast<int>(procInt(c["@Period"]));
    const long long id = procInt(c["@Id"]);
    const std::string who = procText(c["@Eid"]);
    const std::string date = StringReplace(procText(c["@Date"]), "/", "-", true, false).substr(0, 10);
    std::string msg;
    if (kind == 'C')
        return assetDepreciated(s, id, period) ? 1 : 0;
    if (kind != 'A' && kind != 'Z' && kind != 'D')
        return assetRefuse(c, -1, "不支持的操作！");
    if (!assetBooksStarted(s))
        return assetRefuse(c, -1, "还未开账，不能计提折旧！");
    if (period != assetCurrentPeriod(s))
        return assetRefuse(c, -1, "只能计提当前会计期间的折旧！");

    if (kind == 'A') {
        const std::vector<AssetRunCard> one = assetLoadRunCards(s, id, period);
        if (id <= 0 || one.empty())
            return assetRefuse(c, -1, "该固定资产不存在或已被删除！");
        double rate = 0, amount = 0;
        if (const std::string p = assetRunProblem(one.front(), rate, amount); !p.empty())
            return assetRefuse(c, -1, p);
        assetRemember(s, who, period, id);
        c.set("@Msg", Variant(std::string()));
        return 0;
    }

    if (kind == 'Z') {
        std::vector<long long> pending = assetTakePending(s, who, period);
        std::sort(pending.begin(), pending.end());
        const int rc = assetAtomically(s, [&]() -> int {
            std::map<std::string, double> byAccount;
            std::vector<long long> done, decreased;
            double total = 0;
            // Every card in one read, the pending ones taken in card order;
            // cards another operator has run meanwhile are left out.
            std::vector<AssetRunCard> cards = assetLoadRunCards(s, 0, period);
            std::sort(cards.begin(), cards.end(), [](const AssetRunCard& a, const AssetRunCard& b) { return a.card.id < b.card.id; });
            std::vector<Variant> batch;
            auto flush = [&] {
                if (batch.empty())
                    return;
                std::string sql = "insert into d_GD_CapitalDisCount (Cid, period, Amount, Work, BilId, Rate, OldRate, OldAmount)"
                                  " values ";
                for (std::size_t i = 0; i < batch.size() / 7; ++i)
                    sql += i ? ", (?, ?, ?, ?, 0, ?, ?, ?)" : "(?, ?, ?, ?, 0, ?, ?, ?)";
                s.exec(sql, batch);
                batch.clear();
            };
            for (const AssetRunCard& run : cards) {
                if (run.done || !std::binary_search(pending.begin(), pending.end(), run.card.id))
                    continue;
                const AssetCard& card = run.card;
                const double work = card.work() ? run.work : 0.0;
                double rate = 0, amount = 0;
                if (const std::string p = assetRunProblem(run, rate, amount); !p.empty()) {
                    msg = p;
                    return -1;
                }
                amount = assetRunAmount(card, work, rate);
                if (amount <= 0)
                    continue;
                for (const Variant& v : {Variant(card.id), Variant(period), Variant(amount), Variant(work),
                                         Variant(procRoundAbs(rate, 4)), Variant(card.monthRate), Variant(card.monthAmount)})
                    batch.push_back(v);
                if (batch.size() >= 7 * 100)
                    flush();
                byAccount[card.account] += amount;
                total += amount;
                done.push_back(card.id);
                if (card.kind == 1)
                    decreased.push_back(card.id);
            }
            flush();
            // The cards follow their new rows (BilId still 0).
            s.exec("update d_GD_Captial set"
                   " AddupAmount = round(AddupAmount + (select x.Amount from d_GD_CapitalDisCount x"
                   " where x.Cid = d_GD_Captial.Id and x.period = ?1), 2),"
                   " MonthRate = (select x.Rate from d_GD_CapitalDisCount x where x.Cid = d_GD_Captial.Id and x.period = ?1),"
                   " MonthAmount = (select x.Amount from d_GD_CapitalDisCount x where x.Cid = d_GD_Captial.Id and x.period = ?1),"
                   " UsedMonths = UsedMonths + case when DisKind = '工作量法' then 0 else 1 end,"
                   " WorkAddup = WorkAddup + case when DisKind = '工作量法' then (select x.Work from d_GD_CapitalDisCount x"
                   " where x.Cid = d_GD_Captial.Id and x.period = ?1) else 0 end"
                   " where Id in (select Cid from d_GD_CapitalDisCount where period = ?1 and BilId = 0)",
                   {Variant(period)});
            if (done.empty())
                return 0;
            std::vector<AssetLine> lines;
            for (const auto& [account, amount] : byAccount)
                lines.push_back({account, amount});
            lines.push_back({assetRole(s, "累计折旧"), -total});
            const long long bil = assetBook(s, date, "计提折旧", lines, who, msg);
            if (bil < 0)
                return -1;
            s.exec("update d_GD_CapitalDisCount set BilId = ? where period = ? and BilId = 0", {Variant(bil), Variant(period)});
            for (long long cid : decreased)
                if (!assetRebookDecrease(s, cid, who, msg))
                    return -1;
            return 0;
        });
        if (rc != 0)
            return assetRefuse(c, -1, msg);
        c.set("@Msg", Variant(std::string()));
        return 0;
    }

    // 'D': the period's depreciation goes back, with its vouchers.
    const ResultSet rows = s.query("select x.Rec, x.Cid, x.Amount, x.Work, x.BilId, x.OldRate, x.OldAmount, c.kind"
                                   " from d_GD_CapitalDisCount x join d_GD_Captial c on c.Id = x.Cid where x.period = ?",
                                   {Variant(period)});
    if (rows.empty())
        return assetRefuse(c, -1, "本期还没有计提折旧！");
    if (!s.scalar("select 1 from d_GD_CapitalDisCount where period > ?", {Variant(period)}).isEmptyOrNull())
        return assetRefuse(c, -1, "以后的会计期间已计提折旧，不能反折旧！");
    for (const auto& r : rows.rows) {
        if (assetVoucherLocked(s, procInt(r[4])))
            return assetRefuse(c, -1, "本期的折旧凭证已审核、签字或记账，不能反折旧！");
        // A card decreased in the period has its decrease booked with the
        // month's depreciation in it; the reversal books that voucher
        // again, which it may not do once the voucher is audited.
        if (procInt(r[7]) == 1 &&
            assetVoucherLocked(s, procInt(s.scalar("select BilId from d_GD_Change where Cid = ? and Kind = 'D'", {r[1]}))))
            return assetRefuse(c, -1, "本期减少的固定资产的凭证已审核、签字或记账，不能反折旧！");
    }
    const int rc = assetAtomically(s, [&]() -> int {
        std::vector<long long> vouchers, decreased;
        for (const auto& r : rows.rows) {
            s.exec("update d_GD_Captial set AddupAmount = round(AddupAmount - ?, 2), MonthRate = ?, MonthAmount = ?,"
                   " UsedMonths = UsedMonths - case when DisKind = '工作量法' then 0 else 1 end,"
                   " WorkAddup = WorkAddup - case when DisKind = '工作量法' then ? else 0 end where Id = ?",
                   {r[2], r[5], r[6], r[3], r[1]});
            const long long bil = procInt(r[4]);
            if (bil > 0 && std::find(vouchers.begin(), vouchers.end(), bil) == vouchers.end())
                vouchers.push_back(bil);
            if (procInt(r[7]) == 1)
                decreased.push_back(procInt(r[1]));
        }
        s.exec("delete from d_GD_CapitalDisCount where period = ?", {Variant(period)});
        assetForgetPending(s, period);
        for (long long bil : vouchers)
            assetRemoveVoucher(s, bil);
        for (long long cid : decreased)
            if (!assetRebookDecrease(s, cid, who, msg))
                return -1;
        return 0;
    });
    if (rc != 0)
        return assetRefuse(c, -1, msg);
    c.set("@Msg", Variant(std::string()));
    return 0;
}

int workUnit(ProcCall& c)
{
    Session& s = c.session();
    const long long cid = procInt(c["@Cid"]);
    const double num = procFloat(c["@Num"]);
    const int period = static_cast<int>(procInt(c["@period"]));
    AssetCard card;
    if (!assetLoadCard(s, cid, card) || !card.work())
        return -1;
    if (period != assetCurrentPeriod(s) || assetDepreciated(s, cid, period))
        return -2;
    // 0 takes back the work typed for the period (the machine stood still).
    if (num == 0) {
        s.exec("delete from d_GD_Work where Cid = ? and period = ?", {Variant(cid), Variant(period)});
        return 0;
    }
    if (!(num > 0) || !assetInRange(num))
        return -3;
    if (s.exec("update d_GD_Work set Work = ? where Cid = ? and period = ?", {Variant(num), Variant(cid), Variant(period)}) == 0)
        s.exec("insert into d_GD_Work (Cid, period, Work) values (?, ?, ?)", {Variant(cid), Variant(period), Variant(num)});
    return 0;
}

// ---- history and reports -----------------------------------------------------------

int changeHistory(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@cKind"]);
    const long long cid = procInt(c["@CId"]);
    // The values a record set are those of the next record's snapshot, or
    // the card's own for the latest one.
    const std::string values = std::string("Did, Eid, StateId, OriAmount, RemainRate, PreValue, DisKind,") +
                               " case when DisKind = '工作量法' then WorkTotal else Life end, BId, ReduceAmount";
    const ResultSet recs = s.query(
        "select x.Rec, x.Kind, x.Date, x.period, x.Memo, x.BilId, ifnull(t.Name || '-' || substr('0000' || b.No, -4), ''),"
        " c.PersonCode, c.FullName from d_GD_Change x join d_GD_Captial c on c.Id = x.Cid"
        " left join d_CW_Bilndx b on b.BilId = x.BilId left join d_cw_CountType t on t.Id = b.counttype"
        " where x.Cid = ? and x.Kind in ('B', 'J') order by x.Rec",
        {Variant(cid)});
    ResultSet current = s.query("select " + values + " from d_GD_Captial where Id = ?", {Variant(cid)});
    ResultSet out;
    for (const char* name : {"chang", "PerSoncode", "FullName", "Date", "Period", "dFullName", "eFullName", "StateName",
                             "OriAmount", "PreRate", "preValue", "DisKind", "PreMonth", "BFullName", "LessFix", "TypeName",
                             "Memo", "ID", "CID", "BilId"})
        out.columns.push_back(Column{name, DataType::String});
    auto nameOf = [&](const char* sql, const Variant& key) {
        return procText(s.scalar(sql, {key}));
    };
    std::vector<std::vector<Variant>> rows;
    for (std::size_t i = recs.rows.size(); i-- > 0;) {
        const auto& r = recs.rows[i];
        const std::vector<Variant>& v = current.rows.empty() ? std::vector<Variant>(10) : current.rows[0];
        if (procText(r[1]) == std::string(1, kind)) {
            rows.push_back({Variant(kind == 'B' ? "变更" : "减值"), r[7], r[8], r[2], r[3],
                            Variant(nameOf("select FullName from d_Department where Id = ?", v[0])),
                            Variant(nameOf("select FullName from d_Employee where Id = ?", v[1])),
                            Variant(nameOf("select FullName from d_GD_FixKind where ID = ?", v[2])), v[3], v[4], v[5], v[6],
                            v[7], Variant(nameOf("select FullName from d_Bursary where Id = ?", v[8])), v[9], r[6], r[4],
                            r[0], Variant(cid), r[5]});
        }
        current = s.query("select " + values + " from d_GD_ChangeSnap where Rec = ?", {r[0]});
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        out.rows.push_back(*it);
    c.setResult(std::move(out));
    return 0;
}

int queryTotal(ProcCall& c)
{
    Session& s = c.session();
    const char kind = assetLetter(c["@cKind"]);
    const int period = static_cast<int>(procInt(c["@Period"]));
    const std::string did = procText(c["@Did"]);
    // A field of the card as it stood at the end of the period asked: a
    // change or impairment made after it keeps the card's values from
    // before it in its snapshot, the first such one those of the period's
    // end.
    const auto asOfPeriodEnd = [](const std::string& field) {
        return "coalesce((select n." + field + " from d_GD_Change x join d_GD_ChangeSnap n on n.Rec = x.Rec"
               " where x.Cid = c.Id and x.Kind in ('B', 'J') and substr(x.Date, 1, 10) >"
               " (select substr(EndDate, 1, 10) from d_MonthProc where period = ?1) order by x.Rec limit 1), c." +
               field + ")";
    };
    const std::string lifeByPeriodEnd = "case when " + asOfPeriodEnd("DisKind") + " = '工作量法' then " +
                                        asOfPeriodEnd("WorkTotal") + " else " + asOfPeriodEnd("Life") + " end";
    // Cards in the books in the period: entered by then and not decreased
    // before it, in the department asked as they stood in it then.
    const std::string entered =
        " from d_GD_Captial c where c.deleted = 0"
        " and (c.Period = 0 or substr(c.InDate, 1, 10) <= (select substr(EndDate, 1, 10) from d_MonthProc where period = ?1))"
        " and (?2 = '' or " + asOfPeriodEnd("Did") + " like ?2 || '%')";
    const std::string notDecreasedBefore =
        "not exists (select 1 from d_GD_Change x where x.Cid = c.Id and x.Kind = 'D'"
        " and substr(x.Date, 1, 10) < (select substr(StartDate, 1, 10) from d_MonthProc where period = ?1))";
    const std::string cards = entered + " and " + notDecreasedBefore;
    // The depreciation table holds the year's depreciation up to the period
    // asked: a card decreased in an earlier month of the year keeps the
    // months it was depreciated, which the year's vouchers booked.
    const std::string depreciatedCards =
        entered + " and (" + notDecreasedBefore +
        " or exists (select 1 from d_GD_CapitalDisCount y where y.Cid = c.Id and y.period <= ?1))";
    // So does the work report with the months of the year's work.
    const std::string workedCards =
        entered + " and (" + notDecreasedBefore +
        " or exists (select 1 from d_GD_Work y where y.Cid = c.Id and y.period <= ?1))";
    const std::string yearDone = "ifnull((select sum(y.Amount) from d_GD_CapitalDisCount y where y.Cid = c.Id), 0)";
    // The card keeps its latest original value and impairment; the list
    // shows them as they stood at the end of the period asked (changes and
    // impairments dated after it taken back) and, for the opening net
    // value, at the start of the year.
    const std::string periodEnd = "> (select substr(EndDate, 1, 10) from d_MonthProc where period = ?1)";
    const std::string yearStart = ">= (select substr(StartDate, 1, 10) from d_MonthProc where period = 1)";
    // The months (the work) depreciated by the end of the period asked:
    // the runs of later periods of the year taken back.
    const std::string usedByPeriodEnd =
        "case when c.DisKind = '工作量法' then round(c.WorkAddup - ifnull((select sum(y.Work) from d_GD_CapitalDisCount y"
        " where y.Cid = c.Id and y.period > ?1), 0), 4) else c.UsedMonths - (select count(*) from d_GD_CapitalDisCount y"
        " where y.Cid = c.Id and y.period > ?1) end";
    const auto changedAfter = [](const std::string& kinds, const std::string& when) {
        return "ifnull((select sum(x.Amount) from d_GD_Change x where x.Cid = c.Id and x.Kind = " + kinds +
               " and substr(x.Date, 1, 10) " + when + "), 0)";
    };
    const std::vector<Variant> args{Variant(period), Variant(did)};
    switch (kind) {
    case 'L':
        c.setResult(s.query(
            "select PerSoncode, FullName, Stand, dFullName, AddDecName, StateName, DisKind, Date, OriAmount, IiniAmount,"
            " AddUpAmount, Amount, LessFix, round(IOriAmount - IiniAmount - ILessFix, 2) as INetvalue,"
            " round(OriAmount - IiniAmount - AddUpAmount - LessFix, 2) as Netvalue, PreMonth, preValue,"
            " round(IiniAmount + AddUpAmount, 2) as Total, Evermonth, MonthRate, ID from ("
            "select c.PersonCode as PerSoncode, c.FullName as FullName, c.Standard as Stand,"
            " ifnull((select FullName from d_Department where Id = " + asOfPeriodEnd("Did") + "), '') as dFullName,"
            " ifnull((select FullName from d_GD_FixKind where ID = c.WayId), '') as AddDecName,"
            " ifnull((select FullName from d_GD_FixKind where ID = " + asOfPeriodEnd("StateId") + "), '') as StateName,"
            " " + asOfPeriodEnd("DisKind") + " as DisKind,"
            " c.InDate as Date, round(c.OriAmount - " + changedAfter("'B'", periodEnd) + ", 2) as OriAmount,"
            " round(c.OriAmount - " + changedAfter("'B'", yearStart) + ", 2) as IOriAmount,"
            " round(c.AddupAmount - " + yearDone + ", 2) as IiniAmount,"
            " ifnull((select round(sum(y.Amount), 2) from d_GD_CapitalDisCount y where y.Cid = c.Id and y.period <= ?1), 0)"
            " as AddUpAmount,"
            " ifnull((select y.Amount from d_GD_CapitalDisCount y where y.Cid = c.Id and y.period = ?1), 0) as Amount,"
            " round(c.ReduceAmount - " + changedAfter("'J'", periodEnd) + ", 2) as LessFix,"
            " round(c.ReduceAmount - " + changedAfter("'J'", yearStart) + ", 2) as ILessFix,"
            " " + lifeByPeriodEnd + " as PreMonth, " + asOfPeriodEnd("PreValue") + " as preValue,"
            " " + usedByPeriodEnd + " as Evermonth,"
            " c.MonthRate as MonthRate, c.Id as ID" + cards + ") order by PerSoncode, ID",
            args));
        return 0;
    case 'D': {
        // The cards and the period rows in two reads, merged here: each
        // card's rows follow it, in period order; a card without rows gets
        // one row without a period.
        const ResultSet head = s.query(
            "select c.Id, c.PersonCode, c.FullName, c.InDate, " + lifeByPeriodEnd + ","
            " " + usedByPeriodEnd + ","
            " round(c.OriAmount - " + changedAfter("'B'", periodEnd) + ", 2), round(c.AddupAmount - " + yearDone + ", 2)" +
                depreciatedCards + " order by c.PersonCode, c.Id",
            args);
        const ResultSet runs = s.query("select Cid, period, Amount, Rate from d_GD_CapitalDisCount where period <= ?"
                                       " order by Cid, period",
                                       {Variant(period)});
        std::unordered_map<long long, std::pair<std::size_t, std::size_t>> ranges;
        for (std::size_t i = 0; i < runs.rows.size();) {
            const long long cid = procInt(runs.rows[i][0]);
            std::size_t j = i;
            while (j < runs.rows.size() && procInt(runs.rows[j][0]) == cid)
                ++j;
            ranges[cid] = {i, j};
            i = j;
        }
        ResultSet out;
        const std::pair<const char*, DataType> cols[] = {
            {"ID", DataType::Integer},      {"PerSonCode", DataType::String}, {"FullName", DataType::String},
            {"Date", DataType::String},     {"PreMonth", DataType::Float},    {"Evermonth", DataType::Float},
            {"OriAmount", DataType::Float}, {"AddUpAmount", DataType::Float}, {"Period", DataType::Integer},
            {"Amount", DataType::Float},    {"MonthRate", DataType::Float}};
        for (const auto& [name, type] : cols)
            out.columns.push_back(Column{name, type});
        out.rows.reserve(runs.rows.size() + head.rows.size());
        for (const auto& h : head.rows) {
            auto row = [&](const Variant& p, const Variant& amount, const Variant& rate) {
                out.rows.push_back({h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], p, amount, rate});
            };
            const auto it = ranges.find(procInt(h[0]));
            if (it == ranges.end()) {
                row(Variant(0), Variant(0.0), Variant(0.0));
                continue;
            }
            for (std::size_t i = it->second.first; i < it->second.second; ++i)
                row(runs.rows[i][1], runs.rows[i][2], runs.rows[i][3]);
        }
        c.setResult(std::move(out));
        return 0;
    }
    case 'W':
        c.setResult(s.query(
            "select c.Id as ID, c.PersonCode as PerSonCode, c.FullName as FullName, c.WorkTotal as PreMonth,"
            " round(c.WorkAddup - ifnull((select sum(y.Work) from d_GD_CapitalDisCount y where y.Cid = c.Id), 0), 4) as INum,"
            " ifnull(w.period, 0) as Period, ifnull(w.Work, 0) as Num" + workedCards.substr(0, workedCards.find(" where")) +
            " left join d_GD_Work w on w.Cid = c.Id and w.period <= ?1" + workedCards.substr(workedCards.find(" where")) +
            " and c.DisKind = '工作量法' order by c.PersonCode, c.Id, w.period",
            args));
        return 0;
    default:
        return -1;
    }
}

} // namespace

void RewindAssetCardsToOpening(Session& s)
{
    // The year's records are told apart from those of earlier years by
    // their dates, as everywhere in the register.
    const std::string yearStart =
        procText(s.scalar("select substr(StartDate, 1, 10) from d_MonthProc where period = 1"));
    const Variant start(yearStart);

    // Cards added in the year leave with the vouchers that booked them.
    const char* added = "select Id from d_GD_Captial where Period > 0 and substr(InDate, 1, 10) >= ?";
    s.exec(std::string("delete from d_GD_FixRelate where Cid in (") + added + ")", {start});
    s.exec(std::string("delete from d_GD_Captial where Id in (") + added + ")", {start});

    // The depreciation of the year comes off the accumulated depreciation
    // and the months (or the work) depreciated.
    s.exec("update d_GD_Captial set"
           " AddupAmount = round(AddupAmount - (select sum(x.Amount) from d_GD_CapitalDisCount x"
           " where x.Cid = d_GD_Captial.Id), 2),"
           " UsedMonths = UsedMonths - case when DisKind = '工作量法' then 0 else"
           " (select count(*) from d_GD_CapitalDisCount x where x.Cid = d_GD_Captial.Id) end,"
           " WorkAddup = WorkAddup - case when DisKind = '工作量法' then"
           " (select sum(x.Work) from d_GD_CapitalDisCount x where x.Cid = d_GD_Captial.Id) else 0 end"
           " where Id in (select Cid from d_GD_CapitalDisCount)");

    // Changes and impairments of the year: the card as it was before the
    // first of them.
    const std::string firstChange = "(select min(x.Rec) from d_GD_Change x join d_GD_ChangeSnap n on n.Rec = x.Rec"
                                    " where x.Cid = d_GD_Captial.Id and x.Kind in ('B', 'J')"
                                    " and substr(x.Date, 1, 10) >= ?1)";
    std::string sets;
    for (const std::string& col : SplitString(kAssetSnapColumns, ',')) {
        const std::string name = Trim(col);
        sets += (sets.empty() ? "" : ", ") + name + " = (select n." + name + " from d_GD_ChangeSnap n where n.Rec = " +
                firstChange + ")";
    }
    s.exec("update d_GD_Captial set " + sets + " where " + firstChange + " is not null", {start});

    // Decreases of the year: the card is back in the books.
    s.exec("update d_GD_Captial set"
           " kind = (select x.OldKind from d_GD_Change x where x.Cid = d_GD_Captial.Id and x.Kind = 'D'"
           " and substr(x.Date, 1, 10) >= ?1 order by x.Rec limit 1), OutDate = ''"
           " where kind = 1 and exists (select 1 from d_GD_Change x where x.Cid = d_GD_Captial.Id and x.Kind = 'D'"
           " and substr(x.Date, 1, 10) >= ?1)",
           {start});

    // The monthly rate and amount as they were before the year's first
    // record of the card: a run keeps them in its row, a change in its
    // snapshot. A change of a period comes before that period's run.
    struct Before {
        long long period;
        Variant rate, amount;
    };
    std::map<long long, Before> before;
    for (const auto& r : s.query("select x.Cid, x.period, x.OldRate, x.OldAmount from d_GD_CapitalDisCount x"
                                 " where x.Rec = (select y.Rec from d_GD_CapitalDisCount y where y.Cid = x.Cid"
                                 " order by y.period, y.Rec limit 1)")
                             .rows)
        before[procInt(r[0])] = {procInt(r[1]), r[2], r[3]};
    for (const auto& r : s.query("select x.Cid, x.period, n.MonthRate, n.MonthAmount from d_GD_Change x"
                                 " join d_GD_ChangeSnap n on n.Rec = x.Rec"
                                 " where x.Rec = (select min(y.Rec) from d_GD_Change y join d_GD_ChangeSnap m"
                                 " on m.Rec = y.Rec where y.Cid = x.Cid and y.Kind in ('B', 'J')"
                                 " and substr(y.Date, 1, 10) >= ?1)",
                                 {start})
                             .rows) {
        const auto it = before.find(procInt(r[0]));
        if (it == before.end() || procInt(r[1]) <= it->second.period)
            before[procInt(r[0])] = {procInt(r[1]), r[2], r[3]};
    }
    for (const auto& [cid, b] : before)
        s.exec("update d_GD_Captial set MonthRate = ?, MonthAmount = ? where Id = ?", {b.rate, b.amount, Variant(cid)});

    std::lock_guard lock(assetPendingMutex());
    for (auto it = assetPending().begin(); it != assetPending().end();)
        it = it->first.of(s) ? assetPending().erase(it) : std::next(it);
}

void RegisterAssetProcedures(ProcedureRegistry& r)
{
    r.add({"d_GD_CapitalList", {assetStr("@cKind", 1), assetInt("@nId")}, {}, capitalList});
    r.add({"d_GD_AddCaptial",
           {assetStr("@szType", 1),
            ParamDef{"@ID", DataType::Integer, 0, ParamDirection::InputOutput, Variant(0)},
            assetStr("@PerSoncode"), assetStr("@Date", 30), assetStr("@Fullname", 100), assetInt("@FixType"),
            assetStr("@Stand", 100), assetStr("@DID"), assetInt("@AddDec"), assetInt("@State"), assetNum("@OriAmount"),
            assetNum("@AddUPAMount"), assetNum("@Netvalue"), assetNum("@Prerate"), assetNum("@Prevalue"),
            assetStr("@DisKind"), assetNum("@Premonth"), assetNum("@Evermonth"), assetStr("@WorkUnite", 20),
            assetNum("@MonthRate"), assetNum("@MonthAmount"), assetStr("@Bid"), assetStr("@place", 100),
            assetInt("@IsList"), assetNum("@LessFix"), assetStr("@EID"), assetStr("@Operator"), assetMsg()},
           {},
           addCapital});
    r.add({"d_GD_CaptialChangeDo",
           {assetStr("@ckind", 1), ParamDef{"@ID", DataType::Integer, 0, ParamDirection::InputOutput, Variant(0)},
            assetInt("@Cid"), assetStr("@DID"), assetStr("@EID"), assetInt("@State"), assetNum("@OriAmount"),
            assetNum("@Prerate"), assetNum("@Prevalue"), assetStr("@DisKind"), assetNum("@Premonth"),
            assetNum("@MonthRate"), assetNum("@MonthAmount"), assetStr("@Bid"), assetInt("@IsList"), assetNum("@LessFix"),
            assetInt("@Period"), assetStr("@Date", 30), assetStr("@Place", 100), assetMsg(), assetStr("@Operator")},
           {},
           changeCapital});
    r.add({"d_GD_AddFixRelate",
           {assetStr("@cType", 1), assetInt("@ID"), assetStr("@Fullname", 100), assetStr("@Stand", 100),
            assetStr("@unit", 20), assetNum("@Num"), assetNum("@Amount"), assetStr("@Userdate", 30),
            assetStr("@Memo", 255)},
           {},
           fixRelate});
    r.add({"D_GD_CaptialDecDo",
           {assetStr("@cKind", 1), assetInt("@Cid"), assetStr("@Date", 30), assetNum("@ClearIn"), assetInt("@AddDec"),
            assetNum("@ClearOut"), assetStr("@Memo", 255), assetInt("@period"), assetStr("@Eid"), assetMsg()},
           {},
           decreaseCapital});
    r.add({"d_GD_CapitalDisDo",
           {assetStr("@ckind", 1), assetInt("@Period"), assetInt("@Id"), assetStr("@Eid"), assetStr("@Date", 30),
            assetMsg()},
           {},
           depreciate});
    r.add({"d_GD_WorkUinteDo", {assetInt("@Cid"), assetNum("@Num"), assetInt("@period"), assetStr("@Eid")}, {}, workUnit});
    r.add({"d_GD_ChangeHiosty", {assetStr("@cKind", 1), assetInt("@CId")}, {}, changeHistory, true});
    r.add({"d_GD_QueryTotal", {assetStr("@cKind", 1), assetInt("@Period"), assetStr("@Did")}, {}, queryTotal, true});
}

} // namespace karst::database
