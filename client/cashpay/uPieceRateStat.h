// 计件工资查询: one row per employee and one column per work order worked
// in the period (class name - order name), with the employee's total;
// 选择部门 narrows it to one department, 其他 or 全部.
#pragma once
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmPieceRateStat : public TfrmMDIParent {
public:
    explicit TfrmPieceRateStat(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnDepartment = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    int Period = 0;
    std::string DateBegin, DateEnd;
    // The work orders with a column, in column order.
    std::vector<std::string> OrderIds;

    void ChooseOnOpen();
    void SetPeriod(int period);
    void LoadData(const std::string& departmentId);
    void btnConditionClick();
    void btnDepartmentClick();
};

TfrmPieceRateStat* OpenPieceRateStat();
