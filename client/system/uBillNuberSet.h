// 单据编号设置: the numbering rules of the account set, the three numbering
// switches and, per bill type, the ten-token number pattern with its sample.
#pragma once
#include "uBillNumberFormat.h"
#include "uDialogParent.h"

#include <array>
#include <functional>
#include <string>

class TSBitbtn;

class TfrmBillNuberSet : public TfrmDialogParent {
public:
    explicit TfrmBillNuberSet(TComponent* AOwner);

    TPageControl* pcMain = nullptr;
    std::array<TComboBox*, karst::system::BillNumberTokenCount> Boxes{};
    TLabel* lblSample = nullptr;
    TRadioGroup* rgRule1 = nullptr;
    TRadioGroup* rgRule2 = nullptr;
    TRadioGroup* rgRule3 = nullptr;
    TRadioGroup* rgStyle = nullptr;
    std::array<TCheckBox*, 3> chkSwitch{};   // switches 13, 48 and 90
    TCheckBox* chkReset = nullptr;            // 编号计数器复位
    TCheckBox* chkApplyAll = nullptr;         // 将此规则应用到所有单据
    TSBitbtn* btnSelect = nullptr;
    TSBitbtn* btnSave = nullptr;
    TSBitbtn* btnQuit = nullptr;

    int BillType = 0;
    std::string BillTypeName;
    std::string Prefix;

    void LoadRules();
    void LoadBillType(int billType);
    void ShowSample();
    // Fills the boxes with a preset style.
    void ChooseStyle(int style);
    karst::system::TBillNumberTokens Tokens() const;
    // Saves rules, switches and pattern in one transaction; false (after
    // telling the operator) when the pattern is refused or the server fails.
    // applyAll: the pattern goes to every bill type.
    bool Save(bool applyAll);
    void SelectClick();
    void ResetClick();

    // Picks a bill type (the base-record picker's bill types); false when cancelled.
    static std::function<bool(int& billType)> ChooseBillType;

private:
    bool loading_ = false;
};

// Runs the dialog for bill type 2.
void OpenBillNuberSet();
