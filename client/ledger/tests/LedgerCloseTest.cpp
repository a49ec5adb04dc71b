// Posting and closing on the demo's open March through the client's calls:
// the audit and cashier lists, bulk posting and its undoing, the bulk
// cancelling of audits, the profit-and-loss carry-forward checked against
// figures worked out from the voucher lines, the month close and its undo,
// the accounting periods and the voucher search. The books' check runs after
// each test (fixture).
#include "CiteBills.h"
#include "LedgerFixture.h"
#include "StatementSums.h"
#include "UiTesting.h"

#include "uClientDataSet.h"

#include <cmath>
#include <map>
#include <set>

namespace ledgertest {
namespace {

class LedgerClose : public LedgerFixture {
protected:
    struct Bulk {
        int rc = 0;
        long long rows = 0;
        std::string message;
    };
    Bulk Run(const char* proc, int mode, const std::string& start = "", const std::string& end = "", const char* from = "0",
             const char* to = "0", const char* type = "0", const std::string& who = "00000")
    {
        TParams out;
        Bulk b;
        const std::string name = proc;
        TProcNames names{"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                         "@ErrorMessage"};
        TProcValues values{Variant(mode),         Variant(who),  Variant(start), Variant(end), Variant(from),
                           Variant(to),           Variant(type), Variant(0),     Variant("")};
        if (name == "D_CW_KeepAccounts;1") {
            names.insert(names.begin() + 1, "@bilID");
            values.insert(values.begin() + 1, Variant(0));
        }
        b.rc = Proc(name, names, values, &out);
        if (const TParam* p = out.FindParam("@VchRow"))
            b.rows = p->AsInteger();
        if (const TParam* p = out.FindParam("@ErrorMessage"))
            b.message = p->AsString();
        return b;
    }
    Bulk Post(const std::string& start = "", const std::string& end = "") { return Run("D_CW_Accounts;1", 1, start, end); }
    // The cost of issuing all but one of a stream's quantity now.
    double IssueCost(const std::string& gid, const std::string& sid)
    {
        const double num = Real("select Num from d_stockGoods where Gid = '" + gid + "' and SId = '" + sid + "'") - 1;
        TParams out;
        Proc("D_GetOneCostPrice;1", {"@ckind", "@Gid", "@Sid", "@Num", "@costmode", "@Price"},
             {Variant("G"), Variant(gid), Variant(sid), Variant(num), Variant(-1), Variant(0.0)}, &out);
        const TParam* p = out.FindParam("@Price");
        return p ? p->AsFloat() * num : 0;
    }
    Bulk Unpost(const std::string& start = "", const std::string& end = "") { return Run("D_CW_Accounts;1", -1, start, end); }
    int CarryForward(int mode, long long* id = nullptr, std::string* message = nullptr)
    {
        TParams out;
        const int rc = Proc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                            {Variant(mode), Variant(Day("03-31")), Variant("00000"), Variant(0), Variant("")}, &out);
        if (id)
            if (const TParam* p = out.FindParam("@NewBilID"))
                *id = p->AsInteger();
        if (message)
            if (const TParam* p = out.FindParam("@ErrorMessage"))
                *message = p->AsString();
        return rc;
    }
    int MonthOver(int mode, std::string* message = nullptr)
    {
        TParams out;
        const int rc = Proc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(mode), Variant("")}, &out);
        if (message)
            if (const TParam* p = out.FindParam("@ErrorMessage"))
                *message = p->AsString();
        return rc;
    }
    // Carries profit and loss forward (audited) when a leaf of them has a
    // balance in period `m`.
    void CarryIfNeeded(int m)
    {
        const std::string p = std::to_string(m);
        if (Count("select count(*) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"
                  " and (abs(DebitYe" + p + ") > 0.001 or abs(LendYe" + p + ") > 0.001)") > 0) {
            ASSERT_EQ(CarryForward(1), 0) << m;
        }
    }
    void AuditAll()
    {
        for (const auto& row : Query("select BilId from d_CW_Bilndx where draft = 2 and Checke = '' and CheckError = ''").rows)
            ASSERT_EQ(Check(11, row[0].toInt64(), "00000"), 0);
    }
    // Audits, carries forward, posts and closes every month to December.
    void CloseToTheYearEnd()
    {
        for (int m = CurrentMonth(); m <= 12; m = CurrentMonth()) {
            AuditAll();
            CarryIfNeeded(m);
            ASSERT_EQ(Post().rc, 0);
            ASSERT_EQ(MonthOver(0), 0) << m;
        }
    }
    int CurrentMonth() { return static_cast<int>(Count("select SValue from d_SystemData where SName = 'Period'")); }
    std::string Period() { return Scalar("select SValue from d_SystemData where SName = 'Period'").toString(); }
};

TEST_F(LedgerClose, PostingTakesAuditedUnmarkedVouchersOfTheSelection)
{
    VHead h;
    ASSERT_EQ(Save(h, CashSale(100)), 0);
    const long long audited = LastVoucher();
    h.date = Day("03-20");
    ASSERT_EQ(Save(h, CashSale(200)), 0);
    const long long later = LastVoucher();
    ASSERT_EQ(Save(h, CashSale(300)), 0);
    const long long marked = LastVoucher();
    ASSERT_EQ(Save(h, CashSale(400)), 0);
    const long long plain = LastVoucher();
    ASSERT_EQ(Check(11, audited, "00000"), 0);
    ASSERT_EQ(Check(11, later, "00000"), 0);
    ASSERT_EQ(Check(7, marked, "00000"), 0);
    const auto balances = BalanceSnapshot(Q());
    const long long waiting = Count("select count(*) from d_CW_Bilndx where draft = 2 and Checke <> '' and CheckError = ''"
                                    " and Accounter = '' and Date between '" + Day("03-01") + "' and '" + Day("03-10") + "'");

    // Only the first ten days: the later audited voucher stays unposted.
    Bulk b = Post(Day("03-01"), Day("03-10"));
    ASSERT_EQ(b.rc, 0) << b.message;
    EXPECT_EQ(b.rows, waiting);
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(audited)).toString(), "00000");
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(later)).toString(), "");
    // Posting changes states only, never balances.
    EXPECT_EQ(BalanceSnapshot(Q()), balances);

    b = Post();
    ASSERT_EQ(b.rc, 0);
    EXPECT_GE(b.rows, 1);
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(later)).toString(), "00000");
    for (long long id : {marked, plain})
        EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "") << id;
    // A posted voucher can no longer be changed.
    EXPECT_EQ(Delete(audited), -1052);

    // Undoing by the number range of one voucher: without dates the closed
    // months' vouchers of the same numbers stay posted.
    const std::string no = std::to_string(Count("select No from d_CW_Bilndx where BilId = " + std::to_string(later)));
    b = Run("D_CW_Accounts;1", -1, "", "", no.c_str(), no.c_str(), "1");
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.rows, 1);
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(later)).toString(), "");
    EXPECT_EQ(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(audited)).toString(), "00000");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period < 3 and Accounter = ''"), 0);

    // Cancel audit in bulk spares posted vouchers.
    b = Run("D_CW_KeepAccounts;1", 20, Day("03-01"), Day("03-31"));
    ASSERT_EQ(b.rc, 0);
    EXPECT_GE(b.rows, 1);
    EXPECT_EQ(Scalar("select Checke from d_CW_Bilndx where BilId = " + std::to_string(later)).toString(), "");
    EXPECT_EQ(Scalar("select Checke from d_CW_Bilndx where BilId = " + std::to_string(audited)).toString(), "00000");
    EXPECT_EQ(BalanceSnapshot(Q()), balances);
}

