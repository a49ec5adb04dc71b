// Saving and posting through the server's SaveBil, with the texts the
// client builds, on an account set made from the template: drafts and
// orders answer their line count, a lost draft is never "posted", the bill
// id placeholder is replaced outside quoted text only, posting a stored
// draft removes it in the same save, unique numbers are checked inside the
// save, and settlements and cost quotes as the bill windows call them.
#include "PostingSaveFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

using namespace postingtest;
using karst::sql::Session;

TEST_F(PostingSave, DraftsAnswerTheirLinesAndALostDraftIsNeverPosted)
{
    Variant out;
    std::string lines;
    for (int i = 0; i < 3; ++i)
        lines += line("#Bilid#", 2, d("01-05"), "G1", 1 + i, 10);
    EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 60), lines, "D", 0, out), 3);
    const long long draft = count("select max(BilId) from d_Bilndx");
    // Re-saving the draft: its old lines are deleted, the answer is the
    // number of lines it holds now.
    const std::string id = std::to_string(draft);
    const std::string update = "UPDATE  d_Bilndx  Set  Period= 1, Date='" + d("01-05") + "',Number='JH-1',Summary='',Uid='S1',"
                               "Eid='',Sid='W1',Sid2='',Did='',GatheringDate='',Custom1='',Custom2 = '',Custom3='',amount=20 ,"
                               "BilAmount=0,InvoceAmount=0,InputId='00000', InputId1='', InputId2='', InputId3 ='', InputId4='',"
                               " SourceBilid=0 Where BilId=" + id;
    EXPECT_EQ(server->SaveBil(update, "Delete FROM  d_BakDly  where BilId=" + id + line(id, 2, d("01-05"), "G1", 2, 10), "D",
                              static_cast<int>(draft), out),
              1);
    // The draft deleted elsewhere: -201, nothing written.
    db().exec("delete from d_Bilndx where BilId = ?", {Variant(draft)});
    db().exec("delete from d_BakDly where Bilid = ?", {Variant(draft)});
    EXPECT_EQ(server->SaveBil(update, "Delete FROM  d_BakDly  where BilId=" + id + line(id, 2, d("01-05"), "G1", 2, 10), "D",
                              static_cast<int>(draft), out),
              -201);
    EXPECT_EQ(count("select count(*) from d_BakDly"), 0);
    // A draft of 1200 lines answers 1000 (still "saved").
    std::string many;
    for (int i = 0; i < 1200; ++i)
        many += line("#Bilid#", 2, d("01-05"), "G1", 1, 10);
    EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-2", "S1", 12000), many, "D", 0, out), 1000);
    EXPECT_EQ(count("select count(*) from d_BakDly"), 1200);
}

TEST_F(PostingSave, PostingAStoredDraftRemovesItInTheSameSave)
{
    Variant out;
    EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "D", 0, out),
              1);
    const long long draft = count("select max(BilId) from d_Bilndx");
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S",
                              static_cast<int>(draft), out),
              0);
    const long long posted = OutParam(out, "@nBilID").toInt64();
    EXPECT_NE(posted, draft);
    EXPECT_EQ(count("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)), 0);
    EXPECT_EQ(count("select count(*) from d_BakDly"), 0);
    EXPECT_EQ(count("select Draft from d_Bilndx where BilId = " + std::to_string(posted)), 2);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 10, 1e-9);
    // A refused post keeps the draft and writes nothing.
    EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-2", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "D", 0, out),
              1);
    const long long second = count("select max(BilId) from d_Bilndx");
    const long long bills = count("select count(*) from d_Bilndx");
    EXPECT_EQ(server->SaveBil(title(12, d("01-06"), "XS-1", "C1", 100), line("#Bilid#", 12, d("01-06"), "G1", 11, 10), "S",
                              static_cast<int>(second), out),
              -1);
    EXPECT_EQ(OutParam(out, "@szGIDo").toString(), "G1");
    EXPECT_EQ(count("select count(*) from d_Bilndx"), bills);
    EXPECT_EQ(count("select count(*) from d_BakDly where Bilid = " + std::to_string(second)), 1);
}

TEST_F(PostingSave, BillIdPlaceholderIsReplacedOutsideQuotesOnly)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100, "O''Brien #bilid#"),
                              line("#Bilid#", 2, d("01-05"), "G1", 10, 10, "O''Brien''s #Bilid# and #BILID#"), "S", 0, out),
              0);
    const long long posted = OutParam(out, "@nBilID").toInt64();
    EXPECT_EQ(db().scalar("select MEMO from d_Bilndx where BilId = ?", {Variant(posted)}).toString(), "O'Brien #bilid#");
    EXPECT_EQ(db().scalar("select Memo from d_BilDetail where Bilid = ?", {Variant(posted)}).toString(),
              "O'Brien's #Bilid# and #BILID#");
}

