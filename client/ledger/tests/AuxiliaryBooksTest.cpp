// The auxiliary books, the latest balance overview, the voucher search and
// the bills behind a voucher, worked through a small month of vouchers on
// the demo set: some posted, one left unposted, one red-reversed. Every
// figure is held against a model worked out here from the stored lines.
#include "LedgerFixture.h"

#include <cmath>
#include <map>
#include <set>

namespace ledgertest {
namespace {

using AuxRow = std::map<std::string, Variant>;
double AuxN(const AuxRow& r, const char* k) { return r.count(k) == 0 || r.at(k).isEmptyOrNull() ? 0.0 : r.at(k).toDouble(); }
std::string AuxS(const AuxRow& r, const char* k) { return r.count(k) == 0 || r.at(k).isEmptyOrNull() ? std::string() : r.at(k).toString(); }

constexpr const char* kExpense = "0000400007";   // 5502 管理费用
constexpr const char* kCash = "0000100003";      // 1001 现金

class AuxiliaryBooks : public LedgerFixture {
protected:
    long long Posted(const VHead& h, const std::vector<VLine>& lines)
    {
        EXPECT_EQ(Save(h, lines), 0);
        const long long id = LastVoucher();
        EXPECT_EQ(Check(11, id, OperatorID), 0);
        TParams out;
        EXPECT_EQ(Proc("D_CW_Accounts;1",
                       {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                        "@ErrorMessage"},
                       {Variant(1), Variant(OperatorID), Variant(h.date), Variant(h.date), Variant("0"), Variant("0"),
                        Variant("0"), Variant(0), Variant("")},
                       &out),
                  0);
        EXPECT_NE(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "");
        return id;
    }
    long long Unposted(const VHead& h, const std::vector<VLine>& lines)
    {
        EXPECT_EQ(Save(h, lines), 0);
        return LastVoucher();
    }
    // The month: department lines on 管理费用 against cash.
    struct Month {
        long long posted = 0, unposted = 0, reversed = 0, reversal = 0;
    };
    Month MakeMonth()
    {
        Month m;
        VHead a;
        a.date = Day("03-05");
        a.summary = "办公费";
        m.posted = Posted(a, {{kExpense, 100, 0, "总经理室", "", "00006", "00001"},
                              {kExpense, 50, 0, "财务部", "", "00003", "00002"},
                              {kCash, 0, 150, "付现"}});
        VHead b;
        b.date = Day("03-10");
        b.summary = "差旅费";
        m.unposted = Unposted(b, {{kExpense, 30, 0, "总经理室", "", "00006", "00001"}, {kCash, 0, 30, "付现"}});
        VHead c;
        c.date = Day("03-12");
        c.summary = "招待费";
        m.reversed = Posted(c, {{kExpense, 70, 0, "采购部", "", "00002", "00003"}, {kCash, 0, 70, "付现"}});
        SetLoginDate(karst::database::DemoYear, 3, 20);
        std::string msg;
        EXPECT_EQ(Red(m.reversed, Day("03-20"), &msg), 0) << msg;
        m.reversal = LastVoucher();
        return m;
    }
    std::vector<AuxRow> Book(char kind, const std::string& bid, const std::string& begin, const std::string& end, const char* list,
                          const std::string& group = "", const std::string& did = "", const std::string& uid = "",
                          const std::string& eid = "")
    {
        std::string d = did, u = uid, e = eid;
        if (kind == 'D')
            d = group;
        else if (kind == 'E')
            e = group;
        else
            u = group;
        return Open("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                    {Variant(std::string(1, kind)), Variant(bid), Variant(d), Variant(u), Variant(e), Variant(begin), Variant(end),
                     Variant(list)});
    }
    std::vector<AuxRow> Detail(const std::string& bid, const std::string& did, const std::string& uid, const std::string& eid,
                            const std::string& begin, const std::string& end)
    {
        return Open("D_CW_FeiYongBookDetail;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate"},
                    {Variant("D"), Variant(bid), Variant(did), Variant(uid), Variant(eid), Variant(begin), Variant(end)});
    }
};

