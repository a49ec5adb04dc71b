// Account sets end to end: creation and deletion through their dialogs,
// backup, restore and the automatic backup, and the refusals of bad names
// and bad backup files.
#include "testing/ClientUiFixture.h"

#include "AdminOpeners.h"
#include "uAccountSet.h"
#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uBackUp.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "database/Passwords.h"
#include "platform/core/IniFile.h"
#include "platform/sql/Session.h"

#include <fstream>

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

namespace {

class AccountSetTest : public AdminTest {
protected:
    // The catalog id of an account set, read from "master".
    std::string CatalogId(const std::string& db)
    {
        const Variant v = Scalar("select id from cs where dbname = '" + db + "'", "master");
        return v.isEmptyOrNull() ? std::string() : v.toString();
    }
    std::string Company() { return Scalar("select SValue from d_SystemData where SName = 'companyfullname'").toString(); }
    // Opens 数据恢复 (its window's steps expected before), confirms the
    // restore and sees it succeed and end the program.
    void RestoreEndingTheProgram()
    {
        bool ended = false;
        karst::admin::Hooks().EndProgram = [&] { ended = true; };
        ExpectBox("请确定是否要恢复数据？", IDOK);
        ExpectBox("数据恢复成功，请确定退出后重新运行程序！");
        const std::string operatorId = OperatorID;
        OpenResToreBak();
        EXPECT_TRUE(ended);
        // The session has ended: nothing is done in its operator's name on
        // the way out. The tests go on with it as a new session would.
        EXPECT_TRUE(OperatorID.empty());
        OperatorID = operatorId;
        karst::admin::Hooks().EndProgram = nullptr;
    }
};

TEST_F(AccountSetTest, CreateListBackUpChangeRestoreTheChangeIsGone)
{
    const std::string name = "新公司" + NewDbName();
    Modal.ExpectForm("TfrmCreateAccount", [&](TForm& f) {
        auto& dlg = static_cast<TfrmCreateAccount&>(f);
        dlg.edtName->Text = "  " + name + " ";
        Click(dlg.btnOk);
    });
    ExpectBox("创建账套成功!");
    EXPECT_TRUE(OpenCreateAccount());
    // Listed in the catalog under its name.
    ASSERT_FALSE(CatalogId(name).empty());

    dbName = name;
    Connect(name);
    const std::string before = Company();
    Modal.ExpectForm("TfrmBackUpData", [](TForm& f) {
        auto& dlg = static_cast<TfrmBackUpData&>(f);
        dlg.Edit1->Text = "bak1";
        Click(dlg.btnOk);
    });
    ExpectMsgDlg("备份成功，请确定退出！");
    OpenBackUpData();

    SetSystemData("companyfullname", "改过的名称");
    ASSERT_EQ(Company(), "改过的名称");

    Modal.ExpectForm("TfrmResToreBak", [&](TForm& f) {
        auto& dlg = static_cast<TfrmResToreBak&>(f);
        int row = -1;
        for (int r = 1; r < dlg.GrdMain->RowCount; ++r)
            if (dlg.GrdMain->Cells(4, r).str() == "bak1")
                row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(dlg.GrdMain->Cells(1, row).str(), name);
        dlg.SelectRow(row);
        EXPECT_EQ(std::string(dlg.Edit1->Text), "bak1");
        Click(dlg.btnRestore);
    });
    RestoreEndingTheProgram();
    EXPECT_EQ(Company(), before);

    // The same backup name again is refused.
    Modal.ExpectForm("TfrmBackUpData", [](TForm& f) {
        auto& dlg = static_cast<TfrmBackUpData&>(f);
        dlg.Edit1->Text = "bak1";
        Click(dlg.btnOk);
        Click(dlg.btnCancel);
    });
    ExpectMsgDlg("备份文件名已经存在。");
    OpenBackUpData();
}

TEST_F(AccountSetTest, DeleteIsConfirmedByTheLoggedInAdministratorsOwnPassword)
{
    const std::string victim = NewDbName();
    Connect(victim);
    Connect(dbName);   // the administrator works in dbName
    Exec("update d_LoginUser set Password = '" + karst::database::HashPassword("Secret1") + "' where eid = '00000'");
    const std::string id = CatalogId(victim);
    ASSERT_FALSE(id.empty());
    const auto& ctx = karst::testing::ContextOf(transport);

    // Without a login in the session there is nobody to confirm.
    {
        const std::string session = CurrentDBName;
        CurrentDBName.clear();
        ExpectBox(DeleteResultMessage(DeleteNeedsSystemLogin).Text);
        OpenDelZt(victim, id);
        CurrentDBName = session;
    }

    Modal.ExpectForm("TfrmDelZt", [](TForm& f) {
        auto& dlg = static_cast<TfrmDelZt&>(f);
        // His name is shown, only his password is typed; no database login.
        EXPECT_EQ(std::string(dlg.UserName_Edit->Text), OperatorName);
        EXPECT_TRUE(dlg.UserName_Edit->ReadOnly);
        EXPECT_NE(std::string(dlg.lblTip->Caption).find("删除账套："), std::string::npos);
        dlg.Pass_Edit->Text = "secret1";   // letter case counts
        Click(dlg.btnOk);
    });
    ExpectBox("管理员密码不对,删除帐套失败!");
    OpenDelZt(victim, id);
    EXPECT_EQ(CatalogId(victim), id);
    EXPECT_TRUE(karst::testing::AccountSetExists(ctx, victim));

    Modal.ExpectForm("TfrmDelZt", [](TForm& f) {
        auto& dlg = static_cast<TfrmDelZt&>(f);
        dlg.Pass_Edit->Text = "Secret1";
        Click(dlg.btnOk);
    });
    ExpectBox("删除帐套成功!");
    OpenDelZt(victim, id);
    EXPECT_TRUE(CatalogId(victim).empty());
    EXPECT_FALSE(karst::testing::AccountSetExists(ctx, victim));
    // The administrator's own set stays.
    EXPECT_FALSE(CatalogId(dbName).empty());
}

TEST_F(AccountSetTest, CreatingAnExistingSetNamesItAndTouchesNothing)
{
    SetSystemData("companyfullname", "原有数据");
    Modal.ExpectForm("TfrmCreateAccount", [this](TForm& f) {
        auto& dlg = static_cast<TfrmCreateAccount&>(f);
        dlg.edtName->Text = dbName;
        Click(dlg.btnOk);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        Click(dlg.btnCancel);
    });
    ExpectBox("创建账套失败，数据库中可能已存在名为\"" + dbName + "\"的账套，请重新命名后再试一次！");
    EXPECT_FALSE(OpenCreateAccount());
    EXPECT_EQ(Company(), "原有数据");
}

// An operator who may not create sets is told so: the server's refusal was
// shown as a name with illegal characters, so he renamed the set and tried
// again for nothing.
TEST_F(AccountSetTest, ACreationTheServerRefusesSaysWhy)
{
    LoginAs("00001");
    const std::string name = "Refused" + NewDbName();
    Modal.ExpectForm("TfrmCreateAccount", [&](TForm& f) {
        auto& dlg = static_cast<TfrmCreateAccount&>(f);
        dlg.edtName->Text = name;
        Click(dlg.btnOk);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        Click(dlg.btnCancel);
    });
    ExpectBox("创建账套失败：只有系统管理员组的操作员登录后才能新建账套。");
    EXPECT_FALSE(OpenCreateAccount());
    EXPECT_TRUE(CatalogId(name).empty());
}

TEST_F(AccountSetTest, NamesThatWouldLeaveTheDataFolderAreRefused)
{
    // The dialog refuses them before asking the server...
    for (const char* bad : {"a/b", "..", "../x"}) {
        Modal.ExpectForm("TfrmCreateAccount", [bad](TForm& f) {
            auto& dlg = static_cast<TfrmCreateAccount&>(f);
            dlg.edtName->Text = bad;
            Click(dlg.btnOk);
            Click(dlg.btnCancel);
        });
        ExpectBox("帐套名不能含有标点及特殊字符，请更改！");
        EXPECT_FALSE(OpenCreateAccount());
    }
    // ...and the server refuses them from a client that does not check.
    for (const char* bad : {"a/b", "..", "../x", "x\\y"}) {
        const int r = karst::admin::CallCreateZT(bad, "0");
        EXPECT_LT(r, 0) << bad;
        EXPECT_EQ(LowWord(r), 170) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(SharedServer::Get().home / "x.db"));
    // A backup name with a path in it never reaches the file system.
    Connect(dbName);
    EXPECT_LT(karst::admin::CallBackUpDataBase(dbName, "../escape"), 0);
    EXPECT_FALSE(std::filesystem::exists(SharedServer::Get().home / "escape"));
}

TEST_F(AccountSetTest, AFileThatIsNoBackupIsRefusedAndTheDataStays)
{
    const auto home = SharedServer::Get().home;
    std::filesystem::create_directories(home / "backup");
    {
        std::ofstream junk(home / "backup" / "junk1", std::ios::binary);
        junk << "this is not a database backup at all";
    }
    {
        TIniFile ini(home / "backup" / "BackUp.INI");
        ini.WriteString("junk1", "DATABASENAME", dbName);
        ini.WriteString("junk1", "ZTNAME", dbName);
        ini.WriteString("junk1", "BACKUPNAME", "junk1");
        ini.WriteString("junk1", "DATE", "2026-03-05");
    }
    const std::string before = Company();
    Modal.ExpectForm("TfrmResToreBak", [](TForm& f) {
        auto& dlg = static_cast<TfrmResToreBak&>(f);
        dlg.Edit1->Text = "junk1";
        Click(dlg.btnRestore);
        Click(dlg.btnExit);
    });
    ExpectBox("请确定是否要恢复数据？", IDOK);
    ExpectBox("恢复数据时发生未知错误，错误号：");
    OpenResToreBak();
    EXPECT_EQ(Company(), before);
    // The session still works.
    SetSystemData("companyfullname", before + "，仍可写入");
    EXPECT_EQ(Company(), before + "，仍可写入");
}

TEST_F(AccountSetTest, ABackupOfAnotherAccountSetIsNotRestoredIntoThisOne)
{
    const std::string other = NewDbName();
    Connect(other);
    ASSERT_EQ(karst::admin::CallBackUpDataBase(other, "other" + other), 0);
    Connect(dbName);
    SetSystemData("companyfullname", "本公司");
    Modal.ExpectForm("TfrmResToreBak", [&](TForm& f) {
        auto& dlg = static_cast<TfrmResToreBak&>(f);
        dlg.Edit1->Text = "other" + other;
        Click(dlg.btnRestore);
        Click(dlg.btnExit);
    });
    ExpectBox("请确定是否要恢复数据？", IDOK);
    // Another set's backups are not listed to this set's operators, so the
    // server's refusal is what stops the restore.
    ExpectBox("的备份，不能恢复到当前账套[" + dbName + "]！");
    OpenResToreBak();
    EXPECT_EQ(Company(), "本公司");
}

TEST_F(AccountSetTest, AutomaticBackupOnlyWhenDue)
{
    SetSystemData("BackDays", "7");
    SetSystemData("BackDate", "2026-03-02");
    EXPECT_TRUE(AutoBackupOnExit());   // three days of seven: no window

    SetSystemData("BackDate", "2026-02-26");
    Modal.ExpectForm("TFrmAutobackup", [](TForm& f) {
        auto& w = static_cast<TFrmAutobackup&>(f);
        EXPECT_EQ(FrmAutobackup, &w);
        w.Timer1->Trigger();
        w.Timer1->Trigger();   // a later tick starts no second backup
    });
    EXPECT_TRUE(AutoBackupOnExit());
    std::string backDate;
    GetSystemData("BackDate", backDate);
    EXPECT_EQ(backDate, LoginDateText);
    const auto list = TKarstServer::ReadBackupList(SharedServer::Get().home);
    int mine = 0;
    for (const auto& e : list)
        if (e.DatabaseName == dbName) {
            ++mine;
            EXPECT_EQ(e.BackupName.find('/'), std::string::npos);
            EXPECT_EQ(e.BackupName.rfind(CurrentZtName + LoginDateText + "@", 0), 0u) << e.BackupName;
        }
    EXPECT_EQ(mine, 1);
}

// Every operator's client backs the set up by itself when he closes the
// program; 李娜 of 业务组 holds no function of the system menu. The server
// refused her backup as one made without 备份, the window closed without a
// word, BackDate stayed empty and the set was never backed up at a clerk's
// close. The automatic backup goes through (once it is due), a backup of
// her own choosing does not. Nor does she write the date of the last
// automatic backup, from which every close tells whether one is due, but
// once after her own: written at will, it kept the closes of everybody
// from backing up.
TEST_F(AccountSetTest, AClerksCloseMakesTheAutomaticBackupAndNoOtherBackup)
{
    Exec("update d_SystemData set SValue = '7' where SName = 'BackDays'");
    Exec("update d_SystemData set SValue = '' where SName = 'BackDate'");
    LoginAs("00002");
    auto backDate = [this] { return Scalar("select SValue from d_SystemData where SName = 'BackDate'").toString(); };
    EXPECT_THROW(SetSystemData("BackDate", LoginDateText), std::exception);
    EXPECT_THROW(DmExecuteSQL("EXEC d_Set_Systemdata @szName='BackDate', @szValue='" + LoginDateText + "'"),
                 std::exception);
    EXPECT_EQ(backDate(), "");
    auto listed = [this] {
        std::vector<std::string> names;
        for (const auto& e : TKarstServer::ReadBackupList(SharedServer::Get().home))
            if (e.DatabaseName == dbName)
                names.push_back(e.BackupName);
        return names;
    };
    Modal.ExpectForm("TFrmAutobackup", [](TForm& f) { static_cast<TFrmAutobackup&>(f).Timer1->Trigger(); });
    EXPECT_TRUE(AutoBackupOnExit());
    Modal.Verify();
    EXPECT_EQ(backDate(), LoginDateText);
    EXPECT_THROW(SetSystemData("BackDate", "2099-12-31"), std::exception);   // once for each backup
    EXPECT_EQ(backDate(), LoginDateText);
    const auto names = listed();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(CurrentZtName + LoginDateText + "@", 0), 0u) << names[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(SharedServer::Get().home / "backup" / names[0]));

