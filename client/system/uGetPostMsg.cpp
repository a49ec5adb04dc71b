/*
 * Runs one message dialog whose mode letter decides whether it reads or writes, and opens a reply
 * dialog after it when asked. The dialog is built, filled by Prepare and then shown modally;
 * arrange derives captions, buttons and title from the mode. While new messages are read, the
 * dataset's current row is copied into the controls and into the sender and receiver fields, from
 * which a reply takes its partner. While a message is written, ReceiverIds, AttachmentBuffer and
 * the memo hold what SendClick stores, the attachment first and the messages with its id after it.
 */
#include "uGetPostMsg.h"

#include "KarstLabelCtrls.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSelectOperator.h"
#include "uShortMessageStore.h"
#include "uSysComn.h"

#include "platform/core/FileIO.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::system;

namespace {
using TLabelledEdit = karst::controls::Internal::TSLabelled<TSEdit>;

TSBitbtn* Button(TfrmDialogParent* f, const char* name, const char* caption, TControl* parent)
{
    // The form owns the button and frees it; the parent only decides where it is shown.
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    return b;
}

void Info(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }
} // namespace

TfrmGetPostMsg::TfrmGetPostMsg(TComponent* AOwner, char mode, const std::string& senderId,
                               const std::string& senderName, const std::string& receiverName,
                               const std::string& receiverId, const std::string& text,
                               const std::string& attachmentId, const std::string& attachmentName,
                               const std::string& sendTime)
    : TfrmDialogParent(AOwner), Mode(mode), SenderId(senderId), SenderName(senderName), ReceiverName(receiverName),
      ReceiverId(receiverId), MsgText(text), AttachmentId(attachmentId), AttachmentName(attachmentName),
      SendTime(sendTime)
{
    // The form must see keys before the focused control, or Ctrl+Enter typed in the memo would not
    // reach OnKeyDown below.
    KeyPreview = true;
    edtPREid = new TSLabelBtnEdit(this);
    edtPREid->Name = "edtPREid";
    edtPREid->Parent = MainPanle;
    edtPREid->Caption = "发送人";
    edtPREid->SetBounds(70, 10, 150, 21);
    auto* time = new TLabelledEdit(this);
    time->Name = "edtTime";
    time->Parent = MainPanle;
    time->Caption = "时间";
    time->ReadOnly = true;
    time->SetBounds(270, 10, 150, 21);
    edtTime = time;
    edtFJ = new TSLabelBtnEdit(this);
    edtFJ->Name = "edtFJ";
    edtFJ->Parent = MainPanle;
    edtFJ->Caption = "附件";
    edtFJ->ReadOnly = true;
    edtFJ->SetBounds(70, 40, 350, 21);
    lbNewNum = new TLabel(this);
    lbNewNum->Name = "lbNewNum";
    lbNewNum->Parent = MainPanle;
    lbNewNum->SetBounds(10, 70, 200, 17);
    moData = new TMemo(this);
    moData->Name = "moData";
    moData->Parent = MainPanle;
    moData->MaxLength = 2000;
    moData->SetBounds(10, 90, 410, 120);
    edtHistory = new TRichEdit(this);
    edtHistory->Name = "edtHistory";
    edtHistory->Parent = MainPanle;
    edtHistory->ReadOnly = true;
    edtHistory->SetBounds(10, 215, 410, 130);
    edtHistory->Visible = false;

    btnPre = Button(this, "btnPre", "上一条", BottomPanle);
    btnNext = Button(this, "btnNext", "下一条", BottomPanle);
    btnHistory = Button(this, "btnHistory", "历史消息", BottomPanle);
    btnDownLoad = Button(this, "btnDownLoad", "下载", BottomPanle);
    btnSend = Button(this, "btnSend", "发送", BottomPanle);
    btnQuit = Button(this, "btnQuit", "取消", BottomPanle);
    // Only this button carries a modal result of its own, and Esc triggers it too. The others
    // leave the dialog open unless SendClick sets ModalResult.
    btnQuit->ModalResult = mrCancel;
    btnQuit->Cancel = true;
    int left = 10;
    // Buttons are 62 wide at a step of 66, which leaves a gap of 4: the left edges run 10, 76, 142
    // and so on to 340.
    for (TSBitbtn* b : {btnPre, btnNext, btnHistory, btnDownLoad, btnSend, btnQuit}) {
        b->SetBounds(left, 8, 62, 25);
        left += 66;
    }

    btnPre->OnClick = [this](TObject*) { PreClick(); };
    btnNext->OnClick = [this](TObject*) { NextClick(); };
    btnHistory->OnClick = [this](TObject*) { HistoryClick(); };
    btnDownLoad->OnClick = [this](TObject*) { AttachmentClick(); };
    btnSend->OnClick = [this](TObject*) { SendClick(); };
    // The button inside the attachment box makes the same choice as btnDownLoad: the reading modes
    // fetch the file, the writing modes pick one.
    edtFJ->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        if (Mode == 'G' || Mode == 'O')
            download();
        else
            upload();
    };
    edtPREid->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        if (Mode == 'R' || Mode == 'W')
            ChooseReceivers();
    };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (key == VK_RETURN && shift.Contains(ssCtrl)) {
            // Clearing the key marks it as handled, so Ctrl+Enter is not passed on as ordinary
            // input.
            key = 0;
            SendClick();
        }
    };
}

