// The message dialog and the operator choice against the real server: the
// modes' arrangements, sending with attachments at the limit, the reader's
// browsing, replies and the history pane.
#include "KarstLabelCtrls.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "testing/ClientUiFixture.h"
#include "uGetPostMsg.h"
#include "uSelectOperator.h"
#include "uShortMessageStore.h"
#include "uSysComn.h"

#include "platform/core/FileIO.h"

#include <filesystem>

using namespace karst::system;
using namespace karst::uitest;
using SystemTest = karst::testing::ClientUiTest;

namespace {

// The content is size bytes of 'a', so a test can meet the attachment limit to the byte. The
// caller removes the file.
std::string TempFile(const std::string& name, std::size_t size)
{
    const auto p = std::filesystem::temp_directory_path() / name;
    karst::WriteWholeFile(p, std::string(size, 'a'));
    return p.string();
}

// Builds the dialog and prepares it without showing it. Mind the order of the arguments: the
// sender's id comes before the name, but the receiver's name comes before the id.
std::unique_ptr<TfrmGetPostMsg> Dialog(char mode, const std::string& sid = "", const std::string& sname = "",
                                       const std::string& rname = "", const std::string& rid = "",
                                       const std::string& text = "", const std::string& fid = "",
                                       const std::string& fname = "", const std::string& time = "")
{
    auto d = std::make_unique<TfrmGetPostMsg>(nullptr, mode, sid, sname, rname, rid, text, fid, fname, time);
    d->Prepare();
    return d;
}

// Ticks the operators with these names in the choice dialog and presses OK.
void ChooseOperators(TModalResponder& modal, std::vector<std::string> names)
{
    // This only arms the answer, so it has to be called before the dialog opens. The names are
    // captured by value because the handler runs after this function has returned.
    modal.ExpectForm("TfrmSelectOperator", [names](TForm& f) {
        EXPECT_EQ(std::string(f.Caption), "接收人");
        auto* list = f.Find<TSCheckListBox>("cbOperator");
        ASSERT_NE(list, nullptr);
        // A name that is not in the list ticks nothing and raises no failure here; the caller
        // notices it in the receivers' field.
        for (int i = 0; i < list->Items->Count(); ++i)
            for (const auto& n : names)
                if (list->Items->Strings(i) == n)
                    list->SetChecked(i, true);
        Click(f.Find<TSBitbtn>("btnOk"));
    });
}

} // namespace

TEST_F(SystemTest, OperatorChoiceListsTheOthersAndAllTicksEveryone)
{
    LoginAs("00001");
    TfrmSelectOperator dlg(nullptr, "");
    EXPECT_EQ(dlg.Title, "操作员");
    dlg.LoadOperators();
    const int n = dlg.cbOperator->Items->Count();
    // The list leaves out the operator who is logged in, since nobody writes to himself here.
    EXPECT_EQ(n, Scalar("select count(*) from d_LoginUser where eid <> '00001'").toInt());
    Click(dlg.btnAll);
    Click(dlg.btnOk);
    // Ids and Names run in parallel: entry i of both is the same operator, beginning with the
    // system administrator.
    ASSERT_EQ(static_cast<int>(dlg.Ids.size()), n);
    EXPECT_EQ(dlg.Ids.front(), "00000");
    EXPECT_EQ(dlg.Names.front(), "系统管理员");
}

