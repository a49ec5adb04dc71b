// The multi-column ledger 多栏账簿: one parent account over dates or
// periods, one row per voucher with a column per sub-account, rows built by
// BuildMultiBookRows; its condition box checks the account and the range.
#pragma once
#include "MultiBookRows.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TParamsList;

class TfrmMultiBook : public TfrmMDIParent {
public:
    explicit TfrmMultiBook(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtVoucher = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    bool NoMovements = false;

    bool AskConditions();
    void Query();
    bool OpenVoucherOfRow();
};

TfrmMultiBook* OpenMultiBook(const TParamsList* conditions = nullptr);
