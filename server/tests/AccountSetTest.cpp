// Account-set maintenance on the server: catalog, creation, deletion,
// backups, restore, upgrade scripts and the login hand-out.
#include "ServerFixture.h"
#include "database/IndexUpkeep.h"
#include "database/Passwords.h"
#include "database/TemplateBuilder.h"
#include "testing/TestServer.h"
#include "platform/core/DateTime.h"
#include "platform/core/Host.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"
#include "platform/remote/Wire.h"
#include "uServerConfig.h"
#include "uWriteQueue.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <thread>

using namespace servertest;

namespace {

class AccountSetTest : public ::testing::Test {
protected:
    ServerFixture fx;

    // The catalog as Karst_GetCS lists it: "FULLNAME/DBNAME" per row.
    std::vector<std::string> catalog(TKarstServer& s)
    {
        s.ChangeDB("master");
        s.GetZt();
        s.OpenProc("Karst_GetCS;1", Variant::null());
        TDataPacket p = s.GetRecords(PV_SpOpenName);
        std::vector<std::string> out;
        for (const auto& r : p.Rows)
            out.push_back(r[p.IndexOfColumn("FULLNAME")].toString() + "/" + r[p.IndexOfColumn("DBNAME")].toString());
        return out;
    }
    int idOf(TKarstServer& s, const std::string& db)
    {
        s.ChangeDB("master");
        s.OpenProc("Karst_GetCS;1", Variant::null());
        TDataPacket p = s.GetRecords(PV_SpOpenName);
        for (const auto& r : p.Rows)
            if (r[p.IndexOfColumn("DBNAME")].toString() == db)
                return r[p.IndexOfColumn("ID")].toInt();
        return -1;
    }
    // A new connection whose operator has logged in to `db`, back in
    // "master" (where the wizard maintains the sets).
    std::unique_ptr<TKarstServer> loggedInTo(const std::string& db, const std::string& eid, const std::string& password,
                                             const std::string& computer)
    {
        auto s = fx.newServer();
        s->ConnectDB(computer, "10.0.0.1");
        s->ChangeDB(db);
        karst::testing::LogInServerObject(*s, eid, password);
        s->ChangeDB("master");
        return s;
    }
    void writeScript(const std::string& name, const std::string& text)
    {
        std::ofstream(fx.home.path() / "data" / name, std::ios::binary) << text;
    }
};

constexpr int ExistsCode = -2146825146;   // 0x800A0C46

} // namespace

TEST(DatabaseErrorCode, LowBitsCarryTheNumber)
{
    EXPECT_EQ(DatabaseErrorCode(3142), ExistsCode);
    for (int n : {170, 3101, 3108, 3142, 3154}) {
        EXPECT_LT(DatabaseErrorCode(n), 0);
        EXPECT_EQ(DatabaseErrorCode(n) & 0xFFFF, n);
    }
}

TEST_F(AccountSetTest, CreateFromTheEmptyOrDemoTemplateAndList)
{
    auto s = fx.newServer();
    s->ConnectDB("PC", "1.1.1.1");
    EXPECT_EQ(s->CreateZT("甲公司", "0"), 0);
    EXPECT_EQ(s->CreateZT("Demo", "1"), 0);
    EXPECT_EQ(s->CurrentDatabase(), "master");
    EXPECT_EQ(catalog(*s), (std::vector<std::string>{"甲公司/甲公司", "Demo/Demo"}));
    EXPECT_EQ(fx.scalar("Demo", "select count(*) from d_Goods").toInt(), 1);
    EXPECT_EQ(fx.scalar("甲公司", "select count(*) from d_Goods").toInt(), 0);
    EXPECT_TRUE(std::filesystem::exists(fx.home.path() / "data" / "甲公司.db"));

    // An existing name, in any case, answers "exists" and touches nothing.
    s->ChangeDB("Demo");
    s->ExecuteSQL("insert into d_Goods (Gid) values ('keep')");
    EXPECT_EQ(s->CreateZT("demo", "0"), ExistsCode);
    EXPECT_EQ(fx.scalar("Demo", "select count(*) from d_Goods").toInt(), 2);
    EXPECT_EQ(catalog(*s).size(), 2u);
}

TEST_F(AccountSetTest, CreateRefusesBadNamesWithTheClientsCodes)
{
    auto s = fx.newServer();
    s->ConnectDB("PC", "1.1.1.1");
    for (const char* sys : {"master", "TEMPDB", "model"})
        EXPECT_EQ(s->CreateZT(sys, "0"), ExistsCode) << sys;
    for (const char* bad : {"../evil", "a/b", "x\\y", ""})
        EXPECT_EQ(s->CreateZT(bad, "0") & 0xFFFF, ErrSyntax) << bad;
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "evil.db"));
    fx.setLogin("", "", "True");
    EXPECT_EQ(s->CreateZT("NewOne", "0"), -2);
    EXPECT_EQ(s->BackUpDataBase("x", "B1"), -2);
    EXPECT_EQ(s->RestoreDataBase("B1"), -2);
}

