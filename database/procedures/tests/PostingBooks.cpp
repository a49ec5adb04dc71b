/*
 * Gives each test its own SQLite account database, writes bills into it through the stored
 * procedures, and cross-checks the tables afterwards. Posting runs in one transaction: begin,
 * insert the staged header and lines, call "D_createbill", then commit on code 0 or roll back on
 * another code. Drafts split that path in two, with a commit between staging and posting. The free
 * helpers work on the same session as the Books object they are given, so they see what it has
 * posted. The checkers return a text of differences, which is empty when the books agree.
 */
#include "PostingBooks.h"

#include "database/procedures/BillValueCheck.h"
#include "database/tests/TemplateFixture.h"
#include "platform/core/Format.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace karst::sql;

namespace postingtest {

// The file must be copied before the session opens it, and the session must be open before
// PrepareBooks runs on it. The year is kept because date() needs it to complete "mm-dd" dates.
Books::Books(int costmode, bool negativeStock)
{
    // The counter is shared by the whole process, so several Books alive at once get different
    // files: the first opens books1.db, the second books2.db. A file left under the same name is
    // overwritten by the copy.
    static std::atomic<int> seq{0};
    file_ = (karst::database::test::TempDir() / ("books" + std::to_string(++seq) + ".db")).string();
    std::filesystem::copy_file(karst::database::test::EmptyTemplate(), file_,
                               std::filesystem::copy_options::overwrite_existing);
    session_ = Session::openFile(file_);
    year = PrepareBooks(*session_, costmode, negativeStock);
}

// Works on a session that is already open and starts no transaction of its own. The settings are
// changed with updates, so their rows have to exist in the template: an update that matches no row
// changes nothing and raises no error.
int PrepareBooks(Session& x, int costmode, bool negativeStock)
{
    const int year = static_cast<int>(x.scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toInt64());
    x.exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    x.exec("update d_SystemData set SValue = '1' where SName = 'Period'");
    // Bound as text like the other SValue settings; Invariants reads it back as a number to decide
    // whether layers must add up to the stock.
    x.exec("update d_SystemData set SValue = ? where SName = 'costmode'", {Variant(std::to_string(costmode))});
    x.exec("update d_SystemCon set Stats = ? where ConId = 14", {Variant(negativeStock ? 1 : 0)});
    // The second value is the CostKind, turned into a number on insert. Invariants expects layers
    // for kinds 1 to 3, so G2, G3 and G4 are held to that check while G1 and G5 are not.
    const char* goods[][2] = {{"G1", "0"}, {"G2", "1"}, {"G3", "2"}, {"G4", "3"}, {"G5", "0"}};
    // Incremented before use, so the goods get Rec 9001 to 9005. GX takes 9100, which leaves room
    // for more goods in the list before the numbers meet.
    int rec = 9000;
    for (auto& g : goods)
        x.exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName, CostKind) values (?, '00000', ?, 0, ?, ?, ?)",
               {Variant(g[0]), Variant(++rec), Variant(g[0]), Variant(std::string("goods ") + g[0]), Variant(std::stoi(g[1]))});
    // The row exists but is marked deleted, so a test can name a goods that is present in the
    // table and yet gone.
    x.exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName, deleted) values ('GX', '00000', 9100, 0, 'GX', 'gone', 1)");
    for (const char* u : {"S1", "S2", "C1", "C2"})
        x.exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values (?, '00000', 0, ?, ?)",
               {Variant(u), Variant(u), Variant(u)});
    for (const char* w : {"W1", "W2"})
        x.exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values (?, '00000', 0, ?, ?)",
               {Variant(w), Variant(w), Variant(w)});
    return year;
}

// The session is closed first because members are destroyed only after this body, and an open
// database file cannot be deleted on Windows. SQLite may leave "-wal" and "-shm" files beside the
// database, so these go too. The error_code overload reports a missing file without throwing,
// which a destructor must not do.
Books::~Books()
{
    session_.reset();
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    std::filesystem::remove(file_ + "-wal", ec);
    std::filesystem::remove(file_ + "-shm", ec);
}

