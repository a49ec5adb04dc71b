// Contact persons of a supplier or client: the list of one unit's contacts
// with add, edit and delete, and the contact dialog.
#pragma once
#include "uDialogParent.h"

#include "KarstToolBar.h"

#include <string>

class TVibGrid;
class TSClientDataSet;

class TfrmLinkMan : public TfrmDialogParent {
public:
    TfrmLinkMan(TComponent* AOwner, const std::string& ownerTable, const std::string& unitId,
                const std::string& shownName);
    ~TfrmLinkMan() override;

    std::string UnitId;
    std::string OwnerTable;
    std::string ShownName;
    std::string ContactId;   // the contact last edited

    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* SClientDataSet1 = nullptr;
    TLabel* SLabelLabel1 = nullptr;
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnEdit = nullptr;
    TSBitbtn* btnDel = nullptr;
    TSBitbtn* btnClose = nullptr;

    void LoadList();
    void AddClick();
    void EditClick();
    void DeleteClick();
};

class TfrmAddLinkMan : public TfrmDialogParent {
public:
    TfrmAddLinkMan(TComponent* AOwner, char mode, const std::string& unitId, const std::string& shownName,
                   const std::string& contactId);

    char Mode = 'A';
    std::string UnitId;
    std::string ShownName;
    std::string ContactId;

    TEdit* edtFullName = nullptr;
    TComboBox* CbSex = nullptr;
    TDateTimePicker* edtBirthday = nullptr;
    TEdit* edtDuty = nullptr;
    TEdit* edtCall = nullptr;
    TEdit* edtEmail = nullptr;
    TEdit* edtPhone = nullptr;
    TEdit* edtVisitDate = nullptr;
    TEdit* edtHandSet = nullptr;
    TEdit* edtPostCode = nullptr;
    TEdit* edtAddress = nullptr;
    TEdit* edtMemo = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSBitbtn* btnPrint = nullptr;

    void LoadContact();
    // The check and the save of 确定; true when saved.
    bool Save();
};

// The contact list of a unit, modal; mode 'R' only shows it.
void OpenContacts(const std::string& ownerTable, const std::string& unitId, const std::string& shownName, char mode);
// The contact dialog; true when it saved.
bool OpenContactDialog(const std::string& unitId, const std::string& shownName, const std::string& contactId,
                       char mode);
