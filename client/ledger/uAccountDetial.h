// The detail ledger 明细分类账, the account journal 科目日记账 and the
// cashier journal 出纳日记账: one account over a date range with its
// running balance, rows built by BuildLedgerBookRows from the book's
// procedure (opening, the year before the range, the lines).
#pragma once
#include "LedgerBookRows.h"
#include "uMDIParent.h"

#include <map>
#include <string>

class TVibGrid;
class TParamsList;

class TfrmLedgerBookParent : public TfrmMDIParent {
public:
    TfrmLedgerBookParent(const std::string& title, TComponent* AOwner, karst::ledger::TLedgerBookKind kind,
                         const TParamsList* conditions);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtVoucher = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    karst::ledger::TLedgerBookKind BookKind;

    // The default conditions of a window opened from the menu.
    void AddDefaultConditions();
    // Asks the conditions; false when cancelled or refused.
    bool AskConditions();
    void DeclareColumns();
    void LoadBook();
    // The voucher of the current row; false with the message on a row
    // without one.
    bool OpenVoucherOfRow();
    std::string AccountId() const;

private:
    std::map<long long, std::string> typeNames_;
};

class TfrmAccountDetial : public TfrmLedgerBookParent {
public:
    TfrmAccountDetial(TComponent* AOwner, const TParamsList* conditions);
};
class TfrmAccountDayDetial : public TfrmLedgerBookParent {
public:
    explicit TfrmAccountDayDetial(TComponent* AOwner);
};
class TfrmCasherDayDetail : public TfrmLedgerBookParent {
public:
    explicit TfrmCasherDayDetail(TComponent* AOwner);
};

// The openers: the detail ledger with a copy of the given conditions (a
// condition 45 of "1" skips the box); nullptr when the box was cancelled.
TfrmAccountDetial* OpenAccountDetial(const TParamsList* conditions = nullptr);
TfrmAccountDayDetial* OpenAccountDayDetial();
TfrmCasherDayDetail* OpenCasherDayDetail();
