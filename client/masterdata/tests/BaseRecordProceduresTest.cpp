// The add/edit procedures of the base records, called straight on a fresh
// copy of the demo account set: ids, SonNum and Rec, the refusals and that
// a refusal changes nothing, the duplicate rules, edits that neither move
// records nor touch money, and texts kept whole.
#include "database/TemplateBuilder.h"
#include "database/procedures/BaseRecordProcedures.h"
#include "testing/TestServer.h"

#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using karst::sql::NamedValues;
using karst::sql::ProcResult;
using karst::sql::Session;

namespace {

const std::filesystem::path& DemoCopySource()
{
    static karst::testing::TempHome dir("karst-baseproc");
    static const std::filesystem::path file = [] {
        std::filesystem::path f = dir.path() / "demo.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(f, o);
        return f;
    }();
    return file;
}

class BaseRecordProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> seq{0};
        file = DemoCopySource().parent_path() / ("t" + std::to_string(++seq) + ".db");
        std::filesystem::copy_file(DemoCopySource(), file, std::filesystem::copy_options::overwrite_existing);
        karst::database::RegisterBaseRecordProcedures(registry);
        karst::sql::SessionOptions o;
        o.registry = &registry;
        s = Session::openFile(file, o);
    }
    void TearDown() override
    {
        s.reset();
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    ProcResult Call(const std::string& proc, const NamedValues& args) { return s->callProcedure(proc, args); }
    std::string Text(const std::string& sql, std::vector<Variant> p = {})
    {
        Variant v = s->scalar(sql, p);
        return v.isEmptyOrNull() ? std::string() : v.toString();
    }
    long long Int(const std::string& sql, std::vector<Variant> p = {})
    {
        Variant v = s->scalar(sql, p);
        return v.isEmptyOrNull() ? 0 : v.toInt64();
    }
    double Real(const std::string& sql, std::vector<Variant> p = {})
    {
        Variant v = s->scalar(sql, p);
        return v.isEmptyOrNull() ? 0 : v.toDouble();
    }
    // One row of "d_BaseOne" as column -> text.
    std::map<std::string, std::string> One(const std::string& mode, const std::string& id)
    {
        ProcResult r = Call("d_BaseOne;1", {{"@cMode", Variant(mode)}, {"@szID", Variant(id)}});
        std::map<std::string, std::string> out;
        if (r.resultSet.rowCount() == 0) return out;
        for (std::size_t c = 0; c < r.resultSet.columnCount(); ++c) {
            const Variant& v = r.resultSet.value(0, c);
            out[r.resultSet.columns[c].name] = v.isEmptyOrNull() ? std::string() : v.toString();
        }
        return out;
    }
    // A fingerprint of a tree table: row count, SonNum total and (goods) the greatest Rec.
    std::string Fingerprint(const std::string& table)
    {
        std::string f = Text("select count(*) || '/' || sum(SonNum) from " + table);
        if (table == "d_Goods") f += "/" + Text("select max(Rec) from d_Goods");
        return f;
    }

    karst::sql::ProcedureRegistry registry;
    std::filesystem::path file;
    std::unique_ptr<Session> s;
};

// The short parameter lists of each kind (the rest take their defaults).
struct KindCase {
    const char* proc;
    const char* mode;
    const char* table;
    const char* usedLeaf;       // a leaf that the demo uses
    const char* usedLeafName;
};

const KindCase Kinds[] = {
    {"d_BAS_insertG;1", "G", "d_Goods", "0000100001", "云杉商用台式机"},
    {"d_BAS_InsertE;1", "E", "d_Employee", "00001", "张伟"},
    {"d_BAS_InsertU;1", "U", "d_Utype", "0000100001", "华东电子科技有限公司"},
    {"d_BAS_InsertA;1", "A", "d_Area", "00001", "华东"},
    {"D_BAS_insertD;1", "D", "d_Department", "00004", "销售部"},
    {"D_BAS_insertS;1", "S", "d_Stock", "00001", "总仓"},
    {"D_BAS_insertP;1", "P", "d_Brand", "00001", "云杉"},
};

NamedValues AddArgs(const std::string& parent, const std::string& name, const std::string& code)
{
    return {{"@kind", Variant("A")}, {"@ID", Variant("")}, {"@Parid", Variant(parent)},
            {"@FullName", Variant(name)}, {"@PersonCode", Variant(code)}, {"@Msg", Variant("")}};
}