TEST_F(AccountSetTest, DeleteIsForALoggedInSystemOperatorConfirmedByHisPassword)
{
    // "Home" is where the operators log in; "Acme" is the set to delete.
    {
        auto setter = fx.serverOn("Home");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("Secret1") +
                           "' where eid = '00000'");
        setter->ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) "
                           "values ('00001', NULL, 0, '00001', 'clerk')");
        setter->CreateZT("Acme", "0");
    }
    const std::filesystem::path acmeFile = fx.home.path() / "data" / "Acme.db";
    auto s = fx.newServer();
    s->ConnectDB("PC", "10.0.0.1");
    const std::string id = std::to_string(idOf(*s, "Acme"));
    auto untouched = [&](const char* why) {
        EXPECT_TRUE(std::filesystem::exists(acmeFile)) << why;
        EXPECT_EQ(catalog(*s), (std::vector<std::string>{"Home/Home", "Acme/Acme"})) << why;
    };

    // Nobody logged in: the gate refuses the call, and the method itself too
    // (whatever login of the database server is offered).
    std::vector<Variant> args{Variant(id), Variant("sa"), Variant("Secret1")};
    EXPECT_THROW(s->Invoke(DISPID_DeleteZT, args), Exception);
    EXPECT_EQ(s->DeleteZT(id, "Home", "Secret1"), -4);
    untouched("no login");

    // An operator outside the system group may not, with his right password.
    s->ChangeDB("Home");
    karst::testing::LogInServerObject(*s, "00001", "");
    s->ChangeDB("master");
    EXPECT_EQ(s->DeleteZT(id, "Home", ""), -4);
    untouched("clerk");

    // The administrator: only with his own password, letter case counting,
    // and only for the set of his login.
    s->ChangeDB("Home");
    karst::testing::LogInServerObject(*s, "00000", "Secret1");
    s->ChangeDB("master");
    EXPECT_EQ(s->DeleteZT(id, "Acme", "Secret1"), -4);
    EXPECT_EQ(s->DeleteZT(id, "Home", "secret1"), -1);
    EXPECT_EQ(s->DeleteZT(id, "Home", ""), -1);
    EXPECT_EQ(s->CurrentDatabase(), "master");
    untouched("wrong password");
    EXPECT_EQ(s->DeleteZT("abc", "Home", "Secret1"), -3);
    EXPECT_EQ(s->DeleteZT("9999", "Home", "Secret1"), -3);   // no such set is no success

    // Refused while another connection has the set open.
    {
        auto other = fx.serverOn("Acme");
        EXPECT_EQ(s->DeleteZT(id, "Home", "Secret1"), -5);
        untouched("in use");
    }
    std::vector<Variant> right{Variant(id), Variant("Home"), Variant("Secret1")};
    EXPECT_EQ(s->Invoke(DISPID_DeleteZT, right), Variant(0));
    EXPECT_EQ(catalog(*s), (std::vector<std::string>{"Home/Home"}));
    EXPECT_FALSE(std::filesystem::exists(acmeFile));
    EXPECT_EQ(s->CurrentDatabase(), "master");
    // The login of the administrator still holds in his set.
    EXPECT_TRUE(s->SystemOperatorIn("Home"));
}

// A login belongs to the account set it was made in. Once that set is
// deleted, a set made later under the same name (another company's books)
// is not entered with it by any connection, also by one that logged in to
// the old set and was elsewhere while it was deleted.
TEST_F(AccountSetTest, ALoginOfADeletedSetDoesNotOpenASetMadeLaterUnderItsName)
{
    {
        auto setter = fx.serverOn("Home");
        setter->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("Secret1") +
                           "' where eid = '00000'");
        setter->CreateZT("Acme", "0");
    }
    auto other = loggedInTo("Acme", "00000", "", "PC2");
    auto s = loggedInTo("Home", "00000", "Secret1", "PC");
    const std::string id = std::to_string(idOf(*s, "Acme"));
    ASSERT_EQ(s->DeleteZT(id, "Home", "Secret1"), 0);
    ASSERT_EQ(s->CreateZT("Acme", "0"), 0);
    {
        auto owner = fx.serverOn("Acme");
        owner->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("New1") +
                          "' where eid = '00000'");
        owner->ExecuteSQL("insert into d_Goods (Gid) values ('kept')");
    }

    std::vector<Variant> create{Variant("Mine"), Variant("0")};
    EXPECT_THROW(other->Invoke(DISPID_CreateZT, create), Exception);
    EXPECT_FALSE(karst::testing::AccountSetExists(fx.context, "Mine"));
    std::vector<Variant> change{Variant("Acme")};
    other->Invoke(DISPID_ChangeDB, change);
    EXPECT_FALSE(other->LoggedIn());
    EXPECT_FALSE(other->SystemOperatorIn("Acme"));
    std::vector<Variant> wipe{Variant("delete from d_Goods")};
    EXPECT_THROW(other->Invoke(DISPID_ExecuteSQL, wipe), Exception);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 1);
    // The new set's own password lets him in.
    karst::testing::LogInServerObject(*other, "00000", "New1");
    EXPECT_TRUE(other->LoggedIn());
}

// An operator taken out of the system group after his login deletes no set
// with the connection he still has open, even with his right password.
TEST_F(AccountSetTest, AnOperatorTakenOutOfTheSystemGroupDeletesNoSetWithHisOpenConnection)
{
    auto admin = fx.serverOn("Home");
    admin->ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00001', '" +
                      karst::database::HashPassword("Mine1") + "', 0, '00001', 'former admin')");
    admin->ExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('00001', 1)");
    ASSERT_EQ(admin->CreateZT("Acme", "0"), 0);
    admin->ChangeDB("Home");

    auto former = loggedInTo("Home", "00001", "Mine1", "PC");
    const std::string id = std::to_string(idOf(*former, "Acme"));
    ASSERT_TRUE(former->SystemOperatorIn("Home"));

    std::vector<Variant> takeOut{Variant("delete from d_UserGroup where Eid = '00001'")};
    admin->Invoke(DISPID_ExecuteSQL, takeOut);
    admin->ChangeDB("master");
    EXPECT_FALSE(former->SystemOperatorIn("Home"));
    std::vector<Variant> args{Variant(id), Variant("Home"), Variant("Mine1")};
    EXPECT_EQ(former->Invoke(DISPID_DeleteZT, args), Variant(-4));
    EXPECT_TRUE(std::filesystem::exists(fx.home.path() / "data" / "Acme.db"));
    EXPECT_EQ(catalog(*former), (std::vector<std::string>{"Home/Home", "Acme/Acme"}));
}