// The length alone decides: with year 2024, "03-15" becomes "2024-03-15", while a text of another
// length, such as a full date or an empty one, is returned as it came.
std::string Books::date(const std::string& mmdd) const
{
    return mmdd.size() == 5 ? std::to_string(year) + "-" + mmdd : mmdd;
}

// Each bill is posted in its own transaction, so a refusal leaves the earlier bills posted. Ids
// are appended without clearing the vector, so a caller that reuses it keeps the old ones in
// front.
int Books::postEach(const std::vector<std::pair<BillHead, std::vector<BillLine>>>& bills, std::vector<long long>& ids)
{
    for (const auto& [h, lines] : bills) {
        long long id = 0;
        if (const int rc = post(h, lines, &id))
            return rc;
        ids.push_back(id);
    }
    return 0;
}

// The caller must have begun a transaction, since header and lines belong together and nothing is
// committed here. The header goes in with Draft 3, whereas the line cost check in Invariants reads
// bills with Draft 2. For types 2, 3, 12 and 13 a zero header amount is replaced once the lines
// are in: goods of 100 with a discount line of 10 give 90, and a discount larger than the goods
// gives 0.
long long Books::stage(const BillHead& h, const std::vector<BillLine>& lines)
{
    Session& x = *session_;
    const std::string d = date(h.date);
    x.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Sid2, Period, SourceBilType, Draft, Amount, MEMO)"
           " values (?,?,?,?,?,?,1,?,3,?,?)",
           {Variant(h.type), Variant(d), Variant(h.number.empty() ? "N" : h.number), Variant(h.uid), Variant(h.sid),
            Variant(h.sid2), Variant(h.sourceType), Variant(h.amount), Variant(h.memo)});
    // Has to be read before the lines are inserted, because their inserts can replace the last
    // identity. Every line refers to the header through this id.
    const long long bil = x.lastIdentity();
    for (const BillLine& l : lines) {
        // Zero means not given, so the amount is worked out and rounded to cents: 3 x 0.333 =
        // 0.999 becomes 1.00. An amount of zero can therefore only be staged when num x price
        // rounds to zero.
        const double amount = l.amount != 0 ? l.amount : std::round(l.num * l.price * 100) / 100;
        // An empty gid makes an account line: it takes its own bid and leaves both warehouses
        // empty. A goods line gets the fixed stock account whatever its bid says, and falls back
        // to the header's warehouse when it names none. Ten pieces at 10 with discount 0.9 are
        // staged as Amount 100, DiscountPrice 9 and DiscountAmount 90.
        x.exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Sid, Sid2, Gid, Block, BlockNo, Num, Price,"
               " Amount, Discount, DiscountPrice, DiscountAmount, CostPrice, CostAmount, TaxAmount, Kind, SourceBilCode, largess)"
               " values (?,?,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {Variant(bil), Variant(h.type), Variant(d), Variant(l.gid.empty() ? l.bid : std::string("0000100001")),
                Variant(h.uid), Variant(l.gid.empty() ? std::string() : (l.sid.empty() ? h.sid : l.sid)),
                Variant(l.gid.empty() ? std::string() : h.sid2), Variant(l.gid), Variant(l.block), Variant(l.blockNo),
                Variant(l.num), Variant(l.price), Variant(amount), Variant(l.discount), Variant(l.price * l.discount),
                Variant(l.discount == 1 ? amount : std::round(amount * l.discount * 100) / 100),
                Variant(l.costPrice), Variant(std::round(l.costPrice * l.num * 100) / 100), Variant(amount),
                Variant(l.kind), Variant(l.source), Variant(l.largess)});
    }
    // A purchase or sale left without a total takes the one its window
    // writes: its goods lines with tax less the discount line.
    if (h.amount == 0 && (h.type == 2 || h.type == 3 || h.type == 12 || h.type == 13))
        x.exec("update d_Bilndx set Amount = round(max(0, (select coalesce(sum(TaxAmount), 0) from d_BakDly where Bilid = ?1"
               " and Gid <> '') - (select coalesce(sum(Amount), 0) from d_BakDly where Bilid = ?1 and Gid = ''"
               " and Bid <> '' and Bid like ?2)), 2) where BilId = ?1",
               {Variant(bil), Variant(karst::database::DiscountAccountPattern(x))});
    return bil;
}

