// A receivables clerk's work through the server: sales, returns and
// receipts settled against each other, as the bill windows send them.
// After each step every customer's balance is held against what is worked
// out by hand, and against his bills: what the bills still have open, less
// what his receipts brought and have not yet settled.
#include "PostingSaveFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

using namespace postingtest;

namespace {

class Receivables : public PostingSave {
protected:
    long long post(int type, const char* mmdd, const std::string& number, const std::string& uid, double num, double price,
                   double paid = 0)
    {
        Variant out;
        std::string lines = line("#Bilid#", type, d(mmdd), "G1", num, price);
        if (paid != 0)
            lines += line("#Bilid#", type, d(mmdd), "", 1, paid, "", "0000100003");
        EXPECT_EQ(server->SaveBil(title(type, d(mmdd), number, uid, num * price), lines, "S", 0, out), 0) << number;
        return OutParam(out, "@nBilID").toInt64();
    }
    // A receipt (14) or payment (4) of `amount` in cash.
    long long money(int type, const char* mmdd, const std::string& number, const std::string& uid, double amount)
    {
        Variant out;
        EXPECT_EQ(server->SaveBil(title(type, d(mmdd), number, uid, amount),
                                  line("#Bilid#", type, d(mmdd), "", 1, amount, "", "0000100003"), "S", 0, out),
                  0)
            << number;
        return OutParam(out, "@nBilID").toInt64();
    }
    // A settlement as the receipt window records it: the settled amount as
    // typed in the grid (a return's is negative); the window turns a
    // return's sign twice, so it goes as typed.
    int settle(long long receipt, const std::string& uid, long long bill, double typed)
    {
        const double amount = typed;
        Variant g;
        return server->ExecuteProc("d_SaveGathering;1",
                                   ProcParams({{"@szUID", Variant(uid)}, {"@nBilid", Variant(receipt)},
                                               {"@nGatheringBilId", Variant(bill)}, {"@dAmount", Variant(amount)},
                                               {"@nType", Variant(2)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}}),
                                   g);
    }
    double open(long long bill)
    {
        return real("select coalesce(max(BalanceAmount), 0) from d_view_VchBalance where BilId = " + std::to_string(bill));
    }
    // A customer's balance from his bills: what his sales and returns have
    // open, less what his receipts brought beyond what they settled.
    double fromBills(const std::string& uid)
    {
        const double openBills =
            real("select coalesce(sum(BalanceAmount), 0) from d_view_VchBalance where Uid = '" + uid + "'");
        const double unsettled =
            real("select coalesce(sum(b.Amount - coalesce((select sum(g.Amount) from d_Gathering g where g.BilId = b.BilId),"
                 " 0)), 0) from d_Bilndx b where b.BilType = 14 and b.Draft = 2 and b.Red = 'F' and b.RedOld = 'F'"
                 " and b.Uid = '" + uid + "'");
        return openBills - unsettled;
    }
    void expectBalance(const std::string& uid, double byHand)
    {
        EXPECT_NEAR(real("select YSamount from d_Utype where Id = '" + uid + "'"), byHand, 0.005) << uid;
        EXPECT_NEAR(fromBills(uid), byHand, 0.005) << uid << " from the bills";
    }
};

// A settlement never takes a bill beyond its own amount: a sale of 100 is
// settled between 0 and 100, a return of 30 between 0 and -30. A figure
// typed with the wrong sign would leave the sale owing 150 of its 100 and
// let the receipt settle the 50 a second time elsewhere.
TEST_F(Receivables, ASettlementKeepsEachBillWithinItsAmount)
{
    post(2, "01-05", "JH-1", "S1", 20, 10);
    const long long sale = post(12, "01-06", "XS-1", "C1", 2, 50);
    const long long other = post(12, "01-06", "XS-2", "C1", 3, 50);
    const long long back = post(13, "01-07", "XT-1", "C1", 1, 30);
    const long long receipt = money(14, "01-08", "SK-1", "C1", 100);
    expectBalance("C1", 100 + 150 - 30 - 100);
    const struct {
        const char* what;
        long long bill;
        double typed;
        int rc;
    } steps[] = {
        {"minus 50 on the sale", sale, -50, -2},
        {"plus 30 on the return", back, 30, -2},
        {"the return whole", back, -30, 0},
        {"the sale whole", sale, 100, 0},
        {"30 of the other sale", other, 30, 0},
        {"minus 40 on the other sale", other, -40, -2},
        {"a cent more", other, 0.01, -2},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(settle(receipt, "C1", step.bill, step.typed), step.rc) << step.what;
        expectBalance("C1", 120);
    }
    EXPECT_NEAR(open(sale), 0, 0.005);
    EXPECT_NEAR(open(back), 0, 0.005);
    EXPECT_NEAR(open(other), 120, 0.005);
}

// A return a receipt took adds its credit to what the receipt settles:
// 100 received settles the return of 30 and all 130 of the sale. Reversing
// the return then would leave the sale settled by 30 never paid (the
// receipt settling 130 of its 100) while the customer owes those 30; it is
// refused until the receipt is re-settled, and goes through after.
TEST_F(Receivables, AReturnTakenByAReceiptIsReversedOnlyAfterTheReceiptIsReSettled)
{
    post(2, "01-05", "JH-1", "S1", 20, 10);
    const long long sale = post(12, "01-06", "XS-1", "C1", 2, 65);
    const long long back = post(13, "01-07", "XT-1", "C1", 1, 30);
    const long long receipt = money(14, "01-08", "SK-1", "C1", 100);
    ASSERT_EQ(settle(receipt, "C1", back, -30), 0);
    ASSERT_EQ(settle(receipt, "C1", sale, 130), 0);
    expectBalance("C1", 0);
    auto reverse = [&](long long bill, std::string& msg) {
        Variant o;
        const int rc = server->ExecuteProc("D_CreateRedBil;1", ProcParams({{"@date", Variant(d("01-09"))}, {"@nBilID", Variant(bill)},
                                                                          {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}}),
                                           o);
        msg = OutParam(o, "@Msg").toString();
        return rc;
    };
    std::string msg;
    EXPECT_EQ(reverse(back, msg), -1005);
    EXPECT_EQ(msg, "退货单已在【SK-1】中结算，请先重新结算该单据！");
    EXPECT_EQ(db().scalar("select RedOld from d_Bilndx where BilId = ?", {Variant(back)}).toString(), "F");
    expectBalance("C1", 0);
    EXPECT_NEAR(open(sale), 0, 0.005);
    // Re-settled to the sale alone (100 of it), the return goes back.
    db().exec("delete from d_Gathering where BilId = ?", {Variant(receipt)});
    ASSERT_EQ(settle(receipt, "C1", sale, 100), 0);
    EXPECT_EQ(reverse(back, msg), 0) << msg;
    expectBalance("C1", 30);
    EXPECT_NEAR(open(sale), 30, 0.005);
}

// A customer over three months, as his statement shows him: a sale in
// January part settled, a sale paid in part at the counter and a return in
// February, a receipt in March settling the return and both sales with 90
// left over, and January's receipt reversed in March. The book and the
// detail of February to March against the figures by hand, the balance
// against the bills at every month's end.
TEST_F(Receivables, AStatementOverThreeMonthsAgreesWithTheBills)
{
    post(2, "01-05", "JH-1", "S1", 20, 10);
    const long long first = post(12, "01-06", "XS-1", "C1", 2, 50);
    const long long january = money(14, "01-20", "SK-1", "C1", 60);
    ASSERT_EQ(settle(january, "C1", first, 60), 0);
    expectBalance("C1", 40);
    // Bills are posted in the current month only: the months go on.
    auto month = [&](int period) { db().exec("update d_SystemData set SValue = ? where SName = 'Period'", {Variant(std::to_string(period))}); };
    month(2);
    const long long second = post(12, "02-03", "XS-2", "C1", 3, 50, 50);
    const long long back = post(13, "02-10", "XT-1", "C1", 1, 30);
    expectBalance("C1", 40 + 150 - 50 - 30);
    month(3);
    const long long march = money(14, "03-05", "SK-2", "C1", 200);
    ASSERT_EQ(settle(march, "C1", back, -30), 0);
    ASSERT_EQ(settle(march, "C1", first, 40), 0);
    ASSERT_EQ(settle(march, "C1", second, 100), 0);
    expectBalance("C1", 110 - 200);
    Variant o;
    ASSERT_EQ(server->ExecuteProc("D_CreateRedBil;1", ProcParams({{"@date", Variant(d("03-08"))}, {"@nBilID", Variant(january)},
                                                                  {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}}),
                                  o),
              0);
    expectBalance("C1", -90 + 60);
    EXPECT_NEAR(open(first), 60, 0.005);
    EXPECT_NEAR(open(second), 0, 0.005);
    EXPECT_NEAR(open(back), 0, 0.005);

    // The book from February: opening 40; the sale less what was paid at
    // the counter raises it by 100; the return, the receipt and the
    // reversal (a negative decrease) lower it by 30 + 200 - 60.
    const auto rows = db().callProcedure("D_APAPBOOK;1", {{"@mode", Variant("1")}, {"@islie", Variant(1)}, {"@UId", Variant("")},
                                                          {"@szBeginDate", Variant(d("02-01"))}, {"@szEndDate", Variant(d("03-31"))}});
    bool seen = false;
    for (const auto& r : rows.resultSet.rows)
        if (r[0].toString() == "C1") {
            seen = true;
            EXPECT_NEAR(r[5].toDouble(), 40, 0.005) << "QC";
            EXPECT_NEAR(r[6].toDouble(), 100, 0.005) << "debit";
            EXPECT_NEAR(r[7].toDouble(), 30 + 200 - 60, 0.005) << "credit";
            EXPECT_NEAR(r[8].toDouble(), -30, 0.005) << "QM";
        }
    EXPECT_TRUE(seen);
    // The detail: February's two lines, March's two, the running balance
    // ending where the book does.
    const auto detail = db().callProcedure("D_APAPDetail;1", {{"@mode", Variant(1)}, {"@UID", Variant("C1")},
                                                              {"@szBeginDate", Variant(d("02-01"))}, {"@szEndDate", Variant(d("03-31"))}});
    const double expected[][2] = {{100, 0}, {0, 30}, {0, 200}, {0, -60}};
    ASSERT_EQ(detail.resultSet.rows.size(), 4u);
    double balance = 40;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& r = detail.resultSet.rows[i];
        EXPECT_NEAR(r[6].toDouble(), expected[i][0], 0.005) << i;
        EXPECT_NEAR(r[7].toDouble(), expected[i][1], 0.005) << i;
        balance += r[6].toDouble() - r[7].toDouble();
    }
    EXPECT_NEAR(balance, -30, 0.005);
}

