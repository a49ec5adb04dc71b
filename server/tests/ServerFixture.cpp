#include "ServerFixture.h"
#include "platform/core/StrUtils.h"
#include "uServerConfig.h"
#include "database/procedures/LoginProcedures.h"
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <stdexcept>

using namespace karst::sql;

namespace servertest {

// The tables are created without IF NOT EXISTS, so the file must not hold them already; a second
// run on the same path would fail.
void BuildTestTemplate(const std::filesystem::path& file, bool demo)
{
    auto s = Session::openFile(file);
    // CHS is not a built-in SQLite collation, so the script needs a session that knows it: the
    // inserts maintain indexes on text primary keys that compare with it. Rows depend on each
    // other by value alone, as no foreign keys are declared: user '00000' is an administrator
    // through IsManager = 1 and belongs to group 1, whose SysId is 1. Its Password stays NULL,
    // which that column allows.
    s->executeScript(
        "CREATE TABLE d_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER NOT NULL DEFAULT 0,"
        " Number VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', Date DATE NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_BakDly (Rec INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER NOT NULL,"
        " Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', Num FLOAT NOT NULL DEFAULT 0);\n"
        "CREATE TABLE d_BilDetail (Rec INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER NOT NULL,"
        " Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', Num FLOAT NOT NULL DEFAULT 0);\n"
        "CREATE TABLE d_Order (BilId INTEGER PRIMARY KEY AUTOINCREMENT, Number VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_OrderDetail (Rec INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER NOT NULL,"
        " Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', Num FLOAT NOT NULL DEFAULT 0);\n"
        "CREATE TABLE d_cw_Accountndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, Number VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_cw_AccountDly (Rec INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER NOT NULL,"
        " Amount FLOAT NOT NULL DEFAULT 0);\n"
        "CREATE TABLE d_SystemData (SName VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,"
        " SValue VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '', Memo VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_File (FileId INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',"
        " Size INTEGER NOT NULL DEFAULT 0);\n"
        "CREATE TABLE d_Goods (Gid VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY, Name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_LoginUser (eid VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY, Password VARCHAR(255) COLLATE CHS,"
        " IsManager BIT NOT NULL DEFAULT 0, eUserCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',"
        " ECOMMENT VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_Employee (Id VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,"
        " FullName VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "INSERT INTO d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) VALUES ('00000', NULL, 1, '00000', '系统管理员');\n"
        // Rights: groups, their functions, the few functions and the bill
        // type the tests use, and the event log the trail goes to.
        "CREATE TABLE d_Group (Id INTEGER PRIMARY KEY, Name VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',"
        " SysId BIT NOT NULL DEFAULT 0, Memo VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_UserGroup (Eid VARCHAR(50) COLLATE CHS NOT NULL, GroupId INTEGER NOT NULL);\n"
        "CREATE TABLE d_Right (GroupId INTEGER NOT NULL, ModuleNO INTEGER NOT NULL,"
        " Detail VARCHAR(101) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_MenuList (ModuleNo INTEGER PRIMARY KEY, ParentNo INTEGER NOT NULL DEFAULT 1000,"
        " Caption VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', OnClick VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_Biltype (Biltype INTEGER PRIMARY KEY, Name VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "CREATE TABLE d_EventLog (Id INTEGER PRIMARY KEY AUTOINCREMENT, Mode VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'I',"
        " LogDate DATETIME NOT NULL, Computer VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',"
        " Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '', Event VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',"
        " Employee VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '');\n"
        "INSERT INTO d_Group (Id, Name, SysId) VALUES (1, '系统组', 1);\n"
        "INSERT INTO d_UserGroup (Eid, GroupId) VALUES ('00000', 1);\n"
        "INSERT INTO d_MenuList (ModuleNo, ParentNo, Caption, OnClick) VALUES (10013, 100, '备份', '备份'),"
        " (10014, 100, '恢复', '恢复'), (10016, 100, '升级补丁', '升级补丁'), (40009, 400, '销售单', '销售单');\n"
        "INSERT INTO d_Biltype (Biltype, Name) VALUES (12, '销售单');\n");
    s->exec("insert into d_SystemData (SName, SValue) values ('Versionno', 'KTXST100000')");
    // The demo flag changes the data and not the schema: the company name here and one goods row
    // below. Both templates therefore accept the same procedures.
    s->exec("insert into d_SystemData (SName, SValue) values ('Company', ?)", {Variant(demo ? "演示公司" : "")});
    if (demo)
        s->exec("insert into d_Goods (Gid, Name) values ('0000100001', '演示商品')");
}

void RegisterTestProcedures(ProcedureRegistry& r)
{
    RegisterServerProcedures(r);
    r.add(karst::testing::CreateBillPosting([](ProcCall& c) {
        Session& s = c.session();
        const Variant id = c["@nBilID"];
        // Looks for the refused line before anything is copied, so an answer of -5 leaves
        // d_BilDetail untouched by this body. With no such line the scalar is empty or null and
        // the posting goes on.
        const Variant bad = s.scalar("select Gid from d_BakDly where Bilid = ? and Gid = 'BAD'", {id});
        if (!bad.isEmptyOrNull()) {
            c.set("@szGIDo", bad);
            return -5;
        }
        // Copies all staged lines of the bill in one statement; this body does not delete them
        // from d_BakDly. A bill without staged lines copies nothing and still answers 0.
        s.exec("insert into d_BilDetail (Bilid, Gid, Num) select Bilid, Gid, Num from d_BakDly where Bilid = ?",
               {id});
        return 0;
    }));
    r.add({"D_CW_CreateAccountAgin",
           {{"@nBilID", DataType::Integer}},
           {},
           [](ProcCall& c) {
               // count(*) yields a number even when no row matches, so a voucher without lines
               // gives 0 and is accepted. One zero line among several is enough for -1013.
               const Variant zero = c.session().scalar(
                   "select count(*) from d_cw_AccountDly where Bilid = ? and Amount = 0", {c["@nBilID"]});
               return zero.toInt() > 0 ? -1013 : 0;
           }});
    r.add({"D_CW_ModifyAccount",
           {{"@nBilID", DataType::Integer},
            {"@nNewBilID", DataType::Integer},
            {"@ErrorMessage", DataType::String, 255, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               // The number of deleted headers doubles as the existence test. With 0 the body
               // stops before touching d_cw_AccountDly, so lines under an unknown id stay.
               if (s.exec("delete from d_cw_Accountndx where BilId = ?", {c["@nBilID"]}) == 0) {
                   c.set("@ErrorMessage", Variant("凭证不存在"));
                   return -1;
               }
               s.exec("delete from d_cw_AccountDly where Bilid = ?", {c["@nBilID"]});
               c.set("@ErrorMessage", Variant("OK"));
               return 0;
           }});
    // Exercises input, output, result row and return value in one call. With @a = 7 and @b = 'x',
    // @c becomes '7/x', the row holds 7 and 'x', and the answer is 42. The values given to addRow
    // must follow the order of the declared columns A and B.
    r.add({"t_Echo",
           {{"@a", DataType::Integer, 0, ParamDirection::Input, Variant(7)},
            {"@b", DataType::String, 20},
            {"@c", DataType::String, 40, ParamDirection::Output}},
           {{"A", DataType::Integer}, {"B", DataType::String, 20}},
           [](ProcCall& c) {
               c.set("@c", Variant(c["@a"].toString() + "/" + c["@b"].toString()));
               c.addRow({c["@a"], c["@b"]});
               return 42;
           }});
    // The row value 1 and the return value 3 differ, so a test can tell which of the two it
    // received.
    r.add({"t_NoInput", {}, {{"N", DataType::Integer}}, [](ProcCall& c) {
               c.addRow({Variant(1)});
               return 3;
           }});
}

// The order matters: the template paths must be set before the files are built and before the
// context receives them. The context is given pointers to this object's own registry and monitor,
// so server objects made from it must not outlive the fixture.
ServerFixture::ServerFixture()
{
    RegisterTestProcedures(registry);
    karst::database::RegisterLoginProcedures(registry);
    emptyTemplate = home.path() / "tmpl-empty.db";
    demoTemplate = home.path() / "tmpl-demo.db";
    BuildTestTemplate(emptyTemplate, false);
    BuildTestTemplate(demoTemplate, true);
    context = karst::testing::MakeTestContext(home.path(), &registry, &monitor, demoTemplate, emptyTemplate);
    setLogin("sa", "Secret1");
}

// Writes the settings under the temporary home and leaves the context as it is. The constructor
// calls it once for a default login; a test may call it again with another.
void ServerFixture::setLogin(const std::string& login, const std::string& password, const std::string& windows)
{
    karst::testing::SaveTestConnectionString(home.path(), login, password, windows);
}

// The table name must be spelled exactly as in the schema, since the lookup compares it
// case-sensitively.
void DamageTablePage(const std::filesystem::path& file, const std::string& table)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    int root = 0, pageSize = 0;
    // Moves pages still in the write-ahead log into the main file. Otherwise a later reader could
    // take the intact page from the log and never see the damaged one.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select rootpage from sqlite_schema where name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        root = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Root 0 means no table was found, and page 1 holds the schema and the file header, so a byte
    // written at its start would damage the whole database instead of one table.
    if (root < 2 || pageSize <= 0)
        throw std::runtime_error("no table " + table + " in " + file.string());
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1: with 4096-byte pages, root 5 starts at offset 4 * 4096 = 16384.
    // On every page but the first, the b-tree type is the very first byte.
    f.seekp(std::streamoff(root - 1) * pageSize);
    f.put('\x07');   // no page type
}

// An existing set of that name is reused with its data, so a second call gives another server
// object on the same set. A nonzero answer from CreateZT becomes an exception, and no
// half-prepared server is returned.
std::unique_ptr<TKarstServer> ServerFixture::serverOn(const std::string& dbName)
{
    auto s = newServer();
    s->ConnectDB("PC-TEST", "10.0.0.9");
    if (!s->DbSession()->home().exists(dbName)) {
        const int rc = s->CreateZT(dbName, "0");
        if (rc != 0)
            throw std::runtime_error("CreateZT failed: " + std::to_string(rc));
    }
    // The switch must come before the login, which applies to the current account set.
    s->ChangeDB(dbName);
    logIn(*s);
    return s;
}

void ServerFixture::logIn(TKarstServer& s)
{
    karst::testing::LogInServerObject(s);
}

// Needs no server object, just the context. Because it reads through a separate session, changes
// another session has not committed yet do not show in the result.
Variant ServerFixture::scalar(const std::string& db, const std::string& sql)
{
    return karst::testing::ScalarOn(context, db, sql);
}

} // namespace servertest
