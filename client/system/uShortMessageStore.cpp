/*
 * Moves attachments between disk, memory and the table d_File, and writes the messages that refer
 * to them. For sending, a file is read into bytes, stored to obtain its Rec number, and that
 * number is passed on with the messages; for reading, the number leads back to the bytes. Reading
 * a file reports failure by a message text and false, while storing throws, so callers have to
 * handle both ways.
 */
#include "uShortMessageStore.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <filesystem>
#include <fstream>

namespace karst::system {

bool ReadAttachmentFile(const std::string& path, Bytes& data, std::string& message)
{
    data.clear();
    message.clear();
    std::error_code ec;
    const std::filesystem::path p(path);
    // The error-code form keeps a missing or unreachable path from throwing; a folder is refused
    // here as well.
    if (path.empty() || !std::filesystem::is_regular_file(p, ec)) {
        message = "附件文件不存在或不能读取：" + path;
        return false;
    }
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        message = "附件文件不存在或不能读取：" + path;
        return false;
    }
    // Checked before the file is opened, so an oversized file costs no memory.
    if (static_cast<long long>(size) > AttachmentLimit) {
        message = AttachmentTooLarge;
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        message = "附件文件不存在或不能读取：" + path;
        return false;
    }
    // One byte more than the limit tells a file that grew since it was measured.
    data.resize(static_cast<std::size_t>(AttachmentLimit) + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    const auto got = in.gcount();
    // Only bad() counts as failure. A file within the limit ends before the buffer is full, which
    // sets the end and fail flags on a perfectly good read.
    if (in.bad()) {
        data.clear();
        message = "附件文件不存在或不能读取：" + path;
        return false;
    }
    data.resize(static_cast<std::size_t>(got));
    if (static_cast<long long>(data.size()) > AttachmentLimit) {
        data.clear();
        message = AttachmentTooLarge;
        return false;
    }
    return true;
}

int StoreMessageAttachment(const Bytes& data, const std::string& fileName)
{
    TSClientDataSet ds;
    DmOpenSQL("select Id,Kind,Topic,Rec,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
    ds.Append();
    ds.FieldByName("File1")->SetAsBytes(data);
    ds.FieldByName("Topic")->SetAsString("");
    ds.FieldByName("ID")->SetAsString("");
    ds.FieldByName("Kind")->SetAsString("Message");
    ds.FieldByName("Memo")->SetAsString("");
    ds.FieldByName("FileName1")->SetAsString(FileNameOnly(fileName));
    ds.Post();
    // With -1 errors do not stop the update; they are only counted, so the result has to be
    // compared with 0.
    if (ds.ApplyUpdates(-1) != 0)
        throw Exception("附件保存失败！");
    // The row this connection inserted last; a file saved by another
    // workstation in the meantime has an id of its own connection.
    TSClientDataSet id;
    // Must directly follow the insert: @@identity gives the connection's latest identity value,
    // and another insert in between would change it.
    if (!DmOpenSQL("select Rec from d_File where Rec=@@identity and Kind='Message'", &id))
        throw Exception("附件保存失败！");
    return id.FieldByName("Rec")->AsInteger();
}

void WriteShortMessages(const std::string& senderId, const std::vector<std::string>& receiverIds,
                        const std::string& text, int attachmentId)
{
    if (receiverIds.empty())
        return;
    std::string sender, body;
    // QuotedSQL must deliver complete literals, as the batch below adds no quotes of its own.
    QuotedSQL(senderId, sender);
    QuotedSQL(text, body);
    std::string batch;
    for (const auto& r : receiverIds) {
        std::string receiver;
        QuotedSQL(r, receiver);
        // One EXEC per receiver, collected and sent in a single call: two receivers give two lines
        // with the same body and file id.
        batch += " EXEC d_WriteShortMessage @PEid=" + sender + ", @REid=" + receiver + ", @Data=" + body +
                 ", @Kind='', @Status=0, @FileId=" + IntToStr(attachmentId) + "\n";
    }
    DmExecuteSQL(batch);
}

bool LoadMessageAttachment(const std::string& attachmentId, Bytes& data)
{
    // Emptied first, so a false result does not leave bytes of an earlier attachment behind.
    data.clear();
    const std::string id = Trim(attachmentId);
    if (id.empty() || id == "0")
        return false;
    // The id is a number; anything else names no attachment.
    for (char ch : id)
        if (ch < '0' || ch > '9')
            return false;
    // The server hands an attachment only to the sender and the receivers
    // of its messages.
    TSClientDataSet ds;
    DmOpenProc("d_GetFile;1", {"@Eid", "@Rec"}, {Variant(OperatorID), Variant(StrToInt64Def(id, 0))}, &ds);
    if (ds.IsEmpty())
        return false;
    data = ds.FieldByName("file1")->AsBytes();
    return true;
}

std::string FileNameOnly(const std::string& path)
{
    // Accepts both separators: "C:\docs\a.txt" and "docs/a.txt" give "a.txt", and a path ending in
    // a separator gives an empty name.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileExtensionOf(const std::string& name)
{
    // The last dot decides, and the result excludes it: "a.tar.gz" gives "gz", a name without a
    // dot gives an empty string.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace karst::system