TEST_F(PostingSave, UniqueNumbersAreCheckedInsideTheSave)
{
    Variant out;
    db().exec("update d_SystemCon set Stats = 1 where ConId = 48");
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out),
              0);
    const long long bills = count("select count(*) from d_Bilndx");
    EXPECT_EQ(server->SaveBil(title(2, d("01-06"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 10, 10), "S", 0, out),
              -1);
    EXPECT_EQ(OutParam(out, "@szMsg").toString(), "单据编号【JH-7】已经存在，不能过账，请输入新的号码！");
    EXPECT_EQ(count("select count(*) from d_Bilndx"), bills);
    // A draft may keep a taken number; another bill type may use it.
    EXPECT_EQ(server->SaveBil(title(2, d("01-06"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 1, 10), "D", 0, out), 1);
    EXPECT_EQ(server->SaveBil(title(12, d("01-06"), "JH-7", "C1", 10), line("#Bilid#", 12, d("01-06"), "G1", 1, 10), "S", 0, out),
              0);
    // Orders: a second order of the type with the same number is refused.
    const std::string order = "Insert InTo  d_Order([BilType], [Date], [Number], [Uid], [Sid], [period], [draft], [orderover],"
                              " [userover]) Values(1,'" + d("01-06") + "','DD-1','S1','W1',1,'2','0','0')";
    const std::string orderLine = " INSERT INTO [d_OrderDetail]([toNum],[Gid],[Num],[price],[Amount],[Biltype],[Sid],BilId)"
                                  "VALUES(0,'G1',5,10,50,1,'W1',#Bilid#)";
    EXPECT_EQ(server->SaveBil(order, orderLine + orderLine, "O", 0, out), 2);
    EXPECT_EQ(server->SaveBil(order, orderLine, "O", 0, out), -1);
    EXPECT_EQ(OutParam(out, "@szMsg").toString(), "单据编号【DD-1】已经存在，不能过账，请输入新的号码！");
    EXPECT_EQ(count("select count(*) from d_Order"), 1);
    db().exec("update d_SystemCon set Stats = 0 where ConId = 48");
    EXPECT_EQ(server->SaveBil(title(2, d("01-06"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 10, 10), "S", 0, out),
              0);
}

// A number typed with blanks around it is the same number: with unique
// numbers on, it neither passes beside the number without them nor beside
// itself, whether the save's own check or the window's asks.
TEST_F(PostingSave, UniqueNumbersIgnoreBlanksAroundThem)
{
    db().exec("update d_SystemCon set Stats = 1 where ConId = 48");
    const struct {
        const char* stored;
        const char* typed;
    } cases[] = {{" JH-8", " JH-8"}, {"JH-9", "  JH-9"}, {" JH-10", "JH-10"}, {"jh-11", "JH-11 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.stored + "] then [" + c.typed + "]");
        Variant out;
        ASSERT_EQ(server->SaveBil(title(2, d("01-05"), c.stored, "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0,
                                  out),
                  0);
        EXPECT_EQ(server->ExecuteProc("d_GetBilNumber;1",
                                      ProcParams({{"@nWork", Variant(1)}, {"@nBiltype", Variant(2)}, {"@szDate", Variant("0")},
                                                  {"@szNumberin", Variant(c.typed)}, {"@szNumber", Variant("")}}),
                                      out),
                  1);
        const long long bills = count("select count(*) from d_Bilndx");
        EXPECT_EQ(server->SaveBil(title(2, d("01-06"), c.typed, "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 10, 10), "S", 0,
                                  out),
                  -1);
        EXPECT_EQ(count("select count(*) from d_Bilndx"), bills);
    }
    EXPECT_EQ(Invariants(db()), "");
}

// What the partner owes or is owed is what the bill's lines come to: a
// stored draft whose total says otherwise, posted from the window or by
// calling the posting itself, is refused and leaves the books as they were.
TEST_F(PostingSave, APurchaseOrSaleIsPostedOnlyAtTheTotalOfItsLines)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    const std::string sold = line("#Bilid#", 12, d("01-06"), "G1", 5, 20);
    const std::string discount = line("#Bilid#", 12, d("01-06"), "", 1, 10, "", "0000400003");
    const std::string received = line("#Bilid#", 12, d("01-06"), "", 1, 30, "", "0000100003");
    expectWrongTotalsRefused(
        d("01-06"), {
                        {"a sale of 100 for 50", 12, "C1", 50, sold},
                        {"a sale of 100 owing nothing", 12, "C1", 0, sold},
                        {"a sale of 100 for 150, 120 of it received", 12, "C1", 150,
                         sold + line("#Bilid#", 12, d("01-06"), "", 1, 120, "", "0000100003")},
                        {"a sale of 100 less 10 for 100", 12, "C1", 100, sold + discount + received},
                        {"a purchase of 40 for 400", 2, "S1", 400, line("#Bilid#", 2, d("01-06"), "G1", 4, 10)},
                        {"a return of 20 for 200", 3, "S1", 200, line("#Bilid#", 3, d("01-06"), "G1", 2, 10)},
                        {"a sales return of 20 for 2", 13, "C1", 2, line("#Bilid#", 13, d("01-06"), "G1", 1, 20)},
                    });
    // At the total its window gives it, the discounted sale posts: 90 due,
    // 30 of it received.
    ASSERT_EQ(server->SaveBil(title(12, d("01-06"), "XS-1", "C1", 90), sold + discount + received, "S", 0, out), 0);
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 60, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

// A consignment settlement is what the consignee owes for the goods it sold
// or what the consignor is owed for them: a total other than its lines
// moved the partner's balance and the revenue of its voucher by the total
// while the settlement books showed the lines.
TEST_F(PostingSave, AConsignmentSettlementIsPostedOnlyAtTheTotalOfItsLines)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(51, d("01-05"), "WF-1", "C1", 72), line("#Bilid#", 51, d("01-05"), "G1", 4, 18), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(41, d("01-05"), "ST-1", "S2", 40), line("#Bilid#", 41, d("01-05"), "G1", 5, 8), "S", 0, out), 0);
    const std::string sold = line("#Bilid#", 53, d("01-06"), "G1", 2, 18, "", "0000100001");
    const std::string bought = line("#Bilid#", 43, d("01-06"), "G1", 2, 8);
    const std::string cash = "0000100003";
    expectWrongTotalsRefused(
        d("01-06"), {
                        {"2 settled for 36 at 360", 53, "C1", 360, sold},
                        {"2 settled for 36 owing nothing", 53, "C1", 0, sold},
                        {"2 settled for 36 at 100, 80 of it received", 53, "C1", 100,
                         sold + line("#Bilid#", 53, d("01-06"), "", 1, 80, "", cash)},
                        {"2 settled for 16 at 12, 10 of it paid", 43, "S2", 12,
                         bought + line("#Bilid#", 43, d("01-06"), "", 1, 10, "", cash)},
                        {"2 settled for 16 at 1,600", 43, "S2", 1600, bought},
                    });
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 0, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S2'"), 0, 1e-9);
    EXPECT_NEAR(real("select Num from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 4, 1e-9);
    // At the totals their windows give them they post: C1 owes 36 less the
    // 20 received, S2 is owed 16 less the 10 paid.
    ASSERT_EQ(server->SaveBil(title(53, d("01-06"), "WJ-1", "C1", 36), sold + line("#Bilid#", 53, d("01-06"), "", 1, 20, "", cash),
                              "S", 0, out),
              0);
    ASSERT_EQ(server->SaveBil(title(43, d("01-06"), "SJ-1", "S2", 16), bought + line("#Bilid#", 43, d("01-06"), "", 1, 10, "", cash),
                              "S", 0, out),
              0);
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 16, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S2'"), 6, 1e-9);
    EXPECT_NEAR(real("select Num from d_Commission where Type = 2 and Uid = 'C1' and Gid = 'G1'"), 2, 1e-9);
    EXPECT_NEAR(real("select Num from d_Commission where Type = 1 and Uid = 'S2' and Gid = 'G1'"), 3, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(PostingSave, PartPaidPurchaseSettlesItselfOnce)
{
    Variant out;
    // The account line carries the 40 paid with the bill.
    const std::string paid = line("#Bilid#", 2, d("01-05"), "G1", 10, 10) +
                             line("#Bilid#", 2, d("01-05"), "", 1, 40, "", "0000100003");
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), paid, "S", 0, out), 0);
    const long long bil = OutParam(out, "@nBilID").toInt64();
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 60, 1e-9);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 60, 1e-9);
    // The window then records the payment itself (purchase: negative, type
    // 1); the bill's own settlement is replaced, not doubled.
    Variant o2;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  ProcParams({{"@szUID", Variant("S1")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(bil)},
                                          {"@dAmount", Variant(-40.0)}, {"@nType", Variant(1)}, {"@nMode", Variant(0)},
                                          {"@Memo", Variant("")}}),
                                  o2),
              0);
    EXPECT_EQ(count("select count(*) from d_Gathering where GatherBilId = " + std::to_string(bil)), 1);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 60, 1e-9);
    // The bill settles itself by no more than was paid with it: recording
    // 100 would show it settled while 60 is still owed.
    for (const double more : {-100.0, -40.02}) {
        Variant o3;
        EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                      ProcParams({{"@szUID", Variant("S1")}, {"@nBilid", Variant(bil)},
                                                  {"@nGatheringBilId", Variant(bil)}, {"@dAmount", Variant(more)},
                                                  {"@nType", Variant(1)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}}),
                                      o3),
                  -2)
            << more;
    }
    EXPECT_EQ(count("select IsFinished from d_view_VchBalance where BilId = " + std::to_string(bil)), 0);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 60, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 60, 1e-9);
    // Read back as the payment window lists it.
    Variant rows;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  ProcParams({{"@szUID", Variant("")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(0)},
                                          {"@dAmount", Variant(0.0)}, {"@nType", Variant(0)}, {"@nMode", Variant(1)},
                                          {"@Memo", Variant("")}}),
                                  rows),
              0);
}