// A partner we both sell to and buy from: a receipt settles his sales and
// returns only, a payment his purchases only. A receipt of 100 that took
// his purchase of 70 left the purchase closed while we still owed him the
// 70, and the sale of 60 open while he had paid it; each side's balance is
// held against its own bills after every step.
TEST_F(Receivables, AReceiptSettlesTheSalesSideAndAPaymentThePurchaseSide)
{
    post(2, "01-05", "JH-1", "S1", 20, 10);
    const long long purchase = post(2, "01-05", "JH-2", "C1", 7, 10);
    const long long sale = post(12, "01-06", "XS-1", "C1", 2, 30);
    const long long back = post(3, "01-07", "JT-1", "C1", 1, 10);
    const long long receipt = money(14, "01-08", "SK-1", "C1", 100);
    const long long payment = money(4, "01-09", "FK-1", "C1", 50);
    // The payable side from the bills: what his purchases and returns have
    // open, less what the payments brought beyond what they settled.
    auto payableFromBills = [&] {
        const double openBills =
            real("select coalesce(sum(BalanceAmount), 0) from d_view_VchBalance where Uid = 'C1' and Biltype in (2, 3, 43)");
        const double unsettled =
            real("select coalesce(sum(b.Amount - coalesce((select sum(g.Amount) from d_Gathering g where g.BilId = b.BilId),"
                 " 0)), 0) from d_Bilndx b where b.BilType = 4 and b.Draft = 2 and b.Uid = 'C1'");
        return openBills - unsettled;
    };
    auto receivableFromBills = [&] {
        const double openBills =
            real("select coalesce(sum(BalanceAmount), 0) from d_view_VchBalance where Uid = 'C1' and Biltype in (12, 13, 53)");
        const double unsettled =
            real("select coalesce(sum(b.Amount - coalesce((select sum(g.Amount) from d_Gathering g where g.BilId = b.BilId),"
                 " 0)), 0) from d_Bilndx b where b.BilType = 14 and b.Draft = 2 and b.Uid = 'C1'");
        return openBills - unsettled;
    };
    const struct {
        const char* what;
        long long payer, bill;
        double amount;
        int rc;
    } steps[] = {
        {"the receipt on the purchase", receipt, purchase, 70, -2},
        {"the receipt on the purchase return", receipt, back, -10, -2},
        {"the payment on the sale", payment, sale, 50, -2},
        {"the receipt on the sale", receipt, sale, 60, 0},
        {"the payment on the return", payment, back, -10, 0},
        {"the payment on the purchase", payment, purchase, 60, 0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(settle(step.payer, "C1", step.bill, step.amount), step.rc) << step.what;
        // He owes 60 - 100 for what we sold him; we owe him 70 - 10 - 50.
        EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), -40, 0.005) << step.what;
        EXPECT_NEAR(receivableFromBills(), -40, 0.005) << step.what;
        EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'C1'"), 10, 0.005) << step.what;
        EXPECT_NEAR(payableFromBills(), 10, 0.005) << step.what;
    }
    EXPECT_NEAR(open(sale), 0, 0.005);
    EXPECT_NEAR(open(purchase), 10, 0.005);
    EXPECT_NEAR(open(back), 0, 0.005);
}

