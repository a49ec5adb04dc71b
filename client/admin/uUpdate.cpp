/*
 * Upgrades an account set on the server after a backup, and runs script files the user picks as
 * patches. While the server upgrade runs, a worker thread moves the progress bar, which it changes
 * only through calls posted to the bar's own thread. RunAccountSetUpgrade() wakes and pauses that
 * thread around the server call. OpenUpdate() owns both the dialog and the thread, and must end
 * the thread before the dialog is freed.
 */
#include "uUpdate.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uAdminUi.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace karst::admin;
using namespace karst::admin::Internal;

namespace {

int tip(const std::string& text, unsigned buttons = MB_OK)
{
    return MessageBox(text, "提示", buttons | MB_ICONINFORMATION);
}

void info(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

// Posts a position (or a hide/show) to the bar's own thread; dropped when
// the bar is gone by then.
void postToBar(TProgressBar* bar, int position, int visible)
{
    QPointer<QProgressBar> target(bar);
    QMetaObject::invokeMethod(
        bar,
        [target, bar, position, visible] {
            if (!target)
                return;
            // A negative value leaves that property alone: position 5 with visible -1 moves the
            // bar without showing or hiding it.
            if (position >= 0)
                bar->Position = position;
            if (visible >= 0)
                bar->Visible = visible != 0;
        },
        Qt::QueuedConnection);
}

} // namespace

namespace karst::admin::Internal {

// Returns the script as UTF-8. The file is read in binary mode, so line ends stay as they are, and
// a leading byte order mark is removed so that it does not become part of the first statement.
// Bytes that are not valid UTF-8 are converted as GBK. A file that cannot be opened throws
// EFileError.
std::string ReadScriptFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EFileError("Cannot open file \"" + file + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    return gbk::isUtf8(bytes) ? bytes : gbk::toUtf8(bytes);
}

} // namespace karst::admin::Internal

// ---- progress thread -------------------------------------------------------------------

TProgressThread::TProgressThread(TfrmUpdate* dialog) : dialog_(dialog)
{
    // The bar's range is copied here, on the creating thread, so that Execute need not read the
    // control. The thread is started last, once the values it uses are set.
    min_ = dialog->Bar1->Min;
    max_ = dialog->Bar1->Max;
    position_ = min_;
    thread_ = std::thread([this] { Execute(); });
}

// Stops and joins the thread before dialog_ is cleared, since Execute reads that pointer. After
// OpenUpdate has already done both, repeating them has no further effect.
TProgressThread::~TProgressThread()
{
    Terminate();
    WaitFor();
    dialog_ = nullptr;
}

// The flag changes under the mutex, so Execute cannot miss the wake-up between testing the flag
// and going to sleep.
void TProgressThread::Resume()
{
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

// Does not wait for the thread: a step already past its pause test can still post one more
// position.
void TProgressThread::Suspend()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
}

// Also ends a paused thread, because the waits in Execute give way to stop_ whatever paused_ says.
void TProgressThread::Terminate()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

// Can be called repeatedly: once joined, the thread is no longer joinable.
void TProgressThread::WaitFor()
{
    if (thread_.joinable())
        thread_.join();
}

void TProgressThread::Execute()
{
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !paused_; });
        if (stop_)
            return;
    }
    position_ = min_;
    postToBar(dialog_->Bar1, min_, 1);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !paused_; });
            if (stop_ || !dialog_)
                return;
        }
        // The server reports no progress, so the bar only creeps forward and halts 10 short of the
        // end. With the range 0 to 800 it rests at 790, after about 40 seconds at 50 ms a step.
        // RunAccountSetUpgrade sets the final position.
        if (position_ < max_ - 10) {
            ++position_;
            postToBar(dialog_->Bar1, position_, -1);
        }
        std::unique_lock lock(mutex_);
        // Waiting on the condition instead of sleeping lets Terminate cut the pause short.
        wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_.load(); });
    }
}

// ---- repair ----------------------------------------------------------------------------

