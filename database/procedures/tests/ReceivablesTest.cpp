// A receivables clerk's work through the server: sales, returns and
// receipts settled against each other, as the bill windows send them.
// After each step every customer's balance is held against what is worked
// out by hand, and against his bills: what the bills still have open, less
// what his receipts brought and have not yet settled.
#include "PostingSaveFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

} // namespace
