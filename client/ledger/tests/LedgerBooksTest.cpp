// The ledger books on the demo quarter (January and February posted, March
// not): each book's procedure is compared with a model worked out here from
// the stored voucher lines and the openings only, and the books with each
// other (trial balance, general ledger, detail ledger, auxiliary and
// multi-column books).
#include "LedgerFixture.h"

#include "LedgerBookRows.h"
#include "LedgerOpenings.h"
#include "uClientDataSet.h"

#include "database/procedures/LedgerBookProcedures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace ledgertest {
namespace {

using karst::ledger::BuildLedgerBookRows;
using karst::ledger::TLedgerBookInput;
using karst::ledger::TLedgerBookKind;
using karst::ledger::TLedgerBookLine;
using karst::ledger::TLedgerBookRow;

using Row = std::map<std::string, Variant>;
double N(const Row& r, const char* k) { return r.at(k).isEmptyOrNull() ? 0.0 : r.at(k).toDouble(); }
std::string S(const Row& r, const char* k) { return r.at(k).isEmptyOrNull() ? std::string() : r.at(k).toString(); }

// The model: every stored line with its voucher's posting state.
struct ModelLine {
    std::string bid, date, uid;
    int period;
    double debit, lend;
    bool posted;
};

class LedgerBooks : public LedgerFixture {
protected:
    // The multi-column ledger's rows as a model works them out from the
    // stored lines under `parent` in the range: in the book's order
    // (voucher date, type, number, voucher, line), a row per voucher and
    // sub-account it touches (its own code or one under it), the first
    // voucher listing every sub-account.
    struct MultiBookWant {
        std::string id, code, date, type, memo;
        double adebit = 0, alend = 0, debit = 0, lend = 0;
    };
    std::vector<MultiBookWant> MultiBookModel(const std::string& parent, const std::string& from, const std::string& to, bool include)
    {
        std::vector<std::string> subs;
        for (const auto& r : Query("select Id from d_Bursary where ParId = '" + parent + "' and deleted = 0 order by PersonCode, Id").rows)
            subs.push_back(r[0].toString());
        std::map<long long, std::string> typeNames;
        for (const auto& r : Query("select Id, Name from d_cw_CountType").rows)
            typeNames[r[0].toInt64()] = r[1].toString();
        struct V {
            long long bilId;
            std::string date, type, memo;
            double debit = 0, lend = 0;
            std::map<std::string, std::pair<double, double>> bySub;
        };
        std::vector<V> vs;
        for (const auto& r : Query("select a.BilId, h.Date, h.counttype, h.No, h.summary, a.BId, a.debit, a.lend"
                                   " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                   " where h.draft = 2 and a.BId like '" + parent + "%' and a.Date >= '" + from + "' and a.Date <= '" +
                                   to + "'" + (include ? "" : " and h.Accounter <> ''") +
                                   " order by h.Date, h.counttype, h.No, a.BilId, a.LineNo, a.Rec")
                                 .rows) {
            if (vs.empty() || vs.back().bilId != r[0].toInt64()) {
                const std::string name = typeNames[r[2].toInt64()];
                vs.push_back({r[0].toInt64(), r[1].toString(), (name.empty() ? "" : name + "_") + std::to_string(r[3].toInt64()),
                              r[4].toString()});
            }
            V& v = vs.back();
            v.debit += r[6].toDouble();
            v.lend += r[7].toDouble();
            const std::string bid = r[5].toString();
            for (const std::string& sub : subs)
                if (bid.compare(0, sub.size(), sub) == 0) {
                    v.bySub[sub].first += r[6].toDouble();
                    v.bySub[sub].second += r[7].toDouble();
                }
        }
        std::vector<MultiBookWant> want;
        for (size_t i = 0; i < vs.size(); ++i)
            for (const std::string& sub : subs) {
                const auto it = vs[i].bySub.find(sub);
                if (i > 0 && it == vs[i].bySub.end())
                    continue;
                MultiBookWant w{sub, std::to_string(vs[i].bilId), vs[i].date, vs[i].type, vs[i].memo, vs[i].debit, vs[i].lend};
                if (it != vs[i].bySub.end()) {
                    w.debit = it->second.first;
                    w.lend = it->second.second;
                }
                want.push_back(w);
            }
        return want;
    }
    std::vector<Row> MultiBook(const std::string& parent, const std::string& from, const std::string& to, bool include)
    {
        return Open("d_cw_MultiBook;1",
                    {"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE", "@Direction"},
                    {Variant("A"), Variant(parent), Variant(from), Variant(to), Variant(1), Variant(1), Variant(include ? 1 : 0),
                     Variant(0.0), Variant("")});
    }
    void ExpectMultiBookRows(const std::vector<Row>& rows, const std::vector<MultiBookWant>& want)
    {
        ASSERT_EQ(rows.size(), want.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const Row& r = rows[i];
            const MultiBookWant& w = want[i];
            EXPECT_EQ(S(r, "Id"), w.id);
            EXPECT_EQ(S(r, "BilCode"), w.code);
            EXPECT_EQ(S(r, "Date"), w.date);
            EXPECT_EQ(S(r, "TypeName"), w.type);
            EXPECT_EQ(S(r, "Memo"), w.memo);
            EXPECT_NEAR(N(r, "ADebit"), w.adebit, 0.005);
            EXPECT_NEAR(N(r, "ALend"), w.alend, 0.005);
            EXPECT_NEAR(N(r, "Debit"), w.debit, 0.005);
            EXPECT_NEAR(N(r, "Lend"), w.lend, 0.005);
        }
    }
    std::vector<ModelLine> Lines()
    {
        std::vector<ModelLine> out;
        for (const auto& r : Query("select a.BId, a.Date, a.Uid, a.period, a.debit, a.lend, h.Accounter"
                                   " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2")
                                 .rows)
            out.push_back({r[0].toString(), r[1].toString(), r[2].toString(), static_cast<int>(r[3].toInt64()), r[4].toDouble(),
                           r[5].toDouble(), !r[6].toString().empty()});
        return out;
    }
    // The model's trial balance of one account: opening, range movements,
    // year to the end, closing (debit-positive).
    struct Figures {
        double init = 0, d = 0, c = 0, dlj = 0, llj = 0, end = 0;
    };
    Figures Model(const std::vector<ModelLine>& lines, const std::string& id, const std::string& begin, const std::string& end,
                  bool include)
    {
        Figures f;
        const auto r = Query("select DebitYe0, LendYe0, Debit0, Lend0 from d_Bursary where Id = '" + id + "'").rows.at(0);
        f.init = r[0].toDouble() - r[1].toDouble();
        f.dlj = r[2].toDouble();
        f.llj = r[3].toDouble();
        for (const ModelLine& l : lines) {
            if (l.bid.compare(0, id.size(), id) != 0 || (!include && !l.posted))
                continue;
            if (l.date < begin)
                f.init += l.debit - l.lend;
            else if (l.date <= end) {
                f.d += l.debit;
                f.c += l.lend;
            }
            if (l.date <= end) {
                f.dlj += l.debit;
                f.llj += l.lend;
            }
        }
        f.end = f.init + f.d - f.c;
        return f;
    }
    std::vector<Row> Balance(const std::string& begin, const std::string& end, int include, const std::string& b = "",
                             const std::string& e = "")
    {
        return Open("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                    {Variant(begin), Variant(end), Variant(b), Variant(e), Variant(include)});
    }
    TLedgerBookInput Book(const char* proc, TLedgerBookKind kind, const std::string& bid, const std::string& begin,
                          const std::string& end, int include)
    {
        const TProcNames names{"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"};
        auto call = [&](int mode) {
            return Open(proc, names, {Variant(bid), Variant(begin), Variant(end), Variant(include), Variant(mode)});
        };
        TLedgerBookInput in;
        in.kind = kind;
        in.beginDate = begin;
        in.otherMode = 1;
        const auto open = call(1);
        if (!open.empty()) {
            in.side = S(open[0], "DC");
            in.QC = N(open[0], "QC");
        }
        const auto year = call(2);
        if (!year.empty()) {
            in.yearDebit = N(year[0], "Debit");
            in.yearLend = N(year[0], "Lend");
        }
        for (const Row& r : call(0)) {
            TLedgerBookLine l;
            l.period = static_cast<int>(N(r, "period"));
            l.Date = S(r, "Date");
            l.counttype = static_cast<long long>(N(r, "counttype"));
            l.No = static_cast<long long>(N(r, "No"));
            l.MemoAssistant = S(r, "MemoAssistant");
            l.Debit = N(r, "Debit");
            l.Lend = N(r, "Lend");
            l.BilID = static_cast<long long>(N(r, "BilID"));
            l.DFAccount = S(r, "DFAccount");
            l.DFAccountAll = S(r, "DFAccountAll");
            if (r.count("CasherName"))
                l.CasherName = S(r, "CasherName");
            in.lines.push_back(l);
        }
        for (const auto& r : Query("select Id, Name from d_cw_CountType").rows)
            in.typeNames[r[0].toInt64()] = r[1].toString();
        return in;
    }
};

// The trial balance against the model for the quarter and for March alone,
// with and without the unposted March vouchers; it nets, every row closes
// as opening + movements, parents equal the sum of their children, and with
// every voucher its closings are the posted books' closing columns.
TEST_F(LedgerBooks, TrialBalanceAgreesWithTheModelAndNets)
{
    const auto lines = Lines();
    struct Case {
        std::string begin, end;
        int include;
    };
    // Whole periods (read from the chart's period totals) and days within
    // periods (read from the lines).
    for (const Case& k : {Case{Day("01-01"), Day("03-31"), 1}, Case{Day("01-01"), Day("03-31"), 0},
                          Case{Day("03-01"), Day("03-31"), 1}, Case{Day("02-01"), Day("02-28"), 0},
                          Case{Day("02-10"), Day("03-20"), 0}, Case{Day("03-02"), Day("03-31"), 1}}) {
        SCOPED_TRACE(k.begin + ".." + k.end + " include " + std::to_string(k.include));
        const auto rows = Balance(k.begin, k.end, k.include);
        ASSERT_GT(rows.size(), 40u);
        double init = 0, d = 0, c = 0, dlj = 0, llj = 0, end = 0;
        std::map<std::string, Figures> byId;
        for (const Row& r : rows) {
            const std::string id = S(r, "ID");
            const Figures m = Model(lines, id, k.begin, k.end, k.include != 0);
            EXPECT_NEAR(N(r, "InitAmount"), m.init, 0.005) << id;
            EXPECT_NEAR(N(r, "D2"), m.d, 0.005) << id;
            EXPECT_NEAR(N(r, "C2"), m.c, 0.005) << id;
            EXPECT_NEAR(N(r, "DebitLj"), m.dlj, 0.005) << id;
            EXPECT_NEAR(N(r, "LendLj"), m.llj, 0.005) << id;
            EXPECT_NEAR(N(r, "EndAmount"), N(r, "InitAmount") + N(r, "D2") - N(r, "C2"), 0.005) << id;
            EXPECT_EQ(N(r, "Leveal"), static_cast<double>(id.size() / 5)) << id;
            byId[id] = {N(r, "InitAmount"), N(r, "D2"), N(r, "C2"), N(r, "DebitLj"), N(r, "LendLj"), N(r, "EndAmount")};
            if (N(r, "Sonnum") == 0) {
                init += N(r, "InitAmount");
                d += N(r, "D2");
                c += N(r, "C2");
                dlj += N(r, "DebitLj");
                llj += N(r, "LendLj");
                end += N(r, "EndAmount");
            }
        }
        EXPECT_NEAR(init, 0, 0.005);
        EXPECT_NEAR(end, 0, 0.005);
        EXPECT_NEAR(d, c, 0.005);
        EXPECT_NEAR(dlj, llj, 0.005);
        // Parents are the sums of their direct children.
        std::map<std::string, Figures> children;
        for (const auto& [id, f] : byId)
            if (id.size() > 5) {
                Figures& p = children[id.substr(0, id.size() - 5)];
                p.init += f.init;
                p.d += f.d;
                p.c += f.c;
                p.end += f.end;
            }
        for (const auto& [id, f] : children) {
            if (!byId.count(id))
                continue;
            EXPECT_NEAR(byId[id].init, f.init, 0.005) << id;
            EXPECT_NEAR(byId[id].d, f.d, 0.005) << id;
            EXPECT_NEAR(byId[id].end, f.end, 0.005) << id;
        }
        if (k.include == 1)
            for (const auto& r : Query("select Id, DebitYe3 - LendYe3 from d_Bursary where Id <> '00000'").rows)
                if (byId.count(r[0].toString())) {
                    EXPECT_NEAR(byId[r[0].toString()].end, r[1].toDouble(), 0.005) << r[0].toString();
                }
    }
}

TEST_F(LedgerBooks, TrialBalanceRangeOfAccounts)
{
    // 1002 银行存款 .. 1131 应收账款 by code, and an end account takes its sub-accounts along.
    auto rows = Balance(Day("01-01"), Day("03-31"), 1, "0000100004", "0000100005");
    std::vector<std::string> codes;
    for (const Row& r : rows)
        codes.push_back(S(r, "Personcode"));
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), "1002");
    EXPECT_EQ(codes.back(), "1131");
    for (const auto& c : codes)
        EXPECT_TRUE(c >= "1002" && c <= "1131") << c;
    rows = Balance(Day("01-01"), Day("03-31"), 1, "0000200007", "0000200007");
    EXPECT_EQ(rows.size(), 1u + static_cast<size_t>(Count("select count(*) from d_Bursary where ParId = '0000200007'")));
}

