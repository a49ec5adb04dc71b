// The cashier's procedures. Values from the client are always bound, never
// pasted into SQL; every write of several statements runs in the call's
// transaction and is undone as a whole when the call refuses.
//
// Balances: the cash journal and the bank journal run debit − credit from
// their openings (d_cn_CashInit Type 0 and 1), the bank statement credit −
// debit from its opening (Type 2). The opening items (Period 0, keyed while
// the books are set up) never count in a balance: they stand for the
// difference between the two bank openings and stay open items until they
// are reconciled. Amounts are compared with a tolerance of half a cent.
#include "CashierProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace karst::sql;

namespace karst::database {
namespace {

// Used as the edge for "differs": a gap of this size or more counts as a difference. Amounts
// rounded to whole cents are either equal or at least 0.01 apart, so only the noise of adding
// doubles falls below it.
constexpr double kCnHalfCent = 0.005;
// Account ids are hierarchical by prefix: an account lies under a root when its id begins with the
// root's ten characters, which is what cnLeafUnder and the substr tests in the queries compare.
constexpr const char* kCnCashRoot = "0000100003";
constexpr const char* kCnBankRoot = "0000100004";
// These are the values stored in d_cn_BankAccount.Kind, and some queries spell them as literals,
// such as "Kind in (0, 2)" for the two journals. They are not the Type numbers of d_cn_CashInit,
// where cash is 0; cnOpening translates between them.
constexpr int kCnKindJournal = 0, kCnKindStatement = 1, kCnKindCash = 2;

ParamDef cnStr(const char* name, int size = 50)
{
    return ParamDef{name, DataType::String, size, ParamDirection::Input, Variant("")};
}
ParamDef cnInt(const char* name, int def = 0)
{
    return ParamDef{name, DataType::Integer, 0, ParamDirection::Input, Variant(def)};
}
ParamDef cnFloat(const char* name)
{
    return ParamDef{name, DataType::Float, 0, ParamDirection::Input, Variant(0.0)};
}
ParamDef cnOut(const char* name, DataType t)
{
    return ParamDef{name, t, t == DataType::String ? 50 : 0, ParamDirection::InputOutput, Variant::null()};
}

// Only the first letter counts, in either case, so "edit" and "E" both give 'E'. An empty mode
// gives a blank, which no mode test matches.
char cnMode(const Variant& v)
{
    const std::string m = procText(v);
    return m.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(m[0])));
}

// A missing row and a null value both come back as an empty text, so a caller can't tell them
// apart and must choose what empty means for its setting.
std::string cnSystem(Session& s, const char* name)
{
    const Variant v = s.scalar("select SValue from d_SystemData where SName = ?", {Variant(name)});
    return v.isEmptyOrNull() ? std::string() : Trim(v.toString());
}

// Updates first and inserts only when the update reached no row, which keeps one row per name.
// This rests on exec returning the number of rows it touched.
void cnSetSystem(Session& s, const char* name, const std::string& value)
{
    if (s.exec("update d_SystemData set SValue = ? where SName = ?", {Variant(value), Variant(name)}) == 0)
        s.exec("insert into d_SystemData (SName, SValue) values (?, ?)", {Variant(name), Variant(value)});
}

// Only the stored text "0" means the books are still being set up. A missing setting reads as
// empty and counts as started, so the opening data is then locked.
bool cnStarted(Session& s) { return cnSystem(s, "CNStart") != "0"; }

// A date text ("yyyy-mm-dd", a time part allowed) as "yyyy-mm-dd"; false
// when it is not a date.
bool cnDate(const Variant& v, std::string& out)
{
    std::string t = procText(v);
    if (v.isEmptyOrNull() || t.empty())
        return false;
    TDateTime d;
    if (!TryStrToDate(t, d))
        return false;
    // Writing the date back in one fixed-width form matters beyond looks: dates are stored as
    // text, and both the SQL conditions and the string comparisons here depend on text order being
    // calendar order.
    out = DateToStr(d);
    return true;
}

// Empty stays empty; anything else must be a date.
bool cnOptionalDate(const Variant& v, std::string& out)
{
    // Cleared first, so that a text refused by cnDate, which writes only on success, leaves no
    // earlier date behind in the caller's variable.
    out.clear();
    if (procText(v).empty())
        return true;
    return cnDate(v, out);
}

// The accounting period (1..12) holding the day; 0 when none does.
int cnPeriodOf(Session& s, const std::string& date)
{
    // Only periods 1 to 12 are searched. Period 0 is kept free for opening items, so the result 0
    // can serve callers as "outside the year".
    const Variant v = s.scalar("select period from d_MonthProc where period between 1 and 12 and StartDate <= ? and EndDate >= ?",
                               {Variant(date), Variant(date)});
    return v.isEmptyOrNull() ? 0 : static_cast<int>(v.toInt64());
}

bool cnClosedDay(Session& s, const std::string& date)
{
    // The setting holds the last closed day, which is itself closed: with "2024-03-31" stored, 31
    // March is refused and 1 April is open. An empty setting closes nothing, and an empty date is
    // never closed.
    const std::string close = cnSystem(s, "CloseAccountCN");
    return !close.empty() && !date.empty() && date <= close;
}

double cnRound(double x) { return procRoundAbs(x, 2); }

std::string cnMoneyText(double x)
{
    char buf[64];
    // A value that rounds to zero is printed from a plain 0.0, so a tiny negative rest such as
    // -0.001 shows as "0.00" and not as "-0.00".
    std::snprintf(buf, sizeof buf, "%.2f", cnRound(x) == 0 ? 0.0 : cnRound(x));
    return buf;
}

// A leaf account that is not deleted and lies under `root`.
bool cnLeafUnder(Session& s, const std::string& id, const char* root)
{
    // The length test comes first, so an id shorter than a root is refused without a query. The
    // prefix alone would also admit the root and its groups; the count below then requires an
    // account without sub-accounts.
    if (id.size() < 10 || id.compare(0, 10, root) != 0)
        return false;
    const Variant v = s.scalar("select count(*) from d_Bursary where Id = ? and SonNum = 0 and deleted = 0", {Variant(id)});
    return !v.isEmptyOrNull() && v.toInt64() > 0;
}

const char* cnRootOfKind(int kind) { return kind == kCnKindCash ? kCnCashRoot : kCnBankRoot; }

// The opening of a book: Type 0 cash, 1 bank journal, 2 bank statement.
double cnOpening(Session& s, int kind, const std::string& bid)
{
    // Maps the entry kind to the opening's Type: kind 2 (cash) reads Type 0, kind 0 (bank journal)
    // Type 1 and kind 1 (bank statement) Type 2. An account without an opening row starts at zero.
    const int type = kind == kCnKindCash ? 0 : kind == kCnKindJournal ? 1 : 2;
    const Variant v = s.scalar("select Debit from d_cn_CashInit where Type = ? and Bid = ?", {Variant(type), Variant(bid)});
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}

// Balance of a book before `date`, or through it when inclusive: before no
// date is the book's opening, through no date its whole balance.
double cnBalanceBefore(Session& s, int kind, const std::string& bid, const std::string& date, bool inclusive = false)
{
    // The bank writes its statement from its own side, where money received by the company is a
    // credit. Credits of 500 and debits of 200 therefore raise the statement balance by 300, while
    // the same figures lower a journal by 300.
    const char* sign = kind == kCnKindStatement ? "Lend - Debit" : "Debit - Lend";
    std::string sql = std::string("select sum(") + sign + ") from d_cn_BankAccount where Kind = ? and Bid = ? and Period > 0";
    std::vector<Variant> p{Variant(kind), Variant(bid)};
    // This case must leave early. Falling through with an empty date would add no date condition
    // and return the balance of the whole book instead of its opening.
    if (date.empty() && !inclusive)
        return cnRound(cnOpening(s, kind, bid));   // before the first day: the opening
    if (!date.empty()) {
        sql += inclusive ? " and Date <= ?" : " and Date < ?";
        p.push_back(Variant(date));
    }
    // The sum over no entries is null, not zero, so a book without matching entries falls back to
    // its opening alone.
    const Variant v = s.scalar(sql, p);
    return cnRound(cnOpening(s, kind, bid) + (v.isEmptyOrNull() ? 0.0 : v.toDouble()));
}

// ---- journals: listing ------------------------------------------------------

// The voucher number text of an entry's voucher, from the joins of
// cnEntryJoins.
const char* kCnVoucherNoSql = "case when vb.BilId is null then '' else ifnull(vt.Name, '') || '-' || substr('0000' || vb.No, -4) end";

// The joins an entry list needs: handler, settlement way, voucher with its
// type and the contra account.
const char* kCnEntryJoins = " left join d_Employee m on m.Id = e.Eid and e.Eid <> ''"
                            " left join d_FootKind k on k.Id = e.FootType and e.FootType <> ''"
                            " left join d_CW_Bilndx vb on vb.BilId = e.BilId and e.BilId > 0"
                            " left join d_cw_CountType vt on vt.Id = vb.counttype"
                            " left join d_Bursary o on o.Id = e.OtherBid and e.OtherBid <> ''";

// The list's name columns read through a subquery taken only when the
// entry names something: most entries name no handler, contra account or
// settlement way, and a lookup skipped costs nothing.
const char* kCnListHandlerSql =
    "case when e.Eid = '' then '' else ifnull((select FullName from d_Employee where Id = e.Eid), '') end";
