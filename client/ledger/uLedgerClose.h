// The dialogs that post vouchers and close the books: the posting wizard
// (记账, 撤销记账, 撤销审核), the profit-and-loss carry-forward (结转损益) and
// the month close and its undo (期末结账, 撤销结账), with their openers.
#pragma once

#include "uDialogParent.h"

#include <string>
#include <utility>
#include <vector>

class TCheckBox;
class TEdit;
class TComboBox;
class TButton;
class TLabel;

namespace karst::ledger {

class TfrmJZSY : public TfrmDialogParent {
public:
    explicit TfrmJZSY(TComponent* AOwner);
    TCheckBox* SCheckBox1;
    TButton* btnOK;
    TButton* BtnCancel;
    // The voucher made by the last successful run.
    long long NewBilID = 0;
    // Runs the carry-forward; true when it was made (the voucher is then
    // opened and the dialog closes).
    bool Run();
};

class TfrmSetMonthOver : public TfrmDialogParent {
public:
    TfrmSetMonthOver(TComponent* AOwner, char kind);
    std::string Mode; // "C" close, "U" undo
    TLabel* Label2;
    TButton* btnOK;
    TButton* BtnCancel;
    bool Run();
};

class TfrmAccounter : public TfrmDialogParent {
public:
    TfrmAccounter(TComponent* AOwner, char kind);
    int Page = 1;
    bool ListLoaded = false;
    std::vector<std::pair<std::string, std::string>> VoucherTypes; // text, id
    TEdit* StartDate_Edit;
    TEdit* EndDate_Edit;
    TEdit* StartNumber_Edit;
    TEdit* EndNumber_Edit;
    TComboBox* cbCountType;
    TLabel* RecordLabel1;
    TLabel* RecordLabel2;
    TLabel* Return_Label1;
    TLabel* Return_Label2;
    TButton* Up_Button;
    TButton* Next_Button;
    TButton* Cancel_Button;
    // Rows of the period's vouchers shown on page 2.
    std::vector<std::vector<std::string>> Rows;
    void PrepareForKind();
    void LoadVoucherTypes();
    void NextPage();
    void PreviousPage();
    // Runs the operation over the page-3 selection; true on success.
    bool RunOperation();
};

// The opener registration of these dialogs (called by RegisterLedgerOpeners).
void RegisterLedgerCloseOpeners();

} // namespace karst::ledger
