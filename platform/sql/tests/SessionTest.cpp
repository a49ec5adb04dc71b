// Sessions on a real server home: connection settings, collation, batches,
// identity and rows affected, typed rows, transactions, errors, and the
// database files (switching, names, create, delete, backup, restore).
#include "SqlFixture.h"
#include "platform/core/DateTime.h"
#include "platform/sql/Database.h"
#include "platform/sql/Internal.h"
#include <sqlite3.h>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

using namespace karst::sql;
using karst::sql::testing::HomeFixture;
using karst::sql::testing::TempDir;

namespace {

const char* kSchema = R"(
CREATE TABLE d_Employee (Id VARCHAR(10) COLLATE CHS PRIMARY KEY, FullName VARCHAR(20) COLLATE CHS, Sex BIT,
                         BirthDate DATE, Entered DATETIME, Salary MONEY, Rate FLOAT, Photo BLOB, Note TEXT COLLATE CHS);
CREATE TABLE d_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Date DATE, Amount FLOAT,
                       Summary VARCHAR(60) COLLATE CHS);
CREATE TABLE d_BakDly (Id INTEGER PRIMARY KEY AUTOINCREMENT, BilId INTEGER NOT NULL, Gid VARCHAR(10) COLLATE CHS,
                       Num FLOAT CHECK (Num >= 0));
INSERT INTO d_Employee (Id, FullName, Sex, BirthDate, Entered, Salary, Rate) VALUES
  ('00001', '张三', 1, '1980-05-06', '2020-01-02 08:30:00', 1234.5, 0.5),
  ('00002', '李四', 0, '1990-12-31', '2021-03-04 00:00:00', 2000, 1),
  ('00003', '王五', 0, NULL, NULL, NULL, NULL),
  ('00004', '阿强', 1, '', NULL, 0, 0),
  ('00005', 'ABC', 0, NULL, NULL, 0, 0);
)";

struct SessionTest : ::testing::Test {
    HomeFixture fx{kSchema};
    std::unique_ptr<Session> s = fx.session();
};

// --- connection settings ------------------------------------------------------

TEST_F(SessionTest, FilesRunInWalModeWithForeignKeysAndCollation)
{
    // WAL: the header's read and write versions are 2.
    s->execute("update d_Employee set FullName = FullName where Id = '00001'");
    std::ifstream f(s->currentFile(), std::ios::binary);
    char header[20];
    f.read(header, 20);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    EXPECT_EQ(s->currentDatabase(), "Demo");
}

// A connection's own settings, read back from the engine: the page cache
// and the memory map come from the session's options (0 leaves the
// engine's small default cache and no map), while the journal, syncing and
// foreign keys stay the same whatever the options.
TEST_F(SessionTest, PageCacheAndMemoryMapFollowTheOptions)
{
    auto pragma = [](Session& x, const char* name) {
        sqlite3* db = x.state().db.get();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr), SQLITE_OK);
        std::string v;
        if (sqlite3_step(st) == SQLITE_ROW)
            v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    };
    SessionOptions off;
    off.pageCacheKiB = 0;
    off.mmapBytes = 0;
    SessionOptions mapped;
    mapped.pageCacheKiB = 4096;
    mapped.mmapBytes = 256LL << 20;
    struct Case {
        const char* what;
        SessionOptions o;
        std::string cache, mmap;
    } cases[] = {
        {"defaults", SessionOptions{}, "-65536", "0"},
        {"off", off, "-2000", "0"},
        {"mapped", mapped, "-4096", "268435456"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto x = fx.session("Demo", k.o);
        EXPECT_EQ(pragma(*x, "cache_size"), k.cache);
        EXPECT_EQ(pragma(*x, "mmap_size"), k.mmap);
        EXPECT_EQ(pragma(*x, "journal_mode"), "wal");
        EXPECT_EQ(pragma(*x, "synchronous"), "2");
        EXPECT_EQ(pragma(*x, "foreign_keys"), "1");
    }
}

// Reads through the memory map see what another connection has just
// written and committed, also once the file has grown under the map.
TEST_F(SessionTest, MappedReadersSeeOtherSessionsWrites)
{
    SessionOptions mapped;
    mapped.mmapBytes = 256LL << 20;
    auto reader = fx.session("Demo", mapped);
    EXPECT_EQ(reader->scalar("select count(*) from d_Bilndx").toInt64(), 0);
    s->begin();
    for (int i = 0; i < 2000; ++i)
        s->execute("insert into d_Bilndx (BilType, Date, Amount, Summary) values (1, '2024-01-01', " +
                   std::to_string(i) + ", '" + std::string(40, 'x') + "')");
    s->commit();
    EXPECT_EQ(reader->scalar("select count(*) from d_Bilndx").toInt64(), 2000);
    EXPECT_EQ(reader->scalar("select sum(Amount) from d_Bilndx").toDouble(), 1999.0 * 2000 / 2);
    s->execute("delete from d_Bilndx where Amount >= 1000");
    EXPECT_EQ(reader->scalar("select count(*) from d_Bilndx").toInt64(), 1000);
}