TEST_F(LedgerClose, BadSelectionsAreRefusedAndChangeNothing)
{
    AuditAll();
    struct Case {
        const char* what;
        int mode;
        std::string start, end;
        const char* from;
        const char* to;
        std::string who;
    } cases[] = {
        {"numbers reversed", 1, "", "", "9", "2", "00000"},
        {"dates reversed", 1, Day("03-31"), Day("03-01"), "0", "0", "00000"},
        {"not a date", 1, "2026-13-45", "", "0", "0", "00000"},
        {"no poster", 1, "", "", "0", "0", ""},
        {"unknown mode", 5, "", "", "0", "0", "00000"},
        {"undo in a closed period", -1, Day("02-01"), Day("02-28"), "0", "0", "00000"},
    };
    for (const Case& c : cases) {
        const Bulk b = Run("D_CW_Accounts;1", c.mode, c.start, c.end, c.from, c.to, "0", c.who);
        EXPECT_LT(b.rc, 0) << c.what;
        EXPECT_FALSE(b.message.empty()) << c.what;
        EXPECT_EQ(b.rows, 0) << c.what;
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter <> ''"), 0) << c.what;
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period < 3 and Accounter = ''"), 0) << c.what;
    }
    // Cancelling audits in a closed period is refused too.
    EXPECT_LT(Run("D_CW_KeepAccounts;1", 20, Day("01-01"), Day("02-28")).rc, 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period < 3 and Checke = ''"), 0);
}

TEST_F(LedgerClose, CarryForwardMovesProfitAndLossToTheYearsProfit)
{
    VHead h;
    ASSERT_EQ(Save(h, CashSale(5000)), 0);
    ASSERT_EQ(Save(h, {{"0000400007", 1234.5, 0, "办公"}, {"0000100003", 0, 1234.5, "办公"}}), 0);

    // Worked out from the lines: each profit-and-loss leaf's balance is its
    // opening plus every line up to March; the year's profit moves by
    // income - expense over those lines.
    std::map<std::string, double> expected;
    for (const auto& row : Query("select a.BId, sum(a.debit - a.lend) from d_cw_Account a where a.period <= 3"
                                 " and (a.BId like '00003%' or a.BId like '00004%') group by a.BId")
                               .rows)
        expected[row[0].toString()] += row[1].toDouble();
    for (const auto& row : Query("select Id, DebitYe0 - LendYe0 from d_Bursary where SonNum = 0"
                                 " and (Id like '00003%' or Id like '00004%')")
                               .rows)
        expected[row[0].toString()] += row[1].toDouble();
    double incomeLessExpense = 0;
    size_t nonZero = 0;
    for (const auto& [id, net] : expected) {
        incomeLessExpense -= net;
        nonZero += std::fabs(net) >= 0.005 ? 1 : 0;
    }
    ASSERT_GT(nonZero, 0u);
    const double profitBefore = Real("select LendYe3 from d_Bursary where Id = '0000500004'");

    long long id = 0;
    std::string message;
    ASSERT_EQ(CarryForward(0, &id, &message), 0) << message;
    ASSERT_GT(id, 0);
    EXPECT_EQ(Count("select period from d_CW_Bilndx where BilId = " + std::to_string(id)), 3);
    EXPECT_EQ(Scalar("select Checke from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "");
    EXPECT_EQ(static_cast<size_t>(Count("select count(*) from d_cw_Account where BilId = " + std::to_string(id) +
                                        " and BId <> '0000500004'")),
              nonZero);
    for (const auto& row : Query("select Id, DebitYe3, LendYe3 from d_Bursary where Id like '00003%' or Id like '00004%'").rows) {
        EXPECT_NEAR(row[1].toDouble(), 0, 0.001) << row[0].toString();
        EXPECT_NEAR(row[2].toDouble(), 0, 0.001) << row[0].toString();
    }
    EXPECT_NEAR(Real("select LendYe3 from d_Bursary where Id = '0000500004'") - profitBefore, incomeLessExpense, 0.001);

    // Nothing is left to carry.
    EXPECT_LT(CarryForward(0, nullptr, &message), 0);
    EXPECT_FALSE(message.empty());

    // Undoing a posting removes the unposted carry-forward with its balances.
    const Bulk b = Unpost(Day("03-01"), Day("03-31"));
    ASSERT_EQ(b.rc, 0) << b.message;
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(id)), 0);
    EXPECT_NEAR(Real("select LendYe3 from d_Bursary where Id = '0000500004'"), profitBefore, 0.001);
}

// With the voucher types of receipts, payments and transfers (or the six
// of cash and bank) in use, the carry-forward is a transfer: it moves no
// money, and it was filed as the group's first type, a receipt.
TEST_F(LedgerClose, TheCarryForwardIsATransferVoucher)
{
    for (const auto& [group, transfer] : {std::pair{"2", 4}, {"3", 9}, {"1", 1}}) {
        SCOPED_TRACE(group);
        Exec(std::string("update d_SystemData set SValue = '") + group + "' where SName = 'counttype'");
        long long id = 0;
        std::string message;
        ASSERT_EQ(CarryForward(0, &id, &message), 0) << message;
        EXPECT_EQ(Count("select counttype from d_CW_Bilndx where BilId = " + std::to_string(id)), transfer);
        ASSERT_EQ(Proc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(id), Variant("")}), 0);
    }
}

// An accountant carried profit and loss forward, reversed that voucher red
// (he had carried too early), carried forward again and posted; then he
// undid the posting. The carry-forward left unposted goes, as the wizard
// says; the reversed one stays with its reversal, which cancels it. Taken
// away alone, it left the reversal booking the month's income a second
// time: 主营业务收入 stood at twice its balance, and the year's profit at
// the reversal's debit. The month then carries forward and closes as the
// first time.
TEST_F(LedgerClose, UndoingThePostingKeepsAReversedCarryForwardWithItsReversal)
{
    VHead h;
    ASSERT_EQ(Save(h, CashSale(5000)), 0);
    AuditAll();
    const auto balance = [this](const char* id) {
        return Real(std::string("select LendYe3 - DebitYe3 from d_Bursary where Id = '") + id + "'");
    };
    const double income = balance("0000300001");
    const double profit = balance("0000500004");
    ASSERT_GT(income, 5000);
    long long first = 0;
    ASSERT_EQ(CarryForward(1, &first), 0);
    ASSERT_EQ(Post().rc, 0);
    const double carried = balance("0000500004");
    EXPECT_NEAR(balance("0000300001"), 0, 0.001);
    std::string message;
    ASSERT_EQ(Red(first, Day("03-31"), &message), 0) << message;
    const long long red = LastVoucher();
    EXPECT_NEAR(balance("0000300001"), income, 0.001);
    EXPECT_NEAR(balance("0000500004"), profit, 0.001);
    AuditAll();
    long long second = 0;
    ASSERT_EQ(CarryForward(1, &second), 0);
    ASSERT_EQ(Post().rc, 0);
    const auto afterPosting = BalanceSnapshot(Q());

    const Bulk b = Unpost();
    ASSERT_EQ(b.rc, 0) << b.message;
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(second)), 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId in (" + std::to_string(first) + ", " + std::to_string(red) +
                    ") and RedOld = 'T'"),
              2);
    EXPECT_NEAR(balance("0000300001"), income, 0.001);
    EXPECT_NEAR(balance("0000500004"), profit, 0.001);

    AuditAll();
    ASSERT_EQ(CarryForward(1), 0);
    ASSERT_EQ(Post().rc, 0);
    EXPECT_EQ(BalanceSnapshot(Q()), afterPosting);
    EXPECT_NEAR(balance("0000500004"), carried, 0.001);
    ASSERT_EQ(MonthOver(0, &message), 0) << message;
    EXPECT_EQ(Period(), "4");
}

TEST_F(LedgerClose, MonthCloseNeedsEveryVoucherPostedAndCanBeUndone)
{
    VHead h;
    ASSERT_EQ(Save(h, CashSale(100)), 0);
    std::string message;
    EXPECT_LT(MonthOver(0, &message), 0);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(Period(), "3");

    // Everything posted but profit and loss not carried: refused, naming
    // the carry-forward; nothing moves.
    AuditAll();
    ASSERT_EQ(Post().rc, 0);
    message.clear();
    EXPECT_EQ(MonthOver(0, &message), -5);
    EXPECT_NE(message.find("结转损益"), std::string::npos) << message;
    EXPECT_EQ(Period(), "3");
    EXPECT_EQ(Count("select count(*) from d_MonthProc where period = 3 and Closed = 1"), 0);

    // Carry forward audited, post everything, then close.
    AuditAll();
    long long carried = 0;
    ASSERT_EQ(CarryForward(1, &carried), 0);
    ASSERT_EQ(Post().rc, 0);
    EXPECT_NE(Scalar("select Accounter from d_CW_Bilndx where BilId = " + std::to_string(carried)).toString(), "");
    ASSERT_EQ(MonthOver(0, &message), 0) << message;
    EXPECT_EQ(Period(), "4");
    EXPECT_EQ(Count("select count(*) from d_MonthProc where period = 3 and Closed = 1"), 1);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CloseDate'").toString(), Day("03-31"));

    // A closed period refuses vouchers and the undoing of postings.
    EXPECT_NE(Save(h, CashSale(10)), 0);
    EXPECT_LT(Unpost(Day("03-01"), Day("03-31")).rc, 0);
    h.date = Day("04-02");
    EXPECT_EQ(Save(h, CashSale(10)), 0);
    // April now holds an unposted voucher; the undo reopens March all the same.
    ASSERT_EQ(MonthOver(1, &message), 0) << message;
    EXPECT_EQ(Period(), "3");
    EXPECT_EQ(Count("select count(*) from d_MonthProc where period = 3 and Closed = 1"), 0);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CloseDate'").toString(), Day("02-28"));
    h.date = Day("03-30");
    EXPECT_EQ(Save(h, CashSale(10)), 0);
}

