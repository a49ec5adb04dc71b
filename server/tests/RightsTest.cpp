// Rights held by the server, through the real wire (the Hubrex host on
// loopback, the client's own connection): what a clerk of the demo
// company's 业务组 may not do with a script instead of the client, each
// refused with a text naming the function and nothing written; the same
// calls of the administrator go through; a clerk holding exactly 销售单
// and 库存状况表 posts a sale and reads his book, and nothing else; every
// writing call and every refusal leaves its line in the set's event log.
#include "testing/ClientFixture.h"

#include "database/Passwords.h"
#include "uRDB.h"
#include "uRightsMap.h"

#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"
#include "testing/ProcParams.h"
#include "testing/WireLogin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using karst::testing::ProcParams;

using namespace karst::testing;

namespace rights_test {

std::string saleTitle(int type, const std::string& partner, const std::string& eid, const std::string& number)
{
    return "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
           "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,"
           "InvoceAmount,Draft,amount)Values(" +
           std::to_string(type) + ",'2026-03-05','" + number + "','test','" + partner + "','" + eid +
           "','00001','',3,0,0,'','','','','" + eid + "','','','','','','',0,0,3,4200)";
}

std::string saleLine(int type)
{
    return "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
           "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
           "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
           "debit,Lend)Values(#Bilid#," +
           std::to_string(type) +
           ",'2026-03-05',3,'','','','00001','','0000100001','','','','','','',0,'',0,0,1,4200,4200,1,4200,4200,0,0,0,0,0,"
           "4200,'',1,'','',0,0,0,0,0)";
}

// The rows of a query as one text.
std::string rowsText(ClientSession& c, const std::string& sql)
{
    std::string f;
    for (const auto& row : c.Query(sql).rows)
        for (const auto& v : row)
            f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
    return f;
}

// What the books hold: everything a refused call must leave as it was (the
// event log aside, where the refusal goes).
std::string fingerprint(ClientSession& c)
{
    std::string f;
    for (const char* table : {"d_stockGoods", "d_StockMove", "d_StockBatch", "d_ArapMove", "d_Bilndx", "d_BilDetail",
                              "d_BakDly", "d_CW_Bilndx", "d_cw_Account", "d_MonthProc", "d_LoginUser", "d_UserGroup",
                              "d_Right", "d_Group", "d_SystemCon", "d_SystemData"})
        f += std::string(table) + ":" + rowsText(c, std::string("select * from ") + table);
    return f;
}

// A call's error is the refusal for want of `function`, or no refusal at
// all when `function` is empty.
void ExpectRefusedFor(const std::string& error, const char* function)
{
    if (*function)
        EXPECT_NE(error.find(std::string("没有【") + function + "】的权限。"), std::string::npos) << error;
    else
        EXPECT_EQ(error.find("没有【"), std::string::npos) << error;
}

// The error text of a call ("" when it went through).
std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Inserts one row through the query provider as a window stores it: the
// query's columns, a row of the values given; the error text ("" when it
// went in).
std::string applyRow(Workstation& w, const std::string& query, const std::vector<std::pair<const char*, Variant>>& values)
{
    return errorOf([&] {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenSQL(query, &ds);
        ds.Append();
        for (const auto& [name, value] : values)
            ds.FieldByName(name)->SetAsVariant(value);
        ds.Post();
        if (ds.ApplyUpdates(-1) != 0)
            throw Exception("not applied");
    });
}

class Rights : public ClientTest<> {
protected:
    Rights() { transport = Transport::Loopback; }

    int draftOfOther = 0;

    // The work class 装配 (C1) with its work order 拧螺丝 (O1) at 0.5: their ids.
    std::pair<long long, long long> PlantScrewOrder()
    {
        Exec("insert into d_Gz_WorkClass (PerSonCode, FullName) values ('C1', '装配')");
        const long long cid = Scalar("select Id from d_Gz_WorkClass where PerSonCode = 'C1'").toInt64();
        Exec("insert into d_Gz_WorkOrder (Wid, PerSonCode, name, Price) values (" + std::to_string(cid) +
             ", 'O1', '拧螺丝', 0.5)");
        return {cid, Scalar("select id from d_Gz_WorkOrder where PerSonCode = 'O1'").toInt64()};
    }

    void SetUp() override
    {
        ClientTest<>::SetUp();
        if (HasFatalFailure())
            return;
        // The administrator has a password now (the clerk must not clear
        // it); 业务组 no longer holds 进货单; 李娜 (00002) keeps a draft
        // sale of her own; a backup of the set to restore from.
        Exec("update d_LoginUser set Password = '" + karst::database::HashPassword("boss") + "' where eid = '00000'");
        Exec("delete from d_Right where GroupId = 3 and ModuleNO = 40004");
        Exec(saleTitle(12, "0000200001", "00002", "XS-DRAFT"));
        draftOfOther = Scalar("select max(BilId) from d_Bilndx").toInt();
        Exec("update d_Bilndx set InputId = '00002' where BilId = " + std::to_string(draftOfOther));
        Exec("insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (" +
             std::to_string(draftOfOther) + ", 12, '2026-03-05', '0000100001', '00001', 1, 4200, 4200)");
        auto admin = OpenWorkstation("00000", "boss");
        ASSERT_EQ(admin->Dm().AppServerDisp.Call(DISPID_BackUpDataBase, {dbName, dbName + "-rb"}), Variant(0));
    }

    // A posted purchase of 华东电子 numbered `number` with one line of goods
    // 0000100001 in 总仓 on 03-05, its further columns and values given.
    std::string PostedPurchaseLine(const std::string& number, const std::string& columns, const std::string& values)
    {
        Exec(saleTitle(2, "0000100001", "00000", number));
        const std::string purchase = Scalar("select max(BilId) from d_Bilndx").toString();
        Exec("update d_Bilndx set Draft = 2 where BilId = " + purchase);
        Exec("insert into d_BilDetail (Bilid, BilType, Date, Period, Gid, Sid, Uid, Kind, " + columns + ") values (" + purchase +
             ", 2, '2026-03-05', 3, '0000100001', '00001', '0000100001', 1, " + values + ")");
        return purchase;
    }

    // Operator 00004, alone in a group of his own (60), and the functions
    // that group holds (quoted and separated by commas) in place of those
    // it held.
    void AddOperatorOfOwnGroup(const std::string& group)
    {
        Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', '')");
        Exec("insert into d_Group (Id, Name, SysId, Memo) values (60, '" + group + "', 0, '')");
        Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 60)");
    }
    // One function with the detail text given in place of those his group
    // held (a button of it taken away).
    void GrantOwnGroupDetail(const std::string& function, const std::string& detail)
    {
        Exec("delete from d_Right where GroupId = 60");
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 60, ModuleNo, '" + detail +
             "' from d_MenuList where OnClick = '" + function + "'");
    }
    void GrantOwnGroup(const std::string& functions)
    {
        Exec("delete from d_Right where GroupId = 60");
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 60, ModuleNo, '" + std::string(51, '1') +
             "' from d_MenuList where OnClick in (" + functions + ")");
    }
    // Graded review on, a sale in three levels: the clerk 00004 signs
    // level 2, the administrator level 3.
    void GradedSaleReview()
    {
        Exec("update d_SystemCon set Stats = 1 where ConId = 40");
        Exec("update d_Biltype set Inputn = 3 where Biltype = 12");
        Exec("delete from d_Bilcheck where Biltype = 12");
        Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (12, 2, '00004'), (12, 3, '00000')");
    }

    // The clerk's group (业务组) holds every right of the trade the
    // administrators' group holds, but 成本查看.
    void GrantClerkTheTrade()
    {
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNO, Detail from d_Right r where GroupId = 1"
             " and not exists (select 1 from d_Right o where o.GroupId = 3 and o.ModuleNO = r.ModuleNO)"
             " and ModuleNO <> 9901");
    }
    // 成本查看 given to the clerk's group through the rights window's call,
    // as the administrator gives it.
    void GrantClerkCostView(Workstation& admin)
    {
        auto active = admin.Activate();
        TParams out;
        EXPECT_EQ(DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"},
                                {Variant(3), Variant(9901), Variant("A")}, &out),
                  0);
    }

    struct Book {
        const char* proc;
        std::vector<std::pair<std::string, Variant>> args;
        std::vector<const char*> costs;   // Null to the clerk
        std::vector<const char*> shown;   // the same to both
    };

    // Each book called by the clerk (holding every right of the trade but
    // 成本查看) and by the administrator: the same rows, the costs Null to
    // the clerk where the administrator has some.
    void expectCostsHidden(const std::vector<Book>& books)
    {
        GrantClerkTheTrade();
        auto clerk = OpenWorkstation("00001");
        auto admin = OpenWorkstation("00000", "boss");
        auto open = [](Workstation& w, const Book& b, TClientDataSet& ds) {
            auto active = w.Activate();
            std::vector<std::string> names;
            std::vector<Variant> values;
            for (const auto& [n, v] : b.args) {
                names.push_back(n);
                values.push_back(v);
            }
            DmOpenProc(b.proc, names, values, &ds);
        };
        for (const Book& b : books) {
            std::string call = b.proc;
            for (const auto& a : b.args)
                call += " " + a.first + "=" + a.second.toString();
            SCOPED_TRACE(call);
            TClientDataSet mine, boss;
            open(*clerk, b, mine);
            open(*admin, b, boss);
            ASSERT_TRUE(mine.Active());
            ASSERT_TRUE(boss.Active());
            ASSERT_GT(boss.RecordCount(), 0);
            ASSERT_EQ(mine.RecordCount(), boss.RecordCount());
            std::vector<bool> bossSeesCost(b.costs.size(), false);
            for (mine.First(), boss.First(); !mine.Eof(); mine.Next(), boss.Next()) {
                for (std::size_t i = 0; i < b.costs.size(); ++i) {
                    ASSERT_NE(mine.FindField(b.costs[i]), nullptr) << b.costs[i];
                    EXPECT_TRUE(mine.FieldByName(b.costs[i])->AsVariant().isEmptyOrNull()) << b.costs[i];
                    const TField* cost = boss.FieldByName(b.costs[i]);
                    if (!cost->AsVariant().isEmptyOrNull() && cost->AsFloat() != 0)
                        bossSeesCost[i] = true;
                }
                for (const char* f : b.shown)
                    EXPECT_EQ(mine.FieldByName(f)->AsString(), boss.FieldByName(f)->AsString()) << f;
            }
            for (std::size_t i = 0; i < b.costs.size(); ++i)
                EXPECT_TRUE(bossSeesCost[i]) << b.costs[i];
        }
    }

    struct Step {
        const char* what;
        std::function<void(TDispatch&)> call;
        const char* refusal;   // a part of the clerk's refusal text
    };

    std::vector<Step> steps()
    {
        const std::string draft = std::to_string(draftOfOther);
        auto proc = [](const char* name, std::vector<std::pair<std::string, Variant>> args) {
            return [name, args](TDispatch& d) {
                Variant out;
                d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
            };
        };
        auto sql = [](std::string text) { return [text](TDispatch& d) { d.Call(DISPID_ExecuteSQL, {Variant(text)}); }; };
        return {
            {"clear the administrator's password", sql("UPDATE d_LoginUser  SET Password=null  where eid='00000'"),
             "【权限管理】"},
            {"join the system group", sql("Insert Into d_UserGroup(Eid,GroupId) values('00001',1)"), "【权限管理】"},
            {"grant his group 恢复", proc("d_AddRight;1", {{"@GroupId", Variant(3)}, {"@ModuleNo", Variant(10014)},
                                                         {"@cKind", Variant("A")}}),
             "【权限管理】"},
            {"write rights directly", sql("update d_Right set Detail = '1' where GroupId = 3"), "【权限管理】"},
            {"set a colleague's password",
             proc("d_ChangePassword", {{"@szOperatorID", Variant("00002")}, {"@szOldPassword", Variant("")},
                                       {"@szNewPassword", Variant("mine")}}),
             "【权限管理】"},
            {"make himself chief accountant", proc("d_AddLoginUser;1", {{"@cMode", Variant("S")}, {"@szID", Variant("00001")}}),
             "【权限管理】"},
            {"restore an older backup", [this](TDispatch& d) { d.Call(DISPID_RestoreDataBase, {dbName + "-rb"}); },
             "【恢复】"},
            {"back up the set", [this](TDispatch& d) { d.Call(DISPID_BackUpDataBase, {dbName, "mine"}); }, "【备份】"},
            {"post a purchase",
             [](TDispatch& d) {
                 Variant out;
                 d.Call(DISPID_SaveBil, {saleTitle(2, "0000100001", "00001", "JH-X"), saleLine(2), "S", 0, ByRef(out)});
             },
             "【进货单】"},
            {"read another maker's draft",
             proc("d_LoadBil;1", {{"@BilId", Variant(draftOfOther)}, {"@cMode", Variant("C")}, {"@Biltype", Variant(12)}}),
             "【允许修改他人草稿】"},
            {"change another maker's draft",
             [draft](TDispatch& d) {
                 Variant out;
                 d.Call(DISPID_SaveBil, {"update d_Bilndx set Summary = 'mine' where BilId = " + draft,
                                         "delete from d_BakDly where Bilid = " + draft +
                                             " insert into d_BakDly (Bilid, BilType, Gid, Sid, Num) values (" + draft +
                                             ", 12, '0000100001', '00001', 9)",
                                         "D", std::stoi(draft), ByRef(out)});
             },
             "【允许修改他人草稿】"},
            {"copy a posted purchase into a draft of his",
             proc("d_jxc_CopyToDraft;1", {{"@SourceBilId", Variant(1)}, {"@SourceBilType", Variant(2)},
                                          {"@Biltype", Variant(0)}, {"@szEid", Variant("00001")}}),
             "【进货单】"},
            {"copy another maker's draft into a draft of his",
             proc("d_jxc_CopyToDraft;1", {{"@SourceBilId", Variant(draftOfOther)}, {"@SourceBilType", Variant(12)},
                                          {"@Biltype", Variant(0)}, {"@szEid", Variant("00001")}}),
             "【允许修改他人草稿】"},
            {"red-reverse a posted purchase",
             proc("D_CreateRedBil;1", {{"@date", Variant("2026-03-05")}, {"@nBilID", Variant(1)},
                                       {"@OperatorID", Variant("00001")}}),
             "【进货单】"},
            {"audit vouchers", proc("D_CW_Check;1", {}), "【审核】"},
            {"post vouchers", proc("D_CW_KeepAccounts;1", {}), "【记账】"},
            {"close March", proc("D_SetMonthOver;1", {{"@nMode", Variant(0)}}), "【期末结账】"},
            {"save a voucher",
             [](TDispatch& d) {
                 Variant out;
                 d.Call(DISPID_SaveCount, {"insert into d_CW_Bilndx (Biltype, Date) values (81, '2026-03-05')",
                                           "select 1", 0, ByRef(out)});
             },
             "【凭证录入】"},
            {"switch off unique bill numbers", sql("update d_SystemCon set Stats = 0 where ConId = 48"), "【用户配置】"},
            {"switch it through the procedure", proc("d_ExecSetSystemCon", {}), "【用户配置】"},
            {"change the cost method", proc("d_Set_Systemdata", {{"@szName", Variant("costmode")}, {"@szValue", Variant("0")}}),
             "【用户配置】"},
            {"change an option directly", sql("update d_SystemData set SValue = '0' where SName = 'costmode'"),
             "数据表【d_SystemData】只能由服务器的过程改写"},
            {"restart the books directly", sql("update d_SystemData set SValue = '0' where SName = 'Iniover'"),
             "数据表【d_SystemData】只能由服务器的过程改写"},
            {"write stock directly", sql("update d_stockGoods set Num = Num + 5"), "账簿表【d_stockGoods】"},
            {"delete posted bill lines", sql("delete from d_BilDetail"), "账簿表【d_BilDetail】"},
            {"rebuild the books", proc("D_initRebuild;1", {}), "【系统重建】"},
            {"rebuild the books from a text", sql("exec D_initRebuild"), "【系统重建】"},
            {"call the posting itself", proc("D_createbill;1", {{"@nBilID", Variant(1)}}), "只能由服务器"},
            {"read the event log", proc("d_GetEventLog;1", {{"@MODE", Variant("D")}, {"@EID", Variant("2000-01-01")},
                                                            {"@Employee", Variant("2100-01-01")}}),
             "【系统日志】"},
        };
    }
};

TEST_F(Rights, TheClerkIsRefusedWhatHisGroupDoesNotHoldAndNothingIsWritten)
{
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    const std::string before = fingerprint(*this);
    const int logBefore = Scalar("select count(*) from d_EventLog where Mode = 'W'").toInt();
    int refused = 0;
    for (const auto& step : steps()) {
        const std::string text = errorOf([&] { step.call(d); });
        EXPECT_NE(text.find(step.refusal), std::string::npos) << step.what << ": " << text;
        EXPECT_TRUE(fingerprint(*this) == before) << step.what << " changed the books";
        refused += text.empty() ? 0 : 1;
    }
    EXPECT_EQ(refused, static_cast<int>(steps().size()));
    // Creating an account set is the system group's.
    EXPECT_EQ(errorOf([&] { d.Call(DISPID_CreateZT, {"ClerkSet", "0"}); }), SystemOperatorOnlyText);
    // The upgrade script answers its own refusal.
    Variant result, message;
    d.Call(DISPID_ExecuteScript, {"create table d_Planted (a int)", ByRef(result), ByRef(message)});
    EXPECT_EQ(result, Variant(-104));
    // Every refusal is in the set's event log, with who and from where.
    const auto log = Query("select Computer, Eid, Event, Employee from d_EventLog where Mode = 'W' order by Id");
    EXPECT_GE(static_cast<int>(log.rows.size()) - logBefore, refused);
    const auto clerkLines = Query("select Computer, Eid, Event, Employee from d_EventLog where Mode = 'W'"
                                  " and Event like '%没有【权限管理】的权限。%' order by Id");
    ASSERT_FALSE(clerkLines.rows.empty());
    const auto& line = clerkLines.rows.front();
    EXPECT_EQ(line[1].toString(), "00001");
    EXPECT_EQ(line[3].toString(), "张伟");
    EXPECT_NE(line[0].toString().find("127.0.0.1"), std::string::npos) << line[0].toString();
    EXPECT_NE(line[2].toString().find("ExecuteSQL UPDATE d_LoginUser"), std::string::npos) << line[2].toString();
}

TEST_F(Rights, TheAdministratorIsRefusedNoneOfThem)
{
    auto admin = OpenWorkstation("00000", "boss");
    TDispatch d = admin->Dm().AppServerDisp;
    for (const auto& step : steps()) {
        const std::string text = errorOf([&] { step.call(d); });
        // The books' derived tables and the options are the procedures'
        // for everybody.
        if (std::string(step.refusal).find("账簿表") != std::string::npos ||
            std::string(step.refusal).find("数据表【") != std::string::npos) {
            EXPECT_NE(text.find(step.refusal), std::string::npos) << step.what << ": " << text;
            continue;
        }
        EXPECT_EQ(text.find("没有【"), std::string::npos) << step.what << ": " << text;
        EXPECT_EQ(text.find("只能由服务器"), std::string::npos) << step.what << ": " << text;
    }
    // His writes are in the trail (the last step cleared the log, and left
    // its own line).
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Mode = 'W' and Eid = '00000' and Event like '过程 d_GetEventLog%'")
                  .toInt(),
              1);
}

TEST_F(Rights, NoClientTextReadsAPasswordHashAndCostsNeedTheirRight)
{
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    auto read = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        TClientDataSet ds;
        EXPECT_TRUE(DmOpenSQL(sql, &ds)) << sql;
        return ds.Fields(0)->AsVariant();
    };
    for (Workstation* w : {clerk.get(), admin.get()})
        EXPECT_TRUE(read(*w, "select Password from d_LoginUser where eid = '00000'").isEmptyOrNull());
    // The stock's cost, and the cost that consigned goods carry with them.
    Exec("insert into d_CommissionMove (BilId, BilType, Date, Period, Type, Uid, Gid, Num, Amount, CostAmount)"
         " values (1, 45, '2026-03-05', 3, 2, '0000200001', '0000100002', 1, 150, 123)");
    const char* const costs[] = {"select Price from d_stockGoods where Gid = '0000100002'",
                                 "select CostAmount from d_CommissionMove"};
    for (const char* sql : costs) {
        EXPECT_TRUE(read(*clerk, sql).isEmptyOrNull()) << sql;
        EXPECT_FALSE(read(*admin, sql).isEmptyOrNull()) << sql;
    }
    // Granted 成本查看, the clerk reads costs at once, without a new login.
    GrantClerkCostView(*admin);
    for (const char* sql : costs)
        EXPECT_FALSE(read(*clerk, sql).isEmptyOrNull()) << sql;
}

// A posted bill copied into a draft carries the cost price typed on its
// lines, and no cost the posting worked out: the copy's lines are a draft's,
// read by every text, where the posted lines' costs are hidden from an
// operator without 成本查看.
TEST_F(Rights, ACopyOfAPostedBillCarriesNoCostThePostingWorkedOut)
{
    const int sale = Scalar("select min(b.BilId) from d_Bilndx b where b.Draft = 2 and b.BilType = 12 and exists"
                            " (select 1 from d_BilDetail l where l.Bilid = b.BilId and l.CostAmount <> 0"
                            " and l.EntryCostPrice = 0)")
                         .toInt();
    ASSERT_GT(sale, 0);
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    Variant out;
    ASSERT_EQ(d.Call(DISPID_ExecuteProc,
                     {"d_jxc_CopyToDraft;1",
                      ProcParams({{"@SourceBilId", Variant(sale)}, {"@SourceBilType", Variant(12)},
                                  {"@Biltype", Variant(0)}, {"@szEid", Variant("00001")}}),
                      ByRef(out)}),
              Variant(0));
    const std::string copy = Scalar("select max(BilId) from d_Bilndx").toString();
    auto active = clerk->Activate();
    TClientDataSet ds;
    ASSERT_TRUE(DmOpenSQL("select sum(abs(CostAmount)), sum(abs(CostPrice)), count(*) from d_BakDly where Bilid = " + copy,
                          &ds));
    EXPECT_DOUBLE_EQ(ds.Fields(0)->AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(ds.Fields(1)->AsFloat(), 0.0);
    EXPECT_GT(ds.Fields(2)->AsInteger(), 0);
}

// A posted bill's lines, opened in its window, show an operator without
// 成本查看 no cost its posting worked out; a draft's lines keep the cost
// price typed on them.
TEST_F(Rights, APostedBillsLinesShowTheClerkNoCost)
{
    const int sale = Scalar("select min(b.BilId) from d_Bilndx b where b.Draft = 2 and b.BilType = 12 and exists"
                            " (select 1 from d_BilDetail l where l.Bilid = b.BilId and l.CostAmount <> 0)")
                         .toInt();
    ASSERT_GT(sale, 0);
    Exec("update d_BakDly set CostPrice = 123 where Bilid = " + std::to_string(draftOfOther));
    Exec("update d_Bilndx set InputId = '00001' where BilId = " + std::to_string(draftOfOther));
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    auto lines = [](Workstation& w, int bilId, const char* eid) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                   {Variant(bilId), Variant("D"), Variant(12), Variant(eid)}, &ds);
        EXPECT_TRUE(ds.Active());
        EXPECT_GT(ds.RecordCount(), 0);
        return std::make_pair(ds.FieldByName("COSTPRICE")->AsVariant(), ds.FieldByName("COSTAMOUNT")->AsVariant());
    };
    const auto clerkSees = lines(*clerk, sale, "00001");
    EXPECT_TRUE(clerkSees.first.isEmptyOrNull()) << clerkSees.first.toString();
    EXPECT_TRUE(clerkSees.second.isEmptyOrNull()) << clerkSees.second.toString();
    EXPECT_FALSE(lines(*admin, sale, "00000").second.isEmptyOrNull());
    EXPECT_DOUBLE_EQ(lines(*clerk, draftOfOther, "00001").first.toDouble(), 123);
}

// The summary and detail books a workstation may call as it likes: every
// cost figure the clerk's windows mask comes back Null to him, his
// quantities as the administrator's; the amounts of a book that shows them
// to everyone stay.
TEST_F(Rights, TheBooksGiveTheClerkNoCostTheirWindowsMask)
{
    // A purchase, that the purchase books have a line.
    const std::string purchase = PostedPurchaseLine("JH-C1", "Num, Price, Amount, DiscountPrice, DiscountAmount, TaxPrice, TaxAmount, CostPrice, CostAmount",
                                                    "2, 300, 600, 300, 600, 300, 600, 300, 600");
    const std::string from = "2000-01-01", to = "2099-12-31";
    auto gather = [&](const char* mode, bool sales) {
        std::vector<std::pair<std::string, Variant>> a = {{"@cMode", Variant(mode)}};
        for (const char* n : {"GId", "UId", "EId", "DId", "SId"})
            a.emplace_back(std::string(sales ? "@" : "@sz") + n, Variant(""));
        a.emplace_back("@szBeginDate", Variant(from));
        a.emplace_back("@szEndDate", Variant(to));
        return a;
    };
    auto detail = [&](const char* mode, const char* types) {
        std::vector<std::pair<std::string, Variant>> a = {{"@lMode", Variant("0")}, {"@cMode", Variant(mode)}};
        for (const char* n : {"@GId", "@UId", "@EId", "@DId", "@SId"})
            a.emplace_back(n, Variant(""));
        a.emplace_back("@szStartDate", Variant(from));
        a.emplace_back("@szStopDate", Variant(to));
        a.emplace_back("@Custom1", Variant(types));
        return a;
    };
    auto waste = [&](const char* mode) {
        std::vector<std::pair<std::string, Variant>> a = {{"@cMode", Variant(mode)}};
        for (const char* n : {"@szUID", "@szDID", "@szEID", "@szSID"})
            a.emplace_back(n, Variant(""));
        a.emplace_back("@szBeginDate", Variant(from));
        a.emplace_back("@szEndDate", Variant(to));
        a.emplace_back("@bilType", Variant(""));
        return a;
    };
    auto statistic = [&](int isLie, int type) {
        std::vector<std::pair<std::string, Variant>> a = {{"@isLie", Variant(isLie)}, {"@BilType", Variant(type)}};
        for (const char* n : {"@szBId", "@szGID", "@szUID", "@szEID", "@szSID", "@szSId2", "@szDID"})
            a.emplace_back(n, Variant(std::string(n) == "@szGID" ? "00000" : ""));
        a.emplace_back("@szBeginDate", Variant(from));
        a.emplace_back("@szEndDate", Variant(to));
        return a;
    };
    const int sale = Scalar("select min(b.BilId) from d_Bilndx b where b.Draft = 2 and b.BilType = 12 and exists"
                            " (select 1 from d_BilDetail l where l.Bilid = b.BilId and l.CostAmount <> 0)")
                         .toInt();
    auto profit = [&](int mode, int bilId) {
        std::vector<std::pair<std::string, Variant>> a = {{"@nMode", Variant(mode)}, {"@BilID", Variant(bilId)}};
        a.emplace_back("@szBeginDate", Variant(mode ? "" : from));
        a.emplace_back("@szEndDate", Variant(mode ? "" : to));
        for (const char* n : {"@GId", "@UId", "@EId", "@DId", "@Number ", "@Custom1"})
            a.emplace_back(n, Variant(""));
        return a;
    };
    auto bills = [&](const char* mode, int lMode) {
        std::vector<std::pair<std::string, Variant>> a = {{"@cMode", Variant(mode)}, {"@lMode", Variant(lMode)}};
        for (const char* n : {"@szUID", "@szEID", "@szGID", "@szDID", "@szSID", "@BilType", "@szBillNumber", "@szSummary",
                              "@szComment"})
            a.emplace_back(n, Variant(""));
        a.emplace_back("@szBeginDate", Variant(from));
        a.emplace_back("@szEndDate", Variant(to));
        return a;
    };
    auto settled = [&](const char* kind) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@Uid", Variant("")}, {"@StartDate", Variant(from)}, {"@EndDate", Variant(to)}, {"@ckind", Variant(kind)}};
    };
    auto trend = [](const char* kind) {
        std::vector<std::pair<std::string, Variant>> a;
        for (const char* n : {"@szUID", "@szEID", "@szGID", "@szDId", "@szSId"})
            a.emplace_back(n, Variant(""));
        a.emplace_back("@cKind", Variant(kind));
        return a;
    };
    const std::vector<Book> books = {
        {"D_Jxc_saleGatherBook;1", gather("G", true), {"CostAmount", "MLRate"}, {"Num", "Amount"}},
        {"D_Jxc_SaleGatherBookLie;1", gather("G", false), {"CostAmount", "MLRate"}, {"Num", "Amount"}},
        {"D_Jxc_BuyGatherBook;1", gather("G", false), {"Amount", "TaxAmount"}, {"Num"}},
        {"D_Jxc_BuyGatherBookLie;1", gather("G", false), {"Amount", "TaxAmount"}, {"Num"}},
        {"D_Jxc_SaleDetailBook;1", detail("G", "12,13,53"), {"CostAmount", "Rate"}, {"Num", "Amount", "TaxAmount"}},
        {"D_Jxc_SaleDetailBook;1", detail("G", "2,3,43"), {"Amount", "TaxAmount"}, {"Num"}},
        {"D_Jxc_SaleDetailBook;1", detail("G", ""), {"CostAmount", "Rate"}, {"Num", "Amount"}},
        {"D_Jxc_wastebook;1", waste("S"), {"Amount"}, {"NUMBER"}},
        {"D_Jxc_wastebook;1", waste("C"), {}, {"NUMBER", "Amount"}},
        {"D_jxc_BilStatistic;1", statistic(0, 2), {"Amount"}, {"Num"}},
        {"D_jxc_BilStatistic;1", statistic(1, 2), {"Amount"}, {"Num"}},
        {"D_jxc_BilStatistic;1", statistic(0, 12), {}, {"Num", "Amount"}},
        {"D_Jxc_BilProfitBook;1", profit(0, 0), {"costamount"}, {"Num", "discountAmount"}},
        {"D_Jxc_BilProfitBook;1", profit(1, sale), {"costamount", "CostPrice"}, {"TNum", "discountPrice"}},
        {"d_Jxc_YearMonthDay;1", trend("S"), {"CostAmount"}, {"Number", "DiscountAmount"}},
        {"d_Jxc_GoodsAssay;1", {{"@cKind", Variant("A")}, {"@szId", Variant("0000100001")}}, {"Ml"}, {"Num", "DiscountAmount"}},
        {"d_Jxc_YearMonthDay;1", trend("I"), {"DiscountAmount", "TaxAmount"}, {"Number"}},
        {"D_jxc_BilQuery;1", bills("Y", 2), {"Amount"}, {"NUMBER"}},
        {"D_jxc_BilQuery;1", bills("", 1), {}, {"NUMBER", "Amount"}},
        {"d_Jxc_BalanceQuery;1", settled("B"), {"Amount"}, {"NUMBER"}},
        {"d_Jxc_BalanceQuery;1", settled("S"), {}, {"NUMBER", "Amount"}},
        {"D_GoodsFenbu ;1", {{"@szParID", Variant("00000")}, {"@szIsLiebiao", Variant("F")}}, {"Amount00001"}, {"Num00001"}},
        {"d_Jxc_GoodsFB;1",
         {{"@cKind", Variant("G")}, {"@szGid", Variant("0000100001")}, {"@period", Variant(3)}, {"@StartDate", Variant("")},
          {"@EndDate", Variant("")}},
         {"Amount"},
         {"Num"}},
        {"d_Tc_Goods;1",
         {{"@cMode", Variant(" ")}, {"@cKind", Variant("T")}, {"@szParID", Variant("00001")}, {"@szStr", Variant("")},
          {"@szStockid", Variant("")}},
         {"Amount"},
         {"FullName", "Num"}},
        {"d_jxc_StockChangeBil;1",
         {{"@lMode", Variant("1")}, {"@szBeginDate", Variant(from)}, {"@enddate", Variant(to)}, {"@szSId", Variant("")}},
         {"Amount"},
         {"Num"}},
    };
    expectCostsHidden(books);
}

// The order books show the purchase orders' amounts (ordered, received and
// left) as the purchase prices they are: the clerk without 成本查看 gets the
// quantities alone, as his windows show them; of the sales orders he sees
// the amounts.
TEST_F(Rights, TheOrderBooksGiveTheClerkNoPurchaseOrderAmounts)
{
    // The demo's purchase order, 4 of its 10 first goods received yet.
    Exec("update d_Order set orderover = 0 where BilId = 1");
    Exec("update d_OrderDetail set toNum = 4 where BilId = 1 and Gid = '0000100001'");
    Exec("update d_OrderDetail set toNum = 6 where BilId = 2");
    auto book = [](int side, bool grouped) {
        std::vector<std::pair<std::string, Variant>> a = {{"@cMode", Variant("G")}, {"@ButOrSale", Variant(side)}};
        if (grouped)
            a.emplace_back("@islie", Variant(1));
        for (const char* n : {"@UId", "@GID", "@EId", "@DID", "@SID"})
            a.emplace_back(n, Variant(""));
        a.emplace_back("@szBeginDate", Variant("2026-01-01"));
        a.emplace_back("@szEndDate", Variant("2026-12-31"));
        return a;
    };
    auto detail = [&book](int side) {
        auto a = book(side, false);
        a[0].second = Variant("O");
        return a;
    };
    expectCostsHidden({
        {"D_Jxc_OrderGatherBook;1", book(0, true),
         {"Amount", "TaxAmount", "Amount1", "TaxAmount1", "Amount2", "TaxAmount2"},
         {"Num", "Num1", "Num2"}},
        {"D_Jxc_OrderGatherBook;1", book(1, true), {}, {"Num", "Amount", "TaxAmount1", "Amount2"}},
        {"D_Jxc_OrderDetailBook;1", detail(0),
         {"DiscountAmount", "Amount", "DiscountAmount1", "Amount1", "DiscountAmount2", "Amount2"},
         {"Num", "Num1", "Num2"}},
        {"D_Jxc_OrderDetailBook;1", detail(1), {}, {"Num", "DiscountAmount", "Amount1"}},
        {"D_Jxc_OrderDetaiL;1", book(0, false), {"DiscountAmount", "DiscountAmount1", "DiscountAmount2"},
         {"Num", "Num1", "Num2"}},
        {"D_Jxc_OrderDetaiL;1", book(1, false), {}, {"Num", "DiscountAmount", "DiscountAmount2"}},
    });
}

// The purchase advice prices its lines at the goods' last purchase price,
// which its window hides without 成本查看: the clerk gets the advice with
// the price Null (the window asks him for the price of a bill it makes).
TEST_F(Rights, ThePurchaseAdviceGivesTheClerkNoLastPurchasePrice)
{
    expectCostsHidden({{"d_getadvise",
                        {{"@GId", Variant("")}, {"@UId", Variant("")}, {"@startDay", Variant("2026-03-01")},
                         {"@EndDay", Variant("2026-03-31")}},
                        {"Price"},
                        {"id", "fullname", "saleNum", "stockNum", "orderNum", "adviseNum"}}});
}

// The payables book and its detail show what is owed for purchases, which
// the payables window hides from the clerk without 成本查看 (as the
// purchases' settlement query masks them): he gets the partners and the
// bills, the amounts Null; of the receivables he sees the amounts.
TEST_F(Rights, ThePayablesBooksGiveTheClerkNoAmounts)
{
    // A supplier over a credit limit of 1, so that the excess has a figure.
    Exec("update d_Utype set YFlimit = 1 where Id = (select Uid from d_ArapMove where YFAmount > 0 order by Rec limit 1)");
    auto book = [](const char* mode) {
        return std::vector<std::pair<std::string, Variant>>{{"@mode", Variant(mode)}, {"@islie", Variant(1)},
                                                            {"@UId", Variant("")}, {"@szBeginDate", Variant("2026-03-01")},
                                                            {"@szEndDate", Variant("2026-03-31")}};
    };
    auto detail = [](int mode) {
        return std::vector<std::pair<std::string, Variant>>{{"@mode", Variant(mode)}, {"@UID", Variant("")},
                                                            {"@szBeginDate", Variant("2026-03-01")},
                                                            {"@szEndDate", Variant("2026-03-31")}};
    };
    expectCostsHidden({
        {"D_APAPBOOK;1", book("0"), {"QC", "debit", "QM", "CaoEr"}, {"ID", "FullName"}},
        {"D_APAPBOOK;1", book("1"), {}, {"ID", "QC", "debit", "credit", "QM"}},
        {"D_APAPDetail;1", detail(0), {"credit"}, {"Number", "BilName"}},
        {"D_APAPDetail;1", detail(1), {}, {"Number", "debit", "credit"}},
    });
}