TEST_F(PostingSave, ConsignmentSettlementIsRecordedOnThePayableSide)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(41, d("01-05"), "ST-1", "S2", 0), line("#Bilid#", 41, d("01-05"), "G1", 5, 8), "S", 0, out), 0);
    // 10 of the 16 paid with the settlement.
    ASSERT_EQ(server->SaveBil(title(43, d("01-06"), "SJ-1", "S2", 16),
                              line("#Bilid#", 43, d("01-06"), "G1", 2, 8) + line("#Bilid#", 43, d("01-06"), "", 1, 10, "", "0000100003"),
                              "S", 0, out),
              0);
    const long long bil = OutParam(out, "@nBilID").toInt64();
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S2'"), 6, 1e-9);
    // The window sends type 2 and a positive amount for 43; the row is
    // still the payable side, in the bill's sense.
    Variant o2;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  ProcParams({{"@szUID", Variant("S2")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(bil)},
                                          {"@dAmount", Variant(10.0)}, {"@nType", Variant(2)}, {"@nMode", Variant(0)},
                                          {"@Memo", Variant("")}}),
                                  o2),
              0);
    EXPECT_EQ(count("select Type from d_Gathering where GatherBilId = " + std::to_string(bil)), 1);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 6, 1e-9);
}

TEST_F(PostingSave, AReceiptSettlesItsOwnPartnersBillsAndNoMoreThanItBrings)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(12, d("01-06"), "XS-1", "C1", 100), line("#Bilid#", 12, d("01-06"), "G1", 2, 50), "S", 0, out), 0);
    const long long mine = OutParam(out, "@nBilID").toInt64();
    ASSERT_EQ(server->SaveBil(title(12, d("01-06"), "XS-2", "C2", 100), line("#Bilid#", 12, d("01-06"), "G1", 2, 50), "S", 0, out), 0);
    const long long theirs = OutParam(out, "@nBilID").toInt64();
    // C1 pays 50 in cash and is allowed 10 off: the receipt brings 60.
    const std::string discount = db().scalar("select sysid from d_cw_ralation where namecn = '销售优惠'").toString();
    ASSERT_FALSE(discount.empty());
    ASSERT_EQ(server->SaveBil(title(14, d("01-07"), "SK-1", "C1", 50),
                              line("#Bilid#", 14, d("01-07"), "", 1, 50, "", "0000100003") +
                                  line("#Bilid#", 14, d("01-07"), "", 1, 10, "", discount),
                              "S", 0, out),
              0);
    const long long receipt = OutParam(out, "@nBilID").toInt64();
    auto settle = [&](long long bill, double amount) {
        Variant g;
        return server->ExecuteProc("d_SaveGathering;1",
                                   ProcParams({{"@szUID", Variant("C1")}, {"@nBilid", Variant(receipt)},
                                               {"@nGatheringBilId", Variant(bill)}, {"@dAmount", Variant(amount)},
                                               {"@nType", Variant(2)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}}),
                                   g);
    };
    const struct {
        const char* what;
        long long bill;
        double amount;
        int rc;
    } steps[] = {
        {"another customer's sale", theirs, 10, -2},
        {"more than the receipt brings", mine, 70, -2},
        {"part of it", mine, 45, 0},
        {"the rest of it", mine, 15, 0},
        {"a cent beyond it", mine, 0.01, -2},
    };
    for (const auto& step : steps)
        EXPECT_EQ(settle(step.bill, step.amount), step.rc) << step.what;
    EXPECT_NEAR(real("select sum(Amount) from d_Gathering where BilId = " + std::to_string(receipt)), 60, 1e-9);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(mine)), 40, 1e-9);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(theirs)), 100, 1e-9);
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 40, 1e-9);
}

