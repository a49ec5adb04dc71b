// The cash-flow windows: the item list (现金流量项目) with its item dialog,
// the allocation of one voucher's cash movement to the items (现金流量金额分配)
// and the months before the books were started (现金流量初始数据). The checks
// and the decisions the windows make are plain functions, so they are tested
// without the windows.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;
class TRadioButton;

namespace karst::ledger {

// The item dialog's checks in their order; empty when the input passes.
std::string CheckCashItemInput(const std::string& name, const std::string& code);
// The message of a result of "d_cn_CashFlux" ('A'/'R' or 'D'); empty when none.
std::string CashFluxMessage(char mode, int result);

// What closing the allocation dialog does: the inflow and outflow sums
// against the amount to allocate, both to the cent. True when they agree
// (save and close without a question).
bool CashAllotAgrees(double inflow, double outflow, double amount);
// The question asked when they differ.
std::string CashAllotQuestion(double amount, double inflow, double outflow);
// An allocation amount typed by the operator; false for text that is no
// number (nothing is saved then).
bool ParseCashAmount(const std::string& text, double& value);

// The months before the start: "1月份" .. "(p-1)月份"; a blank period or
// one below 1 counts as 1 (no months).
std::vector<std::string> CashInitMonths(const std::string& openPeriod);

class TfrmCashFlux : public TfrmMDIParent {
public:
    explicit TfrmCashFlux(TComponent* AOwner);
    ~TfrmCashFlux() override;
    TVibGrid* Grid = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnClose = nullptr;
    void LoadData();
    std::string CurrentId() const;
    void DeleteCurrent();
};

class TfrmInsertFlux : public TfrmDialogParent {
public:
    TfrmInsertFlux(TComponent* AOwner, char mode, const std::string& id);
    char Mode;
    std::string ItemId;
    TEdit* edtName = nullptr;
    TEdit* edtCode = nullptr;
    TRadioButton* rbIn = nullptr;
    TRadioButton* rbOut = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // The checks, the call and its message; true when the item was saved.
    bool Confirm();
};

class TfrmCashAllot : public TfrmDialogParent {
public:
    TfrmCashAllot(TComponent* AOwner, int bilId, const std::string& date, double amount);
    int BilId;
    std::string VoucherDate;
    double Amount;
    TVibGrid* Grid = nullptr;
    TSBitbtn* btnClose = nullptr;
    void LoadData();
    // The row's amounts, or false with its message for text that is no number.
    bool RowAmounts(int row, double& in, double& out, std::string& message) const;
    // Saves every row (a deleted item is told and skipped); false when an
    // amount is no number (nothing saved).
    bool SaveRows();
    // The close rule: true when the dialog may close.
    bool TryClose();
};

class TfrmCashInit : public TfrmMDIParent {
public:
    explicit TfrmCashInit(TComponent* AOwner);
    TVibGrid* Grid = nullptr;
    TComboBox* cbMonth = nullptr;
    TKarstTButton* btnClose = nullptr;
    int OpenPeriod = 1;
    int ShownMonth = 0;
    void LoadData();
    void ShowMonth(int month);
    void SaveRows();
};

void ShowCashFluxItem(char mode, const std::string& id);
void ShowCashAllot(int bilId, const std::string& date, double amount);
TfrmCashFlux* OpenCashFlux();
TfrmCashInit* OpenCashInit();
// Reloads every open item list (and what else shows cash-flow data).
void RefreshCashFlowWindows();

} // namespace karst::ledger

// Fills the opener table with the statement and cash-flow windows.
void RegisterStatementOpeners();
