// The bank openings of one account on both sides (company journal and bank
// statement) with the open items keyed before the start and the adjusted
// balances, which must agree before the books can be started.
#pragma once
#include "uMDIParent.h"

#include <string>

class TfrmBankInit : public TfrmMDIParent {
public:
    explicit TfrmBankInit(TComponent* AOwner);
    TSLabelBtnEdit* edtAccount = nullptr;
    TEdit *edtJournalOpen = nullptr, *edtJournalPlus = nullptr, *edtJournalMinus = nullptr, *edtJournalAdjusted = nullptr;
    TEdit *edtBankOpen = nullptr, *edtBankPlus = nullptr, *edtBankMinus = nullptr, *edtBankAdjusted = nullptr;
    TKarstTButton *btnCompany = nullptr, *btnBank = nullptr, *btnHelp = nullptr, *btnSave = nullptr, *btnClose = nullptr;

    void LoadAccount();
    void ComputeAdjusted();
    void Save();
};

TfrmBankInit* OpenBankInit();