TEST_F(PostingSave, CostQuoteAndSaleCostCheck)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G2", 10, 10), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(2, d("01-06"), "JH-2", "S1", 130), line("#Bilid#", 2, d("01-06"), "G2", 10, 13), "S", 0, out), 0);
    // 'G': the cost of issuing now (FIFO: 10 x 10 + 5 x 13). 'C': beyond
    // stock -1 with the stock; a cost over "BuyPriceRate" percent off the
    // last purchase price (13) -2 with that price; else 0 with the cost.
    struct Case { const char* kind; double num; const char* rate; int code; double price; };
    for (const Case& c : {Case{"G", 15, "10", 0, 11.0}, Case{"C", 25, "10", -1, 20}, Case{"C", 5, "10", -2, 13},
                          Case{"C", 5, "30", 0, 10}, Case{"C", 15, "10", -2, 13}, Case{"C", 15, "20", 0, 11}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.num) + " rate " + c.rate);
        db().exec("update d_SystemData set SValue = ? where SName = 'BuyPriceRate'", {Variant(c.rate)});
        Variant o;
        const int rc = server->ExecuteProc("D_GetOneCostPrice;1",
                                           ProcParams({{"@ckind", Variant(c.kind)}, {"@Gid", Variant("G2")}, {"@Sid", Variant("W1")},
                                                   {"@Num", Variant(c.num)}, {"@costmode", Variant(0)}, {"@Price", Variant(0.0)}}),
                                           o);
        EXPECT_EQ(rc, c.code);
        EXPECT_NEAR(OutParam(o, "@Price").toDouble(), c.price, 1e-9);
    }
}