// The stock status book values the stock at its cost in price modes 0 and
// 7 (the last purchase price) only: at a wholesale or the last sale price
// the clerk sees the amounts as the administrator does.
TEST_F(Rights, TheStockStatusBookMasksItsAmountsInTheCostPriceModesOnly)
{
    auto status = [](const Variant& mode) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@szSid", Variant("")}, {"@szGid", Variant("00000")}, {"@lPriceMode", mode}, {"@isliebiao", Variant(1)}};
    };
    expectCostsHidden({
        {"D_GoodsStatus;1", status(Variant("0")), {"Amount"}, {"Num"}},
        {"D_GoodsStatus;1", status(Variant(7)), {"Amount"}, {"Num"}},
        {"D_GoodsStatus;1", status(Variant(" 7")), {"Amount"}, {"Num"}},
        {"D_GoodsStatus;1", status(Variant("")), {"Amount"}, {"Num"}},
        {"D_GoodsStatus;1", status(Variant(1)), {}, {"Num", "Amount"}},
        {"D_GoodsStatus;1", status(Variant("6")), {}, {"Num", "Amount"}},
    });
}

// The price analysis and its curve list purchase prices, which the windows
// mask (and the curve would draw) without 成本查看.
TEST_F(Rights, ThePriceAnalysisGivesTheClerkNoPurchasePrices)
{
    const std::string purchase = PostedPurchaseLine("JH-P1", "Num, Price, Amount, DiscountPrice, DiscountAmount, TaxPrice, TaxAmount",
                                                    "2, 300, 600, 270, 540, 315.9, 631.8");
    const std::vector<std::pair<std::string, Variant>> args = {
        {"@szGid", Variant("0000100001")}, {"@szBeginDate", Variant("2026-03-01")}, {"@szEndDate", Variant("2026-03-31")}};
    expectCostsHidden({
        {"d_Priceprepare;1",
         args,
         {"minprice", "avgprice", "newprice", "Dminprice", "Davgprice", "Dnewprice", "Tminprice", "Tavgprice", "Tnewprice"},
         {"PersonCode", "FullName"}},
        {"d_GetPriceprepare;1",
         args,
         {"price", "Amount", "DiscountPrice", "discountAmount", "TaxPrice", "TaxAmount"},
         {"FullName", "date", "Num"}},
    });
}

// The goods distribution dialog's last purchase price (row P of the sales
// figures) and the tracked prices of the price tracking are costs: the
// clerk gets them Null, the rest of what he reads as the administrator.
TEST_F(Rights, TheLastPurchasePricesOfTheStockWindowsAreCostsToTheClerk)
{
    GrantClerkTheTrade();
    // A purchase at 300 less 10 % (the goods' last) and a sale.
    for (const auto& [type, price] : {std::pair{2, 270.0}, std::pair{12, 420.0}}) {
        Exec(saleTitle(type, type == 2 ? "0000100001" : "0000200001", "00000", "P-" + std::to_string(type)));
        const std::string bill = Scalar("select max(BilId) from d_Bilndx").toString();
        Exec("update d_Bilndx set Draft = 2 where BilId = " + bill);
        Exec("insert into d_BilDetail (Bilid, BilType, Date, Period, Gid, Sid, Uid, Kind, Num, DiscountPrice,"
             " DiscountAmount) values (" + bill + ", " + std::to_string(type) + ", '2026-03-05', 3, '0000100001', '00001',"
             " '', 1, 2, " + std::to_string(price) + ", " + std::to_string(2 * price) + ")");
    }
    Exec("delete from d_Price where Gid = '0000100001' and Uid = '0000100001'");
    Exec("insert into d_Price (Gid, Uid, Price, disCount) values ('0000100001', '0000100001', 270, 0.9)");
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    auto figures = [](Workstation& w) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_Jxc_GoodsFB;1", {"@cKind", "@szGid", "@period", "@StartDate", "@EndDate"},
                   {Variant("W"), Variant("0000100001"), Variant(3), Variant("2026-03-01"), Variant("2026-03-07")}, &ds);
        std::map<std::string, std::pair<Variant, Variant>> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out[ds.FieldByName("Kind")->AsString()] = {ds.FieldByName("Num")->AsVariant(),
                                                       ds.FieldByName("Amount")->AsVariant()};
        return out;
    };
    const auto mine = figures(*clerk), boss = figures(*admin);
    ASSERT_EQ(boss.size(), 4u);
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_DOUBLE_EQ(boss.at("P").first.toDouble(), 270);
    EXPECT_TRUE(mine.at("P").first.isEmptyOrNull());
    // The last sale price is no cost.
    EXPECT_GT(boss.at("P").second.toDouble(), 0);
    EXPECT_DOUBLE_EQ(mine.at("P").second.toDouble(), boss.at("P").second.toDouble());
    for (const char* kind : {"W", "M", "Y"}) {
        EXPECT_DOUBLE_EQ(mine.at(kind).first.toDouble(), boss.at(kind).first.toDouble()) << kind;
        EXPECT_DOUBLE_EQ(mine.at(kind).second.toDouble(), boss.at(kind).second.toDouble()) << kind;
    }
    EXPECT_DOUBLE_EQ(boss.at("W").first.toDouble(), 2);
    // The price tracking's list.
    auto tracked = [](Workstation& w) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenSQL("select p.*, G.FullName GFullName from d_Price p, d_Goods G where p.Gid = G.Id and p.Uid = '0000100001'"
                  " and p.Gid = '0000100001'",
                  &ds);
        return std::pair{ds.FieldByName("Price")->AsVariant(), ds.FieldByName("GFullName")->AsString()};
    };
    const auto myPrice = tracked(*clerk), bossPrice = tracked(*admin);
    EXPECT_DOUBLE_EQ(bossPrice.first.toDouble(), 270);
    EXPECT_TRUE(myPrice.first.isEmptyOrNull());
    EXPECT_EQ(myPrice.second, bossPrice.second);
}

// The goods price list shows, beside the sale prices, the latest purchase
// price, the average cost and the stock value, which its window masks: the
// clerk without 成本查看 gets those three Null and the rest as the
// administrator; given 成本查看 he gets the figures of the stock.
TEST_F(Rights, ThePriceListGivesTheClerkNoCostOfTheGoods)
{
    const std::vector<std::pair<std::string, Variant>> list = {{"@nMode", Variant(1)}};
    expectCostsHidden({{"D_SetGoodsPrice;1",
                        list,
                        {"recBuyPrice", "AveragePrice", "Amount"},
                        {"ID", "Num", "Price1", "Price2", "LowSalePrice", "RetailPrice"}}});
    // The figures of one goods as its movements make them, over its
    // warehouses, and its latest purchase price.
    const std::string goods = "0000100002";
    Exec("update d_Goods set recBuyPrice = 4321.5 where Id = '" + goods + "'");
    const double num = Scalar("select sum(Num) from d_StockMove where Gid = '" + goods + "'").toDouble();
    const double value = Scalar("select sum(Amount) from d_StockMove where Gid = '" + goods + "'").toDouble();
    ASSERT_GT(num, 0);
    auto admin = OpenWorkstation("00000", "boss");
    GrantClerkCostView(*admin);
    auto clerk = OpenWorkstation("00001");
    auto active = clerk->Activate();
    TClientDataSet ds;
    DmOpenProc("D_SetGoodsPrice;1", {"@nMode"}, {Variant(1)}, &ds);
    ASSERT_TRUE(ds.Active());
    bool found = false;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (Trim(ds.FieldByName("ID")->AsString()) != goods)
            continue;
        found = true;
        EXPECT_DOUBLE_EQ(ds.FieldByName("recBuyPrice")->AsFloat(), 4321.5);
        EXPECT_NEAR(ds.FieldByName("Num")->AsFloat(), num, 1e-6);
        EXPECT_NEAR(ds.FieldByName("Amount")->AsFloat(), value, 0.005);
        EXPECT_NEAR(ds.FieldByName("AveragePrice")->AsFloat(), value / num, 0.005);
    }
    EXPECT_TRUE(found);
}

// The prices the bill windows ask for their lines: the clerk without
// 成本查看 gets no cost the window neither posts nor keeps (the sale check's
// cost and last purchase price, the stock cost a transfer, assembly or loss
// is picked at), and the figures the windows work with as the
// administrator (the issue cost, the stock a sale goes beyond, the prices
// of a purchase, a sale, a gain and a price adjustment). Given 成本查看 he
// gets them all.
TEST_F(Rights, TheBillPricesGiveTheClerkNoCostHisWindowDoesNotUse)
{
    GrantClerkTheTrade();
    const std::string goods = "0000100002";
    // The stock cost of the goods in 总仓 as its movements make it.
    const double num = Scalar("select sum(Num) from d_StockMove where Gid = '" + goods + "' and Sid = '00001'").toDouble();
    const double value =
        Scalar("select sum(Amount) from d_StockMove where Gid = '" + goods + "' and Sid = '00001'").toDouble();
    ASSERT_GT(num, 0);
    const double unit = value / num;
    struct Answer {
        int rc = 0;
        Variant price;
    };
    auto cost = [&goods](Workstation& w, const char* kind, double qty) {
        auto active = w.Activate();
        TParams out;
        Answer a;
        a.rc = DmExecuteProc("D_GetOneCostPrice;1", {"@ckind", "@Gid", "@Sid", "@Num", "@costmode", "@Price"},
                             {Variant(kind), Variant(goods), Variant("00001"), Variant(qty), Variant(0), Variant(0)}, &out);
        if (TParam* p = out.FindParam("@Price"))
            a.price = p->Value();
        return a;
    };
    auto picked = [&goods](Workstation& w, int type) {
        auto active = w.Activate();
        TParams out;
        DmExecuteProc("D_bilgoodsprice;1", {"@biltype", "@Sid", "@Uid", "@GID", "@price"},
                      {Variant(type), Variant("00001"), Variant(""), Variant(goods), Variant(0)}, &out);
        TParam* p = out.FindParam("@Price");
        return p ? p->Value() : Variant();
    };
    struct Pick {
        int type;
        bool masked;
        double price;   // the administrator's
    };
    const double buy = Scalar("select recBuyPrice from d_Goods where Id = '" + goods + "'").toDouble();
    const double sale = Scalar("select Price1 from d_Goods where Id = '" + goods + "'").toDouble();
    const Pick picks[] = {{21, true, unit}, {22, true, unit},   {23, true, unit},  {25, true, unit}, {28, true, unit},
                          {24, false, unit}, {27, false, unit}, {29, false, unit}, {2, false, buy},  {12, false, sale}};
    auto admin = OpenWorkstation("00000", "boss");
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "with 成本查看" : "without 成本查看");
        if (granted)
            GrantClerkCostView(*admin);
        auto clerk = OpenWorkstation("00001");
        for (const Pick& p : picks) {
            const Variant boss = picked(*admin, p.type), mine = picked(*clerk, p.type);
            EXPECT_NEAR(boss.toDouble(), p.price, 0.005) << p.type;
            if (p.masked && !granted)
                EXPECT_TRUE(mine.isEmptyOrNull()) << p.type;
            else
                EXPECT_NEAR(mine.toDouble(), p.price, 0.005) << p.type;
        }
        // The issue cost: the same to both.
        const Answer bossIssue = cost(*admin, "G", 1), myIssue = cost(*clerk, "G", 1);
        EXPECT_NEAR(bossIssue.price.toDouble(), unit, 0.005);
        EXPECT_NEAR(myIssue.price.toDouble(), unit, 0.005);
        // The sale check: the cost (0) or the last purchase price (-2), and
        // beyond the stock (-1) the stock.
        const Answer bossCheck = cost(*admin, "C", 1), myCheck = cost(*clerk, "C", 1);
        ASSERT_TRUE(bossCheck.rc == 0 || bossCheck.rc == -2) << bossCheck.rc;
        EXPECT_EQ(myCheck.rc, bossCheck.rc);
        EXPECT_NEAR(bossCheck.price.toDouble(), bossCheck.rc == 0 ? unit : buy, 0.005);
        if (granted)
            EXPECT_NEAR(myCheck.price.toDouble(), bossCheck.price.toDouble(), 0.005);
        else
            EXPECT_TRUE(myCheck.price.isEmptyOrNull());
        const Answer bossBeyond = cost(*admin, "C", num + 1), myBeyond = cost(*clerk, "C", num + 1);
        EXPECT_EQ(bossBeyond.rc, -1);
        EXPECT_EQ(myBeyond.rc, -1);
        EXPECT_NEAR(bossBeyond.price.toDouble(), num, 1e-6);
        EXPECT_NEAR(myBeyond.price.toDouble(), num, 1e-6);
    }
}

// The opening consigned stock, once the books are started, shows an
// operator without 成本查看 none of the figures its window masks (the cost,
// and of the goods taken in their amount as well): the clerk gets them
// Null, the quantities as the administrator. Before the start he keys the
// openings and its dialog shows him them; given 成本查看 he reads them all.
TEST_F(Rights, TheOpeningConsignedStockShowsTheClerkNoCostOnceTheBooksAreStarted)
{
    GrantClerkTheTrade();
    // 3 taken in from 华东电子 at 450 in all; 2 sent to a client, 500 at
    // the client's price and 360 at cost.
    Exec("insert into d_Commission (Uid, Gid, Type, IniNum, IniAmount, IniCostAmount) values"
         " ('0000100001', '0000100002', 1, 3, 450, 450), ('0000200001', '0000100002', 2, 2, 500, 360)");
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    struct Figures {
        Variant num, amount, cost;
    };
    auto opening = [](Workstation& w, int type) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_GetIniCommission;1", {"@UId", "@type", "@parID"},
                   {Variant(type == 1 ? "0000100001" : "0000200001"), Variant(type), Variant("00001")}, &ds);
        EXPECT_TRUE(ds.Active());
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("ID")->AsString()) == "0000100002")
                return Figures{ds.FieldByName("num")->AsVariant(), ds.FieldByName("taxAmount")->AsVariant(),
                               ds.FieldByName("costAmount")->AsVariant()};
        ADD_FAILURE() << "no row of the goods";
        return Figures{};
    };
    struct Case {
        int type;
        bool started;
        double num, amount, cost;
        bool amountHidden, costHidden;
    };
    const Case cases[] = {
        {1, true, 3, 450, 450, true, true},
        {2, true, 2, 500, 360, false, true},
        {1, false, 3, 450, 450, false, false},
        {2, false, 2, 500, 360, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + (k.started ? " started" : " before the start"));
        Exec(std::string("update d_SystemData set SValue = '") + (k.started ? "1" : "0") + "' where SName = 'Iniover'");
        const Figures boss = opening(*admin, k.type), mine = opening(*clerk, k.type);
        EXPECT_DOUBLE_EQ(boss.num.toDouble(), k.num);
        EXPECT_DOUBLE_EQ(boss.amount.toDouble(), k.amount);
        EXPECT_DOUBLE_EQ(boss.cost.toDouble(), k.cost);
        EXPECT_DOUBLE_EQ(mine.num.toDouble(), k.num);
        if (k.amountHidden)
            EXPECT_TRUE(mine.amount.isEmptyOrNull()) << mine.amount.toString();
        else
            EXPECT_DOUBLE_EQ(mine.amount.toDouble(), k.amount);
        if (k.costHidden)
            EXPECT_TRUE(mine.cost.isEmptyOrNull()) << mine.cost.toString();
        else
            EXPECT_DOUBLE_EQ(mine.cost.toDouble(), k.cost);
    }
    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    GrantClerkCostView(*admin);
    const Figures mine = opening(*clerk, 1);
    EXPECT_DOUBLE_EQ(mine.amount.toDouble(), 450);
    EXPECT_DOUBLE_EQ(mine.cost.toDouble(), 450);
}

// The settlement query of the purchases masks what each purchase was paid
// and returned with, where the one of the sales shows a sale's receipts
// and returns: a purchase's payments and returns, unfolded, come Null to
// the clerk, a sale's as the administrator reads them.
TEST_F(Rights, TheSettlementDetailGivesTheClerkNoPaymentOrReturnOfAPurchase)
{
    // Returns of 4200 against the demo's purchase JH-2026-00001 (bill 1,
    // paid 51415 by bill 23) and its sale XS-2026-00001 (bill 2, received
    // 44115.2 by bill 22), both posted.
    for (const auto& [type, source, partner] : {std::tuple{3, 1, "0000100001"}, std::tuple{13, 2, "0000200001"}}) {
        Exec(saleTitle(type, partner, "00000", "R-" + std::to_string(type)));
        Exec("update d_Bilndx set Draft = 2, SourceBilid = " + std::to_string(source) +
             " where BilId = (select max(BilId) from d_Bilndx)");
    }
    auto detail = [](const char* kind, int bil) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@kind", Variant(kind)}, {"@uid", Variant("")}, {"@BilId", Variant(bil)}};
    };
    expectCostsHidden({
        {"d_Jxc_BalanceDetail;1", detail("0", 1), {"GatheringAmount"}, {"NUMBER", "BilID"}},
        {"d_Jxc_BalanceDetail;1", detail("1", 1), {"Amount"}, {"NUMBER", "BilID"}},
        {"d_Jxc_BalanceDetail;1", detail("0", 2), {}, {"NUMBER", "GatheringAmount"}},
        {"d_Jxc_BalanceDetail;1", detail("1", 2), {}, {"NUMBER", "Amount"}},
    });
    // What the administrator reads: the payable falls by what was paid and
    // returned, the receivable by what was received and returned.
    auto admin = OpenWorkstation("00000", "boss");
    auto active = admin->Activate();
    const struct {
        const char* kind;
        int bil;
        const char* field;
        double figure;
    } figures[] = {{"0", 1, "GatheringAmount", -51415}, {"1", 1, "Amount", -4200},
                   {"0", 2, "GatheringAmount", 44115.2}, {"1", 2, "Amount", 4200}};
    for (const auto& f : figures) {
        TClientDataSet ds;
        DmOpenProc("d_Jxc_BalanceDetail;1", {"@kind", "@uid", "@BilId"}, {Variant(f.kind), Variant(""), Variant(f.bil)}, &ds);
        ASSERT_EQ(ds.RecordCount(), 1) << f.kind << " " << f.bil;
        EXPECT_DOUBLE_EQ(ds.FieldByName(f.field)->AsFloat(), f.figure) << f.kind << " " << f.bil;
    }
}

// The consignment books likewise: what is taken in shows none of its
// amounts, what is sent out none of its cost.
TEST_F(Rights, TheConsignmentBooksGiveTheClerkNoCostTheirWindowsMask)
{
    for (const char* type : {"1", "2"}) {
        Exec(std::string("insert into d_Commission (Uid, Gid, Type, Num, Amount, CostAmount) values ('0000200001',"
                         " '0000100002', ") + type + ", 2, 300, 246)");
        Exec(std::string("insert into d_CommissionMove (BilId, BilType, Date, Period, Type, Uid, Gid, Num, Amount,"
                         " CostAmount) values (1, 45, '2026-03-05', 3, ") + type + ", '0000200001', '0000100002', 2, 300, 246)");
        // One of the two settled.
        Exec(std::string("insert into d_CommissionMove (BilId, BilType, Date, Period, Type, Uid, Gid, Num, Amount,"
                         " CostAmount) values (1, ") + (type[0] == '1' ? "43" : "53") + ", '2026-03-06', 3, " + type +
             ", '0000200001', '0000100002', -1, -150, -123)");
    }
    auto detail = [](const char* type, const char* kind) {
        std::vector<std::pair<std::string, Variant>> a = {{"@cType", Variant(type)}, {"@cKind", Variant(kind)}};
        a.emplace_back("@szGid", Variant(""));
        a.emplace_back("@szUid", Variant(""));
        a.emplace_back("@szDateStart", Variant("2000-01-01"));
        a.emplace_back("@szDateEnd", Variant("2099-12-31"));
        return a;
    };
    auto stock = [](const char* kind) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@cMode", Variant(kind)}, {"@cType", Variant("L")}, {"@szUid", Variant("")}, {"@szParId", Variant("00000")}};
    };
    auto settled = [](const char* kind) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@szUid", Variant("")}, {"@szParID", Variant("")}, {"@szBeginDate", Variant("2000-01-01")},
            {"@szEndDate", Variant("2099-12-31")}, {"@ckind", Variant(kind)}, {"@dispKind", Variant("L")}};
    };
    expectCostsHidden({
        {"d_jxc_CommissionDetail;1", detail("A", "S"), {"Amount", "CostAmount"}, {"Num"}},
        {"d_jxc_CommissionDetail;1", detail("C", "S"), {"Increase"}, {"Number"}},
        {"d_jxc_CommissionDetail;1", detail("D", "W"), {"Amount", "CostAmount"}, {"Num"}},
        {"d_jxc_CommissionDetail;1", detail("B", "S"), {"Amount", "CostAmount"}, {"Num"}},
        {"d_jxc_CommissionDetail;1", detail("B", "W"), {"Amount", "CostAmount"}, {"Num"}},
        {"d_jxc_CommissionJS;1", settled("S"), {"QmAmount", "QmCostAmount"}, {"QmNum", "JsNum"}},
        {"d_jxc_CommissionJS;1", settled("W"), {"QmCostAmount"}, {"QmNum", "JsNum", "JsAmount", "QmAmount"}},
        {"d_CommissionStockQuery;1", stock("S"), {"TaxAmount", "CostAmount"}, {"Num"}},
        {"d_CommissionStockQuery;1", stock("W"), {"CostAmount"}, {"Num", "TaxAmount"}},
        {"d_jxc_CommissionUtype;1",
         {{"@ckind", Variant("W")}, {"@szParID", Variant("00000")}, {"@dispKind", Variant("L")}},
         {"Amount", "CostAmount"},
         {"FullName"}},
    });
}

TEST_F(Rights, AClerkWithASaleAndHisStockBookPostsAndReadsAndNothingMore)
{
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (60, '门市', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 60)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (60, 40009, '" + std::string(51, '1') +
         "'), (60, 5000101, '" + std::string(51, '1') + "')");
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    const double stockBefore =
        Scalar("select Num from d_stockGoods where Gid = '0000100001' and SId = '00001'").toDouble();
    Variant out;
    EXPECT_EQ(d.Call(DISPID_SaveBil, {saleTitle(12, "0000200001", "00004", "XS-T1"), saleLine(12), "S", 0, ByRef(out)}),
              Variant(0));
    EXPECT_DOUBLE_EQ(Scalar("select Num from d_stockGoods where Gid = '0000100001' and SId = '00001'").toDouble(),
                     stockBefore - 1);
    // The stock book equals the movements.
    EXPECT_DOUBLE_EQ(Scalar("select sum(Num) from d_StockMove where Gid = '0000100001' and Sid = '00001'").toDouble(),
                     stockBefore - 1);
    {
        auto active = clerk->Activate();
        TClientDataSet ds;
        DmOpenProc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode"}, {Variant(""), Variant("00000"), Variant("0")},
                   &ds);
        EXPECT_TRUE(ds.Active());
        EXPECT_GT(ds.RecordCount(), 0);
        // Quantities, but no costs without 成本查看.
        double quantity = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            EXPECT_TRUE(ds.FieldByName("Amount")->AsVariant().isEmptyOrNull());
            quantity += ds.FieldByName("Num")->AsFloat();
        }
        EXPECT_GT(quantity, 0);
    }
    // His sale's 收款过程 he reads; a purchase's 付款过程 is not his.
    const int sale = Scalar("select max(BilId) from d_Bilndx where Number = 'XS-T1'").toInt();
    auto process = [&d](int bill) {
        return errorOf([&] {
            Variant o;
            d.Call(DISPID_ExecuteProc,
                   {"d_MoneyProcess;1", ProcParams({{"@cKind", Variant("D")}, {"@nBilId", Variant(bill)}}), ByRef(o)});
        });
    };
    EXPECT_EQ(process(sale), "");
    EXPECT_NE(process(1).find("没有【进货单】的权限。"), std::string::npos);
    // The settlements are rewritten by a text only in the payment and
    // receipt windows' re-settling.
    const auto settlements = Scalar("select count(*) from d_Gathering").toInt();
    EXPECT_NE(errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant("delete from d_Gathering")}); }).find("【付款单】"),
              std::string::npos);
    EXPECT_EQ(Scalar("select count(*) from d_Gathering").toInt(), settlements);
    // A purchase and a voucher are not his.
    EXPECT_NE(errorOf([&] {
                  d.Call(DISPID_SaveBil, {saleTitle(2, "0000100001", "00004", "JH-T1"), saleLine(2), "S", 0, ByRef(out)});
              }).find("没有【进货单】的权限。"),
              std::string::npos);
    EXPECT_NE(errorOf([&] {
                  d.Call(DISPID_SaveCount, {"insert into d_CW_Bilndx (Biltype, Date) values (81, '2026-03-05')",
                                            "select 1", 0, ByRef(out)});
              }).find("没有【凭证录入】的权限。"),
              std::string::npos);
    // Nor a book of another function.
    EXPECT_NE(errorOf([&] {
                  Variant o;
                  d.Call(DISPID_ExecuteProc, {"D_Jxc_saleGatherBook;1", ProcParams({}), ByRef(o)});
              }).find("没有【"),
              std::string::npos);
    // His sale is in the trail, in the same transaction as the sale.
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Mode = 'W' and Eid = '00004' and Event like 'SaveBil S%已过账'")
                  .toInt(),
              1);
}

TEST_F(Rights, TheRightsAdministratorWhoIsNoChiefAccountantMakesNone)
{
    // 业务组 is given 权限管理 (the clerk keeps the query dates of his windows).
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 10005, '" + std::string(51, '1') + "')");
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    Variant out;
    EXPECT_EQ(errorOf([&] {
                  d.Call(DISPID_ExecuteProc, {"d_AddLoginUser;1", ProcParams({{"@cMode", Variant("S")}, {"@szID", Variant("00001")}}),
                                              ByRef(out)});
              }),
              "只有会计主管才能把会计主管授予其它人！");
    EXPECT_EQ(Scalar("select IsManager from d_LoginUser where eid = '00001'").toInt(), 0);
    EXPECT_EQ(errorOf([&] {
                  d.Call(DISPID_ExecuteProc, {"d_Set_Systemdata", ProcParams({{"@szName", Variant("bDateBegin")},
                                                                          {"@szValue", Variant("2026-03-01")}}),
                                              ByRef(out)});
              }),
              "");
    // The operators' table itself, with texts of his own: the rights window
    // clears a password only for a chief accountant, and nobody else makes
    // one. Cleared, the administrator's password let the clerk log in as
    // 00000; the others made him or a new operator chief accountant.
    const std::string operators = "select eid, coalesce(Password, 'none'), IsManager from d_LoginUser order by eid";
    auto rowsOf = [&] {
        std::string f;
        for (const auto& row : Query(operators).rows)
            for (const auto& v : row)
                f += v.toString() + "|";
        return f;
    };
    const std::string before = rowsOf();
    for (const char* text : {"UPDATE d_LoginUser  SET Password=null  where eid='00000'",
                             "UPDATE d_LoginUser  SET Password=null  where eid='00003'",
                             "update d_LoginUser set IsManager = 1 where eid = '00001'",
                             "insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT)"
                             " values ('00005', null, 1, '005', '')",
                             "delete from d_LoginUser where eid = '00003'"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant(text)}); }).find(OperatorTableRightText),
                  std::string::npos);
    }
    EXPECT_EQ(rowsOf(), before);
    auto other = OpenWorkstation("00002");
    EXPECT_EQ(karst::testing::WireCheckPassword(other->Dm().AppServerDisp, "00000", ""), Variant(0));
    // The chief accountant clears the clerk's password, as his window does.
    Exec("update d_LoginUser set Password = '" + karst::database::HashPassword("old") + "' where eid = '00001'");
    auto chief = OpenWorkstation("00003");
    EXPECT_EQ(errorOf([&] {
                  chief->Dm().AppServerDisp.Call(DISPID_ExecuteSQL,
                                                 {Variant("UPDATE d_LoginUser  SET Password=null  where eid='00001'")});
              }),
              "");
    EXPECT_TRUE(Scalar("select Password from d_LoginUser where eid = '00001'").isEmptyOrNull());
}

// A member of the system group who is no chief accountant holds every
// right but that of making one: neither his call (as the rights window's
// 设置会计主管 makes it) nor a text of his naming the procedure makes him
// or a colleague chief accountant. Made one, he kept every right once the
// administrator took him out of the group, and cleared the others'
// passwords. The chief accountant makes one.
TEST_F(Rights, OnlyAChiefAccountantMakesOneNotTheSystemGroup)
{
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00002', 1)");
    auto member = OpenWorkstation("00002");
    TDispatch d = member->Dm().AppServerDisp;
    const auto call = [](const char* eid) {
        return [eid](TDispatch& by) {
            Variant out;
            by.Call(DISPID_ExecuteProc,
                    {"d_AddLoginUser;1", ProcParams({{"@cMode", Variant("S")}, {"@szID", Variant(eid)}}), ByRef(out)});
        };
    };
    const auto text = [](const char* sql) { return [sql](TDispatch& by) { by.Call(DISPID_ExecuteSQL, {Variant(sql)}); }; };
    const std::vector<std::pair<const char*, std::function<void(TDispatch&)>>> ways = {
        {"himself, as the window calls", call("00002")},
        {"a colleague, as the window calls", call("00001")},
        {"himself, lower case", [](TDispatch& by) {
             Variant out;
             by.Call(DISPID_ExecuteProc,
                     {"d_AddLoginUser;1", ProcParams({{"@cMode", Variant("s")}, {"@szID", Variant("00002")}}), ByRef(out)});
         }},
        {"a text naming the arguments", text("exec d_AddLoginUser;1 @cMode = 'S', @szID = '00002'")},
        {"a text giving them by position", text("exec d_AddLoginUser 'S', '00001'")},
    };
    const auto managers = [this] { return rowsText(*this, "select eid from d_LoginUser where IsManager = 1 order by eid"); };
    const std::string before = managers();
    ASSERT_EQ(before, "00000|00003|");
    for (const auto& [way, make] : ways) {
        SCOPED_TRACE(way);
        EXPECT_EQ(errorOf([&] { make(d); }), ChiefAccountantOnlyText);
        EXPECT_EQ(managers(), before);
    }
    // Every other right of the group he still holds: he adds an operator.
    EXPECT_EQ(errorOf([&] {
                  Variant out;
                  EXPECT_EQ(d.Call(DISPID_ExecuteProc, {"d_AddLoginUser;1",
                                                        ProcParams({{"@cMode", Variant("A")}, {"@szID", Variant("00004")}}),
                                                        ByRef(out)}),
                            Variant(0));
              }),
              "");
    // Taken out of the group, he holds no more than his own group gives.
    auto admin = OpenWorkstation("00000", "boss");
    text("Delete from d_UserGroup  where Eid= '00002' Insert Into d_UserGroup(Eid,GroupId) values('00002',3)")(
        admin->Dm().AppServerDisp);
    Variant out;
    EXPECT_NE(errorOf([&] {
                  d.Call(DISPID_SaveBil, {saleTitle(2, "0000100001", "00002", "JH-M1"), saleLine(2), "D", 0, ByRef(out)});
              }).find("没有【进货单】的权限。"),
              std::string::npos);
    // The chief accountant makes one, through his window's call.
    auto chief = OpenWorkstation("00003");
    EXPECT_EQ(errorOf([&] { call("00001")(chief->Dm().AppServerDisp); }), "");
    EXPECT_EQ(managers(), "00000|00001|00003|");
}

TEST_F(Rights, AnOperatorTakenOutOfTheSystemGroupCreatesNoSetWithHisOpenConnection)
{
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00002', 1)");
    auto former = OpenWorkstation("00002");
    auto admin = OpenWorkstation("00000", "boss");
    {
        auto active = admin->Activate();
        EXPECT_EQ(DmExecuteSQL("delete from d_UserGroup where Eid = '00002' and GroupId = 1"), 1);
    }
    TDispatch d = former->Dm().AppServerDisp;
    d.CallByName("ChangeDb", {"master"});
    EXPECT_EQ(errorOf([&] { d.Call(DISPID_CreateZT, {"FormerSet", "0"}); }), SystemOperatorOnlyText);
    EXPECT_FALSE(AccountSetExists(ContextOf(transport), "FormerSet"));
}

// An operator deleted in the rights window while his workstation is open
// reads and writes nothing more with the connection he logged in on (he
// read the whole books with it, and kept the open tables he needs no
// function for); the others' connections go on.
TEST_F(Rights, AnOperatorDeletedWhileLoggedInIsLoggedOut)
{
    auto clerk = OpenWorkstation("00001");
    auto colleague = OpenWorkstation("00002");
    TDispatch d = clerk->Dm().AppServerDisp;
    TDispatch other = colleague->Dm().AppServerDisp;
    const std::string read = "select count(*) from d_Bilndx";
    ASSERT_EQ(errorOf([&] { d.Call(DISPID_OpenSQL, {Variant(read)}); }), "");
    auto admin = OpenWorkstation("00000", "boss");
    {
        auto active = admin->Activate();
        ASSERT_EQ(DmExecuteProc("d_AddLoginUser;1", {"@cMode", "@szID"}, {Variant("D"), Variant("00001")}), 0);
    }
    // The first call after it, be it the workstation's heartbeat, is told
    // what happened.
    EXPECT_EQ(errorOf([&] { d.Call(DISPID_Refresh); }), OperatorDeletedText);
    Variant out;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"read the books", [&] { d.Call(DISPID_OpenSQL, {Variant(read)}); }},
        {"read his messages", [&] {
             d.Call(DISPID_ExecuteProc, {"d_GetShortMessages;1",
                                         ProcParams({{"@Kind", Variant("G")}, {"@Eid", Variant("00001")}}),
                                         ByRef(out)});
         }},
        {"back up the set", [&] { d.Call(DISPID_BackUpDataBase, {dbName, "gone"}); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_EQ(errorOf(call), NotLoggedInText);
    }
    EXPECT_EQ(karst::testing::WireCheckPassword(d, "00001", ""), Variant(0));
    EXPECT_EQ(errorOf([&] { d.Call(DISPID_OpenSQL, {Variant(read)}); }), NotLoggedInText);
    EXPECT_EQ(errorOf([&] { other.Call(DISPID_OpenSQL, {Variant(read)}); }), "");
}

// Whichever way the administrator takes the right away: through the rights
// window's call, or naming the same procedure in a text of his own.
TEST_F(Rights, ARightTakenAwayHoldsAtOnceForAConnectionAlreadyOpen)
{
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    auto admin = OpenWorkstation("00000", "boss");
    auto right = [&](const char* kind) {
        auto active = admin->Activate();
        return DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"}, {Variant(3), Variant(40009), Variant(kind)});
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"the rights window's call", [&] { EXPECT_EQ(right("D"), 0); }},
        {"the procedure named in a text",
         [&] {
             admin->Dm().AppServerDisp.Call(DISPID_ExecuteSQL,
                                            {Variant("exec d_AddRight;1 @GroupId = 3, @ModuleNo = 40009, @cKind = 'D'")});
         }},
    };
    int n = 0;
    for (const auto& [way, takeAway] : ways) {
        SCOPED_TRACE(way);
        ASSERT_EQ(right("A"), 0);
        Variant out;
        const std::string kept = "XS-R" + std::to_string(++n), refused = "XS-R" + std::to_string(++n);
        EXPECT_EQ(d.Call(DISPID_SaveBil, {saleTitle(12, "0000200001", "00001", kept), saleLine(12), "D", 0, ByRef(out)}),
                  Variant(1));
        takeAway();
        EXPECT_NE(errorOf([&] {
                      d.Call(DISPID_SaveBil,
                             {saleTitle(12, "0000200001", "00001", refused), saleLine(12), "D", 0, ByRef(out)});
                  }).find("没有【销售单】的权限。"),
                  std::string::npos);
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = '" + refused + "'").toInt(), 0);
    }
}