// Falls back to the stored text when no account carries that id. cnContraId stores a code it can't
// resolve as it was typed, and such a code is shown unchanged here.
const char* kCnListOtherSql =
    "case when e.OtherBid = '' then e.OtherBid else ifnull((select PersonCode from d_Bursary where Id = e.OtherBid), e.OtherBid) end";
const char* kCnListFootSql =
    "case when e.FootType = '' then '' else ifnull((select FullName from d_FootKind where Id = e.FootType), '') end";

// The voucher number text: the voucher type's short name, a dash and the
// number's last four digits, zeros in front ("记-0007").
std::string cnVoucherNoText(const std::string& typeName, const Variant& no)
{
    // A year's list makes one a row: the text is put together in place.
    char buf[24];
    // The view points either into buf or into the string declared next to it. Both live to the end
    // of the function; a string made inside the else branch would be gone before the digits are
    // read.
    std::string_view digits;
    std::string other;
    if (no.type() == VarType::Int32 || no.type() == VarType::Int64) {
        const auto end = std::to_chars(buf, buf + sizeof buf, no.asInt()).ptr;
        digits = std::string_view(buf, static_cast<std::size_t>(end - buf));
    } else {
        other = no.isString() ? no.asString() : no.toString();
        digits = other;
    }
    std::string text;
    text.reserve(typeName.size() + 5);
    text += typeName;
    text += '-';
    if (digits.size() < 4)
        text.append(4 - digits.size(), '0');
    // Short numbers were padded above and long ones lose their front: 7 becomes "0007" and 12345
    // becomes "2345". The SQL form of the voucher number, substr(..., -4), cuts the same way, so
    // the two lists agree.
    text += digits.substr(digits.size() < 4 ? 0 : digits.size() - 4);
    return text;
}

// Conditions for cnListBook. An empty text or a zero leaves a condition out, except that start and
// end both empty switch the listing from regular entries to the opening items.
struct CnListFilter {
    std::string start, end;
    int periodStart = 0, periodEnd = 0;
    double amountStart = 0, amountEnd = 0;
    // 1 lists entries with a debit, 2 entries with a credit; other values list both.
    int direction = 0;
    std::string footType;
    // 1 lists reconciled entries, 2 open ones; other values list both. The numbers are not those
    // of the IsCheck column, where open is 0.
    int payed = 0;
};

// The entries of one book of one account. Without dates: the opening items
// (Period 0); with dates: the entries of the range. Sets "@BeforYE".
//
// A year's journal runs to a hundred thousand entries, so the voucher
// number text is put together here rather than in SQL (where each row's
// concatenation costs more than the row itself): the query hands the
// voucher's number in the voucher column and its type in a last column,
// which is dropped once the texts are made.
int cnListBook(ProcCall& c, int kind, const std::string& bid, const CnListFilter& f)
{
    Session& s = c.session();
    std::string where = " where e.Kind = ? and e.Bid = ?";
    // The placeholders are positional, so each condition appended to the text below must push its
    // values at the same moment. Reordering one without the other binds values to the wrong
    // condition.
    std::vector<Variant> p{Variant(kind), Variant(bid)};
    double before = 0;
    if (f.start.empty() && f.end.empty()) {
        where += " and e.Period = 0";
        before = cnRound(cnOpening(s, kind, bid));
    } else {
        where += " and e.Period > 0";
        if (!f.start.empty()) {
            where += " and e.Date >= ?";
            p.push_back(Variant(f.start));
        }
        if (!f.end.empty()) {
            where += " and e.Date <= ?";
            p.push_back(Variant(f.end));
        }
        // The balance carried into the list is that of the day before the range. With only an end
        // date the start is empty, and cnBalanceBefore returns the book's opening, which is right
        // because the list then runs from the first entry.
        before = cnBalanceBefore(s, kind, bid, f.start);
    }
    // Applies only when both ends are given; a single end is ignored.
    if (f.periodStart > 0 && f.periodEnd > 0) {
        where += " and e.Period between ? and ?";
        p.push_back(Variant(f.periodStart));
        p.push_back(Variant(f.periodEnd));
    }
    // A saved entry has an amount on one side only, so the sum of both sides is its amount. The
    // limits are widened by half a cent so that an amount equal to a limit is found. A start
    // without an end has no upper limit: 100 and 0 list everything from 100 up.
    if (f.amountStart != 0 || f.amountEnd != 0) {
        where += " and (e.Debit + e.Lend) >= ?";
        p.push_back(Variant(f.amountStart - kCnHalfCent));
        if (f.amountEnd != 0) {
            where += " and (e.Debit + e.Lend) <= ?";
            p.push_back(Variant(f.amountEnd + kCnHalfCent));
        }
    }
    if (f.direction == 1)
        where += " and e.Debit <> 0";
    else if (f.direction == 2)
        where += " and e.Lend <> 0";
    if (!f.footType.empty()) {
        where += " and e.FootType = ?";
        p.push_back(Variant(f.footType));
    }
    if (f.payed == 1)
        where += " and e.IsCheck = 1";
    else if (f.payed == 2)
        where += " and e.IsCheck = 0";
    const char* voucherName = kind == kCnKindCash ? "VoucherNo" : "VoucherStr";
    // The voucher column carries the bare number for now, already under its final name and in its
    // final place, so that the loop below can replace the cell without moving the others.
    std::string cols = std::string("select e.Date as Date, e.No as No, e.Period as Period, e.Summary as Summary, vb.No as ") +
                       voucherName + ", " + kCnListOtherSql + " as OtherBid, e.Debit as Debit, e.Lend as Lend, " +
                       kCnListHandlerSql + " as FullName, e.Eid as Eid, e.BilCode as BilId,"
                       " e.Bid as Bid, e.Bid as ThisBid, e.Id as Id, e.BilId as VoucherId";
    // Settlement and reconciliation columns belong to the bank books; the cash list is returned
    // without them.
    if (kind != kCnKindCash)
        cols += std::string(", e.Checked as Checked, ") + kCnListFootSql + " as FFullName, e.FootNo as FooteNo, e.IsCheck as IsCheck";
    // This column must stay the last one selected. The loop finds the type by that position and
    // removes it with pop_back, so a column added after it would be dropped in its place.
    cols += ", vb.counttype as VoucherType";
    ResultSet rows = s.query(cols + " from d_cn_BankAccount e left join d_CW_Bilndx vb on vb.BilId = e.BilId and e.BilId > 0" +
                                 where + " order by e.Date, e.No, e.Id",
                             p);
    // The type names are read once into a map, which replaces a lookup in the query for each
    // listed row.
    std::map<long long, std::string> typeNames;
    for (const auto& r : s.query("select Id, Name from d_cw_CountType").rows)
        typeNames[r[0].toInt64()] = r[1].isEmptyOrNull() ? std::string() : r[1].toString();
    const int noCol = rows.columnIndex(voucherName), typeCol = static_cast<int>(rows.columns.size()) - 1;
    std::size_t width = 0;
    auto& all = rows.rows;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Each row lies apart in memory and a year's rows are long out of
        // the cache by now: the cells of a row some way ahead are fetched
        // while this one is made, instead of waited for one by one.
        constexpr std::size_t ahead = 8;
        if (i + ahead < all.size()) {
            __builtin_prefetch(all[i + ahead].data() + noCol);
            __builtin_prefetch(all[i + ahead].data() + typeCol);
        }
        auto& r = all[i];
        Variant& no = r[static_cast<std::size_t>(noCol)];
        // An entry without a voucher has no joined row and so a null number. It gets an empty
        // text, so the column holds strings throughout.
        if (no.isNull()) {
            no = Variant(std::string());
        } else {
            const Variant& type = r[static_cast<std::size_t>(typeCol)];
            // A voucher whose type is null or unknown still gets its number, with nothing before
            // the dash, as in "-0007".
            const auto name = type.isNull() ? typeNames.end() : typeNames.find(type.toInt64());
            no = Variant(cnVoucherNoText(name == typeNames.end() ? std::string() : name->second, no));
            width = std::max(width, no.asString().size());
        }
        // Removed from entries with and without a voucher alike, to match the column dropped after
        // the loop. It comes last because the type cell is read just above.
        r.pop_back();
    }
    Column& noColumn = rows.columns[static_cast<std::size_t>(noCol)];
    // The column was described as the voucher table's number. Its cells are now made-up texts, so
    // the type becomes string, the size the longest text in bytes, and the link to a table column
    // is cleared.
    noColumn.type = DataType::String;
    noColumn.size = static_cast<int>(width);
    noColumn.table.clear();
    noColumn.baseName.clear();
    rows.columns.pop_back();
    c.setResult(std::move(rows));
    c.set("@BeforYE", Variant(before));
    return 0;
}

int cnGetCashDaily(ProcCall& c)
{
    CnListFilter f;
    // Only a date that is present but unreadable refuses the call. Empty dates are valid and lead
    // cnListBook to the opening items.
    if (!cnOptionalDate(c["@DateStart"], f.start) || !cnOptionalDate(c["@DateEnd"], f.end))
        return -1;
    f.periodStart = static_cast<int>(procInt(c["@PeriodStart"]));
    f.periodEnd = static_cast<int>(procInt(c["@PeriodEnd"]));
    f.amountStart = procFloat(c["@AmountStart"]);
    f.amountEnd = procFloat(c["@AmountEnd"]);
    f.direction = static_cast<int>(procInt(c["@Direction"]));
    return cnListBook(c, kCnKindCash, procText(c["@Bid"]), f);
}