TEST_F(SystemTest, WriteToTwoOperatorsWithAnAttachmentOfExactlyTheLimit)
{
    LoginAs("00001");
    // Two files one byte apart show that the limit itself is still allowed and the next byte is
    // not.
    const std::string exact = TempFile("karst-msg-exact.bin", AttachmentLimit);
    const std::string over = TempFile("karst-msg-over.bin", AttachmentLimit + 1);
    auto d = Dialog('W');
    EXPECT_EQ(d->Title, "写新消息");
    EXPECT_FALSE(d->edtTime->Visible);
    EXPECT_EQ(std::string(d->btnSend->Caption), "发送");
    EXPECT_EQ(std::string(d->btnDownLoad->Caption), "上传");

    // nothing chosen yet
    ExpectMsg("请选择接收人！");
    // Neither receiver nor content is given yet, and only the receiver is asked for: that check
    // comes first. The missing content is told once receivers are chosen.
    d->SendClick();
    ChooseOperators(Modal, {"李娜", "王芳"});
    d->ChooseReceivers();
    // Each name is followed by a space, the last one too. With two receivers no single id fits the
    // field, so its Typeid stays empty.
    EXPECT_EQ(std::string(d->edtPREid->Text), "李娜 王芳 ");
    EXPECT_EQ(std::string(d->edtPREid->Typeid), "");
    ExpectMsg("请选择附件或书写内容！");
    d->SendClick();
    // two receivers: the history stays closed
    d->HistoryClick();
    EXPECT_FALSE(d->HistoryOpen);

    // one byte over the limit is refused and empties path and buffer
    Modal.ExpectFileDialog(over);
    ExpectMsg(AttachmentTooLarge);
    d->AttachmentClick();
    EXPECT_TRUE(d->AttachmentBuffer.empty());
    EXPECT_EQ(std::string(d->edtFJ->Text), "");
    // a path that cannot be read says so (a folder)
    Modal.ExpectFileDialog(std::filesystem::temp_directory_path().string());
    ExpectMsg("不能读取");
    d->AttachmentClick();
    EXPECT_TRUE(d->AttachmentBuffer.empty());
    // exactly the limit is taken
    Modal.ExpectFileDialog(exact);
    d->AttachmentClick();
    EXPECT_EQ(static_cast<long long>(d->AttachmentBuffer.size()), AttachmentLimit);
    // The field shows the full path of the workstation's file, while the table below holds only
    // the file name.
    EXPECT_EQ(std::string(d->edtFJ->Text), exact);

    d->moData->Text = "见附件";
    d->SendClick();
    EXPECT_EQ(d->ModalResult, mrOk);
    // The attachment is stored once and both message rows point to it: one distinct FileId, two
    // rows.
    EXPECT_EQ(Scalar("select count(distinct FileId) from d_ShortMessage where Data='见附件'").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where Data='见附件' and PEid='00001'").toInt(), 2);
    // Follows the row of 王芳 (00003) to its file, which proves that the second receiver's message
    // carries the attachment too.
    EXPECT_EQ(Scalar("select f.FileName1 from d_ShortMessage m join d_File f on f.Rec=m.FileId "
                     "where m.Data='见附件' and m.REid='00003'")
                  .toString(),
              "karst-msg-exact.bin");
    std::filesystem::remove(exact);
    std::filesystem::remove(over);
}

TEST_F(SystemTest, ReaderBrowsesNewMessagesAndMarksThemRead)
{
    LoginAs("00002");
    // The last argument is the attachment's file id, and 0 means none. Only the third message gets
    // one.
    WriteShortMessages("00002", {"00001"}, "一", 0);
    WriteShortMessages("00002", {"00001"}, "二", 0);
    const int id = StoreMessageAttachment(Bytes{1, 2}, "b.txt");
    WriteShortMessages("00002", {"00001"}, "三", id);
    LoginAs("00001");
    // the demo set's own unread message comes first
    auto d = Dialog('G');
    // The demo set's one message and the three written above.
    ASSERT_EQ(d->NewCount, 4);
    EXPECT_TRUE(d->lbNewNum->Visible);
    EXPECT_EQ(std::string(d->lbNewNum->Caption), "新短消息数 : 4");
    EXPECT_TRUE(d->btnNext->Visible);
    EXPECT_EQ(std::string(d->btnSend->Caption), "回复");
    // The first message shown is the demo set's, which comes from 王芳; the three after it come from
    // 李娜.
    EXPECT_EQ(d->Title, "新消息来自-王芳");
    EXPECT_FALSE(d->btnDownLoad->Enabled);   // no attachment
    // Two steps lead from the demo message over 一 to 二.
    d->NextClick();
    d->NextClick();
    EXPECT_EQ(std::string(d->moData->Text), "二");
    EXPECT_TRUE(d->btnNext->Enabled);
    d->NextClick();
    EXPECT_EQ(std::string(d->moData->Text), "三");
    // The fourth of four messages is shown, so there is nothing to go on to.
    EXPECT_FALSE(d->btnNext->Enabled);
    EXPECT_TRUE(d->btnPre->Enabled);
    EXPECT_TRUE(d->btnDownLoad->Enabled);
    EXPECT_EQ(d->Title, "新消息来自-李娜");
    d->PreClick();
    EXPECT_EQ(std::string(d->moData->Text), "二");
    // All four were on the screen once, and going back does not make a message unread again.
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where REid='00001' and Status=0").toInt(), 0);

    // history with the shown partner: three lines per message
    d->HistoryClick();
    EXPECT_TRUE(d->HistoryOpen);
    const std::string h = d->edtHistory->Text;
    EXPECT_NE(h.find("【李娜】("), std::string::npos);
    EXPECT_NE(h.find(")-附件:b.txt"), std::string::npos);
    d->HistoryClick();
    EXPECT_FALSE(d->HistoryOpen);

    // the download writes the bytes to the chosen file
    d->NextClick();
    // PreClick had gone back to 二, so the step above returns to 三, the only one of the three with
    // an attachment to download.
    const auto target = std::filesystem::temp_directory_path() / "karst-download-b.txt";
    Modal.ExpectFileDialog(target.string());
    d->AttachmentClick();
    std::string got;
    ASSERT_TRUE(karst::ReadWholeFile(target, got));
    // The same two bytes that were stored for b.txt above, with the length given so that the
    // comparison covers exactly these.
    EXPECT_EQ(got, std::string("\x01\x02", 2));
    std::filesystem::remove(target);
}

TEST_F(SystemTest, OneMessageAndRepliesGoToTheOtherSide)
{
    LoginAs("00001");
    // a received message: from 李娜, reply goes to her
    auto received = Dialog('O', "00002", "李娜", "张伟", "00001", "你好", "0", "", "2026-03-05 10:00:00");
    // The operator is 00001 and the sender 00002, so the mode 'O' treats the message as received
    // and names the sender.
    EXPECT_EQ(received->Title, "消息来自-李娜");
    EXPECT_EQ(std::string(received->edtPREid->Caption), "发送人");
    // The file id "0" means no attachment; the sent message below has "5" and can be downloaded.
    EXPECT_FALSE(received->btnDownLoad->Enabled);
    EXPECT_TRUE(received->btnSend->Visible);
    // In this mode the button sends nothing: it sets ReplyWanted and closes, and whoever opened
    // the dialog then opens the reply.
    received->SendClick();
    EXPECT_TRUE(received->ReplyWanted);
    EXPECT_EQ(received->ModalResult, mrOk);
    // The reply gets the original sender and receiver unchanged and picks the side that is not the
    // operator: here the sender 00002, further down the receiver 00003.
    auto reply = Dialog('R', received->SenderId, received->SenderName, received->ReceiverName,
                        received->ReceiverId);
    EXPECT_EQ(reply->ReceiverIds, std::vector<std::string>{"00002"});
    EXPECT_EQ(reply->Title, "回复消息给-李娜");

    // a sent message: shown as to 王芳, no reply button; its reply goes to 王芳
    auto sent = Dialog('O', "00001", "张伟", "王芳", "00003", "收到", "5", "a.txt", "2026-03-05 10:00:00");
    EXPECT_EQ(sent->Title, "消息发送给-王芳");
    EXPECT_EQ(std::string(sent->edtPREid->Caption), "接收人");
    EXPECT_FALSE(sent->btnSend->Visible);
    EXPECT_TRUE(sent->btnDownLoad->Enabled);
    auto reply2 = Dialog('R', "00001", "张伟", "王芳", "00003");
    EXPECT_EQ(reply2->ReceiverIds, std::vector<std::string>{"00003"});

    // the reply is sent with Ctrl+Enter
    reply->moData->Text = "好的";
    WORD key = VK_RETURN;
    // Only the key is passed to the handler, so the closing and the stored row show that
    // Ctrl+Enter sends like the button.
    reply->OnKeyDown(reply.get(), key, TShiftState(ssCtrl));
    EXPECT_EQ(reply->ModalResult, mrOk);
    EXPECT_EQ(Scalar("select REid from d_ShortMessage where Data='好的'").toString(), "00002");
}

// An attachment's name comes from the sender's workstation: its download
// proposes the bare name in the chosen folder, never folders of the
// sender's choosing ("../../.config/autostart/…" or an absolute path) nor
// a hidden file's leading dot.
TEST_F(SystemTest, ADownloadProposesTheAttachmentsBareName)
{
    LoginAs("00002");
    const int id = StoreMessageAttachment(Bytes{7}, "a.txt");
    // Both kinds of slash end a folder, so "..\\..\\启动\\a.bat" leaves "a.bat". A leading dot and a
    // control character are dropped, while a space inside the name stays.
    const struct {
        const char* stored;
        const char* proposed;
    } cases[] = {{"../../.config/autostart/更新.desktop", "更新.desktop"},
                 {"/root/.bashrc", "bashrc"},
                 {"..\\..\\启动\\a.bat", "a.bat"},
                 {"报表\x01.xls", "报表.xls"},
                 {"季度 报表.xls", "季度 报表.xls"}};
    for (const auto& c : cases) {
        // The name is written straight into the table, and the dialog gets the same one, so file
        // row and message agree on it.
        Exec("update d_File set FileName1 = '" + std::string(c.stored) + "' where Rec = " + std::to_string(id));
        auto d = Dialog('O', "00002", "李娜", "张伟", "00001", "附件", std::to_string(id), c.stored, "2026-03-05 10:00:00");
        ASSERT_TRUE(d->btnDownLoad->Enabled) << c.stored;
        // Starts the record of seen windows anew, so that the last entry checked below belongs to
        // this case.
        Modal.Reset();
        const auto target = std::filesystem::temp_directory_path() / "karst-download-bare.bin";
        Modal.ExpectFileDialog(target.string());
        d->AttachmentClick();
        // The next case picks the same target, so the file must not be left behind.
        std::filesystem::remove(target);
        // Has to stop the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(Modal.Seen().empty()) << c.stored;
        EXPECT_EQ(Modal.Seen().back().Kind, "file");
        // Text is the name the file dialog was opened with, not the target that the test chose in
        // it.
        EXPECT_EQ(Modal.Seen().back().Text, c.proposed) << c.stored;
    }
}
