// Gross profit per bill: the sales and sales-return bills of a period with
// their sales amount, cost and profit; and the cost detail of one bill.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmBilProfitBook : public TfrmMDIParent {
public:
    explicit TfrmBilProfitBook(TComponent* AOwner);
    ~TfrmBilProfitBook() override;

    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* cdsDetail = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* tbtCost = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    void QueryClick();
    // 调阅单据: the current row's bill; false on a row without one.
    bool BillClick();
    // 成本详情: the cost detail of the current row's bill, or none.
    class TfrmSaleCostDetail* CostClick();
};

class TfrmSaleCostDetail : public TfrmMDIParent {
public:
    TfrmSaleCostDetail(TComponent* AOwner, TSClientDataSet* rows);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
};

TfrmBilProfitBook* OpenBilProfitBook();
TfrmSaleCostDetail* OpenSaleCostDetail(TSClientDataSet* rows, bool canPrint = true);
