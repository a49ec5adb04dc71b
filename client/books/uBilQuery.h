// The bill search (单据查找): posted business bills and orders by partner,
// employee, goods, department, warehouse, type, number, summary, remark and
// date. From the list the operator opens a bill, red-reverses a posted
// bill, or copies bills into new drafts.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmBilQuery : public TfrmMDIParent {
public:
    explicit TfrmBilQuery(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtLoadBil = nullptr;
    TKarstTButton* tbtRed = nullptr;
    TKarstTButton* tbtCopy = nullptr;
    TKarstTButton* tbtGetCond = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* cbpassred = nullptr;

    void DeclareColumns();
    void LoadData();
    // A bill posted, reversed or deleted in another window: searched again.
    void BillsChanged() override { LoadData(); }
    void QueryClick();
    // 调阅单据: the current row's bill or order; false when none opened.
    bool LoadBilClick();
    // 红冲: reverses the current row's posted bill; true when it was.
    bool RedClick();
    // 复制: the selected rows from `first` to `last` (grid rows) into new
    // drafts; the number of drafts made.
    int CopyRows(int first, int last);
    int CopyClick();
};

TfrmBilQuery* OpenBilQuery();
