// The procedures behind the tree list, the picker and the contacts, called
// through the data module on a fresh demo set: the rows of a level, what
// deletion refuses and what it leaves behind, the picker's figures against
// sums worked out here from the movements, literal search texts, the
// fixed-asset kinds and the contact save codes.
#include "BaseListFixture.h"

#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <map>

using masterdatatest::BaseListTest;

namespace {

// Rows and Delete wrap the procedure calls the tests repeat. The expected figures come mostly from
// direct SQL on the same account set, so a procedure is checked against the tables and not against
// itself.
class BaseListProceduresTest : public BaseListTest {
protected:
    // The rows of a procedure call, by ID: column -> text.
    std::map<std::string, std::map<std::string, std::string>> Rows(const std::string& proc, const TProcNames& names,
                                                                  const TProcValues& values, int* rc = nullptr)
    {
        TSClientDataSet ds;
        const int r = DmOpenProc(proc, names, values, &ds);
        // The return code is handed over before the dataset is looked at, so the caller gets it
        // even when the call opened no rows.
        if (rc)
            *rc = r;
        std::map<std::string, std::map<std::string, std::string>> out;
        // No open dataset gives an empty map, just as a level without records does; tests that go
        // on to use a row assert that the map isn't empty first.
        if (!ds.Active())
            return out;
        TField* id = ds.FindField("ID");
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // The map is keyed by the trimmed ID, so its size counts distinct IDs and it is walked
            // in ID order, not in the order the procedure returned. A repeated ID would overwrite
            // the earlier row.
            auto& row = out[Trim(id->AsString())];
            // Column names are lowered so that tests can look them up in one spelling, however the
            // procedure writes them.
            for (int i = 0; i < ds.FieldCount(); ++i)
                row[LowerCase(ds.Fields(i)->FieldName())] = ds.Fields(i)->AsString();
        }
        return out;
    }
    // Returns the procedure's code and puts the text of the output parameter @Msg into msg, which
    // is emptied when that parameter doesn't come back. A refusal for a record in use carries the
    // record's name there.
    int Delete(char kind, const std::string& id, std::string& msg)
    {
        TParams out;
        const int rc = DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"},
                                     {Variant(std::string(1, kind)), Variant(id), Variant("")}, &out);
        const TParam* p = out.FindParam("@Msg");
        msg = p ? p->AsString() : std::string();
        return rc;
    }
    // For sums with fractions; the queries passed in use coalesce, so a record without movements
    // gives 0 and not null.
    double Num(const std::string& sql) { return Scalar(sql).toDouble(); }
};

} // namespace

