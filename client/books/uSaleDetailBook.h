// The sales and purchase detail book: the bill lines of a period grouped by
// a kind of base record, each group with a heading and a 小计, a 合计 at
// the end. Upper-case kinds are sales books, lower-case purchase books; the
// check box 按商品汇总 sums each group's lines by goods.
#pragma once
#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmSaleDetailBook : public TfrmMDIParent {
public:
    TfrmSaleDetailBook(TComponent* AOwner, char AKind);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;

    bool Sales() const;
    void DeclareColumns();
    void LoadData();
    void QueryClick();
    bool BillClick();
    // The arguments of the last load (for tests).
    std::vector<std::string> LastNames;
    std::vector<Variant> LastValues;
};

TfrmSaleDetailBook* OpenSaleDetailBook(char kind);