TEST_F(AccountSetTest, RenameIsForASystemOperatorOfThatSet)
{
    {
        auto setter = fx.serverOn("Home");
        setter->ExecuteSQL("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) "
                           "values ('00001', NULL, 0, '00001', 'clerk')");
        setter->CreateZT("Acme", "0");
    }
    auto s = fx.newServer();
    s->ConnectDB("PC", "10.0.0.1");
    const std::string home = std::to_string(idOf(*s, "Home"));
    const std::string acme = std::to_string(idOf(*s, "Acme"));
    auto rename = [&](const std::string& id, const std::string& name) {
        std::vector<Variant> a{Variant(id), Variant(name)};
        try {
            s->Invoke(DISPID_RenameZT, a);
            return std::string("ok");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };

    EXPECT_EQ(rename(home, "甲公司"), NotLoggedInText);
    s->ChangeDB("Home");
    karst::testing::LogInServerObject(*s, "00001", "");
    EXPECT_EQ(rename(home, "甲公司"), RenameRightText);
    s->ChangeDB("Home");
    karst::testing::LogInServerObject(*s, "00000", "");
    // In the set of the login or from the catalog alike.
    EXPECT_EQ(rename(home, "  甲公司 "), "ok");
    EXPECT_EQ(s->CurrentDatabase(), "master");
    EXPECT_EQ(rename(acme, "乙公司"), RenameRightText);   // not logged in to that one
    EXPECT_EQ(rename(home, "ACME"), "帐套名【ACME】已经存在！");
    EXPECT_EQ(rename(home, "   "), "帐套名称不能为空！");
    EXPECT_EQ(rename("9999", "丙"), NoSuchSetText);
    EXPECT_EQ(rename(home, "甲公司"), "ok");   // its own name again
    // The database names stay; the files are where they were.
    EXPECT_EQ(catalog(*s), (std::vector<std::string>{"甲公司/Home", "Acme/Acme"}));
    EXPECT_TRUE(std::filesystem::exists(fx.home.path() / "data" / "Home.db"));
}

TEST_F(AccountSetTest, GetUserPassGivesNoSecrets)
{
    auto s = fx.serverOn("Acme");
    std::string server = "x", login = "x", pass = "x", db = "x", kind = "x";
    s->GetUserPass(server, login, pass, db, kind);
    EXPECT_EQ(server, karst::LocalIPAddress());
    EXPECT_EQ(login, "");
    EXPECT_EQ(pass, "");
    EXPECT_EQ(db, "Acme");
    EXPECT_EQ(kind, "False");
    std::vector<Variant> args(5);
    s->Invoke(DISPID_GetUserPass, args);
    EXPECT_EQ(args[2], Variant(""));
}

TEST_F(AccountSetTest, BackupListDeleteAndNames)
{
    auto s = fx.serverOn("Acme");
    TDataPacket p;
    EXPECT_EQ(s->DisplayBackUp(p), 0);
    ASSERT_EQ(p.ColumnCount(), 4);
    EXPECT_EQ(p.Columns[0].Name, "ZTNAME");
    EXPECT_EQ(p.Columns[3].Name, "BACKUPNAME");
    EXPECT_EQ(p.Columns[2].Size, 100);

    EXPECT_EQ(s->BackUpDataBase("甲公司", "B1"), 0);
    EXPECT_EQ(s->BackUpDataBase("甲公司", "B1"), -1);
    EXPECT_EQ(s->BackUpDataBase("甲公司", "B2"), 0);
    EXPECT_EQ(s->DisplayBackUp(p), 2);
    EXPECT_EQ(p.Rows[0][0], Variant("甲公司"));
    EXPECT_EQ(p.Rows[0][1], Variant("Acme"));
    EXPECT_EQ(p.Rows[0][2].toString().size(), 10u);
    EXPECT_EQ(p.Rows[1][3], Variant("B2"));

    // The packet travels in a Variant for the dispatch interface.
    std::vector<Variant> args(1);
    EXPECT_EQ(s->Invoke(DISPID_DisplayBackUp, args), Variant(2));
    EXPECT_EQ(karst::remote::VariantToDataPacket(args[0]).Rows, p.Rows);

    // Deleting a backup removes the entry; the file keeps its name taken.
    s->DeleteBackup("B1");
    EXPECT_EQ(s->DisplayBackUp(p), 1);
    EXPECT_TRUE(std::filesystem::exists(fx.home.path() / "backup" / "B1"));
    EXPECT_EQ(s->BackUpDataBase("甲公司", "B1"), -1);

    // Names from the client never leave the backup folder.
    for (const char* bad : {"../data/Acme.db", "a/b", "..", ""})
        EXPECT_EQ(s->BackUpDataBase("x", bad) & 0xFFFF, ErrBackupDevice) << bad;
    EXPECT_EQ(s->RestoreDataBase("../data/Acme.db"), -1);
}

namespace {
// The rows of a table in a backup file, -1 when it cannot be read.
long long rowsInBackup(const std::filesystem::path& file, const char* table)
{
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("select count(*) from ") + table).c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}
} // namespace

// Two workstations backing up under one name at the same moment: one backup
// is made, whole, and listed once; the other is told the name is taken.
TEST_F(AccountSetTest, TwoBackupsUnderOneNameAtOnceMakeOneWholeBackup)
{
    auto a = fx.serverOn("Acme");
    auto b = fx.serverOn("Acme");
    // Enough pages that each copy takes a while.
    karst::testing::ExecOn(fx.context, "Acme", "create table t_bulk (b blob)");
    karst::testing::ExecOn(fx.context, "Acme", "insert into t_bulk values (?)", {Variant(std::string(8000, 'x'))});
    for (int i = 0; i < 11; ++i)
        karst::testing::ExecOn(fx.context, "Acme", "insert into t_bulk select b from t_bulk");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Same" + std::to_string(round);
        std::atomic<int> ready{0};
        int answers[2] = {99, 99};
        auto backUp = [&](TKarstServer& s, int& answer) {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            answer = s.BackUpDataBase("Acme", name);
        };
        std::thread ta(backUp, std::ref(*a), std::ref(answers[0]));
        std::thread tb(backUp, std::ref(*b), std::ref(answers[1]));
        ta.join();
        tb.join();
        EXPECT_EQ(std::min(answers[0], answers[1]), -1);
        EXPECT_EQ(std::max(answers[0], answers[1]), 0);
        EXPECT_EQ(rowsInBackup(fx.home.path() / "backup" / name, "t_bulk"), 2048);
        TDataPacket p;
        int listed = 0;
        a->DisplayBackUp(p);
        for (const auto& row : p.Rows)
            listed += row[3] == Variant(name) ? 1 : 0;
        EXPECT_EQ(listed, 1);
    }
}