// The top classes keep codes of their own ("5" income, "6" expense) while
// the accounts under them keep the standard codes (5101.., 5401..): a class
// picked as the end of the range brings the accounts under it in the chart,
// not those whose codes merely start with the class's code. Both books, and
// the class's figures are the sum of its accounts'.
TEST_F(LedgerBooks, AClassPickedAsTheRangeBringsItsOwnAccounts)
{
    struct Case {
        const char* first;
        const char* last;
        std::vector<std::string> roots;   // the subtrees the range covers
    };
    const std::vector<Case> cases{
        {"00004", "00004", {"00004"}},                    // 损益类(费用) alone
        {"00003", "00003", {"00003"}},                    // 损益类(收入) alone
        {"0000100001", "00003", {"0000100001", "0000100020", "0000100019", "0000100009", "0000100011", "0000100012",
                                 "0000100013", "0000100015", "0000100014", "0000100016", "0000100017", "0000100018",
                                 "00002", "00005", "00006", "00003"}},   // 1243 .. the income class
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.first) + ".." + k.last);
        std::set<std::string> want;
        for (const std::string& root : k.roots)
            for (const auto& r : Query("select Id from d_Bursary where substr(Id, 1, " + std::to_string(root.size()) + ") = '" + root + "'").rows)
                want.insert(r[0].toString());
        std::set<std::string> balance, ledger;
        double classEnd = 0, leaves = 0;
        for (const Row& r : Balance(Day("01-01"), Day("03-31"), 1, k.first, k.last)) {
            balance.insert(S(r, "ID"));
            if (S(r, "ID") == k.last)
                classEnd = N(r, "EndAmount");
            if (N(r, "Sonnum") == 0 && S(r, "ID").compare(0, std::string(k.last).size(), k.last) == 0)
                leaves += N(r, "EndAmount");
        }
        for (const Row& r : Open("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                                 {Variant(k.first), Variant(k.last), Variant(1)}))
            ledger.insert(S(r, "ID"));
        EXPECT_EQ(balance, want);
        EXPECT_EQ(ledger, want);
        EXPECT_NEAR(classEnd, leaves, 0.005);
        EXPECT_GT(std::fabs(classEnd), 1);
    }
}

// A 停用 account keeps its place in the trial balance and the general
// ledger while it holds figures (its balance is still in its parent's and
// in the books'); one without any figures is left out.
TEST_F(LedgerBooks, StoppedAccountsWithFiguresStayInTheTrialBalance)
{
    Exec("update d_Bursary set deleted = 1 where Id = '0000200001'");   // 应付账款, with a balance
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, DC, deleted, leveal) values"
         " ('000010001600001', '0000100016', 0, '180101', '停用专利', 'D', 1, 3)");
    Exec("update d_Bursary set SonNum = 1 where Id = '0000100016'");
    ASSERT_GT(Real("select abs(LendYe3) from d_Bursary where Id = '0000200001'"), 1);
    const auto rows = Balance(Day("01-01"), Day("03-31"), 1);
    std::set<std::string> ids;
    double init = 0, end = 0, d = 0, c = 0;
    for (const Row& r : rows) {
        ids.insert(S(r, "ID"));
        if (N(r, "Sonnum") == 0) {
            init += N(r, "InitAmount");
            end += N(r, "EndAmount");
            d += N(r, "D2");
            c += N(r, "C2");
        }
    }
    EXPECT_TRUE(ids.count("0000200001"));
    EXPECT_FALSE(ids.count("000010001600001"));
    EXPECT_NEAR(init, 0, 0.005);
    EXPECT_NEAR(end, 0, 0.005);
    EXPECT_NEAR(d, c, 0.005);
    std::set<std::string> ledgerIds;
    for (const Row& r : Open("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                             {Variant(""), Variant(""), Variant(1)}))
        ledgerIds.insert(S(r, "ID"));
    EXPECT_TRUE(ledgerIds.count("0000200001"));
    EXPECT_FALSE(ledgerIds.count("000010001600001"));
}

// The general ledger's period movements are the posted books' columns (with
// every voucher) or the model's (posted only); opening + movements give the
// closing of period 3, and its 本期合计 equal the detail ledger's 本月合计.
TEST_F(LedgerBooks, GeneralLedgerAgreesWithBooksAndDetailLedger)
{
    const auto lines = Lines();
    for (int include : {1, 0}) {
        SCOPED_TRACE(include);
        const auto rows = Open("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                               {Variant(""), Variant(""), Variant(include)});
        ASSERT_GT(rows.size(), 40u);
        for (const Row& r : rows) {
            const std::string id = S(r, "ID");
            double balance = N(r, "DebitYe0") - N(r, "LENDYe0");
            for (int k = 1; k <= 3; ++k) {
                const std::string p = std::to_string(k);
                double d = 0, l = 0;
                for (const ModelLine& m : lines)
                    if (m.period == k && m.bid.compare(0, id.size(), id) == 0 && (include || m.posted)) {
                        d += m.debit;
                        l += m.lend;
                    }
                EXPECT_NEAR(N(r, ("Debit" + p).c_str()), d, 0.005) << id << " " << k;
                EXPECT_NEAR(N(r, ("LEND" + p).c_str()), l, 0.005) << id << " " << k;
                balance += d - l;
            }
            if (include) {
                EXPECT_NEAR(balance, Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + id + "'"), 0.005) << id;
            }
        }
        // 银行存款 in the detail ledger of the quarter: one 本月合计 per period, equal to the general ledger's.
        const auto bank = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return S(r, "ID") == "0000100004"; });
        ASSERT_NE(bank, rows.end());
        const auto book = BuildLedgerBookRows(Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, "0000100004", Day("01-01"),
                                                   Day("03-31"), include));
        std::vector<const TLedgerBookRow*> months;
        for (const auto& r : book)
            if (r.Summary == "本月合计")
                months.push_back(&r);
        // Without the unposted vouchers March has no lines, so no 本月合计 of its own.
        ASSERT_EQ(months.size(), include ? 3u : 2u);
        if (!include) {
            EXPECT_EQ(N(*bank, "Debit3"), 0);
            EXPECT_EQ(N(*bank, "LEND3"), 0);
        }
        for (int k = 1; k <= static_cast<int>(months.size()); ++k) {
            EXPECT_NEAR(months[k - 1]->Debit, N(*bank, ("Debit" + std::to_string(k)).c_str()), 0.005);
            EXPECT_NEAR(months[k - 1]->Lend, N(*bank, ("LEND" + std::to_string(k)).c_str()), 0.005);
        }
        const Figures m = Model(lines, "0000100004", Day("01-01"), Day("03-31"), include != 0);
        EXPECT_NEAR(book.back().Amount, std::fabs(m.end), 0.005);
        EXPECT_EQ(book.back().Summary, "本年累计");
        EXPECT_NEAR(book.back().Debit, m.dlj, 0.005);
    }
}