// True for a message the operator received, where the partner is its sender. For one the operator
// sent, the partner is the receiver.
bool TfrmGetPostMsg::partnerIsSender() const { return SenderId != OperatorID; }

// Must run after construction and before the dialog is shown. Mode 'W' loads nothing, so the
// operator has to choose the receivers first.
void TfrmGetPostMsg::Prepare()
{
    switch (Mode) {
    case 'G':
        DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
                   {Variant("G"), Variant(OperatorID), Variant(""), Variant(""), Variant("")}, &cdsGetRecordSet);
        NewCount = cdsGetRecordSet.RecordCount();
        cdsGetRecordSet.First();
        // With no new message the fields stay empty and arrange shows a count of 0.
        if (NewCount > 0)
            ShowCurrent();
        break;
    case 'O':
    case 'R':
        if (partnerIsSender()) {
            edtPREid->Caption = "发送人";
            edtPREid->Text = SenderName;
            edtPREid->Typeid = SenderId;
        } else {
            edtPREid->Caption = "接收人";
            edtPREid->Text = ReceiverName;
            edtPREid->Typeid = ReceiverId;
        }
        if (Mode == 'O') {
            edtTime->Text = SendTime;
            edtFJ->Text = AttachmentName;
            edtFJ->Typeid = AttachmentId;
            moData->Text = MsgText;
            // A blank id and "0" both mean that the message has no attachment, so there is nothing
            // to download.
            const std::string id = Trim(AttachmentId);
            btnDownLoad->Enabled = !(id.empty() || id == "0");
        } else {
            // A reply starts with exactly one receiver, so it can be sent, and its history opened,
            // without a visit to ChooseReceivers.
            ReceiverNames = {edtPREid->Text};
            ReceiverIds = {edtPREid->Typeid};
        }
        break;
    default:
        break;
    }
    // Comes last because the title and the browse buttons depend on the partner text and NewCount
    // set above.
    arrange();
}