// Ends the caller's transaction on both outcomes, so a caller must not roll back after a nonzero
// code. If the procedure call throws, the transaction is still open and the caller's catch block
// rolls it back.
int Books::postStaged(long long bil, std::string* namedGid)
{
    Session& x = *session_;
    ProcResult r = x.callProcedure("D_createbill;1", {{"@nBilID", Variant(bil)}, {"@szGIDo", Variant("")},
                                                      {"@szUIDo", Variant("")}, {"@szBIDo", Variant("")},
                                                      {"@szSIDo", Variant("")}});
    // Filled in before the outcome is looked at, so the caller gets the goods id on a refusal as
    // well; a null or empty value becomes "".
    if (namedGid)
        *namedGid = r.param("@szGIDo").isEmptyOrNull() ? "" : r.param("@szGIDo").toString();
    if (r.returnValue != 0) {
        x.rollback();
        return r.returnValue;
    }
    x.commit();
    return 0;
}

// `id` is written only after a successful post, so after a refusal it still holds what the caller
// put there. A refusal also removes the staged rows, as they belong to the same transaction.
int Books::post(const BillHead& h, const std::vector<BillLine>& lines, long long* id, std::string* namedGid)
{
    Session& x = *session_;
    x.begin();
    try {
        const long long bil = stage(h, lines);
        // No rollback is needed on this return, because postStaged has already done it.
        if (const int rc = postStaged(bil, namedGid))
            return rc;
        if (id)
            *id = bil;
        return 0;
    } catch (...) {
        x.rollback();
        throw;
    }
}

// Commits straight after staging without calling the procedure. The returned id is what
// postDraft() expects.
long long Books::draft(const BillHead& h, const std::vector<BillLine>& lines)
{
    Session& x = *session_;
    x.begin();
    try {
        const long long bil = stage(h, lines);
        x.commit();
        return bil;
    } catch (...) {
        x.rollback();
        throw;
    }
}

// The draft was committed earlier by draft(), so a refusal here undoes the posting attempt and
// leaves the draft's rows in place.
int Books::postDraft(long long id, std::string* namedGid)
{
    Session& x = *session_;
    x.begin();
    try {
        return postStaged(id, namedGid);
    } catch (...) {
        x.rollback();
        throw;
    }
}

int Books::reverse(long long id, const std::string& mmdd, long long* redId)
{
    Session& x = *session_;
    x.begin();
    ProcResult r = x.callProcedure("D_CreateRedBil;1", {{"@date", Variant(date(mmdd))}, {"@nBilID", Variant(id)},
                                                        {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}});
    if (r.returnValue != 0) {
        x.rollback();
        return r.returnValue;
    }
    x.commit();
    // The id of the reversing bill is read from the RedBilId of the original bill's row, so this
    // lookup uses the original id.
    if (redId)
        *redId = x.scalar("select RedBilId from d_Bilndx where BilId = ?", {Variant(id)}).toInt64();
    return 0;
}

// A query that gives null, such as a sum over no rows, reads as 0, so callers cannot tell "no
// rows" from a true zero.
double Books::real(const std::string& sql, const std::vector<Variant>& args)
{
    const Variant v = session_->scalar(sql, args);
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}

// Reads any whole-number scalar, not just a count(*), with null taken as 0.
long long Books::count(const std::string& sql, const std::vector<Variant>& args)
{
    const Variant v = session_->scalar(sql, args);
    return v.isEmptyOrNull() ? 0 : v.toInt64();
}

// Sums the rows, so a goods that was never in the warehouse gives 0.
double stockNum(Books& b, const std::string& gid, const std::string& sid)
{
    return b.real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
}

double stockValue(Books& b, const std::string& gid, const std::string& sid)
{
    return b.real("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = ? and SId = ?", {Variant(gid), Variant(sid)});
}

