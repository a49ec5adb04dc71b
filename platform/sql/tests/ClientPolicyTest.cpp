// The client policy of a session: which tables a client text writes, which
// columns it reads, which procedures it names, which rows it never touches;
// statements prepared under one answer are never reused under another, and
// the system's own statements are not held to it.
#include "SqlFixture.h"
#include "platform/sql/Session.h"

#include <gtest/gtest.h>

#include <set>

using namespace karst::sql;
using karst::sql::testing::HomeFixture;

namespace client_policy_test {

const char* kSchema = R"(
CREATE TABLE d_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Draft INTEGER NOT NULL DEFAULT 3,
                       Summary VARCHAR(60) COLLATE CHS, GatheringDate VARCHAR(10) COLLATE CHS);
CREATE TABLE d_Stock (Gid VARCHAR(10) COLLATE CHS PRIMARY KEY, Num FLOAT, Price FLOAT);
CREATE TABLE d_Login (Eid VARCHAR(10) COLLATE CHS PRIMARY KEY, Secret VARCHAR(60) COLLATE CHS);
INSERT INTO d_Bilndx (BilType, Draft, Summary) VALUES (2, 2, 'posted'), (2, 3, 'draft');
INSERT INTO d_Stock (Gid, Num, Price) VALUES ('G1', 5, 10);
INSERT INTO d_Login (Eid, Secret) VALUES ('00001', 'hash');
)";

class Policy : public ClientTextPolicy {
public:
    std::set<std::string> writable{"d_Bilndx", "d_Login"};
    bool secretsHidden = true;
    std::uint64_t gen = 1;
    bool mayWrite(std::string_view table, std::string& refusal) override
    {
        if (writable.count(std::string(table)))
            return true;
        refusal = "no writing " + std::string(table);
        return false;
    }
    bool mayRead(std::string_view, std::string_view column) override { return !(secretsHidden && column == "Secret"); }
    void checkProcedure(std::string_view name, const NamedValues&) override
    {
        if (name.find("Forbidden") != std::string_view::npos)
            throw SqlError("no calling " + std::string(name));
    }
    std::uint64_t generation() const override { return gen; }
    std::vector<GuardedRows> guardedRows() const override
    {
        return {{"d_Bilndx", "Draft", 2, {"GatheringDate"}, "posted rows are the procedures'"}};
    }
};