// 更换操作员 on a workstation: every call after it is the new operator's,
// with his rights and in his name; a password refused leaves the operator
// who was there.
TEST_F(Rights, AnOperatorSwitchCarriesTheNewOperatorsRightsOnTheSameConnection)
{
    auto station = OpenWorkstation("00001");
    TDispatch d = station->Dm().AppServerDisp;
    Variant out;
    const auto purchase = [&](const char* maker, const std::string& number) {
        return errorOf(
            [&] { d.Call(DISPID_SaveBil, {saleTitle(2, "0000100001", maker, number), saleLine(2), "D", 0, ByRef(out)}); });
    };
    EXPECT_NE(purchase("00001", "JH-S1").find("没有【进货单】的权限。"), std::string::npos);
    ASSERT_EQ(karst::testing::WireCheckPassword(d, "00000", "boss"), Variant(1));
    EXPECT_EQ(purchase("00000", "JH-S2"), "");
    EXPECT_NE(purchase("00001", "JH-S3").find("只能以登录的操作员本人的名义"), std::string::npos);
    ASSERT_EQ(karst::testing::WireCheckPassword(d, "00001", ""), Variant(1));
    EXPECT_NE(purchase("00001", "JH-S4").find("没有【进货单】的权限。"), std::string::npos);
    EXPECT_EQ(karst::testing::WireCheckPassword(d, "00000", "wrong"), Variant(0));
    EXPECT_NE(purchase("00000", "JH-S5").find("没有【进货单】的权限。"), std::string::npos);
    EXPECT_EQ(rowsText(*this, "select Number, InputId from d_Bilndx where Number like 'JH-S%' order by Number"),
              "JH-S2|00000|");
}

// What the administrator takes away from the clerk at his workstation,
// with the calls and texts of the rights window, holds on the clerk's next
// call of the connection he keeps working on, whatever his window shows:
// each way, then the call it stops, refused and nothing written; given
// back, the same call goes through.
TEST_F(Rights, WhatTheAdministratorTakesAwayStopsAtTheNextCall)
{
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    auto admin = OpenWorkstation("00000", "boss");
    const auto text = [&admin](const std::string& sql) {
        return [&admin, sql] { admin->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); };
    };
    const std::string all(51, '1');
    std::string noSaveDetail = all;
    noSaveDetail[1] = '0';   // 保存单据 (detail 1) unticked
    int n = 0;
    Variant out;
    const auto sale = [&](const char* kind) {
        return [&, kind] {
            d.Call(DISPID_SaveBil, {saleTitle(12, "0000200001", "00001", "XS-W" + std::to_string(++n)), saleLine(12), kind, 0,
                                    ByRef(out)});
        };
    };
    // The stock's value, which 成本查看 shows.
    const auto stockValue = [&] {
        TClientDataSet ds;
        {
            auto active = clerk->Activate();
            DmOpenSQL("select sum(Amount) as v from d_stockGoods", &ds);
        }
        if (ds.FieldByName("v")->AsVariant().isEmptyOrNull())
            throw Exception("no value");
    };
    struct Way {
        const char* what;
        std::function<void()> takeAway, giveBack, call;
        const char* refusal;
    };
    const std::vector<Way> ways = {
        {"moved to a group without bills (设置权限)",
         text("Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',2)"),
         text("Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',3)"),
         sale("D"), "的权限。"},
        {"the save detail unticked",
         text("UPDATE d_Right SET  Detail='" + noSaveDetail + "' WHERE  GroupId=3 And ModuleNO=40009"),
         text("UPDATE d_Right SET  Detail='" + all + "' WHERE  GroupId=3 And ModuleNO=40009"), sale("S"),
         "没有【销售单】的权限。"},
        {"成本查看 taken from his group", text("delete from d_Right where GroupId = 3 and ModuleNO = 9901"),
         [&] { GrantClerkCostView(*admin); }, stockValue, "no value"},
        {"his group deleted",
         [&] {
             auto active = admin->Activate();
             ASSERT_EQ(DmExecuteProc("d_AddGroup;1", {"@Name", "@Id", "@Memo", "@Kind"},
                                     {Variant(""), Variant(3), Variant(""), Variant("D")}),
                       0);
         },
         nullptr, sale("D"), "的权限。"},
    };
    GrantClerkCostView(*admin);
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(errorOf(w.call), "");
        w.takeAway();
        const std::string before = fingerprint(*this);
        EXPECT_NE(errorOf(w.call).find(w.refusal), std::string::npos);
        EXPECT_TRUE(fingerprint(*this) == before);
        if (!w.giveBack)
            continue;
        w.giveBack();
        EXPECT_EQ(errorOf(w.call), "");
    }
}

// A clerk moved to 会计组, which holds no bill, saving a bill of one type
// or another: refused and nothing written; the refusal names no function of
// another bill type (as the first bill type of the bill tables).
TEST_F(Rights, ABillRefusedOnItsTablesNamesNoOtherBillType)
{
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    auto admin = OpenWorkstation("00000", "boss");
    admin->Dm().AppServerDisp.Call(
        DISPID_ExecuteSQL,
        {Variant("Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',2)")});
    std::vector<std::string> billTypes;
    for (const auto& row : Query("select Trim(Name) from d_Biltype").rows)
        billTypes.push_back(row[0].toString());
    ASSERT_GT(billTypes.size(), 20u);
    const std::vector<std::tuple<int, const char*, const char*>> saves = {
        {12, "销售单", "D"}, {12, "销售单", "S"}, {2, "进货单", "D"}, {28, "报损单", "S"}};
    int n = 0;
    Variant out;
    for (const auto& [type, own, kind] : saves) {
        SCOPED_TRACE(std::string(own) + " " + kind);
        const std::string number = "XX-G" + std::to_string(++n);
        const std::string refusal = errorOf([&] {
            d.Call(DISPID_SaveBil, {saleTitle(type, "0000200001", "00001", number), saleLine(type), kind, 0, ByRef(out)});
        });
        EXPECT_NE(refusal.find("的权限。"), std::string::npos) << refusal;
        for (const std::string& other : billTypes)
            if (other != own)
                EXPECT_EQ(refusal.find("【" + other + "】"), std::string::npos) << refusal;
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = '" + number + "'").toInt(), 0);
    }
}

} // namespace rights_test

namespace rights_test {

// The cashier's functions are each their own: an operator given the two
// functions that only look (会计对账, 余额调节表) reads them and keys,
// starts, reconciles and registers nothing, neither through the cashier's
// procedures nor with texts of his own on the cashier's tables; the cashier
// holding the cash journal keys his entry.
TEST_F(Rights, TheCashiersFunctionsAreEachTheirOwn)
{
    const std::string all(51, '1');
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', ''),"
         " ('00005', NULL, 0, '005', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (61, '查账', 0, ''), (62, '出纳', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 61), ('00005', 62)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 61, ModuleNo, '" + all +
         "' from d_MenuList where OnClick in ('会计对账', '余额调节表')");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 62, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '现金日记账'");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId in (61, 62)").toInt(), 3);
    Exec("update d_SystemData set SValue = '3' where SName = 'CNperiod'");
    Exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Summary, Debit, Lend, IsCheck, Checked) values"
         " (2, '0000100003', '2026-03-02', 3, 1, 'kept', 100, 0, 0, ''),"
         " (0, '0000100004', '2026-03-02', 3, 1, 'in', 50, 0, 1, '手动'),"
         " (1, '0000100004', '2026-03-02', 3, 1, 'in', 0, 50, 1, '手动')");
    Exec("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (1, '0000100004', 10, 0), (2, '0000100004', 10, 0)");
    const auto books = [this] {
        std::string f;
        for (const char* table : {"d_cn_BankAccount", "d_cn_CashInit", "d_cn_BankBill", "d_cn_Cheque", "d_SystemData"})
            for (const auto& row : Query(std::string("select * from ") + table).rows)
                for (const auto& v : row)
                    f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = books();

    auto checker = OpenWorkstation("00004");
    TDispatch d = checker->Dm().AppServerDisp;
    auto proc = [&d](const char* name, std::vector<std::pair<std::string, Variant>> args) {
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
        });
    };
    auto sql = [&d](const std::string& text) { return errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant(text)}); }); };
    const std::vector<std::pair<std::string, Variant>> cashEntry = {
        {"@cMode", Variant("A")}, {"@Id", Variant(0)},        {"@Date", Variant("2026-03-05")},
        {"@BilId", Variant(0)},   {"@Bid", Variant("0000100003")}, {"@OtherBid", Variant("")},
        {"@Eid", Variant("")},    {"@Summary", Variant("mine")},  {"@Debit", Variant(500.0)},
        {"@Lend", Variant(0.0)}};
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } refused[] = {
        {"key a cash entry", proc("d_cn_SaveCashDaily;1", cashEntry), "【现金"},
        {"key a bank entry",
         proc("d_cn_SaveBankDaily;1", {{"@cMode", Variant("A")}, {"@Kind", Variant(0)}, {"@InputDate", Variant("2026-03-05")},
                                       {"@Bid", Variant("0000100004")}, {"@Summary", Variant("mine")},
                                       {"@Debit", Variant(500.0)}}),
         "【银行"},
        {"read the cash journal", proc("d_cn_GetCashDaily;1", {{"@cMode", Variant("A")}, {"@Bid", Variant("0000100003")}}),
         "【现金"},
        {"reconcile", proc("d_cn_ToCheckBank;1", {{"@cMode", Variant("D")}, {"@Bid", Variant("0000100004")}}), "【银行对账】"},
        {"set the start period", proc("d_cn_SetStart;1", {{"@cMode", Variant("S")}, {"@CNPeriod", Variant("4")}}),
         "【设置启用期间】"},
        {"start the books", proc("d_cn_StartCN;1", {}), "【出纳启用】"},
        {"register a bank note",
         proc("d_cn_BillManage;1", {{"@cMode", Variant("A")}, {"@UName", Variant("x")}, {"@BillNo", Variant("N1")},
                                    {"@Amount", Variant(5.0)}}),
         "【银行票据管理】"},
        {"buy a cheque",
         proc("d_cn_CheckManage;1", {{"@cMode", Variant("A")}, {"@bankID", Variant("0000100004")},
                                     {"@CheckNo", Variant("0001")}, {"@BUYTIME", Variant("2026-03-05")}}),
         "【支票管理】"},
        {"rewrite an entry with a text", sql("update d_cn_BankAccount set Debit = 1000 where Kind = 2"), "d_cn_BankAccount"},
        {"clear a reconciliation with a text", sql("update d_cn_BankAccount set IsCheck = 0"), "d_cn_BankAccount"},
        {"rewrite the bank openings with a text",
         sql("Delete  from  d_cn_CashInit where type<>0  and  Bid='0000100004'"), "【银行期初录入】"},
        {"insert a note with a text", sql("insert into d_cn_BankBill (BillNo, UName, Amount) values ('N2', 'x', 1)"),
         "d_cn_BankBill"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(r.error.find(r.refusal), std::string::npos) << r.error;
    }
    EXPECT_EQ(books(), before);

    // What he holds he does.
    EXPECT_EQ(proc("d_cn_BursaryCheck;1", {{"@Bid", Variant("0000100003")}, {"@DateBegin", Variant("2026-03-01")},
                                           {"@DateEnd", Variant("2026-03-31")}, {"@HaveVoucher", Variant(1)}}),
              "");
    EXPECT_EQ(proc("d_CN_BankBalance;1", {{"@szBid", Variant("0000100004")}, {"@szEndDate", Variant("")}}), "");

    // The cashier with the cash journal keys his entry, and no bank entry.
    auto cash = OpenWorkstation("00005");
    TDispatch c = cash->Dm().AppServerDisp;
    Variant out;
    EXPECT_EQ(errorOf([&] { c.Call(DISPID_ExecuteProc, {"d_cn_SaveCashDaily;1", ProcParams(cashEntry), ByRef(out)}); }), "");
    EXPECT_EQ(Scalar("select count(*) from d_cn_BankAccount where Summary = 'mine' and Kind = 2").toInt(), 1);
    EXPECT_NE(errorOf([&] {
                  c.Call(DISPID_ExecuteProc, {"d_cn_ToCheckBank;1", ProcParams({{"@cMode", Variant("D")}}), ByRef(out)});
              }).find("【银行对账】"),
              std::string::npos);
}

} // namespace rights_test

namespace rights_test {

// Each ledger book is read with its own window's function: the cashier
// holding 出纳日记账 reads his journal and not the trial balance, the
// general ledger or the other books; the bookkeeper holding 明细分类账
// reads the detail ledger (the account journal's procedure too) and not
// the cashier's journal nor the summaries.
TEST_F(Rights, EachLedgerBookIsReadWithItsOwnFunction)
{
    const std::string all(51, '1');
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', ''),"
         " ('00005', NULL, 0, '005', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (61, '出纳', 0, ''), (62, '明细账', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 61), ('00005', 62)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 61, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '出纳日记账'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 62, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '明细分类账'");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId in (61, 62)").toInt(), 2);
    using Args = std::vector<std::pair<std::string, Variant>>;
    const Args book = {{"@szAccount", Variant("0000100003")}, {"@szBeginDate", Variant("2026-01-01")},
                       {"@szEndDate", Variant("2026-03-31")}, {"@nInclude", Variant(1)}, {"@nMode", Variant(0)}};
    const struct {
        const char* proc;
        Args args;
        const char* function; // the one it needs, as its refusal names it
    } calls[] = {
        {"D_CW_SubAccount;1", book, "明细分类账"},
        {"D_CW_CashDly;1", book, "出纳日记账"},
        {"D_CW_AccountBalance;1",
         {{"@szBeginDate", Variant("2026-01-01")}, {"@szEndDate", Variant("2026-03-31")}, {"@szBaccount", Variant("")},
          {"@szEaccount", Variant("")}, {"@nInclude", Variant(1)}},
         "科目余额表"},
        {"D_CW_GeneralLedger;1", {{"@szBaccount", Variant("")}, {"@szEaccount", Variant("")}, {"@nInclude", Variant(1)}},
         "总分类账"},
        {"D_CW_FeiYongBook;1",
         {{"@cMode", Variant("C")}, {"@Bid", Variant("0000100005")}, {"@szBeginDate", Variant("2026-01-01")},
          {"@szEndDate", Variant("2026-03-31")}, {"@islie", Variant("0")}},
         "辅助账"},
        {"D_CW_FeiYongBookDetail;1",
         {{"@cMode", Variant("C")}, {"@Bid", Variant("0000100005")}, {"@szBeginDate", Variant("2026-01-01")},
          {"@szEndDate", Variant("2026-03-31")}},
         "辅助账"},
        {"d_cw_MultiBook;1",
         {{"@Mode", Variant("A")}, {"@Bid", Variant("0000200007")}, {"@DateStart", Variant("2026-01-01")},
          {"@DateEnd", Variant("2026-03-31")}, {"@HaveVoucher", Variant(1)}},
         "多栏账簿"},
        {"d_cw_MultiBookYe;1", {{"@Bid", Variant("0000200007")}, {"@DateStart", Variant("2026-01-01")}, {"@HaveVoucher", Variant(1)}},
         "多栏账簿"},
    };
    const struct {
        const char* eid;
        std::vector<std::string> reads; // the procedures he reads
    } operators[] = {
        {"00004", {"D_CW_CashDly;1"}},
        {"00005", {"D_CW_SubAccount;1"}},
    };
    for (const auto& o : operators) {
        auto w = OpenWorkstation(o.eid);
        TDispatch d = w->Dm().AppServerDisp;
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(o.eid) + " " + c.proc);
            const std::string error = errorOf([&] {
                Variant out;
                d.Call(DISPID_ExecuteProc, {Variant(c.proc), ProcParams(c.args), ByRef(out)});
            });
            const bool his = std::find(o.reads.begin(), o.reads.end(), c.proc) != o.reads.end();
            ExpectRefusedFor(error, his ? "" : c.function);
        }
    }
}

} // namespace rights_test

namespace rights_test {

// A cashier keeps the book his function names and no other: the cash
// journal's procedures neither delete nor read a bank entry, the bank
// books' procedures neither delete nor read a cash entry, and the voucher
// picker lists the voucher lines of a cash or bank account only, not those
// of the rest of the ledger, which his functions do not show him.
TEST_F(Rights, ACashierReachesNoBookButHisOwn)
{
    const std::string all(51, '1');
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', ''),"
         " ('00005', NULL, 0, '005', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (61, '现金', 0, ''), (62, '银行', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 61), ('00005', 62)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 61, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '现金日记账'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 62, ModuleNo, '" + all +
         "' from d_MenuList where OnClick in ('银行流水账', '银行对账单')");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId in (61, 62)").toInt(), 3);
    Exec("update d_SystemData set SValue = '3' where SName = 'CNperiod'");
    Exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, No, Summary, Debit, Lend) values"
         " (2, '0000100003', '2026-03-02', 3, 1, 'cash', 100, 0),"
         " (0, '0000100004', '2026-03-02', 3, 1, 'bank', 50, 0),"
         " (1, '0000100004', '2026-03-02', 3, 1, 'statement', 0, 50)");
    const auto idOf = [this](const char* summary) {
        return Scalar(std::string("select Id from d_cn_BankAccount where Summary = '") + summary + "'").toInt();
    };
    const int cash = idOf("cash"), bank = idOf("bank"), statement = idOf("statement");
    const auto entries = [this] {
        std::string f;
        for (const auto& row : Query("select * from d_cn_BankAccount order by Id").rows)
            for (const auto& v : row)
                f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = entries();

    const auto remove = [](Workstation& w, const char* proc, int id) {
        auto active = w.Activate();
        if (std::string(proc) == "d_cn_SaveCashDaily;1")
            return DmExecuteProc(proc, {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                                 {Variant("D"), Variant(id), Variant(""), Variant(0), Variant(""), Variant(""), Variant(""),
                                  Variant(""), Variant(0), Variant(0)});
        return DmExecuteProc(proc,
                             {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                              "@Lend", "@FootType", "@FootNo"},
                             {Variant("D"), Variant(0), Variant(id), Variant(""), Variant(0), Variant(""), Variant(""),
                              Variant(""), Variant(""), Variant(0), Variant(0), Variant(""), Variant("")});
    };
    auto cashier = OpenWorkstation("00004");
    auto banker = OpenWorkstation("00005");
    EXPECT_LT(remove(*cashier, "d_cn_SaveCashDaily;1", bank), 0);
    EXPECT_LT(remove(*cashier, "d_cn_SaveCashDaily;1", statement), 0);
    EXPECT_LT(remove(*banker, "d_cn_SaveBankDaily;1", cash), 0);
    EXPECT_EQ(entries(), before);

    // The bank dialog's read of one entry reads bank entries only.
    const auto readOne = [](Workstation& w, int id) {
        auto active = w.Activate();
        TClientDataSet ds;
        TParams out;
        DmOpenProc("d_cn_GetBankDaily;1", {"@cMode", "@Id", "@Kind", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
                   {Variant("O"), Variant(id), Variant(0), Variant(""), Variant(""), Variant(""), Variant(""), Variant(0), Variant(0)},
                   &ds, &out);
        return ds.Active() ? ds.RecordCount() : -1;
    };
    EXPECT_EQ(readOne(*banker, bank), 1);
    EXPECT_EQ(readOne(*banker, statement), 1);
    EXPECT_EQ(readOne(*banker, cash), 0);

    // The picker: the lines of the cash account, none of another account's.
    const auto other = Query("select a.BId, a.period from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                  " where b.draft = 2 and substr(a.BId, 1, 10) not in ('0000100003', '0000100004') limit 1");
    ASSERT_FALSE(other.empty());
    const auto picked = [](Workstation& w, const Variant& bid, const Variant& period) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_cn_GetVoucherList;1", {"@Bid", "@Period", "@HaveSelected"}, {bid, period, Variant(0)}, &ds);
        return ds.Active() ? ds.RecordCount() : -1;
    };
    EXPECT_EQ(picked(*cashier, other.rows[0][0], other.rows[0][1]), 0);
    EXPECT_GT(picked(*cashier, Variant("0000100003"), Variant(3)), 0);
}

} // namespace rights_test

namespace rights_test {

// The voucher headers' texts are the voucher functions' and the cash-flow
// preparation's (which locks a voucher while it allocates it), not the
// cashier's: none of the cashier's windows writes a voucher with a text.
TEST_F(Rights, VoucherHeadersAreWrittenByTheFunctionsThatWriteThem)
{
    const std::string all(51, '1');
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', ''),"
         " ('00005', NULL, 0, '005', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (61, '出纳', 0, ''), (62, '现金流量', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 61), ('00005', 62)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 61, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '会计对账'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 62, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '现金流量数据准备'");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId in (61, 62)").toInt(), 2);
    const std::string bil = Scalar("select min(BilId) from d_CW_Bilndx where draft = 2").toString();
    ASSERT_FALSE(bil.empty());
    const std::string summary = Scalar("select summary from d_CW_Bilndx where BilId = " + bil).toString();

    auto checker = OpenWorkstation("00004");
    EXPECT_NE(errorOf([&] {
                  checker->Dm().AppServerDisp.Call(DISPID_ExecuteSQL,
                                                   {Variant("update d_cw_Bilndx set FlowLock = 1, MoneyflowId = '00004' where BilId = " + bil)});
              }).find("没有"),
              std::string::npos);
    EXPECT_EQ(Scalar("select FlowLock from d_CW_Bilndx where BilId = " + bil).toInt(), 0);

    // The cash-flow preparation locks the voucher it allocates, as its
    // window does, and releases it.
    auto flow = OpenWorkstation("00005");
    TDispatch d = flow->Dm().AppServerDisp;
    EXPECT_EQ(errorOf([&] {
                  d.Call(DISPID_ExecuteSQL, {Variant("update d_cw_Bilndx set FlowLock = 1, MoneyflowId = '00005'where BilId like '" +
                                                     bil + "' and FlowLock = 0")});
              }),
              "");
    EXPECT_NE(Scalar("select FlowLock from d_CW_Bilndx where BilId = " + bil).toInt(), 0);
    EXPECT_EQ(errorOf([&] {
                  d.Call(DISPID_ExecuteSQL, {Variant("update d_cw_Bilndx set FlowLock = 0, MoneyflowId = ' 'where BilId like '" + bil +
                                                     "' and FlowLock <> 0 and MoneyflowId = '00005'")});
              }),
              "");
    EXPECT_EQ(Scalar("select FlowLock from d_CW_Bilndx where BilId = " + bil).toInt(), 0);
    EXPECT_EQ(Scalar("select summary from d_CW_Bilndx where BilId = " + bil).toString(), summary);
}

// Each kind of base record needs its own function, with the detail of the
// list's button: an operator keeping the common summaries changes no goods
// and no account, one keeping the clients no supplier (whatever letter his
// call gives), one who may edit goods but not delete them deletes none.
TEST_F(Rights, EachBaseRecordNeedsItsOwnFunction)
{
    const std::string all(51, '1');
    std::string noDelete = all;
    noDelete[DeleteRecordDetail] = '0';
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', ''),"
         " ('00005', NULL, 0, '005', ''), ('00006', NULL, 0, '006', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (71, '摘要', 0, ''), (72, '客户', 0, ''), (73, '商品', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 71), ('00005', 72), ('00006', 73)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 71, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '常用摘要'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 72, ModuleNo, '" + all +
         "' from d_MenuList where OnClick = '客户'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 73, ModuleNo, '" + noDelete +
         "' from d_MenuList where OnClick = '商品'");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId in (71, 72, 73)").toInt(), 3);
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName) values"
         " ('0000300009', '00003', 99, 3, 0, '0309', '胶水')");
    Exec("update d_Goods set SonNum = SonNum + 1 where Id = '00003'");
    auto state = [this] {
        std::string f = fingerprint(*this);
        for (const char* sql : {"select Id, FullName from d_Goods", "select Id, FullName, DC from d_Bursary",
                                "select Id, FullName from d_Utype"})
            for (const auto& row : Query(sql).rows)
                for (const auto& v : row)
                    f += v.toString() + "|";
        return f;
    };
    const std::string before = state();

    auto call = [](auto& c, const char* name, std::vector<std::pair<std::string, Variant>> args) {
        TDispatch d = c.Dm().AppServerDisp;
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
        });
    };
    auto summaries = OpenWorkstation("00004");
    auto clients = OpenWorkstation("00005");
    auto goods = OpenWorkstation("00006");
    const std::vector<std::pair<std::string, Variant>> newGoods = {
        {"@kind", Variant("A")}, {"@ID", Variant("")}, {"@Parid", Variant("00003")}, {"@FullName", Variant("偷加的")},
        {"@PersonCode", Variant("X9")}, {"@Msg", Variant("")}};
    const std::vector<std::pair<std::string, Variant>> flipPayable = {
        {"@kind", Variant("E")}, {"@ID", Variant("0000200001")}, {"@FullName", Variant("应付账款")},
        {"@PersonCode", Variant("2121")}, {"@DC", Variant(0)}, {"@Msg", Variant("")}};
    const std::vector<std::pair<std::string, Variant>> renameSupplier = {
        {"@kind", Variant("E")}, {"@ID", Variant("0000100001")}, {"@FullName", Variant("改名")},
        {"@isclient", Variant(1)}, {"@Msg", Variant("")}};
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } refused[] = {
        {"add goods", call(*summaries, "d_BAS_insertG;1", newGoods), "【商品】"},
        {"delete goods", call(*summaries, "d_BaseDelete", {{"@cMode", Variant("G")}, {"@szID", Variant("0000300009")}}),
         "【商品】"},
        {"edit an account", call(*summaries, "d_BAS_InsertB;1", flipPayable), "【会计科目】"},
        {"delete a supplier as a client",
         call(*clients, "d_BaseDelete", {{"@cMode", Variant("C")}, {"@szID", Variant("0000100003")}}), "【供应商】"},
        {"rename a supplier as a client", call(*clients, "d_BAS_InsertU;1", renameSupplier), "【供应商】"},
        {"delete goods without 删除",
         call(*goods, "d_BaseDelete", {{"@cMode", Variant("G")}, {"@szID", Variant("0000300009")}}), "【商品】"},
        {"an unknown kind", call(*goods, "d_BaseDelete", {{"@cMode", Variant("X")}, {"@szID", Variant("0000300009")}}),
         "d_BaseDelete"},
        {"rewrite an account with a text", errorOf([&] {
             summaries->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant("update d_Bursary set DC = 'D', LendYe = 0")});
         }),
         "【会计科目】"},
        {"rewrite goods with a text", errorOf([&] {
             clients->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant("update d_Goods set CostKind = 1")});
         }),
         "【商品】"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(r.error.find(r.refusal), std::string::npos) << r.error;
    }
    EXPECT_EQ(state(), before);

    // Each within his own kind goes through.
    EXPECT_EQ(call(*summaries, "D_BAS_insertT;1",
                   {{"@kind", Variant("A")}, {"@Parid", Variant("00000")}, {"@FullName", Variant("新摘要")},
                    {"@Msg", Variant("")}}),
              "");
    EXPECT_EQ(call(*clients, "d_BAS_InsertU;1",
                   {{"@kind", Variant("E")}, {"@ID", Variant("0000200004")}, {"@FullName", Variant("零售客户甲")},
                    {"@isclient", Variant(1)}, {"@Msg", Variant("")}}),
              "");
    EXPECT_EQ(call(*goods, "d_BAS_insertG;1", newGoods), "");
    EXPECT_EQ(Scalar("select FullName from d_Utype where Id = '0000200004'").toString(), "零售客户甲");
    EXPECT_EQ(Scalar("select count(*) from d_Goods where FullName = '偷加的'").toInt(), 1);
}

} // namespace rights_test

namespace rights_test {

// A clerk who prints the pay slips, reads the asset list and enters
// vouchers reads what those windows read; the pay of a month, the tax
// table, the pay items, the cost accounts, the depreciation run and the
// cards are each their own window's, and a refused call writes nothing.
TEST_F(Rights, PayrollAndAssetWritesAreEachTheirOwnWindows)
{
    AddOperatorOfOwnGroup("薪资");
    const auto grant = [this](const std::string& functions) { GrantOwnGroup(functions); };
    grant("'打印工资条', '固定资产清单', '凭证录入'");
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    const auto call = [&d](const char* name, std::vector<std::pair<std::string, Variant>> args) {
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
        });
    };
    const std::string eid = Scalar("select min(Eid) from d_GZ_BaseSalary where Eid not like '-%'").toString();
    const std::string period = Scalar("select SValue from d_SystemData where SName = 'Period'").toString();
    const long long card = Scalar("select min(Id) from d_GD_Captial").toInt64();
    struct Case {
        const char* what;
        const char* proc;
        std::vector<std::pair<std::string, Variant>> args;
        const char* refusal;   // the function named, or "" when the call goes through
    };
    const std::vector<Case> cases = {
        {"read the pay of the month", "D_GZ_PayData", {{"@cMode", Variant("R")}, {"@Period", Variant(period)}}, ""},
        {"write a pay amount", "D_GZ_PayData",
         {{"@cMode", Variant("W")}, {"@eid", Variant(eid)}, {"@payid", Variant("0001")}, {"@amount", Variant(99999.0)},
          {"@Period", Variant(period)}},
         "工资发放明细表"},
        {"write the taxes", "D_GZ_PayData",
         {{"@cMode", Variant("x")}, {"@eid", Variant(eid + "\t12345\n")}, {"@Period", Variant(period)}},
         "工资发放明细表"},
        {"read the tax table", "d_GZ_TaxSetup", {{"@cMond", Variant("T")}}, ""},
        {"replace the tax table", "d_GZ_TaxSetup", {{"@cMond", Variant("B")}, {"@id", Variant("0\t999999999\t0\t0\n")}},
         "个人所得税设置"},
        {"add a pay item", "d_GZ_PayInfo",
         {{"@cMode", Variant("A")}, {"@name", Variant("奖金X")}, {"@kind", Variant("I")}, {"@bid", Variant("")}},
         "工资项目设置"},
        {"move a cost account", "d_Gz_GetFeeSet",
         {{"@szMode", Variant("R")}, {"@szEid", Variant(eid)}, {"@szBid", Variant("0000400007")}}, "分配设置"},
        {"allocate the pay", "d_Gz_PayAssign", {{"@szMode", Variant("D")}}, "工资费用分配"},
        {"read the asset list", "d_GD_QueryTotal", {{"@cKind", Variant("L")}, {"@Period", Variant(3)}}, ""},
        {"run the depreciation", "d_GD_CapitalDisDo",
         {{"@ckind", Variant("A")}, {"@Period", Variant(3)}, {"@Id", Variant(card)}, {"@Eid", Variant("00004")}},
         "计提折旧"},
        {"reverse the depreciation", "d_GD_CapitalDisDo", {{"@ckind", Variant("D")}, {"@Period", Variant(3)}},
         "计提折旧"},
        {"delete a card", "d_GD_AddCaptial", {{"@szType", Variant("D")}, {"@ID", Variant(card)}}, "固定资产期初数据"},
        {"enter work", "d_GD_WorkUinteDo", {{"@Cid", Variant(card)}, {"@Num", Variant(5.0)}, {"@period", Variant(3)}},
         "工作量录入"},
    };
    const auto state = [this] {
        std::string f = fingerprint(*this);
        for (const char* table : {"d_GZ_BaseSalary", "d_GZ_TaxRate", "d_GZ_PayItem", "d_GZ_EmployeeFee", "d_GD_Captial",
                                  "d_GD_Work", "d_GD_CapitalDisCount"})
            for (const auto& row : Query(std::string("select * from ") + table).rows)
                for (const auto& v : row)
                    f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusedFor(call(c.proc, c.args), c.refusal);
    }
    EXPECT_TRUE(state() == before);

    // Given 个人所得税设置, the clerk replaces the tax table, and the change
    // is in the trail.
    grant("'个人所得税设置'");
    auto setter = OpenWorkstation("00004");
    d = setter->Dm().AppServerDisp;
    EXPECT_EQ(call("d_GZ_TaxSetup", {{"@cMond", Variant("B")}, {"@id", Variant("0\t999999999\t3\t0\n")}}), "");
    EXPECT_EQ(Scalar("select count(*) from d_GZ_TaxRate").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Mode = 'W' and Eid = '00004'"
                     " and Event like '%d_GZ_TaxSetup%返回 0%'")
                  .toInt(),
              1);
}

// The entries of the fixed-asset lists (categories, ways of increase and
// decrease with their accounts, usage states) are written by their own
// list's 增加 and 修改: a clerk who reads the asset list changes none, and
// one who may add categories renames none.
TEST_F(Rights, FixedAssetListEntriesNeedTheirOwnListAndButton)
{
    AddOperatorOfOwnGroup("资产");
    std::string addOnly(51, '1');
    addOnly[EditRecordDetail] = '0';
    GrantOwnGroup("'固定资产清单'");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 60, ModuleNo, '" + addOnly +
         "' from d_MenuList where OnClick = '固定资产类别'");
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    const auto entry = [&d](long long id, const char* mode, const char* name, long long kind, const char* account) {
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc,
                   {Variant("d_GD_AddFixKind;1"),
                    ProcParams({{"@ID", Variant(id)}, {"@Mode", Variant(mode)}, {"@szFullname", Variant(name)},
                                {"@szMemo", Variant("")}, {"@Kind", Variant(kind)}, {"@szBId", Variant(account)}}),
                    ByRef(out)});
        });
    };
    const auto lists = [this] {
        std::string f;
        for (const auto& row : Query("select ID, Mode, FullName, Kind, BId from d_GD_FixKind order by ID").rows)
            for (const auto& v : row)
                f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = lists();
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } refused[] = {
        {"rename a category", entry(1, "1", "厂房", 0, "0000400007"), "固定资产类别"},
        {"move the account of 购入", entry(5, "2", "购入", 0, "0000100003"), "固定资产增减方式"},
        {"add a way", entry(0, "2", "捐赠", 0, "0000500001"), "固定资产增减方式"},
        {"add a usage state", entry(0, "3", "封存", 0, ""), "固定资产使用状况"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        ExpectRefusedFor(r.error, r.refusal);
    }
    EXPECT_NE(entry(0, "9", "别的", 0, "").find("d_GD_AddFixKind"), std::string::npos);
    EXPECT_EQ(lists(), before);

    // His own list's 增加 goes through.
    EXPECT_EQ(entry(0, "1", "办公家具", 0, ""), "");
    EXPECT_EQ(Scalar("select count(*) from d_GD_FixKind where Mode = '1' and FullName = '办公家具'").toInt(), 1);
}