TEST_F(SessionTest, TextComparisonFollowsTheDatabaseCollation)
{
    struct Cmp {
        const char* sql;
        int expected;
    } cases[] = {
        {"select case when 'ABC' = 'abc ' then 1 else 0 end", 1},
        {"select case when 'abc' = 'abd' then 1 else 0 end", 0},
        {"select case when 'abc' < 'ABD' then 1 else 0 end", 1},
        {"select count(*) from d_Employee where FullName = 'abc   '", 1},
        {"select count(*) from d_Employee where FullName like 'ab%'", 1},
        {"select count(*) from d_Employee where FullName like '%B%'", 1},
        {"select count(*) from d_Employee where left(FullName, 2) = 'ab'", 1},
        {"select count(*) from d_Employee where FullName in ('abc', 'x')", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->open(c.sql).rows.at(0).at(0).toInt(), c.expected) << c.sql;
}

TEST_F(SessionTest, ChineseNamesSortInGbkOrder)
{
    auto rows = s->open("select FullName from d_Employee where Id <> '00005' order by FullName");
    std::vector<std::string> names;
    for (const auto& r : rows.rows)
        names.push_back(r[0].asString());
    // a (阿), li (李), wang (王), zhang (张)
    EXPECT_EQ(names, (std::vector<std::string>{"阿强", "李四", "王五", "张三"}));
}

TEST_F(SessionTest, WriteTransactionsBeginImmediate)
{
    auto other = fx.session("Demo", SessionOptions{50, nullptr});
    s->begin();
    // The lock is taken at BEGIN, not at the first write.
    EXPECT_THROW(other->begin(), SqlError);
    EXPECT_FALSE(other->inTransaction());
    // Readers still read (WAL).
    EXPECT_EQ(other->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
    s->commit();
    other->begin();
    other->rollback();
}

// --- batches, identity, rows affected -------------------------------------------

TEST_F(SessionTest, HeaderBatchReturnsTheNewIdentity)
{
    auto r = s->execute("Insert  d_Bilndx  (BilType,Date,Amount)Values(2,'2024-03-01',12.5) Select  @@identity as BilId");
    ASSERT_TRUE(r.hasResultSet);
    ASSERT_EQ(r.resultSet.rowCount(), 1u);
    EXPECT_EQ(r.resultSet.value(0, "BILID").toInt(), 1);
    EXPECT_EQ(r.lastIdentity, 1);
    EXPECT_EQ(r.rowsAffected, 1);
    r = s->execute("Insert  d_Bilndx  (BilType)Values(3) Select  @@identity as BilId");
    EXPECT_EQ(r.resultSet.value(0, "BilId").toInt(), 2);
    EXPECT_EQ(s->lastIdentity(), 2);
}

TEST(SessionIdentity, IsNullBeforeAnyInsert)
{
    HomeFixture fx{kSchema};
    auto s = fx.session();
    auto r = s->open("update d_Employee set Rate = 1 where Id = '00001' select @@identity as BilId");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_TRUE(r.rows[0][0].isNull());
}

// A client's INSERT ... VALUES runs with its literals bound to a statement
// prepared once for its shape; every value must be stored exactly as the
// text written out would store it, in columns of every affinity. The
// reference is the translated text run as it stands.
TEST_F(SessionTest, InsertedLiteralsAreStoredAsTheTextWouldStoreThem)
{
    const char* columns = "(Id INTEGER PRIMARY KEY, T VARCHAR(20), I INTEGER, R FLOAT, N NUMERIC, B BLOB)";
    s->executeScript(std::string("CREATE TABLE LitA ") + columns + "; CREATE TABLE LitB " + columns + ";");
    const char* values[] = {
        "'it''s'", "''", "'  padded  '", "'中文'", "'2024-03-01'", "'12'", "'1.50'",
        "0", "-0", "+7", "007", "-123456789012345678", "1234567890123456789", "99999999999999999999",
        "1.50", "-10.5", "1.", "0.1", "123456789.123456789", "-0.0", "3.0", "1e3",
        "NULL", "1+2", "karst_len('ab')", "'a' + 'b'", "- 4", "'~KarstValue0~'", "77007700771000000",
    };
    int id = 0;
    for (const char* v : values) {
        ++id;
        const std::string list = std::to_string(id) + ", " + v + ", " + v + ", " + v + ", " + v + ", " + v;
        s->execute(std::string("insert into LitA (Id, T, I, R, N, B) values (") + list + ")");
        const auto tr = s->translator().translateUncached(std::string("insert into LitB (Id, T, I, R, N, B) values (") +
                                                          list + ")");
        ASSERT_EQ(tr.statements.size(), 1u);
        s->executeScript(tr.statements[0].sql);
    }
    // several rows in one text, and texts that differ only in values
    s->execute("insert into LitA (Id, T, R) values (100, 'x', 2.5), (101, 'y', -3)");
    s->executeScript("insert into LitB (Id, T, R) values (100, 'x', 2.5), (101, 'y', -3)");
    s->execute("insert into LitA (Id, T, R) values (102, 'z', 7)");
    s->executeScript("insert into LitB (Id, T, R) values (102, 'z', 7)");
    const char* read = "select Id, typeof(T), T, typeof(I), I, typeof(R), R, typeof(N), N, typeof(B), B from %s order by Id";
    auto rowsOf = [&](const char* table) {
        char sql[200];
        std::snprintf(sql, sizeof sql, read, table);
        return s->query(sql).rows;
    };
    const auto a = rowsOf("LitA"), b = rowsOf("LitB");
    ASSERT_EQ(a.size(), std::size(values) + 3);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t c = 0; c < a[i].size(); ++c)
            EXPECT_TRUE(a[i][c] == b[i][c] && a[i][c].type() == b[i][c].type())
                << (i < std::size(values) ? values[i] : "several rows") << " column " << c << ": "
                << a[i][c].toString() << " / " << b[i][c].toString();
    EXPECT_EQ(s->execute("insert into LitA (Id, T) values (200, 'a')").rowsAffected, 1);
    EXPECT_EQ(s->lastIdentity(), 200);
    // Several statements back to back in one text: all or none.
    EXPECT_EQ(s->execute("insert into LitA (Id, T) values (400, 'p') insert LitA (Id, T, R) values (401, 'q', 0.5);").rowsAffected, 2);
    EXPECT_EQ(s->lastIdentity(), 401);
    EXPECT_EQ(s->scalar("select R from LitA where Id = 401").toDouble(), 0.5);
    EXPECT_THROW(s->execute("insert into LitA (Id, T) values (402, 'r') insert into LitA (Id, T) values (400, 'dup')"), SqlError);
    EXPECT_TRUE(s->scalar("select T from LitA where Id = 402").isNull());
    EXPECT_EQ(s->scalar("select T from LitA where Id = 400").toString(), "p");

    // Errors name the words of the text as written.
    try {
        s->execute("insert into LitA (Id, T) values (300, 'a',, 'b')");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find(","), std::string::npos) << e.what();
    }
    try {
        s->execute("insert into LitA (Id, Nope) values (301, 'a')");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("Nope"), std::string::npos) << e.what();
    }
    // A refused value fails as before: the row is not stored.
    EXPECT_THROW(s->execute("insert into d_BakDly (BilId, Num) values (1, -1)"), SqlError);
    EXPECT_THROW(s->execute("insert into LitA (Id, T) values (1, 'again')"), SqlError);
    EXPECT_EQ(s->scalar("select T from LitA where Id = 1").toString(), "it's");
}

