// The cash journal (kind C), the bank journal (B) and the bank statement
// (D) of one account over a range, with a running balance and day
// subtotals, and their two condition dialogs.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include "CashierRules.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TField;
class TSClientDataSet;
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
    // An entry of the last load as the rows are made of it: its day and
    // summary (texts in place in the list they came in) and its amounts.
    // The other texts stay in the list; EntryAt gives an entry whole.
    struct ListedEntry {
        std::string_view date, summary;
        double debit = 0, lend = 0;
    };
    // The entries of the last load, which the rows point into.
    std::vector<ListedEntry> Entries;
    cashier::JournalEntry EntryAt(size_t index) const;

    void DeclareColumns();
    void LoadData();
    // Shows the rows (kept by the window: the grid reads their cells from
    // them instead of holding a copy).
    using Row = cashier::JournalRowOf<ListedEntry>;
    void FillGrid(std::vector<Row> rows);
    void BuildConditions();
    void AddEntry();
    void ModifyEntry();
    void DeleteEntry();
    void ViewVoucher();
    bool AskConditions();

private:
    // The fields of the list an entry's texts are read from, by the texts
    // of JournalEntry (null where the list has no such field).
    struct ListFields {
        TField *date = nullptr, *no = nullptr, *period = nullptr, *summary = nullptr, *voucherNo = nullptr, *otherBid = nullptr,
               *debit = nullptr, *lend = nullptr, *fullName = nullptr, *eid = nullptr, *bilId = nullptr, *bid = nullptr,
               *thisBid = nullptr, *id = nullptr, *voucherId = nullptr, *checked = nullptr, *footName = nullptr,
               *footNo = nullptr, *isCheck = nullptr;
    };
    // What a grid column shows of a row: one of the row's own figures, or a
    // text of its entry (from `field` of the list).
    enum class RowCell : unsigned char { Blank, LineNo, Summary, Debit, Lend, Balance, Date, EntryText, IsCheck };
    struct ColumnShows {
        RowCell what = RowCell::Blank;
        TField* field = nullptr;
    };
    std::string CellText(int ACol, int ARow) const;
    std::optional<cashier::JournalEntry> CurrentEntry() const;
    // The text of an entry's field as the window shows and keeps it.
    std::string EntryText(TField* field, size_t index) const;
    // The list of the last load (the entries' texts point into it), its
    // fields, and the entries' texts that the list does not hold as texts
    // (days stored as dates).
    std::unique_ptr<TSClientDataSet> list_;
    ListFields fields_;
    std::deque<std::string> made_;
    std::vector<Row> rows_;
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
    // The options shown only while expanded.
    std::vector<TControl*> Advanced;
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
    // The options shown only while expanded.
    std::vector<TControl*> Advanced;
    bool Check();
};

TfrmCashBankDaily* OpenCashBankDaily(char kind);
TfrmCashBankDaily* OpenCashBankDailyFrom(char kind, const std::string& accountId, const std::string& accountName);
bool ShowCashDailyCondition(TfrmCashBankDaily& w);
bool ShowBankDailyCondition(TfrmCashBankDaily& w);
