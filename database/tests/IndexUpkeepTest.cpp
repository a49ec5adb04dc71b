// An account set made from an older template gets the schema's indexes
// when it is opened, its data untouched; a current set is left as it is.
#include "TemplateFixture.h"
#include "database/IndexUpkeep.h"
#include "platform/sql/Session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

using namespace karst::database;
using namespace karst::database::test;

namespace {

std::filesystem::path copyOfDemo(const std::string& name)
{
    const auto file = TempDir() / (name + ".db");
    std::filesystem::copy_file(DemoTemplate(), file, std::filesystem::copy_options::overwrite_existing);
    return file;
}

void run(const Db& db, const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string text = err ? err : "?";
        sqlite3_free(err);
        FAIL() << text << " in " << sql;
    }
}

// Every row of every table of the set, in key order, as one text (but the
// stamp of its indexes).
std::string allData(const Db& db)
{
    std::string out;
    for (const auto& t : db.rows("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name")) {
        out += "#" + t[0] + "\n";
        const std::string but = t[0] == "d_SystemData" ? " where SName <> 'IndexStamp'" : "";
        for (const auto& r : db.rows("select * from \"" + t[0] + "\"" + but + " order by rowid"))
            for (const auto& v : r)
                out += v + "|";
    }
    return out;
}

std::string indexText(const Db& db, const std::string& name)
{
    return db.text("select sql from sqlite_master where type = 'index' and name = '" + name + "'");
}

IndexRefresh refresh(const std::filesystem::path& file)
{
    auto s = karst::sql::Session::openFile(file);
    return RefreshIndexes(*s);
}

std::string outcome(const IndexRefresh& r)
{
    return std::string(r.checked ? "compared" : "not compared") + ", " + std::to_string(r.made) + " made, " +
           std::to_string(r.leftOut) + " left out";
}

} // namespace

TEST(IndexUpkeep, TheSchemasIndexesAreTheTemplatesAndItIsStamped)
{
    Db db(DemoTemplate());
    std::map<std::string, std::string> built;
    for (const auto& r : db.rows("select upper(name), sql from sqlite_master where type = 'index' and sql is not null"))
        built[r[0]] = r[1];
    std::map<std::string, std::string> schema;
    for (const auto& [name, index] : SchemaIndexes())
        schema[name] = index.sql;
    EXPECT_EQ(built, schema);
    EXPECT_GT(SchemaIndexes().size(), 50u);
    EXPECT_EQ(db.text("select SValue from d_SystemData where SName = 'IndexStamp'"), SchemaIndexStamp());
    EXPECT_EQ(SchemaIndexStamp().size(), 16u);
}

TEST(IndexUpkeep, AnOlderSetGetsTheSchemasIndexesWithItsDataUntouched)
{
    const auto file = copyOfDemo("older");
    std::string before;
    {
        Db db(file);
        // As a set made from an older template: a narrower covering index,
        // one missing, one of the company's own, no stamp of the schema.
        run(db, "drop index ix_BilDetail_UidDate; create index ix_BilDetail_UidDate on d_BilDetail (Uid, Date)");
        run(db, "drop index ix_BilDetail_GidDate");
        run(db, "create index ix_Local_GoodsName on d_Goods (FullName)");
        run(db, "delete from d_SystemData where SName = 'IndexStamp'");
        before = allData(db);
        ASSERT_NE(indexText(db, "ix_BilDetail_UidDate"), SchemaIndexes().at("IX_BILDETAIL_UIDDATE").sql);
    }
    EXPECT_EQ(outcome(refresh(file)), "compared, 2 made, 0 left out");
    {
        Db db(file);
        EXPECT_EQ(indexText(db, "ix_BilDetail_UidDate"), SchemaIndexes().at("IX_BILDETAIL_UIDDATE").sql);
        EXPECT_EQ(indexText(db, "ix_BilDetail_GidDate"), SchemaIndexes().at("IX_BILDETAIL_GIDDATE").sql);
        EXPECT_EQ(indexText(db, "ix_Local_GoodsName"), "CREATE INDEX ix_Local_GoodsName on d_Goods (FullName)");
        for (const auto& [name, index] : SchemaIndexes())
            EXPECT_EQ(db.text("select sql from sqlite_master where type = 'index' and upper(name) = '" + name + "'"), index.sql);
        EXPECT_EQ(db.text("select SValue from d_SystemData where SName = 'IndexStamp'"), SchemaIndexStamp());
        EXPECT_TRUE(allData(db) == before);
        EXPECT_EQ(db.text("pragma integrity_check"), "ok");
        // The planner reads the partner's lines from the covering index again.
        std::string plan;
        for (const auto& row : db.rows("explain query plan select Gid, sum(Num) from d_BilDetail where Uid = '0000100001'"
                                       " and Date between '2026-01-01' and '2026-12-31' group by Gid"))
            plan += row.back() + "\n";
        EXPECT_NE(plan.find("COVERING INDEX ix_BilDetail_UidDate"), std::string::npos) << plan;
    }
    // Once stamped, the next opening does nothing.
    EXPECT_EQ(outcome(refresh(file)), "not compared, 0 made, 0 left out");
}

