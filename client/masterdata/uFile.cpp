/*
 * Lists, adds, deletes, exports and opens the files attached to one record, which is identified by
 * its table name and id. OpenAttachments fills the list and shows it; the buttons act on the
 * selected row through its Rec key, and the content is fetched by ReadFile only when a file is
 * exported or opened. Adding goes through a second dialog, whose SaveFile checks the chosen file
 * and inserts it as a row. Opening writes a copy into a temporary folder, unless RunsProgram
 * rejects the file, and hands that copy to the desktop.
 */
#include "uFile.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "LiteralCaption.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/FileIO.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Largest attachment in bytes (the server refuses larger ones as well).
constexpr std::uintmax_t FileAttachmentLimit = 2097152;

void fileInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

std::string fileDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

// Returns the quoted text as a value so that it can be joined straight into a statement. Strings
// placed in the SQL of LoadList go through here.
std::string fileSqlText(const std::string& s)
{
    std::string q;
    QuotedSQL(s, q);
    return q;
}

// The table name doubles as the Kind value of the attachment rows, so changing it would cut off
// files already stored under it.
struct FileOwnerText {
    const char* table;
    const char* title;
    const char* label;
};

const FileOwnerText FileOwnerTexts[] = {
    {"d_Employee", "职员附件", "职员"},
    {"d_Supplier", "供应商附件", "供应商"},
    {"d_Client", "客户附件", "客户"},
    {"d_Department", "部门附件", "部门"},
};

// Compares the exact spelling and returns null for an unknown table, which callers must test.
const FileOwnerText* fileOwnerOf(const std::string& table)
{
    for (const auto& o : FileOwnerTexts)
        if (table == o.table)
            return &o;
    return nullptr;
}

// Buttons are 70 wide, so the list's positions 10, 85, 160 and so on leave gaps of 5.
TSBitbtn* fileButton(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 10, 70, 25);
    return b;
}