// Each record's opening, debit and credit in the department and employee
// books of 管理费用 equal the stored lines carrying it (posted or not, the
// reversed voucher and its reversal cancelling), over the month, a part of
// it and the quarter; each record's detail lines add up to its row.
TEST_F(AuxiliaryBooks, RecordsEqualTheirLinesAndDetails)
{
    const Month m = MakeMonth();
    (void)m;
    struct Range {
        const char* begin;
        const char* end;
    };
    for (const Range r : {Range{"03-01", "03-31"}, Range{"03-06", "03-15"}, Range{"01-01", "03-31"}, Range{"03-13", "03-31"}}) {
        const std::string begin = Day(r.begin), end = Day(r.end);
        for (const char kind : {'D', 'E'}) {
            SCOPED_TRACE(std::string(1, kind) + " " + begin + ".." + end);
            const char* column = kind == 'D' ? "Did" : "Eid";
            std::map<std::string, double> open, debit, credit;
            for (const auto& row : Query(std::string("select a.") + column +
                                         ", a.Date, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                         " where h.draft = 2 and a.BId = '" + kExpense + "' and a." + column + " <> ''")
                                       .rows) {
                const std::string id = row[0].toString(), date = row[1].toString();
                if (date < begin)
                    open[id] += row[2].toDouble() - row[3].toDouble();
                else if (date <= end) {
                    debit[id] += row[2].toDouble();
                    credit[id] += row[3].toDouble();
                }
            }
            for (const auto& row : Query(std::string("select ") + column + ", DebitYe0 - LendYe0 from d_cw_AssistIni where BId = '" +
                                         kExpense + "'")
                                       .rows)
                open[row[0].toString()] += row[1].toDouble();
            std::set<std::string> seen;
            for (const AuxRow& row : Book(kind, kExpense, begin, end, "1")) {
                const std::string id = AuxS(row, "ID");
                SCOPED_TRACE(id);
                seen.insert(id);
                EXPECT_NEAR(AuxN(row, "Amount"), open[id], 0.005);
                EXPECT_NEAR(AuxN(row, "Debit"), debit[id], 0.005);
                EXPECT_NEAR(AuxN(row, "Credit"), credit[id], 0.005);
                double d = 0, c = 0;
                for (const AuxRow& l : Detail(kExpense, kind == 'D' ? id : "", "", kind == 'E' ? id : "", begin, end)) {
                    d += AuxN(l, "Debit");
                    c += AuxN(l, "Credit");
                }
                EXPECT_NEAR(d, debit[id], 0.005);
                EXPECT_NEAR(c, credit[id], 0.005);
            }
            for (const auto& [id, v] : debit)
                EXPECT_TRUE(seen.count(id)) << id;
        }
    }
}

// A red reversal cancels its voucher from its own date on: one dated
// before the voucher is refused with nothing written (in between, the
// books would show the cancellation of a voucher not yet made); one of the
// same day or later is made and the two cancel to nothing, account by
// account and record by record.
TEST_F(AuxiliaryBooks, AReversalIsNotDatedBeforeItsVoucher)
{
    VHead h;
    h.date = Day("03-25");
    h.summary = "会议费";
    ASSERT_EQ(Save(h, {{kExpense, 80, 0, "会议", "", "00006", "00001"}, {kCash, 0, 80, "付现"}}), 0);
    const long long id = LastVoucher();
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    const double cashAfter = Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + std::string(kCash) + "'");
    struct Try {
        const char* day;
        bool made;
    };
    for (const Try t : {Try{"03-24", false}, Try{"03-01", false}, Try{"03-25", true}}) {
        SCOPED_TRACE(t.day);
        SetLoginDate(karst::database::DemoYear, 3, std::stoi(std::string(t.day).substr(3)));
        std::string msg;
        const int rc = Red(id, Day(t.day), &msg);
        if (!t.made) {
            EXPECT_LT(rc, 0);
            EXPECT_EQ(msg, "红冲日期不能早于原凭证日期(" + Day("03-25") + ")");
            EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
            EXPECT_EQ(Scalar("select RedOld from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "F");
            EXPECT_NEAR(Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + std::string(kCash) + "'"), cashAfter, 0.005);
            continue;
        }
        ASSERT_EQ(rc, 0) << msg;
        const long long red = LastVoucher();
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers + 1);
        EXPECT_EQ(Scalar("select Date from d_CW_Bilndx where BilId = " + std::to_string(red)).toString(), Day("03-25"));
        // The pair moves nothing: cash back by 80, the department's 80 gone.
        EXPECT_NEAR(Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + std::string(kCash) + "'"), cashAfter + 80, 0.005);
        EXPECT_NEAR(Real("select sum(debit) - sum(lend) from d_cw_Account where BilId in (" + std::to_string(id) + ", " +
                         std::to_string(red) + ") and BId = '" + kExpense + "' and Did = '00001'"),
                    0, 0.005);
    }
}