// A backup name differing from another only in its letters' case is taken:
// the list finds its entries without regard to case, so the later backup
// took over the earlier one's entry (another set's, even), and a restore
// under the other spelling put one set's backup into the other set.
TEST_F(AccountSetTest, ABackupNameDifferingOnlyInCaseIsTaken)
{
    auto acme = fx.serverOn("Acme");
    acme->ExecuteSQL("insert into d_Goods (Gid) values ('acme')");
    auto beta = fx.serverOn("Beta");
    ASSERT_EQ(acme->BackUpDataBase("Acme", "Month1"), 0);
    EXPECT_EQ(beta->BackUpDataBase("Beta", "MONTH1"), -1);

    TDataPacket p;
    ASSERT_EQ(acme->DisplayBackUp(p), 1);
    EXPECT_EQ(p.Rows[0][3], Variant("Month1"));
    EXPECT_EQ(beta->DisplayBackUp(p), 0);
    EXPECT_NE(beta->RestoreDataBase("MONTH1"), 0);
    EXPECT_NE(beta->RestoreDataBase("Month1"), 0);
    EXPECT_EQ(fx.scalar("Beta", "select count(*) from d_Goods").toInt(), 0);
    EXPECT_EQ(acme->RestoreDataBase("Month1"), 0);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 1);
}

TEST_F(AccountSetTest, FailedBackupWritesNoEntry)
{
    auto s = fx.serverOn("Acme");
    // A folder stands where the copy is written first: the copy fails.
    std::filesystem::create_directories(fx.home.path() / "backup" / "Broken.part" / "x");
    const int rc = s->BackUpDataBase("甲", "Broken");
    EXPECT_EQ(rc & 0xFFFF, ErrBackupFailed);
    TDataPacket p;
    EXPECT_EQ(s->DisplayBackUp(p), 0);
}

// A copy made whose list entry cannot be written (the disk filling between
// the two) was left in the folder unlisted: reported failed, never shown for
// a restore, and its name refused as taken at the next try. It goes with the
// failure; the list keeps the backups it held.
TEST_F(AccountSetTest, ABackupThatCannotBeListedLeavesNoCopy)
{
    auto s = fx.serverOn("Acme");
    ASSERT_EQ(s->BackUpDataBase("甲", "Before"), 0);
    // A folder stands where the list's new text is written first.
    const auto backup = fx.home.path() / "backup";
    const auto blocker = backup / ("BackUp.INI.tmp" + std::to_string(::getpid()));
    std::filesystem::create_directories(blocker / "x");
    EXPECT_EQ(s->BackUpDataBase("甲", "Unlisted"), DatabaseErrorCode(ErrBackupFailed));
    EXPECT_FALSE(std::filesystem::exists(backup / "Unlisted"));
    std::filesystem::remove_all(blocker);

    EXPECT_EQ(s->BackUpDataBase("甲", "Unlisted"), 0);
    TDataPacket p;
    ASSERT_EQ(s->DisplayBackUp(p), 2);
    EXPECT_EQ(p.Rows[0][3], Variant("Before"));
    EXPECT_EQ(p.Rows[1][3], Variant("Unlisted"));
    EXPECT_EQ(p.Rows[1][1], Variant("Acme"));
}

// 备份 of a set whose file a faulty disk spoilt said "备份成功" (the
// automatic backup at every close as well), and every such backup was then
// refused by the restore as damaged: the company kept making backups that
// could not be used. The backup is refused and leaves neither file nor entry.
TEST_F(AccountSetTest, ABackupOfADamagedSetIsRefusedAndLeavesNothing)
{
    std::filesystem::path file;
    {
        auto s = fx.serverOn("Acme");
        s->DbSession()->exec("insert into d_Goods (Gid, Name) values ('G1', '复印纸')");
        ASSERT_EQ(s->BackUpDataBase("Acme", "whole"), 0);
        file = s->DbSession()->currentFile();
    }
    ReleaseIdleWriteSessions();
    DamageTablePage(file, "d_Goods");
    auto s = fx.serverOn("Acme");
    EXPECT_EQ(s->BackUpDataBase("Acme", "spoilt"), DatabaseErrorCode(ErrBackupFailed));
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "backup" / "spoilt"));
    for (const auto& e : TKarstServer::ReadBackupList(fx.home.path()))
        EXPECT_NE(e.BackupName, "spoilt");
    // The backup made before the damage still brings the set back.
    s.reset();
    ReleaseIdleWriteSessions();
    s = fx.serverOn("Acme");
    EXPECT_EQ(s->RestoreDataBase("whole"), 0);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 1);
}