// The profit statement of two months in which sales came back, a discount
// was given, stock was written down and fixed assets impaired: each
// month's figures are worked
// out from the voucher lines by the rules (an income or expense line is
// its account's net movement of the month, the carry-forward left out),
// and the net profit is what the carry-forward moved into 本年利润. The
// balance sheet balances after each carry-forward, and reopening April
// changes none of it.
TEST_F(LedgerClose, ProfitStatementOfMonthsWithReturnsIsWhatWasCarried)
{
    karst::uitest::TestApplication();
    const auto cite = [](int bill) { return CiteOneBill(bill); };
    const auto netOf = [&](const std::string& id, int period) {
        // Income and expense lines of the month, the carry-forward left out:
        // credit - debit for income, debit - credit for expense.
        const double dl = Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx b on"
                               " b.BilId = a.BilId where b.draft = 2 and b.SourceBilId <> -3 and a.BId like '" + id +
                               "%' and a.period = " + std::to_string(period));
        return id.compare(0, 5, "00003") == 0 ? -dl : dl;
    };
    const auto carriedIn = [&](int period) {
        return Real("select coalesce(sum(a.lend - a.debit), 0) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                    " where b.draft = 2 and b.SourceBilId = -3 and a.BId = '0000500004' and a.period = " +
                    std::to_string(period));
    };
    const auto closeMonth = [&](int period, TClientDataSet& accounts) {
        // Cited vouchers audited and posted, profit and loss carried, the
        // statements read before the month closes.
        AuditAll();
        long long carry = 0;
        ASSERT_EQ(CarryForward(1, &carry), 0);
        ASSERT_EQ(Post().rc, 0);
        ASSERT_TRUE(LoadStatementAccounts(accounts));
        std::string message;
        ASSERT_EQ(MonthOver(0, &message), 0) << period << message;
    };

    // March: a sale of two and the return of one (both cited), a discount
    // of 100 and a write-down of stock by 50 through the bank.
    int sale = 0, back = 0;
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 2, 4100}}, {}, &sale), 0);
    ASSERT_EQ(PostCiteBill(13, "03-28", kClient1, {{kPc, 1, 4100}}, {}, &back), 0);
    ASSERT_EQ(cite(sale), 0);
    ASSERT_EQ(cite(back), 0);
    VHead h;
    h.date = Day("03-29");
    ASSERT_EQ(Save(h, {{"0000400003", 100, 0, "折扣"}, {"0000400004", 50, 0, "跌价"}, {"0000100004", 0, 150, "付"}}), 0);
    // An impairment of fixed assets (as the asset register books it) and
    // overhead not yet allocated to production.
    ASSERT_EQ(Save(h, {{"0000400009", 30, 0, "减值"}, {"0000100013", 0, 30, "减值"}}), 0);
    ASSERT_EQ(Save(h, {{"0000600002", 20, 0, "制造费用"}, {"0000100004", 0, 20, "付"}}), 0);
    const double incomeBefore = [&] {
        // The demo's own March income, before the two bills.
        return netOf("0000300001", 3) - 8200 + 4100;
    }();
    TClientDataSet march;
    closeMonth(3, march);
    auto g3 = ComputeStatement('G', march, 3, 3);
    // Revenue: the demo's March, plus 8200 sold, less 4100 returned, less
    // the discount.
    EXPECT_NEAR(StatementCell(*g3, 'C', 1), incomeBefore + 8200 - 4100 - 100, Cent);
    EXPECT_NEAR(StatementCell(*g3, 'C', 2), netOf("0000400001", 3), Cent);
    EXPECT_NEAR(StatementCell(*g3, 'C', 7), netOf("0000400007", 3) + 50, Cent);
    double model = 0;
    for (const auto& row : Query("select Id from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')").rows) {
        const std::string id = row[0].toString();
        model += id.compare(0, 5, "00003") == 0 ? netOf(id, 3) : -netOf(id, 3);
    }
    EXPECT_NEAR(carriedIn(3), model, Cent);
    EXPECT_NEAR(StatementCell(*g3, 'C', 16), carriedIn(3), Cent);
    auto b3 = ComputeStatement('B', march, 3, 3);
    EXPECT_NEAR(StatementCell(*b3, 'D', 19), StatementCell(*b3, 'H', 19), Cent);

    // April: only a return. The month's revenue is negative, the cost of
    // the goods taken back is negative too, and the net profit is the loss
    // the carry-forward moved.
    int back2 = 0;
    ASSERT_EQ(PostCiteBill(13, "04-10", kClient1, {{kPc, 1, 4100}}, {}, &back2), 0);
    ASSERT_EQ(cite(back2), 0);
    const double backCost = Real("select sum(CostAmount) from d_BilDetail where Gid <> '' and Bilid = " + std::to_string(back2));
    ASSERT_GT(backCost, 0);
    // The return's voucher is the sale's in red: receivable and cost
    // debited, income and stock credited, every amount negative.
    const std::string returned =
        "select BId, debit, lend from d_cw_Account where BilId = (select VchBilId from d_Bilndx where BilId = " +
        std::to_string(back2) + ")";
    std::map<std::string, std::pair<double, double>> red;
    for (const auto& row : Query(returned).rows)
        red[row[0].toString()] = {row[1].toDouble(), row[2].toDouble()};
    ASSERT_EQ(red.size(), 4u);
    EXPECT_NEAR(red["0000100005"].first, -4100, Cent);
    EXPECT_NEAR(red["0000400001"].first, -backCost, Cent);
    EXPECT_NEAR(red["0000300001"].second, -4100, Cent);
    EXPECT_NEAR(red["0000100001"].second, -backCost, Cent);
    TClientDataSet april;
    closeMonth(4, april);
    auto g4 = ComputeStatement('G', april, 4, 4);
    EXPECT_NEAR(StatementCell(*g4, 'C', 1), -4100, Cent);
    EXPECT_NEAR(StatementCell(*g4, 'C', 2), -backCost, Cent);
    EXPECT_NEAR(carriedIn(4), -4100 + backCost, Cent);
    EXPECT_NEAR(StatementCell(*g4, 'C', 16), carriedIn(4), Cent);
    // The year to date: everything carried into 本年利润 so far.
    EXPECT_NEAR(StatementCell(*g4, 'D', 16), Real("select LendYe4 - DebitYe4 from d_Bursary where Id = '0000500004'"), Cent);
    EXPECT_NEAR(StatementCell(*g4, 'D', 1), StatementCell(*g3, 'D', 1) - 4100, Cent);
    auto b4 = ComputeStatement('B', april, 4, 4);
    EXPECT_NEAR(StatementCell(*b4, 'D', 19), StatementCell(*b4, 'H', 19), Cent);
    for (const auto& f : CheckSubLedgers(Q(), 5))
        ADD_FAILURE() << f;

    // Reopening April leaves its figures as they were.
    ASSERT_EQ(MonthOver(1), 0);
    EXPECT_EQ(Period(), "4");
    TClientDataSet reopened;
    ASSERT_TRUE(LoadStatementAccounts(reopened));
    auto g4again = ComputeStatement('G', reopened, 4, 4);
    for (int line = 1; line <= 16; ++line)
        EXPECT_NEAR(StatementCell(*g4again, 'C', line), StatementCell(*g4, 'C', line), Cent) << line;
}

TEST_F(LedgerClose, MonthCloseRunsToTheYearEnd)
{
    for (int m = 3; m <= 12; ++m) {
        AuditAll();
        CarryIfNeeded(m);
        ASSERT_EQ(Post().rc, 0);
        std::string message;
        ASSERT_EQ(MonthOver(0, &message), 0) << m << message;
    }
    EXPECT_EQ(Period(), "13");
    EXPECT_LT(MonthOver(0), 0);
    ASSERT_EQ(MonthOver(1), 0);
    EXPECT_EQ(Period(), "12");
    // Reopening every closed month ends at period 1; one more is refused.
    for (int m = 11; m >= 1; --m)
        ASSERT_EQ(MonthOver(1), 0) << m;
    EXPECT_EQ(Period(), "1");
    EXPECT_LT(MonthOver(1), 0);
}