TEST_F(BaseRecordProcedures, AddTakesNextSegmentAndRaisesSonNumInEveryKind)
{
    for (const KindCase& k : Kinds) {
        SCOPED_TRACE(k.proc);
        const std::string t = k.table;
        // top level: the segment after the greatest top-level id
        const std::string lastTop = Text("select max(Id) from " + t + " where ParId = '00000'");
        ProcResult r = Call(k.proc, AddArgs("00000", std::string("新类") + k.mode, "NC"));
        ASSERT_EQ(r.returnValue, 0);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%05d", std::stoi(lastTop) + 1);
        const std::string classId = buf;
        EXPECT_EQ(Text("select FullName from " + t + " where Id = ?", {Variant(classId)}), std::string("新类") + k.mode);
        EXPECT_EQ(Int("select SonNum from " + t + " where Id = ?", {Variant(classId)}), 0);
        // two children: the first and second segment, SonNum 2
        ASSERT_EQ(Call(k.proc, AddArgs(classId, std::string("子一") + k.mode, "C1")).returnValue, 0);
        ASSERT_EQ(Call(k.proc, AddArgs(classId, std::string("子二") + k.mode, "C2")).returnValue, 0);
        EXPECT_EQ(Text("select FullName from " + t + " where Id = ?", {Variant(classId + "00002")}),
                  std::string("子二") + k.mode);
        EXPECT_EQ(Text("select ParId from " + t + " where Id = ?", {Variant(classId + "00002")}), classId);
        EXPECT_EQ(Int("select SonNum from " + t + " where Id = ?", {Variant(classId)}), 2);
        // a grandchild under the second child continues its own numbering
        ASSERT_EQ(Call(k.proc, AddArgs(classId + "00002", std::string("孙") + k.mode, "")).returnValue, 0);
        EXPECT_EQ(Int("select count(*) from " + t + " where Id = ?", {Variant(classId + "0000200001")}), 1);
        // a third child goes after the second, not after the grandchild's segment
        ASSERT_EQ(Call(k.proc, AddArgs(classId, std::string("子三") + k.mode, "")).returnValue, 0);
        EXPECT_EQ(Text("select FullName from " + t + " where Id = ?", {Variant(classId + "00003")}),
                  std::string("子三") + k.mode);
    }
}