TEST_F(AccountSetTest, RestoreOnlyTheSameSetUnlessAsked)
{
    auto a = fx.serverOn("Acme");
    a->ExecuteSQL("insert into d_Goods (Gid) values ('before')");
    ASSERT_EQ(a->BackUpDataBase("Acme", "A1"), 0);
    a->ExecuteSQL("insert into d_Goods (Gid) values ('after')");

    EXPECT_EQ(a->RestoreDataBase("Missing"), -1);
    EXPECT_EQ(a->CurrentDatabase(), "Acme");
    EXPECT_EQ(a->RestoreDataBase("A1"), 0);
    EXPECT_EQ(a->CurrentDatabase(), "Acme");
    EXPECT_EQ(a->ExecuteSQL("update d_Goods set Name = 'x'"), 1);   // usable, data as backed up

    // Another set's backup does not overwrite this one unless asked.
    auto b = fx.serverOn("Beta");
    EXPECT_EQ(b->RestoreDataBase("A1") & 0xFFFF, ErrOtherDatabase);
    EXPECT_EQ(fx.scalar("Beta", "select count(*) from d_Goods").toInt(), 0);
    // Asked, by a system-group operator who has logged in to both sets.
    b->ChangeDB("Acme");
    ServerFixture::logIn(*b);
    b->ChangeDB("Beta");
    std::vector<Variant> args{Variant("A1"), Variant(true)};
    EXPECT_EQ(b->Invoke(DISPID_RestoreDataBase, args), Variant(0));
    EXPECT_EQ(fx.scalar("Beta", "select count(*) from d_Goods").toInt(), 1);

    // A backup whose set is unknown (its entry deleted) is not restored blindly.
    a->DeleteBackup("A1");
    EXPECT_EQ(a->RestoreDataBase("A1") & 0xFFFF, ErrOtherDatabase);
    // Nothing is restored into "master".
    a->ChangeDB("master");
    EXPECT_EQ(a->RestoreDataBase("A1", true) & 0xFFFF, ErrRestoreMaster);
}

// A backup of another set restored into a set on purpose makes it that
// other set, with its own operators and passwords: a login made in the set
// before does not hold in it afterwards.
TEST_F(AccountSetTest, ALoginDoesNotHoldInASetReplacedByAnotherSetsBackup)
{
    {
        auto acme = fx.serverOn("Acme");
        acme->ExecuteSQL("update d_LoginUser set Password = '" + karst::database::HashPassword("Secret9") +
                         "' where eid = '00000'");
        ASSERT_EQ(acme->BackUpDataBase("Acme", "A9"), 0);
    }
    auto restorer = fx.serverOn("Beta");
    auto other = loggedInTo("Beta", "00000", "", "PC2");
    restorer->ChangeDB("Acme");
    karst::testing::LogInServerObject(*restorer, "00000", "Secret9");
    restorer->ChangeDB("Beta");
    std::vector<Variant> restore{Variant("A9"), Variant(true)};
    ASSERT_EQ(restorer->Invoke(DISPID_RestoreDataBase, restore), Variant(0));

    std::vector<Variant> change{Variant("Beta")};
    other->Invoke(DISPID_ChangeDB, change);
    EXPECT_FALSE(other->LoggedIn());
    std::vector<Variant> wipe{Variant("delete from d_Goods")};
    EXPECT_THROW(other->Invoke(DISPID_ExecuteSQL, wipe), Exception);
    // With the password the set holds now he is in again.
    karst::testing::LogInServerObject(*other, "00000", "Secret9");
    EXPECT_TRUE(other->LoggedIn());
}

// A restore puts the whole set back, its operators and passwords with it.
// A workstation whose operator had logged in to the set and waited in the
// wizard's catalog while it ran (so it did not hold the set) came back into
// the restored books on its old login and wrote into them with what it had
// read from the set before. Its login ends with the restore; it logs in
// again. The restorer's own login stays (its program ends).
TEST_F(AccountSetTest, ARestoreEndsTheLoginsOtherWorkstationsMadeInTheSet)
{
    auto restorer = fx.serverOn("Acme");
    ASSERT_EQ(restorer->BackUpDataBase("Acme", "Friday"), 0);
    restorer->ExecuteSQL("insert into d_Goods (Gid) values ('monday')");
    auto other = loggedInTo("Acme", "00000", "", "PC2");
    ASSERT_EQ(restorer->RestoreDataBase("Friday"), 0);
    EXPECT_TRUE(restorer->LoggedIn());
    EXPECT_EQ(restorer->ExecuteSQL("insert into d_Goods (Gid) values ('after')"), 1);

    std::vector<Variant> change{Variant("Acme")};
    other->Invoke(DISPID_ChangeDB, change);
    EXPECT_FALSE(other->LoggedIn());
    std::vector<Variant> write{Variant("insert into d_Goods (Gid) values ('stale')")};
    try {
        other->Invoke(DISPID_ExecuteSQL, write);
        ADD_FAILURE() << "written on a login made before the restore";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), LoginEndedText);
    }
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'stale'").toInt(), 0);
    karst::testing::LogInServerObject(*other, "00000", "");
    EXPECT_TRUE(other->LoggedIn());
    EXPECT_EQ(other->Invoke(DISPID_ExecuteSQL, write), Variant(1));
}

// A set deleted and another made later under its name are two sets: the
// backups of the first were listed to the second's operators and went back
// into it as its own, bringing the old set's books, operators and
// passwords under the logins made in the new set. Asked for, by a system
// operator, the old backup still goes back (and those logins end).
TEST_F(AccountSetTest, BackupsOfADeletedSetAreNotTheOwnOfASetMadeLaterUnderItsName)
{
    fx.context.requireLogin = true;
    fx.serverOn("Home");
    auto s = loggedInTo("Home", "00000", "", "PC");
    ASSERT_EQ(s->CreateZT("Acme", "0"), 0);
    {
        auto old = fx.serverOn("Acme");
        old->ExecuteSQL("insert into d_Goods (Gid) values ('old company')");
        ASSERT_EQ(old->BackUpDataBase("甲公司", "Old1"), 0);
    }
    ASSERT_EQ(s->DeleteZT(std::to_string(idOf(*s, "Acme")), "Home", ""), 0);
    ASSERT_EQ(s->CreateZT("Acme", "0"), 0);
    auto clerk = loggedInTo("Acme", "00000", "", "PC2");
    clerk->ChangeDB("Acme");
    ASSERT_EQ(clerk->BackUpDataBase("乙公司", "New1"), 0);

    TDataPacket p;
    EXPECT_EQ(clerk->DisplayBackUp(p), 1);
    ASSERT_EQ(p.RowCount(), 1);
    EXPECT_EQ(p.Rows[0][3], Variant("New1"));
    EXPECT_EQ(clerk->RestoreDataBase("Old1") & 0xFFFF, ErrOtherDatabase);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'old company'").toInt(), 0);
    EXPECT_EQ(clerk->RestoreDataBase("New1"), 0);
    EXPECT_TRUE(clerk->LoggedIn());

    std::vector<Variant> restore{Variant("Old1"), Variant(true)};
    ASSERT_EQ(clerk->Invoke(DISPID_RestoreDataBase, restore), Variant(0));
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'old company'").toInt(), 1);
    EXPECT_FALSE(clerk->LoggedIn());
}