// The latest balance overview of an account: the opening of the current
// period, its movements, the year's and the balance now, from the stored
// lines of every voucher.
TEST_F(AuxiliaryBooks, LatestBalanceOverview)
{
    MakeMonth();
    for (const char* bid : {kExpense, kCash, "0000100005", "0000200001", "00001", "0000300001"}) {
        SCOPED_TRACE(bid);
        const auto r = Query(std::string("select DebitYe0 - LendYe0, Debit0, Lend0, FullName from d_Bursary where Id = '") + bid + "'").rows.at(0);
        double open = r[0].toDouble(), d = 0, l = 0, td = r[1].toDouble(), tl = r[2].toDouble();
        for (const auto& row : Query(std::string("select a.period, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx h on"
                                                 " h.BilId = a.BilId where h.draft = 2 and a.BId like '") +
                                     bid + "%'")
                                   .rows) {
            const long long p = row[0].toInt64();
            if (p < 3)
                open += row[1].toDouble() - row[2].toDouble();
            else if (p == 3) {
                d += row[1].toDouble();
                l += row[2].toDouble();
            }
            if (p <= 3) {
                td += row[1].toDouble();
                tl += row[2].toDouble();
            }
        }
        const auto rows = Open("d_cw_YEBrowse;1", {"@Bid"}, {Variant(bid)});
        ASSERT_EQ(rows.size(), 1u);
        const AuxRow& y = rows[0];
        auto dir = [](double x) { return std::round(x * 100) > 0 ? "借" : std::round(x * 100) < 0 ? "贷" : "平"; };
        EXPECT_EQ(AuxS(y, "IniDirection"), dir(open));
        EXPECT_NEAR(AuxN(y, "IniYE"), std::fabs(open), 0.005);
        EXPECT_NEAR(AuxN(y, "CurrDebit"), d, 0.005);
        EXPECT_NEAR(AuxN(y, "CurrLend"), l, 0.005);
        EXPECT_NEAR(AuxN(y, "TotalDebit"), td, 0.005);
        EXPECT_NEAR(AuxN(y, "TotalLend"), tl, 0.005);
        EXPECT_EQ(AuxS(y, "CurrDirection"), dir(open + d - l));
        EXPECT_NEAR(AuxN(y, "CurrYE"), std::fabs(open + d - l), 0.005);
        EXPECT_EQ(AuxS(y, "BFullName"), r[3].toString());
    }
}