// Once a class's last segment (99999) is taken, an add takes the lowest
// free segment: a child of another class, a grandchild or a row outside
// the tree does not make its segment free; a full class refuses the add.
TEST_F(BaseRecordProcedures, AddAfterTheLastSegmentTakesTheLowestFreeOne)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> rows;   // segment (or id), ParId
        const char* want;                                         // "" when refused
    } cases[] = {
        {"a gap in the middle", {{"00001", "c"}, {"00002", "c"}, {"00003", "c"}, {"00005", "c"}, {"99999", "c"}}, "00004"},
        {"the first segment free", {{"00002", "c"}, {"00003", "c"}, {"99999", "c"}}, "00001"},
        {"grandchildren between the children",
         {{"00001", "c"}, {"00002", "c"}, {"0090000002" "00001", "0090000002"}, {"00003", "c"}, {"99999", "c"}}, "00004"},
        {"a row outside the tree holds its id", {{"00001", "c"}, {"00002", "", }, {"99998", "c"}, {"99999", "c"}}, "00003"},
        {"every segment taken", {{"*", "c"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->executeScript("DELETE FROM d_Stock WHERE Id LIKE '00900%';"
                         "INSERT INTO d_Stock (Id, ParId, SonNum, FullName) VALUES ('00900', '00000', 0, '满类')");
        for (const auto& [seg, par] : c.rows) {
            if (seg == "*") {
                s->executeScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                                 "INSERT INTO d_Stock (Id, ParId, SonNum, FullName) "
                                 "SELECT '00900' || substr('0000' || i, -5), '00900', 0, 'S' || i FROM n");
                continue;
            }
            const std::string id = seg.size() == 5 ? "00900" + seg : seg;
            const std::string parent = par == "c" ? "00900" : par;
            s->exec("insert into d_Stock (Id, ParId, SonNum, FullName) values (?, ?, 0, ?)",
                    {Variant(id), Variant(parent), Variant("S" + id)});
        }
        const long long before = Int("select count(*) from d_Stock");
        if (*c.want) {
            EXPECT_EQ(Call("D_BAS_insertS;1", AddArgs("00900", "新仓", "")).returnValue, 0);
            EXPECT_EQ(Text("select Id from d_Stock where FullName = '新仓'"), std::string("00900") + c.want);
        } else {
            EXPECT_THROW(Call("D_BAS_insertS;1", AddArgs("00900", "新仓", "")), karst::sql::SqlError);
            EXPECT_EQ(Int("select count(*) from d_Stock"), before);
        }
    }
}

TEST_F(BaseRecordProcedures, GoodsKeepDenseRecordNumbers)
{
    const long long maxRec = Int("select max(Rec) from d_Goods");
    const long long classRec = Int("select Rec from d_Goods where Id = '00002'");
    ASSERT_EQ(Call("d_BAS_insertG;1", AddArgs("00002", "新硬盘", "0299")).returnValue, 0);
    EXPECT_EQ(Int("select Rec from d_Goods where Id = '0000200005'"), maxRec + 1);
    EXPECT_EQ(Int("select ParRec from d_Goods where Id = '0000200005'"), classRec);
    ASSERT_EQ(Call("d_BAS_insertG;1", AddArgs("00000", "新类", "")).returnValue, 0);
    EXPECT_EQ(Int("select Rec from d_Goods where Id = '00004'"), maxRec + 2);
    EXPECT_EQ(Int("select ParRec from d_Goods where Id = '00004'"), 0);
}

TEST_F(BaseRecordProcedures, RefusedAddsChangeNothing)
{
    for (const KindCase& k : Kinds) {
        SCOPED_TRACE(k.proc);
        const std::string before = Fingerprint(k.table);
        // an unknown parent
        EXPECT_EQ(Call(k.proc, AddArgs("99998", "无父", "")).returnValue, -3);
        // a used leaf cannot become a class; its name comes back
        ProcResult r = Call(k.proc, AddArgs(k.usedLeaf, "下级", ""));
        EXPECT_EQ(r.returnValue, -5);
        EXPECT_EQ(r.param("@Msg").toString(), k.usedLeafName);
        // the same code and full name as another record
        const std::string code = Text(std::string("select PersonCode from ") + k.table + " where Id = ?",
                                      {Variant(k.usedLeaf)});
        EXPECT_EQ(Call(k.proc, AddArgs("00000", k.usedLeafName, code)).returnValue, -4);
        EXPECT_EQ(Fingerprint(k.table), before);
    }
}

// Suppliers and clients share one table in two trees: a record goes only
// under a class of its own side, whoever calls. Under the other side's
// class it would be in neither list; under the other side's unused leaf it
// would make that leaf a class that no bill may name.
TEST_F(BaseRecordProcedures, SuppliersAndClientsGoOnlyUnderTheirOwnSide)
{
    auto unitArgs = [](const std::string& parent, const std::string& name, int isClient) {
        NamedValues a = AddArgs(parent, name, "");
        a.emplace_back("@isclient", Variant(isClient));
        return a;
    };
    ASSERT_EQ(Call("d_BAS_InsertU;1", unitArgs("00002", "未用客户", 1)).returnValue, 0);
    const std::string newClient = Text("select Id from d_Utype where FullName = '未用客户'");
    ASSERT_EQ(Call("d_BAS_InsertU;1", unitArgs("00001", "未用供应商", 0)).returnValue, 0);
    const std::string newSupplier = Text("select Id from d_Utype where FullName = '未用供应商'");
    struct Case {
        std::string parent;
        int isClient;
    } refused[] = {
        {"00002", 0},            // a supplier under the client class
        {newClient, 0},          // under an unused client
        {"00001", 1},            // a client under the supplier class
        {newSupplier, 1},        // under an unused supplier
        {"0000200001", 0},       // under a used client: still not its class
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.parent + " isclient " + std::to_string(c.isClient));
        const std::string before = Fingerprint("d_Utype");
        EXPECT_EQ(Call("d_BAS_InsertU;1", unitArgs(c.parent, "另一方的下级", c.isClient)).returnValue, -3);
        EXPECT_EQ(Fingerprint("d_Utype"), before);
    }
    EXPECT_EQ(Int("select SonNum from d_Utype where Id = ?", {Variant(newClient)}), 0);
    EXPECT_EQ(Int("select SonNum from d_Utype where Id = ?", {Variant(newSupplier)}), 0);
    // Each side still takes children of its own, at the top and in classes.
    EXPECT_EQ(Call("d_BAS_InsertU;1", unitArgs(newClient, "客户下级", 1)).returnValue, 0);
    EXPECT_EQ(Call("d_BAS_InsertU;1", unitArgs(newSupplier, "供应商下级", 0)).returnValue, 0);
    EXPECT_EQ(Call("d_BAS_InsertU;1", unitArgs("00000", "顶级客户", 1)).returnValue, 0);
    EXPECT_EQ(Int("select count(*) from d_Utype where FullName = '客户下级' and IsClient <> 0"), 1);
    EXPECT_EQ(Int("select count(*) from d_Utype where FullName = '供应商下级' and IsClient = 0"), 1);
}