// A parent's detail ledger is the sum of its leaves': same lines, same
// closing; the unposted March lines come and go with @nInclude.
TEST_F(LedgerBooks, DetailLedgerOfParentIsSumOfLeaves)
{
    for (int include : {1, 0}) {
        SCOPED_TRACE(include);
        const auto parent = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, "0000200007", Day("01-01"), Day("03-31"), include);
        double qc = 0, d = 0, l = 0;
        size_t count = 0;
        for (const auto& r : Query("select Id from d_Bursary where ParId = '0000200007'").rows) {
            const auto leaf = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, r[0].toString(), Day("01-01"), Day("03-31"), include);
            qc += leaf.QC;
            count += leaf.lines.size();
            for (const auto& x : leaf.lines) {
                d += x.Debit;
                l += x.Lend;
            }
        }
        EXPECT_NEAR(parent.QC, qc, 0.005);
        EXPECT_EQ(parent.lines.size(), count);
        double pd = 0, pl = 0;
        for (const auto& x : parent.lines) {
            pd += x.Debit;
            pl += x.Lend;
            EXPECT_LE(Day("01-01"), x.Date);
            if (!include) {
                EXPECT_LT(x.period, 3);
            }
        }
        EXPECT_NEAR(pd, d, 0.005);
        EXPECT_NEAR(pl, l, 0.005);
    }
}

// A voucher saved through the real save shows in the detail ledger with its
// counter account, its prefix looked up by the type's Id, the memo with the
// auxiliary names; the year totals before March start the 本年累计.
TEST_F(LedgerBooks, DetailLedgerLineTexts)
{
    Exec("update d_cw_CountType set Name = '记' where Id = 1");
    VHead h;
    h.date = Day("03-28");
    h.summary = "存现";
    ASSERT_EQ(Save(h, {{"0000100004", 321.5, 0, "存入", "0000200001", "", ""}, {"0000100003", 0, 321.5, "存入", "", "", ""}}), 0);
    const long long id = LastVoucher();
    auto in = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, "0000100004", Day("03-01"), Day("03-31"), 1);
    const auto it = std::find_if(in.lines.begin(), in.lines.end(), [&](const TLedgerBookLine& l) { return l.BilID == id; });
    ASSERT_NE(it, in.lines.end());
    EXPECT_EQ(it->DFAccount, "1001");
    EXPECT_EQ(it->DFAccountAll, "1001 现金");
    EXPECT_NE(it->MemoAssistant.find("存入"), std::string::npos);
    EXPECT_NE(it->MemoAssistant.find(Scalar("select FullName from d_Utype where Id = '0000200001'").toString()), std::string::npos);
    const auto rows = BuildLedgerBookRows(in);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TLedgerBookRow& r) { return r.BilId == id; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->Name, "记_" + std::to_string(Count("select No from d_CW_Bilndx where BilId = " + std::to_string(id))));
    EXPECT_EQ(row->Other, "1001 现金");
    // 本年累计 = the movements of January and February + March.
    const auto lines = Lines();
    const Figures m = Model(lines, "0000100004", Day("03-01"), Day("03-31"), true);
    EXPECT_NEAR(rows.back().Debit, m.dlj, 0.005);
    EXPECT_NEAR(rows.back().Lend, m.llj, 0.005);
    EXPECT_NEAR(in.yearDebit, m.dlj - m.d, 0.005);
}

// 应付账款 is a credit-side account: the procedure's opening is
// debit-positive and the account journal shows it 贷 on its side; the
// cashier journal's procedure already answers on the side.
TEST_F(LedgerBooks, JournalsReadTheOpeningOnTheSide)
{
    const auto lines = Lines();
    const Figures m = Model(lines, "0000200001", Day("03-01"), Day("03-31"), true);
    ASSERT_LT(m.init, 0);
    const auto in = Book("D_CW_SubAccount;1", TLedgerBookKind::AccountJournal, "0000200001", Day("03-01"), Day("03-31"), 1);
    EXPECT_EQ(in.side, "C");
    EXPECT_NEAR(in.QC, m.init, 0.005);
    const auto rows = BuildLedgerBookRows(in);
    EXPECT_EQ(rows[0].Summary, "期初");
    EXPECT_EQ(rows[0].DC, "贷");
    EXPECT_NEAR(rows[0].Amount, -m.init, 0.005);
    EXPECT_EQ(rows.back().DC, m.end < 0 ? "贷" : m.end > 0 ? "借" : "平");
    EXPECT_NEAR(rows.back().Amount, std::fabs(m.end), 0.005);
    // Detail ledger of the same account: 期初 贷 in 贷方.
    const auto detail = BuildLedgerBookRows(
        Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, "0000200001", Day("03-01"), Day("03-31"), 1));
    EXPECT_EQ(detail[0].DC, "贷");
    EXPECT_NEAR(detail[0].Lend, -m.init, 0.005);
    // The cashier journal's procedure answers on the side.
    const auto cash = Book("D_CW_CashDly;1", TLedgerBookKind::CashierJournal, "0000200001", Day("03-01"), Day("03-31"), 1);
    EXPECT_NEAR(cash.QC, -m.init, 0.005);
    EXPECT_EQ(BuildLedgerBookRows(cash)[0].DC, "贷");
}

// The cashier journal without unsigned vouchers lists only the signed ones,
// with the cashier's name; with them, every line.
TEST_F(LedgerBooks, CashierJournalFollowsSignatures)
{
    const std::string march = " from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId where a.BId = '0000100004'"
                              " and a.Date >= '" + Day("03-01") + "' and a.Date <= '" + Day("03-31") + "'";
    const auto ids = Query("select distinct a.BilId" + march + " order by a.BilId").rows;
    ASSERT_GE(ids.size(), 2u);
    // The chief accountant signs, in his own name.
    LoginAs("00003");
    ASSERT_EQ(Check(1, ids[0][0].toInt64(), "00003"), 0);
    const auto unsignedToo = Book("D_CW_CashDly;1", TLedgerBookKind::CashierJournal, "0000100004", Day("03-01"), Day("03-31"), 1);
    const auto signedOnly = Book("D_CW_CashDly;1", TLedgerBookKind::CashierJournal, "0000100004", Day("03-01"), Day("03-31"), 0);
    EXPECT_EQ(unsignedToo.lines.size(), static_cast<size_t>(Count("select count(*)" + march)));
    ASSERT_FALSE(signedOnly.lines.empty());
    for (const auto& l : signedOnly.lines) {
        EXPECT_EQ(l.BilID, ids[0][0].toInt64());
        EXPECT_EQ(l.CasherName, Scalar("select FullName from d_Employee where Id = '00003'").toString());
    }
    EXPECT_LT(signedOnly.lines.size(), unsignedToo.lines.size());
}

