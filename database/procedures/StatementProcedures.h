// The stored procedures of the financial statements and the cash flow:
// loading, saving and archiving statement lines ("d_cw_LoadReoprt",
// "d_CW_SaveFormal", "d_CW_ReprotMainSave"), summing the cash-flow items
// ("d_cw_CashWaterSum"), keeping the items ("d_cn_CashFlux"), listing the
// cash and bank lines of vouchers and allocating them ("d_cn_CashDataCred",
// "d_cn_CashDataFlux") and the months before the start ("d_cn_RCashInit").
#pragma once
#include "platform/sql/Procedures.h"

#include <string>

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterStatementProcedures(karst::sql::ProcedureRegistry& registry);

// The SQL condition that the account id in `column` is a money account:
// one the chart marks 核算现金流量 (CashWater; cash, bank and other
// monetary funds in the template), as the voucher window's 流量 reads its
// lines. Its lines' movements are what the cash-flow items take up; money
// moved among such accounts is no cash flow.
std::string StatementMoneyAccount(const std::string& column);

} // namespace karst::database
