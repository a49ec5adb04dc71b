// The pay list (工资发放表, kind 'O') per employee or department and the pay
// slips (打印工资条, kind 'P', per employee with a template of their own):
// read-only cross tables of a period with the stored income tax.
#pragma once
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmPayPutOut : public TfrmMDIParent {
public:
    TfrmPayPutOut(TComponent* AOwner, char kind, const std::string& period);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnSee = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    char PayKind = 'O';
    char View = 'E';
    std::string Period;
    std::vector<std::string> ItemIds;

    void DeclareColumns();
    void LoadData();
    void btnSeeClick();
    void btnConditionClick();
};

TfrmPayPutOut* OpenPayPutOut(char kind);