std::string openLayers(Books& b, const std::string& gid, const std::string& sid)
{
    std::string out;
    for (const auto& r : b.s().query("select Num, Price, Block from d_StockBatch where Gid = ? and Sid = ?"
                                     " and abs(Num) > 0.0000001 order by Date, Rec",
                                     {Variant(gid), Variant(sid)})
                             .rows) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g@%.2f", r[0].toDouble(), r[1].toDouble());
        out += (out.empty() ? "" : " ") + std::string(buf) + "/" + r[2].toString();
    }
    return out;
}

// Reads d_BilDetail, so lines still staged in d_BakDly do not count. Account lines have an empty
// Gid and are left out.
double goodsCost(Books& b, long long bil)
{
    return b.real("select coalesce(sum(CostAmount), 0) from d_BilDetail where Bilid = ? and Gid <> ''", {Variant(bil)});
}

// Unlike Books::reverse, this hands back the procedure's message along with the code. The result
// is held in a local, so the message can still be read after the rollback.
std::pair<int, std::string> reverseAsTheWindowDoes(Books& b, long long bil, const std::string& mmdd)
{
    b.s().begin();
    const ProcResult r =
        b.s().callProcedure("D_CreateRedBil;1", {{"@date", Variant(b.date(mmdd))}, {"@nBilID", Variant(bil)},
                                                 {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}});
    if (r.returnValue == 0)
        b.s().commit();
    else
        b.s().rollback();
    return {r.returnValue, r.param("@Msg").toString()};
}

// Runs without begin or commit here, and passes the bill id as text.
int VoucherOf(Books& b, long long bill)
{
    return b.s()
        .callProcedure("D_Cw_CreateAccount;1", {{"@nBilID", Variant(std::to_string(bill))}, {"@szBIDo", Variant("")}})
        .returnValue;
}

// Accounts are matched by prefix, so a root also takes in the accounts whose ids begin with it.
// Accounts that normally stand in credit come out negative.
double LedgerNet(Books& b, const std::string& root)
{
    return b.real("select coalesce(sum(debit - lend), 0) from d_cw_Account a join d_CW_Bilndx v on v.BilId = a.BilId"
                  " where v.draft = 2 and a.BId like ? || '%'",
                  {Variant(root)});
}

std::string LedgerAgainstBooks(Books& b)
{
    std::string out;
    // Differences below half a cent pass: 100.004 against 100 is accepted, 100.01 is reported.
    // Each failure is appended, so one run shows all the mismatches.
    auto check = [&](const char* what, double got, double want) {
        if (std::fabs(got - want) >= 0.005)
            out += std::string(what) + " " + std::to_string(got) + " vs " + std::to_string(want) + "; ";
    };
    // Taken over all accounts together, so debits and credits must cancel to zero.
    check("trial balance", b.real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx v"
                                  " on v.BilId = a.BilId where v.draft = 2"),
          0);
    check("stock", LedgerNet(b, "0000100001"), b.real("select coalesce(sum(Amount), 0) from d_stockGoods"));
    check("consigned out", LedgerNet(b, "0000100019"),
          b.real("select coalesce(sum(CostAmount), 0) from d_Commission where Type = 2"));
    check("receivable", LedgerNet(b, "0000100005"), b.real("select coalesce(sum(YSamount), 0) from d_Utype"));
    // The sign is turned because a payable stands in credit: 500 on the lend side gives a net of
    // -500, to be compared with a YFamount of 500.
    check("payable", -LedgerNet(b, "0000200001"), b.real("select coalesce(sum(YFamount), 0) from d_Utype"));
    return out + b.invariants();
}