int cnGetBankDaily(ProcCall& c)
{
    Session& s = c.session();
    // Mode 'O' fetches one entry by its id, with the ids behind the names so it can be edited. The
    // kinds are limited to the two bank books, so the id of a cash entry returns no row here.
    if (cnMode(c["@cMode"]) == 'O') {
        c.setResult(s.query(std::string("select e.Date as Date, e.No as No, e.BilId as VoucherId, ") + kCnVoucherNoSql +
                                " as VoucherStr, ifnull(o.PersonCode, e.OtherBid) as OtherBid, e.FootType as FId, ifnull(k.FullName, '') as FFullName, e.FootNo as FooteNo,"
                                " e.Eid as Eid, ifnull(m.FullName, '') as EFullName, e.Debit as Debit, e.Lend as Lend,"
                                " e.Summary as Summary, e.Kind as Kind from d_cn_BankAccount e" +
                                kCnEntryJoins + " where e.Id = ? and e.Kind in (?, ?)",
                            {Variant(procInt(c["@Id"])), Variant(kCnKindJournal), Variant(kCnKindStatement)}));
        c.set("@BeforYE", Variant(0.0));
        return 0;
    }
    CnListFilter f;
    if (!cnOptionalDate(c["@DateStart"], f.start) || !cnOptionalDate(c["@DateEnd"], f.end))
        return -1;
    f.footType = procText(c["@FootType"]);
    f.payed = static_cast<int>(procInt(c["@Payed"]));
    // Any value other than 1 means the journal, so a caller that sends no kind gets the company's
    // own book.
    const int kind = procInt(c["@Kind"]) == 1 ? kCnKindStatement : kCnKindJournal;
    return cnListBook(c, kind, procText(c["@Bid"]), f);
}

// ---- journals: keying -------------------------------------------------------

struct CnEntryArgs {
    char mode = ' ';
    int kind = kCnKindCash;
    long long id = 0;
    // Kept as received, because cnSaveEntry checks it only for adding and editing; a delete needs
    // no date.
    Variant date;
    // The Rec of a voucher line, not the voucher's id. Above zero it links the entry to that line;
    // when editing, zero keeps the stored link and kCashierClearVoucher removes it.
    long long line = 0;
    std::string bid, otherBid, eid, summary, footType, footNo;
    double debit = 0, lend = 0;
};

// The account id of a contra code: the id as given, or the account whose
// code (PersonCode) it is.
std::string cnContraId(Session& s, const std::string& code)
{
    if (code.empty())
        return code;
    // An exact id wins over a code when the same text matches both, which the ordering ensures
    // since the first row is taken. A text that matches nothing is returned as given instead of
    // being refused.
    const Variant v = s.scalar("select Id from d_Bursary where Id = ? or PersonCode = ? order by case when Id = ? then 0 else 1 end",
                               {Variant(code), Variant(code), Variant(code)});
    return v.isEmptyOrNull() ? code : Trim(v.toString());
}

int cnStoredStartPeriod(Session& s)
{
    // Returns 0 when no start period is stored or the stored text is no number. cnStartCN and
    // cnSetStart treat that as "not chosen yet".
    return static_cast<int>(StrToInt64Def(cnSystem(s, "CNperiod"), 0));
}

int cnNextNo(Session& s, int kind, const std::string& bid, const std::string& date)
{
    // Numbers run per book, account and day, and continue after the highest one. Gaps left by
    // deleted entries are not filled: after 1, 2 and 4 comes 5.
    const Variant v = s.scalar("select max(No) from d_cn_BankAccount where Kind = ? and Bid = ? and Date = ?",
                               {Variant(kind), Variant(bid), Variant(date)});
    return (v.isEmptyOrNull() ? 0 : static_cast<int>(v.toInt64())) + 1;
}

// Whether an entry of book `stored` is one the procedures of book `kind`
// keep: the cash journal's its own entries, the bank books' (called with
// either bank kind) the bank journal's and the statement's. Each is a right
// of its own, so neither reaches the other's entries.
bool cnSameBooks(int kind, int stored)
{
    return kind == kCnKindCash ? stored == kCnKindCash : stored != kCnKindCash;
}

// Deleting looks only at the stored entry. Adding and editing first check the new values, and
// editing then checks the stored entry as well. Every refusal comes before the first write, so a
// refused call changes nothing.
int cnSaveEntry(ProcCall& c, CnEntryArgs a)
{
    Session& s = c.session();
    if (a.mode == 'D') {
        const ResultSet old = s.query("select Date, Period, IsCheck, Kind from d_cn_BankAccount where Id = ?", {Variant(a.id)});
        // An entry of the other set of books is answered like one that doesn't exist, so the
        // caller learns nothing about it.
        if (old.empty() || !cnSameBooks(a.kind, static_cast<int>(procInt(old.rows[0][3]))))
            return kCashierNoEntry;
        // A reconciled entry is one side of a matched group. It has to be released through
        // cnToCheckBank before it can be removed, or the group would no longer balance.
        if (procInt(old.rows[0][2]) != 0)
            return kCashierReconciled;
        if (cnClosedDay(s, procText(old.rows[0][0])))
            return kCashierClosedDate;
        // Once the books are started the opening items are fixed, because cnStartCN compared the
        // two bank openings with these items included.
        if (procInt(old.rows[0][1]) == 0 && cnStarted(s))
            return kCashierOpeningLocked;
        s.exec("delete from d_cn_BankAccount where Id = ?", {Variant(a.id)});
        return 0;
    }
    if (a.mode != 'A' && a.mode != 'E')
        return -1;
    // Requires exactly one side to hold an amount, by comparing "debit is zero" with "credit is
    // zero". For 100 and 0 the answers differ and the entry passes; for 0 and 0 or for 100 and 50
    // they are equal and it is refused. Red entries with negative amounts are refused too.
    if (!std::isfinite(a.debit) || !std::isfinite(a.lend) || a.debit < 0 || a.lend < 0 ||
        (std::fabs(a.debit) < kCnHalfCent) == (std::fabs(a.lend) < kCnHalfCent))
        return kCashierBadAmount;
    if (!cnLeafUnder(s, a.bid, cnRootOfKind(a.kind)))
        return kCashierBadAccount;
    std::string date;
    // A date outside the year's twelve periods has nowhere to be booked, even while the books are
    // still being set up.
    if (!cnDate(a.date, date) || cnPeriodOf(s, date) == 0)
        return kCashierOutsideYear;
    if (cnClosedDay(s, date))
        return kCashierClosedDate;
    const bool started = cnStarted(s);
    // While the books are being set up, the entry is stored with period 0, whatever its date, and
    // so becomes an opening item that no balance counts.
    const int period = started ? cnPeriodOf(s, date) : 0;
    // The openings of started books are the balances at the start of their
    // period: an entry before it is in them already.
    const bool beforeStart = started && period < cnStoredStartPeriod(s);
    // Both sides are stored in whole cents, so later sums and comparisons don't collect fractions
    // that no list shows.
    a.debit = cnRound(a.debit);
    a.lend = cnRound(a.lend);
    const std::string other = cnContraId(s, a.otherBid);

    // The voucher line taken with the picker: a line of the account's tree.
    long long voucher = 0;
    if (a.line > 0) {
        // The chosen line must lie on the entry's own account or below it; otherwise a journal
        // entry could point at a voucher line of an unrelated account.
        const ResultSet l = s.query("select BilId from d_cw_Account where Rec = ? and substr(BId, 1, length(?)) = ?",
                                    {Variant(a.line), Variant(a.bid), Variant(a.bid)});
        if (l.empty())
            return kCashierBadVoucherLine;
        // Mind the names: the entry's BilId column takes the voucher's id found here, while its
        // BilCode column takes the line's Rec, which the client sends in the parameter "@BilId".
        voucher = procInt(l.rows[0][0]);
    }

    if (a.mode == 'A') {
        if (beforeStart)
            return kCashierBeforeStart;
        // The reconciliation columns are not named here, so a new entry takes their table
        // defaults.
        s.exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Summary, Debit, Lend, OtherBid, Eid, BilId, BilCode,"
               " FootType, FootNo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {Variant(a.kind), Variant(a.bid), Variant(date), Variant(period), Variant(cnNextNo(s, a.kind, a.bid, date)),
                Variant(a.summary), Variant(a.debit), Variant(a.lend), Variant(other), Variant(a.eid), Variant(voucher),
                Variant(a.line > 0 ? a.line : 0), Variant(a.footType), Variant(a.footNo)});
        return 0;
    }

    const ResultSet old = s.query("select Date, Period, IsCheck, Kind, Bid, No from d_cn_BankAccount where Id = ?", {Variant(a.id)});
    if (old.empty())
        return kCashierNoEntry;
    const auto& o = old.rows[0];
    // The same locks as for deleting. The closed-day test below looks at the stored date, while
    // the one above looked at the new date: an entry can move neither out of a closed day nor into
    // one.
    if (procInt(o[2]) != 0)
        return kCashierReconciled;
    if (cnClosedDay(s, procText(o[0])))
        return kCashierClosedDate;
    if (procInt(o[1]) == 0 && started)
        return kCashierOpeningLocked;
    if (beforeStart)
        return kCashierBeforeStart;
    // The book and the account of an entry stay as they are.
    if (!cnSameBooks(a.kind, static_cast<int>(procInt(o[3]))))
        return kCashierNoEntry;
    if (procText(o[4]) != a.bid)
        return kCashierBadAccount;
    // The stored kind decides from here on. cnSameBooks lets a bank call reach both bank books, so
    // the kind sent by the client may differ from the entry's own.
    const int kind = static_cast<int>(procInt(o[3]));
    // An entry that stays on its day keeps its number and thus its place. Moved to another day it
    // goes to the end: on a day that already holds numbers 1 to 3 it becomes 4.
    const int no = procText(o[0]) == date ? static_cast<int>(procInt(o[5])) : cnNextNo(s, kind, a.bid, date);
    // Period 0 stays an opening item; a regular entry takes the period of
    // its (new) date.
    const int newPeriod = procInt(o[1]) == 0 ? 0 : cnPeriodOf(s, date);
    std::string link;
    // These values follow the fixed columns of the update statement below. Those of the optional
    // columns are added after them and the id comes last, in the order of the placeholders.
    std::vector<Variant> p{Variant(date), Variant(newPeriod), Variant(no), Variant(a.summary), Variant(a.debit),
                           Variant(a.lend), Variant(other), Variant(a.eid)};
    // Cash entries have no settlement way in their procedure's parameters, so these columns are
    // left alone for them.
    if (kind != kCnKindCash) {
        link += ", FootType = ?, FootNo = ?";
        p.push_back(Variant(a.footType));
        p.push_back(Variant(a.footNo));
    }
    // 0 keeps the stored voucher link (the picker was not used), the
    // clearing code drops it, a line replaces it.
    if (a.line > 0) {
        link += ", BilId = ?, BilCode = ?";
        p.push_back(Variant(voucher));
        p.push_back(Variant(a.line));
    } else if (a.line == kCashierClearVoucher) {
        link += ", BilId = 0, BilCode = 0";
    }
    p.push_back(Variant(a.id));
    s.exec("update d_cn_BankAccount set Date = ?, Period = ?, No = ?, Summary = ?, Debit = ?, Lend = ?, OtherBid = ?, Eid = ?" +
               link + " where Id = ?",
           p);
    return 0;
}