// The result keeps its dot and starts at the last one: "a.tar.gz" gives ".gz", and a name without
// a dot gives an empty string.
std::string fileExtensionOf(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

namespace karst::masterdata::Internal {

// The qualified name is needed to reach the two-argument function; an unqualified call would find
// only this wrapper.
std::string BareFileName(const std::string& stored) { return karst::BareFileName(stored, "附件"); }

// Tests the name first and then the leading bytes; either one is enough. Lowercasing makes
// "Setup.EXE" match ".exe", and only the last extension counts, so "list.pdf.exe" matches too.
bool RunsProgram(const std::string& fileName, const Bytes& data)
{
    static const char* const programs[] = {
        ".exe", ".com", ".bat", ".cmd", ".msi", ".msp", ".scr", ".pif", ".cpl", ".dll", ".vbs", ".vbe",
        ".js", ".jse", ".wsf", ".wsh", ".ps1", ".psm1", ".hta", ".lnk", ".reg", ".jar", ".sh", ".bash",
        ".zsh", ".csh", ".ksh", ".run", ".bin", ".out", ".elf", ".so", ".py", ".pl", ".rb", ".php",
        ".desktop", ".appimage", ".command", ".app", ".deb", ".rpm", ".url", ".scf", ".inf", ".gadget",
    };
    const std::string ext = LowerCase(fileExtensionOf(fileName));
    for (const char* p : programs)
        if (ext == p)
            return true;
    // Programs and scripts named as something else.
    if (data.size() >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F')
        return true;
    // Two bytes decide here, so a plain text that happens to begin with "MZ" is refused as well.
    // The size tests keep short or empty content from being read past its end.
    if (data.size() >= 2 && ((data[0] == 'M' && data[1] == 'Z') || (data[0] == '#' && data[1] == '!')))
        return true;
    return false;
}

// The folder is made on the first call and reused for the rest of the run. A failure is remembered
// too: later calls return the same empty string without trying again.
std::string AttachmentTempFolder()
{
    static const std::string folder = [] {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // then holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "karst-attach-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        chmod(pattern.c_str(), 0700);
        return pattern;
    }();
    return folder;
}

} // namespace karst::masterdata::Internal

using namespace karst::masterdata::Internal;

// ---- the list --------------------------------------------------------------------------------

Tfrmfile::Tfrmfile(TComponent* AOwner, const std::string& ownerTable, const std::string& ownerId,
                   const std::string& shownName)
    : TfrmDialogParent(AOwner), OwnerId(ownerId), OwnerTable(ownerTable), ShownName(shownName)
{
    Name = "frmfile";
    SetClientSize(560, 360);
    SLabelLabel2 = new TLabel(this);
    SLabelLabel2->Name = "SLabelLabel2";
    SLabelLabel2->Parent = MainPanle;
    SLabelLabel2->Align = alTop;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    // Created without an owner, unlike the controls around it, so the destructor has to delete it.
    SClientDataSet1 = new TSClientDataSet();
    dlgSave = new TSaveDialog(this);
    btnAdd = fileButton(this, "btnAdd", "添加", 10);
    btnDel = fileButton(this, "btnDel", "删除", 85);
    btnExport = fileButton(this, "btnExport", "导出...", 160);
    btnOpen = fileButton(this, "btnOpen", "打开", 235);
    SBitbtn5 = fileButton(this, "SBitbtn5", "退出", 310);
    btnAdd->OnClick = [this](TObject*) { AddClick(); };
    btnDel->OnClick = [this](TObject*) { DeleteClick(); };
    btnExport->OnClick = [this](TObject*) { ExportClick(); };
    btnOpen->OnClick = [this](TObject*) { OpenClick(); };
    SBitbtn5->Cancel = true;
    SBitbtn5->OnClick = [this](TObject*) { ModalResult = mrCancel; };

    TColumns& c = *GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    c.AddColumn("Topic", "主题", colkind::Text, -1, 0, true);
    c.AddColumn("FileName1", "文件名", colkind::Text, -1, 0, true);
    c.AddColumn("Memo", "备注", colkind::Text, -1, 0, true);
    // This column carries the row key that SelectedRec reads by name. It must stay in the grid and
    // in the select of LoadList, or export, open and delete would find no key.
    c.AddColumn("Rec", "Rec", colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    // For a table not in FileOwnerTexts the title and the label are left unset.
    if (const FileOwnerText* o = fileOwnerOf(OwnerTable)) {
        SetDialogTitle(o->title);
        SLabelLabel2->Caption = LiteralCaption(std::string(o->label) + " : " + ShownName);
    }
}

Tfrmfile::~Tfrmfile() { delete SClientDataSet1; }

// Both conditions are needed: Id names the owner within its table, and Kind says which table that
// is. SaveFile writes the same pair.
void Tfrmfile::LoadList()
{
    // The list shows names only; the bytes stay on the server.
    DmOpenSQL("select Rec, Id, Kind, Topic, Memo, FileName1 from  d_File  where  Id=" + fileSqlText(OwnerId) +
                  "  and Kind=" + fileSqlText(OwnerTable),
              SClientDataSet1);
    GrdMain->LoadFromDataSet(SClientDataSet1);
}

// A row below 1 or a cell that is not a number yields 0, which the click handlers take as nothing
// selected.
long long Tfrmfile::SelectedRec() const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return 0;
    return StrToInt64Def(Trim(GrdMain->GetCellByName("Rec", row)), 0);
}

// When no row comes back, data and fileName are left untouched and the result is false, so callers
// must test it before using them.
bool Tfrmfile::ReadFile(long long rec, Bytes& data, std::string& fileName) const
{
    // The content is read through the server's procedure, which hands it
    // to the operator who may read it.
    TSClientDataSet ds;
    DmOpenProc("d_GetFile;1", {"@Eid", "@Rec"}, {Variant(OperatorID), Variant(rec)}, &ds);
    if (ds.IsEmpty())
        return false;
    data = ds.FieldByName("File1")->AsBytes();
    fileName = ds.FieldByName("FileName1")->AsString();
    return true;
}

void Tfrmfile::AddClick()
{
    if (AddAttachment(OwnerTable, OwnerId, ""))
        LoadList();
}

void Tfrmfile::DeleteClick()
{
    const long long rec = SelectedRec();
    if (rec == 0)
        return;
    if (ShowMsgDlg("是否要删除此附件？", "", mkConfirmation, {mbYes, mbNo}) == mrNo)
        return;
    // Another workstation may have removed it meanwhile: no success then.
    const int removed = DmExecuteSQL("delete from d_file where rec=" + std::to_string(rec));
    // The list is reloaded whether or not a row was removed, so one deleted elsewhere disappears
    // from view too.
    LoadList();
    fileInfo(removed > 0 ? "删除成功！" : "此附件已不存在！");
}

// The target is asked for first, so cancelling the save dialog costs no transfer of the content.
void Tfrmfile::ExportClick()
{
    const long long rec = SelectedRec();
    if (rec == 0)
        return;
    const std::string name = BareFileName(GrdMain->GetCellByName("FileName1", GrdMain->Row));
    const std::string ext = fileExtensionOf(name);
    dlgSave->FileName = name;
    // For "plan.doc" this gives "*.doc|*.doc"; a name without an extension gives "*|*".
    dlgSave->Filter = "*" + ext + "|*" + ext;
    dlgSave->InitialDir = fileDocumentsFolder();
    if (!dlgSave->Execute())
        return;
    Bytes data;
    std::string stored;
    // Another workstation may have removed it meanwhile.
    if (!ReadFile(rec, data, stored)) {
        fileInfo("此附件已不存在！");
        return;
    }
    std::ofstream out(dlgSave->FileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // Tested after close, because buffered bytes may reach the disk only then and a full disk
    // would show up late. A failed open or write leaves the stream in the same failed state.
    if (!out) {
        fileInfo("导出失败！");
        return;
    }
    fileInfo("导出成功！");
}

// The name is reduced to its bare form before it is judged and joined to the folder, so the check
// and the written path use the same name.
void Tfrmfile::OpenClick()
{
    const long long rec = SelectedRec();
    if (rec == 0)
        return;
    Bytes data;
    std::string stored;
    if (!ReadFile(rec, data, stored)) {
        fileInfo("此附件已不存在！");
        return;
    }
    const std::string name = BareFileName(stored);
    // Files that would run a program are never started from here.
    if (RunsProgram(name, data)) {
        fileInfo("此类附件不能直接打开，请导出后查看！");
        return;
    }
    const std::string folder = AttachmentTempFolder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + name;
    bool written = false;
    {
        // The stream is closed before its state is read and before another program is given the
        // path. Opening the same name again overwrites the earlier copy.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        written = static_cast<bool>(out);
    }
    chmod(path.c_str(), 0600);
    // A file that could not be written (a name too long for the disk, a
    // full disk) is not handed on half written, and one that no program
    // of the desktop opens is not left looking as if nothing was asked.
    if (!written || !karst::ui::OpenDocument(path))
        fileInfo("无法打开此附件，请导出后查看！");
}

// Mode 'R' disables adding and deleting; export and open still work. The list is loaded before the
// modal loop starts, so the window appears already filled.
void OpenAttachments(const std::string& ownerTable, const std::string& ownerId, const std::string& shownName,
                     char mode)
{
    Tfrmfile f(nullptr, ownerTable, ownerId, shownName);
    f.LoadList();
    if (mode == 'R') {
        f.btnAdd->Enabled = false;
        f.btnDel->Enabled = false;
    }
    f.ShowModal();
}

// ---- the add dialog -------------------------------------------------------------------------

TfrmAddInfoE::TfrmAddInfoE(TComponent* AOwner, const std::string& ownerTable, const std::string& ownerId)
    : TfrmDialogParent(AOwner), OwnerId(ownerId), OwnerTable(ownerTable)
{
    Name = "frmAddInfoE";
    SetClientSize(440, 300);
    SetDialogTitle("附件");
    auto label = [this](const char* caption, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = caption;
        l->SetBounds(12, top + 3, 40, 15);
    };
    label("主题", 10);
    edtTopic = new TEdit(this);
    edtTopic->Name = "edtTopic";
    edtTopic->Parent = MainPanle;
    edtTopic->MaxLength = 256;
    edtTopic->SetBounds(56, 10, 220, 21);
    label("备注", 40);
    edtMemo = new TEdit(this);
    edtMemo->Name = "edtMemo";
    edtMemo->Parent = MainPanle;
    edtMemo->SetBounds(56, 40, 220, 21);
    edtAddfile = new TSLabelBtnEdit(this);
    edtAddfile->Name = "edtAddfile";
    edtAddfile->Parent = MainPanle;
    edtAddfile->Caption = "文件";
    edtAddfile->RunSelectBasic = false;
    edtAddfile->SetBounds(56, 70, 220, 21);
    edtAddfile->OnBtnClick = [this](TObject*) { FileButtonClick(); };
    imgPreShow = new TImage(this);
    imgPreShow->Name = "imgPreShow";
    imgPreShow->Parent = MainPanle;
    imgPreShow->Stretch = true;
    imgPreShow->SetBounds(290, 10, 130, 130);
    dlgOpen1 = new TOpenDialog(this);
    dlgOpen1->Options = ofReadOnly | ofPathMustExist | ofFileMustExist;
    SBitbtn1 = fileButton(this, "SBitbtn1", "确定", 200);
    SBitbtn2 = fileButton(this, "SBitbtn2", "取消", 280);
    SBitbtn2->Cancel = true;
    // The dialog closes with mrOk only after SaveFile succeeds; after a failed check it stays open
    // with the input kept.
    SBitbtn1->OnClick = [this](TObject*) {
        if (SaveFile())
            ModalResult = mrOk;
    };
    SBitbtn2->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmAddInfoE::FileButtonClick()
{
    dlgOpen1->Filter = "所有支持类型(*.txt,*.doc,*.xls,*.bmp,*.jpg,*.jpeg)|*.txt;*.doc;*.xls;*.jpg;*.jpeg;*.bmp|"
                       "图片(*.bmp,*.jpg,*.jpeg)|*.bmp;*.jpg;*.jpeg|word文档(*.doc)|*.doc|Excel文档(*.xls)|*.xls";
    dlgOpen1->InitialDir = fileDocumentsFolder();
    if (!dlgOpen1->Execute())
        return;
    // Saving later reads the path from this box, not from the file dialog.
    edtAddfile->Text = dlgOpen1->FileName;
    ShowPreview(dlgOpen1->FileName);
}

// A file that is no picture, or one that fails to load, falls through to Clear, so the preview of
// an earlier choice does not remain.
void TfrmAddInfoE::ShowPreview(const std::string& path)
{
    const std::string ext = fileExtensionOf(path);
    if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg") {
        try {
            imgPreShow->Picture->LoadFromFile(path);
            return;
        } catch (const std::exception&) {
            // A picture that does not load is not previewed.
        }
    }
    imgPreShow->Picture->Clear();
}

// Checks the topic, the path and the file in that order, and stops with a message at the first
// problem. The file is read completely before the database is touched.
bool TfrmAddInfoE::SaveFile()
{
    const std::string topic = Trim(std::string(edtTopic->Text));
    const std::string path = Trim(std::string(edtAddfile->Text));
    if (topic.empty()) {
        fileInfo("主题不能为空！");
        edtTopic->SetFocus();
        return false;
    }
    if (path.empty()) {
        fileInfo("没有添加附件！请添加！");
        edtAddfile->SetFocus();
        return false;
    }
    // With an error code argument, these filesystem calls report a missing or unreadable path
    // through ec instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fileInfo("此附件不存在！");
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The limit is inclusive: 2097152 bytes pass and 2097153 are refused. ec is tested first
    // because size has no usable value after an error.
    if (ec || size > FileAttachmentLimit) {
        fileInfo(ec ? "此附件不存在！" : "附件大小超过限制！");
        return false;
    }
    Bytes data(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that shrank after its size was taken delivers fewer bytes and is refused here. An
    // empty file reads zero bytes and passes.
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
        fileInfo("此附件不存在！");
        return false;
    }
    TSClientDataSet ds;
    // The query supplies the columns for the new row; SelectedRec likewise treats a Rec of 0 as no
    // row.
    DmOpenSQL("select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
    if (ds.IsEmpty())
        ds.Append();
    else
        ds.Edit();
    ds.FieldByName("File1")->SetAsBytes(data);
    ds.FieldByName("Topic")->SetAsString(topic);
    ds.FieldByName("ID")->SetAsString(OwnerId);
    ds.FieldByName("Kind")->SetAsString(OwnerTable);
    ds.FieldByName("Memo")->SetAsString(std::string(edtMemo->Text));
    // Only the last part of the path is stored, so the folders of this workstation do not reach
    // the database.
    ds.FieldByName("FileName1")->SetAsString(BareFileName(path));
    ds.Post();
    // Post changes only the local data set; the row reaches the server here. A result other than 0
    // counts as failure and keeps the dialog open.
    if (ds.ApplyUpdates(-1) != 0) {
        fileInfo("附件保存失败！");
        return false;
    }
    fileInfo("添加成功！");
    return true;
}

// mrOk comes only from a successful SaveFile, so true tells AddClick that the list has to be
// reloaded.
bool AddAttachment(const std::string& ownerTable, const std::string& ownerId, const std::string&)
{
    TfrmAddInfoE f(nullptr, ownerTable, ownerId);
    return f.ShowModal() == mrOk;
}