    // Not due again within the seven days: no window, no backup.
    EXPECT_TRUE(AutoBackupOnExit());
    // Nor does she make one under a name of her own, or under the
    // automatic backup's name before the seven days have passed.
    EXPECT_THROW(karst::admin::CallBackUpDataBase(CurrentZtName, "mine1"), std::exception);
    EXPECT_THROW(karst::admin::CallBackUpDataBase(CurrentZtName, CurrentZtName + "2026-03-31@10-00-00"), std::exception);
    EXPECT_EQ(listed().size(), 1u);
}

// The restore window lists the set's backups and deletes one from the list:
// an operator granted 恢复 alone was refused both (they were 备份's), and
// his restore window raised the refusal before it opened.
TEST_F(AccountSetTest, AnOperatorHoldingRestoreAloneListsDeletesAndRestores)
{
    ASSERT_EQ(karst::admin::CallBackUpDataBase(CurrentZtName, "keep" + dbName), 0);
    ASSERT_EQ(karst::admin::CallBackUpDataBase(CurrentZtName, "drop" + dbName), 0);
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 10014, '" + std::string(51, '1') + "')");
    const std::string before = Company();
    Exec("update d_SystemData set SValue = '改过的名称' where SName = 'companyfullname'");
    LoginAs("00002");
    auto rowOf = [](TfrmResToreBak& dlg, const std::string& name) {
        for (int r = 1; r < dlg.GrdMain->RowCount; ++r)
            if (dlg.GrdMain->Cells(4, r).str() == name)
                return r;
        return -1;
    };
    Modal.ExpectForm("TfrmResToreBak", [&](TForm& f) {
        auto& dlg = static_cast<TfrmResToreBak&>(f);
        ASSERT_GT(rowOf(dlg, "keep" + dbName), 0);
        const int drop = rowOf(dlg, "drop" + dbName);
        ASSERT_GT(drop, 0);
        dlg.GrdMain->Row = drop;
        Click(dlg.btnDelete);
        EXPECT_EQ(rowOf(dlg, "drop" + dbName), -1);
        const int keep = rowOf(dlg, "keep" + dbName);
        ASSERT_GT(keep, 0);
        dlg.SelectRow(keep);
        Click(dlg.btnRestore);
    });
    ExpectMsgDlg("是否要删除备份，删除后将不能恢复？", "Yes");
    RestoreEndingTheProgram();
    EXPECT_EQ(Company(), before);
}