TEST_F(SessionTest, RowsAffectedIsTheSumOverTheBatch)
{
    auto r = s->execute("update d_Employee set Rate = 2 where Sex = 0 delete d_Employee where Id = '00004'"
                        " select * from d_Employee");
    EXPECT_EQ(r.rowsAffected, 4);   // 3 updated + 1 deleted; the SELECT counts nothing
    EXPECT_EQ(r.resultSet.rowCount(), 4u);
    EXPECT_EQ(s->lastRowsAffected(), 4);
    EXPECT_EQ(s->execute("update d_Employee set Rate = 2 where Id = 'none'").rowsAffected, 0);
}

// --- typed rows ------------------------------------------------------------------

TEST_F(SessionTest, RowsComeBackTyped)
{
    auto r = s->open("select Id, FullName, Sex, BirthDate, Entered, Salary, Rate, Photo, Note, count(*) over () as n,"
                     " 'x' as lit, 1.5 as f from d_Employee where Id = '00001'");
    ASSERT_EQ(r.rowCount(), 1u);
    struct Expect {
        const char* col;
        DataType type;
        int size;
    } cols[] = {{"Id", DataType::String, 10},     {"FullName", DataType::String, 20}, {"Sex", DataType::Boolean, 0},
                {"BirthDate", DataType::Date, 0}, {"Entered", DataType::DateTime, 0}, {"Salary", DataType::Currency, 0},
                {"Rate", DataType::Float, 0},     {"Photo", DataType::Blob, 0},       {"Note", DataType::Memo, 0},
                {"n", DataType::Integer, 0},      {"lit", DataType::String, 1},       {"f", DataType::Float, 0}};
    for (const auto& c : cols) {
        int i = r.columnIndex(c.col);
        ASSERT_GE(i, 0) << c.col;
        EXPECT_EQ(r.columns[i].type, c.type) << c.col;
        EXPECT_EQ(r.columns[i].size, c.size) << c.col;
    }
    EXPECT_EQ(r.columns[0].table, "d_Employee");
    EXPECT_EQ(r.columns[0].baseName, "Id");
    EXPECT_TRUE(r.columns[r.columnIndex("lit")].table.empty());
    EXPECT_EQ(r.value(0, "Sex"), Variant(true));
    EXPECT_EQ(r.value(0, "BirthDate").type(), VarType::Date);
    EXPECT_EQ(DateToStr(r.value(0, "BirthDate").toDate()), "1980-05-06");
    EXPECT_EQ(DateTimeToStr(r.value(0, "Entered").toDate()), "2020-01-02 08:30:00");
    EXPECT_DOUBLE_EQ(r.value(0, "Salary").asDouble(), 1234.5);
    EXPECT_TRUE(r.value(0, "Photo").isNull());
    // An empty date text reads as Null.
    EXPECT_TRUE(s->open("select BirthDate from d_Employee where Id = '00004'").rows[0][0].isNull());
}

