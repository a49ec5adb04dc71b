// Repair and upgrade patch end to end: the server's upgrade script with
// the version check, and the operator's script files run on the server,
// each one whole or not at all.
#include "testing/ClientUiFixture.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uMsgDlg.h"
#include "uSysComn.h"
#include "uUpdate.h"

#include "platform/core/Gbk.h"

#include <chrono>
#include <fstream>
#include <thread>

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

namespace {

// Helpers for tests that put script files on disk and then let the update windows run them. Files
// and backups live under the home of a server shared between tests, so names built from dbName, or
// filters on it, keep one set's data apart from another's.
class UpdateTest : public AdminTest {
protected:
    // Binary mode keeps "\r\n", GBK bytes and a byte order mark exactly as given. The stream
    // closes when the function returns, so the file is complete before a caller hands its path on.
    std::filesystem::path WriteFile(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << text;
        return file;
    }
    // Only builds the path; a name not passed to WriteFile stays a missing file, which
    // PatchRefusalsBeforeAnythingRuns relies on.
    std::filesystem::path Scratch(const std::string& name)
    {
        return SharedServer::Get().home / "scripts" / (dbName + "-" + name);
    }
    int Count(const std::string& sql) { return Scalar(sql).toInt(); }
};

TEST_F(UpdateTest, PatchFilesRunInOrderAndAFailingFileLeavesNothingBehind)
{
    // The second batch of the first file fails: its first batch is undone,
    // and the second file is not run.
    const auto bad = WriteFile(Scratch("bad.SQL"), "insert into d_SystemData (SName, SValue) values ('PatchA', '1')\r\n"
                                                   "go\r\n"
                                                   "insert into no_such_table values (1)\r\n"
                                                   "GO\r\n");
    // The separators vary here: "go" in lower case with blanks around it, and a last one without a
    // line end. The update in the second batch needs the row from the first, so a stored '2' shows
    // that both ran, in order.
    const auto good = WriteFile(Scratch("good.sql"), "insert into d_SystemData (SName, SValue) values ('PatchB', '1')\n"
                                                     "\n"
                                                     "  go  \n"
                                                     "update d_SystemData set SValue = '2' where SName = 'PatchB'\n"
                                                     "go");
    // The expected form and messages are all set up before OpenUpdateSQL, because that call opens
    // the window and runs the handler inside it.
    Modal.ExpectForm("TfrmUpdateSQL", [&](TForm& f) {
        auto& dlg = static_cast<TfrmUpdateSQL&>(f);
        // Several files are named in one text, separated by semicolons, and the failing one stands
        // first.
        dlg.edtSQLScript->Text = bad.string() + ";" + good.string();
        EXPECT_FALSE(dlg.pbRun->Visible);
        Click(dlg.btnOk);
    });
    ExpectMsgDlg("升级帐套是一个重要操作", "OK");
    ExpectMsgDlg("文件名:" + bad.string());
    OpenUpdateSQL();
    // One count covers both halves: PatchA would remain if the first batch were not undone, PatchB
    // if the run had gone on to the second file.
    EXPECT_EQ(Count("select count(*) from d_SystemData where SName in ('PatchA', 'PatchB')"), 0);

    Modal.ExpectForm("TfrmUpdateSQL", [&](TForm& f) {
        auto& dlg = static_cast<TfrmUpdateSQL&>(f);
        dlg.edtSQLScript->Text = good.string();
        Click(dlg.btnOk);
        // The file holds two batches, yet the bar stands at 1 after it.
        EXPECT_EQ(dlg.pbRun->Position, 1);
    });
    ExpectMsgDlg("升级帐套是一个重要操作", "OK");
    ExpectMsgDlg("执行成功！");
    OpenUpdateSQL();
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'PatchB'").toString(), "2");
}

TEST_F(UpdateTest, ScriptFilesInGbkOrUtf8ReachTheServerAsTheSameText)
{
    const std::string sql = "insert into d_SystemData (SName, SValue) values ('PatchC', '云杉补丁')";
    // The same statement is written once as GBK and once as UTF-8 behind a byte order mark;
    // ReadScriptFile has to give back plain UTF-8 for both, with the mark removed.
    const auto gbkFile = WriteFile(Scratch("gbk.sql"), gbk::fromUtf8(sql));
    const auto utf8File = WriteFile(Scratch("utf8.sql"), "\xEF\xBB\xBF" + sql);
    EXPECT_EQ(karst::admin::Internal::ReadScriptFile(gbkFile.string()), sql);
    EXPECT_EQ(karst::admin::Internal::ReadScriptFile(utf8File.string()), sql);
    Modal.ExpectForm("TfrmUpdateSQL", [&](TForm& f) {
        auto& dlg = static_cast<TfrmUpdateSQL&>(f);
        // Only one of the files is run, since both insert the same PatchC row.
        dlg.edtSQLScript->Text = gbkFile.string();
        Click(dlg.btnOk);
    });
    ExpectMsgDlg("升级帐套是一个重要操作", "OK");
    ExpectMsgDlg("执行成功！");
    OpenUpdateSQL();
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'PatchC'").toString(), "云杉补丁");
}

TEST_F(UpdateTest, PatchRefusalsBeforeAnythingRuns)
{
    // One window takes all three clicks, as a refusal leaves it open. The question comes before
    // the look for the file: the second click, cancelled there, brings no word of the missing
    // file, and only the third, confirmed, does.
    Modal.ExpectForm("TfrmUpdateSQL", [&](TForm& f) {
        auto& dlg = static_cast<TfrmUpdateSQL&>(f);
        Click(dlg.btnOk);   // no script named
        dlg.edtSQLScript->Text = Scratch("missing.sql").string();
        Click(dlg.btnOk);   // cancelled at the question
        Click(dlg.btnOk);
    });
    ExpectMsgDlg("请选择一个SQL脚本。");
    ExpectMsgDlg("升级帐套是一个重要操作", "Cancel");
    ExpectMsgDlg("升级帐套是一个重要操作", "OK");
    ExpectMsgDlg("文件不存在！");
    OpenUpdateSQL();
}

TEST_F(UpdateTest, RepairBacksUpFirstAndChecksTheVersion)
{
    // The repair takes its script from this fixed place in the shared server's data folder, so a
    // file left there would be found by later tests as well.
    const auto script = SharedServer::Get().home / "data" / "KarstUpdate.sql";
    WriteFile(script, "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\nGO\r\n"
                      "insert into d_SystemData (SName, SValue) values ('Repaired', '1')\r\n");
    // Starting from another value makes the later comparison prove that the script ran.
    SetSystemData("Versionno", "OLD");
    Modal.ExpectForm("TfrmUpdate", [](TForm& f) { Click(static_cast<TfrmUpdate&>(f).btnOk); });
    ExpectBox("系统将自动备份数据", IDOK);
    ExpectBox("数据库升级成功！");
    EXPECT_TRUE(OpenUpdate());
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Versionno'").toString(), "KTXST200000");
    bool backedUp = false;
    // The list covers the whole server, hence the test on DatabaseName. The length matches what
    // RepairBackupName builds: "Y", the set's name and 17 digits of date and time.
    for (const auto& e : TKarstServer::ReadBackupList(SharedServer::Get().home))
        if (e.DatabaseName == dbName && e.BackupName.rfind("Y" + dbName, 0) == 0)
            backedUp = e.BackupName.size() == 1 + dbName.size() + 17;
    EXPECT_TRUE(backedUp);

    // A script that leaves another version: both values are named and the
    // bar is hidden.
    WriteFile(script, "update d_SystemData set SValue = 'KTXST100000' where SName = 'Versionno'\r\n");
    Modal.ExpectForm("TfrmUpdate", [](TForm& f) {
        auto& dlg = static_cast<TfrmUpdate&>(f);
        Click(dlg.btnOk);
        EXPECT_FALSE(dlg.Succeeded);
        EXPECT_FALSE(dlg.Bar1->Visible);
        // After a failure the window stays open, so the handler has to close it itself; OpenUpdate
        // then returns false.
        Click(dlg.btnCancel);
    });
    ExpectBox("系统将自动备份数据", IDOK);
    // KTXST200000 is what the set held from the successful run above, KTXST100000 what the script
    // now writes.
    ExpectBox("当前版本号：  KTXST200000\r    升级包版本号: KTXST100000");
    EXPECT_FALSE(OpenUpdate());

    // Without the script the backup question still comes first; the missing file is reported only
    // after it is confirmed.
    std::filesystem::remove(script);
    Modal.ExpectForm("TfrmUpdate", [](TForm& f) {
        auto& dlg = static_cast<TfrmUpdate&>(f);
        Click(dlg.btnOk);
        Click(dlg.btnCancel);
    });
    ExpectBox("系统将自动备份数据", IDOK);
    ExpectBox("升级的SQL文件KarstUpdate.SQL不存在。");
    EXPECT_FALSE(OpenUpdate());
}

// 账套修复 alone opens the repair: its backup was 备份's and the server's
// upgrade script 升级补丁's, so an operator granted the repair alone saw
// the backup fail and the set stayed at its old version. The operator's
// own script texts stay the patch's.
TEST_F(UpdateTest, AnOperatorHoldingRepairAloneRepairsTheSet)
{
    const auto script = SharedServer::Get().home / "data" / "KarstUpdate.sql";
    WriteFile(script, "update d_SystemData set SValue = 'KTXST200000' where SName = 'Versionno'\r\n");
    Exec("update d_SystemData set SValue = 'OLD' where SName = 'Versionno'");
    // The grant goes in as a row for group 3 before operator 00002 logs in. Its detail text has 51
    // ones, the same as FullDetailText.
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 10015, '" + std::string(51, '1') + "')");
    LoginAs("00002");
    Modal.ExpectForm("TfrmUpdate", [](TForm& f) { Click(static_cast<TfrmUpdate&>(f).btnOk); });
    ExpectBox("系统将自动备份数据", IDOK);
    ExpectBox("数据库升级成功！");
    EXPECT_TRUE(OpenUpdate());
    // Removed before the checks, so the shared folder is clear whatever they find.
    std::filesystem::remove(script);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Versionno'").toString(), "KTXST200000");
    int backups = 0;
    for (const auto& e : TKarstServer::ReadBackupList(SharedServer::Get().home))
        backups += e.DatabaseName == dbName && e.BackupName.rfind("Y" + dbName, 0) == 0 ? 1 : 0;
    // Exactly one backup is expected, so a repair that made two would fail here as surely as one
    // that made none.
    EXPECT_EQ(backups, 1);