// The row builder's recipe on small hand-made books.
TEST(LedgerBookRowsTable, Recipe)
{
    auto line = [](int period, const char* date, double d, double l) {
        TLedgerBookLine x;
        x.period = period;
        x.Date = date;
        x.Debit = d;
        x.Lend = l;
        x.counttype = 3;
        x.No = 7;
        x.BilID = 1;
        return x;
    };
    struct Case {
        const char* what;
        TLedgerBookKind kind;
        std::string side;
        double qc;
        std::vector<TLedgerBookLine> lines;
        std::vector<std::string> summaries;
        std::string lastDC;
        double lastAmount;
    };
    const Case cases[] = {
        {"one day", TLedgerBookKind::AccountJournal, "D", 50,
         {line(3, "2026-03-02", 10, 0), line(3, "2026-03-02", 0, 5)},
         {"期初", "", "", "本日合计", "本月合计", "本年累计"}, "借", 55},
        {"two periods", TLedgerBookKind::AccountJournal, "D", 0,
         {line(2, "2026-02-27", 10, 0), line(3, "2026-03-02", 0, 30)},
         {"期初", "", "本日合计", "本月合计", "本年累计", "", "本日合计", "本月合计", "本年累计"}, "贷", 20},
        {"100 贷 + credit 30", TLedgerBookKind::AccountJournal, "C", -100,
         {line(3, "2026-03-02", 0, 30)},
         {"期初", "", "本日合计", "本月合计", "本年累计"}, "贷", 130},
        {"cashier on the side", TLedgerBookKind::CashierJournal, "C", 100,
         {line(3, "2026-03-02", 0, 30)},
         {"期初", "", "本日合计", "本月合计", "本年累计"}, "贷", 130},
        {"empty range", TLedgerBookKind::AccountJournal, "D", 0, {}, {"期初", "本日合计", "本月合计", "本年累计"}, "平", 0},
        {"detail, no day totals", TLedgerBookKind::Detail, "C", -100,
         {line(2, "2026-02-27", 10, 0), line(3, "2026-03-02", 0, 30), line(3, "2026-03-03", 0, 1)},
         {"期初", "", "本月合计", "本年累计", "", "", "本月合计", "本年累计"}, "贷", 121},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TLedgerBookInput in;
        in.kind = k.kind;
        in.side = k.side;
        in.QC = k.qc;
        in.beginDate = "2026-02-01";
        in.yearDebit = 1000;
        in.yearLend = 400;
        in.typeNames = {{3, "转"}};
        in.lines = k.lines;
        const auto rows = BuildLedgerBookRows(in);
        std::vector<std::string> summaries;
        for (const auto& r : rows)
            summaries.push_back(r.total ? r.Summary : std::string());
        EXPECT_EQ(summaries, k.summaries);
        EXPECT_EQ(rows.back().DC, k.lastDC);
        EXPECT_NEAR(rows.back().Amount, k.lastAmount, 1e-9);
        // 本年累计 starts at the year totals before the range.
        double d = 1000, l = 400;
        for (const auto& x : k.lines) {
            d += x.Debit;
            l += x.Lend;
        }
        EXPECT_NEAR(rows.back().Debit, d, 1e-9);
        EXPECT_NEAR(rows.back().Lend, l, 1e-9);
        EXPECT_EQ(rows[0].Month, "02");
        EXPECT_EQ(rows[0].Date, "01");
        for (const auto& r : rows)
            if (!r.total) {
                EXPECT_EQ(r.Name, "转_7");
            }
        if (k.kind == TLedgerBookKind::AccountJournal) {
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].FIX, std::to_string(i + 1));
        }
    }
    // The 期初 row's money columns by member.
    TLedgerBookInput in;
    in.side = "C";
    in.QC = -100;
    in.kind = TLedgerBookKind::Detail;
    EXPECT_NEAR(BuildLedgerBookRows(in)[0].Lend, 100, 1e-9);
    in.kind = TLedgerBookKind::AccountJournal;
    EXPECT_EQ(BuildLedgerBookRows(in)[0].Lend, 0);
    in.kind = TLedgerBookKind::CashierJournal;
    in.QC = 100;
    EXPECT_NEAR(BuildLedgerBookRows(in)[0].Lend, 100, 1e-9);
}

TEST(LedgerBookRowsTable, DirectionWords)
{
    struct Case {
        const char* side;
        double balance;
        const char* word;
    };
    for (const Case& k : {Case{"D", 5, "借"}, Case{"D", -5, "贷"}, Case{"C", 5, "贷"}, Case{"C", -5, "借"},
                          Case{"D", 0, "平"}, Case{"C", 0.001, "平"}, Case{"", 5, "平"}})
        EXPECT_EQ(karst::ledger::LedgerSideDirection(k.side, k.balance), k.word) << k.side << " " << k.balance;
    EXPECT_EQ(karst::ledger::LedgerSignDirection(3), "借");
    EXPECT_EQ(karst::ledger::LedgerSignDirection(-3), "贷");
    EXPECT_EQ(karst::ledger::LedgerSignDirection(0), "平");
}

// The auxiliary book of 应收账款 by client: tree and list agree, the records
// total to the account's movements with a client, a record's detail lines
// total to its row, and other dimensions filter.
TEST_F(LedgerBooks, AuxiliaryBookByClient)
{
    const TProcNames names{"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"};
    auto book = [&](const std::string& group, const char* list, const std::string& eid = "") {
        return Open("D_CW_FeiYongBook;1", names,
                    {Variant("C"), Variant("0000100005"), Variant(""), Variant(group), Variant(eid), Variant(Day("02-01")),
                     Variant(Day("03-31")), Variant(list)});
    };
    const auto lines = Lines();
    double wantD = 0, wantC = 0, wantOpen = 0;
    for (const ModelLine& l : lines)
        if (l.bid == "0000100005" && !l.uid.empty()) {
            if (l.date < Day("02-01"))
                wantOpen += l.debit - l.lend;
            else if (l.date <= Day("03-31")) {
                wantD += l.debit;
                wantC += l.lend;
            }
        }
    // The clients' openings, which no voucher line carries.
    wantOpen += Real("select sum(YSAmount) from d_ArapMove where BilId = 0 and BilType = 0");
    ASSERT_GT(Real("select sum(YSAmount) from d_ArapMove where BilId = 0 and BilType = 0"), 0);
    ASSERT_GT(wantD, 0);
    for (const char* list : {"0", "1"}) {
        SCOPED_TRACE(list);
        const auto rows = book("", list);
        ASSERT_FALSE(rows.empty());
        double d = 0, c = 0, open = 0;
        for (const Row& r : rows) {
            if (std::string(list) == "1") {
                EXPECT_EQ(N(r, "SonNum"), 0);
            }
            d += N(r, "Debit");
            c += N(r, "Credit");
            open += N(r, "Amount");
        }
        EXPECT_NEAR(d, wantD, 0.005);
        EXPECT_NEAR(c, wantC, 0.005);
        EXPECT_NEAR(open, wantOpen, 0.005);
    }
    // A group's members add up to the group's row.
    const auto top = book("", "0");
    for (const Row& g : top) {
        if (N(g, "SonNum") == 0)
            continue;
        double d = 0;
        for (const Row& r : book(S(g, "ID"), "0"))
            d += N(r, "Debit");
        EXPECT_NEAR(d, N(g, "Debit"), 0.005) << S(g, "ID");
    }
    // A record's detail: its lines total to its row.
    const auto leaves = book("", "1");
    const auto busy = std::max_element(leaves.begin(), leaves.end(),
                                       [](const Row& a, const Row& b) { return N(a, "Debit") < N(b, "Debit"); });
    const auto detail = Open("D_CW_FeiYongBookDetail;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate"},
                             {Variant("D"), Variant("0000100005"), Variant(""), Variant(S(*busy, "ID")), Variant(""),
                              Variant(Day("02-01")), Variant(Day("03-31"))});
    double d = 0, c = 0;
    for (const Row& r : detail) {
        d += N(r, "Debit");
        c += N(r, "Credit");
        EXPECT_EQ(S(r, "bPersonCode"), "1131");
    }
    EXPECT_NEAR(d, N(*busy, "Debit"), 0.005);
    EXPECT_NEAR(c, N(*busy, "Credit"), 0.005);
    // An employee filter nobody carries leaves nothing.
    double filtered = 0;
    for (const Row& r : book("", "1", "NOBODY"))
        filtered += N(r, "Debit") + N(r, "Credit");
    EXPECT_EQ(filtered, 0);
}

// 停用 clients with figures stay in the auxiliary book, so that it still
// totals to the account's lines with a client; one without any is left out.
TEST_F(LedgerBooks, AuxiliaryBookKeepsStoppedRecordsWithFigures)
{
    const TProcNames names{"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"};
    auto totals = [&](const char* list, std::set<std::string>* ids = nullptr) {
        double sum[3] = {0, 0, 0};
        for (const Row& r : Open("D_CW_FeiYongBook;1", names,
                                 {Variant("C"), Variant("0000100005"), Variant(""), Variant(""), Variant(""),
                                  Variant(Day("02-01")), Variant(Day("03-31")), Variant(list)})) {
            sum[0] += N(r, "Amount");
            sum[1] += N(r, "Debit");
            sum[2] += N(r, "Credit");
            if (ids)
                ids->insert(S(r, "ID"));
        }
        return std::vector<double>(sum, sum + 3);
    };
    const auto before = totals("1");
    ASSERT_GT(before[1], 0);
    Exec("update d_Utype set deleted = 1 where IsClient = 1");
    Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, deleted) values"
         " ('0000200009', '00002', 0, '02009', '旧客户', 1, 1)");
    Exec("update d_Utype set SonNum = SonNum + 1 where Id = '00002'");
    for (const char* list : {"0", "1"}) {
        SCOPED_TRACE(list);
        std::set<std::string> ids;
        const auto after = totals(list, &ids);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(after[i], before[i], 0.005) << i;
        EXPECT_FALSE(ids.count("0000200009"));
    }
}