TEST_F(LedgerClose, YearCloseCarriesTheBooksIntoTheNextYear)
{
    auto yearClose = [&](int mode) { return Proc("D_JXC_YearClose", {"@nMode"}, {Variant(mode)}); };
    EXPECT_EQ(yearClose(0), -1);
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    EXPECT_EQ(yearClose(0), -1002);
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    // Close every month to December, carrying profit and loss (a month
    // with it left open is refused); the year is refused while December
    // is open.
    for (int m = CurrentMonth(); m <= 12; m = CurrentMonth()) {
        AuditAll();
        CarryIfNeeded(m);
        ASSERT_EQ(Post().rc, 0);
        if (m == 12) {
            EXPECT_EQ(yearClose(0), -1);
        }
        ASSERT_EQ(MonthOver(0), 0) << m;
    }
    // A profit-and-loss balance left at the year end is refused.
    Exec("update d_Bursary set DebitYe13 = DebitYe13 + 1 where Id = '0000400007'");
    EXPECT_EQ(yearClose(0), -1);
    Exec("update d_Bursary set DebitYe13 = DebitYe13 - 1 where Id = '0000400007'");
    // An unposted voucher is refused.
    const long long anyVoucher = Count("select max(BilId) from d_CW_Bilndx");
    Exec("update d_CW_Bilndx set Accounter = '' where BilId = " + std::to_string(anyVoucher));
    EXPECT_EQ(yearClose(0), -2);
    Exec("update d_CW_Bilndx set Accounter = '00001' where BilId = " + std::to_string(anyVoucher));

    // What the new year must open with, worked out before.
    std::map<std::string, std::pair<double, double>> closings;
    for (const auto& row : Query("select Id, DebitYe13, LendYe13 from d_Bursary").rows)
        closings[row[0].toString()] = {row[1].toDouble(), row[2].toDouble()};
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> stock;
    for (const auto& row : Query("select Gid, Sid, Num, Amount from d_stockGoods").rows)
        if (std::fabs(row[2].toDouble()) > 1e-7 || std::fabs(row[3].toDouble()) > 0.005)
            stock[{row[0].toString(), row[1].toString()}] = {row[2].toDouble(), row[3].toDouble()};
    std::map<std::string, std::pair<double, double>> partners;
    for (const auto& row : Query("select Uid, sum(YSAmount), sum(YFAmount) from d_ArapMove group by Uid").rows)
        if (std::fabs(row[1].toDouble()) > 0.005 || std::fabs(row[2].toDouble()) > 0.005)
            partners[row[0].toString()] = {row[1].toDouble(), row[2].toDouble()};
    for (const auto& f : CheckSubLedgers(Q(), 12))
        ADD_FAILURE() << "before the close: " << f;
    // The auxiliary books' closings (account x partner, employee,
    // department), from their openings and the year's lines.
    // The books read the partners' opening movements too (receivable and
    // payable by partner); income and expense start every year from nothing.
    const char* bookOpening =
        "select BId || '|' || Uid || '|' || Eid || '|' || Did, DebitYe0 - LendYe0 from d_cw_AssistIni"
        " union all select '0000100005|' || Uid || '||', YSAmount from d_ArapMove where BilId = 0 and BilType = 0"
        " union all select '0000200001|' || Uid || '||', -YFAmount from d_ArapMove where BilId = 0 and BilType = 0";
    std::map<std::string, double> assist;
    for (const auto& row : Query(std::string(bookOpening) +
                                 " union all select a.BId || '|' || a.Uid || '|' || a.Eid || '|' || a.Did, a.debit - a.lend"
                                 " from d_cw_Account a where a.Uid <> '' or a.Eid <> '' or a.Did <> ''")
                               .rows)
        if (row[0].toString().compare(0, 5, "00003") != 0 && row[0].toString().compare(0, 5, "00004") != 0)
            assist[row[0].toString()] += row[1].toDouble();
    ASSERT_FALSE(assist.empty());
    // A company that started its books in March, with cash-flow data of
    // the two months before and the cashier started in March too.
    Exec("update d_SystemData set SValue = '3' where SName = 'OpenPeriod'");
    if (Count("select count(*) from d_SystemData where SName = 'CNperiod'") == 0)
        Exec("insert into d_SystemData (SName, SValue) values ('CNperiod', '3')");
    Exec("update d_SystemData set SValue = '3' where SName = 'CNperiod'");
    Exec("insert into d_CN_MoneyInit (TypeID, period, InAmount, OutAmount) select ID, 2, 100, 40 from d_CN_MoneyType limit 1");
    std::map<std::string, std::vector<double>> consigned;
    for (const auto& row : Query("select Type || '|' || Uid || '|' || Gid, Num, Amount, CostAmount from d_Commission").rows)
        consigned[row[0].toString()] = {row[1].toDouble(), row[2].toDouble(), row[3].toDouble()};
    const long long openOrders = Count("select count(*) from d_Order where orderover = 0 and userover = 0");
    const long long unsettled = Count("select count(*) from d_view_VchBalance where IsFinished = 0");
    const double unsettledBalance = Real("select sum(BalanceAmount) from d_view_VchBalance where IsFinished = 0");
    const long long year = Count("select SValue from d_SystemData where SName = 'CurrentYear'");
    ASSERT_GT(unsettled, 0);

    // The cashier's year: a cash book, and a bank account whose statement
    // opened 200 above its journal for a deposit still open; during the year
    // that item and a transfer of 800 were reconciled, a payment of 450
    // (taken from a voucher) and a bank charge of 30 were not.
    const std::string cash = "0000100003", bank = "0000100004";
    Exec("delete from d_cn_CashInit");
    Exec("delete from d_cn_BankAccount");
    Exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (0, '" + cash + "', 1000, 0), (1, '" + bank +
         "', 5000, 0), (2, '" + bank + "', 5200, 0)");
    struct CashierEntry {
        int kind;
        const char* day;
        int period;
        double debit, lend;
        int isCheck, group;
        long long bilId;
    };
    const std::vector<CashierEntry> entries = {
        {2, "03-10", 3, 300, 0, 0, 0, 0},      {2, "07-10", 7, 0, 120.5, 0, 0, 0},   // cash in and out
        {1, "01-01", 0, 0, 200, 1, 2, 0},      {0, "02-10", 2, 200, 0, 1, 2, 0},     // the opening item and its entry
        {0, "04-10", 4, 800, 0, 1, 1, 0},      {1, "04-11", 4, 0, 800, 1, 1, 0},     // a transfer seen on both sides
        {0, "11-20", 11, 0, 450, 0, 0, anyVoucher},                                   // a payment not on the statement
        {1, "12-31", 12, 30, 0, 0, 0, 0},                                             // a charge not in the journal
    };
    for (const CashierEntry& e : entries)
        Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Debit, Lend, BilId, BilCode, IsCheck, CheckGroup)"
             " values (" + std::to_string(e.kind) + ", '" + (e.kind == 2 ? cash : bank) + "', '" + Day(e.day) + "', " +
             std::to_string(e.period) + ", 1, " + std::to_string(e.debit) + ", " + std::to_string(e.lend) + ", " +
             std::to_string(e.bilId) + ", " + std::to_string(e.bilId ? 7 : 0) + ", " + std::to_string(e.isCheck) + ", " +
             std::to_string(e.group) + ")");
    // The payroll's year: the demo's pay months with their marks, and a
    // piece-rate record of June; items and allocation settings are kept.
    Exec("insert into d_Gz_WorkClass (PerSonCode, FullName) values ('w1', '装配')");
    Exec("insert into d_Gz_WorkOrder (Wid, PerSonCode, name, Price) values (1, 'o1', '装机', 12.5)");
    Exec("insert into d_Gz_PieceRate (Eid, Date, period, Wid, Oid, Num, Price, Amount) values ('00001', '" + Day("06-12") +
         "', 6, 1, 1, 10, 12.5, 125)");
    ASSERT_GT(Count("select count(*) from d_GZ_BaseSalary where Eid = '-1'"), 0);
    const std::string keptPayrollSql = "select (select count(*) from d_GZ_PayItem) || '/' || (select count(*) from d_GZ_TaxRate)"
                                       " || '/' || (select count(*) from d_GZ_EmployeeFee) || '/' || (select count(*) from d_GZ_FeeSet)"
                                       " || '/' || (select count(*) from d_Gz_WorkOrder)";
    const std::string keptPayroll = Scalar(keptPayrollSql).toString();
    // The cost of issuing most of each layered stream now.
    std::map<std::pair<std::string, std::string>, double> issueCost;
    for (const auto& row : Query("select Gid, Sid from d_StockBatch group by Gid, Sid having sum(Num) > 1").rows)
        issueCost[{row[0].toString(), row[1].toString()}] = IssueCost(row[0].toString(), row[1].toString());
    ASSERT_FALSE(issueCost.empty());

    ASSERT_EQ(yearClose(0), 0);
    EXPECT_EQ(Count("select SValue from d_SystemData where SName = 'CurrentYear'"), year + 1);
    EXPECT_EQ(Period(), "1");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), 0);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where Closed = 1"), 0);
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 1").toString(), std::to_string(year + 1) + "-01-01");
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 2").toString(),
              std::to_string(year + 1) + ((year + 1) % 4 == 0 ? "-02-29" : "-02-28"));
    for (const auto& row : Query("select Id, DebitYe0, LendYe0, DebitYe5, Debit1 from d_Bursary").rows) {
        const auto& c = closings[row[0].toString()];
        EXPECT_NEAR(row[1].toDouble(), c.first, 0.001) << row[0].toString();
        EXPECT_NEAR(row[2].toDouble(), c.second, 0.001) << row[0].toString();
        EXPECT_NEAR(row[3].toDouble(), c.first, 0.001) << row[0].toString();
        EXPECT_NEAR(row[4].toDouble(), 0, 0.001) << row[0].toString();
    }
    // The openings balance: leaves' debit sides equal their credit sides.
    EXPECT_NEAR(Real("select sum(case when DC = 'C' then -LendYe0 else DebitYe0 end) from d_Bursary where SonNum = 0"), 0, 0.01);
    EXPECT_EQ(Count("select count(*) from d_StockMove where BilType <> 0"), 0);
    // Per stream the openings add up to the stock, the last balance is it.
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> opened, lastBalance;
    for (const auto& row : Query("select Gid, Sid, Num, Amount, BalNum, BalAmount from d_StockMove order by Rec").rows) {
        auto& o = opened[{row[0].toString(), row[1].toString()}];
        o.first += row[2].toDouble();
        o.second += row[3].toDouble();
        lastBalance[{row[0].toString(), row[1].toString()}] = {row[4].toDouble(), row[5].toDouble()};
    }
    EXPECT_EQ(opened.size(), stock.size());
    for (const auto& [key, want] : stock) {
        EXPECT_NEAR(opened[key].first, want.first, 1e-6) << key.first;
        EXPECT_NEAR(opened[key].second, want.second, 0.005) << key.first;
        EXPECT_NEAR(lastBalance[key].first, want.first, 1e-6) << key.first;
        EXPECT_NEAR(lastBalance[key].second, want.second, 0.005) << key.first;
    }
    // Every layer left is named by its opening movement with its quantity,
    // and the next issue of a layered goods costs what it did before.
    EXPECT_EQ(Count("select count(*) from d_StockBatch b where abs(b.Num - ifnull((select sum(m.Num) from d_StockMove m"
                    " where m.BatchRec = b.Rec), 0)) > 0.000001"),
              0);
    EXPECT_EQ(Count("select count(*) from d_StockBatch where BilId <> 0 or abs(Num) < 0.0000001"), 0);
    EXPECT_GT(Count("select count(*) from d_StockBatch"), 0);
    for (const auto& [key, cost] : issueCost)
        EXPECT_NEAR(IssueCost(key.first, key.second), cost, 0.005) << key.first;
    EXPECT_EQ(static_cast<size_t>(Count("select count(*) from d_ArapMove where BilType = 0")), partners.size());
    for (const auto& row : Query("select Uid, YSAmount, YFAmount from d_ArapMove").rows) {
        EXPECT_NEAR(row[1].toDouble(), partners[row[0].toString()].first, 0.005);
        EXPECT_NEAR(row[2].toDouble(), partners[row[0].toString()].second, 0.005);
    }
    // Every opening the books read is last year's closing: the partners'
    // opening columns, the auxiliary books, consigned goods and the opening
    // stock as entered; the control accounts open on their sub-ledgers.
    for (const auto& row : Query("select Id, YSamount00, YFamount00, YSamount, YFamount from d_Utype where SonNum = 0").rows) {
        const auto it = partners.find(row[0].toString());
        const std::pair<double, double> want = it == partners.end() ? std::pair<double, double>{0, 0} : it->second;
        EXPECT_NEAR(row[1].toDouble(), want.first, 0.005) << row[0].toString();
        EXPECT_NEAR(row[2].toDouble(), want.second, 0.005) << row[0].toString();
        EXPECT_NEAR(row[3].toDouble(), want.first, 0.005) << row[0].toString();
        EXPECT_NEAR(row[4].toDouble(), want.second, 0.005) << row[0].toString();
    }
    std::map<std::string, double> assistOpened;
    for (const auto& row : Query(bookOpening).rows)
        assistOpened[row[0].toString()] += row[1].toDouble();
    for (const auto& [key, net] : assist)
        EXPECT_NEAR(assistOpened[key], net, 0.005) << key;
    for (const auto& [key, net] : assistOpened)
        EXPECT_TRUE(assist.count(key) || std::fabs(net) < 0.005) << key << " " << net;
    EXPECT_EQ(Count("select count(*) from d_CommissionMove"), 0);
    for (const auto& row :
         Query("select Type || '|' || Uid || '|' || Gid, IniNum, IniAmount, IniCostAmount, Num from d_Commission").rows) {
        const auto& want = consigned[row[0].toString()];
        ASSERT_EQ(want.size(), 3u) << row[0].toString();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(row[1 + i].toDouble(), want[i], 0.005) << row[0].toString() << " " << i;
        EXPECT_NEAR(row[4].toDouble(), want[0], 1e-6);
    }
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> entered;
    for (const auto& row : Query("select Gid, Sid, num, amount from d_inistockgoods").rows) {
        auto& e = entered[{row[0].toString(), row[1].toString()}];
        e.first += row[2].toDouble();
        e.second += row[3].toDouble();
    }
    EXPECT_EQ(entered.size(), stock.size());
    for (const auto& [key, want] : stock) {
        EXPECT_NEAR(entered[key].first, want.first, 1e-6) << key.first;
        EXPECT_NEAR(entered[key].second, want.second, 0.005) << key.first;
    }
    for (const auto& f : CheckSubLedgers(Q(), 1))
        ADD_FAILURE() << "after the close: " << f;
    // The new year's books start in January: no months before the start.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'OpenPeriod'").toString(), "1");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CNperiod'").toString(), "1");
    EXPECT_EQ(Count("select count(*) from d_CN_MoneyInit"), 0);
    EXPECT_EQ(Count("select count(*) from d_Order"), openOrders);
    EXPECT_EQ(Count("select count(*) from d_view_VchBalance where IsFinished = 0"), unsettled);
    EXPECT_NEAR(Real("select sum(BalanceAmount) from d_view_VchBalance where IsFinished = 0"), unsettledBalance, 0.005);
    // The kept bills name no voucher (theirs went) and are never cited again.
    EXPECT_EQ(Count("select count(*) from d_Bilndx where VchBilId > 0"), 0);
    EXPECT_EQ(Count("select count(*) from d_Bilndx where Draft = 2 and VchBilId <> -1"), 0);
    // Cashier: cash 1000 + 300 - 120.50; bank journal 5000 + 200 + 800 - 450;
    // statement 5200 + 800 - 30. The two open entries stay as opening items,
    // detached from the voucher that went, and still explain the difference.
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 0 and Bid = '" + cash + "'"), 1179.5, 0.001);
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 1 and Bid = '" + bank + "'"), 5550, 0.001);
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 2 and Bid = '" + bank + "'"), 5970, 0.001);
    EXPECT_EQ(Count("select count(*) from d_cn_CashInit where Lend <> 0"), 0);
    const auto left = Query("select Kind, Debit, Lend, Period, BilId, BilCode, IsCheck from d_cn_BankAccount order by Kind");
    ASSERT_EQ(left.rows.size(), 2u);
    const double want[2][3] = {{0, 0, 450}, {1, 30, 0}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(left.rows[i][0].toInt64(), static_cast<long long>(want[i][0]));
        EXPECT_NEAR(left.rows[i][1].toDouble(), want[i][1], 0.001);
        EXPECT_NEAR(left.rows[i][2].toDouble(), want[i][2], 0.001);
        for (int col : {3, 4, 5, 6})
            EXPECT_EQ(left.rows[i][col].toInt64(), 0) << col;
    }
    EXPECT_NEAR(Real("select Debit from d_cn_CashInit where Type = 1") - 30,
                Real("select Debit from d_cn_CashInit where Type = 2") - 450, 0.001);
    // Payroll: the year's pay rows, marks and piece-rate records are gone,
    // the settings stay.
    EXPECT_EQ(Count("select count(*) from d_GZ_BaseSalary"), 0);
    EXPECT_EQ(Count("select count(*) from d_Gz_PieceRate"), 0);
    EXPECT_EQ(Scalar(keptPayrollSql).toString(), keptPayroll);

    // The new year takes vouchers in its first month.
    VHead h;
    h.date = std::to_string(year + 1) + "-01-05";
    std::string error;
    EXPECT_EQ(Save(h, CashSale(10)), 0);
}