// The automatic backup is named after the set's name, which a rename may
// give brackets ("云杉[总部]"): the backup was made, but the server's list
// could not hold its entry, the restore window showed rows without a name
// and the backup could not be restored. The brackets become "-".
TEST_F(AccountSetTest, TheAutomaticBackupOfASetNamedWithBracketsIsListedAndRestored)
{
    const std::string before = Company();
    const std::string ztName = CurrentZtName;
    CurrentZtName = "云杉[总部]" + dbName;
    Exec("update d_SystemData set SValue = '' where SName = 'BackDate'");
    Modal.ExpectForm("TFrmAutobackup", [](TForm& f) { static_cast<TFrmAutobackup&>(f).Timer1->Trigger(); });
    EXPECT_TRUE(AutoBackupOnExit());
    Modal.Verify();
    Exec("update d_SystemData set SValue = '改过的名称' where SName = 'companyfullname'");
    Modal.ExpectForm("TfrmResToreBak", [&](TForm& f) {
        auto& dlg = static_cast<TfrmResToreBak&>(f);
        int row = -1;
        for (int r = 1; r < dlg.GrdMain->RowCount; ++r)
            if (dlg.GrdMain->Cells(1, r).str() == "云杉[总部]" + dbName)
                row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(dlg.GrdMain->Cells(4, row).str().rfind("云杉-总部-" + dbName + LoginDateText + "@", 0), 0u)
            << dlg.GrdMain->Cells(4, row).str();
        dlg.SelectRow(row);
        Click(dlg.btnRestore);
    });
    RestoreEndingTheProgram();
    CurrentZtName = ztName;
    EXPECT_EQ(Company(), before);
}

} // namespace

// The main window's close query runs the automatic backup through the
// opener table: a set that was never backed up automatically is backed up
// at the first close.
TEST_F(AccountSetTest, TheCloseQueryFindsTheAutomaticBackup)
{
    RegisterAdminOpeners();
    ASSERT_TRUE(TOpenerTable::Instance().Built("AutoBackupOnExit"));
    SetSystemData("BackDays", "7");
    SetSystemData("BackDate", "");
    Modal.ExpectForm("TFrmAutobackup", [](TForm& f) { static_cast<TFrmAutobackup&>(f).Timer1->Trigger(); });
    EXPECT_TRUE(TOpenerTable::Instance().Open("AutoBackupOnExit"));
    Modal.Verify();
    std::string backDate;
    GetSystemData("BackDate", backDate);
    EXPECT_EQ(backDate, LoginDateText);
}