    int result = 0;
    std::string text;
    // The same operator now sends a text of his own. The answer is -104 and the version stays as
    // the repair left it, so the right to repair does not reach scripts he supplies.
    karst::admin::CallExecuteScript("update d_SystemData set SValue = 'MINE' where SName = 'Versionno'", result, text);
    EXPECT_EQ(result, -104);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Versionno'").toString(), "KTXST200000");
}

TEST_F(UpdateTest, ProgressThreadMovesTheBarOnlyWhileResumedAndStopsAtTheEnd)
{
    auto dlg = std::make_unique<TfrmUpdate>(nullptr);
    dlg->Bar1->Max = 15;   // the bar waits 10 steps before its end
    {
        // The thread holds a plain pointer to the window, so it has to end before dlg does; the
        // inner block sees to that. It starts suspended and does nothing until Resume.
        TProgressThread t(dlg.get());
        EXPECT_TRUE(t.Suspended());
        t.Resume();
        // The bar may go to 15 - 10 = 5. Polling gives up after 100 waits of 20 ms, about two
        // seconds, so a bar that does not move fails the test instead of hanging it.
        for (int i = 0; i < 100 && t.Position() < 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The extra wait gives a thread that does not stop at 5 the time to run past it.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        EXPECT_EQ(t.Position(), 5);
        t.Suspend();
        // Events are processed before the bar is read, so that moves still waiting for the window
        // are carried out; Position() above is the thread's own count.
        ProcessEvents();
        EXPECT_EQ(dlg->Bar1->Position, 5);
    }   // stops and joins
}

} // namespace