// A column of an expression takes its type from all its rows' values, and
// every row's value is then of that type: whole numbers among reals read as
// reals, 32-bit numbers among larger ones as large, numbers among texts as
// their texts (the width the longest text), a column of nulls as text.
TEST_F(SessionTest, ExpressionColumnsTakeOneTypeFromAllTheirRows)
{
    const auto r = s->query("select column1 as Mixed, column2 as Real, column3 as Big, column4 as Blank, column5 as Whole"
                            " from (values ('ab', 1.5, 1, null, 1), (7, 2, 5000000000, null, 2), (null, null, 3, null, null))");
    ASSERT_EQ(r.rowCount(), 3u);
    struct Expect {
        const char* col;
        DataType type;
        int size;
        std::vector<Variant> values;
    } cases[] = {
        {"Mixed", DataType::String, 2, {Variant("ab"), Variant("7"), Variant::null()}},
        {"Real", DataType::Float, 0, {Variant(1.5), Variant(2.0), Variant::null()}},
        {"Big", DataType::LargeInt, 0, {Variant(1LL), Variant(5000000000LL), Variant(3LL)}},
        {"Blank", DataType::String, 0, {Variant::null(), Variant::null(), Variant::null()}},
        {"Whole", DataType::Integer, 0, {Variant(1), Variant(2), Variant::null()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        const int i = r.columnIndex(c.col);
        ASSERT_GE(i, 0);
        EXPECT_EQ(r.columns[static_cast<std::size_t>(i)].type, c.type);
        EXPECT_EQ(r.columns[static_cast<std::size_t>(i)].size, c.size);
        for (std::size_t row = 0; row < 3; ++row) {
            const Variant& v = r.value(row, c.col);
            EXPECT_EQ(v.type(), c.values[row].type()) << row;
            EXPECT_EQ(v, c.values[row]) << row;
        }
    }
}

// Dates of rows in a run (one day repeated, a blank between, a day coming
// back, a time of day, a date repeated in a second column) each read as
// that row's own text reads alone.
TEST_F(SessionTest, RepeatedDatesReadAsEachRowsOwnDate)
{
    const char* texts[] = {"2024-01-01", "2024-01-01", "", "", "2024-01-01", "2024-01-02",
                           "2024-01-02 10:30:00", "2024-01-02", "not a date", "2024-01-01"};
    for (const char* t : texts)
        s->exec("insert into d_Bilndx (BilType, Date, Amount) values (7, ?, 1)", {Variant(t)});
    const auto r = s->query("select Date, Date as Again, Amount from d_Bilndx where BilType = 7 order by BilId");
    ASSERT_EQ(r.rowCount(), std::size(texts));
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        SCOPED_TRACE(texts[i]);
        const auto alone = s->query("select Date from d_Bilndx where BilType = 7 and Date = ? limit 1", {Variant(texts[i])});
        ASSERT_EQ(alone.rowCount(), 1u);
        for (const char* col : {"Date", "Again"}) {
            const Variant& v = r.value(i, col);
            EXPECT_EQ(v.type(), alone.rows[0][0].type()) << col;
            EXPECT_EQ(v, alone.rows[0][0]) << col;
        }
        if (texts[i][0] == '\0') {
            EXPECT_TRUE(r.value(i, "Date").isNull());
        } else if (texts[i][0] == '2') {
            EXPECT_EQ(DateToStr(r.value(i, "Date").toDate()), std::string(texts[i]).substr(0, 10));
        }
    }
}

TEST_F(SessionTest, ParameterisedCallsBindValues)
{
    // A quote in a value is data, never SQL.
    EXPECT_EQ(s->exec("insert into d_Employee (Id, FullName, BirthDate, Sex) values (?, ?, ?, ?)",
                      {Variant("00009"), Variant("O'Brien"), Variant::fromDate(EncodeDate(2001, 2, 3)), Variant(true)}),
              1);
    auto r = s->query("select FullName, BirthDate, Sex from d_Employee where Id = ?", {Variant("00009")});
    EXPECT_EQ(r.value(0, "FullName").asString(), "O'Brien");
    EXPECT_EQ(DateToStr(r.value(0, "BirthDate").toDate()), "2001-02-03");
    EXPECT_EQ(r.value(0, "Sex"), Variant(true));
    EXPECT_EQ(s->scalar("select count(*) from d_Employee where BirthDate >= ?", {Variant("2000-01-01")}).toInt(), 1);
    EXPECT_TRUE(s->scalar("select FullName from d_Employee where Id = ?", {Variant("none")}).isNull());
    EXPECT_THROW(s->query("select ?", {}), SqlError);
    EXPECT_THROW(s->query("select 1 select 2"), SqlError);
}

// Rows read one at a time: each value as stored (an integer, a real, a
// text, a Null reading 0 and ""), the same rows in the same order as
// query() reads, and value() the value query() gives a column of no
// declared type. An exception from the reader ends the read and passes on;
// the statement serves the next call from its first row again.
TEST_F(SessionTest, QueryEachHandsTheRowsAsStored)
{
    const std::string sql = "select Id, FullName, Salary, Sex, +BirthDate from d_Employee where Id >= ? order by Id";
    const auto rows = s->query(sql, {Variant("00001")});
    struct Read {
        std::string id, name;
        bool nameNull, salaryNumber, sexInteger, dateText;
        double salary;
        long long sex;
        Variant date;
    };
    auto readAll = [&] {
        std::vector<Read> out;
        s->queryEach(sql, {Variant("00001")}, [&](const RowReader& r) {
            out.push_back({std::string(r.text(0)), std::string(r.text(1)), r.isNull(1), r.isNumber(2), r.isInteger(3), r.isText(4),
                           r.real(2), r.integer(3), r.value(4)});
        });
        return out;
    };
    const auto read = readAll();
    ASSERT_EQ(read.size(), rows.rowCount());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(read[i].id);
        EXPECT_EQ(read[i].id, rows.value(i, "Id").asString());
        EXPECT_EQ(read[i].name, rows.value(i, "FullName").isNull() ? "" : rows.value(i, "FullName").asString());
        EXPECT_EQ(read[i].salaryNumber, !rows.value(i, "Salary").isNull());
        EXPECT_DOUBLE_EQ(read[i].salary, rows.value(i, "Salary").isNull() ? 0.0 : rows.value(i, "Salary").toDouble());
        EXPECT_EQ(read[i].date, rows.rows[i][4]);
    }
    // By hand: 张三 earns 1234.5, is 1 and was born on a stored text; 王五 has no salary nor birth date.
    EXPECT_EQ(read[0].name, "张三");
    EXPECT_DOUBLE_EQ(read[0].salary, 1234.5);
    EXPECT_TRUE(read[0].sexInteger);
    EXPECT_EQ(read[0].sex, 1);
    EXPECT_TRUE(read[0].dateText);
    EXPECT_EQ(read[0].date, Variant("1980-05-06"));
    EXPECT_FALSE(read[2].salaryNumber);
    EXPECT_FALSE(read[2].dateText);
    EXPECT_TRUE(read[2].date.isNull());

    int seen = 0;
    EXPECT_THROW(s->queryEach(sql, {Variant("00001")},
                              [&](const RowReader&) {
                                  if (++seen == 2)
                                      throw std::runtime_error("enough");
                              }),
                 std::runtime_error);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(readAll().size(), rows.rowCount());
    EXPECT_THROW(s->queryEach("select nothing from d_Employee", {}, [](const RowReader&) {}), SqlError);
}