TEST_F(PostingSave, ReversalThroughTheClientCall)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    const long long bil = OutParam(out, "@nBilID").toInt64();
    auto red = [&](Variant& o) {
        return server->ExecuteProc("D_CreateRedBil;1", ProcParams({{"@date", Variant(d("01-07"))}, {"@nBilID", Variant(bil)},
                                                               {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}}),
                                   o);
    };
    Variant o;
    EXPECT_EQ(red(o), 0);
    EXPECT_EQ(OutParam(o, "@Msg").toString(), "红冲成功！");
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 0, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 0, 1e-9);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Red = 'T' and Number = 'JH-1' and RedBilId = " + std::to_string(bil)), 1);
    EXPECT_EQ(red(o), -4);
}

TEST_F(PostingSave, BackdatedPurchaseRecostsASale)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(12, d("01-10"), "XS-1", "C1", 100), line("#Bilid#", 12, d("01-10"), "G1", 5, 20), "S", 0, out), 0);
    const std::string sale = std::to_string(OutParam(out, "@nBilID").toInt64());
    EXPECT_NEAR(real("select CostAmount from d_BilDetail where Bilid = " + sale), 50, 1e-9);
    ASSERT_EQ(server->SaveBil(title(2, d("01-07"), "JH-2", "S1", 130), line("#Bilid#", 2, d("01-07"), "G1", 10, 13), "S", 0, out), 0);
    EXPECT_NEAR(real("select CostAmount from d_BilDetail where Bilid = " + sale), 57.5, 1e-9);
    EXPECT_NEAR(real("select Amount from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 172.5, 1e-9);
    EXPECT_NEAR(real("select BalAmount from d_StockMove where BilId = " + sale), 172.5, 1e-9);
}

// The posted lines are written once, with their costs: each keeps its
// place and figures, a goods line that names no warehouse takes the bill's
// (an account line keeps none), the movements name the lines, and line
// numbers go on from the highest ever given, one removed included.
TEST_F(PostingSave, PostedLinesAreWrittenWithTheirCostsWarehousesAndNumbers)
{
    Variant out;
    const std::string day = d("01-05");
    const std::string purchase = lineText("#Bilid#", 2, day, "G1", "10", "10", "100", "own", "0000100001", "") +
                                 lineText("#Bilid#", 2, day, "G2", "4", "5", "20", "", "0000100001", "W2") +
                                 lineText("#Bilid#", 2, day, "", "1", "30", "30", "", "0000100003", "");
    ASSERT_EQ(server->SaveBil(title(2, day, "JH-1", "S1", 120), purchase, "S", 0, out), 0);
    const std::string bought = std::to_string(OutParam(out, "@nBilID").toInt64());
    auto rows = [&](const std::string& sql) {
        std::string text;
        for (const auto& r : db().query(sql).rows) {
            for (const auto& v : r)
                text += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + " ";
            text += "\n";
        }
        return text;
    };
    const long long first = count("select min(Rec) from d_BilDetail where Bilid = " + bought);
    EXPECT_EQ(rows("select Rec - " + std::to_string(first) + ", Gid, Sid, Num, Amount, CostAmount, Memo from d_BilDetail"
                   " where Bilid = " + bought + " order by Rec"),
              "0 G1 W1 10 100 100 own \n1 G2 W2 4 20 20  \n2   1 30 0  \n");
    EXPECT_EQ(rows("select m.Sid, d.Gid from d_StockMove m join d_BilDetail d on d.Rec = m.DlyRec where m.BilId = " + bought +
                   " order by m.Rec"),
              "W1 G1 \nW2 G2 \n");
    EXPECT_EQ(count("select count(*) from d_BakDly where Bilid = " + bought), 0);
    // A sale at the average cost; its number follows the highest given,
    // the removed line's included.
    const long long last = count("select max(Rec) from d_BilDetail");
    db().exec("delete from d_BilDetail where Rec = ?", {Variant(last)});
    ASSERT_EQ(server->SaveBil(title(12, d("01-06"), "XS-1", "C1", 80), line("#Bilid#", 12, d("01-06"), "G1", 4, 20), "S", 0, out), 0);
    const std::string sold = std::to_string(OutParam(out, "@nBilID").toInt64());
    EXPECT_EQ(count("select Rec from d_BilDetail where Bilid = " + sold), last + 1);
    EXPECT_EQ(count("select seq from sqlite_sequence where name = 'd_BilDetail'"), last + 1);
    EXPECT_NEAR(real("select CostAmount from d_BilDetail where Bilid = " + sold), 40, 1e-9);
    EXPECT_NEAR(real("select CostPrice from d_BilDetail where Bilid = " + sold), 10, 1e-9);
    EXPECT_EQ(count("select count(*) from d_StockMove where BilId = " + sold + " and DlyRec = " + std::to_string(last + 1)), 1);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 6, 1e-9);
}

