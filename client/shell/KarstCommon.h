// Small services shared by the client's windows that need no window of
// their own: the calculator, and the translation tables between parameter
// kinds, picker kinds, bill-line columns and tool-bar images.
#pragma once

#include <string>
#include <string_view>

// Starts the calculator program named by key CALCULATOR of section TOOLS in
// CONFIG.INI. While the one started before still runs, nothing more is
// started. Without a configured program, or when it cannot start, the
// operator is told so.
void RunCalculator();

// Picker kind (accounts 0, goods 1, trading units 2, customers 3,
// suppliers 4, warehouses 5, employees 6, departments 7, bill types 9,
// areas 10, summaries 11, brands 12, 18) for a parameter kind.
int ParamTypeToPickKind(int paramKind);
// Parameter kind of a bill-line column (compared exactly): department 10,
// employee 8, supplier 5 / customer 6 / trading unit 4 by bill type,
// account 1, warehouse 9; 0 for any other column.
int BillColumnParamType(std::string_view fieldName, int billType);
// Tool-bar image of a button kind; -1 for none.
int BtnTypeImageIndex(int btnType);
