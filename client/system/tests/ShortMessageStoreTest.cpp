// Short messages through the real server: attachments at the size limit,
// the id of the attachment a connection stored, one message per receiver
// in one transaction, and the procedures' views of the two sides.
#include "testing/ClientUiFixture.h"
#include "uClientDataSet.h"
#include "uShortMessageStore.h"
#include "uSysComn.h"

#include "platform/core/FileIO.h"
#include "platform/sql/Session.h"

#include <filesystem>

using namespace karst::system;
using SystemTest = karst::testing::ClientUiTest;

namespace {

// Leaves a file of exactly the given size in the temporary directory; the caller must remove it.
std::string WriteTempFile(const std::string& name, std::size_t size)
{
    const auto p = std::filesystem::temp_directory_path() / name;
    karst::WriteWholeFile(p, std::string(size, 'x'));
    return p.string();
}

// Counts for whoever OperatorID names at the moment, so the result follows the last LoginAs. The
// parameter @MsgNum goes in as 0 and its output value is read back from outs.
int NewCount()
{
    TParams outs;
    DmExecuteProc("d_HasNewMessages;1", {"@Eid", "@MsgNum"}, {Variant(OperatorID), Variant(0)}, &outs);
    return outs.ParamByName("@MsgNum").AsInteger();
}

} // namespace

TEST_F(SystemTest, AttachmentFilesAreReadUpToTheLimit)
{
    // One buffer serves all the reads on purpose: it is full after the first, so finding it empty
    // after the refused one shows that a failure clears it.
    Bytes data;
    std::string message;
    const std::string exact = WriteTempFile("karst-att-exact.bin", AttachmentLimit);
    EXPECT_TRUE(ReadAttachmentFile(exact, data, message));
    EXPECT_EQ(static_cast<long long>(data.size()), AttachmentLimit);
    // A single byte past the limit is enough to be refused, which fixes the comparison as "greater
    // than", not "greater or equal".
    const std::string over = WriteTempFile("karst-att-over.bin", AttachmentLimit + 1);
    EXPECT_FALSE(ReadAttachmentFile(over, data, message));
    EXPECT_EQ(message, AttachmentTooLarge);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(ReadAttachmentFile("/nonexistent/karst/x.txt", data, message));
    EXPECT_NE(message.find("不能读取"), std::string::npos);
    // A directory exists but has no content to read, so it has to fail like a missing file.
    EXPECT_FALSE(ReadAttachmentFile(std::filesystem::temp_directory_path().string(), data, message));
    std::filesystem::remove(exact);
    std::filesystem::remove(over);
}

TEST_F(SystemTest, TwoOperatorsExchangeAMessageWithAnAttachment)
{
    LoginAs("00001");
    // The first and last bytes differ from the filler, so the comparison at the end notices a
    // block that was cut short or shifted.
    Bytes data(static_cast<std::size_t>(AttachmentLimit), 7);
    data.front() = 1;
    data.back() = 9;
    const int id = StoreMessageAttachment(data, "/home/x/报价单.xls");
    EXPECT_GT(id, 0);
    // Only the last part of the path is stored: "/home/x/报价单.xls" becomes "报价单.xls".
    EXPECT_EQ(Scalar("select FileName1 from d_File where Rec=" + std::to_string(id)).toString(), "报价单.xls");
    WriteShortMessages(OperatorID, {"00002"}, "请看报价'单'", id);

    // The login also switches OperatorID, so the calls below act for the receiver.
    LoginAs("00002");
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where REid='00002'").toInt(), 1);
    EXPECT_EQ(NewCount(), 1);
    TSClientDataSet ds;
    // Empty dates and empty text set no condition, so the one row must be the message just sent.
    // It carries the names of both sides and the attachment's file name.
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("G"), Variant(OperatorID), Variant(""), Variant(""), Variant("")}, &ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("PEid")->AsString(), "00001");
    EXPECT_EQ(ds.FieldByName("PFullName")->AsString(), "张伟");
    EXPECT_EQ(ds.FieldByName("RFullName")->AsString(), "李娜");
    EXPECT_EQ(ds.FieldByName("Data")->AsString(), "请看报价'单'");
    EXPECT_EQ(ds.FieldByName("FileName1")->AsString(), "报价单.xls");
    const std::string fileId = ds.FieldByName("FileId")->AsString();
    Bytes back;
    ASSERT_TRUE(LoadMessageAttachment(fileId, back));
    EXPECT_EQ(back, data);
    // Messages without an attachment are written with file id 0, so that id must load nothing.
    // Text that is not a plain number must fail too, instead of being taken as part of a
    // condition.
    EXPECT_FALSE(LoadMessageAttachment("0", back));
    EXPECT_FALSE(LoadMessageAttachment("1 or 1=1", back));

    // Kind "R" on this row takes it out of the receiver's count of new messages, from 1 to 0.
    DmExecuteProc("d_ModifyShortMsg;1", {"@cKind", "@Eid", "@Id"},
                  {Variant("R"), Variant(OperatorID), ds.FieldByName("Id")->AsVariant()});
    EXPECT_EQ(NewCount(), 0);
    // the answer goes back, and the history of both holds both messages
    WriteShortMessages(OperatorID, {"00001"}, "收到", 0);
    TSClientDataSet h;
    // @PREid names the other party. The history covers both directions: the message received from
    // 00001 and the answer sent to him make two rows.
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@PREid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("H"), Variant(OperatorID), Variant("00001"), Variant(""), Variant(""), Variant("")}, &h);
    EXPECT_EQ(h.RecordCount(), 2);
    LoginAs("00001");
    EXPECT_EQ(NewCount(), 2);   // the demo set's unread message and the answer
}