void TfrmGetPostMsg::arrange()
{
    const bool reading = Mode == 'G' || Mode == 'O';
    edtPREid->BtnVisible = !reading;
    edtPREid->ReadOnly = reading;
    moData->ReadOnly = reading;
    btnSend->Caption = reading ? "回复" : "发送";
    btnDownLoad->Caption = reading ? "下载" : "上传";
    lbNewNum->Visible = Mode == 'G';
    lbNewNum->Caption = "新短消息数 : " + IntToStr(NewCount);
    // Browsing needs at least two messages; with one, both buttons are hidden.
    const bool browse = Mode == 'G' && NewCount >= 2;
    btnNext->Visible = browse;
    btnPre->Visible = browse;
    // The dataset stands on its first row at this point, so there is nothing to go back to.
    btnPre->Enabled = false;
    btnNext->Enabled = true;
    std::string title = Title;
    switch (Mode) {
    case 'G':
        edtPREid->Caption = "发送人";
        title = "新消息来自-" + std::string(edtPREid->Text);
        break;
    case 'O':
        if (partnerIsSender()) {
            title = "消息来自-" + SenderName;
        } else {
            title = "消息发送给-" + ReceiverName;
            // A message the operator sent cannot be answered. SendClick tests this visibility as
            // well, because Ctrl+Enter calls it without the button.
            btnSend->Visible = false;
        }
        break;
    case 'R':
    case 'W':
        // Replaces the caption Prepare may have set: when writing, the partner is the receiver,
        // even if he was the sender of the message being answered.
        edtPREid->Caption = "接收人";
        // The widened box reaches from 70 to 400 and so covers the place of the time box at 270,
        // which is why that one is hidden.
        edtPREid->SetBounds(edtPREid->Left, edtPREid->Top, 330, edtPREid->Height);
        edtTime->Visible = false;
        title = Mode == 'R' ? "回复消息给-" + std::string(edtPREid->Text) : std::string("写新消息");
        break;
    default:
        break;
    }
    // Through SetDialogTitle, which writes the title box only for a new title.
    SetDialogTitle(title);
    Caption = title;
    collapseHistory();
}

// Copies the current row into the controls and also into the sender and receiver fields, so that
// after paging these belong to the message on screen and not to the first one.
void TfrmGetPostMsg::ShowCurrent()
{
    if (!cdsGetRecordSet.Active() || cdsGetRecordSet.IsEmpty())
        return;
    edtPREid->Text = cdsGetRecordSet.FieldByName("PFullName")->AsString();
    edtPREid->Typeid = cdsGetRecordSet.FieldByName("PEid")->AsString();
    SenderId = edtPREid->Typeid;
    SenderName = edtPREid->Text;
    ReceiverId = cdsGetRecordSet.FieldByName("REid")->AsString();
    ReceiverName = cdsGetRecordSet.FieldByName("RFullName")->AsString();
    edtTime->Text = cdsGetRecordSet.FieldByName("SendTime")->AsString();
    edtFJ->Text = cdsGetRecordSet.FieldByName("FileName1")->AsString();
    edtFJ->Typeid = cdsGetRecordSet.FieldByName("FileId")->AsString();
    moData->Text = cdsGetRecordSet.FieldByName("Data")->AsString();
    btnDownLoad->Enabled = Trim(std::string(edtFJ->Typeid)) != "0";
    if (Mode == 'G') {
        SetDialogTitle("新消息来自-" + SenderName);
    }
    // Sent each time a row is displayed, so again when the operator pages back to it.
    DmExecuteProc("d_ModifyShortMsg;1", {"@cKind", "@Eid", "@Id"},
                  {Variant("R"), Variant(OperatorID), cdsGetRecordSet.FieldByName("Id")->AsVariant()});
    // The next message may come from another partner; an open history would then belong to the
    // wrong one.
    collapseHistory();
}

void TfrmGetPostMsg::NextClick()
{
    // RecNo counts from 1. With three messages, a click on the second moves to 3, where 3 < 3
    // fails and the button is disabled.
    if (cdsGetRecordSet.RecNo() >= cdsGetRecordSet.RecordCount())
        return;
    cdsGetRecordSet.Next();
    // The last message is shown like every other; the button simply has
    // nothing further to go to.
    btnNext->Enabled = cdsGetRecordSet.RecNo() < cdsGetRecordSet.RecordCount();
    btnPre->Enabled = true;
    ShowCurrent();
}

