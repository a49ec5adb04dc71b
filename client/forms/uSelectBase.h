// The base-record picker as the form framework calls it. The picker window
// belongs to the master-data side; it is reached through the opener table
// under the name "SelectBase", so that until that side registers it the
// operator is told "该功能正在开发中..." and nothing is chosen.
//
// How the call travels: TOpenerArgs.BilType holds the picker kind,
// TOpenerArgs.Kind the caller's kind char, TOpenerArgs.Text1 the search
// text, and TOpenerArgs.Params points to the TSelectBaseRequest below, whose
// Result the picker fills. The opener returns true when records were chosen.
#pragma once

#include "KarstTypes.h"
#include "uSysComn.h"

#include <string>

inline constexpr const char* SelectBaseOpenerName = "SelectBase";

struct TSelectBaseRequest {
    int PickKind = 0;
    std::string SearchText;
    std::string StockId;                 // goods: the warehouse whose stock data the records carry
    TSubjectType AccountFilter = stAll;  // accounts: which accounts are offered
    TBaseSelectOptions Options;
    char CallerKind = ' ';
    TCArray Result;                      // the chosen records, in the operator's order
};

namespace karst::forms::Internal {
// Asks the picker registered under SelectBaseOpenerName; true when records
// were chosen (`result` then holds them), false leaves `result` as it was.
bool PickBaseRecords(int pickKind, const std::string& searchText, const std::string& stockId,
                     TSubjectType accountFilter, TBaseSelectOptions options, TCArray& result, char callerKind = ' ');
} // namespace karst::forms::Internal
