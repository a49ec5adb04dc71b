// Attachments and contact persons end to end: a file of exactly 2 MB is
// attached, exported after a sort with the right bytes, opened from a
// private folder under a bare name and deleted; the refusals of the add
// dialog and of the server; files that run programs are not opened; a
// contact is added, edited (女 kept) and deleted.
#include "BaseListFixture.h"

#include "uBaseU.h"
#include "uFile.h"
#include "uLinkMan.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace karst::uitest;
using masterdatatest::BaseListTest;

namespace {

// 2 × 1024 × 1024. The tests take this size as the largest accepted and one byte more as the
// smallest refused, so it has to change together with the limit of the dialog and of the server.
constexpr std::size_t AttachmentBytes = 2097152;

// Adds a scratch folder to the master data fixture: MakeFile writes the sources to attach, ReadAll
// compares bytes, and AddThrough queues the answers for the add dialog before a click opens it.
class FilesContactsTest : public BaseListTest {
protected:
    void SetUp() override
    {
        BaseListTest::SetUp();
        std::string t = (std::filesystem::temp_directory_path() / "karst-files-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the writable buffer of t; the finished
        // name goes into dir only once the folder exists.
        ASSERT_TRUE(mkdtemp(t.data()));
        dir = t;
    }
    void TearDown() override
    {
        std::error_code ec;
        // With an error code remove_all does not throw, so a file that cannot be removed does not
        // keep the base fixture from its own TearDown.
        std::filesystem::remove_all(dir, ec);
        BaseListTest::TearDown();
    }
    std::string MakeFile(const std::string& name, std::size_t size, unsigned char seed)
    {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        // Each byte is (i * 31 + seed) mod 256: seed 7 gives 7, 38, 69 and so on. As 31 is odd,
        // all 256 values come up before the pattern repeats, so a zero byte or line break altered
        // on the way shows. Different seeds differ from the first byte on.
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>((i * 31 + seed) & 0xFF));
        return path;
    }
    static Bytes ReadAll(const std::string& path)
    {
        // A file that cannot be opened reads as no bytes at all, so a comparison is only worth
        // something when the other side is known to have content.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The add dialog filled and confirmed (the caller queues its answer).
    void AddThrough(const std::string& topic, const std::string& path)
    {
        // The handler runs when a later click opens the dialog, after this method has returned, so
        // it holds copies of topic and path, not references.
        Modal.ExpectForm("TfrmAddInfoE", [topic, path](TForm& f) {
            auto& d = dynamic_cast<TfrmAddInfoE&>(f);
            EXPECT_EQ(std::string(f.Caption), "附件");
            d.edtTopic->Text = topic;
            d.edtAddfile->Text = path;
            Click(d.SBitbtn1);
            // A refused entry leaves ModalResult at mrNone and the dialog open; cancelling it lets
            // the test go on to report the failure instead of staying in the dialog.
            if (f.ModalResult == mrNone)
                Click(d.SBitbtn2);
        });
    }
    // Counts the files of one fixed employee, straight from the table; files of other records or
    // kinds are not seen.
    int Files() { return Scalar("select count(*) from d_File where Kind = 'd_Employee' and Id = '00001'").toInt(); }
    std::filesystem::path dir;
};

} // namespace

TEST_F(FilesContactsTest, AttachExportAfterASortOpenAndDelete)
{
    const std::string small1 = MakeFile("a.txt", 1000, 1);
    // This file is exactly at the limit and has a Chinese name, so the size check and the handling
    // of the name are both tried by the same row.
    const std::string big = MakeFile("扫描件.jpg", AttachmentBytes, 7);
    const std::string small2 = MakeFile("c.doc", 3000, 3);
    const std::string exported = (dir / "out.jpg").string();
    // Nothing in here runs until OpenAttachments below shows the window. The same holds inside:
    // each dialog or message has to be queued before the click that brings it up, because the
    // click does not return until it is answered.
    Modal.ExpectForm("Tfrmfile", [&](TForm& f) {
        auto& list = dynamic_cast<Tfrmfile&>(f);
        EXPECT_EQ(std::string(f.Caption), "职员附件");
        EXPECT_EQ(std::string(list.SLabelLabel2->Caption), "职员 : 张伟");
        AddThrough("合同一", small1);
        ExpectMsg("添加成功！");
        Click(list.btnAdd);
        AddThrough("合同二", big);
        ExpectMsg("添加成功！");
        Click(list.btnAdd);
        AddThrough("合同三", small2);
        ExpectMsg("添加成功！");
        Click(list.btnAdd);
        ASSERT_EQ(DataRows(list.GrdMain), 0);   // the list carries no ID column
        // The title row plus three files.
        ASSERT_EQ(list.GrdMain->RowCount, 4);
        // The list never holds the files' bytes.
        EXPECT_EQ(list.SClientDataSet1->FindField("File1"), nullptr);

        // Sorted by topic, descending (GBK order): the big one moves from
        // the second row to the last.
        EXPECT_EQ(Cell(list.GrdMain, "Topic", 2), "合同二");
        list.GrdMain->Sort(list.GrdMain->Columns->ColumnIndex("Topic"), 1, 1);
        // In GBK 二 is B6FE, 三 is C8FD and 一 is D2BB, so descending order is 一, 三, 二. By Unicode
        // value 二 would be the greatest and come first, so this row also tells the two orders
        // apart.
        EXPECT_EQ(Cell(list.GrdMain, "Topic", 3), "合同二");
        SelectRow(list.GrdMain, "Topic", "合同二");
        Modal.ExpectFileDialog(exported);
        ExpectMsg("导出成功！");
        Click(list.btnExport);
        // The third row in the order of adding is c.doc with 3000 bytes. An export that took the
        // grid's row number as a place in the unsorted data would write that file here.
        EXPECT_EQ(ReadAll(exported), ReadAll(big));

        SelectRow(list.GrdMain, "Topic", "合同二");
        Click(list.btnOpen);
        ASSERT_EQ(Modal.OpenedDocuments().size(), 1u);
        const std::string opened = Modal.OpenedDocuments()[0];
        EXPECT_EQ(std::filesystem::path(opened).filename().string(), "扫描件.jpg");
        EXPECT_EQ(ReadAll(opened), ReadAll(big));
        struct stat st {};
        ASSERT_EQ(stat(opened.c_str(), &st), 0);
        // The mask drops the file type bits of st_mode. What remains must be read and write for
        // the owner alone, and below, for the folder, owner access alone, so other users of the
        // machine cannot read the copy.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(std::filesystem::path(opened).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        SelectRow(list.GrdMain, "Topic", "合同二");
        ExpectMsgDlg("是否要删除此附件？", "Yes");
        ExpectMsg("删除成功！");
        Click(list.btnDel);
        EXPECT_EQ(list.GrdMain->RowCount, 3);
        EXPECT_EQ(RowOf(list.GrdMain, "Topic", "合同二"), -1);
        // Closing the window ends its modal run; only then does OpenAttachments return.
        Click(list.SBitbtn5);
    });
    OpenAttachments("d_Employee", "00001", "张伟", 'E');
    Modal.Verify();
    // Three were added and one deleted.
    EXPECT_EQ(Files(), 2);
    // Asked without Kind and Id, so the deleted file may not remain under some other record
    // either.
    EXPECT_EQ(Scalar("select count(*) from d_File where Topic = '合同二'").toInt(), 0);
}

TEST_F(FilesContactsTest, TheAddDialogRefusesAndWritesNothing)
{
    const std::string tooBig = MakeFile("big.bin", AttachmentBytes + 1, 5);
    const std::string fine = MakeFile("ok.txt", 10, 5);
    struct Case {
        std::string topic, path, message;
    };
    // Each row has one fault only: the first two pair a bad topic with a good file, the others a
    // good topic with a bad path. A topic of blanks counts as empty, and a folder is refused with
    // the same message as a missing file.
    const std::vector<Case> cases{
        {"", fine, "主题不能为空！"},
        {"   ", fine, "主题不能为空！"},
        {"说明", "", "没有添加附件！请添加！"},
        {"说明", (dir / "missing.txt").string(), "此附件不存在！"},
        {"说明", dir.string(), "此附件不存在！"},
        {"说明", tooBig, "附件大小超过限制！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " " + c.path);
        Modal.ExpectForm("TfrmAddInfoE", [&](TForm& f) {
            auto& d = dynamic_cast<TfrmAddInfoE&>(f);
            d.edtTopic->Text = c.topic;
            d.edtAddfile->Text = c.path;
            ExpectMsg(c.message);
            Click(d.SBitbtn1);
            EXPECT_EQ(f.ModalResult, mrNone);   // the dialog stays open
            // The refusal left the dialog open, so it is cancelled here; AddAttachment then
            // returns false.
            Click(d.SBitbtn2);
        });
        EXPECT_FALSE(AddAttachment("d_Employee", "00001", ""));
        Modal.Verify();
    }
    EXPECT_EQ(Files(), 0);
}

TEST_F(FilesContactsTest, TheServerRefusesFilesOverTheLimit)
{
    // The rows go through a data set and not through the add dialog, so its size check plays no
    // part: 2097152 bytes must be stored and 2097153 refused by the server.
    for (std::size_t size : {AttachmentBytes, AttachmentBytes + 1}) {
        SCOPED_TRACE(size);
        TSClientDataSet ds;
        // The query is there for its columns: the row to store is appended to the result, and Post
        // keeps it on the client until ApplyUpdates sends it.
        DmOpenSQL("select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
        ds.Append();
        ds.FieldByName("File1")->SetAsBytes(Bytes(size, 0x41));
        ds.FieldByName("Topic")->SetAsString("直接写入");
        ds.FieldByName("ID")->SetAsString("00002");
        ds.FieldByName("Kind")->SetAsString("d_Department");
        ds.FieldByName("FileName1")->SetAsString("a.bin");
        ds.FieldByName("Memo")->SetAsString("");
        ds.Post();
        // An accepted row gives an error count of 0, while a refused one raises an exception, so
        // the two sizes need different checks.
        if (size <= AttachmentBytes)
            EXPECT_EQ(ds.ApplyUpdates(-1), 0);
        else
            EXPECT_ANY_THROW(ds.ApplyUpdates(-1));
    }
    EXPECT_EQ(Scalar("select count(*) from d_File where Kind = 'd_Department'").toInt(), 1);
    // SQLite counts a blob's length in bytes, so this shows that the accepted file was stored
    // whole and that nothing longer got in.
    EXPECT_EQ(Scalar("select max(length(File1)) from d_File").toInt64(), static_cast<long long>(AttachmentBytes));
}

TEST_F(FilesContactsTest, OpenWritesABareNameAndNeverStartsPrograms)
{
    struct Case {
        std::string stored;
        std::string content;
        std::string opensAs;   // empty: refused
    };
    const std::vector<Case> cases{
        {"../../x", "plain", "x"},
        {"..\\..\\evil.txt", "plain", "evil.txt"},
        {"/etc/passwd", "plain", "passwd"},
        {"..", "plain", "附件"},
        {"setup.exe", "MZ..", ""},
        {"run.sh", "echo", ""},
        {"photo.jpg", "#!/bin/sh\n", ""},
        {"report.pdf", std::string("\x7f") + "ELF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Leaves the case's file as the only one, so that row 1 of the list is the row under test.
        Exec("delete from d_File");
        {
            // Written as another program might have written it.
            TSClientDataSet ds;
            DmOpenSQL("select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
            ds.Append();
            ds.FieldByName("File1")->SetAsBytes(Bytes(c.content.begin(), c.content.end()));
            ds.FieldByName("Topic")->SetAsString("t");
            // Id and Kind have to agree with the OpenAttachments call further down, or the list
            // would come up without this file.
            ds.FieldByName("ID")->SetAsString("00001");
            ds.FieldByName("Kind")->SetAsString("d_Client");
            ds.FieldByName("Memo")->SetAsString("");
            ds.FieldByName("FileName1")->SetAsString(c.stored);
            ds.Post();
            // The server takes even these names and contents, so the protection checked here has
            // to come from the client when it opens the file.
            ASSERT_EQ(ds.ApplyUpdates(-1), 0);
        }
        // Clears what the previous case left, so that the count of opened documents is for this
        // case alone.
        Modal.Reset();
        Modal.ExpectForm("Tfrmfile", [&](TForm& f) {
            auto& list = dynamic_cast<Tfrmfile&>(f);
            // View mode: no adding or deleting, opening still works.
            EXPECT_FALSE(list.btnAdd->Enabled);
            EXPECT_FALSE(list.btnDel->Enabled);
            EXPECT_TRUE(list.btnOpen->Enabled);
            list.GrdMain->Row = 1;
            if (c.opensAs.empty())
                ExpectMsg("此类附件不能直接打开");
            Click(list.btnOpen);
            Click(list.SBitbtn5);
        });
        OpenAttachments("d_Client", "00001", "客户一", 'R');
        Modal.Verify();
        if (c.opensAs.empty()) {
            EXPECT_TRUE(Modal.OpenedDocuments().empty());
            continue;
        }
        ASSERT_EQ(Modal.OpenedDocuments().size(), 1u);
        const std::filesystem::path opened = Modal.OpenedDocuments()[0];
        EXPECT_EQ(opened.filename().string(), c.opensAs);
        // The folder is compared as well as the name: a stored path that climbed out of it could
        // still end in the expected file name.
        EXPECT_EQ(opened.parent_path().string(), karst::masterdata::Internal::AttachmentTempFolder());
        std::ifstream in(opened, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
    }
}

TEST_F(FilesContactsTest, ContactIsAddedEditedKeepingFemaleAndDeleted)
{
    Modal.ExpectForm("TfrmLinkMan", [this](TForm& f) {
        auto& list = dynamic_cast<TfrmLinkMan&>(f);
        EXPECT_EQ(std::string(f.Caption), "供应商联系人");
        EXPECT_EQ(std::string(list.SLabelLabel1->Caption), "供应商 : 华东电子科技有限公司");

        // A blank name is refused before the server is asked.
        Modal.ExpectForm("TfrmAddLinkMan", [this](TForm& d) {
            auto& dlg = dynamic_cast<TfrmAddLinkMan&>(d);
            // Place 0 is 男 and place 1 is 女, and the table stores the same numbers as text; a new
            // contact starts at 0.
            EXPECT_EQ(dlg.CbSex->ItemIndex, 0);
            ExpectMsg("姓名不能为空！");
            Click(dlg.btnOk);
            Click(dlg.btnCancel);
        });
        Click(list.btnAdd);

        Modal.ExpectForm("TfrmAddLinkMan", [this](TForm& d) {
            auto& dlg = dynamic_cast<TfrmAddLinkMan&>(d);
            EXPECT_EQ(std::string(d.Caption), "联系人");
            dlg.edtFullName->Text = "王敏";
            dlg.CbSex->ItemIndex = 1;
            dlg.edtBirthday->Date = double(EncodeDate(1985, 7, 9));
            dlg.edtVisitDate->Text = "每周二下午";
            dlg.edtPhone->Text = "021-5555";
            ExpectMsg("添加成功！");
            Click(dlg.btnOk);
        });
        Click(list.btnAdd);
        // The three l in FulllName are how the column is really spelled, as is brithday further
        // down; correcting them here would break the lookups.
        ASSERT_EQ(RowOf(list.GrdMain, "FulllName", "王敏"), 1);
        EXPECT_EQ(Cell(list.GrdMain, "KindName", 1), "女");

        list.GrdMain->Row = 1;
        Modal.ExpectForm("TfrmAddLinkMan", [this](TForm& d) {
            auto& dlg = dynamic_cast<TfrmAddLinkMan&>(d);
            EXPECT_EQ(std::string(dlg.edtFullName->Text), "王敏");
            // The dialog has to take the sex from the stored row. If it started at 0 as for a new
            // contact, saving only a changed phone would turn 女 into 男.
            EXPECT_EQ(dlg.CbSex->ItemIndex, 1);
            EXPECT_EQ(std::string(dlg.edtVisitDate->Text), "每周二下午");
            EXPECT_EQ(FormatDateTime("yyyy-mm-dd", TDateTime(dlg.edtBirthday->Date)), "1985-07-09");
            dlg.edtPhone->Text = "021-6666";
            ExpectMsg("修改成功！");
            Click(dlg.btnOk);
        });
        Click(list.btnEdit);
        EXPECT_EQ(Cell(list.GrdMain, "Phone", 1), "021-6666");
        EXPECT_EQ(Cell(list.GrdMain, "KindName", 1), "女");
        // The grid shows a text made from the code, so the stored code is checked too.
        EXPECT_EQ(Scalar("select sex from d_LinkMan where FulllName = '王敏'").toString(), "1");
        EXPECT_EQ(Scalar("select brithday from d_LinkMan where FulllName = '王敏'").toString(), "1985-07-09");

        list.GrdMain->Row = 1;
        ExpectMsgDlg("是否要删除此联系人？", "Yes");
        ExpectMsg("删除成功！");
        Click(list.btnDel);
        EXPECT_EQ(RowOf(list.GrdMain, "FulllName", "王敏"), -1);
        Click(list.btnClose);
    });
    OpenContacts("d_Supplier", "0000100001", "华东电子科技有限公司", 'E');
    Modal.Verify();
    // Counts every contact of the set, so this holds only as long as the account set comes without
    // contacts of its own.
    EXPECT_EQ(Scalar("select count(*) from d_LinkMan").toInt(), 0);

    // In view mode the list only shows.
    Exec("insert into d_LinkMan (Uid, FulllName, sex) values ('0000200001', '赵强', '0')");
    Modal.ExpectForm("TfrmLinkMan", [](TForm& f) {
        auto& list = dynamic_cast<TfrmLinkMan&>(f);
        EXPECT_EQ(std::string(f.Caption), "客户联系人");
        EXPECT_EQ(Cell(list.GrdMain, "KindName", 1), "男");
        EXPECT_FALSE(list.btnAdd->Enabled);
        EXPECT_FALSE(list.btnEdit->Enabled);
        EXPECT_FALSE(list.btnDel->Enabled);
        list.GrdMain->Row = 1;
        // The handler is called directly with a contact selected, and no edit dialog is queued for
        // it, so one that opened would have no answer waiting.
        list.GrdMain->OnDblClick(list.GrdMain);   // nothing opens
        Click(list.btnClose);
    });
    OpenContacts("d_Client", "0000200001", "明远贸易有限公司", 'R');
    Modal.Verify();
}

TEST_F(FilesContactsTest, TheSupplierDialogOpensItsContactsAndFiles)
{
    // Contacts are tied to their owner by Uid, so this has to be the id of the supplier opened
    // below.
    Exec("insert into d_LinkMan (Uid, FulllName, sex) values ('0000100001', '周洁', '1')");
    Modal.ExpectForm("TfrmBaseU", [this](TForm& f) {
        auto& dlg = dynamic_cast<TfrmBaseU&>(f);
        // The answers for the two inner windows are queued while the supplier dialog is up, each
        // just before the button that opens it, since those clicks block in the same way as the
        // outer call.
        Modal.ExpectForm("TfrmLinkMan", [](TForm& l) {
            auto& list = dynamic_cast<TfrmLinkMan&>(l);
            EXPECT_EQ(std::string(list.SLabelLabel1->Caption), "供应商 : 华东电子科技有限公司");
            EXPECT_EQ(Cell(list.GrdMain, "FulllName", 1), "周洁");
            EXPECT_EQ(Cell(list.GrdMain, "KindName", 1), "女");
            EXPECT_TRUE(list.btnAdd->Enabled);
            Click(list.btnClose);
        });
        Click(dlg.btnLinkMan);
        Modal.ExpectForm("Tfrmfile", [](TForm& l) {
            auto& list = dynamic_cast<Tfrmfile&>(l);
            EXPECT_EQ(std::string(l.Caption), "供应商附件");
            EXPECT_EQ(std::string(list.SLabelLabel2->Caption), "供应商 : 华东电子科技有限公司");
            Click(list.SBitbtn5);
        });
        Click(dlg.btnAnnex);
        Click(dlg.edtCanCle);
    });
    OpenBaseU("0000100001", "00001", 'E');
    Modal.Verify();
}

TEST_F(FilesContactsTest, DeletingWhatAnotherWorkstationRemovedIsNotReportedAsDone)
{
    Exec("insert into d_LinkMan (Uid, FulllName, sex) values ('0000200001', '赵强', '0')");
    Modal.ExpectForm("TfrmLinkMan", [this](TForm& f) {
        auto& list = dynamic_cast<TfrmLinkMan&>(f);
        // Removes the row behind the open list. The grid still shows it, so the user can still
        // choose it and confirm the deletion.
        Exec("delete from d_LinkMan");
        list.GrdMain->Row = 1;
        ExpectMsgDlg("是否要删除此联系人？", "Yes");
        ExpectMsg("此联系人已不存在！");
        Click(list.btnDel);
        // The refusal must also refresh the list; otherwise the vanished contact would stay there
        // to be chosen again.
        EXPECT_EQ(RowOf(list.GrdMain, "FulllName", "赵强"), -1);
        Click(list.btnClose);
    });
    OpenContacts("d_Client", "0000200001", "明远贸易有限公司", 'E');
    Modal.Verify();

    const std::string path = MakeFile("n.txt", 100, 9);
    Modal.ExpectForm("Tfrmfile", [&](TForm& f) {
        auto& list = dynamic_cast<Tfrmfile&>(f);
        AddThrough("说明书", path);
        ExpectMsg("添加成功！");
        Click(list.btnAdd);
        Exec("delete from d_File");
        list.GrdMain->Row = 1;
        // Exporting or opening it says so too, and writes nothing.
        const std::string out = (dir / "gone.txt").string();
        Modal.ExpectFileDialog(out);
        ExpectMsg("此附件已不存在！");
        Click(list.btnExport);
        // The file must be found to be gone before the target is created, or an empty file would
        // be left where the user asked for the export.
        EXPECT_FALSE(std::filesystem::exists(out));
        ExpectMsg("此附件已不存在！");
        Click(list.btnOpen);
        EXPECT_TRUE(Modal.OpenedDocuments().empty());
        ExpectMsgDlg("是否要删除此附件？", "Yes");
        ExpectMsg("此附件已不存在！");
        Click(list.btnDel);
        Click(list.SBitbtn5);
    });
    OpenAttachments("d_Department", "00002", "财务部", 'E');
    Modal.Verify();
}

// A column of the contact list widened by the operator is as wide when the
// list opens again; the clients' list keeps its own widths.
TEST_F(FilesContactsTest, TheContactListKeepsTheWidthsTheOperatorGaveIt)
{
    // Opens the contact list for one owner kind, lets act work on it and closes it. The queued
    // handler holds its own copy of act. Each call builds the window anew, so a width seen in a
    // later call was stored and loaded again.
    auto open = [this](const char* owner, std::function<void(TfrmLinkMan&)> act) {
        Modal.ExpectForm("TfrmLinkMan", [act](TForm& f) {
            auto& list = dynamic_cast<TfrmLinkMan&>(f);
            act(list);
            Click(list.btnClose);
        });
        OpenContacts(owner, "0000100001", "华东电子科技有限公司", 'E');
        Modal.Verify();
    };
    auto phone = [](TfrmLinkMan& l) { return l.GrdMain->Columns->ColumnIndex("Phone"); };
    int declared = 0;
    open("d_Client", [&](TfrmLinkMan& l) { declared = l.GrdMain->Grid()->GetColWidths(phone(l)); });
    // If the declared width were already 133, the checks below would pass without anything having
    // been kept.
    ASSERT_NE(declared, 133);
    open("d_Supplier", [&](TfrmLinkMan& l) {
        l.GrdMain->Grid()->SetColWidths(phone(l), 133);
        // Setting the width from code is not a drag by the user, so the grid's change handler is
        // called by hand, with the column and a count of one, as a drag would do.
        l.GrdMain->GridColWidthsChanged(phone(l), 1);
    });
    open("d_Supplier", [&](TfrmLinkMan& l) { EXPECT_EQ(l.GrdMain->Grid()->GetColWidths(phone(l)), 133); });
    open("d_Client", [&](TfrmLinkMan& l) { EXPECT_EQ(l.GrdMain->Grid()->GetColWidths(phone(l)), declared); });
}

// A file is attached to a record that is there. A list opened before
// another workstation deleted its record stored the file all the same
// ("添加成功！"): a row that belonged to nothing, shown nowhere and never
// removed. The server refuses it for each kind, and the dialog stays open.
TEST_F(FilesContactsTest, NoFileIsAttachedToARecordDeletedMeanwhile)
{
    // Kind and table are separate because clients and suppliers share d_Utype, where only IsClient
    // tells them apart.
    struct Owner {
        const char* kind;
        std::string id;
        const char* table;
    };
    // SonNum = 0 picks a record without children, so deleting it leaves no child behind without
    // its parent.
    const Owner owners[] = {
        {"d_Employee", Scalar("select max(Id) from d_Employee where SonNum = 0").toString(), "d_Employee"},
        {"d_Department", Scalar("select max(Id) from d_Department where SonNum = 0").toString(), "d_Department"},
        {"d_Client", Scalar("select max(Id) from d_Utype where SonNum = 0 and IsClient = 1").toString(), "d_Utype"},
        {"d_Supplier", Scalar("select max(Id) from d_Utype where SonNum = 0 and IsClient = 0").toString(), "d_Utype"},
    };
    // Sends one small, valid file for the owner past the add dialog, so a refusal can only be the
    // server's. It returns the error count, or lets the exception through.
    const auto store = [](const Owner& o, const std::string& topic) {
        TSClientDataSet ds;
        DmOpenSQL("select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
        ds.Append();
        ds.FieldByName("File1")->SetAsBytes(Bytes(10, 0x41));
        ds.FieldByName("Topic")->SetAsString(topic);
        ds.FieldByName("ID")->SetAsString(o.id);
        ds.FieldByName("Kind")->SetAsString(o.kind);
        ds.FieldByName("FileName1")->SetAsString("a.txt");
        ds.FieldByName("Memo")->SetAsString("");
        ds.Post();
        return ds.ApplyUpdates(-1);
    };
    const auto files = [this](const Owner& o) {
        return Scalar("select count(*) from d_File where Kind = '" + std::string(o.kind) + "' and Id = '" + o.id + "'")
            .toInt();
    };
    for (const Owner& o : owners) {
        SCOPED_TRACE(o.kind);
        // max over no rows is null and would give an empty id; the case would then test no real
        // record.
        ASSERT_FALSE(o.id.empty());
        // The same kind of row is accepted while the owner is there, so the refusal further down
        // must be due to the missing owner and not to the row itself.
        EXPECT_EQ(store(o, "在"), 0);
        EXPECT_EQ(files(o), 1);
        // Gone from another workstation (its files with it).
        Exec("delete from " + std::string(o.table) + " where Id = '" + o.id + "'");
        Exec("delete from d_File where Kind = '" + std::string(o.kind) + "' and Id = '" + o.id + "'");
        // Caught by hand because the text of the refusal matters: it has to name the missing
        // record. ADD_FAILURE is reached only if the row was stored.
        try {
            store(o, "不在");
            ADD_FAILURE() << "stored";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("附件所属的记录已经不存在！"), std::string::npos) << e.what();
        }
        EXPECT_EQ(files(o), 0);
    }

    // Through the list: the refusal is shown and the add dialog stays open.
    const std::string path = MakeFile("说明.txt", 100, 4);
    Modal.ExpectForm("Tfrmfile", [&](TForm& f) {
        auto& list = dynamic_cast<Tfrmfile&>(f);
        // The employee goes while the list is already open, so whatever was checked on opening can
        // no longer help.
        Exec("delete from d_Employee where Id = '00002'");
        Modal.ExpectForm("TfrmAddInfoE", [&](TForm& a) {
            auto& d = dynamic_cast<TfrmAddInfoE&>(a);
            d.edtTopic->Text = "合同";
            d.edtAddfile->Text = path;
            // The server's refusal comes up in another message box than the add dialog's own
            // checks, hence ExpectBox and not ExpectMsg.
            ExpectBox("附件所属的记录已经不存在！");
            Click(d.SBitbtn1);
            EXPECT_EQ(a.ModalResult, mrNone);
            Click(d.SBitbtn2);
        });
        Click(list.btnAdd);
        Click(list.SBitbtn5);
    });
    OpenAttachments("d_Employee", "00002", "李娜", 'E');
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_File where Id = '00002' and Kind = 'd_Employee'").toInt(), 0);
}

// 打开 that opens nothing says so. A name the disk cannot take (longer than
// a folder entry may be) was handed to the desktop unwritten, and a file
// no program of the desktop opens was tried without a word: the operator
// clicked and saw nothing either way.
TEST_F(FilesContactsTest, OpeningThatOpensNothingIsTold)
{
    // The desktop as it is without a program for the file: every opening
    // fails; the rest goes to the test's responder.
    struct NoProgram : karst::ui::TModalHook {
        // Keeps a reference to the responder it passes calls on to, so the responder has to
        // outlive it.
        explicit NoProgram(karst::ui::TModalHook& to) : to(to) {}
        void RunModalForm(TForm& form) override { to.RunModalForm(form); }
        int MessageBox(const karst::ui::TMessageBoxRequest& r) override { return to.MessageBox(r); }
        bool FileDialog(karst::ui::TFileDialogRequest& r) override { return to.FileDialog(r); }
        bool OpenDocument(const std::string& target) override
        {
            // Remembers what was tried before reporting failure, so the test can tell a file that
            // no program took from one that was not handed over at all.
            tried.push_back(target);
            return false;
        }
        karst::ui::TModalHook& to;
        std::vector<std::string> tried;
    };
    struct Case {
        std::string stored;
        bool program;   // a program of the desktop opens it
    };
    // The long name has 200 + 30 × 3 + 4 = 294 bytes in UTF-8 but only 234 characters. The usual
    // limit for a folder entry is 255 bytes, so a check that counted characters would let it pass.
    const Case cases[] = {
        {std::string(200, 'a') + std::string("合同扫描件合同扫描件合同扫描件合同扫描件合同扫描件合同扫描件.pdf"), true},
        {"说明.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Exec("delete from d_File");
        Exec("insert into d_File (Id, Kind, Topic, FileName1, File1) values ('00001', 'd_Employee', 't', '" + c.stored +
             "', 'ABCD')");
        Modal.Reset();
        NoProgram noProgram(Modal);
        if (!c.program)
            karst::ui::SetModalHook(&noProgram);
        Modal.ExpectForm("Tfrmfile", [&](TForm& f) {
            auto& list = dynamic_cast<Tfrmfile&>(f);
            list.GrdMain->Row = 1;
            ExpectMsg("无法打开此附件，请导出后查看！");
            Click(list.btnOpen);
            Click(list.SBitbtn5);
        });
        OpenAttachments("d_Employee", "00001", "张伟", 'E');
        // noProgram ends with this round of the loop, so the hook is set back to the fixture's
        // responder before it goes; a hook left pointing at it would dangle.
        karst::ui::SetModalHook(&Modal);
        Modal.Verify();
        // With the long name nothing may reach the desktop: no file could be written, so there is
        // none to hand over.
        if (c.program) {
            EXPECT_TRUE(Modal.OpenedDocuments().empty());
        } else {
            ASSERT_EQ(noProgram.tried.size(), 1u);
            EXPECT_EQ(std::filesystem::path(noProgram.tried[0]).filename().string(), "说明.txt");
        }
    }
}

// The attachments list lays its columns out before it is shown: a column the
// operator widened, and columns moved, come back when the list opens again,
// with each row's texts under their own titles.
TEST_F(FilesContactsTest, TheAttachmentListKeepsTheLayoutTheOperatorGaveIt)
{
    Exec("insert into d_File (Id, Kind, Topic, FileName1, Memo, File1) values "
         "('00001', 'd_Employee', '合同', '合同.txt', '原件在柜', 'ABCD')");
    // Works as its counterpart for the contact list: each call opens a new window, so what a later
    // call finds has come from the stored layout.
    auto open = [this](const char* owner, std::function<void(Tfrmfile&)> act) {
        Modal.ExpectForm("Tfrmfile", [act](TForm& f) {
            auto& list = dynamic_cast<Tfrmfile&>(f);
            act(list);
            Click(list.SBitbtn5);
        });
        OpenAttachments(owner, "00001", "张伟", 'E');
        Modal.Verify();
    };
    auto col = [](Tfrmfile& l, const char* name) { return l.GrdMain->Columns->ColumnIndex(name); };
    int declared = 0;
    open("d_Department", [&](Tfrmfile& l) { declared = l.GrdMain->Grid()->GetColWidths(col(l, "Topic")); });
    // Rules out that the width set below is the declared one, which would make the later checks
    // prove nothing.
    ASSERT_NE(declared, 151);
    open("d_Employee", [&](Tfrmfile& l) {
        // 备注 moved before 文件名, then 主题 widened by the mouse.
        l.GrdMain->Columns->Exchange(col(l, "FileName1"), col(l, "Memo"));
        // The column is looked up by name again after the exchange, since an index taken earlier
        // could now mean another column.
        l.GrdMain->Grid()->SetColWidths(col(l, "Topic"), 151);
        l.GrdMain->GridColWidthsChanged(col(l, "Topic"), 1);
    });
    open("d_Employee", [&](Tfrmfile& l) {
        EXPECT_EQ(l.GrdMain->Grid()->GetColWidths(col(l, "Topic")), 151);
        EXPECT_LT(col(l, "Memo"), col(l, "FileName1"));
        // Row 0 holds the titles and row 1 the file. Both are checked, because a layout that moved
        // only the titles or only the texts would still have the right column order.
        EXPECT_EQ(l.GrdMain->Grid()->GetCells(col(l, "Memo"), 0), "备注");
        EXPECT_EQ(l.GrdMain->Grid()->GetCells(col(l, "Memo"), 1), "原件在柜");
        EXPECT_EQ(l.GrdMain->Grid()->GetCells(col(l, "FileName1"), 1), "合同.txt");
        EXPECT_EQ(l.GrdMain->Grid()->GetCells(col(l, "Topic"), 1), "合同");
        // The chosen record must still be found after the columns have moved, as export, open and
        // delete work on the chosen file.
        EXPECT_GT(l.SelectedRec(), 0);
    });
    // Another owner's list keeps its own layout.
    open("d_Department", [&](Tfrmfile& l) { EXPECT_EQ(l.GrdMain->Grid()->GetColWidths(col(l, "Topic")), declared); });
}