// A sale still open at the year end stays with its bill, but its voucher
// belongs to the closed year: the new year neither lists it for citing nor
// makes a second voucher of it, in any month.
TEST_F(LedgerClose, ABillKeptOverTheYearCloseIsNotCitedAgain)
{
    karst::uitest::TestApplication();
    int sale = 0;
    // Paid 1000 through the bank with the sale, 3100 still open.
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4100}}, {{kBankAccount, 1000}}, &sale), 0);
    ASSERT_EQ(CiteOneBill(sale), 0);
    ASSERT_NO_FATAL_FAILURE(CloseToTheYearEnd());
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    ASSERT_EQ(Count("select count(*) from d_Bilndx where BilId = " + std::to_string(sale)), 1);
    // On to the new year's March, the month the bill carries as its period.
    for (int m = 1; m <= 2; ++m)
        ASSERT_EQ(MonthOver(0), 0) << m;
    const std::string year = std::to_string(karst::database::DemoYear + 1);
    TClientDataSet listed;
    DmOpenProc("d_Cw_GetCiteBil;1", {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szEID", "@szUID", "@szDID", "@szBilNum"},
               {Variant(Day("01-01")), Variant(year + "-12-31"), Variant(""), Variant(""), Variant(""), Variant(""),
                Variant("0")},
               &listed);
    for (listed.First(); !listed.Eof(); listed.Next())
        EXPECT_NE(listed.FieldByName("BilID")->AsInteger(), sale);
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    TParams out;
    EXPECT_LT(Proc("D_Cw_CreateCiteAccount;1", {"@szBilID", "@szDate", "@szBilNumber", "@nPeriod"},
                   {Variant(std::to_string(sale)), Variant(year + "-03-10"), Variant(""), Variant(3)}, &out),
              0);
    EXPECT_LT(CiteOneBill(sale), 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
}

// The new year's balance sheet opens on the old year's closing, line by
// line, and balances; its profit statement starts from nothing.
TEST_F(LedgerClose, TheNewYearOpensOnTheOldYearsStatements)
{
    karst::uitest::TestApplication();
    ASSERT_NO_FATAL_FAILURE(CloseToTheYearEnd());
    TClientDataSet old;
    ASSERT_TRUE(LoadStatementAccounts(old));
    auto december = ComputeStatement('B', old, 12, 12);
    ASSERT_NEAR(StatementCell(*december, 'D', 19), StatementCell(*december, 'H', 19), Cent);
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);

    TClientDataSet fresh;
    ASSERT_TRUE(LoadStatementAccounts(fresh));
    auto january = ComputeStatement('B', fresh, 1, 1);
    for (int line = 1; line <= 19; ++line) {
        EXPECT_NEAR(StatementCell(*january, 'C', line), StatementCell(*december, 'D', line), Cent) << line;
        EXPECT_NEAR(StatementCell(*january, 'G', line), StatementCell(*december, 'H', line), Cent) << line;
        EXPECT_NEAR(StatementCell(*january, 'D', line), StatementCell(*december, 'D', line), Cent) << line;
        EXPECT_NEAR(StatementCell(*january, 'H', line), StatementCell(*december, 'H', line), Cent) << line;
    }
    auto profit = ComputeStatement('G', fresh, 1, 1);
    for (int line = 1; line <= 16; ++line) {
        EXPECT_NEAR(StatementCell(*profit, 'C', line), 0, Cent) << line;
        EXPECT_NEAR(StatementCell(*profit, 'D', line), 0, Cent) << line;
    }
}

// An expense booked by department is carried to 本年利润 with the month:
// the new year's expense book by department starts from nothing, while the
// receivable book by partner opens on the account's closing, each partner
// counted once.
TEST_F(LedgerClose, TheNewYearsExpenseBookByDepartmentStartsFromNothing)
{
    VHead h;
    h.date = Day("03-20");
    ASSERT_EQ(Save(h, {{"0000400007", 300, 0, "办公", "", "", "00002"}, {"0000100003", 0, 300, "办公"}}), 0);
    ASSERT_NO_FATAL_FAILURE(CloseToTheYearEnd());
    // Every partner's receivable is in a voucher: the account's closing.
    const double receivable = Real("select DebitYe13 from d_Bursary where Id = '0000100005'");
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    const std::string year = std::to_string(karst::database::DemoYear + 1);
    const auto book = [&](const char* mode, const char* bid) {
        TClientDataSet ds;
        DmOpenProc("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                   {Variant(mode), Variant(bid), Variant(""), Variant(""), Variant(""), Variant(year + "-01-01"),
                    Variant(year + "-01-31"), Variant("1")},
                   &ds);
        std::map<std::string, double> opening;
        for (ds.First(); !ds.Eof(); ds.Next())
            opening[ds.FieldByName("ID")->AsString()] = ds.FieldByName("Amount")->AsFloat();
        return opening;
    };
    for (const auto& [did, amount] : book("D", "0000400007"))
        EXPECT_NEAR(amount, 0, Cent) << did;
    double partners = 0;
    for (const auto& [uid, amount] : book("C", "0000100005"))
        partners += amount;
    EXPECT_NEAR(partners, receivable, Cent);
    EXPECT_EQ(Count("select count(*) from d_cw_AssistIni where BId like '00003%' or BId like '00004%'"), 0);
}

// The carry-forward takes each department's (partner's, employee's) share
// of an income or expense account out with the account: the auxiliary
// book's records close at nothing as the account does, in the month and
// as the next month's openings, and add up to the account.
TEST_F(LedgerClose, TheCarryForwardEmptiesTheAuxiliaryBooksWithTheirAccount)
{
    VHead h;
    h.date = Day("03-20");
    ASSERT_EQ(Save(h, {{"0000400007", 300, 0, "办公", "", "", "00002"},
                       {"0000400007", 120, 0, "办公", "", "00001", "00003"},
                       {"0000400007", 0, 20, "退回", "", "", "00002"},
                       {"0000100003", 0, 400, "办公"}}),
              0);
    ASSERT_EQ(Save(h, {{"0000100003", 700, 0, "收现"}, {"0000300001", 0, 700, "收现", "0000200001", "", "00004"}}), 0);
    // The book of `bid` by the dimension `mode` over `from`..`to`: each
    // record's opening and closing.
    const auto book = [&](const char* mode, const char* bid, const std::string& from, const std::string& to) {
        TClientDataSet ds;
        DmOpenProc("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                   {Variant(mode), Variant(bid), Variant(""), Variant(""), Variant(""), Variant(from), Variant(to),
                    Variant("1")},
                   &ds);
        std::map<std::string, std::pair<double, double>> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const double opening = ds.FieldByName("Amount")->AsFloat();
            out[ds.FieldByName("ID")->AsString()] = {
                opening, opening + ds.FieldByName("Debit")->AsFloat() - ds.FieldByName("Credit")->AsFloat()};
        }
        return out;
    };
    // Before the carry-forward the March book holds what the lines say.
    auto march = book("D", "0000400007", Day("03-01"), Day("03-31"));
    EXPECT_NEAR(march["00002"].second, 280, Cent);
    EXPECT_NEAR(march["00003"].second, 120, Cent);

    AuditAll();
    CarryIfNeeded(3);
    ASSERT_EQ(Post().rc, 0);
    ASSERT_EQ(MonthOver(0), 0);
    struct Case {
        const char* mode;
        const char* bid;
    };
    const Case cases[] = {{"D", "0000400007"}, {"E", "0000400007"}, {"D", "0000300001"}, {"C", "0000300001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.bid);
        for (const auto& [id, amounts] : book(c.mode, c.bid, Day("03-01"), Day("03-31")))
            EXPECT_NEAR(amounts.second, 0, Cent) << id << " closing March";
        for (const auto& [id, amounts] : book(c.mode, c.bid, Day("04-01"), Day("04-30")))
            EXPECT_NEAR(amounts.first, 0, Cent) << id << " opening April";
    }
    for (const char* bid : {"0000400007", "0000300001"})
        EXPECT_NEAR(Real(std::string("select DebitYe3 - LendYe3 from d_Bursary where Id = '") + bid + "'"), 0, Cent) << bid;
}