// The keeper of the work classes sets no piece rates, and the keeper of
// the work orders touches no class: each writes the records of his own
// window, by its procedure as by a text, and a refused write changes
// nothing.
TEST_F(Rights, WorkClassesAndWorkOrdersAreEachTheirOwnWindows)
{
    const auto [cid, oid] = PlantScrewOrder();
    AddOperatorOfOwnGroup("车间");
    const auto work = [&](Workstation& w, const char* mode, char kind, long long id, const char* code, const char* name,
                          double price) {
        auto active = w.Activate();
        return errorOf([&] {
            Variant out;
            w.Dm().AppServerDisp.Call(
                DISPID_ExecuteProc,
                {Variant("d_Gz_WorkList"),
                 ProcParams({{"@szMode", Variant(mode)}, {"@szKind", Variant(std::string(1, kind))},
                             {"@szID", Variant(std::to_string(id))}, {"@szPerSonCode", Variant(code)},
                             {"@szName", Variant(name)}, {"@szCid", Variant(std::to_string(kind == 'O' ? cid : 0))},
                             {"@szPrice", Variant(price)}}),
                 ByRef(out)});
        });
    };
    const auto text = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto state = [this] {
        std::string f;
        for (const char* table : {"d_Gz_WorkClass", "d_Gz_WorkOrder"})
            for (const auto& row : Query(std::string("select * from ") + table + " order by 1").rows)
                for (const auto& v : row)
                    f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string setOrderPrice = "update d_Gz_WorkOrder set Price = 9 where id = " + std::to_string(oid);
    const std::string renameClass = "update d_Gz_WorkClass set FullName = '改名' where Id = " + std::to_string(cid);

    GrantOwnGroup("'计件工种'");
    auto classes = OpenWorkstation("00004");
    const std::string before = state();
    ExpectRefusedFor(work(*classes, "A", 'O', 0, "O2", "上盖", 3), "计件工序");
    ExpectRefusedFor(work(*classes, "R", 'O', oid, "O1", "拧螺丝", 9), "计件工序");
    ExpectRefusedFor(work(*classes, "D", 'O', oid, "", "", 0), "计件工序");
    EXPECT_NE(text(*classes, setOrderPrice), "");
    EXPECT_EQ(state(), before);
    ExpectRefusedFor(work(*classes, "A", 'C', 0, "C2", "包装", 0), "");
    EXPECT_EQ(Scalar("select count(*) from d_Gz_WorkClass where FullName = '包装'").toInt(), 1);

    GrantOwnGroup("'计件工序'");
    auto orders = OpenWorkstation("00004");
    const std::string before2 = state();
    ExpectRefusedFor(work(*orders, "A", 'C', 0, "C3", "质检", 0), "计件工种");
    ExpectRefusedFor(work(*orders, "R", 'C', cid, "C1", "改名", 0), "计件工种");
    EXPECT_NE(text(*orders, renameClass), "");
    EXPECT_EQ(state(), before2);
    ExpectRefusedFor(work(*orders, "R", 'O', oid, "O1", "拧螺丝", 0.6), "");
    EXPECT_DOUBLE_EQ(Scalar("select Price from d_Gz_WorkOrder where id = " + std::to_string(oid)).toDouble(), 0.6);
    // Reading either list stays open to both.
    ExpectRefusedFor(work(*orders, "S", 'C', 0, "", "", 0), "");
    ExpectRefusedFor(work(*classes, "S", 'O', 0, "", "", 0), "");
}

// The piece rates are their windows' to read and write, whoever calls
// their procedures: the payroll clerk keeping the month's pay but no
// piece-rate window reads neither the records nor their statistics and
// writes none; the clerk of 计件工资查询 reads them and writes neither a
// record nor a template.
TEST_F(Rights, PieceRatesAreReadAndWrittenByTheirOwnWindows)
{
    const auto [cid, oid] = PlantScrewOrder();
    Exec("insert into d_Gz_PieceRate (Eid, Did, Date, period, Wid, Oid, Num, Price, Amount) values ('00001', '00004',"
         " '2026-03-15', 3, " + std::to_string(cid) + ", " + std::to_string(oid) + ", 10, 0.5, 5)");
    Exec("insert into d_Gz_PayModel (PerSonCode, name, Deleted) values ('01', '白班', 0)");
    const long long rec = Scalar("select Rec from d_Gz_PieceRate").toInt64();
    const long long mid = Scalar("select id from d_Gz_PayModel").toInt64();
    const auto call = [](Workstation& w, const char* proc, std::vector<std::pair<std::string, Variant>> params) {
        auto active = w.Activate();
        return errorOf([&] {
            Variant out;
            w.Dm().AppServerDisp.Call(DISPID_ExecuteProc, {Variant(proc), ProcParams(params), ByRef(out)});
        });
    };
    const auto piece = [&](Workstation& w, const char* mode) {
        return call(w, "d_Gz_PieceRate",
                    {{"@szMode", Variant(mode)}, {"@szID", Variant(std::to_string(*mode == 'A' ? 0 : rec))},
                     {"@szEID", Variant("00001")}, {"@szDateBegin", Variant("2026-03-01")},
                     {"@szDateEnd", Variant("2026-03-31")}, {"@szDate", Variant("2026-03-20")},
                     {"@szOID", Variant(std::to_string(oid))}, {"@szNum", Variant(100.0)},
                     {"@szAmount", Variant(50.0)}});
    };
    const auto stat = [&](Workstation& w) {
        return call(w, "d_Gz_GetWorkList",
                    {{"@szMode", Variant("S")}, {"@szDateBegin", Variant("2026-03-01")},
                     {"@szDateEnd", Variant("2026-03-31")}});
    };
    const auto line = [&](Workstation& w) {
        return call(w, "d_Gz_PayModalDetail",
                    {{"@szMode", Variant("A")}, {"@szMID", Variant(std::to_string(mid))}, {"@szEID", Variant("00001")},
                     {"@szOID", Variant(std::to_string(oid))}, {"@szNum", Variant(3.0)}});
    };
    const auto records = [this] {
        return Scalar("select count(*) || '/' || sum(Num) || '/' || sum(Amount) from d_Gz_PieceRate").toString();
    };
    const std::string before = records();

    AddOperatorOfOwnGroup("工资");
    GrantOwnGroup("'工资发放明细表'");
    auto payroll = OpenWorkstation("00004");
    for (const char* mode : {"S", "A", "R", "D"})
        ExpectRefusedFor(piece(*payroll, mode), "计件工种");
    ExpectRefusedFor(stat(*payroll), "计件工种");
    ExpectRefusedFor(line(*payroll), "计件工种");

    GrantOwnGroup("'计件工资查询'");
    auto viewer = OpenWorkstation("00004");
    ExpectRefusedFor(piece(*viewer, "S"), "");
    ExpectRefusedFor(stat(*viewer), "");
    for (const char* mode : {"A", "R", "D"})
        ExpectRefusedFor(piece(*viewer, mode), "计件工资");
    ExpectRefusedFor(line(*viewer), "计件工资模板");
    EXPECT_EQ(records(), before);
    EXPECT_EQ(Scalar("select count(*) from d_Gz_PayModelDetail").toInt(), 0);
}

// A bookkeeper who enters and looks up vouchers but keeps no payroll reads
// no one's pay: not the pay over the year through the pay report's
// procedure, not the stored pay or the piece-rate wages through a text of
// his own. Given the pay report, he reads both, as the administrator does.
TEST_F(Rights, ABookkeeperWithoutThePayrollReadsNoOnesPay)
{
    Exec("insert into d_Gz_PieceRate (Eid, Date, period, Oid, Num, Price, Amount)"
         " values ('00001', '2026-03-15', 3, 1, 10, 25.5, 255)");
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'凭证录入', '凭证查找'");
    auto keeper = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto report = [](Workstation& w) {
        auto active = w.Activate();
        return errorOf([&] {
            Variant out;
            w.Dm().AppServerDisp.Call(
                DISPID_ExecuteProc,
                {Variant("D_GZ_EmployeePay"),
                 ProcParams({{"@cMode", Variant("E")}, {"@cKind", Variant("E")}, {"@BeginDate", Variant("2026-01-01")},
                             {"@EndDate", Variant("2026-12-31")}}),
                 ByRef(out)});
        });
    };
    const auto read = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        TClientDataSet ds;
        EXPECT_TRUE(DmOpenSQL(sql, &ds)) << sql;
        return ds.Fields(0)->AsVariant();
    };
    const char* const pay[] = {"select max(Amount) from d_GZ_BaseSalary where Eid not like '-%'",
                               "select Amount from d_Gz_PieceRate", "select Num from d_Gz_PieceRate",
                               "select Price from d_Gz_PieceRate"};
    ExpectRefusedFor(report(*keeper), "工资项目设置");
    for (const char* sql : pay)
        EXPECT_TRUE(read(*keeper, sql).isEmptyOrNull()) << sql;
    // Who is paid and when stays readable; the amounts do not.
    EXPECT_FALSE(read(*keeper, "select max(Date) from d_GZ_BaseSalary").isEmptyOrNull());
    ExpectRefusedFor(report(*admin), "");
    for (const char* sql : pay)
        EXPECT_FALSE(read(*admin, sql).isEmptyOrNull()) << sql;
    GrantOwnGroup("'凭证录入', '凭证查找', '职员工资报表'");
    auto clerk = OpenWorkstation("00004");
    ExpectRefusedFor(report(*clerk), "");
    for (const char* sql : pay)
        EXPECT_FALSE(read(*clerk, sql).isEmptyOrNull()) << sql;
}

// The pay of a month is written by the pay data window's procedure alone,
// which keeps a month that is allocated or closed as it was: a text, even
// one of a clerk holding 支付工资 or of the administrator, writes only the
// allocation and payment marks that go with their vouchers.
TEST_F(Rights, PayIsWrittenByItsProcedureAndTextsWriteOnlyTheMarks)
{
    AddOperatorOfOwnGroup("出纳");
    GrantOwnGroup("'支付工资'");
    auto cashier = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto write = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto pay = [this] {
        std::string f;
        for (const auto& row : Query("select Eid, PayItemId, Date, Amount from d_GZ_BaseSalary order by Rec").rows)
            for (const auto& v : row)
                f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = pay();
    const char* const refused[] = {
        "update d_GZ_BaseSalary set Amount = 99999 where Eid = '00001' and PayItemId = '0001'",
        "delete from d_GZ_BaseSalary where Eid = '00001'",
        "insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('00001', '0003', '2026-02-01', 5000)",
        "update d_GZ_BaseSalary set Amount = 1 where Eid = '-4'",
        "delete from d_GZ_BaseSalary where Eid = '-1'",
    };
    for (Workstation* w : {cashier.get(), admin.get()})
        for (const char* sql : refused)
            EXPECT_NE(write(*w, sql).find("只能由服务器的过程改写"), std::string::npos) << sql;
    EXPECT_EQ(pay(), before);
    // The marks the allocation and the payment write with their vouchers.
    // (The month is allocated before it is paid.)
    EXPECT_EQ(write(*admin, "insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values (-1, -1, '2026-03-01', 10)"),
              "");
    EXPECT_EQ(write(*cashier, "insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-4', '-77', '2026-03-01', 10)"),
              "");
    EXPECT_EQ(Scalar("select count(*) from d_GZ_BaseSalary where Date = '2026-03-01' and Eid in ('-1', '-4')").toInt(), 2);
}

// Piece-rate records make a month's piece-rate wage: once the month is
// allocated or closed its records stay as its pay was booked, and a text
// (of a clerk holding 计件工资, or of the administrator) changes them no
// more than the piece-rate window does. The open month's records a text
// still writes.
TEST_F(Rights, APieceRateRecordOfAClosedMonthIsNotWrittenByAText)
{
    Exec("insert into d_Gz_PieceRate (Eid, Date, period, Oid, Num, Price, Amount)"
         " values ('00001', '2026-02-15', 2, 1, 10, 25.5, 255)");
    AddOperatorOfOwnGroup("计件");
    GrantOwnGroup("'计件工资'");
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto write = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const char* const refused[] = {
        "update d_Gz_PieceRate set Num = 100, Amount = 2550 where Date = '2026-02-15'",
        "delete from d_Gz_PieceRate where Date = '2026-02-15'",
        "insert into d_Gz_PieceRate (Eid, Date, period, Oid, Num, Price, Amount)"
        " values ('00002', '2026-01-20', 1, 1, 10, 25.5, 255)",
        "update d_Gz_PieceRate set Date = '2026-03-15', period = 3 where Date = '2026-02-15'",
    };
    for (Workstation* w : {clerk.get(), admin.get()})
        for (const char* sql : refused)
            EXPECT_NE(write(*w, sql).find("只能由服务器的过程改写"), std::string::npos) << sql;
    EXPECT_EQ(Scalar("select count(*) from d_Gz_PieceRate where Date < '2026-03-01'").toInt(), 1);
    EXPECT_EQ(Scalar("select Amount from d_Gz_PieceRate where Date = '2026-02-15'").toDouble(), 255);
    // March is open: its records are still the clerk's to write.
    EXPECT_EQ(write(*clerk, "insert into d_Gz_PieceRate (Eid, Date, period, Oid, Num, Price, Amount)"
                            " values ('00002', '2026-03-20', 3, 1, 10, 25.5, 255)"),
              "");
    EXPECT_EQ(write(*clerk, "update d_Gz_PieceRate set Num = 12, Amount = 306 where Date = '2026-03-20'"), "");
}

} // namespace rights_test

namespace rights_test {

// The order, receivable, settlement and consignment books and the
// settlements serve the purchases and the sales alike: a clerk keeping the
// sales side (the sale order query and book, the receivables, the
// settlement of sales, the receipt, the goods sent on consignment) reads
// and writes that side alone. The other side's call is
// refused with its function's text and writes nothing.
TEST_F(Rights, TheSalesClerkKeepsTheSalesSideOfTheTradeBooks)
{
    const std::string all(51, '1');
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (81, '销售内勤', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 81)");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 81, ModuleNo, '" + all +
         "' from d_MenuList where OnClick in ('销售订单查询', '销售订单明细表', '应收账款查询', '应收按单结算查询', '收款单',"
         " '委托库存查询', '期初委托商品')");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId = 81").toInt(), 7);
    // The purchase order stands open again; the demo's payment FK-2026-00001
    // (6) and purchase JH-2026-00001 (1) are of the supplier 0000100001.
    Exec("update d_Order set orderover = 0 where BilId = 1");
    ASSERT_EQ(Scalar("select BilType from d_Bilndx where BilId = 6").toInt(), 4);
    auto state = [this] {
        std::string f = fingerprint(*this);
        for (const char* sql : {"select * from d_Order", "select * from d_OrderDetail", "select * from d_Gathering"})
            for (const auto& row : Query(sql).rows)
                for (const auto& v : row)
                    f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = state();

    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    auto call = [&d](const char* name, std::vector<std::pair<std::string, Variant>> args) {
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
        });
    };
    auto orderBook = [](int side) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@cMode", Variant("G")}, {"@ButOrSale", Variant(side)}, {"@szBeginDate", Variant("2026-01-01")},
            {"@szEndDate", Variant("2026-12-31")}};
    };
    auto settle = [](int payer, int settled, int side) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@szUID", Variant("0000100001")}, {"@nBilid", Variant(payer)}, {"@nGatheringBilId", Variant(settled)},
            {"@dAmount", Variant(-10.0)},      {"@nType", Variant(side)},   {"@nMode", Variant(0)},
            {"@Memo", Variant("")}};
    };
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } refused[] = {
        {"end a purchase order", call("d_Jxc_OrderDo;1", {{"@BilId", Variant(1)}, {"@ckind", Variant("O")}}),
         "【进货订单查询】"},
        {"list the purchase orders",
         call("D_Jxc_OrderBil;1", {{"@nMode", Variant(0)}, {"@BuyOrSale", Variant(0)}, {"@szBeginDate", Variant("2026-01-01")},
                                   {"@szEndDate", Variant("2026-12-31")}}),
         "【进货订单"},
        {"read the purchase order lines", call("D_Jxc_OrderDetaiL;1", orderBook(0)), "【进货订单"},
        {"read the purchase order summary", call("D_Jxc_OrderGatherBook;1", orderBook(0)), "【进货订单"},
        {"read the payables",
         call("D_APAPBOOK;1", {{"@mode", Variant("0")}, {"@islie", Variant(1)}, {"@szBeginDate", Variant("2026-01-01")},
                               {"@szEndDate", Variant("2026-12-31")}}),
         "【应付账款查询】"},
        {"read a supplier's payable movements",
         call("D_APAPDetail;1", {{"@mode", Variant(0)}, {"@UID", Variant("0000100001")},
                                 {"@szBeginDate", Variant("2026-01-01")}, {"@szEndDate", Variant("2026-12-31")}}),
         "【应付账款查询】"},
        {"read the purchases settled by bill",
         call("d_Jxc_BalanceQuery;1", {{"@ckind", Variant("B")}, {"@StartDate", Variant("2026-01-01")},
                                       {"@EndDate", Variant("2026-12-31")}}),
         "【应付按单结算查询】"},
        {"read what paid a purchase", call("d_Jxc_BalanceDetail;1", {{"@kind", Variant("0")}, {"@BilId", Variant(1)}}),
         "【应付按单结算查询】"},
        {"settle a purchase by a payment", call("d_SaveGathering;1", settle(6, 1, 1)), "【进货单】"},
        {"settle a purchase calling it the receivable side", call("d_SaveGathering;1", settle(6, 1, 2)), "【进货单】"},
        {"read the goods received on consignment",
         call("d_CommissionStockQuery;1", {{"@cMode", Variant("S")}, {"@cType", Variant("L")}}), "【受托"},
        {"read the consignment received by partner", call("d_jxc_CommissionUtype;1", {{"@ckind", Variant("S")}}), "【受托"},
        {"read the openings received on consignment",
         call("d_GetIniCommission;1", {{"@type", Variant(1)}, {"@parID", Variant("00000")}}), "【期初受托商品】"},
        {"end the purchase order from a text",
         errorOf([&d] { d.Call(DISPID_ExecuteSQL, {Variant("exec d_Jxc_OrderDo 1, 'O'")}); }), "没有【"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(r.error.find(r.refusal), std::string::npos) << r.error;
    }
    EXPECT_EQ(state(), before);

    // His own side he reads and keeps: the sale order book (which his
    // 销售订单明细表 opens) and the receivables, and he ends the sale order.
    EXPECT_EQ(call("D_Jxc_OrderDetaiL;1", orderBook(1)), "");
    EXPECT_EQ(call("D_APAPBOOK;1", {{"@mode", Variant("1")}, {"@islie", Variant(1)}, {"@szBeginDate", Variant("2026-01-01")},
                                    {"@szEndDate", Variant("2026-12-31")}}),
              "");
    EXPECT_EQ(call("d_Jxc_BalanceQuery;1", {{"@ckind", Variant("S")}, {"@StartDate", Variant("2026-01-01")},
                                            {"@EndDate", Variant("2026-12-31")}}),
              "");
    EXPECT_EQ(call("d_SaveGathering;1", {{"@nBilid", Variant(5)}, {"@nMode", Variant(1)}}), "");
    EXPECT_EQ(call("d_CommissionStockQuery;1", {{"@cMode", Variant("W")}, {"@cType", Variant("L")}}), "");
    EXPECT_EQ(call("d_GetIniCommission;1", {{"@type", Variant(2)}, {"@parID", Variant("00000")}}), "");
    EXPECT_EQ(call("d_Jxc_OrderDo;1", {{"@BilId", Variant(2)}, {"@ckind", Variant("O")}}), "");
    EXPECT_NE(Scalar("select userover from d_Order where BilId = 2").toInt(), 0);
}

} // namespace rights_test

namespace rights_test {

// The voucher workflow's steps are each their own function's, though one
// procedure serves several: the cashier who signs audits nothing, the
// operator who posts undoes no posting and no audit, the one who closes
// a period does not reopen it; and the one given 撤销结账 (or 撤销审核)
// does what his window is for.
TEST_F(Rights, EachStepOfTheVoucherWorkflowNeedsItsOwnFunction)
{
    AddOperatorOfOwnGroup("账务");
    const auto grant = [this](const std::string& functions) { GrantOwnGroup(functions); };
    const long long voucher = Scalar("select min(BilId) from d_CW_Bilndx where draft = 2").toInt64();
    ASSERT_GT(voucher, 0);
    Exec("update d_CW_Bilndx set Checke = '00000', Accounter = '00000' where BilId = " + std::to_string(voucher));
    Exec("update d_MonthProc set Closed = 1 where period < 3");
    using Args = std::vector<std::pair<std::string, Variant>>;
    const auto check = [](Variant mode, long long id) {
        return Args{{"@nMode", mode},         {"@nBilID", Variant(id)},     {"@InPutID", Variant("00004")},
                    {"@szBegindate", Variant("")}, {"@szEnddate", Variant("")}, {"@ErrorMessage", Variant("")}};
    };
    const auto bulk = [](int mode) {
        return Args{{"@Mode", Variant(mode)},      {"@OperateID", Variant("00004")}, {"@StartDate", Variant("")},
                    {"@EndDate", Variant("")},     {"@SNumber", Variant("0")},       {"@ENumber", Variant("0")},
                    {"@CountType", Variant("0")}, {"@VchRow", Variant(0)},          {"@ErrorMessage", Variant("")}};
    };
    const auto keep = [&bulk](int mode) {
        Args a = bulk(mode);
        a.insert(a.begin() + 1, {"@bilID", Variant(0)});
        return a;
    };
    const auto month = [](Variant mode) { return Args{{"@nMode", mode}, {"@ErrorMessage", Variant("")}}; };
    struct Case {
        const char* what;
        const char* proc;
        Args args;
        const char* refusal; // the function named, or "" when the call goes through
    };
    const std::vector<Case> cases = {
        {"audit", "D_CW_Check", check(Variant(11), voucher), "审核"},
        {"audit, the mode given as a text", "D_CW_Check", check(Variant("011"), voucher), "审核"},
        {"cancel an audit", "D_CW_Check", check(Variant(12), voucher), "审核"},
        {"sign", "D_CW_Check", check(Variant(1), voucher), ""},
        {"list the vouchers to audit", "D_CW_Check", check(Variant(15), 0), ""},
        {"undo the posting", "D_CW_Accounts", bulk(-1), "撤销记账"},
        {"undo the audits in bulk", "D_CW_KeepAccounts", keep(20), "撤销审核"},
        {"list the period's vouchers", "D_CW_KeepAccounts", keep(0), ""},
        {"reopen the last period", "D_SetMonthOver", month(Variant(1)), "撤销结账"},
        {"reopen it, the mode given as a text", "D_SetMonthOver", month(Variant(" 1")), "撤销结账"},
    };
    grant("'出纳签字', '记账', '期末结账'");
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    const auto call = [&d](const char* name, const Args& args) {
        return errorOf([&] {
            Variant out;
            d.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
        });
    };
    const std::string before = fingerprint(*this);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusedFor(call(c.proc, c.args), c.refusal);
    }
    EXPECT_TRUE(fingerprint(*this) == before);

    // Given 撤销结账 and 撤销审核, he reopens February and cancels the audits
    // that no posting holds.
    grant("'撤销结账', '撤销审核'");
    auto undoer = OpenWorkstation("00004");
    d = undoer->Dm().AppServerDisp;
    EXPECT_EQ(call("D_SetMonthOver", month(Variant(1))), "");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toInt(), 2);
    EXPECT_EQ(call("D_CW_KeepAccounts", keep(20)), "");
    EXPECT_EQ(call("D_CW_KeepAccounts", keep(0)), "");
}

} // namespace rights_test

namespace rights_test {

using ProcArgs = std::vector<std::pair<std::string, Variant>>;

// A procedure called from the workstation: the error it raised, empty when
// it went through.
std::string callProc(Workstation& w, const char* name, const ProcArgs& args)
{
    return errorOf([&] {
        Variant out;
        w.Dm().AppServerDisp.Call(DISPID_ExecuteProc, {Variant(name), ProcParams(args), ByRef(out)});
    });
}

// A call from `by` that names another operator than the one logged in there.
struct NamedCall {
    const char* what;
    Workstation* by;
    const char* proc;
    ProcArgs args;
};

void ExpectRefusedInAnotherOperatorsName(const std::vector<NamedCall>& cases)
{
    for (const NamedCall& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(callProc(*c.by, c.proc, c.args).find("只能以登录的操作员本人的名义"), std::string::npos);
    }
}

// The server records a step of the books in the name of the operator who is
// logged in: naming another as auditor, cashier, poster or maker is refused,
// whatever rights the caller holds; in his own name the step goes through.
TEST_F(Rights, NoOneAuditsOrPostsInAnotherOperatorsName)
{
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'审核', '出纳签字', '记账', '凭证录入', '结转损益'");
    const long long voucher = Scalar("select min(BilId) from d_CW_Bilndx where draft = 2 and period not in"
                                     " (select period from d_MonthProc where Closed = 1)")
                                  .toInt64();
    ASSERT_GT(voucher, 0);
    const std::string where = " from d_CW_Bilndx where BilId = " + std::to_string(voucher);
    Exec("update d_CW_Bilndx set Checke = '', Casher = '', CheckError = '', Accounter = '' where BilId = " +
         std::to_string(voucher));
    using Args = std::vector<std::pair<std::string, Variant>>;
    const auto check = [voucher](int mode, const char* who) {
        return Args{{"@nMode", Variant(mode)},         {"@nBilID", Variant(voucher)},  {"@InPutID", Variant(who)},
                    {"@szBegindate", Variant("")}, {"@szEnddate", Variant("")}, {"@ErrorMessage", Variant("")}};
    };
    const auto post = [](const char* who) {
        return Args{{"@Mode", Variant(1)},         {"@OperateID", Variant(who)}, {"@StartDate", Variant("")},
                    {"@EndDate", Variant("")},     {"@SNumber", Variant("0")},   {"@ENumber", Variant("0")},
                    {"@CountType", Variant("0")}, {"@VchRow", Variant(0)},      {"@ErrorMessage", Variant("")}};
    };
    const Args red = {{"@nBilID", Variant(voucher)}, {"@NewDate", Variant("2026-03-20")},
                      {"@InPutID", Variant("00006")}, {"@ErrorMessage", Variant("")}};
    const Args carry = {{"@nMode", Variant(1)},    {"@Date", Variant("2026-03-31")}, {"@InPutID", Variant("00006")},
                        {"@NewBilID", Variant(0)}, {"@ErrorMessage", Variant("")}};
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const std::vector<NamedCall> cases = {
        {"audit", clerk.get(), "D_CW_Check", check(11, "00006")},
        {"audit, the id padded", clerk.get(), "D_CW_Check", check(11, "00006 ")},
        {"sign as cashier", clerk.get(), "D_CW_Check", check(1, "00006")},
        {"mark an error", clerk.get(), "D_CW_Check", check(7, "00006")},
        {"post", clerk.get(), "D_CW_Accounts", post("00006")},
        {"red-reverse", clerk.get(), "D_CW_CreateAccountAginRed", red},
        {"carry forward, stored audited", clerk.get(), "D_CW_JieZhanShunYi", carry},
        {"the administrator audits", admin.get(), "D_CW_Check", check(11, "00004")},
        {"the administrator posts", admin.get(), "D_CW_Accounts", post("00004")},
        {"the administrator cites a bill", admin.get(), "D_Cw_CreateAccount",
         {{"@nBilID", Variant(1)}, {"@szBIDo", Variant("")}, {"@InPutID", Variant("00004")}}},
        {"the administrator adds an asset card", admin.get(), "d_GD_AddCaptial",
         {{"@szType", Variant("A")}, {"@Fullname", Variant("车床")}, {"@Operator", Variant("00004")}}},
        {"the administrator takes an asset off", admin.get(), "D_GD_CaptialDecDo",
         {{"@cKind", Variant("A")}, {"@Cid", Variant(1)}, {"@Eid", Variant("00004")}}},
        {"the administrator depreciates", admin.get(), "d_GD_CapitalDisDo",
         {{"@ckind", Variant("Z")}, {"@Period", Variant(3)}, {"@Eid", Variant("00004")}}},
        {"the administrator imports a bill", admin.get(), "d_ImportBil",
         {{"@szBilName", Variant("销售单")}, {"@szNumber", Variant("XS-IMP")}, {"@szDate", Variant("2026-03-05")},
          {"@szInputID", Variant("00004")}}},
        {"the administrator imports a voucher", admin.get(), "d_ImportAccount",
         {{"@szDate", Variant("2026-03-20")}, {"@szSummary", Variant("导入")}, {"@szCounttype", Variant("记")},
          {"@szNo", Variant("90")}, {"@szInPutID", Variant("00004")}, {"@szSheet", Variant("1")},
          {"@szAmount", Variant("10")}, {"@szBilID", Variant("0")}}},
    };
    const std::string before = fingerprint(*this);
    ExpectRefusedInAnotherOperatorsName(cases);
    // Named in a text, the name cannot be told from the call (nor the
    // writing mode: refused on that first).
    EXPECT_NE(errorOf([&clerk] {
                  clerk->Dm().AppServerDisp.Call(DISPID_ExecuteSQL,
                                                 {Variant("exec D_CW_JieZhanShunYi 1, '2026-03-31', '00006', 0, ''")});
              }).find("的权限。"),
              std::string::npos);
    EXPECT_TRUE(fingerprint(*this) == before);

    // In his own name he audits and posts; a cancellation records no one,
    // so the name it carries is no one's step.
    EXPECT_EQ(callProc(*clerk, "D_CW_Check", check(11, "00004")), "");
    EXPECT_EQ(Scalar("select Checke" + where).toString(), "00004");
    EXPECT_EQ(callProc(*clerk, "D_CW_Check", check(12, "00006")), "");
    EXPECT_EQ(Scalar("select Checke" + where).toString(), "");
    EXPECT_EQ(callProc(*admin, "D_CW_Check", check(11, "00000")), "");
    EXPECT_EQ(callProc(*clerk, "D_CW_Accounts", post("00004")), "");
    EXPECT_EQ(Scalar("select Checke" + where).toString(), "00000");
    EXPECT_EQ(Scalar("select Accounter" + where).toString(), "00004");
}


// A red reversal or a carry-forward whose call names no maker is the
// operator's logged in, as a cited voucher is: a voucher of no one's would
// be open to every operator's changes and audit as another's.
TEST_F(Rights, ARedReversalOrACarryForwardNamingNoMakerIsTheCallers)
{
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'凭证录入', '结转损益', '审核'");
    const long long voucher =
        Scalar("select min(BilId) from d_CW_Bilndx where draft = 2 and period = 3 and Red <> 'T' and RedOld <> 'T'"
               " and CheckError = '' and BilId not in (select VchBilId from d_Bilndx)"
               " and period not in (select period from d_MonthProc where Closed = 1)")
            .toInt64();
    ASSERT_GT(voucher, 0);
    auto clerk = OpenWorkstation("00004");
    EXPECT_EQ(callProc(*clerk, "D_CW_CreateAccountAginRed",
                       {{"@nBilID", Variant(voucher)}, {"@NewDate", Variant("2026-03-20")},
                        {"@InPutID", Variant("")}, {"@ErrorMessage", Variant("")}}),
              "");
    const Variant red = Scalar("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(voucher));
    ASSERT_GT(red.toInt64(), 0);
    EXPECT_EQ(Scalar("select InPutId from d_CW_Bilndx where BilId = " + red.toString()).toString(), "00004");

    const long long last = Scalar("select max(BilId) from d_CW_Bilndx").toInt64();
    EXPECT_EQ(callProc(*clerk, "D_CW_JieZhanShunYi",
                       {{"@nMode", Variant(1)}, {"@Date", Variant("2026-03-31")}, {"@InPutID", Variant("")},
                        {"@NewBilID", Variant(0)}, {"@ErrorMessage", Variant("")}}),
              "");
    const auto carried = Query("select InPutId, Checke from d_CW_Bilndx where BilId > " + std::to_string(last));
    ASSERT_EQ(carried.rows.size(), 1u);
    EXPECT_EQ(carried.rows[0][0].toString(), "00004");
    EXPECT_EQ(carried.rows[0][1].toString(), "00004");
}

// A bill's red reversal is made by the operator who reverses it: the red
// bill names him as its maker, never the maker of the bill it cancels (who
// took no part in it), and a call naming another operator is refused with
// nothing written; a call naming no one is the caller's.
TEST_F(Rights, ABillsRedReversalIsMadeByTheOperatorWhoReversesIt)
{
    const auto sales = Query("select BilId from d_Bilndx where Draft = 2 and BilType = 12 and Red = 'F' and RedOld = 'F'"
                             " and InputId <> '00001' and InputId <> '' order by BilId desc");
    ASSERT_GE(sales.rows.size(), 2u);
    const std::string first = sales.rows[0][0].toString(), second = sales.rows[1][0].toString();
    const std::string maker = Scalar("select InputId from d_Bilndx where BilId = " + first).toString();
    auto reverse = [](const std::string& bill, const char* who) {
        return ProcArgs{{"@date", Variant("2026-03-31")}, {"@nBilID", Variant(bill)}, {"@OperatorID", Variant(who)},
                        {"@Msg", Variant("")}};
    };
    auto madeBy = [this](const std::string& bill) {
        return Scalar("select r.InputId from d_Bilndx r join d_Bilndx b on b.RedBilId = r.BilId where b.BilId = " + bill)
            .toString();
    };
    auto clerk = OpenWorkstation("00001");
    const std::string before = fingerprint(*this);
    ExpectRefusedInAnotherOperatorsName({{"in the bill maker's name", clerk.get(), "D_CreateRedBil;1", reverse(first, maker.c_str())},
                                         {"in a third's name", clerk.get(), "D_CreateRedBil;1", reverse(first, "00003")}});
    EXPECT_TRUE(fingerprint(*this) == before);

    struct Case {
        const char* what;
        std::string bill;
        const char* named;
    };
    for (const Case& c : {Case{"named himself", first, "00001"}, Case{"named no one", second, ""}}) {
        SCOPED_TRACE(c.what);
        const std::string ownMaker = Scalar("select InputId from d_Bilndx where BilId = " + c.bill).toString();
        EXPECT_EQ(callProc(*clerk, "D_CreateRedBil;1", reverse(c.bill, c.named)), "");
        EXPECT_EQ(Scalar("select RedOld from d_Bilndx where BilId = " + c.bill).toString(), "T");
        EXPECT_EQ(madeBy(c.bill), "00001");
        EXPECT_EQ(Scalar("select InputId from d_Bilndx where BilId = " + c.bill).toString(), ownMaker);
    }
}
} // namespace rights_test

namespace rights_test {

// The fixed-asset register books its vouchers (an addition, a decrease, a
// depreciation run) in the name of the operator logged in: a call naming
// another as the maker is refused, whatever rights the caller holds, and
// the voucher of a run made in his own name stands in his name.
TEST_F(Rights, AssetVouchersAreMadeInTheNameOfTheOperatorLoggedIn)
{
    AddOperatorOfOwnGroup("固定资产");
    GrantOwnGroup("'固定资产增加', '固定资产减少', '计提折旧'");
    const long long card = Scalar("select min(Id) from d_GD_Captial where kind <> 1").toInt64();
    ASSERT_GT(card, 0);
    const auto run = [card](const char* kind, const char* who) {
        return ProcArgs{{"@ckind", Variant(kind)}, {"@Period", Variant(3)},      {"@Id", Variant(card)},
                    {"@Eid", Variant(who)},    {"@Date", Variant("2026-03-20")}, {"@Msg", Variant("")}};
    };
    const ProcArgs add = {{"@szType", Variant("A")},      {"@ID", Variant(-1)},          {"@PerSoncode", Variant("GD-X")},
                      {"@Date", Variant("2026-03-20")}, {"@Fullname", Variant("复印机")}, {"@FixType", Variant(2)},
                      {"@DID", Variant("00002")},     {"@AddDec", Variant(5)},       {"@State", Variant(13)},
                      {"@OriAmount", Variant(6000.0)}, {"@DisKind", Variant("平均年限法")}, {"@Premonth", Variant(60.0)},
                      {"@Bid", Variant("0000400007")}, {"@IsList", Variant(1)},      {"@Operator", Variant("00006")},
                      {"@Msg", Variant("")}};
    const ProcArgs decrease = {{"@cKind", Variant("A")},   {"@Cid", Variant(card)},   {"@Date", Variant("2026-03-20")},
                           {"@AddDec", Variant(10)},   {"@period", Variant(3)},   {"@Eid", Variant("00006")},
                           {"@Msg", Variant("")}};
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const std::vector<NamedCall> cases = {
        {"add a card", clerk.get(), "d_GD_AddCaptial", add},
        {"decrease a card", clerk.get(), "D_GD_CaptialDecDo", decrease},
        {"take a card into the run", clerk.get(), "d_GD_CapitalDisDo", run("A", "00006")},
        {"book the run", clerk.get(), "d_GD_CapitalDisDo", run("Z", "00006")},
        {"reverse the run", clerk.get(), "d_GD_CapitalDisDo", run("D", "00006")},
        {"the administrator books a run", admin.get(), "d_GD_CapitalDisDo", run("Z", "00004")},
    };
    const std::string before = fingerprint(*this);
    ExpectRefusedInAnotherOperatorsName(cases);
    EXPECT_TRUE(fingerprint(*this) == before);

    // In his own name the run goes through and its voucher is his.
    EXPECT_EQ(callProc(*clerk, "d_GD_CapitalDisDo", run("A", "00004")), "");
    EXPECT_EQ(callProc(*clerk, "d_GD_CapitalDisDo", run("Z", "00004")), "");
    EXPECT_EQ(Scalar("select InPutId from d_CW_Bilndx where BilId = (select BilId from d_GD_CapitalDisCount"
                     " where period = 3 and Cid = " + std::to_string(card) + ")")
                  .toString(),
              "00004");
}

// A carry-forward to be posted at once is stored audited by its maker: an
// operator without 审核 is refused it and nothing is written; unticked, his
// carry-forward is stored unaudited, for an auditor to look at.
TEST_F(Rights, ACarryForwardStoredAuditedNeedsTheRightToAudit)
{
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'凭证录入', '结转损益'");
    auto clerk = OpenWorkstation("00004");
    const auto carry = [&clerk](int mode) {
        return callProc(*clerk, "D_CW_JieZhanShunYi",
                        {{"@nMode", Variant(mode)}, {"@Date", Variant("2026-03-31")}, {"@InPutID", Variant("00004")},
                         {"@NewBilID", Variant(0)}, {"@ErrorMessage", Variant("")}});
    };
    const long long last = Scalar("select max(BilId) from d_CW_Bilndx").toInt64();
    const std::string before = fingerprint(*this);
    EXPECT_NE(carry(1).find("没有【审核】的权限。"), std::string::npos);
    EXPECT_TRUE(fingerprint(*this) == before);
    EXPECT_EQ(carry(0), "");
    const auto carried = Query("select InPutId, Checke from d_CW_Bilndx where BilId > " + std::to_string(last));
    ASSERT_EQ(carried.rows.size(), 1u);
    EXPECT_EQ(carried.rows[0][0].toString(), "00004");
    EXPECT_EQ(carried.rows[0][1].toString(), "");

    // Given 审核 but not 记账, the posting the dialog runs after a
    // carry-forward stored audited is refused as a posting.
    GrantOwnGroup("'凭证录入', '结转损益', '审核'");
    auto auditor = OpenWorkstation("00004");
    EXPECT_NE(callProc(*auditor, "D_CW_Accounts",
                       {{"@Mode", Variant(1)}, {"@OperateID", Variant("00004")}, {"@StartDate", Variant("2026-03-01")},
                        {"@EndDate", Variant("2026-03-31")}, {"@SNumber", Variant("0")}, {"@ENumber", Variant("0")},
                        {"@CountType", Variant("0")}, {"@VchRow", Variant(0)}, {"@ErrorMessage", Variant("")}})
                  .find("没有【记账】的权限。"),
              std::string::npos);
}

// The voucher window hides 删除 and 红冲 from an operator whose 凭证录入
// lacks those details; the server holds them as well: called directly,
// both are refused and nothing is written; with the details ticked both go
// through.
TEST_F(Rights, DeletingOrReversingAVoucherNeedsItsDetailOfVoucherEntry)
{
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'凭证录入'");
    std::string saveOnly(51, '1');
    saveOnly[2] = '0';   // 删除
    saveOnly[3] = '0';   // 红冲
    Exec("update d_Right set Detail = '" + saveOnly + "' where GroupId = 60");
    const long long toReverse =
        Scalar("select min(BilId) from d_CW_Bilndx where draft = 2 and period = 3 and Red <> 'T' and RedOld <> 'T'"
               " and CheckError = '' and BilId not in (select VchBilId from d_Bilndx)"
               " and period not in (select period from d_MonthProc where Closed = 1)")
            .toInt64();
    // A voucher cited from a bill, not yet audited, signed or posted.
    const long long toDelete = Scalar("select min(v.BilId) from d_CW_Bilndx v join d_Bilndx b on b.VchBilId = v.BilId"
                                      " where b.Period = 3 and v.Checke = '' and v.Casher = '' and v.Accounter = ''")
                                   .toInt64();
    ASSERT_GT(toReverse, 0);
    ASSERT_GT(toDelete, 0);
    const ProcArgs red = {{"@nBilID", Variant(toReverse)}, {"@NewDate", Variant("2026-03-20")},
                          {"@InPutID", Variant("00004")}, {"@ErrorMessage", Variant("")}};
    const ProcArgs del = {{"@nBilID", Variant(toDelete)}, {"@Msg", Variant("")}};
    auto clerk = OpenWorkstation("00004");
    const std::string before = fingerprint(*this);
    for (const auto& [name, args] : {std::pair{"D_CW_CreateAccountAginRed", red}, std::pair{"D_Cw_DelAccount", del}})
        EXPECT_NE(callProc(*clerk, name, args).find("没有【凭证录入】的权限。"), std::string::npos) << name;
    EXPECT_TRUE(fingerprint(*this) == before);

    Exec("update d_Right set Detail = '" + std::string(51, '1') + "' where GroupId = 60");
    auto again = OpenWorkstation("00004");
    EXPECT_EQ(callProc(*again, "D_CW_CreateAccountAginRed", red), "");
    EXPECT_GT(Scalar("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(toReverse)).toInt64(), 0);
    EXPECT_EQ(callProc(*again, "D_Cw_DelAccount", del), "");
    EXPECT_EQ(Scalar("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(toDelete)).toInt64(), 0);
}

// Vouchers made from bills, and vouchers read from or written to the
// interchange file, need their own functions: an operator of the trade
// who holds 进货单 and 销售单 only is refused every call and nothing is
// written. One who holds 凭证引入 cites a bill; the voucher is his, also
// when the call names no maker (the bill's maker did not make it).
TEST_F(Rights, VouchersFromBillsAndTheInterchangeNeedTheirFunctions)
{
    AddOperatorOfOwnGroup("开单");
    GrantOwnGroup("'进货单', '销售单'");
    // A posted sale of March made by 00001, its voucher taken away by the
    // administrator so that it waits to be cited.
    const long long bill = Scalar("select min(b.BilId) from d_Bilndx b join d_CW_Bilndx v on v.BilId = b.VchBilId"
                                  " where b.Draft = 2 and b.BilType = 12 and b.Period = 3 and v.Checke = ''"
                                  " and v.Casher = '' and v.Accounter = ''")
                               .toInt64();
    ASSERT_GT(bill, 0);
    Exec("update d_Bilndx set InputId = '00001' where BilId = " + std::to_string(bill));
    const Variant voucher = Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill));
    auto admin = OpenWorkstation("00000", "boss");
    ASSERT_EQ(callProc(*admin, "D_Cw_DelAccount", {{"@nBilID", voucher}, {"@Msg", Variant("")}}), "");
    ASSERT_EQ(Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)).toInt64(), 0);

    const ProcArgs cite = {{"@nBilID", Variant(std::to_string(bill))}, {"@szBIDo", Variant("")}};
    const ProcArgs merge = {{"@szBilID", Variant(std::to_string(bill))}, {"@szDate", Variant("2026-03-31")},
                            {"@szBilNumber", Variant("")}, {"@nPeriod", Variant(3)}};
    const ProcArgs header = {{"@szDate", Variant("2026-03-20")}, {"@szSummary", Variant("导入")},
                             {"@szCounttype", Variant("记")},    {"@szNo", Variant("90")},
                             {"@szInPutID", Variant("00004")},  {"@szSheet", Variant("1")},
                             {"@szAmount", Variant("10")},      {"@szBilID", Variant("0")}};
    const ProcArgs line = {{"@szBilId", Variant("1")},    {"@szBid", Variant("0000100003")}, {"@szDate", Variant("2026-03-20")},
                           {"@szDebit", Variant("10")}, {"@szLend", Variant("0")},       {"@szAmount", Variant("10")}};
    const ProcArgs range = {{"@szDateBegin", Variant("2026-03-01")}, {"@szDateEnd", Variant("2026-03-31")}};
    const ProcArgs list = {{"@szBEGINDate", Variant("2026-03-01")}, {"@szENDDate", Variant("2026-03-31")},
                           {"@szBiltype", Variant("")}, {"@szEID", Variant("")}, {"@szUID", Variant("")},
                           {"@szDID", Variant("")}, {"@szBilNum", Variant("0")}};
    const struct {
        const char* proc;
        ProcArgs args;
        const char* function;
    } cases[] = {
        {"d_Cw_GetCiteBil", list, "凭证引入"},
        {"D_Cw_CreateAccount", cite, "凭证引入"},
        {"D_Cw_CreateCiteAccount", merge, "凭证引入"},
        {"d_ExportAccount", range, "导出凭证"},
        {"d_ImportAccountCheck", {{"@szID", Variant("")}, {"@szValue", Variant("1001")}, {"@szMode", Variant("6")}}, "导入凭证"},
        {"d_ImportAccount", header, "导入凭证"},
        {"d_ImportAccountDetail", line, "导入凭证"},
    };
    auto clerk = OpenWorkstation("00004");
    const std::string before = fingerprint(*this);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc);
        EXPECT_NE(callProc(*clerk, c.proc, c.args).find(std::string("没有【") + c.function + "】的权限。"), std::string::npos);
    }
    EXPECT_TRUE(fingerprint(*this) == before);
    EXPECT_EQ(Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)).toInt64(), 0);
    // The voucher window cites no bill: its clerk makes no voucher of one.
    GrantOwnGroup("'凭证录入'");
    clerk = OpenWorkstation("00004");
    ExpectRefusedFor(callProc(*clerk, "D_Cw_CreateAccount", cite), "凭证引入");
    EXPECT_EQ(Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)).toInt64(), 0);

    GrantOwnGroup("'凭证引入'");
    clerk = OpenWorkstation("00004");
    EXPECT_EQ(callProc(*clerk, "D_Cw_CreateAccount", cite), "");
    const long long made = Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)).toInt64();
    ASSERT_GT(made, 0);
    EXPECT_EQ(Scalar("select InPutId from d_CW_Bilndx where BilId = " + std::to_string(made)).toString(), "00004");
}

} // namespace rights_test

