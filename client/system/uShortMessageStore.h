// The server side of the short messages as the message windows use it:
// reading an attachment file within the size limit, storing it through the
// provider, writing one message per receiver, and fetching an attachment
// back. Errors of the server reach the caller as exceptions.
#pragma once

#include "platform/core/Variant.h"

#include <string>
#include <vector>

namespace karst::system {

// Largest attachment of a short message, in bytes.
inline constexpr long long AttachmentLimit = 1048576;
inline constexpr const char* AttachmentTooLarge = "附件大小超过限制！";

// Reads the file into `data`. False with the operator's message in
// `message` when the file cannot be read or is larger than the limit.
bool ReadAttachmentFile(const std::string& path, Bytes& data, std::string& message);

// Inserts the attachment as a d_File row of Kind "Message" through the
// provider and returns its Rec. The id is the row this connection just
// inserted, so a file saved at the same time by another workstation is
// never taken for it. Raises when the row cannot be found again.
int StoreMessageAttachment(const Bytes& data, const std::string& fileName);

// Writes one message from the operator to each receiver, in order, all in
// one transaction: either every receiver gets it or none does.
void WriteShortMessages(const std::string& senderId, const std::vector<std::string>& receiverIds,
                        const std::string& text, int attachmentId);

// The attachment's bytes; false when the message has none or it is gone.
bool LoadMessageAttachment(const std::string& attachmentId, Bytes& data);

// The file name without its folder ("a/b/c.txt" -> "c.txt").
std::string FileNameOnly(const std::string& path);
// The text after the last "." of a name, none without a dot.
std::string FileExtensionOf(const std::string& name);

} // namespace karst::system
