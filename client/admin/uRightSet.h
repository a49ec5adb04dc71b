// Operator groups and rights: groups hold function rights (with up to 50
// detail rights each), operators receive them by belonging to groups. The
// dialog keeps the groups, the operators taken from the employees, their
// memberships, the chief-accountant mark, the rights of each group and the
// operators' passwords (cleared here).
#pragma once

#include "KarstAligrid.h"
#include "KarstPanels.h"
#include "uDialogParent.h"

#include <memory>
#include <string>
#include <vector>

// What each node of the left tree carries.
struct TPtreeRec {
    std::string Id;
    std::string Memo;
    bool IsGroup = false;
    int Mark = 0;   // a group's SysId, an operator's IsManager
};

class TfrmRightSet : public TfrmDialogParent {
public:
    explicit TfrmRightSet(TComponent* AOwner);
    ~TfrmRightSet() override;

    TTreeView* TrvLeft = nullptr;
    TTreeView* TrvRight = nullptr;
    TStringKarstGrid* GrdTop = nullptr;      // FIX, Caption, check, ModuleNo, Detail
    TStringKarstGrid* GrdBottom = nullptr;   // caption, check, DetailNo
    TSBitbtn* btnAll = nullptr;
    TSBitbtn* btnClear = nullptr;
    TSBitbtn* btnExit = nullptr;
    TSBitbtn* btnHelp = nullptr;
    TSBitbtn* tbAddGroup = nullptr;
    TSBitbtn* tbAddOperator = nullptr;
    TPopupMenu* pmGroup = nullptr;
    TPopupMenu* pmOperator = nullptr;
    TMenuItem *miAddGroup = nullptr, *miEditGroup = nullptr, *miCopyGroup = nullptr, *miDeleteGroup = nullptr;
    TMenuItem *miAddOperator = nullptr, *miDeleteOperator = nullptr, *miSetManager = nullptr,
              *miSetRights = nullptr, *miClearPassword = nullptr;
    TTreeNode* GroupRoot = nullptr;
    TTreeNode* OperatorRoot = nullptr;
    TTreeNode* ModuleRoot = nullptr;

    int CurrentGroupId = 0;
    int CurrentModuleNo = 0;
    int DetailRow = 0;   // the function row whose details are shown

    void SetupTrees();
    void LoadGroups();
    void LoadOperators();
    void LoadModules();
    void TrvLeftChange(TTreeNode* node);
    void TrvRightChange(TTreeNode* node);
    void ShowRights(bool isGroup);
    void LoadDetails(int row);
    void ShowDetails();
    void ToggleFunction(int row);
    bool FunctionShownHeld() const;   // the function whose details are shown is held
    void ToggleDetail(int row);
    void SaveDetails();
    void SelectAll(bool grant);
    // Column indexes of GrdTop.
    static constexpr int ColCaption = 1, ColCheck = 2, ColModule = 3, ColDetail = 4;

    void AddGroupClick(int kind);   // 0 new, 1 change, 2 copy
    void DeleteGroupClick();
    void AddOperatorClick();
    void DeleteOperatorClick();
    void SetManagerClick();
    void SetRightsClick();
    void ClearPasswordClick();

    TPtreeRec* LeftRec() const;

private:
    TPtreeRec* newRec(TPtreeRec rec);
    std::vector<std::unique_ptr<TPtreeRec>> recs_;
};

class TfrmAddGroup : public TfrmDialogParent {
public:
    explicit TfrmAddGroup(TComponent* AOwner);
    TEdit* edtName = nullptr;
    TEdit* edtMemo = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
};

class TfrmSetGroup : public TfrmDialogParent {
public:
    explicit TfrmSetGroup(TComponent* AOwner);
    TGroupBox* GroupBox1 = nullptr;
    TCheckListBox* lstGroups = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    std::vector<std::string> GroupIds;
    std::string OperatorId;
    int LockedItem = -1;   // the system group of a chief accountant
    bool LockedChecked = false;   // whether he was in it when the list was loaded
    void Load(const std::string& operatorId, int mark);
    void btnOkClick(TObject* Sender);
};

void OpenRightSet();
bool OpenAddGroup(std::string& name, std::string& memo);
bool OpenSetGroup(const std::string& operatorId, int mark);