TEST_F(PostingSave, ValuesNoBookCanHoldAreRefusedByNameAndWriteNothing)
{
    Variant out;
    const std::string day = d("01-05");
    const std::string big(100000, '9');
    const std::string longText(100000, 'x');
    const std::string order = "Insert InTo  d_Order([BilType], [Date], [Number], [Uid], [Sid], [period], [draft], [orderover],"
                              " [userover]) Values(1,'" + day + "','DD-9','S1','W1',1,'2','0','0')";
    auto orderLine = [](const std::string& num, const std::string& sid) {
        return " INSERT INTO [d_OrderDetail]([toNum],[Gid],[Num],[price],[Amount],[Biltype],[Sid],BilId)VALUES(0,'G1'," + num +
               ",10,50,1,'" + sid + "',#Bilid#)";
    };
    auto withSummary = [&](const std::string& summary) {
        std::string t = title(2, day, "JH-9", "S1", 100);
        const std::string at = "'JH-9','";
        return t.replace(t.find(at) + at.size(), 0, summary);
    };
    const std::string good = line("#Bilid#", 2, day, "G1", 10, 10);
    const struct {
        const char* name;
        const char* mode;
        std::string title, lines;
        int code;
        const char* says;
    } cases[] = {
        {"Num, Price and Amount 1e308", "S", title(2, day, "JH-9", "S1", 100),
         lineText("#Bilid#", 2, day, "G1", "1e308", "1e308", "1e308"), -1210, "第1行的Num"},
        {"an amount of -1e999 (minus infinity)", "S", title(2, day, "JH-9", "S1", 100),
         good + lineText("#Bilid#", 2, day, "G1", "1", "10", "-1e999"), -1210, "第2行的Amount"},
        {"a 100,000-digit quantity", "S", title(2, day, "JH-9", "S1", 100), lineText("#Bilid#", 2, day, "G1", big, "10", "10"),
         -1210, "第1行的Num"},
        {"a quantity of 0/0", "S", title(2, day, "JH-9", "S1", 100), lineText("#Bilid#", 2, day, "G1", "0.0/0", "10", "10"),
         -1210, "Num不是有效的数值"},
        {"a quantity that is no number", "S", title(2, day, "JH-9", "S1", 100),
         lineText("#Bilid#", 2, day, "G1", "'ten'", "10", "100"), -1210, "第1行的Num"},
        {"a header amount of 1e12", "S", title(2, day, "JH-9", "S1", 1e12), good, -1210, "表头的Amount"},
        {"a header date of 02-30", "S", title(2, d("02-30"), "JH-9", "S1", 100), good, -1211, "表头的Date"},
        {"a line date of month 13", "S", title(2, day, "JH-9", "S1", 100), line("#Bilid#", 2, d("13-01"), "G1", 10, 10), -1211,
         "第1行的Date"},
        {"a header date that is no date", "S", title(2, "2026-1-5x", "JH-9", "S1", 100), good, -1211, "表头的Date"},
        {"a purchase into the consignment warehouse", "S", title(2, day, "JH-9", "S1", 100),
         lineText("#Bilid#", 2, day, "G1", "1", "10", "10", "", "0000100001", "9999999996"), -1212, "9999999996"},
        {"a sale from the goods sent on consignment", "S", title(12, day, "XS-9", "C1", 100),
         lineText("#Bilid#", 12, day, "G1", "1", "10", "10", "", "0000100001", "9999999997"), -1212, "9999999997"},
        {"a summary of 100,000 characters", "S", withSummary(longText), good, -1213, "表头的Summary"},
        {"a line memo of 100,000 characters", "S", title(2, day, "JH-9", "S1", 100), line("#Bilid#", 2, day, "G1", 10, 10, longText),
         -1213, "第1行的Memo"},
        {"a received amount above the total", "S", title(12, day, "XS-9", "C1", 100),
         line("#Bilid#", 12, day, "G1", 1, 100) + lineText("#Bilid#", 12, day, "", "0", "0", "150", "", "0000100004"), -1214,
         "收款金额150.00大于单据金额100.00"},
        // Paid through an account the bill windows never offer: the receivable
        // would drop and the voucher book the account as money.
        {"a sale received through 应收账款", "S", title(12, day, "XS-9", "C1", 100),
         line("#Bilid#", 12, day, "G1", 1, 100) + lineText("#Bilid#", 12, day, "", "0", "0", "100", "", "0000100005"), -1218,
         "收款账户【应收账款】不是现金银行科目"},
        {"a purchase paid through 主营业务收入", "S", title(2, day, "JH-9", "S1", 100),
         good + lineText("#Bilid#", 2, day, "", "0", "0", "60", "", "0000300001"), -1218, "付款账户【主营业务收入】"},
        // The same for a receipt or a payment: its money lines are all it
        // books, so the partner would be settled by no money at all.
        {"a receipt through 应收账款", "S", title(14, day, "SK-9", "C1", 100),
         lineText("#Bilid#", 14, day, "", "0", "0", "100", "", "0000100005"), -1218, "收款账户【应收账款】不是现金银行科目"},
        {"a receipt through the bank and 主营业务收入", "S", title(14, day, "SK-8", "C1", 100),
         lineText("#Bilid#", 14, day, "", "0", "0", "60", "", "0000100004") +
             lineText("#Bilid#", 14, day, "", "0", "0", "40", "", "0000300001"),
         -1218, "收款账户【主营业务收入】"},
        {"a payment through 应付账款", "S", title(4, day, "FK-9", "S1", 50),
         lineText("#Bilid#", 4, day, "", "0", "0", "50", "", "0000200001"), -1218, "付款账户【应付账款】"},
        {"a draft of 1e308", "D", title(2, day, "JH-9", "S1", 100), lineText("#Bilid#", 2, day, "G1", "1e308", "1", "1"), -1210,
         "第1行的Num"},
        {"a draft with a summary too long", "D", withSummary(longText), good, -1213, "表头的Summary"},
        {"an order of infinity", "O", order, orderLine("1e999", "W1"), -1210, "第1行的Num"},
        {"an order into the consignment warehouse", "O", order, orderLine("1", "9999999996"), -1212, "9999999996"},
    };
    // Stock to sell from, so that the sale cases fail only on their values.
    ASSERT_EQ(server->SaveBil(title(2, day, "JH-0", "S1", 100), good, "S", 0, out), 0);
    for (const auto& c : cases) {
        const std::string before = Fingerprint(db());
        out = Variant();
        EXPECT_EQ(server->SaveBil(c.title, c.lines, c.mode, 0, out), c.code) << c.name;
        const std::string message = OutParam(out, "@szMsg").toString();
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(Fingerprint(db()), before) << c.name;
    }

    // A summary's width counts GBK bytes: 128 Chinese characters (384 bytes
    // as stored) fill the 256 of the column exactly, one more is refused.
    std::string wide;
    for (int i = 0; i < 128; ++i)
        wide += "货";
    out = Variant();
    EXPECT_EQ(server->SaveBil(withSummary(wide), good, "D", 0, out), 1);
    EXPECT_EQ(server->SaveBil(withSummary(wide + "货"), good, "D", 0, out), -1213);

    // A date typed loosely is stored in its normal form, on the header and
    // the lines, and the bill stays in the date-range books.
    ASSERT_EQ(server->SaveBil(title(2, std::to_string(year) + "-1-6", "JH-10", "S1", 100),
                              line("#Bilid#", 2, std::to_string(year) + "/1/6", "G1", 10, 10), "S", 0, out),
              0);
    const Variant posted = OutParam(out, "@nBilID");
    EXPECT_EQ(db().scalar("select Date from d_Bilndx where BilId = ?", {posted}).toString(), d("01-06"));
    EXPECT_EQ(db().scalar("select '' || Date from d_BilDetail where Bilid = ?", {posted}).toString(), d("01-06"));
    EXPECT_EQ(count("select count(*) from d_StockMove where Date = '" + d("01-06") + "'"), 1);
    // The settlement bill itself may name its reserved warehouse.
    EXPECT_NE(server->SaveBil(title(43, day, "ST-1", "S1", 10),
                              lineText("#Bilid#", 43, day, "G1", "1", "10", "10", "", "0000100001", "9999999996"), "D", 0, out),
              -1212);
}

