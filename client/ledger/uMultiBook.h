// The multi-column ledger 多栏账簿: one parent account over dates or
// periods, one row per voucher with a column per sub-account, rows built by
// BuildMultiBookRows; its condition box checks the account and the range.
#pragma once
#include "MultiBookRows.h"
#include "uDialogParent.h"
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
    // The colour of the next voucher or total row: RowColor1 first.
    bool SecondColorNext = false;

    bool AskConditions();
    void Query();
    bool OpenVoucherOfRow();
};

TfrmMultiBook* OpenMultiBook(const TParamsList* conditions = nullptr);

// The multi-column book's own condition box: a parent account (a leaf is
// refused as soon as it is picked), dates or periods, unposted vouchers.
class TfrmMultiBookCond : public TfrmDialogParent {
public:
    explicit TfrmMultiBookCond(const TParamsList& conditions);

    TSLabelBtnEdit* edtAccount = nullptr;
    TRadioButton* RbDate = nullptr;
    TRadioButton* RbPeriod = nullptr;
    TSLabelDate* edtStartDate = nullptr;
    TSLabelDate* edtEndDate = nullptr;
    TComboBox* cobPeriodStart = nullptr; // item i is period i + 1
    TComboBox* cobPeriodEnd = nullptr;
    TLabel* lblPeriodStart = nullptr;
    TLabel* lblPeriodEnd = nullptr;
    TSCheckBox* chkInclude = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    bool ByPeriod() const;
    void SetPeriodMode(bool byPeriod);
    // After a pick: an account without sub-accounts is refused and cleared.
    bool AccountPicked();
    // 确定: the refusal shown and the box kept open, else OK.
    void OkClick();
    // The controls into `conditions` (date mode clears the periods, period
    // mode the dates).
    void Store(TParamsList& conditions) const;
};

// The box over a copy of `conditions`; on OK the copy replaces them.
bool ShowMultiBookCondition(TParamsList& conditions);
