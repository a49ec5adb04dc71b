// The accounting period chooser of the payroll windows: 本月 or a period
// "1" .. "12" of the current year; "-1" when cancelled.
#pragma once
#include "uDialogParent.h"

#include <functional>
#include <string>

class TComboBox;
class TSBitbtn;

class TfrmChoicePeriod : public TfrmDialogParent {
public:
    explicit TfrmChoicePeriod(TComponent* AOwner);
    TComboBox* PeriodChoice = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // The period of the entry chosen ("1" .. "12").
    std::string ChosenPeriod() const;
};

std::string ChoosePeriod();