// A streamed row's typed values are query()'s own, column by column: texts,
// a bit, dates and times (an empty one Null), money and a real stored as
// integers, an unset value; a column without a declared type as stored.
TEST_F(SessionTest, QueryEachTypedValuesAreTheQueriedOnes)
{
    const std::string sql = "select Id, FullName, Sex, BirthDate, Entered, Salary, Rate, Note, +BirthDate from d_Employee order by Id";
    const auto rows = s->query(sql);
    std::vector<std::vector<Variant>> read;
    s->queryEach(sql, {}, [&](const RowReader& r) {
        std::vector<Variant> row;
        for (int c = 0; c < 9; ++c)
            row.push_back(r.typed(c));
        read.push_back(std::move(row));
    });
    ASSERT_EQ(read.size(), rows.rowCount());
    for (std::size_t i = 0; i < read.size(); ++i)
        for (std::size_t c = 0; c < 9; ++c) {
            EXPECT_EQ(read[i][c], rows.rows[i][c]) << i << " " << c;
            EXPECT_EQ(read[i][c].type(), rows.rows[i][c].type()) << i << " " << c;
        }
    // By hand: 李四's salary, stored as an integer, reads as money; 阿强's empty birth date as Null.
    EXPECT_EQ(read[1][5].type(), VarType::Double);
    EXPECT_TRUE(read[3][3].isNull());
    EXPECT_EQ(read[3][8], Variant(""));
}

// --- errors and transactions -------------------------------------------------------

TEST_F(SessionTest, SyntaxErrorNamesTheProblemAndTheSessionGoesOn)
{
    try {
        s->execute("select * fromm d_Employee");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("fromm"), std::string::npos) << e.what();
    }
    try {
        s->execute("select nothing from d_Employee");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("nothing"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
}

TEST_F(SessionTest, AFailingBatchChangesNothing)
{
    // Outside a transaction the batch runs in one of its own.
    EXPECT_THROW(s->execute("update d_Employee set Rate = 9 insert into d_BakDly (BilId, Num) values (1, -1)"), SqlError);
    EXPECT_EQ(s->open("select count(*) from d_Employee where Rate = 9").rows[0][0].toInt(), 0);
    EXPECT_FALSE(s->inTransaction());
}

TEST_F(SessionTest, AFailingBatchInsideTheOwnersTransactionLeavesItOpen)
{
    s->begin();
    s->execute("update d_Employee set Rate = 7 where Id = '00001'");
    EXPECT_THROW(s->execute("update d_Employee set Rate = 9 insert into d_BakDly (BilId, Num) values (1, -1)"), SqlError);
    ASSERT_TRUE(s->inTransaction());   // only its owner ends it
    EXPECT_EQ(s->open("select count(*) from d_Employee where Rate = 9").rows[0][0].toInt(), 0);
    s->commit();
    EXPECT_EQ(s->open("select Rate from d_Employee where Id = '00001'").rows[0][0].toInt(), 7);
}

TEST_F(SessionTest, RefusedStatementsChangeNothing)
{
    const char* texts[] = {
        "update d_Employee set Rate = 9 PRAGMA foreign_keys = OFF",
        "update d_Employee set Rate = 9 attach database 'x.db' as x",
        "update d_Employee set Rate = 9 commit",
        "update d_Employee set Rate = 9 select * from pragma_table_info('d_Employee')",
    };
    for (const char* t : texts) {
        EXPECT_THROW(s->execute(t), SqlError) << t;
        EXPECT_EQ(s->open("select count(*) from d_Employee where Rate = 9").rows[0][0].toInt(), 0) << t;
    }
    EXPECT_FALSE(std::filesystem::exists(fx.home() / "x.db"));
}

TEST_F(SessionTest, TransactionObjectRollsBackUnlessCommitted)
{
    {
        Transaction t(*s);
        s->execute("delete d_Employee");
    }
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
    {
        Transaction outer(*s);
        s->execute("delete d_Employee where Id = '00001'");
        {
            Transaction inner(*s);   // a savepoint inside the open transaction
            s->execute("delete d_Employee where Id = '00002'");
        }
        EXPECT_TRUE(s->inTransaction());
        {
            Transaction inner(*s);
            s->execute("delete d_Employee where Id = '00003'");
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 3);
    {
        // Savepoints three deep: undoing the innermost keeps what the
        // levels around it wrote, and undoing the middle one takes the
        // innermost's committed work with it.
        Transaction outer(*s);
        {
            Transaction middle(*s);
            s->execute("delete d_Employee where Id = '00004'");
            {
                Transaction inner(*s);
                s->execute("delete d_Employee where Id = '00005'");
            }
            EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 2);
            middle.commit();
        }
        {
            Transaction middle(*s);
            {
                Transaction inner(*s);
                s->execute("delete d_Employee");
                inner.commit();
            }
            EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 0);
        }
        EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 2);
        outer.rollback();
    }
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 3);
    EXPECT_THROW(s->commit(), SqlError);
    s->rollback();   // nothing open: nothing happens
    s->begin();
    EXPECT_THROW(s->begin(), SqlError);
    EXPECT_THROW(s->savepoint("bad name"), SqlError);
    s->savepoint("sp1");
    s->execute("delete d_Employee");
    s->rollbackToSavepoint("sp1");
    s->releaseSavepoint("sp1");
    s->commit();
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 3);
}

