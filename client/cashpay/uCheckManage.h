// The cheque register: cheques bought in runs of at most 50, issued,
// written off or voided, listed under conditions of their own.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

class TVibGrid;

// The register is an MDI window, while the three classes after it are dialogs. Each dialog has its
// own Show function at the end of the header, so a caller need not construct one itself.
class TfrmCheckManage : public TfrmMDIParent {
public:
    explicit TfrmCheckManage(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton *btnCondition = nullptr, *btnBuy = nullptr, *btnIssue = nullptr, *btnWriteOff = nullptr, *btnVoid = nullptr,
                  *btnDelete = nullptr, *btnPrint = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    void DeclareColumns();
    void LoadData();
    void RowClicked();
    void DeleteCheque();
    // The mode is a single character, the same type that ShowBillUsed and the TfrmBillUsed
    // constructor take.
    void UseCheque(char mode);
};

class TfrmCheckManageConBox : public TfrmDialogParent {
public:
    // The conditions come in through a const pointer, so the dialog cannot change the caller's
    // list by it; ShowCheckManageConBox takes the list by non-const reference and can hand changes
    // back.
    TfrmCheckManageConBox(TComponent* AOwner, const TParamsList* list);
    TComboBox* cbStatus = nullptr;
    TCheckBox* chkSaveDates = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
};

class TfrmShopCheck : public TfrmDialogParent {
public:
    explicit TfrmShopCheck(TComponent* AOwner);
    TSLabelBtnEdit* edtBank = nullptr;
    TComboBox* cbKind = nullptr;
    // Both ends of the run are typed as text and need converting before the run can be counted.
    // With both ends included, 101 to 150 is 50 cheques, the most one run may hold.
    TEdit *edtFirst = nullptr, *edtLast = nullptr, *edtBuyer = nullptr;
    TDateTimePicker* dtpBuy = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    // Stores the run whole; true when every number was stored.
    bool Buy();
};

class TfrmBillUsed : public TfrmDialogParent {
public:
    TfrmBillUsed(TComponent* AOwner, char mode, const std::string& id);
    char Mode = 'F';
    std::string ChequeId;
    TEdit *edtBank = nullptr, *edtNo = nullptr, *edtKind = nullptr, *edtUser = nullptr, *edtLimit = nullptr, *edtUsed = nullptr,
          *edtGather = nullptr, *edtCloser = nullptr, *edtPurpose = nullptr;
    TDateTimePicker *dtpUse = nullptr, *dtpClose = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    void LoadCheque();
    bool Save();
};

bool ShowCheckManageConBox(TParamsList& list);
bool ShowShopCheck();
bool ShowBillUsed(char mode, const std::string& id);
TfrmCheckManage* OpenCheckManage();
