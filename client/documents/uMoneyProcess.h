// 收款过程 / 付款过程: the header of one bill and every payment or receipt
// recorded against it, its own payment at posting included, with their
// total.
#pragma once

#include "uMDIParent.h"

class TVibGrid;

class TfrmMoneyProcess : public TfrmMDIParent {
public:
    TfrmMoneyProcess(TComponent* AOwner, int bilId);

    int BilId = 0;
    TSGroupBox* GroupBox1 = nullptr;
    TSLabelLabel *lblUtype = nullptr, *lblNumber = nullptr, *lblDate = nullptr, *lblAmount = nullptr,
                 *lblGatherAmount = nullptr, *lblSummary = nullptr;
    TKarstTButton *tbtLoadBil = nullptr, *tbtPrint = nullptr, *tbtClose = nullptr;
    TVibGrid* GrdMain = nullptr;

    void LoadHistory();
    void tbtLoadBilClick();
};

void OpenMoneyProcess(int bilId);