TEST_F(BaseRecordProcedures, DuplicateRulesFollowTheBaseInformationSettings)
{
    struct Case {
        int rule;
        const char* name;
        const char* code;
        int expected;
    };
    // goods 0000100001 is 云杉商用台式机 with code 0101
    const Case cases[] = {
        {0, "云杉商用台式机", "X1", -9},   // rule 0: the name may not repeat
        {0, "另一台", "0101", -9},         // nor the code
        {0, "另一台", "", 0},              // empty codes never repeat
        {0, "又一台", "", 0},
        {1, "另一台A", "0101", 0},         // rule 1: codes may repeat
        {1, "云杉商用台式机", "X2", -9},
        {2, "云杉商用台式机", "X3", 0},    // rule 2: names may repeat
        {2, "第三台", "0102", -9},
        {2, "云杉商用台式机", "0101", -4}, // same code and name: always the same record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.code + " rule " + std::to_string(c.rule));
        s->exec("update d_BasicConfig set Kind = ? where sNo = 6", {Variant(c.rule)});
        const std::string before = Fingerprint("d_Goods");
        EXPECT_EQ(Call("d_BAS_insertG;1", AddArgs("00001", c.name, c.code)).returnValue, c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(Fingerprint("d_Goods"), before);
        }
    }
    // brands have no setting: names never repeat
    EXPECT_EQ(Call("D_BAS_insertP;1", AddArgs("00000", "云杉", "")).returnValue, -9);
}

// A blank typed before or after a name or a code does not make another
// record of it: the rule that refuses a repeated name or code holds, and
// what is stored is the name and code without the blanks.
TEST_F(BaseRecordProcedures, NamesAndCodesRepeatAlsoWhenTypedWithBlanks)
{
    struct Case {
        const char* proc;
        const char* table;
        const char* parent;
        const char* name;
        const char* code;
    } cases[] = {
        {"d_BAS_insertG;1", "d_Goods", "00001", "云杉商用台式机 ", "X1"},
        {"d_BAS_insertG;1", "d_Goods", "00001", " 云杉商用台式机", "X2"},
        {"d_BAS_insertG;1", "d_Goods", "00001", "另一台", "0101 "},
        {"d_BAS_InsertU;1", "d_Utype", "00001", "华东电子科技有限公司  ", ""},
        {"d_BAS_InsertE;1", "d_Employee", "00000", "张伟 ", ""},
        {"D_BAS_insertS;1", "d_Stock", "00000", " 总仓", ""},
        {"D_BAS_insertD;1", "d_Department", "00000", "销售部\t", ""},
        {"D_BAS_insertP;1", "d_Brand", "00000", "云杉 ", ""},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(std::string(c.proc) + " [" + name + "][" + c.code + "]");
        const std::string before = Fingerprint(c.table);
        EXPECT_EQ(Call(c.proc, AddArgs(c.parent, name, c.code)).returnValue, -9);
        EXPECT_EQ(Fingerprint(c.table), before);
    }
    // an edit cannot give a record another's name or code that way either
    EXPECT_EQ(Call("d_BAS_insertG;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000100002")},
                                       {"@FullName", Variant("云杉商用台式机 ")}, {"@PersonCode", Variant("X9")}})
                  .returnValue,
              -9);
    // a new record is stored without the blanks
    ASSERT_EQ(Call("D_BAS_insertS;1", AddArgs("00000", "  三号仓 ", " S3 ")).returnValue, 0);
    EXPECT_EQ(Int("select count(*) from d_Stock where FullName = '三号仓' and PersonCode = 'S3'"), 1);
}

