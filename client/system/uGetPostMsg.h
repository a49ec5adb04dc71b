// The message dialog: reads new messages one after the other ('G'), shows
// one message ('O'), replies ('R') and writes a new message ('W'), with
// the attachment's upload and download and the history with one partner.
#pragma once
#include "uDialogParent.h"
#include "uClientDataSet.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TSLabelBtnEdit;
class TSBitbtn;
class TSEdit;

class TfrmGetPostMsg : public TfrmDialogParent {
public:
    TfrmGetPostMsg(TComponent* AOwner, char mode, const std::string& senderId, const std::string& senderName,
                   const std::string& receiverName, const std::string& receiverId, const std::string& text,
                   const std::string& attachmentId, const std::string& attachmentName, const std::string& sendTime);

    char Mode;
    std::string SenderId, SenderName, ReceiverName, ReceiverId, MsgText, AttachmentId, AttachmentName, SendTime;

    TSLabelBtnEdit* edtPREid = nullptr;   // the partner; its Typeid is the partner's operator id
    TSEdit* edtTime = nullptr;
    TSLabelBtnEdit* edtFJ = nullptr;      // the attachment; its Typeid is the attachment id
    TMemo* moData = nullptr;
    TLabel* lbNewNum = nullptr;
    TSBitbtn* btnSend = nullptr;
    TSBitbtn* btnDownLoad = nullptr;
    TSBitbtn* btnPre = nullptr;
    TSBitbtn* btnNext = nullptr;
    TSBitbtn* btnHistory = nullptr;
    TSBitbtn* btnQuit = nullptr;
    TRichEdit* edtHistory = nullptr;

    Bytes AttachmentBuffer;
    std::vector<std::string> ReceiverNames;
    std::vector<std::string> ReceiverIds;
    TSClientDataSet cdsGetRecordSet;
    bool HistoryOpen = false;
    int NewCount = 0;
    // Set when "回复" closed the dialog: the reply dialog opens next.
    bool ReplyWanted = false;

    // Loads what the mode needs and arranges the dialog.
    void Prepare();
    void ShowCurrent();
    void NextClick();
    void PreClick();
    void SendClick();
    void AttachmentClick();
    void HistoryClick();
    void ChooseReceivers();

    static constexpr int ClosedHeight = 334;
    static constexpr int OpenHeight = 470;

private:
    void arrange();
    void collapseHistory();
    void upload();
    void download();
    bool partnerIsSender() const;
};

// Opens the message dialog modally in the mode; a reply asked for in it
// opens the reply dialog after it.
void OpenGetPostMsg(char mode, const std::string& senderId, const std::string& senderName,
                    const std::string& receiverName, const std::string& receiverId, const std::string& text,
                    const std::string& attachmentId, const std::string& attachmentName, const std::string& sendTime);