// Compare the text taken before an action with the one taken after it. It holds row counts and a
// few totals, so a change that keeps these, such as an edited memo, does not show.
std::string Fingerprint(karst::sql::Session& s)
{
    // Needed for the sums written without coalesce, which are null when the table has no rows.
    auto real = [&](const char* sql) {
        const Variant v = s.scalar(sql);
        return v.isEmptyOrNull() ? 0.0 : v.toDouble();
    };
    std::ostringstream o;
    for (const char* t : {"d_Bilndx", "d_BakDly", "d_BilDetail", "d_StockMove", "d_StockBatch", "d_stockGoods", "d_ArapMove",
                          "d_Gathering", "d_Commission", "d_CommissionMove", "d_Price", "d_Order", "d_OrderDetail"})
        o << t << ":" << s.scalar(std::string("select count(*) from ") + t).toInt64() << " ";
    o << "q:" << real("select coalesce(sum(Num), 0) from d_stockGoods") << " v:"
      << real("select coalesce(sum(Amount), 0) from d_stockGoods") << " ys:" << real("select sum(YSamount) from d_Utype")
      << " yf:" << real("select sum(YFamount) from d_Utype") << " b:" << real("select coalesce(sum(Num), 0) from d_StockBatch")
      << " to:" << real("select coalesce(sum(ToNum), 0) from d_BilDetail");
    return o.str();
}

std::string Books::fingerprint() { return Fingerprint(*session_); }

std::string Books::invariants()
{
    return Invariants(*session_);
}