int cnSaveCashDaily(ProcCall& c)
{
    CnEntryArgs a;
    a.mode = cnMode(c["@cMode"]);
    a.kind = kCnKindCash;
    a.id = procInt(c["@Id"]);
    a.date = c["@Date"];
    // Despite the parameter's name, this is the Rec of the picked voucher line; cnSaveEntry looks
    // up the voucher it belongs to.
    a.line = procInt(c["@BilId"]);
    a.bid = procText(c["@Bid"]);
    a.otherBid = procText(c["@OtherBid"]);
    a.eid = procText(c["@Eid"]);
    a.summary = procTextUntrimmed(c["@Summary"]);
    a.debit = procFloat(c["@Debit"]);
    a.lend = procFloat(c["@Lend"]);
    return cnSaveEntry(c, a);
}

int cnSaveBankDaily(ProcCall& c)
{
    CnEntryArgs a;
    a.mode = cnMode(c["@cMode"]);
    a.kind = procInt(c["@Kind"]) == 1 ? kCnKindStatement : kCnKindJournal;
    a.id = procInt(c["@Id"]);
    a.date = c["@InputDate"];
    // Statement entries come from the bank and have no voucher line or contra account, so whatever
    // the client sends for either is dropped. Zero here also means that an edit leaves a stored
    // link untouched.
    a.line = a.kind == kCnKindStatement ? 0 : procInt(c["@BilId"]);
    a.bid = procText(c["@Bid"]);
    a.otherBid = a.kind == kCnKindStatement ? std::string() : procText(c["@OtherBid"]);
    a.eid = procText(c["@Eid"]);
    a.summary = procTextUntrimmed(c["@Summary"]);
    a.debit = procFloat(c["@Debit"]);
    a.lend = procFloat(c["@Lend"]);
    a.footType = procText(c["@FootType"]);
    a.footNo = procText(c["@FootNo"]);
    return cnSaveEntry(c, a);
}

// ---- voucher picker ---------------------------------------------------------

int cnGetVoucherList(ProcCall& c)
{
    Session& s = c.session();
    const std::string bid = procText(c["@Bid"]);
    const long long period = procInt(c["@Period"]);
    const bool hide = procInt(c["@HaveSelected"]) != 0;
    // The picker serves the journals: the lines of a cash or bank account,
    // never those of the rest of the ledger.
    const bool journalAccount = cnLeafUnder(s, bid, kCnCashRoot) || cnLeafUnder(s, bid, kCnBankRoot);
    // The account test is bound as a plain condition, so an account that is neither cash nor bank
    // yields an empty list with its usual columns instead of an error. The prefix test also takes
    // lines booked on accounts below the given one.
    std::string sql =
        "select a.Date as Date, ifnull(t.Name, '') || '-' || substr('0000' || b.No, -4) as VoucherNo, a.memo as Memo,"
        " a.debit as Debit, a.lend as Lend, a.Rec as BilCode, a.BilId as BilId, a.LineNo as No"
        " from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId left join d_cw_CountType t on t.Id = b.counttype"
        " where b.draft = 2 and a.period = ? and ? and substr(a.BId, 1, length(?)) = ?";
    // Hides lines already taken by an entry of the bank journal (0) or the cash journal (2).
    // BilCode holds the line's Rec, so the other lines of a partly used voucher stay on offer.
    if (hide)
        sql += " and not exists (select 1 from d_cn_BankAccount e where e.BilCode = a.Rec and e.Kind in (0, 2))";
    sql += " order by a.Date, b.counttype, b.No, a.LineNo, a.Rec";
    c.setResult(s.query(sql, {Variant(period), Variant(journalAccount ? 1 : 0), Variant(bid), Variant(bid)}));
    return 0;
}

// The contra account of a voucher line: the largest line on the other side
// of the voucher (the first of equal ones), by its code.
int cnGetOtherBid(ProcCall& c)
{
    Session& s = c.session();
    // A line of a cash or bank account, as the picker lists them.
    const ResultSet line = s.query("select BilId, debit, lend from d_cw_Account where Rec = ? and substr(BId, 1, 10) in (?, ?)",
                                   {Variant(procInt(c["@BilCode"])), Variant(kCnCashRoot), Variant(kCnBankRoot)});
    // Set before the first return, so the caller finds an empty text and not a null when the line
    // is refused.
    c.set("@OtherPersonCode", Variant(std::string()));
    if (line.empty())
        return -1;
    // Decides which side the line is on by its debit, red amounts included. If it has none it is
    // taken as a credit line, and the search goes to the debit side.
    const bool debitSide = std::fabs(procDouble(line.rows[0][1])) >= kCnHalfCent;
    // Ranks by absolute amount, so red lines compete by size. A line debiting the bank with 500
    // against credits of 300 and 200 gives the account of the 300. An account that isn't found is
    // shown by its id.
    const Variant code = s.scalar(std::string("select ifnull(o.PersonCode, a.BId) from d_cw_Account a left join d_Bursary o on o.Id = a.BId"
                                              " where a.BilId = ? and ") +
                                      (debitSide ? "a.lend <> 0 order by abs(a.lend) desc" : "a.debit <> 0 order by abs(a.debit) desc") +
                                      ", a.LineNo, a.Rec limit 1",
                                  {Variant(procInt(line.rows[0][0]))});
    c.set("@OtherPersonCode", Variant(code.isEmptyOrNull() ? std::string() : Trim(code.toString())));
    return 0;
}

// ---- start and openings -----------------------------------------------------

// The ledger balance of an account's tree at the start of a period: its
// opening and the stored voucher lines of the periods before.
double cnLedgerBalanceAtPeriod(Session& s, const std::string& bid, int period)
{
    const Variant open = s.scalar("select DebitYe0 - LendYe0 from d_Bursary where Id = ?", {Variant(bid)});
    // The range ends one period before the one asked for: for period 4 the lines of periods 1 to 3
    // are added. For period 1 the range is empty, the sum is null and the opening alone remains.
    const Variant lines = s.scalar("select sum(a.debit - a.lend) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                   " where b.draft = 2 and a.period between 1 and ? and substr(a.BId, 1, length(?)) = ?",
                                   {Variant(period - 1), Variant(bid), Variant(bid)});
    return cnRound((open.isEmptyOrNull() ? 0.0 : open.toDouble()) + (lines.isEmptyOrNull() ? 0.0 : lines.toDouble()));
}

int cnSetStart(ProcCall& c)
{
    Session& s = c.session();
    const char m = cnMode(c["@cMode"]);
    if (m == 'R') {
        // The period shown is the one asked for, else the stored start period, else the ledger's
        // current period, and 1 when that is not stored either. Each step is taken only when the
        // one before lies outside 1 to 12.
        int period = static_cast<int>(procInt(c["@CNPeriod"]));
        if (period < 1 || period > 12)
            period = cnStoredStartPeriod(s);
        if (period < 1 || period > 12)
            period = static_cast<int>(StrToInt64Def(cnSystem(s, "Period"), 1));
        ResultSet out;
        out.columns = {Column{"Id", DataType::String, 50}, Column{"FullName", DataType::String, 100},
                       Column{"YE", DataType::String, 30}};
        for (const auto& row : s.query("select Id, FullName from d_Bursary where SonNum = 0 and deleted = 0"
                                       " and (substr(Id, 1, 10) = ? or substr(Id, 1, 10) = ?) order by PersonCode, Id",
                                       {Variant(kCnCashRoot), Variant(kCnBankRoot)})
                                   .rows) {
            const std::string id = procText(row[0]);
            // The balance goes out as text with two decimals, matching the string column declared
            // above.
            out.rows.push_back({Variant(id), row[1], Variant(cnMoneyText(cnLedgerBalanceAtPeriod(s, id, period)))});
        }
        c.setResult(std::move(out));
        return 0;
    }
    if (m != 'S')
        return -1;
    // The start period can't change once the books are started, since cnSaveEntry uses it to
    // refuse entries that the openings already contain.
    if (cnStarted(s))
        return -2;
    const long long period = procInt(c["@CNPeriod"]);
    // The cashier's books can't start before the period in which the ledger itself was opened.
    const long long open = StrToInt64Def(cnSystem(s, "OpenPeriod"), 1);
    if (period < 1 || period > 12 || period < open)
        return -3;
    cnSetSystem(s, "CNperiod", std::to_string(period));
    return 0;
}