// An expense account stopped (停用) while it holds the month's expense is
// still carried forward with the others, so that the month closes, and
// the share of a stopped department with it: a stop keeps new vouchers
// off a record, not the carry-forward of what it holds.
TEST_F(LedgerClose, AStoppedAccountHoldingABalanceIsCarriedForward)
{
    VHead h;
    ASSERT_EQ(Save(h, {{"0000400007", 300, 0, "办公", "", "", "00005"}, {"0000100003", 0, 300, "办公"}}), 0);
    Exec("update d_Bursary set deleted = 1 where Id = '0000400007'");
    Exec("update d_Department set deleted = 1 where Id = '00005'");
    ASSERT_EQ(Save(h, {{"0000400007", 10, 0, "办公"}, {"0000100003", 0, 10, "办公"}}), -1020);
    long long id = 0;
    std::string message;
    ASSERT_EQ(CarryForward(1, &id, &message), 0) << message;
    EXPECT_NEAR(Real("select sum(lend) from d_cw_Account where BilId = " + std::to_string(id) + " and BId = '0000400007'"),
                Real("select sum(debit - lend) from d_cw_Account where BId = '0000400007' and BilId <> " + std::to_string(id)) +
                    Real("select DebitYe0 - LendYe0 from d_Bursary where Id = '0000400007'"),
                Cent);
    EXPECT_NEAR(Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '0000400007'"), 0, Cent);
    // The stopped department's share went with it.
    EXPECT_NEAR(Real("select sum(debit - lend) from d_cw_Account where BId = '0000400007' and Did = '00005'"), 0, Cent);
    AuditAll();
    ASSERT_EQ(Post().rc, 0);
    EXPECT_EQ(MonthOver(0, &message), 0) << message;
}

TEST_F(LedgerClose, AuditAndCashierListsFollowTheVoucherLines)
{
    VHead h;
    // 应付账款 is kept by supplier: the voucher names one (华东电子), as the
    // window puts it on every line.
    ASSERT_EQ(Save(h, {{"0000400007", 50, 0, "纸", "0000100001"}, {"0000200001", 0, 50, "纸", "0000100001"}}), 0);
    const long long nonCash = LastVoucher();
    const std::string start = Day("03-01"), end = Day("03-31");
    const long long lines = Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                  " where b.draft = 2 and b.Date between '" + start + "' and '" + end + "'");
    const long long cashLines = Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                      " where b.draft = 2 and b.Date between '" + start + "' and '" + end +
                                      "' and exists (select 1 from d_cw_Account x where x.BilId = b.BilId and"
                                      " (x.BId like '0000100003%' or x.BId like '0000100004%'))");
    for (int mode : {15, 5}) {
        TClientDataSet ds;
        TParams out;
        ASSERT_EQ(DmOpenProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                             {Variant(mode), Variant(0), Variant(""), Variant(start), Variant(end), Variant("")}, &ds, &out),
                  0);
        EXPECT_EQ(ds.RecordCount(), mode == 15 ? lines : cashLines);
        // Lines of one voucher come together, and each voucher balances.
        std::map<long long, double> net;
        std::set<long long> seen;
        long long last = -1;
        bool sawNonCash = false;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const long long id = ds.FieldByName("BilId")->AsInteger();
            if (id != last) {
                EXPECT_TRUE(seen.insert(id).second) << "voucher " << id << " split";
                last = id;
            }
            net[id] += ds.FieldByName("Debit")->AsFloat() - ds.FieldByName("Lend")->AsFloat();
            EXPECT_FALSE(ds.FieldByName("Name")->AsString().empty());
            sawNonCash = sawNonCash || id == nonCash;
        }
        for (const auto& [id, n] : net)
            EXPECT_NEAR(n, 0, 0.001) << id;
        EXPECT_EQ(sawNonCash, mode == 15);
    }
}

TEST_F(LedgerClose, SearchFiltersByDatesTypeAndNumbers)
{
    VHead h;
    h.date = Day("03-18");
    h.counttype = 2;
    ASSERT_EQ(Save(h, CashSale(70)), 0);
    // The model: every stored voucher line with its header.
    struct Line {
        long long id;
        std::string date;
        long long type, no;
    };
    std::vector<Line> all;
    for (const auto& row : Query("select b.BilId, b.Date, b.counttype, b.No from d_cw_Account a join d_CW_Bilndx b"
                                 " on b.BilId = a.BilId where b.draft = 2")
                               .rows)
        all.push_back({row[0].toInt64(), row[1].toString(), row[2].toInt64(), row[3].toInt64()});
    struct Case {
        std::string start, end;
        long long type, from, to;
    } cases[] = {
        {"", "", 0, 0, 0},
        {Day("03-01"), Day("03-31"), 0, 0, 0},
        {Day("01-01"), Day("02-28"), 1, 0, 0},
        {"", "", 1, 2, 5},
        {"", "", 2, 0, 0},
        {Day("03-01"), "", 0, 3, 0},
        {"", Day("01-31"), 1, 0, 4},
    };
    for (const Case& c : cases) {
        long long expected = 0;
        for (const Line& l : all)
            expected += (c.start.empty() || l.date >= c.start) && (c.end.empty() || l.date <= c.end) &&
                        (c.type == 0 || l.type == c.type) && (c.from == 0 || l.no >= c.from) && (c.to == 0 || l.no <= c.to);
        TClientDataSet ds;
        ASSERT_EQ(DmOpenProc("D_CW_Search;1", {"@szBeginDate", "@szEndDate", "@szCountType", "@szBeginNO", "@szEndNO"},
                             {Variant(c.start), Variant(c.end), Variant(c.type), Variant(c.from), Variant(c.to)}, &ds),
                  0);
        EXPECT_EQ(ds.RecordCount(), expected) << c.start << ".." << c.end << " type " << c.type << " " << c.from << "-" << c.to;
    }
}

TEST_F(LedgerClose, PeriodsAreListedAndFixedOnceTheBooksStart)
{
    const long long year = karst::database::DemoYear;
    TClientDataSet ds;
    auto call = [&](const char* mode, int period, const std::string& start, const std::string& end, const Variant& y,
                    TClientDataSet* into) {
        const TProcNames names{"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"};
        const TProcValues values{Variant(period), Variant(start), Variant(end), Variant(mode), y};
        return into ? DmOpenProc("d_DoMonthProc", names, values, into) : DmExecuteProc("d_DoMonthProc", names, values);
    };
    ASSERT_EQ(call("S", 0, "", "", Variant(year), &ds), 0);
    ASSERT_EQ(ds.RecordCount(), 12);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("EndDate")->AsString(), Day("12-31"));
    TClientDataSet other;
    EXPECT_LT(call("S", 0, "", "", Variant(year + 1), &other), 0);
    EXPECT_LT(call("D", 0, "", "", Variant(std::to_string(year)), nullptr), 0);
    EXPECT_LT(call("I", 1, Day("01-01"), Day("01-31"), Variant(std::to_string(year)), nullptr), 0);
    EXPECT_EQ(Count("select count(*) from d_MonthProc where period between 1 and 12"), 12);

    // Before the books start the periods may be laid out again.
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    ASSERT_EQ(call("D", 0, "", "", Variant(std::to_string(year)), nullptr), 0);
    struct Bad {
        int period;
        std::string start, end;
    } bad[] = {{0, Day("01-01"), Day("01-25")}, {13, Day("01-01"), Day("01-25")}, {1, "2026-02-30", Day("03-01")},
               {1, "abc", Day("01-25")},      {1, Day("01-25"), Day("01-01")}};
    for (const Bad& b : bad)
        EXPECT_LT(call("I", b.period, b.start, b.end, Variant(std::to_string(year)), nullptr), 0) << b.period << " " << b.start;
    std::string start = Day("01-01");
    for (int p = 1; p <= 12; ++p) {
        const std::string end = p == 12 ? Day("12-31") : Day(((p < 10 ? "0" : "") + std::to_string(p) + "-25").c_str());
        ASSERT_EQ(call("I", p, start, end, Variant(std::to_string(year)), nullptr), 0) << p;
        start = Day(((p < 10 ? "0" : "") + std::to_string(p) + "-26").c_str());
    }
    // A period must start after the one before ends.
    EXPECT_LT(call("I", 3, Day("02-20"), Day("03-25"), Variant(std::to_string(year)), nullptr), 0);
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 1").toString(), Day("01-25"));
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 13").toString(), Day("12-31"));
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
}