// Only reads, and runs every check even after one has failed. Quantities may differ by 1e-6 and
// money by 0.005, enough for floating-point residue but less than a cent.
std::string Invariants(Session& s)
{
    auto count = [&s](const std::string& sql) {
        const Variant v = s.scalar(sql);
        return v.isEmptyOrNull() ? 0LL : v.toInt64();
    };
    std::ostringstream o;
    // Starts from the stock rows; one without movements is compared with 0, so it must be empty
    // itself.
    const ResultSet st = s.query(
        "select g.Gid, g.SId, g.Num, g.Amount, coalesce((select sum(m.Num) from d_StockMove m where m.Gid = g.Gid and m.Sid = g.SId), 0),"
        " coalesce((select sum(m.Amount) from d_StockMove m where m.Gid = g.Gid and m.Sid = g.SId), 0) from d_stockGoods g");
    for (const auto& r : st.rows)
        if (std::fabs(r[2].toDouble() - r[4].toDouble()) > 1e-6 || std::fabs(r[3].toDouble() - r[5].toDouble()) > 0.005)
            o << "stock " << r[0].toString() << "/" << r[1].toString() << " " << r[2].toDouble() << "/" << r[3].toDouble()
              << " vs moves " << r[4].toDouble() << "/" << r[5].toDouble() << "; ";
    // Movements are tied to their layer by BatchRec, and what remains in a layer must equal their
    // signed sum.
    const ResultSet lay = s.query(
        "select b.Rec, b.Num, coalesce((select sum(m.Num) from d_StockMove m where m.BatchRec = b.Rec), 0) from d_StockBatch b");
    for (const auto& r : lay.rows)
        if (std::fabs(r[1].toDouble() - r[2].toDouble()) > 1e-6)
            o << "layer " << r[0].toString() << " " << r[1].toDouble() << " vs " << r[2].toDouble() << "; ";
    const ResultSet lsum = s.query(
        "select g.Gid, g.SId, g.Num, coalesce((select sum(b.Num) from d_StockBatch b where b.Gid = g.Gid and b.Sid = g.SId), 0)"
        " from d_stockGoods g join d_Goods x on x.Id = g.Gid where x.CostKind in (1, 2, 3)");
    const long long mode = count("select SValue from d_SystemData where SName = 'costmode'");
    // The goods' own cost kinds apply in mode 4, so only then must the layers add up to the stock.
    // Layers of 10 and 5 against a stock of 12 are reported as 15 vs 12.
    if (mode == 4)
        for (const auto& r : lsum.rows)
            if (std::fabs(r[2].toDouble() - r[3].toDouble()) > 1e-6)
                o << "layers of " << r[0].toString() << "/" << r[1].toString() << " " << r[3].toDouble() << " vs stock "
                  << r[2].toDouble() << "; ";
    const ResultSet ar = s.query(
        "select u.Id, u.YSamount, u.YFamount, coalesce((select sum(a.YSAmount) from d_ArapMove a where a.Uid = u.Id), 0),"
        " coalesce((select sum(a.YFAmount) from d_ArapMove a where a.Uid = u.Id), 0) from d_Utype u");
    for (const auto& r : ar.rows)
        if (std::fabs(r[1].toDouble() - r[3].toDouble()) > 0.005 || std::fabs(r[2].toDouble() - r[4].toDouble()) > 0.005)
            o << "partner " << r[0].toString() << "; ";
    // What is held on consignment, per side, partner and goods, is the
    // opening and the movements since.
    const ResultSet held = s.query(
        "select c.Type, c.Uid, c.Gid, c.Num - c.IniNum - coalesce(sum(m.Num), 0), c.Amount - c.IniAmount - coalesce(sum(m.Amount), 0),"
        " c.CostAmount - c.IniCostAmount - coalesce(sum(m.CostAmount), 0) from d_Commission c left join d_CommissionMove m"
        " on m.Type = c.Type and m.Uid = c.Uid and m.Gid = c.Gid group by c.Type, c.Uid, c.Gid");
    // The query has already subtracted opening and movements, so each figure should be zero: held
    // 6, opening 10, movements -4 gives 6 - 10 + 4 = 0.
    for (const auto& r : held.rows)
        if (std::fabs(r[3].toDouble()) > 1e-6 || std::fabs(r[4].toDouble()) > 0.005 || std::fabs(r[5].toDouble()) > 0.005)
            o << "consigned " << r[0].toString() << "/" << r[1].toString() << "/" << r[2].toString() << " off its movements by "
              << r[3].toDouble() << "/" << r[4].toDouble() << "/" << r[5].toDouble() << "; ";
    // The query above starts from d_Commission and would miss movements with no row there, so they
    // are counted separately.
    const long long strayMoves = count(
        "select count(*) from d_CommissionMove m where not exists (select 1 from d_Commission c where c.Type = m.Type"
        " and c.Uid = m.Uid and c.Gid = m.Gid)");
    if (strayMoves > 0)
        o << strayMoves << " consignment movements hold nothing; ";
    // A settlement's movements record what its goods lines settled.
    const ResultSet settled = s.query(
        "select m.BilId, sum(m.SettleNum), sum(m.SettleAmount), (select coalesce(sum(l.Num), 0) from d_BilDetail l"
        " where l.Bilid = m.BilId and l.Gid <> ''), (select coalesce(sum(l.Amount), 0) from d_BilDetail l"
        " where l.Bilid = m.BilId and l.Gid <> '') from d_CommissionMove m where m.BilType in (43, 53) group by m.BilId");
    // The two sides carry opposite signs and must cancel: lines settling 4 need movements summing
    // to -4. The message turns the movement figures round so both print alike.
    for (const auto& r : settled.rows)
        if (std::fabs(r[1].toDouble() + r[3].toDouble()) > 1e-6 || std::fabs(r[2].toDouble() + r[4].toDouble()) > 0.005)
            o << "settlement " << r[0].toString() << " settled " << -r[1].toDouble() << "/" << -r[2].toDouble()
              << " vs its lines " << r[3].toDouble() << "/" << r[4].toDouble() << "; ";
    // Every movement of a bill names one of its lines, of its goods.
    const long long unnamed = count(
        "select count(*) from d_StockMove m where m.BilId > 0 and not exists (select 1 from d_BilDetail l"
        " where l.Rec = m.DlyRec and l.Bilid = m.BilId and l.Gid = m.Gid)");
    if (unnamed > 0)
        o << unnamed << " movements name no line of their bill; ";
    // Every layer a bill opened names one of its lines, of its goods.
    const long long unnamedLayers = count(
        "select count(*) from d_StockBatch b where b.BilId > 0 and not exists (select 1 from d_BilDetail l"
        " where l.Rec = b.DlyRec and l.Bilid = b.BilId and l.Gid = b.Gid)");
    if (unnamedLayers > 0)
        o << unnamedLayers << " layers name no line of their bill; ";
    // Balance columns: each stream's last movement (in date order, the
    // last written of its day) carries the stream's balance.
    const ResultSet last = s.query(
        "select g.Gid, g.SId, g.Num, g.Amount, (select m.BalNum from d_StockMove m where m.Gid = g.Gid and m.Sid = g.SId"
        " order by m.Date desc, m.Rec desc limit 1), (select m.BalAmount from d_StockMove m where m.Gid = g.Gid"
        " and m.Sid = g.SId order by m.Date desc, m.Rec desc limit 1) from d_stockGoods g");
    // The balance is null for a stream without movements; the first stock check already covers
    // that case.
    for (const auto& r : last.rows)
        if (!r[4].isEmptyOrNull() &&
            (std::fabs(r[2].toDouble() - r[4].toDouble()) > 1e-6 || std::fabs(r[3].toDouble() - r[5].toDouble()) > 0.005))
            o << "balance column " << r[0].toString() << "/" << r[1].toString() << "; ";
    // Every goods line's cost is the value its movements took out of or
    // put into stock (at the line's own warehouse for a transfer), which
    // the vouchers book and the profit reports read; the bills of a closed
    // year kept open have their movements in the openings.
    const ResultSet lines = s.query(
        "select l.Bilid, l.Rec, l.BilType, l.Kind, l.CostAmount, coalesce((select sum(m.Amount) from d_StockMove m"
        " where m.DlyRec = l.Rec and m.BilId = l.Bilid and (l.BilType not in (21, 22) or m.Sid = l.Sid)), 0)"
        " from d_BilDetail l join d_Bilndx b on b.BilId = l.Bilid where b.Draft = 2 and l.Gid <> ''"
        " and l.Date >= (select StartDate from d_MonthProc where period = 1)"
        " and l.BilType in (2, 3, 12, 13, 21, 22, 23, 24, 25, 27, 28, 29, 51, 52)");
    // Counts the mismatches so that at most five are printed. It goes up only when a line differs,
    // because the comparison comes first in the condition.
    int wrongLines = 0;
    for (const auto& r : lines.rows) {
        const int type = static_cast<int>(r[2].toInt64());
        // For these types the goods leave stock, so a cost of 30 must match movements of -30. Type
        // 23 has both directions: lines of Kind 2 come in, its other lines go out.
        const bool out = type == 3 || type == 12 || type == 21 || type == 22 || type == 25 || type == 28 || type == 51 ||
                         (type == 23 && r[3].toInt64() != 2);
        const double want = out ? -r[4].toDouble() : r[4].toDouble();
        if (std::fabs(want - r[5].toDouble()) >= 0.005 && ++wrongLines <= 5)
            o << "line " << r[1].toString() << " of bill " << r[0].toString() << " (type " << type << ") costs "
              << r[4].toDouble() << " but moves " << r[5].toDouble() << "; ";
    }
    // Every movement's balance columns: the stream's balance after it, in
    // (date, movement) order - a day's movements in the order they were
    // written - as the books read stock at a date.
    const ResultSet moves = s.query("select Gid, Sid, Num, Amount, BalNum, BalAmount, BilId, Date from d_StockMove"
                                    " order by Gid, Sid, Date, Rec");
    // Starts empty so that the first row always opens a new stream, since a real key contains at
    // least the slash. The query sorts by Gid and Sid, so a stream's rows are adjacent and one
    // running pair is enough.
    std::string key;
    double q = 0, v = 0;
    for (const auto& r : moves.rows) {
        const std::string k = r[0].toString() + "/" + r[1].toString();
        if (k != key) {
            key = k;
            q = v = 0;
        }
        q += r[2].toDouble();
        // Rounded to cents at every step so that floating-point residue does not build up over a
        // long stream.
        v = std::round((v + r[3].toDouble()) * 100) / 100;
        if (std::fabs(q - r[4].toDouble()) > 1e-6 || std::fabs(v - r[5].toDouble()) > 0.005) {
            o << "balance of " << k << " after bill " << r[6].toString() << " on " << r[7].toString() << " "
              << r[4].toDouble() << "/" << r[5].toDouble() << " vs " << q << "/" << v << "; ";
            // Carries on from the recorded balance so that one bad row is reported once. With
            // movements 10, 5, 3 and balances 10, 16, 19, only the second row is named (16 vs 15),
            // since 16 + 3 agrees with 19.
            q = r[4].toDouble();
            v = r[5].toDouble();
        }
    }
    return o.str();
}

} // namespace postingtest
