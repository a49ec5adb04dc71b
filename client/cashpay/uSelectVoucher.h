// The voucher picker of the journal entry dialogs: the stored voucher lines
// of the account in a period, the lines taken before hidden unless asked.
#pragma once
#include "uDialogParent.h"

#include <string>

class TVibGrid;
class TSClientDataSet;

class TfrmSelectVoucher : public TfrmDialogParent {
public:
    TfrmSelectVoucher(TComponent* AOwner, const std::string& accountId);
    ~TfrmSelectVoucher() override;
    std::string AccountId;
    TComboBox* cbPeriod = nullptr;
    TVibGrid* GrdMain = nullptr;
    TCheckBox* chkSelected = nullptr;
    TSBitbtn *btnVoucher = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    TSClientDataSet* Data = nullptr;

    struct Picked {
        std::string line, no, voucherNo, otherCode, summary, date;
        double debit = 0, lend = 0;
    } Result;

    void LoadData();
    bool Choose();
};

bool SelectCashierVoucher(const std::string& accountId, TfrmSelectVoucher::Picked& out);
