// The ledger books' condition boxes: the account box of the detail ledger
// and the journals (TfrmCWConBox), the voucher search box (TfrmSConbox) and
// the account range box of the trial balance and the general ledger
// (TfrmZConbox). Each is the framework's condition box whose 确定 runs the
// box's own checks first and keeps the box open on a refusal.
#pragma once
#include "uMDIParent.h"

#include <functional>
#include <string>

class TParamsList;

class TfrmLedgerConBoxParent : public TfrmCondBox {
public:
    // `check` answers the refusal of the edited conditions, empty to accept.
    TfrmLedgerConBoxParent(const TParamsList* list, const std::string& caption,
                           std::function<std::string(const TParamsList&)> check);
    std::function<std::string(const TParamsList&)> Check;
    void OkClick();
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
};
class TfrmZConbox : public TfrmLedgerConBoxParent {
public:
    TfrmZConbox(const TParamsList* list, char kind);
    char BoxKind;
};

// True on 确定; the conditions then hold the edited values. The account of
// the ledger box is kept under kind 85 and picked in the box as an account.
bool AskLedgerCondition(char kind, TParamsList& conditions);
bool AskSearchCondition(TParamsList& conditions);
bool AskRangeCondition(TParamsList& conditions, char kind);