// A savepoint whose journal grows far past what the library keeps in
// memory (a year close, the start of the books): the journal goes to a
// temporary file, the work rolls back to the savepoint exactly, and the
// same change released and committed stays.
TEST_F(SessionTest, SavepointsChangingHundredMegabytesRollBackAndCommit)
{
    s->executeScript("CREATE TABLE d_Big (Id INTEGER PRIMARY KEY, Body BLOB);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600) "
                     "INSERT INTO d_Big SELECT i, randomblob(65536) FROM n");   // 100 MiB
    auto digest = [&] {   // the rows and every byte of them
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(s->state().db.get(), "SELECT Id, Body FROM d_Big ORDER BY Id", -1, &st, nullptr),
                  SQLITE_OK);
        std::size_t h = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string_view body(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
            h = h * 1000003 ^ std::hash<std::string_view>{}(body) ^ static_cast<std::size_t>(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
        return h;
    };
    const std::size_t before = digest();
    s->begin();
    s->savepoint("big");
    s->executeScript("UPDATE d_Big SET Body = zeroblob(65536)");
    EXPECT_NE(digest(), before);
    s->rollbackToSavepoint("big");
    EXPECT_EQ(digest(), before);
    s->executeScript("DELETE FROM d_Big WHERE Id % 2 = 0; UPDATE d_Big SET Body = zeroblob(65536)");
    s->releaseSavepoint("big");
    s->commit();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(s->state().db.get(), "SELECT count(*) FROM d_Big WHERE Body = zeroblob(65536)", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 800);
    sqlite3_finalize(st);
    EXPECT_EQ(s->scalar("select count(*) from d_Big").toInt(), 800);
}

// The log's writes reach the file gathered: whatever the sync setting, a
// transaction reads back its own pages once they left the cache for the
// log, another session sees each commit at once, and the file holds every
// row after a checkpoint and in a new session.
TEST_F(SessionTest, TheLogGatheredWritesAreReadAsWritten)
{
    for (const char* sync : {"FULL", "NORMAL", "OFF"}) {
        SCOPED_TRACE(sync);
        HomeFixture home{kSchema};
        SessionOptions small;
        small.pageCacheKiB = 64;   // the transaction's pages spill into the log
        auto writer = home.session("Demo", small);
        auto reader = home.session();
        ASSERT_EQ(sqlite3_exec(writer->state().db.get(), (std::string("PRAGMA synchronous=") + sync).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        const std::string text(200, 'x');
        long long rows = 0, sum = 0;
        auto add = [&](int n) {
            for (int i = 0; i < n; ++i, ++rows) {
                writer->execute("insert into d_Bilndx (BilType, Date, Amount, Summary) values (1, '2024-01-01', " +
                                std::to_string(rows) + ", '" + text + "')");
                sum += rows;
            }
        };
        writer->begin();
        add(4000);   // about 1 MB: more than the cache and the log's buffer
        EXPECT_EQ(writer->scalar("select count(*) from d_Bilndx where Summary = '" + text + "'").toInt64(), rows);
        EXPECT_EQ(writer->scalar("select sum(Amount) from d_Bilndx").toInt64(), sum);
        writer->commit();
        EXPECT_EQ(reader->scalar("select count(*) from d_Bilndx where Summary = '" + text + "'").toInt64(), rows);
        for (int commit = 0; commit < 50; ++commit) {
            add(3);
            ASSERT_EQ(reader->scalar("select sum(Amount) from d_Bilndx").toInt64(), sum) << "after commit " << commit;
        }
        writer->execute("update d_Bilndx set Amount = Amount * 2");
        EXPECT_EQ(reader->scalar("select sum(Amount) from d_Bilndx").toInt64(), 2 * sum);
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(writer->state().db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                            nullptr),
                  SQLITE_OK);
        writer.reset();
        reader.reset();
        auto after = home.session();
        EXPECT_EQ(after->scalar("select count(*) from d_Bilndx").toInt64(), rows);
        EXPECT_EQ(after->scalar("select sum(Amount) from d_Bilndx").toInt64(), 2 * sum);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(after->state().db.get(), "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
    }
}

// A table analyzed while small (an account set made from the demo) grows
// by commits; its statistics follow it, so the planner's row estimates are
// those of the grown table. The identity of the last insert stays the
// work's own.
TEST_F(SessionTest, StatisticsFollowATableThatGrows)
{
    s->executeScript("CREATE TABLE d_Grow (Rec INTEGER PRIMARY KEY, Gid VARCHAR(10), Date DATE);"
                     "CREATE INDEX ix_Grow_GidDate ON d_Grow (Gid, Date);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                     "INSERT INTO d_Grow (Gid, Date) SELECT 'G' || (i % 8), '2026-01-01' FROM n;"
                     "ANALYZE");
    auto analyzedRows = [&] {
        const std::string stat = s->scalar("select stat from sqlite_stat1 where idx = 'ix_Grow_GidDate'").toString();
        return std::stoll(stat.substr(0, stat.find(' ')));
    };
    ASSERT_EQ(analyzedRows(), 40);
    for (int c = 0; c < 120; ++c) {
        s->begin();
        s->scalar("select count(*) from d_Grow where Gid = ? and Date > ?", {Variant("G1"), Variant("2026-01-01")});
        for (int i = 0; i < 20; ++i)
            s->exec("insert into d_Grow (Gid, Date) values (?, ?)", {Variant("G" + std::to_string(c % 50)), Variant("2026-02-01")});
        const std::int64_t last = s->lastIdentity();
        s->commit();
        EXPECT_EQ(s->lastIdentity(), last);
    }
    EXPECT_GE(analyzedRows(), 1000);
}

// A partial index that holds no row yet (layers below zero on a set that
// has none) has no statistics after an analysis; its table must not be
// analyzed again at every check, as each analysis makes every connection
// of the set prepare its statements again. The planner still takes that
// index for the rows it holds.
TEST_F(SessionTest, AnEmptyPartialIndexDoesNotBringAnAnalysisAtEveryCheck)
{
    s->executeScript("CREATE TABLE d_Lay (Rec INTEGER PRIMARY KEY, Gid VARCHAR(10), Num FLOAT);"
                     "CREATE INDEX ix_Lay_Gid ON d_Lay (Gid);"
                     "CREATE INDEX ix_Lay_Short ON d_Lay (Gid, Rec) WHERE Num < -0.0000001;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                     "INSERT INTO d_Lay (Gid, Num) SELECT 'G' || (i % 40), 1 FROM n;"
                     "ANALYZE");
    ASSERT_EQ(s->scalar("select count(*) from sqlite_stat1 where idx = 'ix_Lay_Short'").toInt(), 0);
    int analyses = 0;
    sqlite3_trace_v2(
        s->state().db.get(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void* text) {
            // (an analysis the library runs itself comes as a comment)
            if (std::string_view(static_cast<const char*>(text)).find("ANALYZE \"main\".\"d_Lay\"") != std::string_view::npos)
                ++*static_cast<int*>(count);
            return 0;
        },
        &analyses);
    for (int c = 0; c < 320; ++c) {
        s->begin();
        s->scalar("select count(*) from d_Lay where Gid = ? and Num < -0.0000001", {Variant("G1")});
        for (int i = 0; i < 10; ++i)
            s->exec("insert into d_Lay (Gid, Num) values (?, 1)", {Variant("G" + std::to_string(c % 40))});
        s->commit();
    }
    sqlite3_trace_v2(s->state().db.get(), 0, nullptr, nullptr);
    // The first check marks the index (analyzing the table at most once);
    // the checks after it find nothing to do (the table does not grow
    // 25-fold).
    EXPECT_LE(analyses, 1);
    EXPECT_EQ(s->scalar("select count(*) from sqlite_stat1 where idx = 'ix_Lay_Short'").toInt(), 1);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(s->state().db.get(),
                                 "EXPLAIN QUERY PLAN SELECT Rec FROM d_Lay WHERE Gid = ? AND Num < -0.0000001 ORDER BY Rec", -1,
                                 &st, nullptr),
              SQLITE_OK);
    std::string plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    sqlite3_finalize(st);
    EXPECT_NE(plan.find("ix_Lay_Short"), std::string::npos) << plan;
}

TEST_F(SessionTest, SessionsOnThreadsWriteOneAfterTheOther)
{
    constexpr int kThreads = 4, kBills = 10;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> ids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto own = fx.session();
            for (int b = 0; b < kBills; ++b) {
                Transaction tx(*own);
                auto r = own->open("Insert d_Bilndx (BilType) Values(2) Select @@identity as BilId");
                const int id = r.rows.at(0).at(0).toInt();
                own->execute("insert d_BakDly (BilId, Num) values (" + std::to_string(id) + ", 1)"
                             " insert d_BakDly (BilId, Num) values (" + std::to_string(id) + ", 2)");
                tx.commit();
                ids[t].push_back(id);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<int> all;
    for (const auto& v : ids)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kBills));
    EXPECT_EQ(s->open("select count(*) from d_BakDly").rows[0][0].toInt(), 2 * kThreads * kBills);
    EXPECT_EQ(s->open("select count(*) from d_Bilndx b where (select count(*) from d_BakDly d where d.BilId = b.BilId) <> 2")
                  .rows[0][0].toInt(),
              0);
}

// --- databases -----------------------------------------------------------------------

TEST(DatabaseNames, AreChecked)
{
    const char* bad[] = {"", "../x", "a/b", "a\\b", "..", ".hidden", "a..b", "c:x", "a\nb", " x", "x ",
                         "master", "MODEL", "msdb", "tempdb"};
    for (const char* n : bad)
        EXPECT_THROW(CheckDatabaseName(n), SqlError) << n;
    EXPECT_NO_THROW(CheckDatabaseName("master", true));
    EXPECT_THROW(CheckDatabaseName("tempdb", true), SqlError);
    const char* good[] = {"Demo", "账套2024", "a.b", "x-y_z"};
    for (const char* n : good)
        EXPECT_NO_THROW(CheckDatabaseName(n)) << n;
    EXPECT_NO_THROW(CheckDatabaseName(std::string(128, 'a')));
    EXPECT_THROW(CheckDatabaseName(std::string(129, 'a')), SqlError);
    EXPECT_THROW(CheckBackupName("../../etc/passwd"), SqlError);
}

TEST_F(SessionTest, ChangeDbSwitchesByNameWithoutRegardToCase)
{
    s->ChangeDB("master");
    EXPECT_EQ(s->currentDatabase(), "master");
    EXPECT_THROW(s->open("select * from d_Employee"), SqlError);
    s->ChangeDB("DEMO");
    EXPECT_EQ(s->currentDatabase(), "Demo");
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
    try {
        s->ChangeDB("Nowhere");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "Could not locate entry in sysdatabases for database 'Nowhere'. No entry found with "
                               "that name. Make sure that the name is entered correctly.");
    }
    EXPECT_EQ(s->currentDatabase(), "Demo");   // still usable on its database
    EXPECT_THROW(s->ChangeDB("../data/master"), SqlError);
    s->begin();
    EXPECT_THROW(s->ChangeDB("master"), SqlError);
    s->rollback();
}

