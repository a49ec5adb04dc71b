// Saving and posting through the server's SaveBil, with the texts the
// client builds, on an account set made from the template: drafts and
// orders answer their line count, a lost draft is never "posted", the bill
// id placeholder is replaced outside quoted text only, posting a stored
// draft removes it in the same save, unique numbers are checked inside the
// save, and settlements and cost quotes as the bill windows call them.
#include "PostingBooks.h"

#include "database/tests/TemplateFixture.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace postingtest;
using karst::sql::Session;

namespace {

Variant outParam(const Variant& p, const std::string& name)
{
    if (!p.isArray())
        return {};
    for (const auto& e : p.items())
        if (SameText(e[0].toString(), name))
            return e[1];
    return {};
}

Variant params(std::vector<std::pair<std::string, Variant>> args)
{
    std::vector<Variant> items;
    for (auto& [n, v] : args)
        items.push_back(Variant::array(std::vector<Variant>{Variant(n), v, Variant(), Variant()}));
    return Variant::array(std::move(items));
}

class PostingSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server's own procedures (the account-set catalog) beside the
        // posting procedures already in the global registry.
        static const bool registered = [] {
            RegisterServerProcedures(karst::sql::ProcedureRegistry::global());
            return true;
        }();
        (void)registered;
        home = karst::database::test::TempDir() / ("home" + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home);
        context.home = home;
        context.buildTemplate = [](bool demo, bool& remove) {
            remove = false;
            return demo ? karst::database::test::DemoTemplate() : karst::database::test::EmptyTemplate();
        };
        server = std::make_unique<TKarstServer>(context);
        server->ConnectDB("PC-TEST", "10.0.0.9");
        ASSERT_EQ(server->CreateZT("books", "0"), 0);
        server->ChangeDB("books");
        year = PrepareBooks(*server->DbSession());
    }
    void TearDown() override
    {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    Session& db() { return *server->DbSession(); }
    double real(const std::string& sql) { return db().scalar(sql).isEmptyOrNull() ? 0 : db().scalar(sql).toDouble(); }
    long long count(const std::string& sql) { return db().scalar(sql).isEmptyOrNull() ? 0 : db().scalar(sql).toInt64(); }
    std::string d(const char* mmdd) { return std::to_string(year) + "-" + mmdd; }

    // The header and line texts as the bill window renders them.
    std::string title(int type, const std::string& date, const std::string& number, const std::string& uid, double amount,
                      const std::string& memo = "")
    {
        return "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
               "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,"
               "InvoceAmount,Draft,amount)Values(" +
               std::to_string(type) + ",'" + date + "','" + number + "','','" + uid + "','','W1','',1,0,0,'','','','" +
               memo + "','00000','','','','','','',0,0,3," + FloatToStr(amount) + ")";
    }
    static std::string line(const std::string& bilId, int type, const std::string& date, const std::string& gid, double num,
                            double price, const std::string& memo = "", const std::string& bid = "0000100001")
    {
        const std::string amount = FloatToStr(num * price);
        return "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
               "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
               "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
               "debit,Lend)Values(" +
               bilId + "," + std::to_string(type) + ",'" + date + "',1,'" + bid + "','','','W1','','" + gid +
               "','','','','','','',0,'',0,0," + FloatToStr(num) + "," + FloatToStr(price) + "," + amount + ",1," +
               FloatToStr(price) + "," + amount + ",0,0,0,0," + amount + ",0,'" + memo + "',1,'','',0,0,0,0,0)";
    }

    std::filesystem::path home;
    TServerContext context;
    std::unique_ptr<TKarstServer> server;
    int year = 0;
};

} // namespace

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
    const long long posted = outParam(out, "@nBilID").toInt64();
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
    EXPECT_EQ(outParam(out, "@szGIDo").toString(), "G1");
    EXPECT_EQ(count("select count(*) from d_Bilndx"), bills);
    EXPECT_EQ(count("select count(*) from d_BakDly where Bilid = " + std::to_string(second)), 1);
}

TEST_F(PostingSave, BillIdPlaceholderIsReplacedOutsideQuotesOnly)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100, "O''Brien #bilid#"),
                              line("#Bilid#", 2, d("01-05"), "G1", 10, 10, "O''Brien''s #Bilid# and #BILID#"), "S", 0, out),
              0);
    const long long posted = outParam(out, "@nBilID").toInt64();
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
    EXPECT_EQ(outParam(out, "@szMsg").toString(), "单据编号【JH-7】已经存在，不能过账，请输入新的号码！");
    EXPECT_EQ(count("select count(*) from d_Bilndx"), bills);
    // A draft may keep a taken number; another bill type may use it.
    EXPECT_EQ(server->SaveBil(title(2, d("01-06"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 1, 10), "D", 0, out), 1);
    EXPECT_EQ(server->SaveBil(title(12, d("01-06"), "JH-7", "C1", 100), line("#Bilid#", 12, d("01-06"), "G1", 1, 10), "S", 0, out),
              0);
    // Orders: a second order of the type with the same number is refused.
    const std::string order = "Insert InTo  d_Order([BilType], [Date], [Number], [Uid], [Sid], [period], [draft], [orderover],"
                              " [userover]) Values(1,'" + d("01-06") + "','DD-1','S1','W1',1,'2','0','0')";
    const std::string orderLine = " INSERT INTO [d_OrderDetail]([toNum],[Gid],[Num],[price],[Amount],[Biltype],[Sid],BilId)"
                                  "VALUES(0,'G1',5,10,50,1,'W1',#Bilid#)";
    EXPECT_EQ(server->SaveBil(order, orderLine + orderLine, "O", 0, out), 2);
    EXPECT_EQ(server->SaveBil(order, orderLine, "O", 0, out), -1);
    EXPECT_EQ(outParam(out, "@szMsg").toString(), "单据编号【DD-1】已经存在，不能过账，请输入新的号码！");
    EXPECT_EQ(count("select count(*) from d_Order"), 1);
    db().exec("update d_SystemCon set Stats = 0 where ConId = 48");
    EXPECT_EQ(server->SaveBil(title(2, d("01-06"), "JH-7", "S1", 100), line("#Bilid#", 2, d("01-06"), "G1", 10, 10), "S", 0, out),
              0);
}