namespace rights_test {

// A bill's header naming its maker and its level-2 approver.
std::string signedTitle(int type, const std::string& number, const std::string& maker, const std::string& approver)
{
    return "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
           "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,"
           "InvoceAmount,Draft,amount)Values(" +
           std::to_string(type) + ",'2026-03-05','" + number + "','test','0000200001','00001','00001','',3,0,0,"
           "'','','','','" + maker + "','" + approver + "','','','','','',0,0,3,4200)";
}

// A voucher of 10 on two accounts, its header naming the operators it
// records.
std::string voucherTitle(const std::string& columns, const std::string& values)
{
    return "insert into d_CW_Bilndx (Biltype, Type, Date, summary, counttype, period, draft" + columns +
           ") values (81, '1', '2026-03-10', 'test', 1, 3, 3" + values + ")";
}

// A bill, an order or a voucher saved by a workstation records the operator
// logged in as its maker and as an approver he signs for, whatever the
// texts name: another operator named in them is refused, by whichever text
// and whoever saves; a draft of another maker re-saved and posted by one
// allowed to change it keeps its maker and its signatures.
TEST_F(Rights, NoOneSavesABillOrVoucherInAnotherOperatorsName)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单', '销售订单', '凭证录入', '允许修改他人草稿'");
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    TDispatch d = clerk->Dm().AppServerDisp;
    Variant out;
    ASSERT_EQ(d.Call(DISPID_SaveBil, {signedTitle(12, "XS-MINE", "00004", ""), saleLine(12), "D", 0, ByRef(out)}),
              Variant(1));
    const int mine = Scalar("select BilId from d_Bilndx where Number = 'XS-MINE'").toInt();
    // The lines of a stored draft saved again name it.
    const auto linesOf = [](int draft) {
        const std::string id = std::to_string(draft);
        std::string text = saleLine(12);
        text.replace(text.find("#Bilid#"), 7, id);
        return "delete from d_BakDly where Bilid = " + id + " " + text;
    };
    const auto accounts = Query("select Id from d_Bursary where deleted = 0 and SonNum = 0 order by Id limit 2");
    ASSERT_EQ(accounts.rows.size(), 2u);
    const std::string voucherLines =
        "insert into d_cw_BakDly (BilId, Bid, Biltype, DATE, period, debit, lend, memo) values (#Bilid#, '" +
        accounts.rows[0][0].toString() + "', 81, '2026-03-10', 3, 10, 0, 'test') "
        "insert into d_cw_BakDly (BilId, Bid, Biltype, DATE, period, debit, lend, memo) values (#Bilid#, '" +
        accounts.rows[1][0].toString() + "', 81, '2026-03-10', 3, 0, 10, 'test')";
    struct Case {
        const char* what;
        Workstation* by;
        int dispId;
        std::vector<Variant> args;
    };
    const std::string order = "Insert InTo d_Order (BilType, Date, Number, Uid, Eid, Sid, period, InputId, draft) "
                              "Values (11, '2026-03-05', 'XD-X', '0000200001', '00001', '00001', 3, '00006', 2)";
    const std::string orderLine = "insert into d_OrderDetail (BilId, BilType, Date, Gid, Sid, Num, Price, Amount) "
                                  "values (#Bilid#, 11, '2026-03-05', '0000100001', '00001', 1, 10, 10)";
    const std::vector<Case> cases = {
        {"post a sale made by another", clerk.get(), DISPID_SaveBil,
         {signedTitle(12, "XS-X", "00006", ""), saleLine(12), "S", 0}},
        {"post a sale approved by another", clerk.get(), DISPID_SaveBil,
         {signedTitle(12, "XS-X", "00004", "00006"), saleLine(12), "S", 0}},
        {"a draft approved by another", clerk.get(), DISPID_SaveBil,
         {signedTitle(12, "XS-X", "00004", "00006"), saleLine(12), "D", 0}},
        {"a draft whose lines text names another maker", clerk.get(), DISPID_SaveBil,
         {signedTitle(12, "XS-X", "00004", ""),
          saleLine(12) + " update d_Bilndx set InputId = '00006' where BilId = #Bilid#", "D", 0}},
        {"his draft saved again as another's", clerk.get(), DISPID_SaveBil,
         {"update d_Bilndx set InputId = '00006' where BilId = " + std::to_string(mine),
          linesOf(mine), "D", mine}},
        {"his draft saved again approved by another", clerk.get(), DISPID_SaveBil,
         {"update d_Bilndx set InputId4 = '00006' where BilId = " + std::to_string(mine),
          linesOf(mine), "D", mine}},
        {"an order made by another", clerk.get(), DISPID_SaveBil, {order, orderLine, "O", 0}},
        {"a voucher made by another", clerk.get(), DISPID_SaveCount,
         {voucherTitle(", InPutId", ", '00006'"), voucherLines, 0}},
        {"a voucher stored audited", clerk.get(), DISPID_SaveCount,
         {voucherTitle(", InPutId, Checke", ", '00004', '00006'"), voucherLines, 0}},
        {"a voucher stored posted in his own name", clerk.get(), DISPID_SaveCount,
         {voucherTitle(", InPutId, Accounter", ", '00004', '00004'"), voucherLines, 0}},
        {"the administrator saves a voucher in the clerk's name", admin.get(), DISPID_SaveCount,
         {voucherTitle(", InPutId", ", '00004'"), voucherLines, 0}},
        {"the administrator posts a sale in the clerk's name", admin.get(), DISPID_SaveBil,
         {signedTitle(12, "XS-X", "00004", ""), saleLine(12), "S", 0}},
        {"the administrator copies a bill into a draft of the clerk's", admin.get(), DISPID_ExecuteProc,
         {Variant("d_jxc_CopyToDraft;1"),
          ProcParams({{"@SourceBilId", Variant(draftOfOther)}, {"@SourceBilType", Variant(12)}, {"@Biltype", Variant(0)},
                      {"@szEid", Variant("00004")}})}},
        {"the administrator makes an assembly draft in the clerk's name", admin.get(), DISPID_ExecuteProc,
         {Variant("d_ProductToBakDly;1"),
          ProcParams({{"@Mid", Variant(1)}, {"@Num", Variant(1.0)}, {"@Date", Variant("2026-03-05")},
                      {"@NumBer", Variant("ZZ-X")}, {"@EId", Variant("00004")}, {"@period", Variant(3)},
                      {"@BilId", Variant(0)}})}},
    };
    const std::string before = fingerprint(*this);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TArg> args(c.args.begin(), c.args.end());
        args.push_back(ByRef(out));
        EXPECT_NE(errorOf([&] { c.by->Dm().AppServerDisp.Call(c.dispId, args); }).find("只能以登录的操作员本人的名义"),
                  std::string::npos);
    }
    EXPECT_TRUE(fingerprint(*this) == before);
    EXPECT_EQ(Scalar("select count(*) from d_Order where Number = 'XD-X'").toInt(), 0);

    // In his own name he saves a voucher; a draft of 李娜 signed by 王强 he
    // saves again and posts as theirs, and signs it himself at level 3.
    EXPECT_EQ(d.Call(DISPID_SaveCount, {voucherTitle(", InPutId", ", '00004'"), voucherLines, 0, ByRef(out)}), Variant(0));
    EXPECT_EQ(Scalar("select InPutId from d_CW_Bilndx where BilId = (select max(BilId) from d_CW_Bilndx)").toString(),
              "00004");
    Exec("update d_Bilndx set InputId1 = '00003' where BilId = " + std::to_string(draftOfOther));
    const std::string other = std::to_string(draftOfOther);
    EXPECT_EQ(d.Call(DISPID_SaveBil, {"update d_Bilndx set Summary = 'again', InputId = '00002', InputId1 = '00003',"
                                      " InputId2 = '00004' where BilId = " + other,
                                      linesOf(draftOfOther), "D",
                                      draftOfOther, ByRef(out)}),
              Variant(1));
    const std::string posted = "Insert  d_Bilndx  (BilType,Date,Number,Summary,Uid,Eid,Sid,Period,InputId,InputId1,"
                               "InputId2,Draft,amount) Values (12,'2026-03-05','XS-OTHER','test','0000200001','00002',"
                               "'00001',3,'00002','00003','00004',3,4200)";
    EXPECT_EQ(d.Call(DISPID_SaveBil, {posted, saleLine(12), "S", draftOfOther, ByRef(out)}), Variant(0));
    const auto makers = Query("select InputId, InputId1, InputId2 from d_Bilndx where Number = 'XS-OTHER'");
    ASSERT_EQ(makers.rows.size(), 1u);
    EXPECT_EQ(makers.rows[0][0].toString(), "00002");
    EXPECT_EQ(makers.rows[0][1].toString(), "00003");
    EXPECT_EQ(makers.rows[0][2].toString(), "00004");
}

// With graded review on, a sale of three levels is signed at level 2 by the
// clerk and at level 3 by the administrator, as 单据审核设置 has it: the
// server refuses a post before both have signed and a signature at a level
// its operator does not approve, whatever the workstation sends.
TEST_F(Rights, GradedReviewIsHeldByTheServer)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单', '允许修改他人草稿'");
    GradedSaleReview();
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    Variant out;
    const auto title = [](const std::string& number, const std::string& level2, const std::string& level3,
                          const std::string& maker = "00004") {
        return "Insert  d_Bilndx  (BilType,Date,Number,Summary,Uid,Eid,Sid,Period,InputId,InputId1,InputId2,Draft,"
               "amount) Values (12,'2026-03-05','" + number + "','test','0000200001','00001','00001',3,'" + maker +
               "','" + level2 + "','" + level3 + "',3,4200)";
    };
    const auto linesOf = [](int draft) {
        const std::string id = std::to_string(draft);
        std::string text = saleLine(12);
        text.replace(text.find("#Bilid#"), 7, id);
        return "delete from d_BakDly where Bilid = " + id + " " + text;
    };
    const auto refusal = [&](Workstation& by, std::vector<TArg> args) {
        args.push_back(ByRef(out));
        return errorOf([&] { by.Dm().AppServerDisp.Call(DISPID_SaveBil, args); });
    };
    constexpr const char* unsigned_ = "采用的分级审核，分级审核还没完成不能过账";
    constexpr const char* notApprover = "这一级的审核权限";

    const std::string before = fingerprint(*this);
    EXPECT_NE(refusal(*clerk, {title("XS-G1", "", ""), saleLine(12), "S", 0}).find(unsigned_), std::string::npos);
    EXPECT_NE(refusal(*clerk, {title("XS-G1", "00004", ""), saleLine(12), "S", 0}).find(unsigned_), std::string::npos)
        << "level 3 is still unsigned";
    EXPECT_NE(refusal(*clerk, {title("XS-G1", "00004", "00004"), saleLine(12), "D", 0}).find(notApprover),
              std::string::npos)
        << "the clerk does not sign level 3";
    EXPECT_NE(refusal(*admin, {title("XS-G1", "00000", "", "00000"), saleLine(12), "D", 0}).find(notApprover),
              std::string::npos)
        << "nor does the administrator sign level 2";
    EXPECT_TRUE(fingerprint(*this) == before);

    // The clerk's draft, signed by him at level 2, then by the administrator
    // at level 3, is posted with both signatures.
    ASSERT_EQ(clerk->Dm().AppServerDisp.Call(DISPID_SaveBil, {title("XS-G1", "00004", ""), saleLine(12), "D", 0, ByRef(out)}),
              Variant(1));
    const int draft = Scalar("select BilId from d_Bilndx where Number = 'XS-G1'").toInt();
    EXPECT_NE(refusal(*clerk, {title("XS-G1", "00004", ""), saleLine(12), "S", draft}).find(unsigned_), std::string::npos);
    EXPECT_EQ(admin->Dm().AppServerDisp.Call(DISPID_SaveBil, {"update d_Bilndx set InputId2 = '00000' where BilId = " +
                                                                  std::to_string(draft),
                                                              linesOf(draft), "D", draft, ByRef(out)}),
              Variant(1));
    EXPECT_EQ(clerk->Dm().AppServerDisp.Call(DISPID_SaveBil,
                                             {title("XS-G1", "00004", "00000"), saleLine(12), "S", draft, ByRef(out)}),
              Variant(0));
    const auto posted = Query("select Draft, InputId1, InputId2 from d_Bilndx where Number = 'XS-G1'");
    ASSERT_EQ(posted.rows.size(), 1u);
    EXPECT_EQ(posted.rows[0][0].toInt(), 2);
    EXPECT_EQ(posted.rows[0][1].toString(), "00004");
    EXPECT_EQ(posted.rows[0][2].toString(), "00000");
}

// The review list is the operator's own: a clerk reads the drafts waiting
// for his signature, not those waiting for another approver's.
TEST_F(Rights, TheReviewListIsTheOperatorsOwn)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单', '需要审核的单据'");
    GradedSaleReview();
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    Variant out;
    // The clerk's draft, signed by him at level 2, waits for the administrator.
    ASSERT_EQ(clerk->Dm().AppServerDisp.Call(
                  DISPID_SaveBil,
                  {"Insert  d_Bilndx  (BilType,Date,Number,Summary,Uid,Eid,Sid,Period,InputId,InputId1,InputId2,Draft,"
                   "amount) Values (12,'2026-03-05','XS-R1','test','0000200001','00001','00001',3,'00004','00004','',3,"
                   "4200)",
                   saleLine(12), "D", 0, ByRef(out)}),
              Variant(1));
    const auto numbers = [](Workstation& by, const char* eid) {
        auto active = by.Activate();
        TClientDataSet ds;
        std::string listed;
        if (DmOpenProc("d_MyCheckBil;1", {"@EId"}, {Variant(eid)}, &ds) != 0)
            return std::string("refused");
        for (ds.First(); !ds.Eof(); ds.Next())
            listed += ds.FieldByName("Number")->AsString() + ";";
        return listed;
    };
    EXPECT_EQ(numbers(*admin, "00000"), "XS-R1;");
    EXPECT_EQ(numbers(*clerk, "00004"), "XS-DRAFT;") << "the set's own draft waits for level 2";
    EXPECT_NE(errorOf([&] {
                  clerk->Dm().AppServerDisp.Call(DISPID_OpenProc,
                                                 {"d_MyCheckBil;1", ProcParams({{"@EId", Variant("00000")}})});
              }).find("只能以登录的操作员本人的名义"),
              std::string::npos)
        << "the clerk reads the administrator's review list";
}

// A draft kept when it is posted (the operator answers 否 to deleting it)
// is named by its id negated: the post carries its maker when the operator
// may change the draft, and the draft stays. What no draft he may change
// held is refused as before: another maker or approver, a draft not his
// without 允许修改他人草稿, a bill that is no draft.
TEST_F(Rights, AKeptDraftIsPostedInItsMakersNameByWhoMayChangeIt)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单'");
    const std::string posted = PostedPurchaseLine("JH-POSTED", "Num, Price, Amount", "1, 10, 10");
    Variant out;
    const auto post = [&out](Workstation& by, const std::string& head, int id) {
        Variant result;
        const std::string error = errorOf([&] {
            result = by.Dm().AppServerDisp.Call(DISPID_SaveBil, {head, saleLine(12), "S", id, ByRef(out)});
        });
        return error.empty() ? result.toString() : error;
    };
    {
        auto clerk = OpenWorkstation("00004");
        const std::string before = fingerprint(*this);
        ExpectRefusedFor(post(*clerk, signedTitle(12, "XS-KEPT", "00002", ""), -draftOfOther), "允许修改他人草稿");
        EXPECT_TRUE(fingerprint(*this) == before);
    }
    GrantOwnGroup("'销售单', '允许修改他人草稿'");
    auto clerk = OpenWorkstation("00004");
    ASSERT_EQ(clerk->Dm().AppServerDisp.Call(DISPID_SaveBil,
                                             {signedTitle(12, "XS-MINE", "00004", ""), saleLine(12), "D", 0, ByRef(out)}),
              Variant(1));
    const int mine = Scalar("select BilId from d_Bilndx where Number = 'XS-MINE'").toInt();
    const struct {
        const char* what;
        std::string head;
        int id;
        const char* refusal;
    } refused[] = {
        {"another maker than the draft's", signedTitle(12, "XS-KEPT", "00003", ""), -draftOfOther, "只能以登录的操作员本人的名义"},
        {"an approver the draft did not hold", signedTitle(12, "XS-KEPT", "00002", "00003"), -draftOfOther,
         "只能以登录的操作员本人的名义"},
        {"the draft's maker, posted as a new bill", signedTitle(12, "XS-KEPT", "00002", ""), 0, "只能以登录的操作员本人的名义"},
        {"the maker of another draft than his own", signedTitle(12, "XS-KEPT", "00002", ""), -mine,
         "只能以登录的操作员本人的名义"},
        {"the maker of a posted bill", signedTitle(12, "XS-KEPT", "00000", ""), -std::stoi(posted), "-201"},
    };
    const std::string before = fingerprint(*this);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(post(*clerk, c.head, c.id).find(c.refusal), std::string::npos);
    }
    EXPECT_TRUE(fingerprint(*this) == before);

    // Posted in 李娜's name, the draft kept as it was: one piece of 4200
    // leaves the store and the customer owes 4200 more.
    const auto stock = [this] {
        return Scalar("select Num from d_stockGoods where Gid = '0000100001' and SId = '00001'").toDouble();
    };
    const auto owed = [this] { return Scalar("select YSamount from d_Utype where Id = '0000200001'").toDouble(); };
    const double stockBefore = stock(), owedBefore = owed();
    const std::string draftBefore = rowsText(*this, "select * from d_Bilndx where BilId = " + std::to_string(draftOfOther)) +
                                    rowsText(*this, "select * from d_BakDly where Bilid = " + std::to_string(draftOfOther));
    EXPECT_EQ(post(*clerk, signedTitle(12, "XS-KEPT", "00002", ""), -draftOfOther), "0");
    const auto made = Query("select Draft, InputId from d_Bilndx where Number = 'XS-KEPT'");
    ASSERT_EQ(made.rows.size(), 1u);
    EXPECT_EQ(made.rows[0][0].toInt(), 2);
    EXPECT_EQ(made.rows[0][1].toString(), "00002");
    EXPECT_EQ(rowsText(*this, "select * from d_Bilndx where BilId = " + std::to_string(draftOfOther)) +
                  rowsText(*this, "select * from d_BakDly where Bilid = " + std::to_string(draftOfOther)),
              draftBefore);
    EXPECT_DOUBLE_EQ(stock(), stockBefore - 1);
    EXPECT_DOUBLE_EQ(Scalar("select sum(Num) from d_StockMove where Gid = '0000100001' and Sid = '00001'").toDouble(),
                     stock());
    EXPECT_DOUBLE_EQ(owed(), owedBefore + 4200);
}

// An entry a workstation writes to 系统日志 names the operator logged in,
// whatever id and name the call gives; the server's own kind of line is
// refused to everybody, the administrator too.
TEST_F(Rights, AnEventLogEntryNamesTheOperatorLoggedIn)
{
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    const auto write = [](Workstation& by, const char* mode, const char* eid, const char* name, const char* event) {
        return errorOf([&] {
            Variant out;
            by.Dm().AppServerDisp.Call(
                DISPID_ExecuteProc,
                {Variant("d_GetEventLog;1"),
                 ProcParams({{"@MODE", Variant(mode)}, {"@Date", Variant("2026/03/05 10:00:00")},
                             {"@Copmuter", Variant("PC-1")}, {"@EID", Variant(eid)}, {"@Event", Variant(event)},
                             {"@Employee", Variant(name)}}),
                 ByRef(out)});
        });
    };
    EXPECT_EQ(write(*clerk, "I", "00002", "李娜", "entry 1"), "");
    EXPECT_EQ(write(*clerk, "I", "00001", "李娜", "entry 2"), "");
    EXPECT_EQ(write(*admin, "I", "00001", "张伟", "entry 3"), "");
    const auto entries = Query("select Event, Eid, Employee from d_EventLog where Event like 'entry %' order by Event");
    ASSERT_EQ(entries.rows.size(), 3u);
    const char* expected[][2] = {{"00001", "张伟"}, {"00001", "张伟"}, {"00000", "系统管理员"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries.rows[i][1].toString(), expected[i][0]) << i;
        EXPECT_EQ(entries.rows[i][2].toString(), expected[i][1]) << i;
    }
    for (Workstation* by : {clerk.get(), admin.get()})
        EXPECT_NE(write(*by, "W", "00000", "系统管理员", "server line").find("不能由客户端写入"), std::string::npos);
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Event = 'server line'").toInt(), 0);
}

// The settings windows store their options in one text of the option
// procedure (the options, the numbering rules, the counter reset): an
// operator holding the window's function stores them so, and one who does
// not is refused and changes nothing.
TEST_F(Rights, TheSettingsWindowsStoreTheirOptionsInOneTextForWhoHoldsThem)
{
    AddOperatorOfOwnGroup("设置");
    const struct {
        const char* function;
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"用户配置",
         " EXEC d_Set_Systemdata @szName='companyname', @szValue='新名称'\n EXEC d_Set_Systemdata @szName='AmountDigit', @szValue='1'",
         "companyname", "新名称"},
        {"单据编号设置", " EXEC d_Set_Systemdata @szName='Brule3', @szValue='2'\n EXEC d_Set_Systemdata @szName='SNMax', @szValue='0'",
         "Brule3", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const std::string before = rowsText(*this, "select * from d_SystemData order by SName");
        GrantOwnGroup("'商品'");
        {
            auto other = OpenWorkstation("00004");
            ExpectRefusedFor(errorOf([&] { other->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(c.text)}); }),
                             c.function);
        }
        EXPECT_EQ(rowsText(*this, "select * from d_SystemData order by SName"), before);
        GrantOwnGroup(std::string("'") + c.function + "'");
        auto keeper = OpenWorkstation("00004");
        EXPECT_EQ(errorOf([&] { keeper->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(c.text)}); }), "");
        EXPECT_EQ(Scalar(std::string("select SValue from d_SystemData where SName = '") + c.name + "'").toString(), c.value);
    }
}

// The event log's mode is one letter: a longer one is the procedure's first
// letter, so reading and clearing need 系统日志 however the mode is spelt.
TEST_F(Rights, TheEventLogIsReadAndClearedWithItsFunctionHoweverItsModeIsSpelt)
{
    auto clerk = OpenWorkstation("00001");
    Exec("insert into d_EventLog (Mode, LogDate, Computer, Eid, Event, Employee)"
         " values ('I', '2026-03-05 10:00:00', 'PC-1', '00002', 'kept entry', '李娜')");
    const auto call = [&clerk](int dispatch, const char* mode) {
        return errorOf([&] {
            const Variant params = ProcParams({{"@MODE", Variant(mode)}, {"@EID", Variant("2000-01-01")},
                                               {"@Employee", Variant("2100-01-01")}, {"@Copmuter", Variant("")},
                                               {"@Event", Variant("")}, {"@Date", Variant("2026/03/05 10:00:00")}});
            Variant out;
            if (dispatch == DISPID_OpenProc)
                clerk->Dm().AppServerDisp.Call(DISPID_OpenProc, {Variant("d_GetEventLog;1"), params});
            else
                clerk->Dm().AppServerDisp.Call(DISPID_ExecuteProc, {Variant("d_GetEventLog;1"), params, ByRef(out)});
        });
    };
    const struct {
        int dispatch;
        const char* mode;
    } cases[] = {{DISPID_OpenProc, "S"}, {DISPID_OpenProc, "Sx"},  {DISPID_OpenProc, "sELECT"},
                 {DISPID_ExecuteProc, "D"}, {DISPID_ExecuteProc, "Dx"}, {DISPID_ExecuteProc, "delete"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ExpectRefusedFor(call(c.dispatch, c.mode), "系统日志");
    }
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Event = 'kept entry'").toInt(), 1);
}

// Reading the event log is 系统日志's by a text of the workstation's own as
// well: a clerk without it finds no entry's date, computer, operator or
// event, however he selects them; its holders read them.
TEST_F(Rights, TheEventLogIsReadByATextOnlyWithItsFunction)
{
    Exec("insert into d_EventLog (Mode, LogDate, Computer, Eid, Event, Employee)"
         " values ('I', '2026-03-05 10:00:00', 'PC-1', '00002', 'kept entry', '李娜')");
    AddOperatorOfOwnGroup("日志");
    GrantOwnGroup("'系统日志'");
    auto clerk = OpenWorkstation("00001");
    auto keeper = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto read = [](Workstation& w, const std::string& sql) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenSQL(sql, &ds);
        std::string text;
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                text += ds.Fields(i)->AsString() + "|";
        return text;
    };
    const std::string entry = "select LogDate, Computer, Employee, Eid, Event from d_EventLog where Event = 'kept entry'";
    EXPECT_EQ(read(*clerk, entry), "");
    EXPECT_EQ(read(*clerk, "select count(*) from d_EventLog where Employee = '李娜' or Computer = 'PC-1'"), "0|");
    EXPECT_EQ(read(*clerk, "select max(Event) || max(Employee) || max(Computer) || max(LogDate) from d_EventLog"), "|");
    for (Workstation* w : {keeper.get(), admin.get()})
        EXPECT_EQ(read(*w, entry), "2026-03-05 10:00:00|PC-1|李娜|00002|kept entry|");
}

// An entry of the event log is one line of it, as the viewer shows and
// exports it: line breaks in what a workstation writes (its computer name,
// its event) and in the texts the server's own lines name do not start
// lines of their own there, where they would stand as entries of other
// operators.
TEST_F(Rights, AnEventLogEntryStaysOneLine)
{
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    const std::string forged = "\r\n99,2026-03-05 10:00:00,SERVER,系统管理员,删除账套";
    {
        Variant out;
        clerk->Dm().AppServerDisp.Call(
            DISPID_ExecuteProc,
            {Variant("d_GetEventLog;1"),
             ProcParams({{"@MODE", Variant("I")}, {"@Date", Variant("2026/03/05 10:00:00")},
                         {"@Copmuter", Variant("PC-1\nPC-2")}, {"@EID", Variant("00001")},
                         {"@Event", Variant("进入[销售单模块]" + forged)}, {"@Employee", Variant("张伟")}}),
             ByRef(out)});
    }
    // The settings window's texts hold line breaks; a literal may too.
    admin->Dm().AppServerDisp.Call(DISPID_ExecuteSQL,
                                   {Variant(" EXEC d_Set_Systemdata @szName='companyname', @szValue='A'\n"
                                            " EXEC d_Set_Systemdata @szName='companyaddress', @szValue='B" +
                                            forged + "'")});
    const auto rows = Query("select Computer, Event, Employee from d_EventLog where Event like '%删除账套%'"
                            " or Event like '%companyname%' order by Id");
    ASSERT_EQ(rows.rows.size(), 2u);
    for (const auto& row : rows.rows)
        for (const auto& v : row)
            EXPECT_EQ(v.toString().find_first_of("\r\n"), std::string::npos) << v.toString();
    EXPECT_EQ(rows.rows[0][1].toString(), "进入[销售单模块]  99,2026-03-05 10:00:00,SERVER,系统管理员,删除账套");
    EXPECT_EQ(rows.rows[0][2].toString(), "张伟");
}

} // namespace rights_test

