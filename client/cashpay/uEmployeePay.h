// The employee pay report (职员工资报表): the pay of a range of periods per
// employee or department, for everyone or one department or employee, with
// the stored income tax; its conditions come from 查询条件, and 个人明细
// opens an employee's pay month by month (个人工资明细).
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;
class TSLabelBtnEdit;
class TSLabelComboBox;
class TSBitbtn;
class TParamsList;

class TfrmEmployeePay : public TfrmMDIParent {
public:
    explicit TfrmEmployeePay(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnSee = nullptr;
    TKarstTButton* btnDetail = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    std::string BeginDate, EndDate;
    char View = 'E';
    std::vector<std::string> ItemIds;

    void DeclareColumns();
    void LoadData();
    void btnSeeClick();
    void btnConditionClick();
    void btnDetailClick();

private:
    void runConditions();
};

class TfrmEmployeePayCond : public TfrmDialogParent {
public:
    TfrmEmployeePayCond(TComponent* AOwner, const TParamsList* list);

    TSLabelBtnEdit* edtDepartment = nullptr;
    TSLabelBtnEdit* edtEmployee = nullptr;
    TSLabelComboBox* BoxBegin = nullptr;
    TSLabelComboBox* BoxEnd = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancal = nullptr;

    // The controls from the condition list and back.
    void ShowParams();
    void ReadParams();
    void btnOkClick();
};

class TfrmEmployeeDetail : public TfrmMDIParent {
public:
    TfrmEmployeeDetail(TComponent* AOwner, const TParamsList* list);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;
    std::vector<std::string> ItemIds;

    void DeclareColumns();
    void LoadData();
};

// The condition dialog over a copy of `list`; on OK the copy replaces it.
bool ShowEmployeePayCond(TParamsList& list);
TfrmEmployeeDetail* OpenEmployeeDetail(const TParamsList& list, bool canPrint = true);
TfrmEmployeePay* OpenEmployeePay();