TEST_F(AccountSetTest, RestoreRefusedWhileAnotherConnectionHoldsTheSet)
{
    auto a = fx.serverOn("Acme");
    ASSERT_EQ(a->BackUpDataBase("Acme", "A1"), 0);
    a->ExecuteSQL("insert into d_Goods (Gid) values ('new')");
    auto b = fx.serverOn("Acme");
    EXPECT_EQ(a->RestoreDataBase("A1") & 0xFFFF, ErrDatabaseInUse);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 1);
    b->ChangeDB("master");
    EXPECT_EQ(a->RestoreDataBase("A1"), 0);
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods").toInt(), 0);
}

// A file that holds no account set is not restored and the set stays as it
// was: an empty file opens as an empty database, and any other database
// passed the file checks, so either took the place of the set's books.
TEST_F(AccountSetTest, AFileThatHoldsNoAccountSetIsNotRestored)
{
    auto a = fx.serverOn("Acme");
    a->ExecuteSQL("insert into d_Goods (Gid) values ('kept')");
    const auto folder = fx.home.path() / "backup";
    std::ofstream(folder / "Empty1", std::ios::binary).flush();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "Other1").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "create table t (a int); insert into t values (1)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::filesystem::copy_file(fx.home.path() / "data" / "master.db", folder / "Catalog1");
    {
        TIniFile ini(folder / "BackUp.INI");
        for (const char* name : {"Empty1", "Other1", "Catalog1"}) {
            ini.WriteString(name, "DATABASENAME", "Acme");
            ini.WriteString(name, "BACKUPNAME", name);
        }
    }
    for (const char* name : {"Empty1", "Other1", "Catalog1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(a->RestoreDataBase(name) & 0xFFFF, ErrBackupFailed);
        // Asked for as another set's backup, by a system operator: no more.
        std::vector<Variant> forced{Variant(name), Variant(true)};
        EXPECT_EQ(a->Invoke(DISPID_RestoreDataBase, forced).toInt() & 0xFFFF, ErrBackupFailed);
        EXPECT_EQ(a->CurrentDatabase(), "Acme");
        EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'kept'").toInt(), 1);
        EXPECT_EQ(a->ExecuteSQL("update d_Goods set Name = 'still here'"), 1);
    }
}

