// 工种工序统计表: the piece-rate pay of a period per work class, and its
// drill-down 工序明细表 with the work orders of one class.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TSCheckBox;

class TfrmWorkListStat : public TfrmMDIParent {
public:
    explicit TfrmWorkListStat(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnDetail = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    int Period = 0;
    std::string DateBegin, DateEnd;

    // Asks for the period; ConditionAccepted tells whether the window may open.
    void ChooseOnOpen();
    void SetPeriod(int period);
    void LoadData();
    void btnConditionClick();
    void btnDetailClick();
};

class TfrmWorkListDetail : public TfrmMDIParent {
public:
    explicit TfrmWorkListDetail(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSCheckBox* boxNumZero = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    int Period = 0;
    std::string DateBegin, DateEnd, ClassId, ClassName;

    void LoadData();
};

TfrmWorkListStat* OpenWorkListStat();
TfrmWorkListDetail* OpenWorkListDetail(int period, const std::string& classId, const std::string& className,
                                       bool canPrint = true);