TEST_F(BaseRecordProcedures, EditsNeitherMoveRecordsNorTouchMoney)
{
    // an area under a class, edited the way the area dialog sends it ("00000")
    ASSERT_EQ(Call("d_BAS_InsertA;1", AddArgs("00001", "上海", "0101")).returnValue, -5);  // 华东 is used
    ASSERT_EQ(Call("d_BAS_InsertA;1", AddArgs("00000", "华中", "04")).returnValue, 0);
    ASSERT_EQ(Call("d_BAS_InsertA;1", AddArgs("00004", "武汉", "0401")).returnValue, 0);
    ASSERT_EQ(Call("d_BAS_InsertA;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000400001")},
                                      {"@Parid", Variant("00000")}, {"@FullName", Variant("武汉市")},
                                      {"@PersonCode", Variant("0401")}})
                  .returnValue,
              0);
    EXPECT_EQ(Text("select ParId from d_Area where Id = '0000400001'"), "00004");
    EXPECT_EQ(Text("select FullName from d_Area where Id = '0000400001'"), "武汉市");
    EXPECT_EQ(Int("select SonNum from d_Area where Id = '00004'"), 1);
    EXPECT_EQ(Int("select count(*) from d_Area where ParId = '00000'"), 4);

    // a supplier's opening payable and balance, changed meanwhile, stay
    s->exec("update d_Utype set YFamount00 = 31000, YFamount = YFamount + 1000 where Id = '0000100001'");
    const double balance = Real("select YFamount from d_Utype where Id = '0000100001'");
    ProcResult r = Call("d_BAS_InsertU;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000100001")},
                                           {"@Parid", Variant("00001")}, {"@FullName", Variant("华东电子科技有限公司")},
                                           {"@PersonCode", Variant("01001")}, {"@YFamount00", Variant(30000.0)},
                                           {"@YFlimit", Variant(50000.0)}, {"@isclient", Variant(0)}});
    ASSERT_EQ(r.returnValue, 0);
    EXPECT_DOUBLE_EQ(Real("select YFamount00 from d_Utype where Id = '0000100001'"), 31000);
    EXPECT_DOUBLE_EQ(Real("select YFamount from d_Utype where Id = '0000100001'"), balance);
    EXPECT_DOUBLE_EQ(Real("select YFlimit from d_Utype where Id = '0000100001'"), 50000);

    // goods prices 4 and 5 and the lowest sale price are not the dialog's
    s->exec("update d_Goods set Price4 = 3600, Price5 = 3500, LowSalePrice = 3300 where Id = '0000100001'");
    r = Call("d_BAS_insertG;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000100001")}, {"@Parid", Variant("00001")},
                                 {"@FullName", Variant("云杉商用台式机")}, {"@PersonCode", Variant("0101")},
                                 {"@price1", Variant(3950.0)}, {"@price4", Variant(0)}, {"@price5", Variant(0)},
                                 {"@LowSalePrice", Variant(0)}});
    ASSERT_EQ(r.returnValue, 0);
    auto g = One("G", "0000100001");
    EXPECT_EQ(g["Price1"], "3950");
    EXPECT_EQ(g["Price4"], "3600");
    EXPECT_EQ(g["Price5"], "3500");
    EXPECT_EQ(g["LowSalePrice"], "3300");

    // an edit of a record that is gone
    const std::string before = Fingerprint("d_Goods");
    EXPECT_EQ(Call("d_BAS_insertG;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000199999")},
                                       {"@FullName", Variant("无")}})
                  .returnValue,
              -5);
    EXPECT_EQ(Fingerprint("d_Goods"), before);
}