// Openings on a set whose books are not started: leaves only, rolled up to
// the parents with the closings (the fixture's check holds), a refusal
// writes nothing, and entering balanced openings makes 试算平衡 show 差额合计：0.
TEST_F(LedgerBooks, OpeningsRollUpAndBalance)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    auto modify = [&](const std::string& id, double d, double l, double d0, double l0, double pl) {
        return Proc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                    {Variant(d), Variant(l), Variant(d0), Variant(l0), Variant(pl), Variant(id)});
    };
    const auto before = BalanceSnapshot(Q());
    EXPECT_EQ(modify("0000200007", 100, 0, 0, 0, 0), karst::database::kLedgerInitNotLeaf);
    EXPECT_EQ(modify("nope", 100, 0, 0, 0, 0), karst::database::kLedgerInitNoAccount);
    EXPECT_EQ(BalanceSnapshot(Q()), before);

    // Credit-side 应付账款: 500 贷 now, 100 debit and 300 credit earlier this year.
    const double cash0 = Real("select DebitYe0 - LendYe0 from d_Bursary where Id = '0000100003'");
    ASSERT_EQ(modify("0000200001", 0, 500, 100, 300, 0), 0);
    EXPECT_EQ(Real("select LendYe0 from d_Bursary where Id = '0000200001'"), 500);
    EXPECT_EQ(Real("select DebitYe0 from d_Bursary where Id = '0000200001'"), 0);
    karst::ledger::TOpeningAccount a{"0000200001", "C", 0, 0, 500, 100, 300};
    EXPECT_EQ(karst::ledger::OpeningInit(a), 500);
    EXPECT_EQ(karst::ledger::OpeningInit00(a), 300);

    // Balance the books: make every leaf's openings net to zero through cash.
    auto sums = [&]() {
        std::vector<karst::ledger::TOpeningAccount> accounts;
        for (const auto& r : Query("select Id, DC, SonNum, DebitYe0, LendYe0, Debit0, Lend0 from d_Bursary where Id <> '00000'").rows)
            accounts.push_back({r[0].toString(), r[1].toString(), static_cast<int>(r[2].toInt64()), r[3].toDouble(),
                                r[4].toDouble(), r[5].toDouble(), r[6].toDouble()});
        return karst::ledger::OpeningTrialBalance(accounts, {"00001", "00002", "00005", "00006"});
    };
    auto t = sums();
    const double gap = t.S[0] + t.S[1] + t.S[2] + t.S[3];
    const double yearGap = t.sumDebit - t.sumLend;
    ASSERT_EQ(modify("0000100003", cash0 - gap, 0, Real("select Debit0 from d_Bursary where Id = '0000100003'"),
                     Real("select Lend0 from d_Bursary where Id = '0000100003'") + yearGap, 0),
              0);
    t = sums();
    EXPECT_EQ(t.OpeningLines().back(), "差额合计：0");
    EXPECT_FALSE(t.capitalUnbalanced());
    EXPECT_EQ(t.YearLines().back(), "差额合计：0.00");
    // Parents follow their leaves.
    EXPECT_NEAR(Real("select LendYe0 - DebitYe0 from d_Bursary where Id = '00002'"),
                Real("select sum(LendYe0 - DebitYe0) from d_Bursary where SonNum = 0 and Id like '00002%' and Id <> '00002'"), 0.005);

    // Once started only the accumulated profit and loss changes.
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    const double cashNow = Real("select DebitYe0 from d_Bursary where Id = '0000100003'");
    ASSERT_EQ(modify("0000100003", 1, 0, 0, 0, 77), 0);
    EXPECT_EQ(Real("select DebitYe0 from d_Bursary where Id = '0000100003'"), cashNow);
    EXPECT_EQ(Real("select DebitLend from d_Bursary where Id = '0000100003'"), 77);
}

// The multi-column ledger of 应交税金 across months: every sub-account in
// the first voucher, each voucher's columns sum to its amount (a second line
// of a sub-account adds), the opening matches the trial balance and the
// sub-accounts' openings add to it.
// A 停用 sub-account that has lines keeps its column in the multi-column
// ledger (and its opening), so that the columns still add up to each
// voucher's amount; one without any figures gets no column.
TEST_F(LedgerBooks, MultiColumnLedgerKeepsStoppedSubAccountsWithFigures)
{
    const TProcNames names{"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE",
                           "@Direction"};
    VHead h;
    h.date = Day("03-29");
    ASSERT_EQ(Save(h, {{"000020000700001", 10, 0, "", "", "", ""}, {"0000100003", 0, 10, "", "", "", ""}}), 0);
    Exec("update d_Bursary set deleted = 1 where Id = '000020000700001'");
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, DC, deleted, leveal) values"
         " ('000020000799999', '0000200007', 0, '217199', '停用空科目', 'C', 1, 3)");
    Exec("update d_Bursary set SonNum = SonNum + 1 where Id = '0000200007'");
    TParams out;
    const auto rows = Open("d_cw_MultiBook;1", names,
                           {Variant("A"), Variant("0000200007"), Variant(Day("02-01")), Variant(Day("03-31")), Variant(1),
                            Variant(1), Variant(1), Variant(0.0), Variant("")},
                           &out);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> columns;
    std::map<std::string, std::pair<double, double>> byVoucher;
    for (const Row& r : rows) {
        if (S(r, "BilCode") == S(rows[0], "BilCode"))
            columns.insert(S(r, "Id"));
        auto& v = byVoucher[S(r, "BilCode")];
        v.first += N(r, "Debit") - N(r, "Lend");
        v.second = N(r, "ADebit") - N(r, "ALend");
    }
    EXPECT_TRUE(columns.count("000020000700001"));
    EXPECT_FALSE(columns.count("000020000799999"));
    for (const auto& [code, v] : byVoucher)
        EXPECT_NEAR(v.first, v.second, 0.005) << code;
    std::set<std::string> openings;
    for (const Row& r : Open("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
                             {Variant("0000200007"), Variant(Day("02-01")), Variant(1), Variant(1), Variant(0.0), Variant(0.0)}))
        openings.insert(S(r, "Id"));
    EXPECT_EQ(openings, columns);
}

TEST_F(LedgerBooks, MultiColumnLedger)
{
    const TProcNames names{"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE",
                           "@Direction"};
    VHead h;
    h.date = Day("03-29");
    ASSERT_EQ(Save(h, {{"000020000700001", 10, 0, "", "", "", ""}, {"000020000700001", 5, 0, "", "", "", ""}, {"0000100003", 0, 15, "", "", "", ""}}), 0);
    const long long twoLines = LastVoucher();
    const auto subs = Count("select count(*) from d_Bursary where ParId = '0000200007'");
    struct Case {
        const char* what;
        TProcValues values;
        std::string begin;
    };
    auto byDates = [](const std::string& begin, int include) {
        return TProcValues{Variant("A"), Variant("0000200007"), Variant(begin), Variant(Day("03-31")), Variant(1), Variant(1),
                           Variant(include), Variant(0.0), Variant("")};
    };
    // A range from the middle of a month counts the month's earlier lines
    // in the opening, with or without the unposted vouchers.
    const Case cases[] = {
        {"dates", byDates(Day("02-01"), 1), Day("02-01")},
        {"periods", {Variant("A"), Variant("0000200007"), Variant(""), Variant(""), Variant(2), Variant(3), Variant(1),
                     Variant(0.0), Variant("")}, Day("02-01")},
        {"mid-month", byDates(Day("03-15"), 1), Day("03-15")},
        {"mid-month, posted only", byDates(Day("02-15"), 0), Day("02-15")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int include = static_cast<int>(k.values[6].toInt());
        const auto balance = Balance(k.begin, Day("03-31"), include, "0000200007", "0000200007");
        ASSERT_FALSE(balance.empty());
        TParams out;
        const auto rows = Open("d_cw_MultiBook;1", names, k.values, &out);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(out.FindParam("@Direction")->AsString(), "贷方");
        EXPECT_NEAR(out.FindParam("@YE")->AsFloat(), -N(balance[0], "InitAmount"), 0.005);
        std::map<std::string, std::pair<double, double>> byVoucher; // columns, amount
        std::vector<std::string> first;
        for (const Row& r : rows) {
            if (S(r, "BilCode") == S(rows[0], "BilCode"))
                first.push_back(S(r, "Id"));
            auto& v = byVoucher[S(r, "BilCode")];
            v.first += N(r, "Debit") - N(r, "Lend");
            v.second = N(r, "ADebit") - N(r, "ALend");
            EXPECT_GE(S(r, "Date"), k.begin);
        }
        EXPECT_EQ(static_cast<long long>(first.size()), subs);
        for (const auto& [code, v] : byVoucher)
            EXPECT_NEAR(v.first, v.second, 0.005) << code;
        const auto two = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return static_cast<long long>(N(r, "BilId")) == twoLines && S(r, "Id") == "000020000700001";
        });
        // The voucher of two lines is not posted.
        if (include == 1) {
            ASSERT_NE(two, rows.end());
            EXPECT_NEAR(N(*two, "Debit"), 15, 0.005);
        } else {
            EXPECT_EQ(two, rows.end());
        }
        // Openings of the sub-accounts add to the parent's; the year's earlier movements.
        TParams ye;
        const auto opens = Open("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
                                {Variant("0000200007"), k.values[2], k.values[4], Variant(include), Variant(0.0), Variant(0.0)}, &ye);
        double sum = 0;
        for (const Row& r : opens)
            sum += N(r, "YE");
        EXPECT_EQ(static_cast<long long>(opens.size()), subs);
        EXPECT_NEAR(sum, out.FindParam("@YE")->AsFloat(), 0.005);
        EXPECT_NEAR(ye.FindParam("@Debit")->AsFloat(), N(balance[0], "DebitLj") - N(balance[0], "D2"), 0.005);
        EXPECT_NEAR(ye.FindParam("@Lend")->AsFloat(), N(balance[0], "LendLj") - N(balance[0], "C2"), 0.005);
    }
    // No movements: mode A is empty, mode B lists the sub-accounts; a leaf is refused.
    TProcValues none{Variant("A"), Variant("0000200007"), Variant(Day("12-01")), Variant(Day("12-31")), Variant(1), Variant(1),
                     Variant(1), Variant(0.0), Variant("")};
    EXPECT_TRUE(Open("d_cw_MultiBook;1", names, none).empty());
    none[0] = Variant("B");
    EXPECT_EQ(static_cast<long long>(Open("d_cw_MultiBook;1", names, none).size()), subs);
    none[1] = Variant("000020000700001");
    int rc = 0;
    EXPECT_TRUE(Open("d_cw_MultiBook;1", names, none, nullptr, &rc).empty());
    EXPECT_NE(rc, 0);
}