TEST(IndexUpkeep, ACurrentSetOrAFileNotMadeFromTheTemplateIsLeftAlone)
{
    const auto file = copyOfDemo("current");
    long long schemaVersion = 0;
    {
        Db db(file);
        schemaVersion = db.integer("pragma schema_version");
    }
    EXPECT_EQ(outcome(refresh(file)), "not compared, 0 made, 0 left out");
    {
        Db db(file);
        EXPECT_EQ(db.integer("pragma schema_version"), schemaVersion);
    }
    // Nothing was written: the log holds no page.
    const auto wal = file.string() + "-wal";
    EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);

    // A database that is not an account set of the template keeps its own.
    const auto other = copyOfDemo("other");
    {
        Db db(other);
        run(db, "delete from d_SystemData where SName in ('TemplateStamp', 'IndexStamp'); drop index ix_BilDetail_GidDate");
    }
    EXPECT_EQ(outcome(refresh(other)), "not compared, 0 made, 0 left out");
    EXPECT_EQ(indexText(Db(other), "ix_BilDetail_GidDate"), "");
}

TEST(IndexUpkeep, AnIndexTheSetCannotTakeKeepsItsOldFormAndTheOthersAreMade)
{
    const auto file = copyOfDemo("partial");
    std::string before;
    {
        Db db(file);
        // A table the set does not have, a column it does not have (with
        // an index of the name on another column), and a narrower index.
        run(db, "drop table d_Invoice");
        run(db, "drop index ix_checkCountDetail_Mid; alter table d_checkCountDetail drop column Mid;"
                " create index ix_checkCountDetail_Mid on d_checkCountDetail (Gid)");
        run(db, "drop index ix_BilDetail_GidDate; create index ix_BilDetail_GidDate on d_BilDetail (Gid)");
        run(db, "delete from d_SystemData where SName = 'IndexStamp'");
        before = allData(db);
    }
    EXPECT_EQ(outcome(refresh(file)), "compared, 1 made, 2 left out");
    Db db(file);
    EXPECT_EQ(indexText(db, "ix_BilDetail_GidDate"), SchemaIndexes().at("IX_BILDETAIL_GIDDATE").sql);
    EXPECT_EQ(indexText(db, "ix_checkCountDetail_Mid"), "CREATE INDEX ix_checkCountDetail_Mid on d_checkCountDetail (Gid)");
    EXPECT_EQ(indexText(db, "ix_Invoice_BilId"), "");
    EXPECT_TRUE(allData(db) == before);
    EXPECT_EQ(db.text("pragma integrity_check"), "ok");
    // The set is stamped all the same: it is as near the schema as its
    // tables allow, and is not compared again at every opening.
    EXPECT_EQ(db.text("select SValue from d_SystemData where SName = 'IndexStamp'"), SchemaIndexStamp());
}