// A class of customers in the receivables book is over its credit by what
// its members are over theirs: a customer 50 over his limit of 100, one
// under his limit of 500 and one without a limit make the class 50 over,
// at the top of the tree and in the class's own rows alike, so that the
// credit controller sees the excess before opening the class. The book
// ends on 01-31: a sale after it does not count.
TEST_F(Receivables, AClassIsOverItsCreditByWhatItsMembersAreOver)
{
    db().exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values ('00009', '00000', 3, 'K', 'K')");
    const struct {
        const char* id;
        double limit;
        double owes;
    } members[] = {{"0000900001", 100, 150}, {"0000900002", 500, 200}, {"0000900003", 0, 300}};
    for (const auto& m : members)
        db().exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, YSlimit) values (?, '00009', 0, ?, ?, ?)",
                  {Variant(m.id), Variant(m.id), Variant(m.id), Variant(m.limit)});
    post(2, "01-05", "JH-1", "S1", 100, 10);
    int n = 0;
    for (const auto& m : members)
        post(12, "01-06", "XS-" + std::to_string(++n), m.id, 1, m.owes);
    // After the book's end (bills are posted in the current month only).
    db().exec("update d_SystemData set SValue = '2' where SName = 'Period'");
    post(12, "02-01", "XS-9", "0000900002", 1, 1000);
    auto book = [&](const char* uid) {
        std::map<std::string, std::pair<double, double>> rows;   // id: QM, CaoEr
        for (const auto& r : db().callProcedure("D_APAPBOOK;1", {{"@mode", Variant("1")}, {"@islie", Variant(0)}, {"@UId", Variant(uid)},
                                                                 {"@szBeginDate", Variant(d("01-01"))},
                                                                 {"@szEndDate", Variant(d("01-31"))}})
                                 .resultSet.rows)
            rows[r[0].toString()] = {r[8].toDouble(), r[10].toDouble()};
        return rows;
    };
    const auto top = book("");
    ASSERT_TRUE(top.count("00009"));
    EXPECT_NEAR(top.at("00009").first, 650, 0.005);
    EXPECT_NEAR(top.at("00009").second, 50, 0.005);
    const auto inside = book("00009");
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_NEAR(inside.at("0000900001").second, 50, 0.005);
    EXPECT_NEAR(inside.at("0000900002").second, 0, 0.005);
    EXPECT_NEAR(inside.at("0000900003").second, 0, 0.005);
}

