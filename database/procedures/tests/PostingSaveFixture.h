// The fixture of the tests that save and post through the server's SaveBil:
// a server object on an account set made from the empty template with the
// books started (PrepareBooks), and the header and line texts as the bill
// window renders them.
#pragma once
#include "PostingBooks.h"

#include "database/tests/TemplateFixture.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include "testing/ProcParams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include <utility>
#include <vector>

namespace postingtest {

using karst::testing::OutParam;
using karst::testing::ProcParams;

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
    karst::sql::Session& db() { return *server->DbSession(); }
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
        return lineText(bilId, type, date, gid, FloatToStr(num), FloatToStr(price), FloatToStr(num * price), memo, bid);
    }
    // A line with its values as the text carries them.
    static std::string lineText(const std::string& bilId, int type, const std::string& date, const std::string& gid,
                                const std::string& num, const std::string& price, const std::string& amount,
                                const std::string& memo = "", const std::string& bid = "0000100001",
                                const std::string& sid = "W1")
    {
        return "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
               "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
               "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
               "debit,Lend)Values(" +
               bilId + "," + std::to_string(type) + ",'" + date + "',1,'" + bid + "','','','" + sid + "','','" + gid +
               "','','','','','','',0,'',0,0," + num + "," + price + "," + amount + ",1," + price + "," + amount +
               ",0,0,0,0," + amount + ",0,'" + memo + "',1,'','',0,0,0,0,0)";
    }

    // A draft of `type` at `total` over `lines`, refused with `code` when
    // posted with the save and through D_createbill alike: nothing of the
    // books moves and the draft stays a draft. The drafts are removed after.
    void expectDraftRefused(int type, const std::string& date, const std::string& uid, double total,
                            const std::string& lines, int code)
    {
        Variant out;
        ASSERT_GT(server->SaveBil(title(type, date, "D-1", uid, total), lines, "D", 0, out), 0);
        const long long draft = count("select max(BilId) from d_Bilndx");
        const std::string before = Fingerprint(db());
        EXPECT_EQ(server->SaveBil(title(type, date, "D-1", uid, total), lines, "S", static_cast<int>(draft), out), code);
        Variant direct;
        EXPECT_EQ(server->ExecuteProc("D_createbill;1",
                                      ProcParams({{"@nBilID", Variant(draft)}, {"@szGIDo", Variant("")}, {"@szUIDo", Variant("")},
                                                  {"@szBIDo", Variant("")}, {"@szSIDo", Variant("")}, {"@szMsg", Variant("")}}),
                                      direct),
                  code);
        EXPECT_EQ(Fingerprint(db()), before);
        EXPECT_EQ(count("select Draft from d_Bilndx where BilId = " + std::to_string(draft)), 3);
        db().exec("delete from d_BakDly");
        db().exec("delete from d_Bilndx where Draft = 3");
    }

    // Drafts whose header total is not what their lines come to: each is
    // refused with "单据金额与明细金额不符，不能过账！" (-1219), as above.
    struct WrongTotal {
        const char* what;
        int type;
        std::string uid;
        double total;
        std::string lines;
    };
    void expectWrongTotalsRefused(const std::string& date, const std::vector<WrongTotal>& cases)
    {
        for (const WrongTotal& c : cases) {
            SCOPED_TRACE(c.what);
            expectDraftRefused(c.type, date, c.uid, c.total, c.lines, -1219);
        }
    }

    std::filesystem::path home;
    TServerContext context;
    std::unique_ptr<TKarstServer> server;
    int year = 0;
};

} // namespace postingtest
