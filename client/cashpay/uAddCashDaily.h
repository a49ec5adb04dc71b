// The entry dialogs of the cash journal (TfrmAddCashDaily) and of the bank
// journal and statement (TfrmAddBankDaily): add (A) or change (E) one entry,
// optionally taken from a voucher line with the picker.
#pragma once
#include "uDialogParent.h"

#include "CashierRules.h"
#include "KarstLabelCtrls.h"

#include <string>

class TfrmAddDailyBase : public TfrmDialogParent {
public:
    TfrmAddDailyBase(TComponent* AOwner, char mode, char book);

    char Mode = 'A';
    char Book = 'C';   // C cash, B bank journal, D bank statement
    std::string AccountId, AccountName, EntryId;
    // The voucher line held for the save: the picked line, -1 once the
    // voucher field was emptied in a change (the link is dropped), 0 none.
    long long PickedLine = 0;

    TLabel* lblAccount = nullptr;
    TEdit* edtNo = nullptr;
    TDateTimePicker* dtpDate = nullptr;
    TSLabelBtnEdit* edtVoucher = nullptr;
    TEdit* edtOtherBid = nullptr;
    TSLabelBtnEdit* edtEmployee = nullptr;
    TEdit *edtDebit = nullptr, *edtLend = nullptr;
    TSLabelBtnEdit* edtSummary = nullptr;
    TSLabelBtnEdit* edtFootType = nullptr;
    TEdit* edtFootNo = nullptr;
    TCheckBox* chkContinue = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
    // Saved entries of this showing.
    int Saved = 0;

    void PickVoucher();
    void VoucherTextChanged();
    // The checks and the save of 确定; true when saved.
    bool SaveEntry();
    void ClearForNext();
};

class TfrmAddCashDaily : public TfrmAddDailyBase {
public:
    TfrmAddCashDaily(TComponent* AOwner, char mode) : TfrmAddDailyBase(AOwner, mode, 'C') { Name = "frmAddCashDaily"; }
};

class TfrmAddBankDaily : public TfrmAddDailyBase {
public:
    TfrmAddBankDaily(TComponent* AOwner, char mode, char book) : TfrmAddDailyBase(AOwner, mode, book) { Name = "frmAddBankDaily"; }
    void LoadEntry();
};

void ShowAddCashDaily(char mode, const std::string& accountId, const std::string& accountName, const cashier::JournalEntry* row);
bool ShowAddBankDaily(char mode, char book, const std::string& accountId, const std::string& accountName, const std::string& entryId);
// While the books are set up, reloads every open bank opening window.
void RefreshOpenBankInits();
