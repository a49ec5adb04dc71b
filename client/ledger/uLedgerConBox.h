// The ledger books' condition boxes: the account box of the detail ledger
// and the journals (TfrmCWConBox), the voucher search box (TfrmSConbox) and
// the account range box of the trial balance and the general ledger
// (TfrmZConbox). Each is the framework's condition box whose 确定 runs the
// box's own checks first and keeps the box open on a refusal.
#pragma once
#include "LedgerPeriods.h"
#include "uMDIParent.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TParamsList;

class TfrmLedgerConBoxParent : public TfrmCondBox {
public:
    // `check` answers the refusal of the edited conditions, empty to accept.
    TfrmLedgerConBoxParent(const TParamsList* list, const std::string& caption,
                           std::function<std::string(const TParamsList&)> check);
    std::function<std::string(const TParamsList&)> Check;
    void OkClick();

    // 按日期查询 / 按期间查询 and the period combos (items 本月, 01 .. 12: item
    // 0 is the current period) beside the start and end date editors; the
    // dates and the periods follow each other over the box's copy of the
    // period table. Built by AddPeriodControls after the editors.
    TRadioButton* RbDate = nullptr;
    TRadioButton* RbPeriod = nullptr;
    TComboBox* cobPeriodStart = nullptr;
    TComboBox* cobPeriodEnd = nullptr;
    TLabel* lblPeriodStart = nullptr;
    TLabel* lblPeriodEnd = nullptr;
    TSLabelDate* edtStartDate = nullptr;
    TSLabelDate* edtEndDate = nullptr;
    karst::ledger::TLedgerPeriodTable Periods;
    int CurrentPeriodNo = 1;

    void AddPeriodControls();
    bool ByPeriod() const;
    void SetPeriodMode(bool byPeriod);
    // A date's change moves its combo to the date's period (unchanged when
    // no stored period holds it); a period's change sets its date.
    void StartDateChanged();
    void EndDateChanged();
    void PeriodStartChanged();
    void PeriodEndChanged();
    void FormShow(TObject* Sender) override;
    // In 按期间查询 the dates are taken from the period combos (确定 does it
    // before its checks).
    void syncDatesFromPeriods();
    // The box's own controls into its copy of the conditions (after the
    // framework editors have been read).
    virtual void ReadOwnControls();
    // 确定's reading: dates from periods, editors, own controls.
    void ReadAll();
};

class TfrmCWConBox : public TfrmLedgerConBoxParent {
public:
    TfrmCWConBox(const TParamsList* list, char kind);
    char BoxKind;
    // 包括未记账凭证 (kind '3': 包括未签字凭证) and, for the journals, the
    // counter-account display 不展开 / 按编号展开 / 按编号+全名展开.
    TCheckBox* chkInclude = nullptr;
    TComboBox* cobOther = nullptr;
    // Places the two controls below the box's editors.
    void AddOwnControls(bool include, int otherIndex);
};
class TfrmSConbox : public TfrmLedgerConBoxParent {
public:
    explicit TfrmSConbox(const TParamsList* list);
    // 凭证类型: 所有凭证 then the voucher types of the set's group; the Ids
    // of the types in the order of the items after the first.
    TComboBox* cobCountType = nullptr;
    std::vector<std::string> CountTypeIds;
    // 是否审核, 是否记账, 红字凭证 (conditions 42, 43, 44; item index as value).
    TComboBox* cobAudit = nullptr;
    TComboBox* cobPosted = nullptr;
    TComboBox* cobRed = nullptr;
    // Builds the editors and the box's own controls at the basic height.
    void BuildBox();
    // 高级 shows the seven record filters (returning 返回), 返回 hides them.
    void AdvanceClick();
    // The combos into the box's copy of the conditions.
    void ReadOwnControls() override;
};
class TfrmZConbox : public TfrmLedgerConBoxParent {
public:
    TfrmZConbox(const TParamsList* list, char kind);
    char BoxKind;
    // Builds the editors and the period controls; kind '0' asks by periods
    // only (the radio buttons and the date editors hidden).
    void BuildBox();
    // 开始级次 / 结束级次 (items 1 .. 9, item index stored) and 只显示末级科目,
    // which takes the whole level range and locks the two combos.
    TComboBox* cobLevelStart = nullptr;
    TComboBox* cobLevelEnd = nullptr;
    TCheckBox* chkLeaves = nullptr;
    void LeavesClick();
    // The period combos into conditions 48 and 49 (item index), the levels
    // into 44 and 45, the leaf choice into 43.
    void ReadOwnControls() override;
};

// The heights of the boxes by kind.
constexpr int LedgerBoxHeightDetail = 242, LedgerBoxHeightJournal = 297, SearchBoxHeight = 273,
              SearchBoxHeightAdvanced = 479;

// True on 确定; the conditions then hold the edited values. The account of
// the ledger box is kept under kind 85 and picked in the box as an account.
bool AskLedgerCondition(char kind, TParamsList& conditions);
bool AskSearchCondition(TParamsList& conditions);
bool AskRangeCondition(TParamsList& conditions, char kind);
