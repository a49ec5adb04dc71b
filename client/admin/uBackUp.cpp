/*
 * Runs the three windows that copy an account set to the server and bring it back: manual backup,
 * restore with a list of existing backups, and automatic backup at closing. Each handler checks
 * its input, makes the server call under an hourglass cursor and turns the result code into a
 * message through the shared rules. The restore dialog keeps the server's list in Backups, from
 * which both the grid and the check on a backup's origin are fed. A successful restore ends the
 * session, while a successful automatic backup stores the book-keeping date that decides when the
 * next one is due.
 */
#include "uBackUp.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uAdminUi.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::admin;
using namespace karst::admin::Internal;

// Points to the automatic backup window only while it is shown, and is null otherwise.
TFrmAutobackup* FrmAutobackup = nullptr;

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

// The restore dialog's message boxes: titled "提示", information icon.
int tip(const std::string& text, unsigned buttons = MB_OK)
{
    return MessageBox(text, "提示", buttons | MB_ICONINFORMATION);
}

// Resets the cursor when its block is left, by return or by exception as well. The blocks end
// before the result box opens, so the box does not appear under an hourglass.
struct TNormalCursor {
    ~TNormalCursor() { Screen->Cursor = crDefault; }
};

// The position is the grid column. "FIX" is no column of the packet: LoadList fills column 0 with
// the row number and looks up only 1 to 4 by name. The titles and the column widths follow the
// same order.
const char* const BackupColumns[] = {"FIX", "ZTNAME", "DATABASENAME", "DATE", "BACKUPNAME"};
const char* const BackupTitles[] = {"行号", "账套名称", "数据库名称", "备份时间", "备份文件名"};

} // namespace

// ---- backup ------------------------------------------------------------------------

TfrmBackUpData::TfrmBackUpData(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmBackUpData";
    Caption = "数据备份";
    SetDialogTitle("数据备份");
    Label1 = MakeLabel(this, MainPanle, "Label1", "请选择备份方式", 20, 10);
    Label2 = MakeLabel(this, MainPanle, "Label2", "数据备份将把当前账套的数据备份下来，放在云杉服务器", 20, 35, 380);
    Label3 = MakeLabel(this, MainPanle, "Label3", "上的云杉目录下的BACKUP目录下.", 20, 55, 380);
    Label4 = MakeLabel(this, MainPanle, "Label4", "数据备份文件名", 20, 90, 100);
    Edit1 = Make<TEdit>(this, MainPanle, "Edit1", 125, 87, 200, 21);
    btnHelp = MakeBtn(this, BottomPanle, "btnHelp", "帮助", 150, 8);
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 235, 8);
    btnOk->Default = true;
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 320, 8);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(420, 230);
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

void TfrmBackUpData::btnOkClick(TObject*)
{
    // The text is checked as typed, without trimming; a space anywhere is refused because only
    // letters and digits pass.
    const std::string name = Edit1->Text;
    const std::string refusal = CheckBackupName(name);
    if (!refusal.empty()) {
        info(refusal);
        return;
    }
    int result = 0;
    {
        TNormalCursor normal;
        Screen->Cursor = crHourGlass;
        result = CallBackUpDataBase(CurrentZtName, name);
    }
    info(BackupResultMessage(result));
    // After a failure the dialog stays open, so another name can be tried.
    if (result >= 0)
        ModalResult = mrOk;
}

void OpenBackUpData()
{
    auto dlg = std::make_unique<TfrmBackUpData>(nullptr);
    dlg->ShowModal();
}

// ---- restore ---------------------------------------------------------------------------

TfrmResToreBak::TfrmResToreBak(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmResToreBak";
    Caption = "数据恢复";
    SetDialogTitle("数据恢复");
    Label1 = MakeLabel(this, MainPanle, "Label1", "数据恢复将会把当前账套中的数据全部清空，系统回复到数据备份时的状态，", 10,
                       8, 560);
    Label2 = MakeLabel(this, MainPanle, "Label2", "请一定要仔细！", 10, 28);
    Label3 = MakeLabel(this, MainPanle, "Label3", "请选择或输入要恢复的备份数据:", 10, 53);
    Edit1 = Make<TEdit>(this, MainPanle, "Edit1", 220, 50, 200, 21);
    GrdMain = Make<TStringKarstGrid>(this, MainPanle, "GrdMain", 10, 80, 560, 200);
    GrdMain->ColCount = 5;
    // One heading row and one data row, which stays blank while the list is empty.
    GrdMain->RowCount = 2;
    GrdMain->FixedRows = 1;
    GrdMain->FixedCols = 1;
    GrdMain->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    const int widths[] = {40, 120, 120, 100, 150};
    for (int c = 0; c < 5; ++c) {
        GrdMain->Cells(c, 0) = BackupTitles[c];
        GrdMain->SetColWidths(c, widths[c]);
    }
    btnHelp = MakeBtn(this, BottomPanle, "btnHelp", "帮助", 240, 8);
    btnDelete = MakeBtn(this, BottomPanle, "btnDelete", "删除", 325, 8);
    btnRestore = MakeBtn(this, BottomPanle, "btnRestore", "恢复", 410, 8);
    btnExit = MakeBtn(this, BottomPanle, "btnExit", "退出", 495, 8);
    btnExit->ModalResult = mrCancel;
    btnExit->Cancel = true;
    SetClientSize(580, 380);
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnRestore->OnClick = [this](TObject* s) { btnRestoreClick(s); };
    btnDelete->OnClick = [this](TObject* s) { btnDeleteClick(s); };
    GrdMain->OnClick = [this](TObject*) { SelectRow(GrdMain->Row); };
}