namespace rights_test {

// A change of a card (its original value, department, method, life or
// account) is 固定资产变更's and its impairment 固定资产减值准备's: an
// operator who holds one of the two does not do the other, and a refused
// call writes nothing.
TEST_F(Rights, AnAssetChangeAndAnImpairmentAreEachTheirOwnFunction)
{
    AddOperatorOfOwnGroup("资产");
    const auto card = Query("select Id, Did, StateId, OriAmount, DisKind, Life, BId from d_GD_Captial"
                            " where kind <> 1 order by Id limit 1");
    ASSERT_EQ(card.rows.size(), 1u);
    const auto& c = card.rows[0];
    const auto change = [&c](const char* kind, double ori, double lessFix) {
        return ProcArgs{{"@ckind", Variant(kind)},    {"@ID", Variant(0)},          {"@Cid", c[0]},
                        {"@DID", c[1]},               {"@State", c[2]},             {"@OriAmount", Variant(ori)},
                        {"@DisKind", c[4]},           {"@Premonth", c[5]},          {"@Bid", c[6]},
                        {"@IsList", Variant(1)},      {"@LessFix", Variant(lessFix)}, {"@Period", Variant(3)},
                        {"@Date", Variant("2026-03-20")}, {"@Msg", Variant("")}};
    };
    const double ori = c[3].toDouble();
    struct Case {
        const char* holds;
        ProcArgs refused;
        const char* needs;
        ProcArgs allowed;
    };
    const std::vector<Case> cases = {
        {"'固定资产减值准备'", change("B", ori + 100000, 0), "固定资产变更", change("J", ori, 500)},
        {"'固定资产变更'", change("J", ori, 900), "固定资产减值准备", change("B", ori + 1000, 500)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.holds);
        GrantOwnGroup(k.holds);
        auto clerk = OpenWorkstation("00004");
        const std::string before = fingerprint(*this);
        ExpectRefusedFor(callProc(*clerk, "d_GD_CaptialChangeDo", k.refused), k.needs);
        EXPECT_TRUE(fingerprint(*this) == before);
        EXPECT_EQ(callProc(*clerk, "d_GD_CaptialChangeDo", k.allowed), "");
    }
    EXPECT_EQ(Scalar("select count(*) from d_GD_Change where Cid = " + c[0].toString()).toInt(), 2);
}

// The voucher of a change or an impairment is made by the operator who
// makes it, not by the one who entered the card; he makes none in
// another's name.
TEST_F(Rights, AnAssetChangeIsBookedByTheOperatorMakingIt)
{
    AddOperatorOfOwnGroup("资产");
    GrantOwnGroup("'固定资产变更', '固定资产减值准备'");
    const auto card = Query("select Id, Did, StateId, OriAmount, DisKind, Life, BId from d_GD_Captial"
                            " where kind <> 1 order by Id limit 1");
    ASSERT_EQ(card.rows.size(), 1u);
    const auto& c = card.rows[0];
    Exec("update d_GD_Captial set InputId = '00000' where Id = " + c[0].toString());
    const auto change = [&c](const char* kind, double ori, double lessFix, const char* by) {
        return ProcArgs{{"@ckind", Variant(kind)},    {"@ID", Variant(0)},          {"@Cid", c[0]},
                        {"@DID", c[1]},               {"@State", c[2]},             {"@OriAmount", Variant(ori)},
                        {"@DisKind", c[4]},           {"@Premonth", c[5]},          {"@Bid", c[6]},
                        {"@IsList", Variant(1)},      {"@LessFix", Variant(lessFix)}, {"@Period", Variant(3)},
                        {"@Date", Variant("2026-03-20")}, {"@Msg", Variant("")}, {"@Operator", Variant(by)}};
    };
    const double ori = c[3].toDouble();
    auto clerk = OpenWorkstation("00004");
    const std::string before = fingerprint(*this);
    EXPECT_NE(callProc(*clerk, "d_GD_CaptialChangeDo", change("B", ori + 1000, 0, "00000")).find("只能以登录的操作员本人的名义"),
              std::string::npos);
    EXPECT_TRUE(fingerprint(*this) == before);
    for (const auto& [kind, args] : std::vector<std::pair<const char*, ProcArgs>>{
             {"B", change("B", ori + 1000, 0, "00004")},
             {"J", change("J", ori + 1000, 300, "00004")},
             {"B naming no one", change("B", ori + 2000, 300, "")}}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(callProc(*clerk, "d_GD_CaptialChangeDo", args), "");
        EXPECT_EQ(Scalar("select b.InPutId from d_GD_Change x join d_CW_Bilndx b on b.BilId = x.BilId"
                         " where x.Rec = (select max(Rec) from d_GD_Change)")
                      .toString(),
                  "00004");
    }
}

} // namespace rights_test

namespace rights_test {

// Short messages are each operator's own: he sends them in his own name,
// whether by a call or by the text the message window sends, and reads,
// counts, marks read and deletes only his own; another operator named in
// any of these is refused and nothing changes.
TEST_F(Rights, NoOneSendsReadsOrDeletesAnotherOperatorsMessages)
{
    AddOperatorOfOwnGroup("门市");
    Exec("insert into d_ShortMessage (PEid, REid, SendTime, Data) values ('00002', '00003', '2026-03-05 10:00:00', '私事')");
    const int message = Scalar("select max(Id) from d_ShortMessage").toInt();
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    using Args = std::vector<std::pair<std::string, Variant>>;
    const auto send = [](const char* from) {
        return Args{{"@PEid", Variant(from)}, {"@REid", Variant("00003")}, {"@Data", Variant("开会")}};
    };
    const auto read = [](const char* kind, const char* who) {
        return Args{{"@Kind", Variant(kind)}, {"@Eid", Variant(who)}, {"@PREid", Variant("00002")}};
    };
    const auto modify = [message](const char* kind) {
        return Args{{"@cKind", Variant(kind)}, {"@Eid", Variant("00003")}, {"@Id", Variant(message)}};
    };
    struct Case {
        const char* what;
        const char* proc;
        Args args;
    };
    const std::vector<Case> cases = {
        {"send as another", "d_WriteShortMessage", send("00002")},
        {"read another's new messages", "d_GetShortMessages", read("G", "00003")},
        {"read another's conversation", "d_GetShortMessages", read("H", "00003")},
        {"read all another sent and received", "d_GetShortMessages", read("A", "00002")},
        {"count another's new messages", "d_HasNewMessages", {{"@Eid", Variant("00003")}, {"@MsgNum", Variant(0)}}},
        {"mark another's message read", "d_ModifyShortMsg", modify("R")},
        {"delete another's message", "d_ModifyShortMsg", modify("D")},
    };
    const auto messages = [this] {
        std::string f;
        for (const auto& row : Query("select * from d_ShortMessage order by Id").rows)
            for (const auto& v : row)
                f += (v.isEmptyOrNull() ? std::string("null") : v.toString()) + "|";
        return f;
    };
    const std::string before = messages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant out;
        EXPECT_NE(errorOf([&] { d.Call(DISPID_ExecuteProc, {Variant(c.proc), ProcParams(c.args), ByRef(out)}); })
                      .find("只能以登录的操作员本人的名义"),
                  std::string::npos);
    }
    // The message window's own text, naming another sender.
    EXPECT_NE(errorOf([&] {
                  d.Call(DISPID_ExecuteSQL, {Variant(" EXEC d_WriteShortMessage @PEid='00002', @REid='00003', @Data='开会',"
                                                     " @Kind='', @Status=0, @FileId=0\n")});
              }).find("只能以登录的操作员本人的名义"),
              std::string::npos);
    // Nor does a text of his own read, change or add a message.
    {
        auto active = clerk->Activate();
        TClientDataSet ds;
        ASSERT_TRUE(DmOpenSQL("select PEid, Data from d_ShortMessage", &ds));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            EXPECT_TRUE(ds.Fields(0)->AsVariant().isEmptyOrNull());
            EXPECT_TRUE(ds.Fields(1)->AsVariant().isEmptyOrNull());
        }
        EXPECT_FALSE(DmOpenSQL("select Data from d_ShortMessage where Data = '私事'", &ds));
    }
    for (const char* text : {"update d_ShortMessage set RDeleted = 1",
                             "insert into d_ShortMessage (PEid, REid, SendTime, Data)"
                             " values ('00002', '00003', '2026-03-05 11:00:00', '开会')"})
        EXPECT_NE(errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant(text)}); }).find("d_ShortMessage"), std::string::npos)
            << text;
    EXPECT_EQ(messages(), before);

    // In his own name he sends, by a call and by the window's text, and
    // reads his conversation.
    Variant out;
    EXPECT_EQ(errorOf([&] { d.Call(DISPID_ExecuteProc, {"d_WriteShortMessage", ProcParams(send("00004")), ByRef(out)}); }),
              "");
    EXPECT_EQ(errorOf([&] {
                  d.Call(DISPID_ExecuteSQL, {Variant(" EXEC d_WriteShortMessage @PEid='00004', @REid='00003', @Data='散会',"
                                                     " @Kind='', @Status=0, @FileId=0\n")});
              }),
              "");
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where PEid = '00004' and REid = '00003'").toInt(), 2);
    EXPECT_EQ(errorOf([&] {
                  Variant o;
                  d.Call(DISPID_OpenProc, {"d_GetShortMessages", ProcParams(read("A", "00004"))});
              }),
              "");
}

} // namespace rights_test

namespace rights_test {

// A draft is written by a text of its maker, of an approver of its bill
// type or of one who may change others' drafts; another clerk holding the
// bill's function neither changes, deletes nor adds to it, its lines
// included, nor takes it over by naming himself its maker.
TEST_F(Rights, AnotherMakersDraftIsNotWrittenByAText)
{
    const std::string draft = std::to_string(draftOfOther);
    const std::vector<std::string> texts = {
        "update d_Bilndx set Summary = 'mine' where BilId = " + draft,
        "update d_Bilndx set InputId = '00001' where BilId = " + draft,
        "update d_BakDly set Num = 9 where Bilid = " + draft,
        "insert into d_BakDly (Bilid, BilType, Gid, Sid, Num) values (" + draft + ", 12, '0000100001', '00001', 9)",
        "delete from d_BakDly where Bilid = " + draft,
        "delete from d_Bilndx where BilId = " + draft,
    };
    auto clerk = OpenWorkstation("00001");
    const auto run = [](Workstation& w, const std::string& text) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(text)}); });
    };
    const std::string before = fingerprint(*this);
    for (const std::string& text : texts)
        EXPECT_NE(run(*clerk, text).find("【允许修改他人草稿】"), std::string::npos) << text;
    EXPECT_TRUE(fingerprint(*this) == before);
    // His own draft he writes as he likes.
    Exec(saleTitle(12, "0000200001", "00001", "XS-OWN"));
    const std::string own = Scalar("select max(BilId) from d_Bilndx").toString();
    EXPECT_EQ(run(*clerk, "update d_Bilndx set Summary = 'mine' where BilId = " + own), "");
    EXPECT_EQ(run(*clerk, "insert into d_BakDly (Bilid, BilType, Gid, Sid, Num) values (" + own +
                              ", 12, '0000100001', '00001', 1)"),
              "");
    // As an approver of sales he signs 李娜's draft; its maker writes it too.
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (12, 2, '00001')");
    EXPECT_EQ(run(*clerk, "update d_Bilndx set InputId1 = '00001' where BilId = " + draft), "");
    Exec("delete from d_Bilcheck");
    auto maker = OpenWorkstation("00002");
    EXPECT_EQ(run(*maker, "update d_BakDly set Num = 2 where Bilid = " + draft), "");
    EXPECT_EQ(Scalar("select Num from d_BakDly where Bilid = " + draft).toInt(), 2);
}

} // namespace rights_test

namespace rights_test {

// Rows a workstation inserts through the query provider (as the attachment
// and contact windows store theirs) are held to what its texts may write:
// no line added to another maker's draft. Nor is a bank opening written,
// by a text or through the provider, once the cashier's books are started
// (before, the window's own text writes it), nor a cash opening ever (its
// window calls the procedure).
TEST_F(Rights, RowsAppliedThroughTheProviderKeepTheGuardsOfTexts)
{
    AddOperatorOfOwnGroup("出纳");
    GrantOwnGroup("'销售单', '银行期初录入'");
    auto clerk = OpenWorkstation("00004");
    const auto apply = [&clerk](const std::string& query, const std::vector<std::pair<const char*, Variant>>& values) {
        return applyRow(*clerk, query, values);
    };
    const auto text = [&clerk](const std::string& sql) {
        return errorOf([&] { clerk->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const std::string openingText = "Delete  from  d_cn_CashInit where type<>0  and  Bid='0000100004'"
                                    " Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'0000100004',700,0)"
                                    " Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(2,'0000100004',700,0)";
    ASSERT_EQ(text(openingText), "");
    // The cash openings are their own window's, which checks the account.
    EXPECT_NE(text("insert into d_cn_CashInit (type, Bid, Debit, Lend) values (0, '0000100004', 999, 0)").find("【现金期初录入】"),
              std::string::npos);
    EXPECT_NE(text("update d_cn_CashInit set type = 0").find("【现金期初录入】"), std::string::npos);
    Exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
    const auto books = [this] { return fingerprint(*this) + rowsText(*this, "select * from d_cn_CashInit order by Type, Bid"); };
    const std::string before = books();
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } cases[] = {
        {"a line of another maker's draft",
         apply("select Bilid, BilType, Gid, Sid, Num from d_BakDly where 1=0",
               {{"Bilid", Variant(draftOfOther)}, {"BilType", Variant(12)}, {"Gid", Variant("0000100001")},
                {"Sid", Variant("00001")}, {"Num", Variant(9)}}),
         "【允许修改他人草稿】"},
        {"a bank opening through the provider",
         apply("select type, Bid, Debit, Lend from d_cn_CashInit where 1=0",
               {{"type", Variant(1)}, {"Bid", Variant("0000100004")}, {"Debit", Variant(1000.0)}, {"Lend", Variant(0.0)}}),
         "出纳账已启用"},
        {"the bank openings by the window's text", text(openingText), "出纳账已启用"},
        {"a bank opening changed by a text", text("update d_cn_CashInit set Debit = 1 where type = 2"), "出纳账已启用"},
        {"the openings deleted by a text", text("delete from d_cn_CashInit"), "出纳账已启用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.error.find(c.refusal), std::string::npos) << c.error;
    }
    EXPECT_EQ(books(), before);
}

} // namespace rights_test

namespace rights_test {

// A message's attachment is read by the sender and the receiver of its
// message alone, through the server's procedure: another operator neither
// reads it by its number (with a text or the procedure), nor sends it on as
// his own to read it, nor changes, takes over or deletes it with a text.
// What he stores himself is recorded as his, whatever the row names.
TEST_F(Rights, AMessagesAttachmentIsReadBySenderAndReceiverAlone)
{
    AddOperatorOfOwnGroup("门市");
    Exec("insert into d_File (Id, Kind, FileName1, File1) values ('00002', 'Message', '名单.txt', '名单内容')");
    const int file = Scalar("select max(Rec) from d_File").toInt();
    Exec("insert into d_ShortMessage (PEid, REid, SendTime, Data, FileId) values ('00002', '00003', '2026-03-05 10:00:00',"
         " '名单', " + std::to_string(file) + ")");
    // One stored before its storer was recorded.
    Exec("insert into d_File (Id, Kind, FileName1, File1) values ('', 'Message', '旧.txt', '旧内容')");
    const std::string unowned = Scalar("select max(Rec) from d_File").toString();
    Exec("insert into d_ShortMessage (PEid, REid, SendTime, Data, FileId) values ('00002', '00003', '2026-03-04 10:00:00',"
         " '旧', " + unowned + ")");
    Exec("insert into d_File (Id, Kind, FileName1, File1) values ('00001', 'd_Employee', '合同.txt', '合同内容')");
    const int employeeFile = Scalar("select max(Rec) from d_File").toInt();
    const auto readFile = [](Workstation& w, const std::string& eid, int rec) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_GetFile;1", {"@Eid", "@Rec"}, {Variant(eid), Variant(rec)}, &ds);
        if (ds.IsEmpty())
            return std::string("none");
        const Bytes b = ds.FieldByName("File1")->AsBytes();
        return std::string(b.begin(), b.end());
    };
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    const auto text = [&d](const std::string& sql) { return errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant(sql)}); }); };
    const auto stored = [this] { return rowsText(*this, "select * from d_File") + rowsText(*this, "select * from d_ShortMessage"); };
    const std::string before = stored();
    {
        auto active = clerk->Activate();
        TClientDataSet ds;
        ASSERT_TRUE(DmOpenSQL("select File1 from d_File where Rec = " + std::to_string(file), &ds));
        EXPECT_TRUE(ds.Fields(0)->AsVariant().isEmptyOrNull());
    }
    EXPECT_EQ(readFile(*clerk, "00004", file), "none");
    const std::string rec = std::to_string(file);
    const struct {
        const char* what;
        std::string error;
        const char* refusal;
    } refused[] = {
        {"read it in the receiver's name", errorOf([&] { readFile(*clerk, "00003", file); }), "只能以登录的操作员本人的名义"},
        {"send it on to himself",
         text(" EXEC d_WriteShortMessage @PEid='00004', @REid='00004', @Data='x', @Kind='', @Status=0, @FileId=" + rec),
         "只能发送本人保存的附件"},
        {"send on one another sent before",
         text(" EXEC d_WriteShortMessage @PEid='00004', @REid='00004', @Data='x', @Kind='', @Status=0, @FileId=" + unowned),
         "只能发送本人保存的附件"},
        {"change its content", text("update d_File set File1 = 'x' where Rec = " + rec), "短消息的附件"},
        {"take it over", text("update d_File set Id = '00004' where Rec = " + rec), "短消息的附件"},
        // (Refused by whichever guard comes first: the attachment's, or the
        // employees' files', which the clerk does not hold.)
        {"turn it into a record's file", text("update d_File set Kind = 'd_Employee' where Rec = " + rec), "。"},
        {"delete it", text("delete from d_File where Rec = " + rec), "短消息的附件"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(r.error.find(r.refusal), std::string::npos) << r.error;
    }
    EXPECT_TRUE(stored() == before);

    // The sender and the receiver read it; a base record's file is read by
    // who holds the record's list, which the clerk does not.
    auto sender = OpenWorkstation("00002");
    auto receiver = OpenWorkstation("00003");
    EXPECT_EQ(readFile(*sender, "00002", file), "名单内容");
    EXPECT_EQ(readFile(*receiver, "00003", file), "名单内容");
    ExpectRefusedFor(errorOf([&] { readFile(*clerk, "00004", employeeFile); }), "职员");

    // What he stores is his, and he sends it.
    ASSERT_EQ(applyRow(*clerk, "select Id, Kind, Topic, FileName1, File1 from d_File where Rec = 0",
                       {{"Id", Variant("00002")}, {"Kind", Variant("Message")}, {"Topic", Variant("")},
                        {"FileName1", Variant("mine.txt")}, {"File1", Variant(Bytes{1, 2})}}),
              "");
    const std::string mine = Scalar("select max(Rec) from d_File").toString();
    EXPECT_EQ(Scalar("select Id from d_File where Rec = " + mine).toString(), "00004");
    EXPECT_EQ(readFile(*clerk, "00004", std::stoi(mine)), "\x01\x02");
    // Stored as the bytes they are, though his texts read the column as Null.
    EXPECT_EQ(Scalar("select typeof(File1) from d_File where Rec = " + mine).toString(), "blob");
    EXPECT_EQ(text(" EXEC d_WriteShortMessage @PEid='00004', @REid='00003', @Data='x', @Kind='', @Status=0, @FileId=" + mine),
              "");
}

} // namespace rights_test

namespace rights_test {

// The files of a base record are written by who holds the function of its
// list, by a text or through the provider as the attachment window stores
// them.
TEST_F(Rights, ARecordsFilesAreWrittenByWhoHoldsItsList)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'部门'");
    Exec("insert into d_File (Id, Kind, FileName1, File1) values ('00001', 'd_Employee', '合同.txt', '合同内容')");
    const std::string employeeFile = Scalar("select max(Rec) from d_File").toString();
    Exec("insert into d_File (Id, Kind, FileName1, File1) values ('00001', 'd_Department', '章程.txt', '章程')");
    const std::string departmentFile = Scalar("select max(Rec) from d_File").toString();
    auto clerk = OpenWorkstation("00004");
    const auto text = [&clerk](const std::string& sql) {
        return errorOf([&] { clerk->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto store = [&clerk](const char* kind) {
        return applyRow(*clerk, "select Id, Kind, Topic, FileName1, File1 from d_File where Rec = 0",
                        {{"Id", Variant("00001")}, {"Kind", Variant(kind)}, {"Topic", Variant("")},
                         {"FileName1", Variant("x.txt")}, {"File1", Variant(Bytes{1})}});
    };
    const auto files = [this] { return rowsText(*this, "select * from d_File order by Rec"); };
    const std::string before = files();
    const struct {
        const char* what;
        std::string error;
    } refused[] = {
        {"delete an employee's file", text("delete from d_File where Rec = " + employeeFile)},
        {"delete every file of a kind", text("delete from d_File where Kind = 'd_Employee'")},
        {"change an employee's file", text("update d_File set Topic = 'x' where Rec = " + employeeFile)},
        {"move a file of his to an employee", text("update d_File set Kind = 'd_Employee' where Rec = " + departmentFile)},
        {"add an employee's file by a text",
         text("insert into d_File (Id, Kind, FileName1) values ('00001', 'd_Employee', 'x.txt')")},
        {"store an employee's file", store("d_Employee")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        ExpectRefusedFor(r.error, "职员");
    }
    EXPECT_TRUE(files() == before);
    // A department's files he keeps.
    EXPECT_EQ(store("d_Department"), "");
    EXPECT_EQ(text("delete from d_File where Rec = " + departmentFile), "");
    EXPECT_EQ(Scalar("select count(*) from d_File where Kind = 'd_Department'").toInt(), 1);
}

} // namespace rights_test

namespace rights_test {

// The draft list deletes a draft as its bill window changes it: a clerk
// deletes his own, not another maker's, by the list's call or named in a
// text; an approver of its bill type deletes it.
TEST_F(Rights, AnotherMakersDraftIsNotDeletedFromTheDraftList)
{
    auto clerk = OpenWorkstation("00001");
    TDispatch d = clerk->Dm().AppServerDisp;
    const auto remove = [&d](int id) {
        return errorOf([&] {
            Variant out;
            if (d.Call(DISPID_ExecuteProc, {"d_Jxc_DelDraft;1", ProcParams({{"@BilID", Variant(id)}}), ByRef(out)}).toInt() != 0)
                throw Exception("not deleted");
        });
    };
    const std::string before = fingerprint(*this);
    ExpectRefusedFor(remove(draftOfOther), "允许修改他人草稿");
    ExpectRefusedFor(errorOf([&] {
                         d.Call(DISPID_ExecuteSQL, {Variant("EXEC d_Jxc_DelDraft @BilID=" + std::to_string(draftOfOther))});
                     }),
                     "允许修改他人草稿");
    EXPECT_TRUE(fingerprint(*this) == before);
    Exec(saleTitle(12, "0000200001", "00001", "XS-OWN"));
    const int own = Scalar("select max(BilId) from d_Bilndx").toInt();
    EXPECT_EQ(remove(own), "");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (12, 2, '00001')");
    EXPECT_EQ(remove(draftOfOther), "");
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId in (" + std::to_string(own) + ", " +
                     std::to_string(draftOfOther) + ")")
                  .toInt(),
              0);
}

} // namespace rights_test

namespace rights_test {

// The rules for duplicate base records are read by every window and
// written by their own: an operator without 基本信息规则设置 changes none,
// by a call or by the text the rules window sends; one with it does.
TEST_F(Rights, TheDuplicateRulesAreWrittenByTheirWindowAlone)
{
    AddOperatorOfOwnGroup("门市");
    auto clerk = OpenWorkstation("00004");
    TDispatch d = clerk->Dm().AppServerDisp;
    // A rule other than the one the set holds.
    const int rule = (Scalar("select coalesce(max(Kind), 0) from d_BasicConfig where sNo = 1").toInt() + 1) % 3;
    const auto call = [&d, rule](const char* mode) {
        return errorOf([&] {
            d.Call(DISPID_OpenProc,
                   {"d_GetBasicConfig;1",
                    ProcParams({{"@cPubLib", Variant("1")}, {"@cMode", Variant(mode)}, {"@lMode", Variant(rule)}})});
        });
    };
    const auto text = [&d, rule] {
        return errorOf([&] {
            d.Call(DISPID_ExecuteSQL,
                   {Variant(" EXEC d_GetBasicConfig @cPubLib='1', @cMode='W', @lMode=" + std::to_string(rule) + "\n")});
        });
    };
    const std::string before = rowsText(*this, "select * from d_BasicConfig order by sNo");
    ExpectRefusedFor(call("W"), "基本信息规则设置");
    ExpectRefusedFor(call("w"), "基本信息规则设置");
    ExpectRefusedFor(text(), "基本信息规则设置");
    EXPECT_EQ(rowsText(*this, "select * from d_BasicConfig order by sNo"), before);
    EXPECT_EQ(call("R"), "");
    GrantOwnGroup("'基本信息规则设置'");
    // (Rights written on the file hold for the connections opened after.)
    auto keeper = OpenWorkstation("00004");
    d = keeper->Dm().AppServerDisp;
    EXPECT_EQ(text(), "");
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo = 1").toInt(), rule);
}

} // namespace rights_test

namespace rights_test {

// Each settings table is written by the window that keeps it: an operator
// given only 单据格式配置 (or only 单据审核设置) lays out the bills, but by
// a text of his own he neither switches the options (unique bill numbers
// off), nor moves the number counters, nor lets account codes repeat (the
// rules' procedure alone writes them, for the administrator too); an
// operator holding 单据编号设置 switches the numbering and resets the
// counters, but lays out no bill.
TEST_F(Rights, EachSettingsTableIsWrittenByItsOwnWindow)
{
    AddOperatorOfOwnGroup("单据格式");
    Exec("insert into d_billdaynumber (BilType, NumDate, MaxNo) values (2, '2026-03-05', 4)");
    Exec("insert into d_billmonthnumber (BilType, NumMonth, MaxNo) values (2, '2026-03', 4)");
    const auto text = [](TDispatch& d, const std::string& sql) {
        return errorOf([&] { d.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const std::string layout = "update d_BilColumn set visible = 0 where Biltype = 2 and ColumnNo = 3";
    struct Write {
        const char* what;
        std::string sql;
        std::string refusal;
    };
    const Write writes[] = {
        {"switch off unique bill numbers", "update d_SystemCon set Stats = 0 where ConId = 48", "没有【用户配置】的权限。"},
        {"let account codes repeat", "update d_BasicConfig set Kind = 1 where sNo = 0", "数据表【d_BasicConfig】只能由服务器的过程改写"},
        {"move a day's counter", "update d_billdaynumber set MaxNo = 0", "没有【单据编号设置】的权限。"},
        {"move a month's counter", "update d_billmonthnumber set MaxNo = 0", "没有【单据编号设置】的权限。"},
    };
    const auto settings = [this] {
        return rowsText(*this, "select ConId, Stats from d_SystemCon order by ConId") +
               rowsText(*this, "select sNo, Kind from d_BasicConfig order by sNo") +
               rowsText(*this, "select MaxNo from d_billdaynumber") + rowsText(*this, "select MaxNo from d_billmonthnumber");
    };
    for (const char* own : {"'单据格式配置'", "'单据审核设置'"}) {
        SCOPED_TRACE(own);
        GrantOwnGroup(own);
        auto keeper = OpenWorkstation("00004");
        TDispatch d = keeper->Dm().AppServerDisp;
        const std::string before = settings();
        for (const Write& w : writes) {
            const std::string error = text(d, w.sql);
            EXPECT_NE(error.find(w.refusal), std::string::npos) << w.what << ": " << error;
        }
        EXPECT_EQ(settings(), before);
        if (std::string(own) == "'单据格式配置'")
            EXPECT_EQ(text(d, layout), "");
    }
    GrantOwnGroup("'单据编号设置'");
    auto numbering = OpenWorkstation("00004");
    TDispatch d = numbering->Dm().AppServerDisp;
    EXPECT_EQ(text(d, "update d_SystemCon  set [stats] = 0 where conid = 48\n"
                      "Update d_billdaynumber Set MaxNo = 0\nUpdate d_billmonthnumber Set MaxNo = 0"),
              "");
    EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId = 48").toInt(), 0);
    EXPECT_EQ(Scalar("select max(MaxNo) from d_billdaynumber").toInt(), 0);
    ExpectRefusedFor(text(d, layout), "单据格式配置");
    auto admin = OpenWorkstation("00000", "boss");
    d = admin->Dm().AppServerDisp;
    EXPECT_NE(text(d, writes[1].sql).find(writes[1].refusal), std::string::npos);
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo = 0").toInt(), 0);
}

} // namespace rights_test

namespace rights_test {

// A saved order is changed by the server alone: the posts of the bills made
// from it, and the order query's deletion and forced completion, which
// refuse an order goods were delivered against. A clerk holding the sales
// orders (whose functions let his texts write the bill tables) neither
// deletes the purchase order received in full, nor reopens, ends, changes
// or adds to an order by a text of his own; the administrator's text is
// held alike. His order saves and he ends it through the order query.
TEST_F(Rights, ASavedOrderIsChangedByTheServerAlone)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单', '销售订单', '销售订单查询'");
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto orders = [this] {
        return rowsText(*this, "select * from d_Order order by BilId") + "#" +
               rowsText(*this, "select * from d_OrderDetail order by Rec");
    };
    const std::string before = orders();
    const auto text = [](Workstation& w, const std::string& sql) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const struct {
        const char* what;
        Workstation* by;
        std::string sql;
    } refused[] = {
        {"delete the purchase order received in full", clerk.get(), "delete from d_Order where BilId = 1"},
        {"delete its lines", clerk.get(), "delete from d_OrderDetail where BilId = 1"},
        {"reopen it", clerk.get(), "update d_OrderDetail set toNum = 0 where BilId = 1"},
        {"end the sales order", clerk.get(), "update d_Order set orderover = 1, userover = 1 where BilId = 2"},
        {"order more on it", clerk.get(), "update d_OrderDetail set Num = 100, Amount = 445000 where BilId = 2"},
        {"add a line to the purchase order", clerk.get(),
         "insert into d_OrderDetail (BilId, Biltype, Gid, Num, toNum) values (1, 1, '0000100003', 5, 0)"},
        {"add a line delivered already", clerk.get(),
         "insert into d_OrderDetail (BilId, Biltype, Gid, Num, toNum) values (2, 11, '0000100003', 5, 5)"},
        {"the administrator deletes the purchase order", admin.get(), "delete from d_Order where BilId = 1"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(text(*r.by, r.sql).find("已保存的订单只能由服务器的过程改写"), std::string::npos);
    }
    EXPECT_EQ(orders(), before);

    // His own order: saved by its text, lines and all, and ended through the
    // order query.
    Variant out;
    const std::string order = "Insert InTo d_Order (BilType, Date, Number, Uid, Eid, Sid, period, InputId, draft) "
                              "Values (11, '2026-03-05', 'XD-MINE', '0000200001', '00004', '00001', 3, '00004', 2)";
    const std::string lines = "insert into d_OrderDetail (BilId, BilType, Date, Gid, Sid, Num, Price, Amount) "
                              "values (#Bilid#, 11, '2026-03-05', '0000100001', '00001', 2, 10, 20) "
                              "insert into d_OrderDetail (BilId, BilType, Date, Gid, Sid, Num, Price, Amount) "
                              "values (#Bilid#, 11, '2026-03-05', '0000100003', '00001', 3, 10, 30)";
    EXPECT_EQ(clerk->Dm().AppServerDisp.Call(DISPID_SaveBil, {order, lines, "O", 0, ByRef(out)}), Variant(2));
    const int mine = Scalar("select BilId from d_Order where Number = 'XD-MINE'").toInt();
    ASSERT_GT(mine, 2);
    EXPECT_EQ(Scalar("select count(*) from d_OrderDetail where BilId = " + std::to_string(mine)).toInt(), 2);
    EXPECT_EQ(errorOf([&] {
                  clerk->Dm().AppServerDisp.Call(
                      DISPID_ExecuteProc,
                      {"d_Jxc_OrderDo;1", ProcParams({{"@BilId", Variant(mine)}, {"@ckind", Variant("O")}}), ByRef(out)});
              }),
              "");
    EXPECT_NE(Scalar("select userover from d_Order where BilId = " + std::to_string(mine)).toInt(), 0);
}

// The order window saves with its 保存 button alone, which it shows with the
// save detail (保存单据) of the order's function: a clerk given 销售订单
// without that detail saves no order by calling the save himself; given
// it, he does.
TEST_F(Rights, AnOrderIsSavedWithTheSaveDetailOfItsFunction)
{
    AddOperatorOfOwnGroup("门市");
    std::string noSave(51, '1');
    noSave[SaveBillDetail] = '0';
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 60, ModuleNo, '" + noSave +
         "' from d_MenuList where OnClick = '销售订单'");
    ASSERT_EQ(Scalar("select count(*) from d_Right where GroupId = 60").toInt(), 1);
    const std::string order = "Insert InTo d_Order (BilType, Date, Number, Uid, Eid, Sid, period, InputId, draft) "
                              "Values (11, '2026-03-05', 'XD-NOSAVE', '0000200001', '00004', '00001', 3, '00004', 2)";
    const std::string line = "insert into d_OrderDetail (BilId, BilType, Date, Gid, Sid, Num, Price, Amount) "
                             "values (#Bilid#, 11, '2026-03-05', '0000100001', '00001', 2, 10, 20)";
    const auto save = [&](Workstation& w) {
        Variant out;
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_SaveBil, {order, line, "O", 0, ByRef(out)}); });
    };
    {
        auto clerk = OpenWorkstation("00004");
        ExpectRefusedFor(save(*clerk), "销售订单");
        EXPECT_EQ(Scalar("select count(*) from d_Order where Number = 'XD-NOSAVE'").toInt(), 0);
    }
    Exec("update d_Right set Detail = '" + std::string(51, '1') + "' where GroupId = 60");
    auto clerk = OpenWorkstation("00004");
    EXPECT_EQ(save(*clerk), "");
    EXPECT_EQ(Scalar("select count(*) from d_Order where Number = 'XD-NOSAVE'").toInt(), 1);
}

// The source-bill picker of the bill windows lists the orders and bills of
// the type a window takes its lines from (选单) or of its own (单据查找):
// an accountant holding no bill function reads neither the purchase orders
// nor a sale's lines (their prices and costs) through it, and the clerk who
// makes purchases reads the purchase orders, but not a sale's lines by
// naming the sale as an order or a purchase.
TEST_F(Rights, ThePickerListsTheBillsOfTheWindowsTheOperatorHolds)
{
    const long long sale = Scalar("select min(BilId) from d_Bilndx where Draft = 2 and BilType = 12").toInt64();
    ASSERT_GT(sale, 0);
    const auto picker = [](Workstation& w, int type, const char* mode, long long bil, int* rows = nullptr) {
        const auto args = ProcParams({{"@Biltype", Variant(type)}, {"@cMode", Variant(mode)}, {"@BilID", Variant(bil)},
                                      {"@cKind", Variant("S")}, {"@DispAll", Variant(1)}});
        const std::string error = errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_OpenProc, {"d_SelectBil;1", args}); });
        if (error.empty() && rows) {
            auto active = w.Activate();
            TClientDataSet ds;
            DmOpenProc("d_SelectBil;1", {"@Biltype", "@cMode", "@BilID", "@cKind", "@DispAll"},
                       {Variant(type), Variant(mode), Variant(bil), Variant("S"), Variant(1)}, &ds);
            *rows = ds.Active() ? ds.RecordCount() : -1;
        }
        return error;
    };
    AddOperatorOfOwnGroup("账务");
    GrantOwnGroup("'凭证录入', '总分类账'");
    {
        auto accountant = OpenWorkstation("00004");
        ExpectRefusedFor(picker(*accountant, 1, "T", 0), "进货订单");
        ExpectRefusedFor(picker(*accountant, 1, "", 1), "进货订单");
        ExpectRefusedFor(picker(*accountant, 12, "", sale), "销售单");
    }
    GrantOwnGroup("'进货单'");
    auto clerk = OpenWorkstation("00004");
    int rows = -1;
    EXPECT_EQ(picker(*clerk, 1, "T", 0, &rows), "");
    EXPECT_EQ(rows, 1);   // the demo's purchase order
    EXPECT_EQ(picker(*clerk, 1, "", 1, &rows), "");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(picker(*clerk, 2, "T", 0, &rows), "");   // the purchases, for his 单据查找
    ExpectRefusedFor(picker(*clerk, 12, "", sale), "销售单");
    ExpectRefusedFor(picker(*clerk, 11, "", 2), "销售订单");
    // The sale named as a purchase gives none of its lines.
    EXPECT_EQ(picker(*clerk, 2, "", sale, &rows), "");
    EXPECT_EQ(rows, 0);
}

