/*
 * Serves the bill windows and the interchange file: it lists source bills, drafts and bills to
 * review, deletes and copies drafts, shows settlements, and exports and imports bills. Each
 * procedure is a lambda that reads its parameters from the ProcCall and runs SQL on the call's
 * session. A bill's Draft value decides where its lines are: 2 is posted, with lines in
 * d_BilDetail, and 3 is a draft, with lines in d_BakDly; orders have tables of their own. List
 * conditions are gathered in BhWhere, text and arguments side by side. An import must write the
 * header first, because the line procedures need the id it returns and a header still in draft.
 */
#include "BillHelperProcedures.h"
#include "BillValueCheck.h"
#include "ProcedureValues.h"
#include "SummaryProcedures.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace karst::sql;

namespace karst::database {

// The bill types the interchange file carries. The query of d_DispExport spells out the same six
// numbers in its own text, so a type added here has to be added there too, or it could be imported
// but not listed for export.
bool IsInterchangeBillType(long long type)
{
    return type == 2 || type == 3 || type == 4 || type == 12 || type == 13 || type == 14;
}

namespace {

// A decimal number, the whole text (blanks around it aside); empty counts
// as 0.
bool bhParseNumber(const std::string& raw, double& out)
{
    // Blank text succeeds with 0, so a column left empty in an imported file does not refuse the
    // row. Text that is a number but fails BillNumberFits is refused in the same way as text that
    // is no number.
    const std::string t = Trim(raw);
    if (t.empty()) {
        out = 0;
        return true;
    }
    return TryStrToFloat(t, out) && BillNumberFits(out);
}

// A condition naming no record: empty, "0" (nothing chosen) or "00000"
// (everything).
bool bhAll(const std::string& id) { return id.empty() || id == "0" || id == "00000"; }

// Conditions on a header: a base record (its class included, "00000" all),
// a date range, texts that contain a given text literally.
struct BhWhere {
    // Every fragment starts with " and ", so the text can only follow a where clause that already
    // holds a condition.
    std::string sql;
    // The values for the "?" marks in sql, in the order the marks appear. Whoever adds text with a
    // mark must push its value in the same step, or every later value lands on the wrong mark.
    std::vector<Variant> args;

