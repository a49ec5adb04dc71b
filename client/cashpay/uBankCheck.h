// Bank reconciliation: the bank journal and the bank statement of one
// account side by side, paired by hand or automatically, and cancelled by
// the dates of the reconciliation.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include "CashierRules.h"

#include <vector>

// The header uses the grid and the data set only through pointers, so these declarations spare its
// users two includes.
class TVibGrid;
class TSClientDataSet;

class TfrmBankCheck : public TfrmMDIParent {
public:
    explicit TfrmBankCheck(TComponent* AOwner);
    ~TfrmBankCheck() override;
    TSLabelBtnEdit* edtAccount = nullptr;
    TDateTimePicker* dtpCheck = nullptr;
    TCheckBox* chkAll = nullptr;
    TVibGrid *GrdJournal = nullptr, *GrdStatement = nullptr;
    // Owned by the window; each one feeds the grid of the same book.
    TSClientDataSet *DataJournal = nullptr, *DataStatement = nullptr;
    TKarstTButton *btnCondition = nullptr, *btnManual = nullptr, *btnAuto = nullptr, *btnCancelCheck = nullptr, *btnHelp = nullptr,
                  *btnClose = nullptr;
    // What automatic pairing demands besides equal amounts. All start off, and the choice lasts as
    // long as the window.
    bool MatchDate = false, MatchFootType = false, MatchFootNo = false;

    void DeclareColumns();
    void LoadData();
    void ToggleChosen(TVibGrid* g, int row);
    void ManualCheck();
    void AutoCheck();
    void CancelCheck();
    // Element i stands for grid row i + 1, the numbering that MarkRows counts on.
    std::vector<cashier::PairingRow> Rows(TVibGrid* g) const;
    void MarkRows(TVibGrid* g, const std::vector<cashier::PairingRow>& rows, const std::string& from, const std::string& to);
};

class TfrmCheckCondition : public TfrmDialogParent {
public:
    explicit TfrmCheckCondition(TComponent* AOwner);
    TCheckBox *chkAmount = nullptr, *chkDate = nullptr, *chkFootType = nullptr, *chkFootNo = nullptr;
    TSBitbtn *btnOk = nullptr, *btnCancel = nullptr;
};

// Shows the sums and the verdict of a manual reconciliation; it changes no data itself.
class TfrmCheckTip : public TfrmDialogParent {
public:
    TfrmCheckTip(TComponent* AOwner, const cashier::ManualSums& sums);
    TLabel* lblVerdict = nullptr;
    TSBitbtn* btnOk = nullptr;
};

// Returns true only when the cashier confirmed, and then the flags hold the new choice.
bool ShowCheckCondition(bool& date, bool& footType, bool& footNo);
void ShowCheckTip(const cashier::ManualSums& sums);
TfrmBankCheck* OpenBankCheck();