TEST_F(BaseRecordProcedures, AccountCodesFollowTheCodeLengths)
{
    struct Case {
        const char* kind;
        const char* id;
        const char* parent;
        const char* code;
        int expected;
        const char* msg;
    };
    // Length1..: 4, 2, 2, ...; 短期投资 0000100002 has the code 1101,
    // 无形资产 0000100016 (1801) is a leaf nothing uses, 银行存款 (1002) is
    // used in vouchers.
    const Case cases[] = {
        {"A", "", "0000100004", "10021", -1003, ""},       // bank sub-account: one digit too many
        {"A", "", "0000100004", "100201", -5, "银行存款"},  // right length, but the bank account is used
        {"A", "", "0000100002", "110201", -1003, ""},      // lacks the parent's code
        {"A", "", "0000100002", "1101", -1003, ""},
        {"A", "", "00000", "9", -6, "不能增加一级会计科目！"},
        {"A", "", "0000199999", "110101", -3, ""},
        {"E", "0000100002", "", "1102", -6, "系统会计科目的编号不能修改！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " " + c.code);
        const std::string before = Fingerprint("d_Bursary");
        ProcResult r = Call("d_Bas_InsertB;1", {{"@kind", Variant(c.kind)}, {"@ID", Variant(c.id)},
                                                {"@Parid", Variant(c.parent)}, {"@FullName", Variant("新科目")},
                                                {"@PersonCode", Variant(c.code)}, {"@Msg", Variant("")}});
        EXPECT_EQ(r.returnValue, c.expected);
        EXPECT_EQ(r.param("@Msg").toString(), c.msg);
        EXPECT_EQ(Fingerprint("d_Bursary"), before);
    }
    // a fitting code: a third-level account that inherits the parent's auxiliary books
    ProcResult r = Call("d_BAS_InsertB;1", {{"@kind", Variant("A")}, {"@Parid", Variant("0000100016")},
                                            {"@FullName", Variant("专利权")}, {"@PersonCode", Variant("180101")},
                                            {"@DC", Variant(1)}, {"@CashWater", Variant(1)}});
    ASSERT_EQ(r.returnValue, 0);
    auto b = One("B", "000010001600001");
    EXPECT_EQ(b["fullName"], "专利权");
    EXPECT_EQ(b["DC"], "C");
    EXPECT_EQ(b["CashWater"], "True");
    EXPECT_EQ(b["SysRow"], "False");
    EXPECT_EQ(b["leveal"], "3");
    EXPECT_EQ(Int("select SonNum from d_Bursary where Id = '0000100016'"), 1);
    // its code may change within the rules, the parent's may not (it has a child now)
    r = Call("d_BAS_InsertB;1", {{"@kind", Variant("E")}, {"@ID", Variant("000010001600001")},
                                 {"@FullName", Variant("专利权")}, {"@PersonCode", Variant("180102")}});
    EXPECT_EQ(r.returnValue, 0);
    r = Call("d_BAS_InsertB;1", {{"@kind", Variant("E")}, {"@ID", Variant("000010001600001")},
                                 {"@FullName", Variant("专利权")}, {"@PersonCode", Variant("190102")}});
    EXPECT_EQ(r.returnValue, -1003);
}

// An account's code is stored without its blanks, so it is checked for a
// repeat as it will be stored: a typed blank made a second account 180101.
TEST_F(BaseRecordProcedures, AccountCodesRepeatAlsoWhenTypedWithBlanks)
{
    ASSERT_EQ(Call("d_BAS_InsertB;1", AddArgs("0000100016", "专利权", "180101")).returnValue, 0);
    ASSERT_EQ(Call("d_BAS_InsertB;1", AddArgs("0000100016", "商标权", "180102")).returnValue, 0);
    for (const char* code : {" 180101", "180101 ", "\t180101"}) {
        SCOPED_TRACE(std::string("[") + code + "]");
        const std::string before = Fingerprint("d_Bursary");
        EXPECT_EQ(Call("d_BAS_InsertB;1", AddArgs("0000100016", "土地使用权", code)).returnValue, -9);
        EXPECT_EQ(Fingerprint("d_Bursary"), before);
        EXPECT_EQ(Call("d_BAS_InsertB;1", {{"@kind", Variant("E")}, {"@ID", Variant("000010001600002")},
                                           {"@FullName", Variant("商标权")}, {"@PersonCode", Variant(code)}})
                      .returnValue,
                  -9);
        EXPECT_EQ(Text("select PersonCode from d_Bursary where Id = '000010001600002'"), "180102");
    }
    EXPECT_EQ(Int("select count(*) from d_Bursary where PersonCode = '180101'"), 1);
}

// An account that only a setting names cannot get sub-accounts either;
// the refusal says which setting, so the operator knows what to change.
TEST_F(BaseRecordProcedures, ASubAccountRefusalNamesTheSettingThatUsesTheAccount)
{
    s->exec("update d_GD_FixKind set BId = '0000100016' where FullName = '投资者投入'");
    const std::string before = Fingerprint("d_Bursary");
    ProcResult r = Call("d_BAS_InsertB;1", AddArgs("0000100016", "专利权", "180101"));
    EXPECT_EQ(r.returnValue, -5);
    EXPECT_EQ(r.param("@Msg").toString(), "无形资产（已被固定资产增减方式【投资者投入】使用）");
    EXPECT_EQ(Fingerprint("d_Bursary"), before);
    // Pointed elsewhere, the account splits.
    s->exec("update d_GD_FixKind set BId = '0000500001' where FullName = '投资者投入'");
    EXPECT_EQ(Call("d_BAS_InsertB;1", AddArgs("0000100016", "专利权", "180101")).returnValue, 0);
}

TEST_F(BaseRecordProcedures, TextsAreKeptWhole)
{
    const std::string standard(100, 'S');
    const std::string py(66, 'p');
    const std::string longText(300, 'x');
    ProcResult r = Call("d_BAS_insertG;1", {{"@kind", Variant("A")}, {"@Parid", Variant("00000")},
                                            {"@FullName", Variant("长规格")}, {"@Standard", Variant(standard)},
                                            {"@Type", Variant(standard)}, {"@BarCode", Variant(standard)},
                                            {"@py", Variant(py)}});
    ASSERT_EQ(r.returnValue, 0);
    auto g = One("G", "00004");
    EXPECT_EQ(g["Standard"], standard);
    EXPECT_EQ(g["Type"], standard);
    EXPECT_EQ(g["BarCode"], standard);
    EXPECT_EQ(g["Py"], py);
    r = Call("d_BAS_InsertE;1", {{"@kind", Variant("A")}, {"@Parid", Variant("00000")},
                                 {"@FullName", Variant("长地址")}, {"@Address", Variant(longText)},
                                 {"@QQ", Variant(longText)}});
    ASSERT_EQ(r.returnValue, 0);
    auto e = One("E", "00007");
    EXPECT_EQ(e["Address"], longText);
    EXPECT_EQ(e["QQ"], longText);
}

TEST_F(BaseRecordProcedures, BaseOneJoinsNamesAndAnswersNoRowForUnknownIds)
{
    auto g = One("G", "0000100001");
    EXPECT_EQ(g["fullName"], "云杉商用台式机");
    EXPECT_EQ(g["bFullName"], "云杉");
    EXPECT_EQ(g["BrandId"], "00001");
    auto e = One("E", "00001");
    EXPECT_EQ(e["dfullName"], "销售部");
    auto u = One("U", "0000100001");
    EXPECT_EQ(u["AFullName"], "华东");
    auto t = One("T", "00001");
    EXPECT_EQ(t["fullName"], "提取现金");
    EXPECT_TRUE(t.count("NamePy"));
    for (const char* mode : {"G", "E", "U", "C", "B", "A", "D", "S", "P", "T"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(One(mode, "0000999999").empty());
    }
    // reserved warehouses are not tree records
    EXPECT_TRUE(One("S", "9999999999").empty());
}

} // namespace

// The ledger keeps an account's balance on the side of its direction: an
// account holding a balance (of its own or in an auxiliary book) keeps its
// direction, one without a balance may change it.
TEST_F(BaseRecordProcedures, AnAccountWithABalanceKeepsItsDirection)
{
    s->exec("insert into d_cw_AssistIni (BId, Uid, DebitYe0) values ('0000100016', '0000200001', 120)");
    struct Case {
        const char* id;
        int dc;            // 0 借, 1 贷
        int expected;
        const char* dcAfter;
    };
    const Case cases[] = {
        {"0000200001", 0, -6, "C"},   // 应付账款: a credit balance
        {"0000200001", 1, 0, "C"},    // the same direction saves
        {"0000100016", 1, -6, "D"},   // a balance in an auxiliary book only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.dc));
        const std::string code = Text("select PersonCode from d_Bursary where Id = ?", {Variant(c.id)});
        const std::string name = Text("select FullName from d_Bursary where Id = ?", {Variant(c.id)});
        ProcResult r = Call("d_BAS_InsertB;1", {{"@kind", Variant("E")}, {"@ID", Variant(c.id)}, {"@FullName", Variant(name)},
                                                {"@PersonCode", Variant(code)}, {"@DC", Variant(c.dc)}, {"@Msg", Variant("")}});
        EXPECT_EQ(r.returnValue, c.expected);
        if (c.expected != 0)
            EXPECT_EQ(r.param("@Msg").toString(), "该会计科目已有余额，方向不能修改！");
        EXPECT_EQ(Text("select DC from d_Bursary where Id = ?", {Variant(c.id)}), c.dcAfter);
    }
    // Without a balance anywhere the direction follows the operator.
    s->exec("delete from d_cw_AssistIni where BId = '0000100016'");
    ProcResult r = Call("d_BAS_InsertB;1", {{"@kind", Variant("E")}, {"@ID", Variant("0000100016")},
                                            {"@FullName", Variant("无形资产")}, {"@PersonCode", Variant("1801")},
                                            {"@DC", Variant(1)}, {"@Msg", Variant("")}});
    EXPECT_EQ(r.returnValue, 0);
    EXPECT_EQ(Text("select DC from d_Bursary where Id = '0000100016'"), "C");
}

// Goods with stock keep their cost method through an edit (their stock is
// held as that method keeps it); goods without stock take the one sent.
TEST_F(BaseRecordProcedures, GoodsWithStockKeepTheirCostMethod)
{
    ASSERT_EQ(Call("d_BAS_insertG;1", AddArgs("00003", "新文件夹", "0399")).returnValue, 0);
    const std::string fresh = Text("select Id from d_Goods where FullName = '新文件夹'");
    struct Case {
        std::string id;
        long long kept;
    };
    const Case cases[] = {
        {"0000100001", Int("select CostKind from d_Goods where Id = '0000100001'")},   // bought and sold
        {fresh, 1},                                                                     // never stocked
    };
    ASSERT_GT(Int("select count(*) from d_StockMove where Gid = '0000100001'"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string name = Text("select FullName from d_Goods where Id = ?", {Variant(c.id)});
        const std::string code = Text("select PersonCode from d_Goods where Id = ?", {Variant(c.id)});
        ProcResult r = Call("d_BAS_insertG;1", {{"@kind", Variant("E")}, {"@ID", Variant(c.id)}, {"@FullName", Variant(name)},
                                                {"@PersonCode", Variant(code)}, {"@CostKind", Variant(1)},
                                                {"@Memo", Variant("改过")}});
        EXPECT_EQ(r.returnValue, 0);
        EXPECT_EQ(Int("select CostKind from d_Goods where Id = ?", {Variant(c.id)}), c.kept);
        EXPECT_EQ(Text("select Memo from d_Goods where Id = ?", {Variant(c.id)}), "改过");
    }
}

// What the goods dialog's boxes allow is what the procedure stores, whoever
// calls it: no negative price, and a positive relation to an auxiliary unit.
// A refused add or edit changes nothing.
TEST_F(BaseRecordProcedures, GoodsPricesAndUnitRelationHoldWithoutTheDialog)
{
    struct Case {
        const char* what;
        NamedValues values;
        bool refused;
    };
    const Case cases[] = {
        {"negative wholesale price", {{"@price1", Variant(-5.0)}}, true},
        {"negative third price", {{"@price3", Variant(-0.01)}}, true},
        {"negative retail price", {{"@RetailPrice", Variant(-1.0)}}, true},
        {"two units, no relation", {{"@Unit1", Variant("个")}, {"@Unit2", Variant("箱")}, {"@UnitRate1", Variant(0.0)}}, true},
        {"two units, negative relation",
         {{"@Unit1", Variant("个")}, {"@Unit2", Variant("箱")}, {"@UnitRate1", Variant(-12.0)}}, true},
        {"two units, relation 12", {{"@Unit1", Variant("个")}, {"@Unit2", Variant("箱")}, {"@UnitRate1", Variant(12.0)}}, false},
        {"one unit, relation 0", {{"@Unit1", Variant("个")}, {"@UnitRate1", Variant(0.0)}}, false},
        {"prices 0", {{"@price1", Variant(0.0)}, {"@RetailPrice", Variant(0.0)}}, false},
    };
    const std::string edited = "0000100001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = [&] {
            return Fingerprint("d_Goods") + "/" +
                   Text("select sum(Price1) || '/' || sum(Price3) || '/' || sum(RetailPrice) || '/' ||"
                        " sum(UnitRate1) || '/' || sum(length(Unit2)) from d_Goods");
        };
        const std::string before = state();
        NamedValues add = AddArgs("00003", std::string("测") + c.what, "");
        NamedValues edit{{"@kind", Variant("E")}, {"@ID", Variant(edited)},
                         {"@FullName", Variant(Text("select FullName from d_Goods where Id = ?", {Variant(edited)}))},
                         {"@PersonCode", Variant(Text("select PersonCode from d_Goods where Id = ?", {Variant(edited)}))},
                         {"@Unit1", Variant("台")}, {"@UnitRate1", Variant(1.0)}, {"@price1", Variant(3900.0)}};
        auto put = [](NamedValues& args, const std::string& name, const Variant& value) {
            for (auto& a : args)
                if (a.first == name) {
                    a.second = value;
                    return;
                }
            args.emplace_back(name, value);
        };
        for (const auto& [name, value] : c.values) {
            put(add, name, value);
            put(edit, name, value);
        }
        const ProcResult a = Call("d_BAS_insertG;1", add);
        const ProcResult e = Call("d_BAS_insertG;1", edit);
        if (c.refused) {
            EXPECT_EQ(a.returnValue, -1210);
            EXPECT_EQ(e.returnValue, -1210);
            EXPECT_FALSE(a.param("@Msg").toString().empty());
            EXPECT_EQ(state(), before);
        } else {
            EXPECT_EQ(a.returnValue, 0);
            EXPECT_EQ(e.returnValue, 0);
        }
    }
}
