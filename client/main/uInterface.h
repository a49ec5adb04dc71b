// The module dispatcher: the one door through which the client opens a
// business function. The menu, the navigator, drill-downs and the bill and
// voucher lists call OpenFunctionByCaption with a function name (the
// Chinese name a menu row stores as its OnClick text) and, for stored bills
// and vouchers, an id. It checks the operator's right for the name on the
// server, stores the name as the current module caption (the key under
// which the new window loads its rights, help topic and grid layout) and
// calls the opener that serves the name through the opener table.
#pragma once

#include "uSysComn.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TParamsList;

// Opens the function. Returns False, except for a silent post ("Auto"),
// where it is the posting's result. Errors of the openers and of the
// server calls are not caught here.
bool OpenFunctionByCaption(int billId, int billType, const std::string& caption,
                           TParamsList* conditions = nullptr);

// The message of a refused right.
inline constexpr const char* NoRightMessage = "你没有这个功能的权限,不能打开！";

// One function name with the opener that serves it and the argument passed.
struct TFunctionEntry {
    const char* Name;     // the function name
    const char* Opener;   // the opener's name in the opener table
    char Kind;            // the kind character (' ' when the opener takes none)
    int BilType;          // the bill type of a new bill (0 when none)
};

// Every function name the dispatcher knows, in table order.
const std::vector<TFunctionEntry>& FunctionTable();
// The entry of a name (exact, case-sensitive); nullptr when unknown.
const TFunctionEntry* FindFunction(std::string_view name);

// The picker of the business entry ("业务录入"): the chosen bill type's id
// and name; False when cancelled. The base-record picker installs it; until
// then the entry says the function is not built and opens nothing.
using TBillTypePicker = std::function<bool(TCRecord& chosen)>;
void SetBillTypePicker(TBillTypePicker picker);

namespace karst::main::Internal {
// How many windows the main window has open beyond the allowed one (the
// navigator while the books are started).
int OpenWindowsBeyondAllowed();
} // namespace karst::main::Internal