TfrmUpdate::TfrmUpdate(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmUpdate";
    Caption = "账套修复";
    SetDialogTitle("账套修复");
    Label1 = MakeLabel(this, MainPanle, "Label1", "您连接的数据库版本可能不正确，您必须进行升级才能正常使用。", 20, 10, 420);
    Label2 = MakeLabel(this, MainPanle, "Label2", "升级需要数分钟时间，这要视您的服务器性能而定。", 20, 35, 420);
    Label3 = MakeLabel(this, MainPanle, "Label3", "注意：进行升级以前必须将所有工作站都退出《云杉》系统。", 20, 60, 420);
    Bar1 = Make<TProgressBar>(this, MainPanle, "Bar1", 20, 95, 420, 18);
    Bar1->Min = 0;
    Bar1->Max = 800;
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 280, 8);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 365, 8);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(460, 240);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

TfrmUpdate::~TfrmUpdate() = default;

// The backup comes before the upgrade, and a negative result from it ends the run with the account
// set not yet upgraded. The dialog closes by itself only on success; otherwise it stays open and
// the upgrade can be started again.
void TfrmUpdate::btnOkClick(TObject*)
{
    if (tip("在进行升级数据以前，系统将自动备份数据，如果升级过程失败，\r请将备份数据恢复出来重新升级！是否继续?",
            MB_OKCANCEL) != IDOK)
        return;
    const std::string name = RepairBackupName(CurrentDBName, Now());
    Screen->Cursor = crSQLWait;
    const int result = CallBackUpDataBase(CurrentDBName, name);
    if (result < 0) {
        Screen->Cursor = crDefault;
        tip(BackupResultMessage(result));
        return;
    }
    RunAccountSetUpgrade();
    if (Progress && !Progress->Suspended())
        Progress->Suspend();
    if (Succeeded) {
        tip("数据库升级成功！");
        ModalResult = mrOk;
    }
}

void TfrmUpdate::RunAccountSetUpgrade()
{
    Succeeded = false;
    std::string errorText;
    Screen->Cursor = crHourGlass;
    Bar1->Position = Bar1->Min;
    Bar1->Visible = true;
    if (Progress)
        Progress->Resume();
    // Starts as a failure, so a call that leaves result unset is not taken for success.
    int result = -104;
    try {
        CallUpdateData(UpgradeScriptName, result, errorText);
    } catch (...) {
        // The thread is paused and the cursor restored before the exception goes on, as the normal
        // ending below is skipped.
        if (Progress)
            Progress->Suspend();
        Screen->Cursor = crDefault;
        throw;
    }
    if (Progress)
        Progress->Suspend();
    if (result == 0) {
        std::string version;
        GetSystemData("Versionno", version);
        version = UpperCase(version);
        // A result of 0 is not enough: the version now stored on the server must equal the one
        // this client expects. Only the stored text is put in upper case, so DataVersionCode has
        // to be written in upper case.
        Succeeded = version == DataVersionCode;
        Bar1->Position = Bar1->Max;
        if (!Succeeded) {
            std::string text = "数据库存储过程升级失败，升级包版本号和当前系统不一致！请检查...   \r    当前版本号：  ";
            text += DataVersionCode;
            text += "\r    升级包版本号: ";
            text += version;
            tip(text);
        }
    } else if (result == -101) {
        tip("SQL Server 注册表错误。");
    } else if (result == -100) {
        std::string text = "升级的SQL文件";
        text += UpgradeScriptName;
        text += ".SQL不存在。";
        tip(text);
    } else {
        tip("升级失败，错误信息：" + errorText);
    }
    // Position updates the thread posted are handled before the bar is
    // set for good.
    Application->ProcessMessages();
    Bar1->Position = Bar1->Max;
    Bar1->Visible = Succeeded;
    Screen->Cursor = crDefault;
}

// The thread object is created after the dialog and destroyed before it, because Execute uses the
// dialog's bar. Succeeded is read while the dialog still exists.
bool OpenUpdate()
{
    auto dlg = std::make_unique<TfrmUpdate>(nullptr);
    auto progress = std::make_unique<TProgressThread>(dlg.get());
    dlg->Progress = progress.get();
    dlg->ShowModal();
    progress->Resume();
    progress->Terminate();
    progress->WaitFor();
    const bool ok = dlg->Succeeded;
    dlg->Progress = nullptr;
    progress.reset();
    dlg.reset();
    return ok;
}

// ---- upgrade patch ---------------------------------------------------------------------