// The multi-column ledger's rows against a model from the stored lines:
// vouchers in the order of their date, type, number and id whatever order
// they were stored in; each row carries its voucher's date, type and number
// and summary, also where a voucher touches several sub-accounts (lines of
// one sub-account apart from each other, a deeper code, the parent's own
// line); the first voucher lists every sub-account.
TEST_F(LedgerBooks, MultiColumnLedgerRowsFollowTheStoredLines)
{
    const std::string tax = "0000200007";
    std::vector<std::string> subs;
    for (const auto& r : Query("select Id from d_Bursary where ParId = '" + tax + "' and deleted = 0 order by PersonCode, Id").rows)
        subs.push_back(r[0].toString());
    ASSERT_GE(subs.size(), 2u);
    const std::string a = subs[0], b = subs[1];
    const long long first = Count("select max(BilId) from d_CW_Bilndx") + 1;
    struct Raw {
        const char* mmdd;
        int type, no;
        const char* summary;
        std::vector<std::tuple<std::string, double, double>> lines;
    };
    // Stored out of the book's order: later dates and numbers first.
    const std::vector<Raw> vouchers{
        {"05-20", 1, 7, "late", {{b, 0, 4}, {"0000100003", 4, 0}}},
        {"05-03", 2, 1, "type two", {{a, 0, 6}, {"0000100003", 6, 0}}},
        {"05-03", 1, 9, "several subs", {{a, 0, 2}, {b, 0, 3}, {a, 0, 5}, {b + "00001", 0, 1}, {tax, 0, 0.5}, {"0000100003", 11.5, 0}}},
        {"05-03", 1, 8, "same day, lower number", {{b, 1, 0}, {"0000100003", 0, 1}}},
        {"05-11", 1, 3, "a long summary that goes on well past the short string size", {{a, 0, 8.25}, {"0000100003", 8.25, 0}}},
    };
    for (size_t v = 0; v < vouchers.size(); ++v) {
        const Raw& raw = vouchers[v];
        const std::string id = std::to_string(first + static_cast<long long>(v));
        Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values (" + id + ", '" +
             Day(raw.mmdd) + "', '" + raw.summary + "', " + std::to_string(raw.type) + ", " + std::to_string(raw.no) + ", 5, 2, 'x')");
        int line = 0;
        for (const auto& [bid, debit, lend] : raw.lines)
            Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values (" + id + ", " + std::to_string(++line) +
                 ", '" + Day(raw.mmdd) + "', 5, '" + bid + "', " + std::to_string(debit) + ", " + std::to_string(lend) + ")");
    }
    const auto want = MultiBookModel(tax, Day("05-01"), Day("05-31"), true);
    // By hand: the voucher of several sub-accounts comes third (after 05-03
    // type 1 number 8) and has a row for each of its two sub-accounts.
    const std::string several = std::to_string(first + 2);
    ASSERT_EQ(std::count_if(want.begin(), want.end(), [&](const MultiBookWant& w) { return w.code == several; }), 2);

    const auto rows = MultiBook(tax, Day("05-01"), Day("05-31"), true);
    ExpectMultiBookRows(rows, want);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return S(r, "BilCode") == several && S(r, "Id") == b; });
    ASSERT_NE(row, rows.end());
    EXPECT_NEAR(N(*row, "Lend"), 4, 0.005); // 3 on the sub-account and 1 on the code under it
    EXPECT_EQ(S(*row, "Memo"), "several subs");

    Exec("delete from d_cw_Account where BilId >= " + std::to_string(first));
    Exec("delete from d_CW_Bilndx where BilId >= " + std::to_string(first));
}

// The multi-column ledger of a parent that many vouchers touch: a run of
// 400 stored close together (one in five on other accounts only), then
// 2,600 of which one in five touches the parent (more of them than one
// group of vouchers asked for by id holds), with unposted and unstored
// vouchers among both, and numbers and types out of the vouchers' order.
// The rows follow the model over the quarter with and without the
// unposted vouchers, and over February alone.
TEST_F(LedgerBooks, MultiColumnLedgerOfManyVouchersFollowsTheStoredLines)
{
    const std::string p = "0000200099", cash = "0000100003", bank = "0000100004";
    const std::string subs[3] = {p + "00001", p + "00002", p + "00003"};
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, leveal) values"
         " ('" + p + "', '00002', 3, '2199', '测试多栏', '测试多栏', 'C', 2),"
         " ('" + subs[0] + "', '" + p + "', 0, '219901', '多栏甲', '多栏甲', 'C', 3),"
         " ('" + subs[1] + "', '" + p + "', 0, '219902', '多栏乙', '多栏乙', 'C', 3),"
         " ('" + subs[2] + "', '" + p + "', 0, '219903', '多栏丙', '多栏丙', 'C', 3)");
    const long long first = Count("select max(BilId) from d_CW_Bilndx") + 1;
    constexpr int kVouchers = 3000;
    std::string heads, lines;
    int touching = 0;
    for (int k = 0; k < kVouchers; ++k) {
        const std::string id = std::to_string(first + k);
        const int month = 1 + k % 3;
        char mmdd[8];
        std::snprintf(mmdd, sizeof mmdd, "%02d-%02d", month, 1 + (k * 7) % 28);
        const std::string day = Day(mmdd), period = std::to_string(month);
        heads += std::string(k ? ", " : "") + "(" + id + ", '" + day + "', 'v" + std::to_string(k) + "', " + std::to_string(1 + k % 3) +
                 ", " + std::to_string((k * 37) % 500) + ", " + period + ", " + (k % 13 == 6 ? "3" : "2") + ", '" +
                 (k % 7 == 3 ? "" : "00000") + "')";
        std::vector<std::tuple<std::string, double, double>> ls;
        const double amount = 1 + k % 50;
        if (k < 400 ? k % 5 != 4 : k % 5 == 0) {
            ++touching;
            ls.emplace_back(subs[k % 3], 0, amount);
            if (k % 4 == 1)
                ls.emplace_back(subs[(k + 1) % 3], 0, 2.5);
            if (k % 6 == 2)
                ls.emplace_back(subs[0] + "00001", 1, 0);
            ls.emplace_back(cash, amount + (k % 4 == 1 ? 2.5 : 0) - (k % 6 == 2 ? 1 : 0), 0);
        } else {
            ls.emplace_back(cash, amount, 0);
            ls.emplace_back(bank, 0, amount);
        }
        int line = 0;
        for (const auto& [bid, debit, lend] : ls)
            lines += std::string(lines.empty() ? "" : ", ") + "(" + id + ", " + std::to_string(++line) + ", '" + day + "', " + period +
                     ", '" + bid + "', " + std::to_string(debit) + ", " + std::to_string(lend) + ")";
    }
    ASSERT_EQ(touching, 320 + 520);
    Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values " + heads);
    Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values " + lines);
    struct Case {
        const char* what;
        std::string from, to;
        bool include;
    };
    const Case cases[] = {
        {"the quarter", Day("01-01"), Day("03-31"), true},
        {"the quarter, posted only", Day("01-01"), Day("03-31"), false},
        {"February", Day("02-01"), Day("02-28"), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto want = MultiBookModel(p, k.from, k.to, k.include);
        ASSERT_GT(want.size(), 200u);
        ExpectMultiBookRows(MultiBook(p, k.from, k.to, k.include), want);
    }

    // The raw vouchers leave the chart's period totals alone: they go before the books' checks.
    Exec("delete from d_cw_Account where BilId >= " + std::to_string(first));
    Exec("delete from d_CW_Bilndx where BilId >= " + std::to_string(first));
    Exec("delete from d_Bursary where Id like '" + p + "%'");
}