TEST_F(SystemTest, AnAttachmentOverTheLimitIsNotLinkedToAMessage)
{
    LoginAs("00001");
    Bytes big(static_cast<std::size_t>(AttachmentLimit) + 1, 1);
    // The dialog never gets that far; a client that does is refused by the server.
    const int id = StoreMessageAttachment(big, "big.bin");
    EXPECT_ANY_THROW(WriteShortMessages(OperatorID, {"00002"}, "x", id));
    // The throw alone would not prove that nothing was written, so the table is checked for a
    // message with this file id.
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where FileId=" + std::to_string(id)).toInt(), 0);
}

TEST_F(SystemTest, AttachmentIdIsTheOneThisConnectionStored)
{
    LoginAs("00001");
    const int mine = StoreMessageAttachment(Bytes{1, 2, 3}, "mine.txt");
    // Another workstation stores a file afterwards (a record attachment).
    Exec("insert into d_File (Id, Kind, FileName1) values ('0001', 'd_Employee', 'other.txt')");
    // The foreign row now lies between the two stored here. Rec grows with each insert, so the new
    // id must be above both, and the file name read back shows that it belongs to this
    // connection's own row.
    const int second = StoreMessageAttachment(Bytes{4}, "second.txt");
    EXPECT_GT(second, mine);
    EXPECT_EQ(Scalar("select FileName1 from d_File where Rec=" + std::to_string(second)).toString(), "second.txt");
    EXPECT_LT(Scalar("select max(Rec) from d_File where Kind='d_Employee'").toInt(), second);
}

TEST_F(SystemTest, MessagesToSeveralReceiversGoInOneTransaction)
{
    LoginAs("00001");
    const int id = StoreMessageAttachment(Bytes{1}, "a.txt");
    // The three receivers get a row each, and all three rows point to the same stored file.
    WriteShortMessages(OperatorID, {"00002", "00003", "00000"}, "开会", id);
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where Data='开会' and FileId=" + std::to_string(id)).toInt(),
              3);
    // line breaks, quotes and batch words in the text stay text
    const std::string text = "第一行\r\n第二行 'x' exec d_ModifyShortMsg 'D'\nselect 1";
    WriteShortMessages(OperatorID, {"00002"}, text, 0);
    EXPECT_EQ(Scalar("select Data from d_ShortMessage where PEid='00001' and Data like '第一行%'").toString(), text);
    // an unknown receiver in the middle: nobody gets the message
    EXPECT_ANY_THROW(WriteShortMessages(OperatorID, {"00002", "99999", "00003"}, "散会", 0));
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where Data='散会'").toInt(), 0);
}

TEST_F(SystemTest, DeletingHidesAMessageFromOneSideOnly)
{
    LoginAs("00001");
    const int id = StoreMessageAttachment(Bytes{1}, "a.txt");
    WriteShortMessages(OperatorID, {"00002"}, "删除测试", id);
    const int msg = Scalar("select Id from d_ShortMessage where Data='删除测试'").toInt();
    // The sender deletes first. The row has to stay, because the receiver has not deleted it yet.
    DmExecuteProc("d_ModifyShortMsg;1", {"@cKind", "@Eid", "@Id"}, {Variant("D"), Variant("00001"), Variant(msg)});
    TSClientDataSet ds;
    // "删除" is only the start of "删除测试", so the text condition looks for a part of the message. The
    // sender gets no row, while the same query for the receiver below still finds one.
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("A"), Variant("00001"), Variant(""), Variant(""), Variant("删除")}, &ds);
    EXPECT_EQ(ds.RecordCount(), 0);
    LoginAs("00002");
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("A"), Variant("00002"), Variant(""), Variant(""), Variant("删除")}, &ds);
    EXPECT_EQ(ds.RecordCount(), 1);
    // With the second side's delete nobody can see the message any more, so its row goes, and the
    // attachment's row in d_File goes with it.
    DmExecuteProc("d_ModifyShortMsg;1", {"@cKind", "@Eid", "@Id"}, {Variant("D"), Variant("00002"), Variant(msg)});
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where Id=" + std::to_string(msg)).toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_File where Rec=" + std::to_string(id)).toInt(), 0);
    // the text condition takes % and _ literally
    LoginAs("00001");
    WriteShortMessages("00001", {"00002"}, "100% 完成", 0);
    LoginAs("00002");
    // "0%" occurs literally in "100% 完成", so escaping the percent sign must not lose the match.
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("A"), Variant("00002"), Variant(""), Variant(""), Variant("0%")}, &ds);
    EXPECT_EQ(ds.RecordCount(), 1);
    // As a wildcard, "_00" would match the "100" in the text. Taken literally it occurs nowhere,
    // so no row may come back. The data set is reused, and each open replaces its rows.
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("A"), Variant("00002"), Variant(""), Variant(""), Variant("_00")}, &ds);
    EXPECT_EQ(ds.RecordCount(), 0);
}