TEST_F(PostingSave, BaseRecordNumbersThatAreNoNumbersAreRefusedWithTheirName)
{
    const std::string before = Fingerprint(db()) + "/" + std::to_string(count("select count(*) from d_Goods"));
    Variant out;
    const double nan = std::nan("");
    for (double bad : {nan, std::numeric_limits<double>::infinity(), 1e300}) {
        const int rc = server->ExecuteProc("d_BAS_insertG;1",
                                           ProcParams({{"@kind", Variant("A")},
                                                   {"@Parid", Variant("00000")},
                                                   {"@FullName", Variant("非数")},
                                                   {"@PersonCode", Variant("NAN1")},
                                                   {"@price1", Variant(bad)}}),
                                           out);
        EXPECT_EQ(rc, -1210) << bad;
        EXPECT_NE(OutParam(out, "@Msg").toString().find("price1不是有效的数值"), std::string::npos)
            << OutParam(out, "@Msg").toString();
    }
    EXPECT_EQ(Fingerprint(db()) + "/" + std::to_string(count("select count(*) from d_Goods")), before);
}

// A bank account deleted on one workstation while another has it chosen in
// a receipt: the receipt is refused and names the account, the customer
// still owes what he owed and the books are as they were. A receipt into
// an account that stands is posted.
TEST_F(PostingSave, AReceiptIntoAnAccountDeletedMeanwhileIsRefused)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(12, d("01-06"), "XS-1", "C1", 100), line("#Bilid#", 12, d("01-06"), "G1", 2, 50), "S", 0, out), 0);
    const std::string bank = "000010000499999";
    db().exec("insert into d_Bursary (Id, ParId, FullName, Name) values (?, '0000100004', '新开户行', '新开户行')", {Variant(bank)});
    db().exec("update d_Bursary set SonNum = SonNum + 1 where Id = '0000100004'");
    Variant msg;
    ASSERT_EQ(server->ExecuteProc("d_BaseDelete;1", ProcParams({{"@cMode", Variant("B")}, {"@szID", Variant(bank)}}), msg), 0);
    ASSERT_EQ(count("select count(*) from d_Bursary where Id = '" + bank + "'"), 0);

    const std::string before = Fingerprint(db());
    const struct {
        const char* what;
        std::string bid;
        int rc;
    } cases[] = {
        {"an account deleted meanwhile", bank, -138},
        {"an account that never was", "0000199999", -138},
        {"the cash account", "0000100003", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server->SaveBil(title(14, d("01-07"), "SK-" + c.bid, "C1", 50), line("#Bilid#", 14, d("01-07"), "", 1, 50, "", c.bid),
                                  "S", 0, out),
                  c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(OutParam(out, "@szBIDo").toString(), c.bid);
            EXPECT_EQ(Fingerprint(db()), before);
        }
    }
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 50, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