// Lines stored under codes next to an account's code: its own, deeper ones
// (a 5-character sub-code, one more digit, a letter after it) count in its
// detail ledger and multi-column column; its neighbours before and after,
// and a code equal to the digit after its last one (':' after '9'), do not.
// An account whose code has a letter takes exactly the lines whose code
// starts with its own bytes (not those differing only in case).
TEST_F(LedgerBooks, BooksTakeTheLinesUnderTheAccountCodeOnly)
{
    const std::string p = "0000100009";
    Exec("insert into d_Bursary (Id, PersonCode, FullName, ParId, DC, SonNum) values ('000010000A', '19A', '测试A', '00001', 'D', 0)");
    const long long first = Count("select max(BilId) from d_CW_Bilndx") + 1;
    struct Raw {
        const char* mmdd;
        std::vector<std::tuple<std::string, double, double>> lines;
    };
    const std::vector<Raw> vouchers{
        {"01-05", {{p, 3, 0}, {"0000100010", 0, 3}}},
        {"02-10", {{p, 11, 0}, {p + "00001", 7, 0}, {"0000100010", 0, 18}}},
        {"02-11", {{p + "1", 5, 0}, {"0000100008", 0, 5}}},
        {"02-12", {{p + "A", 2, 0}, {"000010000:", 0, 2}}},
        {"02-13", {{"000010000A", 4, 0}, {"000010000a", 6, 0}, {"000010000A00001", 1, 0}, {"0000100003", 0, 11}}},
    };
    for (size_t v = 0; v < vouchers.size(); ++v) {
        const std::string id = std::to_string(first + static_cast<long long>(v));
        Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values (" + id + ", '" +
             Day(vouchers[v].mmdd) + "', 'edge', 1, " + std::to_string(9000 + v) + ", " + std::string(vouchers[v].mmdd).substr(1, 1) +
             ", 2, '')");
        int line = 0;
        for (const auto& [bid, debit, lend] : vouchers[v].lines)
            Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values (" + id + ", " +
                 std::to_string(++line) + ", '" + Day(vouchers[v].mmdd) + "', " + std::string(vouchers[v].mmdd).substr(1, 1) + ", '" +
                 bid + "', " + std::to_string(debit) + ", " + std::to_string(lend) + ")");
    }
    const auto lines = Lines();
    for (const std::string& account : {p, std::string("000010000A")}) {
        SCOPED_TRACE(account);
        const Figures m = Model(lines, account, Day("02-01"), Day("03-31"), true);
        const auto in = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, account, Day("02-01"), Day("03-31"), 1);
        std::multiset<long long> want, got;
        for (const auto& r : Query("select a.BilId, a.BId, a.Date from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                   " where h.draft = 2")
                                 .rows)
            if (r[1].toString().compare(0, account.size(), account) == 0 && r[2].toString() >= Day("02-01") &&
                r[2].toString() <= Day("03-31"))
                want.insert(r[0].toInt64());
        double d = 0, l = 0;
        for (const auto& x : in.lines) {
            got.insert(x.BilID);
            d += x.Debit;
            l += x.Lend;
        }
        EXPECT_EQ(got, want);
        EXPECT_NEAR(d, m.d, 0.005);
        EXPECT_NEAR(l, m.c, 0.005);
        EXPECT_NEAR(in.QC, m.init, 0.005);
        EXPECT_NEAR(in.yearDebit, m.dlj - m.d, 0.005);
        EXPECT_NEAR(in.yearLend, m.llj - m.c, 0.005);
    }
    // By hand: 11 + 7 + 5 + 2 in February under the account; 4 + 1 under 000010000A.
    EXPECT_NEAR(Model(lines, p, Day("02-01"), Day("03-31"), true).d, 25, 0.005);
    EXPECT_NEAR(Model(lines, "000010000A", Day("02-01"), Day("03-31"), true).d, 5, 0.005);
    const auto in = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, p, Day("02-10"), Day("02-10"), 1);
    const auto own = std::find_if(in.lines.begin(), in.lines.end(), [&](const TLedgerBookLine& x) { return x.BilID == first + 1 && x.Debit == 11; });
    ASSERT_NE(own, in.lines.end());
    EXPECT_EQ(own->DFAccount, "1211");   // the sibling after, not the sub-code under the account

    // The multi-column ledger of 资产类: the column of the account holds its
    // lines and the deeper ones; its opening the line before February.
    const TProcNames names{"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE",
                           "@Direction"};
    const auto rows = Open("d_cw_MultiBook;1", names,
                           {Variant("A"), Variant("00001"), Variant(Day("02-01")), Variant(Day("03-31")), Variant(1), Variant(1),
                            Variant(1), Variant(0.0), Variant("")});
    std::map<std::string, double> columns;
    for (const Row& r : rows)
        columns[S(r, "Id")] += N(r, "Debit") - N(r, "Lend");
    for (const std::string& account : {p, std::string("0000100010"), std::string("0000100008"), std::string("000010000A")}) {
        const Figures m = Model(lines, account, Day("02-01"), Day("03-31"), true);
        EXPECT_NEAR(columns[account], m.d - m.c, 0.005) << account;
    }
    TParams ye;
    const auto opens = Open("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
                            {Variant("00001"), Variant(Day("02-01")), Variant(1), Variant(1), Variant(0.0), Variant(0.0)}, &ye);
    const auto opening = std::find_if(opens.begin(), opens.end(), [&](const Row& r) { return S(r, "Id") == p; });
    ASSERT_NE(opening, opens.end());
    EXPECT_NEAR(N(*opening, "YE"), Model(lines, p, Day("02-01"), Day("03-31"), true).init, 0.005);

    // The raw lines name codes outside the chart: they go before the books' checks.
    Exec("delete from d_cw_Account where BilId >= " + std::to_string(first));
    Exec("delete from d_CW_Bilndx where BilId >= " + std::to_string(first));
    Exec("delete from d_Bursary where Id = '000010000A'");
}

// The counter accounts of a detail ledger of more vouchers than one group of
// the counter-line query holds (1,203: two full groups and a short one):
// every line names its own voucher's counter account, by hand from the
// voucher's number.
TEST_F(LedgerBooks, CounterAccountsOfManyVouchers)
{
    const std::string account = "0000100009";
    const char* counters[3][2] = {{"0000100003", "1001"}, {"0000100010", "1211"}, {"0000100008", "1111"}};
    const long long first = Count("select max(BilId) from d_CW_Bilndx") + 1;
    constexpr int kVouchers = 1203;
    std::string heads, lines;
    for (int k = 0; k < kVouchers; ++k) {
        const std::string id = std::to_string(first + k);
        const std::string day = Day(k % 2 ? "02-14" : "02-15");
        heads += std::string(k ? ", " : "") + "(" + id + ", '" + day + "', 'many', 1, " + std::to_string(20000 + k) + ", 2, 2, '')";
        const std::string amount = std::to_string(1 + k % 7);
        lines += std::string(k ? ", " : "") + "(" + id + ", 1, '" + day + "', 2, '" + account + "', " + amount + ", 0), (" + id + ", 2, '" +
                 day + "', 2, '" + counters[k % 3][0] + "', 0, " + amount + ")";
    }
    Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values " + heads);
    Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values " + lines);
    const auto in = Book("D_CW_SubAccount;1", TLedgerBookKind::Detail, account, Day("02-14"), Day("02-15"), 1);
    int seen = 0;
    for (const auto& l : in.lines) {
        const long long k = l.BilID - first;
        if (k < 0 || k >= kVouchers)
            continue;
        ++seen;
        EXPECT_EQ(l.DFAccount, counters[k % 3][1]) << k;
        EXPECT_NEAR(l.Debit, 1 + k % 7, 0.005) << k;
    }
    EXPECT_EQ(seen, kVouchers);
    Exec("delete from d_cw_Account where BilId >= " + std::to_string(first));
    Exec("delete from d_CW_Bilndx where BilId >= " + std::to_string(first));
}