// A missing column, an index outside the list and a null value all give an empty text, so callers
// need no checks of their own.
std::string TfrmResToreBak::cell(int index, const char* column) const
{
    const int c = Backups.IndexOfColumn(column);
    if (c < 0 || index < 0 || index >= Backups.RowCount())
        return {};
    const Variant& v = Backups.Rows[static_cast<std::size_t>(index)][static_cast<std::size_t>(c)];
    return v.isEmptyOrNull() ? std::string() : v.toString();
}

void TfrmResToreBak::LoadList()
{
    const int n = CallDisplayBackUp(Backups);
    // An empty list clears the grid as well, so a deleted last backup does
    // not stay on show.
    if (n <= 0)
        Backups.Rows.clear();
    const int rows = Backups.RowCount();
    // Never below 2, so that a row remains under the heading: no backups give 2 rows, three
    // backups give 4.
    GrdMain->RowCount = std::max(2, rows + 1);
    // Row 1 is the only data row that outlives an empty list, so it is blanked before filling.
    for (int c = 0; c < 5; ++c)
        GrdMain->Cells(c, 1) = "";
    for (int r = 0; r < rows; ++r) {
        // Packet row r stands in grid row r + 1, because grid row 0 holds the titles.
        GrdMain->Cells(0, r + 1) = std::to_string(r + 1);
        for (int c = 1; c < 5; ++c)
            GrdMain->Cells(c, r + 1) = cell(r, BackupColumns[c]);
    }
}

void TfrmResToreBak::SelectRow(int row)
{
    // Row 0 is the heading. An empty name, as in the blank row of an empty list, leaves the typed
    // text alone.
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const std::string name = GrdMain->Cells(4, row);
    if (!name.empty())
        Edit1->Text = name;
}

// Searches by name, not by the selected grid row, since the name may have been typed. The
// comparison is exact, including case, and the first match counts.
int TfrmResToreBak::findBackup(const std::string& name) const
{
    for (int i = 0; i < Backups.RowCount(); ++i)
        if (cell(i, "BACKUPNAME") == name)
            return i;
    return -1;
}

void TfrmResToreBak::btnRestoreClick(TObject*)
{
    const std::string name = Edit1->Text;
    if (Trim(name).empty()) {
        tip("请选择或录入备份数据。");
        return;
    }
    if (tip("请确定是否要恢复数据？", MB_OKCANCEL) != IDOK)
        return;
    // Only a backup of the open account set goes back into it; the list
    // holds the backups of every account set of the server.
    const int i = findBackup(name);
    const std::string backupDb = i >= 0 ? cell(i, "DATABASENAME") : std::string();
    const std::string backupZt = i >= 0 ? cell(i, "ZTNAME") : std::string();
    // A name that is not in the list leaves backupDb empty and skips this refusal; the server's
    // answer then decides. Database names are compared without regard to case. The message falls
    // back to the database name when the list has no account-set name.
    if (!backupDb.empty() && !SameText(backupDb, CurrentDBName)) {
        tip(OtherAccountSetMessage(name, backupZt.empty() ? backupDb : backupZt, CurrentZtName));
        return;
    }
    int result = 0;
    {
        TNormalCursor normal;
        Screen->Cursor = crHourGlass;
        try {
            result = CallRestoreDataBase(name);
        } catch (const std::exception& e) {
            // Reset by hand because the box opens inside the block, before the destructor of
            // `normal` has run.
            Screen->Cursor = crDefault;
            tip(std::string("恢复数据时发生未知错误！\r错误信息： ") + e.what() + " ");
            return;
        }
    }
    // The server can also report a backup of another account set, by the error number 3154 in the
    // low word, for example -62382. This catches backups the list could not identify; their
    // account set is then shown as "?".
    if (result != -2 && result != -1 && result != 0 && LowWord(result) == 3154) {
        tip(OtherAccountSetMessage(name, backupZt.empty() ? "?" : backupZt, CurrentZtName));
        return;
    }
    tip(RestoreResultMessage(result, name));
    // Only 0 closes the dialog and sets Restored, which OpenResToreBak reads afterwards; any other
    // answer leaves the dialog open for another attempt.
    if (result == 0) {
        Restored = true;
        ModalResult = mrOk;
    }
}