TfrmUpdateSQL::TfrmUpdateSQL(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmUpdateSQL";
    Caption = "升级补丁";
    SetDialogTitle("升级补丁");
    Label1 = MakeLabel(this, MainPanle, "Label1", "本模块提供在本地执行升级补丁的功能。", 20, 10, 420);
    Label2 = MakeLabel(this, MainPanle, "Label2", "请在下面的编辑框中输入升级补丁的脚本文件名。", 20, 32, 420);
    Label3 = MakeLabel(this, MainPanle, "Label3", "或通过浏览功能查找一个脚本文件。", 20, 54, 420);
    Label4 = MakeLabel(this, MainPanle, "Label4", "SQL 脚本:", 20, 84, 70);
    edtSQLScript = Make<TEdit>(this, MainPanle, "edtSQLScript", 90, 81, 320, 21);
    btnBrowse = MakeBtn(this, MainPanle, "btnBrowse", "...", 414, 80, 26);
    pbRun = Make<TProgressBar>(this, MainPanle, "pbRun", 20, 115, 420, 18);
    pbRun->Visible = false;
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 280, 8);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 365, 8);
    btnOk->ModalResult = mrOk;
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Title = "打开SQL脚本文件";
    OpenDialog1->Filter = "SQL脚本 (*.SQL)|*.SQL|所有文件 (*.*)|*.*";
    OpenDialog1->Options = ofHideReadOnly | ofAllowMultiSelect | ofFileMustExist;
    // Shortened by the bar's height until a run starts.
    SetClientSize(460, 230 - pbRun->Height);
    btnBrowse->OnClick = [this](TObject* s) { btnBrowseClick(s); };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

// Splits the edit field at semicolons, trims each part and drops blank ones, keeping the order:
// "a.sql; ;b.sql" gives a.sql and b.sql.
std::vector<std::string> TfrmUpdateSQL::ScriptFiles() const
{
    std::vector<std::string> files;
    std::string rest = edtSQLScript->Text;
    for (std::size_t p; !rest.empty();) {
        p = rest.find(';');
        const std::string one = Trim(rest.substr(0, p));
        if (!one.empty())
            files.push_back(one);
        rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    }
    return files;
}

void TfrmUpdateSQL::btnBrowseClick(TObject*)
{
    // Each choice adds a file; they run in the order chosen.
    if (!OpenDialog1->Execute())
        return;
    const std::string now = Trim(std::string(edtSQLScript->Text));
    edtSQLScript->Text = now.empty() ? OpenDialog1->FileName : now + ";" + OpenDialog1->FileName;
}

// Runs the files one after another and stops at the first that is missing or fails. Files before
// it have already been executed, and nothing here takes them back.
void TfrmUpdateSQL::btnOkClick(TObject*)
{
    if (Trim(std::string(edtSQLScript->Text)).empty()) {
        info("请选择一个SQL脚本。");
        return;
    }
    if (ShowMsgDlg("升级帐套是一个重要操作，请在升级前备份帐套。\r按确定继续升级，如果要做备份请选择取消。", "提示",
                   mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    Screen->Cursor = crSQLWait;
    // Restores the cursor on every way out below, the early returns and exceptions included.
    struct TNormal {
        ~TNormal() { Screen->Cursor = crDefault; }
    } normal;
    if (UpperCase(ServerSecurityFlag()) == "TRUE") {
        info("请设置数据库连接参数为<SQL SERVER身份验证>，目前系统不支持<Windows身份验证>下的账套维护。");
        return;
    }
    const std::vector<std::string> files = ScriptFiles();
    pbRun->Min = 0;
    // One step per finished file, so with three files the bar stands at 2 while the third runs.
    pbRun->Max = static_cast<int>(files.size());
    pbRun->Position = 0;
    // The window grows only when the bar first appears; a later run finds it visible and keeps the
    // size.
    if (!pbRun->Visible) {
        pbRun->Visible = true;
        SetClientSize(ClientWidth(), ClientHeight() + pbRun->Height);
    }
    for (const std::string& file : files) {
        Application->ProcessMessages();
        // With an error code passed in, a path that cannot be examined counts as no file instead
        // of throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            info("文件不存在！");
            return;
        }
        int result = 0;
        std::string errorText;
        CallExecuteScript(ReadScriptFile(file), result, errorText);
        if (result != 0) {
            info("文件名:" + file + "\r" + errorText);
            return;
        }
        pbRun->Position = pbRun->Position + 1;
    }
    info("执行成功！");
}

void OpenUpdateSQL()
{
    auto dlg = std::make_unique<TfrmUpdateSQL>(nullptr);
    dlg->ShowModal();
}