int cnSetIniCash(ProcCall& c)
{
    Session& s = c.session();
    const char m = cnMode(c["@cMode"]);
    if (m == 'R') {
        // The left join keeps cash accounts that have no opening yet and shows them with a zero
        // balance, so they can be filled in.
        c.setResult(s.query("select b.Id as Id, b.FullName as FullName, ifnull(i.Debit, 0) as Balance from d_Bursary b"
                            " left join d_cn_CashInit i on i.Type = 0 and i.Bid = b.Id"
                            " where b.SonNum = 0 and b.deleted = 0 and substr(b.Id, 1, 10) = ? order by b.PersonCode, b.Id",
                            {Variant(kCnCashRoot)}));
        return 0;
    }
    if (m != 'S')
        return -1;
    if (cnStarted(s))
        return -2;
    const std::string bid = procText(c["@Bid"]);
    if (!cnLeafUnder(s, bid, kCnCashRoot))
        return -101;
    // The opening comes as typed: at most 12 characters of a number.
    const std::string text = procText(c["@Debit"]);
    double value = 0;
    // An empty text is accepted and stores an opening of zero, since the value keeps its initial
    // 0. Anything else must read as a number.
    if (text.size() > 12 || (!text.empty() && !TryStrToFloat(text, value)))
        return -102;
    // Deleting before inserting leaves one opening row per account, however often it is saved;
    // cnOpening reads a single value and relies on that.
    s.exec("delete from d_cn_CashInit where Type = 0 and Bid = ?", {Variant(bid)});
    s.exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (0, ?, ?, 0)", {Variant(bid), Variant(cnRound(value))});
    return 0;
}

// Per bank account: journal opening + open statement credits − debits
// against statement opening + open journal debits − credits.
struct CnOpeningCheck {
    double journal = 0, statement = 0;
};

// Brings both openings to the balance they would show if each side had booked the other's items.
// With a journal of 1000, a statement of 1200, a statement credit of 300 and a journal debit of
// 100, both come to 1300 and the account agrees.
CnOpeningCheck cnOpeningAdjusted(Session& s, const std::string& bid)
{
    CnOpeningCheck r;
    r.journal = cnOpening(s, kCnKindJournal, bid);
    r.statement = cnOpening(s, kCnKindStatement, bid);
    for (const auto& row :
         s.query("select Kind, sum(Debit), sum(Lend) from d_cn_BankAccount where Period = 0 and Bid = ? and Kind in (0, 1) group by Kind",
                 {Variant(bid)})
             .rows) {
        // The items cross over: what only the bank has booked corrects the journal, and what only
        // the company has booked corrects the statement.
        if (procInt(row[0]) == kCnKindStatement)
            r.journal += procDouble(row[2]) - procDouble(row[1]);
        else
            r.statement += procDouble(row[1]) - procDouble(row[2]);
    }
    return r;
}

int cnStartCN(ProcCall& c)
{
    Session& s = c.session();
    if (cnStarted(s))
        return -3;
    const int period = cnStoredStartPeriod(s);
    // The start period has to be stored by cnSetStart first; without it there is no date from
    // which the openings would hold.
    if (period < 1 || period > 12)
        return -1;
    std::vector<std::string> banks;
    for (const auto& row : s.query("select Id from d_Bursary where SonNum = 0 and deleted = 0 and substr(Id, 1, 10) = ?",
                                   {Variant(kCnBankRoot)})
                               .rows)
        banks.push_back(procText(row[0]));
    // One bank account whose adjusted openings differ stops the start for all of them. Cash has no
    // second book to compare with and is not checked.
    for (const auto& bid : banks) {
        const CnOpeningCheck r = cnOpeningAdjusted(s, bid);
        if (std::fabs(r.journal - r.statement) >= kCnHalfCent)
            return -2;
    }
    // From here on cnStarted is true: the start period, the cash openings and the opening items
    // are locked, and new entries get the period of their date in place of 0.
    cnSetSystem(s, "CNStart", "1");
    return 0;
}

// ---- bank reconciliation ----------------------------------------------------

int cnGetBankCheck(ProcCall& c)
{
    Session& s = c.session();
    // Lists opening items together with regular entries, as the query has no condition on the
    // period: an opening item remains to be matched after the books are started. Reconciled
    // entries are listed too and are told apart by IsCheck.
    c.setResult(s.query("select e.Id as Id, e.Checked as Checked, e.Date as BalanceDate, ifnull(k.FullName, '') as FullName,"
                        " e.FootNo as FooteNo, e.Summary as Summary, e.Debit as Debit, e.Lend as Lend, e.CheckDate as CheckDate,"
                        " e.IsCheck as IsCheck from d_cn_BankAccount e left join d_FootKind k on k.Id = e.FootType"
                        " where e.Bid = ? and e.Kind = ? order by e.Date, e.No, e.Id",
                        {Variant(procText(c["@Bid"])), Variant(procInt(c["@Kind"]) == 1 ? 1 : 0)}));
    return 0;
}

// Empty pieces are skipped, so a trailing comma does no harm. A piece that is no number stays in
// the list as 0 and isn't dropped, which would quietly shorten the group.
std::vector<long long> cnIdList(const std::string& text)
{
    std::vector<long long> ids;
    for (const std::string& part : SplitString(text, ',')) {
        const std::string t = Trim(part);
        if (!t.empty())
            ids.push_back(StrToInt64Def(t, 0));
    }
    return ids;
}

// Pairs the listed entries as one group: they must be open entries of one
// bank account, and the journal's debits must equal the statement's credits
// and the journal's credits the statement's debits.
int cnPairGroup(Session& s, const std::vector<long long>& ids, const std::string& date, bool automatic, long long group)
{
    // An entry counts once: named twice it would stand for twice its amount.
    std::vector<long long> sorted = ids;
    // Sorting a copy brings equal ids next to each other, where adjacent_find sees them. The list
    // itself keeps its order.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return -3;
    double jd = 0, jl = 0, sd = 0, sl = 0;
    std::string bid;
    // The first pass only checks and adds up. Nothing is marked until the group as a whole has
    // been accepted.
    for (long long id : ids) {
        const ResultSet r = s.query("select Kind, Bid, Debit, Lend, IsCheck from d_cn_BankAccount where Id = ?", {Variant(id)});
        if (r.empty())
            return -3;
        const auto& row = r.rows[0];
        const int kind = static_cast<int>(procInt(row[0]));
        if (kind == kCnKindCash || procInt(row[4]) != 0)
            return -3;
        // The first entry sets the account for the group, and the others must match it.
        if (bid.empty())
            bid = procText(row[1]);
        else if (bid != procText(row[1]))
            return -3;
        (kind == kCnKindJournal ? jd : sd) += procDouble(row[2]);
        (kind == kCnKindJournal ? jl : sl) += procDouble(row[3]);
    }
    // The sides cross because a receipt is a debit in the company's journal and a credit on the
    // bank's statement. Journal debits of 100 and 50 thus match one statement credit of 150, so a
    // group may hold several entries on either side.
    if (std::fabs(jd - sl) >= kCnHalfCent || std::fabs(jl - sd) >= kCnHalfCent)
        return -1;
    // The shared group number is what later allows the group to be released as a whole; the date
    // decides from when its entries count as reconciled in the balance statement.
    for (long long id : ids)
        s.exec("update d_cn_BankAccount set IsCheck = 1, Checked = ?, CheckDate = ?, CheckGroup = ? where Id = ?",
               {Variant(automatic ? "自动" : "手动"), Variant(date), Variant(group), Variant(id)});
    return 0;
}

int cnToCheckBank(ProcCall& c)
{
    Session& s = c.session();
    const char m = cnMode(c["@cMode"]);
    if (m == 'C') {
        const std::vector<long long> ids = cnIdList(procText(c["@Id"]));
        // An empty selection is no error: the call succeeds without touching anything, before the
        // date is even looked at.
        if (ids.empty())
            return 0;
        std::string date;
        if (!cnDate(c["@DateBegin"], date))
            return -2;
        const bool automatic = procInt(c["@IsAutoCheck"]) != 0;
        // A new group takes the number after the highest in use. Open entries hold 0, so real
        // groups begin at 1.
        const Variant mx = s.scalar("select max(CheckGroup) from d_cn_BankAccount");
        long long group = (mx.isEmptyOrNull() ? 0 : mx.toInt64()) + 1;
        if (!automatic)
            return cnPairGroup(s, ids, date, false, group);
        // The automatic list holds pairs: journal entry, statement entry.
        if (ids.size() % 2 != 0)
            return -3;
        // Each pair becomes a group of its own with its own number. When a later pair is refused,
        // the earlier ones have already been written; cnAtomic takes them back because the code is
        // negative.
        for (size_t i = 0; i < ids.size(); i += 2)
            if (const int rc = cnPairGroup(s, {ids[i], ids[i + 1]}, date, true, group++))
                return rc;
        return 0;
    }
    if (m == 'D') {
        std::string from, to;
        if (!cnOptionalDate(c["@DateBegin"], from) || !cnOptionalDate(c["@DateEnd"], to))
            return -2;
        // Reconciled entries with group 0 are left out. Otherwise the update below would pick up
        // everything that shares the number 0.
        std::string where = "Bid = ? and IsCheck = 1 and CheckGroup > 0";
        std::vector<Variant> p{Variant(procText(c["@Bid"]))};
        if (!from.empty()) {
            where += " and CheckDate >= ?";
            p.push_back(Variant(from));
        }
        if (!to.empty()) {
            where += " and CheckDate <= ?";
            p.push_back(Variant(to));
        }
        // Whole groups go, so no entry keeps a partner that is open again.
        s.exec("update d_cn_BankAccount set IsCheck = 0, Checked = '', CheckDate = '', CheckGroup = 0"
               " where CheckGroup in (select CheckGroup from d_cn_BankAccount where " + where + ")",
               p);
        return 0;
    }
    return -1;
}

