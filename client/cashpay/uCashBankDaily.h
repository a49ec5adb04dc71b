// The cash journal (kind C), the bank journal (B) and the bank statement
// (D) of one account over a range, with a running balance and day
// subtotals, and their two condition dialogs.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include "CashierRules.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmCashBankDaily : public TfrmMDIParent {
public:
    TfrmCashBankDaily(TComponent* AOwner, char kind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr, *btnVoucher = nullptr,
                  *btnCondition = nullptr, *btnPrint = nullptr, *btnHelp = nullptr, *btnClose = nullptr;

    std::string AccountName, AccountId, DateStart, DateEnd, AmountStart = "0", AmountEnd = "0";
    int PeriodStart = 1, PeriodEnd = 12, Direction = 0;
    std::string FootTypeId, FootTypeName;
    int PayedState = 0;
    double OpeningBalance = 0;
    // The entries of the last load, which the rows point into.
    std::vector<cashier::JournalEntry> Entries;

    void DeclareColumns();
    void LoadData();
    void FillGrid(const std::vector<cashier::JournalRow>& rows);
    void BuildConditions();
    void AddEntry();
    void ModifyEntry();
    void DeleteEntry();
    void ViewVoucher();
    bool AskConditions();
};

class TfrmCashDailyConditon : public TfrmDialogParent {
public:
    explicit TfrmCashDailyConditon(TComponent* AOwner);
    TSLabelBtnEdit* edtAccount = nullptr;
    TDateTimePicker *dtpStart = nullptr, *dtpEnd = nullptr;
    TComboBox *cbPeriodStart = nullptr, *cbPeriodEnd = nullptr;
    TEdit *edtAmountStart = nullptr, *edtAmountEnd = nullptr;
    TRadioButton *rbDebit = nullptr, *rbLend = nullptr, *rbAll = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr, *btnAdvance = nullptr;
    bool Expanded = false;
    void ToggleAdvanced();
    bool Check();
};

class TfrmBankDailyCondition : public TfrmDialogParent {
public:
    explicit TfrmBankDailyCondition(TComponent* AOwner);
    TSLabelBtnEdit* edtAccount = nullptr;
    TSLabelBtnEdit* edtFootType = nullptr;
    TDateTimePicker *dtpStart = nullptr, *dtpEnd = nullptr;
    TRadioButton *rbPayed = nullptr, *rbOpen = nullptr, *rbAll = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr, *btnAdvance = nullptr;
    bool Expanded = false;
    bool Check();
};

TfrmCashBankDaily* OpenCashBankDaily(char kind);
TfrmCashBankDaily* OpenCashBankDailyFrom(char kind, const std::string& accountId, const std::string& accountName);
bool ShowCashDailyCondition(TfrmCashBankDaily& w);
bool ShowBankDailyCondition(TfrmCashBankDaily& w);