// A bill dealt with a partner and sent without one (a direct call, or a
// draft made elsewhere that no window checked): the money or the debt
// would be no one's - a receipt's money balanced on 待处理财产损溢, an
// unpaid sale posting its cost but no revenue. It is refused, says why,
// and writes nothing; a draft may still be kept without one, and the same
// bills with their partner post.
TEST_F(PostingSave, BillsDealtWithAPartnerAreNotPostedWithoutOne)
{
    Variant out;
    const std::string day = d("01-05");
    ASSERT_EQ(server->SaveBil(title(2, day, "JH-0", "S1", 100), line("#Bilid#", 2, day, "G1", 10, 10), "S", 0, out), 0);
    const struct {
        int type;
        const char* number;
        const char* partner;
        double amount;
        std::string lines;
    } cases[] = {
        {14, "SK-1", "C1", 100, lineText("#Bilid#", 14, day, "", "0", "0", "100", "", "0000100004")},
        {4, "FK-1", "S1", 50, lineText("#Bilid#", 4, day, "", "0", "0", "50", "", "0000100003")},
        {12, "XS-1", "C1", 100, line("#Bilid#", 12, day, "G1", 2, 50)},
        {13, "XT-1", "C1", 50, line("#Bilid#", 13, day, "G1", 1, 50)},
        {2, "JH-1", "S1", 100, line("#Bilid#", 2, day, "G1", 10, 10)},
        {3, "JT-1", "S1", 10, line("#Bilid#", 3, day, "G1", 1, 10)},
        {41, "SH-1", "S1", 10, line("#Bilid#", 41, day, "G1", 1, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string before = Fingerprint(db());
        out = Variant();
        EXPECT_EQ(server->SaveBil(title(c.type, day, c.number, "", c.amount), c.lines, "S", 0, out), -133);
        EXPECT_EQ(OutParam(out, "@szMsg").toString(), "单据没有选择往来单位，不能过账！");
        EXPECT_EQ(Fingerprint(db()), before);
        EXPECT_EQ(server->SaveBil(title(c.type, day, c.number, "", c.amount), c.lines, "D", 0, out), 1);
        EXPECT_EQ(server->SaveBil(title(c.type, day, c.number, c.partner, c.amount), c.lines, "S", 0, out), 0);
    }
    EXPECT_EQ(Invariants(db()), "");
}

// A bill that moves stock names its warehouse on the header or the line;
// with neither it is refused, says what is missing, and writes nothing.
TEST_F(PostingSave, StockBillsWithoutAWarehouseSayWhatIsMissing)
{
    Variant out;
    const std::string day = d("01-05");
    ASSERT_EQ(server->SaveBil(title(2, day, "JH-0", "S1", 100), line("#Bilid#", 2, day, "G1", 10, 10), "S", 0, out), 0);
    auto noStock = [&](int type, const char* number, const char* partner) {
        std::string t = title(type, day, number, partner, 10);
        const std::string stock = "'W1'";
        return t.replace(t.find(stock), stock.size(), "''");
    };
    const struct {
        int type;
        const char* number;
        const char* partner;
    } cases[] = {{2, "JH-1", "S1"}, {12, "XS-1", "C1"}, {28, "BS-1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string before = Fingerprint(db());
        out = Variant();
        EXPECT_EQ(server->SaveBil(noStock(c.type, c.number, c.partner),
                                  lineText("#Bilid#", c.type, day, "G1", "1", "10", "10", "", "0000100001", ""), "S", 0, out),
                  -135);
        EXPECT_EQ(OutParam(out, "@szMsg").toString(), "单据没有选择仓库，不能过账！");
        EXPECT_EQ(Fingerprint(db()), before);
        // The line's own warehouse is enough.
        EXPECT_EQ(server->SaveBil(noStock(c.type, c.number, c.partner), line("#Bilid#", c.type, day, "G1", 1, 10), "S", 0, out), 0);
    }
    EXPECT_EQ(Invariants(db()), "");
}
