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
    ~TfrmCashBankDaily() override;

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
    // Shows the rows (kept by the window: the grid reads their cells from
    // them instead of holding a copy).
    void FillGrid(std::vector<cashier::JournalRow> rows);
    void BuildConditions();
    void AddEntry();
    void ModifyEntry();
    void DeleteEntry();
    void ViewVoucher();
    bool AskConditions();

private:
    // What a grid column shows of a row: one of the row's own figures, or a
    // text of its entry (`field`).
    enum class RowCell : unsigned char { Blank, LineNo, Summary, Debit, Lend, Balance, EntryText };
    struct ColumnShows {
        RowCell what = RowCell::Blank;
        std::string cashier::JournalEntry::*field = nullptr;
    };
    std::string CellText(int ACol, int ARow) const;
    std::vector<cashier::JournalRow> rows_;
    std::vector<ColumnShows> cellOf_;   // by grid column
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
