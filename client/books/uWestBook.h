// The running accounts: the bills of a period in date order, all of them
// or grouped by customer, supplier, employee, warehouse or department with
// a heading, a 小计 per group and a 合计 at the end.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmWestBook : public TfrmMDIParent {
public:
    TfrmWestBook(TComponent* AOwner, char AKind);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    void QueryClick();
    bool BillClick();
};

TfrmWestBook* OpenWestBook(char kind);