void TfrmGetPostMsg::PreClick()
{
    if (cdsGetRecordSet.RecNo() <= 1)
        return;
    cdsGetRecordSet.Prior();
    btnNext->Enabled = true;
    // Moving from the second message to the first gives RecNo 1, which disables the button; the
    // way forward is open again after any step back.
    btnPre->Enabled = cdsGetRecordSet.RecNo() > 1;
    ShowCurrent();
}

// Flag, visibility and height change together here and in HistoryClick. HistoryOpen must match
// what is shown, as the next click on the history button decides by it.
void TfrmGetPostMsg::collapseHistory()
{
    HistoryOpen = false;
    edtHistory->Visible = false;
    SetClientSize(ClientWidth(), ClosedHeight);
}

// Works as a toggle: an open history is closed, otherwise it is read from the server afresh, so
// reopening also shows messages added since.
void TfrmGetPostMsg::HistoryClick()
{
    if (HistoryOpen) {
        collapseHistory();
        return;
    }
    const std::string partner = Trim(std::string(edtPREid->Typeid));
    const bool writing = Mode == 'R' || Mode == 'W';
    // A history exists with one partner only. When writing to several receivers, or to none yet,
    // the click does nothing.
    if (partner.empty() || (writing && ReceiverIds.size() != 1))
        return;
    TSClientDataSet ds;
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@PREid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("H"), Variant(OperatorID), Variant(partner), Variant(""), Variant(""), Variant("")}, &ds);
    edtHistory->Clear();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const std::string fileId = Trim(ds.FieldByName("FileId")->AsString());
        // A row with a blank or "0" file id gets no attachment note in its heading line.
        const std::string attachment =
            fileId.empty() || fileId == "0" ? std::string() : "-附件:" + ds.FieldByName("FileName1")->AsString();
        edtHistory->AddLine("【" + ds.FieldByName("PFullName")->AsString() + "】(" +
                                ds.FieldByName("SendTime")->AsString() + ")" + attachment,
                            clBlue);
        edtHistory->AddLine(ds.FieldByName("Data")->AsString());
        edtHistory->AddLine("");
    }
    HistoryOpen = true;
    edtHistory->Visible = true;
    SetClientSize(ClientWidth(), OpenHeight);
}

void TfrmGetPostMsg::ChooseReceivers()
{
    // SelectOperators appends to the lists it is given, so it gets fresh ones. Handing over the
    // members would add to the earlier choice instead of replacing it, and cancelling leaves that
    // choice as it was.
    std::vector<std::string> names, ids;
    if (!SelectOperators(names, ids, "接收人"))
        return;
    ReceiverNames = names;
    ReceiverIds = ids;
    std::string shown;
    for (const auto& n : names)
        shown += n + " ";
    edtPREid->Text = shown;
    // The id is kept for a single receiver only. Two or more leave it blank, so no one of them
    // passes for the partner.
    edtPREid->Typeid = ids.size() == 1 ? ids.front() : std::string();
    collapseHistory();
}

void TfrmGetPostMsg::AttachmentClick()
{
    if (Mode == 'R' || Mode == 'W')
        upload();
    else
        download();
}

// Reads the chosen file into AttachmentBuffer at once; nothing goes to the server before
// SendClick. Changes made to the file on disk after this are not sent.
void TfrmGetPostMsg::upload()
{
    TOpenDialog dlg(this);
    dlg.Options = ofHideReadOnly | ofFileMustExist;
    if (!dlg.Execute())
        return;
    std::string message;
    Bytes data;
    if (!ReadAttachmentFile(dlg.FileName, data, message)) {
        // A refused file also drops the one chosen before, so the empty box and what would be sent
        // agree.
        AttachmentBuffer.clear();
        edtFJ->Text = "";
        ShowMsgDlg(message, "提示", mkInformation, {mbOK});
        return;
    }
    AttachmentBuffer = std::move(data);
    // The bare name is what gets stored with the attachment, while the box shows the full local
    // path.
    AttachmentName = FileNameOnly(dlg.FileName);
    edtFJ->Text = dlg.FileName;
}