// The detail ledger and the cashier journal of an account that many
// vouchers touch, row by row against a model worked out here from the
// stored lines, their vouchers and the named records: a run of 400
// vouchers stored close together (one in five on other accounts only),
// then 2,600 of which one in five touches the account, with unposted,
// unsigned and unstored vouchers among both; numbers and types out of the
// vouchers' order, a line dated after its voucher, two lines of the account
// in one voucher, memos and a partner, an employee and a department on
// some lines, red vouchers and signatures by a named cashier and by the
// system administrator.
TEST_F(LedgerBooks, DetailLedgerOfManyVouchersFollowsTheStoredLines)
{
    const std::string p = "0000100098", sub = p + "00001", cash = "0000100003", bank = "0000100004", other = "0000100010";
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, leveal) values"
         " ('" + p + "', '00001', 1, '1198', '测试明细', '测试明细', 'D', 2),"
         " ('" + sub + "', '" + p + "', 0, '119801', '明细甲', '明细甲', 'D', 3)");
    const std::string uid = Scalar("select min(Id) from d_Utype where FullName <> ''").toString();
    const std::string eid = Scalar("select min(Id) from d_Employee where FullName <> ''").toString();
    const std::string did = Scalar("select min(Id) from d_Department where FullName <> ''").toString();
    ASSERT_FALSE(uid.empty() || eid.empty() || did.empty());
    const long long first = Count("select max(BilId) from d_CW_Bilndx") + 1;
    constexpr int kVouchers = 3000;
    std::string heads, lines;
    for (int k = 0; k < kVouchers; ++k) {
        const std::string id = std::to_string(first + k);
        const int month = 1 + k % 3;
        char mmdd[8];
        std::snprintf(mmdd, sizeof mmdd, "%02d-%02d", month, 1 + (k * 7) % 27);
        const std::string day = Day(mmdd), period = std::to_string(month);
        heads += std::string(k ? ", " : "") + "(" + id + ", '" + day + "', 'v" + std::to_string(k) + "', " + std::to_string(1 + k % 3) +
                 ", " + std::to_string((k * 37) % 500) + ", " + period + ", " + (k % 13 == 6 ? "3" : "2") + ", '" +
                 (k % 7 == 3 ? "" : "00000") + "', '" + (k % 5 == 1 ? "" : k % 5 == 2 ? "00000" : eid) + "', '" +
                 (k % 11 == 4 ? "T" : "F") + "', '" + (k % 17 == 5 ? "T" : "F") + "')";
        struct L {
            std::string bid;
            double debit, lend;
            std::string date, memo, uid, eid, did;
        };
        std::vector<L> ls;
        const double amount = 1 + k % 50;
        if (k < 400 ? k % 5 != 4 : k % 5 == 0) {
            const std::string own = k % 2 ? sub : p;
            // A line dated the day after its voucher.
            std::snprintf(mmdd, sizeof mmdd, "%02d-%02d", month, 2 + (k * 7) % 27);
            ls.push_back({own, amount, 0, k % 9 == 4 ? Day(mmdd) : day, k % 3 ? "m" + std::to_string(k) : "",
                          k % 4 == 0 ? uid : "", k % 6 == 1 ? eid : "", k % 8 == 3 ? did : ""});
            if (k % 10 == 7)
                ls.push_back({sub, 0, 2, day, "back", "", "", ""});
            ls.push_back({k % 4 == 2 ? bank : cash, 0, amount - (k % 10 == 7 ? 2 : 0), day, "", "", "", ""});
            if (k % 3 == 0)
                ls.push_back({other, 0.5, 0.5, day, "", "", "", ""});
        } else {
            ls.push_back({cash, amount, 0, day, "", "", "", ""});
            ls.push_back({bank, 0, amount, day, "", "", "", ""});
        }
        int line = 0;
        for (const L& l : ls)
            lines += std::string(lines.empty() ? "" : ", ") + "(" + id + ", " + std::to_string(++line) + ", '" + l.date + "', " + period +
                     ", '" + l.bid + "', " + std::to_string(l.debit) + ", " + std::to_string(l.lend) + ", '" + l.memo + "', '" + l.uid +
                     "', '" + l.eid + "', '" + l.did + "')";
    }
    Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter, Casher, Red, RedOld) values " + heads);
    Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend, memo, Uid, Eid, Did) values " + lines);

    // The model: each line under the account in the book's order, its memo
    // with the names of its records, its counter accounts (the voucher's
    // lines outside the account, those on the other side when there are
    // any, each account once).
    std::map<std::string, std::map<std::string, std::string>> named;
    for (const char* table : {"d_Utype", "d_Employee", "d_Department"})
        for (const auto& r : Query(std::string("select Id, FullName from ") + table).rows)
            named[table][r[0].toString()] = r[1].toString();
    auto nameOf = [&](const char* table, const std::string& id) {
        const auto it = named[table].find(id);
        return it == named[table].end() ? std::string() : it->second;
    };
    // Every line of the vouchers stored here outside the account, by voucher.
    std::map<long long, std::vector<std::vector<Variant>>> counterLines;
    for (auto& r : Query("select o.BilId, o.BId, o.debit, o.lend, b.PersonCode, b.FullName from d_cw_Account o join d_Bursary b"
                         " on b.Id = o.BId where o.BilId >= " + std::to_string(first) + " and o.BId not like '" + p +
                         "%' order by o.BilId, o.LineNo, o.Rec")
                   .rows)
        counterLines[r[0].toInt64()].push_back({r[1], r[2], r[3], r[4], r[5]});
    struct Want {
        double period, counttype, no, debit, lend, bilId;
        std::string date, summary, memo, codes, all, red, redOld, casher;
    };
    auto model = [&](const std::string& from, const std::string& to, bool include, bool cashier) {
        std::vector<Want> want;
        const char* gate = cashier ? "h.Casher" : "h.Accounter";
        for (const auto& r : Query("select a.period, a.Date, h.counttype, h.No, h.summary, a.memo, a.debit, a.lend, a.BilId, h.Red,"
                                   " h.RedOld, a.Uid, a.Eid, a.Did, h.Casher from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                   " where h.draft = 2 and a.BId like '" + p + "%' and a.Date >= '" + from + "' and a.Date <= '" + to +
                                   "'" + (include ? "" : std::string(" and ") + gate + " <> ''") +
                                   " order by a.Date, h.counttype, h.No, a.BilId, a.LineNo, a.Rec")
                                 .rows) {
            Want w{r[0].toDouble(), r[2].toDouble(), r[3].toDouble(), r[6].toDouble(), r[7].toDouble(), r[8].toDouble(), r[1].toString(),
                   r[4].toString(), r[5].toString()};
            std::string names;
            for (const std::string& n : {nameOf("d_Utype", r[11].toString()), nameOf("d_Employee", r[12].toString()),
                                         nameOf("d_Department", r[13].toString())})
                if (!n.empty())
                    names += (names.empty() ? "" : "/") + n;
            if (!names.empty())
                w.memo += (w.memo.empty() ? "" : " ") + std::string("[") + names + "]";
            const auto& counter = counterLines[r[8].toInt64()];
            auto opposite = [&](const std::vector<Variant>& o) {
                return (w.debit != 0 && o[2].toDouble() != 0) || (w.lend != 0 && o[1].toDouble() != 0);
            };
            const bool anyOpposite = std::any_of(counter.begin(), counter.end(), opposite);
            std::set<std::string> seen;
            for (const auto& o : counter)
                if ((!anyOpposite || opposite(o)) && seen.insert(o[0].toString()).second) {
                    w.codes += (w.codes.empty() ? "" : ",") + o[3].toString();
                    w.all += (w.all.empty() ? "" : ",") + o[3].toString() + " " + o[4].toString();
                }
            w.red = r[9].toString();
            w.redOld = r[10].toString();
            const std::string casher = r[14].toString();
            w.casher = casher == "00000" ? "系统管理员" : nameOf("d_Employee", casher);
            want.push_back(w);
        }
        return want;
    };
    const TProcNames names{"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"};
    struct Case {
        const char* what;
        std::string from, to;
        bool include;
    };
    const Case cases[] = {
        {"the quarter", Day("01-01"), Day("03-31"), true},
        {"the quarter, posted or signed only", Day("01-01"), Day("03-31"), false},
        {"February", Day("02-01"), Day("02-28"), true},
    };
    for (const bool cashier : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (cashier ? ", cashier journal" : ""));
            const auto want = model(k.from, k.to, k.include, cashier);
            ASSERT_GT(want.size(), 200u);
            const auto rows = Open(cashier ? "D_CW_CashDly;1" : "D_CW_SubAccount;1", names,
                                   {Variant(p), Variant(k.from), Variant(k.to), Variant(k.include ? 1 : 0), Variant(0)});
            ASSERT_EQ(rows.size(), want.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(i);
                const Row& r = rows[i];
                const Want& w = want[i];
                EXPECT_EQ(N(r, "BilID"), w.bilId);
                EXPECT_EQ(N(r, "period"), w.period);
                EXPECT_EQ(S(r, "Date"), w.date);
                EXPECT_EQ(N(r, "counttype"), w.counttype);
                EXPECT_EQ(N(r, "No"), w.no);
                EXPECT_EQ(S(r, "Summary"), w.summary);
                EXPECT_EQ(S(r, "MemoAssistant"), w.memo);
                EXPECT_NEAR(N(r, "Debit"), w.debit, 0.005);
                EXPECT_NEAR(N(r, "Lend"), w.lend, 0.005);
                EXPECT_EQ(S(r, "DFAccount"), w.codes);
                EXPECT_EQ(S(r, "DFAccountAll"), w.all);
                EXPECT_EQ(S(r, "Red"), w.red);
                EXPECT_EQ(S(r, "RedOld"), w.redOld);
                if (cashier) {
                    EXPECT_EQ(S(r, "CasherName"), w.casher);
                }
            }
        }

    // The raw vouchers leave the chart's period totals alone: they go before the books' checks.
    Exec("delete from d_cw_Account where BilId >= " + std::to_string(first));
    Exec("delete from d_CW_Bilndx where BilId >= " + std::to_string(first));
    Exec("delete from d_Bursary where Id like '" + p + "%'");
}

} // namespace
} // namespace ledgertest