// Two year ends as the accountant goes through them: the year's profit is
// carried month by month and moved to 利润分配 in December, the year is
// closed, January opens on December's closing in every book (trial
// balance, detail ledger, the employee book of 其他应收款, the balance
// sheet), its profit statement counts the year afresh, a voucher dated in
// the closed year is refused, and the second year closes the same way.
TEST_F(LedgerClose, TwoYearEndsOpenEachYearOnTheLastOnesClosing)
{
    karst::uitest::TestApplication();
    const long long year1 = karst::database::DemoYear;
    const auto closeYear = [&](int lastMonth) {
        for (int m = CurrentMonth(); m <= lastMonth; m = CurrentMonth()) {
            AuditAll();
            CarryIfNeeded(m);
            ASSERT_EQ(Post().rc, 0);
            std::string message;
            ASSERT_EQ(MonthOver(0, &message), 0) << m << message;
        }
    };
    const auto trial = [&](const std::string& begin, const std::string& end) {
        TClientDataSet ds;
        DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                   {Variant(begin), Variant(end), Variant(""), Variant(""), Variant(1)}, &ds);
        std::map<std::string, std::vector<double>> out; // init, debit, credit, year debit, year credit, end
        for (ds.First(); !ds.Eof(); ds.Next())
            out[ds.FieldByName("ID")->AsString()] = {
                ds.FieldByName("InitAmount")->AsFloat(), ds.FieldByName("D2")->AsFloat(),     ds.FieldByName("C2")->AsFloat(),
                ds.FieldByName("DebitLj")->AsFloat(),    ds.FieldByName("LendLj")->AsFloat(), ds.FieldByName("EndAmount")->AsFloat()};
        return out;
    };
    const auto employeeBook = [&](const std::string& begin, const std::string& end) {
        TClientDataSet ds;
        DmOpenProc("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                   {Variant("E"), Variant("0000100006"), Variant(""), Variant(""), Variant(""), Variant(begin), Variant(end),
                    Variant("1")},
                   &ds);
        std::map<std::string, std::pair<double, double>> out; // opening, closing
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const double opening = ds.FieldByName("Amount")->AsFloat();
            out[ds.FieldByName("ID")->AsString()] = {
                opening, opening + ds.FieldByName("Debit")->AsFloat() - ds.FieldByName("Credit")->AsFloat()};
        }
        return out;
    };
    const auto opening = [&](const char* bid, const std::string& begin) {
        TClientDataSet ds;
        DmOpenProc("D_CW_SubAccount;1", {"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"},
                   {Variant(bid), Variant(begin), Variant(begin), Variant(1), Variant(1)}, &ds);
        return ds.IsEmpty() ? -999999.0 : ds.FieldByName("QC")->AsFloat();
    };

    // December of the first year: 1000 sold by 财务部, 300 spent by 张伟,
    // 500 advanced to 张伟.
    closeYear(11);
    VHead h;
    h.date = Day("12-10");
    ASSERT_EQ(Save(h, {{"0000100003", 1000, 0, "收现"}, {"0000300001", 0, 1000, "收现", "", "", "00002"}}), 0);
    ASSERT_EQ(Save(h, {{"0000400007", 300, 0, "差旅", "", "00001"}, {"0000100003", 0, 300, "差旅"}}), 0);
    ASSERT_EQ(Save(h, {{"0000100006", 500, 0, "借支", "", "00001"}, {"0000100003", 0, 500, "借支"}}), 0);
    AuditAll();
    CarryIfNeeded(12);
    ASSERT_EQ(Post().rc, 0);
    TClientDataSet dec;
    ASSERT_TRUE(LoadStatementAccounts(dec));
    auto g12 = ComputeStatement('G', dec, 12, 12);
    EXPECT_NEAR(StatementCell(*g12, 'C', 16), 700, Cent);
    // The year's profit is what 本年利润 received; it moves to 利润分配.
    const double profit1 = Real("select LendYe12 - DebitYe12 from d_Bursary where Id = '0000500004'") -
                           Real("select LendYe0 - DebitYe0 from d_Bursary where Id = '0000500004'");
    auto gYear = ComputeStatement('G', dec, 0, 12);
    EXPECT_NEAR(StatementCell(*gYear, 'D', 16), profit1, Cent);
    const double toDistribute = Real("select LendYe12 - DebitYe12 from d_Bursary where Id = '0000500004'");
    h.date = Day("12-31");
    ASSERT_EQ(Save(h, {{"0000500004", toDistribute, 0, "结转本年利润"}, {"0000500005", 0, toDistribute, "结转本年利润"}}), 0);
    closeYear(12);
    TClientDataSet dec2;
    ASSERT_TRUE(LoadStatementAccounts(dec2));
    auto b12 = ComputeStatement('B', dec2, 12, 12);
    EXPECT_NEAR(StatementCell(*b12, 'D', 19), StatementCell(*b12, 'H', 19), Cent);
    // Retained profit grew by the year's profit.
    EXPECT_NEAR(StatementCell(*b12, 'H', 17) - StatementCell(*b12, 'G', 17), profit1, Cent);
    const auto closing1 = trial(Day("01-01"), Day("12-31"));
    const auto employees1 = employeeBook(Day("12-01"), Day("12-31"));
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);

    // January of the second year.
    const std::string y2 = std::to_string(year1 + 1);
    const auto jan = trial(y2 + "-01-01", y2 + "-01-31");
    ASSERT_FALSE(jan.empty());
    for (const auto& [id, f] : closing1) {
        const auto it = jan.find(id);
        const double init = it == jan.end() ? 0 : it->second[0];
        EXPECT_NEAR(init, f[5], Cent) << id;
        if (it != jan.end()) {
            for (size_t k = 1; k <= 4; ++k)
                EXPECT_NEAR(it->second[k], 0, Cent) << id << " " << k;
        }
    }
    EXPECT_NEAR(jan.at("0000500004")[0], 0, Cent);
    EXPECT_NEAR(opening("0000100003", y2 + "-01-01"), closing1.at("0000100003")[5], Cent);
    EXPECT_NEAR(opening("0000500005", y2 + "-01-01"), closing1.at("0000500005")[5], Cent);
    for (const auto& [eid, f] : employees1)
        EXPECT_NEAR(employeeBook(y2 + "-01-01", y2 + "-01-31")[eid].first, f.second, Cent) << eid;
    // A voucher dated in the closed year is refused.
    h.date = Day("12-20");
    EXPECT_LT(Save(h, CashSale(10)), 0);

    // The second year: 2000 sold, 600 spent, 张伟 pays back 200.
    h.date = y2 + "-01-15";
    ASSERT_EQ(Save(h, {{"0000100003", 2000, 0, "收现"}, {"0000300001", 0, 2000, "收现", "", "", "00004"}}), 0);
    ASSERT_EQ(Save(h, {{"0000400007", 600, 0, "办公", "", "", "00002"}, {"0000100003", 0, 600, "办公"}}), 0);
    ASSERT_EQ(Save(h, {{"0000100003", 200, 0, "还款"}, {"0000100006", 0, 200, "还款", "", "00001"}}), 0);
    AuditAll();
    CarryIfNeeded(1);
    ASSERT_EQ(Post().rc, 0);
    TClientDataSet jan2;
    ASSERT_TRUE(LoadStatementAccounts(jan2));
    auto g1 = ComputeStatement('G', jan2, 1, 1);
    EXPECT_NEAR(StatementCell(*g1, 'C', 16), 1400, Cent);
    EXPECT_NEAR(StatementCell(*g1, 'D', 16), 1400, Cent);
    EXPECT_NEAR(StatementCell(*g1, 'D', 1), 2000, Cent);
    auto b1 = ComputeStatement('B', jan2, 1, 1);
    EXPECT_NEAR(StatementCell(*b1, 'D', 19), StatementCell(*b1, 'H', 19), Cent);
    EXPECT_NEAR(StatementCell(*b1, 'G', 17), StatementCell(*b12, 'H', 17), Cent);
    EXPECT_NEAR(StatementCell(*b1, 'H', 17) - StatementCell(*b1, 'G', 17), 1400, Cent);
    for (int line = 1; line <= 19; ++line) {
        EXPECT_NEAR(StatementCell(*b1, 'C', line), StatementCell(*b12, 'D', line), Cent) << line;
        EXPECT_NEAR(StatementCell(*b1, 'G', line), StatementCell(*b12, 'H', line), Cent) << line;
    }

    // The second year end, the profit moved to 利润分配 again.
    closeYear(11);
    const double toDistribute2 = Real("select LendYe12 - DebitYe12 from d_Bursary where Id = '0000500004'");
    EXPECT_NEAR(toDistribute2, 1400, Cent);
    h.date = y2 + "-12-31";
    ASSERT_EQ(Save(h, {{"0000500004", toDistribute2, 0, "结转本年利润"}, {"0000500005", 0, toDistribute2, "结转本年利润"}}), 0);
    closeYear(12);
    const auto closing2 = trial(y2 + "-01-01", y2 + "-12-31");
    EXPECT_NEAR(closing2.at("0000500005")[5], closing1.at("0000500005")[5] - 1400, Cent);
    const auto employees2 = employeeBook(y2 + "-12-01", y2 + "-12-31");
    EXPECT_NEAR(employees2.at("00001").second, employees1.at("00001").second - 200, Cent);
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    const std::string y3 = std::to_string(year1 + 2);
    const auto jan3 = trial(y3 + "-01-01", y3 + "-01-31");
    for (const auto& [id, f] : closing2) {
        const auto it = jan3.find(id);
        EXPECT_NEAR(it == jan3.end() ? 0 : it->second[0], f[5], Cent) << id;
    }
    for (const auto& [eid, f] : employees2)
        EXPECT_NEAR(employeeBook(y3 + "-01-01", y3 + "-01-31")[eid].first, f.second, Cent) << eid;
    EXPECT_EQ(Count("select SValue from d_SystemData where SName = 'CurrentYear'"), year1 + 2);
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 1").toString(), y3 + "-01-01");
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 12").toString(), y3 + "-12-31");
}


