// Best and slow sellers: the goods of a warehouse and date range judged by
// their sold quantity, against a fixed quantity or as a percentage of one
// of four bases (this period's purchases, last stock plus purchases, this
// period's stock, other receipts plus purchases).
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

class Tfrmsalable : public TfrmMDIParent {
public:
    Tfrmsalable(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtSet = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    char StatMode = 'B';
    double StatNumber = 0;

    void DeclareColumns();
    void LoadData();
    void QueryClick();
    void SetClick();
};

// The rows a window keeps in the percentage modes: t = |base| × number /
// 100; a best-selling window (kind 'C') drops rows that sold less than t in
// magnitude, a slow-selling one rows that sold more.
bool SalableKeeps(char kind, double baseSaleNum, double outNum, double number);

class TfrmSalableSet : public TfrmDialogParent {
public:
    TfrmSalableSet(TComponent* AOwner, char windowKind);
    TSCheckBox* cbPercent = nullptr;
    TSCheckBox* cbQuantity = nullptr;
    TSRadioGroup* rgBase = nullptr;
    TSpinEdit* seNumber = nullptr;
    TLabel* lblNumber = nullptr;
    TLabel* lblPercent = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    void PercentClick();
    void QuantityClick();
};

bool EditSalableSet(char& mode, double& number, char windowKind);
Tfrmsalable* OpenSalable(char kind);
