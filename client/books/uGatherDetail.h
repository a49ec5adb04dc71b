// The detail accounts of the purchase and sales summaries: the bill lines
// of one record or class over the summary's period. Opened by the summary
// books and their lists only; the book hands over whether the operator may
// print.
#pragma once
#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmGatherDetailBase : public TfrmMDIParent {
public:
    // `list` holds the summary's conditions; the window keeps a copy. The
    // record's id goes into the kind's own condition.
    TfrmGatherDetailBase(TComponent* AOwner, char AKind, bool sales, const std::string& id, const TParamsList* list,
                         bool canPrint);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    const bool Sales;

    void DeclareColumns();
    void LoadData();
    // 调阅单据: the bill of the current row; false on a row without one.
    bool BillClick();
    // The arguments of the last load (for the caller and tests).
    std::vector<std::string> LastNames;
    std::vector<Variant> LastValues;
};

class TfrmBuyGatherDetail : public TfrmGatherDetailBase {
public:
    TfrmBuyGatherDetail(TComponent* AOwner, char AKind, const std::string& id, const TParamsList* list, bool canPrint)
        : TfrmGatherDetailBase(AOwner, AKind, false, id, list, canPrint)
    {
    }
};

class TfrmSaleGatherDetail : public TfrmGatherDetailBase {
public:
    TfrmSaleGatherDetail(TComponent* AOwner, char AKind, const std::string& id, const TParamsList* list, bool canPrint)
        : TfrmGatherDetailBase(AOwner, AKind, true, id, list, canPrint)
    {
    }
};

// Open the detail account of record `id` of kind `kind` under the
// conditions `list`. An empty id opens nothing: a detail of "no record"
// would list everything under a record's title.
TfrmBuyGatherDetail* OpenBuyGatherDetail(const std::string& id, const TParamsList* list, char kind, bool canPrint);
TfrmSaleGatherDetail* OpenSaleGatherDetail(const std::string& id, const TParamsList* list, char kind, bool canPrint);