// The one opening window serves three functions by its kind: 期初应收账款
// writes the clients' openings, 期初应付账款 the suppliers', 期初会计科目
// the accounts'. Each kind needs its own function, reading as writing;
// holding one of them reaches neither of the others.
TEST_F(Rights, EachKindOfOpeningNeedsItsOwnFunction)
{
    // Back in the opening state, so that an allowed write is stored.
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const std::string client =
        Scalar("select min(Id) from d_Utype where SonNum = 0 and IsClient = 1 and deleted = 0").toString();
    const std::string supplier =
        Scalar("select min(Id) from d_Utype where SonNum = 0 and IsClient = 0 and deleted = 0").toString();
    const std::string account = Scalar("select min(Id) from d_Bursary where SonNum = 0 and DC = 'D' and Id like '00001%'"
                                       " and Id not in ('0000100001', '0000100005')")
                                    .toString();
    ASSERT_FALSE(client.empty() || supplier.empty() || account.empty());
    AddOperatorOfOwnGroup("期初");
    const auto opening = [](Workstation& w, const std::string& id, const char* rw, const char* kind, double amount) {
        const std::string expand = std::string(rw) == "W" ? "F" : "T";
        return callProc(w, "d_iniModifyAccount;1",
                        {{"@szid", Variant(id)}, {"@szRW", Variant(rw)}, {"@szAccount", Variant(kind)},
                         {"@szRowExpand", Variant(expand)}, {"@szDirection", Variant("D")},
                         {"@szAmount", Variant(amount)}});
    };
    struct Case {
        const char* what;
        std::string id;
        const char* rw;
        const char* kind;
        const char* refusal;   // under 期初应收账款 alone
        const char* refusal2;  // under 期初会计科目 alone
    };
    const std::vector<Case> cases = {
        {"read the clients", "", "R", "R", "", "期初应收账款"},
        {"write a client's opening", client, "W", "R", "", "期初应收账款"},
        {"read the suppliers", "", "R", "P", "期初应付账款", "期初应付账款"},
        {"write a supplier's opening", supplier, "W", "P", "期初应付账款", "期初应付账款"},
        {"read the accounts", "", "R", "A", "期初会计科目", ""},
        {"write an account's opening", account, "W", "A", "期初会计科目", ""},
    };
    GrantOwnGroup("'期初应收账款'");
    {
        auto clerk = OpenWorkstation("00004");
        const std::string supplierBefore = rowsText(*this, "select YFamount00 from d_Utype where Id = '" + supplier + "'");
        const std::string accountBefore = rowsText(*this, "select DebitYe0, LendYe0 from d_Bursary where Id = '" + account + "'");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("期初应收账款: ") + c.what);
            ExpectRefusedFor(opening(*clerk, c.id, c.rw, c.kind, 321.5), c.refusal);
        }
        // Only the client's opening moved.
        EXPECT_DOUBLE_EQ(Scalar("select YSamount00 from d_Utype where Id = '" + client + "'").toDouble(), 321.5);
        EXPECT_EQ(rowsText(*this, "select YFamount00 from d_Utype where Id = '" + supplier + "'"), supplierBefore);
        EXPECT_EQ(rowsText(*this, "select DebitYe0, LendYe0 from d_Bursary where Id = '" + account + "'"), accountBefore);
    }
    GrantOwnGroup("'期初会计科目'");
    {
        auto keeper = OpenWorkstation("00004");
        const std::string before = rowsText(*this, "select Id, YSamount00, YFamount00 from d_Utype order by Id");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("期初会计科目: ") + c.what);
            ExpectRefusedFor(opening(*keeper, c.id, c.rw, c.kind, 654.25), c.refusal2);
        }
        EXPECT_EQ(rowsText(*this, "select Id, YSamount00, YFamount00 from d_Utype order by Id"), before);
        EXPECT_DOUBLE_EQ(Scalar("select DebitYe0 - LendYe0 from d_Bursary where Id = '" + account + "'").toDouble(), 654.25);
    }
}

} // namespace rights_test

namespace rights_test {

// The cash-flow statement's reader reads the items and the data of the
// months before the start, as the statement does; the items are written by
// 现金流量代码设置 and those months by 现金流量初始数据 alone.
TEST_F(Rights, TheCashFlowItemsAndOpeningsAreWrittenByTheirWindowsAlone)
{
    const long long item = Scalar("select min(ID) from d_CN_MoneyType where deleted = 0").toInt64();
    const std::string code = Scalar("select PerSonCode from d_CN_MoneyType where ID = " + std::to_string(item)).toString();
    AddOperatorOfOwnGroup("报表");
    GrantOwnGroup("'现金流量表'");
    auto reader = OpenWorkstation("00004");
    ProcArgs months = {{"@szMode", Variant("R")}, {"@szID", Variant(std::to_string(item))}};
    for (int m = 1; m <= 12; ++m) {
        months.push_back({"@szInAmount" + std::to_string(m), Variant(m == 2 ? 1234.56 : 0.0)});
        months.push_back({"@szOutAmount" + std::to_string(m), Variant(0.0)});
    }
    const auto itemArgs = [&](const char* mode, const std::string& id, const std::string& itemCode) -> ProcArgs {
        return {{"@szMode", Variant(mode)}, {"@szID", Variant(id)}, {"@szPerSonCode", Variant(itemCode)},
                {"@szName", Variant("其他现金流入")}, {"@szDirection", Variant("+")}};
    };
    const auto stored = [this] {
        return rowsText(*this, "select ID, PerSonCode, Name, Direction, deleted from d_CN_MoneyType order by ID") +
               rowsText(*this, "select * from d_CN_MoneyInit order by TypeID, period");
    };
    const std::string before = stored();
    struct Case {
        const char* what;
        const char* proc;
        ProcArgs args;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"read the items", "d_cn_CashFlux;1", itemArgs("S", "", ""), ""},
        {"add an item", "d_cn_CashFlux;1", itemArgs("A", "", "99"), "现金流量代码设置"},
        {"rename an item", "d_cn_CashFlux;1", itemArgs("R", std::to_string(item), code), "现金流量代码设置"},
        {"delete an item", "d_cn_CashFlux;1", itemArgs("D", std::to_string(item), code), "现金流量代码设置"},
        {"read the months before the start", "d_cn_RCashInit;1", {{"@szMode", Variant("S")}, {"@szID", Variant("")}}, ""},
        {"write the months before the start", "d_cn_RCashInit;1", months, "现金流量初始数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusedFor(callProc(*reader, c.proc, c.args), c.refusal);
    }
    EXPECT_EQ(stored(), before);
    // Given the window, its keeper stores February's inflow.
    GrantOwnGroup("'现金流量初始数据'");
    auto keeper = OpenWorkstation("00004");
    EXPECT_EQ(callProc(*keeper, "d_cn_RCashInit;1", months), "");
    EXPECT_DOUBLE_EQ(Scalar("select InAmount from d_CN_MoneyInit where period = 2 and TypeID = " + std::to_string(item))
                         .toDouble(),
                     1234.56);
}

// A voucher's cash flow is allocated by the windows that allocate it
// (现金流量数据准备, and the voucher window's 流量): the statement's reader
// and a cashier allocate nothing, neither through the allocation's
// procedure nor with a text on the allocations or the items, so the
// statement shows what the allocation made of the vouchers.
TEST_F(Rights, TheCashFlowIsAllocatedByTheWindowsThatAllocateIt)
{
    const long long bil =
        Scalar("select min(b.BilId) from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId where b.draft = 2"
               " and a.BId = '0000100003' and abs((select sum(x.debit - x.lend) from d_cw_Account x where x.BilId = b.BilId"
               " and x.BId in ('0000100003', '0000100004'))) >= 0.005")   // one moving money (not the till's refill)
            .toInt64();
    ASSERT_GT(bil, 0);
    AddOperatorOfOwnGroup("报表");
    const auto flux = [bil](const char* mode, double in) -> ProcArgs {
        return {{"@szBilId", Variant(std::to_string(bil))}, {"@szDate", Variant("")}, {"@InAmount", Variant(in)},
                {"@OutAmount", Variant(0.0)}, {"@szTypeId", Variant("3")}, {"@szMode", Variant(mode)}};
    };
    const auto stored = [this] {
        return rowsText(*this, "select * from D_cn_MoneyData order by Rec") +
               rowsText(*this, "select ID, PerSonCode, Name, Direction, deleted from d_CN_MoneyType order by ID");
    };
    const std::string before = stored();
    // The cashier holds none of the cash-flow windows; the other two read
    // the allocations but write none.
    const std::pair<const char*, const char*> holders[] = {
        {"'现金流量表'", "现金流量数据准备"}, {"'现金流量代码设置'", "现金流量数据准备"}, {"'现金日记账'", "现金流量代码设置"}};
    for (const auto& [function, refusal] : holders) {
        SCOPED_TRACE(function);
        GrantOwnGroup(function);
        auto w = OpenWorkstation("00004");
        if (std::string(refusal) == "现金流量数据准备")
            ExpectRefusedFor(callProc(*w, "d_cn_CashDataFlux;1", flux("S", 0)), "");
        ExpectRefusedFor(callProc(*w, "d_cn_CashDataFlux;1", flux("R", 9999)), refusal);
        for (const std::string& sql :
             {"insert into D_cn_MoneyData (TypeID, BilId, period, InAmount, OutAmount) values (3, " + std::to_string(bil) +
                  ", 3, 9999, 0)",
              std::string("update D_cn_MoneyData set InAmount = InAmount + 1000"), std::string("delete from D_cn_MoneyData"),
              std::string("update d_CN_MoneyType set Name = '改名' where ID = 1"),
              std::string("delete from d_CN_MoneyType where ID = 1")}) {
            SCOPED_TRACE(sql);
            EXPECT_NE(errorOf([&] { w->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); })
                          .find("只能由服务器的过程改写"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(stored(), before);
    // The allocation's window and the voucher window allocate.
    double in = 100;
    for (const char* function : {"'现金流量数据准备'", "'凭证录入'"}) {
        SCOPED_TRACE(function);
        GrantOwnGroup(function);
        auto w = OpenWorkstation("00004");
        ExpectRefusedFor(callProc(*w, "d_cn_CashDataFlux;1", flux("S", 0)), "");
        EXPECT_EQ(callProc(*w, "d_cn_CashDataFlux;1", flux("R", in)), "");
        EXPECT_DOUBLE_EQ(Scalar("select InAmount from D_cn_MoneyData where TypeID = 3 and BilId = " + std::to_string(bil))
                             .toDouble(),
                         in);
        in += 100;
    }
}

// A voucher locked for its cash-flow allocation is its holder's: another
// operator neither releases nor takes over his lock with the window's
// text, locks no voucher in another's name, and allocates no voucher
// another holds (the allocation's procedure answers -9 and stores nothing).
// The administrator, held to no one's rows, can still free a lock left.
TEST_F(Rights, AVoucherLockedForItsCashFlowIsItsHoldersAlone)
{
    const std::string bil =
        Scalar("select min(b.BilId) from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId where b.draft = 2"
               " and a.BId = '0000100003' and abs((select sum(x.debit - x.lend) from d_cw_Account x where x.BilId = b.BilId"
               " and x.BId in ('0000100003', '0000100004'))) >= 0.005")   // one moving money (not the till's refill)
            .toString();
    ASSERT_FALSE(bil.empty());
    AddOperatorOfOwnGroup("出纳");
    GrantOwnGroup("'现金流量数据准备'");
    auto clerk = OpenWorkstation("00004");
    auto admin = OpenWorkstation("00000", "boss");
    const auto text = [](Workstation& w, const std::string& sql) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto lock = [&](const std::string& who) {
        return "update d_cw_Bilndx set FlowLock = 1, MoneyflowId = '" + who + "'where BilId like '" + bil + "'";
    };
    const std::string release = "update d_cw_Bilndx set FlowLock = 0, MoneyflowId = ' 'where BilId like '" + bil + "'";
    const auto allocate = [&](Workstation& w, double in) {
        auto active = w.Activate();
        return DmExecuteProc("d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
                             {Variant(bil), Variant(""), Variant(in), Variant(0.0), Variant("3"), Variant("R")});
    };
    const auto holder = [&] {
        return rowsText(*this, "select FlowLock, MoneyflowId from d_CW_Bilndx where BilId = " + bil);
    };
    const auto allocated = [&] { return rowsText(*this, "select * from D_cn_MoneyData where BilId = " + bil); };
    ASSERT_EQ(text(*admin, lock("00000")), "");
    const std::string locked = holder(), before = allocated();
    for (const std::string& sql : {release, lock("00004")}) {
        SCOPED_TRACE(sql);
        EXPECT_NE(text(*clerk, sql).find("该凭证已被其他操作员锁定！"), std::string::npos);
    }
    EXPECT_EQ(allocate(*clerk, 500), -9);
    EXPECT_EQ(holder(), locked);
    EXPECT_EQ(allocated(), before);
    // Released by its holder, the voucher is the clerk's to lock, in his own
    // name only, and then to allocate.
    EXPECT_EQ(text(*admin, release), "");
    EXPECT_NE(text(*clerk, lock("00000")).find("该凭证已被其他操作员锁定！"), std::string::npos);
    EXPECT_EQ(text(*clerk, lock("00004")), "");
    EXPECT_EQ(allocate(*clerk, 500), 0);
    EXPECT_DOUBLE_EQ(Scalar("select InAmount from D_cn_MoneyData where TypeID = 3 and BilId = " + bil).toDouble(), 500);
    EXPECT_EQ(text(*clerk, release), "");
}

} // namespace rights_test

namespace rights_test {

// The keeper of the partner and account lists edits their records with
// texts of his own, but their openings and balances are the books': no text
// of his changes a receivable, a payable or a ledger balance, adds a
// partner or account holding one, or deletes one that holds one.
TEST_F(Rights, TheListsKeeperWritesNoOpeningOrBalanceWithAText)
{
    AddOperatorOfOwnGroup("资料");
    GrantOwnGroup("'客户', '供应商', '会计科目'");
    auto keeper = OpenWorkstation("00004");
    const std::string client =
        Scalar("select min(Id) from d_Utype where SonNum = 0 and IsClient = 1 and YSamount <> 0").toString();
    const std::string account =
        Scalar("select min(Id) from d_Bursary where SonNum = 0 and (DebitYe3 <> 0 or LendYe3 <> 0)").toString();
    ASSERT_FALSE(client.empty() || account.empty());
    const auto text = [&keeper](const std::string& sql) {
        return errorOf([&] { keeper->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto books = [this] {
        return rowsText(*this, "select Id, YSamount00, YFamount00, YSamount, YFamount from d_Utype order by Id") +
               rowsText(*this, "select * from d_Bursary order by Id");
    };
    const std::string before = books();
    const char* const partners = "往来单位的期初和余额只能由服务器的过程改写";
    const char* const ledger = "会计科目的期初和余额只能由服务器的过程改写";
    struct Case {
        std::string sql;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"update d_Utype set YSamount00 = 0, YSamount = 0 where Id = '" + client + "'", partners},
        {"update d_Utype set YFamount = YFamount + 100", partners},
        {"insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, YSamount00, YSamount)"
         " values ('99999', '00000', 0, 'X9', '新客户', 1, 500, 500)",
         partners},
        {"delete from d_Utype where Id = '" + client + "'", partners},
        {"update d_Bursary set DebitYe0 = DebitYe0 + 100 where Id = '" + account + "'", ledger},
        {"update d_Bursary set LendYe3 = 0, DebitYe3 = 0 where Id = '" + account + "'", ledger},
        {"update d_Bursary set DebitLend = 5", ledger},
        {"insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, DC, DebitYe0)"
         " values ('0000199999', '00001', 0, '1999', '新科目', 'D', 300)",
         ledger},
        {"delete from d_Bursary where Id = '" + account + "'", ledger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_NE(text(c.sql).find(c.refusal), std::string::npos);
    }
    EXPECT_EQ(books(), before);
    // What the lists are for goes through.
    EXPECT_EQ(text("update d_Utype set Telephone = '0571-1234' where Id = '" + client + "'"), "");
    EXPECT_EQ(text("update d_Bursary set Memo = '备注' where Id = '" + account + "'"), "");
    EXPECT_EQ(Scalar("select Telephone from d_Utype where Id = '" + client + "'").toString(), "0571-1234");
}

} // namespace rights_test

namespace rights_test {

// Graded review of sales in three levels: the clerk 张伟 (00001) makes the
// bill, 李娜 (00002) approves level 2 and 王芳 (00003) level 3.
class Review : public Rights {
protected:
    void SetUp() override
    {
        Rights::SetUp();
        if (HasFatalFailure())
            return;
        Exec("update d_SystemCon set Stats = 1 where ConId = 40");
        Exec("update d_Biltype set Inputn = 3 where Biltype in (12, 13)");
        Exec("delete from d_Bilcheck where Biltype in (12, 13)");
        Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (12, 2, '00002'), (12, 3, '00003'),"
             " (13, 2, '00000'), (13, 3, '00000')");
    }

    // The header of a bill of `type` made by 张伟, signed at levels 2 and 3.
    static std::string Title(int type, const std::string& number, const std::string& level2, const std::string& level3)
    {
        return "Insert  d_Bilndx  (BilType,Date,Number,Summary,Uid,Eid,Sid,Period,InputId,InputId1,InputId2,Draft,"
               "amount) Values (" + std::to_string(type) + ",'2026-03-05','" + number +
               "','test','0000200001','00001','00001',3,'00001','" + level2 + "','" + level3 + "',3,4200)";
    }
    // The lines of a stored draft saved again.
    static std::string LinesOf(int draft)
    {
        const std::string id = std::to_string(draft);
        std::string text = saleLine(12);
        text.replace(text.find("#Bilid#"), 7, id);
        return "delete from d_BakDly where Bilid = " + id + " " + text;
    }
    // A save's answer: its result, or the error it was refused with.
    static std::string Save(Workstation& by, const std::string& head, const std::string& lines, const char* kind, int id)
    {
        Variant out, result;
        const std::string error = errorOf(
            [&] { result = by.Dm().AppServerDisp.Call(DISPID_SaveBil, {head, lines, kind, id, ByRef(out)}); });
        return error.empty() ? result.toString() : error;
    }
    // An approver's signature at `level` (2 or 3), written by his save of
    // the draft.
    static std::string Sign(Workstation& by, const char* eid, int level, int draft, const std::string& lines = {})
    {
        return Save(by, std::string("update d_Bilndx set InputId") + (level == 2 ? "1" : "2") + " = '" + eid +
                            "' where BilId = " + std::to_string(draft),
                    lines.empty() ? LinesOf(draft) : lines, "D", draft);
    }
    // Lines of a sale of two pieces at the one piece's price instead of one.
    static std::string TwoPieces(std::string lines)
    {
        const std::string one = ",0,0,1,4200,4200,1,4200,4200,";
        const std::size_t at = lines.find(one);
        if (at != std::string::npos)
            lines.replace(at, one.size(), ",0,0,2,4200,8400,1,4200,8400,");
        return lines;
    }
    static std::string Text(Workstation& by, const std::string& sql)
    {
        return errorOf([&] { by.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    }
    int DraftId(const std::string& number)
    {
        return Scalar("select BilId from d_Bilndx where Number = '" + number + "'").toInt();
    }
    // The clerk's draft sale of one piece `number`, signed by 李娜 at level 2
    // and 王芳 at level 3 through their saves; its id (0 when a step failed).
    int SignedDraft(Workstation& clerk, Workstation& lina, Workstation& wangfang, const std::string& number)
    {
        if (Save(clerk, Title(12, number, "", ""), saleLine(12), "D", 0) != "1")
            return 0;
        const int draft = DraftId(number);
        if (Sign(lina, "00002", 2, draft) != "1" || Sign(wangfang, "00003", 3, draft) != "1")
            return 0;
        return draft;
    }
    double Stock() { return Scalar("select Num from d_stockGoods where Gid = '0000100001' and SId = '00001'").toDouble(); }
};

// A draft is signed in the approvers' names by their own saves of it: the
// clerk's texts that sign his draft in their names (a text, a row through
// the query provider, the save of another draft of his), or an approver's
// save of another draft that signs it at a level not his, are refused and
// leave it unsigned, so that it is not posted before they have signed it.
// Signed by them in turn, it is posted once, with their names, and the
// stock moves by its one piece.
TEST_F(Review, SignaturesAreWrittenOnlyByTheSaveOfTheirBill)
{
    auto clerk = OpenWorkstation("00001");
    auto lina = OpenWorkstation("00002");
    auto wangfang = OpenWorkstation("00003");
    ASSERT_EQ(Save(*clerk, Title(12, "XS-A", "", ""), saleLine(12), "D", 0), "1");
    ASSERT_EQ(Save(*clerk, Title(12, "XS-B", "", ""), saleLine(12), "D", 0), "1");
    const int mine = DraftId("XS-A"), other = DraftId("XS-B");
    const std::string sign = "update d_Bilndx set InputId1 = '00002', InputId2 = '00003' where BilId = " +
                             std::to_string(mine);
    const std::string before = fingerprint(*this);
    const struct {
        const char* what;
        std::string error;
    } forged[] = {
        {"a text signing his draft", Text(*clerk, sign)},
        {"a text storing a signed draft", Text(*clerk, Title(12, "XS-C", "00002", "00003"))},
        {"a signed draft through the provider",
         applyRow(*clerk, "select BilType, Date, Number, Period, InputId, InputId1, InputId2, Draft from d_Bilndx where 1=0",
                  {{"BilType", Variant(12)}, {"Date", Variant("2026-03-05")}, {"Number", Variant("XS-D")},
                   {"Period", Variant(3)}, {"InputId", Variant("00001")}, {"InputId1", Variant("00002")},
                   {"InputId2", Variant("00003")}, {"Draft", Variant(3)}})},
        {"the save of his other draft signing this one",
         Save(*clerk, "update d_Bilndx set Summary = 'again' where BilId = " + std::to_string(other),
              LinesOf(other) + " " + sign, "D", other)},
        {"the approver's save of the draft signing another",
         Save(*lina, "update d_Bilndx set InputId1 = '00002' where BilId = " + std::to_string(other),
              LinesOf(other) + " " + sign, "D", other)},
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.error.find("审核签名只能由审核人本人记下"), std::string::npos) << c.error;
    }
    EXPECT_TRUE(fingerprint(*this) == before);
    EXPECT_NE(Save(*clerk, Title(12, "XS-A", "00002", "00003"), saleLine(12), "S", mine).find("只能以登录的操作员本人的名义"),
              std::string::npos)
        << "nobody has signed the draft";

    // 李娜 signs level 2 and 王芳 level 3, each saving the draft; the clerk
    // posts it with their signatures.
    const double stock = Stock();
    EXPECT_EQ(Sign(*lina, "00002", 2, mine), "1");
    EXPECT_NE(Save(*clerk, Title(12, "XS-A", "00002", ""), saleLine(12), "S", mine).find("分级审核还没完成不能过账"),
              std::string::npos);
    EXPECT_EQ(Sign(*wangfang, "00003", 3, mine), "1");
    EXPECT_EQ(Save(*clerk, Title(12, "XS-A", "00002", "00003"), saleLine(12), "S", mine), "0");
    const auto posted = Query("select Draft, InputId, InputId1, InputId2 from d_Bilndx where Number = 'XS-A'");
    ASSERT_EQ(posted.rows.size(), 1u);
    EXPECT_EQ(posted.rows[0][0].toInt(), 2);
    EXPECT_EQ(posted.rows[0][1].toString(), "00001");
    EXPECT_EQ(posted.rows[0][2].toString(), "00002");
    EXPECT_EQ(posted.rows[0][3].toString(), "00003");
    EXPECT_DOUBLE_EQ(Stock(), stock - 1);
    EXPECT_DOUBLE_EQ(Scalar("select sum(Num) from d_StockMove where Gid = '0000100001' and Sid = '00001'").toDouble(),
                     Stock());
}

// Approvals are of their bill type: the draft sale signed by the approvers
// of sales is neither posted as a sales return (whose levels are the
// administrator's) nor turned into one by a text and posted; as the sale it
// is, it is posted.
TEST_F(Review, SignaturesHoldOnlyForTheirBillType)
{
    auto clerk = OpenWorkstation("00001");
    auto lina = OpenWorkstation("00002");
    auto wangfang = OpenWorkstation("00003");
    const int draft = SignedDraft(*clerk, *lina, *wangfang, "XS-K");
    ASSERT_GT(draft, 0);
    constexpr const char* notTheirs = "级的审核签名不是这一级审核人的签名";
    const std::string before = fingerprint(*this);
    EXPECT_NE(Save(*clerk, Title(13, "XT-K", "00002", "00003"), saleLine(13), "S", draft).find(notTheirs),
              std::string::npos);
    EXPECT_TRUE(fingerprint(*this) == before);
    ASSERT_EQ(Text(*clerk, "update d_Bilndx set BilType = 13 where BilId = " + std::to_string(draft)), "");
    EXPECT_NE(Save(*clerk, Title(13, "XS-K", "00002", "00003"), saleLine(13), "S", draft).find(notTheirs),
              std::string::npos);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 2 and Number in ('XS-K', 'XT-K')").toInt(), 0);
    ASSERT_EQ(Text(*clerk, "update d_Bilndx set BilType = 12 where BilId = " + std::to_string(draft)), "");
    EXPECT_EQ(Save(*clerk, Title(12, "XS-K", "00002", "00003"), saleLine(12), "S", draft), "0");
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 2 and Number = 'XS-K'").toInt(), 1);
}

// A signed draft kept when it is posted: the post by one allowed to change
// it carries the approvers' signatures and the draft stays signed; a
// signature it did not hold is still refused.
TEST_F(Review, AKeptDraftIsPostedWithItsSignatures)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'销售单', '允许修改他人草稿'");
    auto clerk = OpenWorkstation("00001");
    auto lina = OpenWorkstation("00002");
    auto wangfang = OpenWorkstation("00003");
    auto other = OpenWorkstation("00004");
    ASSERT_EQ(Save(*clerk, Title(12, "XS-S", "", ""), saleLine(12), "D", 0), "1");
    const int draft = DraftId("XS-S");
    ASSERT_EQ(Sign(*lina, "00002", 2, draft), "1");
    const std::string before = fingerprint(*this);
    EXPECT_NE(Save(*other, Title(12, "XS-S", "00002", "00003"), saleLine(12), "S", -draft).find("只能以登录的操作员本人的名义"),
              std::string::npos)
        << "level 3 is not signed on the draft";
    EXPECT_NE(Save(*other, Title(12, "XS-S", "00002", ""), saleLine(12), "S", -draft).find("分级审核还没完成不能过账"),
              std::string::npos);
    EXPECT_TRUE(fingerprint(*this) == before);
    ASSERT_EQ(Sign(*wangfang, "00003", 3, draft), "1");
    const double stock = Stock();
    EXPECT_EQ(Save(*other, Title(12, "XS-S", "00002", "00003"), saleLine(12), "S", -draft), "0");
    const auto rows = Query("select Draft, InputId, InputId1, InputId2 from d_Bilndx where Number = 'XS-S' order by Draft");
    ASSERT_EQ(rows.rows.size(), 2u);
    for (int i : {0, 1}) {
        EXPECT_EQ(rows.rows[i][0].toInt(), 2 + i) << "the posted bill, then the draft kept";
        EXPECT_EQ(rows.rows[i][1].toString(), "00001");
        EXPECT_EQ(rows.rows[i][2].toString(), "00002");
        EXPECT_EQ(rows.rows[i][3].toString(), "00003");
    }
    EXPECT_DOUBLE_EQ(Stock(), stock - 1);
    EXPECT_DOUBLE_EQ(Scalar("select sum(Num) from d_StockMove where Gid = '0000100001' and Sid = '00001'").toDouble(),
                     Stock());
}

// An approval is of the lines the approver saw. Saved again as it was
// signed (its summary changed) a draft keeps its signatures; posted or
// saved with two pieces where the approvers signed one, the approvals go:
// the post is refused and the draft saved without them. An approver who
// changes the lines keeps his own signature and drops the other level's;
// signed again in turn, the draft posts what its approvers signed.
TEST_F(Review, ApprovalsGoWhenTheApprovedLinesChange)
{
    auto clerk = OpenWorkstation("00001");
    auto lina = OpenWorkstation("00002");
    auto wangfang = OpenWorkstation("00003");
    const int draft = SignedDraft(*clerk, *lina, *wangfang, "XS-L");
    ASSERT_GT(draft, 0);
    const std::string id = std::to_string(draft);
    const auto signatures = [&] {
        const auto r = Query("select InputId1, InputId2 from d_Bilndx where BilId = " + id);
        return r.rows.empty() ? std::string("none") : r.rows[0][0].toString() + "/" + r.rows[0][1].toString();
    };
    ASSERT_EQ(Save(*clerk, "update d_Bilndx set Summary = 'again' where BilId = " + id, LinesOf(draft), "D", draft), "1");
    EXPECT_EQ(signatures(), "00002/00003") << "saved again as signed";

    const std::string before = fingerprint(*this);
    EXPECT_NE(Save(*clerk, Title(12, "XS-L", "00002", "00003"), TwoPieces(saleLine(12)), "S", draft).find("审核签名已失效"),
              std::string::npos);
    EXPECT_NE(Save(*clerk, Title(12, "XS-L", "00002", "00003"), TwoPieces(saleLine(12)), "S", -draft).find("审核签名已失效"),
              std::string::npos)
        << "the draft kept on posting";
    EXPECT_TRUE(fingerprint(*this) == before);

    const std::string two = TwoPieces(LinesOf(draft));
    ASSERT_EQ(Save(*clerk, "update d_Bilndx set Summary = 'two' where BilId = " + id, two, "D", draft), "1");
    EXPECT_EQ(signatures(), "/");
    EXPECT_NE(Save(*clerk, Title(12, "XS-L", "", ""), TwoPieces(saleLine(12)), "S", draft).find("分级审核还没完成不能过账"),
              std::string::npos);

    // 李娜 signs the two pieces; 王芳 changes them back to one as she signs:
    // hers stays, 李娜's goes.
    ASSERT_EQ(Sign(*lina, "00002", 2, draft, two), "1");
    ASSERT_EQ(Sign(*wangfang, "00003", 3, draft), "1");
    EXPECT_EQ(signatures(), "/00003");
    ASSERT_EQ(Sign(*lina, "00002", 2, draft), "1");
    EXPECT_EQ(signatures(), "00002/00003");
    const double stock = Stock();
    EXPECT_EQ(Save(*clerk, Title(12, "XS-L", "00002", "00003"), saleLine(12), "S", draft), "0");
    EXPECT_DOUBLE_EQ(Stock(), stock - 1);
    EXPECT_DOUBLE_EQ(Scalar("select sum(Num) from d_StockMove where Gid = '0000100001' and Sid = '00001'").toDouble(),
                     Stock());
}

// Who approves which level, and how many levels a bill type has, are
// written by 单据审核设置's texts alone; the number and name of a bill type
// (its name is the function its bills are held to) by none but who keeps
// the rights. An operator holding the numbering settings and purchases
// writes the numbering with that window's text, but neither makes himself
// an approver, nor drops a level, nor renames the sale to the purchase he
// holds and then posts a sale he holds no right of.
TEST_F(Review, TheApprovalSettingsAreThoseOfTheirWindow)
{
    AddOperatorOfOwnGroup("编号");
    GrantOwnGroup("'单据编号设置', '进货单'");
    const std::string settings = rowsText(*this, "select * from d_Biltype order by Biltype") +
                                 rowsText(*this, "select * from d_Bilcheck order by Biltype, Level, Eid");
    const struct {
        const char* sql;
        const char* refusal;
    } cases[] = {
        {"Delete from  d_Bilcheck  where level=2  and Biltype=12 Insert Into d_Bilcheck  (Biltype,Level,Eid) "
         "values(12,2,'00004')",
         "单据审核设置"},
        {"insert into d_Bilcheck (Biltype, Level, Eid) values (12, 3, '00004')", "单据审核设置"},
        {"Update d_Biltype set Inputn=1,Inputname1='制单',Inputname2='',Inputname3='',Inputname4='',Inputname5='' "
         "where Biltype=12",
         "单据审核设置"},
        {"update d_Biltype set Name = '进货单' where Biltype = 12", "权限管理"},
        {"delete from d_Biltype where Biltype = 12", "权限管理"},
    };
    {
        auto numbering = OpenWorkstation("00004");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_NE(Text(*numbering, c.sql).find(std::string("没有【") + c.refusal + "】的权限"), std::string::npos);
        }
        EXPECT_EQ(rowsText(*this, "select * from d_Biltype order by Biltype") +
                      rowsText(*this, "select * from d_Bilcheck order by Biltype, Level, Eid"),
                  settings);
        const std::string sale = Save(*numbering, saleTitle(12, "0000200001", "00004", "XS-N"), saleLine(12), "S", 0);
        EXPECT_NE(sale.find("没有【销售单】的权限"), std::string::npos) << sale;
        EXPECT_EQ(Text(*numbering, "Update d_BilType Set FormatStr ='XS-[年][月][日]-[流水号]' where Biltype=12"), "");
    }
    // The review settings' own texts go through for who holds them.
    GrantOwnGroup("'单据审核设置'");
    auto review = OpenWorkstation("00004");
    EXPECT_EQ(Text(*review, "Update d_Biltype set Inputn=2,Inputname1='制单',Inputname2='主管',Inputname3='审核人三',"
                            "Inputname4='审核人四',Inputname5='审核人五' where Biltype=12"),
              "");
    EXPECT_EQ(Text(*review, "Delete from  d_Bilcheck  where level=2  and Biltype=12 Insert Into d_Bilcheck  "
                            "(Biltype,Level,Eid) values(12,2,'00002') Insert Into d_Bilcheck  (Biltype,Level,Eid) "
                            "values(12,2,'00004')"),
              "");
    EXPECT_EQ(rowsText(*this, "select Inputn, InputName2 from d_Biltype where Biltype = 12") +
                  rowsText(*this, "select Eid from d_Bilcheck where Biltype = 12 and Level = 2 order by Eid"),
              "2|主管|00002|00004|");
    EXPECT_NE(Text(*review, "update d_Biltype set Name = '单据审核设置' where Biltype = 12").find("没有【权限管理】的权限"),
              std::string::npos);
}

// Whether a text is whole UTF-8 (no character cut in two).
bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// A short message is its sender's and receivers' alone: the trail of the
// window's text that sends it (what 系统日志 shows) names the call and the
// receivers, not the message; and a line the trail cuts short is cut
// between two characters.
TEST_F(Rights, TheSystemLogDoesNotShowTheTextOfAMessage)
{
    auto clerk = OpenWorkstation("00001");
    auto admin = OpenWorkstation("00000", "boss");
    // The message window's text for two receivers.
    const std::string secret = "'明天上午十点在三楼会议室谈''华东''的合同，价格先不要告诉别人，谢谢配合'";
    std::string send;
    for (const char* to : {"00002", "00003"})
        send += std::string(" EXEC d_WriteShortMessage @PEid='00001', @REid='") + to + "', @Data=" + secret +
                ", @Kind='', @Status=0, @FileId=0\n";
    ASSERT_EQ(errorOf([&] { clerk->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(send)}); }), "");
    ASSERT_EQ(Scalar("select count(*) from d_ShortMessage where PEid = '00001'").toInt(), 2);
    // Goods renamed by a text whose first 160 bytes end inside a character.
    const std::string rename = "update d_Goods set Memo = '" + std::string(41, 'x') + std::string("一二三四五六七八九十") +
                               std::string("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十") +
                               "' where Id = '0000100001'";
    ASSERT_EQ(errorOf([&] { admin->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(rename)}); }), "");
    TClientDataSet log;
    {
        auto active = admin->Activate();
        DmOpenProc("d_GetEventLog;1", {"@MODE", "@EID", "@Employee", "@Copmuter", "@Event", "@Date"},
                   {Variant("S"), Variant("2000-01-01"), Variant("2999-12-31"), Variant(""), Variant(""), Variant("")},
                   &log);
    }
    bool sent = false, renamed = false;
    for (log.First(); !log.Eof(); log.Next()) {
        const std::string event = log.FieldByName("Event")->AsString();
        EXPECT_EQ(event.find("三楼会议室"), std::string::npos) << event;
        EXPECT_EQ(event.find("华东"), std::string::npos) << event;
        if (event.find("d_WriteShortMessage") != std::string::npos) {
            sent = true;
            EXPECT_NE(event.find("@REid='00002'"), std::string::npos) << event;
        }
        if (event.find("update d_Goods set Memo") != std::string::npos) {
            renamed = true;
            EXPECT_TRUE(validUtf8(event)) << event;
        }
    }
    EXPECT_TRUE(sent);
    EXPECT_TRUE(renamed);
}

} // namespace rights_test