void TfrmResToreBak::btnDeleteClick(TObject*)
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    // Takes the name from the selected grid row, not from the edit field, so a typed name is never
    // the one deleted.
    const std::string name = GrdMain->Cells(4, row);
    if (name.empty())
        return;
    if (ShowMsgDlg("是否要删除备份，删除后将不能恢复？", "提示", mkInformation, {mbYes, mbNo}) == mrNo)
        return;
    CallDeleteBackup(name);
    // Reads the list again from the server instead of removing the row locally. If the delete call
    // throws, the old list stays on show.
    LoadList();
}

void OpenResToreBak()
{
    auto dlg = std::make_unique<TfrmResToreBak>(nullptr);
    dlg->LoadList();
    dlg->ShowModal();
    // Copied out first, because the dialog is destroyed before the program is told to end.
    const bool restored = dlg->Restored;
    dlg.reset();
    // The account set has changed under the running session: it ends, and
    // nothing more is done in its name (the automatic backup of its close
    // would copy the restored set under the old session's date and write
    // that date into it).
    if (restored) {
        OperatorID.clear();
        // The hook can be replaced, even by an empty function, and calling that would throw.
        if (Hooks().EndProgram)
            Hooks().EndProgram();
    }
}

// ---- automatic backup ------------------------------------------------------------------

TFrmAutobackup::TFrmAutobackup(TComponent* AOwner) : TForm(AOwner)
{
    Name = "FrmAutobackup";
    Caption = "   ";
    BorderStyle = bsNone;   // no title-bar buttons
    Position = poScreenCenter;
    SetBounds(0, 0, 360, 170);
    Label1 = MakeLabel(this, nullptr, "Label1", "正在备份文件", 20, 10);
    Label2 = MakeLabel(this, nullptr, "Label2", "系统正在做自动备份，将您目前的数据压缩到", 20, 40);
    Label3 = MakeLabel(this, nullptr, "Label3", "服务器端的BACKUP目录下。", 20, 60);
    Label4 = MakeLabel(this, nullptr, "Label4", "请耐心等候!", 20, 80);
    ProgressBar1 = Make<TProgressBar>(this, nullptr, "ProgressBar1", 20, 110, 320, 18);
    ProgressBar1->Min = 0;
    ProgressBar1->Max = 100;
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    // The first tick starts the backup, so the work begins once the modal window is running and
    // not in the constructor.
    Timer1->Interval = 10;
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

void TFrmAutobackup::Timer1Timer(TObject*)
{
    ProgressBar1->Position = ProgressBar1->Position + 1;
    ProgressBar1->repaint();
    // Set before the server call, Started lets any further tick move the bar without starting a
    // second backup.
    if (Started)
        return;
    Started = true;
    const std::string name = AutoBackupName(CurrentZtName, LoginDateText, Now());
    int result = 0;
    {
        TNormalCursor normal;
        Screen->Cursor = crHourGlass;
        try {
            result = CallBackUpDataBase(CurrentZtName, name);
        } catch (const std::exception&) {
            // The window has no close button: it closes, and the backup is
            // tried again at the next close.
            result = -1;
        }
    }
    // Only 0 counts as done. BackDate then gets the book-keeping date, not the clock's date,
    // because AutoBackupDue compares it with LoginDateText. After any failure the old date stays,
    // so the backup remains due.
    Succeeded = result == 0;
    if (result == -2)
        ShowMsgDlg("请设置数据库连接参数为<SQL SERVER身份验证>，目前系统不支持<Windows身份验证>下的自动备份。", "提示",
                   mkInformation, {mbOK});
    else if (result == 0)
        SetSystemData("BackDate", LoginDateText);
    // Stopped before closing, so no further tick is raised for a window that is going away.
    Timer1->Enabled = false;
    Close();
}

// True when no backup was due or the backup succeeded, false when it was due and failed. An empty
// BackDate makes it due at once.
bool AutoBackupOnExit()
{
    std::string backDate, backDays;
    GetSystemData("BackDate", backDate);
    GetSystemData("BackDays", backDays);
    if (!AutoBackupDue(backDate, backDays, LoginDateText))
        return true;
    auto form = std::make_unique<TFrmAutobackup>(nullptr);
    FrmAutobackup = form.get();
    form->ShowModal();
    const bool ok = form->Succeeded;
    // Cleared before the form is destroyed, so the global never points to a freed window.
    FrmAutobackup = nullptr;
    form.reset();
    Screen->Cursor = crDefault;
    return ok;
}