struct ClientPolicyTest : ::testing::Test {
    HomeFixture fx{kSchema};
    std::unique_ptr<Session> s = fx.session();
    Policy policy;
    ClientPolicyTest() { s->setClientPolicy(&policy); }
    std::string error(std::string_view sql)
    {
        try {
            s->execute(sql);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(ClientPolicyTest, ATableTheClientDoesNotWriteIsRefusedWithThePolicysText)
{
    // Plain, shaped insert, and a batch whose first statement ran already.
    EXPECT_EQ(error("update d_Stock set Num = 1"), "no writing d_Stock");
    EXPECT_EQ(error("insert into d_Stock (Gid, Num) values ('G2', 1)"), "no writing d_Stock");
    EXPECT_EQ(error("insert into d_Bilndx (BilType) values (12) delete from d_Stock"), "no writing d_Stock");
    EXPECT_EQ(s->scalar("select count(*) from d_Bilndx").toInt(), 2);
    EXPECT_EQ(s->scalar("select count(*) from d_Stock").toInt(), 1);
    // The system's own statements are not the client's.
    EXPECT_EQ(s->exec("update d_Stock set Num = 7"), 1);
    // Allowed once the policy says so: the statement refused before is not
    // remembered as refused (nor, the other way round, as allowed).
    policy.writable.insert("d_Stock");
    ++policy.gen;
    EXPECT_EQ(error("insert into d_Stock (Gid, Num) values ('G2', 1)"), "");
    policy.writable.erase("d_Stock");
    ++policy.gen;
    EXPECT_EQ(error("insert into d_Stock (Gid, Num) values ('G3', 1)"), "no writing d_Stock");
}

// A client that leaves and one that comes after it get policies of the
// same generation, and often at the same address: a statement the first
// one's rights allowed is not kept for the second.
TEST_F(ClientPolicyTest, AStatementKeptForAClientThatLeftIsNotTakenForTheNextOne)
{
    alignas(Policy) unsigned char place[sizeof(Policy)];
    auto* first = new (place) Policy;
    first->writable.insert("d_Stock");
    s->setClientPolicy(first);
    const std::string text = "insert into d_Stock (Gid, Num) values ('G2', 1)";
    EXPECT_EQ(error(text), "");
    s->setClientPolicy(&policy);
    first->~Policy();
    auto* next = new (place) Policy;   // d_Stock not writable
    ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(place));
    s->setClientPolicy(next);
    EXPECT_EQ(error(text), "no writing d_Stock");
    s->setClientPolicy(&policy);
    next->~Policy();
    EXPECT_EQ(s->scalar("select count(*) from d_Stock").toInt(), 2);
}

TEST_F(ClientPolicyTest, AHiddenColumnReadsAsNullInResultsAndConditions)
{
    EXPECT_TRUE(s->open("select Secret from d_Login").rows.at(0).at(0).isEmptyOrNull());
    EXPECT_EQ(s->open("select count(*) from d_Login where Secret = 'hash'").rows.at(0).at(0).toInt(), 0);
    EXPECT_EQ(s->scalar("select Secret from d_Login").toString(), "hash");   // the system's own read
    policy.secretsHidden = false;
    ++policy.gen;
    EXPECT_EQ(s->open("select Secret from d_Login").rows.at(0).at(0).toString(), "hash");
}

// A statement kept for the client is prepared again by the database when
// the schema changes under it (another connection's, or new statistics):
// prepared again, it is held to the policy as it was the first time, so a
// column hidden from the client does not come through a value it copies.
TEST_F(ClientPolicyTest, AKeptStatementPreparedAgainAfterASchemaChangeStillHidesTheColumn)
{
    const std::string copy = "insert into d_Bilndx (BilType, Summary) values (5, (select Secret from d_Login where Eid = '00001'))";
    const std::string copyMany =
        "insert into d_Bilndx (BilType, Summary) values (6, (select Secret from d_Login where Eid = '00001')) "
        "insert into d_Bilndx (BilType, Summary) values (6, (select Secret from d_Login where Eid = '00001'))";
    for (const std::string& text : {copy, copyMany}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error(text), "");
        fx.session()->executeScript("CREATE TABLE IF NOT EXISTS d_Other (a INTEGER); DROP TABLE d_Other;");
        EXPECT_EQ(error(text), "");
    }
    EXPECT_EQ(s->scalar("select count(*) from d_Bilndx where BilType in (5, 6)").toInt(), 6);
    EXPECT_EQ(s->scalar("select count(*) from d_Bilndx where Summary = 'hash'").toInt(), 0);
}

TEST_F(ClientPolicyTest, AProcedureNamedInAClientTextIsAskedFirst)
{
    ProcedureRegistry::global().add({"ForbiddenProc", {}, {}, [](ProcCall& c) {
                                         c.session().exec("update d_Stock set Num = 0");
                                         return 0;
                                     }});
    EXPECT_EQ(error("exec ForbiddenProc"), "no calling ForbiddenProc");
    EXPECT_EQ(s->scalar("select Num from d_Stock").toInt(), 5);
}

TEST_F(ClientPolicyTest, GuardedRowsAreNeverWrittenByAClientTextButForTheirFreeColumns)
{
    EXPECT_EQ(error("update d_Bilndx set Summary = 'x' where Draft = 2"), "posted rows are the procedures'");
    EXPECT_EQ(error("delete from d_Bilndx where Draft = 2"), "posted rows are the procedures'");
    EXPECT_EQ(error("insert into d_Bilndx (BilType, Draft) values (2, 2)"), "posted rows are the procedures'");
    EXPECT_EQ(error("update d_Bilndx set Draft = 2 where Draft = 3"), "posted rows are the procedures'");
    EXPECT_EQ(s->scalar("select count(*) from d_Bilndx where Draft = 2").toInt(), 1);
    // Free columns, drafts, and the procedures' own writes go through.
    EXPECT_EQ(s->execute("update d_Bilndx set GatheringDate = '' where Draft = 2").rowsAffected, 1);
    EXPECT_EQ(s->execute("update d_Bilndx set Summary = 'y' where Draft = 3").rowsAffected, 1);
    EXPECT_EQ(s->exec("update d_Bilndx set Draft = 2 where Draft = 3"), 1);
    EXPECT_EQ(s->exec("update d_Bilndx set Summary = 'z' where Draft = 2"), 2);
}

// A row the REPLACE resolution of a conflict deletes is deleted all the
// same: a draft's key set to a posted bill's key took the posted header
// away with it.
TEST_F(ClientPolicyTest, GuardedRowsAreNotReplacedAwayByAConflictingRow)
{
    for (const char* sql : {"update or replace d_Bilndx set BilId = 1 where BilId = 2",
                            "update or replace d_Bilndx set BilId = (select min(BilId) from d_Bilndx where Draft = 2)"
                            " where Draft = 3"}) {
        EXPECT_EQ(error(sql), "posted rows are the procedures'") << sql;
        EXPECT_EQ(s->scalar("select Summary from d_Bilndx where BilId = 1").toString(), "posted") << sql;
        EXPECT_EQ(s->scalar("select count(*) from d_Bilndx").toInt(), 2) << sql;
    }
    // Drafts replace drafts as before.
    s->exec("insert into d_Bilndx (BilId, BilType, Draft, Summary) values (3, 2, 3, 'other draft')");
    EXPECT_EQ(error("update or replace d_Bilndx set BilId = 3 where BilId = 2"), "");
    EXPECT_EQ(s->scalar("select Summary from d_Bilndx where BilId = 3").toString(), "draft");
}

// The guards stand on the table as it is after a change of the schema: the
// table built again (an upgrade's way of changing a column) by the session
// itself or by another, or a column added to it.
TEST_F(ClientPolicyTest, GuardedRowsStayGuardedAfterTheTableChanges)
{
    const std::string rebuild =
        "CREATE TABLE d_New (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Draft INTEGER NOT NULL DEFAULT 3,"
        " Summary VARCHAR(60) COLLATE CHS, GatheringDate VARCHAR(10) COLLATE CHS);"
        " INSERT INTO d_New SELECT * FROM d_Bilndx; DROP TABLE d_Bilndx; ALTER TABLE d_New RENAME TO d_Bilndx;";
    struct Case {
        const char* name;
        bool own;   // the session itself changes the schema (an upgrade script of its own)
        std::string change, write;
    };
    const Case cases[] = {
        {"the table built again by the session itself", true, rebuild, "update d_Bilndx set Summary = 'x' where Draft = 2"},
        {"the table built again by another connection", false, rebuild, "update d_Bilndx set Summary = 'x' where Draft = 2"},
        {"a column another connection adds", false, "ALTER TABLE d_Bilndx ADD COLUMN Memo1 VARCHAR(20);",
         "update d_Bilndx set Memo1 = 'x' where Draft = 2"},
        {"a column the session adds itself", true, "ALTER TABLE d_Bilndx ADD COLUMN Memo2 VARCHAR(20);",
         "update d_Bilndx set Memo2 = 'x' where Draft = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A client's session with its guards in place, and the posted row.
        s = fx.session();
        s->setClientPolicy(&policy);
        s->exec("delete from d_Bilndx where Draft = 2");   // the system's own writes are not guarded
        s->exec("insert into d_Bilndx (BilType, Draft, Summary) values (2, 2, 'posted')");
        ASSERT_EQ(error("delete from d_Bilndx where Draft = 2"), "posted rows are the procedures'");
        if (c.own)
            s->executeScript(c.change);
        else
            fx.session()->executeScript(c.change);
        EXPECT_EQ(error(c.write), "posted rows are the procedures'");
        EXPECT_EQ(error("delete from d_Bilndx where Draft = 2"), "posted rows are the procedures'");
        EXPECT_EQ(s->scalar("select count(*) from d_Bilndx where Draft = 2 and Summary = 'posted'").toInt(), 1);
    }
}

} // namespace client_policy_test