// Two months of a credit controller's partners, the books from 01-15 to
// 02-20 against figures by hand. C1 opens owing 500: a sale of 100 (60
// received), a sale of 150 paid 50 at the counter, a return of 30; in
// February a sale of 200 and one of 70 reversed red. C2 pays 100 before he
// buys for 80. S1 is owed 300 at the start, sold us 200 and was paid 250.
// Each partner's closing is his balance and what his bills leave open; the
// detail runs from the opening to the closing; the overdue list at a due
// date of 02-10 holds each sale by what is left of it.
TEST_F(Receivables, TwoMonthsOfPartnersAgreeWithTheirBills)
{
    for (const auto& [uid, ys, yf] : {std::tuple{"C1", 500.0, 0.0}, std::tuple{"S1", 0.0, 300.0}}) {
        db().exec("insert into d_ArapMove (BilId, BilType, Date, Period, Uid, YSAmount, YFAmount) values (0, 0, ?, 1, ?, ?, ?)",
                  {Variant(d("01-01")), Variant(uid), Variant(ys), Variant(yf)});
        db().exec("update d_Utype set YSamount = ?, YSamount00 = ?, YFamount = ?, YFamount00 = ? where Id = ?",
                  {Variant(ys), Variant(ys), Variant(yf), Variant(yf), Variant(uid)});
    }
    post(2, "01-05", "JH-1", "S1", 20, 10);
    const long long first = post(12, "01-06", "XS-1", "C1", 2, 50);
    const long long counter = post(12, "01-10", "XS-2", "C1", 3, 50, 50);
    ASSERT_EQ(settle(money(14, "01-20", "SK-1", "C1", 60), "C1", first, 60), 0);
    money(4, "01-25", "FK-1", "S1", 250);
    post(13, "01-28", "XT-1", "C1", 1, 30);
    db().exec("update d_SystemData set SValue = '2' where SName = 'Period'");
    const long long third = post(12, "02-03", "XS-3", "C1", 4, 50);
    money(14, "02-05", "SK-2", "C2", 100);
    const long long fourth = post(12, "02-10", "XS-4", "C2", 1, 80);
    const long long fifth = post(12, "02-15", "XS-5", "C1", 1, 70);
    Variant o;
    ASSERT_EQ(server->ExecuteProc("D_CreateRedBil;1", ProcParams({{"@date", Variant(d("02-16"))}, {"@nBilID", Variant(fifth)},
                                                                  {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}}),
                                  o),
              0);
    // His bills leave 310 open besides the opening, which is no bill.
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 810, 0.005);
    EXPECT_NEAR(fromBills("C1"), 810 - 500, 0.005);
    expectBalance("C2", -20);

    const struct {
        const char* uid;
        const char* mode;
        double qc, increase, decrease, qm;
    } rows[] = {
        // 500 + 100 + 150 - 50 before the 15th; 200 + 70 - 70 up; 60 + 30 down.
        {"C1", "1", 700, 200, 90, 810},
        {"C2", "1", 0, 80, 100, -20},
        {"S1", "0", 500, 0, 250, 250},
        {"S2", "0", 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.uid);
        const bool receivable = std::string(r.mode) == "1";
        const auto book = db().callProcedure("D_APAPBOOK;1", {{"@mode", Variant(r.mode)}, {"@islie", Variant(1)}, {"@UId", Variant(r.uid)},
                                                              {"@szBeginDate", Variant(d("01-15"))},
                                                              {"@szEndDate", Variant(d("02-20"))}});
        ASSERT_EQ(book.resultSet.rows.size(), 1u);
        const auto& b = book.resultSet.rows[0];
        // The increase is the debit of a receivable, the credit of a payable.
        EXPECT_NEAR(b[5].toDouble(), r.qc, 0.005);
        EXPECT_NEAR(b[receivable ? 6 : 7].toDouble(), r.increase, 0.005);
        EXPECT_NEAR(b[receivable ? 7 : 6].toDouble(), r.decrease, 0.005);
        EXPECT_NEAR(b[8].toDouble(), r.qm, 0.005);
        EXPECT_NEAR(real(std::string("select ") + (receivable ? "YSamount" : "YFamount") + " from d_Utype where Id = '" + r.uid + "'"),
                    r.qm, 0.005);
        double balance = r.qc;
        for (const auto& line : db().callProcedure("D_APAPDetail;1", {{"@mode", Variant(receivable ? 1 : 0)}, {"@UID", Variant(r.uid)},
                                                                        {"@szBeginDate", Variant(d("01-15"))},
                                                                        {"@szEndDate", Variant(d("02-20"))}})
                                    .resultSet.rows)
            balance += receivable ? line[6].toDouble() - line[7].toDouble() : line[7].toDouble() - line[6].toDouble();
        EXPECT_NEAR(balance, r.qm, 0.005);
    }

    for (long long bill : {first, counter, third, fourth})
        db().exec("update d_Bilndx set GatheringDate = ? where BilId = ?", {Variant(d("02-10")), Variant(bill)});
    const auto overdue = db().callProcedure("D_ARAPCaoQi;1", {{"@nMode", Variant(0)}, {"@szUid", Variant("")}, {"@Date", Variant(d("02-10"))}});
    std::map<long long, std::pair<double, double>> listed;   // amount, left
    for (const auto& r : overdue.resultSet.rows)
        listed[r[8].toInt64()] = {r[6].toDouble(), r[7].toDouble()};
    const std::map<long long, std::pair<double, double>> byHand = {
        {first, {100, 40}}, {counter, {150, 100}}, {third, {200, 200}}, {fourth, {80, 80}}};
    EXPECT_EQ(listed, byHand);
    EXPECT_TRUE(db().callProcedure("D_ARAPCaoQi;1", {{"@nMode", Variant(0)}, {"@szUid", Variant("")}, {"@Date", Variant(d("02-09"))}})
                    .resultSet.rows.empty());
}

} // namespace

