// Bill statistics: the quantities and amounts of one bill type by goods
// over a period, one goods tree level at a time, and its list window with
// every goods under a class.
#pragma once
#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TVibGrid;

// The bill type of a kind digit '0'..'8' (0 for any other).
int BilStatisticType(char kind);

class TfrmBilStatistic : public TfrmMDIParent {
public:
    TfrmBilStatistic(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;

    int BilType = 0;
    std::string ClassId;
    class TfrmBilStatisticList* LastList = nullptr;

    void LoadData();
    void QueryClick();
    void GridDblClick();
    void ReturnClick();
    bool ListClick();
    std::vector<Variant> CallValues(int lie, const std::string& gid) const;
};

class TfrmBilStatisticList : public TfrmMDIParent {
public:
    TfrmBilStatisticList(TComponent* AOwner, const std::string& title, int bilType, TSClientDataSet* rows, bool canPrint);
    TVibGrid* GrdMain = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    int BilType = 0;
    void CheckClick();
};

TfrmBilStatistic* OpenBilStatistic();
TfrmBilStatisticList* OpenBilStatisticList(const std::string& title, int bilType, TSClientDataSet* rows, bool canPrint);