TEST_F(BaseListProceduresTest, LevelsCarryChildCountsAndEveryKindsColumns)
{
    struct Case {
        char kind;
        const char* level;
        const char* count;            // the rows expected, counted here
        std::vector<const char*> columns;
    };
    // Kinds U and C read the same table and differ only in IsClient. Kind 2 is a flat list without
    // parents, so its count goes by Mode and leaves out deleted rows.
    const std::vector<Case> cases{
        {'G', "00002", "select count(*) from d_Goods where ParId='00002'", {"standard", "unit1", "costtype", "barcode"}},
        {'U', "00000", "select count(*) from d_Utype where ParId='00000' and IsClient=0", {"afullname", "checkbillcn"}},
        {'C', "00002", "select count(*) from d_Utype where ParId='00002' and IsClient=1", {"fax", "relation"}},
        {'E', "00000", "select count(*) from d_Employee where ParId='00000'", {"dfullname", "birthday"}},
        {'B', "00002", "select count(*) from d_Bursary where ParId='00002'", {"dccn", "name"}},
        {'T', "00000", "select count(*) from d_Summary where ParId='00000'", {"namepy"}},
        {'S', "00000", "select count(*) from d_Stock where ParId='00000'", {"name", "py"}},
        {'2', "00000", "select count(*) from d_GD_FixKind where Mode='2' and deleted=0", {"kname", "bname", "kind", "bid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind));
        const auto rows = Rows("d_BaseGroup;1", {"@cMode", "@szParID"}, {Variant(std::string(1, c.kind)), Variant(c.level)});
        EXPECT_EQ(int(rows.size()), Scalar(c.count).toInt());
        // The checks below dereference rows.begin(), so an empty level must end the test here.
        ASSERT_FALSE(rows.empty());
        // These columns must come with every kind, while c.columns holds those the kind adds.
        // Looking at the first row is enough, because each row is filled from the same dataset
        // fields.
        for (const char* col : {"id", "parid", "sonnum", "personcode", "fullname", "deletedcn", "deleted"})
            EXPECT_TRUE(rows.begin()->second.count(col)) << col;
        for (const char* col : c.columns)
            EXPECT_TRUE(rows.begin()->second.count(col)) << col;
    }
    // Classes count their children; 停用 rows are part of the level.
    Exec("update d_Goods set deleted = 1 where Id = '0000200002'");
    const auto root = Rows("d_BaseGroup;1", {"@cMode", "@szParID"}, {Variant("G"), Variant("00000")});
    // Still four after the update above: a stopped goods stays a child of its class.
    EXPECT_EQ(root.at("00002").at("sonnum"), "4");
    const auto level = Rows("d_BaseGroup;1", {"@cMode", "@szParID"}, {Variant("G"), Variant("00002")});
    EXPECT_EQ(level.at("0000200002").at("deletedcn"), "是");
    EXPECT_EQ(level.at("0000200001").at("deletedcn"), "");
    // The flat list holds every leaf under the class, at any depth.
    const auto flat = Rows("d_BaseList;1", {"@cMode", "@szParID"}, {Variant("G"), Variant("00000")});
    // A leaf is a record with SonNum 0. The test on ParId leaves out a record that has no parent
    // at all.
    EXPECT_EQ(int(flat.size()), Scalar("select count(*) from d_Goods where SonNum = 0 and ParId <> ''").toInt());
}

// Runs a table of deletions, comparing the code, the message and what is left in the tables, then
// checks what a successful deletion changes around the record: its class's child count and its
// contacts.
TEST_F(BaseListProceduresTest, DeleteRemovesUnusedLeavesOnlyAndKeepsTheTreeCounts)
{
    Exec("insert into d_Utype (Id, ParId, SonNum, FullName, IsClient) values ('0000200005', '00002', 0, '新客户', 1)");
    // The inserted client is the class's fifth child, and a plain insert doesn't touch the count.
    // Without this the check for 4 at the end would not show that the deletion lowers it.
    Exec("update d_Utype set SonNum = 5 where Id = '00002'");
    // This contact belongs to the new client and must disappear together with it.
    Exec("insert into d_LinkMan (Uid, FulllName) values ('0000200005', '王经理')");
    Exec("insert into d_Area (Id, ParId, SonNum, FullName) values ('00004', '00000', 0, '西南')");
    Exec("insert into d_Department (Id, ParId, SonNum, FullName) values ('00006', '00000', 0, '后勤部')");
    struct Case {
        char kind;
        std::string id;
        int rc;
        const char* msg;
        // Each query is written to give 1 when the outcome is right. For a record that must be
        // gone it is 1 - count(*), so 0 rows left gives 1 and a surviving row gives 0.
        const char* left;   // rows that must remain afterwards
    };
    // The codes expected: 0 deleted, -1 no such record, -2 in use, with its name as the message,
    // -3 a class that still has children. Only -2 fills the message.
    const std::vector<Case> cases{
        {'G', "00002", -3, "", "select count(*) from d_Goods where Id='00002'"},
        {'G', "0000200001", -2, "液晶显示器", "select count(*) from d_Goods where Id='0000200001'"},
        {'C', "0000200001", -2, "明远贸易有限公司", "select count(*) from d_Utype where Id='0000200001'"},
        {'E', "00001", -2, "张伟", "select count(*) from d_Employee where Id='00001'"},
        {'E', "00004", -2, "刘洋", "select count(*) from d_Employee where Id='00004'"},   // on bills or payroll
        {'D', "00001", -2, "总经理室", "select count(*) from d_Department where Id='00001'"},
        {'S', "00001", -2, "总仓", "select count(*) from d_Stock where Id='00001'"},
        {'A', "00001", -2, "华东", "select count(*) from d_Area where Id='00001'"},
        {'P', "00001", -2, "云杉", "select count(*) from d_Brand where Id='00001'"},
        {'B', "0000100003", -2, "现金", "select count(*) from d_Bursary where Id='0000100003'"},
        {'1', "3", -2, "运输设备", "select count(*) from d_GD_FixKind where ID=3"},
        {'2', "5", -2, "购入", "select count(*) from d_GD_FixKind where ID=5"},
        {'1', "1", 0, "", "select 1 - count(*) from d_GD_FixKind where ID=1"},
        {'C', "0000200005", 0, "", "select 1 - count(*) from d_Utype where Id='0000200005'"},
        {'A', "00004", 0, "", "select 1 - count(*) from d_Area where Id='00004'"},
        {'D', "00006", 0, "", "select 1 - count(*) from d_Department where Id='00006'"},
        {'G', "9999999999", -1, "", "select 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + c.id);
        std::string msg;
        EXPECT_EQ(Delete(c.kind, c.id, msg), c.rc);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(Scalar(c.left).toInt(), 1);
    }
    // Five children less the deleted client 0000200005.
    EXPECT_EQ(Scalar("select SonNum from d_Utype where Id='00002'").toInt(), 4);
    EXPECT_EQ(Scalar("select count(*) from d_LinkMan where Uid='0000200005'").toInt(), 0);
}

// Compares the goods picker's quantity and amount with sums taken straight from d_StockMove, for
// every pairing of four warehouse values and four levels.
TEST_F(BaseListProceduresTest, GoodsStockPerWarehouseIsTheSumOfTheMovements)
{
    const auto goods = Query("select Id from d_Goods where SonNum = 0 and ParId <> '' order by Id");
    // Guards against a nearly empty account set, where the comparisons below would prove little.
    ASSERT_GT(goods.rowCount(), 5u);
    // The empty text and 00000 both stand for all warehouses, so the where clause below adds no
    // Sid condition for them.
    for (const std::string stock : {"", "00000", "00001", "00002"}) {
        for (const std::string level : {"00001", "00002", "00003", "00000"}) {
            SCOPED_TRACE(stock + " / " + level);
            const auto rows = Rows("d_Tc_Goods;1", {"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"},
                                   {Variant(" "), Variant("T"), Variant(level), Variant(""), Variant(stock)});
            ASSERT_FALSE(rows.empty());
            // An ID begins with its parent's ID, so one prefix serves both cases: 0000200001%
            // finds the movements of that goods, 00002% those of every goods in the class.
            for (const auto& [id, row] : rows) {
                // Leaves: their own movements; classes: those of every goods under them.
                const std::string where = "Gid like '" + id + "%'" +
                                          (stock.empty() || stock == "00000" ? "" : " and Sid = '" + stock + "'");
                // A missing or unreadable figure becomes -1, so it can't pass for the 0 of a goods
                // without movements. Quantities must agree to 1e-6, amounts to half a cent.
                EXPECT_NEAR(StrToFloatDef(row.at("num"), -1),
                            Num("select coalesce(sum(Num), 0) from d_StockMove where " + where), 1e-6)
                    << id;
                EXPECT_NEAR(StrToFloatDef(row.at("amount"), -1),
                            Num("select coalesce(sum(Amount), 0) from d_StockMove where " + where), 0.005)
                    << id;
            }
        }
    }
}

// Does for receivables and payables what the goods test does for stock: the picker's balances must
// equal the sums over d_ArapMove, for single units and for classes.
TEST_F(BaseListProceduresTest, UnitBalancesAreTheSumsOfTheirMovements)
{
    struct Case {
        int isClient;
        const char* level;
        const char* where;   // the units expected
    };
    // With @isClient 0 or 1 the level holds only units of that kind. With 2 both are offered, so
    // the last condition doesn't mention IsClient.
    const std::vector<Case> cases{
        {0, "00001", "ParId = '00001' and IsClient = 0"},
        {1, "00002", "ParId = '00002' and IsClient = 1"},
        {2, "00000", "ParId = '00000'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const auto rows = Rows("d_Tc_Utype;1", {"@cKind", "@szParID", "@szStr", "@isClient"},
                               {Variant("T"), Variant(c.level), Variant(""), Variant(c.isClient)});
        EXPECT_EQ(int(rows.size()), Scalar(std::string("select count(*) from d_Utype where ") + c.where).toInt());
        for (const auto& [id, row] : rows) {
            // The ID prefix takes in the unit itself and everything below it, so a class shows the
            // total of its units.
            const std::string under = "Uid like '" + id + "%'";
            EXPECT_NEAR(StrToFloatDef(row.at("ysamount"), -1),
                        Num("select coalesce(sum(YSAmount), 0) from d_ArapMove where " + under), 0.005)
                << id;
            EXPECT_NEAR(StrToFloatDef(row.at("yfamount"), -1),
                        Num("select coalesce(sum(YFAmount), 0) from d_ArapMove where " + under), 0.005)
                << id;
        }
    }
}

// Characters with a meaning in SQL or in a like pattern must be searched for as ordinary text when
// typed into the picker.
TEST_F(BaseListProceduresTest, SearchTextsMatchLiterally)
{
    // One goods for each special character: a percent sign, an underscore and a quote. The quote
    // is doubled only to write it in this statement; the stored name is O'Neil笔.
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName) values"
         " ('0000300011', '00003', 90, 3, 0, 'X1', '打八折50%装'), ('0000300012', '00003', 91, 3, 0, 'X2', 'A_B夹子'),"
         " ('0000300013', '00003', 92, 3, 0, 'X3', 'O''Neil笔')");
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    // Taken as wildcards, % and _ would find every goods and not one each. The quoted condition
    // and the bracket occur in no name, so they must find nothing.
    const std::vector<Case> cases{
        {"%", {"0000300011"}},
        {"_", {"0000300012"}},
        {"50%", {"0000300011"}},
        {"'", {"0000300013"}},
        {"O'Neil", {"0000300013"}},
        {"' or '1'='1", {}},
        {"[", {}},
        {"夹子", {"0000300012"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The search text is sent between two percent signs, and only those outer ones are
        // wildcards: typing 50% sends %50%%, which must find 打八折50%装 alone. Kind L searches the
        // whole tree below the level, so goods of class 00003 turn up from 00000.
        const auto rows = Rows("d_Tc_Goods;1", {"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"},
                               {Variant(" "), Variant("L"), Variant("00000"), Variant("%" + c.text + "%"), Variant("")});
        std::vector<std::string> ids;
        for (const auto& [id, row] : rows)
            ids.push_back(id);
        // Rows are walked in ID order, so the expected lists must be ascending too.
        EXPECT_EQ(ids, c.ids);
    }
    // The account search is a prefix search on the code.
    const auto accounts = Rows("d_Tc_bursary;1", {"@cKind", "@cMode", "@szParID", "@szStr"},
                               {Variant("L"), Variant(0), Variant("00000"), Variant("100%")});
    EXPECT_EQ(int(accounts.size()), Scalar("select count(*) from d_Bursary where PersonCode like '100%'").toInt());
    // Equal counts would also hold at zero, so at least one account has to match.
    EXPECT_GT(accounts.size(), 0u);
}

TEST_F(BaseListProceduresTest, AccountsAreFoundByTheirQuickSearchCodes)
{
    // Every account of a new set carries the initials of its name, read as an
    // accountant reads them, so that typing them in a picker finds it.
    EXPECT_EQ(Scalar("select count(*) from d_Bursary where Py = ''").toInt(), 0);
    struct Case {
        const char* typed;
        const char* id;
    };
    // One code is typed in capitals, since case must not matter. The two tax accounts differ in a
    // single letter, j for 进 against x for 销, so a wrong initial would find the wrong one.
    const Case cases[] = {
        {"xj", "0000100003"},              // 现金
        {"YHCK", "0000100004"},            // 银行存款 (行 read hang)
        {"cqjk", "0000200011"},            // 长期借款 (长 read chang)
        {"yjzzsjx", "000020000700001"},    // 应交增值税(进项税额)
        {"yjzzsxx", "000020000700002"},    // 应交增值税(销项税额)
        {"glfy", "0000400007"},            // 管理费用
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto rows = Rows("d_Tc_bursary;1", {"@cKind", "@cMode", "@szParID", "@szStr"},
                               {Variant("L"), Variant(0), Variant("00000"), Variant(std::string("%") + c.typed + "%")});
        EXPECT_TRUE(rows.count(c.id));
        // The code must also narrow the list: a search that ignored the text would contain the
        // account as well, but among many others.
        EXPECT_LE(rows.size(), 2u);
    }
}

// In this procedure @cMode carries the account filter. A level must offer just the accounts that
// pass it and the classes that lead to them.
TEST_F(BaseListProceduresTest, AccountFiltersOfferTheirAccounts)
{
    struct Case {
        int filter;
        const char* level;
        std::vector<std::string> ids;
    };
    // Read in steps, as the user opens the tree: filter 19 leaves only class 00001 at the root,
    // and inside that class only 0000100005.
    const std::vector<Case> cases{
        {19, "00000", {"00001"}},                              // stYs: only the way to 应收账款
        {19, "00001", {"0000100005"}},
        {18, "00002", {"0000200001"}},                         // stYf
        {20, "00001", {"0000100003"}},                         // stCash
        {1, "00001", {"0000100003", "0000100004", "0000100021"}},   // stBankroll
        {14, "00000", {"00006"}},                              // stCost
        {12, "00000", {"00003", "00004"}},                     // stPorfitLoss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + " " + c.level);
        const auto rows = Rows("d_Tc_bursary;1", {"@cKind", "@cMode", "@szParID", "@szStr"},
                               {Variant("T"), Variant(c.filter), Variant(c.level), Variant("")});
        std::vector<std::string> ids;
        for (const auto& [id, row] : rows)
            ids.push_back(id);
        // The whole list is compared, so an account too many fails as well as a missing one. The
        // expected IDs stand in ascending order, as the map yields them.
        EXPECT_EQ(ids, c.ids);
    }
    // stNotInARAPGoods leaves out stock, receivables and payables.
    const auto rows = Rows("d_Tc_bursary;1", {"@cKind", "@cMode", "@szParID", "@szStr"},
                           {Variant("T"), Variant(15), Variant("00001"), Variant("")});
    EXPECT_FALSE(rows.count("0000100001"));
    EXPECT_FALSE(rows.count("0000100005"));
    // Cash must remain, otherwise an empty level would satisfy the two checks above.
    EXPECT_TRUE(rows.count("0000100003"));
}

// Bill types are a tree by DD, but the picker must return the bill type number as ID and give the
// tree code in its own column.
TEST_F(BaseListProceduresTest, BillTypesCarryTheirNumberAsId)
{
    const auto rows = Rows("d_Tc_BilType;1", {"@cKind", "@szParID", "@szStr"}, {Variant("T"), Variant("00000"), Variant("")});
    // Codes grow by five characters a level, so a DD of length 5 is a top-level entry.
    EXPECT_EQ(int(rows.size()), Scalar("select count(*) from d_Biltype where length(DD) = 5").toInt());
    // The at() calls below throw when the row is absent, so its presence is asserted first.
    ASSERT_TRUE(rows.count("2"));
    EXPECT_EQ(rows.at("2").at("fullname"), "进货单");
    EXPECT_EQ(rows.at("2").at("dd"), Scalar("select DD from d_Biltype where Biltype = 2").toString());
}

TEST_F(BaseListProceduresTest, FixedAssetKindsSaveCodes)
{
    const TProcNames names{"@ID", "@Mode", "@szFullname", "@szMemo", "@Kind", "@szBId"};
    // Stops one account so that the case naming it below can be refused with -1; 0000400009 stays
    // usable and the same kind is then saved with it.
    Exec("update d_Bursary set deleted = 1 where Id = '0000400008'");
    struct Case {
        int id;
        const char* mode;
        const char* name;
        int kind;
        const char* bid;
        int rc;
    };
    // The order matters: the second case is a duplicate only because the first one saved 办公家具. ID
    // 0 adds and any other ID edits. The codes are 0 saved, -1 account not usable, -2 name taken
    // on adding, -3 name taken on editing, -4 no such record, -5 blank name.
    const std::vector<Case> cases{
        {0, "1", "办公家具", 0, "0000400007", 0},
        {0, "1", "办公家具", 0, "", -2},
        {0, "3", "办公家具", 0, "", 0},           // another list, the same name is fine
        {1, "1", "机器设备", 0, "", -3},          // an edit onto another's name
        {0, "2", "捐赠", 1, "0000400008", -1},     // a deleted account
        {0, "2", "捐赠", 1, "0000400009", 0},
        {0, "1", "   ", 0, "", -5},
        {9999, "1", "不存在", 0, "", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Scalar("select count(*) from d_GD_FixKind").toInt();
        const int rc = DmExecuteProc("d_GD_AddFixKind;1", names,
                                     {Variant(c.id), Variant(c.mode), Variant(c.name), Variant(""), Variant(c.kind),
                                      Variant(c.bid)});
        EXPECT_EQ(rc, c.rc);
        // Only a successful call with ID 0 may add a row. A refused save must leave the number of
        // records as it was.
        EXPECT_EQ(Scalar("select count(*) from d_GD_FixKind").toInt(), before + (rc == 0 && c.id == 0 ? 1 : 0));
    }
    // Reads the single 捐赠 row, since the first attempt was refused; its Kind must be the 1 passed
    // in.
    EXPECT_EQ(Scalar("select Kind from d_GD_FixKind where FullName = '捐赠'").toInt(), 1);
}

// Covers the codes of adding and editing a contact, and that the visit time is kept as the text
// typed, not turned into a date.
TEST_F(BaseListProceduresTest, ContactSaveCodesAndFreeTextVisitTime)
{
    // Names and values are paired by position, so this list and the one built in the lambda must
    // keep the same order and length.
    const TProcNames insert{"@Uid", "@FulllName", "@Sex", "@BrithDay", "@Duty", "@Call", "@EMail",
                            "@Phone", "@VisitDate", "@HandSet", "@Postcode", "@Address", "@Memo"};
    // The first value is the key: the unit's ID when adding, the contact's own ID when editing.
    // The other fields are the same for both procedures.
    auto values = [](const std::string& key, const std::string& name, const std::string& visit) {
        return TProcValues{Variant(key), Variant(name), Variant("1"), Variant("1980-05-06"), Variant("经理"),
                           Variant("王总"), Variant("w@x.cn"), Variant("010-1"), Variant(visit), Variant("139"),
                           Variant("100000"), Variant("北京"), Variant("")};
    };
    struct Case {
        std::string uid, name;
        int rc;
    };
    // The second case repeats the first and is refused with -4 only because that one was saved. -1
    // stands for a blank name, -3 for a unit that doesn't exist or is a class.
    const std::vector<Case> cases{
        {"0000100001", "王敏", 0},
        {"0000100001", "王敏", -4},
        {"0000100001", "  ", -1},
        {"0000199999", "李雷", -3},
        {"00001", "李雷", -3},   // a class has no contacts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid + " " + c.name);
        const int before = Scalar("select count(*) from d_LinkMan").toInt();
        TParams out;
        EXPECT_EQ(DmExecuteProc("d_LinkManInsert;1", insert, values(c.uid, c.name, "每周二下午"), &out), c.rc);
        EXPECT_EQ(Scalar("select count(*) from d_LinkMan").toInt(), before + (c.rc == 0 ? 1 : 0));
    }
    // 王敏 was saved once, so one ID comes back. It is a number, which is why the queries below use
    // it without quotes.
    const std::string id = Scalar("select Id from d_LinkMan where FulllName = '王敏'").toString();
    EXPECT_EQ(Scalar("select visitDate from d_LinkMan where Id = " + id).toString(), "每周二下午");
    EXPECT_EQ(Scalar("select sex from d_LinkMan where Id = " + id).toString(), "1");
    TProcNames edit = insert;
    // Editing takes the same parameters except the first, which names the contact instead of its
    // unit.
    edit[0] = "@id";
    EXPECT_EQ(DmExecuteProc("d_LinkManEdit;1", edit, values(id, "王敏", "上午十点以后")), 0);
    EXPECT_EQ(Scalar("select visitDate from d_LinkMan where Id = " + id).toString(), "上午十点以后");
    // Editing a contact that doesn't exist gives -1, which for adding means a blank name: the two
    // procedures number their codes separately.
    EXPECT_EQ(DmExecuteProc("d_LinkManEdit;1", edit, values("424242", "王敏", "")), -1);
}

// A picker's level lists its records by code, whatever order they were made
// in (the demo's 库存商品 was made before 现金).
TEST_F(BaseListProceduresTest, PickerLevelsListTheirRecordsByCode)
{
    const struct {
        const char* proc;
        const char* table;
    } cases[] = {{"d_Tc_bursary;1", "d_Bursary"}, {"d_Tc_Stock;1", "d_Stock"}, {"d_Tc_Employee;1", "d_Employee"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc);
        // Picks the parent with the most records in use, so the level has enough rows for their
        // order to mean something and the test doesn't depend on fixed IDs.
        const std::string level = Trim(Scalar(std::string("select ParId from ") + c.table +
                                              " where deleted = 0 and ParId <> '' group by ParId order by count(*) desc limit 1")
                                           .toString());
        // Opens the dataset directly, because Rows would sort by ID and lose the very order under
        // test.
        TSClientDataSet ds;
        // Only the account procedure takes the filter @cMode, so its parameter list differs from
        // the other two.
        const bool account = std::string(c.proc) == "d_Tc_bursary;1";
        if (account)
            DmOpenProc(c.proc, {"@cKind", "@cMode", "@szParID", "@szStr"}, {Variant("T"), Variant(0), Variant(level), Variant("")}, &ds);
        else
            DmOpenProc(c.proc, {"@cKind", "@szParID", "@szStr"}, {Variant("T"), Variant(level), Variant("")}, &ds);
        ASSERT_TRUE(ds.Active());
        std::vector<std::string> codes;
        for (ds.First(); !ds.Eof(); ds.Next())
            codes.push_back(Trim(ds.FieldByName("PersonCode")->AsString()));
        // A list of one is sorted whatever the procedure does.
        ASSERT_GT(codes.size(), 1u);
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end())) << codes.front() << " ... " << codes.back();
    }
}

// The year close's 清除停用的基础资料 removes a 停用 record only when
// nothing refers to it any more, never a class, and keeps the tree counts.
TEST_F(BaseListProceduresTest, YearCloseDropsOnlyStoppedRecordsNothingUses)
{
    // A year ready to close (December closed, nothing left to carry).
    Exec("update d_MonthProc set Closed = 1 where period = 12");
    Exec("update d_SystemData set SValue = '13' where SName = 'Period'");
    // Classes 00003 and 00004 are the ones the profit and loss filter offers. Their balances are
    // cleared so that the close finds nothing to carry over.
    Exec("update d_Bursary set DebitYe13 = 0, LendYe13 = 0 where Id like '00003%' or Id like '00004%'");
    Exec("update d_CW_Bilndx set Accounter = '00001' where Accounter = ''");
    // 停用 records: an unused goods, a goods held on consignment by a client,
    // a client with an opening in the receivables' auxiliary book, an
    // employee who is an operator, an unused employee, and the clients'
    // class itself.
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, deleted) values"
         " ('0000300011', '00003', 90, 3, 0, 'X1', '旧笔', 1), ('0000300012', '00003', 91, 3, 0, 'X2', '代销笔', 1)");
    // The two goods are inserted by plain SQL, so the class's count has to be raised by hand for
    // the tree to be consistent before the close.
    Exec("update d_Goods set SonNum = SonNum + 2 where Id = '00003'");
    Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, deleted) values"
         " ('0000200009', '00002', 0, '02009', '老客户', 1, 1)");
    // The class gets its new child counted and is stopped itself, which shows that being stopped
    // is not enough for a class to be removed.
    Exec("update d_Utype set SonNum = SonNum + 1, deleted = 1 where Id = '00002'");
    // This line is all that refers to the goods 0000300012 here, so its survival shows that
    // consigned goods are looked at.
    Exec("insert into d_Commission (Uid, Gid, Type, Num, Amount, CostAmount) values ('0000200001', '0000300012', 2, 5, 50, 40)");
    Exec("insert into d_cw_AssistIni (BId, Uid, DebitYe0) values ('0000100005', '0000200009', 300)");
    Exec("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName, deleted) values"
         " ('00007', '00000', 0, '007', '孙丽', 1), ('00008', '00000', 0, '008', '周强', 1)");
    // Ties employee 00007 to a login, while 00008 gets no reference and may go.
    Exec("insert into d_LoginUser (eid, IsManager, eUserCode) values ('00007', 0, '007')");
    // Read after the raise by two and before the close, so the expected result is one less: of the
    // two new goods only the unused one goes.
    const int goodsInClass = Scalar("select SonNum from d_Goods where Id = '00003'").toInt();

    // The checks below judge what the close did, so they make sense only if it ran through with 0.
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(1)}), 0);

    struct Case {
        const char* what;
        const char* sql;
        int left;
    };
    // The last value is the number of rows left: 1 for a record kept, 0 for one removed.
    const std::vector<Case> cases{
        {"unused goods", "select count(*) from d_Goods where Id = '0000300011'", 0},
        {"consigned goods", "select count(*) from d_Goods where Id = '0000300012'", 1},
        {"client with an auxiliary opening", "select count(*) from d_Utype where Id = '0000200009'", 1},
        {"the clients' class", "select count(*) from d_Utype where Id = '00002'", 1},
        {"operator's employee", "select count(*) from d_Employee where Id = '00007'", 1},
        {"unused employee", "select count(*) from d_Employee where Id = '00008'", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scalar(c.sql).toInt(), c.left) << c.what;
    // Every class counts the children it has.
    EXPECT_EQ(Scalar("select SonNum from d_Goods where Id = '00003'").toInt(), goodsInClass - 1);
    // Counts the records whose SonNum differs from the number of rows naming them as parent; none
    // may be left. The root 00000 is left out, which is why the employees inserted under it above
    // needed no update.
    for (const char* table : {"d_Goods", "d_Utype", "d_Employee", "d_Department"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table + " p where p.SonNum <> (select count(*) from " + table +
                         " c where c.ParId = p.Id)" + " and p.Id <> '00000'")
                      .toInt(),
                  0)
            << table;
}