namespace {
// Whether a call is let through (it answers) or refused (it raises).
bool letThrough(const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

// Each maintenance call is open to the functions of the windows that make
// it: the backup begins the repair and the year close, the list of backups
// and its 删除 are the restore window's, the repair runs the server's
// upgrade script. The server let the backup and the list through to 备份
// alone and the script to 升级补丁 alone, so an operator granted the
// repair, the year close or the restore alone was refused in the middle of
// his window's work. The operator's own script text stays the patch's.
TEST_F(AccountSetTest, MaintenanceCallsAreOpenToTheFunctionsOfTheWindowsThatMakeThem)
{
    fx.context.requireLogin = true;
    auto admin = fx.serverOn("Acme");
    for (const char* sql :
         {"insert into d_MenuList (ModuleNo, ParentNo, Caption, OnClick) values (10015, 100, '账套修复', '账套修复'),"
          " (10024, 100, '年结存', '年结存')",
          "insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', '')",
          "insert into d_Group (Id, Name, SysId) values (60, '维护', 0)",
          "insert into d_UserGroup (Eid, GroupId) values ('00004', 60)"})
        karst::testing::ExecOn(fx.context, "Acme", sql);
    writeScript("KarstUpdate.sql", "update d_Goods set Name = Name\r\nGO\r\n");
    struct Case {
        const char* function;
        int module;
        bool backUp, list, restore, repair, patch;
    };
    const Case cases[] = {
        {"备份", 10013, true, true, false, false, false},     {"恢复", 10014, false, true, true, false, false},
        {"账套修复", 10015, true, false, false, true, false}, {"年结存", 10024, true, false, false, false, false},
        {"升级补丁", 10016, false, false, false, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        karst::testing::ExecOn(fx.context, "Acme", "delete from d_Right where GroupId = 60");
        karst::testing::ExecOn(fx.context, "Acme",
                               "insert into d_Right (GroupId, ModuleNO, Detail) values (60, " + std::to_string(c.module) +
                                   ", '" + std::string(51, '1') + "')");
        auto s = loggedInTo("Acme", "00004", "", "PC4");
        s->ChangeDB("Acme");
        const std::string name = "Mine" + std::to_string(++n);
        std::vector<Variant> backUp{Variant("甲"), Variant(name)};
        EXPECT_EQ(letThrough([&] { EXPECT_EQ(s->Invoke(DISPID_BackUpDataBase, backUp), Variant(0)); }), c.backUp);
        EXPECT_EQ(std::filesystem::exists(fx.home.path() / "backup" / name), c.backUp);
        std::vector<Variant> list{Variant()};
        EXPECT_EQ(letThrough([&] { s->Invoke(DISPID_DisplayBackUp, list); }), c.list);
        std::vector<Variant> erase{Variant("NoSuchBackup")};
        EXPECT_EQ(letThrough([&] { s->Invoke(DISPID_DeleteBackup, erase); }), c.list);
        // The administrator holds the set: a restore let through answers
        // that it is in use.
        std::vector<Variant> restore{Variant(name)};
        EXPECT_EQ(letThrough([&] { s->Invoke(DISPID_RestoreDataBase, restore); }), c.restore);
        std::vector<Variant> repair{Variant("KarstUpdate"), Variant(), Variant()};
        s->Invoke(DISPID_UpdateData, repair);
        EXPECT_EQ(repair[1], Variant(c.repair ? 0 : -104)) << repair[2].toString();
        std::vector<Variant> patch{Variant("update d_Goods set Name = Name"), Variant(), Variant()};
        s->Invoke(DISPID_ExecuteScript, patch);
        EXPECT_EQ(patch[1], Variant(c.patch ? 0 : -104)) << patch[2].toString();
    }
}

// Every operator's client makes the automatic backup when he closes the
// program, whether he holds 备份 or not; the server refused it to all but
// 备份's holders, so the set was never backed up at a clerk's close. An
// operator without the right makes it when it is due: at every close with
// BackDays 0, else when the set's newest backup is BackDays days old (or
// dated after today). A backup under a name of his own stays refused.
TEST_F(AccountSetTest, AnOperatorWithoutTheBackupRightMakesTheAutomaticBackupWhenItIsDue)
{
    fx.context.requireLogin = true;
    auto admin = fx.serverOn("Acme");
    karst::testing::ExecOn(fx.context, "Acme",
                           "insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, "
                           "'004', '')");
    karst::testing::ExecOn(fx.context, "Acme", "insert into d_SystemData (SName, SValue) values ('BackDays', '0')");
    ASSERT_EQ(fx.serverOn("Beta")->BackUpDataBase("乙", "BetaToday"), 0);   // another set's backups do not count
    auto clerk = loggedInTo("Acme", "00004", "", "PC4");
    clerk->ChangeDB("Acme");
    int second = 0;
    auto backUp = [&](const std::string& name) {
        std::vector<Variant> args{Variant("甲"), Variant(name)};
        return letThrough([&] { EXPECT_EQ(clerk->Invoke(DISPID_BackUpDataBase, args), Variant(0)) << name; });
    };
    auto automatic = [&] { return backUp("甲2026-03-31@17-05-" + std::to_string(10 + second++)); };

    // BackDays 0: at every close; never under another name.
    EXPECT_TRUE(automatic());
    EXPECT_TRUE(automatic());
    for (const char* name : {"mine", "甲2026-03-31@17-05", "甲2026-03-31@17:05:09", "甲2026-03-31@1x-05-09", "@17-05-09"})
        EXPECT_FALSE(backUp(name)) << name;

    // BackDays 7: the age of the set's newest backup decides.
    karst::testing::ExecOn(fx.context, "Acme", "update d_SystemData set SValue = '7' where SName = 'BackDays'");
    struct Age {
        int days;   // of every backup of the set
        bool due;
    };
    for (const Age& age : {Age{0, false}, Age{6, false}, Age{7, true}, Age{-3, true}, Age{30, true}}) {
        SCOPED_TRACE(age.days);
        {
            TIniFile ini(fx.home.path() / "backup" / "BackUp.INI");
            TStringList sections;
            ini.ReadSections(sections);
            for (int i = 0; i < sections.Count(); ++i)
                if (ini.ReadString(sections[i], "DATABASENAME", "") == "Acme")
                    ini.WriteString(sections[i], "DATE", FormatDateTime("yyyy-mm-dd", Date() - age.days));
        }
        EXPECT_EQ(automatic(), age.due);
    }
    // The one just made is today's: not due again.
    EXPECT_FALSE(automatic());
}

// The list's entries are sections named by their backups: a name holding a
// bracket was backed up and reported made, but its entry came out as one
// section per key under the name cut at the bracket, listed as rows without
// a name and never found again, so the backup could not be restored. Such a
// name is refused before anything is written.
TEST_F(AccountSetTest, ABackupNameWithABracketIsRefusedBeforeAnythingIsWritten)
{
    auto s = fx.serverOn("Acme");
    for (const char* bad : {"云杉[总部]2026-03-31@10-00-00", "a]b", "[a", "a[b]"}) {
        EXPECT_EQ(s->BackUpDataBase("云杉[总部]", bad) & 0xFFFF, ErrBackupDevice) << bad;
        EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "backup" / bad)) << bad;
        EXPECT_EQ(s->RestoreDataBase(bad), -1) << bad;
    }
    TDataPacket p;
    EXPECT_EQ(s->DisplayBackUp(p), 0);
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "backup" / "BackUp.INI"));
}

TEST(ScriptBatches, SplitAtGoLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> batches;
    };
    const std::vector<Case> cases = {
        {"last batch without GO", {"a", "GO", "b"}, {"a\r\n", "b\r\n"}},
        {"go in lower case between blanks", {"a", "  go  ", "b", "GO"}, {"a\r\n", "b\r\n"}},
        {"empty lines dropped, blanks kept", {"", " x ", "", "GO"}, {" x \r\n"}},
        {"GO inside a line is text", {"select 'GO'", "GOTO", "GO"}, {"select 'GO'\r\nGOTO\r\n"}},
        {"nothing", {}, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitScriptBatches(c.lines), c.batches) << c.what;
}

TEST_F(AccountSetTest, UpdateDataRunsTheWholeScriptOrNothing)
{
    auto s = fx.serverOn("Acme");
    int rc = 5;
    std::string err = "keep";
    s->UpdateData("NoSuchScript", rc, err);
    EXPECT_EQ(rc, -100);
    s->UpdateData("../CONFIG", rc, err);
    EXPECT_EQ(rc, -100);

    writeScript("Fix1.SQL",
                "insert into d_Goods (Gid) values ('u1')\r\n\r\ngo\r\n"
                "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\n");
    s->UpdateData("Fix1", rc, err);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fx.scalar("Acme", "select SValue from d_SystemData where SName = 'Versionno'"), Variant("KTXST200000"));

    writeScript("Bad.sql", "insert into d_Goods (Gid) values ('u2')\nGO\ninsert into d_Nowhere values (1)\nGO\n");
    s->UpdateData("Bad", rc, err);
    EXPECT_EQ(rc, -104);
    EXPECT_NE(err.find("d_Nowhere"), std::string::npos) << err;
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'u2'").toInt(), 0);

    writeScript("Fix2.sql", "update d_SystemData set Memo = 'm' where SName = 'Versionno'");
    std::vector<Variant> args{Variant("Fix2"), Variant(0), Variant("")};
    s->Invoke(DISPID_UpdateData, args);
    EXPECT_EQ(args[1], Variant(0));
}