namespace rights_test {

// A posted sale's due date is changed by a text only as the overdue list
// cancels its alarm, with 超期应收款: a clerk of 业务组 who holds 销售单
// but no longer the overdue list neither clears it (the sale would leave
// the overdue list unseen) nor moves it; once his group holds 超期应收款
// again he clears it. A draft's due date stays its maker's to write.
TEST_F(Rights, APostedSalesDueDateIsChangedOnlyWithTheOverdueList)
{
    // XS-2026-00006 of the demo, posted, due on the 10th of March.
    Exec("update d_Bilndx set GatheringDate = '2026-03-10' where BilId = 16");
    const std::string overdueList = "(select ModuleNo from d_MenuList where Caption = '超期应收款')";
    Exec("delete from d_Right where GroupId = 3 and ModuleNO = " + overdueList);
    ASSERT_EQ(Scalar("select Draft from d_Bilndx where BilId = 16").toInt(), 2);
    const auto run = [](Workstation& w, const std::string& text) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(text)}); });
    };
    {
        auto clerk = OpenWorkstation("00001");
        for (const char* text : {"update d_bilndx set GatheringDate =  '' where BilID =  16",
                                 "update d_Bilndx set GatheringDate = '2026-12-31' where BilId = 16"}) {
            SCOPED_TRACE(text);
            ExpectRefusedFor(run(*clerk, text), "超期应收款");
            EXPECT_EQ(Scalar("select GatheringDate from d_Bilndx where BilId = 16").toString(), "2026-03-10");
        }
        Exec(saleTitle(12, "0000200001", "00001", "XS-OWN"));
        const std::string own = Scalar("select max(BilId) from d_Bilndx").toString();
        EXPECT_EQ(run(*clerk, "update d_Bilndx set GatheringDate = '2026-04-01' where BilId = " + own), "");
    }
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '" + std::string(51, '1') +
         "' from d_MenuList where Caption = '超期应收款'");
    auto keeper = OpenWorkstation("00001");
    EXPECT_EQ(run(*keeper, "update d_bilndx set GatheringDate =  '' where BilID =  16"), "");
    EXPECT_EQ(Scalar("select GatheringDate from d_Bilndx where BilId = 16").toString(), "");
}

} // namespace rights_test

namespace rights_test {

// The overdue receivables are 超期应收款's: the alarm book shows its
// overdue list only to who holds it, and a holder of 报警簿 alone who
// calls the procedure himself is refused the customers' debts as well.
TEST_F(Rights, TheOverdueReceivablesAreReadOnlyWithTheOverdueList)
{
    Exec("update d_Bilndx set GatheringDate = '2026-03-10' where BilId = 16");
    const auto module = [](const char* caption) {
        return std::string("(select ModuleNo from d_MenuList where Caption = '") + caption + "')";
    };
    Exec("delete from d_Right where GroupId = 3 and ModuleNO in (" + module("超期应收款") + ", " + module("报警簿") + ")");
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '" + std::string(51, '1') +
         "' from d_MenuList where Caption = '报警簿'");
    const auto overdue = [](Workstation& w) {
        return errorOf([&] {
            w.Dm().AppServerDisp.Call(DISPID_OpenProc,
                                      {Variant("D_ARAPCaoQi;1"),
                                       ProcParams({{"@nMode", Variant(0)}, {"@szUid", Variant("")},
                                                   {"@Date", Variant("2026-03-31")}})});
        });
    };
    {
        auto clerk = OpenWorkstation("00001");
        ExpectRefusedFor(overdue(*clerk), "超期应收款");
    }
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '" + std::string(51, '1') +
         "' from d_MenuList where Caption = '超期应收款'");
    auto keeper = OpenWorkstation("00001");
    EXPECT_EQ(overdue(*keeper), "");
}

} // namespace rights_test

namespace rights_test {

// The stock alarms are their lists' own: the alarm book shows goods over or
// under their limits only to who holds 库存上限报警 or 库存下限报警, and a
// holder of 报警簿 alone who calls the procedure himself is refused them
// too; each right opens its own side only.
TEST_F(Rights, TheStockAlarmsAreReadOnlyWithTheirOwnLists)
{
    const auto module = [](const char* caption) {
        return std::string("(select ModuleNo from d_MenuList where Caption = '") + caption + "')";
    };
    const auto grant = [this](const char* caption) {
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '" + std::string(51, '1') +
             "' from d_MenuList where Caption = '" + caption + "'");
    };
    Exec("delete from d_Right where GroupId = 3 and ModuleNO in (" + module("库存上限报警") + ", " +
         module("库存下限报警") + ", " + module("报警簿") + ")");
    grant("报警簿");
    const auto alarms = [](Workstation& w, const char* kind) {
        return errorOf([&] {
            w.Dm().AppServerDisp.Call(DISPID_OpenProc,
                                      {Variant("d_jxc_StockWarn;1"),
                                       ProcParams({{"@szSid", Variant("")}, {"@cKind", Variant(kind)}})});
        });
    };
    {
        auto clerk = OpenWorkstation("00001");
        ExpectRefusedFor(alarms(*clerk, "U"), "库存上限报警");
        ExpectRefusedFor(alarms(*clerk, "D"), "库存下限报警");
    }
    grant("库存上限报警");
    auto keeper = OpenWorkstation("00001");
    EXPECT_EQ(alarms(*keeper, "U"), "");
    ExpectRefusedFor(alarms(*keeper, "D"), "库存下限报警");
}

} // namespace rights_test

namespace rights_test {

// A partner's contacts are kept from his record dialog opened to change it:
// a supplier's by a holder of 供应商 with its 修改, a client's by one of 客户
// with its 修改, by the contact dialog's calls as by the list's delete (a
// text). Holding the other side, or the function without 修改, keeps none.
TEST_F(Rights, APartnersContactsAreKeptByWhoMayChangeThePartner)
{
    AddOperatorOfOwnGroup("往来");
    std::string noEdit(51, '1');
    noEdit[EditRecordDetail] = '0';
    const auto grant = [this](const char* function, const std::string& detail) { GrantOwnGroupDetail(function, detail); };
    Exec("insert into d_LinkMan (Uid, FulllName) values ('0000100001', '供方联系人'), ('0000200001', '客方联系人')");
    const std::string supplierContact = Scalar("select Id from d_LinkMan where FulllName = '供方联系人'").toString();
    const std::string clientContact = Scalar("select Id from d_LinkMan where FulllName = '客方联系人'").toString();
    const auto contacts = [this] { return rowsText(*this, "select * from d_LinkMan order by Id"); };
    // The three writes on one unit's contact, as the windows make them.
    const auto writes = [](Workstation& w, const char* unit, const std::string& contact) {
        const auto text = [&w](const std::string& sql) {
            return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
        };
        return std::vector<std::pair<std::string, std::string>>{
            {"add", callProc(w, "d_LinkManInsert;1",
                             {{"@Uid", Variant(unit)}, {"@FulllName", Variant(std::string("新人") + unit)}, {"@Msg", Variant("")}})},
            {"edit", callProc(w, "d_LinkManEdit;1",
                              {{"@id", Variant(contact)}, {"@FulllName", Variant("改名" + contact)}, {"@Msg", Variant("")}})},
            {"delete", text("delete from d_LinkMan where id='" + contact + "'")},
            {"change by a text", text("update d_LinkMan set Memo = 'x' where id='" + contact + "'")},
        };
    };
    const std::string before = contacts();
    const struct {
        const char* what;
        const char* function;
        std::string detail;
        const char* unit;
        std::string contact;
        const char* refusal;
    } refused[] = {
        {"a supplier's by a client keeper", "客户", std::string(51, '1'), "0000100001", supplierContact, "供应商"},
        {"a client's by a supplier keeper", "供应商", std::string(51, '1'), "0000200001", clientContact, "客户"},
        {"a supplier's without 修改", "供应商", noEdit, "0000100001", supplierContact, "供应商"},
        {"a client's without 修改", "客户", noEdit, "0000200001", clientContact, "客户"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        grant(r.function, r.detail);
        auto clerk = OpenWorkstation("00004");
        for (const auto& [call, error] : writes(*clerk, r.unit, r.contact)) {
            SCOPED_TRACE(call);
            ExpectRefusedFor(error, r.refusal);
        }
        EXPECT_TRUE(contacts() == before);
    }
    // Each side's keeper with 修改 keeps his own side's.
    grant("客户", std::string(51, '1'));
    auto keeper = OpenWorkstation("00004");
    const auto done = writes(*keeper, "0000200001", clientContact);
    for (const auto& [call, error] : done)
        EXPECT_EQ(error, "") << call;
    EXPECT_EQ(Scalar("select count(*) from d_LinkMan where Uid = '0000200001'").toInt(), 1);
    EXPECT_EQ(Scalar("select FulllName from d_LinkMan where Uid = '0000200001'").toString(), "新人0000200001");
    EXPECT_EQ(Scalar("select count(*) from d_LinkMan where Uid = '0000100001'").toInt(), 1);
}

} // namespace rights_test

namespace rights_test {

// An employee's 基本工资 is pay: the voucher clerk who views the employee
// from his voucher (职员信息) sees the record without it, by the record's
// call as by a text; who keeps the employees (and so types it) and who
// keeps the payroll read it.
TEST_F(Rights, AnEmployeesBaseSalaryIsReadByTheEmployeeAndPayrollKeepersAlone)
{
    AddOperatorOfOwnGroup("账务");
    const auto salary = [](Workstation& w) {
        auto active = w.Activate();
        TClientDataSet ds;
        DmOpenProc("d_BaseOne;1", {"@cMode", "@szID"}, {Variant("E"), Variant("00003")}, &ds);
        EXPECT_EQ(ds.FieldByName("fullName")->AsString(), "王芳");
        TClientDataSet text;
        EXPECT_TRUE(DmOpenSQL("select Pay from d_Employee where Id = '00003'", &text));
        return std::make_pair(ds.FieldByName("Pay")->AsVariant(), text.Fields(0)->AsVariant());
    };
    GrantOwnGroup("'凭证录入', '凭证查找'");
    {
        auto clerk = OpenWorkstation("00004");
        const auto [shown, read] = salary(*clerk);
        EXPECT_TRUE(shown.isEmptyOrNull()) << shown.toString();
        EXPECT_TRUE(read.isEmptyOrNull()) << read.toString();
    }
    for (const char* keeper : {"'职员'", "'工资发放明细表'"}) {
        SCOPED_TRACE(keeper);
        GrantOwnGroup(keeper);
        auto clerk = OpenWorkstation("00004");
        const auto [shown, read] = salary(*clerk);
        EXPECT_DOUBLE_EQ(shown.toDouble(), 7000.0);
        EXPECT_DOUBLE_EQ(read.toDouble(), 7000.0);
    }
}

// An invoice is recorded against a bill with the 修改 button of invoice
// management (its detail 1): a clerk who holds the window without it reads
// the list, and his own call recording an invoice is refused and writes
// nothing; given the button, the same call records it.
TEST_F(Rights, AnInvoiceIsRecordedOnlyWithTheModifyButtonOfInvoiceManagement)
{
    AddOperatorOfOwnGroup("开票");
    const std::string withoutModify = "10" + std::string(49, '1');
    GrantOwnGroupDetail("发票管理", withoutModify);
    const auto invoice = [](const char* mode, double amount) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@szBeginDate", Variant("2026-03-01")}, {"@szEndDate", Variant("2026-03-31")}, {"@szUID", Variant("")},
            {"@cMode", Variant(mode)},              {"@BilID", Variant(mode[0] == 'U' ? 16 : 0)},
            {"@dAmount", Variant(amount)},         {"@lMode", Variant(mode[0] == 'U' ? "12" : "ALLOK")},
            {"@szEID", Variant("00004")},          {"@InvoceDate", Variant("2026-03-20")},
            {"@InvoceNumber", Variant("FP-77")}};
    };
    const auto call = [](Workstation& w, const std::vector<std::pair<std::string, Variant>>& args) {
        return errorOf([&] {
            Variant out;
            w.Dm().AppServerDisp.Call(DISPID_ExecuteProc, {Variant("D_ARAP_InvoiceManage;1"), ProcParams(args), ByRef(out)});
        });
    };
    {
        auto clerk = OpenWorkstation("00004");
        EXPECT_EQ(call(*clerk, invoice("BILL", 0)), "");
        for (const char* mode : {"UBILL", "ubill", "UROW"}) {
            SCOPED_TRACE(mode);
            ExpectRefusedFor(call(*clerk, invoice(mode, 100)), "发票管理");
        }
        EXPECT_EQ(Scalar("select count(*) from d_Invoice").toInt(), 0);
    }
    GrantOwnGroupDetail("发票管理", std::string(51, '1'));
    auto keeper = OpenWorkstation("00004");
    EXPECT_EQ(call(*keeper, invoice("UBILL", 100)), "");
    EXPECT_EQ(Scalar("select count(*) from d_Invoice where BilId = 16 and InvNumber = 'FP-77'").toInt(), 1);
}


// Invoice management masks the bills' and invoices' amounts to a clerk
// without 成本查看 (a purchase's is what its goods cost), and so does the
// server: his list has them Null. Recording an invoice without an amount
// (his dialog shows none) keeps the one recorded; one he types is stored.
TEST_F(Rights, InvoiceManagementGivesTheClerkNoAmountsAndKeepsTheRecordedOne)
{
    Exec("insert into d_Invoice (BilId, DlyRec, Uid, InvNumber, InvDate, Amount, Eid) select BilId, 0, Uid, 'FP-1',"
         " '2026-03-20', 100, '00000' from d_Bilndx where BilId = 16");
    Exec("insert into d_Invoice (BilId, DlyRec, Uid, InvNumber, InvDate, Amount, Eid) select b.BilId, 0, b.Uid, 'FP-2',"
         " '2026-03-20', 10, '00000' from d_Bilndx b where b.Draft = 2 and b.BilType = 2 and b.Date >= '2026-03-01'"
         " and b.Date <= '2026-03-31' order by b.BilId limit 1");
    ASSERT_EQ(Scalar("select count(*) from d_Invoice").toInt(), 2);
    const auto list = [](const char* mode, int bil, const Variant& amount) {
        return std::vector<std::pair<std::string, Variant>>{
            {"@szBeginDate", Variant("2026-03-01")}, {"@szEndDate", Variant("2026-03-31")}, {"@szUID", Variant("")},
            {"@cMode", Variant(mode)},              {"@BilID", Variant(bil)},
            {"@dAmount", amount},                   {"@lMode", Variant(bil ? "12" : "ALLOK")},
            {"@szEID", Variant("00001")},           {"@InvoceDate", Variant("2026-03-21")},
            {"@InvoceNumber", Variant("FP-9")}};
    };
    expectCostsHidden({{"D_ARAP_InvoiceManage;1", list("BILL", 0, Variant(0.0)), {"TaxAmount", "invoceAmount"},
                        {"NUMBER", "InvoceNumber", "BilType"}},
                       {"D_ARAP_InvoiceManage;1", list("ROW", 0, Variant(0.0)), {"TaxAmount"}, {"NUMBER", "Num"}}});
    auto clerk = OpenWorkstation("00001");
    const auto record = [&clerk](const std::vector<std::pair<std::string, Variant>>& args) {
        auto active = clerk->Activate();
        std::vector<std::string> names;
        std::vector<Variant> values;
        for (const auto& [n, v] : args) {
            names.push_back(n);
            values.push_back(v);
        }
        TParams out;
        return DmExecuteProc("D_ARAP_InvoiceManage;1", names, values, &out);
    };
    EXPECT_EQ(record(list("UBILL", 16, Variant::null())), 0);
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Invoice where BilId = 16 and DlyRec = 0").toDouble(), 100.0);
    EXPECT_EQ(Scalar("select InvNumber || ' ' || Eid from d_Invoice where BilId = 16 and DlyRec = 0").toString(),
              "FP-9 00001");
    EXPECT_EQ(record(list("UBILL", 16, Variant(60.0))), 0);
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Invoice where BilId = 16").toDouble(), 60.0);
}

} // namespace rights_test

namespace rights_test {

// The files of a base record are read, as they are written, by who holds
// the function of its list: a clerk keeping the departments opens their
// files and is refused those of the employees, suppliers and clients, and
// a file of no record's kind.
TEST_F(Rights, ARecordsFilesAreReadByWhoHoldsItsList)
{
    AddOperatorOfOwnGroup("门市");
    GrantOwnGroup("'部门'");
    const auto attach = [this](const char* id, const char* kind) {
        Exec(std::string("insert into d_File (Id, Kind, FileName1, File1) values ('") + id + "', '" + kind + "', '" + kind +
             ".txt', '" + kind + "的内容')");
        return Scalar("select max(Rec) from d_File").toInt();
    };
    auto clerk = OpenWorkstation("00004");
    const auto read = [&clerk](int rec) {
        std::string content = "none";
        const std::string error = errorOf([&] {
            auto active = clerk->Activate();
            TClientDataSet ds;
            DmOpenProc("d_GetFile;1", {"@Eid", "@Rec"}, {Variant("00004"), Variant(rec)}, &ds);
            if (!ds.IsEmpty()) {
                const Bytes b = ds.FieldByName("File1")->AsBytes();
                content.assign(b.begin(), b.end());
            }
        });
        return error.empty() ? content : error;
    };
    const struct {
        const char* id;
        const char* kind;
        const char* refusal;
    } refused[] = {{"00001", "d_Employee", "没有【职员】的权限。"},
                   {"0000100001", "d_Supplier", "没有【供应商】的权限。"},
                   {"0000200001", "d_Client", "没有【客户】的权限。"},
                   {"00001", "d_Goods", "d_GetFile"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.kind);
        const std::string got = read(attach(r.id, r.kind));
        EXPECT_NE(got.find(r.refusal), std::string::npos) << got;
    }
    EXPECT_EQ(read(attach("00001", "d_Department")), "d_Department的内容");
}

} // namespace rights_test

namespace rights_test {

// The time of a line in 系统日志 is the server's: an entry a workstation
// writes, whatever time its clock gives, stands at the time the server
// took it, among the server's own lines.
TEST_F(Rights, AnEventLogEntryCarriesTheServersTime)
{
    auto clerk = OpenWorkstation("00001");
    const auto now = [] {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(text);
    };
    const std::string before = now();
    for (const char* clock : {"2001/01/01 08:00:00", "2099-12-31 23:59:59", ""}) {
        SCOPED_TRACE(clock);
        Variant out;
        clerk->Dm().AppServerDisp.Call(DISPID_ExecuteProc,
                                       {Variant("d_GetEventLog;1"),
                                        ProcParams({{"@MODE", Variant("I")}, {"@Date", Variant(clock)},
                                                    {"@Copmuter", Variant("PC-1")}, {"@EID", Variant("00001")},
                                                    {"@Event", Variant("clock entry")}, {"@Employee", Variant("张伟")}}),
                                        ByRef(out)});
        const std::string stamped =
            Scalar("select LogDate from d_EventLog where Event = 'clock entry' order by Id desc limit 1").toString();
        EXPECT_GE(stamped, before);
        EXPECT_LE(stamped, now());
    }
}

// The server's line for a red reversal or a voucher's deletion names the
// bill or voucher it was made on, which the procedure's name alone does
// not tell the reader of the log.
TEST_F(Rights, TheServersLineOfAReversalNamesTheBill)
{
    const std::string bill = Scalar("select min(BilId) from d_Bilndx where Draft = 2 and BilType = 12 and Red = 'F'"
                                    " and RedOld = 'F'")
                                 .toString();
    ASSERT_FALSE(bill.empty());
    const std::string number = Scalar("select Number from d_Bilndx where BilId = " + bill).toString();
    auto clerk = OpenWorkstation("00001");
    callProc(*clerk, "D_CreateRedBil;1",
             {{"@date", Variant("2026-03-31")}, {"@nBilID", Variant(bill)}, {"@OperatorID", Variant("00001")},
              {"@Msg", Variant("")}});
    const std::string line =
        Scalar("select Event from d_EventLog where Mode = 'W' and Event like '%D_CreateRedBil%' order by Id desc limit 1")
            .toString();
    EXPECT_NE(line.find("销售单"), std::string::npos) << line;
    EXPECT_NE(line.find(number), std::string::npos) << line;

    const std::string voucher = Scalar("select min(BilId) from d_CW_Bilndx where draft = 2 and Checke = ''").toString();
    ASSERT_FALSE(voucher.empty());
    const std::string no = Scalar("select No from d_CW_Bilndx where BilId = " + voucher).toString();
    auto admin = OpenWorkstation("00000", "boss");
    callProc(*admin, "D_Cw_DelAccount", {{"@nBilID", Variant(voucher)}, {"@Msg", Variant("")}});
    const std::string deleted =
        Scalar("select Event from d_EventLog where Mode = 'W' and Event like '%D_Cw_DelAccount%' order by Id desc limit 1")
            .toString();
    EXPECT_NE(deleted.find("凭证"), std::string::npos) << deleted;
    EXPECT_NE(deleted.find("-" + no), std::string::npos) << deleted;
}

} // namespace rights_test

namespace rights_test {

// Suppliers and clients share one table, but each side is its own
// function's: a text of a client keeper changes, adds or deletes no
// supplier (nor the other way round), and one without 修改 or 删除 changes
// or deletes none of his own side either, as the record dialogs' calls.
TEST_F(Rights, APartnerIsWrittenByATextOnlyWithHisSidesFunctionAndButton)
{
    AddOperatorOfOwnGroup("往来");
    const auto grant = [this](const char* function, const std::string& detail) { GrantOwnGroupDetail(function, detail); };
    std::string viewOnly(51, '0');
    viewOnly[0] = '1';
    const auto partners = [this] { return rowsText(*this, "select * from d_Utype order by Id"); };
    const auto text = [](Workstation& w, const std::string& sql) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const std::string before = partners();
    const struct {
        const char* what;
        const char* function;
        std::string detail;
        std::string sql;
        const char* refusal;
    } refused[] = {
        {"a supplier's bank account by a client keeper", "客户", std::string(51, '1'),
         "update d_Utype set BankAcount = '6222-9999' where Id = '0000100001'", "供应商"},
        {"a supplier deleted by a client keeper", "客户", std::string(51, '1'),
         "delete from d_Utype where Id = '0000100003'", "供应商"},
        {"a supplier added by a client keeper", "客户", std::string(51, '1'),
         "insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) values"
         " ('0000100099', '00001', 0, '01099', '假供应商', 0)",
         "供应商"},
        {"a client's bank account by a supplier keeper", "供应商", std::string(51, '1'),
         "update d_Utype set BankAcount = '6222-9999' where Id = '0000200001'", "客户"},
        {"a client made a supplier by a client keeper", "客户", std::string(51, '1'),
         "update d_Utype set IsClient = 0 where Id = '0000200001'", "供应商"},
        {"a client's name without 修改", "客户", viewOnly,
         "update d_Utype set FullName = '改名' where Id = '0000200001'", "客户"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        grant(r.function, r.detail);
        auto clerk = OpenWorkstation("00004");
        ExpectRefusedFor(text(*clerk, r.sql), r.refusal);
        EXPECT_TRUE(partners() == before);
    }
    grant("客户", std::string(51, '1'));
    auto keeper = OpenWorkstation("00004");
    EXPECT_EQ(text(*keeper, "update d_Utype set Telephone = '0571-1' where Id = '0000200001'"), "");
    EXPECT_EQ(Scalar("select Telephone from d_Utype where Id = '0000200001'").toString(), "0571-1");
}

} // namespace rights_test

namespace rights_test {

// Each settings window writes its own switches and tables: the switches of
// 用户配置 (graded review among them) are its own, the numbering window
// keeps its three switches and its counters, the layout window its bill
// columns; holding one of the settings writes none of the others'.
TEST_F(Rights, EachSettingsWindowWritesItsOwnSwitchesAndTables)
{
    AddOperatorOfOwnGroup("设置");
    const auto text = [](Workstation& w, const std::string& sql) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const std::string review = "update d_SystemCon set Stats = 0 where ConId = 40";
    const std::string unique = "update d_SystemCon set Stats = 0 where ConId = 13";
    const std::string counters = "delete from d_billdaynumber";
    const std::string columns = "update d_BilColumn set columnorder = columnorder where Biltype = 12";
    // What 用户配置's save sends after its switches.
    const std::string applied = " EXEC d_ExecSetSystemCon";
    const struct {
        const char* function;
        std::vector<std::pair<std::string, const char*>> writes;   // a text, the function it is refused for ("" none)
    } cases[] = {
        {"单据格式配置", {{review, "用户配置"}, {unique, "用户配置"}, {counters, "单据编号设置"}, {columns, ""}, {applied, "用户配置"}}},
        {"单据编号设置", {{review, "用户配置"}, {columns, "单据格式配置"}, {unique, ""}, {counters, ""}, {applied, "用户配置"}}},
        {"单据审核设置", {{review, "用户配置"}, {counters, "单据编号设置"}, {columns, "单据格式配置"}, {applied, "用户配置"}}},
        {"基本信息规则设置", {{applied, "用户配置"}}},
        {"用户配置", {{review, ""}, {unique, ""}, {applied, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        Exec("update d_SystemCon set Stats = 1 where ConId in (13, 40)");
        GrantOwnGroup(std::string("'") + c.function + "'");
        auto clerk = OpenWorkstation("00004");
        for (const auto& [sql, refusal] : c.writes) {
            SCOPED_TRACE(sql);
            const std::string switches = rowsText(*this, "select * from d_SystemCon order by ConId");
            const std::string error = text(*clerk, sql);
            ExpectRefusedFor(error, refusal);
            if (*refusal)
                EXPECT_TRUE(rowsText(*this, "select * from d_SystemCon order by ConId") == switches);
            else
                EXPECT_EQ(error, "");
        }
    }
    EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId = 40").toInt(), 0);
}

} // namespace rights_test

namespace rights_test {

// A bill type's counter is moved on by who saves its bills: a clerk holding
// the sales alone reads any type's counter and asks whether a number is
// taken, but moves on neither the purchases' counter (by the call, by a
// text, nor by taking a number where numbers count as they are handed
// out) nor any but his own.
TEST_F(Rights, ABillTypesCounterIsMovedOnByWhoSavesItsBills)
{
    AddOperatorOfOwnGroup("销售");
    GrantOwnGroup("'销售单'");
    auto clerk = OpenWorkstation("00004");
    const auto counters = [this] {
        return rowsText(*this, "select Biltype, SNMax from d_Biltype order by Biltype") +
               rowsText(*this, "select * from d_billdaynumber order by 1, 2") +
               rowsText(*this, "select * from d_billmonthnumber order by 1, 2") +
               rowsText(*this, "select SValue from d_SystemData where SName = 'SNMax'");
    };
    const auto number = [&clerk](int work, int type) {
        return callProc(*clerk, "d_GetBilNumber;1",
                        {{"@nWork", Variant(work)}, {"@nBiltype", Variant(type)}, {"@szDate", Variant("2026-03-05")},
                         {"@szNumberin", Variant("JH-2026-00001")}, {"@szNumber", Variant("")}});
    };
    const std::string before = counters();
    Exec("update d_SystemData set SValue = '0' where SName = 'Brule2'");
    ExpectRefusedFor(number(1, 2), "");
    ExpectRefusedFor(number(2, 2), "");
    ExpectRefusedFor(number(3, 2), "进货单");
    ExpectRefusedFor(errorOf([&] {
                         clerk->Dm().AppServerDisp.Call(
                             DISPID_ExecuteSQL, {Variant("EXEC d_GetBilNumber @nWork=3, @nBiltype=2, @szDate='2026-03-05',"
                                                         " @szNumberin='', @szNumber=''")});
                     }),
                     "进货单");
    Exec("update d_SystemData set SValue = '1' where SName = 'Brule2'");
    ExpectRefusedFor(number(2, 2), "进货单");
    ExpectRefusedFor(number(3, 99), "d_GetBilNumber;1");
    EXPECT_EQ(counters(), before);
    Exec("update d_SystemData set SValue = '0' where SName = 'Brule2'");
    ExpectRefusedFor(number(3, 12), "");
    EXPECT_NE(counters(), before);
}

// Each statement's formulas, their lock and its archives are its own
// window's: a keeper of the profit statement neither resets, saves nor
// unlocks the balance sheet's formulas, nor writes its archives, by the
// window's calls or texts, nor takes another area's lines into his own
// formulas; his own statement he keeps as his window does.
TEST_F(Rights, EachStatementsFormulasAreKeptByItsOwnWindow)
{
    AddOperatorOfOwnGroup("报表");
    GrantOwnGroup("'利润表'");
    Exec("insert into d_CW_ReportDetail (Mid, RowNo, A) values (1, 99, '自定义'), (-100, 1, '存下的')");
    Exec("update d_CW_ReportMain set LockEid = '00000' where Id = 1");
    Exec("insert into d_CW_ReportMain (LockEid, FullName, Memo, Period, Kind) values ('', '三月资产负债表', '', 3, 'B')");
    const std::string archive = Scalar("select max(Id) from d_CW_ReportMain").toString();
    Exec("insert into d_CW_ReportDetail (Mid, RowNo, A) values (" + archive + ", 1, '货币资金')");
    const auto statements = [this] {
        return rowsText(*this, "select * from d_CW_ReportMain order by Id") +
               rowsText(*this, "select * from d_CW_ReportDetail order by Rec");
    };
    auto clerk = OpenWorkstation("00004");
    const auto call = [&clerk](const char* proc, const ProcArgs& args) { return callProc(*clerk, proc, args); };
    const auto text = [&clerk](const std::string& sql) {
        return errorOf([&] { clerk->Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    const auto load = [](const char* kind, int period) -> ProcArgs {
        return {{"@cKind", Variant(kind)}, {"@Mid", Variant(0)}, {"@period", Variant(period)}};
    };
    const auto save = [](int from, const char* to) -> ProcArgs { return {{"@Mid", Variant(from)}, {"@NewMid", Variant(to)}}; };
    const std::string before = statements();
    const std::pair<std::string, const char*> refused[] = {
        {call("d_cw_LoadReoprt;1", load("B", -1)), "资产负债表"},
        {call("d_cw_LoadReoprt;1", load("b", -1)), "资产负债表"},
        {call("d_CW_SaveFormal;1", save(-100, "1")), "资产负债表"},
        {call("d_CW_SaveFormal;1", save(-1, "2")), "d_CW_SaveFormal;1"},
        {call("d_CW_ReprotMainSave;1", {{"@FullName", Variant("假的")}, {"@Memo", Variant("")}, {"@cKind", Variant("B")},
                                        {"@period", Variant(3)}}),
         "资产负债表"},
        {text(" DELETE FROM  d_CW_ReportDetail  WHERE Mid=-100"), "资产负债表"},
        {text("INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(1,'','','','','','','','')"), "资产负债表"},
        {text("UPDATE d_cw_ReportMain  Set LockEid = ''Where Id=1"), "资产负债表"},
        {text("update d_CW_ReportDetail set Mid = 2 where Mid = 1"), "资产负债表"},
        {text("INSERT INTO d_CW_ReportDetail(Mid, A) VALUES(" + archive + ", '假的')"), "资产负债表"},
        {text("delete from d_CW_ReportMain where Id=" + archive), "资产负债表"},
    };
    for (const auto& [error, function] : refused)
        ExpectRefusedFor(error, function);
    EXPECT_TRUE(statements() == before);
    // His own statement, as the window keeps it.
    ExpectRefusedFor(call("d_cw_LoadReoprt;1", load("B", 0)), "");
    EXPECT_EQ(text(" DELETE FROM  d_CW_ReportDetail  WHERE Mid=-200; INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F,"
                   " G, H) VALUES(-200,'营业收入','1','','','','','','')"),
              "");
    EXPECT_EQ(call("d_CW_SaveFormal;1", save(-200, "2")), "");
    EXPECT_EQ(Scalar("select count(*) from d_CW_ReportDetail where Mid = 2").toInt(), 1);
    EXPECT_EQ(call("d_cw_LoadReoprt;1", load("G", -1)), "");
    EXPECT_EQ(text("UPDATE d_cw_ReportMain  Set LockEid = '00004'Where Id=2 and LockEid = ''"), "");
    EXPECT_EQ(text("UPDATE d_cw_ReportMain  Set LockEid = ''Where Id=2"), "");
    EXPECT_EQ(call("d_CW_ReprotMainSave;1", {{"@FullName", Variant("三月利润表")}, {"@Memo", Variant("")},
                                             {"@cKind", Variant("G")}, {"@period", Variant(3)}}),
              "");
    const std::string own = Scalar("select max(Id) from d_CW_ReportMain").toString();
    EXPECT_EQ(text("INSERT INTO d_CW_ReportDetail(Mid, A) VALUES(" + own + ", '营业收入')"), "");
    EXPECT_EQ(text("delete from d_CW_ReportMain where Id=" + own), "");
}

// The base records but the partners are written by a text (no window does)
// only with their list's function and the detail of the button that would:
// a keeper of each list without 修改, 删除 or 增加 is refused the rename,
// deletion or insertion of its records; with the button he writes them.
TEST_F(Rights, ABaseRecordIsWrittenByATextOnlyWithItsListsButton)
{
    AddOperatorOfOwnGroup("资料");
    const auto detailWithout = [](int detail) {
        std::string d(51, '1');
        d[static_cast<std::size_t>(detail)] = '0';
        return d;
    };
    std::string noAdd(51, '1');
    noAdd[AddRecordDetail] = noAdd[AddChildRecordDetail] = '0';
    const auto text = [](Workstation& w, const std::string& sql) {
        return errorOf([&] { w.Dm().AppServerDisp.Call(DISPID_ExecuteSQL, {Variant(sql)}); });
    };
    for (const auto& [table, function] : {std::pair{"d_Goods", "商品"}, std::pair{"d_Stock", "仓库"}, std::pair{"d_Employee", "职员"},
                                          std::pair{"d_Department", "部门"}, std::pair{"d_Area", "地区"}, std::pair{"d_Brand", "品牌"},
                                          std::pair{"d_Summary", "常用摘要"}, std::pair{"d_Bursary", "会计科目"}}) {
        SCOPED_TRACE(table);
        const std::string id = Scalar(std::string("select max(Id) from ") + table + " where SonNum = 0").toString();
        ASSERT_FALSE(id.empty());
        const std::string rows = rowsText(*this, std::string("select * from ") + table + " order by Id");
        const std::pair<std::string, std::string> refused[] = {
            {detailWithout(EditRecordDetail), std::string("update ") + table + " set FullName = '改名' where Id = '" + id + "'"},
            {detailWithout(DeleteRecordDetail), std::string("delete from ") + table + " where Id = '" + id + "'"},
            {noAdd, std::string("insert into ") + table + " (Id, ParId, FullName) values ('9999999999', '00000', '假的')"},
        };
        for (const auto& [detail, sql] : refused) {
            SCOPED_TRACE(sql);
            GrantOwnGroupDetail(function, detail);
            auto clerk = OpenWorkstation("00004");
            ExpectRefusedFor(text(*clerk, sql), function);
            EXPECT_TRUE(rowsText(*this, std::string("select * from ") + table + " order by Id") == rows);
        }
        GrantOwnGroupDetail(function, detailWithout(DeleteRecordDetail));
        auto keeper = OpenWorkstation("00004");
        EXPECT_EQ(text(*keeper, std::string("update ") + table + " set FullName = FullName where Id = '" + id + "'"), "");
    }
}

} // namespace rights_test
