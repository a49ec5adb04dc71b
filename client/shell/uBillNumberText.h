// The text of a bill number: one expansion of a number pattern, for the
// numbers bills get and for the sample the settings dialog shows.
#pragma once

#include "platform/core/DateTime.h"

#include <string>
#include <string_view>

// The pattern formatted as a date pattern for the date (text in quotes
// passes through), then the words 机器名, 单据前缀 and 操作员 replaced by the
// computer name, the bill type's prefix and the operator's name, and the
// counter - the first "[" outside quotes with the first "]" after it -
// replaced by `counter` in the number format between the brackets ("[000]"
// and 42 give 042). Brackets in quotes are text; without a counter the
// number has none.
std::string ExpandBillNumber(std::string_view pattern, TDateTime date, std::string_view computer,
                             std::string_view prefix, std::string_view operatorName, int counter);