    void record(const std::string& column, const std::string& id)
    {
        // A condition that names no record adds neither text nor arguments, so the list stays
        // unrestricted in that column.
        if (bhAll(id))
            return;
        // Ids are compared by prefix, which is how a class takes in its members: "00001" has
        // length 5 and matches "00001" itself as well as "0000100002". The id stands in the text
        // twice, for the length and for the comparison, so it is pushed twice.
        sql += " and left(" + column + ", len(?)) = ?";
        args.push_back(Variant(id));
        args.push_back(Variant(id));
    }
    void from(const std::string& column, const std::string& date)
    {
        // An empty date leaves this end of the range open.
        if (date.empty())
            return;
        // The bound itself belongs to the range, here and in to(), so the same date given for both
        // ends selects that single day.
        sql += " and " + column + " >= ?";
        args.push_back(Variant(date));
    }
    void to(const std::string& column, const std::string& date)
    {
        if (date.empty())
            return;
        sql += " and " + column + " <= ?";
        args.push_back(Variant(date));
    }
    // "%" and "_" in the text are plain characters here.
    void contains(const std::string& column, const std::string& part)
    {
        if (part.empty())
            return;
        // charindex counts positions from 1 and gives 0 when the text is not found, so > 0 means
        // "contained". The mark for the searched text comes first, before the column.
        sql += " and charindex(?, " + column + ") > 0";
        args.push_back(Variant(part));
    }
};

// The names of the records a header refers to. The aliases u, st, e, d and t are set up in
// bhJoins, so the two are used together. A reference that finds no record shows as empty text
// instead of null. There is no comma at the end: the query goes on with its from clause or adds
// its own comma.
const char* const bhNames =
    " coalesce(u.FullName, '') as UFullName, coalesce(st.FullName, '') as sFullName,"
    " coalesce(e.FullName, '') as eFullName, coalesce(d.FullName, '') as dFullName,"
    " coalesce(t.Name, '') as BilName";

// Left joins keep a bill in the list even when it has no partner, warehouse, employee or
// department; an inner join would drop it. The header table has to carry the alias b.
const char* const bhJoins =
    " left join d_Utype u on u.Id = b.Uid left join d_Stock st on st.Id = b.Sid"
    " left join d_Employee e on e.Id = b.Eid left join d_Department d on d.Id = b.Did"
    " left join d_Biltype t on t.Biltype = b.BilType";

// The header columns the picker lists and the bill window copies into the
// new bill.
const char* const bhPickColumns =
    " b.Date as Date, b.Number as NUMBER, b.BilId as BILID, b.BilType as BilType, b.Amount as Amount,"
    " b.Uid as UID, coalesce(u.PersonCode, '') as UPersonCode, b.Sid as SID,"
    " coalesce(st.PersonCode, '') as SPersonCode, b.Did as DID, coalesce(d.PersonCode, '') as DPersonCode,"
    " b.Eid as EID, coalesce(e.PersonCode, '') as EPersonCode,"
    " b.MEMO as MEMO, b.Custom1 as CUSTOM1, b.Custom2 as CUSTOM2,";

// Lists the headers of one bill type under the caller's conditions. Types 1 and 11 are read from
// d_Order, all others from d_Bilndx. With pick only headers that can serve as a source are listed,
// and all then brings back those with nothing left to take; without pick neither limit applies.
ResultSet bhSourceHeaders(Session& s, long long type, ProcCall& c, bool pick, bool all)
{
    BhWhere w;
    w.record("b.Sid", procText(c["@SID"]));
    w.record("b.Eid", procText(c["@EID"]));
    w.record("b.Uid", procText(c["@UID"]));
    w.from("b.Date", procText(c["@szBeginDate"]));
    w.to("b.Date", procText(c["@szEndDate"]));
    // The type goes first because its mark stands before w.sql in both queries; the arguments of
    // the conditions follow in their own order.
    std::vector<Variant> args{Variant(type)};
    args.insert(args.end(), w.args.begin(), w.args.end());
    if (type == 1 || type == 11) {
        std::string open;
        // For an order to be picked, userover must be 0 in either case; all only lifts the
        // condition on orderover.
        if (pick)
            open = all ? " and b.userover = 0" : " and b.userover = 0 and b.orderover = 0";
        return s.query(std::string("select") + bhPickColumns + " b.summary as summary," +
                           bhNames + " from d_Order b" + bhJoins + " where b.BilType = ?" + open + w.sql +
                           " order by b.Date, b.BilId",
                       args);
    }
    std::string which;
    if (pick) {
        // A bill can be a source only when it is posted and carries neither red mark. These limits
        // stay in force with all.
        which = " and b.Draft = 2 and b.Red = 'F' and b.RedOld = 'F'";
        // At least one goods line must have a quantity left. A line of 10 with ToNum 9.5 has 0.5
        // left and keeps the bill in the list; with ToNum 10 it does not. The small threshold
        // stops a rounding remnant such as 0.00000001 from counting as a rest.
        if (!all)
            which += " and exists (select 1 from d_BilDetail l where l.Bilid = b.BilId and l.Gid <> ''"
                     " and l.Num - l.ToNum > 0.0000001)";
    }
    // Without pick there is no condition on Draft, so drafts and posted bills appear together and
    // the extra draft column tells them apart.
    return s.query(std::string("select") + bhPickColumns + " b.Summary as summary," + bhNames +
                       ", b.Draft as draft from d_Bilndx b" + bhJoins + " where b.BilType = ?" + which + w.sql +
                       " order by b.Date, b.BilId",
                   args);
}

// Lists the goods lines of one order or bill, with the rest of each line in dNum and the matching
// amounts. Unless all is set, lines already taken in full are left out. Lines without goods, such
// as account lines, are never returned.
ResultSet bhSourceLines(Session& s, long long type, long long id, bool all)
{
    // Goods and warehouse are joined from the left, so a line stays visible when its record is not
    // found. The unit rate then falls back to 1, not 0, which keeps it usable as a factor.
    const char* const goods =
        " l.Gid as GID, coalesce(g.PersonCode, '') as GPersonCode, coalesce(g.FullName, '') as Gfullname,"
        " coalesce(g.Standard, '') as STANDARD, coalesce(g.Type, '') as TYPE, coalesce(g.Area, '') as AREA,"
        " coalesce(g.Unit1, '') as UNIT1, coalesce(g.UnitRate1, 1) as UnitRate1,"
        " coalesce(g.RetailPrice, 0) as RETAILPRICE, l.Sid as SID,"
        " coalesce(st.PersonCode, '') as SPERSONCODE, coalesce(st.FullName, '') as SFULLNAME, l.Memo as Memo,";
    // The lines of a bill of the type listed only (the caller's right is
    // that type's). What is left of each line, its amounts the left
    // quantity's share of the line's own: a bill taking the rest of a line
    // comes to what the line itself stands at, not to the quantity at its
    // rounded prices. A bill's line brings its gift flag along.
    const std::string left = LeftShareSql("l", "Amount", "Price") + " as dAmount, " +
                             LeftShareSql("l", "DiscountAmount", "DiscountPrice") + " as dDiscountAmount, " +
                             LeftShareSql("l", "TaxAmount", "TaxPrice") + " as dTaxAmount,";
    // The exists condition ties the id to the requested type: an id that belongs to a bill of
    // another type gives no lines. The arguments follow the order of the marks, first the id, then
    // the type.
    if (type == 1 || type == 11)
        return s.query(std::string("select") + goods + left +
                           " l.Num as Num, l.toNum as ToNum, l.Num - l.toNum as dNum, l.price as PRICE,"
                           " l.discount as discount, l.DiscountPrice as discountprice,"
                           " l.discountAmount as discountamount, l.tax as Tax, l.TaxPrice as TAXPRICE,"
                           " l.TaxAmount as taxamount, l.Block as BLOCK, l.ProDate as PRODATE, l.Rec as BilCode"
                           " from d_OrderDetail l left join d_Goods g on g.Id = l.Gid"
                           " left join d_Stock st on st.Id = l.Sid where l.BilId = ? and l.Gid <> ''"
                           " and exists (select 1 from d_Order h where h.BilId = l.BilId and h.BilType = ?)" +
                           std::string(all ? "" : " and l.Num - l.toNum > 0.0000001") + " order by l.Rec",
                       {Variant(id), Variant(type)});
    // Same layout as the order lines, plus COSTPRICE and LARGESS, which only this branch returns.
    // LARGESS is given as the words '是' and '否'; any value other than 1, null included, becomes
    // '否'.
    return s.query(std::string("select") + goods + left +
                       " l.Num as Num, l.ToNum as ToNum, l.Num - l.ToNum as dNum, l.Price as PRICE,"
                       " l.Discount as discount, l.DiscountPrice as discountprice,"
                       " l.DiscountAmount as discountamount, l.Tax as Tax, l.TaxPrice as TAXPRICE,"
                       " l.TaxAmount as taxamount, l.Block as BLOCK, l.ProDate as PRODATE,"
                       " l.CostPrice as COSTPRICE, case when l.largess = 1 then '是' else '否' end as LARGESS,"
                       " l.Rec as BilCode"
                       " from d_BilDetail l left join d_Goods g on g.Id = l.Gid"
                       " left join d_Stock st on st.Id = l.Sid where l.Bilid = ? and l.Gid <> ''"
                       " and exists (select 1 from d_Bilndx h where h.BilId = l.Bilid and h.BilType = ?)" +
                       std::string(all ? "" : " and l.Num - l.ToNum > 0.0000001") + " order by l.Rec",
                   {Variant(id), Variant(type)});
}

// The list columns of drafts and bills waiting for review.
const std::string bhDraftColumns =
    "select b.Date as Date, b.Number as NUMBER, coalesce(t.Name, '') as BilName, b.Amount as Amount,"
    " b.Summary as summary, coalesce(e.FullName, '') as eFullName, " +
    OperatorNameSql("b.InputId", "i") + " as InputName1,"
    " coalesce(u.FullName, '') as UFullName, coalesce(d.FullName, '') as dFullName, b.BilId as BILID,"
    " b.Red as Red, b.RedOld as RedOld, b.BilType as Biltype";
// Counterpart of bhDraftColumns, whose aliases it defines. d_Employee is joined twice: e is the
// employee named on the bill, i the operator in InputId, so the two names can differ.
const char* const bhDraftJoins =
    " from d_Bilndx b left join d_Utype u on u.Id = b.Uid left join d_Employee e on e.Id = b.Eid"
    " left join d_Department d on d.Id = b.Did left join d_Biltype t on t.Biltype = b.BilType"
    " left join d_Employee i on i.Id = b.InputId";

// The id of a base record of the kind with that code and full name (case
// and trailing blanks ignored), a leaf in use; empty when none.
std::string bhResolve(Session& s, int mode, const std::string& code, const std::string& name)
{
    // The table name is taken from this switch alone and never from the caller's text; code and
    // name travel as parameters.
    const char* table = nullptr;
    switch (mode) {
    case 2: table = "d_Utype"; break;
    case 3: table = "d_Employee"; break;
    // Modes 4 and 5 both search the warehouses. They stay separate because an import header names
    // two of them: 4 is stored in Sid and 5 in Sid2.
    case 4:
    case 5: table = "d_Stock"; break;
    case 6: table = "d_Department"; break;
    case 7: table = "d_Goods"; break;
    case 8: table = "d_Bursary"; break;
    // An unknown mode finds nothing, so d_ImportDataCheck reports it as a missing record.
    default: return {};
    }
    // Code and name must both match; a right code with another name finds nothing. Should several
    // records share both, the order by Id makes the choice repeatable: the lowest id is taken.
    return procText(s.scalar(std::string("select Id from ") + table +
                               " where PersonCode = ? and FullName = ? and deleted = 0 and SonNum = 0 order by Id",
                           {Variant(Trim(code)), Variant(Trim(name))}));
}

long long bhBillTypeOfName(Session& s, const std::string& name)
{
    // Finds the type by its name alone, as the interchange file names it.
    const long long t = procInt(s.scalar("select Biltype from d_Biltype where Name = ?", {Variant(Trim(name))}));
    // A type outside the interchange set is turned into 0, so callers need a single test to refuse
    // it.
    return IsInterchangeBillType(t) ? t : 0;
}

// Resolves an optional record: an empty name means none; a name that does
// not resolve fails.
bool bhOptional(Session& s, int mode, const std::string& code, const std::string& name, std::string& id)
{
    // Cleared first, so that a caller who sees true with an empty id knows that no record was
    // named, whatever the variable held before.
    id.clear();
    // Only the name decides whether a record was meant: a code with a blank name counts as none
    // and is not looked up.
    if (Trim(name).empty())
        return true;
    // On failure id is left empty, but the false result is what tells a wrong name from an omitted
    // one.
    id = bhResolve(s, mode, code, name);
    return !id.empty();
}

// An imported header or line is held to the values of every bill: `write`
// inserts one row into `table` and answers the bill it belongs to; a row
// that breaks them is deleted again. The bill id, or 0 when refused.
template <class F>
long long bhWriteHeld(Session& s, const char* table, const char* key, F&& write)
{
    // write() answers the bill, which is not always the row it inserted: for a header both are the
    // same number, for a line the bill id differs from the line's Rec.
    const long long id = write();
    // Has to be read straight after write(), before any other statement, because it names the row
    // to take back if the check fails.
    const long long row = s.lastIdentity();
    std::string message;
    // The row is inserted before the check because CheckBillValues is given only the bill id, not
    // the values. Its message is not passed on; the caller sees just the 0.
    if (CheckBillValues(s, BillStore::Staged, id, message) == 0)
        return id;
    // Only the new row goes. Header and lines that were accepted earlier stay as they are.
    s.exec(std::string("delete from ") + table + " where " + key + " = ?", {Variant(row)});
    return 0;
}

} // namespace

void RegisterBillHelperProcedures(ProcedureRegistry& r)
{
    // The source-bill picker ('S') and the bill finder ('L'): headers with
    // @cMode "T", the lines of @BilID otherwise.
    r.add({"d_SelectBil",
           {{"@Biltype", DataType::Integer},
            {"@SID", DataType::String, 50},
            {"@EID", DataType::String, 50},
            {"@UID", DataType::String, 50},
            {"@szBeginDate", DataType::String, 20},
            {"@szEndDate", DataType::String, 20},
            {"@cMode", DataType::String, 1},
            {"@BilID", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@cKind", DataType::String, 1},
            {"@DispAll", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const long long type = procInt(c["@Biltype"]);
               // Only "L" selects the finder; any other value, an empty one included, is treated
               // as the picker and gets its limits.
               const bool pick = UpperCase(procText(c["@cKind"])) != "L";
               const bool all = procInt(c["@DispAll"]) != 0;
               // The finder always shows complete bills: a line of 10 with ToNum 10 appears for
               // "L", while the picker shows it only when @DispAll is not 0.
               if (UpperCase(procText(c["@cMode"])) == "T")
                   c.setResult(bhSourceHeaders(s, type, c, pick, all));
               else
                   c.setResult(bhSourceLines(s, type, procInt(c["@BilID"]), all || !pick));
               return 0;
           },
           true});

    // The drafts that match the conditions; goods: a draft with a line of it.
    r.add({"D_jxc_BilQuery",
           {{"@cMode", DataType::String, 10},
            {"@lMode", DataType::Integer, 0, ParamDirection::Input, Variant(1)},
            {"@szUID", DataType::String, 50},
            {"@szEID", DataType::String, 50},
            {"@szGID", DataType::String, 50},
            {"@szDID", DataType::String, 50},
            {"@szSID", DataType::String, 50},
            {"@BilType", DataType::String, 255},
            {"@szBillNumber", DataType::String, 50},
            {"@szSummary", DataType::String, 256},
            {"@szComment", DataType::String, 256},
            {"@szBeginDate", DataType::String, 20},
            {"@szEndDate", DataType::String, 20}},
           {},
           [](ProcCall& c) {
               // Mode "Y" hands the whole call to BilQueryPosted, which sets its own result.
               // Everything below applies to drafts only.
               if (UpperCase(procText(c["@cMode"])) == "Y")
                   return BilQueryPosted(c);
               BhWhere w;
               w.record("b.Uid", procText(c["@szUID"]));
               w.record("b.Eid", procText(c["@szEID"]));
               w.record("b.Did", procText(c["@szDID"]));
               w.record("b.Sid", procText(c["@szSID"]));
               const std::string gid = procText(c["@szGID"]);
               // Goods are on the lines, not on the header. Testing with exists instead of a join
               // keeps a draft with two matching lines from being listed twice. The id matches by
               // prefix as in BhWhere::record, so a class of goods works too.
               if (!bhAll(gid)) {
                   w.sql += " and exists (select 1 from d_BakDly l where l.Bilid = b.BilId and left(l.Gid, len(?)) = ?)";
                   w.args.push_back(Variant(gid));
                   w.args.push_back(Variant(gid));
               }
               // A list of bill types ("12,13"); nothing or "0" for every type.
               if (const std::vector<long long> types = BillTypeList(procText(c["@BilType"])); !types.empty())
                   w.sql += " and b.BilType in (" + procPlaceholders(types, w.args) + ")";
               w.contains("b.Number", procText(c["@szBillNumber"]));
               w.contains("b.Summary", procText(c["@szSummary"]));
               w.contains("b.MEMO", procText(c["@szComment"]));
               w.from("b.Date", procText(c["@szBeginDate"]));
               w.to("b.Date", procText(c["@szEndDate"]));
               // Draft = 3 is the fixed first condition, which w.sql needs in front of it.
               c.setResult(c.session().query(std::string(bhDraftColumns) + bhDraftJoins + " where b.Draft = 3" + w.sql +
                                                 " order by b.Date, b.BilId",
                                             w.args));
               return 0;
           },
           true});

    // Drafts whose next unsigned review level the operator signs (graded
    // review, switch 40, on). Level 1 is the maker's; levels 2 to 5 are
    // signed in InputId1 to InputId4, and a bill type with Inputn levels
    // waits for levels 2 to Inputn.
    r.add({"d_MyCheckBil",
           {{"@EId", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               // Switch 40 is read on each call, so a change of it takes effect with the next
               // query.
               const bool graded = procInt(s.scalar("select Stats from d_SystemCon where ConId = 40")) != 0;
               // The level waiting for a signature is the first empty field plus one: with
               // InputId1 filled and InputId2 empty it is 3. When all four are filled it is 6,
               // above the highest level that can be signed. A gap counts as unsigned even if a
               // later field is filled.
               const std::string level =
                   "(case when coalesce(b.InputId1, '') = '' then 2 when coalesce(b.InputId2, '') = '' then 3"
                   " when coalesce(b.InputId3, '') = '' then 4 when coalesce(b.InputId4, '') = '' then 5 else 6 end)";
               // With graded review off, "? = 1" is false and the caller gets an empty list with
               // the usual columns. A type with Inputn 3 is listed at levels 2 and 3; once
               // InputId2 is signed its level is 4 and the draft drops out. A bill type missing
               // from d_Biltype has a null Inputn, so its drafts are not listed. The level
               // expression holds no marks, so only the switch and the operator are passed.
               c.setResult(s.query(std::string(bhDraftColumns) + ", " + level + " as Level" + bhDraftJoins +
                                       " where b.Draft = 3 and ? = 1 and " + level + " <= t.Inputn and exists"
                                       " (select 1 from d_Bilcheck k where k.Biltype = b.BilType and k.Eid = ? and"
                                       " k.Level = " + level + ") order by b.Date, b.BilId",
                                   {Variant(graded ? 1 : 0), Variant(procText(c["@EId"]))}));
               return 0;
           },
           true});

    // Deletes a draft with its lines; -1 for a posted or unknown bill.
    r.add({"d_Jxc_DelDraft",
           {{"@BilID", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(procInt(c["@BilID"]));
               // The state is tested before anything is deleted, because the delete of the lines
               // below has no condition on Draft itself.
               if (procInt(s.scalar("select Draft from d_Bilndx where BilId = ?", {id})) != 3)
                   return -1;
               // Lines first, then the header, so that no line is left pointing to a header that
               // is gone.
               s.exec("delete from d_BakDly where Bilid = ?", {id});
               // Repeats the condition on Draft, so this statement can remove nothing but a draft.
               s.exec("delete from d_Bilndx where BilId = ? and Draft = 3", {id});
               return 0;
           }});

    // Copies a posted bill or a draft into a new draft of @szEid, without
    // review signatures and red marks; -1 when the bill is not found.
    r.add({"d_jxc_CopyToDraft",
           {{"@SourceBilId", DataType::Integer},
            {"@SourceBilType", DataType::Integer},
            {"@Biltype", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@szEid", DataType::String, 50}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant src(procInt(c["@SourceBilId"]));
               // The state read here also decides further down which table the lines are copied
               // from.
               const long long draft = procInt(s.scalar("select Draft from d_Bilndx where BilId = ?", {src}));
               // A bill that does not exist yields neither 2 nor 3 and ends here too, before
               // anything is written.
               if (draft != 2 && draft != 3)
                   return -1;
               // The copy is a bill of its own: made from no order or bill,
               // its post executes nothing of the copied bill's sources.
               const char* const headCols =
                   "BilType, Date, Number, Summary, Uid, Eid, Sid, Sid2, Did, Period,"
                   " GatheringDate, Custom1, Custom2, Custom3, Custom4, Custom5, MEMO, BillType, InvoceAmount, Amount,"
                   " BilAmount";
               // One column list serves both the insert and the select, so the two cannot get out
               // of step. The six columns after it pair with 0, 0, the new operator, 3, 'F' and
               // 'F', in that order. InputId1 to InputId4 are not in the list, so the signatures
               // stay behind and review of the copy starts afresh.
               s.exec(std::string("insert into d_Bilndx (") + headCols +
                          ", SourceBilid, SourceBilType, InputId, Draft, Red, RedOld) select " + headCols +
                          ", 0, 0, ?, 3, 'F', 'F' from d_Bilndx where BilId = ?",
                      {Variant(procText(c["@szEid"])), src});
               // Must be read before the lines are inserted, since each insert can change the last
               // identity.
               const long long id = s.lastIdentity();
               const char* const lineCols =
                   "BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, DID, Custom1, Custom2, Custom3, Custom4,"
                   " Custom5, Block, BlockNo, ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice,"
                   " DiscountAmount, CostAmount, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,"
                   " largess, taxtotal, debit, Lend";
               // Posting overwrites the cost price and cost amount of a posted
               // line with the ones it works out; the copy takes the price
               // typed on it and its amount (the worked-out cost is hidden
               // from operators without 成本查看, a draft's lines are not).
               // A copy executes no order or source: its lines name none.
               if (draft == 2) {
                   // Only the select list is changed; the insert list keeps CostAmount as the
                   // target column, so both still have the same number of columns in the same
                   // order.
                   std::string posted = lineCols;
                   // The search text includes the blank before and the comma after the name. If
                   // CostAmount were moved to the end of the list or to the start without a blank,
                   // find would return npos and replace would throw. A line with EntryCostPrice
                   // 2.5 and Num 4 gets karst_round2(10) as its cost amount.
                   posted.replace(posted.find(" CostAmount,"), std::strlen(" CostAmount,"),
                                  " karst_round2(EntryCostPrice * Num),");
                   // The two zeros of meaning here are the new bill id as a parameter and 0 for
                   // SourceBilCode, followed by the typed price for CostPrice. Inserting in the
                   // order of Rec keeps the lines in their original sequence, because lists sort
                   // by Rec.
                   s.exec(std::string("insert into d_BakDly (Bilid, SourceBilCode, CostPrice, ") + lineCols +
                              ") select ?, 0, EntryCostPrice, " + posted + " from d_BilDetail where Bilid = ? order by Rec",
                          {Variant(id), src});
               }
               else
                   s.exec(std::string("insert into d_BakDly (Bilid, SourceBilCode, CostPrice, ") + lineCols +
                              ") select ?, 0, CostPrice, " + lineCols + " from d_BakDly where Bilid = ? order by Rec",
                          {Variant(id), src});
               // Red is not among the copied columns, so it is set here for all lines at once.
               // Lines carry an empty mark, unlike the header, which uses 'F'.
               s.exec("update d_BakDly set Red = '' where Bilid = ?", {Variant(id)});
               return 0;
           }});

    // 'T' the bill; 'D' every settlement of it, its own payment at posting
    // included, GatherAmount in the bill's own sense.
    r.add({"d_MoneyProcess",
           {{"@cKind", DataType::String, 1}, {"@nBilId", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(procInt(c["@nBilId"]));
               // Any kind other than "T" gives the settlements.
               if (UpperCase(procText(c["@cKind"])) == "T") {
                   c.setResult(s.query("select coalesce(u.FullName, '') as UFullName, b.Number as NUMBER, b.Date as Date,"
                                       " b.Amount as Amount, b.BilType as Biltype, b.Summary as summary"
                                       " from d_Bilndx b left join d_Utype u on u.Id = b.Uid where b.BilId = ?",
                                       {id}));
                   return 0;
               }
               // The type is needed before the query is built, because it changes the query's
               // text.
               const long long type = procInt(s.scalar("select BilType from d_Bilndx where BilId = ?", {id}));
               // For types 3 and 13 the sign is turned round: a stored amount of -200 is shown as
               // 200. The minus is put directly in front of g.Amount; for the other types the text
               // is empty and the amount stays as stored.
               const std::string sign = (type == 3 || type == 13) ? "-" : "";
               // In d_Gathering, GatherBilId is the bill being settled and BilId the bill that
               // settles it. Date, number, summary and red marks therefore come from the settling
               // bill p. Settlements of the same date keep the order of Rec.
               c.setResult(s.query("select p.Date as Date, p.Number as NUMBER, p.Summary as summary, p.Amount as Amount, " +
                                       sign + "g.Amount as GatherAmount, g.BilId as BILID, p.Red as Red, p.RedOld as RedOld"
                                       " from d_Gathering g join d_Bilndx p on p.BilId = g.BilId"
                                       " where g.GatherBilId = ? order by p.Date, g.Rec",
                                   {id}));
               return 0;
           },
           true});

    // The bills the interchange file can carry: posted ones, drafts too on
    // request.
    r.add({"d_DispExport",
           {{"@szBEGINDate", DataType::String, 20},
            {"@szENDDate", DataType::String, 20},
            {"@szBiltype", DataType::String, 20},
            {"@szEID", DataType::String, 50},
            {"@szSummary", DataType::String, 256},
            {"@szUID", DataType::String, 50},
            {"@szSID", DataType::String, 50},
            {"@szDID", DataType::String, 50},
            {"@szDraft", DataType::String, 10},
            {"@szBilId", DataType::String, 20, ParamDirection::Input, Variant(std::string())}},
           {},
           [](ProcCall& c) {
               BhWhere w;
               // One bill alone, as it stands now, when its id is given.
               if (const long long id = StrToInt64Def(procText(c["@szBilId"]), 0); id > 0) {
                   // The id is added to the other conditions and does not replace them: a draft
                   // asked for by its id is still missing unless @szDraft asks for drafts. Text
                   // that is no positive number adds no condition.
                   w.sql += " and b.BilId = ?";
                   w.args.push_back(Variant(id));
               }
               w.from("b.Date", procText(c["@szBEGINDate"]));
               w.to("b.Date", procText(c["@szENDDate"]));
               w.record("b.Eid", procText(c["@szEID"]));
               w.record("b.Uid", procText(c["@szUID"]));
               w.record("b.Sid", procText(c["@szSID"]));
               w.record("b.Did", procText(c["@szDID"]));
               w.contains("b.Summary", procText(c["@szSummary"]));
               // Empty text, 0 or text that is no number leaves all six types in. A type outside
               // the six gives an empty list, because the fixed type condition of the query still
               // applies.
               if (const long long t = StrToInt64Def(procText(c["@szBiltype"]), 0); t > 0) {
                   w.sql += " and b.BilType = ?";
                   w.args.push_back(Variant(t));
               }
               // Upper case lets "t" and "true" pass as well. Whatever is not one of the four
               // accepted words means posted bills only.
               const std::string d = UpperCase(procText(c["@szDraft"]));
               const bool drafts = d == "1" || d == "T" || d == "TRUE" || d == "是";
               // Codes are exported next to the names because an import finds a record only when
               // both match. The second warehouse has its own join, st2, on Sid2. The state
               // condition becomes "in (2)" or "in (2, 3)", and draftNew gives the same state in
               // words.
               c.setResult(c.session().query(
                   "select '' as visible, coalesce(t.Name, '') as BilName, b.Date as DATE, b.Number as NUMBER,"
                   " coalesce(e.FullName, '') as eFullName, coalesce(u.FullName, '') as UFullName,"
                   " coalesce(st.FullName, '') as sFullName, coalesce(st2.FullName, '') as sFullName2,"
                   " coalesce(d.FullName, '') as dFullName, b.Amount as Amount, b.Summary as summary, b.MEMO as memo,"
                   " case when b.Draft = 3 then '是' else '否' end as draftNew, b.Red as Red, b.RedOld as RedOld,"
                   " coalesce(e.PersonCode, '') as ePersonCode, coalesce(u.PersonCode, '') as UPersonCode,"
                   " coalesce(st.PersonCode, '') as sPersonCode, coalesce(st2.PersonCode, '') as sPersonCode2,"
                   " coalesce(d.PersonCode, '') as dPersonCode, b.Draft as draft, b.BilType as BilType,"
                   " b.BilId as BilId, b.GatheringDate as GatheringDate"
                   " from d_Bilndx b left join d_Utype u on u.Id = b.Uid left join d_Stock st on st.Id = b.Sid"
                   " left join d_Stock st2 on st2.Id = b.Sid2 left join d_Employee e on e.Id = b.Eid"
                   " left join d_Department d on d.Id = b.Did left join d_Biltype t on t.Biltype = b.BilType"
                   " where b.BilType in (2, 3, 4, 12, 13, 14) and b.Draft in (2" +
                       std::string(drafts ? ", 3" : "") + ")" + w.sql + " order by b.Date, b.BilId",
                   w.args));
               return 0;
           },
           true});

    // The goods lines of one bill, posted or draft.
    r.add({"d_GetDispExport",
           {{"@szBiltype", DataType::String, 20}, {"@szBilid", DataType::String, 20}, {"@szdraft", DataType::String, 10}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(StrToInt64Def(procText(c["@szBilid"]), 0));
               // The line table follows from the bill's present state and not from the caller's
               // @szdraft, so a draft posted after the list was opened is still read from the
               // right table.
               const bool posted = procInt(s.scalar("select Draft from d_Bilndx where BilId = ?", {id})) == 2;
               // InputCode and InputName hold the warehouse of the line, not an operator. The
               // condition on Gid leaves out the account lines, which d_GetExportAccount returns.
               c.setResult(s.query(
                   std::string("select coalesce(g.PersonCode, '') as PersonCode, coalesce(g.FullName, '') as FullName,"
                               " l.Price as price, l.Num as NUM, l.Amount as Amount, l.Discount as discount,"
                               " l.DiscountPrice as DiscountPrice, l.DiscountAmount as discountAmount, l.Tax as tax,"
                               " l.TaxPrice as TaxPrice, l.TaxAmount as TaxAmount, l.Memo as Memo, l.ProDate as ProDate,"
                               " l.Block as Block, l.taxtotal as taxtotal, l.InvoceAmount as InvoceAmount,"
                               " l.largess as largess, coalesce(st.PersonCode, '') as InputCode,"
                               " coalesce(st.FullName, '') as InputName, l.Kind as Kind from ") +
                       (posted ? "d_BilDetail" : "d_BakDly") +
                       " l left join d_Goods g on g.Id = l.Gid left join d_Stock st on st.Id = l.Sid"
                       " where l.Bilid = ? and l.Gid <> '' order by l.Rec",
                   {id}));
               return 0;
           },
           true});

    // The account lines of one bill; Type 1 an expense account.
    r.add({"d_GetExportAccount",
           {{"@szBilid", DataType::String, 20}, {"@szdraft", DataType::String, 10}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(StrToInt64Def(procText(c["@szBilid"]), 0));
               // As in d_GetDispExport, the stored state picks the table.
               const bool posted = procInt(s.scalar("select Draft from d_Bilndx where BilId = ?", {id})) == 2;
               // An account counts as an expense by the start of its id: '000040000500002' gives
               // Type 1, '0000100001' gives 0. Goods lines can have a Bid too, so it is the empty
               // Gid that marks a line as an account line.
               c.setResult(s.query(std::string("select coalesce(a.PersonCode, '') as PersonCode,"
                                               " coalesce(a.FullName, '') as FullName, l.Amount as Amount,"
                                               " case when left(l.Bid, 10) = '0000400005' then 1 else 0 end as Type"
                                               " from ") +
                                       (posted ? "d_BilDetail" : "d_BakDly") +
                                       " l left join d_Bursary a on a.Id = l.Bid where l.Bilid = ? and l.Gid = ''"
                                       " and l.Bid <> '' order by l.Rec",
                                   {id}));
               return 0;
           },
           true});

    // 1 when no record of the kind (@szMode: 1 bill type by name, 2
    // partner, 3 employee, 4 and 5 warehouse, 6 department, 7 goods, 8
    // account) has that code and full name. Mode 1 also returns the bill
    // type's number as a row (Biltype, 0 for a type the file cannot carry).
    r.add({"d_ImportDataCheck",
           {{"@szPersonCode", DataType::String, 0}, {"@szFullName", DataType::String, 0}, {"@szMode", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const int mode = static_cast<int>(procInt(c["@szMode"]));
               // Mode 1 is handled apart because bill types are found by name only and the caller
               // also needs the number.
               if (mode == 1) {
                   const long long t = bhBillTypeOfName(s, procText(c["@szFullName"]));
                   // The row is returned even when the type is 0, so the caller can always read
                   // Biltype.
                   c.setResult(s.query("select ? as Biltype", {Variant(t)}));
                   // The result is 0 for found and 1 for missing, the reverse of a truth value.
                   return t > 0 ? 0 : 1;
               }
               // Unlike the optional records of d_ImportBil, an empty name is looked up here like
               // any other.
               return bhResolve(s, mode, procText(c["@szPersonCode"]), procText(c["@szFullName"])).empty() ? 1 : 0;
           },
           true});

    // Writes an imported bill header as a draft; the new bill id, or -1
    // when the type, a named record, the date or the amount is not valid.
    r.add({"d_ImportBil",
           {{"@szBilName", DataType::String, 50},
            {"@szUPersonCode", DataType::String, 0},
            {"@szUFullName", DataType::String, 0},
            {"@szEPersonCode", DataType::String, 0},
            {"@szEFullName", DataType::String, 0},
            {"@szSOPersonCode", DataType::String, 0},
            {"@szSOFullName", DataType::String, 0},
            {"@szSIPersonCode", DataType::String, 0},
            {"@szSIFullName", DataType::String, 0},
            {"@szDPersonCode", DataType::String, 0},
            {"@szDFullName", DataType::String, 0},
            {"@szNumber", DataType::String, 50},
            {"@szDate", DataType::String, 20},
            {"@szSummary", DataType::String, 256},
            {"@szperiod", DataType::Integer},
            {"@szmemo", DataType::String, 256},
            {"@GatheringDate", DataType::String, 20},
            {"@szInputID", DataType::String, 50},
            {"@szAmount", DataType::String, 40}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               // The type is settled first; without one the import can carry, nothing else is
               // looked at.
               const long long type = bhBillTypeOfName(s, procText(c["@szBilName"]));
               if (type == 0)
                   return -1;
               std::string uid, eid, sid, sid2, did;
               // An omitted record leaves its id empty and is accepted, a named one that is not
               // found refuses the whole bill. The tests stop at the first failure, and nothing
               // has been written by then.
               if (!bhOptional(s, 2, procText(c["@szUPersonCode"]), procText(c["@szUFullName"]), uid) ||
                   !bhOptional(s, 3, procText(c["@szEPersonCode"]), procText(c["@szEFullName"]), eid) ||
                   !bhOptional(s, 4, procText(c["@szSOPersonCode"]), procText(c["@szSOFullName"]), sid) ||
                   !bhOptional(s, 5, procText(c["@szSIPersonCode"]), procText(c["@szSIFullName"]), sid2) ||
                   !bhOptional(s, 6, procText(c["@szDPersonCode"]), procText(c["@szDFullName"]), did))
                   return -1;
               // An empty result stands for a date that is not valid, which is refused below; the
               // bill date is required.
               const std::string date = NormalBillDate(procText(c["@szDate"]));
               // The settlement date may be left out, so it is only normalised when there is text.
               std::string gathering = procText(c["@GatheringDate"]);
               if (!gathering.empty())
                   gathering = NormalBillDate(gathering);
               // An empty gathering has two meanings: none was given, which is fine, or the given
               // text was no valid date. Only the parameter itself tells them apart, hence the
               // second look at it.
               if (date.empty() || (gathering.empty() && !procText(c["@GatheringDate"]).empty()))
                   return -1;
               double amount = 0;
               // A blank amount passes as 0.
               if (!bhParseNumber(procText(c["@szAmount"]), amount))
                   return -1;
               const long long id = bhWriteHeld(s, "d_Bilndx", "BilId", [&] {
                   // Draft is the literal 3 between InputId and Amount, so there are fourteen
                   // marks and values for fifteen columns. A new column has to go into the same
                   // place in all three lists.
                   s.exec("insert into d_Bilndx (BilType, Date, Number, Summary, Uid, Eid, Sid, Sid2, Did, Period,"
                          " GatheringDate, MEMO, InputId, Draft, Amount) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 3, ?)",
                          {Variant(type), Variant(date), Variant(procText(c["@szNumber"])), Variant(procText(c["@szSummary"])),
                           Variant(uid), Variant(eid), Variant(sid), Variant(sid2), Variant(did), Variant(procInt(c["@szperiod"])),
                           Variant(gathering), Variant(procText(c["@szmemo"])), Variant(procText(c["@szInputID"])), Variant(amount)});
                   return static_cast<long long>(s.lastIdentity());
               });
               // bhWriteHeld answers 0 for a refused header, which becomes -1 here. The positive
               // id is what the line procedures take as @BilId.
               return id > 0 ? static_cast<int>(id) : -1;
           },
           false,
           true});

    // Writes a goods line of an imported draft; 1, or -1 when the draft,
    // the goods, the line warehouse or a number is not valid.
    r.add({"d_Importdetail",
           {{"@BilId", DataType::Integer},
            {"@szBilNumber", DataType::String, 50},
            {"@szGPersonCode", DataType::String, 0},
            {"@szGFullName", DataType::String, 0},
            {"@szsum", DataType::String, 40},
            {"@szPrice", DataType::String, 40},
            {"@szAmount", DataType::String, 40},
            {"@szDiscount", DataType::String, 40},
            {"@szDiscountPrice", DataType::String, 40},
            {"@szDiscountAmount", DataType::String, 40},
            {"@szTax", DataType::String, 40},
            {"@szTaxPrice", DataType::String, 40},
            {"@szTaxAmount", DataType::String, 40},
            {"@szperiod", DataType::Integer},
            {"@szkind", DataType::String, 10},
            {"@szmemo", DataType::String, 256},
            {"@szProDate", DataType::String, 20},
            {"@szBlock", DataType::String, 50},
            {"@sztaxtotal", DataType::String, 40},
            {"@szInvoceAmount", DataType::String, 40},
            {"@szlargess", DataType::String, 10},
            {"@szgSPersonCode", DataType::String, 0},
            {"@szgSFullname", DataType::String, 0}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(procInt(c["@BilId"]));
               // The columns are used by position below, from 0 for BilType to 7 for Period, so
               // their order must not change on its own. Asking for Draft = 3 keeps lines from
               // being added to a posted bill.
               const ResultSet h = s.query("select BilType, Date, Uid, Eid, Sid, Sid2, Did, Period from d_Bilndx"
                                           " where BilId = ? and Draft = 3",
                                           {id});
               if (h.empty())
                   return -1;
               // The goods are required, so the strict lookup is used: an empty name refuses the
               // line.
               const std::string gid = bhResolve(s, 7, procText(c["@szGPersonCode"]), procText(c["@szGFullName"]));
               if (gid.empty())
                   return -1;
               std::string sid;
               // A warehouse that is named but not found refuses the line; it does not fall back
               // to the header's.
               if (!bhOptional(s, 4, procText(c["@szgSPersonCode"]), procText(c["@szgSFullname"]), sid))
                   return -1;
               // No warehouse on the line means the header's Sid, which may itself be empty.
               if (sid.empty())
                   sid = procText(h.rows[0][4]);
               double v[11];
               // The order here fixes the meaning of v: v[0] is the quantity, v[1] the price, and
               // so on to v[10], the invoice amount. The insert below passes them in the same
               // order.
               const char* names[11] = {"@szsum", "@szPrice", "@szAmount", "@szDiscount", "@szDiscountPrice",
                                        "@szDiscountAmount", "@szTax", "@szTaxPrice", "@szTaxAmount", "@sztaxtotal",
                                        "@szInvoceAmount"};
               // All eleven are tested before anything is written. Blank ones count as 0, and a
               // single bad one refuses the line.
               for (int i = 0; i < 11; ++i)
                   if (!bhParseNumber(procText(c[names[i]]), v[i]))
                       return -1;
               const std::string largess = procText(c["@szlargess"]);
               // Text that is no number gives 1, and the insert also turns 0 and negative values
               // into 1.
               const long long kind = StrToInt64Def(procText(c["@szkind"]), 1);
               // The row to delete on refusal is found by Rec, the key of d_BakDly, so a bad line
               // does not touch the others of the bill.
               const long long held = bhWriteHeld(s, "d_BakDly", "Rec", [&] {
                   // Date, period, partner, employee and department come from the header row and
                   // not from the file, so a line agrees with its header. Bid is the same fixed
                   // account id for every imported goods line. Any largess text other than "1" or
                   // "是" is stored as 0.
                   s.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Sid2, Gid, DID, Num, Price,"
                          " Amount, Discount, DiscountPrice, DiscountAmount, Tax, TaxPrice, TaxAmount, taxtotal, InvoceAmount,"
                          " Kind, Memo, ProDate, Block, largess) values (?, ?, ?, ?, '0000100001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                          " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {id, h.rows[0][0], h.rows[0][1], h.rows[0][7], h.rows[0][2], h.rows[0][3], Variant(sid), h.rows[0][5],
                           Variant(gid), h.rows[0][6], Variant(v[0]), Variant(v[1]), Variant(v[2]), Variant(v[3]),
                           Variant(v[4]), Variant(v[5]), Variant(v[6]), Variant(v[7]), Variant(v[8]), Variant(v[9]),
                           Variant(v[10]), Variant(kind > 0 ? kind : 1LL), Variant(procText(c["@szmemo"])),
                           Variant(procText(c["@szProDate"])), Variant(procText(c["@szBlock"])),
                           Variant(largess == "1" || largess == "是" ? 1 : 0)});
                   // Answers the bill and not the new line, because CheckBillValues expects a bill
                   // id.
                   return id.toInt64();
               });
               return held > 0 ? 1 : -1;
           },
           false,
           true});

    // Writes an account line of an imported draft; 1, or -1 when the
    // draft or the account is unknown or the amount is not a number of
    // zero or more.
    r.add({"d_ImportBilAccount",
           {{"@BilId", DataType::Integer},
            {"@szBPersonCode", DataType::String, 0},
            {"@szBFullName", DataType::String, 0},
            {"@szAmount", DataType::String, 40}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const Variant id(procInt(c["@BilId"]));
               // Sid2 is not read here, so Did is column 5 and Period column 6, one place earlier
               // than in d_Importdetail. Positions cannot be copied from one procedure to the
               // other.
               const ResultSet h = s.query("select BilType, Date, Uid, Eid, Sid, Did, Period from d_Bilndx"
                                           " where BilId = ? and Draft = 3",
                                           {id});
               if (h.empty())
                   return -1;
               const std::string bid = bhResolve(s, 8, procText(c["@szBPersonCode"]), procText(c["@szBFullName"]));
               double amount = 0;
               // The account is required. Blank text and 0 are accepted as an amount, but a
               // negative one is refused, a test that d_Importdetail does not make itself.
               if (bid.empty() || !bhParseNumber(procText(c["@szAmount"]), amount) || amount < 0)
                   return -1;
               const long long held = bhWriteHeld(s, "d_BakDly", "Rec", [&] {
                   // Gid is not given and is left to the column's default, as are the quantity and
                   // price columns. The Bid found above is what makes this a line of that account.
                   s.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, DID, Amount)"
                          " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {id, h.rows[0][0], h.rows[0][1], h.rows[0][6], Variant(bid), h.rows[0][2], h.rows[0][3],
                           h.rows[0][4], h.rows[0][5], Variant(amount)});
                   return id.toInt64();
               });
               return held > 0 ? 1 : -1;
           },
           false,
           true});
}

namespace {
// Runs while the program starts, before the procedures can be called, and puts them into the
// global registry. The value itself is not read; the variable exists so that its initialiser runs.
// It stands after bhDraftColumns, which is therefore already built.
const bool bhRegistered = [] {
    RegisterBillHelperProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