// Employees, departments and accounts that fixed assets or the payroll name
// stay (a deleted one's id goes to the next record added, which would take
// over the asset or the pay); what belongs to the employee alone goes with
// him.
TEST_F(BaseListProceduresTest, DeleteKeepsRecordsThatAssetsAndPayrollName)
{
    // Each of the five new employees gets exactly one reference below, so every case tests one
    // table or column by itself.
    Exec("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName) values ('00007', '00000', 0, '007', '孙丽'),"
         " ('00008', '00000', 0, '008', '周强'), ('00009', '00000', 0, '009', '吴敏'), ('00010', '00000', 0, '010', '郑涛'),"
         " ('00011', '00000', 0, '011', '冯军')");
    Exec("insert into d_Department (Id, ParId, SonNum, FullName) values ('00006', '00000', 0, '后勤部')");
    Exec("insert into d_GD_Captial (PersonCode, FullName, Eid) values ('Z01', '叉车', '00007')");
    // InputId is another column than Eid: whoever entered an asset is kept, just like the one who
    // holds it.
    Exec("insert into d_GD_Captial (PersonCode, FullName, InputId) values ('Z02', '货架', '00011')");
    Exec("insert into d_GD_Change (Cid, Kind, Eid) values (1, 'A', '00008')");
    Exec("insert into d_Gz_PayModelDetail (Mid, Eid, Oid, Num) values (1, '00009', 1, 3)");
    Exec("insert into d_GD_ChangeSnap (Did) values ('00006')");
    // This row belongs to the employee's own settings, so it must not block his deletion and has
    // to go with him.
    Exec("insert into d_GZ_EmployeeFee (Eid, BId) values ('00010', '0000400007')");
    struct Case {
        char kind;
        const char* id;
        int rc;
        const char* msg;
    };
    // -2 comes with the name of the record that is kept; the one deletion that goes through
    // returns 0 and an empty message.
    const std::vector<Case> cases{
        {'E', "00007", -2, "孙丽"},     // keeps an asset
        {'E', "00011", -2, "冯军"},     // entered an asset
        {'E', "00008", -2, "周强"},     // made an asset change
        {'E', "00009", -2, "吴敏"},     // in a piece-rate pay template
        {'D', "00006", -2, "后勤部"},   // in an asset's state before a change
        {'E', "00010", 0, ""},          // only his pay's cost account
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + c.id);
        std::string msg;
        EXPECT_EQ(Delete(c.kind, c.id, msg), c.rc);
        EXPECT_EQ(msg, c.msg);
    }
    // Of the five employees added here, the four that are named elsewhere must still exist after
    // the refusals.
    EXPECT_EQ(Scalar("select count(*) from d_Employee where Id in ('00007', '00008', '00009', '00011')").toInt(), 4);
    EXPECT_EQ(Scalar("select count(*) from d_GZ_EmployeeFee where Eid = '00010'").toInt(), 0);
}
