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

    // Shows the account's openings and open items. With keepTypedOpenings
    // (an open item was just keyed for the account shown) the two openings
    // stay as the operator typed them, saved or not, and only the items and
    // the adjusted balances are read again.
    void LoadAccount(bool keepTypedOpenings = false);
    void ComputeAdjusted();
    void Save();
};

TfrmBankInit* OpenBankInit();