// The voucher search's server rows: the lines of the vouchers in the
// range, type and numbers; the reversal shows its own (negated) figures.
TEST_F(AuxiliaryBooks, SearchRowsAndTheReversal)
{
    const Month m = MakeMonth();
    const TProcNames names{"@szBeginDate", "@szEndDate", "@szCountType", "@szBeginNO", "@szEndNO"};
    auto search = [&](const std::string& b, const std::string& e, const std::string& type = "0", const std::string& from = "0",
                      const std::string& to = "0") {
        return Open("D_CW_Search;1", names, {Variant(b), Variant(e), Variant(type), Variant(from), Variant(to)});
    };
    const auto rows = search(Day("03-01"), Day("03-31"));
    std::map<long long, std::pair<double, double>> byVoucher;
    for (const AuxRow& r : rows) {
        byVoucher[static_cast<long long>(AuxN(r, "BIlId"))].first += AuxN(r, "Debit");
        byVoucher[static_cast<long long>(AuxN(r, "BIlId"))].second += AuxN(r, "Lend");
    }
    EXPECT_NEAR(byVoucher[m.posted].first, 150, 0.005);
    EXPECT_NEAR(byVoucher[m.unposted].first, 30, 0.005);
    EXPECT_NEAR(byVoucher[m.reversed].first, 70, 0.005);
    EXPECT_NEAR(byVoucher[m.reversal].first, -70, 0.005);
    EXPECT_NEAR(byVoucher[m.reversal].second, -70, 0.005);
    const long long n = Count("select count(*) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2"
                              " and h.Date between '" + Day("03-01") + "' and '" + Day("03-31") + "'");
    EXPECT_EQ(static_cast<long long>(rows.size()), n);
    for (const AuxRow& r : rows)
        if (static_cast<long long>(AuxN(r, "BIlId")) == m.reversal) {
            EXPECT_EQ(AuxS(r, "Red"), "T");
            EXPECT_EQ(AuxS(r, "RedOld"), "T");
        }
    // By number: the reversal's own number.
    const long long no = Count("select No from d_CW_Bilndx where BilId = " + std::to_string(m.reversal));
    const long long type = Count("select counttype from d_CW_Bilndx where BilId = " + std::to_string(m.reversal));
    const auto one = search(Day("03-01"), Day("03-31"), std::to_string(type), std::to_string(no), std::to_string(no));
    ASSERT_FALSE(one.empty());
    for (const AuxRow& r : one)
        EXPECT_EQ(static_cast<long long>(AuxN(r, "BIlId")), m.reversal);
}

