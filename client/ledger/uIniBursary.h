// The opening balances of the ledger 期初账务数据: the accounts with their
// year-start and opening balances, the edit dialog of one leaf account
// (修改会计科目期初) and the trial balance of the openings (试算平衡).
#pragma once
#include "LedgerOpenings.h"
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;

class TfrmIniBursary : public TfrmMDIParent {
public:
    explicit TfrmIniBursary(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtModify = nullptr;
    TKarstTButton* tbtBalance = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    bool AutoSum = false;
    std::string CapitalId;
    std::vector<std::string> ClassPrefixes; // 资产, 负债, 权益, 成本

    void LoadGrid();
    // The refusal of editing an account, empty when it may be edited.
    std::string ModifyRefusal(int sons, const std::string& id, const std::string& name) const;
    void ModifyClick();
    // Stores an opening through the server; a refusal shows its code.
    bool StoreOpening(const std::string& id, const std::string& side, double init, double debit0, double lend0,
                      double pl);
    karst::ledger::TOpeningTrialBalance Balance() const;
    void BalanceClick();

private:
    std::vector<karst::ledger::TOpeningAccount> accounts_;
};

class TfrmModifyBursary : public TfrmDialogParent {
public:
    TfrmModifyBursary(TComponent* AOwner, const std::string& id, const std::string& name, const std::string& side);
    TEdit* edtInit = nullptr;
    TEdit* edtDebit0 = nullptr;
    TEdit* edtLend0 = nullptr;
    TEdit* edtPL = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    std::string Id;
    bool AutoSum = false;
    void OkClick();
};

class TfrmBalance : public TfrmDialogParent {
public:
    TfrmBalance(TComponent* AOwner, const karst::ledger::TOpeningTrialBalance& sums);
    std::vector<TLabel*> Lines;
};

bool ModifyAccountOpening(const std::string& id, const std::string& name, const std::string& side, bool autoSum,
                          double& pl, double& lend0, double& debit0, double& init);
void ShowOpeningTrialBalance(const karst::ledger::TOpeningTrialBalance& sums);
TfrmIniBursary* OpenIniBursary();
