// The monthly pay data (工资发放明细表): one row per employee and one
// column per pay item of a period, with the totals and each employee's
// income tax computed and stored on every load while the period may be
// changed. The edit dialog (修改工资数据) changes one employee's amounts.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;
class TSEdit;
class TSBitbtn;

class TfrmPayData : public TfrmMDIParent {
public:
    // `period` as ChoosePeriod returns it ("-1": cancelled).
    TfrmPayData(TComponent* AOwner, const std::string& period);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnSave = nullptr;
    TKarstTButton* btnAddEmployee = nullptr;
    TKarstTButton* btnDelEmployee = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    std::string Period;
    std::vector<std::string> ItemIds;
    std::string TaxItemId;
    bool Editable = false;

    void DeclareColumns();
    void CheckInherit();
    void LoadData();
    void SetPeriod(const std::string& period);
    void btnConditionClick();
    void btnSaveClick();
    void btnAddEmployeeClick();
    void btnDelEmployeeClick();

private:
    // Makes the employee's row current after a reload.
    void showEmployee(const std::string& eid);
};

class TfrmEditPayDate : public TfrmDialogParent {
public:
    TfrmEditPayDate(TComponent* AOwner, const std::string& eid, const std::string& period);
    std::string Eid, Period;
    TSEdit* edtName = nullptr;
    TSEdit* edtCode = nullptr;
    std::vector<TSEdit*> Edits;
    std::vector<std::string> EditItemIds;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    void BuildEdits();
    // Checks every amount, then writes them all; true when written.
    bool SaveAmounts();
    // The first amount takes the focus, so that the operator types at once.
    void FormShow(TObject* Sender) override;
};

bool EditPayData(const std::string& eid, const std::string& period);
// The dialog's modal result: mrOk saved, mrAbort refused because the month
// can no longer change, anything else cancelled.
int ShowEditPayData(const std::string& eid, const std::string& period);

TfrmPayData* OpenPayData();
