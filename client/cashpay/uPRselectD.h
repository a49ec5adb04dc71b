// 部门选择: the departments without sub-departments, then 其他 (employees
// without a department, id "00000") and 全部 (every department, id "%").
#pragma once
#include "uDialogParent.h"

#include <string>

class TVibGrid;
class TSBitbtn;
class TSClientDataSet;

class TfrmPRselectD : public TfrmDialogParent {
public:
    explicit TfrmPRselectD(TComponent* AOwner);
    ~TfrmPRselectD() override;

    TVibGrid* GrdMain = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    void LoadData();
    std::string ChosenId() const;

private:
    TSClientDataSet* ds_ = nullptr;
};

bool OpenPRselectD(std::string& departmentId);
