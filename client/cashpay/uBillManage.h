// The register of bank notes (银行票据管理) with its note and filter dialogs.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

// Declares the note list window, its add/edit dialog and its filter dialog, with the functions
// that open them; the list window owns the filter and passes it by reference to the filter dialog.
class TVibGrid;

class TfrmBillManage : public TfrmMDIParent {
public:
    explicit TfrmBillManage(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton *btnFind = nullptr, *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr, *btnFinish = nullptr,
                  *btnPrint = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    // '1' all notes, '2' finished, '3' unfinished, '4' unfinished and due by the login date.
    char FinishFilter = '1';
    // Partner name to filter by; empty means no restriction.
    std::string PartnerFilter;
    void ShowFilterText();
    void DeclareColumns();
    void LoadNotes();
    std::string CurrentId() const;
    bool CurrentFinished() const;
};

class TfrmAddBillManage : public TfrmDialogParent {
public:
    TfrmAddBillManage(TComponent* AOwner, char kind, const std::string& id);
    // Key of the note being edited; not sent when adding.
    std::string NoteId;
    TEdit *sBillNo = nullptr, *SAmount = nullptr, *SMemo = nullptr;
    TSLabelBtnEdit* SUName = nullptr;
    TDateTimePicker* SToDate = nullptr;
    TCheckBox* SFinish = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    void LoadNote();
    bool ValidateNote();
    bool SaveNote();
};

class TfrmFindBillManage : public TfrmDialogParent {
public:
    explicit TfrmFindBillManage(TComponent* AOwner);
    TRadioButton *rbAll = nullptr, *rbFinished = nullptr, *rbOpen = nullptr, *rbDue = nullptr;
    TSLabelBtnEdit* uUtypeName = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
};

bool OpenAddBillManage(char kind, const std::string& id);
// Returns false on cancel and leaves both arguments as they were.
bool FindBillManage(char& finish, std::string& partner);
TfrmBillManage* OpenBillManage();