TEST_F(AccountSetTest, ExecuteScriptRunsTheOperatorsTextWholeOrNothing)
{
    auto s = fx.serverOn("Acme");
    // Lines end in CR/LF or LF; "go" in any case between blanks ends a batch;
    // the last batch runs without a closing GO.
    std::vector<Variant> args{Variant("insert into d_Goods (Gid) values ('x1')\r\n  go \r\n"
                                      "insert into d_Goods (Gid) values ('x2')\n"),
                              Variant(), Variant()};
    s->Invoke(DISPID_ExecuteScript, args);
    EXPECT_EQ(args[1], Variant(0));
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid in ('x1', 'x2')").toInt(), 2);

    int rc = 5;
    std::string err;
    s->ExecuteScript("insert into d_Goods (Gid) values ('x3')\nGO\nupdate d_Nowhere set a = 1\nGO\n", rc, err);
    EXPECT_EQ(rc, -104);
    EXPECT_NE(err.find("d_Nowhere"), std::string::npos) << err;
    EXPECT_EQ(fx.scalar("Acme", "select count(*) from d_Goods where Gid = 'x3'").toInt(), 0);

    // A script cannot end the server's transaction or leave the account set.
    s->ExecuteScript("COMMIT\nGO\n", rc, err);
    EXPECT_EQ(rc, -104);
    s->ExecuteScript("ATTACH DATABASE 'x.db' AS x\n", rc, err);
    EXPECT_EQ(rc, -104);
}

TEST(ServerConfig, SettingsRoundTripWithoutSecretsInConfigIni)
{
    TempDir home;
    TConnectionString cs{"db-host", "", "sa", "p@ss 密", "False"};
    SaveConnectionString(home.path(), cs);
    EXPECT_EQ(GetConnectionString(home.path()), cs);
    EXPECT_EQ(ReadServerConfig(home.path(), "FirstUser"), "NO");
    EXPECT_EQ(ReadServerConfig(home.path(), "LoginName"), "sa");

    TRemoteSettings r;
    r.Address = "reg.example";
    r.Alias = "公司服务器别名";
    r.Password = "regsecret";
    SaveRemoteSettings(home.path(), r);
    SaveAutoConnect(home.path(), true);
    TRemoteSettings back = LoadRemoteSettings(home.path());
    EXPECT_EQ(back.Alias, r.Alias);
    EXPECT_EQ(back.Password, "regsecret");
    EXPECT_TRUE(back.AutoConnect);

    std::ifstream in(ServerConfigFile(home.path()), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("p@ss"), std::string::npos);
    EXPECT_EQ(all.find("regsecret"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(ServerSettingsFile(home.path()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(AccountSetTest, OpeningASetOfAnOlderTemplateGivesItTheSchemasIndexesOnceAndACurrentOneIsLeftAlone)
{
    // Sets made from the program's own template.
    const auto real = fx.home.path() / "real-template.db";
    karst::database::BuildTemplate(real, {});
    fx.context.buildTemplate = [real](bool, bool& remove) {
        remove = false;
        return real;
    };
    std::vector<std::string> log;
    fx.context.log = [&log](const std::string& line) { log.push_back(line); };
    auto s = fx.newServer();
    s->ConnectDB("PC", "1.1.1.1");
    ASSERT_EQ(s->CreateZT("Older", "0"), 0);
    ASSERT_EQ(s->CreateZT("Current", "0"), 0);
    const auto fileOf = [&](const std::string& name) { return s->DbSession()->home().findDatabase(name); };
    {
        // As the set was made by an earlier program: the index narrower,
        // no stamp of the schema's indexes.
        auto older = karst::sql::Session::openFile(fileOf("Older"));
        older->executeScript("drop index ix_BilDetail_UidDate; create index ix_BilDetail_UidDate on d_BilDetail (Uid, Date);"
                             " delete from d_SystemData where SName = 'IndexStamp'");
    }
    const std::string wanted = karst::database::SchemaIndexes().at("IX_BILDETAIL_UIDDATE").sql;
    const std::string indexText = "select sql from sqlite_master where name = 'ix_BilDetail_UidDate'";
    const auto schemaOf = [&](const std::string& name) {
        std::string text;
        for (const auto& row : karst::sql::Session::openFile(fileOf(name))->query("select type, name, sql from sqlite_master order by name").rows)
            text += row[0].toString() + " " + row[1].toString() + " " + row[2].toString() + "\n";
        return text;
    };
    ASSERT_NE(fx.scalar("Older", indexText).toString(), wanted);
    const std::string currentSchema = schemaOf("Current");

    s->ChangeDB("Older");
    EXPECT_EQ(fx.scalar("Older", indexText).toString(), wanted);
    EXPECT_EQ(fx.scalar("Older", "select SValue from d_SystemData where SName = 'IndexStamp'").toString(),
              karst::database::SchemaIndexStamp());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"Older\": 1 index(es) made"), std::string::npos) << log[0];
    // Opened again, by this connection or another, it is not touched.
    const std::string olderSchema = schemaOf("Older");
    s->ChangeDB("master");
    s->ChangeDB("Older");
    auto other = fx.newServer();
    other->ConnectDB("PC2", "1.1.1.2");
    other->ChangeDB("Older");
    s->ChangeDB("Current");
    EXPECT_EQ(schemaOf("Older"), olderSchema);
    EXPECT_EQ(schemaOf("Current"), currentSchema);
    EXPECT_EQ(log.size(), 1u);
}