// The bills behind a voucher: none for a voucher entered by hand or a
// reversal, -1 for one deleted, the bills of one made from bills.
TEST_F(AuxiliaryBooks, BillsBehindAVoucher)
{
    const Month m = MakeMonth();
    auto check = [&](long long id, const char* mode, std::vector<AuxRow>* rows = nullptr) {
        int rc = 0;
        auto r = Open("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant(mode), Variant(id)}, nullptr, &rc);
        if (rows)
            *rows = r;
        return rc;
    };
    EXPECT_EQ(check(m.posted, "C"), 0);
    EXPECT_EQ(check(m.reversal, "C"), 0);
    EXPECT_EQ(check(m.unposted, "C"), 0);
    ASSERT_EQ(Delete(m.unposted), 0);
    EXPECT_EQ(check(m.unposted, "C"), -1);
    for (const auto& v : Query("select h.BilId, h.Type, h.SourceBilId from d_CW_Bilndx h where h.draft = 2").rows) {
        const long long id = v[0].toInt64();
        std::set<long long> want;
        for (const auto& b : Query("select BilId from d_Bilndx where Draft = 2 and VchBilId = " + std::to_string(id)).rows)
            want.insert(b[0].toInt64());
        std::vector<AuxRow> rows;
        const int rc = check(id, "S", &rows);
        std::set<long long> got;
        for (const AuxRow& r : rows)
            got.insert(static_cast<long long>(AuxN(r, "BilID")));
        EXPECT_EQ(got, want) << id << " type " << v[1].toString() << " source " << v[2].toInt64();
        EXPECT_EQ(rc, static_cast<int>(rows.size()));
    }
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

// The books against the ledger: over the month, the quarter and a range
// starting mid-February, each book's opening, debit, credit and closing
// added over its records, plus the account's lines that carry no such
// record, are the account's row of the trial balance with every voucher.
TEST_F(AuxiliaryBooks, BooksAddUpToTheAccountInTheTrialBalance)
{
    MakeMonth();
    struct Case {
        char kind;
        const char* account;
    };
    for (const char* range : {"03-01", "01-01", "02-10"}) {
        const std::string begin = Day(range), end = Day("03-31");
        std::map<std::string, std::vector<double>> ledger;
        for (const auto& r : Open("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                                  {Variant(begin), Variant(end), Variant(""), Variant(""), Variant(1)}))
            ledger[AuxS(r, "ID")] = {AuxN(r, "InitAmount"), AuxN(r, "D2"), AuxN(r, "C2"), AuxN(r, "EndAmount")};
        for (const Case c : {Case{'C', "0000100005"}, Case{'P', "0000200001"}, Case{'D', kExpense}, Case{'E', kExpense}}) {
            SCOPED_TRACE(std::string(1, c.kind) + " " + c.account + " from " + begin);
            const char* col = c.kind == 'D' ? "Did" : c.kind == 'E' ? "Eid" : "Uid";
            // The lines without a record of the book's dimension.
            std::vector<double> book(4, 0.0);
            for (const auto& l : Query(std::string("select a.Date, a.debit, a.lend from d_cw_Account a join d_CW_Bilndx h on"
                                                   " h.BilId = a.BilId where h.draft = 2 and a.BId = '") +
                                       c.account + "' and a." + col + " = ''")
                                     .rows) {
                const std::string date = l[0].toString();
                if (date < begin)
                    book[0] += l[1].toDouble() - l[2].toDouble();
                else if (date <= end) {
                    book[1] += l[1].toDouble();
                    book[2] += l[2].toDouble();
                }
            }
            for (const AuxRow& r : Book(c.kind, c.account, begin, end, "1")) {
                book[0] += AuxN(r, "Amount");
                book[1] += AuxN(r, "Debit");
                book[2] += AuxN(r, "Credit");
            }
            book[3] = book[0] + book[1] - book[2];
            ASSERT_EQ(ledger.count(c.account), 1u);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(book[i], ledger[c.account][i], 0.005) << i;
        }
    }
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

// A month of partner lines: a voucher by hand, one left unposted with two
// lines on one client, a payment reversed. In each book of 应收账款 and
// 应付账款, by tree or as one list over several ranges, a class row is the
// sum of its members, the top level adds up to the list, and each record's
// detail lines add up to its row.
TEST_F(AuxiliaryBooks, ClassRowsAndListsAddUpOverAMixedMonth)
{
    VHead a;
    a.date = Day("03-06");
    a.summary = "手工应收";
    Posted(a, {{"0000100005", 1000, 0, "应收", "0000200001", "00001", "00004"}, {"0000300001", 0, 1000, "收入"}});
    VHead b;
    b.date = Day("03-08");
    b.summary = "两行一单位";
    Unposted(b, {{"0000100005", 300, 0, "一", "0000200003", "00005", "00004"},
                 {"0000100005", 200, 0, "二", "0000200003", "00001", "00004"},
                 {"0000300001", 0, 500, "收入"}});
    VHead c;
    c.date = Day("03-10");
    c.summary = "付款";
    const long long paid = Posted(c, {{"0000200001", 5000, 0, "付", "0000100001", "00002", "00003"}, {"0000100004", 0, 5000, "银行"}});
    SetLoginDate(karst::database::DemoYear, 3, 22);
    std::string msg;
    ASSERT_EQ(Red(paid, Day("03-22"), &msg), 0) << msg;
    auto add = [](std::vector<double>& to, const AuxRow& r) {
        to[0] += AuxN(r, "Amount");
        to[1] += AuxN(r, "Debit");
        to[2] += AuxN(r, "Credit");
    };
    for (const char* range : {"03-01", "01-01", "02-10"}) {
        const std::string begin = Day(range), end = Day("03-31");
        for (const char kind : {'C', 'P', 'E'}) {
            for (const char* acc : {"0000100005", "0000200001"}) {
                SCOPED_TRACE(std::string(1, kind) + " " + acc + " " + begin);
                std::vector<double> top(3, 0.0), flat(3, 0.0);
                for (const AuxRow& r : Book(kind, acc, begin, end, "0")) {
                    add(top, r);
                    if (AuxN(r, "SonNum") == 0)
                        continue;
                    std::vector<double> members(3, 0.0);
                    for (const AuxRow& m : Book(kind, acc, begin, end, "0", AuxS(r, "ID")))
                        add(members, m);
                    EXPECT_NEAR(members[0], AuxN(r, "Amount"), 0.005) << AuxS(r, "ID");
                    EXPECT_NEAR(members[1], AuxN(r, "Debit"), 0.005) << AuxS(r, "ID");
                    EXPECT_NEAR(members[2], AuxN(r, "Credit"), 0.005) << AuxS(r, "ID");
                }
                for (const AuxRow& r : Book(kind, acc, begin, end, "1")) {
                    add(flat, r);
                    const std::string id = AuxS(r, "ID");
                    std::vector<double> lines(3, 0.0);
                    for (const AuxRow& l : Detail(acc, "", kind == 'E' ? "" : id, kind == 'E' ? id : "", begin, end))
                        add(lines, l);
                    EXPECT_NEAR(lines[1], AuxN(r, "Debit"), 0.005) << id;
                    EXPECT_NEAR(lines[2], AuxN(r, "Credit"), 0.005) << id;
                }
                for (size_t i = 0; i < 3; ++i)
                    EXPECT_NEAR(top[i], flat[i], 0.005) << i;
            }
        }
    }
}

// Vouchers made from bills carry each bill's employee and department on
// its partner's line, one voucher for one bill or for several: the
// salesman and department books of 应收账款 show what each salesman sold and
// collected, and the client's detail names the salesman.
TEST_F(AuxiliaryBooks, CitedBillsReachTheSalesmanAndDepartmentBooks)
{
    // Three March bills of the demo, cited again: a receipt by 张伟 in
    // 财务部, sales by 陈静 and by 张伟 in 销售部.
    const long long receipt = 22, saleA = 19, saleB = 24;
    for (const long long bill : {receipt, saleA, saleB}) {
        const long long voucher = Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill));
        ASSERT_GT(voucher, 0);
        Exec("update d_CW_Bilndx set Checke = '', Accounter = '' where BilId = " + std::to_string(voucher));
        std::string m;
        ASSERT_EQ(Delete(voucher, &m), 0) << m;
    }
    ASSERT_EQ(Proc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {Variant(std::to_string(receipt)), Variant("")}), 0);
    ASSERT_EQ(Proc("D_Cw_CreateCiteAccount;1", {"@szBilID", "@szDate", "@szBilNumber", "@nPeriod"},
                   {Variant(std::to_string(saleA) + "," + std::to_string(saleB)), Variant(Day("03-31")), Variant(""), Variant(3)}),
              0);
    // What each bill left owing, and its employee and department.
    std::map<std::string, std::pair<double, double>> bySalesman, byDepartment;
    for (const long long bill : {receipt, saleA, saleB}) {
        const auto h = Query("select Eid, Did from d_Bilndx where BilId = " + std::to_string(bill)).rows.at(0);
        const double owed = Real("select sum(YSAmount) from d_ArapMove where BilId = " + std::to_string(bill));
        ASSERT_NE(owed, 0);
        for (auto* to : {&bySalesman[h[0].toString()], &byDepartment[h[1].toString()]})
            (owed > 0 ? to->first : to->second) += std::fabs(owed);
    }
    ASSERT_EQ(bySalesman.size(), 2u);
    ASSERT_EQ(byDepartment.size(), 2u);
    const std::string begin = Day("03-01"), end = Day("03-31");
    for (const char kind : {'E', 'D'}) {
        SCOPED_TRACE(std::string(1, kind));
        const auto& want = kind == 'E' ? bySalesman : byDepartment;
        std::map<std::string, std::pair<double, double>> got;
        for (const AuxRow& r : Book(kind, "0000100005", begin, end, "1"))
            if (std::fabs(AuxN(r, "Debit")) >= 0.005 || std::fabs(AuxN(r, "Credit")) >= 0.005)
                got[AuxS(r, "ID")] = {AuxN(r, "Debit"), AuxN(r, "Credit")};
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [id, figures] : want) {
            SCOPED_TRACE(id);
            EXPECT_NEAR(got[id].first, figures.first, 0.005);
            EXPECT_NEAR(got[id].second, figures.second, 0.005);
        }
    }
    // 海岸网络's sale names its salesman in the client's detail.
    const long long voucher = Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(saleA));
    int found = 0;
    for (const AuxRow& r : Detail("0000100005", "", "0000200003", "", begin, end))
        if (static_cast<long long>(AuxN(r, "BilId")) == voucher) {
            ++found;
            EXPECT_EQ(AuxS(r, "eFullname"), "陈静");
            EXPECT_EQ(AuxS(r, "dFullname"), "销售部");
        }
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace ledgertest