// The first month of the second year, worked on what the first left open:
// a sale still owed is paid, an order of the old year is delivered, the
// cards depreciate on from December, the bank items carried over are
// reconciled with the new statement, and January closes on books that
// agree with each other.
TEST_F(LedgerClose, TheNewYearsFirstMonthWorksOnWhatTheOldYearLeftOpen)
{
    karst::uitest::TestApplication();
    const std::string y2 = std::to_string(karst::database::DemoYear + 1);
    const std::string bank = kBankAccount;
    auto bankEntry = [&](int kind, const std::string& date, double debit, double lend) {
        return Proc("d_cn_SaveBankDaily;1",
                    {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                     "@Lend", "@FootType", "@FootNo"},
                    {Variant("A"), Variant(kind), Variant(0), Variant(date), Variant(0), Variant(bank), Variant(""),
                     Variant(""), Variant("测试"), Variant(debit), Variant(lend), Variant(""), Variant("")});
    };
    auto entryId = [&](int kind, const std::string& date, double amount) {
        return Count("select Id from d_cn_BankAccount where Kind = " + std::to_string(kind) + " and Date = '" + date +
                     "' and abs(Debit + Lend - " + std::to_string(amount) + ") < 0.001");
    };
    auto pair = [&](long long a, long long b, const std::string& date) {
        return Proc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                    {Variant("C"), Variant(std::to_string(a) + "," + std::to_string(b) + ","), Variant(date), Variant(""),
                     Variant(bank), Variant(0)});
    };

    // The cashier starts in March: the statement opened 5000, the journal
    // 4550 after a cheque of 450 not yet presented.
    ASSERT_EQ(Proc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"}, {Variant("S"), Variant("3")}), 0);
    Exec("delete from d_cn_CashInit");
    Exec("delete from d_cn_BankAccount");
    Exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (1, '" + bank + "', 4550, 0), (2, '" + bank + "', 5000, 0)");
    ASSERT_EQ(bankEntry(0, Day("02-20"), 0, 450), 0);
    ASSERT_EQ(Proc("d_cn_StartCN;1", {}, {}), 0);
    // A charge of 30 on the December statement is not in the journal yet.
    int sale = 0;
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4100}}, {{kBankAccount, 1000}}, &sale), 0);
    ASSERT_EQ(CiteOneBill(sale), 0);
    for (int m = CurrentMonth(); m <= 12; m = CurrentMonth()) {
        AuditAll();
        CarryIfNeeded(m);
        ASSERT_EQ(Post().rc, 0);
        if (m == 12) {
            ASSERT_EQ(bankEntry(1, Day("12-31"), 30, 0), 0);
        }
        ASSERT_EQ(MonthOver(0), 0) << m;
    }
    std::map<long long, double> addup;
    for (const auto& row : Query("select Id, AddupAmount from d_GD_Captial where kind <> 1").rows)
        addup[row[0].toInt64()] = row[1].toDouble();
    const double owed = Real("select YSamount from d_Utype where Id = '" + std::string(kClient1) + "'");
    ASSERT_GE(owed, 3100 - Cent);
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    EXPECT_NEAR(Real("select YSamount from d_Utype where Id = '" + std::string(kClient1) + "'"), owed, Cent);

    // January: the client pays the 3100 still owed on the March sale.
    int receipt = 0;
    ASSERT_EQ(PostCiteBill(14, y2 + "-01-10", kClient1, {}, {{kBankAccount, 3100}}, &receipt), 0);
    ASSERT_EQ(Proc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode", "@Memo"},
                   {Variant(""), Variant(receipt), Variant(sale), Variant(3100.0), Variant(2), Variant(0), Variant("")}),
              0);
    EXPECT_EQ(Count("select count(*) from d_view_VchBalance where BilId = " + std::to_string(sale) + " and IsFinished = 0"), 0);
    ASSERT_EQ(CiteOneBill(receipt), 0);
    EXPECT_NEAR(Real("select YSamount from d_Utype where Id = '" + std::string(kClient1) + "'"), owed - 3100, Cent);
    // Four of the ten ordered in March are delivered.
    const long long orderLine = Count("select min(Rec) from d_OrderDetail where BilId = 2");
    ASSERT_GT(orderLine, 0);
    const double stockBefore = Real("select Num from d_stockGoods where Gid = '0000100003' and SId = '00001'");
    int delivery = 0;
    ASSERT_EQ(PostCiteBill(12, y2 + "-01-12", "0000200002", {{"0000100003", 4, 4450, orderLine}}, {}, &delivery), 0);
    ASSERT_EQ(CiteOneBill(delivery), 0);
    EXPECT_NEAR(Real("select toNum from d_OrderDetail where Rec = " + std::to_string(orderLine)), 4, 1e-6);
    EXPECT_EQ(Count("select orderover from d_Order where BilId = 2"), 0);
    EXPECT_NEAR(Real("select Num from d_stockGoods where Gid = '0000100003' and SId = '00001'"), stockBefore - 4, 1e-6);
    // The cards depreciate on from December.
    for (const auto& [id, before] : addup) {
        TParams out;
        ASSERT_EQ(Proc("d_GD_CapitalDisDo;1", {"@ckind", "@Period", "@Id", "@Eid", "@Date", "@Msg"},
                       {Variant("A"), Variant(1), Variant(id), Variant("00000"), Variant(y2 + "-01-31"), Variant("")}, &out),
                  0)
            << id;
    }
    ASSERT_EQ(Proc("d_GD_CapitalDisDo;1", {"@ckind", "@Period", "@Id", "@Eid", "@Date", "@Msg"},
                   {Variant("Z"), Variant(1), Variant(0), Variant("00000"), Variant(y2 + "-01-31"), Variant("")}),
              0);
    for (const auto& [id, before] : addup)
        EXPECT_NEAR(Real("select AddupAmount from d_GD_Captial where Id = " + std::to_string(id)),
                    before + Real("select Amount from d_GD_CapitalDisCount where period = 1 and Cid = " + std::to_string(id)),
                    Cent)
            << id;
    // The bank: the cheque is presented, the charge goes into the journal;
    // both carried items pair with the new entries.
    ASSERT_EQ(bankEntry(1, y2 + "-01-05", 450, 0), 0);
    ASSERT_EQ(bankEntry(0, y2 + "-01-06", 0, 30), 0);
    ASSERT_EQ(pair(entryId(0, Day("02-20"), 450), entryId(1, y2 + "-01-05", 450), y2 + "-01-31"), 0);
    ASSERT_EQ(pair(entryId(1, Day("12-31"), 30), entryId(0, y2 + "-01-06", 30), y2 + "-01-31"), 0);
    TClientDataSet statement;
    ASSERT_GE(DmOpenProc("d_CN_BankBalance;1", {"@szBid", "@szEndDate"}, {Variant(bank), Variant(y2 + "-01-31")}, &statement), 0);
    std::vector<std::pair<std::string, std::string>> lines;
    for (statement.First(); !statement.Eof(); statement.Next())
        lines.push_back({statement.FieldByName("CoTotal")->AsString(), statement.FieldByName("BankTotal")->AsString()});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].first, lines[3].second);
    EXPECT_EQ(lines[0].first, lines[0].second);

    // January closes.
    AuditAll();
    CarryIfNeeded(1);
    ASSERT_EQ(Post().rc, 0);
    ASSERT_EQ(MonthOver(0), 0);
    for (const auto& f : CheckSubLedgers(Q(), 2))
        ADD_FAILURE() << "after January: " << f;
}


// Bills numbered through the year (全年编号递增) count the new year from
// its first bill, by their own type's counter or by the one all types
// share; a counter restarting every month starts the new year's January
// afresh as it is.
TEST_F(LedgerClose, TheNewYearsBillsAreNumberedFromOne)
{
    const std::string y2 = std::to_string(karst::database::DemoYear + 1);
    struct Rule {
        const char* shared;   // Brule1
        const char* counts;   // Brule3
    };
    for (const Rule rule : {Rule{"0", "0"}, Rule{"1", "0"}, Rule{"0", "1"}}) {
        SCOPED_TRACE(std::string("Brule1 ") + rule.shared + ", Brule3 " + rule.counts);
        for (const auto& [name, value] : {std::pair{"Brule1", rule.shared}, std::pair{"Brule3", rule.counts}})
            SetSystemData(name, value);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(AdvanceBillCounter(12, Day("01-20")));
            ASSERT_TRUE(AdvanceBillCounter(2, Day("01-21")));
        }
        std::string counter;
        ASSERT_TRUE(GetBillCounter(12, Day("01-22"), counter));
        EXPECT_GE(StrToIntLoose(counter), 3);
    }
    ASSERT_NO_FATAL_FAILURE(CloseToTheYearEnd());
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    for (const Rule rule : {Rule{"0", "0"}, Rule{"1", "0"}, Rule{"0", "1"}}) {
        SCOPED_TRACE(std::string("Brule1 ") + rule.shared + ", Brule3 " + rule.counts);
        for (const auto& [name, value] : {std::pair{"Brule1", rule.shared}, std::pair{"Brule3", rule.counts}})
            SetSystemData(name, value);
        for (const int type : {12, 2}) {
            std::string counter = "?";
            ASSERT_TRUE(GetBillCounter(type, y2 + "-01-05", counter));
            EXPECT_EQ(StrToIntLoose(counter), 0) << type;
        }
    }
}


// What an order had delivered in the year closed is in the new year's
// openings: a rebuild in the new year takes back only the new year's
// deliveries, so the order still waits for what the old year left of it.
TEST_F(LedgerClose, ARebuildInTheNewYearKeepsWhatTheOldYearDeliveredOfAnOrder)
{
    karst::uitest::TestApplication();
    const std::string y2 = std::to_string(karst::database::DemoYear + 1);
    const long long line = Count("select min(Rec) from d_OrderDetail where BilId = 2");
    ASSERT_GT(line, 0);
    int sale = 0;
    ASSERT_EQ(PostCiteBill(12, "03-28", "0000200002", {{"0000100003", 2, 4450, line}}, {}, &sale), 0);
    ASSERT_EQ(CiteOneBill(sale), 0);
    ASSERT_NO_FATAL_FAILURE(CloseToTheYearEnd());
    ASSERT_EQ(Proc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    ASSERT_EQ(PostCiteBill(12, y2 + "-01-12", "0000200002", {{"0000100003", 1, 4450, line}}), 0);
    // One more delivered and reversed.
    int once = 0;
    ASSERT_EQ(PostCiteBill(12, y2 + "-01-13", "0000200002", {{"0000100003", 1, 4450, line}}, {}, &once), 0);
    TParams red;
    ASSERT_EQ(Proc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                   {Variant(y2 + "-01-14"), Variant(once), Variant("00000"), Variant("")}, &red),
              0);
    EXPECT_NEAR(Real("select toNum from d_OrderDetail where Rec = " + std::to_string(line)), 3, 1e-6);

    ASSERT_EQ(Proc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                   {Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)}),
              0);
    EXPECT_NEAR(Real("select toNum from d_OrderDetail where Rec = " + std::to_string(line)), 2, 1e-6);
    EXPECT_EQ(Count("select orderover from d_Order where BilId = 2"), 0);
    TParams out;
    ASSERT_EQ(Proc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("a")}, &out), 0)
        << (out.FindParam("@Msg") ? out.FindParam("@Msg")->AsString() : std::string());
}

} // namespace
} // namespace ledgertest