// The balance reconciliation statement: each side's balance, its two lines
// of open items, and the adjusted balances last.
int cnBankBalance(ProcCall& c)
{
    Session& s = c.session();
    const std::string bid = procText(c["@szBid"]);
    std::string end;
    if (!cnOptionalDate(c["@szEndDate"], end))
        return -2;
    ResultSet out;
    out.columns = {Column{"CoItem", DataType::String, 50}, Column{"CoTotal", DataType::String, 30},
                   Column{"BankItem", DataType::String, 50}, Column{"BankTotal", DataType::String, 30}};
    // The refusal still returns the empty table with its columns, so the client has a result to
    // bind to.
    if (!cnLeafUnder(s, bid, kCnBankRoot)) {
        c.setResult(std::move(out));
        return -1;
    }
    // Inclusive, so the entries of the end date itself count. Without an end date these are the
    // balances of the whole books.
    const double journal = cnBalanceBefore(s, kCnKindJournal, bid, end, true);
    const double statement = cnBalanceBefore(s, kCnKindStatement, bid, end, true);
    // Open at the end date: not reconciled, or reconciled after it.
    std::string where = " where Bid = ? and Kind = ? and (IsCheck = 0";
    std::vector<Variant> extra;
    // Shows the state as it was on the end date: an entry of 28 March reconciled on 5 April is
    // still open on 31 March. There is no condition on the period here, so opening items appear as
    // open items, although cnBalanceBefore keeps them out of the balances.
    if (!end.empty()) {
        where += " or CheckDate > ?) and Date <= ?";
        extra = {Variant(end), Variant(end)};
    } else {
        where += ")";
    }
    auto sums = [&](int kind, double& debit, double& lend) {
        // The account and kind come first and the end date values after them, as the placeholders
        // stand in the condition. The last two are missing when no end date was given.
        std::vector<Variant> p{Variant(bid), Variant(kind)};
        p.insert(p.end(), extra.begin(), extra.end());
        const ResultSet r = s.query("select ifnull(sum(Debit), 0), ifnull(sum(Lend), 0) from d_cn_BankAccount" + where, p);
        debit = cnRound(procDouble(r.rows[0][0]));
        lend = cnRound(procDouble(r.rows[0][1]));
    };
    double jd = 0, jl = 0, sd = 0, sl = 0;
    sums(kCnKindJournal, jd, jl);
    sums(kCnKindStatement, sd, sl);
    const auto row = [&out](const char* a, double x, const char* b, double y) {
        out.rows.push_back({Variant(a), Variant(cnMoneyText(x)), Variant(b), Variant(cnMoneyText(y))});
    };
    row("银行存款日记账余额", journal, "银行对账单余额", statement);
    // Each side is corrected by what only the other has booked. With a journal of 1000, a
    // statement of 1250, open statement credits of 300 and debits of 20, and open journal debits
    // of 50 and credits of 20, both adjusted balances are 1280.
    row("加：银收企未收", sl, "加：企收银未收", jd);
    row("减：银付企未付", sd, "减：企付银未付", jl);
    row("调整后余额", journal + sl - sd, "调整后余额", statement + jd - jl);
    c.setResult(std::move(out));
    return 0;
}

// ---- cashier against the ledger --------------------------------------------

int cnBursaryCheck(ProcCall& c)
{
    Session& s = c.session();
    const std::string bid = procText(c["@Bid"]);
    std::string from, to;
    // Both openings are set before anything can be refused, so a refused call returns zeros and an
    // empty table.
    c.set("@CNIni", Variant(0.0));
    c.set("@CWIni", Variant(0.0));
    ResultSet out;
    out.columns = {Column{"Date", DataType::String, 10}, Column{"CNDebit", DataType::Float}, Column{"CNLend", DataType::Float},
                   Column{"CWDebit", DataType::Float}, Column{"CWLend", DataType::Float}};
    int kind = -1;
    if (cnLeafUnder(s, bid, kCnCashRoot))
        kind = kCnKindCash;
    else if (cnLeafUnder(s, bid, kCnBankRoot))
        kind = kCnKindJournal;
    if (kind < 0 || !cnOptionalDate(c["@DateBegin"], from) || !cnOptionalDate(c["@DateEnd"], to)) {
        c.setResult(std::move(out));
        return -1;
    }
    // A value other than zero also counts vouchers whose Accounter is empty; zero limits the
    // ledger side to those where it is filled.
    const bool unposted = procInt(c["@HaveVoucher"]) != 0;
    const std::string posted = unposted ? "" : " and b.Accounter <> ''";

    // The map puts the two sides together by day and keeps the days in order, since its keys are
    // fixed-width dates. A day found on one side only shows zeros for the other.
    std::map<std::string, std::vector<double>> days;   // date -> CN debit, CN credit, CW debit, CW credit
    std::string range;
    std::vector<Variant> rp;
    if (!from.empty()) {
        range += " and Date >= ?";
        rp.push_back(Variant(from));
    }
    if (!to.empty()) {
        range += " and Date <= ?";
        rp.push_back(Variant(to));
    }
    {
        std::vector<Variant> p{Variant(kind), Variant(bid)};
        p.insert(p.end(), rp.begin(), rp.end());
        for (const auto& row : s.query("select Date, sum(Debit), sum(Lend) from d_cn_BankAccount where Kind = ? and Bid = ? and Period > 0" +
                                           range + " group by Date",
                                       p)
                                   .rows) {
            // try_emplace creates the four zeros only for a day not yet seen. The ledger loop
            // below uses the same call, and so keeps the cashier's figures already stored in the
            // first two places.
            auto& d = days.try_emplace(procText(row[0]), std::vector<double>(4, 0.0)).first->second;
            d[0] += procDouble(row[1]);
            d[1] += procDouble(row[2]);
        }
    }
    // Shared by the daily sums and the ledger opening further down, so both count the same
    // vouchers. It takes the account twice as its first two values.
    const std::string lineFrom = " from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                 " where b.draft = 2 and substr(a.BId, 1, length(?)) = ?" + posted;
    {
        std::vector<Variant> p{Variant(bid), Variant(bid)};
        p.insert(p.end(), rp.begin(), rp.end());
        std::string r = range;
        // Reuses the cashier's date condition with the column taken from the voucher lines. The
        // step of 6 is the length of "a.Date"; a smaller one would find the "Date" just written
        // and replace it again.
        for (size_t pos = 0; (pos = r.find("Date", pos)) != std::string::npos; pos += 6)
            r.replace(pos, 4, "a.Date");
        // A red line (a negative amount) counts on the other side, as the
        // cashier's journal takes it.
        for (const auto& row : s.query("select a.Date, sum(max(a.debit, 0) + max(-a.lend, 0)), sum(max(a.lend, 0) + max(-a.debit, 0))" +
                                           lineFrom + r + " group by a.Date",
                                       p)
                                   .rows) {
            auto& d = days.try_emplace(procText(row[0]), std::vector<double>(4, 0.0)).first->second;
            // The sums arrive with red amounts already moved across: a debit line of -80 adds 80
            // to the credits and nothing to the debits.
            d[2] += procDouble(row[1]);
            d[3] += procDouble(row[2]);
        }
    }
    for (const auto& [date, v] : days)
        out.rows.push_back({Variant(date), Variant(cnRound(v[0])), Variant(cnRound(v[1])), Variant(cnRound(v[2])), Variant(cnRound(v[3]))});
    c.setResult(std::move(out));

    // Without a start date both sides run from their book's opening: every
    // entry is in the rows, so none may be in the cashier's opening too.
    c.set("@CNIni", Variant(cnBalanceBefore(s, kind, bid, from)));
    const Variant open = s.scalar("select DebitYe0 - LendYe0 from d_Bursary where Id = ?", {Variant(bid)});
    double ledger = open.isEmptyOrNull() ? 0.0 : open.toDouble();
    if (!from.empty()) {
        // Adds the lines before the first day to the year's opening. The signed difference is
        // enough here, since moving a red amount to the other side doesn't change the net. Without
        // a start date this is skipped, as the rows then hold all these lines.
        const Variant v = s.scalar("select sum(a.debit - a.lend)" + lineFrom + " and a.Date < ?", {Variant(bid), Variant(bid), Variant(from)});
        ledger += v.isEmptyOrNull() ? 0.0 : v.toDouble();
    }
    c.set("@CWIni", Variant(cnRound(ledger)));
    return 0;
}

