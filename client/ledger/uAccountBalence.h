// The trial balance 科目发生及余额表 and the general ledger 总分类账: a range
// of accounts with their openings, movements and closings, rows built by
// BuildTrialBalanceRows / BuildGeneralLedgerRows, and the drill-down into
// the detail ledger.
#pragma once
#include "LedgerSummaryRows.h"
#include "uMDIParent.h"

#include <memory>
#include <string>

class TVibGrid;
class TParamsList;

class TfrmLedgerSummaryParent : public TfrmMDIParent {
public:
    TfrmLedgerSummaryParent(const std::string& title, TComponent* AOwner, bool generalLedger);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;

    bool AskConditions();
    karst::ledger::TLedgerLevelFilter LevelFilter() const;
    virtual void DeclareColumns() = 0;
    virtual void LoadRows() = 0;
    // The detail ledger's conditions for the current row; nullptr on a row
    // without an account.
    virtual std::unique_ptr<TParamsList> DrillDownConditions() const = 0;
    // Opens the detail ledger of the current row; false on other rows.
    bool DrillDown();

protected:
    bool generalLedger_;
};

class TfrmAccountBalence : public TfrmLedgerSummaryParent {
public:
    explicit TfrmAccountBalence(TComponent* AOwner);
    void DeclareColumns() override;
    void LoadRows() override;
    std::unique_ptr<TParamsList> DrillDownConditions() const override;
};

class TfrmGeneralLedger : public TfrmLedgerSummaryParent {
public:
    explicit TfrmGeneralLedger(TComponent* AOwner);
    void DeclareColumns() override;
    void LoadRows() override;
    std::unique_ptr<TParamsList> DrillDownConditions() const override;
};

// The openers: nullptr when the box was cancelled; given conditions are
// copied and no box is shown.
TfrmAccountBalence* OpenAccountBalence(const TParamsList* conditions = nullptr);
TfrmGeneralLedger* OpenGeneralLedger(const TParamsList* conditions = nullptr);