TEST_F(PostingSave, PartPaidPurchaseSettlesItselfOnce)
{
    Variant out;
    // The account line carries the 40 paid with the bill.
    const std::string paid = line("#Bilid#", 2, d("01-05"), "G1", 10, 10) +
                             line("#Bilid#", 2, d("01-05"), "", 1, 40, "", "0000100003");
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), paid, "S", 0, out), 0);
    const long long bil = outParam(out, "@nBilID").toInt64();
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 60, 1e-9);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 60, 1e-9);
    // The window then records the payment itself (purchase: negative, type
    // 1); the bill's own settlement is replaced, not doubled.
    Variant o2;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  params({{"@szUID", Variant("S1")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(bil)},
                                          {"@dAmount", Variant(-40.0)}, {"@nType", Variant(1)}, {"@nMode", Variant(0)},
                                          {"@Memo", Variant("")}}),
                                  o2),
              0);
    EXPECT_EQ(count("select count(*) from d_Gathering where GatherBilId = " + std::to_string(bil)), 1);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 60, 1e-9);
    // A payment bill settles the rest.
    Variant o3;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  params({{"@szUID", Variant("S1")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(bil)},
                                          {"@dAmount", Variant(-100.0)}, {"@nType", Variant(1)}, {"@nMode", Variant(0)},
                                          {"@Memo", Variant("")}}),
                                  o3),
              0);
    EXPECT_EQ(count("select IsFinished from d_view_VchBalance where BilId = " + std::to_string(bil)), 1);
    // Read back as the payment window lists it.
    Variant rows;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  params({{"@szUID", Variant("")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(0)},
                                          {"@dAmount", Variant(0.0)}, {"@nType", Variant(0)}, {"@nMode", Variant(1)},
                                          {"@Memo", Variant("")}}),
                                  rows),
              0);
}

TEST_F(PostingSave, ConsignmentSettlementIsRecordedOnThePayableSide)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(41, d("01-05"), "ST-1", "S2", 0), line("#Bilid#", 41, d("01-05"), "G1", 5, 8), "S", 0, out), 0);
    ASSERT_EQ(server->SaveBil(title(43, d("01-06"), "SJ-1", "S2", 16), line("#Bilid#", 43, d("01-06"), "G1", 2, 8), "S", 0, out), 0);
    const long long bil = outParam(out, "@nBilID").toInt64();
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S2'"), 16, 1e-9);
    // The window sends type 2 and a positive amount for 43; the row is
    // still the payable side, in the bill's sense.
    Variant o2;
    EXPECT_EQ(server->ExecuteProc("d_SaveGathering;1",
                                  params({{"@szUID", Variant("S2")}, {"@nBilid", Variant(bil)}, {"@nGatheringBilId", Variant(bil)},
                                          {"@dAmount", Variant(10.0)}, {"@nType", Variant(2)}, {"@nMode", Variant(0)},
                                          {"@Memo", Variant("")}}),
                                  o2),
              0);
    EXPECT_EQ(count("select Type from d_Gathering where GatherBilId = " + std::to_string(bil)), 1);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 6, 1e-9);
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
                                           params({{"@ckind", Variant(c.kind)}, {"@Gid", Variant("G2")}, {"@Sid", Variant("W1")},
                                                   {"@Num", Variant(c.num)}, {"@costmode", Variant(0)}, {"@Price", Variant(0.0)}}),
                                           o);
        EXPECT_EQ(rc, c.code);
        EXPECT_NEAR(outParam(o, "@Price").toDouble(), c.price, 1e-9);
    }
}

TEST_F(PostingSave, ReversalThroughTheClientCall)
{
    Variant out;
    ASSERT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, out), 0);
    const long long bil = outParam(out, "@nBilID").toInt64();
    auto red = [&](Variant& o) {
        return server->ExecuteProc("D_CreateRedBil;1", params({{"@date", Variant(d("01-07"))}, {"@nBilID", Variant(bil)},
                                                               {"@OperatorID", Variant("00000")}, {"@Msg", Variant("")}}),
                                   o);
    };
    Variant o;
    EXPECT_EQ(red(o), 0);
    EXPECT_EQ(outParam(o, "@Msg").toString(), "红冲成功！");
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
    const std::string sale = std::to_string(outParam(out, "@nBilID").toInt64());
    EXPECT_NEAR(real("select CostAmount from d_BilDetail where Bilid = " + sale), 50, 1e-9);
    ASSERT_EQ(server->SaveBil(title(2, d("01-07"), "JH-2", "S1", 130), line("#Bilid#", 2, d("01-07"), "G1", 10, 13), "S", 0, out), 0);
    EXPECT_NEAR(real("select CostAmount from d_BilDetail where Bilid = " + sale), 57.5, 1e-9);
    EXPECT_NEAR(real("select Amount from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 172.5, 1e-9);
    EXPECT_NEAR(real("select BalAmount from d_StockMove where BilId = " + sale), 172.5, 1e-9);
}