// ---- bank notes -------------------------------------------------------------

int cnBillManage(ProcCall& c)
{
    Session& s = c.session();
    const char m = cnMode(c["@cMode"]);
    const long long id = procInt(c["@ID"]);
    const std::string select =
        "select cast(Rec as text) as ID, BillNo, UName, Amount, DueDate as ToDate, Memo,"
        " case when Finish = 1 then '完成' else '' end as Finish from d_cn_BankBill";
    switch (m) {
    case 'R': {
        // Tests the text and not the number, because an id left empty also converts to 0. Only a
        // given id asks for a single note.
        if (!procText(c["@ID"]).empty()) {
            c.setResult(s.query(select + " where Rec = ?", {Variant(id)}));
            return 0;
        }
        // A condition that is always true, so the optional filters can each begin with "and".
        std::string where = " where 1 = 1";
        std::vector<Variant> p;
        // Only "1" and "0" filter; any other text lists finished and unfinished notes together.
        const std::string finish = procText(c["@Finish"]);
        if (finish == "1" || finish == "0") {
            where += " and Finish = ?";
            p.push_back(Variant(finish == "1" ? 1 : 0));
        }
        std::string due;
        // An unreadable end date is passed over when listing, whereas saving refuses it. With a
        // date given, notes that have no due date are left out; an empty text would otherwise sort
        // before any date and be listed.
        if (cnDate(c["@szEndDate"], due)) {
            where += " and DueDate <> '' and DueDate <= ?";
            p.push_back(Variant(due));
        }
        const std::string unit = procText(c["@UName"]);
        if (!unit.empty()) {
            where += " and UName = ?";
            p.push_back(Variant(unit));
        }
        c.setResult(s.query(select + where + " order by DueDate, BillNo, Rec", p));
        return 0;
    }
    case 'A':
    case 'E': {
        const std::string no = procText(c["@BillNo"]);
        const std::string unit = procText(c["@UName"]);
        const double amount = cnRound(procFloat(c["@Amount"]));
        std::string due;
        // The amount is rounded before this test, so 0.004 becomes zero and is refused, as are
        // negative amounts.
        if (!std::isfinite(amount) || amount < kCnHalfCent)
            return -2;
        if (!cnOptionalDate(c["@szEndDate"], due))
            return -3;
        if (m == 'A') {
            if (no.empty() || unit.empty())
                return -4;
            // A note's number may occur once in the whole table, whichever unit it belongs to.
            if (s.scalar("select count(*) from d_cn_BankBill where BillNo = ?", {Variant(no)}).toInt64() > 0)
                return -1;
            s.exec("insert into d_cn_BankBill (BillNo, UName, DueDate, Amount, Memo) values (?, ?, ?, ?, ?)",
                   {Variant(no), Variant(unit), Variant(due), Variant(amount), Variant(procTextUntrimmed(c["@Memo"]))});
            return 0;
        }
        const ResultSet old = s.query("select Finish from d_cn_BankBill where Rec = ?", {Variant(id)});
        if (old.empty())
            return -5;
        // A finished note can be neither changed nor deleted, and no mode of this procedure sets
        // Finish back to 0.
        if (procInt(old.rows[0][0]) != 0)
            return -6;
        // The number and the unit stay as stored.
        s.exec("update d_cn_BankBill set DueDate = ?, Amount = ?, Memo = ? where Rec = ?",
               {Variant(due), Variant(amount), Variant(procTextUntrimmed(c["@Memo"])), Variant(id)});
        return 0;
    }
    case 'D': {
        const ResultSet old = s.query("select Finish from d_cn_BankBill where Rec = ?", {Variant(id)});
        if (old.empty())
            return -5;
        if (procInt(old.rows[0][0]) != 0)
            return -6;
        s.exec("delete from d_cn_BankBill where Rec = ?", {Variant(id)});
        return 0;
    }
    case 'F':
        // The number of rows reached tells whether the note exists, so no query is needed
        // beforehand.
        return s.exec("update d_cn_BankBill set Finish = 1 where Rec = ?", {Variant(id)}) > 0 ? 0 : -5;
    default:
        return -1;
    }
}

// ---- cheques ----------------------------------------------------------------

const char* kCnChequeSelect =
    "select q.Rec as ID, q.Bid as bankid, ifnull(b.FullName, '') as bankname, q.ChequeNo as checkno, q.BuyDate as buytime,"
    " q.Buyer as buyer, case q.Status when 1 then '领用' when 2 then '核销' when 3 then '作废' else '未使用' end as status,"
    " case q.Kind when 1 then '转账支票' else '现金支票' end as type, q.UserName as user, q.UseLimit as uselimit,"
    " q.Amount as usemoney, q.UseDate as usetime, q.Closer as zhr, q.Purpose as used, q.Gather as gather,"
    " q.CloseDate as BlankOutDate, q.deleted as deleted"
    " from d_cn_Cheque q left join d_Bursary b on b.Id = q.Bid";

// Accepts 1 to 20 plain digits. The number is kept as text, so leading zeros survive and "0012"
// and "12" are two different cheques.
bool cnChequeNumber(const std::string& t)
{
    if (t.empty() || t.size() > 20)
        return false;
    for (char ch : t)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// The parameters change meaning with the mode. For 'F', 'X' and 'Y', "@BUYER" is the user,
// "@bankName" the amount used, "@BUYTIME" the day of use, "@BUYTIMES" the closing day, "@bankID"
// the person closing it and "@CheckNo" the payee. For 'R' and 'A' the bank and date parameters
// mean what they say.
int cnCheckManage(ProcCall& c)
{
    Session& s = c.session();
    const char m = cnMode(c["@cMode"]);
    const long long id = procInt(c["@ID"]);
    switch (m) {
    case 'R': {
        std::string where = " where q.deleted = 0";
        std::vector<Variant> p;
        const std::string bank = procText(c["@bankName"]);
        // One field searches by the account's full name, its code or its id, each by exact match.
        if (!bank.empty()) {
            where += " and (b.FullName = ? or b.PersonCode = ? or q.Bid = ?)";
            p.insert(p.end(), {Variant(bank), Variant(bank), Variant(bank)});
        }
        std::string from, to;
        if (cnDate(c["@BUYTIME"], from)) {
            where += " and q.BuyDate >= ?";
            p.push_back(Variant(from));
        }
        if (cnDate(c["@BUYTIMES"], to)) {
            where += " and q.BuyDate <= ?";
            p.push_back(Variant(to));
        }
        const std::string status = procText(c["@status"]);
        if (!status.empty()) {
            where += " and q.Status = ?";
            // A status that is no number becomes -1, a value no mode here sets, so that filter
            // finds nothing instead of being ignored.
            p.push_back(Variant(StrToInt64Def(status, -1)));
        }
        c.setResult(s.query(std::string(kCnChequeSelect) + where + " order by q.Bid, q.ChequeNo, q.Rec", p));
        return 0;
    }
    case 'Q':
        c.setResult(s.query(std::string(kCnChequeSelect) + " where q.Rec = ?", {Variant(id)}));
        return 0;
    case 'A': {
        // One number, or a run written as numbers each followed by ",":
        // stored whole or not at all; on a number that exists, "@CheckNo"
        // comes back as that number.
        const std::string bid = procText(c["@bankID"]);
        if (!cnLeafUnder(s, bid, kCnBankRoot))
            return -7;
        std::string date;
        if (!cnDate(c["@BUYTIME"], date))
            return -9;
        std::vector<std::string> numbers;
        for (const std::string& part : SplitString(procText(c["@CheckNo"]), ','))
            if (!Trim(part).empty())
                numbers.push_back(Trim(part));
        if (numbers.empty() || numbers.size() > 50)
            return -8;
        // The format of the whole list is checked before the first insert, so a misprint is
        // reported ahead of any duplicate.
        for (const auto& n : numbers)
            if (!cnChequeNumber(n))
                return -8;
        const int kind = procInt(c["@type"]) == 1 ? 1 : 0;
        for (const auto& n : numbers) {
            // Looking up and inserting in the same loop also catches a number named twice in the
            // list, since the first one is stored by then. The refusal undoes the inserts already
            // made, while "@CheckNo" still carries the number to the client.
            if (s.scalar("select count(*) from d_cn_Cheque where Bid = ? and ChequeNo = ?", {Variant(bid), Variant(n)}).toInt64() > 0) {
                c.set("@CheckNo", Variant(n));
                return -1;
            }
            s.exec("insert into d_cn_Cheque (Bid, ChequeNo, Kind, Buyer, BuyDate) values (?, ?, ?, ?, ?)",
                   {Variant(bid), Variant(n), Variant(kind), Variant(procText(c["@BUYER"])), Variant(date)});
        }
        return 0;
    }
    case 'D': {
        const Variant st = s.scalar("select Status from d_cn_Cheque where Rec = ?", {Variant(id)});
        if (st.isEmptyOrNull())
            return -10;
        // Only a cheque that was never issued or closed can be deleted; the others stay on record.
        if (st.toInt64() != 0)
            return -10;
        s.exec("delete from d_cn_Cheque where Rec = ?", {Variant(id)});
        return 0;
    }
    // 'F' issues a cheque (status 1), 'X' writes it off (2) and 'Y' voids it (3). They share the
    // checks on the use details, so an unused cheque can be closed directly if those details come
    // with the call.
    case 'F':
    case 'X':
    case 'Y': {
        const ResultSet r = s.query("select Status, BuyDate, UseDate from d_cn_Cheque where Rec = ?", {Variant(id)});
        if (r.empty())
            return -10;
        const int status = static_cast<int>(procInt(r.rows[0][0]));
        const std::string buy = procText(r.rows[0][1]);
        const std::string user = procText(c["@BUYER"]);
        const double limit = cnRound(procFloat(c["@uselimit"]));
        const double used = cnRound(procFloat(c["@bankName"]));
        // The use details can be given or corrected until the cheque is closed. Afterwards they
        // stay as stored, and the stored day of use serves in the date checks below.
        const bool useEditable = status == 0 || status == 1;
        std::string useDate = procText(r.rows[0][2]);
        if (useEditable) {
            if (user.empty())
                return -11;
            // The amount used may reach the limit but not pass it by half a cent or more. Since a
            // limit left out reads as zero, an amount then can't be entered.
            if (!std::isfinite(used) || !std::isfinite(limit) || used < 0 || limit < 0 || used - limit >= kCnHalfCent)
                return -13;
            if (!cnDate(c["@BUYTIME"], useDate))
                return -9;
            if (useDate < buy)
                return -2;
        }
        if (m == 'F') {
            if (!useEditable)
                return -12;
        } else {
            // Refuses only repeating the same closing. A written-off cheque may still be voided
            // and a voided one written off, which replaces the person and the day of closing.
            if ((m == 'X' && status == 3) || (m == 'Y' && status == 2))
                return -12;
            if (procText(c["@bankID"]).empty())
                return -11;
            std::string close;
            if (!cnDate(c["@BUYTIMES"], close))
                return -9;
            // 'X' and 'Y' have their own codes for the same two date faults, so the client can
            // word the message for the action.
            if (close < buy)
                return m == 'X' ? -3 : -5;
            // An empty day of use can only come from the stored row of a closed cheque, and there
            // is then nothing to compare with.
            if (!useDate.empty() && close < useDate)
                return m == 'X' ? -4 : -6;
            s.exec("update d_cn_Cheque set Closer = ?, CloseDate = ? where Rec = ?",
                   {Variant(procText(c["@bankID"])), Variant(close), Variant(id)});
        }
        if (useEditable)
            s.exec("update d_cn_Cheque set UserName = ?, UseDate = ?, UseLimit = ?, Amount = ?, Gather = ?, Purpose = ? where Rec = ?",
                   {Variant(user), Variant(useDate), Variant(limit), Variant(used), Variant(procText(c["@CheckNo"])),
                    Variant(procText(c["@USED"])), Variant(id)});
        // The status is written last, once the checks for the chosen mode have passed and the
        // details are stored.
        s.exec("update d_cn_Cheque set Status = ? where Rec = ?", {Variant(m == 'F' ? 1 : m == 'X' ? 2 : 3), Variant(id)});
        return 0;
    }
    default:
        return -1;
    }
}

// Runs a write and undoes all of it when the body refuses.
ProcBody cnAtomic(int (*body)(ProcCall&))
{
    // The procedure is captured by value as a plain function pointer, so the returned body stays
    // valid after this function ends.
    return [body](ProcCall& c) {
        Session& s = c.session();
        // A savepoint nests inside the transaction the call may already be running in, so only
        // this procedure's writes are undone and not those made before it.
        s.savepoint("karst_cashier");
        int rc = 0;
        try {
            rc = body(c);
        } catch (...) {
            // Rolling back to a savepoint leaves it open, so it has to be released as well before
            // the error is passed on.
            s.rollbackToSavepoint("karst_cashier");
            s.releaseSavepoint("karst_cashier");
            throw;
        }
        // Only a negative result undoes the writes, so a refusal code of a wrapped procedure has
        // to be below zero. Output parameters are not part of the database and keep what the body
        // set.
        if (rc < 0)
            s.rollbackToSavepoint("karst_cashier");
        s.releaseSavepoint("karst_cashier");
        return rc;
    };
}

} // namespace

