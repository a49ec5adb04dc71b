// The stored procedures of the financial statements and the cash flow:
// loading, saving and archiving statement lines ("d_cw_LoadReoprt",
// "d_CW_SaveFormal", "d_CW_ReprotMainSave"), summing the cash-flow items
// ("d_cw_CashWaterSum"), keeping the items ("d_cn_CashFlux"), listing the
// cash and bank lines of vouchers and allocating them ("d_cn_CashDataCred",
// "d_cn_CashDataFlux") and the months before the start ("d_cn_RCashInit").
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterStatementProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