TEST_F(SessionTest, CreateListDeleteDatabases)
{
    s->ChangeDB("master");
    s->createDatabase("账套二", fx.templateFile);
    EXPECT_THROW(s->createDatabase("demo", fx.templateFile), SqlError);   // exists (case ignored)
    EXPECT_THROW(s->createDatabase("x/y", fx.templateFile), SqlError);
    EXPECT_THROW(s->createDatabase("New", fx.dir.path() / "missing.db"), SqlError);
    EXPECT_EQ(s->listDatabases(), (std::vector<std::string>{"Demo", "账套二"}));
    s->ChangeDB("账套二");
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
    // Refused while a session (this one too) has it open.
    EXPECT_THROW(s->deleteDatabase("账套二"), SqlError);
    s->ChangeDB("master");
    s->deleteDatabase("账套二");
    EXPECT_EQ(s->listDatabases(), (std::vector<std::string>{"Demo"}));
    EXPECT_THROW(s->deleteDatabase("账套二"), SqlError);
    EXPECT_THROW(s->deleteDatabase("master"), SqlError);
}

TEST_F(SessionTest, BackupAndRestore)
{
    const auto backup = fx.home() / "backup" / "monday";
    s->backupDatabase(backup);
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_FALSE(std::filesystem::exists(backup.string() + "-wal"));
    s->execute("delete d_Employee");

    // Another session holds the database: refused, nothing changes.
    auto other = fx.session();
    EXPECT_THROW(s->restoreDatabase("Demo", backup), SqlError);
    EXPECT_EQ(other->open("select count(*) from d_Employee").rows[0][0].toInt(), 0);
    other.reset();

    // This session lets go of its own database while it is restored.
    s->restoreDatabase("Demo", backup);
    EXPECT_EQ(s->currentDatabase(), "Demo");
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);

    // A file that is not a database is refused and the database stays.
    const auto junk = fx.home() / "backup" / "junk";
    std::ofstream(junk) << "not a database";
    s->ChangeDB("master");
    EXPECT_THROW(s->restoreDatabase("Demo", junk), SqlError);
    EXPECT_THROW(s->restoreDatabase("Demo", fx.home() / "backup" / "missing"), SqlError);
    s->ChangeDB("Demo");
    EXPECT_EQ(s->open("select count(*) from d_Employee").rows[0][0].toInt(), 5);
}