// Procedures with a mode that writes are wrapped in cnAtomic, including their reading modes; those
// that only read are registered bare, with a final true. A new procedure that writes several
// statements needs the wrapper, since the bodies return in the middle and leave the undoing to it.
void RegisterCashierProcedures(ProcedureRegistry& r)
{
    const std::vector<ParamDef> cashList = {cnStr("@cMode", 1), cnInt("@Id"), cnStr("@Bid"), cnStr("@DateStart", 30),
                                            cnStr("@DateEnd", 30), cnInt("@PeriodStart"), cnInt("@PeriodEnd"),
                                            cnFloat("@AmountStart"), cnFloat("@AmountEnd"), cnInt("@Direction"),
                                            cnOut("@BeforYE", DataType::Float)};
    r.add({"d_cn_GetCashDaily", cashList, {}, cnGetCashDaily, true});
    r.add({"d_cn_GetBankDaily",
           {cnStr("@cMode", 1), cnInt("@Id"), cnInt("@Kind"), cnStr("@Bid"), cnStr("@DateStart", 30), cnStr("@DateEnd", 30),
            cnStr("@FootType"), cnInt("@Payed"), cnOut("@BeforYE", DataType::Float)},
           {},
           cnGetBankDaily,
           true});
    r.add({"d_cn_SaveCashDaily",
           {cnStr("@cMode", 1), cnInt("@Id"), cnStr("@Date", 30), cnInt("@BilId"), cnStr("@Bid"), cnStr("@OtherBid"),
            cnStr("@Eid"), cnStr("@Summary", 256), cnFloat("@Debit"), cnFloat("@Lend")},
           {},
           cnAtomic(cnSaveCashDaily)});
    r.add({"d_cn_SaveBankDaily",
           {cnStr("@cMode", 1), cnInt("@Kind"), cnInt("@Id"), cnStr("@InputDate", 30), cnInt("@BilId"), cnStr("@Bid"),
            cnStr("@OtherBid"), cnStr("@Eid"), cnStr("@Summary", 256), cnFloat("@Debit"), cnFloat("@Lend"), cnStr("@FootType"),
            cnStr("@FootNo")},
           {},
           cnAtomic(cnSaveBankDaily)});
    // "@HaveSelected" defaults to 1, so lines already used in a journal are hidden unless the
    // caller asks for them with 0.
    r.add({"d_cn_GetVoucherList", {cnStr("@Bid"), cnInt("@Period"), cnInt("@HaveSelected", 1)}, {}, cnGetVoucherList, true});
    r.add({"d_cn_GetOtherBid", {cnInt("@BilCode"), cnStr("@ThisBid"), cnOut("@OtherPersonCode", DataType::String)}, {},
           cnGetOtherBid, true});
    r.add({"d_cn_SetStart", {cnStr("@cMode", 1), cnStr("@CNPeriod", 10)}, {}, cnAtomic(cnSetStart)});
    r.add({"d_cn_SetIniCash", {cnStr("@cMode", 1), cnStr("@Bid"), cnStr("@Debit", 50), cnFloat("@Lend")}, {},
           cnAtomic(cnSetIniCash)});
    r.add({"d_cn_StartCN", {}, {}, cnAtomic(cnStartCN)});
    r.add({"d_cn_GetBankCheck", {cnStr("@Bid"), cnInt("@Kind")}, {}, cnGetBankCheck, true});
    r.add({"d_cn_ToCheckBank",
           {cnStr("@cMode", 1), cnStr("@Id", 0), cnStr("@DateBegin", 30), cnStr("@DateEnd", 30), cnStr("@Bid"),
            cnInt("@IsAutoCheck")},
           {},
           cnAtomic(cnToCheckBank)});
    r.add({"d_CN_BankBalance", {cnStr("@szBid"), cnStr("@szEndDate", 30)}, {}, cnBankBalance, true});
    // "@HaveVoucher" defaults to 1, so the comparison includes vouchers with an empty Accounter
    // unless the caller turns them off.
    r.add({"d_cn_BursaryCheck",
           {cnStr("@Bid"), cnStr("@DateBegin", 30), cnStr("@DateEnd", 30), cnInt("@HaveVoucher", 1),
            cnOut("@CNIni", DataType::Float), cnOut("@CWIni", DataType::Float)},
           {},
           cnBursaryCheck,
           true});
    r.add({"d_cn_BillManage",
           {cnStr("@cMode", 1), cnStr("@szEndDate", 30), cnStr("@UName", 100), cnStr("@ID"), cnStr("@BillNo"),
            cnFloat("@Amount"), cnStr("@Memo", 256), cnStr("@Finish", 10)},
           {},
           cnAtomic(cnBillManage)});
    // "@CheckNo" goes both ways, because adding a run of cheques reports the duplicate number
    // through it.
    r.add({"d_cn_CheckManage",
           {cnStr("@cMode", 1), cnStr("@bankID"), cnStr("@bankName", 100), cnStr("@type", 10),
            ParamDef{"@CheckNo", DataType::String, 0, ParamDirection::InputOutput, Variant("")}, cnStr("@BUYER"),
            cnStr("@BUYTIME", 30), cnStr("@BUYTIMES", 30), cnStr("@ID"), cnStr("@USED", 256), cnStr("@uselimit", 30),
            cnStr("@status", 10), cnStr("@deleted", 10)},
           {},
           cnAtomic(cnCheckManage)});
}

namespace {
// The value itself is not used: initializing it runs the registration during static
// initialization, so nobody has to call it. Calling RegisterCashierProcedures directly serves a
// registry other than the global one.
const bool cashierRegistered = [] {
    RegisterCashierProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
