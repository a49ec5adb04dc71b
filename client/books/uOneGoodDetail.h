// One goods' stock detail ledger: its movements in a warehouse (or all)
// between two dates, bill by bill, with the opening row, a total per
// accounting period, a year-to-date total and the running balance.
#pragma once
#include "uMDIParent.h"

#include "GoodDetailRows.h"

#include <vector>

class TVibGrid;

class TfrmOneGoodDetail : public TfrmMDIParent {
public:
    // A given condition list (a drill-down) keeps its terms; the title then
    // reads 商品明细账.
    TfrmOneGoodDetail(TComponent* AOwner, const TParamsList* AList);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    void FillRows();
    void FillBalances();
    void QueryClick();
    void BillClick();

private:
    std::vector<karst::books::TDetailRecord> records_;
    std::vector<karst::books::TDetailRow> rows_;
    void writeRows();
};

// The menu opener and the drill-down target: true when the window opened.
TfrmOneGoodDetail* OpenOneGoodDetail(const TParamsList* list);
TfrmOneGoodDetail* OpenOneGoodDetailFrom(const TParamsList* list, bool canPrint);