TEST_F(SessionTest, BackupWhileAnotherSessionWrites)
{
    auto writer = fx.session();
    std::thread t([&] {
        for (int i = 0; i < 200; ++i)
            writer->execute("insert into d_BakDly (BilId, Num) values (" + std::to_string(i) + ", 1)");
    });
    const auto backup = fx.home() / "backup" / "busy";
    s->backupDatabase(backup);
    t.join();
    auto copy = Session::openFile(backup);
    int n = copy->open("select count(*) from d_BakDly").rows[0][0].toInt();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 200);
}

} // namespace

#include "platform/sql/Internal.h"

namespace {

TEST(OpenFiles, MaintenanceShutsOutNewSessionsAndWaitsForNone)
{
    using karst::sql::Internal::OpenFiles;
    TempDir dir;
    const auto file = dir.path() / "x.db";
    auto& files = OpenFiles::instance();
    files.acquire(file);
    EXPECT_EQ(files.holders(file), 1);
    EXPECT_THROW(files.beginExclusive(file, 0, "restore"), SqlError);   // held by a session
    files.beginExclusive(file, 1, "restore");
    EXPECT_THROW(files.acquire(file), SqlError);                      // no new session while it runs
    files.endExclusive(file);
    files.release(file);
    EXPECT_EQ(files.holders(file), 0);
    files.beginExclusive(file, 0, "removal");
    files.endExclusive(file);
    files.acquire(file);
    files.release(file);
}

} // namespace
