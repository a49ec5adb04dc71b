// The allocation settings (工资分配设置): by hand (手工分配, the operator
// enters the debit side of the allocation) or by employee (按员工分配, each
// employee's pay goes to his cost or expense account, chosen here).
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TSRadioButton;

class TfrmFeeSet : public TfrmMDIParent {
public:
    explicit TfrmFeeSet(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSRadioButton* btnHandwork = nullptr;
    TSRadioButton* btnEmployeework = nullptr;
    TKarstTButton* btnSave = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    std::string Mode = "0";   // "0" by hand, "1" by employee
    bool Changed = false;

    void LoadData();
    void GridDblClick();
    // 保存: true when saved (or nothing to save was reported).
    bool Save();
    void FormClose(TObject* Sender, TCloseAction& Action) override;

private:
    std::string storedMode() const;
};

TfrmFeeSet* OpenFeeSet();
