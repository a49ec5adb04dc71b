// The pay items (工资项目信息): the columns of the payroll in their order,
// each an addition or a deduction with its allocation account, added,
// edited, deleted and moved here; the dialog 增加工资项目 adds or edits one.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TSLabelBtnEdit;
class TSRadioButton;
class TSCheckBox;
class TSBitbtn;

class TfrmPayInfo : public TfrmMDIParent {
public:
    explicit TfrmPayInfo(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnUp = nullptr;
    TKarstTButton* btnDown = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void LoadData();
    void btnEditClick();
    void btnDeleteClick();
    // "U" (up) or "W" (down), then the row above or below becomes current.
    void MoveItem(const char* mode, int step);
};

class TfrmAddPayInfo : public TfrmDialogParent {
public:
    // kind 'A' adds, 'E' edits ItemId.
    TfrmAddPayInfo(TComponent* AOwner, char kind);

    std::string ItemId;
    std::string DefaultName;   // the account additions share
    std::string DefaultId;
    TSLabelBtnEdit* szName = nullptr;
    TSLabelBtnEdit* szBname = nullptr;
    TSRadioButton* AddCheck = nullptr;
    TSRadioButton* ReduceCheck = nullptr;
    TSCheckBox* Using = nullptr;
    TLabel* lblNote = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    void Prepare();
    void KindChanged();
    // 确定: true when the item was saved.
    bool Save();
};

// Shows the dialog modally; the caller reloads whatever the outcome.
void AddPayInfo(char kind, const std::string& id);

TfrmPayInfo* OpenPayInfo();