void TfrmGetPostMsg::download()
{
    const std::string id = Trim(std::string(edtFJ->Typeid));
    // Guards the click on the box's own button too, which works even while btnDownLoad is
    // disabled.
    if (id.empty() || id == "0")
        return;
    Bytes data;
    if (!LoadMessageAttachment(id, data)) {
        Info("附件已不存在！");
        return;
    }
    // The name was given on the sender's workstation: only its last part is
    // proposed, in the folder the operator chooses.
    const std::string name = karst::BareFileName(std::string(edtFJ->Text), "附件");
    TSaveDialog dlg(this);
    dlg.Options = ofHideReadOnly | ofOverwritePrompt;
    dlg.FileName = name;
    // Added when the operator types a name without extension: "report.pdf" proposes "pdf".
    dlg.DefaultExt = FileExtensionOf(name);
    if (!dlg.Execute())
        return;
    karst::WriteWholeFile(dlg.FileName, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Has two meanings by mode. When reading it only notes the wish to reply and closes the dialog;
// when writing it checks the input, stores it and closes on success.
void TfrmGetPostMsg::SendClick()
{
    if (Mode == 'G' || Mode == 'O') {
        if (!btnSend->Visible)
            return;
        ReplyWanted = true;
        // Takes the partner shown at this moment, since OpenGetPostMsg reads these fields after
        // the dialog has closed.
        SenderId = edtPREid->Typeid;
        SenderName = edtPREid->Text;
        ModalResult = mrOk;
        return;
    }
    if (ReceiverIds.empty()) {
        Info("请选择接收人！");
        return;
    }
    // Either an attachment or some text that is not blank is enough; an empty buffer stands for no
    // attachment.
    if (AttachmentBuffer.empty() && Trim(std::string(moData->Text)).empty()) {
        Info("请选择附件或书写内容！");
        return;
    }
    try {
        // 0 is the id for no attachment, matching the "0" tested wherever messages are read.
        int fileId = 0;
        // Stored once before the messages, because each of them carries the id; several receivers
        // share the same stored file.
        if (!AttachmentBuffer.empty())
            fileId = StoreMessageAttachment(AttachmentBuffer, AttachmentName.empty() ? std::string(edtFJ->Text) : AttachmentName);
        WriteShortMessages(OperatorID, ReceiverIds, moData->Text, fileId);
    } catch (const std::exception& e) {
        // ModalResult stays unset, so the dialog remains open with text, receivers and attachment,
        // and the operator can try again.
        ShowMsgDlg(std::string("短消息发送失败：") + e.what(), "提示", mkError, {mbOK});
        return;
    }
    ModalResult = mrOk;
}

void OpenGetPostMsg(char mode, const std::string& senderId, const std::string& senderName,
                    const std::string& receiverName, const std::string& receiverId, const std::string& text,
                    const std::string& attachmentId, const std::string& attachmentName, const std::string& sendTime)
{
    // The values are copied out because the dialog is destroyed at the end of the block, before
    // the reply dialog opens.
    std::string replyId, replyName, rName, rId;
    {
        auto dlg = std::make_unique<TfrmGetPostMsg>(nullptr, mode, senderId, senderName, receiverName, receiverId,
                                                    text, attachmentId, attachmentName, sendTime);
        dlg->Prepare();
        dlg->ShowModal();
        if (!dlg->ReplyWanted)
            return;
        replyId = dlg->SenderId;
        replyName = dlg->SenderName;
        rName = dlg->ReceiverName;
        rId = dlg->ReceiverId;
    }
    // The recursion ends after one step: in mode 'R' SendClick does not set ReplyWanted, so the
    // inner call returns.
    OpenGetPostMsg('R', replyId, replyName, rName, rId, "", "", "", "");
}
