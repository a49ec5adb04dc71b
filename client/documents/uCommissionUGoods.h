// Consigned goods per partner and goods for a period (受托供应商商品查询 'S',
// 委托客户商品查询 'W'): the period's movement and the holding at its end,
// with a drill-down to the detail ledger.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;

class TfrmCommissionUGoodsQuery : public TfrmMDIParent {
public:
    TfrmCommissionUGoodsQuery(TComponent* AOwner, char AKind);

    char KindChar;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    // 明细账: the partner's movements of the row's goods (ledger type D).
    void DetailClick();
};

// Opens the window; `askConditions` shows the condition box first (a
// cancel closes the window and answers nullptr).
TfrmCommissionUGoodsQuery* OpenCommissionUGoodsQuery(char kind, bool askConditions = true);
